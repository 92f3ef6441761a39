// Lattice deformers: rest positions, twist, blend (its axis following the
// box), shear, the stretch profile, the tube along straight and bent
// paths, the update hook, and lattices and paths that give nothing.
#include <gtest/gtest.h>
#include <math.h>

#include <array>
#include <functional>
#include <vector>

#include "deform3d.h"
#include "edit3d.h"
#include "fixed.h"
#include "zkmem.h"

namespace {

// A lattice over a box, its control points owned; the update hook counts
// its calls and answers 7.
class Deform : public ::testing::Test {
 protected:
  ed3ddrawDeformDef lattice = {};
  std::vector<point3dDef> points;
  static int updates;
  void SetUp() override {
    initFixed();
    edit3dHooks = edit3dHooksDef{};
    edit3dHooks.ed3ddrawDeformUpdate = [](ed3ddrawDeformDef *) { return ++updates, 7; };
    updates = 0;
    make(1, 1, 10, {-2, -1, 0}, {2, 1, 10});
  }
  void TearDown() override { edit3dHooks = edit3dHooksDef{}; }
  void make(int cx, int cy, int cz, vector3d min, vector3d max) {
    lattice.cellsX = cx;
    lattice.cellsY = cy;
    lattice.cellsZ = cz;
    lattice.boxMin = min;
    lattice.boxMax = max;
    points.assign((size_t)(cx + 1) * (cy + 1) * (cz + 1), point3dDef{});
    lattice.controlPoints = points.data();
  }
  const vector3d &at(int i, int j, int k) const {
    return points[((size_t)k * (lattice.cellsY + 1) + j) * (lattice.cellsX + 1) + i].local;
  }
  void expectLayer(int k, float tol, const std::function<vector3d(vector3d)> &expected) {
    for (int j = 0; j <= lattice.cellsY; j++)
      for (int i = 0; i <= lattice.cellsX; i++) {
        vector3d r;
        deformRestPosition(&lattice, i, j, k, &r);
        vector3d e = expected(r);
        const vector3d &p = at(i, j, k);
        EXPECT_NEAR(p.x, e.x, tol) << i << " " << j << " " << k;
        EXPECT_NEAR(p.y, e.y, tol) << i << " " << j << " " << k;
        EXPECT_NEAR(p.z, e.z, tol) << i << " " << j << " " << k;
      }
  }
  void expectAtRest(float tol = 1e-5f) {
    for (int k = 0; k <= lattice.cellsZ; k++) expectLayer(k, tol, [](vector3d r) { return r; });
  }
};
int Deform::updates = 0;

vector3d turnedAboutZ(vector3d r, double degrees) {
  double a = degrees * M_PI / 180;
  return {float(r.x * cos(a) - r.y * sin(a)), float(r.x * sin(a) + r.y * cos(a)), r.z};
}

}  // namespace

TEST_F(Deform, NeutralParametersGiveTheRestPositionsAndTheHookAnswers) {
  EXPECT_EQ(twistDeformer(&lattice, 0), 7);
  expectAtRest();
  EXPECT_EQ(shearDeformer(&lattice, 0, 0), 7);
  expectAtRest();
  EXPECT_EQ(blendDeformer(&lattice, 0, 3), 7);
  expectAtRest();
  EXPECT_EQ(stretchDeformer(&lattice, nullptr), 7);
  expectAtRest();
  EXPECT_EQ(updates, 4);
}

TEST_F(Deform, TwistTurnsEachLayerByItsShare) {
  for (int angle : {360, -360}) {
    twistDeformer(&lattice, angle);
    expectLayer(10, 1e-4f, [](vector3d r) { return r; });
  }
  twistDeformer(&lattice, 90);
  expectLayer(0, 1e-5f, [](vector3d r) { return r; });
  expectLayer(10, 1e-4f, [](vector3d r) { return turnedAboutZ(r, 90); });
  expectLayer(5, 1e-4f, [](vector3d r) { return turnedAboutZ(r, 45); });
  // a = 95 * 3 / 10 = 28 whole degrees
  twistDeformer(&lattice, 95);
  expectLayer(3, 1e-4f, [](vector3d r) { return turnedAboutZ(r, 28); });
}

TEST_F(Deform, BlendTurnsAboutAnAxisThatFollowsTheBox) {
  const float radius = 3;
  struct Case {
    int angle, layer, degrees;
  } cases[] = {{90, 10, 90}, {90, 5, 45}, {-90, 10, 270}, {400, 10, 40}, {400, 5, 200}};
  // the box as made, moved along y, and raised off the floor: the axis
  // lies on the box's bottom
  const struct { float y, z; } shifts[] = {{0, 0}, {25, 0}, {0, 5}};
  for (const auto &shift : shifts) {
    make(1, 1, 10, {-2, -1 + shift.y, shift.z}, {2, 1 + shift.y, 10 + shift.z});
    for (const Case &c : cases) {
      blendDeformer(&lattice, c.angle, radius);
      float by = lattice.boxMax.y + radius, bz = lattice.boxMin.z;
      double a = c.degrees * M_PI / 180;
      expectLayer(c.layer, 1e-3f, [&](vector3d r) {
        return vector3d{r.x, float((r.y - by) * cos(a) + by - (r.z - bz) * sin(a)),
                        float((r.y - by) * sin(a) + bz + (r.z - bz) * cos(a))};
      });
    }
  }
}

TEST_F(Deform, ShearMovesLayersByTheirHeight) {
  shearDeformer(&lattice, 2, -4);
  for (int k : {0, 4, 10})
    expectLayer(k, 1e-5f, [&](vector3d r) { return vector3d{r.x + 2 * k / 10.0f, r.y - 4 * k / 10.0f, r.z}; });
}

TEST_F(Deform, StretchFollowsTheProfile) {
  polygon2dDef *one = newPolygon2d(1);
  one->points[0] = {3, 0};
  stretchDeformer(&lattice, one);
  expectAtRest();
  // the profile's ends outside its height range; a straight profile in between
  polygon2dDef *p = newPolygon2d(3);
  p->points[0] = {1, 0};
  p->points[1] = {2, 5};
  p->points[2] = {3, 10};
  EXPECT_EQ(deformProfileValue(p, -1), 1.0f);
  EXPECT_EQ(deformProfileValue(p, 11), 3.0f);
  EXPECT_NEAR(deformProfileValue(p, 2.5f), 1.5f, 0.06f);
  EXPECT_EQ(deformProfileValue(nullptr, 2), 0.0f);
  EXPECT_EQ(deformProfileValue(one, 0), 0.0f);
  // a zigzag profile: each height is read on its own segment, the curve
  // stepped by 0.05 to the first point above it (at 2.5: t = 0.6 on the
  // first segment, (2 + 1.8 + 11 x 0.36 - 8 x 0.216) / 2 = 3.016)
  polygon2dDef *zigzag = newPolygon2d(4);
  const float zig[4][2] = {{1, 0}, {4, 5}, {2, 10}, {5, 15}};
  for (int i = 0; i < 4; i++) zigzag->points[i] = {zig[i][0], zig[i][1]};
  const float heights[][2] = {{2.5f, 3.016f}, {5, 4.006875f}, {7.5f, 2.838125f}, {10, 2.04075f}, {12.5f, 3.17675f}};
  for (const float *h : heights) EXPECT_NEAR(deformProfileValue(zigzag, h[0]), h[1], 1e-4f) << h[0];
  freePolygon2d(zigzag);
  make(2, 2, 2, {-2, -2, 0}, {2, 2, 10});
  stretchDeformer(&lattice, p);
  // the middle column lies on the axis and stays; corners move out along their diagonal
  expectLayer(0, 1e-5f, [](vector3d r) {
    float len = sqrtf(r.x * r.x + r.y * r.y);
    return len == 0 ? r : vector3d{r.x + 5 * r.x / len, r.y + 5 * r.y / len, r.z};
  });
  EXPECT_EQ(at(1, 1, 2).x, 0.0f);
  EXPECT_EQ(at(1, 1, 2).y, 0.0f);
  freePolygon2d(p);
  freePolygon2d(one);
  // two points, (1, 2) and (3, 11), over three layers of a box off the
  // axis (centre x 3, y 5): each layer pushed out by five times the profile
  // at its height, 1, 1.752, 2.36825 and 3
  polygon2dDef *two = newPolygon2d(2);
  two->points[0] = {1, 2};
  two->points[1] = {3, 11};
  make(1, 1, 3, {1, 3, 0}, {5, 7, 9});
  stretchDeformer(&lattice, two);
  const float values[4] = {1, 1.752f, 2.36825f, 3};
  for (int k = 0; k <= 3; k++)
    expectLayer(k, 1e-4f, [&](vector3d r) {
      float dx = r.x - 3, dy = r.y - 5, len = sqrtf(dx * dx + dy * dy), g = 5 * values[k];
      return vector3d{r.x + g * dx / len, r.y + g * dy / len, r.z};
    });
  freePolygon2d(two);
}

namespace {
curve3dDef *pathOf(const std::vector<std::array<float, 4>> &pts) {
  curve3dDef *c = newCurve3d((int)pts.size());
  for (size_t i = 0; i < pts.size(); i++) {
    c->points[i].x = pts[i][0];
    c->points[i].y = pts[i][1];
    c->points[i].z = pts[i][2];
    c->points[i].onCurve = (unsigned char)pts[i][3];
  }
  return c;
}
}  // namespace

TEST_F(Deform, TubeFollowsThePath) {
  // straight up: layers only translated, the top one on the last point
  make(1, 1, 3, {-1, -1, 0}, {1, 1, 6});
  curve3dDef *up = pathOf({{5, 5, 10, 1}, {5, 5, 19, 1}});
  EXPECT_EQ(tubeDeformer(&lattice, up), 7);
  for (int k = 0; k <= 3; k++)
    expectLayer(k, 1e-4f, [&](vector3d r) { return vector3d{r.x + 5, r.y + 5, 10 + 3.0f * k}; });
  freeCurve3d(up);
  // straight down: half a turn about x
  curve3dDef *down = pathOf({{0, 0, 0, 1}, {0, 0, -9, 1}});
  EXPECT_EQ(tubeDeformer(&lattice, down), 7);
  expectLayer(3, 1e-4f, [&](vector3d r) { return vector3d{r.x, -r.y, -9}; });
  freeCurve3d(down);
  // along x: the up direction turns to +x, the top layer on the end point
  curve3dDef *side = pathOf({{0, 0, 0, 1}, {9, 0, 0, 1}});
  tubeDeformer(&lattice, side);
  expectLayer(3, 1e-4f, [&](vector3d r) { return vector3d{9, r.y, -r.x}; });
  freeCurve3d(side);
  // a Bezier stretch: the top layer's centre on its end point
  curve3dDef *bent = pathOf({{0, 0, 0, 1}, {0, 0, 3, 0}, {3, 0, 6, 0}, {6, 0, 6, 1}});
  tubeDeformer(&lattice, bent);
  vector3d centre = {0, 0, 0};
  for (int j = 0; j <= 1; j++)
    for (int i = 0; i <= 1; i++) vectorAdd(&centre, &centre, &at(i, j, 3));
  vectorScale(&centre, 0.25f);
  EXPECT_NEAR(centre.x, 6, 1e-4);
  EXPECT_NEAR(centre.z, 6, 1e-4);
  freeCurve3d(bent);
  // along y and slanting down: each layer's centre on the path, the top
  // one on the end point
  make(1, 1, 3, {-1, -1, 0}, {1, 1, 6});
  curve3dDef *slope = pathOf({{1, 0, 2, 1}, {1, 9, -4, 1}});
  tubeDeformer(&lattice, slope);
  for (int k = 0; k <= 3; k++) {
    vector3d c = {0, 0, 0};
    for (int j = 0; j <= 1; j++)
      for (int i = 0; i <= 1; i++) vectorAdd(&c, &c, &at(i, j, k));
    EXPECT_NEAR(c.x / 4, 1, 1e-4) << k;
    EXPECT_NEAR(c.y / 4, 3.0f * k, 1e-4) << k;
    EXPECT_NEAR(c.z / 4, 2 - 2.0f * k, 1e-4) << k;
  }
  freeCurve3d(slope);
  // a lattice twice as tall as its path: the layers past the path's last
  // point find no segment there and are laid at the origin, upright
  make(1, 1, 6, {-1, -1, 0}, {1, 1, 60});
  curve3dDef *shortPath = pathOf({{0, 0, 0, 1}, {0, 0, 30, 1}});
  tubeDeformer(&lattice, shortPath);
  for (int k = 0; k <= 6; k++)
    expectLayer(k, 1e-4f, [&](vector3d r) { return vector3d{r.x, r.y, k < 3 ? 10.0f * k : 0.0f}; });
  freeCurve3d(shortPath);
}

TEST_F(Deform, BadLatticesAndShortPathsDoNothing) {
  curve3dDef *lone = pathOf({{1, 1, 1, 1}, {2, 2, 2, 0}});
  points.assign(points.size(), point3dDef{});
  EXPECT_EQ(tubeDeformer(&lattice, lone), 0);
  EXPECT_EQ(tubeDeformer(&lattice, nullptr), 0);
  freeCurve3d(lone);
  for (const point3dDef &p : points) EXPECT_EQ(p.local.z, 0.0f);
  lattice.cellsZ = 0;
  EXPECT_EQ(twistDeformer(&lattice, 90), 0);
  EXPECT_EQ(blendDeformer(nullptr, 90, 1), 0);
  EXPECT_EQ(updates, 0);
}
