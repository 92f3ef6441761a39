/* Lathes, closed lathes, skins and extrusions. */
#include "3dsweep.h"

#include <limits.h>
#include <math.h>
#include <string.h>

#include "2dshapfc.h"
#include "3dobject.h"
#include "buildwork.h"
#include "fixed.h"
#include "meshface.h"
#include "meshwork.h"
#include "workarray.h"
#include "zkmem.h"

/* Squared distances and collapse tests of the lathe's ends. */
#define LATHE_TOLERANCE 0.001f

static int clampSteps(int steps) {
  return steps < SWEEP_MIN_STEPS ? SWEEP_MIN_STEPS : steps > SWEEP_MAX_STEPS ? SWEEP_MAX_STEPS : steps;
}

/* Merges coplanar neighbours across each edge in turn; after a merge the
   edge list has changed and the same place is tried again. */
static void mergePass(obj3dDef *object) {
  for (int i = 0; i < object->nbSegments;) {
    const segmentDef *edge = &object->segments[i];
    int a = meshFaceIndex(object, edge->face1), b = meshFaceIndex(object, edge->face2);
    if (a >= 0 && b >= 0 && a != b && merge3dFaces(object, a, b)) continue;
    i++;
  }
}

/* Vertex normals shared across edges whose faces differ by less than one
   step rounded to the nearest degree. */
static void smoothLathe(obj3dDef *object, int steps) { phongObj3d(object, (steps / 2 + 360) / steps); }

/* The profile of a lathe: the shape's first curve flattened; none when it
   gives fewer than three points. */
static polygon2dDef *latheProfile(const shape2dDef *shape, int subdivision) {
  if (!shape || shape->nbCurves <= 0 || !shape->curves) return NULL;
  polygon2dDef *profile = curve2dToPolygon2d(shape->curves[0], subdivision < 1 ? 1 : subdivision);
  if (profile && profile->nbPoints < 3) {
    freePolygon2d(profile);
    profile = NULL;
  }
  return profile;
}

/* Squared distance of p from the line through the origin along the unit d. */
static float lineDistance2(const point2dDef *p, const point2dDef *d) {
  float t = p->x * d->x + p->y * d->y;
  float x = p->x - d->x * t, y = p->y - d->y * t;
  return x * x + y * y;
}

obj3dDef *build3dRotate(const shape2dDef *shape, int steps, const point2dDef *axis, int subdivision) {
  if (!axis) return NULL;
  point2dDef d = *axis;
  point2dNorm(&d);
  if (d.x == 0 && d.y == 0) return NULL;
  polygon2dDef *profile = latheProfile(shape, subdivision);
  if (!profile) return NULL;
  int a = clampSteps(steps), n = profile->nbPoints;
  const point2dDef *P = profile->points;

  float q0 = lineDistance2(&P[0], &d), q1 = lineDistance2(&P[n - 1], &d);
  int equal = fabsf(q0 - q1) < LATHE_TOLERANCE;
  int pivotFirst = equal || q0 < q1;
  point2dDef pivot = pivotFirst ? P[0] : P[n - 1];
  const point2dDef *other = pivotFirst ? &P[n - 1] : &P[0];
  /* ends equally far from that line may lie on opposite sides of it: the
     other end collapses only when it is on the rotation axis itself */
  point2dDef offset = {other->x - pivot.x, other->y - pivot.y};
  int otherOnAxis = equal && lineDistance2(&offset, &d) < LATHE_TOLERANCE;
  int firstCollapses = pivotFirst || otherOnAxis, lastCollapses = !pivotFirst || otherOnAxis;
  int single = firstCollapses + lastCollapses;
  int64_t vertices = (int64_t)a * (n - single) + single, faces = (int64_t)a * (n - 1);
  if (!buildFits(vertices, faces, 4 * faces)) {
    freePolygon2d(profile);
    return NULL;
  }

  obj3dDef *o = newBuildMesh((int)vertices, 0, (int)faces);
  vector3d axis3 = {d.x, d.y, 0};
  matrix3d turns[SWEEP_MAX_STEPS];
  for (int m = 0; m < a; m++) axeRotate(&axis3, m * 360 / a, &turns[m]);
  int v = 0;
  for (int i = 0; i < n; i++) {
    vector3d p = {P[i].x - pivot.x, P[i].y - pivot.y, 0};
    if ((i == 0 && firstCollapses) || (i == n - 1 && lastCollapses)) {
      o->points[v++].local = p;
      continue;
    }
    for (int m = 0; m < a; m++) vectorTransform(&o->points[v++].local, &p, &turns[m]);
  }

  int L = (int)vertices - 1, R = firstCollapses ? 1 : a;
  face3dDef *f = o->faces;
  for (int m = 0; m < a; m++) {
    int m1 = (m + 1) % a;
    if (firstCollapses)
      buildTriangle(&f[m], 0, 1 + m, 1 + m1);
    else
      buildQuad(&f[m], m1, m, a + m, a + m1);
    face3dDef *last = &f[a * (n - 2) + m];
    if (lastCollapses)
      buildTriangle(last, L, L - a + m1, L - a + m);
    else
      buildQuad(last, L - 2 * a + 1 + m1, L - 2 * a + 1 + m, L - a + 1 + m, L - a + 1 + m1);
    for (int b = 0; b + 4 <= n; b++)
      buildQuad(&f[a + a * b + m], R + a * b + m1, R + a * b + m, R + a * (b + 1) + m, R + a * (b + 1) + m1);
  }
  freePolygon2d(profile);

  buildTurnOutward(o, &axis3);
  buildFinish(o);
  mergePass(o);
  smoothLathe(o, a);
  return o;
}

obj3dDef *build3dClosedRotate(const shape2dDef *shape, int steps, int subdivision) {
  polygon2dDef *profile = latheProfile(shape, subdivision);
  if (!profile) return NULL;
  int a = clampSteps(steps), n = profile->nbPoints;
  const point2dDef *P = profile->points;
  float mx = 0, my = 0;
  for (int i = 0; i < n; i++) {
    mx += P[i].x;
    my += P[i].y;
  }
  mx /= (float)n;
  my /= (float)n;
  int64_t count = (int64_t)a * n;
  if (mx == 0 || !buildFits(count, count, 4 * count)) {
    freePolygon2d(profile);
    return NULL;
  }

  obj3dDef *o = newBuildMesh((int)count, 0, (int)count);
  for (int k = 0; k < a; k++) {
    int theta = k * 360 / a;
    float c = floatCos(theta), s = floatSin(theta);
    for (int i = 0; i < n; i++) {
      /* the profile's copy turned from facing -y onto the step's tangent:
         a half turn (a mirror about the mean x) when mx > 0 */
      float rho = mx > 0 ? 2 * mx - P[i].x : P[i].x;
      o->points[k * n + i].local = {rho * c, rho * s, P[i].y - my};
    }
  }
  for (int k = 0; k < a; k++) {
    int k1 = (k + 1) % a;
    for (int i = 0; i < n; i++) {
      int i1 = (i + 1) % n;
      buildQuad(&o->faces[k * n + i], k * n + i, k * n + i1, k1 * n + i1, k1 * n + i);
    }
  }
  freePolygon2d(profile);

  const vector3d zAxis = {0, 0, 1};
  buildTurnOutward(o, &zAxis);
  buildFinish(o);
  mergePass(o);
  smoothLathe(o, a);
  return o;
}

/* --- skins and extrusions --- */

/* The outline of a skin or extrusion: its polygons in order (not owned)
   and the total of their points. */
typedef struct {
  int nbLoops;
  const polygon2dDef **loops; /* owned array */
  int nbPoints;
} loopSetDef;

static int loopSize(const polygon2dDef *loop) { return loop->nbPoints > 0 && loop->points ? loop->nbPoints : 0; }

/* 0 when the points add up beyond an int. */
static int loopSetInit(loopSetDef *set, int count, const polygon2dDef *const *polygons) {
  set->nbLoops = count;
  set->loops = (const polygon2dDef **)gMallocArray(count, sizeof(polygon2dDef *));
  int64_t total = 0;
  for (int i = 0; i < count; i++) {
    set->loops[i] = polygons[i];
    total += loopSize(polygons[i]);
  }
  set->nbPoints = total <= INT32_MAX ? (int)total : 0;
  return total <= INT32_MAX;
}

static int loopSetFromArray(loopSetDef *set, const polygon2dArrayDef *array) {
  const polygon2dDef **pointers = (const polygon2dDef **)gMallocArray(array->nbPolygons, sizeof(polygon2dDef *));
  for (int i = 0; i < array->nbPolygons; i++) pointers[i] = &array->polygons[i];
  int fits = loopSetInit(set, array->nbPolygons, pointers);
  gFree(pointers);
  return fits;
}

static void loopSetFree(loopSetDef *set) {
  if (set->loops) gFree(set->loops);
  set->loops = NULL;
}

/* A loop of a single point would give faces of repeated corners. */
static int loopHasSides(const polygon2dDef *loop) { return loopSize(loop) >= 2; }

/* Side quadrangles per path step. */
static int64_t sideCount(const loopSetDef *set) {
  int64_t sides = 0;
  for (int l = 0; l < set->nbLoops; l++)
    if (loopHasSides(set->loops[l])) sides += loopSize(set->loops[l]);
  return sides;
}

/* The turn of an outline point whose direction back along the outline is
   b (unit or zero): arccos b.x to the nearest degree, counted the other way
   round when b.y < 0; 90 for a zero b. */
static int outlineTurn(point2dDef b) {
  float x = b.x > 1 ? 1 : b.x < -1 ? -1 : b.x;
  int angle = (int)(floatArcCos(x) + 0.5f);
  if (angle != 0 && b.y < 0) angle = 360 - angle;
  return angle % 360;
}

static point2dDef unit(float x, float y) {
  point2dDef v = {x, y};
  point2dNorm(&v);
  return v;
}

/* Each outline point's turn: the skin takes the bisector of the unit
   directions to its neighbours, the bare-polygon skin the chord between
   them. A new array of set->nbPoints turns. */
static int *outlineTurns(const loopSetDef *set, int chord) {
  int *turns = (int *)gMallocArray((set->nbPoints > 0 ? set->nbPoints : 1), sizeof(int));
  int j = 0;
  for (int l = 0; l < set->nbLoops; l++) {
    const polygon2dDef *loop = set->loops[l];
    int c = loopSize(loop);
    for (int u = 0; u < c; u++, j++) {
      const point2dDef *p = &loop->points[u], *prev = &loop->points[(u + c - 1) % c],
                       *next = &loop->points[(u + 1) % c];
      point2dDef b;
      if (chord) {
        b = unit((prev->x - next->x) / 2, (prev->y - next->y) / 2);
      } else {
        point2dDef e1 = unit(p->x - next->x, p->y - next->y), e0 = unit(prev->x - p->x, prev->y - p->y);
        b = unit(e0.x + e1.x, e0.y + e1.y);
      }
      turns[j] = outlineTurn(b);
    }
  }
  return turns;
}

/* The side quadrangles of every step and loop into faces from first on;
   extrusion order starts each quadrangle at its forward corner (the same
   sense of rotation). Returns the next free place. */
static int sweepSides(obj3dDef *o, int first, const loopSetDef *set, int steps, int extrusionOrder) {
  int Vs = set->nbPoints, f = first;
  for (int p = 0; p + 1 < steps; p++) {
    int o0 = 0;
    for (int l = 0; l < set->nbLoops; l++) {
      const polygon2dDef *loop = set->loops[l];
      int c = loopSize(loop);
      for (int u = 0; loopHasSides(loop) && u < c; u++) {
        int u1 = (u + 1) % c;
        int a = p * Vs + o0 + u, b = p * Vs + o0 + u1, cc = (p + 1) * Vs + o0 + u1, d = (p + 1) * Vs + o0 + u;
        if (extrusionOrder)
          buildQuad(&o->faces[f++], b, cc, d, a);
        else
          buildQuad(&o->faces[f++], a, b, cc, d);
      }
      o0 += c;
    }
  }
  return f;
}

/* Copies of the shape's faces into places first ..; reversed, with shift
   added to every corner, for an end cap. Returns the next free place. */
static int sweepCap(obj3dDef *o, int first, const obj3dDef *caps, int shift, int reversed) {
  for (int i = 0; i < caps->nbFaces; i++) {
    const face3dDef *face = &caps->faces[i];
    face3dDef *copy = &o->faces[first + i];
    buildFace(copy, face->nbPoints);
    for (int k = 0; k < face->nbPoints; k++)
      copy->points[k] = shift + face->points[reversed ? face->nbPoints - 1 - k : k];
  }
  return first + caps->nbFaces;
}

static int64_t capCorners(const obj3dDef *caps) {
  int64_t corners = 0;
  for (int i = 0; caps && i < caps->nbFaces; i++) corners += caps->faces[i].nbPoints;
  return corners;
}

/* The skin of the loops along the path: caps (the shape's faces) when
   given and asked. None when the mesh would not fit. */
static obj3dDef *skinMesh(const loopSetDef *set, const polygon3dDef *path, int chord, const obj3dDef *caps,
                          int startCap, int endCap) {
  int N = path->nbPoints, Vs = set->nbPoints;
  int nbCaps = caps ? (startCap != 0) + (endCap != 0) : 0;
  int F = caps ? caps->nbFaces : 0;
  int64_t vertices = (int64_t)N * Vs, sides = (int64_t)(N - 1) * sideCount(set);
  int64_t faces = sides + (int64_t)nbCaps * F;
  if (Vs <= 0 || !buildFits(vertices, faces, 4 * sides + nbCaps * capCorners(caps))) return NULL;

  obj3dDef *o = newBuildMesh((int)vertices, 0, (int)faces);
  int *turns = outlineTurns(set, chord);
  const vector3d *q0 = &path->points[0].local;
  int j = 0;
  for (int l = 0; l < set->nbLoops; l++) {
    const polygon2dDef *loop = set->loops[l];
    for (int u = 0; u < loopSize(loop); u++, j++) {
      /* the path turned about the vertical through its first point */
      float c = floatCos(turns[j]), s = floatSin(turns[j]);
      for (int p = 0; p < N; p++) {
        const vector3d *q = &path->points[p].local;
        float dx = q->x - q0->x, dy = q->y - q0->y;
        o->points[p * Vs + j].local = {loop->points[u].x + dx * c - dy * s, loop->points[u].y + dx * s + dy * c, q->z};
      }
    }
  }
  gFree(turns);

  int f = 0;
  if (caps && startCap) f = sweepCap(o, f, caps, 0, 0);
  f = sweepSides(o, f, set, N, 0);
  if (caps && endCap) sweepCap(o, f, caps, (N - 1) * Vs, 1);
  const vector3d zAxis = {0, 0, 1};
  buildTurnOutward(o, &zAxis);
  return buildFinish(o);
}

/* A path polygon of at least two points, or none. */
static polygon3dDef *pathPolygon(const curve3dDef *path, int subdivision) {
  polygon3dDef *line = path ? curve3dToPolygon3d(path, subdivision) : NULL;
  if (line && line->nbPoints < 2) {
    freePolygon3d(line);
    line = NULL;
  }
  return line;
}

obj3dDef *build3dSkin(const shape2dDef *shape, const curve3dDef *path, int shapeSubdivision, int pathSubdivision,
                      int startCap, int endCap) {
  polygon3dDef *line = pathPolygon(path, pathSubdivision);
  polygon2dArrayDef *polygons = line ? shape2dToPolygons(shape, shapeSubdivision) : NULL;
  obj3dDef *caps = polygons && (startCap || endCap) ? shapeToFacesObj(shape, shapeSubdivision, 0) : NULL;
  obj3dDef *o = NULL;
  loopSetDef set = {0, NULL, 0};
  if (polygons && (caps || !(startCap || endCap)) && loopSetFromArray(&set, polygons) &&
      (!caps || caps->nbPoints == set.nbPoints))
    o = skinMesh(&set, line, 0, caps, startCap, endCap);
  loopSetFree(&set);
  freeObj3d(caps);
  freePolygon2dArray(polygons);
  freePolygon3d(line);
  return o;
}

obj3dDef *build3dSkin2(int count, const polygon2dDef *const *polygons, const polygon3dDef *path) {
  if (count <= 0 || count > INT_MAX / (int)sizeof(polygon2dDef *) || !polygons || !path || path->nbPoints < 2 ||
      !path->points)
    return NULL;
  for (int i = 0; i < count; i++)
    if (!polygons[i]) return NULL;
  loopSetDef set;
  obj3dDef *o = loopSetInit(&set, count, polygons) ? skinMesh(&set, path, 1, NULL, 0, 0) : NULL;
  loopSetFree(&set);
  return o;
}

/* The extrusion's direction at each path point: towards the next point at
   the start, from the previous one at the end, between the neighbours
   elsewhere; a zero direction (repeated points) takes the one before it,
   or at the start the first that is not zero. 0 when every one is zero. */
static int pathDirections(const polygon3dDef *line, vector3d *directions) {
  int N = line->nbPoints, firstSet = -1;
  for (int p = 0; p < N; p++) {
    const vector3d *from = &line->points[p > 0 ? p - 1 : 0].local;
    const vector3d *to = &line->points[p < N - 1 ? p + 1 : N - 1].local;
    vectorSub(&directions[p], to, from);
    vectorNorm(&directions[p]);
    if (firstSet < 0 && vectorLen(&directions[p]) > 0) firstSet = p;
  }
  if (firstSet < 0) return 0;
  for (int p = 0; p < N; p++)
    if (p < firstSet)
      directions[p] = directions[firstSet];
    else if (vectorLen(&directions[p]) == 0)
      directions[p] = directions[p - 1];
  return 1;
}

static obj3dDef *extrudeMesh(const loopSetDef *set, const polygon3dDef *line, const obj3dDef *caps, int convex) {
  int N = line->nbPoints, Vs = set->nbPoints, F = caps->nbFaces;
  int64_t vertices = (int64_t)N * Vs, sides = (int64_t)(N - 1) * sideCount(set);
  if (Vs <= 0 || Vs != caps->nbPoints || !buildFits(vertices, sides + 2 * F, 4 * sides + 2 * capCorners(caps)))
    return NULL;
  workArray<vector3d> directions(N);
  if (!pathDirections(line, directions.get())) return NULL;

  obj3dDef *o = newBuildMesh((int)vertices, 0, (int)(sides + 2 * F));
  const vector3d origin = {0, 0, 0}, zAxis = {0, 0, 1};
  for (int p = 0; p < N; p++) {
    matrix3d m;
    getMatchMatrix(&origin, &zAxis, &line->points[p].local, &directions[p], &m);
    for (int j = 0; j < Vs; j++) pointTransform(&o->points[p * Vs + j].local, &caps->points[j].local, &m);
  }

  int f = sweepCap(o, 0, caps, 0, 0);
  f = sweepSides(o, f, set, N, 1);
  sweepCap(o, f, caps, (N - 1) * Vs, 1);
  buildFinish(o);

  if (convex) {
    for (int i = 0, at = 0; i < F; i++) {
      int added = concaveFaceToConvexFaces(o, at); /* -1: the face stays whole */
      at += 1 + (added > 0 ? added : 0);
    }
    int endCap = o->nbFaces - F;
    for (int i = F - 1; i >= 0; i--) concaveFaceToConvexFaces(o, endCap + i);
  }
  return o;
}

obj3dDef *build3dExtrude(const shape2dDef *shape, const curve3dDef *path, int convex, int shapeSubdivision,
                         int pathSubdivision) {
  polygon3dDef *line = pathPolygon(path, pathSubdivision);
  obj3dDef *caps = line ? shapeToFacesObj(shape, shapeSubdivision, 0) : NULL;
  polygon2dArrayDef *polygons = caps ? shape2dToPolygons(shape, shapeSubdivision) : NULL;
  obj3dDef *o = NULL;
  loopSetDef set = {0, NULL, 0};
  if (polygons && loopSetFromArray(&set, polygons)) o = extrudeMesh(&set, line, caps, convex);
  loopSetFree(&set);
  freePolygon2dArray(polygons);
  freeObj3d(caps);
  freePolygon3d(line);
  return o;
}
