// Skeletal MDL models made here from the published layout: the bone tree
// with its angles and joints, strips and fans wound in reverse, the
// palettised texture, one skeleton copy per model in the scene, and hostile
// tables refused.
#include <string>
#include <vector>

#include "3dface.h"
#include "gamemodels_fixture.h"
#include "mdl3d.h"
#include "peer.h"
#include "scenetest.h"
#include "tds_fixture.h"

namespace {

class Mdl : public SceneTest {
 protected:
  testsupport::TempDir dir;
  hlMdlModelDef *models = nullptr;
  int count = 0;
  void TearDown() override {
    freeHlMdlModels(models, count);
    SceneTest::TearDown();
  }
  int read(const std::string &bytes) {
    freeHlMdlModels(models, count);
    models = nullptr;
    count = 0;
    return readHlMdlData((const unsigned char *)bytes.data(), bytes.size(), &models, &count);
  }
};

TEST_F(Mdl, BonesGetTheirTreeJointsAndPlacedFrames) {
  ASSERT_EQ(read(mdlModel()), 1);
  ASSERT_EQ(count, 1);
  bone3dDef *root = models[0].skeleton;
  EXPECT_STREQ(root->name, "root");
  EXPECT_EQ(root->joint, JOINT_FIXED);
  ASSERT_EQ(root->nbSons, 1);
  bone3dDef *arm = root->sons[0];
  EXPECT_STREQ(arm->name, "arm");
  EXPECT_EQ(arm->father, root);
  EXPECT_EQ(arm->id, 1);
  EXPECT_EQ(arm->joint, JOINT_ROTATION);
  EXPECT_EQ((std::vector<float>{arm->minXRot, arm->maxXRot, arm->minZRot, arm->maxZRot}),
            (std::vector<float>{-180, 180, -180, 180}));
  EXPECT_NEAR(arm->center.local.x, 10, 1e-5);
  // The arm's rotation: makeRotateMatrix(332, 90, 0), rz = 28 brought to -28.
  matrix3d m;
  matrixSetUnit(&m);
  makeRotateMatrix(&m, 332, 90, 0);
  vector3d a = {0, 1, 0}, expect;
  vectorTransform(&expect, &a, &m);
  EXPECT_NEAR(arm->xAxis.local.x, expect.x, 1e-5);
  EXPECT_NEAR(arm->xAxis.local.y, expect.y, 1e-5);
  EXPECT_NEAR(arm->xAxis.local.z, expect.z, 1e-5);
  // The vertex held by the arm sits at the arm's start.
  const obj3dDef *mesh = models[0].mesh;
  EXPECT_NEAR(mesh->points[4].local.x, 10, 1e-5);
  EXPECT_EQ(arm->nbVertices, 1);
  EXPECT_EQ(root->nbVertices, 4);
}

TEST_F(Mdl, StripsAndFansAreWoundInReverseWithTheirNormalsAndTexturePositions) {
  ASSERT_EQ(read(mdlModel()), 1);
  const obj3dDef *mesh = models[0].mesh;
  std::vector<std::vector<int>> faces;
  for (int f = 0; f < mesh->nbFaces; f++)
    faces.push_back(std::vector<int>(mesh->faces[f].points, mesh->faces[f].points + 3));
  EXPECT_EQ(faces, (std::vector<std::vector<int>>{{1, 0, 2}, {1, 2, 3}, {2, 0, 3}, {3, 0, 4}}));
  const face3dDef &first = mesh->faces[0];
  ASSERT_NE(first.normals, nullptr);
  EXPECT_EQ((std::vector<int>(first.normals, first.normals + 3)), (std::vector<int>{3, 4, 2}));
  EXPECT_EQ(first.texture, 0);
  EXPECT_EQ(first.drawFunc, draw3dFaceTexture);
  EXPECT_EQ((std::vector<int>{first.texturePos[0].u, first.texturePos[1].u, first.texturePos[2].v}),
            (std::vector<int>{1, 0, 1}));
  ASSERT_EQ(mesh->nbTextures, 1);
  rasterDef *r = midmapToRaster(mesh->textures[0]);
  EXPECT_EQ((std::vector<int>{r->pixels[0], r->pixels[1]}), (std::vector<int>{0xFF8000, 0x0000FF}));
  freeRaster(r);
}

TEST_F(Mdl, EachModelBecomesASceneObjectWithItsOwnSkeleton) {
  std::string path = dir.file("two.mdl");
  ASSERT_TRUE(testsupport::writeFile(path, mdlModel({2})));
  editObj3dDef *last = modelerImportHlMdl(&edit3d, path.c_str());
  ASSERT_NE(last, nullptr);
  auto objects = sceneObjects();
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_EQ(objectNames(), (std::vector<std::string>{"second", "first"}));
  EXPECT_EQ(last, objects[0]);
  EXPECT_EQ(last->csg3d.id, CSG_MESH);
  ASSERT_NE(objects[0]->bones, nullptr);
  EXPECT_NE(objects[0]->bones, objects[1]->bones);
  EXPECT_EQ(objects[1]->bones->nbVertices, 4) << "only its own mesh's vertices";
  EXPECT_EQ(modelerImportHlMdl(&edit3d, dir.file("missing.mdl").c_str()), nullptr);
}

TEST_F(Mdl, BadTreesTablesAndIndexesAreRefusedWhole) {
  struct Case {
    const char *what;
    std::string bytes;
  } cases[] = {
      {"second root", mdlModel({1, 1})},
      {"parent not before the bone", mdlModel({1, 0, 1})},
      {"corner past the vertices", mdlModel({1, 0, 0, 1})},
      {"other magic", "IDSQ" + mdlModel().substr(4)},
      {"other version", put32(mdlModel(), 4, 6)},
      {"no body part", put32(mdlModel(), 204, 0)},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(read(c.bytes), 0) << c.what;
    EXPECT_EQ(count, 0) << c.what;
  }
  std::string good = mdlModel();
  forEveryPrefix(good.substr(0, good.size() - 1), [&](const std::string &b) { EXPECT_EQ(read(b), 0) << b.size(); });
  // Every 32-bit field of every table set to extremes: refused or read, never
  // a crash.
  for (size_t at = 4; at + 4 <= good.size(); at += 4)
    for (int32_t v : {-1, 1 << 20, 0x7FFFFFFF}) read(put32(good, at, v));
}

TEST_F(Mdl, AssimpReadsTheModelTheTestsMake) {
  REQUIRE_TOOL("assimp", "assimp-utils");
  std::string path = dir.file("a.mdl");
  ASSERT_TRUE(testsupport::writeFile(path, mdlModel()));
  ASSERT_EQ(read(mdlModel()), 1);
  EXPECT_EQ(assimpCount(path, "Faces"), models[0].mesh->nbFaces);
  EXPECT_EQ(assimpCount(path, "Bones"), 2) << testsupport::runOutput("assimp info " + path);
}

}  // namespace
