/* The "Add Shape" and "Boolean Operation" windows of the 2D shape drawing. */
#include "3dmdshwin.h"

#include "2dcurcsg.h"
#include "2dpoly.h"
#include "grframe.h"
#include "zkbe_main.h"
#include "zkmem.h"

/* --- "Add Shape" --- */

static grWindowDef addShapeWin;
static promptDef addShapePrompt;
static buttonDef addShapeButtons[5];
// Set by the button callbacks and read by addShapeWinOpen once its blocking loop has returned.
static int addShapeAnswer;

// The answer is stored before the window goes, because addShapeWinOpen reads it as soon as the
// loop ends. Callbacks here that remove their window return 0; those that leave it open return 1.
static int answerAddShape(int answer) {
  addShapeAnswer = answer;
  rmWindow(addShapeWin.id);
  return 0;
}

static int addShapeRectangleCallback(grObjDef *) { return answerAddShape(ADD_SHAPE_RECTANGLE); }
static int addShapeCircleCallback(grObjDef *) { return answerAddShape(ADD_SHAPE_CIRCLE); }
static int addShapePolygonCallback(grObjDef *) { return answerAddShape(ADD_SHAPE_POLYGON); }
static int addShapeTextCallback(grObjDef *) { return answerAddShape(ADD_SHAPE_TEXT); }
static int addShapeNothingCallback(grObjDef *) { return answerAddShape(ADD_SHAPE_NOTHING); }

// The record is reset first, so nothing from an earlier opening of the window carries over.
static void fillPrompt(promptDef *prompt, grWindowDef *window, int x, int y, const char *text) {
  *prompt = promptDef();
  prompt->text = text;
  placeObject(prompt, window, grPrompt, x, y, 20, 14);
}

static void fillButton(buttonDef *button, grWindowDef *window, int x, int y, int width, const char *text,
                       grCallbackFn callback) {
  *button = buttonDef();
  button->text = text;
  button->callback = callback;
  placeObject(button, window, grButton, x, y, width, 20);
}

void addShapeWinInit(void) {
  static const struct {
    const char *text;
    grCallbackFn callback;
  } buttons[5] = {{"Rectangle", addShapeRectangleCallback},
                  {"Circle", addShapeCircleCallback},
                  {"Polygon", addShapePolygonCallback},
                  {"Text", addShapeTextCallback},
                  {"Nothing", addShapeNothingCallback}};
  addShapeWin = grWindowDef();
  fillPrompt(&addShapePrompt, &addShapeWin, 10, 10, "What shape do you want to add :");
  addObject(&addShapeWin, &addShapePrompt);
  for (int i = 0; i < 5; i++) {
    // A step of 90 with a width of 80 leaves gaps of 10: the buttons start at 10, 100, 190, 280
    // and 370, and the last ends at 450 in a window 460 wide.
    fillButton(&addShapeButtons[i], &addShapeWin, 10 + 90 * i, 40, 80, buttons[i].text, buttons[i].callback);
    addObject(&addShapeWin, &addShapeButtons[i]);
  }
}

// Blocks until the window is closed and returns one of the ADD_SHAPE_ values.
int addShapeWinOpen(void) {
  // The window record is static, so a second call must not reach the init, which would reset the
  // record of the window still open.
  if (addShapeWin.isOpen) return ADD_SHAPE_NOTHING;
  addShapeWinInit();
  /* the close box answers as "Nothing" */
  addShapeAnswer = ADD_SHAPE_NOTHING;
  if (addWindow(&addShapeWin, CENTERED, CENTERED, "Add Shape", 460, 75)) mainBlockLoop();
  cleanWindow(&addShapeWin);
  return addShapeAnswer;
}

/* --- "Boolean Operation" --- */

bool2dWinDef bool2dWin;
// Lives only during bool2dWinOpen; the preview's shown pointer borrows a shape from this set.
static shape2dSetDef *bool2dResults;
static int bool2dAccept;

// The order must match the shapes made by shape2dBooleanAllOp, as the selected tool's index also
// picks the result.
static const char *const bool2dOperationNames[BOOL2D_NB_RESULTS] = {"A Union B", "A Inter B", "A - B", "B - A",
                                                                    "A + B"};

/* A float pixel offset as an int, far values held well off the preview. */
static int pixelOffset(float v) {
  // Written as a negated test so that a NaN is caught here too; converting a NaN or an
  // out-of-range float to int is undefined.
  if (!(v > -100000.0f)) return -100000;
  if (v > 100000.0f) return 100000;
  return (int)v;
}

/* An offset of the preview, the far edge of the box (at size) pulled in
   onto the last pixel so that the whole box shows. */
static int previewOffset(float v, int size) {
  int offset = pixelOffset(v);
  return offset == size ? size - 1 : offset;
}

// Maps shape coordinates to screen pixels and turns y over. In an object 400 high whose scale just
// fits the box, minY lands on row y + 399, and maxY, with its offset of 400 pulled in to 399, on
// row y.
void bool2dPreviewMap(const bool2dPreviewDef *preview, const grObjDef *object, float px, float py, int *x, int *y) {
  *x = object->x + previewOffset((px - preview->minX) * preview->scale, object->width);
  *y = object->y + object->height - 1 - previewOffset((py - preview->minY) * preview->scale, object->height);
}

/* The smaller of the two ratios; an axis without extent does not limit. */
static float fitScale(const bool2dPreviewDef *p, int width, int height) {
  float dx = p->maxX - p->minX, dy = p->maxY - p->minY;
  // A ratio of 0 marks an axis without extent. A box of 20 by 10 in 400 by 400 gives 20 and 40,
  // and the smaller, 20, lets both axes fit.
  float sx = dx > 0 ? (float)width / dx : 0, sy = dy > 0 ? (float)height / dy : 0;
  if (sx > 0 && sy > 0) return sx < sy ? sx : sy;
  if (sx > 0 || sy > 0) return sx > 0 ? sx : sy;
  return 1;
}

// The box spans both operands, not the shown result, so position and scale stay put while the user
// switches between operations.
bool2dPreviewDef bool2dPreviewFit(const shape2dDef *a, const shape2dDef *b, int width, int height) {
  bool2dPreviewDef p = {a->minX < b->minX ? a->minX : b->minX,
                        a->minY < b->minY ? a->minY : b->minY,
                        a->maxX > b->maxX ? a->maxX : b->maxX,
                        a->maxY > b->maxY ? a->maxY : b->maxY,
                        1,
                        NULL};
  p.scale = fitScale(&p, width, height);
  return p;
}

// Draws the background and then each curve of the shown shape as a closed outline; without a shown
// shape only the background appears.
static void drawShapeDraw(grObjDef *object) {
  const bool2dPreviewDef *preview = (const bool2dPreviewDef *)((grUserDef *)object)->data;
  if (!grDrawBegin(object)) return;
  setColor(0);
  putRectangle(object->x, object->y, object->x + object->width - 1, object->y + object->height - 1);
  setColor(210);
  setParentClipRectangle(object->x, object->y, object->x + object->width - 1, object->y + object->height - 1);
  const shape2dDef *shape = preview ? preview->shown : NULL;
  for (int c = 0; shape && c < shape->nbCurves; c++) {
    polygon2dDef *polygon = curve2dToPolygon2d(shape->curves[c], 24);
    if (!polygon) continue;
    int n = polygon->nbPoints, px = 0, py = 0, x, y;
    // Starting at the last point makes the first line the closing one: three points give 2-0, 0-1
    // and 1-2.
    if (n > 0) bool2dPreviewMap(preview, object, polygon->points[n - 1].x, polygon->points[n - 1].y, &px, &py);
    for (int i = 0; i < n; i++) {
      bool2dPreviewMap(preview, object, polygon->points[i].x, polygon->points[i].y, &x, &y);
      putLine(px, py, x, y);
      px = x;
      py = y;
    }
    freePolygon2d(polygon);
  }
  setParentClipRectangle(0, 0, 0, 0);
  grDrawEnd(object);
}

static int bool2dPreviewEvent(int, int, int, int, grObjDef *) { return 1; }

static int bool2dWinOkCallback(grObjDef *) {
  bool2dAccept = 1;
  rmWindow(bool2dWin.window.id);
  return 0;
}

static int bool2dWinCancelCallback(grObjDef *) {
  bool2dAccept = 0;
  rmWindow(bool2dWin.window.id);
  return 0;
}

// Runs for every operation tool and is also called directly by bool2dWinOpen to set the first
// preview, so it ignores its argument and reads the toolbox selection.
static int bool2dWinChooseCallback(grObjDef *) {
  bool2dPreviewDef *preview = (bool2dPreviewDef *)bool2dWin.preview.data;
  int chosen = bool2dWin.operations.selected;
  if (preview)
    preview->shown =
        bool2dResults && chosen >= 0 && chosen < bool2dResults->nbShapes ? bool2dResults->shapes[chosen] : NULL;
  // The first call comes before the window is added, when there is nothing to redraw.
  if (bool2dWin.window.isOpen) objDraw(&bool2dWin.preview);
  return 1;
}

// Keeps the preview pointer without owning it; bool2dWinOpen allocates and frees it.
void bool2dWinInit(bool2dPreviewDef *preview) {
  bool2dWinDef *w = &bool2dWin;
  w->window = grWindowDef();
  fillPrompt(&w->prompt, &w->window, 10, 10, "Bool. operation :");
  fillButton(&w->ok, &w->window, 10, 430, 70, "Ok", bool2dWinOkCallback);
  fillButton(&w->cancel, &w->window, 100, 430, 70, "Cancel", bool2dWinCancelCallback);
  w->keep = optionDef();
  placeObject(&w->keep, &w->window, grOption, 10, 200, 120, 80);
  w->keep.title = "Org. Shapes";
  w->keep.nbChoices = 2;
  w->keep.choices[0] = "Keep";
  w->keep.choices[1] = "Remove";
  // "Remove" is preselected; bool2dWinOpen reports keep only for choice 0.
  w->keep.selected = 1;
  w->keep.callback = emptyCallback;
  w->preview = grUserDef();
  placeObject(&w->preview, &w->window, grUser, 140, 10, 400, 400);
  w->preview.drawFn = drawShapeDraw;
  w->preview.eventFn = bool2dPreviewEvent;
  w->preview.data = preview;
  w->operations = toolGrpDef();
  placeObject(&w->operations, &w->window, grToolGrp, 10, 30, 120, 130);
  w->operations.hSpace = 10;
  w->operations.vSpace = 2;
  w->operations.selected = 0;
  w->operations.nbTools = BOOL2D_NB_RESULTS;
  for (int i = 0; i < BOOL2D_NB_RESULTS; i++) {
    toolGrpItemDef *tool = &w->operations.tools[i];
    tool->width = 100;
    tool->height = 20;
    tool->label = bool2dOperationNames[i];
    tool->callback = bool2dWinChooseCallback;
  }
  grObjDef *objects[] = {&w->prompt, &w->ok, &w->cancel, &w->keep, &w->preview, &w->operations};
  for (grObjDef *o : objects) addObject(&w->window, o);
  w->window.resizeFn = bool2dWinResize;
}

// The controls keep to a left column and the preview takes the rest. At 550 by 460, with
// operations 120 wide, the preview starts at x 130 and measures 410 by 420.
void bool2dWinResize(int width, int height) {
  bool2dWinDef *w = &bool2dWin;
  w->prompt.x = 5;
  w->prompt.y = 5;
  w->operations.x = 5;
  w->operations.y = w->prompt.y + lineHeight;
  w->ok.x = 5;
  w->cancel.x = 80;
  w->ok.y = w->cancel.y = height - 25;
  w->keep.x = 5;
  w->keep.y = w->operations.y + w->operations.height + 10;
  w->preview.x = w->operations.x + w->operations.width + 5;
  w->preview.y = 5;
  w->preview.width = width - w->preview.x - 10;
  w->preview.height = w->ok.y - w->preview.y - 10;
  bool2dPreviewDef *preview = (bool2dPreviewDef *)w->preview.data;
  // Only the scale depends on the window size; the box in shape coordinates stays as fitted.
  if (preview) preview->scale = fitScale(preview, w->preview.width, w->preview.height);
}

// Blocks until the window closes. The result is a copy the caller must free, or null on cancel, a
// missing operand, an already open window or no such result.
shape2dDef *bool2dWinOpen(const shape2dDef *a, const shape2dDef *b, unsigned char *keep) {
  *keep = 0;
  if (bool2dWin.window.isOpen || !a || !b) return NULL;
  bool2dPreviewDef *preview = (bool2dPreviewDef *)gMalloc((int)sizeof(bool2dPreviewDef));
  *preview = bool2dPreviewFit(a, b, 400, 400);
  bool2dWinInit(preview);
  bool2dResults = shape2dBooleanAllOp(a, b);
  // Needs both the window record and the results in place, since it looks up the selected shape
  // through them.
  bool2dWinChooseCallback(NULL);
  /* the close box answers as "Cancel" */
  bool2dAccept = 0;
  if (addWindow(&bool2dWin.window, CENTERED, CENTERED, "Boolean Operation", 550, 460)) mainBlockLoop();
  cleanWindow(&bool2dWin.window);
  // The static window record outlives this allocation, so its pointer is cleared before the memory
  // is freed.
  bool2dWin.preview.data = NULL;
  gFree(preview);
  *keep = bool2dWin.keep.selected == 0;
  int chosen = bool2dWin.operations.selected;
  // Duplicated because the whole set is freed just below.
  shape2dDef *result = bool2dAccept && bool2dResults && chosen >= 0 && chosen < bool2dResults->nbShapes
                           ? shape2dDup(bool2dResults->shapes[chosen])
                           : NULL;
  freeShape2dSet(bool2dResults);
  bool2dResults = NULL;
  return result;
}
