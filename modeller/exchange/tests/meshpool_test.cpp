// The readers that carve face corners from a pool (3DS, DXF, LWO, raw,
// VRML, MD2, MDL, OBJ): their meshes, edited and freed like any other, leave the
// allocator's report with no bad release, no damaged block and no block or
// chunk left.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "child_process.h"
#include "dxf3d.h"
#include "gamemodels_fixture.h"
#include "lwo3d.h"
#include "md23d.h"
#include "mdl3d.h"
#include "obj3dfile.h"
#include "pcx.h"
#include "raster.h"
#include "raw3d.h"
#include "sparsefile_fixture.h"
#include "tds_fixture.h"
#include "vrml3d.h"

namespace {

std::string be16(unsigned v) { return std::string{char(v >> 8), char(v)}; }
std::string be32(uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }
std::string lwoChunk(const std::string &tag, const std::string &body) {
  return tag + be32((uint32_t)body.size()) + body;
}

// A unit square in each format, two triangles or one quad.
std::string tdsSquare() {
  std::string points = le16(4), faces = le16(2);
  for (int i = 0; i < 4; i++) points += f32(float(i & 1)) + f32(float(i >> 1)) + f32(0);
  for (unsigned corner : {0u, 1u, 3u, 7u, 0u, 3u, 2u, 7u}) faces += le16(corner);
  std::string mesh = chunk(C3DS_TRIMESH, chunk(C3DS_POINTS, points) + chunk(C3DS_FACES, faces));
  return chunk(C3DS_MAIN, chunk(C3DS_EDIT, chunk(C3DS_NAMED_OBJECT, cstr("square") + mesh)));
}

std::string lwoSquare() {
  std::string points;
  for (int i = 0; i < 4; i++)
    for (float f : {float(i & 1), float(i >> 1), 0.0f}) {
      uint32_t bits;
      memcpy(&bits, &f, 4);
      points += be32(bits);
    }
  std::string pols = be16(4) + be16(0) + be16(1) + be16(3) + be16(2) + be16(1);
  std::string chunks =
      lwoChunk("PNTS", points) + lwoChunk("SRFS", std::string("Default\0", 8)) + lwoChunk("POLS", pols);
  return "FORM" + be32((uint32_t)(chunks.size() + 4)) + "LWOB" + chunks;
}

// With a layer table whose records are renamed and split, and one left empty.
const char *const kDxfSquare =
    "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n0\nLAYER\n2\nfirst\n2\nsquare\n62\n1\n0\nLAYER\n2\nother\n"
    "2\nempty\n0\nENDTAB\n0\nENDSEC\n"
    "0\nSECTION\n2\nENTITIES\n0\n3DFACE\n8\nsquare\n"
    "10\n0\n20\n0\n30\n0\n11\n1\n21\n0\n31\n0\n12\n1\n22\n1\n32\n0\n13\n0\n23\n1\n33\n0\n"
    "0\nENDSEC\n0\nEOF\n";
const char *const kRawSquare = "square\n0 0 0 1 0 0 1 1 0\n0 0 0 1 1 0 0 1 0\n";
const char *const kVrmlSquare =
    "#VRML V1.0 ascii\nSeparator {\nDEF first DEF square Coordinate3 { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] }\n"
    "IndexedFaceSet { coordIndex [ 0, 1, 2, -1, 0, 2, 3, -1 ] }\n}\n";

// A read mesh's first face grows a corner and loses one again.
void edit(obj3dDef *mesh) {
  face3dDef *face = &mesh->faces[0];
  face->points = (int *)gRealloc(face->points, (face->nbPoints + 1) * (int)sizeof(int));
  face->points[face->nbPoints] = 0;
  face->points = (int *)gRealloc(face->points, face->nbPoints * (int)sizeof(int));
}

// Reads the list a reader made, edits and frees it; false when it read nothing.
bool readAndFree(listDef *meshes, listDef *names) {
  bool read = meshes != nullptr;
  for (listDef *n = meshes; n; n = n->next) edit((obj3dDef *)n->element);
  xchgFreeMeshes(&meshes);
  xchgFreeNames(&names);
  return read;
}

// Runs body (its exit status, 0 when all went well) in a child with the
// allocator's report on: it must end normally and leave no bad release, no
// damaged block and no block behind.
void expectNoBlockLeft(const std::string &dir, const char *name, const std::function<int()> &body) {
  const std::string report = dir + "/" + name + ".dbg";
  int status = runInChild([&] {
    if (chdir(dir.c_str()) != 0) _exit(90);
    setenv("ZKDEV", "TRUE", 1);
    gMemInit();
    if (int failed = body()) _exit(failed);
    gMemClose();
    if (rename("mem.dbg", report.c_str()) != 0) _exit(91);
  });
  ASSERT_EQ(status, 0);
  const std::string text = testsupport::readFile(report);
  EXPECT_EQ(text.find("#free unknow"), std::string::npos) << text;
  // a refused array's line is a report, not damage
  std::string damage;
  for (size_t at = 0; (at = text.find("#block", at)) != std::string::npos; at++)
    if (text.compare(at, 24, "#block allocation failed") != 0)
      damage += text.substr(at, text.find('\n', at) - at) + "\n";
  EXPECT_EQ(damage, "");
  EXPECT_NE(text.find("=> 0 blocks"), std::string::npos) << text;
}

// Each reader over a small file of its format; true when it read a mesh,
// which it then edits and frees.
class PooledReaders : public MeshFileTest {
 protected:
  const std::string tds = tdsSquare(), lwo = lwoSquare(), md2 = md2Model(""), mdl = mdlModel();
  std::string md2Path, objPath;
  void SetUp() override {
    MeshFileTest::SetUp();
    // The MD2 model's skin beside it, so that its faces carry texture corners too.
    rasterDef *skin = newRaster(8, 4, 0x808080);
    ASSERT_EQ(writePcxFile(skin, file("m.pcx").c_str()), 1);
    freeRaster(skin);
    md2Path = file("m.md2");
    objPath = file("square.obj");
    ASSERT_TRUE(testsupport::writeFile(objPath, "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3\nf 1 3 4\n"));
  }
  std::vector<std::pair<const char *, std::function<bool()>>> readers() {
    return {
        {"3DS",
         [&] {
           listDef *meshes = nullptr, *names = nullptr;
           int status = read3dsData((const unsigned char *)tds.data(), tds.size(), "", 0, nullptr, &meshes, &names);
           return status == LOAD3DS_OK && readAndFree(meshes, names);
         }},
        {"DXF",
         [] {
           std::vector<char> text = textOf(kDxfSquare);
           listDef *meshes = nullptr, *names = nullptr;
           return readDxf3dText(text.data(), text.size() - 1, "square", &meshes, &names, nullptr) &&
                  readAndFree(meshes, names);
         }},
        {"LWO",
         [&] {
           obj3dDef *mesh = xchgNewMesh();
           bool read = readLwo3dData((const unsigned char *)lwo.data(), lwo.size(), mesh, nullptr) && mesh->nbFaces;
           if (read) edit(mesh);
           xchgFreeMesh(mesh);
           return read;
         }},
        {"raw",
         [] {
           std::vector<char> text = textOf(kRawSquare);
           obj3dDef *mesh = xchgNewMesh();
           bool read = readRaw3dText(text.data(), text.size() - 1, mesh, nullptr) && mesh->nbFaces;
           if (read) edit(mesh);
           xchgFreeMesh(mesh);
           return read;
         }},
        {"VRML",
         [] {
           std::vector<char> text = textOf(kVrmlSquare);
           listDef *meshes = nullptr, *names = nullptr;
           return readVrml3dText(text.data(), text.size() - 1, &meshes, &names) && readAndFree(meshes, names);
         }},
        {"MD2",
         [&] {
           obj3dDef *mesh = readMd2Data((const unsigned char *)md2.data(), md2.size(), md2Path.c_str());
           bool read = mesh && mesh->faces[0].texturePos;
           if (read) edit(mesh);
           xchgFreeMesh(mesh);
           return read;
         }},
        {"MDL",
         [&] {
           hlMdlModelDef *models = nullptr;
           int count = 0;
           bool read = readHlMdlData((const unsigned char *)mdl.data(), mdl.size(), &models, &count) && count > 0 &&
                       models[0].mesh->faces[0].normals && models[0].mesh->faces[0].texturePos;
           for (int i = 0; read && i < count; i++) edit(models[i].mesh);
           freeHlMdlModels(models, count);
           return read;
         }},
        {"OBJ",
         [&] {
           obj3dDef *mesh = loadWObj3dObjects(objPath.c_str(), nullptr);
           bool read = mesh && mesh->nbFaces;
           if (read) edit(mesh);
           xchgFreeMesh(mesh);
           return read;
         }},
    };
  }
};

TEST_F(PooledReaders, LeaveNoBlockOnceTheirMeshesAreFreed) {
  for (const auto &reader : readers()) {
    SCOPED_TRACE(reader.first);
    expectNoBlockLeft(dir.path(), reader.first, [&] { return reader.second() ? 0 : 3; });
  }
}

// Each reader with the block limit lowered: the least limit it reads its
// file at is found, and a byte under it, and at one face record, the file is
// refused by the reader's own answer, never by the end of the process, and
// nothing is left behind.
TEST_F(PooledReaders, RefuseTheirFileWhenAnArrayPassesTheBlockLimit) {
  const long long face = sizeof(face3dDef);
  for (const auto &reader : readers()) {
    SCOPED_TRACE(reader.first);
    expectNoBlockLeft(dir.path(), reader.first, [&] {
      auto readAt = [&](long long limit) {
        BlockLimit lowered(limit);
        return reader.second();
      };
      long long low = face, high = 1 << 20;  // refused at low, read at high
      if (readAt(low)) return 4;
      if (!readAt(high)) return 5;
      while (high - low > 1) (readAt((low + high) / 2) ? high : low) = (low + high) / 2;
      return readAt(high) && !readAt(high - 1) ? 0 : 6;
    });
  }
}

}  // namespace
