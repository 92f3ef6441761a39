/* The face tools' callbacks of the views' face popup, the new-face tool's Ok and Cancel, the end of plane picking, and the inset in progress. */
#include "face3dtool.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "3d.h"
#include "3dedfacs.h"
#include "3dplane.h"
#include "action3d.h"
#include "csg3d.h"
#include "edit3d.h"
#include "list.h"
#include "meshface.h"
#include "modlog.h"
#include "objops.h"
#include "undo3d.h"
#include "zkmem.h"

/* --- registered clean-ups --- */

/* Runs and forgets the clean-up of the tool in progress, before a new tool
   builds its state (so the old clean-up never frees the new state). */
static void dropCleanUp(void) {
  void (*cleanUp)(void) = edit3d.allocatedSet ? edit3d.allocatedFree : NULL;
  edit3d.allocatedSet = 0;
  edit3d.allocatedFree = NULL;
  if (cleanUp) cleanUp();
}

static void setCleanUp(int action, void (*cleanUp)(void)) {
  edit3d.allocatedSet = 1;
  edit3d.allocatedFree = cleanUp;
  edit3d.allocatedAction = action;
}

static int enterAction(int action) {
  edit3d.action = action;
  modelerChangeAction();
  return 1;
}

static int startTool(void (*init)(void), void (*cleanUp)(void), int action) {
  dropCleanUp();
  init();
  setCleanUp(action, cleanUp);
  return enterAction(action);
}

int extrude3dFaceCallback(void) { return startTool(extrude3dFaceInit, extrudeFaceFree, actionFaceExtrude); }
int scale3dFaceCallback(void) { return startTool(scale3dFaceInit, scaleFaceFree, actionFaceScale); }
int rotate3dFaceCallback(void) { return startTool(rotate3dFaceInit, rotateFaceFree, actionFaceRotate); }

/* --- operations replacing each selected face --- */

namespace {
struct FaceRef {
  editObj3dDef *obj;
  int index;
  int grown; /* faces the operation added */
  selected3dDef *entry;
};
}  // namespace

/* The entries naming a face of their object, ordered by object and face. */
static std::vector<FaceRef> selectedFaces(void) {
  std::vector<FaceRef> refs;
  for (listDef *n = edit3d.selection; n; n = n->next) {
    selected3dDef *entry = (selected3dDef *)n->element;
    int index = ed3dFaceIndexOf(entry);
    if (index >= 0) refs.push_back({entry->obj, index, 0, entry});
  }
  std::sort(refs.begin(), refs.end(), [](const FaceRef &a, const FaceRef &b) {
    return a.obj != b.obj ? std::less<editObj3dDef *>()(a.obj, b.obj) : a.index < b.index;
  });
  return refs;
}

/* Applies op to each selected face, the highest index of an object first
   so that the faces still to do keep their index (an operation puts its
   pieces at the face's place and moves the later faces up), then points
   every entry at the face now at its face's place. A face selected twice
   is done once. */
static void replaceSelectedFaces(std::vector<FaceRef> &refs, void (*op)(obj3dDef *mesh, int index)) {
  for (size_t k = refs.size(); k-- > 0;) {
    FaceRef &r = refs[k];
    if (k + 1 < refs.size() && refs[k + 1].obj == r.obj && refs[k + 1].index == r.index) continue;
    csg3dChangeId(CSG_MESH, 0, r.obj);
    int before = r.obj->mesh.nbFaces;
    op(&r.obj->mesh, r.index);
    r.grown = r.obj->mesh.nbFaces - before;
  }
  int shift = 0;
  for (size_t k = 0; k < refs.size(); k++) {
    if (k > 0 && refs[k - 1].obj != refs[k].obj) shift = 0;
    refs[k].entry->face = &refs[k].obj->mesh.faces[refs[k].index + shift];
    shift += refs[k].grown;
  }
}

static void splitOne(obj3dDef *mesh, int index) { splitFaceMiddle(mesh, index); }

int midPoint3dFaceCallback(void) {
  std::vector<FaceRef> refs = selectedFaces();
  addIntModelerLogFile("face : split middle %d selected faces", (int)refs.size());
  if (!refs.empty()) {
    edit3dAddUndo(UNDO_CHANGED, "Faces split middle", actionFaceSelect);
    replaceSelectedFaces(refs, splitOne);
    modelerUpdate();
  }
  return enterAction(actionFaceSelect);
}

/* --- the inset --- */

static listDef *insetMoves; /* linearVertexMoveArrayDef, one per inset face */
static float smallFacePercentage = 50;
static int smallFaceChanged;

static void insetOne(obj3dDef *mesh, int index) {
  linearVertexMoveArrayDef *moves = smallFaceMiddleExtended(mesh, index, 50);
  if (moves) addElem(&insetMoves, moves);
}

static void freeMoveArray(void *moves) { freeLinearVertexMoveArray((linearVertexMoveArrayDef *)moves); }

void smallFaceFree(void) { freeListAndElems(&insetMoves, freeMoveArray); }

int small3dFaceCallback(void) {
  dropCleanUp();
  std::vector<FaceRef> refs = selectedFaces();
  if (refs.empty()) return enterAction(actionFaceSelect);
  edit3dAddUndo(UNDO_CHANGED, "Faces insert small", actionFaceSelect);
  replaceSelectedFaces(refs, insetOne);
  smallFaceSetPercentage(50);
  setCleanUp(actionFaceSmall, smallFaceFree);
  modelerUpdate();
  return enterAction(actionFaceSmall);
}

void small3dFaceProceed(float percentage) {
  for (listDef *n = insetMoves; n; n = n->next) {
    linearVertexMoveArrayDef *moves = (linearVertexMoveArrayDef *)n->element;
    linearVertexMoveArrayProceed(moves, percentage / 100);
    initObj3dNormal(moves->obj);
  }
}

float smallFaceGetPercentage(void) { return smallFacePercentage; }

void smallFaceSetPercentage(float percentage) {
  smallFacePercentage = percentage;
  smallFaceChanged = 1;
}

int smallFaceTakeChanged(void) {
  int changed = smallFaceChanged;
  smallFaceChanged = 0;
  return changed;
}

/* --- flipping, and the faces' vertices --- */

int invert3dFaceCallback(void) {
  std::vector<FaceRef> refs = selectedFaces();
  if (!refs.empty()) {
    edit3dAddUndo(UNDO_CHANGED, "Faces invert", actionFaceSelect);
    for (size_t k = 0; k < refs.size(); k++) {
      if (k > 0 && refs[k - 1].obj == refs[k].obj && refs[k - 1].index == refs[k].index) continue;
      csg3dChangeId(CSG_MESH, 0, refs[k].obj);
      obj3dFlipFace(&refs[k].obj->mesh.faces[refs[k].index]);
    }
    modelerUpdate();
  }
  return enterAction(actionFaceSelect);
}

int vertex3dFaceCallback(void) {
  std::vector<FaceRef> refs = selectedFaces();
  listDef *vertices = NULL;
  std::vector<char> taken;
  for (size_t k = 0; k < refs.size(); k++) {
    const obj3dDef *mesh = &refs[k].obj->mesh;
    if (k == 0 || refs[k - 1].obj != refs[k].obj) taken.assign((size_t)mesh->nbPoints, 0);
    const face3dDef *face = &mesh->faces[refs[k].index];
    for (int c = 0; c < face->nbPoints; c++) {
      int v = face->points[c];
      if (v < 0 || v >= mesh->nbPoints || taken[(size_t)v]) continue;
      taken[(size_t)v] = 1;
      selected3dDef *entry = newSelected3d(refs[k].obj);
      entry->index = v;
      addElemAtEnd(&vertices, entry);
    }
  }
  edit3dEmptySelection(&edit3d);
  edit3d.selection = vertices;
  edit3d.selectKind = selKindVertex;
  modelerUpdate();
  return enterAction(actionVertexMove);
}

/* --- the new-face tool --- */

static void selectFace(editObj3dDef *obj, int index) {
  edit3dEmptySelection(&edit3d);
  if (obj) {
    selected3dDef *entry = newSelected3d(obj);
    if (index >= 0 && index < obj->mesh.nbFaces) entry->face = &obj->mesh.faces[index];
    addElem(&edit3d.selection, entry);
  }
  edit3d.selectKind = selKindFace;
}

int faceNewCancelCallback(void) {
  selected3dDef *first = edit3d.selection ? (selected3dDef *)edit3d.selection->element : NULL;
  selectFace(first ? first->obj : NULL, 0);
  modelerUpdate();
  return enterAction(actionFaceSelect);
}

/* The picked vertices, oldest first; empty when one is not a vertex of the
   mesh or is picked twice (no face can be made of them). */
static std::vector<int> pickedCorners(const obj3dDef *mesh) {
  std::vector<int> corners;
  for (listDef *n = edit3d.selection; n; n = n->next) corners.push_back(((selected3dDef *)n->element)->index);
  std::reverse(corners.begin(), corners.end());
  std::vector<char> seen((size_t)mesh->nbPoints, 0);
  for (int v : corners) {
    if (v < 0 || v >= mesh->nbPoints || seen[(size_t)v]) return {};
    seen[(size_t)v] = 1;
  }
  return corners;
}

int faceNewOkCallback(void) {
  selected3dDef *first = edit3d.selection ? (selected3dDef *)edit3d.selection->element : NULL;
  if (!first || !first->obj || nbElem(edit3d.selection) < 3) return faceNewCancelCallback();
  editObj3dDef *obj = first->obj;
  obj3dDef *mesh = &obj->mesh;
  std::vector<int> corners = pickedCorners(mesh);
  if (corners.size() < 3) return faceNewCancelCallback();
  edit3dAddUndo(UNDO_CHANGED, "Face new", actionFaceSelect);
  csg3dChangeId(CSG_MESH, 0, obj);
  face3dDef *faces = newFace3d(mesh->nbFaces + 1);
  for (int i = 0; i < mesh->nbFaces; i++) faces[i] = mesh->faces[i];
  face3dDef *face = &faces[mesh->nbFaces];
  if (mesh->nbFaces > 0) {
    /* the colours of the mesh's first face, drawn flat (no corner normals) */
    const face3dDef *like = &mesh->faces[0];
    face->ambient = like->ambient;
    face->diffuse = like->diffuse;
    face->red = like->red;
    face->green = like->green;
    face->blue = like->blue;
    face->color = like->color;
    face->material = like->material;
  }
  face->nbPoints = (int)corners.size();
  face->points = (int *)gMalloc(face->nbPoints * (int)sizeof(int));
  std::copy(corners.begin(), corners.end(), face->points);
  gFree(mesh->faces);
  mesh->faces = faces;
  mesh->nbFaces++;
  initFace3dNormal(mesh, face);
  initSegObj3d(mesh, NULL);
  selectFace(obj, mesh->nbFaces - 1);
  modelerUpdate();
  return enterAction(actionFaceSelect);
}

/* --- plane picking --- */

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

/* Completes the operation waiting for the picked plane. */
static int selFaceProceed(void) {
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
  return enterAction(action);
}

static int axisPlane(const char *log, float x, float y, float z) {
  addModelerLogFile(log);
  edit3d.pickedPlaneNormal.local = vector3d{x, y, z};
  edit3d.pickedPlaneDistance = 0;
  return selFaceProceed();
}

int selFaceXYPlaneCallback(void) { return axisPlane("plane sel : select xy plane", 0, 0, 1); }
int selFaceXZPlaneCallback(void) { return axisPlane("plane sel : select xz plane", 0, 1, 0); }
int selFaceYZPlaneCallback(void) { return axisPlane("plane sel : select yz plane", 1, 0, 0); }

static int threeVertexWarning(void) {
  modelerWarning("Error", "You must select 3 vertices to define a plane", "Ok", NULL, NULL);
  return enterAction(actionPlanePick3Vtx);
}

int selFaceOkCallback(void) {
  selected3dDef *first = edit3d.selection ? (selected3dDef *)edit3d.selection->element : NULL;
  if (!first || !first->obj) return selFaceCancelCallback();
  const obj3dDef *mesh = &first->obj->mesh;
  if (edit3d.action == actionPlanePickFace) {
    int index = ed3dFaceIndexOf(first);
    if (index < 0) return selFaceCancelCallback();
    addIntModelerLogFile("plane sel : select face %d plane", index);
    edit3d.pickedPlaneNormal.local = first->face->normal.local;
    edit3d.pickedPlaneDistance = first->face->D;
    return selFaceProceed();
  }
  int v[3], count = 0;
  for (listDef *n = edit3d.selection; n && count < 3; n = n->next) v[count++] = ((selected3dDef *)n->element)->index;
  if (count < 3) return threeVertexWarning();
  for (int k = 0; k < 3; k++)
    if (v[k] < 0 || v[k] >= mesh->nbPoints) return threeVertexWarning();
  const vector3d &a = mesh->points[v[0]].local, &b = mesh->points[v[1]].local, &c = mesh->points[v[2]].local;
  vector3d refs = {(float)v[0], (float)v[1], (float)v[2]}, ba, bc, normal;
  addVectorModelerLogFile("plane select : proceed, ref vertices : ", &refs);
  vectorSub(&ba, &b, &a);
  vectorSub(&bc, &b, &c);
  vectorCross(&normal, &ba, &bc);
  /* repeated or aligned vertices give no plane */
  if (normal.x == 0 && normal.y == 0 && normal.z == 0) return threeVertexWarning();
  vectorNorm(&normal);
  edit3d.pickedPlaneNormal.local = normal;
  edit3d.pickedPlaneDistance = vectorDot(&normal, &b);
  return selFaceProceed();
}

int selFaceCancelCallback(void) {
  addModelerLogFile("plane sel : cancel");
  freeDrawObj3d(edit3d.guideObj);
  edit3d.guideObj = NULL;
  restoreSelection();
  int pending = edit3d.pendingAction, action = actionFaceSelect;
  if (pending == actionPlaneCut || pending == actionPolyCut || pending == actionStickFaces ||
      pending == actionStickFaces + 1 /* its second face */) {
    edit3d.selectKind = selKindObject;
    action = actionObjSelect;
  } else if (pending == actionVertexParallelPick || pending == actionVertexNormalPick) {
    edit3d.selectKind = selKindVertex;
    action = actionVertexSelect;
  }
  edit3d.pendingAction = 0;
  modelerUpdate();
  return enterAction(action);
}
