// TGA files: every type we read, made by ImageMagick and netpbm in both row
// orders and read as those programs decode them; our files read back by
// tgatoppm; hand-made colour maps and 16-bit colours; damaged files refused.
#include "tga.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "memreport.h"
#include "peer.h"
#include "pnm.h"
#include "raster_image.h"
#include "raster.h"
#include "tempdir.h"
#include "zkmem.h"

using testsupport::Image;
using testsupport::TempDir;

namespace {

// Overwrites two bytes already in s, low byte first, so s must reach at least to at + 1. A map
// length of 300 (0x012C) becomes 0x2C, 0x01.
void put16(std::string &s, size_t at, int v) {
  s[at] = char(v & 255);
  s[at + 1] = char(v >> 8 & 255);
}

// An 18-byte header.
std::string header(int type, int width, int height, int depth, int descriptor, int mapType = 0, int mapFirst = 0,
                   int mapLength = 0, int mapBits = 0) {
  // Bytes no argument sets stay zero: byte 0, the length of the identification, which two cases
  // below set by hand, and bytes 8 to 11, the picture's origin.
  std::string h(18, '\0');
  h[1] = char(mapType);
  h[2] = char(type);
  put16(h, 3, mapFirst);
  put16(h, 5, mapLength);
  h[7] = char(mapBits);
  put16(h, 12, width);
  put16(h, 14, height);
  h[16] = char(depth);
  // 0x20 says that the first stored row is the top one; 0 says that it is the bottom one.
  h[17] = char(descriptor);
  return h;
}

// Builds file contents byte by byte, because a string literal taken as a C string would end at its
// first zero. Each value is cut to its low eight bits.
std::string bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += char(v);
  return s;
}

}  // namespace

// Two comparisons: our reading must equal the peer's decoding of the same file in every case, and
// for netpbm's files also the picture the file was made from. The files are made first, then
// decoded, and only then read by us.
TEST(Tga, ReadsPeerFilesAsThePeerDecodesThem) {
  REQUIRE_TOOL("ppmtotga", "netpbm");
  REQUIRE_TOOL(testsupport::imageMagick(), "imagemagick");
  TempDir dir;
  const std::string full = dir.file("full.ppm"), few = dir.file("few.ppm");
  const Image fullSource = testsupport::makeTestImage(57, 31, 4), fewSource = posterized(57, 31, 9);
  ASSERT_TRUE(testsupport::writePpm(full, fullSource));
  ASSERT_TRUE(testsupport::writePpm(few, fewSource));
  ASSERT_TRUE(testsupport::palettePng(few, dir.file("few.png")));
  struct Case {
    const char *name;
    bool fewColours;
    bool netpbm;          // made by ppmtotga and decoded by tgatoppm, else both by ImageMagick
    const char *options;  // ppmtotga's or ImageMagick's
  };
  const Case cases[] = {
      {"type 9, bottom-up (ppmtotga -cmap)", true, true, "-cmap"},
      {"type 1, bottom-up (ppmtotga -cmap -norle)", true, true, "-cmap -norle"},
      {"type 10, bottom-up (ppmtotga -rgb)", false, true, "-rgb"},
      {"type 2, bottom-up (ppmtotga -rgb -norle)", false, true, "-rgb -norle"},
      {"type 2, bottom-up (convert)", false, false, ""},
      {"type 2, top-down (convert)", false, false, "-orient TopLeft"},
      {"type 10, top-down (convert)", false, false, "-compress RLE -orient TopLeft"},
      {"type 10, bottom-up (convert)", false, false, "-compress RLE"},
      {"type 1, top-down (convert)", true, false, "-type Palette -orient TopLeft"},
      {"type 9, top-down (convert)", true, false, "-type Palette -compress RLE -orient TopLeft"},
      {"type 2, top-down, right to left (convert)", false, false, "-orient TopRight"},
      {"type 2, bottom-up, right to left (convert)", false, false, "-orient BottomRight"},
  };
  const size_t count = sizeof cases / sizeof cases[0];
  // File names follow from the case's index alone, so the last loop finds what the first one, or
  // the ImageMagick jobs it queued, put there.
  auto tga = [&](size_t i) { return dir.file("case" + std::to_string(i) + ".tga"); };
  auto peer = [&](size_t i) { return dir.file("peer" + std::to_string(i) + ".ppm"); };

  // ImageMagick makes its files in one process, the picture of few colours
  // read with its palette, and decodes them in another.
  std::vector<testsupport::MagickJob> making, decoding;
  std::vector<Image> expected(count);
  for (size_t i = 0; i < count; i++) {
    const Case &c = cases[i];
    const std::string in = c.fewColours ? few : full;
    if (c.netpbm) {
      ASSERT_EQ(
          testsupport::run(std::string("ppmtotga ") + c.options + " " + q(in) + " > " + q(tga(i)) + " 2>/dev/null"), 0)
          << c.name;
      // Netpbm's expected pictures are filled in here; those of ImageMagick stay empty until its
      // jobs have run, and are loaded in the last loop.
      expected[i] = peerDecode("tgatoppm " + q(tga(i)), peer(i));
    } else {
      making.push_back({{c.fewColours ? dir.file("few.png") : in}, c.options, tga(i)});
      // The peer turns the picture upright by the orientation in the header, so the comparison is
      // of pictures as displayed and not of rows as stored. The ppm: prefix sets the output
      // format, and depth 8 gives one byte per sample.
      decoding.push_back({{tga(i)}, "-auto-orient -depth 8", "ppm:" + peer(i)});
    }
  }
  // The order matters: the decoding jobs read the files that the making jobs write.
  ASSERT_EQ(testsupport::magickConvertAll(making), 0);
  ASSERT_EQ(testsupport::magickConvertAll(decoding), 0);

  for (size_t i = 0; i < count; i++) {
    const Case &c = cases[i];
    SCOPED_TRACE(c.name);
    if (!c.netpbm) {
      ASSERT_TRUE(testsupport::readPnm(peer(i), expected[i]));
    }
    rasterDef *raster = readTgaFile(tga(i).c_str());
    ASSERT_NE(raster, nullptr);
    EXPECT_EQ(testsupport::maxChannelDifference(toImage(raster), expected[i]), 0);
    // ImageMagick stores its rows in the same order whatever orientation it
    // announces, so only netpbm's files show the source itself.
    if (c.netpbm) {
      EXPECT_EQ(testsupport::maxChannelDifference(toImage(raster), c.fewColours ? fewSource : fullSource), 0);
    }
    freeRaster(raster);
  }
}

TEST(Tga, OurFileIsReadByTgatoppmAndByUs) {
  REQUIRE_TOOL("tgatoppm", "netpbm");
  TempDir dir;
  const std::string path = dir.file("ours.tga");
  rasterDef *small = newRaster(2, 1, 0);
  small->pixels[0] = 0x123456;
  small->pixels[1] = 0xABCDEF;
  ASSERT_EQ(writeTgaFile(small, path.c_str()), 1);
  // The whole file is compared, so it must be 18 header bytes and 6 pixel bytes with nothing after
  // them. Colours are stored blue, green, red: 0x123456 becomes 56 34 12.
  EXPECT_EQ(testsupport::readFile(path), header(2, 2, 1, 24, 0x20) + bytes({0x56, 0x34, 0x12, 0xEF, 0xCD, 0xAB}));
  freeRaster(small);

  Image source = testsupport::makeTestImage(51, 27, 8);
  rasterDef *raster = fromImage(source);
  ASSERT_EQ(writeTgaFile(raster, path.c_str()), 1);
  freeRaster(raster);
  // The peer reads the file before we do, because a channel swap made alike in our writer and our
  // reader would cancel out in our own round trip.
  EXPECT_EQ(testsupport::maxChannelDifference(peerDecode("tgatoppm " + q(path), dir.file("p.ppm")), source), 0);
  rasterDef *back = readTgaFile(path.c_str());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(testsupport::maxChannelDifference(toImage(back), source), 0);
  freeRaster(back);
}

TEST(Tga, HandMadeFiles) {
  TempDir dir;
  std::string map300;  // 300 entries of 24 bits: entry i is 0x0000ii + 0x010000 * (i >> 8)
  // Red is nonzero only from entry 256 on, which shows whether the high byte of an index was used.
  // Index bytes 2B 01 mean 299, stored as 2B 00 01 and read as 0x01002B; with the bytes swapped it
  // would be 11009, outside the map and so black.
  for (int i = 0; i < 300; i++) map300 += bytes({i & 255, 0, i >> 8});
  struct Case {
    const char *name;
    std::string file;
    int width, height;
    std::vector<uint32_t> pixels;
  };
  // In types 9 and 10 a packet's first byte holds the pixel count less one in its low seven bits,
  // and its top bit marks a run. So 0x83 is a run of 4, which in a picture 3 wide goes on into the
  // second row, 0x01 is 2 raw pixels, and 0xFF is a run of 128, cut to the 2 pixels there are.
  // With a first map index of 10, index 11 means the second entry, and index 0 lies below the map
  // and gives black.
  const Case cases[] = {
      {"16-bit colours", header(2, 2, 1, 16, 0x20) + bytes({0xFF, 0x7F, 0x00, 0x7C}), 2, 1, {0xF8F8F8, 0xF80000}},
      {"15-bit colours, top bit ignored",
       header(2, 2, 1, 15, 0x20) + bytes({0x1F, 0x80, 0xE0, 0x03}),
       2,
       1,
       {0x0000F8, 0x00F800}},
      {"32-bit colours", header(2, 1, 1, 32, 0x20) + bytes({1, 2, 3, 4}), 1, 1, {0x030201}},
      {"bottom-up: first stored row at the bottom",
       header(2, 1, 2, 24, 0) + bytes({1, 1, 1, 2, 2, 2}),
       1,
       2,
       {0x020202, 0x010101}},
      {"top-down", header(2, 1, 2, 24, 0x20) + bytes({1, 1, 1, 2, 2, 2}), 1, 2, {0x010101, 0x020202}},
      {"identification bytes skipped",
       [] {
         std::string h = header(2, 1, 1, 24, 0x20);
         // The three bytes stand between header and pixels. Were they not skipped, the pixel would
         // be read from "abc" as 0x636261.
         h[0] = 3;
         return h + "abc" + bytes({9, 8, 7});
       }(),
       1,
       1,
       {0x070809}},
      {"16-bit indices are little-endian",
       header(1, 3, 1, 16, 0x20, 1, 0, 300, 24) + map300 + bytes({0x2B, 0x01, 0x05, 0x00, 0x00, 0x01}),
       3,
       1,
       {0x01002B, 0x000005, 0x010000}},
      {"indices outside the map are black",
       header(1, 2, 1, 8, 0x20, 1, 0, 2, 24) + bytes({9, 9, 9, 7, 7, 7}) + bytes({1, 200}),
       2,
       1,
       {0x070707, 0}},
      {"the map's first index",
       header(1, 3, 1, 8, 0x20, 1, 10, 2, 24) + bytes({9, 9, 9, 7, 7, 7}) + bytes({10, 11, 0}),
       3,
       1,
       {0x090909, 0x070707, 0}},
      {"16-bit map entries", header(1, 1, 1, 8, 0x20, 1, 0, 1, 16) + bytes({0x00, 0x7C, 0}), 1, 1, {0xF80000}},
      {"indices without a map are black", header(1, 2, 1, 8, 0x20) + bytes({0, 1}), 2, 1, {0, 0}},
      {"run and raw packets, across rows",
       header(10, 3, 2, 24, 0x20) + bytes({0x83, 1, 2, 3, 0x01, 4, 5, 6, 7, 8, 9}),
       3,
       2,
       {0x030201, 0x030201, 0x030201, 0x030201, 0x060504, 0x090807}},
      {"a run beyond the last pixel is cut",
       header(10, 2, 1, 24, 0x20) + bytes({0xFF, 1, 2, 3}),
       2,
       1,
       {0x030201, 0x030201}},
      {"a run beyond the last pixel after the first is cut",
       header(10, 2, 1, 24, 0x20) + bytes({0x00, 1, 2, 3, 0x81, 4, 5, 6}),
       2,
       1,
       {0x030201, 0x060504}},
      {"a raw packet beyond the last pixel is cut",
       header(10, 2, 1, 24, 0x20) + bytes({0x02, 1, 2, 3, 4, 5, 6, 7, 8, 9}),
       2,
       1,
       {0x030201, 0x060504}},
      {"colour-mapped runs",
       header(9, 3, 1, 8, 0x20, 1, 0, 2, 24) + bytes({9, 9, 9, 7, 7, 7}) + bytes({0x81, 1, 0x00, 0}),
       3,
       1,
       {0x070707, 0x070707, 0x090909}},
  };
  // Nothing is written beyond the raster's pixels.
  std::string report = trackedReportDuring([&] {
    // A failed ASSERT leaves only the enclosing lambda: the remaining cases are skipped, but the
    // report is still checked.
    for (const Case &c : cases) {
      SCOPED_TRACE(c.name);
      const std::string path = dir.file("hand.tga");
      ASSERT_TRUE(testsupport::writeFile(path, c.file));
      rasterDef *raster = readTgaFile(path.c_str());
      ASSERT_NE(raster, nullptr);
      EXPECT_EQ(raster->width, c.width);
      EXPECT_EQ(raster->height, c.height);
      EXPECT_EQ(toImage(raster).pixels, c.pixels);
      freeRaster(raster);
    }
  });
  EXPECT_EQ(report.find("change"), std::string::npos) << report;
}

TEST(Tga, StoredColoursOfEachSize) {
  struct {
    int bits;
    std::string stored;
    int color;
  } cases[] = {
      {16, bytes({0xFF, 0x7F}), 0xF8F8F8},  // 5-5-5, each level times 8
      {16, bytes({0x00, 0x7C}), 0xF80000},
      {16, bytes({0xFF, 0xFF}), 0xF8F8F8},  // the top bit is ignored
      {15, bytes({0x1F, 0x00}), 0x0000F8},  // stored as 16 bits
      {24, bytes({1, 2, 3}), 0x030201},     // blue, green, red
      {32, bytes({1, 2, 3, 4}), 0x030201},
      {8, bytes({0xFF}), 0},  // sizes of no colour are black
      {0, bytes({0xFF}), 0},
  };
  // Calls the colour conversion directly, without a file. In 5-5-5 the highest level is 31, and 31
  // * 8 = 248, so full white reads as 0xF8F8F8 and not 0xFFFFFF.
  for (const auto &c : cases) {
    EXPECT_EQ(readTgaColor((const unsigned char *)c.stored.data(), c.bits), c.color) << c.bits;
  }
}

TEST(Tga, DamagedFilesAreRefused) {
  TempDir dir;
  Image source = testsupport::makeTestImage(30, 20, 6);
  rasterDef *raster = fromImage(source);
  const std::string good = dir.file("good.tga");
  ASSERT_EQ(writeTgaFile(raster, good.c_str()), 1);
  freeRaster(raster);
  const std::string plain = testsupport::readFile(good);
  // A run-length coded one: ten runs of 60 pixels.
  std::string coded = header(10, 30, 20, 24, 0x20);
  // 0x80 | 59 is a run of 59 + 1 = 60 pixels; ten of them fill 30 x 20 = 600 exactly, in 18 + 10 *
  // 4 = 58 bytes.
  for (int i = 0; i < 10; i++) coded += bytes({0x80 | 59, i, i, i});
  const std::string codedPath = dir.file("coded.tga");
  ASSERT_TRUE(testsupport::writeFile(codedPath, coded));
  // The uncut file must be accepted, or the refusals of its cut copies below would prove nothing.
  rasterDef *whole = readTgaFile(codedPath.c_str());
  ASSERT_NE(whole, nullptr);
  freeRaster(whole);

  std::vector<std::pair<std::string, std::string>> cases;
  // The plain file has 18 + 30 * 20 * 3 = 1818 bytes. The cuts fall inside the header (0, 5, 17),
  // right after it (18), inside the first pixel (19), halfway (909) and one byte before the end
  // (1817).
  for (size_t cut : {size_t(0), size_t(5), size_t(17), size_t(18), size_t(19), plain.size() / 2, plain.size() - 1})
    cases.push_back({"plain cut at " + std::to_string(cut), plain.substr(0, cut)});
  // 19 leaves a packet byte without its colour and 21 a colour with one byte lacking. 30 ends
  // cleanly after three packets, with 180 of the 600 pixels.
  for (size_t cut : {size_t(18), size_t(19), size_t(21), size_t(30), coded.size() - 1})
    cases.push_back({"coded cut at " + std::to_string(cut), coded.substr(0, cut)});
  // The data is as long as the header asks for, so only the type can be the reason for the
  // refusal; the next case shows that a depth of 24 does not change that.
  cases.push_back({"grey (type 3)", header(3, 2, 1, 8, 0x20) + bytes({1, 2})});
  cases.push_back({"type 3 of 24 bits", header(3, 1, 1, 24, 0x20) + bytes({1, 2, 3})});
  // 0x01 announces two raw pixels and all six bytes are there, but the row needs four pixels.
  cases.push_back({"coded data ending between packets", header(10, 4, 1, 24, 0x20) + bytes({0x01, 1, 2, 3, 4, 5, 6})});
  cases.push_back({"type 0", header(0, 2, 1, 8, 0x20) + bytes({1, 2})});
  cases.push_back({"zero width", header(2, 0, 1, 24, 0x20)});
  cases.push_back({"zero height", header(2, 1, 0, 24, 0x20) + bytes({1, 2, 3})});
  // 65535 * 65535 is 4294836225 pixels, which in a 32-bit int would wrap to -131071. The size has
  // to be refused against the 100 bytes present.
  cases.push_back({"largest size, little data", header(2, 65535, 65535, 24, 0x20) + std::string(100, 'x')});
  // Even read as runs of 128 pixels in four bytes each, 100 bytes give only 25 * 128 = 3200
  // pixels.
  cases.push_back({"largest size, coded", header(10, 65535, 65535, 24, 0x20) + std::string(100, '\xff')});
  cases.push_back({"true colour of 8 bits", header(2, 2, 1, 8, 0x20) + bytes({1, 2})});
  cases.push_back({"true colour of 0 bits", header(2, 2, 1, 0, 0x20) + bytes({1, 2})});
  // Three bytes of map and three of index: nothing is lacking, so the index size alone is refused.
  cases.push_back({"indices of 24 bits", header(1, 1, 1, 24, 0x20, 1, 0, 1, 24) + bytes({1, 2, 3, 0, 0, 0})});
  cases.push_back({"map entries of 8 bits", header(1, 1, 1, 8, 0x20, 1, 0, 1, 8) + bytes({1, 0})});
  // The header asks for 65535 * 4 = 262140 bytes of map, and two follow.
  cases.push_back({"map longer than the file", header(1, 1, 1, 8, 0x20, 1, 0, 65535, 32) + bytes({1, 0})});
  cases.push_back({"identification longer than the file", [] {
                     std::string h = header(2, 1, 1, 24, 0x20);
                     h[0] = char(200);
                     return h + "abc";
                   }()});
  // 0x03 announces four raw pixels, 12 bytes, and only six follow.
  cases.push_back({"raw packet longer than the file", header(10, 4, 1, 24, 0x20) + bytes({0x03, 1, 2, 3, 4, 5, 6})});
  expectRefused(readTgaFile, dir, "tga", cases);
}

TEST(Tga, AFailedWriteKeepsTheOldFile) { expectFailedWriteKeepsOld(writeTgaFile, "tga"); }
