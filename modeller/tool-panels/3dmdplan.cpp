/* Plane picking: the plane-picking toolbox, the picked plane of a face, three vertices or an axis, and the completion
 * of the operation waiting for it. */
#include "3dmdplan.h"

#include "3dedfacs.h"
#include "3dplane.h"
#include "csg3d.h"
#include "edit3d.h"
#include "list.h"
#include "modlog.h"
#include "objops.h"
#include "toolframe.h"
#include "undo3d.h"
#include "zkmem.h"

/* Gives back the selection kept when picking began. */
static void restoreSelection(void) {
  edit3dEmptySelection(&edit3d);
  edit3d.selection = edit3d.savedSelection;
  edit3d.savedSelection = NULL;
}

/* Cuts each kept object by the picked plane; an object with nothing in
   front of the plane stays as it was. The undo step is pushed once the
   kept objects are the selection again, so that it holds every object the
   cut changes (the picking selection names only the first). */
static void cutWithPickedPlane(void) {
  restoreSelection();
  edit3d.selectKind = selKindObject;
  edit3dAddUndo(UNDO_CHANGED, "Cut Object with a plane", actionObjSelect);
  plane3dDef plane;
  plane.normal.local = edit3d.pickedPlaneNormal.local;
  plane.d = edit3d.pickedPlaneDistance;
  for (listDef *n = edit3d.selection; n; n = n->next) {
    editObj3dDef *obj = ((selected3dDef *)n->element)->obj;
    if (!obj) continue;
    obj3dDef *cut = obj3dPlaneCut(&obj->mesh, &plane);
    if (cut && cut->nbPoints > 0) {
      csg3dChangeId(CSG_MESH, 0, obj);
      freeObj3dContents(&obj->mesh);
      obj->mesh = *cut;
      gFree(cut);
      editObj3dCenterMax(obj);
    } else {
      freeObj3d(cut);
    }
  }
}

int selFaceProceed(void) {
  int pending = edit3d.pendingAction;
  if (pending == 0) return 1; /* no operation waits for a plane */
  int action = pending;
  if (pending == actionPlaneCut) {
    cutWithPickedPlane();
    action = actionObjSelect;
  } else {
    restoreSelection();
    edit3d.selectKind = selKindVertex;
    if (pending == actionVertexParallelPick) action = actionVertexMoveParallel;
    if (pending == actionVertexNormalPick) action = actionVertexMoveNormal;
  }
  edit3d.pendingAction = 0;
  modelerUpdate();
  return toolEnterAction(action);
}

int selFacePlaneCallback(void) { return toolEnterAction(actionPlanePickFace); }
int selVertexPlaneCallback(void) { return toolEnterAction(actionPlanePick3Vtx); }

static int axisPlane(const char *log, float x, float y, float z) {
  addModelerLogFile(log);
  edit3d.pickedPlaneNormal.local = vector3d{x, y, z};
  edit3d.pickedPlaneDistance = 0;
  return selFaceProceed();
}

int selFaceXYPlaneCallback(void) { return axisPlane("plane sel : select xy plane", 0, 0, 1); }
int selFaceXZPlaneCallback(void) { return axisPlane("plane sel : select xz plane", 0, 1, 0); }
int selFaceYZPlaneCallback(void) { return axisPlane("plane sel : select yz plane", 1, 0, 0); }

static int refusePick(const char *text) {
  modelerWarning("Error", text, "Ok", NULL, NULL);
  return toolEnterAction(actionPlanePick3Vtx);
}

static int threeVertexWarning(void) { return refusePick("You must select 3 vertices to define a plane"); }

/* The plane through the vertices of the first three entries (the latest
   pick first), each looked up in its own object's mesh. */
static int threeVertexPlane(void) {
  const vector3d *p[3];
  int v[3], count = 0;
  for (listDef *n = edit3d.selection; n && count < 3; n = n->next, count++) {
    const selected3dDef *entry = (const selected3dDef *)n->element;
    v[count] = entry->index;
    if (!entry->obj || v[count] < 0 || v[count] >= entry->obj->mesh.nbPoints) return threeVertexWarning();
    p[count] = &entry->obj->mesh.points[v[count]].local;
  }
  if (count < 3) return threeVertexWarning();
  vector3d refs = {(float)v[0], (float)v[1], (float)v[2]}, ba, bc, normal;
  addVectorModelerLogFile("plane select : proceed, ref vertices : ", &refs);
  vectorSub(&ba, p[1], p[0]);
  vectorSub(&bc, p[1], p[2]);
  vectorCross(&normal, &ba, &bc);
  /* repeated or aligned vertices give no plane */
  if (vectorLen(&normal) <= 1e-6f * vectorLen(&ba) * vectorLen(&bc))
    return refusePick("The 3 vertices are aligned: they define no plane");
  vectorNorm(&normal);
  edit3d.pickedPlaneNormal.local = normal;
  edit3d.pickedPlaneDistance = vectorDot(&normal, p[1]);
  return selFaceProceed();
}

int selFaceOkCallback(void) {
  selected3dDef *first = edit3d.selection ? (selected3dDef *)edit3d.selection->element : NULL;
  if (!first || !first->obj) return selFaceCancelCallback();
  if (edit3d.action != actionPlanePickFace) return threeVertexPlane();
  int index = ed3dFaceIndexOf(first);
  if (index < 0) return selFaceCancelCallback();
  addIntModelerLogFile("plane sel : select face %d plane", index);
  edit3d.pickedPlaneNormal.local = first->face->normal.local;
  edit3d.pickedPlaneDistance = first->face->D;
  return selFaceProceed();
}

int selFaceCancelCallback(void) {
  addModelerLogFile("plane sel : cancel");
  freeDrawObj3d(edit3d.guideObj);
  edit3d.guideObj = NULL;
  restoreSelection();
  int pending = edit3d.pendingAction, action = actionFaceSelect;
  if (pending == actionPlaneCut || pending == actionPolyCut || pending == actionStickFaces ||
      pending == actionStickFacesNext) {
    edit3d.selectKind = selKindObject;
    action = actionObjSelect;
  } else if (pending == actionVertexParallelPick || pending == actionVertexNormalPick) {
    edit3d.selectKind = selKindVertex;
    action = actionVertexSelect;
  }
  edit3d.pendingAction = 0;
  modelerUpdate();
  return toolEnterAction(action);
}

/* --- the toolbox --- */

static int faceTool(grObjDef *) { return 1; }
static int vertexTool(grObjDef *) { return selVertexPlaneCallback(); }
static int xyTool(grObjDef *) { return selFaceXYPlaneCallback(); }
static int yzTool(grObjDef *) { return selFaceYZPlaneCallback(); }
static int xzTool(grObjDef *) { return selFaceXZPlaneCallback(); }
static int planeTool(grObjDef *) { return selFacePlaneCallback(); }
static int okTool(grObjDef *) { return selFaceOkCallback(); }
static int cancelTool(grObjDef *) { return selFaceCancelCallback(); }

toolFuncDef selFace3dFunc[SELFACE3D_NB_TOOLS] = {
    {NULL, NULL, faceTool, "Select a face to define a plane", "planeSelSelect"},
    {NULL, NULL, vertexTool, "Select a plane define by 3 vertices", "planeSel3Vtx"},
    {NULL, NULL, xyTool, "Select the (xy) plane", "planeSelXY"},
    {NULL, NULL, yzTool, "Select the (yz) plane", "planeSelYZ"},
    {NULL, NULL, xzTool, "Select the (xz) plane", "planeSelXZ"},
    {"", NULL, planeTool, NULL, NULL},
    {NULL, NULL, okTool, "Proceed", "planeSelOk"},
    {NULL, NULL, cancelTool, "Cancel the plane selection", "planeSelCancel"},
};

int selFace3dInitTools(void) {
  modelerRegisterToolTable(toolsSelFace3d, selFace3dFunc, SELFACE3D_NB_TOOLS);
  return modelerInitTools(SELFACE3D_NB_TOOLS, selFace3dFunc);
}
