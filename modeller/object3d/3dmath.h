/* The 3D library's arithmetic: a three-float vector (also used for
   positions), an affine matrix of three rows of four floats (a 3x3 rotation
   and scale part and a translation column; the fourth row is 0 0 0 1), the
   vertex record that carries a position in three spaces, and the chunks
   that store a vector, a point and a matrix. Everything is single-precision
   float over caller-owned values; nothing here allocates. Angles are whole
   degrees; the builders reduce them modulo 360 before using the tables. */
#ifndef ZK3DMATH_H
#define ZK3DMATH_H

#include <stdio.h>

#include "chunk.h"

typedef struct {
  float x, y, z;
} vector3d;

typedef vector3d point3d;

/* Row i: m[i][0..2] rotation and scale, m[i][3] translation. */
typedef struct {
  float m[3][4];
} matrix3d;

extern const matrix3d matrixUnit;

/* A vertex or a vertex normal: the position in the object's own frame, after
   the local-to-world transform and after the local-to-view transform (with a
   projection, view x and y hold screen offsets from the centre). The four
   attribute bytes travel with the vertex; the second is the subdivision
   weight 0..255, the others belong to the tools that set them. */
typedef struct {
  vector3d local;
  vector3d world;
  vector3d view;
  unsigned char attribute;
  unsigned char weight;
  unsigned char attribute2;
  unsigned char attribute3;
} point3dDef;

/* Vectors. Operations done in place change and return their first argument. */
float vectorVal(const vector3d *v, int index);
float *vectorPtr(vector3d *v, int index);
vector3d *vectorZero(vector3d *v);
vector3d *vectorCpy(vector3d *dst, const vector3d *src);
vector3d *vectorNeg(vector3d *v);
vector3d *vectorScale(vector3d *v, float s);
vector3d *vectorIntScale(vector3d *v, int n);
vector3d *vectorIntDiv(vector3d *v, int n); /* n must not be 0 */
float vectorLen(const vector3d *v);
vector3d *vectorNorm(vector3d *v); /* a zero vector is left unchanged */
/* A vector perpendicular to v (not normalised); out must not be v. */
vector3d *vectorOrtho(const vector3d *v, vector3d *out);
vector3d *vectorMin(vector3d *out, const vector3d *a, const vector3d *b);
vector3d *vectorMax(vector3d *out, const vector3d *a, const vector3d *b);
vector3d *vectorAdd(vector3d *out, const vector3d *a, const vector3d *b);
vector3d *vectorSub(vector3d *out, const vector3d *a, const vector3d *b);
/* out = a x b; out must be neither a nor b. */
vector3d *vectorCross(vector3d *out, const vector3d *a, const vector3d *b);
float vectorDot(const vector3d *a, const vector3d *b);
/* out = 3x3 part of m applied to v; out must not be v. */
vector3d *vectorTransform(vector3d *out, const vector3d *v, const matrix3d *m);
/* out = m applied to p with its translation; out must not be p. */
point3d *pointTransform(point3d *out, const point3d *p, const matrix3d *m);

/* Vertex records: read one of the three positions, write another. */
point3dDef *pointLWTransform(point3dDef *p, const matrix3d *m);
point3dDef *vectorLWTransform(point3dDef *p, const matrix3d *m);
point3dDef *pointLVTransform(point3dDef *p, const matrix3d *m);
point3dDef *vectorLVTransform(point3dDef *p, const matrix3d *m);
point3dDef *pointWVTransform(point3dDef *p, const matrix3d *m);
point3dDef *vectorWVTransform(point3dDef *p, const matrix3d *m);
float vectorWDot(const point3dDef *a, const point3dDef *b);
float vectorVDot(const point3dDef *a, const point3dDef *b);

/* Matrices. out must be distinct from a and b in the products. */
matrix3d *matrixSetUnit(matrix3d *m);
matrix3d *matrixCopy(matrix3d *dst, const matrix3d *src);
/* out's 3x3 part = b.a, translations 0. */
matrix3d *matrix3x3Mul(matrix3d *out, const matrix3d *a, const matrix3d *b);
/* out = a, then b. */
matrix3d *matrix4x4Mul(matrix3d *out, const matrix3d *a, const matrix3d *b);
/* 3x3 part from Euler angles; the translation is left as it was. */
matrix3d *makeRotateMatrix(matrix3d *m, int alpha, int beta, int gamma);
/* Rotation of angle degrees about the unit vector axe; translation 0. */
matrix3d *axeRotate(const vector3d *axe, int angle, matrix3d *m);
/* Scales row 0 by sx, row 1 by sy, row 2 by sz (rotation part only). */
matrix3d *addScaleMatrix(matrix3d *m, float sx, float sy, float sz);
/* Inverts a rigid transform (orthonormal 3x3 part) in place. */
matrix3d *invertTransform(matrix3d *m);
/* The transform carrying the frame (orgPos, orgDir) onto (endPos, endDir);
   out is left untouched when no rotation axis can be found. */
void matrixMoveTo(const point3d *orgPos, const vector3d *orgDir, const point3d *endPos, const vector3d *endDir,
                  matrix3d *out);
/* Re-orthonormalises the 3x3 part in place. */
matrix3d *matrixNorm(matrix3d *m);

/* Chunks "vector3d", "point3d " and "matrix43". Sizes are payload bytes;
   writers return 1 when the whole chunk was written; readers return their
   target, or null on a short or damaged payload (the target unchanged). */
int vector3dChunkSize(void);
int write3dVectorChunk(FILE *file, const vector3d *v);
vector3d *read3dVectorChunk(FILE *file, const chunkDef *header, vector3d *v);
int point3dChunkSize(void);
int write3dPointChunk(FILE *file, const point3d *p);
point3d *read3dPointChunk(FILE *file, const chunkDef *header, point3d *p);
int matrix3dChunkSize(void);
int write3dMatrixChunk(FILE *file, const matrix3d *m);
matrix3d *read3dMatrixChunk(FILE *file, const chunkDef *header, matrix3d *m);

#endif
