/* The object tools: the object toolbox with its selection, transform, duplicate, delete, material, merge and add-object
   tools; the ghost ellipse and ghost rectangle that place copies; and the object panels ("Sel. Objects", "Pivot",
   "Move", "Free Rotate", "Resize", "Unif. Scale", the panel of each construction kind, "Mesh", "SdsMesh", "SdS").

   Every tool and panel callback is a toolkit callback (grCallbackFn; the
   object argument is never read, a direct call passes null) returning 1.
   They work on the global edit state edit3d, write their log line, push
   the undo step their tool has, and reach the main window through
   edit3dHooks. A failed precondition shows a warning (edit3dHooks) or goes
   back to object selection; a typed value outside its range changes
   nothing. The panels are static records built on first use and freed by
   paramsFreeObjects; the modal dialogs are reached through obj3dDialogs
   so that tests can answer them. Logic thread only. */
#ifndef ED3DMDTOBJ_H
#define ED3DMDTOBJ_H

#include "action3d.h"
#include "askstring.h"
#include "grframe.h"
#include "toolframe.h"

/* --- tool tables --- */

#define OBJ3D_NB_TOOLS 18
#define GHOST3D_NB_TOOLS 4
extern toolFuncDef obj3dFunc[OBJ3D_NB_TOOLS];
/* The ghost tables keep their built-in icons (no settings keys). */
extern toolFuncDef ellipse3dFunc[GHOST3D_NB_TOOLS];
extern toolFuncDef rectangle3dFunc[GHOST3D_NB_TOOLS];
/* Start-up: hands the three tables and the panels of this module to the
   main window's switch and parameter area, then loads the settings of
   obj3dFunc; returns the loader's result. */
int obj3dInitTools(void);

/* The modal dialogs the tools open (the program's own by default), and the
   texture projector maker of the projector tools, which the material tool
   calls (null until those tools are there: the tool then makes none). */
typedef struct {
  char *(*askString)(const char *title, const char *prompt, const char *defaultText);
  void (*askMultipleStrings)(const char *title, int n, askStringEntryDef *entries);
  int (*duplicateType)(void); /* a DUP_MODE_ code */
  void (*duplicateWindow)(void);
  /* Makes a texture projector for edit3d.projObj. */
  void (*newTextureProjector)(void);
} obj3dDialogsDef;
extern obj3dDialogsDef obj3dDialogs;

/* --- object toolbox --- */

int select3dObjCallback(grObjDef *object);
int translate3dObjCallback(grObjDef *object);
int rotate3dObjCallback(grObjDef *object);
int scale3dObjCallback(grObjDef *object);
/* Asks the duplicate mode, then starts it (ghost ellipse or rectangle,
   a path, the mouse or the numerical window). */
int dup3dObjCallback(grObjDef *object);
int del3dObjCallback(grObjDef *object);
/* Material and texture projectors of the first selected object. */
int color3dObjCallback(grObjDef *object);
/* Merges the selected objects into one named as the user asks; no undo. */
int merge3dCallback(grObjDef *object);
/* Splits the selected merged objects back into their sources; no undo. */
int unmerge3dCallback(grObjDef *object);

/* --- add-object tools --- */

int addCubeCallback(grObjDef *object);
int addCylinderCallback(grObjDef *object);
int addSphereCallback(grObjDef *object);
int addConeCallback(grObjDef *object);
/* Start drawing the shape that the object will be built from. */
int addPolygonCallback(grObjDef *object);
int addPyramidCallback(grObjDef *object);
int addSkinCallback(grObjDef *object);
int addExtrudeCallback(grObjDef *object);
/* Asks for a closed or an open profile, then starts drawing it. */
int addRotateCallback(grObjDef *object);
/* Turns the first selected object into a Bezier patch being edited. */
int convertToPatchCallback(grObjDef *object);

/* What every addition does once its constructor made and selected the new
   object: the object tools become current and the step is undoable under
   undoLabel. Returns 1, as the callbacks do. */
int obj3dToolAdded(const char *undoLabel);

/* --- ghost duplication --- */

int ellipse3dNullCallback(grObjDef *object);
int ellipse3dOkCallback(grObjDef *object);
int ellipse3dCancelCallback(grObjDef *object);
int rectangle3dNullCallback(grObjDef *object);
int rectangle3dOkCallback(grObjDef *object);
int rectangle3dCancelCallback(grObjDef *object);

/* Copies ghost duplication makes at most (on the ellipse, or nx x ny). */
#define GHOST_MAX_COPIES 100000

/* --- panels --- */

extern paramsPanelDef paramsObjSel, paramsPivot, paramsMove, paramsRotate, paramsScale, paramsUnifScale;
extern paramsPanelDef paramsCube, paramsCylinder, paramsSphere, paramsGrid, paramsCone, paramsTorus;
extern paramsPanelDef paramsMesh, paramsSdsMesh, paramsSds;
extern paramsPanelDef paramsThickCube, paramsThickCylinder, paramsThickSphere, paramsThickCone, paramsThickTorus;
extern paramsPanelDef params1CurveObj, params2CurvesObj;

void paramsObjSelInit(void);
void paramsPivotInit(void);
void paramsMoveInit(void);
void paramsRotateInit(void);
/* Also, once built, puts the selection's extent into its inputs. */
void paramsScaleInit(void);
void paramsUnifScaleInit(void);
void paramsCubeInit(void);
void paramsCylinderInit(void);
void paramsSphereInit(void);
void paramsGridInit(void);
void paramsConeInit(void);
void paramsTorusInit(void);
void paramsMeshInit(void);
void paramsSdsMeshInit(void);
void paramsSdsInit(void);
void paramsThickCubeInit(void);
void paramsThickCylinderInit(void);
void paramsThickSphereInit(void);
void paramsThickConeInit(void);
void paramsThickTorusInit(void);
void params1CurveObjInit(void);
void params2CurvesObjInit(void);

int paramsObjSelXCallback(grObjDef *input);
int paramsObjSelYCallback(grObjDef *input);
int paramsObjSelZCallback(grObjDef *input);
int paramsPivotCallback(grObjDef *input);
int paramsMoveCallback(grObjDef *button);
int paramsRotateCallback(grObjDef *button);
int paramsScaleCallback(grObjDef *button);
int paramsUnifScaleCallback(grObjDef *button);
/* The kind panels rebuild the first selected object in place from the
   panel's values (no undo step). */
int paramsCubeCallback(grObjDef *input);
int paramsCylinderCallback(grObjDef *input);
int paramsSphereCallback(grObjDef *input);
int paramsGridCallback(grObjDef *input);
int paramsConeCallback(grObjDef *input);
int paramsTorusCallback(grObjDef *input);
int paramsSdsCallback(grObjDef *input);
int paramsThickCubeCallback(grObjDef *input);
int paramsThickCylinderCallback(grObjDef *input);
int paramsThickSphereCallback(grObjDef *input);
int paramsThickConeCallback(grObjDef *input);
int paramsThickTorusCallback(grObjDef *input);
int params1CurveObjCallback(grObjDef *input);
int params2CurvesObjCallback(grObjDef *input);

/* Most subdivisions a kind panel passes on (and most SdS levels: 5). */
#define PARAMS_MAX_SUBDIVISIONS 1024

/* Frees the child arrays of the built panels of this module (shutdown). */
void paramsFreeObjects(void);

#endif
