/* The texture split: seams found over the edge list, pieces grown face by
   face across continuous edges, and each piece cut down to its vertices. */
#include "texsplit.h"

#include <string.h>

#include "zkmem.h"

/* One edge of the source mesh as the split sees it. */
typedef struct {
  int face1, face2;   /* face indexes */
  int a1, b1, a2, b2; /* places of the ends in the two faces */
  int continuous;
} splitEdgeDef;

static int placeOf(const face3dDef *face, int vertex) {
  for (int k = 0; k < face->nbPoints; k++)
    if (face->points[k] == vertex) return k;
  return -1;
}

/* The place of b next to place a of the face (after it, else before it);
   -1 when b is neither. */
static int placeNext(const face3dDef *face, int a, int b) {
  int n = face->nbPoints;
  if (face->points[(a + 1) % n] == b) return (a + 1) % n;
  if (face->points[(a + n - 1) % n] == b) return (a + n - 1) % n;
  return -1;
}

static int samePos(const face3dDef *f1, int k1, const face3dDef *f2, int k2) {
  if (!f1->texturePos || !f2->texturePos) return f1->texturePos == f2->texturePos;
  return f1->texturePos[k1].u == f2->texturePos[k2].u && f1->texturePos[k1].v == f2->texturePos[k2].v;
}

int edgeTextureContinuous(const face3dDef *f1, const face3dDef *f2, int a1, int b1, int a2, int b2) {
  if (f1->texture < 0 || f2->texture < 0) return 1;
  if (f1->texture != f2->texture) return 0;
  return samePos(f1, a1, f2, a2) && samePos(f1, b1, f2, b2);
}

/* The work records: edges and, per vertex, the edges touching it. */
typedef struct {
  int nbEdges;
  splitEdgeDef *edges;
  int *first; /* per vertex + 1: start of its run in byVertex */
  int *byVertex;
} splitWorkDef;

static int faceIndex(const obj3dDef *mesh, const face3dDef *face) {
  if (!face || face < mesh->faces || face >= mesh->faces + mesh->nbFaces) return -1;
  return (int)(face - mesh->faces);
}

/* Builds the records; returns the number of seams. */
static int splitBuild(const obj3dDef *mesh, splitWorkDef *w) {
  int seams = 0;
  w->nbEdges = mesh->nbSegments;
  w->edges = (splitEdgeDef *)gMallocArray(mesh->nbSegments, sizeof(splitEdgeDef));
  w->first = (int *)gMallocArray((mesh->nbPoints + 1), sizeof(int));
  memset(w->first, 0, (size_t)(mesh->nbPoints + 1) * sizeof(int));
  for (int i = 0; i < mesh->nbSegments; i++) {
    const segmentDef *s = &mesh->segments[i];
    splitEdgeDef *e = &w->edges[i];
    e->face1 = faceIndex(mesh, s->face1);
    e->face2 = faceIndex(mesh, s->face2);
    e->continuous = 0;
    e->a1 = e->b1 = e->a2 = e->b2 = -1;
    int valid =
        e->face1 >= 0 && e->face2 >= 0 && s->p1 >= 0 && s->p1 < mesh->nbPoints && s->p2 >= 0 && s->p2 < mesh->nbPoints;
    if (valid) {
      const face3dDef *f1 = &mesh->faces[e->face1], *f2 = &mesh->faces[e->face2];
      e->a1 = placeOf(f1, s->p1);
      e->a2 = placeOf(f2, s->p1);
      e->b1 = e->a1 >= 0 ? placeNext(f1, e->a1, s->p2) : -1;
      e->b2 = e->a2 >= 0 ? placeNext(f2, e->a2, s->p2) : -1;
      valid = e->b1 >= 0 && e->b2 >= 0;
      if (valid) e->continuous = edgeTextureContinuous(f1, f2, e->a1, e->b1, e->a2, e->b2);
      w->first[s->p1 + 1]++;
      w->first[s->p2 + 1]++;
    } else {
      e->face1 = e->face2 = -1;
    }
    if (!e->continuous) seams++;
  }
  for (int v = 0; v < mesh->nbPoints; v++) w->first[v + 1] += w->first[v];
  int total = w->first[mesh->nbPoints];
  w->byVertex = (int *)gMallocArray((total > 0 ? total : 1), sizeof(int));
  int *fill = (int *)gMallocArray((mesh->nbPoints + 1), sizeof(int));
  memcpy(fill, w->first, (size_t)(mesh->nbPoints + 1) * sizeof(int));
  for (int i = 0; i < mesh->nbSegments; i++) {
    const segmentDef *s = &mesh->segments[i];
    if (faceIndex(mesh, s->face1) < 0 || faceIndex(mesh, s->face2) < 0 || s->p1 < 0 || s->p1 >= mesh->nbPoints ||
        s->p2 < 0 || s->p2 >= mesh->nbPoints)
      continue;
    w->byVertex[fill[s->p1]++] = i;
    w->byVertex[fill[s->p2]++] = i;
  }
  gFree(fill);
  return seams;
}

static void splitFree(splitWorkDef *w) {
  gFree(w->edges);
  gFree(w->first);
  gFree(w->byVertex);
}

/* 0 when a seam joins the candidate face to a face of the current piece. */
static int noSeamWithPiece(const obj3dDef *mesh, const splitWorkDef *w, int candidate, const int *pieceOf, int piece) {
  const face3dDef *face = &mesh->faces[candidate];
  for (int k = 0; k < face->nbPoints; k++) {
    int v = face->points[k];
    if (v < 0 || v >= mesh->nbPoints) continue;
    for (int j = w->first[v]; j < w->first[v + 1]; j++) {
      const splitEdgeDef *e = &w->edges[w->byVertex[j]];
      if (e->continuous) continue;
      int other = e->face1 == candidate ? e->face2 : e->face2 == candidate ? e->face1 : -1;
      if (other >= 0 && other != candidate && pieceOf[other] == piece) return 0;
    }
  }
  return 1;
}

/* A copy of the face with its own arrays. */
static void copyFace(face3dDef *to, const face3dDef *from) {
  *to = *from;
  to->points = (int *)gMallocArray(from->nbPoints, sizeof(int));
  memcpy(to->points, from->points, (size_t)from->nbPoints * sizeof(int));
  if (from->normals) {
    to->normals = (int *)gMallocArray(from->nbPoints, sizeof(int));
    memcpy(to->normals, from->normals, (size_t)from->nbPoints * sizeof(int));
  }
  to->texturePos = NULL;
  if (from->texture >= 0 && from->texturePos) {
    to->texturePos = (texturePosDef *)gMallocArray(from->nbPoints, sizeof(texturePosDef));
    memcpy(to->texturePos, from->texturePos, (size_t)from->nbPoints * sizeof(texturePosDef));
  }
}

/* Keeps the entries of count elements that the marks name, in order:
   marks[i] becomes the new index (or -1). Returns the number kept. */
static int renumber(int *marks, int count) {
  int kept = 0;
  for (int i = 0; i < count; i++) marks[i] = marks[i] ? kept++ : -1;
  return kept;
}

/* The piece of the queued faces: faces copied, maps kept per face, vertices
   and normals cut down to those used. */
static obj3dDef *makePiece(const obj3dDef *mesh, const int *queue, int count) {
  obj3dDef *piece = (obj3dDef *)gMalloc((int)sizeof(obj3dDef));
  memset(piece, 0, sizeof *piece);
  piece->faces = newFace3d(count);
  piece->nbFaces = count;
  int *usedPoints = (int *)gMallocArray((mesh->nbPoints > 0 ? mesh->nbPoints : 1), sizeof(int));
  int *usedNormals = (int *)gMallocArray((mesh->nbNormals > 0 ? mesh->nbNormals : 1), sizeof(int));
  memset(usedPoints, 0, (size_t)mesh->nbPoints * sizeof(int));
  memset(usedNormals, 0, (size_t)mesh->nbNormals * sizeof(int));
  for (int i = 0; i < count; i++) {
    face3dDef *face = &piece->faces[i];
    copyFace(face, &mesh->faces[queue[i]]);
    if (face->texture >= 0 && face->texture < mesh->nbTextures) {
      /* Each face keeps its own map: one joined across an untextured face
         may use another map than the piece's first, and index 0 would draw
         it with the wrong image. */
      midmapDef *map = mesh->textures[face->texture];
      int t = 0;
      while (t < piece->nbTextures && piece->textures[t] != map) t++;
      if (t == piece->nbTextures) {
        piece->textures = (midmapDef **)gReallocArray(piece->textures, (piece->nbTextures + 1), sizeof(midmapDef *));
        piece->textures[piece->nbTextures++] = map;
      }
      face->texture = t;
    } else if (face->texture >= 0) {
      face->texture = -1;
      if (face->texturePos) gFree(face->texturePos);
      face->texturePos = NULL;
    }
    for (int k = 0; k < face->nbPoints; k++) {
      if (face->points[k] >= 0 && face->points[k] < mesh->nbPoints) usedPoints[face->points[k]] = 1;
      if (face->normals && face->normals[k] >= 0 && face->normals[k] < mesh->nbNormals)
        usedNormals[face->normals[k]] = 1;
    }
  }
  piece->nbPoints = renumber(usedPoints, mesh->nbPoints);
  piece->nbNormals = renumber(usedNormals, mesh->nbNormals);
  if (piece->nbPoints > 0) piece->points = (point3dDef *)gMallocArray(piece->nbPoints, sizeof(point3dDef));
  if (piece->nbNormals > 0) piece->normals = (point3dDef *)gMallocArray(piece->nbNormals, sizeof(point3dDef));
  for (int v = 0; v < mesh->nbPoints; v++)
    if (usedPoints[v] >= 0) piece->points[usedPoints[v]] = mesh->points[v];
  for (int n = 0; n < mesh->nbNormals; n++)
    if (usedNormals[n] >= 0) piece->normals[usedNormals[n]] = mesh->normals[n];
  for (int i = 0; i < count; i++) {
    face3dDef *face = &piece->faces[i];
    for (int k = 0; k < face->nbPoints; k++) {
      int v = face->points[k];
      face->points[k] = v >= 0 && v < mesh->nbPoints ? usedPoints[v] : 0;
      if (face->normals) {
        int n = face->normals[k];
        face->normals[k] = n >= 0 && n < mesh->nbNormals ? usedNormals[n] : 0;
      }
    }
  }
  gFree(usedPoints);
  gFree(usedNormals);
  initObj3d(piece);
  return piece;
}

static listDef *oneCopy(const obj3dDef *mesh) {
  listDef *list = NULL;
  addElem(&list, dupObj3d(mesh));
  return list;
}

listDef *textureSplitObj3d(const obj3dDef *mesh) {
  if (mesh->nbTextures <= 0 || mesh->nbSegments <= 0 || !mesh->segments || mesh->nbFaces <= 0) return oneCopy(mesh);
  splitWorkDef w;
  if (splitBuild(mesh, &w) == 0) {
    splitFree(&w);
    return oneCopy(mesh);
  }
  /* state: 0 not visited, 1 queued, 2 done; pieceOf: the piece holding it.
     Both are the split's own, so the source's faces keep their spare
     words, which the C export writes out. */
  int *state = (int *)gMallocArray(mesh->nbFaces, sizeof(int));
  int *pieceOf = (int *)gMallocArray(mesh->nbFaces, sizeof(int));
  int *queue = (int *)gMallocArray(mesh->nbFaces, sizeof(int));
  memset(state, 0, (size_t)mesh->nbFaces * sizeof(int));
  for (int f = 0; f < mesh->nbFaces; f++) pieceOf[f] = -1;
  listDef *pieces = NULL;
  int nbPieces = 0;
  for (int start = 0; start < mesh->nbFaces; start++) {
    if (state[start] != 0) continue;
    int count = 0;
    queue[count++] = start;
    state[start] = 1;
    pieceOf[start] = nbPieces;
    for (int q = 0; q < count; q++) {
      int f = queue[q];
      if (state[f] == 2) continue;
      const face3dDef *face = &mesh->faces[f];
      for (int k = 0; k < face->nbPoints; k++) {
        int v = face->points[k];
        if (v < 0 || v >= mesh->nbPoints) continue;
        for (int j = w.first[v]; j < w.first[v + 1]; j++) {
          const splitEdgeDef *e = &w.edges[w.byVertex[j]];
          if (!e->continuous) continue;
          int other = e->face1 == f ? e->face2 : e->face2 == f ? e->face1 : -1;
          if (other < 0 || state[other] != 0) continue;
          if (!noSeamWithPiece(mesh, &w, other, pieceOf, nbPieces)) continue;
          queue[count++] = other;
          state[other] = 1;
          pieceOf[other] = nbPieces;
        }
      }
      state[f] = 2;
    }
    addElem(&pieces, makePiece(mesh, queue, count));
    nbPieces++;
  }
  gFree(state);
  gFree(pieceOf);
  gFree(queue);
  splitFree(&w);
  return pieces;
}
