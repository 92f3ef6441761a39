/* Drawing into canvases (spans, lines, rectangles, ellipses, discs and
   exclusive-or figures), and copying, scaling and rotating canvases. */
#include "canvasdraw.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "ellipsewalk.h"
#include "fixed.h"
#include "linewalk.h"

// Draws by writing palette indices through the canvas row table, with clipping done at the level
// that suits each figure. Spans clip their ends once and then fill, and filled figures are built
// from them; outline ellipses and exclusive-or figures test every point as it is plotted. The
// exclusive-or figures undo themselves when drawn again with the same arguments. Scaling and
// rotation leave the source alone and return a new canvas, sampling one source pixel per result
// pixel in fixed point.
void hlineCanvas(canvasDef *canvas, int x1, int y, int x2, int index) {
  if (x1 > x2) {
    int t = x1;
    x1 = x2;
    x2 = t;
  }
  if (y < 0 || y >= canvas->height || x2 < 0 || x1 >= canvas->width) return;
  if (x1 < 0) x1 = 0;
  if (x2 > canvas->width - 1) x2 = canvas->width - 1;
  memset(canvas->lines[y] + x1, index, (size_t)(x2 - x1 + 1));
}

void vlineCanvas(canvasDef *canvas, int x, int y1, int y2, int index) {
  if (y1 > y2) {
    int t = y1;
    y1 = y2;
    y2 = t;
  }
  // Rejecting columns that miss the canvas first means the clamps below always leave at least one
  // row. Both ends are inclusive.
  if (x < 0 || x >= canvas->width || y2 < 0 || y1 >= canvas->height) return;
  if (y1 < 0) y1 = 0;
  if (y2 > canvas->height - 1) y2 = canvas->height - 1;
  for (int y = y1; y <= y2; y++) canvas->lines[y][x] = (unsigned char)index;
}

void lineCanvas(canvasDef *canvas, int x1, int y1, int x2, int y2, int index) {
  if (y1 == y2) {
    hlineCanvas(canvas, x1, y1, x2, index);
    return;
  }
  if (x1 == x2) {
    vlineCanvas(canvas, x1, y1, y2, index);
    return;
  }
  // The callback writes without a bounds test, so it relies on walkLine, which is given the canvas
  // size, to pass only points inside it.
  walkLine(x1, y1, x2, y2, canvas->width, canvas->height,
           [canvas, index](int x, int y) { canvas->lines[y][x] = (unsigned char)index; });
}

void rectCanvas(canvasDef *canvas, int x1, int y1, int x2, int y2, int index) {
  if (y1 > y2) {
    int t = y1;
    y1 = y2;
    y2 = t;
  }
  // Clamping before the loop avoids visiting rows off the canvas. A rectangle wholly below, rows
  // 50 to 60 on a height of 40, becomes 50 to 39 and draws nothing. The x ends are left to
  // hlineCanvas, which orders and clips them.
  if (y1 < 0) y1 = 0;
  if (y2 > canvas->height - 1) y2 = canvas->height - 1;
  for (int y = y1; y <= y2; y++) hlineCanvas(canvas, x1, y, x2, index);
}

void ellipseCanvas(canvasDef *canvas, int cx, int cy, int rx, int ry, int index) {
  rx = abs(rx);
  ry = abs(ry);
  // A zero radius flattens the ellipse to a line through the centre, or to a single point when
  // both are zero.
  if (rx == 0 || ry == 0) {
    lineCanvas(canvas, cx - rx, cy - ry, cx + rx, cy + ry, index);
    return;
  }
  // The walk supplies offsets from the centre, and each is mirrored into four quadrants.
  // plotCanvas drops the points that fall outside.
  walkEllipse(rx, ry, [=](int x, int y, int) {
    plotCanvas(canvas, cx + x, cy + y, index);
    plotCanvas(canvas, cx - x, cy + y, index);
    plotCanvas(canvas, cx - x, cy - y, index);
    plotCanvas(canvas, cx + x, cy - y, index);
  });
}

void discCanvas(canvasDef *canvas, int cx, int cy, int rx, int ry, int index) {
  rx = abs(rx);
  ry = abs(ry);
  if (rx == 0 || ry == 0) {
    lineCanvas(canvas, cx - rx, cy - ry, cx + rx, cy + ry, index);
    return;
  }
  walkEllipse(rx, ry, [=](int x, int y, int region) {
    // The region only decides which of the two mirrored rows is drawn first. Both spans use the
    // same index, so rows met twice do no harm.
    int first = region == 1 ? cy - y : cy + y, second = region == 1 ? cy + y : cy - y;
    hlineCanvas(canvas, cx - x, first, cx + x, index);
    hlineCanvas(canvas, cx - x, second, cx + x, index);
  });
}

void xorPlotCanvas(canvasDef *canvas, int x, int y, int value) {
  if (x >= 0 && x < canvas->width && y >= 0 && y < canvas->height) canvas->lines[y][x] ^= (unsigned char)value;
}

// Integer line stepping in which a diagonal move also plots the corner pixel, so neighbours always
// share an edge. From (0,0) to (3,1), e starts at -1 and the points are (0,0), (1,0), (1,1),
// (2,1), (3,1), each toggled once. Toggling one twice would erase it.
void xorLineCanvas(canvasDef *canvas, int x1, int y1, int x2, int y2, int value) {
  // The differences are taken in 64 bits because the distance between two int coordinates can
  // exceed an int.
  int64_t ax = llabs((int64_t)x2 - x1), ay = llabs((int64_t)y2 - y1);
  int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  int x = x1, y = y1;
  if (ay < ax) {
    int64_t e = 2 * ay - ax;
    for (int64_t i = 0;; i++) {
      xorPlotCanvas(canvas, x, y, value);
      // Leaving after the plot but before the step includes the end point and never moves past it.
      if (i == ax) break;
      if (e < 0) {
        e += 2 * ay;
      } else {
        y += sy;
        xorPlotCanvas(canvas, x, y, value);
        e += 2 * ay - 2 * ax;
      }
      x += sx;
    }
  } else {
    int64_t e = 2 * ax - ay;
    for (int64_t i = 0;; i++) {
      xorPlotCanvas(canvas, x, y, value);
      if (i == ay) break;
      if (e < 0) {
        e += 2 * ax;
      } else {
        x += sx;
        xorPlotCanvas(canvas, x, y, value);
        e += 2 * ax - 2 * ay;
      }
      y += sy;
    }
  }
}

void xorEllipseCanvas(canvasDef *canvas, int cx, int cy, int rx, int ry, int value) {
  rx = abs(rx);
  ry = abs(ry);
  if (rx == 0 || ry == 0) {
    xorLineCanvas(canvas, cx - rx, cy - ry, cx + rx, cy + ry, value);
    return;
  }
  walkEllipse(rx, ry, [=](int x, int y, int) {
    xorPlotCanvas(canvas, cx + x, cy + y, value);
    xorPlotCanvas(canvas, cx - x, cy + y, value);
    xorPlotCanvas(canvas, cx - x, cy - y, value);
    xorPlotCanvas(canvas, cx + x, cy - y, value);
  });
}

// Goes through the equal-size path of scaleCanvas. A side of 0 comes back as 1, because
// scaleCanvas raises it.
canvasDef *dupCanvas(const canvasDef *canvas) {
  if (!canvas) return NULL;
  return scaleCanvas(canvas, canvas->width, canvas->height);
}

canvasDef *scaleCanvas(const canvasDef *canvas, int width, int height) {
  if (!canvas) return NULL;
  // Raising sizes to 1 also keeps the step divisions below from dividing by zero.
  if (width < 1) width = 1;
  if (height < 1) height = 1;
  canvasDef *result = newCanvas(width, height);
  if (!result) return NULL;
  if (width == canvas->width && height == canvas->height) {
    if (result->size) memcpy(result->pixels, canvas->pixels, (size_t)result->size);
    return result;
  }
  if (!canvas->size) {
    memset(result->pixels, 0, (size_t)result->size);
    return result;
  }
  // Steps have 12 fraction bits and round down, so the last sample stays inside the source.
  // Scaling width 3 to 5 gives a step of 2457 and source columns 0, 0, 1, 1, 2.
  int64_t xStep = ((int64_t)canvas->width << 12) / width;
  int64_t yStep = ((int64_t)canvas->height << 12) / height;
  int64_t fy = 0;
  for (int j = 0; j < height; j++, fy += yStep) {
    const unsigned char *row = canvas->lines[fy >> 12];
    unsigned char *d = result->lines[j];
    int64_t fx = 0;
    for (int i = 0; i < width; i++, fx += xStep) d[i] = row[fx >> 12];
  }
  return result;
}

/* Rotation by inverse mapping: every result pixel takes the source pixel
   under its centre, found by turning the centre back, so the result has no
   holes. A source pixel (x, y) goes to (c x - s y + s h, s x + c y). */
static canvasDef *rotateCanvasBy(const canvasDef *canvas, int degrees) {
  int64_t c = fixedCos(degrees), s = fixedSin(degrees);
  int64_t w = canvas->width, h = canvas->height;
  // The box size relies on sine and cosine both being non-negative, which the callers' limit of 0
  // to 90 degrees ensures. The extra 1 covers the fraction cut off by the shift.
  canvasDef *result = newCanvas((int)((c * w + s * h) >> 12) + 1, (int)((s * w + c * h) >> 12) + 1);
  if (!result) return NULL;
  // Corners the source does not cover keep 255, the index transpAddCanvas skips.
  memset(result->pixels, 255, (size_t)result->size);
  int64_t sh = s * h; /* 12 fraction bits */
  for (int j = 0; j < result->height; j++) {
    int64_t v = (int64_t)j * 4096 + 2048;
    /* source coordinates with 24 fraction bits at the centre of pixel (0, j) */
    int64_t sx = c * (2048 - sh) + s * v;
    int64_t sy = -s * (2048 - sh) + c * v;
    unsigned char *d = result->lines[j];
    // One pixel to the right changes the source position by a constant amount, so it is updated by
    // exact integer additions and no error builds up along the row.
    for (int i = 0; i < result->width; i++, sx += c * 4096, sy -= s * 4096) {
      // The shift rounds towards minus infinity, so a position of -0.5 becomes -1 and is rejected
      // instead of landing in column 0.
      int64_t x = sx >> 24, y = sy >> 24;
      if (x >= 0 && x < w && y >= 0 && y < h) d[i] = canvas->lines[y][x];
    }
  }
  return result;
}

canvasDef *rotateCanvas0_45(const canvasDef *canvas, int degrees) {
  if (!canvas || degrees < 0 || degrees > 44) return dupCanvas(canvas);
  return rotateCanvasBy(canvas, degrees);
}

canvasDef *rotateCanvas45_90(const canvasDef *canvas, int degrees) {
  if (!canvas || degrees < 45 || degrees > 90) return dupCanvas(canvas);
  return rotateCanvasBy(canvas, degrees);
}

/* An angle outside 0 to 90 gives a copy, never the canvas itself, so that
   the result is always the caller's own to free. */
canvasDef *rotateCanvas(const canvasDef *canvas, int degrees) {
  // Negative angles also go to rotateCanvas45_90, whose range check turns them into a copy.
  if (degrees >= 0 && degrees < 45) return rotateCanvas0_45(canvas, degrees);
  return rotateCanvas45_90(canvas, degrees);
}
