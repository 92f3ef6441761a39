/* The camera tools of the 3D views: select a camera and drag its position or target, move the selected camera with
   rubber bands (position, target and up handles), add cameras, the camera popup and the "Camera Position" dialog.

   The handler works on the cameras of the global edit state (edit3d) in
   the camera selection. The drag state names the camera being dragged; a
   drag whose camera has left the scene's camera list ends at its next
   event. Everything runs on the modeller's logic thread. */
#ifndef ED3DCAM_H
#define ED3DCAM_H

#include "3deddraw.h"
#include "grmenu.h"

int ed3ddrawCamEv(int type, int x, int y, int key, grObjDef *view);
/* The camera popup at (x, y); null when the view's window is not registered. */
popupMenuDef *ed3ddrawObjCameraPopup(grObjDef *view, int x, int y);
/* The dialog "Camera Position" for the first selected camera: typed
   coordinates become its position (a line left as shown or unreadable
   keeps that coordinate), then the log line and the new aim. Nothing
   without a selected camera. */
void camera3dMove(ed3dDrawDef *draw);
/* The name a new camera gets: "Camera%02d" with the smallest number that
   no camera of the scene is named with; a new text owned by the caller. */
char *ed3dNewCameraName(void);

/* The drag state of the camera tools, shared by the four views. */
typedef struct {
  modelerCameraDef *camera; /* being dragged, or null */
  int target;               /* 1 position, 2 target, 3 up handle, 0 none */
  int bandX, bandY;         /* rubber-band point (move tool) */
  int pressX, pressY;       /* press (select tool) */
  int moved;                /* the pointer has left the press */
} ed3dCamDragDef;

extern ed3dCamDragDef ed3dCamDrag;
void ed3ddrawCamResetDrag(void);
/* Registers the handler for the camera actions. */
void ed3ddrawCamRegister(void);

#endif
