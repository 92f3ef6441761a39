// Height fields: spline terrain and its knots, arithmetic, filter,
// perturbation, brush and erosion with the results their rules fix; the
// texture, the sea, the mesh and its edge list; the "highfild" chunk
// written, read back and refused when damaged; and a 128 x 128 terrain
// carried through all of it, its texture converted to a PNG.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "3dface.h"
#include "color.h"
#include "fixed.h"
#include "highfild.h"
#include "peer.h"
#include "pnm.h"
#include "rasterfilter.h"
#include "tempdir.h"
#include "util.h"
#include "zkmem.h"

namespace {

class HeightField : public ::testing::Test {
 protected:
  void SetUp() override {
    initFixed();
    initColorVar();
  }
};

struct Field {
  heightfieldDef *f;
  Field(int w, int h, std::vector<float> values = {}) : f(newHeightfield(w, h)) {
    for (size_t i = 0; i < values.size(); i++) f->samples[i] = values[i];
  }
  ~Field() { freeHeightfield(f); }
  Field(const Field &) = delete;
  Field &operator=(const Field &) = delete;
  float &at(int x, int y) { return f->samples[y * f->width + x]; }
  std::vector<float> all() const { return std::vector<float>(f->samples, f->samples + f->width * f->height); }
};

TEST_F(HeightField, ANewFieldIsFlatAtZero) {
  Field a(5, 4);
  float min = 1, max = 1;
  heightfieldExtent(a.f, &min, &max);
  EXPECT_EQ(min, 0);
  EXPECT_EQ(max, 0);
  heightfieldInc(a.f, 2.5f);
  heightfieldExtent(a.f, &min, &max);
  EXPECT_EQ(min, 2.5f);
  EXPECT_EQ(max, 2.5f);
  EXPECT_EQ(newHeightfield(-1, 4), nullptr);
  EXPECT_EQ(newHeightfield(1 << 16, 1 << 16), nullptr);
  // the least and greatest sample wherever they lie; nothing gives 0 and 0
  struct Case {
    int w, h;
    std::vector<float> samples;
    float min, max;
  } cases[] = {{0, 0, {}, 0, 0}, {1, 1, {7}, 7, 7}, {3, 1, {0, 5, -3}, -3, 5}, {3, 1, {-3, 5, 0}, -3, 5}};
  for (const Case &c : cases) {
    Field f(c.w, c.h, c.samples);
    min = max = 1;
    heightfieldExtent(f.f, &min, &max);
    EXPECT_EQ(min, c.min) << c.w << "x" << c.h;
    EXPECT_EQ(max, c.max) << c.w << "x" << c.h;
  }
  min = max = 1;
  heightfieldExtent(nullptr, &min, &max);
  EXPECT_EQ(min, 0);
  EXPECT_EQ(max, 0);
}

// The knot values of heightfieldSet drawn again from the same seed.
std::vector<std::vector<float>> drawnKnots(int seed, int nx, int ny, float min, float max) {
  zkSrand(seed);
  std::vector<std::vector<float>> v(ny, std::vector<float>(nx));
  for (auto &row : v)
    for (float &x : row) x = (float)(min + (max - min) * ((zkRand() % 65536) / 65535.0));
  return v;
}

TEST_F(HeightField, SplineTerrainPassesThroughItsRandomKnots) {
  struct Case {
    int w, h, frequency;
    std::vector<int> kx, ky;
  } cases[] = {
      {64, 64, 10, {0, 10, 21, 32, 42, 53, 63}, {0, 10, 21, 32, 42, 53, 63}},
      {16, 9, 100, {0, 8, 15}, {0, 4, 8}},  // a frequency larger than the field: 3 knots
      {12, 7, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {0, 1, 2, 3, 4, 5, 6}},  // 0 counts as 1
  };
  for (const Case &c : cases) {
    Field a(c.w, c.h);
    heightfieldSet(a.f, -1, 3, c.frequency, 77);
    auto knots = drawnKnots(77, (int)c.kx.size(), (int)c.ky.size(), -1, 3);
    for (size_t r = 0; r < c.ky.size(); r++)
      for (size_t i = 0; i < c.kx.size(); i++) {
        bool last = r + 1 == c.ky.size() || i + 1 == c.kx.size();
        if (last)
          EXPECT_NEAR(a.at(c.kx[i], c.ky[r]), knots[r][i], 1e-4) << c.w << " knot " << i << "," << r;
        else
          EXPECT_EQ(a.at(c.kx[i], c.ky[r]), knots[r][i]) << c.w << " knot " << i << "," << r;
      }
    Field b(c.w, c.h);
    heightfieldSet(b.f, -1, 3, c.frequency, 77);
    EXPECT_EQ(a.all(), b.all());
  }
  // Fields of one or two samples across (stretches of length 0).
  for (int w : {1, 2}) {
    Field a(w, 3);
    heightfieldSet(a.f, 0, 1, 10, 5);
    for (float v : a.all()) EXPECT_TRUE(v >= -0.5f && v <= 1.5f);
  }
}

TEST_F(HeightField, TwoFieldOperationsWorkSampleBySample) {
  struct Case {
    const char *what;
    void (*op)(heightfieldDef *, const heightfieldDef *);
    std::vector<float> expected;
  } cases[] = {
      {"add", heightfieldAdd, {-1 + 10, 0 + 20, 2 + 30, 5 + 40}},
      {"multiply", heightfieldMult, {-10, 0, 60, 200}},
      {"add if at least 0",
       [](heightfieldDef *a, const heightfieldDef *b) { heightfieldAddIfHigher(a, b, 0); },
       {-1, 20, 32, 45}},
  };
  for (const Case &c : cases) {
    Field a(2, 2, {-1, 0, 2, 5}), b(2, 2, {10, 20, 30, 40}), other(4, 1, {1, 1, 1, 1});
    c.op(a.f, b.f);
    EXPECT_EQ(a.all(), c.expected) << c.what;
    EXPECT_EQ(b.all(), (std::vector<float>{10, 20, 30, 40})) << c.what;
    c.op(a.f, other.f);  // sizes differ: nothing changes
    EXPECT_EQ(a.all(), c.expected) << c.what;
    EXPECT_EQ(other.all(), (std::vector<float>{1, 1, 1, 1})) << c.what;
  }
  Field a(2, 1, {1, -2});
  heightfieldScale(a.f, -3);
  EXPECT_EQ(a.all(), (std::vector<float>{-3, 6}));
}

TEST_F(HeightField, TheFilterClampsItsWindowAtTheBorders) {
  Field flat(6, 5);
  heightfieldInc(flat.f, 4);
  heightfieldFilter(flat.f, highSoften);
  for (float v : flat.all()) EXPECT_FLOAT_EQ(v, 4);
  // The centre weight alone with divisor 0: a copy (0 counts as 1).
  int identity[26] = {0};
  identity[12] = 1;
  Field ramp(3, 2, {1, 2, 3, 4, 5, 6});
  heightfieldFilter(ramp.f, identity);
  EXPECT_EQ(ramp.all(), (std::vector<float>{1, 2, 3, 4, 5, 6}));
  // A horizontal blur of a step: the border repeats its sample.
  Field step(4, 1, {0, 0, 9, 9});
  heightfieldFilter(step.f, horizontalBlur);
  EXPECT_EQ(step.all(), (std::vector<float>{(0 + 0 + 0 + 0 + 9) / 9.0f, (0 + 0 + 0 + 18 + 9) / 9.0f,
                                            (0 + 0 + 27 + 18 + 9) / 9.0f, (0 + 9 * 2 + 27 + 18 + 9) / 9.0f}));
}

TEST_F(HeightField, PerturbationTakesEachSampleFromNearby) {
  Field a(40, 30);
  for (int y = 0; y < 30; y++)
    for (int x = 0; x < 40; x++) a.at(x, y) = (float)(100 * y + x);
  heightfieldPertub(a.f, 2);
  int across = 0, down = 0;
  for (int y = 0; y < 30; y++)
    for (int x = 0; x < 40; x++) {
      int v = (int)a.at(x, y), sx = v % 100, sy = v / 100;
      EXPECT_LE(abs(sx - x), 2);
      EXPECT_LE(abs(sy - y), 2);
      across += sx != x;
      down += sy != y;
    }
  // both displacement fields are drawn: samples move along rows and along
  // columns (all 1200 staying put on either would take every knot of a
  // random field below 1 in size)
  EXPECT_GT(across, 0);
  EXPECT_GT(down, 0);
  heightfieldPertub(nullptr, 2);
}

TEST_F(HeightField, TheBrushAddsItsProfileOutToItsExtent) {
  polygon2dDef *profile = newPolygon2d(2);
  profile->points[0] = {0, 0};
  profile->points[1] = {10, 5};
  Field a(30, 30);
  heightfieldDraw(a.f, profile, 12, 8);
  for (int y = 0; y < 30; y++)
    for (int x = 0; x < 30; x++) {
      float d = sqrtf((float)((12 - x) * (12 - x) + (8 - y) * (8 - y)));
      float expected = d <= 10 ? 0.5f * d : 0;
      EXPECT_FLOAT_EQ(a.at(x, y), expected) << x << "," << y;
    }
  EXPECT_FLOAT_EQ(a.at(22, 8), 5);   // exactly at cx + 10
  EXPECT_FLOAT_EQ(a.at(12, 18), 5);  // and cy + 10
  // One point, or a stretch of no length before a real one.
  polygon2dDef *single = newPolygon2d(1);
  single->points[0] = {0, 7};
  Field b(5, 5);
  heightfieldDraw(b.f, single, 2, 2);
  EXPECT_EQ(b.all(), std::vector<float>(25, 0));
  polygon2dDef *steep = newPolygon2d(3);
  steep->points[0] = {0, 0};
  steep->points[1] = {0, 3};
  steep->points[2] = {4, 5};
  heightfieldDraw(b.f, steep, 2, 2);
  EXPECT_FLOAT_EQ(b.at(2, 2), 3);
  EXPECT_FLOAT_EQ(b.at(4, 2), 4);
  freePolygon2d(profile);
  freePolygon2d(single);
  freePolygon2d(steep);
  heightfieldDraw(nullptr, steep, 2, 2);
  heightfieldDraw(b.f, nullptr, 2, 2);
  // a profile spanning half a sample reaches the centre alone
  polygon2dDef *narrow = newPolygon2d(2);
  narrow->points[0] = {0, 2};
  narrow->points[1] = {0.5f, 3};
  Field c(3, 3);
  heightfieldDraw(c.f, narrow, 1, 1);
  EXPECT_EQ(c.all(), (std::vector<float>{0, 0, 0, 0, 2, 0, 0, 0, 0}));
  freePolygon2d(narrow);
}

// Profiles whose distances start above 0 (the brush reaches out to their
// span), listed out of order, or overlapping (the first stretch holding a
// distance decides), drawn at (2, 2) on a 6 x 6 field so that the brush is
// cut at every border, and reaches the last row and column exactly.
TEST_F(HeightField, TheBrushMeasuresItsProfileFromItsLeastDistance) {
  struct Case {
    const char *what;
    std::vector<point2dDef> points;
    float (*height)(float d);  // what a sample at distance d gets, within 4
  } cases[] = {
      {"from 2 to 6", {{2, 1}, {6, 3}}, [](float d) { return 1 + d / 2; }},
      {"least distance second", {{3, 2}, {2, 1}, {6, 3}}, [](float d) { return 1 + d / 2; }},
      {"overlapping stretches", {{0, 0}, {4, 4}, {0, 1}, {4, 2}}, [](float d) { return d; }},
      {"greatest distance not last", {{2, 1}, {6, 3}, {4, 0}}, [](float d) { return 1 + d / 2; }},
  };
  for (const Case &c : cases) {
    polygon2dDef *profile = newPolygon2d((int)c.points.size());
    for (size_t i = 0; i < c.points.size(); i++) profile->points[i] = c.points[i];
    Field a(6, 6);
    heightfieldDraw(a.f, profile, 2, 2);
    for (int y = 0; y < 6; y++)
      for (int x = 0; x < 6; x++) {
        float d = sqrtf((float)((2 - x) * (2 - x) + (2 - y) * (2 - y)));
        EXPECT_NEAR(a.at(x, y), d <= 4 ? c.height(d) : 0, 1e-5) << c.what << " at " << x << "," << y;
      }
    freePolygon2d(profile);
  }
}

TEST_F(HeightField, ErosionMovesMaterialDownhill) {
  struct Case {
    const char *what;
    int w, h;
    std::vector<float> before, after;
  } cases[] = {
      {"flat at zero", 3, 3, std::vector<float>(9, 0), std::vector<float>(9, 0.02f)},
      {"a peak", 3, 3, {0, 0, 0, 0, 1, 0, 0, 0, 0}, {0.02f, 0.02f, 0.02f, 0.02f, 0.98f, 0.02f, 0.02f, 0.02f, 0.02f}},
      {"flat at one", 3, 3, std::vector<float>(9, 1), {1.02f, 0.94f, 0.98f, 0.94f, 0.96f, 0.98f, 0.98f, 0.98f, 0.98f}},
      {"one row", 3, 1, {3, 2, 1}, {2.98f, 1.96f, 1.02f}},
      {"a pit in the last row",
       3,
       3,
       {1, 1, 1, 1, 1, 1, 1, 0, 1},
       {1.02f, 0.96f, 0.98f, 0.98f, 0.98f, 0.98f, 0.98f, 0.02f, 0.98f}},
      {"one sample", 1, 1, {5}, {5.02f}},
  };
  for (const Case &c : cases) {
    Field a(c.w, c.h, c.before);
    heightfieldErode(a.f, 0.02f);
    for (size_t i = 0; i < c.after.size(); i++) EXPECT_NEAR(a.f->samples[i], c.after[i], 1e-6) << c.what << " " << i;
  }
}

int greyTable(int i) { return i << 16 | i << 8 | i; }

TEST_F(HeightField, TheTextureIsPaintedFromTheHeightsAtItsScale) {
  std::vector<int> colors(256);
  for (int i = 0; i < 256; i++) colors[i] = i == 0 ? 0 : i == 255 ? 0xFFFFFF : 0x808080;
  for (int scale : {-3, 0, 1, 2}) {
    Field a(8, 6);
    heightfieldTexture(a.f, 0, 1, colors.data(), scale, 0);
    ASSERT_NE(a.f->texture, nullptr);
    const int s = scale == 2 ? 2 : 1;  // the least scale taken as given
    EXPECT_EQ(a.f->texture->width, 8 * s) << scale;
    EXPECT_EQ(a.f->texture->height, 6 * s) << scale;
    EXPECT_EQ(a.f->textureScale, s) << scale;
  }
  // The colour index of a height between -1 and 1: a table lighting one
  // index shows it on a flat field, and neither index beside it does.
  struct Index {
    float h;
    int index;
  } indexes[] = {{-1, 0},     {-2, 0},       {1, 255},          {2, 255}, {0.8f, 229},
                 {0.9f, 242}, {0.996f, 254}, {0.99999994f, 255}};  // the ratio rounds up to 255 just below the top
  for (const Index &c : indexes)
    for (int lit = c.index - 1; lit <= c.index + 1; lit++) {
      if (lit < 0 || lit > 255) continue;
      std::vector<int> one(256, 0);
      one[lit] = 0xFFFFFF;
      Field flat(3, 3, std::vector<float>(9, c.h));
      heightfieldTexture(flat.f, -1, 1, one.data(), 1, 0);
      EXPECT_EQ(flat.f->texture->pixels[4] == 0xFFFFFF, lit == c.index) << c.h << " lit " << lit;
    }
  // No field or no table: nothing. A scale too large for any texture
  // leaves the field without one.
  heightfieldTexture(nullptr, 0, 1, colors.data(), 1, 0);
  {
    Field big(8, 6);
    heightfieldTexture(big.f, 0, 1, colors.data(), 1, 0);
    heightfieldTexture(big.f, 0, 1, nullptr, 1, 0);
    EXPECT_NE(big.f->texture, nullptr);
    heightfieldTexture(big.f, 0, 1, colors.data(), 1 << 29, 0);
    EXPECT_EQ(big.f->texture, nullptr);
  }
  // min = max: at or below it colour 0, above it colour 255 (noise below 20
  // and softening aside).
  Field a(12, 4);
  for (int y = 0; y < 4; y++)
    for (int x = 6; x < 12; x++) a.at(x, y) = 1;
  heightfieldTexture(a.f, 0.5f, 0.5f, colors.data(), 1, 0);
  for (int y = 0; y < 4; y++) {
    int dark = a.f->texture->pixels[y * 12 + 2], light = a.f->texture->pixels[y * 12 + 9];
    EXPECT_LT(dark >> 16 & 255, 20);
    EXPECT_EQ(light, 0xFFFFFF);
  }
  // Scale 5: a block blends from its sample to its right neighbour's colour.
  std::vector<int> grey(256);
  for (int i = 0; i < 256; i++) grey[i] = greyTable(i);
  Field ramp(3, 1, {0, 1, 1});
  heightfieldTexture(ramp.f, 0, 1, grey.data(), 5, 0);
  ASSERT_EQ(ramp.f->texture->width, 15);
  ASSERT_EQ(ramp.f->texture->height, 5);
  EXPECT_EQ(ramp.f->textureScale, 5);
  for (int l = 1; l < 4; l++) {
    int v = ramp.f->texture->pixels[2 * 15 + l] & 255, blend = 255 * l / 4;
    EXPECT_GE(v, blend - 26) << l;  // softened with the neighbours and noise
    EXPECT_LE(v, blend + 45) << l;
  }
}

TEST_F(HeightField, TheSeaCoversWhatLiesAtOrBelowItsLevel) {
  std::vector<int> grey(256);
  for (int i = 0; i < 256; i++) grey[i] = greyTable(i);
  {
    Field a(3, 1, {0, 1, 2});
    heightfieldSea(a.f, 1.5f, 0x0000FF);  // no texture: nothing at all
    EXPECT_EQ(a.all(), (std::vector<float>{0, 1, 2}));
  }
  {
    Field a(3, 1, {0, 1, 2});
    heightfieldTexture(a.f, 0, 2, grey.data(), 1, 0);
    heightfieldSea(a.f, 1, 0x0000FF);
    EXPECT_EQ(a.f->texture->pixels[0], 0x0000FF);
    EXPECT_EQ(a.f->texture->pixels[1], 0x0000FF);
    EXPECT_NE(a.f->texture->pixels[2], 0x0000FF);
    EXPECT_EQ(a.all(), (std::vector<float>{1, 1, 2}));
  }
  {
    // Scale 4: heights interpolated across a block, 0 to 3 over four
    // pixels; the second lies exactly at the level.
    Field a(2, 1, {0, 3});
    heightfieldTexture(a.f, 0, 3, grey.data(), 4, 0);
    heightfieldSeaTexture(a.f, 1, 0x00FF00);
    for (int l = 0; l < 4; l++) EXPECT_EQ(a.f->texture->pixels[l] == 0x00FF00, l <= 1) << l;
    EXPECT_NE(a.f->texture->pixels[4], 0x00FF00);
    // A texture smaller than the field and scale promise is not painted.
    a.f->textureScale = 9;
    int before = a.f->texture->pixels[3];
    heightfieldSeaTexture(a.f, 100, 0x00FF00);
    EXPECT_EQ(a.f->texture->pixels[3], before);
    a.f->textureScale = 4;
    for (int *side : {&a.f->texture->width, &a.f->texture->height}) {
      (*side)--;
      std::vector<int> pixels(a.f->texture->pixels, a.f->texture->pixels + 32);
      heightfieldSeaTexture(a.f, 100, 0x00FF00);
      EXPECT_EQ(std::vector<int>(a.f->texture->pixels, a.f->texture->pixels + 32), pixels);
      (*side)++;
    }
  }
  {
    // Scale 1 over two rows: each pixel its own sample.
    Field a(2, 2, {0, 2, 2, 0});
    heightfieldTexture(a.f, 0, 2, grey.data(), 1, 0);
    heightfieldSeaTexture(a.f, 1, 0x0000FF);
    for (int i = 0; i < 4; i++) EXPECT_EQ(a.f->texture->pixels[i] == 0x0000FF, i == 0 || i == 3) << i;
  }
  {
    // Scale 4 over 2 x 2 samples, falling towards the last: heights blend
    // down and across each block, the last row and column repeating
    // themselves; '#' marks the pixels at or below the level.
    Field a(2, 2, {7, 4, 4, 1});
    heightfieldTexture(a.f, 0, 7, grey.data(), 4, 0);
    heightfieldSeaTexture(a.f, 3, 0x0000FF);
    const char *rows[8] = {"........", "...#####", "..######", ".#######",
                           ".#######", ".#######", ".#######", ".#######"};
    for (int y = 0; y < 8; y++) {
      std::string got;
      for (int x = 0; x < 8; x++) got += a.f->texture->pixels[y * 8 + x] == 0x0000FF ? '#' : '.';
      EXPECT_EQ(got, rows[y]) << "row " << y;
    }
    // three rows, the second column falling faster: the last column's
    // blocks blend down their own column only
    Field c(2, 3, {7, 4, 7, 1, 4, 1});
    heightfieldTexture(c.f, 0, 7, grey.data(), 4, 0);
    heightfieldSeaTexture(c.f, 3, 0x0000FF);
    const char *top[4] = {"........", "...#####", "...#####", "..######"};
    for (int y = 0; y < 4; y++) {
      std::string got;
      for (int x = 0; x < 8; x++) got += c.f->texture->pixels[y * 8 + x] == 0x0000FF ? '#' : '.';
      EXPECT_EQ(got, top[y]) << "row " << y;
    }
    // falling towards the last column only: the last block's pixels stay
    // in their own rows
    Field b(2, 1, {3, 0});
    heightfieldTexture(b.f, 0, 3, grey.data(), 4, 0);
    heightfieldSeaTexture(b.f, 0.5f, 0x0000FF);
    for (int y = 0; y < 4; y++) EXPECT_NE(b.f->texture->pixels[y * 8], 0x0000FF) << y;
  }
  heightfieldSeaTexture(nullptr, 1, 0x0000FF);
  heightfieldSea(nullptr, 1, 0x0000FF);
}

// Edges as sets of (smaller vertex, larger vertex) -> the pair of face indexes.
std::map<std::pair<int, int>, std::set<long>> edgeFaces(const obj3dDef *o) {
  std::map<std::pair<int, int>, std::set<long>> out;
  for (int i = 0; i < o->nbSegments; i++) {
    const segmentDef &s = o->segments[i];
    out[{s.p1, s.p2}] = {(long)(s.face1 - o->faces), (long)(s.face2 - o->faces)};
  }
  return out;
}

TEST_F(HeightField, TheMeshHasTwoTrianglesPerCellAndEveryEdgeOnce) {
  struct Case {
    int w, h, faces, edges;
  } cases[] = {{2, 2, 2, 5}, {3, 2, 4, 9}, {5, 4, 24, 3 * 20 - 10 - 8 + 1}, {1, 4, 0, 0}, {1, 1, 0, 0}, {0, 0, 0, 0}};
  for (const Case &c : cases) {
    Field a(c.w, c.h);
    for (int i = 0; i < c.w * c.h; i++) a.f->samples[i] = (float)(i % 3);
    obj3dDef *o = build3dHighField(a.f, 5);
    EXPECT_EQ(o->nbPoints, c.w * c.h);
    for (int i = 0; i < o->nbPoints; i++) {
      const point3dDef &v = o->points[i];
      EXPECT_EQ(v.attribute | v.weight | v.attribute2 | v.attribute3, 0) << "vertex " << i << " carries no marks";
    }
    EXPECT_EQ(o->nbFaces, c.faces);
    ASSERT_EQ(o->nbSegments, c.edges);
    EXPECT_EQ(o->nbTextures, 0);
    if (c.faces) {
      // The same edges and faces as the library's own edge builder finds.
      obj3dDef *copy = dupObj3d(o);
      initSegObj3d(copy, NULL);
      EXPECT_EQ(edgeFaces(o), edgeFaces(copy)) << c.w << "x" << c.h;
      freeObj3d(copy);
      for (int f = 0; f < o->nbFaces; f++) EXPECT_GT(o->faces[f].normal.local.z, 0.0f);
    }
    freeObj3d(o);
  }
  EXPECT_EQ(build3dHighField(nullptr, 5), nullptr);
  {
    // one sample with its texture: one vertex, the texture kept
    std::vector<int> grey(256);
    for (int i = 0; i < 256; i++) grey[i] = greyTable(i);
    Field one(1, 1, {4});
    heightfieldTexture(one.f, 0, 8, grey.data(), 1, 0);
    obj3dDef *o = build3dHighField(one.f, 5);
    ASSERT_EQ(o->nbPoints, 1);
    EXPECT_EQ(o->points[0].local.z, 0);
    EXPECT_EQ(o->nbTextures, 1);
    freeObj3d(o);
  }
  // The 2 x 2 field: vertices and the five edges in order.
  Field a(2, 2, {1, 2, 3, 5});
  obj3dDef *o = build3dHighField(a.f, 5);
  EXPECT_EQ(o->points[0].local.x, -5);
  EXPECT_EQ(o->points[0].local.y, -5);
  EXPECT_EQ(o->points[0].local.z, -2);  // sample 1 less the middle 3
  EXPECT_EQ(o->points[3].local.x, 0);
  EXPECT_EQ(o->points[3].local.z, 2);
  int expected[5][4] = {{0, 2, 0, 0}, {0, 1, 0, 0}, {1, 2, 0, 1}, {1, 3, 1, 1}, {2, 3, 1, 1}};
  for (int i = 0; i < 5; i++) {
    const segmentDef &s = o->segments[i];
    EXPECT_EQ(s.p1, expected[i][0]) << i;
    EXPECT_EQ(s.p2, expected[i][1]) << i;
    EXPECT_EQ(s.face1 - o->faces, expected[i][2]) << i;
    EXPECT_EQ(s.face2 - o->faces, expected[i][3]) << i;
  }
  freeObj3d(o);
}

std::string bytesOf(FILE *f) {
  fflush(f);
  std::string out((size_t)ftell(f), '\0');
  rewind(f);
  EXPECT_EQ(fread(&out[0], 1, out.size(), f), out.size());
  return out;
}

FILE *streamOf(const std::string &bytes) {
  FILE *f = tmpfile();
  fwrite(bytes.data(), 1, bytes.size(), f);
  rewind(f);
  return f;
}

std::string chunkOf(const heightfieldDef *field) {
  FILE *f = tmpfile();
  EXPECT_EQ(writeHeightfieldChunk(f, field), 1);
  std::string bytes = bytesOf(f);
  fclose(f);
  return bytes;
}

// Reads a whole "highfild" chunk; 1 with the field filled, or 0.
int readChunk(const std::string &bytes, heightfieldDef *field) {
  FILE *f = streamOf(bytes);
  chunkDef header;
  int ok = readChunkHeader(f, &header) && chunkIs(&header, "highfild") && readHeightfieldChunk(f, &header, field);
  fclose(f);
  return ok;
}

void putInt(std::string &bytes, size_t at, uint32_t v) { putBigUint32((unsigned char *)&bytes[at], v); }

TEST_F(HeightField, TheChunkStoresTheFieldAtItsOffsets) {
  Field a(3, 2, {1.5f, -2, 0, 4, 8, 16});
  a.f->seaColor = 0x0000FF;
  a.f->seaLevel = 0.25f;
  a.f->textureScale = 7;
  std::string bytes = chunkOf(a.f);
  ASSERT_EQ(bytes.size(), 12u + heightfieldChunkSize(a.f));
  EXPECT_EQ(heightfieldChunkSize(a.f), 20 + 4 * 6);
  const unsigned char *b = (const unsigned char *)bytes.data();
  EXPECT_EQ(bytes.substr(0, 8), "highfild");
  EXPECT_EQ(getBigInt(b + 8), 44);
  EXPECT_EQ(getBigInt(b + 12), 3);
  EXPECT_EQ(getBigInt(b + 16), 2);
  EXPECT_EQ(getBigFloat(b + 20), 1.5f);
  EXPECT_EQ(getBigFloat(b + 20 + 4 * 5), 16.0f);
  EXPECT_EQ(getBigInt(b + 44), 0x0000FF);
  EXPECT_EQ(getBigFloat(b + 48), 0.25f);
  EXPECT_EQ(getBigInt(b + 52), 7);

  heightfieldDef *back = (heightfieldDef *)gMalloc((int)sizeof(heightfieldDef));
  memset(back, 0, sizeof *back);
  ASSERT_EQ(readChunk(bytes, back), 1);
  EXPECT_EQ(back->width, 3);
  EXPECT_EQ(back->height, 2);
  EXPECT_EQ(std::vector<float>(back->samples, back->samples + 6), a.all());
  EXPECT_EQ(back->seaColor, 0x0000FF);
  EXPECT_EQ(back->seaLevel, 0.25f);
  EXPECT_EQ(back->textureScale, 7);
  EXPECT_EQ(back->texture, nullptr);
  EXPECT_EQ(back->palette, nullptr);
  freeHeightfield(back);

  // A field of no samples, and one with a texture at scale 1, read back.
  Field none(0, 0);
  none.f->seaLevel = 2;
  std::string empty = chunkOf(none.f);
  EXPECT_EQ(getBigInt((const unsigned char *)empty.data() + 8), 20);
  heightfieldDef *back0 = (heightfieldDef *)gMalloc((int)sizeof(heightfieldDef));
  memset(back0, 0, sizeof *back0);
  EXPECT_EQ(readChunk(empty, back0), 1);
  EXPECT_EQ(back0->seaLevel, 2);
  freeHeightfield(back0);
  std::vector<int> grey(256);
  for (int i = 0; i < 256; i++) grey[i] = greyTable(i);
  Field plain(3, 2, {1, 2, 3, 4, 5, 6});
  heightfieldTexture(plain.f, 0, 6, grey.data(), 1, 0);
  back0 = (heightfieldDef *)gMalloc((int)sizeof(heightfieldDef));
  memset(back0, 0, sizeof *back0);
  EXPECT_EQ(readChunk(chunkOf(plain.f), back0), 1);
  ASSERT_NE(back0->texture, nullptr);
  EXPECT_EQ(back0->texture->width, 3);
  EXPECT_EQ(back0->textureScale, 1);
  freeHeightfield(back0);
  // A length one byte short of the samples and sea fields is refused.
  std::string shortOne = bytes;
  putInt(shortOne, 8, 43);
  back0 = (heightfieldDef *)gMalloc((int)sizeof(heightfieldDef));
  memset(back0, 0, sizeof *back0);
  EXPECT_EQ(readChunk(shortOne, back0), 0);
  freeHeightfield(back0);

  // A child of another tag inside is skipped.
  std::string other = bytes + std::string("mystery ") + std::string("\0\0\0\3abc", 7);
  putInt(other, 8, 44 + 15);
  back = (heightfieldDef *)gMalloc((int)sizeof(heightfieldDef));
  memset(back, 0, sizeof *back);
  EXPECT_EQ(readChunk(other, back), 1);
  EXPECT_EQ(back->textureScale, 7);
  freeHeightfield(back);
}

TEST_F(HeightField, ADamagedChunkIsRefusedWhole) {
  Field a(2, 2, {1, 2, 3, 4});
  std::vector<int> grey(256);
  for (int i = 0; i < 256; i++) grey[i] = greyTable(i);
  heightfieldTexture(a.f, 0, 4, grey.data(), 2, 0);
  a.f->palette = newPaletteObj();
  const std::string good = chunkOf(a.f);
  const size_t raster = 12 + 20 + 16;  // where the "raster  " child starts
  struct Case {
    const char *what;
    std::string bytes;
  } cases[] = {
      {"length below the fixed fields",
       [&] {
         std::string s = good;
         putInt(s, 8, 16);
         return s.substr(0, 28);
       }()},
      {"negative width",
       [&] {
         std::string s = good;
         putInt(s, 12, (uint32_t)-2);
         return s;
       }()},
      {"samples beyond the length",
       [&] {
         std::string s = good;
         putInt(s, 12, 4000);
         return s;
       }()},
      {"huge sample count",
       [&] {
         std::string s = good;
         putInt(s, 12, 1 << 20);
         putInt(s, 16, 1 << 20);
         return s;
       }()},
      {"file ends in the samples", good.substr(0, 30)},
      {"file ends in the sea fields", good.substr(0, 12 + 16 + 8)},
      {"child longer than the parent",
       [&] {
         std::string s = good;
         putInt(s, raster + 8, 1 << 24);
         return s;
       }()},
      {"raster of the wrong length",
       [&] {
         std::string s = good;
         putInt(s, raster + 12, 5);
         return s;
       }()},
      {"texture not width x scale",
       [&] {
         std::string s = good;
         putInt(s, raster - 4, 3);
         return s;
       }()},
      {"texture with scale 0",
       [&] {
         std::string s = good;
         putInt(s, raster - 4, 0);
         return s;
       }()},
      {"bad palette",
       [&] {
         std::string s = good;
         putInt(s, s.size() - 8 * 2 - 4, 1);
         return s;
       }()},
  };
  for (const Case &c : cases) {
    heightfieldDef *back = (heightfieldDef *)gMalloc((int)sizeof(heightfieldDef));
    memset(back, 0, sizeof *back);
    EXPECT_EQ(readChunk(c.bytes, back), 0) << c.what;
    heightfieldDef zero;
    memset(&zero, 0, sizeof zero);
    EXPECT_EQ(memcmp(back, &zero, sizeof zero), 0) << c.what;
    freeHeightfield(back);
  }
  heightfieldDef *back = (heightfieldDef *)gMalloc((int)sizeof(heightfieldDef));
  memset(back, 0, sizeof *back);
  EXPECT_EQ(readChunk(good, back), 1);
  freeHeightfield(back);
}

// ImageMagick converts the picture to a PNG in `dir` and refuses a malformed
// one.
void savePng(const testsupport::TempDir &dir, const std::string &name, const rasterDef *r) {
  testsupport::Image image;
  image.width = r->width;
  image.height = r->height;
  for (int i = 0; i < r->width * r->height; i++) image.pixels.push_back((uint32_t)r->pixels[i]);
  std::string ppm = dir.file(name + ".ppm");
  ASSERT_TRUE(testsupport::writePpm(ppm, image));
  EXPECT_EQ(testsupport::run(testsupport::imageMagick() + " " + ppm + " " + dir.file(name + ".png")), 0);
}

TEST_F(HeightField, A128By128TerrainBuildsItsMeshAndTextureAndRoundTrips) {
  REQUIRE_TOOL(testsupport::imageMagick(), "imagemagick");
  Field a(128, 128);
  heightfieldSet(a.f, -1, 1, 10, 2024);
  Field detail(128, 128);
  heightfieldSet(detail.f, -0.2f, 0.2f, 4, 0);
  heightfieldAdd(a.f, detail.f);
  for (int round = 0; round < 4; round++) {
    heightfieldErode(a.f, 0.02f);
    heightfieldFilter(a.f, highSoften);
  }
  paletteObjDef *palette = newPaletteObj();
  palette->colors[0].color = 0x204010;
  palette->colors[1].color = 0xF0F0F0;
  a.f->palette = palette;
  int *colors = paletteObjToPalette(palette);
  float min, max;
  heightfieldExtent(a.f, &min, &max);
  heightfieldTexture(a.f, 0, max, colors, 3, 2);
  gFree(colors);
  a.f->seaColor = 0x0030A0;
  heightfieldSea(a.f, 0, a.f->seaColor);
  ASSERT_NE(a.f->texture, nullptr);
  EXPECT_EQ(a.f->texture->width, 384);
  EXPECT_EQ(a.f->texture->height, 384);
  testsupport::TempDir pictures;
  savePng(pictures, "heightfield-texture", a.f->texture);

  obj3dDef *o = build3dHighField(a.f, 5);
  EXPECT_EQ(o->nbPoints, 128 * 128);
  EXPECT_EQ(o->nbFaces, 2 * 127 * 127);
  EXPECT_EQ(o->nbSegments, 3 * 128 * 128 - 4 * 128 + 1);
  ASSERT_EQ(o->nbTextures, 1);
  EXPECT_EQ(o->textures[0]->type, MIDMAP_CANVAS);
  EXPECT_EQ(o->textures[0]->width, 384);
  const face3dDef &last = o->faces[o->nbFaces - 1];
  EXPECT_EQ(last.drawFunc, draw3dFaceTextureFlat);
  EXPECT_EQ(last.texture, 0);
  EXPECT_EQ(last.texturePos[2].u, 127 * 3);
  EXPECT_EQ(last.texturePos[2].v, 127 * 3);
  freeMidmap(o->textures[0]);
  freeObj3d(o);

  std::string bytes = chunkOf(a.f);
  heightfieldDef *back = (heightfieldDef *)gMalloc((int)sizeof(heightfieldDef));
  memset(back, 0, sizeof *back);
  ASSERT_EQ(readChunk(bytes, back), 1);
  EXPECT_EQ(std::vector<float>(back->samples, back->samples + 128 * 128), a.all());
  ASSERT_NE(back->texture, nullptr);
  EXPECT_EQ(memcmp(back->texture->pixels, a.f->texture->pixels, 384 * 384 * 4), 0);
  ASSERT_NE(back->palette, nullptr);
  EXPECT_EQ(back->palette->colors[1].color, 0xF0F0F0);
  EXPECT_EQ(back->seaColor, 0x0030A0);
  EXPECT_EQ(back->textureScale, 3);
  EXPECT_EQ(chunkOf(back), bytes);
  freeHeightfield(back);
}

}  // namespace
