/* The face tools' callbacks that the views' face popup calls: extrude, scale, rotate, split, inset, flip and to-vertices, the new-face tool's Ok and Cancel, and the end of plane picking (an axis plane, Ok, Cancel).

   Each callback takes no argument and returns 1. They work on the face
   selection of the global edit state edit3d, write their log line, push
   their undo step before changing a mesh and reach the main window through
   edit3dHooks. A tool that leaves state behind (extrusion, scaling,
   rotation, inset) registers its clean-up for its action, so an undo or a
   change of tool frees it first. Entries naming no face of their object
   are skipped. */
#ifndef FACE3DTOOL_H
#define FACE3DTOOL_H

int extrude3dFaceCallback(void);
int scale3dFaceCallback(void);
int rotate3dFaceCallback(void);
int midPoint3dFaceCallback(void);
int small3dFaceCallback(void);
int invert3dFaceCallback(void);
int vertex3dFaceCallback(void);

int faceNewOkCallback(void);
int faceNewCancelCallback(void);

/* Plane picking: the axis planes through the origin, the plane of the
   picked face (action 74) or of the three picked vertices (action 75), and
   giving up; each completes or drops the operation held by
   edit3d.pendingAction and gives back the selection kept when picking
   began. */
int selFaceXYPlaneCallback(void);
int selFaceXZPlaneCallback(void);
int selFaceYZPlaneCallback(void);
int selFaceOkCallback(void);
int selFaceCancelCallback(void);

/* The inset in progress: moves its new corners to percentage % of their
   way (nothing without one), and the "Small Face" panel's value (50 until
   set; a write also flags the panel to show it again). */
void small3dFaceProceed(float percentage);
float smallFaceGetPercentage(void);
void smallFaceSetPercentage(float percentage);
/* 1 when the value changed since the panel last showed it; reading clears it. */
int smallFaceTakeChanged(void);
/* The clean-up of the inset: frees its moving-vertex arrays. */
void smallFaceFree(void);

#endif
