/* Geometry tests: nearest points, 2D segment and polygon tests, point in face. */
#include "3dgeom.h"

#include <math.h>

void nearestPointOfLine(vector3d *out, const vector3d *p, const vector3d *o, const vector3d *d) {
  float len2 = vectorDot(d, d);
  float t = len2 != 0.0f ? (vectorDot(d, p) - vectorDot(d, o)) / len2 : 0.0f;
  out->x = o->x + t * d->x;
  out->y = o->y + t * d->y;
  out->z = o->z + t * d->z;
}

float nearestPointOfSegment(vector3d *out, const vector3d *p, const vector3d *a, const vector3d *b) {
  vector3d d;
  vectorSub(&d, b, a);
  float len2 = vectorDot(&d, &d);
  float t = len2 != 0.0f ? (vectorDot(&d, p) - vectorDot(&d, a)) / len2 : 0.0f;
  if (t > 1.0f) t = 1.0f;
  if (!(t >= 0.0f)) t = 0.0f; /* also a NaN from infinite input */
  out->x = a->x + t * d.x;
  out->y = a->y + t * d.y;
  out->z = a->z + t * d.z;
  return t;
}

int pointIn2dSegment(const point2dDef *p, const point2dDef *a, const point2dDef *b) {
  float dx = b->x - a->x, dy = b->y - a->y;
  if ((p->x - a->x) * dy - (p->y - a->y) * dx != 0.0f) return 0;
  float t;
  if (dx != 0.0f)
    t = (p->x - a->x) / dx;
  else if (dy != 0.0f)
    t = (p->y - a->y) / dy;
  else
    return 0;
  return t > 0.0f && t < 1.0f;
}

int segment2dIntersect(const point2dDef *a1, const point2dDef *a2, const point2dDef *b1, const point2dDef *b2) {
  float dax = a2->x - a1->x, day = a2->y - a1->y;
  float dbx = b2->x - b1->x, dby = b2->y - b1->y;
  float den = dby * dax - dbx * day;
  float nB = (b1->x - a1->x) * day - (b1->y - a1->y) * dax;
  float nA = (a1->x - b1->x) * dby - (a1->y - b1->y) * dbx;
  if (den == 0.0f) {
    if (nB != 0.0f) return 0;
    return pointIn2dSegment(b1, a1, a2) || pointIn2dSegment(b2, a1, a2);
  }
  float u = nB / den, s = -nA / den;
  return u > 0.0f && u < 1.0f && s > 0.0f && s < 1.0f;
}

int segment2dIntersectPoly(const point2dDef *a1, const point2dDef *a2, const polygon2dDef *polygon) {
  if (!polygon) return 0;
  int n = polygon->nbPoints;
  for (int i = 0; i < n; i++) {
    const point2dDef *p = &polygon->points[i], *q = &polygon->points[i + 1 < n ? i + 1 : 0];
    if (segment2dIntersect(a1, a2, p, q)) return 1;
  }
  return 0;
}

/* The two coordinates of v kept by a projection along axis 0 (x), 1 (y) or 2 (z). */
static void project(const vector3d *v, int axis, float *u, float *w) {
  *u = axis == 0 ? v->y : v->x;
  *w = axis == 2 ? v->y : v->z;
}

int pointInFace(const vector3d *point, const obj3dDef *mesh, int face) {
  if (!mesh || face < 0 || face >= mesh->nbFaces) return 0;
  const face3dDef *f = &mesh->faces[face];
  int n = f->nbPoints;
  if (n <= 0) return 0;
  const vector3d *normal = &f->normal.local;
  float nx = fabsf(normal->x), ny = fabsf(normal->y), nz = fabsf(normal->z);
  int axis = nz >= nx && nz >= ny ? 2 : ny >= nx && ny >= nz ? 1 : 0;

  float u0, v0, U, V;
  project(&mesh->points[f->points[0]].local, axis, &u0, &v0);
  project(point, axis, &U, &V);
  U -= u0;
  V -= v0;
  int count = 0;
  for (int i = 0; i < n; i++) {
    float ui, vi, uj, vj;
    project(&mesh->points[f->points[i]].local, axis, &ui, &vi);
    project(&mesh->points[f->points[i + 1 < n ? i + 1 : 0]].local, axis, &uj, &vj);
    ui -= u0;
    vi -= v0;
    uj -= u0;
    vj -= v0;
    /* Each edge holds its lower end's height and not its upper end's,
       whichever way it runs: with the lower end held on rising edges only,
       a point left of a corner where the outline turns back at its height
       would cross one edge there and count as inside. */
    if ((vi <= V && V < vj) || (vj <= V && V < vi))
      if (U < (ui - uj) * (V - vj) / (vi - vj) + uj) count++;
  }
  return count & 1;
}

void polygon2dNormal(const polygon2dDef *polygon, vector3d *out) {
  float sum = 0.0f;
  int n = polygon ? polygon->nbPoints : 0;
  for (int i = 0; i < n; i++) {
    const point2dDef *p = &polygon->points[i], *q = &polygon->points[i + 1 < n ? i + 1 : 0];
    sum += (p->x - q->x) * (p->y + q->y);
  }
  out->x = 0.0f;
  out->y = 0.0f;
  out->z = 0.5f * sum;
}

int pointInPolygon2d(const point2dDef *p, const polygon2dDef *polygon) {
  if (!polygon) return 0;
  int n = polygon->nbPoints, count = 0;
  for (int i = 0; i < n; i++)
    count += pointInPolygon2dEdge(p, &polygon->points[i], &polygon->points[i + 1 < n ? i + 1 : 0]);
  return count & 1;
}
