// Mesh assembly and orientation: appending meshes, matching transforms, the
// one-face mesh of a polygon and the orientation fix.
#include <string.h>

#include <random>

#include "3dobject.h"
#include "meshface.h"
#include "meshtest.h"

namespace {

using MeshObject = ModellingTest;

// A table of texture references standing for count shared maps.
void giveTextures(obj3dDef *o, int count) {
  // Both meshes of a test get the same addresses: entry i is &maps[i] in each table. The pointers
  // serve as identities to compare, and count may be at most 8.
  static int maps[8];
  o->nbTextures = count;
  o->textures = (midmapDef **)gMalloc((int)sizeof(midmapDef *) * count);
  for (int i = 0; i < count; i++) o->textures[i] = (midmapDef *)&maps[i];
}

TEST_F(MeshObject, AppendingMeshesWithEdges) {
  obj3dDef *dst = withEdges(unitCube());
  obj3dDef *src = withEdges(cubeAt(1, 3, 0, 0));
  obj3dAdd(dst, src);
  EXPECT_EQ(dst->nbPoints, 16);
  EXPECT_EQ(dst->nbFaces, 12);
  // Face 6 is the source's face 0, corners {0, 2, 3, 1}, with each index raised by the 8 vertices
  // already in dst.
  EXPECT_EQ(cornersOf(dst, 6), (std::vector<int>{8, 10, 11, 9}));
  EXPECT_EQ(dst->nbSegments, 24);
  EXPECT_EQ(edgeProblems(dst), "");
  EXPECT_EQ(src->nbFaces, 6) << "the source stays";
  EXPECT_EQ(edgeProblems(src), "");
  Topology t = topologyOf(dst);
  EXPECT_TRUE(t.closed && t.oriented);
  // The cubes stand apart and share nothing, so each adds 8 - 12 + 6 = 2.
  EXPECT_EQ(t.euler(), 4);

  obj3dDef *bare = unitCube();
  obj3dAdd(dst, bare);
  EXPECT_EQ(dst->nbSegments, 0) << "the added mesh had no edge list";
  obj3dAdd(dst, nullptr);
  obj3dAdd(nullptr, bare);
  // 12 + 6 faces: a null mesh on either side adds nothing.
  EXPECT_EQ(dst->nbFaces, 18);
  freeObj3d(bare);
  freeObj3d(src);
  freeObj3d(dst);
}

TEST_F(MeshObject, AppendedFacesNameTheAppendedMaps) {
  obj3dDef *dst = unitCube();
  giveTextures(dst, 3);
  obj3dDef *src = meshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}});
  giveTextures(src, 3);
  src->faces[0].texture = 2;
  src->faces[0].glossTexture = 1;
  src->faces[0].texturePos = (texturePosDef *)gMalloc(3 * (int)sizeof(texturePosDef));
  // The pairs are (7, 8), (9, 10) and (11, 12), all different, so corners copied out of order or u
  // taken for v would show.
  for (int k = 0; k < 3; k++) src->faces[0].texturePos[k] = {7 + 2 * k, 8 + 2 * k};
  // Index 0 is a real map while -1 means none, so a shift applied just to indices above 0 would
  // miss this face.
  face3dDef *first = &src->faces[2];  // the first map of each kind
  first->texture = first->glossTexture = first->bumpTexture = 0;
  first->texturePos = (texturePosDef *)gMalloc(3 * (int)sizeof(texturePosDef));
  memset(first->texturePos, 0, 3 * sizeof(texturePosDef));
  obj3dAdd(dst, src);
  EXPECT_EQ(dst->nbTextures, 6);
  EXPECT_EQ(dst->textures[5], src->textures[2]);
  // Map indices are raised by the 3 maps dst had before: 2 becomes 5 here, and the gloss map 1
  // becomes 4.
  EXPECT_EQ(dst->faces[6].texture, 5);
  EXPECT_EQ(dst->faces[6].glossTexture, 4) << "gloss maps are in the same table";
  // The -1 has to stay as it is; adding 3 to it would name map 2 of dst.
  EXPECT_EQ(dst->faces[6].bumpTexture, -1);
  ASSERT_NE(dst->faces[6].texturePos, nullptr);
  // The positions are copied into an array of their own, as the two meshes are freed separately
  // below.
  EXPECT_NE(dst->faces[6].texturePos, src->faces[0].texturePos);
  for (int k = 0; k < 3; k++) {
    EXPECT_EQ(dst->faces[6].texturePos[k].u, 7 + 2 * k) << k;
    EXPECT_EQ(dst->faces[6].texturePos[k].v, 8 + 2 * k) << k;
  }
  EXPECT_EQ(dst->faces[7].texture, -1);
  EXPECT_EQ(dst->faces[7].glossTexture, -1);
  EXPECT_EQ(dst->faces[7].bumpTexture, -1);
  EXPECT_EQ(dst->faces[8].texture, 3);
  EXPECT_EQ(dst->faces[8].glossTexture, 3);
  EXPECT_EQ(dst->faces[8].bumpTexture, 3);
  freeObj3d(src);
  freeObj3d(dst);

  // one map on each side, and a single normal on one: each record is kept
  // in its place; without normals on either side there is no array
  obj3dDef *one = meshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
  obj3dDef *other = meshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}, {1}});  // and a face of one corner
  giveTextures(one, 1);
  giveTextures(other, 2);
  midmapDef *oneMap = one->textures[0], *otherMap = other->textures[1];
  // giveTextures put the same address first in both tables. With this entry replaced, the joined
  // table must read oneMap, otherMap, otherMap, and an entry taken from the wrong side is noticed.
  other->textures[0] = otherMap;
  obj3dAdd(one, other);
  EXPECT_EQ(one->normals, nullptr);
  ASSERT_EQ(one->nbTextures, 3);
  EXPECT_EQ(one->textures[0], oneMap);
  EXPECT_EQ(one->textures[1], otherMap);
  ASSERT_EQ(one->nbFaces, 3);
  ASSERT_NE(one->faces[2].points, nullptr);
  EXPECT_EQ(one->faces[2].points[0], 3 + 1);
  other->nbNormals = 1;
  other->normals = (point3dDef *)gMalloc((int)sizeof(point3dDef));
  memset(other->normals, 0, sizeof(point3dDef));
  other->normals[0].local = {0, 0, 1};
  // The same mesh is appended a second time, now with one normal against none in the destination,
  // so the normals array has to be created by this call.
  obj3dAdd(one, other);
  ASSERT_EQ(one->nbNormals, 1);
  ASSERT_NE(one->normals, nullptr);
  EXPECT_EQ(one->normals[0].local.z, 1.0f);
  freeObj3d(other);
  freeObj3d(one);
}

// Where the matrix takes p.
vector3d moved(const matrix3d &m, vector3d p) {
  vector3d out;
  pointTransform(&out, &p, &m);
  return out;
}

TEST_F(MeshObject, MatchingPointsAndDirections) {
  matrix3d m;
  vector3d from = {1, 2, 3}, to = {-1, 0, 5}, z = {0, 0, 1}, minusZ = {0, 0, -1};
  // With equal directions there is no turn, and the matrix is the shift to - from = (-2, -2, 2):
  // (5, 5, 5) goes to (3, 3, 7).
  getMatchMatrix(&from, &z, &to, &z, &m);
  vector3d p = moved(m, {5, 5, 5});
  EXPECT_NEAR(p.x, 3, 1e-6);
  EXPECT_NEAR(p.y, 3, 1e-6);
  EXPECT_NEAR(p.z, 7, 1e-6);

  // opposite directions: a half turn about (0, -1, 0)
  getMatchMatrix(&from, &z, &to, &minusZ, &m);
  p = moved(m, from);
  EXPECT_NEAR(p.x, to.x, 1e-5);
  EXPECT_NEAR(p.z, to.z, 1e-5);
  // The offset (1, 0, 1) from the matched point must come out as (-1, 0, -1). The x part tells the
  // axes apart: a half turn about x would also reverse z but leave x at +1.
  p = moved(m, {from.x + 1, from.y, from.z + 1});
  EXPECT_NEAR(p.x, to.x - 1, 1e-5);
  EXPECT_NEAR(p.y, to.y, 1e-5);
  EXPECT_NEAR(p.z, to.z - 1, 1e-5);

  // turns are whole degrees, rounded
  for (double degrees : {30.4, 30.6}) {
    vector3d x = {1, 0, 0}, turned = {float(cos(degrees * M_PI / 180)), float(sin(degrees * M_PI / 180)), 0};
    vector3d origin = {0, 0, 0};
    getMatchMatrix(&origin, &x, &origin, &turned, &m);
    // The first column is the image of the x axis, so its angle is the turn that was made. The
    // tolerance of 1e-3 is far below the 0.4 degrees of rounding, so an unrounded turn fails.
    double got = atan2(m.m[1][0], m.m[0][0]) * 180 / M_PI;
    EXPECT_NEAR(got, degrees < 30.5 ? 30 : 31, 1e-3) << degrees;
  }
}

TEST_F(MeshObject, MovingAMeshOntoAPointAndDirection) {
  obj3dDef *o = unitCube();
  vector3d from = {0, 0, 0}, to = {10, 0, 0}, z = {0, 0, 1}, x = {1, 0, 0};
  obj3dMove(o, &from, &z, &to, &x);
  // +z turns onto +x: vertex 4 (0, 0, 1) goes to (11, 0, 0)
  EXPECT_NEAR(o->points[4].local.x, 11, 1e-5);
  EXPECT_NEAR(o->points[4].local.z, 0, 1e-5);
  // Normals have to turn along with the points.
  EXPECT_NEAR(o->faces[1].normal.local.x, 1, 1e-5);
  freeObj3d(o);
}

TEST_F(MeshObject, OneFaceMeshOfASquareFacesUp) {
  struct Case {
    std::vector<point2dDef> points;
    std::vector<int> order;
  };
  const Case cases[] = {
      {{{0, 0}, {2, 0}, {2, 2}, {0, 2}}, {0, 1, 2, 3}},
      {{{0, 0}, {0, 2}, {2, 2}, {2, 0}}, {3, 2, 1, 0}},
      {{{1, 1}, {3, 1}, {3, 3}, {1, 3}}, {0, 1, 2, 3}},  // the mean (2, 2) at the origin
  };
  for (const Case &c : cases) {
    // The polygon borrows the case's own storage, so there is nothing to free for it here.
    polygon2dDef polygon = {4, (point2dDef *)c.points.data()};
    obj3dDef *o = polygon2dTo1FaceObj3d(&polygon);
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(o->nbFaces, 1);
    // The face starts with the points reversed and is turned when its normal points down. The
    // counterclockwise squares are turned back to 0, 1, 2, 3; the clockwise one already faces up
    // as 3, 2, 1, 0.
    EXPECT_EQ(cornersOf(o, 0), c.order);
    EXPECT_EQ(o->faces[0].normal.local.z, 1);
    EXPECT_EQ(o->nbSpheres, 0);
    EXPECT_EQ(o->nbSegments, 0);
    ASSERT_EQ(o->nbPoints, 4);
    // In each case the first point is the lower left corner of a square of side 2, so the mean
    // lies 1 further in x and y.
    const float mx = c.points[0].x + 1, my = c.points[0].y + 1;
    for (int i = 0; i < 4; i++) {
      // The vertices keep the order of the input even where the face lists them reversed.
      EXPECT_EQ(o->points[i].local.x, c.points[i].x - mx);
      EXPECT_EQ(o->points[i].local.y, c.points[i].y - my);
    }
    freeObj3d(o);
  }
  // a single point is a face of one corner at the origin; a line's face
  // keeps the reversed order, its normal having no z below 0
  point2dDef single = {3, 4};
  polygon2dDef one = {1, &single};
  obj3dDef *o = polygon2dTo1FaceObj3d(&one);
  ASSERT_NE(o, nullptr);
  ASSERT_EQ(o->nbPoints, 1);
  EXPECT_EQ(o->points[0].local.x, 0.0f);
  EXPECT_EQ(o->points[0].local.y, 0.0f);
  freeObj3d(o);
  point2dDef line[3] = {{0, 0}, {1, 0}, {2, 0}};
  polygon2dDef flat = {3, line};
  o = polygon2dTo1FaceObj3d(&flat);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(cornersOf(o, 0), (std::vector<int>{2, 1, 0}));
  freeObj3d(o);
  polygon2dDef empty = {0, nullptr};
  EXPECT_EQ(polygon2dTo1FaceObj3d(&empty), nullptr);
  EXPECT_EQ(polygon2dTo1FaceObj3d(nullptr), nullptr);
}

TEST_F(MeshObject, FixingNormalsFlipsTheOddFaceBack) {
  obj3dDef *o = withEdges(unitCube());
  // Face 0 is left alone because the fix takes the first face of a part as its reference; flipping
  // that one would turn the other five instead.
  obj3dFlipFace(&o->faces[3]);
  EXPECT_FALSE(topologyOf(o).oriented);
  obj3dFixNormals(o);
  EXPECT_EQ(cornersOf(o, 3), (std::vector<int>{2, 6, 7, 3}));
  EXPECT_TRUE(topologyOf(o).oriented);
  for (int f = 0; f < 6; f++) EXPECT_EQ(o->faces[f].level, 1);
  freeObj3d(o);
}

TEST_F(MeshObject, EachPartKeepsTheOrientationOfItsFirstFace) {
  obj3dDef *o = unitCube();
  obj3dDef *inward = cubeAt(1, 3, 0, 0);
  for (int f = 0; f < 6; f++) obj3dFlipFace(&inward->faces[f]);
  obj3dFlipFace(&inward->faces[4]);  // one face of the inward cube faces out
  obj3dAdd(o, inward);
  // The edges are made after the append so that they cover both cubes. Without them no face has a
  // neighbour to agree with, and the fix would turn nothing.
  initSegObj3d(o, nullptr);
  obj3dFlipFace(&o->faces[2]);
  obj3dFixNormals(o);
  EXPECT_TRUE(topologyOf(o).oriented);
  EXPECT_EQ(cornersOf(o, 2), (std::vector<int>{0, 1, 5, 4})) << "turned back out";
  // A flip reverses the corner list: {8, 10, 11, 9} became {9, 11, 10, 8} and must still read so
  // after the fix.
  EXPECT_EQ(cornersOf(o, 6), (std::vector<int>{9, 11, 10, 8})) << "the second cube's first face stays inward";
  EXPECT_EQ(cornersOf(o, 10), (std::vector<int>{10, 14, 12, 8})) << "and its odd face is turned in";
  freeObj3d(inward);
  freeObj3d(o);
}

// The orientation fix spelled out: from the first face not yet reached,
// again and again the first edge of the list between a reached and an
// unreached face turns the unreached one against the reached one.
void fixNormalsByScanning(obj3dDef *o) {
  std::vector<char> reached(o->nbFaces, 0);
  // Index of the face an edge names, or -1 for null and for a pointer outside this mesh's array,
  // one past its end included.
  auto faceOf = [o](const face3dDef *face) {
    return face && face >= o->faces && face < o->faces + o->nbFaces ? int(face - o->faces) : -1;
  };
  // The first corner at the vertex counts, which settles the result for faces that name a vertex
  // twice.
  auto corner = [](const face3dDef *face, int vertex) {
    for (int k = 0; k < face->nbPoints; k++)
      if (face->points[k] == vertex) return k;
    return -1;
  };
  for (int seed = 0; seed < o->nbFaces; seed++) {
    if (reached[seed]) continue;
    reached[seed] = 1;
    // Each pass reaches at most one face and then starts again at edge 0. That order is part of
    // the result: where a loop of faces cannot agree, it decides which place stays unlike.
    for (bool grown = true; grown;) {
      grown = false;
      for (int s = 0; s < o->nbSegments && !grown; s++) {
        const segmentDef *e = &o->segments[s];
        int f1 = faceOf(e->face1), f2 = faceOf(e->face2);
        // Skips edges without two faces in the mesh, and those whose faces are both reached or
        // both not.
        if (f1 < 0 || f2 < 0 || reached[f1] == reached[f2]) continue;
        face3dDef *m = &o->faces[reached[f1] ? f1 : f2], *u = &o->faces[reached[f1] ? f2 : f1];
        int pm = corner(m, e->p1), pu = corner(u, e->p1);
        if (pm >= 0 && pu >= 0) {
          // Neighbours agree when they run along the shared edge in opposite directions. Take m =
          // {0, 1, 2} and edge 0-1: m goes forward, so u = {0, 1, 3} has 1 right after 0, runs the
          // same way and is flipped, while u = {1, 0, 3} has 3 there and stays.
          bool forward = m->points[(pm + 1) % m->nbPoints] == e->p2;
          // Adding nbPoints before taking 1 away keeps the index from becoming -1 at corner 0.
          int next = forward ? (pu + 1) % u->nbPoints : (pu + u->nbPoints - 1) % u->nbPoints;
          if (u->points[next] == e->p2) obj3dFlipFace(u);
        }
        // The face counts as reached even when a corner was not found and nothing was compared;
        // otherwise the same edge would be picked again without end.
        reached[u - o->faces] = 1;
        grown = true;
      }
    }
  }
  for (int f = 0; f < o->nbFaces; f++) o->faces[f].level = 1;
}

// Triangles over a few vertices with random windings: edges shared by
// three faces and more, loops that cannot all agree, faces naming a vertex
// twice.
obj3dDef *triangleSoup(unsigned seed, int vertices, int faces) {
  // The generator gives the same sequence for the same seed, so two calls with equal arguments
  // build identical meshes, which the comparison of the two fixes relies on.
  std::mt19937 random(seed);
  std::vector<vector3d> points;
  for (int v = 0; v < vertices; v++) points.push_back({float(v % 5), float(v / 5), float(v % 3)});
  std::vector<std::vector<int>> corners;
  for (int f = 0; f < faces; f++) {
    int a = int(random() % vertices), b = int(random() % vertices), c = int(random() % vertices);
    // Here c follows from a + b, so (a, b) and (b, a) give the same three vertices: with 12
    // vertices, 3 and 5 give 9. When b is the last vertex, c equals a.
    if (random() % 8) c = (a + 1 + b) % vertices;  // mostly shared edges
    corners.push_back({a, b, c});
  }
  return withEdges(meshOf(points, corners));
}

// A closed strip of an odd number of triangles, each turned as a strip's
// are: one place along it must stay unlike its neighbour.
obj3dDef *oddBand(int n) {
  std::vector<vector3d> points;
  std::vector<std::vector<int>> corners;
  for (int i = 0; i < n; i++) {
    points.push_back({cosf(float(i)), sinf(float(i)), float(i % 2)});
    int a = i, b = (i + 1) % n, c = (i + 2) % n;
    // Swapping two corners of the odd triangles makes neighbours agree: {0, 1, 2} runs 1 to 2 and
    // {2, 1, 3} runs 2 to 1. With n = 9 the last triangle {8, 0, 1} meets {0, 1, 2} at the seam,
    // and both run 0 to 1.
    corners.push_back(i % 2 ? std::vector<int>{b, a, c} : std::vector<int>{a, b, c});
  }
  return withEdges(meshOf(points, corners));
}

TEST_F(MeshObject, FixingNormalsTurnsTheFacesTheEdgeScanTurns) {
  struct Case {
    const char *name;
    obj3dDef *(*make)();
  };
  const Case cases[] = {
      {"odd band", [] { return oddBand(9); }},
      {"long odd band", [] { return oddBand(301); }},
      {"soup", [] { return triangleSoup(1, 12, 60); }},
      {"sparse soup", [] { return triangleSoup(2, 40, 50); }},
      {"dense soup", [] { return triangleSoup(3, 6, 200); }},
      {"one face",
       [] {
         return withEdges(meshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}));
       }},
      {"edge naming a face elsewhere",
       [] {
         obj3dDef *o = triangleSoup(4, 10, 40);
         // Edges with a null face or a face past the array's end must join nothing, in the fix as
         // in the scan.
         for (int s = 0; s < o->nbSegments; s += 3) o->segments[s].face2 = nullptr;
         for (int s = 1; s < o->nbSegments; s += 5) o->segments[s].face1 = o->faces + o->nbFaces;
         return o;
       }},
  };
  for (const Case &c : cases) {
    // Two separate but equal meshes, since each fix changes its mesh in place.
    obj3dDef *fast = c.make(), *slow = c.make();
    for (int f = 1; f < fast->nbFaces; f += 4) {
      obj3dFlipFace(&fast->faces[f]);
      obj3dFlipFace(&slow->faces[f]);
    }
    // A fix that took an old level of 1 to mean already reached would turn nothing.
    for (int f = 0; f < fast->nbFaces; f++) fast->faces[f].level = 1;  // as an earlier fix leaves them
    obj3dFixNormals(fast);
    fixNormalsByScanning(slow);
    for (int f = 0; f < fast->nbFaces; f++) {
      // Comparing the exact corner lists demands the same choice of flipped faces, which matters
      // for meshes that have no consistent orientation.
      ASSERT_EQ(cornersOf(fast, f), cornersOf(slow, f)) << c.name << ", face " << f;
      EXPECT_EQ(fast->faces[f].level, 1) << c.name;
      EXPECT_EQ(fast->faces[f].normal.local.z, slow->faces[f].normal.local.z) << c.name;
    }
    freeObj3d(fast);
    freeObj3d(slow);
  }
}

TEST_F(MeshObject, FixingASphereWithEveryseventhFaceFlipped) {
  obj3dDef *o = withEdges(uvSphere(1, 40, 40));
  // Starts at 3, so face 0, the reference for the whole sphere, stays outward.
  for (int f = 3; f < o->nbFaces; f += 7) obj3dFlipFace(&o->faces[f]);
  obj3dFixNormals(o);
  EXPECT_TRUE(topologyOf(o).oriented);
  EXPECT_EQ(o->faces[0].points[0], 0) << "the first face keeps its orientation";
  EXPECT_GT(o->faces[0].normal.local.z, 0);
  freeObj3d(o);
  obj3dDef *bare = unitCube();
  obj3dFixNormals(bare);  // no edges: every face is its own seed
  EXPECT_EQ(cornersOf(bare, 0), (std::vector<int>{0, 2, 3, 1}));
  obj3dFixNormals(nullptr);
  freeObj3d(bare);
}

}  // namespace
