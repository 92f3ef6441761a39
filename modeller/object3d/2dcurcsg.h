/* Crossing points of 2D curves and boolean operations on shapes.

   Crossings are found on the curves flattened at 24 steps per Bezier
   stretch and inserted as on-curve points into both curves, exactly at the
   crossing (a crossing within a small distance of an existing on-curve point
   reuses it), so that two crossing outlines share points with identical
   coordinates.

   The boolean operations combine two shapes on their control points, so
   Bezier stretches keep their handles: on working copies with the crossings
   inserted, every piece between two consecutive items is classed as inside
   or outside the other shape, the pieces the operation keeps are traced into
   closed curves, and where outlines meet the pieces are ordered by angle so
   the tracer knows which way to turn. Every curve takes part as closed.
   Results are new shapes owned by the caller; the operands are not changed
   (except by the crossing-points-only code, which inserts into them). */
#ifndef ZK2DCURCSG_H
#define ZK2DCURCSG_H

#include "2dshape.h"

/* Operation codes. */
#define SHAPE2D_UNION 0        /* covered by either */
#define SHAPE2D_INTERSECTION 1 /* covered by both */
#define SHAPE2D_DIFFERENCE 2   /* the first minus the second */
#define SHAPE2D_XOR 3          /* covered by exactly one */
#define SHAPE2D_CROSSINGS 4    /* only inserts the crossings into both; no result */

/* The answer of one segment test. */
typedef struct {
  int nbPoints;         /* coincidences found, 0 to 4 (two entries kept) */
  point2dDef points[2]; /* entry 0 is the first found, entry 1 the last
                           found elsewhere: the two ends of an overlap */
  float posOnFirst[2];  /* 0 at the first segment's start, 1 at its end */
  float posOnSecond[2];
  int nbEntries; /* entries holding a point, 0 to 2 */
} crossResultDef;

/* One crossing of two flattened curves A and B. */
typedef struct {
  float x, y;
  int segA;     /* segment of A's polygon */
  float posA;   /* polygon position segA + fraction once kept for A */
  int stretchA; /* on-curve item starting the stretch it went into; -1 before */
  int segB;
  float posB;
  int stretchB;
} crossPointDef;

/* 1 when p lies exactly on the line of a-b and within the closed segment
   (the ends count); 0 when a = b. */
int curve2dPointIn2dSegment(const point2dDef *p, const point2dDef *a, const point2dDef *b);

/* Where segments p1-p2 and q1-q2 meet: one point where they cross (or miss
   an end by less than 0.001), up to two where they overlap on one line.
   Returns 1 when out->nbPoints > 0. */
int curve2dSegmentIntersect(const point2dDef *p1, const point2dDef *p2, const point2dDef *q1, const point2dDef *q2,
                            crossResultDef *out);

/* Inserts an on-curve point at every crossing of the two curves into both;
   nothing for a null or empty curve. Boxes must be current. */
void curve2dPointOfIntersection(curve2dDef *a, curve2dDef *b);

/* The same for every pair (curve of a, curve of b) whose boxes overlap;
   nothing for a null or empty shape. */
void shape2dPointOfIntersection(shape2dDef *a, shape2dDef *b);

/* The shape SHAPE2D_UNION .. SHAPE2D_XOR of the two, new and the caller's;
   null when either shape is null, has no curve or has an item whose
   coordinates are not numbers or are infinite, for an unknown code and
   when the result has no curve. SHAPE2D_CROSSINGS inserts the crossing
   points into both shapes themselves (nothing into shapes refused as
   above) and returns null. Operands whose largest coordinate lies beyond
   2^62 or below 2^-44 are worked on scaled by a power of two (exactly, so
   every finite coordinate is served); with SHAPE2D_CROSSINGS they are
   scaled in place and back, which may round a coordinate over 2^187 times
   smaller than the largest (by far less than a rounding of the largest). */
shape2dDef *shape2dBooleanOp(shape2dDef *first, shape2dDef *second, int code);

/* Exactly five new shapes in one new set: union, intersection, first minus
   second, second minus first, exclusive or (any may have no curve). Null
   when either shape is null, has no curve or has an item off the plane (as
   above). The shapes are not changed. */
shape2dSetDef *shape2dBooleanAllOp(const shape2dDef *first, const shape2dDef *second);

/* The points, junction ends and edges the operations ended so far, on
   any thread, have looked at one by one (pairs of points within reach,
   ends at a junction, edges beside a point tested for inside): their
   work, which grows with the points and their crossings, and with how
   many lie near each other only as far as the results need. */
long long shape2dBooleanLooks(void);

#endif
