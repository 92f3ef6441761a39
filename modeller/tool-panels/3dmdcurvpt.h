/* The point level of shape and path editing: the point toolboxes of 2D shapes (closed shapes, open profiles) and of the
   3D path, their callbacks, the 2D and 3D "Sel. Point" panels and the "3d Curve" panel, the shape-set, 2D-curve and
   3D-curve files, and the end of a 3D path drawing (copies along the path, extrusion or skin along it).

   Every callback works on the global edit state edit3d, writes its log
   line, pushes its undo step (the shape set in 2D point mode, the 3D curve
   in 3D point mode) and reaches the main window through edit3dHooks; each
   returns 1 unless stated. The tool-table entries are toolkit callbacks
   that call them. The modal dialogs go through curvePtDialogs so that
   tests can answer them.

   Files hold one chunk ("sha2dset", "curve2d " or "curve3d "). A load reads
   into a new record that replaces the current one only when the whole file
   was read (tag, every length checked against the file); a refused file
   leaves every shape and curve as it was. A save goes through a temporary
   file, so a failed save leaves the old file whole.

   The panels are static records built on first use; their child arrays
   are freed by paramFreeCurvePts. Logic thread only. */
#ifndef MD3DCURVPT_H
#define MD3DCURVPT_H

#include "action3d.h"
#include "grframe.h"
#include "toolframe.h"

/* --- tool tables --- */

#define CURVE2D_PT_TOOLS 10
#define CURVE2D_PT_OPEN_TOOLS 14
#define CURVE3D_PT_TOOLS 14
extern toolFuncDef curve2dPtFunc[CURVE2D_PT_TOOLS];
extern toolFuncDef curve2dPtOpenFunc[CURVE2D_PT_OPEN_TOOLS];
extern toolFuncDef curve3dPtFunc[CURVE3D_PT_TOOLS];
/* Registers the three tables and the three panels, then loads the tables'
   icons and tips from the settings in the order 2D, 2D open, 3D; the last
   load's result. */
int curvePtInitTools(void);

/* The modal dialogs: the file selector (an empty text for no choice) and
   the one-line question (the text left by the user). */
typedef struct {
  char *(*selectFile)(const char *filter, int save);
  char *(*askString)(const char *title, const char *prompt, const char *defaultText);
} curvePtDialogsDef;
extern curvePtDialogsDef curvePtDialogs;

/* --- 2D points (the edited shape edit3d.currentShape; selection entries
   name a curve and a point index) --- */

int curve2dSelectPtCallback(void); /* action 209 */
int curve2dMovePtCallback(void);   /* action 210 */
int curve2dAddPtCallback(void);    /* action 211 */
/* Removes the selected on-curve points with their handles, each curve's
   points from the highest index down; the selection is emptied. */
int curve2dDelPtCallback(void);
/* Asks the kind ("Point Type") and gives it to every selected point. */
int curve2dContinuityPtCallback(void);
int curve2dCornerPtCallback(void);
int curve2dContinuousPtCallback(void);
int curve2dSmoothPtCallback(void);
/* Shows in turn the on-curve points only, no point, every point. */
int curve2dViewPtCallback(void);
int curve2dViewOnCurvePtCallback(void);
int curve2dViewNonePtCallback(void);
int curve2dViewAllPtCallback(void);
/* The stretch between the first selected point and the next selected point
   of its curve made straight or a cubic Bezier; the entries renumbered. */
int curve2dDStraightPtCallback(void);
int curve2dDSplinePtCallback(void);
/* An open profile: the shape drawing ends and builds; closed shapes: back
   to shape selection (208). */
int curve2dPtOkCallback(void);

/* --- 3D points (the path edit3d.curve3d; entries name point indexes) --- */

int curve3dSelectPtCallback(void); /* action 224 */
int curve3dMovePtCallback(void);   /* action 225 */
int curve3dAddPtCallback(void);    /* action 226 */
/* As in 2D; the owner's delete hook is told of each index removed. */
int curve3dDelPtCallback(void);
int curve3dContinuityPtCallback(void);
int curve3dCornerPtCallback(void);
int curve3dContinuousPtCallback(void);
int curve3dSmoothPtCallback(void);
int curve3dViewPtCallback(void);
int curve3dViewOnCurvePtCallback(void);
int curve3dViewNonePtCallback(void);
int curve3dViewAllPtCallback(void);
int curve3dDStraightPtCallback(void);
int curve3dDSplinePtCallback(void);
/* Ends the path drawing: the owner's OK hook takes the path, or the
   pending operation builds (copies along the path, at most
   CURVE3D_MAX_COPIES; extrusion; skin). */
int curve3dPtOkCallback(void);
/* Ends the path drawing without building: the owner's cancel hook, or
   back to object selection with the path, shapes and pending operation
   kept. */
int curve3dPtCancelCallback(void);

#define CURVE3D_MAX_COPIES 100000

/* --- files --- */

typedef enum { curveFileShapes, curveFileCurve2d, curveFileCurve3d, curveFileCount } curveFileKind;

/* Loads the file into what its kind replaces (the shape set, the edited
   shape's first curve, the 3D path). 0 when the file cannot be opened
   (nothing changes); else 1, the selection emptied and the kind's action
   set, the record replaced (undo step first) only when the file was whole
   and of the kind's tag. */
int curveFileLoad(curveFileKind kind, const char *path);
/* Saves what the kind names; 1 when written (the kind's action set), 0
   when there is nothing to save or the file could not be written (a
   warning is shown, the action kept). */
int curveFileSave(curveFileKind kind, const char *path);

/* The six file callbacks: the file selector, then the above. */
int curve2dLoadCallback(void);
int curve2dSaveCallback(void);
int curve2dPtLoadCallback(void);
int curve2dPtSaveCallback(void);
int curve3dLoadCallback(void);
int curve3dSaveCallback(void);

/* --- panels --- */

/* 2D "Sel. Point": x, y and the kind of the first selected point; 3D
   "Sel. Point": x, y, z and the kind; "3d Curve": the path's point count. */
extern paramsPanelDef paramsCurve2dPt, paramsCurve3d, paramsCurve3dPt;
void paramsCurve2dPtInit(void);
void paramsCurve3dInit(void);
void paramsCurve3dPtInit(void);
/* Typed x, y move an on-curve point with its handles (a handle keeps its
   place); the kind is taken from the combo box. No undo step. */
int curve2dPtChangeCallback(grObjDef *input);
/* Typed x, y, z and kind set the point. No undo step. */
int curve3dPtChangeCallback(grObjDef *input);
void paramFreeCurvePts(void);

#endif
