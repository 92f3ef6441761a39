/* Sampling of quadratic and cubic polynomial curves by forward differences:
   constant work per sample and no polynomial evaluation, in single
   precision, so sample k equals the polynomial at k/n up to the rounding
   the additions accumulate. A point has `dims` coordinates (1 to 3), given
   as arrays of that many floats; sample k is stored as `dims` consecutive
   floats at out + k * stride bytes. */
#ifndef ZKBEZSAMPLE_H
#define ZKBEZSAMPLE_H

#include <stddef.h>

/* a t^3 + b t^2 + c t + d at t = 0, 1/n, ..., (count-1)/n; n >= 1. */
void cubicSamples(const float *a, const float *b, const float *c, const float *d, int dims, int n, int count, void *out,
                  size_t stride);
/* The cubic Bezier of control points p0..p3 at t = 0, 1/n, ... */
void bezierCubicSamples(const float *p0, const float *p1, const float *p2, const float *p3, int dims, int n, int count,
                        void *out, size_t stride);
/* The quadratic Bezier of control points p0..p2 at t = 0, 1/n, ... */
void bezierQuadraticSamples(const float *p0, const float *p1, const float *p2, int dims, int n, int count, void *out,
                            size_t stride);

#endif
