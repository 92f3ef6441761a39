/* The camera tools: the camera toolbox with its tool callbacks, and the "Camera" panel (with its "Camera Aim" part)
   whose typed values apply at once to the first selected camera.

   Everything works on the cameras of the global edit state edit3d in the
   camera selection; a callback finding no camera in the first selection
   entry does nothing. No camera change pushes an undo step. Every callback
   returns 1. The panel records are static, built on first use; their
   child arrays and the object-name list of "Camera Aim" are tracked
   blocks freed by paramFreeCamera at program end. A typed field of view
   is kept within 1 to 179 degrees. */
#ifndef MD3DCAM_H
#define MD3DCAM_H

#include "action3d.h"
#include "edit3d.h"
#include "grcombo.h"
#include "grframe.h"
#include "grinput.h"
#include "grstatic.h"
#include "toolframe.h"

#define CAMERA3D_TOOLS 5
extern toolFuncDef camera3dFunc[CAMERA3D_TOOLS];
/* Loads the icons and tips of the table from the settings and hands it to
   the action switch; the result of the load. */
int cameraInitTools(void);

/* The field of view a typed value gives: within 1 to 179 degrees. */
float cameraClampFov(float fov);

int selectCameraCallback(grObjDef *caller);
int moveCameraCallback(grObjDef *caller);
int addCameraCallback(grObjDef *caller);
/* Also the camera popup's entries (no argument). Deleting needs another
   camera left in the scene; the deleted camera is freed once no view drag
   refers to it. */
int delCameraCallback(void);
int cameraToCenterCallback(void);

/* --- the aim parts shared with the lights --- */

/* The choices of "Aim To :" (0 aim at an object, 1 the fixed point) and
   of "Anchor :" (0 the object's centre, 1 one of its vertices). */
extern const char *paramsPointTo[3];
extern const char *paramsCenterOrVertex[3];

/* The widgets of an aim panel ("Camera Aim", "Light Aim"). */
typedef struct {
  promptDef objectPrompt, anchorPrompt, vertexPrompt, deltaPrompt, xPrompt, yPrompt, zPrompt;
  comboDef object, anchor;
  inputDef vertex;
  ffvalInputDef dx, dy, dz;
} aimPanelWidgetsDef;

/* Builds an aim panel once (2 x 10 cells), every input calling callback. */
void aimPanelBuild(paramsPanelDef *panel, aimPanelWidgetsDef *w, const char *title, grCallbackFn callback);
/* Frees the object-name list the refresh gave the object choice. */
void aimPanelFreeNames(aimPanelWidgetsDef *w);
/* Applies the aim panel's values to what a camera or light follows: the
   object chosen (a new one resets the anchor to the centre), the delta,
   and the vertex number (refused and shown again when it names no vertex
   of the followed object). 1 when the panels must be rebuilt. */
int aimPanelApply(aimPanelWidgetsDef *w, editObj3dDef **pointed, int *vertex, point3dDef *offset);
/* Applies an "Aim To :" choice: the fixed point drops the followed object;
   an object aim follows the scene's first object when nothing is followed,
   and falls back to the fixed point in a scene without objects. 1 when
   the panels must be rebuilt. */
int aimModeApply(comboDef *mode, editObj3dDef **pointed);
/* A typed name into a heap name: its buffer reused when long enough. */
void aimSetName(char **name, const char *text);

/* --- panels --- */

void paramsCameraInit(void);
/* Registers "Camera" and "Camera Aim" with the parameter area. */
void camera3dRegisterPanels(void);
void paramFreeCamera(void);
int paramsCameraCallback(grObjDef *input);
int paramsCameraAimCallback(grObjDef *input);

#endif
