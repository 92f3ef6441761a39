/* The "Palette Edit" windows: the ramp view, the reference inputs, the presets and palette files. */
#include "paledit.h"

#include <string.h>

#include "colordlg.h"
#include "gr_files.h"
#include "grbutton.h"
#include "grinput.h"
#include "grstatic.h"
#include "util.h"
#include "zkbe_main.h"
#include "zkmem.h"

#define EDIT_WIDTH 528
#define EDIT_HEIGHT 265
#define RAMP_WIDTH 512 /* the expanded ramp: two columns per entry */
#define RAMP_HEIGHT 32
#define BOX 30    /* the reference boxes */
#define SWATCH 25 /* the colour inside a box */
#define PRESET_WIDTH 64
#define PRESET_HEIGHT 16

/* The preset ramps: where the button is, the two references it sets (a
   colour, or a level in the monochrome editor), and its image, which
   holds 4x - 1 (0 for the first column) in the given channels at column x,
   or 251 - 4x (down to 0) when descending. */
typedef struct {
  int mono;
  int x, y;
  int first, last;
  int channels; /* 0x010101 grey, 0x010000 red, ... */
  int descending;
} presetDef;

static const presetDef presetTable[] = {
    {0, 419, 190, 0x000000, 0x0000FF, 0x000001, 0}, /* bluepal */
    {0, 315, 165, 0x000000, 0xFFFFFF, 0x010101, 0}, /* graypal */
    {0, 211, 190, 0x000000, 0xFF0000, 0x010000, 0}, /* redpal */
    {0, 315, 190, 0x000000, 0x00FF00, 0x000100, 0}, /* greenpal */
    {1, 383, 165, 255, 0, 0x010101, 1},             /* ngraypal */
    {1, 245, 165, 0, 255, 0x010101, 0},             /* graypal */
};
#define NB_PRESETS ((int)(sizeof presetTable / sizeof presetTable[0]))

static struct {
  grWindowDef window;
  grUserDef ramp;
  groupDef refGroup, valuesGroup, setGroup;
  /* Red, green and blue; the monochrome editor uses the first for the
     level. */
  promptDef valueLabel[3];
  intInputDef value[3];
  promptDef posLabel;
  intInputDef pos;
  buttonDef add, del, ok, cancel, save, load;
  buttonDef presets[NB_PRESETS]; /* by presetTable row; only the editor's own are used */
  rasterDef *presetImages[NB_PRESETS];
  int mono;
  paletteObjDef *colors;  /* the copy edited by the colour editor */
  mPaletteObjDef *levels; /* the copy edited by the monochrome editor */
  int dragged;            /* the reference whose handle is dragged, or -1 */
  int okFlag;
  int busy;
} ped;

/* ---- The edited references, whichever the kind of palette ---- */

static int refCount(void) { return ped.mono ? ped.levels->count : ped.colors->count; }

static int *selectedRef(void) { return ped.mono ? &ped.levels->selected : &ped.colors->selected; }

static int refPosition(int i) { return ped.mono ? ped.levels->levels[i].position : ped.colors->colors[i].position; }

static void setRefPosition(int i, int position) {
  if (ped.mono)
    ped.levels->levels[i].position = (unsigned char)position;
  else
    ped.colors->colors[i].position = (unsigned char)position;
}

/* The value as the palette stores it: a colour 0x00RRGGBB or a level. */
static int refValue(int i) { return ped.mono ? ped.levels->levels[i].level : ped.colors->colors[i].color; }

static void setRefValue(int i, int value) {
  if (ped.mono)
    ped.levels->levels[i].level = (unsigned char)insideDomain(value, 0, 255);
  else
    ped.colors->colors[i].color = value;
}

/* The colour the reference shows: its colour, or its level as grey. */
static int refRgb(int i) {
  return ped.mono ? ped.levels->levels[i].level * 0x010101 : ped.colors->colors[i].color & 0xFFFFFF;
}

static size_t refSize(void) { return ped.mono ? sizeof(paletteLevelDef) : sizeof(paletteColorDef); }

static char *refArray(void) { return ped.mono ? (char *)ped.levels->levels : (char *)ped.colors->colors; }

/* Replaces the references by a new array of count entries (not set). */
static void setRefArray(char *refs, int count) {
  if (ped.mono) {
    ped.levels->levels = (paletteLevelDef *)refs;
    ped.levels->count = count;
  } else {
    ped.colors->colors = (paletteColorDef *)refs;
    ped.colors->count = count;
  }
}

static void insertRef(int at, int value, int position) {
  int n = refCount();
  size_t size = refSize();
  char *old = refArray();
  char *grown = (char *)gMallocArray((size_t)(n + 1), size);
  memcpy(grown, old, (size_t)at * size);
  memcpy(grown + (size_t)(at + 1) * size, old + (size_t)at * size, (size_t)(n - at) * size);
  gFree(old);
  setRefArray(grown, n + 1);
  setRefValue(at, value);
  setRefPosition(at, position);
}

/* The palette takes the other's count, selection and references; the
   other's record goes. */
static void adopt(paletteObjDef *into, paletteObjDef *from) {
  gFree(into->colors);
  *into = *from;
  gFree(from);
}

static void adopt(mPaletteObjDef *into, mPaletteObjDef *from) {
  gFree(into->levels);
  *into = *from;
  gFree(from);
}

/* ---- The ramp view ---- */

typedef struct {
  int x0, y0; /* the inner origin */
  int w, h;   /* the inner size */
  int ym;     /* the row the connectors run along */
  int pitch;  /* from one box to the next */
} rampGeomDef;

static rampGeomDef rampGeom(void) {
  const grUserDef *r = &ped.ramp;
  rampGeomDef g;
  g.x0 = r->x + 3;
  g.y0 = r->y + 3;
  g.w = r->width - 6;
  g.h = r->height - 6;
  g.ym = g.y0 + (g.h + 2) / 2;
  int n = refCount();
  g.pitch = n > 1 ? (g.w - BOX * n) / (n - 1) + BOX : 0;
  return g;
}

static int boxX(const rampGeomDef *g, int i) { return i == refCount() - 1 ? g->x0 + g->w - BOX : g->x0 + i * g->pitch; }

static int boxY(const rampGeomDef *g) { return g->y0 + g->h - BOX; }

static int isMiddle(int i) { return i > 0 && i < refCount() - 1; }

/* The line from the top of reference i's box to its column on the ramp
   for the position, with the drag handle of a middle reference. */
static void drawConnector(const rampGeomDef *g, int i, int position, int color) {
  int bx = boxX(g, i) + BOX / 2, xr = g->x0 + 2 * position;
  int top = g->y0 + (isMiddle(i) ? 36 : 32);
  setColor(color);
  putLine(bx, boxY(g), bx, g->ym);
  putLine(bx, g->ym, xr, g->ym);
  putLine(xr, g->ym, xr, top);
  if (isMiddle(i)) {
    putLine(xr - 1, g->y0 + 37, xr - 1, g->y0 + 32);
    putLine(xr + 1, g->y0 + 37, xr + 1, g->y0 + 32);
  }
}

static void showValue(intInputDef *in, int value) {
  in->value = value;
  in->reformat = 1;
  in->cursor = in->scroll = 0;
  if (ped.window.isOpen) objDraw(in);
}

/* The inputs show the selected reference; its position can be typed only
   for a middle reference, between its neighbours. */
static void refreshInputs(void) {
  int s = *selectedRef();
  if (ped.mono) {
    showValue(&ped.value[0], ped.levels->levels[s].level);
  } else {
    for (int k = 0; k < 3; k++) showValue(&ped.value[k], (refValue(s) >> (16 - 8 * k)) & 0xFF);
  }
  int middle = isMiddle(s);
  ped.pos.editable = (unsigned char)middle;
  ped.pos.flags = middle ? GR_INPUT_MIN | GR_INPUT_MAX : 0;
  if (middle) {
    ped.pos.min = refPosition(s - 1) + 1;
    ped.pos.max = refPosition(s + 1) - 1;
  }
  showValue(&ped.pos, refPosition(s));
}

static void drawBoxes(void) {
  if (!grDrawBegin(&ped.ramp)) return;
  rampGeomDef g = rampGeom();
  rasterDef *swatch = newRaster(SWATCH, SWATCH, 0);
  buttonDef box = buttonDef();
  box.type = grButton;
  box.owner = ped.ramp.owner;
  box.y = boxY(&g);
  box.width = box.height = BOX;
  box.image = swatch;
  box.callback = emptyCallback;
  int n = refCount(), selected = *selectedRef();
  for (int i = 0; i < n; i++) {
    fillRaster(swatch, refRgb(i));
    box.x = boxX(&g, i);
    box.pressed = i == selected;
    buttonDraw(&box);
    drawConnector(&g, i, refPosition(i), grBlack);
  }
  freeRaster(swatch);
  grDrawEnd(&ped.ramp);
  refreshInputs();
}

static void rampDraw(grObjDef *object) {
  if (!grDrawBegin(object)) return;
  int x = object->x, y = object->y, w = object->width, h = object->height;
  setColor(grLightGrey);
  putRectangle(x, y, x + w, y + h);
  drawDownBox(x, y, w, h);
  rasterDef *ramp = newRaster(RAMP_WIDTH, RAMP_HEIGHT, 0);
  int entries[256];
  if (ped.mono) {
    unsigned char *table = mPaletteObjToPalette(ped.levels);
    for (int j = 0; j < 256; j++) entries[j] = table[j] * 0x010101;
    gFree(table);
  } else {
    int *table = paletteObjToPalette(ped.colors);
    memcpy(entries, table, sizeof entries);
    gFree(table);
  }
  for (int row = 0; row < RAMP_HEIGHT; row++)
    for (int j = 0; j < 256; j++) {
      ramp->pixels[row * RAMP_WIDTH + 2 * j] = entries[j];
      ramp->pixels[row * RAMP_WIDTH + 2 * j + 1] = entries[j];
    }
  rampGeomDef g = rampGeom();
  grPutRaster(ramp, g.x0, g.y0);
  freeRaster(ramp);
  grDrawEnd(object);
  drawBoxes();
}

/* A click on reference i's box: a click on the selected one asks for its
   colour (or level), a click on another selects it. */
static void pickBox(int i) {
  if (i != *selectedRef()) {
    *selectedRef() = i;
    drawBoxes();
    return;
  }
  setRefValue(i, ped.mono ? levelWinOpen(refValue(i)) : colorSelectWinOpen(refValue(i)));
  rampDraw(&ped.ramp);
}

static int rampEvent(int type, int x, int y, int key, grObjDef *) {
  rampGeomDef g = rampGeom();
  int n = refCount();
  switch (type) {
    case grEvKey:
      if (key == 9) {
        *selectedRef() = (*selectedRef() + 1) % n;
        drawBoxes();
      }
      return 1;
    case grEvButtonDown:
      if (g.y0 + 32 < y && y < g.y0 + 37)
        for (int i = 1; i < n - 1; i++) {
          int xr = g.x0 + 2 * refPosition(i);
          if (xr - 1 <= x && x <= xr + 1) ped.dragged = i;
        }
      return 1;
    case grEvDrag: {
      int i = ped.dragged;
      if (!isMiddle(i) || !grDrawBegin(&ped.ramp)) return 1;
      drawConnector(&g, i, refPosition(i), grLightGrey);
      setRefPosition(i, insideDomain((x - g.x0) / 2, refPosition(i - 1) + 1, refPosition(i + 1) - 1));
      drawConnector(&g, i, refPosition(i), grBlack);
      grDrawEnd(&ped.ramp);
      return 1;
    }
    case grEvButtonUp:
      if (ped.dragged >= 0) {
        ped.dragged = -1;
        rampDraw(&ped.ramp);
      }
      if (y <= boxY(&g) || y >= g.y0 + g.h) return 1;
      for (int i = 0; i < n; i++) {
        int bx = boxX(&g, i);
        if (bx < x && x < bx + BOX) {
          pickBox(i);
          break;
        }
      }
      return 1;
    default: return 1;
  }
}

/* ---- Inputs and buttons ---- */

static int valueChanged(grObjDef *) {
  int s = *selectedRef();
  if (ped.mono) {
    setRefValue(s, ped.value[0].value);
  } else {
    int c = 0;
    for (int k = 0; k < 3; k++) c |= insideDomain(ped.value[k].value, 0, 255) << (16 - 8 * k);
    setRefValue(s, c);
  }
  rampDraw(&ped.ramp);
  return 1;
}

static int positionChanged(grObjDef *) {
  int s = *selectedRef();
  if (!isMiddle(s)) return 1;
  setRefPosition(s, insideDomain(ped.pos.value, refPosition(s - 1) + 1, refPosition(s + 1) - 1));
  rampDraw(&ped.ramp);
  return 1;
}

/* A new reference after the selected one, halfway to the next, with the
   selected one's value; when the last is selected, before it, halfway
   from the previous one. Refused when no free position lies between. */
static int addPressed(grObjDef *) {
  int n = refCount(), s = *selectedRef();
  int at = s < n - 1 ? s + 1 : n - 1;
  int low = refPosition(at - 1), high = refPosition(at);
  int position = (low + high) / 2;
  if (position <= low) return 1;
  insertRef(at, refValue(s), position);
  *selectedRef() = s < n - 1 ? at : at - 1;
  rampDraw(&ped.ramp);
  return 1;
}

static int delPressed(grObjDef *) {
  int n = refCount(), s = *selectedRef();
  if (!isMiddle(s)) return 1;
  char *refs = refArray();
  size_t size = refSize();
  memmove(refs + (size_t)s * size, refs + (size_t)(s + 1) * size, (size_t)(n - s - 1) * size);
  setRefArray(refs, n - 1);
  rampDraw(&ped.ramp);
  return 1;
}

static int presetPressed(grObjDef *button) {
  const presetDef *p = &presetTable[(buttonDef *)button - ped.presets];
  gFree(refArray());
  setRefArray((char *)gMallocArray(2, refSize()), 2);
  setRefValue(0, p->first);
  setRefPosition(0, 0);
  setRefValue(1, p->last);
  setRefPosition(1, 255);
  *selectedRef() = 0;
  rampDraw(&ped.ramp);
  return 1;
}

static const char *fileFilter(void) { return ped.mono ? "*.mpal" : "*.pal"; }

static int savePressed(grObjDef *) {
  const char *name = selectFileFiltered(fileFilter(), 1);
  if (!name[0]) return 1;
  if (ped.mono)
    writeMPaletteObjFile(ped.levels, name);
  else
    writePaletteObjFile(ped.colors, name);
  return 1;
}

/* A file that does not hold a valid palette leaves the edit alone. */
static int loadPressed(grObjDef *) {
  const char *name = selectFileFiltered(fileFilter(), 0);
  if (!name[0]) return 1;
  if (ped.mono) {
    mPaletteObjDef *read = readMPaletteObjFile(name);
    if (!read) return 1;
    adopt(ped.levels, read);
  } else {
    paletteObjDef *read = readPaletteObjFile(name);
    if (!read) return 1;
    adopt(ped.colors, read);
  }
  rampDraw(&ped.ramp);
  return 1;
}

static int answer(grObjDef *button) {
  ped.okFlag = button == &ped.ok;
  rmWindow(ped.window.id);
  return 0;
}

/* ---- The window ---- */

/* Everything keeps its place but the bottom row of buttons, 30 pixels
   above the bottom edge. */
static void layout(int, int height) {
  buttonDef *bottom[] = {&ped.ok, &ped.cancel, &ped.save, &ped.load};
  for (buttonDef *b : bottom) b->y = height - 30;
}

static void head(grObjDef *o, int type, int x, int y, int w, int h) {
  o->type = (unsigned char)type;
  o->owner = &ped.window;
  o->x = x, o->y = y, o->width = w, o->height = h;
}

static void button(buttonDef *b, int x, int y, int w, const char *text, grCallbackFn callback) {
  *b = buttonDef();
  head(b, grButton, x, y, w, 20);
  b->text = text;
  b->callback = callback;
}

static void label(promptDef *p, int x, int y, const char *text) {
  *p = promptDef();
  head(p, grPrompt, x, y, 20, 14);
  p->text = text;
}

static void group(groupDef *g, int x, int y, int w, int h, const char *title) {
  *g = groupDef();
  head(g, grGroup, x, y, w, h);
  g->title = title;
}

static void input(intInputDef *in, int x, int y, grCallbackFn callback) {
  *in = intInputDef();
  head(in, grIntInput, x, y, 70, 20);
  in->flags = GR_INPUT_MIN | GR_INPUT_MAX;
  in->min = 0;
  in->max = 255;
  in->editable = 1;
  in->callback = callback;
}

static rasterDef *presetImage(const presetDef *p) {
  rasterDef *image = newRaster(PRESET_WIDTH, PRESET_HEIGHT, 0);
  for (int x = 0; x < PRESET_WIDTH; x++) {
    int v = p->descending ? 251 - 4 * x : 4 * x - 1;
    for (int y = 0; y < PRESET_HEIGHT; y++) image->pixels[y * PRESET_WIDTH + x] = (v < 0 ? 0 : v) * p->channels;
  }
  return image;
}

static void build(void) {
  static const char *const colorLabels[3] = {"red   :", "green :", "blue  :"};
  grWindowDef *win = &ped.window;
  ped.ramp = grUserDef();
  head(&ped.ramp, grUser, 5, 10, 518, 90);
  ped.ramp.eventFn = rampEvent;
  ped.ramp.drawFn = rampDraw;
  group(&ped.refGroup, 175, 110, 348, 35, "Reference Color");
  group(&ped.valuesGroup, 5, 110, 160, 115, "RGB values");
  group(&ped.setGroup, 175, 155, 348, 70, "Set palette");
  int rows = ped.mono ? 1 : 3;
  for (int k = 0; k < rows; k++) {
    label(&ped.valueLabel[k], 15, 122 + 25 * k, ped.mono ? "Level  :" : colorLabels[k]);
    input(&ped.value[k], 85, 120 + 25 * k, valueChanged);
  }
  label(&ped.posLabel, 15, 122 + 25 * rows, "pos  :");
  input(&ped.pos, 85, 120 + 25 * rows, positionChanged);
  button(&ped.add, 244, 120, 70, "Add", addPressed);
  button(&ped.del, 383, 120, 70, "Del", delPressed);
  for (int i = 0; i < NB_PRESETS; i++) {
    const presetDef *p = &presetTable[i];
    ped.presetImages[i] = NULL;
    if (p->mono != ped.mono) continue;
    ped.presetImages[i] = presetImage(p);
    button(&ped.presets[i], p->x, p->y, 68, NULL, presetPressed);
    ped.presets[i].image = ped.presetImages[i];
  }
  button(&ped.ok, 5, 0, 70, "Ok", answer);
  button(&ped.cancel, 85, 0, 70, "Cancel", answer);
  button(&ped.save, 165, 0, 90, "Save...", savePressed);
  button(&ped.load, 265, 0, 90, "Load...", loadPressed);
  layout(EDIT_WIDTH, EDIT_HEIGHT);

  addObject(win, &ped.ramp);
  addObject(win, &ped.refGroup);
  addObject(win, &ped.valuesGroup);
  for (int k = rows - 1; k >= 0; k--) addObject(win, &ped.value[k]);
  for (int k = rows - 1; k >= 0; k--) addObject(win, &ped.valueLabel[k]);
  addObject(win, &ped.pos);
  addObject(win, &ped.posLabel);
  addObject(win, &ped.add);
  addObject(win, &ped.del);
  for (int i = 0; i < NB_PRESETS; i++)
    if (ped.presetImages[i]) addObject(win, &ped.presets[i]);
  addObject(win, &ped.setGroup);
  addObject(win, &ped.ok);
  addObject(win, &ped.cancel);
  addObject(win, &ped.save);
  addObject(win, &ped.load);
  win->fixedSize = 1;
  win->keyFn = NULL;
  win->resizeFn = layout;
  win->closeFn = NULL;
}

/* Runs the editor on the copy already in place; 1 when it was left with
   "Ok". */
static int runEditor(void) {
  ped.dragged = -1;
  ped.okFlag = 0;
  build();
  refreshInputs();
  if (addWindow(&ped.window, CENTERED, CENTERED, "Palette Edit", EDIT_WIDTH, EDIT_HEIGHT)) mainBlockLoop();
  cleanWindow(&ped.window);
  for (int i = 0; i < NB_PRESETS; i++) {
    if (ped.presetImages[i]) freeRaster(ped.presetImages[i]);
    ped.presetImages[i] = NULL;
  }
  return ped.okFlag;
}

void paletteEdit(paletteObjDef *palette) {
  if (!palette || palette->count < 2 || ped.busy) return;
  ped.busy = 1;
  ped.mono = 0;
  ped.colors = dupPaletteObj(palette);
  if (ped.colors->selected < 0 || ped.colors->selected >= ped.colors->count) ped.colors->selected = 0;
  if (runEditor())
    adopt(palette, ped.colors);
  else
    freePaletteObj(ped.colors);
  ped.colors = NULL;
  ped.busy = 0;
}

void mPaletteEdit(mPaletteObjDef *palette) {
  if (!palette || palette->count < 2 || ped.busy) return;
  ped.busy = 1;
  ped.mono = 1;
  ped.levels = dupMPaletteObj(palette);
  if (ped.levels->selected < 0 || ped.levels->selected >= ped.levels->count) ped.levels->selected = 0;
  if (runEditor())
    adopt(palette, ped.levels);
  else
    freeMPaletteObj(ped.levels);
  ped.levels = NULL;
  ped.busy = 0;
}
