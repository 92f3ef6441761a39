/* Height fields: generation, edits, texture, mesh and the "highfild" chunk. */
#include "highfild.h"

#include <limits.h>
#include <math.h>
#include <stdint.h>
#include <string.h>
#include <time.h>

#include "3dface.h"
#include "midmap.h"
#include "rasterfilter.h"
#include "util.h"
#include "zkmem.h"

/* Samples a field may hold: their bytes must stay an int. */
static int sampleCountFits(int64_t width, int64_t height) {
  // Negative sizes are turned away before the product is looked at, since two of them would
  // multiply to a positive count. The product of two ints cannot overflow 64 bits. With 4-byte
  // floats the limit is 536,870,911 samples, so 23170 x 23170 fits and 23171 x 23171 does not.
  return width >= 0 && height >= 0 && width * height <= INT_MAX / (int64_t)sizeof(float);
}

heightfieldDef *newDebugHeightfield(int width, int height, const char *file, int line) {
  if (!sampleCountFits(width, height)) return NULL;
  heightfieldDef *field = (heightfieldDef *)gDebugMalloc((int)sizeof(heightfieldDef), file, line);
  memset(field, 0, sizeof *field);
  field->width = width;
  field->height = height;
  // The int product cannot overflow, because sampleCountFits has already bounded it; the other
  // functions multiply width by height in int on the same ground.
  int n = width * height;
  field->samples = (float *)gDebugArrayMalloc(n, sizeof(float), 0, file, line);
  if (field->samples) memset(field->samples, 0, (size_t)n * sizeof(float));
  return field;
}

void freeHeightfield(heightfieldDef *field) {
  if (!field) return;
  if (field->samples) gFree(field->samples);
  // The struct goes last, since the samples, texture and palette are reached through it.
  freeRaster(field->texture);
  if (field->palette) freePaletteObj(field->palette);
  gFree(field);
}

static int sampleCount(const heightfieldDef *field) { return field->width * field->height; }

heightfieldDef *dupHeightfield(const heightfieldDef *field) {
  if (!field) return NULL;
  heightfieldDef *copy = newHeightfield(field->width, field->height);
  if (field->samples && copy->samples)
    memcpy(copy->samples, field->samples, (size_t)sampleCount(field) * sizeof(float));
  copy->textureScale = field->textureScale;
  copy->seaColor = field->seaColor;
  copy->seaLevel = field->seaLevel;
  // The texture and palette are duplicated rather than shared because each field frees its own.
  copy->texture = dupRaster(field->texture);
  copy->palette = field->palette ? dupPaletteObj(field->palette) : NULL;
  return copy;
}

void heightfieldExtent(const heightfieldDef *field, float *min, float *max) {
  *min = *max = 0;
  if (!field || !field->samples || sampleCount(field) == 0) return;
  *min = *max = field->samples[0];
  // NaN fails both comparisons, so a NaN after the first sample is passed over, while one in the
  // first sample stays as both results.
  for (int i = 1; i < sampleCount(field); i++) {
    float s = field->samples[i];
    if (s < *min) *min = s;
    if (s > *max) *max = s;
  }
}

/* ---- random spline terrain ---- */

/* The n knot positions along a side of size samples: an accumulator
   growing by size / (n - 1), truncated, and the last sample last. */
static void placeKnots(int *knots, int n, int size) {
  // For size 10 and n 3 the step is 5 and the knots are 0, 5 and 9. A side shorter than its knots
  // repeats positions: size 2 and n 3 give 0, 1, 1. n must be at least 2, which knotCount ensures.
  float acc = 0.0f, step = (float)size / (float)(n - 1);
  for (int i = 0; i < n - 1; i++) {
    int k = (int)acc;
    knots[i] = k < size - 1 ? k : size - 1;
    acc += step;
  }
  knots[n - 1] = size - 1;
}

/* The Catmull-Rom spline of the n values at the knots, written at
   out[knot x stride] for every position from the first knot to the last
   by forward differences. A stretch of length 0 writes its knot value. */
static void laySpline(const float *y, const int *knots, int n, float *out, int stride) {
  for (int i = 0; i + 1 < n; i++) {
    // The first and last stretches lack an outer neighbour, so the end value stands in for it.
    float p0 = i == 0 ? y[0] : y[i - 1], p1 = y[i], p2 = y[i + 1];
    float p3 = i + 2 < n ? y[i + 2] : y[n - 1];
    int d = knots[i + 1] - knots[i];
    float *at = out + (size_t)knots[i] * stride;
    // Repeated knots occur on short sides. Dividing by their distance of 0 below would spoil the
    // sample, so the value is written directly.
    if (d <= 0) {
      *at = p1;
      continue;
    }
    float a = (-p0 + 3 * p1 - 3 * p2 + p3) / 2, b = (2 * p0 - 5 * p1 + 4 * p2 - p3) / 2;
    float c = (p2 - p0) / 2;
    float fd = (float)d, d2 = fd * fd, d3 = d2 * fd;
    // With t = s / d the curve is a t^3 + b t^2 + c t + p1, and these are its first, second and
    // third differences for one sample, so the loop needs only additions. For values 0, 0, 1, 1
    // and d = 2 they start at 0.5, 0 and -0.75, and the loop writes 0, 0.5, 1.
    float value = p1, first = a / d3 + b / d2 + c / fd, second = 6 * a / d3 + 2 * b / d2;
    float third = 6 * a / d3;
    // The end knot is written too. The following stretch writes it again with its exact value, so
    // rounding gathered along one stretch is not carried into the next.
    for (int s = 0; s <= d; s++, at += stride) {
      *at = value;
      value += first;
      first += second;
      second += third;
    }
  }
}

/* Knots along a side: one per frequency samples, rounded up, at least 3. */
static int knotCount(int size, int frequency) {
  // Size 40 at frequency 10 gives 4 knots and size 41 gives 5. The frequency must be at least 1,
  // which heightfieldSet enforces before calling.
  int n = size / frequency + (size % frequency ? 1 : 0);
  return n < 3 ? 3 : n;
}

// Works in two passes: random values are splined along the knot rows only, then every column is
// splined through the samples found at those rows. Between knots the curve can pass min or max:
// knot values 0, 1, 1, 0 reach 1.125 halfway along the middle stretch.
void heightfieldSet(heightfieldDef *field, float min, float max, int frequency, int seed) {
  if (!field || !field->samples || field->width <= 0 || field->height <= 0) return;
  if (frequency < 1) frequency = 1;
  int w = field->width, h = field->height;
  int nx = knotCount(w, frequency), ny = knotCount(h, frequency);
  int *kx = (int *)gMallocArray(nx, sizeof(int)), *ky = (int *)gMallocArray(ny, sizeof(int));
  // One buffer serves the knots of a row and then those of a column, so it takes the larger count.
  float *values = (float *)gMallocArray((nx > ny ? nx : ny), sizeof(float));
  placeKnots(kx, nx, w);
  placeKnots(ky, ny, h);
  // Seed 0 leaves the generator where it stands, which is how displacementFields gets a second
  // field that differs from the first.
  if (seed != 0) zkSrand(seed);
  for (int r = 0; r < ny; r++) {
    for (int i = 0; i < nx; i++) values[i] = (float)(min + (max - min) * ((zkRand() % 65536) / 65535.0));
    laySpline(values, kx, nx, field->samples + (size_t)ky[r] * w, 1);
  }
  for (int x = 0; x < w; x++) {
    // The knot samples are copied out before laySpline overwrites the column they lie in. The
    // knots run from 0 to h - 1, so the whole column gets filled.
    for (int j = 0; j < ny; j++) values[j] = field->samples[(size_t)ky[j] * w + x];
    laySpline(values, ky, ny, field->samples + x, w);
  }
  gFree(values);
  gFree(kx);
  gFree(ky);
}

/* ---- sample-wise arithmetic ---- */

static int sameSize(const heightfieldDef *a, const heightfieldDef *b) {
  // Also covers null fields and null samples, so the two-field operations need no other check.
  return a && b && a->samples && b->samples && a->width == b->width && a->height == b->height;
}

void heightfieldAdd(heightfieldDef *field, const heightfieldDef *other) {
  if (!sameSize(field, other)) return;
  for (int i = 0; i < sampleCount(field); i++) field->samples[i] += other->samples[i];
}

void heightfieldMult(heightfieldDef *field, const heightfieldDef *other) {
  if (!sameSize(field, other)) return;
  for (int i = 0; i < sampleCount(field); i++) field->samples[i] *= other->samples[i];
}

void heightfieldAddIfHigher(heightfieldDef *field, const heightfieldDef *other, float threshold) {
  if (!sameSize(field, other)) return;
  for (int i = 0; i < sampleCount(field); i++)
    if (field->samples[i] >= threshold) field->samples[i] += other->samples[i];
}

void heightfieldInc(heightfieldDef *field, float value) {
  if (!field || !field->samples) return;
  for (int i = 0; i < sampleCount(field); i++) field->samples[i] += value;
}

void heightfieldScale(heightfieldDef *field, float factor) {
  if (!field || !field->samples) return;
  for (int i = 0; i < sampleCount(field); i++) field->samples[i] *= factor;
}

/* ---- filter, perturbation, brush ---- */

static int clampIndex(int64_t i, int size) { return i < 0 ? 0 : i >= size ? size - 1 : (int)i; }

void heightfieldFilter(heightfieldDef *field, const int kernel[26]) {
  if (!field || !field->samples || !kernel) return;
  int w = field->width, h = field->height;
  float divisor = kernel[25] ? (float)kernel[25] : 1.0f;
  // The sums go to a second buffer because later samples still need the unfiltered values of
  // earlier ones.
  float *out = (float *)gMallocArray(sampleCount(field), sizeof(float));
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      float sum = 0;
      for (int r = 0; r < 5; r++) {
        // Rows and columns beyond the edge repeat the border: at x = 0 the first three kernel
        // columns all read sample 0 of the row.
        const float *row = field->samples + (size_t)clampIndex(y + r - 2, h) * w;
        for (int c = 0; c < 5; c++) sum += (float)kernel[5 * r + c] * row[clampIndex(x + c - 2, w)];
      }
      out[(size_t)y * w + x] = sum / divisor;
    }
  gFree(field->samples);
  // The field now owns the new buffer, so a samples pointer taken before the call is no longer
  // valid.
  field->samples = out;
}

/* Position i moved by the displacement d truncated, clamped into size. */
static int displaced(int i, float d, int size) {
  // d == d is false only for NaN, which then moves nothing. The sum is made in double and clamped
  // before the conversion to int, so a huge displacement ends at a border. From position 3, -1.7
  // leads to 2 and -9 leads to 0.
  double moved = i + (d == d ? trunc((double)d) : 0.0);
  return moved <= 0 ? 0 : moved >= size - 1 ? size - 1 : (int)moved;
}

/* Two displacement fields of the given size between -amplitude and
   amplitude: the first seeded from the clock, the second going on with
   the same sequence. */
static void displacementFields(int width, int height, float amplitude, heightfieldDef **d1, heightfieldDef **d2) {
  *d1 = newHeightfield(width, height);
  *d2 = newHeightfield(width, height);
  // The two calls must stay in this order: the first seeds the generator, and the second, with
  // seed 0, draws the numbers that follow. Both place their knots about 10 samples apart.
  heightfieldSet(*d1, -amplitude, amplitude, 10, (int)time(NULL));
  heightfieldSet(*d2, -amplitude, amplitude, 10, 0);
}

void heightfieldPertub(heightfieldDef *field, int amplitude) {
  if (!field || !field->samples) return;
  int w = field->width, h = field->height;
  heightfieldDef *d1, *d2;
  displacementFields(w, h, (float)amplitude, &d1, &d2);
  // Several targets may read the same source sample, so the result is built apart and the field's
  // samples stay unchanged until the loop ends.
  float *out = (float *)gMallocArray(sampleCount(field), sizeof(float));
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      size_t i = (size_t)y * w + x;
      int sx = displaced(x, d1->samples[i], w), sy = displaced(y, d2->samples[i], h);
      out[i] = field->samples[(size_t)sy * w + sx];
    }
  gFree(field->samples);
  field->samples = out;
  freeHeightfield(d1);
  freeHeightfield(d2);
}

void heightfieldDraw(heightfieldDef *field, const polygon2dDef *profile, int cx, int cy) {
  if (!field || !field->samples || !profile || profile->nbPoints < 2 || !profile->points) return;
  const point2dDef *p = profile->points;
  int n = profile->nbPoints;
  // Distances count from the profile's smallest x, so a profile running from x = 10 to x = 14 acts
  // like one from 0 to 4.
  float minD = p[0].x, maxD = p[0].x;
  for (int k = 1; k < n; k++) {
    if (p[k].x < minD) minD = p[k].x;
    if (p[k].x > maxD) maxD = p[k].x;
  }
  float extent = maxD - minD;
  // The negated test also catches NaN, for which every comparison is false.
  if (!(extent >= 0) || !isfinite(extent)) return;
  int64_t r = (int64_t)extent;
  // The square around the centre is worked out in 64 bits and then clipped, so a centre near or
  // outside the border does not wrap around.
  int64_t y0 = (int64_t)cy - r, y1 = (int64_t)cy + r, x0 = (int64_t)cx - r, x1 = (int64_t)cx + r;
  if (y0 < 0) y0 = 0;
  if (x0 < 0) x0 = 0;
  if (y1 > field->height - 1) y1 = field->height - 1;
  if (x1 > field->width - 1) x1 = field->width - 1;
  for (int64_t y = y0; y <= y1; y++)
    for (int64_t x = x0; x <= x1; x++) {
      float dy = (float)(cy - y), dx = (float)(cx - x);
      float dist = sqrtf(dy * dy + dx * dx);
      // The first stretch holding the distance is used and the loop left, so a sample exactly on a
      // joint is raised once. Corners of the square lie beyond the last point and match no
      // stretch: with extent 4 they are about 5.66 away.
      for (int k = 0; k + 1 < n; k++) {
        float span = p[k + 1].x - p[k].x;
        if (span == 0 || !(p[k].x - minD <= dist && dist <= p[k + 1].x - minD)) continue;
        // Linear between the two points: for a profile (0, 10), (4, 2), a sample at distance 1
        // gains 10 - 8 x 1 / 4 = 8.
        field->samples[y * field->width + x] += p[k].y + (p[k + 1].y - p[k].y) * (dist - p[k].x + minD) / span;
        break;
      }
    }
}

/* ---- erosion ---- */

/* Offset from sample (x, y) to its lowest neighbour or itself (the first
   of equals in row-major order). */
static int lowestNeighbourOffset(const heightfieldDef *field, int x, int y) {
  int w = field->width, h = field->height;
  int best = -1;
  for (int dy = -1; dy <= 1; dy++) {
    if (y + dy < 0 || y + dy >= h) continue;
    for (int dx = -1; dx <= 1; dx++) {
      if (x + dx < 0 || x + dx >= w) continue;
      int i = (y + dy) * w + x + dx;
      // The strict comparison keeps the earliest of equal samples. On level ground the offset
      // therefore points backwards or is 0, which keeps chains from going round in circles.
      if (best < 0 || field->samples[i] < field->samples[best]) best = i;
    }
  }
  return best - (y * w + x);
}

void heightfieldErode(heightfieldDef *field, float amount) {
  if (!field || !field->samples) return;
  int n = sampleCount(field);
  // All directions are fixed from the untouched heights first, and the heights change only in the
  // last loop, so the result does not depend on the order in which samples are visited.
  int *offset = (int *)gMallocArray(n, sizeof(int));
  float *outflow = (float *)gMallocArray(n, sizeof(float));
  for (int y = 0; y < field->height; y++)
    for (int x = 0; x < field->width; x++) offset[y * field->width + x] = lowestNeighbourOffset(field, x, y);
  memset(outflow, 0, (size_t)n * sizeof(float));
  /* Every step goes to a lower sample or to an equal one earlier in the
     field, so a chain is never longer than the field. */
  for (int s = 0; s < n; s++)
    for (int c = s, steps = 0; offset[c] != 0 && field->samples[c] > 0 && steps < n; steps++) {
      // Each sample sends one amount down its whole chain, so a sample loses amount once for every
      // chain passing through it. A chain stops at a sample with no lower way out or with a height
      // of 0 or less.
      outflow[c] += amount;
      c += offset[c];
    }
  // In a row of heights 3, 2, 1 with amount 0.1, the outflows are 0.1, 0.2 and 0, giving 2.9, 1.8
  // and 1.1. The pit rises by a single amount however much flows in, so the total height is not
  // kept.
  for (int i = 0; i < n; i++) field->samples[i] += outflow[i] == 0 ? amount : -outflow[i];
  gFree(offset);
  gFree(outflow);
}

/* ---- texture and sea ---- */

static int colorIndex(float h, float min, float max) {
  // These two tests also take care of min equal to max, where the division below would be by 0.
  if (h <= min) return 0;
  if (h >= max) return 255;
  // With min 0 and max 10 a height of 5 gives 127.5, cut to index 127.
  float v = (h - min) / (max - min) * 255;
  int i = v > 0 ? (int)v : 0; /* NaN gives 0 */
  return i < 255 ? i : 255;
}

/* The samples at the four corners of the block of sample (x, y): itself,
   right, below and diagonal, repeating the last column and row. */
static void blockCorners(const heightfieldDef *field, int x, int y, int *i00, int *i10, int *i01, int *i11) {
  // In the last column or row the missing neighbour is the sample itself, so the block is flat in
  // that direction.
  int x1 = x < field->width - 1 ? x + 1 : x, y1 = y < field->height - 1 ? y + 1 : y;
  *i00 = y * field->width + x;
  *i10 = y * field->width + x1;
  *i01 = y1 * field->width + x;
  *i11 = y1 * field->width + x1;
}

static int channel(int rgb, int shift) { return rgb >> shift & 255; }

/* One block of s x s pixels blended between four colours. */
static void paintBlock(rasterDef *t, int x0, int y0, int s, int c00, int c10, int c01, int c11) {
  for (int k = 0; k < s; k++) {
    int *row = t->pixels + (size_t)(y0 + k) * t->width + x0;
    for (int l = 0; l < s; l++) {
      int pixel = 0;
      for (int shift = 16; shift >= 0; shift -= 8) {
        int a = channel(c00, shift), b = channel(c10, shift), c = channel(c01, shift);
        int d = channel(c11, shift);
        // Dividing by s - 1 makes the first and last pixels hit the corner colours exactly: for s
        // = 3, a = 0 and c = 100 the left edge is 0, 50, 100. It needs s of at least 2, and
        // heightfieldTexture paints scale 1 without this function.
        int left = a + (c - a) * k / (s - 1), right = b + (d - b) * k / (s - 1);
        int value = left + (right - left) * l / (s - 1);
        pixel |= (value & 255) << shift;
      }
      row[l] = pixel;
    }
  }
}

/* The texture's pixels shifted by two displacement fields of its size. */
static rasterDef *disturbed(const rasterDef *t, int s, int disturbance) {
  heightfieldDef *d1, *d2;
  // The amplitude grows with the scale: scale 4 and disturbance 3 give knot values between -24 and
  // 24 pixels.
  float amplitude = 2.0f * s * disturbance;
  displacementFields(t->width, t->height, amplitude, &d1, &d2);
  rasterDef *out = NULL;
  // newHeightfield returns null for a size it refuses. The result is then null too, and
  // heightfieldTexture keeps the texture it had.
  if (d1 && d2) {
    out = newRaster(t->width, t->height, 0);
    for (int y = 0; y < t->height; y++)
      for (int x = 0; x < t->width; x++) {
        size_t i = (size_t)y * t->width + x;
        int sx = displaced(x, d1->samples[i], t->width), sy = displaced(y, d2->samples[i], t->height);
        out->pixels[i] = t->pixels[(size_t)sy * t->width + sx];
      }
  }
  freeHeightfield(d1);
  freeHeightfield(d2);
  return out;
}

void heightfieldTexture(heightfieldDef *field, float min, float max, const int colors[256], int scale,
                        int disturbance) {
  if (!field || !colors) return;
  // The old texture goes before any size check, so a call refused below leaves the field without a
  // texture but with the new scale.
  freeRaster(field->texture);
  field->texture = NULL;
  int s = scale >= 2 ? scale : 1;
  field->textureScale = s;
  int w = field->width, h = field->height;
  int64_t tw = (int64_t)w * s, th = (int64_t)h * s;
  // Each side is held to an int first, so that the product of the two cannot overflow 64 bits.
  if (!field->samples || tw > INT_MAX || th > INT_MAX || tw * th > INT_MAX / 4) return;
  rasterDef *t = newRaster(w * s, h * s, 0);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      int i00, i10, i01, i11;
      blockCorners(field, x, y, &i00, &i10, &i01, &i11);
      const float *v = field->samples;
      if (s == 1)
        t->pixels[(size_t)y * t->width + x] = colors[colorIndex(v[i00], min, max)];
      else
        paintBlock(t, x * s, y * s, s, colors[colorIndex(v[i00], min, max)], colors[colorIndex(v[i10], min, max)],
                   colors[colorIndex(v[i01], min, max)], colors[colorIndex(v[i11], min, max)]);
    }
  addNoiseRaster(t, 20, 20, 20);
  // The filter gives a separate raster, so the noisy one is freed and the softened one takes its
  // place.
  rasterDef *soft = filter3x3Raster(t, mediumSoften);
  freeRaster(t);
  t = soft;
  if (disturbance != 0 && t) {
    rasterDef *moved = disturbed(t, s, disturbance);
    if (moved) {
      freeRaster(t);
      t = moved;
    }
  }
  field->texture = t;
}

/* The texture holds at least the field's samples times its scale. */
static int textureFits(const heightfieldDef *field) {
  const rasterDef *t = field->texture;
  int64_t s = field->textureScale;
  // The sea painter finds its pixels from the field's size and scale alone, so a smaller texture
  // would be written past its end.
  return t && t->pixels && s >= 1 && (int64_t)t->width >= field->width * s && (int64_t)t->height >= field->height * s;
}

void heightfieldSeaTexture(heightfieldDef *field, float level, int color) {
  if (!field || !field->samples || !textureFits(field)) return;
  rasterDef *t = field->texture;
  int s = field->textureScale;
  for (int y = 0; y < field->height; y++)
    for (int x = 0; x < field->width; x++) {
      int i00, i10, i01, i11;
      blockCorners(field, x, y, &i00, &i10, &i01, &i11);
      const float *v = field->samples;
      // Scale 1 has one pixel per sample and must not reach the divisions by s - 1.
      if (s == 1) {
        if (v[i00] <= level) t->pixels[(size_t)y * t->width + x] = color;
        continue;
      }
      for (int k = 0; k < s; k++)
        for (int l = 0; l < s; l++) {
          // Heights are blended over the block just as paintBlock blends colours, so the shore can
          // cross a block. With 0 on the left, 10 on the right, scale 5 and level 5, the heights
          // along a row are 0, 2.5, 5, 7.5, 10 and the first three pixels are painted.
          float left = v[i00] + (v[i01] - v[i00]) * k / (s - 1);
          float right = v[i10] + (v[i11] - v[i10]) * k / (s - 1);
          if (left + (right - left) * l / (s - 1) <= level)
            t->pixels[(size_t)(y * s + k) * t->width + x * s + l] = color;
        }
    }
}

void heightfieldSea(heightfieldDef *field, float level, int color) {
  if (!field || !field->texture) return;
  // The painting must come before the samples are raised. In a block sloping from 0 to 10 at scale
  // 5 and level 5, raising first would leave only one pixel of each row at the level instead of
  // three.
  heightfieldSeaTexture(field, level, color);
  for (int i = 0; field->samples && i < sampleCount(field); i++)
    if (field->samples[i] <= level) field->samples[i] = level;
}

/* ---- mesh ---- */

static segmentDef gridEdge(int a, int b, face3dDef *f1, face3dDef *f2) {
  segmentDef s;
  s.p1 = a;
  s.p2 = b;
  s.face1 = f1;
  s.face2 = f2;
  s.drawFlag = 1;
  s.color = 215;
  s.weight = 0;
  s.spare = 0;
  return s;
}

/* The triangles of cell (k, j), A then B, with their texture positions. */
static void cellFaces(obj3dDef *o, int w, int k, int j, float su, float sv, int textured) {
  // Faces lie two per cell, cells row by row with w - 1 to a row. build3dHighField relies on this
  // layout to find neighbouring triangles by pointer arithmetic.
  face3dDef *faces = o->faces + 2 * ((size_t)j * (w - 1) + k);
  // Both triangles list their corners in the same turning direction, and they share the diagonal
  // from (k + 1, j) to (k, j + 1).
  const int corners[2][3][2] = {{{k, j}, {k + 1, j}, {k, j + 1}}, {{k, j + 1}, {k + 1, j}, {k + 1, j + 1}}};
  for (int f = 0; f < 2; f++) {
    face3dDef *face = &faces[f];
    face->nbPoints = 3;
    face->points = (int *)gMallocArray(3, sizeof(int));
    if (textured) {
      face->texture = 0;
      face->drawFunc = draw3dFaceTextureFlat;
      face->texturePos = (texturePosDef *)gMallocArray(3, sizeof(texturePosDef));
    }
    for (int c = 0; c < 3; c++) {
      int col = corners[f][c][0], row = corners[f][c][1];
      face->points[c] = row * w + col;
      if (textured) face->texturePos[c] = {(int)(col * su), (int)(row * sv)};
    }
  }
}

obj3dDef *build3dHighField(const heightfieldDef *field, float spacing) {
  if (!field) return NULL;
  int w = field->width, h = field->height;
  /* the vertices and two triangles a cell, counted in 64 bits and refused
     before anything is taken; the grid's edges, at most five a cell, take
     fewer bytes than its triangles */
  static_assert(5 * sizeof(segmentDef) <= 2 * sizeof(face3dDef), "a cell's edges outgrow its triangles");
  long long W = w, H = h, cells = W > 1 && H > 1 ? (W - 1) * (H - 1) : 0;
  if (field->samples && (!gArrayFits(W * H, sizeof(point3dDef)) || !gArrayFits(2 * cells, sizeof(face3dDef))))
    return NULL;
  obj3dDef *o = (obj3dDef *)gMalloc((int)sizeof(obj3dDef));
  memset(o, 0, sizeof *o);
  float min, max;
  heightfieldExtent(field, &min, &max);
  // Subtracting the middle centres the heights: samples from 2 to 10 become z from -4 to 4.
  float middle = (max + min) / 2;
  o->nbPoints = field->samples ? w * h : 0;
  if (o->nbPoints > 0) {
    o->points = (point3dDef *)gMallocArray(o->nbPoints, sizeof(point3dDef));
    memset(o->points, 0, (size_t)o->nbPoints * sizeof(point3dDef));
  }
  for (int j = 0; j < h && o->points; j++)
    for (int k = 0; k < w; k++)
      o->points[j * w + k].local = {spacing * (k - w / 2), spacing * (j - h / 2), field->samples[j * w + k] - middle};
  int textured = field->texture && field->texture->pixels && field->texture->width > 0 && field->texture->height > 0;
  if (textured) {
    o->nbTextures = 1;
    o->textures = (midmapDef **)gMalloc((int)sizeof(midmapDef *));
    o->textures[0] = newMidmap(field->texture, MIDMAP_CANVAS);
  }
  if (o->nbPoints > 0 && w >= 2 && h >= 2) {
    o->nbFaces = 2 * (w - 1) * (h - 1);
    o->faces = newFace3d(o->nbFaces);
    // Texture pixels per sample: a texture 32 wide on 8 samples gives 4, so column 7 lies at pixel
    // 28, still inside the texture.
    float su = textured ? (float)field->texture->width / w : 0;
    float sv = textured ? (float)field->texture->height / h : 0;
    for (int j = 0; j + 1 < h; j++)
      for (int k = 0; k + 1 < w; k++) cellFaces(o, w, k, j, su, sv, textured);
  }
  initObj3d(o);
  if (o->nbFaces == 0) return o;
  // The sum of h (w - 1) edges along rows, w (h - 1) along columns and (w - 1)(h - 1) diagonals. A
  // 3 x 3 field has 6 + 6 + 4 = 16. The loop below must emit exactly this many, as it does not
  // check the end of the array.
  o->nbSegments = 3 * w * h - 2 * w - 2 * h + 1;
  o->segments = (segmentDef *)gMallocArray(o->nbSegments, sizeof(segmentDef));
  segmentDef *e = o->segments;
  for (int j = 0; j + 1 < h; j++)
    for (int k = 0; k + 1 < w; k++) {
      face3dDef *a = o->faces + 2 * ((size_t)j * (w - 1) + k), *b = a + 1;
      // The upper edge is shared with triangle B of the cell one row up. On a border of the grid
      // the cell's own triangle is given as both faces.
      face3dDef *above = j > 0 ? a - 2 * (w - 1) + 1 : a;
      // The right edge is shared with triangle A of the next cell, or has b on both sides in the
      // last column.
      face3dDef *next = k + 2 < w ? a + 2 : b;
      int top = j * w + k, bottom = top + w;
      // Each cell emits its upper, diagonal and right edges. The left edge is added only in the
      // first column and the lower one only in the last row, since elsewhere a neighbouring cell
      // emits them.
      if (k == 0) *e++ = gridEdge(top, bottom, a, a);
      *e++ = gridEdge(top, top + 1, a, above);
      *e++ = gridEdge(top + 1, bottom, a, b);
      *e++ = gridEdge(top + 1, bottom + 1, b, next);
      if (j == h - 2) *e++ = gridEdge(bottom, bottom + 1, b, b);
    }
  return o;
}

/* ---- the "highfild" chunk ---- */

static int64_t payloadSize(const heightfieldDef *field) {
  // The 20 bytes are width, height, sea colour, sea level and scale at 4 bytes each, so a 3 x 2
  // field without children takes 44. Each child adds 12 for its own header.
  int64_t size = 20 + 4 * (int64_t)field->width * field->height;
  if (field->texture) size += 12 + (int64_t)rasterChunkSize(field->texture);
  if (field->palette) size += 12 + (int64_t)paletteObjChunkSize(field->palette);
  return size;
}

int heightfieldChunkSize(const heightfieldDef *field) {
  int64_t size = payloadSize(field);
  return size <= INT_MAX ? (int)size : -1;
}

/* Floats are moved through this many bytes at a time. */
#define FIELD_IO_BLOCK 16384

int writeHeightfieldChunk(FILE *file, const heightfieldDef *field) {
  // The length stands in the header ahead of the data, so it is worked out first and a field too
  // large is refused before anything is written. A later failure can leave part of the chunk in
  // the file.
  int size = heightfieldChunkSize(field);
  if (size < 0 || !writeChunkHeader(file, "highfild", size) || !writeBigInt32(file, field->width) ||
      !writeBigInt32(file, field->height))
    return 0;
  unsigned char bytes[FIELD_IO_BLOCK];
  int n = field->samples ? sampleCount(field) : 0, per = FIELD_IO_BLOCK / 4;
  for (int done = 0; done < n; done += per) {
    int count = n - done < per ? n - done : per;
    for (int i = 0; i < count; i++) putBigFloat(bytes + 4 * i, field->samples[done + i]);
    if (fwrite(bytes, 4, (size_t)count, file) != (size_t)count) return 0;
  }
  if (!writeBigInt32(file, field->seaColor) || !writeBigFloat(file, field->seaLevel) ||
      !writeBigInt32(file, field->textureScale))
    return 0;
  if (field->texture && !writeRasterChunk(file, field->texture)) return 0;
  if (field->palette && !writePaletteObjChunk(file, field->palette)) return 0;
  return 1;
}

/* Reads count big-endian floats into a new array that grows with the data
   actually read, so a count the file does not back reserves little. */
static float *readSamples(FILE *file, int64_t count) {
  // Starts with room for at most 262,144 floats. A count of 0 gives null without being an error,
  // which is why the caller tests the count as well.
  int64_t capacity = count < (1 << 18) ? count : (1 << 18);
  float *samples = capacity ? (float *)gMallocArray(capacity, 4) : NULL;
  unsigned char bytes[FIELD_IO_BLOCK];
  int per = FIELD_IO_BLOCK / 4;
  for (int64_t done = 0; done < count;) {
    int n = count - done < per ? (int)(count - done) : per;
    if (fread(bytes, 4, (size_t)n, file) != (size_t)n) {
      if (samples) gFree(samples);
      return NULL;
    }
    if (done + n > capacity) {
      // One doubling is enough, since a block of at most 4096 floats is smaller than the capacity.
      // A count of 700,000 goes through 262,144, then 524,288, then 700,000.
      capacity = capacity * 2 < count ? capacity * 2 : count;
      samples = (float *)gReallocArray(samples, capacity, 4);
    }
    for (int i = 0; i < n; i++) samples[done + i] = getBigFloat(bytes + 4 * i);
    done += n;
  }
  return samples;
}

static void clearField(heightfieldDef *field) {
  if (field->samples) gFree(field->samples);
  freeRaster(field->texture);
  if (field->palette) freePaletteObj(field->palette);
  // The struct itself stays, because it belongs to the caller; zeroing it also drops the freed
  // pointers.
  memset(field, 0, sizeof *field);
}

int readHeightfieldChunk(FILE *file, const chunkDef *header, heightfieldDef *field) {
  int32_t width, height, seaColor, scale;
  float seaLevel;
  int64_t budget = header->length;
  if (budget < 20 || !readBigInt32(file, &width) || !readBigInt32(file, &height)) return 0;
  int64_t count = (int64_t)width * height;
  // The sign check comes first, as two negative sizes would give a plausible count. The samples
  // must also fit in the declared length before any are read.
  if (!sampleCountFits(width, height) || 20 + 4 * count > budget) return 0;
  float *samples = readSamples(file, count);
  if (count > 0 && !samples) return 0;
  field->width = width;
  field->height = height;
  // From here on the field owns data, so every failure has to go through clearField.
  field->samples = samples;
  if (!readBigInt32(file, &seaColor) || !readBigFloat(file, &seaLevel) || !readBigInt32(file, &scale)) {
    clearField(field);
    return 0;
  }
  field->seaColor = seaColor;
  field->seaLevel = seaLevel;
  field->textureScale = scale;
  // What remains of the declared length is all that the walk over the children may use.
  budget -= 20 + 4 * count;
  int ok = 1;
  chunkWalkDef walk;
  chunkWalkBegin(&walk, file, (int)budget);
  while (ok && chunkWalkNext(&walk, &ok)) {
    const chunkDef &child = walk.child;
    if (chunkIs(&child, "raster  ")) {
      // The image is read into a local, so the field's texture is replaced only after a complete
      // read. If several rasters occur, the last one is kept.
      rasterDef image = {0, 0, NULL};
      ok = readRasterChunk(file, &child, &image) >= 0;
      if (ok) {
        freeRaster(field->texture);
        field->texture = (rasterDef *)gMalloc((int)sizeof(rasterDef));
        *field->texture = image;
      }
    } else if (chunkIs(&child, "palobj  ")) {
      paletteObjDef *palette = (paletteObjDef *)gMalloc((int)sizeof(paletteObjDef));
      memset(palette, 0, sizeof *palette);
      ok = readPaletteObjChunk(file, &child, palette);
      if (ok) {
        if (field->palette) freePaletteObj(field->palette);
        // Ownership passes to the field; as with the texture, a later palette replaces an earlier
        // one.
        field->palette = palette;
      } else {
        gFree(palette);
      }
    }
  }
  /* A texture must cover exactly the samples at the field's scale. */
  if (ok && field->texture &&
      (scale < 1 || field->texture->width != (int64_t)width * scale ||
       field->texture->height != (int64_t)height * scale))
    ok = 0;
  // One exit serves a broken walk, a bad child and a texture of the wrong size, and it drops
  // samples that were read without error as well.
  if (!ok) clearField(field);
  return ok;
}
