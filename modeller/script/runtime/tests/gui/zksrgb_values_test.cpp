// Colours and rasters as scripts see them: component getters and setters at
// and past their bounds, the transparent colour, blending; rasters refused
// for bad sizes, pixels outside, parts reaching outside, files by suffix
// (ImageMagick reads what a script saved), a file too large released, and
// rasters left to the machine.
#include <gtest/gtest.h>
#include <math.h>

#include <algorithm>
#include <string>

#include "peer.h"
#include "porttest.h"
#include "tempdir.h"
#include "zksgrobj.h"
#include "zksrgb.h"
#include "zkmem.h"
#include "zksguitest.h"
#include "zksrst.h"

namespace {

using testsupport::TempDir;

// Turns a float result into the table's integer column, so floats are compared as whole words and
// not within a tolerance. An expected value must therefore be worked out with the same rounding,
// as in (float)(0x33 / 255.0): divided in double, then narrowed.
int32_t word(float f) { return zksToWord(f); }

// Every getter and setter runs while the table is being filled, with a null machine, so these
// functions have to work without one. Floats scale by 255 and truncate: 0.5 gives 127.5, so 0x7F,
// and 0.999 gives 254.7, so 0xFE. Transparent is the single value -1, and alpha runs the opposite
// way to opacity: 255 is transparent, and 128 is the first value that makes a colour so. The blend
// factor is the first colour's share: at 0.25 red keeps 63 (0x3F) and blue 191 (0xBF).
TEST(ScriptColours, ComponentsFollowTheirRules) {
  scriptMachineDef *m = nullptr;
  struct {
    const char *what;
    int32_t got, expected;
  } cases[] = {
      {"red 300 clamps, others kept", zksRgbColorSetRedInt(m, 0x123456, 300), 0xFF3456},
      {"red -5 gives 0", zksRgbColorSetRedInt(m, 0x123456, -5), 0x003456},
      {"red 255 is kept", zksRgbColorSetRedInt(m, 0x123456, 255), 0xFF3456},
      {"red 256 clamps", zksRgbColorSetRedInt(m, 0x123456, 256), 0xFF3456},
      {"green 0x77", zksRgbColorSetGreenInt(m, 0x123456, 0x77), 0x127756},
      {"red 0.5", zksRgbColorSetRedFloat(m, 0x123456, 0.5f), 0x7F3456},
      {"a new colour is black", zksNewRgbColor(m), 0},
      {"setting on transparent gives black", zksRgbColorSetRedInt(m, -1, 77), 0},
      {"set clears the top byte", zksRgbColorSetBlueInt(m, 0x7F123456, 1), 0x123401},
      {"green 0.5 truncates", zksRgbColorSetGreenFloat(m, 0, 0.5f), 0x007F00},
      {"green 2.0 clamps", zksRgbColorSetGreenFloat(m, 0, 2.0f), 0x00FF00},
      {"green 0.999 gives 254", zksRgbColorSetGreenFloat(m, 0, 0.999f), 0x00FE00},
      {"blue of NaN gives 0", zksRgbColorSetBlueFloat(m, 0xFF, std::nanf("")), 0},
      {"get red of transparent", zksRgbColorRedInt(m, -1), 0},
      {"get red", zksRgbColorRedInt(m, 0x123456), 0x12},
      {"get green", zksRgbColorGreenInt(m, 0x123456), 0x34},
      {"get blue", zksRgbColorBlueInt(m, 0x123456), 0x56},
      {"red float", word(zksRgbColorRedFloat(m, 0x336699)), word((float)(0x33 / 255.0))},
      {"green float", word(zksRgbColorGreenFloat(m, 0x336699)), word((float)(0x66 / 255.0))},
      {"blue float of blue", word(zksRgbColorBlueFloat(m, 0x0000FF)), word(1.0f)},
      {"blue float of green", word(zksRgbColorBlueFloat(m, 0x00FF00)), word(0.0f)},
      {"alpha of transparent", zksRgbColorAlphaInt(m, -1), 255},
      {"alpha of white", zksRgbColorAlphaInt(m, 0xFFFFFF), 0},
      {"alpha float of transparent is 1.0", word(zksRgbColorAlphaFloat(m, -1)), word(1.0f)},
      {"set alpha 200 is transparent", zksRgbColorSetAlphaInt(m, 0x123456, 200), -1},
      {"set alpha 10 keeps", zksRgbColorSetAlphaInt(m, 0x123456, 10), 0x123456},
      {"set alpha 127 keeps", zksRgbColorSetAlphaInt(m, 0x123456, 127), 0x123456},
      {"set alpha 128 is transparent", zksRgbColorSetAlphaInt(m, 0x123456, 128), -1},
      {"set alpha 0.6 is transparent", zksRgbColorSetAlphaFloat(m, 0x123456, 0.6f), -1},
      {"set alpha 0.5 keeps", zksRgbColorSetAlphaFloat(m, 0x123456, 0.5f), 0x123456},
      {"blend red and blue at 0.25", zksRgbColorBlend(m, 0xFF0000, 0x0000FF, 0.25f), 0x3F00BF},
      {"blend reads transparent as white", zksRgbColorBlend(m, -1, 0, 0.5f), 0x7F7F7F},
      {"blend beyond 1 clamps", zksRgbColorBlend(m, 0xFF0000, 0xFF, 2.0f), 0xFF0000},
      {"blend of a colour with itself", zksRgbColorBlend(m, 0x123456, 0x123456, 0.5f), 0x123456},
      {"blend all of white", zksRgbColorBlend(m, 0xFFFFFF, 0, 1.0f), 0xFFFFFF},
      {"blend none of white", zksRgbColorBlend(m, 0, 0xFFFFFF, 0.0f), 0xFFFFFF},
  };
  // EXPECT rather than ASSERT, so one wrong row doesn't hide the rows after it.
  for (const auto &c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
}

// Gives each test a machine and a directory of its own. TearDown runs before the members are
// destroyed, so the machine is freed while the directory object still exists.
class ScriptRasters : public ::testing::Test {
 protected:
  scriptMachineDef *m = zkScriptNewMachine(0);
  TempDir dir;
  void TearDown() override { zkScriptFreeMachine(m); }
  // The raster calls take file names as script string handles, so a path has to be made a string
  // of this machine first.
  uint32_t str(const std::string &s) { return zksStrNewFromStr(m, s.c_str()); }
};

TEST_F(ScriptRasters, BadSizesAreRefused) {
  // The limit is on the product: 8193 x 8193 is 67,125,249 pixels, just over 8192 x 8192 =
  // 67,108,864. The last two pairs would slip past a check done in 32 bits: 65536 x 65536 wraps to
  // 0, and 2^30 x 2 is one more than INT32_MAX.
  const int32_t sizes[][2] = {{0, 5}, {5, 0}, {-3, 4}, {8193, 8193}, {65536, 65536}, {1 << 30, 2}};
  for (const auto &s : sizes) {
    EXPECT_EQ(zksRasterNew(m, s[0], s[1], 0), 0u) << s[0] << " x " << s[1];
  }
  uint32_t one = zksRasterNew(m, 1, 1, 0x10);
  EXPECT_EQ(zksRasterWidth(m, one), 1) << "one pixel is the smallest";
  uint32_t r = zksRasterNew(m, 8192, 8192, 0x10);
  // Must stop the test on failure: scaling or cutting a null raster gives 0 as well, so the
  // refusals below would pass without testing the sizes.
  ASSERT_NE(r, 0u) << "64 Mpixel is the largest";
  EXPECT_EQ(zksRasterScale(m, r, 8193, 8192), 0u);
  EXPECT_EQ(zksRasterScale(m, r, 0, 3), 0u);
  EXPECT_EQ(zksRasterSub(m, r, 0, 0, -1, 4), 0u);
  zksRasterFree(m, r);
}

TEST_F(ScriptRasters, PixelsOutsideAreNeitherReadNorWritten) {
  uint32_t r = zksRasterNew(m, 4, 3, 0x112233);
  zksRasterSetPixel(m, r, 3, 2, 0xABCDEF);
  zksRasterSetPixel(m, r, 0, 0, 0x445566);
  // In a 4 x 3 raster the last pixel is (3, 2). Each pair breaks one bound; with rows stored one
  // after another, (4, 0) would land on (0, 1) if only the total offset were checked, and
  // INT32_MAX would overflow such an offset.
  const int32_t outside[][2] = {{4, 0}, {0, 3}, {-1, 0}, {0, -1}, {INT32_MAX, 1}};
  for (const auto &p : outside) {
    zksRasterSetPixel(m, r, p[0], p[1], 0x999999);
    EXPECT_EQ(zksRasterGetPixel(m, r, p[0], p[1]), 0) << p[0] << "," << p[1];
  }
  zksRasterSetPixel(m, 0, 0, 0, 0x999999);
  EXPECT_EQ(zksRasterWidth(m, r), 4);
  EXPECT_EQ(zksRasterHeight(m, r), 3);
  // Reads the whole raster back, so a stray write of 0x999999 that landed on some other pixel
  // shows up here.
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < 4; x++)
      EXPECT_EQ(zksRasterGetPixel(m, r, x, y), x == 3 && y == 2   ? 0xABCDEF
                                               : x == 0 && y == 0 ? 0x445566
                                                                  : 0x112233)
          << x << "," << y;
  EXPECT_EQ(zksRasterGetPixel(m, 0, 0, 0), 0);
  EXPECT_EQ(zksRasterWidth(m, 0), 0);
  EXPECT_EQ(zksRasterHeight(m, 0), 0);
  EXPECT_EQ(zksRasterDup(m, 0), 0u);
  EXPECT_EQ(zksRasterSub(m, 0, 0, 0, 1, 1), 0u);
  EXPECT_EQ(zksRasterScale(m, 0, 2, 2), 0u);

  // Scaled, a raster keeps its colour; a part of one pixel is a raster.
  uint32_t big = zksRasterScale(m, zksRasterNew(m, 2, 2, 0x0000FF), 4, 6);
  // A refused scale would give handle 0, whose width is 0, so this also proves that the raster was
  // made.
  EXPECT_EQ(zksRasterWidth(m, big), 4);
  EXPECT_EQ(zksRasterHeight(m, big), 6);
  EXPECT_EQ(zksRasterGetPixel(m, big, 3, 5), 0x0000FF);
  uint32_t pixel = zksRasterSub(m, r, 3, 2, 1, 1);
  EXPECT_EQ(zksRasterWidth(m, pixel), 1);
  EXPECT_EQ(zksRasterGetPixel(m, pixel, 0, 0), 0xABCDEF);
  EXPECT_EQ(zksRasterSub(m, r, 0, 0, 0, 1), 0u);
  EXPECT_EQ(zksRasterSub(m, r, 0, 0, 1, 0), 0u);

  // A part reaching out is cut to the raster; one wholly outside is null.
  uint32_t part = zksRasterSub(m, r, 2, 1, 10, 10);
  // From (2, 1) there remain 4 - 2 = 2 columns and 3 - 1 = 2 rows. The part's (1, 1) is then the
  // source's (3, 2), the pixel set to 0xABCDEF.
  EXPECT_EQ(zksRasterWidth(m, part), 2);
  EXPECT_EQ(zksRasterHeight(m, part), 2);
  EXPECT_EQ(zksRasterGetPixel(m, part, 1, 1), 0xABCDEF);
  // Column 4 is the first past the edge, and a part from -5 of length 3 ends before 0, so neither
  // overlaps the raster.
  EXPECT_EQ(zksRasterSub(m, r, 4, 0, 2, 2), 0u);
  EXPECT_EQ(zksRasterSub(m, r, -5, -5, 3, 3), 0u);
}

TEST_F(ScriptRasters, FreedAndForeignRastersAreLeftAlone) {
  uint32_t r = zksRasterNew(m, 2, 2, 0);
  zksRasterFree(m, r);
  EXPECT_EQ(zksRaster(m, r), nullptr) << "the handle goes stale";
  zksRasterFree(m, r);  // twice: nothing

  // A raster a host library hands out under the same type is not the
  // script's to free.
  rasterDef *owned = newRaster(3, 3, 7);
  uint32_t foreign = zksHostHandle(m, owned, RM_KIND_ZKG_RASTER);
  zksRasterFree(m, foreign);
  EXPECT_EQ(zksRaster(m, foreign), owned);
  EXPECT_EQ(zksRasterGetPixel(m, foreign, 2, 2), 7);
  // The machine has to drop its handle before the raster goes, or the handle would still lead to
  // freed memory. The test made the raster, so the test frees it.
  zksForgetHost(m, owned);
  freeRaster(owned);

  // Rasters the script keeps are freed with the machine (the tracked
  // allocator and the sanitizers see the rest).
  zksRasterNew(m, 16, 16, 0);
  zksRasterDup(m, zksRasterNew(m, 5, 5, 0));
}

TEST_F(ScriptRasters, FilesGoByTheirSuffix) {
  REQUIRE_TOOL("identify", "imagemagick");
  // The one red pixel sits in the far corner of a green, non-square raster, so a flipped image,
  // swapped sides or exchanged colour channels would all be noticed.
  uint32_t r = zksRasterNew(m, 6, 4, 0x00FF00);
  zksRasterSetPixel(m, r, 5, 3, 0xFF0000);
  std::string bmp = dir.file("r.bmp");
  ASSERT_TRUE(zksRasterSave(m, r, str(bmp)));
  std::string out = testsupport::runOutput("identify -format '%w %h %[pixel:p{5,3}]' " + testsupport::shellQuote(bmp));
  EXPECT_NE(out.find("6 4"), std::string::npos) << out;
  EXPECT_NE(out.find("(255,0,0)"), std::string::npos) << out;
  uint32_t back = zksRasterLoad(m, str(bmp));
  EXPECT_EQ(zksRasterGetPixel(m, back, 5, 3), 0xFF0000);
  EXPECT_EQ(zksRasterGetPixel(m, back, 0, 0), 0x00FF00);

  EXPECT_EQ(zksRasterLoad(m, str(dir.file("r.xyz"))), 0u) << "no reader knows the suffix";
  EXPECT_EQ(zksRasterLoad(m, str(dir.file("missing.bmp"))), 0u);
  EXPECT_EQ(zksRasterLoad(m, 0), 0u);
  EXPECT_FALSE(zksRasterSave(m, r, str(dir.file("r.xyz"))));
  EXPECT_FALSE(zksRasterSave(m, r, 0));
  EXPECT_FALSE(zksRasterSave(m, 0, str(bmp)));
}

// A file of 8193 x 8193 pixels, past the 64M a script may have: the raster
// read is refused and released. Run-length coded, the file stays small.
TEST_F(ScriptRasters, AnImageFileTooLargeForScriptsIsRefusedAndReleased) {
  const int side = 8193;
  std::string big = dir.file("big.tga");
  unsigned char header[18] = {0, 0, 10};  // run-length coded true colour
  // Width and height are stored low byte first: 8193 is 0x2001, so 0x01 and then 0x20.
  header[12] = header[14] = side & 0xff;
  header[13] = header[15] = side >> 8;
  header[16] = 16;  // bits per pixel
  std::string bytes((const char *)header, sizeof header);
  // Each packet is three bytes: a count byte with the top bit set and the run length less one,
  // then one 16-bit pixel. A full run of 128 gives 0xFF; the 67,125,249 pixels leave a final run
  // of 1, which gives 0x80. That makes 524,417 packets, about 1.5 MB.
  for (int64_t left = (int64_t)side * side; left > 0; left -= 128)
    bytes += std::string{(char)(0x80 | (int)(std::min<int64_t>(left, 128) - 1)), 0x1f, 0x00};
  ASSERT_TRUE(testsupport::writeFile(big, bytes));
  std::string left = zksguitest::libraryBlocksLeft(
      [&] {
        // A machine made and freed inside the measured body, so what the report still lists was
        // left behind by the load and not held by the fixture's machine.
        scriptMachineDef *own = zkScriptNewMachine(0);
        EXPECT_EQ(zksRasterLoad(own, zksStrNewFromStr(own, big.c_str())), 0u);
        zkScriptFreeMachine(own);
      },
      "/tga.cpp;");
  // A missing report fails here too, since the helper then returns a "no report" text instead of
  // an empty one.
  EXPECT_EQ(left, "");
}

TEST(ScriptColourTexts, TheDebuggerShowsComponentsAndSizes) {
  scriptMachineDef *m = zkScriptNewMachine(0);
  uint32_t r = zksRasterNew(m, 3, 2, 0);
  struct {
    char *text;
    const char *expected;
  } cases[] = {
      {zksRgbColorDisplay(m, "c", 0x102030), "c = (16, 32, 48)"},
      {zksRasterDisplay(m, "r", (int)r), "r\n  width = 3\n  height = 2"},
      {zksRasterDisplay(m, "r", 0), "r = NULL"},
  };
  for (auto &c : cases) {
    EXPECT_STREQ(c.text, c.expected);
    // The display functions hand over an allocated text, which the caller releases with gFree.
    gFree(c.text);
  }
  zkScriptFreeMachine(m);
}

}  // namespace
