// The statistics and raster windows through the real port layer, headless:
// the counts of a two-object scene, choosing the second object, renaming it
// and showing its construction history in the tree window; the raster
// window saving its image as TGA (read back by ImageMagick) and making the
// scene icon; pictures saved beside the test for people to look at.
#include <gtest/gtest.h>
#include <unistd.h>

#include <Keymap.h>
#include <TestKit.h>
#include <Window.h>

#include <string>

#include "3dprim.h"
#include "cmdwinlive.h"
#include "grbutton.h"
#include "csg3d.h"
#include "livetest.h"
#include "peer.h"
#include "porttest.h"
#include "statwin.h"
#include "tempdir.h"
#include "zkmem.h"

using namespace livetest;

namespace {

// The middle of the statistics list's row.
BPoint listRow(int row) { return BPoint(220, 30 + 3 + row * lineHeight + lineHeight / 2); }

TEST(StatisticsLive, CountsRenameAndHistoryOfTheChosenObject) {
  LiveScene scene;
  vector3d size = {2, 2, 2};
  // listed newest first: "Mesh 001" (made from a box), then "Box 000"
  editObj3dDef *box = modelerNewObj3d(&edit3d, 1, "Box 000", build3dCube(&size, 1, 1, 1));
  editObj3dDef *mesh = modelerNewObj3d(&edit3d, 128, "Mesh 001", build3dCube(&size, 2, 2, 2));
  csg3dDef *source = (csg3dDef *)gMalloc(sizeof(csg3dDef));
  *source = csg3dDef();
  csg3dInit(source, 1, "Box 002");
  csg3dAddHistory(&mesh->csg3d, source);

  test_kit::Capture first, second, tree;
  porttest::runPort([&] { stat3dWinOpen(edit3d.objects); },
                    [&] {
                      BWindow *w = dialog("3dedit Statistics");
                      ASSERT_NE(w, nullptr);
                      first = shown(w);
                      savePicture(w, "statistics.png");
                      clickAt(w, listRow(1));  // "Box 000"
                      second = shown(w);
                      clickAt(w, BPoint(195, 240));  // "Name..."
                      BWindow *ask = dialog("Object Name");
                      ASSERT_NE(ask, nullptr);
                      test_kit::TypeKey(ask, server::kRawEnd);  // keep the name, add to it
                      test_kit::TypeText(ask, " renamed");
                      test_kit::TypeKey(ask, server::kRawEnter);
                      w = dialog("3dedit Statistics");
                      clickAt(w, listRow(0));        // "Mesh 001"
                      clickAt(w, BPoint(275, 240));  // "csg..."
                      BWindow *t = dialog("Tree Draw");
                      ASSERT_NE(t, nullptr);
                      tree = shown(t);
                      savePicture(t, "statistics_history.png");
                      clickAt(t, BPoint(45, 130));  // "Close"
                      w = dialog("3dedit Statistics");
                      savePicture(w, "statistics_renamed.png");
                      clickAt(w, BPoint(45, 280));  // "Ok"
                    });
  EXPECT_STREQ(box->csg3d.name, "Box 000 renamed");
  EXPECT_STREQ(mesh->csg3d.name, "Mesh 001");
  ASSERT_GE(first.width, 700);
  ASSERT_GE(first.height, 300);
  // choosing another object changes the object frame's fields and texts,
  // never the scene frame
  EXPECT_GT(changedIn(first, second, 401, 50, 689, 259), 0);
  EXPECT_EQ(changedIn(first, second, 11, 30, 139, 259), 0);
  // every field is labelled: black text in each label's row
  const struct {
    int x, y;
  } labels[] = {{20, 40}, {20, 95}, {20, 150}, {20, 205}, {410, 40}, {410, 95}, {410, 150}, {160, 10}};
  for (const auto &l : labels) EXPECT_GT(countIn(first, l.x, l.y, l.x + 100, l.y + 13, 0), 10) << l.x << "," << l.y;
  // the tree window draws two boxes (fill 215) joined by a line
  EXPECT_GT(countIn(tree, 100, 10, 699, 409, cube(215)), 200);
}

TEST(StatisticsLive, AnEmptyListShowsZerosAndItsButtonsDoNothing) {
  LiveScene scene;
  test_kit::Capture shot;
  porttest::runPort([&] { stat3dWinOpen(nullptr); },
                    [&] {
                      BWindow *w = dialog("3dedit Statistics");
                      ASSERT_NE(w, nullptr);
                      clickAt(w, BPoint(195, 240));  // "Name...": no object, no question
                      clickAt(w, BPoint(275, 240));  // "csg...": nothing either
                      shot = shown(w);
                      EXPECT_EQ(test_kit::FindWindow("Object Name", 0), nullptr);
                      clickAt(w, BPoint(45, 280));
                    });
  EXPECT_GE(shot.width, 700);
}

struct KeepCwd {
  char start[4096];
  KeepCwd() { EXPECT_NE(getcwd(start, sizeof start), nullptr); }
  ~KeepCwd() { EXPECT_EQ(chdir(start), 0); }
};

TEST(RasterLive, SavesTheImageAsTgaAndMakesTheSceneIcon) {
  REQUIRE_TOOL("identify", "imagemagick");
  LiveScene scene;
  KeepCwd keep;
  testsupport::TempDir dir;
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  rasterDef *raster = newRaster(200, 100, 0x3060C0);
  for (int x = 0; x < 100; x++) raster->pixels[50 * 200 + x] = 0xFF0000;
  test_kit::Capture shot;
  porttest::runPort([&] { rstWinOpen(raster); },
                    [&] {
                      BWindow *w = dialog("Raster");
                      ASSERT_NE(w, nullptr);
                      shot = shown(w);
                      savePicture(w, "raster.png");
                      clickAt(w, BPoint(65, 50));  // "Set scene icon"
                      clickAt(w, BPoint(65, 20));  // "Save ..."
                      BWindow *save = dialog("Save...");
                      ASSERT_NE(save, nullptr);
                      clickAt(save, BPoint(260, 32));  // the name field
                      test_kit::TypeText(save, "trace.tga");
                      EXPECT_TRUE(test_kit::WaitUntilIdle());
                      clickAt(save, BPoint(320, 35));  // "Ok"
                      w = dialog("Raster");
                      clickAt(w, BPoint(65, 100));  // "Ok" at 120 - 30
                    });
  // the window: 130 + 200 + 10 wide, 100 + 20 high, the image at (130, 10)
  ASSERT_GE(shot.width, 340);
  ASSERT_GE(shot.height, 120);
  EXPECT_EQ(at(shot, 130 + 150, 10 + 20), 0x3060C0u);
  EXPECT_EQ(at(shot, 130 + 10, 10 + 50), 0xFF0000u);
  ASSERT_NE(edit3d.icon, nullptr);
  EXPECT_EQ(edit3d.icon->width, 100);
  EXPECT_EQ(edit3d.icon->height, 50);
  std::string tga = testsupport::shellQuote(dir.file("trace.tga"));
  std::string described = testsupport::runOutput("identify -format '%m %w %h' " + tga);
  EXPECT_EQ(described, "TGA 200 100");
  std::string pixel = testsupport::runOutput(testsupport::imageMagick() + " " + tga +
                                             " -format '%[hex:p{10,50}] %[hex:p{150,20}]' info:");
  EXPECT_EQ(pixel, "FF0000 3060C0");
  freeRaster(raster);
}

// The raster window is 20 higher than its image, at least 70, and 140
// wider, with "Ok" (120 wide, at x 5) 30 above its bottom.
TEST(RasterLive, TheWindowFollowsTheImagesHeight) {
  LiveScene scene;
  const struct {
    int height, windowHeight, okY;
  } cases[] = {{40, 70, 40}, {49, 70, 40}, {50, 70, 40}, {51, 71, 41}, {300, 320, 290}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.height);
    rasterDef *raster = newRaster(60, c.height, 0x3060C0);
    int windowHeight = 0, windowWidth = 0, okY = -1, okX = -1, okWidth = 0;
    porttest::runPort([&] { rstWinOpen(raster); },
                      [&] {
                        BWindow *w = dialog("Raster");
                        ASSERT_NE(w, nullptr);
                        for (listDef *l = grWindowList; l; l = l->next) {
                          const grWindowDef *window = (const grWindowDef *)l->element;
                          for (listDef *o = window->objects; o; o = o->next) {
                            const grObjDef *g = (const grObjDef *)o->element;
                            if (g->type != grButton || strcmp(((const buttonDef *)g)->text, "Ok") != 0) continue;
                            okX = g->x;
                            okY = g->y;
                            okWidth = g->width;
                            windowWidth = window->initWidth;
                            windowHeight = window->initHeight;
                          }
                        }
                        clickAt(w, BPoint(65, okY + 10));  // "Ok"
                      });
    EXPECT_EQ(windowHeight, c.windowHeight);
    EXPECT_EQ(windowWidth, 130 + 60 + 10);
    EXPECT_EQ(okY, c.okY);
    EXPECT_EQ(okX, 5);
    EXPECT_EQ(okWidth, 120);
    freeRaster(raster);
  }
}

TEST(RasterLive, IconSizesKeepTheAspect) {
  struct Case {
    int width, height, iconWidth, iconHeight;
  } cases[] = {{200, 100, 100, 50}, {100, 300, 33, 100}, {100, 100, 100, 100}, {1000, 1, 100, 1}, {7, 3, 100, 42}};
  for (const Case &c : cases) {
    int w = 0, h = 0;
    rstIconSize(c.width, c.height, &w, &h);
    EXPECT_EQ(w, c.iconWidth) << c.width << " x " << c.height;
    EXPECT_EQ(h, c.iconHeight) << c.width << " x " << c.height;
  }
}

TEST(TextureMapping, PolygonsAreDrawnWrappedIntoTheTextureInYellow) {
  // a 16 x 16 texture; one textured triangle reaching outside it, one face
  // without texture that is skipped
  midmapDef texture = {};
  texture.width = texture.height = 16;
  obj3dDef mesh = {};
  face3dDef faces[2] = {};
  int corners[3] = {0, 1, 2};
  texturePosDef positions[3] = {{2, 2}, {-6, 2}, {2, 20}};  // -6 wraps to 10, 20 to 4
  faces[0].nbPoints = 3;
  faces[0].points = corners;
  faces[0].texture = 0;
  faces[0].texturePos = positions;
  faces[1].nbPoints = 3;
  faces[1].points = corners;
  faces[1].texture = -1;
  mesh.nbFaces = 2;
  mesh.faces = faces;
  int indexes[2] = {0, 1};
  listDef *list = nullptr;
  addElemAtEnd(&list, &indexes[0]);
  addElemAtEnd(&list, &indexes[1]);
  textureMappingDef mapping = {&mesh, &texture, 0, 1, list};
  rasterDef *raster = newRaster(16, 16, 0);
  textureMappingDrawOnRaster(&mapping, raster);
  auto px = [&](int x, int y) { return raster->pixels[y * 16 + x]; };
  EXPECT_EQ(px(2, 2), 0xFFFF00);
  EXPECT_EQ(px(10, 2), 0xFFFF00);  // the wrapped second corner
  EXPECT_EQ(px(2, 4), 0xFFFF00);   // the wrapped third corner
  EXPECT_EQ(px(6, 2), 0xFFFF00);   // on the first edge
  EXPECT_EQ(px(15, 15), 0);
  // no mapping draws nothing, and no raster is drawn into by none
  textureMappingDrawOnRaster(nullptr, raster);
  textureMappingDrawOnRaster(&mapping, nullptr);
  EXPECT_EQ(px(15, 15), 0);
  freeRaster(raster);
  freeList(&list);
}

}  // namespace
