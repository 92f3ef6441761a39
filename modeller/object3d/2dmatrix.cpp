/* 2D points, affine 2D matrices and the "matrix23" chunk. */
#include "2dmatrix.h"

#include <math.h>

#include "fixed.h"

/* Whole degrees reduced to the 0..359 of the per-degree tables. */
static int wrapDegrees(int degrees) {
  // The remainder keeps the sign of the dividend: -90 stays -90 here and becomes 270 on the next
  // line.
  int d = degrees % 360;
  return d < 0 ? d + 360 : d;
}

void matrix2dSetUnit(matrix2dDef *m) { matrix2dSetScale(m, 1, 1); }

void matrix2dSetMove(matrix2dDef *m, float tx, float ty) {
  // Starts from the identity so that the move leaves the linear part neutral.
  matrix2dSetUnit(m);
  m->tx = tx;
  m->ty = ty;
}

void matrix2dSetScale(matrix2dDef *m, float sx, float sy) {
  m->a = sx;
  m->b = 0;
  m->tx = 0;
  m->c = 0;
  m->d = sy;
  m->ty = 0;
}

void matrix2dSetRotate(matrix2dDef *m, int degrees) {
  int d = wrapDegrees(degrees);
  float c = floatCos(d), s = floatSin(d);
  m->a = c;
  m->b = -s;
  m->tx = 0;
  m->c = s;
  m->d = c;
  m->ty = 0;
}

void matrix2dAdd(matrix2dDef *m, const matrix2dDef *n) {
  m->a += n->a;
  m->b += n->b;
  m->tx += n->tx;
  m->c += n->c;
  m->d += n->d;
  m->ty += n->ty;
}

void matrix2dMul(matrix2dDef *m, const matrix2dDef *step) {
  /* copies first: m and step may be the same matrix */
  matrix2dDef o = *m, n = *step;
  // The step's rows multiply the old columns. A move by (1, 0) followed by a scale of 2 gives tx =
  // 2, whereas the opposite order would give 1.
  m->a = n.a * o.a + n.b * o.c;
  m->b = n.a * o.b + n.b * o.d;
  m->tx = n.a * o.tx + n.b * o.ty + n.tx;
  m->c = n.c * o.a + n.d * o.c;
  m->d = n.c * o.b + n.d * o.d;
  m->ty = n.c * o.tx + n.d * o.ty + n.ty;
}

point2dDef *point2dTransform(point2dDef *p, const matrix2dDef *m) {
  // Both coordinates are saved because the second row still needs the old x after p->x is
  // overwritten.
  float x = p->x, y = p->y;
  p->x = m->a * x + m->b * y + m->tx;
  p->y = m->c * x + m->d * y + m->ty;
  return p;
}

float point2dDot(const point2dDef *u, const point2dDef *v) { return u->x * v->x + u->y * v->y; }

float point2dCross(const point2dDef *u, const point2dDef *v) { return u->x * v->y - u->y * v->x; }

void point2dNorm(point2dDef *v) {
  float sum = v->x * v->x + v->y * v->y;
  float length = (float)sqrt((double)sum);
  if (length != 0) {
    v->x /= length;
    v->y /= length;
  }
}

float nearestPointOn2dSegment(point2dDef *out, const point2dDef *p, const point2dDef *a, const point2dDef *b) {
  point2dDef e = {b->x - a->x, b->y - a->y};
  float length2 = e.x * e.x + e.y * e.y;
  float t = 0;
  /* a segment of zero length has only its start to offer */
  if (length2 > 0) {
    // Projects p onto the line as a fraction of the segment. For a (0, 0), b (4, 0), p (6, 3), t
    // is 24 / 16 = 1.5, clamped to 1, and the result is 4 + 9 = 13.
    t = (point2dDot(&e, p) - point2dDot(&e, a)) / length2;
    if (t > 1) t = 1;
    if (t < 0) t = 0;
  }
  out->x = a->x + t * e.x;
  out->y = a->y + t * e.y;
  float dx = out->x - p->x, dy = out->y - p->y;
  return dx * dx + dy * dy;
}

float point2dAngle(const point2dDef *u, const point2dDef *v) {
  point2dDef nu = *u, nv = *v;
  point2dNorm(&nu);
  point2dNorm(&nv);
  /* rounding can carry the dot product of unit vectors just outside -1..1 */
  float dot = point2dDot(&nu, &nv);
  if (dot > 1) dot = 1;
  if (dot < -1) dot = -1;
  float angle = floatArcCos(dot);
  // The arc cosine cannot tell the direction of the turn, so the cross product decides. From (1,
  // 0) to (0, -1) it gives 90 with a negative cross product, hence 270. Skipping angle 0 keeps the
  // result below 360.
  if (angle != 0 && point2dCross(&nu, &nv) < 0) angle = 360 - angle;
  return angle;
}

int matrix2dChunkSize(const matrix2dDef *m) {
  (void)m;
  return 24;
}

int writeMatrix2dChunk(FILE *file, const matrix2dDef *m) {
  // Row by row, the order in which the reader assigns its values; the two must change together.
  const float v[6] = {m->a, m->b, m->tx, m->c, m->d, m->ty};
  if (!writeChunkHeader(file, "matrix23", matrix2dChunkSize(m))) return 0;
  for (int i = 0; i < 6; i++)
    if (!writeBigFloat(file, v[i])) return 0;
  return 1;
}

matrix2dDef *readMatrix2dChunk(FILE *file, const chunkDef *header, matrix2dDef *m) {
  if (header->length < 24) return NULL;
  // The values wait here until every read and the skip have succeeded, so a failure cannot leave m
  // half filled.
  float v[6];
  for (int i = 0; i < 6; i++)
    if (!readBigFloat(file, &v[i])) return NULL;
  // The header is const, so a copy carries the unread length: a payload of 30 bytes leaves 6 to
  // skip.
  chunkDef rest = *header;
  rest.length -= 24;
  if (!skipChunk(file, &rest)) return NULL;
  m->a = v[0];
  m->b = v[1];
  m->tx = v[2];
  m->c = v[3];
  m->d = v[4];
  m->ty = v[5];
  return m;
}
