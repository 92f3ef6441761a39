/* The "Height field Edit" window: the stack of height fields, its fifteen tools, the display with the brush, the
 * palette and sea settings, and the result. */
#include "hfieldwin.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "askstring.h"
#include "colordlg.h"
#include "curvewin.h"
#include "gr_selec.h"
#include "grbutton.h"
#include "grframe.h"
#include "grinput.h"
#include "grstatic.h"
#include "grtool.h"
#include "paledit.h"
#include "rasterfilter.h"
#include "util.h"
#include "voxelwin.h"
#include "zkbe_main.h"
#include "zkmem.h"

/* Largest side of the texture "Ok" paints; a larger "Scale :" is reduced. */
#define HFIELD_MAX_TEXTURE 8192

/* The stack: element 0 is the top, the current field. */
static heightfieldDef *stack[HFIELD_STACK_SIZE];
// Number of fields held: entries 0 to count - 1 are owned by the stack.
static int count;
// Owned by the window while it is open; on Ok it passes to the result, otherwise it is freed.
static paletteObjDef *palette;
static int seaColor;
static polygon2dDef *brush;   /* kept from one opening to the next */
// Written by displayDraw and read by displayEvent, so that a click is divided by the scale the
// user actually sees.
static int magnification = 1; /* of the texture last drawn in the display */
// Set by Ok and read after the loop ends; it starts at 0, so closing the window any other way
// counts as Cancel.
static int confirmed;

static grWindowDef hfWindow;
static buttonDef seaColorButton, paletteButton, okButton, cancelButton;
static groupDef textureFrame, sizeFrame, displayFrame;
static inputDef scaleInput, disturbanceInput, seaLevelInput, maxInput, minInput, sizeInput;
static promptDef scaleLabel, disturbanceLabel, paletteLabel, seaLevelLabel, maxLabel, minLabel, sizeLabel;
static imageDef paletteStrip;
static toolGrpDef tools;
static grUserDef display;

/* ---- The stack ---- */

static int push(heightfieldDef *field) {
  // Takes ownership of the field. Null is accepted and ignored, so callers can pass on a failed or
  // refused creation directly; when the stack is full the field is freed here.
  if (!field) return 0;
  if (count == HFIELD_STACK_SIZE) {
    displayWarningMsg("Height field", "The stack is full", "Ok", NULL, NULL);
    freeHeightfield(field);
    return 0;
  }
  // Shifts before storing: with A, B on the stack, pushing C gives C, A, B. The full test above
  // leaves room for the extra entry.
  memmove(&stack[1], &stack[0], (size_t)count * sizeof stack[0]);
  stack[0] = field;
  count++;
  return 1;
}

/* Frees the field at index i and closes the gap. */
static void removeAt(int i) {
  freeHeightfield(stack[i]);
  // With three fields and i = 1, one pointer moves down from index 2, then the vacated last slot
  // is cleared.
  memmove(&stack[i], &stack[i + 1], (size_t)(count - i - 1) * sizeof stack[0]);
  stack[--count] = NULL;
}

// Parsed from the field at each use, so a level typed without Enter still takes effect at the next
// redraw; an empty text reads as 0.
static float seaLevel(void) { return (float)atof(seaLevelInput.text); }

/* The palette as 256 colours, freed with gFree. */
static int *paletteColors(void) { return paletteObjToPalette(palette); }

/* ---- Refreshes ---- */

static void refreshInfo(void) {
  if (count > 0) {
    float low, high;
    heightfieldExtent(stack[0], &low, &high);
    snprintf(minInput.text, GR_INPUT_SIZE, "%g", (double)low);
    snprintf(maxInput.text, GR_INPUT_SIZE, "%g", (double)high);
    snprintf(sizeInput.text, GR_INPUT_SIZE, "(%d) %d x %d", count, stack[0]->width, stack[0]->height);
  } else {
    minInput.text[0] = maxInput.text[0] = sizeInput.text[0] = 0;
  }
  // The opening code refreshes before the window exists. The texts are then already set, and
  // drawing is left until the window is shown.
  if (!hfWindow.isOpen) return;
  objDraw(&display);
  objDraw(&minInput);
  objDraw(&maxInput);
  objDraw(&sizeInput);
}

static void refreshPaletteStrip(void) {
  // A new raster is built on each change: the 256 colours make one row, repeated on all 20 rows.
  // The previous raster is freed before its pointer is replaced.
  rasterDef *strip = newRaster(256, 20, 0);
  int *colors = paletteColors();
  for (int y = 0; y < 20; y++) memcpy(strip->pixels + y * 256, colors, 256 * sizeof(int));
  gFree(colors);
  if (paletteStrip.raster) freeRaster(paletteStrip.raster);
  paletteStrip.raster = strip;
  if (hfWindow.isOpen) objDraw(&paletteStrip);
  // The display is coloured with the same palette, so it is redrawn along with the strip.
  refreshInfo();
}

/* ---- The display ---- */

int heightfieldDisplayScale(int width, int height, int displayWidth, int displayHeight) {
  int s = 1;
  // Finds the largest whole scale at which both sides stay strictly below the display's, never
  // less than 1. A 64 x 64 field in 300 x 300 gets 4, as 4 * 64 = 256 fits and 5 * 64 = 320 does
  // not. A zero side sets no bound, and the last test stops the loop when both are zero.
  while ((width == 0 || (s + 1) * width < displayWidth) && (height == 0 || (s + 1) * height < displayHeight) &&
         (width > 0 || height > 0))
    s++;
  return s;
}

static int displayMagnification(const heightfieldDef *field) {
  return heightfieldDisplayScale(field->width, field->height, display.width, display.height);
}

static void displayDraw(grObjDef *object) {
  // When drawing cannot begin the function leaves without grDrawEnd; every later way out calls it.
  if (!grDrawBegin(object)) return;
  int x = object->x, y = object->y, x2 = x + object->width - 1, y2 = y + object->height - 1;
  if (count == 0) {
    setColor(0);
    putRectangle(x, y, x2, y2);
    grDrawEnd(object);
    return;
  }
  setColor(172);
  putRectangle(x, y, x2, y2);
  heightfieldDef *top = stack[0];
  // Stored before the texture is made, so the picture and the mapping of clicks share one scale.
  magnification = displayMagnification(top);
  float low, high;
  heightfieldExtent(top, &low, &high);
  int *colors = paletteColors();
  heightfieldTexture(top, seaLevel(), high, colors, magnification, 0);
  gFree(colors);
  heightfieldSeaTexture(top, seaLevel(), seaColor);
  // A field larger than the display is still drawn at scale 1, so its texture has to be clipped to
  // the object's rectangle.
  setParentClipRectangle(x, y, x2, y2);
  grPutRaster(top->texture, x, y);
  setParentClipRectangle(0, 0, 0, 0);
  grDrawEnd(object);
}

static int displayEvent(int type, int x, int y, int, grObjDef *object) {
  if (type != grEvButtonDown || count == 0 || !brush) return 1;
  // Turns window pixels into field cells: at scale 4, a click 100 pixels from the left edge lands
  // in column 25.
  heightfieldDraw(stack[0], brush, (x - object->x) / magnification, (y - object->y) / magnification);
  refreshInfo();
  return 1;
}

/* ---- The tools ---- */

/* A size from 0 to HFIELD_MAX_SIDE a side; a larger one is refused with a
   warning. */
static heightfieldDef *newFieldOfSize(int width, int height) {
  if (width > HFIELD_MAX_SIDE || height > HFIELD_MAX_SIDE) {
    char message[96];
    snprintf(message, sizeof message, "A height field is at most %d x %d", HFIELD_MAX_SIDE, HFIELD_MAX_SIDE);
    displayWarningMsg("Height field", message, "Ok", NULL, NULL);
    return NULL;
  }
  return newHeightfield(width, height);
}

static void toolNew(void) {
  if (count > 0) {
    // With a field present no size is asked: the new one takes the size of the current field,
    // which suits the tools that combine the top two.
    push(newFieldOfSize(stack[0]->width, stack[0]->height));
    return;
  }
  askStringEntryDef entries[2] = {{"width :", "64"}, {"height :", "64"}};
  askMultipleStrings("Height Field Size", 2, entries);
  push(newFieldOfSize(atoi(entries[0].answer), atoi(entries[1].answer)));
}

static void toolSet(void) {
  askStringEntryDef entries[4] = {{"min height :", "-1"}, {"max height :", "1"}, {"frequency :", "10"}, {"seed :", ""}};
  // The clock's seconds are only proposed as the seed and can be overtyped; the text goes straight
  // into the entry's answer buffer.
  snprintf(entries[3].answer, ASK_ANSWER_SIZE, "%d", (int)time(NULL));
  askMultipleStrings("Height Field Set", 4, entries);
  heightfieldSet(stack[0], (float)atof(entries[0].answer), (float)atof(entries[1].answer), atoi(entries[2].answer),
                 atoi(entries[3].answer));
}

static void toolPerturb(void) {
  heightfieldPertub(stack[0], atoi(askString("Height Field Pertub", "Perturbation amplitude :", "2")));
}

/* The filters in the order of the list. */
static const struct {
  const char *name;
  const int *kernel;
} filters[] = {
    {"low Soften", lowSoften},      {"high Soften", highSoften},           {"medium Sharpen", mediumSharpen},
    {"soft Sharpen", softSharpen},  {"diagonal Shatter", diagonalShatter}, {"horizontal Blur", horizontalBlur},
    {"vertical Blur", verticalBlur}};

static void toolFilter(void) {
  listDef *names = NULL;
  // Appended at the end so that the index chosen in the list is also the index in filters.
  for (const auto &f : filters) addElemAtEnd(&names, (void *)f.name);
  int chosen = selectWinOpen("Height Field Filter", "Ok", NULL, names);
  freeList(&names);
  // An index outside the table, as when nothing was chosen, leaves the field as it is.
  if (chosen >= 0 && chosen < (int)(sizeof filters / sizeof filters[0]))
    heightfieldFilter(stack[0], filters[chosen].kernel);
}

static void toolErode(void) {
  // Four rounds, each eroding a little and then smoothing, so every later erosion works on already
  // softened heights.
  for (int i = 0; i < 4; i++) {
    heightfieldErode(stack[0], 0.02f);
    heightfieldFilter(stack[0], highSoften);
  }
}

static void toolAdd(void) {
  // The result stays in the top field and the second one is used up, so the stack shrinks by one.
  // That two fields exist is ensured by the tool table, not checked here.
  heightfieldAdd(stack[0], stack[1]);
  removeAt(1);
}

static void toolMult(void) {
  heightfieldMult(stack[0], stack[1]);
  removeAt(1);
}

static void toolAddIf(void) {
  float threshold = (float)atof(askString("Height Field Add", "Add if height is greater than :", "0"));
  heightfieldAddIfHigher(stack[0], stack[1], threshold);
  removeAt(1);
}

static void toolInc(void) {
  heightfieldInc(stack[0], (float)atof(askString("Height Field Increase", "height to add :", "0")));
}

static void toolScale(void) {
  heightfieldScale(stack[0], (float)atof(askString("Height Field Scale", "scale factor :", "1")));
}

static void toolSwap(void) {
  // Only the pointers change places; no heights are copied.
  heightfieldDef *top = stack[0];
  stack[0] = stack[1];
  stack[1] = top;
}

static void toolDel(void) { removeAt(0); }

static void toolDup(void) { push(dupHeightfield(stack[0])); }

static void toolDraw(void) {
  polygon2dDef *profile = newPolygon2d(2);
  profile->points[0] = {0, 0};
  profile->points[1] = {10, 0};
  // The old brush is freed only once the curve window has returned. The new one may be null, in
  // which case displayEvent ignores clicks.
  polygon2dDef *edited = curveEditWinOpen(profile);
  freePolygon2d(brush);
  brush = edited;
}

static void toolView(void) {
  // Works on a copy, so that the texture and sea made for the preview do not touch the field on
  // the stack. Everything allocated here is freed before returning.
  heightfieldDef *copy = dupHeightfield(stack[0]);
  if (!copy) return;
  float low, high;
  heightfieldExtent(copy, &low, &high);
  int *colors = paletteColors();
  heightfieldTexture(copy, seaLevel(), high, colors, 1, 0);
  gFree(colors);
  heightfieldSeaTexture(copy, seaLevel(), seaColor);
  heightfieldSea(copy, seaLevel(), seaColor);
  voxelWinOpen(copy);
  freeHeightfield(copy);
}

/* One row per tool: label, tip, fields needed, action. */
typedef struct {
  const char *label;
  const char *tip;
  // Fewest fields the stack must hold for the action to run; the actions index stack[0] and
  // stack[1] on the strength of it.
  int needs;
  void (*action)(void);
} hfieldToolDef;

// The row order is the button order: fillRecords adds one tool per row, and toolCallback uses the
// selected index to find the row.
static const hfieldToolDef toolTable[] = {
    {"new", "Add a new height field", 0, toolNew},
    {"set", "Set the heights of the current height field", 1, toolSet},
    {"ptb", "Perturb the current height field", 1, toolPerturb},
    {"flt", "Filters", 1, toolFilter},
    {"ero", "Erode", 1, toolErode},
    {"Add", "Add the two height field on the top of the stak", 2, toolAdd},
    {"Mul", "Multiply the two height field on the top of the stak", 2, toolMult},
    {"addi", "Add the two height field if the height of the first is greater than...", 2, toolAddIf},
    {"Inc", " Add a value", 1, toolInc},
    {"Scl", "Scale", 1, toolScale},
    {"Swp", "Swap", 2, toolSwap},
    {"Del", "Removes the current height field", 1, toolDel},
    {"Dup", "Duplicates the current height field", 1, toolDup},
    {"Drw", "Draw on the current height field", 0, toolDraw},
    {"View", "Preview", 1, toolView}};
#define HFIELD_NB_TOOLS ((int)(sizeof toolTable / sizeof toolTable[0]))

static int toolCallback(grObjDef *) {
  int i = tools.selected;
  // Too few fields means the click does nothing: "Mul" with one field on the stack is silently
  // skipped.
  if (i >= 0 && i < HFIELD_NB_TOOLS && count >= toolTable[i].needs) toolTable[i].action();
  // Cleared so that no tool stays selected after its action.
  tools.selected = -1;
  objDraw(&tools);
  refreshInfo();
  return 1;
}

/* ---- Buttons ---- */

static int seaColorCallback(grObjDef *) {
  seaColor = colorSelectWinOpen(seaColor);
  refreshInfo();
  return 1;
}

static int paletteCallback(grObjDef *) {
  // The palette is edited in place, so only the strip and the display need refreshing afterwards.
  paletteEdit(palette);
  refreshPaletteStrip();
  return 1;
}

static int seaLevelCallback(grObjDef *) {
  refreshInfo();
  return 1;
}

static int okCallback(grObjDef *) {
  // Only notes the choice and closes; the result is built by heightfieldWinOpen once its loop has
  // ended.
  confirmed = 1;
  rmWindow(hfWindow.id);
  return 0;
}

static int cancelCallback(grObjDef *) {
  confirmed = 0;
  rmWindow(hfWindow.id);
  return 0;
}

/* ---- Building and running ---- */

static void place(grObjDef *object, int type, int x, int y, int width, int height, int resize) {
  placeObject(object, &hfWindow, type, x, y, width, height);
  // Set after placeObject and before the object is handed to the window. The callers have already
  // reset and filled the record, which a later reset would undo.
  object->resize = resize;
  addObject(&hfWindow, object);
}

static void fillButton(buttonDef *b, int x, int y, int width, const char *text, grCallbackFn callback, int resize) {
  *b = buttonDef();
  b->text = text;
  b->callback = callback;
  place(b, grButton, x, y, width, 20, resize);
}

static void fillInput(inputDef *in, int x, int y, int width, const char *text, int editable, grCallbackFn enter,
                      int resize) {
  *in = inputDef();
  strCopyBounded(in->text, text, GR_INPUT_SIZE);
  in->editable = (unsigned char)editable;
  in->enterCallback = enter;
  place(in, grInput, x, y, width, 27, resize);
}

static void fillLabel(promptDef *p, int x, int y, int width, const char *text, int resize) {
  *p = promptDef();
  p->text = text;
  place(p, grPrompt, x, y, width, 14, resize);
}

static void fillGroup(groupDef *g, int x, int y, int width, int height, const char *title, int resize) {
  *g = groupDef();
  g->title = title;
  place(g, grGroup, x, y, width, height, resize);
}

static void fillRecords(void) {
  // Resets the window record too, including isOpen, so it must not run while the window is open.
  hfWindow = grWindowDef();
  fillButton(&seaColorButton, 460, 64, 100, "Sea color...", seaColorCallback, 8);
  fillGroup(&textureFrame, 340, 200, 256, 65, "Texture", 9);
  fillInput(&scaleInput, 490, 230, 100, "3", 1, emptyCallback, 8);
  fillLabel(&scaleLabel, 490, 210, 20, "Scale :", 8);
  fillInput(&disturbanceInput, 350, 230, 100, "2", 1, emptyCallback, 8);
  fillLabel(&disturbanceLabel, 350, 210, 20, "Disturbance :", 8);
  fillButton(&paletteButton, 430, 160, 70, "Edit ...", paletteCallback, 8);
  fillLabel(&paletteLabel, 340, 100, 20, "Palette :", 8);
  // Drops the raster pointer without freeing it, which relies on the previous opening having freed
  // and cleared it.
  paletteStrip = imageDef();
  place(&paletteStrip, grImage, 340, 122, 256, 20, 8);
  fillInput(&seaLevelInput, 340, 60, 100, "0", 1, seaLevelCallback, 8);
  fillLabel(&seaLevelLabel, 340, 40, 20, "Sea level :", 8);
  tools = toolGrpDef();
  tools.hSpace = tools.vSpace = 2;
  tools.selected = -1;
  for (int i = 0; i < HFIELD_NB_TOOLS; i++) {
    // nbTools grows from 0 along with i, which keeps tool and table indices equal.
    toolGrpItemDef *t = &tools.tools[tools.nbTools++];
    t->width = t->height = 33;
    t->label = toolTable[i].label;
    t->tip = toolTable[i].tip;
    t->callback = toolCallback;
  }
  place(&tools, grToolGrp, 330, 300, 150, 200, 8);
  fillInput(&maxInput, 160, 410, 100, "", 0, emptyCallback, 4);
  fillLabel(&maxLabel, 160, 390, 36, "Max. height :", 4);
  fillInput(&minInput, 20, 410, 100, "", 0, emptyCallback, 4);
  fillLabel(&minLabel, 20, 390, 20, "Min. height :", 4);
  fillButton(&okButton, 30, 480, 70, "Ok", okCallback, 4);
  fillButton(&cancelButton, 120, 480, 70, "Cancel", cancelCallback, 4);
  fillInput(&sizeInput, 20, 350, 240, "", 0, emptyCallback, 4);
  fillLabel(&sizeLabel, 20, 330, 20, "Size :", 4);
  fillGroup(&sizeFrame, 10, 320, 260, 140, "Size", 6);
  fillGroup(&displayFrame, 330, 10, 276, 260, "Display Parameters", 9);
  display = grUserDef();
  display.drawFn = displayDraw;
  display.eventFn = displayEvent;
  place(&display, grUser, 10, 10, 300, 300, 3);
}

/* The texture scale "Ok" paints with: at least 1, and small enough that
   the texture stays within HFIELD_MAX_TEXTURE a side (reported). */
static int textureScale(const heightfieldDef *field) {
  int scale = atoi(scaleInput.text);
  if (scale < 1) scale = 1;
  int side = field->width > field->height ? field->width : field->height;
  // Divides the limit instead of multiplying the scale, which could overflow. A side of 3000
  // allows 8192 / 3000 = 2, so the default 3 is lowered to 2; a side above the limit would give 0
  // and is raised to 1.
  if (side > 0 && scale > HFIELD_MAX_TEXTURE / side) {
    scale = HFIELD_MAX_TEXTURE / side > 1 ? HFIELD_MAX_TEXTURE / side : 1;
    char message[96];
    snprintf(message, sizeof message, "The texture scale is reduced to %d", scale);
    displayWarningMsg("Height field", message, "Ok", NULL, NULL);
  }
  return scale;
}

heightfieldDef *heightfieldWinOpen(edit3dDef *, const heightfieldDef *source) {
  // Checked before fillRecords, which would wipe the records of the open window.
  if (hfWindow.isOpen) return NULL;
  fillRecords();
  count = 0;
  if (source) {
    // The source is const and only copied, so Cancel has nothing to restore. Its palette is
    // duplicated as well, because the window edits its own in place.
    push(dupHeightfield(source));
    palette = source->palette ? dupPaletteObj(source->palette) : newPaletteObj();
    seaColor = source->seaColor;
  } else {
    palette = newPaletteObj();
    seaColor = 0xFF;
  }
  confirmed = 0;
  // Comes after the palette is set and fillRecords has run, and before the window is added, so
  // that the strip has its raster for the first drawing.
  refreshPaletteStrip();
  if (addWindow(&hfWindow, CENTERED, CENTERED, "Height field Edit", 615, 530)) mainBlockLoop();
  cleanWindow(&hfWindow);
  freeRaster(paletteStrip.raster);
  paletteStrip.raster = NULL;
  while (count > 1) removeAt(count - 1);
  heightfieldDef *result = NULL;
  // Ok with an empty stack ends like Cancel: the palette is freed and null returned.
  if (confirmed && count > 0) {
    result = stack[0];
    // Ownership moves to the caller, so the stack forgets the field before anything else can free
    // it.
    stack[0] = NULL;
    count = 0;
    // The field may carry a palette of its own; it is released before the window's palette takes
    // its place.
    freePaletteObj(result->palette);
    result->palette = palette;
    palette = NULL;
    result->seaColor = seaColor;
    result->seaLevel = seaLevel();
    float low, high;
    // The extent is measured before heightfieldSea is applied, and the texture is coloured from
    // that same height.
    heightfieldExtent(result, &low, &high);
    int *colors = paletteObjToPalette(result->palette);
    heightfieldTexture(result, result->seaLevel, high, colors, textureScale(result), atoi(disturbanceInput.text));
    gFree(colors);
    heightfieldSea(result, result->seaLevel, seaColor);
  } else {
    while (count > 0) removeAt(0);
    freePaletteObj(palette);
    palette = NULL;
  }
  return result;
}

void heightfieldWinFree(void) {
  // The brush outlives each opening, so it is released here and not when the window closes.
  // Clearing the pointer keeps a later opening from using the freed polygon.
  freePolygon2d(brush);
  brush = NULL;
}
