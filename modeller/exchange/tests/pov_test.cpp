// The POV-Ray scene writer: its blocks and names, and POV-Ray itself
// rendering what it writes in both file types.
#include <gtest/gtest.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "askstring.h"
#include "grinput.h"
#include "launch.h"
#include "pov3d.h"
#include "recordedwarnings.h"
#include "renderscene.h"

using renderscene::buildScene;
using renderscene::front;
using renderscene::panel;

// The port layer linked with the windows calls the program's mainApp; this
// test never starts it.
int mainApp(int, char **) { return 0; }

namespace {

class PovTest : public SceneTest {
 protected:
  testsupport::TempDir dir;

  modelerCameraDef *camera() { return (modelerCameraDef *)edit3d.cameras->element; }

  // Writes the scene and returns the file's text ("" when it failed).
  std::string write(const std::string &name, int textured) {
    std::string path = dir.file(name);
    if (!modeler3dToPovFile(path.c_str(), textured, camera(), edit3d.materials, edit3d.lights, edit3d.objects))
      return "";
    return testsupport::readFile(path);
  }

  // POV-Ray renders the file into a PNG of 160 x 120 beside the test
  // program (kept for a person); the image in `image`.
  void render(const std::string &pov, const std::string &png, testsupport::Image &image) {
    REQUIRE_TOOL("povray", "povray");
    std::string out = testsupport::besideProgram(png);
    std::string log = dir.file("povray.log");
    // POV-Ray reads its options' values up to a blank or ';' unless quoted
    int status = testsupport::run("povray " + testsupport::shellQuote("+I\"" + pov + "\"") + " " +
                                  testsupport::shellQuote("+O\"" + out + "\"") + " +W160 +H120 -D +FN 2>" +
                                  testsupport::shellQuote(log));
    ASSERT_EQ(status, 0) << testsupport::readFile(log);
    ASSERT_TRUE(renderscene::readImage(out, image));
    printf("picture: %s\n", out.c_str());
  }
};

size_t count(const std::string &text, const std::string &what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

TEST(PovNames, BecomeIdentifiersOfTheSceneLanguage) {
  const struct {
    const char *name, *identifier;
  } cases[] = {
      {"default.flat", "default_flat"},
      {"Cube 001", "Cube_001"},
      {"tab\there", "tab_here"},
      {"Cube-1", "Cube_1"},
      {"1abc", "_1abc"},
      {"box", "_box"},
      {"sphere", "_sphere"},
      {"default", "_default"},
      {"x", "_x"},
      {"", "_"},
      {"a\nb", "a_b"},
      {"Box", "Box"},
      {"\xc3\xa9t\xc3\xa9", "__t__"},
  };
  for (const auto &c : cases) {
    char *identifier = povCleanName(c.name);
    EXPECT_STREQ(identifier, c.identifier) << c.name;
    gFree(identifier);
  }
}

TEST_F(PovTest, WritesTheCameraLightsMaterialsAndPrimitivesOfTheScene) {
  buildScene();
  modelerLightDef *spot = renderscene::addLight("Spot", {1, -2, 5});
  spot->lightDef.spot = 1;
  spot->lightDef.innerAngle = 30;
  spot->lightDef.outerAngle = 45;
  spot->target.local = {1, 2, 0};
  std::string pov = write("scene.pov", 0);
  ASSERT_FALSE(pov.empty());
  EXPECT_EQ(pov.rfind("// Created by Trelliant\ncamera {\n  location <0, -12, 8>\n", 0), 0u) << pov;
  // the spot light first, as the list holds it
  EXPECT_NE(pov.find("  angle 60\n  look_at <0, 0, 0>\n}\n\n\n"
                     "light_source { <1, -2, 5>,\n  rgb <1, 1, 1>\n  spotlight\n  radius 30\n  falloff 45\n"
                     "  point_at <1, 2, 0>\n}\n"
                     "light_source { <6, -10, 10>,\n  rgb <1, 1, 1>\n}\n"),
            std::string::npos)
      << pov;
  EXPECT_NE(pov.find("#declare default_flat = texture {\n  pigment { rgbt < "), std::string::npos);
  EXPECT_NE(pov.find("#declare default_smooth = texture {"), std::string::npos);
  EXPECT_NE(pov.find("box {  // Box_000\n  <1, 1, 1>, <-1, -1, -1>\n  matrix < 1, 0, 0,\n"), std::string::npos) << pov;
  EXPECT_NE(pov.find("           -3, 0, 0>\n  texture{ default_flat }\n}\n"), std::string::npos);
  EXPECT_NE(pov.find("sphere {  // Sphere_001\n  <0, 0, 0>, 1.2\n"), std::string::npos);
  // both caps: a closed cylinder without discs
  EXPECT_NE(pov.find("cylinder {  // Cylinder_002\n  <0, 0, -1>,\n  <0, 0, 1>,\n  0.8\n  matrix"), std::string::npos);
  EXPECT_EQ(count(pov, "disc {"), 0u);
  EXPECT_NE(pov.find("torus {  // Torus_003\n  1.2, 0.3\n  rotate <90, 0, 0>\n"), std::string::npos);
  // the plain type writes the textured mesh as one mesh of its materials
  EXPECT_NE(pov.find("mesh {  // Textured_1\n  triangle { // face 0\n"), std::string::npos);
  EXPECT_EQ(count(pov, "  triangle { // face"), 4u);
  EXPECT_EQ(count(pov, "uv_vectors"), 0u);
}

// Each material's finish shares the light among its colours by their
// lengths; a material without colour gets none, not POV-Ray's defaults.
TEST_F(PovTest, FinishesShareTheLightAmongTheMaterialsColours) {
  struct Case {
    const char *name;
    unsigned char ambient, diffuse, specular;
    const char *finish;
  };
  const Case cases[] = {
      {"black", 0, 0, 0, "ambient 0\n    diffuse 0\n    phong 0\n"},
      {"matt", 0, 200, 0, "ambient 0\n    diffuse 1\n    phong 0\n"},
      {"even", 10, 10, 10, "ambient 0.333333\n    diffuse 0.333333\n    phong 0.333333\n"},
  };
  renderscene::addCamera("c", {0, -5, 2}, {0, 0, 0}, 45);
  std::vector<rawMaterialDef *> materials;
  for (const Case &c : cases) {
    rawMaterialDef *m = rawMaterialDup(&defaultMat);
    gFree(m->name);
    m->name = gStrdup(c.name);
    memset(m->ambientColor, c.ambient, 3);
    memset(m->diffuseColor, c.diffuse, 3);
    memset(m->specularColor, c.specular, 3);
    addElem(&edit3d.materials, m);
    materials.push_back(m);
  }
  std::string pov = write("finishes.pov", 0);
  for (const Case &c : cases) {
    size_t at = pov.find(std::string("#declare ") + c.name + " = texture {");
    ASSERT_NE(at, std::string::npos) << c.name;
    EXPECT_EQ(pov.find(std::string("  finish {\n    ") + c.finish, at), pov.find("  finish {", at)) << c.name << pov;
  }
  for (rawMaterialDef *m : materials) {
    delElem(&edit3d.materials, m);
    freeRawMaterial(m);
  }
}

TEST_F(PovTest, CapsGiveDiscsAtTheCylindersEndsAndCloseCones) {
  const struct {
    bool cone;
    int top, bottom;
    const char *open;
    std::vector<std::string> discs;
  } cases[] = {
      {false, 1, 1, "", {}},
      {false, 1, 0, "  open\n", {"<0, 0, 1>,"}},
      {false, 0, 1, "  open\n", {"<0, 0, -1>,"}},
      {false, 0, 0, "  open\n", {}},
      {true, 0, 1, "", {}},
      {true, 0, 0, "  open\n", {}},
  };
  for (const auto &c : cases) {
    freeEditState(&edit3d);
    SetUp();
    if (c.cone)
      modelerNewCone(&edit3d, 0.5f, 2, 8, c.bottom, NULL);
    else
      modelerNewCylinder(&edit3d, 0.5f, 2, 1, 8, c.top, c.bottom, NULL);
    renderscene::addCamera("c", {0, -5, 0}, {0, 0, 0}, 45);
    std::string pov = write("cyl.pov", 0);
    std::string block = c.cone ? "cone {  // Cone_000\n  <0, 0, 0>, 0.5,\n  <0, 0, 2>, 0\n"
                               : "cylinder {  // Cylinder_000\n  <0, 0, -1>,\n  <0, 0, 1>,\n  0.5\n";
    EXPECT_NE(pov.find(block + c.open + "  matrix"), std::string::npos) << pov;
    EXPECT_EQ(count(pov, "disc {"), c.discs.size());
    size_t at = 0;
    for (const std::string &disc : c.discs) {
      at = pov.find("disc {  // Cylinder_000\n  " + disc + "\n  <0, 0, 1>,\n  0.5\n", at);
      EXPECT_NE(at, std::string::npos) << disc << "\n" << pov;
    }
  }
}

// The box, sphere and torus need one material record on every face; the
// cylinder and cone, whose caps and sides carry records of their own, need
// equal values only.
TEST_F(PovTest, PrimitivesWithSeveralMaterialsBecomeMeshes) {
  enum Kind { BOX, CYLINDER, CONE };
  const struct {
    const char *name;
    Kind kind;
    int face;  // -1: the last
    void (*change)(rawMaterialDef *);
    bool primitive;
  } cases[] = {
      {"box, face 0 another equal record", BOX, 0, [](rawMaterialDef *) {}, false},
      {"box, face 1 another equal record", BOX, 1, [](rawMaterialDef *) {}, false},
      {"cylinder, an equal record", CYLINDER, -1, [](rawMaterialDef *) {}, true},
      {"cone, an equal record", CONE, -1, [](rawMaterialDef *) {}, true},
      {"cylinder, ambient blue", CYLINDER, -1, [](rawMaterialDef *m) { m->ambientColor[2]++; }, false},
      {"cylinder, diffuse blue", CYLINDER, -1, [](rawMaterialDef *m) { m->diffuseColor[2]++; }, false},
      {"cylinder, specular blue", CYLINDER, -1, [](rawMaterialDef *m) { m->specularColor[2]++; }, false},
      {"cylinder, shininess", CYLINDER, -1, [](rawMaterialDef *m) { m->shininess++; }, false},
      {"cylinder, transparency", CYLINDER, -1, [](rawMaterialDef *m) { m->transparency++; }, false},
      {"cone, reflexivity", CONE, -1, [](rawMaterialDef *m) { m->reflexivity++; }, false},
  };
  for (const auto &c : cases) {
    freeEditState(&edit3d);
    SetUp();
    vector3d size = {1, 1, 1};
    if (c.kind == BOX) modelerNewCube(&edit3d, &size, 1, 1, 1, NULL);
    if (c.kind == CYLINDER) modelerNewCylinder(&edit3d, 0.5f, 2, 1, 8, 1, 1, NULL);
    if (c.kind == CONE) modelerNewCone(&edit3d, 0.5f, 2, 8, 1, NULL);
    face3dDef *face = &front()->mesh.faces[c.face < 0 ? front()->mesh.nbFaces - 1 : c.face];
    rawMaterialDef *kept = face->material;
    rawMaterialDef *other = rawMaterialDup(kept);
    gFree(other->name);
    other->name = gStrdup("red paint");
    c.change(other);
    face->material = other;
    renderscene::addCamera("c", {0, -5, 0}, {0, 0, 0}, 45);
    std::string pov = write("primitive.pov", 0);
    const char *block = c.kind == BOX ? "box {" : c.kind == CYLINDER ? "cylinder {" : "cone {";
    EXPECT_EQ(count(pov, block), c.primitive ? 1u : 0u) << c.name << "\n" << pov;
    EXPECT_EQ(count(pov, "mesh {  // "), c.primitive ? 0u : 1u) << c.name;
    EXPECT_EQ(count(pov, "texture{ red_paint }") > 0, !c.primitive) << c.name;
    face->material = kept;
    freeRawMaterial(other);
  }
}

// A triangle is written when its doubled area is above 0.0001: the thin
// mesh's face 0 has 0.0002, its face 1 exactly 0.0001. A map on one of its
// faces puts that face in the textured part in the MegaPOV type.
TEST_F(PovTest, WritesOnlyTrianglesWithAnAreaAndLeavesOutEmptyMeshes) {
  const std::string thin = "  triangle { // face 0\n    <1, 0, 0>,\n    <2, 0, 0>,\n    <1, 0.0002, 0>\n";
  const std::string flat = "    texture{ default_flat }\n  }\n}\n\n";
  struct Case {
    const char *name;
    std::vector<vector3d> points;
    int mapped;  // the face given a map, -1 none
    std::string plain, mega;
  } cases[] = {
      {"in a line", {{1, 2, 3}, {2, 3, 4}, {3, 4, 5}}, -1, "", ""},
      {"thin",
       {{1, 0, 0}, {2, 0, 0}, {1, 0.0002f, 0}, {1, 0.0001f, 0}},
       -1,
       "mesh {  // M\n" + thin + flat,
       "mesh {  // M untextured part\n" + thin + flat},
      {"thin, the kept face mapped",
       {{1, 0, 0}, {2, 0, 0}, {1, 0.0002f, 0}, {1, 0.0001f, 0}},
       0,
       "mesh {  // M\n" + thin + flat,
       "mesh {  // M textured part\n" + thin + "  uv_vectors <-1, 0>, <-0.875, -0.25>, <-0.75, -0.5>\n" +
           "    texture{ default_flat_M000 }\n  }\n  uv_mapping\n}\n\n"},
      {"thin, the face on the bound mapped",
       {{1, 0, 0}, {2, 0, 0}, {1, 0.0002f, 0}, {1, 0.0001f, 0}},
       1,
       "mesh {  // M\n" + thin + flat,
       "mesh {  // M untextured part\n" + thin + flat},
  };
  for (const Case &c : cases) {
    freeEditState(&edit3d);
    SetUp();
    std::vector<std::vector<int>> faces = {{0, 1, 2}};
    if (c.points.size() > 3) faces.push_back({0, 1, 3});
    obj3dDef *mesh = meshOf(c.points, faces);
    if (c.mapped >= 0) {
      mesh->nbTextures = 1;
      mesh->textures = (midmapDef **)gMalloc((int)sizeof(midmapDef *));
      mesh->textures[0] = plainMap(8, 8, 0x808080);
      textureFace(mesh, c.mapped, 0);
    }
    addObject(mesh, "M", CSG_MESH);
    addObject(gridMesh(1, 1), "Hidden", CSG_MESH)->visible = 0;
    renderscene::addCamera("c", {0, -5, 0}, {0, 0, 0}, 45);
    for (int textured = 0; textured < 2; textured++) {
      std::string pov = write("area.pov", textured);
      ASSERT_FALSE(pov.empty());
      const std::string &meshes = textured ? c.mega : c.plain;
      size_t at = pov.find("mesh {");
      EXPECT_EQ(at == std::string::npos ? "" : pov.substr(at), meshes) << c.name << " " << textured;
      EXPECT_EQ(count(pov, "Hidden"), 0u);
    }
  }
}

TEST_F(PovTest, RefusesWithoutCameraAndKeepsTheOldFileOnFailure) {
  buildScene();
  std::string path = dir.file("kept.pov");
  ASSERT_TRUE(testsupport::writeFile(path, "old"));
  EXPECT_EQ(modeler3dToPovFile(path.c_str(), 0, NULL, edit3d.materials, edit3d.lights, edit3d.objects), 0);
  EXPECT_EQ(testsupport::readFile(path), "old");
  std::string missing = dir.file("no/such/folder/scene.pov");
  EXPECT_EQ(modeler3dToPovFile(missing.c_str(), 0, camera(), edit3d.materials, edit3d.lights, edit3d.objects), 0);
}

// The window's path field takes a path whole or refuses it: one byte more
// than it holds is refused with the warning, and Ok then writes nothing
// anywhere, above all not under the path cut short; a path that just fits
// is written where it names.
TEST_F(PovTest, ThePathFieldTakesAPathWholeOrRefusesIt) {
  buildScene();
  renderscene::expectPathFieldCases(
      {
          {"one byte too long", GR_INPUT_SIZE, {"POV: The path is too long for the scene file."}},
          {"just fits", GR_INPUT_SIZE - 1, {}},
      },
      ".pov", "camera", warnings(), povWinSetPath, [] { povWinOkCallback(nullptr); });
}

// With no path (the field once held one), Ok closes the window without
// writing or warning; Render warns and keeps the window open.
TEST_F(PovTest, WithoutAPathOkOnlyClosesAndRenderWarns) {
  buildScene();
  povWinSetPath(dir.file("earlier.pov").c_str());
  povWinSetPath("");
  warnings().clear();
  EXPECT_EQ(povWinOkCallback(nullptr), 0);
  EXPECT_TRUE(warnings().empty()) << warnings()[0];
  EXPECT_EQ(povWinRenderCallback(nullptr), 1);
  EXPECT_EQ(warnings(), std::vector<std::string>{"Launch POV: No output File defined"});
  EXPECT_TRUE(renderscene::filesUnder(dir.path()).empty());
  // with a path, Render goes on to the size fields (empty here)
  povWinSetPath(dir.file("scene.pov").c_str());
  warnings().clear();
  EXPECT_EQ(povWinRenderCallback(nullptr), 1);
  EXPECT_EQ(warnings(),
            std::vector<std::string>{"Launch POV: The width and the height must be whole numbers from 1 to 32767."});
}

TEST(PovRenderSize, TakesOnlyWholeNumbersFrom1To32767) {
  struct Case {
    const char *text;
    int size;
  };
  const Case cases[] = {{"640", 640}, {"1", 1},  {"32767", 32767}, {"480 \t", 480}, {"0", 0},
                        {"32768", 0}, {"-5", 0}, {"12x", 0},       {"", 0},         {"abc", 0}};
  for (const Case &c : cases) EXPECT_EQ(povRenderSize(c.text), c.size) << '"' << c.text << '"';
}

TEST_F(PovTest, MegaPovTypeWritesTexturePartsWithTheirImages) {
  buildScene();
  editObj3dDef *textured = NULL;
  for (editObj3dDef *o : sceneObjects())
    if (!strcmp(o->csg3d.name, "Textured 1")) textured = o;
  ASSERT_NE(textured, nullptr);
  // face 1 mapped away from the map's corner: every corner's texel counts
  ASSERT_GE(textured->mesh.nbFaces, 2);
  face3dDef *away = &textured->mesh.faces[1];
  for (int k = 0; k < away->nbPoints; k++) away->texturePos[k] = {3 + k, 1 + 2 * k};
  // and a face so mapped on a map wider than high: u over the width, v over
  // the height
  obj3dDef *wide = texturedMesh(1);
  freeMidmap(wide->textures[0]);
  wide->textures[0] = plainMap(16, 8, 0x204060);
  for (int k = 0; k < wide->faces[0].nbPoints; k++) wide->faces[0].texturePos[k] = {3 + k, 1 + 2 * k};
  addObject(wide, "Wide", CSG_MESH);
  std::string pov = write("mega.pov", 1);
  ASSERT_FALSE(pov.empty());
  // two maps on one material: parts 0 and 1, the newest declared first
  std::string base = dir.file("Textured_1");
  EXPECT_NE(pov.find("#declare default_flat_Textured_1001 = texture {\n  pigment {\n    image_map {\n      bmp \"" +
                     base + "001.bmp\"\n      map_type 0\n    }\n  }\n"),
            std::string::npos)
      << pov;
  EXPECT_LT(pov.find("default_flat_Textured_1001 = "), pov.find("default_flat_Textured_1000 = "));
  EXPECT_EQ(count(pov, "interpolate"), 0u);
  EXPECT_EQ(count(pov, "sys \""), 0u);
  EXPECT_NE(pov.find("mesh {  // Textured_1 textured part\n"), std::string::npos);
  EXPECT_EQ(count(pov, "untextured part"), 0u);
  EXPECT_EQ(count(pov, "uv_vectors"), 6u);
  // face 0's first triangle: corners 0, 1, 2 at texels (0,0), (1,2), (2,4) of 8 x 8
  EXPECT_NE(pov.find("  uv_vectors <-1, 0>, <-0.875, -0.25>, <-0.75, -0.5>\n    texture{ default_flat_Textured_1000 }"),
            std::string::npos);
  // face 1's: at texels (3,1), (4,3), (5,5) of 8 x 8, u / 8 - 1 and -v / 8
  EXPECT_NE(pov.find("  uv_vectors <-0.625, -0.125>, <-0.5, -0.375>, <-0.375, -0.625>\n"
                     "    texture{ default_flat_Textured_1001 }"),
            std::string::npos)
      << pov;
  // the wide map's: u / 16 - 1
  EXPECT_NE(pov.find("  uv_vectors <-0.8125, -0.125>, <-0.75, -0.375>, <-0.6875, -0.625>\n"
                     "    texture{ default_flat_Wide000 }"),
            std::string::npos)
      << pov;
  // primitives stay primitives with their material only
  EXPECT_EQ(count(pov, "box {"), 1u);
  EXPECT_EQ(count(pov, "torus {"), 1u);
  const struct {
    const char *image;
    int width, height;
  } images[] = {{"Textured_1000.bmp", 8, 8}, {"Textured_1001.bmp", 8, 8}, {"Wide000.bmp", 16, 8}};
  for (const auto &image : images) {
    testsupport::Image read;
    ASSERT_TRUE(renderscene::readImage(dir.file(image.image), read)) << image.image;
    EXPECT_EQ(read.width, image.width) << image.image;
    EXPECT_EQ(read.height, image.height) << image.image;
  }
}

TEST_F(PovTest, MegaPovTypeSplitsTexturedAndUntexturedFaces) {
  obj3dDef *mesh = texturedMesh(4);
  face3dDef *plain = &mesh->faces[1];
  gFree(plain->texturePos);
  plain->texturePos = NULL;
  plain->texture = -1;
  mesh->faces[3].texture = 0;  // the pair of face 0 again
  addObject(mesh, "Mixed", CSG_MESH);
  renderscene::addCamera("c", {0, -5, 0}, {0, 0, 0}, 45);
  std::string pov = write("mixed.pov", 1);
  EXPECT_NE(pov.find("mesh {  // Mixed textured part\n"), std::string::npos) << pov;
  EXPECT_NE(pov.find("mesh {  // Mixed untextured part\n  triangle { // face 1\n"), std::string::npos);
  EXPECT_EQ(count(pov, "uv_vectors"), 6u);
  // parts count every pair, the untextured one too: the maps are 000 and
  // 002, and face 3 takes face 0's
  EXPECT_NE(pov.find("default_flat_Mixed000 = "), std::string::npos);
  EXPECT_NE(pov.find("default_flat_Mixed002 = "), std::string::npos);
  EXPECT_EQ(count(pov, "Mixed001"), 0u);
  EXPECT_EQ(count(pov, "Mixed003"), 0u);
  EXPECT_EQ(count(pov, "texture{ default_flat_Mixed000 }"), 4u);
}

bool isFile(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

TEST_F(PovTest, ObjectsOfOneNameKeepTheirOwnTextureImagesAndPovRayShowsBoth) {
  panel("Panel", -2, 0xE00000);
  panel("Panel", 0.5f, 0x0000E0);
  panel("Lone", -0.75f, 0x00E000);
  renderscene::moveObject(front(), 0, 0, 2);
  renderscene::addLight("l", {0, -8, 1});
  renderscene::addCamera("c", {0, -7, 1.5f}, {0, 0, 1.5f}, 60);
  std::string pov = write("panels.pov", 1);
  ASSERT_FALSE(pov.empty());
  // in list order (the newest object first): a name alone keeps its images' name
  for (const char *image : {"Lone000.bmp", "Panel001000.bmp", "Panel002000.bmp"})
    EXPECT_TRUE(isFile(dir.file(image))) << image;
  EXPECT_EQ(count(pov, "#declare default_flat_Panel001000 = "), 1u);
  EXPECT_EQ(count(pov, "#declare default_flat_Panel002000 = "), 1u);
  testsupport::Image image;
  render(dir.file("panels.pov"), "pov_render_panels.png", image);
  // every panel shows its own colour
  int red = 0, blue = 0, green = 0;
  for (uint32_t p : image.pixels) {
    int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    red += r > 60 && r > 2 * (g + b);
    green += g > 60 && g > 2 * (r + b);
    blue += b > 60 && b > 2 * (r + g);
  }
  EXPECT_GT(red, 200);
  EXPECT_GT(blue, 200);
  EXPECT_GT(green, 200);
}

TEST_F(PovTest, ATextureImageThatCannotBeSavedIsReportedWithTheFileWritten) {
  panel("Panel", 0, 0xE00000);
  renderscene::addCamera("c", {0, -7, 1}, {0, 0, 1}, 60);
  // a folder where the image would go
  ASSERT_EQ(mkdir(dir.file("Panel000.bmp").c_str(), 0755), 0);
  std::string path = dir.file("blocked.pov");
  EXPECT_EQ(modeler3dToPovFile(path.c_str(), 1, camera(), edit3d.materials, edit3d.lights, edit3d.objects),
            XCHG_EXPORT_TEXTURES_MISSING);
  EXPECT_NE(testsupport::readFile(path).find("Panel000.bmp"), std::string::npos);
  // the plain type saves no image
  EXPECT_EQ(modeler3dToPovFile(path.c_str(), 0, camera(), edit3d.materials, edit3d.lights, edit3d.objects),
            XCHG_EXPORT_WRITTEN);
}

TEST_F(PovTest, PovRayRendersBothTypes) {
  buildScene();
  for (int textured = 0; textured < 2; textured++) {
    std::string name = textured ? "mega scene.pov" : "plain scene.pov";
    ASSERT_FALSE(write(name, textured).empty());
    testsupport::Image image;
    render(dir.file(name), textured ? "pov_render_megapov.png" : "pov_render_plain.png", image);
    ASSERT_EQ(image.width, 160);
    EXPECT_GT(renderscene::colourCount(image), 8u) << "a blank picture";
  }
}

TEST_F(PovTest, PovRayReadsIdentifiersMadeFromAwkwardNames) {
  vector3d size = {1, 1, 1};
  const char *names[] = {"box", "1st material", "sphere.finish", "x"};
  std::vector<rawMaterialDef *> materials;
  for (const char *name : names) {
    modelerNewCube(&edit3d, &size, 1, 1, 1, NULL);
    rawMaterialDef *m = rawMaterialDup(&defaultMat);
    gFree(m->name);
    m->name = gStrdup(name);
    addElem(&edit3d.materials, m);
    materials.push_back(m);
    for (int i = 0; i < front()->mesh.nbFaces; i++) front()->mesh.faces[i].material = m;
  }
  renderscene::addCamera("c", {0, -5, 2}, {0, 0, 0}, 45);
  ASSERT_FALSE(write("names.pov", 0).empty());
  testsupport::Image image;
  render(dir.file("names.pov"), "pov_render_names.png", image);
  for (editObj3dDef *o : sceneObjects())
    for (int i = 0; i < o->mesh.nbFaces; i++) o->mesh.faces[i].material = &defaultMat;
  for (rawMaterialDef *m : materials) {
    delElem(&edit3d.materials, m);
    freeRawMaterial(m);
  }
}

}  // namespace
