/* The views' object popup callbacks, and the filling of the views' table of tool callbacks. */
#include "view3dtool.h"

#include "3dedcalls.h"
#include "3dmdcam.h"
#include "3dmdface.h"
#include "3dmdlit.h"
#include "3dmdplan.h"
#include "action3d.h"
#include "edit3d.h"
#include "list.h"
#include "modlog.h"
#include "objops.h"
#include "undo3d.h"

int pivot3dObjCallback(void) {
  if (!edit3d.selection) return 1;
  while (edit3d.selection->next) freeSelectedElem(rmNthElem(&edit3d.selection, 1));
  edit3d.action = actionObjPivot;
  modelerChangeAction();
  return 1;
}

/* The centre the object tools turn and mirror about: the pivot of an only
   selected object, else the barycentre of the selection. */
static vector3d selectionCentre(void) {
  vector3d c;
  const selected3dDef *only = (const selected3dDef *)edit3d.selection->element;
  if (!edit3d.selection->next && only->obj)
    c = only->obj->pivot.local;
  else
    computeBarycenter(&c);
  return c;
}

/* One row per mirror and turn: the axis, the log line and the undo label. */
typedef struct {
  int axis;
  const char *log;
  const char *undo;
} objAxisToolDef;

static const objAxisToolDef symmetryTools[3] = {
    {0, "tools: yz symetry", "yz symmetry"},
    {1, "tools: xz symetry", "xz symmetry"},
    {2, "tools: xy symetry", "xy symmetry"},
};
static const objAxisToolDef rotationTools[3] = {
    {0, "tools: 45 deg x rotation", "x rotation"},
    {1, "tools: 45 deg y rotation", "y rotation"},
    {2, "tools: 45 deg z rotation", "z rotation"},
};

/* 1 when an entry before node names obj. */
static int namedBefore(const listDef *node, const editObj3dDef *obj) {
  for (const listDef *n = edit3d.selection; n != node; n = n->next)
    if (((const selected3dDef *)n->element)->obj == obj) return 1;
  return 0;
}

static int objAxisTool(const objAxisToolDef *tool, int mirror) {
  if (edit3d.selection) {
    addModelerLogFile(tool->log);
    vector3d c = selectionCentre();
    edit3dAddUndo(UNDO_CHANGED, tool->undo, actionToolSelect);
    const float value = tool->axis == 0 ? c.x : tool->axis == 1 ? c.y : c.z;
    for (listDef *n = edit3d.selection; n; n = n->next) {
      editObj3dDef *obj = ((selected3dDef *)n->element)->obj;
      if (!obj || namedBefore(n, obj)) continue; /* several faces of one object: once */
      if (mirror)
        obj3dSymetry(obj, tool->axis, value);
      else
        editObj3dRotate(obj, tool->axis == 0 ? 45 : 0, tool->axis == 1 ? 45 : 0, tool->axis == 2 ? 45 : 0, &c);
    }
    modelerRedraw();
  }
  edit3d.action = actionToolSelect;
  modelerChangeAction();
  return 1;
}

int yzSymetry3dObjCallback(void) { return objAxisTool(&symmetryTools[0], 1); }
int xzSymetry3dObjCallback(void) { return objAxisTool(&symmetryTools[1], 1); }
int xySymetry3dObjCallback(void) { return objAxisTool(&symmetryTools[2], 1); }
int yzRotation3dObjCallback(void) { return objAxisTool(&rotationTools[0], 0); }
int xzRotation3dObjCallback(void) { return objAxisTool(&rotationTools[1], 0); }
int xyRotation3dObjCallback(void) { return objAxisTool(&rotationTools[2], 0); }

void fillEd3dToolCalls(void) {
  ed3dToolCallsDef *t = &ed3dToolCalls;
  t->pivot3dObjCallback = pivot3dObjCallback;
  t->xySymetry3dObjCallback = xySymetry3dObjCallback;
  t->xzSymetry3dObjCallback = xzSymetry3dObjCallback;
  t->yzSymetry3dObjCallback = yzSymetry3dObjCallback;
  t->xyRotation3dObjCallback = xyRotation3dObjCallback;
  t->xzRotation3dObjCallback = xzRotation3dObjCallback;
  t->yzRotation3dObjCallback = yzRotation3dObjCallback;
  t->delCameraCallback = delCameraCallback;
  t->cameraToCenterCallback = cameraToCenterCallback;
  t->del3dLightCallback = del3dLightCallback;
  t->selFaceXYPlaneCallback = selFaceXYPlaneCallback;
  t->selFaceXZPlaneCallback = selFaceXZPlaneCallback;
  t->selFaceYZPlaneCallback = selFaceYZPlaneCallback;
  t->selFaceCancelCallback = selFaceCancelCallback;
  t->extrude3dFaceCallback = extrude3dFaceCallback;
  t->rotate3dFaceCallback = rotate3dFaceCallback;
  t->scale3dFaceCallback = scale3dFaceCallback;
  t->midPoint3dFaceCallback = midPoint3dFaceCallback;
  t->small3dFaceCallback = small3dFaceCallback;
  t->invert3dFaceCallback = invert3dFaceCallback;
  t->vertex3dFaceCallback = vertex3dFaceCallback;
  t->faceNewOkCallback = faceNewOkCallback;
  t->faceNewCancelCallback = faceNewCancelCallback;
  t->small3dFaceProceed = small3dFaceScale; /* the views drag the panel's value */
  t->smallFaceGetPercentage = smallFaceGetPercentage;
  t->smallFaceSetPercentage = smallFaceSetPercentage;
}
