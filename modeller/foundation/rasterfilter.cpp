/* Raster convolution filters and colour effects. */
#include "rasterfilter.h"

#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "tablespline.h"
#include "zkmem.h"

/* Kernels laid out row by row, the divisor last. */
// clang-format off
const int lowSoften[26] = {
    0,  1,  2,  1, 0,
    1,  3, 10,  3, 1,
    2, 10, 90, 10, 2,
    1,  3, 10,  3, 1,
    0,  1,  2,  1, 0,
    158};
const int mediumSoften[10] = {
    1, 3, 1,
    3, 9, 3,
    1, 3, 1,
    25};
const int highSoften[26] = {
    1, 1, 1, 1, 1,
    1, 1, 1, 1, 1,
    1, 1, 1, 1, 1,
    1, 1, 1, 1, 1,
    1, 1, 1, 1, 1,
    25};
// The nine weights add up to the divisor 25, so a flat area keeps its value while a pixel that
// differs from its neighbours is pushed further away: 100 among eight pixels of 90 gives (4100 -
// 1440) / 25 = 106. Changing one weight without the divisor would also change the overall
// brightness.
const int lowSharpen[10] = {
    -1, -3, -1,
    -3, 41, -3,
    -1, -3, -1,
    25};
const int mediumSharpen[26] = {
    -1, -1, -1, -1, -1,
    -1, -1, -1, -1, -1,
    -1, -1, 49, -1, -1,
    -1, -1, -1, -1, -1,
    -1, -1, -1, -1, -1,
    25};
const int softSharpen[26] = {
    -1, -1, -1, -1, -1,
    -1,  3,  4,  3, -1,
    -1,  4, 13,  4, -1,
    -1,  3,  4,  3, -1,
    -1, -1, -1, -1, -1,
    25};
// With a centre weight of 0 the pixel itself does not count: the result is the mean of the four
// pixels two columns and two rows away diagonally, which spreads a single dot into four.
const int diagonalShatter[26] = {
    1, 0, 0, 0, 1,
    0, 0, 0, 0, 0,
    0, 0, 0, 0, 0,
    0, 0, 0, 0, 0,
    1, 0, 0, 0, 1,
    4};
const int horizontalBlur[26] = {
    0, 0, 0, 0, 0,
    0, 0, 0, 0, 0,
    1, 2, 3, 2, 1,
    0, 0, 0, 0, 0,
    0, 0, 0, 0, 0,
    9};
const int verticalBlur[26] = {
    0, 0, 1, 0, 0,
    0, 0, 2, 0, 0,
    0, 0, 3, 0, 0,
    0, 0, 2, 0, 0,
    0, 0, 1, 0, 0,
    9};
// Three of the four unit weights lie on the row below, so bright pixels leak upwards, one row for
// each application.
const int fire[10] = {
    0, 0, 0,
    0, 1, 0,
    1, 1, 1,
    4};
// clang-format on

static inline int clampChannel(int64_t v) { return v < 0 ? 0 : v > 255 ? 255 : (int)v; }

/* The three channels of the raster as byte planes with a border of radius
   pixels on every side that repeats the nearest edge pixel: every kernel
   window then lies inside the planes, and reading it equals the clamped
   read of the neighbours. */
static unsigned char *paddedPlanes(const rasterDef *raster, int radius, int *stride) {
  int w = raster->width, h = raster->height;
  int pw = w + 2 * radius, ph = h + 2 * radius;
  size_t planeSize = (size_t)pw * ph;
  unsigned char *planes = (unsigned char *)gMallocArray(3, planeSize);
  for (int py = 0; py < ph; py++) {
    // Row py of a plane stands for source row py - radius, held within 0..h - 1. With radius 2 and
    // h 10, plane rows 0, 1 and 2 all read source row 0, and rows 11 to 13 read row 9.
    int sy = py - radius < 0 ? 0 : py - radius >= h ? h - 1 : py - radius;
    const int *row = raster->pixels + (size_t)sy * w;
    for (int ch = 0; ch < 3; ch++) {
      unsigned char *out = planes + ch * planeSize + (size_t)py * pw;
      // Planes 0, 1 and 2 are red, green and blue (shifts 16, 8, 0); convolve packs its sums back
      // in the same order.
      int shift = 16 - 8 * ch;
      for (int x = 0; x < w; x++) out[radius + x] = (unsigned char)(row[x] >> shift);
      // The border copies bytes from the row just written, so this must follow the loop above, and
      // w must be at least 1; filterRaster turns empty rasters away beforehand.
      for (int x = 0; x < radius; x++) {
        out[x] = out[radius];
        out[radius + w + x] = out[radius + w - 1];
      }
    }
  }
  *stride = pw;
  return planes;
}

/* K x K convolution; Acc holds a channel's weighted sum without overflow. */
template <int K, typename Acc>
static void convolve(const rasterDef *raster, const int *kernel, rasterDef *result) {
  const int radius = K / 2, w = raster->width, h = raster->height;
  const int divisor = kernel[K * K];
  int stride;
  unsigned char *planes = paddedPlanes(raster, radius, &stride);
  size_t planeSize = (size_t)stride * (h + 2 * radius);
  // One row of sums for each channel, reused for every y and therefore cleared at the start of
  // each row.
  Acc *sums = (Acc *)gMallocArray((long long)3 * (size_t)w, sizeof(Acc));
  for (int y = 0; y < h; y++) {
    for (int ch = 0; ch < 3; ch++) {
      Acc *sum = sums + (size_t)ch * w;
      for (int x = 0; x < w; x++) sum[x] = 0;
      for (int r = 0; r < K; r++) {
        // The planes begin radius rows above the raster, so plane row y + r is source row y + r -
        // radius; in the same way p[x] below is source column x + c - radius. No bounds test is
        // needed in the inner loop.
        const unsigned char *line = planes + ch * planeSize + (size_t)(y + r) * stride;
        for (int c = 0; c < K; c++) {
          const Acc weight = kernel[r * K + c];
          // Sparse kernels gain from this: diagonalShatter makes 4 passes over a row instead of
          // 25.
          if (weight == 0) continue;
          const unsigned char *p = line + c;
          for (int x = 0; x < w; x++) sum[x] += weight * p[x];
        }
      }
    }
    int *out = result->pixels + (size_t)y * w;
    for (int x = 0; x < w; x++)
      out[x] = clampChannel(sums[x] / divisor) << 16 | clampChannel(sums[w + x] / divisor) << 8 |
               clampChannel(sums[2 * w + x] / divisor);
  }
  gFree(sums);
  gFree(planes);
}

template <int K>
static rasterDef *filterRaster(const rasterDef *raster, const int *kernel) {
  // The divisor sits right after the K x K weights, at index 9 or 25. Testing it here keeps
  // convolve from dividing by 0.
  if (kernel[K * K] == 0 || raster->width <= 0 || raster->height <= 0) return dupRaster(raster);
  rasterDef *result = newRaster(raster->width, raster->height, 0);
  if (!result) return NULL;
  // The largest size a sum can reach, with every channel at 255 and all weights counted by
  // magnitude, so partial sums are covered too. For lowSharpen it is 255 x 57 = 14535, and the
  // 32-bit sums are enough; only a kernel with huge weights needs the 64-bit version.
  int64_t reach = 0;
  for (int i = 0; i < K * K; i++) reach += 255 * (int64_t)abs(kernel[i]);
  if (reach <= INT32_MAX)
    convolve<K, int32_t>(raster, kernel, result);
  else
    convolve<K, int64_t>(raster, kernel, result);
  return result;
}

rasterDef *filter3x3Raster(const rasterDef *raster, const int kernel[10]) { return filterRaster<3>(raster, kernel); }

rasterDef *filter5x5Raster(const rasterDef *raster, const int kernel[26]) { return filterRaster<5>(raster, kernel); }

// The int product does not overflow for a raster made by newRaster, because rasterFits keeps 8 + 4
// x width x height within an int.
static inline int pixelCount(const rasterDef *raster) {
  return raster->width > 0 && raster->height > 0 ? raster->width * raster->height : 0;
}

void monochromeRaster(rasterDef *raster, int red, int green, int blue) {
  int64_t s = (int64_t)red + green + blue;
  if (s == 0) return;
  // Weights become shares of 4096, so that the loop can shift instead of divide. Weights 1, 2, 1
  // give 1024, 2048, 1024, and a pixel with channels 200, 100, 50 becomes grey 460800 >> 12 = 112.
  int64_t wr = red * (int64_t)4096 / s, wg = green * (int64_t)4096 / s;
  int64_t wb = blue * (int64_t)4096 / s;
  for (int i = 0, n = pixelCount(raster); i < n; i++) {
    int p = raster->pixels[i];
    int g = clampChannel((wr * ((p >> 16) & 255) + wg * ((p >> 8) & 255) + wb * (p & 255)) >> 12);
    raster->pixels[i] = g << 16 | g << 8 | g;
  }
}

void luminosityRaster(rasterDef *raster, int percent) {
  for (int i = 0, n = pixelCount(raster); i < n; i++) {
    // Keeping the top byte lets a colourless pixel (-1) stay -1 for any percent of 0 or more,
    // since its channels are already at 255. A negative percent darkens them, and the pixel is
    // then no longer -1.
    int p = raster->pixels[i], out = p & (int)0xFF000000;
    for (int shift = 0; shift <= 16; shift += 8) {
      int64_t c = (p >> shift) & 255;
      out |= clampChannel(c + (int64_t)percent * c / 100) << shift;
    }
    raster->pixels[i] = out;
  }
}

/* A random amount below limit (of its sign), from the platform generator. */
static inline int randomAmount(int limit) { return (rand() >> 4) % limit; }

void addNoiseRaster(rasterDef *raster, int red, int green, int blue) {
  // Two calls within the same second start from the same seed and so draw the same sequence.
  srand((unsigned)time(NULL));
  for (int i = 0, n = pixelCount(raster); i < n; i++) {
    int p = raster->pixels[i];
    int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
    // The test also protects the remainder in randomAmount from a limit of 0. A skipped channel
    // draws no number, so the later channels take the next ones in the sequence.
    if (red) r += randomAmount(red);
    if (green) g += randomAmount(green);
    if (blue) b += randomAmount(blue);
    raster->pixels[i] = clampChannel(r) << 16 | clampChannel(g) << 8 | clampChannel(b);
  }
}

double noise1d(double t) {
  double k = floor(t), f = t - k;
  // 64 bits hold the product i * 37621 for the whole range of t that the header allows.
  int64_t i = (int64_t)k;
  return (double)((i + 37621) % 2000) / 2000.0 * f + (double)((i * 37621) % 2000) / 2000.0 * (1 - f);
}

/* Values below 0 (a negative intensity) and NaN give 0: truncated, they
   would spill their sign bits into the pixel's other channels. */
int clip(double v) {
  // The large values go first: converting a double beyond the range of int is undefined.
  if (v >= 255) return 255;
  if (!(v > 0)) return 0;
  return (int)v;
}

void lensFlareRaster(rasterDef *raster, int cx, int cy, int size, int intensity) {
  if (size <= 0) return;
  int amp = (int)((int64_t)intensity * 255 / 100);
  for (int y = 0; y < raster->height; y++) {
    for (int x = 0; x < raster->width; x++) {
      double dx = (double)x - cx, dy = (double)y - cy;
      double r2 = dx * dx + dy * dy;
      // s is the distance from the centre, growing with the square of the radius and shrinking
      // with size. The halo, ring and rays all depend on it.
      double s = (sqrt(r2) + r2) * 0.02 / size;
      double a = 1 / (5 * s + 1);
      // At the centre s is 0 and all three factors are 1. Further out green and blue fall faster
      // than red, which tints the halo: at s = 0.2, a is 0.5 and the factors are about 0.56, 0.34
      // and 0.36.
      double hr = 1 / (4 * s + 1), hg = 1 / ((11 * a + 4) * s + 1), hb = 1 / ((10 * a + 4) * s + 1);
      if (s > 0.32 && s < 0.44) {
        // q climbs from 0 at s = 0.32 to 1 at 0.38 and back to 0 at 0.44, and q q (3 - 2q) rounds
        // the slopes. The division by 255 cancels against amp, so at 100 percent the ring peaks at
        // 40, 10 and 5 levels.
        double q = 2 * (s - 0.32) / 0.12;
        if (q > 1) q = 2 - q;
        double ring = q * q * (3 - 2 * q) / 255;
        hr += 40 * ring;
        hg += 10 * ring;
        hb += 5 * ring;
      }
      // The direction mapped to 0..2. In wv, 50 x angle thus covers fifty periods of 2, each
      // folded into a triangle; the noise shifts them and the fourth power narrows them into thin
      // rays.
      double angle = atan2(dx, dy) / M_PI + 1;
      double n = noise1d(25 * angle);
      double wv = fmod(50 * angle + 5 * n, 2);
      if (wv >= 1) wv = 2 - wv;
      wv = wv * wv * wv * wv;
      double ray = 0.1 * wv / (2 * s + 1) * n * n;
      if (ray > 0) {
        hr += ray;
        hg += ray;
        hb += ray;
      }
      int *pixel = &raster->pixels[(size_t)y * raster->width + x];
      int p = *pixel;
      *pixel = (p & (int)0xFF000000) | clip(((p >> 16) & 255) + amp * hr) << 16 |
               clip(((p >> 8) & 255) + amp * hg) << 8 | clip((p & 255) + amp * hb);
    }
  }
}

void ellipseClipRaster(rasterDef *raster, int cx, int cy, int rx, int ry) {
  /* Exact in 128 bits: the products reach 2^126 for extreme arguments. */
  typedef __int128 wide;
  // The ellipse equation multiplied out, which avoids dividing by a radius that may be 0. With rx
  // 4 and ry 2 the limit is 64: offset (4, 0) gives 64 and stays, (4, 1) gives 80 and is cleared.
  wide rx2 = (wide)rx * rx, ry2 = (wide)ry * ry, limit = rx2 * ry2;
  for (int y = 0; y < raster->height; y++) {
    wide dy = (wide)y - cy, rows = rx2 * dy * dy;
    int *row = raster->pixels + (size_t)y * raster->width;
    for (int x = 0; x < raster->width; x++) {
      wide dx = (wide)x - cx;
      if (rows + ry2 * dx * dx > limit) row[x] = 0;
    }
  }
}

/* Positions of n grid lines across size pixels: k sx >> 12 with
   sx = size 4096 / (n - 1), the last at size - 1. */
static void gridPositions(int size, int n, int *positions) {
  // For size 10 and n 4 the step is 13653 and the positions are 0, 3, 6, 9. n must be at least 2,
  // and with n no larger than size the positions strictly increase.
  int64_t step = (int64_t)size * 4096 / (n - 1);
  for (int k = 0; k < n - 1; k++) positions[k] = (int)((k * step) >> 12);
  positions[n - 1] = size - 1;
}

rasterDef *smoothRandomRaster(int width, int height, int grain) {
  rasterDef *result = newRaster(width, height, 0);
  if (!result || width <= 0 || height <= 0) return result;
  int64_t wanted = 3 * (int64_t)grain + 2;
  if (wanted < 4) wanted = 4;
  // Capping the grid at both sides keeps neighbouring grid lines on different pixels, so no two
  // control points of a spline share a position.
  if (wanted > width) wanted = width;
  if (wanted > height) wanted = height;
  int n = (int)wanted;
  if (n < 3) return result;
  int *columns = (int *)gMallocArray(n, sizeof(int)), *rows = (int *)gMallocArray(n, sizeof(int));
  gridPositions(width, n, columns);
  gridPositions(height, n, rows);
  int *pixels = result->pixels;
  srand((unsigned)time(NULL));
  for (int j = 0; j < n; j++)
    for (int k = 0; k < n; k++)
      pixels[(size_t)rows[j] * width + columns[k]] =
          j == 0 || k == 0 || j == n - 1 || k == n - 1 ? 0 : randomAmount(256);
  intPointDef *control = (intPointDef *)gMallocArray(n, sizeof(intPointDef));
  int *column = (int *)gMallocArray(height, sizeof(int));
  // First pass: only the grid columns are completed from top to bottom. The row pass relies on it,
  // as it takes its control points from these columns on every row.
  for (int k = 0; k < n; k++) {
    for (int j = 0; j < n; j++) control[j] = {rows[j], pixels[(size_t)rows[j] * width + columns[k]]};
    catMullRomSpline(n, control, column, height);
    for (int y = 0; y < height; y++) pixels[(size_t)y * width + columns[k]] = column[y];
  }
  for (int y = 0; y < height; y++) {
    int *row = pixels + (size_t)y * width;
    // The control points are copied out before the spline writes over the same row.
    for (int k = 0; k < n; k++) control[k] = {columns[k], row[columns[k]]};
    catMullRomSpline(n, control, row, width);
  }
  gFree(column);
  gFree(control);
  gFree(rows);
  gFree(columns);
  return result;
}

rasterDef *mapSphereRaster(const rasterDef *raster) { return newRaster(raster->width, raster->height, 0); }
