// The ray-trace windows through the real port layer, headless: the
// parameter window refusing a recursion above the cap, then tracing a box
// into the raster window, whose image is saved as TGA and read back by
// ImageMagick; Cancel keeping the job and its background although "Cfg"
// loaded another; a side above 8192 refused and sizes below 10 falling
// back to 320 x 200; the progress window's size, its slide moving by
// steps of 11 per mille, rows hidden by "Hide" while the progress line
// grows, and "Stop".
#include <gtest/gtest.h>
#include <math.h>
#include <unistd.h>

#include <Keymap.h>
#include <TestKit.h>
#include <Window.h>

#include <string>

#include "3dprim.h"
#include "cmdwinlive.h"
#include "csg3d.h"
#include "g_altobj.h"
#include "grbutton.h"
#include "livetest.h"
#include "peer.h"
#include "porttest.h"
#include "rtwin.h"
#include "statwin.h"
#include "tempdir.h"
#include "zkbe_main.h"
#include "zkmem.h"

using namespace livetest;

namespace {

struct KeepCwd {
  char start[4096];
  KeepCwd() { EXPECT_NE(getcwd(start, sizeof start), nullptr); }
  ~KeepCwd() { EXPECT_EQ(chdir(start), 0); }
};

modelerCameraDef *addCamera(const char *name, float z) {
  modelerCameraDef *camera = newModelerCamera();
  camera->name = gStrdup(name);
  camera->cameraDef.position.local = {0, 0, z};
  camera->target.local = {0, 0, 0};
  camera->fov = 60;
  addElemAtEnd(&edit3d.cameras, camera);
  return camera;
}

// A job tracing the scene's first object under one light, as the trace
// command hands it over.
rayTraceDef *boxJob(editObj3dDef *box, modelerLightDef *light) {
  rayTraceDef *job = newRayTrace();
  job->nbObjects = 1;
  job->objects = (obj3dDef **)gMalloc(sizeof(obj3dDef *));
  job->objects[0] = &box->mesh;
  job->nbLights = 1;
  job->lights = (light3dDef **)gMalloc(sizeof(light3dDef *));
  job->lights[0] = &light->lightDef;
  return job;
}

void retype(BWindow *w, const char *text) {
  for (int i = 0; i < 6; i++) test_kit::TypeKey(w, server::kRawBackspace);
  test_kit::TypeText(w, text);
}

// The Ok button of a one-button warning of one line.
BPoint warningOk() { return BPoint(155, lineHeight + 30); }

TEST(RayTraceLive, ParametersThenTheTracedImageSavedAsTga) {
  REQUIRE_TOOL("identify", "imagemagick");
  LiveScene scene;
  KeepCwd keep;
  testsupport::TempDir dir;
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  vector3d size = {4, 4, 4};
  editObj3dDef *box = modelerNewObj3d(&edit3d, 1, "Box 000", build3dCube(&size, 1, 1, 1));
  modelerCameraDef *first = addCamera("Camera00", -12);
  addCamera("Camera01", 12);
  modelerLightDef *light = newModelerLight();
  light->lightDef.position.local = {0, 0, -20};
  addElem(&edit3d.lights, light);
  rayTraceDef *job = boxJob(box, light);
  job->maxDepth = 3;
  int accepted = -1, rows = -1;
  test_kit::Capture params;
  porttest::runPort(
      [&] {
        accepted = rayWinOpen(job, &edit3d);
        if (!accepted) return;
        job->progress = rayProcessWinUpdate;
        rayProcessWinOpen(job);
        rows = rayTracing(job);
        rayProcessWinClose();
        rstWinOpen(job->raster);
      },
      [&] {
        BWindow *w = dialog("Ray Tracing");
        ASSERT_NE(w, nullptr);
        params = shown(w);
        savePicture(w, "raytrace_parameters.png");
        retype(w, "64");  // the width has the focus; Tab goes on
        test_kit::TypeKey(w, server::kRawTab);
        retype(w, "48");
        test_kit::TypeKey(w, server::kRawTab);
        retype(w, "20");
        clickAt(w, BPoint(45, 180));  // "Ok": the recursion is above 16
        BWindow *warning = dialog("Ray tracing");
        ASSERT_NE(warning, nullptr);
        savePicture(warning, "raytrace_recursion_refused.png");
        clickAt(warning, warningOk());
        w = dialog("Ray Tracing");
        clickAt(w, BPoint(185, 96));  // the recursion field
        retype(w, "2");
        clickAt(w, BPoint(45, 180));
        BWindow *raster = dialog("Raster");
        ASSERT_NE(raster, nullptr);
        savePicture(raster, "raytrace_result.png");
        clickAt(raster, BPoint(65, 20));  // "Save ..."
        BWindow *save = dialog("Save...");
        ASSERT_NE(save, nullptr);
        clickAt(save, BPoint(260, 32));
        test_kit::TypeText(save, "trace.tga");
        EXPECT_TRUE(test_kit::WaitUntilIdle());
        clickAt(save, BPoint(320, 35));
        raster = dialog("Raster");
        clickAt(raster, BPoint(65, 50));  // "Ok": the window 70 high, Ok at 40
      });
  ASSERT_EQ(accepted, 1);
  EXPECT_EQ(rows, 48);
  ASSERT_NE(job->raster, nullptr);
  EXPECT_EQ(job->raster->width, 64);
  EXPECT_EQ(job->raster->height, 48);
  EXPECT_EQ(job->maxDepth, 2);
  EXPECT_EQ(job->camera, &first->cameraDef);
  EXPECT_FLOAT_EQ(job->focal, (float)(1.0 / (2.0 * tan(30.0 * 0.017453292519943295))));
  std::string tga = testsupport::shellQuote(dir.file("trace.tga"));
  EXPECT_EQ(testsupport::runOutput("identify -format '%m %w %h' " + tga), "TGA 64 48");
  // the box fills the middle, the black background the corner
  std::string pixels =
      testsupport::runOutput(testsupport::imageMagick() + " " + tga + " -format '%[hex:p{0,0}] %[hex:p{32,24}]' info:");
  ASSERT_EQ(pixels.size(), 13u) << pixels;
  EXPECT_EQ(pixels.substr(0, 6), "000000");
  EXPECT_NE(pixels.substr(7), "000000");
  freeRayTrace(job);
}

TEST(RayTraceLive, CancelKeepsTheJobAndOkTakesTheLoadedBackground) {
  LiveScene scene;
  KeepCwd keep;
  testsupport::TempDir dir;
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  rasterDef *sky = newRaster(8, 4, 0x00A0FF);
  ASSERT_TRUE(saveRaster(sky, "sky.tga"));
  freeRaster(sky);
  addCamera("Camera00", -12);
  rayTraceDef *job = newRayTrace();
  job->raster = newRaster(100, 60, 0x123456);
  rasterDef *own = newRaster(2, 2, 0xFFFFFF);
  job->backgroundRaster = own;
  job->backgroundMode = RAY_BACKGROUND_IMAGE;
  int cancelled = -1, accepted = -1;
  rasterDef *afterCancel = nullptr;
  int pixelAfterCancel = 0;
  porttest::runPort(
      [&] {
        cancelled = rayWinOpen(job, &edit3d);
        afterCancel = job->backgroundRaster;
        pixelAfterCancel = job->backgroundRaster->pixels[0];  // still alive
        accepted = rayWinOpen(job, &edit3d);
      },
      [&] {
        for (int round = 0; round < 2; round++) {
          BWindow *w = dialog("Ray Tracing");
          ASSERT_NE(w, nullptr);
          clickAt(w, BPoint(345, 100));  // "Cfg" in raster mode: a file to load
          BWindow *load = dialog("Load...");
          ASSERT_NE(load, nullptr);
          clickAt(load, BPoint((350 - 15) / 2 + 25, 128 + lineHeight / 2));  // sky.tga, proposed: taken
          w = dialog("Ray Tracing");
          clickAt(w, BPoint(round == 0 ? 125 : 45, 180));  // "Cancel", then "Ok"
        }
      });
  EXPECT_EQ(cancelled, 0);
  EXPECT_EQ(afterCancel, own);
  EXPECT_EQ(pixelAfterCancel, 0xFFFFFF);
  EXPECT_EQ(accepted, 1);
  ASSERT_NE(job->backgroundRaster, nullptr);
  EXPECT_EQ(job->backgroundRaster->width, 8);  // the loaded one, the job's own freed
  EXPECT_EQ(job->backgroundRaster->pixels[0], 0x00A0FF);
  ASSERT_NE(job->raster, nullptr);
  EXPECT_EQ(job->raster->pixels[0], 0x123456);  // same size: the old pixels stay
  freeRayTrace(job);
}

TEST(RayTraceLive, SidesAbove8192AreRefusedAndBelowTenFallBackTo320By200) {
  LiveScene scene;
  addCamera("Camera00", -12);
  rayTraceDef *job = newRayTrace();
  int accepted = -1;
  porttest::runPort([&] { accepted = rayWinOpen(job, &edit3d); },
                    [&] {
                      BWindow *w = dialog("Ray Tracing");
                      ASSERT_NE(w, nullptr);
                      retype(w, "9000");  // the width
                      clickAt(w, BPoint(45, 180));
                      BWindow *warning = dialog("Ray tracing");
                      ASSERT_NE(warning, nullptr);
                      savePicture(warning, "raytrace_size_refused.png");
                      clickAt(warning, warningOk());
                      w = dialog("Ray Tracing");
                      clickAt(w, BPoint(80, 46));  // the end of the width
                      retype(w, "9");
                      test_kit::TypeKey(w, server::kRawTab);
                      retype(w, "x");  // the height: not a number
                      clickAt(w, BPoint(45, 180));
                    });
  ASSERT_EQ(accepted, 1);
  ASSERT_NE(job->raster, nullptr);
  EXPECT_EQ(job->raster->width, 320);
  EXPECT_EQ(job->raster->height, 200);
  EXPECT_EQ(job->raster->pixels[0], 0);
  freeRayTrace(job);
}

// The progress window of an image: at least 170 wide, else 20 more than
// the image; the image's height plus 85 high; the slide 20 below the image
// and 20 narrower than the window; "Stop" and "Hide" on a row 55 below the
// image, a third of the room the two leave before, between and after them.
TEST(RayTraceLive, TheProgressWindowIsLaidOutForTheImage) {
  LiveScene scene;
  const struct {
    int width, height;              // of the image
    int windowWidth, windowHeight;  // of the progress window
    int stopX, hideX, buttonY;
  } cases[] = {{100, 40, 170, 125, 10, 90, 95},
               {149, 40, 170, 125, 10, 90, 95},
               {150, 40, 170, 125, 10, 90, 95},
               {160, 50, 180, 135, 13, 96, 105},
               {640, 480, 660, 565, 173, 416, 535}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    rayTraceDef *job = newRayTrace();
    job->raster = newRaster(c.width, c.height, 0);
    int size[2] = {0, 0}, stop[2] = {-1, -1}, hide[2] = {-1, -1}, slide[2] = {-1, -1};
    porttest::runPort([&] {
      rayProcessWinOpen(job);
      for (listDef *w = grWindowList; w; w = w->next) {
        const grWindowDef *window = (const grWindowDef *)w->element;
        for (listDef *o = window->objects; o; o = o->next) {
          const grObjDef *g = (const grObjDef *)o->element;
          if (g->type == grUser && g->height == 25) {  // the progress slide
            slide[0] = g->y;
            slide[1] = g->width;
          }
          if (g->type != grButton) continue;
          const char *text = ((const buttonDef *)g)->text;
          int *place = strcmp(text, "Stop") == 0 ? stop : strcmp(text, "Hide") == 0 ? hide : nullptr;
          if (!place) continue;
          place[0] = g->x;
          place[1] = g->y;
          size[0] = window->initWidth;
          size[1] = window->initHeight;
        }
      }
      rayProcessWinClose();
    });
    EXPECT_EQ(size[0], c.windowWidth);
    EXPECT_EQ(size[1], c.windowHeight);
    EXPECT_EQ(stop[0], c.stopX);
    EXPECT_EQ(stop[1], c.buttonY);
    EXPECT_EQ(hide[0], c.hideX);
    EXPECT_EQ(hide[1], c.buttonY);
    EXPECT_EQ(slide[0], c.height + 20);
    EXPECT_EQ(slide[1], c.windowWidth - 20);
    freeRayTrace(job);
  }
}

// The progress slide of the open progress window (its only user object 25
// high); null when none is open.
const slideDef *progressSlide() {
  for (listDef *w = grWindowList; w; w = w->next)
    for (listDef *o = ((const grWindowDef *)w->element)->objects; o; o = o->next) {
      const grObjDef *g = (const grObjDef *)o->element;
      if (g->type == grUser && g->height == 25) return (const slideDef *)((const grUserDef *)g)->data;
    }
  return nullptr;
}

// The slide moves to the progress (per mille of the pixels traced) only
// once it gained 11 or more since it last moved, and at 0 whatever it
// showed. An image of 100 x 10 pixels: pixel (x, y) is progress 100y + x;
// one of 10 x 30: the last pixel, 299, is 996 (rounded down).
TEST(RayTraceLive, TheSlideMovesAfterAGainOfElevenPerMilleAndAtZero) {
  LiveScene scene;
  rayTraceDef *job = newRayTrace();
  job->raster = newRaster(100, 10, 0);
  const struct {
    int width, height, x, y, shown;
  } steps[] = {{100, 10, 5, 0, 0},   {100, 10, 10, 0, 0},  {100, 10, 11, 0, 11},  {100, 10, 21, 0, 11},
               {100, 10, 22, 0, 22}, {100, 10, 32, 0, 22}, {100, 10, 33, 0, 33},  {100, 10, 0, 2, 200},
               {100, 10, 0, 0, 0},   {100, 10, 10, 0, 0},  {100, 10, 99, 9, 999}, {10, 30, 0, 0, 0},
               {10, 30, 9, 29, 996}};
  std::vector<int> shown;
  porttest::runPort([&] {
    rayProcessWinOpen(job);
    for (const auto &s : steps) {
      if (job->raster->width != s.width) {
        freeRaster(job->raster);
        job->raster = newRaster(s.width, s.height, 0);
      }
      job->pixelX = s.x;
      job->pixelY = s.y;
      rayProcessWinUpdate(job);
      const slideDef *slide = progressSlide();
      shown.push_back(slide ? slide->value : -1);
    }
    rayProcessWinClose();
  });
  std::vector<int> want;
  for (const auto &s : steps) want.push_back(s.shown);
  EXPECT_EQ(shown, want);
  freeRayTrace(job);
}

// The button of the open progress window labelled so.
buttonDef *progressButton(const char *text) {
  for (listDef *w = grWindowList; w; w = w->next)
    for (listDef *o = ((const grWindowDef *)w->element)->objects; o; o = o->next) {
      grObjDef *g = (grObjDef *)o->element;
      if (g->type == grButton && strcmp(((buttonDef *)g)->text, text) == 0) return (buttonDef *)g;
    }
  return nullptr;
}

// Each finished row is drawn into the image area (10, 10) as the trace
// reaches the next, unless "Hide" is down; the progress line left of the
// area (x 8) grows with the rows whether hidden or not. Another window
// drawn in between the rows (as a redraw served meanwhile would) takes
// none of them.
TEST(RayTraceLive, HiddenRowsAreNotDrawnWhileTheProgressLineGrows) {
  LiveScene scene;
  rayTraceDef *job = newRayTrace();
  job->raster = newRaster(100, 40, 0);
  grWindowDef other = grWindowDef();
  test_kit::Capture shot;
  porttest::runPort(
      [&] {
        ASSERT_TRUE(addWindow(&other, CENTERED, CENTERED, "Other", 60, 40));
        rayProcessWinOpen(job);
        for (int i = 0; i < 20; i++) waitRedrawEvent(-1);  // the first picture, all black
        auto traceRow = [&](int row) {
          for (int x = 0; x < 100; x++) job->raster->pixels[row * 100 + x] = 0xFF0000;
          job->pixelX = 0;
          job->pixelY = row + 1;
          setDrawWindow(other.id);
          rayProcessWinUpdate(job);
        };
        traceRow(0);
        buttonDef *hide = progressButton("Hide");
        ASSERT_NE(hide, nullptr);
        hide->callback(hide);
        traceRow(1);
        traceRow(2);
        while (rayProcessWinUpdate(job)) waitEvent(ZKBE_WAIT_FOREVER);
        rayProcessWinClose();
        rmWindow(other.id);
        cleanWindow(&other);
      },
      [&] {
        BWindow *w = dialog("Ray Tracing");
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(test_kit::WaitUntilIdle());
        shot = shown(w);
        clickAt(w, BPoint(10 + 35, 40 + 55 + 10));  // "Stop"
      });
  EXPECT_EQ(at(shot, 60, 10), 0xFF0000u);  // row 0, before "Hide"
  EXPECT_EQ(at(shot, 60, 11), 0u);         // rows 1 and 2, hidden
  EXPECT_EQ(at(shot, 60, 12), 0u);
  for (int y = 10; y <= 13; y++) EXPECT_EQ(at(shot, 8, y), cube(180)) << y;
  EXPECT_NE(at(shot, 8, 14), cube(180));
  freeRayTrace(job);
}

TEST(RayTraceLive, ProgressWindowFollowsTheImageSizeAndStops) {
  LiveScene scene;
  rayTraceDef *job = newRayTrace();
  job->raster = newRaster(100, 40, 0x00FF00);
  int calls = 0;
  test_kit::Capture shot;
  porttest::runPort(
      [&] {
        rayProcessWinOpen(job);
        job->pixelX = 0;
        for (job->pixelY = 0; rayProcessWinUpdate(job); job->pixelY = job->pixelY < 39 ? job->pixelY + 1 : 39) {
          calls++;
          waitEvent(ZKBE_WAIT_FOREVER);
        }
        rayProcessWinClose();
      },
      [&] {
        BWindow *w = dialog("Ray Tracing");
        ASSERT_NE(w, nullptr);
        shot = shown(w);
        savePicture(w, "raytrace_progress.png");
        clickAt(w, BPoint(90 + 35, 40 + 55 + 10));  // "Hide"
        clickAt(w, BPoint(10 + 35, 40 + 55 + 10));  // "Stop"
      });
  // 100 wide: a 170 x 125 window, "Stop" at 10 and "Hide" at 90, y 95
  ASSERT_GE(shot.width, 170);
  ASSERT_GE(shot.height, 125);
  EXPECT_EQ(at(shot, 40, 30), 0x00FF00u);  // the image area shows the raster
  EXPECT_EQ(at(shot, 10 + 35, 95), cube(215));
  EXPECT_EQ(at(shot, 90 + 35, 95), cube(215));
  EXPECT_GE(calls, 1);
  freeRayTrace(job);
}

}  // namespace
