/* Drawing into the current drawing window: colour, clipping, points, lines,
   rectangles, ellipses and arcs (also inverting), and fixed-font text. Each
   call holds the window's lock for its own length, so the window's thread
   never sees half a call; a window that cannot be locked is not drawn. */
#include <Region.h>

#include <string.h>

#include "color.h"
#include "util.h"
#include "zkbe_app.h"
#include "zkbe_main.h"

int charWidth = 0;
int lineHeight = 0;

/* The drawing window's view, locked; null when there is none to draw on. */
static zkguiView *lockView(void) {
  zkguiWindow *window = zkbeDrawWindow();
  if (!window || !window->Lock()) return NULL;
  return window->view;
}

static void unlockView(zkguiView *view) { view->Window()->Unlock(); }

void setColor(int color) {
  zkguiView *view = lockView();
  if (!view) return;
  int red, green, blue;
  colorToRGB(color, &red, &green, &blue);
  view->SetHighColor(make_color((uint8)red, (uint8)green, (uint8)blue, 255));
  unlockView(view);
}

/* The clip of the locked window: the rectangle, unless a parent clip is
   pushed, which then takes its place; none for (0, 0, 0, 0) and no parent. */
static void applyClip(zkguiView *view, int x1, int y1, int x2, int y2) {
  zkguiWindow *window = (zkguiWindow *)view->Window();
  if (window->parentClips) {
    view->ConstrainClippingRegion((BRegion *)window->parentClips->element);
  } else if (x1 == 0 && y1 == 0 && x2 == 0 && y2 == 0) {
    view->ConstrainClippingRegion(NULL);
  } else {
    BRegion region(BRect(x1, y1, x2, y2));
    view->ConstrainClippingRegion(&region);
  }
}

void setClipRectangle(int x1, int y1, int x2, int y2) {
  zkguiView *view = lockView();
  if (!view) return;
  applyClip(view, x1, y1, x2, y2);
  unlockView(view);
}

void setParentClipRectangle(int x1, int y1, int x2, int y2) {
  zkguiView *view = lockView();
  if (!view) return;
  zkguiWindow *window = (zkguiWindow *)view->Window();
  if (x1 != 0 || y1 != 0 || x2 != 0 || y2 != 0) {
    // A nested holder draws only inside every holder around it, so the new
    // parent clip is its rectangle within the one on top.
    BRegion *region = new BRegion(BRect(x1, y1, x2, y2));
    if (window->parentClips) region->IntersectWith((BRegion *)window->parentClips->element);
    addElem(&window->parentClips, region);
  } else if (window->parentClips) {
    delete (BRegion *)rmNthElem(&window->parentClips, 0);
  }
  applyClip(view, 0, 0, 0, 0);
  unlockView(view);
}

/* The drawing view's bounds; (0, 0, 0, 0) when there is none. */
static BRect drawBounds(void) {
  zkguiView *view = lockView();
  if (!view) return BRect(0, 0, 0, 0);
  BRect bounds = view->Bounds();
  unlockView(view);
  return bounds;
}

int getMaxX(void) { return (int)drawBounds().right; }

int getMaxY(void) { return (int)drawBounds().bottom; }

void putPixel(int x, int y) { putRectangle(x, y, x, y); }

static void line(int x1, int y1, int x2, int y2, drawing_mode mode) {
  zkguiView *view = lockView();
  if (!view) return;
  view->SetDrawingMode(mode);
  view->StrokeLine(BPoint(x1, y1), BPoint(x2, y2));
  view->SetDrawingMode(B_OP_COPY);
  unlockView(view);
}

void putLine(int x1, int y1, int x2, int y2) { line(x1, y1, x2, y2, B_OP_COPY); }

void xorLine(int x1, int y1, int x2, int y2) { line(x1, y1, x2, y2, B_OP_INVERT); }

void putLines(const int *coords, int count) {
  if (!coords || count <= 0) return;
  zkguiView *view = lockView();
  if (!view) return;
  view->SetDrawingMode(B_OP_COPY);
  const rgb_color color = view->HighColor();
  view->BeginLineArray(count);
  for (int i = 0; i < count; i++, coords += 4)
    view->AddLine(BPoint(coords[0], coords[1]), BPoint(coords[2], coords[3]), color);
  view->EndLineArray();
  unlockView(view);
}

void putRectangle(int x1, int y1, int x2, int y2) {
  zkguiView *view = lockView();
  if (!view) return;
  view->FillRect(BRect(x1, y1, x2, y2));
  unlockView(view);
}

void putEllipse(int cx, int cy, int rx, int ry) {
  zkguiView *view = lockView();
  if (!view) return;
  view->StrokeEllipse(BPoint(cx, cy), rx, ry);
  unlockView(view);
}

void putDisc(int cx, int cy, int rx, int ry) {
  zkguiView *view = lockView();
  if (!view) return;
  view->FillEllipse(BPoint(cx, cy), rx, ry);
  unlockView(view);
}

static void arc(int cx, int cy, int rx, int ry, float a0, float a1, drawing_mode mode) {
  zkguiView *view = lockView();
  if (!view) return;
  view->SetDrawingMode(mode);
  view->StrokeArc(BPoint(cx, cy), rx, ry, a0, a1 - a0);
  view->SetDrawingMode(B_OP_COPY);
  unlockView(view);
}

void putArcEllipse(int cx, int cy, int rx, int ry, float a0, float a1) { arc(cx, cy, rx, ry, a0, a1, B_OP_COPY); }

void xorArcEllipse(int cx, int cy, int rx, int ry, float a0, float a1) { arc(cx, cy, rx, ry, a0, a1, B_OP_INVERT); }

void putPolygon(int n, const int *points) {
  (void)n;
  (void)points;
}

void putString(const char *s, int x, int y) {
  if (!s) return;
  zkguiView *view = lockView();
  if (!view) return;
  int descent = zkgui_app ? zkgui_app->fontDescent : 0;
  view->SetDrawingMode(B_OP_OVER);
  /* One character per cell, whatever the font would advance; a UTF-8
     character is drawn whole, in one cell. */
  int cell = 0;
  for (size_t at = 0, step; (step = utf8CharBytes(s + at)) > 0; at += step, cell++)
    view->DrawString(s + at, (int32)step, BPoint(x + cell * charWidth, y - descent));
  view->SetDrawingMode(B_OP_COPY);
  unlockView(view);
}

void putChar(int ch, int x, int y) {
  char text[2] = {(char)ch, 0};
  putString(text, x, y);
}

void stringSize(const char *s, int *width, int *height) {
  if (!s) {
    *width = *height = 0;
    return;
  }
  *width = utf8CharCount(s, strlen(s)) * charWidth;
  *height = lineHeight - 3;
}

void setFont(int a, int b, int c) {
  (void)a;
  (void)b;
  (void)c;
}
