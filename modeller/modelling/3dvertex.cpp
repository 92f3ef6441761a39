/* Vertex insertion on an edge, vertex merging and the normal lookups. */
#include "3dvertex.h"

#include <string.h>

#include "3dedge.h"
#include "meshwork.h"
#include "zkmem.h"

// Splits an edge with a new vertex, merges two vertices, and looks up which normal goes with which
// vertex. Both edits check their indexes first and then keep points, face corners and edge list in
// step, since all of them refer to vertices by index. Adding puts the vertex at the end, so no
// existing index changes; merging closes a gap, so every higher index drops by one. Arrays grow by
// being replaced, so pointers into them do not outlast an edit.
static int validVertex(const obj3dDef *object, int v) { return v >= 0 && v < object->nbPoints; }

/* A new array of count + 1 records: the old ones and added at the end. */
static point3dDef *appendPoint(point3dDef *old, int count, const point3dDef *added) {
  // Takes over old and releases it, so the caller must store the result in its place. The size has
  // to have been checked beforehand, as obj3dTakesVertex does.
  point3dDef *all = (point3dDef *)gMallocArray((count + 1), sizeof(point3dDef));
  if (count > 0) memcpy(all, old, sizeof(point3dDef) * (size_t)count);
  all[count] = *added;
  if (old) gFree(old);
  return all;
}

/* Inserts a corner after position j of the face with its parallel entries. */
static void insertCorner(face3dDef *face, int j, int vertex, int normal, texturePosDef texture) {
  int n = face->nbPoints;
  face3dDef grown;
  faceAllocLike(&grown, face, n + 1);
  // from falls one behind k once the new corner is placed. With four corners and j = 1, new
  // corners 0 and 1 come from old 0 and 1, corner 2 is the new one, and 3 and 4 come from old 2
  // and 3. With j = 3 it goes last, between the last corner and the first.
  for (int k = 0, from = 0; k <= n; k++) {
    if (k == j + 1) {
      grown.points[k] = vertex;
      if (grown.normals) grown.normals[k] = normal;
      if (grown.texturePos) grown.texturePos[k] = texture;
      continue;
    }
    grown.points[k] = face->points[from];
    if (grown.normals) grown.normals[k] = face->normals[from];
    if (grown.texturePos) grown.texturePos[k] = face->texturePos[from];
    from++;
  }
  freeFace3d(face);
  *face = grown;
}

static void blend(vector3d *out, const vector3d *a, const vector3d *b, float w) {
  // w is the share of a: 1 gives a, 0 gives b.
  out->x = w * a->x + (1 - w) * b->x;
  out->y = w * a->y + (1 - w) * b->y;
  out->z = w * a->z + (1 - w) * b->z;
}

int obj3dTakesVertex(const obj3dDef *object, int a, int b) {
  /* one vertex, normal and edge more, and a corner more in the faces
     where a and b are neighbours */
  if (!gArrayFits((long long)object->nbPoints + 1, sizeof(point3dDef)) ||
      !gArrayFits((long long)object->nbNormals + 1, sizeof(point3dDef)) ||
      !gArrayFits((long long)object->nbSegments + 1, sizeof(segmentDef)))
    return 0;
  for (int f = 0; f < object->nbFaces; f++) {
    const face3dDef *face = &object->faces[f];
    /* the widest of a corner's records, its texture position */
    if (gArrayFits(face->nbPoints + 1LL, sizeof(texturePosDef))) continue;
    // A face already at the limit matters only if it would grow, that is, if a and b follow each
    // other in it in either order.
    for (int j = 0; j < face->nbPoints; j++) {
      int pj = face->points[j], pk = face->points[(j + 1) % face->nbPoints];
      if ((pj == a && pk == b) || (pj == b && pk == a)) return 0;
    }
  }
  return 1;
}

int obj3dAddVertex(obj3dDef *object, int a, int b, float t) {
  if (!object || !validVertex(object, a) || !validVertex(object, b)) return 0;
  if (!obj3dTakesVertex(object, a, b)) return -1; /* before the first array is taken */
  // w is the weight of a, so t = 0.25 gives 0.75. Clamping it keeps the new vertex between a and
  // b.
  float w = 1 - t;
  if (w < 0) w = 0;
  if (w > 1) w = 1;
  int V = object->nbPoints, N = object->nbNormals;
  point3dDef vertex;
  memset(&vertex, 0, sizeof vertex);
  blend(&vertex.local, &object->points[a].local, &object->points[b].local, w);
  object->points = appendPoint(object->points, V, &vertex);
  object->nbPoints = V + 1;

  point3dDef normal;
  memset(&normal, 0, sizeof normal);
  int madeNormal = 0;
  for (int f = 0; f < object->nbFaces; f++) {
    face3dDef *face = &object->faces[f];
    // The corner count is read anew each round because insertCorner raises it. The new corner is
    // visited next, but V is neither a nor b, so the same stretch is not split twice.
    for (int j = 0; j < face->nbPoints; j++) {
      int k = (j + 1) % face->nbPoints, pj = face->points[j], pk = face->points[k];
      if (!((pj == a && pk == b) || (pj == b && pk == a))) continue;
      // Faces may run along the edge in either direction; ja and jb are the corners at a and b
      // whichever comes first, so w applies to the right end.
      int ja = pj == a ? j : k, jb = pj == a ? k : j;
      if (face->normals && !madeNormal) {
        int na = face->normals[ja], nb = face->normals[jb];
        if (na >= 0 && na < N && nb >= 0 && nb < N) {
          blend(&normal.local, &object->normals[na].local, &object->normals[nb].local, w);
          /* a blend of unit normals is shorter than they are */
          vectorNorm(&normal.local);
        }
        // The first face with normals settles the shared normal. The flag is set even when its
        // indexes are out of range and the normal stays zero, because the corners inserted below
        // name index N.
        madeNormal = 1;
      }
      texturePosDef texture = {0, 0};
      if (face->texture >= 0 && face->texturePos) {
        // The cast drops the fraction: u of 10 and 21 with w = 0.75 gives 12.75, stored as 12.
        texture.u = (int)(w * (float)face->texturePos[ja].u + (1 - w) * (float)face->texturePos[jb].u);
        texture.v = (int)(w * (float)face->texturePos[ja].v + (1 - w) * (float)face->texturePos[jb].v);
      }
      insertCorner(face, j, V, N, texture);
    }
  }
  // Appended only after the loop, which still reads the old normals, and only when some face
  // refers to index N.
  if (madeNormal) {
    object->normals = appendPoint(object->normals, N, &normal);
    object->nbNormals = N + 1;
  }

  for (int s = 0; s < object->nbSegments && object->segments; s++) {
    segmentDef *seg = &object->segments[s];
    if (!((seg->p1 == a && seg->p2 == b) || (seg->p1 == b && seg->p2 == a))) continue;
    segmentDef *grown = (segmentDef *)gMallocArray((object->nbSegments + 1), sizeof(segmentDef));
    memcpy(grown, object->segments, sizeof(segmentDef) * (size_t)object->nbSegments);
    /* the new vertex has the greatest index: it ends both halves */
    grown[s].p1 = a;
    grown[s].p2 = V;
    // The second half starts as a copy of the first, so it keeps the edge's other fields; only its
    // first end differs. Edge 2-5 split by vertex 8 becomes 2-8 and 5-8.
    grown[object->nbSegments] = grown[s];
    grown[object->nbSegments].p1 = b;
    gFree(object->segments);
    object->segments = grown;
    object->nbSegments++;
    break;
  }
  return 1;
}

/* The reference after vertex remove is renamed keep and removed. */
static int mergedIndex(int v, int keep, int remove) {
  // The renaming has to come before the shift, since keep itself may move: with keep 7 and remove
  // 3, both 3 and 7 become 6, while 2 stays 2.
  if (v == remove) v = keep;
  return v > remove ? v - 1 : v;
}

void obj3dMergeVertex(obj3dDef *object, int keep, int remove) {
  if (!object || !validVertex(object, keep) || !validVertex(object, remove) || keep == remove) return;
  if (object->nbSegments <= 0 || !object->segments) return;
  for (int s = 0; s < object->nbSegments; s++) {
    const segmentDef *seg = &object->segments[s];
    if ((seg->p1 == keep && seg->p2 == remove) || (seg->p1 == remove && seg->p2 == keep)) {
      /* collapsing remove into keep leaves keep where it is */
      removeEdge(object, remove, keep);
      return;
    }
  }
  // No edge joins the two, so there is nothing to collapse. Edges and corners are renumbered
  // first, then the points close the gap to match.
  for (int s = 0; s < object->nbSegments; s++) {
    object->segments[s].p1 = mergedIndex(object->segments[s].p1, keep, remove);
    object->segments[s].p2 = mergedIndex(object->segments[s].p2, keep, remove);
  }
  for (int f = 0; f < object->nbFaces; f++)
    for (int k = 0; k < object->faces[f].nbPoints; k++)
      object->faces[f].points[k] = mergedIndex(object->faces[f].points[k], keep, remove);
  memmove(object->points + remove, object->points + remove + 1,
          sizeof(point3dDef) * (size_t)(object->nbPoints - remove - 1));
  object->nbPoints--;
  // Merging can leave repeated corners and doubled edges. meshJoinEdges is called only when
  // meshDropDegenerate returns zero or less.
  if (meshDropDegenerate(object) <= 0) meshJoinEdges(object);
}

int obj3dNormalIndex(const obj3dDef *object, int vertex) {
  if (!object || object->nbNormals <= 0) return -1;
  for (int f = 0; f < object->nbFaces; f++) {
    const face3dDef *face = &object->faces[f];
    // The search stops at the first match, so a vertex with different normals in different faces
    // yields just one of them.
    for (int k = 0; face->normals && k < face->nbPoints; k++)
      if (face->points[k] == vertex) return face->normals[k];
  }
  return -1;
}

int *obj3dNormalsIndex(const obj3dDef *object) {
  if (!object || object->nbNormals <= 0) return NULL;
  int *table = (int *)gMallocArray(object->nbNormals, sizeof(int));
  // Zero is also a valid vertex index, so the table alone cannot tell an unused normal from one
  // used with vertex 0.
  memset(table, 0, sizeof(int) * (size_t)object->nbNormals);
  for (int f = 0; f < object->nbFaces; f++) {
    const face3dDef *face = &object->faces[f];
    for (int k = 0; face->normals && k < face->nbPoints; k++)
      if (face->normals[k] >= 0 && face->normals[k] < object->nbNormals) table[face->normals[k]] = face->points[k];
  }
  return table;
}
