/* The 3D preview widget: its record, the view matrix and its turns, the rendering through the software renderer, its
 * events and the "view" window. */
#include "view3d.h"

#include <math.h>
#include <string.h>

#include "3drender.h"
#include "askstring.h"
#include "gr_files.h"
#include "grbutton.h"
#include "grframe.h"
#include "pcx.h"
#include "util.h"
#include "zkbe_main.h"
#include "zkmem.h"

/* The pointer position of the drag in progress, shared by all previews;
   -1, -1 when none. */
static int lastX = -1, lastY = -1;

// The cast checks nothing: the object must be a grUserDef whose data is a view3dDef.
static view3dDef *dataOf(grObjDef *object) { return (view3dDef *)((grUserDef *)object)->data; }

view3dObjDef *newDebugView3dObj(const grObjDef *head, const vector3d *eye, const vector3d *direction, const char *file,
                                int line) {
  if (!head) return NULL;
  view3dObjDef *object = (view3dObjDef *)gDebugMalloc((int)sizeof *object, file, line);
  *object = view3dObjDef();
  *(grObjDef *)object = *head;
  object->type = grUser;
  view3dDef *view = (view3dDef *)gDebugMalloc((int)sizeof *view, file, line);
  *view = view3dDef();
  // view3dResetMatrix returns early when the eye or the direction is null; the unit matrix set
  // here is then what the preview keeps.
  matrixSetUnit(&view->viewMatrix);
  view->drawType = VIEW3D_TEXTURED;
  view->work = newDebugRaster(head->width > 0 ? head->width : 1, head->height > 0 ? head->height : 1, 0, file, line);
  object->data = view;
  object->drawFn = view3dDraw;
  object->eventFn = view3dEvent;
  // Comes after the data is attached, since view3dResetMatrix finds the record through the object.
  view3dResetMatrix(object, eye, direction);
  return object;
}

void freeView3dObj(view3dObjDef *object) {
  if (!object) return;
  view3dDef *view = (view3dDef *)object->data;
  // The contents are released before the record, which holds the pointers to them.
  freeView3d(view);
  gFree(view);
  gFree(object);
}

void freeView3d(view3dDef *view) {
  if (!view) return;
  freeList(&view->lights);
  freeList(&view->objects);
  if (view->background) freeRaster(view->background);
  view->background = NULL;
  if (view->work) freeRaster(view->work);
  view->work = NULL;
  if (view->screenImage) freeImage(view->screenImage);
  view->screenImage = 0;
}

// The rows are the view's axes, so a world point times this matrix gives its place as seen from
// the eye. Eye (0, 0, 150) and direction (0, 0, -1) give up (0, 1, 0), x (-1, 0, 0) and a last row
// (0, 0, -1, 150): the world origin lies 150 in front of the eye.
void view3dLookMatrix(matrix3d *m, const vector3d *eye, const vector3d *direction) {
  vector3d up = {0, 1, 0}, x;
  // The up vector is perpendicular to the direction, as -d.z * d.y + d.y * d.z is 0. A direction
  // along x would make it a zero vector, which has no length to normalise, so (0, 1, 0) stays.
  if (direction->z != 0 || direction->y != 0) {
    up = {0, -direction->z, direction->y};
    vectorNorm(&up);
  }
  vectorCross(&x, &up, direction);
  const vector3d *rows[3] = {&x, &up, direction};
  for (int i = 0; i < 3; i++) {
    m->m[i][0] = rows[i]->x;
    m->m[i][1] = rows[i]->y;
    m->m[i][2] = rows[i]->z;
    m->m[i][3] = -vectorDot(eye, rows[i]);
  }
}

void view3dResetMatrix(grObjDef *object, const vector3d *eye, const vector3d *direction) {
  view3dDef *view = dataOf(object);
  if (!view || !eye || !direction) return;
  view->homeEye = *eye;
  view->homeDirection = *direction;
  view3dLookMatrix(&view->viewMatrix, eye, direction);
}

void view3dComputeBarycenter(const view3dDef *view, point3d *center) {
  vectorZero(center);
  int n = 0;
  for (listDef *l = view->objects; l; l = l->next) {
    const obj3dDef *object = (const obj3dDef *)l->element;
    if (!object) continue;
    vectorAdd(center, center, &object->sphereCentres[0].local);
    n++;
  }
  // Without meshes the centre stays zero, and for one mesh the sum is already the mean, so the
  // division is only needed from two on. Null elements were not counted.
  if (n >= 2) vectorScale(center, 1.0f / (float)n);
}

void view3dTurn(view3dDef *view, int axis, int degrees, const point3d *center) {
  if (axis < 0 || axis > 2) return;
  // The axis is read from the current view matrix, so a turn follows the axes as the user sees
  // them and not the world's.
  vector3d along = {view->viewMatrix.m[axis][0], view->viewMatrix.m[axis][1], view->viewMatrix.m[axis][2]};
  matrix3d toOrigin = matrixUnit, rotation, back = matrixUnit, first, motion, turned;
  toOrigin.m[0][3] = -center->x;
  toOrigin.m[1][3] = -center->y;
  toOrigin.m[2][3] = -center->z;
  back.m[0][3] = center->x;
  back.m[1][3] = center->y;
  back.m[2][3] = center->z;
  axeRotate(&along, degrees, &rotation);
  // Points are shifted so that the centre is the origin, turned, shifted back and then put through
  // the old view. The centre itself is left where it was by the motion and so keeps its place in
  // the picture.
  matrix4x4Mul(&first, &toOrigin, &rotation);
  matrix4x4Mul(&motion, &first, &back);
  matrix4x4Mul(&turned, &motion, &view->viewMatrix);
  // The next turn takes its axis from this stored matrix, so rounding errors would carry over from
  // turn to turn; matrixNorm is applied before the result is kept.
  view->viewMatrix = *matrixNorm(&turned);
}

void view3dRender(view3dDef *view) {
  rasterDef *work = view->work;
  if (!work) return;
  int count = work->width * work->height;
  // The background is copied as one block, which is only valid when both rasters have the same
  // size. Any other size falls back to the plain colour.
  if (view->background && view->background->width == work->width && view->background->height == work->height)
    memcpy(work->pixels, view->background->pixels, (size_t)count * sizeof(int));
  else
    fillRaster(work, view->backgroundColor);
  lib3dSetRaster(work);
  lib3dSetWorldToView(&view->viewMatrix);
  lib3dRemoveLights();
  if (view->lights && view->lights->element) {
    lib3dAddLight((const light3dDef *)view->lights->element);
  } else {
    light3dDef light = light3dDef();
    light.intensity = 1.0f;
    light.red = light.green = light.blue = 255;
    // The inverse of the view matrix leads from view to world space, and its translation column is
    // the eye's position: for the home view of view3dWinOpen, (0, 0, 150).
    matrix3d toWorld = view->viewMatrix;
    invertTransform(&toWorld);
    light.position.local = {toWorld.m[0][3], toWorld.m[1][3], toWorld.m[2][3]};
    lib3dAddLight(&light);
  }
  lib3dRemoveObjects();
  for (listDef *l = view->objects; l; l = l->next) {
    obj3dDef *object = (obj3dDef *)l->element;
    if (!object) continue;
    obj3dSwitchDrawFuncs(object, 4);
    // The unit matrix leaves each mesh in its own frame, which is why view3dComputeBarycenter can
    // average the local sphere centres directly.
    lib3dAddObject(object, &matrixUnit);
  }
  // Twice the larger side: a 400 x 400 raster gives 800, a 120 x 120 one 240.
  lib3dSetFov(2.0f * (float)(work->width > work->height ? work->width : work->height));
  if (view->drawType == VIEW3D_FLAT)
    lib3dProcessFlatRgb();
  else if (view->drawType == VIEW3D_EDGES)
    lib3dProcessBorderRgb(view->backgroundColor, 0xFFFF00, 0);
  else
    lib3dProcessRgb();
  // The renderer must not keep pointing at the work raster, which freeView3d may free later.
  lib3dSetRaster(NULL);
}

void view3dDraw(grObjDef *object) {
  view3dDef *view = dataOf(object);
  if (!view || !view->work) return;
  // Rendering comes before grDrawBegin, so the work raster is up to date even when the window
  // can't be drawn.
  view3dRender(view);
  if (!grDrawBegin(object)) return;
  // The former image is released only now that a new one is about to take its place; the last one
  // stays until freeView3d.
  if (view->screenImage) freeImage(view->screenImage);
  view->screenImage = rasterToImageQuick(view->work);
  putImage(view->screenImage, object->x, object->y);
  grDrawEnd(object);
}

/* The names saveRaster writes by suffix; any other is written as PCX, the
   preview's own format. */
static int knownSuffix(const char *path) {
  // Room for 7 characters and the end mark, while the longest known suffix, ".tiff", has 5.
  char suffix[8];
  strCopyBounded(suffix, fileSuffix(path), sizeof suffix);
  strToLower(suffix);
  static const char *const known[] = {".tga", ".bmp", ".jpg", ".tif", ".tiff", ".pcx"};
  for (const char *k : known)
    if (strcmp(suffix, k) == 0) return 1;
  return 0;
}

// Writes the work raster as last rendered, without rendering again. A name such as "shot.png"
// keeps its suffix but gets PCX contents.
int view3dSavePicture(const view3dDef *view, const char *path) {
  if (!view || !view->work || !path || !*path) return 0;
  if (knownSuffix(path)) return saveRaster(view->work, path);
  return writePcxFile(view->work, path);
}

static int keyEvent(grObjDef *object, view3dDef *view, int key) {
  static const struct {
    // 355 is a turn of 5 degrees the other way, written as a positive angle.
    int key, axis, degrees;
  } turns[] = {{grKeyRight, 1, 355}, {grKeyLeft, 1, 5},   {grKeyUp, 0, 5},
               {grKeyDown, 0, 355},  {grKeyPageUp, 2, 5}, {grKeyPageDown, 2, 355}};
  for (const auto &t : turns) {
    if (t.key != key) continue;
    point3d center;
    view3dComputeBarycenter(view, &center);
    view3dTurn(view, t.axis, t.degrees, &center);
    view3dDraw(object);
    return 1;
  }
  float step = shiftHeld() ? 10.0f : 1.0f;
  if (key == '+' || key == '-') {
    // This element is the world origin's depth in the view. From 150, "+" gives 149, or 140 with
    // shift held, which brings the scene nearer.
    view->viewMatrix.m[2][3] += key == '+' ? -step : step;
  } else if (key == 'c' || key == 'C') {
    // view3dResetMatrix writes these same home fields, so it is handed copies.
    vector3d eye = view->homeEye, direction = view->homeDirection;
    view3dResetMatrix(object, &eye, &direction);
  } else if (key == 's' || key == 'S') {
    const char *path = selectFileFiltered("*.jpg", 0);
    // A null or empty path counts as no choice: nothing is written and no warning appears.
    if (path && *path && !view3dSavePicture(view, path))
      displayWarningMsg("Save", "Can't write the picture", "Ok", NULL, NULL);
    return 1;
  } else {
    return 1;
  }
  view3dDraw(object);
  return 1;
}

int view3dEvent(int type, int x, int y, int key, grObjDef *object) {
  view3dDef *view = dataOf(object);
  if (!view) return 1;
  switch (type) {
    case grEvButton2Up: {
      int chosen = displayWarningMsg("Draw Type", "Choose the display type :", "Textured", "Flat shaded", "Edges");
      // The answers count from 1 in the order of the buttons, the draw types from 0. An answer
      // below 1 keeps the current type.
      if (chosen >= 1) view->drawType = chosen - 1;
      view3dDraw(object);
      break;
    }
    case grEvKey: return keyEvent(object, view, key);
    case grEvButtonDown:
      lastX = x;
      lastY = y;
      break;
    case grEvButtonUp: lastX = lastY = -1; break;
    case grEvDrag: {
      // Without a button press before it, a drag has no start to measure from and is ignored.
      if (lastX == -1 && lastY == -1) break;
      point3d center;
      view3dComputeBarycenter(view, &center);
      // A negative difference is lifted by 360: from 10 to 12 gives 358 degrees, from 10 to 8
      // gives 2. An unchanged coordinate causes no turn.
      if (y != lastY) view3dTurn(view, 0, lastY - y + (y >= lastY ? 360 : 0), &center);
      if (x != lastX) view3dTurn(view, 1, lastX - x + (x >= lastX ? 360 : 0), &center);
      lastX = x;
      lastY = y;
      view3dDraw(object);
      break;
    }
    default: break;
  }
  return 1;
}

/* ---- The "view" window ---- */

static grWindowDef viewWindow;
static buttonDef viewOk;

static int viewOkCallback(grObjDef *) {
  rmWindow(viewWindow.id);
  return 0;
}

/* The list's elements into a new list in the same order. */
static listDef *copyOfList(listDef *list) {
  listDef *copy = NULL;
  for (listDef *l = list; l; l = l->next) addElem(&copy, l->element);
  // addElem puts each element in front, so A, B, C was collected as C, B, A and has to be turned
  // round.
  invertList(&copy);
  return copy;
}

void view3dWinOpen(listDef *objects, listDef *lights) {
  grObjDef head = grObjDef();
  head.owner = &viewWindow;
  head.x = head.y = 10;
  head.width = head.height = 400;
  vector3d eye = {0, 0, 150}, direction = {0, 0, -1};
  view3dObjDef *preview = newView3dObj(&head, &eye, &direction);
  view3dDef *view = (view3dDef *)preview->data;
  // The preview frees the nodes of its lists, so it gets copies and the caller's lists stay whole.
  view->objects = copyOfList(objects);
  view->lights = copyOfList(lights);
  viewOk = buttonDef();
  viewOk.type = grButton;
  viewOk.owner = &viewWindow;
  viewOk.x = 10;
  viewOk.y = 420;
  viewOk.width = 70;
  viewOk.height = 20;
  viewOk.text = "Ok";
  viewOk.callback = viewOkCallback;
  addObject(&viewWindow, preview);
  addObject(&viewWindow, &viewOk);
  if (addWindow(&viewWindow, CENTERED, CENTERED, "view", 420, 470)) mainBlockLoop();
  // Runs also when the window could not be opened, and before the preview is freed, as the window
  // still refers to it.
  cleanWindow(&viewWindow);
  freeView3dObj(preview);
}
