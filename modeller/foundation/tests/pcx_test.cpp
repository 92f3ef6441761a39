// PCX files: files of ImageMagick and netpbm read as those programs decode
// them, our files read back by pcxtoppm, the run coding's byte layout, and
// damaged files refused.
#include "pcx.h"

#include <gtest/gtest.h>

#include <set>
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

// Builds a 128-byte header for hand-made files. The corners are stored as width - 1 and height -
// 1, low byte first, with xmin and ymin left at 0: a width of 10001 gives xmax 10000, bytes 10 27
// in hex. A width of 0 gives FF FF, which is -1 as a signed 16-bit number; the zero width case
// relies on this. Bytes not set here stay 0, so the 16 colours in the header are black unless a
// case patches them.
std::string header(int width, int height, int planes, int bytesPerLine, int encoding, int version) {
  std::string h(128, '\0');
  h[0] = 10;
  h[1] = char(version);
  h[2] = char(encoding);
  h[3] = 8;
  h[8] = char((width - 1) & 255);
  h[9] = char((width - 1) >> 8);
  h[10] = char((height - 1) & 255);
  h[11] = char((height - 1) >> 8);
  h[65] = char(planes);
  h[66] = char(bytesPerLine & 255);
  h[67] = char(bytesPerLine >> 8);
  return h;
}

// Gives the 769 bytes that end an 8-bit file: the mark 0C, then red, green and blue for each of
// 256 entries. It must be the last thing appended, since its place is counted back from the end of
// the file.
std::string palette256(uint32_t (*color)(int)) {
  std::string p(1, '\x0c');
  for (int i = 0; i < 256; i++) {
    uint32_t c = color(i);
    p += char(c >> 16);
    p += char(c >> 8);
    p += char(c);
  }
  return p;
}

// Entry i has i in all three channels, so an expected pixel shows the index it came from: data
// byte 07 becomes 0x070707.
uint32_t greyRamp(int i) { return uint32_t(i) * 0x010101; }

}  // namespace

TEST(Pcx, ReadsPeerFilesAsThePeerDecodesThem) {
  REQUIRE_TOOL("ppmtopcx", "netpbm");
  REQUIRE_TOOL(testsupport::imageMagick(), "imagemagick");
  TempDir dir;
  const std::string im = testsupport::imageMagick();
  struct Case {
    const char *name;
    // An 8-bit file holds at most 256 colours, so these cases need a source with few colours to
    // compare equal to it afterwards.
    bool fewColours;
    int width, height;
    std::string make;    // from in.ppm to the PCX file
    std::string decode;  // from the PCX file to PPM on standard output
  };
  const std::string in = q(dir.file("in.ppm")), out = q(dir.file("out.pcx"));
  const Case cases[] = {
      {"ppmtopcx -8bit", true, 61, 37, "ppmtopcx -8bit " + in + " > " + out, "pcxtoppm " + out},
      {"ppmtopcx -24bit", false, 61, 37, "ppmtopcx -24bit " + in + " > " + out, "pcxtoppm " + out},
      {"ppmtopcx -8bit even", true, 64, 20, "ppmtopcx -8bit " + in + " > " + out, "pcxtoppm " + out},
      {"convert truecolour", false, 33, 21, im + " " + in + " " + out, im + " " + out + " -depth 8 ppm:-"},
      {"convert palette", true, 33, 21, im + " " + in + " -type Palette " + out, im + " " + out + " -depth 8 ppm:-"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Image source = c.fewColours ? posterized(c.width, c.height, 7) : testsupport::makeTestImage(c.width, c.height, 3);
    ASSERT_TRUE(testsupport::writePpm(dir.file("in.ppm"), source));
    // Every case writes the same two paths. Stopping on a failed conversion keeps the file of the
    // previous case from being read as this one's.
    ASSERT_EQ(testsupport::run(c.make + " 2>/dev/null"), 0);
    Image expected = peerDecode(c.decode, dir.file("peer.ppm"));
    rasterDef *raster = readPcxFile(dir.file("out.pcx").c_str());
    ASSERT_NE(raster, nullptr);
    EXPECT_EQ(testsupport::maxChannelDifference(toImage(raster), expected), 0);
    // Comparing with the source as well shows that the conversion itself lost nothing, so
    // agreement with the peer is agreement on the right pixels.
    EXPECT_EQ(testsupport::maxChannelDifference(toImage(raster), source), 0);
    freeRaster(raster);
  }
}

TEST(Pcx, OurFileIsReadByPcxtoppmAndByUs) {
  REQUIRE_TOOL("pcxtoppm", "netpbm");
  TempDir dir;
  Image source = posterized(45, 23, 11);  // odd width: odd bytes per line, no padding
  rasterDef *raster = fromImage(source);
  const std::string path = dir.file("ours.pcx");
  ASSERT_EQ(writePcxFile(raster, path.c_str()), 1);

  std::string bytes = testsupport::readFile(path);
  // 128 bytes of header and 769 of palette; strictly more means there is some pixel data between
  // them. It also keeps the fixed offsets below inside the string.
  ASSERT_GT(bytes.size(), 128u + 769u);
  // The casts to uint8_t matter where char is signed: a byte of 80 or more would otherwise widen
  // to a negative number and spoil the combined value.
  EXPECT_EQ(uint8_t(bytes[66]) | uint8_t(bytes[67]) << 8, 45);  // bytes per line = width
  EXPECT_EQ(uint8_t(bytes[8]) | uint8_t(bytes[9]) << 8, 44);
  EXPECT_EQ(uint8_t(bytes[10]) | uint8_t(bytes[11]) << 8, 22);
  EXPECT_EQ(bytes[65], 1);
  EXPECT_EQ(bytes[bytes.size() - 769], 12);

  // The peer reads the file before our own reader does: a mistake shared by our writer and reader
  // would cancel out in the round trip alone.
  Image peer = peerDecode("pcxtoppm " + q(path), dir.file("peer.ppm"));
  EXPECT_EQ(testsupport::maxChannelDifference(peer, source), 0);
  rasterDef *back = readPcxFile(path.c_str());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(testsupport::maxChannelDifference(toImage(back), source), 0);
  freeRaster(back);
  freeRaster(raster);
}

TEST(Pcx, ColoursThePaletteDroppedBecomeTheirNearestEntry) {
  REQUIRE_TOOL("pcxtoppm", "netpbm");
  TempDir dir;
  Image source = testsupport::makeTestImage(80, 60, 5);
  // With more than 256 colours in the source, the palette cannot hold them all and some pixels
  // must take another entry.
  ASSERT_GT(std::set<uint32_t>(source.pixels.begin(), source.pixels.end()).size(), 256u);
  rasterDef *raster = fromImage(source);
  const std::string path = dir.file("many.pcx");
  ASSERT_EQ(writePcxFile(raster, path.c_str()), 1);
  freeRaster(raster);

  std::string bytes = testsupport::readFile(path);
  std::vector<uint32_t> palette;
  for (size_t p = bytes.size() - 768; p < bytes.size(); p += 3)
    palette.push_back(uint8_t(bytes[p]) << 16 | uint8_t(bytes[p + 1]) << 8 | uint8_t(bytes[p + 2]));
  // Squared distance over the three channels. The largest value is 3 x 255 x 255 = 195075, so int
  // is wide enough and 1 << 30 can serve as the starting best.
  auto distance = [](uint32_t a, uint32_t b) {
    int dr = int(a >> 16 & 255) - int(b >> 16 & 255), dg = int(a >> 8 & 255) - int(b >> 8 & 255),
        db = int(a & 255) - int(b & 255);
    return dr * dr + dg * dg + db * db;
  };
  Image peer = peerDecode("pcxtoppm " + q(path), dir.file("peer.ppm"));
  ASSERT_EQ(peer.pixels.size(), source.pixels.size());
  for (size_t i = 0; i < source.pixels.size(); i++) {
    int best = 1 << 30;
    for (uint32_t c : palette) best = std::min(best, distance(c, source.pixels[i]));
    // Distances are compared, not colours: two entries can be equally near a pixel, and either
    // choice is accepted.
    ASSERT_EQ(distance(peer.pixels[i], source.pixels[i]), best) << "pixel " << i;
  }
}

// A count byte is C0 plus a count of up to 63, followed by the value. 100 equal bytes become FF 07
// (63) and E5 07 (37). A lone C5 still needs the count byte C1, because by itself it would read as
// a count; a lone 41 is below C0 and stands alone.
TEST(Pcx, RunCodingByteLayout) {
  struct Case {
    std::vector<unsigned char> line;
    std::string coded;
  };
  const Case cases[] = {
      {std::vector<unsigned char>(100, 0x07), "\xff\x07\xe5\x07"},  // runs of 63 and 37
      {{0xC5}, "\xc1\xc5"},
      {{0x41}, "\x41"},
      {{0x41, 0x41, 0x42}, "\xc2\x41\x42"},
  };
  for (const Case &c : cases) {
    FILE *file = tmpfile();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(pcxEncLine(c.line.data(), int(c.line.size()), file), int(c.coded.size()));
    rewind(file);
    std::string written(64, '\0');
    // The read fills at most the 64 bytes reserved, then the string shrinks to what was there, so
    // extra bytes written by the coder would show in the comparison.
    written.resize(fread(&written[0], 1, written.size(), file));
    EXPECT_EQ(written, c.coded);

    // Read back item by item, the line comes out again.
    rewind(file);
    std::vector<unsigned char> decoded;
    int value, count;
    while (pcxEncGet(&value, &count, file) == 0) decoded.insert(decoded.end(), count, value);
    EXPECT_EQ(decoded, c.line);
    fclose(file);
  }
}

TEST(Pcx, RunItemsOutOfRangeCutShortOrNotWritten) {
  FILE *file = tmpfile();
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(pcxEncPut(5, 0, file), 0);
  EXPECT_EQ(pcxEncPut(5, 64, file), 0);  // would read back as a count of 0
  EXPECT_EQ(pcxEncPut(5, -1, file), 0);
  EXPECT_EQ(pcxEncPut(5, 1, nullptr), 0);
  // None of the refused puts may leave a byte behind, not even a count byte, or the items read
  // back below would be shifted.
  EXPECT_EQ(ftell(file), 0);
  EXPECT_EQ(pcxEncPut(0x1C5, 1, file), 2);  // only the byte is stored: C1 C5
  EXPECT_EQ(pcxEncPut(0x141, 1, file), 1);  // its byte is below C0: 41 alone
  EXPECT_EQ(pcxEncPut(0xC0, 63, file), 2);
  fputc(0xC0, file);  // a count byte of 0 with its value
  fputc(0x09, file);
  fputc(0xC3, file);  // a count byte without its value
  rewind(file);
  // The bytes now read C1 C5, 41, FF C0, C0 09, C3. A count of 0 is a successful item that yields
  // no pixels; the C3 without a value and the plain end of file both give -1.
  struct {
    int result, value, count;
  } expected[] = {{0, 0xC5, 1}, {0, 0x41, 1}, {0, 0xC0, 63}, {0, 0x09, 0}, {-1, 0, 0}, {-1, 0, 0}};
  for (const auto &e : expected) {
    int value = 0, count = 0;
    ASSERT_EQ(pcxEncGet(&value, &count, file), e.result);
    // Value and count are compared only after a successful read; on -1 nothing is expected of
    // them.
    if (e.result == 0) {
      EXPECT_EQ(value, e.value);
      EXPECT_EQ(count, e.count);
    }
  }
  fclose(file);

  // A device that refuses every write, unbuffered so that each put reaches it.
  FILE *full = fopen("/dev/full", "wb");
  ASSERT_NE(full, nullptr);
  setvbuf(full, nullptr, _IONBF, 0);
  const std::vector<unsigned char> line(100, 0x07);
  // One put of each form: a single byte, then a count byte with its value.
  EXPECT_EQ(pcxEncPut(0x41, 1, full), 0);
  EXPECT_EQ(pcxEncPut(0x41, 2, full), 0);
  EXPECT_EQ(pcxEncLine(line.data(), int(line.size()), full), 0);
  fclose(full);

  // Room for the first run only: the line as a whole failed.
  char room[2];
  // The two bytes hold FF 07, the run of 63; the run of 37 that follows has no room, and the
  // result must be 0 rather than the 2 bytes that did fit.
  FILE *small = fmemopen(room, sizeof room, "wb");
  ASSERT_NE(small, nullptr);
  setvbuf(small, nullptr, _IONBF, 0);
  EXPECT_EQ(pcxEncLine(line.data(), int(line.size()), small), 0);
  fclose(small);

  // A run stops at the line's length, whatever follows in memory.
  const unsigned char sevens[4] = {7, 7, 7, 7};
  FILE *part = tmpfile();
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(pcxEncLine(sevens, 2, part), 2);
  rewind(part);
  EXPECT_EQ(fgetc(part), 0xC2);
  EXPECT_EQ(fgetc(part), 7);
  EXPECT_EQ(fgetc(part), EOF);
  fclose(part);
}

TEST(Pcx, HandMadeFiles) {
  TempDir dir;
  struct Case {
    const char *name;
    std::string bytes;
    int width, height;
    std::vector<uint32_t> pixels;
  };
  const Case cases[] = {
      // Uncoded data, bytes per line above the width: the extra byte is not a pixel.
      {"uncoded",
       header(3, 2, 1, 4, 0, 5) + std::string("\x01\x02\x03\x09\x04\x05\x06\x09", 8) + palette256(greyRamp),
       3,
       2,
       {0x010101, 0x020202, 0x030303, 0x040404, 0x050505, 0x060606}},
      // A run that goes on past the end of the first line fills the second.
      {"run across lines", header(4, 2, 1, 4, 1, 5) + "\xc8\x10" + palette256(greyRamp), 4, 2,
       std::vector<uint32_t>(8, 0x101010)},
      // Three planes: red, green and blue parts of each line.
      {"three planes", header(2, 1, 3, 2, 1, 5) + "\x10\x11\x20\x21\x30\x31", 2, 1, {0x102030, 0x112131}},
      // Three planes take no palette: what follows their data is not read.
      {"three planes, a stray palette mark after",
       header(2, 1, 3, 2, 1, 5) + "\x10\x11\x20\x21\x30\x31\x0c\x01",
       2,
       1,
       {0x102030, 0x112131}},
      // The smallest image: one pixel, one byte per line.
      {"one pixel", header(1, 1, 1, 1, 1, 5) + "\x07" + palette256(greyRamp), 1, 1, {0x070707}},
      // Version 5 without a 256-colour palette: the header's 16 colours.
      {"header palette",
       [] {
         std::string h = header(2, 1, 1, 2, 1, 5);
         // The header's palette starts at byte 16 with three bytes per entry, so entry 1 begins at
         // 19. Entry 0 stays black, which is the second pixel's colour.
         h[16 + 3] = char(0xAA);  // entry 1 red
         // The length is given because the data contains a zero byte, at which a plain literal
         // would end.
         return h + std::string("\x01\x00", 2);
       }(),
       2,
       1,
       {0xAA0000, 0x000000}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file("hand.pcx");
    ASSERT_TRUE(testsupport::writeFile(path, c.bytes));
    rasterDef *raster = readPcxFile(path.c_str());
    ASSERT_NE(raster, nullptr);
    EXPECT_EQ(raster->width, c.width);
    EXPECT_EQ(raster->height, c.height);
    // Pixels lie row after row without gaps, and whole 32-bit values are compared, so the byte
    // above red must be 0 too.
    EXPECT_EQ(std::vector<uint32_t>(raster->pixels, raster->pixels + c.width * c.height), c.pixels);
    freeRaster(raster);
  }
}

TEST(Pcx, DamagedFilesAreRefused) {
  TempDir dir;
  Image source = testsupport::makeTestImage(40, 30, 2);
  rasterDef *raster = fromImage(source);
  const std::string good = dir.file("good.pcx");
  ASSERT_EQ(writePcxFile(raster, good.c_str()), 1);
  freeRaster(raster);
  const std::string bytes = testsupport::readFile(good);
  // Offset of the palette mark, which is one past the last byte of coded data.
  const size_t dataEnd = bytes.size() - 769;

  std::vector<std::pair<std::string, std::string>> cases;
  // The first four cuts fall inside the header, 128 leaves a header with no data, and the last one
  // drops just the final data byte.
  for (size_t cut : {size_t(0), size_t(1), size_t(64), size_t(127), size_t(128), size_t(129),
                     size_t(128 + (dataEnd - 128) / 2), dataEnd - 1})
    cases.push_back({"cut at " + std::to_string(cut), bytes.substr(0, cut)});
  // Returns a changed copy and leaves the good bytes alone, so each case carries only its own
  // damage.
  auto patched = [&](size_t at, std::initializer_list<int> values) {
    std::string b = bytes;
    for (int v : values) b[at++] = char(v);
    return b;
  };
  cases.push_back({"cut in the palette", bytes.substr(0, bytes.size() - 100)});
  // Bytes 4 to 9 are xmin, ymin and xmax, so this sets xmin 10 and xmax 5.
  cases.push_back({"xmax below xmin", patched(4, {10, 0, 0, 0, 5, 0})});
  cases.push_back({"ymax below ymin", patched(6, {100, 0})});
  cases.push_back({"zero width", header(0, 1, 1, 1, 1, 5) + "\x07" + palette256(greyRamp)});
  cases.push_back({"zero height", header(1, 0, 1, 1, 1, 5) + "\x07" + palette256(greyRamp)});
  cases.push_back({"negative xmax", patched(8, {0x00, 0x80})});
  // The image is 40 wide, so 39 is the largest value that is too small.
  cases.push_back({"bytes per line below width", patched(66, {39, 0})});
  cases.push_back({"negative bytes per line", patched(66, {0xff, 0xff})});
  cases.push_back({"two planes", patched(65, {2})});
  cases.push_back({"four planes", patched(65, {4})});
  // Both corners become 32767, a size of 32768 by 32768: 2^30 pixels, whose 4-byte values would
  // need 2^32 bytes, more than 32 bits can count.
  cases.push_back({"largest corners", patched(8, {0xff, 0x7f, 0xff, 0x7f})});
  cases.push_back({"large image, little data", header(10001, 10001, 1, 10001, 1, 5) + std::string(40, 'x')});
  // 3 x 30000 x 30000 is 2.7 thousand million bytes, past the range of a 32-bit int, while only 40
  // bytes of data follow.
  cases.push_back({"large three planes", header(30000, 30000, 3, 30000, 0, 5) + std::string(40, 'x')});
  // 8 lines of 8 bytes need 64, so exactly one byte is lacking.
  cases.push_back({"uncoded data short", header(8, 8, 1, 8, 0, 5) + std::string(63, 'x')});
  expectRefused(readPcxFile, dir, "pcx", cases);
}

TEST(Pcx, AFailedWriteKeepsTheOldFile) { expectFailedWriteKeepsOld(writePcxFile, "pcx"); }
