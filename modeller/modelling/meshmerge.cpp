/* Merging two faces of a mesh along the run of edges they share. */
#include <string.h>

#include "3dface.h"
#include "meshface.h"
#include "meshwork.h"
#include "workarray.h"
#include "zkmem.h"

/* Turns all of the face's parallel lists together by one place. */
static void rotateFace(face3dDef *face, int left) {
  int n = face->nbPoints;
  (left ? rotateLeftTabInt : rotateRightTabInt)(face->points, n);
  if (face->normals) (left ? rotateLeftTabInt : rotateRightTabInt)(face->normals, n);
  if (face->texture >= 0 && face->texturePos) (left ? rotateLeftTabCoord : rotateRightTabCoord)(face->texturePos, n);
}

static void rotateFaceLeftBy(face3dDef *face, int steps) {
  for (int k = 0; k < steps; k++) rotateFace(face, 1);
}

static int hasRepeatedCorner(const int *points, int count) {
  for (int i = 0; i < count; i++)
    for (int j = i + 1; j < count; j++)
      if (points[i] == points[j]) return 1;
  return 0;
}

/* Removes face drop, whose outline went into face keep: the edges between
   them go (and edges naming no face of the mesh), the others follow the
   faces that move down. */
static void dropMergedFace(obj3dDef *object, int keep, int drop) {
  int kept = 0;
  for (int s = 0; s < object->nbSegments; s++) {
    segmentDef edge = object->segments[s];
    int f[2] = {meshFaceIndex(object, edge.face1), meshFaceIndex(object, edge.face2)};
    if (f[0] < 0 || f[1] < 0 || (f[0] == keep && f[1] == drop) || (f[0] == drop && f[1] == keep)) continue;
    for (int e = 0; e < 2; e++) {
      if (f[e] == drop) f[e] = keep;
      if (f[e] > drop) f[e]--;
    }
    /* the array keeps its place: these are the faces' addresses once moved */
    edge.face1 = object->faces + f[0];
    edge.face2 = object->faces + f[1];
    object->segments[kept++] = edge;
  }
  object->nbSegments = kept;
  if (kept == 0) freeObj3dEdges(object);
  freeFace3d(&object->faces[drop]);
  memmove(object->faces + drop, object->faces + drop + 1, sizeof(face3dDef) * (size_t)(object->nbFaces - drop - 1));
  object->nbFaces--;
}

/* The merged outline: B from its corner 0 to the far end of the run it
   shares with A (run corners), then A after the run; the normal indexes and
   texture positions alongside where their arrays are made. */
static void joinOutlines(const face3dDef *A, const face3dDef *B, int run, const workArray<int> &points,
                         const workArray<int> &normals, const workArray<texturePosDef> &texturePos) {
  int k = 0, nA = A->nbPoints, nB = B->nbPoints;
  for (int j = 0; j <= nB - run + 1; j++, k++) {
    points[k] = B->points[j];
    if (normals.get()) normals[k] = B->normals[j];
    if (texturePos.get()) texturePos[k] = B->texturePos[j];
  }
  for (int i = run; i < nA; i++, k++) {
    points[k] = A->points[i];
    if (normals.get()) normals[k] = A->normals[i];
    if (texturePos.get()) texturePos[k] = A->texturePos[i];
  }
}

int meshMergeFaces(obj3dDef *object, int a, int b, int checked) {
  if (!object || a == b || a < 0 || b < 0 || a >= object->nbFaces || b >= object->nbFaces) return 0;
  face3dDef *fa = &object->faces[a], *fb = &object->faces[b];
  if (fa->nbPoints < 3 || fb->nbPoints < 3) return 0;
  if (checked && !face3dCompatibles(fa, fb)) return 0;
  int si = -1, sj = -1;
  for (int i = 0; i < fa->nbPoints && si < 0; i++)
    for (int j = 0; j < fb->nbPoints; j++)
      if (fa->points[i] == fb->points[j]) {
        si = i;
        sj = j;
        break;
      }
  if (si < 0) return 0;
  if (checked && !is3dFacesCoplanar(fa, fb, object->points)) return 0;
  rotateFaceLeftBy(fa, si);
  rotateFaceLeftBy(fb, sj);

  /* Walk the start to an end of the shared run. A face and its reverse share
     every corner: the walk would go round for ever, so it is bounded. */
  int steps = 0;
  while (fa->points[0] == fb->points[0] && fa->points[1] == fb->points[fb->nbPoints - 1] &&
         fa->points[fa->nbPoints - 1] == fb->points[1]) {
    if (++steps > fa->nbPoints) return 0;
    rotateFace(fa, 1);
    rotateFace(fb, 0);
  }
  face3dDef *A = fa, *B = fb;
  if (fa->points[1] != fb->points[fb->nbPoints - 1]) {
    A = fb;
    B = fa;
  }
  int nA = A->nbPoints, nB = B->nbPoints;
  int run = 1, shortest = nA < nB ? nA : nB;
  while (run < shortest && A->points[run] == B->points[nB - run]) run++;
  if (run < 2) return 0;

  int count = nA + nB - 2 * run + 2;
  if (count < 3) return 0;
  int withNormals = A->drawFunc == draw3dFacePhong && A->normals && B->normals;
  int withTexture = A->texture >= 0 && A->texturePos && B->texturePos;
  workArray<int> points(count), normals(withNormals ? count : 0);
  workArray<texturePosDef> texturePos(withTexture ? count : 0);
  joinOutlines(A, B, run, points, normals, texturePos);
  if (hasRepeatedCorner(points.get(), count) || (checked && !is3dFaceConvex(count, points.get(), object->points)))
    return 0;

  int keep = a < b ? a : b, drop = a < b ? b : a;
  face3dDef *kept = &object->faces[keep];
  gFree(kept->points);
  if (kept->normals) gFree(kept->normals);
  if (kept->texturePos) gFree(kept->texturePos);
  kept->nbPoints = count;
  kept->points = points.release();
  kept->normals = normals.release();
  kept->texturePos = texturePos.release();
  if (!kept->texturePos) kept->texture = -1;
  dropMergedFace(object, keep, drop);
  return 1;
}

int merge3dFaces(obj3dDef *object, int a, int b) { return meshMergeFaces(object, a, b, 1); }
