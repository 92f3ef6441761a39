/* The Catmull-Rom table spline in 12-bit fixed point. */
#include "tablespline.h"

#include <stdint.h>

#include "fixed.h"

// Walks consecutive point pairs, builds one cubic for each from the y values around it and samples
// it at each table index the pair covers, sharing only the overall y range used for clamping.
void catMullRomSpline(int count, const intPointDef *points, int *table, int tableSize) {
  if (count <= 2) return;
  int ymin = points[0].y, ymax = points[0].y;
  for (int i = 1; i < count; i++) {
    if (points[i].y < ymin) ymin = points[i].y;
    if (points[i].y > ymax) ymax = points[i].y;
  }
  for (int i = 0; i + 1 < count; i++) {
    int64_t d = (int64_t)points[i + 1].x - points[i].x;
    if (d <= 0) continue;
    int64_t p0 = points[i ? i - 1 : 0].y, p1 = points[i].y, p2 = points[i + 1].y;
    int64_t p3 = points[i + 2 < count ? i + 2 : count - 1].y;
    int64_t a3 = -p0 + 3 * p1 - 3 * p2 + p3;
    int64_t a2 = 2 * p0 - 5 * p1 + 4 * p2 - p3;
    int64_t a1 = p2 - p0;
    // The division rounds down, so t stays within 4096 (1.0): with d = 3 the step is 1365 and the
    // last t is 4095.
    int64_t step = 4096 / d;
    // Clipping j rather than x keeps the curve's phase: a pair starting at x = -3 begins at j = 3,
    // table entry 0.
    int64_t first = points[i].x < 0 ? -(int64_t)points[i].x : 0;
    int64_t last = (int64_t)tableSize - 1 - points[i].x < d ? (int64_t)tableSize - 1 - points[i].x : d;
    for (int64_t j = first; j <= last; j++) {
      int64_t x = points[i].x + j;
      int t = (int)(j * step);
      int t2 = fixedMul(t, t), t3 = fixedMul(t, t2);
      // The coefficients are twice the curve's, hence 2 * p1 and the final halving: y values 0, 0,
      // 10, 10 at t = 2048 give (0 + 10) >> 1 = 5.
      int64_t value = (2 * p1 + ((a3 * t3 + a2 * t2 + a1 * t) >> 12)) >> 1;
      // The cubic can overshoot its points: y values 0, 10, 10, 0 give 11 halfway, stored as 10.
      table[x] = (int)(value < ymin ? ymin : value > ymax ? ymax : value);
    }
  }
}
