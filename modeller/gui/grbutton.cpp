/* Push buttons and two-state buttons: their drawing and their press and release. */
#include "grbutton.h"

#include "zkbe_main.h"

void buttonDraw(grObjDef *object) {
  buttonDef *b = (buttonDef *)object;
  // When grDrawBegin answers 0 nothing is drawn and grDrawEnd is skipped too.
  if (!grDrawBegin(b)) return;
  int x = b->x, y = b->y, w = b->width, h = b->height;
  setColor(grLightGrey);
  putRectangle(x, y, x + w, y + h);
  if (b->pressed)
    drawDownRoundedBox(x, y, w, h);
  else
    drawUpRoundedBox(x, y, w, h);
  int tw, th;
  stringSize(b->text, &tw, &th);
  int iw = b->image ? b->image->width : 0, ih = b->image ? b->image->height : 0;
  setColor(grBlack);
  if (b->text && b->image) {
    // Side by side only if both fit: with w 100, iw 16 and tw 40, 59 < 100, so the text starts at
    // x + 39, centred in the room right of the image. Otherwise the text goes under the image.
    if (iw + tw + 3 < w) {
      grPutRaster(b->image, x + 3, y + (h - ih) / 2 + 1);
      putString(b->text, (iw + w - tw + 3) / 2 + x, (h + th) / 2 + y);
    } else {
      grPutRaster(b->image, (w - iw) / 2 + x + 1, y + 3);
      putString(b->text, (w - tw) / 2 + x, (ih + h + th + 3) / 2 + y);
    }
  } else if (b->text) {
    putString(b->text, (w - tw) / 2 + x, (h + th) / 2 + y);
  } else if (b->image) {
    grPutRaster(b->image, (w - iw) / 2 + x, (h - ih) / 2 + y);
  }
  grDrawEnd(b);
}

// The callback's result becomes the event's result, so a callback returning 0 ends the innermost
// event loop; a null one answers 1.
static int callBack(buttonDef *b) { return b->callback ? b->callback(b) : 1; }

int buttonEvent(int type, int x, int y, int, grObjDef *object) {
  buttonDef *b = (buttonDef *)object;
  if (type == grEvButtonDown) {
    b->pressed = 1;
    buttonDraw(b);
    return 1;
  }
  if (type == grEvButtonUp && b->pressed == 1) {
    // Raised and redrawn before the callback runs, and also when the release falls outside.
    b->pressed = 0;
    buttonDraw(b);
    if (grInside(b, x, y)) return callBack(b);
  }
  return 1;
}

int stateButtonEvent(int type, int x, int y, int, grObjDef *object) {
  buttonDef *b = (buttonDef *)object;
  if (type != grEvButtonDown) return 1;
  // Toggled first, so the callback reads the new state in pressed.
  b->pressed = !b->pressed;
  buttonDraw(b);
  return grInside(b, x, y) ? callBack(b) : 1;
}
