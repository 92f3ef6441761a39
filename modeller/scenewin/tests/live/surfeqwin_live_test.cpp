// The "Surface Equation" window through the real port layer, headless:
// typed text and clicks on "Ok" and "Cancel", the texts kept between
// openings, and pictures saved beside the test for people to look at.
#include <gtest/gtest.h>

#include <Keymap.h>
#include <TestKit.h>
#include <Window.h>

#include <string>

#include "livetest.h"
#include "porttest.h"
#include "surfeqwin.h"
#include "zkmem.h"

using namespace livetest;

namespace {

// The middle of a button at (x, 200), 70 x 20.
BPoint buttonAt(int x) { return BPoint(x + 35, 210); }

TEST(SurfaceEquationLive, OkGivesTheTypedEquationAndCancelNothing) {
  equation3dDef initial = {(char *)"x*y", -5, 5, 0.5f, -4, 4, 0.25f};
  equation3dDef *ok = nullptr, *cancelled = nullptr, *entered = nullptr;
  test_kit::Capture first;
  porttest::runPort(
      [&] {
        ok = surfaceEquationWinOpen(&initial);
        cancelled = surfaceEquationWinOpen(nullptr);
        entered = surfaceEquationWinOpen(nullptr);
      },
      [&] {
        BWindow *w = dialog("Surface Equation");
        ASSERT_NE(w, nullptr);
        first = shown(w);
        savePicture(w, "surface_equation.png");
        test_kit::TypeText(w, " + 1");  // the expression has the focus
        clickAt(w, buttonAt(20));
        w = dialog("Surface Equation");
        ASSERT_NE(w, nullptr);
        test_kit::TypeText(w, "zz");
        shown(w);
        savePicture(w, "surface_equation_cancel.png");
        clickAt(w, buttonAt(110));
        w = dialog("Surface Equation");
        ASSERT_NE(w, nullptr);
        test_kit::TypeKey(w, server::kRawEnter);  // Enter in the expression is "Ok"
      });
  ASSERT_NE(ok, nullptr);
  EXPECT_STREQ(ok->expression, "x*y + 1");
  EXPECT_EQ(ok->xMin, -5);
  EXPECT_EQ(ok->xMax, 5);
  EXPECT_EQ(ok->xStep, 0.5f);
  EXPECT_EQ(ok->yMin, -4);
  EXPECT_EQ(ok->yMax, 4);
  EXPECT_EQ(ok->yStep, 0.25f);
  EXPECT_EQ(cancelled, nullptr);
  ASSERT_NE(entered, nullptr);  // the texts last typed, kept by the window
  EXPECT_STREQ(entered->expression, "x*y + 1zz");
  EXPECT_EQ(entered->yStep, 0.25f);
  // 520 x 230, the "Ok" and "Cancel" buttons drawn raised at y = 200
  ASSERT_GE(first.width, 520);
  ASSERT_GE(first.height, 230);
  EXPECT_EQ(at(first, 55, 200), cube(215));
  EXPECT_EQ(at(first, 145, 219), cube(0));
  EXPECT_TRUE(anyIn(first, 10, 20, 40, 34, cube(0)));  // "z ="
  freeEquation3d(ok);
  freeEquation3d(entered);
}

}  // namespace
