/* Centre fan, division, inset and face on an edge; moving-vertex arrays. */
#include <string.h>

#include "3dvertex.h"
#include "meshface.h"
#include "meshwork.h"
#include "workarray.h"
#include "zkmem.h"

/* The centre values of a face: its centre vertex, its centre normal (the
   mean of its normals, or their normalised sum), its centre texture
   position. */
typedef struct {
  point3dDef vertex;
  point3dDef normal;
  // Set when the face has a normal index array at all, even if no index in it is in range; it
  // decides whether replaceWithCentre appends a normal.
  int hasNormal;
  texturePosDef texture;
} faceCentreDef;

static void centreOf(const obj3dDef *object, face3dDef *face, int normalisedNormal, faceCentreDef *centre) {
  int n = face->nbPoints;
  // The sums below start from this zeroing, and hasNormal stays 0 for a face without normal
  // indexes.
  memset(centre, 0, sizeof *centre);
  faceCentre(object, face, &centre->vertex.local);
  // This changes the face itself: afterwards texture >= 0 implies that texturePos exists, and the
  // callers and the loop below rely on that when they read positions.
  if (face->texture >= 0 && !face->texturePos) face->texture = -1;
  if (face->normals) {
    centre->hasNormal = 1;
    for (int k = 0; k < n; k++)
      if (face->normals[k] >= 0 && face->normals[k] < object->nbNormals)
        vectorAdd(&centre->normal.local, &centre->normal.local, &object->normals[face->normals[k]].local);
    if (normalisedNormal)
      vectorNorm(&centre->normal.local);
    else
      vectorIntDiv(&centre->normal.local, n);
  }
  if (face->texture >= 0) {
    int u = 0, v = 0;
    for (int k = 0; k < n; k++) {
      u += face->texturePos[k].u;
      v += face->texturePos[k].v;
    }
    // Integer division drops the fraction: u values 0, 255, 255, 0 sum to 510 and give 127.
    centre->texture.u = u / n;
    centre->texture.v = v / n;
  }
}

/* Replaces the face by the count pieces with the centre appended as the
   last vertex (and normal). */
static void replaceWithCentre(obj3dDef *object, int index, face3dDef *pieces, int count, const faceCentreDef *centre) {
  // The centre gets the indexes nbPoints and nbNormals had before this call, so pieces must be
  // filled in first. The call also frees the old face array, which leaves a caller's face pointer
  // invalid.
  replace3dFace(object, index, pieces, count, &centre->vertex, 1, centre->hasNormal ? &centre->normal : NULL,
                centre->hasNormal ? 1 : 0);
  // Only the array of records goes; the index arrays inside them now belong to the mesh, or were
  // released by replace3dFace if it refused.
  gFree(pieces);
}

/* Corner k of piece: the new centre (corner -1) or corner c of face. */
static void setCorner(face3dDef *piece, int k, const face3dDef *face, int c, int centreVertex, int centreNormal,
                      const faceCentreDef *centre) {
  // A corner of -1 selects the centre in all three arrays, so vertex, normal and texture position
  // stay in step. With c >= 0 the two centre indexes are not read, and callers may pass 0.
  piece->points[k] = c < 0 ? centreVertex : face->points[c];
  if (piece->normals) piece->normals[k] = c < 0 ? centreNormal : face->normals[c];
  if (piece->texturePos) piece->texturePos[k] = c < 0 ? centre->texture : face->texturePos[c];
}

int splitFaceMiddle(obj3dDef *object, int index) {
  if (!object || index < 0 || index >= object->nbFaces || object->faces[index].nbPoints < 3) return 0;
  face3dDef *face = &object->faces[index];
  int n = face->nbPoints;
  /* the fan's n triangles take the face's place, each naming up to three
     edges; the centre is one vertex and one normal more */
  if (!gArrayFits(n, sizeof(face3dDef)) || !gArrayFits((long long)object->nbFaces + n - 1, sizeof(face3dDef)) ||
      !gArrayFits((long long)object->nbSegments + 3LL * n, sizeof(segmentDef)) ||
      !gArrayFits((long long)object->nbPoints + 1, sizeof(point3dDef)) ||
      !gArrayFits((long long)object->nbNormals + 1, sizeof(point3dDef)))
    return -1;
  faceCentreDef centre;
  centreOf(object, face, 0, &centre);
  face3dDef *triangles = (face3dDef *)gMallocArray(n, sizeof(face3dDef));
  // Triangle i is centre, corner i, corner i + 1, in the outline's direction. For a quadrangle the
  // corners are 0 1, 1 2, 2 3 and 3 0, the modulo closing the fan.
  for (int i = 0; i < n; i++) {
    faceAllocLike(&triangles[i], face, 3);
    setCorner(&triangles[i], 0, face, -1, object->nbPoints, object->nbNormals, &centre);
    setCorner(&triangles[i], 1, face, i, 0, 0, &centre);
    setCorner(&triangles[i], 2, face, (i + 1) % n, 0, 0, &centre);
  }
  replaceWithCentre(object, index, triangles, n, &centre);
  return 1;
}

void freeSEdge(void *edge) { gFree(edge); }

/* Adds delta to every entry of the list greater than f. */
static void raiseAbove(listDef *list, int f, int delta) {
  for (; list; list = list->next)
    if (elemToInt(list->element) > f) list->element = intToElem(elemToInt(list->element) + delta);
}

/* 1 when the mesh's arrays can take a division of the listed faces (listed
   by index) whose edges number halved: each halved edge is a vertex, a
   normal and an edge more, each face of n corners at most n quadrangles of
   four edges each, around a centre vertex and normal, and its corners'
   arrays at most twice their own. */
static int divisionFits(const obj3dDef *object, const char *listed, long long halved) {
  // Sums are kept in long long so that the totals cannot overflow int before gArrayFits judges
  // them.
  long long nbListed = 0, corners = 0, most = 0;
  for (int f = 0; f < object->nbFaces; f++)
    if (listed[f]) {
      const face3dDef *face = &object->faces[f];
      // The factor 2 is there because halving every edge doubles the corners; the larger element
      // size of the arrays in use gives the longest block.
      long long bytes = 2LL * face->nbPoints * (long long)(face->texturePos ? sizeof(texturePosDef) : sizeof(int));
      nbListed++;
      corners += face->nbPoints;
      if (bytes > most) most = bytes;
    }
  return gArrayFits((long long)object->nbPoints + halved + nbListed, sizeof(point3dDef)) &&
         gArrayFits((long long)object->nbNormals + halved + nbListed, sizeof(point3dDef)) &&
         gArrayFits((long long)object->nbFaces + corners, sizeof(face3dDef)) &&
         gArrayFits((long long)object->nbSegments + halved + 4 * corners, sizeof(segmentDef)) && gArrayFits(most, 1);
}

listDef *divideFaces(obj3dDef *object, listDef *faces, int *refused) {
  if (refused) *refused = 0;
  if (!object) return NULL;
  // The extra byte keeps the request above zero for a mesh without faces.
  char *listed = (char *)gMalloc(object->nbFaces + 1);
  memset(listed, 0, (size_t)object->nbFaces + 1);
  for (listDef *node = faces; node; node = node->next) {
    int f = elemToInt(node->element);
    // Flags make a face listed twice count once, and indexes outside the mesh are skipped.
    if (f >= 0 && f < object->nbFaces) listed[f] = 1;
  }
  listDef *edges = NULL;
  long long halved = 0;
  // Walking edge records rather than faces collects an edge between two listed faces once, so it
  // is halved once. The vertex pairs are copied out so that the halving loop does not walk the
  // edge array while it changes the mesh.
  for (int s = 0; s < object->nbSegments; s++) {
    const segmentDef *seg = &object->segments[s];
    int f1 = meshFaceIndex(object, seg->face1), f2 = meshFaceIndex(object, seg->face2);
    if ((f1 >= 0 && listed[f1]) || (f2 >= 0 && listed[f2])) {
      sEdgeDef *edge = (sEdgeDef *)gMalloc((int)sizeof(sEdgeDef));
      edge->vertex1 = seg->p1;
      edge->vertex2 = seg->p2;
      addElem(&edges, edge);
      halved++;
    }
  }
  int fits = divisionFits(object, listed, halved);
  gFree(listed);
  // The mesh has not been touched yet, so refusing only has to release the edge list.
  if (!fits) {
    freeListAndElems(&edges, freeSEdge);
    if (refused) *refused = 1;
    return NULL;
  }
  for (listDef *node = edges; node; node = node->next) {
    const sEdgeDef *edge = (const sEdgeDef *)node->element;
    obj3dAddVertex(object, edge->vertex1, edge->vertex2, 0.5f);
  }

  listDef *result = NULL;
  for (listDef *node = faces; node; node = node->next) {
    int f = elemToInt(node->element);
    if (f < 0 || f >= object->nbFaces) continue;
    // Looked up afresh on each pass, because the previous replacement freed the old face array.
    // The corner count now includes the midpoints: a quadrangle has n = 8 and k = 4.
    face3dDef *face = &object->faces[f];
    int n = face->nbPoints, k = n / 2;
    /* a face that missed a midpoint has no quadrangles to give */
    if (n % 2 || n < 4) continue;
    faceCentreDef centre;
    centreOf(object, face, 1, &centre);
    // The k pieces take places f to f + k - 1, so later faces move up by k - 1. Both lists are
    // adjusted before the new indexes are added; otherwise f + 1 and beyond would be raised by
    // their own division.
    raiseAbove(result, f, k - 1);
    raiseAbove(node->next, f, k - 1);
    /* The quadrangles keep the divided face's colour, material, rasteriser
       and texture, as every other face edit does: made as blank faces, a
       division would repaint the faces and lose their texture placement. */
    face3dDef *quads = (face3dDef *)gMallocArray(k, sizeof(face3dDef));
    for (int q = 0; q < k; q++) {
      // Even positions are taken as the original corners and odd ones as midpoints. With n = 8,
      // piece 0 is corners 7, 0, 1 and the centre, and piece 3 is 5, 6, 7 and the centre.
      int j = 2 * q;
      faceAllocLike(&quads[q], face, 4);
      setCorner(&quads[q], 0, face, (j + n - 1) % n, 0, 0, &centre);
      setCorner(&quads[q], 1, face, j, 0, 0, &centre);
      setCorner(&quads[q], 2, face, j + 1, 0, 0, &centre);
      setCorner(&quads[q], 3, face, -1, object->nbPoints, object->nbNormals, &centre);
    }
    for (int q = 0; q < k; q++) addElem(&result, intToElem(f + q));
    replaceWithCentre(object, f, quads, k, &centre);
  }
  freeListAndElems(&edges, freeSEdge);
  return result;
}

/* point + factor * (target - point) into out's local vector. */
static void towards(point3dDef *out, const vector3d *point, const vector3d *target, float factor) {
  // Factor 0 gives point and 1 gives target. Only out's local vector is written, so callers first
  // copy the whole record when its other fields matter.
  vector3d d;
  vectorSub(&d, target, point);
  vectorScale(&d, factor);
  vectorAdd(&out->local, point, &d);
}

linearVertexMoveArrayDef *smallFaceMiddleExtended(obj3dDef *object, int index, float percentage) {
  if (!object || index < 0 || index >= object->nbFaces || object->faces[index].nbPoints < 3) return NULL;
  face3dDef *face = &object->faces[index];
  int n = face->nbPoints, nV = object->nbPoints, nN = object->nbNormals;
  faceCentreDef centre;
  centreOf(object, face, 0, &centre);
  // The share of the way from corner to centre: 80 percent gives 0.2, 100 gives 0 and 0 gives 1,
  // with all corners on the centre.
  float f = (100 - percentage) / 100;

  linearVertexMoveArrayDef *moves = (linearVertexMoveArrayDef *)gMalloc((int)sizeof(linearVertexMoveArrayDef));
  moves->obj = object;
  moves->nbMoves = n;
  moves->factor = f;
  moves->moves = (linearVertexMoveDef *)gMallocArray(n, sizeof(linearVertexMoveDef));
  memset(moves->moves, 0, sizeof(linearVertexMoveDef) * (size_t)n);
  workArray<point3dDef> inset(n), insetNormals(face->normals ? n : 0);
  workArray<texturePosDef> insetTexture(face->texture >= 0 ? n : 0);
  for (int i = 0; i < n; i++) {
    const point3dDef *corner = &object->points[face->points[i]];
    linearVertexMoveDef *move = &moves->moves[i];
    // Inset corner i will be appended at nV + i, so the order of inset must match the order of
    // moves.
    move->vertex = nV + i;
    vectorSub(&move->direction.local, &centre.vertex.local, &corner->local);
    move->origin = *corner;
    inset[i] = *corner;
    // At 100 percent the inset would coincide with the outline and the side faces would have no
    // area, so the copy is lifted by the face normal instead. The move's origin remains the corner
    // itself.
    if (f == 0)
      vectorAdd(&inset[i].local, &corner->local, &face->normal.local);
    else
      towards(&inset[i], &corner->local, &centre.vertex.local, f);
    if (insetNormals.get()) {
      int ni = face->normals[i];
      if (ni >= 0 && ni < nN) {
        insetNormals[i] = object->normals[ni];
        towards(&insetNormals[i], &object->normals[ni].local, &centre.normal.local, f);
      } else {
        // A zero record keeps the place of an invalid normal, so that index nN + i still belongs
        // to corner i.
        memset(&insetNormals[i], 0, sizeof(point3dDef));
      }
    }
    if (insetTexture.get()) {
      texturePosDef t = face->texturePos[i];
      if (f != 0) {
        // The cast truncates the step: from 0 towards a centre of 127 with f = 0.2, 25.4 becomes
        // 25.
        t.u += (int)((float)(centre.texture.u - t.u) * f);
        t.v += (int)((float)(centre.texture.v - t.v) * f);
      }
      insetTexture[i] = t;
    }
  }

  // Record 0 is the inset, which therefore keeps the face's index; the n sides follow it.
  workArray<face3dDef> faces(n + 1);
  faceAllocLike(&faces[0], face, n);
  for (int i = 0; i < n; i++) {
    faces[0].points[i] = nV + i;
    if (faces[0].normals) faces[0].normals[i] = nN + i;
    if (faces[0].texturePos) faces[0].texturePos[i] = insetTexture[i];
  }
  for (int r = 1; r <= n; r++) {
    int q = r % n;
    face3dDef *side = &faces[r];
    faceAllocLike(side, face, 4);
    // Each side runs along the outline edge in the face's direction and returns along the inset.
    // For a quadrangle with r = 4, q is 0 and the points are corner 3, corner 0, nV + 0, nV + 3.
    // Its inner corners use the outline's normals, not the inset ones.
    int outer[4] = {r - 1, q, q, r - 1};
    int points[4] = {face->points[r - 1], face->points[q], nV + q, nV + r - 1};
    for (int k = 0; k < 4; k++) {
      side->points[k] = points[k];
      if (side->normals) side->normals[k] = face->normals[outer[k]];
      if (side->texturePos) side->texturePos[k] = k < 2 ? face->texturePos[outer[k]] : insetTexture[outer[k]];
    }
  }
  replace3dFace(object, index, faces.get(), n + 1, inset.get(), n, insetNormals.get(), insetNormals.get() ? n : 0);
  return moves;
}

void smallFaceMiddle(obj3dDef *object, int index, float percentage) {
  // An invalid index gives no array, which the release function accepts.
  freeLinearVertexMoveArray(smallFaceMiddleExtended(object, index, percentage));
}

void linearVertexMoveArrayProceed(linearVertexMoveArrayDef *moves, float factor) {
  if (!moves) return;
  moves->factor = factor;
  obj3dDef *object = moves->obj;
  for (int i = 0; i < moves->nbMoves; i++) {
    const linearVertexMoveDef *move = &moves->moves[i];
    if (move->vertex < 0 || move->vertex >= object->nbPoints) continue;
    // Starting from the stored origin rather than the current position keeps repeated calls from
    // adding up: 0.2 followed by 0.5 ends at 0.5. Only points are written; face planes keep their
    // values.
    vector3d step = move->direction.local;
    vectorScale(&step, factor);
    vectorAdd(&object->points[move->vertex].local, &move->origin.local, &step);
  }
}

void freeLinearVertexMoveArray(linearVertexMoveArrayDef *moves) {
  if (!moves) return;
  // The mesh in obj is not owned and stays.
  if (moves->moves) gFree(moves->moves);
  gFree(moves);
}

void edgeAddFace(obj3dDef *object, int segment, int side) {
  if (!object || !object->segments || segment < 0 || segment >= object->nbSegments) return;
  const segmentDef *edge = &object->segments[segment];
  int index = meshFaceIndex(object, side == 1 ? edge->face1 : edge->face2);
  if (index < 0) return;
  face3dDef *face = &object->faces[index];
  int n = face->nbPoints, p = -1;
  for (int k = 0; k < n && p < 0; k++)
    if (face->points[k] == edge->p1) p = k;
  if (p < 0) return;
  // When p2 does not follow p1, the face should run the other way, so p steps back to the corner
  // before p1. For corners 7, 4, 9, 2 and the edge 9 to 4, p goes from 2 to 1 and q is 2.
  if (face->points[(p + 1) % n] != edge->p2) p = (p + n - 1) % n;
  int q = (p + 1) % n;
  /* the face must run along the edge one way or the other */
  if (!((face->points[p] == edge->p1 && face->points[q] == edge->p2) ||
        (face->points[p] == edge->p2 && face->points[q] == edge->p1)))
    return;
  faceCentreDef centre;
  centreOf(object, face, 0, &centre);
  int nV = object->nbPoints, nN = object->nbNormals;
  face3dDef *two = (face3dDef *)gMallocArray(2, sizeof(face3dDef));
  faceAllocLike(&two[0], face, n + 1);
  // c advances only on real corners, so the centre is slipped in after p: for a quadrangle with p
  // = 1 the order is 0, 1, centre, 2, 3. With p = n - 1 the centre comes last.
  for (int k = 0, c = 0; k <= n; k++) setCorner(&two[0], k, face, k == p + 1 ? -1 : c++, nV, nN, &centre);
  faceAllocLike(&two[1], face, 3);
  // The triangle takes over the old edge from p to q in its original direction, so the neighbour's
  // edge record is kept, and it meets the enlarged face along the two edges to the centre.
  setCorner(&two[1], 0, face, -1, nV, nN, &centre);
  setCorner(&two[1], 1, face, p, nV, nN, &centre);
  setCorner(&two[1], 2, face, q, nV, nN, &centre);
  replaceWithCentre(object, index, two, 2, &centre);
}
