// The view popup and its "From ..." submenu (items, marks, choices, every
// listed camera and spot light working, the 64 slots), the scene icon, the
// "View Config." window's zoom, placement and filters (ImageMagick judges
// the convolutions), and an undo letting the current tool clean up first.
#include <stdlib.h>

#include <fstream>

#include "peer.h"
#include "undo3d.h"
#include "viewtest.h"

class ViewPopups : public PopupTest<ViewTest> {
 protected:
  modelerCameraDef *addCamera(const char *name, vector3d at, vector3d dir) {
    modelerCameraDef *camera = newModelerCamera();
    camera->name = gStrdup(name);
    camera->cameraDef.position.local = at;
    camera->cameraDef.direction.local = dir;
    addElem(&edit3d.cameras, camera);
    return camera;
  }
  modelerLightDef *addLight(const char *name, int spot, vector3d at, vector3d dir) {
    modelerLightDef *light = newModelerLight();
    light->name = gStrdup(name);
    light->lightDef.spot = spot;
    light->lightDef.position.local = at;
    light->lightDef.direction.local = dir;
    addElem(&edit3d.lights, light);
    return light;
  }
};

TEST_F(ViewPopups, TheViewPopupMarksTheDrawTypeAndTicksItsFlags) {
  popupMenuDef *popup = ed3ddrawViewPopup(&view_);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(texts(popup), (std::vector<std::string>{"From ...", "-", "View toolbox ...", "-", "wire, all",
                                                    "wire, visible", "wire hidden", "flat shaded", "textured",
                                                    "cartoon", "-", "Perspective view", "Light from view point"}));
  EXPECT_EQ(popup->items[4].kind, MENU_ITEM_MARKED);
  EXPECT_EQ(popup->items[5].kind, MENU_ITEM_NORMAL);
  EXPECT_EQ(popup->items[11].kind, MENU_ITEM_NORMAL) << "iso: no tick";
  EXPECT_EQ(popup->items[12].kind, MENU_ITEM_CHECKED);
  EXPECT_EQ(popup->items[0].subMenu, ed3ddrawViewSettingPopup(&view_));
  choose(popup, 7);
  EXPECT_EQ(draw_->drawType, ED3D_FLAT);
  choose(popup, 11);
  EXPECT_EQ(draw_->isoView, 0);
  choose(popup, 12);
  EXPECT_EQ(draw_->lightAtUser, 0);
  EXPECT_EQ(ed3ddrawViewPopup(&view_)->items[12].kind, MENU_ITEM_NORMAL);
  // A flat view with a rendered picture offers the scene icon.
  if (draw_->raster) freeRaster(draw_->raster);
  draw_->raster = newRaster(300, 200, 0x102030);
  popup = ed3ddrawViewPopup(&view_);
  ASSERT_EQ(popup->nbItems, 15);
  EXPECT_STREQ(popup->items[14].text, "Set as scene icon");
  EXPECT_EQ(popup->items[11].kind, MENU_ITEM_CHECKED);
  // The icon is 100 pixels on its longer side, the other in proportion,
  // truncated, but at least 1.
  const struct {
    int width, height, iconWidth, iconHeight;
  } sizes[] = {{300, 200, 100, 66}, {200, 300, 66, 100}, {250, 250, 100, 100}, {301, 300, 100, 99},
               {1000, 4, 100, 1},   {4, 1000, 1, 100},   {1, 1, 100, 100}};
  for (const auto &c : sizes) {
    freeRaster(draw_->raster);
    draw_->raster = newRaster(c.width, c.height, 0x102030);
    EXPECT_EQ(choose(ed3ddrawViewPopup(&view_), 14), 1);
    ASSERT_NE(edit3d.icon, nullptr);
    EXPECT_EQ(edit3d.icon->width, c.iconWidth) << c.width << " x " << c.height;
    EXPECT_EQ(edit3d.icon->height, c.iconHeight) << c.width << " x " << c.height;
  }
  // A picture of no width or no height (none is drawn so) leaves the icon
  // as it was.
  rasterDef *icon = edit3d.icon;
  for (int *side : {&draw_->raster->width, &draw_->raster->height}) {
    *side = 0;
    EXPECT_EQ(choose(ed3ddrawViewPopup(&view_), 14), 1);
    EXPECT_EQ(edit3d.icon, icon);
    EXPECT_EQ(edit3d.icon->width, 100) << "the icon of the 1 x 1 picture";
    EXPECT_EQ(edit3d.icon->height, 100);
    *side = 1;
  }
  // Only "flat shaded" and "textured" offer it.
  for (int type = 0; type < ED3D_NB_DRAW_TYPES; type++) {
    draw_->drawType = type;
    EXPECT_EQ(ed3ddrawViewPopup(&view_)->nbItems, type == ED3D_FLAT || type == ED3D_PHONG ? 15 : 13) << type;
  }
  draw_->drawType = ED3D_FLAT;
  // Without a picture (8-bit drawing) the item is left out; chosen from a
  // popup built before the picture went, it keeps the icon.
  popup = ed3ddrawViewPopup(&view_);
  icon = edit3d.icon;
  freeRaster(draw_->raster);
  draw_->raster = nullptr;
  EXPECT_EQ(choose(popup, 14), 1);
  EXPECT_EQ(edit3d.icon, icon);
  EXPECT_EQ(ed3ddrawViewPopup(&view_)->nbItems, 13);
}

TEST_F(ViewPopups, AnUnregisteredWindowOpensNoPopup) {
  delElem(&grWindowList, &window_);
  EXPECT_EQ(ed3ddrawViewPopup(&view_), nullptr);
  EXPECT_EQ(ed3ddrawObjDefaultPopup(&view_, 10, 10), 0);
  addElem(&grWindowList, &window_);
  EXPECT_EQ(ed3ddrawObjDefaultPopup(&view_, 10, 10), 1);
  EXPECT_EQ(window_.popup, (popupMenuDef *)ed3ddrawViewPopup(&view_));
  window_.popup = nullptr;
}

TEST_F(ViewPopups, AxisViewsAreIsoWireViewsFrom150) {
  const struct {
    int item;
    float rows[3][4];
  } cases[] = {{0, {{0, 1, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 150}}}, {1, {{0, -1, 0, 0}, {0, 0, 1, 0}, {-1, 0, 0, 150}}},
               {2, {{0, 0, 1, 0}, {1, 0, 0, 0}, {0, 1, 0, 150}}}, {3, {{0, 0, -1, 0}, {1, 0, 0, 0}, {0, -1, 0, 150}}},
               {4, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 150}}}, {5, {{-1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, 150}}}};
  for (const auto &c : cases) {
    draw_->drawType = ED3D_PHONG;
    draw_->isoView = 0;
    draw_->lightAtUser = 1;
    popupMenuDef *from = ed3ddrawViewSettingPopup(&view_);
    choose(from, c.item);
    EXPECT_EQ(memcmp(draw_->worldToView.m, c.rows, sizeof c.rows), 0) << c.item;
    EXPECT_EQ(draw_->drawType, ED3D_WIRE_ALL);
    EXPECT_EQ(draw_->isoView, 1);
    EXPECT_EQ(draw_->lightAtUser, 0);
  }
}

TEST_F(ViewPopups, EveryListedCameraAndSpotLightWorks) {
  for (int i = 0; i < 12; i++) addCamera(("Camera" + std::to_string(i)).c_str(), {float(i), 0, -50}, {0, 0, 1});
  addLight("lamp", 0, {0, 0, 0}, {0, 0, 1});
  // Point lights only: no light entries and no second separator.
  popupMenuDef *from = ed3ddrawViewSettingPopup(&view_);
  EXPECT_EQ(from->nbItems, 10 + 12);
  addLight("spot", 1, {5, 6, 7}, {0, 0, 2});
  from = ed3ddrawViewSettingPopup(&view_);
  ASSERT_EQ(from->nbItems, 10 + 12 + 2);
  EXPECT_EQ(from->items[22].text, nullptr);
  EXPECT_STREQ(from->items[23].text, "spot");
  // The twelfth camera (the list's first, "Camera11") at index 10 + 0.
  EXPECT_STREQ(from->items[10].text, "Camera11");
  choose(from, 10);
  EXPECT_EQ(pixelOf({11, 0, 0}).first, 200) << "the view looks from the eleventh and later cameras too";
  choose(from, 23);
  EXPECT_FLOAT_EQ(draw_->worldToView.m[2][2], 1);
  EXPECT_FLOAT_EQ(draw_->worldToView.m[2][3], -7);
  // A camera deleted after the menu was built is not used.
  modelerCameraDef *gone = (modelerCameraDef *)edit3d.cameras->element;
  from = ed3ddrawViewSettingPopup(&view_);
  delElem(&edit3d.cameras, gone);
  freeModelerCamera(gone);
  matrix3d before = draw_->worldToView;
  choose(from, 10);
  EXPECT_EQ(memcmp(&before, &draw_->worldToView, sizeof before), 0);
}

TEST_F(ViewPopups, TheFromMenuStopsAt64Items) {
  // Two spot lights after the ten fixed items and the cameras: one
  // separator before them, and only while a light entry fits after it.
  addLight("spot a", 1, {0, 0, 0}, {0, 0, 1});
  addLight("spot b", 1, {0, 0, 0}, {0, 0, 1});
  const struct {
    int cameras, items, lights;
  } cases[] = {{0, 13, 2}, {51, 64, 2}, {52, 64, 1}, {53, 63, 0}, {54, 64, 0}, {70, 64, 0}};
  int added = 0;
  for (const auto &c : cases) {
    for (; added < c.cameras; added++) addCamera("C", {0, 0, 0}, {0, 0, 1});
    popupMenuDef *from = ed3ddrawViewSettingPopup(&view_);
    EXPECT_EQ(from->nbItems, c.items) << c.cameras;
    int separators = 0, lights = 0;
    for (int i = 10 + c.cameras; i < from->nbItems; i++) {
      separators += from->items[i].text == nullptr;
      lights += from->items[i].text != nullptr && strncmp(from->items[i].text, "spot", 4) == 0;
    }
    EXPECT_EQ(separators, c.lights > 0 ? 1 : 0) << c.cameras;
    EXPECT_EQ(lights, c.lights) << c.cameras;
  }
}

TEST_F(ViewPopups, TheConfigurationZoomListShowsCustomValues) {
  draw_->zoom = 1.5f;
  ed3ddrawCfgWinBuild(&view_);
  EXPECT_STREQ(ed3ddrawCfgZoomText(), "1.5");
  const struct {
    int entry;
    float zoom;
  } entries[] = {{0, 8}, {7, 1}, {9, 0.5f}, {11, 0.1f}};
  for (const auto &e : entries) {
    EXPECT_EQ(ed3ddrawCfgChooseZoom(e.entry), 1);
    EXPECT_FLOAT_EQ(draw_->zoom, e.zoom) << e.entry;
  }
  draw_->zoom = 2;
  ed3ddrawCfgWinBuild(&view_);
  EXPECT_STREQ(ed3ddrawCfgZoomText(), "2");
  // A zoom of the list, the first or the last, leaves the custom entry's
  // text as it was.
  for (float listed : {8.0f, 2.0f, 0.1f}) {
    draw_->zoom = listed;
    ed3ddrawCfgWinBuild(&view_);
    ed3ddrawCfgChooseZoom(12);
    EXPECT_FLOAT_EQ(draw_->zoom, 1.5f) << listed;
  }
  // A view of zoom 0 shows "0" there, which chosen is no zoom and gives 1.
  draw_->zoom = 0;
  ed3ddrawCfgWinBuild(&view_);
  EXPECT_STREQ(ed3ddrawCfgZoomText(), "0");
  ed3ddrawCfgChooseZoom(12);
  EXPECT_FLOAT_EQ(draw_->zoom, 1);
}

TEST_F(ViewPopups, PlacementAnglesComeIntoZeroTo360) {
  draw_->backImage.raster = newRaster(8, 6, 0x336699);
  ed3ddrawCfgWinBuild(&view_);
  const int cases[][2] = {{370, 10},  {-30, 330}, {725, 5},  {360, 360}, {361, 1},
                          {720, 360}, {0, 0},     {-360, 0}, {-1, 359},  {-370, 350}};
  for (const auto &c : cases) {
    ed3ddrawCfgPlace(3, -4, 2, 0.0001f, c[0]);
    EXPECT_EQ(draw_->backImage.angle, c[1]) << c[0];
  }
  EXPECT_EQ(draw_->backImage.x, 3);
  EXPECT_EQ(draw_->backImage.y, -4);
  EXPECT_FLOAT_EQ(draw_->backImage.scaleY, 0.001f);
  ASSERT_NE(draw_->backRaster, nullptr);
  EXPECT_EQ(draw_->backRaster->width, 16) << "360 turns by nothing";
  // Without an image the placement does nothing.
  freeRaster(draw_->backImage.raster);
  draw_->backImage.raster = nullptr;
  freeRaster(draw_->backRaster);
  draw_->backRaster = nullptr;
  EXPECT_EQ(ed3ddrawCfgPlace(1, 1, 1, 1, 0), 1);
  EXPECT_EQ(draw_->backRaster, nullptr);
  EXPECT_EQ(draw_->backImage.x, 3);
}

// A small picture with varied pixels.
static rasterDef *testPicture() {
  rasterDef *r = newRaster(9, 7, 0);
  for (int y = 0; y < 7; y++)
    for (int x = 0; x < 9; x++)
      r->pixels[y * 9 + x] = ((x * 29) & 255) << 16 | ((y * 37) & 255) << 8 | ((x * y * 11) & 255);
  return r;
}

TEST_F(ViewPopups, InvertingTwiceRestoresThePicture) {
  rasterDef *picture = testPicture();
  draw_->backImage.raster = dupRaster(picture);
  ed3ddrawCfgWinBuild(&view_);
  ed3ddrawCfgChooseFilter(11);
  for (int i : {0, 5, 9 * 7 - 1}) EXPECT_EQ(draw_->backImage.raster->pixels[i], 0xFFFFFF - picture->pixels[i]) << i;
  ed3ddrawCfgChooseFilter(11);
  EXPECT_EQ(memcmp(draw_->backImage.raster->pixels, picture->pixels, 9 * 7 * sizeof(int)), 0);
  // The empty entry filters nothing, and without a picture no entry does.
  rasterDef *kept = draw_->backImage.raster;
  EXPECT_EQ(ed3ddrawCfgChooseFilter(0), 1);
  EXPECT_EQ(draw_->backImage.raster, kept);
  EXPECT_EQ(memcmp(kept->pixels, picture->pixels, 9 * 7 * sizeof(int)), 0);
  freeRaster(draw_->backImage.raster);
  draw_->backImage.raster = nullptr;
  EXPECT_EQ(ed3ddrawCfgChooseFilter(1), 1);
  EXPECT_EQ(draw_->backImage.raster, nullptr);
  freeRaster(picture);
}

TEST_F(ViewPopups, ConvolutionFiltersAgreeWithImageMagick) {
  REQUIRE_TOOL("convert", "imagemagick");
  testsupport::TempDir dir;
  rasterDef *picture = testPicture();
  std::string in = dir.path() + "/in.ppm";
  {
    std::ofstream ppm(in);
    ppm << "P3 9 7 255\n";
    for (int i = 0; i < 9 * 7; i++)
      ppm << ((picture->pixels[i] >> 16) & 255) << " " << ((picture->pixels[i] >> 8) & 255) << " "
          << (picture->pixels[i] & 255) << "\n";
  }
  // The 3 x 3 "Medium Soften" (divisor 25) and 5 x 5 "Horizontal Blur" (9).
  const struct {
    int entry;
    const char *kernel;
  } cases[] = {{4, "3x3:1,3,1,3,9,3,1,3,1"}, {9, "5x5:0,0,0,0,0,0,0,0,0,0,1,2,3,2,1,0,0,0,0,0,0,0,0,0,0"}};
  for (const auto &c : cases) {
    draw_->backImage.raster = dupRaster(picture);
    ed3ddrawCfgWinBuild(&view_);
    ed3ddrawCfgChooseFilter(c.entry);
    std::string out = dir.path() + "/out.txt";
    // Both kernels' divisors are the sums of their weights: '!' divides by it.
    std::string command = "convert " + in + " -virtual-pixel edge -define convolve:scale='!' -morphology Convolve '" +
                          c.kernel + "' -depth 8 txt:" + out + " 2>/dev/null";
    EXPECT_EQ(system(command.c_str()), 0);
    std::ifstream text(out);
    std::string line;
    int compared = 0;
    while (std::getline(text, line)) {
      int x, y;
      unsigned r, g, b;
      if (sscanf(line.c_str(), "%d,%d: (%u,%u,%u", &x, &y, &r, &g, &b) != 5) continue;
      int mine = draw_->backImage.raster->pixels[y * 9 + x];
      // Integer division against ImageMagick's rounding: one step apart at most.
      EXPECT_NEAR((mine >> 16) & 255, (int)r, 1) << x << "," << y;
      EXPECT_NEAR((mine >> 8) & 255, (int)g, 1) << x << "," << y;
      EXPECT_NEAR(mine & 255, (int)b, 1) << x << "," << y;
      compared++;
    }
    EXPECT_EQ(compared, 63);
    EXPECT_EQ(ed3ddrawCfgChooseFilter(0), 1);
    freeRaster(draw_->backImage.raster);
    draw_->backImage.raster = nullptr;
    freeRaster(draw_->backRaster);
    draw_->backRaster = nullptr;
  }
  freeRaster(picture);
}

TEST_F(ViewPopups, AnUndoFirstRunsTheCurrentToolsCleanUp) {
  static std::vector<int> seen;
  seen.clear();
  addObject(centredCube(5), "Cube");
  edit3dAddUndo(UNDO_CHANGED, "Move", actionObjSelect);
  edit3d.allocatedSet = 1;
  edit3d.allocatedAction = edit3d.action;
  edit3d.allocatedFree = [] { seen.push_back(nbElem(edit3d.objects)); };
  edit3dUndo(1);
  EXPECT_EQ(seen, (std::vector<int>{1})) << "the clean-up ran while the object was still there";
  EXPECT_EQ(edit3d.allocatedSet, 0);
  EXPECT_EQ(edit3d.allocatedFree, nullptr);
  edit3dUndo(1);
  EXPECT_EQ(seen.size(), 1u);
}
