#include "rasterrotate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fixed.h"
#include "raster_image.h"

namespace {

class RasterRotate : public ::testing::Test {
 protected:
  void SetUp() override { initFixed(); }
};

std::vector<int> pixelsOf(const rasterDef *r) { return std::vector<int>(r->pixels, r->pixels + r->width * r->height); }

void expectSame(rasterDef *got, const rasterDef *want, const std::string &what) {
  ASSERT_NE(got, nullptr) << what;
  EXPECT_EQ(got->width, want->width) << what;
  EXPECT_EQ(got->height, want->height) << what;
  EXPECT_EQ(pixelsOf(got), pixelsOf(want)) << what;
  freeRaster(got);
}

}  // namespace

TEST_F(RasterRotate, QuarterTurnsEqualPamflip) {
  REQUIRE_TOOL("pamflip", "netpbm");
  testsupport::TempDir dir;
  testsupport::Image image = testsupport::makeTestImage(13, 7, 5);
  std::string source = dir.file("source.ppm");
  ASSERT_TRUE(testsupport::writePpm(source, image));
  rasterDef *r = fromImage(image);
  struct {
    const char *flag;
    rasterDef *(*turn)(const rasterDef *);
  } cases[] = {{"-r90", rotate90Raster}, {"-r180", rotate180Raster}, {"-r270", rotate270Raster}};
  for (auto &c : cases) {
    testsupport::Image peer = peerDecode(std::string("pamflip ") + c.flag + " " + q(source), dir.file("peer.pam"));
    rasterDef *turned = c.turn(r);
    EXPECT_EQ(testsupport::maxChannelDifference(toImage(turned), peer), 0) << c.flag;
    freeRaster(turned);
  }
  rasterDef *there = rotate90Raster(r);
  expectSame(rotate270Raster(there), r, "a quarter turn and back");
  freeRaster(there);
  freeRaster(r);
}

TEST_F(RasterRotate, AnglesReduceToQuarterTurnsAndARemainder) {
  rasterDef *r = fromImage(testsupport::makeTestImage(11, 6, 3));
  rasterDef *quarter = rotate90Raster(r), *half = rotate180Raster(r), *three = rotate270Raster(r);
  struct {
    int degrees;
    const rasterDef *base;
    int rest;  // 0: the base itself; else the walk of the remainder on it
  } cases[] = {
      {0, r, 0},
      {360, r, 0},
      {-360, r, 0},
      {90, quarter, 0},
      {450, quarter, 0},
      {-270, quarter, 0},
      {180, half, 0},
      {270, three, 0},
      {100, quarter, 10},
      {135, quarter, 45},
      {200, half, 20},
      {-1, three, 89},
      {30, r, 30},
      {60, r, 60},
      // Each side of every bound between the walks and the quarter turns.
      {1, r, 1},
      {44, r, 44},
      {45, r, 45},
      {89, r, 89},
      {91, quarter, 1},
      {134, quarter, 44},
      {179, quarter, 89},
      {181, half, 1},
      {224, half, 44},
      {225, half, 45},
      {269, half, 89},
      {271, three, 1},
      {314, three, 44},
      {315, three, 45},
      {359, three, 89},
      {-90, three, 0},
      {719, three, 89},
  };
  for (auto &c : cases) {
    rasterDef *want = c.rest == 0   ? dupRaster(c.base)
                      : c.rest < 45 ? rotateRaster0_45(c.base, c.rest, -1)
                                    : rotateRaster45_90(c.base, c.rest, -1);
    expectSame(rotateRaster(r, c.degrees, -1), want, std::to_string(c.degrees));
    freeRaster(want);
  }
  for (rasterDef *x : {r, quarter, half, three}) freeRaster(x);
}

TEST_F(RasterRotate, WalksMapEachSourcePixelAndLeaveNoGaps) {
  // Every source pixel (X, Y) lands near (X cos + Y sin, (w - X) sin + Y cos);
  // a solid source leaves no background hole inside its turned outline.
  const int w = 100, h = 50;
  for (int degrees : {1, 10, 30, 44, 45, 60, 89}) {
    SCOPED_TRACE(degrees);
    rasterDef *solid = newRaster(w, h, 0x00FF00);
    rasterDef *turned = rotateRaster(solid, degrees, -1);
    int c = fixedCos(degrees), s = fixedSin(degrees);
    EXPECT_EQ(turned->width, ((c * w + s * h) >> 12) + 1);
    EXPECT_EQ(turned->height, ((s * w + c * h) >> 12) + 1);
    double cs = c / 4096.0, sn = s / 4096.0;
    int holes = 0, inside = 0;
    for (int y = 0; y < turned->height; y++)
      for (int x = 0; x < turned->width; x++) {
        // The source position of (x, y), by inverting the mapping.
        double X = x * cs - (y - w * sn) * sn, Y = x * sn + (y - w * sn) * cs;
        if (X < 2 || X > w - 3 || Y < 2 || Y > h - 3) continue;
        inside++;
        holes += turned->pixels[y * turned->width + x] != 0x00FF00;
      }
    EXPECT_GT(inside, w * h / 2);
    EXPECT_EQ(holes, 0);
    freeRaster(turned);

    // Marked 2 x 2 blocks arrive where the mapping sends them (a shear walk
    // may overwrite single pixels with their neighbours, never a block).
    rasterDef *dots = newRaster(w, h, 0);
    const int marks[][2] = {{10, 10}, {80, 40}, {50, 5}};
    for (auto &m : marks)
      for (int k = 0; k < 4; k++) dots->pixels[(m[1] + k / 2) * w + m[0] + k % 2] = 0xFF0000;
    turned = rotateRaster(dots, degrees, 0);
    for (auto &m : marks) {
      double X = m[0] + 0.5, Y = m[1] + 0.5;
      double ex = X * cs + Y * sn, ey = (w - X) * sn + Y * cs;
      bool found = false;
      for (int y = 0; y < turned->height; y++)
        for (int x = 0; x < turned->width; x++)
          if (turned->pixels[y * turned->width + x] == 0xFF0000 && std::hypot(x - ex, y - ey) < 2.5) found = true;
      EXPECT_TRUE(found) << m[0] << "," << m[1];
    }
    freeRaster(turned);
    freeRaster(dots);
    freeRaster(solid);
  }
}

TEST_F(RasterRotate, EveryAngleStaysInsideTheSource) {
  // The walks sample one column and one row past the source at their ends;
  // those samples take the edge pixel (the sanitizers watch the reads).
  for (auto [w, h] : {std::pair{1, 1}, {7, 3}, {3, 17}, {40, 40}}) {
    rasterDef *r = newRaster(w, h, 0x0000FF);
    for (int degrees = -30; degrees < 360; degrees += 7) {
      rasterDef *turned = rotateRaster(r, degrees, -1);
      ASSERT_NE(turned, nullptr);
      for (int p : pixelsOf(turned)) ASSERT_TRUE(p == -1 || p == 0x0000FF) << degrees;
      freeRaster(turned);
    }
    freeRaster(r);
  }
  rasterDef *empty = newRaster(0, 5, 0);
  rasterDef *turned = rotateRaster(empty, 30, -1);
  EXPECT_EQ(turned->width, 0);
  freeRaster(turned);
  freeRaster(empty);
}

namespace {

// A raster whose pixels tell their column (vertical) or row (horizontal).
rasterDef *indexRaster(int w, int h, bool columns) {
  rasterDef *r = newRaster(w, h, 0);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) r->pixels[y * w + x] = columns ? x : y;
  return r;
}

polygonDef *profileOf(std::vector<intPointDef> points) {
  polygonDef *p = newPolygon((int)points.size());
  for (size_t i = 0; i < points.size(); i++) p->points[i] = points[i];
  return p;
}

}  // namespace

TEST_F(RasterRotate, StraightProfilesCopyAndAreMovedAndScaled) {
  rasterDef *r = indexRaster(100, 30, true);
  polygonDef *profile = profileOf({{5, 7}, {104, 7}});
  expectSame(deformVerticalRaster(r, profile), r, "vertical");
  // Moved to start at (0, 0), scaled by 100 x 4096 / 99 = 4137.
  EXPECT_EQ(profile->points[0].x, 0);
  EXPECT_EQ(profile->points[0].y, 0);
  EXPECT_EQ(profile->points[1].x, 99);  // 99 x 4137 >> 12
  freeRaster(r);
  freePolygon(profile);

  r = indexRaster(20, 64, false);
  profile = profileOf({{-10, 3}, {0, 3}, {30, 3}});
  expectSame(deformHorizontalRaster(r, profile), r, "horizontal");
  EXPECT_EQ(profile->points[2].x, 40 * (64 * 4096 / 40) >> 12);
  freeRaster(r);
  freePolygon(profile);

  // A profile without an x range would divide by 0: a copy, profile untouched.
  r = indexRaster(10, 10, true);
  profile = profileOf({{3, 0}, {3, 9}});
  expectSame(deformVerticalRaster(r, profile), r, "vertical line");
  EXPECT_EQ(profile->points[1].y, 9);
  polygonDef none = {0, nullptr};
  expectSame(deformHorizontalRaster(r, &none), r, "no point");
  freeRaster(r);
  freePolygon(profile);
}

TEST_F(RasterRotate, SteepProfileStretchesItsPart) {
  // Steep on the left, flat on the right: the left columns hurry through
  // the source, the right ones crawl. Sources stay in order and in range,
  // even where the climb per column (hundreds of pixels) overflows 32-bit
  // fixed-point squares.
  for (int rise : {40, 5000}) {
    SCOPED_TRACE(rise);
    rasterDef *r = indexRaster(200, 4, true);
    polygonDef *profile = profileOf({{0, 0}, {20, rise}, {200, rise}});
    rasterDef *out = deformVerticalRaster(r, profile);
    std::vector<int> source(out->pixels, out->pixels + 200);
    for (int i = 1; i < 200; i++) ASSERT_GE(source[i], source[i - 1]) << i;
    EXPECT_EQ(source[0], 0);
    // fixedDiv's precision shortens the last source column for a long arc.
    EXPECT_GE(source[199], rise == 40 ? 198 : 150);
    EXPECT_LE(source[199], 199);
    EXPECT_GT(source[19] - source[0], 19);     // the steep part covers more source
    EXPECT_LT(source[199] - source[180], 19);  // the flat part less
    for (int y = 1; y < 4; y++)
      for (int i = 0; i < 200; i++) ASSERT_EQ(out->pixels[y * 200 + i], source[i]);
    freeRaster(out);
    freeRaster(r);
    freePolygon(profile);
  }
}
