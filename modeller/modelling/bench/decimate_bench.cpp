// Decimation of 100,000-vertex meshes to 5,000 vertices, and of a
// 1,000,000-triangle torus to a tenth of its vertices: ours (edge-collapse
// costs in a priority queue, the surviving vertices kept in place) against
// meshoptimizer's meshopt_simplify on the same triangles. The meshes: a
// rippled torus, every vertex joined to six others, and a rippled UV sphere
// whose poles join 400.
#include <benchmark/benchmark.h>
#include <math.h>
#include <meshoptimizer.h>
#include <string.h>

#include <vector>

#include "../tests/uvsphere.h"
#include "3ddecima.h"
#include "bench_rows.h"
#include "3dedge.h"
#include "fixed.h"
#include "zkmem.h"

namespace {

// The meshes by number: the two of 100,000 vertices, then the torus of
// 500,000 vertices (1,000,000 triangles); and how many vertices each keeps.
enum { TORUS, SPHERE, BIG_TORUS };
int targetOf(int which) { return which == BIG_TORUS ? 50000 : 5000; }
/* the row of the summary table each mesh's pair of runs fills */
const char *rowOf(int which) {
  return which == TORUS    ? "decimation, 100k-triangle torus to 5k vertices"
         : which == SPHERE ? "decimation, 100k-triangle sphere to 5k vertices"
                           : "decimation, 1M triangles to 10%";
}

// around x tube quadrangles round a torus of radii 1 and 0.3, the tube's
// radius rippling by a tenth.
obj3dDef *rippledTorus(int around, int tube) {
  obj3dDef *o = (obj3dDef *)gMalloc((int)sizeof(obj3dDef));
  memset(o, 0, sizeof *o);
  o->nbPoints = around * tube;
  o->points = (point3dDef *)gMalloc(o->nbPoints * (int)sizeof(point3dDef));
  memset(o->points, 0, sizeof(point3dDef) * (size_t)o->nbPoints);
  for (int i = 0; i < around; i++)
    for (int j = 0; j < tube; j++) {
      double a = 2 * M_PI * i / around, b = 2 * M_PI * j / tube, r = 0.3 * (1 + 0.1 * sin(9 * a) * cos(7 * b));
      o->points[i * tube + j].local = {float((1 + r * cos(b)) * cos(a)), float((1 + r * cos(b)) * sin(a)),
                                       float(r * sin(b))};
    }
  o->nbFaces = around * tube;
  o->faces = newFace3d(o->nbFaces);
  for (int i = 0; i < around; i++)
    for (int j = 0; j < tube; j++) {
      face3dDef *f = &o->faces[i * tube + j];
      int next = (i + 1) % around, up = (j + 1) % tube;
      int corners[4] = {i * tube + j, next * tube + j, next * tube + up, i * tube + up};
      f->nbPoints = 4;
      f->points = (int *)gMalloc(4 * (int)sizeof(int));
      memcpy(f->points, corners, sizeof corners);
    }
  return o;
}

// 250 rings of 400 segments: 99,602 vertices, the radius rippling by a
// twentieth.
obj3dDef *rippledSphere() {
  obj3dDef *o = uvSphere(1, 250, 400);
  for (int i = 0; i < o->nbPoints; i++) {
    vector3d &p = o->points[i].local;
    float r = 1 + 0.05f * sinf(9 * atan2f(p.y, p.x)) * cosf(7 * acosf(p.z > 1 ? 1 : p.z < -1 ? -1 : p.z));
    vectorScale(&p, r);
  }
  return o;
}

obj3dDef *meshOf(int which) {
  initFixed();
  obj3dDef *o = which == TORUS ? rippledTorus(400, 250) : which == SPHERE ? rippledSphere() : rippledTorus(1000, 500);
  initObj3d(o);
  initSegObj3d(o, nullptr);
  return o;
}

void BM_EdgeCostDecimate(benchmark::State &state) {
  obj3dDef *source = meshOf((int)state.range(0));
  int kept = 0;
  for (auto _ : state) {
    obj3dDef *d = edgeCostDecimate(source, targetOf((int)state.range(0)), nullptr);
    kept = d->nbPoints;
    state.PauseTiming();
    freeObj3d(d);
    state.ResumeTiming();
  }
  state.counters["vertices"] = source->nbPoints;
  state.counters["kept"] = kept;
  bench_rows::Ours(state, rowOf((int)state.range(0)));
  freeObj3d(source);
}

void BM_MeshoptSimplify(benchmark::State &state) {
  obj3dDef *source = meshOf((int)state.range(0));
  // the same triangles our decimation starts from
  obj3dDef *triangles = dupObj3d(source);
  obj3dTriangulate(triangles);
  std::vector<float> positions;
  for (int i = 0; i < triangles->nbPoints; i++) {
    const vector3d &p = triangles->points[i].local;
    positions.insert(positions.end(), {p.x, p.y, p.z});
  }
  std::vector<unsigned> indices;
  for (int f = 0; f < triangles->nbFaces; f++)
    for (int k = 0; k < 3; k++) indices.push_back((unsigned)triangles->faces[f].points[k]);
  std::vector<unsigned> out(indices.size());
  // as many triangles as the source has per vertex
  size_t targetIndices = indices.size() * (size_t)targetOf((int)state.range(0)) / (size_t)triangles->nbPoints;
  size_t count = 0;
  for (auto _ : state) {
    count = meshopt_simplify(out.data(), indices.data(), indices.size(), positions.data(), (size_t)triangles->nbPoints,
                             3 * sizeof(float), targetIndices, 1.0f, 0, nullptr);
    benchmark::DoNotOptimize(out.data());
  }
  std::vector<char> used((size_t)triangles->nbPoints, 0);
  int kept = 0;
  for (size_t i = 0; i < count; i++)
    if (!used[out[i]]) {
      used[out[i]] = 1;
      kept++;
    }
  state.counters["vertices"] = triangles->nbPoints;
  state.counters["kept"] = kept;
  bench_rows::Peer(state, rowOf((int)state.range(0)), "meshoptimizer");
  freeObj3d(triangles);
  freeObj3d(source);
}

BENCHMARK(BM_EdgeCostDecimate)->ArgName("mesh")->Arg(TORUS)->Arg(SPHERE)->Arg(BIG_TORUS)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeshoptSimplify)->ArgName("mesh")->Arg(TORUS)->Arg(SPHERE)->Arg(BIG_TORUS)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
