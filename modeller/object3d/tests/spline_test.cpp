// Bezier segments and patches, and Catmull-Rom splines, checked against
// direct evaluation of their Bernstein and Catmull-Rom forms.
#include <gtest/gtest.h>

#include "3dbezier.h"
#include "curve_fixture.h"

namespace {

using namespace curvetest;
using Spline = CurveTest;

// Each component is held to an absolute tolerance, and an eps of 0 demands equality. The checks
// are non-fatal, so a loop over samples goes on to report the other mismatches.
void expectVec(const vector3d &v, const vector3d &e, float eps = 1e-4f) {
  EXPECT_NEAR(v.x, e.x, eps);
  EXPECT_NEAR(v.y, e.y, eps);
  EXPECT_NEAR(v.z, e.z, eps);
}

// Reads four consecutive vectors from p. The weights sum to 1, and t = 0 gives {1, 0, 0, 0}, which
// returns p[0] itself. The patch test applies it twice, first along rows and then across them.
vector3d bernstein(const vector3d *p, float t) {
  float u = 1 - t, b[4] = {u * u * u, 3 * u * u * t, 3 * u * t * t, t * t * t};
  vector3d out = {0, 0, 0};
  for (int i = 0; i < 4; i++) {
    out.x += b[i] * p[i].x;
    out.y += b[i] * p[i].y;
    out.z += b[i] * p[i].z;
  }
  return out;
}

// The Catmull-Rom segment from q1 to q2 at t, from its basis functions.
vector3d catmullRom(const vector3d &q0, const vector3d &q1, const vector3d &q2, const vector3d &q3, float t) {
  // At t = 0 the weights are {0, 1, 0, 0} and at t = 1 {0, 0, 1, 0}, so the segment starts on q1
  // and ends on q2. Halfway they are {-0.0625, 0.5625, 0.5625, -0.0625}.
  float b[4] = {(-t * t * t + 2 * t * t - t) / 2, (3 * t * t * t - 5 * t * t + 2) / 2,
                (-3 * t * t * t + 4 * t * t + t) / 2, (t * t * t - t * t) / 2};
  return {b[0] * q0.x + b[1] * q1.x + b[2] * q2.x + b[3] * q3.x, b[0] * q0.y + b[1] * q1.y + b[2] * q2.y + b[3] * q3.y,
          b[0] * q0.z + b[1] * q1.z + b[2] * q2.z + b[3] * q3.z};
}

// The records are cleared first, so fields other than local hold zeros. The returned vector owns
// them and must outlive any use of its data() pointer.
std::vector<point3dDef> records(const std::vector<vector3d> &points) {
  std::vector<point3dDef> r(points.size());
  memset(r.data(), 0, r.size() * sizeof(point3dDef));
  for (size_t i = 0; i < points.size(); i++) r[i].local = points[i];
  return r;
}

// The caller releases the result with freePolygon3d. Each record is cleared before its position is
// set, leaving no stray bytes in the other fields.
polygon3dDef *polygonOf(const std::vector<vector3d> &points) {
  polygon3dDef *p = newPolygon3d((int)points.size());
  for (size_t i = 0; i < points.size(); i++) {
    memset(&p->points[i], 0, sizeof(point3dDef));
    p->points[i].local = points[i];
  }
  return p;
}

const std::vector<vector3d> wiggly = {{0, 0, 0}, {1, 3, -1}, {4, 2, 2}, {5, -1, 0}, {7, 1, 1}};

TEST_F(Spline, BezierSegmentsFollowTheBernsteinForm) {
  std::vector<point3dDef> ctrl = records({{0, 0, 0}, {1, 4, 2}, {5, 4, -2}, {6, 0, 1}});
  // bernstein needs tightly packed vectors, while the positions in ctrl lie a whole record apart,
  // so they are copied out.
  const vector3d p[4] = {ctrl[0].local, ctrl[1].local, ctrl[2].local, ctrl[3].local};
  for (int n : {1, 3, 10, 64}) {
    polygon3dDef *s = bezierSpline3d(ctrl.data(), n);
    ASSERT_EQ(s->nbPoints, n + 1);
    EXPECT_EQ(s->points[0].local.x, 0);
    for (int k = 0; k <= n; k++) expectVec(s->points[k].local, bernstein(p, float(k) / n));
    freePolygon3d(s);
  }
  // a step count below 1 counts as 1
  polygon3dDef *s = bezierSpline3d(ctrl.data(), 0);
  ASSERT_EQ(s->nbPoints, 2);
  expectVec(s->points[1].local, p[3]);
  freePolygon3d(s);

  // evenly spaced control points on a line give evenly spaced samples
  point2dDef line[4] = {{0, 0}, {1, 2}, {2, 4}, {3, 6}};
  // Control points at the thirds of a line reduce the cubic to x = 3t, y = 6t. With t = k / 6 that
  // is x = k / 2 and y = k.
  polygon2dDef *l = bezierSpline2d(line, 6);
  ASSERT_EQ(l->nbPoints, 7);
  for (int k = 0; k <= 6; k++) {
    EXPECT_NEAR(l->points[k].x, k * 0.5f, 1e-5f);
    EXPECT_NEAR(l->points[k].y, k * 1.0f, 1e-5f);
  }
  freePolygon2d(l);
}

TEST_F(Spline, PatchesAreTensorProductsOfTheirRows) {
  std::vector<vector3d> grid;
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < 4; c++) grid.push_back({float(c), float(r), float((r * 7 + c * 3) % 5) - 2});
  std::vector<point3dDef> ctrl = records(grid);

  // With one step each way only the corners remain. The second direction varies fastest, so point
  // 1 is the end of the first column, grid[12], and point 2 the end of the first row, grid[3].
  obj3dDef *one = build3dPatch(ctrl.data(), 1, 1);
  ASSERT_EQ(one->nbPoints, 4);
  expectVec(one->points[0].local, grid[0], 0);
  expectVec(one->points[1].local, grid[12], 1e-5f);
  expectVec(one->points[2].local, grid[3], 1e-5f);
  expectVec(one->points[3].local, grid[15], 1e-5f);
  ASSERT_EQ(one->nbFaces, 1);
  // The order 0, 2, 3, 1 walks round the outline, through grid corners 0, 3, 15 and 12; counting
  // order would cross the face.
  EXPECT_EQ(std::vector<int>(one->faces[0].points, one->faces[0].points + 4), (std::vector<int>{0, 2, 3, 1}));
  freeObj3d(one);

  const int a = 3, b = 5;
  obj3dDef *m = build3dPatch(ctrl.data(), a, b);
  ASSERT_EQ(m->nbPoints, (a + 1) * (b + 1));
  ASSERT_EQ(m->nbFaces, a * b);
  // A 3 by 5 patch has 24 points, 15 faces and 3 x 6 + 5 x 4 = 38 segments, an edge shared by two
  // faces counting once.
  EXPECT_EQ(m->nbSegments, a * (b + 1) + b * (a + 1));
  EXPECT_EQ(m->nbNormals, 0);
  EXPECT_EQ(m->normals, nullptr);
  EXPECT_EQ(m->textures, nullptr);
  for (int i = 0; i <= a; i++)
    for (int j = 0; j <= b; j++) {
      vector3d rows[4];
      // Each row of four is evaluated at i / a, and the four results then serve as control points
      // at j / b. This relies on grid being stored row by row.
      for (int r = 0; r < 4; r++) rows[r] = bernstein(&grid[4 * r], float(i) / a);
      expectVec(m->points[i * (b + 1) + j].local, bernstein(rows, float(j) / b));
    }
  freeObj3d(m);

  // a flat grid gives a flat mesh with one normal
  for (auto &v : grid) v.z = 2;
  // ctrl holds copies of the positions, so it must be rebuilt for the change to grid to reach the
  // patch.
  ctrl = records(grid);
  obj3dDef *flat = build3dPatch(ctrl.data(), 4, 4);
  for (int f = 1; f < flat->nbFaces; f++) expectVec(flat->faces[f].normal.local, flat->faces[0].normal.local, 1e-5f);
  // Only the direction is fixed here, not its sign, hence the absolute value.
  EXPECT_NEAR(std::fabs(flat->faces[0].normal.local.z), 1, 1e-5f);
  freeObj3d(flat);
}

TEST_F(Spline, CatmullRomPassesThroughEveryPoint) {
  polygon3dDef *in = polygonOf(wiggly);
  const int m = (int)wiggly.size();
  for (int n : {1, 4, 9}) {
    polygon3dDef *open = catmulSplineToPolygon3d(in, n, 0);
    // Four segments of n steps plus the final point: n = 4 gives 17.
    ASSERT_EQ(open->nbPoints, n * (m - 1) + 1);
    for (int q = 0; q + 1 < m; q++) {
      // An open spline has no neighbour beyond its ends, so the end point stands in for it: q = 0
      // uses point 0 twice, and q = 3 uses point 4 twice.
      const vector3d &q0 = wiggly[q > 0 ? q - 1 : 0], &q3 = wiggly[q + 2 < m ? q + 2 : m - 1];
      for (int k = 0; k < n; k++)
        expectVec(open->points[q * n + k].local, catmullRom(q0, wiggly[q], wiggly[q + 1], q3, float(k) / n));
    }
    expectVec(open->points[n * (m - 1)].local, wiggly[m - 1], 0);

    polygon3dDef *closed = catmulSplineToPolygon3dClosed(in, n);
    // The closed form adds a segment from the last point to the first and does not repeat the
    // starting point. Neighbours wrap, so q = 4 uses points 3, 4, 0 and 1.
    ASSERT_EQ(closed->nbPoints, n * m);
    for (int q = 0; q < m; q++)
      for (int k = 0; k < n; k++)
        expectVec(closed->points[q * n + k].local, catmullRom(wiggly[(q + m - 1) % m], wiggly[q], wiggly[(q + 1) % m],
                                                              wiggly[(q + 2) % m], float(k) / n));
    polygon3dDef *viaFlag = catmulSplineToPolygon3d(in, n, 1);
    ASSERT_EQ(viaFlag->nbPoints, closed->nbPoints);
    // Whole records are compared byte for byte, not just positions; the count checked above keeps
    // the comparison within both arrays.
    EXPECT_EQ(memcmp(viaFlag->points, closed->points, sizeof(point3dDef) * closed->nbPoints), 0);
    freePolygon3d(open);
    freePolygon3d(closed);
    freePolygon3d(viaFlag);
  }
  freePolygon3d(in);
}

TEST_F(Spline, CatmullRomOnALineAndAtTheEdges) {
  // evenly spaced points on a line: even samples inside, bunched at the ends
  polygon3dDef *line = polygonOf({{0, 0, 0}, {2, 0, 0}, {4, 0, 0}, {6, 0, 0}});
  polygon3dDef *s = catmulSplineToPolygon3d(line, 4, 0);
  for (int k = 4; k <= 8; k++) EXPECT_NEAR(s->points[k].local.x, k * 0.5f, 1e-5f);
  // The repeated end point slows the curve there: at t = 0.25 x is about 0.36 instead of 0.5, and
  // the last segment mirrors this.
  EXPECT_LT(s->points[1].local.x, 0.5f);
  EXPECT_GT(s->points[11].local.x, 5.5f);
  freePolygon3d(s);
  freePolygon3d(line);

  struct {
    const char *what;
    std::vector<vector3d> points;
    int n, closed, count;
  } cases[] = {
      {"one point, open", {{1, 2, 3}}, 5, 0, 1},
      {"one point, closed: n copies", {{1, 2, 3}}, 5, 1, 5},
      {"two points, open: the straight line", {{0, 0, 0}, {4, 0, 0}}, 4, 0, 5},
      {"three points, closed", {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}}, 4, 1, 12},
      {"no point, open: an empty polygon", {}, 4, 0, 0},
      {"no point, closed", {}, 4, 1, 0},
      {"a step count below 1 counts as 1", {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}}, -3, 0, 3},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.what);
    polygon3dDef *in = polygonOf(c.points);
    polygon3dDef *out = catmulSplineToPolygon3d(in, c.n, c.closed);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->nbPoints, c.count);
    // No input points still yields a polygon to free, but one with a null point array, unlike the
    // null result for an oversized spline.
    if (c.count == 0) {
      EXPECT_EQ(out->points, nullptr);
    }
    int step = c.n < 1 ? 1 : c.n;
    for (int i = 0; i < c.count; i++) {
      // Every step-th sample falls on an input point. With no points the count is 0, so the modulo
      // by zero is never reached.
      if (i % step == 0) expectVec(out->points[i].local, c.points[(i / step) % c.points.size()], 1e-6f);
      if (c.points.size() == 2) {
        EXPECT_EQ(out->points[i].local.y, 0);
        if (i) {
          EXPECT_GT(out->points[i].local.x, out->points[i - 1].local.x);
        }
      }
    }
    freePolygon3d(out);
    freePolygon3d(in);
  }

  // a spline too large for one allocation gives no polygon
  std::vector<vector3d> many(1000, vector3d{1, 2, 3});
  polygon3dDef *in = polygonOf(many);
  // 999 segments of 65536 steps make 65,470,465 points, a count that fits an int although the
  // records' total size is too large.
  EXPECT_EQ(catmulSplineToPolygon3d(in, 1 << 16, 0), nullptr);
  freePolygon3d(in);
  polygon2dDef *flat = newPolygon2d(5000);
  for (int i = 0; i < 5000; i++) flat->points[i] = {1, 2};
  EXPECT_EQ(catmulSplineToPolygon2d(flat, 1 << 16, 1), nullptr);
  freePolygon2d(flat);
}

TEST_F(Spline, The2dFormsAgreeWithThe3dForms) {
  polygon3dDef *in3 = polygonOf(wiggly);
  polygon2dDef *in2 = newPolygon2d((int)wiggly.size());
  for (size_t i = 0; i < wiggly.size(); i++) in2->points[i] = {wiggly[i].x, wiggly[i].y};
  for (int closed : {0, 1}) {
    polygon3dDef *s3 = catmulSplineToPolygon3d(in3, 6, closed);
    polygon2dDef *s2 = closed ? catmulSplineToPolygon2dClosed(in2, 6) : catmulSplineToPolygon2d(in2, 6, 0);
    ASSERT_EQ(s2->nbPoints, s3->nbPoints);
    for (int i = 0; i < s2->nbPoints; i++) {
      // Equality is exact because x and y must come from the same arithmetic in both forms,
      // whatever z holds.
      EXPECT_EQ(s2->points[i].x, s3->points[i].local.x);
      EXPECT_EQ(s2->points[i].y, s3->points[i].local.y);
    }
    freePolygon3d(s3);
    freePolygon2d(s2);
  }
  polygon2dDef *empty = newPolygon2d(0);
  polygon2dDef *none = catmulSplineToPolygon2d(empty, 3, 0);
  EXPECT_EQ(none->nbPoints, 0);
  freePolygon2d(none);
  freePolygon2d(empty);
  freePolygon2d(in2);
  freePolygon3d(in3);
}

}  // namespace
