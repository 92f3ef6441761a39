/* The resizer: an invisible handle dragged to move a split, with its double-arrow cursors. */
#include "grresizer.h"

#include "zkbe_main.h"

/* The drag in progress, one for all handles: the pointer coordinate at the
   press (-1 when no drag) and the position then. */
static int anchor = -1;
static int start;

/* Black arrows with a white rim ("#" black, "o" white, "." clear):
   ................
   ................
   ................
   ....o......o....
   ...o#o....o#o...
   ..o##o....o##o..
   .o###oooooo###o.
   o##############o
   .o###oooooo###o.
   ..o##o....o##o..
   ...o#o....o#o...
   ....o......o....
   ................
   ................
   ................
   ................
*/
cursorDef hmoveCursor = {
    {
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF7, 0xEF, 0xE3, 0xC7, 0xC3, 0xC3, 0x80, 0x01, 0x00, 0x00,
        0x80, 0x01, 0xC3, 0xC3, 0xE3, 0xC7, 0xF7, 0xEF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    },
    {
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x10, 0x14, 0x28, 0x24, 0x24, 0x47, 0xE2, 0x80, 0x01,
        0x47, 0xE2, 0x24, 0x24, 0x14, 0x28, 0x08, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    },
    7,
    7};

/*
   .......o........
   ......o#o.......
   .....o###o......
   ....o#####o.....
   ...o#######o....
   ....ooo#ooo.....
   ......o#o.......
   ......o#o.......
   ......o#o.......
   ......o#o.......
   ....ooo#ooo.....
   ...o#######o....
   ....o#####o.....
   .....o###o......
   ......o#o.......
   .......o........
*/
cursorDef vmoveCursor = {
    {
        0xFE, 0xFF, 0xFC, 0x7F, 0xF8, 0x3F, 0xF0, 0x1F, 0xE0, 0x0F, 0xF0, 0x1F, 0xFC, 0x7F, 0xFC, 0x7F,
        0xFC, 0x7F, 0xFC, 0x7F, 0xF0, 0x1F, 0xE0, 0x0F, 0xF0, 0x1F, 0xF8, 0x3F, 0xFC, 0x7F, 0xFE, 0xFF,
    },
    {
        0x01, 0x00, 0x02, 0x80, 0x04, 0x40, 0x08, 0x20, 0x10, 0x10, 0x0E, 0xE0, 0x02, 0x80, 0x02, 0x80,
        0x02, 0x80, 0x02, 0x80, 0x0E, 0xE0, 0x10, 0x10, 0x08, 0x20, 0x04, 0x40, 0x02, 0x80, 0x01, 0x00,
    },
    7,
    7};

static void showCursor(const cursorDef *cursor) {
  if (cursor) setAppCursor(cursor->hotX, cursor->hotY, cursor->transparency, cursor->image);
}

void resizerDraw(grObjDef *object) {
  resizerDef *r = (resizerDef *)object;
  grSelectWindow(r);
  if (r->moveX)
    r->width = 5;
  else
    r->height = 5;
}

int resizerEvent(int type, int x, int y, int key, grObjDef *object) {
  (void)key;
  resizerDef *r = (resizerDef *)object;
  if (r->disabled == 1) return 1;
  int p = r->moveX ? x : y;
  switch (type) {
    case grEvEnter:
    case grEvMove: showCursor(r->moveX ? &hmoveCursor : &vmoveCursor); break;
    case grEvLeave: showCursor(r->leaveCursor); break;
    case grEvButtonDown:
      anchor = p;
      start = r->position;
      break;
    case grEvDrag: {
      if (anchor < 0) break;
      int n = p + start - anchor;
      int moved = r->min < n && n < r->max && n != r->position;
      if (moved) r->position = n;
      /* An x-moving handle reports moves only; a y-moving one every drag. */
      if ((moved || !r->moveX) && r->callback) r->callback(r);
      break;
    }
    case grEvButtonUp:
      anchor = -1;
      if (r->moveX && r->endCallback) r->endCallback(r);
      showCursor(r->leaveCursor);
      break;
    default: break;
  }
  return 1;
}
