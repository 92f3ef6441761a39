/* Decimation by edge collapse over an adjacency structure of compact
   triangles, with a queue of vertex costs. */
#include "3ddecima.h"

#include <math.h>
#include <stdint.h>
#include <string.h>

#include "3dface.h"
#include "meshface.h"
#include "meshwork.h"
#include "zkmem.h"

/* A list of indexes held in the structure's pool, in room places from at,
   the oldest entry first: a list is read from its newest entry (its last)
   to its oldest, the order in which entries pushed at the front would come. */
typedef struct {
  int at, count, room;
} linkListDef;

/* All that costing and collapsing read of a vertex, on one cache line
   (the array is placed on a line's start): a collapse reads every field of
   each of its neighbours, so each neighbour costs one line rather than one
   in each of several arrays. A vertex that went keeps no room for its
   lists: that is how it is known. */
typedef struct {
  linkListDef faces; /* the triangles using the vertex, once per corner */
  linkListDef edges; /* the edges ending at it */
  float cost;        /* -1: may not go */
  int collapseEdge;  /* -1 when it has no edge */
  vector3d position; /* local; it never moves */
  int mark;          /* the last pass that marked it */
  int queuePlace;    /* its place in the queue, -1 when out */
} __attribute__((aligned(64))) linkVertexDef;

/* A triangle as collapses read it, in 16 bytes: its corners and its look
   (lookOf). Its normal, its plane's distance and where it comes from are
   kept apart. */
typedef struct {
  int corners[3];
  short look;
  unsigned char gone;
} linkFaceDef;

/* Where a triangle comes from, read only to compare textured triangles
   and to make the result: the source face and the place in that face's
   fan (corners 0, fan, fan + 1). */
typedef struct {
  int from, fan;
} linkFaceSourceDef;

/* An edge: its ends (smaller first until a collapse renames one), its
   triangles (the same one twice on a border), whether the surface may fold
   across it (two live triangles that look alike), and its length. */
typedef struct {
  int p1, p2;
  int face1, face2;
  float length;
  unsigned char foldable, gone;
} linkEdgeDef;

/* A triangle's plane, where costing reads its normal: sixteen bytes, so
   that a plane never straddles two cache lines. */
typedef struct {
  vector3d n;
  float distance;
} linkNormalDef;

/* A vertex in the queue: the bits of the cost it is queued at above its
   index. Queued costs are never negative (nor -0), and the bits of such
   floats order as their values do, a not-a-number after every number, so
   one comparison of keys orders by (cost, index). */
typedef unsigned long long queueKeyDef;

/* The heap's arity: a node's children fill one cache line. */
#define QUEUE_ARITY 8

/* The structure works on the source mesh's faces fanned into triangles from
   their first corners, kept compact: corners, planes and edges are its
   own, and the mesh is made from them when the work is done. What a
   collapse, which costs the vertices around it, reads of each vertex,
   triangle and edge is one small record, what it reads less often kept
   apart, so that it touches few cache lines. */
struct linkObj3dDef {
  const obj3dDef *source; /* the faces the triangles come from */
  obj3dDef *mesh;         /* the mesh to replace on release; none inside a decimation */
  int nbVertices, liveVertices, nbTriangles, nbEdges, edgeRoom;
  linkVertexDef *vertices; /* on a cache line's start, in verticesBlock */
  void *verticesBlock;
  linkFaceDef *faces;
  linkNormalDef *normals; /* the triangles' planes */
  linkFaceSourceDef *sources;
  linkEdgeDef *edges;
  /* the lists' entries, each vertex's two lists side by side, placed in
     poolBlock on a cache line's start; a list that outgrows its room moves
     to the end with twice the room */
  int *pool;
  void *poolBlock;
  int poolUsed, poolRoom;
  int freeBlocks[31]; /* by class (roomClass), the first free block; -1 for none */
  /* the vertices that may go, an 8-ary min-heap on their keys, placed in
     queueBlock so that the children of every node share one cache line:
     every vertex has its own key, so that the order it gives them does not
     depend on the heap's shape */
  queueKeyDef *queue;
  void *queueBlock;
  int queueCount;
  int markPass;
  int *again, againRoom; /* the vertices a collapse costs again */
  /* the normals of the fan of the vertex being costed, all x, then all y,
     then all z, fanRoom apart */
  float *fanNormals;
  int fanPadded, fanRoom;
  int wideLanes; /* 1 when costing works in eight lanes */
};

static void *zeroed(int size) {
  void *block = gMalloc(size > 0 ? size : 1);
  memset(block, 0, (size_t)(size > 0 ? size : 1));
  return block;
}

/* --- lists --- */

/* The first cache line's start in block. */
static void *lineStart(void *block) { return (void *)(((uintptr_t)block + 63) & ~(uintptr_t)63); }

/* Room for room entries at the end of the pool: their place. The pool
   keeps its place in its block when the block is resized (it may then no
   longer start a line, which costs a little speed and nothing else). */
static int poolTake(linkObj3dDef *link, int room) {
  if (link->poolUsed + room > link->poolRoom) {
    while (link->poolUsed + room > link->poolRoom) link->poolRoom *= 2;
    ptrdiff_t at = (char *)link->pool - (char *)link->poolBlock;
    link->poolBlock = gRealloc(link->poolBlock, (int)sizeof(int) * link->poolRoom + 64);
    link->pool = (int *)((char *)link->poolBlock + at);
  }
  link->poolUsed += room;
  return link->poolUsed - room;
}

/* The class of a free block of room places: the largest k with 2^k <= room. */
static int roomClass(int room) {
  int k = 0;
  while (k < 30 && (2 << k) <= room) k++;
  return k;
}

/* Keeps a list's block for reuse: a free block holds the next free block
   of its class and its room. Blocks too small to hold both are dropped. */
static void poolGive(linkObj3dDef *link, int at, int room) {
  if (room < 2) return;
  int k = roomClass(room);
  link->pool[at] = link->freeBlocks[k];
  link->pool[at + 1] = room;
  link->freeBlocks[k] = at;
}

/* Makes room in the list for at least extra more entries, in a block of
   twice the room or more: a free one when there is one, its old block
   given back. */
static void listReserve(linkObj3dDef *link, linkListDef *list, int extra) {
  if (list->count + extra <= list->room) return;
  int k = 2;
  while ((1 << k) < 2 * list->room || (1 << k) < list->count + extra) k++;
  int at, room;
  if (link->freeBlocks[k] >= 0) {
    at = link->freeBlocks[k];
    room = link->pool[at + 1];
    link->freeBlocks[k] = link->pool[at];
  } else {
    room = 1 << k;
    at = poolTake(link, room);
  }
  memcpy(link->pool + at, link->pool + list->at, sizeof(int) * (size_t)list->count);
  poolGive(link, list->at, list->room);
  list->at = at;
  list->room = room;
}

/* Pushes item onto the front of the list (it becomes the newest). */
static void pushItem(linkObj3dDef *link, linkListDef *list, int item) {
  listReserve(link, list, 1);
  link->pool[list->at + list->count++] = item;
}

/* Takes every entry holding item out of the list, the others keeping
   their order. */
static void removeItem(linkObj3dDef *link, linkListDef *list, int item) {
  int *items = link->pool + list->at, count = list->count, kept = 0;
  while (kept < count && items[kept] != item) kept++;
  for (int i = kept + 1; i < count; i++)
    if (items[i] != item) items[kept++] = items[i];
  list->count = kept;
}

/* Pushes every entry of from onto the front of to, from from's newest to
   its oldest (they end up reversed there), and empties from. */
static void pushAll(linkObj3dDef *link, linkListDef *from, linkListDef *to) {
  listReserve(link, to, from->count);
  const int *items = link->pool + from->at;
  int *out = link->pool + to->at + to->count;
  for (int i = from->count - 1; i >= 0; i--) *out++ = items[i];
  to->count += from->count;
  from->count = 0;
}

/* --- the queue --- */

static queueKeyDef queueKey(float cost, int vertex) {
  unsigned bits;
  memcpy(&bits, &cost, sizeof bits);
  return (queueKeyDef)bits << 32 | (unsigned)vertex;
}

static int queueVertex(queueKeyDef key) { return (int)(unsigned)key; }

static void queueSet(linkObj3dDef *link, int at, queueKeyDef key) {
  link->queue[at] = key;
  link->vertices[queueVertex(key)].queuePlace = at;
}

/* Puts the key at place at, or below it where the heap order moves it. */
static inline void queueSiftDown(linkObj3dDef *link, int at, queueKeyDef key) {
  const queueKeyDef *queue = link->queue;
  for (;;) {
    int first = QUEUE_ARITY * at + 1, child = first;
    if (first >= link->queueCount) break;
    int last = first + QUEUE_ARITY < link->queueCount ? first + QUEUE_ARITY : link->queueCount;
    queueKeyDef least = queue[first];
    for (int c = first + 1; c < last; c++) {
      child = queue[c] < least ? c : child;
      least = queue[c] < least ? queue[c] : least;
    }
    if (least > key) break;
    queueSet(link, at, least);
    at = child;
  }
  queueSet(link, at, key);
}

/* Puts the key at place at, or where the heap order moves it from there. */
static void queueSift(linkObj3dDef *link, int at, queueKeyDef key) {
  queueKeyDef *queue = link->queue;
  while (at > 0 && key < queue[(at - 1) / QUEUE_ARITY]) {
    queueSet(link, at, queue[(at - 1) / QUEUE_ARITY]);
    at = (at - 1) / QUEUE_ARITY;
  }
  queueSiftDown(link, at, key);
}

/* Queues every vertex that may go, all out of the queue before, building
   the heap from the bottom up: as every key is unique, the order it gives
   is the one queueing them one by one would. */
static void queueAll(linkObj3dDef *link) {
  for (int v = 0; v < link->nbVertices; v++)
    if (link->vertices[v].cost >= 0) link->queue[link->queueCount++] = queueKey(link->vertices[v].cost, v);
  for (int at = link->queueCount - 1; at >= 0; at--) queueSet(link, at, link->queue[at]);
  for (int at = (link->queueCount - 2) / QUEUE_ARITY; at >= 0 && link->queueCount > 1; at--)
    queueSiftDown(link, at, link->queue[at]);
}

static void queueRemove(linkObj3dDef *link, int v) {
  int at = link->vertices[v].queuePlace;
  if (at < 0) return;
  link->vertices[v].queuePlace = -1;
  queueKeyDef last = link->queue[--link->queueCount];
  if (at < link->queueCount) queueSift(link, at, last);
}

/* Queues the vertex at its cost, or takes it out when it may not go. */
static void queueUpdate(linkObj3dDef *link, int v) {
  float cost = link->vertices[v].cost;
  if (cost < 0) {
    queueRemove(link, v);
    return;
  }
  queueKeyDef key = queueKey(cost, v);
  int at = link->vertices[v].queuePlace;
  if (at >= 0 && link->queue[at] == key) return; /* already in place */
  queueSift(link, at < 0 ? link->queueCount++ : at, key);
}

/* 1 when the vertex went in a collapse: it alone has no room for its
   lists. */
static int vertexGone(const linkObj3dDef *link, int v) { return link->vertices[v].faces.room == 0; }

/* --- triangles --- */

int edgeCostHasVertex(const face3dDef *face, int vertex) {
  for (int k = 0; k < face->nbPoints; k++)
    if (face->points[k] == vertex) return 1;
  return 0;
}

static int triangleHolds(const linkObj3dDef *link, int f, int v) {
  const int *c = link->faces[f].corners;
  return c[0] == v || c[1] == v || c[2] == v;
}

/* The source face's corner positions that triangle f takes, in order. */
static void fanCorners(const linkObj3dDef *link, int f, int corners[3]) {
  corners[0] = 0;
  corners[1] = link->sources[f].fan;
  corners[2] = link->sources[f].fan + 1;
}

/* What face3dCompatibles compares of an untextured face: its drawing
   function and, for flat and Phong faces, its shading. */
typedef struct {
  draw3dFaceFunc drawFunc;
  int red, green, blue, ambient, diffuse, thirdLevel;
} lookDef;

/* Fewer distinct looks than this are numbered; faces of further looks are
   compared as records. */
#define LOOKS_MAX 64

/* A number for the face's look, the same for two untextured faces exactly
   when face3dCompatibles finds them alike, so that costing compares
   numbers instead of reading the mesh's faces; -1 for a textured face,
   whose texture positions must be compared, or when looks is full. looks
   holds *count looks met so far. */
static int lookOf(const face3dDef *face, lookDef *looks, int *count) {
  if (face->drawFunc == draw3dFaceTexture) return -1;
  lookDef look = {face->drawFunc, 0, 0, 0, 0, 0, 0};
  if (face->drawFunc == draw3dFaceFlat || face->drawFunc == draw3dFacePhong)
    look = lookDef{face->drawFunc, face->red, face->green, face->blue, face->ambient, face->diffuse, face->thirdLevel};
  for (int i = *count - 1; i >= 0; i--)
    if (memcmp(&looks[i], &look, sizeof look) == 0) return i;
  if (*count == LOOKS_MAX) return -1;
  looks[*count] = look;
  return (*count)++;
}

/* 1 when the live triangles f and g look alike (face3dCompatibles of the
   faces they stand for, with their current corners). Only textured faces
   are compared corner by corner; other faces compare the source records
   (a record always matches itself). */
static int trianglesAlike(const linkObj3dDef *link, int f, int g) {
  if (link->faces[f].look >= 0 && link->faces[g].look >= 0) return link->faces[f].look == link->faces[g].look;
  const face3dDef *sources[2] = {&link->source->faces[link->sources[f].from],
                                 &link->source->faces[link->sources[g].from]};
  if (sources[0]->drawFunc != draw3dFaceTexture || sources[1]->drawFunc != draw3dFaceTexture)
    return sources[0] == sources[1] || face3dCompatibles(sources[0], sources[1]);
  face3dDef faces[2];
  texturePosDef texels[2][3];
  for (int i = 0; i < 2; i++) {
    int t = i ? g : f, corners[3];
    fanCorners(link, t, corners);
    faces[i] = *sources[i];
    faces[i].nbPoints = 3;
    faces[i].points = link->faces[t].corners;
    faces[i].texturePos = sources[i]->texturePos ? texels[i] : NULL;
    for (int k = 0; k < 3 && faces[i].texturePos; k++) texels[i][k] = sources[i]->texturePos[corners[k]];
  }
  return face3dCompatibles(&faces[0], &faces[1]);
}

/* Whether the surface may fold across the edge: two different live
   triangles that look alike. */
static int foldable(const linkObj3dDef *link, const linkEdgeDef *edge) {
  if (edge->face1 == edge->face2 || link->faces[edge->face1].gone || link->faces[edge->face2].gone) return 0;
  return trianglesAlike(link, edge->face1, edge->face2);
}

static float edgeLength(const linkObj3dDef *link, const linkEdgeDef *edge) {
  const vector3d *a = &link->vertices[edge->p1].position, *b = &link->vertices[edge->p2].position;
  float dx = a->x - b->x, dy = a->y - b->y, dz = a->z - b->z;
  return sqrtf(dx * dx + dy * dy + dz * dz);
}

/* The plane of triangle f from its corners, as initFace3dNormal finds it:
   Newell's normal, left as it was when it comes out zero, and the distance
   of the corners' mean along it. The arithmetic is vectorNorm's,
   vectorAdd's and vectorDot's, operation for operation, written out so
   that it stays in registers. */
static void trianglePlane(linkObj3dDef *link, int f) {
  const int *c = link->faces[f].corners;
  const vector3d *corner[3] = {&link->vertices[c[0]].position, &link->vertices[c[1]].position,
                               &link->vertices[c[2]].position};
  vector3d n = {0, 0, 0}, sum = {0, 0, 0};
  for (int i = 0; i < 3; i++) {
    const vector3d *p = corner[i], *q = corner[(i + 1) % 3];
    n.x += (p->y - q->y) * (p->z + q->z);
    n.y += (p->z - q->z) * (p->x + q->x);
    n.z += (p->x - q->x) * (p->y + q->y);
  }
  if (n.x == 0 && n.y == 0 && n.z == 0) return;
  for (int i = 0; i < 3; i++) {
    sum.x = sum.x + corner[i]->x;
    sum.y = sum.y + corner[i]->y;
    sum.z = sum.z + corner[i]->z;
  }
  float length = sqrtf(n.x * n.x + n.y * n.y + n.z * n.z);
  if (length != 0) {
    n.x /= length;
    n.y /= length;
    n.z /= length;
  }
  link->normals[f] = linkNormalDef{n, (sum.x * n.x + sum.y * n.y + sum.z * n.z) / 3.0f};
}

/* --- costs --- */

static int edgeLive(const linkObj3dDef *link, int edge) {
  return link && edge >= 0 && edge < link->nbEdges && !link->edges[edge].gone;
}

/* Four or eight floats worked on at once, lane by lane, each lane's
   arithmetic and comparisons exactly those of a float. */
typedef float fourFloats __attribute__((vector_size(16)));
typedef float eightFloats __attribute__((vector_size(32)));

static inline fourFloats loadFour(const float *from) {
  fourFloats v;
  memcpy(&v, from, sizeof v);
  return v;
}

/* Gathers the normals of the triangles around u (its fan) by coordinate,
   padded to a multiple of pad (the lanes costing works in) with
   not-a-number, which no comparison of fanEdgeCost takes. */
static inline __attribute__((always_inline)) void gatherFan(linkObj3dDef *link, int u, int pad) {
  const linkListDef *list = &link->vertices[u].faces;
  int count = list->count, padded = (count + pad - 1) & ~(pad - 1);
  if (padded > link->fanRoom) {
    while (padded > link->fanRoom) link->fanRoom = link->fanRoom ? 2 * link->fanRoom : 64;
    link->fanNormals = (float *)gRealloc(link->fanNormals, (int)sizeof(float) * 3 * link->fanRoom);
  }
  float *x = link->fanNormals, *y = x + link->fanRoom, *z = y + link->fanRoom;
  const int *items = link->pool + list->at;
  const linkNormalDef *normals = link->normals;
  for (int i = 0; i < count; i++) {
    const vector3d *n = &normals[items[i]].n;
    x[i] = n->x;
    y[i] = n->y;
    z[i] = n->z;
  }
  for (int i = count; i < padded; i++) x[i] = y[i] = z[i] = NAN;
  link->fanPadded = padded;
}

/* How much the surface bends around the fan's vertex against the edge's
   two triangles, the largest (1 - max(f.n1, f.n2)) / 2 over the fan's
   triangles f, times the edge's length. Each dot product is summed x, y,
   z as a float dot product is. The bend grows as max(f.n1, f.n2) shrinks,
   so the least of those is kept, lane by lane and then across the lanes:
   a not-a-number is never kept, and the least of the rest depends neither
   on the order the fan's triangles come in nor on which lane holds them
   (1 - x is the same for either zero), so four lanes and eight give the
   same bits. */
static inline __attribute__((always_inline)) float fanEdgeCost(const linkObj3dDef *link, const linkEdgeDef *edge) {
  const float *x = link->fanNormals, *y = x + link->fanRoom, *z = y + link->fanRoom;
  const vector3d *n1 = &link->normals[edge->face1].n, *n2 = &link->normals[edge->face2].n;
  fourFloats ax = {n1->x, n1->x, n1->x, n1->x}, ay = {n1->y, n1->y, n1->y, n1->y}, az = {n1->z, n1->z, n1->z, n1->z};
  fourFloats bx = {n2->x, n2->x, n2->x, n2->x}, by = {n2->y, n2->y, n2->y, n2->y}, bz = {n2->z, n2->z, n2->z, n2->z};
  fourFloats lanes = {1, 1, 1, 1};
  for (int j = 0, padded = link->fanPadded; j < padded; j += 4) {
    fourFloats fx = loadFour(x + j), fy = loadFour(y + j), fz = loadFour(z + j);
    fourFloats a = ax * fx + ay * fy + az * fz, b = bx * fx + by * fy + bz * fz, m = a > b ? a : b;
    lanes = m < lanes ? m : lanes;
  }
  fourFloats swapped = __builtin_shufflevector(lanes, lanes, 2, 3, 0, 1);
  lanes = swapped < lanes ? swapped : lanes;
  swapped = __builtin_shufflevector(lanes, lanes, 1, 0, 3, 2);
  lanes = swapped < lanes ? swapped : lanes;
  return (1 - lanes[0]) / 2 * edge->length;
}

/* fanEdgeCost eight lanes at a time, over a fan gathered to a multiple of
   eight. */
static inline __attribute__((always_inline)) float fanEdgeCostEight(const linkObj3dDef *link, const linkEdgeDef *edge) {
  const float *x = link->fanNormals, *y = x + link->fanRoom, *z = y + link->fanRoom;
  const vector3d *n1 = &link->normals[edge->face1].n, *n2 = &link->normals[edge->face2].n;
  eightFloats ax = {n1->x, n1->x, n1->x, n1->x, n1->x, n1->x, n1->x, n1->x};
  eightFloats ay = {n1->y, n1->y, n1->y, n1->y, n1->y, n1->y, n1->y, n1->y};
  eightFloats az = {n1->z, n1->z, n1->z, n1->z, n1->z, n1->z, n1->z, n1->z};
  eightFloats bx = {n2->x, n2->x, n2->x, n2->x, n2->x, n2->x, n2->x, n2->x};
  eightFloats by = {n2->y, n2->y, n2->y, n2->y, n2->y, n2->y, n2->y, n2->y};
  eightFloats bz = {n2->z, n2->z, n2->z, n2->z, n2->z, n2->z, n2->z, n2->z};
  eightFloats lanes = {1, 1, 1, 1, 1, 1, 1, 1};
  for (int j = 0, padded = link->fanPadded; j < padded; j += 8) {
    eightFloats fx, fy, fz;
    memcpy(&fx, x + j, sizeof fx);
    memcpy(&fy, y + j, sizeof fy);
    memcpy(&fz, z + j, sizeof fz);
    eightFloats a = ax * fx + ay * fy + az * fz, b = bx * fx + by * fy + bz * fz, m = a > b ? a : b;
    lanes = m < lanes ? m : lanes;
  }
  eightFloats swapped = __builtin_shufflevector(lanes, lanes, 4, 5, 6, 7, 0, 1, 2, 3);
  lanes = swapped < lanes ? swapped : lanes;
  swapped = __builtin_shufflevector(lanes, lanes, 2, 3, 0, 1, 6, 7, 4, 5);
  lanes = swapped < lanes ? swapped : lanes;
  swapped = __builtin_shufflevector(lanes, lanes, 1, 0, 3, 2, 5, 4, 7, 6);
  lanes = swapped < lanes ? swapped : lanes;
  return (1 - lanes[0]) / 2 * edge->length;
}

float edgeCollapseCost(linkObj3dDef *link, int edge, int which) {
  if (!edgeLive(link, edge)) return -1;
  const linkEdgeDef *e = &link->edges[edge];
  if (!e->foldable) return -1;
  gatherFan(link, which ? e->p1 : e->p2, 4);
  return fanEdgeCost(link, e);
}

/* The cheapest of the edges of vertex x (there is one at least): its
   cost, and the first of the cheapest met from the list's newest, costed
   in eight lanes or four; -1 and the first edge met that cannot fold when
   there is one, which decides alone. */
static inline __attribute__((always_inline)) int cheapestEdge(linkObj3dDef *link, int x, float *cost, int eight) {
  const linkVertexDef *v = &link->vertices[x];
  const int *edges = link->pool + v->edges.at;
  int bestEdge = -1;
  float best = -1;
  gatherFan(link, x, eight ? 8 : 4);
  for (int k = v->edges.count - 1; k >= 0; k--) {
    const linkEdgeDef *edge = &link->edges[edges[k]];
    if (!edge->foldable) {
      *cost = -1;
      return edges[k];
    }
    float c = eight ? fanEdgeCostEight(link, edge) : fanEdgeCost(link, edge);
    if (best < 0 || c < best) {
      best = c;
      bestEdge = edges[k];
    }
  }
  *cost = best;
  return bestEdge;
}

/* cheapestEdge in eight lanes, for a CPU with AVX (and without fused
   multiply-add, which would round differently). */
__attribute__((target("avx"))) static int cheapestEdgeWide(linkObj3dDef *link, int x, float *cost) {
  return cheapestEdge(link, x, cost, 1);
}

static int cheapestEdgeNarrow(linkObj3dDef *link, int x, float *cost) { return cheapestEdge(link, x, cost, 0); }

/* The lanes structures built from now on cost in: -1 or 1 as the CPU
   allows, 0 four. */
static int wideLanesChoice = -1;

int edgeCostWideLanes(int choice) {
  int before = __atomic_load_n(&wideLanesChoice, __ATOMIC_RELAXED);
  __atomic_store_n(&wideLanesChoice, choice < 0 ? -1 : choice > 0, __ATOMIC_RELAXED);
  return before;
}

static int wideLanesInForce(void) {
  int choice = __atomic_load_n(&wideLanesChoice, __ATOMIC_RELAXED);
  return choice != 0 && __builtin_cpu_supports("avx");
}

/* Costs the vertex (an edge from the vertex to itself would cost the same
   from both its ends: it is costed once). */
static inline float vertexCost(linkObj3dDef *link, int x) {
  linkVertexDef *v = &link->vertices[x];
  float best = -1;
  v->collapseEdge = v->edges.count == 0 ? -1
                    : link->wideLanes   ? cheapestEdgeWide(link, x, &best)
                                        : cheapestEdgeNarrow(link, x, &best);
  v->cost = best;
  return best;
}

/* Costs the vertex and queues it when it may go. */
static float costVertex(linkObj3dDef *link, int x) {
  float cost = vertexCost(link, x);
  queueUpdate(link, x);
  return cost;
}

float edgeCostAtVertex(linkObj3dDef *link, int vertex) {
  if (!link || vertex < 0 || vertex >= link->nbVertices || vertexGone(link, vertex)) return -1;
  return costVertex(link, vertex);
}

int edgeCostCollapseTarget(const linkObj3dDef *link, int vertex) {
  if (!link || vertex < 0 || vertex >= link->nbVertices) return -1;
  int e = link->vertices[vertex].collapseEdge;
  if (e < 0) return -1;
  return link->edges[e].p1 == vertex ? link->edges[e].p2 : link->edges[e].p1;
}

/* --- building --- */

/* The edge joining a and b among those a's list holds; -1 when none. */
static int edgeBetween(const linkObj3dDef *link, int a, int b) {
  const linkListDef *list = &link->vertices[a].edges;
  for (int k = list->count - 1; k >= 0; k--) {
    int e = link->pool[list->at + k];
    const linkEdgeDef *edge = &link->edges[e];
    if ((edge->p1 == a && edge->p2 == b) || (edge->p1 == b && edge->p2 == a)) return e;
  }
  return -1;
}

/* The edge from a to b of triangle f: the one already made (f becomes its
   second triangle), or a new one, smaller vertex first, listed with both
   its ends. */
static void addTriangleEdge(linkObj3dDef *link, int f, int a, int b) {
  int e = edgeBetween(link, a, b);
  if (e >= 0) {
    link->edges[e].face2 = f;
    return;
  }
  if (link->nbEdges == link->edgeRoom) {
    link->edgeRoom *= 2;
    link->edges = (linkEdgeDef *)gRealloc(link->edges, (int)sizeof(linkEdgeDef) * link->edgeRoom);
  }
  e = link->nbEdges++;
  link->edges[e] = linkEdgeDef{a < b ? a : b, a < b ? b : a, f, f, 0, 0, 0};
  pushItem(link, &link->vertices[a].edges, e);
  if (b != a) pushItem(link, &link->vertices[b].edges, e);
}

/* The structure over the source's faces fanned into triangles; with edges
   when the source has an edge list, made from the triangles in their
   order as the mesh's own edge list would be. */
static linkObj3dDef *newLink(const obj3dDef *source) {
  linkObj3dDef *link = (linkObj3dDef *)zeroed((int)sizeof(linkObj3dDef));
  int nV = source->nbPoints, nT = 0;
  for (int f = 0; f < source->nbFaces; f++)
    if (source->faces[f].nbPoints >= 3) nT += source->faces[f].nbPoints - 2;
  link->source = source;
  link->wideLanes = wideLanesInForce();
  link->nbVertices = link->liveVertices = nV;
  link->nbTriangles = nT;
  link->verticesBlock = zeroed((int)sizeof(linkVertexDef) * nV + 64);
  link->vertices = (linkVertexDef *)lineStart(link->verticesBlock);
  /* the heap's place 1 on a cache line's start (the block is 16-aligned) */
  link->queueBlock = gMalloc((int)sizeof(queueKeyDef) * (nV + QUEUE_ARITY));
  link->queue = (queueKeyDef *)link->queueBlock;
  while (((uintptr_t)(link->queue + 1) & 63) != 0) link->queue++;
  link->faces = (linkFaceDef *)gMalloc((int)sizeof(linkFaceDef) * (nT > 0 ? nT : 1));
  link->normals = (linkNormalDef *)gMalloc((int)sizeof(linkNormalDef) * (nT > 0 ? nT : 1));
  link->sources = (linkFaceSourceDef *)gMalloc((int)sizeof(linkFaceSourceDef) * (nT > 0 ? nT : 1));
  /* a closed surface has three edges for every two triangles */
  link->edgeRoom = nT + nT / 2 + 16;
  link->edges = (linkEdgeDef *)gMalloc((int)sizeof(linkEdgeDef) * link->edgeRoom);
  /* each vertex's lists get room for its corners and as many edges, and
     a little more for what collapses bring */
  for (int f = 0; f < source->nbFaces; f++)
    for (int l = 1; l <= source->faces[f].nbPoints - 2; l++)
      for (int k = 0; k < 3; k++) link->vertices[source->faces[f].points[k ? l + k - 1 : 0]].faces.room++;
  link->poolRoom = 6 * nT + 4 * nV + (6 * nT + 4 * nV) / 4 + 64;
  link->poolBlock = gMalloc((int)sizeof(int) * link->poolRoom + 64);
  link->pool = (int *)lineStart(link->poolBlock);
  for (int k = 0; k < 31; k++) link->freeBlocks[k] = -1;
  for (int v = 0; v < nV; v++) {
    linkVertexDef *vertex = &link->vertices[v];
    int room = vertex->faces.room + 2;
    vertex->faces = linkListDef{poolTake(link, room), 0, room};
    vertex->edges = linkListDef{poolTake(link, room), 0, room};
    vertex->collapseEdge = link->vertices[v].queuePlace = -1;
    link->vertices[v].position = source->points[v].local;
  }
  lookDef looks[LOOKS_MAX];
  int lookCount = 0;
  for (int f = 0, t = 0; f < source->nbFaces; f++) {
    const face3dDef *face = &source->faces[f];
    int look = face->nbPoints >= 3 ? lookOf(face, looks, &lookCount) : -1;
    /* the plane the triangles start with: the face's normal, normalised,
       with the distance of their own corners (initFace3dD) */
    vector3d normal = face->normal.local;
    int flat = normal.x == 0 && normal.y == 0 && normal.z == 0;
    if (!flat) vectorNorm(&normal);
    for (int l = 1; l <= face->nbPoints - 2; l++, t++) {
      int *c = link->faces[t].corners;
      c[0] = face->points[0];
      c[1] = face->points[l];
      c[2] = face->points[l + 1];
      link->sources[t] = linkFaceSourceDef{f, l};
      link->faces[t].look = (short)look;
      link->faces[t].gone = 0;
      link->normals[t] = linkNormalDef{normal, face->D};
      if (!flat) {
        vector3d sum = {0, 0, 0};
        for (int k = 0; k < 3; k++) vectorAdd(&sum, &sum, &link->vertices[c[k]].position);
        link->normals[t].distance = vectorDot(&sum, &normal) / 3.0f;
      }
      for (int k = 0; k < 3; k++) pushItem(link, &link->vertices[c[k]].faces, t);
      for (int k = 0; k < 3 && source->nbSegments > 0; k++) addTriangleEdge(link, t, c[k], c[(k + 1) % 3]);
    }
  }
  for (int e = 0; e < link->nbEdges; e++) {
    link->edges[e].foldable = foldable(link, &link->edges[e]);
    link->edges[e].length = edgeLength(link, &link->edges[e]);
  }
  for (int v = 0; v < nV; v++) vertexCost(link, v);
  queueAll(link);
  return link;
}

/* 1 when every face names vertices of the mesh. */
static int facesValid(const obj3dDef *mesh) {
  for (int f = 0; f < mesh->nbFaces; f++)
    for (int k = 0; k < mesh->faces[f].nbPoints; k++)
      if (mesh->faces[f].points[k] < 0 || mesh->faces[f].points[k] >= mesh->nbPoints) return 0;
  return 1;
}

linkObj3dDef *buildLinkObj3d(obj3dDef *mesh) {
  if (!mesh || !facesValid(mesh)) return NULL;
  linkObj3dDef *link = newLink(mesh);
  link->mesh = mesh;
  return link;
}

/* --- the result --- */

static void *copyOf(const void *array, int count, int size) {
  if (!array || count <= 0) return NULL;
  void *copy = gMalloc(count * size);
  memcpy(copy, array, (size_t)count * (size_t)size);
  return copy;
}

/* The mesh the structure stands for: the live vertices (records of the
   source) in order, the source's normals and texture maps, the live
   triangles in order as faces of their source face's attributes, and the
   live edges. */
static obj3dDef *linkMesh(const linkObj3dDef *link) {
  const obj3dDef *source = link->source;
  obj3dDef *mesh = (obj3dDef *)zeroed((int)sizeof(obj3dDef));
  int *vertexTo = (int *)zeroed((int)sizeof(int) * link->nbVertices);
  int *faceTo = (int *)zeroed((int)sizeof(int) * link->nbTriangles);
  for (int v = 0; v < link->nbVertices; v++) {
    vertexTo[v] = vertexGone(link, v) ? -1 : mesh->nbPoints;
    mesh->nbPoints += !vertexGone(link, v);
  }
  mesh->points = mesh->nbPoints > 0 ? (point3dDef *)gMalloc((int)sizeof(point3dDef) * mesh->nbPoints) : NULL;
  for (int v = 0; v < link->nbVertices; v++)
    if (vertexTo[v] >= 0) mesh->points[vertexTo[v]] = source->points[v];
  mesh->nbNormals = source->nbNormals;
  mesh->normals = (point3dDef *)copyOf(source->normals, source->nbNormals, (int)sizeof(point3dDef));
  mesh->nbTextures = source->nbTextures;
  mesh->textures = (midmapDef **)copyOf(source->textures, source->nbTextures, (int)sizeof(midmapDef *));
  mesh->nbSpheres = source->nbSpheres;
  memcpy(mesh->sphereCentres, source->sphereCentres, sizeof mesh->sphereCentres);
  memcpy(mesh->sphereRadii, source->sphereRadii, sizeof mesh->sphereRadii);

  for (int t = 0; t < link->nbTriangles; t++) {
    faceTo[t] = link->faces[t].gone ? -1 : mesh->nbFaces;
    mesh->nbFaces += !link->faces[t].gone;
  }
  mesh->faces = newFace3d(mesh->nbFaces);
  for (int t = 0; t < link->nbTriangles; t++) {
    if (faceTo[t] < 0) continue;
    face3dDef *face = &mesh->faces[faceTo[t]];
    int corners[3];
    fanCorners(link, t, corners);
    faceTakeCorners(face, &source->faces[link->sources[t].from], corners, 3);
    for (int k = 0; k < 3; k++) face->points[k] = vertexTo[link->faces[t].corners[k]];
    face->normal.local = link->normals[t].n;
    face->D = link->normals[t].distance;
  }

  for (int e = 0; e < link->nbEdges; e++) mesh->nbSegments += !link->edges[e].gone;
  mesh->segments = mesh->nbSegments > 0 ? (segmentDef *)zeroed((int)sizeof(segmentDef) * mesh->nbSegments) : NULL;
  int kept = 0;
  for (int e = 0; e < link->nbEdges; e++) {
    if (link->edges[e].gone) continue;
    const linkEdgeDef *edge = &link->edges[e];
    int a = vertexTo[edge->p1], b = vertexTo[edge->p2], f1 = faceTo[edge->face1], f2 = faceTo[edge->face2];
    if (f1 < 0) f1 = f2;
    if (f2 < 0) f2 = f1;
    if (f1 < 0) continue;
    segmentDef *seg = &mesh->segments[kept++];
    seg->p1 = a < b ? a : b;
    seg->p2 = a < b ? b : a;
    seg->face1 = mesh->faces + f1;
    seg->face2 = mesh->faces + f2;
  }
  mesh->nbSegments = kept;
  gFree(vertexTo);
  gFree(faceTo);
  return mesh;
}

static void releaseLink(linkObj3dDef *link) {
  void *arrays[] = {link->verticesBlock, link->faces,      link->normals,    link->sources, link->edges,
                    link->poolBlock,     link->queueBlock, link->fanNormals, link->again};
  for (size_t i = 0; i < sizeof arrays / sizeof arrays[0]; i++)
    if (arrays[i]) gFree(arrays[i]);
  gFree(link);
}

void freeLinkObj3d(linkObj3dDef *link) {
  if (!link) return;
  if (link->mesh) {
    /* the mesh takes the result's arrays; its own leave with the shell */
    obj3dDef *result = linkMesh(link);
    obj3dDef old = *link->mesh;
    result->light = old.light;
    result->lightDist2 = old.lightDist2;
    result->fog = old.fog;
    result->lightDir = old.lightDir;
    *link->mesh = *result;
    *result = old;
    freeObj3d(result);
  }
  releaseLink(link);
}

/* --- collapse --- */

/* Asks ahead for what collapsing the vertex now first in the queue, most
   likely the next to go, reads: stage 0 its record; 1 its lists and its
   edge; 2 the triangles and edges these name, and the edge's other end;
   3 that end's edge list and the records of the vertex's neighbours,
   which that collapse costs again;
   4 the neighbours' lists and places in the queue;
   5 the edges and normals those lists name, and the triangles around the
   edge's other end. Each stage reads what the one before asked for, so the
   stages are spread over a collapse and the waits for the next overlap
   with the work of this one. */
static void prefetchNext(const linkObj3dDef *link, int stage) {
  if (link->queueCount == 0) return;
  int u = queueVertex(link->queue[0]);
  const linkVertexDef *v = &link->vertices[u];
  const int *faces = link->pool + v->faces.at, *edges = link->pool + v->edges.at;
  if (stage == 0) {
    __builtin_prefetch(v);
    return;
  }
  if (stage == 1) {
    __builtin_prefetch(faces);
    __builtin_prefetch(edges);
    if (v->collapseEdge >= 0) __builtin_prefetch(&link->edges[v->collapseEdge]);
    return;
  }
  if (stage == 2) {
    for (int k = 0; k < v->faces.count; k++) __builtin_prefetch(&link->faces[faces[k]]);
    for (int k = 0; k < v->edges.count; k++) __builtin_prefetch(&link->edges[edges[k]]);
    if (v->collapseEdge >= 0) {
      const linkEdgeDef *edge = &link->edges[v->collapseEdge];
      __builtin_prefetch(&link->vertices[edge->p1 == u ? edge->p2 : edge->p1]);
    }
    return;
  }
  if (stage == 3 && v->collapseEdge >= 0) {
    const linkEdgeDef *edge = &link->edges[v->collapseEdge];
    __builtin_prefetch(link->pool + link->vertices[edge->p1 == u ? edge->p2 : edge->p1].edges.at);
  }
  for (int k = 0; k < v->edges.count; k++) {
    const linkEdgeDef *near = &link->edges[edges[k]];
    int far = near->p1 == u ? near->p2 : near->p1;
    const linkVertexDef *z = &link->vertices[far];
    if (stage == 3) {
      __builtin_prefetch(z);
    } else if (stage == 4) {
      __builtin_prefetch(link->pool + z->faces.at);
      __builtin_prefetch(link->pool + z->edges.at);
      if (link->vertices[far].queuePlace >= 0) __builtin_prefetch(&link->queue[link->vertices[far].queuePlace]);
    } else {
      for (int i = 0; i < z->faces.count; i++) __builtin_prefetch(&link->normals[link->pool[z->faces.at + i]]);
      for (int i = 0; i < z->edges.count; i++) __builtin_prefetch(&link->edges[link->pool[z->edges.at + i]]);
      /* the triangles across the edges from the edge's other end */
      if (edges[k] == v->collapseEdge)
        for (int i = 0; i < z->faces.count; i++) __builtin_prefetch(&link->faces[link->pool[z->faces.at + i]]);
    }
  }
}

/* Costs the vertices again, in order. What costing them reads lies far
   apart in memory: their lists and their keys in the queue with the keys
   above and below them first, then the triangles and edges the lists name,
   are asked for ahead, so that the waits for them overlap. */
static void costAll(linkObj3dDef *link, const int *vertices, int count) {
  for (int i = 0; i < count; i++) {
    const linkVertexDef *v = &link->vertices[vertices[i]];
    __builtin_prefetch(link->pool + v->faces.at);
    __builtin_prefetch(link->pool + v->edges.at);
    int at = link->vertices[vertices[i]].queuePlace;
    if (at >= 0) __builtin_prefetch(&link->queue[at]);
    if (at > 0) __builtin_prefetch(&link->queue[(at - 1) / QUEUE_ARITY]);
    if (at >= 0 && QUEUE_ARITY * at + 1 < link->queueCount) __builtin_prefetch(&link->queue[QUEUE_ARITY * at + 1]);
  }
  for (int i = 0; i < count; i++) {
    const linkVertexDef *v = &link->vertices[vertices[i]];
    for (int k = 0; k < v->faces.count; k++) __builtin_prefetch(&link->normals[link->pool[v->faces.at + k]]);
    for (int k = 0; k < v->edges.count; k++) __builtin_prefetch(&link->edges[link->pool[v->edges.at + k]]);
  }
  prefetchNext(link, 4);
  for (int i = 0; i < count; i++) {
    if (i == count / 2) prefetchNext(link, 5);
    costVertex(link, vertices[i]);
  }
}

/* The corner of triangle f that is neither u nor w; -1 when it does not
   hold both. */
static int thirdCorner(const linkObj3dDef *link, int f, int u, int w) {
  const int *c = link->faces[f].corners;
  if (!triangleHolds(link, f, u) || !triangleHolds(link, f, w)) return -1;
  for (int k = 0; k < 3; k++)
    if (c[k] != u && c[k] != w) return c[k];
  return -1;
}

/* The last edge of v's list joining it to x; -1 when none. */
static int edgeTo(const linkObj3dDef *link, int v, int x) {
  const linkListDef *list = &link->vertices[v].edges;
  for (int k = 0; k < list->count; k++) {
    int e = link->pool[list->at + k];
    const linkEdgeDef *edge = &link->edges[e];
    if ((edge->p1 == v && edge->p2 == x) || (edge->p2 == v && edge->p1 == x)) return e;
  }
  return -1;
}

/* The triangle across the edge from triangle f; -1 when the edge does not
   border f. */
static int faceAcross(const linkObj3dDef *link, int edge, int f) {
  const linkEdgeDef *e = &link->edges[edge];
  return e->face1 == f ? e->face2 : e->face2 == f ? e->face1 : -1;
}

/* The surroundings of the collapsed edge on the side of one of its
   triangles: its third corner x, the edges u-x and w-x, and the triangles
   across them. */
typedef struct {
  int face, x, edgeU, edgeW, acrossU, acrossW;
} collapseSideDef;

/* 1 when the side is whole: a triangle whose edges from u and w to its
   third corner border it, with live triangles across them, the one across
   u-x not using w and the one across w-x using it, neither being the
   edge's other triangle. */
static int collapseSide(const linkObj3dDef *link, int face, int other, int u, int w, collapseSideDef *side) {
  side->face = face;
  if ((side->x = thirdCorner(link, face, u, w)) < 0) return 0;
  if ((side->edgeU = edgeTo(link, u, side->x)) < 0 || (side->edgeW = edgeTo(link, w, side->x)) < 0) return 0;
  side->acrossU = faceAcross(link, side->edgeU, face);
  side->acrossW = faceAcross(link, side->edgeW, face);
  if (side->acrossU < 0 || side->acrossW < 0 || side->acrossU == other || side->acrossW == other ||
      link->faces[side->acrossU].gone || link->faces[side->acrossW].gone)
    return 0;
  return !triangleHolds(link, side->acrossU, w) && triangleHolds(link, side->acrossW, w);
}

/* The number of vertices joined by an edge to both u and w. These are
   the vertices a collapse of u onto w costs again, and u's neighbours hold
   the corners of the triangles it moves: their records are asked for on the
   way. */
static int sharedNeighbours(linkObj3dDef *link, int u, int w) {
  int pass = ++link->markPass, shared = 0;
  const linkListDef *fromU = &link->vertices[u].edges, *fromW = &link->vertices[w].edges;
  for (int k = fromU->count - 1; k >= 0; k--) {
    const linkEdgeDef *edge = &link->edges[link->pool[fromU->at + k]];
    int far = edge->p1 == u ? edge->p2 : edge->p1;
    __builtin_prefetch(&link->vertices[far]);
    link->vertices[far].mark = pass;
  }
  for (int k = fromW->count - 1; k >= 0; k--) {
    const linkEdgeDef *edge = &link->edges[link->pool[fromW->at + k]];
    int far = edge->p1 == w ? edge->p2 : edge->p1;
    __builtin_prefetch(&link->vertices[far]);
    if (far != u && link->vertices[far].mark == pass) {
      shared++;
      link->vertices[far].mark = 0;
    }
  }
  return shared;
}

/* Points the sides of the edge that name triangle `from` at triangle `to`. */
static void reaimEdge(linkObj3dDef *link, int edge, int from, int to) {
  linkEdgeDef *e = &link->edges[edge];
  if (e->face1 == from) e->face1 = to;
  if (e->face2 == from) e->face2 = to;
  e->foldable = foldable(link, e);
}

/* Takes triangle f out of the lists of its vertices. An edge still naming
   it (only a duplicate of one of its own edges can) cannot be folded
   across and names its other side in the result. */
static void removeFace(linkObj3dDef *link, int f) {
  const int *c = link->faces[f].corners;
  link->faces[f].gone = 1;
  for (int k = 0; k < 3; k++) removeItem(link, &link->vertices[c[k]].faces, f);
}

static void removeEdge(linkObj3dDef *link, int edge) {
  const linkEdgeDef *e = &link->edges[edge];
  link->edges[edge].gone = 1;
  removeItem(link, &link->vertices[e->p1].edges, edge);
  removeItem(link, &link->vertices[e->p2].edges, edge);
}

static int setAside(linkObj3dDef *link, int u) {
  link->vertices[u].cost = -1;
  return 0;
}

int edgeCostCollapse(linkObj3dDef *link, int u) {
  if (!link || u < 0 || u >= link->nbVertices || vertexGone(link, u)) return 0;
  /* u leaves the queue whether it goes or is set aside */
  queueRemove(link, u);
  prefetchNext(link, 0);
  int e = link->vertices[u].collapseEdge;
  if (!edgeLive(link, e)) return setAside(link, u);
  const linkEdgeDef *edge = &link->edges[e];
  int w = edge->p1 == u ? edge->p2 : edge->p1, fA = edge->face1, fB = edge->face2;
  collapseSideDef a, b;
  if ((edge->p1 != u && edge->p2 != u) || w == u || fA == fB || !collapseSide(link, fA, fB, u, w, &a) ||
      !collapseSide(link, fB, fA, u, w, &b) || a.x == b.x || sharedNeighbours(link, u, w) != 2)
    return setAside(link, u);
  prefetchNext(link, 1);

  /* the triangles across u-x now border w-x */
  reaimEdge(link, a.edgeW, fA, a.acrossU);
  reaimEdge(link, b.edgeW, fB, b.acrossU);
  removeEdge(link, a.edgeU);
  removeEdge(link, b.edgeU);
  removeEdge(link, e);
  removeFace(link, fA);
  removeFace(link, fB);

  linkVertexDef *gone = &link->vertices[u], *kept = &link->vertices[w];
  for (int k = gone->faces.count - 1; k >= 0; k--) {
    int f = link->pool[gone->faces.at + k], *c = link->faces[f].corners;
    for (int k = 0; k < 3; k++)
      if (c[k] == u) c[k] = w;
    trianglePlane(link, f);
  }
  prefetchNext(link, 2);
  /* the far ends of u's edges, the third corners and w are costed again */
  int pass = ++link->markPass;
  for (int k = gone->edges.count - 1; k >= 0; k--) {
    linkEdgeDef *moved = &link->edges[link->pool[gone->edges.at + k]];
    if (moved->p1 == u) moved->p1 = w;
    if (moved->p2 == u) moved->p2 = w;
    moved->length = edgeLength(link, moved);
    link->vertices[moved->p1 == w ? moved->p2 : moved->p1].mark = pass;
  }
  pushAll(link, &gone->faces, &kept->faces);
  pushAll(link, &gone->edges, &kept->edges);
  poolGive(link, gone->faces.at, gone->faces.room);
  poolGive(link, gone->edges.at, gone->edges.room);
  gone->faces.room = gone->edges.room = 0;
  link->liveVertices--;
  prefetchNext(link, 3);
  link->vertices[a.x].mark = link->vertices[b.x].mark = link->vertices[w].mark = pass;
  if (kept->edges.count + 1 > link->againRoom) {
    link->againRoom = 2 * (kept->edges.count + 1);
    link->again = (int *)gRealloc(link->again, (int)sizeof(int) * link->againRoom);
  }
  int count = 0;
  for (int k = kept->edges.count - 1; k >= 0; k--) {
    const linkEdgeDef *near = &link->edges[link->pool[kept->edges.at + k]];
    int far = near->p1 == w ? near->p2 : near->p1;
    if (link->vertices[far].mark == pass) {
      link->vertices[far].mark = 0;
      link->again[count++] = far;
    }
  }
  if (link->vertices[w].mark == pass) link->again[count++] = w;
  costAll(link, link->again, count);
  return 1;
}

/* --- consistency --- */

/* 1 when f is a live triangle holding both ends of the edge. */
static int faceHoldsEdge(const linkObj3dDef *link, int f, const linkEdgeDef *edge) {
  return f >= 0 && f < link->nbTriangles && !link->faces[f].gone && triangleHolds(link, f, edge->p1) &&
         triangleHolds(link, f, edge->p2);
}

int linkObj3dCheck(const linkObj3dDef *link) {
  if (!link) return 0;
  int nV = link->nbVertices, ok = 1;
  /* per vertex: corners of live triangles and ends of live edges expected */
  int *corners = (int *)zeroed((int)sizeof(int) * (2 * nV + 1));
  int *ends = corners + nV;
  for (int f = 0; f < link->nbTriangles && ok; f++) {
    if (link->faces[f].gone) continue;
    for (int k = 0; k < 3; k++) {
      int v = link->faces[f].corners[k];
      if (v < 0 || v >= nV || vertexGone(link, v))
        ok = 0;
      else
        corners[v]++;
    }
  }
  for (int s = 0; s < link->nbEdges && ok; s++) {
    if (link->edges[s].gone) continue;
    const linkEdgeDef *edge = &link->edges[s];
    if (edge->p1 < 0 || edge->p1 >= nV || edge->p2 < 0 || edge->p2 >= nV || !faceHoldsEdge(link, edge->face1, edge) ||
        !faceHoldsEdge(link, edge->face2, edge)) {
      ok = 0;
    } else {
      ends[edge->p1]++;
      if (edge->p2 != edge->p1) ends[edge->p2]++;
    }
  }
  for (int v = 0; v < nV && ok; v++) {
    const linkVertexDef *vertex = &link->vertices[v];
    if (vertexGone(link, v)) {
      ok = vertex->faces.count == 0 && vertex->edges.count == 0;
      continue;
    }
    /* each listed triangle holds v as often as it is listed */
    const int *faces = link->pool + vertex->faces.at, *edges = link->pool + vertex->edges.at;
    for (int i = 0; i < vertex->faces.count && ok; i++) {
      int f = faces[i], times = 0, holds = 0;
      if (f < 0 || f >= link->nbTriangles || link->faces[f].gone) {
        ok = 0;
        break;
      }
      for (int j = 0; j < vertex->faces.count; j++) times += faces[j] == f;
      for (int k = 0; k < 3; k++) holds += link->faces[f].corners[k] == v;
      if (times != holds) ok = 0;
    }
    if (vertex->faces.count != corners[v]) ok = 0;
    for (int i = 0; i < vertex->edges.count && ok; i++) {
      int s = edges[i];
      if (s < 0 || s >= link->nbEdges || link->edges[s].gone || (link->edges[s].p1 != v && link->edges[s].p2 != v))
        ok = 0;
      for (int j = i + 1; j < vertex->edges.count && ok; j++)
        if (edges[j] == s) ok = 0;
    }
    if (vertex->edges.count != ends[v]) ok = 0;
    int e = vertex->collapseEdge;
    if (e >= 0 && (link->edges[e].gone || (link->edges[e].p1 != v && link->edges[e].p2 != v))) ok = 0;
    if (e < 0 && vertex->edges.count > 0) ok = 0;
  }
  gFree(corners);
  return ok;
}

/* --- decimation --- */

obj3dDef *edgeCostDecimate(const obj3dDef *mesh, int target, decimateProgressFunc progress) {
  if (!mesh || !facesValid(mesh)) return NULL;
  int total = mesh->nbPoints - target;
  if (total == 0) return dupObj3d(mesh);
  if (progress) progress(0, total);
  linkObj3dDef *link = newLink(mesh);
  if (progress) progress(0, total);
  for (int tries = 0; link->liveVertices > target && link->queueCount > 0;) {
    edgeCostCollapse(link, queueVertex(link->queue[0]));
    if (progress) progress(++tries, total);
  }
  obj3dDef *result = linkMesh(link);
  releaseLink(link);
  return result;
}
