/* Filtered scaling of rasters: two separable passes (rows, then columns)
   with a reconstruction kernel, the Mitchell cubic (B = C = 1/3) of support
   2. Weights are not normalised and channel sums are truncated, so a uniform
   255 may come out as 254. A pixel whose weights fall more than half on
   pixels without colour (-1) comes out -1. */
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
