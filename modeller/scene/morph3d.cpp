/* Morph targets, their chunk, and the projection of a mesh onto another. */
#include "morph3d.h"

#include <limits.h>
#include <math.h>
#include <stdint.h>
#include <string.h>

#include "scenechunk.h"
#include "zkmem.h"

// Keeps a morph target as two parallel arrays: entry i of vertexIndexes names the mesh vertex that
// entry i of displacements moves. The vertex edits change both arrays in step, and obj3dMorph adds
// a weighted target to the local points, on top of what is there, so a fresh pose needs
// obj3dMorphReset first. The chunk reader gathers the lists in a scratch record and hands them to
// the target only after the last child, since they may come in any order. The projection moves
// local points too, but along lines through another mesh's centre onto its nearest face.
morph3dTargetDef *newMorph3dTarget(listDef *vertices, const char *name) {
  morph3dTargetDef *t = (morph3dTargetDef *)gMalloc((int)sizeof(morph3dTargetDef));
  memset(t, 0, sizeof *t);
  t->name = gStrdup(name ? name : "");
  int n = nbElem(vertices);
  if (n > 0) {
    t->vertexIndexes = (int *)gMallocArray(n, sizeof(int));
    t->displacements = (point3dDef *)gMallocArray(n, sizeof(point3dDef));
    memset(t->displacements, 0, sizeof(point3dDef) * n);
    for (listDef *l = vertices; l; l = l->next) t->vertexIndexes[t->nbVertices++] = *(int *)l->element;
  }
  return t;
}

void freeMorph3dTarget(morph3dTargetDef *target) {
  if (!target) return;
  if (target->name) gFree(target->name);
  freeRaster(target->preview);
  if (target->vertexIndexes) gFree(target->vertexIndexes);
  if (target->displacements) gFree(target->displacements);
  gFree(target);
}

morph3dTargetDef *morph3dTargetDup(const morph3dTargetDef *target) {
  if (!target) return NULL;
  // A null list gives an empty target with its own copy of the name; the arrays are then copied
  // too, so each target can be freed on its own.
  morph3dTargetDef *t = newMorph3dTarget(NULL, target->name);
  t->preview = target->preview ? dupRaster(target->preview) : NULL;
  t->nbVertices = target->nbVertices;
  if (t->nbVertices > 0) {
    t->vertexIndexes = (int *)gMallocArray(t->nbVertices, sizeof(int));
    t->displacements = (point3dDef *)gMallocArray(t->nbVertices, sizeof(point3dDef));
    memcpy(t->vertexIndexes, target->vertexIndexes, sizeof(int) * t->nbVertices);
    memcpy(t->displacements, target->displacements, sizeof(point3dDef) * t->nbVertices);
  }
  return t;
}

int morph3dTargetHasVertex(const morph3dTargetDef *target, int vertex) {
  if (!target) return 0;
  for (int i = 0; i < target->nbVertices; i++)
    if (target->vertexIndexes[i] == vertex) return 1;
  return 0;
}

void morph3dTargetAddVertex(morph3dTargetDef *target, int vertex, const point3dDef *displacement) {
  if (!target || morph3dTargetHasVertex(target, vertex)) return;
  int n = target->nbVertices + 1;
  // In an empty target both arrays are still null here, and this call allocates the first entry.
  // The count goes up last, once both hold it.
  target->vertexIndexes = (int *)gReallocArray(target->vertexIndexes, n, sizeof(int));
  target->displacements = (point3dDef *)gReallocArray(target->displacements, n, sizeof(point3dDef));
  target->vertexIndexes[n - 1] = vertex;
  target->displacements[n - 1] = *displacement;
  target->nbVertices = n;
}

void morph3dTargetRmVertex(morph3dTargetDef *target, int vertex) {
  if (!target) return;
  for (int i = 0; i < target->nbVertices; i++) {
    if (target->vertexIndexes[i] != vertex) continue;
    // Later entries slide down and keep their order: with 5 entries and i = 1, three move. The
    // arrays keep their size, and only the first match goes.
    int after = target->nbVertices - i - 1;
    memmove(&target->vertexIndexes[i], &target->vertexIndexes[i + 1], sizeof(int) * after);
    memmove(&target->displacements[i], &target->displacements[i + 1], sizeof(point3dDef) * after);
    target->nbVertices--;
    return;
  }
}

void obj3dMorphReset(obj3dDef *mesh) {
  if (!mesh) return;
  for (int v = 0; v < mesh->nbPoints; v++) mesh->points[v].local = mesh->points[v].world;
}

void obj3dMorph(obj3dDef *mesh, const morph3dTargetDef *target, float weight) {
  if (!mesh || !target) return;
  for (int i = 0; i < target->nbVertices; i++) {
    int v = target->vertexIndexes[i];
    // An index outside the mesh, from a file for instance, is skipped instead of writing past the
    // points.
    if (v < 0 || v >= mesh->nbPoints) continue;
    // The displacement is copied because vectorScale works in place and the target must stay
    // unscaled. A displacement of (2, 0, 0) at weight 0.5 moves the vertex by (1, 0, 0).
    vector3d d = target->displacements[i].local;
    vectorAdd(&mesh->points[v].local, &mesh->points[v].local, vectorScale(&d, weight));
  }
  for (int f = 0; f < mesh->nbFaces; f++) initFace3dNormal(mesh, &mesh->faces[f]);
}

/* --- projection --- */

/* The two coordinates kept when the normal's largest component is dropped. */
static void planeCoords(const vector3d *n, const vector3d *p, float *u, float *v) {
  // Dropping the axis the face looks along most keeps the largest outline, so it does not shrink
  // to a line: a normal of (0.1, 0.9, 0.2) keeps x and z.
  float ax = fabsf(n->x), ay = fabsf(n->y), az = fabsf(n->z);
  if (az >= ax && az >= ay) {
    *u = p->x;
    *v = p->y;
  } else if (ay >= ax && ay >= az) {
    *u = p->x;
    *v = p->z;
  } else {
    *u = p->y;
    *v = p->z;
  }
}

/* The parameter t where the line V + t d meets the face, or 0 when it
   misses. The outline is walked in place, so faces of any size work. */
static int lineMeetsFace(const obj3dDef *obj, const face3dDef *face, const vector3d *V, const vector3d *d, float *t) {
  const vector3d *n = &face->normal.local;
  float s = vectorDot(n, d);
  // s is 0 when the line runs parallel to the face, which would divide by zero below.
  if (s == 0 || face->nbPoints < 3) return 0;
  *t = -(vectorDot(n, V) - face->D) / s;
  // P = V + t d, the hit on the plane n . P = D. Corner 0 becomes the origin of the flat test, so
  // the box starts at 0 and the loop at corner 1.
  vector3d P = *d;
  vectorAdd(&P, vectorScale(&P, *t), V);
  float u0, v0, hu, hv;
  planeCoords(n, &obj->points[face->points[0]].local, &u0, &v0);
  planeCoords(n, &P, &hu, &hv);
  hu -= u0;
  hv -= v0;
  float minU = 0, minV = 0, maxU = 0, maxV = 0;
  for (int k = 1; k < face->nbPoints; k++) {
    float u, v;
    planeCoords(n, &obj->points[face->points[k]].local, &u, &v);
    u -= u0;
    v -= v0;
    minU = fminf(minU, u);
    minV = fminf(minV, v);
    maxU = fmaxf(maxU, u);
    maxV = fmaxf(maxV, v);
  }
  // A cheap rejection by the outline's box, widened by 0.001 so that a hit on an edge survives
  // rounding.
  if (hu + 0.001f < minU || hv + 0.001f < minV || hu - 0.001f > maxU || hv - 0.001f > maxV) return 0;
  float uk, vk;
  planeCoords(n, &obj->points[face->points[1]].local, &uk, &vk);
  uk -= u0;
  vk -= v0;
  // Walks the triangles (0, k, k + 1) and solves h = a * (uk, vk) + b * (un, vn); the hit is
  // inside when a and b are not negative and add up to at most 1, within 0.001. With (4, 0) and
  // (0, 4), h = (1, 2) gives det 16, a = 0.25 and b = 0.5, a hit.
  for (int k = 1; k + 1 < face->nbPoints; k++) {
    float un, vn;
    planeCoords(n, &obj->points[face->points[k + 1]].local, &un, &vn);
    un -= u0;
    vn -= v0;
    float det = uk * vn - vk * un;
    if (det != 0) {
      float a = (hu * vn - un * hv) / det, b = (hv * uk - hu * vk) / det;
      if (a >= -0.001f && b >= -0.001f && a + b <= 1.001f) return 1;
    }
    uk = un;
    vk = vn;
  }
  return 0;
}

int project3dObject(obj3dDef *mesh, const obj3dDef *target) {
  if (!mesh || !target || target->nbPoints <= 0) return 0;
  vector3d c = {0, 0, 0};
  for (int v = 0; v < target->nbPoints; v++) vectorAdd(&c, &c, &target->points[v].local);
  vectorScale(&c, 1.0f / target->nbPoints);
  int all = 1;
  for (int v = 0; v < mesh->nbPoints; v++) {
    vector3d V = mesh->points[v].local, d;
    vectorNorm(vectorSub(&d, &V, &c));
    int found = 0;
    float best = 0;
    for (int f = 0; f < target->nbFaces; f++) {
      float t;
      if (!lineMeetsFace(target, &target->faces[f], &V, &d, &t)) continue;
      // Hits on both sides of the vertex count and the shortest move wins: with t = -2 and t = 4
      // the vertex goes 2 back towards the centre.
      if (!found || fabsf(t) < fabsf(best)) best = t;
      found = 1;
    }
    if (!found) {
      // A vertex whose line misses stays where it is and turns the result to 0; the others still
      // move.
      all = 0;
      continue;
    }
    vectorAdd(&mesh->points[v].local, &V, vectorScale(&d, best));
  }
  for (int f = 0; f < mesh->nbFaces; f++) initFace3dNormal(mesh, &mesh->faces[f]);
  return all;
}

/* --- chunks --- */

static const char *targetName(const morph3dTargetDef *t) { return t->name ? t->name : ""; }

int morph3dTargetChunkSize(const morph3dTargetDef *target) {
  // Counted in 64 bits, as 16 bytes per vertex could overflow an int. Two vertices take 28 + 12
  // bytes of list payload, besides the name, the leading count and three child headers.
  int64_t n = target->nbVertices;
  int64_t size = 4 + (int64_t)stringChunkSize(targetName(target)) + CHUNK_HEADER + (4 + 12 * n + CHUNK_HEADER) +
                 (4 + 4 * n + CHUNK_HEADER);
  return size > INT_MAX ? -1 : (int)size;
}

int writeMorph3dTargetChunk(FILE *file, const morph3dTargetDef *target) {
  int size = morph3dTargetChunkSize(target), n = target->nbVertices;
  // The size test comes first: once the total fits an int, so do 4 + 12 * n and 4 + 4 * n below.
  if (size < 0 || !writeChunkHeader(file, "morph3d ", size) || !writeBigInt32(file, n) ||
      !writeStringChunk(file, targetName(target)) || !writeChunkHeader(file, "morph3dD", 4 + 12 * n) ||
      !writeBigInt32(file, n))
    return 0;
  for (int i = 0; i < n; i++) {
    const vector3d *d = &target->displacements[i].local;
    if (!writeBigFloat(file, d->x) || !writeBigFloat(file, d->y) || !writeBigFloat(file, d->z)) return 0;
  }
  if (!writeChunkHeader(file, "morph3di", 4 + 4 * n) || !writeBigInt32(file, n)) return 0;
  for (int i = 0; i < n; i++)
    if (!writeBigInt32(file, target->vertexIndexes[i])) return 0;
  return 1;
}

// The count is checked against the payload before anything is allocated, so a damaged file cannot
// ask for a huge array. An empty list gives 0 and a null array, and out is set only on success.
int read3dPointsChunk(FILE *file, const chunkDef *header, point3dDef **out) {
  int32_t n;
  if (header->length < 4 || !readBigInt32(file, &n) || !chunkCountFits(n, 12, header->length - 4, sizeof(point3dDef)))
    return -1;
  point3dDef *points = n ? (point3dDef *)gMallocArray(n, sizeof(point3dDef)) : NULL;
  if (n) memset(points, 0, sizeof(point3dDef) * n);
  for (int i = 0; i < n; i++) {
    vector3d *p = &points[i].local;
    if (!readBigFloat(file, &p->x) || !readBigFloat(file, &p->y) || !readBigFloat(file, &p->z)) {
      gFree(points);
      return -1;
    }
  }
  *out = points;
  return n;
}

int read3dIndexesChunk(FILE *file, const chunkDef *header, int **out) {
  int32_t n;
  if (header->length < 4 || !readBigInt32(file, &n) || !chunkCountFits(n, 4, header->length - 4, sizeof(int)))
    return -1;
  int *indexes = n ? (int *)gMallocArray(n, sizeof(int)) : NULL;
  for (int i = 0; i < n; i++) {
    int32_t v;
    if (!readBigInt32(file, &v)) {
      gFree(indexes);
      return -1;
    }
    indexes[i] = v;
  }
  *out = indexes;
  return n;
}

/* The lists of one "morph3d " while it is read. */
typedef struct {
  point3dDef *lists[3]; /* "morph3dD", "morph3do", "morph3dd" */
  int counts[3];
  int *indexes;
  int nbIndexes;
} morphReadDef;

// Frees whatever is still held; a list handed to the target must first be set to null here, or it
// would be freed twice.
static void freeMorphRead(morphReadDef *r) {
  for (int k = 0; k < 3; k++)
    if (r->lists[k]) gFree(r->lists[k]);
  if (r->indexes) gFree(r->indexes);
}

// A repeated child replaces the earlier one, which is freed. An unknown tag counts as success, and
// its payload is left for childFinish to step past.
static int readMorphChild(FILE *file, const chunkDef *child, morph3dTargetDef *target, morphReadDef *r) {
  static const char *const tags[3] = {"morph3dD", "morph3do", "morph3dd"};
  if (chunkIs(child, "string  ")) {
    char *name = NULL;
    if (!readStringChunk(file, child, &name)) return 0;
    if (target->name) gFree(target->name);
    target->name = name;
    return 1;
  }
  if (chunkIs(child, "raster  ")) {
    rasterDef *preview = (rasterDef *)gMalloc((int)sizeof(rasterDef));
    memset(preview, 0, sizeof *preview);
    if (readRasterChunk(file, child, preview) < 0) {
      gFree(preview);
      return 0;
    }
    freeRaster(target->preview);
    target->preview = preview;
    return 1;
  }
  for (int k = 0; k < 3; k++) {
    if (!chunkIs(child, tags[k])) continue;
    point3dDef *list = NULL;
    int n = read3dPointsChunk(file, child, &list);
    if (n < 0) return 0;
    if (r->lists[k]) gFree(r->lists[k]);
    r->lists[k] = list;
    r->counts[k] = n;
    return 1;
  }
  if (chunkIs(child, "morph3di")) {
    int *indexes = NULL;
    int n = read3dIndexesChunk(file, child, &indexes);
    if (n < 0) return 0;
    if (r->indexes) gFree(r->indexes);
    r->indexes = indexes;
    r->nbIndexes = n;
  }
  return 1;
}

static int minInt(int a, int b) { return a < b ? a : b; }

int readMorph3dTargetChunk(FILE *file, const chunkDef *header, morph3dTargetDef *target) {
  int32_t declared;
  if (header->length < 4 || !readBigInt32(file, &declared) || declared < 0) return 0;
  morphReadDef r;
  memset(&r, 0, sizeof r);
  int budget = header->length - 4, ok = 1;
  while (ok && budget > 0) {
    chunkDef child;
    if (!readChildHeader(file, budget, &child)) {
      ok = 0;
      break;
    }
    long end = childEnd(file, &child);
    ok = readMorphChild(file, &child, target, &r) && childFinish(file, end);
    budget -= child.length + CHUNK_HEADER;
  }
  // On failure the target goes back to all zeros, so a caller that frees it finds no stale
  // pointers.
  if (!ok) {
    freeMorphRead(&r);
    if (target->name) gFree(target->name);
    freeRaster(target->preview);
    memset(target, 0, sizeof *target);
    return 0;
  }
  /* displacements: the direct list, else the old "o - d" pair */
  int n = 0;
  if (r.lists[0]) {
    target->displacements = r.lists[0];
    r.lists[0] = NULL;
    n = r.counts[0];
  } else if (r.lists[1] && r.lists[2]) {
    n = minInt(r.counts[1], r.counts[2]);
    target->displacements = r.lists[1];
    r.lists[1] = NULL;
    for (int i = 0; i < n; i++)
      vectorSub(&target->displacements[i].local, &target->displacements[i].local, &r.lists[2][i].local);
  }
  target->vertexIndexes = r.indexes;
  r.indexes = NULL;
  /* a short list shrinks the count: nothing is read past a list */
  target->nbVertices = minInt(declared, minInt(n, r.nbIndexes));
  // The lists may be longer than the count: with 10 declared, 8 displacements and 9 indexes, 8
  // vertices remain. A count of 0 drops both arrays.
  if (target->nbVertices == 0) {
    if (target->displacements) gFree(target->displacements);
    if (target->vertexIndexes) gFree(target->vertexIndexes);
    target->displacements = NULL;
    target->vertexIndexes = NULL;
  }
  if (!target->name) target->name = gStrdup("");
  target->weight = 0;
  freeMorphRead(&r);
  return 1;
}
