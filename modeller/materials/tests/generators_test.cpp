// The image editor's generators under fixed seeds: the cloud frame and its dialog texts, plasma and colour swap, the
// night sky's five kinds of star, with flares and galaxies that do not fit, explosion frames and palette, the fire's
// source band, palette and replay, the spline profile editor's insert, delete, drag and polygon, the profile presets;
// and a sheet of every generator saved as a PNG for a person to look at.
#include <gtest/gtest.h>

#include <math.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "cloud.h"
#include "deforwin.h"
#include "explode.h"
#include "fire.h"
#include "fixed.h"
#include "fxrand.h"
#include "peer.h"
#include "plasma.h"
#include "pnm.h"
#include "raster.h"
#include "rasterfilter.h"
#include "sky.h"
#include "splined.h"
#include "tempdir.h"
#include "zkmem.h"

// The port layer's program entry, which these tests never start.
int mainApp(int, char **) { return 0; }

namespace {

// Every effect seeded with one value while it lives.
struct FixedSeed {
  static int value;
  explicit FixedSeed(int seed) {
    value = seed;
    fxSetSeedSource([] { return value; });
    initFixed();
  }
  ~FixedSeed() { fxSetSeedSource(nullptr); }
};
int FixedSeed::value;

struct RasterPtr {
  rasterDef *r;
  explicit RasterPtr(rasterDef *raster) : r(raster) {}
  ~RasterPtr() {
    if (r) freeRaster(r);
  }
  RasterPtr(const RasterPtr &) = delete;
  RasterPtr &operator=(const RasterPtr &) = delete;
  rasterDef *operator->() const { return r; }
  int at(int x, int y) const { return r->pixels[(size_t)y * r->width + x]; }
};

bool sameRaster(const rasterDef *a, const rasterDef *b) {
  return a && b && a->width == b->width && a->height == b->height &&
         std::equal(a->pixels, a->pixels + (size_t)a->width * a->height, b->pixels);
}

int grey(int level) { return level << 16 | level << 8 | level; }

// ---- Clouds ----

// The bottom band is two rows shorter than the top one: row 193 is inside.
bool inCloudFrame(int x, int y) { return y <= 63 || y >= 194 || x <= 63 || x >= 192; }

TEST(CloudedSky, TheFrameHoldsTheSkyLevelAroundTheBase) {
  unsigned char *map = cloudFrameLevels(256, 256, 127);
  ASSERT_NE(map, nullptr);
  for (int y = 0; y < 256; y++)
    for (int x = 0; x < 256; x++) ASSERT_EQ(map[y * 256 + x], inCloudFrame(x, y) ? 255 : 127) << x << "," << y;
  gFree(map);
  // Short rasters have no bottom band: it is a quarter of the height less
  // 2 rows (one row at 12); under 4 rows there is no top band either,
  // only the sides.
  map = cloudFrameLevels(8, 11, 0);
  for (int x = 2; x < 6; x++) EXPECT_EQ(map[10 * 8 + x], 0);
  gFree(map);
  map = cloudFrameLevels(8, 12, 0);
  for (int x = 2; x < 6; x++) {
    EXPECT_EQ(map[11 * 8 + x], 255);
    EXPECT_EQ(map[10 * 8 + x], 0);
  }
  gFree(map);
  map = cloudFrameLevels(8, 3, 0);
  for (int x = 0; x < 8; x++) EXPECT_EQ(map[x], x < 2 || x > 5 ? 255 : 0) << x;
  gFree(map);
}

TEST(CloudedSky, BlocksDepartFromTheFrameOnlyByTheAmplitude) {
  FixedSeed seed(7);
  unsigned char *map = makeCloudLevels(256, 256, 127, 22);
  ASSERT_NE(map, nullptr);
  std::set<int> inner;
  long long frameSum = 0, frameCount = 0;
  for (int y = 0; y < 256; y++)
    for (int x = 0; x < 256; x++)
      if (inCloudFrame(x, y)) {
        frameSum += map[y * 256 + x];
        frameCount++;
      } else {
        inner.insert(map[y * 256 + x]);
      }
  // Each level of blocks moves by at most 11 down, so the frame, sampled
  // mostly from itself, stays near the sky level.
  EXPECT_GT(frameSum / frameCount, 200);
  EXPECT_GT(inner.size(), 3u);
  gFree(map);
}

TEST(CloudedSky, AmplitudeZeroOnlyCopiesTheBaseAndTheFrame) {
  FixedSeed seed(3);
  unsigned char *map = makeCloudLevels(128, 96, 40, 0);
  ASSERT_NE(map, nullptr);
  for (int i = 0; i < 128 * 96; i++) ASSERT_TRUE(map[i] == 40 || map[i] == 255) << i;
  gFree(map);
}

TEST(CloudedSky, SameSeedSameSkyAndTheFrameIsThePlainSkyColour) {
  FixedSeed seed(11);
  RasterPtr a(makeCloudedSky(256, 256, 127, 22, 0x0000FF, 0x0000FF));
  RasterPtr b(makeCloudedSky(256, 256, 127, 22, 0x0000FF, 0x0000FF));
  ASSERT_TRUE(sameRaster(a.r, b.r));
  // The frame's corners stay near the plain sky colour.
  for (int corner : {a.at(10, 10), a.at(250, 250)}) {
    EXPECT_EQ(corner & 255, 255);
    EXPECT_LT(corner >> 16, 48);
  }
  FixedSeed other(12);
  RasterPtr c(makeCloudedSky(256, 256, 127, 22, 0x0000FF, 0x0000FF));
  EXPECT_FALSE(sameRaster(a.r, c.r));
}

TEST(CloudedSky, TinyAndRefusedSizes) {
  FixedSeed seed(1);
  const int sizes[][2] = {{1, 1}, {3, 3}, {4, 4}, {7, 2}, {1, 300}};
  for (const auto &s : sizes) {
    RasterPtr r(makeCloudedSky(s[0], s[1], 127, 255, 0xFF0000, 0x00FF00));
    ASSERT_NE(r.r, nullptr) << s[0] << "x" << s[1];
  }
  const int refused[][2] = {{0, 10}, {10, -1}, {10000, 10000}};
  for (const auto &s : refused) EXPECT_EQ(makeCloudedSky(s[0], s[1], 1, 1, 0, 0), nullptr) << s[0] << "x" << s[1];
}

TEST(CloudDialog, FreshTextsThenSliderTexts) {
  cloudWinInit();
  EXPECT_STREQ(cloudIntensityText(), "128");
  EXPECT_STREQ(cloudSmoothText(), "22");
  const struct {
    int intensity, smooth;
    const char *intensityText, *smoothText;
  } cases[] = {{1000, 1000, "255", "255"}, {0, 500, "0", "63"}, {500, 300, "127", "22"}, {98, 98, "24", "2"}};
  for (const auto &c : cases) {
    cloudSetSliders(c.intensity, c.smooth);
    EXPECT_STREQ(cloudIntensityText(), c.intensityText);
    EXPECT_STREQ(cloudSmoothText(), c.smoothText);
  }
}

// ---- Plasma and colour swap ----

struct GreyTable {
  int colors[256];
  GreyTable() {
    for (int i = 0; i < 256; i++) colors[i] = grey(i);
  }
};

TEST(Plasma, FirstPixelIsTheTopOfThePaletteAndSeedsRepeat) {
  FixedSeed seed(5);
  GreyTable table;
  RasterPtr a(makePlasma(100, 100, table.colors));
  RasterPtr b(makePlasma(100, 100, table.colors));
  ASSERT_TRUE(sameRaster(a.r, b.r));
  EXPECT_EQ(a.at(0, 0), 0xFFFFFF);
  std::set<int> levels(a->pixels, a->pixels + 100 * 100);
  EXPECT_GT(levels.size(), 50u);
  EXPECT_EQ(makePlasma(0, 5, table.colors), nullptr);
}

// Every plasma pixel looks up |sum of four cosines| x 64 / 4096 (at most
// 255); the first two angles step on at every pixel by up to 63 and 8
// degrees, the other two at every row, all kept within 0 .. 359: a second
// generator of the same seed, drawn in that order, gives the same image.
TEST(Plasma, EveryPixelFollowsTheWalkOfItsFourAngles) {
  FixedSeed seed(17);
  GreyTable table;
  RasterPtr plasma(makePlasma(37, 23, table.colors));
  ASSERT_NE(plasma.r, nullptr);
  fxRandDef g;
  fxSrand(&g, 17);
  int a = 0, b = 0, c = 0, d = 0;
  for (int y = 0; y < 23; y++) {
    for (int x = 0; x < 37; x++) {
      int index = std::min(255, (abs(fixedCos(a) + fixedCos(b) + fixedCos(c) + fixedCos(d)) * 64) >> 12);
      ASSERT_EQ(plasma.at(x, y), table.colors[index]) << x << ", " << y;
      a = (a + (fxRand(&g) >> 4) % 64) % 360;
      b = (b + (fxRand(&g) >> 4) % 9) % 360;
    }
    c = (c + (fxRand(&g) >> 4) % 64) % 360;
    d = (d + (fxRand(&g) >> 4) % 9) % 360;
  }
}

TEST(ColorSwap, EachChannelIndexesThePalette) {
  GreyTable table;
  const struct {
    int channel, expected;
  } cases[] = {{1, grey(0x12)}, {2, grey(0x34)}, {3, grey(0x56)}, {0, grey(0x56)}};
  for (const auto &c : cases) {
    RasterPtr r(newRaster(2, 1, 0x123456));
    applyPaletteRaster(r.r, c.channel, table.colors);
    EXPECT_EQ(r.at(1, 0), c.expected) << c.channel;
  }
}

// ---- Night sky ----

nightSkyDef sky(int stars, int flares, int flareSize, int galaxies, int galaxySize) {
  return nightSkyDef{200, 200, stars, flares, flareSize, galaxies, galaxySize, 0x00A0A050};
}

TEST(NightSky, NothingToDrawIsBlack) {
  FixedSeed seed(2);
  nightSkyDef p = sky(0, 0, 10, 0, 30);
  RasterPtr r(createNightSky(&p));
  ASSERT_NE(r.r, nullptr);
  for (int i = 0; i < 200 * 200; i++) ASSERT_EQ(r->pixels[i], 0);
}

TEST(NightSky, FlaresAndGalaxiesThatDoNotFitAreLeftOut) {
  FixedSeed seed(9);
  nightSkyDef starsOnly = sky(200, 0, 10, 0, 30);
  RasterPtr plain(createNightSky(&starsOnly));
  // The last: galaxies of size 200 have x radii of 100 at least, too wide
  // for a sky 200 wide.
  const nightSkyDef unfit[] = {sky(200, 3, 1000, 0, 30), sky(200, 3, 1, 0, 30),    sky(200, 0, 10, 2, 1000),
                               sky(200, 0, 10, 2, 2),    sky(200, -4, 10, -1, 30), sky(200, 0, 10, 20, 200)};
  for (const auto &p : unfit) {
    RasterPtr r(createNightSky(&p));
    EXPECT_TRUE(sameRaster(plain.r, r.r)) << p.flareSize << " " << p.galaxySize;
  }
}

// What one star on black is: a red, bluish or grey dot, a white centre with a
// (v, v, 127) cross and dimmer diagonals, or a white sparkle with grey arms.
// A red dot of level 0 stays black.
std::string starKind(const rasterDef *r) {
  std::vector<int> lit;
  for (int i = 0; i < r->width * r->height; i++)
    if (r->pixels[i]) lit.push_back(r->pixels[i]);
  if (lit.empty()) return "red";
  if (lit.size() == 1) {
    int red = lit[0] >> 16 & 255, green = lit[0] >> 8 & 255, blue = lit[0] & 255;
    if (green == 0 && blue == 0 && red < 128) return "red";
    if (red == green && blue == 160 && red < 128) return "bluish";
    if (lit[0] == grey(red) && red >= 127) return "grey";
    return "";
  }
  if (std::find(lit.begin(), lit.end(), 0xFFFFFF) == lit.end()) return "";
  for (int c : lit)
    if (c == grey(170)) return "sparkle";
  for (int c : lit)
    if ((c & 255) == 127 && (c >> 16) == (c >> 8 & 255)) return "cross";
  return "";
}

// Flares and galaxies are placed wholly inside the sky from the draws in
// their order: a flare's size from half the flare size up, then its centre
// at least that far from every edge; a galaxy's radii from a half and a
// third of its size up, then its centre. One that cannot fit takes its
// size's draws and no centre. A second generator of the same seed, drawn
// in that order, places them alike.
TEST(NightSky, FlaresAndGalaxiesLieWhereTheirDrawsPutThem) {
  // Then skies one pixel too narrow or too low for the larger flares and
  // galaxies, and one just wide or high enough; and the smallest flares
  // and galaxies, of size 1.
  const struct {
    nightSkyDef sky;
    bool someFit;
  } cases[] = {{{200, 200, 0, 3, 10, 2, 30, 0x00A0A050}, true}, {{30, 30, 0, 20, 28, 0, 30, 0x00A0A050}, true},
               {{40, 40, 0, 0, 10, 60, 39, 0x00C08040}, true},  {{30, 100, 0, 60, 28, 0, 30, 0x00A0A050}, true},
               {{100, 30, 0, 60, 28, 0, 30, 0x00A0A050}, true}, {{29, 100, 0, 60, 28, 0, 30, 0x00A0A050}, true},
               {{100, 29, 0, 60, 28, 0, 30, 0x00A0A050}, true}, {{38, 100, 0, 0, 10, 60, 39, 0x00C08040}, false},
               {{39, 100, 0, 0, 10, 60, 39, 0x00C08040}, true}, {{100, 26, 0, 0, 10, 60, 39, 0x00C08040}, false},
               {{100, 27, 0, 0, 10, 60, 39, 0x00C08040}, true}, {{20, 20, 0, 5, 2, 5, 3, 0x00C08040}, true}};
  for (const auto &c : cases) {
    const nightSkyDef &p = c.sky;
    FixedSeed seed(31);
    RasterPtr got(createNightSky(&p));
    ASSERT_NE(got.r, nullptr);
    RasterPtr want(newRaster(p.width, p.height, 0));
    fxRandDef g;
    fxSrand(&g, 31);
    auto r = [&g] { return fxRand(&g) >> 4; };
    int drawn = 0;
    for (int i = 0; i < p.nbFlares; i++) {
      int size = p.flareSize / 2 + r() % (p.flareSize / 2);
      if (p.width - 2 * size < 1 || p.height - 2 * size < 1) continue;
      int x = r() % (p.width - 2 * size) + size;
      int y = r() % (p.height - 2 * size) + size;
      lensFlareRaster(want.r, x, y, size, 100);
      drawn++;
    }
    for (int i = 0; i < p.nbGalaxies; i++) {
      int rx = p.galaxySize / 2 + r() % (p.galaxySize / 2), ry = p.galaxySize / 3 + r() % (p.galaxySize / 3);
      if (p.width - 2 * rx < 1 || p.height - 2 * ry < 1) continue;
      int x = r() % (p.width - 2 * rx) + rx, y = r() % (p.height - 2 * ry) + ry;
      drawGalaxy(want.r, x, y, rx, ry, p.galaxyColor, &g);
      drawn++;
    }
    EXPECT_EQ(drawn > 0, c.someFit) << p.width << " x " << p.height;
    EXPECT_TRUE(sameRaster(got.r, want.r)) << p.width << " x " << p.height;
  }
}

TEST(NightSky, EveryStarIsOneOfTheFiveKinds) {
  std::set<std::string> seen;
  for (int seed = 1; seed <= 60; seed++) {
    FixedSeed fixed(seed);
    nightSkyDef p = sky(1, 0, 10, 0, 30);
    RasterPtr r(createNightSky(&p));
    std::string kind = starKind(r.r);
    EXPECT_NE(kind, "") << "seed " << seed;
    seen.insert(kind);
  }
  EXPECT_EQ(seen, (std::set<std::string>{"red", "bluish", "grey", "cross", "sparkle"}));
}

// One star of each kind on a 5 x 5 sky, by the seed whose draws put it
// there: kinds 0 and 1 red, 2 and 3 bluish, 4 to 8 grey from 127, 9 a
// white centre with a (v, v, 127) cross and (v / 2, v / 2, 63) diagonals,
// 10 a white centre with arms of grey 170 and 85; at a corner only what
// lies inside the sky. A level of -1 takes any.
TEST(NightSky, EachKindOfStarPaintsItsOwnPixels) {
  struct Pixel {
    int x, y, color;
  };
  const struct {
    int k, v, x, y;
    std::vector<Pixel> lit;
  } rows[] = {
      {0, 127, 2, 2, {{2, 2, 0x7F0000}}},
      {1, 100, 2, 2, {{2, 2, 0x640000}}},
      {2, 100, 2, 2, {{2, 2, 0x6464A0}}},
      {3, 100, 2, 2, {{2, 2, 0x6464A0}}},
      {4, 100, 2, 2, {{2, 2, 0xE3E3E3}}},
      {8, 0, 2, 2, {{2, 2, 0x7F7F7F}}},
      {9,
       101,
       2,
       2,
       {{2, 2, 0xFFFFFF},
        {1, 2, 0x65657F},
        {2, 3, 0x65657F},
        {3, 2, 0x65657F},
        {2, 1, 0x65657F},
        {1, 1, 0x32323F},
        {1, 3, 0x32323F},
        {3, 3, 0x32323F},
        {3, 1, 0x32323F}}},
      {9, 101, 4, 4, {{4, 4, 0xFFFFFF}, {3, 4, 0x65657F}, {4, 3, 0x65657F}, {3, 3, 0x32323F}}},
      {10,
       -1,
       2,
       2,
       {{2, 2, 0xFFFFFF},
        {1, 2, 0xAAAAAA},
        {0, 2, 0x555555},
        {3, 2, 0xAAAAAA},
        {4, 2, 0x555555},
        {2, 1, 0xAAAAAA},
        {2, 0, 0x555555},
        {2, 3, 0xAAAAAA},
        {2, 4, 0x555555}}},
      {10, -1, 0, 0, {{0, 0, 0xFFFFFF}, {1, 0, 0xAAAAAA}, {2, 0, 0x555555}, {0, 1, 0xAAAAAA}, {0, 2, 0x555555}}},
  };
  for (const auto &row : rows) {
    int seed = 1;
    for (;; seed++) {
      ASSERT_LT(seed, 2000000) << "no seed draws kind " << row.k;
      fxRandDef g;
      fxSrand(&g, seed);
      int x = (fxRand(&g) >> 4) % 5, y = (fxRand(&g) >> 4) % 5, v = (fxRand(&g) >> 4) % 128, k = (fxRand(&g) >> 4) % 11;
      if (k == row.k && x == row.x && y == row.y && (row.v < 0 || v == row.v)) break;
    }
    FixedSeed fixed(seed);
    nightSkyDef p = {5, 5, 1, 0, 10, 0, 30, 0};
    RasterPtr got(createNightSky(&p));
    ASSERT_NE(got.r, nullptr);
    RasterPtr want(newRaster(5, 5, 0));
    for (const Pixel &lit : row.lit) want->pixels[lit.y * 5 + lit.x] = lit.color;
    EXPECT_TRUE(sameRaster(got.r, want.r)) << "kind " << row.k << " at " << row.x << ", " << row.y;
  }
}

TEST(NightSky, TheEditorDefaultsDrawStarsFlaresAndAGalaxyAlikeForOneSeed) {
  FixedSeed seed(4);
  nightSkyDef p = sky(200, 2, 10, 1, 30);
  RasterPtr a(createNightSky(&p));
  RasterPtr b(createNightSky(&p));
  ASSERT_TRUE(sameRaster(a.r, b.r));
  nightSkyDef starsOnly = sky(200, 0, 10, 0, 30);
  RasterPtr plain(createNightSky(&starsOnly));
  EXPECT_FALSE(sameRaster(a.r, plain.r));
}

TEST(NightSky, GalaxyDotsBlendHalfTheOldChannelAndSaturate) {
  initFixed();
  RasterPtr r(newRaster(64, 64, 0));
  fxRandDef g;
  fxSrand(&g, 1);
  drawGalaxy(r.r, 32, 32, 20, 12, 0xC8C8C8, &g);
  int hit = 0;
  for (int i = 0; i < 64 * 64; i++) {
    int v = r->pixels[i] & 255;
    if (v) {
      hit++;
      ASSERT_GE(v, 200);
    }
  }
  EXPECT_GT(hit, 20);
}

// A galaxy as its draws make it, on black: for each step i of 250 along the
// arms, the arm point (cos i x rx i / 250, sin i x ry i / 250); clouds that
// start at the larger of half the radius and 5 and narrow by one every
// 250 / cloud steps (never, for a cloud wider than 250), down to 1;
// (cloud x + cloud y) / 8 + 1 dots a step, each at an offset turned by a
// random angle, in the colour raised by up to its own value and 19 more;
// the second arm's dot mirrored through the centre with an offset of its
// own. A dot takes half the old pixel and adds its own, up to 255.
rasterDef *galaxyByItsDraws(int size, int cx, int cy, int rx, int ry, int color, int seed) {
  rasterDef *want = newRaster(size, size, 0);
  fxRandDef g;
  fxSrand(&g, seed);
  auto r = [&g] { return fxRand(&g) >> 4; };
  auto blend = [want](int x, int y, const int dot[3]) {
    if (x < 0 || y < 0 || x >= want->width || y >= want->height) return;
    int &p = want->pixels[y * want->width + x];
    int red = std::min(255, (p >> 16 & 255) / 2 + dot[0]), green = std::min(255, (p >> 8 & 255) / 2 + dot[1]),
        blue = std::min(255, (p & 255) / 2 + dot[2]);
    p = red << 16 | green << 8 | blue;
  };
  int fx = std::max(rx / 2, 5), fy = std::max(ry / 2, 5);
  int everyX = 250 / fx, everyY = 250 / fy;
  for (int i = 0; i < 250; i++) {
    int ox = (fixedCos(i) * (rx * i / 250)) >> 12, oy = (fixedSin(i) * (ry * i / 250)) >> 12;
    if (everyX && i % everyX == 0 && fx > 1) fx--;
    if (everyY && i % everyY == 0 && fy > 1) fy--;
    for (int j = 0; j <= (fx + fy) / 8; j++) {
      int a = r() % 360, dx = r() % fx, dy = r() % fy;
      int x1 = cx + ox + ((fixedCos(a) * dx) >> 12), y1 = cy + oy + ((fixedSin(a) * dy) >> 12);
      int w = r() % 101, dot[3];
      for (int k = 0; k < 3; k++) {
        int c = color >> (16 - 8 * k) & 255;
        dot[k] = std::min(255, c + c * w / 100 + r() % 20);
      }
      blend(x1, y1, dot);
      a = r() % 360, dx = r() % fx, dy = r() % fy;
      blend(cx - ox + ((fixedCos(a) * dx) >> 12), cy - oy + ((fixedSin(a) * dy) >> 12), dot);
    }
  }
  return want;
}

// Clouds of 5 for radii below 10 and of half the radius from 12, a long
// galaxy whose arms narrow at their own paces, in a colour of odd levels,
// galaxies cut by each edge, clouds that narrow at every step (126 to 250
// wide) and clouds wider than the 250 steps, which never narrow.
TEST(NightSky, GalaxyDotsLieWhereTheirDrawsPutThem) {
  initFixed();
  const struct {
    int cx, cy, rx, ry, color;
  } rows[] = {{32, 32, 8, 9, 0x00A0A050},     {32, 32, 12, 13, 0x00A0A050},  {32, 32, 40, 24, 0x00316191},
              {3, 2, 30, 20, 0x00FFFFFF},     {61, 62, 30, 20, 0x00FFFFFF},  {32, 32, 520, 10, 0x00102030},
              {32, 32, 300, 300, 0x00102030}, {32, 32, 502, 502, 0x00102030}};
  for (const auto &row : rows) {
    RasterPtr got(newRaster(64, 64, 0));
    fxRandDef g;
    fxSrand(&g, 5);
    drawGalaxy(got.r, row.cx, row.cy, row.rx, row.ry, row.color, &g);
    RasterPtr want(galaxyByItsDraws(64, row.cx, row.cy, row.rx, row.ry, row.color, 5));
    EXPECT_TRUE(sameRaster(got.r, want.r)) << row.cx << ", " << row.cy << " radii " << row.rx << ", " << row.ry;
  }
}

// ---- Explosion ----

TEST(Explosion, PaletteRows) {
  const struct {
    int index, color;
  } rows[] = {{0, 0x000000},   {84, 0x540000},  {87, 0x540400},  {128, 0x804000},
              {181, 0xB49000}, {182, 0xB49004}, {254, 0xFCFCFC}, {255, 0xFCFCFC}};
  for (const auto &row : rows) EXPECT_EQ(explodePal[row.index], row.color) << row.index;
}

TEST(Explosion, ValuesOutsideWhatItCanTakeAreRefused) {
  const struct {
    int frames, density, size;
    bool accepted;
  } cases[] = {{8, 65, 100, true}, {0, 65, 100, false}, {256, 65, 100, false}, {8, 1, 100, false},
               {8, 2, 10, true},   {8, 65, 9, false},   {8, 65, 265, false},   {-1, 65, 100, true}};
  for (const auto &c : cases)
    EXPECT_EQ(explodeCheck(c.frames, c.density, c.size) == nullptr, c.accepted)
        << c.frames << " " << c.density << " " << c.size;
}

explodeDef defaults(int blur) {
  explodeDef s = explodeDef();
  s.nbParticles = 5;
  s.density = 65;
  s.nbBlur = (uint8_t)blur;
  s.size = 100;
  s.nbFrames = 8;
  return s;
}

TEST(Explosion, DefaultFramesMeasure120AndTheCoreGrowsByFive) {
  FixedSeed seed(6);
  explodeDef s = defaults(3);
  RasterPtr first(initExplode(&s));
  ASSERT_NE(first.r, nullptr);
  EXPECT_EQ(first->width, 120);
  EXPECT_EQ(first->height, 120);
  EXPECT_EQ(s.particles[0]->radius, 5);
  EXPECT_EQ(s.particles[0]->radiusStep, 5);
  EXPECT_EQ(s.curFrame, 0);
  RasterPtr next(nextExplode(&s));
  EXPECT_EQ(next->width, 120);
  EXPECT_EQ(s.particles[0]->radius, 10);
  EXPECT_EQ(s.curFrame, 1);
  freeExplode(&s);
}

// Every particle starts at the middle of the frame with a radius of
// (size - 10) / (2 frames); the core stays there with a density of half
// the field's up to all of it; the others fly at up to size / 2 / frames
// pixels a step, grow by up to 0.725 of what the core grows, and have the
// density within 15 of the field's; each thins by its density over the
// frames.
TEST(Explosion, ParticlesStartInTheMiddleAndSpreadAsTheirKindSays) {
  const struct { int size, frames, density; } cases[] = {{100, 8, 65}, {250, 2, 40}, {249, 2, 16}};
  for (const auto &c : cases) {
    for (int seedValue : {1, 2, 3}) {
      FixedSeed seed(seedValue);
      explodeDef s = explodeDef();
      s.nbParticles = 255;
      s.size = (uint8_t)c.size;
      s.nbFrames = (uint8_t)c.frames;
      s.density = (uint8_t)c.density;
      RasterPtr frame(initExplode(&s));
      ASSERT_NE(frame.r, nullptr);
      int middle = (c.size + 20) / 2, radius = (c.size - 10) / (2 * c.frames);
      int growthBound = (int)((float)(c.size / 2 - radius) * 0.725f / (float)c.frames);
      double speedBound = (double)(c.size / 2) / c.frames;
      int largestGrowth = 0, movesX = 0, movesY = 0, densest = 0, thinnest = 1000;
      double fastest = 0;
      for (int i = 0; i < 255; i++) {
        const particleDef *p = s.particles[i];
        SCOPED_TRACE(testing::Message() << c.size << "/" << c.frames << "/" << c.density << " particle " << i);
        EXPECT_EQ(p->x, middle);
        EXPECT_EQ(p->y, middle);
        EXPECT_EQ(p->radius, radius);
        EXPECT_EQ(p->densityStep, p->density / c.frames);
        if (i == 0) {
          EXPECT_EQ(p->xStep, 0);
          EXPECT_EQ(p->yStep, 0);
          EXPECT_EQ(p->radiusStep, (int)((c.size * 0.5 - radius) / c.frames));
          EXPECT_GE(p->density, c.density / 2);
          EXPECT_LT(p->density, c.density / 2 * 2);
          continue;
        }
        EXPECT_GE(p->density, c.density - 15);
        EXPECT_LE(p->density, c.density + 14);
        EXPECT_GE(p->radiusStep, 0);
        EXPECT_LE(p->radiusStep, growthBound);
        double speed = hypot(p->xStep, p->yStep);
        EXPECT_LE(speed, speedBound + 1e-9);
        largestGrowth = std::max(largestGrowth, (int)p->radiusStep);
        densest = std::max(densest, (int)p->density);
        thinnest = std::min(thinnest, (int)p->density);
        fastest = std::max(fastest, speed);
        movesX += p->xStep != 0;
        movesY += p->yStep != 0;
      }
      EXPECT_EQ(largestGrowth, growthBound);
      EXPECT_EQ(densest, c.density + 14);
      EXPECT_EQ(thinnest, c.density - 15);
      EXPECT_GE(fastest, speedBound - 1.5);
      EXPECT_GT(movesX, 100);
      EXPECT_GT(movesY, 100);
      freeExplode(&s);
    }
  }
}

// A particle of radius 1 still scatters dots, within a pixel of its
// centre; one of radius 0 none.
// The core's density takes every value from half the field's up to one
// below the field's.
TEST(Explosion, TheCoresDensityRunsFromHalfTheFieldsToIt) {
  explodeDef s = explodeDef();
  s.size = 100;
  s.nbFrames = 8;
  s.density = 65;
  int densest = 0, thinnest = 1000;
  for (int seed = 1; seed <= 300; seed++) {
    fxSrand(&s.generator, seed);
    particleDef *core = createParticle(&s, 0);
    densest = std::max(densest, (int)core->density);
    thinnest = std::min(thinnest, (int)core->density);
    gFree(core);
  }
  EXPECT_EQ(thinnest, 32);
  EXPECT_EQ(densest, 63);
}

TEST(Explosion, TheSmallestParticlesDrawWithinTheirRadius) {
  for (int radius : {0, 1}) {
    RasterPtr r(newRaster(9, 9, 0));
    particleDef p = {4, 4, (uint16_t)radius, 0, 300, 0, 0, 0};
    fxRandDef g;
    fxSrand(&g, 5);
    drawParticle(r.r, &p, &g);
    int lit = 0;
    for (int y = 0; y < 9; y++)
      for (int x = 0; x < 9; x++)
        if (r.at(x, y)) {
          lit++;
          EXPECT_LE(abs(x - 4) + abs(y - 4), 1) << x << ", " << y;
        }
    EXPECT_EQ(lit > 0, radius == 1);
  }
}

// A particle scatters r x r x pi x density / 100 dots, each at offsets
// drawn from -r to r - 1, kept when within the radius: a second generator
// of the same seed, drawn in that order, puts the same dots.
TEST(Explosion, AParticlesDotsFollowItsDraws) {
  RasterPtr got(newRaster(21, 21, 0)), want(newRaster(21, 21, 0));
  particleDef p = {10, 10, 6, 0, 80, 0, 0, 0};
  fxRandDef g, model;
  fxSrand(&g, 9);
  fxSrand(&model, 9);
  drawParticle(got.r, &p, &g);
  long long n = (long long)(6.0 * 6 * 3.141592653589793 * 80 / 100);
  for (long long i = 0; i < n; i++) {
    int dx = (fxRand(&model) >> 4) % 12 - 6, dy = (fxRand(&model) >> 4) % 12 - 6;
    if (dx * dx + dy * dy <= 36) want->pixels[(10 + dy) * 21 + 10 + dx] = 0xFFFFFF;
  }
  EXPECT_TRUE(sameRaster(got.r, want.r));
  EXPECT_EQ(fxRand(&g), fxRand(&model));  // no draw more or less
}

TEST(Explosion, WithoutBlurDotsArePaletteTopOnBlack) {
  FixedSeed seed(8);
  explodeDef s = defaults(0);
  RasterPtr first(initExplode(&s)), next(nextExplode(&s));
  for (const RasterPtr *frame : {&first, &next}) {
    int dots = 0;
    for (int i = 0; i < 120 * 120; i++) {
      ASSERT_TRUE((*frame)->pixels[i] == 0 || (*frame)->pixels[i] == 0xFCFCFC);
      dots += (*frame)->pixels[i] != 0;
    }
    EXPECT_GT(dots, 0);
  }
  freeExplode(&s);
}

TEST(Explosion, ParticlesStopAfterTheFrameCountAndTheCountSaturates) {
  FixedSeed seed(10);
  explodeDef s = defaults(1);
  rasterDef *frame = initExplode(&s);
  freeRaster(frame);
  for (int i = 0; i < 8; i++) freeRaster(nextExplode(&s));
  std::vector<particleDef> stopped;
  for (int i = 0; i < s.nbParticles; i++) stopped.push_back(*s.particles[i]);
  for (int i = 0; i < 300; i++) freeRaster(nextExplode(&s));
  for (int i = 0; i < s.nbParticles; i++) {
    EXPECT_EQ(s.particles[i]->x, stopped[i].x);
    EXPECT_EQ(s.particles[i]->radius, stopped[i].radius);
  }
  EXPECT_EQ(s.curFrame, 255);
  freeExplode(&s);
}

TEST(Explosion, SameSeedSameFramesAndBlackBeforeTheFirstNew) {
  FixedSeed seed(12);
  explodeDef a = defaults(2), b = defaults(2);
  RasterPtr a0(initExplode(&a)), b0(initExplode(&b));
  RasterPtr a1(nextExplode(&a)), b1(nextExplode(&b));
  EXPECT_TRUE(sameRaster(a0.r, b0.r));
  EXPECT_TRUE(sameRaster(a1.r, b1.r));
  freeExplode(&a);
  freeExplode(&b);
  explodeDef empty = explodeDef();
  RasterPtr black(nextExplode(&empty));
  ASSERT_EQ(black->width, 20);
  for (int i = 0; i < 400; i++) EXPECT_EQ(black->pixels[i], 0);
}

// ---- Fire ----

TEST(Fire, PaletteRows) {
  const struct {
    int index, color;
  } rows[] = {{0, 0},          {5, 0},          {60, 0x341C28},  {64, 0x3C2028}, {128, 0x984030},
              {182, 0xFC8814}, {240, 0xFCFC88}, {254, 0xFCFCA4}, {255, 0}};
  for (const auto &row : rows) EXPECT_EQ(firePal[row.index], row.color) << row.index;
  for (int i = 85; i <= 126; i++) EXPECT_EQ(firePal[i] & 255, 52) << i;
  EXPECT_EQ(firePal[179] & 255, 12);
  for (int i = 1; i < 255; i++) EXPECT_GE(firePal[i] >> 16, firePal[i - 1] >> 16) << i;
}

TEST(Fire, ValuesOutsideWhatItCanTakeAreRefused) {
  const struct {
    int width, height, decay, smooth, more;
    bool accepted;
  } cases[] = {{100, 100, 10, 1, 3, true},   {100, 100, 0, 1, 3, false},
               {100, 100, 10, 1, 0, false},  {5, 100, 10, 1, 3, false},
               {6, 1, 1, 0, 1, true},        {100, 100, 10, -1, 3, false},
               {100, 0, 10, 1, 3, false},    {100000, 100000, 10, 1, 3, false},
               {8192, 8192, 10, 1, 3, false}};
  for (const auto &c : cases)
    EXPECT_EQ(fireCheck(c.width, c.height, c.decay, c.smooth, c.more) == nullptr, c.accepted) << c.width;
}

fireDef fire100() {
  fireDef f = fireDef();
  f.width = f.height = 100;
  f.decay = 10;
  f.smooth = 1;
  f.moreFire = 3;
  f.fireIncrement = 3;
  return f;
}

TEST(Fire, FirstFrameShowsTheLitSourceBandAndLittleAboveIt) {
  FixedSeed seed(13);
  fireDef f = fire100();
  RasterPtr frame(initFire(&f));
  ASSERT_NE(frame.r, nullptr);
  for (int x = 0; x < 100; x++) EXPECT_EQ(frame.at(x, 99), x >= 25 && x <= 74 ? 0x341C28 : 0) << x;
  // Heat rises from the band along sideways runs only a few rows high.
  for (int y = 0; y < 88; y++)
    for (int x = 0; x < 100; x++) ASSERT_EQ(frame.at(x, y), 0) << x << "," << y;
  int warm = 0;
  for (int x = 0; x < 100; x++) warm += frame.at(x, 98) != 0;
  EXPECT_GT(warm, 20);
  freeFire(&f);
}

TEST(Fire, RewindReplaysTheSameFramesAndEachNewFreesTheOldMap) {
  FixedSeed seed(14);
  fireDef f = fire100();
  rasterDef *frames[4];
  frames[0] = initFire(&f);
  for (int i = 1; i < 4; i++) frames[i] = nextFire(&f);
  for (int i = 0; i < 4; i++) {
    RasterPtr again(i == 0 ? rewindFire(&f) : nextFire(&f));
    EXPECT_TRUE(sameRaster(frames[i], again.r)) << i;
  }
  for (rasterDef *r : frames) freeRaster(r);
  // A second fire in the same record: the previous map is freed (the
  // sanitizer sees any leak), and a refused size leaves no map.
  RasterPtr second(initFire(&f));
  EXPECT_NE(second.r, nullptr);
  f.decay = 0;
  EXPECT_EQ(initFire(&f), nullptr);
  EXPECT_EQ(f.heat, nullptr);
  EXPECT_EQ(nextFire(&f), nullptr);
  EXPECT_EQ(rewindFire(&f), nullptr);
}

// The fire's frames follow from its seed, its parameters and the order of
// its draws alone: each step moves every level of at least the decay one
// row up, at most a column aside and cooled by less than the decay, clears
// the rest, then lights a hot spot now and then, heats and darkens the
// source line and smooths it in place. A second generator of the same seed,
// drawn in that order by the steps as written here, gives the same levels.
void expectedStep(fireDef *m, std::vector<unsigned char> &heat) {
  int w = m->width, h = m->height, d = m->decay, s = m->smooth;
  unsigned char *line = &heat[(size_t)h * w];
  std::copy(line, line + w, &heat[(size_t)(h - 1) * w]);
  for (int i = 0; i < w; i++)
    for (int j = 1; j < h; j++) {
      int v = heat[(size_t)j * w + i];
      if (v < d || i == 0 || i == w - 1) {
        heat[(size_t)(j - 1) * w + i] = 0;
        continue;
      }
      int aside = fireSRand(m, 1), cooling = fireRand(m, d);
      heat[(size_t)(j - 1) * w + i + aside] = (unsigned char)(v - cooling);
    }
  if (fireRand(m, 150) == 0) {
    int at = fireRand(m, w - 5);
    std::fill(line + at, line + at + 5, 255);
  }
  for (int i = 0; i < w; i++) {
    int v = line[i];
    if (v >= 50)
      v = std::min(255, std::max(0, v + fireSRand(m, 20) + m->fireIncrement));
    else if (v > 10)
      v = (v + fireRand(m, m->moreFire)) % 256;
    line[i] = (unsigned char)v;
  }
  for (int k = 0; k < w / 8; k++) {
    int r = fireRand(m, w / 8);
    line[r] = 0;
    if (r > 0) line[w - r] = 0;
  }
  for (int i = s; i < w - s; i++) {
    int sum = 0;
    for (int k = i - s; k <= i + s; k++) sum += line[k];
    line[i] = (unsigned char)(sum / (2 * s + 1));
  }
}

TEST(Fire, EveryStepFollowsTheOrderOfItsDraws) {
  const struct {
    int width, height, decay, smooth, more, increment;
  } cases[] = {{24, 20, 10, 1, 3, 3}, {9, 12, 4, 0, 7, 40}, {30, 16, 60, 3, 2, -8}, {20, 14, 8, 1, 5, -60}};
  for (const auto &c : cases) {
    FixedSeed seed(21);
    fireDef f = fireDef();
    f.width = c.width;
    f.height = c.height;
    f.decay = c.decay;
    f.smooth = c.smooth;
    f.moreFire = c.more;
    f.fireIncrement = c.increment;
    freeRaster(initFire(&f));
    // The model starts from the lit band and a generator of the same seed.
    fireDef model = f;
    fxSrand(&model.generator, f.seed);
    std::vector<unsigned char> heat((size_t)c.width * (c.height + 1), 0);
    std::fill(&heat[(size_t)c.height * c.width + c.width / 4],
              &heat[(size_t)c.height * c.width + c.width / 4 + c.width / 2], 60);
    for (int step = 0; step < 300; step++) {
      if (step > 0) freeRaster(nextFire(&f));
      expectedStep(&model, heat);
      ASSERT_TRUE(std::equal(heat.begin(), heat.end(), f.heat)) << c.width << " at step " << step;
    }
    freeFire(&f);
  }
}

// An increment of -275 or below puts out every hot source cell, a hot
// spot of 255 too (255 + 20 - 275), so from the second frame on the
// source row stays black.
TEST(Fire, NarrowFiresAndExtremeIncrementsStayInside) {
  FixedSeed seed(15);
  const struct {
    int width, smooth, increment;
    bool putOut;
  } cases[] = {{6, 0, 3, false},
               {7, 5, 2000000000, false},
               {9, 100, -2000000000, true},
               {64, 0, 255, false},
               {9, 100, -275, true}};
  for (const auto &c : cases) {
    fireDef f = fire100();
    f.width = c.width;
    f.smooth = c.smooth;
    f.fireIncrement = c.increment;
    rasterDef *frame = initFire(&f);
    ASSERT_NE(frame, nullptr) << c.width;
    freeRaster(frame);
    int lit = 0;
    for (int i = 0; i < 2000; i++) {
      RasterPtr next(nextFire(&f));
      for (int x = 0; x < c.width; x++) lit += next.at(x, 99) != 0;
    }
    if (c.putOut) {
      EXPECT_EQ(lit, 0) << c.increment;
    }
    freeFire(&f);
  }
}

// ---- Spline profile editor ----

struct SplineData {
  splineEditDef d = splineEditDef();
  SplineData() {
    const intPointDef points[4] = {{3, 50}, {100, 50}, {100, 150}, {3, 150}};
    d.steps = 8;
    d.selected = -1;
    d.firstFree = d.lastFree = SPLINE_FREE_X | SPLINE_FREE_Y;
    splineEditSetPoints(&d, 1, points);
  }
  ~SplineData() { gFree(d.points); }
};

TEST(SplineEditor, PolygonOfOneSegmentHasStepsPlusOnePointsFromEndToEnd) {
  SplineData s;
  s.d.steps = 15;
  polygonDef *p = splineEditPolygon(&s.d);
  ASSERT_EQ(p->count, 16);
  EXPECT_EQ(p->points[0].x, 3);
  EXPECT_EQ(p->points[0].y, 50);
  EXPECT_EQ(p->points[15].x, 3);
  EXPECT_EQ(p->points[15].y, 150);
  freePolygon(p);
}

TEST(SplineEditor, InsertThenDeleteGivesBackTheOuterHandles) {
  SplineData s;
  polygonDef *before = splineEditPolygon(&s.d);
  intPointDef onCurve = before->points[4];
  freePolygon(before);
  splineEditAdd(&s.d, onCurve.x + 1, onCurve.y);
  ASSERT_EQ(s.d.nbSegments, 2);
  intPointDef middle = s.d.points[3];
  EXPECT_LE(abs(middle.x - onCurve.x) + abs(middle.y - onCurve.y), 2);
  EXPECT_EQ(s.d.points[1].x, 100);
  EXPECT_EQ(s.d.points[5].y, 150);
  splineEditDel(&s.d, middle.x, middle.y);
  ASSERT_EQ(s.d.nbSegments, 1);
  const intPointDef outer[4] = {{3, 50}, {100, 50}, {100, 150}, {3, 150}};
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(s.d.points[i].x, outer[i].x) << i;
    EXPECT_EQ(s.d.points[i].y, outer[i].y) << i;
  }
  // Inserting into the second of two segments splits that one.
  splineEditAdd(&s.d, onCurve.x + 1, onCurve.y);
  polygonDef *two = splineEditPolygon(&s.d);
  intPointDef late = two->points[two->count - 5];
  freePolygon(two);
  splineEditAdd(&s.d, late.x, late.y);
  ASSERT_EQ(s.d.nbSegments, 3);
  EXPECT_EQ(s.d.points[3].x, middle.x);
  EXPECT_LE(abs(s.d.points[6].x - late.x) + abs(s.d.points[6].y - late.y), 1);
  // the split segment's outer handle and end follow its new point
  EXPECT_EQ(s.d.points[8].x, 100);
  EXPECT_EQ(s.d.points[8].y, 150);
  EXPECT_EQ(s.d.points[9].x, 3);
  EXPECT_EQ(s.d.points[9].y, 150);
  splineEditDel(&s.d, s.d.points[6].x, s.d.points[6].y);
  splineEditDel(&s.d, middle.x, middle.y);
  ASSERT_EQ(s.d.nbSegments, 1);
  // One segment has no inner point: ends and handles stay.
  splineEditDel(&s.d, 3, 50);
  splineEditDel(&s.d, 100, 50);
  splineEditDel(&s.d, 3, 150);
  EXPECT_EQ(s.d.nbSegments, 1);
  // Of two segments, the last point stays too, held to its own freedom.
  splineEditAdd(&s.d, onCurve.x + 1, onCurve.y);
  ASSERT_EQ(s.d.nbSegments, 2);
  splineEditDel(&s.d, 3, 150);
  EXPECT_EQ(s.d.nbSegments, 2);
  s.d.lastFree = SPLINE_FREE_Y;
  s.d.selected = 6;
  splineEditMove(&s.d, 40, 120, 204, 204);
  EXPECT_EQ(s.d.points[6].x, 3);
  EXPECT_EQ(s.d.points[6].y, 120);
}

TEST(SplineEditor, PressesPickTheLowerIndexAndDragsKeepLockedAxesInside) {
  SplineData s;
  s.d.points[1] = {4, 51};
  EXPECT_EQ(splineEditFind(&s.d, 4, 50), 0);
  EXPECT_EQ(splineEditFind(&s.d, 60, 60), -1);
  // Within 2 pixels on both axes, edges included; the last point too.
  const struct {
    int x, y, found;
  } presses[] = {{5, 150, 3}, {6, 150, -1}, {3, 152, 3}, {3, 153, -1}, {1, 148, 3}, {0, 148, -1}};
  for (const auto &p : presses) EXPECT_EQ(splineEditFind(&s.d, p.x, p.y), p.found) << p.x << ", " << p.y;
  const struct {
    int point, freedom, toX, toY, x, y;
  } drags[] = {{0, SPLINE_FREE_Y, 80, 20, 3, 20},
               {0, 3, 500, -40, 204, 0},
               {3, SPLINE_FREE_X, 30, 90, 30, 150},
               {2, 0, 300, 300, 204, 204},
               {1, 0, -5, 60, 0, 60}};
  for (const auto &d : drags) {
    s.d.firstFree = s.d.lastFree = d.freedom;
    s.d.points[0] = {3, 50};
    s.d.points[3] = {3, 150};
    s.d.selected = d.point;
    splineEditMove(&s.d, d.toX, d.toY, 204, 204);
    EXPECT_EQ(s.d.points[d.point].x, d.x) << d.point;
    EXPECT_EQ(s.d.points[d.point].y, d.y) << d.point;
  }
}

TEST(ProfileWindow, PresetsReplaceTheCurveByOneSegment) {
  const struct {
    int preset;
    intPointDef first, last;
  } cases[] = {{0, {3, 204}, {204, 204}}, {1, {3, 3}, {204, 204}}, {2, {3, 204}, {204, 3}}};
  for (const auto &c : cases) {
    profilWinPreset(c.preset);
    polygonDef *p = profilWinPolygon();
    ASSERT_EQ(p->count, 16);
    EXPECT_EQ(p->points[0].x, c.first.x);
    EXPECT_EQ(p->points[0].y, c.first.y);
    // The flattening's fixed point ends within a pixel of the last point.
    EXPECT_LE(abs(p->points[15].x - c.last.x), 1);
    EXPECT_LE(abs(p->points[15].y - c.last.y), 1);
    freePolygon(p);
  }
}

// ---- The sheet for a person ----

// Pastes the raster into the sheet at (x, y).
void paste(testsupport::Image &sheet, const rasterDef *r, int x0, int y0) {
  for (int y = 0; y < r->height; y++)
    for (int x = 0; x < r->width; x++)
      sheet.pixels[(size_t)(y0 + y) * sheet.width + x0 + x] = (uint32_t)r->pixels[(size_t)y * r->width + x];
}

TEST(GeneratorSheet, EveryGeneratorUnderAFixedSeedSavedAsPng) {
  REQUIRE_TOOL("convert", "imagemagick");
  FixedSeed seed(2024);
  testsupport::Image sheet;
  sheet.width = 4 * 260;
  sheet.height = 2 * 260;
  sheet.pixels.assign((size_t)sheet.width * sheet.height, 0x404040);
  std::vector<rasterDef *> tiles;
  tiles.push_back(makeCloudedSky(256, 256, 127, 22, 0x2040C0, 0x80C0FF));
  GreyTable greyTable;
  int fireTable[256];
  for (int i = 0; i < 256; i++) fireTable[i] = explodePal[i];
  tiles.push_back(makePlasma(256, 256, fireTable));
  rasterDef *swapped = makePlasma(256, 256, greyTable.colors);
  applyPaletteRaster(swapped, 3, fireTable);
  tiles.push_back(swapped);
  nightSkyDef p = {256, 256, 300, 2, 40, 1, 60, 0x00A0A050};
  tiles.push_back(createNightSky(&p));
  explodeDef s = defaults(3);
  tiles.push_back(initExplode(&s));
  for (int i = 0; i < 3; i++) freeRaster(nextExplode(&s));
  tiles.push_back(nextExplode(&s));
  freeExplode(&s);
  fireDef f = fire100();
  f.width = f.height = 256;
  freeRaster(initFire(&f));
  for (int i = 0; i < 150; i++) freeRaster(nextFire(&f));
  tiles.push_back(nextFire(&f));
  freeFire(&f);
  for (size_t i = 0; i < tiles.size(); i++) {
    ASSERT_NE(tiles[i], nullptr) << i;
    paste(sheet, tiles[i], (int)(i % 4) * 260 + 2, (int)(i / 4) * 260 + 2);
    freeRaster(tiles[i]);
  }
  testsupport::TempDir dir;
  std::string ppm = dir.file("sheet.ppm"), png = testsupport::besideProgram("generators_sheet.png");
  ASSERT_TRUE(testsupport::writePpm(ppm, sheet));
  ASSERT_EQ(testsupport::run(testsupport::shellQuote(testsupport::imageMagick()) + " " + testsupport::shellQuote(ppm) +
                             " " + testsupport::shellQuote(png)),
            0);
  printf("picture: %s\n", png.c_str());
}

}  // namespace
