// Faces gaining vertices (centre fan, division, inset, face on an edge) with
// the moving-vertex arrays; face removal, the faces of a vertex, the fan
// around a vertex, objects made from faces and the mesh repair.
#include <string.h>

#include "3dface.h"
#include "meshface.h"
#include "meshtest.h"

namespace {

using FaceEdits = ModellingTest;

std::vector<int> listed(listDef *list) {
  std::vector<int> out;
  for (; list; list = list->next) out.push_back(elemToInt(list->element));
  return out;
}

// A list that walks the values in the given order.
listDef *listOf(const std::vector<int> &values) {
  listDef *list = nullptr;
  for (auto it = values.rbegin(); it != values.rend(); ++it) addElem(&list, intToElem(*it));
  return list;
}

void expectClosedAndOriented(const obj3dDef *o, int euler) {
  Topology t = topologyOf(o);
  EXPECT_TRUE(t.closed);
  EXPECT_TRUE(t.oriented);
  EXPECT_EQ(t.euler(), euler);
  EXPECT_EQ(edgeProblems(o), "");
}

TEST_F(FaceEdits, TheCentreFanOfACubeFace) {
  obj3dDef *o = withEdges(unitCube());
  splitFaceMiddle(o, 1);
  ASSERT_EQ(o->nbFaces, 9);
  ASSERT_EQ(o->nbPoints, 9);
  const vector3d &c = o->points[8].local;
  EXPECT_TRUE(c.x == 0.5f && c.y == 0.5f && c.z == 1);
  const std::vector<int> expect[4] = {{8, 4, 5}, {8, 5, 7}, {8, 7, 6}, {8, 6, 4}};
  for (int i = 0; i < 4; i++) EXPECT_EQ(cornersOf(o, 1 + i), expect[i]);
  EXPECT_EQ(cornersOf(o, 5), (std::vector<int>{0, 1, 5, 4}));
  EXPECT_EQ(o->nbSegments, 16);
  expectClosedAndOriented(o, 2);
  freeObj3d(o);
}

TEST_F(FaceEdits, DividingACubeFaceKeepsItsLookAndGivesItsNeighboursMidpoints) {
  obj3dDef *o = withEdges(unitCube());
  o->faces[1].red = 10;
  o->faces[1].drawFunc = draw3dFaceEdge;
  listDef *faces = listOf({1});
  listDef *made = divideFaces(o, faces);
  EXPECT_EQ(listed(made), (std::vector<int>{4, 3, 2, 1}));
  ASSERT_EQ(o->nbFaces, 9);
  EXPECT_EQ(o->nbPoints, 8 + 4 + 1);
  for (int f = 1; f <= 4; f++) {
    EXPECT_EQ(o->faces[f].nbPoints, 4);
    EXPECT_EQ(o->faces[f].red, 10) << "the divided face's colour";
    EXPECT_EQ(o->faces[f].drawFunc, draw3dFaceEdge);
    EXPECT_EQ(o->faces[f].points[3], 12) << "the centre";
    EXPECT_LT(o->faces[f].points[1], 8) << "a corner between two midpoints";
  }
  for (int f : {5, 6, 7, 8}) EXPECT_EQ(o->faces[f].nbPoints, 5) << "the neighbours gain a midpoint";
  EXPECT_EQ(o->faces[0].nbPoints, 4) << "the opposite face";
  expectClosedAndOriented(o, 2);
  freeList(&made);
  freeList(&faces);
  freeObj3d(o);
}

TEST_F(FaceEdits, DividingTwoNeighboursNumbersTheNewFacesInOrder) {
  obj3dDef *o = withEdges(unitCube());
  listDef *faces = listOf({2, 5});
  listDef *made = divideFaces(o, faces);
  EXPECT_EQ(listed(made), (std::vector<int>{11, 10, 9, 8, 5, 4, 3, 2}));
  EXPECT_EQ(listed(faces), (std::vector<int>{2, 8})) << "face 5 moved to 8";
  EXPECT_EQ(o->nbFaces, 12);
  expectClosedAndOriented(o, 2);
  freeList(&made);
  freeList(&faces);
  freeObj3d(o);
}

TEST_F(FaceEdits, DividingCarriesTexturePositionsToMidpointsAndCentre) {
  obj3dDef *o = withEdges(meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}}));
  face3dDef *f = &o->faces[0];
  f->texture = 0;
  f->texturePos = (texturePosDef *)gMalloc(4 * (int)sizeof(texturePosDef));
  const texturePosDef corners[4] = {{0, 0}, {64, 0}, {64, 64}, {0, 64}};
  memcpy(f->texturePos, corners, sizeof corners);
  listDef *faces = listOf({0});
  listDef *made = divideFaces(o, faces);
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
  o->nbSegments--;
  listDef *faces = listOf({0});
  listDef *made = divideFaces(o, faces);
  EXPECT_EQ(made, nullptr);
  EXPECT_EQ(o->nbFaces, 1);
  EXPECT_EQ(o->faces[0].nbPoints, 5);
  freeList(&faces);
  freeObj3d(o);
}

TEST_F(FaceEdits, InsetOfTheUnitSquareAndItsMoves) {
  obj3dDef *o = withEdges(meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}}));
  linearVertexMoveArrayDef *moves = smallFaceMiddleExtended(o, 0, 50);
  ASSERT_NE(moves, nullptr);
  EXPECT_EQ(moves->factor, 0.5f);
  ASSERT_EQ(moves->nbMoves, 4);
  ASSERT_EQ(o->nbFaces, 5);
  EXPECT_EQ(cornersOf(o, 0), (std::vector<int>{4, 5, 6, 7})) << "the inset face takes the index";
  EXPECT_EQ(cornersOf(o, 1), (std::vector<int>{0, 1, 5, 4})) << "the side faces follow";
  const float inset[4][2] = {{0.25f, 0.25f}, {0.75f, 0.25f}, {0.75f, 0.75f}, {0.25f, 0.75f}};
  auto expectAt = [&](float factor, const char *what) {
    for (int i = 0; i < 4; i++) {
      const vector3d &p = o->points[4 + i].local;
      const vector3d &outer = o->points[i].local;
      EXPECT_FLOAT_EQ(p.x, outer.x + factor * (0.5f - outer.x)) << what << i;
      EXPECT_FLOAT_EQ(p.y, outer.y + factor * (0.5f - outer.y)) << what << i;
    }
  };
  for (int i = 0; i < 4; i++) EXPECT_FLOAT_EQ(o->points[4 + i].local.x, inset[i][0]);
  linearVertexMoveArrayProceed(moves, 0);
  expectAt(0, "outer ");
  linearVertexMoveArrayProceed(moves, 1);
  expectAt(1, "centre ");
  linearVertexMoveArrayProceed(moves, 0.5f);
  expectAt(0.5f, "back ");
  EXPECT_EQ(moves->factor, 0.5f);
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
  for (int i = 8; i < 12; i++) EXPECT_EQ(o->points[i].local.z, 2);
  expectClosedAndOriented(o, 2);
  freeLinearVertexMoveArray(moves);
  EXPECT_EQ(smallFaceMiddleExtended(o, o->nbFaces, 50), nullptr);
  freeObj3d(o);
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
  edgeAddFace(o, o->nbSegments, 1);
  EXPECT_EQ(o->nbFaces, 1);
  edgeAddFace(o, edge, 1);
  ASSERT_EQ(o->nbFaces, 2);
  EXPECT_EQ(cornersOf(o, 0), (std::vector<int>{0, 1, 4, 2, 3}));
  EXPECT_EQ(cornersOf(o, 1), (std::vector<int>{4, 1, 2}));
  const texturePosDef *t = o->faces[1].texturePos;
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t[0].u, 10);
  EXPECT_EQ(t[0].v, 10);
  EXPECT_EQ(t[1].u, 20);
  EXPECT_EQ(t[2].v, 20);
  EXPECT_EQ(edgeProblems(o), "");
  freeObj3d(o);
}

TEST_F(FaceEdits, DeletingACubeFaceLeavesBordersOnItsNeighbours) {
  obj3dDef *o = withEdges(unitCube());
  rm3dFace(o, 2);
  rm3dFace(o, 7);
  rm3dFace(o, -1);
  ASSERT_EQ(o->nbFaces, 5);
  EXPECT_EQ(cornersOf(o, 2), (std::vector<int>{2, 6, 7, 3}));
  EXPECT_EQ(o->nbSegments, 12);
  int borders = 0;
  for (int s = 0; s < o->nbSegments; s++) borders += o->segments[s].face1 == o->segments[s].face2;
  EXPECT_EQ(borders, 4);
  EXPECT_EQ(edgeProblems(o), "");
  freeObj3d(o);
}

TEST_F(FaceEdits, TheFacesOfAVertexGreatestFirst) {
  obj3dDef *o = meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {5, 5, 5}}, {{0, 1, 2}, {0, 2, 3}, {2, 1, 0}});
  listDef *faces = facesListHaveVertex(o, 0);
  EXPECT_EQ(listed(faces), (std::vector<int>{2, 1, 0}));
  freeList(&faces);
  EXPECT_EQ(facesListHaveVertex(o, 4), nullptr);
  freeObj3d(o);
}

TEST_F(FaceEdits, FanningTheFacesAroundACubeCorner) {
  obj3dDef *o = withEdges(unitCube());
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
  o->nbTextures = 1;
  o->textures = (midmapDef **)gMalloc((int)sizeof(midmapDef *));
  o->textures[0] = nullptr;
  o->faces[1].texture = 0;
  o->faces[1].texturePos = (texturePosDef *)gMalloc(4 * (int)sizeof(texturePosDef));
  memset(o->faces[1].texturePos, 0, 4 * sizeof(texturePosDef));
  listDef *faces = listOf({1});
  obj3dDef *top = newObj3dFromFaces(o, faces);
  ASSERT_NE(top, nullptr);
  ASSERT_EQ(top->nbFaces, 1);
  EXPECT_EQ(top->nbPoints, 4);
  EXPECT_EQ(cornersOf(top, 0), (std::vector<int>{0, 1, 3, 2})) << "4 5 7 6 renumbered in order";
  EXPECT_EQ(top->points[0].local.z, 1);
  EXPECT_EQ(top->nbSegments, 4);
  EXPECT_EQ(top->nbTextures, 1) << "its texture id still names a map";
  EXPECT_NE(top->faces[0].texturePos, nullptr);
  EXPECT_EQ(o->nbFaces, 5);
  EXPECT_EQ(o->nbPoints, 8);
  EXPECT_EQ(edgeProblems(o), "");
  EXPECT_EQ(edgeProblems(top), "");
  freeObj3d(top);

  freeList(&faces);
  faces = listOf({0, 1, 2, 3, 4});
  obj3dDef *rest = newObj3dFromFaces(o, faces);
  EXPECT_EQ(rest->nbFaces, 5);
  EXPECT_EQ(o->nbFaces, 0);
  EXPECT_EQ(o->nbPoints, 0);
  EXPECT_EQ(newObj3dFromFaces(o, nullptr), nullptr);
  freeObj3d(rest);
  freeList(&faces);
  freeObj3d(o);
}

TEST_F(FaceEdits, RepairDropsUnusedVerticesAndClampsIndexes) {
  obj3dDef *o =
      meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {9, 9, 9}, {8, 8, 8}, {0, 1, 0}, {0, 0, 1}}, {{0, 1, 2, 5}, {0, 6, 1}});
  initSegObj3d(o, nullptr);
  o->faces[0].material = o->faces[1].material = nullptr;
  o->faces[1].normals = (int *)gMalloc(3 * (int)sizeof(int));
  for (int k = 0; k < 3; k++) o->faces[1].normals[k] = 4 + k;
  obj3dCheck(o);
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
  o->faces[0].points[2] = o->nbPoints;
  obj3dCheck(o);
  EXPECT_EQ(cornersOf(o, 0), (std::vector<int>{0, 0, 0, 2})) << "vertex 2 is no longer used";
  EXPECT_EQ(o->nbPoints, 4);
  obj3dCheck(nullptr);
  freeObj3d(o);
}

}  // namespace
