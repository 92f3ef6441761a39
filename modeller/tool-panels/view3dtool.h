/* The callbacks of the views' object, camera and light popups: the pivot tool, mirroring and 45-degree turns of the selected objects, deleting a camera or lights, and aiming a camera at the origin; and the filling of the views' table of tool callbacks.

   Each callback takes no argument and returns 1; they work on the global
   edit state edit3d, write their log line, push their undo step before
   changing an object and reach the main window through edit3dHooks. */
#ifndef VIEW3DTOOL_H
#define VIEW3DTOOL_H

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

int delCameraCallback(void);
int cameraToCenterCallback(void);
/* Deletes the selected lights; the scene always keeps one. */
int del3dLightCallback(void);

/* Puts the tool panels' callbacks into the views' table (ed3dToolCalls);
   the entries of the main window's dialogs are left as they are. */
void fillEd3dToolCalls(void);

#endif
