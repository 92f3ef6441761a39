/* The night sky: stars, flares and galaxies. */
#include "sky.h"

#include "fixed.h"
#include "fxrand.h"
#include "imgedit.h"
#include "rasterdraw.h"
#include "rasterfilter.h"

// Paints a random night sky on a black raster in a fixed order: stars, then lens flares, then
// galaxies, so later objects cover or blend with earlier ones. One generator, passed along by
// pointer, supplies the random positions, sizes and colours. This helper drops the low four bits
// of each draw, and callers reduce the result with a remainder, so they must keep the divisor
// above 0.
static int r(fxRandDef *g) { return fxRand(g) >> 4; }

static int rgb(int red, int green, int blue) { return red << 16 | green << 8 | blue; }

/* One star at (x, y): its halo by kind, then its own pixel. */
static void drawStar(rasterDef *raster, int x, int y, int v, int k) {
  int color;
  // With k drawn from 0 to 10, two values in eleven give a red star, two a bluish one, five a grey
  // one, and one each a star with a halo or a cross.
  if (k <= 1) {
    color = rgb(v, 0, 0);
  } else if (k <= 3) {
    color = rgb(v, v, 160);
  } else if (k <= 8) {
    // Needs v below 128: the largest sum, 127 + 127 = 254, still fits its byte.
    color = rgb(v + 127, v + 127, v + 127);
  } else if (k == 9) {
    static const int cross[4][2] = {{-1, 0}, {0, 1}, {1, 0}, {0, -1}};
    static const int diagonal[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    for (const auto &d : cross) plotRaster(raster, x + d[0], y + d[1], rgb(v, v, 127));
    for (const auto &d : diagonal) plotRaster(raster, x + d[0], y + d[1], rgb(v / 2, v / 2, 63));
    color = 0xFFFFFF;
  } else {
    for (int d = 0; d < 3; d++) {
      // The arms fade outwards through 255, 170 and 85 at distances 0, 1 and 2.
      int g = 255 - 85 * d;
      plotRaster(raster, x - d, y, rgb(g, g, g));
      plotRaster(raster, x, y + d, rgb(g, g, g));
      plotRaster(raster, x + d, y, rgb(g, g, g));
      plotRaster(raster, x, y - d, rgb(g, g, g));
    }
    color = 0xFFFFFF;
  }
  plotRaster(raster, x, y, color);
}

/* Half the old channel plus the dot's, limited to 255. */
static void blendDot(rasterDef *raster, int x, int y, const int dot[3]) {
  if (x < 0 || y < 0 || x >= raster->width || y >= raster->height) return;
  int *p = raster->pixels + (size_t)y * raster->width + x, out = 0;
  for (int k = 0; k < 3; k++) {
    // For example, an old channel of 200 and a dot of 180 give 100 + 180 = 280, stored as 255.
    int c = ((*p >> (16 - 8 * k)) & 255) / 2 + dot[k];
    out = out << 8 | (c > 255 ? 255 : c);
  }
  *p = out;
}

/* A dot offset of the arm's cloud, turned by a random angle. */
static void dotOffset(fxRandDef *g, int fx, int fy, int *dx, int *dy) {
  // Both fx and fy must be at least 1; at 1 the remainder is 0 and that axis gets no offset.
  int a = r(g) % 360, x = r(g) % fx, y = r(g) % fy;
  *dx = (fixedCos(a) * x) >> 12;
  *dy = (fixedSin(a) * y) >> 12;
}

void drawGalaxy(rasterDef *raster, int cx, int cy, int rx, int ry, int color, fxRandDef *g) {
  int fx = rx / 2 > 5 ? rx / 2 : 5, fy = ry / 2 > 5 ? ry / 2 : 5;
  int kx = 250 / fx, ky = 250 / fy;
  for (int i = 0; i < 250; i++) {
    int ex = rx * i / 250, ey = ry * i / 250;
    // The step i is also the angle in degrees, so an arm turns through 249 degrees while its
    // radius grows from 0 to nearly rx and ry. The second arm uses the negated offset.
    int ox = (fixedCos(i) * ex) >> 12, oy = (fixedSin(i) * ey) >> 12;
    // The cloud narrows along the arm: rx = 100 gives fx = 50 and kx = 5, so it loses one every
    // fifth step, down to 1. Above 250, kx is 0 and the test avoids a remainder by zero.
    if (kx > 0 && i % kx == 0 && fx > 1) fx--;
    if (ky > 0 && i % ky == 0 && fy > 1) fy--;
    for (int j = 0; j <= (fx + fy) / 8; j++) {
      int dx, dy;
      dotOffset(g, fx, fy, &dx, &dy);
      int w = r(g) % 101, dot[3];
      for (int k = 0; k < 3; k++) {
        int c = (color >> (16 - 8 * k)) & 255;
        int v = c + c * w / 100 + r(g) % 20;
        dot[k] = v > 255 ? 255 : v;
      }
      blendDot(raster, cx + ox + dx, cy + oy + dy, dot);
      dotOffset(g, fx, fy, &dx, &dy);
      blendDot(raster, cx - ox + dx, cy - oy + dy, dot);
    }
  }
}

rasterDef *createNightSky(const nightSkyDef *p) {
  if (!imgeditSizeAllowed(p->width, p->height)) return NULL;
  rasterDef *raster = newRaster(p->width, p->height, 0);
  if (!raster) return NULL;
  fxRandDef g;
  fxSrand(&g, fxSeed());
  for (int i = 0; i < p->nbStars; i++) {
    int x = r(&g) % p->width, y = r(&g) % p->height, v = r(&g) % 128, k = r(&g) % 11;
    drawStar(raster, x, y, v, k);
  }
  /* A flare or galaxy that cannot fit, or is too small to be drawn, is
     left out. */
  int half = p->flareSize / 2;
  for (int i = 0; i < p->nbFlares && half >= 1; i++) {
    // A flareSize of 20 gives half = 10 and s from 10 to 19.
    int s = half + r(&g) % half;
    if (p->width - 2 * s < 1 || p->height - 2 * s < 1) continue;
    // Keeps the flare inside: at width 100 and s = 19, x runs from 19 to 80, and 80 + 19 = 99 is
    // the last column.
    int x = r(&g) % (p->width - 2 * s) + s, y = r(&g) % (p->height - 2 * s) + s;
    lensFlareRaster(raster, x, y, s, 100);
  }
  int gx = p->galaxySize / 2, gy = p->galaxySize / 3;
  // gy >= 1 means a galaxySize of at least 3, so gx is at least 1 too and neither remainder below
  // divides by zero.
  for (int i = 0; i < p->nbGalaxies && gy >= 1; i++) {
    int rx = gx + r(&g) % gx, ry = gy + r(&g) % gy;
    if (p->width - 2 * rx < 1 || p->height - 2 * ry < 1) continue;
    int x = r(&g) % (p->width - 2 * rx) + rx, y = r(&g) % (p->height - 2 * ry) + ry;
    drawGalaxy(raster, x, y, rx, ry, p->galaxyColor, &g);
  }
  return raster;
}
