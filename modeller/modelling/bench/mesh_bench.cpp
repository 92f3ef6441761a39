// The whole-mesh operations that must stay within n log n: the orientation
// fix, one smoothing step and the plane cut, on UV spheres of about 10k and
// 100k faces.
#include <benchmark/benchmark.h>

#include "3dobject.h"
#include "3dplane.h"
#include "3dtools.h"
#include "fixed.h"
#include "meshface.h"
#include "../tests/uvsphere.h"

namespace {

// rings = segments = n gives n^2 faces.
obj3dDef *sphereOf(int faces) {
  initFixed();
  int n = (int)(sqrt((double)faces) + 0.5);
  obj3dDef *o = uvSphere(1, n, n);
  initSegObj3d(o, nullptr);
  return o;
}

void BM_FixNormals(benchmark::State &state) {
  obj3dDef *o = sphereOf((int)state.range(0));
  for (int f = 3; f < o->nbFaces; f += 7) obj3dFlipFace(&o->faces[f]);
  for (auto _ : state) obj3dFixNormals(o);
  state.SetComplexityN(o->nbFaces);
  state.counters["faces"] = o->nbFaces;
  freeObj3d(o);
}

void BM_Smooth(benchmark::State &state) {
  obj3dDef *source = sphereOf((int)state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    obj3dDef *o = dupObj3d(source);
    state.ResumeTiming();
    smoothObj3d(o);
    state.PauseTiming();
    freeObj3d(o);
    state.ResumeTiming();
  }
  state.SetComplexityN(source->nbFaces);
  state.counters["faces"] = source->nbFaces;
  freeObj3d(source);
}

void BM_PlaneCut(benchmark::State &state) {
  obj3dDef *o = sphereOf((int)state.range(0));
  plane3dDef plane = {};
  plane.normal.local = {0.1f, 0.2f, 1};
  vectorNorm(&plane.normal.local);
  plane.d = 0.3f;
  for (auto _ : state) {
    obj3dDef *cut = obj3dPlaneCut(o, &plane);
    state.PauseTiming();
    freeObj3d(cut);
    state.ResumeTiming();
  }
  state.SetComplexityN(o->nbFaces);
  state.counters["faces"] = o->nbFaces;
  freeObj3d(o);
}

BENCHMARK(BM_FixNormals)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Smooth)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlaneCut)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
