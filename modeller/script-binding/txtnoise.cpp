/* Fixed-seed Perlin noise and turbulence for generated textures. */
#include "txtnoise.h"

#include "perlin.h"

// Samples Perlin noise by handing a point's coordinates, as a three-float array, to the perlin
// routines along with one table set that the samplers share.
enum { TXT_NOISE_SEED = 20231 };

static const perlinDef *tables(void) {
  static perlinDef t;
  // Static storage starts zeroed, so the first call finds initialised clear and builds.
  if (!t.initialised) perlinBuild(&t, TXT_NOISE_SEED);
  return &t;
}

float txtNoise3(const point3d *point) {
  const float p[3] = {point->x, point->y, point->z};
  return perlinNoise3In(tables(), p);
}

float txtFreqNoise(const point3d *point, float frequency) {
  const float p[3] = {point->x, point->y, point->z};
  return perlinFreqNoiseIn(tables(), p, frequency);
}

float txtTurbulence(const point3d *point, float frequency) {
  const float p[3] = {point->x, point->y, point->z};
  return perlinTurbulenceIn(tables(), p, frequency);
}
