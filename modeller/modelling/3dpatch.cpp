/* Bezier patch objects: ready-made ones, copies, meshes made of them, point
   moves and continuity, and the conversion of meshes into patches. */
#include "3dpatch.h"

#include <limits.h>
#include <math.h>
#include <string.h>

#include "3dbezier.h"
#include "3dedge.h"
#include "meshwork.h"
#include "zkmem.h"

// Builds patch objects as three arrays tied together: patches and links name points by index,
// while patches point at links and links point back at patches of the same object. Place j in a
// link's edge row and in its two side rows is the same spot along the shared edge, which is how
// the continuity code finds the point opposite a moved one. Index tables fill the ready-made
// objects, and obj3dToPatch3d derives the same layout from a mesh. The mesh builders go the other
// way: patchesValid checks the indexes, newPatchMesh allocates, setFace fills the faces and
// finishPatchMesh closes.
static patch3dDef *newPatchObject(int nbPoints, int nbPatches, int nbLinks) {
  patch3dDef *object = (patch3dDef *)gMalloc((int)sizeof(patch3dDef));
  object->nbPoints = nbPoints;
  object->nbPatches = nbPatches;
  object->nbLinks = nbLinks;
  // An empty array is kept as NULL, which the copying, lookup and freeing code tests for.
  object->points = nbPoints > 0 ? (point3dDef *)gMallocArray(nbPoints, sizeof(point3dDef)) : NULL;
  object->patches = nbPatches > 0 ? (patchDef *)gMallocArray(nbPatches, sizeof(patchDef)) : NULL;
  object->links = nbLinks > 0 ? (patchLinkDef *)gMallocArray(nbLinks, sizeof(patchLinkDef)) : NULL;
  if (object->points) memset(object->points, 0, sizeof(point3dDef) * (size_t)nbPoints);
  // Zeroing leaves each edge link none and each point index 0, so a three-sided patch, which sets
  // three links and ten indexes, has defined values in the rest.
  if (object->patches) memset(object->patches, 0, sizeof(patchDef) * (size_t)nbPatches);
  if (object->links) memset(object->links, 0, sizeof(patchLinkDef) * (size_t)nbLinks);
  return object;
}

// Frees the three arrays before the record that holds them. Patches and links point only into
// these arrays, so nothing is followed from them.
void freePatch3dObj(patch3dDef *object) {
  if (!object) return;
  if (object->points) gFree(object->points);
  if (object->patches) gFree(object->patches);
  if (object->links) gFree(object->links);
  gFree(object);
}

/* --- ready-made objects --- */

/* Offsets of the grid columns and rows, in quarters of the size: column c
   lies at x = GRID_X[c], row r at y = GRID_Y[r]. */
static const int GRID_X[4] = {-2, -1, 1, 2};
// The rows run from +y down to -y, so point 0 of a grid is its upper left corner seen from +z and
// point 15 its lower right. With size 4 a quarter is 1, and row 1, column 2 lies at x = 1, y = 1
// from the centre.
static const int GRID_Y[4] = {2, 1, -1, -2};

// Takes whole quarter steps, so a coordinate of 2 lies half the size from the centre.
static void setPoint(point3dDef *point, const vector3d *centre, float quarter, int x, int y, int z) {
  point->local.x = centre->x + quarter * (float)x;
  point->local.y = centre->y + quarter * (float)y;
  point->local.z = centre->z + quarter * (float)z;
}

/* Points first .. first + 15: the grid at height z quarters. */
static void setGrid(point3dDef *points, int first, const vector3d *centre, float quarter, int z) {
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < 4; c++) setPoint(&points[first + 4 * r + c], centre, quarter, GRID_X[c], GRID_Y[r], z);
}

/* A link: patches, edge points, side points of patch1 and of patch2. */
typedef struct {
  // Indexes into the object's patch and point arrays; setLinks turns the patch numbers into
  // pointers.
  int patch1, patch2;
  int edge[4], side1[4], side2[4];
} linkRowDef;

// Reads one row for each of the object's links, so the table must have at least nbLinks rows.
// Links start with continuity 0, which leaves both sides free to move apart.
static void setLinks(patch3dDef *object, const linkRowDef *rows) {
  for (int l = 0; l < object->nbLinks; l++) {
    patchLinkDef *link = &object->links[l];
    link->patch1 = &object->patches[rows[l].patch1];
    link->patch2 = &object->patches[rows[l].patch2];
    link->continuity = 0;
    memcpy(link->edgePoints, rows[l].edge, sizeof link->edgePoints);
    memcpy(link->side1Points, rows[l].side1, sizeof link->side1Points);
    memcpy(link->side2Points, rows[l].side2, sizeof link->side2Points);
  }
}

// Each side of the lone patch is a link of patch 0 to itself with the same inner row on both
// sides. linkUsable turns such links down, so moves and continuity changes pass them by.
static const linkRowDef SINGLE_LINKS[4] = {
    {0, 0, {0, 1, 2, 3}, {4, 5, 6, 7}, {4, 5, 6, 7}},
    {0, 0, {0, 4, 8, 12}, {1, 5, 9, 13}, {1, 5, 9, 13}},
    {0, 0, {12, 13, 14, 15}, {8, 9, 10, 11}, {8, 9, 10, 11}},
    {0, 0, {3, 7, 11, 15}, {2, 6, 10, 14}, {2, 6, 10, 14}},
};

// The patch is flat, at half the size above the centre in z, because the grid is set at height 2
// quarters.
patch3dDef *patch3dSingle(float size, const vector3d *centre) {
  patch3dDef *object = newPatchObject(16, 1, 4);
  setGrid(object->points, 0, centre, size / 4, 2);
  patchDef *patch = &object->patches[0];
  patch->kind = PATCH_FOUR_SIDED;
  for (int i = 0; i < 16; i++) patch->pointIndexes[i] = i;
  setLinks(object, SINGLE_LINKS);
  for (int l = 0; l < 4; l++) patch->edgeLinks[l] = &object->links[l];
  return object;
}

/* The (x, y) of the side rings of the cube, in quarters of the size. */
static const int CUBE_RING[12][2] = {{-2, 2}, {-2, 1}, {-2, -1}, {-2, -2}, {-1, -2}, {1, -2},
                                     {2, -2}, {2, -1}, {2, 1},   {2, 2},   {1, 2},   {-1, 2}};

// Points 0 to 15 are the grid at z = +2 quarters, 16 to 27 the ring at +1, 28 to 39 the ring at -1
// and 40 to 55 the grid at -2. Each row of the table lists a patch's points so that rows and
// columns turn the same way seen from outside, which gives the meshes made from it outward faces.
static const int CUBE_PATCHES[6][16] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
    {40, 28, 16, 0, 44, 29, 17, 4, 48, 30, 18, 8, 52, 31, 19, 12},
    {12, 13, 14, 15, 19, 20, 21, 22, 31, 32, 33, 34, 52, 53, 54, 55},
    {3, 25, 37, 43, 7, 24, 36, 47, 11, 23, 35, 51, 15, 22, 34, 55},
    {40, 41, 42, 43, 28, 39, 38, 37, 16, 27, 26, 25, 0, 1, 2, 3},
    {43, 42, 41, 40, 47, 46, 45, 44, 51, 50, 49, 48, 55, 54, 53, 52},
};

// For each patch, the numbers of its four links in CUBE_LINKS. Each link is named by exactly two
// patches, the two in its own row, so both tables must change together.
static const int CUBE_EDGE_LINKS[6][4] = {{0, 1, 2, 3},  {0, 7, 8, 4},  {1, 4, 9, 5},
                                          {2, 5, 10, 6}, {3, 6, 11, 7}, {8, 9, 10, 11}};

// Entries at the same place in the three rows belong together. In the first link, edge point 4 has
// 5 beside it on patch 0 and 17 beside it on patch 1.
static const linkRowDef CUBE_LINKS[12] = {
    {0, 1, {0, 4, 8, 12}, {1, 5, 9, 13}, {16, 17, 18, 19}},
    {0, 2, {12, 13, 14, 15}, {8, 9, 10, 11}, {19, 20, 21, 22}},
    {0, 3, {3, 7, 11, 15}, {2, 6, 10, 14}, {25, 24, 23, 22}},
    {0, 4, {0, 1, 2, 3}, {4, 5, 6, 7}, {16, 27, 26, 25}},
    {1, 2, {52, 31, 19, 12}, {48, 30, 18, 8}, {53, 32, 20, 13}},
    {2, 3, {15, 22, 34, 55}, {14, 21, 33, 54}, {11, 23, 35, 51}},
    {3, 4, {3, 25, 37, 43}, {7, 24, 36, 47}, {2, 26, 38, 42}},
    {1, 4, {0, 16, 28, 40}, {4, 17, 29, 44}, {1, 27, 39, 41}},
    {1, 5, {40, 44, 48, 52}, {28, 29, 30, 31}, {41, 45, 49, 53}},
    {2, 5, {52, 53, 54, 55}, {31, 32, 33, 34}, {48, 49, 50, 51}},
    {3, 5, {43, 47, 51, 55}, {37, 36, 35, 34}, {42, 46, 50, 54}},
    {4, 5, {40, 41, 42, 43}, {28, 39, 38, 37}, {44, 45, 46, 47}},
};

// The 56 points are two grids of 16 and two rings of 12. The side patches take their outer rows
// from the grids, so neighbouring patches share edge points instead of holding copies.
patch3dDef *patch3dCube(float size, const vector3d *centre) {
  patch3dDef *object = newPatchObject(56, 6, 12);
  float quarter = size / 4;
  setGrid(object->points, 0, centre, quarter, 2);
  for (int i = 0; i < 12; i++) {
    setPoint(&object->points[16 + i], centre, quarter, CUBE_RING[i][0], CUBE_RING[i][1], 1);
    setPoint(&object->points[28 + i], centre, quarter, CUBE_RING[i][0], CUBE_RING[i][1], -1);
  }
  setGrid(object->points, 40, centre, quarter, -2);
  setLinks(object, CUBE_LINKS);
  for (int p = 0; p < 6; p++) {
    patchDef *patch = &object->patches[p];
    patch->kind = PATCH_FOUR_SIDED;
    memcpy(patch->pointIndexes, CUBE_PATCHES[p], sizeof patch->pointIndexes);
    for (int l = 0; l < 4; l++) patch->edgeLinks[l] = &object->links[CUBE_EDGE_LINKS[p][l]];
  }
  return object;
}

/* The element of copy standing where pointer stood in source; none for
   none or a pointer outside the source. */
static patchDef *samePatch(const patch3dDef *source, const patchDef *pointer, patch3dDef *copy) {
  if (!pointer || !source->patches) return NULL;
  ptrdiff_t i = pointer - source->patches;
  return i >= 0 && i < source->nbPatches ? &copy->patches[i] : NULL;
}

static patchLinkDef *sameLink(const patch3dDef *source, const patchLinkDef *pointer, patch3dDef *copy) {
  if (!pointer || !source->links) return NULL;
  ptrdiff_t i = pointer - source->links;
  return i >= 0 && i < source->nbLinks ? &copy->links[i] : NULL;
}

// Copies the records whole, then replaces the pointers, which after memcpy still lead into the
// source. Each is carried over by its position in the source array, so the copy can outlive the
// source.
patch3dDef *patch3dObjDup(const patch3dDef *object) {
  if (!object) return NULL;
  patch3dDef *copy = newPatchObject(object->nbPoints, object->nbPatches, object->nbLinks);
  if (copy->points) memcpy(copy->points, object->points, sizeof(point3dDef) * (size_t)object->nbPoints);
  if (copy->patches) memcpy(copy->patches, object->patches, sizeof(patchDef) * (size_t)object->nbPatches);
  if (copy->links) memcpy(copy->links, object->links, sizeof(patchLinkDef) * (size_t)object->nbLinks);
  for (int p = 0; p < copy->nbPatches; p++)
    for (int l = 0; l < 4; l++) copy->patches[p].edgeLinks[l] = sameLink(object, object->patches[p].edgeLinks[l], copy);
  for (int l = 0; l < copy->nbLinks; l++) {
    copy->links[l].patch1 = samePatch(object, object->links[l].patch1, copy);
    copy->links[l].patch2 = samePatch(object, object->links[l].patch2, copy);
  }
  return copy;
}

/* --- meshes of a patch object --- */

static int pointCount(const patchDef *patch) { return patch->kind == PATCH_THREE_SIDED ? 10 : 16; }

/* 1 when every patch names points of the object. */
static int patchesValid(const patch3dDef *object) {
  // Looks only at the entries the kind uses, ten or sixteen. The mesh builders index the points
  // without further tests, so they call this first.
  for (int p = 0; p < object->nbPatches; p++)
    for (int i = 0; i < pointCount(&object->patches[p]); i++) {
      int index = object->patches[p].pointIndexes[i];
      if (index < 0 || index >= object->nbPoints) return 0;
    }
  return 1;
}

/* A new mesh of the given counts, records zeroed and faces with their
   defaults; none when the vertices would not fit an allocation. */
static obj3dDef *newPatchMesh(long long nbPoints, long long nbFaces) {
  // Dividing INT_MAX by the record size compares counts without multiplying, so the test cannot
  // overflow. It also makes the narrowing to int below exact.
  if (nbPoints > INT_MAX / (long long)sizeof(point3dDef) || nbFaces > INT_MAX / (long long)sizeof(face3dDef))
    return NULL;
  obj3dDef *mesh = (obj3dDef *)gMalloc((int)sizeof(obj3dDef));
  memset(mesh, 0, sizeof *mesh);
  mesh->nbPoints = (int)nbPoints;
  mesh->points = nbPoints > 0 ? (point3dDef *)gMallocArray(mesh->nbPoints, sizeof(point3dDef)) : NULL;
  if (mesh->points) memset(mesh->points, 0, sizeof(point3dDef) * (size_t)mesh->nbPoints);
  mesh->nbFaces = (int)nbFaces;
  mesh->faces = newFace3d(mesh->nbFaces);
  return mesh;
}

// Each face gets its own index array. With count 3 only the first three corners are copied and d
// is ignored.
static void setFace(face3dDef *face, int a, int b, int c, int d, int count) {
  int corners[4] = {a, b, c, d};
  face->nbPoints = count;
  face->points = (int *)gMallocArray(count, sizeof(int));
  memcpy(face->points, corners, sizeof(int) * (size_t)count);
}

// Must come after all points and faces are filled in, since the edge list is made from them.
static void finishPatchMesh(obj3dDef *mesh) {
  initObj3d(mesh);
  initSegObj3d(mesh, NULL);
}

/* (wa a + wb b) / 3 as a record with only its local position set. */
static point3dDef thirdsOf(const vector3d *a, float wa, const vector3d *b, float wb) {
  point3dDef point;
  memset(&point, 0, sizeof point);
  point.local.x = (wa * a->x + wb * b->x) / 3;
  point.local.y = (wa * a->y + wb * b->y) / 3;
  point.local.z = (wa * a->z + wb * b->z) / 3;
  return point;
}

/* The four rows of control points of the patch, a three-sided one raised
   to a four-sided patch whose first row has shrunk into its corner. */
static void patchRows(const patch3dDef *object, const patchDef *patch, point3dDef rows[4][4]) {
  const int *t = patch->pointIndexes;
  const point3dDef *p = object->points;
  if (patch->kind != PATCH_THREE_SIDED) {
    for (int r = 0; r < 4; r++)
      for (int c = 0; c < 4; c++) rows[r][c] = p[t[4 * r + c]];
    return;
  }
  // The single point of the first row is repeated four times, so the curve through it stays in the
  // corner.
  for (int c = 0; c < 4; c++) rows[0][c] = p[t[0]];
  rows[1][0] = p[t[1]];
  // Rows of two and three points are raised to four without changing their curve. A line a, b
  // becomes a, (2a + b)/3, (a + 2b)/3, b; three points a, b, c become a, (a + 2b)/3, (2b + c)/3,
  // c.
  rows[1][1] = thirdsOf(&p[t[1]].local, 2, &p[t[2]].local, 1);
  rows[1][2] = thirdsOf(&p[t[1]].local, 1, &p[t[2]].local, 2);
  rows[1][3] = p[t[2]];
  rows[2][0] = p[t[3]];
  rows[2][1] = thirdsOf(&p[t[3]].local, 1, &p[t[4]].local, 2);
  rows[2][2] = thirdsOf(&p[t[4]].local, 2, &p[t[5]].local, 1);
  rows[2][3] = p[t[5]];
  for (int c = 0; c < 4; c++) rows[3][c] = p[t[6 + c]];
}

// Evaluates each patch on its own grid of (n + 1) by (n + 1) vertices, with n by n four-cornered
// faces. Vertices are not shared between patches: the cube at n = 4 gives 150 vertices and 96
// faces.
obj3dDef *patch3dToObj3d(const patch3dDef *object, int n) {
  if (!object || !patchesValid(object)) return NULL;
  n = n < 1 ? 1 : n > PATCH_MAX_STEPS ? PATCH_MAX_STEPS : n;
  // Held in 64 bits so that the totals reach newPatchMesh's limit test before they can overflow.
  long long side = n + 1;
  obj3dDef *mesh = newPatchMesh(side * side * object->nbPatches, (long long)n * n * object->nbPatches);
  if (!mesh) return NULL;
  for (int p = 0; p < object->nbPatches; p++) {
    point3dDef rows[4][4];
    patchRows(object, &object->patches[p], rows);
    polygon3dDef *curves[4];
    for (int r = 0; r < 4; r++) curves[r] = bezierSpline3d(rows[r], n);
    int base = (int)(side * side) * p;
    for (int j = 0; j <= n; j++) {
      // Point j of the four row curves forms the control points of a curve running down the rows.
      // So j counts along a row and k, in the faces below, from the first row to the last.
      point3dDef across[4] = {curves[0]->points[j], curves[1]->points[j], curves[2]->points[j], curves[3]->points[j]};
      polygon3dDef *cross = bezierSpline3d(across, n);
      memcpy(&mesh->points[base + (n + 1) * j], cross->points, sizeof(point3dDef) * (size_t)(n + 1));
      freePolygon3d(cross);
    }
    for (int r = 0; r < 4; r++) freePolygon3d(curves[r]);
    face3dDef *faces = &mesh->faces[n * n * p];
    for (int j = 0; j < n; j++)
      for (int k = 0; k < n; k++) {
        // For n = 2, the second patch has base 9; j = 1, k = 0 gives at = 12 and corners 12, 13,
        // 16, 15. Stepping down the rows before stepping along them makes the grid at z = +2
        // quarters face +z.
        int at = base + (n + 1) * j + k;
        setFace(&faces[n * j + k], at, at + 1, at + n + 2, at + n + 1, 4);
      }
  }
  finishPatchMesh(mesh);
  return mesh;
}

/* The nine triangles of a three-sided patch's net, by point position. */
static const int NET_TRIANGLES[9][3] = {{0, 1, 2}, {1, 3, 4}, {1, 4, 2}, {2, 4, 5}, {3, 6, 7},
                                        {3, 7, 4}, {4, 7, 8}, {4, 8, 5}, {5, 8, 9}};

// The vertices are the control points under their own indexes, so patches that share points stay
// joined in the mesh. Both kinds give nine faces, which lets patch p start at face 9 * p.
obj3dDef *patch3dWrapToObj3d(const patch3dDef *object) {
  if (!object || !patchesValid(object)) return NULL;
  obj3dDef *mesh = newPatchMesh(object->nbPoints, 9LL * object->nbPatches);
  if (!mesh) return NULL;
  if (mesh->points) memcpy(mesh->points, object->points, sizeof(point3dDef) * (size_t)object->nbPoints);
  for (int p = 0; p < object->nbPatches; p++) {
    const int *t = object->patches[p].pointIndexes;
    face3dDef *faces = &mesh->faces[9 * p];
    for (int i = 0; i < 9; i++) {
      if (object->patches[p].kind == PATCH_THREE_SIDED) {
        const int *c = NET_TRIANGLES[i];
        setFace(&faces[i], t[c[0]], t[c[1]], t[c[2]], 0, 3);
      } else {
        // The 4 by 4 net has 3 by 3 cells: i = 4 is row 1, column 1, with corners t[5], t[9],
        // t[10], t[6].
        int r = i / 3, c = i % 3;
        setFace(&faces[i], t[4 * r + c], t[4 * (r + 1) + c], t[4 * (r + 1) + c + 1], t[4 * r + c + 1], 4);
      }
    }
  }
  finishPatchMesh(mesh);
  return mesh;
}

/* --- control point moves and continuity --- */

/* 1 when the link joins two patches and all its points are the object's. */
static int linkUsable(const patch3dDef *object, const patchLinkDef *link) {
  // Two none pointers are equal as well, so a link without patches is also turned down.
  if (link->patch1 == link->patch2) return 0;
  for (int j = 0; j < 4; j++) {
    int points[3] = {link->edgePoints[j], link->side1Points[j], link->side2Points[j]};
    for (int k = 0; k < 3; k++)
      if (points[k] < 0 || points[k] >= object->nbPoints) return 0;
  }
  return 1;
}

/* The point across edge from the moved point at moved: on the line
   (continuity 1, keeping its distance) or the mirror image (2). */
static void followAcross(point3dDef *across, const vector3d *edge, const vector3d *moved, int continuity) {
  vector3d away;
  vectorSub(&away, edge, moved);
  if (continuity == 1) {
    vector3d keep;
    // The old distance has to be measured before the point is overwritten.
    vectorSub(&keep, &across->local, edge);
    float distance = vectorLen(&keep);
    vectorNorm(&away);
    vectorScale(&away, distance);
  }
  vectorAdd(&across->local, edge, &away);
}

// Stores the point, then moves the one opposite it in every link where it lies in a side row. A
// point can have several: moving point 5 of the cube moves 17 through link 0 and 27 through link
// 3, where their continuity is not 0. Points moved this way do not pass the move on, and moving an
// edge point leaves its side points where they are.
void patch3dMoveCtrlPt(patch3dDef *object, int index, const point3dDef *point) {
  if (!object || !point || index < 0 || index >= object->nbPoints) return;
  object->points[index] = *point;
  for (int l = 0; l < object->nbLinks; l++) {
    const patchLinkDef *link = &object->links[l];
    if (link->continuity == 0 || !linkUsable(object, link)) continue;
    for (int j = 0; j < 4; j++) {
      const vector3d *edge = &object->points[link->edgePoints[j]].local;
      if (index == link->side1Points[j])
        followAcross(&object->points[link->side2Points[j]], edge, &point->local, link->continuity);
      if (index == link->side2Points[j])
        followAcross(&object->points[link->side1Points[j]], edge, &point->local, link->continuity);
    }
  }
}

// Acts on the first usable link that has the point on its edge. A corner lies on several edges and
// the lowest link number wins: point 0 of the cube picks link 0, though links 3 and 7 hold it too.
void patch3dChangeContinuity(patch3dDef *object, int index, int continuity) {
  if (!object || index < 0 || index >= object->nbPoints || continuity < 0 || continuity > 2) return;
  patchLinkDef *link = NULL;
  for (int l = 0; l < object->nbLinks && !link; l++) {
    patchLinkDef *candidate = &object->links[l];
    /* a free side (a link of a patch to itself) has one row for both sides:
       lining it up with itself would fold that row onto the edge */
    if (!linkUsable(object, candidate)) continue;
    for (int j = 0; j < 4; j++)
      if (candidate->edgePoints[j] == index) link = candidate;
  }
  if (!link || link->continuity == continuity) return;
  // Points move only when the new level asks for more than the old one. Going from 2 to 1, or to
  // 0, just records the level, as mirrored points already lie on one line.
  int rise = continuity == 2 || (link->continuity == 0 && continuity == 1);
  for (int j = 0; j < 4 && rise; j++) {
    const vector3d *e = &object->points[link->edgePoints[j]].local;
    vector3d *s1 = &object->points[link->side1Points[j]].local;
    vector3d *s2 = &object->points[link->side2Points[j]].local;
    vector3d a, b, d;
    vectorSub(&a, s1, e);
    vectorSub(&b, e, s2);
    // Both a and b run from side 2 towards side 1, so their sum is the common direction, and the
    // edge point stays fixed. With a = (4, 0, 0) and b = (2, 0, 0), continuity 1 keeps lengths 4
    // and 2 while continuity 2 gives both sides 3.
    vectorAdd(&d, &a, &b);
    if (continuity == 1) {
      float la = vectorLen(&a), lb = vectorLen(&b);
      vectorNorm(&d);
      a = d;
      vectorScale(&a, la);
      b = d;
      vectorScale(&b, lb);
    } else {
      vectorScale(&d, 0.5f);
      a = b = d;
    }
    vectorAdd(s1, e, &a);
    vectorSub(s2, e, &b);
  }
  link->continuity = continuity;
}

/* --- meshes into patches --- */

/* The edge point of edge g next to its end x. */
static int edgePoint(const obj3dDef *mesh, int g, int x) {
  return mesh->nbPoints + 2 * g + (mesh->segments[g].p1 == x ? 0 : 1);
}

/* Fills the side row of the link for the patch whose side runs from corner
   x to corner y with inner row inner[0 .. 3] (from x's end to y's). */
static void fillSideRow(patchLinkDef *link, const patchDef *patch, const obj3dDef *mesh, int g, int x,
                        const int inner[4]) {
  int row[4];
  // The edge row was stored from p1 to p2, so a side walked from p2 is reversed to keep each inner
  // point beside its edge point.
  for (int k = 0; k < 4; k++) row[k] = mesh->segments[g].p1 == x ? inner[k] : inner[3 - k];
  if (link->patch1 == patch) memcpy(link->side1Points, row, sizeof row);
  if (link->patch2 == patch) memcpy(link->side2Points, row, sizeof row);
}

static int facesValid(const obj3dDef *mesh) {
  for (int f = 0; f < mesh->nbFaces; f++)
    for (int k = 0; k < mesh->faces[f].nbPoints; k++)
      if (mesh->faces[f].points[k] < 0 || mesh->faces[f].points[k] >= mesh->nbPoints) return 0;
  return 1;
}

/* The inner points of a face of three or four corners at points[at ..]. */
static void innerPoints(const obj3dDef *mesh, const face3dDef *face, point3dDef *points) {
  const vector3d *f0 = &mesh->points[face->points[0]].local, *f1 = &mesh->points[face->points[1]].local;
  const vector3d *f2 = &mesh->points[face->points[2]].local;
  if (face->nbPoints == 3) {
    vector3d sum;
    vectorAdd(&sum, f0, f1);
    vectorAdd(&sum, &sum, f2);
    // Weights 1 and 0 on the same vector just divide the sum by 3, giving the mean of the corners.
    points[0] = thirdsOf(&sum, 1, &sum, 0);
    return;
  }
  const vector3d *f3 = &mesh->points[face->points[3]].local;
  vector3d a, b, a1, b1, a2, b2;
  vectorSub(&a, f1, f0);
  vectorSub(&b, f2, f3);
  vectorIntDiv(&a, 3);
  vectorIntDiv(&b, 3);
  vectorAdd(&a1, f0, &a);
  vectorAdd(&b1, f3, &b);
  vectorAdd(&a2, &a1, &a);
  vectorAdd(&b2, &b1, &b);
  // Steps a third along f0-f1 and f3-f2, then a third across between them. For the square (0,0),
  // (3,0), (3,3), (0,3) the points are (1,1), (1,2), (2,1), (2,2), nearest f0, f3, f1 and f2; the
  // index table in obj3dToPatch3d depends on this order.
  points[0] = thirdsOf(&a1, 2, &b1, 1);
  points[1] = thirdsOf(&a1, 1, &b1, 2);
  points[2] = thirdsOf(&a2, 2, &b2, 1);
  points[3] = thirdsOf(&a2, 1, &b2, 2);
}

// Works on a copy of the mesh with faces of three or four corners. Face f becomes patch f and edge
// g becomes link g, and the points are laid out as vertices, two for each edge, then the inner
// ones. A lone quadrangle gives 4 + 8 + 4 = 16 points, a lone triangle 3 + 6 + 1 = 10.
patch3dDef *obj3dToPatch3d(const obj3dDef *source) {
  if (!source || !facesValid(source)) return NULL;
  obj3dDef *mesh = obj3dTriangleAndQuadrangle(source);
  // The edges supply the side points and the links, so the list has to exist before anything is
  // counted.
  if (mesh->nbSegments == 0) initSegObj3d(mesh, NULL);
  int nV = mesh->nbPoints, nE = mesh->nbSegments, nbPoints = nV + 2 * nE;
  for (int f = 0; f < mesh->nbFaces; f++) nbPoints += mesh->faces[f].nbPoints == 3 ? 1 : 4;
  patch3dDef *object = newPatchObject(nbPoints, mesh->nbFaces, nE);

  if (nV > 0) memcpy(object->points, mesh->points, sizeof(point3dDef) * (size_t)nV);
  pairMapDef edgeOf;
  pairMapInit(&edgeOf, nE);
  for (int g = 0; g < nE; g++) {
    const segmentDef *seg = &mesh->segments[g];
    pairMapPut(&edgeOf, seg->p1, seg->p2, g);
    vector3d third;
    // Puts the edge's two points at one and two thirds of its length, so the sides start out
    // straight.
    vectorSub(&third, &mesh->points[seg->p2].local, &mesh->points[seg->p1].local);
    vectorScale(&third, 1.0f / 3);
    vectorAdd(&object->points[nV + 2 * g].local, &mesh->points[seg->p1].local, &third);
    vectorAdd(&object->points[nV + 2 * g + 1].local, &object->points[nV + 2 * g].local, &third);
    patchLinkDef *link = &object->links[g];
    int f1 = meshFaceIndex(mesh, seg->face1), f2 = meshFaceIndex(mesh, seg->face2);
    link->patch1 = f1 >= 0 ? &object->patches[f1] : NULL;
    link->patch2 = f2 >= 0 ? &object->patches[f2] : NULL;
    int edge[4] = {seg->p1, nV + 2 * g, nV + 2 * g + 1, seg->p2};
    memcpy(link->edgePoints, edge, sizeof edge);
    // Only four-sided patches fill their side rows below; the side of a three-sided patch keeps
    // this mark.
    for (int k = 0; k < 4; k++) link->side1Points[k] = link->side2Points[k] = PATCH_NO_SIDE;
  }

  int inner = nV + 2 * nE;
  for (int f = 0; f < mesh->nbFaces; f++) {
    const face3dDef *face = &mesh->faces[f];
    const int *v = face->points;
    patchDef *patch = &object->patches[f];
    int i = inner;
    innerPoints(mesh, face, &object->points[inner]);
    if (face->nbPoints == 3) {
      int e01 = pairMapGet(&edgeOf, v[0], v[1]), e12 = pairMapGet(&edgeOf, v[1], v[2]);
      int e02 = pairMapGet(&edgeOf, v[0], v[2]);
      // Rows of one, two, three and four points from corner v[0] down to the side v[1]-v[2], the
      // order patchRows and NET_TRIANGLES read.
      int t[10] = {v[0],
                   edgePoint(mesh, e01, v[0]),
                   edgePoint(mesh, e02, v[0]),
                   edgePoint(mesh, e01, v[1]),
                   i,
                   edgePoint(mesh, e02, v[2]),
                   v[1],
                   edgePoint(mesh, e12, v[1]),
                   edgePoint(mesh, e12, v[2]),
                   v[2]};
      patch->kind = PATCH_THREE_SIDED;
      memcpy(patch->pointIndexes, t, sizeof t);
      int links[3] = {e01, e12, e02};
      for (int l = 0; l < 3; l++) patch->edgeLinks[l] = &object->links[links[l]];
      inner += 1;
      continue;
    }
    int e01 = pairMapGet(&edgeOf, v[0], v[1]), e12 = pairMapGet(&edgeOf, v[1], v[2]);
    int e23 = pairMapGet(&edgeOf, v[2], v[3]), e03 = pairMapGet(&edgeOf, v[0], v[3]);
    // The first row runs from v[0] to v[3] and the last from v[1] to v[2], so the first column is
    // the side v[0]-v[1]. This order keeps the turning direction of the face in the meshes made
    // from the patch.
    int g[16] = {v[0],
                 edgePoint(mesh, e03, v[0]),
                 edgePoint(mesh, e03, v[3]),
                 v[3],
                 edgePoint(mesh, e01, v[0]),
                 i,
                 i + 1,
                 edgePoint(mesh, e23, v[3]),
                 edgePoint(mesh, e01, v[1]),
                 i + 2,
                 i + 3,
                 edgePoint(mesh, e23, v[2]),
                 v[1],
                 edgePoint(mesh, e12, v[1]),
                 edgePoint(mesh, e12, v[2]),
                 v[2]};
    patch->kind = PATCH_FOUR_SIDED;
    memcpy(patch->pointIndexes, g, sizeof g);
    int links[4] = {e01, e12, e23, e03};
    for (int l = 0; l < 4; l++) patch->edgeLinks[l] = &object->links[links[l]];
    /* each side's row one step inside, from its first corner to its last */
    const int column1[4] = {g[1], g[5], g[9], g[13]}, row2[4] = {g[8], g[9], g[10], g[11]};
    const int column2[4] = {g[2], g[6], g[10], g[14]}, row1[4] = {g[4], g[5], g[6], g[7]};
    fillSideRow(&object->links[e01], patch, mesh, e01, v[0], column1);
    fillSideRow(&object->links[e12], patch, mesh, e12, v[1], row2);
    // The last column runs from v[3] to v[2], so this side starts at v[3], unlike its order in the
    // face.
    fillSideRow(&object->links[e23], patch, mesh, e23, v[3], column2);
    fillSideRow(&object->links[e03], patch, mesh, e03, v[0], row1);
    inner += 4;
  }
  pairMapFree(&edgeOf);
  // The object holds copies and indexes and no pointer into the working mesh, which can go now.
  freeObj3d(mesh);
  return object;
}
