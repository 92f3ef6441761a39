// Wavefront OBJ and MTL: face kinds by corner form, materials and their
// clamped colours, index forms (beyond the end, zero, negative), the last
// line without a line end, the writer's lines and shared entries, a round
// trip with a texture, hostile text; assimp reads ours and makes files
// for our reader.
#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "3dface.h"
#include "child_process.h"
#include "3dmat.h"
#include "3dprim.h"
#include "midmap.h"
#include "obj3dfile.h"
#include "meshfile_fixture.h"
#include "raster.h"
#include "tga.h"
#include "zkmem.h"

namespace {

class ObjFile : public MeshFileTest {
 protected:
  // A 4 x 2 image "tex.tga" in the folder.
  void writeTexture(const std::string &name = "tex.tga") {
    rasterDef *raster = newRaster(4, 2, 0xFF8000);
    ASSERT_EQ(writeTgaFile(raster, file(name).c_str()), 1);
    freeRaster(raster);
  }
  obj3dDef *load(const std::string &obj, const std::string &mtl = "") {
    if (!mtl.empty()) {
      EXPECT_TRUE(testsupport::writeFile(file("m.mtl"), mtl));
    }
    EXPECT_TRUE(testsupport::writeFile(file("m.obj"), obj));
    char *name = (char *)1;
    obj3dDef *mesh = loadWObj3dObjects(file("m.obj").c_str(), &name);
    EXPECT_EQ(name, nullptr);
    return mesh;
  }
};

const char *const kTexturedMtl =
    "newmtl plain\nKd 0.5 0.25 1\nKa 2 -1 0.5\nNs 500\n"
    "newmtl skin\nKd 1 1 1\nmap_Kd tex.tga\n";

TEST_F(ObjFile, CornerFormsGiveFlatSmoothAndTexturedFaces) {
  writeTexture();
  obj3dDef *mesh = load(
      "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvn 0 0 1\n"
      "usemtl skin\nf 1/1/1 2/2/1 3/3/1\nf 1//1 2//1 3//1\nf 1 2 3\nf 1/1 2/2 3/3\nf 1/1/ 2/2/ 3/3/\n"
      "f 1/1/1/1 2/2/1/1 3/3/1/1\nusemtl plain\nf 1/1/1 2/2/1 3/3/1\n",
      kTexturedMtl);
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->nbFaces, 7);
  // an empty third part gives no normals; four parts give the vertex only
  struct Expect {
    draw3dFaceFunc draw;
    int texture;
    bool normals;
  } expect[] = {{draw3dFaceTexturePhong, 0, true}, {draw3dFacePhong, -1, true},       {draw3dFaceFlat, -1, false},
                {draw3dFaceTextureFlat, 0, false}, {draw3dFaceTextureFlat, 0, false}, {draw3dFaceFlat, -1, false},
                {draw3dFacePhong, -1, true}};
  for (int f = 0; f < 7; f++) {
    EXPECT_EQ(mesh->faces[f].drawFunc, expect[f].draw) << f;
    EXPECT_EQ(mesh->faces[f].texture, expect[f].texture) << f;
    EXPECT_EQ(mesh->faces[f].normals != nullptr, expect[f].normals) << f;
  }
  ASSERT_EQ(mesh->nbTextures, 1);
  EXPECT_EQ(mesh->textures[0]->width, 4);
  // (u, 1 - v) in texels: vt 1 1 is (4, 0), vt 1 0 is (4, 2); the face's
  // corners are kept the other way round (first, third, second).
  EXPECT_EQ(mesh->faces[0].texturePos[1].u, 4);
  EXPECT_EQ(mesh->faces[0].texturePos[1].v, 0);
  EXPECT_EQ(mesh->faces[0].texturePos[2].v, 2);
  EXPECT_EQ(mesh->points[2].local.y, 1);
  EXPECT_EQ(mesh->normals[0].local.z, -1);
  // Colours are limited to 0..255 and the face takes the diffuse colour.
  const rawMaterialDef *plain = mesh->faces[6].material;
  EXPECT_STREQ(plain->name, "plain");
  EXPECT_EQ(plain->ambientColor[0], 255);
  EXPECT_EQ(plain->ambientColor[1], 0);
  EXPECT_EQ(plain->ambientColor[2], 127);
  EXPECT_EQ(plain->shininess, 255);
  EXPECT_EQ(mesh->faces[6].red, 127);
  EXPECT_EQ(mesh->faces[6].green, 63);
  EXPECT_EQ(mesh->faces[6].blue, 255);
  EXPECT_EQ(mesh->faces[6].ambient, 70);
  EXPECT_EQ(mesh->faces[6].diffuse, 160);
  xchgFreeMesh(mesh);
}

TEST_F(ObjFile, WithoutOrWithAnUnknownMaterialFacesTakeTheDefault) {
  obj3dDef *mesh = load("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nusemtl nothing\nf 3 2 1\n");
  ASSERT_NE(mesh, nullptr);
  for (int f = 0; f < 2; f++) {
    EXPECT_EQ(mesh->faces[f].material, &defaultMat);
    EXPECT_EQ(mesh->faces[f].red, defaultMat.diffuseColor[0]);
  }
  xchgFreeMesh(mesh);
}

// A face's corners as the file listed them: the reader keeps them the other
// way round, the first one first.
std::vector<int> inFileOrder(const std::vector<int> &corners) {
  std::vector<int> out = {corners[0]};
  out.insert(out.end(), corners.rbegin(), corners.rend() - 1);
  return out;
}

TEST_F(ObjFile, IndicesBeyondTheEndZeroAndNegativeAndShortFaces) {
  struct Case {
    const char *face;
    std::vector<int> corners;  // empty: the face is dropped
  } cases[] = {
      {"f 1 2 3", {0, 1, 2}},
      {"f 9 2 3", {3, 1, 2}},
      {"f 0 2 3", {0, 1, 2}},
      {"f -1 -2 -3", {3, 2, 1}},
      {"f -9 -2 -3", {0, 2, 1}},
      {"f 1 2", {}},
      {"f 1/9/9 2/-1/-1 3//", {0, 1, 2}},
      {"f  1   2\t3  ", {0, 1, 2}},
      {"f 1/2/3/4 2 3", {0, 1, 2}},
      // numbers as strtol reads them: a sign, other white space first, junk after
      {"f +2 \v3 4x", {1, 2, 3}},
      {"f 99999999999999999999 -99999999999999999999 2", {3, 0, 1}},
  };
  for (const Case &c : cases) {
    // The face line is the last one, without a line end: it still counts.
    obj3dDef *mesh = load(std::string("v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\n") + c.face);
    ASSERT_NE(mesh, nullptr);
    MeshShape s = shapeOf(mesh);
    if (c.corners.empty()) {
      EXPECT_EQ(mesh->nbFaces, 0) << c.face;
    } else {
      ASSERT_EQ(mesh->nbFaces, 1) << c.face;
      EXPECT_EQ(inFileOrder(s.faces[0]), c.corners) << c.face;
    }
    xchgFreeMesh(mesh);
  }
}

// Normal numbers without a "vn" line give a flat face; past the list they
// name its nearest end. Texture corners without a "vt" line are (0, 0); with
// one, every corner is that one.
TEST_F(ObjFile, NormalsAndTextureCornersWithoutOrBeyondTheirLists) {
  writeTexture();
  const std::string v = "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\n";
  struct Case {
    std::string lines;
    bool normals;
    int u, v;  // every texture corner; -1: no texture
  } cases[] = {
      {"f 1//9 2//-1 3//1\n", false, -1, -1},
      {"vn 0 0 1\nf 1//5 2//1 3//-3\n", true, -1, -1},
      {"usemtl skin\nf 1/1 2/2 3/3\n", false, 0, 0},
      {"vt 1 0\nusemtl skin\nf 1/1 2/5 3/-4\n", false, 4, 2},
  };
  for (const Case &c : cases) {
    obj3dDef *mesh = load(v + c.lines, kTexturedMtl);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->nbFaces, 1) << c.lines;
    const face3dDef &face = mesh->faces[0];
    EXPECT_EQ(face.normals != nullptr, c.normals) << c.lines;
    for (int k = 0; face.normals && k < 3; k++) EXPECT_EQ(face.normals[k], 0) << c.lines << k;
    EXPECT_EQ(face.texturePos != nullptr, c.u >= 0) << c.lines;
    for (int k = 0; face.texturePos && k < 3; k++) {
      EXPECT_EQ(face.texturePos[k].u, c.u) << c.lines << k;
      EXPECT_EQ(face.texturePos[k].v, c.v) << c.lines << k;
    }
    xchgFreeMesh(mesh);
  }
  // Each channel of the material's diffuse colour, none at its default.
  obj3dDef *mesh = load(v + "usemtl teal\nf 1 2 3\n", "newmtl teal\nKd 0 0.5 0.25\n");
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->faces[0].red, 0);
  EXPECT_EQ(mesh->faces[0].green, 127);
  EXPECT_EQ(mesh->faces[0].blue, 63);
  xchgFreeMesh(mesh);
}

// Each line "v a b c" against strtof reading its three numbers one after
// the other: the same bits (z negated), whatever the number's form.
TEST_F(ObjFile, NumbersAreReadToTheSameBitsAsStrtof) {
  const char *const lines[] = {
      "0 -0 +0",
      "1 -1.5 3.14159265358979",
      "0.1 0.2 0.3",
      "1e10 1e38 3.4028235e38",
      "3.4028236e38 3.40282357e38 1e39",  // at and past the largest float
      "-1e39 1e-38 1.17549435e-38",
      "1e-45 7e-46 1e-46",  // the smallest subnormal, half of it, less
      "1.4012984643e-45 7.006492321624086e-46 7.006492321624085e-46",
      "16777217 16777219 1.00000006",  // halfway cases: ties to even
      "1.000000059604644775390625 1.000000059604644775390625000000000001 -1.000000059604644775390624999999",
      "3.14159265358979323846264338327950288419716939937510582097494459 123456789012345678901234567890 .5",
      "5. -.5e-3 1e",
      "0x1p3 -0X10 0x",  // hexadecimal
      "inf -Infinity nan",
      "NaN(123) -nan +7",
      "+.5 1\t2",
      "\v3 4 1.5abc",
      // what is no number ends the line's numbers: it stays unread
      "1e+ 2 3",
      "1 2 .",
      "1 2 -",
      "1 2 e5",
      "1 2 ++5",
      "1 2 1,5",
  };
  std::string text;
  for (const char *line : lines) text += std::string("v ") + line + "\n";
  obj3dDef *mesh = load(text);
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->nbPoints, (int)(sizeof lines / sizeof *lines));
  auto bits = [](float f) {
    uint32_t b;
    memcpy(&b, &f, sizeof b);
    return b;
  };
  for (int i = 0; i < mesh->nbPoints; i++) {
    char *rest = (char *)lines[i];
    float want[3];
    for (float &w : want) w = strtof(rest, &rest);
    const vector3d &p = mesh->points[i].local;
    EXPECT_EQ(bits(p.x), bits(want[0])) << lines[i];
    EXPECT_EQ(bits(p.y), bits(want[1])) << lines[i];
    EXPECT_EQ(bits(p.z), bits(-want[2])) << lines[i];
  }
  xchgFreeMesh(mesh);
}

TEST_F(ObjFile, LinesEndInLineFeedsCarriageReturnsOrBoth) {
  // a lone carriage return, CR LF, LF, LF CR (an empty line between), and a
  // zero byte that ends its line for the reader
  obj3dDef *mesh = load(std::string("v 0 0 0\rv 1 0 0\r\nv 0 1 0\n\rv 1 1 1\0 ignored\rf 1 2 3 4\r", 53));
  ASSERT_NE(mesh, nullptr);
  MeshShape s = shapeOf(mesh);
  EXPECT_EQ(s.points, (std::vector<std::vector<float>>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, -1}}));
  EXPECT_EQ(s.faces, (std::vector<std::vector<int>>{{0, 3, 2, 1}})) << "the file's corners the other way round";
  xchgFreeMesh(mesh);
}

TEST_F(ObjFile, TheWriterNegatesZAndSharesEntriesBetweenObjects) {
  obj3dDef *a = meshOf({{1, 2, 3}, {0, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
  obj3dDef *b = meshOf({{5, 5, 5}, {6, 5, 5}, {5, 6, 5}}, {{0, 1, 2}});
  // faces naming a map they cannot use are written untextured: one with
  // no texture positions, one whose index is just past the mesh's maps
  rasterDef *raster = newRaster(2, 2, 0x808080);
  for (obj3dDef *mesh : {a, b}) {
    mesh->textures = (midmapDef **)gMalloc(sizeof(midmapDef *));
    mesh->textures[0] = newMidmap(raster, 2);
    mesh->nbTextures = 1;
  }
  freeRaster(raster);
  a->faces[0].texture = 0;
  b->faces[0].texture = 1;
  b->faces[0].texturePos = (texturePosDef *)gMalloc(3 * sizeof(texturePosDef));
  memset(b->faces[0].texturePos, 0, 3 * sizeof(texturePosDef));
  listDef *meshes = nullptr, *names = nullptr;
  addElemAtEnd(&meshes, a);
  addElemAtEnd(&meshes, b);
  addElemAtEnd(&meshes, nullptr);  // an object without a mesh gets an empty group
  addElemAtEnd(&names, (void *)"my box");
  ASSERT_EQ(saveWObj3dObjects(file("out.obj").c_str(), meshes, names), 1);
  const std::string obj = testsupport::readFile(file("out.obj"));
  EXPECT_EQ(obj.rfind("# generated by Trelliant\n# \nmtllib out.mtl\nv 1.000000 2.000000 -3.000000\n", 0), 0u);
  EXPECT_NE(obj.find("g my_box_0\nusemtl default.flat00\nf 1 3 2 \ng obj1_0\nusemtl default.flat00\nf 4 6 5 \n"
                     "g obj2_0\nusemtl default.flat00\n"),
            std::string::npos)
      << obj;
  const std::string mtl = testsupport::readFile(file("out.mtl"));
  EXPECT_EQ(mtl,
            "# generated by Trelliant\n# \nnewmtl default.flat00\nKa 0.058824 0.058824 0.058824\n"
            "Kd 0.800000 0.800000 0.800000\nKs 1.000000 1.000000 1.000000\nNs 100\n\n");
  obj3dDef *back = loadWObj3dObjects(file("out.obj").c_str(), nullptr);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->nbPoints, 6);
  EXPECT_EQ(back->nbFaces, 2);
  EXPECT_EQ(back->points[0].local.z, 3);
  xchgFreeMesh(back);
  freeList(&names);
  xchgFreeMeshes(&meshes);
  EXPECT_EQ(saveWObj3dObjects(file("missing/out.obj").c_str(), nullptr, nullptr), 0);
}

// A textured quad and a plain triangle with a material of their own.
obj3dDef *texturedMesh(midmapDef *map, rawMaterialDef *material) {
  obj3dDef *mesh = meshOf({{0, 0, 0}, {3, 0, 0}, {3, 1, 0}, {0, 1, 0}, {5, 5, 5}}, {{0, 1, 2, 3}, {0, 4, 1}});
  mesh->textures = (midmapDef **)gMalloc(sizeof(midmapDef *));
  mesh->textures[0] = map;
  mesh->nbTextures = 1;
  face3dDef *quad = &mesh->faces[0];
  quad->texture = 0;
  quad->texturePos = (texturePosDef *)gMalloc(4 * sizeof(texturePosDef));
  const texturePosDef uv[4] = {{0, 2}, {4, 2}, {4, 0}, {0, 0}};
  for (int k = 0; k < 4; k++) quad->texturePos[k] = uv[k];
  quad->drawFunc = draw3dFaceTextureFlat;
  mesh->faces[1].material = material;
  return mesh;
}

TEST_F(ObjFile, OurFilesReadBackWithPositionsUvsMaterialsAndTheTexture) {
  rasterDef *raster = newRaster(4, 2, 0x123456);
  midmapDef *map = newMidmap(raster, 2);
  freeRaster(raster);
  rawMaterialDef *red = rawMaterialDup(&defaultMat);
  red->id = 7;
  red->diffuseColor[0] = 255, red->diffuseColor[1] = 0, red->diffuseColor[2] = 0;
  obj3dDef *mesh = texturedMesh(map, red);
  listDef *meshes = nullptr;
  addElem(&meshes, mesh);
  ASSERT_EQ(saveWObj3dObjects(file("round.obj").c_str(), meshes, nullptr), 1);
  obj3dDef *back = loadWObj3dObjects(file("round.obj").c_str(), nullptr);
  ASSERT_NE(back, nullptr);
  // Groups come by material entry, the entry made last first: the red
  // triangle, then the textured quad.
  EXPECT_EQ(shapeOf(back).points, shapeOf(mesh).points);
  EXPECT_EQ(shapeOf(back).faces, (std::vector<std::vector<int>>{{0, 4, 1}, {0, 1, 2, 3}}));
  ASSERT_EQ(back->nbTextures, 1);
  EXPECT_EQ(back->textures[0]->width, 4);
  const face3dDef &quad = back->faces[1], &triangle = back->faces[0];
  EXPECT_EQ(quad.texture, 0);
  for (int k = 0; k < 4; k++) {
    EXPECT_EQ(quad.texturePos[k].u, mesh->faces[0].texturePos[k].u) << k;
    EXPECT_EQ(quad.texturePos[k].v, mesh->faces[0].texturePos[k].v) << k;
  }
  EXPECT_EQ(triangle.red, 255);
  EXPECT_EQ(triangle.green, 0);
  EXPECT_EQ(triangle.texture, -1);
  EXPECT_STREQ(triangle.material->name, "default.flat01");
  EXPECT_STREQ(quad.material->name, "default.flat00");
  xchgFreeMesh(back);
  freeList(&meshes);
  freeMidmap(map);
  mesh->nbTextures = 0;
  freeObj3d(mesh);
  freeRawMaterial(red);
}

TEST_F(ObjFile, AnEntryIsAMaterialIdWithAMapAndAFaceBackOnAnEarlierOneTakesIt) {
  rasterDef *raster = newRaster(2, 2, 0x808080);
  midmapDef *map = newMidmap(raster, 2);
  freeRaster(raster);
  rawMaterialDef *red = rawMaterialDup(&defaultMat), *crimson = rawMaterialDup(&defaultMat),
                 *blue = rawMaterialDup(&defaultMat);
  const struct {
    rawMaterialDef *material;
    int id;
    const char *name;
  } materials[] = {{red, 7, "red"}, {crimson, 7, "crimson"}, {blue, 8, "blue"}};
  for (const auto &m : materials) {
    gFree(m.material->name);
    m.material->name = gStrdup(m.name);
    m.material->id = m.id;
  }
  // red, red with the map, crimson (red's id), blue, red again, and red
  // with the map again, whose corners take the texture coordinates written
  // after the first textured face's
  obj3dDef *mesh =
      meshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2}});
  rawMaterialDef *const faceMaterials[] = {red, red, crimson, blue, red, red};
  for (int f = 0; f < 6; f++) mesh->faces[f].material = faceMaterials[f];
  mesh->textures = (midmapDef **)gMalloc(sizeof(midmapDef *));
  mesh->textures[0] = map;
  mesh->nbTextures = 1;
  for (int f : {1, 5}) {
    mesh->faces[f].texture = 0;
    mesh->faces[f].texturePos = (texturePosDef *)gMalloc(3 * sizeof(texturePosDef));
    memset(mesh->faces[f].texturePos, 0, 3 * sizeof(texturePosDef));
  }
  listDef *meshes = nullptr;
  addElem(&meshes, mesh);
  ASSERT_EQ(saveWObj3dObjects(file("entries.obj").c_str(), meshes, nullptr), 1);
  const std::string obj = testsupport::readFile(file("entries.obj"));
  EXPECT_NE(obj.find("g obj0_2\nusemtl blue02\nf 1 3 2 \ng obj0_1\nusemtl red01\nf 1/1 3/3 2/2 \nf 1/4 3/6 2/5 \n"
                     "g obj0_0\nusemtl red00\nf 1 3 2 \nf 1 3 2 \nf 1 3 2 \n"),
            std::string::npos)
      << obj;
  const std::string mtl = testsupport::readFile(file("entries.mtl"));
  EXPECT_EQ(mtl.find("crimson"), std::string::npos) << mtl;
  EXPECT_NE(mtl.find("newmtl red01\n"), std::string::npos) << mtl;
  EXPECT_NE(mtl.find("map_Kd tex01.tga\n\nnewmtl red00\n"), std::string::npos) << mtl;
  EXPECT_FALSE(testsupport::readFile(file("tex01.tga")).empty());
  freeList(&meshes);
  freeMidmap(map);
  mesh->nbTextures = 0;
  freeObj3d(mesh);
  for (const auto &m : materials) freeRawMaterial(m.material);
}

TEST_F(ObjFile, AssimpReadsOursAndMakesFilesWeRead) {
  REQUIRE_TOOL("assimp", "assimp-utils");
  ASSERT_EQ(saveUnitCube(saveWObj3dObjects, file("cube.obj")), 1);
  EXPECT_EQ(assimpCount(file("cube.obj"), "Vertices"), 8);
  EXPECT_EQ(assimpCount(file("cube.obj"), "Faces"), 12);

  writeTexture();
  ASSERT_TRUE(testsupport::writeFile(file("m.mtl"), kTexturedMtl));
  ASSERT_TRUE(testsupport::writeFile(file("src.obj"),
                                     "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\n"
                                     "vt 1 0\nvt 1 1\nvt 0 1\nvn 0 0 1\nusemtl skin\n"
                                     "f 1/1/1 2/2/1 3/3/1 4/4/1\nusemtl plain\nf 1 3 4\n"));
  ASSERT_EQ(testsupport::run("cd " + testsupport::shellQuote(dir.path()) +
                             " && assimp export src.obj peer.obj -fobj >/dev/null 2>&1"),
            0);
  const std::string peer = testsupport::readFile(file("peer.obj"));
  ASSERT_NE(peer.find("mtllib"), std::string::npos);
  obj3dDef *mesh = loadWObj3dObjects(file("peer.obj").c_str(), nullptr);
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->nbFaces, assimpCount(file("peer.obj"), "Faces", true));
  EXPECT_EQ(mesh->nbTextures, 1);
  int textured = 0;
  for (int f = 0; f < mesh->nbFaces; f++) textured += mesh->faces[f].texture == 0;
  EXPECT_EQ(textured, 1);
  xchgFreeMesh(mesh);
}

// The normal of a face by the right-hand rule (Newell's sum) over corners.
vector3d newellNormal(const std::vector<vector3d> &corners) {
  vector3d n = {0, 0, 0};
  for (size_t i = 0; i < corners.size(); i++) {
    const vector3d &c = corners[i], &d = corners[(i + 1) % corners.size()];
    n.x += (c.y - d.y) * (c.z + d.z);
    n.y += (c.z - d.z) * (c.x + d.x);
    n.z += (c.x - d.x) * (c.y + d.y);
  }
  return n;
}

float dot(const vector3d &a, const vector3d &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// How many faces of an OBJ text (corners "v//n") wind against a normal of
// theirs.
int facesAgainstTheirNormals(const std::string &obj) {
  std::istringstream in(obj);
  std::vector<vector3d> v, vn;
  std::string line;
  int against = 0;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string key;
    words >> key;
    vector3d p;
    if (key == "v" || key == "vn") {
      words >> p.x >> p.y >> p.z;
      (key == "v" ? v : vn).push_back(p);
    } else if (key == "f") {
      std::vector<vector3d> corners, normals;
      for (std::string corner; words >> corner;) {
        corners.push_back(v.at(std::stoul(corner) - 1));
        normals.push_back(vn.at(std::stoul(corner.substr(corner.rfind('/') + 1)) - 1));
      }
      const vector3d n = newellNormal(corners);
      for (const vector3d &normal : normals) against += dot(n, normal) <= 0;
    }
  }
  return against;
}

// The modeller's faces wind counter-clockwise seen from outside, as their
// vertex normals point; negating z to OBJ's axes must turn the winding too,
// or every face of the file looks inward: OBJ faces agree with their "vn"
// normals, and admesh finds a positive volume with no facet to reverse.
TEST_F(ObjFile, ExportedFacesWindOutwardAsTheirNormals) {
  REQUIRE_TOOL("admesh", "admesh");
  REQUIRE_TOOL("assimp", "assimp-utils");
  obj3dDef *sphere = build3dSphere(2, 8, 5);
  for (int f = 0; f < sphere->nbFaces; f++) {
    const face3dDef &face = sphere->faces[f];
    std::vector<vector3d> corners;
    for (int k = 0; k < face.nbPoints; k++) corners.push_back(sphere->points[face.points[k]].local);
    ASSERT_GT(dot(newellNormal(corners), sphere->normals[face.normals[0]].local), 0) << "face " << f;
  }
  listDef *meshes = nullptr;
  addElem(&meshes, sphere);
  ASSERT_EQ(saveWObj3dObjects(file("ball.obj").c_str(), meshes, nullptr), 1);
  EXPECT_EQ(facesAgainstTheirNormals(testsupport::readFile(file("ball.obj"))), 0);
  ASSERT_EQ(testsupport::run("cd " + testsupport::shellQuote(dir.path()) +
                             " && assimp export ball.obj ball.stl -fstl >/dev/null 2>&1"),
            0);
  const std::string report = testsupport::runOutput("admesh " + testsupport::shellQuote(file("ball.stl")));
  float volume = 0;
  int reversed = -1;
  const size_t at = report.find("Volume   :"), rev = report.find("Facets reversed");
  ASSERT_TRUE(at != std::string::npos && rev != std::string::npos) << report;
  sscanf(report.c_str() + at, "Volume   : %f", &volume);
  sscanf(report.c_str() + rev, "Facets reversed : %d", &reversed);
  EXPECT_GT(volume, 20) << report;  // the sphere of radius 2 holds 33.5; its facets less
  EXPECT_EQ(reversed, 0) << report;
  // Read back, every face has its corners in their first order again.
  obj3dDef *back = loadWObj3dObjects(file("ball.obj").c_str(), nullptr);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(shapeOf(back).faces, shapeOf(sphere).faces);
  xchgFreeMesh(back);
  xchgFreeMeshes(&meshes);
}

TEST_F(ObjFile, MtlAndImagesAreFoundBesideTheModelAndNamesLeadingElsewhereStayThere) {
  writeTexture();
  for (const char *image : {"/nowhere/tex.tga", "../../tex.tga", "sub/../../tex.tga"}) {
    SCOPED_TRACE(image);
    ASSERT_TRUE(testsupport::writeFile(file("m.mtl"), std::string("newmtl skin\nmap_Kd ") + image + "\n"));
    obj3dDef *mesh = load("mtllib /elsewhere/m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nusemtl skin\nf 1/1 2/1 3/1\n");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->nbTextures, 1);
    EXPECT_EQ(mesh->faces[0].texture, 0);
    xchgFreeMesh(mesh);
  }
  EXPECT_EQ(loadWObj3dObjects(file("none.obj").c_str(), nullptr), nullptr);
}

// A read mesh's faces are edited as any other mesh's are: corner arrays
// grown, dropped and replaced one by one, the mesh copied and freed. Every
// corner keeps its value, and once both meshes are freed the allocator's
// report lists no bad release, no damaged block and no block left.
TEST_F(ObjFile, ReadFacesAreEditedCopiedAndFreedLikeAnyOthers) {
  writeTexture();
  std::string text = "mtllib m.mtl\nusemtl skin\nvn 0 0 1\nvt 0 0\nvt 1 1\n";
  for (int i = 0; i < 60; i++) text += "v " + std::to_string(i) + " 0 0\n";
  for (int i = 1; i + 2 <= 60; i++)
    text += "f " + std::to_string(i) + "/1/1 " + std::to_string(i + 1) + "/2/1 " + std::to_string(i + 2) + "/1/1\n";
  ASSERT_TRUE(testsupport::writeFile(file("m.mtl"), kTexturedMtl));
  ASSERT_TRUE(testsupport::writeFile(file("m.obj"), text));
  const std::string obj = file("m.obj");
  int status = runInChild([&] {
    if (chdir(dir.path().c_str()) != 0) _exit(90);
    setenv("ZKDEV", "TRUE", 1);
    gMemInit();
    obj3dDef *mesh = loadWObj3dObjects(obj.c_str(), nullptr);
    if (!mesh || mesh->nbFaces != 58 || !mesh->faces[0].normals || !mesh->faces[0].texturePos) _exit(3);
    MeshShape before = shapeOf(mesh);
    for (int f = 0; f < mesh->nbFaces; f += 2) {
      face3dDef *face = &mesh->faces[f];
      face->points = (int *)gRealloc(face->points, 4 * (int)sizeof(int));
      face->points[face->nbPoints++] = 0;
      face->normals = (int *)gRealloc(face->normals, 4 * (int)sizeof(int));
      face->normals[3] = 0;
      gFree(face->texturePos);
      face->texturePos = (texturePosDef *)gMalloc(4 * (int)sizeof(texturePosDef));
      memset(face->texturePos, 0, 4 * sizeof(texturePosDef));
    }
    for (int f = 1; f < mesh->nbFaces; f += 2) {
      gFree(mesh->faces[f].normals);
      mesh->faces[f].normals = nullptr;
    }
    obj3dDef *copy = dupObj3d(mesh);
    freeObj3d(mesh);  // the copy holds the materials and the texture
    MeshShape after = shapeOf(copy);
    for (int f = 0; f < copy->nbFaces; f++) {
      std::vector<int> expected = before.faces[f];
      if (f % 2 == 0) expected.push_back(0);
      if (after.faces[f] != expected) _exit(4);
    }
    xchgFreeMesh(copy);
    gMemClose();
  });
  ASSERT_EQ(status, 0);
  std::string report = testsupport::readFile(file("mem.dbg"));
  EXPECT_EQ(report.find("#free unknow"), std::string::npos) << report;
  EXPECT_EQ(report.find("#block"), std::string::npos) << report;
  EXPECT_NE(report.find("=> 0 blocks"), std::string::npos) << report;
}

// Every face read carries, to the bit, the normal and plane distance the
// mesh library gives it, whether its vertices come before or after it and
// however bent or flat it is; corners without a part, or with too many,
// take the first coordinate and normal.
TEST_F(ObjFile, FacesCarryTheLibrarysPlanesAndOddCornersTakeTheFirstEntries) {
  writeTexture();
  obj3dDef *mesh = load(
      "mtllib m.mtl\nusemtl skin\nvt 0 0\nvt 1 0\nvt 1 1\nvn 0 0 1\nvn 0 1 0\n"
      "f 1/2/2 2/9/1/1 3 4/1/1\n"
      "v 0.1 0.2 0.3\nv 1.7 -0.3 0.25\nv 1.1 1.9 -0.6\nv -0.2 1.3 0.45\n"
      "f 1 2 3\nf 4 3 2 1\nf 1 1 1\nf -1 -2 -3 -4 2\nf 1 2 5\n"
      "v 3.5 0.7 2.25\nf 1/2/2 2/3/1/1 3 4/1/1\nf 5/4/3 1/4/3 2/4/3\nvt 0.5 0.5\nvn 1 0 0\n",
      kTexturedMtl);
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->nbFaces, 8);
  obj3dDef *copy = dupObj3d(mesh);
  for (int f = 0; f < copy->nbFaces; f++) {
    vectorZero(&copy->faces[f].normal.local);
    copy->faces[f].D = 0;
  }
  initObj3dPlanes(copy);
  auto bits = [](float v) {
    uint32_t b;
    memcpy(&b, &v, sizeof b);
    return b;
  };
  for (int f = 0; f < mesh->nbFaces; f++) {
    const face3dDef &ours = mesh->faces[f], &library = copy->faces[f];
    EXPECT_EQ(bits(ours.normal.local.x), bits(library.normal.local.x)) << f;
    EXPECT_EQ(bits(ours.normal.local.y), bits(library.normal.local.y)) << f;
    EXPECT_EQ(bits(ours.normal.local.z), bits(library.normal.local.z)) << f;
    EXPECT_EQ(bits(ours.D), bits(library.D)) << f;
  }
  EXPECT_NE(mesh->faces[1].normal.local.z, 0);
  EXPECT_EQ(mesh->faces[3].normal.local.z, 0);  // all corners one point: no plane
  freeObj3d(copy);
  // Entries read after the face that names them are the ones it takes.
  EXPECT_EQ(inFileOrder(shapeOf(mesh).faces[5]), (std::vector<int>{0, 1, 4}));
  for (int k = 0; k < 3; k++) {
    EXPECT_EQ((std::vector<int>{mesh->faces[7].texturePos[k].u, mesh->faces[7].texturePos[k].v}),
              (std::vector<int>{2, 1}));
    EXPECT_EQ(mesh->faces[7].normals[k], 2);
  }
  // Corners kept as first, fourth, third, second: the first names vt 2 and
  // vn 2, the others nothing usable, so vt 1 (0, 1 - 0 in texels: 0, 2)
  // and vn 1; alike for a face before its vertices and one after them.
  for (int f : {0, 6}) {
    const face3dDef &odd = mesh->faces[f];
    ASSERT_NE(odd.texturePos, nullptr) << f;
    ASSERT_NE(odd.normals, nullptr) << f;
    const std::vector<std::vector<int>> texels = {{4, 2}, {0, 2}, {0, 2}, {0, 2}};
    for (int k = 0; k < 4; k++) {
      EXPECT_EQ((std::vector<int>{odd.texturePos[k].u, odd.texturePos[k].v}), texels[k]) << f << " " << k;
      EXPECT_EQ(odd.normals[k], k == 0 ? 1 : 0) << f << " " << k;
    }
  }
  xchgFreeMesh(mesh);
}

// A file is read in windows of 1 MiB: lines cut between two windows, a
// line feed opening the window after its carriage return, and a line longer
// than a window read as the whole text in memory reads.
TEST_F(ObjFile, AFileReadInWindowsGivesWhatItsWholeTextGives) {
  const size_t window = 1 << 20;
  std::string text = "# ";
  // the first window ends between the "\r" and "\n" of this padding line
  text += std::string(window - 1 - text.size(), 'x') + "\r\n";
  EXPECT_EQ(text[window - 1], '\r');
  for (int i = 0; text.size() < 4 * window; i++) {
    text += "v " + std::to_string(i % 997) + ".125 " + std::to_string(i / 7) + " -" + std::to_string(i % 13) + "\r\n";
    if (i >= 2) text += "f " + std::to_string(i - 1) + " " + std::to_string(i) + " " + std::to_string(i + 1) + "\n";
    if (i == 70000) text += "# " + std::string(window + window / 2, 'y') + "\n";
  }
  text += "f 1 2 3";  // the last line without its end
  obj3dDef *streamed = load(text);
  std::vector<char> bytes = textOf(text);
  obj3dDef *whole = readWObj3dText(bytes.data(), text.size(), (dir.path() + "/").c_str());
  ASSERT_NE(streamed, nullptr);
  ASSERT_NE(whole, nullptr);
  EXPECT_GT(whole->nbFaces, 15000);
  MeshShape a = shapeOf(streamed), b = shapeOf(whole);
  EXPECT_EQ(a.points, b.points);
  EXPECT_EQ(a.faces, b.faces);
  for (int f = 0; f < whole->nbFaces && f < streamed->nbFaces; f++) {
    ASSERT_EQ(memcmp(&streamed->faces[f].normal.local, &whole->faces[f].normal.local, sizeof(vector3d)), 0) << f;
    ASSERT_EQ(memcmp(&streamed->faces[f].D, &whole->faces[f].D, sizeof(float)), 0) << f;
  }
  xchgFreeMesh(streamed);
  xchgFreeMesh(whole);
}

TEST_F(ObjFile, HostileTextIsReadWithoutHarm) {
  writeTexture();
  ASSERT_TRUE(testsupport::writeFile(file("m.mtl"), kTexturedMtl));
  const std::string folder = dir.path() + "/";
  const std::string text =
      "mtllib m.mtl\nv 0 0 0\nv 1e999 nan 0\nvt 1e30 -1e30\nvn 0 0 1\nusemtl skin\nf 1/1/1 "
      "2/99999999999999/-99999999999 "
      "3/-1/1\nf 2147483648 -2147483649 1/1/1/1/1/1\nf ////// // /\nusemtl plain\nf 1 1 1 1 1 1 1 1\n";
  forEveryPrefix(text, [&](const std::string &prefix) {
    std::vector<char> bytes = textOf(prefix);
    obj3dDef *mesh = readWObj3dText(bytes.data(), prefix.size(), folder.c_str());
    ASSERT_NE(mesh, nullptr);
    for (int f = 0; f < mesh->nbFaces; f++) {
      const face3dDef &face = mesh->faces[f];
      ASSERT_GE(face.nbPoints, 3);
      for (int k = 0; k < face.nbPoints; k++) {
        ASSERT_GE(face.points[k], 0);
        ASSERT_LT(face.points[k], mesh->nbPoints);
        if (face.normals) {
          ASSERT_LT(face.normals[k], mesh->nbNormals);
        }
      }
      if (face.texture >= 0) {
        ASSERT_LT(face.texture, mesh->nbTextures);
      }
    }
    xchgFreeMesh(mesh);
  });
}

// A textured grid of quads and triangles, its faces before and after the
// entries they name and in two materials, reads to the very bits it always
// has: every vertex and normal record, and every field a reader gives a face.
// A change that only makes reading faster keeps this digest.
TEST_F(ObjFile, AGridReadsToTheSameBitsAsAlways) {
  writeTexture();
  const int n = 24;
  std::string text = "mtllib m.mtl\nusemtl skin\nf 1/1/1 2/2/2 3/3/3 4/4/4\n";
  int faces = 2;  // the first and the last
  char line[128];
  for (int j = 0; j <= n; j++)
    for (int i = 0; i <= n; i++) {
      snprintf(line, sizeof line, "v %g %g %g\nvt %g %g\nvn %g %g 1\n", i * 0.37, j * -0.61,
               sin(i * 0.3) * cos(j * 0.2), (double)i / n, (double)j / n, -0.25 * cos(i * 0.3), 0.25 * sin(j * 0.2));
      text += line;
    }
  for (int j = 0; j < n; j++)
    for (int i = 0; i < n; i++) {
      const int v = j * (n + 1) + i + 1, w = v + n + 1;
      if (i == n / 2) text += j % 2 ? "usemtl plain\n" : "usemtl skin\n";
      faces += (i + j) % 3 == 0 ? 1 : 2;
      if ((i + j) % 3 == 0)
        snprintf(line, sizeof line, "f %d/%d/%d %d/%d/%d %d/%d/%d %d/%d/%d\n", v, v, v, v + 1, v + 1, v + 1, w + 1,
                 w + 1, w + 1, w, w, w);
      else
        snprintf(line, sizeof line, "f %d/%d/%d %d//%d -%d/-%d/-%d\nf %d %d %d\n", v, v, v, v + 1, v + 1, 3, 3, 3, v,
                 w + 1, w);
      text += line;
    }
  obj3dDef *mesh = load(text + "v 0.5 0.25 -0.125\nf -1/1/1 1/2/2 2/3/3\n", kTexturedMtl);
  ASSERT_NE(mesh, nullptr);
  uint64_t digest = 14695981039346656037ull;
  auto add = [&digest](const void *bytes, size_t size) {
    for (size_t i = 0; i < size; i++) digest = (digest ^ ((const unsigned char *)bytes)[i]) * 1099511628211ull;
  };
  auto addInt = [&add](long long value) { add(&value, sizeof value); };
  add(mesh->points, mesh->nbPoints * sizeof(point3dDef));
  add(mesh->normals, mesh->nbNormals * sizeof(point3dDef));
  const draw3dFaceFunc draws[] = {draw3dFaceFlat, draw3dFacePhong, draw3dFaceTextureFlat, draw3dFaceTexturePhong};
  for (int f = 0; f < mesh->nbFaces; f++) {
    const face3dDef &face = mesh->faces[f];
    for (long long value :
         {(long long)face.nbPoints, (long long)face.texture, (long long)face.glossTexture, (long long)face.bumpTexture,
          (long long)face.faceWord, (long long)face.visible, (long long)face.hidden, (long long)face.ambient,
          (long long)face.diffuse, (long long)face.thirdLevel, (long long)face.level, (long long)face.red,
          (long long)face.green, (long long)face.blue, (long long)face.color, (long long)(face.light != nullptr),
          (long long)(face.normals != nullptr), (long long)(face.texturePos != nullptr),
          (long long)(std::find(draws, draws + 4, face.drawFunc) - draws)})
      addInt(value);
    add(&face.normal, sizeof face.normal);
    add(&face.D, sizeof face.D);
    add(&face.fog, sizeof face.fog);
    add(face.points, face.nbPoints * sizeof(int));
    if (face.normals) add(face.normals, face.nbPoints * sizeof(int));
    if (face.texturePos) add(face.texturePos, face.nbPoints * sizeof(texturePosDef));
    if (face.material->name) add(face.material->name, strlen(face.material->name));
  }
  EXPECT_EQ(mesh->nbFaces, faces);
  EXPECT_EQ(digest, 0xb98901b36378e51bull);
  xchgFreeMesh(mesh);
}

}  // namespace
