// Drawing into rasters: clipped and wrapped lines, ellipses and discs,
// magnifying, and the flood fill against a breadth-first fill.
#include "rasterdraw.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <deque>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "memreport.h"

namespace {

using Points = std::set<std::pair<int, int>>;

Points lit(const rasterDef *r) {
  Points s;
  for (int y = 0; y < r->height; y++)
    for (int x = 0; x < r->width; x++)
      if (r->pixels[y * r->width + x]) s.insert({x, y});
  return s;
}

// A raster drawn from rows of text: '#' is 1, anything else 0.
rasterDef *fromText(const std::vector<std::string> &rows) {
  rasterDef *r = newRaster((int)rows[0].size(), (int)rows.size(), 0);
  for (int y = 0; y < r->height; y++)
    for (int x = 0; x < r->width; x++) r->pixels[y * r->width + x] = rows[y][x] == '#';
  return r;
}

// Breadth-first fill of the 4-connected area: the judge for paintRaster.
void referenceFill(std::vector<int> &p, int w, int h, int x, int y, int color) {
  int target = p[y * w + x];
  if (target == color) return;
  std::deque<std::pair<int, int>> queue{{x, y}};
  p[y * w + x] = color;
  while (!queue.empty()) {
    auto [cx, cy] = queue.front();
    queue.pop_front();
    const int d[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (auto &s : d) {
      int nx = cx + s[0], ny = cy + s[1];
      if (nx < 0 || ny < 0 || nx >= w || ny >= h || p[ny * w + nx] != target) continue;
      p[ny * w + nx] = color;
      queue.push_back({nx, ny});
    }
  }
}

}  // namespace

TEST(RasterDraw, PlotsLandOnEachEdgeAndNotBeyond) {
  struct {
    int x, y, at;  // the pixel set on the 3 x 2 raster, -1 for none
  } plots[] = {{0, 0, 0},   {2, 1, 5},  {2, 0, 2},  {0, 1, 3},   {-1, 0, -1},
               {-1, 1, -1}, {3, 0, -1}, {3, 1, -1}, {0, -1, -1}, {1, 2, -1}};
  for (auto p : plots) {
    rasterDef *r = newRaster(3, 2, 0);
    plotRaster(r, p.x, p.y, -1);  // no colour is written like any other value
    std::vector<int> expected(6, 0);
    if (p.at >= 0) expected[p.at] = -1;
    EXPECT_EQ(std::vector<int>(r->pixels, r->pixels + 6), expected) << p.x << "," << p.y;
    freeRaster(r);
  }
}

TEST(RasterDraw, LinesClipToTheRaster) {
  rasterDef *r = newRaster(10, 10, 0);
  lineRaster(r, 3, 4, 3, 4, 1);
  EXPECT_EQ(lit(r), (Points{{3, 4}}));
  fillRaster(r, 0);
  struct {
    int x0, y0, x1, y1;
  } outside[] = {{-5, -3, 20, -1}, {-5, 10, 20, 14}, {-8, -5, -1, 20}, {10, -5, 14, 20}};
  for (auto l : outside) lineRaster(r, l.x0, l.y0, l.x1, l.y1, 1);
  EXPECT_TRUE(lit(r).empty());

  lineRaster(r, 2, -5, 2, 5, 1);
  Points column;
  for (int y = 0; y <= 5; y++) column.insert({2, y});
  EXPECT_EQ(lit(r), column);

  fillRaster(r, 0);
  lineRaster(r, 4, 3, 14, 6, 1);  // leaves on the right after crossing rows 3 and 4
  Points crossed;
  for (int x = 4; x <= 9; x++) crossed.insert({x, x < 8 ? 3 : 4});
  EXPECT_EQ(lit(r), crossed);
  freeRaster(r);
}

TEST(RasterDraw, WrappedLinesTile) {
  rasterDef *r = newRaster(10, 4, 0);
  lineWarpRaster(r, -1, 0, 1, 0, 1);
  EXPECT_EQ(lit(r), (Points{{9, 0}, {0, 0}, {1, 0}}));
  fillRaster(r, 0);
  lineWarpRaster(r, 5, -2, 5, 1, 1);
  EXPECT_EQ(lit(r), (Points{{5, 2}, {5, 3}, {5, 0}, {5, 1}}));
  fillRaster(r, 0);
  lineWarpRaster(r, -1, 0, -1, 0, 1);  // a single point is not wrapped
  EXPECT_TRUE(lit(r).empty());
  lineWarpRaster(r, 3, 2, 3, 2, 1);
  EXPECT_EQ(lit(r), (Points{{3, 2}}));
  fillRaster(r, 0);
  lineWarpRaster(r, 0, 0, 5, 2, 1);  // rows stepped by 1638 / 4096 a column
  EXPECT_EQ(lit(r), (Points{{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 1}}));
  fillRaster(r, 0);
  lineWarpRaster(r, 7, 3, 12, 5, 1);
  EXPECT_EQ(lit(r), (Points{{7, 3}, {8, 3}, {9, 3}, {0, 0}, {1, 0}, {2, 0}}));
  freeRaster(r);
  for (int w : {0, 3}) {  // nothing to wrap into
    rasterDef *empty = newRaster(w, 3 - w, 0);
    lineWarpRaster(empty, 0, 0, 5, 2, 1);
    freeRaster(empty);
  }
  // One column or one row: every point wraps onto it.
  rasterDef *column = newRaster(1, 4, 0);
  lineWarpRaster(column, 0, 0, 2, 3, 1);
  EXPECT_EQ(lit(column), (Points{{0, 0}, {0, 1}, {0, 2}, {0, 3}}));
  rasterDef *row = newRaster(4, 1, 0);
  lineWarpRaster(row, 0, 0, 3, 2, 1);
  EXPECT_EQ(lit(row), (Points{{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
  freeRaster(column);
  freeRaster(row);
}

TEST(RasterDraw, EllipsesDiscsAndClampedReads) {
  rasterDef *r = newRaster(12, 12, 0);
  ellipseRaster(r, 5, 5, 0, 3, 1);
  Points column;
  for (int y = 2; y <= 8; y++) column.insert({5, y});
  EXPECT_EQ(lit(r), column);
  fillRaster(r, 0);
  ellipseRaster(r, 5, 5, 0, 0, 1);
  EXPECT_EQ(lit(r), (Points{{5, 5}}));

  rasterDef *outline = newRaster(40, 30, 0), *disc = newRaster(40, 30, 0);
  ellipseRaster(outline, 20, 15, 15, 9, 1);
  discRaster(disc, 20, 15, 15, 9, 1);
  Points o = lit(outline), d = lit(disc);
  for (auto p : o) EXPECT_EQ(d.count(p), 1u);
  // A radius given negative (an outline dragged up or left from its centre)
  // draws the same ellipse as its size; the midpoint walk would otherwise
  // draw nothing the user asked for.
  rasterDef *dragged = newRaster(40, 30, 0);
  ellipseRaster(dragged, 20, 15, -15, -9, 1);
  EXPECT_EQ(lit(dragged), o);
  fillRaster(dragged, 0);
  discRaster(dragged, 20, 15, 15, -9, 1);
  EXPECT_EQ(lit(dragged), d);
  freeRaster(dragged);
  // Every row of the disc is one span between the outline's extremes.
  for (int y = 0; y < 30; y++) {
    int first = 99, last = -1, count = 0;
    for (auto p : d)
      if (p.second == y) first = std::min(first, p.first), last = std::max(last, p.first), count++;
    if (count) {
      EXPECT_EQ(count, last - first + 1) << y;
    }
  }

  for (int i = 0; i < 144; i++) r->pixels[i] = i;
  struct {
    int x, y, value;
  } reads[] = {{-4, 14, 132}, {20, -1, 11}, {3, 2, 27},   {11, 1, 23}, {12, 1, 23}, {13, 1, 23},
               {1, 11, 133},  {1, 12, 133}, {1, 13, 133}, {0, 0, 0},   {-1, -1, 0}};
  for (auto c : reads) EXPECT_EQ(rasterGetRgb(r, c.x, c.y), c.value) << c.x << "," << c.y;
  rasterDef *none = newRaster(0, 0, 0);
  EXPECT_EQ(rasterGetRgb(none, 0, 0), 0);
  freeRaster(none);
  for (rasterDef *x : {r, outline, disc}) freeRaster(x);
}

// Small ellipses pixel by pixel, centred in a raster one pixel wider than
// the ellipse on every side: the midpoint walk's choice between neighbouring
// pixels shows at these sizes, wide and tall (each region of the walk
// leading). A disc's row is its outline's row filled from end to end.
TEST(RasterDraw, SmallEllipsesAndDiscsSetExactlyTheirPixels) {
  const struct {
    int rx, ry;
    std::vector<std::string> outline;
  } cases[] = {
      {1, 1, {".....", ".###.", ".#.#.", ".###.", "....."}},
      {3, 2, {".........", "..#####..", ".#.....#.", ".#.....#.", ".#.....#.", "..#####..", "........."}},
      {4, 1, {"...........", "..#######..", ".#.......#.", "..#######..", "..........."}},
      {2,
       4,
       {".......", "...#...", "..#.#..", ".#...#.", ".#...#.", ".#...#.", ".#...#.", ".#...#.", "..#.#..", "...#...",
        "......."}},
      {6,
       5,
       {"...............", ".....#####.....", "...##.....##...", "..#.........#..", "..#.........#..",
        ".#...........#.", ".#...........#.", ".#...........#.", "..#.........#..", "..#.........#..",
        "...##.....##...", ".....#####.....", "..............."}},
      {3,
       7,
       {".........", "...###...", "..#...#..", "..#...#..", "..#...#..", ".#.....#.", ".#.....#.", ".#.....#.",
        ".#.....#.", ".#.....#.", ".#.....#.", ".#.....#.", "..#...#..", "..#...#..", "..#...#..", "...###...",
        "........."}},
  };
  for (const auto &c : cases) {
    std::vector<std::string> filled = c.outline;
    for (std::string &row : filled) {
      size_t first = row.find('#'), last = row.rfind('#');
      if (first != std::string::npos) row.replace(first, last - first + 1, last - first + 1, '#');
    }
    const int w = 2 * c.rx + 3, h = 2 * c.ry + 3;
    rasterDef *outline = newRaster(w, h, 0), *disc = newRaster(w, h, 0);
    rasterDef *wantOutline = fromText(c.outline), *wantDisc = fromText(filled);
    ellipseRaster(outline, c.rx + 1, c.ry + 1, c.rx, c.ry, 1);
    discRaster(disc, c.rx + 1, c.ry + 1, c.rx, c.ry, 1);
    EXPECT_EQ(lit(outline), lit(wantOutline)) << "outline " << c.rx << "x" << c.ry;
    EXPECT_EQ(lit(disc), lit(wantDisc)) << "disc " << c.rx << "x" << c.ry;
    for (rasterDef *x : {outline, disc, wantOutline, wantDisc}) freeRaster(x);
  }
}

TEST(RasterDraw, MagnifyMakesBlocks) {
  rasterDef *r = newRaster(2, 2, 0);
  const int values[4] = {0x11223344, -1, 0x01020304, 0x00ABCDEF};
  std::copy(values, values + 4, r->pixels);
  std::string report = trackedReportDuring([&] {
    for (int factor : {1, 3, 0, -2}) {  // factors below 1 count as 1
      rasterDef *big = magnifyRaster(r, factor);
      int f = factor < 1 ? 1 : factor;
      ASSERT_NE(big, r);
      ASSERT_EQ(big->width, 2 * f);
      ASSERT_EQ(big->height, 2 * f);
      for (int y = 0; y < 2 * f; y++)
        for (int x = 0; x < 2 * f; x++)
          EXPECT_EQ(big->pixels[y * 2 * f + x], values[(y / f) * 2 + x / f]) << factor << ": " << x << "," << y;
      freeRaster(big);
    }
  });
  EXPECT_EQ(report.find("change"), std::string::npos) << report;  // nothing written past the blocks
  EXPECT_EQ(magnifyRaster(r, 1 << 30), nullptr);                  // wider than any raster
  EXPECT_EQ(magnifyRaster(r, 30000), nullptr);                    // more pixels than any raster
  EXPECT_EQ(magnifyRaster(nullptr, 2), nullptr);
  freeRaster(r);
}

TEST(RasterDraw, FloodFillTakesTheWholeConnectedArea) {
  // An arch: filled from the foot of the left leg, the right leg is reached
  // by going up and then down again.
  rasterDef *arch = fromText({
      "..........",
      ".########.",
      ".#......#.",
      ".#.####.#.",
      ".#.#..#.#.",
      ".#.#..#.#.",
      "...#..#...",
  });
  std::vector<int> expected(arch->pixels, arch->pixels + 70);
  referenceFill(expected, 10, 7, 1, 5, 2);
  paintRaster(arch, 1, 5, 2);
  EXPECT_EQ(std::vector<int>(arch->pixels, arch->pixels + 70), expected);
  EXPECT_EQ(arch->pixels[5 * 10 + 8], 2);  // the right leg
  EXPECT_EQ(arch->pixels[4 * 10 + 3], 1);  // the separate inner arch

  // Starting on the bottom row spreads upwards and around.
  rasterDef *cup = fromText({
      "#...#",
      "#.#.#",
      "#####",
  });
  paintRaster(cup, 0, 2, 3);
  for (int i = 0; i < 15; i++) EXPECT_NE(cup->pixels[i], 1) << i;

  // Outside the raster, one step past any edge, or the same colour:
  // nothing changes, inside the raster or around it.
  std::vector<int> before(cup->pixels, cup->pixels + 15);
  std::string report = trackedReportDuring([&] {
    rasterDef *copy = dupRaster(cup);
    struct {
      int x, y;
    } starts[] = {{5, 0}, {-1, 0}, {-1, 1}, {5, 1}, {0, -1}, {0, 3}};
    for (auto p : starts) paintRaster(copy, p.x, p.y, 9);
    paintRaster(copy, 1, 0, 0);
    EXPECT_EQ(std::vector<int>(copy->pixels, copy->pixels + 15), before);
    freeRaster(copy);
  });
  EXPECT_EQ(report.find("change"), std::string::npos) << report;
  freeRaster(arch);
  freeRaster(cup);
}

TEST(RasterDraw, FloodFillMatchesABreadthFirstFill) {
  std::mt19937 rng(11);
  for (int round = 0; round < 200; round++) {
    int w = 1 + rng() % 24, h = 1 + rng() % 24, colors = 2 + rng() % 2;
    rasterDef *r = newRaster(w, h, 0);
    for (int i = 0; i < w * h; i++) r->pixels[i] = (int)(rng() % colors);
    std::vector<int> expected(r->pixels, r->pixels + w * h);
    int x = rng() % w, y = rng() % h, color = (int)(rng() % (colors + 1));
    referenceFill(expected, w, h, x, y, color);
    paintRaster(r, x, y, color);
    ASSERT_EQ(std::vector<int>(r->pixels, r->pixels + w * h), expected) << "round " << round;
    freeRaster(r);
  }
}

TEST(RasterDraw, FloodFillOfAWideComb) {
  // One row seeds a thousand teeth above it and a thousand below: more
  // waiting seeds than the first stack holds.
  std::string report = trackedReportDuring([] {
    int w = 2001, h = 3;
    rasterDef *r = newRaster(w, h, 0);
    for (int x = 1; x < w; x += 2) r->pixels[x] = r->pixels[2 * w + x] = 1;
    std::vector<int> expected(r->pixels, r->pixels + w * h);
    referenceFill(expected, w, h, 0, 1, 7);
    paintRaster(r, 0, 1, 7);
    EXPECT_EQ(std::vector<int>(r->pixels, r->pixels + w * h), expected);
    freeRaster(r);
  });
  EXPECT_EQ(report.find("change"), std::string::npos) << report;
  EXPECT_NE(report.find("=> 0 blocks"), std::string::npos) << report;  // the seed stack released
}

TEST(RasterDraw, FloodFillOfALongSerpentine) {
  // A corridor that turns every row fills without deep recursion.
  int w = 501, h = 1001;
  rasterDef *r = newRaster(w, h, 0);
  for (int y = 1; y < h; y += 2) {
    for (int x = 0; x < w; x++) r->pixels[y * w + x] = 1;
    r->pixels[y * w + ((y / 2) % 2 ? 0 : w - 1)] = 0;
  }
  std::vector<int> expected(r->pixels, r->pixels + w * h);
  referenceFill(expected, w, h, 0, 0, 5);
  paintRaster(r, 0, 0, 5);
  EXPECT_EQ(std::vector<int>(r->pixels, r->pixels + w * h), expected);
  EXPECT_EQ(r->pixels[(h - 1) * w + w / 2], 5);
  freeRaster(r);
}
