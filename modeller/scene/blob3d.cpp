/* Blobs: components, the summed field, shared vertices, ".blb" import, chunks. */
#include "blob3d.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "3dgeom.h"
#include "3dmat.h"
#include "3dpoly.h"
#include "3dsave.h"
#include "midmap.h"
#include "scenechunk.h"
#include "zkmem.h"
#include "wholefile.h"

/* --- sphere --- */

static void blobSphereExtent(blobComponentDef *c, vector3d *min, vector3d *max) {
  // Each routine here tests the kind before the cast; a record of another kind is left alone, and
  // min and max then stay unwritten.
  if (c->kind != blobKindSphere) return;
  blobSphereDef *s = (blobSphereDef *)c;
  *min = {s->center.x - s->radius, s->center.y - s->radius, s->center.z - s->radius};
  *max = {s->center.x + s->radius, s->center.y + s->radius, s->center.z + s->radius};
}

// The field falls linearly in the squared distance, from the strength at the centre to 0 at the
// radius. With radius 6 and strength 1, a point 3 away has d2 = 9 against 36 and gives 0.75.
static float blobSphereEval(blobComponentDef *c, const vector3d *p) {
  if (c->kind != blobKindSphere) return 0.0f;
  blobSphereDef *s = (blobSphereDef *)c;
  float dx = s->center.x - p->x, dy = s->center.y - p->y, dz = s->center.z - p->z;
  float d2 = dx * dx + dy * dy + dz * dz;
  // The strict test also keeps a zero radius out of the division, as d2 is never below 0.
  return d2 < s->radius2 ? s->strength * (1.0f - d2 / s->radius2) : 0.0f;
}

// Saves the state that translate, scale and rotate start from. They compute from the saved values
// and not the current ones, so calling them repeatedly during a drag replaces the last result
// instead of adding to it.
static void blobSpherePush(blobComponentDef *c) {
  if (c->kind != blobKindSphere) return;
  blobSphereDef *s = (blobSphereDef *)c;
  s->savedCenter = s->center;
  s->savedRadius = s->radius;
}

static void blobSpherePop(blobComponentDef *c) {
  if (c->kind != blobKindSphere) return;
  blobSphereDef *s = (blobSphereDef *)c;
  s->center = s->savedCenter;
  s->radius = s->savedRadius;
  // Eval reads only radius2, so each change of the radius has to refresh it; that is also why push
  // need not save it.
  s->radius2 = s->radius * s->radius;
}

// Needs a push first: the saved centre of a new sphere is the origin, and the centre would land on
// v itself.
static void blobSphereTranslate(blobComponentDef *c, const vector3d *v) {
  if (c->kind != blobKindSphere) return;
  blobSphereDef *s = (blobSphereDef *)c;
  vectorAdd(&s->center, &s->savedCenter, v);
}

// A sphere stays a sphere: the largest diagonal entry by size scales the radius. A diagonal of 2,
// -3, 1 takes a saved radius of 5 to 15, while the centre goes through the whole matrix.
static void blobSphereScale(blobComponentDef *c, const matrix3d *m) {
  if (c->kind != blobKindSphere) return;
  blobSphereDef *s = (blobSphereDef *)c;
  float k = fabsf(m->m[0][0]);
  if (fabsf(m->m[1][1]) > k) k = fabsf(m->m[1][1]);
  if (fabsf(m->m[2][2]) > k) k = fabsf(m->m[2][2]);
  s->radius = k * s->savedRadius;
  s->radius2 = s->radius * s->radius;
  pointTransform(&s->center, &s->savedCenter, m);
}

// Only the centre moves, since turning a sphere changes nothing else.
static void blobSphereRotate(blobComponentDef *c, const matrix3d *m) {
  if (c->kind != blobKindSphere) return;
  blobSphereDef *s = (blobSphereDef *)c;
  pointTransform(&s->center, &s->savedCenter, m);
}

/* Sphere and ellipse records own nothing: free releases any record. */
static void blobPlainFree(blobComponentDef *c) { gFree(c); }

// The plain record copy carries the function table, the saved state and the box along.
static blobComponentDef *blobSphereDup(blobComponentDef *c) {
  if (c->kind != blobKindSphere) return NULL;
  blobSphereDef *copy = (blobSphereDef *)gMalloc((int)sizeof(blobSphereDef));
  *copy = *(blobSphereDef *)c;
  return &copy->head;
}

// The box starts as zeros, so blobFunction passes this component by nearly everywhere until
// blobExtent has filled it in. The caller owns the record until a blob takes it.
blobComponentDef *newBlobSphere(const vector3d *center, float radius, float strength) {
  blobSphereDef *s = (blobSphereDef *)gMalloc((int)sizeof(blobSphereDef));
  memset(s, 0, sizeof(*s));
  // The table is filled by position. Push and pop share a signature, as do scale and rotate, so
  // two swapped entries would still compile.
  s->head = {blobKindSphere,  blobSphereExtent, blobSphereEval, blobSpherePush, blobSpherePop, blobSphereTranslate,
             blobSphereScale, blobSphereRotate, blobPlainFree,  blobSphereDup,  {0, 0, 0},     {0, 0, 0}};
  // The saved centre and radius stay 0 until the first push.
  s->center = *center;
  s->radius = radius;
  s->radius2 = radius * radius;
  s->strength = strength;
  return &s->head;
}

/* --- ellipse --- */

static void blobEllipseInverse(blobEllipseDef *e) {
  // Rebuilds what eval reads from the radii and the orientation, so it has to run after a change
  // to either. A radius of 16 gives 0.0625; a radius of 0 gives 0 instead of a division by zero,
  // and the coordinate along that axis then adds nothing to the distance.
  for (int k = 0; k < 3; k++) e->invRadii[k] = e->radii[k] != 0.0f ? 1.0f / e->radii[k] : 0.0f;
  for (int i = 0; i < 3; i++) {
    // The transpose stands for the inverse, which holds only while the matrix is a pure rotation;
    // the radii are therefore kept apart and never multiplied into it.
    for (int j = 0; j < 3; j++) e->invMatrix.m[i][j] = e->matrix.m[j][i];
    e->invMatrix.m[i][3] = 0.0f;
  }
}

/* Half extent along world axis k: the length of row k of the orientation
   scaled by the radii, the largest coordinate k over the surface. */
static void blobEllipseExtent(blobComponentDef *c, vector3d *min, vector3d *max) {
  if (c->kind != blobKindEllipse) return;
  blobEllipseDef *e = (blobEllipseDef *)c;
  float h[3];
  // Radii 16, 3, 3 with a unit matrix give half extents 16, 3, 3. After a quarter turn about z,
  // row 0 is (0, -1, 0) and row 1 is (1, 0, 0), so they become 3, 16, 3.
  for (int k = 0; k < 3; k++) {
    double a = (double)e->matrix.m[k][0] * e->radii[0], b = (double)e->matrix.m[k][1] * e->radii[1],
           cc = (double)e->matrix.m[k][2] * e->radii[2];
    h[k] = (float)sqrt(a * a + b * b + cc * cc);
  }
  *min = {e->center.x - h[0], e->center.y - h[1], e->center.z - h[2]};
  *max = {e->center.x + h[0], e->center.y + h[1], e->center.z + h[2]};
}

// Unlike the sphere, the falloff is linear in the distance itself, not its square. With radii 16,
// 3, 3 and strength 1, a point 8 from the centre along the long axis has length 0.5 and gives 0.5.
static float blobEllipseEval(blobComponentDef *c, const vector3d *p) {
  if (c->kind != blobKindEllipse) return 0.0f;
  blobEllipseDef *e = (blobEllipseDef *)c;
  vector3d d, q;
  vectorSub(&d, p, &e->center);
  // The turn into the ellipse's own axes comes before the scaling, because the inverse radii
  // belong to those axes and not to the world's.
  vectorTransform(&q, &d, &e->invMatrix);
  q.x *= e->invRadii[0];
  q.y *= e->invRadii[1];
  q.z *= e->invRadii[2];
  float len = vectorLen(&q);
  return len < 1.0f ? e->strength * (1.0f - len) : 0.0f;
}

// The inverse matrix and inverse radii are not saved, as pop derives them again.
static void blobEllipsePush(blobComponentDef *c) {
  if (c->kind != blobKindEllipse) return;
  blobEllipseDef *e = (blobEllipseDef *)c;
  e->savedCenter = e->center;
  memcpy(e->savedRadii, e->radii, sizeof(e->radii));
  e->savedMatrix = e->matrix;
}

static void blobEllipsePop(blobComponentDef *c) {
  if (c->kind != blobKindEllipse) return;
  blobEllipseDef *e = (blobEllipseDef *)c;
  e->center = e->savedCenter;
  memcpy(e->radii, e->savedRadii, sizeof(e->radii));
  e->matrix = e->savedMatrix;
  // Without this, eval would go on using the inverses of the abandoned scale or rotation.
  blobEllipseInverse(e);
}

// The inverses hold no position, so a move leaves them valid.
static void blobEllipseTranslate(blobComponentDef *c, const vector3d *v) {
  if (c->kind != blobKindEllipse) return;
  blobEllipseDef *e = (blobEllipseDef *)c;
  vectorAdd(&e->center, &e->savedCenter, v);
}

// Starts from the saved radii and centre, so it needs a push first, and successive calls do not
// compound. The orientation is left as it is.
static void blobEllipseScale(blobComponentDef *c, const matrix3d *m) {
  if (c->kind != blobKindEllipse) return;
  blobEllipseDef *e = (blobEllipseDef *)c;
  vector3d diag = {m->m[0][0], m->m[1][1], m->m[2][2]}, d;
  vectorTransform(&d, &diag, &e->invMatrix);
  e->radii[0] = e->savedRadii[0] * d.x;
  e->radii[1] = e->savedRadii[1] * d.y;
  e->radii[2] = e->savedRadii[2] * d.z;
  // Eval divides by way of invRadii, so the new radii take effect only here.
  blobEllipseInverse(e);
  pointTransform(&e->center, &e->savedCenter, m);
}

// The new turn is multiplied in front of the saved orientation, so it acts in world axes after it.
// The start is the pushed state, as in the other moves.
static void blobEllipseRotate(blobComponentDef *c, const matrix3d *m) {
  if (c->kind != blobKindEllipse) return;
  blobEllipseDef *e = (blobEllipseDef *)c;
  matrix4x4Mul(&e->matrix, m, &e->savedMatrix);
  // Any translation in m belongs to the centre, which goes through the full matrix on the next
  // line; the orientation keeps none of it.
  for (int i = 0; i < 3; i++) e->matrix.m[i][3] = 0.0f;
  pointTransform(&e->center, &e->savedCenter, m);
  blobEllipseInverse(e);
}

static blobComponentDef *blobEllipseDup(blobComponentDef *c) {
  if (c->kind != blobKindEllipse) return NULL;
  blobEllipseDef *copy = (blobEllipseDef *)gMalloc((int)sizeof(blobEllipseDef));
  *copy = *(blobEllipseDef *)c;
  return &copy->head;
}

// Starts as a ball of three equal radii. Code that sets the radii afterwards has to bring the
// inverses up to date; from outside this can be done by a push followed by a pop, as the surface
// benchmark does for its long ellipse.
blobComponentDef *newBlobEllipse(const vector3d *center, float radius, float strength) {
  blobEllipseDef *e = (blobEllipseDef *)gMalloc((int)sizeof(blobEllipseDef));
  memset(e, 0, sizeof(*e));
  e->head = {blobKindEllipse, blobEllipseExtent,    blobEllipseEval,  blobEllipsePush,
             blobEllipsePop,  blobEllipseTranslate, blobEllipseScale, blobEllipseRotate,
             blobPlainFree,   blobEllipseDup,       {0, 0, 0},        {0, 0, 0}};
  e->center = *center;
  e->radii[0] = e->radii[1] = e->radii[2] = radius;
  matrixSetUnit(&e->matrix);
  // Runs after both the radii and the matrix are set, since it reads both.
  blobEllipseInverse(e);
  e->strength = strength;
  return &e->head;
}

/* --- face --- */

/* The smallest squared distance from p to the faces of the mesh that count
   (all of them with shapes, else those p is not behind); -1 for none. */
static float blobFaceDistance2(const blobFaceDef *f, const vector3d *p) {
  const obj3dDef *mesh = f->mesh;
  float best = -1.0f;
  for (int i = 0; i < mesh->nbFaces; i++) {
    const face3dDef *face = &mesh->faces[i];
    // An empty face has no plane to measure to and would make the modulo below divide by zero.
    if (face->nbPoints <= 0) continue;
    // The signed distance to the plane, negative in front of the face. For the plane z = 5 with
    // normal (0, 0, 1), a point at z = 7 gives -2 and one at z = 3 gives 2, which counts only when
    // there are shapes.
    float a = face->D - vectorDot(&face->normal.local, p);
    if (!f->shapes && a > 0.0f) continue;
    // Moving p by a along the normal lands on the plane, provided the normal has length 1.
    vector3d foot = {p->x + a * face->normal.local.x, p->y + a * face->normal.local.y, p->z + a * face->normal.local.z};
    float d2;
    // When the foot lies inside the polygon the plane distance is the answer; otherwise the
    // nearest point of the face lies on its border, and the edges are searched, the last one
    // running back to the first point.
    if (pointInFace(&foot, mesh, i)) {
      d2 = a * a;
    } else {
      d2 = -1.0f;
      for (int j = 0; j < face->nbPoints; j++) {
        vector3d q, d;
        nearestPointOfSegment(&q, p, &mesh->points[face->points[j]].local,
                              &mesh->points[face->points[(j + 1) % face->nbPoints]].local);
        vectorSub(&d, &q, p);
        float e2 = vectorDot(&d, &d);
        // A negative value marks that nothing was found yet, which works because a squared
        // distance cannot be negative.
        if (d2 < 0.0f || e2 < d2) d2 = e2;
      }
    }
    if (best < 0.0f || d2 < best) best = d2;
  }
  return best;
}

// Full strength behind the faces, then a falloff in the squared distance. With radius 10 and
// strength 1, a point 5 in front gives 1 - 25 / 100 = 0.75.
static float blobFaceEval(blobComponentDef *c, const vector3d *p) {
  if (c->kind != blobKindFace) return 0.0f;
  blobFaceDef *f = (blobFaceDef *)c;
  // This has to come before the distance search: an empty mesh would give -1 there, which is read
  // below as being inside.
  if (!f->mesh || f->mesh->nbFaces <= 0) return 0.0f;
  float best = blobFaceDistance2(f, p);
  if (best < 0.0f) return f->strength; /* behind every face: inside */
  return best < f->radius2 ? f->strength * (1.0f - best / f->radius2) : 0.0f;
}

/* The box of the vertices of the faces, grown by the radius. */
static void blobFaceExtent(blobComponentDef *c, vector3d *min, vector3d *max) {
  if (c->kind != blobKindFace) return;
  blobFaceDef *f = (blobFaceDef *)c;
  *min = *max = {0, 0, 0};
  // Marks that no vertex was seen yet, so that the zero box is replaced by the first vertex and
  // the origin is not drawn into the result.
  int first = 1;
  for (int i = 0; f->mesh && i < f->mesh->nbFaces; i++) {
    const face3dDef *face = &f->mesh->faces[i];
    for (int j = 0; j < face->nbPoints; j++) {
      const vector3d *v = &f->mesh->points[face->points[j]].local;
      if (first) {
        *min = *max = *v;
        first = 0;
      }
      vectorMin(min, min, v);
      vectorMax(max, max, v);
    }
  }
  // Without a vertex the box stays a point at the origin and is not grown by the radius.
  if (first) return;
  vector3d r = {f->radius, f->radius, f->radius};
  vectorSub(min, min, &r);
  vectorAdd(max, max, &r);
}

// The world coordinates of the mesh serve as the saved copy of the vertices. Anything that
// recomputes them between push and pop destroys the state to return to.
static void blobFacePush(blobComponentDef *c) {
  if (c->kind != blobKindFace) return;
  blobFaceDef *f = (blobFaceDef *)c;
  for (int i = 0; f->mesh && i < f->mesh->nbPoints; i++) f->mesh->points[i].world = f->mesh->points[i].local;
  f->savedMatrix = f->matrix;
}

/* The vertices placed from the saved ones (moved by v, or by m when set),
   the face planes recomputed; matrix = the transform after savedMatrix. */
static void blobFacePlace(blobFaceDef *f, const vector3d *v, const matrix3d *m) {
  // One of v and m is used: without m the move is turned into a translation matrix, so that both
  // cases share the code below and the tracked matrix stays right.
  matrix3d move;
  if (!m) {
    matrixSetUnit(&move);
    move.m[0][3] = v->x;
    move.m[1][3] = v->y;
    move.m[2][3] = v->z;
    m = &move;
  }
  for (int i = 0; f->mesh && i < f->mesh->nbPoints; i++)
    pointTransform(&f->mesh->points[i].local, &f->mesh->points[i].world, m);
  // Eval works from the normal and D of each face, which are stale once the vertices have moved.
  if (f->mesh) initObj3dNormal(f->mesh);
  // The matrix gathers all moves made so far. A saved translation of 3 along x followed by a move
  // of 2 leaves 5 in m[0][3].
  matrix4x4Mul(&f->matrix, m, &f->savedMatrix);
}

static void blobFaceTranslate(blobComponentDef *c, const vector3d *v) {
  if (c->kind == blobKindFace) blobFacePlace((blobFaceDef *)c, v, NULL);
}

/* Scaling and rotating apply the matrix to the saved vertices alike. */
static void blobFaceTransform(blobComponentDef *c, const matrix3d *m) {
  if (c->kind == blobKindFace) blobFacePlace((blobFaceDef *)c, NULL, m);
}

// Reads the vertices back from their world coordinates, so it is meaningful only after a push.
static void blobFacePop(blobComponentDef *c) {
  if (c->kind != blobKindFace) return;
  blobFaceDef *f = (blobFaceDef *)c;
  for (int i = 0; f->mesh && i < f->mesh->nbPoints; i++) f->mesh->points[i].local = f->mesh->points[i].world;
  if (f->mesh) initObj3dNormal(f->mesh);
  f->matrix = f->savedMatrix;
}

// The component owns its mesh and its shapes, so they go before the record that points at them.
static void blobFaceFree(blobComponentDef *c) {
  if (c->kind != blobKindFace) return;
  blobFaceDef *f = (blobFaceDef *)c;
  freeObj3d(f->mesh);
  if (f->shapes) freeShape2dSet(f->shapes);
  gFree(f);
}

// Going through the constructor sets the function table and radius2. The saved matrix is not
// copied, so the copy needs a push of its own before it is moved.
static blobComponentDef *blobFaceDup(blobComponentDef *c) {
  if (c->kind != blobKindFace) return NULL;
  const blobFaceDef *src = (const blobFaceDef *)c;
  blobFaceDef *f = (blobFaceDef *)newBlobFace(src->radius, src->strength);
  f->mesh = src->mesh ? dupObj3d(src->mesh) : NULL;
  f->shapes = src->shapes ? shape2dSetDup(src->shapes) : NULL;
  f->matrix = src->matrix;
  return &f->head;
}

// There is no mesh yet, and eval gives 0 everywhere until one is attached. Scale and rotate share
// one function, so scaling moves the vertices but leaves the radius alone.
blobComponentDef *newBlobFace(float radius, float strength) {
  blobFaceDef *f = (blobFaceDef *)gMalloc((int)sizeof(blobFaceDef));
  memset(f, 0, sizeof(*f));
  f->head = {blobKindFace,      blobFaceExtent,    blobFaceEval, blobFacePush, blobFacePop, blobFaceTranslate,
             blobFaceTransform, blobFaceTransform, blobFaceFree, blobFaceDup,  {0, 0, 0},   {0, 0, 0}};
  matrixSetUnit(&f->matrix);
  f->radius = radius;
  f->radius2 = radius * radius;
  f->strength = strength;
  return &f->head;
}

/* --- spline --- */

#define BLOB_SPLINE_STEPS 24

// Counts the points that carry a radius: radius k belongs to the k-th on-curve point, not to path
// point k.
static int blobSplineOnCount(const curve3dDef *path) {
  int n = 0;
  for (int p = 0; path && p < path->nbPoints; p++) n += path->points[p].onCurve == 1;
  return n;
}

// Makes the array as long as the path has points. That is at least one per on-curve point, and the
// surplus goes unread when sampling. Radii 10, 20 on a path of 4 points become 10, 20, 20, 20; a
// shorter path cuts the tail, and an empty one leaves no array.
void blobSplineFitRadii(blobSplineDef *s) {
  int n = s->path ? s->path->nbPoints : 0;
  if (n == s->radiiCount) return;
  float *radii = n > 0 ? (float *)gMallocArray(n, sizeof(float)) : NULL;
  int have = s->radiiCount < n ? s->radiiCount : n;
  if (have > 0) memcpy(radii, s->radii, sizeof(float) * (size_t)have);
  // Read before the old array is freed below; with no radius to repeat, 10 is used.
  float last = s->radiiCount > 0 ? s->radii[s->radiiCount - 1] : 10.0f;
  for (int i = have; i < n; i++) radii[i] = last;
  if (s->radii) gFree(s->radii);
  s->radii = radii;
  s->radiiCount = n;
}

/* Radius k of the on-curve points, 0 past the array. */
static float blobSplineRadius(const blobSplineDef *s, int k) {
  return k >= 0 && k < s->radiiCount ? s->radii[k] : 0.0f;
}

/* The sampled path: points and one radius each (both NULL for none);
   returns the count. */
static int blobSplineSample(const blobSplineDef *s, vector3d **points, float **radii) {
  *points = NULL;
  *radii = NULL;
  const curve3dDef *path = s->path;
  polygon3dDef *poly = path ? curve3dToPolygon3d(path, BLOB_SPLINE_STEPS) : NULL;
  if (!poly) return 0;
  // The loop walks the path in step with the points of the polygon: BLOB_SPLINE_STEPS of them for
  // a curved piece, one for an on-curve point without a curve after it. k counts polygon points, p
  // path points and i on-curve points; if the polygon were built differently, radii would land on
  // the wrong points.
  int m = poly->nbPoints, n = blobSplineOnCount(path), np = path->nbPoints, k = 0, i = 0;
  // The extra element keeps the size above 0 for an empty polygon.
  float *r = (float *)gMallocArray((m + 1), sizeof(float));
  for (int p = 0; p < np && k < m;) {
    if (path->points[p].onCurve != 1) {
      p++;
      continue;
    }
    // The last point of a closed path is followed by the first; in an open path it has no
    // successor, marked by -1.
    int next = p + 1 < np ? p + 1 : path->closed ? 0 : -1;
    // An end point or the start of a straight piece gives a single sample, as the straight line to
    // the next one needs no more.
    if (next < 0 || path->points[next].onCurve == 1) {
      r[k++] = blobSplineRadius(s, i);
      p++;
      i++;
      continue;
    }
    // Mode 1 blends linearly between the two end radii. From 10 to 20, step 0 gives 10 and step 23
    // gives 20, so the full second radius is reached on the last sample of the piece.
    if (s->radiusMode == 1) {
      // On a closed path the last piece ends at the first on-curve point, hence the wrap by n.
      float r0 = blobSplineRadius(s, i), r1 = blobSplineRadius(s, path->closed && n > 0 ? (i + 1) % n : i + 1);
      for (int j = 0; j < BLOB_SPLINE_STEPS && k < m; j++) r[k++] = r0 + (float)j * (r1 - r0) / 23.0f;
    } else {
      // Other modes run a Catmull-Rom cubic through the radii. It takes one neighbour on each side
      // of the piece: a before it, b at its end, g after that.
      int a, b, g;
      if (path->closed && n > 0) {
        a = (i + n - 1) % n;
        b = (i + 1) % n;
        g = (i + 2) % n;
      } else {
        // An open path has no neighbours beyond its ends, so the end radius is repeated. With two
        // on-curve points and i = 0, this gives a = 0, b = 1 and g = 1.
        a = i > 0 ? i - 1 : 0;
        b = i + 1;
        g = i + 2 == n ? i + 1 : i + 2;
      }
      float c = blobSplineRadius(s, a), d = blobSplineRadius(s, i), e = blobSplineRadius(s, b),
            f = blobSplineRadius(s, g), t = 0.0f;
      // At t = 0 the cubic gives d, and it would reach e at t = 1, which is where the next piece
      // begins. For radii 10, 10, 20, 20 the middle at t = 0.5 comes to 10 + 2.5 + 3.75 - 1.25 =
      // 15.
      for (int j = 0; j < BLOB_SPLINE_STEPS && k < m; j++, t += 1.0f / 24.0f)
        r[k++] =
            d + t * (e - c) / 2 + t * t * (2 * c - 5 * d + 4 * e - f) / 2 + t * t * t * (3 * d - c - 3 * e + f) / 2;
    }
    // A curved piece is stored as an on-curve point and two control points, so the next on-curve
    // point lies three further on.
    p += 3;
    i++;
  }
  // Only the k points that received a radius are returned, so both arrays always match. The caller
  // frees both.
  vector3d *pts = (vector3d *)gMallocArray((k + 1), sizeof(vector3d));
  for (int j = 0; j < k; j++) pts[j] = poly->points[j].local;
  freePolygon3d(poly);
  *points = pts;
  *radii = r;
  return k;
}

// Boxing each sample with its radius is enough for the segments between them too, since the radius
// in between is interpolated and cannot leave the box of its two ends.
static void blobSplineExtent(blobComponentDef *c, vector3d *min, vector3d *max) {
  if (c->kind != blobKindSpline) return;
  vector3d *p;
  float *r;
  int m = blobSplineSample((blobSplineDef *)c, &p, &r);
  *min = *max = {0, 0, 0};
  for (int j = 0; j < m; j++) {
    // A negative radius would swap the two corners of the box, so its size is used.
    float a = fabsf(r[j]);
    vector3d lo = {p[j].x - a, p[j].y - a, p[j].z - a}, hi = {p[j].x + a, p[j].y + a, p[j].z + a};
    if (j == 0) {
      *min = lo;
      *max = hi;
    } else {
      vectorMin(min, min, &lo);
      vectorMax(max, max, &hi);
    }
  }
  // Both arrays are null when the path gave no polygon.
  if (p) gFree(p);
  if (r) gFree(r);
}

/* The nearest segment (the first of equal ones; zero-length ones skipped),
   the radius at its foot point, the falloff in the squared distance. */
static float blobSplineEval(blobComponentDef *c, const vector3d *point) {
  if (c->kind != blobKindSpline) return 0.0f;
  blobSplineDef *s = (blobSplineDef *)c;
  vector3d *p;
  float *r;
  // The path is sampled anew for every point evaluated, so the cost of one call grows with the
  // length of the path.
  int m = blobSplineSample(s, &p, &r), best = -1;
  float bestDist = 0.0f;
  vector3d bestFoot = {0, 0, 0};
  for (int j = 0; j + 1 < m; j++) {
    vector3d seg, foot, d;
    // A segment of no length would make the division by len further down a division by zero.
    if (vectorLen(vectorSub(&seg, &p[j + 1], &p[j])) == 0.0f) continue;
    nearestPointOfSegment(&foot, point, &p[j], &p[j + 1]);
    float dist = vectorLen(vectorSub(&d, &foot, point));
    if (best < 0 || dist < bestDist) {
      best = j;
      bestDist = dist;
      bestFoot = foot;
    }
  }
  float value = 0.0f;
  // The interpolated radius never exceeds the larger end radius, so a point beyond both is outside
  // and the rest can be spared.
  if (best >= 0 && (bestDist < r[best] || bestDist < r[best + 1])) {
    vector3d a, b;
    float along = vectorLen(vectorSub(&a, &p[best], &bestFoot)), len = vectorLen(vectorSub(&b, &p[best], &p[best + 1]));
    // The radius at the foot point: with ends 10 and 20 and the foot a quarter of the way along,
    // 12.5. At a distance of 5 the value is then 1 - 25 / 156.25 = 0.84 of the strength.
    float radius = r[best] + (r[best + 1] - r[best]) * along / len;
    // The test also rules out a radius of 0, as the distance is at least 0.
    if (bestDist < radius) value = s->strength * (1.0f - bestDist * bestDist / (radius * radius));
  }
  if (p) gFree(p);
  if (r) gFree(r);
  return value;
}

// Keeps one level only: the arrays of an earlier push are freed and replaced. One radius per path
// point is saved, 0 where the array is too short.
static void blobSplinePush(blobComponentDef *c) {
  if (c->kind != blobKindSpline) return;
  blobSplineDef *s = (blobSplineDef *)c;
  int n = s->path ? s->path->nbPoints : 0;
  if (s->savedPoints) gFree(s->savedPoints);
  if (s->savedRadii) gFree(s->savedRadii);
  s->savedPoints = (vector3d *)gMallocArray((n + 1), sizeof(vector3d));
  s->savedRadii = (float *)gMallocArray((n + 1), sizeof(float));
  for (int i = 0; i < n; i++) {
    s->savedPoints[i] = {s->path->points[i].x, s->path->points[i].y, s->path->points[i].z};
    s->savedRadii[i] = blobSplineRadius(s, i);
  }
  s->nbSaved = n;
}

/* The points of the path placed from the saved ones (within both counts). */
static void blobSplinePlace(blobSplineDef *s, const vector3d *v, const matrix3d *m) {
  int n = s->path ? s->path->nbPoints : 0;
  // Both counts bound the loop because the path may have gained or lost points since the push;
  // points without a saved position stay where they are.
  for (int i = 0; i < n && i < s->nbSaved; i++) {
    vector3d q;
    if (m)
      pointTransform(&q, &s->savedPoints[i], m);
    else
      vectorAdd(&q, &s->savedPoints[i], v);
    s->path->points[i].x = q.x;
    s->path->points[i].y = q.y;
    s->path->points[i].z = q.z;
  }
  // The curve is brought up to date once all points are in place, not after each of them.
  if (s->path) curve3dUpdate(s->path);
}

static void blobSplineTranslate(blobComponentDef *c, const vector3d *v) {
  if (c->kind == blobKindSpline) blobSplinePlace((blobSplineDef *)c, v, NULL);
}

/* Scaling and rotating move the path; the radii stay. */
static void blobSplineTransform(blobComponentDef *c, const matrix3d *m) {
  if (c->kind == blobKindSpline) blobSplinePlace((blobSplineDef *)c, NULL, m);
}

// Restores positions and radii within the counts that both sides have; neither the path nor the
// radius array is resized.
static void blobSplinePop(blobComponentDef *c) {
  if (c->kind != blobKindSpline) return;
  blobSplineDef *s = (blobSplineDef *)c;
  matrix3d unit;
  // The unit matrix writes the saved points back unchanged, and going through blobSplinePlace
  // updates the curve as well.
  blobSplinePlace(s, NULL, matrixSetUnit(&unit));
  for (int i = 0; i < s->nbSaved && i < s->radiiCount; i++) s->radii[i] = s->savedRadii[i];
}

// The path, the radii and the saved arrays all belong to the record.
static void blobSplineFree(blobComponentDef *c) {
  if (c->kind != blobKindSpline) return;
  blobSplineDef *s = (blobSplineDef *)c;
  if (s->savedPoints) gFree(s->savedPoints);
  if (s->savedRadii) gFree(s->savedRadii);
  freeCurve3d(s->path);
  if (s->radii) gFree(s->radii);
  gFree(s);
}

// Declared ahead because the constructor below stores its address, while its body in turn calls
// that constructor.
static blobComponentDef *blobSplineDup(blobComponentDef *c);

// A record with neither path nor radii, for the two callers to fill in. Mode 1, the linear blend
// of radii, is the default.
static blobSplineDef *newBlobSplineRecord(float strength) {
  blobSplineDef *s = (blobSplineDef *)gMalloc((int)sizeof(blobSplineDef));
  memset(s, 0, sizeof(*s));
  s->head = {blobKindSpline, blobSplineExtent,    blobSplineEval,      blobSplinePush,
             blobSplinePop,  blobSplineTranslate, blobSplineTransform, blobSplineTransform,
             blobSplineFree, blobSplineDup,       {0, 0, 0},           {0, 0, 0}};
  s->radiusMode = 1;
  s->strength = strength;
  return s;
}

// The saved state is not copied. As nbSaved is 0 in the copy, moving it does nothing until it has
// had its own push.
static blobComponentDef *blobSplineDup(blobComponentDef *c) {
  if (c->kind != blobKindSpline) return NULL;
  const blobSplineDef *src = (const blobSplineDef *)c;
  blobSplineDef *s = newBlobSplineRecord(src->strength);
  s->radiusMode = src->radiusMode;
  s->path = curve3dDup(src->path);
  s->radiiCount = src->radiiCount;
  if (s->radiiCount > 0) {
    s->radii = (float *)gMallocArray(s->radiiCount, sizeof(float));
    memcpy(s->radii, src->radii, sizeof(float) * (size_t)s->radiiCount);
  }
  // The source may hold more or fewer radii than path points; the copy leaves with one for each.
  blobSplineFitRadii(s);
  return &s->head;
}

// Starts with a usable shape, a straight two-point path from z = -10 to z = 10 whose radius widens
// from 10 to 20. The chunk reader relies on this as the fallback for parts its chunk lacks.
blobComponentDef *newBlobSpline(float strength) {
  blobSplineDef *s = newBlobSplineRecord(strength);
  s->path = newCurve3d(2);
  const float z[2] = {-10.0f, 10.0f};
  for (int i = 0; i < 2; i++) {
    s->path->points[i].z = z[i];
    s->path->points[i].onCurve = 1;
    s->path->points[i].visible = 1;
  }
  curve3dUpdate(s->path);
  s->radiiCount = 2;
  s->radii = (float *)gMallocArray(2, sizeof(float));
  s->radii[0] = 10.0f;
  s->radii[1] = 20.0f;
  return &s->head;
}

// The number of radii that take part in the sampling, which is smaller than radiiCount as soon as
// the path has control points.
int blobGetNumRads(const blobComponentDef *c) {
  if (!c || c->kind != blobKindSpline) return 0;
  return blobSplineOnCount(((const blobSplineDef *)c)->path);
}

// Turns a path point index into a radius index by counting the on-curve points before it. In the
// sequence on, off, off, on, point 3 has radius 1. A control point gets the index of the next
// on-curve point, so 1 and 2 also give 1.
int blobGetNumOn(const blobComponentDef *c, int n) {
  if (!c || c->kind != blobKindSpline) return -1;
  const curve3dDef *path = ((const blobSplineDef *)c)->path;
  if (!path || n < 0 || n >= path->nbPoints) return -1;
  int on = 0;
  for (int p = 0; p < n; p++) on += path->points[p].onCurve == 1;
  return on;
}

/* --- whole blob --- */

blobDef *newBlob(float threshold) {
  blobDef *blob = (blobDef *)gMalloc((int)sizeof(blobDef));
  blob->nbComponents = 0;
  // The first blobAddComponent grows the array from null.
  blob->components = NULL;
  blob->threshold = threshold;
  return blob;
}

void freeBlob(blobDef *blob) {
  if (!blob) return;
  // Each component is released by its own routine, since spline and face records own further
  // memory.
  for (int i = 0; i < blob->nbComponents; i++) blob->components[i]->free(blob->components[i]);
  if (blob->components) gFree(blob->components);
  gFree(blob);
}

// The blob takes ownership of the component. Its box is not computed here, so blobExtent has to
// run before blobFunction can be relied on to see it.
blobDef *blobAddComponent(blobDef *blob, blobComponentDef *component) {
  blob->components =
      (blobComponentDef **)gReallocArray(blob->components, (blob->nbComponents + 1), sizeof(blobComponentDef *));
  blob->components[blob->nbComponents++] = component;
  return blob;
}

blobDef *blobDup(const blobDef *blob) {
  if (!blob) return NULL;
  blobDef *copy = newBlob(blob->threshold);
  for (int i = 0; i < blob->nbComponents; i++) {
    // A component whose dup returns null is left out, so the copy can hold fewer. Face and spline
    // copies come with zero boxes, and the copy needs a blobExtent before it is evaluated.
    blobComponentDef *c = blob->components[i]->dup(blob->components[i]);
    if (c) blobAddComponent(copy, c);
  }
  return copy;
}

// An index out of range changes nothing. The array keeps its size; the next add reallocates it to
// fit the count.
blobDef *blobDelComponent(blobDef *blob, int n) {
  if (n < 0 || n >= blob->nbComponents) return blob;
  blob->components[n]->free(blob->components[n]);
  // Closes the gap and keeps the order: removing number 1 of 5 moves the last 3 pointers down.
  memmove(&blob->components[n], &blob->components[n + 1],
          sizeof(blobComponentDef *) * (size_t)(blob->nbComponents - n - 1));
  blob->nbComponents--;
  return blob;
}

// Besides the joint box, this stores the box of each component, which blobFunction uses to skip
// work. It has to be called again after a component is added, moved or resized, or the field is
// cut off at the old box.
void blobExtent(blobDef *blob, vector3d *min, vector3d *max) {
  *min = *max = {0, 0, 0};
  for (int i = 0; i < blob->nbComponents; i++) {
    blobComponentDef *c = blob->components[i];
    c->extent(c, &c->boxMin, &c->boxMax);
    // The first box replaces the zeros; merging with them would always draw the origin in.
    if (i == 0) {
      *min = c->boxMin;
      *max = c->boxMax;
    } else {
      vectorMin(min, min, &c->boxMin);
      vectorMax(max, max, &c->boxMax);
    }
  }
}

// Relies on the boxes left by the last blobExtent.
float blobFunction(const vector3d *p, const blobDef *blob) {
  float sum = 0.0f;
  for (int i = 0; i < blob->nbComponents; i++) {
    blobComponentDef *c = blob->components[i];
    // More than a shortcut: a face component returns its full strength for any point behind its
    // faces, however far away, and its box is what limits that.
    if (p->x < c->boxMin.x || p->x > c->boxMax.x || p->y < c->boxMin.y || p->y > c->boxMax.y || p->z < c->boxMin.z ||
        p->z > c->boxMax.z)
      continue;
    sum += c->eval(c, p);
  }
  return sum;
}

// Halves the stretch between two points on opposite sides of the threshold. The caller passes the
// value at p1 so that it is not evaluated again.
void blobConverge(vector3d *out, const vector3d *p1, const vector3d *p2, float valueAtP1, const blobDef *blob) {
  /* p1 is the low end unless it is inside (greater than the threshold), as
     the polygonizers test; an end exactly at the threshold is low */
  vector3d lo = *p1, hi = *p2;
  if (valueAtP1 > blob->threshold) {
    lo = *p2;
    hi = *p1;
  }
  for (int i = 1;; i++) {
    vectorAdd(out, &lo, &hi);
    vectorScale(out, 0.5f);
    // The eleventh midpoint is returned without a test. The stretch has by then been halved ten
    // times, so the result lies within 1/2048 of the starting length from a crossing.
    if (i == 11) return;
    float f = blobFunction(out, blob);
    if (f == blob->threshold) return;
    if (f < blob->threshold)
      lo = *out;
    else
      hi = *out;
  }
}

// Forward differences along the three axes, four evaluations in all. Each is the value here minus
// the value one step on, so the normal points to where the field falls, out of the blob: a drop
// from 0.5 to 0.4 along x gives 0.1 for x before normalizing.
void blobNormal(vector3d *out, const vector3d *p, const blobDef *blob, float step) {
  float f0 = blobFunction(p, blob);
  vector3d q = {p->x + step, p->y, p->z};
  out->x = f0 - blobFunction(&q, blob);
  q = {p->x, p->y + step, p->z};
  out->y = f0 - blobFunction(&q, blob);
  q = {p->x, p->y, p->z + step};
  out->z = f0 - blobFunction(&q, blob);
  vectorNorm(out);
}

/* --- shared vertices --- */

void blobInitVertexTable(blobVertexTableDef *table) { memset(table, 0, sizeof(*table)); }

// The table is left as after blobInitVertexTable, so it can be filled again, and freeing it twice
// does no harm.
void blobFreeVertexTable(blobVertexTableDef *table) {
  if (table->vertices) gFree(table->vertices);
  if (table->buckets) gFree(table->buckets);
  if (table->next) gFree(table->next);
  memset(table, 0, sizeof(*table));
}

static uint32_t blobVertexHash(int key0, int key1) {
  // Both keys are packed into one 64-bit number, the casts keeping a negative key1 from spilling
  // its sign into the bits of key0. The high half of the product is returned because the low half
  // depends on key1 alone.
  uint64_t h = ((uint64_t)(uint32_t)key0 << 32 | (uint32_t)key1) * 0x9E3779B97F4A7C15ull;
  return (uint32_t)(h >> 32);
}

// Doubles the capacity, starting at 1024, with two buckets for each vertex. The bucket count thus
// stays a power of two, which the masking with nbBuckets - 1 requires.
static void blobGrowVertexTable(blobVertexTableDef *t) {
  int capacity = t->capacity ? t->capacity * 2 : 1024;
  t->vertices = (blobVertexDef *)gReallocArray(t->vertices, capacity, sizeof(blobVertexDef));
  t->next = (int *)gReallocArray(t->next, capacity, sizeof(int));
  t->capacity = capacity;
  t->nbBuckets = capacity * 2;
  if (t->buckets) gFree(t->buckets);
  t->buckets = (int *)gMallocArray(t->nbBuckets, sizeof(int));
  // Bytes of 0xff make every entry -1, the mark for the end of a chain.
  memset(t->buckets, 0xff, sizeof(int) * (size_t)t->nbBuckets);
  // All chains are linked afresh, because the bucket of a vertex depends on the number of buckets.
  // The vertices keep their indices, so those handed out earlier stay valid.
  for (int i = 0; i < t->nbVertices; i++) {
    uint32_t b = blobVertexHash(t->vertices[i].key0, t->vertices[i].key1) & (uint32_t)(t->nbBuckets - 1);
    t->next[i] = t->buckets[b];
    t->buckets[b] = i;
  }
}

// Finds or creates the vertex of a key pair: 0 with the index of the existing one, or 1 with a new
// index whose position is still zero. The order of the keys matters, so (3, 7) and (7, 3) are two
// vertices.
int blobAddVertex(blobVertexTableDef *t, int key0, int key1, int *index) {
  // An empty table has no buckets to search.
  if (t->nbBuckets) {
    uint32_t b = blobVertexHash(key0, key1) & (uint32_t)(t->nbBuckets - 1);
    for (int i = t->buckets[b]; i >= 0; i = t->next[i])
      if (t->vertices[i].key0 == key0 && t->vertices[i].key1 == key1) {
        *index = i;
        return 0;
      }
  }
  // Growing comes before the bucket is chosen, as it changes their number; this is why the hash is
  // masked again below instead of reusing the one from the search.
  if (t->nbVertices == t->capacity) blobGrowVertexTable(t);
  int i = t->nbVertices++;
  uint32_t b = blobVertexHash(key0, key1) & (uint32_t)(t->nbBuckets - 1);
  t->vertices[i] = {key0, key1, i, {0, 0, 0}};
  // The new vertex goes in front of its chain.
  t->next[i] = t->buckets[b];
  t->buckets[b] = i;
  *index = i;
  return 1;
}

/* --- ".blb" import --- */

/* The next line of at most 1023 characters (longer lines are cut, their
   rest read as further lines, as a line reader of that size does). */
static int blobNextLine(const char *text, size_t length, size_t *pos, char line[1024]) {
  if (*pos >= length) return 0;
  size_t n = 0;
  // The limit of 1023 leaves room for the closing zero. A line of 1500 characters comes out as
  // 1023 and then the rest; the newline, where there is one, stays in the line.
  while (*pos < length && n < 1023) {
    char ch = text[(*pos)++];
    line[n++] = ch;
    if (ch == '\n') break;
  }
  line[n] = 0;
  return 1;
}

/* The next line that is not a comment. */
static int blobNextDataLine(const char *text, size_t length, size_t *pos, char line[1024]) {
  // Only the very first character is tested, so a semicolon after a blank does not make a comment,
  // and empty lines are passed on as data.
  while (blobNextLine(text, length, pos, line))
    if (line[0] != ';') return 1;
  return 0;
}

// The first data line holds the threshold, each further one a sphere. "0.5" followed by "0 0 0 1
// 6" gives the threshold 0.5 and one sphere at the origin with strength 1 and radius 6.
int readBlobText(blobDef *blob, const char *text, size_t length) {
  char line[1024];
  size_t pos = 0;
  if (!blobNextDataLine(text, length, &pos, line)) return 0;
  float threshold = (float)atof(line);
  // atof also gives 0 for text that is no number, so this turns away other kinds of files as well.
  // It comes before the old components are deleted, so a refused text leaves the blob as it was.
  if (threshold == 0.0f) return 0;
  while (blob->nbComponents > 0) blobDelComponent(blob, blob->nbComponents - 1);
  blob->threshold = threshold;
  while (blobNextDataLine(text, length, &pos, line)) {
    float x, y, z, strength, radius;
    // The file has the strength before the radius, the constructor the other way round. Lines
    // without five numbers are skipped, not treated as errors.
    if (sscanf(line, "%g %g %g %g %g", &x, &y, &z, &strength, &radius) != 5) continue;
    vector3d centre = {x, y, z};
    blobAddComponent(blob, newBlobSphere(&centre, radius, strength));
  }
  return 1;
}

int readBlobFile(blobDef *blob, const char *path) {
  FILE *file = openRegularFile(path, NULL);
  if (!file) return 0;
  size_t capacity = 4096, length = 0;
  char *text = (char *)gMalloc((int)capacity);
  size_t got;
  while ((got = fread(text + length, 1, capacity - length, file)) > 0) {
    length += got;
    // The buffer has to grow as soon as it is full: a read of 0 bytes would look like the end of
    // the file.
    if (length == capacity) {
      // The limit also keeps the next size within the int that gRealloc is given.
      if (capacity >= (size_t)1 << 30) break; /* files past 1 GiB are read up to there */
      capacity *= 2;
      text = (char *)gRealloc(text, (int)capacity);
    }
  }
  fclose(file);
  // The text has no closing zero, so its length goes along.
  int ok = readBlobText(blob, text, length);
  gFree(text);
  return ok;
}

/* --- chunks --- */

#define BLOB_SPHERE_PAYLOAD 20
// Seven floats for centre, radii and strength, then the 12 of the matrix: 28 + 48 bytes.
#define BLOB_ELLIPSE_PAYLOAD 76
// Radius and strength, then the 12 floats of the matrix: 8 + 48 bytes. The mesh and shape chunks
// come on top.
#define BLOB_FACE_PAYLOAD 56

/* "ffvalarr": a count and that many floats. */
static int ffvalArrayChunkSize(int count) { return 4 + 4 * count; }

// Three values make a payload of 4 + 12 = 16 bytes.
static int writeFfvalArrayChunk(FILE *file, const float *values, int count) {
  if (!writeChunkHeader(file, "ffvalarr", ffvalArrayChunkSize(count)) || !writeBigInt32(file, count)) return 0;
  for (int i = 0; i < count; i++)
    if (!writeBigFloat(file, values[i])) return 0;
  return 1;
}

/* The count must fit the payload; *values (count floats, NULL for none)
   replaces nothing on failure. */
static int readFfvalArrayChunk(FILE *file, const chunkDef *header, float **values, int *count) {
  int32_t n;
  // The count comes from the file, so it is checked against the bytes left before it sizes an
  // allocation.
  if (header->length < 4 || !readBigInt32(file, &n) || !chunkCountFits(n, 4, header->length - 4, sizeof(float)))
    return 0;
  float *v = n > 0 ? (float *)gMallocArray(n, sizeof(float)) : NULL;
  for (int i = 0; i < n; i++)
    if (!readBigFloat(file, &v[i])) {
      gFree(v);
      return 0;
    }
  *values = v;
  *count = n;
  return 1;
}

// The length goes into the header ahead of the data, so this has to follow write3dBlobSplineChunk
// part by part. The fixed 8 bytes are the mode and the strength; the radii are counted by path
// points, not by radiiCount.
static int blobSplineChunkSize(const blobSplineDef *s) {
  int size = 8;
  if (s->path) size += CHUNK_HEADER + curve3dChunkSize(s->path);
  if (s->path && s->path->nbPoints > 0) size += CHUNK_HEADER + ffvalArrayChunkSize(s->path->nbPoints);
  return size;
}

// Has to agree with what write3dBlobFaceChunk puts out, child by child.
static int blobFaceChunkSize(const blobFaceDef *f) {
  int size = BLOB_FACE_PAYLOAD;
  if (f->mesh) size += CHUNK_HEADER + obj3dChunkSize(f->mesh, NULL);
  if (f->shapes) size += CHUNK_HEADER + shape2dSetChunkSize(f->shapes);
  return size;
}

/* The mesh with its texture maps (no name table), then the shapes. */
static int write3dBlobFaceChunk(FILE *file, const blobFaceDef *f) {
  unsigned char bytes[BLOB_FACE_PAYLOAD];
  putBigFloat(bytes, f->radius);
  putBigFloat(bytes + 4, f->strength);
  // The top three rows of the matrix, row by row: i = 7 is row 1, column 3, stored at byte 36.
  for (int i = 0; i < 12; i++) putBigFloat(bytes + 8 + 4 * i, f->matrix.m[i / 4][i % 4]);
  if (!writeChunkHeader(file, "blobface", blobFaceChunkSize(f)) || fwrite(bytes, 1, sizeof bytes, file) != sizeof bytes)
    return 0;
  if (f->mesh && !write3dObjectChunk(file, f->mesh, NULL)) return 0;
  return !f->shapes || writeShape2dSetChunk(file, f->shapes);
}

/* A mesh read for a face field: the built-in material on every face, no
   texture maps; planes recomputed from the vertices. */
static obj3dDef *readBlobFaceMesh(FILE *file, const chunkDef *child) {
  obj3dDef *mesh = (obj3dDef *)gMalloc((int)sizeof(obj3dDef));
  memset(mesh, 0, sizeof *mesh);
  char **names = NULL;
  listDef *materials = NULL;
  if (!read3dObjectChunk(file, child, mesh, &names, &materials)) {
    gFree(mesh);
    return NULL;
  }
  for (char **n = names; n && *n; n++) gFree(*n);
  if (names) gFree(names);
  for (int i = 0; i < mesh->nbFaces; i++) {
    // Faces are pointed at the built-in material before the list that was read is freed, so none
    // is left holding a freed one.
    mesh->faces[i].material = &defaultMat;
    mesh->faces[i].texture = -1;
  }
  freeRawMaterialList(&materials);
  // The faces no longer refer to a texture at this point. The array and its count are cleared so
  // that freeing the mesh later does not meet the maps again.
  for (int i = 0; i < mesh->nbTextures; i++) freeMidmap(mesh->textures[i]);
  if (mesh->textures) gFree(mesh->textures);
  mesh->textures = NULL;
  mesh->nbTextures = 0;
  initObj3dNormal(mesh);
  return mesh;
}

// Gives 1 with the component, or -1 on failure with everything read so far freed and the component
// not set.
static int read3dBlobFaceChunk(FILE *file, const chunkDef *header, blobComponentDef **component) {
  unsigned char bytes[BLOB_FACE_PAYLOAD];
  if (header->length < BLOB_FACE_PAYLOAD || fread(bytes, 1, sizeof bytes, file) != sizeof bytes) return -1;
  blobFaceDef *f = (blobFaceDef *)newBlobFace(getBigFloat(bytes), getBigFloat(bytes + 4));
  for (int i = 0; i < 12; i++) f->matrix.m[i / 4][i % 4] = getBigFloat(bytes + 8 + 4 * i);
  chunkWalkDef walk;
  int ok = 1;
  chunkWalkBegin(&walk, file, header->length - BLOB_FACE_PAYLOAD);
  while (ok && chunkWalkNext(&walk, &ok)) {
    if (chunkIs(&walk.child, "object3d")) {
      obj3dDef *mesh = readBlobFaceMesh(file, &walk.child);
      ok = mesh != NULL;
      if (ok) {
        // If the chunk holds several meshes the last one stays, and the earlier one is released
        // here.
        freeObj3d(f->mesh);
        f->mesh = mesh;
      }
    } else if (chunkIs(&walk.child, "sha2dset")) {
      // Read into a set of its own and attached only when complete, so a failed read leaves the
      // component fit to be freed below.
      shape2dSetDef *shapes = newShape2dSet();
      ok = readShape2dSetChunk(file, &walk.child, shapes) != NULL;
      if (ok && f->shapes) freeShape2dSet(f->shapes);
      if (ok)
        f->shapes = shapes;
      else
        freeShape2dSet(shapes);
    }
  }
  if (!ok) {
    // Also releases a mesh or shapes already attached by earlier children.
    blobFaceFree(&f->head);
    return -1;
  }
  *component = &f->head;
  return 1;
}

// The payload without its header. A result of 0 marks a kind that is not stored, and both the
// blob's size and its component count depend on that.
int blob3dComponentChunkSize(const blobComponentDef *c) {
  if (c->kind == blobKindSpline) return blobSplineChunkSize((const blobSplineDef *)c);
  if (c->kind == blobKindFace) return blobFaceChunkSize((const blobFaceDef *)c);
  return c->kind == blobKindSphere ? BLOB_SPHERE_PAYLOAD : c->kind == blobKindEllipse ? BLOB_ELLIPSE_PAYLOAD : 0;
}

/* Radii are written one per path point, the missing ones as 0. */
static int write3dBlobSplineChunk(FILE *file, const blobSplineDef *s) {
  if (!writeChunkHeader(file, "blobspli", blobSplineChunkSize(s)) || !writeBigInt32(file, s->radiusMode) ||
      !writeBigFloat(file, s->strength))
    return 0;
  if (!s->path) return 1;
  if (!writeCurve3dChunk(file, s->path)) return 0;
  int n = s->path->nbPoints;
  // An empty path gets no radii chunk, just as blobSplineChunkSize counts none.
  if (n == 0) return 1;
  float *radii = (float *)gMallocArray(n, sizeof(float));
  for (int i = 0; i < n; i++) radii[i] = blobSplineRadius(s, i);
  int ok = writeFfvalArrayChunk(file, radii, n);
  gFree(radii);
  return ok;
}

static int read3dBlobSplineChunk(FILE *file, const chunkDef *header, blobComponentDef **component) {
  int32_t mode;
  float strength;
  if (header->length < 8 || !readBigInt32(file, &mode) || !readBigFloat(file, &strength)) return -1;
  // Starting from the default spline means that a chunk without a curve or without radii keeps the
  // default for that part.
  blobSplineDef *s = (blobSplineDef *)newBlobSpline(strength);
  s->radiusMode = mode;
  int ok = 1;
  chunkWalkDef walk;
  chunkWalkBegin(&walk, file, header->length - 8);
  while (ok && chunkWalkNext(&walk, &ok)) {
    const chunkDef &child = walk.child;
    if (chunkIs(&child, "curve3d ")) {
      // The new curve replaces the old one only after it has been read in full.
      curve3dDef *path = newCurve3d(0);
      if (readCurve3dChunk(file, &child, path)) {
        freeCurve3d(s->path);
        s->path = path;
      } else {
        freeCurve3d(path);
        ok = 0;
      }
    } else if (chunkIs(&child, "ffvalarr")) {
      float *radii = NULL;
      int count = 0;
      if (readFfvalArrayChunk(file, &child, &radii, &count)) {
        if (s->radii) gFree(s->radii);
        s->radii = radii;
        s->radiiCount = count;
      } else {
        ok = 0;
      }
    }
  }
  if (!ok) {
    blobSplineFree(&s->head);
    return -1;
  }
  // The two children may come in either order, so the radii are matched to the path only when both
  // are in.
  blobSplineFitRadii(s);
  *component = &s->head;
  return 1;
}

int write3dBlobComponentChunk(FILE *file, const blobComponentDef *c) {
  // The ellipse has the larger of the two fixed payloads, so one buffer serves the sphere too.
  unsigned char bytes[BLOB_ELLIPSE_PAYLOAD];
  int size = blob3dComponentChunkSize(c);
  if (c->kind == blobKindSphere) {
    const blobSphereDef *s = (const blobSphereDef *)c;
    float v[5] = {s->center.x, s->center.y, s->center.z, s->radius, s->strength};
    for (int i = 0; i < 5; i++) putBigFloat(bytes + 4 * i, v[i]);
    return writeChunkHeader(file, "blobsphr", size) && fwrite(bytes, 1, (size_t)size, file) == (size_t)size;
  }
  if (c->kind == blobKindEllipse) {
    const blobEllipseDef *e = (const blobEllipseDef *)c;
    float v[7] = {e->center.x, e->center.y, e->center.z, e->radii[0], e->radii[1], e->radii[2], e->strength};
    for (int i = 0; i < 7; i++) putBigFloat(bytes + 4 * i, v[i]);
    // The matrix follows the seven floats, hence the offset of 28.
    for (int i = 0; i < 12; i++) putBigFloat(bytes + 28 + 4 * i, e->matrix.m[i / 4][i % 4]);
    return writeChunkHeader(file, "blobelli", size) && fwrite(bytes, 1, (size_t)size, file) == (size_t)size;
  }
  if (c->kind == blobKindSpline) return write3dBlobSplineChunk(file, (const blobSplineDef *)c);
  if (c->kind == blobKindFace) return write3dBlobFaceChunk(file, (const blobFaceDef *)c);
  return 1; /* kinds without a chunk are not stored */
}

// Gives 1 for a component read, 0 for a chunk that is none of the four kinds and -1 for a failed
// read. The 0 lets read3dBlobChunk pass over chunks it does not know.
int read3dBlobComponentChunk(FILE *file, const chunkDef *header, blobComponentDef **component) {
  unsigned char bytes[BLOB_ELLIPSE_PAYLOAD];
  *component = NULL;
  if (chunkIs(header, "blobspli")) return read3dBlobSplineChunk(file, header, component);
  if (chunkIs(header, "blobface")) return read3dBlobFaceChunk(file, header, component);
  int sphere = chunkIs(header, "blobsphr"), ellipse = chunkIs(header, "blobelli");
  if (!sphere && !ellipse) return 0;
  int size = sphere ? BLOB_SPHERE_PAYLOAD : BLOB_ELLIPSE_PAYLOAD;
  // A longer payload is accepted, and only its known front part is read.
  if (header->length < size || fread(bytes, 1, (size_t)size, file) != (size_t)size) return -1;
  vector3d centre = {getBigFloat(bytes), getBigFloat(bytes + 4), getBigFloat(bytes + 8)};
  if (sphere) {
    *component = newBlobSphere(&centre, getBigFloat(bytes + 12), getBigFloat(bytes + 16));
    return 1;
  }
  // The radius of 0 only fills the place until the three stored radii are set below; the strength
  // sits at byte 24, after centre and radii.
  blobEllipseDef *e = (blobEllipseDef *)newBlobEllipse(&centre, 0.0f, getBigFloat(bytes + 24));
  for (int k = 0; k < 3; k++) e->radii[k] = getBigFloat(bytes + 12 + 4 * k);
  for (int i = 0; i < 12; i++) e->matrix.m[i / 4][i % 4] = getBigFloat(bytes + 28 + 4 * i);
  // The constructor made the inverses for radius 0 and a unit matrix, so they are rebuilt from the
  // values read.
  blobEllipseInverse(e);
  *component = &e->head;
  return 1;
}

// The 8 bytes are the threshold and the count. One sphere adds its header and 20 bytes.
int blob3dChunkSize(const blobDef *blob) {
  int size = 8;
  for (int i = 0; i < blob->nbComponents; i++)
    if (blob3dComponentChunkSize(blob->components[i]) > 0)
      size += CHUNK_HEADER + blob3dComponentChunkSize(blob->components[i]);
  return size;
}

int write3dBlobChunk(FILE *file, const blobDef *blob) {
  int stored = 0;
  // Counts the same components that blob3dChunkSize measures, so that the stored count matches the
  // chunks that follow.
  for (int i = 0; i < blob->nbComponents; i++) stored += blob3dComponentChunkSize(blob->components[i]) > 0;
  if (!writeChunkHeader(file, "blob3d  ", blob3dChunkSize(blob)) || !writeBigFloat(file, blob->threshold) ||
      !writeBigInt32(file, stored))
    return 0;
  for (int i = 0; i < blob->nbComponents; i++)
    if (!write3dBlobComponentChunk(file, blob->components[i])) return 0;
  return 1;
}

// The boxes of the components are not stored, so the blob needs a blobExtent before blobFunction
// is used on it.
int read3dBlobChunk(FILE *file, const chunkDef *header, blobDef **result) {
  float threshold;
  int32_t count;
  *result = NULL;
  if (header->length < 8 || !readBigFloat(file, &threshold) || !readBigInt32(file, &count) || count < 0) return 0;
  blobDef *blob = newBlob(threshold);
  int ok = 1;
  chunkWalkDef walk;
  chunkWalkBegin(&walk, file, header->length - 8);
  while (ok && chunkWalkNext(&walk, &ok)) {
    blobComponentDef *c = NULL;
    // Chunks past the stored count are treated as unknown and skipped. Finding fewer components
    // than the count is not an error.
    int got = blob->nbComponents < count ? read3dBlobComponentChunk(file, &walk.child, &c) : 0;
    if (got > 0) blobAddComponent(blob, c);
    ok = got >= 0;
  }
  if (!ok) {
    // Frees the components read so far along with the blob.
    freeBlob(blob);
    return 0;
  }
  *result = blob;
  return 1;
}
