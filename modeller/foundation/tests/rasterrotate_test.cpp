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

// A w x h raster whose pixels are the letters 'a', 'b', ... row by row.
rasterDef *letterRaster(int w, int h) {
  rasterDef *r = newRaster(w, h, 0);
  for (int i = 0; i < w * h; i++) r->pixels[i] = 'a' + i;
  return r;
}

// The rows of a raster of letters, '.' for the background.
std::vector<std::string> rowsOf(const rasterDef *r) {
  std::vector<std::string> rows;
  for (int y = 0; y < r->height; y++) {
    std::string row;
    for (int x = 0; x < r->width; x++) row += (char)r->pixels[y * r->width + x];
    rows.push_back(row);
  }
  return rows;
}

}  // namespace

TEST_F(RasterRotate, WalksPlaceEveryPixelExactly) {
  // Tiny rasters turned by each walk near its bounds: the result's size, the
  // lines' slant and gap closing, and the samples taken past the last column
  // and row (which read the edge pixel) show pixel by pixel.
  // Where two lines write one pixel the later wins; small turns lose pixels.
  struct {
    int w, h, degrees;
    std::vector<std::string> rows;
  } cases[] = {
      {4, 2, 1, {"aabcd", ".efgh", "....."}},
      {6, 4, 10, {"aabcdef", ".ghijkl", ".mnopqr", ".stuvwx", "......."}},
      {3, 6, 20, {"aabc.", ".def.", ".ghi.", ".jjkl", "..mno", "..pqr", "....."}},
      {5, 3, 30, {"...de.", ".bciij", "agghnn", "ffllm.", ".kk...", "......"}},
      {4, 2, 44, {".ccd.", "bbggh", ".ff..", ".....", "....."}},
      {4, 2, 45, {"..d..", ".cdh.", "bcgh.", "bfg..", ".f..."}},
      {5, 3, 60, {"..ej..", ".dijo.", "chin..", "bhm...", "fgl...", "fk...."}},
      {3, 6, 70, {".cfi...", "behilor", "adhknqr", "..gjmq.", ".....p."}},
      {6, 4, 80, {".flrx", "ekqw.", "djpv.", "ciou.", "bhnt.", "agms.", "....."}},
      {4, 2, 89, {"dh.", "g..", "f..", "e..", "..."}},
      // At 36 degrees the secant's step makes the source column of every
      // fourth sample a whole number: "d" is read where the exact column
      // would round to "c".
      {6, 1, 36, {"...eef", "..dd..", "bbc...", "......", "......"}},
      // A single column or row is turned like any other raster.
      {1, 3, 30, {"aa.", ".bb", "..c", "..."}},
      {3, 1, 30, {".bbc", "aa..", "...."}},
      {1, 3, 60, {"ab..", ".bc.", "...."}},
      {3, 1, 60, {".c.", "b..", "...", "..."}},
  };
  for (auto &c : cases) {
    rasterDef *r = letterRaster(c.w, c.h);
    rasterDef *turned = c.degrees < 45 ? rotateRaster0_45(r, c.degrees, '.') : rotateRaster45_90(r, c.degrees, '.');
    EXPECT_EQ(rowsOf(turned), c.rows) << c.w << " x " << c.h << " by " << c.degrees;
    freeRaster(turned);
    freeRaster(r);
  }

  // A row of 64 pixels turned by 1 degree stays on one line, one pixel
  // longer: with the secant's fixed-point step (1.0156) each source pixel
  // lands one place right of its column, and the first fills the gap.
  rasterDef *row = indexRaster(64, 1, true);
  rasterDef *turned = rotateRaster0_45(row, 1, -1);
  std::vector<int> want(65 * 3, -1);
  want[0] = 0;
  for (int x = 1; x < 65; x++) want[x] = x - 1;
  EXPECT_EQ(pixelsOf(turned), want);
  freeRaster(turned);
  freeRaster(row);
}

TEST_F(RasterRotate, WalksCopyWhatTheyCannotTurn) {
  // An angle outside a walk's range, or a raster without pixels, gives a copy.
  rasterDef *r = letterRaster(4, 2);
  rasterDef *noRows = newRaster(3, 0, 0), *noColumns = newRaster(0, 3, 0);
  struct {
    rasterDef *(*walk)(const rasterDef *, int, int);
    const rasterDef *raster;
    int degrees;
  } cases[] = {
      {rotateRaster0_45, r, 0},        {rotateRaster0_45, r, 45},          {rotateRaster45_90, r, 44},
      {rotateRaster45_90, r, 90},      {rotateRaster0_45, noRows, 30},     {rotateRaster0_45, noColumns, 30},
      {rotateRaster45_90, noRows, 60}, {rotateRaster45_90, noColumns, 60},
  };
  for (auto &c : cases)
    expectSame(c.walk(c.raster, c.degrees, '.'), c.raster,
               std::to_string(c.raster->width) + " x " + std::to_string(c.raster->height) + " by " +
                   std::to_string(c.degrees));
  for (rasterDef *x : {r, noRows, noColumns}) freeRaster(x);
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

TEST_F(RasterRotate, BentProfilesPickSourcesByArcLength) {
  // The source column (vertical) or row (horizontal) of each result column
  // or row, and the profile as the deformation leaves it: moved to (0, 0),
  // scaled to the raster's size. A climb of 800 pixels in one column takes
  // the arc's square past 32 bits; a raster of one column has an arc of
  // length 0 and keeps its column.
  struct {
    bool vertical;
    int size;
    std::vector<intPointDef> profile;
    std::vector<int> sources;
    std::vector<intPointDef> moved;
  } cases[] = {
      {true, 8, {{0, 0}, {4, 4}, {8, 4}}, {0, 1, 2, 3, 5, 6, 7, 7}, {{0, 0}, {4, 4}, {8, 4}}},
      {true, 10, {{2, 1}, {5, -3}, {9, 2}}, {0, 1, 2, 3, 4, 5, 6, 8, 9, 9}, {{0, 5}, {4, 0}, {9, 7}}},
      {false,
       12,
       {{0, 0}, {3, 6}, {6, 0}, {12, 0}},
       {0, 1, 2, 4, 5, 7, 8, 9, 9, 10, 11, 11},
       {{0, 0}, {3, 6}, {6, 0}, {12, 0}}},
      {true,
       16,
       {{0, 0}, {1, 800}, {16, 800}},
       {0, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12},
       {{0, 0}, {1, 800}, {16, 800}}},
      {true, 4, {{1, 0}, {4, 4}}, {0, 1, 3, 3}, {{0, 0}, {3, 5}}},
      {true, 5, {{0, 0}, {1, 4}, {3, 0}}, {0, 2, 3, 4, 4}, {{0, 0}, {1, 6}, {4, 0}}},
      {true, 5, {{0, 2}, {1, 5}, {4, 0}}, {0, 2, 3, 3, 4}, {{0, 2}, {1, 6}, {5, 0}}},
      {false, 7, {{2, 5}, {3, 2}, {5, 1}}, {0, 2, 4, 4, 5, 6, 6}, {{0, 9}, {2, 2}, {6, 0}}},
      // A profile that starts with a vertical climb spends that climb's
      // length before its first column.
      {true, 12, {{3, 0}, {3, 5}, {7, 4}}, {6, 6, 7, 7, 8, 8, 9, 9, 10, 11, 11, 11}, {{0, 0}, {0, 15}, {12, 12}}},
      {true, 1, {{0, 0}, {5, 3}}, {0}, {{0, 0}, {0, 0}}},
      {false, 1, {{0, 0}, {5, 3}}, {0}, {{0, 0}, {0, 0}}},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(std::string(c.vertical ? "vertical " : "horizontal ") + std::to_string(c.size));
    // Three lines across the deformation, each pixel telling its source.
    rasterDef *r = c.vertical ? indexRaster(c.size, 3, true) : indexRaster(3, c.size, false);
    polygonDef *profile = profileOf(c.profile);
    rasterDef *out = c.vertical ? deformVerticalRaster(r, profile) : deformHorizontalRaster(r, profile);
    ASSERT_EQ(out->width, r->width);
    ASSERT_EQ(out->height, r->height);
    for (int line = 0; line < 3; line++) {
      std::vector<int> got;
      for (int i = 0; i < c.size; i++) got.push_back(out->pixels[c.vertical ? line * c.size + i : i * 3 + line]);
      EXPECT_EQ(got, c.sources) << "line " << line;
    }
    for (size_t i = 0; i < c.moved.size(); i++) {
      EXPECT_EQ(profile->points[i].x, c.moved[i].x) << i;
      EXPECT_EQ(profile->points[i].y, c.moved[i].y) << i;
    }
    freeRaster(out);
    freeRaster(r);
    freePolygon(profile);
  }
}
