// The texture split: copies when nothing needs cutting, pieces along every
// seam with their own vertices in the source order, and each face keeping
// its own texture map when an untextured face joins two textures.
#include "texsplit.h"

#include <string>
#include <vector>

#include "meshfile_fixture.h"
#include "midmap.h"
#include "raster.h"
#include "zkmem.h"

namespace {

class TexSplit : public MeshFileTest {
 protected:
  std::vector<midmapDef *> maps;
  std::vector<obj3dDef *> pieces;
  void TearDown() override {
    for (obj3dDef *p : pieces) freeObj3d(p);
    for (midmapDef *m : maps) freeMidmap(m);
  }
  // Gives the mesh count maps of 8 x 8 texels.
  void addMaps(obj3dDef *mesh, int count) {
    mesh->nbTextures = count;
    mesh->textures = (midmapDef **)gMalloc(count * (int)sizeof(midmapDef *));
    for (int i = 0; i < count; i++) {
      rasterDef *r = newRaster(8, 8, 0x111111 * (i + 1));
      maps.push_back(mesh->textures[i] = newMidmap(r, MIDMAP_RASTER));
      freeRaster(r);
    }
  }
  // Face f uses map t with texel (u0 + corner, v0).
  void texture(obj3dDef *mesh, int f, int t, int u0 = 0, int v0 = 0) {
    face3dDef *face = &mesh->faces[f];
    face->texture = t;
    face->texturePos = (texturePosDef *)gMalloc(face->nbPoints * (int)sizeof(texturePosDef));
    for (int k = 0; k < face->nbPoints; k++) face->texturePos[k] = {u0 + k, v0};
  }
  // Face f uses map t with texel (x, y) of each vertex: agrees everywhere.
  void textureByPosition(obj3dDef *mesh, int f, int t) {
    face3dDef *face = &mesh->faces[f];
    face->texture = t;
    face->texturePos = (texturePosDef *)gMalloc(face->nbPoints * (int)sizeof(texturePosDef));
    for (int k = 0; k < face->nbPoints; k++) {
      const vector3d &p = mesh->points[face->points[k]].local;
      face->texturePos[k] = {int(p.x * 4), int(p.y * 4)};
    }
  }
  std::vector<obj3dDef *> split(obj3dDef *mesh) {
    initSegObj3d(mesh, nullptr);
    listDef *list = textureSplitObj3d(mesh);
    std::vector<obj3dDef *> out = elementsOf<obj3dDef>(list);
    freeList(&list);
    pieces.insert(pieces.end(), out.begin(), out.end());
    return out;
  }
};

// Three quads in a row: 0 | 1 | 2.
obj3dDef *row() {
  return meshOf({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}, {3, 1, 0}},
                {{0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}});
}

// An edge at places 0 and 1 of the first face and 2 and 1 of the second:
// continuous when either face has no texture, or both use the same texture
// and agree at both ends (also when neither has positions).
TEST(EdgeTexture, IsContinuousWhereBothFacesAgree) {
  texturePosDef same[3] = {{1, 2}, {3, 4}, {5, 6}}, mirrored[3] = {{7, 7}, {3, 4}, {1, 2}};
  texturePosDef otherA[3] = {{7, 7}, {3, 4}, {1, 9}}, otherB[3] = {{7, 7}, {3, 5}, {1, 2}};
  struct Case {
    const char *what;
    int texture1, texture2;
    texturePosDef *pos1, *pos2;
    int continuous;
  } cases[] = {
      {"first face untextured", -1, 0, same, otherA, 1},
      {"second face untextured", 0, -1, same, otherA, 1},
      {"same texture, same places", 0, 0, same, mirrored, 1},
      {"another texture", 0, 1, same, mirrored, 0},
      {"v differs at the first end", 0, 0, same, otherA, 0},
      {"v differs at the second end", 0, 0, same, otherB, 0},
      {"neither has positions", 0, 0, nullptr, nullptr, 1},
      {"only the first has positions", 0, 0, same, nullptr, 0},
      {"only the second has positions", 0, 0, nullptr, mirrored, 0},
  };
  for (const Case &c : cases) {
    face3dDef f1{}, f2{};
    f1.nbPoints = f2.nbPoints = 3;
    f1.texture = c.texture1;
    f2.texture = c.texture2;
    f1.texturePos = c.pos1;
    f2.texturePos = c.pos2;
    EXPECT_EQ(edgeTextureContinuous(&f1, &f2, 0, 1, 2, 1), c.continuous) << c.what;
  }
}

TEST_F(TexSplit, MeshesWithoutSeamsComeBackAsOneCopy) {
  obj3dDef *plain = row(), *agreeing = row(), *noEdges = row();
  addMaps(agreeing, 1);
  addMaps(noEdges, 1);
  for (int f = 0; f < 3; f++) {
    textureByPosition(agreeing, f, 0);
    texture(noEdges, f, 0, 3 * f);
  }
  for (obj3dDef *mesh : {plain, agreeing}) {
    auto out = split(mesh);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(shapeOf(out[0]).faces, shapeOf(mesh).faces);
    EXPECT_EQ(out[0]->nbPoints, 8);
  }
  listDef *list = textureSplitObj3d(noEdges);  // its edge list left empty
  EXPECT_EQ(nbElem(list), 1);
  for (obj3dDef *p : elementsOf<obj3dDef>(list)) pieces.push_back(p);
  freeList(&list);
  for (obj3dDef *m : {plain, agreeing, noEdges}) freeObj3d(m);
}

TEST_F(TexSplit, ACubeDisagreeingAtEveryEdgeFallsIntoSixFaces) {
  obj3dDef *cube = unitCube();
  addMaps(cube, 1);
  for (int f = 0; f < 6; f++) texture(cube, f, 0, 10 * f);
  auto out = split(cube);
  ASSERT_EQ(out.size(), 6u);
  for (obj3dDef *p : out) {
    EXPECT_EQ(p->nbFaces, 1);
    EXPECT_EQ(p->nbPoints, 4);
    EXPECT_EQ(p->nbTextures, 1);
  }
  // The piece grown last (from face 5, +x) comes first, its vertices in the
  // cube's order 1 3 5 7 renumbered.
  EXPECT_EQ(shapeOf(out[0]).faces, (std::vector<std::vector<int>>{{0, 1, 3, 2}}));
  EXPECT_EQ(out[0]->points[0].local.x, 1);
  EXPECT_EQ(out[0]->faces[0].texturePos[0].u, 50);
  for (int f = 0; f < 6; f++) EXPECT_EQ(cube->faces[f].faceWord, 0u) << "the source stays as it was";
  freeObj3d(cube);
}

// Quads on map 0 around vertex 4, agreeing everywhere but at vertex 3,
// where face 2 disagrees with face 0:
//   11 - 12 - 14
//   | 5 | 6 |
//   6 - 7 - 8 - 13
//   | 2 | 3 |
//   3 - 4 - 5 - 10
//   | 0 | 1 | 4 |
//   0 - 1 - 2 - 9
// Face 5 has no texture, face 6 map 1 and face 4 an index past the maps.
// The piece grown from face 0 reaches face 2 over faces 1 and 3 but leaves
// it out, since a seam joins it to face 0; face 5 joins over its untextured
// edge and face 6 over face 5's, keeping its own map; face 4, cut off by
// its other index, is a piece without map.
TEST_F(TexSplit, AFaceReachedAroundASeamStartsAPieceOfItsOwn) {
  obj3dDef *mesh =
      meshOf({{0, 0, 0},
              {1, 0, 0},
              {2, 0, 0},
              {0, 1, 0},
              {1, 1, 0},
              {2, 1, 0},
              {0, 2, 0},
              {1, 2, 0},
              {2, 2, 0},
              {3, 0, 0},
              {3, 1, 0},
              {1, 3, 0},
              {2, 3, 0},
              {3, 2, 0},
              {3, 3, 0}},
             {{0, 1, 4, 3}, {1, 2, 5, 4}, {3, 4, 7, 6}, {4, 5, 8, 7}, {2, 9, 10, 5}, {7, 8, 12, 11}, {8, 13, 14, 12}});
  addMaps(mesh, 2);
  for (int f : {0, 1, 2, 3}) textureByPosition(mesh, f, 0);
  mesh->faces[2].texturePos[0] = {99, 99};
  textureByPosition(mesh, 4, 2);
  textureByPosition(mesh, 6, 1);
  auto out = split(mesh);
  ASSERT_EQ(out.size(), 3u);
  obj3dDef *past = out[0], *alone = out[1], *grown = out[2];
  EXPECT_EQ(shapeOf(grown).faces,
            (std::vector<std::vector<int>>{{0, 1, 4, 3}, {1, 2, 5, 4}, {4, 5, 7, 6}, {6, 7, 9, 8}, {7, 10, 11, 9}}));
  EXPECT_EQ(grown->nbPoints, 12);
  ASSERT_EQ(grown->nbTextures, 2);
  EXPECT_EQ((std::vector<int>{grown->faces[0].texture, grown->faces[1].texture, grown->faces[2].texture,
                              grown->faces[3].texture, grown->faces[4].texture}),
            (std::vector<int>{0, 0, 0, -1, 1}));
  EXPECT_EQ(grown->textures[0], mesh->textures[0]);
  EXPECT_EQ(grown->textures[1], mesh->textures[1]);
  EXPECT_EQ(alone->nbFaces, 1);
  EXPECT_EQ(alone->nbPoints, 4);
  EXPECT_EQ(alone->nbTextures, 1);
  EXPECT_EQ(alone->faces[0].texturePos[0].u, 99);
  EXPECT_EQ(past->nbTextures, 0);
  EXPECT_EQ(past->faces[0].texture, -1);
  EXPECT_EQ(past->faces[0].texturePos, nullptr);
  freeObj3d(mesh);
}

// A seam with a face that joined the piece after its start, and one with a
// face no piece holds yet while the second piece grows: in a 2 x 2 grid
// whose face 2 disagrees with face 3 at vertex 7, face 3 stays out of the
// piece of faces 0, 1 and 2; in a row of faces on maps 0, 1, 1, 2 the
// middle two make one piece.
TEST_F(TexSplit, ASeamWithAnyFaceOfThePieceKeepsAFaceOut) {
  obj3dDef *grid =
      meshOf({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}, {0, 2, 0}, {1, 2, 0}, {2, 2, 0}},
             {{0, 1, 4, 3}, {1, 2, 5, 4}, {3, 4, 7, 6}, {4, 5, 8, 7}});
  addMaps(grid, 1);
  for (int f = 0; f < 4; f++) textureByPosition(grid, f, 0);
  grid->faces[2].texturePos[2] = {99, 99};
  auto out = split(grid);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0]->nbFaces, 1);
  EXPECT_EQ(shapeOf(out[1]).faces, (std::vector<std::vector<int>>{{0, 1, 4, 3}, {1, 2, 5, 4}, {3, 4, 7, 6}}));
  obj3dDef *row = meshOf(
      {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}, {3, 1, 0}, {4, 1, 0}},
      {{0, 1, 6, 5}, {1, 2, 7, 6}, {2, 3, 8, 7}, {3, 4, 9, 8}});
  addMaps(row, 3);
  for (int f = 0; f < 4; f++) textureByPosition(row, f, f == 0 ? 0 : f == 3 ? 2 : 1);
  auto pieces = split(row);
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ((std::vector<int>{pieces[0]->nbFaces, pieces[1]->nbFaces, pieces[2]->nbFaces}),
            (std::vector<int>{1, 2, 1}));
  EXPECT_EQ(pieces[1]->textures[0], row->textures[1]);
  freeObj3d(grid);
  freeObj3d(row);
}

// Faces that touch only at a corner are not neighbours: a triangle meeting
// a textured pair at one vertex stays a piece of its own, though the pair's
// shared edge starts at that vertex.
TEST_F(TexSplit, FacesMeetingAtACornerOnlyAreNoNeighbours) {
  obj3dDef *mesh = meshOf({{0, 0, 0}, {1, 0, 0}, {0.5f, 1, 0}, {1, 2, 0}, {0.5f, 2, 0}, {0, 2, 0}, {0.5f, -1, 0}},
                          {{0, 1, 2}, {1, 0, 6}, {2, 3, 4}, {2, 4, 5}});
  addMaps(mesh, 3);
  for (int f = 0; f < 4; f++) textureByPosition(mesh, f, f == 0 ? 0 : f == 1 ? 2 : 1);
  auto out = split(mesh);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ((std::vector<int>{out[0]->nbFaces, out[1]->nbFaces, out[2]->nbFaces}), (std::vector<int>{2, 1, 1}));
  freeObj3d(mesh);
}

TEST_F(TexSplit, AFaceCollapsedOntoOneVertexBecomesAPieceOfThatVertex) {
  obj3dDef *mesh = meshOf({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}, {5, 6, 7}},
                          {{0, 1, 4, 3}, {1, 2, 5, 4}, {6, 6, 6}});
  addMaps(mesh, 1);
  texture(mesh, 0, 0);
  texture(mesh, 1, 0, 10);
  auto out = split(mesh);
  ASSERT_EQ(out.size(), 3u);
  int single = 0;
  for (obj3dDef *p : out)
    if (p->nbPoints == 1) {
      single++;
      EXPECT_EQ(p->points[0].local.y, 6);
    }
  EXPECT_EQ(single, 1);
  freeObj3d(mesh);
}

TEST_F(TexSplit, TwoTexturesSplitAndAnUntexturedBridgeKeepsEachFacesOwnMap) {
  obj3dDef *two =
      meshOf({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}}, {{0, 1, 4, 3}, {1, 2, 5, 4}});
  addMaps(two, 2);
  textureByPosition(two, 0, 0);
  textureByPosition(two, 1, 1);
  auto out = split(two);
  ASSERT_EQ(out.size(), 2u);
  for (obj3dDef *p : out) {
    ASSERT_EQ(p->nbTextures, 1);
    EXPECT_EQ(p->faces[0].texture, 0);
  }
  EXPECT_EQ(out[0]->textures[0], two->textures[1]);
  EXPECT_EQ(out[1]->textures[0], two->textures[0]);

  obj3dDef *bridge = row();
  addMaps(bridge, 2);
  textureByPosition(bridge, 0, 0);
  textureByPosition(bridge, 2, 1);
  auto joined = split(bridge);
  ASSERT_EQ(joined.size(), 1u);
  obj3dDef *p = joined[0];
  ASSERT_EQ(p->nbTextures, 2);
  // Queue order: face 0, face 1, face 2; each textured face names its own map.
  EXPECT_EQ(p->textures[p->faces[0].texture], bridge->textures[0]);
  EXPECT_EQ(p->faces[1].texture, -1);
  EXPECT_EQ(p->textures[p->faces[2].texture], bridge->textures[1]);
  freeObj3d(two);
  freeObj3d(bridge);
}

}  // namespace
