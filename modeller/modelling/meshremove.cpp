/* Face removal, faces of a vertex, objects from faces and the mesh repair. */
#include <string.h>

#include "meshface.h"
#include "meshwork.h"
#include "workarray.h"
#include "zkmem.h"

static workArray<int> zeroInts(int count) {
  workArray<int> table(count);
  table.fill(0);
  return table;
}

void rm3dFace(obj3dDef *object, int index) {
  if (!object || index < 0 || index >= object->nbFaces) return;
  int kept = 0;
  for (int s = 0; s < object->nbSegments; s++) {
    segmentDef edge = object->segments[s];
    int f1 = meshFaceIndex(object, edge.face1), f2 = meshFaceIndex(object, edge.face2);
    if (f1 < 0 || f2 < 0 || (f1 == index && f2 == index)) continue;
    if (f1 == index) f1 = f2;
    if (f2 == index) f2 = f1;
    if (f1 > index) f1--;
    if (f2 > index) f2--;
    /* the array keeps its place: these are the faces' addresses once moved */
    edge.face1 = object->faces + f1;
    edge.face2 = object->faces + f2;
    object->segments[kept++] = edge;
  }
  object->nbSegments = kept;
  if (kept == 0) freeObj3dEdges(object);
  freeFace3d(&object->faces[index]);
  memmove(object->faces + index, object->faces + index + 1, sizeof(face3dDef) * (size_t)(object->nbFaces - index - 1));
  object->nbFaces--;
}

listDef *facesListHaveVertex(const obj3dDef *object, int vertex) {
  listDef *list = NULL;
  if (!object) return NULL;
  for (int f = 0; f < object->nbFaces; f++)
    for (int k = 0; k < object->faces[f].nbPoints; k++)
      if (object->faces[f].points[k] == vertex) addElem(&list, intToElem(f));
  return list;
}

int triangulateFaceWithVertex(obj3dDef *object, int vertex) {
  /* every fan is known to fit before the first face is replaced */
  long long grown = object->nbFaces;
  for (int f = 0; f < object->nbFaces; f++) {
    const face3dDef *face = &object->faces[f];
    int holds = 0;
    for (int k = 0; k < face->nbPoints && !holds; k++) holds = face->points[k] == vertex;
    if (!holds || face->nbPoints < 3) continue;
    if (!gArrayFits(face->nbPoints - 2LL, sizeof(face3dDef))) return 0;
    grown += face->nbPoints - 3;
  }
  if (!gArrayFits(grown, sizeof(face3dDef))) return 0;
  listDef *faces = facesListHaveVertex(object, vertex);
  /* the list runs from the greatest index: replacing a face moves only
     faces after it, so the indexes still listed stay valid */
  while (faces) {
    int f = elemToInt(faces->element);
    face3dDef *triangles;
    int count = faceToTriangles(object->points, &object->faces[f], vertex, &triangles);
    replace3dFace(object, f, triangles, count, NULL, 0, NULL, 0);
    if (triangles) gFree(triangles);
    delElem(&faces, intToElem(f));
  }
  return 1;
}

/* Marks in used[] the vertices (or, with normals set, the normal indexes)
   of the faces whose moved flag equals side (of every face when moved is
   none). */
static void markUsed(const obj3dDef *object, const char *moved, int side, int normals, int *used, int count) {
  for (int f = 0; f < object->nbFaces; f++) {
    const face3dDef *face = &object->faces[f];
    const int *indexes = normals ? face->normals : face->points;
    if ((moved && moved[f] != side) || !indexes) continue;
    for (int k = 0; k < face->nbPoints; k++)
      if (indexes[k] >= 0 && indexes[k] < count) used[indexes[k]] = 1;
  }
}

/* Turns used[] into the new numbering (used records counted in order) and
   returns the number of used records. */
static int numberUsed(int *used, int count) {
  int next = 0;
  for (int i = 0; i < count; i++) used[i] = used[i] ? next++ : -1;
  return next;
}

/* A new array of the records whose number is not -1, in order. */
static point3dDef *keptPoints(const point3dDef *points, const int *number, int count, int kept) {
  if (kept <= 0) return NULL;
  point3dDef *out = (point3dDef *)gMallocArray(kept, sizeof(point3dDef));
  for (int i = 0; i < count; i++)
    if (number[i] >= 0) out[number[i]] = points[i];
  return out;
}

static void renumber(int *indexes, int corners, const int *number, int count) {
  if (!indexes) return;
  for (int k = 0; k < corners; k++) indexes[k] = indexes[k] >= 0 && indexes[k] < count ? number[indexes[k]] : 0;
}

obj3dDef *newObj3dFromFaces(obj3dDef *object, listDef *faces) {
  if (!object || !faces) return NULL;
  workArray<char> moved(object->nbFaces + 1);
  moved.fill(0);
  for (listDef *node = faces; node; node = node->next) {
    int f = elemToInt(node->element);
    if (f >= 0 && f < object->nbFaces) moved[f] = 1;
  }
  int nbV = object->nbPoints, nbN = object->nbNormals;
  workArray<int> moveV = zeroInts(nbV), stayV = zeroInts(nbV), moveN = zeroInts(nbN), stayN = zeroInts(nbN);
  markUsed(object, moved.get(), 1, 0, moveV.get(), nbV);
  markUsed(object, moved.get(), 0, 0, stayV.get(), nbV);
  markUsed(object, moved.get(), 1, 1, moveN.get(), nbN);
  markUsed(object, moved.get(), 0, 1, stayN.get(), nbN);
  int movedV = numberUsed(moveV.get(), nbV), stayedV = numberUsed(stayV.get(), nbV);
  int movedN = numberUsed(moveN.get(), nbN), stayedN = numberUsed(stayN.get(), nbN);

  obj3dDef *part = (obj3dDef *)gMalloc((int)sizeof(obj3dDef));
  memset(part, 0, sizeof(obj3dDef));
  part->nbPoints = movedV;
  part->points = keptPoints(object->points, moveV.get(), nbV, movedV);
  part->nbNormals = movedN;
  part->normals = keptPoints(object->normals, moveN.get(), nbN, movedN);
  for (int f = 0; f < object->nbFaces; f++) part->nbFaces += moved[f];
  part->faces = newFace3d(part->nbFaces);
  /* the moved faces keep their texture ids: the part shares the maps */
  part->nbTextures = object->nbTextures;
  if (object->nbTextures > 0 && object->textures) {
    part->textures = (midmapDef **)gMallocArray(object->nbTextures, sizeof(midmapDef *));
    memcpy(part->textures, object->textures, sizeof(midmapDef *) * (size_t)object->nbTextures);
  } else {
    part->nbTextures = 0;
  }

  int nbPart = 0, nbStay = 0;
  for (int f = 0; f < object->nbFaces; f++) {
    face3dDef face = object->faces[f];
    if (moved[f]) {
      renumber(face.points, face.nbPoints, moveV.get(), nbV);
      renumber(face.normals, face.nbPoints, moveN.get(), nbN);
      part->faces[nbPart++] = face;
    } else {
      renumber(face.points, face.nbPoints, stayV.get(), nbV);
      renumber(face.normals, face.nbPoints, stayN.get(), nbN);
      object->faces[nbStay++] = face;
    }
  }
  object->nbFaces = nbStay;
  point3dDef *points = keptPoints(object->points, stayV.get(), nbV, stayedV);
  point3dDef *normals = keptPoints(object->normals, stayN.get(), nbN, stayedN);
  if (object->points) gFree(object->points);
  if (object->normals) gFree(object->normals);
  object->points = points;
  object->nbPoints = stayedV;
  object->normals = normals;
  object->nbNormals = stayedN;

  initSegObj3d(object, NULL);
  initObj3dBoundingSphere(object);
  initSegObj3d(part, NULL);
  initObj3dBoundingSphere(part);
  return part;
}

/* Removes the records whose used flag is 0 from points (count records),
   keeping the order; used[] becomes the position each old index moves to
   (for a removed record, that of the next record kept). Returns the number
   kept. */
static int dropUnused(point3dDef *points, int *used, int count) {
  int kept = 0;
  for (int i = 0; i < count; i++) {
    int isUsed = used[i];
    used[i] = kept;
    if (isUsed) points[kept++] = points[i];
  }
  return kept;
}

/* Index i once the unused records are gone; indexes beyond the array move
   down by every removed record. */
static int afterRemoval(int i, const int *position, int count, int removed) {
  if (i < 0) return i;
  return i < count ? position[i] : i - removed;
}

void obj3dCheck(obj3dDef *object) {
  if (!object) return;
  int nbV = object->nbPoints;
  /* faces can only name vertices when there are some */
  if (nbV == 0)
    for (int f = object->nbFaces - 1; f >= 0; f--)
      if (object->faces[f].nbPoints > 0) rm3dFace(object, f);
  int anyNormals = 0;
  for (int f = 0; f < object->nbFaces; f++) {
    face3dDef *face = &object->faces[f];
    if (!face->material) face->material = &defaultMat;
    for (int k = 0; k < face->nbPoints; k++)
      if (face->points[k] < 0 || face->points[k] >= nbV) face->points[k] = 0;
    if (face->normals) anyNormals = 1;
  }
  if (anyNormals && object->nbNormals == 0) {
    if (object->normals) gFree(object->normals);
    object->normals = (point3dDef *)gMalloc((int)sizeof(point3dDef));
    memset(object->normals, 0, sizeof(point3dDef));
    object->nbNormals = 1;
  }
  int nbN = object->nbNormals;
  for (int f = 0; f < object->nbFaces; f++) {
    face3dDef *face = &object->faces[f];
    for (int k = 0; face->normals && k < face->nbPoints; k++)
      if (face->normals[k] < 0 || face->normals[k] >= nbN) face->normals[k] = 0;
  }

  workArray<int> usedV = zeroInts(nbV), usedN = zeroInts(nbN);
  markUsed(object, NULL, 0, 0, usedV.get(), nbV);
  markUsed(object, NULL, 0, 1, usedN.get(), nbN);
  int keptV = dropUnused(object->points, usedV.get(), nbV), keptN = dropUnused(object->normals, usedN.get(), nbN);
  for (int f = 0; f < object->nbFaces; f++) {
    face3dDef *face = &object->faces[f];
    renumber(face->points, face->nbPoints, usedV.get(), nbV);
    renumber(face->normals, face->nbPoints, usedN.get(), nbN);
  }
  for (int s = 0; s < object->nbSegments; s++) {
    object->segments[s].p1 = afterRemoval(object->segments[s].p1, usedV.get(), nbV, nbV - keptV);
    object->segments[s].p2 = afterRemoval(object->segments[s].p2, usedV.get(), nbV, nbV - keptV);
  }
  object->nbPoints = keptV;
  object->nbNormals = keptN;
  if (keptV == 0 && object->points) {
    gFree(object->points);
    object->points = NULL;
  }
  if (keptN == 0 && object->normals) {
    gFree(object->normals);
    object->normals = NULL;
  }
}
