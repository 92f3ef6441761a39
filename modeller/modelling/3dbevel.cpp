/* Vertex and edge bevels. */
#include "3dbevel.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "3dedgetool.h"
#include "meshwork.h"
#include "workarray.h"
#include "zkmem.h"

static int cornerOf(const face3dDef *face, int v) {
  for (int k = 0; k < face->nbPoints; k++)
    if (face->points[k] == v) return k;
  return -1;
}

static int before(const face3dDef *face, int c) { return face->points[(c + face->nbPoints - 1) % face->nbPoints]; }
static int after(const face3dDef *face, int c) { return face->points[(c + 1) % face->nbPoints]; }

static int inTable(const int *table, int count, int value) {
  for (int i = 0; i < count; i++)
    if (table[i] == value) return 1;
  return 0;
}

/* The distinct faces using v, greatest index first, appended to out (room
   for every face); returns the new count. Faces already in out[0 .. count-1]
   are not added again. */
static int addFacesOf(const obj3dDef *object, int v, int *out, int count) {
  listDef *list = facesListHaveVertex(object, v);
  for (listDef *node = list; node; node = node->next) {
    int f = elemToInt(node->element);
    if (!inTable(out, count, f)) out[count++] = f;
  }
  freeList(&list);
  return count;
}

/* Corner k of piece copies corner c of face. */
static void copyCorner(face3dDef *piece, int k, const face3dDef *face, int c) {
  piece->points[k] = face->points[c];
  if (piece->normals) piece->normals[k] = face->normals[c];
  if (piece->texturePos) piece->texturePos[k] = face->texturePos[c];
}

/* Corner k of piece is the cap corner v that stands for corner c of face on
   the way to its neighbour vertex r: the corner's normal, and the texture
   position halfway to that neighbour's. */
static void capCorner(face3dDef *piece, int k, const face3dDef *face, int c, int v, int r) {
  copyCorner(piece, k, face, c);
  piece->points[k] = v;
  if (!piece->texturePos) return;
  int n = face->nbPoints, prev = (c + n - 1) % n, next = (c + 1) % n;
  int far = face->points[prev] == r ? prev : face->points[next] == r ? next : c;
  piece->texturePos[k].u = (face->texturePos[c].u + face->texturePos[far].u) / 2;
  piece->texturePos[k].v = (face->texturePos[c].v + face->texturePos[far].v) / 2;
}

/* The cap: the record of face with count corners first + count - 1 down
   to first, each with the face's normal and texture position at corner c. */
static void makeCap(face3dDef *cap, const face3dDef *face, int c, int first, int count) {
  faceAllocLike(cap, face, count);
  for (int k = 0; k < count; k++) {
    copyCorner(cap, k, face, c);
    cap->points[k] = first + count - 1 - k;
  }
}

static void freePieces(face3dDef *pieces, int count) {
  for (int i = 0; i < count; i++) freeFace3d(&pieces[i]);
  gFree(pieces);
}

/* Takes vertex v out of the mesh: every higher vertex index in faces,
   edges and the moves goes down by one; edges still naming v go. */
static void dropVertex(obj3dDef *object, int v, linearVertexMoveArrayDef *moves) {
  for (int f = 0; f < object->nbFaces; f++)
    for (int k = 0; k < object->faces[f].nbPoints; k++)
      if (object->faces[f].points[k] > v) object->faces[f].points[k]--;
  int kept = 0;
  for (int s = 0; s < object->nbSegments; s++) {
    segmentDef edge = object->segments[s];
    if (edge.p1 == v || edge.p2 == v) continue;
    if (edge.p1 > v) edge.p1--;
    if (edge.p2 > v) edge.p2--;
    object->segments[kept++] = edge;
  }
  object->nbSegments = kept;
  if (kept == 0) freeObj3dEdges(object);
  for (int i = 0; i < moves->nbMoves; i++)
    if (moves->moves[i].vertex > v) moves->moves[i].vertex--;
  memmove(object->points + v, object->points + v + 1, sizeof(point3dDef) * (size_t)(object->nbPoints - v - 1));
  object->nbPoints--;
}

/* --- vertex bevel --- */

/* Orders the neighbours of a from start: each next one follows a in the
   first face (in the given order) where the current one precedes it. 1
   when all count candidates were placed in ring. */
static int orderRing(const obj3dDef *object, const int *faces, int nbFaces, int a, int start, int *ring, int count) {
  int placed = 0;
  ring[placed++] = start;
  while (placed < count) {
    int next = -1;
    for (int i = 0; i < nbFaces && next < 0; i++) {
      const face3dDef *face = &object->faces[faces[i]];
      int c = cornerOf(face, a);
      if (before(face, c) == ring[placed - 1]) next = after(face, c);
    }
    if (next < 0 || inTable(ring, placed, next)) return 0;
    ring[placed++] = next;
  }
  return 1;
}

static int ringPosition(const int *ring, int count, int v) {
  for (int k = 0; k < count; k++)
    if (ring[k] == v) return k;
  return -1;
}

/* The neighbours of a in ring order (room for 2 nbFaces), from the faces
   using a; their count, 0 when they make no ring. */
static int vertexRing(const obj3dDef *object, int a, const workArray<int> &faces, int nbFaces,
                      const workArray<int> &ring) {
  workArray<int> candidates(2 * nbFaces);
  int count = 0, ordered = 0;
  for (int i = 0; i < nbFaces; i++) {
    const face3dDef *face = &object->faces[faces[i]];
    int c = cornerOf(face, a), near[2] = {before(face, c), after(face, c)};
    for (int j = 0; j < 2; j++)
      if (!inTable(candidates.get(), count, near[j])) candidates[count++] = near[j];
  }
  for (int r = 0; r < count && nbFaces >= 2 && !ordered; r++)
    ordered = orderRing(object, faces.get(), nbFaces, a, candidates[r], ring.get(), count);
  return ordered ? count : 0;
}

/* 1 when the mesh's arrays can take a bevel that replaces the listed faces
   by pieces of one corner more each and a cap of count corners, count new
   vertices (and their moves): the pieces, the grown face array and the
   edges the pieces and the cap name, each within one block. */
static int bevelFits(const obj3dDef *object, const int *faces, int nbFaces, int count) {
  long long corners = count, most = 0;
  for (int i = 0; i < nbFaces; i++) {
    const face3dDef *face = &object->faces[faces[i]];
    long long bytes = (face->nbPoints + 1LL) * (long long)(face->texturePos ? sizeof(texturePosDef) : sizeof(int));
    corners += face->nbPoints + 1;
    if (bytes > most) most = bytes;
  }
  return gArrayFits(nbFaces + 1LL, sizeof(face3dDef)) &&
         gArrayFits((long long)object->nbFaces + 1, sizeof(face3dDef)) &&
         gArrayFits((long long)object->nbPoints + count, sizeof(point3dDef)) &&
         gArrayFits(count, sizeof(linearVertexMoveDef)) &&
         gArrayFits((long long)object->nbSegments + corners, sizeof(segmentDef)) && gArrayFits(most, 1);
}

/* The replacements of the faces using a, in rising index order, a's
   corner cut into the two cap corners between its ring neighbours (the
   caps numbered from the vertex count), followed by the cap; none when a
   face holds a twice. */
static face3dDef *vertexPieces(const obj3dDef *object, int a, const workArray<int> &faces, int nbFaces,
                               const workArray<int> &ring, int count) {
  int nV = object->nbPoints;
  face3dDef *pieces = newFace3d(nbFaces + 1);
  for (int i = 0; i < nbFaces; i++) {
    const face3dDef *face = &object->faces[faces[nbFaces - 1 - i]];
    int n = face->nbPoints, c = cornerOf(face, a);
    int k = ringPosition(ring.get(), count, before(face, c)), l = (k + 1) % count;
    faceAllocLike(&pieces[i], face, n + 1);
    for (int j = 0, at = 0; j < n; j++) {
      if (j != c) {
        copyCorner(&pieces[i], at++, face, j);
        continue;
      }
      capCorner(&pieces[i], at++, face, c, nV + k, ring[k]);
      capCorner(&pieces[i], at++, face, c, nV + l, ring[l]);
    }
    if (cornerOf(&pieces[i], a) >= 0) {
      freePieces(pieces, nbFaces + 1);
      return NULL;
    }
  }
  const face3dDef *first = &object->faces[faces[0]];
  makeCap(&pieces[nbFaces], first, cornerOf(first, a), nV, count);
  return pieces;
}

linearVertexMoveArrayDef *obj3dBevelVertex(obj3dDef *object, int a) {
  if (!object || a < 0 || a >= object->nbPoints) return NULL;
  workArray<int> faces(object->nbFaces);
  int nbFaces = addFacesOf(object, a, faces.get(), 0);
  workArray<int> ring(2 * nbFaces);
  int count = vertexRing(object, a, faces, nbFaces, ring);
  if (count > 0 && !bevelFits(object, faces.get(), nbFaces, count)) return NULL;
  face3dDef *pieces = count > 0 ? vertexPieces(object, a, faces, nbFaces, ring, count) : NULL;
  if (!pieces) return NULL;

  int nV = object->nbPoints;
  linearVertexMoveArrayDef *moves = newLinearVertexMoveArray(object, count);
  workArray<point3dDef> middles(count);
  const point3dDef *centre = &object->points[a];
  for (int k = 0; k < count; k++) {
    linearVertexMoveDef *move = &moves->moves[k];
    move->vertex = nV + k;
    move->origin = *centre;
    vectorSub(&move->direction.local, &object->points[ring[k]].local, &centre->local);
    middles[k] = *centre;
    vector3d half = move->direction.local;
    vectorScale(&half, 0.5f);
    vectorAdd(&middles[k].local, &centre->local, &half);
  }
  for (int i = 0; i < nbFaces; i++) {
    int last = i == nbFaces - 1;
    replace3dFace(object, faces[nbFaces - 1 - i], &pieces[i], last ? 2 : 1, i == 0 ? middles.get() : NULL,
                  i == 0 ? count : 0, NULL, 0);
  }
  gFree(pieces);
  dropVertex(object, a, moves);
  return moves;
}

/* --- edge bevel --- */

/* A place of the ring around an edge: a vertex joined to one end. */
typedef struct {
  int vertex;
  int owner; /* the end of the edge it is joined to */
} ringEntryDef;

static int findEdge(const obj3dDef *object, int a, int b) {
  for (int s = 0; s < object->nbSegments; s++) {
    const segmentDef *seg = &object->segments[s];
    if ((seg->p1 == a && seg->p2 == b) || (seg->p1 == b && seg->p2 == a)) return s;
  }
  return -1;
}

/* The first corner of the face holding a or b; -1 when none. */
static int endCorner(const face3dDef *face, int a, int b) {
  for (int k = 0; k < face->nbPoints; k++)
    if (face->points[k] == a || face->points[k] == b) return k;
  return -1;
}

/* The ring entry after corner c of face (whose vertex is the owner): the
   next corner, or when that is the edge's other end the corner after it,
   then owned by that end. */
static ringEntryDef entryAfter(const face3dDef *face, int c, int a, int b) {
  int n = face->nbPoints;
  ringEntryDef entry = {face->points[(c + 1) % n], face->points[c]};
  int other = entry.owner == a ? b : a;
  if (entry.vertex == other) {
    entry.vertex = face->points[(c + 2) % n];
    entry.owner = other;
  }
  return entry;
}

/* Walks the ring around the edge through the gathered faces: 1 when it
   filled all count entries. */
static int walkEdgeRing(const obj3dDef *object, const int *faces, int count, int a, int b, ringEntryDef *ring) {
  const face3dDef *first = &object->faces[faces[0]];
  int c = endCorner(first, a, b);
  if (c < 0) return 0;
  ring[0] = entryAfter(first, c, a, b);
  for (int placed = 1; placed < count; placed++) {
    int found = 0;
    for (int i = 0; i < count && !found; i++) {
      const face3dDef *face = &object->faces[faces[i]];
      int k = cornerOf(face, ring[placed - 1].owner);
      if (k >= 0 && before(face, k) == ring[placed - 1].vertex) {
        ring[placed] = entryAfter(face, k, a, b);
        found = 1;
      }
    }
    if (!found) return 0;
  }
  return 1;
}

static int entryOf(const ringEntryDef *ring, int count, int owner, int vertex) {
  for (int i = 0; i < count; i++)
    if (ring[i].owner == owner && ring[i].vertex == vertex) return i;
  return -1;
}

/* The next entry after i, cyclically, with the same owner; -1 when i is
   its owner's only one. */
static int nextOwned(const ringEntryDef *ring, int count, int i) {
  for (int j = 1; j < count; j++)
    if (ring[(i + j) % count].owner == ring[i].owner) return (i + j) % count;
  return -1;
}

/* Builds the replacement of face (the edge's own faces keep their corner
   count, the others take two cap corners for their first end corner): 0
   when the ring has no entry it needs, or the piece still holds an end. */
static int edgePiece(face3dDef *piece, const face3dDef *face, int ownFace, const ringEntryDef *ring, int count, int nV,
                     int a, int b) {
  int n = face->nbPoints, first = endCorner(face, a, b);
  faceAllocLike(piece, face, ownFace ? n : n + 1);
  for (int j = 0, at = 0; j < n; j++) {
    int v = face->points[j];
    if (ownFace && (v == a || v == b)) {
      int near = before(face, j) == (v == a ? b : a) ? after(face, j) : before(face, j);
      int e = entryOf(ring, count, v, near);
      if (e < 0) return 0;
      capCorner(piece, at++, face, j, nV + e, near);
    } else if (!ownFace && j == first) {
      int e = entryOf(ring, count, v, before(face, j));
      int f = e < 0 ? -1 : nextOwned(ring, count, e);
      if (f < 0) return 0;
      capCorner(piece, at++, face, j, nV + e, ring[e].vertex);
      capCorner(piece, at++, face, j, nV + f, ring[f].vertex);
    } else {
      copyCorner(piece, at++, face, j);
    }
  }
  return cornerOf(piece, a) < 0 && cornerOf(piece, b) < 0;
}

/* The slide of entry i: along its edge from the owner, scaled so that
   factor 1 reaches the reference depth below a along normal; the whole
   edge where the edge runs level with the surface. */
static void edgeSlide(const obj3dDef *object, const ringEntryDef *entry, const vector3d *normal, float depth,
                      vector3d *direction) {
  vectorSub(direction, &object->points[entry->vertex].local, &object->points[entry->owner].local);
  float along = vectorDot(normal, direction);
  if (fabsf(along) > 1e-6f * vectorLen(direction)) vectorScale(direction, depth / along);
}

static int fallingIndex(const void *p, const void *q) { return *(const int *)q - *(const int *)p; }

/* The faces around the edge, the last gathered first; their count. */
static int gatherEdgeFaces(const obj3dDef *object, int a, int b, const workArray<int> &gathered) {
  int count = addFacesOf(object, b, gathered.get(), addFacesOf(object, a, gathered.get(), 0));
  for (int i = 0, j = count - 1; i < j; i++, j--) {
    int t = gathered[i];
    gathered[i] = gathered[j];
    gathered[j] = t;
  }
  return count;
}

/* The replacements of the gathered faces, in falling index order (written
   to order), followed by the cap; own holds the edge's two faces. None
   when a face cannot be cut. */
static face3dDef *edgePieces(const obj3dDef *object, const workArray<int> &gathered, const workArray<int> &order,
                             const workArray<ringEntryDef> &ring, int count, int a, int b, const int own[2]) {
  int nV = object->nbPoints;
  memcpy(order.get(), gathered.get(), sizeof(int) * (size_t)count);
  qsort(order.get(), (size_t)count, sizeof(int), fallingIndex);
  face3dDef *pieces = newFace3d(count + 1);
  for (int i = 0; i < count; i++) {
    int ownFace = order[i] == own[0] || order[i] == own[1];
    if (!edgePiece(&pieces[i], &object->faces[order[i]], ownFace, ring.get(), count, nV, a, b)) {
      freePieces(pieces, count + 1);
      return NULL;
    }
  }
  const face3dDef *first = &object->faces[gathered[0]];
  makeCap(&pieces[count], first, endCorner(first, a, b), nV, count);
  return pieces;
}

/* The depth below a, along normal, of the ring vertex nearest a's level. */
static float ringDepth(const obj3dDef *object, const workArray<ringEntryDef> &ring, int count, int a,
                       const vector3d *normal) {
  int reference = 0;
  float nearest = 0;
  for (int i = 0; i < count; i++) {
    vector3d d;
    vectorSub(&d, &object->points[ring[i].vertex].local, &object->points[a].local);
    float depth = fabsf(vectorDot(normal, &d));
    if (i == 0 || depth < nearest) {
      nearest = depth;
      reference = i;
    }
  }
  vector3d d;
  vectorSub(&d, &object->points[ring[reference].vertex].local, &object->points[a].local);
  return vectorDot(normal, &d);
}

linearVertexMoveArrayDef *obj3dBevelEdge(obj3dDef *object, int a, int b) {
  if (!object || a < 0 || a >= object->nbPoints || b < 0 || b >= object->nbPoints || a == b) return NULL;
  int s = findEdge(object, a, b);
  if (s < 0) return NULL;
  int f1 = meshFaceIndex(object, object->segments[s].face1), f2 = meshFaceIndex(object, object->segments[s].face2);
  if (f1 < 0 || f2 < 0) return NULL;
  workArray<int> gathered(object->nbFaces);
  int count = gatherEdgeFaces(object, a, b, gathered);
  workArray<ringEntryDef> ring(count);
  workArray<int> order(count);
  if (count == 0 || !walkEdgeRing(object, gathered.get(), count, a, b, ring.get())) return NULL;
  if (!bevelFits(object, gathered.get(), count, count)) return NULL;
  int own[2] = {f1, f2};
  face3dDef *pieces = edgePieces(object, gathered, order, ring, count, a, b, own);
  if (!pieces) return NULL;

  vector3d normal;
  vectorAdd(&normal, &object->faces[f1].normal.local, &object->faces[f2].normal.local);
  vectorNorm(&normal);
  float depth = ringDepth(object, ring, count, a, &normal);
  int nV = object->nbPoints;
  linearVertexMoveArrayDef *moves = newLinearVertexMoveArray(object, count);
  workArray<point3dDef> corners(count);
  for (int i = 0; i < count; i++) {
    linearVertexMoveDef *move = &moves->moves[i];
    move->vertex = nV + i;
    move->origin = object->points[ring[i].owner];
    edgeSlide(object, &ring[i], &normal, depth, &move->direction.local);
    corners[i] = move->origin;
    vector3d half = move->direction.local;
    vectorScale(&half, 0.5f);
    vectorAdd(&corners[i].local, &move->origin.local, &half);
  }
  for (int i = 0; i < count; i++) {
    int last = i == count - 1;
    replace3dFace(object, order[i], &pieces[i], last ? 2 : 1, i == 0 ? corners.get() : NULL, i == 0 ? count : 0, NULL,
                  0);
  }
  gFree(pieces);
  dropVertex(object, a, moves);
  dropVertex(object, a < b ? b - 1 : b, moves);
  return moves;
}
