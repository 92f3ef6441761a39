/* State bars: a message with an icon, and the extended bar with its percentage box. */
#include "grstatebar.h"

#include <stdio.h>

#include "zkbe_main.h"

/* Draws the raster at (x, middle of the bar) and returns its width. */
static int barImage(const grObjDef *bar, const rasterDef *image, int x) {
  if (!image) return 0;
  grPutRaster(image, x, bar->y + (bar->height - image->height) / 2 + 1);
  return image->width;
}

/* The common look: a raised bar filled light grey. */
static void barBackground(const grObjDef *bar) {
  setDrawWindow(bar->owner->id);
  setColor(grLightGrey);
  putRectangle(bar->x, bar->y, bar->x + bar->width, bar->y + bar->height);
  drawUpBox(bar->x, bar->y, bar->width, bar->height);
}

/* The message and icon at the left of the bar. */
static void barMessage(const grObjDef *bar, const char *text, const rasterDef *image) {
  int tx = bar->x + 6;
  if (image) tx += barImage(bar, image, tx) + 6;
  if (!text) return;
  int tw, th;
  stringSize(text, &tw, &th);
  setColor(grBlack);
  putString(text, tx, (bar->height + th) / 2 + bar->y);
}

void stateBarDraw(grObjDef *object) {
  stateBarDef *b = (stateBarDef *)object;
  barBackground(b);
  drawDownRoundedBox(b->x + 3, b->y + 3, b->width - 6, b->height - 6);
  barMessage(b, b->text, b->image);
}

void exStateBarDraw(grObjDef *object) {
  exStateBarDef *b = (exStateBarDef *)object;
  int x = b->x, y = b->y, w = b->width, h = b->height;
  barBackground(b);
  drawDownRoundedBox(x + 3, y + 3, w - 109, h - 6);
  int bx = x + w - 103;
  drawDownBox(bx, y + 3, 100, h - 6);
  if (b->total < 1) {
    barMessage(b, b->text, b->image);
    return;
  }
  int tw, th;
  if (b->progressText) {
    stringSize(b->progressText, &tw, &th);
    setColor(grBlack);
    putString(b->progressText, bx - tw - 6, (h + th) / 2 + y);
  }
  /* In 64 bits: large amounts of work must not overflow the product. */
  long long p = (long long)b->current * 100 / b->total;
  p = p < 0 ? 0 : p > 100 ? 100 : p;
  setColor(b->barColor);
  putRectangle(bx + 1, y + 4, (int)p * 98 / 100 + bx + 1, y + h - 4);
  char text[8];
  snprintf(text, sizeof text, "%d%%", (int)p);
  stringSize(text, &tw, &th);
  setColor(grBlack);
  putString(text, (100 - tw) / 2 + bx, (h + th) / 2 + y);
}

void exStateBarUpdate(exStateBarDef *bar) { exStateBarDraw(bar); }

void progressEmpty(int, int) {}
