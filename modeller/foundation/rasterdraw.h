/* Drawing into rasters in place: pixels, lines clipped to the raster, lines
   wrapped around its edges (tiling), ellipse outlines and discs, a pixel
   read with clamped coordinates, an enlarged copy made of square blocks, and
   flood fill. Colours are stored pixel values written unchanged (-1 too). */
#ifndef RASTERDRAW_H
#define RASTERDRAW_H

#include "raster.h"

void plotRaster(rasterDef *raster, int x, int y, int color);
void lineRaster(rasterDef *raster, int x0, int y0, int x1, int y1, int color);
/* Every point of the line reduced modulo the width and the height; a line of
   zero length is plotRaster of its start point, not wrapped. */
void lineWarpRaster(rasterDef *raster, int x0, int y0, int x1, int y1, int color);
void ellipseRaster(rasterDef *raster, int cx, int cy, int rx, int ry, int color);
void discRaster(rasterDef *raster, int cx, int cy, int rx, int ry, int color);
/* The pixel at (x, y) with x and y clamped into the raster; 0 for a raster
   without pixels. */
int rasterGetRgb(const rasterDef *raster, int x, int y);
/* A new raster factor times larger in each direction (factors below 1 count
   as 1); null when the result would be too large. */
rasterDef *magnifyRaster(const rasterDef *raster, int factor);
/* Sets to color the whole 4-connected area of pixels that have the start
   pixel's value. Nothing happens when the start lies outside the raster or
   already has that color. */
void paintRaster(rasterDef *raster, int x, int y, int color);

#endif
