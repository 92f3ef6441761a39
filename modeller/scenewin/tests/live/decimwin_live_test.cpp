// The "Decimation" window through the real port layer, headless: a sphere
// of 1,000 vertices decimated to 500 then to 800 (the second run starting
// again from the source), Ok giving the copy; Ok without a run giving a
// plain copy; Cancel giving the source back; a run refused for its memory
// saying so and keeping the mesh shown; a progress report shown in the
// state bar. Pictures saved beside the test for people to look at.
#include <gtest/gtest.h>
#include <math.h>
#include <unistd.h>

#include <atomic>

#include <Keymap.h>
#include <TestKit.h>
#include <Window.h>

#include "3ddecima.h"
#include "3dprim.h"
#include "cmdwinlive.h"
#include "decimwin.h"
#include "grstatebar.h"
#include "livetest.h"
#include "porttest.h"
#include "zkmem.h"

using namespace livetest;

namespace {

// The middle of the decimated side's vertex field.
const BPoint targetField(460, 260);

void retype(BWindow *w, const char *text) {
  for (int i = 0; i < 6; i++) test_kit::TypeKey(w, server::kRawBackspace);
  test_kit::TypeText(w, text);
  test_kit::TypeKey(w, server::kRawEnter);
  EXPECT_TRUE(test_kit::WaitUntilIdle());  // a click during the run would be dropped
}

// A closed grid sphere: a ring of quads around the middle, fans at the poles.
obj3dDef *sphere(void) {
  vector3d size = {20, 20, 20};
  obj3dDef *mesh = build3dCube(&size, 12, 12, 12);
  for (int v = 0; v < mesh->nbPoints; v++) {
    vector3d &p = mesh->points[v].local;
    float length = sqrtf(p.x * p.x + p.y * p.y + p.z * p.z);
    p = {p.x * 10 / length, p.y * 10 / length, p.z * 10 / length};
  }
  initObj3d(mesh);
  initSegObj3d(mesh, progressEmpty);
  return mesh;
}

TEST(DecimationLive, To500ThenTo800FromTheSourceAndOkGivesTheCopy) {
  LiveScene scene;
  obj3dDef *source = sphere();
  int sourceVertices = source->nbPoints;
  ASSERT_GT(sourceVertices, 800);
  obj3dDef *result = nullptr;
  test_kit::Capture before, at500;
  porttest::runPort([&] { result = decimationWinOpen(source); },
                    [&] {
                      BWindow *w = dialog("Decimation");
                      ASSERT_NE(w, nullptr);
                      before = shown(w);
                      clickAt(w, targetField);
                      retype(w, "500");
                      at500 = shown(w);
                      savePicture(w, "decimation_500.png");
                      retype(w, "800");
                      savePicture(w, "decimation_800.png");
                      clickAt(w, BPoint(55, 320));  // "Ok"
                    });
  ASSERT_NE(result, nullptr);
  ASSERT_NE(result, source);
  EXPECT_EQ(result->nbPoints, 800);  // not reachable from the 500 copy
  EXPECT_EQ(source->nbPoints, sourceVertices);
  ASSERT_GE(before.width, 750);
  ASSERT_GE(before.height, 370);
  EXPECT_GT(changedIn(before, at500, 411, 21, 729, 219), 0);  // the decimated preview
  EXPECT_EQ(changedIn(before, at500, 21, 21, 339, 219), 0);   // the source side stays
  freeObj3d(result);
  freeObj3d(source);
}

TEST(DecimationLive, OkWithoutARunCopiesAndCancelGivesTheSourceBack) {
  LiveScene scene;
  obj3dDef *source = sphere();
  obj3dDef *copy = nullptr, *cancelled = nullptr;
  porttest::runPort([&] { copy = decimationWinOpen(source); },
                    [&] {
                      BWindow *w = dialog("Decimation");
                      ASSERT_NE(w, nullptr);
                      clickAt(w, BPoint(55, 320));  // "Ok"
                    });
  porttest::runPort([&] { cancelled = decimationWinOpen(source); },
                    [&] {
                      BWindow *w = dialog("Decimation");
                      ASSERT_NE(w, nullptr);
                      clickAt(w, targetField);
                      retype(w, "300");
                      clickAt(w, BPoint(145, 320));  // "Cancel"
                    });
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy, source);
  EXPECT_EQ(copy->nbPoints, source->nbPoints);
  EXPECT_EQ(copy->nbFaces, source->nbFaces);
  EXPECT_EQ(cancelled, source);
  freeObj3d(copy);
  freeObj3d(source);
}

TEST(DecimationLive, ARefusedRunSaysSoAndKeepsTheShownMesh) {
  LiveScene scene;
  obj3dDef *source = sphere();
  obj3dDef *result = nullptr;
  bool warned = false;
  // no work area can be had: every run is refused
  long long before = gBlockLimit(1);
  porttest::runPort([&] { result = decimationWinOpen(source); },
                    [&] {
                      BWindow *w = dialog("Decimation");
                      ASSERT_NE(w, nullptr);
                      clickAt(w, targetField);
                      test_kit::TypeText(w, "500");
                      test_kit::TypeKey(w, server::kRawEnter);
                      BWindow *warning = dialog("Decimation refused");
                      warned = warning != nullptr;
                      ASSERT_NE(warning, nullptr);
                      savePicture(warning, "decimation_refused.png");
                      clickAt(warning, BPoint(155, warning->Bounds().Height() - 19));  // "Ok"
                      w = dialog("Decimation");
                      ASSERT_NE(w, nullptr);
                      clickAt(w, BPoint(55, 320));  // "Ok"
                    });
  gBlockLimit(before);
  EXPECT_TRUE(warned);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->nbPoints, source->nbPoints) << "the copy shown, not decimated";
  EXPECT_EQ(result->nbSegments, source->nbSegments) << "with its edges";
  if (result != source) freeObj3d(result);
  freeObj3d(source);
}

// A progress report while the window is open shows its text and its
// percentage in the state bar at the bottom (0, 340, 749 x 30), whose box
// for the percentage is its last 103 pixels; the bar in that box grows with
// the whole percentage: 25 of 100 fills a quarter of it.
int progressTimer = -1;
std::atomic<bool> reportNow{false};
void reportQuarter(void *) {
  if (!reportNow) return;
  delTimeEvent(progressTimer);
  progress3dDecimation(0, 100);
  progress3dDecimation(25, 100);
}

TEST(DecimationLive, AProgressReportShowsItsTextAndPercentageInTheStateBar) {
  LiveScene scene;
  obj3dDef *source = sphere();
  obj3dDef *result = nullptr;
  test_kit::Capture before, during;
  porttest::runPort(
      [&] {
        progressTimer = addTimeEvent(1, reportQuarter, nullptr);
        result = decimationWinOpen(source);
      },
      [&] {
        BWindow *w = dialog("Decimation");
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(test_kit::WaitUntilIdle());
        before = shown(w);
        reportNow = true;  // reported at the window's next timer tick
        bool shownSo = false;
        for (int tries = 0; tries < 100 && !shownSo; tries++) {
          ASSERT_TRUE(test_kit::WaitUntilIdle());
          during = shown(w);
          shownSo = countIn(during, 647, 345, 745, 365, cube(5)) > 0;
          if (!shownSo) usleep(20000);
        }
        EXPECT_TRUE(shownSo) << "no progress shown in the state bar within 2 s";
        clickAt(w, BPoint(145, 320));  // "Cancel"
      });
  EXPECT_EQ(result, source);
  // the bar fills 25 of the box's 98 columns (x 647 to 671), the rest empty
  EXPECT_GT(countIn(during, 648, 350, 670, 360, cube(5)), 0);
  EXPECT_EQ(countIn(during, 674, 345, 744, 365, cube(5)), 0);
  // the text stands left of the box
  EXPECT_GT(changedIn(before, during, 5, 344, 640, 366), 0);
  freeObj3d(source);
}

}  // namespace
