// MD2 models made here from the published layout: the first frame's
// vertices, reversed triangles, the skin found by its last name component
// or by the model's own name, untextured without either, assimp agreeing on
// the file, and hostile headers and prefixes refused.
#include <algorithm>
#include <string>
#include <vector>

#include "3dface.h"
#include "gamemodels_fixture.h"
#include "md23d.h"
#include "meshfile_fixture.h"
#include "pcx.h"
#include "raster.h"
#include "sparsefile_fixture.h"
#include "tds_fixture.h"

namespace {

class Md2 : public MeshFileTest {
 protected:
  obj3dDef *mesh = nullptr;
  void TearDown() override { xchgFreeMesh(mesh); }
  void writePcx(const std::string &name, int w, int h) {
    rasterDef *r = newRaster(w, h, 0x808080);
    ASSERT_EQ(writePcxFile(r, file(name).c_str()), 1);
    freeRaster(r);
  }
  obj3dDef *load(const std::string &bytes) {
    xchgFreeMesh(mesh);
    EXPECT_TRUE(testsupport::writeFile(file("m.md2"), bytes));
    mesh = loadMd23dObject(file("m.md2").c_str());
    return mesh;
  }
};

TEST_F(Md2, TheFirstFrameGivesTheVerticesAndTrianglesComeReversed) {
  ASSERT_NE(load(md2Model("", 2)), nullptr);
  EXPECT_EQ(shapeOf(mesh).points, (std::vector<std::vector<float>>{{0, 0, -1}, {1, 0, -1}, {1, 2, -1}, {0, 2, 1}}));
  EXPECT_EQ(shapeOf(mesh).faces, (std::vector<std::vector<int>>{{2, 1, 0}, {3, 2, 0}}));
  EXPECT_EQ(mesh->nbTextures, 0);
  EXPECT_EQ(mesh->faces[0].texture, -1);
  EXPECT_EQ(mesh->faces[0].drawFunc, draw3dFaceFlat);
}

TEST_F(Md2, TheSkinIsFoundBesideTheModelByItsLastNameComponentOrByTheModelsName) {
  // layout 1: the skin count made 0, the name left in place and both images
  // beside; layout 2: the name moved to the last 64 bytes of the file
  struct Case {
    const char *skinName, *pcx;
    int width, layout;
  } cases[] = {
      {"players\\male\\skin.pcx", "skin.pcx", 16, 0},
      {"/abs/path/skin.pcx", "skin.pcx", 16, 0},
      {"missing/other.pcx", "m.pcx", 8, 0},
      {"", "m.pcx", 8, 0},
      {"skin.pcx", "m.pcx", 8, 1},
      {"skin.pcx", "skin.pcx", 16, 2},
      // a name of all 64 bytes, without its zero
      {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.pcx",
       "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.pcx", 16, 0},
  };
  for (const Case &c : cases) {
    unlink(file("skin.pcx").c_str());
    unlink(file("m.pcx").c_str());
    writePcx(c.pcx, c.width, 4);
    if (c.layout == 1) writePcx("skin.pcx", 16, 4);
    std::string bytes = md2Model(c.skinName);
    if (c.layout == 1) bytes.replace(4 * 5, 4, le32(0));
    if (c.layout == 2) {
      std::string name = c.skinName;
      name.resize(64, '\0');
      bytes.replace(4 * 11, 4, le32(uint32_t(bytes.size())));
      bytes += name;
    }
    ASSERT_NE(load(bytes), nullptr) << c.skinName;
    ASSERT_EQ(mesh->nbTextures, 1) << c.skinName;
    EXPECT_EQ(mesh->textures[0]->width, c.width) << c.skinName;
    const face3dDef &f = mesh->faces[1];  // corners (0, 2, 3) with pairs (3, 2, 0)
    EXPECT_EQ(f.drawFunc, draw3dFaceTexture);
    EXPECT_EQ((std::vector<int>{f.texturePos[0].u, f.texturePos[0].v, f.texturePos[1].u, f.texturePos[1].v,
                                f.texturePos[2].u, f.texturePos[2].v}),
              (std::vector<int>{0, 10, 2, 12, 3, 13}));
  }
}

TEST_F(Md2, AssimpReadsTheModelTheTestsMake) {
  REQUIRE_TOOL("assimp", "assimp-utils");
  ASSERT_TRUE(testsupport::writeFile(file("a.md2"), md2Model("")));
  EXPECT_EQ(assimpCount(file("a.md2"), "Faces"), 2);
  ASSERT_NE(load(md2Model("")), nullptr);
  EXPECT_EQ(mesh->nbFaces, 2);
}

uint32_t le32value(const std::string &bytes, size_t at) {
  uint32_t v = 0;
  for (int k = 3; k >= 0; k--) v = v << 8 | (unsigned char)bytes[at + k];
  return v;
}

TEST_F(Md2, BadHeadersOffsetsAndIndexesAreRefused) {
  std::string good = md2Model("");
  ASSERT_NE(readMd2Data((const unsigned char *)good.data(), good.size(), nullptr), nullptr);
  xchgFreeMesh(readMd2Data((const unsigned char *)good.data(), good.size(), nullptr));
  auto refused = [](std::string bytes) {
    obj3dDef *m = readMd2Data((const unsigned char *)bytes.data(), bytes.size(), nullptr);
    xchgFreeMesh(m);
    return m == nullptr;
  };
  EXPECT_TRUE(refused("IDP3" + good.substr(4)));
  EXPECT_TRUE(refused(md2Model("", 1, 7)));
  std::string badIndex = good;
  badIndex[68 + 16 + 2] = 9;  // a vertex index of the first triangle
  EXPECT_TRUE(refused(badIndex));
  // The GL commands at the end are not read: every shorter cut is refused.
  forEveryPrefix(good.substr(0, good.size() - 5), [&](const std::string &b) { EXPECT_TRUE(refused(b)) << b.size(); });
  // No vertex, triangle or frame is refused; one of each is a model.
  struct Count {
    int field;
    int32_t value;
    int faces;  // -1: refused
  } counts[] = {{6, 0, -1}, {8, 0, -1}, {10, 0, -1}, {8, 1, 1}, {6, 1, 1}};
  for (const Count &c : counts) {
    std::string b = good;
    b.replace(4 * c.field, 4, le32(uint32_t(c.value)));
    if (c.field == 6) {
      b.replace(4 * 8, 4, le32(1));                        // one triangle,
      b.replace(68 + 16, 6, le16(0) + le16(0) + le16(0));  // on vertex 0 alone
    }
    obj3dDef *m = readMd2Data((const unsigned char *)b.data(), b.size(), nullptr);
    EXPECT_EQ(m ? m->nbFaces : -1, c.faces) << c.field << " = " << c.value;
    xchgFreeMesh(m);
  }
  // Each corner's vertex number, and texture number while there are texture
  // coordinates, names one: the count itself is refused, the last one read.
  const size_t tris = 68 + 16;
  struct Corner {
    size_t at;  // of the 16-bit number in the file
    unsigned value;
    int nbSt;
    bool read;
  } corners[] = {
      {tris, 4, 4, false},          {tris + 4, 4, 4, false},
      {tris + 12 + 4, 4, 4, false}, {tris + 12, 3, 4, true},
      {tris + 6, 4, 4, false},      {tris + 12 + 10, 4, 4, false},
      {tris + 12 + 10, 3, 4, true}, {tris + 12 + 10, 9, 0, true},
      {tris + 6, 5, 8, true},   // more texture coordinates than vertices
      {tris + 6, 0, 1, false},  // one texture coordinate: the others name none
  };
  for (const Corner &c : corners) {
    std::string b = good;
    b.replace(c.at, 2, le16(c.value));
    b.replace(4 * 7, 4, le32(uint32_t(c.nbSt)));
    EXPECT_EQ(!refused(b), c.read) << c.at << " = " << c.value;
  }
  // The texture coordinates, the triangles or the frames last in the file,
  // without the GL commands: ending exactly at its end they are read, a byte
  // short they are refused.
  for (int field : {12, 13, 14}) {
    const uint32_t at = le32value(good, 4 * field), size = field == 12 ? 16 : field == 13 ? 24 : 56;
    std::string b = good.substr(0, good.size() - 4);
    b.replace(4 * field, 4, le32(uint32_t(b.size())));
    b += good.substr(at, size);
    EXPECT_FALSE(refused(b)) << field;
    EXPECT_TRUE(refused(b.substr(0, b.size() - 1))) << field;
  }
  // Every header number raised, lowered and set to extremes: no crash, and
  // counts or offsets past the data refused.
  for (int field = 5; field < 17; field++)
    for (int32_t value : {-1, 0, 1000, 0x7FFFFFFF, int32_t(0x80000000)}) {
      std::string b = good;
      std::string v = le32(uint32_t(value));
      b.replace(4 * field, 4, v);
      refused(b);
    }
}

// A header of vertex and triangle counts over a hole as long as they need
// in the file: the triangles and the frame's vertices all zeros, so vertex
// 0 alone is named. Counts whose records fit the file but not one block in
// memory are refused before any block is made; nothing leaks.
TEST_F(Md2, CountsPastOneBlockInMemoryAreRefusedFromASparseFile) {
  const size_t vertex = sizeof(point3dDef), face = sizeof(face3dDef);
  struct Row {
    const char *what;
    int64_t vertices, triangles;
    bool read;
  } rows[] = {
      {"one of each in a gigabyte", 1, 1, true},
      {"vertices past a block, their int bytes negative", countPastBlock(vertex), 1, false},
      {"vertices whose int bytes wrap to a few", countWrappingSmall(vertex), 1, false},
      {"triangles past a block, their int bytes negative", 1, countPastBlock(face), false},
      {"triangles whose int bytes wrap to a few", 1, countWrappingSmall(face), false},
  };
  for (const Row &r : rows) {
    const int64_t ofs = 68;
    std::string header = "IDP2";
    for (int64_t v : {int64_t(8), int64_t(8), int64_t(8), int64_t(40 + 4 * r.vertices), int64_t(0), r.vertices,
                      int64_t(0), r.triangles, int64_t(0), int64_t(1), ofs, ofs, ofs, ofs, ofs, int64_t(0)})
      header += le32(uint32_t(v));
    const uint64_t size = std::max<uint64_t>(uint64_t(1) << 30, ofs + std::max(12 * r.triangles, 40 + 4 * r.vertices));
    SparseFile sparse(file("big.md2"), header, size);
    ASSERT_TRUE(sparse.ok()) << sparse.why();
    mesh = readMd2Data(sparse.data(), sparse.size(), nullptr);
    EXPECT_EQ(mesh != nullptr, r.read) << r.what;
    EXPECT_EQ(mesh ? mesh->nbFaces : -1, r.read ? r.triangles : -1) << r.what;
    xchgFreeMesh(mesh);
    mesh = nullptr;
  }
}

// The block limit lowered to what the model's larger array takes: read
// from its file; a byte under: refused, with the skin beside it too.
TEST_F(Md2, AModelIsReadAtTheBlockLimitAndRefusedAByteUnderIt) {
  writePcx("m.pcx", 8, 4);
  const long long need = std::max(4 * sizeof(point3dDef), 2 * sizeof(face3dDef));
  for (long long limit : {need, need - 1}) {
    BlockLimit lowered(limit);
    EXPECT_EQ(load(md2Model("")) != nullptr, limit == need) << limit;
  }
}

}  // namespace
