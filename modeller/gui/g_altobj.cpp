/* The slide, the RGB swatch, the plot and the analogue clock. */
#include "g_altobj.h"

#include <stdio.h>
#include <time.h>

#include "fixed.h"
#include "grframe.h"
#include "raster.h"
#include "util.h"
#include "zkbe_main.h"
#include "zkmem.h"

// Builds small display objects on the general user object: a progress slide, a colour swatch, a
// plot and a clock. makeUserObj joins a data record to a draw function, and drawing later finds
// the record again through the object's data pointer. Slide, swatch and clock own their records
// and free them with the object, while a plot's record stays with the caller. The clock alone
// changes by itself: a timer calls clockUpdate, which paints only when the minute has changed or a
// draw was forced.
grUserDef *makeUserObj(const grObjDef *templ, void *data, grDrawFn draw) {
  grUserDef *object = (grUserDef *)gMalloc(sizeof(grUserDef));
  *object = grUserDef();
  object->type = grUser;
  object->owner = templ->owner;
  object->x = templ->x;
  object->y = templ->y;
  object->width = templ->width;
  object->height = templ->height;
  object->data = data;
  object->eventFn = emptyEvent;
  object->drawFn = draw;
  return object;
}

/* ---- Slide ---- */

grUserDef *makeSlide(const grObjDef *templ, int value, int restColor, int doneColor) {
  slideDef *slide = (slideDef *)gMalloc(sizeof(slideDef));
  slide->value = value;
  slide->restColor = (unsigned char)restColor;
  slide->doneColor = (unsigned char)doneColor;
  return makeUserObj(templ, slide, slideDraw);
}

/* A user object together with the record it owns. */
static void freeWithData(grUserDef *object) {
  if (!object) return;
  gFree(object->data);
  gFree(object);
}

void freeSlide(grUserDef *object) { freeWithData(object); }

void slideDraw(grObjDef *object) {
  slideDef *slide = (slideDef *)((grUserDef *)object)->data;
  int x = object->x, y = object->y, w = object->width, h = object->height;
  if (!grDrawBegin(object)) return;
  setColor(grBlack);
  putRectangle(x, y, x + w, y + h);
  // Only the bar is limited to the range; the label prints the value as it stands. With w = 202
  // and value 250, d is 50: the done part covers x + 1 to x + 50 and the rest x + 51 to x + 200.
  int d = insideDomain(slide->value, 0, 1000) * (w - 2) / 1000;
  setColor(slide->restColor);
  putRectangle(x + d + 1, y + 1, x + w - 2, y + h - 2);
  setColor(slide->doneColor);
  putRectangle(x + 1, y + 1, x + d, y + h - 2);
  char text[32];
  snprintf(text, sizeof text, "%d %%", slide->value / 10);
  int tw, th;
  stringSize(text, &tw, &th);
  setColor(grWhite);
  putString(text, x + (w - tw) / 2, y + (h + th) / 2);
  grDrawEnd(object);
}

/* ---- RGB swatch ---- */

grUserDef *makeDitherRgb(const grObjDef *templ, int color1, int color2, int direction) {
  ditherRgbDef *swatch = (ditherRgbDef *)gMalloc(sizeof(ditherRgbDef));
  swatch->color1 = color1;
  swatch->color2 = color2;
  swatch->direction = direction;
  return makeUserObj(templ, swatch, ditherRgbDraw);
}

void freeDitherRgb(grUserDef *object) { freeWithData(object); }

/* The gradient in 12-bit fixed point per channel: a step of a column
   (direction 1) or a row at a time from color1 towards color2. */
static void fillGradient(rasterDef *raster, int color1, int color2, int alongX) {
  int n = alongX ? raster->width : raster->height;
  int acc[3], step[3];
  for (int c = 0; c < 3; c++) {
    int shift = 16 - 8 * c;
    int from = (color1 >> shift) & 0xFF, to = (color2 >> shift) & 0xFF;
    acc[c] = from * 4096;
    // n must not be 0, which ditherRgbDraw ensures. From 0 to 255 over 4 pixels the step is
    // 261120, or 63.75, and the pixels get 0, 63, 127 and 191: the last one stays a step short of
    // color2.
    step[c] = (to - from) * 4096 / n;
  }
  for (int k = 0; k < n; k++) {
    int color = ((acc[0] / 4096) & 0xFF) << 16 | ((acc[1] / 4096) & 0xFF) << 8 | ((acc[2] / 4096) & 0xFF);
    if (alongX)
      for (int r = 0; r < raster->height; r++) raster->pixels[r * raster->width + k] = color;
    else
      for (int col = 0; col < raster->width; col++) raster->pixels[k * raster->width + col] = color;
    for (int c = 0; c < 3; c++) acc[c] += step[c];
  }
}

void ditherRgbDraw(grObjDef *object) {
  ditherRgbDef *swatch = (ditherRgbDef *)((grUserDef *)object)->data;
  /* A swatch without area has nothing to show (and no gradient length). */
  if (object->width <= 0 || object->height <= 0) return;
  rasterDef *raster = newRaster(object->width, object->height, swatch->color1);
  if (!raster) return;
  // With equal colours the raster keeps the plain color1 it was created with.
  if (swatch->color2 != swatch->color1) fillGradient(raster, swatch->color1, swatch->color2, swatch->direction == 1);
  // The raster is freed below even when drawing cannot begin.
  if (grDrawBegin(object)) {
    int image = rasterToImage(raster);
    putImage(image, object->x, object->y);
    freeImage(image);
    grDrawEnd(object);
  }
  freeRaster(raster);
}

/* ---- Plot ---- */

grUserDef *makePlotObj(const grObjDef *templ, plotDef *plot) { return makeUserObj(templ, plot, plotDraw); }

// Leaves the plot record alone: it belongs to the caller and has to outlive the object's last
// draw.
void freePlotObj(grUserDef *object) {
  if (object) gFree(object);
}

void plotDraw(grObjDef *object) {
  const plotDef *plot = (const plotDef *)((grUserDef *)object)->data;
  int x = object->x, y = object->y, w = object->width, h = object->height;
  if (!grDrawBegin(object)) return;
  // Values outside the plot's ranges map to points beyond the frame, and the clip cuts their lines
  // off.
  setClipRectangle(x, y, x + w, y + h);
  setColor(grBlack);
  putRectangle(x, y, x + w, y + h);
  int xRange = plot->xMax - plot->xMin, yRange = plot->yMax - plot->yMin;
  /* Without a range on either axis nothing can be placed. */
  if (plot->kind == 1 && xRange != 0 && yRange != 0) {
    setColor(grRed);
    // Tests for a bit other than bit 0, and the next test for one other than bit 1. So axes 2
    // draws only the horizontal line at y = 0, 1 only the vertical one at x = 0, 3 both and 0
    // neither.
    if (plot->axes & ~1u) {
      int y0 = (y + h) - ((0 - plot->yMin) * h) / yRange;
      putLine(x, y0, x + w, y0);
    }
    if (plot->axes & ~2u) {
      int x0 = x + ((0 - plot->xMin) * w) / xRange;
      putLine(x0, y, x0, y + h);
    }
    setColor(grBlue);
    int px = 0, py = 0;
    for (int i = 0; i < plot->count; i++) {
      int nx = x + ((plot->xStep * i - plot->xMin) * w) / xRange;
      // Screen y grows downwards, so the height is taken from the bottom edge. With h = 100 and a
      // range of -50 to 50, the value 25 lies 75 above the bottom.
      int ny = (y + h) - ((plot->values[i] - plot->yMin) * h) / yRange;
      // The first point only sets the start, so a single value draws no line.
      if (i > 0) putLine(px, py, nx, ny);
      px = nx;
      py = ny;
    }
  }
  setClipRectangle(0, 0, 0, 0);
  grDrawEnd(object);
}

/* ---- Analogue clock ---- */

static void clockTimer(void *object) { clockUpdate((grObjDef *)object); }

// Shared by all clocks; while it is NULL, clockUpdate uses the system time.
static clockTimeFn timeSource;

void clockSetTimeSource(clockTimeFn source) { timeSource = source; }

grUserDef *makeClock(const grObjDef *templ) {
  clockDef *clock = (clockDef *)gMalloc(sizeof(clockDef));
  *clock = clockDef{0, 0, 1, 1, 0};
  grUserDef *object = (grUserDef *)gMalloc(sizeof(grUserDef));
  *object = grUserDef();
  *(grObjDef *)object = *templ;
  object->type = grUser;
  object->data = clock;
  object->eventFn = emptyEvent;
  object->drawFn = clockDraw;
  // The timer keeps the object's address, so a clock must be released with freeClock, which
  // deletes the timer before freeing the memory.
  clock->timer = addTimeEvent(5000, clockTimer, object);
  return object;
}

void freeClock(grUserDef *object) {
  if (!object) return;
  clockDef *clock = (clockDef *)object->data;
  delTimeEvent(clock->timer);
  gFree(clock);
  gFree(object);
}

// Forces the update, which would otherwise paint nothing within the minute already shown.
void clockDraw(grObjDef *object) {
  ((clockDef *)((grUserDef *)object)->data)->forced = 1;
  clockUpdate(object);
}

/* The face's centre and radii. */
typedef struct {
  int cx, cy, rx, ry;
} clockFaceDef;

static int clockAngle(int a) {
  while (a < 0) a += 360;
  return a % 360;
}

// Angles are in degrees, counterclockwise from three o'clock, hence the minus for y. The shift by
// 12 removes the 4096 scale of the sine and cosine, and inset shortens the hand.
static void clockHand(const clockFaceDef *f, int angle, int inset) {
  angle = clockAngle(angle);
  putLine(f->cx, f->cy, f->cx + ((fixedCos(angle) * (f->rx - inset)) >> 12),
          f->cy - ((fixedSin(angle) * (f->ry - inset)) >> 12));
}

static void clockHands(const clockFaceDef *f, int hour, int minute) {
  // The hour hand moves 30 degrees an hour and half a degree a minute. At 3:30 it stands at 90 -
  // 15 - 90 = -15, just below three o'clock, and the minute hand at 90 - 180 = -90, straight down.
  clockHand(f, 90 - minute / 2 - (hour % 12) * 30, 20);
  clockHand(f, 90 - minute * 6, 12);
}

void clockUpdate(grObjDef *object) {
  clockDef *clock = (clockDef *)((grUserDef *)object)->data;
  time_t now = timeSource ? timeSource() : time(NULL);
  struct tm local;
  localtime_r(&now, &local);
  if (local.tm_hour == clock->hour && local.tm_min == clock->minute && clock->forced != 1) return;
  /* A clock in a closed window has nowhere to draw: the next draw of its
     window shows the whole face. */
  if (!object->owner || !object->owner->isOpen) return;
  int x = object->x, y = object->y, w = object->width, h = object->height;
  grDrawBegin(object);
  drawUpRoundedBox(x, y, w, h);
  clockFaceDef f = {x + 1 + (w - 2) / 2, y + 1 + (h - 2) / 2, (w - 2) / 2, (h - 2) / 2};
  // Paints over the hands at the old time, which the record still holds here. This precedes the
  // numbers and ticks so that they end up on top.
  if (clock->minute != local.tm_min) {
    setColor(grLightGrey);
    clockHands(&f, clock->hour, clock->minute);
  }
  setColor(grBlue);
  if (clock->numbers == 1) {
    putString("12", f.cx - charWidth, f.cy + lineHeight - f.ry + 12);
    putString("3", f.cx + f.rx - charWidth - 12, f.cy + lineHeight / 2);
    putString("6", f.cx - charWidth / 2, f.cy + f.ry - 12);
    putString("9", f.cx - f.rx + 12, f.cy + lineHeight / 2);
  }
  putEllipse(f.cx, f.cy, f.rx, f.ry);
  for (int a = 0; a < 360; a += 6) {
    // One tick for each minute, with every fifth longer and blue. Ticks lie symmetrically about
    // the centre line, so the sine needs no change of sign here.
    int hourTick = a % 30 == 0, k = hourTick ? 8 : 4;
    setColor(hourTick ? grBlue : grBlack);
    putLine(f.cx + ((fixedCos(a) * f.rx) >> 12), f.cy + ((fixedSin(a) * f.ry) >> 12),
            f.cx + ((fixedCos(a) * (f.rx - k)) >> 12), f.cy + ((fixedSin(a) * (f.ry - k)) >> 12));
  }
  clock->hour = local.tm_hour;
  clock->minute = local.tm_min;
  setColor(grBlack);
  clockHands(&f, clock->hour, clock->minute);
  putDisc(f.cx, f.cy, 4, 4);
  // Cleared only after the face is painted, so timer calls go back to waiting for a new minute.
  clock->forced = 0;
  grDrawEnd(object);
}
