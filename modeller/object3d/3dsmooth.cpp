/* Vertex normals of a mesh: none (flat), by a crease angle across edges,
   or by the smoothing groups of the faces' materials. */
#include <string.h>

#include "3d.h"
#include "3dface.h"
#include "fixed.h"
#include "zkmem.h"

obj3dDef *flatObj3d(obj3dDef *object) {
  for (int i = 0; i < object->nbFaces; i++) {
    face3dDef *face = &object->faces[i];
    if (face->normals) gFree(face->normals);
    face->normals = NULL;
    face->drawFunc = draw3dFaceFlat;
  }
  if (object->normals) gFree(object->normals);
  object->normals = NULL;
  object->nbNormals = 0;
  return object;
}

typedef struct {
  vector3d sum;
  int used; /* then the index of the vertex's normal */
} vertexSumDef;

/* Adds the face's normal to the sums of its corners and makes it smooth. */
static void addFaceToCorners(face3dDef *face, vertexSumDef *sums) {
  for (int k = 0; k < face->nbPoints; k++) {
    vertexSumDef *s = &sums[face->points[k]];
    vectorAdd(&s->sum, &s->sum, &face->normal.local);
    s->used = 1;
  }
  face->drawFunc = draw3dFacePhong;
}

void phongObj3d(obj3dDef *object, int angle) {
  while (angle < 0) angle += 360;
  float limit = floatCos(angle % 360);
  flatObj3d(object);
  if (object->nbPoints <= 0) return;

  vertexSumDef *sums = (vertexSumDef *)gMallocArray(object->nbPoints, sizeof(vertexSumDef));
  memset(sums, 0, sizeof(vertexSumDef) * (size_t)object->nbPoints);
  for (int i = 0; i < object->nbSegments; i++) {
    segmentDef *s = &object->segments[i];
    float d = vectorDot(&s->face1->normal.local, &s->face2->normal.local);
    if (d > limit && d != 1) {
      addFaceToCorners(s->face1, sums);
      addFaceToCorners(s->face2, sums);
    }
  }

  int count = 0;
  for (int v = 0; v < object->nbPoints; v++) count += sums[v].used;
  object->nbNormals = count;
  object->normals = count > 0 ? (point3dDef *)gMallocArray(count, sizeof(point3dDef)) : NULL;
  if (count > 0) memset(object->normals, 0, sizeof(point3dDef) * (size_t)count);
  int k = 0;
  for (int v = 0; v < object->nbPoints; v++) {
    if (!sums[v].used) continue;
    object->normals[k].local = sums[v].sum;
    vectorNorm(&object->normals[k].local);
    sums[v].used = k++;
  }
  for (int i = 0; i < object->nbFaces; i++) {
    face3dDef *face = &object->faces[i];
    if (face->drawFunc != draw3dFacePhong || face->nbPoints <= 0) continue;
    face->normals = (int *)gMallocArray(face->nbPoints, sizeof(int));
    for (int c = 0; c < face->nbPoints; c++) face->normals[c] = sums[face->points[c]].used;
  }
  gFree(sums);
}

static int smoothGroupOf(const face3dDef *face) { return face->material ? face->material->smoothGroup : 0; }

/* The distinct non-zero smoothing groups of the faces at[first..last]
   (groupOf by face), walked from last to first, in the order met; their
   count. */
static int vertexGroups(const int *groupOf, const int *at, int first, int last, int *groups) {
  int count = 0;
  for (int i = last; i >= first; i--) {
    int group = groupOf[at[i]], seen = 0;
    if (group == 0) continue;
    for (int g = 0; g < count && !seen; g++) seen = groups[g] == group;
    if (!seen) groups[count++] = group;
  }
  return count;
}

/* The face's normal indexes: that of its vertex v at every corner of v. */
static void cornerNormals(face3dDef *face, int v, int k) {
  if (!face->normals) {
    face->normals = (int *)gMallocArray(face->nbPoints, sizeof(int));
    memset(face->normals, 0, sizeof(int) * (size_t)face->nbPoints);
  }
  for (int c = 0; c < face->nbPoints; c++)
    if (face->points[c] == v) face->normals[c] = k;
  face->drawFunc = draw3dFacePhongRgb;
}

/* Every face in one group: one normal per used vertex, numbered in vertex
   order, summed face by face from the last face and corner back, which is
   the order of the faces at each vertex newest first. */
static void smoothOneGroup(obj3dDef *mesh) {
  int nv = mesh->nbPoints, nf = mesh->nbFaces;
  int *index = (int *)gMallocArray(nv, sizeof(int));
  memset(index, 0xff, sizeof(int) * (size_t)nv);
  for (int f = 0; f < nf; f++)
    for (int c = 0; c < mesh->faces[f].nbPoints; c++) index[mesh->faces[f].points[c]] = 0;
  int total = 0;
  for (int v = 0; v < nv; v++) index[v] = index[v] == 0 ? total++ : -1;
  mesh->nbNormals = total;
  if (total > 0) {
    mesh->normals = (point3dDef *)gMallocArray(total, sizeof(point3dDef));
    memset(mesh->normals, 0, sizeof(point3dDef) * (size_t)total);
  }
  for (int f = nf - 1; f >= 0; f--) {
    const face3dDef *face = &mesh->faces[f];
    for (int c = face->nbPoints - 1; c >= 0; c--) {
      vector3d *normal = &mesh->normals[index[face->points[c]]].local;
      vectorAdd(normal, normal, &face->normal.local);
    }
  }
  for (int k = 0; k < total; k++) vectorNorm(&mesh->normals[k].local);
  for (int f = 0; f < nf; f++) {
    face3dDef *face = &mesh->faces[f];
    if (face->nbPoints <= 0) continue;
    face->normals = (int *)gMallocArray(face->nbPoints, sizeof(int));
    for (int c = 0; c < face->nbPoints; c++) face->normals[c] = index[face->points[c]];
    face->drawFunc = draw3dFacePhongRgb;
  }
  gFree(index);
}

/* Vertex normals by the faces' smoothing groups for a mesh whose faces have
   none yet: at each vertex the faces are taken newest first and its
   groups in the reverse of the order met; each distinct non-zero group
   gives one normal, the sum of the faces of that group (of every face for
   group -1). groupOf holds each face's group, not all of them 0. A mesh in
   one group needs no adjacency. */
static void smoothByGroups(obj3dDef *mesh, const int *groupOf) {
  int nv = mesh->nbPoints, nf = mesh->nbFaces, uniform = 1;
  if (nf <= 0 || nv <= 0) return;
  for (int f = 1; f < nf && uniform; f++) uniform = groupOf[f] == groupOf[0];
  if (uniform) {
    smoothOneGroup(mesh);
    return;
  }
  int *start = (int *)gMallocArray((nv + 1), sizeof(int));
  memset(start, 0, sizeof(int) * (size_t)(nv + 1));
  int corners = 0; /* bounded by matSmoothObj3d */
  for (int f = 0; f < nf; f++)
    for (int c = 0; c < mesh->faces[f].nbPoints; c++, corners++) start[mesh->faces[f].points[c] + 1]++;
  int degree = 0;
  for (int v = 0; v < nv; v++) {
    if (start[v + 1] > degree) degree = start[v + 1];
    start[v + 1] += start[v];
  }
  int *at = (int *)gMallocArray((corners + degree + 1), sizeof(int));
  int *groups = at + corners;
  for (int f = 0; f < nf; f++)
    for (int c = 0; c < mesh->faces[f].nbPoints; c++) at[start[mesh->faces[f].points[c]]++] = f;
  for (int v = nv; v > 0; v--) start[v] = start[v - 1];
  start[0] = 0;

  int total = 0;
  for (int v = 0; v < nv; v++) total += vertexGroups(groupOf, at, start[v], start[v + 1] - 1, groups);
  mesh->nbNormals = total;
  if (total > 0) {
    mesh->normals = (point3dDef *)gMallocArray(total, sizeof(point3dDef));
    memset(mesh->normals, 0, sizeof(point3dDef) * (size_t)total);
  }
  for (int v = 0, k = 0; v < nv; v++) {
    int first = start[v], last = start[v + 1] - 1;
    for (int r = vertexGroups(groupOf, at, first, last, groups) - 1; r >= 0; r--, k++) {
      vector3d *normal = &mesh->normals[k].local;
      for (int i = last; i >= first; i--) {
        int group = groupOf[at[i]];
        if (groups[r] != -1 && group != groups[r]) continue;
        vectorAdd(normal, normal, &mesh->faces[at[i]].normal.local);
        if (group != 0) cornerNormals(&mesh->faces[at[i]], v, k);
      }
      vectorNorm(normal);
    }
  }
  gFree(at);
  gFree(start);
}

int matSmoothObj3d(obj3dDef *object) {
  /* a normal stands for one corner at the least, and the faces of the
     vertices take a corner's int and one per vertex's group: all must fit
     before the normals there are go */
  long long corners = 0;
  for (int f = 0; f < object->nbFaces; f++) corners += object->faces[f].nbPoints;
  if (!gArrayFits(2 * corners + 1, sizeof(int)) || !gArrayFits(corners, sizeof(point3dDef))) return 0;
  flatObj3d(object);
  int nf = object->nbFaces, any = 0;
  int *groupOf = (int *)gMallocArray((nf + 1), sizeof(int));
  for (int f = 0; f < nf; f++) any |= (groupOf[f] = smoothGroupOf(&object->faces[f])) != 0;
  if (any && object->nbPoints > 0) smoothByGroups(object, groupOf);
  gFree(groupOf);
  for (int f = 0; f < nf; f++)
    if (!object->faces[f].normals) object->faces[f].drawFunc = draw3dFaceFlatRgb;
  return 1;
}
