/* The morph target tools: the four morph toolboxes, the "Morph" panel and the weight panels of the test step. */
#include "3dmdmorp.h"

#include <stdio.h>
#include <string.h>

#include "3dedfacs.h"
#include "3dedvtx.h"
#include "askstring.h"
#include "edit3d.h"
#include "list.h"
#include "modlog.h"
#include "toolframe.h"
#include "undo3d.h"
#include "util.h"
#include "zkmem.h"

// Runs the editing of morph targets, the named sets of vertex displacements of one object held in
// edit3d.morphObj. Control goes from the target list to a choice of faces, which gives a new
// target its vertices, then to vertex editing, whose OK turns the moved points into displacements.
// The test step shows one weight panel per target and blends them all into the mesh. Entering the
// editing step saves the mesh points, and its OK needs that copy. The hook below supplies the name
// prompt, so it can be replaced.
morph3dHooksDef morph3dHooks = {askString};

/* The vertex array of the morphed mesh when editing began, and its count. */
static point3dDef *morphSavedPoints;
static int morphSavedCount;
/* The weight panels (paramsMorphTargetDef), in target order. */
static listDef *paramsMorphTargetList;

/* The current target when it is one of the morphed object's. */
static morph3dTargetDef *currentTarget(void) {
  editObj3dDef *obj = edit3d.morphObj;
  if (!obj || !edit3d.morphTarget || !obj->morphTargets) return NULL;
  // The remembered target is accepted only if its pointer is still in the object's array, so a
  // target left over from another object yields NULL and is not dereferenced.
  for (int i = 0; i < obj->nbMorphTargets; i++)
    if (obj->morphTargets[i] == edit3d.morphTarget) return edit3d.morphTarget;
  return NULL;
}

// Pointer and count are reset together: a count of 0 makes the restoring loop of the editing OK
// run zero times.
static void freeSavedPoints(void) {
  if (morphSavedPoints) gFree(morphSavedPoints);
  morphSavedPoints = NULL;
  morphSavedCount = 0;
}

// Replaces any earlier copy, so entering the editing step again does not leak. It reads
// edit3d.morphObj without a test, so callers make sure there is one. An empty mesh leaves no copy
// and a count of 0.
static void savePoints(void) {
  freeSavedPoints();
  const obj3dDef *mesh = &edit3d.morphObj->mesh;
  if (mesh->nbPoints <= 0 || !mesh->points) return;
  morphSavedCount = mesh->nbPoints;
  morphSavedPoints = (point3dDef *)gMallocArray(morphSavedCount, sizeof(point3dDef));
  memcpy(morphSavedPoints, mesh->points, (size_t)morphSavedCount * sizeof(point3dDef));
}

// Grows the object's array by exactly one: two targets become a new array of three, the old
// pointers are copied, and the old array is freed only afterwards. The target goes into the last
// slot and becomes the current one. Pointers to the targets stay valid, but a saved pointer to the
// array does not.
static void appendTarget(editObj3dDef *obj, morph3dTargetDef *target) {
  int n = obj->nbMorphTargets;
  morph3dTargetDef **array = (morph3dTargetDef **)gMallocArray((n + 1), sizeof(morph3dTargetDef *));
  // The first target finds no array to copy from, hence the test.
  if (n > 0) memcpy(array, obj->morphTargets, (size_t)n * sizeof *array);
  array[n] = target;
  if (obj->morphTargets) gFree(obj->morphTargets);
  obj->morphTargets = array;
  obj->nbMorphTargets = n + 1;
  edit3d.morphTarget = target;
}

// Returns NULL when no prompt is installed, which the callers treat like an empty answer.
static const char *askName(void) {
  if (!morph3dHooks.askString) return NULL;
  return morph3dHooks.askString("Morphing Target", "Morphing Target name :", "");
}

/* The rest shape with the target at full strength, the start of editing. */
static int startEditing(morph3dTargetDef *shown) {
  obj3dDef *mesh = &edit3d.morphObj->mesh;
  // The reset comes first so that the target is added to the rest shape and not to whatever blend
  // the mesh shows. The strength 1.0 equals a weight of 100 in the test step. The points are saved
  // last, so the copy has the shape the user starts from.
  obj3dMorphReset(mesh);
  obj3dMorph(mesh, shown, 1.0f);
  savePoints();
  return toolEnterAction(actionMorphEdit);
}

/* --- the target list --- */

int morphingTargetAddCallback(grObjDef *) {
  editObj3dDef *obj = edit3d.morphObj;
  const char *name = obj ? askName() : NULL;
  // Without an object, or with no name given, no target is made and the list step is entered
  // again.
  if (!name || !name[0]) return toolEnterAction(actionMorph);
  appendTarget(obj, newMorph3dTarget(NULL, name));
  // The faces are chosen on the rest shape, free of any blend left from the other targets.
  obj3dMorphReset(&obj->mesh);
  return toolEnterAction(actionMorphFaceSelect);
}

int morphingTargetDupCallback(grObjDef *) {
  morph3dTargetDef *source = currentTarget();
  if (!source) return toolEnterAction(actionMorph);
  // The copy becomes the current target here, so the edits go to it, while the source only
  // supplies the starting shape.
  appendTarget(edit3d.morphObj, morph3dTargetDup(source));
  /* the copy starts from the source at full strength, as Edit shows it:
     from the weighted blend, a copy made with the weights at 0 would lose
     every displacement of its source */
  return startEditing(source);
}

int morphingTargetRmCallback(grObjDef *) { return toolEnterAction(actionMorphFaceSelect); }

int morphingTargetNameCallback(grObjDef *) {
  morph3dTargetDef *target = currentTarget();
  if (target) {
    const char *name = askName();
    // With no name given the target keeps its old one and the current action is left as it is.
    if (!name || !name[0]) return 1;
    // The new name is duplicated before the old one is freed, so the prompt's text is read while
    // every string involved is still alive.
    char *copy = gStrdup(name);
    if (target->name) gFree(target->name);
    target->name = copy;
  }
  return toolEnterAction(actionMorph);
}

int morphingTargetEditCallback(grObjDef *) {
  morph3dTargetDef *target = currentTarget();
  if (!target) return toolEnterAction(actionMorph);
  return startEditing(target);
}

int morphingTargetPlayCallback(grObjDef *) { return toolEnterAction(actionMorphPlay); }

int morphingTargetOkCallback(grObjDef *) {
  // The mesh must go back to its rest shape before morphObj is cleared, because afterwards nothing
  // here leads to it.
  if (edit3d.morphObj) obj3dMorphReset(&edit3d.morphObj->mesh);
  freeSavedPoints();
  edit3d.morphObj = NULL;
  edit3d.morphTarget = NULL;
  return toolEnterAction(actionObjSelect);
}

int morphSpacerCallback(grObjDef *) {
  edit3dFirstFunc();
  return 1;
}

/* --- the face choice --- */

static int setSubAction(int action, int sub) {
  // The sub-action is stored first so that it is already in place when the action is entered.
  edit3d.morphAction = sub;
  return toolEnterAction(action);
}

int morphingTargetFaceSelCallback(grObjDef *) { return setSubAction(actionMorphFaceSelect, actionFaceSelect); }
int morphingTargetFaceRecSelCallback(grObjDef *) { return setSubAction(actionMorphFaceSelect, actionFaceRectSelect); }

int morphingTargetFaceOkCallback(grObjDef *) {
  editObj3dDef *obj = edit3d.morphObj;
  if (!obj) return toolEnterAction(actionObjSelect);
  morph3dTargetDef *target = currentTarget();
  obj3dDef *mesh = &obj->mesh;
  // Without a current target the loop does not run, yet the points are still saved and the editing
  // step is entered.
  for (listDef *n = edit3d.selection; n && target; n = n->next) {
    const selected3dDef *entry = (const selected3dDef *)n->element;
    // Entries of other objects, and entries for which no face index is found, give -1 and are
    // passed over.
    int f = entry->obj == obj ? ed3dFaceIndexOf(entry) : -1;
    if (f < 0) continue;
    const face3dDef *face = &mesh->faces[f];
    for (int k = 0; k < face->nbPoints; k++) {
      int v = face->points[k];
      // A vertex is handed over once per selected face that uses it: two quads sharing an edge
      // give 8 calls for 6 vertices. Indices outside the mesh are skipped.
      if (v >= 0 && v < mesh->nbPoints) morph3dTargetAddVertex(target, v, &mesh->points[v]);
    }
  }
  savePoints();
  return toolEnterAction(actionMorphEdit);
}

/* --- target editing --- */

int morphingTargetEditSelCallback(void) { return setSubAction(actionMorphEdit, actionVertexSelect); }
int morphingTargetEditRecSelCallback(void) { return setSubAction(actionMorphEdit, actionVertexRectSelect); }
int morphingTargetEditMoveCallback(void) { return setSubAction(actionMorphEdit, actionVertexMove); }

int morphingTargetEditGrabCallback(void) {
  // An unset or negative radius would leave nothing to grab, so it is replaced by 10; a positive
  // one is kept from the last use.
  if (edit3d.grabRadius <= 0) edit3d.grabRadius = 10;
  addFfvalModelerLogFile("vertex: grab radius=%g", edit3d.grabRadius);
  return setSubAction(actionMorphEdit, actionVertexGrab);
}

/* The plane-bound moves pick their plane first; the picking's OK comes
   back to target editing with the kept vertices. */
static int pickPlane(const char *logLine, int sub) {
  // The code below reads the first selected entry, so an empty selection has to leave here.
  if (!edit3d.selection) return 1;
  edit3d.guideObj = NULL;
  // An older saved selection is freed before its pointer is overwritten, or its entries would be
  // lost.
  freeListAndElems(&edit3d.savedSelection, freeSelectedElem);
  edit3d.savedSelection = edit3d.selection;
  // The list was moved, not copied. Clearing the pointer leaves savedSelection as its single owner
  // and lets the next line begin a new list.
  edit3d.selection = NULL;
  // The picking starts with one entry that names the object of the first selected vertex.
  addElem(&edit3d.selection, newSelected3d(((selected3dDef *)edit3d.savedSelection->element)->obj));
  addModelerLogFile(logLine);
  // These fields carry the way back: the pending action returns to target editing and the
  // sub-action selects the move to run there. They are set before the picking action is entered.
  edit3d.pendingAction = actionMorphEdit;
  edit3d.morphAction = sub;
  edit3d.selectKind = selKindFace;
  return toolEnterAction(actionPlanePickFace);
}

int morphingTargetEditFaceMoveCallback(void) {
  return pickPlane("vertex : open move on face", actionVertexMoveParallel);
}
int morphingTargetEditNormalMoveCallback(void) {
  return pickPlane("vertex : open move along face normal", actionVertexMoveNormal);
}

/* Scaling and rotation need two vertices; else the selection tool. */
static int twoVertexTool(const char *undoLabel, void (*init)(void), int sub) {
  if (nbElem(edit3d.selection) > 1) {
    // The undo step is recorded before the init function and the tool run, so it holds the
    // vertices as they were.
    edit3dAddUndo(UNDO_CHANGED, undoLabel, actionVertexSelect);
    init();
    return setSubAction(actionMorphEdit, sub);
  }
  return setSubAction(actionMorphEdit, actionVertexSelect);
}

int morphingTargetEditScaleCallback(void) {
  return twoVertexTool("Scale vertices", ed3ddrawVertexScaleInit, actionVertexScale);
}
int morphingTargetEditRotateCallback(void) {
  return twoVertexTool("Rotate vertices", ed3ddrawVertexRotateInit, actionVertexRotate);
}

int morphingTargetEditOkCallback(grObjDef *) {
  editObj3dDef *obj = edit3d.morphObj;
  if (!obj) return toolEnterAction(actionObjSelect);
  obj3dDef *mesh = &obj->mesh;
  /* vertices added or removed meanwhile: only those both arrays have */
  int count = mesh->nbPoints < morphSavedCount ? mesh->nbPoints : morphSavedCount;
  // Only the world part is put back from the copy made when editing began; the local part keeps
  // the user's edits. The displacements below are taken between the two, so this must run first.
  for (int i = 0; i < count; i++) mesh->points[i].world = morphSavedPoints[i].world;
  freeSavedPoints();
  morph3dTargetDef *target = currentTarget();
  for (int k = 0; target && k < target->nbVertices; k++) {
    int v = target->vertexIndexes[k];
    // An index the mesh no longer has is skipped and its displacement stays as it was.
    if (v < 0 || v >= mesh->nbPoints) continue;
    const point3dDef *p = &mesh->points[v];
    // The displacement is the difference between the edited local position and the restored world
    // position, so a vertex the user brought back to that position gets zero.
    vectorSub(&target->displacements[k].local, &p->local, &p->world);
  }
  return toolEnterAction(actionMorph);
}

/* --- the test --- */

int morphingTargetPlayOkCallback(grObjDef *) {
  // The weight panels belong to the test step and go away with it; entering the step again can
  // then build them for the current set of targets.
  paramsMorphTargetFree();
  return toolEnterAction(actionMorph);
}

/* --- tables --- */

static int editSelTool(grObjDef *) { return morphingTargetEditSelCallback(); }
static int editRecSelTool(grObjDef *) { return morphingTargetEditRecSelCallback(); }
static int editMoveTool(grObjDef *) { return morphingTargetEditMoveCallback(); }
static int editGrabTool(grObjDef *) { return morphingTargetEditGrabCallback(); }
static int editFaceMoveTool(grObjDef *) { return morphingTargetEditFaceMoveCallback(); }
static int editNormalMoveTool(grObjDef *) { return morphingTargetEditNormalMoveCallback(); }
static int editScaleTool(grObjDef *) { return morphingTargetEditScaleCallback(); }
static int editRotateTool(grObjDef *) { return morphingTargetEditRotateCallback(); }

toolFuncDef morphing3dFunc[MORPHING3D_TOOLS] = {
    {NULL, NULL, emptyCallback, NULL, NULL},
    {NULL, NULL, morphingTargetEditCallback, "Edit the selected Morphing target", "morphEdit"},
    {NULL, NULL, morphingTargetAddCallback, "Add a new Morphing target", "morphAdd"},
    {NULL, NULL, morphingTargetDupCallback, "Duplicate the selected Morphing target", "morphDup"},
    {NULL, NULL, morphingTargetRmCallback, "Remove the selected Morphing target", "morphRm"},
    {NULL, NULL, morphSpacerCallback, NULL, NULL},
    {"Nme", NULL, morphingTargetNameCallback, "Set the name of the selected Morphing target", "morphName"},
    {"Icn", NULL, emptyCallback, "Set the icon of the selected Morphing target", "morphIcon"},
    {NULL, NULL, morphingTargetPlayCallback, "Test the Morphing targets", "morphPlay"},
    {NULL, NULL, morphSpacerCallback, NULL, NULL},
    {NULL, NULL, morphingTargetOkCallback, "Return to the modeling tools", "morphOk"},
};

toolFuncDef morphing3dFaceFunc[MORPHING3D_FACE_TOOLS] = {
    {NULL, NULL, morphingTargetFaceSelCallback, "Select faces One by one", "faceSelect"},
    {NULL, NULL, morphingTargetFaceRecSelCallback, "Select faces by rectangles", "faceRectSel"},
    {NULL, NULL, morphingTargetFaceOkCallback, "Morphing target Faces selected", "morphFaceOk"},
};

toolFuncDef morphing3dEditFunc[MORPHING3D_EDIT_TOOLS] = {
    {NULL, NULL, editSelTool, "Select vertices One by one", "vtxSelect"},
    {NULL, NULL, editRecSelTool, "Select vertices by rectangles", "vtxRectSel"},
    {NULL, NULL, editMoveTool, "Move selected vertices", "vtxMove"},
    {NULL, NULL, editGrabTool, "Grab selected vertices", "vtxGrab"},
    {NULL, NULL, editFaceMoveTool, "Move selected vertices parallel to a plane", "vtxParallel"},
    {NULL, NULL, editNormalMoveTool, "Move selected vertices perpendicularly to a plane", "vtxOrtho"},
    {NULL, NULL, editScaleTool, "Scale selected vertices", "vtxScale"},
    {NULL, NULL, editRotateTool, "Rotate selected vertices", "vtxRotate"},
    {NULL, NULL, morphingTargetEditOkCallback, "Morphing target Edited", "morphEditOk"},
};

toolFuncDef morphing3dPlayFunc[MORPHING3D_PLAY_TOOLS] = {
    {NULL, NULL, emptyCallback, NULL, NULL},
    {NULL, NULL, morphingTargetPlayOkCallback, "Return to morphing target Edition", "morphPlayOk"},
};

/* --- the "Morph" panel --- */

static paramsPanelDef paramsMorph;
static promptDef objNamePrompt, namePrompt, countPrompt;
static inputDef objName, targetName, vertexCount;

void paramsMorphInit(void) {
  if (paramsMorph.built) return;
  // The object name and the vertex count are read-only. The target name is the one field that can
  // be typed in, so it alone gets a change callback below.
  const paramsCellDef cells[1 * 6] = {
      paramsPromptCell(&objNamePrompt, "objObjName :"),
      paramsCellReadOnly(paramsDisplayCell(&objName, pfMorphObjName, 80, 20)),
      paramsPromptCell(&namePrompt, "name :"),
      paramsDisplayCell(&targetName, pfMorphName, 80, 20),
      paramsPromptCell(&countPrompt, "NumVertices :"),
      paramsCellReadOnly(paramsDisplayCell(&vertexCount, pfMorphNumVertices, 80, 20)),
  };
  paramsPanelBuild(&paramsMorph, "Morph", 1, 6, cells);
  targetName.changeCallback = paramsMorphNameCallback;
}

void paramFreeMorph(void) { paramsPanelFree(&paramsMorph); }

/* Program end in morph mode: what the mode still holds. */
static void freeMorphExtra(void) {
  paramsMorphTargetFree();
  freeSavedPoints();
}

int paramsMorphNameCallback(grObjDef *) {
  morph3dTargetDef *target = currentTarget();
  if (!target) return 1;
  // Unlike the naming tool, the panel accepts an empty text, so a target's name can be cleared
  // here. The copy is made before the old name is freed.
  char *copy = gStrdup(targetName.text);
  if (target->name) gFree(target->name);
  target->name = copy;
  return 1;
}

/* --- the weight panels --- */

paramsMorphTargetDef *paramsMorphTargetNew(morph3dTargetDef *target) {
  paramsMorphTargetDef *rec = (paramsMorphTargetDef *)gMalloc((int)sizeof(paramsMorphTargetDef));
  // The record embeds its panel, prompt and input, which start out zeroed before the builder fills
  // them in.
  memset(rec, 0, sizeof *rec);
  rec->target = target;
  // The title is a bounded copy, so a long name is cut and a later renaming does not change the
  // panel. A target without a name gets an empty title.
  strCopyBounded(rec->title, target->name ? target->name : "", sizeof rec->title);
  const paramsCellDef cells[1 * 2] = {
      paramsPromptCell(&rec->prompt, "Percentage :"),
      paramsIntCell(&rec->input, -1, "0", 80, 20, paramsMorphTargetInputCallback),
  };
  // The panel is built around widgets inside the record, so the record must stay at its address
  // until the panel is freed.
  paramsPanelBuild(&rec->panel, rec->title, 1, 2, cells);
  rec->input.reformat = 1;
  return rec;
}

void paramsMorphTargetInit(void) {
  editObj3dDef *obj = edit3d.morphObj;
  // An existing list is kept as it is: targets added later get a panel only after
  // paramsMorphTargetFree and a new call.
  if (paramsMorphTargetList || !obj || !obj->morphTargets) return;
  for (int i = 0; i < obj->nbMorphTargets; i++)
    if (obj->morphTargets[i]) addElemAtEnd(&paramsMorphTargetList, paramsMorphTargetNew(obj->morphTargets[i]));
}

void paramsMorphTargetAddToParams(void) {
  if (!params) return;
  for (listDef *n = paramsMorphTargetList; n; n = n->next)
    containerAdd(params, &((paramsMorphTargetDef *)n->element)->panel.drop);
}

void paramsMorphTargetUpdate(void) {
  editObj3dDef *obj = edit3d.morphObj;
  if (!paramsMorphTargetList || !obj) return;
  for (listDef *n = paramsMorphTargetList; n; n = n->next) {
    paramsMorphTargetDef *rec = (paramsMorphTargetDef *)n->element;
    // The input holds whole numbers, so the cast drops the fraction: a weight of 37.5 is shown as
    // 37, while the blend below still uses the target's own weight.
    rec->input.value = (int)rec->target->weight;
    rec->input.reformat = 1;
  }
  // The blend is rebuilt from the rest shape each time; without the reset, repeated calls would
  // pile up displacements. Weights of 50 and 25 add the two targets at strengths 0.5 and 0.25.
  obj3dMorphReset(&obj->mesh);
  for (int i = 0; i < obj->nbMorphTargets; i++)
    if (obj->morphTargets[i]) obj3dMorph(&obj->mesh, obj->morphTargets[i], obj->morphTargets[i]->weight / 100);
}

static void paramsMorphTargetFreeOne(void *element) {
  paramsMorphTargetDef *rec = (paramsMorphTargetDef *)element;
  // The panel lies inside the record, so it is released before the record. The target is not
  // touched, as it belongs to the object.
  paramsPanelFree(&rec->panel);
  gFree(rec);
}

void paramsMorphTargetFree(void) {
  if (!paramsMorphTargetList) return;
  /* the area must not keep pointers to them; the next rebuild restacks */
  if (params) containerRemoveAll(params);
  freeListAndElems(&paramsMorphTargetList, paramsMorphTargetFreeOne);
}

int paramsMorphTargetInputCallback(grObjDef *input) {
  for (listDef *n = paramsMorphTargetList; n; n = n->next) {
    paramsMorphTargetDef *rec = (paramsMorphTargetDef *)n->element;
    // The shared callback finds its target by the address of the input, since each record embeds
    // its own.
    if (input != &rec->input) continue;
    // The weight is stored before the update, which reads all the weights back into the inputs and
    // blends the mesh from them.
    rec->target->weight = (float)rec->input.value;
    paramsAskRedraw();
    paramsMorphTargetUpdate();
    modelerUpdate();
    break;
  }
  return 1;
}

// Hands out the list itself, not a copy: the records stay owned here, and the pointer is stale
// after paramsMorphTargetFree.
listDef *paramsMorphTargetPanels(void) { return paramsMorphTargetList; }

int morphInitTools(void) {
  paramsRegisterPanel(pnMorph, &paramsMorph, paramsMorphInit, freeMorphExtra);
  modelerRegisterToolTable(toolsMorphing3d, morphing3dFunc, MORPHING3D_TOOLS);
  modelerRegisterToolTable(toolsMorphing3dEdit, morphing3dEditFunc, MORPHING3D_EDIT_TOOLS);
  modelerRegisterToolTable(toolsMorphing3dFace, morphing3dFaceFunc, MORPHING3D_FACE_TOOLS);
  modelerRegisterToolTable(toolsMorphing3dPlay, morphing3dPlayFunc, MORPHING3D_PLAY_TOOLS);
  modelerInitTools(MORPHING3D_TOOLS, morphing3dFunc);
  modelerInitTools(MORPHING3D_EDIT_TOOLS, morphing3dEditFunc);
  modelerInitTools(MORPHING3D_FACE_TOOLS, morphing3dFaceFunc);
  return modelerInitTools(MORPHING3D_PLAY_TOOLS, morphing3dPlayFunc);
}
