// The tracked allocator, the rectangle functions, the dirty-rectangle list,
// QV_Draw's conversions into 8-, 16- and 32-bit targets at magnification 1
// and 2 (clip list and menu rows honoured), the display thread, and
// captures read back by ImageMagick.
#include <gtest/gtest.h>

#include <TestKit.h>

#include "QVDisplay.h"
#include "QVDraw.h"

#include <deadline.h>
#include <peer.h>
#include <pnm.h>
#include <tempdir.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

// Rectangles compare and print in the list checks.
bool operator==(const QVRect& a, const QVRect& b) { return QVR_Equal(a, b); }
std::ostream& operator<<(std::ostream& out, const QVRect& r) {
  return out << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
}

using testsupport::shellQuote;
using testsupport::TempDir;

namespace {

const int32 kW = 320, kH = 240;

// A 320 x 240 picture of every colour, a palette of distinct colours, an
// empty dirty list and a 32-bit window-sized target.
class Display : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(QV_SetBaseDimensions(kW, kH, 8));
    for (int32 y = 0; y < kH; y++)
      for (int32 x = 0; x < kW; x++) qv_bits[y * kW + x] = (uint8)((x * 7 + y * 13) ^ (x >> 3));
    qv_numur = 0;
    qv_numcur = 0;
    uint8 rgb[768];
    for (int i = 0; i < 256; i++) {
      rgb[3 * i] = (uint8)i;
      rgb[3 * i + 1] = (uint8)(255 - i);
      rgb[3 * i + 2] = (uint8)(i * 37);
    }
    QV_SetPalette(rgb);
    qv_numur = 0;
    qv_stopDis = 0;  // as while the display thread runs
    qv_fullscreen = false;
    qv_fsactive = false;
    qv_changing = false;
    qv_winmode = QV_MODE_DIRECT;
    qv_numclip = 1;
    qv_clip[0] = QVRect{0, 0, 10000, 10000};
  }
  void TearDown() override {
    qv_buffer = nullptr;
    qv_stopDis = 1;
  }
  // Points the target at `pixels` (width x height of Pixel, all `fill`).
  template <typename Pixel>
  void target(std::vector<Pixel>& pixels, int32 width, int32 height, int32 depthClass, int32 mag,
              Pixel fill) {
    pixels.assign((size_t)width * height, fill);
    qv_buffer = (uint8*)pixels.data();
    qv_bpr = width * (int32)sizeof(Pixel);
    qv_depthclass = depthClass;
    qv_mag = mag;
  }
  std::vector<QVRect> dirty() const { return std::vector<QVRect>(qv_ur, qv_ur + qv_numur); }
  static uint8 pictureAt(int32 x, int32 y) { return qv_bits[y * kW + x]; }
};

TEST(Rectangles, StoreIntersectCompareAndCheck) {
  QVRect a = {9, 9, 9, 9}, b = a;
  QVR_Set(&a, 1, 2, 30, 40);
  QVR_Assign(&b, 1, 2, 30, 40);
  EXPECT_EQ((QVRect{1, 2, 30, 40}), a);
  EXPECT_EQ(a, b);
  QVR_And(&a, 10, -5, 50, 20);
  EXPECT_EQ((QVRect{10, 2, 30, 20}), a) << "the larger left and top, the smaller right and bottom";
  QVRect c = {0, 0, 9, 9};
  QVR_And(&c, 2, 3, 20, 20);
  EXPECT_EQ((QVRect{2, 3, 9, 9}), c) << "a larger top taken";
  QVR_And(&a, 40, 0, 60, 100);
  EXPECT_FALSE(QVR_IsValid(a.left, a.top, a.right, a.bottom)) << "disjoint: left past right";
  EXPECT_TRUE(QVR_IsValid(5, 5, 5, 5)) << "a single pixel";
  struct Case {
    QVRect inner;
    bool contained;
  } const cases[] = {
      {{1, 2, 30, 40}, true},   {{5, 5, 6, 6}, true},    {{0, 2, 30, 40}, false},
      {{1, 2, 31, 40}, false},  {{1, 1, 30, 40}, false}, {{1, 2, 30, 41}, false},
      {{30, 40, 30, 40}, true}, {{1, 2, 1, 2}, true},  // the corner pixels
  };
  for (const Case& c : cases) EXPECT_EQ(c.contained, QVR_Contains(b, c.inner)) << c.inner;
}

// The tracked allocator: a grown block keeps its bytes and its record
// follows it; a freed block leaves the records; a block it never gave out
// is reported and left alone.
TEST(TrackedMemory, ReallocationKeepsTheBytesAndFreeingDropsTheRecord) {
  const size_t before = mlist.size();
  char* block = static_cast<char*>(QV_ReAlloc(nullptr, 4));
  ASSERT_EQ(mlist.size(), before + 1);
  memcpy(block, "abcd", 4);
  char* grown = static_cast<char*>(QV_ReAlloc(block, 4096));
  EXPECT_EQ(memcmp(grown, "abcd", 4), 0);
  ASSERT_EQ(mlist.size(), before + 1);
  EXPECT_EQ(mlist.back().block, grown);
  EXPECT_EQ(mlist.back().size, 4096);

  char* shrunk = static_cast<char*>(QV_ReAlloc(grown, 2));
  EXPECT_EQ(memcmp(shrunk, "ab", 2), 0) << "the first bytes kept";
  EXPECT_EQ(mlist.back().size, 2);

  int stranger = 0;
  testing::internal::CaptureStdout();
  EXPECT_EQ(QV_ReAlloc(&stranger, 8), &stranger);
  QV_Free(&stranger);
  const std::string address = std::to_string((long long)(intptr_t)&stranger);
  EXPECT_EQ("QV_ReAlloc: Couldn't find " + address + "!\nQV_Free: Couldn't find " + address + "!\n",
            testing::internal::GetCapturedStdout());
  EXPECT_EQ(mlist.size(), before + 1);

  // Freeing a block between others leaves the others' records.
  void* first = QV_Malloc(1);
  void* last = QV_Malloc(1);
  QV_Free(first);
  ASSERT_EQ(mlist.size(), before + 2);
  EXPECT_EQ(mlist[before].block, shrunk);
  EXPECT_EQ(mlist[before + 1].block, last);
  QV_Free(last);
  QV_Free(shrunk);
  EXPECT_EQ(mlist.size(), before);

  // The end frees what the game left and says how many.
  if (before == 0) {
    QV_Malloc(3);
    QV_Malloc(5);
    testing::internal::CaptureStdout();
    QV_FreeAll();
    QV_FreeAll();
    EXPECT_EQ("QV_FreeAll: 2 unfreed items\n", testing::internal::GetCapturedStdout());
    EXPECT_TRUE(mlist.empty());
  }
}

// The picture is filled only while the display thread runs: not before its
// start, not after its stop; the fill is taken modulo 256.
TEST_F(Display, ClearingFillsThePictureOnlyWhileTheDisplayRuns) {
  struct Case {
    int32 stopDis;
    uint8 shown;
  };
  const Case cases[] = {{1, 7}, {0, 0xFF}, {-1, 7}};
  for (const Case& c : cases) {
    memset(qv_bits, 7, (size_t)kW * kH);
    qv_stopDis = c.stopDis;
    QV_ClearDisplay(0x1FF);
    EXPECT_EQ(c.shown, qv_bits[0]) << c.stopDis;
    EXPECT_EQ(c.shown, qv_bits[kW * kH - 1]) << c.stopDis;
  }
}

TEST_F(Display, DirtyRectanglesMergeWhenContained) {
  struct Case {
    const char* what;
    std::vector<QVRect> marked;
    std::vector<QVRect> listed;
  };
  const QVRect whole = {0, 0, kW - 1, kH - 1}, small = {16, 16, 31, 31};
  const Case cases[] = {
      {"the whole picture, then a part", {whole, small}, {whole}},
      {"a part, then the whole picture", {small, whole}, {small, whole}},
      {"the same block twice", {small, small}, {small}},
      {"overlapping blocks", {small, {24, 24, 39, 39}}, {small, {24, 24, 39, 39}}},
  };
  for (const Case& c : cases) {
    qv_numur = 0;
    qv_needsupdate = 0;
    for (const QVRect& r : c.marked)
      QV_UpdateDisplayPartial(r.left, r.top, r.right, r.bottom, nullptr);
    EXPECT_EQ(c.listed, dirty()) << c.what;
    EXPECT_EQ(1, qv_needsupdate) << c.what;
  }
  // A window's redraw asks without waiting; the display thread's pass takes
  // it into the list, merged like any other.
  qv_numur = 0;
  QV_UpdateDisplayPartial(whole.left, whole.top, whole.right, whole.bottom, nullptr);
  QV_RequestRepaint(small.left, small.top, small.right, small.bottom);
  EXPECT_EQ(1, qv_numur) << "not yet listed";
  QV_TakeRepaints();
  EXPECT_EQ((std::vector<QVRect>{whole}), dirty());
  qv_numur = 0;
  for (int32 i = 0; i < QV_MAX_RECTS + 5; i++) QV_UpdateDisplayPartial(i, 0, i, 0, nullptr);
  EXPECT_EQ(QV_MAX_RECTS, qv_numur) << "a full list drops further rectangles";
}

TEST_F(Display, AChangedPartIsCopiedFromTheSourceCutToThePicture) {
  std::vector<uint8> source(kW * kH, 0x55);
  std::vector<uint8> before(qv_bits, qv_bits + kW * kH);
  QV_UpdateDisplayPartial(300, 230, 400, 260, source.data());
  EXPECT_EQ((std::vector<QVRect>{{300, 230, kW - 1, kH - 1}}), dirty());
  for (int32 y = 0; y < kH; y++)
    for (int32 x = 0; x < kW; x++) {
      bool inside = x >= 300 && y >= 230;
      ASSERT_EQ(inside ? 0x55 : before[y * kW + x], pictureAt(x, y)) << x << "," << y;
    }
  // A part wholly right of the picture copies nothing.
  std::vector<uint8> kept(qv_bits, qv_bits + kW * kH);
  QV_UpdateDisplayPartial(400, 0, 500, 10, source.data());
  EXPECT_EQ(kept, std::vector<uint8>(qv_bits, qv_bits + kW * kH));
  qv_numur = 0;
  QV_UpdateDisplayPartialCached(1, 2, 3, 4);
  QV_UpdateDisplayPartialCached(1, 2, 3, 4);
  EXPECT_EQ(0, qv_numur);
  qv_needsupdate = 0;
  QV_SyncCachedPartials();
  EXPECT_EQ((std::vector<QVRect>{{1, 2, 3, 4}, {1, 2, 3, 4}}), dirty());
  EXPECT_EQ(0, qv_numcur);
  EXPECT_TRUE(qv_needsupdate);
  // The cached list holds 1,200 and says when it drops one; moved into a
  // full dirty list, the rest are dropped.
  testing::internal::CaptureStdout();
  for (int32 i = 0; i < QV_MAX_RECTS + 1; i++) QV_UpdateDisplayPartialCached(i, 0, i, 0);
  EXPECT_EQ("MAX_RECTS exceeded...\n", testing::internal::GetCapturedStdout());
  EXPECT_EQ(QV_MAX_RECTS, qv_numcur);
  QV_SyncCachedPartials();
  EXPECT_EQ(QV_MAX_RECTS, qv_numur);
  EXPECT_EQ(0, qv_numcur);
  EXPECT_EQ((QVRect{QV_MAX_RECTS - 3, 0, QV_MAX_RECTS - 3, 0}), qv_ur[QV_MAX_RECTS - 1]);
}

// Each palette table holds the colour in its own format: 8 bits a channel,
// 5 (15-bit), 5-6-5 (16-bit), the channels themselves.
TEST_F(Display, ThePaletteTablesHoldEachColourInItsFormat) {
  struct Case {
    uint8 red, green, blue;
    uint32 palette;
    uint16 pal15, pal16;
  };
  const Case cases[] = {
      {255, 255, 255, 0xFFFFFF, 0x7FFF, 0xFFFF},
      {8, 4, 8, 0x080408, 1 << 10 | 0 << 5 | 1, 1 << 11 | 1 << 5 | 1},
      {7, 3, 7, 0x070307, 0, 0},
      {0xF8, 0xFC, 0x08, 0xF8FC08, 31 << 10 | 31 << 5 | 1, 31 << 11 | 63 << 5 | 1},
  };
  uint8 rgb[768] = {};
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
    rgb[3 * i] = cases[i].red;
    rgb[3 * i + 1] = cases[i].green;
    rgb[3 * i + 2] = cases[i].blue;
  }
  rgb[3 * 4] = rgb[3 * 4 + 1] = rgb[3 * 4 + 2] = 0;  // colour 4 black
  static int loads = 0;
  qv_screenPaletteHook = [] { loads++; };  // left by an earlier full screen
  qv_numur = 0;
  QV_SetPalette(rgb);
  EXPECT_EQ(0, loads) << "no screen colours loaded in a window";
  EXPECT_EQ(63, QV_colLUT[0]) << "white is the screen's colour 63";
  EXPECT_EQ(0, QV_colLUT[4]) << "black is the screen's colour 0";
  EXPECT_EQ((std::vector<QVRect>{{0, 0, kW - 1, kH - 1}}), dirty())
      << "in a window every pixel is converted anew";
  // An active full screen loads the colours into the screen instead.
  qv_fullscreen = qv_fsactive = true;
  qv_numur = 0;
  QV_SetPalette(rgb);
  qv_fullscreen = qv_fsactive = false;
  qv_screenPaletteHook = nullptr;
  EXPECT_EQ(1, loads);
  EXPECT_EQ(0, qv_numur) << "nothing drawn again in full screen";
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
    const Case& c = cases[i];
    EXPECT_EQ(c.palette, QV_palette[i]) << i;
    EXPECT_EQ(c.pal15, QV_pal15[i]) << i;
    EXPECT_EQ(c.pal16, QV_pal16[i]) << i;
    EXPECT_EQ(c.red, QV_rgb[i].red) << i;
    EXPECT_EQ(c.green, QV_rgb[i].green) << i;
    EXPECT_EQ(c.blue, QV_rgb[i].blue) << i;
  }
}

// The whole picture is marked, unless the game draws into an active full
// screen's frame buffer itself, where only a doubled picture needs a pass.
TEST_F(Display, AWholeUpdateIsSkippedOnlyForAnActiveFullScreenAtMagnificationOne) {
  struct Case {
    bool full, active;
    int32 mag, listed;
  };
  const Case cases[] = {
      {true, true, 1, 0}, {true, true, 2, 1}, {true, false, 1, 1}, {false, true, 1, 1}};
  for (const Case& c : cases) {
    qv_numur = 0;
    qv_fullscreen = c.full;
    qv_fsactive = c.active;
    qv_mag = c.mag;
    QV_UpdateDisplay(nullptr);
    EXPECT_EQ(c.listed, qv_numur) << c.full << c.active << c.mag;
  }
  qv_fullscreen = qv_fsactive = false;
  qv_mag = 1;
}

// A 32-bit picture takes 4-byte pixels from the source, the whole picture
// or a part cut to it, and reaches a 32-bit target unchanged.
TEST_F(Display, AThirtyTwoBitPictureIsCopiedWholeOrInPartAndShownUnchanged) {
  ASSERT_TRUE(QV_SetBaseDimensions(kW, kH, 32));
  std::vector<uint32> source((size_t)kW * kH);
  for (size_t i = 0; i < source.size(); i++) source[i] = 0x00100000u + (uint32)i;
  struct Case {
    const char* what;
    QVRect marked, copied;
  };
  const Case cases[] = {
      {"the whole picture", {0, 0, kW - 1, kH - 1}, {0, 0, kW - 1, kH - 1}},
      {"a part cut to the picture", {300, 230, 400, 260}, {300, 230, kW - 1, kH - 1}},
  };
  for (const Case& c : cases) {
    memset(qv_bits, 0, (size_t)kW * kH * 4);
    qv_numur = 0;
    QV_UpdateDisplayPartial(c.marked.left, c.marked.top, c.marked.right, c.marked.bottom,
                            source.data());
    std::vector<uint32> pixels;
    target<uint32>(pixels, kW, kH + QV_MENU_ROWS, 4, 1, 0u);
    ASSERT_EQ(0, QV_Draw());
    const uint32* picture = (const uint32*)qv_bits;
    for (int32 y = 0; y < kH; y++)
      for (int32 x = 0; x < kW; x++) {
        const bool inside =
            x >= c.copied.left && x <= c.copied.right && y >= c.copied.top && y <= c.copied.bottom;
        const uint32 want = inside ? source[(size_t)y * kW + x] : 0u;
        ASSERT_EQ(want, picture[(size_t)y * kW + x]) << c.what << ", picture at " << x << "," << y;
        ASSERT_EQ(want, pixels[(size_t)(y + QV_MENU_ROWS) * kW + x])
            << c.what << ", shown at " << x << "," << y;
      }
  }
}

TEST_F(Display, TheGameMayHandOverItsOwnPictureBuffer) {
  uint8* const first = qv_bits;
  QV_SetFrameBuffer(nullptr);
  QV_SetFrameBuffer(first);
  EXPECT_EQ(first, qv_bits) << "null or the same buffer changes nothing";
  uint8* mine = (uint8*)malloc(kW * kH);
  memset(mine, 9, kW * kH);
  QV_SetFrameBuffer(mine);
  EXPECT_EQ(mine, qv_bits);
  QV_UpdateDisplay(nullptr);
  std::vector<uint32> pixels;
  target(pixels, kW, kH + QV_MENU_ROWS, 4, 1, 0u);
  ASSERT_EQ(0, QV_Draw());
  EXPECT_EQ(QV_palette[9], pixels[(size_t)(QV_MENU_ROWS + 100) * kW + 100]);
}

// 8-bit picture into 32-bit pixels equals the palette-mapped picture, at
// both magnifications, below the 19 menu rows of a direct window.
TEST_F(Display, ThirtyTwoBitTargetsShowThePaletteMappedPicture) {
  for (int32 mag : {1, 2}) {
    std::vector<uint32> pixels;
    const int32 rows = kH * mag + QV_MENU_ROWS;
    target<uint32>(pixels, kW * mag, rows, 4, mag, 0xDEADBEEF);
    QV_UpdateDisplay(nullptr);
    ASSERT_EQ(0, QV_Draw());
    EXPECT_EQ(0, qv_numur) << "a pass empties the list";
    for (int32 y = 0; y < QV_MENU_ROWS; y++)
      for (int32 x = 0; x < kW * mag; x++)
        ASSERT_EQ(0xDEADBEEFu, pixels[y * kW * mag + x]) << "menu row " << y;
    for (int32 y = 0; y < kH * mag; y++)
      for (int32 x = 0; x < kW * mag; x++)
        ASSERT_EQ(QV_palette[pictureAt(x / mag, y / mag)],
                  pixels[(y + QV_MENU_ROWS) * kW * mag + x])
            << "mag " << mag << " at " << x << "," << y;
  }
}

TEST_F(Display, OnlyTheClipListIsWritten) {
  std::vector<uint32> pixels;
  const int32 width = 2 * kW, height = 2 * kH + QV_MENU_ROWS;
  target<uint32>(pixels, width, height, 4, 2, 0);
  qv_numclip = 2;
  qv_clip[0] = QVRect{0, 0, 100, 49};       // a visible corner ending on an even column
  qv_clip[1] = QVRect{301, 200, 640, 230};  // a strip starting on an odd column
  QV_UpdateDisplayPartial(0, 0, kW - 1, kH - 1, nullptr);
  QV_UpdateDisplayPartial(200, 100, 215, 115, nullptr);
  ASSERT_EQ(0, QV_Draw());
  for (int32 y = 0; y < 2 * kH; y++)
    for (int32 x = 0; x < width; x++) {
      bool visible = (x <= 100 && y <= 49) || (x >= 301 && y >= 200 && y <= 230);
      uint32 want = visible ? QV_palette[pictureAt(x / 2, y / 2)] : 0;
      ASSERT_EQ(want, pixels[(y + QV_MENU_ROWS) * width + x]) << x << "," << y;
    }
}

TEST_F(Display, EachDepthClassConvertsThroughItsTable) {
  struct Case {
    int32 depthClass;
    std::function<uint32(uint8)> expected;
  };
  const Case cases[] = {
      {1, [](uint8 v) { return (uint32)QV_colLUT[v]; }},
      {2, [](uint8 v) { return (uint32)QV_pal15[v]; }},
      {3, [](uint8 v) { return (uint32)QV_pal16[v]; }},
      {5, [](uint8 v) { return (uint32)v; }},
  };
  qv_winmode = QV_MODE_BITMAP;
  for (const Case& c : cases) {
    for (int32 mag : {1, 2}) {
      std::vector<uint16> wide;
      std::vector<uint8> narrow;
      if (c.depthClass == 2 || c.depthClass == 3)
        target<uint16>(wide, kW * mag, kH * mag, c.depthClass, mag, 0);
      else
        target<uint8>(narrow, kW * mag, kH * mag, c.depthClass, mag, 0);
      // Full screen with the game's palette doubles whole groups of 4.
      qv_fullscreen = c.depthClass == 5;
      QV_UpdateDisplayPartial(7, 7, 38, 30, nullptr);
      ASSERT_EQ(0, QV_Draw());
      const int32 left = (c.depthClass == 5 && mag == 2) ? 4 : 7;
      const int32 right = (c.depthClass == 5 && mag == 2) ? 39 : 38;
      for (int32 y = 0; y < kH * mag; y++)
        for (int32 x = 0; x < kW * mag; x++) {
          bool inside = x / mag >= left && x / mag <= right && y / mag >= 7 && y / mag <= 30;
          uint32 got = wide.empty() ? narrow[y * kW * mag + x] : wide[y * kW * mag + x];
          ASSERT_EQ(inside ? c.expected(pictureAt(x / mag, y / mag)) : 0u, got)
              << "class " << c.depthClass << " mag " << mag << " at " << x << "," << y;
        }
    }
  }
}

// A rectangle marked past the picture is drawn up to the picture's edges
// and no further: a column and a row beyond the target keep their mark.
TEST_F(Display, RectanglesPastThePictureStopAtItsEdges) {
  struct Case {
    int32 depthClass, mag;
  };
  const Case cases[] = {{4, 1}, {4, 2}, {5, 2}};
  qv_winmode = QV_MODE_BITMAP;
  // The picture with a row after it that a pass must not read.
  uint8* picture = (uint8*)malloc((size_t)kW * (kH + 1));
  memcpy(picture, qv_bits, (size_t)kW * kH);
  memset(picture + (size_t)kW * kH, 0x11, kW);
  QV_SetFrameBuffer(picture);
  for (const Case& c : cases) {
    const int32 width = kW * c.mag, height = kH * c.mag;
    qv_fullscreen = c.depthClass == 5;
    if (c.depthClass == 5) {
      std::vector<uint8> pixels;
      target<uint8>(pixels, width + 1, height + 2, 5, c.mag, 0x5A);
      QV_UpdateDisplayPartial(300, 200, 400, 300, nullptr);
      QV_UpdateDisplayPartial(400, 0, 500, 10, nullptr);  // wholly right of it
      ASSERT_EQ(0, QV_Draw());
      for (int32 y = 0; y < height + 2; y++)
        for (int32 x = 0; x < width + 1; x++) {
          if (x < width && y < height) continue;
          ASSERT_EQ(0x5A, pixels[(size_t)y * (width + 1) + x]) << "class 5 at " << x << "," << y;
        }
    } else {
      std::vector<uint32> pixels;
      target<uint32>(pixels, width + 1, height + 1, 4, c.mag, 0xABABABABu);
      QV_UpdateDisplayPartial(300, 200, 400, 300, nullptr);
      ASSERT_EQ(0, QV_Draw());
      for (int32 y = 0; y < height + 1; y++)
        for (int32 x = 0; x < width + 1; x++) {
          if (x < width && y < height) continue;
          ASSERT_EQ(0xABABABABu, pixels[(size_t)y * (width + 1) + x])
              << "mag " << c.mag << " at " << x << "," << y;
        }
    }
  }
  qv_fullscreen = false;
}

TEST_F(Display, PassesWaitForATargetAndAFullScreenChange) {
  QV_UpdateDisplayPartial(0, 0, 15, 15, nullptr);
  qv_buffer = nullptr;
  EXPECT_EQ(-1, QV_Draw());
  EXPECT_EQ(1, qv_numur) << "kept without a target";
  std::vector<uint32> pixels;
  target<uint32>(pixels, kW, kH + QV_MENU_ROWS, 4, 1, 0);
  qv_changing = true;
  EXPECT_EQ(0, QV_Draw());
  EXPECT_EQ(1, qv_numur) << "kept during a full-screen change";
  qv_changing = false;
  qv_mag = 3;
  EXPECT_EQ(0, QV_Draw());
  EXPECT_EQ(1, qv_numur) << "kept at an unknown magnification";
  qv_mag = 1;
  EXPECT_EQ(0, QV_Draw());
  EXPECT_EQ(0, qv_numur);
}

TEST_F(Display, TheDoublingVariantsAgree) {
  std::vector<uint8> source(4 * 37);
  for (size_t i = 0; i < source.size(); i++) source[i] = (uint8)(i * 11);
  std::vector<uint8> plain(8 * 37, 0), unpacked(8 * 37, 1);
  QV_Draw_Double8P_noMMX(source.data(), plain.data(), 37);
  QV_Draw_Double8P_MMX(source.data(), unpacked.data(), 37);
  EXPECT_EQ(plain, unpacked);
  for (size_t i = 0; i < plain.size(); i++) ASSERT_EQ(source[i / 2], plain[i]);
}

TEST_F(Display, CapturesAreNumberedPicturesInThePaletteColours) {
  REQUIRE_TOOL(testsupport::imageMagick(), "imagemagick");
  TempDir dir;
  char* old = getcwd(nullptr, 0);
  ASSERT_EQ(0, chdir(dir.path().c_str()));
  qv_capnum = 0;
  ASSERT_TRUE(QV_WriteCapture());
  ASSERT_TRUE(QV_WriteCapture());
  EXPECT_EQ(0, chdir(old));
  EXPECT_EQ(2, qv_capnum);
  EXPECT_FALSE(testsupport::readFile(dir.file("Capture001.ppm")).empty());
  // ImageMagick decodes the capture; its pixels are the palette's colours.
  ASSERT_EQ(0, testsupport::run(shellQuote(testsupport::imageMagick()) + " " +
                                shellQuote(dir.file("Capture000.ppm")) +
                                " -depth 8 ppm:" + shellQuote(dir.file("decoded.ppm"))));
  testsupport::Image image;
  ASSERT_TRUE(testsupport::readPnm(dir.file("decoded.ppm"), image));
  ASSERT_EQ(kW, image.width);
  ASSERT_EQ(kH, image.height);
  for (int32 y = 0; y < kH; y++)
    for (int32 x = 0; x < kW; x++) ASSERT_EQ(QV_palette[pictureAt(x, y)], image.at(x, y));
  // In capture mode each palette change writes the next one; out of it,
  // none.
  ASSERT_EQ(0, chdir(dir.path().c_str()));
  uint8 rgb[768];
  for (int i = 0; i < 768; i++) rgb[i] = (uint8)(i * 5);
  for (int32 capture : {1, 1, 0}) {
    qv_capture = capture;
    qv_numur = 0;  // nothing left for a display thread to draw
    QV_SetPalette(rgb);
  }
  qv_capture = 0;
  qv_numur = 0;
  EXPECT_EQ(0, chdir(old));
  free(old);
  EXPECT_EQ(4, qv_capnum);
  EXPECT_EQ(15u + 3u * kW * kH, testsupport::readFile(dir.file("Capture003.ppm")).size())
      << "the header and three bytes a pixel";
  EXPECT_TRUE(testsupport::readFile(dir.file("Capture004.ppm")).empty());
}

// Stopping the thread quits "Write ben" for the rest of the process, as the
// game does only when it ends: this runs in a child of its own, so the
// other tests may come after it, or run again.
TEST_F(Display, TheDisplayThreadDrawsWhatWasMarked) {
  std::vector<uint32> pixels;
  target<uint32>(pixels, kW, kH + QV_MENU_ROWS, 4, 1, 0);
  qv_stopDis = 1;
  enum { kDrawn = 0, kNotDrawn, kStillRunning, kBenStillTaken };
  const int result = testsupport::runInChildWithin(30, [&] {
    QV_StartDisplayTask();
    QV_UpdateDisplayPartial(32, 32, 47, 47, nullptr);
    QV_WaitForUpdate();
    if (QV_palette[pictureAt(40, 40)] != pixels[(40 + QV_MENU_ROWS) * kW + 40]) return kNotDrawn;
    QV_StopDisplayTask();
    if (qv_stopDis != -1) return kStillRunning;
    return QV_AcquireWben() ? kBenStillTaken : kDrawn;
  });
  EXPECT_EQ(result, kDrawn) << kNotDrawn << ": the marked block was not drawn; " << kStillRunning
                            << ": the stop left the thread's flag set; " << kBenStillTaken
                            << ": \"Write ben\" could still be taken after the stop; "
                            << testsupport::kChildHung << ": the child hung";
}

}  // namespace
