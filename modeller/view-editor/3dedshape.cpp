/* The 2D shape editor of the 3D views: the drawing of the shape set, its two popups, and the shape and point tools. */
#include "3dedcurv.h"

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "3dedcalls.h"
#include "3dedobj.h"
#include "action3d.h"
#include "askstring.h"
#include "modlog.h"
#include "undo3d.h"
#include "zkbe_main.h"
#include "zkmem.h"
#include "util.h"

// Draws the 2D shapes of edit3d.shapeSet in a view and turns mouse, key and menu input into edits
// of them. ed3ddraw2dCurveEv picks a handler by edit3d.action. In a dragging tool the press finds
// what is under the mouse and fills ed3dCurve2dDrag, the drag events change the points, and the
// release ends the drag; an undo step is pushed before the shapes change. Both modes share
// edit3d.selection: shape tools read an entry's shape, point tools its curve and index. The drag
// state holds bare pointers into the set, so they are checked against it before use.
ed3dCurve2dDragDef ed3dCurve2dDrag = {-1, NULL, NULL, 0, 0, 0, 0, 0, 0, 0, NULL};

/* --- 2D pieces --- */

static int hit2d(const grObjDef *view, const curve2dPtDef *p, int x, int y) {
  // Shapes lie in the plane z = 0, so a shape point becomes a 3D point with z = 0 and the handle
  // test of the 3D tools can serve here.
  vector3d v = {p->x, p->y, 0};
  return ed3dToolHandleHit(view, &v, x, y, 0);
}

// Screen position of a shape point, taken as a 3D point with z = 0. The projected point left in q
// is not needed, just the pixel in x and y.
static void pixel2d(const grObjDef *view, float px, float py, int *x, int *y) {
  vector3d v = {px, py, 0};
  point3dDef q;
  ed3dToolProject(view, &v, &q, x, y);
}

/* The point of the plane z = 0 under (x, y), on the grid when snap is set;
   0 when the view sees the plane edge-on. */
static int planePoint(const grObjDef *view, int x, int y, int snap, point2dDef *out) {
  // The normal is (0, 0, 1) in the local part, with the rest cleared, which describes the plane
  // the shapes lie in.
  point3dDef normal;
  memset(&normal, 0, sizeof normal);
  normal.local.z = 1;
  float p[3];
  // On failure out is left unset, so callers must test the result before they read the point.
  if (!ed3ddrawProjectToPlane(view, x, y, &normal, 0, p)) return 0;
  if (snap) ed3ddrawToGrid(view, p);
  out->x = p[0];
  out->y = p[1];
  return 1;
}

// Three doubles are passed whatever the format asks for. A format with two conversions ignores the
// last one, so the same helper serves the x, y texts and the x, y, z ones; a format must not ask
// for more than three or for another type.
static void text2d(const grObjDef *view, const char *format, float x, float y) {
  char text[128];
  snprintf(text, sizeof text, format, (double)x, (double)y, 0.0);
  ed3dToolText(view, text);
}

// A null shape is allowed and shows as 0 curves; the release of a scale or rotate passes null when
// its shape has left the set.
static void shapeText(const grObjDef *view, const shape2dDef *shape) {
  char text[128];
  snprintf(text, sizeof text, "shape :\n# curves=%d\n# pts=%d", shape ? shape->nbCurves : 0, shape2dNbPoints(shape));
  ed3dToolText(view, text);
}

// Compares addresses and never reads through the shape, so it can be asked about a pointer whose
// shape may be gone. A null shape or a null set gives 0.
static int shapeInSet(const shape2dDef *shape) {
  const shape2dSetDef *set = edit3d.shapeSet;
  for (int i = 0; set && shape && i < set->nbShapes; i++)
    if (set->shapes[i] == shape) return 1;
  return 0;
}

// As with shapeInSet, the curve itself is not read, just its address compared. The shape is read,
// so it must be null or known to exist; null gives -1.
static int curveIndex(const shape2dDef *shape, const curve2dDef *curve) {
  for (int i = 0; shape && i < shape->nbCurves; i++)
    if (shape->curves[i] == curve) return i;
  return -1;
}

/* The shape a shape-mode entry names while it is in the set, else null. */
static shape2dDef *entryShape(const selected3dDef *entry) {
  return entry && shapeInSet(entry->shape) ? entry->shape : NULL;
}

/* The shape of the set holding the curve, or null. */
static shape2dDef *shapeOfCurve(const curve2dDef *curve) {
  const shape2dSetDef *set = edit3d.shapeSet;
  for (int i = 0; set && i < set->nbShapes; i++)
    if (curveIndex(set->shapes[i], curve) >= 0) return set->shapes[i];
  return NULL;
}

/* The point a point-mode entry names: its curve must be one of the edited
   shape's and its index in range; else null. */
static curve2dPtDef *entryPoint(const selected3dDef *entry) {
  // The curve has to be found in the edited shape before the next line reads its point count,
  // since an entry may outlive its curve. On a curve of 4 points, index 3 passes and index 4 gives
  // null.
  if (!entry || !entry->curve || curveIndex(edit3d.currentShape, entry->curve) < 0) return NULL;
  if (entry->index < 0 || entry->index >= entry->curve->nbPoints) return NULL;
  return &entry->curve->points[entry->index];
}

// The new entry is in no list yet: the caller either adds it to a selection or frees it. Shape
// entries carry a shape, a curve and index 0, while point entries carry a null shape with the
// curve and the point's index.
static selected3dDef *newEntry(shape2dDef *shape, curve2dDef *curve, int index) {
  selected3dDef *entry = newSelected3d(NULL);
  entry->shape = shape;
  entry->curve = curve;
  entry->index = index;
  return entry;
}

static int shapeSelected(const shape2dDef *shape) {
  for (listDef *n = edit3d.selection; n; n = n->next)
    if (((selected3dDef *)n->element)->shape == shape) return 1;
  return 0;
}

// The old entries go first, so the new one ends up alone and the list takes it over.
static void selectOnly(selected3dDef *entry) {
  edit3dEmptySelection(&edit3d);
  addElem(&edit3d.selection, entry);
}

/* Moves the on-curve point i of the curve by (dx, dy) with the handles next
   to it. */
static void movePointWithHandles(curve2dDef *curve, int i, float dx, float dy) {
  int n = curve->nbPoints;
  curve2dPtDef *p = curve->points;
  p[i].x += dx;
  p[i].y += dy;
  // The points form a ring, so the neighbours wrap round: with 4 points, point 0 has neighbours 3
  // and 1. Adding n before the remainder keeps the index from going negative.
  int prev = (i + n - 1) % n, next = (i + 1) % n;
  // On a curve of one point both neighbours are the point itself, which must not be moved a second
  // time.
  if (prev != i && !p[prev].onCurve) {
    p[prev].x += dx;
    p[prev].y += dy;
  }
  // On a curve of two points prev and next are the same point; without the test against prev that
  // handle would move by twice the step.
  if (next != i && next != prev && !p[next].onCurve) {
    p[next].x += dx;
    p[next].y += dy;
  }
}

/* --- drawing --- */

static void drawBox2d(const grObjDef *view, const curve2dPtDef *p) {
  int x, y;
  pixel2d(view, p->x, p->y, &x, &y);
  putBox(x, y, boxWidth);
}

static void drawOutline2d(const grObjDef *view, const curve2dDef *curve) {
  // The curve is drawn as a polygon made at half the spline resolution. The polygon belongs to
  // this function, which frees it at the end.
  polygon2dDef *poly = curve2dToPolygon2d(curve, edit3d.splineRes / 2);
  if (!poly) return;
  int n = poly->nbPoints, px, py;
  if (n > 0) {
    int from = curve->closed ? n - 1 : 0;
    pixel2d(view, poly->points[from].x, poly->points[from].y, &px, &py);
    for (int i = curve->closed ? 0 : 1; i < n; i++) {
      int x, y;
      pixel2d(view, poly->points[i].x, poly->points[i].y, &x, &y);
      putLine(px, py, x, y);
      px = x;
      py = y;
    }
  }
  freePolygon2d(poly);
}

/* The boxes of the selected points of a curve of the edited shape, with
   lines to the handles of each on-curve one. */
static void drawSelectedPoints2d(const grObjDef *view, const curve2dDef *curve) {
  setColor(selectedPartColor);
  for (listDef *l = edit3d.selection; l; l = l->next) {
    const selected3dDef *entry = (const selected3dDef *)l->element;
    // The selection may hold points of several curves, so entries of other curves are passed over
    // here. entryPoint then checks the index before the point is read.
    const curve2dPtDef *p = entry->curve == curve ? entryPoint(entry) : NULL;
    if (!p || !p->visible) continue;
    drawBox2d(view, p);
    if (!p->onCurve) continue;
    int n = curve->nbPoints, px, py;
    pixel2d(view, p->x, p->y, &px, &py);
    // The two neighbours on the ring, as in movePointWithHandles. A neighbour that is on the curve
    // is no handle and is skipped below.
    int sides[2] = {(entry->index + n - 1) % n, (entry->index + 1) % n};
    for (int side : sides) {
      // The handle's own visible flag is not asked: it is drawn whenever its selected on-curve
      // point is visible.
      const curve2dPtDef *h = &curve->points[side];
      if (h->onCurve) continue;
      int hx, hy;
      pixel2d(view, h->x, h->y, &hx, &hy);
      putBox(hx, hy, boxWidth);
      putLine(px, py, hx, hy);
    }
  }
}

// Draws each curve as an outline, then its point boxes, then the selected points on top. It reads
// the selection and the edited shape but changes neither, so handlers can call for a redraw at any
// stage of a drag.
void ed3ddraw2dCurveDraw(grObjDef *view) {
  if (view->owner) setDrawWindow(view->owner->id);
  const shape2dSetDef *set = edit3d.shapeSet;
  if (!set) return;
  int pointMode = edit3d.selectKind == selKindShapePoint;
  for (int s = 0; s < set->nbShapes; s++) {
    const shape2dDef *shape = set->shapes[s];
    if (!shape) continue;
    // At most one of edited and selected can be set, since the first needs point mode and the
    // second shape mode. With another kind of selection both are 0 and the shapes are drawn
    // unselected.
    int edited = pointMode && shape == edit3d.currentShape;
    int selected = !pointMode && edit3d.selectKind == selKindShape && shapeSelected(shape);
    for (int c = 0; c < shape->nbCurves; c++) {
      const curve2dDef *curve = shape->curves[c];
      if (!curve) continue;
      // The colour is set again for each curve because the boxes of the curve before have changed
      // it.
      setColor(edited || selected ? selectedColor : unselectedColor);
      drawOutline2d(view, curve);
      for (int i = 0; i < curve->nbPoints; i++) {
        const curve2dPtDef *p = &curve->points[i];
        // Hidden points get no box, and handles get one just on the shape being edited in point
        // mode. In shape mode the first point of a curve has its own colour below: it is the one
        // shapeSelectEv lets the user drag the shape by.
        if (!p->visible || (!p->onCurve && !edited)) continue;
        if (pointMode)
          setColor(edited ? selectedColor : unselectedColor);
        else if (i == 0)
          setColor(selected ? selectedPartColor : selectedColor);
        else
          setColor(selected ? selectedColor : unselectedColor);
        drawBox2d(view, p);
      }
      // Drawn after the plain boxes so that the selected points and their handles cover them.
      if (edited) drawSelectedPoints2d(view, curve);
    }
  }
}

/* --- popups --- */

popupMenuDef *ed3ddrawObjSetCurvePopup(grObjDef *view, int x, int y) {
  // Both menus are static because the address of the popup is handed out and the popup keeps a
  // pointer to addMenu; as locals they would be gone when this returns.
  static popupMenuDef popup, addMenu;
  ed3dToolCallsDef *calls = &ed3dToolCalls;
  int n = nbElem(edit3d.selection);
  // Items that work on the selection are greyed out when it is empty, and grouping needs at least
  // two entries. The counts are taken each time the popup is built.
  int one = n >= 1 ? MENU_ITEM_NORMAL : MENU_ITEM_DISABLED;
  int two = n >= 2 ? MENU_ITEM_NORMAL : MENU_ITEM_DISABLED;
  ed3dCurvSubmenu(&addMenu);
  // The item is given the address of a slot in ed3dToolCalls, not the function stored there, and
  // ed3dCurvCallItem takes it from that slot.
  ed3dToolPopupItem(&addMenu, "Rectangle", MENU_ITEM_NORMAL, ed3dCurvCallItem, (void *)&calls->curve2dAddBoxCallback);
  ed3dToolPopupItem(&addMenu, "Circle", MENU_ITEM_NORMAL, ed3dCurvCallItem, (void *)&calls->curve2dAddCircleCallback);
  ed3dToolPopupItem(&addMenu, "Polygon", MENU_ITEM_NORMAL, ed3dCurvCallItem, (void *)&calls->curve2dAddPolyCallback);
  ed3dToolPopupItem(&addMenu, "Text", MENU_ITEM_NORMAL, ed3dCurvCallItem, (void *)&calls->curve2dAddTextCallback);

  ed3dToolPopupFrame(&popup, view);
  ed3dToolPopupItem(&popup, "Select curves tool", MENU_ITEM_NORMAL, ed3dToolActionItem,
                    ed3dCurvActionData(actionShapeSelect));
  ed3dToolPopupItem(&popup, "Edit Ctrl points toolbox", one, ed3dCurvCallItem,
                    (void *)&calls->curve2dToSelectPtCallback);
  ed3dToolPopupItem(&popup, NULL, MENU_ITEM_NORMAL, NULL, NULL);
  ed3dToolPopupItem(&popup, "Add Curve", MENU_ITEM_NORMAL, NULL, NULL);
  // The submenu hangs on the item added last, so this line must directly follow the one that adds
  // "Add Curve".
  popup.items[popup.nbItems - 1].subMenu = &addMenu;
  ed3dToolPopupItem(&popup, "Delete selected curves", one, ed3dCurvCallItem, (void *)&calls->curve2dDelCallback);
  ed3dToolPopupItem(&popup, NULL, MENU_ITEM_NORMAL, NULL, NULL);
  ed3dToolPopupItem(&popup, "Move curve tool", one, ed3dToolActionItem, ed3dCurvActionData(actionShapeMove));
  ed3dToolPopupItem(&popup, "Scale curves tool", one, ed3dToolActionItem, ed3dCurvActionData(actionShapeScale));
  ed3dToolPopupItem(&popup, "Uniform scale curves tool", one, ed3dToolActionItem,
                    ed3dCurvActionData(actionShapeUnifScale));
  ed3dToolPopupItem(&popup, "Rotate curves tool", one, ed3dToolActionItem, ed3dCurvActionData(actionShapeRotate));
  ed3dToolPopupItem(&popup, "Duplicate curves tool", one, ed3dToolActionItem, ed3dCurvActionData(actionShapeDup));
  ed3dToolPopupItem(&popup, NULL, MENU_ITEM_NORMAL, NULL, NULL);
  ed3dToolPopupItem(&popup, "Group curves tool", two, ed3dCurvCallItem, (void *)&calls->curve2dGroupCallback);
  ed3dToolPopupItem(&popup, "Ungroup curves tool", one, ed3dCurvCallItem, (void *)&calls->curve2dUngroupCallback);
  return ed3dToolPopupShow(&popup, view, x, y);
}

popupMenuDef *ed3ddrawObjSetCurvePtPopup(grObjDef *view, int x, int y) {
  ed3dToolCallsDef *c = &ed3dToolCalls;
  // The values are matched to the fields by position: first the three actions of the select, move
  // and add tools, then the callback slots. A change of the field order in ed3dCurvPointItemsDef
  // has to be followed here.
  const ed3dCurvPointItemsDef items = {actionShapePointSelect,
                                       actionShapePointMove,
                                       actionShapePointAdd,
                                       &c->curve2dDelPtCallback,
                                       &c->curve2dDStraightPtCallback,
                                       &c->curve2dDSplinePtCallback,
                                       &c->curve2dCornerPtCallback,
                                       &c->curve2dContinuousPtCallback,
                                       &c->curve2dSmoothPtCallback,
                                       &c->curve2dViewOnCurvePtCallback,
                                       &c->curve2dViewAllPtCallback,
                                       &c->curve2dViewNonePtCallback};
  return ed3dCurvPointPopup(view, x, y, &items);
}

/* --- the drag state --- */

void ed3ddraw2dCurveResetDrag(void) {
  // Ends a drag from any state. The saved positions are owned by the drag state and are freed
  // before the clearing would lose their address.
  ed3dCurve2dDragDef *d = &ed3dCurve2dDrag;
  if (d->saved) gFree(d->saved);
  memset(d, 0, sizeof *d);
  // Clearing leaves 0, which is a valid point index, so picked must be set to -1 to mean that
  // nothing is held.
  d->picked = -1;
  ed3dCurvUnregisterCleanUp(ed3ddraw2dCurveResetDrag);
}

/* The picked shape and curve of a drag are still in the set (and the
   picked point, when there is one, in range). */
static int dragValid(void) {
  const ed3dCurve2dDragDef *d = &ed3dCurve2dDrag;
  // The order matters: the shape is looked up before its curves are read, and the curve before its
  // point count. A picked of -1 passes, which the shape selection tool needs since it drags by the
  // curve's start point and sets no picked point.
  return shapeInSet(d->shape) && curveIndex(d->shape, d->curve) >= 0 && d->picked < d->curve->nbPoints;
}

/* A drag now holds pointers into the shapes: an undo ends it first. */
static void holdDrag(void) { ed3dCurvRegisterCleanUp(ed3ddraw2dCurveResetDrag); }

/* --- the selected shapes --- */

/* Calls fn on every shape of the selection (in the set), in list order. */
static void forSelectedShapes(void (*fn)(shape2dDef *shape, void *data), void *data) {
  // The link to the next entry is read after fn returns, so fn must not take the entry out of the
  // selection. Entries whose shape has left the set are skipped.
  for (listDef *n = edit3d.selection; n; n = n->next) {
    shape2dDef *shape = entryShape((const selected3dDef *)n->element);
    if (shape) fn(shape, data);
  }
}

static void updateShape(shape2dDef *shape, void *) { shape2dUpdate(shape); }

static void moveShape(shape2dDef *shape, void *data) {
  const point2dDef *d = (const point2dDef *)data;
  shape2dMove(shape, d->x, d->y);
}

static void transformShape(shape2dDef *shape, void *data) { shape2dTransform(shape, (const matrix2dDef *)data); }

/* Calls fn on every point of the selected shapes with its position in the
   saved order. */
static void forSelectedPoints(void (*fn)(curve2dPtDef *p, int k, void *data), void *data) {
  // k runs on over curves and shapes: after a shape of 4 points the next one starts at k = 4. A
  // saved position therefore fits its point just as long as the selection and the point counts
  // stay as they were at the press.
  int k = 0;
  for (listDef *n = edit3d.selection; n; n = n->next) {
    shape2dDef *shape = entryShape((const selected3dDef *)n->element);
    for (int c = 0; shape && c < shape->nbCurves; c++)
      for (int i = 0; i < shape->curves[c]->nbPoints; i++) fn(&shape->curves[c]->points[i], k++, data);
  }
}

/* The centre of the selection: the mean of the selected shapes'
   barycentres; the origin for none. */
static void selectionCentre(float *cx, float *cy) {
  float sx = 0, sy = 0;
  int count = 0;
  for (listDef *n = edit3d.selection; n; n = n->next) {
    shape2dDef *shape = entryShape((const selected3dDef *)n->element);
    // A shape without curves has no barycentre to add and is not counted. Shapes weigh the same
    // whatever their number of points: barycentres (0, 0) and (4, 2) give the centre (2, 1).
    if (!shape || shape->nbCurves == 0) continue;
    float b[2];
    shape2dBarycenter(shape, b);
    sx += b[0];
    sy += b[1];
    count++;
  }
  *cx = count ? sx / count : 0;
  *cy = count ? sy / count : 0;
}

/* Translation by -c, the step, translation by c. */
static void aboutCentre(const matrix2dDef *step, float cx, float cy, matrix2dDef *out) {
  matrix2dDef m;
  // The product is built in the order in which the steps are applied. With the centre at x = 3 and
  // a scale by 2, a point at x = 5 goes to 2, then 4, then 7, while the centre stays where it is.
  matrix2dSetMove(out, -cx, -cy);
  matrix2dMul(out, step);
  matrix2dSetMove(&m, cx, cy);
  matrix2dMul(out, &m);
}

// The unused index is there so that the function fits forSelectedPoints; data is the matrix.
static void transformPoint(curve2dPtDef *p, int, void *data) {
  point2dDef q = {p->x, p->y};
  point2dTransform(&q, (const matrix2dDef *)data);
  p->x = q.x;
  p->y = q.y;
}

static void savePoint(curve2dPtDef *p, int k, void *data) {
  ed3dCurve2dDragDef *d = (ed3dCurve2dDragDef *)data;
  // The buffer holds nbSaved positions; a point past that number is not stored, which keeps the
  // write inside it.
  if (k < d->nbSaved) d->saved[k] = {p->x, p->y};
}

static void restorePoint(curve2dPtDef *p, int k, void *data) {
  const ed3dCurve2dDragDef *d = (const ed3dCurve2dDragDef *)data;
  // A point with no saved position keeps the one it has.
  if (k >= d->nbSaved) return;
  p->x = d->saved[k].x;
  p->y = d->saved[k].y;
}

/* --- the typed operations --- */

void ed3ddraw2dCurveMoveBy(float dx, float dy) {
  // The undo step comes before the change, so that it is taken from the shapes as they were. The
  // other operations keep the same order.
  ed3dToolPushUndo(UNDO_SHAPES, "Move Shape", actionShapeSelect);
  vector3d v = {dx, dy, 0};
  addVectorModelerLogFile("shape: move by ", &v);
  point2dDef d = {dx, dy};
  forSelectedShapes(moveShape, &d);
  modelerUpdate();
}

/* The points of the selected shapes taken by step about the selection's
   centre, the shapes updated. */
static void transformSelection(const matrix2dDef *step) {
  // The centre is worked out once from the untouched shapes, so several selected shapes turn or
  // scale together about one common point rather than each about its own.
  float cx, cy;
  selectionCentre(&cx, &cy);
  matrix2dDef m;
  aboutCentre(step, cx, cy, &m);
  forSelectedPoints(transformPoint, &m);
  // The points were written directly, so the shapes have to be updated afterwards and before the
  // redraw.
  forSelectedShapes(updateShape, NULL);
  modelerUpdate();
}

// Scales the selected shapes by typed factors about their common centre. A factor of 1 leaves its
// axis alone, and the factors are used as given, while a drag keeps its factors at 0.01 or more.
void ed3ddraw2dCurveScaleBy(float sx, float sy) {
  ed3dToolPushUndo(UNDO_SHAPES, "Scale Shape", actionShapeSelect);
  vector3d v = {sx, sy, 0};
  addVectorModelerLogFile("shape: scale by ", &v);
  matrix2dDef scale;
  matrix2dSetScale(&scale, sx, sy);
  transformSelection(&scale);
}

void ed3ddraw2dCurveRotateBy(int angle) {
  // With nothing selected there is no change to take back and so no step, yet the log line is
  // still written. That is why the selection is tested twice, before and after the log.
  if (edit3d.selection) ed3dToolPushUndo(UNDO_SHAPES, "Rotate shapes", actionShapeSelect);
  addIntModelerLogFile("shape: rotate by %d", angle);
  if (!edit3d.selection) return;
  matrix2dDef turn;
  matrix2dSetRotate(&turn, angle);
  transformSelection(&turn);
}

static void parallelShape(shape2dDef *shape, void *data) { shape2dParallel(shape, *(const float *)data); }

void ed3ddraw2dCurveParallelBy(float distance) {
  if (edit3d.selection) ed3dToolPushUndo(UNDO_SHAPES, "Paralell", actionShapeSelect);
  // The log call takes a vector, so the distance travels in x with y and z at 0.
  vector3d v = {distance, 0, 0};
  addVectorModelerLogFile("shape: // by ", &v);
  if (!edit3d.selection) return;
  forSelectedShapes(parallelShape, &distance);
  modelerUpdate();
}

void ed3ddraw2dCurveMovePointsBy(float dx, float dy) {
  ed3dToolPushUndo(UNDO_SHAPES, "Move Points", actionShapePointSelect);
  vector3d v = {dx, dy, 0};
  addVectorModelerLogFile("shape: move by ", &v);
  // Entries that name no point of the edited shape are skipped. A selected handle is not moved by
  // itself here; handles follow the on-curve point next to them.
  for (listDef *n = edit3d.selection; n; n = n->next) {
    const selected3dDef *entry = (const selected3dDef *)n->element;
    curve2dPtDef *p = entryPoint(entry);
    if (!p) continue;
    // Once a point is moved, the curve is no longer the primitive it may have been made as.
    entry->curve->kind = CURVE2D_FREE;
    if (p->onCurve) movePointWithHandles(entry->curve, entry->index, dx, dy);
  }
  modelerUpdate();
}

// Asks for up to three numbers in one dialog whose fields all start with the same preset. The
// result is 0 when no field held a number, which callers treat as a cancel. Callers fill values
// with defaults beforehand, since a field that is no number leaves its value as it was.
int ed3dCurvAskNumbers(const char *title, int n, const char *const prompts[], const char *preset, float values[]) {
  askStringEntryDef entries[3];
  // entries has room for three, so a larger n is cut down before the loops use it.
  if (n > 3) n = 3;
  memset(entries, 0, sizeof entries);
  for (int i = 0; i < n; i++) {
    entries[i].prompt = prompts[i];
    strFormatBounded(entries[i].answer, sizeof entries[i].answer, "%s", preset);
  }
  askMultipleStrings(title, n, entries);
  int read = 0;
  for (int i = 0; i < n; i++) {
    // The last byte is forced to zero so that reading stops inside the field even when the answer
    // fills it.
    entries[i].answer[ASK_ANSWER_SIZE - 1] = '\0';
    read += ed3dToolReadFloat(entries[i].answer, &values[i]);
  }
  return read;
}

/* --- shape selection (208) --- */

/* The start point of a curve of a selected shape under (x, y). */
static int startPointHit(const grObjDef *view, int x, int y, shape2dDef **shape, curve2dDef **curve) {
  // Tests just point 0 of each curve, whether or not it is visible, and the first hit in selection
  // order wins. The two results are written when 1 is returned and are left alone otherwise.
  for (listDef *n = edit3d.selection; n; n = n->next) {
    shape2dDef *s = entryShape((const selected3dDef *)n->element);
    for (int c = 0; s && c < s->nbCurves; c++)
      if (s->curves[c]->nbPoints > 0 && hit2d(view, &s->curves[c]->points[0], x, y)) {
        *shape = s;
        *curve = s->curves[c];
        return 1;
      }
  }
  return 0;
}

static void selectionPick(const grObjDef *view, int x, int y) {
  shape2dSetDef *set = edit3d.shapeSet;
  for (int s = 0; s < set->nbShapes; s++) {
    shape2dDef *shape = set->shapes[s];
    for (int c = 0; shape && c < shape->nbCurves; c++) {
      curve2dDef *curve = shape->curves[c];
      int hit = 0;
      // One visible point under the mouse is enough to pick the curve's shape, handles included,
      // so the scan of this curve stops there.
      for (int i = 0; i < curve->nbPoints && !hit; i++)
        hit = curve->points[i].visible && hit2d(view, &curve->points[i], x, y);
      if (!hit) continue;
      // Made for each curve that is hit, and it must end up either in the selection or freed.
      // Without shift, each hit replaces the selection; as the walk goes on over the remaining
      // curves, the last shape hit stays selected.
      selected3dDef *entry = newEntry(shape, curve, 0);
      if (shiftHeld()) {
        selected3dDef *same = NULL;
        for (listDef *n = edit3d.selection; n && !same; n = n->next)
          if (((selected3dDef *)n->element)->shape == shape) same = (selected3dDef *)n->element;
        if (!same) {
          addElemAtEnd(&edit3d.selection, entry);
          // The list owns the entry now; clearing the pointer keeps the free below from touching
          // it.
          entry = NULL;
          addIntModelerLogFile("point: add shape %d to seleted list", c);
        } else if (edit3d.selection->next) {
          // Reached just when another entry remains, so a shift-click never empties the selection.
          addIntModelerLogFile("point: remove shape %d from selected list", c);
          // The entry is unlinked first and freed second, so the list never holds a freed element.
          delElem(&edit3d.selection, same);
          freeSelectedElem(same);
        }
        if (entry) freeSelectedElem(entry);
      } else {
        addIntModelerLogFile("point: select shape %d", c);
        selectOnly(entry);
      }
      modelerUpdate();
      shapeText(view, shape);
    }
  }
}

// Selects shapes, and drags a selected one by the start point of one of its curves. A set d->shape
// marks a held shape. A press on such a start point may still turn out to be a click, which
// deselects, so the undo step waits for the first drag event.
static void shapeSelectEv(int type, int x, int y, const grObjDef *view) {
  ed3dCurve2dDragDef *d = &ed3dCurve2dDrag;
  shape2dDef *shape;
  curve2dDef *curve;
  switch (type) {
    case grEvMove:
      if (startPointHit(view, x, y, &shape, &curve)) {
        modelerSetCursor(CURSOR_MOVE);
      } else {
        d->shape = NULL;
        modelerSetCursor(CURSOR_DEFAULT);
      }
      break;
    case grEvButtonDown:
      if (startPointHit(view, x, y, &shape, &curve)) {
        d->shape = shape;
        d->curve = curve;
        d->pressX = x;
        d->pressY = y;
        d->moved = 0;
        holdDrag();
        break;
      }
      // The press did not grab a start point, so nothing is held and the press is a plain
      // selection.
      d->shape = NULL;
      modelerSetCursor(CURSOR_DEFAULT);
      selectionPick(view, x, y);
      break;
    case grEvDrag: {
      point2dDef p;
      // The tests run from the pointers to what they point at: a shape is held, it and its curve
      // still exist, the curve has a point 0 to drag by, and the mouse meets the plane.
      if (!d->shape || !dragValid() || d->curve->nbPoints == 0 || !planePoint(view, x, y, 1, &p)) break;
      if (!d->moved) {
        /* the shape moves: one undo step for the whole drag, so that the
           move can be taken back like every other change of the shapes */
        d->moved = 1;
        ed3dToolPushUndo(UNDO_SHAPES, "Move Shape", actionShapeSelect);
        holdDrag();
      }
      const curve2dPtDef *start = &d->curve->points[0];
      // The step is the distance still missing between the start point and the snapped mouse, not
      // the way since the press. With the start at (1, 1) and the mouse at (3, 1) it is (2, 0),
      // and a second event at the same place moves by 0.
      shape2dMove(d->shape, p.x - start->x, p.y - start->y);
      modelerUpdate();
      text2d(view, "pos :\nx=%g\ny=%g\nz=%g", start->x, start->y);
      break;
    }
    case grEvButtonUp:
      if (!d->shape) break;
      /* only a click deselects: a drag back to the press point has moved
         the shape onto the grid */
      if (!d->moved && x == d->pressX && y == d->pressY) {
        for (listDef *n = edit3d.selection; n; n = n->next) {
          selected3dDef *entry = (selected3dDef *)n->element;
          if (entry->shape != d->shape) continue;
          // The list has lost this entry, so the loop must be left at once: going on would read
          // the next link of a removed element.
          delElem(&edit3d.selection, entry);
          freeSelectedElem(entry);
          modelerUpdate();
          break;
        }
      }
      // The null shape is what tells later drag and release events that nothing is held. This tool
      // saves no positions, so there is no buffer to free.
      d->shape = NULL;
      modelerSetCursor(CURSOR_DEFAULT);
      ed3dCurvUnregisterCleanUp(ed3ddraw2dCurveResetDrag);
      break;
    default: break;
  }
}

/* --- duplicate (213) and move (214) --- */

/* The first visible point of a selected shape under (x, y) becomes the
   picked point; 0 when there is none. */
static int grabSearch(const grObjDef *view, int x, int y) {
  ed3dCurve2dDragDef *d = &ed3dCurve2dDrag;
  for (listDef *n = edit3d.selection; n; n = n->next) {
    shape2dDef *shape = entryShape((const selected3dDef *)n->element);
    for (int c = 0; shape && c < shape->nbCurves; c++) {
      curve2dDef *curve = shape->curves[c];
      for (int i = 0; i < curve->nbPoints; i++)
        if (curve->points[i].visible && hit2d(view, &curve->points[i], x, y)) {
          // Here picked is the point's index within its curve, as dragValid and the drag code
          // expect. The scale and rotate tools store a running number over all selected points in
          // the same field instead.
          d->picked = i;
          d->curve = curve;
          d->shape = shape;
          return 1;
        }
    }
  }
  return 0;
}

// Copies the selected shapes in place and makes the copies the selection, so the drag that follows
// moves them and leaves the originals where they were.
static void duplicateSelection(void) {
  ed3dCurve2dDragDef *d = &ed3dCurve2dDrag;
  // The new entries are gathered in a list of their own, because the loop is still walking the old
  // selection.
  listDef *copies = NULL;
  int count = 0;
  for (listDef *n = edit3d.selection; n; n = n->next) {
    const selected3dDef *entry = (const selected3dDef *)n->element;
    shape2dDef *shape = entryShape(entry);
    if (!shape) continue;
    shape2dDef *copy = shape2dDup(shape);
    shape2dSetAdd(edit3d.shapeSet, copy);
    // The copy's entry names the curve at the same position as in the original, or none when the
    // entry's curve is not found there.
    int c = curveIndex(shape, entry->curve);
    addElemAtEnd(&copies, newEntry(copy, c >= 0 ? copy->curves[c] : NULL, 0));
    if (shape == d->shape) {
      // The grabbed curve is looked up in the original by position and replaced by its counterpart
      // in the copy. The picked index stays valid, as it counts points within that curve.
      d->curve = copy->curves[curveIndex(shape, d->curve)];
      d->shape = copy;
    }
    count++;
  }
  addIntModelerLogFile("shape: dup %d shapes", count);
  // The old entries have to go before the pointer is overwritten, otherwise the list would be
  // lost.
  edit3dEmptySelection(&edit3d);
  edit3d.selection = copies;
}

static void offsetPoint(curve2dPtDef *p, int, void *data) {
  const point2dDef *o = (const point2dDef *)data;
  p->x += o->x;
  p->y += o->y;
}

static void dupMoveEv(int type, int x, int y, int key, const grObjDef *view) {
  ed3dCurve2dDragDef *d = &ed3dCurve2dDrag;
  // Duplicate and move share this handler and differ in three places: duplicate has no typed form,
  // copies the shapes at the press, and shifts the points directly during the drag.
  int dup = edit3d.action == actionShapeDup;
  switch (type) {
    case grEvKey: {
      if (dup || key != 13) break;
      static const char *const prompts[2] = {"dx :", "dy :"};
      float v[2] = {0, 0};
      /* two fields that are no number are taken as a cancel (the dialog has
         none): no step and no line, rather than a move by nothing whose step
         would push a real one out of the bounded undo ring; one such field
         reads as 0 */
      if (ed3dCurvAskNumbers("Shape Move", 2, prompts, "0", v) == 0) break;
      ed3ddraw2dCurveMoveBy(v[0], v[1]);
      break;
    }
    case grEvButtonDown:
      /* a step only for a press that grabs a point: an empty one would push
         a real step out of the bounded ring */
      if (!grabSearch(view, x, y)) break;
      // The order counts: the grab has filled the drag state, the step is taken before the copies
      // join the set, and duplicateSelection then points the drag state at the copies.
      ed3dToolPushUndo(UNDO_SHAPES, dup ? "Duplicate shapes" : "Move Shapes", actionShapeSelect);
      if (dup) duplicateSelection();
      holdDrag();
      break;
    case grEvDrag: {
      point2dDef p;
      if (d->picked < 0 || !dragValid() || !planePoint(view, x, y, 1, &p)) break;
      const curve2dPtDef *at = &d->curve->points[d->picked];
      // The offset brings the grabbed point onto the snapped mouse position and is used for the
      // whole selection, so the shapes keep their places relative to each other. A grabbed point
      // at (1, 2) and the mouse at (4, 2) give (3, 0).
      point2dDef o = {p.x - at->x, p.y - at->y};
      // The copies have just their points shifted here; the release runs shape2dUpdate on the
      // selected shapes.
      if (dup)
        forSelectedPoints(offsetPoint, &o);
      else
        forSelectedShapes(moveShape, &o);
      modelerUpdate();
      text2d(view, "vertex :\nx=%g\ny=%g\nz=%g", at->x, at->y);
      break;
    }
    case grEvButtonUp:
      if (d->picked < 0) break;
      forSelectedShapes(updateShape, NULL);
      modelerUpdate();
      // The text has to come before the reset below, which clears the curve and the picked index
      // it reads.
      if (dragValid())
        text2d(view, "vertex :\nx=%g\ny=%g\nz=%g", d->curve->points[d->picked].x, d->curve->points[d->picked].y);
      ed3ddraw2dCurveResetDrag();
      break;
    default: break;
  }
}

/* --- scale (215, 216) and rotate (217) --- */

/* The press: the centre, the last visible point of the selected shapes
   under (x, y) and the saved positions; 0 (nothing kept) when no point is
   under the mouse. */
static int startTransform(const grObjDef *view, int x, int y) {
  ed3dCurve2dDragDef *d = &ed3dCurve2dDrag;
  // The reset comes first: it frees the positions of an earlier drag and sets picked to -1, which
  // the search relies on. The centre must be worked out after it, since the reset clears that too.
  ed3ddraw2dCurveResetDrag();
  selectionCentre(&d->centreX, &d->centreY);
  int k = 0;
  for (listDef *n = edit3d.selection; n; n = n->next) {
    shape2dDef *shape = entryShape((const selected3dDef *)n->element);
    for (int c = 0; shape && c < shape->nbCurves; c++) {
      curve2dDef *curve = shape->curves[c];
      // k grows for each point, hit or not, in the same order as forSelectedPoints, so after the
      // loops it is the number of positions to save.
      for (int i = 0; i < curve->nbPoints; i++, k++)
        if (curve->points[i].visible && hit2d(view, &curve->points[i], x, y)) {
          // The search goes on after a hit, so the last point under the mouse wins. picked is the
          // number in the saved order and may well be larger than the curve's own point count.
          d->picked = k;
          d->shape = shape;
        }
    }
  }
  if (d->picked < 0) return 0;
  d->nbSaved = k;
  // A hit means that k is at least 1, so the buffer is never empty. The drag state owns it until
  // the reset frees it.
  d->saved = (point2dDef *)gMallocArray(k, sizeof(point2dDef));
  forSelectedPoints(savePoint, d);
  return 1;
}

/* The factors of a scale drag for the plane point p. */
static void scaleFactors(const point2dDef *p, int uniform, float *sx, float *sy) {
  const ed3dCurve2dDragDef *d = &ed3dCurve2dDrag;
  // The position at the press, not the current one, which the drag has already changed.
  const point2dDef *o = &d->saved[d->picked];
  float c[2] = {d->centreX, d->centreY}, po[2] = {o->x, o->y}, pp[2] = {p->x, p->y}, f[2];
  int degenerate = 0;
  for (int a = 0; a < 2; a++) {
    if (fabsf(c[a] - po[a]) <= 0.01f) {
      // The pressed point is so close to the centre on this axis that the division would blow up.
      // Alone, the axis keeps its size; in a uniform scale the large value makes the minimum below
      // fall on the other axis.
      f[a] = uniform ? 1000.0f : 1.0f;
      degenerate++;
    } else {
      // The ratio of the mouse's distance from the centre to that of the pressed point. With the
      // centre at 0, the point at 2 and the mouse at 3 the factor is 1.5; with the mouse at -1 it
      // is -0.5, which the next line lifts to 0.01.
      f[a] = (c[a] - pp[a]) / (c[a] - po[a]);
      // Keeps the shape from collapsing or turning inside out. Written as a negated test, it also
      // catches a result that is not a number.
      if (!(f[a] >= 0.01f)) f[a] = 0.01f;
    }
  }
  // A uniform scale takes the smaller factor for both axes: 1.5 and 1.2 give 1.2, and 1000 beside
  // 1.5 gives 1.5.
  if (uniform) {
    /* with both axes on the centre nothing gives a factor */
    float m = degenerate == 2 ? 1.0f : f[0] < f[1] ? f[0] : f[1];
    f[0] = f[1] = m;
  }
  *sx = f[0];
  *sy = f[1];
}

static int rotateAngle(const point2dDef *p) {
  const ed3dCurve2dDragDef *d = &ed3dCurve2dDrag;
  const point2dDef *o = &d->saved[d->picked];
  // u points from the centre to the mouse and v to the pressed point as saved, so the angle is the
  // whole turn since the press and not the step since the last event.
  vector3d u = {p->x - d->centreX, p->y - d->centreY, 0}, v = {o->x - d->centreX, o->y - d->centreY, 0};
  vector3d z = {0, 0, 1};
  vectorNorm(&u);
  vectorNorm(&v);
  /* the mouse on the centre gives no direction: no turn, rather than a
     jump by 90 degrees */
  return ed3dToolAngle(&v, &u, &z);
}

/* The transform of the drag at the plane point p. */
static void dragTransform(const point2dDef *p, matrix2dDef *m, float *sx, float *sy, int *angle) {
  // Writes the angle for a rotation, or sx and sy for a scale, and leaves the other results alone,
  // so the caller sets neutral values first.
  const ed3dCurve2dDragDef *d = &ed3dCurve2dDrag;
  matrix2dDef step;
  if (edit3d.action == actionShapeRotate) {
    *angle = rotateAngle(p);
    matrix2dSetRotate(&step, *angle);
  } else {
    scaleFactors(p, edit3d.action == actionShapeUnifScale, sx, sy);
    matrix2dSetScale(&step, *sx, *sy);
  }
  aboutCentre(&step, d->centreX, d->centreY, m);
}

static void restoreAndTransform(curve2dPtDef *p, int k, void *data) {
  // Each event starts again from the positions at the press. Otherwise the transforms would pile
  // up: two events with factor 2 would give 4.
  restorePoint(p, k, &ed3dCurve2dDrag);
  transformPoint(p, k, data);
}

static void scaleRotateEv(int type, int x, int y, int key, const grObjDef *view) {
  ed3dCurve2dDragDef *d = &ed3dCurve2dDrag;
  int rotate = edit3d.action == actionShapeRotate;
  switch (type) {
    case grEvKey:
      if (key != 13) break;
      if (rotate) {
        static const char *const prompts[1] = {"angle :"};
        float a = 0;
        // A float too large for an int must not reach the cast below, where the result would be
        // undefined; 2e9 lies just under the largest 32-bit int.
        if (ed3dCurvAskNumbers("Shape Rotate", 1, prompts, "0", &a) == 0 || fabsf(a) > 2e9f) break;
        // The cast drops the fraction, so 12.7 turns by 12.
        ed3ddraw2dCurveRotateBy((int)a);
      } else if (edit3d.action == actionShapeUnifScale) {
        float f = 1;
        if (!ed3dToolAskFloat("Shape Scale", "Scale factor :", "1.0", &f)) break;
        ed3ddraw2dCurveScaleBy(f, f);
      } else {
        static const char *const prompts[2] = {"sx :", "sy :"};
        /* a field that is no number leaves its axis at 1 rather than 0,
           which would flatten every selected shape onto the centre; with
           neither a number nothing is done, as for a cancel */
        float v[2] = {1, 1};
        if (ed3dCurvAskNumbers("Shape Scale", 2, prompts, "1", v) == 0) break;
        ed3ddraw2dCurveScaleBy(v[0], v[1]);
      }
      break;
    case grEvButtonDown:
      if (!edit3d.selection) break;
      /* as the move: no undo step for a press that grabs nothing */
      if (!startTransform(view, x, y)) {
        // The centre was filled in before the search failed, so the state is cleared again.
        ed3ddraw2dCurveResetDrag();
        break;
      }
      ed3dToolPushUndo(UNDO_SHAPES, rotate ? "Rotate shapes" : "Scale shape", actionShapeSelect);
      holdDrag();
      break;
    case grEvDrag:
    // The release takes the same path as a drag event, so the final transform comes from the
    // release position.
    case grEvButtonUp: {
      point2dDef p;
      if (d->picked < 0 || !d->saved) break;
      // The mouse is put on the grid for a scale but not for a rotation.
      if (!planePoint(view, x, y, !rotate, &p)) {
        /* no plane point: a release abandons the drag, the shapes as at the press
         */
        if (type != grEvButtonUp) break;
        forSelectedPoints(restorePoint, d);
        modelerUpdate();
        ed3ddraw2dCurveResetDrag();
        break;
      }
      matrix2dDef m;
      float sx = 1, sy = 1;
      int angle = 0;
      char text[128];
      dragTransform(&p, &m, &sx, &sy, &angle);
      if (type == grEvDrag) {
        // While dragging, the points alone are changed as a preview; the shapes get their real
        // transform at the release.
        forSelectedPoints(restoreAndTransform, &m);
        modelerUpdate();
        if (rotate)
          snprintf(text, sizeof text, "rotate :\nt=%d", angle);
        else
          snprintf(text, sizeof text, "scale :\nsx=%g\nsy=%g", (double)sx, (double)sy);
        ed3dToolText(view, text);
        break;
      }
      // The preview is taken back first. shape2dTransform below works on the shape as it stands,
      // and without this the transform would be applied twice.
      forSelectedPoints(restorePoint, d);
      forSelectedShapes(transformShape, &m);
      modelerUpdate();
      shapeText(view, shapeInSet(d->shape) ? d->shape : NULL);
      ed3ddraw2dCurveResetDrag();
      break;
    }
    default: break;
  }
}

static void parallelEv(int type, int key) {
  // This tool has no mouse drag; it reacts just to key 13, which opens the dialog.
  if (type != grEvKey || key != 13) return;
  float distance = 0;
  if (!ed3dToolAskFloat("Parallel", "Distance to move the shape : ", "0.0", &distance)) return;
  ed3ddraw2dCurveParallelBy(distance);
}

/* --- point tools (209, 210, 211) --- */

static int onCurve2d(const void *points, int k) { return ((const curve2dPtDef *)points)[k].onCurve; }

/* Moves the handle at i of the curve to s, the opposite handle following
   its anchor's kind. */
static void dragHandle(curve2dDef *curve, int i, const point2dDef *s) {
  int anchor, opposite;
  curve2dPtDef *p = curve->points;
  // Finds the on-curve point this handle belongs to and the handle on its other side. onCurve2d is
  // passed along because the helper sees the points as an untyped array.
  ed3dCurvAnchor(i, curve->nbPoints, onCurve2d, p, &anchor, &opposite);
  p[i].x = s->x;
  p[i].y = s->y;
  // Without an anchor or an opposite handle there is nothing to keep in line, and just the dragged
  // handle has moved.
  if (anchor < 0 || opposite < 0) return;
  curve2dPtDef *a = &p[anchor], *o = &p[opposite];
  if (a->continuity == CURVE_CONTINUOUS) {
    // The opposite handle keeps its own length and is turned to point straight away from the
    // dragged one. With the anchor at (0, 0), the dragged handle at (3, 0) and a length of 2, it
    // lands at (-2, 0).
    float length = hypotf(o->x - a->x, o->y - a->y);
    point2dDef u = {a->x - p[i].x, a->y - p[i].y};
    point2dNorm(&u);
    o->x = a->x + length * u.x;
    o->y = a->y + length * u.y;
  } else if (a->continuity == CURVE_SMOOTH) {
    // The opposite handle is the mirror image of the dragged one through the anchor: anchor (1, 1)
    // and handle (3, 1) give (-1, 1). Any other kind of anchor leaves the opposite handle where it
    // is.
    o->x = 2 * a->x - p[i].x;
    o->y = 2 * a->y - p[i].y;
  }
}

/* The handle-or-point drag of the picked point to the mouse. */
static void handleOrPointDrag(const grObjDef *view, int x, int y) {
  // The caller must have checked the drag with pickedValid, as the curve and the picked index are
  // used here without a test.
  ed3dCurve2dDragDef *d = &ed3dCurve2dDrag;
  curve2dDef *curve = d->curve;
  point2dDef s;
  if (!planePoint(view, x, y, 1, &s)) return;
  curve2dPtDef *p = &curve->points[d->picked];
  if (!p->onCurve)
    dragHandle(curve, d->picked, &s);
  else
    movePointWithHandles(curve, d->picked, s.x - p->x, s.y - p->y);
  modelerUpdate();
  text2d(view, "vertex :\nx=%g\ny=%g", p->x, p->y);
}

/* The picked point of a drag while its curve is still the edited shape's
   and the index in range. */
static int pickedValid(void) {
  const ed3dCurve2dDragDef *d = &ed3dCurve2dDrag;
  // The point tools leave d->shape unset, so the curve is looked up in the edited shape, where
  // dragValid would look in d->shape. The lookup comes before the read of nbPoints.
  return d->picked >= 0 && d->curve && curveIndex(edit3d.currentShape, d->curve) >= 0 && d->picked < d->curve->nbPoints;
}

/* A selected point or, while it is visible and on-curve, one of its
   handles (previous first, or next first) under (x, y); the index in the
   entry's curve, or -1. With visibleOnly the point itself must be visible. */
static int pointOrHandleHit(const grObjDef *view, const selected3dDef *entry, int x, int y, int nextFirst,
                            int visibleOnly, int *isHandle) {
  const curve2dPtDef *p = entryPoint(entry);
  if (!p || (visibleOnly && !p->visible)) return -1;
  *isHandle = 0;
  if (hit2d(view, p, x, y)) return entry->index;
  // A hidden point can itself be hit when visibleOnly is 0, but its handles cannot.
  if (!p->visible || !p->onCurve) return -1;
  int n = entry->curve->nbPoints;
  int sides[2] = {(entry->index + n - 1) % n, (entry->index + 1) % n};
  for (int k = 0; k < 2; k++) {
    // With nextFirst the two sides are tried in reverse order, which decides the result when both
    // handles are under the mouse.
    int i = sides[nextFirst ? 1 - k : k];
    const curve2dPtDef *h = &entry->curve->points[i];
    if (!h->onCurve && hit2d(view, h, x, y)) {
      *isHandle = 1;
      return i;
    }
  }
  return -1;
}

static void pointPick(const grObjDef *view, int x, int y) {
  shape2dDef *shape = edit3d.currentShape;
  if (!shape || !shapeInSet(shape)) return;
  for (int c = 0; c < shape->nbCurves; c++) {
    curve2dDef *curve = shape->curves[c];
    int index = -1;
    // At most one point per curve is picked, the first visible on-curve one under the mouse.
    // Handles are not picked here; pointOrHandleHit reaches them through their selected point.
    for (int i = 0; i < curve->nbPoints && index < 0; i++) {
      const curve2dPtDef *p = &curve->points[i];
      if (p->visible && p->onCurve && hit2d(view, p, x, y)) index = i;
    }
    if (index < 0) continue;
    if (shiftHeld()) {
      selected3dDef *same = NULL;
      for (listDef *n = edit3d.selection; n && !same; n = n->next) {
        selected3dDef *e = (selected3dDef *)n->element;
        if (e->curve == curve && e->index == index) same = e;
      }
      if (!same) {
        // A point entry has no shape of its own; entryPoint finds it through the curve, which must
        // belong to edit3d.currentShape.
        addElemAtEnd(&edit3d.selection, newEntry(NULL, curve, index));
        addIntModelerLogFile("point: add point nu %d to seleted list", index);
      } else if (edit3d.selection->next) {
        // As with shapes, the last remaining entry is not removed by a shift-click.
        addIntModelerLogFile("point: remove vertex nu %d from selected list", index);
        delElem(&edit3d.selection, same);
        freeSelectedElem(same);
      }
    } else {
      addIntModelerLogFile("point: select vertex nu %d", index);
      selectOnly(newEntry(NULL, curve, index));
    }
    // The visibility is worked out again after each change of the selection, for the whole shape
    // first and then for each selected point. In the other order the first call could undo the
    // second.
    shape2dOnCurveVisible(shape);
    for (listDef *n = edit3d.selection; n; n = n->next) {
      const selected3dDef *e = (const selected3dDef *)n->element;
      if (entryPoint(e)) curve2dSelectedVisible(e->curve, e->index);
    }
    modelerUpdate();
    text2d(view, "vertex :\nx=%g\ny=%g\nonCurve", curve->points[index].x, curve->points[index].y);
  }
}

// Selects points, and drags a selected point or one of its handles. A press on either pushes the
// undo step at once, before it is known whether a drag follows, so a plain click has to take the
// step back at the release.
static void pointSelectEv(int type, int x, int y, const grObjDef *view) {
  ed3dCurve2dDragDef *d = &ed3dCurve2dDrag;
  int handle;
  switch (type) {
    case grEvMove:
    case grEvButtonDown: {
      for (listDef *n = edit3d.selection; n; n = n->next) {
        const selected3dDef *entry = (const selected3dDef *)n->element;
        int i = pointOrHandleHit(view, entry, x, y, 0, 0, &handle);
        if (i < 0) continue;
        if (type == grEvMove) {
          modelerSetCursor(CURSOR_MOVE);
          return;
        }
        // Remembers whether a step really went in, so that a click removes its own step and not an
        // earlier one.
        d->pushed = ed3dToolPushUndo(UNDO_SHAPES, "Move Points", actionShapePointSelect);
        // This may be the index of a handle next to the selected point, not the index in the
        // entry.
        d->picked = i;
        d->curve = entry->curve;
        d->pressX = x;
        d->pressY = y;
        d->moved = 0;
        holdDrag();
        return;
      }
      modelerSetCursor(CURSOR_DEFAULT);
      if (type == grEvButtonDown) pointPick(view, x, y);
      break;
    }
    case grEvDrag:
      if (!pickedValid()) break;
      d->moved = 1;
      d->curve->kind = CURVE2D_FREE;
      handleOrPointDrag(view, x, y);
      break;
    case grEvButtonUp:
      if (d->picked < 0) break;
      if (!d->moved && x == d->pressX && y == d->pressY) {
        /* a click on a point: nothing moved, the point leaves the selection */
        if (d->pushed) edit3dUndoRemove();
        for (listDef *n = edit3d.selection; n; n = n->next) {
          selected3dDef *entry = (selected3dDef *)n->element;
          // When a handle was clicked, its index matches no entry unless the handle is selected
          // itself, so its anchor stays selected.
          if (entry->curve != d->curve || entry->index != d->picked) continue;
          delElem(&edit3d.selection, entry);
          freeSelectedElem(entry);
          modelerUpdate();
          break;
        }
      }
      ed3ddraw2dCurveResetDrag();
      modelerSetCursor(CURSOR_DEFAULT);
      break;
    default: break;
  }
}

static void pointMoveEv(int type, int x, int y, int key, const grObjDef *view) {
  ed3dCurve2dDragDef *d = &ed3dCurve2dDrag;
  int handle;
  switch (type) {
    case grEvKey: {
      if (key != 13) break;
      static const char *const prompts[2] = {"dx :", "dy :"};
      float v[2] = {0, 0};
      if (ed3dCurvAskNumbers("Shape Move point", 2, prompts, "0", v) == 0) break;
      ed3ddraw2dCurveMovePointsBy(v[0], v[1]);
      break;
    }
    case grEvButtonDown:
      for (listDef *n = edit3d.selection; n; n = n->next) {
        const selected3dDef *entry = (const selected3dDef *)n->element;
        // Unlike the select tool, this one tries the next handle before the previous one and skips
        // selected points that are hidden.
        int i = pointOrHandleHit(view, entry, x, y, 1, 1, &handle);
        if (i < 0) continue;
        ed3dToolPushUndo(UNDO_SHAPES, handle ? "Move Tangents" : "Move Points", actionShapePointSelect);
        d->picked = i;
        d->curve = entry->curve;
        holdDrag();
        break;
      }
      break;
    case grEvDrag: {
      if (!pickedValid()) break;
      curve2dPtDef *p = &d->curve->points[d->picked];
      /* any edit of the points ends the primitive */
      d->curve->kind = CURVE2D_FREE;
      // A handle is dragged alone, with the opposite one following its anchor's kind; the other
      // selected points stay put. An on-curve point takes the rest of the selection with it below.
      if (!p->onCurve) {
        handleOrPointDrag(view, x, y);
        break;
      }
      point2dDef s;
      if (!planePoint(view, x, y, 1, &s)) break;
      // Taken once before the loop, because p is normally one of the points the loop moves and the
      // distance would become 0 after its turn.
      float dx = s.x - p->x, dy = s.y - p->y;
      for (listDef *n = edit3d.selection; n; n = n->next) {
        const selected3dDef *entry = (const selected3dDef *)n->element;
        curve2dPtDef *q = entryPoint(entry);
        if (!q) continue;
        entry->curve->kind = CURVE2D_FREE;
        if (q->onCurve) movePointWithHandles(entry->curve, entry->index, dx, dy);
      }
      modelerUpdate();
      text2d(view, "vertex :\nx=%g\ny=%g", p->x, p->y);
      break;
    }
    case grEvButtonUp:
      if (d->picked < 0) break;
      modelerUpdate();
      // Read before the reset, which clears the curve and the picked index.
      if (pickedValid())
        text2d(view, "vertex :\nx=%g\ny=%g", d->curve->points[d->picked].x, d->curve->points[d->picked].y);
      ed3ddraw2dCurveResetDrag();
      break;
    default: break;
  }
}

static void pointAddEv(int type, int x, int y, const grObjDef *view) {
  if (type != grEvButtonDown) return;
  curve2dDef *curve = NULL;
  const shape2dSetDef *set = edit3d.shapeSet;
  // The first selected entry decides which curve gets the point, provided the curve is still in
  // the set. With nothing selected, the curve is taken without asking when the set holds a single
  // shape with a single curve; otherwise the user is asked to select one.
  if (edit3d.selection) {
    const selected3dDef *first = (const selected3dDef *)edit3d.selection->element;
    if (shapeOfCurve(first->curve)) curve = first->curve;
  } else if (set->nbShapes == 1 && set->shapes[0]->nbCurves == 1) {
    curve = set->shapes[0]->curves[0];
  }
  if (!curve) {
    modelerWarning("Add Point on Curve", "Please, select a Curve before adding points.", "Ok", NULL, NULL);
    return;
  }
  point2dDef p;
  // Not snapped to the grid, so the curve is given the exact place of the click.
  if (!planePoint(view, x, y, 0, &p)) return;
  int pushed = ed3dToolPushUndo(UNDO_SHAPES, "Add Point", actionShapePointSelect);
  int before = curve->nbPoints;
  int index = curve2dAddPt(curve, p.x, p.y);
  // Success is read from the point count as well as the index: a curve going from 4 to 5 points
  // must return an index from 0 to 4.
  if (curve->nbPoints > before && index >= 0 && index < curve->nbPoints) {
    curve->kind = CURVE2D_FREE;
    shape2dUpdate(shapeOfCurve(curve));
    // The new point becomes the whole selection, ready for the point tools.
    selectOnly(newEntry(NULL, curve, index));
  } else if (pushed) {
    /* the stretch could not be split: nothing changed */
    edit3dUndoRemove();
  }
  modelerUpdate();
  text2d(view, "vertex :\nx=%g\ny=%g", p.x, p.y);
}

/* --- the handler --- */

int ed3ddraw2dCurveEv(int type, int x, int y, int key, grObjDef *view) {
  // Hands an event to the handler of the current tool and returns 1 whether or not it did
  // anything. The window is set first because the handlers draw text into the view.
  if (view->owner) setDrawWindow(view->owner->id);
  if (!edit3d.shapeSet) return 1;
  // The second button opens a popup in any tool and returns before the tools see the event, so a
  // drag state is left as it is.
  if (type == grEvButton2Down) {
    if (edit3d.selectKind == selKindShapePoint)
      ed3ddrawObjSetCurvePtPopup(view, x, y);
    else
      ed3ddrawObjSetCurvePopup(view, x, y);
    return 1;
  }
  switch (edit3d.action) {
    case actionShapeSelect: shapeSelectEv(type, x, y, view); break;
    case actionShapeDup:
    case actionShapeMove: dupMoveEv(type, x, y, key, view); break;
    case actionShapeScale:
    case actionShapeUnifScale:
    case actionShapeRotate: scaleRotateEv(type, x, y, key, view); break;
    case actionShapeParallel: parallelEv(type, key); break;
    case actionShapePointSelect: pointSelectEv(type, x, y, view); break;
    case actionShapePointMove: pointMoveEv(type, x, y, key, view); break;
    case actionShapePointAdd: pointAddEv(type, x, y, view); break;
    default: break;
  }
  return 1;
}

void ed3ddraw2dCurveStart(int pending) {
  // The drag state may point into the old set, so it is dropped before that set is freed.
  ed3ddraw2dCurveResetDrag();
  freeShape2dSet(edit3d.shapeSet);
  edit3d.shapeSet = newShape2dSet();
  // This pointed into the set just freed; null makes entryPoint and pickedValid fail until a shape
  // is opened for point editing.
  edit3d.currentShape = NULL;
  ed3dCurvEnter(pending, selKindShape, actionShapeSelect);
}
