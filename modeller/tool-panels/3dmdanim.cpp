/* The skeleton and animation tools: toolboxes, bone panels, per-bone joint panels, the "bone weighting" dialog and the
 * play loop. */
#include "3dmdanim.h"

#include <limits.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "3dedanim.h"
#include "3dedik.h"
#include "3dmdjoint.h"
#include "askstring.h"
#include "grcontainer.h"
#include "grframe.h"
#include "toolframe.h"
#include "zkmem.h"
#include "zksys.h"

/* The view with the keyboard focus is the current one. */
static ed3dDrawDef *focusViewDraw(void) { return ed3dFocusView ? ed3ddrawOf(ed3dFocusView) : NULL; }

// Each hook is tested for NULL before it is called, so a host may leave any of them out. Without
// askString the presets are taken, and without a clock the time stays 0.
anim3dHooksDef anim3dHooks = {askString, askArray, articulation3dWinOpen, NULL, NULL, focusViewDraw, getTime};

/* --- shared steps --- */

/* The action change followed by the full refresh. */
static int enterAndRefresh(int action) {
  toolEnterAction(action);
  modelerUpdate();
  return 1;
}

// A NULL answer and a missing hook both give the preset, so callers cannot tell that a dialog was
// dismissed: they carry on with the default, as a new sequence does with the name "seq".
static const char *ask(const char *title, const char *prompt, const char *preset) {
  const char *answer = anim3dHooks.askString ? anim3dHooks.askString(title, prompt, preset) : NULL;
  return answer ? answer : preset;
}

// Tools that work on one bone take the first selection entry and ignore the rest. The result is
// NULL for an empty selection and for an entry that holds no bone, so callers must test it.
static bone3dDef *firstBone(void) {
  return edit3d.selection ? ((selected3dDef *)edit3d.selection->element)->bone : NULL;
}

// The index is checked against the list at each call, so one left over from a removed sequence
// gives NULL rather than a bad read. A result that is not NULL also proves that edit3d.animObj is
// set, which callers rely on when they use it untested.
static sequence3dDef *currentSequence(void) {
  editObj3dDef *obj = edit3d.animObj;
  if (!obj || !obj->sequences) return NULL;
  int i = edit3d.sequenceIndex;
  return i >= 0 && i < obj->sequences->nbSequences ? obj->sequences->sequences[i] : NULL;
}

// A keyframeIndex of -1 means that no stored keyframe is chosen. It gives NULL here, and
// posEdit3dEndCallback reads it as a request to add a new one.
static keyframeDef *currentKeyframe(void) {
  sequence3dDef *sequence = currentSequence();
  int i = edit3d.keyframeIndex;
  return sequence && i >= 0 && i < sequence->nbKeyframes ? sequence->keyframes[i] : NULL;
}

/* The rest shape lives in the world positions while a pose is shown. */
static void saveRestShape(void) {
  editObj3dDef *obj = edit3d.animObj;
  if (!obj) return;
  for (int i = 0; i < obj->mesh.nbPoints; i++) obj->mesh.points[i].world = obj->mesh.points[i].local;
}

// Undoes a pose. It needs an earlier saveRestShape on the same object, because whatever is in the
// world positions becomes the shape. The normals are computed again since those at hand belong to
// the posed mesh.
static void restoreRestShape(void) {
  editObj3dDef *obj = edit3d.animObj;
  if (!obj) return;
  for (int i = 0; i < obj->mesh.nbPoints; i++) obj->mesh.points[i].local = obj->mesh.points[i].world;
  initObj3dNormal(&obj->mesh);
}

// Deforms the mesh itself, so the rest shape must have been put aside by saveRestShape before the
// first pose. Without an object or a keyframe the mesh stays as it is.
static void poseBy(keyframeDef *keyframe) {
  if (edit3d.animObj && keyframe) keyframeSetPos(keyframe, &edit3d.animObj->mesh, &matrixUnit);
}

// Takes ownership of the keyframe given. The old one is freed first, so the argument must not be
// edit3d.keyframe itself; callers pass a new keyframe, a duplicate or NULL.
static void replacePoseKeyframe(keyframeDef *keyframe) {
  freeKeyframe(edit3d.keyframe);
  edit3d.keyframe = keyframe;
}

static void emptyClipboard(void) {
  freeKeyframe(edit3d.keyframeCopy);
  edit3d.keyframeCopy = NULL;
}

static void toggleShowBones(void) {
  ed3dDrawDef *view = anim3dHooks.currentView ? anim3dHooks.currentView() : NULL;
  if (view) view->showBones = !view->showBones;
}

/* --- bone toolbox --- */

static int startBoneAction(int action) {
  // Reports the click as handled whatever ed3ddrawAnimStart returns, unlike posEdit3dKCallback,
  // which skips its refresh when that call gives 0.
  ed3ddrawAnimStart(action);
  return 1;
}

int anim3dSelectCallback(grObjDef *) { return startBoneAction(actionBoneSelect); }
int anim3dEditCallback(grObjDef *) { return startBoneAction(actionBoneMove); }
int anim3dAddBoneCallback(grObjDef *) { return startBoneAction(actionBoneAdd); }
int anim3dAttachCallback(grObjDef *) { return startBoneAction(actionBoneAttach); }
int anim3dWeightCallback(grObjDef *) { return startBoneAction(actionBoneWeight); }
int anim3dAttachBonesCallback(grObjDef *) { return toolEnterAction(actionBoneVertexRectSelect); }

// The root, which has no father, is left in place, and so is the skeleton when no bone is
// selected. In each case the tool ends in bone selection.
int anim3dDelBonesCallback(void) {
  bone3dDef *bone = firstBone();
  editObj3dDef *obj = edit3d.animObj;
  if (bone && obj && bone->father) {
    bone3dDef *father = bone->father;
    /* nothing may keep pointing at the bone or its joints */
    paramsSkeletonAnimFree();
    // The pose and the clipboard keyframes are held by edit3d and not by the object, so they are
    // cleared of the bone here, while it still exists.
    keyframeDropBone(edit3d.keyframe, bone);
    keyframeDropBone(edit3d.keyframeCopy, bone);
    editObj3dDelBone(obj, bone);
    // The selection moves up to the father, so it does not name the removed bone. The old pointer
    // is just compared here, not followed. If the father was selected too, he is then in the list
    // twice.
    for (listDef *n = edit3d.selection; n; n = n->next) {
      selected3dDef *entry = (selected3dDef *)n->element;
      if (entry->bone == bone) entry->bone = father;
    }
    modelerUpdate();
  }
  return toolEnterAction(actionBoneSelect);
}

int anim3dArticulationCallback(grObjDef *) {
  bone3dDef *bone = firstBone();
  if (bone && anim3dHooks.articulationWinOpen) anim3dHooks.articulationWinOpen(bone);
  return toolEnterAction(actionBoneSelect);
}

int anim3dSequenceCallback(grObjDef *) {
  editObj3dDef *obj = edit3d.animObj;
  // Bones may have been added or removed since the keyframes were made, so their joints are
  // matched to the present skeleton before the sequences are edited.
  if (obj && obj->sequences && obj->bones) sequences3dUpdateJoints(obj->sequences, obj->bones);
  return enterAndRefresh(actionSequenceEdit);
}

int anim3dPosEditCallback(grObjDef *) {
  editObj3dDef *obj = edit3d.animObj;
  if (obj && obj->bones) {
    // The order matters: the rest shape has to be saved before poseBy moves the points, or the
    // posed shape would be saved as the rest shape.
    replacePoseKeyframe(newKeyframe(obj->bones));
    saveRestShape();
    poseBy(edit3d.keyframe);
  }
  // posEdit3dEndCallback reads this to know where to go back to. With actionBoneSelect it also
  // restores the rest shape there, which it does not do on the way back to the keyframe toolbox.
  edit3d.pendingAction = actionBoneSelect;
  toolEnterAction(actionPoseEdit);
  modelerUpdate();
  return 1;
}

int animation3dNullCallback(grObjDef *) {
  edit3dFirstFunc();
  return 1;
}

/* --- vertex-weight toolbox and the "bone weighting" dialog --- */

int animWeightSelectCallback(grObjDef *) { return toolEnterAction(actionBoneVertexRectSelect); }

// Also the way out of animWeightOkCallback. The selection kind is put back to bones, because the
// weight tools pick vertices.
int animWeightCancelCallback(grObjDef *) {
  edit3d.action = actionBoneSelect;
  edit3d.selectKind = selKindBone;
  modelerChangeAction();
  return 1;
}

/* The position of the vertex among the bone's attached ones, -1. */
static int attachedAt(const bone3dDef *bone, int vertex) {
  for (int k = 0; k < bone->nbVertices; k++)
    if (bone->vertexIndexes[k] == vertex) return k;
  return -1;
}

// Sets the weight of the selected vertices for this one bone, attaching those that are not
// attached yet; weight 0 detaches them instead. The weights the same vertices have on other bones
// are neither read nor scaled.
void animWeightBone(bone3dDef *bone, const int *selected, int nbSelected, float w) {
  if (w == 0) {
    // The kept entries are moved down in place. Vertices 4, 7, 9 with 7 selected become 4, 9 and
    // kept ends at 2. The write position is at most k, so no entry is overwritten before it has
    // been read. The arrays keep their allocated size.
    int kept = 0;
    for (int k = 0; k < bone->nbVertices; k++) {
      int chosen = 0;
      for (int s = 0; s < nbSelected && !chosen; s++) chosen = selected[s] == bone->vertexIndexes[k];
      if (chosen) continue;
      bone->vertexIndexes[kept] = bone->vertexIndexes[k];
      bone->weights[kept++] = bone->weights[k];
    }
    bone->nbVertices = kept;
    return;
  }
  // New vertices are counted first so that the arrays grow once. With 3 attached and 2 selected,
  // one of them attached already, added is 1 and count is 4.
  int added = 0;
  for (int s = 0; s < nbSelected; s++) added += attachedAt(bone, selected[s]) < 0;
  if (added) {
    const int count = bone->nbVertices + added;
    bone->vertexIndexes = (int *)gReallocArray(bone->vertexIndexes, count, sizeof(int));
    bone->weights = (float *)gReallocArray(bone->weights, count, sizeof(float));
    bone->maxVertices = count;
  }
  for (int s = 0; s < nbSelected; s++) {
    // The search also covers entries appended earlier in this loop, so a vertex listed twice gets
    // one entry and the appends stay within the room counted above.
    int k = attachedAt(bone, selected[s]);
    if (k < 0) {
      k = bone->nbVertices++;
      bone->vertexIndexes[k] = selected[s];
    }
    bone->weights[k] = w;
  }
}

/* The selected vertices of the mesh in selection order, each once. */
static int *selectedVertices(int nbPoints, int *count) {
  // The selection length is the upper bound for the result, since entries can be dropped but not
  // added. At least one element is allocated even for an empty selection. The caller frees the
  // array.
  int n = nbElem(edit3d.selection);
  int *indexes = (int *)gMallocArray((n > 0 ? n : 1), sizeof(int));
  unsigned char *seen = (unsigned char *)gMalloc(nbPoints > 0 ? nbPoints : 1);
  memset(seen, 0, nbPoints > 0 ? nbPoints : 1);
  *count = 0;
  for (listDef *node = edit3d.selection; node; node = node->next) {
    int v = ((selected3dDef *)node->element)->index;
    // Selection entries without a valid vertex index are passed over, and so are repeats, for
    // which seen holds one byte per mesh point.
    if (v < 0 || v >= nbPoints || seen[v]) continue;
    seen[v] = 1;
    indexes[(*count)++] = v;
  }
  gFree(seen);
  return indexes;
}

static float meanSelectedWeight(const bone3dDef *bone, const int *selected, int nbSelected) {
  double sum = 0;
  int n = 0;
  for (int s = 0; s < nbSelected; s++) {
    int k = attachedAt(bone, selected[s]);
    if (k < 0) continue;
    sum += bone->weights[k];
    n++;
  }
  return n ? (float)(sum / n) : 0.0f;
}

// Shows one row per bone with its name and the mean weight of the selected vertices, then applies
// each row the user changed to all of them. It ends through animWeightCancelCallback whether or
// not the dialog was accepted.
int animWeightOkCallback(grObjDef *) {
  editObj3dDef *obj = edit3d.animObj;
  listDef *bones = obj && obj->bones ? bone3dToList(obj->bones) : NULL;
  const int n = nbElem(bones);
  // Without bones there is no array, and the dialog is skipped.
  arrayDef *array = n ? makeArray(n, 2, 80, inputHeight() - 2) : NULL;
  if (array) {
    int nbSelected = 0;
    int *selected = selectedVertices(obj->mesh.nbPoints, &nbSelected);
    char **shown = (char **)gMallocArray(n, sizeof(char *));
    int row = 0;
    for (listDef *node = bones; node; node = node->next, row++) {
      const bone3dDef *bone = (const bone3dDef *)node->element;
      char text[32];
      snprintf(text, sizeof text, "%g", meanSelectedWeight(bone, selected, nbSelected));
      arraySetText(array, 0, row, bone->name ? bone->name : "");
      arraySetText(array, 1, row, text);
      // The printed text is kept, not the number, because %g rounds to six digits: a mean of one
      // third shows as 0.333333, and reading that back would look like a change.
      shown[row] = gStrdup(text);
    }
    const int width = array->columns * array->cellWidth + 10, height = array->rows * array->cellHeight + 10;
    if (anim3dHooks.askArray && anim3dHooks.askArray("bone weighting", width, height, array)) {
      row = 0;
      for (listDef *node = bones; node; node = node->next, row++) {
        const arrayCellDef *cell = arrayCell(array, 1, row);
        const char *text = cell && cell->text ? cell->text : "";
        /* a row left as shown keeps its weights: applying the shown mean
           again would flatten each vertex's own weight and attach every
           selected vertex to the bone only because OK was pressed */
        if (strcmp(text, shown[row]) == 0) continue;
        // atof reads an empty or non-numeric text as 0, and weight 0 detaches: clearing a cell
        // removes the selected vertices from that bone.
        animWeightBone((bone3dDef *)node->element, selected, nbSelected, (float)atof(text));
      }
      // Reached when the dialog was accepted, even if no row changed. After a dismissed dialog
      // this step is skipped.
      edit3dEmptySelection(&edit3d);
    }
    for (int r = 0; r < n; r++) gFree(shown[r]);
    gFree(shown);
    gFree(selected);
    freeArray(array);
  }
  // Frees the list nodes alone; the bones still belong to the skeleton.
  freeList(&bones);
  return animWeightCancelCallback(NULL);
}

/* --- the static panels --- */

paramsPanelDef paramsAnimSkeleton, paramsBone, paramsAnimTranslation, paramsAnimRotation, paramsAnimBone;

// paramsBoneCallback stores the chosen position as the joint type, so the order of these texts
// must follow the JOINT_ constants. The NULL ends the list.
const char *paramsBoneJoints[4] = {"Fixed", "Rotation", "Translation", NULL};
const char *paramsBoneRoot[2] = {"Root", NULL};
const char *paramsBoneNone[1] = {NULL};

static promptDef skelPrompts[3];
static inputDef skelObject, skelVertices, skelBones;
static promptDef bonePrompts[5];
static inputDef boneName, boneFather, boneChilds, boneVertices;
static comboDef boneJoint;
static promptDef transPrompts[3];
static ffvalInputDef transMin, transMax;
static promptDef rotPrompts[9];
// Min and max alternate by axis: X min, X max, Y min, Y max, Z min, Z max. The limits table in
// paramsAnimRotationCallback depends on this order.
static ffvalInputDef rotInputs[6];
static promptDef endsPrompts[8];
// Entries 0 to 2 are the start's x, y, z and 3 to 5 the end's; moveBoneEnd and showBoneEnds index
// them that way.
static ffvalInputDef endsInputs[6];

void paramsAnimSkeletonInit(void) {
  const paramsCellDef cells[6] = {
      paramsPromptCell(&skelPrompts[0], "Object :"),     paramsDisplayCell(&skelObject, pfSkelObject, 80, 20),
      paramsPromptCell(&skelPrompts[1], "# vertices :"), paramsDisplayCell(&skelVertices, pfSkelVertices, 80, 20),
      paramsPromptCell(&skelPrompts[2], "# bones :"),    paramsDisplayCell(&skelBones, pfSkelBones, 80, 20),
  };
  paramsPanelBuild(&paramsAnimSkeleton, "Skeleton", 1, 6, cells);
}

void paramsBoneInit(void) {
  // The widgets are built once, but the part below runs at each call, because the choices of the
  // joint combo depend on the bone selected at that moment.
  if (!paramsBone.built) {
    const paramsCellDef cells[10] = {
        paramsPromptCell(&bonePrompts[0], "Bone :"),
        paramsDisplayCell(&boneName, pfBoneName, 100, 20),
        paramsPromptCell(&bonePrompts[1], "Father :"),
        paramsDisplayCell(&boneFather, pfBoneFather, 100, 20),
        paramsPromptCell(&bonePrompts[2], "# childs :"),
        paramsDisplayCell(&boneChilds, pfBoneChilds, 100, 20),
        paramsPromptCell(&bonePrompts[3], "# vertices :"),
        paramsDisplayCell(&boneVertices, pfBoneVertices, 100, 20),
        paramsPromptCell(&bonePrompts[4], "Joint :"),
        paramsComboCell(&boneJoint, pfBoneJoint, 100, 20, paramsBoneCallback),
    };
    paramsPanelBuild(&paramsBone, "Bone", 1, 10, cells);
  }
  const bone3dDef *bone = firstBone();
  if (!edit3d.selection) {
    boneJoint.items = paramsBoneNone;
    boneJoint.disabled = 1;
  } else if (!bone || !bone->father) {
    boneJoint.items = paramsBoneRoot;
    // The root's list has a single text, so a position left from another bone, such as 2 for a
    // translation joint, would lie past its end.
    boneJoint.current = 0;
    boneJoint.disabled = 1;
  } else {
    boneJoint.items = paramsBoneJoints;
    boneJoint.disabled = 0;
  }
}

void paramsAnimTranslationInit(void) {
  // A translation is a length, so its inputs step by the grid's X step; the rotation inputs step
  // by 1.
  const float step = edit3d.gridStepX;
  const paramsCellDef cells[6] = {
      paramsEmptyCell(),
      paramsPromptCell(&transPrompts[0], "Extrema :"),
      paramsPromptCell(&transPrompts[1], "min:"),
      paramsCellStep(paramsFloatCell(&transMin, pfJointMin, 80, 20, paramsAnimTranslationCallback), step),
      paramsPromptCell(&transPrompts[2], "max:"),
      paramsCellStep(paramsFloatCell(&transMax, pfJointMax, 80, 20, paramsAnimTranslationCallback), step),
  };
  paramsPanelBuild(&paramsAnimTranslation, "Trans. Joint", 2, 3, cells);
}

void paramsAnimRotationInit(void) {
  static const char *const axes[3] = {"X Axe", "Y Axe", "Z Axe"};
  paramsCellDef cells[18];
  grCallbackFn callback = paramsAnimRotationCallback;
  for (int a = 0; a < 3; a++) {
    // Each axis fills three rows of two cells: a blank and the axis name, then the min row, then
    // the max row. For Z (a = 2) the cells are 12 to 17.
    paramsCellDef *row = &cells[6 * a];
    row[0] = paramsEmptyCell();
    row[1] = paramsPromptCell(&rotPrompts[3 * a], axes[a]);
    row[2] = paramsPromptCell(&rotPrompts[3 * a + 1], "min:");
    // The field ids advance by 2 per axis for both limits, which requires the pf ids to list min
    // and max alternately, axis by axis, starting at pfJointMin.
    row[3] = paramsCellStep(paramsFloatCell(&rotInputs[2 * a], pfJointMin + 2 * a, 80, 20, callback), 1.0f);
    row[4] = paramsPromptCell(&rotPrompts[3 * a + 2], "max:");
    row[5] = paramsCellStep(paramsFloatCell(&rotInputs[2 * a + 1], pfJointMax + 2 * a, 80, 20, callback), 1.0f);
  }
  paramsPanelBuild(&paramsAnimRotation, "Rot. Joint", 2, 9, cells);
}

void paramsAnimBoneInit(void) {
  static const char *const letters[3] = {"x:", "y:", "z:"};
  paramsCellDef cells[16];
  for (int end = 0; end < 2; end++) {
    paramsCellDef *part = &cells[8 * end];
    grCallbackFn callback = end ? paramsAnimBoneEndCallback : paramsAnimBoneStartCallback;
    part[0] = paramsEmptyCell();
    part[1] = paramsPromptCell(&endsPrompts[4 * end], end ? "End" : "Start");
    for (int a = 0; a < 3; a++) {
      // For the z of the end (end = 1, a = 2) this fills cells 14 and 15 with prompt 7 and input
      // 5, the last entry of each array.
      part[2 + 2 * a] = paramsPromptCell(&endsPrompts[4 * end + 1 + a], letters[a]);
      part[3 + 2 * a] = paramsCellStep(
          paramsFloatCell(&endsInputs[3 * end + a], (end ? pfBoneEndX : pfBoneStartX) + a, 80, 20, callback), 1.0f);
    }
  }
  paramsPanelBuild(&paramsAnimBone, "Bone", 2, 8, cells);
}

void paramsFreeAnim(void) {
  // The per-bone joint panels live on the heap and are not in the table below, so they are
  // released separately.
  paramsSkeletonAnimFree();
  paramsPanelDef *const panels[5] = {&paramsAnimSkeleton, &paramsBone, &paramsAnimTranslation, &paramsAnimRotation,
                                     &paramsAnimBone};
  for (paramsPanelDef *panel : panels) paramsPanelFree(panel);
}

int paramsBoneCallback(grObjDef *) {
  bone3dDef *bone = firstBone();
  if (!bone) return 1;
  /* the root's single choice is no joint type */
  if (bone->father && boneJoint.current >= JOINT_FIXED && boneJoint.current <= JOINT_TRANSLATION)
    bone->joint = boneJoint.current;
  paramsRebuild();
  paramsAskRedraw();
  modelerRedraw();
  return 1;
}

int paramsAnimTranslationCallback(grObjDef *) {
  bone3dDef *bone = firstBone();
  if (!bone) return 1;
  // Both limits are stored as typed, whichever input changed. Their order is not checked here;
  // anim3dClampPose settles what happens when min exceeds max.
  bone->minTrans = transMin.value;
  bone->maxTrans = transMax.value;
  modelerRedraw();
  return 1;
}

int paramsAnimRotationCallback(grObjDef *) {
  bone3dDef *bone = firstBone();
  if (!bone) return 1;
  // Same order as rotInputs, so one index serves both. All six limits are written at each change,
  // since the callback is shared by the inputs and does not look at which one called.
  float *const limits[6] = {&bone->minXRot, &bone->maxXRot, &bone->minYRot,
                            &bone->maxYRot, &bone->minZRot, &bone->maxZRot};
  for (int i = 0; i < 6; i++) *limits[i] = rotInputs[i].value;
  modelerRedraw();
  return 1;
}

// Moves the start and keeps the end where it is. The end is worked out from the bone, so it is
// read before the bone changes. The result is 0 when the move was refused.
int anim3dMoveBoneStart(bone3dDef *bone, const vector3d *start) {
  vector3d end;
  ed3ddrawBoneEnd(bone, &end);
  return ed3ddrawBoneReaim(bone, start, &end);
}

int anim3dMoveBoneEnd(bone3dDef *bone, const vector3d *end) {
  // A copy, so that the start passed on does not point into the bone that is being changed.
  const vector3d start = bone->center.local;
  return ed3ddrawBoneReaim(bone, &start, end);
}

/* Puts the bone's ends back into the inputs (after a refused move). */
static void showBoneEnds(const bone3dDef *bone) {
  vector3d end;
  ed3ddrawBoneEnd(bone, &end);
  const float values[6] = {bone->center.local.x, bone->center.local.y, bone->center.local.z, end.x, end.y, end.z};
  for (int i = 0; i < 6; i++) {
    endsInputs[i].value = values[i];
    endsInputs[i].reformat = 1;
  }
  paramsAskRedraw();
}

/* An end typed onto the other one is refused, the inputs showing the ends
   again: a bone of no length has no direction or axes to pose its vertices
   by, and the skinning would turn them into nothing. */
static int moveBoneEnd(int end) {
  bone3dDef *bone = firstBone();
  if (!bone) return 1;
  // Three inputs in a row make one end: the start reads 0 to 2, the end 3 to 5.
  const ffvalInputDef *in = &endsInputs[3 * end];
  const vector3d typed = {in[0].value, in[1].value, in[2].value};
  if (!(end ? anim3dMoveBoneEnd(bone, &typed) : anim3dMoveBoneStart(bone, &typed))) showBoneEnds(bone);
  modelerRedraw();
  return 1;
}

int paramsAnimBoneStartCallback(grObjDef *) { return moveBoneEnd(0); }
int paramsAnimBoneEndCallback(grObjDef *) { return moveBoneEnd(1); }

// Both limits are allowed values. The min test comes last and so wins if the limits are crossed:
// value 5 with min 10 and max 0 goes to 0, then to 10.
float anim3dClampPose(float value, float min, float max) {
  if (value > max) value = max;
  if (value < min) value = min;
  return value;
}

/* --- per-bone joint panels --- */

listDef *skeletonAnimParams;
/* The pose keyframe the list was made for: another one makes it again. */
static const keyframeDef *skeletonAnimKeyframe;

// The zeroed memory gives nbRows its start value of 0, which paramsAnimPosRotNew counts up from.
static animJointPanelDef *newJointPanel(void) {
  animJointPanelDef *p = (animJointPanelDef *)gMalloc(sizeof(animJointPanelDef));
  memset(p, 0, sizeof *p);
  return p;
}

// Makes one row for each axis that can turn, so a row number is not an axis number; p->axes keeps
// the link. A joint free around Y alone has one row, with axes[0] = 1. The caller owns the panel.
animJointPanelDef *paramsAnimPosRotNew(bone3dDef *bone) {
  static const char *const letters[3] = {"x:", "y:", "z:"};
  animJointPanelDef *p = newJointPanel();
  const float mins[3] = {bone->minXRot, bone->minYRot, bone->minZRot};
  const float maxs[3] = {bone->maxXRot, bone->maxYRot, bone->maxZRot};
  const float values[3] = {bone->xRot, bone->yRot, bone->zRot};
  paramsCellDef cells[6];
  for (int a = 0; a < 3; a++) {
    // Equal limits mean a locked axis, which gets no input.
    if (maxs[a] == mins[a]) continue;
    const int r = p->nbRows++;
    p->axes[r] = a;
    // Cells are placed by row and not by axis, so that a locked axis leaves no gap in the array
    // given to the builder.
    cells[2 * r] = paramsPromptCell(&p->prompts[r], letters[a]);
    cells[2 * r + 1] = paramsCellValue(
        paramsCellStep(paramsCellMax(paramsCellMin(paramsFloatCell(&p->inputs[r], -1, 80, 20,
                                                                   paramsSkeletonAnimTransRotInputCallback),
                                                   mins[a]),
                                     maxs[a]),
                       1.0f),
        values[a]);
  }
  /* a joint without free axes shows its title alone */
  if (!p->nbRows) cells[0] = cells[1] = paramsEmptyCell();
  /* the builder marks each input for re-printing its value */
  paramsPanelBuild(&p->panel, bone->name ? bone->name : "", 2, p->nbRows ? p->nbRows : 1, cells);
  return p;
}

// Unlike the rotation panel, this one has its row even when both limits are equal.
animJointPanelDef *paramsAnimPosTransNew(bone3dDef *bone) {
  animJointPanelDef *p = newJointPanel();
  p->nbRows = 1;
  const paramsCellDef cells[2] = {
      paramsPromptCell(&p->prompts[0], "trans. :"),
      paramsCellValue(
          paramsCellStep(paramsCellMax(paramsCellMin(paramsFloatCell(&p->inputs[0], -1, 80, 20,
                                                                     paramsSkeletonAnimTransRotInputCallback),
                                                     bone->minTrans),
                                       bone->maxTrans),
                         1.0f),
          bone->trans),
  };
  paramsPanelBuild(&p->panel, bone->name ? bone->name : "", 1, 2, cells);
  return p;
}

/* Takes a heap panel out of the parameter area and frees it. */
static void freeJointPanel(animJointPanelDef *p) {
  if (!p) return;
  if (params) {
    // The panel may not have been added to the area, in which case the position is negative and
    // there is nothing to remove.
    int at = elemPos(params->objects, &p->panel.drop);
    if (at >= 0) containerRemove(params, at);
    // The area would otherwise go on sending keys or mouse events to a panel that is about to be
    // freed.
    if (params->focus == &p->panel.drop) params->focus = NULL;
    if (params->pressed == &p->panel.drop) params->pressed = NULL;
  }
  paramsPanelFree(&p->panel);
  gFree(p);
}

// A record has a rotation or a translation panel, and the other pointer is NULL, which
// freeJointPanel accepts. The bone and the joint are borrowed and stay alive.
void freeSkeletonAnimElem(void *element) {
  skeletonAnimParamDef *record = (skeletonAnimParamDef *)element;
  freeJointPanel(record->rotation);
  freeJointPanel(record->translation);
  gFree(record);
}

// Must run before a bone is removed or the pose ends, because the records point at bones and at
// joints of the pose keyframe. Clearing the keyframe with the list leaves no stale pointer to
// compare with.
void paramsSkeletonAnimFree(void) {
  freeListAndElems(&skeletonAnimParams, freeSkeletonAnimElem);
  skeletonAnimKeyframe = NULL;
}

// A NULL keyframe ends the loop at once and gives NULL, the same as a keyframe without a joint for
// the bone.
static joint3dDef *jointOf(keyframeDef *keyframe, const bone3dDef *bone) {
  for (int j = 0; keyframe && j < keyframe->nbJoints; j++)
    if (keyframe->joints[j]->bone == bone) return keyframe->joints[j];
  return NULL;
}

void paramsSkeletonAnimInit(void) {
  // The panels are kept as long as the pose keyframe is the same one, so repeated calls cost
  // little. A change of bones or joint types under the same keyframe is not noticed here;
  // paramsSkeletonAnimFree has to be called for that. An empty list is built again each time.
  if (skeletonAnimParams && skeletonAnimKeyframe == edit3d.keyframe) return;
  paramsSkeletonAnimFree();
  editObj3dDef *obj = edit3d.animObj;
  if (!obj || !obj->bones) return;
  listDef *bones = bone3dToList(obj->bones);
  for (listDef *node = bones; node; node = node->next) {
    bone3dDef *bone = (bone3dDef *)node->element;
    // Fixed joints have nothing to set and get no record.
    if (bone->joint != JOINT_ROTATION && bone->joint != JOINT_TRANSLATION) continue;
    skeletonAnimParamDef *record = (skeletonAnimParamDef *)gMalloc(sizeof(skeletonAnimParamDef));
    memset(record, 0, sizeof *record);
    record->bone = bone;
    // May be NULL. The panel is then still made, but paramsSkeletonAnimUpdate passes it over and
    // typing into it changes no pose.
    record->joint = jointOf(edit3d.keyframe, bone);
    if (bone->joint == JOINT_ROTATION)
      record->rotation = paramsAnimPosRotNew(bone);
    else
      record->translation = paramsAnimPosTransNew(bone);
    // Adding at the end keeps the panels in the order of the bone list.
    addElemAtEnd(&skeletonAnimParams, record);
  }
  freeList(&bones);
  skeletonAnimKeyframe = edit3d.keyframe;
}

// The records keep ownership of the panels they lend to the area, and freeJointPanel takes them
// out again. The list must have been made by paramsSkeletonAnimInit beforehand, or nothing is
// added.
void paramsSkeletonAnimAddToParams(void) {
  if (!params) return;
  for (listDef *node = skeletonAnimParams; node; node = node->next) {
    skeletonAnimParamDef *record = (skeletonAnimParamDef *)node->element;
    if (record->translation) containerAdd(params, &record->translation->panel.drop);
    if (record->rotation) containerAdd(params, &record->rotation->panel.drop);
  }
}

static void showValue(ffvalInputDef *input, float value) {
  input->value = value;
  input->reformat = 1;
}

// Copies the joints of the pose keyframe into the inputs, the reverse of
// paramsSkeletonAnimTransRotInputCallback. Each row finds its value through axes: with axes[0] =
// 1, row 0 shows yRot.
void paramsSkeletonAnimUpdate(void) {
  for (listDef *node = skeletonAnimParams; node; node = node->next) {
    skeletonAnimParamDef *record = (skeletonAnimParamDef *)node->element;
    const joint3dDef *joint = record->joint;
    if (!joint) continue;
    if (record->translation) showValue(&record->translation->inputs[0], joint->trans);
    if (record->rotation) {
      const float rotations[3] = {joint->xRot, joint->yRot, joint->zRot};
      for (int r = 0; r < record->rotation->nbRows; r++)
        showValue(&record->rotation->inputs[r], rotations[record->rotation->axes[r]]);
    }
  }
}

// One callback serves the inputs of all joint panels and finds the sender by its address. The
// typed value is clamped into the joint, the mesh is posed again, and the inputs are refilled.
int paramsSkeletonAnimTransRotInputCallback(grObjDef *input) {
  for (listDef *node = skeletonAnimParams; node; node = node->next) {
    skeletonAnimParamDef *record = (skeletonAnimParamDef *)node->element;
    joint3dDef *joint = record->joint;
    const bone3dDef *bone = record->bone;
    int found = 0;
    if (record->translation && input == &record->translation->inputs[0]) {
      found = 1;
      if (joint) joint->trans = anim3dClampPose(record->translation->inputs[0].value, bone->minTrans, bone->maxTrans);
    }
    for (int r = 0; record->rotation && r < record->rotation->nbRows; r++) {
      if (input != &record->rotation->inputs[r]) continue;
      found = 1;
      // Leaves the row loop with found set, so the function returns below without posing anything.
      if (!joint) break;
      const float value = record->rotation->inputs[r].value;
      switch (record->rotation->axes[r]) {
        case 0: joint->xRot = anim3dClampPose(value, bone->minXRot, bone->maxXRot); break;
        case 1: joint->yRot = anim3dClampPose(value, bone->minYRot, bone->maxYRot); break;
        default: joint->zRot = anim3dClampPose(value, bone->minZRot, bone->maxZRot); break;
      }
    }
    if (!found) continue;
    if (!joint) return 1;
    poseBy(edit3d.keyframe);
    paramsAskRedraw();
    // Shows what was really stored: with limits 0 and 90, a typed 120 puts 90 in the joint, and
    // the input then reads 90 as well.
    paramsSkeletonAnimUpdate();
    modelerRedraw();
    return 1;
  }
  return 1;
}

/* --- sequence toolbox --- */

int sequence3dKeyframeCallback(grObjDef *) {
  editObj3dDef *obj = edit3d.animObj;
  if (obj && obj->bones) {
    // A new sequence starts from the skeleton's own pose. As in the other pose tools, the rest
    // shape is saved between making the keyframe and posing by it.
    replacePoseKeyframe(newKeyframe(obj->bones));
    saveRestShape();
    poseBy(edit3d.keyframe);
    const char *name = ask("Sequence", "Sequence name :", "seq");
    if (!obj->sequences) obj->sequences = newSequences3d();
    sequences3dAddSequence(obj->sequences, newSequence3d(name));
    // The new sequence is the last one in the list and becomes the current one, so that the
    // keyframe tools act on it.
    edit3d.sequenceIndex = obj->sequences->nbSequences - 1;
  }
  return enterAndRefresh(actionKeyframeEdit);
}

int sequence3dEditCallback(grObjDef *) {
  // Saved before any pose below moves the points; keyframe3dEndCallback brings the shape back when
  // the keyframe editing ends.
  saveRestShape();
  sequence3dDef *sequence = currentSequence();
  if (!sequence) return 1;
  if (!sequence->nbKeyframes) {
    // With no keyframes yet, the mesh shows a new keyframe's pose and -1 marks that nothing is
    // chosen. Otherwise the first keyframe is chosen and shown.
    edit3d.keyframeIndex = -1;
    replacePoseKeyframe(edit3d.animObj->bones ? newKeyframe(edit3d.animObj->bones) : NULL);
    poseBy(edit3d.keyframe);
  } else {
    edit3d.keyframeIndex = 0;
    poseBy(sequence->keyframes[0]);
  }
  return enterAndRefresh(actionKeyframeEdit);
}

int sequence3dEndCallback(grObjDef *) { return enterAndRefresh(actionBoneSelect); }

/* --- keyframe toolbox --- */

int anim3dTimeOfAnswer(const char *answer) {
  // Seconds are typed and milliseconds stored: "1.5" gives 1500. Text that is no number gives 0,
  // and fractions of a millisecond are cut off.
  double seconds = answer ? atof(answer) : 0;
  double ms = seconds * 1000;
  // atof can return NaN, which differs from itself. It would slip through both limit tests below,
  // and converting it to int is undefined.
  if (!(ms == ms)) return 0;
  if (ms >= (double)INT_MAX) return INT_MAX;
  if (ms <= (double)INT_MIN) return INT_MIN;
  return (int)ms;
}

// The result is at least 1, which keyframe3dPlay needs because it divides by it. "4" gives 4 and
// "2.5" gives 2, while "0", "-3" and "abc" give 1.
int anim3dSpeedOfAnswer(const char *answer) {
  long factor = answer ? strtol(answer, NULL, 10) : 0;
  return factor > 0 && factor <= INT_MAX ? (int)factor : 1;
}

/* The time of a keyframe going into a sequence: asked when it has some. */
static int askKeyframeTime(const sequence3dDef *sequence) {
  // The first keyframe starts the sequence at time 0 without a question. Later ones are offered
  // the last keyframe's time, in seconds: 1500 is shown as 1.5.
  if (!sequence->nbKeyframes) return 0;
  char preset[32];
  snprintf(preset, sizeof preset, "%g", sequence->keyframes[sequence->nbKeyframes - 1]->time / 1000.0);
  return anim3dTimeOfAnswer(ask("Key frame", "Time :", preset));
}

/* The pose keyframe becomes a copy of the keyframe (or a new one), posed
   from the keyframe toolbox. */
static int poseFromKeyframeToolbox(const keyframeDef *source) {
  editObj3dDef *obj = edit3d.animObj;
  // The user edits a duplicate, so the stored keyframe keeps its values until posEdit3dEndCallback
  // puts the result in its place.
  keyframeDef *pose = source ? keyframeDup(source) : obj && obj->bones ? newKeyframe(obj->bones) : NULL;
  // The source may be older than the last change of the skeleton, so the joints of the pose are
  // matched to the present bones.
  if (pose && obj && obj->bones) keyframeUpdateJoints(pose, obj->bones);
  replacePoseKeyframe(pose);
  edit3d.pendingAction = actionKeyframeEdit;
  return enterAndRefresh(actionPoseEdit);
}

int keyframe3dNewCallback(grObjDef *) {
  // Read before the index is cleared, since currentKeyframe depends on it. The new keyframe thus
  // starts from the chosen one, and the -1 makes posEdit3dEndCallback add it rather than replace
  // the source.
  const keyframeDef *source = currentKeyframe();
  edit3d.keyframeIndex = -1;
  return poseFromKeyframeToolbox(source);
}

int keyframe3dEditCallback(grObjDef *) {
  const keyframeDef *source = currentKeyframe();
  if (!source) return 1;
  // keyframeIndex keeps its value here, and that is what makes the edited pose replace this
  // keyframe at the end.
  return poseFromKeyframeToolbox(source);
}

int keyframe3dDelCallback(grObjDef *) {
  emptyClipboard();
  sequence3dDef *sequence = currentSequence();
  if (sequence) sequence3dDelKeyframe(sequence, edit3d.keyframeIndex);
  return enterAndRefresh(actionKeyframeEdit);
}

int keyframe3dCopyCallback(grObjDef *) {
  // The clipboard is emptied even when no keyframe is chosen; keyframe3dCutCallback keeps the old
  // contents in that case.
  emptyClipboard();
  const keyframeDef *keyframe = currentKeyframe();
  if (keyframe) edit3d.keyframeCopy = keyframeDup(keyframe);
  return enterAndRefresh(actionKeyframeEdit);
}

int keyframe3dPastCallback(grObjDef *) {
  sequence3dDef *sequence = currentSequence();
  /* a keyframe of another skeleton would pose this mesh by foreign bones */
  if (edit3d.keyframeCopy && sequence && edit3d.keyframeCopy->skeleton == edit3d.animObj->bones) {
    // A duplicate is pasted, so the clipboard stays filled and can be pasted again.
    keyframeDef *copy = keyframeDup(edit3d.keyframeCopy);
    keyframeUpdateJoints(copy, edit3d.animObj->bones);
    // Asked before the copy joins the sequence, so that the preset comes from the keyframe that
    // was last until now.
    copy->time = askKeyframeTime(sequence);
    sequence3dAddKeyframe(sequence, copy);
    edit3d.keyframeIndex = sequence->nbKeyframes - 1;
  }
  return enterAndRefresh(actionKeyframeEdit);
}

int keyframe3dCutCallback(grObjDef *) {
  const keyframeDef *keyframe = currentKeyframe();
  if (keyframe) {
    emptyClipboard();
    // Duplicated before the delete, because keyframe points into the sequence.
    edit3d.keyframeCopy = keyframeDup(keyframe);
    sequence3dDelKeyframe(currentSequence(), edit3d.keyframeIndex);
  }
  return enterAndRefresh(actionKeyframeEdit);
}

int keyframe3dPlayCallback(grObjDef *) {
  // The play action has to be set first: the loop in keyframe3dPlay stops as soon as it finds
  // another one. The call returns when playing is over.
  enterAndRefresh(actionAnimPlay);
  keyframe3dPlay();
  return 1;
}

int keyframe3dEndCallback(grObjDef *) {
  restoreRestShape();
  return enterAndRefresh(actionSequenceEdit);
}

/* --- pose-edit toolbox --- */

int posEdit3dKCallback(grObjDef *) {
  if (!ed3ddrawAnimStart(actionPoseEdit)) return 1;
  modelerUpdate();
  return 1;
}

int posEdit3dIKCallback(grObjDef *) {
  if (!ed3ddrawIkStart()) toolEnterAction(actionPoseIk);
  modelerUpdate();
  return 1;
}

int posEdit3dViewCallback(grObjDef *) {
  toggleShowBones();
  modelerChangeAction();
  modelerUpdate();
  return 1;
}

// Ends a pose according to pendingAction. Coming from the keyframe toolbox, the pose is stored in
// the sequence; coming from the bone toolbox, it was a trial and the rest shape returns.
int posEdit3dEndCallback(grObjDef *) {
  if (edit3d.pendingAction == actionKeyframeEdit) {
    sequence3dDef *sequence = currentSequence();
    if (sequence && edit3d.keyframe) {
      const int i = edit3d.keyframeIndex;
      if (i >= 0 && i < sequence->nbKeyframes) {
        keyframeDef *copy = keyframeDup(edit3d.keyframe);
        // An edited keyframe keeps its place in time, so the time is taken over before the old
        // keyframe is freed.
        copy->time = sequence->keyframes[i]->time;
        freeKeyframe(sequence->keyframes[i]);
        sequence->keyframes[i] = copy;
      } else if (i == -1) {
        // Index -1 means a new keyframe. Any other index out of range stores nothing.
        keyframeDef *copy = keyframeDup(edit3d.keyframe);
        copy->time = askKeyframeTime(sequence);
        // A keyframe later than the present end makes the sequence longer: with duration 2000 and
        // a time of 2500, it becomes 2500.
        if (sequence->duration < copy->time) sequence->duration = copy->time;
        sequence3dAddKeyframe(sequence, copy);
      }
    }
  } else if (edit3d.pendingAction == actionBoneSelect) {
    restoreRestShape();
  }
  // The joint panels point into the pose keyframe and serve this tool, so they go before the next
  // action is entered.
  paramsSkeletonAnimFree();
  return enterAndRefresh(edit3d.pendingAction);
}

/* --- play toolbox and the play loop --- */

int play3dEndCallback(grObjDef *) {
  // Just sets a flag. The callback runs from inside the play loop, through its pumpEvents hook,
  // and the loop tests the flag at its next pass.
  edit3d.playStop = 1;
  return 1;
}

int play3dViewCallback(grObjDef *) {
  toggleShowBones();
  return enterAndRefresh(actionAnimPlay);
}

// Poses the mesh at time p, in milliseconds, and describes the pose in status. Returns the index
// of the keyframe reached or approached, or -1 when p is more than 9 ms past the last one, which
// leaves the mesh and status unchanged.
int keyframe3dPlayPose(const sequence3dDef *sequence, int p, obj3dDef *mesh, char *status, size_t size) {
  keyframeDef *const *keys = sequence->keyframes;
  for (int q = 0; q < sequence->nbKeyframes; q++) {
    const int t = keys[q]->time;
    // Within 9 ms a keyframe is shown exactly: 1005 shows the one at 1000. A time before the first
    // keyframe shows the first, so q is at least 1 further down.
    if (abs(p - t) <= 9 || (p < t && q == 0)) {
      keyframeSetPos(keys[q], mesh, &matrixUnit);
      snprintf(status, size, "t=%g\n  key = %d", p / 1000.0, q);
      return q;
    }
    if (p >= t) continue;
    // 1 at the earlier keyframe and 0 at the later one: between 1000 and 2000, p = 1250 gives -750
    // / -1000 = 0.75. The divisor cannot be 0, since p lies more than 9 ms after the one and
    // before the other.
    const float x = (float)(p - t) / (float)(keys[q - 1]->time - t);
    keyframeDef *between = keyframeLerp(keys[q - 1], keys[q], x);
    keyframeSetPos(between, mesh, &matrixUnit);
    freeKeyframe(between);
    snprintf(status, size, "t=%g\n  key 1 = %d\n  key 2 = %d\n p = %g", p / 1000.0, q, q - 1, (double)x);
    return q;
  }
  return -1;
}

/* The time of the sequence's last keyframe; 0 without keyframes. */
static int lastTime(const sequence3dDef *sequence) {
  return sequence->nbKeyframes ? sequence->keyframes[sequence->nbKeyframes - 1]->time : 0;
}

/* Back to the keyframe toolbox unless the user went elsewhere. */
static void endPlaying(void) {
  if (edit3d.action == actionAnimPlay) enterAndRefresh(actionKeyframeEdit);
}

int keyframe3dPlay(void) {
  sequence3dDef *sequence = currentSequence();
  editObj3dDef *obj = edit3d.animObj;
  /* the loop takes the time modulo the last keyframe's */
  if (!sequence || lastTime(sequence) <= 0) {
    endPlaying();
    return 0;
  }
  // Brings the stored duration in line with the last keyframe, which may have been deleted or
  // changed since it was set.
  sequence->duration = lastTime(sequence);
  // The factor divides the elapsed time, so a larger number plays more slowly: with 2, a motion of
  // 3000 ms takes 6000 ms.
  const int factor = anim3dSpeedOfAnswer(ask("Play Sequence", "Speed ( > 1) :", "1"));
  edit3d.playStop = 0;
  // Taken after the speed dialog, so that the time spent in it does not count.
  const int start = anim3dHooks.clock ? anim3dHooks.clock() : 0;
  char status[160] = "";
  while (!edit3d.playStop) {
    /* any tool may have run during the last pass */
    if (edit3d.animObj != obj || currentSequence() != sequence || edit3d.action != actionAnimPlay) break;
    // Read again at each pass, because events handled in the last one may have changed the
    // keyframes, and a zero would break the modulo below.
    const int duration = lastTime(sequence);
    if (duration <= 0) break;
    // The wide type keeps the subtraction from overflowing. A clock that steps back is held at 0,
    // since a negative time would give a negative p.
    long long elapsed = (long long)(anim3dHooks.clock ? anim3dHooks.clock() : 0) - start;
    if (elapsed < 0) elapsed = 0;
    // Playing repeats from the start: 7000 ms elapsed with factor 2 and duration 3000 give 3500 %
    // 3000 = 500. p stays below the last keyframe's time, so a pose is found at each pass.
    const int p = (int)((elapsed / factor) % duration);
    keyframe3dPlayPose(sequence, p, &obj->mesh, status, sizeof status);
    modelerRedraw();
    if (anim3dHooks.showStatus) anim3dHooks.showStatus(status);
    // Tool callbacks run in here, among them the stop button, which is why the loop checks its
    // object, sequence and action again at the top.
    if (anim3dHooks.pumpEvents) anim3dHooks.pumpEvents();
  }
  endPlaying();
  return 1;
}

/* --- tables --- */

static int delBonesTool(grObjDef *) { return anim3dDelBonesCallback(); }

// The size comes from a header constant, in this table and the ones below. Rows missing against
// that constant would be filled with zeros and have a NULL callback, so the two must change
// together.
toolFuncDef animation3dFunc[ANIMATION3D_TOOLS] = {
    {NULL, NULL, anim3dSelectCallback, "Select bones", "boneSelect"},
    {NULL, NULL, anim3dEditCallback, "Move selected bone", "boneMove"},
    {NULL, NULL, anim3dAddBoneCallback, "Add a bone, son of the selected one", "boneAdd"},
    {NULL, NULL, delBonesTool, "Remove the selected bone", "boneDel"},
    {NULL, NULL, anim3dArticulationCallback, "Define the joint type between the selected bone and its father",
     "boneJoint"},
    {NULL, NULL, anim3dAttachBonesCallback, "Weights the vertices", "boneVertex"},
    {NULL, NULL, anim3dAttachCallback, "Attach vertices to the selected bone", "boneAttach"},
    {NULL, NULL, anim3dWeightCallback, "Weight vertices", "boneWeight"},
    {NULL, NULL, anim3dSequenceCallback, "Sequence editing toolbox", "boneSequence"},
    {NULL, NULL, anim3dPosEditCallback, "Test deformation", "boneDeform"},
    {NULL, NULL, animation3dNullCallback, "Load skeleton and animation", "boneLoad"},
    {NULL, NULL, animation3dNullCallback, "save skeleton and animation", "boneSave"},
};

toolFuncDef animWeight3dFunc[ANIMWEIGHT3D_TOOLS] = {
    {NULL, NULL, animWeightSelectCallback, "Select vertices by retangle", "boneWeightSelect"},
    {NULL, NULL, animWeightSelectCallback, NULL, NULL},
    {NULL, NULL, animWeightOkCallback, "Weight the selected vertices", "boneWeightOk"},
    {NULL, NULL, animWeightCancelCallback, "Cancel", "boneWeightCancel"},
};

toolFuncDef sequence3dFunc[SEQUENCE3D_TOOLS] = {
    {NULL, NULL, emptyCallback, "Select a sequence in the sequence list", "animSeqSelect"},
    {NULL, NULL, sequence3dKeyframeCallback, "New sequence", "animSeqNew"},
    {NULL, NULL, emptyCallback, "Remove a sequence", "animSeqDel"},
    {NULL, NULL, sequence3dEditCallback, "Edit the selected sequence", "animSeqEdit"},
    {"Dup", NULL, emptyCallback, "Not done", "animSeqDup"},
    {NULL, NULL, sequence3dEndCallback, "Go back to bone editing toolbox", "animSeqOk"},
};

toolFuncDef keyframe3dFunc[KEYFRAME3D_TOOLS] = {
    {NULL, NULL, emptyCallback, "Select a keyframe in the keyframe list", "animKeySelect"},
    {NULL, NULL, keyframe3dNewCallback, "Add a keyframe", "animKeyAdd"},
    {NULL, NULL, keyframe3dEditCallback, "Edit the selected keyframe", "animKeyEdit"},
    {NULL, NULL, keyframe3dDelCallback, "Delete the selected keyframe", "animKeyDel"},
    {NULL, NULL, keyframe3dPlayCallback, "Play the sequence", "animKeyPlay"},
    {NULL, NULL, keyframe3dCutCallback, "Cut the selected keyframe", "animKeyCut"},
    {"Cpy", NULL, keyframe3dCopyCallback, "Copy the selected keyframe", "animKeyCopy"},
    {NULL, NULL, keyframe3dPastCallback, "Paste a cut/copy keyframe", "animKeyPaste"},
    {NULL, NULL, keyframe3dEndCallback, "Finish sequence editing", "animKeyOk"},
};

toolFuncDef posEdit3dFunc[POSEDIT3D_TOOLS] = {
    {"edt", NULL, posEdit3dKCallback, "Kinematic edit", "animPosEdit"},
    {"ik", NULL, posEdit3dIKCallback, "Inverse Kinematic edit", "animPosIk"},
    {NULL, NULL, posEdit3dViewCallback, "Show/hide bones", "animPosShow"},
    {NULL, NULL, posEdit3dEndCallback, "End", "animPosOk"},
};

toolFuncDef play3dFunc[PLAY3D_TOOLS] = {
    {NULL, NULL, emptyCallback, NULL, NULL},
    {NULL, NULL, play3dViewCallback, "Show/hide bones", "animPlayShow"},
    {NULL, NULL, play3dEndCallback, "Stop playing", "animPlayOk"},
};

// Makes the panels and toolboxes of this tool set known to the modeler. The panels are handed over
// with their Init functions and are not built here. The result is the sum of what modelerInitTools
// returns for the six tables.
int anim3dInitTools(void) {
  paramsRegisterPanel(pnAnimSkeleton, &paramsAnimSkeleton, paramsAnimSkeletonInit, NULL);
  paramsRegisterPanel(pnBone, &paramsBone, paramsBoneInit, NULL);
  paramsRegisterPanel(pnAnimTranslation, &paramsAnimTranslation, paramsAnimTranslationInit, NULL);
  paramsRegisterPanel(pnAnimRotation, &paramsAnimRotation, paramsAnimRotationInit, NULL);
  paramsRegisterPanel(pnAnimBone, &paramsAnimBone, paramsAnimBoneInit, NULL);
  const struct {
    toolTableId id;
    toolFuncDef *table;
    int count;
  } tables[6] = {
      {toolsAnimation3d, animation3dFunc, ANIMATION3D_TOOLS}, {toolsAnimWeight3d, animWeight3dFunc, ANIMWEIGHT3D_TOOLS},
      {toolsSequence3d, sequence3dFunc, SEQUENCE3D_TOOLS},    {toolsKeyframe3d, keyframe3dFunc, KEYFRAME3D_TOOLS},
      {toolsPosEdit3d, posEdit3dFunc, POSEDIT3D_TOOLS},       {toolsPlay3d, play3dFunc, PLAY3D_TOOLS}};
  int loaded = 0;
  for (const auto &t : tables) {
    modelerRegisterToolTable(t.id, t.table, t.count);
    loaded += modelerInitTools(t.count, t.table);
  }
  return loaded;
}
