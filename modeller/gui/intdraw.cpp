/* Screen drawing of integer polygons and spline curves. */
#include "intdraw.h"

#include "zkbe_main.h"

// Both adapt a port drawing call to the callback the curve functions take; the first argument is
// their data pointer, which every call here passes as null.
static void screenLine(void *, int x1, int y1, int x2, int y2) { putLine(x1, y1, x2, y2); }
static void invertLine(void *, int x1, int y1, int x2, int y2) { xorLine(x1, y1, x2, y2); }

void drawPolygon(const polygonDef *polygon, int ox, int oy) {
  for (int i = 0; i < polygon->count; i++) {
    const intPointDef *q = &polygon->points[i];
    // The point before the first is the last, which closes the outline: with four points the lines
    // are 3-0, 0-1, 1-2, 2-3 by index. An empty polygon draws nothing.
    const intPointDef *p = &polygon->points[i ? i - 1 : polygon->count - 1];
    putLine(ox + q->x, oy + q->y, ox + p->x, oy + p->y);
  }
}

int putBSpline(const intPointDef control[4], int steps) { return bSplineLines(control, steps, screenLine, nullptr); }

int xorBSpline(const intPointDef control[4], int steps) { return bSplineLines(control, steps, invertLine, nullptr); }

int putCatmulSplineClosed(int count, const intPointDef *points, int steps) {
  return catmulSplineLines(count, points, steps, 1, screenLine, nullptr);
}

int putCatmulSpline(int count, const intPointDef *points, int steps, int closed) {
  return catmulSplineLines(count, points, steps, closed, screenLine, nullptr);
}

int xorCatmulSplineClosed(int count, const intPointDef *points, int steps) {
  return catmulSplineLines(count, points, steps, 1, invertLine, nullptr);
}

// Erasing takes the same points, steps and closed flag again, since only identical lines invert
// the same pixels back.
int xorCatmulSpline(int count, const intPointDef *points, int steps, int closed) {
  return catmulSplineLines(count, points, steps, closed, invertLine, nullptr);
}

// The fields fill in order: start, control point, end.
void putSplineExt(int x0, int y0, int x1, int y1, int x2, int y2) {
  quadSplineDef curve = {x0, y0, x1, y1, x2, y2};
  quadSplineLines(&curve, screenLine, nullptr);
}

void putSpline(const quadSplineDef *curve) { quadSplineLines(curve, screenLine, nullptr); }
