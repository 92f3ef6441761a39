// The 3D preview over the port in memory: the view matrix from an eye and a direction, turning by dragging, the eye
// keys, the renderer's field of view and draw types, and pictures saved by their suffix.
#include "view3d.h"

#include <math.h>

#include <string>
#include <vector>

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

// A drag turns about the view's x axis by the rows moved up and about its
// y axis by the columns moved left, a move the other way a turn of 360
// less; the vertical turn comes first.
TEST_F(Preview, ADragTurnsByThePixelsMovedEachWay) {
  open(200, 200);
  showCube(10, 30);
  point3d center;
  view3dComputeBarycenter(view, &center);
  struct Turn {
    int axis, degrees;
  };
  const struct {
    int x, y;  // where the pointer goes from (100, 100)
    std::vector<Turn> turns;
  } cases[] = {
      {90, 100, {{1, 10}}},   {110, 100, {{1, 350}}}, {100, 90, {{0, 10}}},
      {100, 110, {{0, 350}}}, {100, 100, {}},         {95, 104, {{0, 356}, {1, 5}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "to " << c.x << ", " << c.y);
    ev(grEvKey, 50, 50, 'c');
    view3dDef expected = *view;
    for (const Turn &t : c.turns) view3dTurn(&expected, t.axis, t.degrees, &center);
    ev(grEvButtonDown, 100, 100);
    ev(grEvDrag, c.x, c.y);
    ev(grEvButtonUp, c.x, c.y);
    for (int r = 0; r < 3; r++)
      for (int k = 0; k < 4; k++)
        EXPECT_NEAR(view->viewMatrix.m[r][k], expected.viewMatrix.m[r][k], 1e-4) << "row " << r << " column " << k;
  }
}

// The barycentre is the mean of the meshes' first sphere centres.
TEST_F(Preview, TheBarycentreIsTheMeanOfTheMeshesCentres) {
  open(50, 50);
  obj3dDef *cubes[3];
  const float xs[3] = {30, -10, 40};
  float sum = 0;
  for (int i = 0; i < 3; i++) {
    cubes[i] = makeCube(5);
    for (int p = 0; p < cubes[i]->nbPoints; p++) cubes[i]->points[p].local.x += xs[i];
    initObj3d(cubes[i]);
    addElem(&view->objects, cubes[i]);
    sum += cubes[i]->sphereCentres[0].local.x;
    point3d center;
    view3dComputeBarycenter(view, &center);
    EXPECT_NEAR(center.x, sum / (float)(i + 1), 1e-4) << i + 1 << " meshes";
  }
  freeList(&view->objects);
  for (obj3dDef *c : cubes) freeObj3d(c);
}

// The secondary button's release asks the draw type: the button pressed
// gives it, the window closed otherwise keeps it.
TEST_F(Preview, TheSecondaryButtonChoosesTheDrawType) {
  open(100, 100);
  static int press;
  for (int button : {3, 1, 2, 0}) {
    SCOPED_TRACE(button);
    press = button;
    int before = view->drawType;
    fakePostTimer(
        [](void *) {
          grWindowDef *dialog = grWindowList ? (grWindowDef *)grWindowList->element : nullptr;
          ASSERT_NE(dialog, nullptr);
          std::vector<grObjDef *> buttons;
          for (listDef *n = dialog->objects; n; n = n->next)
            if (((grObjDef *)n->element)->type == grButton) buttons.insert(buttons.begin(), (grObjDef *)n->element);
          ASSERT_EQ(buttons.size(), 3u);
          if (press == 0) {
            rmWindow(dialog->id);
            return;
          }
          const grObjDef *b = buttons[press - 1];
          fakePostEvent(dialog->id, grEvButtonDown, b->x + b->width / 2, b->y + 10, 0);
          fakePostEvent(dialog->id, grEvButtonUp, b->x + b->width / 2, b->y + 10, 0);
        },
        nullptr);
    fakeLog.clear();
    ev(grEvButton2Up, 50, 50);
    EXPECT_EQ(view->drawType, button ? button - 1 : before);
    EXPECT_TRUE(logged(at("image", {0, 0, 100, 100}))) << "drawn again";
  }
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
