// Drawing into canvases: clipped spans and lines, ellipses and discs,
// exclusive-or figures, copies, resizes and rotations.
#include "canvasdraw.h"

#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include <set>
#include <utility>
#include <vector>

#include "fixed.h"
#include "memreport.h"

namespace {

// Draws on a small cleared canvas and compares the set of pixels that changed with one worked out
// by hand or by a plain loop. The fixture prepares the fixed-point tables and a fresh 10 x 10
// canvas for each test; a test that draws several figures clears it in between, or counts the
// earlier pixels in. Exclusive-or figures are checked by drawing them twice. Resizes and rotations
// return new canvases, which are compared by size and content and freed by the test.
class CanvasDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    initFixed();
    canvas = newCanvas(10, 10);
    // 100 is 10 x 10. The pixels have to start at zero because lit() takes anything else as drawn.
    memset(canvas->pixels, 0, 100);
  }
  void TearDown() override { freeCanvas(canvas); }

  // The set pixels as (x, y) pairs.
  std::set<std::pair<int, int>> lit(const canvasDef *c = nullptr) const {
    // Without an argument the fixture's own canvas is examined.
    if (!c) c = canvas;
    std::set<std::pair<int, int>> s;
    for (int y = 0; y < c->height; y++)
      for (int x = 0; x < c->width; x++)
        if (c->lines[y][x]) s.insert({x, y});
    return s;
  }
  // Both ends are included; x0 > x1 gives an empty set.
  std::set<std::pair<int, int>> row(int y, int x0, int x1) const {
    std::set<std::pair<int, int>> s;
    for (int x = x0; x <= x1; x++) s.insert({x, y});
    return s;
  }

  canvasDef *canvas = nullptr;
};

}  // namespace

TEST_F(CanvasDraw, SpansOrderAndClipTheirEnds) {
  // On the 10 x 10 canvas; kind h: hlineCanvas(a, b, c), v: vlineCanvas(a,
  // b, c), r: rectCanvas(a, b, c, d). The pixels set are the rectangle
  // [x0, x1] x [y0, y1], or none when x0 > x1.
  struct Case {
    char kind;
    int a, b, c, d;
    int x0, y0, x1, y1;
  } cases[] = {
      {'h', 7, 2, 3, 0, 3, 2, 7, 2},   {'h', 3, 2, 7, 0, 3, 2, 7, 2},   {'h', -9, 4, -2, 0, 1, 0, 0, 0},
      {'h', -1, 4, -1, 0, 1, 0, 0, 0}, {'h', -1, 4, 0, 0, 0, 4, 0, 4},  {'h', 9, 4, 12, 0, 9, 4, 9, 4},
      {'h', 10, 4, 12, 0, 1, 0, 0, 0}, {'h', 8, 4, 9, 0, 8, 4, 9, 4},   {'h', 8, 4, 10, 0, 8, 4, 9, 4},
      {'h', 7, 4, 11, 0, 7, 4, 9, 4},  {'h', 11, 4, 12, 0, 1, 0, 0, 0}, {'h', -3, 5, 20, 0, 0, 5, 9, 5},
      {'h', 5, -1, 6, 0, 1, 0, 0, 0},  {'h', 5, 0, 6, 0, 5, 0, 6, 0},   {'h', 5, 9, 6, 0, 5, 9, 6, 9},
      {'h', 5, 10, 6, 0, 1, 0, 0, 0},  {'v', 0, 12, 8, 0, 0, 8, 0, 9},  {'v', 3, 6, 2, 0, 3, 2, 3, 6},
      {'v', 3, -4, -1, 0, 1, 0, 0, 0}, {'v', 3, -4, 0, 0, 3, 0, 3, 0},  {'v', 3, 9, 14, 0, 3, 9, 3, 9},
      {'v', 3, 8, 10, 0, 3, 8, 3, 9},  {'v', 3, 7, 11, 0, 3, 7, 3, 9},  {'v', 3, 10, 14, 0, 1, 0, 0, 0},
      {'v', -1, 2, 4, 0, 1, 0, 0, 0},  {'v', 0, 2, 4, 0, 0, 2, 0, 4},   {'v', 9, 2, 4, 0, 9, 2, 9, 4},
      {'v', 10, 2, 4, 0, 1, 0, 0, 0},  {'r', 12, 8, 7, -3, 7, 0, 9, 8}, {'r', 2, 5, 4, 7, 2, 5, 4, 7},
      {'r', 4, 7, 2, 5, 2, 5, 4, 7},   {'r', -2, 8, 1, 12, 0, 8, 1, 9}, {'r', 3, -5, 3, -1, 1, 0, 0, 0},
  };
  // The ends are put in order before clipping: the rectangle 12, 8, 7, -3 covers x 7 to 12 and y
  // -3 to 8, of which 7 to 9 and 0 to 8 are on the canvas. A span wholly outside must set nothing,
  // not a pixel on the nearest edge.
  for (const Case &c : cases) {
    memset(canvas->pixels, 0, 100);
    if (c.kind == 'h') hlineCanvas(canvas, c.a, c.b, c.c, 1);
    if (c.kind == 'v') vlineCanvas(canvas, c.a, c.b, c.c, 1);
    if (c.kind == 'r') rectCanvas(canvas, c.a, c.b, c.c, c.d, 1);
    std::set<std::pair<int, int>> expected;
    for (int y = c.y0; y <= c.y1 && c.x0 <= c.x1; y++)
      for (int x = c.x0; x <= c.x1; x++) expected.insert({x, y});
    EXPECT_EQ(lit(), expected) << c.kind << " " << c.a << " " << c.b << " " << c.c << " " << c.d;
  }
}

TEST_F(CanvasDraw, LinesAreClippedWalks) {
  lineCanvas(canvas, 0, 0, 0, 0, 1);
  EXPECT_EQ(lit(), row(0, 0, 0));
  lineCanvas(canvas, -5, 1, 5, 1, 1);
  // The canvas was not cleared after the single point, so that point belongs to the expected set.
  std::set<std::pair<int, int>> expected = row(0, 0, 0);
  for (auto p : row(1, 0, 5)) expected.insert(p);
  EXPECT_EQ(lit(), expected);

  memset(canvas->pixels, 0, 100);
  // At x = 9 the exact line is at y = 2 + 4 x 2 / 15 = 2.53. Row 2 is still expected, so the
  // fraction is dropped, not rounded.
  lineCanvas(canvas, 5, 2, 20, 4, 1);  // leaves on the right while still on row 2
  EXPECT_EQ(lit(), row(2, 5, 9));

  memset(canvas->pixels, 0, 100);
  lineCanvas(canvas, 4, 4, 0, 0, 1);
  EXPECT_EQ(lit(), (std::set<std::pair<int, int>>{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}));

  memset(canvas->pixels, 0, 100);
  // The line moves one column over 105 rows. At y = 9 it has gone 14 of them, x = 2.13, so the
  // visible part stays in column 2.
  lineCanvas(canvas, 2, -5, 3, 100, 1);  // steep, starting above the canvas
  for (int y = 0; y < 10; y++) EXPECT_EQ(canvas->lines[y][2], 1) << y;
  lineCanvas(canvas, -100, -100, -1, 50, 1);
  lineCanvas(canvas, 20, 20, 30, 25, 1);
  // The two lines just drawn lie wholly outside, so only the ten pixels of the steep line remain.
  EXPECT_EQ(lit().size(), 10u);
}

TEST_F(CanvasDraw, EllipsesAndDiscs) {
  using Pixels = std::set<std::pair<int, int>>;
  const Pixels oneByTwo = {{4, 4}, {4, 5}, {4, 6}, {5, 3}, {5, 7}, {6, 4}, {6, 5}, {6, 6}};
  struct {
    int rx, ry;
    Pixels pixels;
  } small[] = {
      {3, 0, row(5, 2, 8)}, {0, 3, {{5, 2}, {5, 3}, {5, 4}, {5, 5}, {5, 6}, {5, 7}, {5, 8}}},
      {0, 0, {{5, 5}}},     {1, 2, oneByTwo},
      {-1, -2, oneByTwo},  // a radius stands for its size
      {1, -2, oneByTwo},    {2, 1, {{3, 5}, {4, 4}, {4, 6}, {5, 4}, {5, 6}, {6, 4}, {6, 6}, {7, 5}}},
  };
  // A zero radius flattens the ellipse to a segment, and two zeros leave the centre alone.
  // Otherwise only the outline is set and the centre stays empty.
  for (const auto &e : small) {
    memset(canvas->pixels, 0, 100);
    ellipseCanvas(canvas, 5, 5, e.rx, e.ry, 1);
    EXPECT_EQ(lit(), e.pixels) << e.rx << " x " << e.ry;
  }

  // Large enough that the ellipse, x 12 to 52 and y 18 to 42, is not clipped.
  canvasDef *big = newCanvas(64, 64);
  memset(big->pixels, 0, 64 * 64);
  ellipseCanvas(big, 32, 30, 20, 12, 1);
  std::set<std::pair<int, int>> outline = lit(big);
  for (auto p : outline) {
    double dx = (p.first - 32) / 20.0, dy = (p.second - 30) / 12.0;
    // Puts the pixel into the ellipse's equation, where 1 is exactly on the curve. Half a pixel
    // too far on the short axis gives (12.5 / 12)^2 = 1.085, within the tolerance.
    EXPECT_NEAR(dx * dx + dy * dy, 1.0, 0.15) << p.first << "," << p.second;
  }
  for (auto p : std::vector<std::pair<int, int>>{{12, 30}, {52, 30}, {32, 18}, {32, 42}})
    EXPECT_EQ(outline.count(p), 1u);

  memset(big->pixels, 0, 64 * 64);
  discCanvas(big, 32, 30, 20, 12, 1);
  std::set<std::pair<int, int>> disc = lit(big);
  for (auto p : outline) EXPECT_EQ(disc.count(p), 1u);
  // Pixels on the outline count whole, so each radius is taken half a pixel longer: pi x 20.5 x
  // 12.5 is about 805.
  EXPECT_NEAR((double)disc.size(), M_PI * 20.5 * 12.5, 60);
  freeCanvas(big);
}

TEST_F(CanvasDraw, ExclusiveOrFiguresUndoThemselves) {
  // A pattern with many different values, cut to a byte (37 x 7 = 259 becomes 3), so that a pixel
  // not restored is likely to show.
  for (int i = 0; i < 100; i++) canvas->pixels[i] = (unsigned char)(i * 7);
  std::vector<unsigned char> before(canvas->pixels, canvas->pixels + 100);
  struct {
    int x1, y1, x2, y2;
  } lines[] = {{1, 1, 8, 4}, {8, 1, 2, 9}, {-3, 5, 12, 5}, {4, 4, 4, 4}, {0, 0, 9, 9}};
  // Applying the same value twice cancels out, provided both calls touch the same pixels the same
  // number of times, clipped lines and the single point included.
  for (auto l : lines) {
    xorLineCanvas(canvas, l.x1, l.y1, l.x2, l.y2, 0x5A);
    xorLineCanvas(canvas, l.x1, l.y1, l.x2, l.y2, 0x5A);
  }
  xorEllipseCanvas(canvas, 5, 5, 4, 3, 0xFF);
  xorEllipseCanvas(canvas, 5, 5, 4, 3, 0xFF);
  xorEllipseCanvas(canvas, 5, 5, 0, 3, 0xFF);
  xorEllipseCanvas(canvas, 5, 5, 0, 3, 0xFF);
  EXPECT_EQ(std::vector<unsigned char>(canvas->pixels, canvas->pixels + 100), before);

  // The line steps only horizontally or vertically, end points included.
  memset(canvas->pixels, 0, 100);
  xorLineCanvas(canvas, 1, 2, 8, 6, 1);
  std::set<std::pair<int, int>> s = lit();
  EXPECT_EQ(s.count({1, 2}), 1u);
  EXPECT_EQ(s.count({8, 6}), 1u);
  // Columns 1 to 8 give eight pixels, and going down from row 2 to row 6 adds four.
  EXPECT_EQ(s.size(), 8u + 4u);  // one pixel per column and one more per row change
  for (auto p : s) {
    // The end point has no successor; each other pixel needs one to its right or below it.
    if (p == std::make_pair(8, 6)) continue;
    bool next = s.count({p.first + 1, p.second}) || s.count({p.first, p.second + 1});
    EXPECT_TRUE(next) << p.first << "," << p.second;
  }

  // Lines running past the canvas along each of its four edges light that
  // edge whole and nothing beyond it.
  struct {
    int x1, y1, x2, y2;
    std::set<std::pair<int, int>> edge;
  } edges[] = {{-4, 0, 13, 0, row(0, 0, 9)}, {-4, 9, 13, 9, row(9, 0, 9)}};
  for (const auto &e : edges) {
    memset(canvas->pixels, 0, 100);
    xorLineCanvas(canvas, e.x1, e.y1, e.x2, e.y2, 1);
    // Swapping x and y turns the line along the top or bottom edge into the one along the left or
    // right edge.
    xorLineCanvas(canvas, e.y1, e.x1, e.y2, e.x2, 1);
    std::set<std::pair<int, int>> expected = e.edge;
    for (auto p : e.edge) expected.insert({p.second, p.first});
    // Both lines cross at (0, 0) or (9, 9), and the second exclusive-or sets that pixel back to 0.
    expected.erase({e.y1, e.y1});  // the corner both lines pass, set twice
    EXPECT_EQ(lit(), expected) << "the line along y = " << e.y1;
  }
}

TEST_F(CanvasDraw, CopiesAndNearestResize) {
  for (int i = 0; i < 100; i++) canvas->pixels[i] = (unsigned char)i;
  canvas->transparent = 1;
  canvasDef *copy = dupCanvas(canvas);
  // The copy takes the pixels but not the transparent flag.
  EXPECT_EQ(copy->transparent, 0);
  EXPECT_EQ(memcmp(copy->pixels, canvas->pixels, 100), 0);
  canvasDef *half = scaleCanvas(canvas, 5, 2);
  // Ten columns to five takes each second one, and ten rows to two takes rows 0 and 5, hence 0 to
  // 8 and 50 to 58.
  EXPECT_EQ(std::vector<int>(half->pixels, half->pixels + 10), (std::vector<int>{0, 2, 4, 6, 8, 50, 52, 54, 56, 58}));
  canvasDef *none = scaleCanvas(canvas, 0, 0);
  // A size of 0 x 0 gives a canvas of one pixel, not a null result.
  EXPECT_EQ(none->size, 1);
  for (canvasDef *x : {copy, half, none}) freeCanvas(x);

  // Index (x, y) of a 4 x 3 or 2 x 2 source is 16 y + x + 1.
  struct Case {
    int sw, sh, w, h;
    std::vector<int> columns, rows;  // the source column and row of each result column and row
  } cases[] = {
      {4, 3, 4, 3, {0, 1, 2, 3}, {0, 1, 2}},
      {4, 3, 4, 6, {0, 1, 2, 3}, {0, 0, 1, 1, 2, 2}},  // same width, other height
      {4, 3, 2, 3, {0, 2}, {0, 1, 2}},                 // other width, same height
      {4, 3, 8, 5, {0, 0, 1, 1, 2, 2, 3, 3}, {0, 0, 1, 1, 2}},
      // The step 1365 added three times is 4095: still the first pixel.
      {2, 2, 6, 6, {0, 0, 0, 0, 1, 1}, {0, 0, 0, 0, 1, 1}},
  };
  // Positions advance by a 12-bit fixed-point step and are cut to whole pixels. Three rows to
  // five: 3 x 4096 / 5 = 2457, and its multiples 0, 2457, 4914, 7371 and 9828 fall on rows 0, 0,
  // 1, 1, 2.
  std::string report = trackedReportDuring([&] {
    for (const Case &c : cases) {
      canvasDef *source = newCanvas(c.sw, c.sh);
      for (int y = 0; y < c.sh; y++)
        for (int x = 0; x < c.sw; x++) source->lines[y][x] = (unsigned char)(16 * y + x + 1);
      canvasDef *scaled = scaleCanvas(source, c.w, c.h);
      // A failed ASSERT returns from the lambda only, so the report is still compared afterwards.
      ASSERT_EQ(scaled->width, c.w);
      ASSERT_EQ(scaled->height, c.h);
      std::vector<unsigned char> expected;
      for (int y : c.rows)
        for (int x : c.columns) expected.push_back(source->lines[y][x]);
      EXPECT_EQ(std::vector<unsigned char>(scaled->pixels, scaled->pixels + scaled->size), expected)
          << c.sw << " x " << c.sh << " to " << c.w << " x " << c.h;
      freeCanvas(scaled);
      freeCanvas(source);
    }
  });
  EXPECT_EQ(report.find("change"), std::string::npos) << report;  // nothing written past a row

  canvasDef *empty = newCanvas(0, 0);
  canvasDef *black = scaleCanvas(empty, 2, 2);
  // A source without pixels has nothing to sample, and the result is filled with zeros.
  EXPECT_EQ(std::vector<unsigned char>(black->pixels, black->pixels + 4), std::vector<unsigned char>(4, 0));
  // 10^10 pixels are more than 32 bits can count, so null is expected instead of a canvas.
  EXPECT_EQ(scaleCanvas(canvas, 100000, 100000), nullptr);
  EXPECT_EQ(scaleCanvas(nullptr, 2, 2), nullptr);
  EXPECT_EQ(dupCanvas(nullptr), nullptr);
  freeCanvas(black);
  freeCanvas(empty);
}

TEST_F(CanvasDraw, RotationSizesAndQuarterTurn) {
  canvasDef *src = newCanvas(4, 3);
  for (int i = 0; i < 12; i++) src->pixels[i] = (unsigned char)(i + 1);

  canvasDef *same = rotateCanvas(src, 0);
  // A rotated canvas is one larger each way than the source at 0 degrees. The extra column and row
  // hold 255, the background index.
  ASSERT_EQ(same->width, 5);
  ASSERT_EQ(same->height, 4);
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 5; x++) EXPECT_EQ(same->lines[y][x], x < 4 && y < 3 ? src->lines[y][x] : 255) << x << "," << y;

  canvasDef *quarter = rotateCanvas(src, 90);
  ASSERT_EQ(quarter->width, 4);
  ASSERT_EQ(quarter->height, 5);
  // Source rows become columns, the last row first: the result's upper left pixel is row 2, column
  // 0 of the source, the value 9. Only the 3 x 4 turned pixels are compared, not the spare column
  // and row.
  for (int j = 0; j < 4; j++)
    for (int i = 0; i < 3; i++) EXPECT_EQ(quarter->lines[j][i], src->lines[3 - 1 - i][j]) << i << "," << j;

  // Angles outside 0 to 90 are not turned but give a new canvas with the source's pixels, which
  // has to be freed like the others.
  for (int degrees : {91, -1, 400}) {
    canvasDef *other = rotateCanvas(src, degrees);
    EXPECT_NE(other, src);
    EXPECT_EQ(other->width, 4);
    EXPECT_EQ(memcmp(other->pixels, src->pixels, 12), 0);
    freeCanvas(other);
  }
  // Each half turns its own angles and copies the rest: a turn gives the
  // wider result, a copy the source's size.
  struct {
    canvasDef *(*rotate)(const canvasDef *, int);
    int degrees;
    bool turned;
  } halves[] = {{rotateCanvas0_45, -1, false}, {rotateCanvas0_45, 0, true},    {rotateCanvas0_45, 44, true},
                {rotateCanvas0_45, 45, false}, {rotateCanvas45_90, 44, false}, {rotateCanvas45_90, 45, true},
                {rotateCanvas45_90, 90, true}, {rotateCanvas45_90, 91, false}};
  for (const auto &h : halves) {
    canvasDef *out = h.rotate(src, h.degrees);
    // A size other than 4 x 3 tells a turn from a copy. This works even at 0 degrees, where a turn
    // gives 5 x 4.
    EXPECT_EQ(out->width != 4 || out->height != 3, h.turned) << h.degrees;
    freeCanvas(out);
  }
  EXPECT_EQ(rotateCanvas0_45(nullptr, 10), nullptr);
  EXPECT_EQ(rotateCanvas45_90(nullptr, 60), nullptr);

  canvasDef *solid = newCanvas(40, 20);
  memset(solid->pixels, 7, 800);
  for (int degrees : {30, 44, 45, 60}) {
    canvasDef *turned = rotateCanvas(solid, degrees);
    int c = fixedCos(degrees), s = fixedSin(degrees);
    // Sine and cosine are scaled by 4096, so the shift by 12 brings the sum back to whole pixels.
    // At 30 degrees 0.866 x 40 + 0.5 x 20 = 44.6, which gives 45 columns.
    EXPECT_EQ(turned->width, ((c * 40 + s * 20) >> 12) + 1);
    EXPECT_EQ(turned->height, ((s * 40 + c * 20) >> 12) + 1);
    int filled = 0;
    // Background pixels are 255, so counting sevens measures the turned picture alone; 40 of its
    // 800 pixels may be lost or gained at the edges.
    for (int i = 0; i < turned->size; i++) filled += turned->pixels[i] == 7;
    EXPECT_NEAR(filled, 800, 40) << degrees;  // area kept, no holes
    freeCanvas(turned);
  }
  for (canvasDef *x : {src, same, quarter, solid}) freeCanvas(x);
}
