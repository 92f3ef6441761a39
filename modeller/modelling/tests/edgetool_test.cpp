// The edge tools: an edge cut into equal parts, edges extruded into
// two-sided strips, and a mesh opened along a chain of edges with each of
// the three fillings, on cubes, grids and a sphere cut round its equator.
#include <cmath>

#include "3dedge.h"
#include "3dedgetool.h"
#include "memreport.h"
#include "raster.h"
#include "shapetest.h"

namespace {

using EdgeTool = ModellingTest;

listDef *edgeList(const obj3dDef *o, const std::vector<std::pair<int, int>> &pairs) {
  listDef *list = nullptr;
  for (auto it = pairs.rbegin(); it != pairs.rend(); ++it)
    addElem(&list, intToElem(edgeIndex(o, it->first, it->second)));
  return list;
}

// n x n unit quadrangles in z = 0, vertex (n + 1) r + c at (c, r), facing +z;
// face n r + c at (c, r), unless swapped with another.
obj3dDef *grid(int n, const std::vector<std::pair<int, int>> &swaps = {}) {
  std::vector<vector3d> p;
  std::vector<std::vector<int>> f;
  for (int r = 0; r <= n; r++)
    for (int c = 0; c <= n; c++) p.push_back({float(c), float(r), 0});
  for (int r = 0; r < n; r++)
    for (int c = 0; c < n; c++)
      f.push_back({(n + 1) * r + c, (n + 1) * r + c + 1, (n + 1) * (r + 1) + c + 1, (n + 1) * (r + 1) + c});
  for (const auto &s : swaps) std::swap(f[s.first], f[s.second]);
  return withEdges(meshOf(p, f));
}

// --- edge cut ---

TEST_F(EdgeTool, CuttingACubeEdgeInThreeInsertsTwoVerticesInBothFacesInTheirOwnOrder) {
  obj3dDef *o = withEdges(unitCube());
  int s = edgeIndex(o, 0, 1);
  cut3dEgde(o, s, 3);
  ASSERT_EQ(o->nbPoints, 10);
  EXPECT_TRUE(near3(o->points[8].local, {1.0f / 3, 0, 0}));
  EXPECT_TRUE(near3(o->points[9].local, {2.0f / 3, 0, 0}));
  // the -z face runs 1 -> 0, the -y face 0 -> 1
  EXPECT_GE(faceWithCycle(o, {0, 2, 3, 1, 9, 8}), 0);
  EXPECT_GE(faceWithCycle(o, {0, 8, 9, 1, 5, 4}), 0);
  EXPECT_EQ(o->nbSegments, 14);
  EXPECT_EQ(o->segments[s].p1, 0);
  EXPECT_EQ(o->segments[s].p2, 8) << "the cut edge keeps its index and ends at the first new vertex";
  EXPECT_TRUE(near3(o->points[7].local, {1, 1, 1})) << "the old vertices stay";
  EXPECT_EQ(edgeProblems(o), "");
  Topology t = topologyOf(o);
  EXPECT_TRUE(t.closed && t.oriented);
  freeObj3d(o);

  // edge 0, and the most parts allowed
  for (int parts : {2, EDGE_CUT_MAX_PARTS}) {
    o = withEdges(unitCube());
    cut3dEgde(o, 0, parts);
    EXPECT_EQ(o->nbPoints, 8 + parts - 1) << parts;
    EXPECT_EQ(edgeProblems(o), "");
    freeObj3d(o);
  }
  cut3dEgde(nullptr, 0, 2);
}

TEST_F(EdgeTool, ABorderEdgeIsCutInItsOneFace) {
  obj3dDef *o = grid(1);
  cut3dEgde(o, edgeIndex(o, 1, 3), 2);
  EXPECT_EQ(cornersOf(o, 0), (std::vector<int>{0, 1, 4, 3, 2}));
  EXPECT_EQ(edgeProblems(o), "");
  freeObj3d(o);
}

TEST_F(EdgeTool, ACutThatCannotBePlacedChangesNothing) {
  struct {
    const char *why;
    int edge, parts;
  } cases[] = {{"one part", 0, 1},
               {"no such edge", 12, 3},
               {"negative edge", -1, 3},
               {"more parts than allowed", 0, EDGE_CUT_MAX_PARTS + 1}};
  for (const auto &c : cases) {
    obj3dDef *o = withEdges(unitCube());
    cut3dEgde(o, c.edge, c.parts);
    EXPECT_EQ(o->nbPoints, 8) << c.why;
    EXPECT_EQ(o->nbSegments, 12) << c.why;
    EXPECT_EQ(edgeProblems(o), "") << c.why;
    freeObj3d(o);
  }

  // an edge list that does not match the faces: the edge's first face
  // holds its first end without the second beside it, or not at all
  for (bool holdsP : {true, false}) {
    obj3dDef *o = grid(2);
    int s = edgeIndex(o, 0, 1);
    if (holdsP)
      o->segments[s].p2 = 4;
    else
      o->segments[s].face1 = &o->faces[3];
    cut3dEgde(o, s, 2);
    EXPECT_EQ(o->nbPoints, 9) << holdsP;
    EXPECT_EQ(cornersOf(o, 0), (std::vector<int>{0, 1, 4, 3})) << holdsP;
    freeObj3d(o);
  }
}

TEST_F(EdgeTool, SelectedEdgesCutOneAfterTheOtherByTheirIndexesAreAllCut) {
  obj3dDef *o = withEdges(unitCube());
  int first = edgeIndex(o, 0, 1), second = edgeIndex(o, 1, 3);
  cut3dEgde(o, first, 2);
  cut3dEgde(o, second, 2);
  EXPECT_EQ(o->nbPoints, 10);
  EXPECT_TRUE(near3(o->points[8].local, {0.5f, 0, 0}));
  EXPECT_TRUE(near3(o->points[9].local, {1, 0.5f, 0}));
  EXPECT_EQ(edgeProblems(o), "");
  freeObj3d(o);
}

TEST_F(EdgeTool, CutTexturePositionsAreWholeTexelMiddlesKeptInTheMap) {
  rasterDef *raster = newRaster(10, 20, 0), *wideRaster = newRaster(12, 30, 0);
  midmapDef *map = newMidmap(raster, 2), *wide = newMidmap(wideRaster, 2);
  struct {
    midmapDef *map;
    texturePosDef expected;
    int middleU;
  } cases[] = {{map, {9, 19}, 9}, {nullptr, {25, 23}, 12}, {wide, {11, 23}, 11}};  // a missing map clamps nothing
  for (const auto &c : cases) {
    obj3dDef *o = grid(1);
    o->nbTextures = 1;
    o->textures = (midmapDef **)gMalloc(sizeof(midmapDef *));
    o->textures[0] = c.map;
    face3dDef *face = &o->faces[0];
    face->texture = 0;
    face->texturePos = (texturePosDef *)gMalloc(4 * (int)sizeof(texturePosDef));
    texturePosDef corners[4] = {{0, 0}, {25, -3}, {25, 49}, {0, 49}};
    memcpy(face->texturePos, corners, sizeof corners);
    cut3dEgde(o, edgeIndex(o, 1, 3), 2);
    cut3dEgde(o, edgeIndex(o, 0, 1), 2);
    // corners 0, 5 (cut of 0-1), 1, 4 (cut of 1-3), 3, 2
    ASSERT_EQ(cornersOf(o, 0), (std::vector<int>{0, 5, 1, 4, 3, 2}));
    EXPECT_EQ(face->texturePos[3].u, c.expected.u);
    EXPECT_EQ(face->texturePos[3].v, c.expected.v);
    EXPECT_EQ(face->texturePos[1].u, c.middleU) << "12 in a map 12 wide is its last texel";
    EXPECT_EQ(face->texturePos[1].v, 0) << "-3 / 2 truncates to -1, kept at 0";
    freeObj3d(o);
  }
  freeMidmap(map);
  freeRaster(raster);
  freeMidmap(wide);
  freeRaster(wideRaster);
}

TEST_F(EdgeTool, SmoothFacesGetNormalsBetweenTheEdgeEnds) {
  obj3dDef *o = withEdges(unitCube());
  phongObj3d(o, 91);
  int normals = o->nbNormals;
  cut3dEgde(o, edgeIndex(o, 0, 1), 2);
  ASSERT_EQ(o->nbNormals, normals + 1);
  int face = faceWithCycle(o, {0, 8, 1, 5, 4});
  ASSERT_GE(face, 0);
  const face3dDef &f = o->faces[face];
  vector3d mean;
  vectorAdd(&mean, &o->normals[f.normals[0]].local, &o->normals[f.normals[2]].local);
  vectorNorm(&mean);
  EXPECT_EQ(f.normals[1], normals);
  EXPECT_TRUE(near3(o->normals[normals].local, {mean.x, mean.y, mean.z}));
  freeObj3d(o);

  // in four parts, with one normal for the whole cube: the old normal
  // stays, the new ones follow the new vertices
  o = withEdges(unitCube());
  o->nbNormals = 1;
  o->normals = (point3dDef *)gMalloc((int)sizeof(point3dDef));
  memset(o->normals, 0, sizeof(point3dDef));
  o->normals[0].local = {0, 0, 1};
  for (int k = 0; k < 6; k++) {
    o->faces[k].normals = (int *)gMalloc(4 * (int)sizeof(int));
    memset(o->faces[k].normals, 0, 4 * sizeof(int));
  }
  cut3dEgde(o, edgeIndex(o, 0, 1), 4);
  ASSERT_EQ(o->nbNormals, 4);
  EXPECT_EQ(o->normals[0].local.z, 1);
  face = faceWithCycle(o, {0, 8, 9, 10, 1, 5, 4});
  ASSERT_GE(face, 0);
  EXPECT_EQ(std::vector<int>(o->faces[face].normals, o->faces[face].normals + 7),
            (std::vector<int>{0, 1, 2, 3, 0, 0, 0}));
  EXPECT_EQ(edgeProblems(o), "");
  freeObj3d(o);

  // only the edge's second face is smooth: it gives the normals
  o = withEdges(unitCube());
  phongObj3d(o, 91);
  normals = o->nbNormals;
  int s = edgeIndex(o, 0, 1);
  face3dDef *first = o->segments[s].face1;
  gFree(first->normals);
  first->normals = nullptr;
  cut3dEgde(o, s, 2);
  EXPECT_EQ(o->nbNormals, normals + 1);
  face = faceWithCycle(o, {0, 8, 1, 5, 4});
  ASSERT_GE(face, 0);
  EXPECT_EQ(o->faces[face].normals[1], normals);
  freeObj3d(o);
}

// --- edge extrusion ---

TEST_F(EdgeTool, OneExtrudedEdgeGrowsATwoSidedQuadrangleAlongTheMeanNormal) {
  obj3dDef *o = withEdges(unitCube());
  listDef *edges = edgeList(o, {{0, 1}});
  linearVertexMoveArrayDef *moves = edge3dExtrude(o, edges, 1.0f, 1);
  ASSERT_NE(moves, nullptr);
  EXPECT_EQ(moves->factor, 0);
  EXPECT_EQ(o->nbPoints, 12);
  EXPECT_EQ(o->nbFaces, 8);
  EXPECT_EQ(o->nbSegments, 16);
  EXPECT_EQ(moves->nbMoves, 4);
  // vertex 1 was met last, so its column comes first
  EXPECT_EQ(cornersOf(o, 6), (std::vector<int>{10, 11, 9, 8}));
  EXPECT_EQ(cornersOf(o, 7), (std::vector<int>{10, 8, 9, 11}));
  EXPECT_EQ(edgeProblems(o), "") << "both sides of the strip name its edges";
  linearVertexMoveArrayProceed(moves, 0);
  for (int v = 8; v < 12; v++) EXPECT_TRUE(near3(o->points[v].local, {v < 10 ? 1.0f : 0.0f, 0, 0})) << v;
  linearVertexMoveArrayProceed(moves, 1);
  float third = 1 / sqrtf(3);
  EXPECT_TRUE(near3(o->points[11].local, {-third, -third, -third})) << "faces -z, -y, -x at vertex 0";
  EXPECT_TRUE(near3(o->points[9].local, {1 + third, -third, -third}));
  freeLinearVertexMoveArray(moves);
  freeList(&edges);
  freeObj3d(o);

  // steps of 0 count as 1; a lone square's face stays in the new array
  o = grid(1);
  edges = edgeList(o, {{0, 1}});
  moves = edge3dExtrude(o, edges, 1.0f, 0);
  ASSERT_NE(moves, nullptr);
  EXPECT_EQ(moves->nbMoves, 4);
  ASSERT_EQ(o->nbFaces, 3);
  EXPECT_EQ(cornersOf(o, 0), (std::vector<int>{0, 1, 3, 2}));
  EXPECT_EQ(edgeProblems(o), "");
  freeLinearVertexMoveArray(moves);
  freeList(&edges);
  freeObj3d(o);
}

TEST_F(EdgeTool, EdgesSharingAVertexShareItsColumn) {
  obj3dDef *o = grid(2);
  listDef *edges = edgeList(o, {{3, 4}, {4, 5}});
  linearVertexMoveArrayDef *moves = edge3dExtrude(o, edges, 1.0f, 3);
  ASSERT_NE(moves, nullptr);
  EXPECT_EQ(moves->nbMoves, 12) << "three columns of four";
  EXPECT_EQ(o->nbFaces, 4 + 2 * 3 * 2);
  std::set<int> used;
  for (int f = 4; f < o->nbFaces; f++)
    for (int c : cornersOf(o, f)) used.insert(c);
  EXPECT_EQ(used.size(), 12u);
  // as made, each face spans one step of two columns: two places, two
  // heights a third apart, and faces along y
  for (int f = 4; f < o->nbFaces; f++) {
    std::set<std::pair<float, float>> places;
    std::set<float> heights;
    for (int c : cornersOf(o, f)) {
      places.insert({o->points[c].local.x, o->points[c].local.y});
      heights.insert(o->points[c].local.z);
    }
    ASSERT_EQ(places.size(), 2u) << f;
    EXPECT_EQ(places.rbegin()->first - places.begin()->first, 1) << "the columns of one edge's ends, face " << f;
    ASSERT_EQ(heights.size(), 2u) << f;
    EXPECT_NEAR(*heights.rbegin() - *heights.begin(), 1.0f / 3, 1e-6) << f;
    EXPECT_EQ(fabsf(o->faces[f].normal.local.y), 1) << f;
  }
  for (int v = 0; v < 9; v++) EXPECT_EQ(o->points[v].local.z, 0) << "the grid stays";
  linearVertexMoveArrayProceed(moves, 1);
  for (int k = 0; k < 12; k++) {
    const linearVertexMoveDef &m = moves->moves[k];
    EXPECT_NEAR(o->points[m.vertex].local.z, (k % 4) / 3.0f, 1e-6) << "a flat grid lifts along +z";
  }
  EXPECT_EQ(edgeProblems(o), "");
  freeLinearVertexMoveArray(moves);
  freeList(&edges);
  freeObj3d(o);
}

TEST_F(EdgeTool, TheFirstVertexMetIsMetOnce) {
  obj3dDef *o = grid(2);
  listDef *edges = edgeList(o, {{3, 4}, {0, 3}});
  linearVertexMoveArrayDef *moves = edge3dExtrude(o, edges, 1.0f, 1);
  ASSERT_NE(moves, nullptr);
  EXPECT_EQ(moves->nbMoves, 6) << "three columns of two";
  EXPECT_EQ(edgeProblems(o), "");
  freeLinearVertexMoveArray(moves);
  freeList(&edges);
  freeObj3d(o);
}

TEST_F(EdgeTool, AnExtrusionTooBigForMemoryIsRefusedAndChangesNothing) {
  // 63,001 columns of 1,025 vertices would pass what one block can hold
  obj3dDef *o = grid(250);
  listDef *edges = nullptr;
  for (int s = o->nbSegments - 1; s >= 0; s--) addElem(&edges, intToElem(s));
  int vertices = o->nbPoints, faces = o->nbFaces;
  EXPECT_EQ(edge3dExtrude(o, edges, 1, EDGE_EXTRUDE_MAX_STEPS), nullptr);
  EXPECT_EQ(o->nbPoints, vertices);
  EXPECT_EQ(o->nbFaces, faces);
  freeList(&edges);
  freeObj3d(o);
}

TEST_F(EdgeTool, ExtrusionNeedsAMeshAndAList) {
  obj3dDef *o = withEdges(unitCube());
  listDef *edges = edgeList(o, {{0, 1}});
  EXPECT_EQ(edge3dExtrude(nullptr, edges, 1, 1), nullptr);
  EXPECT_EQ(edge3dExtrude(o, nullptr, 1, 1), nullptr);
  EXPECT_EQ(o->nbPoints, 8);
  freeList(&edges);
  freeObj3d(o);
}

// --- opening along a chain ---

TEST_F(EdgeTool, EdgesThatTouchNoOtherSelectedEdgeDoNotQualify) {
  obj3dDef *o = grid(3);
  for (auto pairs : {std::vector<std::pair<int, int>>{{5, 6}}, {{5, 6}, {9, 10}}, {{0, 1}, {1, 2}}}) {
    listDef *edges = edgeList(o, pairs);
    EXPECT_EQ(edge3dListToFace(o, edges, EDGE_OPEN_DOUBLE), nullptr);
    freeList(&edges);
  }
  EXPECT_EQ(o->nbPoints, 16);
  EXPECT_EQ(o->nbFaces, 9);
  EXPECT_EQ(edge3dListToFace(nullptr, nullptr, 0), nullptr);
  // one inner edge listed twice, or with indexes of no edge, is still alone
  listDef *twice = edgeList(o, {{5, 6}, {5, 6}});
  addElem(&twice, intToElem(-1));
  addElem(&twice, intToElem(o->nbSegments));
  EXPECT_EQ(edge3dListToFace(o, twice, EDGE_OPEN_DOUBLE), nullptr);
  EXPECT_EQ(edge3dListToFace(nullptr, twice, EDGE_OPEN_DOUBLE), nullptr);
  freeList(&twice);
  EXPECT_EQ(o->nbPoints, 16);
  EXPECT_EQ(o->nbFaces, 9);
  freeObj3d(o);
}

// A chain round the first face's inner corner (the edges 1-5 and 5-4 of a
// 3 x 3 grid, both bordering face 0) opens like any other.
TEST_F(EdgeTool, AChainAlongTheFirstFaceOpens) {
  obj3dDef *o = grid(3);
  listDef *edges = edgeList(o, {{1, 5}, {5, 4}});
  linearVertexMoveArrayDef *moves = edge3dListToFace(o, edges, EDGE_OPEN_HOLE);
  ASSERT_NE(moves, nullptr);
  EXPECT_EQ(moves->nbMoves, 2);
  EXPECT_EQ(o->nbPoints, 18);
  freeLinearVertexMoveArray(moves);
  freeList(&edges);
  freeObj3d(o);
}

TEST_F(EdgeTool, EveryWayOutOfTheToolsLeavesOnlyWhatTheCallerOwns) {
  // refused, passed over and finished alike: once the caller has freed the
  // mesh, the lists and the moves, no block of the tracked allocator is left
  std::string report = trackedReportDuring([] {
    obj3dDef *huge = grid(250);
    listDef *all = nullptr;
    for (int s = huge->nbSegments - 1; s >= 0; s--) addElem(&all, intToElem(s));
    EXPECT_EQ(edge3dExtrude(huge, all, 1, EDGE_EXTRUDE_MAX_STEPS), nullptr);
    freeList(&all);
    freeObj3d(huge);
    for (int mode : {EDGE_OPEN_TRIPLE, EDGE_OPEN_DOUBLE, -1}) {
      obj3dDef *o = grid(3);
      listDef *alone = edgeList(o, {{5, 6}}), *chain = edgeList(o, {{1, 5}, {5, 4}});
      EXPECT_EQ(edge3dListToFace(o, alone, EDGE_OPEN_DOUBLE), nullptr);
      // -1 extrudes instead
      linearVertexMoveArrayDef *moves = mode >= 0 ? edge3dListToFace(o, chain, mode) : edge3dExtrude(o, chain, 1, 2);
      EXPECT_NE(moves, nullptr) << mode;
      freeLinearVertexMoveArray(moves);
      freeList(&alone);
      freeList(&chain);
      freeObj3d(o);
    }
  });
  EXPECT_NE(report.find("=> 0 blocks"), std::string::npos) << report;
}

// A chain a-b-c through the middle of a 4 x 4 grid: a = 11, b = 12, c = 13.
// The faces round b are 5 and 6 below the chain, 9 and 10 above; b's first
// side is the one of its last face, and an edge's first face is its
// earlier one. Renumbered, an edge's first face lies on b's first side:
// for the edge a-b (b its second end) when 9 and 10 become 0 and 15, for
// the edge b-c (b its first end) when 10 and 9 do.
struct Opening {
  int mode;
  int faces;  // added
  int borders;
  std::vector<std::pair<int, int>> swaps;
};

TEST_F(EdgeTool, AChainOpensIntoASlitOrIsBridgedByOneOrTwoFacesPerEdge) {
  const Opening cases[] = {{EDGE_OPEN_HOLE, 0, 16 + 4, {}},
                           {EDGE_OPEN_DOUBLE, 2, 16, {}},
                           {EDGE_OPEN_TRIPLE, 4, 16, {}},
                           {EDGE_OPEN_DOUBLE, 2, 16, {{9, 0}, {10, 15}}},
                           {EDGE_OPEN_DOUBLE, 2, 16, {{10, 0}, {9, 15}}}};
  for (const Opening &c : cases) {
    SCOPED_TRACE(c.mode);
    SCOPED_TRACE(c.swaps.empty() ? "faces in order" : "faces renumbered");
    obj3dDef *o = grid(4, c.swaps);
    listDef *edges = edgeList(o, {{11, 12}, {12, 13}});
    linearVertexMoveArrayDef *moves = edge3dListToFace(o, edges, c.mode);
    ASSERT_NE(moves, nullptr);
    EXPECT_EQ(o->nbPoints, 27) << "b has a copy on each side; a and c stay";
    EXPECT_EQ(o->nbFaces, 16 + c.faces);
    ASSERT_EQ(moves->nbMoves, 2);
    linearVertexMoveArrayProceed(moves, 0);
    for (int k = 0; k < 2; k++) EXPECT_TRUE(near3(o->points[moves->moves[k].vertex].local, {2, 2, 0}));
    linearVertexMoveArrayProceed(moves, 0.25f);
    std::set<float> ys;
    for (int k = 0; k < 2; k++) {
      const vector3d &p = o->points[moves->moves[k].vertex].local;
      EXPECT_NEAR(p.x, 2, 1e-6);
      ys.insert(p.y);
    }
    EXPECT_EQ(ys, (std::set<float>{1.75f, 2.25f})) << "each copy a quarter unit into its own side";
    EXPECT_EQ(o->points[moves->moves[0].vertex].local.y, 2.25f) << "the first copy on the side of b's last face, above";
    // the faces above the chain use one copy, those below the other
    for (int f = 0; f < 16; f++)
      for (int v : cornersOf(o, f)) EXPECT_NE(v, 12) << "face " << f;
    EXPECT_EQ(edgeProblems(o), "");
    EXPECT_TRUE(consistentlyOriented(o));
    EXPECT_EQ(borderEdges(o), c.borders);
    if (c.mode == EDGE_OPEN_DOUBLE) {
      EXPECT_TRUE(faceWithCycle(o, {11, 25, 12, 26}) >= 0 || faceWithCycle(o, {11, 26, 12, 25}) >= 0);
    }
    if (c.mode == EDGE_OPEN_TRIPLE) {
      EXPECT_GE(edgeIndex(o, 11, 12), 0) << "the chain stays as a middle edge";
      EXPECT_GE(edgeIndex(o, 12, 13), 0);
    }
    freeLinearVertexMoveArray(moves);
    freeList(&edges);
    freeObj3d(o);
  }
}

// On the triangulated 4 x 4 grid a border vertex with two chain edges
// has three sides for two copies: the side of its earliest face keeps the
// vertex. An edge with a face on that side gets no face across its gap
// (mode double adds fewer faces than edges), whichever end of the edge is
// on the border.
struct BorderOpening {
  std::vector<std::pair<int, int>> chain;
  int mode;
  int moves, faces;  // added faces
};

TEST_F(EdgeTool, AChainEndingOnTheBorderOpensWhatItCanAndLeavesTheRestWhole) {
  // border vertex 2 has the inner edges 2-7 and 2-8 (its faces 2, 4, 5);
  // face 2, beside 2-7, keeps it, so only 2-8 is bridged
  const std::vector<std::pair<int, int>> low = {{2, 7}, {2, 8}};
  // border vertex 22 ends the chain 12-17-22-16 (its faces 26, 27, 29);
  // the edge 17-22 has the split vertex 17 below it and face 26 on 22's
  // unsplit side; only 12-17 is bridged
  const std::vector<std::pair<int, int>> high = {{12, 17}, {17, 22}, {22, 16}};
  const BorderOpening cases[] = {{low, EDGE_OPEN_DOUBLE, 2, 1},  {low, EDGE_OPEN_TRIPLE, 2, 2},
                                 {low, EDGE_OPEN_HOLE, 2, 0},    {high, EDGE_OPEN_DOUBLE, 4, 1},
                                 {high, EDGE_OPEN_TRIPLE, 4, 2}, {high, EDGE_OPEN_HOLE, 4, 0}};
  obj3dDef *o = grid(4);
  obj3dTriangulate(o);
  for (const BorderOpening &c : cases) {
    SCOPED_TRACE(testing::Message() << "chain from " << c.chain[0].first << ", mode " << c.mode);
    obj3dDef *copy = dupObj3d(o);
    listDef *edges = edgeList(copy, c.chain);
    linearVertexMoveArrayDef *moves = edge3dListToFace(copy, edges, c.mode);
    ASSERT_NE(moves, nullptr);
    EXPECT_EQ(moves->nbMoves, c.moves);
    EXPECT_EQ(copy->nbFaces, o->nbFaces + c.faces);
    linearVertexMoveArrayProceed(moves, 0.1f);
    for (int k = 0; k < moves->nbMoves; k++) {
      const vector3d &p = copy->points[moves->moves[k].vertex].local;
      EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    }
    EXPECT_EQ(edgeProblems(copy), "");
    EXPECT_TRUE(consistentlyOriented(copy));
    freeLinearVertexMoveArray(moves);
    freeList(&edges);
    freeObj3d(copy);
  }
  freeObj3d(o);
}

// The equator of a sphere of 8 rings (the vertices of ring 4).
std::vector<std::pair<int, int>> equator(int segments) {
  std::vector<std::pair<int, int>> pairs;
  int first = 1 + 3 * segments;
  for (int j = 0; j < segments; j++) pairs.push_back({first + j, first + (j + 1) % segments});
  return pairs;
}

TEST_F(EdgeTool, ALoopRoundASphereSplitsItInTwoOrJoinsTheHalvesByABand) {
  REQUIRE_TOOL("admesh", "admesh");
  for (int mode : {EDGE_OPEN_HOLE, EDGE_OPEN_DOUBLE, EDGE_OPEN_TRIPLE}) {
    SCOPED_TRACE(mode);
    obj3dDef *o = withEdges(uvSphere(1, 8, 16));
    int vertices = o->nbPoints, faces = o->nbFaces;
    listDef *edges = edgeList(o, equator(16));
    linearVertexMoveArrayDef *moves = edge3dListToFace(o, edges, mode);
    ASSERT_NE(moves, nullptr);
    EXPECT_EQ(moves->nbMoves, 32) << "every loop vertex in two";
    EXPECT_EQ(o->nbPoints, vertices + 32);
    EXPECT_EQ(o->nbFaces, faces + (mode == EDGE_OPEN_HOLE ? 0 : mode == EDGE_OPEN_DOUBLE ? 16 : 32));
    linearVertexMoveArrayProceed(moves, 0.1f);
    for (int k = 0; k < 32; k++) {
      const linearVertexMoveDef &m = moves->moves[k];
      float dz = o->points[m.vertex].local.z - m.origin.local.z;
      EXPECT_GT(fabsf(dz), 0.05f) << "the copies move up or down, away from the loop";
    }
    EXPECT_EQ(edgeProblems(o), "");
    if (mode == EDGE_OPEN_HOLE) {
      EXPECT_EQ(borderEdges(o), 32) << "two open halves";
    } else {
      Topology t = topologyOf(o);
      EXPECT_TRUE(t.closed && t.oriented);
      AdmeshReport report = admeshReport(o);
      EXPECT_ADMESH_CLOSED_OUTWARDS(report);
    }
    freeLinearVertexMoveArray(moves);
    freeList(&edges);
    freeObj3d(o);
  }
}

}  // namespace
