/* Raster effects: 3x3 and 5x5 integer convolution with the named kernels,
   grey with chosen weights, brightness, random noise, a lens flare, an
   elliptic clip, a smooth random texture and the flare's value noise.
   Channels (red bits 16-23, green 8-15, blue 0-7) are treated separately
   and every result channel is clamped to 0..255; a pixel -1 (no colour)
   reads as 255 in every channel. The convolutions, the smooth texture and
   mapSphereRaster return a new raster (null only when the allocator
   refuses its size) and leave the input alone; the other effects change
   the raster they are given. The random effects seed the platform
   generator (srand) from the clock in seconds on every call. */
#ifndef RASTERFILTER_H
#define RASTERFILTER_H

#include "raster.h"

/* Kernels: the weights row by row from the top row, each row from left to
   right, then the divisor. The weight at row r and column c applies to the
   pixel at offset (c - 1, r - 1) (3x3) or (c - 2, r - 2) (5x5). */
extern const int lowSoften[26];
extern const int mediumSoften[10];
extern const int highSoften[26];
extern const int lowSharpen[10];
extern const int mediumSharpen[26];
extern const int softSharpen[26];
extern const int diagonalShatter[26];
extern const int horizontalBlur[26];
extern const int verticalBlur[26];
extern const int fire[10];

/* The convolution of each channel: the weighted sum over the kernel window,
   a neighbour outside the raster replaced by the nearest pixel inside
   (clamped column and row), divided by the divisor (rounding toward zero)
   and clamped. Result pixels have their top byte 0. A divisor of 0 gives a
   copy of the input. */
rasterDef *filter3x3Raster(const rasterDef *raster, const int kernel[10]);
rasterDef *filter5x5Raster(const rasterDef *raster, const int kernel[26]);

/* Every pixel becomes grey g << 16 | g << 8 | g with g the weighted mean of
   its channels (weights scaled to 4096 in all). Weights summing to 0 leave
   the raster unchanged. */
void monochromeRaster(rasterDef *raster, int red, int green, int blue);
/* Every channel c becomes c + (percent c) / 100; the top byte is kept. */
void luminosityRaster(rasterDef *raster, int percent);
/* Adds (rand() >> 4) mod maximum to each channel whose maximum is not 0,
   drawing red, green, blue in that order, pixel by pixel; the top byte
   becomes 0. */
void addNoiseRaster(rasterDef *raster, int red, int green, int blue);
/* Adds a lens flare (halo, ring and rays) centred at (cx, cy); intensity in
   percent. A size of 0 or less leaves the raster unchanged; the top byte of
   each pixel is kept. */
void lensFlareRaster(rasterDef *raster, int cx, int cy, int size, int intensity);
/* Sets to 0 every pixel strictly outside the axis-aligned ellipse. */
void ellipseClipRaster(rasterDef *raster, int cx, int cy, int rx, int ry);
/* Smooth random levels 0..255 (in the blue component, the rest 0): random
   values on a grid of 3 grain + 2 (at least 4) columns and rows, 0 on the
   grid's border, interpolated with catMullRomSpline down the grid columns,
   then along every row. The grid never has more columns or rows than the
   raster; a raster too small for a grid of 3 stays black. Null for a
   negative size. */
rasterDef *smoothRandomRaster(int width, int height, int grain);
/* A black raster of the input's size. */
rasterDef *mapSphereRaster(const rasterDef *raster);
/* Value noise in [0, 1) for the flare's rays, for |t| below 2^31. */
double noise1d(double t);
/* 255 for v >= 255, 0 for v <= 0 (and NaN), else v truncated. */
int clip(double v);

#endif
