/* Raster rotation and profile deformation. */
#include "rasterrotate.h"

#include <math.h>
#include <stdint.h>
#include <string.h>

#include "fixed.h"
#include "rasterdraw.h"
#include "zkmem.h"

rasterDef *rotate90Raster(const rasterDef *raster) {
  int w = raster->width, h = raster->height;
  rasterDef *result = newRaster(h, w, 0);
  if (!result) return NULL;
  for (int y = 0; y < h; y++) {
    const int *row = raster->pixels + (size_t)y * w;
    // Source (x, y) lands in column y, row w - 1 - x: a counterclockwise quarter turn, with the
    // top right corner going to the top left.
    for (int x = 0; x < w; x++) result->pixels[(size_t)(w - 1 - x) * h + y] = row[x];
  }
  return result;
}

rasterDef *rotate180Raster(const rasterDef *raster) {
  rasterDef *result = newRaster(raster->width, raster->height, 0);
  if (!result) return NULL;
  size_t n = (size_t)raster->width * raster->height;
  // Reversing the whole pixel array turns rows and columns round together, as index y w + x
  // becomes (h - 1 - y) w + (w - 1 - x).
  for (size_t i = 0; i < n; i++) result->pixels[n - 1 - i] = raster->pixels[i];
  return result;
}

rasterDef *rotate270Raster(const rasterDef *raster) {
  int w = raster->width, h = raster->height;
  rasterDef *result = newRaster(h, w, 0);
  if (!result) return NULL;
  for (int y = 0; y < h; y++) {
    const int *row = raster->pixels + (size_t)y * w;
    // Source (x, y) lands in column h - 1 - y, row x: the top left corner goes to the top right.
    for (int x = 0; x < w; x++) result->pixels[(size_t)x * h + (h - 1 - y)] = row[x];
  }
  return result;
}

/* The result of a walk, filled with the background: ((c w + s h) >> 12) + 1
   by ((s w + c h) >> 12) + 1. */
static rasterDef *walkResult(const rasterDef *raster, int64_t c, int64_t s, int background) {
  // c and s are scaled by 4096. At 30 degrees (about 3547 and 2048) a 100 x 50 raster needs 112 x
  // 94 pixels.
  int64_t w = raster->width, h = raster->height;
  return newRaster((int)((c * w + s * h) >> 12) + 1, (int)((s * w + c * h) >> 12) + 1, background);
}

static inline int64_t clampIndex(int64_t v, int64_t size) { return v < 0 ? 0 : v >= size ? size - 1 : v; }

/* The offset table of a walk for k = 0..n: the offset across the line
   (across = (sign k t) >> 12) and the source column ((w 4096 - k e) >> 12,
   kept inside the source). */
static void offsetTable(int n, int64_t t, int64_t e, int64_t w, int *across, int *column) {
  for (int k = 0; k <= n; k++) {
    across[k] = (int)((k * t) >> 12);
    // k counts from the right end of the source row towards the left, e being the source pixels
    // covered by one step. k = 0 gives w itself, which the clamp brings back to w - 1.
    column[k] = (int)clampIndex((w * 4096 - k * e) >> 12, w);
  }
}

rasterDef *rotateRaster0_45(const rasterDef *raster, int degrees, int background) {
  if (degrees < 1 || degrees > 44 || raster->width <= 0 || raster->height <= 0) return dupRaster(raster);
  int64_t w = raster->width, h = raster->height;
  int64_t c = fixedCos(degrees), s = fixedSin(degrees);
  rasterDef *result = walkResult(raster, c, s, background);
  if (!result) return NULL;
  // t is the tangent and e the reciprocal of the cosine. Below 45 degrees a turned row is flatter
  // than the diagonal, so stepping one result column at a time leaves no holes along it.
  int64_t t = fixedDiv((int)s, (int)c), e = fixedDiv(4096, (int)c);
  int n = (int)((c * w) >> 12), lines = (int)((c * h) >> 12);
  // One block holds both tables, the columns in its second half; freeing across releases both.
  int *across = (int *)gMallocArray((long long)2 * (n + 1), sizeof(int)), *column = across + n + 1;
  offsetTable(n, t, e, w, across, column);
  for (int j = 0; j <= lines; j++) {
    const int *row = raster->pixels + clampIndex((j * e) >> 12, h) * w;
    // Each line starts at the turned right end of a source row and runs left and down; one line
    // lower, that start moves right by t.
    int64_t start = (c * w + j * t) >> 12, next = (c * w + (j + 1) * t) >> 12;
    // Rounding and the repeated line can go past the result's edges; plotRaster drops such points.
    for (int k = 0; k <= n; k++) plotRaster(result, (int)(start - k), across[k] + j, row[column[k]]);
    /* The slant leaves gaps where the start column moves: the line is
       written once more from the next start. */
    if (next > start)
      for (int k = 0; k <= n; k++) plotRaster(result, (int)(next - k), across[k] + j, row[column[k]]);
  }
  gFree(across);
  return result;
}

rasterDef *rotateRaster45_90(const rasterDef *raster, int degrees, int background) {
  if (degrees < 45 || degrees > 89 || raster->width <= 0 || raster->height <= 0) return dupRaster(raster);
  int64_t w = raster->width, h = raster->height;
  int64_t c = fixedCos(degrees), s = fixedSin(degrees);
  rasterDef *result = walkResult(raster, c, s, background);
  if (!result) return NULL;
  // The same walk with the axes exchanged: here a turned row is steeper than the diagonal or equal
  // to it, so k steps down result rows and t is the cotangent.
  int64_t t = fixedDiv((int)c, (int)s), e = fixedDiv(4096, (int)s);
  int n = (int)((s * w) >> 12), lines = (int)((s * h) >> 12);
  int *across = (int *)gMallocArray((long long)2 * (n + 1), sizeof(int)), *column = across + n + 1;
  // t is negated because the line drifts left as it goes down.
  offsetTable(n, -t, e, w, across, column);
  for (int j = 0; j <= lines; j++) {
    const int *row = raster->pixels + clampIndex((j * e) >> 12, h) * w;
    int64_t base = ((c * w) >> 12) + j, start = (j * t) >> 12, next = ((j + 1) * t) >> 12;
    for (int k = 0; k <= n; k++) plotRaster(result, (int)(base + across[k]), (int)(start + k), row[column[k]]);
    if (next > start)
      for (int k = 0; k <= n; k++) plotRaster(result, (int)(base + across[k]), (int)(next + k), row[column[k]]);
  }
  gFree(across);
  return result;
}

rasterDef *rotateRaster(const rasterDef *raster, int degrees, int background) {
  int angle = degrees % 360;
  // The remainder of a negative angle is negative in C++: -30 becomes 330, done as a turn of 270
  // and a walk of 60 degrees.
  if (angle < 0) angle += 360;
  if (angle == 0) return dupRaster(raster);
  if (angle < 90)
    return angle < 45 ? rotateRaster0_45(raster, angle, background) : rotateRaster45_90(raster, angle, background);
  // The quarter turns move pixels exactly, so only the remaining angle below 90 goes through the
  // resampling walk.
  rasterDef *turned = angle < 180   ? rotate90Raster(raster)
                      : angle < 270 ? rotate180Raster(raster)
                                    : rotate270Raster(raster);
  int rest = angle % 90;
  // The intermediate raster is itself the answer for a plain quarter turn and passes to the
  // caller; otherwise it is freed below, even when the walk returned null.
  if (!turned || rest == 0) return turned;
  rasterDef *result =
      rest < 45 ? rotateRaster0_45(turned, rest, background) : rotateRaster45_90(turned, rest, background);
  freeRaster(turned);
  return result;
}

/* fixedMul and fixedDiv with the same rounding, in 64 bits: equal to them
   wherever those do not overflow. */
static int64_t fixedMul64(int64_t a, int64_t b) {
  // Dropping 6 bits from each factor replaces the shift by 12: 8192 x 6144 (2 x 1.5) gives 128 x
  // 96 = 12288, or 3. A factor from 0 to 63 would vanish that way, so it takes the full product.
  if ((a >> 6) == 0 || (b >> 6) == 0) return (a * b) >> 12;
  return (a >> 6) * (b >> 6);
}
static int64_t fixedDiv64(int64_t a, int64_t b) {
  // b must not be 0; deformTable calls this only with a positive total.
  if ((b >> 6) == 0) return (a / b) * 4096;
  return (a / (b >> 6)) * 64;
}

/* The deformation table of size entries: for each i the source index (0 ..
   size - 1) that the profile's arc length gives. The profile is moved and
   scaled in place. 0 when the profile has no x range (nothing changed). */
static int *deformTable(polygonDef *profile, int size) {
  if (profile->count < 1 || size <= 0) return NULL;
  intPointDef min, max;
  polygonExtent(profile, &min, &max);
  if (max.x == min.x) return NULL;
  // Stretches the profile's x range over size pixels, so that each index i below is one step along
  // x: a range of 100 for size 200 gives 8192, a factor of 2.
  int64_t scale = (int64_t)size * 4096 / ((int64_t)max.x - min.x);
  polygonTranslate(profile, -min.x, -min.y);
  polygonScale(profile, scale > INT32_MAX ? INT32_MAX : (int)scale);
  int64_t *lengths = (int64_t *)gMallocArray(size, sizeof(int64_t));
  // Starts one unit step below 0, so that a first sample without a change in height lands on
  // length 0.
  int64_t total = -4096;
  int previous = profile->points[0].y;
  intPointDef current = {-min.x, -min.y};
  for (int i = 0; i < size; i++) {
    firstXOnPolygon(profile, i, &current);
    int64_t dy = ((int64_t)current.y - previous) * 4096;
    // Length of a step one pixel wide and dy high, squared: dy x dy + 1 in units of 4096. Steep
    // parts gain more length, so the source index advances faster there.
    int64_t square = fixedMul64(dy, dy) + 4096;
    /* fixedSqrt while the argument fits in an int, beyond it in doubles. */
    total += square <= INT32_MAX ? fixedSqrt((int)square) : (int64_t)(sqrt((double)square) * 64.0);
    lengths[i] = total;
    previous = current.y;
  }
  // f maps the whole length onto size. A flat profile of size 5 has lengths 0 to 4 and f = 1.25,
  // giving 0, 1, 2, 3 and 5, the last clamped to 4: the image is unchanged. A total of 0, as from
  // a flat profile of size 1, gives index 0.
  int64_t f = total > 0 ? fixedDiv64((int64_t)size * 4096, total) : 0;
  int *table = (int *)gMallocArray(size, sizeof(int));
  for (int i = 0; i < size; i++) table[i] = (int)clampIndex(fixedMul64(f, lengths[i]) >> 12, size);
  gFree(lengths);
  return table;
}

rasterDef *deformVerticalRaster(const rasterDef *raster, polygonDef *profile) {
  int w = raster->width, h = raster->height;
  int *table = deformTable(profile, w);
  // No table means there is nothing to bend, and the caller still gets a raster of its own.
  if (!table) return dupRaster(raster);
  rasterDef *result = newRaster(w, h, 0);
  if (result)
    for (int y = 0; y < h; y++) {
      const int *src = raster->pixels + (size_t)y * w;
      int *dst = result->pixels + (size_t)y * w;
      // One table serves all rows, so whole columns are moved, repeated or skipped.
      for (int i = 0; i < w; i++) dst[i] = src[table[i]];
    }
  gFree(table);
  return result;
}

rasterDef *deformHorizontalRaster(const rasterDef *raster, polygonDef *profile) {
  int w = raster->width, h = raster->height;
  // Here the table runs over the height, and each result row is a copy of one whole source row.
  int *table = deformTable(profile, h);
  if (!table) return dupRaster(raster);
  rasterDef *result = newRaster(w, h, 0);
  if (result)
    for (int y = 0; y < h; y++)
      memcpy(result->pixels + (size_t)y * w, raster->pixels + (size_t)table[y] * w, sizeof(int) * (size_t)w);
  gFree(table);
  return result;
}
