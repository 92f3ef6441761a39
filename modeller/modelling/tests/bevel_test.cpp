// Vertex and edge bevels on cubes, grids and an octahedron: the cap, the
// faces around it, the slide of the moving-vertex array, the refusals, and
// bevelled cubes that admesh finds closed with the volume the cut leaves.
#include <math.h>
#include <string.h>

#include <algorithm>
#include <set>

#include "3dbevel.h"
#include "memreport.h"
#include "shapetest.h"

namespace {

using Bevel = ModellingTest;

// The positions of the moved vertices, in entry order.
std::vector<vector3d> movedTo(const obj3dDef *o, const linearVertexMoveArrayDef *moves) {
  std::vector<vector3d> out;
  for (int i = 0; i < moves->nbMoves; i++) out.push_back(o->points[moves->moves[i].vertex].local);
  return out;
}

// Each expected point is among the got ones.
void expectSamePoints(const std::vector<vector3d> &got, const std::vector<vector3d> &expected) {
  ASSERT_EQ(got.size(), expected.size());
  for (const vector3d &e : expected) {
    bool found = false;
    for (const vector3d &g : got) found = found || near3(g, e);
    EXPECT_TRUE(found) << "(" << e.x << ", " << e.y << ", " << e.z << ") missing";
  }
}

void expectPointsInOrder(const std::vector<vector3d> &got, const std::vector<vector3d> &expected) {
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); i++)
    EXPECT_TRUE(near3(got[i], expected[i])) << i << ": (" << got[i].x << ", " << got[i].y << ", " << got[i].z << ")";
}

std::vector<int> cornerCounts(const obj3dDef *o) {
  std::vector<int> counts;
  for (int f = 0; f < o->nbFaces; f++) counts.push_back(o->faces[f].nbPoints);
  std::sort(counts.begin(), counts.end());
  return counts;
}

void expectSoundSolid(const obj3dDef *o) {
  Topology t = topologyOf(o);
  EXPECT_TRUE(t.closed);
  EXPECT_TRUE(t.oriented);
  EXPECT_EQ(t.euler(), 2);
  EXPECT_EQ(t.vertices, o->nbPoints) << "every vertex in use";
  EXPECT_EQ(edgeProblems(o), "");
}

TEST_F(Bevel, ACubeCornerBecomesATriangleThroughTheMiddlesOfItsEdges) {
  // the ring runs round the faces' winding from the first candidate it can
  // start from; the cap follows face 5, the last replaced, and copies it as
  // the highest face using the corner; the new vertices copy its record
  struct Case {
    int corner;
    std::vector<vector3d> middles, ends;
  } cases[] = {
      {7, {{1, 1, 0.5f}, {1, 0.5f, 1}, {0.5f, 1, 1}}, {{1, 1, 0}, {1, 0, 1}, {0, 1, 1}}},
      {1, {{1, 0, 0.5f}, {1, 0.5f, 0}, {0.5f, 0, 0}}, {{1, 0, 1}, {1, 1, 0}, {0, 0, 0}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.corner);
    obj3dDef *o = withEdges(unitCube());
    o->points[c.corner].weight = 7;
    o->faces[5].red = 9;
    linearVertexMoveArrayDef *moves = obj3dBevelVertex(o, c.corner);
    ASSERT_NE(moves, nullptr);
    EXPECT_EQ(o->nbPoints, 10);
    EXPECT_EQ(o->nbFaces, 7);
    EXPECT_EQ(cornerCounts(o), (std::vector<int>{3, 4, 4, 4, 5, 5, 5}));
    EXPECT_EQ(o->faces[6].nbPoints, 3);
    EXPECT_EQ(o->faces[6].red, 9);
    ASSERT_EQ(moves->nbMoves, 3);
    for (int i = 0; i < 3; i++) {
      EXPECT_EQ(moves->moves[i].vertex, 7 + i) << "indexes lowered past the removed corner";
      EXPECT_EQ(o->points[7 + i].weight, 7) << i;
    }
    expectPointsInOrder(movedTo(o, moves), c.middles);
    linearVertexMoveArrayProceed(moves, 1);
    expectPointsInOrder(movedTo(o, moves), c.ends);
    linearVertexMoveArrayProceed(moves, 0.5f);
    expectSoundSolid(o);
    freeLinearVertexMoveArray(moves);
    freeObj3d(o);
  }
}

TEST_F(Bevel, ACubeEdgeBecomesAQuadrangleAndTurnsTwoSidesIntoPentagons) {
  // The top front edge, from (0, 0, 1) to (1, 0, 1) times the height, of
  // the unit cube, of a box twice as tall, where the edges down the front
  // reach only as deep as the top's at factor 1, half their length, and of
  // a cube with its bottom right corners raised by half, where the first
  // edge of the ring is the shortest and the others reach only as deep. The
  // ring runs from corner 1 round the faces' winding; the cap follows face
  // 1, the lowest replaced, and copies face 5, the first gathered.
  struct Case {
    float height, raised;
    std::vector<vector3d> half, whole;
  } cases[] = {
      {1, 0, {{1, 0, 0.5f}, {0, 0, 0.5f}, {0, 0.5f, 1}, {1, 0.5f, 1}}, {{1, 0, 0}, {0, 0, 0}, {0, 1, 1}, {1, 1, 1}}},
      {2, 0, {{1, 0, 1.5f}, {0, 0, 1.5f}, {0, 0.5f, 2}, {1, 0.5f, 2}}, {{1, 0, 1}, {0, 0, 1}, {0, 1, 2}, {1, 1, 2}}},
      {1,
       0.5f,
       {{1, 0, 0.75f}, {0, 0, 0.75f}, {0, 0.25f, 1}, {1, 0.25f, 1}},
       {{1, 0, 0.5f}, {0, 0, 0.5f}, {0, 0.5f, 1}, {1, 0.5f, 1}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.height + c.raised);
    obj3dDef *o = unitCube();
    for (int v = 0; v < o->nbPoints; v++) o->points[v].local.z *= c.height;
    o->points[1].local.z += c.raised;
    o->points[3].local.z += c.raised;
    initObj3d(o);
    withEdges(o);
    o->points[4].weight = 4;
    o->points[5].weight = 5;
    o->faces[5].red = 9;
    linearVertexMoveArrayDef *moves = obj3dBevelEdge(o, 4, 5);
    ASSERT_NE(moves, nullptr);
    EXPECT_EQ(o->nbPoints, 10);
    EXPECT_EQ(o->nbFaces, 7);
    EXPECT_EQ(cornerCounts(o), (std::vector<int>{4, 4, 4, 4, 4, 5, 5}));
    for (int k = 0; k < o->faces[2].nbPoints; k++) EXPECT_GE(o->faces[2].points[k], 6) << "a cap corner";
    EXPECT_EQ(o->faces[2].red, 9);
    ASSERT_EQ(moves->nbMoves, 4);
    const int owners[4] = {5, 4, 4, 5};
    for (int i = 0; i < 4; i++) EXPECT_EQ(o->points[moves->moves[i].vertex].weight, owners[i]) << i;
    expectPointsInOrder(movedTo(o, moves), c.half);
    linearVertexMoveArrayProceed(moves, 1);
    expectPointsInOrder(movedTo(o, moves), c.whole);
    linearVertexMoveArrayProceed(moves, 0.5f);
    expectSoundSolid(o);
    freeLinearVertexMoveArray(moves);
    freeObj3d(o);
  }
  // the edge found in either direction, the first of the list too (3-7)
  obj3dDef *o = withEdges(unitCube());
  ASSERT_EQ(o->segments[0].p1 + o->segments[0].p2, 10);
  linearVertexMoveArrayDef *moves = obj3dBevelEdge(o, 7, 3);
  EXPECT_NE(moves, nullptr);
  if (moves) freeLinearVertexMoveArray(moves);
  freeObj3d(o);
}

TEST_F(Bevel, OnATriangleMeshTheThirdCornersOfTheEdgeTrianglesHaveTwoRingEntries) {
  obj3dDef *o = withEdges(octahedron());
  // edge +x (0) to +z (4); its triangles' third corners are +y (2) and -y (3)
  linearVertexMoveArrayDef *moves = obj3dBevelEdge(o, 0, 4);
  ASSERT_NE(moves, nullptr);
  EXPECT_EQ(moves->nbMoves, 6) << "valence 4 at both ends: 3 + 3 entries";
  int twice = 0;
  for (int i = 0; i < moves->nbMoves; i++) {
    vector3d far;
    vectorAdd(&far, &moves->moves[i].origin.local, &moves->moves[i].direction.local);
    twice += fabsf(fabsf(far.y) - 1) < 1e-4f && fabsf(far.x) < 1e-4f && fabsf(far.z) < 1e-4f;
  }
  EXPECT_EQ(twice, 4) << "+y and -y each reached from both ends";
  for (int f = 0; f < o->nbFaces; f++) {
    std::vector<int> c = cornersOf(o, f);
    std::set<int> distinct(c.begin(), c.end());
    EXPECT_EQ(distinct.size(), c.size()) << "face " << f;
  }
  expectSoundSolid(o);
  freeLinearVertexMoveArray(moves);
  freeObj3d(o);
}

// 2 x 2 unit quadrangles in z = 0, vertex 3 r + c at (c, r).
obj3dDef *grid2x2() {
  std::vector<vector3d> p;
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 3; c++) p.push_back({float(c), float(r), 0});
  return withEdges(meshOf(p, {{0, 1, 4, 3}, {1, 2, 5, 4}, {3, 4, 7, 6}, {4, 5, 8, 7}}));
}

TEST_F(Bevel, ABorderVertexOfAGridOpensItsFanFromWhereItBegins) {
  obj3dDef *o = grid2x2();
  linearVertexMoveArrayDef *moves = obj3dBevelVertex(o, 1);
  ASSERT_NE(moves, nullptr);
  EXPECT_EQ(moves->nbMoves, 3);
  EXPECT_EQ(o->nbFaces, 5);
  EXPECT_EQ(o->faces[2].nbPoints, 3) << "the cap follows the last face";
  expectPointsInOrder(movedTo(o, moves), {{0.5f, 0, 0}, {1, 0.5f, 0}, {1.5f, 0, 0}});
  EXPECT_EQ(edgeProblems(o), "");
  EXPECT_TRUE(consistentlyOriented(o));
  freeLinearVertexMoveArray(moves);
  freeObj3d(o);
}

TEST_F(Bevel, OnAFlatSurfaceAnEdgeBevelSlidesAlongWholeEdges) {
  // every far end lies level with the edge: no depth to scale to
  std::vector<vector3d> p;
  std::vector<std::vector<int>> f;
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < 4; c++) p.push_back({float(c), float(r), 0});
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 3; c++) f.push_back({4 * r + c, 4 * r + c + 1, 4 * r + c + 5, 4 * r + c + 4});
  obj3dDef *o = withEdges(meshOf(p, f));
  linearVertexMoveArrayDef *moves = obj3dBevelEdge(o, 5, 6);
  ASSERT_NE(moves, nullptr);
  ASSERT_EQ(moves->nbMoves, 6);
  linearVertexMoveArrayProceed(moves, 1);
  expectSamePoints(movedTo(o, moves), {{1, 0, 0}, {2, 0, 0}, {1, 2, 0}, {2, 2, 0}, {0, 1, 0}, {3, 1, 0}});
  EXPECT_EQ(edgeProblems(o), "");
  EXPECT_TRUE(consistentlyOriented(o));
  freeLinearVertexMoveArray(moves);
  freeObj3d(o);
}

obj3dDef *lonePiece() { return withEdges(meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}})); }

// Face f holds vertex 4 once more at its end.
obj3dDef *holding4Twice(obj3dDef *o, int f) {
  face3dDef *face = &o->faces[f];
  int *corners = (int *)gMalloc((face->nbPoints + 1) * (int)sizeof(int));
  memcpy(corners, face->points, (size_t)face->nbPoints * sizeof(int));
  corners[face->nbPoints] = 4;
  gFree(face->points);
  face->points = corners;
  face->nbPoints++;
  return o;
}

TEST_F(Bevel, BevelsThatCannotBeMadeLeaveTheMeshAlone) {
  struct Case {
    const char *why;
    obj3dDef *(*mesh)();
    linearVertexMoveArrayDef *(*bevel)(obj3dDef *);
  } cases[] = {
      {"a vertex of one face", grid2x2, [](obj3dDef *o) { return obj3dBevelVertex(o, 0); }},
      {"no such vertex", grid2x2, [](obj3dDef *o) { return obj3dBevelVertex(o, 9); }},
      {"an edge on the border", grid2x2, [](obj3dDef *o) { return obj3dBevelEdge(o, 1, 4); }},
      {"vertices without an edge", grid2x2, [](obj3dDef *o) { return obj3dBevelEdge(o, 0, 4); }},
      {"no edge list", [] { return unitCube(); }, [](obj3dDef *o) { return obj3dBevelEdge(o, 4, 5); }},
      {"one vertex twice", [] { return withEdges(unitCube()); }, [](obj3dDef *o) { return obj3dBevelEdge(o, 4, 4); }},
      {"a vertex no face uses",
       [] {
         return withEdges(meshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 5}}, {{0, 1, 2}}));
       },
       [](obj3dDef *o) { return obj3dBevelVertex(o, 3); }},
      {"a vertex of a lone face", lonePiece, [](obj3dDef *o) { return obj3dBevelVertex(o, 0); }},
      {"an edge of a lone face", lonePiece, [](obj3dDef *o) { return obj3dBevelEdge(o, 0, 1); }},
      // the face would keep the vertex at its other corner
      {"a vertex a face holds twice", [] { return holding4Twice(grid2x2(), 0); },
       [](obj3dDef *o) { return obj3dBevelVertex(o, 4); }},
      {"an end a face holds twice", [] { return withEdges(holding4Twice(unitCube(), 4)); },
       [](obj3dDef *o) { return obj3dBevelEdge(o, 4, 5); }},
  };
  // nor keep a block of their own once the caller has freed the mesh
  std::string report = trackedReportDuring([&] {
    for (const Case &c : cases) {
      obj3dDef *o = c.mesh();
      obj3dDef *before = dupObj3d(o);
      EXPECT_EQ(c.bevel(o), nullptr) << c.why;
      EXPECT_EQ(o->nbPoints, before->nbPoints) << c.why;
      EXPECT_EQ(o->nbFaces, before->nbFaces) << c.why;
      for (int f = 0; f < o->nbFaces; f++) EXPECT_EQ(cornersOf(o, f), cornersOf(before, f)) << c.why;
      freeObj3d(before);
      freeObj3d(o);
    }
  });
  EXPECT_NE(report.find("=> 0 blocks"), std::string::npos) << report;
  EXPECT_EQ(obj3dBevelVertex(nullptr, 0), nullptr);
  EXPECT_EQ(obj3dBevelEdge(nullptr, 0, 1), nullptr);
}

// Every face of the cube smooth and textured: texture 0, positions
// (10 v, 100 v) of its vertices v.
obj3dDef *dressedCube() {
  obj3dDef *o = withEdges(unitCube());
  phongObj3d(o, 91);
  for (int f = 0; f < o->nbFaces; f++) {
    face3dDef *face = &o->faces[f];
    face->texture = 0;
    face->texturePos = (texturePosDef *)gMalloc((int)sizeof(texturePosDef) * face->nbPoints);
    for (int k = 0; k < face->nbPoints; k++) face->texturePos[k] = {10 * face->points[k], 100 * face->points[k]};
  }
  return o;
}

TEST_F(Bevel, SmoothTexturedFacesGetArraysForTheirNewCorners) {
  for (bool edge : {false, true}) {
    SCOPED_TRACE(edge ? "edge" : "vertex");
    obj3dDef *o = dressedCube();
    int normals = o->nbNormals;
    linearVertexMoveArrayDef *moves = edge ? obj3dBevelEdge(o, 4, 5) : obj3dBevelVertex(o, 0);
    ASSERT_NE(moves, nullptr);
    for (int f = 0; f < o->nbFaces; f++) {
      const face3dDef &face = o->faces[f];
      ASSERT_NE(face.normals, nullptr);
      ASSERT_NE(face.texturePos, nullptr);
      // the arrays run the whole outline: read every entry
      for (int k = 0; k < face.nbPoints; k++) {
        EXPECT_GE(face.normals[k], 0);
        EXPECT_LT(face.normals[k], normals);
        EXPECT_GE(face.texturePos[k].u, 0);
      }
    }
    freeLinearVertexMoveArray(moves);
    freeObj3d(o);
  }
  // a corner half way along the cube edge 0-1 takes the middle of its ends' positions
  obj3dDef *o = dressedCube();
  linearVertexMoveArrayDef *moves = obj3dBevelVertex(o, 0);
  int middle = -1;
  for (int i = 0; i < moves->nbMoves; i++)
    if (near3(o->points[moves->moves[i].vertex].local, {0.5f, 0, 0})) middle = moves->moves[i].vertex;
  ASSERT_GE(middle, 0);
  int checked = 0;
  for (int f = 0; f < o->nbFaces; f++)
    for (int k = 0; k < o->faces[f].nbPoints; k++)
      if (o->faces[f].points[k] == middle && o->faces[f].nbPoints != 3) {  // not the cap
        EXPECT_EQ(o->faces[f].texturePos[k].u, 5);
        EXPECT_EQ(o->faces[f].texturePos[k].v, 50);
        checked++;
      }
  EXPECT_EQ(checked, 2);
  freeLinearVertexMoveArray(moves);
  freeObj3d(o);
}

// The volume the unit cube loses when its corners, in index order, are
// bevelled at the given fraction of their edges: an edge to a corner
// bevelled before has only 1 - fraction of its length left to cut.
double cornersCut(double fraction) {
  double lost = 0;
  for (int corner = 0; corner < 8; corner++) {
    double legs = 1;
    for (int bit = 0; bit < 3; bit++) legs *= fraction * ((corner ^ (1 << bit)) < corner ? 1 - fraction : 1);
    lost += legs / 6;
  }
  return lost;
}

TEST_F(Bevel, BevelledCubesAreClosedWithTheFacesAndVolumeTheCutsLeave) {
  REQUIRE_TOOL("admesh", "admesh");
  struct Case {
    const char *name;
    void (*bevel)(obj3dDef *);
    int faces;
    double volume;
  } cases[] = {
      {"every corner at a quarter",
       [](obj3dDef *o) {
         // the original corners stay at the lowest indexes
         for (int corner = 0; corner < 8; corner++) {
           linearVertexMoveArrayDef *moves = obj3dBevelVertex(o, 0);
           ASSERT_NE(moves, nullptr);
           linearVertexMoveArrayProceed(moves, 0.25f);
           freeLinearVertexMoveArray(moves);
         }
       },
       6 + 8, 1 - cornersCut(0.25)},
      {"one edge at half",
       [](obj3dDef *o) {
         linearVertexMoveArrayDef *moves = obj3dBevelEdge(o, 4, 5);
         ASSERT_NE(moves, nullptr);
         freeLinearVertexMoveArray(moves);
       },
       7, 1 - 0.5 * 0.5 / 2},
      {"two opposite edges at a quarter",
       [](obj3dDef *o) {
         for (int pass = 0; pass < 2; pass++) {
           // (0, 0, 1)-(1, 0, 1), then (0, 1, 0)-(1, 1, 0), renumbered
           linearVertexMoveArrayDef *moves = pass == 0 ? obj3dBevelEdge(o, 4, 5) : obj3dBevelEdge(o, 2, 3);
           ASSERT_NE(moves, nullptr);
           linearVertexMoveArrayProceed(moves, 0.25f);
           freeLinearVertexMoveArray(moves);
         }
       },
       8, 1 - 2 * (0.25 * 0.25 / 2)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    obj3dDef *o = withEdges(unitCube());
    c.bevel(o);
    EXPECT_EQ(o->nbFaces, c.faces);
    expectSoundSolid(o);
    AdmeshReport report = admeshReport(o);
    EXPECT_ADMESH_CLOSED_OUTWARDS(report);
    EXPECT_NEAR(report.volume, c.volume, 1e-4) << report.text;
    freeObj3d(o);
  }
}

}  // namespace
