/* The "Colors" dialog of askColor (a cube colour) and askRgb (a true
   colour): one layout, two records, built on first use and kept. */
#include "color.h"
#include "colordlg.h"
#include "g_altobj.h"
#include "grbutton.h"
#include "grscroll.h"
#include "grstatic.h"
#include "zkbe_main.h"

#define NB_PRESETS 10

typedef struct colorsDlgDef {
  grWindowDef window;
  int built;
  grObjDef *swatch; /* a filled-rectangle graphic (askColor) or an RGB swatch (askRgb) */
  groupDef group;
  buttonDef presets[NB_PRESETS];
  rasterDef *presetRasters[NB_PRESETS];
  buttonDef ok, cancel;
  promptDef labels[5]; /* "100", "0", "Red", "Green", "blue" */
  scrollDef bars[3];   /* red, green, blue */
  int given;           /* the index (askColor) or colour (askRgb) of the call */
  int okFlag;
  int busy;
  void (*setSwatch)(struct colorsDlgDef *dlg, int color);
} colorsDlgDef;

static colorsDlgDef gr_color; /* askColor */
static graphicDef colorSwatch;
static colorsDlgDef gr_rgb; /* askRgb */

/* The presets in the order they are added, with their places. */
static const struct {
  int color, x, y;
} presets[NB_PRESETS] = {
    {0xCCCCCC, 55, 90}, {0x8F8F8F, 15, 90},  {0x00FF00, 15, 210}, {0xFF00FF, 55, 210}, {0xFFFF00, 55, 170},
    {0x000000, 15, 50}, {0xFF0000, 15, 130}, {0x0000FF, 15, 170}, {0xFFFFFF, 55, 50},  {0x00FFFF, 55, 130},
};

static void setColorsColor(colorsDlgDef *dlg, int c) {
  for (int i = 0; i < 3; i++) dlg->bars[i].value = 1000 - ((c >> (16 - 8 * i)) & 0xFF) * 1000 / 255;
  dlg->setSwatch(dlg, c);
  if (!dlg->window.isOpen) return;
  objDraw(dlg->swatch);
  for (int i = 0; i < 3; i++) objDraw(&dlg->bars[i]);
}

static colorsDlgDef *dialogOf(grObjDef *object) { return object->owner == &gr_rgb.window ? &gr_rgb : &gr_color; }

/* Every move recomputes all three channels from the bars' positions. The
   nearest channel value is taken, so that a bar the colour has just placed
   reads back as the same channel: with truncation each call would lower
   the other two channels by one, and a drag of one bar would darken them
   step by step. */
static int colorsBarMoved(grObjDef *object) {
  colorsDlgDef *dlg = dialogOf(object);
  int c = 0;
  for (int i = 0; i < 3; i++) c |= (((1000 - dlg->bars[i].value) * 255 + 500) / 1000) << (16 - 8 * i);
  setColorsColor(dlg, c);
  return 1;
}

static int colorsPreset(grObjDef *object) {
  colorsDlgDef *dlg = dialogOf(object);
  for (int i = 0; i < NB_PRESETS; i++)
    if (object == &dlg->presets[i]) setColorsColor(dlg, presets[i].color);
  return 1;
}

static int colorsOk(grObjDef *object) {
  colorsDlgDef *dlg = dialogOf(object);
  dlg->okFlag = 1;
  rmWindow(dlg->window.id);
  return 0;
}

/* Puts back the colour of the call. */
static void restoreGiven(colorsDlgDef *dlg) {
  if (dlg == &gr_color)
    colorSwatch.color = (unsigned char)dlg->given;
  else {
    ditherRgbDef *rgb = (ditherRgbDef *)((grUserDef *)dlg->swatch)->data;
    rgb->color1 = rgb->color2 = dlg->given;
  }
}

static int colorsCancel(grObjDef *object) {
  colorsDlgDef *dlg = dialogOf(object);
  if (dlg != &gr_color || !dlg->okFlag) restoreGiven(dlg);
  rmWindow(dlg->window.id);
  return 0;
}

/* The close box of askColor's window. */
static void askColorClosed(grWindowDef *) {
  if (!gr_color.okFlag) restoreGiven(&gr_color);
}

static void fillHead(grObjDef *o, colorsDlgDef *dlg, int type, int x, int y, int w, int h) {
  o->type = (unsigned char)type;
  o->owner = &dlg->window;
  o->x = x, o->y = y, o->width = w, o->height = h;
}

static void buildColors(colorsDlgDef *dlg) {
  grWindowDef *win = &dlg->window;
  dlg->built = 1;
  addObject(win, dlg->swatch);
  dlg->group = groupDef();
  fillHead(&dlg->group, dlg, grGroup, 5, 40, 90, 210);
  dlg->group.title = "Colors";
  addObject(win, &dlg->group);
  for (int i = 0; i < NB_PRESETS; i++) {
    buttonDef *b = &dlg->presets[i];
    *b = buttonDef();
    fillHead(b, dlg, grButton, presets[i].x, presets[i].y, 30, 30);
    dlg->presetRasters[i] = newRaster(15, 15, presets[i].color);
    b->image = dlg->presetRasters[i];
    b->callback = colorsPreset;
    addObject(win, b);
  }
  dlg->ok = buttonDef();
  fillHead(&dlg->ok, dlg, grButton, 115, 230, 70, 20);
  dlg->ok.text = "Ok";
  dlg->ok.callback = colorsOk;
  dlg->cancel = dlg->ok;
  dlg->cancel.x = 215;
  dlg->cancel.text = "Cancel";
  dlg->cancel.callback = colorsCancel;
  addObject(win, &dlg->ok);
  addObject(win, &dlg->cancel);
  static const struct {
    const char *text;
    int x, y;
  } labels[5] = {{"100", 120, 40}, {"0", 120, 130}, {"Red", 163, 15}, {"Green", 207, 15}, {"blue", 262, 15}};
  for (int i = 0; i < 5; i++) {
    dlg->labels[i] = promptDef();
    fillHead(&dlg->labels[i], dlg, grPrompt, labels[i].x, labels[i].y, 20, 14);
    dlg->labels[i].text = labels[i].text;
    addObject(win, &dlg->labels[i]);
  }
  for (int i = 2; i >= 0; i--) {
    dlg->bars[i] = scrollDef();
    fillHead(&dlg->bars[i], dlg, grVScroll, 165 + 50 * i, 40, 15, 100);
    dlg->bars[i].callback = colorsBarMoved;
    addObject(win, &dlg->bars[i]);
  }
}

static void runColors(colorsDlgDef *dlg) {
  if (addWindow(&dlg->window, CENTERED, CENTERED, "Colors", 303, 262)) mainBlockLoop();
}

/* ---- askColor ---- */

static void setCubeSwatch(colorsDlgDef *, int color) { colorSwatch.color = (unsigned char)rgbToColor(color); }

int askColor(int index) {
  if (gr_color.busy) return index;
  if (!gr_color.built) {
    colorSwatch = graphicDef();
    fillHead(&colorSwatch, &gr_color, grGraphic, 10, 10, 70, 20);
    colorSwatch.shape = grShapeRectangle;
    gr_color.swatch = &colorSwatch;
    gr_color.setSwatch = setCubeSwatch;
    gr_color.window.closeFn = askColorClosed;
    buildColors(&gr_color);
  }
  gr_color.busy = 1;
  gr_color.okFlag = 0;
  gr_color.given = index;
  setColorsColor(&gr_color, colorToRgb((unsigned char)index));
  runColors(&gr_color);
  gr_color.busy = 0;
  return colorSwatch.color;
}

/* ---- askRgb ---- */

static void setRgbSwatch(colorsDlgDef *dlg, int color) {
  ditherRgbDef *rgb = (ditherRgbDef *)((grUserDef *)dlg->swatch)->data;
  rgb->color1 = rgb->color2 = color;
}

int askRgb(int color) {
  if (gr_rgb.busy) return color;
  if (!gr_rgb.built) {
    grObjDef templ = grObjDef();
    fillHead(&templ, &gr_rgb, grUser, 10, 10, 70, 20);
    gr_rgb.swatch = makeDitherRgb(&templ, color, color, 1);
    gr_rgb.setSwatch = setRgbSwatch;
    buildColors(&gr_rgb);
  }
  gr_rgb.busy = 1;
  gr_rgb.okFlag = 0;
  gr_rgb.given = color;
  setColorsColor(&gr_rgb, color);
  runColors(&gr_rgb);
  gr_rgb.busy = 0;
  return ((ditherRgbDef *)((grUserDef *)gr_rgb.swatch)->data)->color1;
}
