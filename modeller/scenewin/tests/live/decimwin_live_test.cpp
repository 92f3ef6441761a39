// The "Decimation" window through the real port layer, headless: a sphere
// of 1,000 vertices decimated to 500 then to 800 (the second run starting
// again from the source), Ok giving the copy; Ok without a run giving a
// plain copy; Cancel giving the source back. Pictures saved beside the test
// for people to look at.
#include <gtest/gtest.h>
#include <math.h>

#include <Keymap.h>
#include <TestKit.h>
#include <Window.h>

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

}  // namespace
