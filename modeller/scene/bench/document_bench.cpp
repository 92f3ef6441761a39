// Saving and loading a document of 16 grids of 250 x 250 quads (about a
// million quads), 8 textures of 1024 x 1024 and an object with a 20-level
// history, against writing and reading the same arrays with plain
// fwrite/fread (the floor; both ends sync the file as the safe writer
// does); and pushing undo steps of a million-face object against copying
// its arrays with memcpy, in time and in heap bytes held per step.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "color.h"
#include "doc3de.h"
#include "fixed.h"
#include "tempdir.h"
#include "texelem.h"
#include "undo3d.h"
#include "zkmem.h"

// A folder of this run's own, removed at exit: runs side by side never
// write over each other's files.
static const testsupport::TempDir folder;
static const std::string savePath = folder.file("document.3de");
static const std::string floorPath = folder.file("document.floor");

// A grid of n x n quads of side 1 in z = 0 at height z0, with its edges.
static obj3dDef *grid(int n, float z0) {
  obj3dDef *mesh = (obj3dDef *)gMalloc(sizeof(obj3dDef));
  memset(mesh, 0, sizeof *mesh);
  mesh->nbPoints = (n + 1) * (n + 1);
  mesh->points = (point3dDef *)gMalloc(mesh->nbPoints * (int)sizeof(point3dDef));
  memset(mesh->points, 0, mesh->nbPoints * sizeof(point3dDef));
  for (int y = 0; y <= n; y++)
    for (int x = 0; x <= n; x++) mesh->points[y * (n + 1) + x].local = {float(x), float(y), z0};
  mesh->nbFaces = n * n;
  mesh->faces = newFace3d(mesh->nbFaces);
  for (int y = 0; y < n; y++)
    for (int x = 0; x < n; x++) {
      face3dDef *face = &mesh->faces[y * n + x];
      int a = y * (n + 1) + x;
      face->nbPoints = 4;
      face->points = (int *)gMalloc(4 * sizeof(int));
      face->points[0] = a;
      face->points[1] = a + 1;
      face->points[2] = a + n + 2;
      face->points[3] = a + n + 1;
    }
  initObj3d(mesh);
  initSegObj3d(mesh, nullptr);
  return mesh;
}

// Gives every face of the mesh the one texture, positions at its corners.
static void texture(obj3dDef *mesh, midmapDef *map) {
  mesh->nbTextures = 1;
  mesh->textures = (midmapDef **)gMalloc(sizeof(midmapDef *));
  mesh->textures[0] = map;
  for (int i = 0; i < mesh->nbFaces; i++) {
    face3dDef *face = &mesh->faces[i];
    face->texture = 0;
    face->texturePos = (texturePosDef *)gMalloc(4 * sizeof(texturePosDef));
    for (int k = 0; k < 4; k++) face->texturePos[k] = {(k & 1) * 1023, (k >> 1) * 1023};
  }
}

static void buildScene() {
  initFixed();
  initColorVar();
  memset(&edit3d, 0, sizeof edit3d);
  edit3d.drawDepth = 32;
  addElem(&edit3d.materials, &defaultMat);
  addElem(&edit3d.materials, &defaultSmoothMat);
  for (int i = 0; i < 16; i++) {
    obj3dDef *mesh = grid(250, float(i));
    if (i < 8) {
      rasterDef *image = newRaster(1024, 1024, 0x010203 * (i + 1));
      for (int p = 0; p < 1024 * 1024; p += 7) image->pixels[p] = p;
      texture(mesh, newMidmap(image, MIDMAP_RASTER));
      freeRaster(image);
    }
    editObj3dDef *obj = modelerNewObj3d(&edit3d, 1, ("Grid " + std::to_string(i)).c_str(), mesh);
    if (i == 0)
      for (int level = 0; level < 20; level++) csg3dChangeId(level % 2 ? CSG_BOX : CSG_MESH, 0, obj);
  }
}

static void freeScene() {
  edit3dFreeScene(&edit3d);
  undo3dEmptyRing(&edit3d);
}

static long fileBytes(const std::string &path) {
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) return 0;
  fseek(f, 0, SEEK_END);
  long n = ftell(f);
  fclose(f);
  return n;
}

static void BM_Save(benchmark::State &state) {
  buildScene();
  for (auto _ : state)
    if (!save3dEdit(&edit3d, savePath.c_str())) state.SkipWithError("save failed");
  state.counters["MB"] = double(fileBytes(savePath)) / 1e6;
  freeScene();
}

static void BM_Load(benchmark::State &state) {
  buildScene();
  save3dEdit(&edit3d, savePath.c_str());
  for (auto _ : state) {
    /* the scene a load replaces is freed outside the timing: the floor
       frees nothing either */
    state.PauseTiming();
    freeScene();
    state.ResumeTiming();
    if (!load3dEdit(&edit3d, savePath.c_str())) state.SkipWithError("load failed");
  }
  freeScene();
  unlink(savePath.c_str());
}

// The floor: the same arrays as they lie in memory, written and synced,
// then read back.
struct Arrays {
  std::vector<std::pair<const void *, size_t>> blocks;
};

static Arrays arraysOf(const edit3dDef *edit) {
  Arrays a;
  for (listDef *n = edit->objects; n; n = n->next) {
    const obj3dDef *m = &((editObj3dDef *)n->element)->mesh;
    a.blocks.push_back({m->points, m->nbPoints * sizeof(point3dDef)});
    a.blocks.push_back({m->faces, m->nbFaces * sizeof(face3dDef)});
    a.blocks.push_back({m->segments, m->nbSegments * sizeof(segmentDef)});
    for (int f = 0; f < m->nbFaces; f++) {
      a.blocks.push_back({m->faces[f].points, m->faces[f].nbPoints * sizeof(int)});
      if (m->faces[f].texturePos) a.blocks.push_back({m->faces[f].texturePos, 4 * sizeof(texturePosDef)});
    }
  }
  for (listDef *n = edit->textures; n; n = n->next) {
    const rasterDef *r = ((textureElemDef *)n->element)->raster;
    a.blocks.push_back({r->pixels, (size_t)r->width * r->height * sizeof(int)});
  }
  return a;
}

static void writeFloor(const Arrays &a) {
  FILE *f = fopen(floorPath.c_str(), "wb");
  setvbuf(f, nullptr, _IOFBF, 1 << 20);
  for (auto &b : a.blocks) fwrite(b.first, 1, b.second, f);
  fflush(f);
  fsync(fileno(f));
  fclose(f);
}

static void BM_FloorWrite(benchmark::State &state) {
  buildScene();
  Arrays a = arraysOf(&edit3d);
  for (auto _ : state) writeFloor(a);
  state.counters["MB"] = double(fileBytes(floorPath)) / 1e6;
  freeScene();
}

static void BM_FloorRead(benchmark::State &state) {
  buildScene();
  Arrays a = arraysOf(&edit3d);
  writeFloor(a);
  for (auto _ : state) {
    FILE *f = fopen(floorPath.c_str(), "rb");
    setvbuf(f, nullptr, _IOFBF, 1 << 20);
    std::vector<void *> copies;
    for (auto &b : a.blocks) {
      void *p = malloc(b.second ? b.second : 1);
      if (fread(p, 1, b.second, f) != b.second) state.SkipWithError("short read");
      copies.push_back(p);
    }
    fclose(f);
    for (void *p : copies) free(p);
  }
  freeScene();
  unlink(floorPath.c_str());
}

static size_t heapBytes() {
  struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// One object of a million quads, selected.
static editObj3dDef *bigObject() {
  initFixed();
  initColorVar();
  memset(&edit3d, 0, sizeof edit3d);
  editObj3dDef *obj = modelerNewObj3d(&edit3d, 1, "big", grid(1000, 0));
  return obj;
}

// 32 pushes, each step dropped before the next so that one copy is held
// at a time; the bytes are those a held step adds to the heap.
static void BM_UndoPush(benchmark::State &state) {
  bigObject();
  double bytes = 0;
  for (auto _ : state) {
    size_t before = heapBytes();
    edit3dAddUndo(UNDO_CHANGED, "step", 0);
    state.PauseTiming();
    bytes = double(heapBytes() - before);
    edit3dUndoRemove();
    state.ResumeTiming();
  }
  state.counters["MB/step"] = bytes / 1e6;
  freeScene();
}

static void BM_UndoMemcpy(benchmark::State &state) {
  editObj3dDef *obj = bigObject();
  const obj3dDef *m = &obj->mesh;
  double bytes = 0;
  for (auto _ : state) {
    size_t before = heapBytes();
    std::vector<void *> copies;
    auto copy = [&](const void *src, size_t n) {
      void *p = malloc(n ? n : 1);
      memcpy(p, src, n);
      copies.push_back(p);
    };
    copy(m->points, m->nbPoints * sizeof(point3dDef));
    copy(m->faces, m->nbFaces * sizeof(face3dDef));
    copy(m->segments, m->nbSegments * sizeof(segmentDef));
    size_t ints = 0;
    for (int f = 0; f < m->nbFaces; f++) ints += m->faces[f].nbPoints;
    int *index = (int *)malloc(ints * sizeof(int)), *at = index;
    for (int f = 0; f < m->nbFaces; f++) {
      memcpy(at, m->faces[f].points, m->faces[f].nbPoints * sizeof(int));
      at += m->faces[f].nbPoints;
    }
    copies.push_back(index);
    state.PauseTiming();
    bytes = double(heapBytes() - before);
    for (void *p : copies) free(p);
    state.ResumeTiming();
  }
  state.counters["MB/step"] = bytes / 1e6;
  freeScene();
}

BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FloorWrite)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FloorRead)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_UndoPush)->Unit(benchmark::kMillisecond)->Iterations(32);
BENCHMARK(BM_UndoMemcpy)->Unit(benchmark::kMillisecond)->Iterations(32);
BENCHMARK_MAIN();
