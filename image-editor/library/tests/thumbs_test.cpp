// Thumbnails, their display, and cutting, copying and pasting pieces.
#include <gtest/gtest.h>

#include <memory>

#include <Painter.h>

#include "FakeHost.h"

namespace {

rgb_color C(uint8 r, uint8 g, uint8 b, uint8 a = 255) { return rgb_color{r, g, b, a}; }

std::unique_ptr<BBitmap> filled(BRect bounds, rgb_color colour) {
  auto bitmap = std::make_unique<BBitmap>(bounds, B_RGBA32);
  for (int32 y = 0; y < bitmap->PixelHeight(); y++)
    for (int32 x = 0; x < bitmap->PixelWidth(); x++) PlotRGB(bitmap.get(), x, y, colour);
  return bitmap;
}

TEST(Thumbs, LongerSideSpansTheSize) {
  struct Case {
    BRect source;
    BRect expected;
    int32 columns, rows;
  } cases[] = {
      {BRect(0, 0, 199, 99), BRect(0, 0, 63, 99 * 64 / 199.0f), 64, 32},
      {BRect(0, 0, 99, 199), BRect(0, 0, 99 * 64 / 199.0f, 63), 32, 64},
      {BRect(0, 0, 49, 49), BRect(0, 0, 63, 63), 64, 64},
  };
  for (const Case& c : cases) {
    auto source = filled(c.source, C(10, 20, 30));
    std::unique_ptr<BBitmap> thumb(GetThumb(64, source.get()));
    EXPECT_FLOAT_EQ(thumb->Bounds().right, c.expected.right);
    EXPECT_FLOAT_EQ(thumb->Bounds().bottom, c.expected.bottom);
    // The last sampled pixel is written; a row or column the bitmap holds
    // beyond a fractional edge is not.
    EXPECT_EQ(GetBGR(thumb.get(), c.columns - 1, c.rows - 1), C(30, 20, 10));
    if (thumb->PixelWidth() > c.columns) {
      EXPECT_EQ(GetBGR(thumb.get(), c.columns, 0), C(0, 0, 0, 0));
    }
    if (thumb->PixelHeight() > c.rows) {
      EXPECT_EQ(GetBGR(thumb.get(), 0, c.rows), C(0, 0, 0, 0));
    }
    EXPECT_EQ(thumb->ColorSpace(), B_RGBA32);
  }
  // A source whose bounds do not start at 0 is measured by its own width
  // and height; the thumbnail keeps its left top.
  auto moved = filled(BRect(10, 20, 209, 119), C(10, 20, 30));
  std::unique_ptr<BBitmap> thumb(GetThumb(64, moved.get()));
  EXPECT_EQ(thumb->Bounds().LeftTop(), BPoint(10, 20));
  EXPECT_FLOAT_EQ(thumb->Bounds().right, 63);
  EXPECT_FLOAT_EQ(thumb->Bounds().bottom, 99 * 64 / 199.0f);
  // Without a source, the current layer is the source.
  PaintingContext context(8, 4, C(7, 8, 9));
  std::unique_ptr<BBitmap> layer(GetThumb(4, nullptr));
  EXPECT_EQ(layer->Bounds(), BRect(0, 0, 3, 4 * 3 / 7.0f));
  EXPECT_EQ(GetRGB(layer.get(), 1, 1), C(7, 8, 9));
}

TEST(Thumbs, SamplesTheSourceBilinearly) {
  auto source = filled(BRect(0, 0, 3, 3), C(0, 0, 0));
  for (int32 y = 0; y < 4; y++) PlotRGB(source.get(), 3, y, C(255, 255, 255));
  std::unique_ptr<BBitmap> thumb(GetThumb(2, source.get()));  // 2 x 2: steps of 3
  EXPECT_EQ(GetRGB(thumb.get(), 0, 0), C(0, 0, 0));
  EXPECT_EQ(GetRGB(thumb.get(), 1, 0), C(0, 0, 0));  // column 3 samples 2 with fx 0
  // Red 50 a column, green 50 a row of a 5 x 5 source: a thumbnail of 3
  // samples every second column and row, the last one moved back.
  auto ramp = filled(BRect(0, 0, 4, 4), C(0, 0, 0));
  for (int32 y = 0; y < 5; y++)
    for (int32 x = 0; x < 5; x++) PlotRGB(ramp.get(), x, y, C(uint8(50 * x), uint8(50 * y), 0));
  // A source two pixels wide and high is sampled too.
  auto two = filled(BRect(0, 0, 1, 1), C(5, 6, 7));
  std::unique_ptr<BBitmap> four(GetThumb(4, two.get()));
  EXPECT_EQ(four->Bounds(), BRect(0, 0, 3, 3));
  EXPECT_EQ(GetRGB(four.get(), 3, 3), C(5, 6, 7));
  std::unique_ptr<BBitmap> three(GetThumb(3, ramp.get()));
  const uint8 levels[3] = {0, 100, 150};
  for (int32 y = 0; y < 3; y++)
    for (int32 x = 0; x < 3; x++)
      EXPECT_EQ(GetRGB(three.get(), x, y), C(levels[x], levels[y], 0)) << x << "," << y;
}

TEST(Thumbs, DegenerateRequestsGiveAnEmptyThumbnail) {
  PaintingContext context(1, 1);
  BitmapToolsInit(nullptr, nullptr, nullptr);
  bitmap_layer_info none = {1, 15, nullptr};
  SetBitmapLayer(&none);
  auto row = filled(BRect(0, 0, 9, 0), C(1, 1, 1));
  auto square = filled(BRect(0, 0, 9, 9), C(1, 1, 1));
  auto column = filled(BRect(0, 0, 0, 9), C(1, 1, 1));
  BBitmap indexed(BRect(0, 0, 9, 9), B_CMAP8);
  struct Case {
    int32 size;
    BBitmap* source;
    float edge;  // of the empty square thumbnail
  } cases[] = {{16, nullptr, 15},   {1, row.get(), 0},     {0, row.get(), 0},
               {16, row.get(), 15}, {16, &indexed, 15},    {1, square.get(), 0},
               {2, nullptr, 1},     {-3, square.get(), 0}, {16, column.get(), 15}};
  for (const Case& c : cases) {
    std::unique_ptr<BBitmap> thumb(GetThumb(c.size, c.source));
    ASSERT_NE(thumb, nullptr);
    EXPECT_EQ(thumb->Bounds(), BRect(0, 0, c.edge, c.edge)) << c.size;
    EXPECT_EQ(GetRGB(thumb.get(), 0, 0), C(0, 0, 0, 0)) << c.size;
  }
}

TEST(Pieces, CutClipsToTheSourceAndFillsTheHole) {
  auto source = filled(BRect(0, 0, 9, 9), C(1, 2, 3, 4));
  PlotRGB(source.get(), 8, 8, C(50, 60, 70, 80));
  std::unique_ptr<BBitmap> piece(
      CutBitmap(source.get(), BRect(12.5f, 11, 7.5f, 8), C(200, 100, 0, 255)));
  ASSERT_NE(piece, nullptr);
  EXPECT_EQ(piece->Bounds(), BRect(7, 8, 9, 9));
  EXPECT_EQ(GetRGB(piece.get(), 1, 0), C(50, 60, 70, 80));
  EXPECT_EQ(GetRGB(piece.get(), 0, 1), C(1, 2, 3, 4));
  EXPECT_EQ(GetRGB(source.get(), 8, 8), C(200, 100, 0, 255));
  EXPECT_EQ(GetRGB(source.get(), 6, 8), C(1, 2, 3, 4));
  EXPECT_EQ(GetRGB(source.get(), 7, 7), C(1, 2, 3, 4));
  // Inside: the hole is filled from its first column to its last, the
  // piece holds every byte of the area.
  auto inner = filled(BRect(0, 0, 9, 9), C(1, 2, 3, 4));
  for (int32 x = 2; x <= 4; x++) PlotRGB(inner.get(), x, 3, C(uint8(x), 50, 60, uint8(70 + x)));
  std::unique_ptr<BBitmap> hole(CutBitmap(inner.get(), BRect(2, 3, 4, 4), C(9, 9, 9, 9)));
  ASSERT_NE(hole, nullptr);
  for (int32 x = 0; x < 3; x++)
    EXPECT_EQ(GetRGB(hole.get(), x, 0), C(uint8(x + 2), 50, 60, uint8(72 + x))) << x;
  for (int32 x = 1; x <= 5; x++)
    EXPECT_EQ(GetRGB(inner.get(), x, 3), x >= 2 && x <= 4 ? C(9, 9, 9, 9) : C(1, 2, 3, 4)) << x;
}

TEST(Pieces, CopyBesideTheSourceIsNull) {
  auto source = filled(BRect(0, 0, 9, 9), C(1, 2, 3, 4));
  EXPECT_EQ(CopyBitmap(source.get(), BRect(20, 20, 30, 30)), nullptr);
  EXPECT_EQ(CutBitmap(source.get(), BRect(-5, 0, -1, 3), C(9, 9, 9)), nullptr);
  EXPECT_EQ(GetRGB(source.get(), 0, 0), C(1, 2, 3, 4));
  std::unique_ptr<BBitmap> copy(CopyBitmap(source.get(), BRect(2, 3, 4, 4)));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->PixelWidth(), 3);
  EXPECT_EQ(copy->PixelHeight(), 2);
  EXPECT_EQ(GetRGB(source.get(), 3, 3), C(1, 2, 3, 4));
  // A source that is not 32-bit gives no piece.
  BBitmap indexed(BRect(0, 0, 9, 9), B_CMAP8);
  EXPECT_EQ(CopyBitmap(&indexed, BRect(2, 3, 4, 4)), nullptr);
  EXPECT_EQ(CutBitmap(&indexed, BRect(2, 3, 4, 4), C(9, 9, 9)), nullptr);
  // A source whose bounds start at (2, 3): the area is in its coordinates.
  auto moved = filled(BRect(2, 3, 9, 8), C(1, 2, 3, 4));
  PlotRGB(moved.get(), 2, 1, C(70, 80, 90, 100));  // the pixel at (4, 4)
  std::unique_ptr<BBitmap> piece(CopyBitmap(moved.get(), BRect(4, 4, 5, 5)));
  ASSERT_NE(piece, nullptr);
  EXPECT_EQ(piece->Bounds(), BRect(4, 4, 5, 5));
  EXPECT_EQ(GetRGB(piece.get(), 0, 0), C(70, 80, 90, 100));
  EXPECT_EQ(GetRGB(piece.get(), 1, 1), C(1, 2, 3, 4));
}

TEST(Pieces, PasteDrawsThePieceAtThePlace) {
  auto target = filled(BRect(0, 0, 9, 9), C(0, 0, 0));
  auto piece = filled(BRect(5, 5, 6, 6), C(100, 150, 200));
  PasteBitmap(target.get(), piece.get(), BPoint(1, 2));
  EXPECT_EQ(GetRGB(target.get(), 1, 2), C(100, 150, 200));
  EXPECT_EQ(GetRGB(target.get(), 2, 3), C(100, 150, 200));
  EXPECT_EQ(GetRGB(target.get(), 3, 3), C(0, 0, 0));
  EXPECT_EQ(GetRGB(target.get(), 0, 2), C(0, 0, 0));
  PasteBitmap(target.get(), nullptr, BPoint(0, 0));
}

}  // namespace
