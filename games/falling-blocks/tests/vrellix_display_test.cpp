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
  QVR_And(&a, 40, 0, 60, 100);
  EXPECT_FALSE(QVR_IsValid(a.left, a.top, a.right, a.bottom)) << "disjoint: left past right";
  EXPECT_TRUE(QVR_IsValid(5, 5, 5, 5)) << "a single pixel";
  struct Case {
    QVRect inner;
    bool contained;
  } const cases[] = {
      {{1, 2, 30, 40}, true},  {{5, 5, 6, 6}, true},    {{0, 2, 30, 40}, false},
      {{1, 2, 31, 40}, false}, {{1, 1, 30, 40}, false}, {{1, 2, 30, 41}, false},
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

  int stranger = 0;
  EXPECT_EQ(QV_ReAlloc(&stranger, 8), &stranger);
  QV_Free(&stranger);
  EXPECT_EQ(mlist.size(), before + 1);

  QV_Free(grown);
  EXPECT_EQ(mlist.size(), before);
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
  qv_numur = 0;
  QV_UpdateDisplayPartialCached(1, 2, 3, 4);
  QV_UpdateDisplayPartialCached(1, 2, 3, 4);
  EXPECT_EQ(0, qv_numur);
  QV_SyncCachedPartials();
  EXPECT_EQ((std::vector<QVRect>{{1, 2, 3, 4}, {1, 2, 3, 4}}), dirty());
  EXPECT_EQ(0, qv_numcur);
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
  qv_clip[0] = QVRect{0, 0, 99, 49};        // a visible corner
  qv_clip[1] = QVRect{301, 200, 640, 230};  // a strip starting on an odd column
  QV_UpdateDisplayPartial(0, 0, kW - 1, kH - 1, nullptr);
  QV_UpdateDisplayPartial(200, 100, 215, 115, nullptr);
  ASSERT_EQ(0, QV_Draw());
  for (int32 y = 0; y < 2 * kH; y++)
    for (int32 x = 0; x < width; x++) {
      bool visible = (x <= 99 && y <= 49) || (x >= 301 && y >= 200 && y <= 230);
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
      QV_UpdateDisplayPartial(5, 7, 38, 30, nullptr);
      ASSERT_EQ(0, QV_Draw());
      const int32 left = (c.depthClass == 5 && mag == 2) ? 4 : 5;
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
  free(old);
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
