/* The callbacks of the views' object popup: the pivot tool, mirroring and 45-degree turns of the selected objects; and the filling of the views' table of tool callbacks (the camera, light and face popups' entries come from their tool families).

   Each callback takes no argument and returns 1; they work on the global
   edit state edit3d, write their log line, push their undo step before
   changing an object and reach the main window through edit3dHooks. */
#ifndef VIEW3DTOOL_H
#define VIEW3DTOOL_H

#include "3dmdcam.h"
#include "3dmdlit.h"

int pivot3dObjCallback(void);
/* Mirror across the plane x, y or z = c through the selection's centre c
   (the pivot of an only selected object). */
int yzSymetry3dObjCallback(void);
int xzSymetry3dObjCallback(void);
int xySymetry3dObjCallback(void);
/* A 45-degree turn about the x, y or z axis through that centre. */
int yzRotation3dObjCallback(void);
int xzRotation3dObjCallback(void);
int xyRotation3dObjCallback(void);

/* The camera and light popups' callbacks (delCameraCallback,
   cameraToCenterCallback, del3dLightCallback) are the camera and light
   tools' (3dmdcam.h, 3dmdlit.h). */

/* Puts the tool panels' callbacks into the views' table (ed3dToolCalls);
   the entries of the main window's dialogs are left as they are. */
void fillEd3dToolCalls(void);

#endif
