// The view mapping and orientations: scene points to pixels and back in
// parallel and perspective views, depth 0 and far points, grid snapping,
// lines of sight met with planes, the view-key orientations judged by Eigen
// in double, and framing the selection.
#include <Eigen/Dense>

#include "viewtest.h"

using ViewMapping = ViewTest;

static Eigen::Matrix3d rotationOf(const matrix3d &m) {
  Eigen::Matrix3d r;
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) r(i, j) = m.m[i][j];
  return r;
}

static Eigen::Vector3d rowOf(const matrix3d &m, int r) { return {m.m[r][0], m.m[r][1], m.m[r][2]}; }

TEST_F(ViewMapping, ParallelViewOneMapsWorldXYToPixelsAndBackExactly) {
  const struct {
    vector3d world;
    int x, y;
  } cases[] = {{{0, 0, 0}, 200, 200}, {{20, 20, -20}, 220, 180}, {{-20, 35, 7}, 180, 165}, {{150, -120, 0}, 350, 320}};
  for (const auto &c : cases) {
    EXPECT_EQ(pixelOf(c.world), std::make_pair(c.x, c.y)) << c.world.x << "," << c.world.y;
    point3dDef p{};
    p.local = c.world;
    ed3ddrawPointCoord(&view_, &p, 1);
    ed3ddrawInvertTrans(&view_, c.x, c.y, &p);
    EXPECT_FLOAT_EQ(p.local.x, c.world.x);
    EXPECT_FLOAT_EQ(p.local.y, c.world.y);
    EXPECT_NEAR(p.local.z, c.world.z, 1e-4);
  }
  // Zoom and scrolling: pixel = cx + (ox + x) zoom with ox = 500 - centerX.
  draw_->zoom = 2;
  draw_->centerX = 490;
  draw_->centerY = 520;
  EXPECT_EQ(pixelOf({10, 10, 0}), std::make_pair(200 + (10 + 10) * 2, 200 - (20 + 10) * 2));
}

TEST_F(ViewMapping, PerspectivePointsDivideByDepthAndDepthZeroGoesToTheCorners) {
  setPerspective();
  EXPECT_EQ(pixelOf({10, 5, 50}), std::make_pair(200 + 800 * 10 / 200, 200 - 800 * 5 / 200));
  point3dDef p{};
  p.local = {3, -4, -150};  // on the eye plane
  ed3ddrawPointCoord(&view_, &p, 800);
  EXPECT_EQ(p.view.x, 1024);
  EXPECT_EQ(p.view.y, -1024);
  EXPECT_EQ(p.view.z, 0);
  // Back from a pixel at the depth of a point.
  p.local = {10, 5, 50};
  ed3ddrawPointCoord(&view_, &p, 800);
  ed3ddrawInvertTrans(&view_, 240, 180, &p);
  EXPECT_NEAR(p.local.x, 10, 1e-4);
  EXPECT_NEAR(p.local.y, 5, 1e-4);
  EXPECT_NEAR(p.local.z, 50, 1e-4);
}

TEST_F(ViewMapping, FarPixelsSaturateInsteadOfOverflowing) {
  EXPECT_EQ(ed3ddrawPixel(1e12f), 1 << 24);
  EXPECT_EQ(ed3ddrawPixel(-1e12f), -(1 << 24));
  EXPECT_EQ(ed3ddrawPixel(NAN), -(1 << 24));
  EXPECT_EQ(ed3ddrawPixel(-12.9f), -12);
  draw_->zoom = 1e9f;
  EXPECT_EQ(pixelOf({10, -10, 0}), std::make_pair(1 << 24, 1 << 24));
}

TEST_F(ViewMapping, GridSnapsToTheNearestStepWithHalvesAwayFromZero) {
  edit3d.gridStepX = 0.5f;
  edit3d.gridStepY = 0.5f;
  edit3d.gridStepZ = 0;
  const float cases[][2] = {{-0.25f, -0.5f}, {0.25f, 0.5f}, {0.74f, 0.5f}, {-0.76f, -1.0f}, {0, 0}};
  for (const auto &c : cases) {
    float p[3] = {c[0], c[0], 0.3f};
    ed3ddrawToGrid(&view_, p);
    EXPECT_EQ(p[0], c[1]) << c[0];
    EXPECT_EQ(p[1], c[1]) << c[0];
    EXPECT_EQ(p[2], 0.3f) << "a step of 0 leaves the axis alone";
  }
}

TEST_F(ViewMapping, LinesOfSightMeetPlanesUnlessParallel) {
  point3dDef n{};
  n.local = {0, 0, 1};
  float out[3] = {7, 7, 7};
  // Parallel view along +z onto z = 5: the pixel's world x, y.
  ASSERT_EQ(ed3ddrawProjectToPlane(&view_, 230, 190, &n, 5, out), 1);
  EXPECT_NEAR(out[0], 30, 1e-4);
  EXPECT_NEAR(out[1], 10, 1e-4);
  EXPECT_NEAR(out[2], 5, 1e-4);
  // Perspective: the ray from the eye (0, 0, -150) through the pixel.
  setPerspective();
  ASSERT_EQ(ed3ddrawProjectToPlane(&view_, 240, 200, &n, 50, out), 1);
  EXPECT_NEAR(out[0], 40 * 200 / 800.0, 1e-3);
  EXPECT_NEAR(out[2], 50, 1e-3);
  // Looking along the plane x = 0: nothing, and out untouched.
  n.local = {1, 0, 0};
  setView1();
  float kept[3] = {1, 2, 3};
  EXPECT_EQ(ed3ddrawProjectToPlane(&view_, 230, 190, &n, 0, kept), 0);
  EXPECT_EQ(kept[0], 1);
  EXPECT_EQ(kept[2], 3);
}

TEST_F(ViewMapping, TheCameraKeyLooksThroughTheViewCameraWithTheWorldUp) {
  ed3ddrawSetView(&view_, 'c');
  Eigen::Vector3d d = Eigen::Vector3d(1, 1, 1).normalized();
  Eigen::Vector3d up = d.cross(Eigen::Vector3d::UnitY().cross(d)).normalized();
  Eigen::Vector3d right = up.cross(d);
  Eigen::Vector3d eye = -150 * d;
  EXPECT_TRUE(rowOf(draw_->worldToView, 0).isApprox(right, 1e-5));
  EXPECT_TRUE(rowOf(draw_->worldToView, 1).isApprox(Eigen::Vector3d(-1, 2, -1).normalized(), 1e-5));
  EXPECT_TRUE(rowOf(draw_->worldToView, 2).isApprox(d, 1e-5));
  for (int r = 0; r < 3; r++) EXPECT_NEAR(draw_->worldToView.m[r][3], -rowOf(draw_->worldToView, r).dot(eye), 1e-3);
  // The eye lands at the view's origin and the origin straight ahead.
  EXPECT_NEAR(pixelOf({0, 0, 0}).first, 200, 1);
}

TEST_F(ViewMapping, FramingNothingLooksFromTheViewCameraWithItsOwnUp) {
  ed3dDrawResetMatrix(&view_);
  EXPECT_TRUE(rowOf(draw_->worldToView, 1).isApprox(Eigen::Vector3d(0, -1, 1).normalized(), 1e-5));
  EXPECT_TRUE(rowOf(draw_->worldToView, 2).isApprox(Eigen::Vector3d(1, 1, 1).normalized(), 1e-5));
  EXPECT_TRUE(rotationOf(draw_->worldToView).determinant() > 0.999);
}

TEST_F(ViewMapping, AxisKeysAreRepeatableAndTurningTwiceComesBack) {
  const struct {
    int key;
    Eigen::Vector3d forward;
  } cases[] = {{'x', {1, 0, 0}}, {'Y', {0, 1, 0}}, {'z', {0, 0, 1}}};
  float e = 150 + 800 * 150 / 418.0f;
  for (const auto &c : cases) {
    ed3ddrawSetView(&view_, c.key);
    matrix3d once = draw_->worldToView;
    ed3ddrawSetView(&view_, c.key);
    EXPECT_EQ(memcmp(&once, &draw_->worldToView, sizeof once), 0);
    EXPECT_TRUE(rowOf(once, 2).isApprox(c.forward));
    EXPECT_NEAR(once.m[2][3], e, 1e-2);
    EXPECT_NEAR(rotationOf(once).determinant(), 1, 1e-6);
  }
  ed3ddrawSetView(&view_, 'c');
  matrix3d start = draw_->worldToView;
  ed3ddrawSetView(&view_, 'f');
  EXPECT_TRUE(rowOf(draw_->worldToView, 2).isApprox(-rowOf(start, 2), 1e-5));
  ed3ddrawSetView(&view_, 'f');
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 4; c++) EXPECT_NEAR(draw_->worldToView.m[r][c], start.m[r][c], 1e-3);
  ed3ddrawSetView(&view_, 'q');
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 4; c++) EXPECT_NEAR(draw_->worldToView.m[r][c], start.m[r][c], 1e-3);
}

TEST_F(ViewMapping, FramingAFaceLooksAtItAlongItsNormal) {
  editObj3dDef *cube = addObject(centredCube(20), "Cube");
  edit3d.selectKind = selKindFace;
  selected3dDef *entry = (selected3dDef *)edit3d.selection->element;
  entry->face = &cube->mesh.faces[1];  // +z
  ed3dDrawResetMatrix(&view_);
  EXPECT_TRUE(rowOf(draw_->worldToView, 2).isApprox(Eigen::Vector3d(0, 0, -1), 1e-5));
  // The face's centre lies straight ahead.
  EXPECT_EQ(pixelOf({0, 0, 20}), std::make_pair(200, 200));
}
