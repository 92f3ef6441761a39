/* The clipped line walk shared by canvas and raster lines: the line is walked
   along its longer axis (columns when |dx| >= |dy|) from the end point with
   the smaller coordinate on that axis, the other coordinate carried in 12-bit
   fixed point and stepped by (d other x 4096) / d main, truncated toward
   zero. Steps outside the image on the main axis are skipped arithmetically,
   so the work is bounded by the image size; points whose other coordinate
   falls outside are not plotted. The end points must differ. */
#ifndef LINEWALK_H
#define LINEWALK_H

#include <stdint.h>
#include <stdlib.h>

/* Where a walk starts, unclipped: the main axis (rows when byRows), its
   first and last coordinate, the other coordinate at the first in fixed
   point (acc) and its step. */
typedef struct {
  int byRows;
  int64_t first, last, acc, step;
} lineWalkDef;

static inline lineWalkDef lineWalkBegin(int x0, int y0, int x1, int y1) {
  lineWalkDef w;
  int64_t dx = (int64_t)x1 - x0, dy = (int64_t)y1 - y0;
  w.byRows = llabs(dy) > llabs(dx);
  w.step = w.byRows ? dx * 4096 / dy : dy * 4096 / dx;
  /* main axis: rows or columns; start at the smaller end */
  if (w.byRows) {
    w.first = dy > 0 ? y0 : y1;
    w.last = dy > 0 ? y1 : y0;
    w.acc = (int64_t)(dy > 0 ? x0 : x1) * 4096;
  } else {
    w.first = dx > 0 ? x0 : x1;
    w.last = dx > 0 ? x1 : x0;
    w.acc = (int64_t)(dx > 0 ? y0 : y1) * 4096;
  }
  return w;
}

template <typename Plot>
static inline void walkLine(int x0, int y0, int x1, int y1, int width, int height, Plot plot) {
  lineWalkDef w = lineWalkBegin(x0, y0, x1, y1);
  int byRows = w.byRows;
  int64_t first = w.first, last = w.last, acc = w.acc, step = w.step;
  int64_t mainSize = byRows ? height : width, otherSize = byRows ? width : height;
  if (first >= mainSize || last < 0) return;
  if (first < 0) {
    acc += -first * step;
    first = 0;
  }
  if (last >= mainSize) last = mainSize - 1;
  for (int64_t m = first; m <= last; m++, acc += step) {
    int64_t o = acc >> 12;
    if (o >= 0 && o < otherSize) {
      if (byRows)
        plot((int)o, (int)m);
      else
        plot((int)m, (int)o);
    }
  }
}

#endif
