// The deformation lattice: one update of about 10^5 bound vertices (a grid
// of 316 x 316 quads, waved in z so that the lattice has depth) in a
// 4 x 4 x 4 lattice whose handles are twisted, normals included, as every
// handle drag and deformer runs it; and the set-up binding them.
#include <math.h>

#include "3deddefo.h"
#include "viewbench.h"

namespace {

using namespace viewbench;

editObj3dDef *wavedGrid() {
  editObj3dDef *grid = gridObject(316);
  for (int v = 0; v < grid->mesh.nbPoints; v++) {
    point3dDef *p = &grid->mesh.points[v];
    p->local.z = 10 * sinf(p->local.x * 0.05f) * cosf(p->local.y * 0.05f);
  }
  initObj3dNormal(&grid->mesh);
  return grid;
}

void BM_LatticeUpdate(benchmark::State &state) {
  editObj3dDef *grid = wavedGrid();
  edit3dEmptySelection(&edit3d);
  addElem(&edit3d.selection, newSelected3d(grid));
  ed3ddrawDeformInit(&edit3d, 4, 4, 4);
  int angle = 0;
  for (auto _ : state) {
    angle = angle % 90 + 5;
    state.PauseTiming();
    twistDeformer(edit3d.deform, angle);  // places the handles (no update hook here)
    state.ResumeTiming();
    ed3ddrawDeformUpdate(edit3d.deform);
  }
  state.SetLabel(std::to_string(ed3ddrawLatticeOf(edit3d.deform)->nbVertices) + " vertices");
  ed3ddrawDeformCancel();
}

void BM_LatticeSetUp(benchmark::State &state) {
  editObj3dDef *grid = wavedGrid();
  for (auto _ : state) {
    edit3dEmptySelection(&edit3d);
    addElem(&edit3d.selection, newSelected3d(grid));
    ed3ddrawDeformInit(&edit3d, 4, 4, 4);
    state.PauseTiming();
    ed3ddrawDeformFree(edit3d.deform);
    state.ResumeTiming();
  }
}

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  startScene();
  benchmark::RegisterBenchmark("BM_LatticeUpdate", BM_LatticeUpdate)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_LatticeSetUp", BM_LatticeSetUp)->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  endScene();
  benchmark::Shutdown();
  return 0;
}
