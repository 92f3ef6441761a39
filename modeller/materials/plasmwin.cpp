/* The modal dialog "Create Plasma": the plasma's size and palette. */
#include <string.h>

#include "askstring.h"
#include "grbutton.h"
#include "grinput.h"
#include "grstatic.h"
#include "imgedit.h"
#include "paledit.h"
#include "plasma.h"
#include "zkbe_main.h"
#include "zkmem.h"

// Runs a modal dialog whose whole state sits in this one static struct. plasmaWinEdit sets up the
// widgets, makes a palette and its strip, then blocks in the main loop until Ok or Cancel stores
// an answer and removes the window. Only then are the texts read and the plasma made, so the
// callbacks never build it themselves. The palette and the strip's raster belong to the dialog and
// are freed before it returns.
static struct {
  grWindowDef window;
  imageDef strip;
  buttonDef edit, ok, cancel;
  inputDef width, height;
  promptDef widthLabel, heightLabel;
  paletteObjDef *palette;
  int answer;
} plasmaWin;

static void remakeStrip(void) {
  if (plasmaWin.strip.raster) freeRaster(plasmaWin.strip.raster);
  plasmaWin.strip.raster = makePaletteStrip(plasmaWin.palette);
  // The first strip is made before the window is added, so there is nothing to draw on yet.
  if (plasmaWin.window.isOpen) objDraw(&plasmaWin.strip);
}

static int plasmaEditCallback(grObjDef *) {
  paletteEdit(plasmaWin.palette);
  remakeStrip();
  return 1;
}

static int plasmaAnswer(int answer) {
  plasmaWin.answer = answer;
  rmWindow(plasmaWin.window.id);
  return 0;
}
static int plasmaOkCallback(grObjDef *) { return plasmaAnswer(1); }
static int plasmaCancelCallback(grObjDef *) { return plasmaAnswer(0); }

static void plasmaWinInit(void) {
  grWindowDef *w = &plasmaWin.window;
  // This overwrites the strip's raster pointer without freeing it, which relies on plasmaWinEdit
  // having freed the raster of the previous run.
  plasmaWin.strip = imageDef();
  placeObject(&plasmaWin.strip, w, grImage, 15, 100, 256, 30);
  const struct {
    buttonDef *button;
    const char *text;
    grCallbackFn callback;
    int x, y;
  } buttons[3] = {{&plasmaWin.edit, "Edit", plasmaEditCallback, 108, 140},
                  {&plasmaWin.ok, "Ok", plasmaOkCallback, 10, 190},
                  {&plasmaWin.cancel, "Cancel", plasmaCancelCallback, 100, 190}};
  for (const auto &b : buttons) {
    *b.button = buttonDef();
    placeObject(b.button, w, grButton, b.x, b.y, 70, 20);
    b.button->text = b.text;
    b.button->callback = b.callback;
  }
  inputDef *inputs[2] = {&plasmaWin.width, &plasmaWin.height};
  for (int i = 0; i < 2; i++) {
    *inputs[i] = inputDef();
    placeObject(inputs[i], w, grInput, 80, 16 + 40 * i, 70, 25);
    strcpy(inputs[i]->text, "100");
    inputs[i]->editable = 1;
    inputs[i]->enterCallback = emptyCallback;
  }
  plasmaWin.widthLabel = promptDef();
  placeObject(&plasmaWin.widthLabel, w, grPrompt, 10, 20, 20, 14);
  plasmaWin.widthLabel.text = "width :";
  plasmaWin.heightLabel = promptDef();
  placeObject(&plasmaWin.heightLabel, w, grPrompt, 10, 60, 20, 14);
  plasmaWin.heightLabel.text = "Height :";
  grObjDef *objects[] = {&plasmaWin.strip, &plasmaWin.edit,   &plasmaWin.ok,         &plasmaWin.cancel,
                         &plasmaWin.width, &plasmaWin.height, &plasmaWin.widthLabel, &plasmaWin.heightLabel};
  for (grObjDef *object : objects) addObject(w, object);
}

rasterDef *plasmaWinEdit(void) {
  // A second run would overwrite the widgets and palette that the open dialog is still using.
  if (plasmaWin.window.isOpen) return NULL;
  plasmaWinInit();
  plasmaWin.palette = newPaletteObj();
  remakeStrip();
  if (addWindow(&plasmaWin.window, CENTERED, CENTERED, "Create Plasma", 290, 220)) mainBlockLoop();
  cleanWindow(&plasmaWin.window);
  rasterDef *plasma = NULL;
  if (plasmaWin.answer == 1) {
    // The input fields are static, so their texts can still be read after the window is gone.
    int width = imgeditTextToInt(plasmaWin.width.text), height = imgeditTextToInt(plasmaWin.height.text);
    if (width <= 0) width = 100;
    if (height <= 0) height = 100;
    // A refused size leaves the table null, which skips the plasma but still reaches the freeing
    // below.
    int *table = imgeditSizeAccepted(width, height) ? paletteObjToPalette(plasmaWin.palette) : NULL;
    if (table) {
      plasma = makePlasma(width, height, table);
      gFree(table);
    }
  }
  freeRaster(plasmaWin.strip.raster);
  // Cleared because remakeStrip frees any raster it finds here.
  plasmaWin.strip.raster = NULL;
  freePaletteObj(plasmaWin.palette);
  plasmaWin.palette = NULL;
  return plasma;
}
