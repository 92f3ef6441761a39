// Object transforms with the facing test, the two projections, the light
// preparation with fog, and the in-place mesh transform.
#include "3dproject.h"
#include "render3d_fixture.h"

class Project3dTest : public Renderer3dTest {};

// A triangle in the plane z = 10 seen from the origin.
static obj3dDef *triangleAt10() { return meshOf({{0, 0, 10}, {1, 0, 10}, {0, 1, 10}}, {{0, 1, 2}}); }

TEST_F(Project3dTest, FacingFollowsTheNormal) {
  obj3dDef *o = triangleAt10();
  for (float nz : {-1.0f, 1.0f}) {
    o->faces[0].normal.local = {0, 0, nz};
    object3dToView(o, &matrixUnit);
    EXPECT_EQ(o->faces[0].visible, nz < 0 ? 1 : 0) << nz;
  }
  // The same test on world positions.
  o->faces[0].normal.local = {0, 0, -1};
  object3dToWorld(o, &matrixUnit);
  EXPECT_EQ(o->faces[0].visible, 1);
  EXPECT_FLOAT_EQ(o->points[1].world.x, 1);
  freeObj3d(o);
}

TEST_F(Project3dTest, NearlyEdgeOnCornerPassesTheDecisionOn) {
  // Corners (0, 0, 0), (0, 0, 5), (0, 1, 5): the first is always edge-on.
  obj3dDef *o = meshOf({{0, 0, 0}, {0, 0, 5}, {0, 1, 5}}, {{0, 1, 2}});
  struct Case {
    vector3d normal;
    int visible;
  } cases[] = {
      {{0, 0, -1}, 1},          // second corner: -5
      {{0, 0, 1}, 0},           // second corner: 5
      {{1, 0, 0}, 1},           // third corner: 0 counts as visible
      {{0, 1, 0}, 0},           // third corner: 1
      {{0, 0.01f, -0.001f}, 0}  // second corner -0.005 is within the tolerance; third 0.005
  };
  for (const Case &c : cases) {
    o->faces[0].normal.local = c.normal;
    object3dToView(o, &matrixUnit);
    EXPECT_EQ(o->faces[0].visible, c.visible) << c.normal.x << " " << c.normal.y << " " << c.normal.z;
  }
  freeObj3d(o);

  // The first corner decides beyond 0.01 (even against the second); a face
  // of one or two corners is decided by its last; one of none is not seen.
  const struct {
    std::vector<vector3d> corners;
    int visible;
  } faces[] = {
      {{{0, 0, 1}, {0, 0, -5}, {0, 1, -5}}, 0},
      {{{0, 0, -1}, {0, 0, 5}, {0, 1, 5}}, 1},
      {{{0, 0, 0.0101f}, {0, 0, -5}, {0, 1, -5}}, 0},
      {{{0, 0, 0.01f}, {0, 0, -5}, {0, 1, -5}}, 1},
      {{{0, 0, -0.0101f}, {0, 0, 5}, {0, 1, 5}}, 1},
      {{{0, 0, -0.01f}, {0, 0, 5}, {0, 1, 5}}, 0},
      {{{0, 0, 0}, {0, 0, 0.01f}, {0, 1, -5}}, 1},
      {{{0, 0, 0}, {0, 0, 0.0101f}, {0, 1, -5}}, 0},
      {{{0, 0, -1}}, 1},
      {{{0, 0, 0}}, 0},
      {{{0, 0, 0}, {0, 0, -1}}, 1},
      {{{0, 0, 0}, {0, 0, 0}}, 0},
      {{}, 0},
  };
  for (const auto &c : faces) {
    std::vector<int> corners;
    for (int i = 0; i < (int)c.corners.size(); i++) corners.push_back(i);
    obj3dDef *one = meshOf(c.corners.empty() ? std::vector<vector3d>{{0, 0, -1}} : c.corners, {corners});
    one->faces[0].normal.local = {0, 0, 1};
    one->faces[0].visible = 7;
    object3dToView(one, &matrixUnit);
    EXPECT_EQ(one->faces[0].visible, c.visible)
        << c.corners.size() << " corners, the first at z " << (c.corners.empty() ? 0 : c.corners[0].z);
    freeObj3d(one);
  }

  // Each face is decided by its own third corner, whichever face came
  // before.
  obj3dDef *two = meshOf({{0, 0, 0}, {0, 0, 5}, {0, 1, 5}, {0, -1, 5}}, {{0, 1, 2}, {0, 1, 3}});
  two->faces[0].normal.local = two->faces[1].normal.local = {0, 1, 0};
  object3dToView(two, &matrixUnit);
  EXPECT_EQ(two->faces[0].visible, 0);
  EXPECT_EQ(two->faces[1].visible, 1);
  freeObj3d(two);
}

TEST_F(Project3dTest, PerspectiveProjection) {
  obj3dDef *o = meshOf({{10, 5, 100}, {-3, 4, 0}, {3, -4, 0}, {0, 0, 1}, {0, 0, 0}}, {{0, 1, 2, 3}});
  object3dToView(o, &matrixUnit);
  projectObject3d(o, lib3dCameraLight());
  EXPECT_FLOAT_EQ(o->points[0].view.x, 25.6f);
  EXPECT_FLOAT_EQ(o->points[0].view.y, 12.8f);
  EXPECT_FLOAT_EQ(o->points[0].view.z, 100);
  // Depth 0: pushed to +-1024 instead of dividing by zero.
  EXPECT_EQ(o->points[1].view.x, -1024);
  EXPECT_EQ(o->points[1].view.y, 1024);
  EXPECT_EQ(o->points[2].view.x, 1024);
  EXPECT_EQ(o->points[2].view.y, -1024);
  EXPECT_EQ(o->points[4].view.x, 1024);  // 0 goes the positive way
  EXPECT_EQ(o->points[4].view.y, 1024);
  freeObj3d(o);
}

TEST_F(Project3dTest, LightPreparationAndFog) {
  lib3dSetFog(100, 300);
  light3dDef light = *lib3dCameraLight();
  light.position.view = {0, 30, 0};
  light.fallOffStart = 0;
  light.fallOffEnd = 10;
  struct Case {
    float depth, fog;
  } cases[] = {{40, 1}, {100, 1}, {200, 0.5f}, {300, 0}};
  for (const Case &c : cases) {
    obj3dDef *o = meshOf({{-1, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 2, 1}});
    matrix3d m = translation(0, 0, c.depth);
    object3dToView(o, &m);
    projectObject3d(o, &light);
    EXPECT_EQ(o->light, &light);
    EXPECT_FLOAT_EQ(o->fog, c.fog) << c.depth;
    // Unit direction from the sphere centre to the light, in both parts.
    vector3d d = {0, 30, -c.depth};
    float len = std::sqrt(d.y * d.y + d.z * d.z);
    EXPECT_NEAR(o->lightDir.view.y, 30 / len, 1e-6);
    EXPECT_NEAR(o->lightDir.local.z, -c.depth / len, 1e-6);
    EXPECT_NEAR(o->lightDist2, len * len, len * len * 1e-6);
    EXPECT_EQ(o->faces[0].visible, 1);
    EXPECT_EQ(o->faces[0].light, &light);
    EXPECT_FLOAT_EQ(o->faces[0].fog, c.fog);
    freeObj3d(o);
  }

  // The squared distance is kept only for a light with a fall-off (from 0
  // up, to beyond 0); a face turned away keeps its light and fog.
  const struct {
    float start, end;
    bool kept;
  } fallOffs[] = {{0, 10, true}, {-0.001f, 10, false}, {0, 0, false}, {0, 0.001f, true}, {-1, 0, false}};
  for (const auto &f : fallOffs) {
    SCOPED_TRACE(std::to_string(f.start) + " to " + std::to_string(f.end));
    light.fallOffStart = f.start;
    light.fallOffEnd = f.end;
    obj3dDef *o = meshOf({{-1, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 2, 1}, {0, 1, 2}});
    o->lightDist2 = -5;
    o->faces[1].fog = 0.25f;
    matrix3d m = translation(0, 0, 40);
    object3dToView(o, &m);
    projectObject3d(o, &light);
    EXPECT_EQ(o->lightDist2 != -5, f.kept);
    EXPECT_EQ(o->faces[1].visible, 0);
    EXPECT_EQ(o->faces[1].light, nullptr);
    EXPECT_EQ(o->faces[1].fog, 0.25f);
    freeObj3d(o);
  }
}

TEST_F(Project3dTest, BeyondFogEndEverythingIsDark) {
  obj3dDef *o = makeSphere(1, 8, 4);
  initSegObj3d(o, nullptr);
  phongObj3d(o, 100);
  ASSERT_GT(o->nbNormals, 0);
  for (int i = 0; i < o->nbFaces; i++) {
    o->faces[i].level = 77;
    o->faces[i].fog = 0.5f;
  }
  o->fog = 0.5f;
  matrix3d m = translation(0, 0, 2000);
  object3dToView(o, &m);
  projectObject3d(o, lib3dCameraLight());
  EXPECT_EQ(o->fog, 0);
  for (int i = 0; i < o->nbNormals; i++) EXPECT_EQ(o->normals[i].view.z, 0);
  for (int i = 0; i < o->nbFaces; i++) {
    EXPECT_EQ(o->faces[i].level, 0);
    EXPECT_EQ(o->faces[i].fog, 0);
    EXPECT_EQ(o->faces[i].light, lib3dCameraLight());
  }
  freeObj3d(o);
}

TEST_F(Project3dTest, SphereCentresGoAlongAndNoLightMeansTheCameraLight) {
  // The centres of the object's spheres (at least the first, at most
  // three) are carried into view space with the vertices.
  const struct { int spheres, carried; } cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 3}, {4, 3}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.spheres);
    obj3dDef *o = triangleAt10();
    o->nbSpheres = c.spheres;
    for (int i = 0; i < 3; i++) {
      o->sphereCentres[i].local = {float(i), 0, 0};
      o->sphereCentres[i].view = {-9, -9, -9};
      o->sphereRadii[i] = 5;
    }
    matrix3d m = translation(0, 0, 20);
    object3dToView(o, &m);
    for (int i = 0; i < 3; i++) {
      EXPECT_EQ(o->sphereCentres[i].view.z, i < c.carried ? 20 : -9) << i;
      EXPECT_EQ(o->sphereRadii[i], 5);
    }
    // Projected without a light, the object is lit by a white light of
    // intensity 1 at the camera.
    projectObject3d(o, nullptr);
    ASSERT_NE(o->light, nullptr);
    EXPECT_EQ(o->light->intensity, 1);
    EXPECT_EQ(o->light->red + o->light->green + o->light->blue, 3 * 255);
    freeObj3d(o);
  }
}

TEST_F(Project3dTest, IsometricProjection) {
  obj3dDef *o = meshOf({{1, 2, 10}, {2, 2, 10}, {1, 3, 10}}, {{0, 1, 2}});
  struct Case {
    vector3d normal;
    int visible;
  } cases[] = {{{0, 0, -1}, 1}, {{0, 0, 1}, 0}, {{1, 0, 0}, 1}};
  for (const Case &c : cases) {
    o->faces[0].normal.local = c.normal;
    object3dToView(o, &matrixUnit);
    projectIsoObject3d(o, lib3dCameraLight());
    EXPECT_EQ(o->faces[0].visible, c.visible);
  }
  EXPECT_FLOAT_EQ(o->points[0].view.x, 5);
  EXPECT_FLOAT_EQ(o->points[0].view.y, 10);
  EXPECT_FLOAT_EQ(o->points[0].view.z, 10);
  freeObj3d(o);
}

// Local to world then world to view lands where one local to view with the
// product of the two matrices does, and faces the same way.
TEST_F(Project3dTest, WorldToViewAfterLocalToWorldEqualsTheProduct) {
  obj3dDef *o = makeSphere(2, 8, 4);
  phongObj3d(o, 100);
  matrix3d toWorld, toView, both;
  makeRotateMatrix(matrixSetUnit(&toWorld), 30, 0, 45);
  toWorld.m[0][3] = 3;
  makeRotateMatrix(matrixSetUnit(&toView), 0, 60, 0);
  toView.m[2][3] = 20;
  matrix4x4Mul(&both, &toWorld, &toView);
  object3dToView(o, &both);
  std::vector<vector3d> expected;
  std::vector<int> visible;
  for (int i = 0; i < o->nbPoints; i++) expected.push_back(o->points[i].view);
  for (int i = 0; i < o->nbFaces; i++) visible.push_back(o->faces[i].visible);
  for (int i = 0; i < o->nbPoints; i++) o->points[i].view = {0, 0, 0};
  object3dToWorld(o, &toWorld);
  object3dWorldToView(o, &toView);
  for (int i = 0; i < o->nbPoints; i++) {
    EXPECT_NEAR(o->points[i].view.x, expected[i].x, 1e-4) << i;
    EXPECT_NEAR(o->points[i].view.y, expected[i].y, 1e-4) << i;
    EXPECT_NEAR(o->points[i].view.z, expected[i].z, 1e-4) << i;
  }
  int differ = 0;
  for (int i = 0; i < o->nbFaces; i++) differ += o->faces[i].visible != visible[i];
  EXPECT_EQ(differ, 0);
  freeObj3d(o);
}

TEST_F(Project3dTest, TransformObjectBakesTheMatrix) {
  obj3dDef *o = makeSphere(2, 8, 4);
  initSegObj3d(o, nullptr);
  phongObj3d(o, 100);
  float radius = o->sphereRadii[0];
  matrix3d m;
  matrixSetUnit(&m);
  addScaleMatrix(&m, 2, 2, 2);
  m.m[0][3] = 5;
  transformObject(o, &m);
  EXPECT_FLOAT_EQ(o->points[0].local.y, 4);
  EXPECT_FLOAT_EQ(o->points[0].local.x, 5);
  for (int i = 0; i < o->nbNormals; i++) EXPECT_NEAR(vectorLen(&o->normals[i].local), 1, 1e-5);
  EXPECT_NEAR(o->sphereRadii[0], 2 * radius, 1e-4);
  EXPECT_NEAR(o->sphereCentres[0].local.x, 5, 1e-4);
  freeObj3d(o);
}

TEST_F(Project3dTest, DrawPolyOutlinesInColourZero) {
  canvasDef *canvas = newCanvas(20, 20);
  memset(canvas->pixels, 9, 400);
  lib3dSetCanvas(canvas);
  obj3dDef *o = meshOf({{-5, -5, 1}, {5, -5, 1}, {5, 5, 1}}, {{0, 1, 2}});
  for (int i = 0; i < 3; i++) o->points[i].view = o->points[i].local;
  drawPoly(&o->faces[0], o->points);
  // Screen positions: view + centre, y not flipped.
  EXPECT_EQ(canvas->lines[5][5], 0);
  EXPECT_EQ(canvas->lines[5][10], 0);
  EXPECT_EQ(canvas->lines[15][15], 0);
  EXPECT_EQ(canvas->lines[10][15], 0);
  EXPECT_EQ(canvas->lines[15][5], 9);
  freeObj3d(o);
  freeCanvas(canvas);
}
