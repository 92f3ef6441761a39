/* The windows "profil Edit" and "Enlarge" of the image editor's "Trans" menu. */
#include "deforwin.h"

#include <stdio.h>
#include <string.h>

#include "grbutton.h"
#include "grinput.h"
#include "grstatic.h"
#include "grtool.h"
#include "intspline.h"
#include "modicons.h"
#include "imgedit.h"
#include "rasterdraw.h"
#include "splined.h"
#include "zkbe_main.h"
#include "zkmem.h"

/* ---- "profil Edit" ---- */

#define PROFIL_INNER 204 /* the editor's inner width and height */
#define ICON_INK 0x00000000

// The values index the preset points, the buttons and the icons alike, so the three arrays must
// keep one order.
enum { PRESET_ARCH, PRESET_FALLING, PRESET_RISING, NB_PRESETS };

/* The presets' four points, one segment each. */
static const intPointDef presets[NB_PRESETS][4] = {
    {{3, PROFIL_INNER}, {3, 3}, {PROFIL_INNER, 3}, {PROFIL_INNER, PROFIL_INNER}},
    {{3, 3}, {153, 3}, {PROFIL_INNER, PROFIL_INNER - 150}, {PROFIL_INNER, PROFIL_INNER}},
    {{3, PROFIL_INNER}, {3, PROFIL_INNER - 150}, {PROFIL_INNER - 150, 3}, {PROFIL_INNER, 3}}};

// Built once and kept, so the curve survives from one opening to the next. Each icon is held both
// here and as its button's image; the two pointers name the same raster.
static struct {
  grWindowDef window;
  buttonDef presetButtons[NB_PRESETS];
  rasterDef *presetIcons[NB_PRESETS];
  buttonDef add, del, show, ok, cancel;
  grUserDef *editor;
  int answer;
  int built;
} profilWin;

// Valid only after profilWinInit, which creates the editor; the functions callable from outside
// therefore run it first.
static splineEditDef *profilData(void) { return (splineEditDef *)profilWin.editor->data; }

// profilWinPreset may be called while the window is closed; the new points are then simply shown
// at the next opening.
static void redrawEditor(void) {
  if (profilWin.window.isOpen) objDraw(profilWin.editor);
}

// One callback serves the three buttons and finds the preset from the address of the pressed one.
static int profilWinPresetCallback(grObjDef *object) {
  for (int i = 0; i < NB_PRESETS; i++)
    if (object == &profilWin.presetButtons[i]) profilWinPreset(i);
  return 1;
}

// Only switches the editor's mode, so the curve itself is unchanged here. profilWinOpen sets the
// move mode again at the next opening.
static int profilWinAddCallback(grObjDef *) {
  profilData()->mode = SPLINE_EDIT_ADD;
  return 1;
}
static int profilWinDelCallback(grObjDef *) {
  profilData()->mode = SPLINE_EDIT_DEL;
  return 1;
}
static int profilWinShowCallback(grObjDef *) {
  profilData()->showHandles = !profilData()->showHandles;
  redrawEditor();
  return 1;
}

static int profilAnswer(int answer) {
  profilWin.answer = answer;
  rmWindow(profilWin.window.id);
  return 0;
}
static int profilWinOkCallback(grObjDef *) { return profilAnswer(1); }
static int profilWinCancelCallback(grObjDef *) { return profilAnswer(0); }

/* An 18 x 18 picture of the preset's curve, kept 3 pixels inside so that
   it stays clear of the button's frame. */
static rasterDef *presetIcon(int preset) {
  enum { SIDE = 18, MARGIN = 3 };
  // The ground value -1 has all bits set, so the colour bytes are white under the black ink.
  rasterDef *icon = newRaster(SIDE, SIDE, -1);
  if (!icon) return NULL;
  polygonDef curve = {0, NULL};
  intPointDef small[4];
  // The span is 18 - 1 - 6 = 11, so coordinate 3 maps to 3 + 33 / 204 = 3 and 204 maps to 3 + 11 =
  // 14, which leaves pixels 0 to 2 and 15 to 17 free.
  const int span = SIDE - 1 - 2 * MARGIN;
  for (int i = 0; i < 4; i++)
    small[i] = {MARGIN + presets[preset][i].x * span / PROFIL_INNER,
                MARGIN + presets[preset][i].y * span / PROFIL_INNER};
  bSplineToPolygon(small, 8, &curve);
  // Joins neighbouring points, so a polygon with no point or a single one draws nothing.
  for (int i = 0; i + 1 < curve.count; i++)
    lineRaster(icon, curve.points[i].x, curve.points[i].y, curve.points[i + 1].x, curve.points[i + 1].y, ICON_INK);
  if (curve.points) gFree(curve.points);
  return icon;
}

// Resets the whole button before filling it. Both windows use it; the preset buttons pass no text
// because they get an image afterwards.
static void placeButton(buttonDef *button, grWindowDef *window, const char *text, grCallbackFn callback, int x, int y,
                        int w) {
  *button = buttonDef();
  placeObject(button, window, grButton, x, y, w, 20);
  button->text = text;
  button->callback = callback;
}

static void profilWinInit(void) {
  if (profilWin.built) return;
  grWindowDef *w = &profilWin.window;
  for (int i = 0; i < NB_PRESETS; i++) {
    placeButton(&profilWin.presetButtons[i], w, NULL, profilWinPresetCallback, 30 + 90 * i, 290, 40);
    // The icon may be null when its raster could not be made; the button is then left without an
    // image but still works.
    profilWin.presetButtons[i].image = profilWin.presetIcons[i] = presetIcon(i);
  }
  placeButton(&profilWin.add, w, "Add", profilWinAddCallback, 50, 230, 50);
  placeButton(&profilWin.del, w, "Del", profilWinDelCallback, 120, 230, 50);
  placeButton(&profilWin.show, w, "Show", profilWinShowCallback, 190, 230, 50);
  grObjDef head = grObjDef();
  placeObject(&head, w, grUser, 45, 5, 210, 210);
  profilWin.editor = makeSplineEdit(&head);
  splineEditDef *data = profilData();
  data->steps = 15;
  // Both ends are set to SPLINE_FREE_Y, and the lines below put them at x 3 and 204. The presets
  // start and end at the same two x values, so a profile spans the full inner width.
  data->firstFree = data->lastFree = SPLINE_FREE_Y;
  data->points[0] = {3, 50};
  // 210 - 6 is 204, the same right edge as PROFIL_INNER; a change of the editor's size has to be
  // made in both places.
  data->points[3].x = 210 - 6;
  placeButton(&profilWin.ok, w, "Ok", profilWinOkCallback, 20, 350, 70);
  placeButton(&profilWin.cancel, w, "Cancel", profilWinCancelCallback, 110, 350, 70);
  for (buttonDef &b : profilWin.presetButtons) addObject(w, &b);
  grObjDef *objects[] = {&profilWin.add,   &profilWin.del, &profilWin.show,
                         profilWin.editor, &profilWin.ok,  &profilWin.cancel};
  for (grObjDef *object : objects) addObject(w, object);
  profilWin.built = 1;
}

void profilWinPreset(int preset) {
  profilWinInit();
  // The number comes straight from the caller and indexes the table, so values outside it are
  // ignored. The 1 in the next call stands for the single segment that the four points make.
  if (preset < 0 || preset >= NB_PRESETS) return;
  splineEditSetPoints(profilData(), 1, presets[preset]);
  redrawEditor();
}

polygonDef *profilWinPolygon(void) {
  profilWinInit();
  return splineEditPolygon(profilData());
}

// While the window is already open it does not run again, but still stores a polygon, so the
// caller has one to free on every path. Cancel does not restore the earlier curve: the polygon
// then shows the edits too.
int profilWinOpen(polygonDef **profile) {
  profilWinInit();
  if (profilWin.window.isOpen) {
    *profile = profilWinPolygon();
    return 0;
  }
  profilData()->mode = SPLINE_EDIT_MOVE;
  if (addWindow(&profilWin.window, CENTERED, CENTERED, "profil Edit", 300, 380)) mainBlockLoop();
  *profile = profilWinPolygon();
  return profilWin.answer;
}

/* ---- "Enlarge" ---- */

static struct {
  grWindowDef window;
  promptDef widthLabel, heightLabel, positionLabel;
  inputDef width, height;
  // Its selected index is the position that openPosWindow returns. It is set to the centre only
  // when the window is built, so a later opening starts from the last choice.
  toolGrpDef pad;
  buttonDef ok, cancel;
  int answer;
  int built;
} posWin;

/* The pad's 14 x 14 icons, positions 0 to 8 row by row: where the old
   image goes in the enlarged one. */
static const char *const arrowIcons[9] = {"ul_arrow", "up_arrow", "ur_arrow", "le_arrow", "no_arrow",
                                          "ri_arrow", "dl_arrow", "do_arrow", "dr_arrow"};

static int arrowAnswer(int answer) {
  posWin.answer = answer;
  rmWindow(posWin.window.id);
  return 0;
}
static int arrowOkCallback(grObjDef *) { return arrowAnswer(1); }
static int arrowCancelCallback(grObjDef *) { return arrowAnswer(0); }

static void posWindowInit(void) {
  if (posWin.built) return;
  grWindowDef *w = &posWin.window;
  const struct {
    promptDef *label;
    const char *text;
    int x, y;
  } labels[3] = {{&posWin.widthLabel, "Width :", 10, 10},
                 {&posWin.heightLabel, "Height :", 10, 70},
                 {&posWin.positionLabel, "Position :", 180, 30}};
  for (const auto &l : labels) {
    *l.label = promptDef();
    placeObject(l.label, w, grPrompt, l.x, l.y, 20, 14);
    l.label->text = l.text;
  }
  inputDef *inputs[2] = {&posWin.width, &posWin.height};
  for (int i = 0; i < 2; i++) {
    *inputs[i] = inputDef();
    // Puts the fields at y 30 and 90, each 20 pixels below its label at 10 or 70.
    placeObject(inputs[i], w, grInput, 10, 30 + 60 * i, 150, 25);
    inputs[i]->editable = 1;
    inputs[i]->enterCallback = emptyCallback;
  }
  posWin.pad = toolGrpDef();
  placeObject(&posWin.pad, w, grToolGrp, 180, 50, 62, 62);
  // Three tools of 18 with a space of 2 between and around them take 3 * 18 + 4 * 2 = 62, the side
  // of the pad. Changing one of these numbers means changing the others.
  posWin.pad.hSpace = posWin.pad.vSpace = 2;
  posWin.pad.nbTools = 9;
  posWin.pad.selected = 4;
  for (int i = 0; i < 9; i++) {
    // The 14-pixel icons leave 2 pixels on each side of an 18-pixel tool.
    posWin.pad.tools[i].width = posWin.pad.tools[i].height = 18;
    posWin.pad.tools[i].image = modelerIcon(arrowIcons[i]);
    posWin.pad.tools[i].callback = emptyCallback;
  }
  placeButton(&posWin.ok, w, "Ok", arrowOkCallback, 20, 150, 70);
  placeButton(&posWin.cancel, w, "Cancel", arrowCancelCallback, 100, 150, 70);
  grObjDef *objects[] = {&posWin.widthLabel,    &posWin.width, &posWin.heightLabel, &posWin.height,
                         &posWin.positionLabel, &posWin.pad,   &posWin.ok,          &posWin.cancel};
  for (grObjDef *object : objects) addObject(w, object);
  posWin.built = 1;
}

int openPosWindow(int *width, int *height) {
  posWindowInit();
  if (posWin.window.isOpen) return -1;
  snprintf(posWin.width.text, GR_INPUT_SIZE, "%d", *width);
  snprintf(posWin.height.text, GR_INPUT_SIZE, "%d", *height);
  // Scroll and cursor go back to 0 because the text has just been replaced and may be shorter than
  // the position left by the last use.
  posWin.width.scroll = posWin.width.cursor = posWin.height.scroll = posWin.height.cursor = 0;
  if (addWindow(&posWin.window, CENTERED, CENTERED, "Enlarge", 260, 180)) mainBlockLoop();
  int w = imgeditTextToInt(posWin.width.text), h = imgeditTextToInt(posWin.height.text);
  // Also done after Cancel. A field that reads as 0 or less leaves the caller's value as it was.
  if (w > 0) *width = w;
  if (h > 0) *height = h;
  return posWin.answer == 1 ? posWin.pad.selected : -1;
}
