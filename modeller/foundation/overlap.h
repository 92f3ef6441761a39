/* Clipping a pasted image to its destination: the images of the library
   take positions partly or wholly outside the destination and copy only the
   pixels that overlap. */
#ifndef OVERLAP_H
#define OVERLAP_H

#include <stdint.h>

/* The overlap of an image of size sw x sh placed at (x, y) on a destination
   of size dw x dh: destination columns [*dx, *dx + *w) and rows [*dy, *dy +
   *h), starting at pixel (*sx, *sy) of the image. 0 when nothing overlaps. */
static inline int overlapRect(int dw, int dh, int sw, int sh, int x, int y, int *dx, int *dy, int *sx, int *sy, int *w,
                              int *h) {
  int64_t left = x > 0 ? x : 0, top = y > 0 ? y : 0;
  int64_t right = (int64_t)x + sw < dw ? (int64_t)x + sw : dw;
  int64_t bottom = (int64_t)y + sh < dh ? (int64_t)y + sh : dh;
  if (left >= right || top >= bottom) return 0;
  *dx = (int)left;
  *dy = (int)top;
  *sx = (int)(left - x);
  *sy = (int)(top - y);
  *w = (int)(right - left);
  *h = (int)(bottom - top);
  return 1;
}

#endif
