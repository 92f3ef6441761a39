// The blob polygonizer at 128 samples per axis (27 spheres on a 3 x 3 x 3
// lattice and a long ellipse through them; the time of scikit-image's
// marching cubes on the same grid is measured beside it by hand), and one
// to three levels of subdivision of a 100 x 100-quad torus cage, flat and
// smooth, against OpenMesh's Catmull-Clark on the same cage (which builds no
// vertex normals).
#include <OpenMesh/Core/Mesh/PolyMesh_ArrayKernelT.hh>
#include <OpenMesh/Tools/Subdivider/Uniform/CatmullClarkT.hh>
#include <benchmark/benchmark.h>
#include <math.h>
#include <string.h>

#include <vector>

#include "3dmat.h"
#include "blob3d.h"
#include "blobpoly.h"
#include "subdiv3d.h"
#include "zkmem.h"

static blobDef *latticeBlob() {
  blobDef *blob = newBlob(0.5f);
  for (int i = 0; i < 27; i++) {
    vector3d c = {float(i % 3 * 8), float(i / 3 % 3 * 8), float(i / 9 * 8)};
    blobAddComponent(blob, newBlobSphere(&c, 6.0f, 1.0f));
  }
  vector3d e = {8, 8, 8};
  blobEllipseDef *ellipse = (blobEllipseDef *)newBlobEllipse(&e, 3.0f, 1.0f);
  ellipse->radii[0] = 16;
  ellipse->head.push(&ellipse->head);
  ellipse->head.pop(&ellipse->head);
  blobAddComponent(blob, &ellipse->head);
  return blob;
}

static void BM_BlobPolygonize128(benchmark::State &state) {
  blobDef *blob = latticeBlob();
  vector3d min, max;
  blobExtent(blob, &min, &max);
  float step = (max.x - min.x) / 127.0f;
  int faces = 0;
  for (auto _ : state) {
    obj3dDef *mesh = blobPolygonize(blob, step);
    faces = mesh->nbFaces;
    freeObj3d(mesh);
  }
  state.counters["faces"] = faces;
  freeBlob(blob);
}
BENCHMARK(BM_BlobPolygonize128)->Unit(benchmark::kMillisecond);

struct Cage {
  std::vector<vector3d> points;
  std::vector<std::vector<int>> faces;
};

static Cage torus(int n) {
  Cage c;
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++) {
      double u = 2 * M_PI * i / n, v = 2 * M_PI * j / n;
      c.points.push_back({float((3 + cos(v)) * cos(u)), float((3 + cos(v)) * sin(u)), float(sin(v))});
      c.faces.push_back({i * n + j, ((i + 1) % n) * n + j, ((i + 1) % n) * n + (j + 1) % n, i * n + (j + 1) % n});
    }
  return c;
}

static obj3dDef *meshOf(const Cage &c, rawMaterialDef *material) {
  obj3dDef *o = (obj3dDef *)gMalloc(sizeof(obj3dDef));
  memset(o, 0, sizeof *o);
  o->nbPoints = (int)c.points.size();
  o->points = (point3dDef *)gMalloc(o->nbPoints * (int)sizeof(point3dDef));
  memset(o->points, 0, c.points.size() * sizeof(point3dDef));
  for (size_t i = 0; i < c.points.size(); i++) o->points[i].local = c.points[i];
  o->nbFaces = (int)c.faces.size();
  o->faces = newFace3d(o->nbFaces);
  for (size_t f = 0; f < c.faces.size(); f++) {
    o->faces[f].nbPoints = 4;
    o->faces[f].material = material;
    o->faces[f].points = (int *)gMalloc(4 * (int)sizeof(int));
    for (int k = 0; k < 4; k++) o->faces[f].points[k] = c.faces[f][k];
  }
  initObj3d(o);
  initSegObj3d(o, nullptr);
  return o;
}

// Levels 1 to 3 of a flat cage and of a smooth one (vertex normals by
// smoothing group on every level).
static void BM_Subdivide(benchmark::State &state) {
  obj3dDef *cage = meshOf(torus(100), state.range(1) ? &defaultSmoothMat : &defaultMat);
  int levels = (int)state.range(0), faces = 0;
  for (auto _ : state) {
    obj3dDef *mesh = cage;
    for (int l = 0; l < levels; l++) {
      obj3dDef *next = obj3dSubdivisionSurface(mesh);
      if (mesh != cage) freeObj3d(mesh);
      mesh = next;
    }
    faces = mesh->nbFaces;
    freeObj3d(mesh);
  }
  state.counters["faces"] = faces;
  freeObj3d(cage);
}
BENCHMARK(BM_Subdivide)->ArgsProduct({{1, 2, 3}, {0, 1}})->ArgNames({"levels", "smooth"})->Unit(benchmark::kMillisecond);

static void BM_SubdivideOpenMesh(benchmark::State &state) {
  typedef OpenMesh::PolyMesh_ArrayKernelT<> PolyMesh;
  Cage c = torus(100);
  int levels = (int)state.range(0), faces = 0;
  for (auto _ : state) {
    state.PauseTiming();
    PolyMesh mesh;
    std::vector<PolyMesh::VertexHandle> h;
    for (const vector3d &p : c.points) h.push_back(mesh.add_vertex(PolyMesh::Point(p.x, p.y, p.z)));
    for (const auto &f : c.faces) mesh.add_face({h[f[0]], h[f[1]], h[f[2]], h[f[3]]});
    state.ResumeTiming();
    OpenMesh::Subdivider::Uniform::CatmullClarkT<PolyMesh> subdivide;
    subdivide.attach(mesh);
    subdivide((size_t)levels);
    subdivide.detach();
    faces = (int)mesh.n_faces();
  }
  state.counters["faces"] = faces;
}
BENCHMARK(BM_SubdivideOpenMesh)->DenseRange(1, 3)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
