// Canvases, mono rasters, high-colour canvases and cursors: conversions,
// pastes with transparency and clipping, and the "moraster" chunk.
#include "canvas.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "color.h"
#include "memreport.h"
#include "monoraster.h"
#include "zkmem.h"

namespace {

// Checks the indexed, mono and 16-bit pictures and the cursor by converting small rasters and
// comparing the results pixel by pixel. Most inputs are a few pixels wide, so an expected list can
// be worked out by hand, and offsets are chosen to cut a paste at the edges or miss the target.
// Round trips show what a conversion keeps and what becomes the marker for no colour. The mono
// chunk is also written to a temporary file, compared byte by byte and read back. Only the canvas
// tests use the fixture, which sets up the colour tables first.
class Canvas : public ::testing::Test {
 protected:
  void SetUp() override { initColorVar(); }
};

// Takes indices row by row from the top and needs at least w x h of them. The caller frees the
// canvas.
canvasDef *canvasOf(int w, int h, std::vector<int> indices) {
  canvasDef *c = newCanvas(w, h);
  for (int i = 0; i < w * h; i++) c->pixels[i] = (unsigned char)indices[i];
  return c;
}

std::vector<int> indicesOf(const canvasDef *c) { return std::vector<int>(c->pixels, c->pixels + c->size); }

}  // namespace

TEST_F(Canvas, RowTableAndRasterRoundTrip) {
  canvasDef *c = newCanvas(3, 2);
  EXPECT_EQ(c->size, 6);
  EXPECT_EQ(c->transparent, 0);
  // Rows follow each other without gaps, so row 1 of a canvas 3 wide starts at pixel 3.
  EXPECT_EQ(c->lines[1], c->pixels + 3);
  freeCanvas(c);
  freeCanvas(nullptr);

  rasterDef *r = newRaster(4, 1, 0);
  r->pixels[0] = colorToRgb(215);
  r->pixels[1] = colorToRgb(37);
  r->pixels[2] = -1;
  r->pixels[3] = 0x00190000 | 0x1A00;  // red 25 rounds down, green 26 up
  canvasDef *cube = rasterToCanvas(r);
  // The last pixel has green on level 1 and red and blue on level 0, which gives 0 x 36 + 1 x 6 +
  // 0 = 6. The pixel without a colour becomes index 255.
  EXPECT_EQ(indicesOf(cube), (std::vector<int>{215, 37, 255, 6}));
  rasterDef *back = canvasToRaster(cube);
  EXPECT_EQ(back->pixels[0], 0xFFFFFF);
  EXPECT_EQ(back->pixels[1], r->pixels[1]);
  EXPECT_EQ(back->pixels[2], -1);
  // 215 is white, the last colour of the cube. 216 lies just past it and must come back as no
  // colour, as 255 does. The earlier raster was made before this change and is not affected.
  cube->pixels[0] = 216;
  rasterDef *odd = canvasToRaster(cube);
  EXPECT_EQ(odd->pixels[0], -1);
  freeCanvas(cube);
  for (rasterDef *x : {r, back, odd}) freeRaster(x);
}

TEST_F(Canvas, PastesHonourTransparencyAndClip) {
  canvasDef *dest = canvasOf(3, 2, {1, 1, 1, 1, 1, 1});
  canvasDef *src = canvasOf(2, 1, {255, 9});
  // The result counts the rows pasted, not the pixels. With the transparent flag still 0, index
  // 255 is copied like any other.
  EXPECT_EQ(addCanvas(dest, src, 0, 0), 1);
  EXPECT_EQ(indicesOf(dest), (std::vector<int>{255, 9, 1, 1, 1, 1}));
  src->transparent = 1;
  EXPECT_EQ(addCanvas(dest, src, 1, 1), 1);
  // Now 255 is skipped: the pixel at (1, 1) keeps its 1 and only the 9 lands, at (2, 1).
  EXPECT_EQ(indicesOf(dest), (std::vector<int>{255, 9, 1, 1, 1, 9}));
  EXPECT_EQ(quickAddCanvas(dest, src, 2, 0), 1);  // cut at the right edge
  // quickAddCanvas copies the 255 although the source is marked transparent.
  EXPECT_EQ(dest->pixels[2], 255);
  EXPECT_EQ(quickAddCanvas(dest, src, -1, 0), 1);  // left column cut away
  EXPECT_EQ(dest->pixels[0], 9);
  EXPECT_EQ(quickAddCanvas(dest, src, 0, 2), 0);
  EXPECT_EQ(transpAddCanvas(dest, src, 3, 0), 0);

  EXPECT_EQ(addCanvas(dest, nullptr, 0, 0), 0);

  // Plots on each edge land; one step beyond any edge changes nothing.
  struct {
    int x, y, at;  // the pixel set, -1 for none
  } plots[] = {{0, 0, 0},   {2, 1, 5},  {2, 0, 2},  {0, 1, 3},   {-1, 0, -1},
               {-1, 1, -1}, {3, 0, -1}, {3, 1, -1}, {0, -1, -1}, {1, 2, -1}};
  for (auto p : plots) {
    canvasDef *c = canvasOf(3, 2, {1, 1, 1, 1, 1, 1});
    plotCanvas(c, p.x, p.y, 77);
    std::vector<int> expected(6, 1);
    if (p.at >= 0) expected[p.at] = 77;
    EXPECT_EQ(indicesOf(c), expected) << p.x << "," << p.y;
    freeCanvas(c);
  }

  canvasDef *big = canvasOf(3, 3, {0, 1, 2, 3, 4, 5, 6, 7, 8});
  canvasDef *part = canvasOf(2, 2, {50, 50, 50, 50});
  // Copies from the big canvas, starting at (2, 2), into the part's upper left corner. Only the 8
  // is left there, and the part's other pixels keep their 50.
  EXPECT_EQ(subCanvas(big, part, 2, 2), 1);  // only one pixel left there
  EXPECT_EQ(indicesOf(part), (std::vector<int>{8, 50, 50, 50}));
  EXPECT_EQ(subCanvas(big, part, 0, 1), 2);
  EXPECT_EQ(indicesOf(part), (std::vector<int>{3, 4, 6, 7}));
  EXPECT_EQ(subCanvas(big, part, 3, 0), 0);  // nothing of the source there
  EXPECT_EQ(subCanvas(nullptr, part, 0, 0), 0);
  EXPECT_EQ(indicesOf(part), (std::vector<int>{3, 4, 6, 7}));
  // Above and left of the source: the part's lower right corner is filled.
  canvasDef *corner = canvasOf(2, 2, {50, 50, 50, 50});
  EXPECT_EQ(subCanvas(big, corner, -1, -1), 1);
  EXPECT_EQ(indicesOf(corner), (std::vector<int>{50, 50, 50, 0}));

  // Pastes from above and left take the source's lower right part.
  canvasDef *square = canvasOf(2, 2, {10, 255, 12, 13});
  // The same four pastes with and without transparency. They build on each other, so their order
  // matters. Only the last one brings the source's 255 inside the canvas, at index 4: it is
  // written when the flag is 0 and leaves the old 4 when it is 1.
  for (int transparent : {0, 1}) {
    canvasDef *onto = canvasOf(3, 3, {0, 1, 2, 3, 4, 5, 6, 7, 8});
    square->transparent = transparent;
    EXPECT_EQ(addCanvas(onto, square, -1, -1), 1);
    EXPECT_EQ(indicesOf(onto), (std::vector<int>{13, 1, 2, 3, 4, 5, 6, 7, 8})) << transparent;
    EXPECT_EQ(addCanvas(onto, square, 1, -1), 1);
    EXPECT_EQ(indicesOf(onto), (std::vector<int>{13, 12, 13, 3, 4, 5, 6, 7, 8})) << transparent;
    EXPECT_EQ(addCanvas(onto, square, 2, 1), 2);  // the right column cut away
    EXPECT_EQ(indicesOf(onto), (std::vector<int>{13, 12, 13, 3, 4, 10, 6, 7, 12})) << transparent;
    EXPECT_EQ(addCanvas(onto, square, 0, 1), 2);
    EXPECT_EQ(indicesOf(onto), (std::vector<int>{13, 12, 13, 10, transparent ? 4 : 255, 10, 12, 13, 12}))
        << transparent;
    freeCanvas(onto);
  }
  for (canvasDef *x : {dest, src, big, part, corner, square}) freeCanvas(x);
}

TEST(MonoRaster, LevelsAndConversions) {
  // The second row's channels each fall just on a whole level.
  rasterDef *r = newRaster(4, 2, 0);
  // Red, green and blue give 54, 182 and 18. White gives their sum, 254 and not 255, because each
  // channel is rounded down before adding. The pixel of -1 counts as white.
  const int colors[8] = {0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0x710000, 0x008900, 0x00007D, -1};
  std::copy(colors, colors + 8, r->pixels);
  std::string report = trackedReportDuring([&] {
    monoRasterDef *levels = rasterToMonoRaster(r);
    EXPECT_EQ(std::vector<int>(levels->levels, levels->levels + 8),
              (std::vector<int>{254, 54, 182, 18, 24, 98, 9, 254}));
    freeMonoRaster(levels);
  });
  EXPECT_EQ(report.find("change"), std::string::npos) << report;  // nothing written past the levels
  monoRasterDef *mono = rasterToMonoRaster(r);
  EXPECT_EQ(rasterToMonoRaster(nullptr), nullptr);
  rasterDef *grey = monoRasterToRaster(mono);
  EXPECT_EQ(grey->pixels[1], 54 * 0x010101);
  EXPECT_EQ(monoRasterToRaster(nullptr), nullptr);

  monoRasterDef *dest = newMonoRaster(3, 2, 0x110);  // low byte
  EXPECT_EQ(dest->levels[5], 0x10);
  monoRasterDef *copy = monoRasterDup(mono);
  addMonoRaster(dest, copy, 1, 1);
  // The 4 x 2 source at (1, 1) overlaps two pixels: 16 + 254 is held at 255, and 16 + 54 is 70.
  EXPECT_EQ(std::vector<int>(dest->levels, dest->levels + 6), (std::vector<int>{16, 16, 16, 16, 255, 70}));
  addMonoRaster(dest, copy, -3, 0);
  // At x = -3 only the source's last column is left, whose top level is the 18 of blue.
  EXPECT_EQ(dest->levels[0], 16 + 18);

  // Sums up to 255 kept, 256 and more saturated; only the overlap changes.
  monoRasterDef *square = newMonoRaster(2, 2, 0);
  const unsigned char levels[4] = {128, 127, 126, 1};
  memcpy(square->levels, levels, 4);
  struct {
    int x, y;
    std::vector<int> result;
  } places[] = {
      {0, 0, {255, 255, 128, 254, 129, 128}},   {1, 0, {128, 255, 255, 128, 254, 129}},
      {-1, -1, {129, 128, 128, 128, 128, 128}}, {2, 1, {128, 128, 128, 128, 128, 255}},
      {3, 0, {128, 128, 128, 128, 128, 128}},   {0, 2, {128, 128, 128, 128, 128, 128}},
  };
  // A fresh target of 128s for each place, since the levels are added to what is there. 128 + 128
  // is cut to 255, 128 + 127 reaches 255 exactly, and the last two places miss the target and
  // leave it as it was.
  for (const auto &p : places) {
    monoRasterDef *onto = newMonoRaster(3, 2, 128);
    addMonoRaster(onto, square, p.x, p.y);
    EXPECT_EQ(std::vector<int>(onto->levels, onto->levels + 6), p.result) << p.x << "," << p.y;
    freeMonoRaster(onto);
  }
  freeMonoRaster(square);
  freeMonoRaster(nullptr);
  for (monoRasterDef *x : {mono, dest, copy}) freeMonoRaster(x);
  freeRaster(r);
  freeRaster(grey);
}

TEST(MonoRaster, ChunkLayoutAndBadPayloads) {
  monoRasterDef *mono = newMonoRaster(2, 1, 0);
  mono->levels[0] = 1;
  mono->levels[1] = 2;
  // Width and height take four bytes each and the two levels one byte each.
  EXPECT_EQ(monoRasterChunkSize(mono), 10);
  FILE *f = tmpfile();
  EXPECT_EQ(writeMonoRasterChunk(f, mono), 2);
  std::string bytes(ftell(f), '\0');
  rewind(f);
  ASSERT_EQ(fread(&bytes[0], 1, bytes.size(), f), bytes.size());
  // The length 22 is given because the text holds zero bytes: 8 for the name, 4 for the chunk
  // length, 10 for the payload. Numbers are stored highest byte first.
  EXPECT_EQ(bytes, std::string("moraster\0\0\0\x0a\0\0\0\x02\0\0\0\x01\x01\x02", 22));
  rewind(f);
  // The header has to be read first; it leaves the file at the payload and supplies the length
  // that is checked against the picture's size.
  chunkDef header;
  ASSERT_EQ(readChunkHeader(f, &header), 1);
  monoRasterDef back = {0, 0, nullptr};
  EXPECT_EQ(readMonoRasterChunk(f, &header, &back), 2);
  EXPECT_EQ(back.width, 2);
  EXPECT_EQ(back.levels[1], 2);
  gFree(back.levels);

  fclose(f);

  // A 2 x 2 header: with its levels missing, or with a length that does not
  // match the size.
  for (int length : {12, 9}) {
    FILE *g = tmpfile();
    const unsigned char twoByTwo[8] = {0, 0, 0, 2, 0, 0, 0, 2};
    fwrite(twoByTwo, 1, 8, g);
    rewind(g);
    chunkDef bad = {"moraster", length};
    // Starts with values a good read would replace, so a refused payload can be seen to leave the
    // caller's struct alone. Length 12 is right for 2 x 2 but the file stops after 8 bytes; length
    // 9 is wrong by itself.
    monoRasterDef untouched = {5, 6, nullptr};
    EXPECT_EQ(readMonoRasterChunk(g, &bad, &untouched), -1) << length;
    EXPECT_EQ(untouched.width, 5);
    EXPECT_EQ(untouched.levels, nullptr);
    fclose(g);
  }
  freeMonoRaster(mono);
}

TEST(HighColor, CarriesRgb565BothWays) {
  EXPECT_EQ(highColorMode, 1);
  rasterDef *r = newRaster(6, 1, 0);
  // 0xFF00FF would become 0xF81F, the value that stands for no colour. It is moved up one step of
  // green to 0xF83F, which reads back as 0xFF04FF, so real magenta is not lost as a missing pixel.
  int in[6] = {0xFFFFFF, 0x000000, 0xF8FC00, 0x0000F8, -1, 0xFF00FF};
  std::copy(in, in + 6, r->pixels);
  highColorCvsDef *hc = rasterToHighColorCvs(r);
  EXPECT_EQ(hc->mode, 1);
  EXPECT_EQ(hc->lines[0], hc->pixels);
  EXPECT_EQ(hc->pixels[0], 0xFFFF);
  EXPECT_EQ(hc->pixels[2], 0xFFE0);
  EXPECT_EQ(hc->pixels[3], 0x001F);
  highColorCvsDef *copy = dupHighColorCvs(hc);
  rasterDef *back = highColorCvsToRaster(copy);
  EXPECT_EQ(back->pixels[0], 0xFFFFFF);
  EXPECT_EQ(back->pixels[1], 0);
  // 0xF8FC00 comes back as 0xFFFF00: a full channel is widened to 255, not left with zero low
  // bits.
  EXPECT_EQ(back->pixels[2], 0xFFFF00);
  EXPECT_EQ(back->pixels[3], 0x0000FF);
  EXPECT_EQ(back->pixels[4], -1);        // no colour survives
  EXPECT_EQ(back->pixels[5], 0xFF04FF);  // magenta steps aside from the marker
  // Every 565 value except the marker comes back to itself.
  highColorCvsDef *codes = newHighColorCvs(65536, 1);
  for (int i = 0; i < 65536; i++) codes->pixels[i] = (unsigned short)i;
  rasterDef *decoded = highColorCvsToRaster(codes);
  highColorCvsDef *again = rasterToHighColorCvs(decoded);
  // The loop takes in the marker as well: it decodes to -1, and -1 encodes to the marker again.
  for (int i = 0; i < 65536; i++) ASSERT_EQ(again->pixels[i], i) << i;
  for (highColorCvsDef *x : {hc, copy, codes, again}) freeHighColorCvs(x);
  for (rasterDef *x : {r, back, decoded}) freeRaster(x);
}

TEST(Cursor, BlackAndWhiteAreDrawnTheRestIsClear) {
  rasterDef *black = newRaster(8, 8, 0);
  cursorDef *c = rasterToCursor(black);
  // The masks are 16 x 16 with two bytes a row, and a set transparency bit means clear. An 8 x 8
  // raster therefore opens the first byte of the first eight rows and nothing else.
  for (int row = 0; row < 16; row++) {
    EXPECT_EQ(c->transparency[2 * row], row < 8 ? 0x00 : 0xFF) << row;
    EXPECT_EQ(c->transparency[2 * row + 1], 0xFF) << row;
  }
  for (int i = 0; i < 32; i++) EXPECT_EQ(c->image[i], 0);
  EXPECT_EQ(c->hotX, 7);
  EXPECT_EQ(c->hotY, 7);
  // Two masks of 32 bytes and 8 bytes for the hot spot, with no padding.
  EXPECT_EQ(sizeof(cursorDef), 72u);
  gFree(c);

  rasterDef *mixed = newRaster(20, 20, 0x808080);
  mixed->pixels[0] = 0xFFFFFF;  // column 0, row 0
  mixed->pixels[15] = 0;        // column 15
  // Row 15, column 9 is in byte 2 x 15 + 1 = 31 as the second bit from the left, 0x40. Its
  // transparency bit is cleared, which leaves 0xBF.
  mixed->pixels[20 * 15 + 9] = 0xFFFFFF;
  // If column 16 were not cut off it could spill into the next row, which is why byte 2 of both
  // masks is checked below.
  mixed->pixels[16] = 0xFFFFFF;       // column 16: outside the cursor
  mixed->pixels[20 * 16] = 0xFFFFFF;  // row 16 likewise
  c = rasterToCursor(mixed);
  EXPECT_EQ(c->transparency[0], 0x7F);
  EXPECT_EQ(c->transparency[1], 0xFE);
  EXPECT_EQ(c->image[0], 0x80);
  EXPECT_EQ(c->image[1], 0x00);
  EXPECT_EQ(c->image[31], 0x40);
  EXPECT_EQ(c->transparency[31], 0xBF);
  EXPECT_EQ(c->transparency[2], 0xFF);
  EXPECT_EQ(c->image[2], 0x00);
  gFree(c);
  EXPECT_EQ(rasterToCursor(nullptr), nullptr);
  freeRaster(black);
  freeRaster(mixed);
}
