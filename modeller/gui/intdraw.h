/* Integer polygons and spline curves drawn on screen through the port
   layer, in the current colour of the current drawing window: outlines
   with putLine, rubber-band curves with xorLine (drawing one twice erases
   it). The curves are those of intspline.h; the Catmull-Rom functions
   without "Closed" draw the closed curve when their last argument is
   non-zero. They return the number of steps (cubic segment) or segments
   (Catmull-Rom) drawn. */
#ifndef INTDRAW_H
#define INTDRAW_H

#include "intpoly.h"
#include "intspline.h"

/* The closed outline, shifted by (ox, oy). */
void drawPolygon(const polygonDef *polygon, int ox, int oy);

int putBSpline(const intPointDef control[4], int steps);
int xorBSpline(const intPointDef control[4], int steps);
int putCatmulSplineClosed(int count, const intPointDef *points, int steps);
int putCatmulSpline(int count, const intPointDef *points, int steps, int closed);
int xorCatmulSplineClosed(int count, const intPointDef *points, int steps);
int xorCatmulSpline(int count, const intPointDef *points, int steps, int closed);

/* The quadratic curve from (x0, y0) to (x2, y2) with control (x1, y1). */
void putSplineExt(int x0, int y0, int x1, int y1, int x2, int y2);
void putSpline(const quadSplineDef *curve);

#endif
