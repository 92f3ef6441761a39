// The painting context: layer switching, pixel reads and writes with their
// clamps and drops, bilinear sampling and the random table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "FakeHost.h"

namespace {

rgb_color C(uint8 r, uint8 g, uint8 b, uint8 a = 255) { return rgb_color{r, g, b, a}; }

TEST(BitmapTools, InitTakesTheHostsColoursAndResetsTheModes) {
  TMode = 7;
  TPressure = 3;
  PaintingContext context(4, 4);
  EXPECT_EQ(BT_KCommon, &context.common);
  EXPECT_EQ(TFg_color, context.common.fg);
  EXPECT_EQ(TBg_color, context.common.bg);
  EXPECT_EQ(TMode, 0);
  EXPECT_EQ(TPressure, 255);
  EXPECT_EQ(TAntialiase, 1);
  EXPECT_GE(BTsystem.cpu_count, 1);
  EXPECT_EQ(BTsrc_right, 3);
  EXPECT_EQ(TB_rnd_pointer, 0);
}

TEST(BitmapTools, PixelsAreStoredBlueGreenRedAlpha) {
  PaintingContext context(10, 10);
  SetPixel(2, 3, C(10, 20, 30, 40), false);
  const uint8* p = BTsrc + 3 * BTsrc_width + 2 * 4;
  EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), (std::vector<int>{30, 20, 10, 40}));
  EXPECT_EQ(GetPixel(2, 3), C(10, 20, 30, 40));
  EXPECT_EQ(GetBGR(context.layerBitmap.get(), 2, 3), C(30, 20, 10, 40));
  PlotBGR(context.layerBitmap.get(), 0, 0, C(30, 20, 10, 40));
  EXPECT_EQ(GetPixel(0, 0), C(10, 20, 30, 40));
}

TEST(BitmapTools, ReadsOutsideAreClampedAndWritesOutsideDropped) {
  PaintingContext context(10, 10);
  SetPixel(0, 9, C(1, 2, 3), false);
  SetPixel(9, 0, C(4, 5, 6), false);
  EXPECT_EQ(GetPixel(-5, 1000), C(1, 2, 3));
  EXPECT_EQ(GetPixel(1000, -5), C(4, 5, 6));
  EXPECT_EQ(GetRGB(context.layerBitmap.get(), -5, 1000), C(1, 2, 3));
  EXPECT_EQ(GetRGB(context.layerBitmap.get(), 1000, -5), C(4, 5, 6));
  // GetBGR answers grey beside the bitmap on every side, and the mask's
  // value there is 0.
  for (BPoint p : {BPoint(10, 0), BPoint(-1, 0), BPoint(0, 10), BPoint(0, -1)}) {
    EXPECT_EQ(GetBGR(context.layerBitmap.get(), p), C(128, 128, 128, 0)) << p.x << "," << p.y;
    EXPECT_EQ(GetSelect(p), 0) << p.x << "," << p.y;
  }
  EXPECT_EQ(GetSelect(9, 9), 255);
  {
    // Rows of a mask eight wide follow each other without padding: one
    // column beside a row is the next or the previous row's.
    PaintingContext eight(8, 8);
    EXPECT_EQ(GetSelect(8, 0), 0);
    EXPECT_EQ(GetSelect(-1, 1), 0);
    EXPECT_EQ(GetSelect(7, 0), 255);
  }
  BitmapToolsInit(&context.common, &context.layer, context.mask.get());
  std::vector<uint8> before(BTsrc, BTsrc + context.layerBitmap->BitsLength());
  SetPixel(BTsrc_right + 1, 0, C(9, 9, 9), false);
  SetPixel(-1, 0, C(9, 9, 9), false);
  SetPixel(0, -1, C(9, 9, 9), false);
  SetPixel(0, BTsrc_bottom + 1, C(9, 9, 9), false);
  PlotRGB(context.layerBitmap.get(), 10, 0, C(9, 9, 9));
  PlotRGB(context.layerBitmap.get(), 0, -1, C(9, 9, 9));
  EXPECT_EQ(std::vector<uint8>(BTsrc, BTsrc + context.layerBitmap->BitsLength()), before);
  // A bitmap that is not 32-bit is neither read nor written.
  BBitmap indexed(BRect(0, 0, 3, 3), B_CMAP8);
  memset(indexed.Bits(), 7, indexed.BitsLength());
  EXPECT_EQ(GetBGR(&indexed, 0, 0), C(128, 128, 128, 0));
  PlotRGB(&indexed, 0, 0, C(9, 9, 9));
  EXPECT_EQ(static_cast<uint8*>(indexed.Bits())[0], 7);
}

TEST(BitmapTools, WritesHonourSelectionChannelsAndColourSpace) {
  PaintingContext context(4, 1, C(0, 0, 0, 0), 1 | 8);
  context.Select(BRect(1, 0, 2, 0), 0);
  SetPixel(0, 0, C(200, 150, 100, 50), true);
  SetPixel(1, 0, C(200, 150, 100, 50), true);
  SetPixel(2, 0, C(200, 150, 100, 50), false);
  EXPECT_EQ(context.At(0, 0), C(200, 0, 0, 50));  // red and alpha masked in
  EXPECT_EQ(context.At(1, 0), C(0, 0, 0, 0));     // unselected
  EXPECT_EQ(context.At(2, 0), C(200, 0, 0, 50));  // only without the selection
  // Each channel alone.
  struct Case {
    int32 channels;
    rgb_color expected;
  } cases[] = {
      {1, C(200, 0, 0, 0)}, {2, C(0, 150, 0, 0)}, {4, C(0, 0, 100, 0)}, {8, C(0, 0, 0, 50)}};
  for (const Case& c : cases) {
    PaintingContext one(1, 1, C(0, 0, 0, 0), c.channels);
    SetPixel(0, 0, C(200, 150, 100, 50), true);
    EXPECT_EQ(one.At(0, 0), c.expected) << "channels " << c.channels;
  }
  BitmapToolsInit(&context.common, &context.layer, context.mask.get());
  BTcolorspace = 0;
  SetPixel(3, 0, C(200, 150, 100, 50), false);
  EXPECT_EQ(GetPixel(3, 0), C(128, 128, 128, 0));
  BTcolorspace = 1;
  EXPECT_EQ(GetPixel(3, 0), C(0, 0, 0, 0));
}

// The blending tables the add-ons share, indexed value * 256 + opacity:
// value * opacity / 255 and value * (255 - opacity) / 255, rounded down.
TEST(BitmapTools, BlendingTablesScaleAValueByAnOpacityAndItsInverse) {
  const struct {
    int value, opacity, scaled, inverse;
  } cases[] = {{0, 0, 0, 0},       {255, 255, 255, 0}, {255, 0, 0, 255},  {0, 255, 0, 0},
               {255, 1, 1, 254},   {254, 1, 0, 253},   {1, 254, 0, 0},    {128, 128, 64, 63},
               {100, 200, 78, 21}, {255, 254, 254, 1}, {254, 255, 254, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(trans_tab[c.value * 256 + c.opacity], c.scaled) << c.value << " " << c.opacity;
    EXPECT_EQ(trans_inv_tab[c.value * 256 + c.opacity], c.inverse) << c.value << " " << c.opacity;
  }
}

TEST(BitmapTools, NullSelectionIsAnEmptyMask) {
  PaintingContext context(3, 3);
  BitmapToolsInit(&context.common, &context.layer, nullptr);
  EXPECT_EQ(GetSelect(1, 1), 0);
  EXPECT_FALSE(SelectionBounds().IsValid());
  SetPixel(1, 1, C(9, 9, 9), true);
  EXPECT_EQ(GetPixel(1, 1), C(0, 0, 0));
  SetPixel(1, 1, C(9, 9, 9), false);
  EXPECT_EQ(GetPixel(1, 1), C(9, 9, 9));
}

TEST(BitmapTools, SelectionBoundsEnclosesTheSelectedBytes) {
  PaintingContext context(8, 8);
  context.Select(BRect(0, 0, 7, 7), 0);
  EXPECT_EQ(SelectionBounds(), BRect(0, 0, -1, -1));  // nothing selected: as with no mask
  // The selected bytes, also on the mask's first and last columns and rows.
  for (BRect selected : {BRect(2, 3, 4, 5), BRect(0, 0, 0, 0), BRect(7, 7, 7, 7), BRect(0, 6, 1, 7),
                         BRect(6, 0, 7, 1), BRect(0, 0, 7, 7)}) {
    context.Select(BRect(0, 0, 7, 7), 0);
    context.Select(selected, 1);
    EXPECT_EQ(SelectionBounds(), selected)
        << selected.left << "," << selected.top << " " << selected.right << "," << selected.bottom;
  }
  // Two bytes apart, the lower one further left: the bounds hold both.
  context.Select(BRect(0, 0, 7, 7), 0);
  context.Select(BRect(5, 1, 5, 1), 1);
  context.Select(BRect(2, 4, 2, 4), 1);
  EXPECT_EQ(SelectionBounds(), BRect(2, 1, 5, 4));
}

TEST(BitmapTools, BilinearWeighsNeighboursAndStaysInside) {
  PaintingContext context(4, 2);
  for (int32 y = 0; y < 2; y++) {
    SetPixel(2, y, C(100, 0, 0, 0), false);
    SetPixel(3, y, C(200, 0, 0, 255), false);
  }
  EXPECT_EQ(GetBilinear(2.5f, 0), C(150, 0, 0, 127));
  // Exactly on the last column the window moves left with fx = 0: the
  // column before it.
  EXPECT_EQ(GetBilinear(3, 0), C(100, 0, 0, 0));
  EXPECT_EQ(GetBilinear(50, 50), C(100, 0, 0, 0));
  EXPECT_EQ(GetBilinear(-3, -3), C(0, 0, 0, 255));
  EXPECT_EQ(GetBilinearRGB(context.layerBitmap.get(), 2.5f, 1), C(150, 0, 0, 127));

  // Red 30 a column and 90 a row: between four pixels, on the last column
  // or row (the window moved back), and beyond the edges.
  struct Case {
    int32 size;
    float x, y;
    uint8 red;
  } cases[] = {
      {3, 0.5f, 0.5f, 60}, {3, 0.25f, 0, 7},  {3, 0, 0.5f, 45},  {3, 1.5f, 1.5f, 180},
      {3, 2, 2, 120},      {3, 1.5f, 2, 135}, {3, 2, 1.5f, 165}, {3, -1, 5, 90},
      {3, 5, 0.5f, 75},    {2, 1, 1, 0},      {2, 0.5f, 1, 15},  {2, 1, 0.5f, 45},
  };
  for (const Case& c : cases) {
    PaintingContext grid(c.size, c.size);
    for (int32 y = 0; y < c.size; y++)
      for (int32 x = 0; x < c.size; x++) SetPixel(x, y, C(uint8(30 * x + 90 * y), 0, 0), false);
    EXPECT_EQ(GetBilinear(c.x, c.y).red, c.red) << c.size << ": " << c.x << "," << c.y;
    EXPECT_EQ(GetBilinearRGB(grid.layerBitmap.get(), c.x, c.y).red, c.red)
        << c.size << ": " << c.x << "," << c.y;
  }
}

TEST(BitmapTools, BilinearOfOnePixelWideBitmapReadsOnlyIt) {
  BBitmap column(BRect(0, 0, 0, 2), B_RGBA32);
  PlotRGB(&column, 0, 0, C(0, 0, 0));
  PlotRGB(&column, 0, 1, C(100, 100, 100));
  PlotRGB(&column, 0, 2, C(200, 200, 200));
  EXPECT_EQ(GetBilinearRGB(&column, 0.7f, 1.5f), C(150, 150, 150));
  BBitmap dot(BRect(0, 0, 0, 0), B_RGBA32);
  PlotRGB(&dot, 0, 0, C(7, 8, 9));
  EXPECT_EQ(GetBilinearRGB(&dot, 0.5f, 0.5f), C(7, 8, 9));
}

TEST(BitmapTools, OneSavedLayerNotAStack) {
  PaintingContext context(2, 2);
  BBitmap second(BRect(0, 0, 4, 3), B_RGBA32), third(BRect(0, 0, 6, 7), B_RGBA32);
  bitmap_layer_info layer2 = {1, 7, &second}, layer3 = {2, 3, &third};
  SwitchBitmapLayer(&layer2);
  EXPECT_EQ(BTbitmap, &second);
  SwitchBitmapLayer(&layer3);
  EXPECT_EQ(BTcolorspace, 2);
  RestoreBitmapLayer();
  // All of the second layer comes back, not the context's first one.
  EXPECT_EQ(BTbitmap, &second);
  EXPECT_EQ(BTsrc, second.Bits());
  EXPECT_EQ(BTsrc_bounds, second.Bounds());
  EXPECT_EQ(BTsrc_width, second.BytesPerRow());
  EXPECT_EQ(BTsrc_right, 4);
  EXPECT_EQ(BTsrc_bottom, 3);
  EXPECT_EQ(BTchannel, 7);
  EXPECT_EQ(BTcolorspace, 1);
}

TEST(BitmapTools, RandomTableIsRepeatable) {
  SetRandom(7);
  SetRandomSeed(42);
  // The C library's numbers after srand(seed), in order, from entry 0.
  srand(42);
  std::vector<int32> expected;
  for (int32 i = 0; i < 10; i++) expected.push_back(rand());
  EXPECT_EQ(std::vector<int32>(TB_rnd, TB_rnd + 10), expected);
  EXPECT_EQ(TB_rnd_pointer, 0);
  SetRandomSeed(7);
  SetRandomSeed(42);
  EXPECT_EQ(std::vector<int32>(TB_rnd, TB_rnd + 10), expected);
  SetRandom(5);
  EXPECT_EQ(Random(), TB_rnd[5]);
  EXPECT_EQ(TB_rnd_pointer, 6);
  EXPECT_EQ(Random(32768 + 3), TB_rnd[3]);
  EXPECT_EQ(TB_rnd_pointer, 6);
}

TEST(BitmapTools, HelpersNormaliseAndClamp) {
  EXPECT_EQ(CorrectRect(BRect(5.7f, 4.2f, 1.5f, -1.5f)), BRect(1, -2, 5, 4));
  EXPECT_FLOAT_EQ(Distance(BPoint(0, 0), BPoint(3, 4)), 5);
  EXPECT_EQ(Saturate(-3), 0);
  EXPECT_EQ(Saturate(300), 255);
  EXPECT_EQ(Saturate(17), 17);
}

}  // namespace
