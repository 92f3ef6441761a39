/* The shape and path editors of the 3D views: the drawing of the 2D shape set and of the edited 3D curve, their popups,
   and the tools that select, move, duplicate, scale and rotate shapes, offset their curves, and select, move and add
   the points of a shape or of the 3D curve.

   The 2D tools work on the global edit state's shape set (edit3d.shapeSet,
   shapes in the plane z = 0) in shape mode (selection kind 6: entries name
   shapes) or in point mode (kind 7: entries name a curve and a point of the
   edited shape, edit3d.currentShape). The 3D tools work on edit3d.curve3d
   (selection kind 5: entries name point indexes, newest first). Without a
   shape set, or a curve, every event and drawing is ignored. A view that
   sees the plane z = 0 edge-on gives no plane point: such events change
   nothing. Typed answers that are not numbers change nothing.

   Undo: a drag pushes its step only once it holds a point (the shape
   selection tool's start-point drag at its first motion); a press and
   release without motion on a point takes its step back. While a drag holds
   pointers into the shapes or the curve, its reset is the registered
   clean-up, so an undo ends the drag before it replaces them.

   The drag states own only the saved positions of a scale or rotation
   (freed at the release or by the reset). The popups are static records
   refilled at each opening. Everything runs on the modeller's logic
   thread. */
#ifndef ED3DCURV_H
#define ED3DCURV_H

#include "3deddraw.h"
#include "grmenu.h"

/* The 3D curve is drawn for actions 224 up to this one. */
#define ED3D_CURVE3D_DRAW_LAST 239

/* --- entering the editors --- */

/* Gives the edit state a new empty shape set (freeing one it held), clears
   the edited shape and the selection, records pending as the operation to
   build, and starts shape selection (kind 6, action 208). */
void ed3ddraw2dCurveStart(int pending);
/* The curve (taken over; a null curve: a straight line of length 10)
   becomes the edited path, open, with the selection empty; pending
   recorded, point selection started (kind 5, action 224). */
void ed3ddraw3dCurveStart(curve3dDef *curve, int pending);

/* --- 2D shapes --- */

void ed3ddraw2dCurveDraw(grObjDef *view);
int ed3ddraw2dCurveEv(int type, int x, int y, int key, grObjDef *view);
/* The shape popup (shape mode) and the point popup (point mode) at (x, y);
   null when the view's window is not registered. */
popupMenuDef *ed3ddrawObjSetCurvePopup(grObjDef *view, int x, int y);
popupMenuDef *ed3ddrawObjSetCurvePtPopup(grObjDef *view, int x, int y);

/* The typed operations of the Enter key (also for the panels). Each pushes
   its undo step, logs and changes the selected shapes or points; rotation
   and parallel curves only log without a selection. */
void ed3ddraw2dCurveMoveBy(float dx, float dy);
/* Scales about the centre of the selection (mean of the shapes'
   barycentres). */
void ed3ddraw2dCurveScaleBy(float sx, float sy);
/* Any whole number of degrees, counter-clockwise, brought into 0..359. */
void ed3ddraw2dCurveRotateBy(int angle);
void ed3ddraw2dCurveParallelBy(float distance);
/* Every selected on-curve point with its neighbouring handles; each
   selected point's curve becomes a free curve. */
void ed3ddraw2dCurveMovePointsBy(float dx, float dy);

/* --- the 3D curve --- */

void ed3ddraw3dCurveDraw(grObjDef *view);
/* A point added by the add tool becomes the only selected point, and then
   the owner's add hook (edit3d.blobAddHook) is told; both only when the
   curve did grow (a stretch that cannot be split adds nothing and leaves
   no undo step). The segment from the last point back to the first is a
   place to add only while edit3d.shapeClosed is set. */
int ed3ddraw3dCurveEv(int type, int x, int y, int key, grObjDef *view);
popupMenuDef *ed3ddrawObjSetCurvePt3dPopup(grObjDef *view, int x, int y);
/* Pushes "Move points" when points are selected, then moves every selected
   on-curve point with its neighbouring handles by d. */
void ed3ddraw3dCurveMovePointsBy(const vector3d *d);

/* --- drag states, shared by the four views --- */

typedef struct {
  int picked;         /* grabbed point: index in curve, or position in saved (scale,
                 rotate); -1 none */
  curve2dDef *curve;  /* the curve and shape of the grabbed point */
  shape2dDef *shape;  /* shape selection: the shape dragged by its start point */
  int pressX, pressY; /* the press that grabbed */
  int moved;          /* the start-point drag has moved (and pushed its step) */
  int pushed;         /* the press pushed an undo step */
  float centreX, centreY;
  int nbSaved; /* scale and rotate: every point of the selected shapes */
  point2dDef *saved;
} ed3dCurve2dDragDef;
extern ed3dCurve2dDragDef ed3dCurve2dDrag;

typedef struct {
  int dragged; /* index of the dragged point, -1 none */
  int pressX, pressY;
  int moved;  /* a drag event came after the press */
  int pushed; /* the press pushed an undo step */
} ed3dCurve3dDragDef;
extern ed3dCurve3dDragDef ed3dCurve3dDrag;

/* End any drag: saved positions freed, pointers cleared, -1 markers. */
void ed3ddraw2dCurveResetDrag(void);
void ed3ddraw3dCurveResetDrag(void);

/* --- shared by the two editors' sources --- */

/* The anchor of the handle i of a curve of n points (onCurve(points, k)
   tells an on-curve point) and the opposite handle; -1 for none. */
void ed3dCurvAnchor(int i, int n, int (*onCurve)(const void *points, int k), const void *points, int *anchor,
                    int *opposite);
/* While a drag holds pointers: cleanUp is the registered clean-up that an
   undo runs first; unregistering leaves another tool's clean-up alone. */
void ed3dCurvRegisterCleanUp(void (*cleanUp)(void));
void ed3dCurvUnregisterCleanUp(void (*cleanUp)(void));
/* Asks n (at most 3) numbers in one dialog, each field preset with the
   text preset; every readable answer replaces its value. The number of
   readable answers: the callers take none as a cancel (the dialog has no
   Cancel button), doing nothing and pushing no undo step, rather than
   applying zeros the user never typed. */
int ed3dCurvAskNumbers(const char *title, int n, const char *const prompts[], const char *preset, float values[]);
/* The end of entering either editor: pending recorded as the operation to
   build, the selection emptied, selection kind and action set, and the
   action change announced. */
void ed3dCurvEnter(int pending, edit3dSelectKind selectKind, int action);
/* The point popup of either editor: the actions of its tools and the
   callback entries (of ed3dToolCalls) of its items. */
typedef struct {
  int selectAction, moveAction, addAction;
  int (**remove)(void);
  int (**straight)(void);
  int (**spline)(void);
  int (**corner)(void);
  int (**continuous)(void);
  int (**smooth)(void);
  int (**showOnCurve)(void);
  int (**showAll)(void);
  int (**showNone)(void);
} ed3dCurvPointItemsDef;
popupMenuDef *ed3dCurvPointPopup(grObjDef *view, int x, int y, const ed3dCurvPointItemsDef *items);
/* A popup item calling the ed3dToolCalls entry its data points to. */
int ed3dCurvCallItem(grObjDef *popup);
/* An empty submenu record. */
void ed3dCurvSubmenu(popupMenuDef *menu);
void *ed3dCurvActionData(int action);

/* Registers the handlers (208..223, 224..227) and drawings (208..223 and
   224..239, after the scene). */
void ed3ddrawCurvRegister(void);

#endif
