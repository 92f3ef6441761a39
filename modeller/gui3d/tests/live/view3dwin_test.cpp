// The mesh preview window through the real port layer, headless: the mesh
// and light given are drawn in the middle of the 400 x 400 preview over its
// background, and "Ok" closes the window.
#include <gtest/gtest.h>

#include <TestKit.h>
#include <Window.h>

#include "3drender.h"
#include "color.h"
#include "fixed.h"
#include "livetest.h"
#include "porttest.h"
#include "render3d_fixture.h"
#include "view3d.h"
#include "zkbe_main.h"

using namespace livetest;

TEST(View3dWindowLive, ShowsTheMeshGivenInThePreviewAndOkClosesIt) {
  initFixed();
  initColorVar();
  lib3dInit(nullptr);
  obj3dDef *sphere = makeSphere(40, 16, 8);
  listDef *objects = nullptr;
  addElem(&objects, sphere);
  light3dDef light = light3dDef();
  light.intensity = 1;
  light.red = light.green = light.blue = 255;
  light.position.local = {0, 0, 150};
  listDef *lights = nullptr;
  addElem(&lights, &light);
  test_kit::Capture shot;
  porttest::runPort([&] { view3dWinOpen(objects, lights); },
                    [&] {
                      BWindow *w = dialog("view");
                      ASSERT_NE(w, nullptr);
                      shot = shown(w);
                      savePicture(w, "view3d_window.png");
                      clickAt(w, BPoint(45, 430));  // "Ok"
                    });
  ASSERT_GE(shot.width, 410);
  ASSERT_GE(shot.height, 410);
  uint32 background = at(shot, 15, 15);
  EXPECT_EQ(at(shot, 405, 405), background);
  EXPECT_NE(at(shot, 210, 210), background);  // the sphere, facing the eye
  freeList(&objects);
  freeList(&lights);
  freeObj3d(sphere);
  lib3dClean();
}
