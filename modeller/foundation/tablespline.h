/* The table spline: a table of integers filled by Catmull-Rom interpolation
   between integer control points, in 12-bit fixed point. */
#ifndef TABLESPLINE_H
#define TABLESPLINE_H

#include "intpoly.h"

/* count control points (x, y), x being a table index. For each pair of
   consecutive points i and i + 1 writes table[x] for every x from x[i] to
   x[i + 1], both included: the Catmull-Rom curve through the y values of
   points i - 1 .. i + 2 (the first point standing in for the one before it,
   the last for the one after it), clamped between the smallest and the
   largest y of all points. An interior point's entry is written again by
   the next pair, whose first value is that point's y exactly.
   Nothing is written with 2 points or fewer; a pair whose x does not
   increase is skipped, and entries outside 0 .. tableSize - 1 are not
   written. */
void catMullRomSpline(int count, const intPointDef *points, int *table, int tableSize);

#endif
