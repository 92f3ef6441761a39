/* Working tools of the mesh edits: pair tables, heap, adjacency, clean-up. */
#include "meshwork.h"

#include <string.h>

#include <vector>

#include "workarray.h"
#include "zkmem.h"

/* A block of bytes (> 0) from the pool, or an ordinary one without; soft,
   null where the system refuses it rather than the end of the process. */
static void *cornerBlock(memPoolDef *pool, int bytes, int soft) {
  if (pool) return soft ? gPoolTryMalloc(pool, bytes) : gPoolMalloc(pool, bytes);
  return soft ? gTryRealloc(NULL, bytes) : gMalloc(bytes);
}

static int *cornerInts(int count, memPoolDef *pool, int soft) {
  return count > 0 ? (int *)cornerBlock(pool, (int)sizeof(int) * count, soft) : NULL;
}

static int *intArray(int count) { return cornerInts(count, NULL, 0); }

/* 0 when a soft block was refused, the piece then holding only the arrays
   it got (the others none). */
static int allocLikeIn(face3dDef *piece, const face3dDef *face, int count, memPoolDef *pool, int soft) {
  *piece = *face;
  piece->nbPoints = count;
  piece->normals = NULL;
  piece->texturePos = NULL;
  piece->points = cornerInts(count, pool, soft);
  if (count > 0 && !piece->points) return 0;
  if (face->normals) {
    piece->normals = cornerInts(count, pool, soft);
    if (count > 0 && !piece->normals) return 0;
  }
  if (face->texture >= 0 && face->texturePos && count > 0) {
    piece->texturePos = (texturePosDef *)cornerBlock(pool, (int)sizeof(texturePosDef) * count, soft);
    if (!piece->texturePos) return 0;
  } else {
    piece->texture = -1;
  }
  return 1;
}

void faceAllocLike(face3dDef *piece, const face3dDef *face, int count) { allocLikeIn(piece, face, count, NULL, 0); }

static int takeCornersIn(face3dDef *piece, const face3dDef *face, const int *corners, int count, memPoolDef *pool,
                         int soft) {
  if (!allocLikeIn(piece, face, count, pool, soft)) return 0;
  for (int k = 0; k < count; k++) {
    piece->points[k] = face->points[corners[k]];
    if (piece->normals) piece->normals[k] = face->normals[corners[k]];
    if (piece->texturePos) piece->texturePos[k] = face->texturePos[corners[k]];
  }
  return 1;
}

void faceTakeCorners(face3dDef *piece, const face3dDef *face, const int *corners, int count) {
  takeCornersIn(piece, face, corners, count, NULL, 0);
}

void faceTakeCornersInPool(face3dDef *piece, const face3dDef *face, const int *corners, int count, memPoolDef *pool) {
  takeCornersIn(piece, face, corners, count, pool, 0);
}

int faceTryTakeCornersInPool(face3dDef *piece, const face3dDef *face, const int *corners, int count, memPoolDef *pool) {
  return takeCornersIn(piece, face, corners, count, pool, 1);
}

/* --- pair table --- */

static unsigned pairHash(int a, int b) {
  unsigned lo = (unsigned)(a < b ? a : b), hi = (unsigned)(a < b ? b : a);
  unsigned h = lo * 0x9E3779B1u ^ (hi + 0x7F4A7C15u) * 0x85EBCA77u;
  return h ^ (h >> 15);
}

static void pairMapAlloc(pairMapDef *map, int slots) {
  map->mask = slots - 1;
  map->count = 0;
  map->slots = (int *)gMallocArray((long long)3 * slots, sizeof(int));
  memset(map->slots, 0xFF, sizeof(int) * 3 * (size_t)slots);
}

void pairMapInit(pairMapDef *map, int expected) {
  int slots = 16;
  while (slots < 2 * expected && slots < (1 << 28)) slots *= 2;
  pairMapAlloc(map, slots);
}

void pairMapFree(pairMapDef *map) {
  if (map->slots) gFree(map->slots);
  map->slots = NULL;
  map->count = 0;
}

/* The slot holding {a, b}, or the empty slot where it would go. */
static int *pairSlot(const pairMapDef *map, int a, int b) {
  int lo = a < b ? a : b, hi = a < b ? b : a;
  unsigned i = pairHash(a, b) & (unsigned)map->mask;
  int *slot = map->slots + 3 * i;
  while (slot[0] >= 0 && !(slot[0] == lo && slot[1] == hi)) {
    i = (i + 1) & (unsigned)map->mask;
    slot = map->slots + 3 * i;
  }
  return slot;
}

int pairMapGet(const pairMapDef *map, int a, int b) {
  const int *slot = pairSlot(map, a, b);
  return slot[0] >= 0 ? slot[2] : -1;
}

int pairMapPut(pairMapDef *map, int a, int b, int value) {
  if (2 * (map->count + 1) > map->mask + 1) {
    pairMapDef bigger;
    pairMapAlloc(&bigger, 2 * (map->mask + 1));
    for (int i = 0; i <= map->mask; i++) {
      const int *old = map->slots + 3 * i;
      if (old[0] < 0) continue;
      int *slot = pairSlot(&bigger, old[0], old[1]);
      memcpy(slot, old, 3 * sizeof(int));
      bigger.count++;
    }
    pairMapFree(map);
    *map = bigger;
  }
  int *slot = pairSlot(map, a, b);
  if (slot[0] >= 0) return slot[2];
  slot[0] = a < b ? a : b;
  slot[1] = a < b ? b : a;
  slot[2] = value;
  map->count++;
  return value;
}

/* --- adjacency --- */

void freeAdjacency(adjacencyDef *adjacency) {
  if (adjacency->start) gFree(adjacency->start);
  if (adjacency->items) gFree(adjacency->items);
  adjacency->start = adjacency->items = NULL;
  adjacency->nbNodes = 0;
}

/* Counts become starts; returns the total. */
static int adjacencyStarts(adjacencyDef *adjacency) {
  int total = 0;
  for (int i = 0; i < adjacency->nbNodes; i++) {
    int count = adjacency->start[i];
    adjacency->start[i] = total;
    total += count;
  }
  adjacency->start[adjacency->nbNodes] = total;
  return total;
}

static void adjacencyOpen(adjacencyDef *adjacency, int nbNodes) {
  adjacency->nbNodes = nbNodes;
  adjacency->start = (int *)gMallocArray((nbNodes + 1), sizeof(int));
  memset(adjacency->start, 0, sizeof(int) * (size_t)(nbNodes + 1));
  adjacency->items = NULL;
}

/* After the counting pass: allocates the items and a fill cursor per node. */
static int *adjacencyFillCursors(adjacencyDef *adjacency) {
  int total = adjacencyStarts(adjacency);
  adjacency->items = intArray(total);
  int *cursor = intArray(adjacency->nbNodes + 1);
  memcpy(cursor, adjacency->start, sizeof(int) * (size_t)(adjacency->nbNodes + 1));
  return cursor;
}

void vertexFacesAdjacency(const obj3dDef *object, adjacencyDef *adjacency) {
  adjacencyOpen(adjacency, object->nbPoints);
  for (int f = 0; f < object->nbFaces; f++)
    for (int k = 0; k < object->faces[f].nbPoints; k++) {
      int v = object->faces[f].points[k];
      if (v >= 0 && v < object->nbPoints) adjacency->start[v]++;
    }
  int *cursor = adjacencyFillCursors(adjacency);
  for (int f = object->nbFaces - 1; f >= 0; f--)
    for (int k = 0; k < object->faces[f].nbPoints; k++) {
      int v = object->faces[f].points[k];
      if (v >= 0 && v < object->nbPoints) adjacency->items[cursor[v]++] = f;
    }
  gFree(cursor);
}

void vertexSegmentsAdjacency(const obj3dDef *object, adjacencyDef *adjacency) {
  adjacencyOpen(adjacency, object->nbPoints);
  for (int pass = 0; pass < 2; pass++) {
    int *cursor = pass ? adjacencyFillCursors(adjacency) : NULL;
    for (int s = 0; s < object->nbSegments; s++) {
      const segmentDef *seg = &object->segments[s];
      int ends[2] = {seg->p1, seg->p2};
      for (int e = 0; e < 2; e++) {
        if (ends[e] < 0 || ends[e] >= object->nbPoints || (e == 1 && ends[1] == ends[0])) continue;
        if (pass)
          adjacency->items[cursor[ends[e]]++] = s;
        else
          adjacency->start[ends[e]]++;
      }
    }
    if (cursor) gFree(cursor);
  }
}

/* --- clean-up --- */

/* Joins edges that name the same vertex pair (the first record stays, a
   border taking the other's face) and drops edges from a vertex to itself. */
void meshJoinEdges(obj3dDef *object) {
  pairMapDef seen;
  pairMapInit(&seen, object->nbSegments);
  int kept = 0;
  for (int s = 0; s < object->nbSegments; s++) {
    segmentDef edge = object->segments[s];
    if (edge.p1 < 0 || edge.p2 < 0 || edge.p1 == edge.p2) continue;
    if (edge.p1 > edge.p2) {
      int t = edge.p1;
      edge.p1 = edge.p2;
      edge.p2 = t;
    }
    int first = pairMapPut(&seen, edge.p1, edge.p2, kept);
    if (first != kept) {
      segmentDef *other = &object->segments[first];
      if (other->face1 == other->face2 && edge.face1 != other->face1) other->face2 = edge.face1;
      continue;
    }
    object->segments[kept++] = edge;
  }
  object->nbSegments = kept;
  if (kept == 0) freeObj3dEdges(object);
  pairMapFree(&seen);
}

/* Appends to loops (count in *nbLoops) the closed loops of corner
   positions that the corners at positions[0 .. count-1] of face make once
   split at every vertex they repeat; loops under three corners are left
   out. A run is cut at its first repeat into the loop between the two
   corners and the rest, the loop's loops before the rest's: the runs
   waiting are kept last first on a stack of their own (they share out the
   positions, so they hold count at the most), and no cut takes a stack
   frame. */
static void splitLoops(const face3dDef *face, const int *positions, int count, int **loops, int *sizes, int *nbLoops) {
  std::vector<std::vector<int>> waiting = {std::vector<int>(positions, positions + count)};
  while (!waiting.empty()) {
    std::vector<int> run = std::move(waiting.back());
    waiting.pop_back();
    int n = (int)run.size(), cut = 0;
    for (int j = 1; j < n && !cut; j++)
      for (int i = 0; i < j && !cut; i++) {
        if (face->points[run[i]] != face->points[run[j]]) continue;
        std::vector<int> rest(run.begin() + j, run.end());
        rest.insert(rest.end(), run.begin(), run.begin() + i);
        waiting.push_back(std::move(rest));
        waiting.emplace_back(run.begin() + i, run.begin() + j);
        cut = 1;
      }
    if (cut || n < 3) continue;
    loops[*nbLoops] = intArray(n);
    memcpy(loops[*nbLoops], run.data(), sizeof(int) * (size_t)n);
    sizes[(*nbLoops)++] = n;
  }
}

static int cornersValid(const obj3dDef *object, const face3dDef *face) {
  for (int k = 0; k < face->nbPoints; k++)
    if (face->points[k] < 0 || face->points[k] >= object->nbPoints) return 0;
  return 1;
}

/* Appends to *faces (room for *room, *kept used; grown when needed) the
   loops a face repeating a vertex makes, then releases the face's arrays. */
static void appendLoops(obj3dDef *object, face3dDef *face, face3dDef **faces, int *room, int most, int *kept) {
  int n = face->nbPoints, nbLoops = 0;
  workArray<int *> loops(n + 1);
  workArray<int> sizes(n + 1), positions(n + 1);
  for (int k = 0; k < n; k++) positions[k] = k;
  splitLoops(face, positions.get(), n, loops.get(), sizes.get(), &nbLoops);
  if (*kept + nbLoops > *room) {
    *room = 2LL * (*kept + nbLoops) < most ? 2 * (*kept + nbLoops) : most;
    face3dDef *bigger = newFace3d(*room);
    memcpy(bigger, *faces, sizeof(face3dDef) * (size_t)*kept);
    gFree(*faces);
    *faces = bigger;
  }
  for (int l = 0; l < nbLoops; l++) {
    face3dDef *piece = &(*faces)[(*kept)++];
    faceTakeCorners(piece, face, loops[l], sizes[l]);
    if (cornersValid(object, piece)) initFace3dNormal(object, piece);
    gFree(loops[l]);
  }
  freeFace3d(face);
}

/* 1 when the face names a vertex twice; stamp holds the last face that
   named each vertex. */
static int repeatsVertex(const obj3dDef *object, const face3dDef *face, int f, int *stamp) {
  for (int k = 0; k < face->nbPoints; k++) {
    int v = face->points[k];
    if (v < 0 || v >= object->nbPoints) continue;
    if (stamp[v] == f) return 1;
    stamp[v] = f;
  }
  return 0;
}

int meshDropDegenerate(obj3dDef *object) {
  workArray<int> stamp(object->nbPoints + 1);
  stamp.fill(-1);
  /* the faces there can be once split (a loop takes three corners at the
     least) must fit before the first is split */
  long long most = 0;
  for (int f = 0; f < object->nbFaces; f++) {
    const face3dDef *face = &object->faces[f];
    most += repeatsVertex(object, face, f, stamp.get()) ? face->nbPoints / 3 : 1;
  }
  if (!gArrayFits(most, sizeof(face3dDef))) return -1;
  stamp.fill(-1);
  /* faces repeating a vertex become the loops they make */
  face3dDef *faces = newFace3d(object->nbFaces);
  int room = object->nbFaces, kept = 0, changed = 0;
  for (int f = 0; f < object->nbFaces; f++) {
    face3dDef *face = &object->faces[f];
    int n = face->nbPoints, repeats = repeatsVertex(object, face, f, stamp.get());
    if (!repeats && n >= 3) {
      faces[kept++] = *face;
      continue;
    }
    changed = 1;
    appendLoops(object, face, &faces, &room, (int)most, &kept);
  }
  if (!changed) {
    if (faces) gFree(faces);
    return 0;
  }
  if (object->faces) gFree(object->faces);
  object->faces = kept > 0 ? faces : NULL;
  if (kept == 0 && faces) gFree(faces);
  object->nbFaces = kept;
  if (object->segments) initSegObj3d(object, NULL);
  return 1;
}

void faceCentre(const obj3dDef *object, const face3dDef *face, vector3d *centre) {
  vectorZero(centre);
  for (int k = 0; k < face->nbPoints; k++) vectorAdd(centre, centre, &object->points[face->points[k]].local);
  if (face->nbPoints > 0) vectorIntDiv(centre, face->nbPoints);
}
