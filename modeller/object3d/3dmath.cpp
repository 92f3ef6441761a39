/* Vectors, affine matrices, rotations and the point and direction transforms. */
#include "3dmath.h"

#include <math.h>

#include "fixed.h"

// Provides the vector and matrix arithmetic and the chunks that store both. A matrix is three rows
// of four acting on column vectors, with the translation in column 3 and an implied last row 0 0 0
// 1. Point transforms add that column and vector transforms ignore it. The two-letter variants
// carry a point3dDef from its local to its world or view field, or from world to view, so the
// world field must be filled before a WV call. Products apply their first matrix argument first.
const matrix3d matrixUnit = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};

/* Whole degrees into the 0..359 range of the tables. */
static int reduceDegrees(int angle) {
  // The remainder keeps the sign of the angle: -90 stays -90 here and becomes 270 below.
  angle %= 360;
  return angle < 0 ? angle + 360 : angle;
}

// An index outside 0..2 reads as 0, whereas vectorPtr falls back to x for it.
float vectorVal(const vector3d *v, int index) {
  switch (index) {
    case 0: return v->x;
    case 1: return v->y;
    case 2: return v->z;
    default: return 0;
  }
}

float *vectorPtr(vector3d *v, int index) {
  if (index == 1) return &v->y;
  if (index == 2) return &v->z;
  return &v->x;
}

vector3d *vectorZero(vector3d *v) {
  v->x = v->y = v->z = 0;
  return v;
}

vector3d *vectorCpy(vector3d *dst, const vector3d *src) {
  *dst = *src;
  return dst;
}

vector3d *vectorNeg(vector3d *v) {
  v->x = -v->x;
  v->y = -v->y;
  v->z = -v->z;
  return v;
}

vector3d *vectorScale(vector3d *v, float s) {
  v->x *= s;
  v->y *= s;
  v->z *= s;
  return v;
}

vector3d *vectorIntScale(vector3d *v, int n) {
  v->x *= (float)n;
  v->y *= (float)n;
  v->z *= (float)n;
  return v;
}

// n must not be 0, as the float division would then give infinities or NaN.
vector3d *vectorIntDiv(vector3d *v, int n) {
  v->x /= (float)n;
  v->y /= (float)n;
  v->z /= (float)n;
  return v;
}

float vectorLen(const vector3d *v) { return sqrtf(v->x * v->x + v->y * v->y + v->z * v->z); }

// A zero vector is left as it is, so callers can still detect it by its length.
vector3d *vectorNorm(vector3d *v) {
  float len = vectorLen(v);
  if (len != 0) {
    v->x /= len;
    v->y /= len;
    v->z /= len;
  }
  return v;
}

// Zeroes the smallest component, swaps the other two and negates one: (1, 2, 3) gives (0, -3, 2),
// whose dot product with the input is -6 + 6 = 0. Dropping the smallest keeps the result nonzero
// for any nonzero input. The result is not normalised, and out must not be v.
vector3d *vectorOrtho(const vector3d *v, vector3d *out) {
  float ax = fabsf(v->x), ay = fabsf(v->y), az = fabsf(v->z);
  if (ax <= ay && ax <= az) {
    out->x = 0;
    out->y = -v->z;
    out->z = v->y;
  } else if (ay < az) {
    out->x = -v->z;
    out->y = 0;
    out->z = v->x;
  } else {
    out->x = -v->y;
    out->y = v->x;
    out->z = 0;
  }
  return out;
}

vector3d *vectorMin(vector3d *out, const vector3d *a, const vector3d *b) {
  out->x = a->x < b->x ? a->x : b->x;
  out->y = a->y < b->y ? a->y : b->y;
  out->z = a->z < b->z ? a->z : b->z;
  return out;
}

vector3d *vectorMax(vector3d *out, const vector3d *a, const vector3d *b) {
  out->x = a->x > b->x ? a->x : b->x;
  out->y = a->y > b->y ? a->y : b->y;
  out->z = a->z > b->z ? a->z : b->z;
  return out;
}

vector3d *vectorAdd(vector3d *out, const vector3d *a, const vector3d *b) {
  out->x = a->x + b->x;
  out->y = a->y + b->y;
  out->z = a->z + b->z;
  return out;
}

vector3d *vectorSub(vector3d *out, const vector3d *a, const vector3d *b) {
  out->x = a->x - b->x;
  out->y = a->y - b->y;
  out->z = a->z - b->z;
  return out;
}

// out must be neither a nor b, since out->x is stored before the x components are read.
vector3d *vectorCross(vector3d *out, const vector3d *a, const vector3d *b) {
  out->x = a->y * b->z - a->z * b->y;
  out->y = a->z * b->x - a->x * b->z;
  out->z = a->x * b->y - a->y * b->x;
  return out;
}

float vectorDot(const vector3d *a, const vector3d *b) { return a->x * b->x + a->y * b->y + a->z * b->z; }

// out and v must be different vectors, because each row reads all of v after earlier results are
// stored.
vector3d *vectorTransform(vector3d *out, const vector3d *v, const matrix3d *m) {
  out->x = m->m[0][0] * v->x + m->m[0][1] * v->y + m->m[0][2] * v->z;
  out->y = m->m[1][0] * v->x + m->m[1][1] * v->y + m->m[1][2] * v->z;
  out->z = m->m[2][0] * v->x + m->m[2][1] * v->y + m->m[2][2] * v->z;
  return out;
}

point3d *pointTransform(point3d *out, const point3d *p, const matrix3d *m) {
  out->x = m->m[0][0] * p->x + m->m[0][1] * p->y + m->m[0][2] * p->z + m->m[0][3];
  out->y = m->m[1][0] * p->x + m->m[1][1] * p->y + m->m[1][2] * p->z + m->m[1][3];
  out->z = m->m[2][0] * p->x + m->m[2][1] * p->y + m->m[2][2] * p->z + m->m[2][3];
  return out;
}

point3dDef *pointLWTransform(point3dDef *p, const matrix3d *m) {
  pointTransform(&p->world, &p->local, m);
  return p;
}

point3dDef *vectorLWTransform(point3dDef *p, const matrix3d *m) {
  vectorTransform(&p->world, &p->local, m);
  return p;
}

// Goes straight from local to view and leaves the world field as it was.
point3dDef *pointLVTransform(point3dDef *p, const matrix3d *m) {
  pointTransform(&p->view, &p->local, m);
  return p;
}

point3dDef *vectorLVTransform(point3dDef *p, const matrix3d *m) {
  vectorTransform(&p->view, &p->local, m);
  return p;
}

point3dDef *pointWVTransform(point3dDef *p, const matrix3d *m) {
  pointTransform(&p->view, &p->world, m);
  return p;
}

point3dDef *vectorWVTransform(point3dDef *p, const matrix3d *m) {
  vectorTransform(&p->view, &p->world, m);
  return p;
}

float vectorWDot(const point3dDef *a, const point3dDef *b) { return vectorDot(&a->world, &b->world); }

float vectorVDot(const point3dDef *a, const point3dDef *b) { return vectorDot(&a->view, &b->view); }

matrix3d *matrixSetUnit(matrix3d *m) {
  *m = matrixUnit;
  return m;
}

matrix3d *matrixCopy(matrix3d *dst, const matrix3d *src) {
  *dst = *src;
  return dst;
}

// The result is b times a, so a acts first. The translation of both inputs is dropped. out must be
// a third matrix, as its entries are stored while the inputs are still being read.
matrix3d *matrix3x3Mul(matrix3d *out, const matrix3d *a, const matrix3d *b) {
  for (int i = 0; i < 3; i++) {
    for (int j = 0; j < 3; j++)
      out->m[i][j] = b->m[i][0] * a->m[0][j] + b->m[i][1] * a->m[1][j] + b->m[i][2] * a->m[2][j];
    out->m[i][3] = 0;
  }
  return out;
}

matrix3d *matrix4x4Mul(matrix3d *out, const matrix3d *a, const matrix3d *b) {
  for (int i = 0; i < 3; i++) {
    for (int j = 0; j < 3; j++)
      out->m[i][j] = b->m[i][0] * a->m[0][j] + b->m[i][1] * a->m[1][j] + b->m[i][2] * a->m[2][j];
    // The translation of a is turned by b before b's own is added: a shift of (1, 0, 0) followed
    // by a quarter turn about z from axeRotate ends as (0, 1, 0).
    out->m[i][3] = b->m[i][0] * a->m[0][3] + b->m[i][1] * a->m[1][3] + b->m[i][2] * a->m[2][3] + b->m[i][3];
  }
  return out;
}

// Turns by gamma about y, then beta about x, then alpha about z. Alpha runs the opposite way to
// axeRotate about z: 90 takes (1, 0, 0) to (0, -1, 0). Column 3 is not written, so the caller has
// to set the translation.
matrix3d *makeRotateMatrix(matrix3d *m, int alpha, int beta, int gamma) {
  alpha = reduceDegrees(alpha);
  beta = reduceDegrees(beta);
  gamma = reduceDegrees(gamma);
  float ca = floatCos(alpha), sa = floatSin(alpha);
  float cb = floatCos(beta), sb = floatSin(beta);
  float cg = floatCos(gamma), sg = floatSin(gamma);
  m->m[0][0] = sg * sa * sb + cg * ca;
  m->m[0][1] = sa * cb;
  m->m[0][2] = sg * ca - sa * sb * cg;
  m->m[1][0] = sg * sb * ca - sa * cg;
  m->m[1][1] = ca * cb;
  m->m[1][2] = -cg * sb * ca - sg * sa;
  m->m[2][0] = -sg * cb;
  m->m[2][1] = sb;
  m->m[2][2] = cg * cb;
  return m;
}

// The axis must have unit length, or the matrix also distorts. An angle of 90 about z takes (1, 0,
// 0) to (0, 1, 0). The translation is cleared.
matrix3d *axeRotate(const vector3d *axe, int angle, matrix3d *m) {
  angle = reduceDegrees(angle);
  float x = axe->x, y = axe->y, z = axe->z;
  float c = floatCos(angle), s = floatSin(angle), t = 1 - c;
  m->m[0][0] = x * x + c * (1 - x * x);
  m->m[0][1] = t * x * y - z * s;
  m->m[0][2] = t * x * z + y * s;
  m->m[1][0] = t * x * y + z * s;
  m->m[1][1] = y * y + c * (1 - y * y);
  m->m[1][2] = t * y * z - x * s;
  m->m[2][0] = t * x * z - y * s;
  m->m[2][1] = t * y * z + x * s;
  m->m[2][2] = z * z + c * (1 - z * z);
  m->m[0][3] = m->m[1][3] = m->m[2][3] = 0;
  return m;
}

// Scales whole rows, so the scaling acts after the rotation already in m. Column 3 is left alone:
// a translation of 5 stays 5 under a factor of 2.
matrix3d *addScaleMatrix(matrix3d *m, float sx, float sy, float sz) {
  float s[3] = {sx, sy, sz};
  for (int i = 0; i < 3; i++) {
    if (s[i] == 1) continue;
    m->m[i][0] *= s[i];
    m->m[i][1] *= s[i];
    m->m[i][2] *= s[i];
  }
  return m;
}

// Takes the transpose as the inverse, which holds only when the 3x3 part is a pure rotation; a
// scaled matrix is not inverted by this.
matrix3d *invertTransform(matrix3d *m) {
  matrix3d r;
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) r.m[i][j] = m->m[j][i];
  // Uses the transposed rows from the loop above, so they must be complete first. Without
  // rotation, a shift of (5, 0, 0) becomes (-5, 0, 0).
  for (int i = 0; i < 3; i++) r.m[i][3] = -(r.m[i][0] * m->m[0][3] + r.m[i][1] * m->m[1][3] + r.m[i][2] * m->m[2][3]);
  *m = r;
  return m;
}

// Builds the rigid motion that takes orgPos to endPos and turns orgDir towards endDir. Both
// directions should be unit vectors, since their dot product is used as a cosine. If both are
// nearly zero, out is left unwritten.
void matrixMoveTo(const point3d *orgPos, const vector3d *orgDir, const point3d *endPos, const vector3d *endDir,
                  matrix3d *out) {
  vector3d cross, axis;
  vectorCross(&cross, orgDir, endDir);
  axis = cross;
  // Parallel or opposite directions have almost no cross product, so any axis perpendicular to
  // them serves for the turn of about 0 or 180 degrees.
  if (vectorLen(&axis) < 0.001f) {
    vectorOrtho(orgDir, &axis);
    if (vectorLen(&axis) < 0.001f) {
      vectorOrtho(endDir, &axis);
      if (vectorLen(&axis) < 0.001f) return;
    }
  }
  vectorNorm(&axis);
  /* Unit directions can give a dot product a rounding step beyond 1. */
  float dot = vectorDot(orgDir, endDir);
  if (dot > 1) dot = 1;
  if (dot < -1) dot = -1;
  // The rotation works in whole degrees, so the angle is rounded: 44.6 becomes 45, and the turned
  // direction can miss endDir by up to about half a degree.
  int angle = (int)(floatArcCos(dot) + 0.5f);
  if (angle != 0 && vectorDot(&cross, &axis) < 0) angle = 360 - angle;

  matrix3d r, t1, t2, moved;
  axeRotate(&axis, angle, &r);
  matrixSetUnit(&t1);
  t1.m[0][3] = -orgPos->x;
  t1.m[1][3] = -orgPos->y;
  t1.m[2][3] = -orgPos->z;
  // The order matters: orgPos goes to the origin, the turn happens there, and the result then
  // moves to endPos. The separate matrices are needed because a product cannot be stored over its
  // inputs.
  matrix4x4Mul(&moved, &t1, &r);
  matrixSetUnit(&t2);
  t2.m[0][3] = endPos->x;
  t2.m[1][3] = endPos->y;
  t2.m[2][3] = endPos->z;
  matrix4x4Mul(out, &moved, &t2);
}

// Makes the rows orthonormal again, for instance after rounding has built up. Row 0 keeps its
// direction, row 1 loses its part along row 0, and row 2 is rebuilt from both, so scaling and
// mirroring disappear: (2, 0, 0) and (1, 3, 0) give the unit matrix. Column 3 is untouched.
matrix3d *matrixNorm(matrix3d *m) {
  vector3d r0 = {m->m[0][0], m->m[0][1], m->m[0][2]};
  vector3d r1 = {m->m[1][0], m->m[1][1], m->m[1][2]};
  vector3d r2, part;
  vectorNorm(&r0);
  part = r0;
  // The dot product is the length of r1 along r0 only because r0 was normalised first.
  vectorScale(&part, vectorDot(&r0, &r1));
  vectorSub(&r1, &r1, &part);
  vectorNorm(&r1);
  vectorCross(&r2, &r0, &r1);
  const vector3d *rows[3] = {&r0, &r1, &r2};
  for (int i = 0; i < 3; i++) {
    m->m[i][0] = rows[i]->x;
    m->m[i][1] = rows[i]->y;
    m->m[i][2] = rows[i]->z;
  }
  return m;
}

/* --- chunks --- */

static int writeFloats(FILE *file, const char *tag, const float *values, int count) {
  if (!writeChunkHeader(file, tag, 4 * count)) return 0;
  for (int i = 0; i < count; i++)
    if (!writeBigFloat(file, values[i])) return 0;
  return 1;
}

/* Reads count floats from the front of the payload and skips the rest;
   values is written only when everything was there. */
static int readFloats(FILE *file, const chunkDef *header, float *values, int count) {
  // A longer payload is accepted and a shorter one refused. count may not exceed the 12 floats of
  // tmp.
  if (header->length < 4 * count) return 0;
  float tmp[12];
  for (int i = 0; i < count; i++)
    if (!readBigFloat(file, &tmp[i])) return 0;
  // Works on a copy so that the caller's header keeps its full length.
  chunkDef rest = *header;
  rest.length -= 4 * count;
  if (!skipChunk(file, &rest)) return 0;
  for (int i = 0; i < count; i++) values[i] = tmp[i];
  return 1;
}

// Counts the payload alone, three floats of four bytes, without the chunk header.
int vector3dChunkSize(void) { return 12; }

int write3dVectorChunk(FILE *file, const vector3d *v) {
  float f[3] = {v->x, v->y, v->z};
  return writeFloats(file, "vector3d", f, 3);
}

// Returns NULL on failure, with v unchanged.
vector3d *read3dVectorChunk(FILE *file, const chunkDef *header, vector3d *v) {
  float f[3];
  if (!readFloats(file, header, f, 3)) return NULL;
  v->x = f[0];
  v->y = f[1];
  v->z = f[2];
  return v;
}

int point3dChunkSize(void) { return 12; }

int write3dPointChunk(FILE *file, const point3d *p) {
  float f[3] = {p->x, p->y, p->z};
  return writeFloats(file, "point3d ", f, 3);
}

// The payload is the same three floats as a vector's and the tag is not checked here, so the
// caller must have matched it.
point3d *read3dPointChunk(FILE *file, const chunkDef *header, point3d *p) { return read3dVectorChunk(file, header, p); }

int matrix3dChunkSize(void) { return 48; }

// Passes the matrix as twelve consecutive floats, row by row, which relies on the rows lying next
// to each other in memory.
int write3dMatrixChunk(FILE *file, const matrix3d *m) { return writeFloats(file, "matrix43", &m->m[0][0], 12); }

matrix3d *read3dMatrixChunk(FILE *file, const chunkDef *header, matrix3d *m) {
  float f[12];
  if (!readFloats(file, header, f, 12)) return NULL;
  // Undoes the row order of the writer: value 7 goes to row 1, column 3, the y translation.
  for (int i = 0; i < 12; i++) m->m[i / 4][i % 4] = f[i];
  return m;
}
