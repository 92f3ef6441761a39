/* The camera tools: the camera toolbox, its tool callbacks and the "Camera" and "Camera Aim" panels. */
#include "3dmdcam.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "3dedcam.h"
#include "edit3d.h"
#include "list.h"
#include "modlog.h"
#include "toolframe.h"
#include "zkmem.h"

// Applies the camera toolbox and the typed values of two panels to the camera named by the first
// selection entry, looked up anew on each call. A panel callback copies the widgets into the
// camera, runs updateModelerCamera once the new values are in, then rebuilds the panels if a
// choice changed what they should show. The aim functions take pointers to the followed object,
// vertex and offset instead of a camera, so another owner of such fields can use them. The widgets
// are statics, so one set serves whichever camera is selected.
static modelerCameraDef *selectedCamera(void) {
  return edit3d.selection ? ((selected3dDef *)edit3d.selection->element)->camera : NULL;
}

// The first comparison is false for a NaN, which therefore gives 1, as does anything below 1. 200
// gives 179 and 60 passes unchanged.
float cameraClampFov(float fov) { return fov >= 1 ? (fov <= 179 ? fov : 179) : 1; }

int selectCameraCallback(grObjDef *) { return toolEnterAction(actionCameraSelect); }
int moveCameraCallback(grObjDef *) { return toolEnterAction(actionCameraMove); }
int addCameraCallback(grObjDef *) { return toolEnterAction(actionCameraAdd); }

/* Refused (the scene keeps its last camera, or none is selected), the tool
   leaves the action as it is. */
int delCameraCallback(void) {
  modelerCameraDef *camera = selectedCamera();
  // The tests run from left to right: delElem, which takes the camera off the list, is reached
  // only when another camera remains and one is selected.
  if (nbElem(edit3d.cameras) <= 1 || !camera || !delElem(&edit3d.cameras, camera)) return 1;
  /* the views' drag lets go of it before it is freed */
  if (ed3dCamDrag.camera == camera) ed3ddrawCamResetDrag();
  freeModelerCamera(camera);
  // The selection entry still names the freed camera, so it has to go before modelerUpdate and the
  // change of action.
  edit3dEmptySelection(&edit3d);
  modelerUpdate();
  return toolEnterAction(actionCameraSelect);
}

int cameraToCenterCallback(void) {
  modelerCameraDef *camera = selectedCamera();
  if (!camera) return 1;
  camera->target.local = vector3d{0, 0, 0};
  updateModelerCamera(camera);
  addModelerLogFile("camera : to center");
  modelerUpdate();
  return toolEnterAction(actionCameraMove);
}

/* The popup's callbacks under the toolkit's callback shape. */
static int delCameraTool(grObjDef *) { return delCameraCallback(); }
static int cameraToCenterTool(grObjDef *) { return cameraToCenterCallback(); }

// The last two rows use the static wrappers because the public functions behind them take no
// argument.
toolFuncDef camera3dFunc[CAMERA3D_TOOLS] = {
    {NULL, NULL, selectCameraCallback, "Select a camera", "cameraSelect"},
    {NULL, NULL, moveCameraCallback, "Move the selected camera", "cameraMove"},
    {NULL, NULL, addCameraCallback, "Add a camera", "cameraAdd"},
    {NULL, NULL, delCameraTool, "Delete the selected camera", "cameraDel"},
    {NULL, NULL, cameraToCenterTool, "Point the camera toward the world center", "cameraPoint"},
};

int cameraInitTools(void) {
  camera3dRegisterPanels();
  modelerRegisterToolTable(toolsCamera3d, camera3dFunc, CAMERA3D_TOOLS);
  return modelerInitTools(CAMERA3D_TOOLS, camera3dFunc);
}

/* --- the aim parts --- */

const char *paramsPointTo[3] = {"Obj.", "Fixe", NULL};
// The position in the list is the meaning of the choice: aimPanelApply takes 1 as "Vertex", just
// as aimModeApply takes 0 as "Obj." in the list above. Reordering the texts would change what is
// applied.
const char *paramsCenterOrVertex[3] = {"Center", "Vertex", NULL};

// The cells run row by row, two to a row: a heading stands alone on the right above its input,
// while x, y and z have their prompt on the left. The built flag makes a second call harmless.
void aimPanelBuild(paramsPanelDef *panel, aimPanelWidgetsDef *w, const char *title, grCallbackFn callback) {
  if (panel->built) return;
  const paramsCellDef cells[2 * 10] = {
      paramsEmptyCell(),
      paramsPromptCell(&w->objectPrompt, "object :"),
      paramsEmptyCell(),
      paramsComboCell(&w->object, pfAimObject, 100, 20, callback),
      paramsEmptyCell(),
      paramsPromptCell(&w->anchorPrompt, "Anchor :"),
      paramsEmptyCell(),
      paramsComboCell(&w->anchor, pfAimAnchor, 100, 20, callback),
      paramsEmptyCell(),
      paramsPromptCell(&w->vertexPrompt, "#vertex :"),
      paramsEmptyCell(),
      paramsDisplayCell(&w->vertex, pfAimVertex, 80, 20),
      paramsEmptyCell(),
      paramsPromptCell(&w->deltaPrompt, "Delta :"),
      paramsPromptCell(&w->xPrompt, "x:"),
      paramsFloatCell(&w->dx, pfAimDX, 80, 20, callback),
      paramsPromptCell(&w->yPrompt, "y:"),
      paramsFloatCell(&w->dy, pfAimDY, 80, 20, callback),
      paramsPromptCell(&w->zPrompt, "z:"),
      paramsFloatCell(&w->dz, pfAimDZ, 80, 20, callback),
  };
  paramsPanelBuild(panel, title, 2, 10, cells);
  // The anchor shares a static list. The object choice gets none here, because aimPanelFreeNames
  // passes its list to gFree and so it must be a heap block.
  w->anchor.items = paramsCenterOrVertex;
  // paramsDisplayCell takes no callback, so the vertex field, which the user can edit, gets it by
  // hand.
  w->vertex.changeCallback = callback;
}

// Frees the array but not the texts it points to. Clearing the pointer allows a repeated call, as
// this runs both as the panel's registered hook and from paramFreeCamera.
void aimPanelFreeNames(aimPanelWidgetsDef *w) {
  if (w->object.items) gFree((void *)w->object.items);
  w->object.items = NULL;
}

int aimPanelApply(aimPanelWidgetsDef *w, editObj3dDef **pointed, int *vertex, point3dDef *offset) {
  int redraw = 0;
  // A negative index means no choice. The followed object then stays, as it does when the index
  // finds no element.
  editObj3dDef *chosen = w->object.current >= 0 ? (editObj3dDef *)getNthElem(&edit3d.objects, w->object.current) : NULL;
  if (chosen && chosen != *pointed) {
    // Setting the anchor back to the centre sends the code below into its last branch, so a vertex
    // number meant for the old object is not applied to the new one.
    w->anchor.current = 0;
    *pointed = chosen;
    redraw = 1;
  }
  float *delta[3] = {&offset->local.x, &offset->local.y, &offset->local.z};
  const float typed[3] = {w->dx.value, w->dy.value, w->dz.value};
  for (int i = 0; i < 3; i++)
    if (*delta[i] != typed[i]) {
      *delta[i] = typed[i];
      redraw = 1;
    }
  if (w->anchor.current == 1) {
    // A vertex of -1 stands for the centre, so a change of sign means the anchor choice has
    // changed and the panel must follow.
    if (*vertex < 0) redraw = 1;
    long number = strtol(w->vertex.text, NULL, 10);
    long count = *pointed ? (*pointed)->mesh.nbPoints : 0;
    // Tested as a long, before narrowing to int. A mesh of 8 points accepts 0 to 7; with no
    // followed object the count is 0 and every number is refused. Text that is no number reads as
    // 0.
    if (number < 0 || number >= count) {
      snprintf(w->vertex.text, sizeof w->vertex.text, "%d", *vertex);
      redraw = 1;
    } else {
      *vertex = (int)number;
    }
  } else {
    if (*vertex >= 0) redraw = 1;
    *vertex = -1;
  }
  return redraw;
}

int aimModeApply(comboDef *mode, editObj3dDef **pointed) {
  if (mode->current != 0) {
    // Read before the pointer is cleared, so choosing the fixed point again asks for no rebuild.
    int had = *pointed != NULL;
    *pointed = NULL;
    return had;
  }
  if (!edit3d.objects) {
    mode->current = 1;
    return 1;
  }
  if (*pointed) return 0;
  *pointed = (editObj3dDef *)edit3d.objects->element;
  return 1;
}

void aimSetName(char **name, const char *text) {
  // The room is judged by the length of the current name, not by the size of the block: after
  // "Camera" becomes "Cam", setting "Camera" again allocates a new buffer.
  if (*name && strlen(text) <= strlen(*name)) {
    strcpy(*name, text);
    return;
  }
  if (*name) gFree(*name);
  *name = gStrdup(text);
}

/* --- the "Camera" and "Camera Aim" panels --- */

static paramsPanelDef paramsCamera, paramsCameraAim;
static promptDef camNamePrompt, camPosPrompt, camToPrompt, camFovPrompt, camAimPrompt, camXYZPrompts[6];
static inputDef camName;
static ffvalInputDef camX, camY, camZ, camToX, camToY, camToZ, camFov;
static comboDef camAimTo;
static aimPanelWidgetsDef camAim;

/* Builds both heads at once. */
void paramsCameraInit(void) {
  // Registered as the init of both panels, so it can run more than once; each half checks its own
  // built flag.
  if (!paramsCamera.built) {
    grCallbackFn cb = paramsCameraCallback;
    const paramsCellDef cells[2 * 14] = {
        paramsEmptyCell(),
        paramsPromptCell(&camNamePrompt, "name :"),
        paramsEmptyCell(),
        paramsDisplayCell(&camName, pfCamName, 80, 20),
        paramsEmptyCell(),
        paramsPromptCell(&camPosPrompt, "Position :"),
        paramsPromptCell(&camXYZPrompts[0], "x:"),
        paramsFloatCell(&camX, pfCamX, 80, 20, cb),
        paramsPromptCell(&camXYZPrompts[1], "y:"),
        paramsFloatCell(&camY, pfCamY, 80, 20, cb),
        paramsPromptCell(&camXYZPrompts[2], "z:"),
        paramsFloatCell(&camZ, pfCamZ, 80, 20, cb),
        paramsEmptyCell(),
        paramsPromptCell(&camToPrompt, "Point To :"),
        paramsPromptCell(&camXYZPrompts[3], "x:"),
        paramsFloatCell(&camToX, pfCamToX, 80, 20, cb),
        paramsPromptCell(&camXYZPrompts[4], "y:"),
        paramsFloatCell(&camToY, pfCamToY, 80, 20, cb),
        paramsPromptCell(&camXYZPrompts[5], "z:"),
        paramsFloatCell(&camToZ, pfCamToZ, 80, 20, cb),
        paramsEmptyCell(),
        paramsPromptCell(&camFovPrompt, "Field of vw :"),
        paramsEmptyCell(),
        paramsFloatCell(&camFov, pfCamFov, 80, 20, cb),
        paramsEmptyCell(),
        paramsPromptCell(&camAimPrompt, "Aim To :"),
        paramsEmptyCell(),
        paramsComboCell(&camAimTo, pfCamAimTo, 100, 20, cb),
    };
    paramsPanelBuild(&paramsCamera, "Camera", 2, 14, cells);
    camName.changeCallback = cb;
    camAimTo.items = paramsPointTo;
  }
  aimPanelBuild(&paramsCameraAim, &camAim, "Camera Aim", paramsCameraAimCallback);
}

static void freeCameraAimNames(void) { aimPanelFreeNames(&camAim); }

void camera3dRegisterPanels(void) {
  paramsRegisterPanel(pnCamera, &paramsCamera, paramsCameraInit, NULL);
  paramsRegisterPanel(pnCameraAim, &paramsCameraAim, paramsCameraInit, freeCameraAimNames);
}

void paramFreeCamera(void) {
  freeCameraAimNames();
  paramsPanelFree(&paramsCamera);
  paramsPanelFree(&paramsCameraAim);
}

int paramsCameraCallback(grObjDef *) {
  modelerCameraDef *camera = selectedCamera();
  if (!camera) return 1;
  addModelerLogFile("tools: down camera base");
  camera->cameraDef.position.local = vector3d{camX.value, camY.value, camZ.value};
  camera->target.local = vector3d{camToX.value, camToY.value, camToZ.value};
  camera->fov = cameraClampFov(camFov.value);
  // The clamped value is written back into the field, so typing 200 shows 179.
  if (camera->fov != camFov.value) {
    camFov.value = camera->fov;
    camFov.reformat = 1;
    paramsAskRedraw();
  }
  aimSetName(&camera->name, camName.text);
  int redraw = aimModeApply(&camAimTo, &camera->pointedObj);
  // Runs after the position, target, field of view and followed object are all set, and before the
  // rebuild.
  updateModelerCamera(camera);
  if (redraw) paramsRebuild();
  modelerRedraw();
  return 1;
}

int paramsCameraAimCallback(grObjDef *) {
  modelerCameraDef *camera = selectedCamera();
  if (!camera) return 1;
  addModelerLogFile("tools: down camera point to");
  int redraw = aimPanelApply(&camAim, &camera->pointedObj, &camera->pointedVertex, &camera->pointOffset);
  updateModelerCamera(camera);
  if (redraw) paramsRebuild();
  modelerRedraw();
  return 1;
}
