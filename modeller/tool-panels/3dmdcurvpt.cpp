/* The point toolboxes and panels of shapes and paths, the curve files, and the end of a 3D path drawing. */
#include "3dmdcurvpt.h"

#include <errno.h>
#include <stdlib.h>

#include "2dshape.h"
#include "3dcurve.h"
#include "3dmdcurv.h"
#include "askstring.h"
#include "csg3d.h"
#include "edit3d.h"
#include "gr_files.h"
#include "grcombo.h"
#include "grinput.h"
#include "grstatic.h"
#include "list.h"
#include "modlog.h"
#include "objops.h"
#include "objprim.h"
#include "toolframe.h"
#include "undo3d.h"
#include "wholefile.h"
#include "util.h"

// Edits the points of 2D shapes and of the 3D path through edit3d, whose selection entries name a
// point by index and, in 2D, by curve. Tool callbacks record an undo step before they change
// existing points, and most finish by entering an action or redrawing. The file callbacks go
// through one table row per file kind and swap the record read for the one being edited. The OK
// callbacks end a drawing: a blob hook takes precedence, otherwise edit3d.pendingAction decides
// what is built from copies before the originals are freed. Panels and tool tables must be
// registered by curvePtInitTools.
curvePtDialogsDef curvePtDialogs = {selectFileFiltered, askString};

/* The point of a 2D entry, or null when the entry no longer names one. */
static curve2dPtDef *entryPoint2d(const selected3dDef *entry) {
  // An entry can outlive its point, so the index is checked against the curve's present count:
  // with 5 points, 0 to 4 pass and 5 gives null. The curve pointer itself is only tested for null,
  // so entries must be dropped when their curve is freed.
  if (!entry || !entry->curve || entry->index < 0 || entry->index >= entry->curve->nbPoints) return NULL;
  return &entry->curve->points[entry->index];
}

// 3D entries are resolved against edit3d.curve3d, the single path being drawn, and not against
// entry->curve. The result points into that curve's array and is meant for immediate use, not for
// keeping across an insertion or removal.
static curve3dPtDef *entryPoint3d(const selected3dDef *entry) {
  const curve3dDef *curve = edit3d.curve3d;
  if (!entry || !curve || entry->index < 0 || entry->index >= curve->nbPoints) return NULL;
  return &curve->points[entry->index];
}

/* --- point kinds --- */

static const char *const kindLabels[3] = {"Corner", "Continuous", "Smooth"};

// The entries may belong to several curves, since each one is resolved through its own curve
// pointer. Entries that no longer name a point are passed over, and an empty selection changes
// nothing.
static void setKind2d(int kind) {
  for (listDef *n = edit3d.selection; n; n = n->next) {
    curve2dPtDef *pt = entryPoint2d((selected3dDef *)n->element);
    if (pt) pt->continuity = (unsigned char)kind;
  }
}

static void setKind3d(int kind) {
  for (listDef *n = edit3d.selection; n; n = n->next) {
    curve3dPtDef *pt = entryPoint3d((selected3dDef *)n->element);
    if (pt) pt->continuity = (unsigned char)kind;
  }
}

// One value serves as both the stored continuity and the index into kindLabels, so the labels must
// stay in the order of the CURVE_ constants. The undo step comes first because it has to capture
// the old kinds.
static int kind2d(int kind) {
  edit3dAddUndo(UNDO_SHAPES, kindLabels[kind], actionShapePointSelect);
  setKind2d(kind);
  return toolEnterAction(actionShapePointMove);
}

int curve2dCornerPtCallback(void) { return kind2d(CURVE_CORNER); }
int curve2dContinuousPtCallback(void) { return kind2d(CURVE_CONTINUOUS); }
int curve2dSmoothPtCallback(void) { return kind2d(CURVE_SMOOTH); }

// Without a selection it returns before the undo call, so no empty undo step is recorded. It
// leaves the current action alone and only redraws, where kind2d goes on to the move action.
static int kind3d(int kind) {
  if (!edit3d.selection) return 1;
  edit3dAddUndo(UNDO_CURVE, kindLabels[kind], actionCurve3dSelect);
  setKind3d(kind);
  modelerRedraw();
  return 1;
}

int curve3dCornerPtCallback(void) { return kind3d(CURVE_CORNER); }
int curve3dContinuousPtCallback(void) { return kind3d(CURVE_CONTINUOUS); }
int curve3dSmoothPtCallback(void) { return kind3d(CURVE_SMOOTH); }

/* The question of the kind; the undo labels are those of its answers 1..3. */
static const char *const questionLabels[3] = {"Corner", "Coutinuous", "Smooth"};

// Shared by both editors: undoKind says what the undo step saves, and setKind is the matching
// setter. The question is asked even when nothing is selected, and the action is entered whatever
// the answer was.
static int askKind(int undoKind, int action, void (*setKind)(int)) {
  int answer =
      modelerWarning("Point Type", "Convert the selected Point to :", kindLabels[0], kindLabels[1], kindLabels[2]);
  // The buttons count from 1 and the kinds from 0, so answer 3 ("Smooth") sets kind 2. Another
  // answer, such as a window closed without a choice, records no undo and changes no point.
  if (edit3d.selection && answer >= 1 && answer <= 3) {
    edit3dAddUndo(undoKind, questionLabels[answer - 1], action);
    setKind(answer - 1);
  }
  return toolEnterAction(action);
}

int curve2dContinuityPtCallback(void) { return askKind(UNDO_SHAPES, actionShapePointSelect, setKind2d); }
int curve3dContinuityPtCallback(void) { return askKind(UNDO_CURVE, actionCurve3dSelect, setKind3d); }

/* --- the points shown --- */

/* Each editor's place in the cycle on-curve only, none, all; kept for the run. */
static int viewMode2d, viewMode3d;

// The three direct view callbacks leave viewMode2d untouched, so calling one does not shift the
// place where the cycling tool goes on.
int curve2dViewOnCurvePtCallback(void) {
  shape2dOnCurveVisible(edit3d.currentShape);
  return toolEnterAction(actionShapePointSelect);
}
int curve2dViewNonePtCallback(void) {
  shape2dNoneVisible(edit3d.currentShape);
  return toolEnterAction(actionShapePointSelect);
}
int curve2dViewAllPtCallback(void) {
  shape2dAllVisible(edit3d.currentShape);
  return toolEnterAction(actionShapePointSelect);
}

// The 3D view callbacks redraw themselves because they enter no action; their 2D counterparts
// enter the select action instead.
int curve3dViewOnCurvePtCallback(void) {
  curve3dOnCurveVisible(edit3d.curve3d);
  modelerRedraw();
  return 1;
}
int curve3dViewNonePtCallback(void) {
  curve3dNoneVisible(edit3d.curve3d);
  modelerRedraw();
  return 1;
}
int curve3dViewAllPtCallback(void) {
  curve3dAllVisible(edit3d.curve3d);
  modelerRedraw();
  return 1;
}

/* Shows the mode of the counter and moves the counter on. */
static void nextView(int *counter, int (*onCurve)(void), int (*none)(void), int (*all)(void)) {
  // Starting from 0, successive calls show on-curve points, none, all, then on-curve points again.
  // A value other than 0 or 1 counts as "all" and brings the counter back to 0.
  if (*counter == 0) {
    onCurve();
    *counter = 1;
  } else if (*counter == 1) {
    none();
    *counter = 2;
  } else {
    all();
    *counter = 0;
  }
}

// The view callback has already entered this action; it is entered again here because nextView
// passes no result on.
int curve2dViewPtCallback(void) {
  nextView(&viewMode2d, curve2dViewOnCurvePtCallback, curve2dViewNonePtCallback, curve2dViewAllPtCallback);
  return toolEnterAction(actionShapePointSelect);
}

// The 3D view callbacks only redraw, so entering the select action is left to this function.
int curve3dViewPtCallback(void) {
  nextView(&viewMode3d, curve3dViewOnCurvePtCallback, curve3dViewNonePtCallback, curve3dViewAllPtCallback);
  return toolEnterAction(actionCurve3dSelect);
}

/* --- tools --- */

int curve2dSelectPtCallback(void) { return toolEnterAction(actionShapePointSelect); }
int curve2dMovePtCallback(void) { return toolEnterAction(actionShapePointMove); }
int curve2dAddPtCallback(void) { return toolEnterAction(actionShapePointAdd); }
int curve3dSelectPtCallback(void) { return toolEnterAction(actionCurve3dSelect); }
int curve3dMovePtCallback(void) { return toolEnterAction(actionCurve3dMove); }
int curve3dAddPtCallback(void) { return toolEnterAction(actionCurve3dAdd); }

/* --- removing points --- */

/* Entries of one curve together, each curve's indexes from the highest
   down, so that a removal never shifts a point still to be removed. */
static int byCurveThenIndexDown(const void *a, const void *b) {
  const selected3dDef *x = (const selected3dDef *)a, *y = (const selected3dDef *)b;
  // The order of the addresses has no meaning of its own. It serves to bring the entries of one
  // curve together, so that the removal loop can spot a repeated point by looking at the previous
  // entry alone.
  if (x->curve != y->curve) return x->curve < y->curve ? 1 : -1;
  return x->index - y->index;
}

// The selection is sorted in place, so its newest-first order is lost; that does no harm because
// it is emptied after the loop. With nothing selected, only the action changes.
int curve2dDelPtCallback(void) {
  if (edit3d.selection) {
    edit3dAddUndo(UNDO_SHAPES, "Remove points", actionShapePointSelect);
    qsortList(&edit3d.selection, byCurveThenIndexDown);
    const selected3dDef *previous = NULL;
    for (listDef *n = edit3d.selection; n; n = n->next) {
      selected3dDef *entry = (selected3dDef *)n->element;
      if (!entry->curve) continue;
      // A curve whose points are edited by hand counts as free from then on; stretch2d and the
      // point panel set the same mark.
      entry->curve->kind = CURVE2D_FREE;
      // A point selected twice gives two equal neighbours after the sort. Without this test the
      // second one would remove whichever point had moved into that index.
      if (!previous || previous->curve != entry->curve || previous->index != entry->index)
        curve2dRmPt(entry->curve, entry->index);
      previous = entry;
    }
    // The remaining indexes refer to the numbering before the removal, so none of the entries may
    // survive.
    edit3dEmptySelection(&edit3d);
  }
  return toolEnterAction(actionShapePointDel);
}

// Works like the 2D removal but on one curve, so comparing indexes is enough to skip duplicates.
// It ends in the select action, whereas the 2D tool stays in its delete action.
int curve3dDelPtCallback(void) {
  if (edit3d.selection) {
    edit3dAddUndo(UNDO_CURVE, "Remove Points", actionCurve3dSelect);
    qsortList(&edit3d.selection, byCurveThenIndexDown);
    // No point has index -1, so the first entry is never taken for a duplicate.
    int previous = -1;
    for (listDef *n = edit3d.selection; n; n = n->next) {
      int index = ((selected3dDef *)n->element)->index;
      if (index == previous) continue;
      previous = index;
      curve3dRmPt(edit3d.curve3d, index);
      // While a blob drives the drawing, it is told of each removed point so that it can keep its
      // own data in step. The call comes after the point has left the curve and gets the index the
      // point had.
      if (edit3d.blobDelHook) edit3d.blobDelHook(index, edit3d.blobComponent);
    }
    edit3dEmptySelection(&edit3d);
  }
  return toolEnterAction(actionCurve3dSelect);
}

/* --- straight and Bezier stretches --- */

/* Entries of curve (any curve in 3D, where curve is null) above index move
   by shift. */
static void renumber(const curve2dDef *curve, int above, int shift) {
  // With curve null the comparison matches the entries whose own curve is null, which is how 3D
  // entries are told apart. The entry exactly at "above" keeps its index. For example, with above
  // 2 and shift -5, an entry at 8 moves to 3 and one at 2 stays.
  for (listDef *n = edit3d.selection; n; n = n->next) {
    selected3dDef *entry = (selected3dDef *)n->element;
    if (entry->curve == curve && entry->index > above) entry->index += shift;
  }
}

// Common body of the 2D "Straight" and "Spline" tools. change works between two points and returns
// a count; sign tells whether that many points left the curve (-1) or joined it (1), so the
// selection can follow.
static int stretch2d(const char *label, int (*change)(curve2dDef *, int, int), int sign) {
  if (edit3d.selection) {
    edit3dAddUndo(UNDO_SHAPES, label, actionShapePointSelect);
    const selected3dDef *first = toolFirstEntry();
    const selected3dDef *second = NULL;
    // The partner is the next entry on the same curve as the first one; entries of other curves in
    // between are skipped. If there is none, the curve stays as it is.
    for (listDef *n = edit3d.selection->next; n && !second; n = n->next)
      if (((selected3dDef *)n->element)->curve == first->curve) second = (selected3dDef *)n->element;
    // Two entries with a null curve would also match each other, hence the second half of the
    // test.
    if (second && first->curve) {
      curve2dDef *curve = first->curve;
      int a = first->index, b = second->index;
      int count = change(curve, a, b);
      curve->kind = CURVE2D_FREE;
      // The lower of the two indexes is the fixed end, whichever was selected first. If points 4
      // and 3 are selected and a spline adds 2 points, entry 4 becomes 6 and entry 3 keeps its
      // place, so both still name the same points.
      renumber(curve, a < b ? a : b, sign * count);
    }
  }
  return toolEnterAction(actionShapePointSelect);
}

int curve2dDStraightPtCallback(void) { return stretch2d("Straight", curve2dStraight, -1); }
int curve2dDSplinePtCallback(void) { return stretch2d("Spline", curve2dSpline, 1); }

// All 3D entries lie on one path, so the first two entries are taken as they come, without the
// search that stretch2d makes.
static int stretch3d(const char *label, int (*change)(curve3dDef *, int, int), int sign) {
  if (edit3d.selection) {
    edit3dAddUndo(UNDO_CURVE, label, actionCurve3dSelect);
    if (edit3d.selection->next) {
      int a = toolFirstEntry()->index, b = ((selected3dDef *)edit3d.selection->next->element)->index;
      int count = change(edit3d.curve3d, a, b);
      renumber(NULL, a < b ? a : b, sign * count);
    }
  }
  return toolEnterAction(actionCurve3dSelect);
}

int curve3dDStraightPtCallback(void) { return stretch3d("Straight", curve3dStraight, -1); }
int curve3dDSplinePtCallback(void) { return stretch3d("Spline", curve3dSpline, 1); }

/* --- files --- */

/* One row per kind of file. */
typedef struct {
  // Pattern handed to the file selector for both loading and saving.
  const char *filter;
  const char *logName;   /* "shape2d", "curve2d", "curve3d" */
  const char *saveTitle; /* of the warning when the file cannot be written */
  // Names the undo step recorded when a load replaces something; a save records none.
  const char *undoLabel;
  int undoKind;
  // Entered after a load or a successful save, and also passed along with the undo step.
  int action;
} curveFileRowDef;

// Indexed directly by curveFileKind, so the rows must follow the order of that enumeration:
// shapes, 2D curve, 3D curve.
static const curveFileRowDef curveFiles[curveFileCount] = {
    {"*.s2d", "shape2d", "Save Shapes", "Load", UNDO_SHAPES, actionShapeSelect},
    {"*.c2d", "curve2d", "Save Curve", "Load Curve", UNDO_SHAPES, actionShapePointSelect},
    {"*.c3d", "curve3d", "Save Curve", "Load curve", UNDO_CURVE, actionCurve3dSelect},
};

static void logFile(const curveFileRowDef *row, const char *what, const char *path) {
  char format[64];
  // The doubled percent sign leaves a %s in the built format, for instance "curve2d: save to file
  // %s". The path is then passed as an argument, so a percent sign inside a file name is never
  // read as a format.
  snprintf(format, sizeof format, "%s: %s %%s", row->logName, what);
  add2ModelerLogFile(format, path);
}

/* The new record read from the file, or null when it was refused. */
static void *readKind(curveFileKind kind, const char *path) {
  // Each loader returns its own record type as an untyped pointer, so the result must go to
  // replaceWith with the same kind; otherwise it would be cast to the wrong type.
  switch (kind) {
    case curveFileShapes: return loadShape2dSet(path);
    case curveFileCurve2d: return loadCurve2d(path);
    default: return loadCurve3d(path);
  }
}

/* Puts the record read in place of what it replaces, freeing that. */
static void replaceWith(curveFileKind kind, void *record) {
  switch (kind) {
    case curveFileShapes:
      freeShape2dSet(edit3d.shapeSet);
      edit3d.shapeSet = (shape2dSetDef *)record;
      edit3d.currentShape = NULL; /* it lay in the set just freed */
      break;
    case curveFileCurve2d: {
      shape2dDef *shape = edit3d.currentShape;
      // Relies on curveFileLoad having checked that there is a current shape with at least one
      // curve. The shape keeps its place in the set and only its first curve changes.
      freeCurve2d(shape->curves[0]);
      shape->curves[0] = curve2dUpdate((curve2dDef *)record);
      // The shape is updated after its new curve, since it has to reflect the curve it now holds.
      shape2dUpdate(shape);
      break;
    }
    default:
      freeCurve3d(edit3d.curve3d);
      edit3d.curve3d = curve3dUpdate((curve3dDef *)record);
      break;
  }
}

// Returns 0 only when the file cannot be opened as a regular file, and then the selection and the
// action stay as they were. A file that opens but is refused by its reader replaces nothing, yet
// still empties the selection and enters the row's action.
int curveFileLoad(curveFileKind kind, const char *path) {
  const curveFileRowDef *row = &curveFiles[kind];
  logFile(row, "load from file", path);
  /* Only a regular file opens: a FIFO chosen by mistake never holds the program. */
  FILE *probe = openRegularFile(path, NULL);
  if (!probe) return 0;
  fclose(probe);
  /* a 2D curve replaces the edited shape's first curve: without one there
     is no place for it */
  int placed = kind != curveFileCurve2d || (edit3d.currentShape && edit3d.currentShape->nbCurves > 0);
  void *record = placed ? readKind(kind, path) : NULL;
  if (record) {
    // Recorded only once a record has been read, and before replaceWith frees the old one, which
    // undo could not save afterwards.
    edit3dAddUndo(row->undoKind, row->undoLabel, row->action);
    replaceWith(kind, record);
  }
  // Entries may still name curves that replaceWith has just freed, so they have to go before
  // anything resolves them.
  edit3dEmptySelection(&edit3d);
  return toolEnterAction(row->action);
}

static int writeKind(curveFileKind kind, const char *path) {
  switch (kind) {
    case curveFileShapes: return saveShape2dSet(path, edit3d.shapeSet);
    case curveFileCurve2d: return saveCurve2d(path, edit3d.currentShape->curves[0]);
    default: return saveCurve3d(path, edit3d.curve3d);
  }
}

// Guards writeKind, which reads currentShape->curves[0] without a check of its own.
static int hasRecord(curveFileKind kind) {
  switch (kind) {
    case curveFileShapes: return edit3d.shapeSet != NULL;
    case curveFileCurve2d: return edit3d.currentShape && edit3d.currentShape->nbCurves > 0;
    default: return edit3d.curve3d != NULL;
  }
}

// Returns 1 only when the file was written. With nothing to save it returns 0 after the log line
// and shows no warning; a failed write is both logged and shown. The action changes only on
// success.
int curveFileSave(curveFileKind kind, const char *path) {
  const curveFileRowDef *row = &curveFiles[kind];
  logFile(row, "save to file", path);
  if (!hasRecord(kind)) return 0;
  if (!writeKind(kind, path)) {
    // The message without the path takes 25 characters and the final zero, so the 32 extra bytes
    // leave room for a path that fills its own buffer.
    char log[32], text[GR_FILES_PATH_SIZE + 32];
    snprintf(log, sizeof log, "%s: can't open file", row->logName);
    addModelerLogFile(log);
    strFormatBounded(text, sizeof text, "Unable to open the file %s.", path);
    modelerWarning(row->saveTitle, text, "Ok", NULL, NULL);
    return 0;
  }
  toolEnterAction(row->action);
  return 1;
}

/* The file selector, then the load or the save; no choice changes nothing. */
static int fileCallback(curveFileKind kind, int save) {
  const char *path = curvePtDialogs.selectFile(curveFiles[kind].filter, save);
  // Null and an empty string both mean that no file was chosen.
  if (!path || !*path) return 1;
  if (save) {
    // The result is dropped because curveFileSave has already shown a warning for a failed write;
    // the tool returns 1 either way.
    curveFileSave(kind, path);
    return 1;
  }
  return curveFileLoad(kind, path);
}

int curve2dLoadCallback(void) { return fileCallback(curveFileShapes, 0); }
int curve2dSaveCallback(void) { return fileCallback(curveFileShapes, 1); }
int curve2dPtLoadCallback(void) { return fileCallback(curveFileCurve2d, 0); }
int curve2dPtSaveCallback(void) { return fileCallback(curveFileCurve2d, 1); }
int curve3dLoadCallback(void) { return fileCallback(curveFileCurve3d, 0); }
int curve3dSaveCallback(void) { return fileCallback(curveFileCurve3d, 1); }

/* --- the end of the point modes --- */

int curve2dPtOkCallback(void) {
  // An open drawing has no shape level to go back to, so OK here ends it as a whole through
  // curve2dOkCallback. For closed shapes it only leaves point mode and returns to shape selection.
  if (!edit3d.shapeClosed) return curve2dOkCallback();
  return toolEnterAction(actionShapeSelect);
}

/* A whole number typed alone, or -1. */
static long wholeNumber(const char *text) {
  // A null text is taken as a cancelled question.
  if (!text) return -1;
  char *end;
  // strtol reports an overflow only through errno, so it must be cleared first; a number too large
  // for a long then gives -1 instead of the limit value.
  errno = 0;
  long n = strtol(text, &end, 10);
  while (*end == ' ') end++;
  // "12 " gives 12, while "12a" and an empty text give -1. A negative number is returned as typed,
  // so the caller has to test the range.
  if (end == text || *end || errno) return -1;
  return n;
}

/* The point of the polyline at distance d from its start: on the first
   segment whose end lies at least d along, never past the last one. */
static vector3d polylineAt(const polygon3dDef *line, float d) {
  const point3dDef *p = line->points;
  if (line->nbPoints < 2) return p[0].local;
  float start = 0, length = 0;
  int k = 0;
  for (;; k++) {
    vector3d s;
    length = vectorLen(vectorSub(&s, &p[k + 1].local, &p[k].local));
    // With segments of length 3 and 4 and d = 5, the first fails (3 < 5) and start becomes 3; the
    // second passes (7 >= 5) and t is (5 - 3) / 4 = 0.5, its middle. Stopping at the last segment
    // keeps k + 1 inside the array when rounding puts d slightly beyond the total.
    if (start + length >= d || k == line->nbPoints - 2) break;
    start += length;
  }
  // A segment of length zero, from two points in the same place, would divide by zero; its start
  // is used instead.
  const float t = length > 0 ? (d - start) / length : 0;
  vector3d out = {(1 - t) * p[k].local.x + t * p[k + 1].local.x, (1 - t) * p[k].local.y + t * p[k + 1].local.y,
                  (1 - t) * p[k].local.z + t * p[k + 1].local.z};
  return out;
}

/* n copies of the object along the path, the first at its start and the
   last at its end, each moved so that the point under the middle of its
   box lies on the path. Pushed at the front of the scene's objects. */
static void dupAlongPath(const editObj3dDef *source, int n) {
  // The path is turned into a polyline so that distances along it can be measured; the polyline
  // belongs to this function and is freed on both ways out.
  polygon3dDef *line = curve3dToPolygon3d(edit3d.curve3d, 36);
  addIntModelerLogFile("curve3d: dup %d obj on 3d curve", n);
  if (!line || !source) {
    freePolygon3d(line);
    return;
  }
  float total = 0;
  // Adds the segments in the same order and with the same formula as polylineAt, so the distance
  // asked for the last copy matches the length found there.
  for (int k = 0; k + 1 < line->nbPoints; k++) {
    vector3d s;
    total += vectorLen(vectorSub(&s, &line->points[k + 1].local, &line->points[k].local));
  }
  const vector3d &c = source->center.local;
  // The z value mirrors the top of the box about its centre: with the centre at 5 and the top at
  // 8, the base lies at 2.
  vector3d base = {c.x, c.y, c.z - (source->max.local.z - c.z)};
  vector3d up = {0, 0, 1};
  for (int r = 0; r < n; r++) {
    // The copies are spaced evenly by length, not by curve parameter: 3 copies on a path of length
    // 10 sit at 0, 5 and 10. The caller passes n of at least 3, so the divisor is never zero.
    vector3d target = polylineAt(line, r * total / (n - 1));
    editObj3dDef *copy = dupEditObj3d(source);
    editObj3dMove(copy, &base, &up, &target, &up);
    addElem(&edit3d.objects, copy);
  }
  freePolygon3d(line);
}

// The pointer is cleared with the free because other code here takes a non-null edit3d.curve3d as
// a live path.
static void dropPath(void) {
  freeCurve3d(edit3d.curve3d);
  edit3d.curve3d = NULL;
}

// currentShape points into the set, so it is cleared together with it. editedObj is only
// forgotten, not freed, since it is an object and not part of the drawing.
static void dropShapesAndPath(void) {
  freeShape2dSet(edit3d.shapeSet);
  edit3d.shapeSet = NULL;
  edit3d.currentShape = NULL;
  dropPath();
  edit3d.editedObj = NULL;
}

// The builders use only the first shape of the set; null covers both a missing set and an empty
// one.
static shape2dDef *firstShape(void) {
  return edit3d.shapeSet && edit3d.shapeSet->nbShapes > 0 ? edit3d.shapeSet->shapes[0] : NULL;
}

// Ends the path drawing. A blob's OK hook takes over completely; otherwise pendingAction picks
// duplication along the path, an extrusion or a skin. An extrusion or skin that lacks a shape or a
// path builds nothing, frees nothing and goes to object selection.
int curve3dPtOkCallback(void) {
  edit3d.blobAddHook = NULL;
  edit3d.blobDelHook = NULL;
  edit3d.blobCancelHook = NULL;
  if (edit3d.blobOkHook) {
    void (*hook)(void *) = edit3d.blobOkHook;
    // The hook is cleared before it is called, so one that the called function installs for a next
    // drawing is not wiped out afterwards.
    edit3d.blobOkHook = NULL;
    hook(edit3d.blobComponent);
    return 1;
  }
  // Null asks the builders for a new object; otherwise they are given the existing object to
  // rebuild.
  editObj3dDef *target = edit3d.editExisting ? edit3d.editedObj : NULL;
  const int steps = edit3d.splineRes;
  switch (edit3d.pendingAction) {
    case actionObjDup:
      if (edit3d.selection && edit3d.curve3d) {
        long n = wholeNumber(curvePtDialogs.askString("Duplicate", "Nb objects on Curve :", "3"));
        // A cancelled or unreadable answer arrives as -1 and makes no copies, and larger requests
        // are cut to CURVE3D_MAX_COPIES before the value is narrowed to int. The path is dropped
        // below in either case.
        if (n > 2) dupAlongPath(edit3d.editedObj, n > CURVE3D_MAX_COPIES ? CURVE3D_MAX_COPIES : (int)n);
        dropPath();
        edit3dEmptySelection(&edit3d);
        toolEnterAction(actionObjDup);
        modelerUpdate();
        return 1;
      }
      return toolEnterAction(actionObjDup);
    case actionBuildExtrudePath: {
      addModelerLogFile("curve3d: add extrude");
      // Only the first button counts as yes; "No" or a closed window leaves the end faces as they
      // are.
      int convex =
          modelerWarning("Extrude", "Do you want to convert the end faces to convex faces ?", "Yes", "No", NULL) == 1;
      if (firstShape() && edit3d.curve3d) {
        // The builder takes over the duplicates, so the originals still belong to the edit state
        // and dropShapesAndPath can free them without touching the new object. The same step count
        // is used for the shape and for the path.
        modelerNewExtrude(&edit3d, convex, target, shape2dDup(firstShape()), steps, curve3dDup(edit3d.curve3d), steps);
        dropShapesAndPath();
        // Unlike the point edits, an added object is recorded after it has been built.
        edit3dAddUndo(UNDO_ADDED, "Add extrude", actionObjSelect);
      }
      break;
    }
    case actionBuildSkinPath:
      addModelerLogFile("curve3d: add skin");
      if (firstShape() && edit3d.curve3d) {
        modelerNewSkin(&edit3d, 1, 1, target, shape2dDup(firstShape()), steps, curve3dDup(edit3d.curve3d), steps);
        dropShapesAndPath();
        edit3dAddUndo(UNDO_ADDED, "Add skin", actionObjSelect);
      }
      break;
    default: break;
  }
  return toolEnterAction(actionObjSelect);
}

// Counterpart of curve3dPtOkCallback: the hooks not needed are cleared first, then a cancel hook,
// if set, takes over the end and decides what follows.
int curve3dPtCancelCallback(void) {
  edit3d.blobAddHook = NULL;
  edit3d.blobDelHook = NULL;
  edit3d.blobOkHook = NULL;
  if (edit3d.blobCancelHook) {
    void (*hook)(void *) = edit3d.blobCancelHook;
    edit3d.blobCancelHook = NULL;
    hook(edit3d.blobComponent);
    return 1;
  }
  return toolEnterAction(actionObjSelect);
}

/* --- panels --- */

paramsPanelDef paramsCurve2dPt, paramsCurve3d, paramsCurve3dPt;
static promptDef pt2dPrompts[3], pt3dPrompts[4], countPrompt;
static ffvalInputDef pt2dX, pt2dY, pt3dX, pt3dY, pt3dZ;
static comboDef pt2dKind, pt3dKind;
static inputDef pointCount;
// The combos end their list at the null entry. The order matters, since comboKind takes the chosen
// index directly as the point kind.
static const char *kindItems[4] = {"Corner", "Continuous", "Smooth", NULL};

static paramsCellDef pointCell(ffvalInputDef *input, int slot, grCallbackFn callback) {
  return paramsFloatCell(input, slot, 90, 20, callback);
}

// The same callback serves all three inputs, so changing one of them applies the whole panel to
// the point.
void paramsCurve2dPtInit(void) {
  grCallbackFn cb = curve2dPtChangeCallback;
  const paramsCellDef cells[2 * 4] = {
      paramsPromptCell(&pt2dPrompts[0], "x:"),
      pointCell(&pt2dX, pfPtX, cb),
      paramsPromptCell(&pt2dPrompts[1], "y:"),
      pointCell(&pt2dY, pfPtY, cb),
      paramsEmptyCell(),
      paramsPromptCell(&pt2dPrompts[2], "Continuity :"),
      paramsEmptyCell(),
      paramsComboCell(&pt2dKind, pfPtContinuity, 100, 20, cb),
  };
  paramsPanelBuild(&paramsCurve2dPt, "Sel. Point", 2, 4, cells);
  pt2dKind.items = kindItems;
}

// The panel only displays the point count; its cell has no callback, so nothing is written back
// from it.
void paramsCurve3dInit(void) {
  const paramsCellDef cells[2] = {
      paramsPromptCell(&countPrompt, "# points :"),
      paramsDisplayCell(&pointCount, pfCountText, 110, 20),
  };
  paramsPanelBuild(&paramsCurve3d, "3d Curve", 1, 2, cells);
}

void paramsCurve3dPtInit(void) {
  grCallbackFn cb = curve3dPtChangeCallback;
  const paramsCellDef cells[2 * 5] = {
      paramsPromptCell(&pt3dPrompts[0], "x:"),
      pointCell(&pt3dX, pfPtX, cb),
      paramsPromptCell(&pt3dPrompts[1], "y:"),
      pointCell(&pt3dY, pfPtY, cb),
      paramsPromptCell(&pt3dPrompts[2], "z:"),
      pointCell(&pt3dZ, pfPtZ, cb),
      paramsEmptyCell(),
      paramsPromptCell(&pt3dPrompts[3], "Continuity :"),
      paramsEmptyCell(),
      paramsComboCell(&pt3dKind, pfPtContinuity, 100, 20, cb),
  };
  paramsPanelBuild(&paramsCurve3dPt, "Sel. Point", 2, 5, cells);
  pt3dKind.items = kindItems;
}

/* A combo index as a point kind (0 for anything out of range). */
static unsigned char comboKind(const comboDef *combo) {
  // Index 2 gives the smooth kind, while -1 (no choice) or 3 falls back to a corner, so no value
  // outside the known kinds reaches a point.
  return (unsigned char)(combo->current >= 0 && combo->current <= CURVE_SMOOTH ? combo->current : CURVE_CORNER);
}

// Applies the panel to the first selected point only. The differences are taken from the point's
// old position, so they must be computed before it moves.
int curve2dPtChangeCallback(grObjDef *) {
  const selected3dDef *entry = toolFirstEntry();
  curve2dPtDef *pt = entryPoint2d(entry);
  if (!pt) return 1;
  curve2dDef *curve = entry->curve;
  curve->kind = CURVE2D_FREE;
  addModelerLogFile("params: edit curve2d point");
  const float dx = pt2dX.value - pt->x, dy = pt2dY.value - pt->y;
  const int i = entry->index, n = curve->nbPoints;
  if (pt->onCurve) {
    pt->x += dx;
    pt->y += dy;
    // The neighbours wrap around: with 5 points, index 4 is followed by 0 and index 0 is preceded
    // by 4. Adding n before the remainder keeps the index from going negative.
    curve2dPtDef *next = &curve->points[(i + 1) % n], *previous = &curve->points[(i - 1 + n) % n];
    // Off-curve neighbours move by the same amount, which keeps the shape of the curve around the
    // point: typing 12 for an x of 10 takes a control point from 13 to 15. At the ends of an open
    // curve the wrapped neighbour belongs to the other end and must stay.
    if ((curve->closed || i != n - 1) && !next->onCurve) {
      next->x += dx;
      next->y += dy;
    }
    if ((curve->closed || i != 0) && !previous->onCurve) {
      previous->x += dx;
      previous->y += dy;
    }
  }
  pt->continuity = comboKind(&pt2dKind);
  modelerRedraw();
  return 1;
}

// Writes the typed coordinates straight into the first selected point; no neighbour is touched.
int curve3dPtChangeCallback(grObjDef *) {
  curve3dPtDef *pt = entryPoint3d(toolFirstEntry());
  if (!pt) return 1;
  addModelerLogFile("params: edit curve3d point");
  pt->x = pt3dX.value;
  pt->y = pt3dY.value;
  pt->z = pt3dZ.value;
  pt->continuity = comboKind(&pt3dKind);
  modelerRedraw();
  return 1;
}

// The panel records are static, so only what paramsPanelFree releases inside them goes away.
void paramFreeCurvePts(void) {
  paramsPanelFree(&paramsCurve2dPt);
  paramsPanelFree(&paramsCurve3d);
  paramsPanelFree(&paramsCurve3dPt);
}

/* --- the tool tables --- */

#define TOOL(callback) \
  static int callback##Tool(grObjDef *) { return callback(); }
// The tool tables call functions that take the clicked object, while the callbacks take nothing.
// Each line makes a small adapter that ignores the object; its name is the callback's with "Tool"
// added, and a callback needs such a line before a table can list it.
TOOL(curve2dSelectPtCallback)
TOOL(curve2dContinuityPtCallback)
TOOL(curve2dViewPtCallback)
TOOL(curve2dMovePtCallback)
TOOL(curve2dAddPtCallback)
TOOL(curve2dDelPtCallback)
TOOL(curve2dDStraightPtCallback)
TOOL(curve2dDSplinePtCallback)
TOOL(curve2dPtOkCallback)
TOOL(curve2dPtLoadCallback)
TOOL(curve2dPtSaveCallback)
TOOL(curve2dCancelCallback)
TOOL(curve3dSelectPtCallback)
TOOL(curve3dContinuityPtCallback)
TOOL(curve3dViewPtCallback)
TOOL(curve3dMovePtCallback)
TOOL(curve3dAddPtCallback)
TOOL(curve3dDelPtCallback)
TOOL(curve3dDStraightPtCallback)
TOOL(curve3dDSplinePtCallback)
TOOL(curve3dSaveCallback)
TOOL(curve3dLoadCallback)
TOOL(curve3dPtOkCallback)
TOOL(curve3dPtCancelCallback)

/* The first nine entries of both 2D tables. */
#define CURVE2D_PT_COMMON_TOOLS                                                                                       \
  {NULL, NULL, curve2dSelectPtCallbackTool, "Select points", "curve2dPtSel"},                                         \
      {NULL, NULL, curve2dContinuityPtCallbackTool, NULL, "curve2dPtType"},                                           \
      {NULL, NULL, curve2dViewPtCallbackTool, "View mode", "curve2dPtView"},                                          \
      {NULL, NULL, curve2dMovePtCallbackTool, "Move selected points", "curve2dPtMove"},                               \
      {NULL, NULL, curve2dAddPtCallbackTool, "Add points", "curve2dPtAdd"},                                           \
      {NULL, NULL, curve2dDelPtCallbackTool, "Remove selected points", "curve2dPtDel"},                               \
      {NULL, NULL, curve2dDStraightPtCallbackTool, "line between the two last selected points", "curve2dPtStraight"}, \
      {NULL, NULL, curve2dDSplinePtCallbackTool, "spline between the two last selected points", "curve2dPtSpline"}, { \
    NULL, NULL, emptyCallback, "Bevel selected points", "curve2dPtBevel"                                              \
  }

toolFuncDef curve2dPtFunc[CURVE2D_PT_TOOLS] = {
    CURVE2D_PT_COMMON_TOOLS,
    {NULL, NULL, curve2dPtOkCallbackTool, "Return to Curve edit toolbox", "curve2dPtEnd"},
};

// Uses the same OK adapter as the other 2D table. Whether it returns to the shapes or finishes the
// drawing follows from edit3d.shapeClosed, not from the table in use.
toolFuncDef curve2dPtOpenFunc[CURVE2D_PT_OPEN_TOOLS] = {
    CURVE2D_PT_COMMON_TOOLS,
    {NULL, NULL, emptyCallback, NULL, NULL},
    {NULL, NULL, curve2dPtLoadCallbackTool, "Load curve", "curve2dPtLoad"},
    {NULL, NULL, curve2dPtSaveCallbackTool, "save curve", "curve2dPtSave"},
    {NULL, NULL, curve2dPtOkCallbackTool, "Proceed", "curve2dPtOk"},
    {NULL, NULL, curve2dCancelCallbackTool, "Cancel", "curve2dPtCancel"},
};

// The array size comes from the header, so the rows and CURVE3D_PT_TOOLS have to change together:
// a missing row would leave a zeroed entry without a callback.
toolFuncDef curve3dPtFunc[CURVE3D_PT_TOOLS] = {
    {NULL, NULL, curve3dSelectPtCallbackTool, "Select points", "curve3dPtSel"},
    {NULL, NULL, curve3dContinuityPtCallbackTool, NULL, "curve3dPtType"},
    {NULL, NULL, curve3dViewPtCallbackTool, "View mode", "curve3dPtView"},
    {NULL, NULL, curve3dMovePtCallbackTool, "Move selected points", "curve3dPtMove"},
    {NULL, NULL, curve3dAddPtCallbackTool, "Add points", "curve3dPtAdd"},
    {NULL, NULL, curve3dDelPtCallbackTool, "Remove selected points", "curve3dPtDel"},
    {NULL, NULL, curve3dDStraightPtCallbackTool, "line between the two last selected points", "curve3dPtStraight"},
    {NULL, NULL, curve3dDSplinePtCallbackTool, "spline between the two last selected points", "curve3dPtSpline"},
    {NULL, NULL, emptyCallback, "Bevel the selected points", "curve3dPtBevel"},
    {NULL, NULL, curve3dSelectPtCallbackTool, NULL, NULL},
    {NULL, NULL, curve3dSaveCallbackTool, "Save the curve", "curve3dPtSave"},
    {NULL, NULL, curve3dLoadCallbackTool, "Load a curve", "curve3dPtLoad"},
    {NULL, NULL, curve3dPtOkCallbackTool, "Proceed", "curve3dPtOk"},
    {NULL, NULL, curve3dPtCancelCallbackTool, "Cancel", "curve3dPtCancel"},
};

// The panels are registered with their init functions and are not built here. The tables are
// registered by pointer and then passed to the loader, so they must stay static; only the last
// load's result is returned.
int curvePtInitTools(void) {
  paramsRegisterPanel(pnCurve2dPt, &paramsCurve2dPt, paramsCurve2dPtInit, NULL);
  paramsRegisterPanel(pnCurve3d, &paramsCurve3d, paramsCurve3dInit, NULL);
  paramsRegisterPanel(pnCurve3dPt, &paramsCurve3dPt, paramsCurve3dPtInit, NULL);
  modelerRegisterToolTable(toolsCurve2dPt, curve2dPtFunc, CURVE2D_PT_TOOLS);
  modelerRegisterToolTable(toolsCurve2dPtOpen, curve2dPtOpenFunc, CURVE2D_PT_OPEN_TOOLS);
  modelerRegisterToolTable(toolsCurve3dPt, curve3dPtFunc, CURVE3D_PT_TOOLS);
  modelerInitTools(CURVE2D_PT_TOOLS, curve2dPtFunc);
  modelerInitTools(CURVE2D_PT_OPEN_TOOLS, curve2dPtOpenFunc);
  return modelerInitTools(CURVE3D_PT_TOOLS, curve3dPtFunc);
}
