/* The modal dialog "Color Swap": recolours a raster through a palette indexed by one channel or by the grey level. */
#include <stdlib.h>

#include "askstring.h"
#include "grbutton.h"
#include "grradio.h"
#include "grstatic.h"
#include "imgedit.h"
#include "paledit.h"
#include "plasma.h"
#include "rasterfilter.h"
#include "zkbe_main.h"
#include "zkmem.h"

// Recolours a raster in place from a palette the user edits in a modal window, indexed by one
// colour channel or by a grey level. applyPaletteWin resets the widgets, makes the palette and its
// strip picture, then waits in mainBlockLoop while the callbacks work on the shared static
// swapWin. Ok and Cancel only store the answer and remove the window; the raster is changed after
// the loop has returned. The palette must exist before the strip, which is painted from it, and
// both are released at the end of each run.
enum { OPTION_BLUE, OPTION_GREEN, OPTION_RED, OPTION_GRAY, NB_OPTIONS };

static struct {
  grWindowDef window;
  groupDef frame;
  buttonDef edit, ok, cancel;
  imageDef strip;
  radioDef options[NB_OPTIONS];
  paletteObjDef *palette;
  int answer;
} swapWin;

// Replaces the strip's picture, which is a separate raster and does not follow the palette by
// itself. It also runs before the window opens, hence the test before drawing.
static void remakeStrip(void) {
  if (swapWin.strip.raster) freeRaster(swapWin.strip.raster);
  swapWin.strip.raster = makePaletteStrip(swapWin.palette);
  if (swapWin.window.isOpen) objDraw(&swapWin.strip);
}

static int swapEditCallback(grObjDef *) {
  paletteEdit(swapWin.palette);
  remakeStrip();
  return 1;
}

/* The pressed option has turned itself over; the others go off. */
static int swapOptionCallback(grObjDef *object) {
  for (radioDef &option : swapWin.options) {
    if (&option == object) continue;
    option.checked = 0;
    if (swapWin.window.isOpen) objDraw(&option);
  }
  return 1;
}

// Returns 0 because the window is gone; the callbacks that leave it open return 1.
static int swapAnswer(int answer) {
  swapWin.answer = answer;
  rmWindow(swapWin.window.id);
  return 0;
}
static int swapOkCallback(grObjDef *) { return swapAnswer(1); }
static int swapCancelCallback(grObjDef *) { return swapAnswer(0); }

static void swapWinInit(void) {
  grWindowDef *w = &swapWin.window;
  swapWin.frame = groupDef();
  placeObject(&swapWin.frame, w, grGroup, 10, 90, 275, 90);
  swapWin.frame.title = "Change based on";
  // Clears the raster pointer without freeing it, which leaks nothing because applyPaletteWin
  // released the strip at the end of the previous run.
  swapWin.strip = imageDef();
  placeObject(&swapWin.strip, w, grImage, 20, 10, 256, 30);
  const struct {
    buttonDef *button;
    const char *text;
    grCallbackFn callback;
    int x, y;
  } buttons[3] = {{&swapWin.edit, "Edit", swapEditCallback, 110, 50},
                  {&swapWin.ok, "Ok", swapOkCallback, 10, 210},
                  {&swapWin.cancel, "Cancel", swapCancelCallback, 100, 210}};
  for (const auto &b : buttons) {
    *b.button = buttonDef();
    placeObject(b.button, w, grButton, b.x, b.y, 70, 20);
    b.button->text = b.text;
    b.button->callback = b.callback;
  }
  // Both tables follow the order of the OPTION_ values, so a new option needs an entry in each at
  // the same index.
  static const char *const texts[NB_OPTIONS] = {"Blue", "Green", "Red", "Gray"};
  static const int xy[NB_OPTIONS][2] = {{200, 145}, {110, 145}, {20, 145}, {110, 110}};
  for (int i = 0; i < NB_OPTIONS; i++) {
    radioDef *option = &swapWin.options[i];
    *option = radioDef();
    placeObject(option, w, grRadio, xy[i][0], xy[i][1], 70, 20);
    option->text = texts[i];
    option->checked = i == OPTION_GRAY;
    option->callback = swapOptionCallback;
  }
  grObjDef *objects[] = {&swapWin.frame,      &swapWin.edit,       &swapWin.strip,
                         &swapWin.options[0], &swapWin.options[1], &swapWin.options[2],
                         &swapWin.options[3], &swapWin.ok,         &swapWin.cancel};
  for (grObjDef *object : objects) addObject(w, object);
}

/* Turns the raster grey with the asked weights; 0 (raster untouched)
   when they add up to 0. */
static int askGrey(rasterDef *raster) {
  askStringEntryDef e[3] = {{"Red Weight :", "01"}, {"Green Weight :", "06"}, {"Blue Weight :", "03"}};
  askMultipleStrings("To monochrome", 3, e);
  /* Kept within a range whose sums cannot overflow. */
  int weights[3];
  for (int i = 0; i < 3; i++) {
    int v = imgeditTextToInt(e[i].answer);
    // With these bounds a sum weighted by channel values up to 255 stays within 3 * 1000000 * 255
    // = 765000000, which fits an int.
    weights[i] = v < -1000000 ? -1000000 : v > 1000000 ? 1000000 : v;
  }
  // Weights may be negative, so 2, -1 and -1 are refused here just as three zeros are.
  if (weights[0] + weights[1] + weights[2] == 0) {
    displayWarningMsg("Image editor", "The three weights add up to 0: the image is left as it is.", "Ok", NULL, NULL);
    return 0;
  }
  monochromeRaster(raster, weights[0], weights[1], weights[2]);
  return 1;
}

void applyPaletteWin(rasterDef *raster) {
  if (!raster || swapWin.window.isOpen) return;
  swapWinInit();
  swapWin.palette = newPaletteObj();
  remakeStrip();
  if (addWindow(&swapWin.window, CENTERED, CENTERED, "Color Swap", 300, 240)) mainBlockLoop();
  cleanWindow(&swapWin.window);
  if (swapWin.answer == 1) {
    int *table = paletteObjToPalette(swapWin.palette);
    // Channels count 1 red, 2 green, 3 blue. Gray also gives 3: the raster is grey by the time it
    // is recoloured, so its channels are equal.
    int channel = swapWin.options[OPTION_RED].checked ? 1 : swapWin.options[OPTION_GREEN].checked ? 2 : 3;
    // askGrey runs only for Gray and has to come first, since it makes the level that indexes the
    // table. When it returns 0 the recolouring is skipped too.
    if (table && (!swapWin.options[OPTION_GRAY].checked || askGrey(raster))) applyPaletteRaster(raster, channel, table);
    if (table) gFree(table);
  }
  freeRaster(swapWin.strip.raster);
  swapWin.strip.raster = NULL;
  freePaletteObj(swapWin.palette);
  swapWin.palette = NULL;
}
