/* The "True Type Font" window: the text, the font file, the resolution and scale, the outline preview strip, and the
 * shapes or object it gives. */
#include "ttfwin.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "askstring.h"
#include "gr_files.h"
#include "grbutton.h"
#include "grframe.h"
#include "grinput.h"
#include "grradio.h"
#include "grstatic.h"
#include "ttf.h"
#include "ttftext.h"
#include "util.h"
#include "zkbe_main.h"
#include "zkmem.h"

/* Steps per arc half the window accepts; others keep the previous value. */
#define TTF_MAX_RESOLUTION 256

static ttfFontDef *font;
static int resolution;
static float scale;
static int confirmed;
static int wantObject; /* 1: "Ok" gives the extruded object, 0 the shapes */
static drawPolyDef *preview;
/* The text field as it stood after the last change the preview took. */
static char shownText[GR_INPUT_SIZE];
static int shownCursor, shownScroll;

static grWindowDef ttfWindow;
static grUserDef strip;
static promptDef textLabel, fileLabel, resolutionLabel, scaleLabel;
static inputDef textInput, fileInput, resolutionInput, scaleInput;
static buttonDef loadButton, okButton, cancelButton;
static groupDef fontFrame;
static radioDef boldBox, italicBox, fixedBox;

/* ---- The preview ---- */

/* A float pixel offset as an int, far values held well off the strip. */
static int pixel(float v) {
  if (!(v > -100000.0f)) return -100000;
  if (v > 100000.0f) return 100000;
  return (int)v;
}

void drawPolyDraw(grObjDef *widget) {
  const drawPolyDef *d = (const drawPolyDef *)((grUserDef *)widget)->data;
  if (!grDrawBegin(widget)) return;
  int x = widget->x, y = widget->y, w = widget->width, h = widget->height;
  setColor(d ? d->background : 0);
  putRectangle(x, y, x + w - 1, y + h - 1);
  if (d && d->outlines) {
    setParentClipRectangle(x, y, x + w - 1, y + h - 1);
    setColor(d->lineColor);
    for (int i = 0; i < d->outlines->nbPolygons; i++) {
      const polygon2dDef *p = &d->outlines->polygons[i];
      for (int j = 0; j < p->nbPoints; j++) {
        const point2dDef *a = &p->points[j], *b = &p->points[(j + 1) % p->nbPoints];
        putLine(x + pixel(d->scale * a->x), y + h - pixel(d->scale * a->y), x + pixel(d->scale * b->x),
                y + h - pixel(d->scale * b->y));
      }
    }
    setParentClipRectangle(0, 0, 0, 0);
  }
  grDrawEnd(widget);
}

/* The outlines of the text at the current resolution, the baseline a
   quarter of the strip above its bottom edge. */
static void rebuildPreview(void) {
  freePolygon2dArray(preview->outlines);
  preview->outlines = NULL;
  if (!font) return;
  point2dDef offset = {0, (float)(strip.height / 4) / scale};
  float pen = 0;
  for (const unsigned char *c = (const unsigned char *)textInput.text; *c; c++) {
    int glyph = ttfGetNumGlyph(font, *c);
    polygon2dArrayDef *outlines = ttfGetGlyphPolygons(font, glyph, resolution);
    if (outlines) {
      point2dDef at = {offset.x + pen, offset.y};
      polygon2dArrayMove(outlines, &at);
      if (!preview->outlines) preview->outlines = newPolygon2dArray();
      polygon2dArrayAdd(preview->outlines, outlines);
      freePolygon2dArray(outlines);
    }
    pen += ttfGetGlyphAdvance(font, glyph);
  }
  if (ttfWindow.isOpen) objDraw(&strip);
}

int drawPolyEvent(int type, int x, int y, int key, grObjDef *) {
  if (type == grEvKey) inputEvent(type, x, y, key, &textInput); /* the field's change callback redraws */
  return 1;
}

/* ---- Fields and buttons ---- */

/* 1 when the text's outlines in the font at the steps may be previewed:
   a small glyph can flatten into millions of points, and the text repeats
   it at will. */
static int previewFits(const ttfFontDef *in, const char *text, int steps) {
  return !in || ttfStringFits(ttfStringPolygonBytes(in, text, steps));
}

static void tooLarge(const char *what) { displayWarningMsg("TTF Text", what, "Ok", NULL, NULL); }

static void keepShownText(void) {
  strCopyBounded(shownText, textInput.text, GR_INPUT_SIZE);
  shownCursor = textInput.cursor;
  shownScroll = textInput.scroll;
}

/* A change of the text whose outlines would take more than the preview may
   is taken back, with a message. */
static int textChanged(grObjDef *) {
  if (!previewFits(font, textInput.text, resolution)) {
    strCopyBounded(textInput.text, shownText, GR_INPUT_SIZE);
    textInput.cursor = shownCursor;
    textInput.scroll = shownScroll;
    textInput.selected = 0;
    if (ttfWindow.isOpen) objDraw(&textInput);
    tooLarge("The outlines of this text would take more memory than the preview may use: the change is not made.");
    return 1;
  }
  keepShownText();
  rebuildPreview();
  return 1;
}

static int resolutionEntered(grObjDef *) {
  int typed = atoi(resolutionInput.text);
  if (typed >= 1 && typed <= TTF_MAX_RESOLUTION && typed != resolution && !previewFits(font, textInput.text, typed))
    tooLarge(
        "The outlines of this text at that resolution would take more memory than the preview may use: the "
        "resolution is kept.");
  else if (typed >= 1 && typed <= TTF_MAX_RESOLUTION)
    resolution = typed;
  snprintf(resolutionInput.text, GR_INPUT_SIZE, "%d", resolution);
  objDraw(&resolutionInput);
  rebuildPreview();
  return 1;
}

float ttfWinTypedScale(const char *text, float old) {
  float typed = text ? (float)atof(text) : 0;
  return isfinite(typed) && typed > 0 ? typed : old;
}

static int scaleEntered(grObjDef *) {
  scale = ttfWinTypedScale(scaleInput.text, scale);
  snprintf(scaleInput.text, GR_INPUT_SIZE, "%g", (double)scale);
  preview->scale = scale;
  objDraw(&scaleInput);
  rebuildPreview();
  return 1;
}

/* The reader keeps no style flags: the boxes stay clear; a press puts
   them back. */
static void showFontFlags(void) {
  boldBox.checked = italicBox.checked = fixedBox.checked = 0;
  if (!ttfWindow.isOpen) return;
  objDraw(&boldBox);
  objDraw(&italicBox);
  objDraw(&fixedBox);
}

static int flagPressed(grObjDef *) {
  showFontFlags();
  return 1;
}

int ttfTextWinLoadFont(const char *path) {
  ttfFontDef *loaded = path && *path ? readTtfFile(path) : NULL;
  if (!loaded) {
    displayWarningMsg("Load TTF Font", "Can't load ttf file", "Ok", NULL, NULL);
    return 0;
  }
  if (!previewFits(loaded, textInput.text, resolution)) {
    freeTtfFont(loaded);
    tooLarge(
        "The outlines of this text in that font would take more memory than the preview may use: the font is "
        "not loaded.");
    return 0;
  }
  freeTtfFont(font);
  font = loaded;
  strCopyBounded(fileInput.text, path, GR_INPUT_SIZE); /* shown only */
  if (ttfWindow.isOpen) objDraw(&fileInput);
  showFontFlags();
  rebuildPreview();
  return 1;
}

static int loadPressed(grObjDef *) {
  const char *path = selectFileFiltered("*.ttf", 0);
  if (path && *path) ttfTextWinLoadFont(path);
  return 1;
}

/* 1 when what "Ok" gives can be made of the text: the shapes within what a
   string's may take, the object within what one mesh holds. */
static int resultFits(void) {
  if (!font) return 1;
  return wantObject ? ttfStringFacesFit(font, textInput.text, resolution)
                    : ttfStringFits(ttfStringShapeBytes(font, textInput.text));
}

static int okPressed(grObjDef *) {
  if (!resultFits()) { /* the window stays, for a shorter text or a lower resolution */
    tooLarge(wantObject ? "The object of this text would have more faces than one object holds: shorten the text or "
                          "lower the resolution."
                        : "The shapes of this text would take more memory than they may: shorten the text.");
    return 1;
  }
  confirmed = 1;
  rmWindow(ttfWindow.id);
  return 0;
}

static int cancelPressed(grObjDef *) {
  confirmed = 0;
  rmWindow(ttfWindow.id);
  return 0;
}

/* ---- Records ---- */

static void place(grObjDef *object, int type, int x, int y, int width, int height) {
  placeObject(object, &ttfWindow, type, x, y, width, height);
}

static void fillLabel(promptDef *p, int x, int y, const char *text) {
  *p = promptDef();
  p->text = text;
  place(p, grPrompt, x, y, 20, 14);
}

static void fillInput(inputDef *in, int x, int y, int width, grCallbackFn enter) {
  *in = inputDef();
  in->editable = 1;
  in->enterCallback = enter;
  place(in, grInput, x, y, width, 27);
}

static void fillButton(buttonDef *b, int x, int y, const char *text, grCallbackFn callback) {
  *b = buttonDef();
  b->text = text;
  b->callback = callback;
  place(b, grButton, x, y, 70, 20);
}

static void fillBox(radioDef *r, int y, const char *text) {
  *r = radioDef();
  r->text = text;
  r->callback = flagPressed;
  place(r, grRadio, 300, y, 100, 20);
}

void ttfTextWinInit(void) {
  ttfWindow = grWindowDef();
  strip = grUserDef();
  place(&strip, grUser, 10, 10, 400, 100);
  strip.drawFn = drawPolyDraw;
  strip.eventFn = drawPolyEvent;
  fillLabel(&textLabel, 10, 120, "Text :");
  fillInput(&textInput, 10, 140, 250, textChanged);
  textInput.changeCallback = textChanged;
  fillLabel(&fileLabel, 10, 180, "TTF File :");
  fillInput(&fileInput, 10, 200, 180, emptyCallback);
  fillButton(&loadButton, 200, 203, "Load...", loadPressed);
  fontFrame = groupDef();
  fontFrame.title = "Font";
  place(&fontFrame, grGroup, 280, 120, 130, 130);
  fillBox(&boldBox, 140, "Bold");
  fillBox(&italicBox, 170, "Italic");
  fillBox(&fixedBox, 200, "Fixed");
  fillLabel(&resolutionLabel, 10, 240, "Resolution :");
  fillInput(&resolutionInput, 10, 260, 150, resolutionEntered);
  fillLabel(&scaleLabel, 10, 300, "Scale :");
  fillInput(&scaleInput, 10, 320, 150, scaleEntered);
  fillButton(&okButton, 10, 360, "Ok", okPressed);
  fillButton(&cancelButton, 100, 360, "Cancel", cancelPressed);
  grObjDef *objects[] = {&strip,      &textLabel,  &textInput, &fileLabel,   &fileInput,       &loadButton,
                         &fontFrame,  &boldBox,    &italicBox, &fixedBox,    &resolutionLabel, &resolutionInput,
                         &scaleLabel, &scaleInput, &okButton,  &cancelButton};
  for (grObjDef *o : objects) addObject(&ttfWindow, o);
}

/* Runs the window, "Ok" asking for room for the object or the shapes; 1 when it was left with "Ok" and a font loaded
   (the font then stays until the caller's ttfClose). */
static int runWindow(const char *text, int initialResolution, float initialScale, int object) {
  if (ttfWindow.isOpen) return 0;
  ttfTextWinInit();
  wantObject = object;
  resolution = initialResolution >= 1 && initialResolution <= TTF_MAX_RESOLUTION ? initialResolution : 4;
  scale = isfinite(initialScale) && initialScale > 0 ? initialScale : 1.0f;
  preview = (drawPolyDef *)gMalloc((int)sizeof(drawPolyDef));
  *preview = drawPolyDef();
  preview->background = 0;
  preview->lineColor = 210;
  preview->scale = scale;
  strip.data = preview;
  snprintf(resolutionInput.text, GR_INPUT_SIZE, "%d", resolution);
  snprintf(scaleInput.text, GR_INPUT_SIZE, "%g", (double)scale);
  strCopyBounded(textInput.text, text, GR_INPUT_SIZE);
  textInput.cursor = (int)strlen(textInput.text);
  keepShownText();
  confirmed = 0;
  if (addWindow(&ttfWindow, CENTERED, CENTERED, "True Type Font", 420, 390)) {
    setFocus(&ttfWindow, &textInput);
    mainBlockLoop();
  }
  return confirmed && font;
}

static void ttfClose(void) {
  freePolygon2dArray(preview->outlines);
  gFree(preview);
  preview = NULL;
  strip.data = NULL;
  freeTtfFont(font);
  font = NULL;
  cleanWindow(&ttfWindow);
}

shape2dSetDef *ttfShapeWinOpen(const char *text, int steps, float size) {
  if (ttfWindow.isOpen) return NULL;
  shape2dSetDef *shapes = runWindow(text, steps, size, 0) ? ttfGetGlyphShapeSet(font, textInput.text, scale) : NULL;
  ttfClose();
  return shapes;
}

obj3dDef *ttfTextWinOpen(const char *text, int steps, float size) {
  if (ttfWindow.isOpen) return NULL;
  obj3dDef *object =
      runWindow(text, steps, size, 1) ? ttfGetStringObj3d(font, textInput.text, resolution, scale) : NULL;
  ttfClose();
  return object;
}
