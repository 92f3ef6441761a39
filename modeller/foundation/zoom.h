/* Filtered scaling of rasters: two separable passes (rows, then columns)
   with a reconstruction kernel, the Mitchell cubic (B = C = 1/3) of support
   2. Each pixel's weights are scaled to sum to one and its levels rounded,
   so a flat colour keeps its level. A pixel whose weights fall more than
   half on pixels without colour (-1) comes out -1; otherwise its colour is
   the weighted mean of the pixels with colour. */
#ifndef ZOOM_H
#define ZOOM_H

#include "raster.h"

/* A new raster of the given size (sizes below 1 count as 1); the same size
   gives a copy. Not re-entrant. */
rasterDef *zoomRaster(const rasterDef *raster, int width, int height);

/* The kernel family: weight at distance x. Scaling always uses
   Mitchell_filter with support 2. */
double Poly_filter(double x);
double box_filter(double x);
double triangle_filter(double x);
double bell_filter(double x);
double B_spline_filter(double x);
double sinc(double x);
double Lanczos3_filter(double x);
double Mitchell_filter(double x);

#endif
