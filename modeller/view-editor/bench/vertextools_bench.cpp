// The vertex tools' own costs on a flat grid of quads facing view 1 (about
// 10^4 and 10^5 faces) in four 818 x 618 views of a real headless window:
// a vertex pick, a rectangle selection of a tenth or half of the grid, and
// one drag event of the move tool carrying every vertex with the four
// views redrawn (Wire All).
#include "3dedvtx.h"
#include "action3d.h"
#include "viewbench.h"

namespace {

using namespace viewbench;

// The first vertex selected, or every vertex of the grid.
void selectVertices(editObj3dDef *grid, bool all) {
  selectGrid(grid, selKindVertex);
  if (!all) return;
  for (int v = grid->mesh.nbPoints - 1; v > 0; v--) {
    selected3dDef *entry = newSelected3d(grid);
    entry->index = v;
    addElem(&edit3d.selection, entry);
  }
}

// A press on a vertex near the middle (and its release: a click).
void BM_VertexPick(benchmark::State &state) {
  editObj3dDef *grid = grids[state.range(0)];
  selectVertices(grid, false);
  edit3d.action = actionVertexSelect;
  int x, y;
  pixelOf(grid->mesh.points[grid->mesh.nbPoints / 2].local, &x, &y);
  for (auto _ : state) {
    ed3ddrawVertexSelEv(grEvButtonDown, x, y, 0, &views[0]);
    ed3ddrawVertexSelEv(grEvButtonUp, x, y, 0, &views[0]);
  }
  state.SetLabel(facesLabel(grid));
}

// A rectangle over a tenth of the grid's width and height, or over its
// left half.
void BM_VertexRectangleSelect(benchmark::State &state) {
  edit3d.action = actionVertexRectSelect;
  rectangleSelect(state, ed3ddrawVertexRecSelEv, selKindVertex);
}

// One drag event of the move tool carrying one vertex or every vertex, the
// four views redrawn (each selected vertex drawn with its marker), or the
// tool's own work alone (no redraw).
void BM_VertexMoveDragFourViews(benchmark::State &state) {
  editObj3dDef *grid = grids[state.range(0)];
  selectVertices(grid, state.range(1) != 0);
  edit3dHooks.modeler3dRedraw = state.range(2) ? redrawViews : NULL;
  edit3d.action = actionVertexMove;
  int x, y;
  pixelOf(grid->mesh.points[0].local, &x, &y);
  ed3ddrawVertexMoveEv(grEvButtonDown, x, y, 0, &views[0]);
  int dx = 1;
  for (auto _ : state) {
    ed3ddrawVertexMoveEv(grEvDrag, x + dx, y, 0, &views[0]);
    dx = dx % 50 + 1;
  }
  ed3ddrawVertexMoveEv(grEvButtonUp, x, y, 0, &views[0]);
  edit3dHooks.modeler3dRedraw = redrawViews;
  state.SetLabel(facesLabel(grid) + ", " + std::to_string(nbElem(edit3d.selection)) + " moved" +
                 (state.range(2) ? "" : ", no redraw"));
}

void registerAll() {
  for (int size = 0; size < 2; size++) {
    benchmark::RegisterBenchmark("BM_VertexPick", BM_VertexPick)->Arg(size)->Unit(benchmark::kMillisecond);
    for (int half = 0; half < 2; half++)
      benchmark::RegisterBenchmark("BM_VertexRectangleSelect", BM_VertexRectangleSelect)
          ->Args({size, half})
          ->Unit(benchmark::kMillisecond);
  }
  for (int all = 0; all < 2; all++)
    for (int redraw = 0; redraw < 2; redraw++)
      benchmark::RegisterBenchmark("BM_VertexMoveDragFourViews", BM_VertexMoveDragFourViews)
          ->Args({0, all, redraw})
          ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  registerAll();
  viewbench::runInFourViews("Vertex tools");
  benchmark::Shutdown();
  return 0;
}
