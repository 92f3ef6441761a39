// The drawing engine: exact pixel sets of shapes, clipping, modes (INVERT
// an involution in every depth), patterns and text placement.
#include <gtest/gtest.h>

#include <Bitmap.h>
#include <Font.h>
#include <Painter.h>
#include <Region.h>

#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// White with a full alpha byte. Surface compares whole 32-bit values with it, so a pixel counts as
// untouched only if its alpha is still 0xff as well.
const uint32 kWhite = 0xffffffffu;
const rgb_color kBlack = {0, 0, 0, 255};

// Pixels as {x, y}, column first. Comparing sets ignores the order of drawing and whether a pixel
// was painted twice.
typedef std::set<std::pair<int, int>> PixelSet;

// A white 32-bit bitmap with a painter aimed at it, drawing black.
struct Surface {
  // Declared before the painter because members are destroyed in reverse order: the bitmap is
  // still there for as long as a painter aimed at it exists.
  BBitmap bitmap;
  Painter painter;
  // BRect edges are inclusive, hence the minus one: Surface(16, 16) has bounds 0 to 15. At(),
  // Set() and what builds on them read 32-bit pixels, so they need a 32-bit space.
  explicit Surface(int width, int height, color_space space = B_RGB32)
      : bitmap(BRect(0, 0, width - 1, height - 1), B_BITMAP_CLEAR_TO_WHITE, space) {
    // EXPECT and not ASSERT, since a constructor cannot hold ASSERT's return statement.
    EXPECT_TRUE(painter.SetTarget(&bitmap));
    painter.SetHighColor(kBlack);
  }
  // The row offset is counted in bytes, because a row may be padded, and only then does x index
  // whole pixels. There is no range check; callers stay inside the bitmap.
  uint32 At(int x, int y) const {
    return ((const uint32*)((const uint8*)bitmap.Bits() + y * bitmap.BytesPerRow()))[x];
  }
  void Set(int x, int y, uint32 v) {
    ((uint32*)((uint8*)bitmap.Bits() + y * bitmap.BytesPerRow()))[x] = v;
  }
  // Finds ink by difference from white, so drawing in opaque white leaves no trace here. Tests
  // that use this paint in other colours.
  PixelSet Inked() const {
    PixelSet result;
    for (int y = 0; y < bitmap.PixelHeight(); y++)
      for (int x = 0; x < bitmap.PixelWidth(); x++)
        if (At(x, y) != kWhite) result.insert({x, y});
    return result;
  }
  // Rows of '#' (drawn) and '.' (untouched).
  std::string Art(int x0, int y0, int width, int height) const {
    std::string text;
    for (int y = y0; y < y0 + height; y++) {
      for (int x = x0; x < x0 + width; x++) text += At(x, y) != kWhite ? '#' : '.';
      text += '\n';
    }
    return text;
  }
  std::vector<uint8> Bytes() const {
    const uint8* p = (const uint8*)bitmap.Bits();
    return std::vector<uint8>(p, p + bitmap.BitsLength());
  }
};

// Builds the expected set without the painter, both edges included: (2, 3, 5, 4) gives 4 x 2 = 8
// pixels. With r < l or b < t the result is empty.
PixelSet rect_pixels(int l, int t, int r, int b) {
  PixelSet s;
  for (int y = t; y <= b; y++)
    for (int x = l; x <= r; x++) s.insert({x, y});
  return s;
}

// Draws on a fresh surface each time, so nothing from an earlier line mixes in. Both ends must lie
// within 0 to size - 1, or the missing part is cut off by the bitmap's edge.
PixelSet line_pixels(int x0, int y0, int x1, int y1, int size = 64) {
  Surface s(size, size);
  s.painter.StrokeLine(BPoint(x0, y0), BPoint(x1, y1));
  return s.Inked();
}

}  // namespace

TEST(Painter, RectanglesIncludeTheirEdges) {
  Surface s(16, 16);
  s.painter.FillRect(BRect(0, 0, 0, 0));
  EXPECT_EQ(s.Inked(), rect_pixels(0, 0, 0, 0));
  s.painter.FillRect(BRect(2, 3, 5, 4));
  PixelSet expected = rect_pixels(2, 3, 5, 4);
  // The surface is not wiped between fills, so the pixel of the first rectangle is still there and
  // has to be part of the expected set.
  expected.insert({0, 0});
  EXPECT_EQ(s.Inked(), expected);
  s.painter.FillRect(BRect(9, 9, 8, 8));  // invalid: nothing
  EXPECT_EQ(s.Inked(), expected);

  Surface t(10, 8);
  t.painter.StrokeRect(BRect(1, 1, 6, 5));
  EXPECT_EQ(t.Art(0, 0, 10, 8),
            "..........\n"
            ".######...\n"
            ".#....#...\n"
            ".#....#...\n"
            ".#....#...\n"
            ".######...\n"
            "..........\n"
            "..........\n");
  // A pen of 3 is centred on the edge, one pixel to either side. The left edge at x = 2 covers 1
  // to 3 and the right edge at 7 covers 6 to 8; the rows work the same way, leaving a hole of just
  // (4, 4) and (5, 4).
  Surface u(10, 9);
  u.painter.SetPenSize(3);
  u.painter.StrokeRect(BRect(2, 2, 7, 6));
  EXPECT_EQ(u.Art(0, 0, 10, 9),
            "..........\n"
            ".########.\n"
            ".########.\n"
            ".########.\n"
            ".###..###.\n"
            ".########.\n"
            ".########.\n"
            ".########.\n"
            "..........\n");
}

TEST(Painter, LinesIncludeBothEndsAndAreDirectionFree) {
  struct Case {
    int x0, y0, x1, y1;
    PixelSet expected;
  };
  // The shallow line to (4, 2) pins down the ties: at x = 1 the exact y is 0.5 and the pixel is in
  // row 0, at x = 3 it is 1.5 and the pixel is in row 1. Halves go to the smaller y here.
  const Case cases[] = {
      {3, 3, 3, 3, {{3, 3}}},
      {1, 2, 5, 2, {{1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}}},
      {4, 1, 4, 4, {{4, 1}, {4, 2}, {4, 3}, {4, 4}}},
      {0, 0, 4, 4, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}},
      {0, 4, 4, 0, {{0, 4}, {1, 3}, {2, 2}, {3, 1}, {4, 0}}},
      {0, 0, 4, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
      {0, 0, 1, 3, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(line_pixels(c.x0, c.y0, c.x1, c.y1), c.expected)
        << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1;
    // Swapping the ends must give the same set, ties included. Rounding halves along the direction
    // of travel would pass the first check and fail this one.
    EXPECT_EQ(line_pixels(c.x1, c.y1, c.x0, c.y0), c.expected) << "reversed";
  }
}

TEST(Painter, RandomLinesAreThinConnectedAndClipExactly) {
  // The fixed seed repeats the same lines on each run with the same standard library, so a failure
  // can be reproduced.
  std::mt19937 random(7);
  std::uniform_int_distribution<int> coordinate(-40, 100);
  // Two separate rectangles with a gap between x = 30 and x = 40, so one line can be cut into
  // several pieces.
  BRegion clip(BRect(5, 5, 30, 20));
  clip.Include(BRect(40, 10, 55, 50));
  for (int i = 0; i < 200; i++) {
    const int x0 = coordinate(random), y0 = coordinate(random);
    const int x1 = coordinate(random), y1 = coordinate(random);
    // With the origin at (40, 40), coordinates from -40 to 100 land on 0 to 140. The whole line
    // fits in 160 pixels, which makes this surface the unclipped reference.
    Surface full(160, 160);
    full.painter.SetOrigin(BPoint(40, 40));
    full.painter.StrokeLine(BPoint(x0, y0), BPoint(x1, y1));
    const PixelSet all = full.Inked();
    // A thin line has one pixel for each step along its longer axis, plus one for the start: (0,
    // 0) to (4, 2) has 5. More would mean doubled corners, fewer would mean gaps.
    ASSERT_EQ(all.size(), (size_t)std::max(std::abs(x1 - x0), std::abs(y1 - y0)) + 1);
    EXPECT_TRUE(all.count({x0 + 40, y0 + 40}) && all.count({x1 + 40, y1 + 40}));
    // Each pixel but the ends has a neighbour on either side along the line.
    for (const auto& p : all) {
      // Counts set pixels among the eight surrounding cells, diagonals included. At least one is
      // required, except for a line of a single pixel, which has none.
      int neighbours = 0;
      for (int dy = -1; dy <= 1; dy++)
        for (int dx = -1; dx <= 1; dx++)
          if ((dx || dy) && all.count({p.first + dx, p.second + dy})) neighbours++;
      EXPECT_GE(neighbours, all.size() > 1 ? 1 : 0);
    }
    // Clipping takes exactly the pixels inside the region, also when the
    // line starts far outside it.
    Surface clipped(160, 160);
    // The clipping region is in target coordinates and is not shifted by SetOrigin, so a copy is
    // moved by the same 40 pixels to match.
    BRegion moved(clip);
    moved.OffsetBy(40, 40);
    clipped.painter.SetClipping(&moved);
    clipped.painter.SetOrigin(BPoint(40, 40));
    clipped.painter.StrokeLine(BPoint(x0, y0), BPoint(x1, y1));
    // The expectation is filtered from the full line, not computed anew. A painter that restarted
    // its slope at the point where the line enters the region could choose other pixels and would
    // fail.
    PixelSet expected;
    for (const auto& p : all)
      if (moved.Contains(p.first, p.second)) expected.insert(p);
    EXPECT_EQ(clipped.Inked(), expected) << x0 << "," << y0 << " " << x1 << "," << y1;
  }
}

TEST(Painter, FarEndpointsAreClippedWithoutWalkingThem) {
  Surface s(8, 8);
  // About two billion pixels long, with eight of them on the surface. Stepping through them all
  // would make the test crawl, so the line has to be cut to the clip before it is walked.
  s.painter.StrokeLine(BPoint(-1e9f, 3), BPoint(1e9f, 3));
  s.painter.StrokeLine(BPoint(2, -1e9f), BPoint(2, 1e9f));
  EXPECT_EQ(s.Art(0, 0, 8, 8),
            "..#.....\n"
            "..#.....\n"
            "..#.....\n"
            "########\n"
            "..#.....\n"
            "..#.....\n"
            "..#.....\n"
            "..#.....\n");
}

TEST(Painter, ThickLinesHaveTheirWidth) {
  Surface s(14, 8);
  // The pen of 3 at y = 2 covers rows 1 to 3. The pen of 2 at y = 5 covers rows 4 and 5, its odd
  // row going to the smaller y. The two meet as one block, and neither grows past its ends at x =
  // 2 and x = 10.
  s.painter.SetPenSize(3);
  s.painter.StrokeLine(BPoint(2, 2), BPoint(10, 2));
  s.painter.SetPenSize(2);
  s.painter.StrokeLine(BPoint(2, 5), BPoint(10, 5));
  EXPECT_EQ(s.Art(0, 0, 14, 8),
            "..............\n"
            "..#########...\n"
            "..#########...\n"
            "..#########...\n"
            "..#########...\n"
            "..#########...\n"
            "..............\n"
            "..............\n");
}

TEST(Painter, SmallEllipsesAndCircles) {
  Surface s(9, 7);
  s.painter.FillEllipse(BRect(1, 1, 7, 5));
  EXPECT_EQ(s.Art(0, 0, 9, 7),
            ".........\n"
            "..#####..\n"
            ".#######.\n"
            ".#######.\n"
            ".#######.\n"
            "..#####..\n"
            ".........\n");
  Surface t(9, 7);
  t.painter.StrokeEllipse(BRect(1, 1, 7, 5));
  EXPECT_EQ(t.Art(0, 0, 9, 7),
            ".........\n"
            "..#####..\n"
            ".#.....#.\n"
            ".#.....#.\n"
            ".#.....#.\n"
            "..#####..\n"
            ".........\n");
  // The circle of radius 5 around (6, 6): the classic midpoint circle.
  Surface c(13, 13);
  // The overload with a centre and radii: radius 5 around 6 spans 1 to 11, which is 11 pixels and
  // not 10.
  c.painter.StrokeEllipse(BPoint(6, 6), 5, 5);
  EXPECT_EQ(c.Art(0, 0, 13, 13),
            ".............\n"
            "....#####....\n"
            "...#.....#...\n"
            "..#.......#..\n"
            ".#.........#.\n"
            ".#.........#.\n"
            ".#.........#.\n"
            ".#.........#.\n"
            ".#.........#.\n"
            "..#.......#..\n"
            "...#.....#...\n"
            "....#####....\n"
            ".............\n");
}

TEST(Painter, EllipseOutlineIsTheBorderOfTheFill) {
  // Covers odd and even sizes as well as widths and heights of 1, where an ellipse shrinks to a
  // line or a dot.
  for (int w = 1; w <= 14; w++)
    for (int h = 1; h <= 9; h++) {
      // The largest rectangle ends at (15, 10), so there is an empty margin all round and stray
      // pixels outside the rectangle would show up.
      Surface fill(20, 14), stroke(20, 14);
      const BRect r(2, 2, 2 + w - 1, 2 + h - 1);
      fill.painter.FillEllipse(r);
      stroke.painter.StrokeEllipse(r);
      const PixelSet inside = fill.Inked();
      PixelSet border;
      // A filled pixel belongs to the border if one of its four direct neighbours is not filled.
      // Diagonals do not count, which keeps the outline thin at the corners.
      for (const auto& p : inside)
        if (!inside.count({p.first - 1, p.second}) || !inside.count({p.first + 1, p.second}) ||
            !inside.count({p.first, p.second - 1}) || !inside.count({p.first, p.second + 1}))
          border.insert(p);
      EXPECT_EQ(stroke.Inked(), border) << w << "x" << h;
      // Mirror symmetric, and inside its rectangle.
      for (const auto& p : inside) {
        // Mirrors x within the rectangle: for w = 7 it spans 2 to 8, and x = 2 maps to 8 - 0 = 8.
        // The next check does the same for y.
        EXPECT_TRUE(inside.count({2 + w - 1 - (p.first - 2), p.second}));
        EXPECT_TRUE(inside.count({p.first, 2 + h - 1 - (p.second - 2)}));
        EXPECT_TRUE(r.Contains(BPoint(p.first, p.second)));
      }
    }
}

TEST(Painter, ArcsAreTheEllipseBetweenTheirAngles) {
  const BRect r(1, 1, 11, 11);  // centre (6, 6)
  Surface whole(13, 13);
  whole.painter.StrokeEllipse(r);
  const PixelSet circle = whole.Inked();
  struct Case {
    float start, span;
    bool (*inside)(int x, int y);
  };
  // Angles are in degrees, from three o'clock and counterclockwise on screen: 0 to 90 is the upper
  // right quarter. A negative span runs clockwise, so 90 with -90 is that same quarter, and a
  // start of 450 wraps to 90. Column and row 6 are included, as both end angles belong to the arc.
  const Case cases[] = {
      {0, 90, [](int x, int y) { return x >= 6 && y <= 6; }},
      {90, -90, [](int x, int y) { return x >= 6 && y <= 6; }},
      {180, 90, [](int x, int y) { return x <= 6 && y >= 6; }},
      {-90, 180, [](int x, int) { return x >= 6; }},
      {450, 180, [](int x, int) { return x <= 6; }},
  };
  for (const Case& c : cases) {
    Surface s(13, 13);
    s.painter.StrokeArc(r, c.start, c.span);
    PixelSet expected;
    for (const auto& p : circle)
      if (c.inside(p.first, p.second)) expected.insert(p);
    EXPECT_EQ(s.Inked(), expected) << c.start << " " << c.span;
  }
  Surface full(13, 13);
  // A full turn must close wherever it starts, without a gap or a leftover at 30 degrees.
  full.painter.StrokeArc(r, 30, 360);
  EXPECT_EQ(full.Inked(), circle);

  Surface pie(13, 13), disc(13, 13);
  pie.painter.FillArc(r, 0, 90);
  disc.painter.FillEllipse(r);
  PixelSet quarter;
  // The wedge includes its two straight sides, the centre column and the centre row.
  for (const auto& p : disc.Inked())
    if (p.first >= 6 && p.second <= 6) quarter.insert(p);
  EXPECT_EQ(pie.Inked(), quarter);
}

TEST(Painter, InvertTwiceRestoresEveryDepth) {
  const color_space spaces[] = {B_RGB32, B_RGBA32, B_RGB16, B_RGB15, B_CMAP8};
  BFont font(be_fixed_font);
  for (color_space space : spaces) {
    BBitmap bitmap(BRect(0, 0, 63, 47), space);
    // Seeding with the space's own value gives each depth repeatable contents of its own.
    std::mt19937 random(space);
    uint8* bits = (uint8*)bitmap.Bits();
    for (int32 i = 0; i < bitmap.BitsLength(); i++) bits[i] = (uint8)random();
    // At odd offsets lies the high byte of a little-endian 16-bit pixel. Its top bit holds no
    // 15-bit colour, so it is cleared before the snapshot; otherwise the comparison would hang on
    // what drawing does with that bit.
    if (space == B_RGB15 || space == B_RGBA15)
      for (int32 i = 1; i < bitmap.BitsLength(); i += 2) bits[i] &= 0x7f;
    const std::vector<uint8> before(bits, bits + bitmap.BitsLength());

    BBitmap sprite(BRect(0, 0, 7, 7), B_RGB32);
    for (int32 i = 0; i < sprite.BitsLength(); i++) ((uint8*)sprite.Bits())[i] = (uint8)random();

    Painter painter;
    ASSERT_TRUE(painter.SetTarget(&bitmap));
    painter.SetDrawingMode(B_OP_INVERT);
    // Both passes make the same calls, so a pixel hit n times in one pass is hit 2n times in all
    // and must return to its start. This holds even where shapes overlap or a shape touches a
    // pixel twice.
    for (int pass = 0; pass < 2; pass++) {
      for (float pen : {1.0f, 3.0f}) {
        painter.SetPenSize(pen);
        // Starts and ends outside the 64-pixel width, so both passes must also clip alike.
        painter.StrokeLine(BPoint(-5, 3), BPoint(70, 40));
        painter.StrokeLine(BPoint(10, 40), BPoint(12, 0));
        painter.StrokeRect(BRect(5, 5, 30, 20));
        painter.StrokeEllipse(BRect(20, 10, 50, 40));
        painter.StrokeArc(BRect(0, 0, 40, 30), 20, 250);
      }
      painter.FillRect(BRect(40, 2, 60, 12), B_MIXED_COLORS);
      painter.FillEllipse(BRect(3, 25, 20, 45));
      painter.FillArc(BRect(30, 20, 60, 46), -45, 100);
      painter.InvertRect(BRect(0, 0, 3, 3));
      painter.DrawString("Wg#", 3, BPoint(8, 30), font);
      painter.DrawBitmap(&sprite, sprite.Bounds(), BRect(44, 30, 59, 45));
      // Without this check, a painter that drew nothing at all would pass the final comparison.
      if (pass == 0) {
        EXPECT_NE(std::vector<uint8>(bits, bits + bitmap.BitsLength()), before) << space;
      }
    }
    EXPECT_EQ(std::vector<uint8>(bits, bits + bitmap.BitsLength()), before) << space;
  }
}

TEST(Painter, InvertFlipsColourBits) {
  Surface s(4, 1);
  // The colour bytes flip and the alpha byte stays: 0x123456 becomes 0xedcba9 under an unchanged
  // 0xff. The next pixel shows the same with an alpha of 0.
  s.Set(0, 0, 0xff123456);
  s.Set(1, 0, 0x00777477);
  s.painter.SetDrawingMode(B_OP_INVERT);
  s.painter.FillRect(BRect(0, 0, 1, 0));
  EXPECT_EQ(s.At(0, 0), 0xffedcba9u);
  EXPECT_EQ(s.At(1, 0), 0x00888b88u);
  EXPECT_EQ(s.At(2, 0), kWhite);

  const color_map* map = system_colors();
  BBitmap indexed(BRect(0, 0, 255, 0), B_CMAP8);
  // Holds each palette index once, so a single InvertRect checks the whole inversion table. No
  // drawing mode is set: InvertRect inverts by itself.
  for (int i = 0; i < 256; i++) ((uint8*)indexed.Bits())[i] = (uint8)i;
  Painter p;
  p.SetTarget(&indexed);
  p.InvertRect(indexed.Bounds());
  for (int i = 0; i < 256; i++) EXPECT_EQ(((uint8*)indexed.Bits())[i], map->inversion_map[i]);
}

TEST(Painter, ClippingAndOrigin) {
  Surface s(12, 8);
  BRegion clip(BRect(0, 0, 3, 7));
  clip.Include(BRect(8, 2, 11, 3));
  s.painter.SetClipping(&clip);
  s.painter.SetOrigin(BPoint(1, 1));
  s.painter.FillRect(BRect(0, 0, 9, 4));  // (1, 1) .. (10, 5) on the target
  // The fill spans x 1 to 10 and y 1 to 5. The first clip rectangle leaves columns 1 to 3, the
  // second leaves columns 8 to 10 in rows 2 and 3.
  EXPECT_EQ(s.Art(0, 0, 12, 8),
            "............\n"
            ".###........\n"
            ".###....###.\n"
            ".###....###.\n"
            ".###........\n"
            ".###........\n"
            "............\n"
            "............\n");
  // An empty clip draws nothing; null clips to the target only.
  BRegion none;
  s.painter.SetClipping(&none);
  s.painter.FillRect(BRect(-100, -100, 100, 100));
  // Still the 15 + 6 pixels of the first fill: nothing was added under the empty region.
  EXPECT_EQ(s.Inked().size(), 3u * 5u + 3u * 2u);
  s.painter.SetClipping(nullptr);
  s.painter.FillRect(BRect(-100, -100, 100, 100));
  EXPECT_EQ(s.Inked().size(), 12u * 8u);
}

TEST(Painter, PatternsAndModes) {
  Surface s(8, 4);
  s.painter.SetLowColor(make_color(255, 0, 0));
  s.painter.FillRect(BRect(0, 0, 7, 1), B_MIXED_COLORS);  // COPY: high and low
  s.painter.SetDrawingMode(B_OP_OVER);
  s.painter.FillRect(BRect(0, 2, 7, 3), B_MIXED_COLORS);  // OVER: high bits only
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 8; x++) {
      // The mixed pattern is a checkerboard whose high bits fall where x + y is even. The other
      // cells take the low colour in COPY mode and keep the white background in OVER mode.
      const bool high = (x + y) % 2 == 0;
      const uint32 expected = high ? 0xff000000u : (y < 2 ? 0xffff0000u : kWhite);
      EXPECT_EQ(s.At(x, y), expected) << x << "," << y;
    }
  Surface e(2, 1);
  e.painter.SetLowColor(make_color(0, 0, 255));
  // ERASE turns the solid high pattern into the low colour, so blue appears. The fill after it, in
  // OVER mode with a pattern that has no high bits, leaves its pixel white.
  e.painter.SetDrawingMode(B_OP_ERASE);
  e.painter.FillRect(BRect(0, 0, 0, 0));
  e.painter.SetDrawingMode(B_OP_OVER);
  e.painter.FillRect(BRect(1, 0, 1, 0), B_SOLID_LOW);
  EXPECT_EQ(e.At(0, 0), 0xff0000ffu);
  EXPECT_EQ(e.At(1, 0), kWhite);
}

TEST(Painter, EachDepthGetsItsOwnPixelValue) {
  const rgb_color colour = make_color(51, 153, 204);
  struct Case {
    color_space space;
    uint32 expected;
  };
  // The index map is addressed by a 15-bit colour: 51, 153 and 204 shrink to 6, 19 and 25, giving
  // 6 << 10 | 19 << 5 | 25 = 6777.
  const uint8 index = system_colors()->index_map[(51 >> 3) << 10 | (153 >> 3) << 5 | (204 >> 3)];
  const Case cases[] = {
      {B_RGB32, 0xff3399ccu},
      {B_RGB16, (51u >> 3) << 11 | (153u >> 2) << 5 | (204u >> 3)},
      {B_RGB15, (51u >> 3) << 10 | (153u >> 3) << 5 | (204u >> 3)},
      {B_CMAP8, index},
  };
  // Makes sure the palette holds this very colour, so the 8-bit case tests an exact match and not
  // a nearest one.
  EXPECT_EQ(system_colors()->color_list[index], colour);
  for (const Case& c : cases) {
    BBitmap bitmap(BRect(0, 0, 2, 0), c.space);
    Painter p;
    ASSERT_TRUE(p.SetTarget(&bitmap));
    p.SetHighColor(colour);
    p.FillRect(BRect(1, 0, 1, 0));
    const uint8* bits = (const uint8*)bitmap.Bits();
    // The pixel to the left must keep the zero of a new bitmap. A write at the wrong pixel width
    // or offset would spill into it or miss its target.
    uint32 value = 0, left = 0;
    switch (c.space) {
      case B_CMAP8:
        value = bits[1], left = bits[0];
        break;
      case B_RGB16:
      case B_RGB15:
        value = ((const uint16*)bits)[1], left = ((const uint16*)bits)[0];
        break;
      default:
        value = ((const uint32*)bits)[1], left = ((const uint32*)bits)[0];
        break;
    }
    EXPECT_EQ(value, c.expected) << c.space;
    EXPECT_EQ(left, 0u) << c.space;
  }
  // The transparent colour becomes each depth's magic value.
  BBitmap indexed(BRect(0, 0, 0, 0), B_CMAP8), packed(BRect(0, 0, 0, 0), B_RGB15),
      wide(BRect(0, 0, 0, 0), B_RGB32);
  for (BBitmap* b : {&indexed, &packed, &wide}) {
    Painter p;
    p.SetTarget(b);
    // This colour is a marker and not a shade to convert: rounding it like any other colour would
    // lose its meaning at the smaller depths.
    p.SetHighColor(B_TRANSPARENT_32_BIT);
    p.FillRect(BRect(0, 0, 0, 0));
  }
  EXPECT_EQ(*(uint8*)indexed.Bits(), B_TRANSPARENT_MAGIC_CMAP8);
  EXPECT_EQ(*(uint16*)packed.Bits(), B_TRANSPARENT_MAGIC_RGBA15);
  EXPECT_EQ(*(uint32*)wide.Bits(), B_TRANSPARENT_MAGIC_RGBA32);
}

TEST(Painter, TextTouchesOnlyInk) {
  BFont font(be_fixed_font);
  // A setting shared by the whole process, not by one painter. The test switches it back off after
  // each use so that later checks see plain pixels.
  interface_kit::SetTextAntialiasing(false);
  // Text leaves its background alone in COPY mode too: the red low colour is set so that a filled
  // cell would show.
  for (drawing_mode mode : {B_OP_OVER, B_OP_COPY}) {
    Surface s(40, 24);
    s.painter.SetDrawingMode(mode);
    s.painter.SetLowColor(make_color(255, 0, 0));
    const BPoint end = s.painter.DrawString("X", 1, BPoint(10, 15), font);
    EXPECT_FLOAT_EQ(end.x, 10 + font.StringWidth("X"));
    EXPECT_EQ(end.y, 15);
    BRect box;
    font.GetBoundingBoxesAsString("X", 1, B_SCREEN_METRIC, nullptr, &box);
    // The box is relative to the start of the baseline, so it is moved to where the text was
    // drawn.
    box.OffsetBy(10, 15);
    const PixelSet ink = s.Inked();
    ASSERT_FALSE(ink.empty());
    // Start values beyond the 40 x 24 surface, so the first ink pixel replaces them all. The
    // ASSERT above guarantees there is one.
    int l = 99, t = 99, r = -1, b = -1;
    for (const auto& p : ink) {
      EXPECT_EQ(s.At(p.first, p.second), 0xff000000u);  // only the high colour
      l = std::min(l, p.first), r = std::max(r, p.first);
      t = std::min(t, p.second), b = std::max(b, p.second);
    }
    EXPECT_EQ(BRect(l, t, r, b), box);
  }
  // Antialiased text blends at the edges but stays inside the same cells.
  interface_kit::SetTextAntialiasing(true);
  Surface a(40, 24);
  a.painter.SetDrawingMode(B_OP_OVER);
  a.painter.DrawString("X", 1, BPoint(10, 15), font);
  interface_kit::SetTextAntialiasing(false);
  bool grey = false;
  for (const auto& p : a.Inked()) {
    EXPECT_GE(p.first, 8);
    EXPECT_LE(p.first, 18);
    EXPECT_LE(p.second, 16);
    // One blended pixel is enough; fully black ones are expected inside the strokes.
    grey = grey || a.At(p.first, p.second) != 0xff000000u;
  }
  EXPECT_TRUE(grey);
  // A font can refuse antialiasing whatever the default.
  interface_kit::SetTextAntialiasing(true);
  // The font's own flag has to win over the default, which was just switched on.
  font.SetFlags(B_DISABLE_ANTIALIASING);
  Surface m(40, 24);
  m.painter.DrawString("X", 1, BPoint(10, 15), font);
  interface_kit::SetTextAntialiasing(false);
  for (const auto& p : m.Inked()) EXPECT_EQ(m.At(p.first, p.second), 0xff000000u);
}

TEST(Painter, CharacterByCharacterMatchesTheCellGrid) {
  // Drawing one character at a time at a fixed pitch, as the modeller
  // does, puts each glyph in its own cell; text is clipped like shapes.
  BFont font(be_fixed_font);
  Surface s(60, 20);
  BRegion clip(BRect(0, 0, 13, 19));
  s.painter.SetClipping(&clip);
  // At a pitch of 7 the characters start at 0, 7, 14 and 21. The clip ends at column 13, so the
  // last two start outside it.
  for (int i = 0; i < 4; i++) s.painter.DrawString("M", 1, BPoint(i * 7, 14), font);
  for (const auto& p : s.Inked()) EXPECT_LE(p.first, 13);
  EXPECT_FALSE(s.Inked().empty());
  // Text past the end of the given length or a NUL is not drawn.
  Surface t(60, 20);
  // The length of 4 takes in the NUL and the C, yet the returned pen position has advanced by A
  // and B alone.
  const BPoint end = t.painter.DrawString("AB\0C", 4, BPoint(0, 14), font);
  EXPECT_FLOAT_EQ(end.x, font.StringWidth("AB"));
}

TEST(Painter, DirtyBoundsCoverWhatWasTouched) {
  Surface s(30, 30);
  clipping_rect dirty;
  // A painter that has drawn nothing reports no dirty area, even though a target has been set.
  EXPECT_FALSE(s.painter.TakeDirty(&dirty));
  s.painter.FillRect(BRect(2, 3, 4, 5));
  s.painter.StrokeLine(BPoint(10, 20), BPoint(12, 25));
  // The result is one rectangle around both shapes: 2 to 4 joined with 10 to 12 gives 2 to 12, and
  // 3 to 5 joined with 20 to 25 gives 3 to 25.
  ASSERT_TRUE(s.painter.TakeDirty(&dirty));
  EXPECT_EQ(dirty.left, 2);
  EXPECT_EQ(dirty.top, 3);
  EXPECT_EQ(dirty.right, 12);
  EXPECT_EQ(dirty.bottom, 25);
  // Taking the area also resets it, so the same change is not reported twice.
  EXPECT_FALSE(s.painter.TakeDirty(&dirty));
}

TEST(Painter, RefusesWhatItCannotDraw) {
  Painter p;
  char bits[64];
  // Four 32-bit pixels need 16 bytes a row and only 4 are given. In the next call the rows are
  // long enough for 8-bit pixels, which leaves the colour space as the reason to refuse.
  EXPECT_FALSE(p.SetTarget(bits, 4, 4, 4, B_RGB32));  // rows too short
  EXPECT_FALSE(p.SetTarget(bits, 8, 4, 4, B_GRAY8));  // unsupported space
  EXPECT_FALSE(p.SetTarget((BBitmap*)nullptr));
  // Without a target every call is harmless.
  p.FillRect(BRect(0, 0, 10, 10));
  p.StrokeLine(BPoint(0, 0), BPoint(5, 5));
  p.FillEllipse(BRect(0, 0, 5, 5));
  p.DrawString("x", 1, BPoint(0, 0), *be_plain_font);
}
