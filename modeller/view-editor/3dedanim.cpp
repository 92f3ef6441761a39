/* The skeleton tools of the 3D views: bone drawing and picking, the bone popup, bone editing, vertex attachment and
 * weights, pose editing and the vertex rectangle of the animated object. */
#include "3dedanim.h"

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "3dedcalls.h"
#include "3dedobj.h"
#include "3dedpick.h"
#include "3dedvtx.h"
#include "action3d.h"
#include "askstring.h"
#include "keyframe.h"
#include "modlog.h"
#include "zkbe_main.h"
#include "zkmem.h"
#include "util.h"

// Draws the skeleton of the edited object in the 3D views and turns mouse and key events into
// bone, weight, pose and selection changes. ed3ddrawAnimStart prepares the object, a root bone and
// a selection, then sets the action; ed3ddrawAnimEv dispatches later events by that action to one
// handler. The handlers work on the current bone, taken from the head of the selection, and keep
// what must last from press to release in ed3dAnimDrag. They change the bone or keyframe first and
// then ask for a redraw, in which animOverlay walks the bone tree again. Registration ties these
// handlers and the overlay to their action numbers.
int selectedBoneColor = 30;
int fatherBoneColor = 18;
int unselectedBoneColor = 108;

// One drag at a time is assumed: the bone, pose and rectangle tools share this record, which is
// why entering an action resets it.
ed3dAnimDragDef ed3dAnimDrag;

/* The fixed colours of a selected bone's axes and of the vertex rectangle. */
enum { BONE_X_AXIS_COLOR = 35, BONE_Y_AXIS_COLOR = 180, RECT_COLOR = 215 };

/* Shorter than this a bone, or an axis made perpendicular, has no
   direction. */
static const float BONE_MIN_LENGTH = 1e-6f;

// Three numbers are filled in from a vector, in the order x, y, z; a text passed to
// ed3dToolVectorText needs exactly these three places.
static const char *const BONE_TEXT = "bone :\nx=%g\ny=%g\nz=%g";

// Zero means "no drag" for the other fields, but 0 is a valid joint index, so joint has to be set
// to -1 after the clearing. The function also serves as the clean-up that ed3ddrawAnimStart
// registers.
void ed3ddrawAnimResetDrag(void) {
  ed3dAnimDragDef *d = &ed3dAnimDrag;
  memset(d, 0, sizeof *d);
  d->joint = -1;
}

/* --- points of a bone --- */

void ed3ddrawBoneEnd(const bone3dDef *bone, vector3d *out) {
  // vectorScale changes its argument in place, so the axis is copied first; scaling the bone's own
  // axis would spoil its unit length.
  vector3d d = bone->zAxis.local;
  vectorAdd(out, vectorScale(&d, bone->length), &bone->center.local);
}

// The handle sits a fifth of the way along the bone: with length 10 it is 2 units from the start.
// It lies clear of both ends, so one bone offers three separate spots to grab.
void ed3ddrawBoneHandle(const bone3dDef *bone, vector3d *out) {
  vector3d d = bone->zAxis.local;
  vectorAdd(out, vectorScale(&d, bone->length / 5), &bone->center.local);
}

// The end is computed in the rest pose first and then moved by the pose matrix, because center and
// zAxis are rest values.
void ed3ddrawBonePosedEnd(const bone3dDef *bone, vector3d *out) {
  vector3d end;
  ed3ddrawBoneEnd(bone, &end);
  pointTransform(out, &end, &bone->matrix);
}

// The box takes the current drawing colour, so callers set the colour before calling.
static void boxAt(const grObjDef *view, const vector3d *p) {
  point3dDef q;
  int x, y;
  ed3dToolProject(view, p, &q, &x, &y);
  putBox(x, y, boxWidth);
}

/* --- drawing --- */

/* The selection holds this bone. */
static int boneSelected(const bone3dDef *bone) { return boneInSelected(edit3d.selection, bone); }

// A selection is expected to hold bones throughout; the walk gives up at the first entry without
// one. With bone A, a vertex, then bone B selected, A's father is reported and B's is not.
int fatherOfSelected(listDef *selection, const bone3dDef *bone) {
  for (listDef *n = selection; n; n = n->next) {
    const selected3dDef *entry = (const selected3dDef *)n->element;
    if (!entry->bone) return 0;
    if (entry->bone->father == bone) return 1;
  }
  return 0;
}

/* The edges of the bone's display mesh, posed or at rest, in the current
   colour. */
static void drawBoneMesh(const grObjDef *view, const bone3dDef *bone, int posed) {
  // The display mesh is built anew for this one drawing and belongs to this function, which frees
  // it at the end; an early return added in between would leak it.
  obj3dDef *mesh = boneObj3d(bone);
  // Room for six projected points; the loop below stops at six whatever the mesh holds, and the
  // segment loop skips indexes beyond the arrays.
  int px[6], py[6];
  for (int i = 0; i < mesh->nbPoints && i < 6; i++) {
    vector3d p = mesh->points[i].local;
    // The transform reads the mesh's own point rather than p, so its input and output are
    // different vectors.
    if (posed) pointTransform(&p, &mesh->points[i].local, &bone->matrix);
    point3dDef q;
    ed3dToolProject(view, &p, &q, &px[i], &py[i]);
  }
  for (int s = 0; s < mesh->nbSegments; s++) {
    int a = mesh->segments[s].p1, b = mesh->segments[s].p2;
    if (a >= 0 && a < 6 && b >= 0 && b < 6) putLine(px[a], py[a], px[b], py[b]);
  }
  freeObj3d(mesh);
}

/* A line from the start point along three units of the axis, with its
   letter at the far end. */
static void drawAxis(const grObjDef *view, const bone3dDef *bone, const vector3d *axis, int color, char letter) {
  // The axis is copied because the scaling is done in place. A start of (1,0,0) with the axis
  // (1,0,0) puts the letter at (4,0,0).
  vector3d far = *axis;
  vectorAdd(&far, vectorScale(&far, 3), &bone->center.local);
  point3dDef q;
  int x0, y0, x1, y1;
  ed3dToolProject(view, &bone->center.local, &q, &x0, &y0);
  ed3dToolProject(view, &far, &q, &x1, &y1);
  setColor(color);
  putLine(x0, y0, x1, y1);
  putChar(letter, x1, y1);
}

/* A bone being edited: its colour by the selection, the frame and ends of
   a selected bone (and its vertices while attaching or weighting), the
   handle box. */
static void drawEditedBone(const grObjDef *view, const bone3dDef *bone) {
  // Being selected wins over being the father of a selected bone, so a bone that is both gets the
  // selected colour.
  int selected = boneSelected(bone);
  setColor(selected                                   ? selectedBoneColor
           : fatherOfSelected(edit3d.selection, bone) ? fatherBoneColor
                                                      : unselectedBoneColor);
  drawBoneMesh(view, bone, 0);
  if (selected) {
    drawAxis(view, bone, &bone->xAxis.local, BONE_X_AXIS_COLOR, 'x');
    drawAxis(view, bone, &bone->yAxis.local, BONE_Y_AXIS_COLOR, 'y');
    setColor(selectedColor);
    vector3d end;
    ed3ddrawBoneEnd(bone, &end);
    boxAt(view, &bone->center.local);
    boxAt(view, &end);
    const editObj3dDef *obj = edit3d.animObj;
    if ((edit3d.action == actionBoneAttach || edit3d.action == actionBoneWeight) && obj)
      for (int k = 0; k < bone->nbVertices; k++) {
        // The bone stores indexes into the object's mesh; one outside the mesh's present range is
        // skipped instead of being read.
        int v = bone->vertexIndexes[k];
        if (v >= 0 && v < obj->mesh.nbPoints) boxAt(view, &obj->mesh.points[v].local);
      }
  }
  // This box is drawn for unselected bones too, since it is the spot that ed3ddrawAnimSelectEv
  // tests for a pick.
  setColor(selectedBoxColor);
  vector3d handle;
  ed3ddrawBoneHandle(bone, &handle);
  boxAt(view, &handle);
}

void ed3ddrawDrawBone(grObjDef *view, bone3dDef *bone) {
  if (!bone) return;
  int action = edit3d.action;
  // Keyframe editing is left out of this test on purpose of the branch below: it draws posed bones
  // too, but ignores the view's showBones switch.
  int pose = action == actionPoseEdit || action == actionPoseIk || action == actionAnimPlay;
  // Returning here skips the sons as well, so one hidden bone call hides its whole subtree.
  if (pose && !ed3ddrawOf(view)->showBones) return;
  if (pose || action == actionKeyframeEdit) {
    setColor(unselectedColor);
    drawBoneMesh(view, bone, 1);
    setColor(selectedBoxColor);
    vector3d end;
    ed3ddrawBonePosedEnd(bone, &end);
    boxAt(view, &end);
  } else {
    drawEditedBone(view, bone);
  }
  // The recursion draws the father before its sons; a null son is caught by the test at the top.
  for (int i = 0; i < bone->nbSons; i++) ed3ddrawDrawBone(view, bone->sons[i]);
}

static void animOverlay(grObjDef *view) {
  if (edit3d.animObj) ed3ddrawDrawBone(view, edit3d.animObj->bones);
}

/* --- picking and the popup --- */

/* An entry of the edited object holding the bone. */
static selected3dDef *boneEntry(bone3dDef *bone) {
  // The caller has to put the entry into the selection list, which then owns it; the bone itself
  // stays the skeleton's.
  selected3dDef *entry = newSelected3d(edit3d.animObj);
  entry->bone = bone;
  return entry;
}

int ed3ddrawAnimSelectEv(int x, int y, grObjDef *view, bone3dDef *bone) {
  if (!bone) return 0;
  vector3d handle;
  ed3ddrawBoneHandle(bone, &handle);
  // The test uses the rest position of the handle, the same point that drawEditedBone marks. On a
  // miss the sons are tried in order and the first hit ends the search, so of two overlapping
  // handles the one met earlier in the tree wins.
  if (!ed3dToolHandleHit(view, &handle, x, y, 0)) {
    for (int i = 0; i < bone->nbSons; i++)
      if (ed3ddrawAnimSelectEv(x, y, view, bone->sons[i])) return 1;
    return 0;
  }
  if (shiftHeld()) {
    selected3dDef *held = NULL;
    // The walk stops as soon as an entry for this bone is found, and that entry decides whether
    // Shift removes or adds.
    for (listDef *n = edit3d.selection; n && !held; n = n->next)
      if (((selected3dDef *)n->element)->bone == bone) held = (selected3dDef *)n->element;
    if (held) {
      // The entry is unlinked before it is freed, otherwise the list would still point at released
      // memory.
      delElem(&edit3d.selection, held);
      freeSelectedElem(held);
    } else {
      addElem(&edit3d.selection, boneEntry(bone));
    }
  } else {
    // The old entries are emptied first, which makes the new bone the head of the list and thereby
    // the current bone of the other tools.
    edit3dEmptySelection(&edit3d);
    addElem(&edit3d.selection, boneEntry(bone));
  }
  ed3dToolVectorText(view, BONE_TEXT, &bone->center.local);
  modelerRedraw();
  modelerUpdate();
  return 1;
}

// Static, so the menu outlives the call that returns its address; the views share it and it is
// filled again for each opening.
static popupMenuDef animPopup;

static int delBonesItem(grObjDef *) { return ed3dCallTool(ed3dToolCalls.anim3dDelBonesCallback); }

popupMenuDef *ed3ddrawObjAnimPopup(grObjDef *view, int x, int y) {
  // Editing and removing need something selected, so both items are greyed when the list is empty.
  int some = edit3d.selection ? MENU_ITEM_NORMAL : MENU_ITEM_DISABLED;
  ed3dToolPopupFrame(&animPopup, view);
  // The action number travels inside the item's pointer argument, so it is cast through intptr_t
  // and is never a real address.
  ed3dToolPopupItem(&animPopup, "Select Bone", MENU_ITEM_NORMAL, ed3dToolActionItem,
                    (void *)(intptr_t)actionBoneSelect);
  ed3dToolPopupItem(&animPopup, "Edit selected bone", some, ed3dToolActionItem, (void *)(intptr_t)actionBoneMove);
  ed3dToolPopupItem(&animPopup, "Add Bone tool", MENU_ITEM_NORMAL, ed3dToolActionItem, (void *)(intptr_t)actionBoneAdd);
  ed3dToolPopupItem(&animPopup, "Remove selected Bones", some, delBonesItem, NULL);
  return ed3dToolPopupShow(&animPopup, view, x, y);
}

/* --- editing bones --- */

bone3dDef *ed3ddrawAnimCurrentBone(void) {
  if (!edit3d.animObj) return NULL;
  const selected3dDef *first = edit3d.selection ? (const selected3dDef *)edit3d.selection->element : NULL;
  // An entry without a bone, such as a vertex, falls back to the root. The result can still be
  // null when the object has no skeleton, which ed3ddrawAnimEv tests for.
  return first && first->bone ? first->bone : edit3d.animObj->bones;
}

int ed3ddrawBoneReaim(bone3dDef *bone, const vector3d *s, const vector3d *e) {
  vector3d d;
  vectorSub(&d, e, s);
  // The test below is written as "not greater" so that a NaN length is refused too; an infinite
  // one is caught by isfinite. Nothing in the bone has been written yet at that point.
  float length = vectorLen(&d);
  /* a bone without length has no direction */
  if (!(length > BONE_MIN_LENGTH) || !isfinite(length)) return 0;
  vectorScale(&d, 1 / length);
  // A second copy of the direction is needed because vectorScale would otherwise shorten d, which
  // is still used for the new Z axis.
  vector3d x = bone->xAxis.local, along = d;
  // Takes out of the old X axis its part along the new direction. With X (1,0,0) and direction
  // (0.6,0,0.8) the product is 0.6, leaving (0.64,0,-0.48), which becomes (0.8,0,-0.6) once
  // normalised.
  vectorSub(&x, &x, vectorScale(&along, vectorDot(&x, &d)));
  /* the old X axis along the new direction: any perpendicular one */
  if (!(vectorLen(&x) >= BONE_MIN_LENGTH)) vectorOrtho(&d, &x);
  vectorNorm(&x);
  bone->zAxis.local = d;
  bone->xAxis.local = x;
  // Y is Z cross X, in that order: (0,0,1) and (1,0,0) give (0,1,0). Swapping them would mirror
  // the frame.
  vectorCross(&bone->yAxis.local, &d, &x);
  bone->length = length;
  bone->center.local = *s;
  return 1;
}

/* 1 when (x, y) is on the handle box of p. */
static int onHandle(const grObjDef *view, const vector3d *p, int x, int y) {
  return ed3dToolHandleHit(view, p, x, y, 0);
}

/* A drag of the start (2) or the end (3) of the current bone. */
static void endDrag(grObjDef *view, bone3dDef *bone, int x, int y) {
  // Both ends are read from the bone before one is replaced, so the end that is not dragged stays
  // where it is while length and direction follow.
  vector3d s = bone->center.local, e;
  ed3ddrawBoneEnd(bone, &e);
  if (ed3dAnimDrag.drag == 2)
    ed3dToolMapBack(view, &bone->center.local, x, y, 1, &s);
  else
    ed3dToolMapBack(view, &e, x, y, 1, &e);
  // When the ends meet, the bone keeps its last good shape and the drag simply continues with the
  // next event.
  if (!ed3ddrawBoneReaim(bone, &s, &e)) return;
  modelerRedraw();
  ed3dToolVectorText(view, BONE_TEXT, ed3dAnimDrag.drag == 2 ? &s : &e);
}

static void selectEvent(int type, int x, int y, grObjDef *view, bone3dDef *bone) {
  ed3dAnimDragDef *d = &ed3dAnimDrag;
  vector3d end;
  ed3ddrawBoneEnd(bone, &end);
  switch (type) {
    case grEvMove:
      modelerSetCursor(onHandle(view, &bone->center.local, x, y) || onHandle(view, &end, x, y) ? CURSOR_MOVE
                                                                                               : CURSOR_DEFAULT);
      break;
    case grEvButtonDown:
      // The start is tested before the end, so where their boxes overlap the start is taken. A
      // press on neither searches the tree from the root, and a bone picked that way is the
      // current one from the next event on.
      if (onHandle(view, &bone->center.local, x, y))
        d->drag = 2;
      else if (onHandle(view, &end, x, y))
        d->drag = 3;
      else
        ed3ddrawAnimSelectEv(x, y, view, edit3d.animObj->bones);
      break;
    case grEvDrag:
      if (d->drag == 2 || d->drag == 3) endDrag(view, bone, x, y);
      break;
    case grEvButtonUp: d->drag = 0; break;
    default: break;
  }
}

/* Turns the X axis by one degree about the direction. */
static void rollBone(grObjDef *view, bone3dDef *bone) {
  matrix3d m;
  // The rotation runs about the bone's own direction, so its start, end and length do not change.
  axeRotate(&bone->zAxis.local, 1, &m);
  vector3d x;
  vectorTransform(&x, &bone->xAxis.local, &m);
  // Normalising at each step keeps rounding errors from adding up when the key is held for many
  // turns; Y is then rebuilt to stay perpendicular.
  bone->xAxis.local = *vectorNorm(&x);
  vectorCross(&bone->yAxis.local, &bone->zAxis.local, &bone->xAxis.local);
  modelerRedraw();
  ed3dToolVectorText(view, "bone x:\nx=%g\ny=%g\nz=%g", &bone->xAxis.local);
}

static void moveEvent(int type, int x, int y, int key, grObjDef *view, bone3dDef *bone) {
  ed3dAnimDragDef *d = &ed3dAnimDrag;
  // Without a selection the current bone would be the root by fallback; this test keeps it from
  // being moved unasked.
  if (!edit3d.selection) return;
  vector3d handle, end;
  ed3ddrawBoneHandle(bone, &handle);
  ed3ddrawBoneEnd(bone, &end);
  // The codes are those of the drag field. The whole-bone handle is tested first, so on a bone so
  // short that its boxes overlap a press moves the bone rather than bending it.
  int part = onHandle(view, &handle, x, y)               ? 1
             : onHandle(view, &bone->center.local, x, y) ? 2
             : onHandle(view, &end, x, y)                ? 3
                                                         : 0;
  switch (type) {
    case grEvKey:
      if (key == 'r' || key == 'R') rollBone(view, bone);
      break;
    case grEvMove: modelerSetCursor(part ? CURSOR_MOVE : CURSOR_DEFAULT); break;
    case grEvButtonDown:
      modelerSetCursor(part ? CURSOR_MOVE : CURSOR_DEFAULT);
      if (part) d->drag = part;
      break;
    case grEvDrag:
      if (d->drag == 1) {
        vector3d m;
        // The handle was computed from the bone's present position in this same event, so the
        // difference is the step since the last move, not since the press.
        ed3dToolMapBack(view, &handle, x, y, 1, &m);
        vectorSub(&m, &m, &handle);
        // Moving the start alone carries the whole bone, as the end is derived from start,
        // direction and length.
        vectorAdd(&bone->center.local, &bone->center.local, &m);
        modelerRedraw();
        ed3dToolVectorText(view, BONE_TEXT, &bone->center.local);
      } else if (d->drag == 2 || d->drag == 3) {
        endDrag(view, bone, x, y);
      }
      break;
    case grEvButtonUp:
      if (d->drag) {
        modelerSetCursor(CURSOR_DEFAULT);
        d->drag = 0;
      }
      break;
    default: break;
  }
}

static void pixelOf(const grObjDef *view, const vector3d *p, int *x, int *y) {
  point3dDef q;
  ed3dToolProject(view, p, &q, x, y);
}

static void addEvent(int type, int x, int y, grObjDef *view, bone3dDef *bone) {
  ed3dAnimDragDef *d = &ed3dAnimDrag;
  setColor(selectedPartColor);
  int sx, sy;
  vector3d e;
  switch (type) {
    case grEvButtonDown:
      ed3dToolMapBack(view, &bone->center.local, x, y, 1, &d->newStart);
      // The band begins with both ends on the same pixel, so the first drag has a valid old line
      // to undo.
      pixelOf(view, &d->newStart, &d->bandX, &d->bandY);
      d->adding = 1;
      break;
    case grEvDrag:
      if (!d->adding) break;
      ed3dToolMapBack(view, &d->newStart, x, y, 1, &e);
      pixelOf(view, &d->newStart, &sx, &sy);
      // Drawing the same line a second time in XOR restores the pixels, so the old band is erased
      // before bandX and bandY take the new end. Both lines must start at the same pixel for this
      // to work.
      xorLine(sx, sy, d->bandX, d->bandY);
      pixelOf(view, &e, &d->bandX, &d->bandY);
      setColor(selectedPartColor);
      xorLine(sx, sy, d->bandX, d->bandY);
      ed3dToolVectorText(view, BONE_TEXT, &e);
      break;
    case grEvButtonUp: {
      if (!d->adding) break;
      d->adding = 0;
      // The end comes from the last band position, not from the coordinates of the release, so the
      // new bone matches the line last shown.
      ed3dToolMapBack(view, &d->newStart, d->bandX, d->bandY, 1, &e);
      vector3d length;
      vectorSub(&length, &e, &d->newStart);
      /* a bone whose end is its start has no direction: none is added */
      if (!(vectorLen(&length) > BONE_MIN_LENGTH)) {
        modelerRedraw();
        break;
      }
      char name[ASK_ANSWER_SIZE];
      // The answer is copied into a local buffer, cut to its size if need be, before other calls
      // are made.
      snprintf(name, sizeof name, "%s", askString("New Bone", "Bone name :", "bone"));
      point3dDef ps, pe;
      // Just the local position is known here; clearing the points keeps their other fields from
      // holding stack garbage.
      memset(&ps, 0, sizeof ps);
      memset(&pe, 0, sizeof pe);
      ps.local = d->newStart;
      pe.local = e;
      bone3dDef *added = addBone3d(bone, &ps, &pe, name);
      edit3dEmptySelection(&edit3d);
      // The new bone becomes the whole selection and so the current bone, which is the one the
      // next press starts from when a chain is drawn.
      addElem(&edit3d.selection, boneEntry(added));
      modelerRedraw();
      ed3dToolVectorText(view, BONE_TEXT, &e);
      break;
    }
    default: break;
  }
}

/* Among the vertices of the mesh the list names (all of them for a null
   list), the one whose handle box holds (x, y) nearest the eye (the first
   found on a tie): its place in the list (its index without a list), -1
   for none. */
static int pickVertex(const grObjDef *view, const obj3dDef *mesh, const int *list, int count, int x, int y) {
  int best = -1;
  float bestDepth = 0;
  for (int i = 0; i < count; i++) {
    int v = list ? list[i] : i;
    if (v < 0 || v >= mesh->nbPoints) continue;
    point3dDef q;
    int sx, sy;
    ed3dToolProject(view, &mesh->points[v].local, &q, &sx, &sy);
    // The hit area reaches boxWidth to either side: with boxWidth 3 and a vertex at x 100, presses
    // from 97 to 103 count.
    if (abs(x - sx) > boxWidth || abs(y - sy) > boxWidth) continue;
    if (best < 0 || q.view.z < bestDepth) {
      // The place i is kept, not the vertex v, because weights runs parallel to vertexIndexes. For
      // the list 7, 12, 4 a hit on vertex 12 returns 1.
      best = i;
      bestDepth = q.view.z;
    }
  }
  return best;
}

static void countText(grObjDef *view, const bone3dDef *bone) {
  char text[64];
  snprintf(text, sizeof text, "bone :\nnb pts=%d", bone->nbVertices);
  ed3dToolText(view, text);
}

static void attachPress(int x, int y, grObjDef *view, bone3dDef *bone) {
  editObj3dDef *obj = edit3d.animObj;
  // A press works as a toggle: a vertex already attached gets weight 0, which takes it off the
  // bone, and another one is attached.
  int k = pickVertex(view, &obj->mesh, bone->vertexIndexes, bone->nbVertices, x, y);
  if (k >= 0) {
    bone->weights[k] = 0;
  } else {
    /* a vertex under the press that the bone's own search missed is not the bone's */
    int v = pickVertex(view, &obj->mesh, NULL, obj->mesh.nbPoints, x, y);
    if (v < 0) return;
    bone3dAttachVertex(bone, v);
  }
  // The whole skeleton is normalised from its root, not just this bone, because a vertex may share
  // its weight with other bones.
  bone3dNormalizeWeights(&obj->mesh, obj->bones);
  modelerRedraw();
  countText(view, bone);
}

int ed3ddrawAnimSetWeight(bone3dDef *bone, int k, const char *answer) {
  editObj3dDef *obj = edit3d.animObj;
  float weight;
  // The index is checked before the answer is read, and weight is set just when ed3dToolReadFloat
  // succeeds, so it is never used unset.
  if (!obj || !bone || k < 0 || k >= bone->nbVertices || !ed3dToolReadFloat(answer, &weight)) return 0;
  /* weights are relative: a negative one would break the normalisation */
  bone->weights[k] = weight > 0 ? weight : 0;
  bone3dNormalizeWeights(&obj->mesh, obj->bones);
  return 1;
}

static void weightPress(int x, int y, grObjDef *view, bone3dDef *bone) {
  // The search is limited to the bone's own vertices, so k can index its weights directly; a press
  // elsewhere opens no question.
  int k = pickVertex(view, &edit3d.animObj->mesh, bone->vertexIndexes, bone->nbVertices, x, y);
  if (k < 0) return;
  char preset[32];
  // The present weight is offered as the answer, so confirming it unchanged does not alter the
  // value by more than the rounding of the text.
  snprintf(preset, sizeof preset, "%g", (double)bone->weights[k]);
  if (!ed3ddrawAnimSetWeight(bone, k, askString("Bone", "weight of the link bone-vertex :", preset))) return;
  modelerRedraw();
  countText(view, bone);
}

/* --- pose editing --- */

static float clampRange(float value, float min, float max) {
  // The lower limit is applied last and wins if the two are reversed. A value of 50 in the range
  // -30 to 30 gives 30.
  if (value > max) value = max;
  if (value < min) value = min;
  return value;
}

static void posePress(int x, int y, grObjDef *view) {
  ed3dAnimDragDef *d = &ed3dAnimDrag;
  keyframeDef *kf = edit3d.keyframe;
  for (int i = 0; i < kf->nbJoints; i++) {
    joint3dDef *joint = kf->joints[i];
    if (!joint || !joint->bone) continue;
    vector3d end;
    ed3ddrawBonePosedEnd(joint->bone, &end);
    // Joints are tried in keyframe order and the first hit is taken, without comparing depths as
    // pickVertex does.
    if (!onHandle(view, &end, x, y)) continue;
    d->joint = i;
    d->pressX = x;
    d->pressY = y;
    // The joint's values at the press are kept so that poseDrag can work from the total pointer
    // distance; clamping then loses nothing when the pointer comes back.
    d->startXRot = joint->xRot;
    d->startYRot = joint->yRot;
    d->startTrans = joint->trans;
    char text[256];
    strFormatBounded(text, sizeof text, "bone : %s\n nb pts=%d", joint->bone->name ? joint->bone->name : "",
                     joint->bone->nbVertices);
    ed3dToolText(view, text);
    return;
  }
}

static void poseDrag(int x, int y, grObjDef *view) {
  ed3dAnimDragDef *d = &ed3dAnimDrag;
  keyframeDef *kf = edit3d.keyframe;
  /* the chosen joint may come from another keyframe */
  if (d->joint >= kf->nbJoints || !kf->joints[d->joint] || !kf->joints[d->joint]->bone) {
    d->joint = -1;
    return;
  }
  joint3dDef *joint = kf->joints[d->joint];
  bone3dDef *bone = joint->bone;
  obj3dDef *mesh = &edit3d.animObj->mesh;
  const char *name = bone->name ? bone->name : "";
  char text[320];
  // A bone without a father has no joint to turn against, so dragging it shifts the whole pose.
  if (!bone->father) {
    vector3d end, m;
    ed3ddrawBonePosedEnd(bone, &end);
    ed3dToolMapBack(view, &end, x, y, 1, &m);
    // Column 3 of the matrix holds the translation. The end is recomputed from the pose at each
    // drag, so the steps are added up rather than measured from the press.
    kf->matrix.m[0][3] += m.x - end.x;
    kf->matrix.m[1][3] += m.y - end.y;
    kf->matrix.m[2][3] += m.z - end.z;
    keyframeSetPos(kf, mesh, &matrixUnit);
    modelerRedraw();
    vector3d t = {kf->matrix.m[0][3], kf->matrix.m[1][3], kf->matrix.m[2][3]};
    ed3dToolVectorText(view, "pos :\nx=%g\ny=%g\nz=%g", &t);
    return;
  }
  if (bone->joint == JOINT_ROTATION) {
    // Two pixels make one unit: a press at x 100 dragged to 140 from a rotation of 10 gives 30,
    // before the bone's limits apply.
    joint->xRot = clampRange(d->startXRot + (float)(x - d->pressX) / 2, bone->minXRot, bone->maxXRot);
    // The difference is reversed for y, so moving towards smaller y raises the value.
    joint->yRot = clampRange(d->startYRot + (float)(d->pressY - y) / 2, bone->minYRot, bone->maxYRot);
    // The changed joint values show up once keyframeSetPos has recomputed the posed bones and
    // mesh, so it must precede the redraw.
    keyframeSetPos(kf, mesh, &matrixUnit);
    modelerRedraw();
    strFormatBounded(text, sizeof text, "bone : %s\n nb pts=%d\nxRot=%g\nyRot=%g", name, bone->nbVertices,
                     (double)joint->xRot, (double)joint->yRot);
  } else if (bone->joint == JOINT_TRANSLATION) {
    joint->trans = clampRange(d->startTrans + (float)(x - d->pressX) / 2, bone->minTrans, bone->maxTrans);
    keyframeSetPos(kf, mesh, &matrixUnit);
    modelerRedraw();
    strFormatBounded(text, sizeof text, "bone : %s\n nb pts=%d\ntrans=%g", name, bone->nbVertices,
                     (double)joint->trans);
  } else {
    strFormatBounded(text, sizeof text, "bone : %s\n nb pts=%d\no joint", name, bone->nbVertices);
  }
  ed3dToolText(view, text);
}

static void poseEvent(int type, int x, int y, grObjDef *view) {
  if (!edit3d.keyframe) return;
  switch (type) {
    case grEvButtonDown: posePress(x, y, view); break;
    case grEvDrag:
      if (ed3dAnimDrag.joint >= 0) poseDrag(x, y, view);
      break;
    // Dropping the joint at release makes later drags do nothing until a press hits a bone's end
    // again.
    case grEvButtonUp: ed3dAnimDrag.joint = -1; break;
    default: break;
  }
}

/* --- the handlers --- */

int ed3ddrawAnimEv(int type, int x, int y, int key, grObjDef *view) {
  int action = edit3d.action;
  // Handled before the current bone is looked up, so the popup still opens when there is no object
  // or skeleton.
  if (type == grEvButton2Up) {
    if (action >= actionBoneSelect && action <= actionBoneWeight)
      ed3ddrawObjAnimPopup(view, x, y);
    else
      ed3ddrawObjDefaultPopup(view, x, y);
    return 1;
  }
  bone3dDef *bone = ed3ddrawAnimCurrentBone();
  if (!bone) return 1;
  // Handlers draw directly, for example the rubber band, so the view's window is made the target
  // first.
  if (view->owner) setDrawWindow(view->owner->id);
  switch (action) {
    case actionBoneSelect: selectEvent(type, x, y, view, bone); break;
    case actionBoneMove: moveEvent(type, x, y, key, view, bone); break;
    case actionBoneAdd: addEvent(type, x, y, view, bone); break;
    case actionBoneAttach:
      // Attaching acts on the press alone; reacting to drags too would toggle the same vertex back
      // and forth.
      if (type == grEvButtonDown) attachPress(x, y, view, bone);
      break;
    case actionBoneWeight:
      if (type == grEvButtonDown) weightPress(x, y, view, bone);
      break;
    case actionPoseEdit: poseEvent(type, x, y, view); break;
    default: break;
  }
  return 1;
}

/* 1 when a vertex entry of obj names v. */
static int vertexListed(const editObj3dDef *obj, int v) {
  for (listDef *n = edit3d.selection; n; n = n->next) {
    const selected3dDef *entry = (const selected3dDef *)n->element;
    // Entries with a bone are passed over, since they stand for the bone and not for the vertex in
    // index.
    if (entry->obj == obj && !entry->bone && entry->index == v) return 1;
  }
  return 0;
}

static void rectangleRelease(grObjDef *view, editObj3dDef *obj) {
  const int *r = ed3dAnimDrag.rect;
  addModelerLogFile("vertex: rectangle vertex selection");
  /* only the vertices of faces turned towards the viewer in the drawn types */
  unsigned char *in = ed3ddrawRectangleVertices(view, r[0], r[1], r[2], r[3], &obj->mesh, 0);
  if (!in) return;
  int found = 0;
  // The scan ends at the first marked vertex; it just tells an empty rectangle from a filled one,
  // so that an empty one leaves the selection as it was.
  for (int v = 0; v < obj->mesh.nbPoints && !found; v++) found = in[v];
  if (found) {
    if (!shiftHeld()) edit3dEmptySelection(&edit3d);
    // With Shift the old entries remain, and the check keeps a vertex from being listed twice.
    for (int v = obj->mesh.nbPoints - 1; v >= 0; v--)
      if (in[v] && !vertexListed(obj, v)) addElem(&edit3d.selection, ed3dPickIndexEntry(obj, v));
  }
  // The marks were allocated for this call and are released after their last use.
  gFree(in);
  modelerUpdate();
  char text[64];
  snprintf(text, sizeof text, "nb vertices :\n%d", nbElem(edit3d.selection));
  ed3dToolText(view, text);
}

int ed3ddrawAnimVtxRecSelEv(int type, int x, int y, int, grObjDef *view) {
  if (type == grEvButton2Up) {
    ed3ddrawObjDefaultPopup(view, x, y);
    return 1;
  }
  editObj3dDef *obj = edit3d.animObj;
  if (!obj) return 1;
  ed3dToolDrawIn(view, RECT_COLOR);
  // A non-zero result means the rectangle is complete, with its corners in the shared rect; until
  // then the event just updates the drag and the coordinate text below.
  if (ed3dPickRectangleEvent(type, x, y, view, ed3dAnimDrag.rect, NULL)) {
    rectangleRelease(view, obj);
    return 1;
  }
  vector3d p;
  if ((type == grEvButtonDown || type == grEvDrag) && ed3dPickViewPlanePoint(view, x, y, &p))
    ed3dToolVectorText(view, type == grEvButtonDown ? "from :\nx=%g\ny=%g\nz=%g" : "to :\nx=%g\ny=%g\nz=%g", &p);
  return 1;
}

/* --- start-up --- */

int ed3ddrawAnimStart(int action) {
  if (edit3d.allocatedSet && edit3d.allocatedFree) {
    // The function is copied out and the registration cleared before the call, so the clean-up
    // cannot be started a second time from within itself.
    void (*cleanUp)(void) = edit3d.allocatedFree;
    edit3d.allocatedSet = 0;
    edit3d.allocatedFree = NULL;
    cleanUp();
  }
  ed3ddrawAnimResetDrag();
  if (!edit3d.animObj) {
    const selected3dDef *first = edit3d.selection ? (const selected3dDef *)edit3d.selection->element : NULL;
    if (!first || !first->obj) {
      // With nothing to edit, control returns to object selection; the drag state has been reset
      // already, but no clean-up is registered.
      edit3d.action = actionObjSelect;
      modelerChangeAction();
      return 0;
    }
    edit3d.animObj = first->obj;
  }
  editObj3dDef *obj = edit3d.animObj;
  // The root must exist before the selection is checked, because it is what gets selected when no
  // bone is.
  if (!obj->bones) obj->bones = newBone3d(&obj->mesh);
  int boneSelectedNow = 0;
  for (listDef *n = edit3d.selection; n && !boneSelectedNow; n = n->next)
    boneSelectedNow = ((selected3dDef *)n->element)->bone != NULL;
  if (!boneSelectedNow) {
    // Other entries are dropped so that the root becomes the head, where ed3ddrawAnimCurrentBone
    // looks for it.
    edit3dEmptySelection(&edit3d);
    addElem(&edit3d.selection, boneEntry(obj->bones));
  }
  edit3d.selectKind = selKindBone;
  // These three fields belong together: the next tool to start finds the flag and the function and
  // ends this one through them.
  edit3d.allocatedSet = 1;
  edit3d.allocatedAction = action;
  edit3d.allocatedFree = ed3ddrawAnimResetDrag;
  // The action is stored before modelerChangeAction is called, so that whatever it refreshes sees
  // the new one.
  edit3d.action = action;
  modelerChangeAction();
  return 1;
}

void ed3ddrawAnimRegister(void) {
  ed3ddrawRegisterTool(actionBoneSelect, actionPoseEdit, ed3ddrawAnimEv);
  // The rectangle tool has its own handler because its action needs a different event path from
  // the bone tools.
  ed3ddrawRegisterTool(actionBoneVertexRectSelect, actionBoneVertexRectSelect, ed3ddrawAnimVtxRecSelEv);
  ed3ddrawRegisterTool(actionKeyframeEdit, actionSequenceEdit, ed3ddrawAnimEv);
  ed3ddrawRegisterOverlay(actionBoneSelect, 559, ED3D_OVERLAY_BEFORE_ORIGIN, animOverlay);
}
