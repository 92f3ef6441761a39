/* The "Select a Color" dialog of colorSelectWinOpen: built at every call
   and taken down at its end. */
#include <stdio.h>
#include <stdlib.h>

#include "color.h"
#include "colordlg.h"
#include "grbutton.h"
#include "grinput.h"
#include "grscroll.h"
#include "grstatic.h"
#include "util.h"
#include "zkbe_main.h"

#define GRID_WIDTH 432
#define GRID_HEIGHT 36

static struct {
  grWindowDef window;
  promptDef current, red, green, blue, brightness;
  imageDef swatch;
  grUserDef grid;
  rasterDef *gridRaster;
  scrollDef redBar, greenBar, blueBar, brightBar;
  inputDef redField, greenField, blueField;
  buttonDef ok, cancel;
  int currentColor; /* shown in the swatch, returned by Ok */
  int chosen;       /* the base of the brightness bar */
  int okFlag;
  int busy;
} sel;

static int channel(int c, int shift) { return (c >> shift) & 0xFF; }

/* Shows c in the swatch and the bars, and with fields also in the fields. */
static void setSelColor(int c, int fields) {
  sel.currentColor = c;
  rasterDef *old = sel.swatch.raster;
  sel.swatch.raster = newRaster(sel.swatch.width, sel.swatch.height, c);
  freeRaster(old);
  int r = channel(c, 16), g = channel(c, 8), b = channel(c, 0);
  sel.redBar.value = r * 1000 / 255;
  sel.greenBar.value = g * 1000 / 255;
  sel.blueBar.value = b * 1000 / 255;
  sel.brightBar.value = (r + g + b) * 1000 / 765;
  int open = sel.window.isOpen;
  if (open) {
    objDraw(&sel.swatch);
    objDraw(&sel.redBar);
    objDraw(&sel.greenBar);
    objDraw(&sel.blueBar);
    objDraw(&sel.brightBar);
  }
  if (!fields) return;
  inputDef *f[3] = {&sel.redField, &sel.greenField, &sel.blueField};
  int v[3] = {r, g, b};
  for (int i = 0; i < 3; i++) {
    snprintf(f[i]->text, sizeof f[i]->text, "%d", v[i]);
    f[i]->cursor = f[i]->scroll = 0;
    if (open) objDraw(f[i]);
  }
}

/* The red, green or blue bar moved: its channel takes the bar's value. */
static int channelMoved(grObjDef *object) {
  const scrollDef *bar = (const scrollDef *)object;
  int shift = bar == &sel.redBar ? 16 : bar == &sel.greenBar ? 8 : 0;
  int c = (sel.currentColor & 0xFFFFFF & ~(0xFF << shift)) | (bar->value * 255 / 1000) << shift;
  setSelColor(c, 1);
  sel.chosen = c;
  return 1;
}

static int fieldValue(const inputDef *field) { return insideDomain(atoi(field->text), 0, 255); }

/* Enter or any change in a field: the typed text stays as it is. */
static int fieldChanged(grObjDef *) {
  int c = fieldValue(&sel.redField) << 16 | fieldValue(&sel.greenField) << 8 | fieldValue(&sel.blueField);
  setSelColor(c, 0);
  sel.chosen = c;
  return 1;
}

/* Works from the chosen colour, which it leaves alone, so that moving the
   bar back and forth always starts from the same base. */
static int brightnessMoved(grObjDef *) {
  int a = sel.brightBar.value * 255 / 1000;
  int ch[3] = {channel(sel.chosen, 16), channel(sel.chosen, 8), channel(sel.chosen, 0)};
  int e = (ch[0] + ch[1] + ch[2]) / 3;
  int c = 0;
  for (int i = 0; i < 3; i++) {
    int v;
    if (a < e)
      v = ch[i] * a / e;
    else if (e == 255)
      v = a;
    else
      v = ch[i] + (a - e) * (255 - ch[i]) / (255 - e);
    c |= v << (16 - 8 * i);
  }
  setSelColor(c, 1);
  return 1;
}

static void gridDraw(grObjDef *object) {
  if (!sel.gridRaster || !grDrawBegin(object)) return;
  grPutRaster(sel.gridRaster, object->x, object->y);
  grDrawEnd(object);
}

/* A press or a drag picks the cell under the pointer; a drag that left the
   grid picks the nearest cell on its edge. */
static int gridEvent(int type, int x, int y, int, grObjDef *object) {
  if (type != grEvButtonDown && type != grEvDrag) return 1;
  int gx = x - object->x, gy = y - object->y;
  gx = insideDomain(gx, 0, GRID_WIDTH - 1);
  gy = insideDomain(gy, 0, GRID_HEIGHT - 1);
  int c = colorToRgb((unsigned char)((gx / 12) * 6 + gy / 6));
  setSelColor(c, 1);
  sel.chosen = c;
  return 1;
}

static rasterDef *makeGridRaster(void) {
  rasterDef *raster = newRaster(GRID_WIDTH, GRID_HEIGHT, 0);
  for (int i = 0; i < COLOR_CUBE_SIZE; i++) {
    int left = 12 * (i / 6), top = 6 * (i % 6), c = colorToRgb((unsigned char)i);
    for (int y = top; y < top + 6; y++)
      for (int x = left; x < left + 12; x++) raster->pixels[y * GRID_WIDTH + x] = c;
  }
  return raster;
}

/* Ok or Cancel ends the dialog. */
static int selAnswer(grObjDef *button) {
  sel.okFlag = button == &sel.ok;
  rmWindow(sel.window.id);
  return 0;
}

static void head(grObjDef *o, int type, int x, int y, int w, int h) {
  o->type = (unsigned char)type;
  o->owner = &sel.window;
  o->x = x, o->y = y, o->width = w, o->height = h;
}

static void prompt(promptDef *p, int x, int y, const char *text) {
  *p = promptDef();
  head(p, grPrompt, x, y, 20, 14);
  p->text = text;
}

static void hBar(scrollDef *bar, int y, grCallbackFn moved) {
  *bar = scrollDef();
  head(bar, grHScroll, 200, y, 270, 15);
  bar->callback = moved;
}

static void field(inputDef *f, int y) {
  *f = inputDef();
  head(f, grInput, 480, y, 50, 20);
  f->resize = GR_RESIZE_WIDTH;
  f->editable = 1;
  f->enterCallback = fieldChanged;
  f->changeCallback = fieldChanged;
}

static void buildSelect(void) {
  grWindowDef *win = &sel.window;
  prompt(&sel.current, 10, 20, "Current Color :");
  prompt(&sel.red, 150, 70, "red :");
  prompt(&sel.green, 150, 100, "green :");
  prompt(&sel.blue, 150, 130, "blue :");
  prompt(&sel.brightness, 100, 160, "brightness :");
  sel.swatch = imageDef();
  head(&sel.swatch, grImage, 40, 50, 40, 40);
  sel.grid = grUserDef();
  head(&sel.grid, grUser, 150, 20, GRID_WIDTH, GRID_HEIGHT);
  sel.grid.eventFn = gridEvent;
  sel.grid.drawFn = gridDraw;
  sel.gridRaster = makeGridRaster();
  hBar(&sel.redBar, 70, channelMoved);
  hBar(&sel.greenBar, 100, channelMoved);
  hBar(&sel.blueBar, 130, channelMoved);
  hBar(&sel.brightBar, 160, brightnessMoved);
  field(&sel.redField, 70);
  field(&sel.greenField, 100);
  field(&sel.blueField, 130);
  sel.ok = buttonDef();
  head(&sel.ok, grButton, 20, 190, 70, 20);
  sel.ok.text = "Ok";
  sel.ok.callback = selAnswer;
  sel.cancel = sel.ok;
  sel.cancel.x = 110;
  sel.cancel.text = "Cancel";

  grObjDef *order[] = {&sel.current,    &sel.red,        &sel.green,    &sel.blue,    &sel.redBar, &sel.redField,
                       &sel.greenField, &sel.blueField,  &sel.greenBar, &sel.blueBar, &sel.grid,   &sel.swatch,
                       &sel.brightBar,  &sel.brightness, &sel.ok,       &sel.cancel};
  for (grObjDef *o : order) addObject(win, o);
}

int colorSelectWinOpen(int color) {
  if (sel.busy) return color;
  sel.busy = 1;
  buildSelect();
  sel.okFlag = 0;
  sel.currentColor = sel.chosen = color;
  setSelColor(color, 1);
  sel.window.keyFn = NULL;
  sel.window.resizeFn = NULL;
  sel.window.closeFn = NULL;
  if (addWindow(&sel.window, CENTERED, CENTERED, "Select a Color", 590, 220)) mainBlockLoop();
  freeRaster(sel.swatch.raster);
  sel.swatch.raster = NULL;
  freeRaster(sel.gridRaster);
  sel.gridRaster = NULL;
  cleanWindow(&sel.window);
  sel.busy = 0;
  return sel.okFlag ? sel.currentColor : color;
}
