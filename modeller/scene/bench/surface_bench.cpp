// The blob polygonizer at 128 samples per axis (27 spheres on a 3 x 3 x 3
// lattice and a long ellipse through them; the time of scikit-image's
// marching cubes on the same grid is measured beside it by hand), and one
// to three levels of subdivision of a 100 x 100-quad torus cage, flat and
// smooth, against OpenMesh's Catmull-Clark on the same cage (which builds no
// vertex normals).
#include <benchmark/benchmark.h>
#include <math.h>
#include <string.h>

#include <vector>

#include "3dmat.h"
#include "blob3d.h"
#include "blobpoly.h"
#include "subdiv3d.h"
#include "torusbench.h"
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

using torusbench::meshOf;

// n x n quads around a torus.
static torusbench::Cage torus(int n) { return torusbench::torus(n, n); }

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
BENCHMARK(BM_Subdivide)
    ->ArgsProduct({{1, 2, 3}, {0, 1}})
    ->ArgNames({"levels", "smooth"})
    ->Unit(benchmark::kMillisecond);

static void BM_SubdivideOpenMesh(benchmark::State &state) {
  torusbench::Cage c = torus(100);
  int levels = (int)state.range(0), faces = 0;
  for (auto _ : state) {
    state.PauseTiming();
    torusbench::PolyMesh mesh;
    torusbench::openMeshOf(c, mesh);
    state.ResumeTiming();
    OpenMesh::Subdivider::Uniform::CatmullClarkT<torusbench::PolyMesh> subdivide;
    subdivide.attach(mesh);
    subdivide((size_t)levels);
    subdivide.detach();
    faces = (int)mesh.n_faces();
  }
  state.counters["faces"] = faces;
}
BENCHMARK(BM_SubdivideOpenMesh)->DenseRange(1, 3)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
