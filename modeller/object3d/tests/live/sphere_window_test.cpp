// A rendered sphere shown in a toolkit window through the real port layer,
// headless: the window's pixels are read back, checked, and saved as a PNG
// beside the test for people to look at.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <TestKit.h>
#include <Window.h>

#include "../render3d_fixture.h"
#include "graphobj.h"
#include "porttest.h"
#include "tempdir.h"
#include "zkbe_main.h"

namespace {

const int W = 240, H = 180;
const int BACK = 0x203040;

struct SphereView {
  rasterDef *raster = nullptr;
  int image = 0;
};
SphereView view;

// Renders a Phong-shaded sphere under one light into the raster.
void renderSphere() {
  lib3dInit(nullptr);
  view.raster = newRaster(W, H, BACK);
  lib3dSetRaster(view.raster);
  obj3dDef *sphere = makeSphere(2, 32, 16);
  initSegObj3d(sphere, nullptr);
  phongObj3d(sphere, 100);
  initSegObj3d(sphere, nullptr);
  static rawMaterialDef mat = defaultMat;
  mat.ambientColor[0] = mat.ambientColor[1] = mat.ambientColor[2] = 20;
  mat.diffuseColor[0] = 60, mat.diffuseColor[1] = 140, mat.diffuseColor[2] = 230;
  mat.shininess = 40;
  for (int f = 0; f < sphere->nbFaces; f++) sphere->faces[f].material = &mat;
  light3dDef light = *lib3dCameraLight();
  light.position.local = {-30, 30, -20};
  lib3dAddLight(&light);
  matrix3d at = translation(0, 0, 7);
  lib3dAddObject(sphere, &at);
  EXPECT_EQ(lib3dProcessRgb(), 1);  // the sphere passed the bounding test
  lib3dRemoveObjects();
  freeObj3d(sphere);
  lib3dClean();
  view.image = rasterToImage(view.raster);
}

void drawSphere(grObjDef *object) { putImage(view.image, object->x, object->y); }
int sphereEvent(int, int, int, int, grObjDef *) { return 1; }
// Any key closes the window's loop.
int anyKeyEnds(int) { return -1; }

}  // namespace

TEST(SphereWindow, ARenderedSphereShowsInAToolkitWindow) {
  grWindowDef window;
  memset(&window, 0, sizeof window);
  grUserDef object;
  memset(&object, 0, sizeof object);
  test_kit::Capture shot;
  porttest::runPort(
      [&] {
        renderSphere();
        ASSERT_NE(addWindow(&window, 1, 1, "Sphere", W + 20, H + 20), 0);
        object.type = 0;
        object.x = object.y = 10;
        object.width = W;
        object.height = H;
        object.drawFn = drawSphere;
        object.eventFn = sphereEvent;
        addObject(&window, &object);
        window.keyFn = anyKeyEnds;
        mainRedraw(window.id, 1);
        mainBlockLoop();
        rmWindow(window.id);
        freeImage(view.image);
        freeRaster(view.raster);
      },
      [&] {
        BWindow *w = test_kit::FindWindow("Sphere", 10000000);
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(test_kit::WaitUntilIdle());
        ASSERT_TRUE(test_kit::ReadPixels(w, &shot));
        std::string png = testsupport::besideProgram("sphere-window.png");
        EXPECT_EQ(test_kit::SavePng(w, png.c_str()), B_OK);
        printf("picture: %s\n", png.c_str());
        test_kit::TypeKey(w, 0x01);  // Escape
      });
  ASSERT_GT(shot.width, W);
  ASSERT_GT(shot.height, H);
  // The raster lies at (10, 10) of the window: its corners show the
  // background, its centre the lit sphere (blue dominant, brighter than the
  // ambient term), and the lit side is brighter than the shadowed one.
  auto at = [&](int x, int y) { return shot.At(10 + x, 10 + y) & 0xFFFFFF; };
  EXPECT_EQ(at(0, 0), (uint32)BACK);
  EXPECT_EQ(at(W - 1, H - 1), (uint32)BACK);
  uint32 centre = at(W / 2, H / 2);
  EXPECT_NE(centre, (uint32)BACK);
  EXPECT_GT(centre & 0xFF, (centre >> 16) & 0xFF);
  auto brightness = [](uint32 c) { return ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF); };
  int sphereRadius = 0;
  while (W / 2 + sphereRadius < W && at(W / 2 + sphereRadius, H / 2) != (uint32)BACK) sphereRadius++;
  ASSERT_GT(sphereRadius, 20);
  int r = sphereRadius * 2 / 3;
  EXPECT_GT(brightness(at(W / 2 - r, H / 2 - r)), brightness(at(W / 2 + r, H / 2 + r)));
}
