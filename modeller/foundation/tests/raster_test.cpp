// Rasters: sizes, scaling, pastes, dithering, colour lists and palette
// reduction, codecs chosen by suffix, and the "raster  " chunk.
#include "raster.h"

#include <gtest/gtest.h>
#include <stdio.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "color.h"
#include "tempdir.h"
#include "zkmem.h"

namespace {

rasterDef *rasterOf(int w, int h, std::vector<int> pixels) {
  rasterDef *r = newRaster(w, h, 0);
  std::copy(pixels.begin(), pixels.end(), r->pixels);
  return r;
}

std::vector<int> pixelsOf(const rasterDef *r) { return std::vector<int>(r->pixels, r->pixels + r->width * r->height); }

std::string chunkBytes(const rasterDef *r) {
  FILE *f = tmpfile();
  writeRasterChunk(f, r);
  std::string bytes(ftell(f), '\0');
  rewind(f);
  EXPECT_EQ(fread(&bytes[0], 1, bytes.size(), f), bytes.size());
  fclose(f);
  return bytes;
}

FILE *fileWith(const std::string &bytes) {
  FILE *f = tmpfile();
  fwrite(bytes.data(), 1, bytes.size(), f);
  rewind(f);
  return f;
}

}  // namespace

TEST(Raster, NewFillsAndRejectsImpossibleSizes) {
  rasterDef *r = newRaster(2, 2, 0xFF0000);
  EXPECT_EQ(pixelsOf(r), std::vector<int>(4, 0xFF0000));
  fillRaster(r, 0);
  EXPECT_EQ(pixelsOf(r), std::vector<int>(4, 0));
  freeRaster(r);
  EXPECT_EQ(newRaster(-1, 3, 0), nullptr);
  EXPECT_EQ(newRaster(100000, 100000, 0), nullptr);
  rasterDef *empty = newRaster(0, 5, 0);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->pixels, nullptr);
  freeRaster(empty);
}

TEST(Raster, ScaleTakesNearestColumnsAndClampsSizes) {
  rasterDef *r = rasterOf(4, 1, {10, 11, 12, 13});
  rasterDef *half = scaleRaster(r, 2, 1);
  EXPECT_EQ(pixelsOf(half), (std::vector<int>{10, 12}));
  rasterDef *two = rasterOf(2, 1, {1, 2});
  rasterDef *wide = scaleRaster(two, 4, 1);
  EXPECT_EQ(pixelsOf(wide), (std::vector<int>{1, 1, 2, 2}));
  rasterDef *tiny = scaleRaster(r, 0, -3);
  EXPECT_EQ(tiny->width, 1);
  EXPECT_EQ(tiny->height, 1);
  EXPECT_EQ(tiny->pixels[0], 10);
  for (rasterDef *x : {r, half, two, wide, tiny}) freeRaster(x);
}

TEST(Raster, AddSaturatesEachChannel) {
  rasterDef *d = rasterOf(2, 1, {0x808080, 0});
  rasterDef *s = rasterOf(2, 1, {0x808080, -1});
  addRaster(d, s, 0, 0);
  EXPECT_EQ(pixelsOf(d), (std::vector<int>{0xFFFFFF, 0xFFFFFF}));
  addRaster(d, s, 5, 0);  // no overlap: nothing
  freeRaster(d);
  freeRaster(s);
}

TEST(Raster, PastesAndCutsClipToTheRaster) {
  rasterDef *big = newRaster(5, 5, 0);
  for (int i = 0; i < 25; i++) big->pixels[i] = i;
  rasterDef *cut = subRaster(big, 3, 3, 10, 10);
  EXPECT_EQ(cut->width, 2);
  EXPECT_EQ(pixelsOf(cut), (std::vector<int>{18, 19, 23, 24}));
  rasterDef *corner = subRaster(big, -1, -1, 3, 3);
  EXPECT_EQ(corner->width, 2);
  EXPECT_EQ(pixelsOf(corner), (std::vector<int>{0, 1, 5, 6}));
  rasterDef *outside = subRaster(big, 7, 0, 2, 2);
  EXPECT_EQ(outside->width * outside->height, 0);

  rasterDef *dot = newRaster(2, 2, 99);
  EXPECT_EQ(insertRaster(big, dot, 5, 0), 0);
  EXPECT_EQ(insertRaster(big, dot, 0, 5), 0);
  EXPECT_EQ(insertRaster(big, dot, -1, -1), 1);
  EXPECT_EQ(big->pixels[0], 99);
  EXPECT_EQ(big->pixels[1], 1);
  EXPECT_EQ(insertRaster(big, dot, 4, 3), 2);
  EXPECT_EQ(big->pixels[19], 99);
  EXPECT_EQ(big->pixels[24], 99);
  for (rasterDef *x : {big, cut, corner, outside, dot}) freeRaster(x);
}

TEST(Raster, SwapReplaceAndDup) {
  rasterDef *r = rasterOf(1, 3, {1, 2, 3});
  rasterDef *flipped = verticalSwapRaster(r);
  EXPECT_EQ(pixelsOf(flipped), (std::vector<int>{3, 2, 1}));
  rasterReplaceColor(flipped, 2, -1);
  EXPECT_EQ(pixelsOf(flipped), (std::vector<int>{3, -1, 1}));
  rasterDef *copy = dupRaster(flipped);
  EXPECT_EQ(pixelsOf(copy), pixelsOf(flipped));
  EXPECT_EQ(dupRaster(nullptr), nullptr);
  for (rasterDef *x : {r, flipped, copy}) freeRaster(x);
}

TEST(Raster, DitherKeepsCubeLevelsAndDiffusesTheRest) {
  rasterDef *levels = newRaster(7, 3, 0);
  for (int i = 0; i < 21; i++) levels->pixels[i] = (i % 6) * 51 * 0x010101 | (i % 2) << 24;
  std::vector<int> before = pixelsOf(levels);
  ditherRaster(levels);
  EXPECT_EQ(pixelsOf(levels), before);  // top byte untouched too

  rasterDef *grey = newRaster(64, 64, 25 * 0x010101);
  ditherRaster(grey);
  long sum = 0;
  for (int p : pixelsOf(grey)) {
    int b = p & 0xFF;
    ASSERT_TRUE(b == 0 || b == 51) << b;
    ASSERT_EQ(p, b * 0x010101);
    sum += b;
  }
  EXPECT_NEAR(sum / 4096.0, 25.0, 0.5);
  freeRaster(levels);
  freeRaster(grey);
}

TEST(Raster, ColorListLookups) {
  rasterDef *r = rasterOf(3, 2, {7, 5, 7, 9, 7, 5});
  colorCountDef *list = countColor(r);
  ASSERT_EQ(list->count, 3);
  EXPECT_EQ(list->colors[0].color, 7);
  EXPECT_EQ(list->colors[0].count, 3);
  EXPECT_EQ(list->colors[1].color, 5);
  EXPECT_EQ(list->colors[2].color, 9);
  EXPECT_EQ(getColorIndex(list, 9), 2);
  EXPECT_EQ(getColorIndex(list, 1234), 0);
  EXPECT_EQ(foundColor(list, 1234), nullptr);
  EXPECT_EQ(foundColor(list, 5)->count, 2);
  EXPECT_EQ(getBestColorIndex(list, 8), 0);  // 7 and 9 tie: the first wins
  EXPECT_EQ(sortPalette(&list->colors[1], &list->colors[0]), 1);
  EXPECT_EQ(sortPalette(&list->colors[0], &list->colors[1]), 0);
  freeColorCount(list);

  colorCountDef *palette = makePalette(r, 256);
  ASSERT_EQ(palette->count, 256);
  EXPECT_EQ(palette->colors[2].color, 9);
  for (int i = 3; i < 256; i++) EXPECT_EQ(palette->colors[i].count + palette->colors[i].color, 0);
  freeColorCount(palette);
  freeRaster(r);
}

namespace {

// The reduction exactly as the plain algorithm states it, quadratic.
struct Entry {
  int color, count;
  bool operator==(const Entry &o) const { return color == o.color && count == o.count; }
};

std::vector<Entry> literalCount(const rasterDef *r) {
  std::vector<Entry> list;
  for (int p : pixelsOf(r)) {
    auto it = std::find_if(list.begin(), list.end(), [p](const Entry &e) { return e.color == p; });
    if (it == list.end())
      list.push_back({p, 1});
    else
      it->count++;
  }
  std::stable_sort(list.begin(), list.end(), [](const Entry &a, const Entry &b) { return a.count > b.count; });
  return list;
}

int distance(int a, int b) {
  int dr = ((a >> 16) & 255) - ((b >> 16) & 255), dg = ((a >> 8) & 255) - ((b >> 8) & 255), db = (a & 255) - (b & 255);
  return dr * dr + dg * dg + db * db;
}

std::vector<Entry> literalPalette(const rasterDef *r, int n) {
  std::vector<Entry> list = literalCount(r);
  if ((int)list.size() <= n) {
    list.resize(n, Entry{0, 0});
    return list;
  }
  for (int k = (int)list.size() - n; k > 0; k--) {
    int small = -1;
    for (int i = 0; i < (int)list.size(); i++)
      if (list[i].count > 0 && (small < 0 || list[i].count < list[small].count)) small = i;
    int best = -1, bestD = 195076;
    for (int i = 0; i < (int)list.size(); i++) {
      if (i == small || list[i].count == 0) continue;
      int d = distance(list[i].color, list[small].color);
      if (d < bestD) bestD = d, best = i;
    }
    list[best].count += list[small].count;
    list[small].count = 0;
  }
  std::vector<Entry> result;
  for (const Entry &e : list)
    if (e.count > 0) result.push_back(e);
  std::stable_sort(result.begin(), result.end(), [](const Entry &a, const Entry &b) { return a.count > b.count; });
  return result;
}

std::vector<Entry> entriesOf(const colorCountDef *list) {
  std::vector<Entry> v;
  for (int i = 0; i < list->count; i++) v.push_back({list->colors[i].color, list->colors[i].count});
  return v;
}

}  // namespace

TEST(Raster, PaletteReductionEqualsThePlainAlgorithm) {
  std::mt19937 rng(7);
  for (int round = 0; round < 60; round++) {
    int w = 1 + rng() % 40, h = 1 + rng() % 30;
    // Few distinct channel values make equal counts and equal distances common.
    int levels = 2 + rng() % 6, step = 255 / (levels - 1);
    rasterDef *r = newRaster(w, h, 0);
    for (int i = 0; i < w * h; i++) {
      int c = (int)(rng() % levels) * step << 16 | (int)(rng() % levels) * step << 8 | (int)(rng() % levels) * step;
      r->pixels[i] = rng() % 50 == 0 ? -1 : c;
    }
    colorCountDef *counted = countColor(r);
    ASSERT_TRUE(entriesOf(counted) == literalCount(r)) << "round " << round;
    freeColorCount(counted);
    for (int n : {1, 2, 3, 7, 16, 40, 256}) {
      colorCountDef *palette = makePalette(r, n);
      ASSERT_EQ(palette->count, n);
      ASSERT_TRUE(entriesOf(palette) == literalPalette(r, n)) << "round " << round << " n " << n;
      freeColorCount(palette);
    }
    freeRaster(r);
  }
}

TEST(Raster, PaletteOfAPhotoIsQuick) {
  // 512 x 384 of mostly distinct colours: the quadratic reduction would
  // take minutes.
  rasterDef *r = newRaster(512, 384, 0);
  std::mt19937 rng(3);
  for (int i = 0; i < 512 * 384; i++) r->pixels[i] = (int)(rng() & 0xFFFFFF);
  colorCountDef *palette = makePalette(r, 256);
  ASSERT_EQ(palette->count, 256);
  long total = 0;
  for (int i = 0; i < 256; i++) total += palette->colors[i].count;
  EXPECT_EQ(total, 512 * 384);
  for (int i = 1; i < 256; i++) EXPECT_GE(palette->colors[i - 1].count, palette->colors[i].count);
  freeColorCount(palette);
  freeRaster(r);
}

TEST(Raster, FileSuffixChoosesTheCodec) {
  testsupport::TempDir dir;
  rasterDef *r = rasterOf(3, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0, 0xFFFFFF, 0x123456});
  for (const char *name : {"a.tga", "b.TGA", "c.bmp", "d.pcx", "e.PCX"}) {
    std::string path = dir.file(name);
    ASSERT_EQ(saveRaster(r, path.c_str()), 1) << name;
    rasterDef *back = loadRaster(path.c_str());
    ASSERT_NE(back, nullptr) << name;
    EXPECT_EQ(pixelsOf(back), pixelsOf(r)) << name;
    freeRaster(back);
  }
  std::string tiff = dir.file("f.tiff");
  EXPECT_EQ(saveRaster(r, tiff.c_str()), 1);
  EXPECT_FALSE(testsupport::readFile(tiff).empty());
  EXPECT_EQ(loadRaster(tiff.c_str()), nullptr);  // TIFF is written only

  std::string gif = dir.file("g.gif");
  EXPECT_EQ(saveRaster(r, gif.c_str()), 0);  // GIF is read only
  std::string jpg = dir.file("h.jpg");
  ASSERT_EQ(saveRaster(r, jpg.c_str()), 1);
  for (const char *other : {"h.Jpg", "h.jpeg", "h"}) {
    std::string renamed = dir.file(other);
    ASSERT_EQ(rename(jpg.c_str(), renamed.c_str()), 0);
    EXPECT_EQ(loadRaster(renamed.c_str()), nullptr) << other;
    jpg = renamed;
  }
  EXPECT_EQ(saveRaster(r, dir.file("x.png").c_str()), 0);
  freeRaster(r);
}

TEST(RasterChunk, LayoutAndRoundTrip) {
  rasterDef *one = rasterOf(1, 1, {0x123456});
  EXPECT_EQ(rasterChunkSize(one), 12);
  EXPECT_EQ(chunkBytes(one), std::string("raster  \0\0\0\x0c\0\0\0\x01\0\0\0\x01\0\x12\x34\x56", 24));

  rasterDef *r = newRaster(300, 70, 0);
  for (int i = 0; i < 300 * 70; i++) r->pixels[i] = i % 7 == 0 ? -1 : i * 2654435761u & 0xFFFFFF;
  FILE *f = fileWith(chunkBytes(r));
  chunkDef header;
  ASSERT_EQ(readChunkHeader(f, &header), 1);
  EXPECT_TRUE(chunkIs(&header, "raster  "));
  rasterDef back = {0, 0, nullptr};
  EXPECT_EQ(readRasterChunk(f, &header, &back), 300 * 70);
  EXPECT_EQ(fgetc(f), EOF);
  EXPECT_EQ(back.width, 300);
  EXPECT_EQ(pixelsOf(&back), pixelsOf(r));
  gFree(back.pixels);
  fclose(f);
  freeRaster(one);
  freeRaster(r);
}

TEST(RasterChunk, BadPayloadsLeaveTheRecordAlone) {
  auto be = [](int v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
  struct Case {
    const char *what;
    int length;
    std::string payload;
  } cases[] = {
      {"short header", 8, be(1)},
      {"negative width", 8, be(-1) + be(0)},
      {"length not matching size", 16, be(1) + be(1) + be(0)},
      {"truncated pixels", 8 + 4 * 4, be(2) + be(2) + be(0) + be(0)},
      {"huge size, little data", 8 + 4 * 100000000, be(10000) + be(10000) + be(0)},
      {"size overflowing int", 8, be(65536) + be(65536)},
  };
  for (const Case &c : cases) {
    FILE *f = fileWith(c.payload);
    chunkDef header = {"raster  ", c.length};
    rasterDef r = {7, 8, nullptr};
    EXPECT_EQ(readRasterChunk(f, &header, &r), -1) << c.what;
    EXPECT_EQ(r.width, 7) << c.what;
    EXPECT_EQ(r.height, 8) << c.what;
    EXPECT_EQ(r.pixels, nullptr) << c.what;
    fclose(f);
  }
}
