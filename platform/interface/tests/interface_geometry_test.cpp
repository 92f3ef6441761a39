// Inclusive rectangles and regions.
#include <gtest/gtest.h>

#include <Rect.h>
#include <Region.h>

#include <set>
#include <utility>

namespace {

typedef std::set<std::pair<int, int>> PixelSet;

// insert() reports false for a pixel already in the set, so two rectangles of one region that
// cover the same pixel fail here, even when the resulting shape is right. Both loops include the
// far edge: columns 0 to 9 give ten pixels.
PixelSet pixels_of(const BRegion& region) {
  PixelSet result;
  for (int32 i = 0; i < region.CountRects(); i++) {
    const clipping_rect r = region.RectAtInt(i);
    for (int y = r.top; y <= r.bottom; y++)
      for (int x = r.left; x <= r.right; x++) {
        EXPECT_TRUE(result.insert({x, y}).second) << "rectangles overlap at " << x << "," << y;
      }
  }
  return result;
}

// The casts drop fractions, so this is exact only for the whole coordinates the tests pass.
PixelSet pixels_of(BRect r) {
  PixelSet result;
  for (int y = (int)r.top; y <= (int)r.bottom; y++)
    for (int x = (int)r.left; x <= (int)r.right; x++) result.insert({x, y});
  return result;
}

}  // namespace

TEST(Rect, EdgesAreInside) {
  const BRect r(10, 20, 19, 24);
  // Width is right minus left, 19 - 10 = 9, although the columns 10 to 19 are ten pixels.
  EXPECT_EQ(r.Width(), 9);
  EXPECT_EQ(r.Height(), 4);
  EXPECT_EQ(r.IntegerWidth(), 9);
  EXPECT_TRUE(r.Contains(BPoint(19, 24)));
  EXPECT_TRUE(r.Contains(BPoint(10, 20)));
  EXPECT_FALSE(r.Contains(BPoint(19.5f, 24)));
  EXPECT_TRUE(r.IsValid());
  EXPECT_FALSE(BRect().IsValid());
  EXPECT_TRUE(BRect(5, 5, 5, 5).IsValid());  // one pixel
}

TEST(Rect, SharedEdgeIntersects) {
  // a and b have just the pixel (10, 10) in common; c starts at column 11, one past a's right
  // edge, so it touches a without sharing a pixel.
  const BRect a(0, 0, 10, 10), b(10, 10, 20, 20), c(11, 0, 20, 10);
  EXPECT_TRUE(a.Intersects(b));
  EXPECT_EQ(a & b, BRect(10, 10, 10, 10));
  EXPECT_FALSE(a.Intersects(c));
  // The overlap would run from left 11 to right 10, and a right edge before the left one makes a
  // rectangle invalid.
  EXPECT_FALSE((a & c).IsValid());
  EXPECT_EQ(a | c, BRect(0, 0, 20, 10));
  EXPECT_FALSE(a.Intersects(BRect()));
}

TEST(Rect, InsetOffset) {
  BRect r(0, 0, 99, 49);
  r.InsetBy(1, 2);
  EXPECT_EQ(r, BRect(1, 2, 98, 47));
  r.OffsetTo(10, 10);
  // The extent is kept: 98 - 1 = 97 and 47 - 2 = 45, added to the new corner at 10, 10.
  EXPECT_EQ(r, BRect(10, 10, 107, 55));
  EXPECT_EQ(r.OffsetByCopy(-10, -10), BRect(0, 0, 97, 45));
  EXPECT_EQ(r.InsetByCopy(-1, -1).Width(), r.Width() + 2);
}

TEST(Region, UnionDifferenceIntersection) {
  BRegion region(BRect(0, 0, 9, 9));
  region.Include(BRect(5, 5, 14, 14));
  EXPECT_EQ(pixels_of(region).size(), 100u + 100u - 25u);
  EXPECT_EQ(region.Frame(), BRect(0, 0, 14, 14));
  EXPECT_TRUE(region.Contains(BPoint(14, 14)));
  // The corner (14, 0) lies in the frame but in neither rectangle.
  EXPECT_FALSE(region.Contains(BPoint(14, 0)));

  region.Exclude(BRect(3, 3, 11, 11));
  // The expected shape is built pixel by pixel, so the comparison holds however the region divides
  // itself into rectangles.
  PixelSet expected;
  for (const auto& p : pixels_of(BRect(0, 0, 9, 9))) expected.insert(p);
  for (const auto& p : pixels_of(BRect(5, 5, 14, 14))) expected.insert(p);
  for (const auto& p : pixels_of(BRect(3, 3, 11, 11))) expected.erase(p);
  EXPECT_EQ(pixels_of(region), expected);

  BRegion clip(BRect(0, 0, 4, 20));
  region.IntersectWith(&clip);
  PixelSet clipped;
  for (const auto& p : expected)
    if (p.first <= 4) clipped.insert(p);
  EXPECT_EQ(pixels_of(region), clipped);
}

TEST(Region, BandsAreSortedAndMerged) {
  BRegion region;
  // Two touching rectangles of the same rows become one.
  region.Include(BRect(0, 0, 4, 9));
  region.Include(BRect(5, 0, 9, 9));
  ASSERT_EQ(region.CountRects(), 1);
  EXPECT_EQ(region.RectAt(0), BRect(0, 0, 9, 9));
  // A hole splits it into bands, sorted top to bottom, left to right.
  region.Exclude(BRect(3, 3, 6, 6));
  // Full-width bands for rows 0-2 and 7-9, and in rows 3-6 the columns 0-2 and 7-9 on either side
  // of the hole.
  ASSERT_EQ(region.CountRects(), 4);
  for (int32 i = 1; i < region.CountRects(); i++) {
    const clipping_rect a = region.RectAtInt(i - 1), b = region.RectAtInt(i);
    EXPECT_TRUE(a.top < b.top || (a.top == b.top && a.right < b.left));
  }
  // Filling the hole merges back to one rectangle.
  region.Include(BRect(3, 3, 6, 6));
  EXPECT_EQ(region.CountRects(), 1);
}

TEST(Region, EmptyAndOddOperands) {
  BRegion empty;
  EXPECT_EQ(empty.CountRects(), 0);
  EXPECT_FALSE(empty.Frame().IsValid());
  BRegion region(BRect(0, 0, 9, 9));
  region.Include(BRect());  // invalid: nothing
  region.Exclude(&empty);
  EXPECT_EQ(region.CountRects(), 1);
  // Operand and target are the same object here.
  region.Exclude(&region);  // itself
  EXPECT_EQ(region.CountRects(), 0);
  region.Set(BRect(0, 0, 1e30f, -5));
  EXPECT_EQ(region.CountRects(), 0);
  region.Set(BRect(-1e30f, -1e30f, 1e30f, 1e30f));  // huge: held, no overflow
  EXPECT_TRUE(region.Contains(BPoint(0, 0)));
  region.Exclude(BRect(0, 0, 0, 0));
  EXPECT_FALSE(region.Contains(BPoint(0, 0)));
  region.IntersectWith(nullptr);
  EXPECT_EQ(region.CountRects(), 0);
}

TEST(Region, OffsetAndRounding) {
  BRegion region(BRect(0.4f, 0.5f, 9.49f, 9.5f));
  // Edges round to the nearest pixel, halves upward: 0.4 to 0, 0.5 to 1, 9.49 to 9, 9.5 to 10.
  EXPECT_EQ(region.RectAt(0), BRect(0, 1, 9, 10));
  region.OffsetBy(5, -1);
  EXPECT_EQ(region.Frame(), BRect(5, 0, 14, 9));
  EXPECT_TRUE(region.Intersects(BRect(14, 9, 20, 20)));
  EXPECT_FALSE(region.Intersects(BRect(15, 0, 20, 20)));
}
