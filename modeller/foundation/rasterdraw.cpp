/* Drawing into rasters in place: pixels, clipped and wrapped lines,
   ellipses, discs, magnifying and the flood fill. */
#include "rasterdraw.h"

#include <stdint.h>
#include <stdlib.h>

#include "ellipsewalk.h"
#include "linewalk.h"
#include "zkmem.h"

void plotRaster(rasterDef *raster, int x, int y, int color) {
  if (x >= 0 && x < raster->width && y >= 0 && y < raster->height)
    raster->pixels[(size_t)y * raster->width + x] = color;
}

void lineRaster(rasterDef *raster, int x0, int y0, int x1, int y1, int color) {
  if (x0 == x1 && y0 == y1) {
    plotRaster(raster, x0, y0, color);
    return;
  }
  int *pixels = raster->pixels;
  size_t width = (size_t)raster->width;
  walkLine(x0, y0, x1, y1, raster->width, raster->height, [=](int x, int y) { pixels[(size_t)y * width + x] = color; });
}

static int64_t wrap(int64_t v, int64_t n) {
  v %= n;
  return v < 0 ? v + n : v;
}

void lineWarpRaster(rasterDef *raster, int x0, int y0, int x1, int y1, int color) {
  if (x0 == x1 && y0 == y1) {
    plotRaster(raster, x0, y0, color);
    return;
  }
  if (raster->width <= 0 || raster->height <= 0) return;
  lineWalkDef walk = lineWalkBegin(x0, y0, x1, y1);
  int64_t acc = walk.acc;
  for (int64_t m = walk.first; m <= walk.last; m++, acc += walk.step) {
    int64_t x = walk.byRows ? acc >> 12 : m, y = walk.byRows ? m : acc >> 12;
    raster->pixels[wrap(y, raster->height) * raster->width + wrap(x, raster->width)] = color;
  }
}

/* A negative radius (an outline dragged up or left from its centre) stands
   for its size: the midpoint walk needs radii of 0 or more. */
void ellipseRaster(rasterDef *raster, int cx, int cy, int rx, int ry, int color) {
  rx = abs(rx);
  ry = abs(ry);
  if (rx == 0 || ry == 0) {
    lineRaster(raster, cx - rx, cy - ry, cx + rx, cy + ry, color);
    return;
  }
  walkEllipse(rx, ry, [=](int x, int y, int) {
    plotRaster(raster, cx + x, cy + y, color);
    plotRaster(raster, cx - x, cy + y, color);
    plotRaster(raster, cx - x, cy - y, color);
    plotRaster(raster, cx + x, cy - y, color);
  });
}

void discRaster(rasterDef *raster, int cx, int cy, int rx, int ry, int color) {
  rx = abs(rx);
  ry = abs(ry);
  if (rx == 0 || ry == 0) {
    lineRaster(raster, cx - rx, cy - ry, cx + rx, cy + ry, color);
    return;
  }
  walkEllipse(rx, ry, [=](int x, int y, int region) {
    int first = region == 1 ? cy - y : cy + y, second = region == 1 ? cy + y : cy - y;
    lineRaster(raster, cx - x, first, cx + x, first, color);
    lineRaster(raster, cx - x, second, cx + x, second, color);
  });
}

int rasterGetRgb(const rasterDef *raster, int x, int y) {
  if (!raster->pixels) return 0;
  if (x < 0) x = 0;
  if (x > raster->width - 1) x = raster->width - 1;
  if (y < 0) y = 0;
  if (y > raster->height - 1) y = raster->height - 1;
  return raster->pixels[(size_t)y * raster->width + x];
}

rasterDef *magnifyRaster(const rasterDef *raster, int factor) {
  if (!raster) return NULL;
  if (factor < 1) factor = 1;
  int64_t w = (int64_t)raster->width * factor, h = (int64_t)raster->height * factor;
  if (w > INT32_MAX || h > INT32_MAX) return NULL;
  rasterDef *result = newRaster((int)w, (int)h, 0);
  if (!result) return NULL;
  for (int y = 0; y < raster->height; y++) {
    const int *s = raster->pixels + (size_t)y * raster->width;
    int *d = result->pixels + (size_t)y * factor * w;
    for (int x = 0; x < raster->width; x++)
      for (int k = 0; k < factor; k++) d[(size_t)x * factor + k] = s[x];
    for (int k = 1; k < factor; k++) {
      int *copy = d + (size_t)k * w;
      for (int64_t i = 0; i < w; i++) copy[i] = d[i];
    }
  }
  return result;
}

/* Span fill with an explicit stack of seeds: each seed fills its whole run
   on its row, then seeds one pixel of every run of the target value on the
   rows above and below. Filled pixels no longer match, so none is visited
   twice. Every part of the connected area is reached, also one that lies
   down again after a way up (the far leg of an arch): a fill that kept one
   vertical direction per branch would leave such parts unpainted. */
void paintRaster(rasterDef *raster, int x, int y, int color) {
  int width = raster->width, height = raster->height;
  if (x < 0 || x >= width || y < 0 || y >= height) return;
  int *pixels = raster->pixels;
  int target = pixels[(size_t)y * width + x];
  if (target == color) return;
  int capacity = 1024, used = 0;
  int *stack = (int *)gMallocArray((long long)capacity * 2, 4);
  stack[used++] = x;
  stack[used++] = y;
  while (used) {
    int sy = stack[--used], sx = stack[--used];
    int *row = pixels + (size_t)sy * width;
    if (row[sx] != target) continue;
    int left = sx, right = sx;
    while (left > 0 && row[left - 1] == target) left--;
    while (right < width - 1 && row[right + 1] == target) right++;
    for (int i = left; i <= right; i++) row[i] = color;
    for (int ny = sy - 1; ny <= sy + 1; ny += 2) {
      if (ny < 0 || ny >= height) continue;
      const int *next = pixels + (size_t)ny * width;
      for (int i = left; i <= right; i++) {
        if (next[i] != target || (i > left && next[i - 1] == target)) continue;
        if (used + 2 > 2 * capacity) {
          capacity *= 2;
          stack = (int *)gReallocArray(stack, (long long)capacity * 2, 4);
        }
        stack[used++] = i;
        stack[used++] = ny;
      }
    }
  }
  gFree(stack);
}
