/* The object tools: the object toolbox and its callbacks, the add-object tools, ghost duplication on an ellipse or a
 * rectangle, and the object panels with their callbacks. */
#include "3dmdtobj.h"

#include <math.h>
#include <stdint.h>
#include <stdlib.h>

#include "3dedobj.h"
#include "3dpatch.h"
#include "dupwin.h"
#include "edit3d.h"
#include "fixed.h"
#include "graphobj.h"
#include "grbutton.h"
#include "grinput.h"
#include "grradio.h"
#include "grstatic.h"
#include "list.h"
#include "modlog.h"
#include "objops.h"
#include "objprim.h"
#include "toolframe.h"
#include "txtproj.h"
#include "undo3d.h"

// Turns clicks in the object toolbox and edits in the parameter panels into changes of the global
// edit3d record. The tool callbacks either act at once on the selection or switch edit3d.action,
// leaving in pendingAction what a ghost or a drawn shape is for. The panels are static records
// built by their init functions; their callbacks read the typed values back from the widgets and
// transform the selected objects or rebuild the first one. Undo steps for changes and deletions
// are taken before the scene is touched, those for additions after it. obj3dInitTools must
// register the tables and panels first.
obj3dDialogsDef obj3dDialogs = {askString, askMultipleStrings, duplicate3dWinOpen, modelerDupWinOpen, NULL};

static editObj3dDef *firstObject(void) {
  // The result is null without a first entry and also when that entry carries no object. The panel
  // callbacks that start from this function then return 1 and leave the scene alone.
  selected3dDef *first = toolFirstEntry();
  return first ? first->obj : NULL;
}

/* --- selection and transform tools --- */

int select3dObjCallback(grObjDef *) { return toolEnterAction(actionObjSelect); }
int translate3dObjCallback(grObjDef *) { return toolEnterAction(actionObjMove); }
int rotate3dObjCallback(grObjDef *) { return toolEnterAction(actionObjRotate); }
int scale3dObjCallback(grObjDef *) { return toolEnterAction(actionObjScale); }

/* --- duplicate --- */

/* The ghost outline placed in the views; the previous one is freed. */
static void setGhost(drawObj3dDef *ghost) {
  // guideObj owns its outline, so a caller hands over a newly made one, or NULL to clear it, and
  // must not keep a pointer to the ghost that was there before.
  freeDrawObj3d(edit3d.guideObj);
  edit3d.guideObj = ghost;
}

// The ellipse and rectangle modes only place a ghost: the copies are made later, by the Ok
// callbacks, which recognise the request by pendingAction being actionObjDup. The free and window
// modes have no such second stage through a ghost and leave pendingAction as it was.
static void startDuplicate(int mode) {
  switch (mode) {
    case DUP_MODE_CIRCLE:
      addModelerLogFile("object: open dup on ellipse");
      edit3d.pendingAction = actionObjDup;
      edit3d.action = actionGhostEllipse;
      setGhost(ellipseDrawObj3d());
      break;
    case DUP_MODE_RECTANGLE:
      addModelerLogFile("object: open dup on rectangle");
      edit3d.pendingAction = actionObjDup;
      edit3d.action = actionGhostRectangle;
      setGhost(rectangleDrawObj3d());
      break;
    case DUP_MODE_SPLINE:
      addModelerLogFile("object: open dup on polygon");
      edit3d.pendingAction = actionObjDup;
      edit3d.action = actionCurve3dSelect;
      // The curve of an earlier path duplication is released before the new one replaces it, since
      // edit3d.curve3d holds the only pointer kept here. The new path starts as a line made with
      // 10, and editedObj remembers which object it is meant for.
      freeCurve3d(edit3d.curve3d);
      edit3d.curve3d = newCurve3dLine(10);
      edit3d.editedObj = firstObject();
      break;
    case DUP_MODE_MOUSE:
      addModelerLogFile("object: start free dup");
      edit3d.action = actionObjDup;
      break;
    case DUP_MODE_WINDOW:
      addModelerLogFile("object: win dup");
      obj3dDialogs.duplicateWindow();
      break;
    default: break; /* cancelled */
  }
}

// The duplicate type is asked for only when something is selected. Without a selection the user
// gets a message and lands in the selection tool.
int dup3dObjCallback(grObjDef *) {
  if (!edit3d.selection) {
    modelerWarning("Error", "No Object Selected !", "Ok", NULL, NULL);
    edit3d.action = actionObjSelect;
  } else {
    startDuplicate(obj3dDialogs.duplicateType());
  }
  // Both branches write edit3d.action directly instead of going through toolEnterAction, so the
  // change is announced here, once for whichever mode was set. A cancelled dialog passes here too,
  // with the action unchanged.
  modelerChangeAction();
  return 1;
}

/* --- delete --- */

/* With faces, vertices or edges selected the whole objects holding them
   go: the selection becomes one entry per object before the deletion, so
   that the undo step (which copied those objects) gives back exactly what
   was deleted. */
static void selectWholeObjects(void) {
  // The new list is completed before the old selection is emptied, because the loop reads the
  // objects out of the old entries. Three faces of one object and one face of another make four
  // entries going in and two coming out.
  listDef *objects = NULL;
  for (listDef *n = edit3d.selection; n; n = n->next) {
    editObj3dDef *obj = ((selected3dDef *)n->element)->obj;
    if (obj && !objInSelected(objects, obj)) addElem(&objects, newSelected3d(obj));
  }
  edit3dEmptySelection(&edit3d);
  edit3d.selection = objects;
  // The kind has to change together with the list: the new entries stand for whole objects, and
  // delSelected3dObj runs on this selection right afterwards.
  edit3d.selectKind = selKindObject;
}

int del3dObjCallback(grObjDef *) {
  addIntModelerLogFile("object: delete %d objects", nbElem(edit3d.selection));
  // The step is taken while the objects are still in the scene and before the selection is
  // rewritten. Taken after delSelected3dObj, there would be nothing left to copy.
  edit3dAddUndo(UNDO_DELETED, "Delete object(s)", 0);
  if (edit3d.selectKind != selKindObject) selectWholeObjects();
  delSelected3dObj(&edit3d);
  edit3d.action = actionObjSelect;
  modelerChangeAction();
  modelerUpdate();
  return 1;
}

/* --- material and texture projectors --- */

static void newTextureProjector(void) {
  // The table starts with NULL in this entry, so until a function is attached a request for a new
  // projector does nothing.
  if (obj3dDialogs.newTextureProjector) obj3dDialogs.newTextureProjector();
}

static int editTextureProjectors(void) {
  toolEnterAction(actionTextureProj);
  modelerUpdate();
  return 1;
}

// Chooses between making a projector and editing the existing ones. An object without projectors
// goes straight to creation, one with a projector that has no faces goes straight to editing, and
// only the remaining case asks the user. With no object selected it falls back to the selection
// tool before any undo step is taken.
int color3dObjCallback(grObjDef *) {
  editObj3dDef *obj = firstObject();
  if (!obj) {
    toolEnterAction(actionObjSelect);
    modelerUpdate();
    return 1;
  }
  edit3dAddUndo(UNDO_CHANGED, "Object material properties", 0);
  // projObj is set before either path is taken, so that the projector dialog and the projector
  // editing mode both find the object they are to work on.
  edit3d.projObj = obj;
  if (obj->nbTextureProjections == 0) {
    newTextureProjector();
    return 1;
  }
  // Slots of the array may be null and are skipped. One projector whose faces are still unset is
  // enough to open the editing mode without the question below.
  for (int i = 0; i < obj->nbTextureProjections; i++)
    if (obj->textureProjections[i] && !obj->textureProjections[i]->faces) return editTextureProjectors();
  int answer = modelerWarning("Texture Porjector",
                              "Create a texture porjector for the selected object or edit existing texture projectors",
                              "Create", "Edit", NULL);
  // Only the first button creates. Any other answer, not just "Edit", leads to the existing
  // projectors.
  if (answer == 1) {
    newTextureProjector();
    return 1;
  }
  return editTextureProjectors();
}

/* --- merge and unmerge --- */

/* The selected objects, each once, in selection order (a new list whose
   nodes the caller frees). */
static listDef *selectedObjects(void) {
  // The list holds the objects themselves, not selection entries. The merge and unmerge callbacks
  // can therefore go on walking it while dropObject removes those same objects from the scene and
  // from edit3d.
  listDef *objects = NULL;
  for (listDef *n = edit3d.selection; n; n = n->next) {
    editObj3dDef *obj = ((selected3dDef *)n->element)->obj;
    if (obj && !elemInList(&objects, obj)) addElemAtEnd(&objects, obj);
  }
  return objects;
}

/* Takes an object out of the scene and frees it. */
static void dropObject(editObj3dDef *obj) {
  // The order matters: the object leaves the scene's list, then edit3d drops its references to it,
  // and only then is the memory freed. Freeing earlier would leave pointers to a dead object
  // behind.
  delElem(&edit3d.objects, obj);
  edit3dForgetObj(&edit3d, obj);
  freeEditObj3d(obj);
}

// A null object is accepted and leaves an empty selection. The kind is set to whole objects in
// either case, which is what the selection tool entered afterwards works with.
static void selectOnly(editObj3dDef *obj) {
  edit3dEmptySelection(&edit3d);
  if (obj) addElem(&edit3d.selection, newSelected3d(obj));
  edit3d.selectKind = selKindObject;
}

static int backToObjects(void) {
  toolEnterAction(actionObjSelect);
  modelerUpdate();
  return 1;
}

// The originals are removed only once merge3dObjects has delivered a result. When it returns null
// the scene and the selection stay as they were, and just the temporary list is freed.
int merge3dCallback(grObjDef *) {
  int n = nbElem(edit3d.selection);
  if (n < 2) {
    modelerWarning("Merge Objects", "You need at least 2 selected objects", "Ok", NULL, NULL);
    return backToObjects();
  }
  addIntModelerLogFile("object: merge %d objects", n);
  const char *name = obj3dDialogs.askString("Merge Objects", "Group name :", "group");
  listDef *objects = selectedObjects();
  // A null answer from the name dialog does not stop the merge: the group is then made with an
  // empty name.
  editObj3dDef *merged = merge3dObjects(objects, name ? name : "");
  if (merged) {
    // The merged object joins the scene only after its sources have left it, and becomes the whole
    // selection. The list nodes are still needed during this loop, so they are freed after it.
    for (listDef *o = objects; o; o = o->next) dropObject((editObj3dDef *)o->element);
    addElemAtEnd(&edit3d.objects, merged);
    selectOnly(merged);
  }
  freeList(&objects);
  return backToObjects();
}

// Works through the selected objects one by one, so a selection may mix merged and plain objects.
// The parts of one object enter the scene before that object is dropped.
int unmerge3dCallback(grObjDef *) {
  if (!edit3d.selection) {
    modelerWarning("Unmerge Objects", "You need a merged object selected", "Ok", NULL, NULL);
    return backToObjects();
  }
  addModelerLogFile("object: unmerge");
  listDef *objects = selectedObjects();
  for (listDef *o = objects; o; o = o->next) {
    editObj3dDef *obj = (editObj3dDef *)o->element;
    listDef *parts = NULL;
    unmerge3dObjects(obj, &parts);
    // An object that yields no parts is not a merged one and stays in the scene untouched;
    // dropping it here would lose it.
    if (!parts) continue;
    addList(&edit3d.objects, parts);
    dropObject(obj);
  }
  freeList(&objects);
  // The dropped objects can no longer be selected, so the selection restarts on the first object
  // of the scene's list, or is left empty when the scene has none.
  selectOnly(edit3d.objects ? (editObj3dDef *)edit3d.objects->element : NULL);
  return backToObjects();
}

/* --- add-object tools --- */

int obj3dToolAdded(const char *undoLabel) {
  // Shared ending of the tools that create an object in one click. Clearing editExisting marks
  // that no existing object is being edited, a flag that startShapeBuild and
  // convertToPatchCallback clear as well.
  edit3d.editExisting = 0;
  modelerUpdate();
  toolEnterAction(actionObjSelect);
  // Unlike the UNDO_CHANGED and UNDO_DELETED steps, which come before the change, an UNDO_ADDED
  // step is taken afterwards, when the new object exists.
  edit3dAddUndo(UNDO_ADDED, undoLabel, 0);
  return 1;
}

int addCubeCallback(grObjDef *) {
  addModelerLogFile("object: add cube");
  vector3d size = {10, 10, 10};
  // The last argument separates creating from rebuilding: NULL here asks for a new object, while
  // paramsCubeCallback passes the selected object to have it rebuilt with the panel's values. The
  // cylinder, sphere and cone builders are used in the same two ways.
  modelerNewCube(&edit3d, &size, 1, 1, 1, NULL);
  return obj3dToolAdded("Add cube");
}

int addCylinderCallback(grObjDef *) {
  addModelerLogFile("object: add cylinder");
  // In the order the cylinder panel uses, this is radius 10, height 10, one division along the
  // height setting n, splineRes for s, and both caps present.
  modelerNewCylinder(&edit3d, 10, 10, 1, edit3d.splineRes, 1, 1, NULL);
  return obj3dToolAdded("Add cylinder");
}

int addSphereCallback(grObjDef *) {
  addModelerLogFile("object: add sphere");
  modelerNewSphere(&edit3d, 10, edit3d.splineRes, edit3d.splineRes, NULL);
  return obj3dToolAdded("Add sphere");
}

int addConeCallback(grObjDef *) {
  addModelerLogFile("object: add cone");
  modelerNewCone(&edit3d, 10, 10, edit3d.splineRes, 1, NULL);
  return obj3dToolAdded("Add cone");
}

/* A new empty shape set to draw in, replacing the one drawn before. */
static void newShapeSet(void) {
  // currentShape may point into the set being freed, as addRotateCallback makes it do, so it is
  // cleared along with the set and never outlives it.
  freeShape2dSet(edit3d.shapeSet);
  edit3d.shapeSet = newShape2dSet();
  edit3d.currentShape = NULL;
}

// Nothing is built yet. The user first draws the outline in the shape mode, and pendingAction
// tells which kind of object that outline is for. The set is replaced and the selection emptied,
// so each of these tools starts from a blank drawing.
static int startShapeBuild(int pending) {
  newShapeSet();
  edit3d.pendingAction = pending;
  edit3d.editExisting = 0;
  edit3d.shapeClosed = 1;
  edit3dEmptySelection(&edit3d);
  return toolEnterAction(actionShapeSelect);
}

int addPolygonCallback(grObjDef *) {
  addModelerLogFile("object: start add polygon");
  return startShapeBuild(actionBuildPolygon);
}

int addPyramidCallback(grObjDef *) {
  addModelerLogFile("object: start add pyramid");
  return startShapeBuild(actionBuildPyramid);
}

int addSkinCallback(grObjDef *) {
  addModelerLogFile("object: start add Skin");
  return startShapeBuild(actionBuildSkin);
}

int addExtrudeCallback(grObjDef *) {
  addModelerLogFile("object: start add Extrude");
  return startShapeBuild(actionBuildExtrude);
}

int addRotateCallback(grObjDef *) {
  int answer = modelerWarning(
      "Rotate", "The path can be :\n- closed => torus\n- open => cylinder.\nDo you want a path :", "Closed", "Open",
      NULL);
  // Only the second button means an open path. Any other answer counts as closed, so closed is 1
  // for "Closed" and 0 for "Open".
  int closed = answer != 2;
  addIntModelerLogFile("object: start add lathe, closed = %d", closed);
  newShapeSet();
  edit3d.pendingAction = actionBuildLathe;
  edit3d.editExisting = 0;
  edit3d.shapeClosed = closed;
  int action = actionShapeSelect;
  // An open path does not start from an empty drawing: it gets a half circle made with 10 as its
  // profile and goes directly to moving points. A closed one starts empty in the shape selection
  // mode, as the other drawn objects do.
  if (!closed) {
    shape2dDef *shape = newShape2d();
    shape2dAdd(shape, newCurve2dHalfCircle(10));
    // The set takes the shape and currentShape merely points at it, so the shape is released
    // through the set, in newShapeSet.
    shape2dSetAdd(edit3d.shapeSet, shape);
    edit3d.currentShape = shape;
    action = actionShapePointSelect;
  }
  edit3dEmptySelection(&edit3d);
  return toolEnterAction(action);
}

int convertToPatchCallback(grObjDef *) {
  editObj3dDef *obj = firstObject();
  if (!obj) return toolEnterAction(actionObjSelect);
  addModelerLogFile("object: start add patch");
  // The patch and the two meshes derived from it belong to edit3d and are replaced as a group.
  // Releasing all three first keeps a mesh of the former object from being shown with the new
  // patch.
  freePatch3dObj(edit3d.patch);
  freeObj3d(edit3d.patchObj);
  freeObj3d(edit3d.patchNetObj);
  edit3d.patch = obj3dToPatch3d(&obj->mesh);
  edit3d.patchViewMode = 3;
  edit3d.patchSteps = 8;
  // The step count given here repeats patchSteps set just above, and the two have to agree for the
  // displayed mesh to match the stored setting. When the object could not be turned into a patch,
  // both meshes are left null.
  edit3d.patchObj = edit3d.patch ? patch3dToObj3d(edit3d.patch, 8) : NULL;
  edit3d.patchNetObj = edit3d.patch ? patch3dWrapToObj3d(edit3d.patch) : NULL;
  edit3d.editExisting = 0;
  modelerUpdate();
  return toolEnterAction(actionPatchSelect);
}

/* --- ghost duplication --- */

/* The copies of S are placed standing on the ghost: the point under the
   middle of its bounding box turned about its centre so that its z axis
   runs along dir, then moved onto target. Pushed at the front of the
   scene's objects, not selected, no undo step. The foot lies half the
   box's height below the centre: c.z - (top z - c.z). The centre's z less
   the top z is that foot only for an object centred on z = 0: it would set
   an object standing on the ground half its height off the ghost, and sink
   one hanging below the ground into it. */
static void placeCopy(const editObj3dDef *source, const vector3d *target, const vector3d *dir) {
  // Worked example: a box 10 high standing on the ground has its centre at z = 5 and its top at z
  // = 10, so the anchor is at 5 - (10 - 5) = 0, its foot. Centred on the origin, the same box has
  // its top at 5 and its anchor at 0 - (5 - 0) = -5.
  const vector3d &c = source->center.local;
  vector3d anchor = {c.x, c.y, c.z - (source->max.local.z - c.z)};
  vector3d up = {0, 0, 1};
  editObj3dDef *copy = dupEditObj3d(source);
  editObj3dMove(copy, &anchor, &up, target, dir);
  addElem(&edit3d.objects, copy);
}

/* n copies of the first selected object around the ghost ellipse, at whole
   degrees 360 i / n, each facing away from its centre. */
static void dupOnEllipse(int n) {
  addIntModelerLogFile("dup: dup %d objects on ellipse", n);
  // The source pointer stays valid through the loop because placeCopy adds to the scene's objects
  // and leaves the selection alone. With no object or no ghost, no copy is made.
  const editObj3dDef *source = firstObject();
  const drawObj3dDef *ghost = edit3d.guideObj;
  if (!source || !ghost) return;
  for (int i = 0; i < n; i++) {
    // The multiplication comes before the division, so that the rounding happens once per copy and
    // does not add up round the ellipse. Four copies stand at 0, 90, 180 and 270 degrees; with
    // seven, copy 1 stands at 360 / 7 = 51 degrees, rounded down.
    int a = (int)(360LL * i / n);
    // The same p on the unit circle serves twice: as a point it gives the place on the ghost, and
    // as a vector from the centre it gives the outward direction. The direction is normalised
    // afterwards because the ghost's matrix may scale it.
    vector3d p = {floatCos(a), floatSin(a), 0}, target, dir;
    pointTransform(&target, &p, &ghost->matrix);
    vectorTransform(&dir, &p, &ghost->matrix);
    vectorNorm(&dir);
    placeCopy(source, &target, &dir);
  }
}

/* Where copy i of n lies along a side of the ghost square: i / (n - 1),
   and 0 for a single copy. */
static float sideFraction(int i, int n) { return n > 1 ? (float)i / (float)(n - 1) : 0.0f; }

/* nx x ny copies of the first selected object on the ghost square, all
   turned the same way. */
static void dupOnRectangle(int nx, int ny) {
  const editObj3dDef *source = firstObject();
  const drawObj3dDef *ghost = edit3d.guideObj;
  if (!source || !ghost) return;
  // The direction is the ghost's own z axis, computed once before the loops because it is the same
  // for each copy. It is normalised since the matrix may carry the ghost's scale.
  vector3d z = {0, 0, 1}, dir;
  vectorTransform(&dir, &z, &ghost->matrix);
  vectorNorm(&dir);
  for (int i = 0; i < nx; i++)
    for (int j = 0; j < ny; j++) {
      // The ghost is handled as a unit square whose matrix places, turns and sizes it. With nx = 3
      // the x fractions are 0, 0.5 and 1, so the outer copies stand on the edges; with nx = 1 the
      // single column lies on the x = 0 side.
      vector3d p = {sideFraction(i, nx), sideFraction(j, ny), 0}, target;
      pointTransform(&target, &p, &ghost->matrix);
      placeCopy(source, &target, &dir);
    }
}

/* Back to the operation the ghost was placed for; the ghost goes. */
static int leaveGhost(void) {
  // The ghost is released before the pending action is entered, so the mode returned to does not
  // start with the outline still in the views. The Ok and Cancel callbacks of both ghosts end
  // through here.
  setGhost(NULL);
  toolEnterAction(edit3d.pendingAction);
  return 1;
}

static void tooManyCopies(void) {
  // The limit is spelled out in the text, so this message has to be changed together with
  // GHOST_MAX_COPIES.
  modelerWarning("Duplicate", "Too many copies: at most 100000 objects can be made at once", "Ok", NULL, NULL);
}

int ellipse3dNullCallback(grObjDef *) {
  edit3dFirstFunc();
  return 1;
}

int ellipse3dCancelCallback(grObjDef *) {
  addModelerLogFile("ellipse: cancel");
  return leaveGhost();
}

int ellipse3dOkCallback(grObjDef *) {
  // The selection can be empty by the time Ok is pressed; there is then nothing to copy, and the
  // number is not asked for.
  if (!edit3d.selection) {
    addModelerLogFile("ellipse: ok");
    return leaveGhost();
  }
  // Copies are made only when the ghost was placed for a duplication. For another pending action
  // Ok just removes the ghost and goes back to that action.
  if (edit3d.pendingAction == actionObjDup) {
    // Counts of 2 or less make no copy, and a count above the limit gives only the message. In
    // both cases the ghost still goes away below.
    int n = toolTypedInt(obj3dDialogs.askString("Duplicate", "Nb objects on the ellipse :", "4"), 0);
    if (n > GHOST_MAX_COPIES)
      tooManyCopies();
    else if (n > 2)
      dupOnEllipse(n);
  }
  leaveGhost();
  modelerUpdate();
  return 1;
}

int rectangle3dNullCallback(grObjDef *) {
  edit3dFirstFunc();
  return 1;
}

int rectangle3dCancelCallback(grObjDef *) {
  addModelerLogFile("rectangle: cancel");
  return leaveGhost();
}

int rectangle3dOkCallback(grObjDef *) {
  if (!edit3d.selection) {
    addModelerLogFile("rectangle: cancel");
    return leaveGhost();
  }
  if (edit3d.pendingAction == actionObjDup) {
    // The entries carry the prompts and the preset "1" into the dialog, and the typed texts are
    // read back from their answer fields. Leaving both at 1 gives a single copy at the ghost's (0,
    // 0) corner.
    askStringEntryDef entries[2] = {{"Number of duplicated elements on X :", "1"},
                                    {"Number of duplicated elements on Y :", "1"}};
    obj3dDialogs.askMultipleStrings("Duplicate", 2, entries);
    int nx = toolTypedInt(entries[0].answer, 0), ny = toolTypedInt(entries[1].answer, 0);
    vector3d counts = {(float)nx, (float)ny, 0};
    addVectorModelerLogFile("rectangle: dup on rectangle, nb=", &counts);
    // A zero or negative count on either axis makes no copies and shows no message. Testing this
    // first also keeps two negative counts from passing as a positive product.
    if (nx > 0 && ny > 0) {
      // The product is formed in 64 bits because two counts that each fit an int can overflow one:
      // 50000 x 50000 is 2500000000, above the 32-bit maximum of 2147483647.
      if ((int64_t)nx * ny > GHOST_MAX_COPIES)
        tooManyCopies();
      else
        dupOnRectangle(nx, ny);
    }
  }
  leaveGhost();
  modelerUpdate();
  return 1;
}

/* --- panels: building --- */

paramsPanelDef paramsObjSel, paramsPivot, paramsMove, paramsRotate, paramsScale, paramsUnifScale;
paramsPanelDef paramsCube, paramsCylinder, paramsSphere, paramsGrid, paramsCone, paramsTorus;
paramsPanelDef paramsMesh, paramsSdsMesh, paramsSds;
paramsPanelDef paramsThickCube, paramsThickCylinder, paramsThickSphere, paramsThickCone, paramsThickTorus;
paramsPanelDef params1CurveObj, params2CurvesObj;

/* A panel's table as it is written: cells in row order, the prompts
   taken one after the other from the panel's own records. */
typedef struct {
  // The size is a hard bound for the init functions. "Thick Box" fills it exactly: three headings
  // and nine value rows, each of two cells, make 24. A longer panel needs a larger array here.
  paramsCellDef cells[24];
  int nbCells;
  // Points at the next unused prompt record and moves on by one with each label or heading. A
  // panel's prompt array must therefore have as many records as it has labels and headings: the
  // box has six labels and two headings, hence cubePrompts[8].
  promptDef *prompts;
} panelTableDef;

static void addCell(panelTableDef *t, paramsCellDef cell) { t->cells[t->nbCells++] = cell; }
static void addPrompt(panelTableDef *t, const char *text) { addCell(t, paramsPromptCell(t->prompts++, text)); }
/* A row of two columns: a prompt (none for null) and the cell. */
static void addRow(panelTableDef *t, const char *label, paramsCellDef cell) {
  // The empty cell keeps the row two cells wide. Without it the widget would slide into the label
  // column and shift the rows after it.
  if (label)
    addPrompt(t, label);
  else
    addCell(t, paramsEmptyCell());
  addCell(t, cell);
}
/* A row of two columns with a heading prompt in the second. */
static void addHeading(panelTableDef *t, const char *text) {
  addCell(t, paramsEmptyCell());
  addPrompt(t, text);
}

static const char *const axisLabels[3] = {"x:", "y:", "z:"};
static const char *const deltaLabels[3] = {"dx:", "dy:", "dz:"};

static float gridStep(int axis) {
  return axis == 0 ? edit3d.gridStepX : axis == 1 ? edit3d.gridStepY : edit3d.gridStepZ;
}

/* The widgets of the panels, one static record per cell. */
static promptDef objSelPrompts[8], pivotPrompts[4], movePrompts[4], rotatePrompts[4], scalePrompts[4],
    unifScalePrompts[2];
// The callbacks further down read the user's values directly from these records, by index, so the
// order in which an init function assigns them is the order its callback must use.
static ffvalInputDef objSelCentre[3], pivotInputs[3], moveInputs[3], scaleInputs[3], unifScaleInput;
static inputDef objSelSize[3];
static intInputDef rotateInputs[3];
static buttonDef moveButton, rotateButton, scaleButton, unifScaleButton;

void paramsObjSelInit(void) {
  // The init functions may be called again whenever a panel is wanted. The built flag makes later
  // calls do nothing, so the typed values and ticks in the static widgets survive.
  if (paramsObjSel.built) return;
  const grCallbackFn callbacks[3] = {paramsObjSelXCallback, paramsObjSelYCallback, paramsObjSelZCallback};
  panelTableDef t = {{}, 0, objSelPrompts};
  addHeading(&t, "Center");
  // Adding i to the slot relies on the x, y and z slots having consecutive numbers in that order.
  // The same holds for the other panels that compute their slots this way.
  for (int i = 0; i < 3; i++)
    addRow(&t, axisLabels[i], paramsFloatCell(&objSelCentre[i], pfObjSelX + i, 80, 16, callbacks[i]));
  addHeading(&t, "Size:");
  for (int i = 0; i < 3; i++)
    addRow(&t, axisLabels[i], paramsCellReadOnly(paramsDisplayCell(&objSelSize[i], pfObjSelSizeX + i, 80, 16)));
  // The build receives the columns and rows but not nbCells, so the two numbers must match the
  // cells added: two headings and six values make 8 rows of 2, that is 16 cells. A row added above
  // has to be counted here.
  paramsPanelBuild(&paramsObjSel, "Sel. Objects", 2, 8, t.cells);
}

void paramsPivotInit(void) {
  if (paramsPivot.built) return;
  panelTableDef t = {{}, 0, pivotPrompts};
  addHeading(&t, "Position :");
  for (int i = 0; i < 3; i++)
    addRow(&t, axisLabels[i],
           paramsCellStep(paramsFloatCell(&pivotInputs[i], pfPosX + i, 80, 16, paramsPivotCallback), gridStep(i)));
  paramsPanelBuild(&paramsPivot, "Pivot", 2, 4, t.cells);
}

/* The transform panels: a heading, three typed values and "Proceed". */
static void transformPanel(paramsPanelDef *panel, const char *title, promptDef *prompts, const char *heading,
                           const paramsCellDef values[3], const char *const labels[3], buttonDef *button,
                           grCallbackFn proceed) {
  // Five rows result: the heading, three values and the button. The labels use four prompt records
  // with the heading, which is the size of the arrays passed by the move, rotate and resize
  // panels.
  panelTableDef t = {{}, 0, prompts};
  addHeading(&t, heading);
  for (int i = 0; i < 3; i++) addRow(&t, labels[i], values[i]);
  addRow(&t, NULL, paramsButtonCell(button, "Proceed", 80, 20, proceed));
  paramsPanelBuild(panel, title, 2, 5, t.cells);
}

/* A typed value of the transform panels: no step, so the arrows and
   dragging leave it; values are typed. */
static paramsCellDef typedFloat(ffvalInputDef *input) {
  // The slot is -1 because the number is an amount to apply and not a property of the selected
  // object. There is no callback either: the value takes effect only when "Proceed" is pressed.
  return paramsCellStep(paramsFloatCell(input, -1, 80, 20, NULL), 0);
}

void paramsMoveInit(void) {
  if (paramsMove.built) return;
  const paramsCellDef values[3] = {typedFloat(&moveInputs[0]), typedFloat(&moveInputs[1]), typedFloat(&moveInputs[2])};
  transformPanel(&paramsMove, "Move", movePrompts, "Move by :", values, deltaLabels, &moveButton, paramsMoveCallback);
}

void paramsRotateInit(void) {
  if (paramsRotate.built) return;
  paramsCellDef values[3];
  // The angles are whole numbers, preset to "0", and go unconverted into the int angles of
  // rotationDef.
  for (int i = 0; i < 3; i++) values[i] = paramsIntCell(&rotateInputs[i], -1, "0", 80, 20, NULL);
  transformPanel(&paramsRotate, "Free Rotate", rotatePrompts, "Rotate by :", values, deltaLabels, &rotateButton,
                 paramsRotateCallback);
  for (int i = 0; i < 3; i++) rotateInputs[i].reformat = 1;
}

/* "Resize" shows the selection's extent whenever it is shown. */
static void showSelectionSize(void) {
  vector3d e;
  computeSize(&e);
  for (int i = 0; i < 3; i++) {
    // The value is written straight into the record and not typed, so reformat is flagged with it
    // to have the shown text follow the number.
    scaleInputs[i].value = vectorVal(&e, i);
    scaleInputs[i].reformat = 1;
  }
}

void paramsScaleInit(void) {
  // Unlike the other init functions this one has work to do on each call: the widgets are built
  // once, but the size shown must follow the selection. The call at the end is therefore outside
  // the condition.
  if (!paramsScale.built) {
    paramsCellDef values[3];
    for (int i = 0; i < 3; i++) values[i] = paramsCellMin(typedFloat(&scaleInputs[i]), 0);
    transformPanel(&paramsScale, "Resize", scalePrompts, "To size :", values, axisLabels, &scaleButton,
                   paramsScaleCallback);
  } else {
    /* No refresh of the area from here: the refresh and the rebuild of
       the area are what call this, and they write the other panels. */
    paramsAskRedraw();
  }
  showSelectionSize();
}

void paramsUnifScaleInit(void) {
  if (paramsUnifScale.built) return;
  panelTableDef t = {{}, 0, unifScalePrompts};
  addHeading(&t, "Scale by :");
  addRow(&t, "s:", paramsCellMin(typedFloat(&unifScaleInput), 0));
  addRow(&t, NULL, paramsButtonCell(&unifScaleButton, "Proceed", 80, 20, paramsUnifScaleCallback));
  paramsPanelBuild(&paramsUnifScale, "Unif. Scale", 2, 3, t.cells);
}

/* The kind panels. */
static promptDef cubePrompts[8], cylinderPrompts[5], spherePrompts[3], gridPrompts[6], conePrompts[3], torusPrompts[6],
    meshPrompts[3], sdsMeshPrompts[3], sdsPrompts[1], curvePrompts[1];
static ffvalInputDef cubeSize[3], cylinderFloats[2], sphereRadius, gridSize[2], coneFloats[2], torusFloats[2];
static intInputDef cubeDivs[3], cylinderInts[2], sphereInts[2], gridCells[2], coneSides, torusInts[2], sdsLevel,
    curveDivs[2];
static radioDef cylinderCaps[2], gridTwoSided, coneCap;
static inputDef meshCounts[3], sdsMeshCounts[3];

/* A float of a kind panel: bounded below by 0, 80 x 16. */
static paramsCellDef kindFloat(ffvalInputDef *input, int slot, grCallbackFn callback) {
  // The callback fires for a single input, but the kind callbacks read all the widgets of their
  // panel, so one function serves all the inputs of a kind.
  return paramsCellMin(paramsFloatCell(input, slot, 80, 16, callback), 0);
}

/* A count of a kind panel: between min and the most subdivisions. */
static paramsCellDef kindInt(intInputDef *input, int slot, int min, int height, grCallbackFn callback) {
  // The lower bound depends on what is counted: 1 for plain divisions, 3 for counts such as the
  // cylinder's s or the sphere's v and z. The upper bound is the one that countsFit checks again
  // in the callbacks.
  return paramsCellMax(paramsCellMin(paramsIntCell(input, slot, NULL, 80, height, callback), (float)min),
                       PARAMS_MAX_SUBDIVISIONS);
}

static paramsCellDef kindCheck(radioDef *check, int slot, const char *text, grCallbackFn callback) {
  return paramsCheckCell(check, slot, text, 80, 16, callback);
}

void paramsCubeInit(void) {
  if (paramsCube.built) return;
  panelTableDef t = {{}, 0, cubePrompts};
  addHeading(&t, "Size");
  for (int i = 0; i < 3; i++) addRow(&t, axisLabels[i], kindFloat(&cubeSize[i], pfCubeX + i, paramsCubeCallback));
  addHeading(&t, "Sub. Div.");
  for (int i = 0; i < 3; i++)
    addRow(&t, axisLabels[i], kindInt(&cubeDivs[i], pfCubeDivX + i, 1, 16, paramsCubeCallback));
  paramsPanelBuild(&paramsCube, "Box", 2, 8, t.cells);
}

void paramsCylinderInit(void) {
  if (paramsCylinder.built) return;
  panelTableDef t = {{}, 0, cylinderPrompts};
  addRow(&t, "r:", kindFloat(&cylinderFloats[0], pfCylR, paramsCylinderCallback));
  addRow(&t, "h:", kindFloat(&cylinderFloats[1], pfCylH, paramsCylinderCallback));
  addRow(&t, "n:", kindInt(&cylinderInts[0], pfCylN, 1, 16, paramsCylinderCallback));
  addRow(&t, "s:", kindInt(&cylinderInts[1], pfCylS, 3, 16, paramsCylinderCallback));
  addHeading(&t, "Caps");
  addRow(&t, NULL, kindCheck(&cylinderCaps[0], pfCylBottom, "Bottom", paramsCylinderCallback));
  addRow(&t, NULL, kindCheck(&cylinderCaps[1], pfCylTop, "Top", paramsCylinderCallback));
  paramsPanelBuild(&paramsCylinder, "Cylinder", 2, 7, t.cells);
  // Both caps start ticked, which agrees with addCylinderCallback creating its cylinder with both.
  // The ticks are set here because paramsCheckCell takes no initial state.
  cylinderCaps[0].checked = cylinderCaps[1].checked = 1;
}

void paramsSphereInit(void) {
  if (paramsSphere.built) return;
  panelTableDef t = {{}, 0, spherePrompts};
  addRow(&t, "r:", kindFloat(&sphereRadius, pfSphereR, paramsSphereCallback));
  addRow(&t, "v:", kindInt(&sphereInts[0], pfSphereV, 3, 16, paramsSphereCallback));
  addRow(&t, "z:", kindInt(&sphereInts[1], pfSphereZ, 3, 16, paramsSphereCallback));
  paramsPanelBuild(&paramsSphere, "Sphere", 2, 3, t.cells);
}

void paramsGridInit(void) {
  if (paramsGrid.built) return;
  panelTableDef t = {{}, 0, gridPrompts};
  addHeading(&t, "Size");
  addRow(&t, "x:", kindFloat(&gridSize[0], pfGridX, paramsGridCallback));
  addRow(&t, "y:", kindFloat(&gridSize[1], pfGridY, paramsGridCallback));
  addHeading(&t, "Sub. Div.");
  addRow(&t, "x:", kindInt(&gridCells[0], pfGridDivX, 1, 16, paramsGridCallback));
  addRow(&t, "y:", kindInt(&gridCells[1], pfGridDivY, 1, 16, paramsGridCallback));
  addRow(&t, NULL, kindCheck(&gridTwoSided, pfGrid2Sided, "2 sided", paramsGridCallback));
  paramsPanelBuild(&paramsGrid, "Plane", 2, 7, t.cells);
  gridTwoSided.checked = 1;
}

void paramsConeInit(void) {
  if (paramsCone.built) return;
  panelTableDef t = {{}, 0, conePrompts};
  addRow(&t, "r:", kindFloat(&coneFloats[0], pfConeR, paramsConeCallback));
  addRow(&t, "h:", kindFloat(&coneFloats[1], pfConeH, paramsConeCallback));
  addRow(&t, "s:", kindInt(&coneSides, pfConeS, 1, 16, paramsConeCallback));
  addRow(&t, NULL, kindCheck(&coneCap, pfConeCap, "End Cap", paramsConeCallback));
  paramsPanelBuild(&paramsCone, "Cone", 2, 4, t.cells);
  coneCap.checked = 1;
}

void paramsTorusInit(void) {
  if (paramsTorus.built) return;
  panelTableDef t = {{}, 0, torusPrompts};
  addHeading(&t, "radius :");
  addRow(&t, "b:", kindFloat(&torusFloats[0], pfTorusB, paramsTorusCallback));
  addRow(&t, "s:", kindFloat(&torusFloats[1], pfTorusS, paramsTorusCallback));
  addHeading(&t, "sub. div. :");
  addRow(&t, "b:", kindInt(&torusInts[0], pfTorusDivB, 3, 16, paramsTorusCallback));
  addRow(&t, "s:", kindInt(&torusInts[1], pfTorusDivS, 1, 16, paramsTorusCallback));
  paramsPanelBuild(&paramsTorus, "Torus", 2, 6, t.cells);
}

/* "Mesh" and "SdsMesh": three counts shown. */
static void countsPanel(paramsPanelDef *panel, const char *title, promptDef *prompts, inputDef counts[3]) {
  // One column of six rows, each label standing above its count. "Mesh" and "SdsMesh" use the same
  // value slots but have widget records of their own, because both panels can be built at the same
  // time.
  static const char *const labels[3] = {"# vertices :", "# edges :", "# faces :"};
  panelTableDef t = {{}, 0, prompts};
  for (int i = 0; i < 3; i++) {
    addPrompt(&t, labels[i]);
    addCell(&t, paramsCellReadOnly(paramsDisplayCell(&counts[i], pfMeshVertices + i, 80, 16)));
  }
  paramsPanelBuild(panel, title, 1, 6, t.cells);
}

void paramsMeshInit(void) {
  if (!paramsMesh.built) countsPanel(&paramsMesh, "Mesh", meshPrompts, meshCounts);
}

void paramsSdsMeshInit(void) {
  if (!paramsSdsMesh.built) countsPanel(&paramsSdsMesh, "SdsMesh", sdsMeshPrompts, sdsMeshCounts);
}

void paramsSdsInit(void) {
  if (paramsSds.built) return;
  panelTableDef t = {{}, 0, sdsPrompts};
  addPrompt(&t, "Level :");
  // The range 1 to 5 is repeated in paramsSdsCallback, so a change of the highest level has to be
  // made in both places.
  addCell(&t, paramsCellMax(paramsCellMin(paramsIntCell(&sdsLevel, pfSdsLevel, "1", 80, 20, paramsSdsCallback), 1), 5));
  paramsPanelBuild(&paramsSds, "SdS", 1, 2, t.cells);
}

/* The curve panels take their title from the kind they are shown for. */
void params1CurveObjInit(void) {
  if (params1CurveObj.built) return;
  panelTableDef t = {{}, 0, curvePrompts};
  addPrompt(&t, "sub. div.:");
  addCell(&t, kindInt(&curveDivs[0], pfCurvesDiv1, 1, 20, params1CurveObjCallback));
  paramsPanelBuild(&params1CurveObj, NULL, 1, 2, t.cells);
}

static promptDef curves2Prompts[2];
static intInputDef curves2Divs[2];

void params2CurvesObjInit(void) {
  if (params2CurvesObj.built) return;
  panelTableDef t = {{}, 0, curves2Prompts};
  // The first count divides the profile and the second the path or the turn, the order in which
  // params2CurvesObjCallback hands them to the builders.
  for (int i = 0; i < 2; i++) {
    addPrompt(&t, "sub. div.:");
    addCell(&t, kindInt(&curves2Divs[i], pfCurvesDiv1 + i, 1, 20, params2CurvesObjCallback));
  }
  paramsPanelBuild(&params2CurvesObj, NULL, 1, 4, t.cells);
}

/* The thick panels edit their values as text: each keystroke rebuilds. */
static promptDef thickCubePrompts[12], thickCylinderPrompts[7], thickSpherePrompts[4], thickConePrompts[5],
    thickTorusPrompts[7];
static inputDef thickCubeTexts[6], thickCylinderTexts[6], thickSphereTexts[4], thickConeTexts[5], thickTorusTexts[5];
static intInputDef thickCubeDivs[3];
static radioDef thickCylinderCaps[2], thickConeCap;

// This is the cell that the counts panels use for display; it can be typed in here because it is
// not passed through paramsCellReadOnly.
static paramsCellDef thickText(inputDef *input, int slot) { return paramsDisplayCell(input, slot, 80, 20); }

/* After the build: every text input of the panel rebuilds on each edit. */
static void rebuildOnEdit(inputDef *texts, int n, grCallbackFn callback) {
  // paramsDisplayCell takes no callback, so the function is attached to the records afterwards.
  // Each init function must call this after building its panel, or typing would not rebuild the
  // object.
  for (int i = 0; i < n; i++) texts[i].changeCallback = callback;
}

void paramsThickCubeInit(void) {
  if (paramsThickCube.built) return;
  panelTableDef t = {{}, 0, thickCubePrompts};
  addHeading(&t, "Size");
  // Texts 0 to 2 hold the size and 3 to 5 the wall thickness, while the divisions are proper
  // integer inputs. paramsThickCubeCallback relies on this split.
  for (int i = 0; i < 3; i++) addRow(&t, axisLabels[i], thickText(&thickCubeTexts[i], pfTCubeX + i));
  addHeading(&t, "Thickness:");
  for (int i = 0; i < 3; i++) addRow(&t, axisLabels[i], thickText(&thickCubeTexts[3 + i], pfTCubeTX + i));
  addHeading(&t, "Sub. Div.");
  for (int i = 0; i < 3; i++)
    addRow(&t, axisLabels[i], kindInt(&thickCubeDivs[i], pfTCubeDivX + i, 1, 20, paramsThickCubeCallback));
  paramsPanelBuild(&paramsThickCube, "Thick Box", 2, 12, t.cells);
  rebuildOnEdit(thickCubeTexts, 6, paramsThickCubeCallback);
}

void paramsThickCylinderInit(void) {
  if (paramsThickCylinder.built) return;
  static const char *const labels[6] = {"r:", "h:", "rt:", "ht:", "n:", "s:"};
  panelTableDef t = {{}, 0, thickCylinderPrompts};
  // One loop covers two sorts of value: texts 0 to 3 are lengths and 4 and 5 are counts. The
  // callback parses the first four as floats and the last two with textInt, so the order of the
  // labels must not change alone.
  for (int i = 0; i < 6; i++) addRow(&t, labels[i], thickText(&thickCylinderTexts[i], pfTCylR + i));
  addHeading(&t, "Caps");
  addRow(&t, NULL, kindCheck(&thickCylinderCaps[0], pfTCylBottom, "Bottom", paramsThickCylinderCallback));
  addRow(&t, NULL, kindCheck(&thickCylinderCaps[1], pfTCylTop, "Top", paramsThickCylinderCallback));
  paramsPanelBuild(&paramsThickCylinder, "Thick Cylinder", 2, 9, t.cells);
  paramsThickCylinder.grid.y = 7;
  rebuildOnEdit(thickCylinderTexts, 6, paramsThickCylinderCallback);
  thickCylinderCaps[0].checked = thickCylinderCaps[1].checked = 1;
}

void paramsThickSphereInit(void) {
  if (paramsThickSphere.built) return;
  static const char *const labels[4] = {"r:", "r:", "v:", "z:"};
  panelTableDef t = {{}, 0, thickSpherePrompts};
  // The first two rows are the two radii, the last two the counts; both radii carry the same
  // label, so only their position tells them apart.
  for (int i = 0; i < 4; i++) addRow(&t, labels[i], thickText(&thickSphereTexts[i], pfTSphereR1 + i));
  paramsPanelBuild(&paramsThickSphere, "Thick Sphere", 2, 4, t.cells);
  rebuildOnEdit(thickSphereTexts, 4, paramsThickSphereCallback);
}

void paramsThickConeInit(void) {
  if (paramsThickCone.built) return;
  static const char *const labels[5] = {"r:", "h:", "rt:", "ht:", "s:"};
  panelTableDef t = {{}, 0, thickConePrompts};
  for (int i = 0; i < 5; i++) addRow(&t, labels[i], thickText(&thickConeTexts[i], pfTConeR + i));
  addRow(&t, NULL, kindCheck(&thickConeCap, pfTConeCap, "End Cap", paramsThickConeCallback));
  paramsPanelBuild(&paramsThickCone, "Thick Cone", 2, 6, t.cells);
  rebuildOnEdit(thickConeTexts, 5, paramsThickConeCallback);
  thickConeCap.checked = 1;
}

void paramsThickTorusInit(void) {
  if (paramsThickTorus.built) return;
  panelTableDef t = {{}, 0, thickTorusPrompts};
  addHeading(&t, "radius :");
  addRow(&t, "b:", thickText(&thickTorusTexts[0], pfTTorusB));
  addRow(&t, "s:", thickText(&thickTorusTexts[1], pfTTorusS));
  addHeading(&t, "thickness :");
  // The thickness needs no label because its heading names it. It takes index 2, between the two
  // radii and the two counts, and the callback reads it from there.
  addRow(&t, NULL, thickText(&thickTorusTexts[2], pfTTorusThick));
  addHeading(&t, "sub. div. :");
  addRow(&t, "b:", thickText(&thickTorusTexts[3], pfTTorusDivB));
  addRow(&t, "s:", thickText(&thickTorusTexts[4], pfTTorusDivS));
  paramsPanelBuild(&paramsThickTorus, "Thick Torus", 2, 8, t.cells);
  rebuildOnEdit(thickTorusTexts, 5, paramsThickTorusCallback);
}

/* --- panels: callbacks --- */

/* Applies fn to the selected objects: every entry with whole objects
   selected, the first entry only in another selection kind. */
static void forEachSelected(void (*fn)(editObj3dDef *obj, const void *arg), const void *arg) {
  // In the other selection kinds several entries can belong to one object, for instance one per
  // face. Going through them all would move or scale that object once per entry, which is why the
  // loop stops after the first.
  for (listDef *n = edit3d.selection; n; n = n->next) {
    editObj3dDef *obj = ((selected3dDef *)n->element)->obj;
    if (obj) fn(obj, arg);
    if (edit3d.selectKind != selKindObject) break;
  }
}

static void translateObj(editObj3dDef *obj, const void *arg) {
  // arg is untyped so that one loop serves the different transforms. Each function must be paired
  // with the record it casts to: a vector3d here, a rotationDef, a scalingDef or an int for the
  // others.
  const vector3d *v = (const vector3d *)arg;
  editObj3dTranslate(obj, v->x, v->y, v->z);
}

/* Redraws an input that sits in a window (a panel not shown has none). */
static void drawInput(grObjDef *input) {
  if (input->owner) objDraw(input);
}

/* The barycentre of the selection lands on the typed coordinate. */
static int objSelMove(int axis) {
  // The typed coordinate is a destination, so it is turned into a shift: with the barycentre at x
  // = 2 and 5 typed, the selection moves by 3 on x. The other two axes keep a shift of 0.
  vector3d c, v = {0, 0, 0};
  computeBarycenter(&c);
  *vectorPtr(&v, axis) = objSelCentre[axis].value - vectorVal(&c, axis);
  addVectorModelerLogFile("params translate :", &v);
  edit3dAddUndo(UNDO_CHANGED, "Translate", 0);
  forEachSelected(translateObj, &v);
  modelerRedraw();
  drawInput(&objSelCentre[axis]);
  return 1;
}

int paramsObjSelXCallback(grObjDef *) { return objSelMove(0); }
int paramsObjSelYCallback(grObjDef *) { return objSelMove(1); }
int paramsObjSelZCallback(grObjDef *) { return objSelMove(2); }

int paramsPivotCallback(grObjDef *) {
  editObj3dDef *obj = firstObject();
  // The pivot can be edited only for a single selected entry. With several, one typed position
  // would have to stand for different objects, so the call is ignored.
  if (!obj || edit3d.selection->next) return 1;
  addModelerLogFile("tools: move pivot");
  // The three inputs share one callback, so all the coordinates are stored whichever was edited.
  // The position goes into the pivot's local coordinates, and the object's geometry is not moved.
  obj->pivot.local = vector3d{pivotInputs[0].value, pivotInputs[1].value, pivotInputs[2].value};
  paramsAskRedraw();
  modelerRedraw();
  return 1;
}

/* After a transform panel's Proceed. */
static int transformed(void) {
  // The views are redrawn and the panel values refreshed as well, because a transform changes
  // numbers shown elsewhere, such as the centre and size in "Sel. Objects".
  modelerRedraw();
  paramsRefresh();
  paramsAskRedraw();
  return 1;
}

int paramsMoveCallback(grObjDef *) {
  vector3d v = {moveInputs[0].value, moveInputs[1].value, moveInputs[2].value};
  addVectorModelerLogFile("drop translate :", &v);
  // The undo step has to come before the loop, since an UNDO_CHANGED step must catch the objects
  // in their former state. The rotate and scale callbacks keep the same order.
  edit3dAddUndo(UNDO_CHANGED, "Translate", 0);
  forEachSelected(translateObj, &v);
  return transformed();
}

typedef struct {
  // The angles and the centre travel together because forEachSelected passes a single pointer.
  int angles[3];
  vector3d centre;
} rotationDef;

static void rotateObj(editObj3dDef *obj, const void *arg) {
  const rotationDef *r = (const rotationDef *)arg;
  editObj3dRotate(obj, r->angles[0], r->angles[1], r->angles[2], &r->centre);
}

int paramsRotateCallback(grObjDef *) {
  rotationDef r = {{rotateInputs[0].value, rotateInputs[1].value, rotateInputs[2].value}, {0, 0, 0}};
  // The centre is computed once, before any object turns. The selected objects thus rotate about
  // one common point and keep their places relative to each other.
  computeBarycenter(&r.centre);
  vector3d angles = {(float)r.angles[0], (float)r.angles[1], (float)r.angles[2]};
  addVectorModelerLogFile("drop rotate :", &angles);
  edit3dAddUndo(UNDO_CHANGED, "Rotate", 0);
  forEachSelected(rotateObj, &r);
  return transformed();
}

typedef struct {
  vector3d factors, centre;
} scalingDef;

static void scaleObj(editObj3dDef *obj, const void *arg) {
  const scalingDef *s = (const scalingDef *)arg;
  editObj3dScale(obj, s->factors.x, s->factors.y, s->factors.z, &s->centre);
}

int paramsScaleCallback(grObjDef *) {
  scalingDef s;
  vector3d extent;
  computeBarycenter(&s.centre);
  computeSize(&extent);
  for (int i = 0; i < 3; i++) {
    // The typed number is a size, so it is divided by the present extent to get a factor: an
    // extent of 4 and a typed 10 give 2.5. A flat selection has an extent of 0 on one axis; its
    // factor there is 1, which avoids the division by zero and leaves the axis as it is.
    float e = vectorVal(&extent, i);
    *vectorPtr(&s.factors, i) = e != 0 ? scaleInputs[i].value / e : 1.0f;
  }
  addVectorModelerLogFile("drop size :", &s.factors);
  edit3dAddUndo(UNDO_CHANGED, "Scale", 0);
  forEachSelected(scaleObj, &s);
  return transformed();
}

int paramsUnifScaleCallback(grObjDef *) {
  scalingDef s;
  computeBarycenter(&s.centre);
  // Here the typed number is the factor itself and not a target size, so 2 doubles the selection
  // on the three axes, again about the common barycentre.
  float f = unifScaleInput.value;
  s.factors = vector3d{f, f, f};
  addVectorModelerLogFile("drop uniform scale :", &s.factors);
  edit3dAddUndo(UNDO_CHANGED, "Uniform Scale", 0);
  forEachSelected(scaleObj, &s);
  return transformed();
}

/* --- kind panels --- */

/* 1 when every count is within the most subdivisions (lower values are
   raised by the builders). */
static int countsFit(const int *counts, int n) {
  // One count above the limit is enough to refuse the whole rebuild. The callbacks then return
  // before logging or building, and the object keeps its last valid form.
  for (int i = 0; i < n; i++)
    if (counts[i] > PARAMS_MAX_SUBDIVISIONS) return 0;
  return 1;
}

/* A count typed in a thick panel, beyond the most subdivisions kept just
   above it (so that countsFit refuses it). */
static int textInt(const inputDef *input) {
  // strtol stops at the first character that is not a digit, so "12x" gives 12 and an empty or
  // purely alphabetic text gives 0. Negative numbers also become 0. A number too long for a long
  // is returned as its largest value, which the next line brings down to one above the limit, so
  // the result fits an int.
  long v = strtol(input->text, NULL, 10);
  return v > PARAMS_MAX_SUBDIVISIONS ? PARAMS_MAX_SUBDIVISIONS + 1 : v < 0 ? 0 : (int)v;
}

/* Ends a rebuild from a kind panel: the views show it; no undo step. */
static int rebuilt(void) {
  // The panel is not refreshed here, in contrast to transformed and curvesRebuilt: the values
  // being edited came from the panel itself.
  modelerRedraw();
  return 1;
}

int paramsCubeCallback(grObjDef *) {
  editObj3dDef *obj = firstObject();
  const int divs[3] = {cubeDivs[0].value, cubeDivs[1].value, cubeDivs[2].value};
  if (!obj || !countsFit(divs, 3)) return 1;
  // This vector exists only for the log, which takes floats; the builder receives the integer
  // counts.
  vector3d nb = {(float)divs[0], (float)divs[1], (float)divs[2]};
  addVectorModelerLogFile("tools: edit cude : nb=", &nb);
  vector3d size = {cubeSize[0].value, cubeSize[1].value, cubeSize[2].value};
  modelerNewCube(&edit3d, &size, divs[0], divs[1], divs[2], obj);
  return rebuilt();
}

int paramsCylinderCallback(grObjDef *) {
  editObj3dDef *obj = firstObject();
  const int ints[2] = {cylinderInts[0].value, cylinderInts[1].value};
  if (!obj || !countsFit(ints, 2)) return 1;
  addModelerLogFile("tools: edit cylinder");
  // The "Top" tick is passed before the "Bottom" one although the array stores the bottom first,
  // hence index 1 before index 0. The thick cylinder's call has the same order.
  modelerNewCylinder(&edit3d, cylinderFloats[0].value, cylinderFloats[1].value, ints[0], ints[1],
                     cylinderCaps[1].checked, cylinderCaps[0].checked, obj);
  return rebuilt();
}

int paramsSphereCallback(grObjDef *) {
  editObj3dDef *obj = firstObject();
  const int ints[2] = {sphereInts[0].value, sphereInts[1].value};
  if (!obj || !countsFit(ints, 2)) return 1;
  addModelerLogFile("tools: edit sphere");
  modelerNewSphere(&edit3d, sphereRadius.value, ints[0], ints[1], obj);
  return rebuilt();
}

int paramsGridCallback(grObjDef *) {
  editObj3dDef *obj = firstObject();
  const int cells[2] = {gridCells[0].value, gridCells[1].value};
  if (!obj || !countsFit(cells, 2)) return 1;
  addModelerLogFile("tools: edit grid");
  // The panel counts cells while the builder is given one more on each axis, as a row of 4 cells
  // is bounded by 5 lines of points. The limit was checked on the cells, before the addition.
  modelerNewGrid(&edit3d, gridSize[0].value, gridSize[1].value, cells[0] + 1, cells[1] + 1, gridTwoSided.checked, obj);
  return rebuilt();
}

int paramsConeCallback(grObjDef *) {
  editObj3dDef *obj = firstObject();
  // A single count is checked as an array of one, by passing its address.
  if (!obj || !countsFit(&coneSides.value, 1)) return 1;
  addModelerLogFile("tools: edit cone");
  modelerNewCone(&edit3d, coneFloats[0].value, coneFloats[1].value, coneSides.value, coneCap.checked, obj);
  return rebuilt();
}

int paramsTorusCallback(grObjDef *) {
  editObj3dDef *obj = firstObject();
  const int ints[2] = {torusInts[0].value, torusInts[1].value};
  if (!obj || !countsFit(ints, 2)) return 1;
  addModelerLogFile("tools: edit torus");
  modelerNewTorus(&edit3d, torusFloats[0].value, torusFloats[1].value, ints[0], ints[1], obj);
  return rebuilt();
}

// Only the level stored in the object's record is changed; no mesh is rebuilt at this point. The
// first integer parameter is written without looking at the object's kind, so this belongs to the
// panel shown for objects that have a level.
static void setSdsLevel(editObj3dDef *obj, const void *arg) { obj->csg3d.intParams[0] = *(const int *)arg; }

int paramsSdsCallback(grObjDef *) {
  int level = sdsLevel.value;
  // The input's own limits are checked once more, so a value outside 1 to 5 never reaches an
  // object.
  if (level < 1 || level > 5) return 1;
  forEachSelected(setSdsLevel, &level);
  return transformed();
}

int paramsThickCubeCallback(grObjDef *) {
  editObj3dDef *obj = firstObject();
  const int divs[3] = {thickCubeDivs[0].value, thickCubeDivs[1].value, thickCubeDivs[2].value};
  if (!obj || !countsFit(divs, 3)) return 1;
  vector3d nb = {(float)divs[0], (float)divs[1], (float)divs[2]};
  addVectorModelerLogFile("tools: edit thick cude : nb=", &nb);
  vector3d size = {toolTypedFloat(thickCubeTexts[0].text), toolTypedFloat(thickCubeTexts[1].text),
                   toolTypedFloat(thickCubeTexts[2].text)};
  vector3d wall = {toolTypedFloat(thickCubeTexts[3].text), toolTypedFloat(thickCubeTexts[4].text),
                   toolTypedFloat(thickCubeTexts[5].text)};
  modelerNewThickCube(&edit3d, &size, &wall, divs[0], divs[1], divs[2], obj);
  return rebuilt();
}

int paramsThickCylinderCallback(grObjDef *) {
  editObj3dDef *obj = firstObject();
  // The counts are texts 4 and 5 of the panel, and they are checked before the four lengths are
  // parsed. Since each keystroke calls this, a half-typed number is rebuilt too: typing 24 passes
  // through 2.
  const int ints[2] = {textInt(&thickCylinderTexts[4]), textInt(&thickCylinderTexts[5])};
  if (!obj || !countsFit(ints, 2)) return 1;
  addModelerLogFile("tools: edit thick cylinder");
  float f[4];
  for (int i = 0; i < 4; i++) f[i] = toolTypedFloat(thickCylinderTexts[i].text);
  modelerNewThickCylinder(&edit3d, f[0], f[1], f[2], f[3], ints[0], ints[1], thickCylinderCaps[1].checked,
                          thickCylinderCaps[0].checked, obj);
  return rebuilt();
}

int paramsThickSphereCallback(grObjDef *) {
  editObj3dDef *obj = firstObject();
  const int ints[2] = {textInt(&thickSphereTexts[2]), textInt(&thickSphereTexts[3])};
  if (!obj || !countsFit(ints, 2)) return 1;
  addModelerLogFile("tools: edit thick sphere");
  modelerNewThickSphere(&edit3d, toolTypedFloat(thickSphereTexts[0].text), toolTypedFloat(thickSphereTexts[1].text),
                        ints[0], ints[1], obj);
  return rebuilt();
}

int paramsThickConeCallback(grObjDef *) {
  editObj3dDef *obj = firstObject();
  // The fifth text is the only count; texts 0 to 3 are the radius, the height and their two
  // thicknesses, passed on in that order.
  const int sides = textInt(&thickConeTexts[4]);
  if (!obj || !countsFit(&sides, 1)) return 1;
  addModelerLogFile("tools: edit cone");
  float f[4];
  for (int i = 0; i < 4; i++) f[i] = toolTypedFloat(thickConeTexts[i].text);
  modelerNewThickCone(&edit3d, f[0], f[1], f[2], f[3], sides, thickConeCap.checked, obj);
  return rebuilt();
}

int paramsThickTorusCallback(grObjDef *) {
  editObj3dDef *obj = firstObject();
  const int ints[2] = {textInt(&thickTorusTexts[3]), textInt(&thickTorusTexts[4])};
  if (!obj || !countsFit(ints, 2)) return 1;
  addModelerLogFile("tools: edit torus");
  // The arguments follow the panel from top to bottom: the two radii, the thickness, then the two
  // counts.
  modelerNewThickTorus(&edit3d, toolTypedFloat(thickTorusTexts[0].text), toolTypedFloat(thickTorusTexts[1].text),
                       toolTypedFloat(thickTorusTexts[2].text), ints[0], ints[1], obj);
  return rebuilt();
}

/* After a rebuild from a curve panel. */
static int curvesRebuilt(void) {
  paramsAskRedraw();
  modelerRedraw();
  paramsRefresh();
  return 1;
}

int params1CurveObjCallback(grObjDef *) {
  editObj3dDef *obj = firstObject();
  int steps = curveDivs[0].value;
  if (!obj || !countsFit(&steps, 1)) return 1;
  // The builder receives a copy of the profile because the original belongs to the record of the
  // very object being rebuilt. The builders take over that copy, so only the last branch, where
  // none is called, has to free it.
  shape2dDef *shape = shape2dDup(obj->csg3d.shape2d);
  if (obj->csg3d.id == CSG_PYRAMID)
    modelerNewPyramid(&edit3d, obj, shape, steps);
  else if (obj->csg3d.id == CSG_PLANE_POLYGON && obj->csg3d.intParams[1])
    modelerNewSingleface(&edit3d, obj, shape, steps);
  else if (obj->csg3d.id == CSG_PLANE_POLYGON)
    modelerNewBiface(&edit3d, obj, shape, steps);
  else
    freeShape2d(shape);
  return curvesRebuilt();
}

/* The lathe's axis: the record's (float 0, float 1), or when both are 0
   the first point of the profile's first curve less its last point. */
static point2dDef latheAxis(const csg3dDef *c) {
  point2dDef axis = {c->floatParams[0], c->floatParams[1]};
  const shape2dDef *shape = c->shape2d;
  // A stored axis other than (0, 0) is used as it is. Without a shape, a curve or a point there is
  // nothing to derive one from, and (0, 0) is returned; the test on nbPoints also keeps the index
  // nbPoints - 1 below from becoming negative.
  if (axis.x != 0 || axis.y != 0 || !shape || shape->nbCurves < 1 || shape->curves[0]->nbPoints < 1) return axis;
  const curve2dDef *curve = shape->curves[0];
  // For a profile running from (0, 10) to (0, -10) the axis is (0 - 0, 10 - (-10)) = (0, 20), the
  // line joining its ends. A closed curve whose ends coincide gives (0, 0).
  axis.x = curve->points[0].x - curve->points[curve->nbPoints - 1].x;
  axis.y = curve->points[0].y - curve->points[curve->nbPoints - 1].y;
  return axis;
}

int params2CurvesObjCallback(grObjDef *) {
  editObj3dDef *obj = firstObject();
  const int steps[2] = {curves2Divs[0].value, curves2Divs[1].value};
  if (!obj || !countsFit(steps, 2)) return 1;
  csg3dDef *c = &obj->csg3d;
  // In each case a goes with the 2D profile and b with the 3D path or the turn. The shapes are
  // duplicated inside the cases, so an id that matches none of them allocates nothing that would
  // have to be freed.
  int a = steps[0], b = steps[1];
  switch (c->id) {
    case CSG_LATHE: {
      // The axis is worked out from the object's record before the builder is called on that same
      // object.
      point2dDef axis = latheAxis(c);
      modelerNewRotate(&edit3d, obj, &axis, shape2dDup(c->shape2d), a, b);
      break;
    }
    case CSG_CLOSED_LATHE: modelerNewClosedRotate(&edit3d, obj, shape2dDup(c->shape2d), a, b); break;
    case CSG_EXTRUDE:
      // The parameters beyond the profile and path come from the object's own record, so changing
      // the divisions keeps the options it was built with. Both curves are passed as copies, like
      // the profile of the one-curve objects.
      modelerNewExtrude(&edit3d, c->intParams[2], obj, shape2dDup(c->shape2d), a, curve3dDup(c->curve3d), b);
      break;
    case CSG_SKIN:
      modelerNewSkin(&edit3d, c->intParams[2], c->intParams[3], obj, shape2dDup(c->shape2d), a, curve3dDup(c->curve3d),
                     b);
      break;
    default: break;
  }
  return curvesRebuilt();
}

/* --- tables, registration and release --- */

static int nullTool(grObjDef *) { return 1; }

// The entries appear in toolbox order, and OBJ3D_NB_TOOLS must equal their number: a larger value
// would leave zeroed entries at the end, without a callback. Labels and icons start as NULL; the
// last string of each entry is its name for the settings.
toolFuncDef obj3dFunc[OBJ3D_NB_TOOLS] = {
    {NULL, NULL, select3dObjCallback, "Select objects", "objSelect"},
    {NULL, NULL, translate3dObjCallback, "Move selected objects", "objMove"},
    {NULL, NULL, rotate3dObjCallback, "Rotate selected objects", "objRotate"},
    {NULL, NULL, scale3dObjCallback, "Scale selected objects", "objScale"},
    {NULL, NULL, dup3dObjCallback, "Duplicate selected objects", "objDup"},
    {NULL, NULL, del3dObjCallback, "Delete selected objects", "objDel"},
    {NULL, NULL, color3dObjCallback, "Material edit", "objMaterial"},
    {NULL, NULL, addCubeCallback, "Add a cube", "objCube"},
    {NULL, NULL, addCylinderCallback, "Add a cylinder", "objCylinder"},
    {NULL, NULL, addSphereCallback, "Add a sphere", "objSphere"},
    {NULL, NULL, addPolygonCallback, "Add a one face object", "objPolygon"},
    {NULL, NULL, addConeCallback, "Add a cone object", "objCone"},
    {NULL, NULL, addSkinCallback, "Add a skin object", "objSkin"},
    {NULL, NULL, addPyramidCallback, "Add a pyramid", "objPyramid"},
    {NULL, NULL, addRotateCallback, "Add a lathe object", "objLathe"},
    {NULL, NULL, addExtrudeCallback, "Add an extrude object", "objTube"},
    {NULL, NULL, merge3dCallback, "Merge the selected objects", "objMerge"},
    {NULL, NULL, unmerge3dCallback, "Unmerge", "objUnmerge"},
};

/* The ghost tables are never loaded from the settings: their entries carry
   the labels that the loader gives the icon-less entries of the other
   tables (the initials of the tip), so that the toolbox shows them as
   buttons and not as spacers until the program attaches its built-in
   icons, and wherever it has no picture for an entry. */
toolFuncDef ellipse3dFunc[GHOST3D_NB_TOOLS] = {
    {"MSR", NULL, nullTool, "Move, scale, Rotate the Ellipse", NULL},
    {"", NULL, ellipse3dNullCallback, NULL, NULL},
    {"Pr", NULL, ellipse3dOkCallback, "Proceed", NULL},
    {"Ca", NULL, ellipse3dCancelCallback, "Cancel", NULL},
};

// Same layout as the ellipse table, entry for entry, because both are registered with
// GHOST3D_NB_TOOLS. The first entry only displays a hint, and its callback does nothing.
toolFuncDef rectangle3dFunc[GHOST3D_NB_TOOLS] = {
    {"MSR", NULL, nullTool, "Move, scale, Rotate the Rectangle", NULL},
    {"", NULL, rectangle3dNullCallback, NULL, NULL},
    {"Pr", NULL, rectangle3dOkCallback, "Proceed", NULL},
    {"Ca", NULL, rectangle3dCancelCallback, "Cancel", NULL},
};

/* The panels of this module, in the order they are freed. */
static const struct {
  // Each row ties an id to its record and init function. Registration and release both walk this
  // table, so a panel added here is covered by both, and one left out by neither.
  paramsPanelId id;
  paramsPanelDef *panel;
  void (*init)(void);
} objectPanels[] = {
    {pnObjSel, &paramsObjSel, paramsObjSelInit},
    {pnPivot, &paramsPivot, paramsPivotInit},
    {pnCube, &paramsCube, paramsCubeInit},
    {pnThickCube, &paramsThickCube, paramsThickCubeInit},
    {pnCylinder, &paramsCylinder, paramsCylinderInit},
    {pnThickCylinder, &paramsThickCylinder, paramsThickCylinderInit},
    {pnSphere, &paramsSphere, paramsSphereInit},
    {pnThickSphere, &paramsThickSphere, paramsThickSphereInit},
    {pnGrid, &paramsGrid, paramsGridInit},
    {pnCone, &paramsCone, paramsConeInit},
    {pnThickCone, &paramsThickCone, paramsThickConeInit},
    {pnTorus, &paramsTorus, paramsTorusInit},
    {pnThickTorus, &paramsThickTorus, paramsThickTorusInit},
    {pnMesh, &paramsMesh, paramsMeshInit},
    {pnSdsMesh, &paramsSdsMesh, paramsSdsMeshInit},
    {pnMove, &paramsMove, paramsMoveInit},
    {pnRotate, &paramsRotate, paramsRotateInit},
    {pnScale, &paramsScale, paramsScaleInit},
    {pnUnifScale, &paramsUnifScale, paramsUnifScaleInit},
    {pnSds, &paramsSds, paramsSdsInit},
    {pn1Curve, &params1CurveObj, params1CurveObjInit},
    {pn2Curves, &params2CurvesObj, params2CurvesObjInit},
};

// The three tables are registered, but only the main one goes through modelerInitTools, whose
// result is returned. Registering the panels builds none of them: each init function is handed
// over to be called when its panel is needed.
int obj3dInitTools(void) {
  modelerRegisterToolTable(toolsObj3d, obj3dFunc, OBJ3D_NB_TOOLS);
  modelerRegisterToolTable(toolsEllipse3d, ellipse3dFunc, GHOST3D_NB_TOOLS);
  modelerRegisterToolTable(toolsRectangle3d, rectangle3dFunc, GHOST3D_NB_TOOLS);
  for (const auto &p : objectPanels) paramsRegisterPanel(p.id, p.panel, p.init, NULL);
  return modelerInitTools(OBJ3D_NB_TOOLS, obj3dFunc);
}

void paramsFreeObjects(void) {
  // The loop covers the whole table, including panels that were never opened and so never built.
  // The records themselves are static; what is released is what the panels hold.
  for (const auto &p : objectPanels) paramsPanelFree(p.panel);
}
