// Skeletal MDL models made here from the published layout: the bone tree
// with its angles and joints, strips and fans wound in reverse, the
// palettised texture, one skeleton copy per model in the scene, and hostile
// tables refused.
#include <string>
#include <vector>

#include "3dface.h"
#include "mdl3d.h"
#include "peer.h"
#include "scenetest.h"
#include "tds_fixture.h"

namespace {

struct MdlOptions {
  int parts = 1;          // body parts of one model each
  int secondRoot = 0;     // bone 1 a root too
  int badParent = 0;      // bone 1 its own parent
  int vertexPastEnd = 0;  // a fan corner naming vertex 9
};

std::string put32(std::string s, size_t at, int32_t v) {
  s.replace(at, 4, le32(uint32_t(v)));
  return s;
}

std::string fixed(const std::string &text, size_t size) {
  std::string s = text;
  s.resize(size, '\0');
  return s;
}

// Header of 244 bytes, two bones ("root", "arm": parent 0 at (10, 0, 0)
// turned 1.5708 rad about x and 0.5 about z), one 2 x 2 texture, the body
// parts, each model 5 vertices (the last on the arm) with a normal each
// (the normals' bones share the vertices' table), one skin reference, and
// one mesh: a strip
// of vertices 0 1 2 3 and a fan of 0 2 3 4.
std::string mdlModel(const MdlOptions &o = {}) {
  const size_t bones = 244, textures = bones + 2 * 112, texData = textures + 80, parts = texData + 4 + 768;
  const size_t models = parts + 76 * o.parts, meshes = models + 112 * o.parts, vertexBones = meshes + 20,
               vertices = vertexBones + 8, normals = vertices + 5 * 12, skins = normals + 5 * 12, commands = skins + 4;
  std::string f(244, '\0');
  f.replace(0, 4, "IDST");
  f = put32(f, 4, 10);
  f = put32(f, 140, 2);
  f = put32(f, 144, int32_t(bones));
  f = put32(f, 180, 1);
  f = put32(f, 184, int32_t(textures));
  f = put32(f, 204, o.parts);
  f = put32(f, 208, int32_t(parts));
  f = put32(f, 188, int32_t(textures));
  f = put32(f, 192, 1);  // one skin reference in one family
  f = put32(f, 196, 1);
  f = put32(f, 200, int32_t(skins));
  auto bone = [](const char *name, int parent, vector3d pos, vector3d rot) {
    std::string b = fixed(name, 32) + le32(uint32_t(parent)) + std::string(28, '\0');
    b += f32(pos.x) + f32(pos.y) + f32(pos.z) + f32(rot.x) + f32(rot.y) + f32(rot.z);
    return fixed(b, 112);
  };
  f += bone("root", -1, {0, 0, 0}, {0, 0, 0});
  f += bone("arm", o.secondRoot ? -1 : o.badParent ? 1 : 0, {10, 0, 0}, {1.5708f, 0, 0.5f});
  f += fixed(fixed("skin", 68) + le32(2) + le32(2) + le32(uint32_t(texData)), 80);
  std::string palette(768, '\0');
  palette.replace(0, 6, std::string("\xFF\x80\x00\x00\x00\xFF", 6));
  f += std::string("\x00\x01\x01\x00", 4) + palette;
  for (int p = 0; p < o.parts; p++)
    f += fixed(fixed("body", 64) + le32(1) + le32(1) + le32(uint32_t(models + 112 * p)), 76);
  for (int p = 0; p < o.parts; p++)
    f += fixed(fixed(p ? "second" : "first", 72) + le32(1) + le32(uint32_t(meshes)) + le32(5) +
                   le32(uint32_t(vertexBones)) + le32(uint32_t(vertices)) + le32(5) + le32(uint32_t(vertexBones)) +
                   le32(uint32_t(normals)),
               112);
  f += le32(4) + le32(uint32_t(commands)) + le32(0) + le32(0) + le32(0);
  f += std::string("\x00\x00\x00\x00\x01", 5) + std::string(3, '\0');
  for (vector3d v : std::vector<vector3d>{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}})
    f += f32(v.x) + f32(v.y) + f32(v.z);
  for (int n = 0; n < 5; n++) f += f32(0) + f32(0) + f32(1);
  f += le16(0) + le16(0);
  auto corner = [](int v, int s, int t) { return le16(unsigned(v)) + le16(0) + le16(unsigned(s)) + le16(unsigned(t)); };
  f += le16(4) + corner(0, 0, 0) + corner(1, 1, 0) + corner(2, 1, 1) + corner(3, 0, 1);
  f += le16(unsigned(-4 & 0xFFFF)) + corner(0, 0, 0) + corner(2, 1, 1) + corner(3, 0, 1) +
       corner(o.vertexPastEnd ? 9 : 4, 1, 0);
  f += le16(0);
  return put32(f, 72, int32_t(f.size()));
}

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

TEST_F(Mdl, StripsAndFansAreWoundInReverseWithTheirTexturePositions) {
  ASSERT_EQ(read(mdlModel()), 1);
  const obj3dDef *mesh = models[0].mesh;
  std::vector<std::vector<int>> faces;
  for (int f = 0; f < mesh->nbFaces; f++)
    faces.push_back(std::vector<int>(mesh->faces[f].points, mesh->faces[f].points + 3));
  EXPECT_EQ(faces, (std::vector<std::vector<int>>{{1, 0, 2}, {1, 2, 3}, {2, 0, 3}, {3, 0, 4}}));
  const face3dDef &first = mesh->faces[0];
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
