/* Edge cut, edge extrusion and the opening of a mesh along a chain of edges. */
#include "3dedgetool.h"

#include <string.h>

#include "meshwork.h"
#include "workarray.h"
#include "zkmem.h"

static int *intArray(int count) { return count > 0 ? (int *)gMallocArray(count, sizeof(int)) : NULL; }

linearVertexMoveArrayDef *newLinearVertexMoveArray(obj3dDef *object, int count) {
  linearVertexMoveArrayDef *moves = (linearVertexMoveArrayDef *)gMalloc((int)sizeof(linearVertexMoveArrayDef));
  moves->obj = object;
  moves->nbMoves = count;
  moves->factor = 0;
  moves->moves = NULL;
  if (count > 0) {
    moves->moves = (linearVertexMoveDef *)gMallocArray(count, sizeof(linearVertexMoveDef));
    memset(moves->moves, 0, sizeof(linearVertexMoveDef) * (size_t)count);
  }
  return moves;
}

static int validEdge(const obj3dDef *object, int s) {
  if (s < 0 || s >= object->nbSegments || !object->segments) return 0;
  const segmentDef *seg = &object->segments[s];
  return seg->p1 >= 0 && seg->p1 < object->nbPoints && seg->p2 >= 0 && seg->p2 < object->nbPoints && seg->p1 != seg->p2;
}

/* A new vertex array: the mesh's vertices followed by count records (not
   set). */
static point3dDef *grownPoints(const obj3dDef *object, int count) {
  point3dDef *points = (point3dDef *)gMallocArray((object->nbPoints + count), sizeof(point3dDef));
  if (object->nbPoints > 0) memcpy(points, object->points, sizeof(point3dDef) * (size_t)object->nbPoints);
  return points;
}

static void installPoints(obj3dDef *object, point3dDef *points, int count) {
  if (object->points) gFree(object->points);
  object->points = points;
  object->nbPoints = count;
}

/* --- edge cut --- */

/* Where the cut goes in the face: the corner after which the new vertices
   are inserted, with *rising 1 when the face runs p -> q (they go in from p
   towards q) and 0 when it runs q -> p; -1 when the first corner holding p
   has no neighbour q. */
static int cutPlace(const face3dDef *face, int p, int q, int *rising) {
  int n = face->nbPoints;
  for (int d = 0; d < n; d++) {
    if (face->points[d] != p) continue;
    if (face->points[(d + 1) % n] == q) {
      *rising = 1;
      return d;
    }
    if (face->points[(d + n - 1) % n] == q) {
      *rising = 0;
      return (d + n - 1) % n;
    }
    return -1;
  }
  return -1;
}

/* v brought into 0 .. size - 1 (a map without pixels leaves it). */
static int clampTexel(int v, int size) {
  if (v < 0) return 0;
  if (size > 0 && v >= size) return size - 1;
  return v;
}

/* The map a face's texture names; none when the index or the entry is
   empty. */
static const midmapDef *faceMap(const obj3dDef *object, const face3dDef *face) {
  if (face->texture < 0 || face->texture >= object->nbTextures || !object->textures) return NULL;
  return object->textures[face->texture];
}

/* Inserts the parts - 1 new vertices (first new vertex nV, first new
   normal nN) into face after corner `after`. */
static void cutFace(const obj3dDef *object, face3dDef *face, int after, int rising, int parts, int nV, int nN) {
  int n = face->nbPoints, added = parts - 1, m = n + added;
  int *points = intArray(m);
  int *normals = face->normals ? intArray(m) : NULL;
  int textured = face->texture >= 0 && face->texturePos;
  texturePosDef *texels = textured ? (texturePosDef *)gMallocArray(m, sizeof(texturePosDef)) : NULL;
  const midmapDef *map = textured ? faceMap(object, face) : NULL;
  texturePosDef t0 = textured ? face->texturePos[after] : texturePosDef{0, 0};
  texturePosDef t1 = textured ? face->texturePos[(after + 1) % n] : texturePosDef{0, 0};
  int at = 0;
  for (int k = 0; k < n; k++) {
    points[at] = face->points[k];
    if (normals) normals[at] = face->normals[k];
    if (texels) texels[at] = face->texturePos[k];
    at++;
    if (k != after) continue;
    for (int j = 1; j <= added; j++, at++) {
      int v = rising ? j - 1 : added - j;
      points[at] = nV + v;
      if (normals) normals[at] = nN + v;
      if (texels) {
        texels[at].u = clampTexel(t0.u + j * (t1.u - t0.u) / parts, map ? map->width : 0);
        texels[at].v = clampTexel(t0.v + j * (t1.v - t0.v) / parts, map ? map->height : 0);
      }
    }
  }
  gFree(face->points);
  if (face->normals) gFree(face->normals);
  if (face->texturePos) gFree(face->texturePos);
  face->points = points;
  face->normals = normals;
  face->texturePos = texels;
  face->nbPoints = m;
}

/* The normal the face gives vertex v; zero when it gives none. */
static vector3d cornerNormal(const obj3dDef *object, const face3dDef *face, int v) {
  vector3d zero = {0, 0, 0};
  for (int k = 0; k < face->nbPoints; k++) {
    if (face->points[k] != v) continue;
    int ni = face->normals[k];
    return ni >= 0 && ni < object->nbNormals ? object->normals[ni].local : zero;
  }
  return zero;
}

/* Appends one normal per new vertex k, k + 1 parts of the way from the
   face's normal at p to its normal at q, normalised. */
static void appendCutNormals(obj3dDef *object, const face3dDef *face, int p, int q, int parts) {
  vector3d np = cornerNormal(object, face, p), nq = cornerNormal(object, face, q);
  int added = parts - 1;
  point3dDef *normals = (point3dDef *)gMallocArray((object->nbNormals + added), sizeof(point3dDef));
  if (object->nbNormals > 0) memcpy(normals, object->normals, sizeof(point3dDef) * (size_t)object->nbNormals);
  for (int k = 0; k < added; k++) {
    point3dDef *normal = &normals[object->nbNormals + k];
    memset(normal, 0, sizeof *normal);
    float t = (float)(k + 1) / (float)parts;
    vector3d a = np, b = nq;
    vectorScale(&a, 1 - t);
    vectorScale(&b, t);
    vectorAdd(&normal->local, &a, &b);
    vectorNorm(&normal->local);
  }
  if (object->normals) gFree(object->normals);
  object->normals = normals;
  object->nbNormals += added;
}

/* 1 when the face's corner arrays can take added corners more. */
static int cornersFit(const face3dDef *face, int added) {
  size_t most = face->texture >= 0 && face->texturePos ? sizeof(texturePosDef) : sizeof(int);
  return gArrayFits((long long)face->nbPoints + added, most);
}

int cut3dEgde(obj3dDef *object, int edge, int parts) {
  if (!object || !validEdge(object, edge) || parts < 2 || parts > EDGE_CUT_MAX_PARTS) return 0;
  segmentDef cut = object->segments[edge];
  int p = cut.p1, q = cut.p2;
  int f1 = meshFaceIndex(object, cut.face1), f2 = meshFaceIndex(object, cut.face2);
  if (f1 < 0) return 0;
  int rising1 = 0, rising2 = 0;
  int after1 = cutPlace(&object->faces[f1], p, q, &rising1);
  if (after1 < 0) return 0;
  int after2 = f2 >= 0 && f2 != f1 ? cutPlace(&object->faces[f2], p, q, &rising2) : -1;
  /* the new vertices, normals and edges, and the corners of both faces,
     are counted in 64 bits before anything is taken */
  if (!gArrayFits((long long)object->nbPoints + parts - 1, sizeof(point3dDef)) ||
      !gArrayFits((long long)object->nbNormals + parts - 1, sizeof(point3dDef)) ||
      !gArrayFits((long long)object->nbSegments + parts - 1, sizeof(segmentDef)) ||
      !cornersFit(&object->faces[f1], parts - 1) || (after2 >= 0 && !cornersFit(&object->faces[f2], parts - 1)))
    return -1;

  int nV = object->nbPoints, nN = object->nbNormals, added = parts - 1;
  point3dDef *points = grownPoints(object, added);
  vector3d step;
  vectorSub(&step, &object->points[q].local, &object->points[p].local);
  vectorScale(&step, 1.0f / (float)parts);
  for (int k = 0; k < added; k++) {
    points[nV + k] = object->points[p];
    vector3d offset = step;
    vectorScale(&offset, (float)(k + 1));
    vectorAdd(&points[nV + k].local, &object->points[p].local, &offset);
  }
  installPoints(object, points, nV + added);

  face3dDef *withNormals = object->faces[f1].normals                  ? &object->faces[f1]
                           : after2 >= 0 && object->faces[f2].normals ? &object->faces[f2]
                                                                      : NULL;
  if (withNormals) appendCutNormals(object, withNormals, p, q, parts);
  cutFace(object, &object->faces[f1], after1, rising1, parts, nV, nN);
  if (after2 >= 0) cutFace(object, &object->faces[f2], after2, rising2, parts, nV, nN);

  segmentDef *segments = (segmentDef *)gMallocArray((object->nbSegments + added), sizeof(segmentDef));
  memcpy(segments, object->segments, sizeof(segmentDef) * (size_t)object->nbSegments);
  segments[edge].p2 = nV;
  for (int k = 0; k < added; k++) {
    segmentDef *piece = &segments[object->nbSegments + k];
    *piece = cut;
    int from = nV + k, to = k + 1 < added ? nV + k + 1 : q;
    piece->p1 = from < to ? from : to;
    piece->p2 = from < to ? to : from;
  }
  gFree(object->segments);
  object->segments = segments;
  object->nbSegments += added;
  return 1;
}

/* --- edge extrusion --- */

/* 1 when the mesh's vertex, face and edge arrays (and the moves) can grow
   by the given counts within one block each: a quadrangle names at most
   four new edges. */
static int extrusionFits(const obj3dDef *object, long long vertices, long long faces) {
  return gArrayFits(object->nbPoints + vertices, sizeof(point3dDef)) &&
         gArrayFits(vertices, sizeof(linearVertexMoveDef)) && gArrayFits(object->nbFaces + faces, sizeof(face3dDef)) &&
         gArrayFits(object->nbSegments + 4 * faces, sizeof(segmentDef));
}

/* The valid listed edges in list order into listed, and their ends in the
   order they are first met into met, with each vertex's place in that order
   (-1 for a vertex not met) into order. Returns how many ends were met. */
static int meetEnds(const obj3dDef *object, listDef *edges, const workArray<int> &listed, const workArray<int> &met,
                    const workArray<int> &order) {
  int nbMet = 0, e = 0;
  order.fill(-1);
  for (listDef *node = edges; node; node = node->next) {
    int index = elemToInt(node->element);
    if (!validEdge(object, index)) continue;
    listed[e++] = index;
    int ends[2] = {object->segments[index].p1, object->segments[index].p2};
    for (int k = 0; k < 2; k++)
      if (order[ends[k]] < 0) {
        order[ends[k]] = nbMet;
        met[nbMet++] = ends[k];
      }
  }
  return nbMet;
}

/* The sum of the normals of the faces around each met end, by its place. */
static workArray<vector3d> endLifts(const obj3dDef *object, const workArray<int> &order, int nbMet) {
  workArray<vector3d> lift(nbMet);
  lift.fill(vector3d{0, 0, 0});
  for (int f = 0; f < object->nbFaces; f++) {
    const face3dDef *face = &object->faces[f];
    for (int k = 0; k < face->nbPoints; k++) {
      int v = face->points[k];
      if (v >= 0 && v < object->nbPoints && order[v] >= 0)
        vectorAdd(&lift[order[v]], &lift[order[v]], &face->normal.local);
    }
  }
  return lift;
}

/* Appends the s + 1 vertices of each met end's column, the columns running
   newest end first (block i grows from met[nbMet - 1 - i]); their moves. */
static linearVertexMoveArrayDef *growColumns(obj3dDef *object, const workArray<int> &met, int nbMet,
                                             const workArray<vector3d> &lift, int s) {
  int nV = object->nbPoints, nbNew = nbMet * (s + 1);
  linearVertexMoveArrayDef *moves = newLinearVertexMoveArray(object, nbNew);
  point3dDef *points = grownPoints(object, nbNew);
  for (int i = 0; i < nbMet; i++) {
    int u = met[nbMet - 1 - i];
    vector3d d = lift[nbMet - 1 - i];
    vectorNorm(&d);
    vectorScale(&d, 1.0f / (float)s);
    for (int t = 0; t <= s; t++) {
      int j = i * (s + 1) + t;
      vector3d offset = d;
      vectorScale(&offset, (float)t);
      points[nV + j] = object->points[u];
      vectorAdd(&points[nV + j].local, &object->points[u].local, &offset);
      moves->moves[j].vertex = nV + j;
      moves->moves[j].origin = object->points[u];
      moves->moves[j].direction.local = offset;
    }
  }
  installPoints(object, points, nV + nbNew);
  return moves;
}

/* Appends the edge records of the new faces from nF on, both sides of the
   strip naming their shared edges. */
static void appendStripEdges(obj3dDef *object, int nF) {
  listDef *added = makeSegFaces3d(object->faces + nF, object->nbFaces - nF, NULL);
  int count = nbElem(added), at = object->nbSegments;
  segmentDef *segments = (segmentDef *)gMallocArray((at + count), sizeof(segmentDef));
  if (at > 0) memcpy(segments, object->segments, sizeof(segmentDef) * (size_t)at);
  for (listDef *node = added; node; node = node->next) segments[at++] = *(segmentDef *)node->element;
  freeListAndElems(&added, free3dSeg);
  if (object->segments) gFree(object->segments);
  object->segments = segments;
  object->nbSegments = at;
}

/* Appends the two sides of each listed edge's strip, each s quadrangles
   between the columns of its ends (the first column vertex at nV). */
static void appendStrips(obj3dDef *object, const workArray<int> &listed, int nbListed, const workArray<int> &order,
                         int nbMet, int s, int nV) {
  int nbStrip = 2 * s * nbListed, nF = object->nbFaces;
  face3dDef *faces = newFace3d(nF + nbStrip);
  if (nF > 0) memcpy(faces, object->faces, sizeof(face3dDef) * (size_t)nF);
  for (int half = 0, f = nF; half < 2; half++)
    for (int e = 0; e < nbListed; e++) {
      const segmentDef *seg = &object->segments[listed[e]];
      int b1 = nV + (nbMet - 1 - order[seg->p1]) * (s + 1);
      int b2 = nV + (nbMet - 1 - order[seg->p2]) * (s + 1);
      for (int t = 0; t < s; t++, f++) {
        face3dDef *quad = &faces[f];
        int corners[2][4] = {{b1 + t, b1 + t + 1, b2 + t + 1, b2 + t}, {b1 + t, b2 + t, b2 + t + 1, b1 + t + 1}};
        quad->nbPoints = 4;
        quad->points = intArray(4);
        memcpy(quad->points, corners[half], sizeof corners[half]);
      }
    }
  /* the edges keep naming the same faces in the new array */
  for (int k = 0; k < object->nbSegments; k++) {
    segmentDef *seg = &object->segments[k];
    int g1 = meshFaceIndex(object, seg->face1), g2 = meshFaceIndex(object, seg->face2);
    seg->face1 = g1 >= 0 ? faces + g1 : NULL;
    seg->face2 = g2 >= 0 ? faces + g2 : NULL;
  }
  if (object->faces) gFree(object->faces);
  object->faces = faces;
  object->nbFaces = nF + nbStrip;
  for (int f = nF; f < nF + nbStrip; f++) initFace3dNormal(object, &object->faces[f]);
  appendStripEdges(object, nF);
}

linearVertexMoveArrayDef *edge3dExtrude(obj3dDef *object, listDef *edges, float unused, int steps) {
  (void)unused;
  if (!object || !edges) return NULL;
  int s = steps < 1 ? 1 : steps > EDGE_EXTRUDE_MAX_STEPS ? EDGE_EXTRUDE_MAX_STEPS : steps;
  int nbListed = 0;
  for (listDef *node = edges; node; node = node->next) nbListed += validEdge(object, elemToInt(node->element));
  workArray<int> listed(nbListed), met(2 * nbListed), order(object->nbPoints);
  int nbMet = meetEnds(object, edges, listed, met, order);
  if (!extrusionFits(object, (long long)nbMet * (s + 1), 2LL * s * nbListed)) return NULL;
  int nV = object->nbPoints;
  linearVertexMoveArrayDef *moves = growColumns(object, met, nbMet, endLifts(object, order, nbMet), s);
  if (nbListed > 0) appendStrips(object, listed, nbListed, order, nbMet, s, nV);
  return moves;
}

/* --- opening along a chain of edges --- */

/* The faces around a split vertex that lie on one side of the chain. */
typedef struct {
  int vertex; /* the copy that replaces the split vertex in them */
  int nbFaces;
  int *faces;      /* face indexes */
  vector3d centre; /* the mean of their centres */
} sideGroupDef;

/* A vertex at an end of a qualifying edge. */
typedef struct {
  int vertex;
  listDef *edges; /* its qualifying edges, newest first */
  int nbGroups;   /* one per qualifying edge when it has two or more */
  sideGroupDef *groups;
} splitRecordDef;

/* A face around a split vertex with its neighbours of that vertex. */
typedef struct {
  int face;
  int before, after;
  int group; /* -1 while in none */
} fanFaceDef;

/* 1 when the edge {v, w} is one of the record's qualifying edges. */
static int qualifyingPair(const obj3dDef *object, const splitRecordDef *record, int w) {
  for (const listDef *node = record->edges; node; node = node->next) {
    const segmentDef *seg = &object->segments[elemToInt(node->element)];
    if ((seg->p1 == record->vertex && seg->p2 == w) || (seg->p2 == record->vertex && seg->p1 == w)) return 1;
  }
  return 0;
}

/* 1 when fan faces a and b share a neighbour w of the vertex whose edge to
   it is not a qualifying one. */
static int sameSide(const obj3dDef *object, const splitRecordDef *record, const fanFaceDef *a, const fanFaceDef *b) {
  int mine[2] = {a->before, a->after}, theirs[2] = {b->before, b->after};
  for (int i = 0; i < 2; i++)
    for (int j = 0; j < 2; j++)
      if (mine[i] == theirs[j] && !qualifyingPair(object, record, mine[i])) return 1;
  return 0;
}

/* Sorts the faces around the record's vertex (the distinct entries of
   items[0 .. count-1], in that order) into its side groups, numbering their
   copies from *next. */
static void fillGroups(const obj3dDef *object, splitRecordDef *record, const int *items, int count, int *next) {
  int v = record->vertex, nbFan = 0;
  workArray<fanFaceDef> fan(count > 0 ? count : 1);
  for (int i = 0; i < count; i++) {
    if (nbFan > 0 && fan[nbFan - 1].face == items[i]) continue;
    const face3dDef *face = &object->faces[items[i]];
    int n = face->nbPoints, c = 0;
    while (face->points[c] != v) c++;
    fan[nbFan].face = items[i];
    fan[nbFan].before = face->points[(c + n - 1) % n];
    fan[nbFan].after = face->points[(c + 1) % n];
    fan[nbFan].group = -1;
    nbFan++;
  }
  record->groups = (sideGroupDef *)gMallocArray(record->nbGroups, sizeof(sideGroupDef));
  for (int g = 0; g < record->nbGroups; g++) {
    sideGroupDef *group = &record->groups[g];
    group->vertex = (*next)++;
    group->nbFaces = 0;
    group->faces = intArray(nbFan);
    vectorZero(&group->centre);
    for (int i = 0; i < nbFan && group->nbFaces == 0; i++)
      if (fan[i].group < 0) {
        fan[i].group = g;
        group->faces[group->nbFaces++] = fan[i].face;
      }
    for (int joined = 1; joined;) {
      joined = 0;
      for (int i = 0; i < nbFan && !joined; i++) {
        if (fan[i].group >= 0) continue;
        for (int j = 0; j < nbFan && !joined; j++)
          if (fan[j].group == g && sameSide(object, record, &fan[i], &fan[j])) {
            fan[i].group = g;
            group->faces[group->nbFaces++] = fan[i].face;
            joined = 1;
          }
      }
    }
    for (int i = 0; i < group->nbFaces; i++) {
      vector3d centre;
      faceCentre(object, &object->faces[group->faces[i]], &centre);
      vectorAdd(&group->centre, &group->centre, &centre);
    }
    if (group->nbFaces > 0) vectorScale(&group->centre, 1.0f / (float)group->nbFaces);
  }
}

/* The copy of the record's first group holding face, -1 when none. */
static int groupHolding(const splitRecordDef *record, int face) {
  for (int g = 0; g < record->nbGroups; g++)
    for (int i = 0; i < record->groups[g].nbFaces; i++)
      if (record->groups[g].faces[i] == face) return g;
  return -1;
}

/* The corners of the face across an opened edge from record a to record b
   with faces f1 and f2: their count (4 or 6), or 0 when the edge leaves no
   gap to fill (no end split, or a side without a group). */
static int gapCorners(const splitRecordDef *a, const splitRecordDef *b, int f1, int f2, int corners[6]) {
  if (a->nbGroups == 0 && b->nbGroups == 0) return 0;
  int f0 = -1, a0 = -1, b0 = -1, a1 = -1, b1 = -1;
  if (a->nbGroups > 0) {
    int g1 = groupHolding(a, f1), g2 = groupHolding(a, f2);
    a0 = g1 >= 0 ? g1 : g2;
    f0 = g1 >= 0 ? f1 : f2;
    if (a0 < 0) return 0;
  }
  if (b->nbGroups > 0) {
    if (f0 >= 0) {
      b0 = groupHolding(b, f0);
    } else {
      int g1 = groupHolding(b, f1), g2 = groupHolding(b, f2);
      b0 = g1 >= 0 ? g1 : g2;
      f0 = g1 >= 0 ? f1 : f2;
    }
    if (b0 < 0) return 0;
  }
  int other = f0 == f1 ? f2 : f1;
  if (b->nbGroups > 0 && ((b1 = groupHolding(b, other)) < 0 || b1 == b0)) return 0;
  if (a->nbGroups > 0 && ((a1 = groupHolding(a, other)) < 0 || a1 == a0)) return 0;
  int n = 0;
  corners[n++] = a->vertex;
  if (a0 >= 0) corners[n++] = a->groups[a0].vertex;
  if (b0 >= 0) corners[n++] = b->groups[b0].vertex;
  corners[n++] = b->vertex;
  if (b1 >= 0) corners[n++] = b->groups[b1].vertex;
  if (a1 >= 0) corners[n++] = a->groups[a1].vertex;
  return n;
}

/* Turns the gap face so that it runs along its neighbour's shared edge the
   other way: it is reversed (keeping its first corner) unless the second
   corner, found in f1 or else f2, has the third corner before it or the
   first after it. */
static void orientGap(const obj3dDef *object, int *corners, int n, int f1, int f2) {
  const face3dDef *face = NULL;
  int at = -1;
  for (int pass = 0; pass < 2 && at < 0; pass++) {
    face = &object->faces[pass ? f2 : f1];
    for (int k = 0; k < face->nbPoints && at < 0; k++)
      if (face->points[k] == corners[1]) at = k;
  }
  if (at < 0) return;
  int m = face->nbPoints;
  if (face->points[(at + m - 1) % m] == corners[2] || face->points[(at + 1) % m] == corners[0]) return;
  for (int i = 1, j = n - 1; i < j; i++, j--) {
    int t = corners[i];
    corners[i] = corners[j];
    corners[j] = t;
  }
}

static void setFaceCorners(face3dDef *face, const int *corners, int n) {
  face->nbPoints = n;
  face->points = intArray(n);
  memcpy(face->points, corners, sizeof(int) * (size_t)n);
}

/* The split records of the qualifying edges' ends, in the order they are
   made, and each vertex's record (-1 for none); the records' edge lists
   and side groups go with them. */
struct splitRecordsDef {
  workArray<splitRecordDef> records;
  workArray<int> recordOf;
  int count;

  splitRecordsDef(int most, int nbVertices) : records(most), recordOf(nbVertices), count(0) { recordOf.fill(-1); }
  splitRecordsDef(const splitRecordsDef &) = delete;
  splitRecordsDef &operator=(const splitRecordsDef &) = delete;
  ~splitRecordsDef() {
    for (int r = 0; r < count; r++) {
      freeList(&records[r].edges);
      for (int g = 0; g < records[r].nbGroups && records[r].groups; g++)
        if (records[r].groups[g].faces) gFree(records[r].groups[g].faces);
      if (records[r].groups) gFree(records[r].groups);
    }
  }
};

/* The listed edges that qualify, in list order, each once: between two
   faces, and touching another listed edge. Their count goes to *count. */
static workArray<int> qualifyingEdges(const obj3dDef *object, listDef *edges, int *count) {
  workArray<char> listed(object->nbSegments);
  listed.fill(0);
  workArray<int> chosen(object->nbSegments), touching(object->nbPoints);
  touching.fill(0);
  int nbChosen = 0;
  for (listDef *node = edges; node; node = node->next) {
    int s = elemToInt(node->element);
    if (!validEdge(object, s) || listed[s]) continue;
    listed[s] = 1;
    chosen[nbChosen++] = s;
    touching[object->segments[s].p1]++;
    touching[object->segments[s].p2]++;
  }
  workArray<int> qualifying(nbChosen);
  *count = 0;
  for (int i = 0; i < nbChosen; i++) {
    const segmentDef *seg = &object->segments[chosen[i]];
    int f1 = meshFaceIndex(object, seg->face1), f2 = meshFaceIndex(object, seg->face2);
    if (f1 >= 0 && f2 >= 0 && f1 != f2 && (touching[seg->p1] >= 2 || touching[seg->p2] >= 2))
      qualifying[(*count)++] = chosen[i];
  }
  return qualifying;
}

/* One record per end of the qualifying edges, holding its edges. */
static void makeRecords(const obj3dDef *object, const workArray<int> &qualifying, int nbQualifying,
                        splitRecordsDef *split) {
  for (int i = 0; i < nbQualifying; i++) {
    const segmentDef *seg = &object->segments[qualifying[i]];
    int ends[2] = {seg->p1, seg->p2};
    for (int k = 0; k < 2; k++) {
      int r = split->recordOf[ends[k]];
      if (r < 0) {
        r = split->recordOf[ends[k]] = split->count++;
        memset(&split->records[r], 0, sizeof(splitRecordDef));
        split->records[r].vertex = ends[k];
      }
      addElem(&split->records[r].edges, intToElem(qualifying[i]));
    }
  }
}

/* The side groups of every record with two or more edges, the newest
   record first, their copies numbered from the mesh's vertex count; returns
   the vertex count with the copies. */
static int groupSides(const obj3dDef *object, splitRecordsDef *split) {
  adjacencyDef fans;
  vertexFacesAdjacency(object, &fans);
  int next = object->nbPoints;
  for (int r = split->count - 1; r >= 0; r--) {
    splitRecordDef *record = &split->records[r];
    int d = nbElem(record->edges);
    if (d < 2) continue;
    record->nbGroups = d;
    int v = record->vertex;
    fillGroups(object, record, fans.items + fans.start[v], fans.start[v + 1] - fans.start[v], &next);
  }
  freeAdjacency(&fans);
  return next;
}

/* Appends the copies (up to vertex next), each taking the place of its
   vertex in its side's faces; their moves. */
static linearVertexMoveArrayDef *placeCopies(obj3dDef *object, const splitRecordsDef *split, int next) {
  int nV = object->nbPoints;
  linearVertexMoveArrayDef *moves = newLinearVertexMoveArray(object, next - nV);
  point3dDef *points = grownPoints(object, next - nV);
  for (int r = split->count - 1; r >= 0; r--)
    for (int g = 0; g < split->records[r].nbGroups; g++) {
      const sideGroupDef *group = &split->records[r].groups[g];
      int v = split->records[r].vertex;
      points[group->vertex] = object->points[v];
      linearVertexMoveDef *move = &moves->moves[group->vertex - nV];
      move->vertex = group->vertex;
      move->origin = object->points[v];
      if (group->nbFaces > 0) {
        vectorSub(&move->direction.local, &group->centre, &object->points[v].local);
        vectorNorm(&move->direction.local);
      }
      for (int i = 0; i < group->nbFaces; i++) {
        face3dDef *face = &object->faces[group->faces[i]];
        for (int k = 0; k < face->nbPoints; k++)
          if (face->points[k] == v) {
            face->points[k] = group->vertex;
            break;
          }
      }
    }
  installPoints(object, points, next);
  return moves;
}

/* Appends the faces across the opening: one per opened edge, or two
   meeting on it for the triple mode. */
static void bridgeOpening(obj3dDef *object, const workArray<int> &qualifying, int nbQualifying,
                          const splitRecordsDef *split, int mode) {
  int per = mode == EDGE_OPEN_TRIPLE ? 2 : 1, nF = object->nbFaces, added = 0;
  face3dDef *faces = newFace3d(nF + per * nbQualifying);
  memcpy(faces, object->faces, sizeof(face3dDef) * (size_t)nF);
  for (int i = 0; i < nbQualifying; i++) {
    const segmentDef *seg = &object->segments[qualifying[i]];
    int f1 = meshFaceIndex(object, seg->face1), f2 = meshFaceIndex(object, seg->face2);
    int corners[6];
    const splitRecordDef *a = &split->records[split->recordOf[seg->p1]];
    int n = gapCorners(a, &split->records[split->recordOf[seg->p2]], f1, f2, corners);
    if (n == 0) continue;
    orientGap(object, corners, n, f1, f2);
    face3dDef *gap = &faces[nF + added++];
    if (mode == EDGE_OPEN_TRIPLE) {
      int half = n / 2 + 1, second[4];
      for (int k = 0; k < half - 1; k++) second[k] = corners[half - 1 + k];
      second[half - 1] = corners[0];
      setFaceCorners(gap, corners, half);
      setFaceCorners(&faces[nF + added++], second, half);
    } else {
      setFaceCorners(gap, corners, n);
    }
  }
  gFree(object->faces);
  object->faces = faces;
  object->nbFaces = nF + added;
  for (int f = nF; f < nF + added; f++) initFace3dNormal(object, &object->faces[f]);
}

linearVertexMoveArrayDef *edge3dListToFace(obj3dDef *object, listDef *edges, int mode) {
  if (!object || !edges || !object->segments) return NULL;
  int nbQualifying = 0;
  workArray<int> qualifying = qualifyingEdges(object, edges, &nbQualifying);
  if (nbQualifying == 0) return NULL;
  splitRecordsDef split(2 * nbQualifying, object->nbPoints);
  makeRecords(object, qualifying, nbQualifying, &split);
  int next = groupSides(object, &split);
  /* the copies, their moves and the faces across the opening, counted in
     64 bits before the mesh is changed */
  long long across = mode == EDGE_OPEN_TRIPLE ? 2LL * nbQualifying : mode == EDGE_OPEN_DOUBLE ? nbQualifying : 0;
  if (!gArrayFits(next, sizeof(point3dDef)) ||
      !gArrayFits((long long)next - object->nbPoints, sizeof(linearVertexMoveDef)) ||
      !gArrayFits(object->nbFaces + across, sizeof(face3dDef)))
    return NULL;
  linearVertexMoveArrayDef *moves = placeCopies(object, &split, next);
  if (mode == EDGE_OPEN_DOUBLE || mode == EDGE_OPEN_TRIPLE)
    bridgeOpening(object, qualifying, nbQualifying, &split, mode);
  initSegObj3d(object, NULL);
  return moves;
}
