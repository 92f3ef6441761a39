// The POV-Ray and RenderMan exports in the real program on the port layer, headless: a
// box, a sphere, a capped cylinder and a torus from the Objects menu
// moved apart, a textured mesh object, the new scene's light and camera;
// "Rendering > POV ..." with its file chosen in the selector under a name
// holding blanks, ';' and "$(...)", its Width and Height typed (kept for
// the next opening), then "Render" with each file type, the renderer
// command of the settings run without a shell and given that size. The picture of
// each render (not blank) and of the window are left beside the test
// program, and nothing but the renderer ran. Then the "RIB export" window
// with Alpha ticked and "Render" running a command of the settings that
// marks the file it was given (no RenderMan renderer is packaged); last
// the File menu's DirectX export, read by assimp, and the C export of the
// textured mesh, compiled by gcc.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include <TestKit.h>

#include "csg3d.h"
#include "edit3d.h"
#include "grcombo.h"
#include "livetest.h"
#include "mesh3d_fixture.h"
#include "pov3d.h"
#include "peer.h"
#include "pnm.h"
#include "sourcetree.h"
#include "programtest.h"
#include "programviews.h"
#include "win3d.h"
#include "zkmem.h"

namespace {

using programtest::click;
using programtest::idle;
using programtest::pt;
using programtest::stage;
using programviews::chooseCombo;

// The settings shipped, with a render command that writes a PNG beside the
// scene file and opens no display (POV-Ray wants the file name quoted when
// it holds blanks or ';'); the window gives the size.
std::string settingsWithPovray() {
  std::string rc = programtest::shippedSettings();
  size_t at = rc.find("povCommand s=");
  EXPECT_NE(at, std::string::npos);
  size_t end = rc.find('\n', at);
  rc.replace(at, end - at, "povCommand s= povray +I\\\"%s\\\" -D +FN");
  at = rc.find("ribCommand s=");
  EXPECT_NE(at, std::string::npos);
  end = rc.find('\n', at);
  rc.replace(at, end - at, "ribCommand s= touch %s.rendered");
  return rc;
}

// Edit > Move ...: dx typed, then Ok.
void moveBy(BWindow *main, const char *dx) {
  programtest::chooseMenu(main, &win3d.editMenu, 2);
  BWindow *dialog = livetest::dialog("Translate parameters");
  ASSERT_NE(dialog, nullptr);
  click(dialog, pt(280, 17));
  programtest::backspaces(dialog, 3);
  programtest::type(dialog, dx);
  click(dialog, pt(150, 117));
  idle();
}

// Objects > Base Objects > entry n (0 box, 1 cylinder, 2 sphere, 5 torus).
void addBase(BWindow *main, int n) {
  programtest::chooseMenu(main, &win3d.objectsMenu, 0, &win3d.baseObjectsMenu, n);
  idle();
}

// A 2 x 1 row of quads of side 30 with one 16 x 16 checker map, in the
// scene as an edited mesh; done while the program waits for input.
void addTexturedMesh() {
  idle();
  obj3dDef *mesh = meshOf({{-30, -60, 0}, {0, -60, 0}, {30, -60, 0}, {-30, -30, 0}, {0, -30, 0}, {30, -30, 0}},
                          {{0, 1, 4, 3}, {1, 2, 5, 4}});
  rasterDef *checker = newRaster(16, 16, 0xFFFFFF);
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 16; x++)
      if ((x / 4 + y / 4) % 2) checker->pixels[y * 16 + x] = 0xC02020;
  mesh->nbTextures = 1;
  mesh->textures = (midmapDef **)gMalloc((int)sizeof(midmapDef *));
  mesh->textures[0] = newMidmap(checker, MIDMAP_RASTER);
  freeRaster(checker);
  const texturePosDef corners[4] = {{0, 15}, {15, 15}, {15, 0}, {0, 0}};
  for (int f = 0; f < 2; f++) {
    face3dDef *face = &mesh->faces[f];
    face->texture = 0;
    face->texturePos = (texturePosDef *)gMalloc(4 * (int)sizeof(texturePosDef));
    for (int k = 0; k < 4; k++) face->texturePos[k] = corners[k];
  }
  initSegObj3d(mesh, NULL);
  modelerNewObj3d(&edit3d, CSG_MESH, "Textured Mesh", mesh);
}

size_t colourCount(const testsupport::Image &image) {
  std::vector<uint32_t> p = image.pixels;
  std::sort(p.begin(), p.end());
  return size_t(std::unique(p.begin(), p.end()) - p.begin());
}

}  // namespace

TEST(RenderProgram, PovAndRibWindowsWriteTheSceneAndRenderItWithoutAShell) {
  REQUIRE_TOOL("povray", "povray");
  programtest::ProgramRun run(settingsWithPovray());
  BWindow *w = run.window;
  ASSERT_NE(w, nullptr);
  programtest::Steps steps("render_program");

  addBase(w, 0);
  moveBy(w, "-60");
  addBase(w, 2);
  addBase(w, 1);
  moveBy(w, "60");
  addBase(w, 5);
  moveBy(w, "0");
  addTexturedMesh();
  ASSERT_EQ(nbElem(edit3d.objects), 5);
  ASSERT_EQ(nbElem(edit3d.cameras), 1);
  ASSERT_EQ(nbElem(edit3d.lights), 1);
  editObj3dDef *cylinder = (editObj3dDef *)getNthElem(&edit3d.objects, 2);
  ASSERT_EQ(cylinder->csg3d.id, CSG_CYLINDER);
  EXPECT_EQ(cylinder->csg3d.intParams[2], 1) << "the cylinder is capped";
  EXPECT_EQ(cylinder->csg3d.intParams[3], 1);
  stage(w, "scene");

  const std::string name = "my scene; $(touch ran)";
  // the selector starts in a folder of the run's (the installation's)
  std::string pov, png;
  auto find = [&] {
    for (const testsupport::TempDir *dir : {&run.work, &run.install})
      if (access(dir->file(name + ".pov").c_str(), F_OK) == 0) {
        pov = dir->file(name + ".pov");
        png = dir->file(name + ".png");
      }
  };
  for (int type = 0; type < 2; type++) {
    programtest::chooseMenu(w, &win3d.renderingMenu, 1);
    BWindow *dialog = livetest::dialog("POV");
    ASSERT_NE(dialog, nullptr);
    if (type == 0) {
      click(dialog, pt(270, 147));  // the file button
      BWindow *save = livetest::dialog("Save...");
      ASSERT_NE(save, nullptr);
      click(save, pt(260, 32));
      programtest::backspaces(save, 40);
      programtest::type(save, name.c_str());
      idle();
      click(save, pt(320, 35));  // Ok
      idle();
      // a small picture: the end of each size field, its text cleared
      for (const auto &field : {std::make_pair(pt(85, 47), "160"), std::make_pair(pt(85, 92), "120")}) {
        click(dialog, field.first);
        programtest::backspaces(dialog, 6);
        programtest::type(dialog, field.second);
      }
      idle();
    } else {
      comboDef *typeCombo = povWinTypeChooser();
      chooseCombo(dialog, typeCombo, 1);
      EXPECT_EQ(typeCombo->current, 1);
    }
    stage(dialog, type ? "pov_window_megapov" : "pov_window");
    if (!png.empty()) unlink(png.c_str());
    click(dialog, pt(225, 180));  // Render
    idle();
    find();
    EXPECT_EQ(test_kit::FindWindow("POV"), nullptr) << "the window closes after the render";
    std::string scene = testsupport::readFile(pov);
    ASSERT_FALSE(scene.empty()) << pov;
    EXPECT_EQ(scene.find("box {"), scene.rfind("box {"));
    EXPECT_NE(scene.find("sphere {"), std::string::npos);
    EXPECT_NE(scene.find("cylinder {"), std::string::npos);
    EXPECT_NE(scene.find("torus {"), std::string::npos);
    EXPECT_NE(scene.find(type ? "Textured_Mesh textured part" : "mesh {  // Textured_Mesh\n"), std::string::npos);
    // kept for a person, and judged
    std::string kept = testsupport::besideProgram(type ? "render_program_megapov.png" : "render_program_pov.png");
    ASSERT_EQ(testsupport::run(testsupport::imageMagick() + " " + testsupport::shellQuote(png) + " " +
                               testsupport::shellQuote(kept)),
              0)
        << "no picture rendered at " << png;
    printf("picture: %s\n", kept.c_str());
    testsupport::Image image;
    ASSERT_EQ(testsupport::run(testsupport::imageMagick() + " " + testsupport::shellQuote(png) + " " +
                               testsupport::shellQuote(run.work.file("render.ppm"))),
              0);
    ASSERT_TRUE(testsupport::readPnm(run.work.file("render.ppm"), image));
    EXPECT_EQ(image.width, 160);
    EXPECT_EQ(image.height, 120);
    EXPECT_GT(colourCount(image), 8u) << "a blank picture";
    EXPECT_NE(access(run.work.file("ran").c_str(), F_OK), 0) << "a shell ran the file name";
    EXPECT_NE(access(run.install.file("ran").c_str(), F_OK), 0) << "a shell ran the file name";
  }
  EXPECT_EQ(access((pov.substr(0, pov.rfind('/') + 1) + "Textured_Mesh000.bmp").c_str(), F_OK), 0);

  // Ok writes the scene to the path the window keeps, and closes it.
  ASSERT_EQ(unlink(pov.c_str()), 0);
  programtest::chooseMenu(w, &win3d.renderingMenu, 1);
  BWindow *again = livetest::dialog("POV");
  ASSERT_NE(again, nullptr);
  click(again, pt(45, 180));  // Ok
  idle();
  if (test_kit::FindWindow("POV") != nullptr) {
    ADD_FAILURE() << "Ok closes the window";
    click(again, pt(135, 180));  // Cancel, so that the program can end
    idle();
  }
  EXPECT_NE(testsupport::readFile(pov).find("camera {"), std::string::npos) << "Ok wrote no scene";

  // --- RIB ---
  programtest::chooseMenu(w, &win3d.renderingMenu, 2);
  BWindow *rib = livetest::dialog("RIB export");
  ASSERT_NE(rib, nullptr);
  click(rib, pt(270, 177));  // the file button
  BWindow *save = livetest::dialog("Save...");
  ASSERT_NE(save, nullptr);
  click(save, pt(260, 32));
  programtest::backspaces(save, 40);
  programtest::type(save, name.c_str());
  idle();
  click(save, pt(320, 35));  // Ok
  idle();
  click(rib, pt(26, 114));  // Alpha
  stage(rib, "rib_window");
  click(rib, pt(225, 230));  // Render
  idle();
  EXPECT_EQ(test_kit::FindWindow("RIB export"), nullptr);
  std::string folder = pov.substr(0, pov.rfind('/') + 1);
  std::string ribText = testsupport::readFile(folder + name + ".rib");
  EXPECT_NE(ribText.find("Display \"" + folder + name + ".tiff\" \"file\" \"rgba\"\n"), std::string::npos) << ribText;
  EXPECT_NE(ribText.find("WorldEnd\nFrameEnd\n"), std::string::npos);
  EXPECT_EQ(access((folder + name + ".rib.rendered").c_str(), F_OK), 0) << "the command did not run on the file";
  EXPECT_NE(access(run.work.file("ran").c_str(), F_OK), 0) << "a shell ran the file name";
  EXPECT_NE(access(run.install.file("ran").c_str(), F_OK), 0) << "a shell ran the file name";
  // Ok writes the scene to the path the window keeps, and closes it.
  ASSERT_EQ(unlink((folder + name + ".rib").c_str()), 0);
  programtest::chooseMenu(w, &win3d.renderingMenu, 2);
  rib = livetest::dialog("RIB export");
  ASSERT_NE(rib, nullptr);
  click(rib, pt(45, 230));  // Ok
  idle();
  if (test_kit::FindWindow("RIB export") != nullptr) {
    ADD_FAILURE() << "Ok closes the window";
    click(rib, pt(135, 230));  // Cancel, so that the program can end
    idle();
  }
  EXPECT_NE(testsupport::readFile(folder + name + ".rib").find("WorldEnd"), std::string::npos) << "Ok wrote no scene";

  // --- File > Export: DirectX of the scene, C of the selected textured mesh ---
  const struct {
    int item;
    const char *file;
  } exports[] = {{1, "scene x"}, {4, "textured"}};
  for (const auto &e : exports) {
    programtest::chooseMenu(w, &win3d.fileMenu, 7, &win3d.exportMenu, e.item);
    BWindow *chooser = livetest::dialog("Save...");
    ASSERT_NE(chooser, nullptr);
    click(chooser, pt(260, 32));
    programtest::backspaces(chooser, 40);
    programtest::type(chooser, e.file);
    idle();
    click(chooser, pt(320, 35));  // Ok
    idle();
    if (e.item == 4) {
      BWindow *prefix = livetest::dialog("Object prefix");
      ASSERT_NE(prefix, nullptr);
      stage(prefix, "c_prefix");
      click(prefix, pt(150, 80));  // Ok: the object's name
      idle();
    }
  }
  std::string x;
  for (const testsupport::TempDir *dir : {&run.work, &run.install})
    if (access(dir->file("scene x").c_str(), F_OK) == 0) x = dir->file("scene x");
  ASSERT_FALSE(x.empty()) << "no DirectX file";
  int status = -1;
  std::string info = testsupport::runOutput("assimp info " + testsupport::shellQuote(x) + " --raw 2>&1", &status);
  EXPECT_EQ(status, 0) << info;
  EXPECT_NE(info.find("'tx_X_default_flat0.bmp'"), std::string::npos) << info;
  std::string c = x.substr(0, x.rfind('/') + 1) + "textured";
  std::string source = testsupport::readFile(c);
  EXPECT_NE(source.find("obj3dDef Textured_MeshObj =\n{\n  6, Textured_MeshVertices, \n"), std::string::npos) << source;
  std::string modeller = testsupport::sourcePath("modeller");
  std::string log = run.work.file("gcc.log");
  EXPECT_EQ(
      testsupport::run("gcc -x c -std=c99 -Wall -Werror -c -I" + testsupport::shellQuote(modeller + "/object3d") +
                       " -I" + testsupport::shellQuote(modeller + "/foundation") + " " + testsupport::shellQuote(c) +
                       " -o " + testsupport::shellQuote(c + ".o") + " 2>" + testsupport::shellQuote(log)),
      0)
      << testsupport::readFile(log);
  programtest::quit(w);
  EXPECT_EQ(run.program.get(), 0);
}
