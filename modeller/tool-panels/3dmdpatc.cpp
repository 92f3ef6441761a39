/* The plan toolbox and the Bezier patch toolbox with their callbacks. */
#include "3dmdpatc.h"

#include <stdlib.h>

#include "3dedpatc.h"
#include "3dmdtobj.h"
#include "3dpatch.h"
#include "csg3d.h"
#include "edit3d.h"
#include "list.h"
#include "objnew.h"
#include "toolframe.h"

// Runs the plan and Bezier patch toolboxes. Each button goes through a small adapter to a
// callback, and most callbacks finish here by setting edit3d.action before telling the modeler
// that it changed. The patch, its surface and its net live in edit3d: newPatch makes the three
// together, dropPatch frees them together, and OK tessellates the patch into a separate mesh
// before the drop. Selection entries name control points of the current patch, so the selection is
// emptied whenever that patch goes. The tables reach the toolbox switch only after
// patch3dInitTools.
static int enterAction(int action) {
  edit3d.action = action;
  modelerChangeAction();
  return 1;
}

/* --- the plan --- */

int architecture3dNullCallback(void) {
  edit3dFirstFunc();
  return 1;
}

int architecture3dOkCallback(void) { return enterAction(actionObjSelect); }
int architecture3dCancelCallback(void) { return enterAction(actionObjSelect); }

/* --- the patch --- */

int bezierPatchSelectCallback(void) { return enterAction(actionPatchSelect); }
int bezierPatchMoveCallback(void) { return enterAction(actionPatchMove); }

int bezierPatchViewCallback(void) {
  int mode = edit3d.patchViewMode;
  edit3d.patchViewMode = mode == 1 ? 2 : mode == 2 ? 3 : 1;
  // Changing the display mode also leaves the move tool, because the select action is entered.
  return enterAction(actionPatchSelect);
}

int bezierPatchContinuityCallback(void) {
  if (!edit3d.selection) return 1;
  // Buttons are counted from 1 and continuity from 0, hence the minus 1 below: choosing C1 answers
  // 2 and sets 1.
  int answer = modelerWarning("Patch continuity", "Choose the continuity :", "C0", "C1", "C2");
  if (edit3d.patch)
    for (listDef *n = edit3d.selection; n; n = n->next)
      patch3dChangeContinuity(edit3d.patch, ((selected3dDef *)n->element)->index, answer - 1);
  modelerUpdate();
  return enterAction(actionPatchSelect);
}

/* Frees the patch, its surface and its net. */
static void dropPatch(void) {
  ed3ddrawPatchResetDrag();
  freePatch3dObj(edit3d.patch);
  freeObj3d(edit3d.patchObj);
  freeObj3d(edit3d.patchNetObj);
  // The pointers are cleared because other callbacks test edit3d.patch, and a second drop would
  // otherwise free the same memory again.
  edit3d.patch = NULL;
  edit3d.patchObj = NULL;
  edit3d.patchNetObj = NULL;
}

/* The old patch's control points are gone with it: their selection too. */
static int newPatch(const char *title, const char *prompt, patch3dDef *(*make)(float size, const vector3d *centre)) {
  const char *answer = obj3dDialogs.askString(title, prompt, "10.0");
  // atof takes the leading number, so "2.5cm" gives 2.5 and plain words give 0; a null answer also
  // gives 0.
  float size = answer ? (float)atof(answer) : 0.0f;
  dropPatch();
  edit3dEmptySelection(&edit3d);
  const vector3d origin = {0, 0, 0};
  edit3d.patch = make(size, &origin);
  // A step count of zero or less becomes 8, while a positive one is kept from patch to patch. OK
  // tessellates with the same count.
  if (edit3d.patchSteps <= 0) edit3d.patchSteps = 8;
  edit3d.patchObj = patch3dToObj3d(edit3d.patch, edit3d.patchSteps);
  edit3d.patchNetObj = patch3dWrapToObj3d(edit3d.patch);
  modelerUpdate();
  return enterAction(actionPatchSelect);
}

int bezierPatchAddSingleCallback(void) { return newPatch("Patch size", "Size", patch3dSingle); }
int bezierPatchAddCubeCallback(void) { return newPatch("Patch Cube", "Cube size", patch3dCube); }

int bezierPatchOkCallback(void) {
  // The mesh is made before dropPatch because the tessellation reads the patch. It is a new one,
  // since patchObj is freed in the drop.
  obj3dDef *mesh = edit3d.patch ? patch3dToObj3d(edit3d.patch, edit3d.patchSteps) : NULL;
  dropPatch();
  edit3dEmptySelection(&edit3d);
  if (!mesh) return enterAction(actionObjSelect);
  modelerObjFromMesh(&edit3d, NULL, CSG_MESH, "Patch ", mesh);
  return obj3dToolAdded("Add patch");
}

int bezierPatchCancelCallback(void) {
  dropPatch();
  edit3dEmptySelection(&edit3d);
  return enterAction(actionObjSelect);
}

/* --- the tables --- */

static int planSelectTool(grObjDef *) { return 1; }
// The table wants functions that take the calling widget; these adapters ignore it and forward to
// the callbacks without arguments.
static int planNullTool(grObjDef *) { return architecture3dNullCallback(); }
static int planOkTool(grObjDef *) { return architecture3dOkCallback(); }
static int planCancelTool(grObjDef *) { return architecture3dCancelCallback(); }

toolFuncDef architecture3dFunc[ARCHITECTURE3D_NB_TOOLS] = {
    {"Sel", NULL, planSelectTool, NULL, NULL},
    {"", NULL, planNullTool, NULL, NULL},
    {"Ok", NULL, planOkTool, NULL, NULL},
    {"Ca", NULL, planCancelTool, NULL, NULL},
};

static int patchSelectTool(grObjDef *) { return bezierPatchSelectCallback(); }
static int patchMoveTool(grObjDef *) { return bezierPatchMoveCallback(); }
static int patchViewTool(grObjDef *) { return bezierPatchViewCallback(); }
static int patchContinuityTool(grObjDef *) { return bezierPatchContinuityCallback(); }
static int patchSingleTool(grObjDef *) { return bezierPatchAddSingleCallback(); }
static int patchCubeTool(grObjDef *) { return bezierPatchAddCubeCallback(); }
static int patchOkTool(grObjDef *) { return bezierPatchOkCallback(); }
static int patchCancelTool(grObjDef *) { return bezierPatchCancelCallback(); }

// The entries must stay as many as BEZIER_PATCH_NB_TOOLS, the count that is passed on at
// registration.
toolFuncDef bezierPatchFunc[BEZIER_PATCH_NB_TOOLS] = {
    {"Sel", NULL, patchSelectTool, NULL, NULL}, {"Mv", NULL, patchMoveTool, NULL, NULL},
    {"Vw", NULL, patchViewTool, NULL, NULL},    {"Cx", NULL, patchContinuityTool, NULL, NULL},
    {"Pa", NULL, patchSingleTool, NULL, NULL},  {"Cu", NULL, patchCubeTool, NULL, NULL},
    {"Ok", NULL, patchOkTool, NULL, NULL},      {"Ca", NULL, patchCancelTool, NULL, NULL},
};

int patch3dInitTools(void) {
  modelerRegisterToolTable(toolsArchitecture3d, architecture3dFunc, ARCHITECTURE3D_NB_TOOLS);
  modelerRegisterToolTable(toolsBezierPatch, bezierPatchFunc, BEZIER_PATCH_NB_TOOLS);
  return 1;
}
