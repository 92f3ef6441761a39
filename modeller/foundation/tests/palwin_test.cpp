// Colour and monochrome palettes: ramps, lookups at fractional positions,
// their chunks and files.
#include "palwin.h"

#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "mpalwin.h"
#include "tempdir.h"
#include "zkmem.h"

namespace {

paletteObjDef *paletteOf(std::vector<std::pair<int, int>> refs) {
  paletteObjDef *p = newPaletteObj();
  gFree(p->colors);
  p->count = (int)refs.size();
  p->colors = (paletteColorDef *)gMalloc(p->count * (int)sizeof(paletteColorDef));
  for (int i = 0; i < p->count; i++) {
    p->colors[i].color = refs[i].first;
    p->colors[i].position = (unsigned char)refs[i].second;
  }
  return p;
}

template <typename Writer, typename Palette>
std::string chunkBytes(Writer write, const Palette *palette) {
  FILE *f = tmpfile();
  write(f, palette);
  std::string bytes(ftell(f), '\0');
  rewind(f);
  EXPECT_EQ(fread(&bytes[0], 1, bytes.size(), f), bytes.size());
  fclose(f);
  return bytes;
}

mPaletteObjDef *mPaletteOf(std::vector<std::pair<int, int>> refs) {
  mPaletteObjDef *m = newMPaletteObj();
  gFree(m->levels);
  m->count = (int)refs.size();
  m->levels = (paletteLevelDef *)gMalloc(m->count * (int)sizeof(paletteLevelDef));
  for (int i = 0; i < m->count; i++) m->levels[i] = {(unsigned char)refs[i].first, (unsigned char)refs[i].second};
  return m;
}

std::string be(int v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }

}  // namespace

TEST(Palette, NewPalettesExpandToRamps) {
  paletteObjDef *p = newPaletteObj();
  int *table = paletteObjToPalette(p);
  for (int j = 0; j < 256; j++) ASSERT_EQ(table[j], j * 0x010101) << j;
  gFree(table);
  mPaletteObjDef *m = newMPaletteObj();
  unsigned char *levels = mPaletteObjToPalette(m);
  for (int j = 0; j < 256; j++) ASSERT_EQ(levels[j], j) << j;
  gFree(levels);
  EXPECT_EQ(paletteObjToPalette(nullptr), nullptr);
  freePaletteObj(p);
  freeMPaletteObj(m);
}

TEST(Palette, LookupWrapsPositions) {
  paletteObjDef *p = newPaletteObj();
  mPaletteObjDef *m = newMPaletteObj();
  struct {
    float x;
    int color;
  } cases[] = {{128.0f, 0x808080}, {-1.0f, 0xFFFFFF}, {256.0f, 0},   {255.5f, 0}, {64.5f, 0x404040},
               {-255.5f, 0},       {1e9f, 0},         {INFINITY, 0}, {NAN, 0},    {512.0f + 10, 0x0A0A0A}};
  for (auto c : cases) {
    EXPECT_EQ(paletteObjGetColor(p, c.x), c.color) << c.x;
    EXPECT_EQ(mPaletteObjGetLevel(m, c.x), c.color & 0xFF) << c.x;
  }
  EXPECT_EQ(paletteObjGetColor(nullptr, 3.0f), 0);
  EXPECT_EQ(mPaletteObjGetLevel(nullptr, 3.0f), 0);
  freePaletteObj(p);
  freeMPaletteObj(m);
}

TEST(Palette, ThreeColourRamp) {
  paletteObjDef *p = paletteOf({{0xFF0000, 0}, {0x00FF00, 128}, {0x0000FF, 255}});
  int *table = paletteObjToPalette(p);
  EXPECT_EQ(table[0], 0xFF0000);
  EXPECT_EQ(table[64], 0x7F7F00);
  EXPECT_EQ(table[128], 0x00FF00);
  // The slope is truncated, and the last entry is not written again by a
  // following pair: blue ends one level short. Beside each reference the
  // truncated steps show.
  EXPECT_EQ(table[1], 0xFD0100);
  EXPECT_EQ(table[127], 0x01FD00);
  EXPECT_EQ(table[129], 0x00FC02);
  EXPECT_EQ(table[254], 0x0002FC);
  EXPECT_EQ(table[255], 0x0000FE);
  EXPECT_EQ(paletteObjGetColor(p, 64.0f), 0x7F7F00);
  EXPECT_EQ(paletteObjGetColor(p, 255.0f), 0x0000FF);
  gFree(table);
  paletteObjDef *copy = dupPaletteObj(p);
  p->colors[1].color = 0;
  EXPECT_EQ(copy->colors[1].color, 0x00FF00);
  EXPECT_EQ(copy->count, 3);
  EXPECT_EQ(dupPaletteObj(nullptr), nullptr);
  freePaletteObj(p);
  freePaletteObj(copy);

  // The same ramp of levels: dark, light at 128, dark.
  mPaletteObjDef *m = mPaletteOf({{0, 0}, {255, 128}, {0, 255}});
  unsigned char *levels = mPaletteObjToPalette(m);
  const int want[][2] = {{0, 0}, {1, 1}, {64, 127}, {127, 253}, {128, 255}, {129, 252}, {200, 110}, {254, 2}, {255, 0}};
  for (auto &w : want) EXPECT_EQ(levels[w[0]], w[1]) << w[0];
  gFree(levels);
  freeMPaletteObj(m);
}

TEST(Palette, LookupBetweenDifferentNeighboursUsesTheFractionalPosition) {
  // Red, green and blue (and dark, light, dark) ramps: every channel moves
  // between neighbours, so taking one neighbour only, the position's integer
  // part or a rounded position each gives another colour.
  paletteObjDef *p = paletteOf({{0xFF0000, 0}, {0x00FF00, 128}, {0x0000FF, 255}});
  mPaletteObjDef *m = newMPaletteObj();
  gFree(m->levels);
  m->count = 3;
  m->levels = (paletteLevelDef *)gMalloc(3 * (int)sizeof(paletteLevelDef));
  m->levels[0] = {0, 0};
  m->levels[1] = {255, 128};
  m->levels[2] = {0, 255};
  struct {
    float x;
    int color;  // truncated channels
    int level;
  } cases[] = {
      {64.5f, 0x7E8000, 128},    // t = 64.5 / 128: red 126.504, green 128.496
      {191.5f, 0x007F7F, 127},   // t = 63.5 / 127 = 0.5 in the second pair
      {127.75f, 0x00FE00, 254},  // just below the middle reference
      {0.25f, 0xFE0000, 0},      // just past the first reference
      {128.5f, 0x00FD01, 253},   // just past the middle one: the second pair
  };
  for (auto c : cases) {
    EXPECT_EQ(paletteObjGetColor(p, c.x), c.color) << c.x;
    EXPECT_EQ(mPaletteObjGetLevel(m, c.x), c.level) << c.x;
  }
  freePaletteObj(p);
  freeMPaletteObj(m);
}

TEST(Palette, HandMadeRampsStaySafe) {
  // Two references on one position, and ends short of 0 and 255.
  paletteObjDef *p = paletteOf({{0x101010, 10}, {0x202020, 10}, {0x303030, 200}});
  int *table = paletteObjToPalette(p);
  EXPECT_EQ(table[0], 0x101010);
  EXPECT_EQ(table[10], 0x202020);
  EXPECT_EQ(table[200], 0x2F2F2F);
  EXPECT_EQ(table[201], 0x303030);
  EXPECT_EQ(table[255], 0x303030);
  EXPECT_EQ(paletteObjGetColor(p, 5.0f), 0x101010);
  EXPECT_EQ(paletteObjGetColor(p, 10.0f), 0x202020);
  gFree(table);
  freePaletteObj(p);

  // Two references on the last position: that entry takes the second's
  // colour exactly, not the ramp's truncated end; the entries after it the
  // last colour.
  p = paletteOf({{0x000000, 0}, {0xFFFFFF, 200}, {0x808080, 200}});
  table = paletteObjToPalette(p);
  EXPECT_EQ(table[199], 0xFDFDFD);
  EXPECT_EQ(table[200], 0xFFFFFF);
  EXPECT_EQ(table[201], 0x808080);
  gFree(table);
  freePaletteObj(p);

  // One reference colours everything; none gives no table and black.
  p = paletteOf({{0x123456, 40}});
  table = paletteObjToPalette(p);
  EXPECT_EQ(std::vector<int>(table, table + 256), std::vector<int>(256, 0x123456));
  EXPECT_EQ(paletteObjGetColor(p, 3.0f), 0x123456);
  gFree(table);
  freePaletteObj(p);
  paletteObjDef none = {0, 0, nullptr};
  EXPECT_EQ(paletteObjToPalette(&none), nullptr);
  EXPECT_EQ(paletteObjGetColor(&none, 3.0f), 0);
  mPaletteObjDef noLevel = {0, 0, nullptr};
  EXPECT_EQ(mPaletteObjToPalette(&noLevel), nullptr);
  EXPECT_EQ(mPaletteObjGetLevel(&noLevel, 3.0f), 0);

  // Levels from position 10: before it the first level. Between 255 and 256
  // a lookup counts as position 0, not as a step before it on the first
  // pair's slope (200 + 200 x 0.5 would wrap to 44).
  mPaletteObjDef *m = mPaletteOf({{90, 10}, {30, 20}, {60, 200}});
  unsigned char *levels = mPaletteObjToPalette(m);
  const int want[][2] = {{0, 90}, {9, 90}, {10, 90}, {15, 60}, {200, 59}, {201, 60}, {255, 60}};
  for (auto &w : want) EXPECT_EQ(levels[w[0]], w[1]) << w[0];
  EXPECT_EQ(mPaletteObjGetLevel(m, 5.0f), 90);
  gFree(levels);
  freeMPaletteObj(m);
  // Two levels on the last position, as with colours.
  m = mPaletteOf({{0, 0}, {255, 200}, {128, 200}});
  levels = mPaletteObjToPalette(m);
  EXPECT_EQ(levels[199], 253);
  EXPECT_EQ(levels[200], 255);
  EXPECT_EQ(levels[201], 128);
  gFree(levels);
  freeMPaletteObj(m);
  // One level, and no palette.
  m = mPaletteOf({{77, 40}});
  levels = mPaletteObjToPalette(m);
  EXPECT_EQ(std::vector<unsigned char>(levels, levels + 256), std::vector<unsigned char>(256, 77));
  EXPECT_EQ(mPaletteObjGetLevel(m, 3.0f), 77);
  gFree(levels);
  freeMPaletteObj(m);
  EXPECT_EQ(mPaletteObjToPalette(nullptr), nullptr);
  m = mPaletteOf({{200, 0}, {0, 1}, {0, 255}});
  EXPECT_EQ(mPaletteObjGetLevel(m, 255.5f), 200);
  freeMPaletteObj(m);
}

TEST(PaletteChunk, LayoutAndRoundTrip) {
  paletteObjDef *p = newPaletteObj();
  EXPECT_EQ(paletteObjChunkSize(p), 20);
  std::string bytes = chunkBytes(writePaletteObjChunk, p);
  EXPECT_EQ(bytes, "palobj  " + be(20) + be(2) + be(0) + be(0) + be(0xFFFFFF) + be(255));
  mPaletteObjDef *m = newMPaletteObj();
  EXPECT_EQ(mPaletteObjChunkSize(m), 8);
  EXPECT_EQ(chunkBytes(writeMPaletteObjChunk, m), "mpalobj " + be(8) + be(2) + std::string("\0\0\xff\xff", 4));

  // Two references, three, and the most there can be (one per position).
  std::vector<std::pair<int, int>> every, everyLevel;
  for (int i = 0; i < 256; i++) {
    every.push_back({i * 0x010203, i});
    everyLevel.push_back({255 - i, i});
  }
  std::vector<std::pair<int, int>> colours[] = {
      {{0x000000, 0}, {0xFFFFFF, 255}}, {{0xFF0000, 0}, {0x00FF00, 128}, {0x0000FF, 255}}, every};
  for (auto &refs : colours) {
    paletteObjDef *ramp = paletteOf(refs);
    ramp->selected = 2;
    FILE *f = tmpfile();
    ASSERT_EQ(writePaletteObjChunk(f, ramp), 1);
    rewind(f);
    chunkDef header;
    ASSERT_EQ(readChunkHeader(f, &header), 1);
    paletteObjDef back = {0, 5, nullptr};
    ASSERT_EQ(readPaletteObjChunk(f, &header, &back), 1) << refs.size();
    EXPECT_EQ(back.count, (int)refs.size());
    EXPECT_EQ(back.selected, 0);
    for (int i = 0; i < back.count; i++) {
      EXPECT_EQ(back.colors[i].color, ramp->colors[i].color);
      EXPECT_EQ(back.colors[i].position, ramp->colors[i].position);
    }
    gFree(back.colors);
    fclose(f);
    freePaletteObj(ramp);
  }
  std::vector<std::pair<int, int>> levelSets[] = {{{0, 0}, {255, 255}}, {{7, 0}, {200, 99}, {30, 255}}, everyLevel};
  for (auto &refs : levelSets) {
    mPaletteObjDef *ramp = mPaletteOf(refs);
    ramp->selected = 1;
    FILE *f = tmpfile();
    ASSERT_EQ(writeMPaletteObjChunk(f, ramp), 1);
    rewind(f);
    chunkDef header;
    ASSERT_EQ(readChunkHeader(f, &header), 1);
    mPaletteObjDef back = {0, 5, nullptr};
    ASSERT_EQ(readMPaletteObjChunk(f, &header, &back), 1) << refs.size();
    EXPECT_EQ(back.count, (int)refs.size());
    EXPECT_EQ(back.selected, 0);
    for (int i = 0; i < back.count; i++) {
      EXPECT_EQ(back.levels[i].level, ramp->levels[i].level);
      EXPECT_EQ(back.levels[i].position, ramp->levels[i].position);
    }
    gFree(back.levels);
    fclose(f);
    freeMPaletteObj(ramp);
  }

  // A chunk that cannot be written whole reports 0: room for part of the
  // header, or for the header and the count only.
  for (size_t room : {8, 16}) {
    char buffer[16];
    FILE *full = fmemopen(buffer, room, "wb");
    ASSERT_NE(full, nullptr);
    setvbuf(full, nullptr, _IONBF, 0);
    EXPECT_EQ(writePaletteObjChunk(full, p), 0) << room;
    rewind(full);
    EXPECT_EQ(writeMPaletteObjChunk(full, m), 0) << room;
    fclose(full);
  }
  freePaletteObj(p);
  freeMPaletteObj(m);
}

TEST(PaletteChunk, BadPayloadsAreRefused) {
  auto refs = [](std::vector<int> positions) {
    std::string s = be((int)positions.size());
    for (int pos : positions) s += be(0x123456) + be(pos);
    return s;
  };
  struct {
    const char *what;
    std::string payload;
    int length;  // -1: the payload's own
  } cases[] = {
      {"one reference", refs({0}), -1},
      {"no reference", refs({}), -1},
      {"257 references", be(257) + std::string(257 * 8, '\0'), -1},
      {"negative count", be(-4), 4},
      {"equal positions", refs({0, 9, 9, 255}), -1},
      {"falling positions", refs({0, 200, 100, 255}), -1},
      {"position past 255", refs({0, 256}), -1},
      {"negative position", refs({-1, 255}), -1},
      {"length not matching", refs({0, 255}), 4 + 8 * 3},
      {"truncated", refs({0, 128, 255}).substr(0, 20), 4 + 8 * 3},
  };
  for (auto &c : cases) {
    FILE *f = tmpfile();
    fwrite(c.payload.data(), 1, c.payload.size(), f);
    rewind(f);
    chunkDef header = {"palobj  ", c.length < 0 ? (int)c.payload.size() : c.length};
    paletteObjDef untouched = {7, 3, nullptr};
    EXPECT_EQ(readPaletteObjChunk(f, &header, &untouched), 0) << c.what;
    EXPECT_EQ(untouched.count, 7) << c.what;
    EXPECT_EQ(untouched.selected, 3) << c.what;
    EXPECT_EQ(untouched.colors, nullptr) << c.what;
    fclose(f);
  }

  struct {
    const char *what;
    std::string payload;
    int length;
  } mono[] = {
      {"one reference", be(1) + std::string("\x10\x00", 2), 6},
      {"equal positions", be(3) + std::string("\x00\x00\x10\x05\x20\x05", 6), 10},
      {"equal first positions", be(2) + std::string("\x00\x05\x10\x05", 4), 8},
      {"falling positions", be(3) + std::string("\x00\x00\x10\x09\x20\x08", 6), 10},
      {"truncated", be(3) + std::string("\x00\x00\x10\x05", 4), 10},
      {"length not matching", be(2) + std::string("\x00\x00\xff\xff", 4), 10},
  };
  for (auto &c : mono) {
    FILE *f = tmpfile();
    fwrite(c.payload.data(), 1, c.payload.size(), f);
    rewind(f);
    chunkDef header = {"mpalobj ", c.length};
    mPaletteObjDef untouched = {7, 3, nullptr};
    EXPECT_EQ(readMPaletteObjChunk(f, &header, &untouched), 0) << c.what;
    EXPECT_EQ(untouched.count, 7) << c.what;
    EXPECT_EQ(untouched.levels, nullptr) << c.what;
    fclose(f);
  }
}

TEST(PaletteFile, SaveLoadAndRefuse) {
  testsupport::TempDir dir;
  paletteObjDef *ramp = paletteOf({{0xFF0000, 0}, {0x00FF00, 100}, {0x0000FF, 255}});
  std::string pal = dir.file("ramp.pal");
  ASSERT_EQ(writePaletteObjFile(ramp, pal.c_str()), 1);
  EXPECT_EQ(testsupport::readFile(pal).size(), 12u + 4 + 3 * 8);
  paletteObjDef *back = readPaletteObjFile(pal.c_str());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->count, 3);
  EXPECT_EQ(back->colors[1].position, 100);
  freePaletteObj(back);

  mPaletteObjDef *grey = newMPaletteObj();
  std::string mpal = dir.file("grey.mpal");
  ASSERT_EQ(writeMPaletteObjFile(grey, mpal.c_str()), 1);
  EXPECT_EQ(testsupport::readFile(mpal).size(), 20u);
  mPaletteObjDef *mback = readMPaletteObjFile(mpal.c_str());
  ASSERT_NE(mback, nullptr);
  EXPECT_EQ(mback->levels[1].level, 255);
  freeMPaletteObj(mback);

  // Foreign tags, missing files and truncated files are refused.
  EXPECT_EQ(readPaletteObjFile(mpal.c_str()), nullptr);
  EXPECT_EQ(readMPaletteObjFile(pal.c_str()), nullptr);
  EXPECT_EQ(readPaletteObjFile(dir.file("none.pal").c_str()), nullptr);
  std::string cut = dir.file("cut.pal");
  ASSERT_TRUE(testsupport::writeFile(cut, testsupport::readFile(pal).substr(0, 30)));
  EXPECT_EQ(readPaletteObjFile(cut.c_str()), nullptr);

  // A write that cannot happen reports 0 and leaves no file behind.
  std::string nowhere = dir.file("missing/folder.pal");
  EXPECT_EQ(writePaletteObjFile(ramp, nowhere.c_str()), 0);
  EXPECT_EQ(writeMPaletteObjFile(grey, nowhere.c_str()), 0);
  // No palette to write: 0, and the saved file is left as it was.
  EXPECT_EQ(writeMPaletteObjFile(nullptr, mpal.c_str()), 0);
  EXPECT_EQ(testsupport::readFile(mpal).size(), 20u);
  freePaletteObj(ramp);
  freeMPaletteObj(grey);
}
