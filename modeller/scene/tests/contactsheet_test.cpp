// A contact sheet of the procedural objects of the scene layer, drawn by
// the renderer into one picture (contact_sheet.png beside the test program)
// for a person to look at. Each item is one row of the table below; each
// must fill a good part of its cell.
#include <math.h>

#include <string>

#include "3drender.h"
#include "equation3d.h"
#include "lsystem.h"
#include "peer.h"
#include "pnm.h"
#include "scenetest.h"

namespace {

// The plant window's default L-system at three generations, its leaf a
// small square.
obj3dDef *defaultPlant3() {
  lsystemDef *ls = newLsystem();
  ls->axiom = gStrdup("F");
  lsystemAddRule(ls, 'F', "F[+/FL][-/FL][&/FL][^/FL][</FL][>/FL]");
  vector3d origin = {0, 0, 0}, direction = {0, 1, 0};
  lsystemAddSymbol(ls, 'L', meshOf({{-1, 0, 0}, {1, 0, 0}, {1, 3, 0}, {-1, 3, 0}}, {{0, 1, 2, 3}}), &origin,
                   &direction);
  ls->angle = 30;
  ls->length = 10;
  ls->width = 3;
  ls->widthChange = 35;
  ls->color = 0x7F7F00;
  ls->generations = 3;
  obj3dDef *mesh = lsystemBuild(ls, 6);
  freeLsystem(ls);
  return mesh;
}

obj3dDef *sineSurface() {
  equation3dDef eq = {(char *)"sin(x*20)*3", -10, 10, 0.5f, -10, 10, 0.5f};
  return build3dSurface(&eq);
}

struct ContactItem {
  const char *name;
  obj3dDef *(*build)(void);
  int alpha, beta, gamma; // the view's turn, degrees
};

const ContactItem contactItems[] = {
    {"default plant, 3 generations", defaultPlant3, 0, 30, 0},
    {"sin(x*20)*3", sineSurface, 60, 180, 0},
};

const int CELL = 256, BACK = 0x203040;

class ContactSheet : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    lib3dInit(nullptr);
    time3dInit();
  }
  void TearDown() override {
    lib3dClean();
    SceneTest::TearDown();
  }
};

// Draws the mesh turned and centred, filling most of a new cell.
rasterDef *renderCell(obj3dDef *mesh, const ContactItem &item) {
  rasterDef *cell = newRaster(CELL, CELL, BACK);
  vector3d lo, hi;
  obj3dExtent(mesh, &lo, &hi);
  float radius = 0.5f * sqrtf((hi.x - lo.x) * (hi.x - lo.x) + (hi.y - lo.y) * (hi.y - lo.y) +
                              (hi.z - lo.z) * (hi.z - lo.z));
  matrix3d turn, move, place;
  matrixSetUnit(&move);
  move.m[0][3] = -(lo.x + hi.x) / 2;
  move.m[1][3] = -(lo.y + hi.y) / 2;
  move.m[2][3] = -(lo.z + hi.z) / 2;
  matrixSetUnit(&turn);
  makeRotateMatrix(&turn, item.alpha, item.beta, item.gamma);
  matrix4x4Mul(&place, &move, &turn);
  place.m[2][3] += radius * lib3dGetFov() / (CELL * 0.45f);
  lib3dSetRaster(cell);
  lib3dRemoveLights();
  light3dDef light = *lib3dCameraLight();
  light.position.local = {-20 * radius, 20 * radius, -10 * radius};
  lib3dAddLight(&light);
  initObj3dNormal(mesh);
  initObj3dBoundingSphere(mesh);
  obj3dSetDrawFuncs(mesh, 4);
  lib3dAddObject(mesh, &place);
  lib3dProcessRgb();
  lib3dRemoveObjects();
  return cell;
}

TEST_F(ContactSheet, DrawsEveryItemIntoItsCell) {
  REQUIRE_TOOL(testsupport::imageMagick(), "imagemagick");
  const int n = (int)(sizeof contactItems / sizeof contactItems[0]);
  testsupport::Image sheet;
  sheet.width = CELL * n;
  sheet.height = CELL;
  sheet.pixels.assign((size_t)sheet.width * sheet.height, 0);
  for (int k = 0; k < n; k++) {
    obj3dDef *mesh = contactItems[k].build();
    ASSERT_NE(mesh, nullptr) << contactItems[k].name;
    rasterDef *cell = renderCell(mesh, contactItems[k]);
    int drawn = 0;
    for (int y = 0; y < CELL; y++)
      for (int x = 0; x < CELL; x++) {
        int p = cell->pixels[y * CELL + x];
        drawn += p != BACK;
        sheet.pixels[(size_t)y * sheet.width + k * CELL + x] = p < 0 ? 0 : p;
      }
    EXPECT_GT(drawn, CELL * CELL / 20) << contactItems[k].name;
    freeRaster(cell);
    freeObj3d(mesh);
  }
  std::string png = testsupport::besideProgram("contact_sheet.png"), ppm = png + ".ppm";
  ASSERT_TRUE(testsupport::writePpm(ppm, sheet));
  EXPECT_EQ(testsupport::run(testsupport::imageMagick() + " " + testsupport::shellQuote(ppm) + " " +
                             testsupport::shellQuote(png)),
            0);
  remove(ppm.c_str());
  printf("picture: %s\n", png.c_str());
}

}  // namespace
