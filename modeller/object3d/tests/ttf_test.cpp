// The TrueType reader and the glyph objects, on small fonts built in memory
// and on DejaVu Sans, whose outlines, advances, kerning and character maps
// FreeType reads alongside.
#include "ttf.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_ADVANCES_H
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "blocklimit.h"
#include "child_process.h"
#include "fixed.h"
#include "sanitizers.h"
#include "tempdir.h"
#include "ttf_fixture.h"

namespace {

const char *kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Glyphs: 0 empty, 1 a square, 2 an arc (on, off, on), 3 a square ring
// ("o"), 4 a composite of 1, 5 two contours with control points in a row,
// 6 and 7 triangles kerned by -80 ("A" and "V"), 6 with a left side bearing
// 7 units beyond its xMin, 7 reaching below the baseline.
TestFont testFont(int cmapFormat = 0, bool longOffsets = false) {
  TestFont f;
  f.cmapFormat = cmapFormat;
  f.longOffsets = longOffsets;
  f.glyphs.resize(8);
  int advances[8] = {500, 650, 300, 900, 650, 400, 700, 700};
  for (int i = 0; i < 8; i++) f.glyphs[i].advance = advances[i];
  f.glyphs[1].contours = {{{0, 0, true}, {0, 700, true}, {600, 700, true}, {600, 0, true}}};
  f.glyphs[2].contours = {{{0, 0, true}, {50, 100, false}, {100, 0, true}}};
  f.glyphs[3].contours = {{{0, 0, true}, {0, 800, true}, {800, 800, true}, {800, 0, true}},
                          {{200, 200, true}, {600, 200, true}, {600, 600, true}, {200, 600, true}}};
  f.glyphs[4].composite = true;
  f.glyphs[5].contours = {{{10, 0, false}, {15, 0, false}, {30, 40, true}},
                          {{-3, 0, false}, {0, 0, false}, {-20, 40, true}}};
  f.glyphs[6].contours = {{{0, 0, true}, {300, 700, true}, {600, 0, true}}};
  f.glyphs[6].bearingOffset = 7;
  f.glyphs[7].contours = {{{0, 700, true}, {600, 700, true}, {300, -10, true}}};
  std::map<int, int> codes = {{'A', 6}, {'V', 7}, {'o', 3}, {' ', 0}, {0xC1, 1},
                              {'s', 1}, {'c', 2}, {'m', 5}, {'k', 4}};
  for (auto [code, glyph] : codes)
    f.charMap[cmapFormat == 4 && code >= 128 ? ttfMacRomanUnicode[code - 128] : code] = glyph;
  f.kerning = {{7, 6, 25}, {6, 7, -80}, {0, 7, 55}};  // no pair after glyph 0 applies
  return f;
}

class Ttf : public ::testing::Test {
 protected:
  void SetUp() override { initFixed(); }
  testsupport::TempDir dir;

  ttfFontDef *load(const std::string &bytes, const std::string &name = "font.ttf") {
    std::string path = dir.file(name);
    EXPECT_TRUE(testsupport::writeFile(path, bytes));
    return readTtfFile(path.c_str());
  }
};

std::vector<std::tuple<int, int, int>> pointsOf(const ttfContourDef &c) {
  std::vector<std::tuple<int, int, int>> v;
  for (int i = 0; i < c.nbPoints; i++) v.push_back({c.points[i].x, c.points[i].y, c.points[i].onCurve});
  return v;
}

// Every edge of every face, as (from, to); a closed, consistently turned
// mesh has each one once and its reverse once.
bool closedMesh(const obj3dDef *o) {
  std::map<std::pair<int, int>, int> edges;
  for (int f = 0; f < o->nbFaces; f++) {
    const face3dDef &face = o->faces[f];
    for (int k = 0; k < face.nbPoints; k++) edges[{face.points[k], face.points[(k + 1) % face.nbPoints]}]++;
  }
  for (auto &[edge, count] : edges) {
    auto back = edges.find({edge.second, edge.first});
    if (count != 1 || back == edges.end() || back->second != 1) return false;
  }
  return true;
}

}  // namespace

TEST_F(Ttf, ReadsOutlinesMetricsMapsAndKerning) {
  for (int format : {0, 6, 4}) {
    for (bool longOffsets : {false, true}) {
      SCOPED_TRACE("cmap format " + std::to_string(format) + (longOffsets ? ", long" : ", short"));
      ttfFontDef *font = load(testFont(format, longOffsets).build());
      ASSERT_NE(font, nullptr);
      EXPECT_EQ(font->numGlyphs, 8);
      EXPECT_EQ(ttfGetGlyphAdvance(font, 3), 900.0f);
      EXPECT_EQ(ttfGetGlyphAdvance(font, 8), 0.0f);
      EXPECT_EQ(ttfGetGlyphAdvance(font, -1), 0.0f);
      EXPECT_EQ(pointsOf(font->glyphs[1].contours[0]),
                (std::vector<std::tuple<int, int, int>>{{0, 0, 1}, {0, 700, 1}, {600, 700, 1}, {600, 0, 1}}));
      EXPECT_EQ(font->glyphs[1].xMax, 600);
      EXPECT_EQ(font->glyphs[1].yMax, 700);
      const ttfGlyphDef &v = font->glyphs[7];
      EXPECT_EQ((std::vector<int>{v.xMin, v.yMin, v.xMax, v.yMax}), (std::vector<int>{0, -10, 600, 700}));
      EXPECT_EQ(font->glyphs[4].nbContours, 0);  // composite: no outline of its own
      // The left side bearing places the outline: glyph 6 is drawn 7 units
      // right of its stored coordinates.
      EXPECT_EQ(font->glyphs[6].lsb, 7);
      EXPECT_EQ(font->glyphs[6].xMin, 7);
      EXPECT_EQ(font->glyphs[6].contours[0].points[1].x, 307);
      // The implied on-curve points between two control points, halved
      // toward zero: (12, 0) and (-1, 0).
      EXPECT_EQ(pointsOf(font->glyphs[5].contours[0]),
                (std::vector<std::tuple<int, int, int>>{{10, 0, 0}, {12, 0, 1}, {15, 0, 0}, {30, 40, 1}}));
      EXPECT_EQ(pointsOf(font->glyphs[5].contours[1]),
                (std::vector<std::tuple<int, int, int>>{{-3, 0, 0}, {-1, 0, 1}, {0, 0, 0}, {-20, 40, 1}}));
      struct {
        int code, glyph;
      } codes[] = {{'A', 6}, {'V', 7}, {0xC1, 1}, {0x1C1, 1}, {'z', 0}, {-1, 0}};
      for (auto &c : codes) EXPECT_EQ(ttfGetNumGlyph(font, c.code), c.glyph) << c.code;
      int mapped = 0;  // the codes of a glyph other than 0: the eight of the font's map
      for (int code = 0; code < 256; code++) mapped += ttfGetNumGlyph(font, code) != 0;
      EXPECT_EQ(mapped, 8);
      EXPECT_EQ((std::vector<int>{font->charMap->nbSegments, font->charMap->firstCode, font->charMap->lastCode}),
                (std::vector<int>{1, 0, 255}));
      EXPECT_EQ(ttfGetKerning(font, 6, 7), -80);
      EXPECT_EQ(ttfGetKerning(font, 7, 6), 25);
      EXPECT_EQ(ttfGetKerning(font, 6, 6), 0);
      EXPECT_EQ(ttfGetKerning(font, 0, 7), 0);
      freeTtfFont(font);
    }
  }
  EXPECT_EQ(ttfGetNumGlyph(nullptr, 'A'), 0);
  EXPECT_EQ(ttfGetKerning(nullptr, 6, 7), 0);
  freeTtfFont(nullptr);
}

TEST_F(Ttf, GlyphsPastTheMetricsKeepTheLastAdvanceAndTheirOwnBearing) {
  TestFont f = testFont();
  f.hMetrics = 3;
  f.glyphs[7].bearingOffset = 5;  // the table's last two bytes
  f.glyphs[4].bearingOffset = 9;  // a composite: nothing to move
  ttfFontDef *font = load(f.build());
  ASSERT_NE(font, nullptr);
  std::vector<float> advances;
  for (int g = 0; g < 8; g++) advances.push_back(ttfGetGlyphAdvance(font, g));
  EXPECT_EQ(advances, (std::vector<float>{500, 650, 300, 300, 300, 300, 300, 300}));
  const ttfGlyphDef &a = font->glyphs[6], &v = font->glyphs[7], &k = font->glyphs[4];
  EXPECT_EQ((std::vector<int>{a.lsb, a.xMin, a.contours[0].points[1].x}), (std::vector<int>{7, 7, 307}));
  EXPECT_EQ((std::vector<int>{v.lsb, v.xMin, v.xMax, v.contours[0].points[1].x}), (std::vector<int>{5, 5, 605, 605}));
  EXPECT_EQ((std::vector<int>{k.lsb, k.xMin, k.xMax}), (std::vector<int>{9, 0, 0}));
  EXPECT_EQ(font->glyphs[3].lsb, 0);  // the first bearing after the pairs
  freeTtfFont(font);

  // A bearing cut in half by the table's end is not read: the outline stays
  // where its coordinates put it.
  std::string cut = f.build();
  cut[cut.find("hmtx") + 15] -= 1;
  font = load(cut);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ((std::vector<int>{font->glyphs[7].lsb, font->glyphs[7].xMin}), (std::vector<int>{0, 0}));
  EXPECT_EQ(font->glyphs[6].lsb, 7);
  freeTtfFont(font);
}

TEST_F(Ttf, PolygonsFlattenEachArcInTwoHalves) {
  ttfFontDef *font = load(testFont().build());
  for (int steps : {1, 4}) {
    polygon2dArrayDef *square = ttfGetGlyphPolygons(font, 1, steps);
    ASSERT_EQ(square->nbPolygons, 1);
    EXPECT_EQ(square->polygons[0].nbPoints, 4);
    freePolygon2dArray(square);
  }
  // On, off, on with 4 steps: four points of the first half from the first
  // point, four of the second half, then the third point for the straight
  // closing edge.
  polygon2dArrayDef *arc = ttfGetGlyphPolygons(font, 2, 4);
  ASSERT_EQ(arc->polygons[0].nbPoints, 9);
  for (int i = 0; i < 8; i++) {
    float t = i / 8.0f, u = 1 - t;
    EXPECT_NEAR(arc->polygons[0].points[i].x, 2 * t * u * 50 + t * t * 100, 1e-3) << i;
    EXPECT_NEAR(arc->polygons[0].points[i].y, 2 * t * u * 100, 1e-3) << i;
  }
  EXPECT_EQ(arc->polygons[0].points[8].x, 100.0f);
  freePolygon2dArray(arc);
  // A contour that starts with a control point: the arc through it begins
  // at the contour's last point. Each arc in one step per half.
  polygon2dArrayDef *pairs = ttfGetGlyphPolygons(font, 5, 1);
  ASSERT_EQ(pairs->polygons[0].nbPoints, 4);
  std::vector<std::pair<float, float>> points;
  for (int i = 0; i < 4; i++) points.push_back({pairs->polygons[0].points[i].x, pairs->polygons[0].points[i].y});
  EXPECT_EQ(points, (std::vector<std::pair<float, float>>{{15.5f, 10}, {12, 0}, {18, 10}, {30, 40}}));
  freePolygon2dArray(pairs);
  for (int glyph : {0, 4, 8, -3}) EXPECT_EQ(ttfGetGlyphPolygons(font, glyph, 4), nullptr) << glyph;
  EXPECT_EQ(ttfGetGlyphPolygons(nullptr, 1, 4), nullptr);
  freeTtfFont(font);
}

TEST_F(Ttf, ShapesKeepEveryPointAndFindTheHoles) {
  ttfFontDef *font = load(testFont().build());
  shape2dDef *ring = ttfGetGlyphShape(font, 3);
  ASSERT_EQ(ring->nbCurves, 2);
  std::multiset<int> orientations;
  for (int c = 0; c < 2; c++) {
    const curve2dDef *curve = ring->curves[c];
    EXPECT_EQ(curve->nbPoints, 4);
    EXPECT_EQ(curve->closed, 1);
    orientations.insert(curve->orientation);
    for (int k = 0; k < 4; k++) EXPECT_EQ(curve->points[k].visible, 1);
  }
  EXPECT_EQ(orientations, (std::multiset<int>{0, 1}));  // an outline and its hole
  EXPECT_EQ(ring->maxX, 800.0f);
  freeShape2d(ring);

  // Handles keep their flag (the shape may turn the curve round); a contour
  // that begins with a control point starts its curve at its first
  // on-curve point.
  shape2dDef *arc = ttfGetGlyphShape(font, 2);
  ASSERT_EQ(arc->nbCurves, 1);
  std::multiset<std::tuple<float, float, int>> items;
  for (int k = 0; k < arc->curves[0]->nbPoints; k++) {
    const curve2dPtDef &p = arc->curves[0]->points[k];
    items.insert({p.x, p.y, p.onCurve});
  }
  EXPECT_EQ(items, (std::multiset<std::tuple<float, float, int>>{{0, 0, 1}, {50, 100, 0}, {100, 0, 1}}));
  freeShape2d(arc);
  shape2dDef *pairs = ttfGetGlyphShape(font, 5);
  for (int c = 0; c < pairs->nbCurves; c++) EXPECT_EQ(pairs->curves[c]->points[0].onCurve, 1);
  freeShape2d(pairs);
  EXPECT_EQ(ttfGetGlyphShape(font, 0), nullptr);
  freeTtfFont(font);
}

TEST_F(Ttf, ExtrudedGlyphsAreClosedWithTheirHolesCut) {
  ttfFontDef *font = load(testFont().build());
  obj3dDef *square = ttfGetGlyphFaces(font, 1, 4, -5);
  ASSERT_NE(square, nullptr);
  EXPECT_EQ(square->nbPoints, 8);
  EXPECT_EQ(square->nbFaces, 6);  // front, back, four sides
  std::set<float> depths;
  for (int i = 0; i < 8; i++) depths.insert(square->points[i].local.z);
  EXPECT_EQ(depths, (std::set<float>{0.0f, 5.0f}));
  EXPECT_TRUE(closedMesh(square));
  freeObj3d(square);

  // The ring: one joined cap holding the hole's points and one bridge quad
  // on each side, and side walls for both contours.
  obj3dDef *ring = ttfGetGlyphFaces(font, 3, 4, 10);
  ASSERT_NE(ring, nullptr);
  EXPECT_EQ(ring->nbPoints, 16);
  EXPECT_EQ(ring->nbFaces, 2 + 2 + 8);
  EXPECT_TRUE(closedMesh(ring));
  int joined = 0, quads = 0;
  for (int f = 0; f < ring->nbFaces; f++) {
    const face3dDef &face = ring->faces[f];
    float z = ring->points[face.points[0]].local.z;
    bool cap = true;
    for (int k = 0; k < face.nbPoints; k++) cap &= ring->points[face.points[k]].local.z == z;
    if (!cap) continue;
    joined += face.nbPoints == 8;
    quads += face.nbPoints == 4;
    // Caps face away from the solid: -z at the front, +z at the back.
    EXPECT_NEAR(face.normal.local.z, z == 0 ? -1 : 1, 1e-5) << f;
  }
  EXPECT_EQ(joined, 2);
  EXPECT_EQ(quads, 2);
  freeObj3d(ring);
  EXPECT_EQ(ttfGetGlyphFaces(font, 4, 4, 1), nullptr);
  freeTtfFont(font);
}

TEST_F(Ttf, ShapeSetsFollowThePen) {
  ttfFontDef *font = load(testFont().build());
  struct {
    const char *text;
    std::vector<float> lefts;  // each shape's smallest x, scaled by 2 (A's own is 7)
  } cases[] = {
      {"AV", {14, 2 * (700 - 80)}},
      {" A", {14}},                     // leading characters without outline are skipped
      {"A V", {14, 2 * (700 + 500)}},   // a space only moves the pen (no pair for A and glyph 0)
      {"kAs", {14, 2 * (700 + 0.0f)}},  // so does a composite
      {"   ", {}},
  };
  for (auto &c : cases) {
    shape2dSetDef *set = ttfGetGlyphShapeSet(font, c.text, 2);
    ASSERT_NE(set, nullptr) << c.text;
    std::vector<float> lefts;
    for (int i = 0; i < set->nbShapes; i++) {
      float left = INFINITY;
      for (int c = 0; c < set->shapes[i]->nbCurves; c++)
        for (int k = 0; k < set->shapes[i]->curves[c]->nbPoints; k++)
          left = std::min(left, set->shapes[i]->curves[c]->points[k].x);
      lefts.push_back(left);
    }
    EXPECT_EQ(lefts, c.lefts) << c.text;
    freeShape2dSet(set);
  }
  // The pen itself gives only the outlined characters, at their places.
  ttfPenDef pen;
  ttfPenStart(&pen, font, " A V");
  std::vector<std::pair<int, float>> walked;
  float x;
  for (int glyph; (glyph = ttfPenNext(&pen, &x)) >= 0;) walked.push_back({glyph, x});
  EXPECT_EQ(walked, (std::vector<std::pair<int, float>>{{6, 0}, {7, 1200}}));
  EXPECT_EQ(ttfGetGlyphShapeSet(font, "", 1), nullptr);
  EXPECT_EQ(ttfGetGlyphShapeSet(font, nullptr, 1), nullptr);
  EXPECT_EQ(ttfGetGlyphShapeSet(nullptr, "A", 1), nullptr);
  freeTtfFont(font);
}

namespace {

// Where each table of a built font lies: (offset, length) by tag.
std::map<std::string, std::pair<size_t, size_t>> tablesOf(const std::string &font) {
  auto u16 = [&](size_t at) { return (unsigned char)font[at] << 8 | (unsigned char)font[at + 1]; };
  auto u32 = [&](size_t at) { return (size_t)u16(at) << 16 | u16(at + 2); };
  std::map<std::string, std::pair<size_t, size_t>> tables;
  for (int i = 0; i < u16(4); i++) tables[font.substr(12 + 16 * i, 4)] = {u32(12 + 16 * i + 8), u32(12 + 16 * i + 12)};
  return tables;
}

void put16(std::string &s, size_t at, unsigned v) {
  s[at] = char(v >> 8);
  s[at + 1] = char(v);
}

}  // namespace

TEST_F(Ttf, KerningComesFromTheFirstHorizontalFormat0Subtable) {
  // Subtable k adds 1000 k to every pair; A and V are kerned by -80.
  struct {
    std::vector<unsigned> coverages;
    int av;  // the kerning of A and V, 0 without kerning
  } cases[] = {
      {{0x0001}, -80},
      {{0x0001, 0x0001}, -80},           // later subtables are not looked at
      {{0x00FD}, -80},                   // the low byte's other bits do not matter
      {{0x0000, 0x0001}, 920},           // vertical: skipped by its length
      {{0x0003, 0x0001}, 920},           // minimum values
      {{0x0201, 0x0101, 0x0001}, 1920},  // formats 2 and 1
      {{0x0000, 0x0002}, 0},             // none usable: no kerning
  };
  for (auto &c : cases) {
    TestFont f = testFont();
    f.kernCoverages = c.coverages;
    ttfFontDef *font = load(f.build());
    ASSERT_NE(font, nullptr) << c.coverages.size();
    EXPECT_EQ(ttfGetKerning(font, 6, 7), c.av) << c.coverages[0] << " of " << c.coverages.size();
    EXPECT_EQ(font->kerning != nullptr, c.av != 0) << c.coverages[0] << " of " << c.coverages.size();
    freeTtfFont(font);
  }
  TestFont plain = testFont();
  plain.kerning.clear();  // no kerning table at all
  ttfFontDef *font = load(plain.build());
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->kerning, nullptr);
  EXPECT_EQ(ttfGetKerning(font, 6, 7), 0);
  freeTtfFont(font);
  // A table of another version (as the 32-bit version 1.0 of another
  // layout begins) gives no kerning; one too short for its header, or a
  // header alone, as for the subtables.
  auto withKern = [](const std::string &kern) {
    TestFont f = testFont();
    f.kerning.clear();
    f.extraTables["kern"] = kern;
    return f.build();
  };
  std::string other = testFont().build();
  put16(other, tablesOf(other)["kern"].first, 1);
  // One subtable: its header (version, length, coverage), then for a
  // horizontal one nPairs and three words of search data.
  const std::string vertical("\0\0\0\1\0\0\0\6\0\0", 10), horizontal("\0\0\0\1\0\0\0\x0e\0\1", 10);
  const std::string noPairs(8, '\0'),
      onePair = std::string("\0\1", 2) + std::string(6, '\0') + std::string("\0\6\0\7\xff\xb0", 6);
  struct {
    const char *what;
    std::string bytes;
    bool read;
    int pairs;  // -1: no kerning
  } tables[] = {
      {"version 1", other, true, -1},
      {"a header alone", withKern(std::string(4, '\0')), true, -1},
      {"a header cut short", withKern(std::string(3, '\0')), false, -1},
      {"a subtable header", withKern(vertical), true, -1},
      {"a subtable header cut short", withKern(vertical.substr(0, 9)), false, -1},
      {"a subtable shorter than its header", withKern(vertical.substr(0, 7) + "\5" + vertical.substr(8)), false, -1},
      {"a subtable without pairs", withKern(horizontal + noPairs), true, 0},
      {"a subtable's search data cut short", withKern(horizontal + noPairs.substr(0, 7)), false, -1},
      {"a pair", withKern(horizontal + onePair), true, 1},
      {"a pair cut short", withKern(horizontal + onePair.substr(0, 13)), false, -1}};
  for (auto &c : tables) {
    font = load(c.bytes);
    EXPECT_EQ(font != nullptr, c.read) << c.what;
    if (font) {
      EXPECT_EQ(font->kerning ? font->kerning->nbPairs : -1, c.pairs) << c.what;
      EXPECT_EQ(ttfGetKerning(font, 6, 7), c.pairs == 1 ? -80 : 0) << c.what;
    }
    freeTtfFont(font);
  }
}

TEST_F(Ttf, TheFirstMacintoshRomanRecordGivesTheMap) {
  // A table of the given encoding records (platform, encoding, subtable);
  // subtables follow the records in order. Format 0 maps 'A' to the glyph
  // given; format 2 is one the reader does not take.
  using Record = std::tuple<int, int, std::string>;
  auto format0 = [](int glyphOfA) {
    std::string s;
    ttfbuild::u16(s, 0);
    ttfbuild::u16(s, 262);
    ttfbuild::u16(s, 0);
    for (int c = 0; c < 256; c++) s += char(c == 'A' ? glyphOfA : 0);
    return s;
  };
  std::string format2("\0\2\0\6\0\0", 6);
  auto withMapBytes = [](const std::string &cmap) {
    TestFont f = testFont();
    f.extraTables["cmap"] = cmap;
    return f.build();
  };
  auto encode = [](const std::vector<Record> &records) {
    std::string head, body;
    ttfbuild::u16(head, 0);
    ttfbuild::u16(head, (unsigned)records.size());
    for (auto &[platform, encoding, sub] : records) {
      ttfbuild::u16(head, platform);
      ttfbuild::u16(head, encoding);
      ttfbuild::u32(head, uint32_t(4 + 8 * records.size() + body.size()));
      body += sub;
    }
    return head + body;
  };
  auto withMap = [&](const std::vector<Record> &records) { return withMapBytes(encode(records)); };
  struct {
    const char *what;
    std::string bytes;
    int glyphOfA;  // -1: the font is refused
    bool mapped;
  } cases[] = {
      {"one (1,0) record", withMap({{1, 0, format0(6)}}), 6, true},
      {"(1,0) after others", withMap({{0, 3, format0(1)}, {1, 1, format0(2)}, {3, 0, format0(3)}, {1, 0, format0(6)}}),
       6, true},
      {"the first of two (1,0)", withMap({{1, 0, format0(6)}, {1, 0, format0(7)}}), 6, true},
      {"a first (1,0) of another format", withMap({{1, 0, format2}, {1, 0, format0(7)}}), 0, false},
      {"no records", withMap({}), 0, false},
      {"a record of another platform alone", withMap({{0, 3, ""}}), 0, false},
      {"a header cut short", withMapBytes(std::string(3, '\0')), -1, false},
      {"a record cut short", withMapBytes(encode({{0, 3, ""}}).substr(0, 11)), -1, false},
  };
  for (auto &c : cases) {
    ttfFontDef *font = load(c.bytes);
    ASSERT_EQ(font != nullptr, c.glyphOfA >= 0) << c.what;
    if (!font) continue;
    EXPECT_EQ(ttfGetNumGlyph(font, 'A'), c.glyphOfA) << c.what;
    EXPECT_EQ(font->charMap != nullptr, c.mapped) << c.what;
    freeTtfFont(font);
  }
}

TEST_F(Ttf, DamagedFontsAreRefusedWhole) {
  const std::string good = testFont().build();
  auto t = tablesOf(good);
  size_t glyf = t["glyf"].first, loca = t["loca"].first;
  // Glyph 2 (on, off, on) starts at loca[2] x 2 in the glyph table: its
  // contour ends at 10, its instruction length at 12, its flags at 16.
  size_t arc = glyf + 2 * (((unsigned char)good[loca + 4] << 8) | (unsigned char)good[loca + 5]);
  std::vector<std::pair<std::string, std::string>> cases;
  auto mutate = [&](const std::string &what, auto change) {
    std::string bad = good;
    change(bad);
    cases.push_back({what, bad});
  };
  mutate("wrong magic number", [&](std::string &s) { s[t["head"].first + 12] ^= 1; });
  mutate("a head ending inside its glyph-offset format", [&](std::string &s) { put16(s, s.find("head") + 14, 51); });
  mutate("no hmtx table", [&](std::string &s) { s[s.find("hmtx")] = 'x'; });
  mutate("a table beyond the file", [&](std::string &s) { put16(s, s.find("glyf") + 12, 0x7FFF); });
  mutate("a glyph count cut short", [&](std::string &s) { put16(s, s.find("maxp") + 14, 5); });
  mutate("no glyphs", [&](std::string &s) { put16(s, t["maxp"].first + 4, 0); });
  mutate("name records beyond the table", [&](std::string &s) { put16(s, t["name"].first + 2, 9); });
  mutate("glyph offsets going back", [&](std::string &s) { put16(s, loca + 6, 0); });
  mutate("glyph 1 starting before glyph 0", [&](std::string &s) { put16(s, loca, 1); });
  mutate("a glyph offset table one entry short", [&](std::string &s) { put16(s, s.find("loca") + 14, 2 * 8); });
  mutate("last glyph beyond its table", [&](std::string &s) { put16(s, loca + 16, 0x7FFF); });
  mutate("a second contour ending where the first does", [&](std::string &s) {
    s[arc + 1] = 2;  // two contours, the second end read from the instruction length, 2
  });
  mutate("instructions beyond the glyph", [&](std::string &s) { put16(s, arc + 12, 200); });
  mutate("a flag repeat past the last point", [&](std::string &s) {
    s[arc + 16] = char(s[arc + 16] | 0x08);
    s[arc + 17] = 5;
  });
  mutate("coordinates beyond the glyph", [&](std::string &s) {
    for (int i = 0; i < 3; i++) s[arc + 16 + i] = 0;  // word deltas for every point
  });
  // The glyph's 24 bytes end where its last delta would begin or end.
  mutate("one-byte coordinates beyond the glyph", [&](std::string &s) {
    for (int i = 0; i < 3; i++) s[arc + 16 + i] = char(i == 1 ? 0x06 : 0x07);
  });
  mutate("a word coordinate half beyond the glyph", [&](std::string &s) {
    for (int i = 0; i < 3; i++) s[arc + 16 + i] = char(i == 1 ? 0x10 : 0x11);  // x repeated, y in words
  });
  mutate("a horizontal header ending inside its metrics count",
         [&](std::string &s) { put16(s, s.find("hhea") + 14, 35); });
  mutate("no horizontal metrics", [&](std::string &s) { put16(s, t["hhea"].first + 34, 0); });
  mutate("more metrics than the table holds", [&](std::string &s) { put16(s, t["hhea"].first + 34, 9); });
  mutate("a map beyond its table", [&](std::string &s) { put16(s, t["cmap"].first + 10, 0x7000); });
  mutate("a short format-0 map", [&](std::string &s) { put16(s, s.find("cmap") + 14, 100); });
  mutate("more kerning pairs than the table holds", [&](std::string &s) { put16(s, t["kern"].first + 10, 4); });
  mutate("an unused kerning subtable of length 0", [&](std::string &s) {
    put16(s, t["kern"].first + 6, 0);
    put16(s, t["kern"].first + 8, 0);
  });
  // Glyph 0 given as bytes (offsets long, so that its size may be odd):
  // its header is nbContours, then the box.
  auto glyph0 = [](const std::string &bytes, const std::string &glyph1 = "") {
    TestFont f = testFont(0, true);
    f.glyphs[0].raw = bytes;
    if (!glyph1.empty()) f.glyphs[1].raw = glyph1;
    return f.build();
  };
  const std::string bareHeader(10, '\0');  // no contours, an empty box
  cases.push_back({"a glyph shorter than its header", glyph0(bareHeader.substr(0, 9))});
  std::string longLoca = glyph0("");
  put16(longLoca, longLoca.find("loca") + 14, 4 * 8);
  cases.push_back({"a glyph offset table one long entry short", longLoca});
  cases.push_back({"a glyph ending in its contour ends", glyph0(std::string("\0\1", 2) + std::string(8 + 2, '\0'))});
  // Contours ending at the given points, no instructions, then the flags
  // and coordinates.
  auto contours = [&](std::vector<int> ends, const std::string &points) {
    std::string g;
    ttfbuild::u16(g, (unsigned)ends.size());
    g += std::string(8, '\0');
    for (int end : ends) ttfbuild::u16(g, end);
    ttfbuild::u16(g, 0);
    return glyph0(g + points);
  };
  // Flags 0x31: on the curve, both coordinates as the previous point's;
  // 0x39 the same followed by a repeat count.
  cases.push_back({"contour ends going back", contours({1, 0}, "\x31\x31")});
  cases.push_back({"two contours ending at one point", contours({0, 0}, "\x31\x31")});
  cases.push_back({"a repeated flag without its count", contours({2}, std::string("\x39\0\x39\0\x39", 5))});
  // Glyph 1 a composite whose first byte, 0xF1, would read as a flag of a
  // point repeating the one before.
  std::string composite = std::string("\xf1\xf1", 2) + std::string(8, '\0');
  cases.push_back(
      {"flags running past the glyph",
       glyph0(std::string("\0\1", 2) + std::string(8, '\0') + std::string("\0\2\0\0\x39\0\x39\0", 8), composite)});
  size_t end = 0;  // of the last table (the file may end in padding)
  for (auto &[tag, where] : t) end = std::max(end, where.first + where.second);
  for (size_t size = 0; size < end; size += 7)
    cases.push_back({"cut at " + std::to_string(size), good.substr(0, size)});
  cases.push_back({"cut inside the table count", good.substr(0, 5)});
  // A name table of one record (six words after the header's three).
  auto withName = [](size_t size) {
    TestFont f = testFont();
    f.extraTables["name"] = std::string("\0\0\0\1\0\x12", 6) + std::string(12, '\0');
    f.extraTables["name"].resize(size);
    return f.build();
  };
  cases.push_back({"a name record cut short", withName(17)});
  TestFont blank = testFont();
  for (auto &g : blank.glyphs) g = TestGlyph{};
  std::string noGlyf = blank.build();
  noGlyf[noGlyf.find("glyf")] = 'x';
  cases.push_back({"every glyph empty and no glyph table", noGlyf});
  // A kerning table beyond the file, its directory entry moved last.
  std::string kernLast = good;
  size_t kernEntry = kernLast.find("kern"), nameEntry = kernLast.find("name");
  std::string entry = kernLast.substr(kernEntry, 16);
  kernLast.replace(kernEntry, 16, kernLast.substr(nameEntry, 16));
  kernLast.replace(nameEntry, 16, entry);
  put16(kernLast, nameEntry + 12, 0x7FFF);
  cases.push_back({"a kerning table beyond the file, listed last", kernLast});
  for (auto &c : cases) {
    ttfFontDef *font = load(c.second);
    EXPECT_EQ(font, nullptr) << c.first;
    freeTtfFont(font);
  }
  ttfFontDef *font = load(good);
  EXPECT_NE(font, nullptr);
  freeTtfFont(font);
  // The head is read up to its glyph-offset format: a head that ends there
  // still gives the font, with its long offsets.
  std::string shortHead = testFont(0, true).build();
  put16(shortHead, shortHead.find("head") + 14, 52);
  font = load(shortHead);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->glyphs[1].contours[0].nbPoints, 4);
  freeTtfFont(font);
  // Only a table's first entry of its exact tag counts: here one of a tag
  // one letter apart comes before the head, another head after it.
  TestFont doubled = testFont();
  doubled.extraTables["heaD"] = doubled.extraTables["zzzz"] = std::string(54, '\0');
  std::string twoHeads = doubled.build();
  twoHeads.replace(twoHeads.find("zzzz"), 4, "head");
  font = load(twoHeads);
  EXPECT_NE(font, nullptr);
  freeTtfFont(font);
  font = load(withName(18));
  EXPECT_NE(font, nullptr);
  freeTtfFont(font);
  // A glyph of its header alone, without contours, is empty.
  font = load(glyph0(bareHeader));
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->glyphs[0].nbContours, 0);
  freeTtfFont(font);
  // Glyph 0 starts at its own offset, here past two bytes that would read
  // as one contour.
  std::string offsetGlyph = glyph0(std::string("\0\1", 2) + bareHeader);
  put16(offsetGlyph, tablesOf(offsetGlyph)["loca"].first + 2, 2);
  font = load(offsetGlyph);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->glyphs[0].nbContours, 0);
  EXPECT_EQ(font->glyphs[1].contours[0].nbPoints, 4);
  freeTtfFont(font);
  font = load(contours({0, 1}, "\x31\x31"));
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->glyphs[0].nbContours, 2);
  freeTtfFont(font);
  // One flag repeated for the three points of three contours: fewer flag
  // bytes than points, the repeat count the glyph's last byte.
  font = load(contours({0, 1, 2}, "\x39\x02"));
  ASSERT_NE(font, nullptr);
  ASSERT_EQ(font->glyphs[0].nbContours, 3);
  for (int c = 0; c < 3; c++)
    EXPECT_EQ(pointsOf(font->glyphs[0].contours[c]), (std::vector<std::tuple<int, int, int>>{{0, 0, 1}})) << c;
  EXPECT_EQ(font->glyphs[1].contours[0].nbPoints, 4);
  freeTtfFont(font);
  EXPECT_EQ(readTtfFile(dir.file("missing.ttf").c_str()), nullptr);
  EXPECT_EQ(readTtfFile(dir.path().c_str()), nullptr);
}

namespace {

class FreeTypeFace {
 public:
  explicit FreeTypeFace(const std::string &path) {
    if (FT_Init_FreeType(&library_) == 0) FT_New_Face(library_, path.c_str(), 0, &face_);
  }
  ~FreeTypeFace() {
    if (face_) FT_Done_Face(face_);
    if (library_) FT_Done_FreeType(library_);
  }
  FT_Face operator->() const { return face_; }
  FT_Face get() const { return face_; }

 private:
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

// FreeType's outline of a simple glyph with the implied on-curve points
// inserted the same way; false for a composite glyph.
bool freeTypeContours(FT_Face face, int glyph, std::vector<std::vector<std::tuple<int, int, int>>> &out) {
  out.clear();
  if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_RECURSE) != 0) return false;
  if (face->glyph->format == FT_GLYPH_FORMAT_COMPOSITE) return false;
  const FT_Outline &o = face->glyph->outline;
  for (int c = 0, first = 0; c < o.n_contours; c++) {
    int last = o.contours[c], n = last - first + 1;
    std::vector<std::tuple<int, int, int>> contour;
    for (int i = 0; i < n; i++) {
      const FT_Vector &a = o.points[first + i], &b = o.points[first + (i + 1) % n];
      bool aOn = o.tags[first + i] & 1, bOn = o.tags[first + (i + 1) % n] & 1;
      contour.push_back({int(a.x), int(a.y), aOn});
      if (!aOn && !bOn) contour.push_back({int((a.x + b.x) / 2), int((a.y + b.y) / 2), 1});
    }
    out.push_back(contour);
    first = last + 1;
  }
  return true;
}

}  // namespace

namespace {

TestFont repeatedFont(int glyphs, unsigned points) {
  TestFont f;
  f.longOffsets = true;
  f.glyphs.resize((size_t)glyphs);
  for (TestGlyph &g : f.glyphs) {
    g.advance = 500;
    g.raw = ttfbuild::repeatedGlyph(points);
  }
  return f;
}

// What a glyph of repeatedGlyph takes in memory.
long long repeatedBytes(unsigned points) {
  return (long long)sizeof(ttfContourDef) + 2LL * points * (long long)sizeof(ttfPointDef);
}

}  // namespace

// A font's outlines are held to what a block may take, summed over its
// glyphs: 4,096 of the largest glyphs (65,536 points, 528 bytes each) would
// take 3.2 GB, and a full font of them 51 GB. That row runs in a child whose address space is bounded
// (but under a sanitizer), so that a reader that allocates them ends the
// child rather than the machine.
TEST_F(Ttf, FontsWhoseOutlinesWouldNotFitInMemoryAreRefused) {
  const long long two = 2 * repeatedBytes(1000);
  struct {
    const char *what;
    int glyphs;
    unsigned points;
    long long limit;  // 0: the default
    bool read;
  } rows[] = {
      {"outlines that just fit", 2, 1000, two, true},
      {"outlines one byte past the limit", 2, 1000, two - 1, false},
      {"one glyph past the limit by itself", 1, 1000, repeatedBytes(1000) - 1, false},
      {"4,096 of the largest glyphs", 4096, 65536, 0, false},
  };
  for (auto &row : rows) {
    const std::string path = dir.file("repeated.ttf");
    ASSERT_TRUE(testsupport::writeFile(path, repeatedFont(row.glyphs, row.points).build())) << row.what;
    const int status = runInChild([&]() noexcept {
      if (!testsupport::kSanitized) {
        struct rlimit room = {(rlim_t)2 << 30, (rlim_t)2 << 30};
        setrlimit(RLIMIT_AS, &room);
      }
      BlockLimit limit(row.limit > 0 ? row.limit : -1);
      ttfFontDef *font = readTtfFile(path.c_str());
      const bool read = font != nullptr;
      freeTtfFont(font);
      _exit(read == row.read ? 0 : 1);
    });
    EXPECT_EQ(status, 0) << row.what << " (2 is the allocator ending the reader, above 128 a signal)";
  }
}

// What a string's polygons and shapes take is counted before they are made:
// the counts agree with what the glyphs of the small font give, and a
// string of the repeated glyph just past the room is refused where the one
// just fitting is made.
TEST_F(Ttf, StringsAreHeldToWhatTheirGlyphObjectsTake) {
  ttfFontDef *font = load(testFont().build());
  ASSERT_NE(font, nullptr);
  for (int steps = 1; steps <= 4; steps++)
    for (const char *text : {"A", "o", "c", "m", "s", "k ", "Aocm"}) {
      long long polygons = 0, shapes = 0;
      for (const char *c = text; *c; c++) {
        int glyph = ttfGetNumGlyph(font, (unsigned char)*c);
        polygon2dArrayDef *made = ttfGetGlyphPolygons(font, glyph, steps);
        shape2dDef *shape = ttfGetGlyphShape(font, glyph);
        if (!made) continue;
        polygons += sizeof(polygon2dArrayDef) + made->nbPolygons * sizeof(polygon2dDef);
        for (int p = 0; p < made->nbPolygons; p++) polygons += made->polygons[p].nbPoints * sizeof(point2dDef);
        shapes += sizeof(shape2dDef);
        for (int k = 0; k < shape->nbCurves; k++)
          shapes += sizeof(curve2dDef *) + sizeof(curve2dDef) + shape->curves[k]->nbPoints * sizeof(curve2dPtDef);
        freePolygon2dArray(made);
        freeShape2d(shape);
      }
      EXPECT_EQ(ttfStringPolygonBytes(font, text, steps), polygons) << text << " at " << steps;
      EXPECT_EQ(ttfStringShapeBytes(font, text), shapes) << text;
    }
  freeTtfFont(font);

  // Glyph 0 of 1,000 control points (2,000 in memory, none straight),
  // mapped from every code.
  font = load(repeatedFont(1, 1000).build());
  ASSERT_NE(font, nullptr);
  const long long points = 2000 * 4, polygons = sizeof(polygon2dArrayDef) + sizeof(polygon2dDef) + 8 * points;
  const long long shape = sizeof(shape2dDef) + sizeof(curve2dDef *) + sizeof(curve2dDef) + 2000 * sizeof(curve2dPtDef);
  ASSERT_EQ(ttfStringPolygonBytes(font, "AA", 4), 2 * polygons);
  ASSERT_EQ(ttfStringShapeBytes(font, "AA"), 2 * shape);
  ASSERT_GT(polygons, 2 * shape);
  struct {
    const char *what;
    long long limit;
    bool polygons, shapes;  // a glyph's polygons and the string's shapes are made
  } rows[] = {
      {"one glyph's polygons just fitting", polygons, true, true},
      {"one glyph's polygons one byte past", polygons - 1, false, true},
      {"the string's shapes just fitting", 2 * shape, false, true},
      {"the string's shapes one byte past", 2 * shape - 1, false, false},
  };
  for (auto &row : rows) {
    BlockLimit limit(row.limit);
    EXPECT_EQ(ttfStringFits(2 * shape), row.shapes) << row.what;
    polygon2dArrayDef *made = ttfGetGlyphPolygons(font, 0, 4);
    EXPECT_EQ(made != nullptr, row.polygons) << row.what;
    if (made) {
      EXPECT_EQ(made->polygons[0].nbPoints, points) << row.what;
    }
    freePolygon2dArray(made);
    shape2dSetDef *set = ttfGetGlyphShapeSet(font, "AA", 1);
    EXPECT_EQ(set != nullptr, row.shapes) << row.what;
    if (set) {
      EXPECT_EQ(set->nbShapes, 2) << row.what;
    }
    freeShape2dSet(set);
  }
  freeTtfFont(font);

  // At the limits in use, the largest glyph (65,536 control points in 528
  // bytes): at 256 steps its polygons alone would take 268 MB, and 1,023 of
  // its shapes 1.6 GB; both are refused at once, in a child whose address
  // space is bounded (but under a sanitizer) so that making them ends the
  // child rather than the machine.
  ASSERT_TRUE(testsupport::writeFile(dir.file("largest.ttf"), repeatedFont(1, 65536).build()));
  const int status = runInChild([&]() noexcept {
    if (!testsupport::kSanitized) {
      struct rlimit room = {(rlim_t)1 << 30, (rlim_t)1 << 30};
      setrlimit(RLIMIT_AS, &room);
    }
    ttfFontDef *largest = readTtfFile(dir.file("largest.ttf").c_str());
    const std::string typed(1023, 'A');
    polygon2dArrayDef *flat = ttfGetGlyphPolygons(largest, 0, 256);
    shape2dSetDef *set = ttfGetGlyphShapeSet(largest, typed.c_str(), 1);
    const bool refused = largest && !flat && !set && ttfStringPolygonBytes(largest, "A", 256) > (256LL << 20);
    freePolygon2dArray(flat);
    freeShape2dSet(set);
    freeTtfFont(largest);
    _exit(refused ? 0 : 1);
  });
  EXPECT_EQ(status, 0) << "2 is the allocator ending the child, above 128 a signal";
}

TEST_F(Ttf, FreeTypeReadsTheSameDejaVuGlyphs) {
  ASSERT_EQ(access(kDejaVuSans, R_OK), 0) << kDejaVuSans << " is missing: install fonts-dejavu-core";
  ttfFontDef *font = readTtfFile(kDejaVuSans);
  ASSERT_NE(font, nullptr);
  FreeTypeFace face(kDejaVuSans);
  ASSERT_NE(face.get(), nullptr);
  ASSERT_EQ(font->numGlyphs, face->num_glyphs);

  int simple = 0;
  std::vector<std::vector<std::tuple<int, int, int>>> theirs;
  for (int g = 0; g < font->numGlyphs; g++) {
    FT_Fixed advance;
    ASSERT_EQ(FT_Get_Advance(face.get(), g, FT_LOAD_NO_SCALE, &advance), 0);
    ASSERT_EQ(ttfGetGlyphAdvance(font, g), float(advance)) << g;
    if (!freeTypeContours(face.get(), g, theirs)) {
      EXPECT_EQ(font->glyphs[g].nbContours, 0) << g;  // composites are read as empty
      continue;
    }
    simple++;
    ASSERT_EQ(font->glyphs[g].nbContours, (int)theirs.size()) << g;
    for (int c = 0; c < font->glyphs[g].nbContours; c++)
      ASSERT_EQ(pointsOf(font->glyphs[g].contours[c]), theirs[c]) << g << " contour " << c;
  }
  EXPECT_GT(simple, 2000);

  ASSERT_NE(font->kerning, nullptr);
  EXPECT_GT(font->kerning->nbPairs, 1000);
  for (int i = 0; i < font->kerning->nbPairs; i++) {
    const ttfKernPairDef &p = font->kerning->pairs[i];
    FT_Vector kern;
    ASSERT_EQ(FT_Get_Kerning(face.get(), p.left, p.right, FT_KERNING_UNSCALED, &kern), 0);
    ASSERT_EQ(ttfGetKerning(font, p.left, p.right), kern.x) << p.left << "," << p.right;
  }
  int a = ttfGetNumGlyph(font, 'A'), v = ttfGetNumGlyph(font, 'V');
  EXPECT_LT(ttfGetKerning(font, a, v), 0);

  // The (1,0) map of format 6, code by code as FreeType's Apple Roman map.
  ASSERT_EQ(FT_Select_Charmap(face.get(), FT_ENCODING_APPLE_ROMAN), 0);
  for (int code = 0; code < 256; code++)
    EXPECT_EQ(ttfGetNumGlyph(font, code), (int)FT_Get_Char_Index(face.get(), code)) << code;
  freeTtfFont(font);

  // Without the (1,0) map (its record turned into platform 7) the (3,1) map
  // serves through the Macintosh Roman table.
  std::string bytes = testsupport::readFile(kDejaVuSans);
  auto t = tablesOf(bytes);
  size_t cmap = t["cmap"].first;
  int records = (unsigned char)bytes[cmap + 2] << 8 | (unsigned char)bytes[cmap + 3];
  for (int i = 0; i < records; i++)
    if (bytes[cmap + 4 + 8 * i + 1] == 1) bytes[cmap + 4 + 8 * i + 1] = 7;
  font = load(bytes, "unicode.ttf");
  ASSERT_NE(font, nullptr);
  ASSERT_EQ(FT_Select_Charmap(face.get(), FT_ENCODING_UNICODE), 0);
  for (int code = 0; code < 256; code++) {
    unsigned unicode = code < 128 ? code : ttfMacRomanUnicode[code - 128];
    EXPECT_EQ(ttfGetNumGlyph(font, code), (int)FT_Get_Char_Index(face.get(), unicode)) << code;
  }
  freeTtfFont(font);
}
