/* The placed raster: an image with an offset, a scale per axis and a
   rotation (the background image of a 3D view), giving the transformed
   image on demand. The record owns its image; freeRasterPos accepts NULL. */
#ifndef RSTPOS3D_H
#define RSTPOS3D_H

#include "raster.h"

/* Largest side of a transformed image; a larger scale gives no image. */
#define RASTERPOS_MAX_SIDE 32768

typedef struct {
  rasterDef *raster;    /* owned; may be NULL */
  int x, y;             /* offset in the view, kept for the view editor */
  float scaleX, scaleY; /* 1.0 at construction */
  int angle;            /* whole degrees */
} rasterPosDef;

/* Holds a copy of raster (NULL stays NULL); scales 1, offsets and angle 0. */
rasterPosDef *newRasterPos(const rasterDef *raster);
void freeRasterPos(rasterPosDef *pos);
/* A new image owned by the caller: the copy, rotated (new pixels in the
   background colour), resampled to (int)(size * scale) then rotated. NULL
   without an image or when a side would be above RASTERPOS_MAX_SIDE; a
   side below 1 becomes 1. */
rasterDef *rasterPosToRaster(const rasterPosDef *pos, int background);

#endif
