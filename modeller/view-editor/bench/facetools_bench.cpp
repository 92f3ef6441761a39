// The tools' own costs on a flat grid of quads facing view 1 (about 10^4
// and 10^5 faces) in four 818 x 618 views of a real headless window: a
// face pick, a rectangle selection of half the grid, and one drag event of
// the object move tool with the four views redrawn (Wire All).
#include "3dedfacs.h"
#include "action3d.h"
#include "viewbench.h"

namespace {

using namespace viewbench;

void BM_FacePick(benchmark::State &state) {
  editObj3dDef *grid = grids[state.range(0)];
  selectGrid(grid, selKindFace);
  edit3d.action = actionFaceSelect;
  int x, y;
  pixelOf({1.3f, 1.1f, 0}, &x, &y);
  for (auto _ : state) ed3ddrawFaceSelEv(grEvButtonDown, x, y, 0, &views[0]);
  state.SetLabel(facesLabel(grid));
}

// A rectangle over a tenth of the grid's width and height, or over its
// left half (every selected face a new selection entry).
void BM_RectangleSelect(benchmark::State &state) {
  edit3d.action = actionFaceRectSelect;
  rectangleSelect(state, ed3ddrawFaceRecSelEv, selKindFace);
}

void BM_MoveDragFourViews(benchmark::State &state) {
  editObj3dDef *grid = grids[state.range(0)];
  selectGrid(grid, selKindObject);
  edit3d.action = actionObjMove;
  // the grid's centre, where the previous run's release left it
  int x, y;
  pixelOf(grid->center.local, &x, &y);
  ed3ddrawObjTransEv(grEvButtonDown, x, y, 0, &views[0]);
  int dx = 1;
  for (auto _ : state) {
    ed3ddrawObjTransEv(grEvDrag, x + dx, y, 0, &views[0]);
    dx = dx % 50 + 1;
  }
  ed3ddrawObjTransEv(grEvButtonUp, x + dx, y, 0, &views[0]);
  state.SetLabel(facesLabel(grid));
}

void registerAll() {
  for (int size = 0; size < 2; size++) {
    benchmark::RegisterBenchmark("BM_FacePick", BM_FacePick)->Arg(size)->Unit(benchmark::kMillisecond);
    for (int half = 0; half < 2; half++)
      benchmark::RegisterBenchmark("BM_RectangleSelect", BM_RectangleSelect)
          ->Args({size, half})
          ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("BM_MoveDragFourViews", BM_MoveDragFourViews)->Arg(0)->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  registerAll();
  viewbench::runInFourViews("Tools");
  benchmark::Shutdown();
  return 0;
}
