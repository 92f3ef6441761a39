#include "intspline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "zkmem.h"

namespace {

struct Line {
  int x1, y1, x2, y2;
};

void collect(void *context, int x1, int y1, int x2, int y2) {
  static_cast<std::vector<Line> *>(context)->push_back({x1, y1, x2, y2});
}

std::string text(const polygonDef &p) {
  std::string s;
  for (int i = 0; i < p.count; i++)
    s += "(" + std::to_string(p.points[i].x) + "," + std::to_string(p.points[i].y) + ")";
  return s;
}

// The exact curves, for comparison with the forward differences.
double bezier(double p0, double p1, double p2, double p3, double t) {
  double u = 1 - t;
  return u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
}
double catmul(double q0, double q1, double q2, double q3, double t) {
  return 0.5 *
         (2 * q1 + (q2 - q0) * t + (2 * q0 - 5 * q1 + 4 * q2 - q3) * t * t + (-q0 + 3 * q1 - 3 * q2 + q3) * t * t * t);
}

}  // namespace

TEST(IntSpline, PolygonsStartAtTheirControlPoints) {
  const intPointDef straight[] = {{0, 0}, {10, 0}, {20, 0}, {30, 0}};
  polygonDef p;
  bSplineToPolygon(straight, 3, &p);
  EXPECT_EQ(text(p), "(0,0)(10,0)(20,0)(30,0)");
  gFree(p.points);

  const intPointDef square[] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
  catmulSplineToPolygonClosed(4, square, 4, &p);
  ASSERT_EQ(p.count, 16);
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(p.points[4 * i].x, square[i].x);
    EXPECT_EQ(p.points[4 * i].y, square[i].y);
  }
  gFree(p.points);

  const intPointDef three[] = {{0, 0}, {50, 80}, {120, 10}};
  catmulSplineToPolygon(3, three, 5, &p, 0);
  ASSERT_EQ(p.count, 11);
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(p.points[5 * i].x, three[i].x);
    EXPECT_EQ(p.points[5 * i].y, three[i].y);
  }
  gFree(p.points);

  struct {
    int count, closed, points;
  } sizes[] = {{1, 0, 1}, {0, 0, 0}, {1, 1, 6}, {2, 1, 12}};
  for (auto &c : sizes) {
    catmulSplineToPolygon(c.count, three, 6, &p, c.closed);
    EXPECT_EQ(p.count, c.points) << c.count << " " << c.closed;
    EXPECT_EQ(p.points == nullptr, c.points == 0) << c.count << " " << c.closed;
    if (p.points) gFree(p.points);
  }
  catmulSplineToPolygon(1, &three[1], 6, &p, 0);  // an open curve of one point is that point
  EXPECT_EQ(text(p), "(50,80)");
  gFree(p.points);
  // Steps below 1 count as 1.
  bSplineToPolygon(straight, 0, &p);
  EXPECT_EQ(text(p), "(0,0)(30,0)");
  gFree(p.points);
  catmulSplineToPolygon(3, three, 0, &p, 0);
  EXPECT_EQ(text(p), "(0,0)(50,80)(120,10)");
  gFree(p.points);
}

TEST(IntSpline, ForwardDifferencesFollowTheExactCurves) {
  // The truncated differences drift by up to about steps^3 / 4096 pixels
  // besides the final truncation: within 2 pixels for 16 steps.
  std::mt19937 rng(11);
  for (int round = 0; round < 50; round++) {
    intPointDef c[4];
    for (auto &p : c) p = {int(rng() % 1200) - 100, int(rng() % 900) - 100};
    int steps = 1 + rng() % 16;
    polygonDef p;
    bSplineToPolygon(c, steps, &p);
    ASSERT_EQ(p.count, steps + 1);
    for (int i = 0; i <= steps; i++) {
      double t = double(i) / steps;
      EXPECT_NEAR(p.points[i].x, bezier(c[0].x, c[1].x, c[2].x, c[3].x, t), 2.0) << round << " " << i;
      EXPECT_NEAR(p.points[i].y, bezier(c[0].y, c[1].y, c[2].y, c[3].y, t), 2.0) << round << " " << i;
    }
    gFree(p.points);

    catmulSplineToPolygonClosed(4, c, steps, &p);
    for (int s = 0; s < 4; s++)
      for (int i = 0; i < steps; i++) {
        double t = double(i) / steps;
        const intPointDef &q0 = c[(s + 3) % 4], &q1 = c[s], &q2 = c[(s + 1) % 4], &q3 = c[(s + 2) % 4];
        EXPECT_NEAR(p.points[s * steps + i].x, catmul(q0.x, q1.x, q2.x, q3.x, t), 2.0);
        EXPECT_NEAR(p.points[s * steps + i].y, catmul(q0.y, q1.y, q2.y, q3.y, t), 2.0);
      }
    gFree(p.points);

    // Open: the first and last points stand for the missing neighbours.
    catmulSplineToPolygon(4, c, steps, &p, 0);
    for (int s = 0; s < 3; s++)
      for (int i = 0; i < steps; i++) {
        double t = double(i) / steps;
        const intPointDef &q0 = c[s > 0 ? s - 1 : 0], &q1 = c[s], &q2 = c[s + 1], &q3 = c[s < 2 ? s + 2 : 3];
        EXPECT_NEAR(p.points[s * steps + i].x, catmul(q0.x, q1.x, q2.x, q3.x, t), 2.0) << round << " " << s;
        EXPECT_NEAR(p.points[s * steps + i].y, catmul(q0.y, q1.y, q2.y, q3.y, t), 2.0) << round << " " << s;
      }
    gFree(p.points);
  }
}

TEST(IntSpline, DrawnCurvesAreContinuous) {
  const intPointDef run[] = {{10, 10}, {200, 40}, {90, 300}, {400, 380}, {30, 20}};
  for (int closed : {0, 1}) {
    std::vector<Line> lines;
    int segments = catmulSplineLines(5, run, 7, closed, collect, &lines);
    EXPECT_EQ(segments, closed ? 5 : 4);
    ASSERT_EQ(lines.size(), size_t(segments * 7));
    for (int s = 0; s < segments; s++) {
      // Each segment starts at its control point, each line where the
      // previous one of the segment ended.
      EXPECT_EQ(lines[s * 7].x1, run[s].x);
      EXPECT_EQ(lines[s * 7].y1, run[s].y);
      for (int i = 1; i < 7; i++) {
        EXPECT_EQ(lines[s * 7 + i].x1, lines[s * 7 + i - 1].x2);
        EXPECT_EQ(lines[s * 7 + i].y1, lines[s * 7 + i - 1].y2);
      }
      // ... and its last line ends at the next control point, up to the
      // rounding of the forward differences.
      const Line &last = lines[s * 7 + 6];
      const intPointDef &next = run[(s + 1) % 5];
      EXPECT_LE(std::abs(last.x2 - next.x) + std::abs(last.y2 - next.y), 3) << s;
    }
  }
  // A closed curve of two points: two segments, each using the other point
  // as both neighbours.
  std::vector<Line> two;
  EXPECT_EQ(catmulSplineLines(2, run, 4, 1, collect, &two), 2);
  EXPECT_EQ(two.size(), 8u);
  EXPECT_EQ(two[4].x1, run[1].x);
  EXPECT_EQ(catmulSplineLines(1, run, 4, 0, collect, &two), 0);

  std::vector<Line> one;
  EXPECT_EQ(catmulSplineLines(5, run, 0, 0, collect, &one), 4);  // steps below 1 count as 1
  EXPECT_EQ(one.size(), 4u);
  // The cubic's lines join end to end.
  std::vector<Line> joined;
  EXPECT_EQ(bSplineLines(run, 6, collect, &joined), 6);
  for (size_t i = 1; i < joined.size(); i++) {
    EXPECT_EQ(joined[i].x1, joined[i - 1].x2) << i;
    EXPECT_EQ(joined[i].y1, joined[i - 1].y2) << i;
  }

  std::vector<Line> cubic;
  EXPECT_EQ(bSplineLines(run, 0, collect, &cubic), 1);  // steps below 1 count as 1
  ASSERT_EQ(cubic.size(), 1u);
  EXPECT_EQ(cubic[0].x1, 10);
  EXPECT_EQ(cubic[0].x2, 400);
}

TEST(IntSpline, QuadraticHalvesUntilFlat) {
  std::vector<Line> lines;
  quadSplineDef flat = {0, 0, 5, 0, 10, 0};
  quadSplineLines(&flat, collect, &lines);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ((std::vector<int>{lines[0].x1, lines[0].y1, lines[0].x2, lines[0].y2}), (std::vector<int>{0, 0, 4, 0}));
  EXPECT_EQ((std::vector<int>{lines[1].x1, lines[1].y1, lines[1].x2, lines[1].y2}), (std::vector<int>{4, 0, 10, 0}));

  // Each half is drawn straight while its control point lies less than 6
  // (in x plus y) from its chord's middle: 5, 6 and 7 here.
  struct {
    int controlY;
    size_t lines;
  } bounds[] = {{20, 2}, {22, 4}, {26, 4}};
  for (auto &b : bounds) {
    lines.clear();
    quadSplineDef bend = {0, 0, 10, b.controlY, 20, 0};
    quadSplineLines(&bend, collect, &lines);
    EXPECT_EQ(lines.size(), b.lines) << b.controlY;
  }

  lines.clear();
  quadSplineDef arch = {0, 0, 100, 100, 200, 0};
  quadSplineLines(&arch, collect, &lines);
  ASSERT_GT(lines.size(), 4u);
  EXPECT_EQ(lines.front().x1, 0);
  EXPECT_EQ(lines.back().x2, 200);
  EXPECT_EQ(lines.back().y2, 0);
  for (size_t i = 0; i < lines.size(); i++) {
    if (i) {
      EXPECT_EQ(lines[i].x1, lines[i - 1].x2);
      EXPECT_EQ(lines[i].y1, lines[i - 1].y2);
    }
    EXPECT_GT(lines[i].x2, lines[i].x1);
    // Every vertex lies on the parabola y = x (200 - x) / 200, up to the
    // halvings' rounding.
    double x = lines[i].x2;
    EXPECT_NEAR(lines[i].y2, x * (200 - x) / 200, 2.0) << i;
  }
}

TEST(IntSpline, CanvasCurvesDrawThroughTheirPoints) {
  canvasDef *canvas = newCanvas(64, 64);
  memset(canvas->pixels, 0, (size_t)canvas->size);
  const intPointDef run[] = {{5, 5}, {50, 10}, {40, 55}, {8, 40}};
  EXPECT_EQ(canvasCatmulSplineClosed(canvas, 4, run, 8, 7), 4);
  for (auto &p : run) EXPECT_EQ(canvas->lines[p.y][p.x], 7) << p.x << "," << p.y;
  memset(canvas->pixels, 0, (size_t)canvas->size);
  EXPECT_EQ(canvasBSpline(canvas, run, 10, 9), 10);
  EXPECT_EQ(canvas->lines[5][5], 9);
  int lit = 0;
  for (int i = 0; i < canvas->size; i++) lit += canvas->pixels[i] == 9;
  EXPECT_GT(lit, 40);
  freeCanvas(canvas);
}
