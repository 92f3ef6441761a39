/* The filling of the views' table of tool callbacks: the object, camera, light and face popups' entries come from their
 * tool families. */
#ifndef VIEW3DTOOL_H
#define VIEW3DTOOL_H

#include "3dmdcam.h"
#include "3dmdlit.h"
#include "3dmdtool.h"

/* The object popup's callbacks (pivot, mirrors and 45-degree turns) are
   the tools toolbox's (3dmdtool.h). */
/* The camera and light popups' callbacks (delCameraCallback,
   cameraToCenterCallback, del3dLightCallback) are the camera and light
   tools' (3dmdcam.h, 3dmdlit.h). */

/* Puts the tool panels' callbacks into the views' table (ed3dToolCalls);
   the entries of the main window's dialogs are left as they are. */
void fillEd3dToolCalls(void);

#endif
