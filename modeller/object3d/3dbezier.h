/* Cubic curves evaluated into polygons: one cubic Bezier segment in 3D or
   2D, a bicubic Bezier patch of sixteen control points into a grid mesh,
   and Catmull-Rom splines through the points of a 3D or 2D polygon, open or
   closed. Inputs are only read; every result is new and the caller's
   (freePolygon3d, freePolygon2d, freeObj3d). Of 3D points only the local
   position is read and written. A step count below 1 counts as 1; above
   65536 (1024 for patches) it counts as that. */
#ifndef ZK3DBEZIER_H
#define ZK3DBEZIER_H

#include "2dpoly.h"
#include "3d.h"
#include "3dpoly.h"

/* n + 1 samples of the Bezier segment of four control points. */
polygon3dDef *bezierSpline3d(const point3dDef *ctrl, int n);
polygon2dDef *bezierSpline2d(const point2dDef *ctrl, int n);

/* Sixteen control points in row order (row r: 4r .. 4r+3), a steps along
   the rows and b across: (a+1)(b+1) vertices, a.b quadrangles, face
   normals, bounding sphere and edges; no normals and no textures. */
obj3dDef *build3dPatch(const point3dDef *ctrl, int a, int b);

/* Through every point of the polygon (m points), n steps per segment: open,
   n(m-1)+1 points (an empty polygon for m = 0); closed, n.m points. A
   non-zero closed gives the closed form. Null when the result would not
   fit in memory. */
polygon3dDef *catmulSplineToPolygon3d(const polygon3dDef *polygon, int n, int closed);
polygon3dDef *catmulSplineToPolygon3dClosed(const polygon3dDef *polygon, int n);
polygon2dDef *catmulSplineToPolygon2d(const polygon2dDef *polygon, int n, int closed);
polygon2dDef *catmulSplineToPolygon2dClosed(const polygon2dDef *polygon, int n);

#endif
