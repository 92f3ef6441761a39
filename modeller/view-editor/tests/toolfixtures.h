// Small pieces the view tool tests share: the status texts (kind 1) a view
// sends to its edit callback, recorded in order, the guide the toolbox
// makes of a plane texture projector, and the edited patch freed.
#pragma once
#include <string>
#include <vector>

#include "3deddraw.h"
#include "3dpatch.h"
#include "csg3d.h"
#include "edit3d.h"
#include "mesh3d_fixture.h"
#include "txtproj.h"

inline std::vector<std::string> &statusTexts() {
  static std::vector<std::string> texts;
  return texts;
}
inline void recordStatus(int kind, const char *text) {
  if (kind == 1) statusTexts().push_back(text);
}
// The view's status texts recorded from now on, none so far.
inline void recordStatusTexts(ed3dDrawDef *draw) {
  draw->editCallback = recordStatus;
  statusTexts().clear();
}

// The edit state's guide object made as the toolbox makes it for a plane
// projector (a square 10 across in z = 0, its handles at the centre, the
// middle of an edge and a corner) and given the projector's rotation.
inline drawObj3dDef *planeProjectorGuide(const textureProjectionDef *projector) {
  obj3dDef *square = meshOf({{-5, -5, 0}, {5, -5, 0}, {5, 5, 0}, {-5, 5, 0}}, {{0, 1, 2, 3}});
  point3dDef handles[3] = {};
  handles[1].local = {5, 0, 0};
  handles[2].local = {5, 5, 0};
  edit3d.guideObj = drawObj3dFromObj3d(square, 3, handles);
  freeObj3d(square);
  edit3d.guideObj->matrix2 = projector->matrix;
  return edit3d.guideObj;
}

// The edit state's patch and its two meshes freed and cleared.
inline void freeEditedPatch() {
  freeObj3d(edit3d.patchObj);
  freeObj3d(edit3d.patchNetObj);
  freePatch3dObj(edit3d.patch);
  edit3d.patchObj = edit3d.patchNetObj = nullptr;
  edit3d.patch = nullptr;
}
