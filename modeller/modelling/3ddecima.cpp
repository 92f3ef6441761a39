/* Decimation by edge collapse over an adjacency structure of compact
   triangles, with a queue of vertex costs. */
#include "3ddecima.h"

#include <math.h>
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

/* What the structure keeps of a vertex, together in one record so that a
   collapse reads few cache lines. */
typedef struct {
  linkListDef faces; /* the triangles using the vertex, once per corner */
  linkListDef edges; /* the edges ending at it */
  float cost;        /* -1: may not go */
  int collapseEdge;  /* -1 when it has no edge */
  vector3d position; /* its local position (vertices never move) */
  int mark;          /* the last pass that marked it */
  int gone;
} linkVertexDef;

/* A triangle: its corners, its plane's distance (its normal is kept
   apart, where costing reads it), the source face and the place in that
   face's fan it comes from (corners 0, fan, fan + 1), and its look
   (lookOf). */
typedef struct {
  int corners[3];
  float plane;
  int from, fan;
  int look;
  int gone;
} linkFaceDef;

/* An edge: its ends (smaller first until a collapse renames one), its
   triangles (the same one twice on a border), whether the surface may fold
   across it (two live triangles that look alike), and its length. */
typedef struct {
  int p1, p2;
  int face1, face2;
  float length;
  unsigned char foldable, gone;
} linkEdgeDef;

/* A vertex in the queue, with the cost it is queued at. */
typedef struct {
  float cost;
  int vertex;
} queueEntryDef;

/* The structure works on the source mesh's faces fanned into triangles from
   their first corners, kept compact: corners, planes and edges are its
   own, and the mesh is made from them when the work is done. Each vertex,
   triangle and edge is one small record, so that a collapse, which costs
   the vertices around it, touches few cache lines. */
struct linkObj3dDef {
  const obj3dDef *source; /* the faces the triangles come from */
  obj3dDef *mesh;         /* the mesh to replace on release; none inside a decimation */
  int nbVertices, liveVertices, nbTriangles, nbEdges, edgeRoom;
  linkVertexDef *vertices;
  linkFaceDef *faces;
  vector3d *normals; /* the triangles' normals */
  linkEdgeDef *edges;
  /* the lists' entries, each vertex's two lists side by side; a list that
     outgrows its room moves to the end with twice the room */
  int *pool;
  int poolUsed, poolRoom;
  int freeBlocks[31]; /* by class (roomClass), the first free block; -1 for none */
  /* the vertices that may go, a 4-ary min-heap on (cost, index): every
     vertex has its own place in it, so that the order it gives them does
     not depend on the heap's shape; and each vertex's place in it, -1 when
     out, apart from the vertices so that moving entries touches little */
  queueEntryDef *queue;
  int queueCount;
  int *queuePlaces;
  int markPass;
  int *again, againRoom; /* the vertices a collapse costs again */
  /* the fan of the vertex being costed: its triangles and their normals'
     dot products */
  int *fanFaces, fanCount, fanRoom;
  vector3d *fanNormals;
  float *fanDots;
  int fanDotsRoom;
};

static void *zeroed(int size) {
  void *block = gMalloc(size > 0 ? size : 1);
  memset(block, 0, (size_t)(size > 0 ? size : 1));
  return block;
}

/* --- lists --- */

/* Room for room entries at the end of the pool: their place. */
static int poolTake(linkObj3dDef *link, int room) {
  if (link->poolUsed + room > link->poolRoom) {
    while (link->poolUsed + room > link->poolRoom) link->poolRoom *= 2;
    link->pool = (int *)gRealloc(link->pool, (int)sizeof(int) * link->poolRoom);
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
  int *items = link->pool + list->at, kept = 0;
  for (int i = 0; i < list->count; i++)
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

static int cheaper(const queueEntryDef *a, const queueEntryDef *b) {
  return a->cost < b->cost || (a->cost == b->cost && a->vertex < b->vertex);
}

static void queueSet(linkObj3dDef *link, int at, queueEntryDef entry) {
  link->queue[at] = entry;
  link->queuePlaces[entry.vertex] = at;
}

/* Puts the entry at place at, or where the heap order moves it from
   there. */
static void queueSift(linkObj3dDef *link, int at, queueEntryDef entry) {
  while (at > 0 && cheaper(&entry, &link->queue[(at - 1) / 4])) {
    queueSet(link, at, link->queue[(at - 1) / 4]);
    at = (at - 1) / 4;
  }
  for (;;) {
    int first = 4 * at + 1, child = first;
    if (first >= link->queueCount) break;
    int last = first + 4 < link->queueCount ? first + 4 : link->queueCount;
    for (int c = first + 1; c < last; c++)
      if (cheaper(&link->queue[c], &link->queue[child])) child = c;
    if (!cheaper(&link->queue[child], &entry)) break;
    queueSet(link, at, link->queue[child]);
    at = child;
  }
  queueSet(link, at, entry);
}

static void queueRemove(linkObj3dDef *link, int v) {
  int at = link->queuePlaces[v];
  if (at < 0) return;
  link->queuePlaces[v] = -1;
  queueEntryDef last = link->queue[--link->queueCount];
  if (at < link->queueCount) queueSift(link, at, last);
}

/* Queues the vertex at its cost, or takes it out when it may not go. */
static void queueUpdate(linkObj3dDef *link, int v) {
  queueEntryDef entry = {link->vertices[v].cost, v};
  if (entry.cost < 0) {
    queueRemove(link, v);
    return;
  }
  int at = link->queuePlaces[v];
  if (at >= 0 && link->queue[at].cost == entry.cost) return; /* already in place */
  queueSift(link, at < 0 ? link->queueCount++ : at, entry);
}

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
  corners[1] = link->faces[f].fan;
  corners[2] = link->faces[f].fan + 1;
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
  const face3dDef *sources[2] = {&link->source->faces[link->faces[f].from], &link->source->faces[link->faces[g].from]};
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
   of the corners' mean along it. */
static void trianglePlane(linkObj3dDef *link, int f) {
  const int *c = link->faces[f].corners;
  vector3d n = {0, 0, 0}, sum = {0, 0, 0};
  for (int i = 0; i < 3; i++) {
    const vector3d *p = &link->vertices[c[i]].position, *q = &link->vertices[c[(i + 1) % 3]].position;
    n.x += (p->y - q->y) * (p->z + q->z);
    n.y += (p->z - q->z) * (p->x + q->x);
    n.z += (p->x - q->x) * (p->y + q->y);
  }
  if (n.x == 0 && n.y == 0 && n.z == 0) return;
  for (int i = 0; i < 3; i++) vectorAdd(&sum, &sum, &link->vertices[c[i]].position);
  vectorNorm(&n);
  link->normals[f] = n;
  link->faces[f].plane = vectorDot(&sum, &n) / 3.0f;
}

/* --- costs --- */

static int edgeLive(const linkObj3dDef *link, int edge) {
  return link && edge >= 0 && edge < link->nbEdges && !link->edges[edge].gone;
}

/* The dot product, inline: costing computes many. */
static inline float dot(const vector3d *a, const vector3d *b) { return a->x * b->x + a->y * b->y + a->z * b->z; }

/* Fans of more triangles than this are costed without the table of dot
   products, which would grow with the square of their size. */
#define FAN_TABLE_MAX 1024

/* Gathers the triangles around u (its fan) and, for a fan of up to
   FAN_TABLE_MAX triangles, the dot products of their normals two by two,
   which the costs of all u's edges read. */
static void gatherFan(linkObj3dDef *link, int u) {
  const linkListDef *list = &link->vertices[u].faces;
  int count = list->count;
  if (count > link->fanRoom) {
    while (count > link->fanRoom) link->fanRoom = link->fanRoom ? 2 * link->fanRoom : 64;
    link->fanFaces = (int *)gRealloc(link->fanFaces, (int)sizeof(int) * link->fanRoom);
    link->fanNormals = (vector3d *)gRealloc(link->fanNormals, (int)sizeof(vector3d) * link->fanRoom);
  }
  const int *items = link->pool + list->at;
  for (int i = 0; i < count; i++) {
    int f = items[count - 1 - i];
    link->fanFaces[i] = f;
    link->fanNormals[i] = link->normals[f];
  }
  link->fanCount = count;
  if (count > FAN_TABLE_MAX) return;
  if (count * count > link->fanDotsRoom) {
    link->fanDotsRoom = count * count;
    link->fanDots = (float *)gRealloc(link->fanDots, (int)sizeof(float) * link->fanDotsRoom);
  }
  float *dots = link->fanDots;
  const vector3d *normals = link->fanNormals;
  for (int i = 0; i < count; i++) {
    for (int j = 0; j <= i; j++) dots[i * count + j] = dots[j * count + i] = dot(&normals[i], &normals[j]);
  }
}

/* The first places of triangles f and g in the fan's table; -1 for one
   the fan does not hold, and for both when it has no table. */
static void fanSlots(const linkObj3dDef *link, int f, int g, int *slotF, int *slotG) {
  *slotF = *slotG = -1;
  if (link->fanCount > FAN_TABLE_MAX) return;
  for (int i = link->fanCount - 1; i >= 0; i--) {
    if (link->fanFaces[i] == f) *slotF = i;
    if (link->fanFaces[i] == g) *slotG = i;
  }
}

/* How much the surface bends around the fan's vertex against the edge's
   two triangles, the largest (1 - max(f.n1, f.n2)) / 2 over the fan's
   triangles f, times the edge's length. The bend grows as max(f.n1, f.n2)
   shrinks, so the least of those is kept. The dot products come from the
   fan's table when it has one holding the edge's triangles (which a sound
   structure's fan does), else they are computed here. The table's dot
   products are those the computation would give: a product of floats does
   not depend on their order. */
static float fanCost(const linkObj3dDef *link, const linkEdgeDef *edge) {
  int n = link->fanCount, a, b;
  fanSlots(link, edge->face1, edge->face2, &a, &b);
  float nearest = 1;
  if (a >= 0 && b >= 0) {
    /* the table is symmetric: rows a and b hold every face's dot products */
    const float *rowA = &link->fanDots[a * n], *rowB = &link->fanDots[b * n];
    for (int f = 0; f < n; f++) {
      float m = rowA[f] > rowB[f] ? rowA[f] : rowB[f];
      nearest = m < nearest ? m : nearest;
    }
  } else {
    const vector3d *n1 = &link->normals[edge->face1], *n2 = &link->normals[edge->face2];
    for (int f = 0; f < n; f++) {
      const vector3d *normal = &link->fanNormals[f];
      float d1 = dot(normal, n1), d2 = dot(normal, n2), m = d1 > d2 ? d1 : d2;
      nearest = m < nearest ? m : nearest;
    }
  }
  return (1 - nearest) / 2 * edge->length;
}

float edgeCollapseCost(linkObj3dDef *link, int edge, int which) {
  if (!edgeLive(link, edge)) return -1;
  const linkEdgeDef *e = &link->edges[edge];
  if (!e->foldable) return -1;
  gatherFan(link, which ? e->p1 : e->p2);
  float cost = fanCost(link, e);
  return cost;
}

/* Costs the vertex and queues it when it may go (an edge from the vertex
   to itself would cost the same from both its ends: it is costed once). */
static float costVertex(linkObj3dDef *link, int x) {
  linkVertexDef *v = &link->vertices[x];
  int bestEdge = -1;
  float best = -1;
  /* the first edge that cannot fold, met before any is costed, decides
     alone */
  for (int k = v->edges.count - 1; k >= 0; k--) {
    int i = link->pool[v->edges.at + k];
    if (!link->edges[i].foldable) {
      v->cost = -1;
      v->collapseEdge = i;
      queueUpdate(link, x);
      return -1;
    }
  }
  gatherFan(link, x);
  for (int k = v->edges.count - 1; k >= 0; k--) {
    int i = link->pool[v->edges.at + k];
    const linkEdgeDef *e = &link->edges[i];
    float c = fanCost(link, e);
    if (best < 0 || c < best) {
      best = c;
      bestEdge = i;
    }
  }
  v->cost = best;
  v->collapseEdge = bestEdge;
  queueUpdate(link, x);
  return best;
}

float edgeCostAtVertex(linkObj3dDef *link, int vertex) {
  if (!link || vertex < 0 || vertex >= link->nbVertices || link->vertices[vertex].gone) return -1;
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
  link->nbVertices = link->liveVertices = nV;
  link->nbTriangles = nT;
  link->vertices = (linkVertexDef *)zeroed((int)sizeof(linkVertexDef) * nV);
  link->queue = (queueEntryDef *)gMalloc((int)sizeof(queueEntryDef) * (nV > 0 ? nV : 1));
  link->queuePlaces = (int *)gMalloc((int)sizeof(int) * (nV > 0 ? nV : 1));
  link->faces = (linkFaceDef *)gMalloc((int)sizeof(linkFaceDef) * (nT > 0 ? nT : 1));
  link->normals = (vector3d *)gMalloc((int)sizeof(vector3d) * (nT > 0 ? nT : 1));
  /* a closed surface has three edges for every two triangles */
  link->edgeRoom = nT + nT / 2 + 16;
  link->edges = (linkEdgeDef *)gMalloc((int)sizeof(linkEdgeDef) * link->edgeRoom);
  /* each vertex's lists get room for its corners and as many edges, and
     a little more for what collapses bring */
  for (int f = 0; f < source->nbFaces; f++)
    for (int l = 1; l <= source->faces[f].nbPoints - 2; l++)
      for (int k = 0; k < 3; k++) link->vertices[source->faces[f].points[k ? l + k - 1 : 0]].faces.room++;
  link->poolRoom = 6 * nT + 4 * nV + (6 * nT + 4 * nV) / 4 + 64;
  link->pool = (int *)gMalloc((int)sizeof(int) * link->poolRoom);
  for (int k = 0; k < 31; k++) link->freeBlocks[k] = -1;
  for (int v = 0; v < nV; v++) {
    linkVertexDef *vertex = &link->vertices[v];
    int room = vertex->faces.room + 2;
    vertex->faces = linkListDef{poolTake(link, room), 0, room};
    vertex->edges = linkListDef{poolTake(link, room), 0, room};
    vertex->collapseEdge = link->queuePlaces[v] = -1;
    vertex->position = source->points[v].local;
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
      link->faces[t].from = f;
      link->faces[t].fan = l;
      link->faces[t].look = look;
      link->faces[t].gone = 0;
      link->normals[t] = normal;
      link->faces[t].plane = face->D;
      if (!flat) {
        vector3d sum = {0, 0, 0};
        for (int k = 0; k < 3; k++) vectorAdd(&sum, &sum, &link->vertices[c[k]].position);
        link->faces[t].plane = vectorDot(&sum, &normal) / 3.0f;
      }
      for (int k = 0; k < 3; k++) pushItem(link, &link->vertices[c[k]].faces, t);
      for (int k = 0; k < 3 && source->nbSegments > 0; k++) addTriangleEdge(link, t, c[k], c[(k + 1) % 3]);
    }
  }
  for (int e = 0; e < link->nbEdges; e++) {
    link->edges[e].foldable = foldable(link, &link->edges[e]);
    link->edges[e].length = edgeLength(link, &link->edges[e]);
  }
  for (int v = 0; v < nV; v++) costVertex(link, v);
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
    vertexTo[v] = link->vertices[v].gone ? -1 : mesh->nbPoints;
    mesh->nbPoints += !link->vertices[v].gone;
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
    faceTakeCorners(face, &source->faces[link->faces[t].from], corners, 3);
    for (int k = 0; k < 3; k++) face->points[k] = vertexTo[link->faces[t].corners[k]];
    face->normal.local = link->normals[t];
    face->D = link->faces[t].plane;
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
  void *arrays[] = {link->vertices, link->faces,      link->normals, link->edges, link->pool,
                    link->queue,    link->queuePlaces, link->fanFaces, link->fanNormals, link->fanDots, link->again};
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

/* Costs the vertices again, in order. What costing them reads lies far
   apart in memory: their lists first, then the triangles and edges these
   name, are asked for ahead, so that the waits for them overlap. */
static void costAll(linkObj3dDef *link, const int *vertices, int count) {
  for (int i = 0; i < count; i++) {
    const linkVertexDef *v = &link->vertices[vertices[i]];
    __builtin_prefetch(link->pool + v->faces.at);
    __builtin_prefetch(link->pool + v->edges.at);
    if (link->queuePlaces[vertices[i]] >= 0) __builtin_prefetch(&link->queue[link->queuePlaces[vertices[i]]]);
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

/* The number of vertices joined by an edge to both u and w. */
static int sharedNeighbours(linkObj3dDef *link, int u, int w) {
  int pass = ++link->markPass, shared = 0;
  const linkListDef *fromU = &link->vertices[u].edges, *fromW = &link->vertices[w].edges;
  for (int k = fromU->count - 1; k >= 0; k--) {
    const linkEdgeDef *edge = &link->edges[link->pool[fromU->at + k]];
    link->vertices[edge->p1 == u ? edge->p2 : edge->p1].mark = pass;
  }
  for (int k = fromW->count - 1; k >= 0; k--) {
    const linkEdgeDef *edge = &link->edges[link->pool[fromW->at + k]];
    int far = edge->p1 == w ? edge->p2 : edge->p1;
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
  queueRemove(link, u);
  return 0;
}

int edgeCostCollapse(linkObj3dDef *link, int u) {
  if (!link || u < 0 || u >= link->nbVertices || link->vertices[u].gone) return 0;
  int e = link->vertices[u].collapseEdge;
  if (!edgeLive(link, e)) return setAside(link, u);
  const linkEdgeDef *edge = &link->edges[e];
  int w = edge->p1 == u ? edge->p2 : edge->p1, fA = edge->face1, fB = edge->face2;
  collapseSideDef a, b;
  if ((edge->p1 != u && edge->p2 != u) || w == u || fA == fB || !collapseSide(link, fA, fB, u, w, &a) ||
      !collapseSide(link, fB, fA, u, w, &b) || a.x == b.x || sharedNeighbours(link, u, w) != 2)
    return setAside(link, u);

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
  gone->gone = 1;
  queueRemove(link, u);
  link->liveVertices--;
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
      if (v < 0 || v >= nV || link->vertices[v].gone)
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
    if (vertex->gone) {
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
    edgeCostCollapse(link, link->queue[0].vertex);
    if (progress) progress(++tries, total);
  }
  obj3dDef *result = linkMesh(link);
  releaseLink(link);
  return result;
}
