/* The object tools of the 3D views and the services the tool modules share. */
#include "3dedobj.h"

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "3dedcalls.h"
#include "action3d.h"
#include "askstring.h"
#include "fixed.h"
#include "modlog.h"
#include "objops.h"
#include "undo3d.h"
#include "zkbe_main.h"
#include "zkmem.h"

// Turns mouse and key events of a 3D view into selecting, moving, duplicating, rotating and
// scaling objects and moving their pivots, and supplies projection, undo, popup and number-reading
// helpers. The handlers share this one drag state. Selecting and pivot drags keep a grabbed object
// and change it directly. The other drags copy the vertices at the press, redraw them from that
// copy under a matrix at each motion, and at the release restore them and transform the objects
// once. A tool of -1 means that no such copy is held.
ed3dObjDragDef ed3dObjDrag = {NULL, -1, -1, 0, -1, 0, NULL, NULL, 0, NULL, {}, {}, {}, {}, -1, -1, 0, NULL, 0};

/* --- shared services --- */

void ed3dToolProject(const grObjDef *view, const vector3d *p, point3dDef *out, int *x, int *y) {
  // Everything but the local position is cleared before the view fills in its part. The finished
  // point also serves as the depth reference that ed3dToolMapBackAt needs, so callers keep it for
  // a whole drag.
  memset(out, 0, sizeof *out);
  out->local = *p;
  ed3ddrawPointCoord(view, out, ed3ddrawScale(ed3ddrawOf(view)));
  ed3ddrawPointPixel(view, out, x, y);
}

int ed3dToolHandleHit(const grObjDef *view, const vector3d *p, int x, int y, int strict) {
  point3dDef q;
  int hx, hy;
  ed3dToolProject(view, p, &q, &hx, &hy);
  int dx = abs(x - hx), dy = abs(y - hy);
  // The strict test leaves out the border of the box: with a boxWidth of 4, a pointer 4 pixels
  // away hits only when strict is 0.
  return strict ? dx < boxWidth && dy < boxWidth : dx <= boxWidth && dy <= boxWidth;
}

void ed3dToolMapBackAt(const grObjDef *view, const point3dDef *ref, int x, int y, int snap, vector3d *out) {
  // Works on a copy, so the reference stays as it was at the press and can serve every event of a
  // drag. A pixel alone fixes no depth; the projected reference supplies it.
  point3dDef q = *ref;
  ed3ddrawInvertTrans(view, x, y, &q);
  float f[3] = {q.local.x, q.local.y, q.local.z};
  if (snap) ed3ddrawToGrid(view, f);
  out->x = f[0];
  out->y = f[1];
  out->z = f[2];
}

void ed3dToolMapBack(const grObjDef *view, const vector3d *ref, int x, int y, int snap, vector3d *out) {
  point3dDef q;
  int hx, hy;
  // The reference is projected before out is written, so both may be the same vector; the pivot
  // tool relies on this to move a pivot in place.
  ed3dToolProject(view, ref, &q, &hx, &hy);
  ed3dToolMapBackAt(view, &q, x, y, snap, out);
}

void ed3dToolText(const grObjDef *view, const char *text) {
  ed3dDrawDef *draw = ed3ddrawOf(view);
  // The text is dropped when the view has no drawing data or no callback, so handlers can report
  // values without checking first.
  if (draw && draw->editCallback) draw->editCallback(1, text);
}

// The format must hold exactly three floating-point conversions, taken in the order x, y, z. The
// text is cut at 255 characters.
void ed3dToolVectorText(const grObjDef *view, const char *format, const vector3d *v) {
  char text[256];
  snprintf(text, sizeof text, format, (double)v->x, (double)v->y, (double)v->z);
  ed3dToolText(view, text);
}

/* The label of the newest undo step (its address tells steps apart). */
static const char *newestUndoLabel(void) {
  if (edit3d.undoCount <= 0) return NULL;
  // The ring starts at undoFirst and wraps: with undoFirst at the last slot and two steps held,
  // the newest is in slot 0.
  return edit3d.undoRing[(edit3d.undoFirst + edit3d.undoCount - 1) % UNDO_LEVELS].label;
}

// Returns 1 when a step was really added, which a caller must know before it takes the step back.
// The count alone cannot show a push into a full ring, so the address of the newest label is
// compared as well.
int ed3dToolPushUndo(int kind, const char *label, int undoAction) {
  int before = edit3d.undoCount;
  const char *newest = newestUndoLabel();
  edit3dAddUndo(kind, label, undoAction);
  return edit3d.undoCount != before || newestUndoLabel() != newest;
}

// Tells a click from a drag. The flag stays set once the pointer has left the press, so coming
// back to the same pixel still counts as motion. The undo step is pushed at that first motion,
// before the caller changes anything, and just once per drag; a null label pushes none.
int ed3dToolDragMotion(int *moved, int pressX, int pressY, int x, int y, const char *undoLabel, int undoAction) {
  if (*moved) return 1;
  if (x == pressX && y == pressY) return 0;
  *moved = 1;
  if (undoLabel) ed3dToolPushUndo(UNDO_CHANGED, undoLabel, undoAction);
  return 1;
}

// Compares addresses without reading the object, so a pointer kept from an earlier event can be
// tested even if its object has since been freed.
int ed3dToolObjInScene(const editObj3dDef *obj) {
  if (!obj) return 0;
  for (listDef *n = edit3d.objects; n; n = n->next)
    if (n->element == obj) return 1;
  return 0;
}

// The angle in whole degrees, 0 to 359, that turns r to v about a. Both directions must be unit
// vectors or zero; a zero one gives 0.
int ed3dToolAngle(const vector3d *r, const vector3d *v, const vector3d *a) {
  if (vectorLen(r) == 0 || vectorLen(v) == 0) return 0;
  float dot = vectorDot(r, v);
  /* rounding can push the product of unit vectors past 1 */
  if (dot > 1) dot = 1;
  if (dot < -1) dot = -1;
  int angle = (int)(floatArcCos(dot) + 0.5f);
  vector3d cross;
  vectorCross(&cross, r, v);
  // The arc cosine covers 0 to 180 only, so the cross product decides the side. With r = (1,0,0),
  // v = (0,-1,0) and a = (0,0,1) the arc cosine gives 90, the cross product points along -z, and
  // the result is 270.
  if (angle != 0 && vectorDot(&cross, a) < 0) angle = 360 - angle;
  return ((angle % 360) + 360) % 360;
}

// Builds the transform that shifts c to the origin, applies m and shifts back, so c itself stays
// in place. Doubling x about c.x = 1 takes x = 3 to 2, then 4, then 5.
void ed3dToolAbout(const matrix3d *m, const vector3d *c, matrix3d *out) {
  matrix3d there, back, turn, first;
  matrixSetUnit(&there);
  matrixSetUnit(&back);
  there.m[0][3] = -c->x;
  there.m[1][3] = -c->y;
  there.m[2][3] = -c->z;
  back.m[0][3] = c->x;
  back.m[1][3] = c->y;
  back.m[2][3] = c->z;
  turn = *m;
  // Any translation in m is dropped; otherwise c would move.
  turn.m[0][3] = turn.m[1][3] = turn.m[2][3] = 0;
  matrix4x4Mul(&first, &there, &turn);
  matrix4x4Mul(out, &first, &back);
}

int ed3dToolPopupItem(popupMenuDef *popup, const char *text, int kind, grCallbackFn callback, void *data) {
  // An item beyond the limit is left out and the unchanged count returned. The text pointer is
  // stored as it is, so it must live as long as the popup; the callers here pass literals.
  if (popup->nbItems >= MENU_MAX_ITEMS) return popup->nbItems;
  menuItemDef *item = &popup->items[popup->nbItems++];
  item->text = text;
  item->kind = kind;
  item->callback = callback;
  item->data = data;
  item->subMenu = NULL;
  return popup->nbItems;
}

// Clears what an earlier opening left in the popup, then puts the view submenu in item 0 and an
// item without text in item 1. It must come before the tool's own items, which are appended from
// index 2.
int ed3dToolPopupFrame(popupMenuDef *popup, grObjDef *view) {
  memset((void *)popup, 0, sizeof *popup);
  popup->type = grMenu;
  popup->openSub = -1;
  ed3dToolPopupItem(popup, "View", MENU_ITEM_NORMAL, NULL, NULL);
  popup->items[0].subMenu = ed3ddrawViewPopup(view);
  return ed3dToolPopupItem(popup, NULL, MENU_ITEM_NORMAL, NULL, NULL);
}

popupMenuDef *ed3dToolPopupShow(popupMenuDef *popup, grObjDef *view, int x, int y) {
  grWindowDef *window = view->owner;
  // A window that is no longer registered under its id gets no popup, and the caller receives
  // null. Otherwise the window keeps the pointer, so the popup must outlive this call; the callers
  // use static ones.
  if (!window || getWindow(window->id) != window) return NULL;
  popup->owner = window;
  window->popup = popup;
  return popupMenuShow(x, y, popup);
}

int ed3dToolActionItem(grObjDef *object) {
  // The object handed to a menu callback is the popup itself, and its current item carries the
  // action number in data. A current index outside the items leaves the action as it is.
  popupMenuDef *popup = (popupMenuDef *)object;
  if (!popup || popup->current < 0 || popup->current >= popup->nbItems) return 1;
  edit3d.action = (int)(intptr_t)popup->items[popup->current].data;
  modelerChangeAction();
  return 1;
}

char *ed3dToolFreeName(const char *format, listDef *list, const char *(*nameOf)(const void *element)) {
  char name[64];
  // Tries the numbers from 0 up, so gaps are filled first: with names ending in 0, 1 and 3 taken,
  // the result ends in 2. The format takes one int. The returned string is a fresh copy that
  // belongs to the caller.
  for (int number = 0;; number++) {
    snprintf(name, sizeof name, format, number);
    int used = 0;
    for (listDef *n = list; n && !used; n = n->next) {
      const char *other = nameOf(n->element);
      used = other && strcmp(other, name) == 0;
    }
    if (!used) return gStrdup(name);
  }
}

int ed3dToolReadInt(const char *text, int *value) {
  if (!text) return 0;
  char *end;
  long number = strtol(text, &end, 10);
  while (*end == ' ' || *end == '\t') end++;
  // The whole text must be a number, with blanks allowed around it: "12 " reads as 12, while "12a"
  // and an empty text are refused. The lower bound also refuses -2147483648. A refusal leaves the
  // value untouched.
  if (end == text || *end != '\0' || number < -2147483647L || number > 2147483647L) return 0;
  *value = (int)number;
  return 1;
}

int ed3dToolReadFloat(const char *text, float *value) {
  if (!text) return 0;
  char *end;
  double number = strtod(text, &end);
  while (*end == ' ' || *end == '\t') end++;
  // strtod accepts "inf" and "nan", so both are refused here. The bound of 3.0e38 lies just under
  // the largest float, which keeps the conversion from overflowing.
  if (end == text || *end != '\0' || !isfinite(number) || fabs(number) > 3.0e38) return 0;
  *value = (float)number;
  return 1;
}

int ed3dToolAskFloat(const char *title, const char *prompt, const char *preset, float *value) {
  // A null answer is refused by the reader like any unreadable text, so the value keeps what it
  // held.
  return ed3dToolReadFloat(askString(title, prompt, preset), value);
}

void ed3dToolDrawIn(const grObjDef *view, int color) {
  // A view without a window leaves the current drawing window in place and sets just the colour.
  if (view->owner) setDrawWindow(view->owner->id);
  setColor(color);
}

/* --- the object popup --- */

static int pivotItem(grObjDef *) { return ed3dCallTool(ed3dToolCalls.pivot3dObjCallback); }
static int xySymetryItem(grObjDef *) { return ed3dCallTool(ed3dToolCalls.xySymetry3dObjCallback); }
static int xzSymetryItem(grObjDef *) { return ed3dCallTool(ed3dToolCalls.xzSymetry3dObjCallback); }
static int yzSymetryItem(grObjDef *) { return ed3dCallTool(ed3dToolCalls.yzSymetry3dObjCallback); }
// A rotation about one axis turns the plane of the other two, hence the yz callback for x, xz for
// y and xy for z.
static int xRotationItem(grObjDef *) { return ed3dCallTool(ed3dToolCalls.yzRotation3dObjCallback); }
static int yRotationItem(grObjDef *) { return ed3dCallTool(ed3dToolCalls.xzRotation3dObjCallback); }
static int zRotationItem(grObjDef *) { return ed3dCallTool(ed3dToolCalls.xyRotation3dObjCallback); }

// Carries the action number in the item's pointer field; ed3dToolActionItem casts it back, so
// nothing is allocated.
static void *actionData(int action) { return (void *)(intptr_t)action; }

popupMenuDef *ed3ddrawObjSetObjPopup(grObjDef *view, int x, int y) {
  // Items with an action number switch the tool through ed3dToolActionItem; the others call an
  // entry of ed3dToolCalls. The popup is static because the window goes on pointing to it.
  static popupMenuDef popup;
  ed3dToolPopupFrame(&popup, view);
  ed3dToolPopupItem(&popup, "Select objects tool", MENU_ITEM_NORMAL, ed3dToolActionItem, actionData(actionObjSelect));
  ed3dToolPopupItem(&popup, "Move objects tool", MENU_ITEM_NORMAL, ed3dToolActionItem, actionData(actionObjMove));
  ed3dToolPopupItem(&popup, "Rotate objects tool", MENU_ITEM_NORMAL, ed3dToolActionItem, actionData(actionObjRotate));
  ed3dToolPopupItem(&popup, "Scale objects tool", MENU_ITEM_NORMAL, ed3dToolActionItem, actionData(actionObjScale));
  ed3dToolPopupItem(&popup, "Move the pivot point", MENU_ITEM_NORMAL, pivotItem, NULL);
  ed3dToolPopupItem(&popup, NULL, MENU_ITEM_NORMAL, NULL, NULL);
  ed3dToolPopupItem(&popup, "Dup objects tool", MENU_ITEM_NORMAL, ed3dToolActionItem, actionData(actionObjDup));
  ed3dToolPopupItem(&popup, NULL, MENU_ITEM_NORMAL, NULL, NULL);
  ed3dToolPopupItem(&popup, "Symmetry (xy)", MENU_ITEM_NORMAL, xySymetryItem, NULL);
  ed3dToolPopupItem(&popup, "Symmetry (xz)", MENU_ITEM_NORMAL, xzSymetryItem, NULL);
  ed3dToolPopupItem(&popup, "Symmetry (yz)", MENU_ITEM_NORMAL, yzSymetryItem, NULL);
  ed3dToolPopupItem(&popup, "Rotate 45 x", MENU_ITEM_NORMAL, xRotationItem, NULL);
  ed3dToolPopupItem(&popup, "Rotate 45 y", MENU_ITEM_NORMAL, yRotationItem, NULL);
  ed3dToolPopupItem(&popup, "Rotate 45 z", MENU_ITEM_NORMAL, zRotationItem, NULL);
  return ed3dToolPopupShow(&popup, view, x, y);
}

/* --- the drag state --- */

static int selectionCount(void) { return nbElem(edit3d.selection); }

static editObj3dDef *onlySelected(void) {
  if (selectionCount() != 1) return NULL;
  return ((selected3dDef *)edit3d.selection->element)->obj;
}

/* The centre of rotations and scalings: the pivot of the only selected
   object, or the barycentre of the selection. */
static void transformCentre(vector3d *c) {
  editObj3dDef *only = onlySelected();
  if (only)
    *c = only->pivot.local;
  else
    computeBarycenter(c);
}

// Drops the copy without putting any vertex back, so a caller that wants the old shape must call
// restoreBackup first. The matrix, the reference point and the grabbed object are left alone.
static void freeBackup(void) {
  ed3dObjDragDef *d = &ed3dObjDrag;
  if (d->backup) gFree(d->backup);
  if (d->objects) gFree(d->objects);
  if (d->counts) gFree(d->counts);
  if (d->originals) gFree(d->originals);
  d->backup = NULL;
  d->objects = NULL;
  d->counts = NULL;
  d->originals = NULL;
  d->nbBackup = d->nbObjects = d->nbOriginals = 0;
  d->tool = -1;
  d->moved = 0;
}

/* 1 while every object of the drag is in the scene with its vertex count
   of the press. */
static int backupValid(void) {
  ed3dObjDragDef *d = &ed3dObjDrag;
  // Membership is tested first, so the mesh of an object that has left the scene is never read.
  // The count matters because the copy is written back by index.
  for (int i = 0; i < d->nbObjects; i++)
    if (!ed3dToolObjInScene(d->objects[i]) || d->objects[i]->mesh.nbPoints != d->counts[i]) return 0;
  return 1;
}

/* Puts the backed-up vertices back into the objects that still match. */
static void restoreBackup(void) {
  ed3dObjDragDef *d = &ed3dObjDrag;
  int k = 0;
  for (int i = 0; i < d->nbObjects; i++) {
    editObj3dDef *obj = d->objects[i];
    if (ed3dToolObjInScene(obj) && obj->mesh.nbPoints == d->counts[i])
      memcpy(obj->mesh.points, d->backup + k, sizeof(point3dDef) * (size_t)d->counts[i]);
    // Advances past skipped objects too, or the later ones would get the wrong vertices. With
    // counts 8, 4 and 6 and the second object gone, the third still starts at 12.
    k += d->counts[i];
  }
}

/* Step 1 of a backup drag: the selected objects and their vertices; 0 (and
   nothing kept) when they have no vertex. */
static int startBackup(int tool, int x, int y) {
  ed3dObjDragDef *d = &ed3dObjDrag;
  /* a drag left without its release (the tool changed under it) puts its
     vertices back first */
  if (d->tool >= 0) restoreBackup();
  freeBackup();
  int n = selectionCount();
  if (n == 0) return 0;
  // Both arrays are sized by the number of entries, an upper limit, since entries can share an
  // object.
  d->objects = (editObj3dDef **)gMallocArray(n, sizeof(editObj3dDef *));
  d->counts = (int *)gMallocArray(n, sizeof(int));
  int total = 0;
  for (listDef *l = edit3d.selection; l; l = l->next) {
    editObj3dDef *obj = ((selected3dDef *)l->element)->obj;
    // Entries without an object and repeated objects are skipped. An object listed twice would be
    // transformed twice at the release.
    int known = !obj;
    for (int i = 0; i < d->nbObjects && !known; i++) known = d->objects[i] == obj;
    if (known) continue;
    d->objects[d->nbObjects] = obj;
    d->counts[d->nbObjects++] = obj->mesh.nbPoints;
    total += obj->mesh.nbPoints;
  }
  if (total == 0) {
    freeBackup();
    return 0;
  }
  d->backup = (point3dDef *)gMallocArray(total, sizeof(point3dDef));
  d->nbBackup = total;
  int k = 0;
  for (int i = 0; i < d->nbObjects; i++) {
    memcpy(d->backup + k, d->objects[i]->mesh.points, sizeof(point3dDef) * (size_t)d->counts[i]);
    k += d->counts[i];
  }
  // Set only once the copy is complete: from here on a tool of 0 or more tells the other functions
  // that there are vertices to put back.
  d->tool = tool;
  d->dragX = x;
  d->dragY = y;
  d->moved = 0;
  matrixSetUnit(&d->m);
  return 1;
}

/* Step 2: the live vertices are the backed-up ones under m. */
static void applyBackup(void) {
  ed3dObjDragDef *d = &ed3dObjDrag;
  int k = 0;
  for (int i = 0; i < d->nbObjects; i++) {
    point3dDef *points = d->objects[i]->mesh.points;
    for (int j = 0; j < d->counts[i]; j++, k++) {
      // Starts from the copy at each event, so rounding does not build up and the matrix always
      // describes the whole way from the press. The vertices are written by index without a check,
      // so backupValid must have passed first.
      point3dDef p = d->backup[k];
      pointLWTransform(&p, &d->m);
      points[j].local = p.world;
    }
  }
}

/* Step 3: the objects as at the press, then transformed once. */
static void finishBackup(void) {
  ed3dObjDragDef *d = &ed3dObjDrag;
  // The live vertices already show the drag, so they go back before the real transform. A move by
  // 5 shows x = 2 as 7; transforming that again would give 12, while restoring first gives 7.
  // Callers check backupValid beforehand because every object is read here.
  restoreBackup();
  for (int i = 0; i < d->nbObjects; i++) editObj3dTransform(d->objects[i], &d->m);
  freeBackup();
}

void ed3ddrawObjResetDrag(void) {
  // Cancels a backup drag by undoing what it showed. A selecting or pivot drag has no copy, so its
  // changes stay and just the grab is dropped.
  if (ed3dObjDrag.tool >= 0) restoreBackup();
  freeBackup();
  ed3dObjDrag.grabbed = NULL;
  ed3dObjDrag.pressX = ed3dObjDrag.pressY = -1;
  ed3dObjDrag.dragX = ed3dObjDrag.dragY = -1;
}

/* A drag event of a backup drag: 0 when the drag is over (its objects
   changed) or has not moved yet; the first motion pushes the undo step. */
static int backupDragStep(int tool, int x, int y, const char *undoLabel) {
  ed3dObjDragDef *d = &ed3dObjDrag;
  // A drag event without a matching press, or left over from another tool, does nothing.
  if (d->tool != tool) return 0;
  if (!backupValid()) {
    ed3ddrawObjResetDrag();
    return 0;
  }
  return ed3dToolDragMotion(&d->moved, d->dragX, d->dragY, x, y, undoLabel, tool);
}

/* --- select --- */

/* The grabbed object of a select or pivot drag once the drag has left its
   press (its first motion pushes the undo step); null otherwise, and the
   grab is dropped when the object has left the scene. */
static editObj3dDef *grabbedMotion(int x, int y, const char *undoLabel, int undoAction) {
  ed3dObjDragDef *d = &ed3dObjDrag;
  editObj3dDef *obj = d->grabbed;
  if (!obj) return NULL;
  // The object may have been deleted since the press, so it is looked up in the scene before
  // anything reads it.
  if (!ed3dToolObjInScene(obj)) {
    d->grabbed = NULL;
    return NULL;
  }
  return ed3dToolDragMotion(&d->moved, d->pressX, d->pressY, x, y, undoLabel, undoAction) ? obj : NULL;
}

static void selectNext(void) {
  if (!edit3d.objects) return;
  addModelerLogFile("object: select next");
  // With one object selected the choice moves on through the list, and past the last object the
  // selection becomes empty; with none or several selected it starts at the first. Objects A, B, C
  // thus go A, B, C, none, A.
  editObj3dDef *next = NULL, *only = onlySelected();
  if (selectionCount() == 1) {
    for (listDef *n = edit3d.objects; n; n = n->next)
      if (n->element == only && n->next) next = (editObj3dDef *)n->next->element;
  } else {
    next = (editObj3dDef *)edit3d.objects->element;
  }
  edit3dEmptySelection(&edit3d);
  if (next) addElem(&edit3d.selection, newSelected3d(next));
  modelerUpdate();
}

/* The first object of the list whose centre handle contains (x, y). */
static editObj3dDef *centreHit(const grObjDef *view, listDef *list, int selection, int x, int y) {
  for (listDef *n = list; n; n = n->next) {
    // The flag says what the elements are: selection entries that point to an object, or the
    // scene's objects themselves. A wrong flag would cast them to the wrong type.
    editObj3dDef *obj = selection ? ((selected3dDef *)n->element)->obj : (editObj3dDef *)n->element;
    if (obj && ed3dToolHandleHit(view, &obj->center.local, x, y, 0)) return obj;
  }
  return NULL;
}

static void showBarycentre(const grObjDef *view) {
  vector3d b;
  computeBarycenter(&b);
  ed3dToolVectorText(view, "x=%g\ny=%g\nz=%g", &b);
}

// A press on a selected object's centre grabs it, and what follows decides the meaning: a drag
// moves the object, a release in place takes it out of the selection. A press on an unselected
// centre selects that object without grabbing it, so moving it takes a second press.
int ed3ddrawObjSelectEv(int type, int x, int y, int key, grObjDef *view) {
  ed3dObjDragDef *d = &ed3dObjDrag;
  switch (type) {
    case grEvButton2Down: ed3ddrawObjSetObjPopup(view, x, y); break;
    case grEvKey:
      if (key == 'n' || key == 'N') selectNext();
      break;
    case grEvMove:
      if (centreHit(view, edit3d.selection, 1, x, y)) {
        modelerSetCursor(CURSOR_MOVE);
      } else {
        d->grabbed = NULL;
        modelerSetCursor(CURSOR_DEFAULT);
      }
      break;
    case grEvButtonDown: {
      // The selection is searched before the scene. When no selected centre is under the pointer,
      // the object found next cannot be selected already, so adding it makes no duplicate entry.
      editObj3dDef *hit = centreHit(view, edit3d.selection, 1, x, y);
      d->moved = 0;
      if (hit) {
        d->grabbed = hit;
        d->pressX = x;
        d->pressY = y;
        break;
      }
      d->grabbed = NULL;
      modelerSetCursor(CURSOR_DEFAULT);
      hit = centreHit(view, edit3d.objects, 0, x, y);
      if (!hit) break;
      if (shiftHeld()) {
        addModelerLogFile("object: add to selection");
      } else {
        addModelerLogFile("object: select object");
        edit3dEmptySelection(&edit3d);
      }
      addElem(&edit3d.selection, newSelected3d(hit));
      modelerUpdate();
      showBarycentre(view);
      break;
    }
    case grEvDrag: {
      // This handler serves two actions, so the undo step takes the current one rather than a
      // fixed number.
      editObj3dDef *obj = grabbedMotion(x, y, "Translate", edit3d.action);
      if (!obj) break;
      vector3d p;
      ed3dToolMapBack(view, &obj->center.local, x, y, 1, &p);
      matrix3d m;
      matrixSetUnit(&m);
      // Each event moves the object by the distance from its present centre to the snapped pointer
      // position, not from the press: a centre at x = 2 and a pointer at 5 give a step of 3.
      m.m[0][3] = p.x - obj->center.local.x;
      m.m[1][3] = p.y - obj->center.local.y;
      m.m[2][3] = p.z - obj->center.local.z;
      editObj3dTransform(obj, &m);
      modelerUpdate();
      ed3dToolVectorText(view, "object :\nx=%g\ny=%g\nz=%g", &obj->center.local);
      break;
    }
    case grEvButtonUp:
      if (!d->grabbed) break;
      // Only a click deselects. After a drag the flag is set, so ending on the starting pixel
      // keeps the object selected.
      if (!d->moved && x == d->pressX && y == d->pressY) {
        for (listDef *n = edit3d.selection; n; n = n->next) {
          selected3dDef *entry = (selected3dDef *)n->element;
          if (entry->obj != d->grabbed) continue;
          delElem(&edit3d.selection, entry);
          freeSelectedElem(entry);
          // The loop must stop here, since the list node it stands on went with the removed entry.
          break;
        }
        modelerUpdate();
      }
      d->grabbed = NULL;
      modelerSetCursor(CURSOR_DEFAULT);
      break;
    default: break;
  }
  return 1;
}

/* --- move and duplicate --- */

static int barycentreHit(const grObjDef *view, int x, int y, point3dDef *ref) {
  vector3d b;
  int hx, hy;
  computeBarycenter(&b);
  // The projected barycentre is handed back even on a miss; callers keep it only once a drag has
  // started.
  ed3dToolProject(view, &b, ref, &hx, &hy);
  return abs(x - hx) <= boxWidth && abs(y - hy) <= boxWidth;
}

/* M = T(p - b) from the pointer at b's depth of the press, snapped. */
static void translationDrag(const grObjDef *view, int x, int y, vector3d *p) {
  ed3dObjDragDef *d = &ed3dObjDrag;
  // The reference is the barycentre at the press, so the matrix holds the total shift: a
  // barycentre at x = 10 and a pointer mapped to 13 give 3, however many events came before.
  ed3dToolMapBackAt(view, &d->ref, x, y, 1, p);
  matrixSetUnit(&d->m);
  d->m.m[0][3] = p->x - d->ref.local.x;
  d->m.m[1][3] = p->y - d->ref.local.y;
  d->m.m[2][3] = p->z - d->ref.local.z;
  applyBackup();
  modelerRedraw();
}

int ed3ddrawObjTransEv(int type, int x, int y, int key, grObjDef *view) {
  ed3dObjDragDef *d = &ed3dObjDrag;
  point3dDef ref;
  switch (type) {
    case grEvButton2Down: ed3ddrawObjSetObjPopup(view, x, y); break;
    case grEvKey:
      if (key == '\r') ed3dCallTool(ed3dToolCalls.translate3dCallback);
      break;
    case grEvMove: modelerSetCursor(barycentreHit(view, x, y, &ref) ? CURSOR_MOVE : CURSOR_DEFAULT); break;
    case grEvButtonDown:
      if (!barycentreHit(view, x, y, &ref)) break;
      modelerSetCursor(CURSOR_MOVE);
      // startBackup refuses an empty selection or one without vertices; no drag is then under way,
      // and the following drag and release events are ignored.
      if (startBackup(actionObjMove, x, y)) d->ref = ref;
      break;
    case grEvDrag: {
      if (!backupDragStep(actionObjMove, x, y, "Translate")) break;
      vector3d p;
      translationDrag(view, x, y, &p);
      ed3dToolVectorText(view, "x=%g\ny=%g\nz=%g", &p);
      break;
    }
    case grEvButtonUp:
      if (d->tool != actionObjMove) break;
      modelerSetCursor(CURSOR_DEFAULT);
      // A release without motion, or after an object has changed or gone, cancels the drag instead
      // of transforming.
      if (d->moved && backupValid()) {
        addModelerLogFile("object: move object");
        finishBackup();
        modelerUpdate();
      } else {
        ed3ddrawObjResetDrag();
      }
      break;
    default: break;
  }
  return 1;
}

/* The duplication of a press: the copies replace the selection. */
static void duplicateSelection(void) {
  listDef *copies = NULL;
  for (listDef *l = edit3d.selection; l; l = l->next) {
    editObj3dDef *obj = ((selected3dDef *)l->element)->obj;
    if (!obj) continue;
    editObj3dDef *copy = dupEditObj3d(obj);
    addElem(&edit3d.objects, copy);
    // The copies are collected in a list of their own, in the order of their originals, because
    // the selection is still being walked. They take its place once the old entries are freed.
    addElemAtEnd(&copies, newSelected3d(copy));
  }
  edit3dEmptySelection(&edit3d);
  edit3d.selection = copies;
}

/* Takes back the copies of a duplication released without motion: the
   copies leave the scene and the objects they came from are selected. */
static void undoDuplicate(editObj3dDef **originals, int nbOriginals) {
  // The drag's objects are the copies, since the backup was started after they had replaced the
  // selection.
  for (int i = 0; i < ed3dObjDrag.nbObjects; i++) {
    editObj3dDef *copy = ed3dObjDrag.objects[i];
    if (!ed3dToolObjInScene(copy)) continue;
    // The edit state must let go of the copy before it is freed, or it could keep a pointer to it.
    edit3dForgetObj(&edit3d, copy);
    delElem(&edit3d.objects, copy);
    freeEditObj3d(copy);
  }
  edit3dEmptySelection(&edit3d);
  // Entries are added at the front, so going backwards restores the original order. Originals that
  // have left the scene are skipped.
  for (int i = nbOriginals - 1; i >= 0; i--)
    if (ed3dToolObjInScene(originals[i])) addElem(&edit3d.selection, newSelected3d(originals[i]));
}

int ed3ddrawObjDupEv(int type, int x, int y, int key, grObjDef *view) {
  ed3dObjDragDef *d = &ed3dObjDrag;
  point3dDef ref;
  switch (type) {
    case grEvButton2Down: ed3ddrawObjSetObjPopup(view, x, y); break;
    case grEvKey:
      if (key == '\r') ed3dCallTool(ed3dToolCalls.translate3dCallback);
      break;
    case grEvButtonDown: {
      if (!barycentreHit(view, x, y, &ref) || selectionCount() == 0) break;
      int n = selectionCount(), count = 0;
      editObj3dDef **originals = (editObj3dDef **)gMallocArray(n, sizeof(editObj3dDef *));
      // The originals are noted before duplicateSelection replaces the selection, as a plain click
      // has to select them again.
      for (listDef *l = edit3d.selection; l; l = l->next)
        if (((selected3dDef *)l->element)->obj) originals[count++] = ((selected3dDef *)l->element)->obj;
      duplicateSelection();
      int pushed = ed3dToolPushUndo(UNDO_ADDED, "Duplicate", actionObjDup);
      if (startBackup(actionObjDup, x, y)) {
        d->ref = ref;
        // Handed over after startBackup, which frees whatever the drag state held. From here the
        // array belongs to the drag and freeBackup releases it.
        d->originals = originals;
        d->nbOriginals = count;
        d->dupUndo = pushed;
      } else {
        gFree(originals);
      }
      modelerUpdate();
      break;
    }
    case grEvDrag:
      // No undo label here: the step was pushed at the press, when the copies were made.
      if (!backupDragStep(actionObjDup, x, y, NULL)) break;
      {
        vector3d p;
        translationDrag(view, x, y, &p);
        ed3dToolVectorText(view, "x=%g\ny=%g\nz=%g", &d->ref.local);
      }
      break;
    case grEvButtonUp:
      if (d->tool != actionObjDup) break;
      if (d->moved && backupValid()) {
        addModelerLogFile("object: hand dup object");
        finishBackup();
      } else if (!d->moved) {
        /* a click leaves the scene as it was, with no undo step: copies
           left exactly on their originals could not be seen or told apart */
        editObj3dDef **originals = d->originals;
        int count = d->nbOriginals, pushed = d->dupUndo;
        // Taken out of the drag state so that freeBackup does not free the array a second time.
        d->originals = NULL;
        undoDuplicate(originals, count);
        if (originals) gFree(originals);
        // Taken back only if the press really added a step; otherwise an older step of the user's
        // would be lost.
        if (pushed) edit3dUndoRemove();
        // Comes last, because undoDuplicate still reads the copies from the drag state.
        freeBackup();
      } else {
        ed3ddrawObjResetDrag();
      }
      modelerUpdate();
      break;
    default: break;
  }
  return 1;
}

/* --- rotate and scale --- */

static void maxPoint(vector3d *m) {
  vector3d origin = {0, 0, 0};
  computeMax(m, &origin);
}

/* The forward row of the view matrix: the viewing direction, unit. */
static void viewAxis(const grObjDef *view, vector3d *a) {
  const matrix3d *w = &ed3ddrawOf(view)->worldToView;
  a->x = w->m[2][0];
  a->y = w->m[2][1];
  a->z = w->m[2][2];
  vectorNorm(a);
}

/* v less its component along the unit axis a, made a unit vector (a zero
   vector stays zero). */
static void acrossAxis(vector3d *v, const vector3d *a) {
  vector3d along = *a;
  // With v = (3,4,5) and a = (0,0,1) the part along the axis is (0,0,5), which leaves (3,4,0) and,
  // made unit length, (0.6,0.8,0).
  vectorScale(&along, vectorDot(v, a));
  vectorSub(v, v, &along);
  vectorNorm(v);
}

/* A press of the rotate or scale tool on the maximum-point handle starts
   the backup drag. */
static int startAtMax(const grObjDef *view, int tool, int x, int y, int cursor) {
  ed3dObjDragDef *d = &ed3dObjDrag;
  if (selectionCount() == 0) return 0;
  vector3d c, m;
  transformCentre(&c);
  maxPoint(&m);
  point3dDef ref;
  int hx, hy;
  ed3dToolProject(view, &m, &ref, &hx, &hy);
  if (abs(x - hx) > boxWidth || abs(y - hy) > boxWidth) return 0;
  modelerSetCursor(cursor);
  if (!startBackup(tool, x, y)) return 0;
  d->ref = ref;
  d->centre = c;
  vector3d a;
  viewAxis(view, &a);
  // The direction from the centre to the handle, flattened across the viewing axis, is the zero of
  // the rotation angle. If the handle lies straight behind or before the centre it becomes zero,
  // and ed3dToolAngle then gives 0.
  vectorSub(&d->refDir, &m, &c);
  acrossAxis(&d->refDir, &a);
  return 1;
}

static int maxHandleHit(const grObjDef *view, int x, int y) {
  vector3d m;
  maxPoint(&m);
  return ed3dToolHandleHit(view, &m, x, y, 0);
}

int ed3ddrawObjRotateEv(int type, int x, int y, int key, grObjDef *view) {
  ed3dObjDragDef *d = &ed3dObjDrag;
  switch (type) {
    case grEvButton2Down: ed3ddrawObjSetObjPopup(view, x, y); break;
    case grEvKey:
      if (key == '\r') {
        ed3dCallTool(ed3dToolCalls.rotate3dCallback);
        showBarycentre(view);
      }
      break;
    case grEvMove: modelerSetCursor(maxHandleHit(view, x, y) ? CURSOR_ROTATE : CURSOR_DEFAULT); break;
    case grEvButtonDown: startAtMax(view, actionObjRotate, x, y, CURSOR_ROTATE); break;
    case grEvDrag: {
      if (!backupDragStep(actionObjRotate, x, y, "Rotate")) break;
      vector3d p, v, a;
      // The pointer is not snapped to the grid here; the rotation is stepped by the whole degrees
      // of the angle instead.
      ed3dToolMapBackAt(view, &d->ref, x, y, 0, &p);
      viewAxis(view, &a);
      vectorSub(&v, &p, &d->centre);
      acrossAxis(&v, &a);
      int angle = ed3dToolAngle(&d->refDir, &v, &a);
      matrix3d turn;
      axeRotate(&a, angle, &turn);
      // The angle is measured from the press and the matrix is applied to the copied vertices, so
      // each event replaces the rotation shown before rather than adding to it.
      ed3dToolAbout(&turn, &d->centre, &d->m);
      applyBackup();
      modelerRedraw();
      char text[256];
      snprintf(text, sizeof text, "cx=%g\ncy=%g\ncz=%g\nangle=%d", (double)d->centre.x, (double)d->centre.y,
               (double)d->centre.z, angle);
      ed3dToolText(view, text);
      break;
    }
    case grEvButtonUp: {
      if (d->tool != actionObjRotate) break;
      vector3d c = d->centre;
      if (d->moved && backupValid()) {
        addModelerLogFile("object: scale rotate");
        finishBackup();
        modelerUpdate();
      } else {
        ed3ddrawObjResetDrag();
      }
      modelerSetCursor(CURSOR_DEFAULT);
      ed3dToolVectorText(view, "x=%g\ny=%g\nz=%g", &c);
      break;
    }
    default: break;
  }
  return 1;
}

/* |(p - c) / (m - c)| on one axis; 1 when m and c share the coordinate. */
static float scaleFactor(float p, float c, float m) { return m == c ? 1.0f : fabsf((p - c) / (m - c)); }

int ed3ddrawObjScaleEv(int type, int x, int y, int key, grObjDef *view) {
  ed3dObjDragDef *d = &ed3dObjDrag;
  switch (type) {
    case grEvButton2Down: ed3ddrawObjSetObjPopup(view, x, y); break;
    case grEvKey:
      if (key == '\r') ed3dCallTool(ed3dToolCalls.scale3dCallback);
      break;
    case grEvMove: modelerSetCursor(maxHandleHit(view, x, y) ? CURSOR_SCALE : CURSOR_DEFAULT); break;
    case grEvButtonDown: startAtMax(view, actionObjScale, x, y, CURSOR_SCALE); break;
    case grEvDrag: {
      if (!backupDragStep(actionObjScale, x, y, "Scale")) break;
      vector3d p;
      ed3dToolMapBackAt(view, &d->ref, x, y, 0, &p);
      const vector3d *c = &d->centre, *m = &d->ref.local;
      // Each axis has its own factor. With the centre at 2 and the handle at 6, a pointer at 8
      // gives 1.5, and one at -4 gives 1.5 as well, so crossing the centre does not mirror the
      // object. An axis on which handle and centre agree keeps 1, which avoids a division by zero.
      vector3d s = {scaleFactor(p.x, c->x, m->x), scaleFactor(p.y, c->y, m->y), scaleFactor(p.z, c->z, m->z)};
      matrix3d scale;
      matrixSetUnit(&scale);
      scale.m[0][0] = s.x;
      scale.m[1][1] = s.y;
      scale.m[2][2] = s.z;
      ed3dToolAbout(&scale, c, &d->m);
      applyBackup();
      modelerRedraw();
      ed3dToolVectorText(view, "sx=%g\nsy=%g\nsz=%g", &s);
      break;
    }
    case grEvButtonUp: {
      if (d->tool != actionObjScale) break;
      vector3d c = d->centre;
      modelerSetCursor(CURSOR_DEFAULT);
      if (d->moved && backupValid()) {
        addModelerLogFile("object: scale object");
        finishBackup();
        modelerUpdate();
      } else {
        ed3ddrawObjResetDrag();
      }
      ed3dToolVectorText(view, "x=%g\ny=%g\nz=%g", &c);
      break;
    }
    default: break;
  }
  return 1;
}

/* --- pivot --- */

static editObj3dDef *pivotHit(const grObjDef *view, int x, int y) {
  // Pivots can be picked on selected objects only; where handles overlap, the first entry of the
  // selection wins.
  for (listDef *n = edit3d.selection; n; n = n->next) {
    editObj3dDef *obj = ((selected3dDef *)n->element)->obj;
    if (obj && ed3dToolHandleHit(view, &obj->pivot.local, x, y, 0)) return obj;
  }
  return NULL;
}

int ed3ddrawObjPivotEv(int type, int x, int y, int, grObjDef *view) {
  ed3dObjDragDef *d = &ed3dObjDrag;
  switch (type) {
    case grEvButton2Down: ed3ddrawObjSetObjPopup(view, x, y); break;
    case grEvMove: modelerSetCursor(pivotHit(view, x, y) ? CURSOR_MOVE : CURSOR_DEFAULT); break;
    case grEvButtonDown:
      d->grabbed = pivotHit(view, x, y);
      d->pressX = x;
      d->pressY = y;
      d->moved = 0;
      if (!d->grabbed) modelerSetCursor(CURSOR_DEFAULT);
      break;
    case grEvDrag: {
      editObj3dDef *obj = grabbedMotion(x, y, "Pivot", actionObjPivot);
      if (!obj) break;
      // Moves the pivot alone, snapped to the grid and at its own present depth; the vertices are
      // not touched.
      ed3dToolMapBack(view, &obj->pivot.local, x, y, 1, &obj->pivot.local);
      modelerUpdate();
      ed3dToolVectorText(view, "object :\nx=%g\ny=%g\nz=%g", &obj->pivot.local);
      break;
    }
    case grEvButtonUp:
      if (!d->grabbed) break;
      // The pivot was already written during the drag, so the release just lets go of the object.
      d->grabbed = NULL;
      modelerSetCursor(CURSOR_DEFAULT);
      break;
    default: break;
  }
  return 1;
}

void ed3ddrawObjRegister(void) {
  ed3ddrawRegisterTool(actionObjSelect, actionObjSelect, ed3ddrawObjSelectEv);
  // The second action handled by the selecting tool, which is why that handler passes
  // edit3d.action to its undo step.
  ed3ddrawRegisterTool(actionToolSelect, actionToolSelect, ed3ddrawObjSelectEv);
  ed3ddrawRegisterTool(actionObjMove, actionObjMove, ed3ddrawObjTransEv);
  ed3ddrawRegisterTool(actionObjRotate, actionObjRotate, ed3ddrawObjRotateEv);
  ed3ddrawRegisterTool(actionObjScale, actionObjScale, ed3ddrawObjScaleEv);
  ed3ddrawRegisterTool(actionObjDup, actionObjDup, ed3ddrawObjDupEv);
  ed3ddrawRegisterTool(actionObjPivot, actionObjPivot, ed3ddrawObjPivotEv);
}
