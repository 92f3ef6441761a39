// Painting through the draw modes: one pixel in every mode, brush stamps,
// lines, frames, ellipses and the mode menus.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include <Menu.h>
#include <MenuItem.h>
#include <Message.h>

#include "FakeHost.h"

namespace {

rgb_color C(uint8 r, uint8 g, uint8 b, uint8 a = 255) { return rgb_color{r, g, b, a}; }
rgb_color Grey(uint8 v, uint8 a = 255) { return C(v, v, v, a); }

TEST(DrawModes, DrawPixelInEachMode) {
  struct Case {
    int32 mode;
    rgb_color paint, pixel, expected;
  } cases[] = {
      {0, Grey(200), Grey(100), Grey(200)},
      {0, Grey(200, 0), Grey(100), Grey(100, 0)},      // no colour change, alpha 0
      {0, Grey(200, 128), Grey(100), Grey(149, 128)},  // blended, alpha set
      {1, Grey(200, 128), Grey(100), Grey(149, 255)},  // alpha laid over
      {1, Grey(200, 128), Grey(100, 0), Grey(149, 128)},
      {2, Grey(200), Grey(100), Grey(200)},  // full opacity always passes
      {3, Grey(200), Grey(100), Grey(222)},
      {4, Grey(200), Grey(100), Grey(191)},
      {5, Grey(200), Grey(100), Grey(200)},
      {6, Grey(200), Grey(100), Grey(100)},
      {7, Grey(200), Grey(100), Grey(78)},
      {8, Grey(100), Grey(0), Grey(255)},
      {8, Grey(50), Grey(100), Grey(126)},
      {8, Grey(100), Grey(199), Grey(128)},  // 25600 / 200
      {8, Grey(128), Grey(127), Grey(255)},  // 256 itself is cut to 255
      {9, Grey(200), Grey(100), Grey(255)},
      {9, Grey(128), Grey(128), Grey(255)},
      {9, Grey(128), Grey(127), Grey(255)},
      {10, Grey(200), Grey(100), Grey(100)},
      {10, Grey(100), Grey(200), Grey(0)},
      {11, Grey(200, 0), Grey(100), C(1, 2, 3, 4)},  // the background colour, unblended
      {13, Grey(100), Grey(200), Grey(100)},
      {13, Grey(100, 128), Grey(30), Grey(49, 255)},  // |100 - 30| blended
      {14, C(255, 0, 0), C(0, 0, 255), C(255, 0, 0)},
      {15, C(255, 0, 0), C(100, 100, 200), C(0, 0, 200)},
      {16, C(255, 0, 0), C(0, 0, 100), C(0, 0, 255)},
      {-3, Grey(200, 128), Grey(100), Grey(149, 128)},  // out of range paints as 0
      {25, Grey(200, 128), Grey(100), Grey(149, 128)},
  };
  for (const Case& c : cases) {
    PaintingContext context(1, 1, c.pixel);
    TMode = c.mode;
    TFg_color = c.paint;
    TBg_color = C(1, 2, 3, 4);
    DrawPixel(0, 0, true);
    EXPECT_EQ(context.At(0, 0), c.expected)
        << "mode " << c.mode << " got " << int(context.At(0, 0).red) << ","
        << int(context.At(0, 0).alpha);
  }
}

TEST(DrawModes, DrawPixelWritesOnlyMaskedChannelsInsideTheSelection) {
  PaintingContext context(3, 1, Grey(10, 20), 2);  // green only
  context.Select(BRect(1, 0, 1, 0), 0);
  TFg_color = C(200, 150, 100);
  DrawPixel(0, 0, true);
  DrawPixel(1, 0, true);
  DrawPixel(-1, 0, false);
  DrawPixel(3, 0, false);
  EXPECT_EQ(context.At(0, 0), C(10, 150, 10, 20));
  EXPECT_EQ(context.At(1, 0), Grey(10, 20));
  {
    // Rows of three pixels follow each other: a pixel beside a row's end
    // would be the next row's first.
    PaintingContext rows(3, 2, Grey(10, 20));
    TFg_color = C(200, 150, 100);
    DrawPixel(3, 0, false);
    DrawPixel(-1, 1, false);
    EXPECT_EQ(rows.At(0, 1), Grey(10, 20));
    EXPECT_EQ(rows.At(2, 0), Grey(10, 20));
  }
  // The eraser and the plain mode keep to the channels too.
  struct Case {
    int32 mode, channels;
    rgb_color expected;
  } cases[] = {
      {TMODE_ERASE, 1, C(1, 10, 10, 20)},    {TMODE_ERASE, 2, C(10, 2, 10, 20)},
      {TMODE_ERASE, 4, C(10, 10, 3, 20)},    {TMODE_ERASE, 8, Grey(10, 4)},
      {TMODE_NORMAL, 1, C(200, 10, 10, 20)}, {TMODE_NORMAL, 8, Grey(10, 255)},
  };
  for (const Case& c : cases) {
    PaintingContext painted(1, 1, Grey(10, 20), c.channels);
    TMode = c.mode;
    TFg_color = C(200, 150, 100);
    TBg_color = C(1, 2, 3, 4);
    DrawPixel(0, 0, true);
    EXPECT_EQ(painted.At(0, 0), c.expected) << "mode " << c.mode << ", channels " << c.channels;
  }
  // A layer whose record is not 32-bit is not painted, by pixel or stamp.
  PaintingContext other(3, 3, Grey(10));
  bitmap_layer_info record = {2, 15, other.layerBitmap.get()};
  SetBitmapLayer(&record);
  brush_record brush = {other.layerBitmap.get(), 0, 0, 0, 100};
  TBrush = &brush;
  TMode = TMODE_NORMAL;
  TFg_color = Grey(200);
  DrawPixel(1, 1, false);
  BlitBrush(1, 1, nullptr);
  EXPECT_EQ(other.At(1, 1), Grey(10));
  TBrush = nullptr;
}

TEST(DrawModes, SmudgeAveragesTheNeighboursThatExist) {
  PaintingContext context(3, 1);
  SetPixel(0, 0, Grey(0), false);
  SetPixel(1, 0, Grey(90), false);
  SetPixel(2, 0, Grey(30), false);
  TMode = TMODE_SMUDGE;
  DrawPixel(1, 0, true);
  EXPECT_EQ(context.At(1, 0), Grey(40));
  DrawPixel(0, 0, true);  // 0 and the new 40
  EXPECT_EQ(context.At(0, 0), Grey(20));
}

TEST(DrawModes, SmearTakesAPixelAtTheRandomOffset) {
  PaintingContext context(16, 16);
  for (int32 y = 0; y < 16; y++)
    for (int32 x = 0; x < 16; x++) SetPixel(x, y, C(uint8(x), uint8(y), 0), false);
  TMode = TMODE_SMEAR;
  SetRandom(0);
  int32 r1 = TB_rnd[0], r2 = TB_rnd[1];
  DrawPixel(8, 8, true);
  EXPECT_EQ(context.At(8, 8), C(uint8(8 + r2 % 8 - 4), uint8(8 + r1 % 8 - 4), 0));
}

TEST(DrawModes, DissolvePicksTheSamePixelsEveryTime) {
  std::vector<rgb_color> strokes[2];
  uint8 opacity = 0;
  for (auto& stroke : strokes) {
    PaintingContext context(32, 8, Grey(0));
    TMode = TMODE_DISSOLVE;
    // The opacity equals pixel (5, 0)'s number, which it still paints.
    opacity = uint8(Random(5) & 0xff);
    TFg_color = Grey(255, opacity);
    // Column by column: each pixel sets its own place in the table.
    for (int32 x = 31; x >= 0; x--)
      for (int32 y = 0; y < 8; y++) DrawPixel(x, y, true);
    for (int32 y = 0; y < 8; y++)
      for (int32 x = 0; x < 32; x++) stroke.push_back(context.At(x, y));
  }
  EXPECT_EQ(strokes[0], strokes[1]);
  // Pixel (x, y) draws random number x + y * 32 (32 pixels a row) and is
  // painted when the opacity is not below its low byte.
  for (int32 y = 0; y < 8; y++)
    for (int32 x = 0; x < 32; x++)
      EXPECT_EQ(strokes[0][size_t(y * 32 + x)].red != 0, opacity >= (Random(x + y * 32) & 0xff))
          << x << "," << y;
  EXPECT_NE(strokes[0][5].red, 0);
  // Some pixels are painted and some are not.
  size_t painted =
      std::count_if(strokes[0].begin(), strokes[0].end(), [](rgb_color c) { return c.red != 0; });
  EXPECT_GT(painted, 0u);
  EXPECT_LT(painted, strokes[0].size());
}

TEST(DrawModes, PatternTilesAndAnUnsuitablePatternPaintsNothing) {
  // A tile three wide and two high, each pixel its own colour.
  BBitmap tile(BRect(0, 0, 2, 1), B_RGBA32);
  for (int32 y = 0; y < 2; y++)
    for (int32 x = 0; x < 3; x++)
      PlotRGB(&tile, x, y, C(uint8(10 * x + 1), uint8(10 * y + 1), 7, 0));
  BBitmap indexed(BRect(0, 0, 1, 1), B_CMAP8);
  for (BBitmap* pattern : {&tile, &indexed, static_cast<BBitmap*>(nullptr)}) {
    for (BPoint p : {BPoint(3, 1), BPoint(2, 0), BPoint(5, 3), BPoint(4, 2)}) {
      PaintingContext context(6, 4, Grey(50));
      TPattern = pattern;
      TMode = TMODE_PATTERN;
      const int32 x = int32(p.x), y = int32(p.y);
      const int32 columns = tile.BytesPerRow() / 4;  // the tile's row, padding included
      const rgb_color tiled = x % columns < 3 ? GetRGB(&tile, x % columns, y % 2) : C(0, 0, 0, 0);
      DrawPixel(x, y, true);
      EXPECT_EQ(context.At(x, y),
                pattern == &tile ? C(tiled.red, tiled.green, tiled.blue) : Grey(50))
          << x << "," << y;
      // A stamp of a one-pixel brush paints the same.
      PaintingContext stamped(6, 4, Grey(50));
      BBitmap dot(BRect(0, 0, 0, 0), B_RGBA32);
      PlotRGB(&dot, 0, 0, C(0, 0, 0));
      brush_record brush = {&dot, 0, 0, 0, 100};
      TBrush = &brush;
      TPattern = pattern;
      TMode = TMODE_PATTERN;
      BlitBrush(x, y, nullptr);
      EXPECT_EQ(stamped.At(x, y), context.At(x, y)) << "stamped at " << x << "," << y;
      TBrush = nullptr;
    }
  }
  TPattern = nullptr;
}

// A square brush, fully covering everywhere or only at its centre pixel.
class Brush {
 public:
  Brush(int32 size, bool centreOnly, int32 spacing)
      : bitmap(BRect(0, 0, size - 1, size - 1), B_RGBA32) {
    for (int32 y = 0; y < size; y++)
      for (int32 x = 0; x < size; x++) {
        bool full = !centreOnly || (x == size / 2 && y == size / 2);
        PlotRGB(&bitmap, x, y, full ? C(0, 0, 0) : C(0, 0, 255));
      }
    record = {&bitmap, 0, 0, 0, spacing};
    TBrush = &record;
  }
  ~Brush() { TBrush = nullptr; }
  BBitmap bitmap;
  brush_record record;
};

TEST(BrushStamps, StampCoversTheBrushAroundItsCentre) {
  PaintingContext context(8, 8, C(90, 60, 30, 0));
  Brush brush(3, false, 100);
  TFg_color = C(200, 100, 50, 128);
  BlitBrush(BPoint(4.2f, 5), nullptr);  // ceil: centre (5, 5)
  for (int32 y = 0; y < 8; y++)
    for (int32 x = 0; x < 8; x++) {
      bool inside = x >= 4 && x <= 6 && y >= 4 && y <= 6;
      // A transparent pixel takes the paint unblended, whatever its colour.
      EXPECT_EQ(context.At(x, y), inside ? C(200, 100, 50, 128) : C(90, 60, 30, 0))
          << x << "," << y;
    }
  BlitBrush(5, 5, nullptr);  // now over painted pixels: blended, alpha laid over
  EXPECT_EQ(context.At(5, 5), C(199, 99, 49, 191));
  // Only the layer's channels: red alone, the transparent alpha kept.
  PaintingContext red(3, 3, C(90, 60, 30, 0), 1);
  TBrush = &brush.record;
  TFg_color = C(200, 100, 50, 128);
  BlitBrush(1, 1, nullptr);
  EXPECT_EQ(red.At(1, 1), C(200, 60, 30, 0));
}

TEST(BrushStamps, PressureScalesAndSelectionAlwaysGuards) {
  PaintingContext context(3, 3, Grey(0, 100));
  context.Select(BRect(0, 0, 2, 0), 0);
  Brush brush(3, false, 100);
  TFg_color = Grey(255);
  TPressure = 128;
  TMode = TMODE_BLEND;
  BlitBrush(1, 1, nullptr);
  EXPECT_EQ(context.At(1, 0), Grey(0, 100));    // unselected
  EXPECT_EQ(context.At(1, 1), Grey(128, 100));  // half pressure, mode 1 keeps alpha
}

TEST(BrushStamps, EraserGoesTowardsWhiteAndTransparent) {
  PaintingContext context(3, 1, C(100, 50, 10, 200));
  SetPixel(2, 0, C(0, 255, 0, 200), false);
  Brush brush(3, false, 100);
  TMode = TMODE_ERASE;
  TFg_color = Grey(0, 0);  // plays no part
  BlitBrush(1, 0, nullptr);
  EXPECT_EQ(context.At(1, 0), C(255, 255, 255, 0));
  EXPECT_EQ(context.At(2, 0), C(0, 255, 0, 200));  // a green byte of 255 is left alone
  // A brush of value b keeps b/255 of each channel (floored) and adds
  // 255 - b; 255 leaves the pixel as it is; a layer without alpha in its
  // channels keeps it.
  struct Case {
    uint8 value;
    int32 channels;
    rgb_color pixel, expected;
  } cases[] = {
      {100, 15, C(254, 50, 10, 254), C(254, 174, 158, 99)},
      {100, 7, C(254, 50, 10, 254), C(254, 174, 158, 254)},
      {255, 15, C(1, 2, 3, 1), C(1, 2, 3, 1)},
      {100, 8, C(254, 50, 10, 254), C(254, 50, 10, 99)},
  };
  for (const Case& c : cases) {
    PaintingContext erased(1, 1, c.pixel, c.channels);
    BBitmap grey(BRect(0, 0, 0, 0), B_RGBA32);
    PlotRGB(&grey, 0, 0, C(0, 0, c.value));
    brush_record record = {&grey, 0, 0, 0, 100};
    TBrush = &record;
    TMode = TMODE_ERASE;
    BlitBrush(0, 0, nullptr);
    EXPECT_EQ(erased.At(0, 0), c.expected) << int(c.value) << ", channels " << c.channels;
  }
  TBrush = &brush.record;
}

TEST(BrushStamps, DissolveStampsPickPixelsByRowAndOrder) {
  std::vector<rgb_color> strokes[2];
  uint8 opacity = 0;
  for (auto& stroke : strokes) {
    PaintingContext context(32, 16, Grey(0));
    Brush brush(16, false, 100);
    TMode = TMODE_DISSOLVE;
    // The opacity equals pixel (10, 0)'s number, which it still paints.
    opacity = uint8(Random(10) & 0xff);
    TFg_color = Grey(255, opacity);
    BlitBrush(16, 8, nullptr);  // rows 0 to 15 (clipped), columns 8 to 24
    for (int32 y = 0; y < 16; y++)
      for (int32 x = 0; x < 32; x++) stroke.push_back(context.At(x, y));
  }
  EXPECT_EQ(strokes[0], strokes[1]);
  // Row y starts at random number 8 + y * 32 (the stamp's first column,
  // 32 pixels a row) and takes the next number for each pixel; a pixel
  // keeps its colour when the stroke opacity is below the number's low
  // byte.
  for (int32 y = 0; y < 16; y++)
    for (int32 x = 0; x < 32; x++)
      EXPECT_EQ(strokes[0][size_t(y * 32 + x)].red != 0,
                x >= 8 && x <= 24 && opacity >= (Random(x + y * 32) & 0xff))
          << x << "," << y;
  EXPECT_NE(strokes[0][10].red, 0);
}

TEST(BrushStamps, UnsuitableBrushPaintsNothing) {
  PaintingContext context(4, 4, Grey(0));
  BBitmap indexed(BRect(0, 0, 2, 2), B_CMAP8);
  brush_record record = {&indexed, 0, 0, 0, 100};
  TFg_color = Grey(255);
  for (brush_record* b : {&record, static_cast<brush_record*>(nullptr)}) {
    TBrush = b;
    BlitBrush(1, 1, nullptr);
    BlitLine(0, 0, 3, 3, nullptr);
    EXPECT_EQ(context.At(1, 1), Grey(0));
  }
  TBrush = nullptr;
}

// Counts stamps per pixel: each stamp of a one-pixel brush adds 10.
std::vector<int> stampsAlongRow(PaintingContext& context, int32 row, int32 width) {
  std::vector<int> counts;
  for (int32 x = 0; x < width; x++) counts.push_back(context.At(x, row).red / 10);
  return counts;
}

TEST(BrushStamps, LineStampsEveryStepAndMayStopShort) {
  PaintingContext context(12, 3, Grey(0));
  Brush brush(9, true, 100);  // width 8 at 100 %: a step of 4
  TMode = TMODE_ADD;
  TFg_color = Grey(10);
  BlitLine(BPoint(0, 1), BPoint(10, 1), nullptr);
  EXPECT_EQ(stampsAlongRow(context, 1, 12), (std::vector<int>{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}));
  BlitLine(BPoint(11, 2), BPoint(11, 2), nullptr);  // equal ends: one stamp
  EXPECT_EQ(context.At(11, 2).red, 10);

  // The step is taken from the brush's width, wherever its bounds begin.
  PaintingContext offset(12, 3, Grey(0));
  BBitmap moved(BRect(1, 1, 9, 9), B_RGBA32);
  for (int32 y = 0; y < 9; y++)
    for (int32 x = 0; x < 9; x++)
      PlotRGB(&moved, x, y, x == 4 && y == 4 ? C(0, 0, 0) : C(0, 0, 255));
  brush_record record = {&moved, 0, 0, 0, 100};
  TBrush = &record;
  TMode = TMODE_ADD;
  TFg_color = Grey(10);
  BlitLine(BPoint(0, 1), BPoint(10, 1), nullptr);
  EXPECT_EQ(stampsAlongRow(offset, 1, 12), (std::vector<int>{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}));

  // Spacing 0 steps a tenth of a pixel: eleven stamps over one pixel, the
  // sixth at 0.5 rounded up.
  PaintingContext dense(12, 3, Grey(0));
  Brush zero(9, true, 0);
  TMode = TMODE_ADD;
  TFg_color = Grey(10);
  BlitLine(BPoint(0, 1), BPoint(1, 1), nullptr);
  EXPECT_EQ(stampsAlongRow(dense, 1, 3), (std::vector<int>{5, 6, 0}));
}

TEST(BrushStamps, FrameStampsCornersTwiceAndFillsWithTheBackground) {
  PaintingContext context(6, 5, Grey(0));
  Brush brush(9, true, 25);  // a step of 1
  TMode = TMODE_ADD;
  TFg_color = Grey(10);
  TBg_color = Grey(3);
  TFillMode = TMODE_NONE;
  BlitFrame(BRect(4, 3, 1, 1), nullptr);  // normalised
  EXPECT_EQ(stampsAlongRow(context, 1, 6), (std::vector<int>{0, 2, 1, 1, 2, 0}));
  EXPECT_EQ(stampsAlongRow(context, 2, 6), (std::vector<int>{0, 1, 0, 0, 1, 0}));
  EXPECT_EQ(stampsAlongRow(context, 3, 6), (std::vector<int>{0, 2, 1, 1, 2, 0}));

  PaintingContext filled(6, 5, Grey(0));
  TBrush = &brush.record;
  TMode = TMODE_NONE;
  TFillMode = TMODE_NORMAL;
  TBg_color = Grey(3);
  filled.Select(BRect(3, 2, 3, 2), 0);
  BlitFrame(1, 1, 4, 3, nullptr);
  EXPECT_EQ(filled.At(2, 2), Grey(3));
  EXPECT_EQ(filled.At(4, 3), Grey(3));
  EXPECT_EQ(filled.At(3, 2), Grey(0));  // the fill keeps to the selection
  for (BPoint beside : {BPoint(5, 3), BPoint(0, 2), BPoint(2, 0), BPoint(2, 4)})
    EXPECT_EQ(filled.At(beside.x, beside.y), Grey(0)) << beside.x << "," << beside.y;
  EXPECT_EQ(TMode, TMODE_NONE);  // restored after the fill
  EXPECT_EQ(TFg_color, filled.common.fg);

  // Reversed and fractional edges are put in order and floored first; a
  // frame reaching beyond the layer fills the part over it.
  struct Case {
    BRect frame;
    BRect expected;
  } cases[] = {
      {BRect(4.6f, 3.2f, 1.5f, 1.5f), BRect(1, 1, 4, 3)},
      {BRect(-2, -3, 1, 1), BRect(0, 0, 1, 1)},
      {BRect(3, 2, 9, 9), BRect(3, 2, 5, 4)},
  };
  for (const Case& c : cases) {
    PaintingContext layer(6, 5, Grey(0));
    TMode = TMODE_NONE;
    TFillMode = TMODE_NORMAL;
    TBg_color = Grey(3);
    BlitFrame(c.frame, nullptr);
    for (int32 y = 0; y < 5; y++)
      for (int32 x = 0; x < 6; x++)
        EXPECT_EQ(layer.At(x, y), c.expected.Contains(BPoint(x, y)) ? Grey(3) : Grey(0))
            << c.frame.left << "," << c.frame.top << ": " << x << "," << y;
  }

  PaintingContext untouched(6, 5, Grey(0));
  TBrush = &brush.record;
  TMode = TMODE_NONE;
  TFillMode = TMODE_NONE;
  BlitFrame(1, 1, 4, 3, nullptr);
  for (int32 y = 0; y < 5; y++) EXPECT_EQ(stampsAlongRow(untouched, y, 6), std::vector<int>(6, 0));
}

TEST(BrushStamps, EllipseOfNoHeightStampsItsCentreFourTimes) {
  PaintingContext context(9, 5, Grey(0));
  Brush brush(9, true, 25);
  TMode = TMODE_ADD;
  TFillMode = TMODE_NORMAL;
  TFg_color = Grey(10);
  TBg_color = Grey(255);
  BlitEllipse(4, 2, 3, 0, nullptr);
  EXPECT_EQ(stampsAlongRow(context, 2, 9), (std::vector<int>{0, 0, 0, 0, 4, 0, 0, 0, 0}));

  // No width: the centre column, its ends twice, the rows between twice
  // and the centre four times; nothing filled. Negative radii paint
  // nothing.
  struct Case {
    int32 rx, ry;
    std::vector<int> column;
  } cases[] = {
      {0, 2, {2, 2, 4, 2, 2}},
      {-3, 0, {0, 0, 0, 0, 0}},
      {3, -1, {0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    PaintingContext layer(9, 5, Grey(0));
    TBrush = &brush.record;
    TMode = TMODE_ADD;
    TFillMode = TMODE_NORMAL;
    TFg_color = Grey(10);
    TBg_color = Grey(255);
    BlitEllipse(4, 2, c.rx, c.ry, nullptr);
    std::vector<int> column;
    for (int32 y = 0; y < 5; y++) {
      column.push_back(layer.At(4, y).red / 10);
      EXPECT_EQ(layer.At(3, y), Grey(0)) << c.rx << "," << c.ry;
      EXPECT_EQ(layer.At(5, y), Grey(0)) << c.rx << "," << c.ry;
    }
    EXPECT_EQ(column, c.column) << c.rx << "," << c.ry;
  }
}

TEST(BrushStamps, EllipseIsSymmetricAndFilledRowsStayInside) {
  PaintingContext context(15, 11, Grey(0));
  Brush brush(9, true, 25);
  TMode = TMODE_NONE;
  TFillMode = TMODE_NORMAL;
  TBg_color = Grey(200);
  BlitEllipse(BRect(1, 1, 13, 9), nullptr);  // centre (7, 5), radii 6 and 4
  for (int32 y = 0; y < 11; y++)
    for (int32 x = 0; x < 15; x++) {
      // Filled spans run from cx - x to cx + x - 1.
      if (x <= 13) {
        EXPECT_EQ(context.At(x, y), context.At(13 - x, y)) << x << "," << y;
      }
      EXPECT_EQ(context.At(x, y), context.At(x, 10 - y)) << x << "," << y;
    }
  EXPECT_EQ(context.At(7, 5), Grey(200));
  EXPECT_EQ(context.At(1, 5), Grey(200));  // the widest row spans cx - 6 ... cx + 5
  EXPECT_EQ(context.At(0, 5), Grey(0));
  EXPECT_EQ(context.At(7, 0), Grey(0));

  // The midpoint steps of three ellipses: each row is filled once, with the
  // span of the first step that reaches it, and the outline stamps both
  // ends twice and each step in all four quarters.
  struct Step {
    int32 x, y;
  };
  struct Case {
    int32 rx, ry;
    std::vector<Step> steps;
    std::vector<int32> halfWidths;  // rows cy - ry ... cy + ry
  } cases[] = {
      {6, 4, {{1, 4}, {2, 4}, {3, 3}, {4, 3}, {5, 2}, {6, 1}, {6, 0}}, {1, 3, 5, 6, 6, 6, 5, 3, 1}},
      {3, 5, {{1, 5}, {2, 4}, {2, 3}, {3, 2}, {3, 1}, {3, 0}}, {1, 2, 2, 3, 3, 3, 3, 3, 2, 2, 1}},
      {5,
       5,
       {{1, 5}, {2, 5}, {3, 4}, {4, 3}, {5, 2}, {5, 1}, {5, 0}},
       {1, 3, 4, 5, 5, 5, 5, 5, 4, 3, 1}},
      {6,
       5,
       {{1, 5}, {2, 5}, {3, 4}, {4, 4}, {5, 3}, {6, 2}, {6, 1}, {6, 0}},
       {1, 3, 5, 6, 6, 6, 6, 6, 5, 3, 1}},
      {7, 1, {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 0}}, {1, 6, 1}},
      {5, 1, {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 0}}, {1, 5, 1}},
      // The first step is already a row in: the end rows are not filled.
      {3,
       11,
       {{1, 10}, {2, 9}, {2, 8}, {2, 7}, {3, 6}, {3, 5}, {3, 4}, {3, 3}, {3, 2}, {3, 1}, {3, 0}},
       {0, 1, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 2, 2, 2, 1, 0}},
  };
  const int32 cx = 8, cy = 12, width = 17, height = 25;
  for (const Case& c : cases) {
    PaintingContext filled(width, height, Grey(0));
    filled.Select(BRect(cx, cy, cx, cy), 0);  // the fill keeps to the selection
    TMode = TMODE_NONE;
    TFillMode = TMODE_NORMAL;
    TBg_color = Grey(200);
    BlitEllipse(cx, cy, c.rx, c.ry, nullptr);
    for (int32 y = 0; y < height; y++)
      for (int32 x = 0; x < width; x++) {
        const int32 row = y - (cy - c.ry);
        const bool inside = row >= 0 && row <= 2 * c.ry && x >= cx - c.halfWidths[size_t(row)] &&
                            x <= cx + c.halfWidths[size_t(row)] - 1 && !(x == cx && y == cy);
        EXPECT_EQ(filled.At(x, y), inside ? Grey(200) : Grey(0))
            << c.rx << " x " << c.ry << " filled at " << x << "," << y;
      }

    PaintingContext outlined(width, height, Grey(0));
    TBrush = &brush.record;
    TMode = TMODE_ADD;
    TFillMode = TMODE_NONE;
    TFg_color = Grey(10);
    BlitEllipse(cx, cy, c.rx, c.ry, nullptr);
    std::vector<int> expected(size_t(width * height), 0);
    auto stamp = [&](int32 x, int32 y) { expected[size_t(y * width + x)]++; };
    stamp(cx, cy + c.ry);
    stamp(cx, cy + c.ry);
    stamp(cx, cy - c.ry);
    stamp(cx, cy - c.ry);
    for (const Step& st : c.steps) {
      stamp(cx + st.x, cy + st.y);
      stamp(cx - st.x, cy + st.y);
      stamp(cx + st.x, cy - st.y);
      stamp(cx - st.x, cy - st.y);
    }
    for (int32 y = 0; y < height; y++)
      EXPECT_EQ(stampsAlongRow(outlined, y, width),
                std::vector<int>(expected.begin() + y * width, expected.begin() + (y + 1) * width))
          << c.rx << " x " << c.ry << " outline row " << y;
  }
}

int32 modeOf(BMenuItem* item) {
  int32 mode = -1;
  item->Message()->FindInt32("mode", &mode);
  return mode;
}

TEST(ModeMenus, ItemsCarryTheirModes) {
  FakeCommon common;
  BT_KCommon = &common;
  std::unique_ptr<BMenu> menu(DrawModeMenu(7, true, 'mode'));
  EXPECT_STREQ(menu->Name(), "Brush mode");
  EXPECT_TRUE(menu->IsLabelFromMarked()) << "a field shows the marked mode";
  EXPECT_EQ(menu->CountItems(), 19);  // 18 modes and a separator
  BMenuItem* dodge = menu->FindItem("T:BAC_DODGE");
  ASSERT_NE(dodge, nullptr);
  EXPECT_TRUE(dodge->IsMarked());
  EXPECT_EQ(dodge->Message()->what, uint32('mode'));
  EXPECT_EQ(modeOf(dodge), 7);
  EXPECT_STREQ(menu->ItemAt(menu->CountItems() - 1)->Label(), "T:BAC_PATTERN");
  std::unique_ptr<BMenu> noPattern(DrawModeMenu(0, false, 'mode'));
  EXPECT_EQ(noPattern->FindItem("T:BAC_PATTERN"), nullptr);

  std::unique_ptr<BMenu> treshold(TresholdMenu(3, 'trsh'));
  EXPECT_STREQ(treshold->Name(), "treshold");
  EXPECT_TRUE(treshold->IsLabelFromMarked());
  const char* labels[] = {"RGB", "HSV", "T:BAC_HUE", "T:BAC_LUM"};
  for (int32 i = 0; i < 4; i++) {
    EXPECT_STREQ(treshold->ItemAt(i)->Label(), labels[i]);
    EXPECT_EQ(modeOf(treshold->ItemAt(i)), i);
    EXPECT_EQ(treshold->ItemAt(i)->IsMarked(), i == 3);
  }
  BT_KCommon = nullptr;
}

}  // namespace
