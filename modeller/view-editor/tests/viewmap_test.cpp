// The view mapping and orientations: scene points to pixels and back in
// parallel and perspective views, depth 0 and far points, grid snapping,
// lines of sight met with planes, the view-key orientations judged by Eigen
// in double, and framing the selection: nothing, objects, a face and a
// vertex.
#include <Eigen/Dense>

#include "objops.h"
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
  // The iso scale multiplies the view coordinates both ways.
  lib3dSetIsoScale(2);
  EXPECT_EQ(pixelOf({20, 20, -20}), std::make_pair(240, 160));
  point3dDef scaled{};
  scaled.view.z = 170;
  ed3ddrawInvertTrans(&view_, 240, 160, &scaled);
  EXPECT_FLOAT_EQ(scaled.local.x, 20);
  EXPECT_FLOAT_EQ(scaled.local.y, 20);
  lib3dSetIsoScale(1);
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
  p.local = {0, 0, -150};  // a coordinate of 0 counts as positive
  ed3ddrawPointCoord(&view_, &p, 800);
  EXPECT_EQ(p.view.x, 1024);
  EXPECT_EQ(p.view.y, 1024);
  // Back from a pixel at depth 0: the view-plane coordinates unscaled.
  ed3ddrawInvertTrans(&view_, 240, 180, &p);
  EXPECT_FLOAT_EQ(p.local.x, 40);
  EXPECT_FLOAT_EQ(p.local.y, 20);
  EXPECT_FLOAT_EQ(p.local.z, -150);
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
  edit3d.gridStepY = 0;
  edit3d.gridStepZ = 0.5f;
  const float cases[][2] = {{-0.25f, -0.5f}, {0.25f, 0.5f}, {0.74f, 0.5f}, {-0.76f, -1.0f}, {0, 0}};
  for (const auto &c : cases) {
    float p[3] = {c[0], 0.3f, c[0]};
    ed3ddrawToGrid(&view_, p);
    EXPECT_EQ(p[0], c[1]) << c[0];
    EXPECT_EQ(p[1], 0.3f) << "a step of 0 leaves the axis alone";
    EXPECT_EQ(p[2], c[1]) << c[0];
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
  // Nearly parallel: a line of sight meets the plane when n . direction is
  // 0.001 or more.
  const struct {
    float k;
    int met;
  } slants[] = {{0.00099f, 0}, {0.001f, 1}, {0.00101f, 1}, {-0.001f, 1}, {-0.00099f, 0}};
  for (const auto &c : slants) {
    n.local = {1, 0, c.k};
    EXPECT_EQ(ed3ddrawProjectToPlane(&view_, 230, 190, &n, 0, kept), c.met) << c.k;
  }
  // A tilted view, parallel (at iso scale 2) and perspective: the point met
  // lies on the plane z = 5 and under the pixel.
  const float len = sqrtf(14);
  edit3d.viewCamera.direction.local = {1 / len, 2 / len, 3 / len};
  edit3d.viewCamera.position.local = {-150 / len, -300 / len, -450 / len};
  for (int iso = 1; iso >= 0; iso--) {
    setView1();
    ed3ddrawSetView(&view_, 'c');
    draw_->isoView = iso;
    lib3dSetIsoScale(iso ? 2 : 1);
    n.local = {0, 0, 1};
    ASSERT_EQ(ed3ddrawProjectToPlane(&view_, 230, 190, &n, 5, out), 1) << iso;
    EXPECT_NEAR(out[2], 5, 1e-3) << iso;
    std::pair<int, int> pixel = pixelOf({out[0], out[1], out[2]});
    EXPECT_NEAR(pixel.first, 230, 1) << iso;
    EXPECT_NEAR(pixel.second, 190, 1) << iso;
  }
  lib3dSetIsoScale(1);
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
  for (int r = 0; r < 3; r++)
    EXPECT_NEAR(draw_->worldToView.m[r][3],
                -rowOf(draw_->worldToView, r).dot(Eigen::Vector3d(-1, -1, -1) * 150 / sqrt(3)), 1e-3);
  // A camera looking along x has no up from its direction: the world's y.
  edit3d.viewCamera.direction.local = {1, 0, 0};
  ed3dDrawResetMatrix(&view_);
  EXPECT_TRUE(rowOf(draw_->worldToView, 1).isApprox(Eigen::Vector3d::UnitY()));
  EXPECT_TRUE(rowOf(draw_->worldToView, 0).isApprox(-Eigen::Vector3d::UnitZ()));
}

TEST_F(ViewMapping, AxisKeysAreRepeatableAndTurningTwiceComesBack) {
  const struct {
    int key;
    Eigen::Vector3d right, up, forward;
  } cases[] = {{'x', {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
               {'Y', {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
               {'z', {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  float e = 150 + 800 * 150 / 418.0f;
  view_.width = 618;  // the smaller side counts
  for (const auto &c : cases) {
    ed3ddrawSetView(&view_, c.key);
    matrix3d once = draw_->worldToView;
    ed3ddrawSetView(&view_, c.key);
    EXPECT_EQ(memcmp(&once, &draw_->worldToView, sizeof once), 0);
    EXPECT_EQ(rowOf(once, 0), c.right);
    EXPECT_EQ(rowOf(once, 1), c.up);
    EXPECT_EQ(rowOf(once, 2), c.forward);
    EXPECT_EQ(once.m[0][3], 0);
    EXPECT_EQ(once.m[1][3], 0);
    EXPECT_NEAR(once.m[2][3], e, 1e-2);
    EXPECT_NEAR(rotationOf(once).determinant(), 1, 1e-6);
  }
  view_.width = 0;  // a view of no size: the eye at the camera's distance
  ed3ddrawSetView(&view_, 'z');
  EXPECT_FLOAT_EQ(draw_->worldToView.m[2][3], 150);
  view_.width = 418;
  ed3ddrawSetView(&view_, 'c');
  matrix3d start = draw_->worldToView;
  ed3ddrawSetView(&view_, 'f');
  EXPECT_TRUE(rowOf(draw_->worldToView, 2).isApprox(-rowOf(start, 2), 1e-5));
  EXPECT_TRUE(rowOf(draw_->worldToView, 1).isApprox(rowOf(start, 1), 1e-5)) << "turned about the up axis";
  for (int r = 0; r < 3; r++) EXPECT_NEAR(draw_->worldToView.m[r][3], start.m[r][3], 1e-3) << "about the origin";
  ed3ddrawSetView(&view_, 'f');
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 4; c++) EXPECT_NEAR(draw_->worldToView.m[r][c], start.m[r][c], 1e-3);
  ed3ddrawSetView(&view_, 'q');
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 4; c++) EXPECT_NEAR(draw_->worldToView.m[r][c], start.m[r][c], 1e-3);
}

TEST_F(ViewMapping, FramingAFaceLooksAtItAlongItsNormal) {
  // A cube turned by 30 degrees about (1, 2, 3) and moved, so that no
  // component of the face's normal is 0 or 1.
  editObj3dDef *cube = addObject(centredCube(20), "Cube");
  const float len = sqrtf(14);
  const vector3d axis = {1 / len, 2 / len, 3 / len};
  matrix3d turn;
  axeRotate(&axis, 30, &turn);
  turn.m[0][3] = 30;
  turn.m[1][3] = 10;
  editObj3dTransform(cube, &turn);
  edit3d.selectKind = selKindFace;
  selected3dDef *entry = (selected3dDef *)edit3d.selection->element;
  face3dDef *face = &cube->mesh.faces[1];
  entry->face = face;
  setPerspective();
  const vector3d &normal = face->normal.local;
  const Eigen::Vector3d n(normal.x, normal.y, normal.z);
  // The whole face, and its first two corners alone (an edge face): the
  // eye on the normal through their middle, f R / m out, R the bounding
  // radius; up along the first side.
  const int corners[] = {face->nbPoints, 2};
  for (int count : corners) {
    face->nbPoints = count;
    ed3dDrawResetMatrix(&view_);
    Eigen::Vector3d middle(0, 0, 0);
    for (int i = 0; i < count; i++) {
      const vector3d &p = cube->mesh.points[face->points[i]].local;
      middle += Eigen::Vector3d(p.x, p.y, p.z) / count;
    }
    const vector3d &p0 = cube->mesh.points[face->points[0]].local, &p1 = cube->mesh.points[face->points[1]].local;
    EXPECT_TRUE(rowOf(draw_->worldToView, 2).isApprox(-n, 1e-5)) << count;
    EXPECT_TRUE(rowOf(draw_->worldToView, 1)
                    .isApprox(Eigen::Vector3d(p1.x - p0.x, p1.y - p0.y, p1.z - p0.z).normalized(), 1e-5))
        << count;
    Eigen::Vector3d eye = middle + 800 * cube->mesh.sphereRadii[0] / 418 * n;
    for (int r = 0; r < 3; r++)
      EXPECT_NEAR(draw_->worldToView.m[r][3], -rowOf(draw_->worldToView, r).dot(eye), 1e-3) << count << " row " << r;
  }
  face->nbPoints = corners[0];
  // An entry without a face, or with a face of one corner, frames nothing.
  const Eigen::Vector3d cameraLook = Eigen::Vector3d(1, 1, 1).normalized();
  face->nbPoints = 1;
  ed3dDrawResetMatrix(&view_);
  EXPECT_TRUE(rowOf(draw_->worldToView, 2).isApprox(cameraLook, 1e-5));
  face->nbPoints = corners[0];
  entry->face = nullptr;
  setPerspective();
  ed3dDrawResetMatrix(&view_);
  EXPECT_TRUE(rowOf(draw_->worldToView, 2).isApprox(cameraLook, 1e-5));
}

TEST_F(ViewMapping, FramingObjectsBacksOffByTheirSizeAndFramingAVertexLooksAtItFromOutside) {
  editObj3dDef *cube = addObject(centredCube(20), "Cube");
  editObj3dTranslate(cube, 30, 0, 0);
  view_.width = 618;  // the smaller side counts
  const Eigen::Vector3d d = Eigen::Vector3d(1, 1, 1).normalized();
  const struct {
    int width;
    double m;
  } sizes[] = {{618, 418}, {0, 1}};  // a view of no size counts as one pixel
  for (const auto &size : sizes) {
    view_.width = size.width;
    // Objects: from the barycentre (30, 0, 0) back along the camera's
    // direction by f r / m + r, r the length of the maximum (50, 20, 20).
    edit3d.selectKind = selKindObject;
    ed3dDrawResetMatrix(&view_);
    double radius = Eigen::Vector3d(50, 20, 20).norm(), e = 800 * radius / size.m + radius;
    Eigen::Vector3d eye = Eigen::Vector3d(30, 0, 0) - e * d;
    EXPECT_TRUE(rowOf(draw_->worldToView, 2).isApprox(d, 1e-5));
    EXPECT_TRUE(rowOf(draw_->worldToView, 1).isApprox(Eigen::Vector3d(0, -1, 1).normalized(), 1e-5));
    for (int r = 0; r < 3; r++)
      EXPECT_NEAR(draw_->worldToView.m[r][3], -rowOf(draw_->worldToView, r).dot(eye), 1e-5 * e) << size.width;
  }
  view_.width = 618;
  // A vertex: from outside the object along the line from the origin
  // through the vertex, f R / m + 1 beyond it, R the bounding radius.
  edit3d.selectKind = selKindVertex;
  selected3dDef *entry = (selected3dDef *)edit3d.selection->element;
  const struct {
    int index;
    Eigen::Vector3d v, up;  // up: across a, 0 on its smallest axis (the later of two equal ones)
  } vertices[] = {{7, {50, 20, 20}, {-20, 50, 0}}, {0, {10, -20, -20}, {0, 20, -20}}};
  for (const auto &c : vertices) {
    entry->index = c.index;
    ed3dDrawResetMatrix(&view_);
    Eigen::Vector3d a = c.v.normalized();
    double g = 800 * cube->mesh.sphereRadii[0] / 418.0 + 1;
    EXPECT_TRUE(rowOf(draw_->worldToView, 2).isApprox(-a, 1e-5)) << c.index;
    EXPECT_TRUE(rowOf(draw_->worldToView, 1).isApprox(c.up.normalized(), 1e-5)) << c.index;
    EXPECT_NEAR(rotationOf(draw_->worldToView).determinant(), 1, 1e-5) << c.index;
    EXPECT_NEAR(draw_->worldToView.m[2][3], a.dot(c.v) + g, 1e-2) << c.index;
    EXPECT_NEAR(draw_->worldToView.m[0][3], -rowOf(draw_->worldToView, 0).dot(c.v), 1e-3) << c.index;
    EXPECT_NEAR(draw_->worldToView.m[1][3], -rowOf(draw_->worldToView, 1).dot(c.v), 1e-3) << c.index;
  }
  // An entry past the mesh's vertices frames nothing: the view camera's look.
  entry->index = cube->mesh.nbPoints;
  ed3dDrawResetMatrix(&view_);
  EXPECT_TRUE(rowOf(draw_->worldToView, 2).isApprox(d, 1e-5));
}
