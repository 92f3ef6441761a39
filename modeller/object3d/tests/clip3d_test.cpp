// Near-plane and screen-edge clipping of the renderer's polygon.
#include <cmath>

#include "3dclip.h"
#include "render3d_fixture.h"

class Clip3dTest : public Renderer3dTest {
 protected:
  void SetUp() override {
    Renderer3dTest::SetUp();
    canvas = newCanvas(320, 200);
    raster = newRaster(101, 51, 0);
    lib3dSetCanvas(canvas);
  }
  void TearDown() override {
    freeCanvas(canvas);
    freeRaster(raster);
    Renderer3dTest::TearDown();
  }
  // Loads a polygon of (x, y, z, attributes...) rows.
  static void load(const std::vector<std::vector<float>> &vertices) {
    clipPoint3d *p = lib3dClipReserve((int)vertices.size());
    for (size_t i = 0; i < vertices.size(); i++)
      for (int k = 0; k < CLIP3D_FLOATS; k++) p[i][k] = k < (int)vertices[i].size() ? vertices[i][k] : -99.0f;
    lib3d.nbClipPoints = (int)vertices.size();
  }
  static std::vector<float> vertex(int i) {
    return std::vector<float>(lib3d.clipPoints[i], lib3d.clipPoints[i] + CLIP3D_FLOATS);
  }
  canvasDef *canvas;
  rasterDef *raster;
};

TEST_F(Clip3dTest, InsideIsOnlyMovedToPixels) {
  load({{0, 0, 5, 1}, {10, 20, 7, 2}, {-159.5f, -99.5f, 1, 3}});
  clip3dFace(1);
  ASSERT_EQ(lib3d.nbClipPoints, 3);
  EXPECT_EQ(vertex(0), (std::vector<float>{160, 100, 5, 1, -99, -99, -99, -99}));
  EXPECT_EQ(vertex(1), (std::vector<float>{170, 80, 7, 2, -99, -99, -99, -99}));
  EXPECT_EQ(vertex(2), (std::vector<float>{0.5f, 199.5f, 1, 3, -99, -99, -99, -99}));
}

TEST_F(Clip3dTest, RightEdgeOfAnEvenTarget) {
  // x = hw is not accepted at once; after the move it lies at 320, one
  // beyond maxX, so the right edge cuts at 319.
  load({{0, 0, 5}, {160, 0, 5}, {0, 50, 5}});
  clip3dFace(0);
  ASSERT_EQ(lib3d.nbClipPoints, 4);
  int atMax = 0;
  for (int i = 0; i < 4; i++) {
    EXPECT_LE(lib3d.clipPoints[i][0], 319);
    atMax += lib3d.clipPoints[i][0] == 319;
  }
  EXPECT_EQ(atMax, 2);
}

// A vertex exactly on the near plane or on an image edge is inside: it is
// kept once, not doubled by crossings at itself. Each triangle also reaches
// beyond the right edge, which cuts it into a quadrilateral.
TEST_F(Clip3dTest, VerticesOnTheLimitsAreInside) {
  struct {
    const char *limit;
    std::vector<float> onIt;
  } cases[] = {
      {"near plane", {0, 0, 1}},
      {"left edge", {-160, 0, 5}},
      {"top edge", {0, 100, 5}},
      {"bottom edge", {0, -99, 5}},
  };
  for (auto &c : cases) {
    load({c.onIt, {200, 0, 5}, {0, 50, 5}});
    clip3dFace(0);
    EXPECT_EQ(lib3d.nbClipPoints, 4) << c.limit;
  }
}

TEST_F(Clip3dTest, NearPlaneCutInterpolatesInViewSpace) {
  // Projected with fov 1: view (x, y) = projected x depth.
  // Vertex 2 is behind the near plane.
  load({{2, 0, 2, 10, 100}, {0, 3, 2, 20, 200}, {-4, 4, 0.5f, 30, 300}});
  clip3dFace(2);
  ASSERT_EQ(lib3d.nbClipPoints, 4);
  // Order: the cut on 2 -> 0, vertex 0, vertex 1, the cut on 1 -> 2.
  EXPECT_FLOAT_EQ(lib3d.clipPoints[1][0], 162);
  EXPECT_FLOAT_EQ(lib3d.clipPoints[2][1], 97);
  // Edge 1 -> 2: s = (1 - 0.5) / (2 - 0.5) = 1/3 from vertex 2 towards 1:
  // view x = -2 + (0 - (-2)) / 3, view y = 2 + (6 - 2) / 3.
  auto v = vertex(3);
  EXPECT_NEAR(v[0], 160 - 2 + 2.0f / 3, 1e-4);
  EXPECT_NEAR(v[1], 100 - (2 + 4.0f / 3), 1e-4);
  EXPECT_EQ(v[2], 1);
  EXPECT_NEAR(v[3], 30 - 10.0f / 3, 1e-4);
  EXPECT_NEAR(v[4], 300 - 100.0f / 3, 1e-3);
  // Edge 2 -> 0: s = 2/3 from vertex 0 towards 2; view x = 4 - 6 x 2/3 = 0.
  v = vertex(0);
  EXPECT_NEAR(v[0], 160, 1e-4);
  EXPECT_EQ(v[2], 1);
  EXPECT_NEAR(v[3], 10 + 40.0f / 3, 1e-4);
}

TEST_F(Clip3dTest, WhollyBehindLeavesNothing) {
  load({{0, 0, 0.5f}, {10, 0, -3}, {0, 10, 0.99f}});
  clip3dFace(0);
  EXPECT_EQ(lib3d.nbClipPoints, 0);
}

TEST_F(Clip3dTest, ScreenEdgesCutWithAttributes) {
  struct Case {
    const char *name;
    std::vector<std::vector<float>> polygon;
    int axis;
    float limit;
  } cases[] = {
      {"right", {{0, 0, 4, 0}, {200, 0, 8, 100}, {0, 50, 4, 0}}, 0, 319},
      {"left", {{0, 0, 4, 0}, {-200, 0, 8, 100}, {0, 50, 4, 0}}, 0, 0},
      {"top", {{0, 0, 4, 0}, {0, 150, 8, 100}, {50, 0, 4, 0}}, 1, 0},
      {"bottom", {{0, 0, 4, 0}, {0, -150, 8, 100}, {50, 0, 4, 0}}, 1, 199},
  };
  for (const Case &c : cases) {
    load(c.polygon);
    clip3dFace(1);
    ASSERT_EQ(lib3d.nbClipPoints, 4) << c.name;
    int cuts = 0;
    for (int i = 0; i < 4; i++) {
      const float *p = lib3d.clipPoints[i];
      EXPECT_GE(p[0], 0) << c.name;
      EXPECT_LE(p[0], 319) << c.name;
      EXPECT_GE(p[1], 0) << c.name;
      EXPECT_LE(p[1], 199) << c.name;
      if (p[c.axis] == c.limit && p[3] != 0) {
        cuts++;
        // Depth and attribute advance together along the cut edge.
        EXPECT_NEAR(p[2], 4 + p[3] / 100 * 4, 1e-3) << c.name;
      }
    }
    EXPECT_EQ(cuts, 2) << c.name;
  }
}

TEST_F(Clip3dTest, RasterTargetUsesTheRasterSize) {
  lib3dSetRaster(raster);  // 101 x 51: centre (50, 25), bounds (100, 50)
  load({{-50.5f, 0, 3}, {50, 0, 3}, {0, 25.5f, 3}});
  clip3dFaceRgb(0);
  ASSERT_GE(lib3d.nbClipPoints, 3);
  for (int i = 0; i < lib3d.nbClipPoints; i++) {
    EXPECT_GE(lib3d.clipPoints[i][0], 0);
    EXPECT_LE(lib3d.clipPoints[i][0], 100);
    EXPECT_GE(lib3d.clipPoints[i][1], 0);
  }
}

TEST_F(Clip3dTest, ManyVerticesGrowTheBuffers) {
  // A star of 3000 points sticking out on every side: each spike crossing
  // an edge adds vertices, far beyond any fixed buffer.
  std::vector<std::vector<float>> star;
  for (int i = 0; i < 3000; i++) {
    double a = 2 * M_PI * i / 3000, r = i % 2 ? 400 : 60;
    star.push_back({float(r * cos(a)), float(r * sin(a)), 5, float(i)});
  }
  load(star);
  clip3dFace(1);
  ASSERT_GT(lib3d.nbClipPoints, 3000);
  EXPECT_GE(lib3d.maxClipPoints, lib3d.nbClipPoints);
  for (int i = 0; i < lib3d.nbClipPoints; i++) {
    const float *p = lib3d.clipPoints[i];
    ASSERT_TRUE(p[0] >= 0 && p[0] <= 319 && p[1] >= 0 && p[1] <= 199) << i;
  }
}

TEST_F(Clip3dTest, NotANumberIsDropped) {
  load({{0, 0, 5}, {NAN, 0, 5}, {0, 10, 5}});
  clip3dFace(0);
  EXPECT_EQ(lib3d.nbClipPoints, 0);
  lib3dSetCanvas(nullptr);
  load({{0, 0, 5}, {1, 0, 5}, {0, 1, 5}});
  clip3dFace(0);
  EXPECT_EQ(lib3d.nbClipPoints, 0);
}

TEST_F(Clip3dTest, FarDepthIsHeldWithinFixedPoint) {
  load({{0, 0, 1e9f}, {1, 0, 5}, {0, 1, 5}});
  clip3dFace(0);
  ASSERT_EQ(lib3d.nbClipPoints, 3);
  EXPECT_EQ(lib3d.clipPoints[0][2], LIB3D_MAX_DEPTH);
}
