// GIF files: files of netpbm and ImageMagick (plain, interlaced, several
// frames) read as giftopnm decodes them; hand-made code streams for the LZW
// corner cases; damaged files refused.
#include "gif.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "peer.h"
#include "pnm.h"
#include "raster_image.h"
#include "raster.h"
#include "tempdir.h"
#include "zkmem.h"

using testsupport::Image;
using testsupport::TempDir;

namespace {

// Low byte first, the order of GIF's 16-bit fields: word(300) gives 0x2C, 0x01. Bits above the
// sixteenth are dropped, so 65535 is the largest side these helpers can state.
std::string word(int v) { return std::string{char(v & 255), char(v >> 8 & 255)}; }

// Packs codes least significant bit first, widening them as a decoder's
// table grows; returns the data as sub-blocks after the minimum code size.
std::string lzwData(int minSize, const std::vector<int> &codes) {
  // The minimum code size fixes the special codes: size 2 gives clear 4, end 5 and first free
  // entry 6, with codes starting 3 bits wide. The code lists in the tests have to use the clear
  // and end values of the size they pass.
  const int clear = 1 << minSize;
  int width = minSize + 1, next = clear + 2;
  bool previous = false;
  std::string packed;
  uint32_t bits = 0;
  int held = 0;
  for (int code : codes) {
    // At most 7 bits are left over from the code before and a code is at most 12 bits wide here,
    // so 32 bits are enough.
    bits |= uint32_t(code) << held;
    held += width;
    while (held >= 8) {
      packed += char(bits & 255);
      bits >>= 8;
      held -= 8;
    }
    // The clear code itself is packed at the old width; the reset applies from the code after it.
    if (code == clear) {
      width = minSize + 1;
      next = clear + 2;
      previous = false;
    } else if (code != clear + 1) {
      // The first code after a clear adds no entry, as there is no earlier string to extend; the
      // codes after it add one each until the table is full at 4096. With size 2, next is 6, 7 and
      // 8 after three codes, and 8 == 1 << 3 makes the fourth code 4 bits wide.
      if (previous && next < 4096 && ++next == 1 << width && width < 12) width++;
      previous = true;
    }
  }
  if (held > 0) packed += char(bits & 255);
  std::string data(1, char(minSize));
  // A sub-block states its length in one byte, hence parts of at most 255 bytes. The zero byte
  // added at the end is the empty sub-block that closes the data.
  for (size_t i = 0; i < packed.size(); i += 255) {
    std::string part = packed.substr(i, 255);
    data += char(part.size());
    data += part;
  }
  return data + '\0';
}

// The signature, a logical screen and a global table of the given colours.
std::string screen(int width, int height, const std::vector<uint32_t> &table) {
  std::string s = "GIF89a" + word(width) + word(height);
  if (table.empty()) return s + std::string{'\0', '\0', '\0'};
  // The flags store the table size as an exponent, for 2 << bits entries: 4 colours give bits 1,
  // 16 give 3 and 256 give 7. Other sizes round up.
  int bits = 0;
  while ((2u << bits) < table.size()) bits++;
  s += char(0x80 | bits);
  s += std::string{'\0', '\0'};
  // The table must have its full stated length, or a reader would take the bytes of the next block
  // for colours; missing entries become black.
  for (size_t i = 0; i < (2u << bits); i++) {
    uint32_t c = i < table.size() ? table[i] : 0;
    s += std::string{char(c >> 16), char(c >> 8), char(c)};
  }
  return s;
}

// The image sits at the screen's top left corner. Flag 0x40 marks interlaced rows and 0x80 a local
// colour table, whose bytes the caller then puts in front of the LZW data.
std::string imageBlock(int width, int height, int flags, const std::string &data) {
  return "," + word(0) + word(0) + word(width) + word(height) + char(flags) + data;
}

const std::vector<uint32_t> kFour = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};

}  // namespace

TEST(Gif, ReadsPeerFilesAsGiftopnmDecodesThem) {
  REQUIRE_TOOL("pamtogif", "netpbm");
  REQUIRE_TOOL(testsupport::imageMagick(), "imagemagick");
  TempDir dir;
  const std::string in = dir.file("in.ppm"), in2 = dir.file("in2.ppm"), in3 = dir.file("in3.ppm");
  struct Case {
    const char *name;
    std::vector<std::string> from;  // ImageMagick's inputs; none for pamtogif
    const char *options;            // pamtogif's or ImageMagick's
    int frame;                      // the frame giftopnm decodes, the last one, at its own size
    bool interlaced;
  };
  const Case cases[] = {
      {"pamtogif", {}, "", 1, false},
      {"pamtogif -interlace", {}, "-interlace", 1, true},
      {"convert", {in + ".png"}, "", 1, false},
      {"convert -interlace GIF", {in + ".png"}, "-interlace GIF", 1, true},
      {"two frames", {in + ".png", in2 + ".png"}, "", 2, false},
      {"three frames", {in + ".png", in2 + ".png", in3 + ".png"}, "", 3, false},
  };
  // The first picture is the largest, so in the files of several frames the last frame is smaller
  // than the first.
  ASSERT_TRUE(testsupport::writePpm(in, posterized(61, 37, 5)));
  ASSERT_TRUE(testsupport::writePpm(in2, posterized(23, 17, 6)));
  ASSERT_TRUE(testsupport::writePpm(in3, posterized(50, 30, 7)));
  // Files are named by the case's index, so the loop that makes them and the loop that reads them
  // must count i alike.
  auto gif = [&](size_t i) { return dir.file("case" + std::to_string(i) + ".gif"); };
  // ImageMagick makes its files in one process, each picture read with its
  // palette.
  for (const std::string &picture : {in, in2, in3}) ASSERT_TRUE(testsupport::palettePng(picture, picture + ".png"));
  std::vector<testsupport::MagickJob> making;
  size_t i = 0;
  for (const Case &c : cases) {
    if (c.from.empty()) {
      ASSERT_EQ(
          testsupport::run(std::string("pamtogif ") + c.options + " " + q(in) + " > " + q(gif(i)) + " 2>/dev/null"), 0)
          << c.name;
    } else {
      // Only queued here: these files do not exist until magickConvertAll has run below.
      making.push_back({c.from, c.options, gif(i)});
    }
    i++;
  }
  ASSERT_EQ(testsupport::magickConvertAll(making), 0);
  i = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = gif(i++);
    std::string bytes = testsupport::readFile(file);
    Image expected = peerDecode("giftopnm -image=" + std::to_string(c.frame) + " " + q(file), dir.file("peer.ppm"));
    rasterDef *raster = readGifFile(file.c_str());
    ASSERT_NE(raster, nullptr);
    EXPECT_EQ(testsupport::maxChannelDifference(toImage(raster), expected), 0);
    freeRaster(raster);
    // Finds the block of the 61 x 37 picture at position 0,0 to check that the peer really stored
    // the rows as the case says. The flags follow the separator and four 16-bit fields, so they
    // are at 1 + 4 * 2 = 9. Without a match the check is skipped.
    size_t at = bytes.find(std::string(",\0\0\0\0", 5) + word(61) + word(37));
    if (at != std::string::npos) {
      EXPECT_EQ((bytes[at + 9] & 0x40) != 0, c.interlaced);
    }
  }
}

TEST(Gif, InterlacedRowsGoToTheirPlaces) {
  // 1 x 16, stored rows k carry index k: rows 0, 8, 4, 12, 2, 6, ... get 0, 1, 2, 3, 4, 5, ...
  std::vector<uint32_t> table;
  // Colour i has the value i, so a decoded pixel shows directly which index it came from.
  for (int i = 0; i < 16; i++) table.push_back(uint32_t(i));
  std::vector<int> codes = {16};
  // The fifteenth index brings the table to 32 entries, so the last index and the end code 17 are
  // packed in 6 bits instead of 5.
  for (int i = 0; i < 16; i++) codes.push_back(i);
  codes.push_back(17);
  TempDir dir;
  const std::string path = dir.file("i.gif");
  ASSERT_TRUE(testsupport::writeFile(path, screen(1, 16, table) + imageBlock(1, 16, 0x40, lzwData(4, codes)) + ";"));
  rasterDef *raster = readGifFile(path.c_str());
  ASSERT_NE(raster, nullptr);
  // The four interlace passes one after another: every eighth row from 0, every eighth from 4,
  // every fourth from 2, every second from 1. The picture is one pixel wide, so a row number is
  // also a pixel index.
  const int rows[16] = {0, 8, 4, 12, 2, 6, 10, 14, 1, 3, 5, 7, 9, 11, 13, 15};
  for (int k = 0; k < 16; k++) EXPECT_EQ(raster->pixels[rows[k]], k) << "stored row " << k;
  freeRaster(raster);
}

TEST(Gif, HandMadeStreams) {
  REQUIRE_TOOL("giftopnm", "netpbm");
  TempDir dir;
  // A full table: 4090 codes fill it, later codes add nothing and stay 12 bits wide.
  std::vector<int> full = {4};
  // Every code is a plain index below 4, so each gives one pixel, 5000 for 100 x 50, while the
  // table still fills up behind them.
  for (int i = 0; i < 5000; i++) full.push_back((i * 7 + i / 5) % 4);
  full.push_back(5);
  std::vector<uint32_t> fullPixels;
  // Skips the clear code in front and the end code behind.
  for (size_t i = 1; i + 1 < full.size(); i++) fullPixels.push_back(kFour[full[i]]);

  const std::string gce = std::string("!\xf9\x04\x01\x00\x00\x02\x00", 8);  // transparent index 2
  struct Case {
    const char *name;
    std::string file;
    int width, height;
    std::vector<uint32_t> pixels;
  };
  // In the first case code 6 is used while 6 is still the next free entry: it stands for the
  // previous string plus that string's first index, so 1 then 6 gives three pixels of index 1. In
  // the last case the first image yields no pixel, yet the file is read, because the image after
  // it is sound.
  const Case cases[] = {
      {"KwKwK code",
       screen(3, 1, kFour) + imageBlock(3, 1, 0, lzwData(2, {4, 1, 6, 5})) + ";",
       3,
       1,
       {0xFF0000, 0xFF0000, 0xFF0000}},
      {"clear code in the middle",
       screen(4, 1, kFour) + imageBlock(4, 1, 0, lzwData(2, {4, 1, 2, 4, 3, 0, 5})) + ";",
       4,
       1,
       {0xFF0000, 0x00FF00, 0x0000FF, 0x000000}},
      {"full table", screen(100, 50, kFour) + imageBlock(100, 50, 0, lzwData(2, full)) + ";", 100, 50, fullPixels},
      {"version not checked",
       "GIFxyz" + screen(1, 1, kFour).substr(6) + imageBlock(1, 1, 0, lzwData(2, {4, 3, 5})) + ";",
       1,
       1,
       {0x0000FF}},
      {"transparent index shown in its colour",
       screen(2, 1, kFour) + gce + imageBlock(2, 1, 0, lzwData(2, {4, 2, 1, 5})) + ";",
       2,
       1,
       {0x00FF00, 0xFF0000}},
      {"local table replaces the global one",
       screen(2, 1, kFour) +
           imageBlock(2, 1, 0x80, std::string("\x11\x22\x33\x44\x55\x66", 6) + lzwData(2, {4, 1, 0, 5})) + ";",
       2,
       1,
       {0x445566, 0x112233}},
      {"index beyond a short table is black",
       screen(2, 1, {0xFFFFFF, 0xFFFFFF}) + imageBlock(2, 1, 0, lzwData(3, {8, 1, 6, 9})) + ";",
       2,
       1,
       {0xFFFFFF, 0}},
      {"code size 9",
       screen(2, 1, kFour) + imageBlock(2, 1, 0, lzwData(9, {512, 3, 2, 513})) + ";",
       2,
       1,
       {0x0000FF, 0x00FF00}},
      {"code size 9, the last index a table holds",
       screen(2, 1,
              [] {
                // 255 is the highest index an 8-bit pixel can have, although codes of size 9 could
                // state indices up to 511.
                std::vector<uint32_t> table(256, 0);
                table[255] = 0xABCDEF;
                return table;
              }()) +
           imageBlock(2, 1, 0, lzwData(9, {512, 255, 0, 513})) + ";",
       2,
       1,
       {0xABCDEF, 0}},
      {"no trailer", screen(1, 1, kFour) + imageBlock(1, 1, 0, lzwData(2, {4, 1, 5})), 1, 1, {0xFF0000}},
      {"codes past the last pixel",
       screen(1, 1, kFour) + imageBlock(1, 1, 0, lzwData(2, {4, 1, 2, 3, 5})) + ";",
       1,
       1,
       {0xFF0000}},
      {"an image that fails before one that does not",
       screen(1, 1, kFour) + imageBlock(1, 1, 0, lzwData(2, {4, 5})) + imageBlock(1, 1, 0, lzwData(2, {4, 3, 5})) + ";",
       1,
       1,
       {0x0000FF}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file("hand.gif");
    ASSERT_TRUE(testsupport::writeFile(path, c.file));
    rasterDef *raster = readGifFile(path.c_str());
    ASSERT_NE(raster, nullptr);
    EXPECT_EQ(raster->width, c.width);
    EXPECT_EQ(raster->height, c.height);
    EXPECT_EQ(std::vector<uint32_t>(raster->pixels, raster->pixels + size_t(c.width) * c.height), c.pixels);
    freeRaster(raster);
  }
  // The full table as giftopnm sees it: the stream itself is sound.
  const std::string path = dir.file("full.gif");
  // Picks the full table case by its position, so it must stay third in the list.
  ASSERT_TRUE(testsupport::writeFile(path, cases[2].file));
  Image peer = peerDecode("giftopnm " + q(path), dir.file("full.ppm"));
  EXPECT_EQ(peer.pixels, fullPixels);
}

TEST(Gif, DamagedFilesAreRefused) {
  REQUIRE_TOOL("pamtogif", "netpbm");
  TempDir dir;
  ASSERT_TRUE(testsupport::writePpm(dir.file("in.ppm"), posterized(40, 30, 3)));
  ASSERT_EQ(testsupport::run("pamtogif " + q(dir.file("in.ppm")) + " > " + q(dir.file("good.gif")) + " 2>/dev/null"),
            0);
  const std::string good = testsupport::readFile(dir.file("good.gif"));
  const size_t imageAt = good.find(std::string(",\0\0\0\0", 5));
  // The cuts and patches below are offsets from this block, so nothing after it makes sense
  // without a match.
  ASSERT_NE(imageAt, std::string::npos);

  std::vector<std::pair<std::string, std::string>> cases;
  // The cuts fall in the signature, the screen fields, the image header and the data. Losing just
  // the last byte is not among them: HandMadeStreams shows that a file without a trailer is read.
  for (size_t cut : {size_t(0), size_t(3), size_t(6), size_t(10), size_t(13), imageAt, imageAt + 5, imageAt + 10,
                     imageAt + 11, (imageAt + good.size()) / 2, good.size() - 3, good.size() - 2})
    cases.push_back({"cut at " + std::to_string(cut), good.substr(0, cut)});
  // Overwrites bytes in a copy, so the length stays the same and only the named field differs.
  auto patched = [&](size_t at, std::initializer_list<int> values) {
    std::string b = good;
    for (int v : values) b[at++] = char(v);
    return b;
  };
  cases.push_back({"not GIF", patched(0, {'G', 'I', 'X'})});
  cases.push_back({"one letter above GIF", patched(0, {'G', 'I', 'G'})});
  cases.push_back({"one letter below GIF", patched(0, {'G', 'I', 'E'})});
  cases.push_back({"lower case", patched(0, {'g', 'i', 'f'})});
  // Read from its first byte, this would be a sound stream.
  cases.push_back({"not GIF, sound from the first byte",
                   std::string("NOT\0\x80\0\0\0\0\0\xff\0\0", 13) + imageBlock(1, 1, 0, lzwData(2, {4, 1, 5})) + ";"});
  cases.push_back({"unknown block", patched(imageAt, {'x'})});
  // Width is at offset 5 from the separator and height at 7. 41 x 30 needs 1230 pixels where the
  // data holds 1200.
  cases.push_back({"wider than its data", patched(imageAt + 5, {41, 0})});
  cases.push_back({"largest size", patched(imageAt + 5, {0xff, 0xff, 0xff, 0xff})});
  cases.push_back({"zero width", patched(imageAt + 5, {0, 0})});
  // The code size byte comes after the separator, the 8 bytes of position and size and the flags,
  // at offset 10.
  cases.push_back({"code size 1", patched(imageAt + 10, {1})});
  cases.push_back({"code size 12", patched(imageAt + 10, {12})});
  cases.push_back({"code size 0", patched(imageAt + 10, {0})});
  const std::string four = screen(4, 1, kFour);
  // Code 1 gives one pixel and code 6 two, so the end code comes one short of the four needed.
  cases.push_back({"early end code", four + imageBlock(4, 1, 0, lzwData(2, {4, 1, 6, 5})) + ";"});
  cases.push_back({"code above the next free one", four + imageBlock(4, 1, 0, lzwData(2, {4, 1, 7, 2, 5})) + ";"});
  // Right after a clear there is no previous string, so code 6 cannot be built from one as in the
  // KwKwK case.
  cases.push_back(
      {"first code equal to the next free one", four + imageBlock(4, 1, 0, lzwData(2, {4, 6, 1, 5})) + ";"});
  // 300 is below the clear code 512 and so a plain index, but beyond the 255 that a table can
  // hold.
  cases.push_back({"single index above 255", four + imageBlock(2, 1, 0, lzwData(9, {512, 3, 300, 513})) + ";"});
  // Bad codes in images that good codes alone would fill.
  cases.push_back({"code above the next free one, two good codes after",
                   four + imageBlock(2, 1, 0, lzwData(2, {4, 1, 7, 2, 5})) + ";"});
  cases.push_back(
      {"first code equal to the next free one, one pixel", four + imageBlock(1, 1, 0, lzwData(2, {4, 6, 1, 5})) + ";"});
  cases.push_back({"index 256 before good ones", four + imageBlock(2, 1, 0, lzwData(9, {512, 256, 3, 2, 513})) + ";"});
  cases.push_back({"index 300 before good ones", four + imageBlock(2, 1, 0, lzwData(9, {512, 300, 3, 2, 513})) + ";"});
  cases.push_back({"no colour table", screen(1, 1, {}) + imageBlock(1, 1, 0, lzwData(2, {4, 1, 5})) + ";"});
  cases.push_back({"no image", four + ";"});
  // The reverse of the order in HandMadeStreams: the last image decides, and a good one before it
  // does not save the file.
  cases.push_back({"last image fails",
                   four + imageBlock(1, 1, 0, lzwData(2, {4, 1, 5})) + imageBlock(1, 1, 0, lzwData(2, {4, 5})) + ";"});
  cases.push_back({"sub-block longer than the file", four + imageBlock(1, 1, 0, std::string("\x02\x05", 2) + "ab")});
  // The image is complete, but the extension after it promises 5 bytes and has 2. The literal is
  // split because "\x05ab" would be read as one long hex escape.
  cases.push_back({"extension cut short", four + imageBlock(1, 1, 0, lzwData(2, {4, 1, 5})) + "!\xfe\x05" + "ab"});
  expectRefused(readGifFile, dir, "gif", cases);
}
