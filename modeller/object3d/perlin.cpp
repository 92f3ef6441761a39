/* Perlin gradient noise, turbulence, bias and gain. */
#include "perlin.h"

#include <math.h>
#include <time.h>

#include "util.h"

// Computes smooth pseudo-random noise from a shuffled index table and a table of unit vectors,
// both filled by perlinBuild. perlinNoise3In hashes the eight corners of the cell around a point
// through the permutation and blends their gradient products; the frequency and turbulence
// functions build on it. The variants without a table argument go through shared(), which fills
// this global on first use without any locking. Bias and gain are separate curves that use no
// table.
perlinDef perlin;

void perlinNormalize3(float v[3]) {
  float s = sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (s == 0) return;
  v[0] /= s;
  v[1] /= s;
  v[2] /= s;
}

void perlinBuild(perlinDef *tables, int seed) {
  int state = seed ? seed : 1;
  for (int i = 0; i < 256; i++) {
    tables->permutation[i] = i;
    float *g = tables->gradients[i];
    /* A zero vector has no direction: it is drawn again. */
    do {
      for (int k = 0; k < 3; k++) {
        state = nextlongrand(state);
        g[k] = (float)(state % 512 - 256) / 256;
      }
    } while (g[0] == 0 && g[1] == 0 && g[2] == 0);
    perlinNormalize3(g);
  }
  // Swapping entries keeps every value 0 to 255 present exactly once.
  for (int i = 255; i > 0; i--) {
    state = nextlongrand(state);
    int j = state % 256, k = tables->permutation[i];
    tables->permutation[i] = tables->permutation[j];
    tables->permutation[j] = k;
  }
  // Lookups add two indices of up to 255 each, so the repeated part saves wrapping the sum.
  // Ascending order matters: entries 512 and 513 are copied from 256 and 257, written earlier in
  // this loop.
  for (int i = 0; i < 258; i++) {
    tables->permutation[256 + i] = tables->permutation[i];
    for (int k = 0; k < 3; k++) tables->gradients[256 + i][k] = tables->gradients[i][k];
  }
  tables->initialised = 1;
}

void perlinInit(void) { perlinBuild(&perlin, (int)((unsigned)time(NULL) & 0x7FFFFFFFu)); }

/* The lattice cells around one coordinate: b0, b1 and the offsets r0, r1. */
static void lattice(float coordinate, int *b0, int *b1, float *r0, float *r1) {
  // The shift makes truncation round down for coordinates above -4096, and as a multiple of 256 it
  // leaves the cell index unchanged. For -0.25, t is 4095.75, giving cells 255 and 0 with offsets
  // 0.75 and -0.25.
  float t = coordinate + 4096;
  float whole = truncf(t);
  *b0 = (int)fmodf(whole, 256.0f) & 255;
  *b1 = (*b0 + 1) & 255;
  *r0 = t - whole;
  *r1 = *r0 - 1;
}

// Its slope is zero at 0 and 1, so the noise has no creases where cells meet.
static inline float sCurve(float t) { return t * t * (3 - 2 * t); }
static inline float lerp(float s, float p, float q) { return p + s * (q - p); }
static inline float corner(const perlinDef *t, int q, float a, float b, float c) {
  return a * t->gradients[q][0] + b * t->gradients[q][1] + c * t->gradients[q][2];
}

float perlinNoise3In(const perlinDef *t, const float point[3]) {
  // Must come before lattice, which converts the coordinates to int.
  if (!isfinite(point[0]) || !isfinite(point[1]) || !isfinite(point[2])) return 0;
  int bx0, bx1, by0, by1, bz0, bz1;
  float rx0, rx1, ry0, ry1, rz0, rz1;
  lattice(point[0], &bx0, &bx1, &rx0, &rx1);
  lattice(point[1], &by0, &by1, &ry0, &ry1);
  lattice(point[2], &bz0, &bz1, &rz0, &rz1);
  int i = t->permutation[bx0], j = t->permutation[bx1];
  int b00 = t->permutation[i + by0], b10 = t->permutation[j + by0];
  int b01 = t->permutation[i + by1], b11 = t->permutation[j + by1];
  float sx = sCurve(rx0), sy = sCurve(ry0), sz = sCurve(rz0);
  float a = lerp(sx, corner(t, b00 + bz0, rx0, ry0, rz0), corner(t, b10 + bz0, rx1, ry0, rz0));
  float b = lerp(sx, corner(t, b01 + bz0, rx0, ry1, rz0), corner(t, b11 + bz0, rx1, ry1, rz0));
  float c = lerp(sy, a, b);
  a = lerp(sx, corner(t, b00 + bz1, rx0, ry0, rz1), corner(t, b10 + bz1, rx1, ry0, rz1));
  b = lerp(sx, corner(t, b01 + bz1, rx0, ry1, rz1), corner(t, b11 + bz1, rx1, ry1, rz1));
  float d = lerp(sy, a, b);
  return lerp(sz, c, d);
}

float perlinFreqNoiseIn(const perlinDef *t, const float point[3], float frequency) {
  const float scaled[3] = {point[0] * frequency, point[1] * frequency, point[2] * frequency};
  return fabsf(perlinNoise3In(t, scaled));
}

float perlinTurbulenceIn(const perlinDef *t, const float point[3], float frequency) {
  // An infinite frequency would never halve below 1 and the loop would not end.
  if (!isfinite(frequency)) return 0;
  if (frequency < 1) return perlinFreqNoiseIn(t, point, frequency);
  float sum = 0;
  // Frequency 5 adds the noise at 5, 2.5 and 1.25, each divided by its own frequency.
  for (; frequency >= 1; frequency /= 2) sum += perlinFreqNoiseIn(t, point, frequency) / frequency;
  return sum;
}

/* The shared tables, built on first use. */
static const perlinDef *shared(void) {
  if (!perlin.initialised) perlinInit();
  return &perlin;
}

float perlinNoise3(const float point[3]) { return perlinNoise3In(shared(), point); }
float perlinFreqNoise(const float point[3], float frequency) { return perlinFreqNoiseIn(shared(), point, frequency); }
float perlinTurbulence(const float point[3], float frequency) { return perlinTurbulenceIn(shared(), point, frequency); }

// At t = 0.5 the result is b, and b = 0.5 leaves t unchanged.
float perlinBias(float t, float b) { return powf(t, logf(b) / logf(0.5f)); }

float perlinGain(float t, float g) {
  // For g = 0.75 the exponent is 2, so t = 0.25 gives 0.125 and t = 0.75 gives 0.875.
  float p = logf(1 - g) / logf(0.5f);
  if (t < 0.001f) return 0;
  if (t > 0.999f) return 1;
  if (t < 0.5f) return powf(2 * t, p) / 2;
  return 1 - powf(2 * (1 - t), p) / 2;
}
