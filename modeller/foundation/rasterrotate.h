/* Raster rotation by quarter turns and by any whole number of degrees (two
   shear walks over fixed-point offset tables), and the deformations that
   resample the columns or rows of a raster along the arc length of a
   profile polygon. Every operation returns a new raster (null only when
   the allocator refuses its size) and leaves the input alone; the
   deformations change the profile (see below). The fixed-point tables
   (initFixed) must be filled first. */
#ifndef RASTERROTATE_H
#define RASTERROTATE_H

#include "intpoly.h"
#include "raster.h"

/* height x width; source (x, y) goes to (y, width - 1 - x): a quarter turn
   counter-clockwise on screen. */
rasterDef *rotate90Raster(const rasterDef *raster);
/* Same size; (x, y) goes to (width - 1 - x, height - 1 - y). */
rasterDef *rotate180Raster(const rasterDef *raster);
/* height x width; (x, y) goes to (height - 1 - y, x): a quarter turn
   clockwise. */
rasterDef *rotate270Raster(const rasterDef *raster);
/* Turned counter-clockwise by degrees (any whole number, reduced to
   0..359): quarter turns, then the remainder by one of the walks below.
   Pixels that no source pixel reaches keep the background colour. */
rasterDef *rotateRaster(const rasterDef *raster, int degrees, int background);
/* The walks for 1..44 and 45..89 degrees; the result measures
   ((c w + s h) >> 12) + 1 by ((s w + c h) >> 12) + 1 pixels (c and s the
   fixed-point cosine and sine). Samples that the walks place one column or
   row beyond the source take the nearest edge pixel. An angle outside the
   walk's range gives a copy. */
rasterDef *rotateRaster0_45(const rasterDef *raster, int degrees, int background);
rasterDef *rotateRaster45_90(const rasterDef *raster, int degrees, int background);

/* Same size as the raster: column i (vertical) or row i (horizontal) of
   the result is the source column or row found by the profile's arc
   length at i, the profile being first moved to start at (0, 0) and scaled
   (12-bit fixed point) so that its x range spans the raster's width
   (vertical) or height (horizontal). The caller's profile keeps that move
   and scaling. A profile without an x range (fewer than two distinct x)
   gives a copy and is left as it was. */
rasterDef *deformVerticalRaster(const rasterDef *raster, polygonDef *profile);
rasterDef *deformHorizontalRaster(const rasterDef *raster, polygonDef *profile);

#endif
