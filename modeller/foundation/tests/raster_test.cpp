// Rasters: sizes, scaling, pastes, dithering, colour lists and palette
// reduction, codecs chosen by suffix, and the "raster  " and "moraster" chunks.
#include "raster.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "color.h"
#include "blocklimit.h"
#include "memreport.h"
#include "monoraster.h"
#include "sparsefile_fixture.h"
#include "tempdir.h"
#include "zkmem.h"

namespace {

// The caller owns the raster. The list must hold no more than w * h pixels, since the copy runs to
// the end of the list and not to the end of the pixel array.
rasterDef *rasterOf(int w, int h, std::vector<int> pixels) {
  rasterDef *r = newRaster(w, h, 0);
  std::copy(pixels.begin(), pixels.end(), r->pixels);
  return r;
}

// Takes a copy, so a raster can be compared with its own earlier state. One without pixels gives
// an empty vector, as its null pointer is advanced by 0.
std::vector<int> pixelsOf(const rasterDef *r) { return std::vector<int>(r->pixels, r->pixels + r->width * r->height); }

// The chunk a writer makes of an image.
template <class Image>
std::string chunkBytes(const Image *r, int (*write)(FILE *file, const Image *image) = writeRasterChunk) {
  // The position after the write is the chunk's size, so it has to be taken before the rewind. The
  // default writer fits rasterDef only; a mono raster has to bring its own.
  FILE *f = tmpfile();
  write(f, r);
  std::string bytes(ftell(f), '\0');
  rewind(f);
  EXPECT_EQ(fread(&bytes[0], 1, bytes.size(), f), bytes.size());
  fclose(f);
  return bytes;
}

// Leaves the file at its first byte, where a reader would begin. The caller closes it, and closing
// also removes it.
FILE *fileWith(const std::string &bytes) {
  FILE *f = tmpfile();
  fwrite(bytes.data(), 1, bytes.size(), f);
  rewind(f);
  return f;
}

}  // namespace

// Impossible sizes give null, while a side of 0 gives a real raster that has no pixel array and
// still has to be freed.
TEST(Raster, NewFillsAndRejectsImpossibleSizes) {
  rasterDef *r = newRaster(2, 2, 0xFF0000);
  EXPECT_EQ(pixelsOf(r), std::vector<int>(4, 0xFF0000));
  fillRaster(r, 0);
  EXPECT_EQ(pixelsOf(r), std::vector<int>(4, 0));
  freeRaster(r);
  fillRaster(nullptr, 5);
  // A negative side is refused even where the other side is 0, so the check can't rest on the
  // product alone. 100000 x 100000 is 10,000,000,000 pixels, more than a 32-bit int can count.
  struct {
    int w, h;
  } impossible[] = {{-1, 3}, {0, -5}, {100000, 100000}};
  for (auto size : impossible) EXPECT_EQ(newRaster(size.w, size.h, 0), nullptr) << size.w << " x " << size.h;
  rasterDef *empty = newRaster(0, 5, 0);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->pixels, nullptr);
  freeRaster(empty);
}

TEST(Raster, ScaleTakesNearestColumnsAndClampsSizes) {
  // Pixel (x, y) of a source holds a different value in every byte.
  auto source = [](int w, int h) {
    // Pixel (3, 2) gets 2 * 16 + 3 + 1 = 36, so 0x24242424. The values stay distinct while a
    // source is at most 16 wide, and a top byte lost in scaling would show.
    rasterDef *r = newRaster(w, h, 0);
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) r->pixels[y * w + x] = (y * 16 + x + 1) * 0x01010101;
    return r;
  };
  // The expected positions fit a step counted in 4096ths of a source pixel and rounded down. From
  // 3 rows to 5 it is 12288 / 5 = 2457, so the rows start at 0, 2457, 4914, 7371 and 9828, which
  // lie in source rows 0, 0, 1, 1 and 2.
  struct Case {
    int sw, sh, w, h;
    std::vector<int> columns, rows;  // the source column and row of each result column and row
  } cases[] = {
      {4, 1, 2, 1, {0, 2}, {0}},
      {2, 1, 4, 1, {0, 0, 1, 1}, {0}},
      {4, 3, 2, 2, {0, 2}, {0, 1}},
      {4, 3, 4, 6, {0, 1, 2, 3}, {0, 0, 1, 1, 2, 2}},  // same width, other height
      {4, 3, 8, 5, {0, 0, 1, 1, 2, 2, 3, 3}, {0, 0, 1, 1, 2}},
      // The step 1365 added three times is 4095: still the first pixel.
      {2, 2, 6, 6, {0, 0, 0, 0, 1, 1}, {0, 0, 0, 0, 1, 1}},
      {4, 3, 0, -3, {0}, {0}},  // sizes below 1 count as 1
      {4, 3, 2, 0, {0, 2}, {0}},
  };
  for (const Case &c : cases) {
    rasterDef *r = source(c.sw, c.sh);
    rasterDef *scaled = scaleRaster(r, c.w, c.h);
    // These have to be assertions: the pixel comparison below relies on the size being the one the
    // case lists.
    ASSERT_EQ(scaled->width, int(c.columns.size())) << c.w << " x " << c.h;
    ASSERT_EQ(scaled->height, int(c.rows.size())) << c.w << " x " << c.h;
    std::vector<int> expected;
    for (int y : c.rows)
      for (int x : c.columns) expected.push_back(r->pixels[y * c.sw + x]);
    EXPECT_EQ(pixelsOf(scaled), expected) << c.sw << " x " << c.sh << " to " << c.w << " x " << c.h;
    freeRaster(scaled);
    freeRaster(r);
  }

  // With no source pixel to take, the result is black at the size asked for. A size too large to
  // make gives null, whether the source is empty or not.
  rasterDef *empty = newRaster(0, 0, 0);
  rasterDef *black = scaleRaster(empty, 2, 2);
  EXPECT_EQ(pixelsOf(black), std::vector<int>(4, 0));
  EXPECT_EQ(scaleRaster(empty, 100000, 100000), nullptr);
  rasterDef *one = newRaster(1, 1, 7);
  EXPECT_EQ(scaleRaster(one, 100000, 100000), nullptr);
  freeRaster(one);
  EXPECT_EQ(scaleRaster(nullptr, 2, 2), nullptr);
  freeRaster(black);
  freeRaster(empty);
}

TEST(Raster, AddSaturatesEachChannel) {
  // Channels are added apart and nothing carries over. In 0x7F00FF + 0x810001 blue reaches 256 and
  // stops at 0xFF, and green stays 0; a plain integer sum would have made green 1.
  struct {
    int dest, src, sum;
  } cases[] = {
      {0x808080, 0x808080, 0xFFFFFF},  // every channel over 255
      {0, -1, 0xFFFFFF},               // no colour adds 255 to each
      {0x102030, 0x010203, 0x112233},  // none over
      {0x80FF7F, 0x7F0180, 0xFFFFFF},  // 255 exactly, 256 and 255
      {0x7F00FF, 0x810001, 0xFF00FF},  // red 256, blue 256
      {0x0100FE, 0xFE0001, 0xFF00FF},
  };
  for (auto c : cases) {
    rasterDef *d = rasterOf(1, 1, {c.dest});
    rasterDef *s = rasterOf(1, 1, {c.src});
    addRaster(d, s, 0, 0);
    EXPECT_EQ(d->pixels[0], c.sum) << std::hex << c.dest << " + " << c.src;
    freeRaster(d);
    freeRaster(s);
  }

  // Only the overlap changes, wherever the source lies.
  rasterDef *s = rasterOf(2, 2, {0x010101, 0x020202, 0x030303, 0x040404});
  // x and y say where the source's top left corner lands, and the result lists the 3 x 3
  // destination row by row. At (-1, -1) just the source's last pixel, 0x040404, falls inside, at
  // position 0.
  struct {
    int x, y;
    std::vector<int> result;
  } places[] = {
      {1, 1, {0, 0, 0, 0, 0x010101, 0x020202, 0, 0x030303, 0x040404}},
      {-1, -1, {0x040404, 0, 0, 0, 0, 0, 0, 0, 0}},
      {2, 0, {0, 0, 0x010101, 0, 0, 0x030303, 0, 0, 0}},
      {0, 2, {0, 0, 0, 0, 0, 0, 0x010101, 0x020202, 0}},
      {3, 0, std::vector<int>(9, 0)},
      {0, -2, std::vector<int>(9, 0)},
  };
  // Each place starts from a new black destination, because sums would otherwise build up from one
  // case to the next.
  for (const auto &p : places) {
    rasterDef *d = newRaster(3, 3, 0);
    addRaster(d, s, p.x, p.y);
    EXPECT_EQ(pixelsOf(d), p.result) << p.x << "," << p.y;
    freeRaster(d);
  }
  addRaster(nullptr, s, 0, 0);
  freeRaster(s);
}

TEST(Raster, PastesAndCutsClipToTheRaster) {
  // Every byte of a pixel differs from the next pixel's.
  auto value = [](int i) { return (i + 1) * 0x01010101; };
  rasterDef *big = newRaster(5, 5, 0);
  for (int i = 0; i < 25; i++) big->pixels[i] = value(i);
  // The asked rectangle is cut to the raster, so the result can be smaller than w x h. From (3, 3)
  // a 10 x 10 cut keeps columns 3 and 4 of rows 3 and 4, which are positions 18, 19, 23 and 24 of
  // the 5 x 5 source.
  struct Cut {
    int x, y, w, h;
    int width, height;
    std::vector<int> from;  // positions in the source
  } cuts[] = {
      {3, 3, 10, 10, 2, 2, {18, 19, 23, 24}},
      {-1, -1, 3, 3, 2, 2, {0, 1, 5, 6}},
      {1, 2, 2, 1, 2, 1, {11, 12}},
      {0, 0, 5, 5, 5, 5, {}},  // the whole raster
      {7, 0, 2, 2, 0, 0, {}},
      {1, 1, -3, 2, 0, 0, {}},  // a negative size is empty
      {1, 1, 2, -3, 0, 0, {}},
  };
  for (Cut &c : cuts) {
    // The whole-raster case leaves its list empty in the table and gets all 25 positions here,
    // which is why the loop takes the cases by non-const reference.
    if (c.width == 5)
      for (int i = 0; i < 25; i++) c.from.push_back(i);
    rasterDef *cut = subRaster(big, c.x, c.y, c.w, c.h);
    EXPECT_EQ(cut->width, c.width) << c.x << "," << c.y;
    EXPECT_EQ(cut->height, c.height) << c.x << "," << c.y;
    std::vector<int> expected;
    for (int i : c.from) expected.push_back(value(i));
    // A cut that misses the raster is still a raster, of size 0 x 0, and is freed like the others;
    // it may have no pixel array to compare.
    if (cut->pixels) {
      EXPECT_EQ(pixelsOf(cut), expected) << c.x << "," << c.y;
    }
    freeRaster(cut);
  }
  EXPECT_EQ(subRaster(nullptr, 0, 0, 1, 1), nullptr);

  // The first pixel is -1 on purpose: a paste copies it like any other value and doesn't treat it
  // as see-through.
  rasterDef *dot = rasterOf(2, 2, {-1, 0x11223344, 0x55667788, 0x01020304});
  // rows is the value insertRaster returns, the number of rows it really pasted, and 0 when
  // nothing overlaps. At (4, 3) one column of the dot fits, so its pixels 0 and 2 go to 3 * 5 + 4
  // = 19 and to 24, in 2 rows.
  struct Paste {
    int x, y, rows;
    std::vector<std::pair<int, int>> set;  // (destination position, dot position)
  } pastes[] = {
      {5, 0, 0, {}},
      {0, 5, 0, {}},
      {4, 5, 0, {}},
      {-2, 0, 0, {}},
      {-1, -1, 1, {{0, 3}}},
      {4, 3, 2, {{19, 0}, {24, 2}}},
      {1, 2, 2, {{11, 0}, {12, 1}, {16, 2}, {17, 3}}},
  };
  for (const Paste &p : pastes) {
    // Pasting changes its destination, so each case works on its own copy and big stays the
    // reference for the expected pixels.
    rasterDef *dest = dupRaster(big);
    EXPECT_EQ(insertRaster(dest, dot, p.x, p.y), p.rows) << p.x << "," << p.y;
    std::vector<int> expected = pixelsOf(big);
    for (auto s : p.set) expected[s.first] = dot->pixels[s.second];
    EXPECT_EQ(pixelsOf(dest), expected) << p.x << "," << p.y;
    freeRaster(dest);
  }
  EXPECT_EQ(insertRaster(nullptr, dot, 0, 0), 0);
  EXPECT_EQ(insertRaster(big, nullptr, 0, 0), 0);
  freeRaster(big);
  freeRaster(dot);
}

TEST(Raster, SwapReplaceAndDup) {
  // Two columns by three rows, with a different top byte in each pixel. The flip reverses the
  // order of the rows but not the pixels within a row.
  rasterDef *r = rasterOf(2, 3, {0x11223344, 0x21324354, 0x55667788, 0x65768798, 0x01020304, 0x11121314});
  rasterDef *flipped = verticalSwapRaster(r);
  EXPECT_EQ(pixelsOf(flipped),
            (std::vector<int>{0x01020304, 0x11121314, 0x55667788, 0x65768798, 0x11223344, 0x21324354}));
  // The two replaced colours now sit in the first and the last pixel, so a loop that starts late
  // or stops early is caught.
  rasterReplaceColor(flipped, 0x01020304, -1);
  rasterReplaceColor(flipped, 0x21324354, -1);
  EXPECT_EQ(pixelsOf(flipped), (std::vector<int>{-1, 0x11121314, 0x55667788, 0x65768798, 0x11223344, -1}));
  rasterDef *copy = dupRaster(flipped);
  EXPECT_EQ(pixelsOf(copy), pixelsOf(flipped));
  EXPECT_EQ(dupRaster(nullptr), nullptr);
  EXPECT_EQ(verticalSwapRaster(nullptr), nullptr);
  rasterReplaceColor(nullptr, 1, 2);
  // Each result has its own pixel array, so the source, the flipped raster and the copy are freed
  // one by one.
  for (rasterDef *x : {r, flipped, copy}) freeRaster(x);
}

// Everything made inside the lambda has to be freed inside it too, as the report must say that 0
// blocks are left.
TEST(Raster, OperationsWriteOnlyTheirOwnBlocksAndFreeTheirWork) {
  std::string report = trackedReportDuring([] {
    rasterDef *r = newRaster(5, 4, 0x123456);
    for (int i = 0; i < 20; i++) r->pixels[i] = (i + 1) * 0x01010101 & 0xFFFFFF;
    rasterDef *small = newRaster(2, 2, 0x010101);
    // The second cut asks for 9 x 9 from (3, 2) of a 5 x 4 raster and has to be clipped to 2 x 2.
    // The two scalings grow one side and shrink the other.
    std::vector<rasterDef *> made = {subRaster(r, 0, 0, 3, 2), subRaster(r, 3, 2, 9, 9), scaleRaster(r, 7, 3),
                                     scaleRaster(r, 3, 7),     verticalSwapRaster(r),    dupRaster(r)};
    insertRaster(r, small, 0, 0);
    // At (4, 3) one pixel of the 2 x 2 raster overlaps, at position 3 * 5 + 4 = 19, the last of
    // the block. A clip that is off by one would write past its end.
    insertRaster(r, small, 4, 3);
    addRaster(r, small, 0, 0);
    addRaster(r, small, 4, 3);
    ditherRaster(r);
    rasterReplaceColor(r, 0, 1);
    for (rasterDef *m : made) freeRaster(m);
    freeRaster(small);
    freeRaster(r);
    freeRaster(newRaster(0, 0, 0));  // no pixel array to release
  });
  EXPECT_EQ(report.find("change"), std::string::npos) << report;
  EXPECT_EQ(report.find("#free"), std::string::npos) << report;
  EXPECT_NE(report.find("=> 0 blocks"), std::string::npos) << report;
}

TEST(Raster, DitherKeepsCubeLevelsAndDiffusesTheRest) {
  // Multiples of 51 from 0 to 255 are the six levels a channel may keep. They leave no error to
  // pass on, so the raster must come back unchanged.
  rasterDef *levels = newRaster(7, 3, 0);
  for (int i = 0; i < 21; i++) levels->pixels[i] = (i % 6) * 51 * 0x010101 | (i % 2) << 24;
  std::vector<int> before = pixelsOf(levels);
  ditherRaster(levels);
  EXPECT_EQ(pixelsOf(levels), before);  // top byte untouched too

  // 25 lies between the levels 0 and 51, so the dither has to mix them: about 25 / 51, or 49
  // percent, of the pixels become 51 and the average stays near 25.
  rasterDef *grey = newRaster(64, 64, 25 * 0x010101);
  ditherRaster(grey);
  long sum = 0;
  for (int p : pixelsOf(grey)) {
    int b = p & 0xFF;
    ASSERT_TRUE(b == 0 || b == 51) << b;
    // The three channels start equal and are treated alike, so each result has to stay grey.
    ASSERT_EQ(p, b * 0x010101);
    sum += b;
  }
  EXPECT_NEAR(sum / 4096.0, 25.0, 0.5);
  freeRaster(levels);
  freeRaster(grey);

  // Errors carried right and down in sixteenths, each channel clamped at
  // 255 before it is cut to its level; the top byte kept.
  struct {
    int w, h;
    std::vector<int> in, out;
  } cases[] = {
      {4,
       3,
       {0x5AFA0A28, 0x00FE1E3C, 0x0064C819, 0x5AFF3134, 0x003C4650, 0x00FD1A33, 0x5A0799CC, 0x00808182, 0x0000FF65,
        0x5A313266, 0x00CBCCCD, 0x001A1918},
       {0x5ACC0000, 0x00FF0033, 0x0033CC00, 0x5AFF3333, 0x00333333, 0x00FF3333, 0x5A0099CC, 0x00666666, 0x0000FF66,
        0x5A333366, 0x00CCCCCC, 0x00000033}},
      {3,
       3,
       {0xF7D784, 0xED227C, 0xFE9592, 0xF1696A, 0xFF2151, 0x9844A1, 0x052655, 0x4C5891, 0x54DA7B},
       {0xCCCC66, 0xFF0066, 0xCC9999, 0xCC6666, 0xFF3366, 0x993399, 0x000033, 0x336699, 0x66CC66}},
  };
  for (const auto &c : cases) {
    // The error rows start at 0 whatever their memory held before.
    int bytes = (c.w + 2) * 3 * 4;
    // Dirties and frees a block of the size of one error row: w + 2 cells of three 4-byte
    // channels, 72 bytes for a width of 4. If the allocator hands that memory out again, a row
    // that isn't cleared spoils the result.
    void *used = gMalloc(bytes);
    memset(used, 0x7F, bytes);
    gFree(used);
    rasterDef *r = rasterOf(c.w, c.h, c.in);
    ditherRaster(r);
    EXPECT_EQ(pixelsOf(r), c.out) << c.w << " x " << c.h;
    freeRaster(r);
  }
  ditherRaster(nullptr);
}

// A raster of 600 colours: its reduction's heap takes 16 bytes a colour,
// the most of any of its arrays. At that limit they are counted and
// reduced; one byte below it there is no list, and no palette.
TEST(Raster, MoreColoursThanOneBlockCanListAreRefused) {
  // The 600 values are distinct multiples of one step, so each pixel is a colour of its own.
  std::vector<int> pixels;
  for (int i = 0; i < 600; i++) pixels.push_back(i * 0x010203);
  rasterDef *r = rasterOf(600, 1, pixels);
  for (long long over : {0, 1}) {
    // 600 * 16 is 9600 bytes, and the second round allows 9599. The raster is made before the
    // limit starts, and the limit covers both the counting and the reduction.
    BlockLimit limit(600 * 16 - over);
    colorCountDef *list = countColor(r);
    EXPECT_EQ(list == nullptr, over == 1) << over;
    if (list) {
      EXPECT_EQ(list->count, 600);
    }
    // In the refused round this is handed null, as is the call for the palette, so freeing has to
    // accept it.
    freeColorCount(list);
    colorCountDef *palette = makePalette(r, 256);
    EXPECT_EQ(palette == nullptr, over == 1) << over;
    freeColorCount(palette);
  }
  freeRaster(r);
}

TEST(Raster, ColorListLookups) {
  rasterDef *r = rasterOf(3, 2, {7, 5, 7, 9, 7, 5});
  // The list is ordered by falling count: 7 three times, 5 twice, 9 once.
  colorCountDef *list = countColor(r);
  ASSERT_EQ(list->count, 3);
  EXPECT_EQ(list->colors[0].color, 7);
  EXPECT_EQ(list->colors[0].count, 3);
  EXPECT_EQ(list->colors[1].color, 5);
  EXPECT_EQ(list->colors[2].color, 9);
  EXPECT_EQ(getColorIndex(list, 9), 2);
  // Index 0 is also the answer for a colour that isn't in the list, so it doesn't prove a match.
  // foundColor tells the two apart by returning null.
  EXPECT_EQ(getColorIndex(list, 1234), 0);
  EXPECT_EQ(foundColor(list, 1234), nullptr);
  EXPECT_EQ(foundColor(list, 5)->count, 2);
  EXPECT_EQ(getBestColorIndex(list, 8), 0);  // 7 and 9 tie: the first wins
  EXPECT_EQ(foundColor(list, 7), &list->colors[0]);
  // The result is 1 when the first entry has the smaller count and belongs after the second,
  // otherwise 0.
  EXPECT_EQ(sortPalette(&list->colors[1], &list->colors[0]), 1);
  EXPECT_EQ(sortPalette(&list->colors[0], &list->colors[1]), 0);
  EXPECT_EQ(sortPalette(&list->colors[0], &list->colors[0]), 0);  // equal counts
  freeColorCount(list);

  // The lookups read the list's count of entries and no further.
  colorCountEntryDef entries[4] = {{0x000008, 1}, {0x000009, 1}, {0x000007, 1}, {0x000020, 1}};
  // The count says 3 though the array holds 4 entries, so 0x20 is there in memory but not in the
  // list. Its nearest listed colour is then 9, at index 1.
  colorCountDef three = {3, entries};
  EXPECT_EQ(foundColor(&three, 0x20), nullptr);
  EXPECT_EQ(getColorIndex(&three, 0x20), 0);
  EXPECT_EQ(getColorIndex(&three, 7), 2);
  EXPECT_EQ(getBestColorIndex(&three, 0x20), 1);
  EXPECT_EQ(getBestColorIndex(&three, 7), 2);  // an exact entry after a nearer-than-most one
  // An empty list also answers 0, an index with no entry behind it, so a caller has to look at the
  // count before using it.
  colorCountDef none = {0, entries};
  EXPECT_EQ(getBestColorIndex(&none, 7), 0);
  EXPECT_EQ(foundColor(nullptr, 7), nullptr);
  EXPECT_EQ(getColorIndex(nullptr, 7), 0);
  EXPECT_EQ(getBestColorIndex(nullptr, 7), 0);

  // A larger palette freed first leaves its entries where the next one is
  // made: the padding must still read (0, 0).
  rasterDef *many = newRaster(300, 1, 0);
  for (int i = 0; i < 300; i++) many->pixels[i] = i * 0x010203 + 0x405060;
  freeColorCount(makePalette(many, 256));
  freeRaster(many);
  // The palette's count is the size asked for and not the number of colours found: three entries
  // are real and the other 253 are padding.
  colorCountDef *palette = makePalette(r, 256);
  ASSERT_EQ(palette->count, 256);
  EXPECT_EQ(palette->colors[2].color, 9);
  for (int i = 3; i < 256; i++) EXPECT_EQ(palette->colors[i].count + palette->colors[i].color, 0) << i;
  freeColorCount(palette);
  colorCountDef *exact = makePalette(r, 3);
  ASSERT_EQ(exact->count, 3);
  EXPECT_EQ(exact->colors[2].color, 9);
  freeColorCount(exact);
  // A size of 0 or less gives an empty palette, not null, and it still has to be freed.
  for (int n : {0, -1}) {
    colorCountDef *empty = makePalette(r, n);
    EXPECT_EQ(empty->count, 0) << n;
    freeColorCount(empty);
  }
  freeRaster(r);
}

namespace {

// The reduction exactly as the plain algorithm states it, quadratic.
struct Entry {
  int color, count;
  bool operator==(const Entry &o) const { return color == o.color && count == o.count; }
};

// Colours are listed as they first appear and compared as whole ints, so -1 is an entry separate
// from white.
std::vector<Entry> literalCount(const rasterDef *r) {
  std::vector<Entry> list;
  for (int p : pixelsOf(r)) {
    auto it = std::find_if(list.begin(), list.end(), [p](const Entry &e) { return e.color == p; });
    if (it == list.end())
      list.push_back({p, 1});
    else
      it->count++;
  }
  // The sort must be stable: colours with equal counts stay in order of first appearance, which is
  // the order countColor has to match.
  std::stable_sort(list.begin(), list.end(), [](const Entry &a, const Entry &b) { return a.count > b.count; });
  return list;
}

// The squared distance over the three channels, between 0 and 3 * 255 * 255 = 195075. The top byte
// is left out, so -1 measures as white.
int distance(int a, int b) {
  int dr = ((a >> 16) & 255) - ((b >> 16) & 255), dg = ((a >> 8) & 255) - ((b >> 8) & 255), db = (a & 255) - (b & 255);
  return dr * dr + dg * dg + db * db;
}

// Merges the rarest colour into its nearest neighbour until n are left. With 7, 5 and 9 counted 3,
// 2 and 1 and n = 2, the 9 goes to 7 (distance 4, against 16 to 5), giving 7 four times and 5
// twice. When there are more colours than n, n must be at least 1, or the last merge would find no
// partner.
std::vector<Entry> literalPalette(const rasterDef *r, int n) {
  std::vector<Entry> list = literalCount(r);
  if ((int)list.size() <= n) {
    list.resize(n, Entry{0, 0});
    return list;
  }
  // Each pass empties exactly one entry, so size - n passes leave n. Among equal counts the strict
  // comparison picks the earliest entry as the one to remove.
  for (int k = (int)list.size() - n; k > 0; k--) {
    int small = -1;
    for (int i = 0; i < (int)list.size(); i++)
      if (list[i].count > 0 && (small < 0 || list[i].count < list[small].count)) small = i;
    // One more than the largest possible distance, so the first live entry is always accepted.
    // Later ones have to be strictly nearer, which gives ties to the earlier entry.
    int best = -1, bestD = 195076;
    for (int i = 0; i < (int)list.size(); i++) {
      if (i == small || list[i].count == 0) continue;
      int d = distance(list[i].color, list[small].color);
      if (d < bestD) bestD = d, best = i;
    }
    // The partner keeps its own colour and just gains the count; colours aren't averaged. The
    // emptied entry stays in place with count 0, so the positions that decide ties don't shift.
    list[best].count += list[small].count;
    list[small].count = 0;
  }
  std::vector<Entry> result;
  for (const Entry &e : list)
    if (e.count > 0) result.push_back(e);
  // Merging may have lifted a later entry above an earlier one, so the survivors are sorted again,
  // with ties still in list order.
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
  // The fixed seed repeats the same sequence in each run, so a failing round can be found again by
  // its number.
  std::mt19937 rng(7);
  for (int round = 0; round < 60; round++) {
    int w = 1 + rng() % 40, h = 1 + rng() % 30;
    // Few distinct channel values make equal counts and equal distances common.
    int levels = 2 + rng() % 6, step = 255 / (levels - 1);
    rasterDef *r = newRaster(w, h, 0);
    for (int i = 0; i < w * h; i++) {
      // With 4 levels the step is 85 and a channel is 0, 85, 170 or 255. The top level never
      // exceeds 255, so no channel spills into the next.
      int c = (int)(rng() % levels) * step << 16 | (int)(rng() % levels) * step << 8 | (int)(rng() % levels) * step;
      // About one pixel in fifty is -1, which has to be counted as its own colour and then merged
      // at white's distance.
      r->pixels[i] = rng() % 50 == 0 ? -1 : c;
    }
    colorCountDef *counted = countColor(r);
    ASSERT_TRUE(entriesOf(counted) == literalCount(r)) << "round " << round;
    freeColorCount(counted);
    // The sizes run from 1, where everything merges into one entry, to 256, where a picture with
    // few colours is padded with zero entries.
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
  // Merging moves counts and drops none, so the palette's counts still add up to 512 * 384 =
  // 196608 pixels.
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
  // These formats lose nothing, so the pixels must come back exactly. The suffix works in lower
  // and in upper case.
  for (const char *name : {"a.tga", "b.TGA", "c.bmp", "d.pcx", "e.PCX"}) {
    std::string path = dir.file(name);
    ASSERT_EQ(saveRaster(r, path.c_str()), 1) << name;
    rasterDef *back = loadRaster(path.c_str());
    ASSERT_NE(back, nullptr) << name;
    EXPECT_EQ(pixelsOf(back), pixelsOf(r)) << name;
    freeRaster(back);
  }
  for (const char *name : {"f.tiff", "f.TIFF", "f.tif", "f.TIF"}) {
    std::string tiff = dir.file(name);
    EXPECT_EQ(saveRaster(r, tiff.c_str()), 1) << name;
    // The length 4 is given because the signature ends in a zero byte, which a plain C string
    // would drop.
    EXPECT_EQ(testsupport::readFile(tiff).substr(0, 4), std::string("II*\0", 4)) << name;
    EXPECT_EQ(loadRaster(tiff.c_str()), nullptr) << name;  // TIFF is written only
  }

  // GIF is read only: one red pixel, coded by hand (clear, index 1, end).
  std::string gif = dir.file("g.gif");
  // The bytes contain zeros, so the length of 35 has to be passed; without it the string would end
  // at the first zero.
  ASSERT_TRUE(testsupport::writeFile(gif, std::string("GIF89a\1\0\1\0\x80\0\0"
                                                      "\0\0\0\xff\0\0"
                                                      ",\0\0\0\0\1\0\1\0\0"
                                                      "\2\2\x4c\1\0;",
                                                      35)));
  rasterDef *red = loadRaster(gif.c_str());
  ASSERT_NE(red, nullptr);
  EXPECT_EQ(pixelsOf(red), std::vector<int>{0xFF0000});
  freeRaster(red);
  EXPECT_EQ(saveRaster(r, gif.c_str()), 0);
  std::string jpg = dir.file("h.jpg");
  ASSERT_EQ(saveRaster(r, jpg.c_str()), 1);
  rasterDef *photo = loadRaster(jpg.c_str());
  ASSERT_NE(photo, nullptr);
  // JPEG is lossy, so the size is checked and not the pixels.
  EXPECT_EQ(photo->width, 3);
  freeRaster(photo);
  // The same valid JPEG is renamed from one name to the next, so each refusal comes from the name
  // and not from the content. A suffix in mixed case isn't recognised, and neither is a name
  // without one.
  for (const char *other : {"h.Jpg", "h.jpeg", "h"}) {
    std::string renamed = dir.file(other);
    ASSERT_EQ(rename(jpg.c_str(), renamed.c_str()), 0);
    EXPECT_EQ(loadRaster(renamed.c_str()), nullptr) << other;
    jpg = renamed;
  }
  EXPECT_EQ(saveRaster(r, dir.file("x.png").c_str()), 0);
  EXPECT_EQ(saveRaster(nullptr, dir.file("y.tga").c_str()), 0);
  EXPECT_EQ(saveRaster(r, nullptr), 0);
  EXPECT_EQ(loadRaster(nullptr), nullptr);
  freeRaster(r);
}

TEST(RasterChunk, LayoutAndRoundTrip) {
  rasterDef *one = rasterOf(1, 1, {0x123456});
  // The size covers the payload alone: 4 bytes each for width, height and the one pixel. With the
  // 8-byte name and the 4-byte length in front, the whole chunk is 24 bytes, its numbers written
  // high byte first.
  EXPECT_EQ(rasterChunkSize(one), 12);
  EXPECT_EQ(chunkBytes(one), std::string("raster  \0\0\0\x0c\0\0\0\x01\0\0\0\x01\0\x12\x34\x56", 24));

  // A raster without pixels is a payload of its size alone, read back as such.
  rasterDef *none = newRaster(0, 5, 0);
  FILE *g = fileWith(chunkBytes(none));
  chunkDef emptyHeader;
  ASSERT_EQ(readChunkHeader(g, &emptyHeader), 1);
  EXPECT_EQ(emptyHeader.length, 8);
  // The record starts with other values to show that a successful read replaces them. The return
  // of 0 is a pixel count here, as failure is -1, and the height of 5 survives without pixels.
  rasterDef empty = {7, 7, nullptr};
  EXPECT_EQ(readRasterChunk(g, &emptyHeader, &empty), 0);
  EXPECT_EQ(empty.width, 0);
  EXPECT_EQ(empty.height, 5);
  fclose(g);
  freeRaster(none);

  // More than twice the pixels the reader reserves at first: its array grows
  // twice as it reads.
  rasterDef *r = newRaster(1536, 1536, 0);
  // The unsigned product wraps and is masked to 24 bits, which scatters the values. Every seventh
  // pixel is -1, so all four bytes have to survive the trip.
  for (int i = 0; i < 1536 * 1536; i++) r->pixels[i] = i % 7 == 0 ? -1 : i * 2654435761u & 0xFFFFFF;
  std::string report = trackedReportDuring([&] {
    FILE *f = fileWith(chunkBytes(r));
    chunkDef header;
    ASSERT_EQ(readChunkHeader(f, &header), 1);
    EXPECT_TRUE(chunkIs(&header, "raster  "));
    rasterDef back = {0, 0, nullptr};
    EXPECT_EQ(readRasterChunk(f, &header, &back), 1536 * 1536);
    // The reader must stop exactly at the end of the payload, or the next chunk in a longer file
    // would be read from the wrong place.
    EXPECT_EQ(fgetc(f), EOF);
    EXPECT_EQ(back.width, 1536);
    EXPECT_TRUE(pixelsOf(&back) == pixelsOf(r));
    // The record is on the stack and the reader made only its pixel array, so that alone is
    // released, not the whole record through freeRaster.
    gFree(back.pixels);
    fclose(f);
  });
  EXPECT_EQ(report.find("change"), std::string::npos) << report;
  freeRaster(one);
  freeRaster(r);
}

TEST(RasterChunk, AShortDeviceCountsThePixelsWritten) {
  rasterDef *r = newRaster(4, 1, 0x123456);
  // The full chunk is 12 bytes of header, 8 of size and 4 * 4 of pixels, 36 in all. In 24 bytes
  // there is room for 24 - 20 = 4 bytes of pixels, so one is counted.
  struct {
    size_t room;
    int written;
  } cases[] = {{10, 0}, {24, 1}, {36, 4}};
  for (auto c : cases) {
    std::string memory(c.room, '\0');
    FILE *f = fmemopen(&memory[0], memory.size(), "wb");
    ASSERT_NE(f, nullptr);
    // Without this the writes would land in the stream's buffer and seem to succeed, and the lack
    // of room would show only at the close, after the pixels were counted.
    setvbuf(f, nullptr, _IONBF, 0);
    EXPECT_EQ(writeRasterChunk(f, r), c.written) << c.room << " bytes";
    fclose(f);
  }
  freeRaster(r);
}

TEST(RasterChunk, BadPayloadsLeaveTheRecordAlone) {
  // Writes an int as four bytes, high byte first, as the chunk stores its numbers.
  auto be = [](int v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
  // length is what the header claims and payload is what the file really holds, so the two can
  // disagree. In the last case 65536 * 65536 is 2 to the 32nd, which wraps to 0 in 32 bits and
  // would then fit the claimed length of 8.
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
  std::string report = trackedReportDuring([&] {
    for (const Case &c : cases) {
      FILE *f = fileWith(c.payload);
      // The header is built by hand, so the file begins directly with the payload.
      chunkDef header = {"raster  ", c.length};
      // These values mark the record as untouched: after a refusal the size must still be 7 x 8
      // and the pixels null.
      rasterDef r = {7, 8, nullptr};
      EXPECT_EQ(readRasterChunk(f, &header, &r), -1) << c.what;
      EXPECT_EQ(r.width, 7) << c.what;
      EXPECT_EQ(r.height, 8) << c.what;
      EXPECT_EQ(r.pixels, nullptr) << c.what;
      fclose(f);
    }
  });
  EXPECT_NE(report.find("=> 0 blocks"), std::string::npos) << report;  // nothing kept of a refused payload
}

// A chunk whose image passes the block limit (lowered) is refused, the
// record left as it was; at the limit it is read.
TEST(RasterChunk, ChunksPastTheBlockLimitAreRefusedAndTheRecordKept) {
  const int kSide = 64;
  // 64 * 64 * 4 = 16384 bytes for the colour image. The mono image takes one byte a pixel, so its
  // limit below is 4096.
  const long long kBytes = kSide * kSide * 4;
  rasterDef *raster = newRaster(kSide, kSide, 0x123456);
  // Both chunks are written before a limit is in force, so the limits act on the reading side.
  const std::string colour = chunkBytes(raster);
  monoRasterDef *mono = newMonoRaster(kSide, kSide, 77);
  const std::string grey = chunkBytes(mono, writeMonoRasterChunk);
  freeRaster(raster);
  freeMonoRaster(mono);
  for (long long extra : {-1LL, 0LL}) {
    SCOPED_TRACE(extra);
    const bool fits = extra == 0;
    chunkDef header;
    FILE *f = fileWith(colour);
    ASSERT_EQ(readChunkHeader(f, &header), 1);
    rasterDef kept = {5, 6, nullptr};
    {
      // The limit lasts for this block only, so the checks and the mono part that follow don't run
      // under it.
      BlockLimit limit(kBytes + extra);
      EXPECT_EQ(readRasterChunk(f, &header, &kept), fits ? kSide * kSide : -1);
    }
    if (fits) {
      // The last pixel shows that the array was filled to its end and not just allocated.
      EXPECT_EQ(kept.pixels[kSide * kSide - 1], 0x123456);
      gFree(kept.pixels);
    } else {
      EXPECT_EQ(kept.width, 5);
      EXPECT_EQ(kept.pixels, nullptr);
    }
    fclose(f);

    f = fileWith(grey);
    ASSERT_EQ(readChunkHeader(f, &header), 1);
    monoRasterDef keptMono = {5, 6, nullptr};
    {
      BlockLimit limit(kSide * kSide + extra);
      EXPECT_EQ(readMonoRasterChunk(f, &header, &keptMono), fits ? kSide * kSide : -1);
      EXPECT_EQ(newMonoRaster(kSide, kSide, 0) != nullptr, fits);
      freeMonoRaster(newMonoRaster(kSide, kSide, 0));
    }
    if (fits) {
      EXPECT_EQ(keptMono.levels[kSide * kSide - 1], 77);
      gFree(keptMono.levels);
    } else {
      EXPECT_EQ(keptMono.width, 5);
    }
    fclose(f);
  }
}
