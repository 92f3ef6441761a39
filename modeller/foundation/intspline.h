/* Spline curves on integer points: the cubic segment of four control points
   (Bezier form), the Catmull-Rom curve through a run of points, open or
   closed, and the quadratic curve drawn by recursive halving. The cubics
   are evaluated by forward differencing in integers with 12 fraction bits
   (no floating point). Each curve is handed out as lines to a receiver,
   drawn into an 8-bit canvas or turned into a polygon; the port-level
   drawing on screen builds on the line receivers. Step counts below 1
   count as 1. Result polygons receive a new point array from the tracked
   allocator; points they held before are not freed. */
#ifndef INTSPLINE_H
#define INTSPLINE_H

#include "canvas.h"
#include "intpoly.h"

/* The quadratic curve from (x0, y0) to (x2, y2) with control (x1, y1). */
typedef struct {
  int x0, y0, x1, y1, x2, y2;
} quadSplineDef;

/* Receives one line of a curve, from (x1, y1) to (x2, y2). */
typedef void (*intLineFunc)(void *context, int x1, int y1, int x2, int y2);

/* The cubic segment of control points P0..P3 (it starts at P0 and ends
   near P3) as steps lines, each from the previous point to the next;
   returns steps. */
int bSplineLines(const intPointDef control[4], int steps, intLineFunc line, void *context);
/* The Catmull-Rom curve through count points, steps lines per segment
   starting at the segment's first point. Open: segments 0 .. count - 2,
   the first and the last point standing in for their missing neighbours
   (fewer than two points: none). Closed: segments 0 .. count - 1, indices
   taken modulo count. Returns the number of segments. */
int catmulSplineLines(int count, const intPointDef *points, int steps, int closed, intLineFunc line, void *context);
/* The quadratic curve as lines, halving each half until its control point
   lies within 6 (sum of the axis distances) of its chord's middle; the
   first half always before the second. */
void quadSplineLines(const quadSplineDef *curve, intLineFunc line, void *context);

/* The same curves drawn into a canvas with lineCanvas in a colour index. */
int canvasBSpline(canvasDef *canvas, const intPointDef control[4], int steps, int index);
int canvasCatmulSplineClosed(canvasDef *canvas, int count, const intPointDef *points, int steps, int index);
int canvasCatmulSpline(canvasDef *canvas, int count, const intPointDef *points, int steps, int index, int closed);

/* steps + 1 points: P0 and the point after each step. */
void bSplineToPolygon(const intPointDef control[4], int steps, polygonDef *polygon);
/* count steps points: each segment's first point (the control point
   itself) and the points after its first steps - 1 steps. */
void catmulSplineToPolygonClosed(int count, const intPointDef *points, int steps, polygonDef *polygon);
/* Open: (count - 1) steps + 1 points, the same per segment and then the
   last control point itself (no point for count 0); closed as above. */
void catmulSplineToPolygon(int count, const intPointDef *points, int steps, polygonDef *polygon, int closed);

#endif
