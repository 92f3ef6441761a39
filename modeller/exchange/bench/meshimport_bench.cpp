// Importing generated wavy grids as OBJ, 3DS, raw triangles and DXF faces,
// each beside assimp reading the same file with its vertices joined and
// faces triangulated. Ours go as far as a scene mesh with its edge list.
// The big reads run one iteration per repetition, interleaved with
// assimp's, so that both sides share the machine's changing load. One OBJ
// of 2M textured triangles with normals is read plainly by both sides (no
// joining or other post-processing), as far as the mesh in memory. So is
// a 3DS of 16 objects each at the format's limits of 65,535 vertices and
// faces.
#include <benchmark/benchmark.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <assimp/Importer.hpp>
#include <assimp/cimport.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <string>

#include "3ds3d.h"
#include "bench_rows.h"
#include "dxf3d.h"
#include "meshxchg.h"
#include "obj3dfile.h"
#include "raw3d.h"
#include "tempdir.h"
#include "zkmem.h"

namespace {

testsupport::TempDir &folder() {
  static testsupport::TempDir dir;
  return dir;
}

float heightAt(int i, int j) { return sinf(i * 0.05f) * cosf(j * 0.05f) * 5; }

// The grid of n x n cells in one format, written once per run.
std::string gridFile(const char *format, int n) {
  const std::string path = folder().file("grid" + std::to_string(n) + "." + format);
  FILE *f = fopen(path.c_str(), "r");
  if (f) {
    fclose(f);
    return path;
  }
  f = fopen(path.c_str(), "w");
  auto at = [n](int i, int j) { return j * (n + 1) + i; };
  auto corner = [f](int i, int j, const char *end) { fprintf(f, "%d %d %g%s", i, j, heightAt(i, j), end); };
  if (std::string(format) == "obj") {
    for (int j = 0; j <= n; j++)
      for (int i = 0; i <= n; i++) fprintf(f, "v %d %d %g\n", i, j, heightAt(i, j));
    for (int j = 0; j < n; j++)
      for (int i = 0; i < n; i++)
        fprintf(f, "f %d %d %d %d\n", at(i, j) + 1, at(i + 1, j) + 1, at(i + 1, j + 1) + 1, at(i, j + 1) + 1);
  } else if (std::string(format) == "raw") {
    fprintf(f, "grid\n");
    for (int j = 0; j < n; j++)
      for (int i = 0; i < n; i++) {
        corner(i, j, " "), corner(i + 1, j, " "), corner(i + 1, j + 1, "\n");
        corner(i, j, " "), corner(i + 1, j + 1, " "), corner(i, j + 1, "\n");
      }
  } else {
    fprintf(f, "0\nSECTION\n2\nENTITIES\n");
    for (int j = 0; j < n; j++)
      for (int i = 0; i < n; i++) {
        const int ci[4] = {i, i + 1, i + 1, i}, cj[4] = {j, j, j + 1, j + 1};
        fprintf(f, "0\n3DFACE\n8\ngrid\n");
        for (int k = 0; k < 4; k++)
          fprintf(f, "%d\n%d\n%d\n%d\n%d\n%g\n", 10 + k, ci[k], 20 + k, cj[k], 30 + k, heightAt(ci[k], cj[k]));
      }
    fprintf(f, "0\nENDSEC\n0\nEOF\n");
  }
  fclose(f);
  return path;
}

// The rows of the summary table the big reads fill.
const char *const kObjRow = "read an OBJ of 1M quads";
const char *const kPlainObjRow = "read an OBJ of 2M triangles with normals and UVs, no post-processing";
const char *const kTdsRow = "read a 1M-triangle 3DS";
const char *const kFullTdsRow = "read a 3DS of 16 objects of 65,535 vertices and faces, no post-processing";

void put16(std::string &out, unsigned v) { out += {char(v & 255), char(v >> 8 & 255)}; }
void put32(std::string &out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}
void putFloat(std::string &out, float f) {
  uint32_t bits;
  memcpy(&bits, &f, sizeof bits);
  put32(out, bits);
}
std::string chunk(unsigned id, const std::string &payload) {
  std::string out;
  put16(out, id);
  put32(out, uint32_t(6 + payload.size()));
  return out + payload;
}

// The grid of width x height cells, two triangles each, as a 3DS file: a
// file's mesh holds at most 65,535 vertices and faces, so the grid goes in
// strips of 32 rows, one object each, every strip repeating the last row
// of vertices of the one before.
std::string tdsGridFile(int width, int height) {
  const std::string path = folder().file("grid" + std::to_string(width) + "x" + std::to_string(height) + ".3ds");
  FILE *f = fopen(path.c_str(), "rb");
  if (f) {
    fclose(f);
    return path;
  }
  std::string objects;
  for (int first = 0, strip = 0; first < height; first += 32, strip++) {
    const int rows = height - first < 32 ? height - first : 32;
    std::string points, faces;
    put16(points, unsigned((rows + 1) * (width + 1)));
    for (int j = first; j <= first + rows; j++)
      for (int i = 0; i <= width; i++) {
        putFloat(points, float(i));
        putFloat(points, float(j));
        putFloat(points, heightAt(i, j));
      }
    put16(faces, unsigned(2 * rows * width));
    for (int j = 0; j < rows; j++)
      for (int i = 0; i < width; i++) {
        const unsigned a = unsigned(j * (width + 1) + i), b = a + 1, c = a + unsigned(width) + 2,
                       d = a + unsigned(width) + 1;
        for (unsigned corner : {a, b, c, 7u, a, c, d, 7u}) put16(faces, corner);
      }
    const std::string mesh = chunk(C3DS_TRIMESH, chunk(C3DS_POINTS, points) + chunk(C3DS_FACES, faces));
    objects += chunk(C3DS_NAMED_OBJECT, "strip" + std::to_string(strip) + std::string(1, '\0') + mesh);
  }
  const std::string file = chunk(C3DS_MAIN, chunk(C3DS_EDIT, objects));
  f = fopen(path.c_str(), "wb");
  fwrite(file.data(), 1, file.size(), f);
  fclose(f);
  return path;
}

// 16 objects of 65,535 vertices and 65,535 faces each, the most one mesh
// chunk counts: every object a closed band of triangles (i, i + 1, i + 2)
// around a wavy ring, each other one turned as a strip's are; the band's
// odd length leaves one seam where neighbours disagree.
std::string fullTdsFile() {
  const std::string path = folder().file("full.3ds");
  FILE *f = fopen(path.c_str(), "rb");
  if (f) {
    fclose(f);
    return path;
  }
  const unsigned n = C3DS_MAX_COUNT;
  std::string objects;
  for (int object = 0; object < 16; object++) {
    std::string points, faces;
    put16(points, n);
    for (unsigned i = 0; i < n; i++) {
      const float angle = 6.2831853f * float(i) / float(n);
      const float radius = 100.0f + float(object) + (i % 2 ? 1.0f : -1.0f);
      putFloat(points, radius * cosf(angle));
      putFloat(points, radius * sinf(angle));
      putFloat(points, heightAt(int(i), object) + float(i % 2));
    }
    put16(faces, n);
    for (unsigned i = 0; i < n; i++) {
      const unsigned a = i, b = (i + 1) % n, c = (i + 2) % n;
      for (unsigned corner : {i % 2 ? b : a, i % 2 ? a : b, c, 7u}) put16(faces, corner);
    }
    const std::string mesh = chunk(C3DS_TRIMESH, chunk(C3DS_POINTS, points) + chunk(C3DS_FACES, faces));
    objects += chunk(C3DS_NAMED_OBJECT, "band" + std::to_string(object) + std::string(1, '\0') + mesh);
  }
  const std::string file = chunk(C3DS_MAIN, chunk(C3DS_EDIT, objects));
  f = fopen(path.c_str(), "wb");
  fwrite(file.data(), 1, file.size(), f);
  fclose(f);
  return path;
}

// A grid of n x n cells, two triangles each, with a texture coordinate
// and a normal per vertex and a textured material, as OBJ beside its MTL
// and a 2 x 2 TGA image; written once per run.
std::string texturedObjFile(int n) {
  const std::string path = folder().file("textured" + std::to_string(n) + ".obj");
  FILE *f = fopen(path.c_str(), "r");
  if (f) {
    fclose(f);
    return path;
  }
  const unsigned char image[18 + 12] = {0, 0,  2, 0,   0, 0, 0, 0,   0, 0, 0, 0,   2,   0,   2,
                                        0, 24, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
  f = fopen(folder().file("grid.tga").c_str(), "wb");
  fwrite(image, 1, sizeof image, f);
  fclose(f);
  f = fopen(folder().file("grid.mtl").c_str(), "w");
  fprintf(f, "newmtl grid\nKd 1 1 1\nmap_Kd grid.tga\n");
  fclose(f);
  f = fopen(path.c_str(), "w");
  fprintf(f, "mtllib grid.mtl\nusemtl grid\n");
  for (int j = 0; j <= n; j++)
    for (int i = 0; i <= n; i++) {
      fprintf(f, "v %d %d %g\n", i, j, heightAt(i, j));
      fprintf(f, "vt %g %g\n", (double)i / n, (double)j / n);
      fprintf(f, "vn %g %g 1\n", -0.25 * cos(i * 0.05) * cos(j * 0.05), 0.25 * sin(i * 0.05) * sin(j * 0.05));
    }
  auto corner = [f, n](int i, int j, const char *end) {
    const int v = j * (n + 1) + i + 1;
    fprintf(f, "%d/%d/%d%s", v, v, v, end);
  };
  for (int j = 0; j < n; j++)
    for (int i = 0; i < n; i++) {
      fputs("f ", f), corner(i, j, " "), corner(i + 1, j, " "), corner(i + 1, j + 1, "\n");
      fputs("f ", f), corner(i, j, " "), corner(i + 1, j + 1, " "), corner(i, j + 1, "\n");
    }
  fclose(f);
  return path;
}

void finishOurs(benchmark::State &state, obj3dDef *mesh) {
  if (!mesh || mesh->nbFaces == 0) state.SkipWithError("nothing read");
  if (mesh) initSegObj3d(mesh, nullptr);
  benchmark::DoNotOptimize(mesh ? mesh->nbSegments : 0);
  xchgFreeMesh(mesh);
}

void BM_OursObj(benchmark::State &state) {
  const std::string path = gridFile("obj", (int)state.range(0));
  for (auto _ : state) finishOurs(state, loadWObj3dObjects(path.c_str(), nullptr));
  bench_rows::Ours(state, kObjRow);
}

void BM_OursPlainObj(benchmark::State &state) {
  const std::string path = texturedObjFile((int)state.range(0));
  for (auto _ : state) {
    obj3dDef *mesh = loadWObj3dObjects(path.c_str(), nullptr);
    if (!mesh || mesh->nbFaces != 2 * state.range(0) * state.range(0) || !mesh->faces[0].texturePos)
      state.SkipWithError("not read whole");
    xchgFreeMesh(mesh);
  }
  bench_rows::Ours(state, kPlainObjRow);
}

void BM_OursTds(benchmark::State &state) {
  const std::string path = tdsGridFile((int)state.range(0), (int)state.range(1));
  for (auto _ : state) {
    listDef *meshes = nullptr, *names = nullptr;
    if (load3dsFile(path.c_str(), 0, nullptr, &meshes, &names) != LOAD3DS_OK) state.SkipWithError("nothing read");
    benchmark::DoNotOptimize(meshes);
    xchgFreeMeshes(&meshes);
    xchgFreeNames(&names);
  }
  bench_rows::Ours(state, kTdsRow);
}

void BM_OursFullTds(benchmark::State &state) {
  const std::string path = fullTdsFile();
  for (auto _ : state) {
    listDef *meshes = nullptr, *names = nullptr;
    if (load3dsFile(path.c_str(), 0, nullptr, &meshes, &names) != LOAD3DS_OK || nbElem(meshes) != 16)
      state.SkipWithError("not read whole");
    benchmark::DoNotOptimize(meshes);
    xchgFreeMeshes(&meshes);
    xchgFreeNames(&names);
  }
  bench_rows::Ours(state, kFullTdsRow);
}

void BM_OursRaw(benchmark::State &state) {
  const std::string path = gridFile("raw", (int)state.range(0));
  for (auto _ : state) {
    obj3dDef *mesh = xchgNewMesh();
    loadRaw3dObject(path.c_str(), mesh, nullptr);
    finishOurs(state, mesh);
  }
  state.SetComplexityN(state.range(0) * state.range(0));
}

void BM_OursDxf(benchmark::State &state) {
  const std::string path = gridFile("dxf", (int)state.range(0));
  for (auto _ : state) {
    listDef *meshes = nullptr, *names = nullptr;
    loadDxf3dObjects(path.c_str(), &meshes, &names, nullptr);
    if (!meshes) state.SkipWithError("nothing read");
    for (listDef *n = meshes; n; n = n->next) initSegObj3d((obj3dDef *)n->element, nullptr);
    xchgFreeMeshes(&meshes);
    xchgFreeNames(&names);
  }
  state.SetComplexityN(state.range(0) * state.range(0));
}

void assimpReadPath(benchmark::State &state, const std::string &path) {
  for (auto _ : state) {
    Assimp::Importer importer;
    const aiScene *scene = importer.ReadFile(path, aiProcess_JoinIdenticalVertices | aiProcess_Triangulate);
    if (!scene || scene->mNumMeshes == 0) state.SkipWithError("assimp read nothing");
    benchmark::DoNotOptimize(scene);
  }
}

void assimpRead(benchmark::State &state, const char *format) {
  assimpReadPath(state, gridFile(format, (int)state.range(0)));
  state.SetComplexityN(state.range(0) * state.range(0));
}

void BM_AssimpObj(benchmark::State &state) {
  assimpReadPath(state, gridFile("obj", (int)state.range(0)));
  bench_rows::Peer(state, kObjRow, "assimp");
}
void BM_AssimpPlainObj(benchmark::State &state) {
  const std::string path = texturedObjFile((int)state.range(0));
  for (auto _ : state) {
    Assimp::Importer importer;
    const aiScene *scene = importer.ReadFile(path, 0);
    if (!scene || scene->mNumMeshes == 0) state.SkipWithError("assimp read nothing");
    benchmark::DoNotOptimize(scene);
  }
  bench_rows::Peer(state, kPlainObjRow, "assimp");
}
void BM_AssimpTds(benchmark::State &state) {
  assimpReadPath(state, tdsGridFile((int)state.range(0), (int)state.range(1)));
  bench_rows::Peer(state, kTdsRow, "assimp");
}
void BM_AssimpFullTds(benchmark::State &state) {
  const std::string path = fullTdsFile();
  for (auto _ : state) {
    const aiScene *scene = aiImportFile(path.c_str(), 0);
    if (!scene || scene->mNumMeshes != 16) state.SkipWithError("assimp did not read it whole");
    benchmark::DoNotOptimize(scene);
    aiReleaseImport(scene);
  }
  bench_rows::Peer(state, kFullTdsRow, "assimp");
}
void BM_AssimpRaw(benchmark::State &state) { assimpRead(state, "raw"); }
void BM_AssimpDxf(benchmark::State &state) { assimpRead(state, "dxf"); }

BENCHMARK(BM_OursObj)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_AssimpObj)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
// 1000 x 1000 cells: two million triangles
BENCHMARK(BM_OursPlainObj)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7);
BENCHMARK(BM_AssimpPlainObj)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7);
// 1000 x 500 cells: a million triangles
BENCHMARK(BM_OursTds)->Args({1000, 500})->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_AssimpTds)->Args({1000, 500})->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_OursFullTds)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7);
BENCHMARK(BM_AssimpFullTds)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7);
BENCHMARK(BM_OursRaw)->Arg(150)->Arg(300)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_AssimpRaw)->Arg(150)->Arg(300)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_OursDxf)->Arg(150)->Arg(300)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_AssimpDxf)->Arg(150)->Arg(300)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace

int main(int argc, char **argv) { return bench_rows::InterleavedMain(argc, argv); }
