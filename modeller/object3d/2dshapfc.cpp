/* Shapes to polygons, to flat meshes (holes bridged into their outlines)
   and to extruded solids. */
#include "2dshapfc.h"

#include <math.h>
#include <string.h>

#include <algorithm>

#include "3dgeom.h"
#include "zkmem.h"

polygon2dArrayDef *shape2dToPolygons(const shape2dDef *shape, int steps) {
  if (!shape || shape->nbCurves <= 0) return NULL;
  polygon2dArrayDef *array = newPolygon2dArray();
  array->polygons = (polygon2dDef *)gMallocArray(shape->nbCurves, sizeof(polygon2dDef));
  array->nbPolygons = shape->nbCurves;
  for (int i = 0; i < shape->nbCurves; i++) {
    polygon2dDef *flat = curve2dToPolygon2d(shape->curves[i], steps);
    polygon2dDef *dst = &array->polygons[i];
    dst->nbPoints = 0;
    dst->points = NULL;
    if (flat) {
      *dst = *flat; /* the array takes the points over */
      flat->points = NULL;
      freePolygon2d(flat);
    }
  }
  return array;
}

/* One polygon of the shape while its faces are made: positions in the point
   table, in loop order. */
typedef struct {
  const point2dDef *points; /* the point table, shared by all loops */
  int nbIndexes;
  int *indexes;
  int sense; /* +1 an outline (signed area >= 0), -1 a hole */
} shapeLoopDef;

/* The faces made so far, oldest first; each owns its index array. */
typedef struct {
  int nbFaces, capacity;
  int *sizes;
  int **indexes;
} faceListDef;

static void pushFace(faceListDef *list, int *indexes, int size) {
  if (list->nbFaces == list->capacity) {
    list->capacity = list->capacity ? 2 * list->capacity : 8;
    list->sizes = (int *)gReallocArray(list->sizes, list->capacity, sizeof(int));
    list->indexes = (int **)gReallocArray(list->indexes, list->capacity, sizeof(int *));
  }
  list->sizes[list->nbFaces] = size;
  list->indexes[list->nbFaces] = indexes;
  list->nbFaces++;
}

static void pushQuad(faceListDef *list, int a, int b, int c, int d) {
  int *q = (int *)gMallocArray(4, sizeof(int));
  q[0] = a;
  q[1] = b;
  q[2] = c;
  q[3] = d;
  pushFace(list, q, 4);
}

/* Frees the index arrays not handed to a mesh (null entries) and the list. */
static void freeFaceList(faceListDef *list) {
  for (int i = 0; i < list->nbFaces; i++)
    if (list->indexes[i]) gFree(list->indexes[i]);
  if (list->sizes) gFree(list->sizes);
  if (list->indexes) gFree(list->indexes);
}

/* The loop's current points as a polygon, in the caller's scratch record
   (its array grows as needed). */
static const polygon2dDef *loopPolygon(const shapeLoopDef *loop, polygon2dDef *scratch, int *capacity) {
  if (loop->nbIndexes > *capacity) {
    if (scratch->points) gFree(scratch->points);
    *capacity = loop->nbIndexes;
    scratch->points = (point2dDef *)gMallocArray(*capacity, sizeof(point2dDef));
  }
  scratch->nbPoints = loop->nbIndexes;
  for (int i = 0; i < loop->nbIndexes; i++) scratch->points[i] = loop->points[loop->indexes[i]];
  return scratch;
}

/* Everything the bridging of one outline works with. */
typedef struct {
  shapeLoopDef *outline;
  shapeLoopDef **holes; /* the outline's remaining holes, in trial order */
  int nbHoles;
  const polygon2dDef *holePolygons; /* per loop index of the shape */
  const shapeLoopDef *loops;        /* to find a hole's polygon */
  polygon2dDef scratch;             /* the outline's current polygon */
  int scratchCapacity;
  faceListDef *faces;
} bridgeDef;

static const polygon2dDef *holePolygon(const bridgeDef *b, const shapeLoopDef *hole) {
  return &b->holePolygons[hole - b->loops];
}

/* 1 when the segment from outline point p to hole point q crosses neither
   the outline's current polygon nor a hole of the list, the hole it ends on
   included: a bridge running through or along its own hole would cut off a
   quadrilateral over part of that hole. */
static int bridgeFree(const bridgeDef *b, int p, int q) {
  const point2dDef *a = &b->outline->points[p], *c = &b->outline->points[q];
  if (segment2dIntersectPoly(a, c, &b->scratch)) return 0;
  for (int i = 0; i < b->nbHoles; i++)
    if (segment2dIntersectPoly(a, c, holePolygon(b, b->holes[i]))) return 0;
  return 1;
}

static int wrap(int i, int n) { return ((i % n) + n) % n; }

/* 1 when the quadrilateral of table points a, c, d, e, with its bridges
   a-c and e-d, can be cut off as a face: bridges that cross each other
   would give a face that crosses itself, and one holding a point of the
   outline or of another hole would cover a hole (one merged before, or
   that one) or lie outside the outline's edge e-a and face the wrong way.
   The bridges cross no edge, so a point inside tells; a bridge may touch a
   hole at a point, so each is tried. */
static int cutsCleanly(const bridgeDef *b, const shapeLoopDef *own, int a, int c, int d, int e) {
  const point2dDef *t = b->outline->points;
  if (segment2dIntersect(&t[a], &t[c], &t[e], &t[d])) return 0;
  point2dDef corners[4] = {t[a], t[c], t[d], t[e]};
  polygon2dDef quad = {4, corners};
  for (int i = 0; i < b->scratch.nbPoints; i++) {
    const point2dDef *p = &b->scratch.points[i];
    int corner = 0;
    for (int q = 0; q < 4; q++) corner = corner || (p->x == corners[q].x && p->y == corners[q].y);
    if (!corner && pointInPolygon2d(p, &quad)) return 0;
  }
  for (int i = 0; i < b->nbHoles; i++) {
    const shapeLoopDef *hole = b->holes[i];
    for (int k = 0; hole != own && k < hole->nbIndexes; k++)
      if (pointInPolygon2d(&t[hole->indexes[k]], &quad)) return 0;
  }
  return 1;
}

/* Merges hole h into the outline through the bridge outline[j] - h[k] and a
   second bridge beside it; pushes the quadrilateral cut off. 0 when neither
   second bridge is free and cuts cleanly (nothing changes). */
static int bridgeAt(bridgeDef *b, const shapeLoopDef *h, int j, int k) {
  shapeLoopDef *o = b->outline;
  int n = o->nbIndexes, m = h->nbIndexes;
  const int *O = o->indexes, *H = h->indexes;
  if (!bridgeFree(b, O[j], H[k])) return 0;
  int cut, start; /* the outline keeps O[0 .. cut-1], then h from start, then O[cut ..] */
  if (bridgeFree(b, O[wrap(j + 1, n)], H[wrap(k - 1, m)]) &&
      cutsCleanly(b, h, O[j], H[k], H[wrap(k - 1, m)], O[wrap(j + 1, n)])) {
    pushQuad(b->faces, O[j], H[k], H[wrap(k - 1, m)], O[wrap(j + 1, n)]);
    cut = j + 1;
    start = k;
  } else if (bridgeFree(b, O[wrap(j - 1, n)], H[wrap(k + 1, m)]) &&
             cutsCleanly(b, h, O[wrap(j - 1, n)], H[wrap(k + 1, m)], H[k], O[j])) {
    /* tested against the outline as the first choice is: a second bridge
       crossing it would cut off a quadrilateral over the outline's edges
       and leave a loop that crosses itself */
    pushQuad(b->faces, O[wrap(j - 1, n)], H[wrap(k + 1, m)], H[k], O[j]);
    cut = j == 0 ? n : j;
    start = wrap(k + 1, m);
  } else {
    return 0;
  }
  int *merged = (int *)gMallocArray((n + m), sizeof(int));
  memcpy(merged, O, sizeof(int) * (size_t)cut);
  for (int i = 0; i < m; i++) merged[cut + i] = H[wrap(start + i, m)];
  memcpy(merged + cut + m, O + cut, sizeof(int) * (size_t)(n - cut));
  gFree(o->indexes);
  o->indexes = merged;
  o->nbIndexes = n + m;
  loopPolygon(o, &b->scratch, &b->scratchCapacity);
  return 1;
}

static float distance2(const point2dDef *a, const point2dDef *b) {
  float dx = a->x - b->x, dy = a->y - b->y;
  return dx * dx + dy * dy;
}

/* A pair of outline and hole positions tried as a first bridge. */
typedef struct {
  float distance2;
  int j, k;
} bridgePairDef;

/* Joins hole h to the outline at the closest pair of points (the first of
   equal pairs) or, when that is blocked, at each hole point's closest outline
   point, nearest first: a hole not joined stays filled. 0 when none is free. */
static int bridgeHole(bridgeDef *b, const shapeLoopDef *h) {
  const shapeLoopDef *o = b->outline;
  int n = o->nbIndexes, m = h->nbIndexes;
  if (n == 0 || m == 0) return 0;
  bridgePairDef *pairs = (bridgePairDef *)gMallocArray(m, sizeof(bridgePairDef));
  for (int k = 0; k < m; k++) {
    pairs[k].distance2 = INFINITY;
    pairs[k].j = 0;
    pairs[k].k = k;
  }
  int bestJ = 0, bestK = 0;
  float best = INFINITY;
  for (int j = 0; j < n; j++) {
    const point2dDef *p = &o->points[o->indexes[j]];
    for (int k = 0; k < m; k++) {
      float d = distance2(p, &h->points[h->indexes[k]]);
      if (d < pairs[k].distance2) {
        pairs[k].distance2 = d;
        pairs[k].j = j;
      }
      if (d < best) {
        best = d;
        bestJ = j;
        bestK = k;
      }
    }
  }
  int done = bridgeAt(b, h, bestJ, bestK);
  if (!done) {
    std::stable_sort(pairs, pairs + m,
                     [](const bridgePairDef &x, const bridgePairDef &y) { return x.distance2 < y.distance2; });
    for (int i = 0; i < m && !done; i++)
      if (pairs[i].j != bestJ || pairs[i].k != bestK) done = bridgeAt(b, h, pairs[i].j, pairs[i].k);
  }
  gFree(pairs);
  return done;
}

/* Bridges the outline with its holes one by one (always trying the list
   from its head again after a merge) and pushes the merged loop as a face,
   reversed so that it faces -z. Holes that cannot be bridged stay uncut:
   the outline keeps its face rather than losing its whole area to them. */
static void bridgeOutline(bridgeDef *b) {
  loopPolygon(b->outline, &b->scratch, &b->scratchCapacity);
  int merged = 1;
  while (b->nbHoles > 0 && merged) {
    merged = 0;
    for (int i = 0; i < b->nbHoles && !merged; i++) {
      if (bridgeHole(b, b->holes[i])) {
        memmove(&b->holes[i], &b->holes[i + 1], sizeof(shapeLoopDef *) * (size_t)(b->nbHoles - i - 1));
        b->nbHoles--;
        merged = 1;
      }
    }
  }
  shapeLoopDef *o = b->outline;
  int *face = (int *)gMallocArray(o->nbIndexes, sizeof(int));
  for (int i = 0; i < o->nbIndexes; i++) face[i] = o->indexes[o->nbIndexes - 1 - i];
  pushFace(b->faces, face, o->nbIndexes);
}

/* The flattened shape: its polygons, their points in one table, a loop per
   polygon with its sense and signed area. */
typedef struct {
  polygon2dArrayDef *polygons;
  int nbPoints;
  point2dDef *table;
  shapeLoopDef *loops;
  float *areas;
} shapeLoopsDef;

/* Takes the polygons over (none gives 0). */
static int makeLoops(shapeLoopsDef *s, polygon2dArrayDef *polygons) {
  memset(s, 0, sizeof *s);
  s->polygons = polygons;
  if (!s->polygons) return 0;
  int count = s->polygons->nbPolygons;
  for (int i = 0; i < count; i++) s->nbPoints += s->polygons->polygons[i].nbPoints;
  s->table = (point2dDef *)gMallocArray(s->nbPoints, sizeof(point2dDef));
  s->loops = (shapeLoopDef *)gMallocArray(count, sizeof(shapeLoopDef));
  s->areas = (float *)gMallocArray(count, sizeof(float));
  int base = 0;
  for (int i = 0; i < count; i++) {
    const polygon2dDef *p = &s->polygons->polygons[i];
    shapeLoopDef *loop = &s->loops[i];
    if (p->nbPoints > 0) memcpy(s->table + base, p->points, sizeof(point2dDef) * (size_t)p->nbPoints);
    loop->points = s->table;
    loop->nbIndexes = p->nbPoints;
    loop->indexes = p->nbPoints > 0 ? (int *)gMallocArray(p->nbPoints, sizeof(int)) : NULL;
    for (int k = 0; k < p->nbPoints; k++) loop->indexes[k] = base + k;
    vector3d normal;
    polygon2dNormal(p, &normal);
    s->areas[i] = normal.z;
    loop->sense = normal.z >= 0.0f ? 1 : -1;
    base += p->nbPoints;
  }
  return 1;
}

static void freeLoops(shapeLoopsDef *s) {
  if (!s->polygons) return;
  for (int i = 0; i < s->polygons->nbPolygons; i++)
    if (s->loops[i].indexes) gFree(s->loops[i].indexes);
  if (s->table) gFree(s->table);
  gFree(s->loops);
  gFree(s->areas);
  freePolygon2dArray(s->polygons);
}

/* A loop that can bound a face: at least a triangle. */
static int facing(const shapeLoopDef *loop) { return loop->nbIndexes >= 3; }

/* The innermost outline holding the hole's first point (the one of least
   area), -1 when none does. A hole belongs to that outline alone: cut from
   an outline around it as well, its area would be taken away twice. */
static int holeOwner(const shapeLoopsDef *s, int hole) {
  const point2dDef *first = &s->table[s->loops[hole].indexes[0]];
  int owner = -1;
  for (int i = 0; i < s->polygons->nbPolygons; i++) {
    if (s->loops[i].sense < 0 || !facing(&s->loops[i])) continue;
    if (!pointInPolygon2d(first, &s->polygons->polygons[i])) continue;
    if (owner < 0 || s->areas[i] < s->areas[owner]) owner = i;
  }
  return owner;
}

/* The faces of the shape's outlines with their holes bridged in. */
static void makeFaces(shapeLoopsDef *s, faceListDef *faces) {
  int count = s->polygons->nbPolygons;
  int *owners = (int *)gMallocArray(count, sizeof(int));
  for (int i = 0; i < count; i++) owners[i] = s->loops[i].sense < 0 && facing(&s->loops[i]) ? holeOwner(s, i) : -1;

  bridgeDef b;
  memset(&b, 0, sizeof b);
  b.holes = (shapeLoopDef **)gMallocArray(count, sizeof(shapeLoopDef *));
  b.holePolygons = s->polygons->polygons;
  b.loops = s->loops;
  b.faces = faces;
  for (int o = 0; o < count; o++) {
    if (s->loops[o].sense < 0 || !facing(&s->loops[o])) continue;
    b.outline = &s->loops[o];
    b.nbHoles = 0;
    for (int h = count - 1; h >= 0; h--) /* latest polygon first */
      if (owners[h] == o) b.holes[b.nbHoles++] = &s->loops[h];
    bridgeOutline(&b);
  }
  if (b.scratch.points) gFree(b.scratch.points);
  gFree(b.holes);
  gFree(owners);
}

/* A mesh of nbPoints zeroed vertices and nbFaces faces with their defaults. */
static obj3dDef *newMesh(int nbPoints, int nbFaces) {
  obj3dDef *mesh = (obj3dDef *)gMalloc((int)sizeof(obj3dDef));
  memset(mesh, 0, sizeof *mesh);
  mesh->nbPoints = nbPoints;
  if (nbPoints > 0) {
    mesh->points = (point3dDef *)gMallocArray(nbPoints, sizeof(point3dDef));
    memset(mesh->points, 0, sizeof(point3dDef) * (size_t)nbPoints);
  }
  mesh->nbFaces = nbFaces;
  mesh->faces = newFace3d(nbFaces);
  return mesh;
}

static void setPoints(obj3dDef *mesh, int first, const point2dDef *table, int count, float z) {
  for (int i = 0; i < count; i++) {
    vector3d *v = &mesh->points[first + i].local;
    v->x = table[i].x;
    v->y = table[i].y;
    v->z = z;
  }
}

static void setFace(face3dDef *face, int *indexes, int size) {
  face->nbPoints = size;
  face->points = indexes;
}

obj3dDef *polygonsToFacesObj(polygon2dArrayDef *polygons) {
  shapeLoopsDef s;
  if (!makeLoops(&s, polygons)) return NULL;
  faceListDef faces;
  memset(&faces, 0, sizeof faces);
  makeFaces(&s, &faces);

  obj3dDef *mesh = NULL;
  if (faces.nbFaces > 0) {
    mesh = newMesh(s.nbPoints, faces.nbFaces);
    setPoints(mesh, 0, s.table, s.nbPoints, 0.0f);
    for (int i = 0; i < faces.nbFaces; i++) { /* newest first */
      int from = faces.nbFaces - 1 - i;
      setFace(&mesh->faces[i], faces.indexes[from], faces.sizes[from]);
      faces.indexes[from] = NULL;
    }
    initObj3d(mesh);
  }
  freeFaceList(&faces);
  freeLoops(&s);
  return mesh;
}

obj3dDef *shapeToFacesObj(const shape2dDef *shape, int steps, float unused) {
  (void)unused;
  return polygonsToFacesObj(shape2dToPolygons(shape, steps));
}

obj3dDef *shapeToExtrudeObj(const shape2dDef *shape, int steps, float depth) {
  shapeLoopsDef s;
  if (!makeLoops(&s, shape2dToPolygons(shape, steps))) return NULL;
  faceListDef faces;
  memset(&faces, 0, sizeof faces);
  makeFaces(&s, &faces);

  int n = s.nbPoints, f = faces.nbFaces;
  obj3dDef *mesh = NULL;
  if (2 * f + n > 0) {
    float h = fabsf(depth) / 2.0f;
    mesh = newMesh(2 * n, 2 * f + n);
    setPoints(mesh, 0, s.table, n, -h);
    setPoints(mesh, n, s.table, n, h);
    for (int i = 0; i < f; i++) {
      int from = f - 1 - i, size = faces.sizes[from];
      int *back = (int *)gMallocArray(size, sizeof(int));
      for (int k = 0; k < size; k++) back[k] = faces.indexes[from][size - 1 - k] + n;
      setFace(&mesh->faces[i], faces.indexes[from], size);
      setFace(&mesh->faces[f + i], back, size);
      faces.indexes[from] = NULL;
    }
    int next = 2 * f, base = 0;
    for (int p = 0; p < s.polygons->nbPolygons; p++) {
      int count = s.polygons->polygons[p].nbPoints;
      for (int c = 0; c < count; c++) {
        int *q = (int *)gMallocArray(4, sizeof(int));
        int c1 = (c + 1) % count;
        q[0] = c1 + base;
        q[1] = c1 + base + n;
        q[2] = c + base + n;
        q[3] = c + base;
        setFace(&mesh->faces[next++], q, 4);
      }
      base += count;
    }
    initObj3d(mesh);
  }
  freeFaceList(&faces);
  freeLoops(&s);
  return mesh;
}
