/* The plan toolbox (drawing an architectural plan: select, a spacer, OK and cancel, both back to the objects) and the
   Bezier patch toolbox (select and move control points, the display mode, continuity at the selected points, a new cube
   or single patch, OK making the patch a scene object, cancel).

   The patch being edited, its surface (patchObj, tessellated at
   patchSteps) and its control net (patchNetObj) belong to the edit state;
   these callbacks replace or free them. Selection entries of patch editing
   name control points by index. Every callback takes no argument and
   returns 1; sizes that are no number read as 0 (a degenerate patch, not
   refused). The dialogs are obj3dDialogs' (askString) and the warning
   hook's, so that tests can answer them. Logic thread only. */
#ifndef ED3DMDPATC_H
#define ED3DMDPATC_H

#include "action3d.h"

#define ARCHITECTURE3D_NB_TOOLS 4
#define BEZIER_PATCH_NB_TOOLS 8
/* Neither table is loaded from the settings: their entries carry labels. */
extern toolFuncDef architecture3dFunc[ARCHITECTURE3D_NB_TOOLS];
extern toolFuncDef bezierPatchFunc[BEZIER_PATCH_NB_TOOLS];
/* Start-up: hands both tables to the main window's switch; returns 1. */
int patch3dInitTools(void);

int architecture3dNullCallback(void);
int architecture3dOkCallback(void);
int architecture3dCancelCallback(void);

int bezierPatchSelectCallback(void);
int bezierPatchMoveCallback(void);
/* Display modes 1 -> 2 -> 3 -> 1; any other value becomes 1. */
int bezierPatchViewCallback(void);
/* Asks C0, C1 or C2 and sets it at every selected control point; nothing
   is asked without a selection. */
int bezierPatchContinuityCallback(void);
/* Replace the edited patch by a new one of the size asked, centred on the
   origin; the old selection goes and the surface and net are made again. */
int bezierPatchAddSingleCallback(void);
int bezierPatchAddCubeCallback(void);
/* The edited patch becomes a scene object (its surface at the current
   steps, an edited mesh), selected and undoable; patch editing ends.
   Without a patch only patch editing ends. */
int bezierPatchOkCallback(void);
/* Frees the patch, its surface and net; back to the objects. */
int bezierPatchCancelCallback(void);

#endif
