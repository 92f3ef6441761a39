/* Convex split, triangulation and re-planarising of faces; faces in 2D. */
#include <math.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "meshface.h"
#include "meshwork.h"
#include "zkmem.h"

/* The two coordinates kept when a face is seen along its normal: the
   largest normal component is dropped (ties to z, then y). */
static void projectionAxes(const vector3d *n, int *u, int *v) {
  float ax = fabsf(n->x), ay = fabsf(n->y), az = fabsf(n->z);
  if (az >= ax && az >= ay) {
    *u = 0;
    *v = 1;
  } else if (ay >= ax && ay >= az) {
    *u = 0;
    *v = 2;
  } else {
    *u = 1;
    *v = 2;
  }
}

typedef struct {
  float x, y;
} flatPointDef;

static flatPointDef flatten(const vector3d *p, int u, int v) {
  flatPointDef f = {vectorVal(p, u), vectorVal(p, v)};
  return f;
}

static int strictlyBetween(float value, float lo, float hi) { return value > lo && value < hi; }

/* Whether the face edge P-Q (vertices ip, iq) meets the diagonal A-B
   (vertices a, b) anywhere but at their ends. */
static int edgeMeetsDiagonal(flatPointDef A, flatPointDef B, flatPointDef P, flatPointDef Q, int a, int b, int ip,
                             int iq) {
  float dx = B.x - A.x, dy = B.y - A.y, ex = Q.x - P.x, ey = Q.y - P.y;
  float den = dx * ey - ex * dy;
  if (den == 0) {
    if ((ip == a && iq == b) || (ip == b && iq == a)) return 1;
    float minX = fminf(A.x, B.x), maxX = fmaxf(A.x, B.x), minY = fminf(A.y, B.y), maxY = fmaxf(A.y, B.y);
    if (dx == 0) return strictlyBetween(P.y, minY, maxY) || strictlyBetween(Q.y, minY, maxY);
    if (dy == 0) return strictlyBetween(P.x, minX, maxX) || strictlyBetween(Q.x, minX, maxX);
    return (strictlyBetween(P.x, minX, maxX) && strictlyBetween(P.y, minY, maxY)) ||
           (strictlyBetween(Q.x, minX, maxX) && strictlyBetween(Q.y, minY, maxY));
  }
  float t = ((A.y - P.y) * ex - (A.x - P.x) * ey) / den;
  float u = ((P.y - A.y) * dx - (P.x - A.x) * dy) / -den;
  return t > 0 && t < 1 && u > 0 && u < 1;
}

int checkEdgeIntersection(const face3dDef *face, const point3dDef *vertices, int a, int b) {
  if (!face || !vertices) return -1;
  const vector3d *pa = &vertices[a].local, *pb = &vertices[b].local, *n = &face->normal.local;
  if (fabsf(vectorDot(n, pa) - face->D) > FACE_PLANE_TOLERANCE ||
      fabsf(vectorDot(n, pb) - face->D) > FACE_PLANE_TOLERANCE)
    return -1;
  int u, v;
  projectionAxes(n, &u, &v);
  flatPointDef A = flatten(pa, u, v), B = flatten(pb, u, v);
  int count = face->nbPoints;
  for (int k = 0; k < count; k++) {
    int ip = face->points[k], iq = face->points[(k + 1) % count];
    if (edgeMeetsDiagonal(A, B, flatten(&vertices[ip].local, u, v), flatten(&vertices[iq].local, u, v), a, b, ip, iq))
      return 0;
  }
  /* the diagonal meets no edge: inside when its midpoint is */
  flatPointDef M = {(A.x + B.x) / 2, (A.y + B.y) / 2};
  int crossings = 0;
  flatPointDef prev = flatten(&vertices[face->points[count - 1]].local, u, v);
  for (int k = 0; k < count; k++) {
    flatPointDef cur = flatten(&vertices[face->points[k]].local, u, v);
    flatPointDef lo = cur.x <= prev.x ? cur : prev, hi = cur.x <= prev.x ? prev : cur;
    if (lo.x < M.x && M.x <= hi.x && (hi.x - lo.x) * (M.y - lo.y) < (M.x - lo.x) * (hi.y - lo.y)) crossings++;
    prev = cur;
  }
  return crossings % 2 ? 1 : 2;
}

/* A face with a texture but no positions is untextured from here on. */
static void dropMissingTexture(face3dDef *face) {
  if (face->texture >= 0 && !face->texturePos) face->texture = -1;
}

void faceAddEdge(face3dDef *face, int i, int j, face3dDef **pieces) {
  int lo = i < j ? i : j, hi = i < j ? j : i, n = face->nbPoints;
  dropMissingTexture(face);
  int *corners = (int *)gMallocArray((n + 1), sizeof(int));
  face3dDef *two = (face3dDef *)gMallocArray(2, sizeof(face3dDef));
  int count = 0;
  for (int k = 0; k <= lo; k++) corners[count++] = k;
  for (int k = hi; k < n; k++) corners[count++] = k;
  faceTakeCorners(&two[0], face, corners, count);
  count = 0;
  for (int k = lo; k <= hi; k++) corners[count++] = k;
  faceTakeCorners(&two[1], face, corners, count);
  gFree(corners);
  *pieces = two;
}

int ptElemSort(const void *p, const void *q) {
  float a = ((const ptElemDef *)p)->distance, b = ((const ptElemDef *)q)->distance;
  if (a == b) return 0;
  return a < b ? 1 : -1;
}

/* The corner cross product (v[i-1] - v[i]) x (v[i] - v[i+1]). */
static void cornerCross(const face3dDef *face, const point3dDef *vertices, int i, vector3d *out) {
  int n = face->nbPoints;
  const vector3d *prev = &vertices[face->points[(i + n - 1) % n]].local;
  const vector3d *cur = &vertices[face->points[i]].local;
  const vector3d *next = &vertices[face->points[(i + 1) % n]].local;
  vector3d in, outward;
  vectorSub(&in, prev, cur);
  vectorSub(&outward, cur, next);
  vectorCross(out, &in, &outward);
}

/* The candidates nearest first, equal distances in the order they came, in
   n log n. A distance that is not a number orders as inserting each
   candidate in turn into a sorted list would: such a candidate goes first,
   the ones after it are sorted among themselves before it. */
static std::vector<ptElemDef> nearestFirst(const std::vector<ptElemDef> &candidates) {
  auto nearer = [](const ptElemDef &a, const ptElemDef &b) { return ptElemSort(&a, &b) > 0; };
  std::vector<ptElemDef> order;
  order.reserve(candidates.size());
  size_t end = candidates.size();
  while (end > 0) {
    size_t start = end;
    while (start > 0 && !std::isnan(candidates[start - 1].distance)) start--;
    size_t sorted = order.size();
    order.insert(order.end(), candidates.begin() + (long)start, candidates.begin() + (long)end);
    std::stable_sort(order.begin() + (long)sorted, order.end(), nearer);
    if (start > 0) order.push_back(candidates[start - 1]);
    end = start > 0 ? start - 1 : 0;
  }
  return order;
}

/* The corner to cut to from reflex corner r: the nearest candidate in front
   of r whose diagonal runs inside the face; -1 when there is none. */
static int cutTarget(const face3dDef *face, const point3dDef *vertices, int r) {
  int n = face->nbPoints;
  const vector3d *vr = &vertices[face->points[r]].local;
  vector3d cr, across, axis;
  cornerCross(face, vertices, r, &cr);
  vectorSub(&across, &vertices[face->points[(r + 1) % n]].local, &vertices[face->points[(r + n - 1) % n]].local);
  vectorCross(&axis, &across, &cr);
  vectorNorm(&axis);
  float d0 = vectorDot(&axis, vr);
  std::vector<ptElemDef> candidates;
  for (int i = 0; i < n; i++) {
    if (i == r) continue;
    const vector3d *vi = &vertices[face->points[i]].local;
    float h = vectorDot(&axis, vi) - d0;
    if (h <= 0) continue;
    vector3d off, along = axis;
    vectorSub(&off, vr, vi);
    vectorScale(&along, h);
    vectorAdd(&off, &off, &along);
    candidates.push_back({i, vectorDot(&off, &off)});
  }
  int target = -1;
  for (const ptElemDef &candidate : nearestFirst(candidates)) {
    if (checkEdgeIntersection(face, vertices, face->points[r], face->points[candidate.index]) == 1) {
      target = candidate.index;
      break;
    }
  }
  return target;
}

/* Cuts the face once, from its first reflex corner to the corner that
   corner sees: 1 with the two pieces in a new array (*two), 0 when the
   face is convex, has no such diagonal, or names one vertex twice. */
static int cutOnce(face3dDef *face, const point3dDef *vertices, face3dDef **two) {
  dropMissingTexture(face);
  int n = face->nbPoints;
  if (n <= 3) return 0;
  const vector3d *v0 = &vertices[face->points[0]].local;
  int f = 1;
  float far = -1;
  for (int i = 1; i < n; i++) {
    vector3d d;
    vectorSub(&d, &vertices[face->points[i]].local, v0);
    float d2 = vectorDot(&d, &d);
    if (d2 > far) {
      far = d2;
      f = i;
    }
  }
  vector3d ref, c;
  cornerCross(face, vertices, f, &ref);
  int r = -1;
  for (int i = 0; i < n && r < 0; i++) {
    if (i == f) continue;
    cornerCross(face, vertices, i, &c);
    if (vectorDot(&c, &ref) < 0) r = i;
  }
  if (r < 0) return 0;
  int target = cutTarget(face, vertices, r);
  if (target < 0) return 0;
  faceAddEdge(face, r, target, two);
  if ((*two)[0].nbPoints < n && (*two)[1].nbPoints < n) return 1;
  /* only a face naming one vertex twice can get here: leave it whole */
  freeFace3d(&(*two)[0]);
  freeFace3d(&(*two)[1]);
  gFree(*two);
  return 0;
}

int faceToConvexFaces(face3dDef *face, const point3dDef *vertices, face3dDef **pieces) {
  *pieces = NULL;
  face3dDef *two;
  if (!cutOnce(face, vertices, &two)) return 0;
  /* the pieces are cut again until each is convex, the first piece's
     pieces before the second's: the pieces waiting are kept last first
     on a stack of their own, and no cut takes a stack frame */
  std::vector<face3dDef> waiting = {two[1], two[0]}, done;
  gFree(two);
  while (!waiting.empty()) {
    face3dDef piece = waiting.back();
    waiting.pop_back();
    if (!cutOnce(&piece, vertices, &two)) {
      done.push_back(piece);
      continue;
    }
    freeFace3d(&piece);
    waiting.push_back(two[1]);
    waiting.push_back(two[0]);
    gFree(two);
  }
  *pieces = (face3dDef *)gMallocArray((long long)done.size(), sizeof(face3dDef));
  memcpy(*pieces, done.data(), sizeof(face3dDef) * done.size());
  return (int)done.size();
}

int meshTakesPieces(const obj3dDef *object, int index) {
  long long n = object->faces[index].nbPoints;
  /* the pieces' own array, the mesh's grown one, and a piece's corners
     (one more than the face's while a diagonal is cut) */
  return gArrayFits(n - 2, sizeof(face3dDef)) && gArrayFits(object->nbFaces + n - 3, sizeof(face3dDef)) &&
         gArrayFits(n + 1, sizeof(int));
}

int concaveFaceToConvexFaces(obj3dDef *object, int index) {
  if (!object || index < 0 || index >= object->nbFaces || object->faces[index].nbPoints <= 3) return 0;
  if (!meshTakesPieces(object, index)) return -1;
  face3dDef *pieces;
  int count = faceToConvexFaces(&object->faces[index], object->points, &pieces);
  if (count <= 0) return 0;
  replace3dFace(object, index, pieces, count, NULL, 0, NULL, 0);
  gFree(pieces);
  return count - 1;
}

obj3dDef *obj3dToConvexFaces(const obj3dDef *object) {
  obj3dDef *copy = dupObj3d(object);
  if (!copy) return NULL;
  for (int i = 0; i < copy->nbFaces; i++) concaveFaceToConvexFaces(copy, i);
  return copy;
}

int faceToTriangles(const point3dDef *vertices, face3dDef *face, int apex, face3dDef **triangles) {
  *triangles = NULL;
  dropMissingTexture(face);
  int n = face->nbPoints;
  if (n < 3) return 0;
  int p = -1;
  for (int i = 0; apex >= 0 && i < n && p < 0; i++)
    if (face->points[i] == apex) p = i;
  if (p < 0) {
    float longest = -1;
    for (int i = 0; i < n; i++)
      for (int j = i + 1; j < n; j++) {
        vector3d d;
        vectorSub(&d, &vertices[face->points[i]].local, &vertices[face->points[j]].local);
        if (vectorDot(&d, &d) > longest) {
          longest = vectorDot(&d, &d);
          p = i;
        }
      }
  }
  face3dDef *out = (face3dDef *)gMallocArray((n - 2), sizeof(face3dDef));
  int count = 0;
  for (int i = 0; i < n; i++) {
    int next = (i + 1) % n;
    if (i == p || next == p) continue;
    int corners[3] = {p, i, next};
    faceTakeCorners(&out[count++], face, corners, 3);
  }
  *triangles = out;
  return count;
}

int faceToPlanarFace(obj3dDef *object, int index) {
  if (!object || index < 0 || index >= object->nbFaces) return 0;
  face3dDef *face = &object->faces[index];
  int n = face->nbPoints;
  if (n < 4) return 0;
  int planar = 1;
  for (int k = 0; k < n && planar; k++)
    if (fabsf(face->D - vectorDot(&face->normal.local, &object->points[face->points[k]].local)) > FACE_PLANE_TOLERANCE)
      planar = 0;
  if (planar) return 0;
  if (!meshTakesPieces(object, index)) return -1;
  face3dDef *triangles;
  int count = faceToTriangles(object->points, face, -1, &triangles);
  replace3dFace(object, index, triangles, count, NULL, 0, NULL, 0);
  gFree(triangles);
  return n - 3;
}

polygon2dDef *faceToPolygon2d(const obj3dDef *object, int index) {
  if (!object || index < 0 || index >= object->nbFaces) return NULL;
  const face3dDef *face = &object->faces[index];
  int n = face->nbPoints;
  polygon2dDef *polygon = newPolygon2d(n);
  if (!polygon) return NULL;
  /* The plane coordinates come straight from the corners' local
     positions. The vertices' view vectors belong to the views, which fill
     them when they draw: reading a face for its texture leaves them alone,
     and so the mesh can be taken const. */
  vector3d u, v;
  vectorOrtho(&face->normal.local, &u);
  vectorNorm(&u);
  vectorCross(&v, &u, &face->normal.local);
  float minX = 0, maxX = 0, minY = 0, maxY = 0;
  for (int k = 0; k < n; k++) {
    const vector3d *p = &object->points[face->points[k]].local;
    point2dDef q = {vectorDot(&v, p), vectorDot(&u, p)};
    polygon->points[k] = q;
    if (k == 0 || q.x < minX) minX = q.x;
    if (k == 0 || q.x > maxX) maxX = q.x;
    if (k == 0 || q.y < minY) minY = q.y;
    if (k == 0 || q.y > maxY) maxY = q.y;
  }
  float size = fmaxf(maxX - minX, maxY - minY);
  for (int k = 0; k < n; k++) {
    /* corners that all coincide have no extent: they all go to the origin */
    polygon->points[k].x = size > 0 ? (polygon->points[k].x - minX) / size : 0;
    polygon->points[k].y = size > 0 ? (polygon->points[k].y - minY) / size : 0;
  }
  return polygon;
}
