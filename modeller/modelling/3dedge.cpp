/* Whole-mesh triangulation and the edits of edges and vertices. */
#include "3dedge.h"

#include <string.h>

#include "3dface.h"
#include "meshface.h"
#include "meshwork.h"
#include "zkmem.h"

/* --- whole-mesh triangulation --- */

int obj3dTriangulate(obj3dDef *object) {
  if (!object) return 0;
  /* counted in 64 bits: the triangles of large faces may be more than
     their array's size, an int, can say */
  long long total = 0;
  for (int f = 0; f < object->nbFaces; f++)
    if (object->faces[f].nbPoints >= 3) total += object->faces[f].nbPoints - 2;
  // Tested before anything is allocated or freed, so a refusal leaves the mesh untouched. Past
  // this point total fits an int, which the casts below rely on.
  if (!gArrayFits(total, sizeof(face3dDef))) return 0;
  face3dDef *triangles = newFace3d((int)total);
  int count = 0;
  for (int f = 0; f < object->nbFaces; f++) {
    face3dDef *face = &object->faces[f];
    // A face of n corners gives n - 2 triangles, matching the count above: five corners give
    // (0,1,2), (0,2,3) and (0,3,4). With fewer than three corners the loop does not run, so such a
    // face leaves nothing behind.
    for (int l = 1; l <= face->nbPoints - 2; l++) {
      int corners[3] = {0, l, l + 1};
      faceTakeCorners(&triangles[count++], face, corners, 3);
    }
    // Each cut reads the face, so it can go only after its last triangle.
    freeFace3d(face);
  }
  if (object->faces) gFree(object->faces);
  object->faces = triangles;
  object->nbFaces = (int)total;
  initFace3dD(object);
  // Edges point at face records, and the array they pointed into has just been freed, so the list
  // has to be made again rather than kept.
  if (object->nbSegments > 0) initSegObj3d(object, NULL);
  return 1;
}

obj3dDef *obj3dTriangleAndQuadrangle(const obj3dDef *object) {
  if (!object) return NULL;
  obj3dDef *split = (obj3dDef *)gMalloc((int)sizeof(obj3dDef));
  // Zeroing leaves the arrays of empty counts null and the new mesh without edges until the end.
  memset(split, 0, sizeof(obj3dDef));
  split->nbPoints = object->nbPoints;
  if (object->nbPoints > 0) {
    split->points = (point3dDef *)gMallocArray(object->nbPoints, sizeof(point3dDef));
    memcpy(split->points, object->points, sizeof(point3dDef) * (size_t)object->nbPoints);
  }
  split->nbNormals = object->nbNormals;
  if (object->nbNormals > 0) {
    split->normals = (point3dDef *)gMallocArray(object->nbNormals, sizeof(point3dDef));
    memcpy(split->normals, object->normals, sizeof(point3dDef) * (size_t)object->nbNormals);
  }
  split->nbTextures = object->nbTextures;
  if (object->nbTextures > 0) {
    split->textures = (midmapDef **)gMallocArray(object->nbTextures, sizeof(midmapDef *));
    memcpy(split->textures, object->textures, sizeof(midmapDef *) * (size_t)object->nbTextures);
  }
  split->nbSpheres = object->nbSpheres;
  memcpy(split->sphereCentres, object->sphereCentres, sizeof split->sphereCentres);
  memcpy(split->sphereRadii, object->sphereRadii, sizeof split->sphereRadii);

  int total = 0;
  for (int f = 0; f < object->nbFaces; f++) {
    int n = object->faces[f].nbPoints;
    // Each quadrangle uses up two of the n - 2 triangles, and an odd one out stays a triangle.
    // Seven corners give 5 / 2 + 5 % 2 = 3 faces. This must agree with the loop below, which fills
    // exactly that many records.
    if (n >= 3) total += (n - 2) / 2 + (n - 2) % 2;
  }
  split->faces = newFace3d(total);
  split->nbFaces = total;
  int count = 0;
  for (int f = 0; f < object->nbFaces; f++) {
    const face3dDef *face = &object->faces[f];
    int n = face->nbPoints;
    for (int b = 1; b < n - 1;) {
      int corners[4] = {0, b, b + 1, b + 2};
      // For n = 7, b runs 1, 3, 5: quadrangles (0,1,2,3) and (0,3,4,5), then the triangle (0,5,6).
      // In that last step corners[3] is 7, past the face's end, and a size of 3 keeps it from
      // being used.
      int size = b + 1 < n - 1 ? 4 : 3;
      faceTakeCorners(&split->faces[count++], face, corners, size);
      b += size - 2;
    }
  }
  initFace3dD(split);
  if (object->nbSegments > 0) initSegObj3d(split, NULL);
  return split;
}

/* --- collapse and dissolve --- */

static int validVertex(const obj3dDef *object, int v) { return v >= 0 && v < object->nbPoints; }

static int hasEdges(const obj3dDef *object) { return object->nbSegments > 0 && object->segments; }

/* The first edge joining a and b (either way round); -1 when none. */
static int findEdge(const obj3dDef *object, int a, int b) {
  // A mesh with no edges skips the loop, so removeEgde may call this without asking hasEdges
  // first.
  for (int s = 0; s < object->nbSegments; s++) {
    const segmentDef *seg = &object->segments[s];
    if ((seg->p1 == a && seg->p2 == b) || (seg->p1 == b && seg->p2 == a)) return s;
  }
  return -1;
}

static int faceHolds(const face3dDef *face, int vertex) {
  for (int k = 0; k < face->nbPoints; k++)
    if (face->points[k] == vertex) return 1;
  return 0;
}

/* Removes vertex a from the vertex array, lowering every index above it in
   faces and edges. */
static void dropVertex(obj3dDef *object, int a) {
  // Only indices above a are lowered. One still equal to a would from then on name the vertex that
  // slides into its place, so callers first clear a out of the faces, and out of any edges they
  // keep. With a = 3, an index of 5 becomes 4.
  for (int f = 0; f < object->nbFaces; f++)
    for (int k = 0; k < object->faces[f].nbPoints; k++)
      if (object->faces[f].points[k] > a) object->faces[f].points[k]--;
  for (int s = 0; s < object->nbSegments; s++) {
    if (object->segments[s].p1 > a) object->segments[s].p1--;
    if (object->segments[s].p2 > a) object->segments[s].p2--;
  }
  memmove(object->points + a, object->points + a + 1, sizeof(point3dDef) * (size_t)(object->nbPoints - a - 1));
  object->nbPoints--;
}

int removeEdge(obj3dDef *object, int a, int b) {
  if (!object || !validVertex(object, a) || !validVertex(object, b) || a == b || !hasEdges(object)) return 0;
  /* only a shared face gives the edge once the faces around a are fanned:
     without one nothing is changed */
  int shared = 0;
  for (int f = 0; f < object->nbFaces && !shared; f++)
    shared = faceHolds(&object->faces[f], a) && faceHolds(&object->faces[f], b);
  if (!shared) return 0;
  if (!triangulateFaceWithVertex(object, a)) return -1;
  // Looked up only after the fanning, which may itself create the edge: a and b can have been
  // opposite corners of a quadrangle.
  int s = findEdge(object, a, b);
  if (s < 0) return 0;
  // Kept as positions because the record pointers stop being right once the face array is shifted
  // below.
  int f1 = meshFaceIndex(object, object->segments[s].face1);
  int f2 = meshFaceIndex(object, object->segments[s].face2);

  // Has to come before dropVertex, while b is still the right number. With a = 2 and b = 5,
  // corners holding 2 become 5 and are then lowered to 4, where b's point has moved.
  for (int f = 0; f < object->nbFaces; f++)
    for (int k = 0; k < object->faces[f].nbPoints; k++)
      if (object->faces[f].points[k] == a) object->faces[f].points[k] = b;
  dropVertex(object, a);
  // The higher index goes first so that the lower one stays valid: taking out face 3 before face 7
  // would slide 7 to position 6.
  int gone[2] = {f1 > f2 ? f1 : f2, f1 > f2 ? f2 : f1};
  for (int g = 0; g < 2; g++) {
    // Skips a side without a face, and keeps one face named on both sides from being removed
    // twice.
    if (gone[g] < 0 || (g == 1 && gone[1] == gone[0])) continue;
    freeFace3d(&object->faces[gone[g]]);
    memmove(object->faces + gone[g], object->faces + gone[g] + 1,
            sizeof(face3dDef) * (size_t)(object->nbFaces - gone[g] - 1));
    object->nbFaces--;
  }
  // The old edges still hold the numbers from before the vertex went and pointers into the shifted
  // face array.
  initSegObj3d(object, NULL);
  /* faces that held the edge without being named by it */
  meshDropDegenerate(object);
  return 1;
}

/* Takes the first corner holding vertex out of the face. */
static void takeOutCorner(face3dDef *face, int vertex) {
  for (int k = 0; k < face->nbPoints; k++) {
    if (face->points[k] != vertex) continue;
    int after = face->nbPoints - k - 1;
    // The arrays kept per corner shift in step, so that each remaining corner keeps its own normal
    // and texture position. Taking corner 1 out of four moves the two behind it.
    memmove(face->points + k, face->points + k + 1, sizeof(int) * (size_t)after);
    if (face->normals) memmove(face->normals + k, face->normals + k + 1, sizeof(int) * (size_t)after);
    if (face->texture >= 0 && face->texturePos)
      memmove(face->texturePos + k, face->texturePos + k + 1, sizeof(texturePosDef) * (size_t)after);
    face->nbPoints--;
    return;
  }
}

/* A vertex between exactly two edges s1 and s2: s2 spans both and s1 goes,
   the vertex leaves the outlines of s2's faces. */
static void dissolveChainVertex(obj3dDef *object, int a, int s1, int s2) {
  segmentDef *second = &object->segments[s2];
  const segmentDef *first = &object->segments[s1];
  // The end of the first edge away from a. For edges 4-7 and 7-9 with a = 7, far is 4 and the
  // second edge becomes 4-9, then 4-8 once dropVertex has lowered the numbers.
  int far = first->p1 == a ? first->p2 : first->p1;
  if (second->p1 == a)
    second->p1 = far;
  else
    second->p2 = far;
  // Keeps the smaller vertex first: edges 7-9 and 7-8 around a = 7 would otherwise leave 9-8.
  if (second->p1 > second->p2) {
    int t = second->p1;
    second->p1 = second->p2;
    second->p2 = t;
  }
  // Read before the memmove: s2 lies after s1, so its record slides down one place and `second` no
  // longer points at it.
  int g1 = meshFaceIndex(object, second->face1), g2 = meshFaceIndex(object, second->face2);
  memmove(object->segments + s1, object->segments + s1 + 1, sizeof(segmentDef) * (size_t)(object->nbSegments - s1 - 1));
  object->nbSegments--;
  if (g1 >= 0) takeOutCorner(&object->faces[g1], a);
  if (g2 >= 0 && g2 != g1) takeOutCorner(&object->faces[g2], a);
  dropVertex(object, a);
  /* a lone triangle leaves no face behind, and no doubled edge */
  for (int f = object->nbFaces - 1; f >= 0; f--)
    if (object->faces[f].nbPoints < 3) rm3dFace(object, f);
  meshJoinEdges(object);
}

static float distance(const vector3d *a, const vector3d *b) {
  vector3d d;
  vectorSub(&d, a, b);
  return vectorLen(&d);
}

int removeVertex(obj3dDef *object, int a) {
  if (!object || !validVertex(object, a) || !hasEdges(object)) return 0;
  int touching = 0, s1 = -1, s2 = -1;
  for (int s = 0; s < object->nbSegments; s++)
    if (object->segments[s].p1 == a || object->segments[s].p2 == a) {
      if (touching == 0) s1 = s;
      if (touching == 1) s2 = s;
      touching++;
    }
  // Decided before any fanning, which could give the vertex more edges. A vertex with no edges,
  // one or more than two takes the longer way below.
  if (touching == 2) {
    dissolveChainVertex(object, a, s1, s2);
    return 1;
  }
  if (!triangulateFaceWithVertex(object, a)) return -1;
  int used = 0;
  for (int f = 0; f < object->nbFaces && !used; f++) used = faceHolds(&object->faces[f], a);
  if (!used) {
    /* edges of a vertex no face uses are left over from an older outline */
    int kept = 0;
    // Packs the kept edges to the front in their order. It must run before dropVertex, after which
    // the number a means another vertex.
    for (int s = 0; s < object->nbSegments; s++)
      if (object->segments[s].p1 != a && object->segments[s].p2 != a) object->segments[kept++] = object->segments[s];
    object->nbSegments = kept;
    dropVertex(object, a);
    return 1;
  }
  int nearest = -1;
  float best = 0;
  for (int s = 0; s < object->nbSegments; s++) {
    const segmentDef *seg = &object->segments[s];
    if (seg->p1 != a && seg->p2 != a) continue;
    int other = seg->p1 == a ? seg->p2 : seg->p1;
    if (!validVertex(object, other)) continue;
    float d = distance(&object->points[a].local, &object->points[other].local);
    // The first neighbour is taken whatever its distance; on a tie the earlier edge wins.
    if (nearest < 0 || d < best) {
      nearest = other;
      best = d;
    }
  }
  // Passes on removeEdge's result, so its -1 reaches the caller too.
  return nearest < 0 ? 0 : removeEdge(object, a, nearest);
}

static int cornersHolding(const obj3dDef *object, int vertex) {
  int count = 0;
  for (int f = 0; f < object->nbFaces; f++)
    for (int k = 0; k < object->faces[f].nbPoints; k++) count += object->faces[f].points[k] == vertex;
  return count;
}

void removeSmallEdges(obj3dDef *object, float length) {
  if (!object) return;
  // The test is strict, so a length of zero collapses nothing.
  for (int s = 0; s < object->nbSegments;) {
    const segmentDef *seg = &object->segments[s];
    int p1 = seg->p1, p2 = seg->p2;
    if (validVertex(object, p1) && validVertex(object, p2) &&
        distance(&object->points[p1].local, &object->points[p2].local) < length) {
      // On equal counts p2 goes.
      int victim = cornersHolding(object, p1) < cornersHolding(object, p2) ? p1 : p2;
      // removeVertex chooses for itself how the victim goes: it may be dissolved, or merged into a
      // nearer neighbour than this edge's other end.
      if (removeVertex(object, victim) > 0) {
        // A success renumbers vertices and edges, so the scan starts over. It still ends, because
        // each success takes one vertex away.
        s = 0;
        continue;
      }
    }
    s++;
  }
}

/* --- edge insertion and removal --- */

int addEgde(obj3dDef *object, int a, int b) {
  if (!object || !validVertex(object, a) || !validVertex(object, b) || a == b) return 0;
  if (hasEdges(object) && findEdge(object, a, b) >= 0) return 0;
  for (int f = 0; f < object->nbFaces; f++) {
    face3dDef *face = &object->faces[f];
    int pa = -1, pb = -1, n = face->nbPoints;
    for (int k = 0; k < n; k++) {
      if (face->points[k] == a) pa = k;
      if (face->points[k] == b) pb = k;
    }
    if (pa < 0 || pb < 0) continue;
    /* neighbours in the face are joined already */
    int gap = pa > pb ? pa - pb : pb - pa;
    // The second test covers the wrap from last corner to first: in a face of five, corners 0 and
    // 4 are neighbours. This ends the whole search, and later faces are not tried.
    if (gap == 1 || gap == n - 1) return 0;
    if (!gArrayFits(n + 1LL, sizeof(int))) return -1;
    face3dDef *two;
    faceAddEdge(face, pa, pb, &two);
    int done = replace3dFace(object, f, two, 2, NULL, 0, NULL, 0);
    gFree(two);
    return done ? 1 : -1;
  }
  return 0;
}

int removeEgde(obj3dDef *object, int a, int b) {
  if (!object || !validVertex(object, a) || !validVertex(object, b)) return 0;
  int s = findEdge(object, a, b);
  if (s < 0) return 0;
  face3dDef *f1 = object->segments[s].face1, *f2 = object->segments[s].face2;
  // Compared before merging because the result is one face with one rasteriser. Texture numbers
  // count only for draw3dFaceTexture; under other rasterisers a difference does not stop the
  // merge.
  if (!f1 || !f2 || f1 == f2 || f1->drawFunc != f2->drawFunc) return 0;
  if (f1->drawFunc == draw3dFaceTexture && f1->texture != f2->texture) return 0;
  /* the merged outline holds at most both faces' corners, each with its
     texture position */
  if (!gArrayFits((long long)f1->nbPoints + f2->nbPoints, sizeof(texturePosDef))) return -1;
  int i1 = meshFaceIndex(object, f1), i2 = meshFaceIndex(object, f2);
  return i1 >= 0 && i2 >= 0 && meshMergeFaces(object, i1, i2, 0) ? 1 : 0;
}

void merge3dUncheckFaces(obj3dDef *object, face3dDef *f1, face3dDef *f2) {
  if (!object) return;
  // Unlike removeEgde, this does not compare rasterisers or texture maps; that choice is left to
  // the caller.
  int a = meshFaceIndex(object, f1), b = meshFaceIndex(object, f2);
  if (a < 0 || b < 0) return;
  meshMergeFaces(object, a, b, 0);
}
