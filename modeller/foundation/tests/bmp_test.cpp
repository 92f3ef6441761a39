// BMP files: files of ImageMagick and netpbm with every header size, depth
// and row order we read, run-length coded ones too, read as those programs
// decode them; our files read back by bmptopnm; damaged files refused.
#include "bmp.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// Checks the BMP reader and writer against outside programs and against bytes spelled out by hand.
// Small helpers read and patch little-endian header fields, so a file made by a peer can be turned
// into a variant and a header can be built from nothing. The peer test runs in stages that must
// keep their order: make the files, change and verify them, have the peer decode them, then
// compare with our reader. The remaining tests pin down the written layout, rare but valid inputs,
// and files that must be refused.
uint32_t get32(const std::string &s, size_t at) {
  return uint8_t(s[at]) | uint8_t(s[at + 1]) << 8 | uint8_t(s[at + 2]) << 16 | uint32_t(uint8_t(s[at + 3])) << 24;
}

// Overwrites four bytes, lowest first, without growing the string, so s must already reach at + 4.
void put32(std::string &s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) s[at + i] = char(v >> (8 * i) & 255);
}

std::string dword(uint32_t v) {
  std::string s(4, '\0');
  put32(s, 0, v);
  return s;
}

// Keeps the low eight bits of each value. Zero bytes stay in the string, where building it from a
// C string literal would stop at the first one.
std::string bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += char(v);
  return s;
}

// A 124-byte header file made into a 108-byte one: the 16 bytes at its end go.
std::string toV4(const std::string &v5) {
  // 14 bytes of file header and 108 of image header are kept, and copying resumes at 14 + 124 =
  // 138, so a palette and the pixels follow the shorter header directly.
  std::string v4 = v5.substr(0, 14 + 108) + v5.substr(14 + 124);
  put32(v4, 14, 108);
  // The pixels moved 16 bytes towards the start, so the offset field must drop by as much or a
  // reader would begin 16 bytes late.
  put32(v4, 10, get32(v5, 10) - 16);
  put32(v4, 2, uint32_t(v4.size()));
  return v4;
}

// An uncoded bottom-up file made into a top-down one: negative height, rows reversed.
std::string toTopDown(const std::string &file) {
  // These positions hold for headers of 40 bytes and more; a 12-byte header has 16-bit sizes at
  // other places and must not be passed here.
  int width = int(get32(file, 18)), height = int(get32(file, 22)), bits = uint8_t(file[28]);
  // Rows are rounded up to whole 32-bit words. 45 pixels of 24 bits are 1080 bits, (1080 + 31) /
  // 32 = 34 words, so 136 bytes for 135 bytes of colour.
  size_t offset = get32(file, 10), rowBytes = (size_t(width) * bits + 31) / 32 * 4;
  std::string out = file.substr(0, offset);
  put32(out, 22, uint32_t(-height));
  for (int r = height - 1; r >= 0; r--) out += file.substr(offset + r * rowBytes, rowBytes);
  return out;
}

// The 54 bytes of a 40-byte header file.
std::string header40(int width, int height, int bits, int compression, int colorsUsed, uint32_t offset) {
  // The file size and image size fields stay zero, so the hand-made files also show that reading
  // does not depend on them. A negative height passes through the cast as two's complement and
  // marks a top-down file.
  return "BM" + dword(0) + dword(0) + dword(offset) + dword(40) + dword(uint32_t(width)) + dword(uint32_t(height)) +
         bytes({1, 0, bits, 0}) + dword(uint32_t(compression)) + dword(0) + dword(0) + dword(0) +
         dword(uint32_t(colorsUsed)) + dword(0);
}

}  // namespace

TEST(Bmp, ReadsPeerFilesAsThePeerDecodesThem) {
  REQUIRE_TOOL("ppmtobmp", "netpbm");
  REQUIRE_TOOL(testsupport::imageMagick(), "imagemagick");
  TempDir dir;
  const std::string full = dir.file("full.ppm"), few = dir.file("few.ppm");
  const Image fullSource = testsupport::makeTestImage(45, 29, 4), fewSource = posterized(45, 29, 9);
  ASSERT_TRUE(testsupport::writePpm(full, fullSource));
  ASSERT_TRUE(testsupport::writePpm(few, fewSource));
  ASSERT_TRUE(testsupport::palettePng(few, dir.file("few.png")));
  enum Change { none, v4, topDown };
  struct Case {
    const char *name;
    bool fewColours;
    const char *options;  // ImageMagick's options and coder, or ppmtobmp's options after "ppmtobmp:"
    Change change;
    bool netpbm;    // decoded by bmptopnm, else by ImageMagick
    int tolerance;  // 16-bit channels: ImageMagick scales 5 bits to 8 otherwise than by a shift
    uint32_t headerSize, bits, compression;  // what the file must be, so that the case tests it
  };
  // The last word of ImageMagick's options is the coder, which picks the header: here BMP3 gives
  // 40 bytes, BMP2 12 and BMP 124. The 108-byte cases start as 124-byte files and are cut
  // afterwards. The tolerance of 7 comes from a full 5-bit channel: 31 shifted left by 3 is 248,
  // while scaling gives 255.
  const Case cases[] = {
      {"24-bit, 40-byte header", false, "BMP3", none, false, 0, 40, 24, 0},
      {"8-bit, 40-byte header", true, "-type Palette -compress None BMP3", none, false, 0, 40, 8, 0},
      {"24-bit, 124-byte header", false, "BMP", none, false, 0, 124, 24, 0},
      {"8-bit, 124-byte header", true, "-type Palette -compress None BMP", none, false, 0, 124, 8, 0},
      {"24-bit, 108-byte header", false, "BMP", v4, false, 0, 108, 24, 0},
      {"8-bit, 108-byte header", true, "-type Palette -compress None BMP", v4, false, 0, 108, 8, 0},
      {"RLE8, 40-byte header", true, "-type Palette -compress RLE BMP3", none, false, 0, 40, 8, 1},
      {"RLE8, 124-byte header", true, "-type Palette -compress RLE BMP", none, false, 0, 124, 8, 1},
      {"RLE8, 108-byte header", true, "-type Palette -compress RLE BMP", v4, false, 0, 108, 8, 1},
      {"24-bit top-down", false, "BMP3", topDown, false, 0, 40, 24, 0},
      {"8-bit top-down", true, "-type Palette -compress None BMP3", topDown, false, 0, 40, 8, 0},
      {"32-bit bit masks", false, "-alpha set BMP", none, false, 0, 124, 32, 3},
      {"16-bit 5-6-5 masks", false, "-define bmp:subtype=RGB565 BMP", none, false, 7, 124, 16, 3},
      {"24-bit, 12-byte header", false, "BMP2", none, false, 0, 12, 24, 0},
      {"8-bit, 12-byte header", true, "-type Palette BMP2", none, false, 0, 12, 8, 0},
      {"ppmtobmp -bpp 8", true, "ppmtobmp:-bpp 8", none, true, 0, 40, 8, 0},
      {"ppmtobmp -bpp 24", false, "ppmtobmp:-bpp 24", none, true, 0, 40, 24, 0},
  };
  const size_t count = sizeof cases / sizeof cases[0];
  // Three files for each case: the maker's output, the same after its change, and the peer's
  // decoding of the changed file. The index in the name keeps cases apart while the ImageMagick
  // jobs wait to be run together.
  auto made = [&](size_t i) { return dir.file("made" + std::to_string(i) + ".bmp"); };
  auto bmp = [&](size_t i) { return dir.file("case" + std::to_string(i) + ".bmp"); };
  auto peer = [&](size_t i) { return dir.file("peer" + std::to_string(i) + ".ppm"); };

  // ImageMagick makes its files in one process, the picture of few colours
  // read with its palette, and decodes them in another.
  std::vector<testsupport::MagickJob> making, decoding;
  for (size_t i = 0; i < count; i++) {
    const std::string options = cases[i].options;
    const bool netpbm = options.rfind("ppmtobmp:", 0) == 0;
    // ImageMagick gets the PNG for pictures of few colours so that it sees a palette; ppmtobmp
    // reads PPM and gets the plain file.
    const std::string in = !cases[i].fewColours ? full : netpbm ? few : dir.file("few.png");
    if (netpbm) {
      // substr(9) skips the nine characters of "ppmtobmp:".
      ASSERT_EQ(testsupport::run("ppmtobmp " + options.substr(9) + " " + q(in) + " > " + q(made(i)) + " 2>/dev/null"),
                0)
          << cases[i].name;
    } else {
      // Splits at the last space. With no space, as in "BMP3", rfind gives npos and adding 1 wraps
      // to 0, so the options are empty and the whole string is the coder.
      const size_t coder = options.rfind(' ') + 1;
      making.push_back({{in}, options.substr(0, coder), options.substr(coder) + ":" + made(i)});
    }
  }
  // The queued files exist only after this call, so it must come before the loop that reads them
  // back.
  ASSERT_EQ(testsupport::magickConvertAll(making), 0);
  // Sized in advance because it is filled in two places: the netpbm cases in the next loop, the
  // ImageMagick cases once their decoding job has run.
  std::vector<Image> expected(count);
  for (size_t i = 0; i < count; i++) {
    const Case &c = cases[i];
    SCOPED_TRACE(c.name);
    std::string file = testsupport::readFile(made(i));
    if (c.change == v4) file = toV4(file);
    if (c.change == topDown) file = toTopDown(file);
    ASSERT_EQ(get32(file, 14), c.headerSize);
    // In a 12-byte header width and height take two bytes each, so the depth sits at 14 + 4 + 2 +
    // 2 + 2 = 24 instead of 28. That header has no compression field either, hence the condition
    // below.
    ASSERT_EQ(uint8_t(file[c.headerSize == 12 ? 24 : 28]), c.bits);
    if (c.headerSize != 12) {
      ASSERT_EQ(get32(file, 30), c.compression);
    }
    ASSERT_TRUE(testsupport::writeFile(bmp(i), file));
    if (c.netpbm)
      expected[i] = peerDecode("bmptopnm " + q(bmp(i)), peer(i));
    else
      decoding.push_back({{bmp(i)}, "-depth 8", "ppm:" + peer(i)});
  }
  ASSERT_EQ(testsupport::magickConvertAll(decoding), 0);

  for (size_t i = 0; i < count; i++) {
    const Case &c = cases[i];
    SCOPED_TRACE(c.name);
    if (!c.netpbm) {
      ASSERT_TRUE(testsupport::readPnm(peer(i), expected[i]));
    }
    rasterDef *raster = readBmpFile(bmp(i).c_str());
    ASSERT_NE(raster, nullptr);
    // An exact match, not an upper bound: the 5-6-5 case must differ by 7 somewhere, so a reader
    // that began to scale its channels would fail here too.
    EXPECT_EQ(testsupport::maxChannelDifference(toImage(raster), expected[i]), c.tolerance);
    if (c.tolerance == 0) {
      // Compares with the picture the file was made from, so an error shared by our reader and the
      // peer would still show. The 5-6-5 case is left out because its low bits are lost when the
      // file is made.
      EXPECT_EQ(testsupport::maxChannelDifference(toImage(raster), c.fewColours ? fewSource : fullSource), 0);
    }
    freeRaster(raster);
  }
}

TEST(Bmp, OurFileIsReadByBmptopnmAndByUs) {
  REQUIRE_TOOL("bmptopnm", "netpbm");
  TempDir dir;
  const std::string path = dir.file("ours.bmp");
  rasterDef *small = newRaster(3, 1, 0);
  small->pixels[0] = 0x010203;
  small->pixels[1] = 0x040506;
  small->pixels[2] = 0x070809;
  ASSERT_EQ(writeBmpFile(small, path.c_str()), 1);
  // the header tells the file's size (66) and the pixels' (12)
  std::string header = header40(3, 1, 24, 0, 0, 54);
  header.replace(2, 4, dword(66));
  header.replace(34, 4, dword(12));
  // Colours are stored blue first, so 0x010203 becomes 3, 2, 1. Three pixels take 9 bytes and
  // three zeros fill the row up to 12, which gives 54 + 12 = 66 for the file.
  EXPECT_EQ(testsupport::readFile(path), header + bytes({3, 2, 1, 6, 5, 4, 9, 8, 7, 0, 0, 0}));
  freeRaster(small);
  // Each row padded with zeros to a multiple of 4 bytes, none when it is one.
  struct {
    int width, rowBytes;
  } rows[] = {{1, 4}, {2, 8}, {4, 12}, {5, 16}};
  for (auto r : rows) {
    rasterDef *line = newRaster(r.width, 2, 0x010203);
    ASSERT_EQ(writeBmpFile(line, path.c_str()), 1);
    std::string file = testsupport::readFile(path);
    ASSERT_EQ(file.size(), 54u + 2 * r.rowBytes) << r.width;
    EXPECT_EQ(get32(file, 2), 54u + 2 * r.rowBytes) << r.width;
    // Looks at the padding of the first stored row. Width 5 has 16 - 15 = 1 such byte; width 4 has
    // none, and both sides are then empty strings.
    EXPECT_EQ(file.substr(54 + 3 * r.width, r.rowBytes - 3 * r.width), std::string(r.rowBytes - 3 * r.width, '\0'));
    freeRaster(line);
  }

  Image source = testsupport::makeTestImage(37, 21, 8);  // rows of 111 bytes and one padding byte
  rasterDef *raster = fromImage(source);
  ASSERT_EQ(writeBmpFile(raster, path.c_str()), 1);
  freeRaster(raster);
  std::string file = testsupport::readFile(path);
  EXPECT_EQ(file.size(), 54u + 112u * 21u);
  // The first stored row is the bottom row.
  EXPECT_EQ(uint8_t(file[54]) | uint8_t(file[55]) << 8 | uint8_t(file[56]) << 16, source.at(0, 20));
  EXPECT_EQ(testsupport::maxChannelDifference(peerDecode("bmptopnm " + q(path), dir.file("p.ppm")), source), 0);
  rasterDef *back = readBmpFile(path.c_str());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(testsupport::maxChannelDifference(toImage(back), source), 0);
  freeRaster(back);
}

TEST(Bmp, HandMadeFiles) {
  TempDir dir;
  std::string palette16, palette300;
  // Entry i is blue i, green 0, red 16 i, so swapped channels would show: index 1 reads as
  // 0x100001 and index 15 as 0xF0000F.
  for (int i = 0; i < 16; i++) palette16 += bytes({i, 0, 0x10 * i, 0});
  // Entries past 255 cannot be reached by an 8-bit index, but they take up room: 300 entries of 4
  // bytes put the pixels 1200 bytes after the header.
  for (int i = 0; i < 300; i++) palette300 += bytes({i & 255, i & 255, i & 255, 0});
  struct Case {
    const char *name;
    std::string file;
    bool raw;
    int width, height;
    std::vector<uint32_t> pixels;
  };
  // The escapes case, bottom row first: 2,5 sets two fives; 0,3 starts a literal 1, 2, 3 with a
  // padding byte, and its 3 falls beyond the fourth column and is dropped; 0,0 ends the row;
  // 0,2,1,1 moves one right and one up; 1,7 sets a seven; 0,1 ends the image. In the 16-bit cases
  // channels are shifted up with zeros below: 0x7FFF gives 0xF8F8F8, and a full 6-bit green gives
  // 0xFC.
  const Case cases[] = {
      // The data right after 16 entries; the offset field says nothing.
      {"colours used 16, no offset",
       header40(2, 1, 8, 0, 16, 0) + palette16 + bytes({1, 15, 0, 0}),
       false,
       2,
       1,
       {0x100001, 0xF0000F}},
      {"raw indices", header40(2, 1, 8, 0, 16, 0) + palette16 + bytes({1, 15, 0, 0}), true, 2, 1, {1, 15}},
      {"a gap before the data",
       header40(2, 1, 8, 0, 16, 54 + 64 + 6) + palette16 + "gappy" + "g" + bytes({2, 3, 0, 0}),
       false,
       2,
       1,
       {0x200002, 0x300003}},
      {"colours used above 256",
       header40(1, 1, 8, 0, 300, 54 + 1200) + palette300 + bytes({255, 0, 0, 0}),
       false,
       1,
       1,
       {0xFFFFFF}},
      {"16-bit 5-5-5",
       header40(2, 1, 16, 0, 0, 54) + bytes({0x1F, 0x00, 0xFF, 0x7F}),
       false,
       2,
       1,
       {0x0000F8, 0xF8F8F8}},
      {"16-bit masks after a 40-byte header",
       header40(1, 1, 16, 3, 0, 66) + dword(0xF800) + dword(0x07E0) + dword(0x001F) + bytes({0xE0, 0x07, 0, 0}),
       false,
       1,
       1,
       {0x00FC00}},
      {"32 bits", header40(1, 1, 32, 0, 0, 54) + bytes({1, 2, 3, 4}), false, 1, 1, {0x030201}},
      {"rows from the bottom",
       header40(1, 2, 24, 0, 0, 54) + bytes({1, 1, 1, 0, 2, 2, 2, 0}),
       false,
       1,
       2,
       {0x020202, 0x010101}},
      {"rows from the top",
       header40(1, -2, 24, 0, 0, 54) + bytes({1, 1, 1, 0, 2, 2, 2, 0}),
       false,
       1,
       2,
       {0x010101, 0x020202}},
      {"last row's padding missing",
       header40(1, 2, 24, 0, 0, 54) + bytes({1, 1, 1, 0, 2, 2, 2}),
       false,
       1,
       2,
       {0x020202, 0x010101}},
      // Runs, a literal string, a move and the end of the image; unreached pixels are entry 0.
      {"RLE8 escapes",
       header40(4, 3, 8, 1, 16, 0) + palette16 + bytes({2, 5, 0, 3, 1, 2, 3, 0, 0, 0, 0, 2, 1, 1, 1, 7, 0, 1}),
       true,
       4,
       3,
       {0, 7, 0, 0, 0, 0, 0, 0, 5, 5, 1, 2}},
      {"RLE8 runs cut at the row's end",
       header40(2, 1, 8, 1, 16, 0) + palette16 + bytes({9, 4, 0, 1}),
       true,
       2,
       1,
       {4, 4}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file("hand.bmp");
    ASSERT_TRUE(testsupport::writeFile(path, c.file));
    rasterDef *raster = c.raw ? readRawBmpFile(path.c_str()) : readBmpFile(path.c_str());
    ASSERT_NE(raster, nullptr);
    EXPECT_EQ(raster->width, c.width);
    EXPECT_EQ(raster->height, c.height);
    // Pixels are compared from the top row down, whichever order the file stores them in.
    EXPECT_EQ(toImage(raster).pixels, c.pixels);
    freeRaster(raster);
  }
}

TEST(Bmp, DamagedFilesAreRefused) {
  REQUIRE_TOOL(testsupport::imageMagick(), "imagemagick");
  TempDir dir;
  ASSERT_TRUE(testsupport::writePpm(dir.file("in.ppm"), posterized(40, 30, 3)));
  ASSERT_TRUE(testsupport::palettePng(dir.file("in.ppm"), dir.file("in.png")));
  ASSERT_EQ(testsupport::magickConvertAll(
                {{{dir.file("in.png")}, "-type Palette", "BMP:" + dir.file("p.bmp")},
                 {{dir.file("in.png")}, "-type Palette -compress RLE", "BMP3:" + dir.file("r.bmp")}}),
            0);
  const std::string plain = testsupport::readFile(dir.file("p.bmp"));
  const std::string coded = testsupport::readFile(dir.file("r.bmp"));
  // Makes sure the second file really is run-length coded; otherwise the coded cuts below would
  // only repeat the plain ones.
  ASSERT_EQ(get32(coded, 30), 1u);

  std::vector<std::pair<std::string, std::string>> cases;
  // The fixed cuts fall in or around the headers: 14 ends the file header, 20 stops inside the
  // image header, and 138 is where a 124-byte header ends. The others are taken from the offset
  // field or the file's length and fall at or after the start of the pixels.
  for (size_t cut : {size_t(0), size_t(2), size_t(14), size_t(20), size_t(60), size_t(138), size_t(get32(plain, 10)),
                     size_t(get32(plain, 10) + 100), plain.size() - 41})
    cases.push_back({"cut at " + std::to_string(cut), plain.substr(0, cut)});
  for (size_t cut : {size_t(get32(coded, 10)), size_t(get32(coded, 10) + 1), (get32(coded, 10) + coded.size()) / 2,
                     coded.size() - 4})
    cases.push_back({"coded cut at " + std::to_string(cut), coded.substr(0, cut)});
  // Returns a changed copy, so calls can be nested to damage two fields. Size 2 is for the 16-bit
  // fields at 0, 26 and 28, where writing four bytes would also spoil the neighbouring field.
  auto patched = [&](const std::string &file, size_t at, uint32_t value, int size = 4) {
    std::string b = file;
    for (int i = 0; i < size; i++) b[at + i] = char(value >> (8 * i) & 255);
    return b;
  };
  cases.push_back({"not BM", patched(plain, 0, 'B' | 'A' << 8, 2)});
  cases.push_back({"two planes", patched(plain, 26, 2, 2)});
  cases.push_back({"4 bits", patched(plain, 28, 4, 2)});
  cases.push_back({"1 bit", patched(plain, 28, 1, 2)});
  cases.push_back({"12 bits", patched(plain, 28, 12, 2)});
  cases.push_back({"JPEG data", patched(plain, 30, 4)});
  cases.push_back({"run-length coded 24 bits", patched(patched(plain, 30, 1), 28, 24, 2)});
  cases.push_back({"zero width", patched(plain, 18, 0)});
  cases.push_back({"negative width", patched(plain, 18, uint32_t(-40))});
  cases.push_back({"zero height", patched(plain, 22, 0)});
  // 0x80000000 is the one negative 32-bit height whose sign cannot be turned in 32 bits.
  cases.push_back({"smallest height", patched(plain, 22, 0x80000000u)});
  // 100000 x 100000 is 10^10 pixels, more than 32 bits can count. The 10000 x 10000 case after it
  // is 10^8, which does fit, so there the missing data has to be the reason for refusal.
  cases.push_back({"huge image", patched(patched(plain, 18, 100000), 22, 100000)});
  cases.push_back({"large image, little data", patched(patched(plain, 18, 10000), 22, 10000)});
  cases.push_back({"large coded image, little data", patched(patched(coded, 18, 20000), 22, 20000)});
  cases.push_back({"unknown header size", patched(plain, 14, 20)});
  cases.push_back({"header larger than the file", patched(plain, 14, 100000)});
  // Compression 3 with a 40-byte header needs 12 bytes of masks after byte 54; only two are there.
  cases.push_back({"masks without room", header40(1, 1, 16, 3, 0, 0).substr(0, 54) + bytes({1, 2})});
  // Depths we do not decode, each with data enough for its rows.
  std::string palette16;
  for (int i = 0; i < 16; i++) palette16 += bytes({i, i, i, 0});
  // Two 4-bit pixels fill one byte and the row is padded to four, so no data is missing and only
  // the depth is left to refuse.
  cases.push_back({"4 bits, whole", header40(2, 1, 4, 0, 16, 0) + palette16 + bytes({0x12, 0, 0, 0})});
  cases.push_back({"1 bit, whole", header40(8, 1, 1, 0, 2, 0) + palette16.substr(0, 8) + bytes({0xAA, 0, 0, 0})});
  cases.push_back({"12 bits, whole", header40(2, 1, 12, 0, 0, 54) + bytes({1, 2, 3, 0})});
  expectRefused(readBmpFile, dir, "bmp", cases);
}

TEST(Bmp, AFailedWriteKeepsTheOldFile) { expectFailedWriteKeepsOld(writeBmpFile, "bmp"); }
