/* 3D Bezier curves: paths in space of straight and cubic stretches, the
   paths of sweeps and deformers, with their editing operations, the
   "curve3d " chunk and single-curve files ("*.c3d"). They follow the 2D
   curves (2dcurve.h) operation for operation with a third coordinate,
   except that every stretch that is not straight is cubic: after an
   on-curve point at i, item i+1 on-curve gives a straight stretch, else
   items i+1 and i+2 are its handles and item i+3 its end (indexes cyclic).
   Item 0 is an on-curve point and an open curve ends with one.

   A curve owns its item array (none when it has no item). Functions given
   a null or empty curve, or an index out of range, do nothing and return
   null, 0 or -1 as stated. */
#ifndef ZK3DCURVE_H
#define ZK3DCURVE_H

#include <stdio.h>

#include "2dcurve.h"
#include "3dmath.h"
#include "3dpoly.h"
#include "chunk.h"

typedef struct {
  float x, y, z;
  unsigned char onCurve;    /* 1 on-curve point, 0 handle */
  unsigned char visible;    /* 1 shown by the editor */
  unsigned char continuity; /* of an on-curve point: CURVE_CORNER.. */
  unsigned char reserved;   /* kept as read */
} curve3dPtDef;

typedef struct {
  int nbPoints;
  curve3dPtDef *points;                     /* null when nbPoints is 0 */
  unsigned char closed;                     /* 1: the last stretch runs back to item 0 */
  unsigned char reserved[3];                /* kept as read */
  float param1, param2;                     /* unused; stored as read */
  matrix3d matrix;                          /* transforms applied since it was built; not stored */
  float minX, minY, minZ, maxX, maxY, maxZ; /* box of all items */
} curve3dDef;

/* --- lifecycle and bookkeeping --- */

/* A curve of n zeroed items, matrix identity (n <= 0: no item). */
curve3dDef *newDebugCurve3d(int n, const char *file, int line);
#define newCurve3d(n) newDebugCurve3d((n), __FILE__, __LINE__)
void freeCurve3d(curve3dDef *curve); /* null ignored */
curve3dDef *debugCurve3dDup(const curve3dDef *curve, const char *file, int line);
#define curve3dDup(curve) debugCurve3dDup((curve), __FILE__, __LINE__)
/* Open straight line of the given length along z, centred on the origin. */
curve3dDef *newCurve3dLine(float length);
/* Through the local positions of the polygon's points, straight (smooth 0)
   or smooth cubic (three items a point); null for a null or empty polygon,
   and for one whose items one block cannot hold. */
curve3dDef *curve3dFromPolygon3d(const polygon3dDef *polygon, int closed, int smooth);
/* Recomputes the box over all items (zeros when empty); returns curve. */
curve3dDef *curve3dUpdate(curve3dDef *curve);
void curve3dOnCurveVisible(curve3dDef *curve);
void curve3dAllVisible(curve3dDef *curve);
void curve3dNoneVisible(curve3dDef *curve);
void curve3dSelectedVisible(curve3dDef *curve, int index);
/* Reverses items 1..n-1 in place (item 0 stays). */
void cuve3dInvert(curve3dDef *curve);

/* --- flattening --- */

/* A new polygon (local positions set, other fields zero), or null when it
   would have no point. A negative step count counts as 0. */
polygon3dDef *curve3dToPolygon3d(const curve3dDef *curve, int steps);
float curve3dPolygon3dPosToCurvePos(const curve3dDef *curve, int steps, float position);

/* --- point editing (the box is not updated) --- */

/* Splits the stretch at index; results as curve2dAddPtAtPos. */
int curve3dAddPtAtPos(curve3dDef *curve, int index, float t);
/* Inserts a point where the curve passes nearest to (x, y, z); returns the
   curve position of the insertion and the new point's index in *index;
   -1.0 with *index -1 for a null or empty curve or one without segment. */
float curve3dAddPt(curve3dDef *curve, float x, float y, float z, int *index);
void curve3dRmPt(curve3dDef *curve, int index);
int curve3dStraight(curve3dDef *curve, int index1, int index2);
int curve3dSpline(curve3dDef *curve, int index1, int index2);

/* --- transforms (each composed into the curve's matrix) --- */

void curve3dMove(curve3dDef *curve, float dx, float dy, float dz);
void curve3dScale(curve3dDef *curve, float sx, float sy, float sz);
/* Rotates about the unit axis through the origin by whole degrees. */
void curve3dRotate(curve3dDef *curve, int degrees, const vector3d *axis);
/* Mean of all items; (0, 0, 0) for a null or empty curve. */
void curve3dBarycenter(const curve3dDef *curve, vector3d *out);

/* --- the "curve3d " chunk and "*.c3d" files --- */

int curve3dPointChunkSize(const curve3dDef *curve); /* 16 n + 4 */
int curve3dChunkSize(const curve3dDef *curve);      /* 16 n + 28 */
/* Writers write the whole chunk; 1 when every write succeeded. */
int writeCurve3dChunk(FILE *file, const curve3dDef *curve);
int writeCurve3dPointChunk(FILE *file, const curve3dDef *curve);
/* As readCurve2dChunk: the record is cleared (matrix identity); null on bad
   data with the record left empty. */
curve3dDef *readCurve3dChunk(FILE *file, const chunkDef *header, curve3dDef *curve);
/* As readCurve2dPointChunk: the old item array is freed on success. */
curve3dDef *readCurve3dPointChunk(FILE *file, const chunkDef *header, curve3dDef *curve);

/* A file holding exactly one "curve3d " chunk, written through a temporary
   file: 1 on success. */
int saveCurve3d(const char *path, const curve3dDef *curve);
/* A new curve from such a file; null when it cannot be read or is damaged. */
curve3dDef *loadCurve3d(const char *path);

#endif
