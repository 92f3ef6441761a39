// The 3D preview over the port in memory: the view matrix from an eye and a direction, turning by dragging, the eye
// keys, the renderer's field of view and draw types, and pictures saved by their suffix.
#include "view3d.h"

#include <math.h>

#include <string>

#include "3drender.h"
#include "color.h"
#include "dispatchtest.h"
#include "fixed.h"
#include "pcx.h"
#include "peer.h"
#include "render3d_fixture.h"
#include "tempdir.h"
#include "zkmem.h"

namespace {

float dot(const float *a, const float *b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// A preview of w x h at (0, 0) in an open window, the eye at (0, 0, 150)
// looking along -z, with the renderer started.
class Preview : public DispatchTest {
 protected:
  grWindowDef window{};
  view3dObjDef *object = nullptr;
  view3dDef *view = nullptr;
  obj3dDef *cube = nullptr;

  void open(int w, int h) {
    fakePortReset();
    initFixed();
    initColorVar();
    lib3dInit(nullptr);
    grObjDef head{};
    head.owner = &window;
    head.width = w;
    head.height = h;
    vector3d eye = {0, 0, 150}, direction = {0, 0, -1};
    object = newView3dObj(&head, &eye, &direction);
    view = (view3dDef *)object->data;
    addObject(&window, object);
    id = addWindow(&window, 4, 4, "preview", w + 20, h + 20);
  }
  void showCube(float half, float x) {
    cube = makeCube(half);
    for (int i = 0; i < cube->nbPoints; i++) cube->points[i].local.x += x;
    initObj3d(cube);
    addElem(&view->objects, cube);
  }
  void TearDown() override {
    freeGraphobj();
    freeView3dObj(object);
    freeObj3d(cube);
    lib3dClean();
  }
};

TEST_F(Preview, TheMatrixLooksFromTheEyeAlongTheDirection) {
  struct Case {
    vector3d eye, direction;
    float rows[3][4];
  } cases[] = {
      // looking down -z: up is +y, x = up x d = -x
      {{0, 0, 150}, {0, 0, -1}, {{-1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, 150}}},
      // looking down +y: up (0, -d.z, d.y) = (0, 0, 1)
      {{0, -20, 0}, {0, 1, 0}, {{-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 1, 0, 20}}},
      // d.y and d.z both 0: up is (0, 1, 0)
      {{5, 0, 0}, {1, 0, 0}, {{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, -5}}},
  };
  for (const Case &c : cases) {
    matrix3d m;
    view3dLookMatrix(&m, &c.eye, &c.direction);
    for (int r = 0; r < 3; r++)
      for (int k = 0; k < 4; k++) EXPECT_NEAR(m.m[r][k], c.rows[r][k], 1e-5) << "row " << r << " column " << k;
  }
}

TEST_F(Preview, DraggingTurnsOneDegreePerPixelAboutTheMeshesAndStartsAgainAfterARelease) {
  open(200, 200);
  showCube(10, 30);  // the centre of its bounding sphere is the barycentre
  point3d center;
  view3dComputeBarycenter(view, &center);
  EXPECT_EQ(center.x, cube->sphereCentres[0].local.x);
  EXPECT_GT(center.x, 20);
  matrix3d start = view->viewMatrix;
  vector3d before;
  pointTransform(&before, &center, &start);

  ev(grEvButtonDown, 100, 100);
  ev(grEvDrag, 90, 100);  // 10 pixels to the left
  EXPECT_NEAR(dot(view->viewMatrix.m[0], start.m[0]), cosf(10 * (float)M_PI / 180), 1e-4);
  EXPECT_NEAR(dot(view->viewMatrix.m[1], start.m[1]), 1, 1e-5);  // about the vertical axis
  vector3d after;
  pointTransform(&after, &center, &view->viewMatrix);  // the barycentre stays in place
  EXPECT_NEAR(after.x, before.x, 1e-3);
  EXPECT_NEAR(after.z, before.z, 1e-3);
  ev(grEvButtonUp, 90, 100);

  ev(grEvDrag, 10, 100);  // no button held: no turn
  EXPECT_NEAR(dot(view->viewMatrix.m[0], start.m[0]), cosf(10 * (float)M_PI / 180), 1e-4);
  ev(grEvButtonDown, 150, 100);
  ev(grEvDrag, 145, 100);  // a new drag adds 5 degrees, no jump from 90 to 150
  EXPECT_NEAR(dot(view->viewMatrix.m[0], start.m[0]), cosf(15 * (float)M_PI / 180), 1e-4);
  ev(grEvButtonUp, 145, 100);
}

TEST_F(Preview, PlusAndMinusMoveTheEyeAndCBringsBackTheStart) {
  open(100, 100);
  struct Case {
    int key;
    bool shift;
    float distance;
  } cases[] = {{'+', false, 149}, {'+', true, 139}, {'-', true, 149}, {'-', false, 150}};
  for (const Case &c : cases) {
    fakeHeldKeys.clear();
    if (c.shift) fakeHeldKeys.insert(grKeyRightShift);
    fakeLog.clear();
    ev(grEvKey, 50, 50, c.key);
    EXPECT_FLOAT_EQ(view->viewMatrix.m[2][3], c.distance) << (char)c.key << " shift " << c.shift;
    EXPECT_TRUE(logged(at("image", {0, 0, 100, 100}))) << "shown again after " << (char)c.key;
  }
  fakeHeldKeys.clear();
  ev(grEvKey, 50, 50, grKeyLeft);
  ev(grEvKey, 50, 50, '+');
  fakeLog.clear();
  ev(grEvKey, 50, 50, 'c');
  EXPECT_TRUE(logged(at("image", {0, 0, 100, 100})));
  matrix3d home;
  vector3d eye = {0, 0, 150}, direction = {0, 0, -1};
  view3dLookMatrix(&home, &eye, &direction);
  for (int r = 0; r < 3; r++)
    for (int k = 0; k < 4; k++) EXPECT_NEAR(view->viewMatrix.m[r][k], home.m[r][k], 1e-5);
}

TEST_F(Preview, ArrowKeysTurnByFiveDegreesEitherWay) {
  open(100, 100);
  struct Case {
    int key, axis;
  } cases[] = {{grKeyRight, 1}, {grKeyLeft, 1}, {grKeyUp, 0}, {grKeyDown, 0}, {grKeyPageUp, 2}, {grKeyPageDown, 2}};
  for (const Case &c : cases) {
    ev(grEvKey, 50, 50, 'c');
    matrix3d start = view->viewMatrix;
    ev(grEvKey, 50, 50, c.key);
    EXPECT_NEAR(dot(view->viewMatrix.m[c.axis], start.m[c.axis]), 1, 1e-5) << c.key;
    int other = (c.axis + 1) % 3;
    EXPECT_NEAR(dot(view->viewMatrix.m[other], start.m[other]), cosf(5 * (float)M_PI / 180), 1e-4) << c.key;
  }
}

TEST_F(Preview, AnEmptyPreviewShowsOnlyItsBackgroundAndTheFieldOfViewIsTwiceTheLongerSide) {
  open(400, 300);
  view->backgroundColor = 0x203040;
  point3d center = {1, 1, 1};
  view3dComputeBarycenter(view, &center);
  EXPECT_EQ(center.x, 0);
  EXPECT_EQ(center.y, 0);
  EXPECT_EQ(center.z, 0);
  objDraw(object);
  EXPECT_EQ(lib3dGetFov(), 800);
  for (int i = 0; i < 400 * 300; i++) ASSERT_EQ(view->work->pixels[i], 0x203040);
  EXPECT_TRUE(logged(at("image", {0, 0, 400, 300})));
}

TEST_F(Preview, EdgesAreYellowOnTheBackgroundAndShadedFacesAreNot) {
  open(200, 200);
  showCube(20, 0);
  view->backgroundColor = 0x000040;
  struct Case {
    int drawType;
    bool onlyEdgesAndBackground;
  } cases[] = {{VIEW3D_EDGES, true}, {VIEW3D_FLAT, false}, {VIEW3D_TEXTURED, false}};
  for (const Case &c : cases) {
    view->drawType = c.drawType;
    view3dRender(view);
    int yellow = 0, other = 0;
    for (int i = 0; i < 200 * 200; i++) {
      int p = view->work->pixels[i] & 0xFFFFFF;
      yellow += p == 0xFFFF00;
      other += p != 0xFFFF00 && p != 0x000040;
    }
    if (c.onlyEdgesAndBackground) {
      EXPECT_GT(yellow, 4 * 30) << "the four sides of the front face";
      EXPECT_EQ(other, 0);
    } else {
      EXPECT_EQ(yellow, 0) << c.drawType;
      EXPECT_GT(other, 1000) << c.drawType;
    }
  }
}

TEST_F(Preview, PicturesAreWrittenByTheirSuffixAndOtherwiseAsPcx) {
  REQUIRE_TOOL(testsupport::imageMagick(), "imagemagick");
  open(64, 48);
  showCube(20, 0);
  view3dRender(view);
  testsupport::TempDir dir;
  struct Case {
    const char *name, *format;
  } cases[] = {{"shot.tga", "TGA"}, {"shot.bmp", "BMP3"}, {"shot.jpg", "JPEG"},
               {"shot.pcx", "PCX"}, {"shot.xyz", "PCX"},  {"shot", "PCX"}};
  for (const Case &c : cases) {
    std::string path = dir.file(c.name);
    ASSERT_EQ(view3dSavePicture(view, path.c_str()), 1) << c.name;
    // PCX has no magic ImageMagick trusts: it is named as such
    std::string source = std::string(c.format) == "PCX" ? "pcx:" + path : path;
    std::string out = testsupport::runOutput(testsupport::imageMagick() + " " + testsupport::shellQuote(source) +
                                             " -format '%m %w %h' info:");
    EXPECT_EQ(out, std::string(c.format) + " 64 48") << c.name;
  }
  // the PCX copy holds the picture itself
  rasterDef *back = readPcxFile(dir.file("shot.xyz").c_str());
  ASSERT_NE(back, nullptr);
  int same = 0;
  for (int i = 0; i < 64 * 48; i++) same += (back->pixels[i] & 0xFFFFFF) == (view->work->pixels[i] & 0xFFFFFF);
  EXPECT_EQ(same, 64 * 48);
  freeRaster(back);
  EXPECT_EQ(view3dSavePicture(view, dir.file("missing/shot.tga").c_str()), 0);
}

}  // namespace
