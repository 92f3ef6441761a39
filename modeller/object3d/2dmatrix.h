/* 2D points and vectors, affine 2D matrices and the "matrix23" chunk that
   stores a matrix inside a curve chunk. Everything works on caller-owned
   values and allocates nothing. The y axis points up: a positive cross
   product is a counter-clockwise turn. A transform built step by step is
   the product of its steps, each new step applied after the accumulated ones.
 */
#ifndef ZK2DMATRIX_H
#define ZK2DMATRIX_H

#include <stdio.h>

#include "chunk.h"

/* A 2D point or vector; also the point of a 2D polygon. */
typedef struct {
  float x, y;
} point2dDef;

/* Maps (x, y) to (a x + b y + tx, c x + d y + ty). */
typedef struct {
  float a, b, tx;
  float c, d, ty;
} matrix2dDef;

void matrix2dSetUnit(matrix2dDef *m);
void matrix2dSetMove(matrix2dDef *m, float tx, float ty);
void matrix2dSetScale(matrix2dDef *m, float sx, float sy);
/* Counter-clockwise rotation by whole degrees from the per-degree tables;
   any angle is first reduced to 0..359. */
void matrix2dSetRotate(matrix2dDef *m, int degrees);
/* m += n, element by element. */
void matrix2dAdd(matrix2dDef *m, const matrix2dDef *n);
/* m = step.m: m first, then step (which may be m itself). */
void matrix2dMul(matrix2dDef *m, const matrix2dDef *step);

/* Replaces p by its image under m; returns p. */
point2dDef *point2dTransform(point2dDef *p, const matrix2dDef *m);
float point2dDot(const point2dDef *u, const point2dDef *v);
/* u.x v.y - u.y v.x */
float point2dCross(const point2dDef *u, const point2dDef *v);
/* Divides v by its length in place; a zero vector is left unchanged. */
void point2dNorm(point2dDef *v);
/* The point of segment a-b nearest to p into out; returns the squared
   distance from p to it. A segment of zero length gives a. */
float nearestPointOn2dSegment(point2dDef *out, const point2dDef *p, const point2dDef *a, const point2dDef *b);
/* Counter-clockwise angle from u to v in degrees, 0 <= angle < 360; the
   lengths of u and v have no influence. */
float point2dAngle(const point2dDef *u, const point2dDef *v);

/* "matrix23": the six values in field order. The size is the payload (24);
   the writer writes the whole chunk and returns 1 when every write
   succeeded; the reader (called after the header) returns m, or null when
   the payload is shorter than 24 bytes or the file ends early (m is then
   unchanged). Bytes beyond the six values are skipped. */
int matrix2dChunkSize(const matrix2dDef *m);
int writeMatrix2dChunk(FILE *file, const matrix2dDef *m);
matrix2dDef *readMatrix2dChunk(FILE *file, const chunkDef *header, matrix2dDef *m);

#endif
