/* Bevelled frames, parent clips and the common start and end of widget drawing. */
#include "grframe.h"

#include "zkbe_main.h"

int emptyCallback(grObjDef *) { return 1; }

int emptyEvent(int, int, int, int, grObjDef *) { return 1; }

void emptyDraw(grObjDef *) {}

/* The top and left edges in one colour, the bottom and right in the other. */
static void drawBevel(int x, int y, int w, int h, int topLeft, int bottomRight) {
  // Each line stops one pixel short of the corners, so no line's end point is a corner. The right
  // and bottom edges lie at x + w and y + h: with x = 0 and w = 10 they stand at column 10, and
  // the frame spans eleven columns, not ten.
  setColor(topLeft);
  putLine(x + w - 1, y, x + 1, y);
  putLine(x, y + 1, x, y + h - 1);
  setColor(bottomRight);
  putLine(x + 1, y + h, x + w - 1, y + h);
  putLine(x + w, y + h - 1, x + w, y + 1);
}

void drawDownBox(int x, int y, int w, int h) { drawBevel(x, y, w, h, grBlack, grWhite); }

void drawUpBox(int x, int y, int w, int h) { drawBevel(x, y, w, h, grWhite, grBlack); }

// The black edge lies at x + w - 1 and y + h - 1, one pixel inside the grey shadow at x + w and y
// + h. The single pixel fills the corner that the two black lines leave open.
void drawUpRoundedBox(int x, int y, int w, int h) {
  setColor(grWhite);
  putLine(x + w - 2, y, x + 1, y);
  putLine(x, y + 1, x, y + h - 2);
  setColor(grBlack);
  putLine(x + 1, y + h - 1, x + w - 2, y + h - 1);
  putLine(x + w - 1, y + h - 2, x + w - 1, y + 1);
  setColor(grMidGrey);
  putLine(x + 2, y + h, x + w - 1, y + h);
  putLine(x + w, y + 2, x + w, y + h - 1);
  putPixel(x + w - 1, y + h - 1);
  setColor(grLightGrey);
  putLine(x + 1, y + 1, x + w - 2, y + 1);
  putLine(x + 1, y + 2, x + 1, y + h - 2);
}

// The same lines as drawUpRoundedBox with white and black exchanged and the two greys exchanged.
// Drawing one over the other therefore covers all of its lines, and a button can change state
// without clearing its frame first.
void drawDownRoundedBox(int x, int y, int w, int h) {
  setColor(grBlack);
  putLine(x + w - 2, y, x + 1, y);
  putLine(x, y + 1, x, y + h - 2);
  setColor(grWhite);
  putLine(x + 1, y + h - 1, x + w - 2, y + h - 1);
  putLine(x + w - 1, y + h - 2, x + w - 1, y + 1);
  setColor(grMidGrey);
  putLine(x + 1, y + 1, x + w - 2, y + 1);
  putLine(x + 1, y + 2, x + 1, y + h - 2);
  setColor(grLightGrey);
  putLine(x + 2, y + h, x + w - 1, y + h);
  putLine(x + w, y + 2, x + w, y + h - 1);
  putPixel(x + w - 1, y + h - 1);
}

void drawRoundedBox(int x, int y, int w, int h) {
  setColor(grMidGrey);
  putLine(x + w - 1, y, x + 1, y);
  putLine(x, y + 1, x, y + h - 1);
  putLine(x + 2, y + h - 1, x + w - 2, y + h - 1);
  putLine(x + w - 1, y + h - 2, x + w - 1, y + 2);
  setColor(grWhite);
  putLine(x + 1, y + h, x + w - 1, y + h);
  putLine(x + w, y + h - 1, x + w, y + 1);
  putLine(x + w - 2, y + 1, x + 2, y + 1);
  putLine(x + 1, y + 2, x + 1, y + h - 2);
}

// The walk pushes or pops one rectangle per level, so the parent links must not change between the
// two calls. It uses x and y as they stand: a holder placed relative to another one must be at its
// screen position meanwhile, as holderChildDraw arranges.
void setParentClip(grObjDef *object, int on) {
  for (grObjDef *o = object; o; o = o->parent) {
    if (on)
      setParentClipRectangle(o->x, o->y, o->x + o->width, o->y + o->height);
    else
      setParentClipRectangle(0, 0, 0, 0);
  }
}

int grSelectWindow(const grObjDef *object) {
  if (!object->owner) return 0;
  setDrawWindow(object->owner->id);
  return 1;
}

int grDrawBegin(grObjDef *object) {
  // On 0 nothing has been pushed, so the caller must return without calling grDrawEnd, which would
  // pop a clip that was never set.
  if (!grSelectWindow(object)) return 0;
  if (object->parent) setParentClip(object->parent, 1);
  return 1;
}

void grDrawEnd(grObjDef *object) {
  if (object->parent) setParentClip(object->parent, 0);
}

int grInside(const grObjDef *object, int px, int py) {
  // With x = 10 and width = 5 only 11 to 14 count as inside. Two neighbours that share an edge
  // never both claim a point.
  return object->x < px && px < object->x + object->width && object->y < py && py < object->y + object->height;
}

void grPutRaster(const rasterDef *raster, int x, int y) {
  if (!raster) return;
  // The image exists only for this one draw; the raster stays with the caller.
  int image = rasterToImage(raster);
  putImage(image, x, y);
  freeImage(image);
}
