/* Labels, word-wrapped texts, group frames, images and plain shapes. */
#include "grstatic.h"

#include <string.h>

#include "util.h"
#include "zkbe_main.h"
#include "zkmem.h"

void promptDraw(grObjDef *object) {
  promptDef *p = (promptDef *)object;
  if (!grDrawBegin(p)) return;
  int tw, th;
  stringSize(p->text, &tw, &th);
  if (p->style == 1) {
    setColor(grWhite);
    putString(p->text, p->x + 1, p->y + th + 1);
    setColor(grMidGrey);
  } else {
    setColor(grBlack);
  }
  putString(p->text, p->x, p->y + th);
  grDrawEnd(p);
}

void promptRedraw(grObjDef *object) {
  promptDef *p = (promptDef *)object;
  if (!grDrawBegin(p)) return;
  int tw, th;
  stringSize(p->text, &tw, &th);
  setColor(grLightGrey);
  putRectangle(p->x, p->y, p->x + tw + 1, p->y + th + 1);
  grDrawEnd(p);
  promptDraw(p);
}

/* Walks the text line by line as it is shown in the given width, calling
   line(start, length in bytes) for each; returns the number of lines. A
   line grows a whole UTF-8 character at a time while its measured width
   (charWidth per character) stays within the width; one that overflows is
   broken at its last blank, which is dropped. A line without a blank is
   broken before the character that overflows, so that every character is
   shown and none is split. */
static int walkLines(const char *text, int width, void (*line)(const char *, int, int, void *), void *data) {
  if (!text) return 0;
  int lines = 0;
  const char *start = text;
  for (;;) {
    int n = 0, chars = 0, blank = 0;
    for (;;) {
      char c = start[n];
      if (c == ' ') blank = 1;
      int measured = chars * charWidth;
      if (c == '\0') {
        if (line) line(start, n, lines, data);
        return lines + 1;
      }
      if (c == '\n') {
        if (line) line(start, n, lines, data);
        lines++;
        start += n + 1;
        break;
      }
      if (measured <= width) {
        n += (int)utf8CharBytes(start + n);
        chars++;
        continue;
      }
      if (blank) {
        /* a blank is one byte and never inside a character */
        while (start[n] != ' ') n--;
        if (line) line(start, n, lines, data);
        start += n + 1;
      } else {
        /* a width below one character: one per line */
        if (n == 0) n = (int)utf8CharBytes(start);
        if (line) line(start, n, lines, data);
        start += n;
      }
      lines++;
      break;
    }
  }
}

int textNbLines(grObjDef *object) {
  textDef *t = (textDef *)object;
  return walkLines(t->text, t->width, NULL, NULL);
}

typedef struct {
  char *scratch;
  int x, y;
} textLinesDef;

static void drawLine(const char *start, int length, int index, void *data) {
  textLinesDef *d = (textLinesDef *)data;
  memcpy(d->scratch, start, (size_t)length);
  d->scratch[length] = '\0';
  putString(d->scratch, d->x, d->y + (index + 1) * lineHeight);
}

void textDraw(grObjDef *object) {
  textDef *t = (textDef *)object;
  if (!t->text || !grDrawBegin(t)) return;
  textLinesDef d = {(char *)gMalloc((int)strlen(t->text) + 1), t->x, t->y};
  setColor(grBlue);
  walkLines(t->text, t->width, drawLine, &d);
  gFree(d.scratch);
  grDrawEnd(t);
}

void groupDraw(grObjDef *object) {
  groupDef *g = (groupDef *)object;
  if (!grDrawBegin(g)) return;
  int tw, th;
  stringSize(g->title, &tw, &th);
  drawRoundedBox(g->x, g->y, g->width, g->height);
  setColor(grLightGrey);
  putRectangle(g->x + 6, g->y - th / 2, g->x + tw + 12, g->y + th / 2);
  setColor(grBlue);
  putString(g->title, g->x + 9, g->y + th / 2);
  grDrawEnd(g);
}

void imageDraw(grObjDef *object) {
  imageDef *im = (imageDef *)object;
  if (!im->raster || !grDrawBegin(im)) return;
  grPutRaster(im->raster, im->x, im->y);
  grDrawEnd(im);
}

int imageEvent(int type, int, int, int, grObjDef *object) {
  imageDef *im = (imageDef *)object;
  if (type != grEvButtonDown || !im->callback) return 1;
  grSelectWindow(im);
  return im->callback(im);
}

void graphicDraw(grObjDef *object) {
  graphicDef *g = (graphicDef *)object;
  if (!grDrawBegin(g)) return;
  int x = g->x, y = g->y, w = g->width, h = g->height;
  setColor(g->color);
  switch (g->shape) {
    case grShapeLine: putLine(x, y, x + w, y + h); break;
    case grShapeRectangle: putRectangle(x, y, x + w, y + h); break;
    /* The ellipse fills the widget: its radii are half the widget's size. */
    case grShapeEllipse: putEllipse(x + w / 2, y + h / 2, w / 2, h / 2); break;
    default: break;
  }
  grDrawEnd(g);
}

int graphicEvent(int, int, int, int, grObjDef *) { return 1; }
