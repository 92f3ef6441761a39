// The refresh of a level-2 subdivision object on a 5,000-quad torus cage:
// the redraw with nothing changed (the derived mesh kept), the redraw after
// a change of the cage (rebuilt), and one Catmull-Clark pass of OpenMesh
// over the same cage, the measure the kept redraw is held to (5 % of it).
#include <benchmark/benchmark.h>
#include <math.h>
#include <string.h>

#include <vector>

#include "color.h"
#include "edit3d.h"
#include "fixed.h"
#include "modredraw.h"
#include "torusbench.h"
#include "zkmem.h"

namespace {

using torusbench::meshOf;
using torusbench::torus;

// The scene holding the subdivision object, built once.
editObj3dDef *sdsScene() {
  static editObj3dDef *obj = nullptr;
  if (obj) return obj;
  initFixed();
  initColorVar();
  memset(&edit3d, 0, sizeof edit3d);
  obj = modelerNewObj3d(&edit3d, 19, "sds", meshOf(torus(100, 50)));
  obj->visible = 1;
  obj->csg3d.intParams[0] = 2;
  modeler3dRedraw();
  return obj;
}

void BM_RedrawUnchanged(benchmark::State &state) {
  editObj3dDef *obj = sdsScene();
  obj3dDef *kept = obj->derivedMesh;
  for (auto _ : state) benchmark::DoNotOptimize(modeler3dRedraw());
  if (obj->derivedMesh != kept) state.SkipWithError("the derived mesh was rebuilt");
  state.counters["cageFaces"] = obj->mesh.nbFaces;
  state.counters["faces"] = obj->derivedMesh->nbFaces;
}
BENCHMARK(BM_RedrawUnchanged)->Unit(benchmark::kMicrosecond);

void BM_RedrawAfterCageChange(benchmark::State &state) {
  editObj3dDef *obj = sdsScene();
  for (auto _ : state) {
    obj->mesh.points[0].local.z += 1e-3f;
    benchmark::DoNotOptimize(modeler3dRedraw());
  }
}
BENCHMARK(BM_RedrawAfterCageChange)->Unit(benchmark::kMicrosecond);

void BM_OpenMeshCatmullClarkOnePass(benchmark::State &state) {
  torusbench::Cage c = torus(100, 50);
  for (auto _ : state) {
    state.PauseTiming();
    torusbench::PolyMesh mesh;
    torusbench::openMeshOf(c, mesh);
    state.ResumeTiming();
    OpenMesh::Subdivider::Uniform::CatmullClarkT<torusbench::PolyMesh> subdivide;
    subdivide.attach(mesh);
    subdivide(1);
    subdivide.detach();
  }
}
BENCHMARK(BM_OpenMeshCatmullClarkOnePass)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
