/* Small stateless geometry tests shared by the shape code and the modelling
   operations: nearest points of 3D lines and segments, on-segment and
   crossing tests of 2D segments, the crossing of a segment with a closed
   polygon, the inside test of a point against one face of a mesh, the
   signed area of a 2D polygon and the even-odd inside test of a 2D point.
   Nothing here allocates or keeps state; tests return 1 for true, 0 for
   false. Every 2D polygon is read as closed (the last point joins the first). */
#ifndef ZK3DGEOM_H
#define ZK3DGEOM_H

#include "2dpoly.h"
#include "3d.h"

/* out = the point of the line o + t d nearest to p (t unclamped). A zero
   direction gives out = o. */
void nearestPointOfLine(vector3d *out, const vector3d *p, const vector3d *o, const vector3d *d);

/* The point of segment a-b nearest to p into out; returns its parameter t
   in 0..1 (0 at a, 1 at b). A segment whose ends coincide gives 0 and a. */
float nearestPointOfSegment(vector3d *out, const vector3d *p, const vector3d *a, const vector3d *b);

/* 1 when p lies exactly on the line of a-b and strictly between a and b
   (the end points are not on it; a = b gives 0). */
int pointIn2dSegment(const point2dDef *p, const point2dDef *a, const point2dDef *b);

/* 1 when the segments a1-a2 and b1-b2 cross at a point strictly inside both.
   Parallel segments on one line count only when an end of the second lies
   strictly inside the first. */
int segment2dIntersect(const point2dDef *a1, const point2dDef *a2, const point2dDef *b1, const point2dDef *b2);

/* 1 when the segment crosses an edge of the closed polygon (touching at an
   end point is no crossing); 0 for a null or empty polygon. */
int segment2dIntersectPoly(const point2dDef *a1, const point2dDef *a2, const polygon2dDef *polygon);

/* 1 when the point, projected on the plane most parallel to the face (by
   its current normal), falls inside the face; 0 for a face index out of
   range. The distance from the face's plane is not tested. */
int pointInFace(const vector3d *point, const obj3dDef *mesh, int face);

/* out = (0, 0, signed area): positive when the points run counter-clockwise
   (x right, y up); 0 for a null or empty polygon. */
void polygon2dNormal(const polygon2dDef *polygon, vector3d *out);

/* 1 when p is inside the closed polygon by the even-odd rule; 0 for a null
   or empty polygon. Points on a right or upper edge count as inside, on a
   left or lower edge as outside. */
int pointInPolygon2d(const point2dDef *p, const polygon2dDef *polygon);

/* 1 when the edge a-b counts for p in the even-odd rule of pointInPolygon2d
   (it straddles p's height and lies at or right of p there). Only an edge
   with min(a.y, b.y) < p.y <= max(a.y, b.y) can count. */
static inline int pointInPolygon2dEdge(const point2dDef *p, const point2dDef *a, const point2dDef *b) {
  if ((a->y >= p->y) == (b->y >= p->y)) return 0;
  if ((a->x >= p->x) == (b->x >= p->x)) return a->x >= p->x;
  return p->x <= (a->x - b->x) * (p->y - b->y) / (a->y - b->y) + b->x;
}

#endif
