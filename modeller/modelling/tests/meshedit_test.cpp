// Faces gaining vertices (centre fan, division, inset, face on an edge) with
// the moving-vertex arrays; face removal, the faces of a vertex, the fan
// around a vertex, objects made from faces and the mesh repair.
#include <string.h>

#include <algorithm>

#include "3dface.h"
#include "meshface.h"
#include "meshtest.h"

namespace {

using FaceEdits = ModellingTest;

// Reads the int stored in each element from head to tail. A null list gives an empty vector, and
// the list is left as it was, so the caller still has to free it.
std::vector<int> listed(listDef *list) {
  std::vector<int> out;
  for (; list; list = list->next) out.push_back(elemToInt(list->element));
  return out;
}

// A list that walks the values in the given order.
listDef *listOf(const std::vector<int> &values) {
  listDef *list = nullptr;
  // addElem puts the new element at the head, so the values go in from last to first and the first
  // value ends up as the head.
  for (auto it = values.rbegin(); it != values.rend(); ++it) addElem(&list, intToElem(*it));
  return list;
}

// The checks are EXPECTs, so one failure still lets the others report. The Euler number is
// vertices minus edges plus faces, which is 2 for the cube and for a cube whose faces were
// subdivided.
void expectClosedAndOriented(const obj3dDef *o, int euler) {
  Topology t = topologyOf(o);
  EXPECT_TRUE(t.closed);
  EXPECT_TRUE(t.oriented);
  EXPECT_EQ(t.euler(), euler);
  EXPECT_EQ(edgeProblems(o), "");
}

// Face 1 of the cube is the top, 4 5 7 6. Replacing it by four triangles gives 6 - 1 + 4 = 9
// faces, 8 + 1 = 9 vertices and 12 + 4 = 16 edges, and 9 - 16 + 9 is again 2.
TEST_F(FaceEdits, TheCentreFanOfACubeFace) {
  obj3dDef *o = withEdges(unitCube());
  splitFaceMiddle(o, 1);
  ASSERT_EQ(o->nbFaces, 9);
  ASSERT_EQ(o->nbPoints, 9);
  const vector3d &c = o->points[8].local;
  // Compared exactly, since the mean of four corners at 0 or 1 has no rounding error in binary
  // floats.
  EXPECT_TRUE(c.x == 0.5f && c.y == 0.5f && c.z == 1);
  // Triangle i runs centre, corner i, corner i + 1, so each keeps the winding of the old face. The
  // last one wraps round to corner 4.
  const std::vector<int> expect[4] = {{8, 4, 5}, {8, 5, 7}, {8, 7, 6}, {8, 6, 4}};
  for (int i = 0; i < 4; i++) EXPECT_EQ(cornersOf(o, 1 + i), expect[i]);
  // The triangles take indexes 1 to 4, so the former face 2 moves up by three to 5.
  EXPECT_EQ(cornersOf(o, 5), (std::vector<int>{0, 1, 5, 4}));
  EXPECT_EQ(o->nbSegments, 16);
  expectClosedAndOriented(o, 2);
  point3dDef bare;
  // memcmp also looks at padding bytes, so the whole struct is zeroed before the one field is set.
  memset(&bare, 0, sizeof bare);
  bare.local = o->points[8].local;
  EXPECT_EQ(memcmp(&o->points[8], &bare, sizeof bare), 0) << "the centre has no other field set";
  // Index 9 is the face count, the first one past the end. It, -1 and a null mesh must all leave
  // the mesh unchanged.
  for (int index : {-1, 9}) splitFaceMiddle(o, index);
  splitFaceMiddle(nullptr, 0);
  EXPECT_EQ(o->nbFaces, 9);
  freeObj3d(o);

  // a triangle gives three; a face of two corners is left alone; a texture
  // id without texture positions is dropped
  o = meshOf({{0, 0, 0}, {3, 0, 0}, {0, 3, 0}}, {{0, 1, 2}, {0, 1}});
  o->faces[0].texture = 0;
  // Face 1 has only two corners, so the count stays at 2. Splitting the triangle next gives 2 - 1
  // + 3 = 4 faces.
  splitFaceMiddle(o, 1);
  EXPECT_EQ(o->nbFaces, 2);
  splitFaceMiddle(o, 0);
  EXPECT_EQ(o->nbFaces, 4);
  EXPECT_EQ(cornersOf(o, 2), (std::vector<int>{3, 2, 0}));
  for (int f = 0; f < 3; f++) {
    EXPECT_EQ(o->faces[f].texture, -1) << f;
    EXPECT_EQ(o->faces[f].texturePos, nullptr) << f;
  }
  freeObj3d(o);
}

// Gives the face normals 0 .. n - 1 of the mesh (normal k = (k, 0, 1)) and
// texture 0 at the given positions.
void smoothAndTextured(obj3dDef *o, face3dDef *f, const std::vector<texturePosDef> &at) {
  // The mesh's normals pointer is overwritten without being freed, so this is for a mesh that has
  // no normals yet. The position vector needs at least as many entries as the face has corners.
  int n = f->nbPoints;
  o->nbNormals = n;
  o->normals = (point3dDef *)gMalloc(n * (int)sizeof(point3dDef));
  // Zeroed first because only the local vector of each normal is set below.
  memset(o->normals, 0, n * sizeof(point3dDef));
  f->normals = (int *)gMalloc(n * (int)sizeof(int));
  for (int k = 0; k < n; k++) {
    f->normals[k] = k;
    o->normals[k].local = {float(k), 0, 1};
  }
  f->texture = 0;
  f->texturePos = (texturePosDef *)gMalloc(n * (int)sizeof(texturePosDef));
  for (int k = 0; k < n; k++) f->texturePos[k] = at[k];
}

// The face must name normals: the range is built straight from its pointer, with one index per
// corner.
std::vector<int> normalsOf(const obj3dDef *o, int f) {
  return std::vector<int>(o->faces[f].normals, o->faces[f].normals + o->faces[f].nbPoints);
}

TEST_F(FaceEdits, TheCentreOfASmoothTexturedFace) {
  // texture sums of 43 and -43: the centre is their quarter truncated
  // towards zero
  obj3dDef *o = withEdges(meshOf({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, {{0, 1, 2, 3}}));
  // The u values add up to 4 + 16 + 20 + 3 = 43 and the v values to -43. A quarter is 10.75 or
  // -10.75, so rounding would give 11 and -11, where truncation gives 10 and -10.
  smoothAndTextured(o, &o->faces[0], {{4, -4}, {16, -17}, {20, -20}, {3, -2}});
  splitFaceMiddle(o, 0);
  ASSERT_EQ(o->nbFaces, 4);
  ASSERT_EQ(o->nbNormals, 5);
  // The normals are (k, 0, 1) for k from 0 to 3, so x averages 6 / 4 = 1.5 and z stays 1.
  EXPECT_FLOAT_EQ(o->normals[4].local.x, 1.5f) << "the mean normal, not normalised";
  EXPECT_FLOAT_EQ(o->normals[4].local.z, 1);
  for (int i = 0; i < 4; i++) {
    // All four triangles share the one new normal, index 4, at the centre and keep the old normals
    // at the outer corners.
    EXPECT_EQ(normalsOf(o, i), (std::vector<int>{4, i, (i + 1) % 4})) << i;
    ASSERT_NE(o->faces[i].texturePos, nullptr);
    EXPECT_EQ(o->faces[i].texturePos[0].u, 10) << i;
    EXPECT_EQ(o->faces[i].texturePos[0].v, -10) << i;
  }
  EXPECT_EQ(o->faces[0].texturePos[2].u, 16);
  freeObj3d(o);

  // a face on an edge of a cube from either side: the second face runs the
  // edge backwards
  for (int side : {1, 2}) {
    o = withEdges(unitCube());
    int edge = -1;
    // The edge is looked up by its ends in stored order, 4 then 5, so that which face is side 1
    // and which is side 2 is the same on every run.
    for (int s = 0; s < o->nbSegments; s++)
      if (o->segments[s].p1 == 4 && o->segments[s].p2 == 5) edge = s;
    ASSERT_GE(edge, 0);
    // face1 and face2 point into the mesh's face array, so subtracting its start gives an index.
    // It is taken before edgeAddFace, since the pointers need not hold once the face array has
    // grown, while the index is still good for the checks below.
    int f = int((side == 1 ? o->segments[edge].face1 : o->segments[edge].face2) - o->faces);
    smoothAndTextured(o, &o->faces[f], {{0, 0}, {8, 0}, {8, 8}, {0, 8}});
    edgeAddFace(o, edge, side);
    ASSERT_EQ(o->nbFaces, 7) << side;
    std::vector<int> corners = cornersOf(o, f);
    ASSERT_EQ(corners.size(), 5u);
    // The centre is the ninth vertex, index 8. It goes into the chosen face between the two ends
    // of the edge, so the face has five corners and the new triangle fills the gap.
    int at = int(std::find(corners.begin(), corners.end(), 8) - corners.begin());
    ASSERT_LT(at, 5) << side;
    // Adding 4 modulo 5 steps back one corner without going negative, and adding 1 steps forward.
    // Both wrap, so the centre may stand at either end of the corner list.
    std::set<int> ends = {corners[(at + 4) % 5], corners[(at + 1) % 5]};
    EXPECT_EQ(ends, (std::set<int>{4, 5})) << "the centre between the edge's ends, side " << side;
    EXPECT_EQ(cornersOf(o, f + 1)[0], 8);
    // The triangle runs from the centre to the corner before it in the face. The face runs that
    // shared edge the other way, from the corner to the centre, as an oriented surface needs.
    EXPECT_EQ(cornersOf(o, f + 1)[1], corners[(at + 4) % 5]) << "the triangle runs as the face, side " << side;
    std::vector<int> normals = {0, 1, 2, 3};
    // Normal k belonged to corner k, so the expected list is 0 to 3 with the centre's normal 4 put
    // in at the position the centre has among the corners.
    normals.insert(normals.begin() + at, 4);
    EXPECT_EQ(normalsOf(o, f), normals) << "side " << side;
    EXPECT_EQ(normalsOf(o, f + 1)[0], 4) << "the centre normal";
    EXPECT_FLOAT_EQ(o->normals[4].local.x, 1.5f);
    EXPECT_EQ(o->faces[f + 1].texturePos[0].u, 4);
    EXPECT_EQ(edgeProblems(o), "");
    expectClosedAndOriented(o, 2);
    freeObj3d(o);
  }
}

TEST_F(FaceEdits, DividingACubeFaceKeepsItsLookAndGivesItsNeighboursMidpoints) {
  obj3dDef *o = withEdges(unitCube());
  // A colour and a draw function that mark this face, so the four quads can be checked for having
  // inherited them.
  o->faces[1].red = 10;
  o->faces[1].drawFunc = draw3dFaceEdge;
  listDef *faces = listOf({1});
  listDef *made = divideFaces(o, faces, nullptr);
  // The list of new faces walks from the greatest index down. The quads fill the slot of the
  // divided face and the three after it.
  EXPECT_EQ(listed(made), (std::vector<int>{4, 3, 2, 1}));
  ASSERT_EQ(o->nbFaces, 9);
  // Vertices 8 to 11 are the midpoints of the four edges and 12 is the centre, which is added
  // last.
  EXPECT_EQ(o->nbPoints, 8 + 4 + 1);
  // Each quad runs midpoint, old corner, midpoint, centre, so only its second corner has an index
  // below 8.
  for (int f = 1; f <= 4; f++) {
    EXPECT_EQ(o->faces[f].nbPoints, 4);
    EXPECT_EQ(o->faces[f].red, 10) << "the divided face's colour";
    EXPECT_EQ(o->faces[f].drawFunc, draw3dFaceEdge);
    EXPECT_EQ(o->faces[f].points[3], 12) << "the centre";
    EXPECT_LT(o->faces[f].points[1], 8) << "a corner between two midpoints";
  }
  // The four side faces moved up from 2 to 5 to 5 to 8. Each shares one edge with the top and
  // takes its midpoint as a fifth corner; without it the surface would be open along the halved
  // edges.
  for (int f : {5, 6, 7, 8}) EXPECT_EQ(o->faces[f].nbPoints, 5) << "the neighbours gain a midpoint";
  EXPECT_EQ(o->faces[0].nbPoints, 4) << "the opposite face";
  expectClosedAndOriented(o, 2);
  freeList(&made);
  freeList(&faces);
  freeObj3d(o);

  // the first face
  o = withEdges(unitCube());
  faces = listOf({0});
  made = divideFaces(o, faces, nullptr);
  EXPECT_EQ(listed(made), (std::vector<int>{3, 2, 1, 0}));
  EXPECT_EQ(o->nbFaces, 9);
  expectClosedAndOriented(o, 2);
  freeList(&made);
  freeList(&faces);
  freeObj3d(o);
}

TEST_F(FaceEdits, DividingTwoNeighboursNumbersTheNewFacesInOrder) {
  obj3dDef *o = withEdges(unitCube());
  listDef *faces = listOf({2, 5});
  listDef *made = divideFaces(o, faces, nullptr);
  // Face 2 becomes 2 to 5 and pushes face 5 to 8, which then becomes 8 to 11. The total is 6 + 3 +
  // 3 = 12.
  EXPECT_EQ(listed(made), (std::vector<int>{11, 10, 9, 8, 5, 4, 3, 2}));
  // The caller's own list is rewritten as faces move, so its entries still name the right faces
  // while the division goes on.
  EXPECT_EQ(listed(faces), (std::vector<int>{2, 8})) << "face 5 moved to 8";
  EXPECT_EQ(o->nbFaces, 12);
  expectClosedAndOriented(o, 2);
  freeList(&made);
  freeList(&faces);
  freeObj3d(o);

  // the later face first: the first four indexes move up when face 2 grows
  o = withEdges(unitCube());
  faces = listOf({5, 2, 99, -1});
  made = divideFaces(o, faces, nullptr);
  // Face 5 is divided first, into 5 to 8. When face 2 then grows by three, those results must be
  // moved to 8 to 11 in the list already built. The entries 99 and -1 name no face and are passed
  // over.
  EXPECT_EQ(listed(made), (std::vector<int>{5, 4, 3, 2, 11, 10, 9, 8}));
  EXPECT_EQ(o->nbFaces, 12);
  expectClosedAndOriented(o, 2);
  freeList(&made);
  freeList(&faces);
  freeObj3d(o);
  faces = listOf({0});
  EXPECT_EQ(divideFaces(nullptr, faces, nullptr), nullptr);
  freeList(&faces);
}

TEST_F(FaceEdits, DividingASmoothFaceNormalisesItsCentreNormal) {
  obj3dDef *o = withEdges(meshOf({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, {{0, 1, 2, 3}}));
  smoothAndTextured(o, &o->faces[0], {{0, 0}, {8, 0}, {8, 8}, {0, 8}});
  listDef *faces = listOf({0});
  listDef *made = divideFaces(o, faces, nullptr);
  ASSERT_EQ(o->nbFaces, 4);
  // The centre's normal is the last one appended. Its mean would be (1.5, 0, 1), which division
  // scales to length 1, where splitFaceMiddle leaves the mean as it is.
  int centre = o->nbNormals - 1;
  const vector3d &n = o->normals[centre].local;
  EXPECT_NEAR(n.x * n.x + n.y * n.y + n.z * n.z, 1, 1e-5);
  for (int q = 0; q < 4; q++) EXPECT_EQ(o->faces[q].normals[3], centre) << q;
  freeList(&made);
  freeList(&faces);
  freeObj3d(o);
}

TEST_F(FaceEdits, DividingCarriesTexturePositionsToMidpointsAndCentre) {
  obj3dDef *o = withEdges(meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}}));
  face3dDef *f = &o->faces[0];
  f->texture = 0;
  f->texturePos = (texturePosDef *)gMalloc(4 * (int)sizeof(texturePosDef));
  // The positions are 64 times the coordinates of the unit square, so the right value at a
  // midpoint or at the centre follows from where the vertex lies: a midpoint at x = 0.5 must have
  // u = 32.
  const texturePosDef corners[4] = {{0, 0}, {64, 0}, {64, 64}, {0, 64}};
  memcpy(f->texturePos, corners, sizeof corners);
  listDef *faces = listOf({0});
  listDef *made = divideFaces(o, faces, nullptr);
  ASSERT_EQ(o->nbFaces, 4);
  for (int q = 0; q < 4; q++) {
    const face3dDef &quad = o->faces[q];
    ASSERT_NE(quad.texturePos, nullptr);
    EXPECT_EQ(quad.texture, 0);
    for (int k = 0; k < 4; k++) {
      const vector3d &p = o->points[quad.points[k]].local;
      EXPECT_EQ(quad.texturePos[k].u, int(p.x * 64)) << q << "," << k;
      EXPECT_EQ(quad.texturePos[k].v, int(p.y * 64)) << q << "," << k;
    }
  }
  freeList(&made);
  freeList(&faces);
  freeObj3d(o);
}

TEST_F(FaceEdits, DivisionSkipsAFaceThatMissedAMidpoint) {
  // a triangle whose edge list lacks one of its edges halves only two of
  // them and keeps an odd corner count
  obj3dDef *o = withEdges(meshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}));
  // Lowering the count hides the last edge from the division while the face still has all three
  // corners.
  o->nbSegments--;
  listDef *faces = listOf({0});
  listDef *made = divideFaces(o, faces, nullptr);
  EXPECT_EQ(made, nullptr);
  EXPECT_EQ(o->nbFaces, 1);
  // Three corners and two midpoints make five. The face keeps the midpoints it gained although it
  // was not divided.
  EXPECT_EQ(o->faces[0].nbPoints, 5);
  freeList(&faces);
  freeObj3d(o);
}

TEST_F(FaceEdits, InsetOfTheUnitSquareAndItsMoves) {
  obj3dDef *o = withEdges(meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}}));
  linearVertexMoveArrayDef *moves = smallFaceMiddleExtended(o, 0, 50);
  ASSERT_NE(moves, nullptr);
  // The factor runs from the corner to the centre, opposite to the percentage: 50 gives 0.5 and
  // 100 gives 0.
  EXPECT_EQ(moves->factor, 0.5f);
  ASSERT_EQ(moves->nbMoves, 4);
  ASSERT_EQ(o->nbFaces, 5);
  EXPECT_EQ(cornersOf(o, 0), (std::vector<int>{4, 5, 6, 7})) << "the inset face takes the index";
  // A side face runs along the outer edge, 0 to 1, and back along the inset edge, 5 to 4, so it
  // shares both edges in opposite directions with its neighbours.
  EXPECT_EQ(cornersOf(o, 1), (std::vector<int>{0, 1, 5, 4})) << "the side faces follow";
  const float inset[4][2] = {{0.25f, 0.25f}, {0.75f, 0.25f}, {0.75f, 0.75f}, {0.25f, 0.75f}};
  // Inset vertex 4 + i belongs to outer vertex i and lies on the line to the centre (0.5, 0.5).
  // Corner 0 at factor 0.5 is at 0 + 0.5 * 0.5 = 0.25.
  auto expectAt = [&](float factor, const char *what) {
    for (int i = 0; i < 4; i++) {
      const vector3d &p = o->points[4 + i].local;
      const vector3d &outer = o->points[i].local;
      EXPECT_FLOAT_EQ(p.x, outer.x + factor * (0.5f - outer.x)) << what << i;
      EXPECT_FLOAT_EQ(p.y, outer.y + factor * (0.5f - outer.y)) << what << i;
    }
  };
  for (int i = 0; i < 4; i++) EXPECT_FLOAT_EQ(o->points[4 + i].local.x, inset[i][0]);
  // The factor is an absolute place on the line and not a step, so going to 0, to 1 and back to
  // 0.5 must end where the inset began.
  linearVertexMoveArrayProceed(moves, 0);
  expectAt(0, "outer ");
  linearVertexMoveArrayProceed(moves, 1);
  expectAt(1, "centre ");
  EXPECT_EQ(moves->factor, 1);
  linearVertexMoveArrayProceed(moves, 0.5f);
  expectAt(0.5f, "back ");
  EXPECT_EQ(moves->factor, 0.5f);
  // a vertex the mesh no longer has is not moved
  o->nbPoints--;
  linearVertexMoveArrayProceed(moves, 0);
  o->nbPoints++;
  EXPECT_FLOAT_EQ(o->points[7].local.x, 0.25f);
  EXPECT_FLOAT_EQ(o->points[6].local.x, 1);
  // nor is vertex 0 set apart
  moves->moves[0].vertex = 0;
  linearVertexMoveArrayProceed(moves, 1);
  EXPECT_FLOAT_EQ(o->points[0].local.x, 0.5f);
  EXPECT_EQ(edgeProblems(o), "");
  freeLinearVertexMoveArray(moves);
  linearVertexMoveArrayProceed(nullptr, 1);
  freeLinearVertexMoveArray(nullptr);
  freeObj3d(o);
}

TEST_F(FaceEdits, FullInsetRaisesTheFaceOneUnit) {
  obj3dDef *o = withEdges(unitCube());
  linearVertexMoveArrayDef *moves = smallFaceMiddleExtended(o, 1, 100);
  EXPECT_EQ(moves->factor, 0);
  // At 100 the inset corners have the full size of the face. They stand at z = 2, one above the
  // top face at z = 1, so the side faces have height.
  for (int i = 8; i < 12; i++) EXPECT_EQ(o->points[i].local.z, 2);
  expectClosedAndOriented(o, 2);
  freeLinearVertexMoveArray(moves);
  EXPECT_EQ(smallFaceMiddleExtended(o, o->nbFaces, 50), nullptr);
  freeObj3d(o);

  // a triangle has three inset corners; a face of two corners has no inside
  o = meshOf({{0, 0, 0}, {3, 0, 0}, {0, 3, 0}}, {{0, 1, 2}, {0, 1}});
  moves = smallFaceMiddleExtended(o, 0, 50);
  ASSERT_NE(moves, nullptr);
  EXPECT_EQ(moves->nbMoves, 3);
  // The triangle becomes an inset face and three sides in slots 0 to 3, which pushes the face of
  // two corners from 1 to 4. That is the index tried below.
  ASSERT_EQ(o->nbFaces, 5);
  EXPECT_EQ(cornersOf(o, 0), (std::vector<int>{3, 4, 5}));
  EXPECT_FLOAT_EQ(o->points[3].local.x, 0.5f) << "halfway to the centre (1, 1)";
  freeLinearVertexMoveArray(moves);
  EXPECT_EQ(smallFaceMiddleExtended(o, 4, 50), nullptr);
  EXPECT_EQ(o->nbFaces, 5);
  EXPECT_EQ(smallFaceMiddleExtended(nullptr, 0, 50), nullptr);
  freeObj3d(o);
}

TEST_F(FaceEdits, InsetTexturePositionsAndSideNormals) {
  // the centre position is (10, 10); at 50 an inset position goes halfway,
  // truncated, at 100 it stays, at 0 it is the centre's
  const struct {
    float percentage;
    texturePosDef inset[4];
  } cases[] = {
      {50, {{5, 5}, {15, 6}, {15, 15}, {6, 15}}},
      {100, {{0, 0}, {20, 3}, {20, 20}, {3, 20}}},
      {0, {{10, 10}, {10, 10}, {10, 10}, {10, 10}}},
  };
  // Both coordinates of the corners add up to 43, so the centre is 10.75 truncated to 10. At 50
  // the corner (20, 3) goes to (15, 6.5), stored as (15, 6).
  for (const auto &c : cases) {
    float percentage = c.percentage;
    obj3dDef *o = withEdges(meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}}));
    smoothAndTextured(o, &o->faces[0], {{0, 0}, {20, 3}, {20, 20}, {3, 20}});
    for (int i = 0; i < 4; i++) {
      // A different mark on each corner and each normal, so a copy taken from the wrong corner
      // would show.
      o->points[i].weight = (unsigned char)(10 + i);
      o->normals[i].attribute = (unsigned char)(20 + i);
    }
    linearVertexMoveArrayDef *moves = smallFaceMiddleExtended(o, 0, percentage);
    ASSERT_EQ(o->nbFaces, 5);
    for (int i = 0; i < 4; i++) {
      EXPECT_EQ(o->points[4 + i].weight, 10 + i) << "the inset vertex keeps the weight of its corner";
      EXPECT_EQ(o->normals[4 + i].attribute, 20 + i) << "and its normal the normal's attribute";
    }
    const texturePosDef *inset = o->faces[0].texturePos;
    ASSERT_NE(inset, nullptr);
    const texturePosDef *e = c.inset;
    for (int i = 0; i < 4; i++) {
      EXPECT_EQ(inset[i].u, e[i].u) << percentage << ": " << i;
      EXPECT_EQ(inset[i].v, e[i].v) << percentage << ": " << i;
    }
    // side r runs outer r - 1, outer r, inset r, inset r - 1
    for (int r = 1; r <= 4; r++) {
      const face3dDef &side = o->faces[r];
      // For the last side, r = 4, q wraps to 0: it runs outer 3, outer 0, inset 0, inset 3.
      int q = r % 4;
      // The inset corners of a side face name the normals of the outer corners. The new normals 4
      // to 7 serve the inset face.
      EXPECT_EQ(normalsOf(o, r), (std::vector<int>{r - 1, q, q, r - 1})) << r;
      const int outerU[4] = {0, 20, 20, 3};
      EXPECT_EQ(side.texturePos[1].u, outerU[q]) << r;
      EXPECT_EQ(side.texturePos[2].u, e[q].u) << r;
      EXPECT_EQ(side.texturePos[3].v, e[r - 1].v) << r;
    }
    freeLinearVertexMoveArray(moves);
    freeObj3d(o);
  }
}

TEST_F(FaceEdits, InsetOfASmoothFaceAppendsItsNormals) {
  obj3dDef *o = withEdges(meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}}));
  o->nbNormals = 4;
  o->normals = (point3dDef *)gMalloc(4 * (int)sizeof(point3dDef));
  memset(o->normals, 0, 4 * sizeof(point3dDef));
  face3dDef *f = &o->faces[0];
  f->normals = (int *)gMalloc(4 * (int)sizeof(int));
  for (int k = 0; k < 4; k++) {
    f->normals[k] = k;
    o->normals[k].local = {k == 0 ? 1.0f : 0, 0, 1};
  }
  // Called without keeping any moves. Four normals are added for the inset corners and the first
  // four stay for the sides.
  smallFaceMiddle(o, 0, 50);
  EXPECT_EQ(o->nbNormals, 8);
  EXPECT_EQ(std::vector<int>(o->faces[0].normals, o->faces[0].normals + 4), (std::vector<int>{4, 5, 6, 7}));
  // the normal of corner 0 moves halfway to the mean normal (0.25, 0, 1)
  EXPECT_FLOAT_EQ(o->normals[4].local.x, 0.625f);
  freeObj3d(o);
}

TEST_F(FaceEdits, AFaceOnAnEdgeOfATexturedSquare) {
  obj3dDef *o = withEdges(meshOf({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, {{0, 1, 2, 3}}));
  face3dDef *f = &o->faces[0];
  f->texture = 0;
  f->texturePos = (texturePosDef *)gMalloc(4 * (int)sizeof(texturePosDef));
  const texturePosDef corners[4] = {{0, 0}, {20, 0}, {20, 20}, {0, 20}};
  memcpy(f->texturePos, corners, sizeof corners);
  int edge = -1;
  for (int s = 0; s < o->nbSegments; s++)
    if (o->segments[s].p1 == 1 && o->segments[s].p2 == 2) edge = s;
  ASSERT_GE(edge, 0);
  // The edge count is the first index past the end. It, -1 and a null mesh add no face.
  edgeAddFace(o, o->nbSegments, 1);
  edgeAddFace(o, -1, 1);
  edgeAddFace(nullptr, 0, 1);
  EXPECT_EQ(o->nbFaces, 1);
  edgeAddFace(o, edge, 1);
  ASSERT_EQ(o->nbFaces, 2);
  // The centre, vertex 4, stands between corners 1 and 2, and the triangle on the edge is a face
  // of its own behind it. Its texture position is the mean of the four corners, (10, 10).
  EXPECT_EQ(cornersOf(o, 0), (std::vector<int>{0, 1, 4, 2, 3}));
  EXPECT_EQ(cornersOf(o, 1), (std::vector<int>{4, 1, 2}));
  const texturePosDef *t = o->faces[1].texturePos;
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t[0].u, 10);
  EXPECT_EQ(t[0].v, 10);
  EXPECT_EQ(t[1].u, 20);
  EXPECT_EQ(t[2].v, 20);
  edgeAddFace(o, 0, 1);
  EXPECT_EQ(o->nbFaces, 3) << "edge 0 like any other";
  EXPECT_EQ(edgeProblems(o), "");
  freeObj3d(o);
}

TEST_F(FaceEdits, DeletingACubeFaceLeavesBordersOnItsNeighbours) {
  obj3dDef *o = withEdges(unitCube());
  rm3dFace(o, 2);
  // After the first removal five faces are left, so 7 is out of range, as is -1. Neither may
  // remove anything.
  rm3dFace(o, 7);
  rm3dFace(o, -1);
  ASSERT_EQ(o->nbFaces, 5);
  EXPECT_EQ(cornersOf(o, 2), (std::vector<int>{2, 6, 7, 3}));
  EXPECT_EQ(o->nbSegments, 12);
  int borders = 0;
  // An edge with a single face has that face on both sides, so equal pointers mark a border. The
  // removed square leaves four, and all 12 edges stay because each still has a neighbour.
  for (int s = 0; s < o->nbSegments; s++) borders += o->segments[s].face1 == o->segments[s].face2;
  EXPECT_EQ(borders, 4);
  EXPECT_EQ(edgeProblems(o), "");
  // the bottom face's edge to the removed face was a border: it goes
  rm3dFace(o, 0);
  EXPECT_EQ(o->nbFaces, 4);
  EXPECT_EQ(o->nbSegments, 11);
  EXPECT_EQ(edgeProblems(o), "");
  rm3dFace(o, o->nbFaces);
  rm3dFace(nullptr, 0);
  EXPECT_EQ(o->nbFaces, 4);
  freeObj3d(o);

  // of two triangles the second goes: the first keeps its three edges
  o = withEdges(meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}}));
  rm3dFace(o, 1);
  // The pair has five edges. The two used by the second triangle alone go, and the shared diagonal
  // stays as a border of the first.
  EXPECT_EQ(o->nbSegments, 3);
  EXPECT_EQ(edgeProblems(o), "");
  freeObj3d(o);

  // a lone face takes its edges along
  o = withEdges(meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 1, 2}}));
  rm3dFace(o, 0);
  EXPECT_EQ(o->nbFaces, 0);
  EXPECT_EQ(o->nbSegments, 0);
  EXPECT_EQ(o->segments, nullptr);
  EXPECT_EQ(o->nbPoints, 3) << "the vertices stay";
  freeObj3d(o);
}

TEST_F(FaceEdits, TheFacesOfAVertexGreatestFirst) {
  obj3dDef *o = meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {5, 5, 5}}, {{0, 1, 2}, {0, 2, 3}, {2, 1, 0}});
  listDef *faces = facesListHaveVertex(o, 0);
  EXPECT_EQ(listed(faces), (std::vector<int>{2, 1, 0}));
  freeList(&faces);
  EXPECT_EQ(facesListHaveVertex(o, 4), nullptr);
  EXPECT_EQ(facesListHaveVertex(nullptr, 0), nullptr);
  freeObj3d(o);
}

TEST_F(FaceEdits, FanningTheFacesAroundACubeCorner) {
  obj3dDef *o = withEdges(unitCube());
  // Three squares meet at vertex 7 and each becomes two triangles, giving 6 + 3 = 9 faces. Every
  // triangle starts at vertex 7, and the three squares that do not touch it keep their corners.
  triangulateFaceWithVertex(o, 7);
  ASSERT_EQ(o->nbFaces, 9);
  int atSeven = 0;
  for (int f = 0; f < o->nbFaces; f++)
    if (o->faces[f].nbPoints == 3) {
      EXPECT_EQ(o->faces[f].points[0], 7) << f;
      atSeven++;
    }
  EXPECT_EQ(atSeven, 6);
  EXPECT_EQ(cornersOf(o, 0), (std::vector<int>{0, 2, 3, 1}));
  EXPECT_EQ(cornersOf(o, 3), (std::vector<int>{0, 1, 5, 4}));
  EXPECT_EQ(cornersOf(o, 6), (std::vector<int>{0, 4, 6, 2}));
  expectClosedAndOriented(o, 2);
  freeObj3d(o);
}

TEST_F(FaceEdits, TheTopFaceOfACubeAsAnObjectOfItsOwn) {
  obj3dDef *o = withEdges(unitCube());
  // two map references the test never follows
  static char maps[2];
  o->nbTextures = 2;
  o->textures = (midmapDef **)gMalloc(2 * (int)sizeof(midmapDef *));
  // Two distinct addresses are enough, because the map pointers are only compared.
  o->textures[0] = reinterpret_cast<midmapDef *>(&maps[0]);
  o->textures[1] = reinterpret_cast<midmapDef *>(&maps[1]);
  o->faces[1].texture = 0;
  o->faces[1].texturePos = (texturePosDef *)gMalloc(4 * (int)sizeof(texturePosDef));
  memset(o->faces[1].texturePos, 0, 4 * sizeof(texturePosDef));
  listDef *faces = listOf({1});
  // The listed faces are moved, not copied: the cube is left with five. It keeps all eight
  // vertices, since the side faces still use the top ones.
  obj3dDef *top = newObj3dFromFaces(o, faces);
  ASSERT_NE(top, nullptr);
  ASSERT_EQ(top->nbFaces, 1);
  EXPECT_EQ(top->nbPoints, 4);
  EXPECT_EQ(cornersOf(top, 0), (std::vector<int>{0, 1, 3, 2})) << "4 5 7 6 renumbered in order";
  EXPECT_EQ(top->points[0].local.z, 1);
  EXPECT_EQ(top->nbSegments, 4);
  ASSERT_EQ(top->nbTextures, 2) << "its texture id still names a map";
  EXPECT_EQ(top->textures[1], o->textures[1]);
  ASSERT_EQ(top->nbSpheres, 1);
  EXPECT_FLOAT_EQ(top->sphereCentres[0].local.z, 1) << "the sphere of the top alone";
  EXPECT_NE(top->faces[0].texturePos, nullptr);
  EXPECT_EQ(o->nbFaces, 5);
  EXPECT_EQ(o->nbPoints, 8);
  EXPECT_EQ(edgeProblems(o), "");
  EXPECT_EQ(edgeProblems(top), "");
  freeObj3d(top);

  freeList(&faces);
  // The five faces left are now 0 to 4. Taking them all empties the source of faces and vertices,
  // yet the source object itself remains and must still be freed.
  faces = listOf({0, 1, 2, 3, 4});
  obj3dDef *rest = newObj3dFromFaces(o, faces);
  EXPECT_EQ(rest->nbFaces, 5);
  EXPECT_EQ(o->nbFaces, 0);
  EXPECT_EQ(o->nbPoints, 0);
  EXPECT_EQ(newObj3dFromFaces(o, nullptr), nullptr);
  EXPECT_EQ(newObj3dFromFaces(nullptr, faces), nullptr);
  freeObj3d(rest);
  freeList(&faces);
  freeObj3d(o);

  // the bottom face of a smooth cube, listed with entries that name no face:
  // its vertices and normals come first in the source and keep their order
  o = withEdges(unitCube());
  o->nbNormals = 8;
  o->normals = (point3dDef *)gMalloc(8 * (int)sizeof(point3dDef));
  memset(o->normals, 0, 8 * sizeof(point3dDef));
  // Normal i carries i as its x, and each corner names the normal with its vertex index, so the
  // values show which normals were taken and in what order.
  for (int i = 0; i < 8; i++) o->normals[i].local = {float(i), 0, 0};
  for (int f = 0; f < o->nbFaces; f++) {
    o->faces[f].normals = (int *)gMalloc(4 * (int)sizeof(int));
    for (int k = 0; k < 4; k++) o->faces[f].normals[k] = o->faces[f].points[k];
  }
  faces = listOf({0, 99, -1});
  obj3dDef *bottom = newObj3dFromFaces(o, faces);
  ASSERT_EQ(bottom->nbFaces, 1);
  ASSERT_EQ(bottom->nbPoints, 4);
  for (int i = 0; i < 4; i++) EXPECT_EQ(bottom->points[i].local.z, 0) << i;
  EXPECT_EQ(bottom->points[3].local.x, 1);
  EXPECT_EQ(cornersOf(bottom, 0), (std::vector<int>{0, 2, 3, 1}));
  ASSERT_EQ(bottom->nbNormals, 4);
  EXPECT_EQ(normalsOf(bottom, 0), (std::vector<int>{0, 2, 3, 1}));
  EXPECT_EQ(bottom->normals[3].local.x, 3);
  EXPECT_EQ(bottom->nbTextures, 0);
  EXPECT_EQ(o->nbFaces, 5);
  EXPECT_EQ(o->nbNormals, 8) << "the sides still use every normal";
  freeObj3d(bottom);
  freeList(&faces);
  // the sides leave too (the top is now face 0): it keeps its vertices and
  // normals, renumbered in order
  faces = listOf({1, 2, 3, 4});
  rest = newObj3dFromFaces(o, faces);
  EXPECT_EQ(o->nbFaces, 1);
  ASSERT_EQ(o->nbPoints, 4);
  EXPECT_EQ(cornersOf(o, 0), (std::vector<int>{0, 1, 3, 2}));
  EXPECT_EQ(o->points[0].local.z, 1);
  ASSERT_EQ(o->nbNormals, 4);
  // Normals 4 to 7 are the ones still used and become 0 to 3, so the first now has x = 4.
  EXPECT_EQ(normalsOf(o, 0), (std::vector<int>{0, 1, 3, 2}));
  EXPECT_EQ(o->normals[0].local.x, 4);
  EXPECT_EQ(o->nbSegments, 4);
  EXPECT_FLOAT_EQ(o->sphereCentres[0].local.z, 1) << "the sphere of what is left";
  EXPECT_EQ(edgeProblems(o), "");
  EXPECT_EQ(rest->nbFaces, 4);
  EXPECT_EQ(rest->nbPoints, 8);
  freeObj3d(rest);
  freeList(&faces);
  freeObj3d(o);

  // normal indexes unlike the vertex indexes: the leaving face names normal
  // 2 alone, the staying one normal 0; normal 1 is used by neither
  o = meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {2, 1, 3}});
  o->nbNormals = 3;
  o->normals = (point3dDef *)gMalloc(3 * (int)sizeof(point3dDef));
  memset(o->normals, 0, 3 * sizeof(point3dDef));
  for (int i = 0; i < 3; i++) o->normals[i].local = {float(i + 1), 0, 0};
  for (int f = 0; f < 2; f++) {
    o->faces[f].normals = (int *)gMalloc(3 * (int)sizeof(int));
    // Face 0 names normal 0 and face 1 names normal 2. Since normal i has x = i + 1, the normal
    // that leaves is known by its 3 and the one that stays by its 1.
    for (int k = 0; k < 3; k++) o->faces[f].normals[k] = 2 * f;
  }
  faces = listOf({1});
  rest = newObj3dFromFaces(o, faces);
  ASSERT_EQ(rest->nbNormals, 1);
  EXPECT_EQ(rest->normals[0].local.x, 3);
  EXPECT_EQ(normalsOf(rest, 0), (std::vector<int>{0, 0, 0}));
  ASSERT_EQ(o->nbNormals, 1);
  EXPECT_EQ(o->normals[0].local.x, 1);
  EXPECT_EQ(normalsOf(o, 0), (std::vector<int>{0, 0, 0}));
  freeObj3d(rest);
  freeList(&faces);
  freeObj3d(o);
}

TEST_F(FaceEdits, RepairDropsUnusedVerticesAndClampsIndexes) {
  obj3dDef *o =
      meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {9, 9, 9}, {8, 8, 8}, {0, 1, 0}, {0, 0, 1}}, {{0, 1, 2, 5}, {0, 6, 1}});
  // The edges are made before the repair so that their vertex indexes have to be renumbered with
  // those of the faces.
  initSegObj3d(o, nullptr);
  o->faces[0].material = o->faces[1].material = nullptr;
  o->faces[1].normals = (int *)gMalloc(3 * (int)sizeof(int));
  // The indexes 4, 5 and 6 are out of range on a mesh without normals. They are all set to 0, and
  // one zero normal is made for them to name.
  for (int k = 0; k < 3; k++) o->faces[1].normals[k] = 4 + k;
  obj3dCheck(o);
  // Vertices 3 and 4 are used by no face. Dropping them leaves 7 - 2 = 5 and turns 5 into 3 and 6
  // into 4.
  EXPECT_EQ(o->nbPoints, 5);
  EXPECT_EQ(cornersOf(o, 0), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(cornersOf(o, 1), (std::vector<int>{0, 4, 1}));
  EXPECT_EQ(o->points[4].local.z, 1);
  EXPECT_EQ(o->faces[0].material, &defaultMat);
  EXPECT_EQ(o->faces[1].material, &defaultMat);
  ASSERT_EQ(o->nbNormals, 1) << "one zero normal for the face that names normals";
  for (int k = 0; k < 3; k++) EXPECT_EQ(o->faces[1].normals[k], 0);
  EXPECT_EQ(edgeProblems(o), "") << "edge vertex indexes follow";

  o->faces[0].points[1] = -1;
  // Both -1 and the vertex count are out of range and become 0. Face 0 then reads 0, 0, 0, 3,
  // nothing names vertex 2, and old vertex 3 moves down to 2.
  o->faces[0].points[2] = o->nbPoints;
  obj3dCheck(o);
  EXPECT_EQ(cornersOf(o, 0), (std::vector<int>{0, 0, 0, 2})) << "vertex 2 is no longer used";
  EXPECT_EQ(o->nbPoints, 4);
  obj3dCheck(nullptr);
  freeObj3d(o);
}

TEST_F(FaceEdits, RepairKeepsWhatIsUsedAndEmptiesWhatIsNot) {
  // vertex 0 and normal 0 are used only once bad indexes become 0; the
  // face's own material stays; edges above the dropped vertex follow
  rawMaterialDef own;
  memset(&own, 0, sizeof own);
  obj3dDef *o = meshOf({{5, 5, 5}, {9, 9, 9}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{2, 3, 4}, {3, 2, 4}});
  initSegObj3d(o, nullptr);
  o->faces[0].material = &own;
  // Changed after the edges were made, so the edges still describe the old corners. That is why
  // they are compared below with a fixed set and not through edgeProblems.
  o->faces[1].points[0] = -1;
  o->nbNormals = 3;
  o->normals = (point3dDef *)gMalloc(3 * (int)sizeof(point3dDef));
  memset(o->normals, 0, 3 * sizeof(point3dDef));
  for (int i = 0; i < 3; i++) o->normals[i].local = {float(i + 1), 0, 0};
  o->faces[0].normals = (int *)gMalloc(3 * (int)sizeof(int));
  // Index 3 equals the normal count, so it becomes 0. Normals 0 and 1 are then in use and 2 is
  // dropped.
  const int normals[3] = {3, 1, 1};
  memcpy(o->faces[0].normals, normals, sizeof normals);
  obj3dCheck(o);
  EXPECT_EQ(o->faces[0].material, &own);
  ASSERT_EQ(o->nbPoints, 4) << "vertex 1 alone goes";
  EXPECT_EQ(o->points[0].local.x, 5);
  EXPECT_EQ(cornersOf(o, 0), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(cornersOf(o, 1), (std::vector<int>{0, 1, 3}));
  ASSERT_EQ(o->nbNormals, 2) << "normal 2 alone goes";
  EXPECT_EQ(normalsOf(o, 0), (std::vector<int>{0, 1, 1}));
  EXPECT_EQ(o->normals[1].local.x, 2);
  std::set<std::pair<int, int>> edges;
  // minmax orders the two ends, so the direction in which an edge is stored does not matter.
  for (int s = 0; s < o->nbSegments; s++) edges.insert(std::minmax(o->segments[s].p1, o->segments[s].p2));
  EXPECT_EQ(edges, (std::set<std::pair<int, int>>{{1, 2}, {2, 3}, {1, 3}})) << "vertices 2, 3, 4 became 1, 2, 3";
  freeObj3d(o);

  // an index equal to the vertex count is out of range too
  o = meshOf({{5, 5, 5}, {9, 9, 9}, {0, 0, 0}, {1, 0, 0}}, {{1, 2, 3}});
  // Index 4 becomes 0, which brings vertex 0 into use. Vertex 1 goes, and 2 and 3 move down to 1
  // and 2.
  o->faces[0].points[0] = 4;
  obj3dCheck(o);
  EXPECT_EQ(o->nbPoints, 3) << "vertex 0 used, vertex 1 not";
  EXPECT_EQ(cornersOf(o, 0), (std::vector<int>{0, 1, 2}));
  freeObj3d(o);

  // without faces naming normals none is made; without faces every vertex
  // goes; without vertices every face with corners goes
  o = meshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
  o->nbNormals = 2;
  // The normals are left unset because no face names them and they are dropped.
  o->normals = (point3dDef *)gMalloc(2 * (int)sizeof(point3dDef));
  obj3dCheck(o);
  EXPECT_EQ(o->nbNormals, 0);
  EXPECT_EQ(o->normals, nullptr);
  rm3dFace(o, 0);
  obj3dCheck(o);
  EXPECT_EQ(o->nbPoints, 0);
  EXPECT_EQ(o->points, nullptr);
  freeObj3d(o);
  o = meshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}, {}, {2, 1, 0}, {1}});
  // With no vertices there is nothing to set a bad index to, so the three faces with corners are
  // removed.
  o->nbPoints = 0;
  obj3dCheck(o);
  EXPECT_EQ(o->nbFaces, 1) << "the face of no corners stays";
  freeObj3d(o);

  // a face naming normals on a mesh without them gets one zero normal
  o = meshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
  o->faces[0].normals = (int *)gMalloc(3 * (int)sizeof(int));
  // The indexes -1, -2 and -3 are all negative and must all end up at the one normal that is made.
  for (int k = 0; k < 3; k++) o->faces[0].normals[k] = -1 - k;
  obj3dCheck(o);
  ASSERT_EQ(o->nbNormals, 1);
  EXPECT_TRUE(o->normals[0].local.x == 0 && o->normals[0].local.y == 0 && o->normals[0].local.z == 0);
  freeObj3d(o);
}

}  // namespace
