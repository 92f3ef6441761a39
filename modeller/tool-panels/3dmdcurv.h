/* The 2D shape drawing: the shape toolbox and its tools (add, delete, group, ungroup, boolean operations, crossing
   points), the nine shape panels, and OK and Cancel, which build the object the drawing was started for (lathe,
   extrusion or skin path, faces, pyramid, slabs) or drop it.

   The drawing works on the global edit state: edit3d.shapeSet (owned by
   the edit state while the drawing lasts), the selection of kind 2D shapes
   (entries name a shape and its first curve, the newest first),
   edit3d.pendingAction (what OK builds), edit3d.shapeClosed,
   edit3d.editExisting with edit3d.editedObj (OK rebuilds that object), and
   the blob component's hooks, which take over the end of the drawing. Tool
   callbacks take no argument and return 1; without a shape set they only
   change the action. Shapes handed to the builders are copies that the
   builders take over. The panels are static records of this module, their
   child arrays freed by paramFreeCurves at program end. Logic thread only. */
#ifndef ED3DMDCURV_H
#define ED3DMDCURV_H

#include "2dshape.h"
#include "action3d.h"
#include "toolframe.h"

/* The shape toolbox (18 entries), shown for the actions 208, 213-221 and
   223; its icons and tips are loaded by curveInitTools. */
#define CURVE2D_NB_TOOLS 18
extern toolFuncDef curve2dFunc[CURVE2D_NB_TOOLS];
/* Start-up: registers the shape toolbox and panels, loads the toolbox's
   settings, then those of the point toolboxes; the last loader's result. */
int curveInitTools(void);
/* Program end: the shape panels, then the point panels. */
void paramFreeCurves(void);

/* The modal windows the tools open; the program's by default, tests put
   recorders in their place. */
typedef struct {
  int (*addShape)(void); /* "Add Shape": 1 rectangle, 2 circle, 3 polygon, 4 text, else nothing */
  /* "Boolean Operation": a new shape or null, *keep 1 for "Keep" */
  shape2dDef *(*booleanOp)(const shape2dDef *a, const shape2dDef *b, unsigned char *keep);
  /* the TrueType text window: a new shape set or null */
  shape2dSetDef *(*textShapes)(const char *text, int resolution, float scale);
} curve2dDialogsDef;
extern curve2dDialogsDef curve2dDialogs;

/* --- tool callbacks --- */

int curve2dSelectCallback(void);       /* action 208 */
int curve2dMoveCallback(void);         /* 214 */
int curve2dScaleCallback(void);        /* 215 */
int curve2dUniformScaleCallback(void); /* 216 */
int curve2dScaleChoiceCallback(void);  /* asks uniform (216) or not (215) */
int curve2dRotateCallback(void);       /* 217 */
int curve2dDupCallback(void);          /* 213 */
int curve2dParallelCallback(void);     /* 221 */
/* The first selected shape becomes the current shape, edited in point
   mode (209); without a selection, 208. */
int curve2dToSelectPtCallback(void);
/* Add a primitive in a new shape (or the shapes of a typed text), select
   it and enter action 214. */
int curve2dAddBoxCallback(void);
int curve2dAddCircleCallback(void);
int curve2dAddPolyCallback(void);
int curve2dAddTextCallback(void);
/* Asks which primitive to add; "Nothing": only action 214. */
int curve2dAddCallback(void);
/* Remove the selected shapes; merge them into the first selected one;
   split each selected shape into one shape per curve. Then action 208. */
int curve2dDelCallback(void);
int curve2dGroupCallback(void);
int curve2dUngroupCallback(void);
/* The "Boolean Operation" window on the two latest selected shapes; its
   result (with curves) is added and selected, the two sources removed
   unless kept. Fewer than two selected: a warning. Action 208. */
int curve2dCsgCallback(void);
/* Crossing points inserted into the two latest selected shapes. */
int curve2dIntersectionCallback(void);
/* OK: the blob's OK hook when set; else the object of the pending
   operation (or the path comes next for an extrusion and a skin), the
   drawing freed, action 0. */
int curve2dOkCallback(void);
/* Cancel: the blob's cancel hook when set; else the drawing dropped,
   action 0. */
int curve2dCancelCallback(void);
/* Bound to no entry: the first entry of the function toolbox; "Not done
   yet." then action 208. */
int curve2dNullCallback(void);
int curve2dNotDoneCallback(void);

/* Centre and half extent of the joint box of the selected shapes (zero
   without a selection); the boxes are brought up to date. */
void shapeExtention(float *cx, float *cy, float *hx, float *hy);

/* --- panels --- */

extern paramsPanelDef paramsShape, paramsShapeSel, paramsShapeMove, paramsRotateShape, paramsScaleShape,
    paramsUnifScaleShape, paramsCircleShape, paramsRectangleShape, paramsPolyShape;

void paramsShapeInit(void);
void paramsShapeSelInit(void);
void paramsShapeMoveInit(void);
void paramsRotateShapeInit(void);
void paramsScaleShapeInit(void);
void paramsUnifScaleShapeInit(void);
void paramsCircleShapeInit(void);
void paramsRectangleShapeInit(void);
void paramsPolyShapeInit(void);

/* The panels' callbacks (the object is ignored; each returns 1). The typed
   texts read as numbers, anything else (or a value out of range) as 0. */
int paramsShapeSelXCallback(grObjDef *object);
int paramsShapeSelYCallback(grObjDef *object);
int paramsShapeMoveCallback(grObjDef *object);
int paramsRotateShapeCallback(grObjDef *object);
int paramsScaleShapeCallback(grObjDef *object);
int paramsUnifScaleShapeCallback(grObjDef *object);
int paramsCircleShapeCallback(grObjDef *object);
int paramsRectangleShapeCallback(grObjDef *object);
int paramsPolyShapeCallback(grObjDef *object);

#endif
