/* The modeller's start-up and shutdown: the installation folder and "modeler.rc", the settings read at start, the
 * cursors, the edit state's start values, the program hooks of the lower layers, and the freeing of everything at the
 * end. */
#include "modstart.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "3dedanim.h"
#include "3dedblob.h"
#include "3dedcalls.h"
#include "3dedcam.h"
#include "3dedcurv.h"
#include "3deddefo.h"
#include "3deddraw.h"
#include "3dededge.h"
#include "3dedfacs.h"
#include "3dedffe.h"
#include "3dedik.h"
#include "3dedlit.h"
#include "3dedmiro.h"
#include "3dedmorp.h"
#include "3dedobj.h"
#include "3dedpatc.h"
#include "3dedplan.h"
#include "3dedptxt.h"
#include "3dedvtx.h"
#include "3dmatraw.h"
#include "3dmatw.h"
#include "3dmdanim.h"
#include "3dmdcurv.h"
#include "3dmdblob.h"
#include "3dmddefo.h"
#include "3dmdedge.h"
#include "3dmdface.h"
#include "3dmdmiro.h"
#include "3dmdpatc.h"
#include "3dmdmorp.h"
#include "3dmdplan.h"
#include "3dmdptxt.h"
#include "3dmdtobj.h"
#include "3dmdtool.h"
#include "3dmdview.h"
#include "3dmdvtx.h"
#include "3drender.h"
#include "action3dwin.h"
#include "animwin.h"
#include "askstring.h"
#include "color.h"
#include "curvewin.h"
#include "dlgparts.h"
#include "edit3d.h"
#include "gr_selec.h"
#include "hfieldwin.h"
#include "modcmd.h"
#include "modimages.h"
#include "modlog.h"
#include "modscript.h"
#include "modredraw.h"
#include "modtoolicons.h"
#include "params3d.h"
#include "rtwin.h"
#include "undo3d.h"
#include "view3dtool.h"
#include "txtlstw.h"
#include "win3d.h"
#include "zkbe_main.h"
#include "zkmem.h"
#include "zksys.h"
#include "wholefile.h"

/* atox, modelerSettingText and modelerSettingImage are the tool frame's. */

int modelerFlagValue(const char *text) { return text && (!strcmp(text, "true") || !strcmp(text, "TRUE")); }

/* --- settings --- */

/* A setting of table as text, null when absent. */
static const char *tableText(resourceTableDef *table, const char *key) {
  // A null table is treated like a table without the key, which is how modelerReadStartSettings
  // yields every default for a null table.
  resourceDef *r = table ? resourceTableGetElem(table, key) : NULL;
  // A key that is present but has no text gives "", not null. The number readers below then see 0
  // instead of their default, and it is the caller's range that corrects it.
  return r ? (r->text ? r->text : "") : NULL;
}

// The default stands in just for an absent key. Text that is no number reads as 0 through atoi, so
// an icon size of "big" becomes 0 here and is raised to 16 by the caller.
static int tableInt(resourceTableDef *table, const char *key, int standard) {
  const char *text = tableText(table, key);
  return text ? atoi(text) : standard;
}

// Follows the same rule as tableInt: an absent key gives the default, unreadable text gives 0.
static float tableFloat(resourceTableDef *table, const char *key, float standard) {
  const char *text = tableText(table, key);
  return text ? (float)atof(text) : standard;
}

/* The smallest main window and spline resolution the program accepts: a
   smaller window leaves its panels no room, and a tube or a swept curve of
   fewer than three sides has no inside (the configuration window keeps the
   same bound). */
#define MIN_WINDOW_WIDTH 320
#define MIN_WINDOW_HEIGHT 240
#define MIN_SPLINE_RES 3

// Works on the table alone and writes nothing but out, so it can run before the edit state is
// filled. modelerStart hands the result to applySettings and takes the view count and the window
// size from it directly.
void modelerReadStartSettings(resourceTableDef *table, modelerStartSettingsDef *out) {
  int views = tableInt(table, "startNbViews", 4);
  // Anything but 1 means four views: 2, 0 or unreadable text all give 4.
  out->nbViews = views == 1 ? 1 : 4;
  out->width = tableInt(table, "startWindowWidth", WIN3D_START_WIDTH);
  out->height = tableInt(table, "startWindowHeight", WIN3D_START_HEIGHT);
  // The lower bounds are applied after reading, so a width of 100, or an empty text read as 0,
  // becomes 320.
  if (out->width < MIN_WINDOW_WIDTH) out->width = MIN_WINDOW_WIDTH;
  if (out->height < MIN_WINDOW_HEIGHT) out->height = MIN_WINDOW_HEIGHT;
  out->iconSize = tableInt(table, "startIconSize", 32);
  // Both ends are bounded: 64 becomes 32, 8 becomes 16, and 24 stays.
  if (out->iconSize > 32) out->iconSize = 32;
  if (out->iconSize < 16) out->iconSize = 16;
  // An absent flag is null and reads as off. So does any spelling other than the two accepted
  // ones, such as "1" or "True".
  out->hideShortcut = modelerFlagValue(tableText(table, "startHideShortcut"));
  out->grid3d = modelerFlagValue(tableText(table, "start3dGrid"));
  out->grid3dStep = tableFloat(table, "grid3dStep", 1.0f);
  out->grid3dSize = tableFloat(table, "grid3dSize", 50.0f);
  out->splineRes = tableInt(table, "startSplineRes", 12);
  if (out->splineRes < MIN_SPLINE_RES) out->splineRes = MIN_SPLINE_RES;
  out->boxWidth = tableInt(table, "selBoxSize", 3);
  if (out->boxWidth < 1) out->boxWidth = 1;
  out->gridStepX = tableFloat(table, "startXGridStep", 0.1f);
  out->gridStepY = tableFloat(table, "startYGridStep", 0.1f);
  out->gridStepZ = tableFloat(table, "startZGridStep", 0.1f);
}

const char *modelerInstallDir(void) {
  // An empty value counts as unset. Otherwise the settings path would start at the root, as
  // "/rc/modeler.rc".
  const char *dir = zkGetEnv("Trelliant", "dir");
  return dir && *dir ? dir : NULL;
}

// May be called again: the previous table and path are released before the new ones are stored.
// Whatever happens, edit3dResource ends as a table and not as null, so later lookups simply find
// no key.
int modelerOpenSettings(void) {
  const char *dir = modelerInstallDir();
  char path[4096];
  int n;
  if (dir) {
    n = snprintf(path, sizeof path, "%s/rc/modeler.rc", dir);
  } else {
    // The text from currentDir belongs to this function and is freed once the path is built; "."
    // replaces it when there is none.
    char *here = currentDir();
    n = snprintf(path, sizeof path, "%s/modeler.rc", here ? here : ".");
    if (here) gFree(here);
  }
  // snprintf returns the length it needed, so a result of 4096 or more means that the path was
  // cut. A cut path could name another file, and is therefore handled as if no file had opened.
  FILE *file = n > 0 && n < (int)sizeof path ? openRegularFileWithin(path, RC_FILE_LIMIT, "settings file") : NULL;
  if (edit3dResource) freeResourceTable(edit3dResource);
  if (edit3d.rcFile) gFree(edit3d.rcFile);
  edit3d.rcFile = NULL;
  if (!file) {
    edit3dResource = newResourceTable(512);
    // The folder changes only after the attempt to open, because a relative installation folder in
    // path is resolved against the folder the program was started in.
    if (dir) changeDir(dir);
    return 0;
  }
  // The open handle served as the test that the file can be read; the table is loaded by path, so
  // the handle is closed first.
  fclose(file);
  edit3dResource = loadResourceTableFile(path, 512);
  edit3d.rcFile = gStrdup(path);
  if (dir) changeDir(dir);
  return 1;
}

/* --- cursors --- */

cursorDef *defaultCursor, *moveCursor, *rotateCursor, *scaleCursor, *modelerCursor;

/* Cursor settings in start-up order: image key, hot spot keys, global,
   built-in. */
typedef struct {
  const char *image, *hotX, *hotY;
  // The address of the global, so that one loop can fill, and another empty, the five separate
  // cursor variables.
  cursorDef **global;
  modelerCursorId builtin;
} cursorSettingDef;
static const cursorSettingDef cursorSettings[cursorCount] = {
    {"cursorViewBmp", "cursorViewXSpot", "cursorViewYSpot", &defaultCursor, cursorView},
    {"cursorMoveBmp", "cursorMoveXSpot", "cursorMoveYSpot", &moveCursor, cursorMove},
    {"cursorRotateBmp", "cursorRotateXSpot", "cursorRotateYSpot", &rotateCursor, cursorRotate},
    {"cursorScaleBmp", "cursorScaleXSpot", "cursorScaleYSpot", &scaleCursor, cursorScale},
    {"cursorDefaultBmp", "cursorDefaultXSpot", "cursorDefaultYSpot", &modelerCursor, cursorDefault},
};

static void showCursor(const cursorDef *c) { setAppCursor(c->hotX, c->hotY, c->transparency, c->image); }

// Each cursor comes from its settings image when that loads and converts, and otherwise from the
// built-in set. It asks for settings, so it runs after modelerOpenSettings.
static void loadCursors(void) {
  for (int i = 0; i < cursorCount; i++) {
    const cursorSettingDef *c = &cursorSettings[i];
    rasterDef *image = modelerSettingImage(c->image);
    cursorDef *cursor = image ? rasterToCursor(image) : NULL;
    if (cursor) {
      // Hot spot settings apply to a settings image alone; a built-in cursor keeps its own. Each
      // coordinate is independent, so giving just the x leaves y as rasterToCursor set it.
      const char *x = modelerSettingText(c->hotX), *y = modelerSettingText(c->hotY);
      if (x) cursor->hotX = atoi(x);
      if (y) cursor->hotY = atoi(y);
    }
    *c->global = cursor ? cursor : modelerBuiltinCursor(c->builtin);
  }
  showCursor(modelerCursor);
}

static void freeCursors(void) {
  for (int i = 0; i < cursorCount; i++) {
    const cursorSettingDef *c = &cursorSettings[i];
    // Built-in cursors are recognised by their address and are not freed. The global is cleared in
    // either case, after which setCursorHook ignores its number.
    if (*c->global && *c->global != modelerBuiltinCursor(c->builtin)) gFree(*c->global);
    *c->global = NULL;
  }
}

/* --- hooks --- */

static void updateHook(void) { modeler3dUpdate(); }

/* Progress of a long operation in the state bar; a total below 1 puts the
   message back. Nothing is served meanwhile: the operation keeps the logic
   thread until it ends. */
static void stateBarProgress(const char *label, int current, int total) {
  // The label is kept as a pointer, not copied, so its text must stay valid for as long as the bar
  // may draw it.
  exStateBarDef *bar = modelerGetStateBar();
  bar->progressText = label;
  bar->current = current;
  bar->total = total;
  // Before the main window opens the values are just stored, since there is nothing to draw on.
  if (!win3d.window.isOpen) return;
  exStateBarUpdate(bar);
  waitRedrawEvent(-1);
}

// The lower layers call hooks without arguments, while these menu callbacks expect the calling
// item; the wrappers pass null for it.
static void redrawHook(void) { modeler3dRedraw(); }
static int oneViewHook(void) { return modeler1ViewCallback(NULL); }
static int fourStdViewsHook(void) { return modeler4StdViewCallback(NULL); }

/* The application's cursor from one of the cursor globals (by the edit
   state's cursor numbers); unknown numbers change nothing. */
static void setCursorHook(int cursor) {
  // The array is built on each call because the globals are filled at run time. Its order differs
  // from cursorSettings: here scale is 3 and rotate is 4.
  cursorDef *const byNumber[] = {defaultCursor, modelerCursor, moveCursor, scaleCursor, rotateCursor};
  static_assert(
      CURSOR_DEFAULT == 0 && CURSOR_MODELER == 1 && CURSOR_MOVE == 2 && CURSOR_SCALE == 3 && CURSOR_ROTATE == 4,
      "cursor numbers index byNumber");
  // The null test covers calls before loadCursors and after freeCursors.
  if (cursor >= 0 && cursor < (int)(sizeof byNumber / sizeof byNumber[0]) && byNumber[cursor])
    showCursor(byNumber[cursor]);
}

static int translateEnter(void) { return translate3dCallback(NULL); }
static int rotateEnter(void) { return rotate3dCallback(NULL); }
static int scaleEnter(void) { return scale3dCallback(NULL); }

/* The projector tools' highlight of an entry (from 1) of the function
   toolbox. */
static void highlightFuncTool(int entry) {
  // Entries count from 1 and the toolbox from 0, so entry 3 selects index 2. Only the highlight
  // changes and is drawn; no tool is started.
  toolGrpDef *box = modeler3dGetFuncObj();
  if (entry < 1 || entry > box->nbTools) return;
  box->selected = entry - 1;
  objDraw(box);
}

/* The play loop's status text in the Info frame, and its event pump. */
static void showPlayStatus(const char *text) { modeler3dEdit(0, text); }
static void pumpPendingEvents(void) { waitEvent(0); }

// Connects the lower layers to windows and tools they do not include themselves. modelerStart
// calls it before the view tools register and before the main window is built, so those steps
// already find the hooks filled.
static void fillHooks(void) {
  edit3dHooks.changeActionCallback = changeActionCallback;
  edit3dHooks.modeler3dUpdate = updateHook;
  edit3dHooks.edit3dFirstFunc = modelerFirstFunc;
  edit3dHooks.stateBarProgress = stateBarProgress;
  edit3dHooks.displayWarningMsg = displayWarningMsg;
  edit3dHooks.selectWinOpen = selectWinOpen;
  edit3dHooks.modeler3dRedraw = redrawHook;
  edit3dHooks.modeler1ViewCallback = oneViewHook;
  edit3dHooks.modeler4StdViewCallback = fourStdViewsHook;
  edit3dHooks.setCursor = setCursorHook;
  edit3dHooks.modelerObjUpdateTxtProj = modelerObjUpdateTxtProj;
  paramsHooks.rawMaterialWinOpen = rawMaterialWinOpen;
  face3dHooks.materialWinOpen = materialWinOpen;
  textureProj3dHooks.textureListWinOpen = textureListWinOpen;
  dlgTextureListWinOpen = textureListWinOpen;
  textureProj3dHooks.highlightTool = highlightFuncTool;
  paramsHooks.textureProjectorUpdate = modeler3dTextureProjectorUpdate;
  paramsHooks.morphTargetInit = paramsMorphTargetInit;
  paramsHooks.morphTargetAddToParams = paramsMorphTargetAddToParams;
  paramsHooks.morphTargetUpdate = paramsMorphTargetUpdate;
  paramsHooks.skeletonAnimInit = paramsSkeletonAnimInit;
  paramsHooks.skeletonAnimAddToParams = paramsSkeletonAnimAddToParams;
  paramsHooks.skeletonAnimUpdate = paramsSkeletonAnimUpdate;
  paramsHooks.shapeExtention = shapeExtention;
  paramsHooks.vertexScaleFactor = ed3ddrawVertexScaleGetFactor;
  paramsHooks.blobSelectedPoint = ed3dblobGetSelectedPoint;
  anim3dHooks.showStatus = showPlayStatus;
  anim3dHooks.pumpEvents = pumpPendingEvents;
  paramsFrameHooks.win3dSetParams = win3dSetParams;
  paramsFrameHooks.win3dUpdateParams = win3dUpdateParams;
  ed3dToolCalls.translate3dCallback = translateEnter;
  ed3dToolCalls.rotate3dCallback = rotateEnter;
  ed3dToolCalls.scale3dCallback = scaleEnter;
  fillEd3dToolCalls();
}

/* The views' tools: each module registers its handlers and overlays. */
static void registerViewTools(void) {
  ed3ddrawObjRegister();
  ed3ddrawCamRegister();
  ed3ddrawLightRegister();
  ed3ddrawFacsRegister();
  ed3ddrawPlanRegister();
  ed3ddrawVtxRegister();
  ed3ddrawEdgeRegister();
  ed3ddrawFfeRegister();
  ed3ddrawMiroRegister();
  ed3ddrawBlobRegister();
  ed3ddrawAnimRegister();
  ed3ddrawIkRegister();
  ed3ddrawPatchRegister();
  ed3ddrawDefoRegister();
  ed3ddrawPtxtRegister();
  ed3ddrawMorpRegister();
  ed3ddrawCurvRegister();
}

/* --- the edit state --- */

static void setVector(vector3d *v, float x, float y, float z) {
  v->x = x;
  v->y = y;
  v->z = z;
}

// The scene at start: a camera at z 150 and a light at z 200, the camera looking along negative z
// to the origin. The camera is updated once its vectors and field of view are all set.
static void startScene(void) {
  modelerCameraDef *camera = newModelerCamera();
  camera->name = gStrdup("Camera00");
  setVector(&camera->cameraDef.position.local, 0, 0, 150);
  setVector(&camera->cameraDef.direction.local, 0, 0, -1);
  setVector(&camera->cameraDef.up.local, 0, 1, 0);
  camera->fov = 80;
  updateModelerCamera(camera);
  addElem(&edit3d.cameras, camera);

  modelerLightDef *light = newModelerLight();
  light->name = gStrdup("Light00");
  setVector(&light->lightDef.position.local, 0, 0, 200);
  addElem(&edit3d.lights, light);

  setVector(&edit3d.viewCamera.position.local, 0, 0, 150);
  setVector(&edit3d.viewCamera.direction.local, 0, 0, -1);
  edit3d.objects = NULL;
  // The two default materials are globals, and the list holds their addresses rather than
  // allocated copies. Code that frees the list's materials must leave these two alone.
  addElem(&edit3d.materials, &defaultMat);
  addElem(&edit3d.materials, &defaultSmoothMat);
  edit3d.textures = NULL;
  edit3d.objectCounter = 0;
}

// Needs ed3ddrawDefaultColors to have run, for a view colour without a setting is left at its
// default here.
static void applySettings(const modelerStartSettingsDef *s) {
  edit3d.iconSize = s->iconSize;
  edit3d.hideShortcut = (unsigned char)s->hideShortcut;
  edit3d.grid3d = (unsigned char)s->grid3d;
  edit3d.grid3dStep = s->grid3dStep;
  edit3d.grid3dSize = s->grid3dSize;
  for (int i = 0; i < ed3dNbViewColors; i++) {
    const char *value = modelerSettingText(ed3dViewColors[i].name);
    if (value) *ed3dViewColors[i].color = rgbToColor(atox(value));
  }
  edit3d.splineRes = s->splineRes;
  boxWidth = s->boxWidth;
  edit3d.gridStepX = s->gridStepX;
  edit3d.gridStepY = s->gridStepY;
  edit3d.gridStepZ = s->gridStepZ;
}

// The job borrows the view camera by address, so it follows later changes of the view. The edit
// state keeps the job until modelerStop frees it.
static void startRayTrace(void) {
  rayTraceDef *job = newRayTrace();
  job->raster = newRaster(320, 200, 0);
  job->camera = &edit3d.viewCamera;
  job->focal = 2.0f;
  job->maxDepth = 5;
  job->progress = rayProcessWinUpdate;
  edit3d.rayTrace = job;
}

// The order matters: settings come before cursors and colours, hooks and tools before the window,
// and the window before scripts, icons and the first action.
int modelerStart(void) {
  const char *dev = getenv("ZKDEV");
  // Only the exact text "TRUE" turns this on, unlike modelerFlagValue, which accepts "true" as
  // well.
  edit3d.devMode = dev && !strcmp(dev, "TRUE");
  // The result can be ignored: failure leaves an empty table and a null rcFile, and rcFile is
  // tested once the window is open.
  modelerOpenSettings();
  modelerStartSettingsDef settings;
  modelerReadStartSettings(edit3dResource, &settings);
  loadCursors();
  ed3ddrawDefaultColors();
  startScene();
  applySettings(&settings);
  edit3d.keyframe = NULL;
  edit3d.animObj = NULL;
  // An index of -1 means that no sequence and no key frame is current; the object list rejects
  // negative indices.
  edit3d.sequenceIndex = edit3d.keyframeIndex = -1;
  edit3d.fileName = NULL;
  edit3d.drawDepth = 32;
  edit3d.action = actionObjSelect;
  edit3d.selectKind = selKindObject;
  startRayTrace();
  fillHooks();
  registerViewTools();
  obj3dInitTools();
  selFace3dInitTools();
  face3dInitTools();
  edge3dInitTools();
  vertex3dInitTools();
  cameraInitTools();
  lightInitTools();
  miror3dInitTools();
  blobInitTools();
  deformer3dInitTools();
  modif3dInitTools();
  patch3dInitTools();
  viewInitTools();
  textureProjInitTools();
  morphInitTools();
  anim3dInitTools();
  curveInitTools();

  lib3dInit(NULL);
  win3dInit();
  // win3dInit has built all the views, so a one-view start removes those from index 1 up and keeps
  // view 0, which also takes the focus below.
  if (settings.nbViews == 1) {
    for (int v = 1; v < WIN3D_NB_VIEWS; v++) delObject(&win3d.window, &win3d.views[v]);
    win3d.nbViews = 1;
    win3d.layout = 0;
  }
  // The views are laid out for the chosen size before the window opens with that same size.
  win3dResize(settings.width, settings.height);
  win3d.window.keyFn = win3dShortcut;
  win3d.window.resizeFn = win3dResizeFn;
  int id = addWindow(&win3d.window, CENTERED, CENTERED, "Trelliant", settings.width, settings.height);
  if (!edit3d.rcFile)
    displayWarningMsg("Trelliant Warning", "The setting of the environment variable TRELLIANT_DIR is not correct.",
                      "Ok", NULL, NULL);
  modelerScriptsStart();
  // Follows the scripts so that a tool table they register is found too; a table registered later
  // would keep its text labels.
  modelerAttachToolIcons();
  setFocus(&win3d.window, &win3d.views[0]);
  ed3dFocusView = &win3d.views[0];
  // Applies the action stored above, now that the window, hooks and tool tables it may use exist.
  changeActionCallback();
  initModelerLogFile();
  /* the scene as started is nothing to save */
  modeler3dDocumentKept();
  return id;
}

int modelerStop(void) {
  /* scripts may still look at the scene while they close */
  modelerScriptsStop();
  // The actions count from 0, so -1 matches none of them while the tools' data is released.
  edit3d.action = -1;
  win3dFreeAllocatedAction();
  freeCursors();
  paramsSkeletonAnimFree();
  freeParams();
  /* the pose being edited and the copied pose are the edit state's own */
  freeKeyframe(edit3d.keyframe);
  freeKeyframe(edit3d.keyframeCopy);
  // Pointers are cleared after each release, so that later steps of the shutdown do not meet freed
  // data.
  edit3d.keyframe = edit3d.keyframeCopy = NULL;
  edit3dFreeScene(&edit3d);
  edit3dUndoEmpty();
  edit3dFreeCopy();
  freeShape2dSet(edit3d.shapeSet);
  freeCurve3d(edit3d.curve3d);
  edit3d.shapeSet = NULL;
  edit3d.currentShape = NULL;
  edit3d.curve3d = NULL;
  if (edit3d.planBuffer) gFree(edit3d.planBuffer);
  edit3d.planBuffer = NULL;

  // Both can be null here: the scene may never have got a file name, and the settings may have had
  // no file.
  if (edit3d.fileName) gFree(edit3d.fileName);
  if (edit3d.rcFile) gFree(edit3d.rcFile);
  edit3d.fileName = edit3d.rcFile = NULL;
  freeRayTrace(edit3d.rayTrace);
  edit3d.rayTrace = NULL;
  cleanWindow(&win3d.window);
  win3dFree();
  modeler3dForgetDerived();
  freeGraphobj();
  lib3dClean();
  animWinFree();
  curveEditWinFree();
  heightfieldWinFree();
  closeModelerLogFile();
  // The settings table was the first thing made at start-up and is the last one released.
  freeResourceTable(edit3dResource);
  edit3dResource = NULL;
  return 0;
}
