// The typed "Move Vertices" on a flat grid of n vertices with all of them
// selected and every tenth listed a second time, at n = 10^4 and 10^5: the
// move itself (duplicates dropped, every vertex moved once, the mesh's
// planes and bounds recomputed), and the panel's whole Proceed, which also
// writes the log line and pushes the undo step copying the mesh.
#include <benchmark/benchmark.h>
#include <string.h>

#include "3dmdvtx.h"
#include "csg3d.h"
#include "edit3d.h"
#include "grbutton.h"
#include "grinput.h"
#include "list.h"
#include "toolframe.h"
#include "undo3d.h"
#include "zkmem.h"

// The tool library links the views and so the port layer, whose logic
// entry is the program's; the benchmark never starts the port.
int mainApp(int, char **) { return 0; }

namespace {

// A side x side grid of unit quads in z = 0.
obj3dDef *gridMesh(int side) {
  obj3dDef *o = (obj3dDef *)gMalloc(sizeof(obj3dDef));
  memset(o, 0, sizeof *o);
  o->nbPoints = (side + 1) * (side + 1);
  o->points = (point3dDef *)gMalloc(o->nbPoints * (int)sizeof(point3dDef));
  memset(o->points, 0, (size_t)o->nbPoints * sizeof(point3dDef));
  for (int y = 0; y <= side; y++)
    for (int x = 0; x <= side; x++) o->points[y * (side + 1) + x].local = vector3d{(float)x, (float)y, 0};
  o->nbFaces = side * side;
  o->faces = newFace3d(o->nbFaces);
  for (int y = 0; y < side; y++)
    for (int x = 0; x < side; x++) {
      face3dDef *face = &o->faces[y * side + x];
      int a = y * (side + 1) + x;
      face->nbPoints = 4;
      face->points = (int *)gMalloc(4 * (int)sizeof(int));
      const int corners[4] = {a, a + 1, a + side + 2, a + side + 1};
      memcpy(face->points, corners, sizeof corners);
    }
  initObj3d(o);
  return o;
}

/* The grid in the scene with its vertices selected as above; the number
   of selection entries. */
editObj3dDef *selectedGrid(int wanted, int *entries) {
  int side = 1;
  while ((side + 1) * (side + 1) < wanted) side++;
  memset(&edit3d, 0, sizeof edit3d);
  edit3d.selectKind = selKindVertex;
  editObj3dDef *grid = modelerNewObj3d(&edit3d, 9, "Grid", gridMesh(side));
  edit3dEmptySelection(&edit3d);
  *entries = 0;
  for (int v = grid->mesh.nbPoints - 1; v >= 0; v--) {
    for (int copy = 0; copy < (v % 10 == 0 ? 2 : 1); copy++, (*entries)++) {
      selected3dDef *entry = newSelected3d(grid);
      entry->index = v;
      addElem(&edit3d.selection, entry);
    }
  }
  return grid;
}

void freeScene(void) {
  undo3dEmptyRing(&edit3d);
  edit3dEmptySelection(&edit3d);
  edit3dFreeScene(&edit3d);
}

void BM_TypedMoveVertices(benchmark::State &state) {
  int entries;
  editObj3dDef *grid = selectedGrid((int)state.range(0), &entries);
  const vector3d d = {0.5f, 0, 0};
  for (auto _ : state) vertexMoveSelected(&d);
  state.SetComplexityN(grid->mesh.nbPoints);
  state.counters["selected"] = entries;
  freeScene();
}

void BM_MoveVerticesProceed(benchmark::State &state) {
  int entries;
  editObj3dDef *grid = selectedGrid((int)state.range(0), &entries);
  vertex3dRegisterPanels();
  paramsPanelDef *panel = paramsGetPanel(pnMoveVertices);
  inputDef *dx = (inputDef *)panel->children[3];
  buttonDef *proceed = (buttonDef *)panel->children[9];
  strcpy(dx->text, "0.5");
  for (auto _ : state) proceed->callback(proceed);
  state.SetComplexityN(grid->mesh.nbPoints);
  state.counters["selected"] = entries;
  freeScene();
}

BENCHMARK(BM_TypedMoveVertices)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);
BENCHMARK(BM_MoveVerticesProceed)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

}  // namespace

BENCHMARK_MAIN();
