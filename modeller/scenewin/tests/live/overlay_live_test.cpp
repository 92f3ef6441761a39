// Drawing helpers of the scene windows on a real port window, headless: the
// inverted 3 x 3 point mark of the plane editor and its undoing, and the
// texture-mapping widget drawing the texture with the faces' outlines.
#include <gtest/gtest.h>

#include <Screen.h>
#include <TestKit.h>

#include "color.h"
#include "fixed.h"
#include "livetest.h"
#include "midmap.h"
#include "polyedwin.h"
#include "porttest.h"
#include "raster.h"
#include "statwin.h"
#include "zkbe_app.h"
#include "zkbe_main.h"

using namespace livetest;

namespace {

int redraws = 0;
void countRedraw(int, int) { redraws++; }

// A window on the logic thread, once the platform has cleared it.
int openAndWait() {
  redraws = 0;
  int id = openWindow(4, 4, "overlay", 100, 80, 1, countRedraw, nullptr, nullptr);
  while (redraws == 0) waitEvent(ZKBE_WAIT_FOREVER);
  return id;
}

test_kit::Capture capture(int id) {
  test_kit::Capture c;
  EXPECT_TRUE(test_kit::ReadPixels(zkbeFindWindow(id), &c));
  return c;
}

}  // namespace

TEST(SceneOverlays, ThePointMarkInvertsItsOutlineAndASecondOneUndoesIt) {
  interface_kit::SetScreenMode(1024, 768, B_RGB32);
  initColorVar();
  porttest::runPort([] {
    int id = openAndWait();
    setColor(180);
    putRectangle(0, 0, 60, 60);
    test_kit::Capture before = capture(id);
    xorEditPlaneRect(20, 30);
    test_kit::Capture marked = capture(id);
    for (int y = 28; y <= 34; y++)
      for (int x = 18; x <= 24; x++) {
        bool outline = x >= 20 && x <= 22 && y >= 30 && y <= 32 && !(x == 21 && y == 31);
        EXPECT_EQ(marked.At(x, y) != before.At(x, y), outline) << x << ", " << y;
      }
    xorEditPlaneRect(20, 30);
    EXPECT_EQ(changedIn(capture(id), before, 0, 0, 60, 60), 0);
  });
}

TEST(SceneOverlays, TheMappingWidgetShowsTheTextureAndTheFaceInItsColour) {
  interface_kit::SetScreenMode(1024, 768, B_RGB32);
  initFixed();
  initColorVar();
  rasterDef *picture = newRaster(16, 16, 0x3050A0);
  midmapDef *texture = newMidmap(picture, MIDMAP_RASTER);
  freeRaster(picture);
  obj3dDef mesh = {};
  face3dDef face = {};
  int corners[3] = {0, 1, 2};
  texturePosDef positions[3] = {{2, 2}, {12, 2}, {2, 12}};
  face.nbPoints = 3;
  face.points = corners;
  face.texture = 0;
  face.texturePos = positions;
  mesh.nbFaces = 1;
  mesh.faces = &face;
  int index = 0;
  listDef *faces = nullptr;
  addElem(&faces, &index);
  textureMappingDef mapping = {&mesh, texture, 0, 1, faces};
  grUserDef widget = grUserDef();
  widget.x = 10;
  widget.y = 10;
  widget.width = widget.height = 54;  // the texture at 3 pixels a texel
  widget.data = &mapping;
  test_kit::Capture shot;
  porttest::runPort([&] {
    int id = openAndWait();
    textureMappingDraw(&widget);
    shot = capture(id);
    textureMappingRelease(&mapping);
    EXPECT_EQ(mapping.image, 0);
  });
  EXPECT_FLOAT_EQ(mapping.scale, 3.0f);
  EXPECT_EQ(at(shot, 14, 14), 0x3050A0u);                  // a texel off the outline
  EXPECT_EQ(at(shot, 13 + 3 * 7, 13 + 3 * 2), cube(210));  // on the face's first edge
  EXPECT_EQ(at(shot, 13 + 3 * 2, 13 + 3 * 7), cube(210));  // on its last edge
  freeList(&faces);
  freeMidmap(texture);
}
