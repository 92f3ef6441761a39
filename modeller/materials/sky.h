/* The night sky generator: stars of five kinds, lens flares and two-armed spiral galaxies on black. */
#ifndef SKY_H
#define SKY_H

#include "raster.h"

typedef struct nightSkyDef {
  int width, height;
  int nbStars;
  int nbFlares, flareSize;    /* flares measure flareSize / 2 to flareSize - 1 */
  int nbGalaxies, galaxySize; /* x radius galaxySize / 2 .. galaxySize - 1, y radius a third */
  int galaxyColor;            /* 0x00RRGGBB */
} nightSkyDef;

/* A new raster of the parameters' size; null for a size outside
   imgeditSizeAllowed or when memory runs out. A flare size below 2, a
   galaxy size below 3, and any flare or galaxy that does not fit in the
   raster leave the flares or galaxies out. Counts below 0 count as 0.
   Draws from its own generator, seeded by fxSeed; the fixed-point tables
   must be filled. */
rasterDef *createNightSky(const nightSkyDef *parameters);

/* Paints one galaxy centred at (cx, cy) with radii rx, ry (at least 1),
   each dot blended as half the old channel plus the dot's, limited to
   255; pixels outside the raster are skipped. */
struct fxRandDef;
void drawGalaxy(rasterDef *raster, int cx, int cy, int rx, int ry, int color, struct fxRandDef *generator);

#endif
