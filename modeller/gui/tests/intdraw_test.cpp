/* Integer polygons and spline curves drawn through the port in memory; the
   lines are read from the port's log. */
#include "intdraw.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakeport.h"

namespace {

// Checks integer polygons and curves by the exact line calls they leave in the port's shared log.
// Each test draws, empties the log with take() and compares the text, so order and direction of
// lines count as well as their coordinates.
class IntDraw : public ::testing::Test {
 protected:
  void SetUp() override { fakePortReset(); }
  // The log so far, emptied.
  static std::vector<std::string> take() {
    std::vector<std::string> lines = fakeLog;
    fakeLog.clear();
    return lines;
  }
};

// The tests pass the count 4 by hand, so it must change with this array.
const intPointDef kRun[] = {{10, 10}, {60, 15}, {70, 50}, {20, 45}};

}  // namespace

TEST_F(IntDraw, PolygonOutlineIsClosedAndShifted) {
  polygonDef *triangle = newPolygon(3);
  triangle->points[0] = {0, 0};
  triangle->points[1] = {10, 0};
  triangle->points[2] = {5, 8};
  drawPolygon(triangle, 100, 200);
  // The closing edge comes first, from point 0 to point 2; then each point is joined back to the
  // one before it.
  EXPECT_EQ(take(), (std::vector<std::string>{"line 1: 100 200 105 208", "line 1: 110 200 100 200",
                                              "line 1: 105 208 110 200"}));
  freePolygon(triangle);
}

TEST_F(IntDraw, QuadraticCurveDrawsItsHalvesInOrder) {
  putSplineExt(0, 0, 5, 0, 10, 0);
  // The split is at 4, not the exact 5: halving in integers gives 2 and 7, then 4.
  EXPECT_EQ(take(), (std::vector<std::string>{"line 1: 0 0 4 0", "line 1: 4 0 10 0"}));
  quadSplineDef arch = {0, 0, 100, 100, 200, 0};
  putSpline(&arch);
  std::vector<std::string> lines = take();
  // Stops here on an empty log, where front() and back() would be undefined.
  ASSERT_GT(lines.size(), 4u);
  EXPECT_EQ(lines.front().rfind("line 1: 0 0 ", 0), 0u);
  EXPECT_EQ(lines.back().substr(lines.back().size() - 6), " 200 0");
}

TEST_F(IntDraw, RubberBandCurvesUseInvertedLines) {
  struct {
    const char *what;
    int (*put)();
    int (*invert)();
    // Four points give 3 open spans, or 4 when closed.
    int result;
  } cases[] = {
      {"cubic segment", [] { return putBSpline(kRun, 6); }, [] { return xorBSpline(kRun, 6); }, 6},
      {"open Catmull-Rom", [] { return putCatmulSpline(4, kRun, 5, 0); }, [] { return xorCatmulSpline(4, kRun, 5, 0); },
       3},
      {"closed Catmull-Rom", [] { return putCatmulSplineClosed(4, kRun, 5); },
       [] { return xorCatmulSplineClosed(4, kRun, 5); }, 4},
  };
  for (auto &c : cases) {
    EXPECT_EQ(c.put(), c.result) << c.what;
    std::vector<std::string> drawn = take();
    EXPECT_EQ(c.invert(), c.result) << c.what;
    std::vector<std::string> inverted = take();
    // Equal sizes keep inverted[i] in range below.
    ASSERT_EQ(drawn.size(), inverted.size()) << c.what;
    for (size_t i = 0; i < drawn.size(); i++) EXPECT_EQ("xor" + drawn[i], inverted[i]) << c.what;
  }
  // The closed flag of the open functions draws the closed curve.
  putCatmulSpline(4, kRun, 5, 1);
  // Taken before the next draw, or both curves would share one log.
  std::vector<std::string> flagged = take();
  putCatmulSplineClosed(4, kRun, 5);
  EXPECT_EQ(flagged, take());
  xorCatmulSpline(4, kRun, 5, 1);
  flagged = take();
  xorCatmulSplineClosed(4, kRun, 5);
  EXPECT_EQ(flagged, take());
}
