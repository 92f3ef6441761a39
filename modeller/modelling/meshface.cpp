/* Face tests, flipping, rotations and the replacement of a face by several. */
#include "meshface.h"

#include <math.h>
#include <string.h>

#include "3dface.h"
#include "3dmat.h"
#include "meshwork.h"
#include "zkmem.h"

static int offPlane(const face3dDef *face, const vector3d *p) {
  return fabsf(face->D - vectorDot(&face->normal.local, p)) > FACE_PLANE_TOLERANCE;
}

int is3dFacesCoplanar(const face3dDef *a, const face3dDef *b, const point3dDef *vertices) {
  for (int k = 0; k < a->nbPoints; k++)
    if (offPlane(b, &vertices[a->points[k]].local)) return 0;
  for (int k = 0; k < b->nbPoints; k++)
    if (offPlane(a, &vertices[b->points[k]].local)) return 0;
  return 1;
}

/* Every turn that is not straight is compared with the first one, round the
   whole outline: comparing only neighbouring turns would let a reflex corner
   between two straight ones pass, and merges would make concave faces. */
int is3dFaceConvex(int count, const int *indexes, const point3dDef *vertices) {
  vector3d first = {0, 0, 0};
  int haveFirst = 0;
  for (int i = 0; i < count; i++) {
    const vector3d *a = &vertices[indexes[i]].local;
    const vector3d *b = &vertices[indexes[(i + 1) % count]].local;
    const vector3d *c = &vertices[indexes[(i + 2) % count]].local;
    vector3d ab, bc, cross;
    vectorSub(&ab, a, b);
    vectorSub(&bc, b, c);
    vectorCross(&cross, &ab, &bc);
    if (cross.x == 0 && cross.y == 0 && cross.z == 0) continue;
    if (!haveFirst) {
      first = cross;
      haveFirst = 1;
    } else if (vectorDot(&first, &cross) < 0) {
      return 0;
    }
  }
  return 1;
}

static void reverseInts(int *table, int count) {
  for (int k = 0; k < count / 2; k++) {
    int t = table[k];
    table[k] = table[count - 1 - k];
    table[count - 1 - k] = t;
  }
}

face3dDef *obj3dFlipFace(face3dDef *face) {
  int n = face->nbPoints;
  reverseInts(face->points, n);
  if (face->normals) reverseInts(face->normals, n);
  if (face->texture >= 0 && face->texturePos)
    for (int k = 0; k < n / 2; k++) {
      texturePosDef t = face->texturePos[k];
      face->texturePos[k] = face->texturePos[n - 1 - k];
      face->texturePos[n - 1 - k] = t;
    }
  vectorNeg(&face->normal.local);
  face->D = -face->D;
  return face;
}

/* Equal texture positions wherever the faces share a vertex (each corner of
   a against the first corner of b with the same vertex). */
static int sameTextureAtSharedCorners(const face3dDef *a, const face3dDef *b) {
  if (!a->texturePos || !b->texturePos) return !a->texturePos && !b->texturePos;
  for (int i = 0; i < a->nbPoints; i++)
    for (int j = 0; j < b->nbPoints; j++)
      if (a->points[i] == b->points[j]) {
        if (a->texturePos[i].u != b->texturePos[j].u || a->texturePos[i].v != b->texturePos[j].v) return 0;
        break;
      }
  return 1;
}

/* Every rasteriser that reads the face's map, not only the plain one (the
   transparent and bump ones too, in either depth): faces of two maps, or
   whose shared corners stand at different places of one map, would be
   drawn from one map with the other's positions once merged. */
static int drawsTexture(draw3dFaceFunc draw) {
  switch (draw3dFaceFuncMode(draw)) {
    case DRAW3D_TEXTURE:
    case DRAW3D_TEXTURE_FLAT:
    case DRAW3D_TEXTURE_PHONG:
    case DRAW3D_TRANSPARENT_TEXTURE:
    case DRAW3D_BUMP: return 1;
    default: return 0;
  }
}

/* The colours that the true-colour rasterisers light a face by. */
static int sameLighting(const rawMaterialDef *a, const rawMaterialDef *b) {
  return memcmp(a->ambientColor, b->ambientColor, 3) == 0 && memcmp(a->diffuseColor, b->diffuseColor, 3) == 0 &&
         memcmp(a->specularColor, b->specularColor, 3) == 0 && a->shininess == b->shininess;
}

/* The colour and levels count under every rasteriser, not only the 8-bit
   flat and smooth ones: the true-colour twins light the face by them too,
   the edge, point and unshaded ones draw its colour, the textured ones fall
   back to it without their map (the transparent one keys on it, the bump
   one shades it), and the file keeps them for each face. The true-colour
   rasterisers draw from the material, so faces whose materials light them
   differently never merge either. */
int face3dLook(const face3dDef *face, face3dLookDef *look) {
  int textured = drawsTexture(face->drawFunc);
  *look = face3dLookDef{face->drawFunc,
                        face->material ? face->material : &defaultMat,
                        face->red,
                        face->green,
                        face->blue,
                        face->ambient,
                        face->diffuse,
                        face->thirdLevel,
                        textured ? face->texture : -1};
  return textured;
}

int face3dSameLook(const face3dLookDef *a, const face3dLookDef *b) {
  return a->drawFunc == b->drawFunc && sameLighting(a->material, b->material) && a->red == b->red &&
         a->green == b->green && a->blue == b->blue && a->ambient == b->ambient && a->diffuse == b->diffuse &&
         a->thirdLevel == b->thirdLevel && a->texture == b->texture;
}

int face3dCompatibles(const face3dDef *a, const face3dDef *b) {
  face3dLookDef la, lb;
  int textured = face3dLook(a, &la);
  face3dLook(b, &lb);
  if (!face3dSameLook(&la, &lb)) return 0;
  return !textured || sameTextureAtSharedCorners(a, b);
}

void rotateLeftTabInt(int *table, int count) {
  if (count < 2) return;
  int first = table[0];
  memmove(table, table + 1, sizeof(int) * (size_t)(count - 1));
  table[count - 1] = first;
}

void rotateRightTabInt(int *table, int count) {
  if (count < 2) return;
  int last = table[count - 1];
  memmove(table + 1, table, sizeof(int) * (size_t)(count - 1));
  table[0] = last;
}

void rotateLeftTabCoord(texturePosDef *table, int count) {
  if (count < 2) return;
  texturePosDef first = table[0];
  memmove(table, table + 1, sizeof(texturePosDef) * (size_t)(count - 1));
  table[count - 1] = first;
}

void rotateRightTabCoord(texturePosDef *table, int count) {
  if (count < 2) return;
  texturePosDef last = table[count - 1];
  memmove(table + 1, table, sizeof(texturePosDef) * (size_t)(count - 1));
  table[0] = last;
}

/* A new array of old followed by count added records. */
static point3dDef *appendPoints(point3dDef *old, int nbOld, const point3dDef *added, int count) {
  point3dDef *all = (point3dDef *)gMallocArray((nbOld + count), sizeof(point3dDef));
  if (nbOld > 0) memcpy(all, old, sizeof(point3dDef) * (size_t)nbOld);
  memcpy(all + nbOld, added, sizeof(point3dDef) * (size_t)count);
  if (old) gFree(old);
  return all;
}

/* Takes the entry of the list with the vertices of edge out of it; none when
   absent. */
static segmentDef *takeEntry(listDef **entries, const segmentDef *edge) {
  for (listDef **at = entries; *at; at = &(*at)->next) {
    segmentDef *entry = (segmentDef *)(*at)->element;
    if (entry->p1 == edge->p1 && entry->p2 == edge->p2) {
      rmNthElem(at, 0);
      return entry;
    }
  }
  return NULL;
}

/* The new place of face f, other than the replaced face index. */
static face3dDef *remapFace(face3dDef *fresh, int f, int index, int count) {
  return fresh + (f < index ? f : f + count - 1);
}

/* The edge list of a replacement: the mesh's faces are still the old array,
   fresh the new one with the count new faces at index. */
static void replaceEdges(obj3dDef *object, int index, face3dDef *fresh, int count) {
  listDef *entries = makeSegFaces3d(fresh + index, count, NULL);
  int room = object->nbSegments + nbElem(entries), nbKept = 0;
  segmentDef *edges = (segmentDef *)gMallocArray(room, sizeof(segmentDef));
  memset(edges, 0, sizeof(segmentDef) * (size_t)room);
  for (int s = 0; s < object->nbSegments; s++) {
    segmentDef edge = object->segments[s];
    int f1 = meshFaceIndex(object, edge.face1), f2 = meshFaceIndex(object, edge.face2);
    if (f1 < 0 || f2 < 0) continue;
    if (f1 == index || f2 == index) {
      segmentDef *entry = takeEntry(&entries, &edge);
      if (entry) {
        if (f1 == index) {
          edge.face1 = entry->face1;
          edge.face2 = f2 != index ? remapFace(fresh, f2, index, count) : entry->face1;
        } else {
          edge.face2 = entry->face2;
          edge.face1 = remapFace(fresh, f1, index, count);
        }
        free3dSeg(entry);
      } else if (f1 != f2) {
        /* the neighbour keeps the edge as a border: dropped, it would have
           a side that no edge record names */
        edge.face1 = edge.face2 = remapFace(fresh, f1 == index ? f2 : f1, index, count);
      } else {
        continue;
      }
    } else {
      edge.face1 = remapFace(fresh, f1, index, count);
      edge.face2 = remapFace(fresh, f2, index, count);
    }
    edges[nbKept++] = edge;
  }
  for (listDef *node = entries; node; node = node->next) {
    segmentDef *entry = (segmentDef *)node->element;
    if (entry->face1 == entry->face2) {
      int joined = 0;
      for (int s = 0; s < nbKept && !joined; s++)
        if (edges[s].p1 == entry->p1 && edges[s].p2 == entry->p2 && edges[s].face1 == edges[s].face2) {
          edges[s].face1 = entry->face1;
          joined = 1;
        }
      if (joined) continue;
    }
    edges[nbKept++] = *entry;
  }
  freeListAndElems(&entries, free3dSeg);

  gFree(object->segments);
  object->segments = edges;
  object->nbSegments = nbKept;
  if (nbKept == 0) freeObj3dEdges(object);
}

int replace3dFace(obj3dDef *object, int index, face3dDef *faces, int count, const point3dDef *vertices, int nbVertices,
                  const point3dDef *normals, int nbNormals) {
  if (!object || index < 0 || index >= object->nbFaces) return 0;
  if (count < 0 || !faces) count = 0;
  /* every array the replacement grows must fit before one is touched; an
     edge list gains an edge per new corner at the most */
  long long corners = 0;
  for (int k = 0; k < count; k++) corners += faces[k].nbPoints;
  if (!gArrayFits(object->nbFaces + count - 1LL, sizeof(face3dDef)) ||
      (nbVertices > 0 && vertices && !gArrayFits((long long)object->nbPoints + nbVertices, sizeof(point3dDef))) ||
      (nbNormals > 0 && normals && !gArrayFits((long long)object->nbNormals + nbNormals, sizeof(point3dDef))) ||
      (object->nbSegments > 0 && object->segments && !gArrayFits(object->nbSegments + corners, sizeof(segmentDef)))) {
    for (int k = 0; k < count; k++) freeFace3d(&faces[k]);
    return 0;
  }
  if (nbVertices > 0 && vertices) {
    object->points = appendPoints(object->points, object->nbPoints, vertices, nbVertices);
    object->nbPoints += nbVertices;
  }
  if (nbNormals > 0 && normals) {
    object->normals = appendPoints(object->normals, object->nbNormals, normals, nbNormals);
    object->nbNormals += nbNormals;
  }

  face3dDef *old = object->faces;
  int nbOld = object->nbFaces, nbNew = nbOld + count - 1;
  face3dDef *fresh = newFace3d(nbNew);
  if (index > 0) memcpy(fresh, old, sizeof(face3dDef) * (size_t)index);
  if (count > 0) memcpy(fresh + index, faces, sizeof(face3dDef) * (size_t)count);
  if (nbOld - index - 1 > 0)
    memcpy(fresh + index + count, old + index + 1, sizeof(face3dDef) * (size_t)(nbOld - index - 1));
  for (int k = 0; k < count; k++) initFace3dNormal(object, &fresh[index + k]);

  if (object->nbSegments > 0 && object->segments) replaceEdges(object, index, fresh, count);
  freeFace3d(&old[index]);
  gFree(old);
  object->faces = fresh;
  object->nbFaces = nbNew;
  return 1;
}
