/* The 2D shape drawing: the shape toolbox and its tools, the nine shape panels, and OK and Cancel building or dropping
 * what was drawn. */
#include "3dmdcurv.h"

#include <limits.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include "2dcurcsg.h"
#include "2dshapfc.h"
#include "3dmdcurvpt.h"
#include "3dmdshwin.h"
#include "3dobject.h"
#include "3dedcurv.h"
#include "csg3d.h"
#include "edit3d.h"
#include "grbutton.h"
#include "grinput.h"
#include "grstatic.h"
#include "list.h"
#include "modlog.h"
#include "objprim.h"
#include "toolframe.h"
#include "ttfwin.h"
#include "undo3d.h"
#include "zkmem.h"

/* The most points a typed regular polygon may have. */
#define SHAPE_MAX_POLY_POINTS 100000

// Drives the drawing of 2D outlines in edit3d.shapeSet, from a first primitive to the 3D object
// made of them. Selection entries hold plain pointers to shapes and curves, so tools that replace
// or remove a shape push a UNDO_SHAPES step first and renew the selection around the change. The
// typed-value panels act on the same selected shapes, through a move or a matrix. OK either hands
// the drawing to a blob hook or builds according to edit3d.pendingAction; extrude and skin keep
// the shapes while their path is drawn. The dialogs are reached through this table of function
// pointers, so they can be replaced.
curve2dDialogsDef curve2dDialogs = {addShapeWinOpen, bool2dWinOpen, ttfShapeWinOpen};

/* --- the selection of shapes --- */

static shape2dDef *nthSelectedShape(int n) {
  // Counts entries, not shapes: an nth entry without a shape gives null, as does a list that is
  // too short. New entries go to the front, so 0 is the one added last.
  listDef *l = edit3d.selection;
  for (int i = 0; l && i < n; i++) l = l->next;
  return l ? ((selected3dDef *)l->element)->shape : NULL;
}

/* Puts the shape with its first curve at the front of the selection. */
static void selectShape(shape2dDef *shape) {
  selected3dDef *entry = newSelected3d(NULL);
  entry->shape = shape;
  // A shape without curves still gets an entry, with a null curve.
  entry->curve = shape->nbCurves > 0 ? shape->curves[0] : NULL;
  addElem(&edit3d.selection, entry);
}

static void selectOnlyShape(shape2dDef *shape) {
  edit3dEmptySelection(&edit3d);
  selectShape(shape);
}

/* The shapes of the selection in list order (a tracked array the caller
   frees); count its length. */
static shape2dDef **selectedShapes(int *count) {
  // The first pass counts and the second fills, both skipping entries without a shape. A shape
  // named by two entries appears twice in the array, which callers have to allow for.
  int n = 0;
  for (listDef *l = edit3d.selection; l; l = l->next)
    if (((selected3dDef *)l->element)->shape) n++;
  *count = n;
  if (!n) return NULL;
  shape2dDef **shapes = (shape2dDef **)gMallocArray(n, sizeof *shapes);
  n = 0;
  for (listDef *l = edit3d.selection; l; l = l->next) {
    shape2dDef *shape = ((selected3dDef *)l->element)->shape;
    if (shape) shapes[n++] = shape;
  }
  return shapes;
}

void shapeExtention(float *cx, float *cy, float *hx, float *hy) {
  *cx = *cy = *hx = *hy = 0;
  // Marks whether a shape has been seen. The first one sets the four bounds outright; starting
  // from the zeros would wrongly draw the origin into the extent.
  int any = 0;
  float minX = 0, minY = 0, maxX = 0, maxY = 0;
  for (listDef *l = edit3d.selection; l; l = l->next) {
    shape2dDef *shape = ((selected3dDef *)l->element)->shape;
    if (!shape) continue;
    // Brings the shape up to date before its stored bounds are read.
    shape2dUpdate(shape);
    if (!any || shape->minX < minX) minX = shape->minX;
    if (!any || shape->minY < minY) minY = shape->minY;
    if (!any || shape->maxX > maxX) maxX = shape->maxX;
    if (!any || shape->maxY > maxY) maxY = shape->maxY;
    any = 1;
  }
  // Without a selected shape the zeros set at the top stand. Otherwise the results are the centre
  // and the half size: bounds of 2 and 10 in x give cx 6 and hx 4.
  if (!any) return;
  *cx = (minX + maxX) / 2;
  *cy = (minY + maxY) / 2;
  *hx = maxX - *cx;
  *hy = maxY - *cy;
}

/* --- the tools --- */

int curve2dSelectCallback(void) { return toolEnterAction(actionShapeSelect); }
int curve2dMoveCallback(void) { return toolEnterAction(actionShapeMove); }
int curve2dScaleCallback(void) { return toolEnterAction(actionShapeScale); }
int curve2dUniformScaleCallback(void) { return toolEnterAction(actionShapeUnifScale); }
int curve2dRotateCallback(void) { return toolEnterAction(actionShapeRotate); }
int curve2dDupCallback(void) { return toolEnterAction(actionShapeDup); }
int curve2dParallelCallback(void) { return toolEnterAction(actionShapeParallel); }

int curve2dScaleChoiceCallback(void) {
  int answer =
      modelerWarning("Shape Scale", "Do you want to perform :", "Uniform scaling", "Non-uniform scaling", NULL);
  // modelerWarning numbers its buttons from 1. An answer other than the first falls to non-uniform
  // scaling.
  return toolEnterAction(answer == 1 ? actionShapeUnifScale : actionShapeScale);
}

int curve2dNullCallback(void) {
  edit3dFirstFunc();
  return 1;
}

int curve2dNotDoneCallback(void) {
  modelerWarning("2D Curve Edit", "Not done yet.", "Ok", NULL, NULL);
  return toolEnterAction(actionShapeSelect);
}

int curve2dToSelectPtCallback(void) {
  selected3dDef *first = toolFirstEntry();
  if (!first || !first->shape) return toolEnterAction(actionShapeSelect);
  // Taken out of the entry now, because selectOnlyShape empties the selection that first belongs
  // to.
  shape2dDef *shape = first->shape;
  edit3d.currentShape = shape;
  addModelerLogFile("shape edit shape");
  selectOnlyShape(shape);
  return toolEnterAction(actionShapePointSelect);
}

/* A primitive curve in a new shape appended to the set and selected. */
static int addPrimitive(const char *undoLabel, curve2dDef *curve, int kind, float param1, float param2,
                        const char *log) {
  // The step is pushed while the set is still without the new shape, so undoing it removes the
  // primitive.
  edit3dAddUndo(UNDO_SHAPES, undoLabel, actionShapeSelect);
  // The kind and its two values stay on the curve so that a panel can rebuild it later. They hold
  // the two sizes of a rectangle, the radius and 0 for a circle, the point count and radius for a
  // polygon.
  curve->kind = (unsigned char)kind;
  curve->param1 = param1;
  curve->param2 = param2;
  shape2dDef *shape = newShape2d();
  shape2dAdd(shape, curve);
  shape2dSetAdd(edit3d.shapeSet, shape);
  addIntModelerLogFile(log, edit3d.shapeSet->nbShapes);
  selectOnlyShape(shape);
  return toolEnterAction(actionShapeMove);
}

int curve2dAddBoxCallback(void) {
  if (!edit3d.shapeSet) return toolEnterAction(actionShapeMove);
  return addPrimitive("Add Rectangle", newCurve2dRectangle(10, 10), CURVE2D_RECTANGLE, 10, 10,
                      "shape: add rectangle curve, nb=%d");
}

int curve2dAddCircleCallback(void) {
  if (!edit3d.shapeSet) return toolEnterAction(actionShapeMove);
  return addPrimitive("Add Circle", newCurve2dCircle(10), CURVE2D_CIRCLE, 10, 0, "point: add smooth curve, nb=%d");
}

int curve2dAddPolyCallback(void) {
  if (!edit3d.shapeSet) return toolEnterAction(actionShapeMove);
  // newCurve2dPoly takes the radius before the count, while param1 is the count and param2 the
  // radius. regenerate relies on that order when it swaps them back.
  return addPrimitive("Add Polygon", newCurve2dPoly(10, 5), CURVE2D_POLY, 5, 10, "point: add poly curve, nb=%d");
}

int curve2dAddTextCallback(void) {
  if (!edit3d.shapeSet) return toolEnterAction(actionShapeMove);
  edit3dAddUndo(UNDO_SHAPES, "Add Text", actionShapeSelect);
  // A missing dialog counts as a cancelled one: nothing is added, but the selection is still
  // emptied and the move action entered.
  shape2dSetDef *text = curve2dDialogs.textShapes ? curve2dDialogs.textShapes("ttf", 4, 0.05f) : NULL;
  edit3dEmptySelection(&edit3d);
  if (text) {
    // The count before the addition is the index of the first new shape. With 3 shapes in the set
    // and 2 added, the loop below selects indexes 3 and 4.
    int first = edit3d.shapeSet->nbShapes;
    shape2dSetAddSet(edit3d.shapeSet, text);
    // The dialog's set is freed here, so the selection has to take its shapes from edit3d.shapeSet
    // and not from text.
    freeShape2dSet(text);
    addIntModelerLogFile("point: add ttf curve, nb=%d", edit3d.shapeSet->nbShapes);
    for (int i = first; i < edit3d.shapeSet->nbShapes; i++) selectShape(edit3d.shapeSet->shapes[i]);
  }
  return toolEnterAction(actionShapeMove);
}

int curve2dAddCallback(void) {
  // A missing dialog reads as no choice. The chosen tool pushes its own undo step, so none is
  // pushed here.
  switch (curve2dDialogs.addShape ? curve2dDialogs.addShape() : ADD_SHAPE_NOTHING) {
    case ADD_SHAPE_RECTANGLE: return curve2dAddBoxCallback();
    case ADD_SHAPE_CIRCLE: return curve2dAddCircleCallback();
    case ADD_SHAPE_POLYGON: return curve2dAddPolyCallback();
    case ADD_SHAPE_TEXT: return curve2dAddTextCallback();
    default: return toolEnterAction(actionShapeMove);
  }
}

int curve2dDelCallback(void) {
  edit3dAddUndo(UNDO_SHAPES, "Delete", actionShapeSelect);
  int n = 0;
  shape2dDef **shapes = selectedShapes(&n);
  /* the entries name the shapes: empty the selection before they go */
  edit3dEmptySelection(&edit3d);
  for (int i = 0; i < n; i++) shape2dSetRm(edit3d.shapeSet, shapes[i]);
  gFree(shapes);
  addIntModelerLogFile("shape: remove %d shapes", n);
  return toolEnterAction(actionShapeSelect);
}

int curve2dGroupCallback(void) {
  int n = 0;
  shape2dDef **shapes = selectedShapes(&n);
  if (n > 0 && edit3d.shapeSet) {
    edit3dAddUndo(UNDO_SHAPES, "Group", actionShapeSelect);
    // The front entry, the shape selected last, receives the curves of the others and keeps its
    // place in the set.
    shape2dDef *first = shapes[0];
    // The array of shapes was made beforehand and survives this; the entries must not go on naming
    // shapes that the loop removes.
    edit3dEmptySelection(&edit3d);
    for (int i = 1; i < n; i++) {
      if (shapes[i] == first) continue; /* named twice: merged once */
      // The merge comes before the removal, as the shape must still exist when its curves are
      // read.
      shape2dMerge(first, shapes[i]);
      shape2dSetRm(edit3d.shapeSet, shapes[i]);
    }
    addIntModelerLogFile("shape: merge %d shapes", n);
    selectShape(first);
  }
  gFree(shapes);
  return toolEnterAction(actionShapeSelect);
}

int curve2dUngroupCallback(void) {
  int n = 0;
  shape2dDef **shapes = selectedShapes(&n);
  if (n > 0 && edit3d.shapeSet) {
    edit3dAddUndo(UNDO_SHAPES, "Ungroup", actionShapeSelect);
    edit3dEmptySelection(&edit3d);
    // Stays the selected shape if it has a single curve and so is not split.
    shape2dDef *kept = shapes[0];
    for (int i = 0; i < n; i++) {
      shape2dDef *shape = shapes[i];
      // A shape of one curve, or none, is already ungrouped and stays in the set untouched.
      if (shape->nbCurves <= 1) continue;
      for (int c = 0; c < shape->nbCurves; c++) {
        shape2dDef *piece = newShape2d();
        // Each piece gets a copy of its curve, because the original shape leaves the set with its
        // own curves after the loop.
        shape2dAdd(piece, curve2dUpdate(curve2dDup(shape->curves[c])));
        shape2dSetAdd(edit3d.shapeSet, piece);
        // Overwritten on each turn, so the last piece of the first shape ends up selected: a group
        // of three curves gives three shapes, the third of them selected.
        if (i == 0) kept = piece;
      }
      shape2dSetRm(edit3d.shapeSet, shape);
    }
    addIntModelerLogFile("shape: unmerge %d shapes", n);
    selectShape(kept);
  }
  gFree(shapes);
  return toolEnterAction(actionShapeSelect);
}

int curve2dCsgCallback(void) {
  // The two front entries are the operands, in that order: a is the shape selected last, b the one
  // before it.
  shape2dDef *a = nthSelectedShape(0), *b = nthSelectedShape(1);
  if (!a || !b || !edit3d.shapeSet) {
    modelerWarning("Boolean operation", "You must select two shapes", "Ok", NULL, NULL);
    return toolEnterAction(actionShapeSelect);
  }
  unsigned char keep = 0;
  shape2dDef *result = curve2dDialogs.booleanOp ? curve2dDialogs.booleanOp(a, b, &keep) : NULL;
  // The undo step is pushed only for a result with curves, so a cancelled or empty operation
  // leaves the set and the undo list alone. The else branch drops an empty result.
  if (result && result->nbCurves > 0) {
    edit3dAddUndo(UNDO_SHAPES, "Boolean operation", actionShapeSelect);
    shape2dSetAdd(edit3d.shapeSet, result);
    addIntModelerLogFile("point: add csg curve, nb=%d", edit3d.shapeSet->nbShapes);
    // The selection moves to the result before the operands are removed, so no entry is left
    // naming a shape that has gone.
    selectOnlyShape(result);
    if (!keep) {
      shape2dSetRm(edit3d.shapeSet, a);
      // Both entries may name one shape, which must be removed just once.
      if (b != a) shape2dSetRm(edit3d.shapeSet, b);
    }
  } else {
    freeShape2d(result);
  }
  return toolEnterAction(actionShapeSelect);
}

int curve2dIntersectionCallback(void) {
  shape2dDef *a = nthSelectedShape(0), *b = nthSelectedShape(1);
  if (!a || !b || !edit3d.shapeSet) {
    modelerWarning("Point of Intersection", "You must select two shapes", "Ok", NULL, NULL);
    return toolEnterAction(actionShapeSelect);
  }
  edit3dAddUndo(UNDO_SHAPES, "Point of intersection", actionShapeSelect);
  // Works on the two shapes themselves, which is why the undo step comes first. A shape selected
  // twice is not crossed with itself.
  if (a != b) shape2dBooleanOp(a, b, SHAPE2D_CROSSINGS);
  modelerRedraw();
  return toolEnterAction(actionShapeSelect);
}

/* --- ending the drawing --- */

static void clearHooks(void) {
  // These two hooks follow the insertion and removal of points for a blob component. OK and cancel
  // both clear them, so a later drawing does not report its points to that component.
  edit3d.blobAddHook = NULL;
  edit3d.blobDelHook = NULL;
}

static void freeDrawing(void) {
  freeShape2dSet(edit3d.shapeSet);
  edit3d.shapeSet = NULL;
  // currentShape points at a shape of the set just freed, so it is cleared along with the set.
  edit3d.currentShape = NULL;
}

/* The lathe of the first shape: closed outlines turn about z, an open
   profile about the axis the user picks. */
static void buildLathe(editObj3dDef *target, const shape2dDef *first, int steps) {
  addModelerLogFile("shape2d: add lathe");
  if (edit3d.shapeClosed) {
    // A copy is handed over, since curve2dOkCallback frees the drawn shapes once the object is
    // built.
    modelerNewClosedRotate(&edit3d, target, shape2dDup(first), steps, steps);
  } else {
    int answer = modelerWarning("Lathe", "Choose the axis of rotation : ", "X", "Y", "Defined by the two end points");
    // The x axis is the default. It also serves for the third answer when the first curve has
    // fewer than two points.
    point2dDef axis = {1, 0};
    const curve2dDef *c = first->nbCurves > 0 ? first->curves[0] : NULL;
    if (answer == 2) {
      axis = {0, 1};
      addModelerLogFile("  y axis");
    } else if (answer == 3 && c && c->nbPoints > 1) {
      // The direction from the last point to the first: ends at (4, 10) and (4, 0) give (0, 10), a
      // turn about y.
      axis = {c->points[0].x - c->points[c->nbPoints - 1].x, c->points[0].y - c->points[c->nbPoints - 1].y};
      /* ends at one place give no axis: turn about y */
      if (axis.x == 0 && axis.y == 0) axis = {0, 1};
      addModelerLogFile("  end points axis");
    } else {
      addModelerLogFile("  x axis");
    }
    modelerNewRotate(&edit3d, target, &axis, shape2dDup(first), steps, steps);
  }
  // Pushed after the build, unlike the UNDO_SHAPES steps, because it records an object that has
  // been added.
  edit3dAddUndo(UNDO_ADDED, "Add lath", actionObjSelect);
}

/* Every shape a closed slab of depth 1, all joined into one new object. */
static void buildSlabs(int steps) {
  // The first slab becomes the object that the later ones are added to. A shape that gives no slab
  // is skipped, and if none gives one the function ends without an object.
  obj3dDef *joined = NULL;
  for (int i = 0; i < edit3d.shapeSet->nbShapes; i++) {
    // Half the spline resolution, in whole numbers: 9 steps give 4.
    obj3dDef *slab = shapeToExtrudeObj(edit3d.shapeSet->shapes[i], steps / 2, 1.0f);
    if (!slab) continue;
    if (!joined) {
      joined = slab;
      continue;
    }
    // The slab is freed whether or not the join worked, because joined keeps what it took from it.
    // On failure joined is freed as well, so no partial object is left.
    int added = obj3dAdd(joined, slab);
    freeObj3d(slab);
    if (!added) {
      freeObj3d(joined);
      modelerWarning("Extrude", "The shapes make too many faces for one object: no object was made.", "Ok", NULL, NULL);
      return;
    }
  }
  if (!joined) return;
  char name[32];
  // The counter advances only when an object is really made. A counter of 7 gives "poly 07".
  snprintf(name, sizeof name, "poly %02d", edit3d.objectCounter++);
  modelerNewObj3d(&edit3d, CSG_MESH, name, joined);
}

int curve2dOkCallback(void) {
  clearHooks();
  // Cleared on the way out, so that a cancel in a later drawing does not call into a finished
  // component edit.
  edit3d.blobCancelHook = NULL;
  if (edit3d.blobOkHook) {
    // The hook is copied and cleared before the call, so it runs once and whatever it installs
    // itself is not wiped afterwards. From there the hook takes over: the object building below is
    // skipped.
    void (*hook)(void *) = edit3d.blobOkHook;
    edit3d.blobOkHook = NULL;
    hook(edit3d.blobComponent);
    return 1;
  }
  // Emptied before the set is freed, as the entries point at its shapes.
  edit3dEmptySelection(&edit3d);
  edit3d.selectKind = selKindObject;
  if (!edit3d.shapeSet || edit3d.shapeSet->nbShapes == 0) {
    freeDrawing();
    return toolEnterAction(actionObjSelect);
  }
  const shape2dDef *first = edit3d.shapeSet->shapes[0];
  // A null target means a new object. An object being edited is passed on to be rebuilt.
  editObj3dDef *target = edit3d.editExisting ? edit3d.editedObj : NULL;
  int steps = edit3d.splineRes;
  switch (edit3d.pendingAction) {
    case actionBuildLathe: buildLathe(target, first, steps); break;
    case actionBuildExtrude:
    case actionBuildSkin: {
      int extrude = edit3d.pendingAction == actionBuildExtrude;
      addModelerLogFile(extrude ? "curve2d: open extrude path" : "curve2d: open skin path");
      // The path editor gets a copy, so the target's own path is not altered by the drawing.
      curve3dDef *path = target && target->csg3d.curve3d ? curve3dDup(target->csg3d.curve3d) : NULL;
      /* the shapes stay for the build at the end of the path */
      ed3ddraw3dCurveStart(path, extrude ? actionBuildExtrudePath : actionBuildSkinPath);
      return 1;
    }
    case actionBuildPolygon: {
      int answer = modelerWarning("polygon", "Do you want an object with :", "2 sides", "1 side", NULL);
      // The first button means two sides, so 3 - answer turns answer 1 into 2 sides and answer 2
      // into 1.
      addIntModelerLogFile("shape2d: add %d sided face", 3 - answer);
      if (answer == 1)
        modelerNewBiface(&edit3d, target, shape2dDup(first), steps);
      else
        modelerNewSingleface(&edit3d, target, shape2dDup(first), steps);
      edit3dAddUndo(UNDO_ADDED, "Add polygon", actionObjSelect);
      break;
    }
    case actionBuildPyramid:
      addModelerLogFile("shape2d: add pyramid");
      modelerNewPyramid(&edit3d, target, shape2dDup(first), steps);
      edit3dAddUndo(UNDO_ADDED, "Add pyramid", actionObjSelect);
      break;
    // Other pending actions turn each shape of the set into a slab, where the lathe, polygon and
    // pyramid use the first shape alone.
    default: buildSlabs(steps); break;
  }
  freeDrawing();
  // Forgotten once the build is done, so that the next drawing makes a new object instead of
  // rebuilding this one.
  edit3d.editedObj = NULL;
  edit3d.editExisting = 0;
  modelerUpdate();
  return toolEnterAction(actionObjSelect);
}

int curve2dCancelCallback(void) {
  clearHooks();
  // The mirror of OK: the opposite hook is dropped first, then the cancel hook is copied, cleared
  // and called, and the rest is left to it.
  edit3d.blobOkHook = NULL;
  if (edit3d.blobCancelHook) {
    void (*hook)(void *) = edit3d.blobCancelHook;
    edit3d.blobCancelHook = NULL;
    hook(edit3d.blobComponent);
    return 1;
  }
  freeDrawing();
  edit3dEmptySelection(&edit3d);
  /* back to whole objects, as OK leaves it */
  edit3d.selectKind = selKindObject;
  return toolEnterAction(actionObjSelect);
}

/* --- the toolbox --- */

static int selectTool(grObjDef *) { return curve2dSelectCallback(); }
// The toolkit passes the widget that was used, which these tools do not need. Each wrapper drops
// it to fit the callback type of the table.
static int pointsTool(grObjDef *) { return curve2dToSelectPtCallback(); }
static int addTool(grObjDef *) { return curve2dAddCallback(); }
static int delTool(grObjDef *) { return curve2dDelCallback(); }
static int moveTool(grObjDef *) { return curve2dMoveCallback(); }
static int scaleTool(grObjDef *) { return curve2dScaleChoiceCallback(); }
static int rotateTool(grObjDef *) { return curve2dRotateCallback(); }
static int dupTool(grObjDef *) { return curve2dDupCallback(); }
static int csgTool(grObjDef *) { return curve2dCsgCallback(); }
static int intersectTool(grObjDef *) { return curve2dIntersectionCallback(); }
static int parallelTool(grObjDef *) { return curve2dParallelCallback(); }
static int groupTool(grObjDef *) { return curve2dGroupCallback(); }
static int ungroupTool(grObjDef *) { return curve2dUngroupCallback(); }
static int loadTool(grObjDef *) { return curve2dLoadCallback(); }
static int saveTool(grObjDef *) { return curve2dSaveCallback(); }
static int okTool(grObjDef *) { return curve2dOkCallback(); }
static int cancelTool(grObjDef *) { return curve2dCancelCallback(); }

toolFuncDef curve2dFunc[CURVE2D_NB_TOOLS] = {
    {NULL, NULL, selectTool, "Select curves", "curve2dSel"},
    {NULL, NULL, pointsTool, "Edit last selected sahpes", "curve2dPoints"},
    {NULL, NULL, addTool, "Add new curve (smooth, poly, text)", "curve2dAdd"},
    {NULL, NULL, delTool, "Remove selected curves", "curve2dDel"},
    {NULL, NULL, moveTool, "Move selected curves", "curve2dMove"},
    {NULL, NULL, scaleTool, "Scale selected curves", "curve2dScale"},
    {NULL, NULL, rotateTool, "Rotate selected curves", "curve2dRot"},
    {NULL, NULL, dupTool, "Duplicate selected curves", "curve2dDup"},
    {NULL, NULL, csgTool, "Boolean operation between curves", "curve2dBool"},
    {NULL, NULL, intersectTool, "Adds points at intersections of the two last selected shapes", "curve2dIntersec"},
    {"//", NULL, parallelTool, "Paralell selected curves", "curve2dParalel"},
    {NULL, NULL, selectTool, NULL, NULL},
    {NULL, NULL, groupTool, "Group selected curves", "curve2dGroup"},
    {NULL, NULL, ungroupTool, "Ungroup selected curves", "curve2dUngroup"},
    {NULL, NULL, loadTool, "Load curves", "curve2dLoad"},
    {NULL, NULL, saveTool, "save curves", "curve2dSave"},
    {NULL, NULL, okTool, "Proceed", "curve2dOk"},
    {NULL, NULL, cancelTool, "Cancel", "curve2dCancel"},
};

/* --- panels --- */

paramsPanelDef paramsShape, paramsShapeSel, paramsShapeMove, paramsRotateShape, paramsScaleShape, paramsUnifScaleShape,
    paramsCircleShape, paramsRectangleShape, paramsPolyShape;

// One prompt for each label. In the arrays given to typedPanel the first is the heading and the
// others belong to the values in order.
static promptDef shapePrompts[3], shapeSelPrompts[6], movePrompts[3], rotatePrompt, scalePrompts[3],
    unifScalePrompts[2], circlePrompts[2], rectanglePrompts[3], polyPrompts[4];
static inputDef shapeCounts[3], shapeSelMax[2], moveTexts[2], rotateText, scaleTexts[2], unifScaleText;
static ffvalInputDef shapeSelCentre[2], circleRadius, rectangleSizes[2], polyRadius;
static intInputDef polyCount;
static buttonDef moveButton, rotateButton, scaleButton, unifScaleButton;

void paramsShapeInit(void) {
  if (paramsShape.built) return;
  const char *const labels[3] = {"# shapes :", "# curves :", "# points :"};
  paramsCellDef cells[6];
  for (int i = 0; i < 3; i++) {
    cells[2 * i] = paramsPromptCell(&shapePrompts[i], labels[i]);
    // The three counts use successive slots from pfCountText, so those slot numbers must stay next
    // to each other and in the order of the labels.
    cells[2 * i + 1] = paramsCellReadOnly(paramsDisplayCell(&shapeCounts[i], pfCountText + i, 110, 20));
  }
  paramsPanelBuild(&paramsShape, "Shape", 1, 6, cells);
}

void paramsShapeSelInit(void) {
  if (paramsShapeSel.built) return;
  // The centre can be typed and moves the shapes through its callbacks; the "Max" pair is
  // read-only.
  const paramsCellDef cells[12] = {
      paramsEmptyCell(),
      paramsPromptCell(&shapeSelPrompts[0], "Center"),
      paramsPromptCell(&shapeSelPrompts[1], "x:"),
      paramsFloatCell(&shapeSelCentre[0], pfShapeSelX, 80, 20, paramsShapeSelXCallback),
      paramsPromptCell(&shapeSelPrompts[2], "y:"),
      paramsFloatCell(&shapeSelCentre[1], pfShapeSelY, 80, 20, paramsShapeSelYCallback),
      paramsEmptyCell(),
      paramsPromptCell(&shapeSelPrompts[3], "Max"),
      paramsPromptCell(&shapeSelPrompts[4], "x:"),
      paramsCellReadOnly(paramsDisplayCell(&shapeSelMax[0], pfShapeSelMaxX, 80, 20)),
      paramsPromptCell(&shapeSelPrompts[5], "y:"),
      paramsCellReadOnly(paramsDisplayCell(&shapeSelMax[1], pfShapeSelMaxY, 80, 20)),
  };
  paramsPanelBuild(&paramsShapeSel, "Sel. Shapes", 2, 6, cells);
}

/* A typed-value panel of two columns: the heading, one row per value (a
   prompt and an editable empty text), then "Proceed". */
static void typedPanel(paramsPanelDef *panel, const char *title, promptDef *prompts, const char *heading, int n,
                       const char *const labels[], inputDef *texts, buttonDef *button, grCallbackFn proceed) {
  // A heading row, n value rows and a button row take 2n + 4 cells, so the array holds at most two
  // values. A third would need it enlarged.
  paramsCellDef cells[8];
  int k = 0;
  cells[k++] = paramsEmptyCell();
  cells[k++] = paramsPromptCell(&prompts[0], heading);
  for (int i = 0; i < n; i++) {
    cells[k++] = paramsPromptCell(&prompts[i + 1], labels[i]);
    // With -1 in place of a slot and no callback, typing here changes nothing by itself: the
    // "Proceed" callback reads the text straight from the widget.
    cells[k++] = paramsDisplayCell(&texts[i], -1, 80, 20);
  }
  cells[k++] = paramsEmptyCell();
  cells[k++] = paramsButtonCell(button, "Proceed", 80, 20, proceed);
  paramsPanelBuild(panel, title, 2, n + 2, cells);
}

void paramsShapeMoveInit(void) {
  if (paramsShapeMove.built) return;
  const char *const labels[2] = {"dx:", "dy:"};
  typedPanel(&paramsShapeMove, "Move", movePrompts, "Move by :", 2, labels, moveTexts, &moveButton,
             paramsShapeMoveCallback);
}

void paramsRotateShapeInit(void) {
  if (paramsRotateShape.built) return;
  const paramsCellDef cells[3] = {
      paramsPromptCell(&rotatePrompt, "Rotate by :"),
      paramsDisplayCell(&rotateText, -1, 80, 20),
      paramsButtonCell(&rotateButton, "Proceed", 80, 20, paramsRotateShapeCallback),
  };
  paramsPanelBuild(&paramsRotateShape, "Rotate", 1, 3, cells);
}

void paramsScaleShapeInit(void) {
  if (paramsScaleShape.built) return;
  const char *const labels[2] = {"sx:", "sy:"};
  typedPanel(&paramsScaleShape, "Free Scale", scalePrompts, "Scale by :", 2, labels, scaleTexts, &scaleButton,
             paramsScaleShapeCallback);
}

void paramsUnifScaleShapeInit(void) {
  if (paramsUnifScaleShape.built) return;
  const char *const labels[1] = {"s:"};
  typedPanel(&paramsUnifScaleShape, "Unif. Scale", unifScalePrompts, "Scale by :", 1, labels, &unifScaleText,
             &unifScaleButton, paramsUnifScaleShapeCallback);
}

/* A size of a primitive panel: at least 0 (the refresh steps it by the x
   grid step). */
static paramsCellDef sizeCell(ffvalInputDef *input, int slot, grCallbackFn callback) {
  // A minimum of 0 keeps negative radii and sizes from being entered through the field.
  return paramsCellMin(paramsFloatCell(input, slot, 80, 20, callback), 0);
}

void paramsCircleShapeInit(void) {
  if (paramsCircleShape.built) return;
  const paramsCellDef cells[4] = {
      paramsEmptyCell(),
      paramsPromptCell(&circlePrompts[0], "Radius :"),
      paramsPromptCell(&circlePrompts[1], "r:"),
      sizeCell(&circleRadius, pfShapeA, paramsCircleShapeCallback),
  };
  paramsPanelBuild(&paramsCircleShape, "Circle", 2, 2, cells);
}

void paramsRectangleShapeInit(void) {
  if (paramsRectangleShape.built) return;
  const paramsCellDef cells[6] = {
      paramsEmptyCell(),
      paramsPromptCell(&rectanglePrompts[0], "Sizes :"),
      paramsPromptCell(&rectanglePrompts[1], "x:"),
      sizeCell(&rectangleSizes[0], pfShapeA, paramsRectangleShapeCallback),
      paramsPromptCell(&rectanglePrompts[2], "y:"),
      sizeCell(&rectangleSizes[1], pfShapeB, paramsRectangleShapeCallback),
  };
  paramsPanelBuild(&paramsRectangleShape, "Rectangle", 2, 3, cells);
}

void paramsPolyShapeInit(void) {
  if (paramsPolyShape.built) return;
  // The slots follow the order of the curve's stored values: pfShapeA is the point count, as
  // param1 is, and pfShapeB the radius, as param2 is.
  const paramsCellDef cells[8] = {
      paramsEmptyCell(),
      paramsPromptCell(&polyPrompts[0], "# points :"),
      paramsPromptCell(&polyPrompts[1], "n:"),
      paramsCellMax(paramsCellMin(paramsIntCell(&polyCount, pfShapeA, NULL, 80, 20, paramsPolyShapeCallback), 3),
                    SHAPE_MAX_POLY_POINTS),
      paramsEmptyCell(),
      paramsPromptCell(&polyPrompts[2], "Radius"),
      paramsPromptCell(&polyPrompts[3], "r:"),
      sizeCell(&polyRadius, pfShapeB, paramsPolyShapeCallback),
  };
  paramsPanelBuild(&paramsPolyShape, "Polygon", 2, 4, cells);
}

/* --- panel callbacks --- */

/* A typed decimal number; what is not one, or not finite, reads as 0. */
static float typedFloat(const char *text) {
  // strtod stops at the first character that does not fit, so "12abc" reads as 12. Sizes above
  // 1e30 also become 0, which keeps the conversion to float far from overflow.
  double v = strtod(text, NULL);
  return isfinite(v) && fabs(v) <= 1e30 ? (float)v : 0.0f;
}

/* A typed whole number; what is not one reads as 0, values beyond the
   int range are held at its ends. */
static int typedInt(const char *text) {
  // strtol holds its result within the range of long, which can be wider than int, hence the
  // second limit.
  long v = strtol(text, NULL, 10);
  return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : (int)v;
}

static void moveSelected(float dx, float dy) {
  for (listDef *l = edit3d.selection; l; l = l->next) {
    shape2dDef *shape = ((selected3dDef *)l->element)->shape;
    if (shape) shape2dMove(shape, dx, dy);
  }
}

static int centreCallback(int axis) {
  float c[2], h[2];
  shapeExtention(&c[0], &c[1], &h[0], &h[1]);
  // The typed centre becomes a move by the difference: with the centre at 4, typing 10 moves the
  // shapes by 6. The other axis gets 0, so x and y can be set separately.
  float d = shapeSelCentre[axis].value - c[axis];
  vector3d v = {axis == 0 ? d : 0, axis == 1 ? d : 0, 0};
  addVectorModelerLogFile("params shape translate :", &v);
  // Pushed before the move, so that the step holds the shapes at their old place.
  edit3dAddUndo(UNDO_SHAPES, "Move", actionObjSelect);
  moveSelected(v.x, v.y);
  modelerRedraw();
  objDraw(&shapeSelCentre[axis]);
  return 1;
}

int paramsShapeSelXCallback(grObjDef *) { return centreCallback(0); }
int paramsShapeSelYCallback(grObjDef *) { return centreCallback(1); }

static int panelDone(void) {
  modelerRedraw();
  // The numbers shown are refreshed from the changed shapes before the panel is asked to redraw.
  paramsRefresh();
  paramsAskRedraw();
  return 1;
}

int paramsShapeMoveCallback(grObjDef *) {
  vector3d d = {typedFloat(moveTexts[0].text), typedFloat(moveTexts[1].text), 0};
  addVectorModelerLogFile("drop translate shape:", &d);
  edit3dAddUndo(UNDO_SHAPES, "Move shape", actionObjSelect);
  moveSelected(d.x, d.y);
  return panelDone();
}

/* Transforms the selected shapes by r about the mean of their
   barycentres; nothing without a selection. */
static int transformAboutBarycentre(const matrix2dDef *r, const char *undoLabel, const char *log,
                                    const vector3d *logged) {
  float b[2] = {0, 0};
  int n = 0;
  for (listDef *l = edit3d.selection; l; l = l->next) {
    shape2dDef *shape = ((selected3dDef *)l->element)->shape;
    // Shapes without curves do not count in the mean. The others weigh the same whatever their
    // size: barycentres at 0 and 10 give 5.
    if (!shape || shape->nbCurves == 0) continue;
    float c[2];
    shape2dBarycenter(shape, c);
    b[0] += c[0];
    b[1] += c[1];
    n++;
  }
  // Ends before the undo step is pushed, and before a division by zero.
  if (!n) return 1;
  b[0] /= (float)n;
  b[1] /= (float)n;
  matrix2dDef m, step;
  // Built in the order it acts: move the common centre to the origin, apply r, move back. With the
  // centre at x = 5 and a scale of 2, a point at 7 goes to 2, then 4, then 9, while the centre
  // stays at 5.
  matrix2dSetMove(&m, -b[0], -b[1]);
  matrix2dMul(&m, r);
  matrix2dSetMove(&step, b[0], b[1]);
  matrix2dMul(&m, &step);
  if (logged)
    addVectorModelerLogFile(log, logged);
  else
    addModelerLogFile(log);
  edit3dAddUndo(UNDO_SHAPES, undoLabel, actionObjSelect);
  for (listDef *l = edit3d.selection; l; l = l->next) {
    shape2dDef *shape = ((selected3dDef *)l->element)->shape;
    if (shape) shape2dTransform(shape, &m);
  }
  return panelDone();
}

int paramsRotateShapeCallback(grObjDef *) {
  matrix2dDef r;
  // typedInt reads whole degrees, so "30.7" turns the shapes by 30.
  matrix2dSetRotate(&r, typedInt(rotateText.text)); /* brings the angle into 0..359 */
  return transformAboutBarycentre(&r, "Rotate shape", "drop rotate :", NULL);
}

int paramsScaleShapeCallback(grObjDef *) {
  vector3d s = {typedFloat(scaleTexts[0].text), typedFloat(scaleTexts[1].text), 0};
  matrix2dDef r;
  matrix2dSetScale(&r, s.x, s.y);
  return transformAboutBarycentre(&r, "Scale shape", "drop scale shape :", &s);
}

int paramsUnifScaleShapeCallback(grObjDef *) {
  float v = typedFloat(unifScaleText.text);
  vector3d s = {v, v, 0};
  matrix2dDef r;
  // One factor for both axes keeps the proportions of the shapes.
  matrix2dSetScale(&r, v, v);
  return transformAboutBarycentre(&r, "Uniform scale shape", "drop uniform scale shape :", &s);
}

/* Replaces the first curve of the first selected shape by a new primitive
   at the old one's placement. */
static int regenerate(const char *log, const vector3d *logged, const char *undoLabel, int kind, float param1,
                      float param2) {
  selected3dDef *first = toolFirstEntry();
  if (!first || !first->shape || first->shape->nbCurves == 0) return 1;
  shape2dDef *shape = first->shape;
  // Copied by value, because shape2dDel removes the curve it comes from.
  matrix2dDef placement = shape->curves[0]->matrix;
  curve2dDef *curve = kind == CURVE2D_CIRCLE      ? newCurve2dCircle(param1)
                      : kind == CURVE2D_RECTANGLE ? newCurve2dRectangle(param1, param2)
                                                  : newCurve2dPoly(param2, (int)param1);
  // Checked before the undo step and before the old curve is removed, so a failed creation changes
  // nothing.
  if (!curve) {
    modelerWarning("Shape", "The shape has too many points to be held: it is left as it was.", "Ok", NULL, NULL);
    return 1;
  }
  addVectorModelerLogFile(log, logged);
  edit3dAddUndo(UNDO_SHAPES, undoLabel, actionObjSelect);
  /* the undo copy was taken: the entry names the shape, its curve follows */
  shape2dDel(shape, 0);
  // The new primitive takes over the old placement: a circle that was moved aside stays there when
  // its radius is changed.
  curve2dTransform(curve, &placement);
  curve->kind = (unsigned char)kind;
  // Stored again on the new curve, so that the next change in the panel finds them.
  curve->param1 = param1;
  curve->param2 = param2;
  shape2dAdd(shape, curve2dUpdate(curve));
  first = toolFirstEntry();
  // The entry still names the removed curve, so it is pointed at the shape's present first curve.
  if (first && first->shape == shape) first->curve = shape->curves[0];
  modelerRedraw();
  paramsAskRedraw();
  return 1;
}

int paramsCircleShapeCallback(grObjDef *) {
  float r = circleRadius.value;
  vector3d v = {r, r, 0};
  return regenerate("drop circle shape :", &v, "Circle Shape, change radius", CURVE2D_CIRCLE, r, 0);
}

int paramsRectangleShapeCallback(grObjDef *) {
  vector3d v = {rectangleSizes[0].value, rectangleSizes[1].value, 0};
  return regenerate("drop rectangle shape :", &v, "Rectangle Shape", CURVE2D_RECTANGLE, v.x, v.y);
}

int paramsPolyShapeCallback(grObjDef *) {
  // Held to the same limits as the field: 2 becomes 3, and counts above SHAPE_MAX_POLY_POINTS
  // become that limit.
  int n = polyCount.value < 3 ? 3 : polyCount.value > SHAPE_MAX_POLY_POINTS ? SHAPE_MAX_POLY_POINTS : polyCount.value;
  // The count travels as a float, here and in param1, and regenerate casts it back to int. Whole
  // numbers up to 16777216 are exact in a float, so the limit of 100000 loses nothing.
  vector3d v = {(float)n, polyRadius.value, 0};
  return regenerate("drop poly shape :", &v, "Polygonal Shape", CURVE2D_POLY, (float)n, polyRadius.value);
}

/* --- start-up and end --- */

/* The panels of this module, in the order they are freed. */
static const struct {
  // One row serves both registration and release, so a panel added here is handled by
  // curveInitTools and paramFreeCurves alike.
  paramsPanelId id;
  paramsPanelDef *panel;
  void (*init)(void);
} shapePanels[] = {
    {pnShape, &paramsShape, paramsShapeInit},
    {pnShapeSel, &paramsShapeSel, paramsShapeSelInit},
    {pnShapeMove, &paramsShapeMove, paramsShapeMoveInit},
    {pnRotateShape, &paramsRotateShape, paramsRotateShapeInit},
    {pnScaleShape, &paramsScaleShape, paramsScaleShapeInit},
    {pnUnifScaleShape, &paramsUnifScaleShape, paramsUnifScaleShapeInit},
    {pnCircleShape, &paramsCircleShape, paramsCircleShapeInit},
    {pnRectangleShape, &paramsRectangleShape, paramsRectangleShapeInit},
    {pnPolyShape, &paramsPolyShape, paramsPolyShapeInit},
};

int curveInitTools(void) {
  modelerRegisterToolTable(toolsCurve2d, curve2dFunc, CURVE2D_NB_TOOLS);
  // No panel is built here: only its init function is handed over, and that checks the built flag
  // itself.
  for (const auto &p : shapePanels) paramsRegisterPanel(p.id, p.panel, p.init, NULL);
  modelerInitTools(CURVE2D_NB_TOOLS, curve2dFunc);
  return curvePtInitTools();
}

// The counterpart of curveInitTools: it frees the panels of the table, then lets the point tools
// free theirs.
void paramFreeCurves(void) {
  for (const auto &p : shapePanels) paramsPanelFree(p.panel);
  paramFreeCurvePts();
}
