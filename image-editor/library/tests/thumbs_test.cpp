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
}

TEST(Thumbs, SamplesTheSourceBilinearly) {
  auto source = filled(BRect(0, 0, 3, 3), C(0, 0, 0));
  for (int32 y = 0; y < 4; y++) PlotRGB(source.get(), 3, y, C(255, 255, 255));
  std::unique_ptr<BBitmap> thumb(GetThumb(2, source.get()));  // 2 x 2: steps of 3
  EXPECT_EQ(GetRGB(thumb.get(), 0, 0), C(0, 0, 0));
  EXPECT_EQ(GetRGB(thumb.get(), 1, 0), C(0, 0, 0));  // column 3 samples 2 with fx 0
}

TEST(Thumbs, DegenerateRequestsGiveAnEmptyThumbnail) {
  PaintingContext context(1, 1);
  BitmapToolsInit(nullptr, nullptr, nullptr);
  bitmap_layer_info none = {1, 15, nullptr};
  SetBitmapLayer(&none);
  auto row = filled(BRect(0, 0, 9, 0), C(1, 1, 1));
  BBitmap indexed(BRect(0, 0, 9, 9), B_CMAP8);
  struct Case {
    int32 size;
    BBitmap* source;
  } cases[] = {{16, nullptr}, {1, row.get()}, {0, row.get()}, {16, row.get()}, {16, &indexed}};
  for (const Case& c : cases) {
    std::unique_ptr<BBitmap> thumb(GetThumb(c.size, c.source));
    ASSERT_NE(thumb, nullptr);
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
