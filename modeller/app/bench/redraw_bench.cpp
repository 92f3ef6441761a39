// The refresh of a level-2 subdivision object on a 5,000-quad torus cage:
// the redraw with nothing changed (the derived mesh kept), the redraw after
// a change of the cage (rebuilt), and one Catmull-Clark pass of OpenMesh
// over the same cage, the measure the kept redraw is held to (5 % of it).
#include <OpenMesh/Core/Mesh/PolyMesh_ArrayKernelT.hh>
#include <OpenMesh/Tools/Subdivider/Uniform/CatmullClarkT.hh>
#include <benchmark/benchmark.h>
#include <math.h>
#include <string.h>

#include <vector>

#include "color.h"
#include "edit3d.h"
#include "fixed.h"
#include "modredraw.h"
#include "zkmem.h"

namespace {

struct Cage {
  std::vector<vector3d> points;
  std::vector<std::vector<int>> faces;
};

// n x m quads around a torus.
Cage torus(int n, int m) {
  Cage c;
  for (int i = 0; i < n; i++)
    for (int j = 0; j < m; j++) {
      double u = 2 * M_PI * i / n, v = 2 * M_PI * j / m;
      c.points.push_back({float((3 + cos(v)) * cos(u)), float((3 + cos(v)) * sin(u)), float(sin(v))});
      c.faces.push_back({i * m + j, ((i + 1) % n) * m + j, ((i + 1) % n) * m + (j + 1) % m, i * m + (j + 1) % m});
    }
  return c;
}

obj3dDef *meshOf(const Cage &c) {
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
    o->faces[f].points = (int *)gMalloc(4 * (int)sizeof(int));
    for (int k = 0; k < 4; k++) o->faces[f].points[k] = c.faces[f][k];
  }
  initObj3d(o);
  initSegObj3d(o, nullptr);
  return o;
}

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
  typedef OpenMesh::PolyMesh_ArrayKernelT<> PolyMesh;
  Cage c = torus(100, 50);
  for (auto _ : state) {
    state.PauseTiming();
    PolyMesh mesh;
    std::vector<PolyMesh::VertexHandle> h;
    for (const vector3d &p : c.points) h.push_back(mesh.add_vertex(PolyMesh::Point(p.x, p.y, p.z)));
    for (const auto &f : c.faces) mesh.add_face({h[f[0]], h[f[1]], h[f[2]], h[f[3]]});
    state.ResumeTiming();
    OpenMesh::Subdivider::Uniform::CatmullClarkT<PolyMesh> subdivide;
    subdivide.attach(mesh);
    subdivide(1);
    subdivide.detach();
  }
}
BENCHMARK(BM_OpenMeshCatmullClarkOnePass)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
