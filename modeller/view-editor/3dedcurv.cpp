/* The 3D curve editor of the 3D views (drawing, point popup, select, move and add tools), the pieces both curve editors
 * share, and their registration. */
#include "3dedcurv.h"

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "3dedcalls.h"
#include "3dedobj.h"
#include "3dgeom.h"
#include "action3d.h"
#include "modlog.h"
#include "undo3d.h"
#include "zkbe_main.h"

// Turns mouse and key events of a 3D view into edits of edit3d.curve3d, and draws that curve with
// its selected points and their handles. ed3ddraw3dCurveStart installs the curve, then
// ed3ddraw3dCurveEv passes each event to the select, move or add handler according to
// edit3d.action. A press that hits a held point goes through grab3d, which pushes the undo step
// and fills this shared drag record; drag events move points by dragDelta, and the release resets
// the record. Selection entries hold point indexes, not pointers, so they are checked against the
// point count before use.
ed3dCurve3dDragDef ed3dCurve3dDrag = {-1, 0, 0, 0, 0};

/* --- shared pieces of both editors --- */

void ed3dCurvAnchor(int i, int n, int (*onCurve)(const void *points, int k), const void *points, int *anchor,
                    int *opposite) {
  *anchor = *opposite = -1;
  // With one point the neighbours would be the point itself, and with none the modulo below would
  // divide by zero.
  if (n < 2) return;
  int prev = (i + n - 1) % n, next = (i + 1) % n;
  // The following point is tried first, then the preceding one. With n = 7 and i = 2, an on-curve
  // point 3 becomes the anchor, and point 4 is the opposite handle if it is off-curve. If neither
  // neighbour is on-curve, both results stay -1.
  if (onCurve(points, next)) {
    *anchor = next;
    int o = (i + 2) % n;
    if (!onCurve(points, o)) *opposite = o;
  } else if (onCurve(points, prev)) {
    *anchor = prev;
    int o = (i + n - 2) % n;
    if (!onCurve(points, o)) *opposite = o;
  }
  // On a curve of two points, stepping two places wraps back to i: with n = 2 and i = 1, o is 3 %
  // 2 = 1. A handle must not be its own opposite, or the caller would move it twice.
  if (*opposite == i) *opposite = -1;
}

// The change is announced last, when the pending operation, the empty selection, its kind and the
// action are all in place.
void ed3dCurvEnter(int pending, edit3dSelectKind selectKind, int action) {
  edit3d.pendingAction = pending;
  edit3dEmptySelection(&edit3d);
  edit3d.selectKind = selectKind;
  edit3d.action = action;
  modelerChangeAction();
}

// The current action is recorded along with the function, so edit3d.action must already be that of
// the tool that starts the drag.
void ed3dCurvRegisterCleanUp(void (*cleanUp)(void)) {
  edit3d.allocatedSet = 1;
  edit3d.allocatedAction = edit3d.action;
  edit3d.allocatedFree = cleanUp;
}

void ed3dCurvUnregisterCleanUp(void (*cleanUp)(void)) {
  if (edit3d.allocatedFree != cleanUp) return;
  edit3d.allocatedSet = 0;
  edit3d.allocatedFree = NULL;
}

// The item's data is the address of a callback entry, not the callback itself. The entry is
// therefore read when the item is chosen, and a callback installed after the popup was filled is
// still the one called. No current item, or an item without data, gives 1 and calls nothing.
int ed3dCurvCallItem(grObjDef *object) {
  popupMenuDef *popup = (popupMenuDef *)object;
  if (!popup || popup->current < 0 || popup->current >= popup->nbItems) return 1;
  int (**entry)(void) = (int (**)(void))popup->items[popup->current].data;
  return entry ? ed3dCallTool(*entry) : 1;
}

// Goes through intptr_t so that the int is widened to pointer size before the cast. The result
// carries a number and must not be dereferenced.
void *ed3dCurvActionData(int action) { return (void *)(intptr_t)action; }

void ed3dCurvSubmenu(popupMenuDef *menu) {
  memset((void *)menu, 0, sizeof *menu);
  // The type and openSub are set after the clearing; a zero left in openSub would be a valid item
  // index, while -1 is none.
  menu->type = grMenu;
  menu->openSub = -1;
}

/* The same static records serve both editors' point popups. */
popupMenuDef *ed3dCurvPointPopup(grObjDef *view, int x, int y, const ed3dCurvPointItemsDef *items) {
  // Static because the popup is returned and its items point to the two submenus, so all three
  // must outlive this call. The next opening overwrites them.
  static popupMenuDef popup, typeMenu, showMenu;
  int n = nbElem(edit3d.selection);
  // Items that act on points need one selected, and the straight and smooth tools need two: with a
  // single point selected, the move item is enabled and the straight item is greyed.
  int one = n >= 1 ? MENU_ITEM_NORMAL : MENU_ITEM_DISABLED;
  int two = n >= 2 ? MENU_ITEM_NORMAL : MENU_ITEM_DISABLED;
  ed3dCurvSubmenu(&typeMenu);
  ed3dToolPopupItem(&typeMenu, "Corner", MENU_ITEM_NORMAL, ed3dCurvCallItem, (void *)items->corner);
  ed3dToolPopupItem(&typeMenu, "Continuous", MENU_ITEM_NORMAL, ed3dCurvCallItem, (void *)items->continuous);
  ed3dToolPopupItem(&typeMenu, "Smooth", MENU_ITEM_NORMAL, ed3dCurvCallItem, (void *)items->smooth);
  ed3dCurvSubmenu(&showMenu);
  ed3dToolPopupItem(&showMenu, "On curve points", MENU_ITEM_NORMAL, ed3dCurvCallItem, (void *)items->showOnCurve);
  ed3dToolPopupItem(&showMenu, "All points", MENU_ITEM_NORMAL, ed3dCurvCallItem, (void *)items->showAll);
  ed3dToolPopupItem(&showMenu, "None", MENU_ITEM_NORMAL, ed3dCurvCallItem, (void *)items->showNone);

  ed3dToolPopupFrame(&popup, view);
  ed3dToolPopupItem(&popup, "Select points tool", MENU_ITEM_NORMAL, ed3dToolActionItem,
                    ed3dCurvActionData(items->selectAction));
  ed3dToolPopupItem(&popup, NULL, MENU_ITEM_NORMAL, NULL, NULL);
  ed3dToolPopupItem(&popup, "Point Type", one, NULL, NULL);
  // The submenu is attached to the item appended last, so this line must directly follow the
  // append of its own item.
  popup.items[popup.nbItems - 1].subMenu = &typeMenu;
  ed3dToolPopupItem(&popup, "Show", MENU_ITEM_NORMAL, NULL, NULL);
  popup.items[popup.nbItems - 1].subMenu = &showMenu;
  ed3dToolPopupItem(&popup, NULL, MENU_ITEM_NORMAL, NULL, NULL);
  ed3dToolPopupItem(&popup, "Move points tool", one, ed3dToolActionItem, ed3dCurvActionData(items->moveAction));
  ed3dToolPopupItem(&popup, "Add point tool", MENU_ITEM_NORMAL, ed3dToolActionItem,
                    ed3dCurvActionData(items->addAction));
  ed3dToolPopupItem(&popup, "Remove selected points tool", one, ed3dCurvCallItem, (void *)items->remove);
  ed3dToolPopupItem(&popup, "Straight tool", two, ed3dCurvCallItem, (void *)items->straight);
  ed3dToolPopupItem(&popup, "Smooth tool", two, ed3dCurvCallItem, (void *)items->spline);
  /* there is no bevel of curve points: the item is shown greyed */
  ed3dToolPopupItem(&popup, "Bevel tool", MENU_ITEM_DISABLED, NULL, NULL);
  return ed3dToolPopupShow(&popup, view, x, y);
}

/* --- 3D pieces --- */

static vector3d posOf(const curve3dPtDef *p) { return vector3d{p->x, p->y, p->z}; }

static int hit3d(const grObjDef *view, const curve3dPtDef *p, int x, int y) {
  vector3d v = posOf(p);
  return ed3dToolHandleHit(view, &v, x, y, 0);
}

static void pixel3d(const grObjDef *view, const vector3d *v, int *x, int *y) {
  point3dDef q;
  ed3dToolProject(view, v, &q, x, y);
}

static void pointText(const grObjDef *view, const curve3dPtDef *p) {
  vector3d v = posOf(p);
  ed3dToolVectorText(view, "vertex :\nx=%g\ny=%g\nz=%g", &v);
}

/* The point an entry names, or null when its index is out of range. */
static curve3dPtDef *entryPoint3d(const selected3dDef *entry) {
  // The curve itself is not checked here: callers must have made sure that edit3d.curve3d is set,
  // as the event, drawing and move entries do before they get this far.
  curve3dDef *curve = edit3d.curve3d;
  if (!entry || entry->index < 0 || entry->index >= curve->nbPoints) return NULL;
  return &curve->points[entry->index];
}

static selected3dDef *findIndex(int index) {
  for (listDef *n = edit3d.selection; n; n = n->next)
    if (((selected3dDef *)n->element)->index == index) return (selected3dDef *)n->element;
  return NULL;
}

// The new entry belongs to the caller, who puts it in edit3d.selection.
static selected3dDef *indexEntry(int index) {
  selected3dDef *entry = newSelected3d(NULL);
  entry->index = index;
  return entry;
}

// Lets ed3dCurvAnchor, which knows no point type, read the on-curve flag of 3D points.
static int onCurve3d(const void *points, int k) { return ((const curve3dPtDef *)points)[k].onCurve; }

/* Moves the on-curve point i by d with its neighbouring handles. */
static void movePointWithHandles3d(curve3dDef *curve, int i, const vector3d *d) {
  int n = curve->nbPoints, prev = (i + n - 1) % n, next = (i + 1) % n;
  curve3dPtDef *p = curve->points;
  // Unused slots hold -1. The test next != prev matters on a curve of two points, where both
  // neighbours are the same handle: with n = 2 and i = 0 both are point 1, which must move by d
  // once, not twice.
  int moves[3] = {i, prev != i && !p[prev].onCurve ? prev : -1,
                  next != i && next != prev && !p[next].onCurve ? next : -1};
  for (int j : moves) {
    if (j < 0) continue;
    p[j].x += d->x;
    p[j].y += d->y;
    p[j].z += d->z;
  }
}

/* The handle at i moved by d, the opposite handle following its anchor. */
static void moveHandle3d(curve3dDef *curve, int i, const vector3d *d) {
  curve3dPtDef *p = curve->points;
  int anchor, opposite;
  ed3dCurvAnchor(i, curve->nbPoints, onCurve3d, p, &anchor, &opposite);
  p[i].x += d->x;
  p[i].y += d->y;
  p[i].z += d->z;
  if (anchor < 0 || opposite < 0) return;
  curve3dPtDef *a = &p[anchor], *o = &p[opposite];
  if (a->continuity == CURVE_CONTINUOUS) {
    // The opposite handle keeps its own distance from the anchor and only turns, so its length is
    // measured before it is overwritten. With the anchor at the origin, the moved handle at (-3,
    // 0, 0) and the opposite at (0, 2, 0), the length is 2 and u is (1, 0, 0), which puts the
    // opposite at (2, 0, 0).
    vector3d ao = {o->x - a->x, o->y - a->y, o->z - a->z}, u = {a->x - p[i].x, a->y - p[i].y, a->z - p[i].z};
    float length = vectorLen(&ao);
    vectorNorm(&u);
    o->x = a->x + length * u.x;
    o->y = a->y + length * u.y;
    o->z = a->z + length * u.z;
  } else if (a->continuity == CURVE_SMOOTH) {
    // A smooth anchor is the midpoint of its two handles, so the opposite takes the mirrored
    // direction and also the length: a handle at (-3, 0, 0) about the origin gives (3, 0, 0).
    o->x = 2 * a->x - p[i].x;
    o->y = 2 * a->y - p[i].y;
    o->z = 2 * a->z - p[i].z;
  }
}

/* A selected point, or while it is visible and on-curve one of its handles
   (previous first, or next first), under (x, y): its index or -1. With
   visibleOnly the point itself must be visible. */
static int grabHit3d(const grObjDef *view, const selected3dDef *entry, int x, int y, int nextFirst, int visibleOnly) {
  const curve3dPtDef *p = entryPoint3d(entry);
  if (!p || (visibleOnly && !p->visible)) return -1;
  if (hit3d(view, p, x, y)) return entry->index;
  if (!p->visible || !p->onCurve) return -1;
  int n = edit3d.curve3d->nbPoints;
  int sides[2] = {(entry->index + n - 1) % n, (entry->index + 1) % n};
  for (int k = 0; k < 2; k++) {
    // The order decides which handle is taken when both lie under the mouse. A handle's own
    // visible flag is not consulted; the visibility of its point decides.
    int i = sides[nextFirst ? 1 - k : k];
    const curve3dPtDef *h = &edit3d.curve3d->points[i];
    if (!h->onCurve && hit3d(view, h, x, y)) return i;
  }
  return -1;
}

/* --- drawing --- */

void ed3ddraw3dCurveDraw(grObjDef *view) {
  if (view->owner) setDrawWindow(view->owner->id);
  const curve3dDef *curve = edit3d.curve3d;
  if (!curve) return;
  setColor(selectedColor);
  // The curve is flattened at half the spline resolution just for this drawing, and the polygon is
  // freed once its lines are drawn.
  polygon3dDef *poly = curve3dToPolygon3d(curve, edit3d.splineRes / 2);
  if (poly && poly->nbPoints > 0) {
    int n = poly->nbPoints, px, py;
    // A closed curve starts from its last point, so the first stroke is the closing one: four
    // points give 3-0, 0-1, 1-2 and 2-3. An open curve starts at point 0 and gives only the last
    // three.
    pixel3d(view, &poly->points[curve->closed ? n - 1 : 0].local, &px, &py);
    for (int i = curve->closed ? 0 : 1; i < n; i++) {
      int x, y;
      pixel3d(view, &poly->points[i].local, &x, &y);
      putLine(px, py, x, y);
      px = x;
      py = y;
    }
  }
  freePolygon3d(poly);
  for (int i = 0; i < curve->nbPoints; i++) {
    if (!curve->points[i].visible) continue;
    vector3d v = posOf(&curve->points[i]);
    int x, y;
    pixel3d(view, &v, &x, &y);
    putBox(x, y, boxWidth);
  }
  // The selection is drawn after the plain points so that its boxes cover theirs in the other
  // colour.
  setColor(selectedPartColor);
  for (listDef *l = edit3d.selection; l; l = l->next) {
    const selected3dDef *entry = (const selected3dDef *)l->element;
    const curve3dPtDef *p = entryPoint3d(entry);
    if (!p || !p->visible) continue;
    vector3d v = posOf(p);
    int px, py;
    pixel3d(view, &v, &px, &py);
    putBox(px, py, boxWidth);
    // Only an on-curve point shows handles: each off-curve neighbour gets a box and a line to the
    // point.
    if (!p->onCurve) continue;
    int n = curve->nbPoints;
    int sides[2] = {(entry->index + n - 1) % n, (entry->index + 1) % n};
    for (int side : sides) {
      const curve3dPtDef *h = &curve->points[side];
      if (h->onCurve) continue;
      vector3d w = posOf(h);
      int hx, hy;
      pixel3d(view, &w, &hx, &hy);
      putBox(hx, hy, boxWidth);
      putLine(px, py, hx, hy);
    }
  }
}

/* --- popup --- */

popupMenuDef *ed3ddrawObjSetCurvePt3dPopup(grObjDef *view, int x, int y) {
  ed3dToolCallsDef *c = &ed3dToolCalls;
  // The values are positional and must keep the member order of ed3dCurvPointItemsDef. The record
  // may be local, because the popup keeps only the addresses of entries in the global
  // ed3dToolCalls, not the record's own address.
  const ed3dCurvPointItemsDef items = {actionCurve3dSelect,
                                       actionCurve3dMove,
                                       actionCurve3dAdd,
                                       &c->curve3dDelPtCallback,
                                       &c->curve3dDStraightPtCallback,
                                       &c->curve3dDSplinePtCallback,
                                       &c->curve3dCornerPtCallback,
                                       &c->curve3dContinuousPtCallback,
                                       &c->curve3dSmoothPtCallback,
                                       &c->curve3dViewOnCurvePtCallback,
                                       &c->curve3dViewAllPtCallback,
                                       &c->curve3dViewNonePtCallback};
  return ed3dCurvPointPopup(view, x, y, &items);
}

/* --- the tools --- */

void ed3ddraw3dCurveResetDrag(void) {
  ed3dCurve3dDragDef *d = &ed3dCurve3dDrag;
  memset(d, 0, sizeof *d);
  // Clearing leaves 0 here, which is a valid point index, so the marker for no drag has to be set
  // afterwards.
  d->dragged = -1;
  ed3dCurvUnregisterCleanUp(ed3ddraw3dCurveResetDrag);
}

void ed3ddraw3dCurveMovePointsBy(const vector3d *d) {
  curve3dDef *curve = edit3d.curve3d;
  if (!curve) return;
  // The step must be pushed before any point moves, as it has to hold the old positions. Selected
  // handles are passed over below; they move only as neighbours of an on-curve point.
  if (edit3d.selection) ed3dToolPushUndo(UNDO_CURVE, "Move points", actionCurve3dSelect);
  addVectorModelerLogFile("shape: move by ", d);
  for (listDef *n = edit3d.selection; n; n = n->next) {
    const selected3dDef *entry = (const selected3dDef *)n->element;
    const curve3dPtDef *p = entryPoint3d(entry);
    if (p && p->onCurve) movePointWithHandles3d(curve, entry->index, d);
  }
  modelerUpdate();
}

/* A press of the select or move tool that holds a point: its undo step
   and the drag. A press that holds nothing pushes no step: an empty one
   would push a real step out of the bounded ring. */
static void grab3d(int index, int x, int y, int undoAction) {
  ed3dCurve3dDragDef *d = &ed3dCurve3dDrag;
  // The result is kept so that a click without motion can take back this step and no other.
  d->pushed = ed3dToolPushUndo(UNDO_CURVE, "Move points", undoAction);
  d->dragged = index;
  d->pressX = x;
  d->pressY = y;
  d->moved = 0;
  ed3dCurvRegisterCleanUp(ed3ddraw3dCurveResetDrag);
}

/* The mouse at the dragged point's depth, on the grid, less the point. */
static void dragDelta(const grObjDef *view, int x, int y, vector3d *delta) {
  // The delta is taken from where the point is now, not from the press, so each drag event adds
  // only what is left. If the point is at x = 4 and the mouse maps to 5, the delta is 1; a second
  // event at the same place gives 0. The dragged index must be valid before the call.
  const curve3dPtDef *p = &edit3d.curve3d->points[ed3dCurve3dDrag.dragged];
  vector3d at = posOf(p), to;
  ed3dToolMapBack(view, &at, x, y, 1, &to);
  vectorSub(delta, &to, &at);
}

static void pick3d(const grObjDef *view, int x, int y) {
  curve3dDef *curve = edit3d.curve3d;
  int index = -1;
  // The lowest index wins where several points overlap. A press that hits none leaves the
  // selection as it is.
  for (int i = 0; i < curve->nbPoints && index < 0; i++) {
    const curve3dPtDef *p = &curve->points[i];
    if (p->visible && p->onCurve && hit3d(view, p, x, y)) index = i;
  }
  if (index < 0) return;
  // With shift, the hit is added to the selection, or dropped from it while another entry remains.
  // Without shift, it becomes the only selected point.
  if (shiftHeld()) {
    selected3dDef *same = findIndex(index);
    if (!same) {
      addElem(&edit3d.selection, indexEntry(index));
      addIntModelerLogFile("point: add point nu %d to seleted list", index);
    } else if (edit3d.selection->next) {
      addIntModelerLogFile("point: remove vertex nu %d from selected list", index);
      delElem(&edit3d.selection, same);
      freeSelectedElem(same);
    }
  } else {
    addIntModelerLogFile("point: select vertex nu %d", index);
    edit3dEmptySelection(&edit3d);
    addElem(&edit3d.selection, indexEntry(index));
  }
  // The visible flags are set for the on-curve points first and then around each selected one, so
  // the selection has the last word on what is shown.
  curve3dOnCurveVisible(curve);
  for (listDef *n = edit3d.selection; n; n = n->next) {
    const selected3dDef *entry = (const selected3dDef *)n->element;
    if (entryPoint3d(entry)) curve3dSelectedVisible(curve, entry->index);
  }
  modelerUpdate();
  pointText(view, &curve->points[index]);
}

// Checked at each use because the curve may have fewer points than when the drag began; it also
// rejects the -1 of no drag.
static int draggedValid(void) {
  int i = ed3dCurve3dDrag.dragged;
  return i >= 0 && i < edit3d.curve3d->nbPoints;
}

static void selectEv3d(int type, int x, int y, const grObjDef *view) {
  ed3dCurve3dDragDef *d = &ed3dCurve3dDrag;
  curve3dDef *curve = edit3d.curve3d;
  switch (type) {
    case grEvMove:
    case grEvButtonDown:
      // Motion and press share one hit test, so the move cursor appears exactly where a press
      // would grab. A press on a held point returns here and does not reach pick3d.
      for (listDef *n = edit3d.selection; n; n = n->next) {
        int i = grabHit3d(view, (const selected3dDef *)n->element, x, y, 0, 0);
        if (i < 0) continue;
        if (type == grEvMove)
          modelerSetCursor(CURSOR_MOVE);
        else
          grab3d(i, x, y, actionCurve3dSelect);
        return;
      }
      modelerSetCursor(CURSOR_DEFAULT);
      if (type == grEvButtonDown) pick3d(view, x, y);
      break;
    case grEvDrag: {
      if (!draggedValid()) break;
      d->moved = 1;
      vector3d delta;
      dragDelta(view, x, y, &delta);
      if (curve->points[d->dragged].onCurve)
        movePointWithHandles3d(curve, d->dragged, &delta);
      else
        moveHandle3d(curve, d->dragged, &delta);
      modelerUpdate();
      pointText(view, &curve->points[d->dragged]);
      break;
    }
    case grEvButtonUp:
      if (d->dragged < 0) break;
      // If a handle was clicked rather than the point itself, findIndex finds an entry only when
      // that handle is selected too; otherwise the selection stays as it was.
      if (!d->moved && x == d->pressX && y == d->pressY) {
        /* a click on a point: nothing moved, the point leaves the selection */
        if (d->pushed) edit3dUndoRemove();
        selected3dDef *entry = findIndex(d->dragged);
        if (entry) {
          delElem(&edit3d.selection, entry);
          freeSelectedElem(entry);
        }
      }
      ed3ddraw3dCurveResetDrag();
      modelerSetCursor(CURSOR_DEFAULT);
      break;
    default: break;
  }
}

static void moveEv3d(int type, int x, int y, int key, const grObjDef *view) {
  ed3dCurve3dDragDef *d = &ed3dCurve3dDrag;
  curve3dDef *curve = edit3d.curve3d;
  switch (type) {
    case grEvKey: {
      if (key != 13) break;
      static const char *const prompts[3] = {"dx :", "dy :", "dz :"};
      // The values start at zero, so a field that cannot be read leaves its axis unmoved, provided
      // that at least one other field can be read.
      float v[3] = {0, 0, 0};
      if (ed3dCurvAskNumbers("Shape Move point", 3, prompts, "0", v) == 0) break;
      vector3d delta = {v[0], v[1], v[2]};
      ed3ddraw3dCurveMovePointsBy(&delta);
      break;
    }
    case grEvButtonDown:
      for (listDef *n = edit3d.selection; n; n = n->next) {
        // This tool tries the next handle before the previous one and requires the selected point
        // to be visible. A press that hits nothing held does not pick another point.
        int i = grabHit3d(view, (const selected3dDef *)n->element, x, y, 1, 1);
        if (i < 0) continue;
        grab3d(i, x, y, actionCurve3dSelect);
        break;
      }
      break;
    case grEvDrag: {
      if (!draggedValid()) break;
      vector3d delta;
      dragDelta(view, x, y, &delta);
      const curve3dPtDef *shown = &curve->points[d->dragged];
      if (!curve->points[d->dragged].onCurve) {
        moveHandle3d(curve, d->dragged, &delta);
      } else {
        // One delta, computed before anything moves, is applied to all selected on-curve points,
        // so they keep their spacing: if the dragged point goes from x = 4 to 5, another at 7 goes
        // to 8. The text then shows the last one moved.
        for (listDef *n = edit3d.selection; n; n = n->next) {
          const selected3dDef *entry = (const selected3dDef *)n->element;
          const curve3dPtDef *p = entryPoint3d(entry);
          if (!p || !p->onCurve) continue;
          movePointWithHandles3d(curve, entry->index, &delta);
          shown = p;
        }
      }
      modelerUpdate();
      pointText(view, shown);
      break;
    }
    case grEvButtonUp:
      if (d->dragged < 0) break;
      modelerUpdate();
      // The text needs the dragged index, so it comes before the reset that sets it to -1.
      if (draggedValid()) pointText(view, &curve->points[d->dragged]);
      ed3ddraw3dCurveResetDrag();
      break;
    default: break;
  }
}

static void addEv3d(int type, int x, int y, const grObjDef *view) {
  if (type != grEvButtonDown) return;
  curve3dDef *curve = edit3d.curve3d;
  polygon3dDef *poly = curve3dToPolygon3d(curve, 24);
  int count = poly ? poly->nbPoints : 0;
  // Five polygon points give four segments when open and five when closed, the fifth running from
  // point 4 back to point 0 through the modulo below.
  int segments = edit3d.shapeClosed ? count : count - 1;
  if (count < 2 || segments <= 0) {
    freePolygon3d(poly);
    return;
  }
  vector3d q = {0, 0, 0};
  float best = 0;
  for (int s = 0; s < segments; s++) {
    const vector3d *a = &poly->points[s].local, *b = &poly->points[(s + 1) % count].local;
    point3dDef pa, pb, mouse;
    int px, py;
    ed3dToolProject(view, a, &pa, &px, &py);
    ed3dToolProject(view, b, &pb, &px, &py);
    memset(&mouse, 0, sizeof mouse);
    // A mouse position has no depth of its own, so it is mapped back at the mean depth of the
    // segment's ends: depths 4 and 8 give 6. The distance is then measured in space, not in
    // pixels, and px and py are unused.
    mouse.view.z = (pa.view.z + pb.view.z) / 2;
    vector3d m, near;
    ed3dToolMapBackAt(view, &mouse, x, y, 0, &m);
    nearestPointOfSegment(&near, &m, a, b);
    vector3d gap;
    vectorSub(&gap, &near, &m);
    float distance = vectorLen(&gap);
    // The first segment is accepted whatever its distance, since best starts at 0 and no distance
    // is below that.
    if (s == 0 || distance < best) {
      best = distance;
      q = near;
    }
  }
  // The polygon can go now because q is a copy, whereas a and b pointed into it.
  freePolygon3d(poly);
  // The step has to be pushed before the curve is changed, when it is not yet known whether a
  // point can be added; hence the removal below.
  int pushed = ed3dToolPushUndo(UNDO_CURVE, "Add point", actionCurve3dSelect);
  int before = curve->nbPoints, index = -1;
  curve3dAddPt(curve, q.x, q.y, q.z, &index);
  // Growth of the point count is what proves success, and the index is checked before it becomes
  // the selection. The curve is updated before the hook runs, so the owner sees it complete.
  if (curve->nbPoints > before && index >= 0 && index < curve->nbPoints) {
    edit3dEmptySelection(&edit3d);
    addElem(&edit3d.selection, indexEntry(index));
    curve3dUpdate(curve);
    /* the owner (a blob path) grows its own arrays with the curve */
    if (edit3d.blobAddHook) edit3d.blobAddHook();
  } else if (pushed) {
    /* the stretch could not be split: nothing changed */
    edit3dUndoRemove();
  }
  modelerUpdate();
  ed3dToolVectorText(view, "vertex :\nx=%g\ny=%g\nz=%g", &q);
}

int ed3ddraw3dCurveEv(int type, int x, int y, int key, grObjDef *view) {
  if (view->owner) setDrawWindow(view->owner->id);
  if (!edit3d.curve3d) return 1;
  // The second button opens the point popup whichever of the tools is active, and none of them
  // sees that press.
  if (type == grEvButton2Down) {
    ed3ddrawObjSetCurvePt3dPopup(view, x, y);
    return 1;
  }
  switch (edit3d.action) {
    case actionCurve3dSelect: selectEv3d(type, x, y, view); break;
    case actionCurve3dMove: moveEv3d(type, x, y, key, view); break;
    case actionCurve3dAdd: addEv3d(type, x, y, view); break;
    default: break;
  }
  return 1;
}

void ed3ddraw3dCurveStart(curve3dDef *curve, int pending) {
  ed3ddraw3dCurveResetDrag();
  // A caller may pass the curve already being edited, which must then not be freed. Any drag is
  // reset first, since its index refers to the old curve.
  if (edit3d.curve3d != curve) freeCurve3d(edit3d.curve3d);
  edit3d.curve3d = curve ? curve : newCurve3dLine(10);
  edit3d.shapeClosed = 0;
  ed3dCurvEnter(pending, selKindCurve3dPoint, actionCurve3dSelect);
}

void ed3ddrawCurvRegister(void) {
  ed3ddrawRegisterTool(actionShapeSelect, actionShapeOther, ed3ddraw2dCurveEv);
  ed3ddrawRegisterTool(actionCurve3dSelect, actionCurve3dOther, ed3ddraw3dCurveEv);
  ed3ddrawRegisterOverlay(actionShapeSelect, actionShapeOther, ED3D_OVERLAY_TOOL, ed3ddraw2dCurveDraw);
  // The drawing covers more actions than the event handler, 224 to 239 against 224 to 227, so the
  // path stays on screen during the later actions that do not edit its points.
  ed3ddrawRegisterOverlay(actionCurve3dSelect, ED3D_CURVE3D_DRAW_LAST, ED3D_OVERLAY_TOOL, ed3ddraw3dCurveDraw);
}
