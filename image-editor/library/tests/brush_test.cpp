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
      {9, Grey(200), Grey(100), Grey(255)},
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
  // The eraser keeps to the channels too.
  struct Case {
    int32 channels;
    rgb_color expected;
  } cases[] = {
      {1, C(1, 10, 10, 20)}, {2, C(10, 2, 10, 20)}, {4, C(10, 10, 3, 20)}, {8, Grey(10, 4)}};
  for (const Case& c : cases) {
    PaintingContext erased(1, 1, Grey(10, 20), c.channels);
    TMode = TMODE_ERASE;
    TBg_color = C(1, 2, 3, 4);
    DrawPixel(0, 0, true);
    EXPECT_EQ(erased.At(0, 0), c.expected) << "channels " << c.channels;
  }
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
  for (auto& stroke : strokes) {
    PaintingContext context(32, 8, Grey(0));
    TMode = TMODE_DISSOLVE;
    TFg_color = Grey(255, 128);
    for (int32 y = 0; y < 8; y++)
      for (int32 x = 0; x < 32; x++) DrawPixel(x, y, true);
    for (int32 y = 0; y < 8; y++)
      for (int32 x = 0; x < 32; x++) stroke.push_back(context.At(x, y));
  }
  EXPECT_EQ(strokes[0], strokes[1]);
  size_t painted =
      std::count_if(strokes[0].begin(), strokes[0].end(), [](rgb_color c) { return c.red != 0; });
  EXPECT_GT(painted, 64u);
  EXPECT_LT(painted, 192u);
}

TEST(DrawModes, PatternTilesAndAnUnsuitablePatternPaintsNothing) {
  BBitmap tile(BRect(0, 0, 1, 1), B_RGBA32);
  PlotRGB(&tile, 1, 1, C(9, 8, 7, 0));
  BBitmap indexed(BRect(0, 0, 1, 1), B_CMAP8);
  for (BBitmap* pattern : {&tile, &indexed, static_cast<BBitmap*>(nullptr)}) {
    PaintingContext context(4, 4, Grey(50));
    TPattern = pattern;
    TMode = TMODE_PATTERN;
    DrawPixel(3, 1, true);
    EXPECT_EQ(context.At(3, 1), pattern == &tile ? C(9, 8, 7) : Grey(50));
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
  PaintingContext context(8, 8, Grey(0, 0));
  Brush brush(3, false, 100);
  TFg_color = C(200, 100, 50, 128);
  BlitBrush(BPoint(4.2f, 5), nullptr);  // ceil: centre (5, 5)
  for (int32 y = 0; y < 8; y++)
    for (int32 x = 0; x < 8; x++) {
      bool inside = x >= 4 && x <= 6 && y >= 4 && y <= 6;
      // A transparent pixel takes the paint unblended.
      EXPECT_EQ(context.At(x, y), inside ? C(200, 100, 50, 128) : Grey(0, 0)) << x << "," << y;
    }
  BlitBrush(5, 5, nullptr);  // now over painted pixels: blended, alpha laid over
  EXPECT_EQ(context.At(5, 5), C(199, 99, 49, 191));
}

TEST(BrushStamps, PressureScalesAndSelectionAlwaysGuards) {
  PaintingContext context(3, 3, Grey(0));
  context.Select(BRect(0, 0, 2, 0), 0);
  Brush brush(3, false, 100);
  TFg_color = Grey(255);
  TPressure = 128;
  TMode = TMODE_BLEND;
  BlitBrush(1, 1, nullptr);
  EXPECT_EQ(context.At(1, 0), Grey(0));         // unselected
  EXPECT_EQ(context.At(1, 1), Grey(128, 255));  // half pressure, mode 1 keeps alpha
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
  BlitFrame(1, 1, 4, 3, nullptr);
  EXPECT_EQ(filled.At(2, 2), Grey(3));
  EXPECT_EQ(filled.At(4, 3), Grey(3));
  EXPECT_EQ(filled.At(5, 3), Grey(0));
  EXPECT_EQ(TMode, TMODE_NONE);  // restored after the fill
  EXPECT_EQ(TFg_color, filled.common.fg);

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
  const char* labels[] = {"RGB", "HSV", "T:BAC_HUE", "T:BAC_LUM"};
  for (int32 i = 0; i < 4; i++) {
    EXPECT_STREQ(treshold->ItemAt(i)->Label(), labels[i]);
    EXPECT_EQ(modeOf(treshold->ItemAt(i)), i);
    EXPECT_EQ(treshold->ItemAt(i)->IsMarked(), i == 3);
  }
  BT_KCommon = nullptr;
}

}  // namespace
