/* The integer midpoint ellipse walk shared by the canvas and raster
   figures. It visits the points (x, y) of one quadrant, x growing from 0 and
   y falling from ry to 0, and tells the visitor which region (1: the flat
   part, 2: the steep part) each belongs to; the visitor draws the four
   mirrored points or the two spans. 64-bit terms keep large radii exact. */
#ifndef ELLIPSEWALK_H
#define ELLIPSEWALK_H

#include <stdint.h>

template <typename Visit>
static inline void walkEllipse(int rx, int ry, Visit visit) {
  int64_t a = (int64_t)rx * rx, b = (int64_t)ry * ry;
  int64_t x = 0, y = ry, px = 0, py = 2 * a * ry;
  int64_t d = b - a * ry + a / 4;
  while (px < py) {
    visit((int)x, (int)y, 1);
    if (d > 0) {
      y--;
      py -= 2 * a;
      d -= py;
    }
    x++;
    px += 2 * b;
    d += b + px;
  }
  d += (3 * (a - b) / 2 - (px + py)) / 2;
  while (y >= 0) {
    visit((int)x, (int)y, 2);
    if (d < 0) {
      x++;
      px += 2 * b;
      d += px;
    }
    y--;
    py -= 2 * a;
    d += a - py;
  }
}

#endif
