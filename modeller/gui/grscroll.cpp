/* Scrollbars (vertical and horizontal, 0 to 1000) and the slider with its ticks and labels. */
#include "grscroll.h"

#include <math.h>
#include <stdio.h>

#include "zkbe_main.h"

/* The length the thumb takes out of the bar. */
static const int thumbLength = 17;

/* Set by a press on a thumb, for the drags that follow; one flag for all
   scrollbars, not cleared on release (the next press sets it again). */
static int thumbHeld = 0;
/* Set by a press on a slider's thumb, cleared by the release. */
static int sliderHeld = 0;

static int clampValue(int value) { return value < 0 ? 0 : value > 1000 ? 1000 : value; }

int vScrollThumbTop(scrollDef *bar) { return bar->y + (bar->height - thumbLength) * clampValue(bar->value) / 1000 + 1; }

int hScrollThumbLeft(scrollDef *bar) { return bar->x + (bar->width - thumbLength) * clampValue(bar->value) / 1000; }

/* One grip line across a thumb, in the colour given. */
static void grip(int color, int x1, int y1, int x2, int y2) {
  setColor(color);
  putLine(x1, y1, x2, y2);
}

/* The sunken groove with its black middle line along the bar; 0 for a
   disabled bar (no thumb), else 1 with the value clamped for the thumb. */
static int drawGroove(scrollDef *bar, int vertical) {
  int x = bar->x, y = bar->y, w = bar->width, h = bar->height;
  setDrawWindow(bar->owner->id);
  setColor(grMidGrey);
  putRectangle(x, y, x + w, y + h);
  drawDownBox(x, y, w, h);
  setColor(grBlack);
  if (vertical)
    putLine(x + w / 2, y + 3, x + w / 2, y + h - 3);
  else
    putLine(x + 3, y + h / 2, x + w - 3, y + h / 2);
  if (bar->disabled) return 0;
  bar->value = clampValue(bar->value);
  return 1;
}

void vScrollDraw(grObjDef *object) {
  scrollDef *bar = (scrollDef *)object;
  int x = bar->x, w = bar->width;
  if (!drawGroove(bar, 1)) return;
  int ty = vScrollThumbTop(bar);
  setColor(grLightGrey);
  putRectangle(x + 1, ty, x + w - 1, ty + 15);
  drawUpBox(x + 1, ty, w - 2, 15);
  static const int lines[8][3] = {{grMidGrey, 4, 3},  {grWhite, 4, 2},  {grMidGrey, 5, 6},  {grWhite, 5, 5},
                                  {grMidGrey, 4, 13}, {grWhite, 4, 12}, {grMidGrey, 5, 10}, {grWhite, 5, 9}};
  for (const auto &l : lines) grip(l[0], x + l[1], ty + l[2], x + w - l[1], ty + l[2]);
}

void hScrollDraw(grObjDef *object) {
  scrollDef *bar = (scrollDef *)object;
  int y = bar->y, h = bar->height;
  if (!drawGroove(bar, 0)) return;
  int tx = hScrollThumbLeft(bar);
  setColor(grLightGrey);
  putRectangle(tx + 1, y + 1, tx + 16, y + h - 1);
  drawUpBox(tx + 1, y + 1, 15, h - 2);
  static const int lines[8][3] = {{grMidGrey, 4, 4},  {grWhite, 3, 4},  {grMidGrey, 7, 5},  {grWhite, 6, 5},
                                  {grMidGrey, 14, 4}, {grWhite, 13, 4}, {grMidGrey, 11, 5}, {grWhite, 10, 5}};
  for (const auto &l : lines) grip(l[0], tx + l[1], y + l[2], tx + l[1], y + h - l[2]);
}

/* The events of both bars, in the bar's own axis: pos is the pointer's
   coordinate along the bar, start and length the bar's, thumb the thumb's
   first pixel (it covers thumb .. thumb + 15). */
static int scrollAxisEvent(int type, scrollDef *bar, int pos, int start, int length, int thumb,
                           void (*draw)(grObjDef *)) {
  if (bar->disabled) return 1;
  switch (type) {
    case grEvButtonDown: thumbHeld = thumb <= pos && pos <= thumb + 15; return 1;
    case grEvButtonUp:
      if (pos < thumb)
        bar->value -= 100;
      else if (pos > thumb + 15)
        bar->value += 100;
      bar->value = clampValue(bar->value);
      draw(bar);
      return bar->callback ? bar->callback(bar) : 1;
    case grEvDrag:
      /* A bar no longer than its thumb leaves the thumb nowhere to go. */
      if (!thumbHeld || length <= thumbLength) return 1;
      bar->value = clampValue((pos - start - 8) * 1000 / (length - thumbLength));
      draw(bar);
      return bar->callback ? bar->callback(bar) : 1;
    default: return 1;
  }
}

int vScrollEvent(int type, int, int y, int, grObjDef *object) {
  scrollDef *bar = (scrollDef *)object;
  return scrollAxisEvent(type, bar, y, bar->y, bar->height, vScrollThumbTop(bar), vScrollDraw);
}

int hScrollEvent(int type, int x, int, int, grObjDef *object) {
  scrollDef *bar = (scrollDef *)object;
  return scrollAxisEvent(type, bar, x, bar->x, bar->width, hScrollThumbLeft(bar) + 1, hScrollDraw);
}

void scrollDraw(grObjDef *bar) {
  if (bar->type == grVScroll)
    vScrollDraw(bar);
  else if (bar->type == grHScroll)
    hScrollDraw(bar);
}

int scrollEvent(int type, int x, int y, int key, grObjDef *bar) {
  if (bar->type == grVScroll)
    vScrollEvent(type, x, y, key, bar);
  else if (bar->type == grHScroll)
    hScrollEvent(type, x, y, key, bar);
  return 1;
}

int scrollPairEvent(scrollPairDef *pair, int type, int x, int y, int key) {
  if (type == grEvButtonDown && !*pair->vGrab && !*pair->hGrab) {
    if (grInside(&pair->vertical, x, y))
      *pair->vGrab = 1;
    else if (grInside(&pair->horizontal, x, y))
      *pair->hGrab = 1;
  }
  if (!*pair->vGrab && !*pair->hGrab) return 0;
  scrollDef *bar = *pair->vGrab ? &pair->vertical : &pair->horizontal;
  int *value = *pair->vGrab ? pair->vValue : pair->hValue;
  scrollEvent(type, x, y, key, bar);
  if (type == grEvButtonUp) *pair->vGrab = *pair->hGrab = 0;
  if (bar->value == *value) return 1;
  *value = bar->value;
  return 2;
}

/* ---- Slider ---- */

/* The thumb's centre; a slider without a range keeps it at the left end,
   and a value outside the range (or not a number) puts it at the nearer
   end of the scale rather than somewhere outside the widget. The offset
   is multiplied before it is divided: dividing first loses the last bit
   of values such as 0.08 on 0 .. 10, and the thumb falls a pixel short. */
static int sliderThumbX(const sliderDef *s) {
  int sx = s->x + 3, sw = s->width - 6;
  if (!(s->max != s->min)) return sx;
  float offset = sw * (s->value - s->min) / (s->max - s->min);
  if (!(offset > 0)) return sx;
  if (offset >= sw) return sx + sw;
  return sx + (int)offset;
}

static void sliderLabel(float value, char *text, int size, int *tw) {
  int th;
  snprintf(text, (size_t)size, "%g", (double)value);
  stringSize(text, tw, &th);
}

void sliderDraw(grObjDef *object) {
  sliderDef *s = (sliderDef *)object;
  int x = s->x, y = s->y, w = s->width, h = s->height;
  int sx = x + 3, sw = w - 6, base = y + h - 4;
  char text[64];
  int tw;
  setDrawWindow(s->owner->id);
  setColor(grLightGrey);
  putRectangle(x, y + h - 9, x + w, y + h);
  setColor(grBlack);
  putLine(sx, base, sx + sw, base);

  putLine(sx, base, sx, base - 3);
  sliderLabel(s->min, text, sizeof text, &tw);
  putString(text, x, base - 3);
  int leftLimit = sx + tw + 3;
  putLine(sx + sw, base, sx + sw, base - 3);
  sliderLabel(s->max, text, sizeof text, &tw);
  putString(text, x + w - tw, base - 3);
  int rightLimit = sx + sw - tw - 3;

  /* One tick every 20 pixels or more; a scale narrower than that has only
     its two ends. */
  int n = sw / 20;
  float spacing = n > 0 ? (float)sw / n : 0;
  for (int i = 1; i < n; i++) {
    int tx = sx + (int)(i * spacing);
    putLine(tx, base, tx, base - 3);
    sliderLabel(s->min + i * (s->max - s->min) / n, text, sizeof text, &tw);
    int lx = tx - tw / 2;
    if (leftLimit < lx && tx + tw / 2 < rightLimit) {
      putString(text, lx, base - 3);
      leftLimit = tx + tw / 2 + 3;
    }
  }

  int cx = sliderThumbX(s), bottom = y + h;
  setColor(grLightGrey);
  putRectangle(cx - 3, bottom - 9, cx + 3, bottom);
  setColor(grBlack);
  putLine(cx - 3, bottom, cx + 3, bottom);
  putLine(cx + 3, bottom, cx + 3, bottom - 6);
  putLine(cx + 3, bottom - 6, cx, bottom - 9);
  setColor(grWhite);
  putLine(cx, bottom - 9, cx - 3, bottom - 6);
  putLine(cx - 3, bottom - 6, cx - 3, bottom);
}

/* The value under the pointer, on the step below it. */
static float sliderValueAt(const sliderDef *s, int px) {
  int sx = s->x + 3, sw = s->width - 6;
  float v = sw > 0 ? (px - sx) * (s->max - s->min) / sw + s->min : s->min;
  if (v <= s->min) return s->min;
  if (v >= s->max) return s->max;
  /* Without a positive step the value follows the pointer. */
  if (s->step > 0) v = s->min + s->step * truncf((v - s->min) / s->step);
  if (v <= s->min) return s->min;
  if (v >= s->max) return s->max;
  return v;
}

int sliderEvent(int type, int x, int y, int, grObjDef *object) {
  sliderDef *s = (sliderDef *)object;
  switch (type) {
    case grEvButtonDown: {
      int cx = sliderThumbX(s);
      if (cx - 3 < x && x < cx + 3 && s->y + s->height - 6 < y && y < s->y + s->height) sliderHeld = 1;
      return 1;
    }
    case grEvDrag:
      if (!sliderHeld) return 1;
      s->value = sliderValueAt(s, x);
      sliderDraw(s);
      return s->callback ? s->callback(s) : 1;
    case grEvButtonUp: sliderHeld = 0; return 1;
    default: return 1;
  }
}
