// Texture maps: the halving rule, halfRaster, storage conversions, the bump
// transform and the "midmap  " chunk.
#include "midmap.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "color.h"
#include "memreport.h"
#include "zkmem.h"

namespace {

// Runs initColorVar before each test, since the tests below compare canvas bytes with what
// rgbToColor and colorToRgb give.
class MidmapTest : public ::testing::Test {
 protected:
  void SetUp() override { initColorVar(); }
};

// The caller frees the raster. The unsigned factor makes the product wrap instead of overflowing,
// and because it is odd the low 24 bits differ for every pixel of an image this small, so a
// shifted or swapped pixel shows up in a comparison. Pixel 0 is 0 and pixel 1 is 0x3779B1.
rasterDef *pattern(int w, int h) {
  rasterDef *r = newRaster(w, h, 0);
  for (int i = 0; i < w * h; i++) r->pixels[i] = (i * 2654435761u) & 0xFFFFFF;
  return r;
}

// Takes a copy, so the values can still be compared after a conversion has replaced the raster. It
// relies on the rows lying one after another without padding.
std::vector<int> pixelsOf(const rasterDef *r) { return std::vector<int>(r->pixels, r->pixels + r->width * r->height); }

// The bytes a writer produces.
template <typename F>
std::string written(F write) {
  FILE *f = tmpfile();
  EXPECT_TRUE(write(f));
  // The position after writing is the length, so it has to be taken before the rewind, which also
  // allows the stream to switch from writing to reading.
  long n = ftell(f);
  std::string bytes(n, '\0');
  rewind(f);
  EXPECT_EQ(fread(&bytes[0], 1, n, f), (size_t)n);
  fclose(f);
  return bytes;
}

// Reads a "midmap  " chunk (header included) from bytes; returns the
// reader's result.
int readBytes(const std::string &bytes, midmapDef **out) {
  // The cast is there because fmemopen takes a non-const pointer; the stream is opened for reading
  // only. Its end is the end of the string, so a shortened string acts as a file that stops early.
  FILE *f = fmemopen((void *)bytes.data(), bytes.size(), "rb");
  chunkDef header;
  int ok = 0;
  *out = nullptr;
  // A header that cannot be read leaves the result 0 and the map null, which looks to the caller
  // like a refusal by the chunk reader.
  if (readChunkHeader(f, &header)) ok = readMidmapChunk(f, &header, out);
  fclose(f);
  return ok;
}

// Most significant byte first: 20 becomes 00 00 00 14, and -4 becomes FF FF FF FC.
std::string be32(int v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; i++) s[i] = (char)(v >> (24 - 8 * i));
  return s;
}
// The tag must have eight characters, padded with spaces, as exactly eight are copied. The length
// counts the payload without the 12 header bytes, so an 8x8 raster chunk states 8 + 256 = 264 and
// takes 276 bytes.
std::string chunk(const char *tag, const std::string &payload) {
  return std::string(tag, 8) + be32((int)payload.size()) + payload;
}
std::string rasterChunk(int w, int h, int color) {
  std::string p = be32(w) + be32(h);
  for (int i = 0; i < w * h; i++) p += be32(color);
  return chunk("raster  ", p);
}
// A grey level takes one byte, where a colour pixel takes four.
std::string monoChunk(int w, int h, int level) {
  return chunk("moraster", be32(w) + be32(h) + std::string(w * h, (char)level));
}

TEST_F(MidmapTest, LevelsHalveUntilTheSmallerSideIsFourOrLess) {
  // For 300x17 the smaller side goes 17, 8, 4, which makes three levels. 9x4 already starts at 4
  // and keeps one, however long the other side is.
  struct {
    int w, h, levels;
  } cases[] = {{4, 4, 1}, {8, 8, 2}, {300, 17, 3}, {256, 128, 6}, {5, 9, 2}, {1, 7, 1}, {9, 4, 1}};
  for (auto c : cases) EXPECT_EQ(midmapLevelCount(c.w, c.h), c.levels) << c.w << "x" << c.h;

  rasterDef *src = pattern(300, 17);
  midmapDef *map = newMidmap(src, MIDMAP_RASTER);
  ASSERT_EQ(map->nbLevels, 3);
  const int sizes[3][2] = {{300, 17}, {150, 8}, {75, 4}};
  for (int k = 0; k < 3; k++) {
    EXPECT_EQ(map->rasters[k]->width, sizes[k][0]);
    EXPECT_EQ(map->rasters[k]->height, sizes[k][1]);
  }
  EXPECT_EQ(pixelsOf(map->rasters[0]), pixelsOf(src));
  // Each level halves the previous full-colour level.
  rasterDef *half = halfRaster(map->rasters[1]);
  EXPECT_EQ(pixelsOf(map->rasters[2]), pixelsOf(half));
  freeRaster(half);
  freeMidmap(map);
  freeRaster(src);
}

TEST_F(MidmapTest, HalfRasterAveragesTwoByTwoBlocks) {
  rasterDef *src = newRaster(2, 2, 0);
  // The four values of each channel add up to 0 + 4 + 12 + 8 = 24, so the average is 6.
  const int grey[4] = {0x000000, 0x040404, 0x0C0C0C, 0x080808};
  memcpy(src->pixels, grey, sizeof grey);
  rasterDef *half = halfRaster(src);
  ASSERT_EQ(half->width, 1);
  ASSERT_EQ(half->height, 1);
  EXPECT_EQ(half->pixels[0], 0x060606);
  freeRaster(half);
  freeRaster(src);

  // Odd sizes leave the last row and column out; channels round down.
  src = newRaster(3, 3, 0xFFFFFF);
  src->pixels[0] = 0x010203;
  half = halfRaster(src);
  ASSERT_EQ(half->width, 1);
  // Only the top left 2x2 block counts, and each channel is divided separately: 766 / 4 and 767 /
  // 4 give 191, 768 / 4 gives 192, so the pixel is 0xBFBFC0. Dividing the packed value would carry
  // remainders from one channel into the next.
  EXPECT_EQ(half->pixels[0], (0x01 + 3 * 255) / 4 << 16 | (0x02 + 3 * 255) / 4 << 8 | (0x03 + 3 * 255) / 4);
  freeRaster(half);
  freeRaster(src);

  src = newRaster(1, 6, 0x808080);
  // A side of 1 halves to 0, and the result is still a raster to be freed, not null.
  half = halfRaster(src);
  EXPECT_EQ(half->width, 0);
  EXPECT_EQ(half->height, 3);
  freeRaster(half);
  freeRaster(src);

  // an image with no pixels, as the halving of a line gives, makes no map
  for (int wide : {0, 1}) {
    rasterDef *empty = newRaster(wide ? 3 : 0, wide ? 0 : 3, 0);
    EXPECT_EQ(newMidmap(empty, MIDMAP_RASTER), nullptr) << wide;
    freeRaster(empty);
    monoRasterDef *grey = newMonoRaster(wide ? 3 : 0, wide ? 0 : 3, 0);
    EXPECT_EQ(newMonoMidmap(grey), nullptr) << wide;
    freeMonoRaster(grey);
  }
}

TEST_F(MidmapTest, SetTypeConvertsWithoutDithering) {
  rasterDef *src = pattern(16, 16);
  midmapDef *map = newMidmap(src, MIDMAP_RASTER);
  rasterDef **rasters = map->rasters;
  midmapSetType(map, MIDMAP_RASTER);
  EXPECT_EQ(map->rasters, rasters);  // same type: untouched

  // Copied beforehand because the conversion drops the raster array.
  std::vector<std::vector<int>> before;
  for (int k = 0; k < map->nbLevels; k++) before.push_back(pixelsOf(map->rasters[k]));
  midmapSetType(map, MIDMAP_CANVAS);
  ASSERT_EQ(map->type, MIDMAP_CANVAS);
  ASSERT_EQ(map->rasters, nullptr);
  // Every level is converted from its own pixels. Dithering would let the result depend on a
  // pixel's position, and this comparison would then fail.
  for (int k = 0; k < map->nbLevels; k++)
    for (size_t i = 0; i < before[k].size(); i++)
      ASSERT_EQ(map->canvases[k]->pixels[i], rgbToColor(before[k][i])) << k << " " << i;

  // Back and forth rebuilds the same nearest-colour canvases.
  std::vector<unsigned char> canvas0(map->canvases[0]->pixels, map->canvases[0]->pixels + 256);
  // The first conversion loses colour, but the second must not lose more: a colour taken from the
  // palette has to map back to the same canvas byte.
  midmapSetType(map, MIDMAP_RASTER);
  EXPECT_EQ(map->rasters[0]->pixels[5], colorToRgb(canvas0[5]));
  midmapSetType(map, MIDMAP_CANVAS);
  EXPECT_EQ(std::vector<unsigned char>(map->canvases[0]->pixels, map->canvases[0]->pixels + 256), canvas0);
  EXPECT_EQ(map->nbLevels, 3);
  freeMidmap(map);

  // 16-bit levels hold RGB565.
  map = newMidmap(src, MIDMAP_RASTER);
  midmapSetType(map, MIDMAP_HIGHCOLOR);
  ASSERT_EQ(map->type, MIDMAP_HIGHCOLOR);
  midmapSetType(map, MIDMAP_RASTER);
  // Only the top 5, 6 and 5 bits of red, green and blue must survive; the low bits are left
  // unchecked. Pixel 1, 0x3779B1, has to keep 6, 30 and 22.
  for (int i = 0; i < 256; i++) {
    int c = src->pixels[i], got = map->rasters[0]->pixels[i];
    ASSERT_EQ(got >> 19 & 31, c >> 19 & 31);
    ASSERT_EQ(got >> 10 & 63, c >> 10 & 63);
    ASSERT_EQ(got >> 3 & 31, c >> 3 & 31);
  }
  freeMidmap(map);

  // A grey map keeps its levels; null is accepted.
  monoRasterDef *grey = newMonoRaster(8, 8, 40);
  map = newMonoMidmap(grey);
  midmapSetType(map, MIDMAP_CANVAS);
  EXPECT_EQ(map->type, MIDMAP_MONO);
  EXPECT_TRUE(midmapIsMonochrome(map));
  midmapSetType(nullptr, MIDMAP_CANVAS);
  freeMidmap(map);
  freeMonoRaster(grey);
  freeRaster(src);
}

TEST_F(MidmapTest, CanvasMapsAreDitheredFromFullColourLevels) {
  rasterDef *src = newRaster(8, 8, 0x7F7F7F);  // between two cube levels
  midmapDef *map = newMidmap(src, MIDMAP_CANVAS);
  // Marks each canvas byte that occurs, so the sum counts different colours. The source is
  // uniform, so more than one can only come from dithering.
  std::vector<int> seen(256, 0);
  for (int i = 0; i < 64; i++) seen[map->canvases[0]->pixels[i]] = 1;
  int distinct = 0;
  for (int s : seen) distinct += s;
  EXPECT_GT(distinct, 1);  // dithered, not one nearest colour
  EXPECT_EQ(map->canvases[1]->width, 4);
  freeMidmap(map);
  freeRaster(src);
}

TEST_F(MidmapTest, BumpmapStoresClampedGradients) {
  rasterDef *src = newRaster(8, 8, 0);
  midmapDef *map = newMidmap(src, MIDMAP_CANVAS);
  canvasDef *level = map->canvases[0];
  // Only differences between neighbours matter, so a flat 50 gives zero everywhere except around
  // the texels changed next.
  memset(level->pixels, 50, level->size);
  level->lines[0][3] = 70;  // 20 above its left neighbour
  level->lines[0][6] = 47;  // 3 below
  level->lines[4][2] = 53;  // 3 above the texel over it
  level->lines[6][5] = 58;  // 8 above both neighbours: one past the limit
  midmapToBumpmap(map);
  // The canvas is fetched again, so the test does not depend on the transform working in place.
  level = map->canvases[0];
  EXPECT_EQ(level->lines[0][0], 0x00);
  // The low four bits hold the difference from the left neighbour and the high four the difference
  // from the texel above, each limited to -7..7 in two's complement: -3 is D and -7 is 9. Here 70
  // - 50 = 20 is limited to 7. The high half stays 0 because the first row has nothing above it.
  EXPECT_EQ(level->lines[0][3], 0x07);
  EXPECT_EQ(level->lines[0][4], 0x09);  // 50 - 70 = -20, limited to -7
  EXPECT_EQ(level->lines[0][6], 0x0D);
  EXPECT_EQ(level->lines[4][2], 0x33);
  EXPECT_EQ(level->lines[5][2], 0xD0);
  EXPECT_EQ(level->lines[1][3], 0x90);  // -20 up, equal to its left
  EXPECT_EQ(level->lines[6][5], 0x77);
  EXPECT_EQ(level->lines[6][6], 0x09);  // 8 below its left neighbour
  EXPECT_EQ(level->lines[7][5], 0x90);  // 8 below the texel over it
  // The gradients exist at level 0 only; the smaller levels are cleared.
  for (int k = 1; k < map->nbLevels; k++)
    for (int i = 0; i < map->canvases[k]->size; i++) ASSERT_EQ(map->canvases[k]->pixels[i], 0);
  freeMidmap(map);
  freeRaster(src);
}

TEST_F(MidmapTest, DupIsIndependentForEveryType) {
  rasterDef *src = pattern(8, 8);
  for (int type : {MIDMAP_CANVAS, MIDMAP_HIGHCOLOR, MIDMAP_RASTER}) {
    midmapDef *map = newMidmap(src, type);
    ASSERT_EQ(map->type, type);
    midmapDef *copy = dupMidmap(map);
    ASSERT_NE(copy, nullptr) << type;
    EXPECT_EQ(copy->type, type);
    EXPECT_EQ(copy->nbLevels, 2);
    rasterDef *a = midmapToRaster(map);
    rasterDef *copied = midmapToRaster(copy);
    EXPECT_EQ(pixelsOf(copied), pixelsOf(a)) << type;
    freeRaster(copied);
    // Converting the copy replaces its storage and freeing it releases the rest, so any level
    // shared with the original would show in the second raster taken from it.
    midmapSetType(copy, type == MIDMAP_RASTER ? MIDMAP_CANVAS : MIDMAP_RASTER);
    freeMidmap(copy);
    rasterDef *b = midmapToRaster(map);
    EXPECT_EQ(pixelsOf(a), pixelsOf(b)) << type;
    freeRaster(a);
    freeRaster(b);
    freeMidmap(map);
  }
  monoRasterDef *grey = newMonoRaster(8, 8, 209);
  midmapDef *mono = newMonoMidmap(grey);
  midmapDef *copy = dupMidmap(mono);
  EXPECT_EQ(copy->monoRasters[1]->levels[0], 209);
  EXPECT_NE(copy->monoRasters[0], mono->monoRasters[0]);
  freeMidmap(copy);
  freeMidmap(mono);
  freeMonoRaster(grey);
  freeRaster(src);
  EXPECT_EQ(midmapToRaster(nullptr), nullptr);
  EXPECT_EQ(midmapToMonoRaster(nullptr), nullptr);
}

TEST_F(MidmapTest, ChunkRoundTripsLevelZero) {
  rasterDef *src = pattern(16, 16);
  midmapDef *map = newMidmap(src, MIDMAP_RASTER);
  // The size leaves out the map's own header but includes the whole inner chunk: 12 + 8 + 16 * 16
  // * 4 = 1044.
  EXPECT_EQ(midmapChunkSize(map), 1044);
  std::string bytes = written([&](FILE *f) { return writeMidmapChunk(f, map); });
  EXPECT_EQ(bytes, chunk("midmap  ", written([&](FILE *f) { return writeRasterChunk(f, src); })));
  midmapDef *back;
  ASSERT_EQ(readBytes(bytes, &back), 1);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->type, MIDMAP_RASTER);
  EXPECT_EQ(back->nbLevels, map->nbLevels);
  EXPECT_EQ(pixelsOf(back->rasters[0]), pixelsOf(src));
  // Only level 0 is in the file, so this level was rebuilt by halving while reading.
  EXPECT_EQ(pixelsOf(back->rasters[2]), pixelsOf(map->rasters[2]));
  freeMidmap(back);

  // An 8-bit map is stored with the colours of its canvas.
  midmapSetType(map, MIDMAP_CANVAS);
  ASSERT_EQ(readBytes(written([&](FILE *f) { return writeMidmapChunk(f, map); }), &back), 1);
  EXPECT_EQ(back->type, MIDMAP_RASTER);
  EXPECT_EQ(back->rasters[0]->pixels[7], colorToRgb(map->canvases[0]->pixels[7]));
  freeMidmap(back);
  freeMidmap(map);
  freeRaster(src);
}

TEST_F(MidmapTest, GreyChunkRoundTripKeepsEveryLevel) {
  monoRasterDef *grey = newMonoRaster(16, 16, 0);
  for (int i = 0; i < 256; i++) grey->levels[i] = (unsigned char)i;
  midmapDef *map = newMonoMidmap(grey);
  // 12 + 8 + 256, with one byte per texel.
  EXPECT_EQ(midmapChunkSize(map), 276);
  std::string bytes = written([&](FILE *f) { return writeMidmapChunk(f, map); });
  // Each round writes what the previous one read, so even a small loss per pass would add up. The
  // first texel of level 1 is 34 / 4, rounded down to 8.
  for (int round = 0; round < 3; round++) {
    midmapDef *back;
    ASSERT_EQ(readBytes(bytes, &back), 1);
    ASSERT_EQ(back->type, MIDMAP_MONO);
    EXPECT_EQ(memcmp(back->monoRasters[0]->levels, grey->levels, 256), 0);
    EXPECT_EQ(back->monoRasters[1]->levels[0], (0 + 1 + 16 + 17) / 4);
    bytes = written([&](FILE *f) { return writeMidmapChunk(f, back); });
    freeMidmap(back);
  }
  freeMidmap(map);
  freeMonoRaster(grey);
}

TEST_F(MidmapTest, ReaderTakesTheLastColourImageAndSkipsOthers) {
  midmapDef *map;
  // Colour wins over grey, and among colour images the last wins, whatever its size. The string
  // chunk between them must be stepped over by its length.
  std::string two = chunk("midmap  ", monoChunk(8, 8, 3) + rasterChunk(4, 4, 0x112233) +
                                          chunk("string  ", std::string("x\0", 2)) + rasterChunk(8, 8, 0x445566));
  ASSERT_EQ(readBytes(two, &map), 1);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->type, MIDMAP_RASTER);
  EXPECT_EQ(map->width, 8);
  EXPECT_EQ(map->rasters[0]->pixels[0], 0x445566);
  freeMidmap(map);
  // the images not kept are released
  std::string report = trackedReportDuring([&] {
    // The map is freed inside the measured call, so any block still counted was left behind by the
    // reader.
    midmapDef *read = nullptr;
    EXPECT_EQ(readBytes(two, &read), 1);
    freeMidmap(read);
  });
  EXPECT_NE(report.find("=> 0 blocks"), std::string::npos) << report;

  ASSERT_EQ(readBytes(chunk("midmap  ", monoChunk(8, 8, 3)), &map), 1);
  EXPECT_EQ(map->type, MIDMAP_MONO);
  freeMidmap(map);

  // No image, or images of no pixels: a valid chunk without a map.
  for (const std::string &images : {std::string(), rasterChunk(0, 0, 0), monoChunk(0, 4, 0)}) {
    // The result 1 says only that the chunk was well formed, so a caller has to test the map for
    // null as well.
    ASSERT_EQ(readBytes(chunk("midmap  ", images), &map), 1) << images.size();
    EXPECT_EQ(map, nullptr);
  }
}

TEST_F(MidmapTest, ReaderRefusesBadDataWhole) {
  std::string good = chunk("midmap  ", rasterChunk(8, 8, 0x010203));
  midmapDef *map;
  // Every truncation.
  for (size_t n = 12; n < good.size(); n++) {
    EXPECT_EQ(readBytes(good.substr(0, n), &map), 0) << n;
    EXPECT_EQ(map, nullptr);
  }
  // 9x8 needs 288 pixel bytes but 256 are there. -4 times -16 is 64, which matches the 256 bytes,
  // so the sign needs its own test. The third parent holds 20 bytes while its child announces 264.
  // In the fourth, two grey bytes stand where four are needed, and the good image before them must
  // be dropped too. The last leaves 3 bytes, too few for a header.
  std::string cases[] = {
      // The image's size disagrees with its length.
      chunk("midmap  ", chunk("raster  ", be32(9) + be32(8) + std::string(256, '\0'))),
      // Negative size.
      chunk("midmap  ", chunk("raster  ", be32(-4) + be32(-16) + std::string(256, '\0'))),
      // A child longer than its parent.
      chunk("midmap  ", rasterChunk(8, 8, 0)).substr(0, 8) + be32(20) + rasterChunk(8, 8, 0).substr(0, 20),
      // A good image followed by a broken one.
      chunk("midmap  ", rasterChunk(2, 2, 0) + chunk("moraster", be32(2) + be32(2) + "ab")),
      // A trailing partial header.
      chunk("midmap  ", rasterChunk(2, 2, 0) + "ras"),
  };
  for (const std::string &bad : cases) {
    EXPECT_EQ(readBytes(bad, &map), 0);
    EXPECT_EQ(map, nullptr);
  }
}

}  // namespace
