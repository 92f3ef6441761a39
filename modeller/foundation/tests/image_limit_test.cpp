// Image sizes past one block: every image reader refuses a picture whose
// pixels pass the allocator's block limit (lowered, so that the boundary
// sits on a small file), and sparse files whose stated sides make the pixel
// bytes pass 2^31 or wrap an int product.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "bmp.h"
#include "gif.h"
#include "jpeg.h"
#include "pcx.h"
#include "peer.h"
#include "pnm.h"
#include "raster.h"
#include "sparsefile_fixture.h"
#include "tempdir.h"
#include "tga.h"

using testsupport::TempDir;

namespace {

const int kSide = 64;                             // the test picture is kSide x kSide
const long long kPixelBytes = kSide * kSide * 4;  // what its raster takes

// A picture of one colour in each format: its file is smaller than its
// raster, so that a lowered limit between the two is the raster's to refuse.
std::string writePicture(const TempDir &dir, const std::string &ext) {
  const std::string path = dir.file("flat." + ext);
  if (ext == "gif") {
    testsupport::Image image = testsupport::makeTestImage(kSide, kSide, 1);
    for (auto &p : image.pixels) p = 0x336699;
    const std::string ppm = dir.file("flat.ppm");
    EXPECT_TRUE(testsupport::writePpm(ppm, image));
    EXPECT_EQ(testsupport::magickConvert(ppm, path, "-interlace GIF"), 0);
  } else {
    rasterDef *raster = newRaster(kSide, kSide, 0x336699);
    EXPECT_NE(saveRaster(raster, path.c_str()), 0) << path;
    freeRaster(raster);
  }
  return path;
}

std::string le16(unsigned v) { return std::string{char(v & 255), char(v >> 8 & 255)}; }
std::string le32(uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); }

// An 8-bit run-length coded BMP of the given sides: the headers and a
// palette of zeros; the hole after them reads as end-of-line codes.
std::string bmpRleHeader(uint32_t width, uint32_t height) {
  const uint32_t offset = 14 + 40 + 1024;
  std::string h = "BM" + le32(0) + le32(0) + le32(offset);
  h += le32(40) + le32(width) + le32(height) + le16(1) + le16(8) + le32(1) + le32(0) + le32(2835) + le32(2835) +
       le32(0) + le32(0);
  return h + std::string(1024, '\0');
}

// A run-length coded true-colour TGA of the given sides.
std::string tgaRleHeader(unsigned width, unsigned height) {
  return std::string{0, 0, 10, 0, 0, 0, 0, 0} + le16(0) + le16(0) + le16(width) + le16(height) + char(24) + char(0);
}

}  // namespace

TEST(ImageLimit, EachReaderRefusesAPictureWhosePixelsPassTheBlockLimit) {
  TempDir dir;
  struct Row {
    const char *ext;
    rasterDef *(*read)(const char *name);
  } rows[] = {
      {"bmp", readBmpFile}, {"pcx", readPcxFile}, {"tga", readTgaFile}, {"jpg", readJpegFile}, {"gif", readGifFile}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.ext);
    if (std::string(row.ext) == "gif" && !testsupport::haveTool(testsupport::imageMagick())) continue;
    const std::string path = writePicture(dir, row.ext);
    {
      BlockLimit limit(kPixelBytes - 1);
      EXPECT_EQ(row.read(path.c_str()), nullptr);
    }
    BlockLimit limit(kPixelBytes);
    rasterDef *raster = row.read(path.c_str());
    ASSERT_NE(raster, nullptr);
    EXPECT_EQ(raster->width, kSide);
    EXPECT_EQ(raster->height, kSide);
    if (std::string(row.ext) != "jpg") {
      EXPECT_EQ(raster->pixels[kSide * kSide - 1], 0x336699);
    }
    freeRaster(raster);
  }
}

TEST(ImageLimit, SparseFilesWhosePixelBytesPassOrWrapAnIntAreRefused) {
  TempDir dir;
  // sides whose pixel count times 4 bytes: passes 2^31 (its int product
  // negative), or passes 2^32 (its int product a few bytes)
  struct Row {
    const char *name;
    uint32_t width, height;
  } rows[] = {
      {"just past", 3, uint32_t(countPastBlock(4) / 3)}, {"negative", 65535, 8193}, {"wraps small", 65535, 16385}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const int64_t pixels = int64_t(row.width) * row.height;
    ASSERT_GT(pixels * 4, int64_t(INT32_MAX));
    // a hole long enough that each reader's own test of the data left passes
    const std::string bmp = dir.file("hole.bmp");
    SparseFile bmpFile(bmp, bmpRleHeader(row.width, row.height), uint64_t(pixels / 256 + 4096));
    ASSERT_TRUE(bmpFile.ok()) << bmpFile.why();
    EXPECT_EQ(readBmpFile(bmp.c_str()), nullptr);
    if (row.width > 0xFFFF || row.height > 0xFFFF) continue;
    const std::string tga = dir.file("hole.tga");
    SparseFile tgaFile(tga, tgaRleHeader(row.width, row.height), uint64_t(pixels / 128 * 4 + 4096));
    ASSERT_TRUE(tgaFile.ok()) << tgaFile.why();
    EXPECT_EQ(readTgaFile(tga.c_str()), nullptr);
  }
}
