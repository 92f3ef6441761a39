/* Decimation by edge collapse over an adjacency structure of compact
   triangles, with a queue of vertex costs. */
#include "3ddecima.h"

#include <math.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include <sys/mman.h>
#include <xmmintrin.h>

#include "3dface.h"
#include "meshface.h"
#include "meshwork.h"
#include "workparts.h"
#include "zkmem.h"

/* A list of indexes held in the structure's pool, in room places from at,
   the oldest entry first: a list is read from its newest entry (its last)
   to its oldest, the order in which entries pushed at the front would come. */
typedef struct {
  int at, count, room;
} linkListDef;

/* The room a vertex's record keeps for its own lists' entries: the
   triangles', then the edges'. */
#define VERTEX_FACES_ROOM 10
#define VERTEX_EDGES_ROOM 10

/* All that costing and collapsing read of a vertex, and the first blocks of
   its lists, on one pair of cache lines (the records lead the work area,
   which starts on a pair's start where its block allows): a collapse reads
   every field and list of each of its neighbours, so each neighbour costs
   one place in memory rather than one in each of several arrays. A list
   that outgrows its room here moves to the area's end. A vertex that went
   keeps no room for its lists: that is how it is known. The record is
   never assumed aligned: a small area's block may move by a few bytes. */
typedef struct {
  linkListDef faces; /* the triangles using the vertex, once per corner */
  linkListDef edges; /* the edges ending at it */
  float cost;        /* -1: may not go */
  int collapseEdge;  /* -1 when it has no edge */
  vector3d position; /* local; it never moves */
  int mark;          /* the last pass that marked it */
  /* the blocks its lists start in, pool places like any other */
  int lists[VERTEX_FACES_ROOM + VERTEX_EDGES_ROOM];
} linkVertexDef;

/* The record and its blocks fill exactly two lines. */
static_assert(sizeof(linkVertexDef) == 128, "a vertex record is two cache lines");

/* The pool places of a record's own list blocks, vertex v's at
   VERTEX_POOL_STRIDE * v plus these. */
#define VERTEX_POOL_STRIDE ((int)(sizeof(linkVertexDef) / sizeof(int)))
#define VERTEX_FACES_AT ((int)(offsetof(linkVertexDef, lists) / sizeof(int)))
#define VERTEX_EDGES_AT (VERTEX_FACES_AT + VERTEX_FACES_ROOM)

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

/* What costing reads of an edge, in 12 bytes: its triangles (the same one
   twice on a border), face1 -1 once it went, and its length; the top bit
   of side2, beside the second triangle, is set where the surface may not
   fold across it (where its two triangles are not live ones that look
   alike), so that neither flag takes room of its own. */
typedef struct {
  int face1;
  unsigned side2;
  float length;
} linkEdgeDef;

#define EDGE_UNFOLDABLE 0x80000000u

static inline int edgeGone(const linkEdgeDef *edge) { return edge->face1 < 0; }

static inline int edgeFace2(const linkEdgeDef *edge) { return (int)(edge->side2 & ~EDGE_UNFOLDABLE); }

static inline int edgeFoldable(const linkEdgeDef *edge) { return !(edge->side2 & EDGE_UNFOLDABLE); }

static inline void setEdgeFace2(linkEdgeDef *edge, int face) {
  edge->side2 = (edge->side2 & EDGE_UNFOLDABLE) | (unsigned)face;
}

static inline void setEdgeFoldable(linkEdgeDef *edge, int foldable) {
  edge->side2 = (edge->side2 & ~EDGE_UNFOLDABLE) | (foldable ? 0 : EDGE_UNFOLDABLE);
}

/* An edge's ends, the smaller first until a collapse renames one: kept
   apart from the rest, which costing reads without them, so that both
   arrays hold more edges to a cache line. */
typedef struct {
  int p1, p2;
} linkEndsDef;

/* A triangle's plane, where costing reads its normal: sixteen bytes, so
   that a plane never straddles two cache lines. */
typedef struct {
  vector3d n;
  float distance;
} linkNormalDef;

/* What a first pass over a mesh's faces finds: the triangles they fan
   into, and whether every face is one. */
typedef struct {
  long long triangles;
  int allTriangles;
} meshCountsDef;

/* A vertex in the queue: the bits of the cost it is queued at above its
   index. Queued costs are never negative (nor -0), and the bits of such
   floats order as their values do, a not-a-number after every number, so
   one comparison of keys orders by (cost, index). */
typedef unsigned long long queueKeyDef;

/* The key of a vertex out of the queue: above every queued key. */
#define QUEUE_NONE (~(queueKeyDef)0)

/* The keys of a block of the queue, vertices next to each other: two
   cache lines. */
#define QUEUE_BLOCK 16

/* The structure works on the source mesh's faces fanned into triangles from
   their first corners, kept compact: corners, planes and edges are its
   own, and the mesh is made from them when the work is done. What a
   collapse, which costs the vertices around it, reads of each vertex,
   triangle and edge is one small record, what it reads less often kept
   apart, so that it touches few cache lines.

   Every array of the work lies in one work area, counted in ints from its
   start, sized once for what the build needs plus room for the lists
   collapses grow: the vertices' records and lists (the pool, whose places
   are the area's), the triangles, their planes and sources, the building's
   scratch (later the surface's facing and the queue), then the edges, and
   lists that outgrow their room after them. The area may start as a block
   its caller gives up (a mesh's edge list), whose pages are then reused
   rather than fresh ones cleared. It grows, rarely, at its end, its pages
   moving rather than copied; every array is then found again from its
   place. */
struct linkObj3dDef {
  const obj3dDef *source; /* the faces the triangles come from */
  obj3dDef *mesh;         /* the mesh to replace on release; none inside a decimation */
  int nbVertices, liveVertices, nbTriangles, nbEdges;
  linkVertexDef *vertices; /* the pool's first places */
  linkFaceDef *faces;
  linkNormalDef *normals;     /* the triangles' planes */
  linkFaceSourceDef *sources; /* none when every face is a triangle, triangle t being face t */
  linkEdgeDef *edges;
  linkEndsDef *ends; /* the edges' ends, by edge */
  /* the work area, placed in areaBlock on a line pair's start where the
     block allows; the pool is the area seen as lists' entries: the
     vertices' records, their lists that outgrew them, and any list that
     outgrows its room later, moved to the end with twice the room */
  int *pool;
  void *areaBlock;
  int areaUsed, areaRoom;
  /* the places of the arrays in the area, -1 for one not placed */
  int facesAt, normalsAt, sourcesAt, scratchAt, edgesAt, endsAt, surfaceAt, keysAt, treeAt;
  int scratchInts;
  /* by class (roomClass), the first free block; -1 for none */
  int freeBlocks[31];
  /* the vertices that may go: each vertex's key in vertex order
     (QUEUE_NONE when out), so that the keys of a collapse's neighbours lie
     together, and a tree of the least keys of its blocks, the least of all
     at its root (place 1), the blocks' leaves from place queueLeaves on */
  queueKeyDef *keys;
  queueKeyDef *tree;
  int queueLeaves;
  int queueCount;
  int markPass;
  int *again, againRoom; /* the vertices a collapse costs again */
  /* the normals of the fan of the vertex being costed, all x, then all y,
     then all z, fanRoom apart */
  float *fanNormals;
  int fanPadded, fanRoom;
  int wideLanes; /* 1 when costing works in eight lanes */
  int refused;   /* 1 once the area could not grow: the work is given up */
  /* by vertex, the sum of its source triangles' normals weighted by their
     areas: the way the surface faces there, steadier than any one noisy
     triangle */
  vector3d *surfaceNormals;
};

/* The bytes an area's block takes beyond its ints: the slack that puts
   its start on a line pair's. */
#define AREA_SLACK 128

/* The most ints an area may hold: its block is one block of the tracked
   allocator, whose sizes are ints (gBlockBytes, lowered by tests). */
static size_t areaMost(void) {
  long long bytes = gBlockBytes();
  return bytes > AREA_SLACK ? (size_t)(bytes - AREA_SLACK) / sizeof(int) : 0;
}

/* The square root of x, correctly rounded as sqrtf gives it, in one
   instruction: sqrtf itself is a call, kept for errno on negative x. */
static inline float rootOf(float x) { return _mm_cvtss_f32(_mm_sqrt_ss(_mm_set_ss(x))); }

static void *zeroed(int size) {
  void *block = gMalloc(size > 0 ? size : 1);
  memset(block, 0, (size_t)(size > 0 ? size : 1));
  return block;
}

/* --- the work area --- */

/* The array at place `at` of the area; none when it is not placed. */
template <typename T>
static T *areaArray(const linkObj3dDef *link, int at) {
  return at >= 0 ? (T *)(link->pool + at) : NULL;
}

/* Finds every array again from its place, after the area moved. */
static void areaPoint(linkObj3dDef *link) {
  link->vertices = (linkVertexDef *)link->pool;
  link->faces = areaArray<linkFaceDef>(link, link->facesAt);
  link->normals = areaArray<linkNormalDef>(link, link->normalsAt);
  link->sources = areaArray<linkFaceSourceDef>(link, link->sourcesAt);
  link->edges = areaArray<linkEdgeDef>(link, link->edgesAt);
  link->ends = areaArray<linkEndsDef>(link, link->endsAt);
  link->surfaceNormals = areaArray<vector3d>(link, link->surfaceAt);
  link->keys = areaArray<queueKeyDef>(link, link->keysAt);
  link->tree = areaArray<queueKeyDef>(link, link->treeAt);
}

/* Gives the area room for `room` ints: its block (none yet, or one given
   up to it) resized, so that the pages it had are kept, its used places
   moved back onto a line pair's start when the block moved off it, and its
   arrays found again. 0, the area as it was, when the room is past
   areaMost or the allocator cannot give it. */
static int areaResize(linkObj3dDef *link, size_t room) {
  ptrdiff_t shift = link->pool ? (char *)link->pool - (char *)link->areaBlock : 0;
  size_t bytes = sizeof(int) * room + AREA_SLACK; /* bounded by areaMost below */
  void *resized = room > areaMost() ? NULL : gTryRealloc(link->areaBlock, (int)bytes);
  if (!resized) return 0;
  link->areaBlock = resized;
  char *block = (char *)link->areaBlock;
  int *start = (int *)(((uintptr_t)block + 127) & ~(uintptr_t)127);
  if ((char *)start - block != shift) memmove(start, block + shift, sizeof(int) * (size_t)link->areaUsed);
  link->pool = start;
  link->areaRoom = (int)room;
  areaPoint(link);
  return 1;
}

/* Room for `ints` more ints at the area's end, their first on a multiple
   of `align` ints: their place; -1, the area as it was and the work marked
   refused, when the area would hold more than areaMost (which a test may
   lower while the work goes on) or cannot grow to hold them. A growing
   area moves, every array with it: what pointed into it must be found
   again. */
static int areaTake(linkObj3dDef *link, size_t ints, int align) {
  size_t at = ((size_t)link->areaUsed + (size_t)align - 1) / (size_t)align * (size_t)align, most = areaMost();
  if (at + ints > most) {
    link->refused = 1;
    return -1;
  }
  if (at + ints > (size_t)link->areaRoom) {
    size_t room = (size_t)link->areaRoom + (size_t)link->areaRoom / 2;
    room = room < most ? room : most;
    if (!areaResize(link, room > at + ints ? room : at + ints)) {
      link->refused = 1;
      return -1;
    }
  }
  link->areaUsed = (int)(at + ints);
  return (int)at;
}

/* Room for room entries at the end of the pool: their place, -1 when the
   area cannot grow. */
static int poolTake(linkObj3dDef *link, int room) { return areaTake(link, (size_t)room, 1); }

/* Gives the pages wholly inside ints [from, to) of the area back to the
   system: their arrays are done with, and the pages of the result made
   next need not come on top of them. They read as zeros if read again. */
static void areaRelease(linkObj3dDef *link, int from, int to) {
  const uintptr_t page = (uintptr_t)2 << 20;
  uintptr_t start = ((uintptr_t)(link->pool + from) + page - 1) & ~(page - 1);
  uintptr_t end = (uintptr_t)(link->pool + to) & ~(page - 1);
  if (end > start) madvise((void *)start, end - start, MADV_DONTNEED);
}

/* --- lists --- */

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

/* Makes room in the list (a vertex's) for at least extra more entries, in
   a block of twice the room or more: a free one when there is one, its old
   block given back. The list's record may move with the pool: its place is
   returned; none, the list as it was, when the area cannot grow. */
static linkListDef *listReserve(linkObj3dDef *link, linkListDef *list, int extra) {
  if (list->count + extra <= list->room) return list;
  ptrdiff_t place = (char *)list - (char *)link->pool;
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
    list = (linkListDef *)((char *)link->pool + place);
    if (at < 0) return NULL;
  }
  memcpy(link->pool + at, link->pool + list->at, sizeof(int) * (size_t)list->count);
  poolGive(link, list->at, list->room);
  list->at = at;
  list->room = room;
  return list;
}

/* Takes every entry holding item out of the list, the others keeping
   their order. */
static void removeItem(linkObj3dDef *link, linkListDef *list, int item) {
  int *items = link->pool + list->at, count = list->count, kept = 0;
  /* every entry is written back, one place down per entry dropped before
     it: no branch on where item lies, which no predictor could guess */
  for (int i = 0; i < count; i++) {
    int entry = items[i];
    items[kept] = entry;
    kept += entry != item;
  }
  list->count = kept;
}

/* Pushes every entry of from onto the front of to, from from's newest to
   its oldest (they end up reversed there), and empties from. Both are
   vertices' lists, which may move with the pool. 0, both as they were,
   when the area cannot grow to hold them. */
static int pushAll(linkObj3dDef *link, linkListDef *from, linkListDef *to) {
  ptrdiff_t place = (char *)from - (char *)link->pool;
  to = listReserve(link, to, from->count);
  if (!to) return 0;
  from = (linkListDef *)((char *)link->pool + place);
  const int *items = link->pool + from->at;
  int *out = link->pool + to->at + to->count;
  for (int i = from->count - 1; i >= 0; i--) *out++ = items[i];
  to->count += from->count;
  from->count = 0;
  return 1;
}

/* --- the queue --- */

static queueKeyDef queueKey(float cost, int vertex) {
  unsigned bits;
  memcpy(&bits, &cost, sizeof bits);
  return (queueKeyDef)bits << 32 | (unsigned)vertex;
}

static int queueVertex(queueKeyDef key) { return (int)(unsigned)key; }

/* The least key of the block. */
static queueKeyDef blockLeast(const linkObj3dDef *link, int block) {
  const queueKeyDef *keys = link->keys + QUEUE_BLOCK * block;
  queueKeyDef least = keys[0];
  for (int i = 1; i < QUEUE_BLOCK; i++) least = keys[i] < least ? keys[i] : least;
  return least;
}

/* Sets the key of vertex v, mending the least keys of its block and of
   the tree above it as far as they change. */
static void queueSet(linkObj3dDef *link, int v, queueKeyDef key) {
  queueKeyDef *tree = link->tree, old = link->keys[v];
  link->keys[v] = key;
  int at = link->queueLeaves + v / QUEUE_BLOCK;
  queueKeyDef least = key < tree[at] ? key : old == tree[at] ? blockLeast(link, v / QUEUE_BLOCK) : tree[at];
  while (at >= 1 && tree[at] != least) {
    tree[at] = least;
    queueKeyDef other = tree[at ^ 1];
    least = other < least ? other : least;
    at >>= 1;
  }
}

/* The first vertex of the queue, -1 when it is empty. */
static int queueFirst(const linkObj3dDef *link) { return link->queueCount > 0 ? queueVertex(link->tree[1]) : -1; }

/* The queue's blocks for nV vertices, and the tree's leaves: its first
   power of two. */
static int queueLeavesOf(int nV, int *blocks) {
  int leaves = 1;
  *blocks = nV / QUEUE_BLOCK + (nV % QUEUE_BLOCK != 0); /* no overrun at an int's most */
  while (leaves < *blocks) leaves *= 2;
  return leaves;
}

/* The ints the queue of nV vertices takes: its keys, then its tree. */
static size_t queueInts(int nV) {
  int blocks, leaves = queueLeavesOf(nV, &blocks);
  return (QUEUE_BLOCK * (size_t)blocks + 2 * (size_t)leaves) * (sizeof(queueKeyDef) / sizeof(int));
}

/* Makes the queue at the area's place `at` with every vertex that may go
   in it: the keys by whole blocks, then the tree from its leaves up. */
static void queueAll(linkObj3dDef *link, int at) {
  int blocks, leaves = queueLeavesOf(link->nbVertices, &blocks);
  link->queueLeaves = leaves;
  link->keysAt = at;
  link->treeAt = at + QUEUE_BLOCK * blocks * (int)(sizeof(queueKeyDef) / sizeof(int));
  areaPoint(link);
  for (int v = 0; v < blocks * QUEUE_BLOCK; v++) {
    int queued = v < link->nbVertices && link->vertices[v].cost >= 0;
    link->keys[v] = queued ? queueKey(link->vertices[v].cost, v) : QUEUE_NONE;
    link->queueCount += queued;
  }
  for (int b = 0; b < leaves; b++) link->tree[leaves + b] = b < blocks ? blockLeast(link, b) : QUEUE_NONE;
  link->tree[0] = QUEUE_NONE; /* the root's partner: never less */
  for (int at = leaves - 1; at >= 1; at--)
    link->tree[at] = link->tree[2 * at] < link->tree[2 * at + 1] ? link->tree[2 * at] : link->tree[2 * at + 1];
}

static void queueRemove(linkObj3dDef *link, int v) {
  if (link->keys[v] == QUEUE_NONE) return;
  link->queueCount--;
  queueSet(link, v, QUEUE_NONE);
}

/* Queues the vertex at its cost, or takes it out when it may not go. */
static void queueUpdate(linkObj3dDef *link, int v) {
  float cost = link->vertices[v].cost;
  if (cost < 0) {
    queueRemove(link, v);
    return;
  }
  queueKeyDef key = queueKey(cost, v);
  if (link->keys[v] == key) return; /* already in place */
  link->queueCount += link->keys[v] == QUEUE_NONE;
  queueSet(link, v, key);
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
  return (c[0] == v) | (c[1] == v) | (c[2] == v);
}

/* Where triangle f comes from. */
static linkFaceSourceDef sourceOf(const linkObj3dDef *link, int f) {
  return link->sources ? link->sources[f] : linkFaceSourceDef{f, 1};
}

/* The source face's corner positions that triangle f takes, in order. */
static void fanCorners(const linkObj3dDef *link, int f, int corners[3]) {
  corners[0] = 0;
  corners[1] = sourceOf(link, f).fan;
  corners[2] = corners[1] + 1;
}

/* Fewer distinct looks than this are numbered; faces of further looks are
   compared as records. */
#define LOOKS_MAX 64

/* A number for the face's look, the same for two faces not drawn from a
   map exactly when face3dCompatibles finds them alike, so that costing
   compares numbers instead of reading the mesh's faces; -1 for a face drawn
   from a map, whose texture positions must be compared, or when looks is
   full. looks holds *count looks met so far. */
static int lookOf(const face3dDef *face, face3dLookDef *looks, int *count) {
  face3dLookDef look;
  if (face3dLook(face, &look)) return -1;
  for (int i = *count - 1; i >= 0; i--)
    if (face3dSameLook(&looks[i], &look)) return i;
  if (*count == LOOKS_MAX) return -1;
  looks[*count] = look;
  return (*count)++;
}

/* 1 when the live triangles f and g look alike (face3dCompatibles of the
   faces they stand for, with their current corners, which only faces drawn
   from a map compare). */
static int trianglesAlike(const linkObj3dDef *link, int f, int g) {
  if (link->faces[f].look >= 0 && link->faces[g].look >= 0) return link->faces[f].look == link->faces[g].look;
  const face3dDef *sources[2] = {&link->source->faces[sourceOf(link, f).from],
                                 &link->source->faces[sourceOf(link, g).from]};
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
  int face2 = edgeFace2(edge);
  if (edge->face1 == face2 || link->faces[edge->face1].gone || link->faces[face2].gone) return 0;
  return trianglesAlike(link, edge->face1, face2);
}

static float edgeLength(const linkObj3dDef *link, int edge) {
  const linkEndsDef *ends = &link->ends[edge];
  const vector3d *a = &link->vertices[ends->p1].position, *b = &link->vertices[ends->p2].position;
  float dx = a->x - b->x, dy = a->y - b->y, dz = a->z - b->z;
  return rootOf(dx * dx + dy * dy + dz * dz);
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
  float length = rootOf(n.x * n.x + n.y * n.y + n.z * n.z);
  if (length != 0) {
    n.x /= length;
    n.y /= length;
    n.z /= length;
  }
  link->normals[f] = linkNormalDef{n, (sum.x * n.x + sum.y * n.y + sum.z * n.z) / 3.0f};
}

/* --- costs --- */

static int edgeLive(const linkObj3dDef *link, int edge) {
  return link && edge >= 0 && edge < link->nbEdges && !edgeGone(&link->edges[edge]);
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
    link->fanNormals = (float *)gReallocArray(link->fanNormals, (long long)3 * link->fanRoom, sizeof(float));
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
  const vector3d *n1 = &link->normals[edge->face1].n, *n2 = &link->normals[edgeFace2(edge)].n;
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
  const vector3d *n1 = &link->normals[edge->face1].n, *n2 = &link->normals[edgeFace2(edge)].n;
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
  if (!edgeFoldable(e)) return -1;
  gatherFan(link, which ? link->ends[edge].p1 : link->ends[edge].p2, 4);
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
    if (!edgeFoldable(edge)) {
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
  return link->ends[e].p1 == vertex ? link->ends[e].p2 : link->ends[e].p1;
}

/* --- building --- */

/* The triangles each building thread must have at the least for one more
   to pay for starting it. */
#define BUILD_TRIANGLES_PER_WORKER 50000

/* The workers chosen for structures built from now on: 0 as buildWorkers
   finds, else that many. */
static int buildWorkersChoice = 0;

int edgeCostBuildWorkers(int count) {
  int before = __atomic_load_n(&buildWorkersChoice, __ATOMIC_RELAXED);
  int chosen = count < 0 ? 0 : count;
  __atomic_store_n(&buildWorkersChoice, chosen < WORK_PARTS_MAX ? chosen : WORK_PARTS_MAX, __ATOMIC_RELAXED);
  return before;
}

/* How many workers build a structure of nT triangles: the number chosen,
   else as workParts finds for them. */
static int buildWorkers(int nT) {
  int chosen = __atomic_load_n(&buildWorkersChoice, __ATOMIC_RELAXED);
  return chosen > 0 ? chosen : workParts(nT, BUILD_TRIANGLES_PER_WORKER);
}

/* Turns each part's count into the first place of the part's items, and
   returns them all. */
static int partPlaces(int *starts, int parts) {
  int total = 0;
  for (int i = 0; i < parts; i++) {
    int count = starts[i];
    starts[i] = total;
    total += count;
  }
  return total;
}

/* A vertex of at most this many corners is paired by its part's worker,
   in a table of twice as many pairs on the worker's stack; a vertex of
   more corners by the calling thread. */
#define BUILD_FAN_PAIRED 32

/* The vertices a worker leaves to the calling thread are kept by number,
   up to this many a part; past it the part's range is searched again. */
#define BUILD_DEFERRED_MAX 32

/* What the parts of a build share: the structure, its source, the looks
   of the source's faces and each vertex's corners, the first triangle of
   each part's faces and the first pool place of its vertices' lists
   outside their records, the half-edges' pairing, each part's edges, the
   vertices the workers left, and the workers' own views of the structure
   for costing. */
typedef struct {
  linkObj3dDef *link;
  const short *faceLooks;
  const int *corners;
  int firstTriangles[WORK_PARTS_MAX];
  int poolStarts[WORK_PARTS_MAX];
  int listsToo; /* 1 when the triangles' part also fills the vertices' lists */
  /* per half-edge 3t + k (corners k and k + 1 of triangle t, k + 1 taken
     modulo 3), written by the part of its smaller end: its pair's last
     triangle + 1 where the pair first appears, 0 elsewhere; then, where it
     first appears, its edge's number. None without edges. They lie at the
     area's place halfEdgesAt, and are found again there when it moves. */
  int *halfEdges;
  int halfEdgesAt;
  int edgeStarts[WORK_PARTS_MAX]; /* the edges of each part, then its first */
  int deferred[WORK_PARTS_MAX][BUILD_DEFERRED_MAX];
  int deferredCount[WORK_PARTS_MAX];
  linkObj3dDef *views[WORK_PARTS_MAX];
} buildDef;

/* The places vertex lists of a vertex of `corners` corners take outside its
   record: each list gets room for its corners and two more (a closed
   surface's vertex has as many edges as corners, a border's one more). */
static int listsOutside(int corners) {
  int room = corners + 2;
  return (room > VERTEX_FACES_ROOM ? room : 0) + (room > VERTEX_EDGES_ROOM ? room : 0);
}

/* Writes the records of the part's vertices, their lists empty, in their
   records or at the pool places from the part's start on. */
static void buildVertices(void *context, int part, int parts) {
  buildDef *build = (buildDef *)context;
  linkObj3dDef *link = build->link;
  const point3dDef *points = link->source->points;
  int at = build->poolStarts[part];
  for (int v = workPartStart(link->nbVertices, part, parts), end = workPartStart(link->nbVertices, part + 1, parts);
       v < end; v++) {
    int room = build->corners[v] + 2, own = VERTEX_POOL_STRIDE * v;
    linkListDef faces = {own + VERTEX_FACES_AT, 0, VERTEX_FACES_ROOM};
    linkListDef edges = {own + VERTEX_EDGES_AT, 0, VERTEX_EDGES_ROOM};
    if (room > VERTEX_FACES_ROOM) {
      faces = linkListDef{at, 0, room};
      at += room;
    }
    if (room > VERTEX_EDGES_ROOM) {
      edges = linkListDef{at, 0, room};
      at += room;
    }
    link->vertices[v] = linkVertexDef{faces, edges, 0, -1, points[v].local, 0, {}};
  }
}

/* Makes the triangles of the part's source faces: corners, source, look
   and the plane they start with, the face's normal normalised (as
   vectorNorm does it) with the distance of their own corners' mean (as
   vectorAdd and vectorDot find it); with listsToo, also listing each with
   its corners' vertices. */
static void buildTriangles(void *context, int part, int parts) {
  buildDef *build = (buildDef *)context;
  linkObj3dDef *link = build->link;
  const obj3dDef *source = link->source;
  int *pool = link->pool, t = build->firstTriangles[part];
  for (int f = workPartStart(source->nbFaces, part, parts), end = workPartStart(source->nbFaces, part + 1, parts);
       f < end; f++) {
    const face3dDef *face = &source->faces[f];
    const int *points = face->points;
    vector3d normal = face->normal.local;
    int flat = normal.x == 0 && normal.y == 0 && normal.z == 0;
    if (!flat) {
      float length = rootOf(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
      if (length != 0) {
        normal.x /= length;
        normal.y /= length;
        normal.z /= length;
      }
    }
    short look = build->faceLooks[f];
    for (int l = 1; l <= face->nbPoints - 2; l++, t++) {
      int c0 = points[0], c1 = points[l], c2 = points[l + 1];
      link->faces[t] = linkFaceDef{{c0, c1, c2}, look, 0};
      if (link->sources) link->sources[t] = linkFaceSourceDef{f, l};
      float distance = face->D;
      if (!flat) {
        const vector3d *p0 = &link->vertices[c0].position, *p1 = &link->vertices[c1].position,
                       *p2 = &link->vertices[c2].position;
        float x = ((0.0f + p0->x) + p1->x) + p2->x, y = ((0.0f + p0->y) + p1->y) + p2->y,
              z = ((0.0f + p0->z) + p1->z) + p2->z;
        distance = (x * normal.x + y * normal.y + z * normal.z) / 3.0f;
      }
      link->normals[t] = linkNormalDef{normal, distance};
      if (build->listsToo) {
        pool[link->vertices[c0].faces.at + link->vertices[c0].faces.count++] = t;
        pool[link->vertices[c1].faces.at + link->vertices[c1].faces.count++] = t;
        pool[link->vertices[c2].faces.at + link->vertices[c2].faces.count++] = t;
      }
    }
  }
}

/* Lists every triangle with its corners' vertices of the part, scanning
   the triangles in order so that each list holds them in order. */
static void buildFaceLists(void *context, int part, int parts) {
  linkObj3dDef *link = ((buildDef *)context)->link;
  unsigned from = (unsigned)workPartStart(link->nbVertices, part, parts);
  unsigned size = (unsigned)workPartStart(link->nbVertices, part + 1, parts) - from;
  int *pool = link->pool;
  for (int t = 0; t < link->nbTriangles; t++)
    for (int k = 0; k < 3; k++) {
      unsigned v = (unsigned)link->faces[t].corners[k];
      if (v - from < size) pool[link->vertices[v].faces.at + link->vertices[v].faces.count++] = t;
    }
}

/* A vertex joined to the one being paired: it (the far end), the first
   half-edge joining them and the last triangle holding that pair. */
typedef struct {
  int far, first, last;
} pairMetDef;

/* Pairs vertex v with each vertex its triangles join it to (itself too
   for a triangle that repeats it), in the order the pairs first appear
   over the half-edges, and returns how many: its edge list's count, the
   first half-edges as its entries where the list has room for them. For
   the half-edges v owns (those of pairs whose smaller end it is) it writes
   halfEdges. met has room for `room` pairs; -1 when they are more. slots,
   when given, holds each vertex's place in met (any number where it has
   none), so that a crowded vertex finds its pairs at once. */
static int pairVertex(linkObj3dDef *link, int *halfEdges, int v, pairMetDef *met, int room, int *slots) {
  linkVertexDef *vertex = &link->vertices[v];
  const int *triangles = link->pool + vertex->faces.at;
  int n = 0, previous = -1;
  for (int i = 0; i < vertex->faces.count; i++) {
    int t = triangles[i];
    /* a triangle holding v twice is listed twice in a row */
    if (t == previous) continue;
    previous = t;
    const int *c = link->faces[t].corners;
    for (int k = 0; k < 3; k++) {
      int a = c[k], b = c[k == 2 ? 0 : k + 1];
      if (a != v && b != v) continue;
      int far = a ^ b ^ v, at = 0;
      if (slots) {
        at = slots[far];
        if ((unsigned)at >= (unsigned)n || met[at].far != far) at = n;
      } else {
        while (at < n && met[at].far != far) at++;
      }
      if (at < n) {
        met[at].last = t;
        if (far >= v) halfEdges[3 * t + k] = 0;
        continue;
      }
      if (n == room) return -1;
      met[n++] = pairMetDef{far, 3 * t + k, t};
      if (slots) slots[far] = at;
    }
  }
  for (int i = 0; i < n; i++)
    if (met[i].far >= v) halfEdges[met[i].first] = met[i].last + 1;
  vertex->edges.count = n;
  if (n <= vertex->edges.room) {
    int *list = link->pool + vertex->edges.at;
    for (int i = 0; i < n; i++) list[i] = met[i].first;
  }
  return n;
}

/* 1 when the worker leaves vertex v to the calling thread: its fan is too
   large for the worker's table, or its edges for its list's room. */
static int pairDeferred(const linkVertexDef *vertex) {
  return vertex->faces.count > BUILD_FAN_PAIRED || vertex->edges.count > vertex->edges.room;
}

/* Lists the part's vertices' triangles when the triangles' part did not,
   then pairs those vertices, keeping those it leaves. */
static void buildPairs(void *context, int part, int parts) {
  buildDef *build = (buildDef *)context;
  linkObj3dDef *link = build->link;
  if (!build->listsToo) buildFaceLists(context, part, parts);
  if (!build->halfEdges) return;
  pairMetDef met[2 * BUILD_FAN_PAIRED];
  int deferred = 0;
  for (int v = workPartStart(link->nbVertices, part, parts), end = workPartStart(link->nbVertices, part + 1, parts);
       v < end; v++) {
    if (link->vertices[v].faces.count <= BUILD_FAN_PAIRED)
      pairVertex(link, build->halfEdges, v, met, 2 * BUILD_FAN_PAIRED, NULL);
    if (!pairDeferred(&link->vertices[v])) continue;
    if (deferred < BUILD_DEFERRED_MAX) build->deferred[part][deferred] = v;
    deferred++;
  }
  build->deferredCount[part] = deferred;
}

/* Pairs the vertices the workers left, on the calling thread: a list
   too small for its edges is given room first. 0 when the area cannot
   grow to give it. */
static int pairLeft(buildDef *build, int parts, int mostCorners) {
  linkObj3dDef *link = build->link;
  pairMetDef *met = NULL;
  int *slots = NULL, room = 2 * mostCorners + 2;
  for (int part = 0; part < parts && !link->refused; part++) {
    int count = build->deferredCount[part];
    if (count == 0) continue;
    if (!met) {
      met = (pairMetDef *)gMallocArray(room, sizeof(pairMetDef));
      slots = (int *)zeroed((int)sizeof(int) * link->nbVertices);
    }
    int listed = count <= BUILD_DEFERRED_MAX;
    int from = listed ? 0 : workPartStart(link->nbVertices, part, parts);
    int end = listed ? count : workPartStart(link->nbVertices, part + 1, parts);
    for (int i = from; i < end && !link->refused; i++) {
      int v = listed ? build->deferred[part][i] : i;
      if (!listed && !pairDeferred(&link->vertices[v])) continue;
      int n = pairVertex(link, build->halfEdges, v, met, room, slots);
      linkListDef *edges = &link->vertices[v].edges;
      if (n <= edges->room) continue;
      edges->count = 0;
      if (!listReserve(link, edges, n)) break;
      build->halfEdges = link->pool + build->halfEdgesAt;
      pairVertex(link, build->halfEdges, v, met, room, slots);
    }
  }
  if (met) {
    gFree(met);
    gFree(slots);
  }
  return !link->refused;
}

/* Counts the edges whose pairs first appear in the part's triangles. */
static void countEdges(void *context, int part, int parts) {
  buildDef *build = (buildDef *)context;
  const int *halfEdges = build->halfEdges;
  int count = 0;
  for (int h = 3 * workPartStart(build->link->nbTriangles, part, parts),
           end = 3 * workPartStart(build->link->nbTriangles, part + 1, parts);
       h < end; h++)
    count += halfEdges[h] != 0;
  build->edgeStarts[part] = count;
}

/* Makes the edges whose pairs first appear in the part's triangles, in
   that order from the part's first number: smaller end first, the first
   and last triangles of the pair, its length and whether the surface may
   fold across it; and numbers their first half-edges. */
static void buildEdges(void *context, int part, int parts) {
  buildDef *build = (buildDef *)context;
  linkObj3dDef *link = build->link;
  int *halfEdges = build->halfEdges, e = build->edgeStarts[part];
  for (int t = workPartStart(link->nbTriangles, part, parts), end = workPartStart(link->nbTriangles, part + 1, parts);
       t < end; t++)
    for (int k = 0; k < 3; k++) {
      int *half = &halfEdges[3 * t + k];
      if (!*half) continue;
      const int *c = link->faces[t].corners;
      int a = c[k], b = c[k == 2 ? 0 : k + 1];
      linkEdgeDef *edge = &link->edges[e];
      link->ends[e] = linkEndsDef{a < b ? a : b, a < b ? b : a};
      *edge = linkEdgeDef{t, (unsigned)(*half - 1), edgeLength(link, e)};
      setEdgeFoldable(edge, foldable(link, edge));
      *half = e++;
    }
}

/* Turns the part's vertices' edge lists from first half-edges into edge
   numbers, and costs the vertices, in the worker's view of the structure
   (the structure's record with its own room for fans). */
static void buildCosts(void *context, int part, int parts) {
  buildDef *build = (buildDef *)context;
  linkObj3dDef *view = build->views[part];
  const int *halfEdges = build->halfEdges;
  for (int v = workPartStart(view->nbVertices, part, parts), end = workPartStart(view->nbVertices, part + 1, parts);
       v < end; v++) {
    const linkListDef *edges = &view->vertices[v].edges;
    int *list = view->pool + edges->at;
    for (int i = 0; i < edges->count; i++) list[i] = halfEdges[list[i]];
    vertexCost(view, v);
  }
}

/* Sums at each vertex the normals of its triangles, each as long as
   twice the triangle's area, at the area's place `at`. */
static void surfaceNormals(linkObj3dDef *link, int at) {
  link->surfaceAt = at;
  areaPoint(link);
  vector3d *sums = link->surfaceNormals;
  memset(sums, 0, sizeof(vector3d) * (size_t)link->nbVertices);
  for (int t = 0; t < link->nbTriangles; t++) {
    const int *c = link->faces[t].corners;
    const vector3d *p0 = &link->vertices[c[0]].position, *p1 = &link->vertices[c[1]].position,
                   *p2 = &link->vertices[c[2]].position;
    float ax = p1->x - p0->x, ay = p1->y - p0->y, az = p1->z - p0->z;
    float bx = p2->x - p0->x, by = p2->y - p0->y, bz = p2->z - p0->z;
    vector3d n = {ay * bz - az * by, az * bx - ax * bz, ax * by - ay * bx};
    for (int k = 0; k < 3; k++) {
      sums[c[k]].x += n.x;
      sums[c[k]].y += n.y;
      sums[c[k]].z += n.z;
    }
  }
}

/* The ints a work area is first made with for nV vertices and nT
   triangles (from faces that are all triangles or not), with a scratch of
   scratchInts: the vertices' records, their lists outside them at their
   corners and two more for one vertex in two, the triangles, their planes
   and sources, one and a half edges a triangle (as a closed surface has)
   with edges, and a little of what collapses bring. */
static size_t areaRoomFor(size_t nV, size_t nT, int allTriangles, int withEdges, size_t scratchInts) {
  return VERTEX_POOL_STRIDE * nV + 2 * nV + (4 + 4 + (allTriangles ? 0 : 2)) * nT + scratchInts + 16 +
         (withEdges ? 15 * nT / 2 : 0) + (6 * nT + 4 * nV) / 4 + 64;
}

/* The scratch of a build of nV vertices, nF faces and nT triangles: each
   vertex's corners, then each face's look or, with edges, the half-edges'
   pairing (cornersInts and looksInts give its parts' sizes); after the
   build the surface's facing and the queue. */
static size_t scratchFor(size_t nV, size_t nF, size_t nT, int withEdges, size_t *cornersInts, size_t *looksInts) {
  *cornersInts = (nV + 3) & ~(size_t)3;
  *looksInts = ((nF + 1) / 2 + 3) & ~(size_t)3;
  size_t buildInts = *cornersInts + (withEdges && nT > 0 && 3 * nT > *looksInts ? 3 * nT : *looksInts);
  size_t lateInts = ((3 * nV + 3) & ~(size_t)3) + queueInts((int)nV);
  return buildInts > lateInts ? buildInts : lateInts;
}

long long edgeCostAreaBytes(long long vertices, long long faces, long long triangles, int allTriangles, int withEdges) {
  /* counts past an int are refused before any product could overrun */
  if (vertices < 0 || faces < 0 || triangles < 0 || vertices > 0x7fffffff || faces > 0x7fffffff ||
      triangles > 0x7fffffff)
    return -1;
  size_t cornersInts, looksInts;
  size_t scratch = scratchFor((size_t)vertices, (size_t)faces, (size_t)triangles, withEdges, &cornersInts, &looksInts);
  size_t room = areaRoomFor((size_t)vertices, (size_t)triangles, allTriangles, withEdges, scratch);
  return room > areaMost() ? -1 : (long long)(sizeof(int) * room + AREA_SLACK);
}

/* The structure over the source's faces fanned into triangles; with edges
   when withEdges (the source has an edge list, or had one), numbered in the order their vertex
   pairs first appear over the triangles' corners 0-1, 1-2 and 2-0, as the
   mesh's own edge list would be. The work is shared among workers
   (buildWorkers) when the mesh is large enough, in parts that write
   disjoint places: per vertex range, per triangle range or per edge
   range. Its area is made from *spare (a block given up, or none), sized
   for the source's counts (meshCountsDef). None when the area cannot be
   had, either at once (*spare then still the caller's block, untouched)
   or as the build grows it (*spare none: the block is gone with the
   work). */
static void releaseLink(linkObj3dDef *link);

/* Gives up a structure whose area could not grow: none. */
static linkObj3dDef *abandonLink(linkObj3dDef *link) {
  releaseLink(link);
  return NULL;
}

static linkObj3dDef *newLink(const obj3dDef *source, const meshCountsDef *counts, int withEdges, void **spare) {
  linkObj3dDef *link = (linkObj3dDef *)zeroed((int)sizeof(linkObj3dDef));
  int nV = source->nbPoints, nF = source->nbFaces, nT = 0, allTriangles = 1;
  link->facesAt = link->normalsAt = link->sourcesAt = link->edgesAt = link->endsAt = -1;
  link->surfaceAt = link->keysAt = link->treeAt = -1;
  /* the vertices' records first, the pages given up coming first to the
     build, then the corners and looks */
  long long bytes = edgeCostAreaBytes(nV, nF, counts->triangles, counts->allTriangles, withEdges);
  link->areaBlock = *spare;
  if (bytes < 0 || !areaResize(link, (size_t)(bytes - AREA_SLACK) / sizeof(int))) {
    link->areaBlock = NULL;
    releaseLink(link);
    return NULL;
  }
  *spare = NULL;
  /* the area's places: the scratch holds each vertex's corners, then each
     face's look and later the half-edges' pairing, and after the build the
     surface's facing and the queue */
  size_t cornersInts, looksInts;
  size_t scratchInts =
      scratchFor((size_t)nV, (size_t)nF, (size_t)counts->triangles, withEdges, &cornersInts, &looksInts);
  size_t facingInts = (3 * (size_t)nV + 3) & ~(size_t)3;
  if (areaTake(link, (size_t)VERTEX_POOL_STRIDE * (size_t)nV, 1) < 0 ||
      (link->scratchAt = areaTake(link, scratchInts, 4)) < 0)
    return abandonLink(link);
  int *corners = link->pool + link->scratchAt;
  short *faceLooks = (short *)(corners + cornersInts);
  memset(corners, 0, sizeof(int) * (size_t)nV);
  /* each face's look, the triangles, and how many corners each vertex
     has */
  buildDef build = {};
  build.link = link;
  face3dLookDef looks[LOOKS_MAX];
  int lookCount = 0, mostCorners = 0;
  for (int f = 0; f < nF; f++) {
    const face3dDef *face = &source->faces[f];
    int n = face->nbPoints;
    allTriangles &= n == 3;
    faceLooks[f] = (short)(n >= 3 ? lookOf(face, looks, &lookCount) : -1);
    if (n < 3) continue;
    nT += n - 2;
    /* corner 0 is in every triangle, 1 and the last in one, the others
       in two */
    corners[face->points[0]] += n - 2;
    corners[face->points[1]]++;
    corners[face->points[n - 1]]++;
    for (int k = 2; k < n - 1; k++) corners[face->points[k]] += 2;
  }
  int withHalves = withEdges && nT > 0;
  link->scratchInts = (int)scratchInts;
  /* the triangles before each part's faces: the faces before it when
     they are all triangles */
  int parts = buildWorkers(nT);
  for (int i = 0, t = 0, f = 0; i < parts; i++) {
    if (allTriangles) {
      build.firstTriangles[i] = workPartStart(nF, i, parts);
      continue;
    }
    for (int start = workPartStart(nF, i, parts); f < start; f++)
      if (source->faces[f].nbPoints >= 3) t += source->faces[f].nbPoints - 2;
    build.firstTriangles[i] = t;
  }
  link->source = source;
  link->wideLanes = wideLanesInForce();
  link->nbVertices = link->liveVertices = nV;
  link->nbTriangles = nT;
  /* each vertex's lists in its record when that holds them, else after
     the scratch in vertex order, each part's from its own start */
  int outside = 0;
  for (int i = 0, v = 0; i <= parts; i++) {
    for (int start = workPartStart(nV, i, parts); v < start; v++) {
      outside += listsOutside(corners[v]);
      if (corners[v] > mostCorners) mostCorners = corners[v];
    }
    if (i < parts) build.poolStarts[i] = link->areaUsed + outside;
  }
  if (areaTake(link, (size_t)outside, 1) < 0 || (link->facesAt = areaTake(link, 4 * (size_t)nT, 4)) < 0 ||
      (link->normalsAt = areaTake(link, 4 * (size_t)nT, 4)) < 0 ||
      (!allTriangles && (link->sourcesAt = areaTake(link, 2 * (size_t)nT, 4)) < 0))
    return abandonLink(link);
  areaPoint(link);
  corners = link->pool + link->scratchAt;
  build.faceLooks = (short *)(corners + cornersInts);
  build.corners = corners;
  for (int k = 0; k < 31; k++) link->freeBlocks[k] = -1;
  /* each part first writes the pages of its own records, so that the
     system clears fresh pages on every worker at once */
  runWorkParts(parts, buildVertices, &build);
  build.listsToo = parts == 1;
  runWorkParts(parts, buildTriangles, &build);
  /* the pairing takes the looks' place */
  build.halfEdgesAt = withHalves ? link->scratchAt + (int)cornersInts : -1;
  build.halfEdges = withHalves ? link->pool + build.halfEdgesAt : NULL;
  runWorkParts(parts, buildPairs, &build);
  if (build.halfEdges) {
    if (!pairLeft(&build, parts, mostCorners)) return abandonLink(link);
    runWorkParts(parts, countEdges, &build);
    link->nbEdges = partPlaces(build.edgeStarts, parts);
    if ((link->edgesAt = areaTake(link, 3 * (size_t)link->nbEdges, 4)) < 0 ||
        (link->endsAt = areaTake(link, 2 * (size_t)link->nbEdges, 4)) < 0)
      return abandonLink(link);
    areaPoint(link);
    build.halfEdges = link->pool + build.halfEdgesAt;
    runWorkParts(parts, buildEdges, &build);
  }
  /* each worker's view has room for the largest fan, so that costing
     allocates nothing */
  link->fanRoom = mostCorners > 64 ? (mostCorners + 7) & ~7 : 64;
  link->fanNormals = (float *)gMallocArray((long long)3 * link->fanRoom, sizeof(float));
  linkObj3dDef views[WORK_PARTS_MAX];
  build.views[0] = link;
  for (int i = 1; i < parts; i++) {
    views[i] = *link;
    views[i].fanNormals = (float *)gMallocArray((long long)3 * link->fanRoom, sizeof(float));
    build.views[i] = &views[i];
  }
  runWorkParts(parts, buildCosts, &build);
  for (int i = 1; i < parts; i++) gFree(views[i].fanNormals);
  /* only collapses read the surface's facing and the queue: they take the
     scratch's place */
  surfaceNormals(link, link->scratchAt);
  queueAll(link, link->scratchAt + (int)facingInts);
  return link;
}

/* 1 when every face names vertices of the mesh, with the triangles its
   faces fan into counted. */
static int meshCounts(const obj3dDef *mesh, meshCountsDef *counts) {
  long long triangles = 0;
  int allTriangles = 1;
  for (int f = 0; f < mesh->nbFaces; f++) {
    int n = mesh->faces[f].nbPoints;
    for (int k = 0; k < n; k++)
      if (mesh->faces[f].points[k] < 0 || mesh->faces[f].points[k] >= mesh->nbPoints) return 0;
    allTriangles &= n == 3;
    triangles += n >= 3 ? n - 2 : 0;
  }
  counts->triangles = triangles;
  counts->allTriangles = allTriangles;
  return 1;
}

linkObj3dDef *buildLinkObj3d(obj3dDef *mesh) {
  meshCountsDef counts;
  if (!mesh || !meshCounts(mesh, &counts)) return NULL;
  void *none = NULL;
  linkObj3dDef *link = newLink(mesh, &counts, mesh->nbSegments > 0, &none);
  if (link) link->mesh = mesh;
  return link;
}

/* --- the result --- */

/* The result's arrays are had or refused: a block the system will not give
   leaves the mesh as it was rather than ending the program. */

/* A new block of count records of size bytes; none for none, and *failed
   set when the system refused it. */
static void *resultArray(int count, int size, int *failed) {
  if (count <= 0) return NULL;
  void *block = gTryReallocArray(NULL, count, size);
  if (!block) *failed = 1;
  return block;
}

static void *copyOf(const void *array, int count, int size, int *failed) {
  if (!array || count <= 0) return NULL;
  void *copy = resultArray(count, size, failed);
  if (copy) memcpy(copy, array, (size_t)count * (size_t)size);
  return copy;
}

/* What the parts of making the mesh share: the structure, the mesh, where
   each vertex and triangle goes (-1 nowhere) and the triangle each face
   comes from, and per part the live vertices, triangles and kept edges of
   its ranges, then the first place of each. */
typedef struct {
  const linkObj3dDef *link;
  obj3dDef *mesh;
  int *vertexTo, *faceTo, *faceFrom;
  int vertexStarts[WORK_PARTS_MAX], faceStarts[WORK_PARTS_MAX], segmentStarts[WORK_PARTS_MAX];
} meshPartsDef;

/* Counts the live vertices and triangles of the part's ranges. */
static void countLive(void *context, int part, int parts) {
  meshPartsDef *made = (meshPartsDef *)context;
  const linkObj3dDef *link = made->link;
  int vertices = 0, faces = 0;
  for (int v = workPartStart(link->nbVertices, part, parts), end = workPartStart(link->nbVertices, part + 1, parts);
       v < end; v++)
    vertices += !vertexGone(link, v);
  for (int t = workPartStart(link->nbTriangles, part, parts), end = workPartStart(link->nbTriangles, part + 1, parts);
       t < end; t++)
    faces += !link->faces[t].gone;
  made->vertexStarts[part] = vertices;
  made->faceStarts[part] = faces;
}

/* Places the part's live vertices (their records of the source) and
   triangles from the part's first places on. */
static void placeLive(void *context, int part, int parts) {
  meshPartsDef *made = (meshPartsDef *)context;
  const linkObj3dDef *link = made->link;
  int to = made->vertexStarts[part];
  for (int v = workPartStart(link->nbVertices, part, parts), end = workPartStart(link->nbVertices, part + 1, parts);
       v < end; v++) {
    made->vertexTo[v] = vertexGone(link, v) ? -1 : to;
    if (!vertexGone(link, v)) made->mesh->points[to++] = link->source->points[v];
  }
  to = made->faceStarts[part];
  for (int t = workPartStart(link->nbTriangles, part, parts), end = workPartStart(link->nbTriangles, part + 1, parts);
       t < end; t++) {
    made->faceTo[t] = link->faces[t].gone ? -1 : to;
    if (!link->faces[t].gone) made->faceFrom[to++] = t;
  }
}

/* The faces on each side of a live edge in the mesh: each side's own, or
   the other's where one went; 0 when both went, and the edge with them. */
static int segmentFaces(const meshPartsDef *made, const linkEdgeDef *edge, int *f1, int *f2) {
  *f1 = made->faceTo[edge->face1];
  *f2 = made->faceTo[edgeFace2(edge)];
  if (*f1 < 0) *f1 = *f2;
  if (*f2 < 0) *f2 = *f1;
  return *f1 >= 0;
}

/* Counts the edges of the part's range that the mesh keeps. */
static void countSegments(void *context, int part, int parts) {
  meshPartsDef *made = (meshPartsDef *)context;
  const linkObj3dDef *link = made->link;
  int kept = 0, f1, f2;
  for (int e = workPartStart(link->nbEdges, part, parts), end = workPartStart(link->nbEdges, part + 1, parts); e < end;
       e++)
    kept += !edgeGone(&link->edges[e]) && segmentFaces(made, &link->edges[e], &f1, &f2);
  made->segmentStarts[part] = kept;
}

/* Makes the segments of the edges of the part's range that the mesh
   keeps, from the part's first place on. */
static void placeSegments(void *context, int part, int parts) {
  meshPartsDef *made = (meshPartsDef *)context;
  const linkObj3dDef *link = made->link;
  obj3dDef *mesh = made->mesh;
  segmentDef *seg = mesh->segments + made->segmentStarts[part];
  int f1, f2;
  for (int e = workPartStart(link->nbEdges, part, parts), end = workPartStart(link->nbEdges, part + 1, parts); e < end;
       e++) {
    const linkEdgeDef *edge = &link->edges[e];
    if (edgeGone(edge) || !segmentFaces(made, edge, &f1, &f2)) continue;
    int a = made->vertexTo[link->ends[e].p1], b = made->vertexTo[link->ends[e].p2];
    seg->p1 = a < b ? a : b;
    seg->p2 = a < b ? b : a;
    seg->face1 = mesh->faces + f1;
    seg->face2 = mesh->faces + f2;
    seg++;
  }
}

/* Frees the array when it is there and forgets it. */
template <typename T>
static void drop(T *&array) {
  if (array) gFree(array);
  array = NULL;
}

/* The mesh the structure stands for: the live vertices (records of the
   source) in order, the source's normals and texture maps, the live
   triangles in order as faces of their source face's attributes, and the
   live edges. What only collapses read goes first, the vertices' records
   once it is known which vertices stay, so that the result takes their
   room rather than adding to it: the structure is then good for nothing
   but its release. What allocates nothing is shared among workers as the
   structure's build is; each face's arrays come from a pool of the
   tracked allocator, on the calling thread. None when the area cannot
   grow to place them, or the result's faces or edges are more than the
   allocator's sizes count. */
static obj3dDef *linkMesh(linkObj3dDef *link) {
  drop(link->fanNormals);
  drop(link->again);
  const obj3dDef *source = link->source;
  /* where vertices and triangles go: in the scratch, where the surface's
     facing and the queue are done with, when it holds them (it does when
     the structure has edges), else at the area's end */
  size_t toInts = (size_t)link->nbVertices + 2 * (size_t)link->nbTriangles;
  int listsEnd = link->areaUsed, to = toInts <= (size_t)link->scratchInts ? link->scratchAt : areaTake(link, toInts, 4);
  if (to < 0) return NULL;
  obj3dDef *mesh = (obj3dDef *)gTryRealloc(NULL, (int)sizeof(obj3dDef));
  if (!mesh) return NULL;
  memset(mesh, 0, sizeof *mesh);
  meshPartsDef made = {};
  made.link = link;
  made.mesh = mesh;
  made.vertexTo = link->pool + to;
  made.faceTo = made.vertexTo + link->nbVertices;
  made.faceFrom = made.faceTo + link->nbTriangles;
  int parts = buildWorkers(link->nbTriangles);
  runWorkParts(parts, countLive, &made);
  mesh->nbPoints = partPlaces(made.vertexStarts, parts);
  mesh->nbFaces = partPlaces(made.faceStarts, parts);
  int failed = 0;
  if (!gArrayFits(mesh->nbFaces, sizeof(face3dDef))) failed = 1;
  mesh->points = failed ? NULL : (point3dDef *)resultArray(mesh->nbPoints, (int)sizeof(point3dDef), &failed);
  if (failed) {
    mesh->nbPoints = mesh->nbFaces = 0;
    freeObj3d(mesh);
    return NULL;
  }
  runWorkParts(parts, placeLive, &made);
  /* the vertices' records and lists are done with */
  areaRelease(link, 0, VERTEX_POOL_STRIDE * link->nbVertices);
  areaRelease(link, link->scratchAt + link->scratchInts, link->facesAt);
  if (link->endsAt >= 0) areaRelease(link, link->endsAt + 2 * link->nbEdges, listsEnd);
  mesh->nbNormals = source->nbNormals;
  mesh->normals = (point3dDef *)copyOf(source->normals, source->nbNormals, (int)sizeof(point3dDef), &failed);
  mesh->nbTextures = source->nbTextures;
  mesh->textures = (midmapDef **)copyOf(source->textures, source->nbTextures, (int)sizeof(midmapDef *), &failed);
  mesh->nbSpheres = source->nbSpheres;
  memcpy(mesh->sphereCentres, source->sphereCentres, sizeof mesh->sphereCentres);
  memcpy(mesh->sphereRadii, source->sphereRadii, sizeof mesh->sphereRadii);

  /* every face is filled from its source below, its small arrays carved
     from a pool as a mesh reader's are; the faces are counted as they are
     filled, so that a refusal releases only what was made */
  int nbFaces = mesh->nbFaces;
  mesh->nbFaces = 0;
  mesh->faces = failed ? NULL : (face3dDef *)resultArray(nbFaces, (int)sizeof(face3dDef), &failed);
  memPoolDef *pool = gPoolOpen();
  for (int i = 0; i < nbFaces && !failed; i++) {
    /* the source faces lie far apart: each is asked for a few faces ahead */
    if (i + 8 < nbFaces) __builtin_prefetch(&source->faces[sourceOf(link, made.faceFrom[i + 8]).from]);
    int t = made.faceFrom[i];
    face3dDef *face = &mesh->faces[i];
    int corners[3];
    fanCorners(link, t, corners);
    mesh->nbFaces = i + 1;
    if (!faceTryTakeCornersInPool(face, &source->faces[sourceOf(link, t).from], corners, 3, pool)) {
      failed = 1;
      break;
    }
    for (int k = 0; k < 3; k++) face->points[k] = made.vertexTo[link->faces[t].corners[k]];
    face->normal.local = link->normals[t].n;
    face->D = link->normals[t].distance;
  }
  gPoolClose(pool);
  if (failed) {
    freeObj3d(mesh);
    return NULL;
  }

  runWorkParts(parts, countSegments, &made);
  int nbSegments = partPlaces(made.segmentStarts, parts);
  if (!gArrayFits(nbSegments, sizeof(segmentDef))) {
    freeObj3d(mesh);
    return NULL;
  }
  mesh->nbSegments = nbSegments;
  mesh->segments = (segmentDef *)resultArray(nbSegments, (int)sizeof(segmentDef), &failed);
  if (failed) {
    freeObj3d(mesh);
    return NULL;
  }
  if (mesh->segments) memset(mesh->segments, 0, sizeof(segmentDef) * (size_t)nbSegments);
  runWorkParts(parts, placeSegments, &made);
  return mesh;
}

static void releaseLink(linkObj3dDef *link) {
  void *arrays[] = {link->areaBlock, link->fanNormals, link->again};
  for (size_t i = 0; i < sizeof arrays / sizeof arrays[0]; i++)
    if (arrays[i]) gFree(arrays[i]);
  gFree(link);
}

void freeLinkObj3d(linkObj3dDef *link) {
  if (!link) return;
  obj3dDef *result = link->mesh && !link->refused ? linkMesh(link) : NULL;
  if (result) {
    /* the mesh takes the result's arrays; its own leave with the shell */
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

/* Costs the vertices again, in order. What costing them reads lies far
   apart in memory: their records (with their lists) and their keys in the
   queue first, then the triangles and edges the lists name, are asked for
   ahead, so that the waits for them overlap. */
static void costAll(linkObj3dDef *link, const int *vertices, int count) {
  for (int i = 0; i < count; i++) {
    const linkVertexDef *v = &link->vertices[vertices[i]];
    __builtin_prefetch(link->pool + v->faces.at);
    __builtin_prefetch(link->pool + v->edges.at);
    __builtin_prefetch(&link->keys[vertices[i]]);
  }
  for (int i = 0; i < count; i++) {
    const linkVertexDef *v = &link->vertices[vertices[i]];
    for (int k = 0; k < v->faces.count; k++) __builtin_prefetch(&link->normals[link->pool[v->faces.at + k]]);
    for (int k = 0; k < v->edges.count; k++) __builtin_prefetch(&link->edges[link->pool[v->edges.at + k]]);
  }
  for (int i = 0; i < count; i++) costVertex(link, vertices[i]);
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
    const linkEndsDef *edge = &link->ends[e];
    if (((edge->p1 == v) & (edge->p2 == x)) | ((edge->p2 == v) & (edge->p1 == x))) return e;
  }
  return -1;
}

/* The triangle across the edge from triangle f; -1 when the edge does not
   border f. */
static int faceAcross(const linkObj3dDef *link, int edge, int f) {
  const linkEdgeDef *e = &link->edges[edge];
  int face2 = edgeFace2(e);
  return e->face1 == f ? face2 : face2 == f ? e->face1 : -1;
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

/* The number of vertices joined by an edge to both u and w, each counted
   once. u's neighbours, which a collapse of u costs again, hold the corners
   of the triangles it moves: their records, and the way the surface faces
   there (which the fold check reads next), are asked for on the way. w's
   other neighbours are not read when u has few: their records would be
   read for nothing else. */
static int sharedNeighbours(linkObj3dDef *link, int u, int w) {
  const linkListDef *fromU = &link->vertices[u].edges, *fromW = &link->vertices[w].edges;
  int shared = 0;
  if (fromU->count <= 16) {
    /* few: u's neighbours compared by number, so that w's other neighbours'
       records are never read; a neighbour counted leaves with its copies */
    int nearU[16], n = 0;
    for (int k = fromU->count - 1; k >= 0; k--) {
      const linkEndsDef *edge = &link->ends[link->pool[fromU->at + k]];
      int far = edge->p1 == u ? edge->p2 : edge->p1;
      __builtin_prefetch(&link->vertices[far]);
      __builtin_prefetch(&link->surfaceNormals[far]);
      nearU[n++] = far;
    }
    for (int k = fromW->count - 1; k >= 0; k--) {
      const linkEndsDef *edge = &link->ends[link->pool[fromW->at + k]];
      int far = edge->p1 == w ? edge->p2 : edge->p1, hit = 0;
      for (int i = 0; i < n && far != u;)
        if (nearU[i] == far) {
          nearU[i] = nearU[--n];
          hit = 1;
        } else {
          i++;
        }
      shared += hit;
    }
    return shared;
  }
  int pass = ++link->markPass;
  for (int k = fromU->count - 1; k >= 0; k--) {
    const linkEndsDef *edge = &link->ends[link->pool[fromU->at + k]];
    int far = edge->p1 == u ? edge->p2 : edge->p1;
    __builtin_prefetch(&link->vertices[far]);
    __builtin_prefetch(&link->surfaceNormals[far]);
    link->vertices[far].mark = pass;
  }
  for (int k = fromW->count - 1; k >= 0; k--) {
    const linkEndsDef *edge = &link->ends[link->pool[fromW->at + k]];
    int far = edge->p1 == w ? edge->p2 : edge->p1;
    int both = (far != u) & (link->vertices[far].mark == pass);
    shared += both;
    link->vertices[far].mark = both ? 0 : link->vertices[far].mark;
  }
  return shared;
}

/* Points the sides of the edge that name triangle `from` at triangle `to`. */
static void reaimEdge(linkObj3dDef *link, int edge, int from, int to) {
  linkEdgeDef *e = &link->edges[edge];
  if (e->face1 == from) e->face1 = to;
  if (edgeFace2(e) == from) setEdgeFace2(e, to);
  setEdgeFoldable(e, foldable(link, e));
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
  const linkEndsDef *e = &link->ends[edge];
  link->edges[edge].face1 = -1;
  removeItem(link, &link->vertices[e->p1].edges, edge);
  removeItem(link, &link->vertices[e->p2].edges, edge);
}

/* 1 when moving u onto w would fold the surface over: when one of u's
   triangles that stay (all but fA and fB) would turn by 90 degrees or more
   from the way the source surface faces at its corners, or by 60 degrees
   or more from the plane it has, or be squashed flat. The cost weighs the
   bend at u against the edge's own two triangles only and does not see
   such turns; the bound on each step keeps turns from adding up over many
   collapses. */
static int foldsOver(const linkObj3dDef *link, int u, int w, int fA, int fB) {
  const float stepCos = 0.5f; /* cos 60 degrees */
  const linkListDef *list = &link->vertices[u].faces;
  for (int k = 0; k < list->count; k++) {
    int f = link->pool[list->at + k];
    if (f == fA || f == fB) continue;
    const int *c = link->faces[f].corners;
    const vector3d *p[3];
    vector3d facing = {0, 0, 0};
    for (int i = 0; i < 3; i++) {
      int v = c[i] == u ? w : c[i];
      p[i] = &link->vertices[v].position;
      facing.x += link->surfaceNormals[v].x;
      facing.y += link->surfaceNormals[v].y;
      facing.z += link->surfaceNormals[v].z;
    }
    float ax = p[1]->x - p[0]->x, ay = p[1]->y - p[0]->y, az = p[1]->z - p[0]->z;
    float bx = p[2]->x - p[0]->x, by = p[2]->y - p[0]->y, bz = p[2]->z - p[0]->z;
    float nx = ay * bz - az * by, ny = az * bx - ax * bz, nz = ax * by - ay * bx;
    const vector3d *now = &link->normals[f].n;
    float length = rootOf(nx * nx + ny * ny + nz * nz);
    if (!(nx * facing.x + ny * facing.y + nz * facing.z > 0) ||
        !(nx * now->x + ny * now->y + nz * now->z > stepCos * length))
      return 1;
  }
  return 0;
}

static int setAside(linkObj3dDef *link, int u) {
  link->vertices[u].cost = -1;
  return 0;
}

int edgeCostCollapse(linkObj3dDef *link, int u) {
  if (!link || link->refused || u < 0 || u >= link->nbVertices || vertexGone(link, u)) return 0;
  /* what the checks read of u's triangles and edges is asked for at once,
     to come in while u leaves the queue */
  const linkVertexDef *going = &link->vertices[u];
  for (int k = 0; k < going->edges.count; k++) {
    __builtin_prefetch(&link->ends[link->pool[going->edges.at + k]]);
    __builtin_prefetch(&link->edges[link->pool[going->edges.at + k]]);
  }
  for (int k = 0; k < going->faces.count; k++) __builtin_prefetch(&link->faces[link->pool[going->faces.at + k]]);
  /* u leaves the queue whether it goes or is set aside */
  queueRemove(link, u);
  int e = link->vertices[u].collapseEdge;
  if (!edgeLive(link, e)) return setAside(link, u);
  const linkEndsDef *ends = &link->ends[e];
  int w = ends->p1 == u ? ends->p2 : ends->p1, fA = link->edges[e].face1, fB = edgeFace2(&link->edges[e]);
  /* w's record, lists and facing, which the checks read after u's */
  __builtin_prefetch(&link->vertices[w]);
  __builtin_prefetch(&link->surfaceNormals[w]);
  __builtin_prefetch((const char *)&link->vertices[w] + 64);
  collapseSideDef a, b;
  if ((ends->p1 != u && ends->p2 != u) || w == u || fA == fB || !collapseSide(link, fA, fB, u, w, &a) ||
      !collapseSide(link, fB, fA, u, w, &b) || a.x == b.x || sharedNeighbours(link, u, w) != 2 ||
      foldsOver(link, u, w, fA, fB))
    return setAside(link, u);

  /* the triangles across u-x now border w-x */
  reaimEdge(link, a.edgeW, fA, a.acrossU);
  reaimEdge(link, b.edgeW, fB, b.acrossU);
  removeEdge(link, a.edgeU);
  removeEdge(link, b.edgeU);
  removeEdge(link, e);
  removeFace(link, fA);
  removeFace(link, fB);

  linkVertexDef *gone = &link->vertices[u];
  for (int k = gone->faces.count - 1; k >= 0; k--) {
    int f = link->pool[gone->faces.at + k], *c = link->faces[f].corners;
    for (int k = 0; k < 3; k++) c[k] = c[k] == u ? w : c[k];
    trianglePlane(link, f);
  }
  /* the far ends of u's edges, the third corners and w are costed again,
     each once: the mark of a vertex already listed is this pass's */
  if (gone->edges.count + 3 > link->againRoom) {
    link->againRoom = 2 * (gone->edges.count + 3);
    link->again = (int *)gReallocArray(link->again, link->againRoom, sizeof(int));
  }
  int pass = ++link->markPass, count = 0;
  for (int k = gone->edges.count - 1; k >= 0; k--) {
    int e = link->pool[gone->edges.at + k];
    linkEndsDef *moved = &link->ends[e];
    if (moved->p1 == u) moved->p1 = w;
    if (moved->p2 == u) moved->p2 = w;
    link->edges[e].length = edgeLength(link, e);
    int far = moved->p1 == w ? moved->p2 : moved->p1;
    if (link->vertices[far].mark != pass) {
      link->vertices[far].mark = pass;
      link->again[count++] = far;
    }
  }
  int more[3] = {a.x, b.x, w};
  for (int i = 0; i < 3; i++)
    if (link->vertices[more[i]].mark != pass) {
      link->vertices[more[i]].mark = pass;
      link->again[count++] = more[i];
    }
  /* w's lists may need more room than the area has: the work is then
     given up, the structure good only for its release */
  if (!pushAll(link, &link->vertices[u].faces, &link->vertices[w].faces) ||
      !pushAll(link, &link->vertices[u].edges, &link->vertices[w].edges))
    return 0;
  gone = &link->vertices[u];
  poolGive(link, gone->faces.at, gone->faces.room);
  poolGive(link, gone->edges.at, gone->edges.room);
  gone->faces.room = gone->edges.room = 0;
  link->liveVertices--;
  costAll(link, link->again, count);
  return 1;
}

/* --- consistency --- */

/* 1 when f is a live triangle holding both ends of the edge. */
static int faceHoldsEdge(const linkObj3dDef *link, int f, const linkEndsDef *edge) {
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
    if (edgeGone(&link->edges[s])) continue;
    const linkEndsDef *edge = &link->ends[s];
    if (edge->p1 < 0 || edge->p1 >= nV || edge->p2 < 0 || edge->p2 >= nV ||
        !faceHoldsEdge(link, link->edges[s].face1, edge) || !faceHoldsEdge(link, edgeFace2(&link->edges[s]), edge)) {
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
      if (s < 0 || s >= link->nbEdges || edgeGone(&link->edges[s]) || (link->ends[s].p1 != v && link->ends[s].p2 != v))
        ok = 0;
      for (int j = i + 1; j < vertex->edges.count && ok; j++)
        if (edges[j] == s) ok = 0;
    }
    if (vertex->edges.count != ends[v]) ok = 0;
    int e = vertex->collapseEdge;
    if (e >= 0 && (edgeGone(&link->edges[e]) || (link->ends[e].p1 != v && link->ends[e].p2 != v))) ok = 0;
    if (e < 0 && vertex->edges.count > 0) ok = 0;
  }
  gFree(corners);
  return ok;
}

/* --- decimation --- */

/* The decimation of a mesh whose faces name its vertices, with edges when
   withEdges, its work area made from *spare (a block given up, or none);
   (0, total) is told before the structure is built and again after it.
   None when the work's memory cannot be had, the mesh as it was; *spare
   is then still the block given, untouched, when the work never took it,
   or none. */
static obj3dDef *decimate(const obj3dDef *mesh, const meshCountsDef *counts, int withEdges, void **spare, int target,
                          decimateProgressFunc progress) {
  int total = mesh->nbPoints - target;
  if (progress) progress(0, total);
  linkObj3dDef *link = newLink(mesh, counts, withEdges, spare);
  if (!link) return NULL;
  if (progress) progress(0, total);
  for (int tries = 0; link->liveVertices > target && link->queueCount > 0 && !link->refused;) {
    edgeCostCollapse(link, queueFirst(link));
    if (progress) progress(++tries, total);
  }
  obj3dDef *result = link->refused ? NULL : linkMesh(link);
  releaseLink(link);
  return result;
}

obj3dDef *edgeCostDecimate(const obj3dDef *mesh, int target, decimateProgressFunc progress) {
  meshCountsDef counts;
  if (!mesh || !meshCounts(mesh, &counts)) return NULL;
  if (mesh->nbPoints == target) return dupObj3d(mesh);
  void *none = NULL;
  return decimate(mesh, &counts, mesh->nbSegments > 0, &none, target, progress);
}

obj3dDef *edgeCostDecimateTaking(obj3dDef *mesh, int target, decimateProgressFunc progress) {
  meshCountsDef counts;
  if (!mesh || !meshCounts(mesh, &counts)) return NULL;
  if (mesh->nbPoints == target) return mesh;
  int withEdges = mesh->nbSegments > 0;
  /* the result gets edges of its own: the block of the mesh's becomes the
     structure's work area, so that the two are never held at once and the
     pages the edges had need not be cleared again */
  void *spare = mesh->segments;
  int nbSegments = mesh->nbSegments;
  mesh->segments = NULL;
  mesh->nbSegments = 0;
  obj3dDef *result = decimate(mesh, &counts, withEdges, &spare, target, progress);
  if (result) {
    freeObj3d(mesh);
    return result;
  }
  /* refused: the mesh is the caller's again, with its edge list, made
     again from its faces when the work had already taken the block */
  if (spare) {
    mesh->segments = (segmentDef *)spare;
    mesh->nbSegments = nbSegments;
  } else if (withEdges) {
    initSegObj3d(mesh, NULL);
  }
  return NULL;
}
