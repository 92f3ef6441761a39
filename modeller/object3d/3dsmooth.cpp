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
  int used;  /* then the index of the vertex's normal */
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

  vertexSumDef *sums = (vertexSumDef *)gMalloc((int)sizeof(vertexSumDef) * object->nbPoints);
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
  object->normals = count > 0 ? (point3dDef *)gMalloc((int)sizeof(point3dDef) * count) : NULL;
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
    face->normals = (int *)gMalloc((int)sizeof(int) * face->nbPoints);
    for (int c = 0; c < face->nbPoints; c++) face->normals[c] = sums[face->points[c]].used;
  }
  gFree(sums);
}

static int smoothGroupOf(const face3dDef *face) { return face->material ? face->material->smoothGroup : 0; }

void matSmoothObj3d(obj3dDef *object) {
  flatObj3d(object);
  int nv = object->nbPoints;
  if (nv <= 0) {
    for (int i = 0; i < object->nbFaces; i++) object->faces[i].drawFunc = draw3dFaceFlatRgb;
    return;
  }
  /* per vertex: every face at it (newest first) and one face per distinct
     non-zero group (the group met last first) */
  listDef **faces = (listDef **)gMalloc((int)sizeof(listDef *) * nv);
  listDef **reps = (listDef **)gMalloc((int)sizeof(listDef *) * nv);
  memset(faces, 0, sizeof(listDef *) * (size_t)nv);
  memset(reps, 0, sizeof(listDef *) * (size_t)nv);
  for (int i = 0; i < object->nbFaces; i++) {
    face3dDef *face = &object->faces[i];
    for (int c = 0; c < face->nbPoints; c++) addElem(&faces[face->points[c]], face);
  }

  int total = 0;
  for (int v = 0; v < nv; v++) {
    for (listDef *node = faces[v]; node; node = node->next) {
      int group = smoothGroupOf((face3dDef *)node->element);
      if (group == 0) continue;
      int seen = 0;
      for (listDef *r = reps[v]; r && !seen; r = r->next) seen = smoothGroupOf((face3dDef *)r->element) == group;
      if (seen) continue;
      addElem(&reps[v], node->element);
      total++;
    }
  }

  object->nbNormals = total;
  object->normals = total > 0 ? (point3dDef *)gMalloc((int)sizeof(point3dDef) * total) : NULL;
  if (total > 0) memset(object->normals, 0, sizeof(point3dDef) * (size_t)total);
  int k = 0;
  for (int v = 0; v < nv; v++) {
    for (listDef *r = reps[v]; r; r = r->next, k++) {
      int group = smoothGroupOf((face3dDef *)r->element);
      vector3d *normal = &object->normals[k].local;
      for (listDef *node = faces[v]; node; node = node->next) {
        face3dDef *p = (face3dDef *)node->element;
        int pGroup = smoothGroupOf(p);
        if (group != -1 && pGroup != group) continue;
        vectorAdd(normal, normal, &p->normal.local);
        if (pGroup == 0) continue;
        if (!p->normals) {
          p->normals = (int *)gMalloc((int)sizeof(int) * p->nbPoints);
          memset(p->normals, 0, sizeof(int) * (size_t)p->nbPoints);
        }
        for (int c = 0; c < p->nbPoints; c++)
          if (p->points[c] == v) p->normals[c] = k;
        p->drawFunc = draw3dFacePhongRgb;
      }
      vectorNorm(normal);
    }
  }
  for (int i = 0; i < object->nbFaces; i++)
    if (!object->faces[i].normals) object->faces[i].drawFunc = draw3dFaceFlatRgb;
  for (int v = 0; v < nv; v++) {
    freeList(&faces[v]);
    freeList(&reps[v]);
  }
  gFree(faces);
  gFree(reps);
}
