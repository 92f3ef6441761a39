/* Three-dimensional gradient noise in Perlin's classic formulation (a
   256-entry permutation and gradient table, cubic s-curve interpolation),
   with turbulence, absolute noise at a frequency and the bias and gain
   curves. The tables are built on the first noise call from a generator of
   their own, seeded from the clock: the noise differs between runs and
   stays fixed within one; the shared zkRand sequence is not touched.
   Logic thread only. */
#ifndef PERLIN_H
#define PERLIN_H

typedef struct {
  int permutation[514];    /* 0..255 permuted, repeated in 256..511, then 0 and 1 again */
  float gradients[514][3]; /* unit vectors; 256..513 repeat 0..257 */
  int initialised;         /* 0 until the tables are built */
} perlinDef;

/* The shared tables, built from the clock on the first call of the
   functions without a table argument. */
extern perlinDef perlin;

/* Builds the tables from a Park-Miller generator started at seed (0 is
   taken as 1): the same seed gives the same noise. */
void perlinBuild(perlinDef *tables, int seed);

/* The noise functions on given tables (built first with perlinBuild). */
float perlinNoise3In(const perlinDef *tables, const float point[3]);
float perlinFreqNoiseIn(const perlinDef *tables, const float point[3], float frequency);
float perlinTurbulenceIn(const perlinDef *tables, const float point[3], float frequency);

/* The same on the shared tables: */

/* Noise at the point, about -1..1; 0 at whole-number points (above -4096)
   and at points with a coordinate that is not finite. */
float perlinNoise3(const float point[3]);
/* Frequency below 1: |noise(frequency point)|. Otherwise the sum of
   |noise(f point) / f| for f = frequency, frequency / 2, ... while f >= 1.
   0 for a frequency that is not finite. */
float perlinTurbulence(const float point[3], float frequency);
/* |noise(frequency point)|. */
float perlinFreqNoise(const float point[3], float frequency);
/* t to the power ln(b) / ln(0.5). */
float perlinBias(float t, float b);
/* Perlin's gain: 0 below t = 0.001, 1 above 0.999, otherwise the bias
   curve of exponent ln(1 - g) / ln(0.5) mirrored about t = 0.5. */
float perlinGain(float t, float g);
/* (Re)builds the tables, seeding their generator from the clock. */
void perlinInit(void);
/* Divides the vector by its length; a zero vector is left as it is. */
void perlinNormalize3(float v[3]);

#endif
