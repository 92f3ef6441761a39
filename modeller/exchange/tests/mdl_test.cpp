// Skeletal MDL models made here from the published layout: the bone tree
// with its angles and joints, strips and fans wound in reverse, the
// palettised texture, one skeleton copy per model in the scene, and hostile
// tables refused.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "3dface.h"
#include "gamemodels_fixture.h"
#include "mdl3d.h"
#include "peer.h"
#include "scenetest.h"
#include "sparsefile_fixture.h"
#include "tds_fixture.h"

namespace {

// The 32-bit value at a place of the bytes.
int32_t le32of(const std::string &bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; i--) v = v << 8 | (unsigned char)bytes[at + i];
  return int32_t(v);
}

// Where the fixture's first model record and its first command lie.
size_t modelAt(const std::string &bytes) { return size_t(le32of(bytes, le32of(bytes, 208) + 72)); }
size_t commandsAt(const std::string &bytes) {
  return size_t(le32of(bytes, le32of(bytes, int32_t(modelAt(bytes)) + 76) + 4));
}

// The fixture with corner k of its first command (the strip) naming this
// vertex and normal.
std::string withCorner(int k, int vertex, int normal) {
  std::string bytes = mdlModel();
  return bytes.replace(commandsAt(bytes) + 2 + 8 * size_t(k), 4, le16(unsigned(vertex)) + le16(unsigned(normal)));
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
  // The bytes in a block of their own size, so that the sanitizers see a
  // read past the end of the data.
  int read(const std::string &bytes) {
    freeHlMdlModels(models, count);
    models = nullptr;
    count = 0;
    std::unique_ptr<unsigned char[]> copy(new unsigned char[bytes.size()]);
    memcpy(copy.get(), bytes.data(), bytes.size());
    return readHlMdlData(copy.get(), bytes.size(), &models, &count);
  }
};

TEST_F(Mdl, BonesGetTheirTreeJointsAndPlacedFrames) {
  ASSERT_EQ(read(mdlModel()), 1);
  ASSERT_EQ(count, 1);
  bone3dDef *root = models[0].skeleton;
  EXPECT_STREQ(root->name, "root");
  EXPECT_EQ(root->joint, JOINT_FIXED);
  EXPECT_EQ(root->length, 10);
  ASSERT_EQ(root->nbSons, 1);
  bone3dDef *arm = root->sons[0];
  EXPECT_STREQ(arm->name, "arm");
  EXPECT_EQ(arm->father, root);
  EXPECT_EQ(arm->id, 1);
  EXPECT_EQ(arm->joint, JOINT_ROTATION);
  EXPECT_EQ(arm->length, 10);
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
  // one bone alone, holding every vertex
  std::string one = put32(mdlModel(), 140, 1);
  one[size_t(le32of(one, int32_t(modelAt(one)) + 84)) + 4] = 0;
  ASSERT_EQ(read(one), 1);
  EXPECT_EQ(models[0].skeleton->nbSons, 0);
  EXPECT_EQ(models[0].skeleton->nbVertices, 5);
}

// The arm's angles in radians become whole degrees, truncated toward 0 and
// brought into 0..359 (a value not finite or past a billion degrees reads as
// 0); its frame is the rotation makeRotateMatrix(-rz, rx, ry) of all three
// axes, placed by its parent's frame.
TEST_F(Mdl, BoneAnglesAreWholeDegreesOfAFullTurn) {
  const float nan = std::nanf("");
  struct Case {
    float x, y, z;   // radians in the file
    int rx, ry, rz;  // degrees
  } cases[] = {{1.5708f, 0, 0.5f, 90, 0, 28},  {-1.5708f, 0, 0, 270, 0, 0}, {6.3832f, 0, 0, 5, 0, 0},
               {0, 0.5f, 0, 0, 28, 0},         {0, 0, -0.5f, 0, 0, 332},    {nan, 0, 0, 0, 0, 0},
               {1e30f, -1e30f, 0.5f, 0, 0, 28}};
  const size_t arm = 244 + 112;  // the second bone record
  for (const Case &c : cases) {
    std::string bytes = mdlModel();
    bytes.replace(arm + 76, 12, f32(c.x) + f32(c.y) + f32(c.z));
    ASSERT_EQ(read(bytes), 1) << c.x << " " << c.y << " " << c.z;
    const bone3dDef *bone = models[0].skeleton->sons[0];
    matrix3d m;
    matrixSetUnit(&m);
    makeRotateMatrix(&m, (360 - c.rz) % 360, c.rx, c.ry);
    const vector3d units[3] = {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}};
    const vector3d *axes[3] = {&bone->xAxis.local, &bone->yAxis.local, &bone->zAxis.local};
    for (int a = 0; a < 3; a++) {
      vector3d expect;
      vectorTransform(&expect, &units[a], &m);
      EXPECT_NEAR(axes[a]->x, expect.x, 1e-5) << c.x << " " << c.y << " " << c.z << " axis " << a;
      EXPECT_NEAR(axes[a]->y, expect.y, 1e-5) << c.x << " " << c.y << " " << c.z << " axis " << a;
      EXPECT_NEAR(axes[a]->z, expect.z, 1e-5) << c.x << " " << c.y << " " << c.z << " axis " << a;
    }
  }
  // The root at (1, 2, 3) turned a quarter about z carries the arm's offset
  // (10, 20, 30) into its frame.
  std::string bytes = mdlModel();
  bytes.replace(244 + 64, 24, f32(1) + f32(2) + f32(3) + f32(0) + f32(0) + f32(1.5708f));
  bytes.replace(arm + 64, 24, f32(10) + f32(20) + f32(30) + f32(0) + f32(0) + f32(0));
  ASSERT_EQ(read(bytes), 1);
  matrix3d root;
  matrixSetUnit(&root);
  makeRotateMatrix(&root, 270, 0, 0);
  root.m[0][3] = 1, root.m[1][3] = 2, root.m[2][3] = 3;
  const vector3d offset = {10, 20, 30};
  vector3d expect;
  pointTransform(&expect, &offset, &root);
  const vector3d &start = models[0].skeleton->sons[0]->center.local;
  EXPECT_NEAR(start.x, expect.x, 1e-4);
  EXPECT_NEAR(start.y, expect.y, 1e-4);
  EXPECT_NEAR(start.z, expect.z, 1e-4);
  EXPECT_NEAR(models[0].skeleton->center.local.z, 3, 1e-5);
}

// The bone table at the end of the file, count bones long: the root, then
// bones whose parent is the root. 100,000 bones are read, one more refused.
TEST_F(Mdl, AHundredThousandBonesAreReadAndOneMoreRefused) {
  for (int n : {100000, 100001}) {
    std::string bytes = mdlModel();
    const std::string root = bytes.substr(244, 112), child = bytes.substr(244 + 112, 112);
    const size_t table = bytes.size();
    bytes.reserve(table + size_t(n) * 112);
    bytes += root;
    for (int i = 1; i < n; i++) bytes += child;
    bytes = put32(put32(bytes, 140, n), 144, int32_t(table));
    EXPECT_EQ(read(bytes), n <= 100000 ? 1 : 0) << n;
  }
}

// The texture table at the end of the file, count records of one texel and
// of two in turn on the fixture's texture data: 4,096 textures are read,
// one more refused.
TEST_F(Mdl, FourThousandNinetySixTexturesAreReadAndOneMoreRefused) {
  for (int n : {4096, 4097}) {
    std::string bytes = mdlModel();
    const int32_t data = le32of(bytes, 244 + 2 * 112 + 76);
    const size_t table = bytes.size();
    for (int i = 0; i < n; i++)
      bytes += fixed(fixed("skin", 68) + le32(1 + i % 2) + le32(1) + le32(uint32_t(data)), 80);
    bytes = put32(put32(bytes, 180, n), 184, int32_t(table));
    ASSERT_EQ(read(bytes), n <= 4096 ? 1 : 0) << n;
    if (count) {
      EXPECT_EQ(models[0].mesh->nbTextures, n);
      EXPECT_EQ(models[0].mesh->textures[1]->width, 2);
    }
  }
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
  // a strip of five corners: the third triangle is (c3, c2, c4)
  std::string strip = mdlModel();
  strip.resize(commandsAt(strip));
  strip += le16(5);
  for (int v = 0; v < 5; v++) strip += le16(unsigned(v)) + le16(unsigned((v + 1) % 5)) + le16(0) + le16(0);
  ASSERT_EQ(read(strip + le16(0)), 1);
  faces.clear();
  for (int f = 0; f < models[0].mesh->nbFaces; f++)
    faces.push_back(std::vector<int>(models[0].mesh->faces[f].points, models[0].mesh->faces[f].points + 3));
  EXPECT_EQ(faces, (std::vector<std::vector<int>>{{1, 0, 2}, {1, 2, 3}, {3, 2, 4}}));
  // a strip of 2,000 corners, most of the file, keeps its 1,998 triangles
  std::string longStrip = mdlModel();
  longStrip.resize(commandsAt(longStrip));
  longStrip += le16(2000);
  for (int k = 0; k < 2000; k++) longStrip += le16(unsigned(k % 5)) + le16(unsigned(k % 5)) + le16(0) + le16(0);
  longStrip = put32(longStrip + le16(0), size_t(le32of(longStrip, int32_t(modelAt(longStrip)) + 76)), 1998);
  ASSERT_EQ(read(longStrip), 1);
  EXPECT_EQ(models[0].mesh->nbFaces, 1998);
  // a mesh announcing fewer triangles than its commands make keeps only
  // the first ones
  std::string fewer = mdlModel();
  ASSERT_EQ(read(put32(fewer, size_t(le32of(fewer, int32_t(modelAt(fewer)) + 76)), 1)), 1);
  ASSERT_EQ(models[0].mesh->nbFaces, 1);
  EXPECT_EQ((std::vector<int>(models[0].mesh->faces[0].points, models[0].mesh->faces[0].points + 3)),
            (std::vector<int>{1, 0, 2}));
  // a model without normals gives faces without normal indexes
  ASSERT_EQ(read(put32(mdlModel(), int(modelAt(mdlModel())) + 92, 0)), 1);
  EXPECT_EQ(models[0].mesh->faces[0].normals, nullptr);
  // a texture table at offset 0 is no table: the faces are left untextured
  ASSERT_EQ(read(put32(mdlModel(), 184, 0)), 1);
  EXPECT_EQ(models[0].mesh->nbTextures, 0);
  EXPECT_EQ(models[0].mesh->faces[0].texture, -1);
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
  ASSERT_EQ(nbElem(edit3d.selection), 1) << "the model read last alone is selected";
  EXPECT_EQ(((selected3dDef *)edit3d.selection->element)->obj, last);
  EXPECT_EQ(last->csg3d.id, CSG_MESH);
  ASSERT_NE(objects[0]->bones, nullptr);
  EXPECT_NE(objects[0]->bones, objects[1]->bones);
  EXPECT_EQ(objects[1]->bones->nbVertices, 4) << "only its own mesh's vertices";
  EXPECT_EQ(modelerImportHlMdl(&edit3d, dir.file("missing.mdl").c_str()), nullptr);
  // two models of one body part are read as two
  std::string onePart = put32(mdlModel({2}), 204, 1);
  ASSERT_EQ(read(put32(onePart, size_t(le32of(onePart, 208)) + 64, 2)), 1);
  ASSERT_EQ(count, 2);
  EXPECT_STREQ(models[0].name, "first");
  EXPECT_STREQ(models[1].name, "second");
}

TEST_F(Mdl, BadTreesTablesAndIndexesAreRefusedWhole) {
  struct Case {
    const char *what;
    std::string bytes;
  } cases[] = {
      {"second root", mdlModel({1, 1})},
      {"parent not before the bone", mdlModel({1, 0, 1})},
      {"corner past the vertices", mdlModel({1, 0, 0, 1})},
      {"first corner at the vertex count", withCorner(0, 5, 0)},
      {"a corner at a negative vertex", withCorner(1, 0xFFFF, 0)},
      {"a corner at the normal count", withCorner(1, 1, 5)},
      {"a corner at a negative normal", withCorner(2, 2, 0xFFFF)},
      {"one normal and corners naming others", put32(mdlModel(), int(modelAt(mdlModel())) + 92, 1)},
      {"other magic", "IDSQ" + mdlModel().substr(4)},
      {"other version", put32(mdlModel(), 4, 6)},
      {"no body part", put32(mdlModel(), 204, 0)},
      {"a texture table inside the header", put32(mdlModel(), 184, 1)},
      {"a model announcing no triangle",
       put32(mdlModel(), size_t(le32of(mdlModel(), int32_t(modelAt(mdlModel())) + 76)), 0)},
      {"commands that make no face", mdlModel().substr(0, commandsAt(mdlModel())) + le16(0)},
  };
  ASSERT_EQ(read(withCorner(0, 0, 4)), 1) << "the fixture's own first corner";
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

// Texture records of these sizes at the end of the file, all on one block
// of texels and palette that ends the file (cut bytes short): sides of 1 to
// 4,096 are read, others refuse the file, and so does a block running past
// the end, also when an earlier texture was made.
TEST_F(Mdl, TextureSidesAndTheirDataAreBoundedByTheFile) {
  struct Case {
    std::vector<std::pair<int, int>> sizes;
    size_t cut;
    int result;
  } cases[] = {{{{1, 1}}, 0, 1},    {{{1, 1}}, 1, 0},    {{{2, 2}}, 0, 1},        {{{2, 2}}, 1, 0},
               {{{0, 1}}, 0, 0},    {{{1, 0}}, 0, 0},    {{{4096, 1}}, 0, 1},     {{{4097, 1}}, 0, 0},
               {{{1, 4096}}, 0, 1}, {{{1, 4097}}, 0, 0}, {{{2, 2}, {0, 2}}, 0, 0}};
  for (const Case &c : cases) {
    std::string bytes = mdlModel();
    const size_t table = bytes.size(), data = table + 80 * c.sizes.size();
    size_t texels = 0;
    for (const auto &s : c.sizes) {
      bytes += fixed(fixed("skin", 68) + le32(uint32_t(s.first)) + le32(uint32_t(s.second)) + le32(uint32_t(data)), 80);
      texels = std::max(texels, size_t(s.first) * size_t(s.second));
    }
    bytes += std::string(texels + 768 - c.cut, '\0');
    bytes = put32(put32(bytes, 180, int32_t(c.sizes.size())), 184, int32_t(table));
    EXPECT_EQ(read(bytes), c.result) << c.sizes[0].first << " x " << c.sizes[0].second << " cut " << c.cut;
  }
}

TEST_F(Mdl, AssimpReadsTheModelTheTestsMake) {
  REQUIRE_TOOL("assimp", "assimp-utils");
  std::string path = dir.file("a.mdl");
  ASSERT_TRUE(testsupport::writeFile(path, mdlModel()));
  ASSERT_EQ(read(mdlModel()), 1);
  EXPECT_EQ(assimpCount(path, "Faces"), models[0].mesh->nbFaces);
  EXPECT_EQ(assimpCount(path, "Bones"), 2) << testsupport::runOutput("assimp info " + path);
}

// The first model's vertices, normals or triangles raised past what one
// block holds in memory, their tables in a hole after the fixture as long
// as the file needs them (zeros: every vertex and normal on the root): the
// file is refused whole, before any block is made, and nothing leaks.
TEST_F(Mdl, CountsPastOneBlockInMemoryAreRefusedFromASparseFile) {
  const std::string good = mdlModel();
  const size_t model = modelAt(good), meshes = size_t(le32of(good, int32_t(model) + 76));
  const int32_t hole = int32_t((good.size() + 15) / 16 * 16);
  const size_t point = sizeof(point3dDef), face = sizeof(face3dDef);
  struct Row {
    const char *what;
    size_t count, table;  // count field and the table it is read from (0: none)
    int64_t value;
    int read;
  } rows[] = {
      {"the fixture in a gigabyte", model + 80, model + 88, 5, 1},
      {"vertices past a block, their int bytes negative", model + 80, model + 88, countPastBlock(point), 0},
      {"vertices whose int bytes wrap to a few", model + 80, model + 88, countWrappingSmall(point), 0},
      {"normals past a block, their int bytes negative", model + 92, model + 100, countPastBlock(point), 0},
      {"normals whose int bytes wrap to a few", model + 92, model + 100, countWrappingSmall(point), 0},
      {"triangles past a block, their int bytes negative", meshes, 0, countPastBlock(face), 0},
      {"triangles whose int bytes wrap to a few", meshes, 0, countWrappingSmall(face), 0},
  };
  for (const Row &r : rows) {
    std::string bytes = put32(good, r.count, int32_t(r.value));
    if (r.table) bytes = put32(put32(bytes, r.table, hole), r.table - 4, hole);  // the table and its bones
    // 12 bytes a vertex or normal, 8 a triangle
    const uint64_t size = std::max<uint64_t>(uint64_t(1) << 30, uint64_t(hole) + 12 * uint64_t(r.value));
    SparseFile sparse(dir.file("big.mdl"), bytes, size);
    ASSERT_TRUE(sparse.ok()) << sparse.why();
    EXPECT_EQ(readHlMdlData(sparse.data(), sparse.size(), &models, &count), r.read) << r.what;
    EXPECT_EQ(count, r.read) << r.what;
    freeHlMdlModels(models, count);
    models = nullptr;
    count = 0;
  }
}

// With the block limit lowered to the file's own length, a model announcing
// as many triangles as fit in it is imported beside what the scene held,
// and one more leaves the scene as it was.
TEST_F(Mdl, AnImportRefusedForItsTrianglesLeavesTheSceneAsItWas) {
  const std::string path = dir.file("m.mdl");
  ASSERT_TRUE(testsupport::writeFile(path, mdlModel()));
  ASSERT_NE(modelerImportHlMdl(&edit3d, path.c_str()), nullptr);
  const size_t meshes = size_t(le32of(mdlModel(), int32_t(modelAt(mdlModel())) + 76));
  const long long limit = (long long)mdlModel().size();
  for (long long extra : {1, 0}) {
    const long long triangles = limit / (long long)sizeof(face3dDef) + extra;
    ASSERT_TRUE(testsupport::writeFile(path, put32(mdlModel(), meshes, int32_t(triangles))));
    const std::vector<std::string> before = objectNames();
    BlockLimit lowered(limit);
    editObj3dDef *made = modelerImportHlMdl(&edit3d, path.c_str());
    EXPECT_EQ(made == nullptr, extra == 1) << triangles;
    EXPECT_EQ(objectNames().size(), before.size() + (made ? 1 : 0)) << triangles;
  }
}

}  // namespace

// Every body part naming a model of many vertices: a few such parts are
// read, one per part, while parts past what the file's length allows are
// refused whole rather than building the same large mesh again and again.
TEST_F(Mdl, ModelsNamedByManyBodyPartsAreBoundedByTheFilesLength) {
  const int32_t vertices = 100000;
  struct Row {
    int parts, read;
  } rows[] = {{2, 1}, {64, 0}};
  for (const Row &r : rows) {
    SCOPED_TRACE(r.parts);
    std::string bytes = mdlModel({r.parts});
    // the vertices' bones (all 0) and places (all at the origin)
    const int32_t bonesAt = int32_t(bytes.size()), placesAt = bonesAt + vertices;
    bytes += std::string(size_t(vertices) * 13, '\0');
    const int32_t parts = le32of(bytes, 208);
    for (int p = 0; p < r.parts; p++) {
      const size_t model = size_t(le32of(bytes, size_t(parts) + 76 * size_t(p) + 72));
      bytes = put32(put32(put32(bytes, model + 80, vertices), model + 84, bonesAt), model + 88, placesAt);
    }
    ASSERT_EQ(read(bytes), r.read);
    EXPECT_EQ(count, r.read ? r.parts : 0);
    if (r.read) {
      EXPECT_EQ(models[1].mesh->nbPoints, vertices);
      EXPECT_EQ(models[1].skeleton->nbVertices, vertices);
    }
  }
}
