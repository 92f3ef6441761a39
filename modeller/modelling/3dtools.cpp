/* The mirror and the smoothing step of whole meshes. */
#include "3dtools.h"

#include <math.h>
#include <string.h>

#include "3dface.h"
#include "meshwork.h"
#include "workarray.h"
#include "zkmem.h"

// Joins a mesh to its mirror image in a new mesh, and refines a mesh in place by one blending
// step. Both work out the size of their result before allocating its arrays, so a refusal leaves
// the mesh passed in as it was. The mirror first maps each vertex to its image, then uses that map
// to count, fill and renumber. The refinement lays its new points out as old vertices, then edges,
// then faces, and the new quadrangles find their corners by those offsets. It reads positions from
// the old arrays throughout and swaps the new ones in at the end.
point3dDef smoothBezierPoint(const vector3d *p0, const vector3d *p1, const vector3d *p2, float t) {
  point3dDef out;
  memset(&out, 0, sizeof out);
  float a = (1 - t) * (1 - t), b = 2 * t * (1 - t), c = t * t;
  out.local.x = a * p0->x + b * p1->x + c * p2->x;
  out.local.y = a * p0->y + b * p1->y + c * p2->y;
  out.local.z = a * p0->z + b * p1->z + c * p2->z;
  return out;
}

/* --- mirror --- */

/* p - 2 (n . p - d) n */
static void reflect(vector3d *out, const vector3d *p, const vector3d *n, float d) {
  vector3d step = *n;
  // The formula needs n of unit length. With n = (0, 0, 1), d = 2 and p = (1, 0, 5) the step is 2
  // (5 - 2) = 6 along z, giving (1, 0, -1).
  vectorScale(&step, 2 * (vectorDot(n, p) - d));
  vectorSub(out, p, &step);
}

obj3dDef *mirorObj3d(const obj3dDef *object, const plane3dDef *plane, float tolerance) {
  if (!object || !plane) return NULL;
  const vector3d *n = &plane->normal.local;
  int nV = object->nbPoints, nN = object->nbNormals;
  workArray<int> map(nV + 1);
  // Images are numbered from nV on, so the source's indexes stay valid in the result. With four
  // vertices and only vertex 1 on the plane, map becomes 4, 1, 5, 6 and next ends at 7. The test
  // is strict: a tolerance of 0 welds nothing.
  int next = nV;
  for (int i = 0; i < nV; i++)
    map[i] = fabsf(vectorDot(n, &object->points[i].local) - plane->d) < tolerance ? i : next++;

  int mirrored = 0, room = 0;
  workArray<char> crosses(object->nbFaces + 1);
  for (int f = 0; f < object->nbFaces; f++) {
    const face3dDef *face = &object->faces[f];
    crosses[f] = 0;
    for (int k = 0; k < face->nbPoints; k++) {
      int v = face->points[k];
      // One valid corner off the plane is enough to keep the face. A face whose corners all map to
      // themselves would coincide with its own image.
      if (v >= 0 && v < nV && map[v] != v) crosses[f] = 1;
    }
    mirrored += crosses[f];
    if (crosses[f] && face->nbPoints > room) room = face->nbPoints;
  }
  /* the result's vertices, normals and faces may each be twice the
     source's: refused before anything is taken */
  if (!gArrayFits(next, sizeof(point3dDef)) || !gArrayFits(2LL * nN, sizeof(point3dDef)) ||
      !gArrayFits(2LL * mirrored, sizeof(face3dDef)))
    return NULL;

  obj3dDef *mirror = (obj3dDef *)gMalloc((int)sizeof(obj3dDef));
  memset(mirror, 0, sizeof(obj3dDef));
  mirror->nbPoints = next;
  if (next > 0) {
    mirror->points = (point3dDef *)gMallocArray(next, sizeof(point3dDef));
    memset(mirror->points, 0, sizeof(point3dDef) * (size_t)next);
    // Only the first nV records are copied; the images behind them keep zero in every field but
    // the position set below.
    memcpy(mirror->points, object->points, sizeof(point3dDef) * (size_t)nV);
    for (int i = 0; i < nV; i++)
      if (map[i] != i) reflect(&mirror->points[map[i]].local, &object->points[i].local, n, plane->d);
  }
  if (nN > 0) {
    // Every normal gets an image, even one used only on the plane, so the image of normal i is at
    // nN + i and no second map is needed.
    mirror->nbNormals = 2 * nN;
    mirror->normals = (point3dDef *)gMallocArray((long long)2 * nN, sizeof(point3dDef));
    memcpy(mirror->normals, object->normals, sizeof(point3dDef) * (size_t)nN);
    for (int i = 0; i < nN; i++) {
      mirror->normals[nN + i] = object->normals[i];
      // A normal is a direction, so it is reflected in the parallel plane through the origin:
      // distance 0, whatever the mirror plane's own distance.
      reflect(&mirror->normals[nN + i].local, &object->normals[i].local, n, 0);
      vectorNorm(&mirror->normals[nN + i].local);
    }
  }

  mirror->nbFaces = 2 * mirrored;
  mirror->faces = newFace3d(2 * mirrored);
  workArray<int> corners(room);
  int count = 0;
  for (int f = 0; f < object->nbFaces; f++) {
    const face3dDef *face = &object->faces[f];
    if (!crosses[f]) continue;
    int c = face->nbPoints;
    for (int k = 0; k < c; k++) corners[k] = k;
    faceTakeCorners(&mirror->faces[count++], face, corners.get(), c);
    // A reflection reverses the turning sense, so the image takes its corners backwards: 0, 1, 2
    // becomes 2, 1, 0.
    for (int k = 0; k < c; k++) corners[k] = c - 1 - k;
    face3dDef *image = &mirror->faces[count++];
    faceTakeCorners(image, face, corners.get(), c);
    for (int k = 0; k < c; k++) {
      // The corners still name source vertices here. Those on the plane map to themselves, which
      // is what joins the two halves.
      int v = image->points[k];
      if (v >= 0 && v < nV) image->points[k] = map[v];
      if (image->normals) image->normals[k] += nN;
    }
  }
  if (object->nbTextures > 0 && object->textures) {
    mirror->nbTextures = object->nbTextures;
    mirror->textures = (midmapDef **)gMallocArray(object->nbTextures, sizeof(midmapDef *));
    memcpy(mirror->textures, object->textures, sizeof(midmapDef *) * (size_t)object->nbTextures);
  }
  initObj3d(mirror);
  return mirror;
}

/* --- smoothing --- */

/* The first edge of the list joining u and w; -1 when none. */
static int firstEdge(const obj3dDef *object, const adjacencyDef *edges, int u, int w) {
  // Only the edges listed at u are searched, so the cost depends on u's valence and not on the
  // size of the mesh. u must be a valid vertex, since it indexes start.
  for (int k = edges->start[u]; k < edges->start[u + 1]; k++) {
    const segmentDef *s = &object->segments[edges->items[k]];
    if ((s->p1 == u && s->p2 == w) || (s->p1 == w && s->p2 == u)) return edges->items[k];
  }
  return -1;
}

/* Whether every face names vertices of the mesh and every face edge is in
   the edge list, whose vertices and faces are the mesh's. */
static int smoothable(const obj3dDef *object, const adjacencyDef *edges) {
  for (int s = 0; s < object->nbSegments; s++) {
    const segmentDef *seg = &object->segments[s];
    if (meshFaceIndex(object, seg->face1) < 0 || meshFaceIndex(object, seg->face2) < 0 || seg->p1 < 0 || seg->p2 < 0 ||
        seg->p1 >= object->nbPoints || seg->p2 >= object->nbPoints)
      return 0;
  }
  for (int f = 0; f < object->nbFaces; f++) {
    const face3dDef *face = &object->faces[f];
    // The whole face is range-checked before the next loop, because firstEdge uses a corner as an
    // index.
    for (int k = 0; k < face->nbPoints; k++)
      if (face->points[k] < 0 || face->points[k] >= object->nbPoints) return 0;
    for (int k = 0; k < face->nbPoints; k++)
      if (firstEdge(object, edges, face->points[k], face->points[(k + 1) % face->nbPoints]) < 0) return 0;
  }
  return 1;
}

/* The blend of the face centres around a vertex at p, over every ordered
   pair of different faces holding it; p itself when there is no pair. */
static void vertexPoint(vector3d *out, const vector3d *p, const adjacencyDef *faces, int vertex,
                        const vector3d *centres) {
  vector3d sum = {0, 0, 0};
  int pairs = 0;
  for (int x = faces->start[vertex]; x < faces->start[vertex + 1]; x++)
    for (int y = faces->start[vertex]; y < faces->start[vertex + 1]; y++) {
      // Each pair is met in both orders, so m faces give m (m - 1) blends: three faces give six.
      // Swapping a and b also swaps t and 1 - t and yields the same point, so the mean is
      // unaffected.
      int a = faces->items[x], b = faces->items[y];
      if (a == b) continue;
      vector3d da, db;
      vectorSub(&da, p, &centres[a]);
      vectorSub(&db, p, &centres[b]);
      float la = vectorLen(&da), lb = vectorLen(&db);
      // The nearer centre weighs more. Distances 1 and 3 give t = 0.25 and weights 0.5625, 0.375
      // and 0.0625 for a, p and b. When both centres lie on p, 0.5 avoids dividing by zero.
      float t = la + lb > 0 ? la / (la + lb) : 0.5f;
      point3dDef blend = smoothBezierPoint(&centres[a], p, &centres[b], t);
      vectorAdd(&sum, &sum, &blend.local);
      pairs++;
    }
  if (pairs == 0) {
    *out = *p;
    return;
  }
  vectorIntDiv(&sum, pairs);
  *out = sum;
}

int smoothObj3d(obj3dDef *object) {
  if (!object || object->nbFaces <= 0 || object->nbSegments <= 0 || !object->segments) return 0;
  int nV = object->nbPoints, nS = object->nbSegments, nF = object->nbFaces;
  /* a face of n corners makes n quadrangles: their arrays' sizes, ints,
     are found in 64 bits first */
  long long quadrangles = 0, made = (long long)nV + nS + nF;
  // A cube with 8 vertices, 12 edges and 6 faces of four corners gives 24 quadrangles and 26
  // points.
  for (int f = 0; f < nF; f++) quadrangles += object->faces[f].nbPoints;
  if (!gArrayFits(quadrangles, sizeof(face3dDef)) || !gArrayFits(made, sizeof(point3dDef))) return -1;
  adjacencyDef edges;
  vertexSegmentsAdjacency(object, &edges);
  // From here on the edge and face lookups are used unchecked, so this test has to come before
  // them.
  if (!smoothable(object, &edges)) {
    freeAdjacency(&edges);
    return 0;
  }
  vector3d *centres = (vector3d *)gMallocArray(nF, sizeof(vector3d));
  for (int f = 0; f < nF; f++) faceCentre(object, &object->faces[f], &centres[f]);

  int total = (int)made;
  point3dDef *points = (point3dDef *)gMallocArray(total, sizeof(point3dDef));
  memset(points, 0, sizeof(point3dDef) * (size_t)total);
  adjacencyDef faces;
  vertexFacesAdjacency(object, &faces);
  for (int i = 0; i < nV; i++) vertexPoint(&points[i].local, &object->points[i].local, &faces, i, centres);
  freeAdjacency(&faces);
  for (int s = 0; s < nS; s++) {
    const segmentDef *seg = &object->segments[s];
    vector3d mid;
    vectorAdd(&mid, &object->points[seg->p1].local, &object->points[seg->p2].local);
    vectorScale(&mid, 0.5f);
    // At t = 0.5 the edge's midpoint counts half and each of the two face centres a quarter.
    // Storing the point at nV + s lets an edge's index lead straight to it.
    points[nV + s] = smoothBezierPoint(&centres[meshFaceIndex(object, seg->face1)], &mid,
                                       &centres[meshFaceIndex(object, seg->face2)], 0.5f);
  }
  for (int f = 0; f < nF; f++) points[nV + nS + f].local = centres[f];
  gFree(centres);

  int nbQuads = (int)quadrangles;
  /* The quadrangles' records and corners are made first and their own
     corner arrays only once the old faces' arrays are released, so the
     allocator holds fewer blocks while it releases them. */
  face3dDef *quads = newFace3d(nbQuads);
  int *corners = (int *)gMallocArray((long long)4 * nbQuads, sizeof(int));
  int q = 0;
  for (int f = 0; f < nF; f++) {
    const face3dDef *face = &object->faces[f];
    int n = face->nbPoints;
    for (int k = 0; k < n; k++, q++) {
      // Adding n before the remainder keeps the index of the previous corner from going negative:
      // for k = 0 and n = 4 it is 3.
      int prev = face->points[(k + n - 1) % n], cur = face->points[k], next = face->points[(k + 1) % n];
      face3dDef *quad = &quads[q];
      *quad = *face;
      quad->nbPoints = 4;
      // The record copied from the face still points to that face's arrays, which are released
      // below; the quadrangle must not keep them.
      quad->points = NULL;
      quad->normals = NULL;
      quad->texture = -1;
      quad->texturePos = NULL;
      quad->drawFunc = draw3dFaceFlat;
      int *c = corners + 4 * q;
      // Corner, edge point ahead, face centre, edge point behind: this order keeps the face's
      // turning sense. On the cube, the centre of face 2 is point 8 + 12 + 2 = 22.
      c[0] = cur;
      c[1] = nV + firstEdge(object, &edges, cur, next);
      c[2] = nV + nS + f;
      c[3] = nV + firstEdge(object, &edges, prev, cur);
    }
  }
  // The adjacency holds indexes into the old edge list and is needed up to the last firstEdge call
  // above.
  freeAdjacency(&edges);
  for (int f = 0; f < nF; f++) freeFace3d(&object->faces[f]);
  gFree(object->faces);
  for (q = 0; q < nbQuads; q++) {
    quads[q].points = (int *)gMallocArray(4, sizeof(int));
    memcpy(quads[q].points, corners + 4 * q, 4 * sizeof(int));
  }
  gFree(corners);
  object->faces = quads;
  object->nbFaces = nbQuads;
  if (object->points) gFree(object->points);
  object->points = points;
  object->nbPoints = total;
  initObj3d(object);
  // The old edge list describes the replaced faces and vertices, so it is rebuilt once the new
  // arrays and counts are in place.
  initSegObj3d(object, NULL);
  return 1;
}
