/* Appending meshes, matching transforms, one-face meshes, orientation fix. */
#include "3dobject.h"

#include <string.h>

#include "3dproject.h"
#include "meshface.h"
#include "meshwork.h"
#include "workarray.h"
#include "zkmem.h"

/* A new array of the records of a followed by those of b; none when both
   are empty. The caller has found that the records fit one block. */
static void *joinArrays(const void *a, int nbA, const void *b, int nbB, int size) {
  if (nbA + nbB <= 0) return NULL;
  char *all = (char *)gMallocArray((nbA + nbB), size);
  if (nbA > 0) memcpy(all, a, (size_t)nbA * (size_t)size);
  if (nbB > 0) memcpy(all + (size_t)nbA * (size_t)size, b, (size_t)nbB * (size_t)size);
  return all;
}

static int *shiftedCopy(const int *indexes, int count, int shift) {
  if (!indexes || count <= 0) return NULL;
  int *copy = (int *)gMallocArray(count, sizeof(int));
  for (int k = 0; k < count; k++) copy[k] = indexes[k] + shift;
  return copy;
}

/* The appended copy of a face of the source: its indexes moved past the
   destination's vertices, normals and texture maps. */
static void appendedFace(face3dDef *copy, const face3dDef *face, int nbPoints, int nbNormals, int nbTextures) {
  *copy = *face;
  copy->points = shiftedCopy(face->points, face->nbPoints, nbPoints);
  copy->normals = shiftedCopy(face->normals, face->nbPoints, nbNormals);
  copy->texturePos = NULL;
  if (face->texture >= 0) {
    copy->texture += nbTextures;
    if (face->texturePos && face->nbPoints > 0) {
      copy->texturePos = (texturePosDef *)gMallocArray(face->nbPoints, sizeof(texturePosDef));
      memcpy(copy->texturePos, face->texturePos, sizeof(texturePosDef) * (size_t)face->nbPoints);
    }
  }
  /* gloss and bump maps are texture maps of the same table */
  if (face->glossTexture >= 0) copy->glossTexture += nbTextures;
  if (face->bumpTexture >= 0) copy->bumpTexture += nbTextures;
}

int obj3dAdd(obj3dDef *dst, const obj3dDef *src) {
  if (!dst || !src) return 0;
  int V = dst->nbPoints, N = dst->nbNormals, F = dst->nbFaces, T = dst->nbTextures;
  /* every joined array is counted in 64 bits and refused before one is made */
  if (!gArrayFits((long long)V + src->nbPoints, sizeof(point3dDef)) ||
      !gArrayFits((long long)N + src->nbNormals, sizeof(point3dDef)) ||
      !gArrayFits((long long)F + src->nbFaces, sizeof(face3dDef)) ||
      !gArrayFits((long long)dst->nbSegments + src->nbSegments, sizeof(segmentDef)) ||
      !gArrayFits((long long)T + src->nbTextures, sizeof(midmapDef *)))
    return 0;
  point3dDef *points = (point3dDef *)joinArrays(dst->points, V, src->points, src->nbPoints, sizeof(point3dDef));
  point3dDef *normals = (point3dDef *)joinArrays(dst->normals, N, src->normals, src->nbNormals, sizeof(point3dDef));
  face3dDef *faces = newFace3d(F + src->nbFaces);
  if (F > 0) memcpy(faces, dst->faces, sizeof(face3dDef) * (size_t)F);
  for (int f = 0; f < src->nbFaces; f++) appendedFace(&faces[F + f], &src->faces[f], V, N, T);

  segmentDef *segments = NULL;
  int nbSegments = 0;
  if (dst->nbSegments > 0 && dst->segments && src->nbSegments > 0 && src->segments) {
    segments =
        (segmentDef *)joinArrays(dst->segments, dst->nbSegments, src->segments, src->nbSegments, sizeof(segmentDef));
    for (int s = 0; s < dst->nbSegments + src->nbSegments; s++) {
      int own = s < dst->nbSegments;
      const obj3dDef *from = own ? dst : src;
      int f1 = meshFaceIndex(from, segments[s].face1), f2 = meshFaceIndex(from, segments[s].face2);
      if (f1 < 0 || f2 < 0) continue;
      int shift = own ? 0 : F;
      segments[nbSegments] = segments[s];
      segments[nbSegments].face1 = faces + shift + f1;
      segments[nbSegments].face2 = faces + shift + f2;
      if (!own) {
        segments[nbSegments].p1 += V;
        segments[nbSegments].p2 += V;
      }
      nbSegments++;
    }
  }
  midmapDef **textures =
      (midmapDef **)joinArrays(dst->textures, T, src->textures, src->nbTextures, sizeof(midmapDef *));

  if (dst->points) gFree(dst->points);
  if (dst->normals) gFree(dst->normals);
  if (dst->faces) gFree(dst->faces);
  if (dst->segments) gFree(dst->segments);
  if (dst->textures) gFree(dst->textures);
  dst->points = points;
  dst->nbPoints = V + src->nbPoints;
  dst->normals = normals;
  dst->nbNormals = N + src->nbNormals;
  dst->faces = faces;
  dst->nbFaces = F + src->nbFaces;
  dst->segments = nbSegments > 0 ? segments : NULL;
  if (nbSegments == 0 && segments) gFree(segments);
  dst->nbSegments = nbSegments;
  dst->textures = textures;
  dst->nbTextures = T + src->nbTextures;
  initObj3dBoundingSphere(dst);
  return 1;
}

void getMatchMatrix(const vector3d *fromPos, const vector3d *fromDir, const vector3d *toPos, const vector3d *toDir,
                    matrix3d *out) {
  /* what stays when no axis of rotation can be found: the translation */
  matrixSetUnit(out);
  out->m[0][3] = toPos->x - fromPos->x;
  out->m[1][3] = toPos->y - fromPos->y;
  out->m[2][3] = toPos->z - fromPos->z;
  matrixMoveTo(fromPos, fromDir, toPos, toDir, out);
}

void obj3dMove(obj3dDef *object, const vector3d *fromPos, const vector3d *fromDir, const vector3d *toPos,
               const vector3d *toDir) {
  if (!object) return;
  matrix3d m;
  getMatchMatrix(fromPos, fromDir, toPos, toDir, &m);
  transformObject(object, &m);
}

obj3dDef *polygon2dTo1FaceObj3d(const polygon2dDef *polygon) {
  if (!polygon || polygon->nbPoints <= 0 || !polygon->points) return NULL;
  int n = polygon->nbPoints;
  float mx = 0, my = 0;
  for (int i = 0; i < n; i++) {
    mx += polygon->points[i].x;
    my += polygon->points[i].y;
  }
  mx /= (float)n;
  my /= (float)n;
  obj3dDef *mesh = (obj3dDef *)gMalloc((int)sizeof(obj3dDef));
  memset(mesh, 0, sizeof(obj3dDef));
  mesh->nbPoints = n;
  mesh->points = (point3dDef *)gMallocArray(n, sizeof(point3dDef));
  memset(mesh->points, 0, sizeof(point3dDef) * (size_t)n);
  for (int i = 0; i < n; i++) {
    mesh->points[i].local.x = polygon->points[i].x - mx;
    mesh->points[i].local.y = polygon->points[i].y - my;
  }
  mesh->nbFaces = 1;
  mesh->faces = newFace3d(1);
  face3dDef *face = &mesh->faces[0];
  face->nbPoints = n;
  face->points = (int *)gMallocArray(n, sizeof(int));
  for (int i = 0; i < n; i++) face->points[i] = n - 1 - i;
  initFace3dNormal(mesh, face);
  if (face->normal.local.z < 0) {
    for (int i = 0; i < n; i++) face->points[i] = i;
    initFace3dNormal(mesh, face);
  }
  return mesh;
}

/* First position of vertex in the face; -1 when absent. */
static int cornerOf(const face3dDef *face, int vertex) {
  for (int k = 0; k < face->nbPoints; k++)
    if (face->points[k] == vertex) return k;
  return -1;
}

/* Flips u when it crosses the edge in the direction m does. */
static void orientAcross(const segmentDef *edge, const face3dDef *m, face3dDef *u) {
  int pm = cornerOf(m, edge->p1), pu = cornerOf(u, edge->p1);
  if (pm < 0 || pu < 0) return;
  int mForward = m->points[(pm + 1) % m->nbPoints] == edge->p2;
  int same = mForward ? u->points[(pu + 1) % u->nbPoints] == edge->p2
                      : u->points[(pu + u->nbPoints - 1) % u->nbPoints] == edge->p2;
  if (same) obj3dFlipFace(u);
}

/* The root of f's set, halving the path on the way. */
static int setRoot(int *up, int f) {
  while (up[f] != f) {
    up[f] = up[up[f]];
    f = up[f];
  }
  return f;
}

/* An edge of the tree with its two faces. */
typedef struct {
  int edge, f1, f2;
} treeEdgeDef;

/* Propagating through the lowest-numbered edge between a reached and an
   unreached face, from each part's first face, is Prim's algorithm with the
   edge numbers as weights: the edges it crosses are the part's one minimum
   spanning tree, which a pass over the edge list in order (Kruskal's
   algorithm) finds without a queue. Each face is then turned against the
   face it is reached from, walking that tree from the part's first face, so
   every face is compared with the same neighbour, in the same state, as the
   propagation compares it. */
void obj3dFixNormals(obj3dDef *object) {
  if (!object || object->nbFaces <= 0) return;
  const int nbFaces = object->nbFaces;
  workArray<int> up(nbFaces);
  workArray<treeEdgeDef> tree(nbFaces);
  for (int f = 0; f < nbFaces; f++) up[f] = f;
  int nbTree = 0;
  for (int s = 0; s < object->nbSegments && nbTree < nbFaces - 1; s++) {
    int f1 = meshFaceIndex(object, object->segments[s].face1), f2 = meshFaceIndex(object, object->segments[s].face2);
    if (f1 < 0 || f2 < 0) continue;
    int r1 = setRoot(up.get(), f1), r2 = setRoot(up.get(), f2);
    if (r1 == r2) continue;
    up[r1 > r2 ? r1 : r2] = r1 > r2 ? r2 : r1;
    tree[nbTree++] = treeEdgeDef{s, f1, f2};
  }

  /* the tree's edges of each face: start[f] .. start[f + 1] - 1 */
  workArray<int> start(nbFaces + 1), links(2 * nbTree);
  start.fill(0);
  for (int t = 0; t < nbTree; t++) {
    start[tree[t].f1 + 1]++;
    start[tree[t].f2 + 1]++;
  }
  for (int f = 0; f < nbFaces; f++) start[f + 1] += start[f];
  int *cursor = up.get(); /* the sets are no longer needed */
  memcpy(cursor, start.get(), sizeof(int) * (size_t)nbFaces);
  for (int t = 0; t < nbTree; t++) {
    links[cursor[tree[t].f1]++] = t;
    links[cursor[tree[t].f2]++] = t;
  }

  for (int f = 0; f < nbFaces; f++) object->faces[f].level = 0;
  int *waiting = up.get(); /* a face waits once, when it is reached */
  for (int seed = 0; seed < nbFaces; seed++) {
    if (object->faces[seed].level) continue;
    object->faces[seed].level = 1;
    int count = 0;
    waiting[count++] = seed;
    while (count > 0) {
      int m = waiting[--count];
      for (int k = start[m]; k < start[m + 1]; k++) {
        const treeEdgeDef *t = &tree[links[k]];
        int u = t->f1 == m ? t->f2 : t->f1;
        if (object->faces[u].level) continue;
        orientAcross(&object->segments[t->edge], &object->faces[m], &object->faces[u]);
        object->faces[u].level = 1;
        waiting[count++] = u;
      }
    }
  }
}
