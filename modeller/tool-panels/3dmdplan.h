/* Plane picking: the toolbox that ends a pick (a face, three vertices or an axis plane, then Ok or Cancel) and the
   completion of the operation that waited for the plane.

   A tool that needs a plane keeps the selection aside in
   edit3d.savedSelection, puts what it wants done in edit3d.pendingAction
   and enters actionPlanePickFace. These callbacks write the picked plane
   (edit3d.pickedPlaneNormal, edit3d.pickedPlaneDistance), give the kept
   selection back (the picking selection is freed) and enter the action
   that follows. Each returns 1; a refused pick (fewer than three vertices,
   vertices in line, an index outside its object's mesh) shows a warning
   through edit3dHooks and stays in picking. Logic thread only. */
#ifndef ED3DMDPLAN_H
#define ED3DMDPLAN_H

#include "action3d.h"

/* The plane-picking toolbox (8 entries); its icons and tips are loaded
   once at start-up by selFace3dInitTools. */
#define SELFACE3D_NB_TOOLS 8
extern toolFuncDef selFace3dFunc[SELFACE3D_NB_TOOLS];
/* Start-up: hands selFace3dFunc to the main window's switch and loads its
   settings; returns the loader's result. */
int selFace3dInitTools(void);

/* Pick a face (action 74) or three vertices (action 75). */
int selFacePlaneCallback(void);
int selVertexPlaneCallback(void);
/* The axis planes through the origin: normal (0, 0, 1), (0, 1, 0) or
   (1, 0, 0), distance 0, then the pending operation is completed. */
int selFaceXYPlaneCallback(void);
int selFaceXZPlaneCallback(void);
int selFaceYZPlaneCallback(void);
/* The plane of the picked face or of the three picked vertices (the
   latest first), then the pending operation; without a pick, as Cancel. */
int selFaceOkCallback(void);
/* Gives the kept selection back without the operation. */
int selFaceCancelCallback(void);
/* Completes the pending operation with the picked plane: the plane cut
   cuts the kept objects (one undoable step over all of them), the vertex
   moves enter their move tools, any other value becomes the action. The
   pending operation is cleared. Without one, nothing happens. */
int selFaceProceed(void);

#endif
