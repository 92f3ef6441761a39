/* One level of weighted Catmull-Clark subdivision of a mesh (subdiv3d.h). */
#include "subdiv3d.h"

#include <limits.h>
#include <stdint.h>
#include <string.h>

#include "3dface.h"
#include "3dmat.h"
#include "zkmem.h"

/* Vertex adjacency in compressed rows: the faces (once per occurrence) and
   the edges at each vertex, in increasing face and edge order; and the two
   faces of each edge by index (f2 = f1 on a border, both -1 for an edge
   that takes no part). */
typedef struct {
  int *faceStart, *faces;
  int *edgeStart, *edges;
  int *edgeFaces;
} subdivAdjacencyDef;

typedef struct {
  vector3d position;
  int weight;
} subdivPointDef;

static int subdivFaceIndex(const obj3dDef *mesh, const face3dDef *face) {
  if (!face || face < mesh->faces || face >= mesh->faces + mesh->nbFaces) return -1;
  return (int)(face - mesh->faces);
}

/* 1 when every face index stays inside the vertex array. */
static int subdivMeshValid(const obj3dDef *mesh) {
  if (mesh->nbPoints < 0 || mesh->nbFaces < 0 || mesh->nbSegments < 0) return 0;
  if ((mesh->nbPoints > 0 && !mesh->points) || (mesh->nbFaces > 0 && !mesh->faces) ||
      (mesh->nbSegments > 0 && !mesh->segments))
    return 0;
  for (int f = 0; f < mesh->nbFaces; f++) {
    const face3dDef *face = &mesh->faces[f];
    if (face->nbPoints < 0 || (face->nbPoints > 0 && !face->points)) return 0;
    for (int c = 0; c < face->nbPoints; c++)
      if (face->points[c] < 0 || face->points[c] >= mesh->nbPoints) return 0;
  }
  return 1;
}

/* An edge takes part when its ends are vertices and it lies on a face;
   its faces come back as indexes, f2 = f1 on a border. */
static int subdivEdgeFaces(const obj3dDef *mesh, const segmentDef *edge, int *f1, int *f2) {
  if (edge->p1 < 0 || edge->p1 >= mesh->nbPoints || edge->p2 < 0 || edge->p2 >= mesh->nbPoints) return 0;
  *f1 = subdivFaceIndex(mesh, edge->face1);
  *f2 = subdivFaceIndex(mesh, edge->face2);
  if (*f1 >= 0 && mesh->faces[*f1].nbPoints <= 0) *f1 = -1; /* a face without corners holds no edge */
  if (*f2 >= 0 && mesh->faces[*f2].nbPoints <= 0) *f2 = -1;
  if (*f1 < 0) *f1 = *f2;
  if (*f2 < 0) *f2 = *f1;
  return *f1 >= 0;
}

/* The faces of edge e when it takes part (1), from the adjacency. */
static int subdivFacesOf(const subdivAdjacencyDef *adj, int e, int *f1, int *f2) {
  *f1 = adj->edgeFaces[2 * e];
  *f2 = adj->edgeFaces[2 * e + 1];
  return *f1 >= 0;
}

static void subdivBuildAdjacency(const obj3dDef *mesh, subdivAdjacencyDef *adj) {
  int nv = mesh->nbPoints;
  adj->edgeFaces = (int *)gMallocArray((2 * mesh->nbSegments + 1), sizeof(int));
  for (int e = 0; e < mesh->nbSegments; e++)
    if (!subdivEdgeFaces(mesh, &mesh->segments[e], &adj->edgeFaces[2 * e], &adj->edgeFaces[2 * e + 1]))
      adj->edgeFaces[2 * e] = adj->edgeFaces[2 * e + 1] = -1;
  adj->faceStart = (int *)gMallocArray((nv + 1), sizeof(int));
  adj->edgeStart = (int *)gMallocArray((nv + 1), sizeof(int));
  memset(adj->faceStart, 0, sizeof(int) * (size_t)(nv + 1));
  memset(adj->edgeStart, 0, sizeof(int) * (size_t)(nv + 1));
  int nbCorners = 0, nbEnds = 0;
  for (int f = 0; f < mesh->nbFaces; f++)
    for (int c = 0; c < mesh->faces[f].nbPoints; c++, nbCorners++) adj->faceStart[mesh->faces[f].points[c] + 1]++;
  for (int e = 0; e < mesh->nbSegments; e++) {
    int f1, f2;
    const segmentDef *s = &mesh->segments[e];
    if (!subdivFacesOf(adj, e, &f1, &f2)) continue;
    adj->edgeStart[s->p1 + 1]++;
    nbEnds++;
    if (s->p2 == s->p1) continue; /* a loop edge is listed once */
    adj->edgeStart[s->p2 + 1]++;
    nbEnds++;
  }
  for (int v = 0; v < nv; v++) {
    adj->faceStart[v + 1] += adj->faceStart[v];
    adj->edgeStart[v + 1] += adj->edgeStart[v];
  }
  adj->faces = (int *)gMallocArray((nbCorners + 1), sizeof(int));
  adj->edges = (int *)gMallocArray((nbEnds + 1), sizeof(int));
  int *fill = (int *)gMallocArray((nv + 1), sizeof(int));
  memcpy(fill, adj->faceStart, sizeof(int) * (size_t)(nv + 1));
  for (int f = 0; f < mesh->nbFaces; f++)
    for (int c = 0; c < mesh->faces[f].nbPoints; c++) adj->faces[fill[mesh->faces[f].points[c]]++] = f;
  memcpy(fill, adj->edgeStart, sizeof(int) * (size_t)(nv + 1));
  for (int e = 0; e < mesh->nbSegments; e++) {
    int f1, f2;
    const segmentDef *s = &mesh->segments[e];
    if (!subdivFacesOf(adj, e, &f1, &f2)) continue;
    adj->edges[fill[s->p1]++] = e;
    if (s->p2 != s->p1) adj->edges[fill[s->p2]++] = e;
  }
  gFree(fill);
}

/* lerp(x, y, w) = (1 - w / 255) x + (w / 255) y, in place on x. */
static void subdivLerp(vector3d *x, const vector3d *y, int w) {
  float t = (float)w / 255.0f;
  x->x = (1.0f - t) * x->x + t * y->x;
  x->y = (1.0f - t) * x->y + t * y->y;
  x->z = (1.0f - t) * x->z + t * y->z;
}

/* The corner p of the edge (a, b) in a face of one corner or more: the
   first corner at a or b, or the last one when the edge closes the outline;
   the edge runs from corner p to corner p + 1 (modulo the corners). */
static int subdivEdgeCorner(const face3dDef *face, int a, int b) {
  int k = face->nbPoints, p = k - 1;
  for (int c = 0; c < k; c++)
    if (face->points[c] == a || face->points[c] == b) {
      p = c;
      break;
    }
  int q = face->points[p + 1 < k ? p + 1 : 0];
  return q == a || q == b ? p : k - 1;
}

/* 1 when every array of the next level fits: its vertices, quadrilaterals
   (one per corner), edges (four per edge) and the working arrays. */
static int subdivOutputFits(const obj3dDef *mesh) {
  int64_t corners = 0;
  for (int f = 0; f < mesh->nbFaces; f++) corners += mesh->faces[f].nbPoints;
  int64_t vertices = (int64_t)mesh->nbPoints + mesh->nbSegments + mesh->nbFaces;
  return gArrayFits(vertices + 1, sizeof(point3dDef)) && gArrayFits(corners + 1, sizeof(face3dDef)) &&
         gArrayFits(4 * (int64_t)mesh->nbSegments + 1, sizeof(segmentDef)) &&
         gArrayFits(2 * (int64_t)mesh->nbSegments + 1, sizeof(int)) && gArrayFits(corners + 1, sizeof(int));
}

/* The working arrays of one subdivision, freed together by subdivFreeWork. */
typedef struct {
  const obj3dDef *mesh;
  int nv, ne, nf;
  subdivAdjacencyDef adj;
  int *quadStart;               /* the first quadrilateral of each face, nf + 1 */
  subdivPointDef *out;          /* the next level's vertices: nv + ne + nf */
  subdivPointDef *facePoint;    /* out + nv + ne */
  vector3d *mid;                /* each edge's midpoint */
  texturePosDef *centre;        /* each face's mean texture position */
  int *cornerEdge, *edgeCorner; /* see subdivCornerEdges */
} subdivWorkDef;

static void subdivInitWork(subdivWorkDef *w, const obj3dDef *mesh) {
  w->mesh = mesh;
  w->nv = mesh->nbPoints;
  w->ne = mesh->nbSegments;
  w->nf = mesh->nbFaces;
  subdivBuildAdjacency(mesh, &w->adj);
  w->quadStart = (int *)gMallocArray((w->nf + 1), sizeof(int));
  w->quadStart[0] = 0;
  for (int f = 0; f < w->nf; f++) w->quadStart[f + 1] = w->quadStart[f] + mesh->faces[f].nbPoints;
  int nbOut = w->nv + w->ne + w->nf;
  w->out = (subdivPointDef *)gMallocArray((nbOut + 1), sizeof(subdivPointDef));
  w->facePoint = w->out + w->nv + w->ne;
  w->mid = (vector3d *)gMallocArray((w->ne + 1), sizeof(vector3d));
  w->centre = (texturePosDef *)gMallocArray((w->nf + 1), sizeof(texturePosDef));
  w->cornerEdge = (int *)gMallocArray((w->quadStart[w->nf] + 1), sizeof(int));
  w->edgeCorner = (int *)gMallocArray((2 * w->ne + 1), sizeof(int));
}

static void subdivFreeWork(subdivWorkDef *w) {
  gFree(w->adj.faceStart);
  gFree(w->adj.faces);
  gFree(w->adj.edgeStart);
  gFree(w->adj.edges);
  gFree(w->adj.edgeFaces);
  gFree(w->quadStart);
  gFree(w->out);
  gFree(w->mid);
  gFree(w->centre);
  gFree(w->cornerEdge);
  gFree(w->edgeCorner);
}

static void subdivEdgeMidpoints(subdivWorkDef *w) {
  const obj3dDef *mesh = w->mesh;
  for (int e = 0; e < w->ne; e++) {
    const segmentDef *s = &mesh->segments[e];
    vectorZero(&w->mid[e]);
    int f1, f2;
    if (!subdivFacesOf(&w->adj, e, &f1, &f2)) continue;
    vectorAdd(&w->mid[e], &mesh->points[s->p1].local, &mesh->points[s->p2].local);
    vectorScale(&w->mid[e], 0.5f);
  }
}

/* Each face's centroid, half its corners' mean weight and its mean texture
   position. */
static void subdivFacePoints(subdivWorkDef *w) {
  const obj3dDef *mesh = w->mesh;
  for (int f = 0; f < w->nf; f++) {
    const face3dDef *face = &mesh->faces[f];
    int n = face->nbPoints, weights = 0, u = 0, v = 0;
    vector3d sum = {0, 0, 0};
    for (int c = 0; c < n; c++) {
      const point3dDef *p = &mesh->points[face->points[c]];
      vectorAdd(&sum, &sum, &p->local);
      weights += p->weight;
      if (face->texture >= 0 && face->texturePos) {
        u += face->texturePos[c].u;
        v += face->texturePos[c].v;
      }
    }
    if (n > 0) {
      vectorScale(&sum, 1.0f / (float)n);
      weights = weights / n / 2;
      u /= n;
      v /= n;
    }
    w->facePoint[f].position = sum;
    w->facePoint[f].weight = weights;
    w->centre[f].u = u;
    w->centre[f].v = v;
  }
}

/* An inner edge's point averages its midpoint and its two face points,
   drawn back to the midpoint by the edge's weight; a border edge keeps its
   midpoint. */
static void subdivEdgePoints(subdivWorkDef *w) {
  const obj3dDef *mesh = w->mesh;
  for (int e = 0; e < w->ne; e++) {
    const segmentDef *s = &mesh->segments[e];
    subdivPointDef *ep = &w->out[w->nv + e];
    int f1, f2;
    ep->position = w->mid[e];
    ep->weight = s->weight;
    if (!subdivFacesOf(&w->adj, e, &f1, &f2) || f1 == f2) continue;
    vectorAdd(&ep->position, &w->mid[e], &w->facePoint[f1].position);
    vectorAdd(&ep->position, &ep->position, &w->facePoint[f2].position);
    vectorScale(&ep->position, 1.0f / 3.0f);
    ep->weight = (w->facePoint[f1].weight + s->weight + w->facePoint[f2].weight) / 3 / 2;
    if (s->weight) subdivLerp(&ep->position, &w->mid[e], s->weight);
  }
}

/* A vertex on one or two faces follows its border edges; on three or more
   it takes the (k - 3) P + Q + R rule; either is drawn back to the old
   position by the vertex's weight. */
static void subdivVertexPoints(subdivWorkDef *w) {
  const obj3dDef *mesh = w->mesh;
  const subdivAdjacencyDef *adj = &w->adj;
  for (int v = 0; v < w->nv; v++) {
    const point3dDef *pv = &mesh->points[v];
    subdivPointDef *vp = &w->out[v];
    int k = adj->faceStart[v + 1] - adj->faceStart[v];
    int m = adj->edgeStart[v + 1] - adj->edgeStart[v];
    vp->position = pv->local;
    vp->weight = pv->weight;
    if (k == 1 || k == 2) {
      vector3d ends = {0, 0, 0};
      for (int i = adj->edgeStart[v]; i < adj->edgeStart[v + 1]; i++) {
        const segmentDef *s = &mesh->segments[adj->edges[i]];
        if (adj->edgeFaces[2 * adj->edges[i]] != adj->edgeFaces[2 * adj->edges[i] + 1]) continue;
        vectorAdd(&ends, &ends, &mesh->points[s->p1 == v ? s->p2 : s->p1].local);
      }
      vectorScale(&vp->position, 0.75f);
      vectorScale(&ends, 0.125f);
      vectorAdd(&vp->position, &vp->position, &ends);
    } else if (k >= 3) {
      vector3d q = {0, 0, 0}, r = {0, 0, 0};
      int wq = 0, wr = 0;
      for (int i = adj->faceStart[v]; i < adj->faceStart[v + 1]; i++) {
        vectorAdd(&q, &q, &w->facePoint[adj->faces[i]].position);
        wq += w->facePoint[adj->faces[i]].weight;
      }
      vectorScale(&q, 1.0f / (float)k);
      wq /= k;
      for (int i = adj->edgeStart[v]; i < adj->edgeStart[v + 1]; i++) {
        vectorAdd(&r, &r, &w->mid[adj->edges[i]]);
        wr += mesh->segments[adj->edges[i]].weight;
      }
      if (m > 0) {
        vectorScale(&r, 2.0f / (float)m);
        wr = 2 * wr / m;
      } else { /* no edge: the vertex stands for its own midpoints */
        r = pv->local;
        vectorScale(&r, 2.0f);
        wr = 2 * pv->weight;
      }
      vector3d p = pv->local;
      vectorScale(&p, (float)(k - 3));
      vectorAdd(&p, &p, &q);
      vectorAdd(&p, &p, &r);
      vectorScale(&p, 1.0f / (float)k);
      vp->position = p;
      vp->weight = (pv->weight + ((k - 3) * pv->weight + wq + wr) / k) / 2;
    }
    if (pv->weight) subdivLerp(&vp->position, &pv->local, pv->weight);
  }
}

/* The new mesh with its vertices; the vertices that stay keep their
   attributes. */
static obj3dDef *subdivNewMesh(const subdivWorkDef *w) {
  const obj3dDef *mesh = w->mesh;
  int nbOut = w->nv + w->ne + w->nf;
  obj3dDef *result = (obj3dDef *)gMalloc((int)sizeof(obj3dDef));
  memset(result, 0, sizeof(obj3dDef));
  result->fog = 1.0f;
  result->nbPoints = nbOut;
  if (nbOut > 0) {
    result->points = (point3dDef *)gMallocArray(nbOut, sizeof(point3dDef));
    memset(result->points, 0, sizeof(point3dDef) * (size_t)nbOut);
  }
  for (int i = 0; i < nbOut; i++) {
    point3dDef *p = &result->points[i];
    p->local = p->world = w->out[i].position;
    p->weight = (unsigned char)(w->out[i].weight > 255 ? 255 : w->out[i].weight);
    if (i < w->nv) {
      p->attribute = mesh->points[i].attribute;
      p->attribute2 = mesh->points[i].attribute2;
      p->attribute3 = mesh->points[i].attribute3;
    }
  }
  return result;
}

/* The edge along each corner of each face (from the corner to the next;
   -1 where no edge of the face runs, the last edge where several do), and
   the corner of each edge in its first and second face (twice the corner,
   plus 1 when the face runs from the edge's p1): one pass over the edges
   instead of a search at every corner. */
static void subdivCornerEdges(subdivWorkDef *w) {
  const obj3dDef *mesh = w->mesh;
  memset(w->cornerEdge, 0xff, sizeof(int) * (size_t)(w->quadStart[w->nf] + 1));
  for (int e = 0; e < w->ne; e++) {
    const segmentDef *s = &mesh->segments[e];
    int f1, f2;
    if (!subdivFacesOf(&w->adj, e, &f1, &f2)) continue;
    for (int side = 0; side < 2; side++) {
      const face3dDef *face = &mesh->faces[side ? f2 : f1];
      int p = subdivEdgeCorner(face, s->p1, s->p2);
      int u = face->points[p], v = face->points[p + 1 < face->nbPoints ? p + 1 : 0];
      w->edgeCorner[2 * e + side] = 2 * p + (u == s->p1); /* and whether it runs from p1 */
      if ((u == s->p1 && v == s->p2) || (u == s->p2 && v == s->p1)) w->cornerEdge[w->quadStart[side ? f2 : f1] + p] = e;
    }
  }
}

/* One quadrilateral per face corner: the corner, its edge points and the
   face point. Every quadrilateral is a whole copy of its face's record (so
   it has the face's smoothing group): the array needs no defaults first.
   1 when some face has a smoothing group. */
static int subdivQuads(const subdivWorkDef *w, obj3dDef *result) {
  const obj3dDef *mesh = w->mesh;
  int nbQuads = w->quadStart[w->nf];
  result->nbFaces = nbQuads;
  result->faces = nbQuads > 0 ? (face3dDef *)gMallocArray(nbQuads, sizeof(face3dDef)) : NULL;
  int smooth = 0;
  for (int f = 0; f < w->nf; f++) {
    const face3dDef *face = &mesh->faces[f];
    int n = face->nbPoints;
    int textured = face->texture >= 0 && face->texturePos;
    smooth |= face->material && face->material->smoothGroup != 0;
    for (int c = 0; c < n; c++) {
      int a = face->points[c];
      int next = w->cornerEdge[w->quadStart[f] + c], prev = w->cornerEdge[w->quadStart[f] + (c > 0 ? c : n) - 1];
      face3dDef *quad = &result->faces[w->quadStart[f] + c];
      *quad = *face;
      quad->drawFunc = draw3dFaceFlatRgb;
      quad->nbPoints = 4;
      quad->points = (int *)gMallocArray(4, sizeof(int));
      quad->points[0] = a;
      quad->points[1] = next >= 0 ? w->nv + next : a;
      quad->points[2] = w->nv + w->ne + f;
      quad->points[3] = prev >= 0 ? w->nv + prev : a;
      quad->normals = NULL;
      quad->texturePos = NULL;
      if (textured) {
        const texturePosDef *t = face->texturePos;
        const texturePosDef *tc = &t[c], *tn = &t[c + 1 < n ? c + 1 : 0], *tp = &t[(c > 0 ? c : n) - 1];
        quad->texturePos = (texturePosDef *)gMallocArray(4, sizeof(texturePosDef));
        quad->texturePos[0] = *tc;
        quad->texturePos[1].u = (tc->u + tn->u) / 2;
        quad->texturePos[1].v = (tc->v + tn->v) / 2;
        quad->texturePos[2] = w->centre[f];
        quad->texturePos[3].u = (tc->u + tp->u) / 2;
        quad->texturePos[3].v = (tc->v + tp->v) / 2;
      }
      initFace3dNormal(result, quad);
    }
  }
  return smooth;
}

/* Four edges per inner edge (its two halves and one to each face point),
   three per border edge, each between the quadrilaterals it separates. */
static void subdivEdges(const subdivWorkDef *w, obj3dDef *result) {
  const obj3dDef *mesh = w->mesh;
  const int *quadStart = w->quadStart;
  int nv = w->nv, ne = w->ne, nbEdges = 0;
  for (int e = 0; e < ne; e++) {
    int f1, f2;
    if (subdivFacesOf(&w->adj, e, &f1, &f2)) nbEdges += f1 == f2 ? 3 : 4;
  }
  result->nbSegments = nbEdges;
  if (nbEdges > 0) result->segments = (segmentDef *)gMallocArray(nbEdges, sizeof(segmentDef));
  int o = 0;
  for (int e = 0; e < ne; e++) {
    const segmentDef *s = &mesh->segments[e];
    int f1, f2;
    if (!subdivFacesOf(&w->adj, e, &f1, &f2)) continue;
    int a = s->p1, b = s->p2, ep = nv + e;
    int k1 = quadStart[f1 + 1] - quadStart[f1], p = w->edgeCorner[2 * e] >> 1, q = p + 1 < k1 ? p + 1 : 0;
    int forward = w->edgeCorner[2 * e] & 1;
    face3dDef *a1 = &result->faces[quadStart[f1] + p], *b1 = &result->faces[quadStart[f1] + q];
    face3dDef *x = b1, *y = a1;
    if (f2 != f1) {
      int k2 = quadStart[f2 + 1] - quadStart[f2], p2 = w->edgeCorner[2 * e + 1] >> 1;
      x = &result->faces[quadStart[f2] + p2];
      y = &result->faces[quadStart[f2] + (p2 + 1 < k2 ? p2 + 1 : 0)];
    }
    int ends[4][2] = {{a, ep}, {ep, b}, {ep, nv + ne + f1}, {ep, nv + ne + f2}};
    face3dDef *sides[4][2] = {
        {forward ? a1 : b1, forward ? y : x}, {forward ? b1 : a1, forward ? x : y}, {a1, b1}, {x, y}};
    for (int i = 0; i < (f2 != f1 ? 4 : 3); i++, o++) {
      segmentDef *d = &result->segments[o];
      *d = *s;
      int u = ends[i][0], v = ends[i][1];
      d->p1 = u < v ? u : v;
      d->p2 = u < v ? v : u;
      d->face1 = sides[i][0];
      d->face2 = sides[i][1];
      d->weight = (unsigned char)((result->points[u].weight + s->weight + result->points[v].weight) / 3);
    }
  }
}

obj3dDef *obj3dSubdivisionSurface(obj3dDef *mesh) {
  if (!mesh || !subdivMeshValid(mesh) || !subdivOutputFits(mesh)) return NULL;
  subdivWorkDef work;
  subdivInitWork(&work, mesh);
  subdivEdgeMidpoints(&work);
  subdivFacePoints(&work);
  subdivEdgePoints(&work);
  subdivVertexPoints(&work);
  obj3dDef *result = subdivNewMesh(&work);
  subdivCornerEdges(&work);
  int smooth = subdivQuads(&work, result);
  subdivEdges(&work, result);

  if (mesh->nbTextures > 0 && mesh->textures) {
    result->nbTextures = mesh->nbTextures;
    result->textures = (midmapDef **)gMallocArray(mesh->nbTextures, sizeof(midmapDef *));
    memcpy(result->textures, mesh->textures, sizeof(midmapDef *) * (size_t)mesh->nbTextures);
  }
  result->nbSpheres = mesh->nbSpheres;
  memcpy(result->sphereCentres, mesh->sphereCentres, sizeof(result->sphereCentres));
  memcpy(result->sphereRadii, mesh->sphereRadii, sizeof(result->sphereRadii));
  if (smooth) matSmoothObj3d(result);
  subdivFreeWork(&work);
  return result;
}
