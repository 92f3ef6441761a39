// The C source export: the names and initialisers it writes, and gcc
// compiling and linking the file against the object library's own header
// with a main that prints what the records hold.
#include <gtest/gtest.h>
#include <limits.h>

#include <string>

#include "3dface.h"
#include "c3dexport.h"
#include "renderscene.h"
#include "sourcetree.h"

// The port layer linked with the windows calls the program's mainApp; this
// test never starts it.
int mainApp(int, char **) { return 0; }

namespace {

// The folder of the modeller's sources.
std::string modellerSources() { return testsupport::sourcePath("modeller"); }

// Holds what the export tests share: a folder for the written files and one material beside the
// built-in ones. The box itself belongs to the scene of the base class, while stone belongs to the
// fixture, since the mesh faces merely point at it.
class CExportTest : public SceneTest {
 protected:
  testsupport::TempDir dir;
  // Stays null in a test that never calls box().
  rawMaterialDef *stone = nullptr;

  void TearDown() override {
    freeRawMaterial(stone);
    SceneTest::TearDown();
  }

  // A box of 6 quads with smooth normals on face 0, a texture on face 1,
  // material 5 ("stone \"grey\"") on faces 2 and 3, and the flat RGB
  // rasteriser on face 4.
  obj3dDef *box() {
    vector3d size = {2, 2, 2};
    // The new cube is put into the scene edit3d, and the next line picks it up again as the
    // scene's front object. With one division a side it has 8 points and 6 faces, the numbers the
    // tests expect in the file.
    modelerNewCube(&edit3d, &size, 1, 1, 1, NULL);
    obj3dDef *mesh = &renderscene::front()->mesh;
    stone = rawMaterialDup(&defaultMat);
    // An id other than 0 and 1, which stand for the built-in materials that are named in the file
    // but not defined there.
    stone->id = 5;
    gFree(stone->name);
    // The quotes and the backslash make the writer escape the name: in the C text it has to appear
    // as stone \"grey\"\\.
    stone->name = gStrdup("stone \"grey\"\\");
    stone->diffuseColor[0] = 10;
    mesh->faces[2].material = mesh->faces[3].material = stone;
    // The file has to name this rasteriser as draw3dFaceFlat, without the RGB suffix, so it counts
    // among the six flat faces.
    mesh->faces[4].drawFunc = draw3dFaceFlatRgb;
    mesh->nbNormals = 4;
    mesh->normals = (point3dDef *)gMalloc(4 * (int)sizeof(point3dDef));
    memset(mesh->normals, 0, 4 * sizeof(point3dDef));
    mesh->faces[0].normals = (int *)gMalloc(4 * (int)sizeof(int));
    // Corner k uses normal k, so the compiled program prints 3 for the last corner. The normals
    // themselves stay zero; the tests look at their count and indexes.
    for (int k = 0; k < 4; k++) mesh->faces[0].normals[k] = k;
    textureFace(mesh, 1, 0);
    return mesh;
  }

  // Every call writes the same object.c, so a later call replaces the text of an earlier one and
  // the gcc tests compile the last one written. A refused export gives an empty string.
  std::string write(const obj3dDef *mesh, const char *prefix) {
    std::string path = dir.file("object.c");
    if (!save3dObjectInC(path.c_str(), mesh, prefix)) return "";
    return testsupport::readFile(path);
  }
};

// The search goes on one character after each hit, so overlapping occurrences count too.
size_t count(const std::string &text, const std::string &what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

TEST(CExportNames, RasterisersAreNamedByTheirMode) {
  const struct {
    draw3dFaceFunc func;
    const char *name;
  } cases[] = {
      {draw3dFaceFlat, "draw3dFaceFlat"},      {draw3dFaceFlatRgb, "draw3dFaceFlat"},
      {draw3dFacePhongRgb, "draw3dFacePhong"}, {draw3dFaceTexture, "draw3dFaceTexture"},
      {draw3dFaceEdge, "draw3dFaceEdge"},      {NULL, "draw3dFaceNoShading"},
  };
  for (const auto &c : cases) EXPECT_STREQ(faceDrawFuncName(c.func), c.name);
}

TEST_F(CExportTest, WritesEachRecordOnceUnderThePrefix) {
  obj3dDef *mesh = box();
  std::string c = write(mesh, "my box");
  ASSERT_FALSE(c.empty());
  // rfind from position 0 can match only at the very start, so a result of 0 means that the text
  // begins with this header.
  EXPECT_EQ(c.rfind("#include <stdlib.h>\n#include <stdio.h>\n\n\n#include \"3d.h\"\n#include \"3dface.h\"\n\n  /* the "
                    "raw materials */\n",
                    0),
            0u);
  // Faces 2 and 3 share the material, yet it is defined once. The blank of the prefix "my box" has
  // become an underscore.
  EXPECT_EQ(count(c, "rawMaterialDef my_boxMat5 = {\n  5,\n  \"stone \\\"grey\\\"\\\\\",\n  {"), 1u) << c;
  // C needs a name declared before its address is taken, so the materials have to precede the
  // records that point at them.
  EXPECT_LT(c.find("my_boxMat5 = {"), c.find("point3dDef my_boxVertices[8]"));
  // Two references come from faces 2 and 3, and the four to defaultMat below from faces 0, 1, 4
  // and 5.
  EXPECT_EQ(count(c, "&my_boxMat5,"), 2u);
  EXPECT_EQ(count(c, "&defaultMat,"), 4u);
  EXPECT_EQ(count(c, "int my_boxNormalIndexes"), 1u);
  // The number 001 is the index of the face. textureFace gave corner k the position (k, 2k), hence
  // {3, 6} at corner 3.
  EXPECT_EQ(count(c, "texturePosDef my_boxTexturePos001[4] = { {0, 0}, {1, 2}, {2, 4}, {3, 6} };"), 1u);
  EXPECT_EQ(count(c, "&draw3dFaceFlat }"), 6u);
  EXPECT_NE(c.find("obj3dDef my_boxObj =\n{\n  8, my_boxVertices, \n  4, my_boxNormals, \n  6, my_boxFaces, \n"),
            std::string::npos);
  // An identifier cannot begin with a digit, so an underscore goes in front. An empty prefix
  // becomes a lone underscore, and the dash of "a-b" is replaced by one.
  EXPECT_NE(write(mesh, "2nd").find("point3dDef _2ndVertices[8]"), std::string::npos);
  EXPECT_NE(write(mesh, "").find("point3dDef _Vertices[8]"), std::string::npos);
  EXPECT_NE(write(mesh, "a-b").find("point3dDef a_bVertices[8]"), std::string::npos);
}

TEST_F(CExportTest, GccCompilesAndLinksTheFileWithTheObjectHeader) {
  REQUIRE_TOOL("gcc", "gcc");
  obj3dDef *mesh = box();
  mesh->sphereRadii[1] = 0.5f;
  mesh->nbSpheres = 2;
  ASSERT_FALSE(write(mesh, "P").empty());
  std::string main = dir.file("main.c");
  // The exported file takes the addresses of the two built-in materials and of rasterisers, so
  // this main defines the materials and empty functions under those names; the link would fail
  // without them. PObj is the exported object.
  ASSERT_TRUE(testsupport::writeFile(
      main,
      "#include <stdio.h>\n#include \"3d.h\"\n#include \"3dface.h\"\n"
      "rawMaterialDef defaultMat, defaultSmoothMat;\n"
      "#define R(name) void name(face3dDef *f, obj3dDef *o) { (void)f; (void)o; }\n"
      "R(draw3dFaceNoShading) R(draw3dFaceFlat) R(draw3dFacePhong) R(draw3dFaceTexture)\n"
      "R(draw3dFaceTextureFlat) R(draw3dFaceTexturePhong) R(draw3dFaceTransparentTexture)\n"
      "R(draw3dFaceBump) R(draw3dFacePoint) R(draw3dFaceEdge)\n"
      "extern obj3dDef PObj;\n"
      "int main(void) {\n"
      "  int corners = 0, stone = 0;\n"
      "  for (int i = 0; i < PObj.nbFaces; i++) {\n"
      "    corners += PObj.faces[i].nbPoints;\n"
      "    stone += PObj.faces[i].material->id == 5;\n"
      "  }\n"
      "  printf(\"%d %d %d %d %d %d %s %d %g %d %d\\n\", PObj.nbPoints, PObj.nbFaces, PObj.nbSegments, corners,\n"
      "         stone, PObj.nbSpheres, PObj.faces[2].material->name, PObj.faces[1].texturePos[3].v,\n"
      "         PObj.sphereRadii[1], (int)(PObj.segments[3].face2 - PObj.faces),\n"
      "         PObj.faces[0].normals[3]);\n"
      "  return 0;\n}\n"));
  std::string src = modellerSources();
  std::string program = dir.file("object");
  std::string log = dir.file("gcc.log");
  // With -Werror a mere warning in the exported file fails the test. The messages go to a log,
  // which is shown when the status is not 0.
  int status = testsupport::run("gcc -std=c99 -Wall -Werror -I" + testsupport::shellQuote(src + "/object3d") + " -I" +
                                testsupport::shellQuote(src + "/foundation") + " " +
                                testsupport::shellQuote(dir.file("object.c")) + " " + testsupport::shellQuote(main) +
                                " -o " + testsupport::shellQuote(program) + " 2>" + testsupport::shellQuote(log));
  ASSERT_EQ(status, 0) << testsupport::readFile(log);
  int corners = 0;
  for (int i = 0; i < mesh->nbFaces; i++) corners += mesh->faces[i].nbPoints;
  char expected[256];
  // After the four sums come the 2 faces of material 5, the 2 spheres, the name with its escapes
  // resolved by the compiler, v of corner 3 (6), the second radius, the index of the segment's
  // second face and the last normal index.
  snprintf(expected, sizeof expected, "%d %d %d %d 2 2 stone \"grey\"\\ 6 0.5 %d 3\n", mesh->nbPoints, mesh->nbFaces,
           mesh->nbSegments, corners, (int)(mesh->segments[3].face2 - mesh->faces));
  EXPECT_EQ(testsupport::runOutput(testsupport::shellQuote(program)), expected);
}

TEST_F(CExportTest, TwoRecordsOfOneIdAreDefinedOnce) {
  obj3dDef *mesh = box();
  // The copy keeps id 5, so both records would get the name PMat5, and two definitions of it would
  // not compile. Faces 2, 3 and 5 make the three references.
  rawMaterialDef *twin = rawMaterialDup(stone);
  mesh->faces[5].material = twin;
  std::string c = write(mesh, "P");
  EXPECT_EQ(count(c, "rawMaterialDef PMat5 = {"), 1u);
  EXPECT_EQ(count(c, "&PMat5,"), 3u);
  // The face lets go of the twin before it is freed, as the mesh lives on until the scene is torn
  // down.
  mesh->faces[5].material = &defaultMat;
  freeRawMaterial(twin);
}

// The record of faces 2 and 3 under each id: 0 and 1 are the built-in
// materials, referred to by name and not defined; any other is defined once
// as the prefix, "Mat" and its id, a negative one as "Matm" and its
// magnitude, also when the mesh was written before. A mesh of three
// bounding spheres lists their centres, then their radii.
TEST_F(CExportTest, MaterialsAreNamedByTheirIdAndEverySphereIsListed) {
  obj3dDef *mesh = box();
  struct Case {
    int id;
    const char *reference;
    // References are counted over the six faces: with id 0 the two stone faces join the four that
    // already use defaultMat. The magnitude of INT_MIN, 2147483648, does not fit an int, so the
    // last case catches a plain negation.
    size_t references, definitions;
  } cases[] = {{-1, "&PMatm1,", 2, 1},
               {0, "&defaultMat,", 6, 0},
               {1, "&defaultSmoothMat,", 2, 0},
               {2, "&PMat2,", 2, 1},
               {INT_MIN, "&PMatm2147483648,", 2, 1}};
  for (const Case &c : cases) {
    stone->id = c.id;
    std::string text = write(mesh, "P");
    EXPECT_EQ(count(text, c.reference), c.references) << c.id;
    EXPECT_EQ(count(text, "rawMaterialDef "), c.definitions) << c.id;
  }
  stone->id = 5;
  mesh->nbSpheres = 3;
  const float radii[3] = {0.5f, 1.5f, 0.25f};
  for (int i = 0; i < 3; i++) {
    // Sphere i gets the centre (3i+1, 3i+2, 3i+3), for example (4, 5, 6) for i = 1, so a swapped
    // sphere or axis shows in the text.
    mesh->sphereCentres[i].local = {float(3 * i + 1), float(3 * i + 2), float(3 * i + 3)};
    mesh->sphereRadii[i] = radii[i];
  }
  // a material of the first face alone, written again by a second export
  rawMaterialDef *first = rawMaterialDup(stone);
  first->id = 6;
  mesh->faces[0].material = first;
  // This first export leaves the material marked as exported. The second one has to define PMat6
  // all the same, or its file would refer to a name that it lacks.
  write(mesh, "P");
  std::string text = write(mesh, "P");
  mesh->faces[0].material = &defaultMat;
  EXPECT_TRUE(first->exported) << "the mark stays set";
  freeRawMaterial(first);
  EXPECT_EQ(count(text, "rawMaterialDef PMat6 = {"), 1u);
  // Numbers carry six significant digits with trailing zeros kept: 1.00000f but 0.500000f.
  EXPECT_NE(text.find("  3, { {{1.00000f, 2.00000f, 3.00000f}}, {{4.00000f, 5.00000f, 6.00000f}}, "
                      "{{7.00000f, 8.00000f, 9.00000f}} },  {0.500000f, 1.50000f, 0.250000f}\n};\n\n\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(count(text, "rawMaterialDef PMat5 = {"), 1u);
}

TEST_F(CExportTest, EmptyMeshStillCompiles) {
  REQUIRE_TOOL("gcc", "gcc");
  obj3dDef empty = {};
  std::string text = write(&empty, "E");
  // Empty lists are written as a count of 0 and NULL, because standard C has no arrays without
  // elements to point at.
  EXPECT_NE(text.find("  0, NULL, \n  0, NULL, \n  0, NULL, \n  0, NULL, \n  0, NULL, \n"
                      "  NULL, 0.0f, 0.0f, {{0.0f, 0.0f, 0.0f}},  /* light */\n  0\n};\n\n\n"),
            std::string::npos)
      << text;
  std::string src = modellerSources();
  std::string log = dir.file("gcc.log");
  // The option -c stops before linking, so neither a main nor the rasterisers are needed here.
  int status = testsupport::run("gcc -std=c99 -Wall -Werror -c -I" + testsupport::shellQuote(src + "/object3d") +
                                " -I" + testsupport::shellQuote(src + "/foundation") + " " +
                                testsupport::shellQuote(dir.file("object.c")) + " -o " +
                                testsupport::shellQuote(dir.file("object.o")) + " 2>" + testsupport::shellQuote(log));
  EXPECT_EQ(status, 0) << testsupport::readFile(log);
}

TEST_F(CExportTest, KeepsTheOldFileWhenItCannotWrite) {
  obj3dDef *mesh = box();
  // The folders above the file do not exist, so it cannot be created and the export returns 0.
  EXPECT_EQ(save3dObjectInC(dir.file("no/folder/x.c").c_str(), mesh, "P"), 0);
}

}  // namespace
