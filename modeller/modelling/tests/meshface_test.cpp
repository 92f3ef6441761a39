// Face tests, flipping, rotations, the replacement of a face with its edge
// bookkeeping, face merging, and the convex split and triangulation of
// faces.
#include <pthread.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

#include "3dface.h"
#include "3dmat.h"
#include "memreport.h"
#include "meshface.h"
#include "meshtest.h"
#include "meshwork.h"

namespace {

using FaceTests = ModellingTest;

// Gives the face texture 0 with positions (10 v, 100 v) of its vertices v.
void textureByVertex(face3dDef *face) {
  face->drawFunc = draw3dFaceTexture;
  face->texture = 0;
  face->texturePos = (texturePosDef *)gMalloc((int)sizeof(texturePosDef) * face->nbPoints);
  for (int k = 0; k < face->nbPoints; k++) face->texturePos[k] = {10 * face->points[k], 100 * face->points[k]};
}

void expectTextureByVertex(const face3dDef &face) {
  ASSERT_NE(face.texturePos, nullptr);
  for (int k = 0; k < face.nbPoints; k++) {
    EXPECT_EQ(face.texturePos[k].u, 10 * face.points[k]) << k;
    EXPECT_EQ(face.texturePos[k].v, 100 * face.points[k]) << k;
  }
}

TEST_F(FaceTests, CoplanarWithinOneTwoHundredFiftySixth) {
  for (float lift : {0.0f, 0.0039f, 1.0f / 256, 0.004f}) {
    obj3dDef *o = meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0.5f, lift}}, {{0, 1, 2, 3}, {4, 2, 1}});
    // judge the triangle by the square's plane and the square by z = 0
    o->faces[1].normal.local = {0, 0, 1};
    o->faces[1].D = 0;
    EXPECT_EQ(is3dFacesCoplanar(&o->faces[0], &o->faces[1], o->points), lift <= 1.0f / 256) << lift;
    EXPECT_EQ(is3dFacesCoplanar(&o->faces[1], &o->faces[0], o->points), lift <= 1.0f / 256) << lift;
    freeObj3d(o);
  }
  obj3dDef *o = unitCube();
  face3dDef twin = o->faces[0];
  twin.normal.local = {0, 0, 1};
  twin.D = 0;
  EXPECT_EQ(is3dFacesCoplanar(&o->faces[0], &twin, o->points), 1);
  EXPECT_EQ(is3dFacesCoplanar(&o->faces[0], &o->faces[1], o->points), 0);
  freeObj3d(o);
}

TEST_F(FaceTests, ConvexityComparesEveryTurn) {
  struct Case {
    const char *name;
    std::vector<vector3d> outline;
    int convex;
  };
  std::vector<vector3d> pentagon;
  for (int i = 0; i < 5; i++) pentagon.push_back({float(cos(2 * M_PI * i / 5)), float(sin(2 * M_PI * i / 5)), 0});
  const Case cases[] = {
      {"regular pentagon", pentagon, 1},
      {"three corners in a row", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}}, 1},
      {"L hexagon", {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}}, 0},
      {"L hexagon with its notch second", {{2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}, {0, 0, 0}, {2, 0, 0}}, 0},
      // the turns of a face in x = 0 or y = 0 have one component only
      {"L hexagon in x = 0", {{0, 0, 0}, {0, 2, 0}, {0, 2, 1}, {0, 1, 1}, {0, 1, 2}, {0, 0, 2}}, 0},
      {"L hexagon in y = 0", {{0, 0, 0}, {2, 0, 0}, {2, 0, 1}, {1, 0, 1}, {1, 0, 2}, {0, 0, 2}}, 0},
      {"L beginning with a straight corner",
       {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}},
       0},
      // straight corners on both sides of the reflex corner hide it from a
      // test of neighbouring turns only
      {"L with straight corners around the notch",
       {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1.5f, 1, 0}, {1, 1, 0}, {1, 1.5f, 0}, {1, 2, 0}, {0, 2, 0}},
       0},
  };
  for (const Case &c : cases) {
    std::vector<int> corners;
    for (size_t i = 0; i < c.outline.size(); i++) corners.push_back((int)i);
    obj3dDef *o = meshOf(c.outline, {corners});
    EXPECT_EQ(is3dFaceConvex(o->faces[0].nbPoints, o->faces[0].points, o->points), c.convex) << c.name;
    freeObj3d(o);
  }
}

TEST_F(FaceTests, FlippingTwiceRestoresTheFace) {
  obj3dDef *o = meshOf({{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}, {{0, 1, 2, 3}});
  face3dDef *f = &o->faces[0];
  textureByVertex(f);
  f->normals = (int *)gMalloc(4 * (int)sizeof(int));
  for (int k = 0; k < 4; k++) f->normals[k] = 7 + k;
  obj3dFlipFace(f);
  EXPECT_EQ(cornersOf(o, 0), (std::vector<int>{3, 2, 1, 0}));
  face3dDef unplaced = *f;  // a texture but no positions, as older files have
  unplaced.texturePos = nullptr;
  obj3dFlipFace(obj3dFlipFace(&unplaced));
  EXPECT_EQ(f->normals[0], 10);
  EXPECT_EQ(f->normal.local.z, -1);
  EXPECT_EQ(f->D, -1);
  expectTextureByVertex(*f);
  obj3dFlipFace(f);
  EXPECT_EQ(cornersOf(o, 0), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(f->normals[0], 7);
  EXPECT_EQ(f->normal.local.z, 1);
  EXPECT_EQ(f->D, 1);
  freeObj3d(o);
}

// A face's corners taken at given positions, by each way of taking them,
// bring normal indexes where the face has them and texture positions only
// where it has a texture and positions; otherwise the copy has texture -1.
TEST_F(FaceTests, TakenCornersBringNormalsAndTexturePositionsOnlyWhereTheFaceHasThem) {
  const struct {
    const char *face;
    bool normals, texture, positions;
  } cases[] = {
      {"plain", false, false, false},
      {"normals", true, false, false},
      {"textured", false, true, true},
      {"positions without a texture", true, false, true},
      {"a texture without positions", false, true, false},
  };
  memPoolDef *pool = gPoolOpen();
  for (const auto &c : cases) {
    obj3dDef *o = meshOf({{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}, {{0, 1, 2, 3}});
    face3dDef *f = &o->faces[0];
    textureByVertex(f);
    if (!c.texture) f->texture = -1;
    if (!c.positions) {
      gFree(f->texturePos);
      f->texturePos = nullptr;
    }
    if (c.normals) {
      f->normals = (int *)gMalloc(4 * (int)sizeof(int));
      for (int k = 0; k < 4; k++) f->normals[k] = 7 + k;
    }
    const int corners[3] = {3, 0, 2};
    face3dDef taken[3];
    faceTakeCorners(&taken[0], f, corners, 3);
    faceTakeCornersInPool(&taken[1], f, corners, 3, pool);
    ASSERT_EQ(faceTryTakeCornersInPool(&taken[2], f, corners, 3, pool), 1) << c.face;
    for (face3dDef &t : taken) {
      EXPECT_EQ(std::vector<int>(t.points, t.points + t.nbPoints), (std::vector<int>{3, 0, 2})) << c.face;
      if (c.normals) {
        ASSERT_NE(t.normals, nullptr) << c.face;
        EXPECT_EQ(std::vector<int>(t.normals, t.normals + 3), (std::vector<int>{10, 7, 9})) << c.face;
      } else {
        EXPECT_EQ(t.normals, nullptr) << c.face;
      }
      if (c.texture && c.positions) {
        EXPECT_EQ(t.texture, 0) << c.face;
        expectTextureByVertex(t);
      } else {
        EXPECT_EQ(t.texture, -1) << c.face;
        EXPECT_EQ(t.texturePos, nullptr) << c.face;
      }
      gFree(t.points);
      if (t.normals) gFree(t.normals);
      if (t.texturePos) gFree(t.texturePos);
    }
    freeObj3d(o);
  }
  gPoolClose(pool);
}

TEST_F(FaceTests, CompatibleFacesShareTheirLookUnderEveryRasteriser) {
  obj3dDef *o = meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}}, {{0, 1, 2, 3}, {1, 4, 2}});
  textureByVertex(&o->faces[0]);
  textureByVertex(&o->faces[1]);
  // b's material: a copy of the default one with the row's change
  static rawMaterialDef copy;
  struct Change {
    const char *what;
    void (*apply)(face3dDef &);
    int alike;
  };
  const Change changes[] = {
      {"nothing", [](face3dDef &) {}, 1},
      {"red", [](face3dDef &f) { f.red = 0; }, 0},
      {"green", [](face3dDef &f) { f.green = 0; }, 0},
      {"blue", [](face3dDef &f) { f.blue = 0; }, 0},
      {"ambient", [](face3dDef &f) { f.ambient++; }, 0},
      {"diffuse", [](face3dDef &f) { f.diffuse++; }, 0},
      {"specular", [](face3dDef &f) { f.thirdLevel = 10; }, 0},
      {"material record, lit alike", [](face3dDef &f) { f.material = &copy; }, 1},
      {"material's ambient colour", [](face3dDef &f) { (f.material = &copy)->ambientColor[2]++; }, 0},
      {"material's diffuse colour", [](face3dDef &f) { (f.material = &copy)->diffuseColor[0]++; }, 0},
      {"material's diffuse blue", [](face3dDef &f) { (f.material = &copy)->diffuseColor[2]++; }, 0},
      {"material's specular colour", [](face3dDef &f) { (f.material = &copy)->specularColor[1]++; }, 0},
      {"material's specular blue", [](face3dDef &f) { (f.material = &copy)->specularColor[2]++; }, 0},
      {"material's shininess", [](face3dDef &f) { (f.material = &copy)->shininess++; }, 0},
      {"no material, which is the default one", [](face3dDef &f) { f.material = nullptr; }, 1},
      {"canvas index of the colour, a highlight", [](face3dDef &f) { f.color = 1; }, 1},
  };
  std::vector<draw3dFaceFunc> rasterisers(draw3dFaceFuncList, draw3dFaceFuncList + DRAW3D_FACE_MODES);
  rasterisers.insert(rasterisers.end(), draw3dFaceFuncListRgb, draw3dFaceFuncListRgb + DRAW3D_FACE_MODES);
  for (draw3dFaceFunc draw : rasterisers)
    for (const Change &change : changes) {
      face3dDef a = o->faces[0], b = o->faces[1];
      a.material = b.material = &defaultMat;
      copy = defaultMat;
      a.drawFunc = b.drawFunc = draw;
      change.apply(b);
      EXPECT_EQ(face3dCompatibles(&a, &b), change.alike)
          << change.what << " differs, rasteriser of mode " << draw3dFaceFuncMode(draw);
    }
  face3dDef a = o->faces[0], b = o->faces[1];
  b.drawFunc = draw3dFaceTextureRgb;
  EXPECT_EQ(face3dCompatibles(&a, &b), 0) << "rasterisers differ";

  EXPECT_EQ(face3dCompatibles(&o->faces[0], &o->faces[1]), 1) << "same map, same positions at 1 and 2";
  o->faces[1].texturePos[2].u++;
  EXPECT_EQ(face3dCompatibles(&o->faces[0], &o->faces[1]), 0) << "position of vertex 2 differs";
  o->faces[1].texturePos[2].u--;
  o->faces[1].texture = 1;
  EXPECT_EQ(face3dCompatibles(&o->faces[0], &o->faces[1]), 0) << "maps differ";
  for (draw3dFaceFunc draw : {draw3dFaceTextureFlat, draw3dFaceTexturePhong, draw3dFaceTransparentTexture,
                              draw3dFaceBump, draw3dFaceTextureFlatRgb, draw3dFaceTransparentTextureRgb}) {
    a = o->faces[0], b = o->faces[1];
    a.drawFunc = b.drawFunc = draw;
    EXPECT_EQ(face3dCompatibles(&a, &b), 0) << "maps differ under every textured rasteriser";
  }
  // a face switched to a rasteriser that draws no map keeps its old map
  // and positions, which must not keep it apart
  o->faces[1].texturePos[2].u++;
  for (draw3dFaceFunc draw : {draw3dFaceNoShading, draw3dFaceFlat, draw3dFacePhong, draw3dFacePoint, draw3dFaceEdge,
                              draw3dFaceNoShadingRgb, draw3dFaceFlatRgb, draw3dFacePhongRgb}) {
    a = o->faces[0], b = o->faces[1];
    a.drawFunc = b.drawFunc = draw;
    EXPECT_EQ(face3dCompatibles(&a, &b), 1)
        << "stale map and positions, rasteriser of mode " << draw3dFaceFuncMode(draw);
  }
  o->faces[1].texturePos[2].u--;
  o->faces[1].texture = 0;
  texturePosDef *positions = o->faces[1].texturePos;
  o->faces[1].texturePos = nullptr;
  EXPECT_EQ(face3dCompatibles(&o->faces[0], &o->faces[1]), 0) << "positions on one face only";
  a = o->faces[1];
  EXPECT_EQ(face3dCompatibles(&a, &o->faces[1]), 1) << "positions on neither";
  o->faces[1].texturePos = positions;
  freeObj3d(o);
}

TEST_F(FaceTests, RotationsMoveByOnePlace) {
  int t[4] = {1, 2, 3, 4};
  rotateLeftTabInt(t, 4);
  EXPECT_EQ(std::vector<int>(t, t + 4), (std::vector<int>{2, 3, 4, 1}));
  rotateRightTabInt(t, 4);
  rotateRightTabInt(t, 4);
  EXPECT_EQ(std::vector<int>(t, t + 4), (std::vector<int>{4, 1, 2, 3}));
  texturePosDef c[3] = {{1, 2}, {3, 4}, {5, 6}};
  rotateLeftTabCoord(c, 3);
  EXPECT_EQ(c[0].u, 3);
  EXPECT_EQ(c[2].v, 2);
  rotateRightTabCoord(c, 3);
  EXPECT_EQ(c[0].u, 1);
  EXPECT_EQ(c[0].v, 2);
  // two elements swap; one or none stay (the arrays are tracked, so a write
  // past the end shows at the end of the run)
  int *pair = (int *)gMalloc(2 * (int)sizeof(int));
  texturePosDef *pairs = (texturePosDef *)gMalloc(2 * (int)sizeof(texturePosDef));
  pair[0] = 1, pair[1] = 2, pairs[0] = {1, 2}, pairs[1] = {3, 4};
  rotateLeftTabInt(pair, 2);
  rotateLeftTabCoord(pairs, 2);
  EXPECT_TRUE(pair[0] == 2 && pair[1] == 1 && pairs[0].u == 3 && pairs[1].v == 2);
  rotateRightTabInt(pair, 2);
  rotateRightTabCoord(pairs, 2);
  EXPECT_TRUE(pair[0] == 1 && pair[1] == 2 && pairs[0].u == 1 && pairs[1].v == 4);
  rotateLeftTabInt(pair, 1);
  rotateRightTabInt(pair, 1);
  rotateLeftTabCoord(pairs, 1);
  rotateRightTabCoord(pairs, 1);
  EXPECT_TRUE(pair[0] == 1 && pair[1] == 2 && pairs[0].u == 1 && pairs[1].v == 4);
  rotateLeftTabInt(nullptr, 0);
  rotateRightTabInt(nullptr, 0);
  rotateLeftTabCoord(nullptr, 0);
  rotateRightTabCoord(nullptr, 0);
  gFree(pair);
  gFree(pairs);
}

// The two triangles of the cube's face 0 (0, 2, 3, 1).
face3dDef *twoTriangles(const obj3dDef *cube) {
  face3dDef *pieces = (face3dDef *)gMalloc(2 * (int)sizeof(face3dDef));
  const int corners[2][3] = {{0, 2, 3}, {0, 3, 1}};
  for (int i = 0; i < 2; i++) {
    pieces[i] = cube->faces[0];
    pieces[i].nbPoints = 3;
    pieces[i].points = (int *)gMalloc(3 * (int)sizeof(int));
    memcpy(pieces[i].points, corners[i], sizeof corners[i]);
  }
  return pieces;
}

TEST_F(FaceTests, ReplacingAQuadrangleByTrianglesKeepsItsEdges) {
  obj3dDef *o = withEdges(unitCube());
  for (int s = 0; s < o->nbSegments; s++) o->segments[s].weight = (unsigned char)(100 + s);
  std::map<std::pair<int, int>, int> weights;
  for (int s = 0; s < o->nbSegments; s++) weights[{o->segments[s].p1, o->segments[s].p2}] = o->segments[s].weight;
  face3dDef *pieces = twoTriangles(o);
  replace3dFace(o, 0, pieces, 2, nullptr, 0, nullptr, 0);
  gFree(pieces);
  ASSERT_EQ(o->nbFaces, 7);
  EXPECT_EQ(cornersOf(o, 0), (std::vector<int>{0, 2, 3}));
  EXPECT_EQ(cornersOf(o, 2), (std::vector<int>{4, 5, 7, 6})) << "the faces after move by one";
  EXPECT_EQ(edgeProblems(o), "");
  ASSERT_EQ(o->nbSegments, 13);
  for (int s = 0; s < 12; s++) {
    const segmentDef &e = o->segments[s];
    EXPECT_EQ(e.weight, weights[std::make_pair(e.p1, e.p2)]) << "old records stay";
  }
  const segmentDef &diagonal = o->segments[12];
  EXPECT_EQ(diagonal.p1, 0);
  EXPECT_EQ(diagonal.p2, 3);
  EXPECT_EQ(faceIndexOf(o, diagonal.face1) + faceIndexOf(o, diagonal.face2), 1);
  EXPECT_EQ(o->faces[0].normal.local.z, -1);
  freeObj3d(o);
}

TEST_F(FaceTests, ReplacingAFaceByNothingLeavesBordersOnItsNeighbours) {
  obj3dDef *o = withEdges(unitCube());
  replace3dFace(o, 1, nullptr, 0, nullptr, 0, nullptr, 0);
  ASSERT_EQ(o->nbFaces, 5);
  EXPECT_EQ(cornersOf(o, 1), (std::vector<int>{0, 1, 5, 4}));
  EXPECT_EQ(o->nbSegments, 12);
  EXPECT_EQ(edgeProblems(o), "");
  int borders = 0;
  for (int s = 0; s < o->nbSegments; s++) borders += o->segments[s].face1 == o->segments[s].face2;
  EXPECT_EQ(borders, 4);
  freeObj3d(o);
}

TEST_F(FaceTests, ANewFaceJoinsTheBorderItRepeats) {
  // a square and an unrelated triangle; the triangle is replaced by one
  // that runs along the square's border 0-1 the other way
  obj3dDef *o =
      withEdges(meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {5, 5, 5}, {6, 5, 5}, {5, 6, 5}, {0.5f, -1, 0}},
                       {{0, 1, 2, 3}, {4, 5, 6}}));
  face3dDef *piece = newFace3d(1);
  piece->nbPoints = 3;
  piece->points = (int *)gMalloc(3 * (int)sizeof(int));
  piece->points[0] = 1;
  piece->points[1] = 0;
  piece->points[2] = 7;
  replace3dFace(o, 1, piece, 1, nullptr, 0, nullptr, 0);
  gFree(piece);
  EXPECT_EQ(edgeProblems(o), "");
  EXPECT_EQ(o->nbSegments, 6);
  for (int s = 0; s < o->nbSegments; s++)
    if (o->segments[s].p1 == 0 && o->segments[s].p2 == 1) {
      EXPECT_EQ(faceIndexOf(o, o->segments[s].face1), 1) << "the new face";
      EXPECT_EQ(faceIndexOf(o, o->segments[s].face2), 0) << "the neighbour";
    }
  freeObj3d(o);
}

TEST_F(FaceTests, ReplacementIgnoresBadIndexesAndAddsNoEdgeListToAMeshWithout) {
  obj3dDef *o = unitCube();
  face3dDef *pieces = twoTriangles(o);
  replace3dFace(o, -1, pieces, 2, nullptr, 0, nullptr, 0);
  replace3dFace(o, 6, pieces, 2, nullptr, 0, nullptr, 0);
  replace3dFace(nullptr, 0, pieces, 2, nullptr, 0, nullptr, 0);
  EXPECT_EQ(o->nbFaces, 6);
  point3dDef extra;
  memset(&extra, 0, sizeof extra);
  replace3dFace(o, 0, pieces, 2, &extra, 1, nullptr, 0);
  gFree(pieces);
  EXPECT_EQ(o->nbFaces, 7);
  EXPECT_EQ(o->nbPoints, 9);
  EXPECT_EQ(o->nbSegments, 0);
  EXPECT_EQ(o->segments, nullptr);
  freeObj3d(o);
}

// --- merging ---

// The worked example: A = (0, 1, 2, 3) and B = (1, 0, 4, 5) in z = 0.
obj3dDef *mergeExample() {
  return withEdges(
      meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, -1, 0}, {1, -1, 0}}, {{0, 1, 2, 3}, {1, 0, 4, 5}}));
}

TEST_F(FaceTests, MergingTheWorkedExample) {
  obj3dDef *o = mergeExample();
  EXPECT_EQ(merge3dFaces(o, 0, 1), 1);
  ASSERT_EQ(o->nbFaces, 1);
  EXPECT_EQ(cornersOf(o, 0), (std::vector<int>{0, 4, 5, 1, 2, 3}));
  EXPECT_EQ(o->faces[0].texture, -1);
  EXPECT_EQ(edgeProblems(o), "");
  EXPECT_EQ(o->nbSegments, 6);
  freeObj3d(o);

  // Smooth faces take their normal indexes along (normal v at vertex v);
  // flat ones keep none.
  for (bool smooth : {true, false}) {
    o = mergeExample();
    for (int f = 0; f < 2; f++) {
      face3dDef &face = o->faces[f];
      face.drawFunc = smooth ? draw3dFacePhong : draw3dFaceFlat;
      face.normals = (int *)gMalloc((int)sizeof(int) * 4);
      memcpy(face.normals, face.points, sizeof(int) * 4);
    }
    EXPECT_EQ(merge3dFaces(o, 0, 1), 1);
    const face3dDef &merged = o->faces[0];
    if (smooth) {
      ASSERT_NE(merged.normals, nullptr);
      EXPECT_EQ(std::vector<int>(merged.normals, merged.normals + 6), cornersOf(o, 0));
    } else {
      EXPECT_EQ(merged.normals, nullptr);
    }
    freeObj3d(o);
  }
}

// A mesh listing only some of its edges: the shared edge goes, and the edge
// array is released only when no edge is left.
TEST_F(FaceTests, MergingKeepsTheEdgeArrayWhileAnEdgeRemains) {
  for (int others : {0, 1}) {
    obj3dDef *o = mergeExample();
    int kept = 0;
    for (int s = 0; s < o->nbSegments; s++) {
      const segmentDef e = o->segments[s];
      const bool shared = e.p1 == 0 && e.p2 == 1;
      if (shared || (others > 0 && e.p1 == 2 && e.p2 == 3)) o->segments[kept++] = e;
    }
    ASSERT_EQ(kept, 1 + others);
    o->nbSegments = kept;
    EXPECT_EQ(merge3dFaces(o, 0, 1), 1) << others;
    ASSERT_EQ(o->nbSegments, others);
    if (others == 0) {
      EXPECT_EQ(o->segments, nullptr);
    } else {
      ASSERT_NE(o->segments, nullptr);
      EXPECT_EQ(o->segments[0].p1, 2);
      EXPECT_EQ(o->segments[0].face1, &o->faces[0]);
    }
    freeObj3d(o);
  }
}

TEST_F(FaceTests, MergingKeepsTheLowerFaceAndRenumbersTheRest) {
  // a row of eight unit squares along x; face 2 is the square at x = 5 and
  // face 5 the one at x = 4
  std::vector<vector3d> p;
  for (int i = 0; i <= 8; i++) {
    p.push_back({float(i), 0, 0});
    p.push_back({float(i), 1, 0});
  }
  const int square[8] = {0, 1, 5, 3, 2, 4, 6, 7};  // face -> square position
  std::vector<std::vector<int>> f;
  for (int face = 0; face < 8; face++) {
    int x = square[face];
    f.push_back({2 * x, 2 * x + 2, 2 * x + 3, 2 * x + 1});
  }
  obj3dDef *o = withEdges(meshOf(p, f));
  rawMaterialDef other = defaultMat;
  o->faces[5].material = &other;
  std::vector<int> sixth = cornersOf(o, 6);
  EXPECT_EQ(merge3dFaces(o, 5, 2), 1);
  ASSERT_EQ(o->nbFaces, 7);
  EXPECT_EQ(o->faces[2].material, &defaultMat);
  EXPECT_EQ(o->faces[2].normal.local.z, 1);
  EXPECT_EQ(cornersOf(o, 5), sixth);
  EXPECT_EQ(edgeProblems(o), "");
  Topology t = topologyOf(o);
  EXPECT_EQ(t.euler(), 1);
  freeObj3d(o);
}

TEST_F(FaceTests, MergeRefusals) {
  struct Case {
    const char *name;
    std::vector<vector3d> points;
    std::vector<std::vector<int>> faces;
    int recolour;  // 1: the second face gets another colour
  };
  const std::vector<vector3d> plane = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0},  {0, 1, 0},  {2, 1, 0},
                                       {2, 2, 0}, {1, 2, 0}, {0, -1, 0}, {1, -1, 0}, {2, 0, 0}};
  const Case cases[] = {
      {"no shared vertex", plane, {{0, 1, 2, 3}, {4, 5, 9}}, 0},
      {"one shared vertex", plane, {{0, 1, 2, 3}, {2, 4, 5, 6}}, 0},
      {"at a right angle",
       {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}},
       {{0, 1, 2, 3}, {1, 0, 4, 5}},
       0},
      {"different colours", plane, {{0, 1, 2, 3}, {1, 0, 7, 8}}, 1},
      {"L-shaped outline", plane, {{0, 1, 2, 3}, {1, 9, 5, 6, 2}}, 0},
      {"a face and its reverse", plane, {{0, 1, 2, 3}, {3, 2, 1, 0}}, 0},
  };
  for (const Case &c : cases) {
    obj3dDef *o = withEdges(meshOf(c.points, c.faces));
    if (c.recolour) o->faces[1].red = 0;
    EXPECT_EQ(merge3dFaces(o, 0, 1), 0) << c.name;
    EXPECT_EQ(o->nbFaces, 2) << c.name;
    EXPECT_EQ(merge3dFaces(o, 1, 1), 0) << c.name << ": a face with itself";
    EXPECT_EQ(edgeProblems(o), "") << c.name;
    freeObj3d(o);
  }
  // faces that are not faces of the mesh, and a face of two corners
  obj3dDef *o = mergeExample();
  for (int a : {-1, 0, 1, 2})
    for (int b : {-1, 0, 1, 2})
      if (a < 0 || b < 0 || a > 1 || b > 1) {
        EXPECT_EQ(merge3dFaces(o, a, b), 0) << a << " " << b;
      }
  EXPECT_EQ(merge3dFaces(nullptr, 0, 1), 0);
  o->faces[1].nbPoints = 2;  // (1, 0): the shared edge and nothing else
  EXPECT_EQ(merge3dFaces(o, 0, 1), 0);
  EXPECT_EQ(merge3dFaces(o, 1, 0), 0);
  EXPECT_EQ(o->nbFaces, 2);
  o->faces[1].nbPoints = 4;
  EXPECT_EQ(merge3dFaces(o, 1, 0), 1) << "face 0 named second";
  freeObj3d(o);
}

TEST_F(FaceTests, MergingAcrossTwoEdgesDropsTheMiddleVertexAndKeepsTexturesAttached) {
  // a square cut by the broken line 0 - 4 - 2 through its centre; the
  // first face starts at the middle vertex, so the merge walks to the run's end
  obj3dDef *o =
      withEdges(meshOf({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {1, 1, 0}}, {{4, 0, 1, 2}, {0, 4, 2, 3}}));
  textureByVertex(&o->faces[0]);
  textureByVertex(&o->faces[1]);
  EXPECT_EQ(merge3dFaces(o, 0, 1), 1);
  ASSERT_EQ(o->nbFaces, 1);
  std::vector<int> corners = cornersOf(o, 0);
  EXPECT_EQ(corners.size(), 4u);
  EXPECT_EQ(std::set<int>(corners.begin(), corners.end()), (std::set<int>{0, 1, 2, 3}));
  expectTextureByVertex(o->faces[0]);
  EXPECT_GE(o->faces[0].texture, 0);
  EXPECT_EQ(edgeProblems(o), "");
  EXPECT_EQ(o->nbSegments, 4);
  freeObj3d(o);
}

// --- convex split and triangulation ---

obj3dDef *lHexagon() {
  return withEdges(meshOf({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}}, {{0, 1, 2, 3, 4, 5}}));
}

// A face of the given outline (x, y) laid in the plane z = 0, y = 0 or
// x = 0 (plane 2, 1 or 0), scaled and moved by offset along every axis.
obj3dDef *outlineIn(const std::vector<std::pair<float, float>> &outline, int plane, float scale = 1, float offset = 0) {
  std::vector<vector3d> p;
  std::vector<int> corners;
  for (const auto &xy : outline) {
    float x = xy.first * scale + offset, y = xy.second * scale + offset;
    p.push_back(plane == 2 ? vector3d{x, y, offset} : plane == 1 ? vector3d{x, offset, y} : vector3d{offset, x, y});
    corners.push_back((int)corners.size());
  }
  return withEdges(meshOf(p, {corners}));
}

const std::vector<std::pair<float, float>> kL = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
// A C opening to the right: its inner side is parallel to a vertical
// diagonal across the opening.
const std::vector<std::pair<float, float>> kC = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 3}, {2, 3}, {2, 4}, {0, 4}};
// The C turned on its side (x and y swapped): the same with horizontal lines.
const std::vector<std::pair<float, float>> kCSide = {{0, 0}, {0, 2}, {1, 2}, {1, 1}, {3, 1}, {3, 2}, {4, 2}, {4, 0}};
// A square with a V cut into its top, its first side running down into
// the V: the diagonal 4 -> 2 crosses it.
const std::vector<std::pair<float, float>> kNotch = {{4, 4}, {2, 1}, {0, 4}, {0, 0}, {4, 0}};
// A face with a side (1 -> 2) parallel to the diagonal 0 -> 5, beside it:
// the side's first end lies within the diagonal's x range only.
const std::vector<std::pair<float, float>> kSlant = {{0, 0}, {1, -1}, {2, 0}, {3, 0}, {3, 3}, {2, 2}, {0, 3}};
// The same run backwards: the side's second end is the one in range.
const std::vector<std::pair<float, float>> kSlantBack = {{0, 3}, {2, 2}, {3, 3}, {3, 0}, {2, 0}, {1, -1}, {0, 0}};

TEST_F(FaceTests, ConvexFacesStayWhole) {
  std::vector<vector3d> pentagon;
  for (int i = 0; i < 5; i++) pentagon.push_back({float(cos(2 * M_PI * i / 5)), float(sin(2 * M_PI * i / 5)), 0});
  obj3dDef *meshes[] = {unitCube(), tetrahedron(), meshOf(pentagon, {{0, 1, 2, 3, 4}})};
  for (obj3dDef *o : meshes) {
    face3dDef *pieces = (face3dDef *)1;
    o->faces[0].texture = 0;  // without positions: untextured from here on
    EXPECT_EQ(faceToConvexFaces(&o->faces[0], o->points, &pieces), 0);
    EXPECT_EQ(pieces, nullptr);
    EXPECT_EQ(o->faces[0].texture, -1);
    freeObj3d(o);
  }
}

TEST_F(FaceTests, TheLHexagonIsCutFromItsNotchToTheOrigin) {
  obj3dDef *o = lHexagon();
  face3dDef *pieces;
  ASSERT_EQ(faceToConvexFaces(&o->faces[0], o->points, &pieces), 2);
  EXPECT_EQ(std::vector<int>(pieces[0].points, pieces[0].points + 4), (std::vector<int>{0, 3, 4, 5}));
  EXPECT_EQ(std::vector<int>(pieces[1].points, pieces[1].points + 4), (std::vector<int>{0, 1, 2, 3}));
  for (int i = 0; i < 2; i++) freeFace3d(&pieces[i]);
  gFree(pieces);

  EXPECT_EQ(concaveFaceToConvexFaces(o, 0), 1);
  EXPECT_EQ(o->nbFaces, 2);
  EXPECT_EQ(o->nbSegments, 7);
  EXPECT_EQ(edgeProblems(o), "");
  EXPECT_EQ(concaveFaceToConvexFaces(nullptr, 0), 0);
  EXPECT_EQ(concaveFaceToConvexFaces(o, 2), 0);
  EXPECT_EQ(concaveFaceToConvexFaces(o, -1), 0);
  freeObj3d(o);

  // started at its notch, the L is cut there all the same
  o = outlineIn({{1, 1}, {1, 2}, {0, 2}, {0, 0}, {2, 0}, {2, 1}}, 2);
  ASSERT_EQ(faceToConvexFaces(&o->faces[0], o->points, &pieces), 2);
  for (int i = 0; i < 2; i++) freeFace3d(&pieces[i]);
  gFree(pieces);
  freeObj3d(o);

  // a quarter of the size: the corner across stays in front of the notch
  o = outlineIn(kL, 2, 0.25f);
  ASSERT_EQ(faceToConvexFaces(&o->faces[0], o->points, &pieces), 2);
  EXPECT_EQ(std::vector<int>(pieces[0].points, pieces[0].points + 4), (std::vector<int>{0, 3, 4, 5}));
  for (int i = 0; i < 2; i++) freeFace3d(&pieces[i]);
  gFree(pieces);
  freeObj3d(o);

  // a dart: a quadrangle is split too
  o = withEdges(meshOf({{0, 0, 0}, {2, 1, 0}, {0, 2, 0}, {1, 1, 0}}, {{0, 1, 2, 3}}));
  EXPECT_EQ(concaveFaceToConvexFaces(o, 0), 1);
  EXPECT_EQ(o->nbFaces, 2);
  EXPECT_EQ(edgeProblems(o), "");
  freeObj3d(o);
}

// A U of area 5: two notch corners, three convex pieces.
const std::vector<std::pair<float, float>> kU = {{0, 0}, {3, 0}, {3, 2}, {2, 2}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};

TEST_F(FaceTests, AUIsCutIntoThreeConvexPiecesWhereverItStarts) {
  obj3dDef *o = outlineIn(kU, 2);
  face3dDef *pieces;
  // cut from the first notch corner to corner 1; the first piece, cut again
  // from the second notch corner, comes first with its own pieces
  ASSERT_EQ(faceToConvexFaces(&o->faces[0], o->points, &pieces), 3);
  const std::vector<int> expect[3] = {{0, 5, 6, 7}, {0, 1, 4, 5}, {1, 2, 3, 4}};
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(std::vector<int>(pieces[i].points, pieces[i].points + pieces[i].nbPoints), expect[i]) << i;
    freeFace3d(&pieces[i]);
  }
  gFree(pieces);
  freeObj3d(o);

  for (int start = 0; start < 8; start++) {
    std::vector<std::pair<float, float>> turned(kU.begin() + start, kU.end());
    turned.insert(turned.end(), kU.begin(), kU.begin() + start);
    o = outlineIn(turned, start % 3, 1, 1);
    EXPECT_EQ(concaveFaceToConvexFaces(o, 0), 2) << "from corner " << start;
    ASSERT_EQ(o->nbFaces, 3);
    for (int i = 0; i < 3; i++)
      EXPECT_EQ(is3dFaceConvex(o->faces[i].nbPoints, o->faces[i].points, o->points), 1) << start << ": " << i;
    EXPECT_NEAR(meshArea(o), 5, 1e-5) << start;
    EXPECT_EQ(o->nbSegments, 10) << start;
    EXPECT_EQ(edgeProblems(o), "") << start;
    EXPECT_EQ(concaveFaceToConvexFaces(o, 0), 0) << "a convex piece";
    freeObj3d(o);
  }
}

// Runs the work on a thread of a small stack: a walk keeping a stack frame
// per cut of a face overruns it on the faces below.
static void onSmallStack(const std::function<void()> &work) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 64 << 10);
  pthread_t thread;
  auto run = [](void *w) -> void * {
    (*(const std::function<void()> *)w)();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, run, (void *)&work), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

// The outline of a comb of the teeth: a notch between each two teeth.
static std::vector<std::pair<float, float>> combOutline(int teeth) {
  std::vector<std::pair<float, float>> comb = {{0, 0}, {2.0f * teeth - 1, 0}};
  for (int k = teeth - 1; k >= 0; k--) {
    comb.push_back({2.0f * k + 1, 2});
    comb.push_back({2.0f * k, 2});
    if (k > 0) {
      comb.push_back({2.0f * k, 1});
      comb.push_back({2.0f * k - 1, 1});
    }
  }
  return comb;
}

// A comb of many teeth is cut at each of its notches, one cut inside the
// piece of the one before, without a stack frame per cut.
TEST_F(FaceTests, AFaceOfHundredsOfNotchesIsCutWithoutAFramePerCut) {
  const int teeth = 300;
  const std::vector<std::pair<float, float>> comb = combOutline(teeth);
  // the pieces cut again leave no block behind
  std::string report = trackedReportDuring([&] {
    obj3dDef *o = outlineIn(comb, 2);
    int added = -1;
    onSmallStack([&] { added = concaveFaceToConvexFaces(o, 0); });
    EXPECT_GE(added, teeth - 1);
    EXPECT_EQ(o->nbFaces, added + 1);
    int convex = 0;
    for (int i = 0; i < o->nbFaces; i++) convex += is3dFaceConvex(o->faces[i].nbPoints, o->faces[i].points, o->points);
    EXPECT_EQ(convex, o->nbFaces);
    EXPECT_NEAR(meshArea(o), 3.0 * teeth - 1, 1e-2);
    EXPECT_EQ(edgeProblems(o), "");
    freeObj3d(o);
  });
  EXPECT_NE(report.find("=> 0 blocks"), std::string::npos) << report.substr(0, 2000);
}

// The seconds the best of three cuts of a comb of the teeth takes.
static double secondsToCutAComb(int teeth) {
  double best = 1e9;
  for (int run = 0; run < 3; run++) {
    obj3dDef *o = outlineIn(combOutline(teeth), 2);
    auto start = std::chrono::steady_clock::now();
    int added = concaveFaceToConvexFaces(o, 0);
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    EXPECT_GE(added, teeth - 1);
    freeObj3d(o);
  }
  return best;
}

// Each cut sorts its candidates in n log n: a comb of 1,600 teeth is cut in
// about a second on a busy machine, where sorting by insertion took over
// three minutes (a cut per notch, each through the whole comb).
TEST_F(FaceTests, ACombOfThousandsOfTeethIsCutInSeconds) { EXPECT_LT(secondsToCutAComb(1600), 20.0); }

// A face naming its centre before each of thousands of petals is split
// into the petals, one loop after another, without a stack frame per loop.
TEST_F(FaceTests, AFaceRepeatingAVertexThousandsOfTimesSplitsWithoutAFramePerLoop) {
  const int petals = 20000;
  std::vector<vector3d> p = {{0, 0, 0}};
  std::vector<int> corners;
  for (int k = 0; k < petals; k++) {
    float a = float(2 * M_PI * k / petals), b = float(2 * M_PI * (k + 0.5) / petals);
    p.push_back({cosf(a), sinf(a), 0});
    p.push_back({cosf(b), sinf(b), 0});
    corners.insert(corners.end(), {0, 2 * k + 1, 2 * k + 2});
  }
  obj3dDef *o = meshOf(p, {corners});
  int changed = -1;
  onSmallStack([&] { changed = meshDropDegenerate(o); });
  EXPECT_EQ(changed, 1);
  ASSERT_EQ(o->nbFaces, petals);
  int inOrder = 0;
  for (int k = 0; k < petals; k++)
    inOrder += o->faces[k].nbPoints == 3 && o->faces[k].points[0] == 0 && o->faces[k].points[1] == 2 * k + 1 &&
               o->faces[k].points[2] == 2 * k + 2;
  EXPECT_EQ(inOrder, petals) << "the petals in the face's order";
  freeObj3d(o);
}

TEST_F(FaceTests, DiagonalsInsideOutsideOnAnEdgeAndOffThePlane) {
  struct Case {
    const std::vector<std::pair<float, float>> *outline;
    int a, b, expect;
    const char *what;
  } cases[] = {
      {&kL, 0, 3, 1, "inner diagonal"},
      {&kL, 2, 4, 2, "across the notch, outside"},
      {&kL, 1, 2, 0, "an edge of the face"},
      {&kL, 2, 1, 0, "an edge of the face named backwards"},
      {&kL, 5, 0, 0, "the closing edge"},
      {&kL, 1, 5, 1, "touching the notch's corner is not meeting"},
      {&kC, 1, 6, 0, "a vertical side with an end within the diagonal's height"},
      {&kC, 2, 5, 2, "across the opening, sides ending at its ends"},
      {&kC, 1, 5, 0, "the outer side alone has an end within the diagonal's height"},
      {&kCSide, 1, 5, 0, "the outer side alone has an end within the diagonal's width"},
      {&kCSide, 1, 6, 0, "a horizontal side with an end within the diagonal's width"},
      {&kCSide, 2, 5, 2, "across the opening, sides ending at its ends"},
      {&kSlant, 0, 5, 1, "a parallel side with one coordinate in range"},
      {&kSlantBack, 6, 1, 1, "a parallel side with one coordinate in range"},
      {&kNotch, 4, 2, 0, "crossing the first side"},
      {&kU, 0, 4, 1, "a side crossed only by the diagonal's line past its end"},
  };
  for (const Case &c : cases)
    for (int plane = 0; plane < 3; plane++)
      for (float scale : {1.0f, -0.25f}) {
        obj3dDef *o = outlineIn(*c.outline, plane, scale, 3);
        EXPECT_EQ(checkEdgeIntersection(&o->faces[0], o->points, c.a, c.b), c.expect)
            << c.what << " (" << c.a << ", " << c.b << ") in plane " << plane << " scaled " << scale;
        freeObj3d(o);
      }

  obj3dDef *o = lHexagon();
  const face3dDef *f = &o->faces[0];
  // a point is off the plane only when strictly farther than 1/256
  for (int end : {0, 3}) {
    o->points[end].local.z = 1.0f / 256;
    EXPECT_EQ(checkEdgeIntersection(f, o->points, 0, 3), 1) << "corner " << end << " at the tolerance";
    o->points[end].local.z = 0.01f;
    EXPECT_EQ(checkEdgeIntersection(f, o->points, 0, 3), -1) << "corner " << end << " off the plane";
    o->points[end].local.z = 0;
  }
  EXPECT_EQ(checkEdgeIntersection(nullptr, o->points, 0, 3), -1);
  EXPECT_EQ(checkEdgeIntersection(f, nullptr, 0, 3), -1);
  freeObj3d(o);
}

TEST_F(FaceTests, CandidatesRankNearestFirst) {
  const ptElemDef near = {4, 1}, far = {2, 3}, same = {7, 1};
  EXPECT_EQ(ptElemSort(&near, &far), 1);
  EXPECT_EQ(ptElemSort(&far, &near), -1);
  EXPECT_EQ(ptElemSort(&near, &same), 0);
}

TEST_F(FaceTests, FanTriangulation) {
  obj3dDef *square = meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}});
  face3dDef *t;
  ASSERT_EQ(faceToTriangles(square->points, &square->faces[0], -1, &t), 2);
  EXPECT_EQ(std::vector<int>(t[0].points, t[0].points + 3), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(std::vector<int>(t[1].points, t[1].points + 3), (std::vector<int>{0, 2, 3}));
  for (int i = 0; i < 2; i++) freeFace3d(&t[i]);
  gFree(t);
  freeObj3d(square);

  std::vector<vector3d> pentagon;
  for (int i = 0; i < 5; i++) pentagon.push_back({float(cos(2 * M_PI * i / 5)), float(sin(2 * M_PI * i / 5)), 0});
  obj3dDef *o = meshOf(pentagon, {{0, 1, 2, 3, 4}});
  textureByVertex(&o->faces[0]);
  ASSERT_EQ(faceToTriangles(o->points, &o->faces[0], 2, &t), 3);
  const std::vector<int> expect[3] = {{2, 0, 1}, {2, 3, 4}, {2, 4, 0}};
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(std::vector<int>(t[i].points, t[i].points + 3), expect[i]);
    expectTextureByVertex(t[i]);
    freeFace3d(&t[i]);
  }
  gFree(t);

  // the apex is looked for by vertex, vertex 0 too, and wherever it is
  o->faces[0].points[0] = 2;
  o->faces[0].points[2] = 0;
  gFree(o->faces[0].texturePos);
  o->faces[0].texturePos = nullptr;  // texture 0 without positions: untextured from here on
  ASSERT_EQ(faceToTriangles(o->points, &o->faces[0], 0, &t), 3);
  EXPECT_EQ(o->faces[0].texture, -1);
  EXPECT_EQ(std::vector<int>(t[0].points, t[0].points + 3), (std::vector<int>{0, 2, 1}));
  for (int i = 0; i < 3; i++) freeFace3d(&t[i]);
  gFree(t);
  // found at corner 0, it is kept though another pair is longer
  ASSERT_EQ(faceToTriangles(o->points, &o->faces[0], 2, &t), 3);
  EXPECT_EQ(std::vector<int>(t[0].points, t[0].points + 3), (std::vector<int>{2, 1, 0}));
  for (int i = 0; i < 3; i++) freeFace3d(&t[i]);
  gFree(t);
  freeObj3d(o);

  // a triangle starts at the first end of its longest side, here corner 1
  o = meshOf({{0, 0, 0}, {1, 0, 0}, {0, 3, 0}}, {{0, 1, 2}});
  ASSERT_EQ(faceToTriangles(o->points, &o->faces[0], -1, &t), 1);
  EXPECT_EQ(std::vector<int>(t[0].points, t[0].points + 3), (std::vector<int>{1, 2, 0}));
  freeFace3d(&t[0]);
  gFree(t);
  freeObj3d(o);
}

TEST_F(FaceTests, OnlyAFaceThatLeftItsPlaneIsTriangulated) {
  obj3dDef *o = withEdges(meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}}));
  EXPECT_EQ(faceToPlanarFace(o, 0), 0);
  o->points[2].local.z = 0.01f;
  EXPECT_EQ(faceToPlanarFace(o, 0), 1);
  EXPECT_EQ(o->nbFaces, 2);
  EXPECT_EQ(edgeProblems(o), "");
  EXPECT_EQ(faceToPlanarFace(o, 0), 0) << "a triangle";
  EXPECT_EQ(faceToPlanarFace(o, 2), 0);
  EXPECT_EQ(faceToPlanarFace(o, -1), 0);
  EXPECT_EQ(faceToPlanarFace(nullptr, 0), 0);
  freeObj3d(o);

  // fanned from the first end of its longest diagonal (the raised corner
  // lengthens the one from corner 1), whatever the vertex there
  o = withEdges(meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{1, 2, 3, 0}}));
  o->points[2].local.z = 0.01f;
  EXPECT_EQ(faceToPlanarFace(o, 0), 1);
  EXPECT_EQ(cornersOf(o, 0), (std::vector<int>{2, 3, 0}));
  freeObj3d(o);

  // a quadrangle at height 1, its corner c moved off its stored plane
  struct Case {
    int corner;
    float off;
    int expect;
  } cases[] = {{0, 0, 0}, {0, 0.01f, 1}, {3, 0.01f, 1}, {0, 1.0f / 256, 0}, {3, 1.0f / 256, 0}};
  for (const Case &c : cases) {
    o = withEdges(meshOf({{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}, {{0, 1, 2, 3}}));
    o->points[c.corner].local.z += c.off;
    EXPECT_EQ(faceToPlanarFace(o, 0), c.expect) << "corner " << c.corner << " off by " << c.off;
    EXPECT_EQ(o->nbFaces, 1 + c.expect);
    freeObj3d(o);
  }
}

TEST_F(FaceTests, FaceInItsOwnPlaneAsAUnitPolygon) {
  obj3dDef *o = meshOf({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}, {3, 3, 3}}, {{0, 1, 2, 3}, {4, 4, 4}});
  polygon2dDef *p = faceToPolygon2d(o, 0);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->nbPoints, 4);
  const float expect[4][2] = {{1, 0.5f}, {0, 0.5f}, {0, 0}, {1, 0}};
  for (int i = 0; i < 4; i++) {
    EXPECT_NEAR(p->points[i].x, expect[i][0], 1e-6f) << i;
    EXPECT_NEAR(p->points[i].y, expect[i][1], 1e-6f) << i;
  }
  freePolygon2d(p);
  // corners that all coincide have no extent to scale by
  p = faceToPolygon2d(o, 1);
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 3; i++) EXPECT_TRUE(p->points[i].x == 0 && p->points[i].y == 0);
  freePolygon2d(p);
  EXPECT_EQ(faceToPolygon2d(o, 2), nullptr);
  EXPECT_EQ(faceToPolygon2d(o, -1), nullptr);
  EXPECT_EQ(faceToPolygon2d(nullptr, 0), nullptr);
  freeObj3d(o);

  // a triangle, each of whose corners is alone at one end of the range of
  // x or y, started at each corner in turn
  // (a tall one and a wide one)
  struct Triangle {
    vector3d corner[3];
    float at[3][2];
  } triangles[] = {{{{0, 0, 0}, {2, 1, 0}, {1, 3, 0}}, {{2 / 3.0f, 1}, {0, 2 / 3.0f}, {1 / 3.0f, 0}}},
                   {{{0, 0, 0}, {4, 1, 0}, {2, 3, 0}}, {{1, 0.75f}, {0, 0.5f}, {0.5f, 0}}}};
  for (const Triangle &t : triangles)
    for (int start = 0; start < 3; start++) {
      o = meshOf({t.corner[start], t.corner[(start + 1) % 3], t.corner[(start + 2) % 3]}, {{0, 1, 2}});
      p = faceToPolygon2d(o, 0);
      for (int i = 0; i < 3; i++) {
        EXPECT_NEAR(p->points[i].x, t.at[(start + i) % 3][0], 1e-5f) << start << ": " << i;
        EXPECT_NEAR(p->points[i].y, t.at[(start + i) % 3][1], 1e-5f) << start << ": " << i;
      }
      freePolygon2d(p);
      freeObj3d(o);
    }

  // the same rectangle far from the origin on either side, and at half the
  // size: the polygon does not change
  for (float scale : {1.0f, 0.5f, -1.0f, -0.5f}) {
    o = meshOf({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}});
    for (int i = 0; i < 4; i++) {
      vector3d &v = o->points[i].local;
      float from = scale > 0 ? 5 : -9;
      v = {from + fabsf(scale) * v.x, from + 2 + fabsf(scale) * v.y, 9};
    }
    initObj3d(o);
    p = faceToPolygon2d(o, 0);
    for (int i = 0; i < 4; i++) {
      EXPECT_NEAR(p->points[i].x, expect[i][0], 1e-5f) << scale << ": " << i;
      EXPECT_NEAR(p->points[i].y, expect[i][1], 1e-5f) << scale << ": " << i;
    }
    freePolygon2d(p);
    freeObj3d(o);
  }
}

TEST_F(FaceTests, ConvexCopyOfAnLPrismCoversTheSameSurface) {
  // the L hexagon extruded by 1: concave top and bottom
  std::vector<vector3d> p = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}};
  for (int i = 0; i < 6; i++) p.push_back({p[i].x, p[i].y, 1});
  std::vector<std::vector<int>> f = {{5, 4, 3, 2, 1, 0}, {6, 7, 8, 9, 10, 11}};
  for (int i = 0; i < 6; i++) f.push_back({i, (i + 1) % 6, 6 + (i + 1) % 6, 6 + i});
  obj3dDef *o = withEdges(meshOf(p, f));
  obj3dDef *convex = obj3dToConvexFaces(o);
  EXPECT_EQ(o->nbFaces, 8) << "the source is left alone";
  EXPECT_EQ(convex->nbFaces, 10);
  for (int i = 0; i < convex->nbFaces; i++)
    EXPECT_EQ(is3dFaceConvex(convex->faces[i].nbPoints, convex->faces[i].points, convex->points), 1) << i;
  EXPECT_NEAR(meshArea(convex), meshArea(o), 1e-5);
  Topology t = topologyOf(convex);
  EXPECT_TRUE(t.closed && t.oriented);
  EXPECT_EQ(t.euler(), 2);
  EXPECT_EQ(edgeProblems(convex), "");
  freeObj3d(convex);
  freeObj3d(o);
}

TEST_F(FaceTests, ASplitFaceWithoutPositionsLosesItsTexture) {
  obj3dDef *o = lHexagon();
  o->faces[0].texture = 2;
  face3dDef *pieces;
  faceAddEdge(&o->faces[0], 0, 3, &pieces);
  EXPECT_EQ(o->faces[0].texture, -1);
  EXPECT_EQ(pieces[0].texture, -1);
  EXPECT_EQ(pieces[1].texturePos, nullptr);
  for (int i = 0; i < 2; i++) freeFace3d(&pieces[i]);
  gFree(pieces);
  freeObj3d(o);
}

}  // namespace
