/* Bezier segments and patches, and Catmull-Rom splines, evaluated by forward
 * differences. */
#include "3dbezier.h"

#include <limits.h>
#include <string.h>

#include "bezsample.h"
#include "zkmem.h"

/* The 2D and 3D operations share one body: a point is seen as `dims`
   floats at the start of a record of `size` bytes (a 2D point, or the
   local position that opens a point3dDef). */
typedef struct {
  unsigned char *base;
  size_t size;
} pointRecordsDef;

static float coord(const pointRecordsDef *r, int index, int axis) {
  float v;
  memcpy(&v, r->base + (size_t)index * r->size + sizeof(float) * (size_t)axis, sizeof v);
  return v;
}

/* Where point index starts (its first coordinate). */
static void *pointAt(const pointRecordsDef *r, int index) { return r->base + (size_t)index * r->size; }

/* Step counts are kept within 1..max: a count of 0 or less would divide by
   zero, and a huge one would overflow the sizes of the results. */
#define MAX_STEPS 65536
#define MAX_PATCH_STEPS 1024

static int clampSteps(int n, int max) { return n < 1 ? 1 : n > max ? max : n; }

/* The coordinates of point index into p. */
static void gather(const pointRecordsDef *r, int index, int dims, float *p) {
  for (int axis = 0; axis < dims; axis++) p[axis] = coord(r, index, axis);
}

/* n + 1 samples of the Bezier segment of control points 0..3 of ctrl. */
static void bezierSamples(const pointRecordsDef *ctrl, int dims, int n, const pointRecordsDef *out) {
  float p[4][3];
  for (int j = 0; j < 4; j++) gather(ctrl, j, dims, p[j]);
  bezierCubicSamples(p[0], p[1], p[2], p[3], dims, n, n + 1, pointAt(out, 0), out->size);
}

polygon3dDef *bezierSpline3d(const point3dDef *ctrl, int n) {
  n = clampSteps(n, MAX_STEPS);
  polygon3dDef *polygon = newPolygon3d(n + 1);
  memset(polygon->points, 0, sizeof(point3dDef) * (size_t)(n + 1));
  pointRecordsDef in = {(unsigned char *)ctrl, sizeof *ctrl};
  pointRecordsDef out = {(unsigned char *)polygon->points, sizeof(point3dDef)};
  bezierSamples(&in, 3, n, &out);
  return polygon;
}

polygon2dDef *bezierSpline2d(const point2dDef *ctrl, int n) {
  n = clampSteps(n, MAX_STEPS);
  polygon2dDef *polygon = newPolygon2d(n + 1);
  pointRecordsDef in = {(unsigned char *)ctrl, sizeof *ctrl};
  pointRecordsDef out = {(unsigned char *)polygon->points, sizeof(point2dDef)};
  bezierSamples(&in, 2, n, &out);
  return polygon;
}

obj3dDef *build3dPatch(const point3dDef *ctrl, int a, int b) {
  a = clampSteps(a, MAX_PATCH_STEPS);
  b = clampSteps(b, MAX_PATCH_STEPS);
  obj3dDef *mesh = (obj3dDef *)gMalloc((int)sizeof(obj3dDef));
  memset(mesh, 0, sizeof *mesh);
  polygon3dDef *rows[4];
  for (int r = 0; r < 4; r++) rows[r] = bezierSpline3d(ctrl + 4 * r, a);
  mesh->nbPoints = (a + 1) * (b + 1);
  mesh->points = (point3dDef *)gMallocArray(mesh->nbPoints, sizeof(point3dDef));
  for (int i = 0; i <= a; i++) {
    point3dDef across[4] = {rows[0]->points[i], rows[1]->points[i], rows[2]->points[i], rows[3]->points[i]};
    polygon3dDef *cross = bezierSpline3d(across, b);
    memcpy(&mesh->points[i * (b + 1)], cross->points, sizeof(point3dDef) * (size_t)(b + 1));
    freePolygon3d(cross);
  }
  for (int r = 0; r < 4; r++) freePolygon3d(rows[r]);
  mesh->nbFaces = a * b;
  mesh->faces = newFace3d(mesh->nbFaces);
  for (int i = 0; i < a; i++)
    for (int j = 0; j < b; j++) {
      face3dDef *face = &mesh->faces[i * b + j];
      face->nbPoints = 4;
      face->points = (int *)gMallocArray(4, sizeof(int));
      face->points[0] = i * (b + 1) + j;
      face->points[1] = (i + 1) * (b + 1) + j;
      face->points[2] = (i + 1) * (b + 1) + j + 1;
      face->points[3] = i * (b + 1) + j + 1;
    }
  initObj3d(mesh);
  initSegObj3d(mesh, NULL);
  return mesh;
}

/* One Catmull-Rom segment from q1 to q2 (neighbours q0 and q3): n samples,
   its start and n - 1 inside it. */
static void catmullSegment(const pointRecordsDef *in, int dims, int q0, int q1, int q2, int q3, int n,
                           const pointRecordsDef *out, int at) {
  float p0[3], p1[3], p2[3], p3[3], a[3], b[3], c[3];
  gather(in, q0, dims, p0);
  gather(in, q1, dims, p1);
  gather(in, q2, dims, p2);
  gather(in, q3, dims, p3);
  for (int i = 0; i < dims; i++) {
    a[i] = (-p0[i] + 3 * p1[i] - 3 * p2[i] + p3[i]) / 2;
    b[i] = (2 * p0[i] - 5 * p1[i] + 4 * p2[i] - p3[i]) / 2;
    c[i] = (p2[i] - p0[i]) / 2;
  }
  cubicSamples(a, b, c, p1, dims, n, n, pointAt(out, at), out->size);
}

/* Points of the spline through m points: closed n.m, open n(m-1)+1 (none
   for m = 0); -1 when that many would not fit an allocation. */
static int catmullCount(int m, int n, int closed, size_t size) {
  long long count = m <= 0 ? 0 : closed ? (long long)n * m : (long long)n * (m - 1) + 1;
  return count > INT_MAX / (long long)size ? -1 : (int)count;
}

static void catmullSpline(const pointRecordsDef *in, int m, int dims, int n, int closed, const pointRecordsDef *out) {
  if (closed) {
    for (int q = 0; q < m; q++) catmullSegment(in, dims, (q + m - 1) % m, q, (q + 1) % m, (q + 2) % m, n, out, q * n);
    return;
  }
  for (int q = 0; q + 1 < m; q++)
    catmullSegment(in, dims, q > 0 ? q - 1 : 0, q, q + 1, q + 2 < m ? q + 2 : m - 1, n, out, q * n);
  if (m > 0) memcpy(pointAt(out, n * (m - 1)), pointAt(in, m - 1), sizeof(float) * dims);
}

polygon3dDef *catmulSplineToPolygon3d(const polygon3dDef *polygon, int n, int closed) {
  n = clampSteps(n, MAX_STEPS);
  int m = polygon->nbPoints;
  int count = catmullCount(m, n, closed, sizeof(point3dDef));
  if (count < 0) return NULL;
  polygon3dDef *result = newPolygon3d(count);
  if (count > 0) memset(result->points, 0, sizeof(point3dDef) * (size_t)count);
  pointRecordsDef in = {(unsigned char *)polygon->points, sizeof(point3dDef)};
  pointRecordsDef out = {(unsigned char *)result->points, sizeof(point3dDef)};
  catmullSpline(&in, m, 3, n, closed, &out);
  return result;
}

polygon3dDef *catmulSplineToPolygon3dClosed(const polygon3dDef *polygon, int n) {
  return catmulSplineToPolygon3d(polygon, n, 1);
}

polygon2dDef *catmulSplineToPolygon2d(const polygon2dDef *polygon, int n, int closed) {
  n = clampSteps(n, MAX_STEPS);
  int m = polygon->nbPoints;
  int count = catmullCount(m, n, closed, sizeof(point2dDef));
  if (count < 0) return NULL;
  polygon2dDef *result = newPolygon2d(count);
  pointRecordsDef in = {(unsigned char *)polygon->points, sizeof(point2dDef)};
  pointRecordsDef out = {(unsigned char *)result->points, sizeof(point2dDef)};
  catmullSpline(&in, m, 2, n, closed, &out);
  return result;
}

polygon2dDef *catmulSplineToPolygon2dClosed(const polygon2dDef *polygon, int n) {
  return catmulSplineToPolygon2d(polygon, n, 1);
}
