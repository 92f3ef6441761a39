// TIFF files we write: the exact byte layout, and libtiff's and netpbm's
// reading of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "peer.h"
#include "pnm.h"
#include "raster.h"
#include "tempdir.h"
#include "tiff.h"
#include "write_limit.h"

using namespace testsupport;

namespace {

void le16(std::string &s, unsigned v) {
  s += char(v & 255);
  s += char(v >> 8);
}
// Low half first, which with le16 gives the byte order that the "II" at the start of the file
// announces.
void le32(std::string &s, unsigned v) {
  le16(s, v & 0xFFFF);
  le16(s, v >> 16);
}
// Each entry takes 2 + 2 + 4 + 4 = 12 bytes; the offsets in expectedFile count on that.
void entry(std::string &s, unsigned tag, unsigned type, unsigned count, unsigned value) {
  le16(s, tag);
  le16(s, type);
  le32(s, count);
  le32(s, value);  // SHORT values stand in the low bytes
}

// The file the format table gives for a raster, built independently of the writer.
std::string expectedFile(int width, int height, const std::string &rgb) {
  // The pixel data rounded up to an even length, so that the directory at 8 + a starts on an even
  // offset. Three bytes of rgb give a = 4.
  unsigned a = unsigned(rgb.size() + (rgb.size() & 1));
  std::string s = "II";
  le16(s, 42);
  le32(s, 8 + a);
  s += rgb;
  if (rgb.size() & 1) s += char(0);
  // Must equal the number of entries below, which stand in ascending order of tag as TIFF
  // requires. The directory takes 2 + 14 * 12 + 4 = 174 bytes and so ends at 182 + a.
  le16(s, 14);
  entry(s, 256, 3, 1, width);
  entry(s, 257, 3, 1, height);
  // Three SHORTs need six bytes and do not fit the four-byte value field, so the field holds their
  // offset, just past the directory. The two resolutions follow at 188 + a and 196 + a, eight
  // bytes each.
  entry(s, 258, 3, 3, 182 + a);
  entry(s, 259, 3, 1, 1);
  entry(s, 262, 3, 1, 2);
  entry(s, 273, 4, 1, 8);
  entry(s, 274, 3, 1, 1);
  entry(s, 277, 3, 1, 3);
  entry(s, 278, 4, 1, height);
  // The length of the data without the padding byte.
  entry(s, 279, 4, 1, unsigned(rgb.size()));
  entry(s, 282, 5, 1, 188 + a);
  entry(s, 283, 5, 1, 196 + a);
  entry(s, 284, 3, 1, 1);
  entry(s, 296, 3, 1, 1);
  // No further directory follows.
  le32(s, 0);
  for (int i = 0; i < 3; i++) le16(s, 8);
  // Two fractions of 1/1, the horizontal and the vertical resolution.
  for (int i = 0; i < 4; i++) le32(s, 1);
  return s;
}

TEST(Tiff, GoldenLayouts) {
  TempDir dir;
  // Sizes are 204 + a: 208 for 3 bytes padded to 4, and 210 for 6. Red is stored first, and the
  // pixel -1 shows that the top byte of an int is left out.
  struct Case {
    int width;
    std::vector<int> pixels;
    std::string rgb;
    size_t size;
  } cases[] = {
      {1, {0x123456}, "\x12\x34\x56", 208},
      {2, {0x00FF8001, -1}, std::string("\xFF\x80\x01\xFF\xFF\xFF", 6), 210},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.width);
    rasterDef *raster = newRaster(c.width, 1, 0);
    for (int i = 0; i < c.width; i++) raster->pixels[i] = c.pixels[i];
    std::string path = dir.file("golden.tif");
    ASSERT_EQ(writeTiffFile(raster, path.c_str()), 1);
    std::string bytes = readFile(path);
    EXPECT_EQ(bytes.size(), c.size);
    EXPECT_TRUE(bytes == expectedFile(c.width, 1, c.rgb));
    freeRaster(raster);
  }
}

TEST(Tiff, ReadByPeersPixelExact) {
  REQUIRE_TOOL("tifftopnm", "netpbm");
  REQUIRE_TOOL("tiffinfo", "libtiff-tools");
  TempDir dir;
  for (int width : {97, 1, 70000}) {  // odd data size (padding); a side beyond 65535
    SCOPED_TRACE(width);
    // Two rows keep the wide picture small. Its width does not fit a SHORT, so expectedFile, which
    // writes sides as SHORT, does not apply here.
    int height = width == 70000 ? 2 : 61;
    Image source = makeTestImage(width, height, 11);
    rasterDef *raster = newRaster(width, height, 0);
    for (size_t i = 0; i < source.pixels.size(); i++) raster->pixels[i] = int(source.pixels[i]);
    std::string path = dir.file("image.tif");
    ASSERT_EQ(writeTiffFile(raster, path.c_str()), 1);
    freeRaster(raster);

    int status = -1;
    std::string info = runOutput("tiffinfo " + shellQuote(path) + " 2>&1", &status);
    EXPECT_EQ(status, 0) << info;
    EXPECT_NE(info.find("Image Width: " + std::to_string(width) + " Image Length: " + std::to_string(height)),
              std::string::npos)
        << info;
    EXPECT_NE(info.find("Photometric Interpretation: RGB color"), std::string::npos) << info;
    EXPECT_NE(info.find("Samples/Pixel: 3"), std::string::npos) << info;
    // Without their first letters the words match in either case; 2>&1 above brings the messages
    // of tiffinfo into info.
    EXPECT_EQ(info.find("arning"), std::string::npos) << info;
    EXPECT_EQ(info.find("rror"), std::string::npos) << info;

    std::string pnm = dir.file("image.pnm");
    ASSERT_EQ(run("tifftopnm " + shellQuote(path) + " > " + shellQuote(pnm) + " 2>/dev/null"), 0);
    Image decoded;
    ASSERT_TRUE(readPnm(pnm, decoded));
    EXPECT_EQ(maxChannelDifference(decoded, source), 0);
  }
}

TEST(Tiff, FailedWritesKeepTheOldFile) {
  TempDir dir;
  std::string path = dir.file("old.tif");
  ASSERT_TRUE(writeFile(path, "old contents"));
  rasterDef *raster = newRaster(300, 200, 0x336699);
  {
    // The picture needs 300 * 200 * 3 = 180000 bytes, so the write breaks off partway. The limit
    // ends with this block, and the refusals after it have other causes.
    WriteLimit limit(5000);
    EXPECT_EQ(writeTiffFile(raster, path.c_str()), 0);
  }
  rasterDef *empty = newRaster(0, 0, 0);
  EXPECT_EQ(writeTiffFile(empty, path.c_str()), 0);
  EXPECT_EQ(writeTiffFile(nullptr, path.c_str()), 0);
  EXPECT_EQ(readFile(path), "old contents");
  // -A also lists names with a leading dot, so a hidden temporary left behind would show.
  EXPECT_EQ(runOutput("ls -A " + shellQuote(dir.path())), "old.tif\n");
  EXPECT_EQ(writeTiffFile(raster, dir.file("no/such/folder.tif").c_str()), 0);
  freeRaster(empty);
  freeRaster(raster);
}

}  // namespace
