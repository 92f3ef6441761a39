// What the view benchmarks share: the scene readied and freed around a run,
// meshes of quads built with their edges, and for the tool benchmarks two
// flat grids of quads facing view 1 (about 10^4 and 10^5 faces) shown in
// four 818 x 618 Wire All views of a real headless window.
#pragma once
#include <benchmark/benchmark.h>
#include <string.h>

#include <string>

#include "3deddraw.h"
#include "3dedobj.h"
#include "3drender.h"
#include "color.h"
#include "fixed.h"
#include "porttest.h"
#include "zkbe_main.h"
#include "zkmem.h"

namespace viewbench {

// An empty scene with the renderer started and the view colours at their
// defaults.
inline void startScene() {
  initFixed();
  initColorVar();
  memset(&edit3d, 0, sizeof edit3d);
  edit3d.drawDepth = 32;
  addElem(&edit3d.materials, &defaultMat);
  lib3dInit(NULL);
  ed3ddrawDefaultColors();
}

inline void endScene() {
  edit3dEmptySelection(&edit3d);
  edit3dFreeScene(&edit3d);
  lib3dClean();
}

// A mesh of nbPoints points (at the origin) and nbFaces faces of four
// corners each (all 0), for the caller to place and join.
inline obj3dDef *quadMesh(int nbPoints, int nbFaces) {
  obj3dDef *mesh = (obj3dDef *)gMalloc(sizeof(obj3dDef));
  memset(mesh, 0, sizeof *mesh);
  mesh->nbPoints = nbPoints;
  mesh->points = (point3dDef *)gMalloc(nbPoints * (int)sizeof(point3dDef));
  memset(mesh->points, 0, nbPoints * sizeof(point3dDef));
  mesh->nbFaces = nbFaces;
  mesh->faces = newFace3d(nbFaces);
  for (int f = 0; f < nbFaces; f++) {
    mesh->faces[f].nbPoints = 4;
    mesh->faces[f].points = (int *)gMalloc(4 * (int)sizeof(int));
    memset(mesh->faces[f].points, 0, 4 * sizeof(int));
  }
  return mesh;
}

// The mesh, its planes and edges made, added to the scene as an object.
inline editObj3dDef *addMesh(obj3dDef *mesh, const char *name) {
  initObj3d(mesh);
  initSegObj3d(mesh, NULL);
  return modelerNewObj3d(&edit3d, 1, name, mesh);
}

inline grWindowDef window;
inline grUserDef views[4];
inline ed3dDrawDef *records[4];
inline editObj3dDef *grids[2];

// Quads per side: 100 x 100 and 316 x 316.
const int SIDES[2] = {100, 316};

// A grid of side x side quads of side 160 / side in z = 0, facing -z (the
// viewer of view 1), with its edges.
inline editObj3dDef *gridObject(int side) {
  obj3dDef *mesh = quadMesh((side + 1) * (side + 1), side * side);
  float step = 160.0f / side;
  for (int y = 0; y <= side; y++)
    for (int x = 0; x <= side; x++) mesh->points[y * (side + 1) + x].local = {x * step - 80, y * step - 80, 0};
  for (int y = 0; y < side; y++)
    for (int x = 0; x < side; x++) {
      int *corner = mesh->faces[y * side + x].points, a = y * (side + 1) + x;
      corner[0] = a;
      corner[1] = a + side + 1;
      corner[2] = a + side + 2;
      corner[3] = a + 1;
    }
  return addMesh(mesh, "Grid");
}

// The grid alone shown, its object selected alone in the selection kind.
inline void selectGrid(editObj3dDef *grid, edit3dSelectKind kind) {
  for (editObj3dDef *g : grids) g->visible = g == grid;
  edit3dEmptySelection(&edit3d);
  edit3d.selectKind = kind;
  addElem(&edit3d.selection, newSelected3d(grid));
}

inline void redrawViews() {
  for (grUserDef &view : views) ed3ddrawDraw(&view);
}

// The pixel of a world point in view 1.
inline void pixelOf(vector3d p, int *x, int *y) {
  point3dDef q;
  ed3dToolProject(&views[0], &p, &q, x, y);
}

inline std::string facesLabel(const editObj3dDef *grid) { return std::to_string(grid->mesh.nbFaces) + " faces"; }

// A rectangle drawn in view 1 with a tool's handler over a tenth of the
// grid's width and height (state.range(1) 0) or over its left half, the
// grid of state.range(0) selected alone in the kind before each; the label
// tells how many entries the rectangle selected.
inline void rectangleSelect(benchmark::State &state, int (*handler)(int, int, int, int, grObjDef *),
                            edit3dSelectKind kind) {
  editObj3dDef *grid = grids[state.range(0)];
  int x0, y0, x1, y1;
  pixelOf({-8.5f, 8.5f, 0}, &x0, &y0);
  pixelOf(state.range(1) ? vector3d{0.5f, -81, 0} : vector3d{8.5f, -8.5f, 0}, &x1, &y1);
  if (state.range(1)) pixelOf({-81, 81, 0}, &x0, &y0);
  for (auto _ : state) {
    state.PauseTiming();
    selectGrid(grid, kind);
    state.ResumeTiming();
    handler(grEvButtonDown, x0, y0, 0, &views[0]);
    handler(grEvDrag, x1, y1, 0, &views[0]);
    handler(grEvButtonUp, x1, y1, 0, &views[0]);
  }
  state.SetLabel(facesLabel(grid) + ", " + std::to_string(nbElem(edit3d.selection)) + " selected");
}

// Runs the registered benchmarks on the port layer with the grids in the
// four views of a window of that title, redrawn on every redraw of the
// scene.
inline void runInFourViews(const char *title) {
  porttest::runPort([title] {
    startScene();
    edit3dHooks.modeler3dRedraw = redrawViews;
    for (int i = 0; i < 2; i++) grids[i] = gridObject(SIDES[i]);
    for (int i = 0; i < 4; i++) {
      records[i] = newEd3dDraw(&edit3d, NULL);
      ed3ddrawInitObject(&views[i], records[i]);
      views[i].owner = &window;
      views[i].x = (i % 2) * 818;
      views[i].y = (i / 2) * 618;
      views[i].width = 818;
      views[i].height = 618;
      records[i]->drawType = ED3D_WIRE_ALL;
      records[i]->isoView = 1;
      records[i]->worldToView.m[2][3] = 150;
      addObject(&window, &views[i]);
    }
    if (addWindow(&window, CENTERED, CENTERED, title, 2 * 818, 2 * 618)) {
      benchmark::RunSpecifiedBenchmarks();
      rmWindow(window.id);
    }
    cleanWindow(&window);
    for (ed3dDrawDef *record : records) freeEd3dDraw(record);
    endScene();
  });
}

}  // namespace viewbench
