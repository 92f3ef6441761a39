/* The Edit menu's commands and the whole-selection commands of the Effects and Options menus: undo, typed transforms,
 * face orientation, cut, copy, paste, delete, unhiding faces, rebuilding, decimation and statistics. */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "3dobject.h"
#include "3drender.h"
#include "3dspeed.h"
#include "3deddraw.h"
#include "action3d.h"
#include "askstring.h"
#include "decimwin.h"
#include "meshface.h"
#include "modcmd.h"
#include "modcmdwin.h"
#include "modlog.h"
#include "3dmdcurv.h"
#include "3dmdcurvpt.h"
#include "3dmdtobj.h"
#include "objops.h"
#include "statwin.h"
#include "undo3d.h"
#include "zkbe_main.h"
#include "zkevents.h"
#include "zkmem.h"
#include "util.h"

/* The action ranges of the shape and curve tools, whose clipboard and
   deletion are their own. */
static int shapeAction(int action) { return action >= actionShapeSelect && action < actionShapeSelect + 16; }
// Each range covers sixteen consecutive action codes, so copy, paste and delete can settle which
// tool is active before they look at the object selection.
static int curveAction(int action) { return action >= actionCurve3dSelect && action < actionCurve3dSelect + 16; }

/* Objects, faces, vertices and edges: the selection kinds that name objects. */
static int objectKind(edit3dSelectKind kind) {
  // Any other kind answers 0, which makes copy and delete return with the clipboard and the scene
  // left as they were.
  return kind == selKindObject || kind == selKindFace || kind == selKindVertex || kind == selKindEdge;
}

/* The objects of the selection in list order: every entry's object with
   objects selected, else the first entry's object alone. */
#define FOR_SELECTED_OBJECTS(obj)                                                                                 \
  for (listDef *node_ = edit3d.selection; node_; node_ = edit3d.selectKind == selKindObject ? node_->next : NULL) \
    for (editObj3dDef *obj = ((selected3dDef *)node_->element)->obj; obj; obj = NULL)

/* --- undo --- */

int undo3dCallback(grObjDef *) {
  edit3dUndo(1);
  cmdReleaseQuickBar();
  return 1;
}

int redo3dCallback(grObjDef *) {
  cmdReleaseQuickBar();
  return 1;
}

int undo3dLevelCallback(grObjDef *) {
  edit3dUndoAskLevel();
  cmdReleaseQuickBar();
  return 1;
}

/* --- transforms --- */

void modeler3dTranslate(float dx, float dy, float dz) {
  // The undo step comes before the loop because a step of this kind holds the objects as they
  // were; recorded after it, the step would keep the moved state.
  edit3dAddUndo(UNDO_CHANGED, "Translate", 0);
  vector3d v = {dx, dy, dz};
  addVectorModelerLogFile("menu translate :", &v);
  // With a face, vertex or edge selected, the first entry's object is moved as a whole, not just
  // the part picked. An entry without an object is passed over.
  FOR_SELECTED_OBJECTS(obj) editObj3dTranslate(obj, dx, dy, dz);
  modelerUpdate();
}

void modeler3dRotate(int ax, int ay, int az) {
  edit3dAddUndo(UNDO_CHANGED, "Rotate", 0);
  vector3d v = {(float)ax, (float)ay, (float)az};
  addVectorModelerLogFile("menu rotate :", &v);
  vector3d pivot;
  // The pivot is computed once, before the first object turns, so that the selected objects share
  // one centre of rotation. Computed inside the loop, it could drift as the objects move.
  computeBarycenter(&pivot);
  FOR_SELECTED_OBJECTS(obj) editObj3dRotate(obj, ax, ay, az, &pivot);
  modelerUpdate();
}

void modeler3dScale(float sx, float sy, float sz) {
  edit3dAddUndo(UNDO_CHANGED, "Scale", 0);
  vector3d v = {sx, sy, sz};
  addVectorModelerLogFile("menu scale :", &v);
  vector3d pivot;
  // One pivot serves all the objects, as in the rotation, so a group is scaled about a common
  // point instead of each object about its own.
  computeBarycenter(&pivot);
  FOR_SELECTED_OBJECTS(obj) editObj3dScale(obj, sx, sy, sz, &pivot);
  modelerUpdate();
}

/* The values of a typed transform, one per axis. */
#define NB_TYPED 3

/* Asks the values under the title, each field starting at value. */
static void askThree(const char *title, const char *const prompts[NB_TYPED], const char *value,
                     askStringEntryDef entries[NB_TYPED]) {
  // The fields are filled before the dialog opens and the answers are read back from the same
  // entries, so an untouched field yields the neutral value its caller gave: 0 for a move or a
  // rotation, 1 for a scale.
  for (int i = 0; i < NB_TYPED; i++) {
    entries[i].prompt = prompts[i];
    strFormatBounded(entries[i].answer, sizeof entries[i].answer, "%s", value);
  }
  obj3dDialogs.askMultipleStrings(title, NB_TYPED, entries);
}

int translate3dCallback(grObjDef *) {
  static const char *const prompts[NB_TYPED] = {"dx :", "dy :", "dz :"};
  askStringEntryDef entries[NB_TYPED];
  askThree("Translate parameters", prompts, "0", entries);
  // atof reads text that does not start with a number as 0, so an emptied field leaves its axis
  // unmoved.
  modeler3dTranslate((float)atof(entries[0].answer), (float)atof(entries[1].answer), (float)atof(entries[2].answer));
  return 1;
}

int rotate3dCallback(grObjDef *) {
  static const char *const prompts[NB_TYPED] = {"around x :", "around y :", "around z :"};
  askStringEntryDef entries[NB_TYPED];
  askThree("Rotate parameters", prompts, "0", entries);
  // Angles are whole numbers: atoi stops at the decimal point, so "12.7" turns by 12.
  modeler3dRotate(atoi(entries[0].answer), atoi(entries[1].answer), atoi(entries[2].answer));
  return 1;
}

int scale3dCallback(grObjDef *) {
  static const char *const prompts[NB_TYPED] = {"x :", "y :", "z :"};
  askStringEntryDef entries[NB_TYPED];
  askThree("Scale parameters", prompts, "1", entries);
  modeler3dScale((float)atof(entries[0].answer), (float)atof(entries[1].answer), (float)atof(entries[2].answer));
  return 1;
}

int scaleXYZ3dCallback(grObjDef *) {
  float s = (float)atof(obj3dDialogs.askString("Scale", "Scale parameter", "1"));
  // A factor of 1 changes nothing, so it returns before an undo step is recorded. Accepting the
  // default answer takes this path.
  if (s == 1.0f) return 1;
  modeler3dScale(s, s, s);
  return 1;
}

int center3dCallback(grObjDef *) {
  edit3dAddUndo(UNDO_CHANGED, "Center", 0);
  vector3d pivot;
  computeBarycenter(&pivot);
  addVectorModelerLogFile("menu center :", &pivot);
  // Moving by the negated barycentre brings that point to the origin: a barycentre of (10, 0, -4)
  // gives a move of (-10, 0, 4). The objects get the same offset and so keep their places relative
  // to each other.
  FOR_SELECTED_OBJECTS(obj) editObj3dTranslate(obj, -pivot.x, -pivot.y, -pivot.z);
  modelerUpdate();
  return 1;
}

/* --- faces --- */

int invert3dCallback(grObjDef *) {
  edit3dAddUndo(UNDO_CHANGED, "Invert objects' faces", 0);
  addModelerLogFile("invert faces");
  // This call receives the whole edit state instead of one mesh, so it picks the objects to treat
  // itself, without the selection loop used by the neighbouring commands.
  invert3dFaces(&edit3d);
  modelerUpdate();
  return 1;
}

int fixNormal3dCallback(grObjDef *) {
  edit3dAddUndo(UNDO_CHANGED, "Fix faces normals", 0);
  addModelerLogFile("fix faces' normals");
  FOR_SELECTED_OBJECTS(obj) obj3dFixNormals(&obj->mesh);
  modelerUpdate();
  return 1;
}

int showAllFaces3dCallback(grObjDef *) {
  if (!edit3d.selection) return 1;
  // The count follows the rule of the selection loop: five selected objects log 5, but five
  // selected faces log 1, since only the first entry's object is treated.
  addIntModelerLogFile("edit : unhide faces of %d selected objects",
                       edit3d.selectKind == selKindObject ? nbElem(edit3d.selection) : 1);
  FOR_SELECTED_OBJECTS(obj) {
    // The flag is cleared on all the faces of the mesh, not only on those in the selection.
    for (int f = 0; f < obj->mesh.nbFaces; f++) obj->mesh.faces[f].hidden = 0;
  }
  modelerUpdate();
  return 1;
}

/* --- clipboard --- */

int copy3dCallback(grObjDef *) {
  if (shapeAction(edit3d.action)) {
    addModelerLogFile("menu copy of 2d shapes");
    edit3dFreeCopy();
    // The set is created even when no shape is chosen, so the clipboard may hold an empty set;
    // paste tests the shape count as well as the pointer for this reason.
    edit3d.copyShapes = newShape2dSet();
    /* the selection is newest first: the copies keep the order of choice */
    for (listDef *n = edit3d.selection; n; n = n->next) {
      const selected3dDef *entry = (selected3dDef *)n->element;
      if (entry->shape) shape2dSetAdd(edit3d.copyShapes, shape2dDup(entry->shape));
    }
  } else if (curveAction(edit3d.action)) {
    addModelerLogFile("menu copy of 3d curve");
    edit3dFreeCopy();
    // Without a current curve the clipboard becomes null, and a later paste with a curve tool then
    // returns without touching the scene.
    edit3d.copyCurve = edit3d.curve3d ? curve3dDup(edit3d.curve3d) : NULL;
  } else {
    // These checks come before the old copy is freed, so a copy with no object to take keeps the
    // earlier clipboard.
    if (!objectKind(edit3d.selectKind) || !edit3d.selection) return 1;
    editObj3dDef *first = ((selected3dDef *)edit3d.selection->element)->obj;
    if (!first) return 1;
    addIntModelerLogFile("menu copy of %d 3d objects", nbElem(edit3d.selection));
    edit3dFreeCopy();
    edit3d.copyObj = dupEditObj3dPrivateMaterials(first);
  }
  cmdReleaseQuickBar();
  return 1;
}

int past3dCallback(grObjDef *) {
  if (shapeAction(edit3d.action)) {
    if (!edit3d.copyShapes || edit3d.copyShapes->nbShapes == 0) return 1;
    addModelerLogFile("menu past of 2d shapes");
    if (!edit3d.shapeSet) edit3d.shapeSet = newShape2dSet();
    shape2dSetAddSet(edit3d.shapeSet, edit3d.copyShapes);
  } else if (curveAction(edit3d.action)) {
    if (!edit3d.copyCurve) return 1;
    addModelerLogFile("menu past of 3d curve");
    // A pasted curve replaces the current one instead of joining it. The scene gets a duplicate,
    // which leaves the clipboard ready for another paste.
    freeCurve3d(edit3d.curve3d);
    edit3d.curve3d = curve3dDup(edit3d.copyCurve);
  } else {
    // Objects are pasted only in object selection, because the selection is then replaced by an
    // entry for the new object and must agree with the current kind.
    if (!edit3d.copyObj || edit3d.selectKind != selKindObject) return 1;
    addModelerLogFile("menu past of 3d object");
    /* the clipboard's materials are its own: the copy shares the scene's */
    editObj3dDef *copy = dupEditObj3dPrivateMaterials(edit3d.copyObj);
    editObj3dShareMaterials(&edit3d, copy);
    // A copy taken from a hidden object is still shown once pasted.
    copy->visible = 1;
    addElem(&edit3d.objects, copy);
    // The copy is shifted on each axis by the distance from its centre to its maximum, so it does
    // not land exactly on the original: centre (5, 5, 5) and maximum (15, 10, 7) give a move of
    // (10, 5, 2). The clipboard object itself stays put, so a second paste lands where the first
    // did.
    editObj3dTranslate(copy, copy->max.local.x - copy->center.local.x, copy->max.local.y - copy->center.local.y,
                       copy->max.local.z - copy->center.local.z);
    edit3dEmptySelection(&edit3d);
    addElem(&edit3d.selection, newSelected3d(copy));
    // Unlike the steps for changed objects, this one is recorded after the edit, once the copy is
    // in the scene and is the sole selection.
    edit3dAddUndo(UNDO_ADDED, "Duplicate", 0);
  }
  cmdReleaseQuickBar();
  modelerUpdate();
  return 1;
}

int del3dCallback(grObjDef *) {
  if (shapeAction(edit3d.action)) {
    addModelerLogFile("menu del of 2d shapes");
    /* the point tools remove the chosen points, the others whole shapes */
    if (edit3d.action >= actionShapePointSelect && edit3d.action <= actionShapePointDel)
      curve2dDelPtCallback();
    else
      curve2dDelCallback();
  } else if (curveAction(edit3d.action)) {
    addModelerLogFile("menu del of 3d curve");
    curve3dDelPtCallback();
  } else {
    if (!objectKind(edit3d.selectKind) || !edit3d.selection) return 1;
    addIntModelerLogFile("menu del of %d 3d objects", nbElem(edit3d.selection));
    del3dObjCallback(NULL);
  }
  cmdReleaseQuickBar();
  return 1;
}

int cut3dCallback(grObjDef *object) {
  // The copy comes first because deletion removes what it reads; the clipboard holds a duplicate
  // and does not depend on the original afterwards.
  copy3dCallback(object);
  return del3dCallback(object);
}

/* --- rebuilding --- */

int reinit3dCallback(grObjDef *) {
  addIntModelerLogFile("reinit of %d 3d objects", nbElem(edit3d.selection));
  FOR_SELECTED_OBJECTS(obj) {
    // The order matters: the mesh is checked before data is rebuilt from it, and the object's
    // centre and maximum, which paste uses for its offset, are refreshed last.
    obj3dCheck(&obj->mesh);
    initObj3d(&obj->mesh);
    initSegObj3d(&obj->mesh, progress3dSeg);
    editObj3dCenterMax(obj);
  }
  cmdStateReset();
  modelerUpdate();
  return 1;
}

int decimation3dCallback(grObjDef *) {
  addIntModelerLogFile("decimation of %d 3d objects", nbElem(edit3d.selection));
  if (!edit3d.selection) return 1;
  editObj3dDef *obj = ((selected3dDef *)edit3d.selection->element)->obj;
  if (!obj) return 1;
  obj3dDef *result = decimationWinOpen(&obj->mesh);
  // Getting the object's own mesh back means there is no new mesh to apply, so no undo step is
  // recorded.
  if (result == &obj->mesh) return 1;
  /* the step holds the object as it was; the object keeps its node, so
     the step finds it again */
  edit3dAddUndo(UNDO_CHANGED, "Decimation", 0);
  // The object becomes a plain mesh, since its reduced faces no longer follow from any shape
  // parameters. This comes after the undo step, which therefore still holds the former kind.
  csg3dChangeId(CSG_MESH, 0, obj);
  obj3dMoveInto(&obj->mesh, result);
  // The segments and the extent described the old mesh, so both are rebuilt from the new one
  // before the redraw.
  initSegObj3d(&obj->mesh, NULL);
  editObj3dCenterMax(obj);
  modelerUpdate();
  return 1;
}

int stat3dCallback(grObjDef *) {
  // The statistics window receives the scene's whole object list, whatever is selected.
  stat3dWinOpen(edit3d.objects);
  modelerUpdate();
  return 1;
}

int doNothing(grObjDef *) { return 1; }

/* --- the rendering speed test --- */

#define SPEED_WIDTH 320
#define SPEED_HEIGHT 200
/* Microseconds between two looks at a held key. */
#define SPEED_KEY_WAIT 10000

/* Serves one redraw, then lets the key state change. */
static void speedKeyWait(void) {
  waitRedrawEvent(-1);
  usleep(SPEED_KEY_WAIT);
}

/* Shows each frame and serves one redraw; Escape ends the run, End toggles
   stepping one frame per press of the Right arrow. */
static int speedFrame(int, void *data) {
  // The flag lives in the caller, so stepping mode lasts from one frame to the next.
  int *singleStep = (int *)data;
  waitRedrawEvent(-1);
  if (edit3d.drawDepth == 8)
    blitCanvas(lib3d.canvas);
  else
    blitRaster(lib3d.raster);
  if (checkKey(grKeyEscape)) return 0;
  // The wait for the key's release makes one press toggle once; otherwise a held End would flip
  // the mode at each frame.
  if (checkKey(grKeyEnd)) {
    *singleStep = !*singleStep;
    while (checkKey(grKeyEnd)) speedKeyWait();
  }
  // The first wait holds the frame until Right goes down, the second until it comes up, so one
  // press advances one frame. Escape only breaks the wait here and is left to the next frame's
  // check.
  if (*singleStep) {
    while (!checkKey(grKeyRight) && !checkKey(grKeyEscape)) speedKeyWait();
    while (checkKey(grKeyRight)) speedKeyWait();
  }
  return 1;
}

int speed3dCallback(grObjDef *) {
  int steps = atoi(obj3dDialogs.askString("3d Speed Test", "Number of step :", "18"));
  int bits = atoi(obj3dDialogs.askString("Drawing mode", "8 bits / 32 bits mode :", "32"));
  listDef *meshes = NULL;
  // The list points at the meshes inside the scene's objects and does not own them; freeing it
  // after the run releases only the list.
  for (listDef *n = edit3d.objects; n; n = n->next) addElemAtEnd(&meshes, &((editObj3dDef *)n->element)->mesh);
  const light3dDef *light = edit3d.lights ? &((modelerLightDef *)edit3d.lights->element)->lightDef : NULL;
  // Only the camera's depth counts, without its sign: z at 150 or -150 gives a distance of 150.
  float distance = fabsf(edit3d.viewCamera.position.local.z);
  int singleStep = 0;
  int savedDepth = edit3d.drawDepth;
  // Any answer but 8 selects 32 bits, so 16 runs as 32. The frame callback reads this depth to
  // choose what to show, and the user's own depth is restored after the run.
  edit3d.drawDepth = bits == 8 ? 8 : 32;
  openBlitWindow(SPEED_WIDTH, SPEED_HEIGHT);
  speed3dResultDef result = speedTest3d(meshes, light, steps, bits, distance, shadedBackColor, speedFrame, &singleStep);
  closeBlitWindow();
  edit3d.drawDepth = savedDepth;
  freeList(&meshes);
  /* the run's own step: below one step counts as one, and at least a degree */
  addIntModelerLogFile("test speed, delta angle = %d", result.angleStep);
  char text[160];
  double seconds = result.milliseconds / 1000.0;
  // 18 frames in 500 milliseconds show as 36 per second; a run measured at 0 milliseconds shows 0
  // instead of dividing by zero.
  snprintf(text, sizeof text, "Nb Frame : %d\nTime : %g s\nNb/sec : %g\n", result.frames, seconds,
           result.milliseconds > 0 ? result.frames * 1000.0 / result.milliseconds : 0.0);
  modelerWarning("Speed", text, "Ok", NULL, NULL);
  return 1;
}
