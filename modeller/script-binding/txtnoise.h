/* The noise of generated textures: Perlin gradient noise and turbulence on
   tables of their own, built once from a private generator with a fixed
   seed, so a procedural texture is the same at every run and the shared
   noise tables and zkRand are left alone. Logic thread only. */
#ifndef TXTNOISE_H
#define TXTNOISE_H

#include "3dmath.h"

/* Noise at the point, about -1..1; 0 for a point that is not finite. */
float txtNoise3(const point3d *point);
/* |noise(frequency point)|. */
float txtFreqNoise(const point3d *point, float frequency);
/* Frequency below 1: |noise(frequency point)|; otherwise the sum of
   |noise(f point) / f| for f = frequency, frequency / 2, ... while f >= 1;
   0 for a frequency that is not finite. */
float txtTurbulence(const point3d *point, float frequency);

#endif
