/* 2D Bezier curves: one closed or open outline of straight, quadratic and
   cubic stretches, made of on-curve points and handles. Construction and the
   primitive curves, bounding box, editor visibility, orientation and
   reversal, flattening into polygons and the mapping back to curve
   positions, transforms, the offset curve, point editing (splitting,
   inserting, removing, straightening, splining) and the "curve2d " chunk
   with single-curve files ("*.c2d").

   Stretches: every on-curve point P at index i starts one, ending at the
   next on-curve point (indexes cyclic). Item i+1 on-curve: straight; else
   item i+2 on-curve: quadratic (one handle); else cubic with handles i+1,
   i+2 and end point i+3. Item 0 is an on-curve point; an open curve ends
   with one, and the stretch that would start at its last on-curve point is
   not part of it.

   A curve position is i + t: i the index of the on-curve point that starts
   a stretch, t in 0..1 within it. A polygon position is k + f on the
   curve's flattened polygon.

   A curve owns its item array (none when it has no item). Functions given
   a null or empty curve, or an index out of range, do nothing and return
   null, 0 or -1 as stated. Results of the constructors and of flattening
   are new and belong to the caller. */
#ifndef ZK2DCURVE_H
#define ZK2DCURVE_H

#include <stdio.h>

#include "2dmatrix.h"
#include "2dpoly.h"
#include "chunk.h"

/* Continuity of an on-curve point. */
#define CURVE_CORNER 0
#define CURVE_CONTINUOUS 1
#define CURVE_SMOOTH 2

/* Kinds of curve: the primitive a curve was built as, for its panels. */
#define CURVE2D_FREE 0
#define CURVE2D_CIRCLE 1    /* param1 radius */
#define CURVE2D_RECTANGLE 2 /* param1 width, param2 height */
#define CURVE2D_POLY 3      /* param1 number of sides, param2 radius */

typedef struct {
  float x, y;
  unsigned char onCurve;    /* 1 on-curve point, 0 handle */
  unsigned char visible;    /* 1 drawn and picked by the editor */
  unsigned char continuity; /* of an on-curve point: CURVE_CORNER.. */
  unsigned char reserved;   /* kept as read */
} curve2dPtDef;

typedef struct {
  int nbPoints;
  curve2dPtDef *points;      /* null when nbPoints is 0 */
  unsigned char closed;      /* 1: the last stretch runs back to item 0 */
  unsigned char orientation; /* 0 when the signed area is positive, else 1 */
  unsigned char kind;        /* CURVE2D_FREE.. */
  unsigned char reserved;
  float param1, param2;         /* parameters of the primitive, else 0 */
  matrix2dDef matrix;           /* transforms applied since it was built */
  float minX, minY, maxX, maxY; /* box of all items, handles included */
} curve2dDef;

/* --- lifecycle and bookkeeping --- */

/* A curve of n zeroed items, matrix identity (n <= 0: no item). */
curve2dDef *newDebugCurve2d(int n, const char *file, int line);
#define newCurve2d(n) newDebugCurve2d((n), __FILE__, __LINE__)
void freeCurve2d(curve2dDef *curve); /* null ignored */
curve2dDef *debugCurve2dDup(const curve2dDef *curve, const char *file, int line);
#define curve2dDup(curve) debugCurve2dDup((curve), __FILE__, __LINE__)
/* Recomputes the box over all items (zeros when empty); returns curve. */
curve2dDef *curve2dUpdate(curve2dDef *curve);
void curve2dOnCurveVisible(curve2dDef *curve);
void curve2dAllVisible(curve2dDef *curve);
void curve2dNoneVisible(curve2dDef *curve);
/* Shows the picked item and the items that belong with it. */
void curve2dSelectedVisible(curve2dDef *curve, int index);
/* Signed area of the curve flattened at 4 steps; positive counter-clockwise
   (infinite beyond the float range, the least float below it). */
float cuve2dNormal(const curve2dDef *curve);
/* Reverses items 1..n-1 (item 0 stays) and recomputes orientation. */
void cuve2dInvert(curve2dDef *curve);

/* --- flattening --- */

/* A new polygon through the curve: one point per straight stretch, steps
   points per Bezier stretch (t = 0 .. (steps-1)/steps); null when it gives
   no point. A negative step count counts as 0. */
polygon2dDef *curve2dToPolygon2d(const curve2dDef *curve, int steps);
/* Curve position of a position on the polygon flattened with steps; 0 past
   the last stretch. */
float curve2dPolygon2dPosToCurvePos(const curve2dDef *curve, int steps, float position);

/* --- construction --- */

curve2dDef *newCurve2dRectangle(float width, float height);
curve2dDef *newCurve2dCircle(float radius);
/* Open right half circle from (0, -radius) to (0, radius). */
curve2dDef *newCurve2dHalfCircle(float radius);
/* Regular polygon; fewer than 3 sides give 3; null when one block cannot
   hold its sides. */
curve2dDef *newCurve2dPoly(float radius, int sides);
/* Through the polygon's points, straight (smooth 0) or smooth cubic (three
   items a point); null for a null or empty polygon, and for one whose items
   one block cannot hold. */
curve2dDef *curve2dFromPolygon2d(const polygon2dDef *polygon, int closed, int smooth);

/* --- transforms (each composed into the curve's matrix) --- */

/* Moves items and box. */
void curve2dMove(curve2dDef *curve, float dx, float dy);
/* Scales items and box values (the box is not recomputed). */
void curve2dScale(curve2dDef *curve, float sx, float sy);
/* Rotates counter-clockwise about the origin by whole degrees. */
void curve2dRotate(curve2dDef *curve, int degrees);
/* An empty curve is left entirely unchanged. */
void curve2dTransform(curve2dDef *curve, const matrix2dDef *m);
/* Mean of all items; (0, 0) for a null or empty curve. */
void curve2dBarycenter(const curve2dDef *curve, point2dDef *out);
/* Moves the curve sideways by distance (positive: to the right of the
   travel, enlarging a counter-clockwise outline). */
void curve2dParallel(curve2dDef *curve, float distance);

/* --- point editing (the box is not updated; kind is left alone) --- */

/* Splits the stretch that starts at on-curve point index at t (clamped to
   0..1). Returns the new point's index; -1 for a null or empty curve or an
   index that is out of range or a handle; 0 (nothing changed) when the
   stretch has three handles in a row. */
int curve2dAddPtAtPos(curve2dDef *curve, int index, float t);
/* Inserts a point where the curve passes nearest to (x, y); returns its
   index as curve2dAddPtAtPos, -1 when the curve has no segment. */
int curve2dAddPt(curve2dDef *curve, float x, float y);
/* Removes an on-curve point with the handles that no longer fit; nothing
   when the curve has 2 or fewer on-curve points. */
void curve2dRmPt(curve2dDef *curve, int index);
/* Removes the handles of the stretch between two on-curve points (either
   order); returns how many went (0: nothing changed). */
int curve2dStraight(curve2dDef *curve, int index1, int index2);
/* Turns the straight stretch between two adjacent on-curve points into a
   cubic one; returns 2, or 0 when nothing changed. */
int curve2dSpline(curve2dDef *curve, int index1, int index2);
/* Turns the quadratic stretch that starts at index into a cubic one. */
void curve2dQuadraticToCubic(curve2dDef *curve, int index);

/* --- the "curve2d " chunk and "*.c2d" files --- */

int curve2dPointChunkSize(const curve2dDef *curve); /* 12 n + 4 */
int curve2dChunkSize(const curve2dDef *curve);      /* 12 n + 64 */
/* Writers write the whole chunk; 1 when every write succeeded. */
int writeCurve2dChunk(FILE *file, const curve2dDef *curve);
int writeCurve2dPointChunk(FILE *file, const curve2dDef *curve);
/* Reads a "curve2d " payload (called after the header) into the caller's
   record, which is cleared first (an item array it held is not freed).
   Returns the curve, or null on bad data: a child that overruns the
   payload, a bad point count, an early end of file, or items breaking the
   curve's invariants (item 0 a handle; an open curve ending with a handle).
   On failure the record is left empty with the identity matrix. */
curve2dDef *readCurve2dChunk(FILE *file, const chunkDef *header, curve2dDef *curve);
/* Reads a "curv2dpt" payload into a new item array that replaces (and
   frees) the curve's; null on a count the payload cannot hold or an early
   end, the curve then unchanged. */
curve2dDef *readCurve2dPointChunk(FILE *file, const chunkDef *header, curve2dDef *curve);

/* A file holding exactly one "curve2d " chunk, written through a temporary
   file (the old file stays whole on failure): 1 on success. */
int saveCurve2d(const char *path, const curve2dDef *curve);
/* A new curve from such a file; null when it cannot be read or is damaged. */
curve2dDef *loadCurve2d(const char *path);

#endif
