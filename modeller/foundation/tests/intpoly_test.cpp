/*
 * Runs the integer polygon routines on small shapes with hand-worked results, and on large ones
 * whose products leave 32 bits. Point lists become heap polygons, the routines work on those, and
 * the results are turned back into lists or text for comparison. The fixture prepares the
 * fixed-point module before each test, as scaling and lengths use it. Many expected values pin
 * down the rounding, so a change from truncation to rounding would show here. Each test frees what
 * it makes, including point arrays that a routine allocates for it.
 */
#include "intpoly.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "canvas.h"
#include "fixed.h"
#include "tempdir.h"
#include "zkmem.h"

// Stands outside the unnamed namespace because gtest's templates look for == in the namespace of
// the point type, which is the global one.
static bool operator==(const intPointDef &a, const intPointDef &b) { return a.x == b.x && a.y == b.y; }

namespace {

using Points = std::vector<intPointDef>;

// Copies the points into a new polygon, which the caller releases with freePolygon. An empty list
// gives a polygon of count 0.
polygonDef *polygonOf(const Points &points) {
  polygonDef *p = newPolygon((int)points.size());
  for (size_t i = 0; i < points.size(); i++) p->points[i] = points[i];
  return p;
}

Points pointsOf(const polygonDef *p) { return Points(p->points, p->points + p->count); }

// Comparing as text makes a failed test print the coordinates.
std::string text(const Points &points) {
  std::string s;
  for (auto &p : points) s += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
  return s;
}

class IntPoly : public ::testing::Test {
 protected:
  void SetUp() override { initFixed(); }
};

}  // namespace

TEST_F(IntPoly, AddJoinsASharedEndOnce) {
  struct {
    Points first, second, joined;
  } cases[] = {
      {{{0, 0}, {5, 5}}, {{5, 5}, {9, 0}}, {{0, 0}, {5, 5}, {9, 0}}},
      {{{0, 0}, {5, 5}}, {{6, 6}, {9, 0}}, {{0, 0}, {5, 5}, {6, 6}, {9, 0}}},
      {{}, {{1, 2}, {3, 4}}, {{1, 2}, {3, 4}}},
      {{{1, 2}}, {}, {{1, 2}}},
      {{{0, 0}, {5, 5}}, {{9, 0}}, {{0, 0}, {5, 5}, {9, 0}}},
      {{{0, 0}, {5, 5}}, {{5, 5}}, {{0, 0}, {5, 5}}},
      {{{5, 5}}, {{5, 5}, {9, 0}}, {{5, 5}, {9, 0}}},
      {{}, {}, {}},
  };
  for (auto &c : cases) {
    polygonDef *a = polygonOf(c.first), *b = polygonOf(c.second);
    polygonDef result;
    addPolygons(a, b, &result);
    EXPECT_EQ(text(pointsOf(&result)), text(c.joined));
    // The struct is on the stack, so just its point array is released. The test for null covers
    // two empty inputs joined.
    if (result.points) gFree(result.points);
    freePolygon(a);
    freePolygon(b);
  }
  // Joined into one of its own inputs.
  polygonDef *p = polygonOf({{1, 2}, {3, 4}});
  // With the output also an input, p gets a new array and the old one is left to the caller, so
  // its address has to be kept before the call.
  intPointDef *old = p->points;
  addPolygons(p, p, p);
  // The end (3,4) and the start (1,2) differ, so no point is dropped.
  EXPECT_EQ(text(pointsOf(p)), "(1,2)(3,4)(1,2)(3,4)");
  gFree(old);
  polygonDef *copy = dupPolygon(p);
  EXPECT_NE(copy->points, p->points);
  EXPECT_EQ(text(pointsOf(copy)), text(pointsOf(p)));
  EXPECT_EQ(dupPolygon(nullptr), nullptr);
  freePolygon(copy);
  freePolygon(p);
  freePolygon(nullptr);
}

TEST_F(IntPoly, ScaleMoveSwapAndExtent) {
  polygonDef *p = polygonOf({{-3, 8}, {10, -4}, {7, 7}, {0, 1}, {2, 2}});
  // 4096 stands for 1, so 6144 is 1.5. Results round down, not toward zero: -3 gives -4.5 and then
  // -5, while 7 gives 10.5 and then 10.
  polygonScale(p, 6144);  // 1.5
  EXPECT_EQ(text(pointsOf(p)), "(-5,12)(15,-6)(10,10)(0,1)(3,3)");
  polygonTranslate(p, 5, -1);
  EXPECT_EQ(text(pointsOf(p)), "(0,11)(20,-7)(15,9)(5,0)(8,2)");
  // The result is the number of exchanges: five points make two, and the middle one stays.
  EXPECT_EQ(swapPolygonPoints(p), 2);
  EXPECT_EQ(text(pointsOf(p)), "(8,2)(5,0)(15,9)(20,-7)(0,11)");
  intPointDef min, max;
  polygonExtent(p, &min, &max);
  EXPECT_EQ(min, (intPointDef{0, -7}));
  EXPECT_EQ(max, (intPointDef{20, 11}));
  // Factors and coordinates whose product leaves 32 bits.
  polygonDef *far = polygonOf({{300000, -300000}});
  // 300000 * 8192 is about 2.46e9, past the 2.15e9 that a signed 32-bit product can hold.
  polygonScale(far, 8192);
  EXPECT_EQ(far->points[0], (intPointDef{600000, -600000}));
  freePolygon(far);
  freePolygon(p);
}

TEST_F(IntPoly, InsideFollowsTheEvenOddRule) {
  polygonDef *square = polygonOf({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  // Its vertex (10, 5) on the tested row, the edge into it coming up.
  polygonDef *triangle = polygonOf({{0, 10}, {10, 5}, {0, 0}});
  // One point list holds both outlines. The way in from (0,0) to (10,10) is walked again as the
  // closing edge, so its crossings cancel out, and a point in the hole crosses both outlines and
  // counts as outside.
  polygonDef *ring =
      polygonOf({{0, 0}, {30, 0}, {30, 30}, {0, 30}, {0, 0}, {10, 10}, {10, 20}, {20, 20}, {20, 10}, {10, 10}});
  struct {
    const polygonDef *polygon;
    int x, y, inside;
  } cases[] = {
      {square, 0, 0, 1}, {square, 5, 5, 1}, {square, 10, 5, 0}, {square, 5, 10, 0},  {square, -1, 5, 0},
      {ring, 5, 5, 1},   {ring, 15, 15, 0}, {ring, 25, 15, 1},  {triangle, 5, 5, 1},
  };
  // Points on the square's left and top edges count as inside, those on its right and bottom edges
  // as outside, so squares side by side do not share a point.
  for (auto &c : cases) EXPECT_EQ(insidePolygon(c.polygon, c.x, c.y), c.inside) << c.x << "," << c.y;
  // Coordinates whose products leave 32 bits.
  polygonDef *big = polygonOf({{0, 0}, {200000, 0}, {200000, 200000}, {0, 200000}});
  EXPECT_EQ(insidePolygon(big, 150000, 150000), 1);
  EXPECT_EQ(insidePolygon(big, 250000, 150000), 0);
  for (polygonDef *p : {square, ring, big, triangle}) freePolygon(p);
}

TEST_F(IntPoly, LengthAndVerticalCrossing) {
  polygonDef *p = polygonOf({{0, 0}, {3, 4}, {3, 10}, {10, 10}, {10, 0}});
  // The line is open: the way back from (10,0) to (0,0) would add another 10. The tolerance allows
  // for fixed-point square roots.
  EXPECT_NEAR(polygonLen(p), 5 + 6 + 7 + 10, 1);
  // Segments of 724 pixels and more would overflow the 32-bit square.
  polygonDef *longLine = polygonOf({{0, 0}, {3000, 4000}, {3000, 0}});
  EXPECT_EQ(polygonLen(longLine), 9000);
  freePolygon(longLine);
  // Around the longest segment whose shifted square fits in 31 bits
  // (dx^2 + dy^2 = 2^19).
  struct {
    intPointDef end;
    int length;
  } bounds[] = {{{511, 512}, 723}, {{512, 512}, 724}, {{512, 513}, 724}};
  // The fraction is dropped: 511^2 + 512^2 = 523265 has the root 723.4 and gives 723, and 525313
  // has 724.8 and gives 724.
  for (auto &b : bounds) {
    polygonDef *segment = polygonOf({{0, 0}, b.end});
    EXPECT_EQ(polygonLen(segment), b.length) << b.end.x << "," << b.end.y;
    freePolygon(segment);
  }

  // The index is that of the point where the found segment ends, so the first segment has index 1;
  // -1 means that none spans x.
  struct {
    int x, index;
    intPointDef point;
  } cases[] = {
      {0, 1, {0, 0}},      // the first segment's start
      {3, 1, {3, 4}},      // shared by the first three segments: the earliest wins
      {2, 1, {2, 3}},      // -4 x -1 / -3 rounded toward zero, plus 4
      {7, 3, {7, 10}},     // beyond the earlier spans
      {11, -1, {-9, -9}},  // beyond every point: unchanged
  };
  for (auto &c : cases) {
    // A start value that no case expects from a hit shows whether the point was written or left
    // alone.
    intPointDef point = {-9, -9};
    EXPECT_EQ(firstXOnPolygon(p, c.x, &point), c.index) << c.x;
    EXPECT_EQ(point, c.point) << c.x;
  }
  freePolygon(p);
  // A segment running left spans the x of both its ends.
  polygonDef *back = polygonOf({{10, 0}, {0, 5}, {4, 9}});
  // At x = 5 the height is worked out from the segment's end (0,5): 5 * 5 / -10 is cut to -2,
  // which gives 3, where counting from the other end would give 2. x = 0 also belongs to the
  // second segment, but the first one wins.
  std::remove_reference_t<decltype(cases[0])> leftward[] = {{10, 1, {10, 0}}, {0, 1, {0, 5}}, {5, 1, {5, 3}}};
  for (auto &c : leftward) {
    intPointDef point = {-9, -9};
    EXPECT_EQ(firstXOnPolygon(back, c.x, &point), c.index) << c.x;
    EXPECT_EQ(point, c.point) << c.x;
  }
  freePolygon(back);
}

TEST_F(IntPoly, PointAndSegmentGeometry) {
  intPointDef r;
  intPointDef a = {0, 0}, b = {10, 0};
  // Both ends of the line are the same point, so there is no direction to project on; the result
  // is that point.
  point2Line(&a, &a, &b, &r);
  EXPECT_EQ(r, a);
  intPointDef p = {4, 7};
  point2Line(&a, &b, &p, &r);
  EXPECT_EQ(r, (intPointDef{4, 0}));
  struct {
    // A foot beyond an end is pulled back to that end: (15,3) projects to (15,0) and gives (10,0).
    intPointDef p, nearest;
  } seg[] = {{{15, 3}, {10, 0}}, {{-2, -9}, {0, 0}}, {{5, 6}, {5, 0}}, {{10, 8}, {10, 0}}};
  for (auto &c : seg) {
    point2Seg(&a, &b, &c.p, &r);
    EXPECT_EQ(r, c.nearest) << c.p.x << "," << c.p.y;
  }
  // Slanted and upright segments, the foot beyond one end.
  struct {
    intPointDef a, b, p, nearest;
  } ends[] = {
      {{0, 0}, {10, 20}, {20, 30}, {10, 20}}, {{0, 0}, {0, 10}, {3, 15}, {0, 10}}, {{0, 0}, {0, 10}, {3, -5}, {0, 0}}};
  for (auto &c : ends) {
    point2Seg(&c.a, &c.b, &c.p, &r);
    EXPECT_EQ(r, c.nearest) << c.p.x << "," << c.p.y;
  }
  // Screen-sized coordinates overflow the 32-bit products.
  intPointDef far1 = {0, 0}, far2 = {4000, 3000}, off = {4000, 0};
  // The foot is at 16000000 / 25000000 = 0.64 of the line, so 2560,1920. Multiplying 16000000 by
  // 4000 before the division needs 64 bits.
  point2Line(&far1, &far2, &off, &r);
  EXPECT_EQ(r, (intPointDef{2560, 1920}));

  // The meeting point is stored even when it lies outside the segments. In the second case the
  // lines y = x and x + y = 3 meet at 1.5,1.5, which is cut to 1,1, and the result is 0.
  struct {
    intPointDef a, b, c, d;
    int crosses;
    intPointDef at;
  } crossings[] = {
      {{0, 0}, {2, 2}, {0, 2}, {2, 0}, 1, {1, 1}},
      {{0, 0}, {2, 2}, {3, 0}, {5, -2}, 0, {1, 1}},   // the lines meet outside the segments
      {{0, 0}, {2, 2}, {1, 0}, {3, 2}, 0, {-7, -7}},  // parallel: result unchanged
      {{0, 0}, {4000, 3000}, {0, 3000}, {4000, 0}, 1, {2000, 1500}},
      {{10, 1}, {12, 5}, {9, 4}, {13, 2}, 1, {11, 3}},  // lines away from the origin
      // Segments meeting at an end of each, every end in turn.
      {{0, 0}, {2, 2}, {2, 2}, {4, 0}, 1, {2, 2}},
      {{2, 2}, {0, 0}, {4, 0}, {2, 2}, 1, {2, 2}},
      {{0, 0}, {2, 2}, {0, 0}, {2, -2}, 1, {0, 0}},
      {{2, 2}, {0, 0}, {2, -2}, {0, 0}, 1, {0, 0}},
  };
  for (auto &c : crossings) {
    intPointDef at = {-7, -7};
    EXPECT_EQ(segIntersect(&c.a, &c.b, &c.c, &c.d, &at), c.crosses);
    EXPECT_EQ(at, c.at);
  }
}

TEST_F(IntPoly, ChunkRoundTripsAndRefusesDamage) {
  testsupport::TempDir dir;
  std::string path = dir.file("poly.chunk");
  polygonDef *p = polygonOf({{1, -2}, {300000, 4}, {-5, 6}});
  // Four bytes for the count and eight for each of the three points: 4 + 3 * 8 = 28.
  EXPECT_EQ(polygonChunkSize(p), 28);
  FILE *f = fopen(path.c_str(), "wb");
  ASSERT_EQ(writePolygonChunk(f, p), 1);
  fclose(f);
  std::string bytes = testsupport::readFile(path);
  ASSERT_EQ(bytes.size(), 12u + 28u);
  EXPECT_EQ(bytes.substr(0, 8), "intpoly ");
  // After the eight-letter name come the payload length, 28, and the count, 3, both high byte
  // first. The explicit length keeps the zero bytes from ending the string.
  EXPECT_EQ(bytes.substr(8, 8), std::string("\0\0\0\x1c\0\0\0\x03", 8));

  // Reads from memory in the order the reader needs: the header first, as its length bounds the
  // payload. A header that cannot be read also gives null.
  auto read = [&](const std::string &data, polygonDef *out) {
    FILE *in = fmemopen((void *)data.data(), data.size(), "rb");
    chunkDef header;
    polygonDef *got = readChunkHeader(in, &header) ? readPolygonChunk(in, &header, out) : nullptr;
    fclose(in);
    return got;
  };
  polygonDef back;
  ASSERT_EQ(read(bytes, &back), &back);
  EXPECT_EQ(text(pointsOf(&back)), text(pointsOf(p)));
  gFree(back.points);

  std::string longer = bytes;
  // Byte 11 is the low byte of the length; 28 + 12 added bytes make 40.
  longer[11] = 40;  // payload length 40: the extra bytes are skipped
  longer += std::string(12, 'x');
  ASSERT_EQ(read(longer, &back), &back);
  EXPECT_EQ(back.count, 3);
  gFree(back.points);

  std::string negative = bytes, tooMany = bytes;
  // Byte 12 is the high byte of the count, so 0xff sets the sign bit.
  negative[12] = '\xff';
  // Four points would need 4 + 4 * 8 = 36 bytes, and the header allows 28.
  tooMany[15] = 4;  // four points in a payload of three
  struct {
    const char *what;
    std::string data;
  } bad[] = {{"truncated", bytes.substr(0, 30)},
             {"negative count", negative},
             {"count beyond the payload", tooMany},
             {"payload without count", std::string("intpoly \0\0\0\0", 12)}};
  for (auto &c : bad) {
    // Starting from a count of 5 shows that a refused chunk sets it to 0 and does not just leave
    // it as it was.
    back = {5, nullptr};
    EXPECT_EQ(read(c.data, &back), nullptr) << c.what;
    EXPECT_EQ(back.count, 0) << c.what;
  }
  freePolygon(p);
}

namespace {

// A destination canvas cleared to 0 and a source whose texel (u, v) holds
// 1 + (u + 3 v) % 250.
canvasDef *clearCanvas(int w, int h) {
  canvasDef *c = newCanvas(w, h);
  // Zero marks an untouched pixel, as the source below has no texel of that value.
  memset(c->pixels, 0, (size_t)c->size);
  return c;
}

}  // namespace

TEST_F(IntPoly, TexturedPolygonCopiesTexelsClockwiseOnly) {
  canvasDef *source = newCanvas(16, 16);
  for (int v = 0; v < 16; v++)
    for (int u = 0; u < 16; u++) source->lines[v][u] = (unsigned char)(1 + (u + 3 * v) % 250);
  // Clockwise on screen (y down): right edge goes down.
  polygonDef *square = polygonOf({{2, 2}, {10, 2}, {10, 10}, {2, 10}});
  // The texture square is as wide as the drawn one, so one pixel takes one texel and the expected
  // value is a plain shift by 2,2.
  const intPointDef texture[] = {{0, 0}, {8, 0}, {8, 8}, {0, 8}};
  canvasDef *dest = clearCanvas(20, 20);
  drawTexturedPolygon(square, texture, source, 0, dest);
  for (int y = 0; y < 20; y++)
    for (int x = 0; x < 20; x++) {
      // The bottom row is left out but the right column is drawn: rows 2 to 9 and columns 2 to 10.
      bool covered = y >= 2 && y < 10 && x >= 2 && x <= 10;
      int want = covered ? source->lines[y - 2][x - 2] : 0;
      ASSERT_EQ(dest->lines[y][x], want) << x << "," << y;
    }

  // Counter-clockwise draws nothing.
  swapPolygonPoints(square);
  // The texture corners are reversed along with the points, so the direction of travel is the one
  // thing that differs from the drawing above.
  const intPointDef reversed[] = {{0, 8}, {8, 8}, {8, 0}, {0, 0}};
  canvasDef *none = clearCanvas(20, 20);
  drawTexturedPolygon(square, reversed, source, 0, none);
  for (int i = 0; i < none->size; i++) ASSERT_EQ(none->pixels[i], 0);
  swapPolygonPoints(square);

  // A row offset moves the drawing down; rows and columns beyond the
  // destination (above, below, left and right) are skipped.
  polygonDef *wide = polygonOf({{-30, -50}, {60, -50}, {60, 90}, {-30, 90}});
  const intPointDef wideTexture[] = {{0, 0}, {15, 0}, {15, 15}, {0, 15}};
  // With -80 the polygon covers rows -130 to 9, so the top ten rows are drawn; with 65 it starts
  // at row 15 and fills the last five; with 0 it covers the whole canvas.
  for (int offset : {-80, 0, 65}) {
    canvasDef *clipped = clearCanvas(20, 20);
    drawTexturedPolygon(wide, wideTexture, source, offset, clipped);
    for (int y = 0; y < 20; y++) {
      bool inside = y - offset >= -50 && y - offset < 90;
      for (int x = 0; x < 20; x++) ASSERT_EQ(clipped->lines[y][x] != 0, inside) << offset << " " << y;
    }
    freeCanvas(clipped);
  }
  freeCanvas(dest);
  freeCanvas(none);
  freeCanvas(source);
  freePolygon(square);
  freePolygon(wide);
}
