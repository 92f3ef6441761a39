// Extruded text: the glyphs of a string joined at their pen positions, on a
// small font built in memory and on DejaVu Sans, whose "AV" and "oB" are
// rendered and converted to PNG pictures.
#include "ttftext.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "3dproject.h"
#include "blocklimit.h"
#include "child_process.h"
#include "meshface.h"
#include "peer.h"
#include "pnm.h"
#include "raster_image.h"
#include "render3d_fixture.h"
#include "sanitizers.h"
#include "tempdir.h"
#include "ttf_fixture.h"

namespace {

const char *kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Glyph 1 a square, 2 a triangle ("A"), 3 a triangle ("V"); A V kerned by -80.
std::string smallFont() {
  TestFont f;
  f.glyphs.resize(4);
  f.glyphs[0].advance = 500;
  f.glyphs[1] = {650, {{{0, 0, true}, {0, 700, true}, {600, 700, true}, {600, 0, true}}}};
  f.glyphs[2] = {700, {{{0, 0, true}, {300, 700, true}, {600, 0, true}}}};
  f.glyphs[3] = {700, {{{0, 700, true}, {600, 700, true}, {300, 0, true}}}};
  f.charMap = {{' ', 0}, {'s', 1}, {'A', 2}, {'V', 3}};
  f.kerning = {{2, 3, -80}};
  return f.build();
}

// Every face convex, as the renderer's scan conversion needs.
bool convexFaces(const obj3dDef *o) {
  for (int f = 0; f < o->nbFaces; f++)
    if (!is3dFaceConvex(o->faces[f].nbPoints, o->faces[f].points, o->points)) return false;
  return true;
}

// Each directed edge of the faces once, and its reverse once: a closed
// mesh whose faces all turn the same way.
bool closedMesh(const obj3dDef *o) {
  std::map<std::pair<int, int>, int> edges;
  for (int f = 0; f < o->nbFaces; f++)
    for (int k = 0; k < o->faces[f].nbPoints; k++)
      edges[{o->faces[f].points[k], o->faces[f].points[(k + 1) % o->faces[f].nbPoints]}]++;
  for (auto &[edge, count] : edges) {
    auto back = edges.find({edge.second, edge.first});
    if (count != 1 || back == edges.end() || back->second != 1) return false;
  }
  return true;
}

vector3d extent(const obj3dDef *o, bool largest) {
  vector3d lo, hi;
  obj3dExtent(o, &lo, &hi);
  return largest ? hi : lo;
}

class TtfText : public Renderer3dTest {
 protected:
  testsupport::TempDir dir;
  ttfFontDef *font = nullptr;
  void SetUp() override {
    Renderer3dTest::SetUp();
    std::string path = dir.file("small.ttf");
    ASSERT_TRUE(testsupport::writeFile(path, smallFont()));
    font = readTtfFile(path.c_str());
    ASSERT_NE(font, nullptr);
  }
  void TearDown() override {
    freeTtfFont(font);
    Renderer3dTest::TearDown();
  }
};

}  // namespace

TEST_F(TtfText, GlyphsStandAtTheirPenPositions) {
  obj3dDef *text = ttfGetStringObj3d(font, "AV", 4, 1);
  obj3dDef *a = ttfGetGlyphFaces(font, 2, 4, 1), *v = ttfGetGlyphFaces(font, 3, 4, 1);
  ASSERT_NE(text, nullptr);
  ASSERT_EQ(text->nbPoints, a->nbPoints + v->nbPoints);
  ASSERT_EQ(text->nbFaces, a->nbFaces + v->nbFaces);
  EXPECT_TRUE(closedMesh(text));
  // The whole was moved by minus its barycentre; V stands 700 - 80 right of A.
  vector3d shift = {text->points[0].local.x - a->points[0].local.x, text->points[0].local.y - a->points[0].local.y,
                    text->points[0].local.z - a->points[0].local.z};
  for (int i = 0; i < v->nbPoints; i++) {
    const vector3d &t = text->points[a->nbPoints + i].local, &g = v->points[i].local;
    EXPECT_NEAR(t.x - shift.x, g.x + 620, 1e-3) << i;
    EXPECT_NEAR(t.y - shift.y, g.y, 1e-3) << i;
  }
  vector3d centre;
  obj3dBarycentre(text, &centre);
  EXPECT_NEAR(centre.x, 0, 1e-2);
  EXPECT_NEAR(centre.y, 0, 1e-2);
  freeObj3d(a);
  freeObj3d(v);

  // A leading space is skipped; scale 0 counts as 1.
  obj3dDef *spaced = ttfGetStringObj3d(font, " AV", 4, 0);
  ASSERT_EQ(spaced->nbPoints, text->nbPoints);
  for (int i = 0; i < text->nbPoints; i++) EXPECT_EQ(spaced->points[i].local.x, text->points[i].local.x);
  freeObj3d(spaced);
  freeObj3d(text);

  // Whatever the scale, the text is one unit deep.
  for (float scale : {0.01f, 3.0f}) {
    obj3dDef *scaled = ttfGetStringObj3d(font, "sA", 2, scale);
    EXPECT_NEAR(extent(scaled, true).z - extent(scaled, false).z, 1.0f, 1e-4) << scale;
    EXPECT_NEAR(extent(scaled, true).y - extent(scaled, false).y, 700 * scale, 1e-3 * scale) << scale;
    freeObj3d(scaled);
  }

  for (const char *none : {"", "   ", "zz"}) EXPECT_EQ(ttfGetStringObj3d(font, none, 4, 1), nullptr) << none;
  EXPECT_EQ(ttfGetStringObj3d(font, nullptr, 4, 1), nullptr);
  EXPECT_EQ(ttfGetStringObj3d(nullptr, "A", 4, 1), nullptr);
}

// The joined mesh is counted before any glyph is extruded, as if every cap
// were cut into triangles: "AV", six flattened points in two contours,
// gives at most 3 x 6 + 4 x 2 faces.
TEST_F(TtfText, AStringWhoseMeshWouldNotFitInOneObjectIsRefusedBeforeAnyIsMade) {
  const long long faces = 3 * 6 + 4 * 2;
  for (long long limit : {faces * (long long)sizeof(face3dDef), faces * (long long)sizeof(face3dDef) - 1}) {
    BlockLimit lowered(limit);
    const bool fits = limit == faces * (long long)sizeof(face3dDef);
    EXPECT_EQ(ttfStringFacesFit(font, "AV", 4), fits) << limit;
    obj3dDef *text = ttfGetStringObj3d(font, "AV", 4, 1);
    EXPECT_EQ(text != nullptr, fits) << limit;
    if (text) {
      EXPECT_LE(text->nbFaces, faces);
    }
    freeObj3d(text);
    obj3dDef *a = ttfGetGlyphFaces(font, 2, 4, 1);  // "A" alone fits either way
    EXPECT_NE(a, nullptr) << limit;
    freeObj3d(a);
  }
  // 1,023 of a glyph of 65,536 control points (in 66 KB: a point 1,000
  // units up, then a row of points one unit apart) at one step: 402
  // million faces, refused at once at the limit in use; in a child whose
  // address space is bounded (but under a sanitizer).
  TestFont largest;
  largest.longOffsets = true;
  largest.glyphs.resize(1);
  largest.glyphs[0].advance = 500;
  std::string glyph;
  for (unsigned v : {1u, 0u, 0u, 0u, 0u, 65535u, 0u}) ttfbuild::u16(glyph, v);
  glyph += std::string("\x00\x12", 2);  // word deltas; then x one byte forward, y a word
  for (int left = 65534; left > 0; left -= 256)
    glyph += std::string("\x3a", 1) + char((left < 256 ? left : 256) - 1);  // x one byte forward, y kept
  ttfbuild::u16(glyph, 0);
  glyph += std::string(65535, '\x01');
  ttfbuild::u16(glyph, 1000);
  ttfbuild::u16(glyph, 0x10000 - 1000);
  largest.glyphs[0].raw = glyph;
  const std::string path = dir.file("largest.ttf");
  ASSERT_TRUE(testsupport::writeFile(path, largest.build()));
  const int status = runInChild([&]() noexcept {
    if (!testsupport::kSanitized) {
      struct rlimit room = {(rlim_t)1 << 30, (rlim_t)1 << 30};
      setrlimit(RLIMIT_AS, &room);
    }
    ttfFontDef *big = readTtfFile(path.c_str());
    const std::string typed(1023, 'A');
    obj3dDef *text = big ? ttfGetStringObj3d(big, typed.c_str(), 1, 1) : nullptr;
    const bool refused = big && big->glyphs[0].contours[0].nbPoints == 131072 && !text;
    freeObj3d(text);
    freeTtfFont(big);
    _exit(refused ? 0 : 1);
  });
  EXPECT_EQ(status, 0) << "2 is the allocator ending the child, above 128 a signal";
}

namespace {

const int W = 400, H = 240;
const int BACK = 0x102030;
const float SCALE = 0.004f, DISTANCE = 16;

// Renders the text object DISTANCE in front of the camera, lit from the
// upper left, into a new raster.
rasterDef *render(obj3dDef *text) {
  rasterDef *raster = newRaster(W, H, BACK);
  lib3dSetRaster(raster);
  lib3dRemoveLights();
  light3dDef light = *lib3dCameraLight();
  light.position.local = {-20, 20, -10};
  lib3dAddLight(&light);
  obj3dSetDrawFuncs(text, 4);
  matrix3d at = translation(0, 0, DISTANCE);
  lib3dAddObject(text, &at);
  lib3dProcessRgb();
  return raster;
}

// The raster pixel where the text point (x, y) on its front face shows.
int pixelAt(const rasterDef *r, float x, float y, float frontZ) {
  float z = DISTANCE + frontZ, f = lib3dGetFov() / z;
  int px = int(std::lround(r->width / 2 + x * f)), py = int(std::lround(r->height / 2 - y * f));
  return r->pixels[py * r->width + px];
}

}  // namespace

TEST_F(TtfText, DejaVuTextIsAClosedSolidWithItsHoles) {
  ASSERT_EQ(access(kDejaVuSans, R_OK), 0) << kDejaVuSans << " is missing: install fonts-dejavu-core";
  REQUIRE_TOOL(testsupport::imageMagick(), "imagemagick");
  ttfFontDef *sans = readTtfFile(kDejaVuSans);
  ASSERT_NE(sans, nullptr);

  obj3dDef *av = ttfGetStringObj3d(sans, "AV", 4, SCALE);
  ASSERT_NE(av, nullptr);
  EXPECT_TRUE(closedMesh(av));
  EXPECT_TRUE(convexFaces(av));
  rasterDef *picture = render(av);
  testsupport::TempDir pictures;
  savePng(pictures, "ttf-AV", picture);
  int drawn = 0;
  for (int i = 0; i < W * H; i++) drawn += picture->pixels[i] != BACK;
  EXPECT_GT(drawn, 3000);
  freeRaster(picture);
  freeObj3d(av);

  // "oB": the hole of the o and the two of the B show the background at
  // their middles, while the strokes beside them are drawn.
  obj3dDef *ob = ttfGetStringObj3d(sans, "oB", 4, SCALE);
  ASSERT_NE(ob, nullptr);
  EXPECT_TRUE(closedMesh(ob));
  EXPECT_TRUE(convexFaces(ob));
  // Where the text's own coordinates went: centring moved them by -centre.
  int o = ttfGetNumGlyph(sans, 'o'), b = ttfGetNumGlyph(sans, 'B');
  obj3dDef *alone = ttfGetGlyphFaces(sans, o, 4, 1 / SCALE);
  vector3d centre = {ob->points[0].local.x - alone->points[0].local.x * SCALE,
                     ob->points[0].local.y - alone->points[0].local.y * SCALE,
                     ob->points[0].local.z - alone->points[0].local.z * SCALE};
  freeObj3d(alone);
  float frontZ = extent(ob, false).z;
  picture = render(ob);
  savePng(pictures, "ttf-oB", picture);
  int holes = 0;
  struct {
    int glyph;
    float pen;
  } letters[] = {{o, 0}, {b, ttfGetGlyphAdvance(sans, o) + (float)ttfGetKerning(sans, o, b)}};
  for (auto &letter : letters) {
    shape2dDef *shape = ttfGetGlyphShape(sans, letter.glyph);
    for (int c = 0; c < shape->nbCurves; c++) {
      const curve2dDef *hole = shape->curves[c];
      if (hole->orientation != 1) continue;
      holes++;
      float midX = (hole->minX + hole->maxX) / 2, midY = (hole->minY + hole->maxY) / 2;
      auto at = [&](float x, float y) {
        return pixelAt(picture, (letter.pen + x) * SCALE + centre.x, y * SCALE + centre.y, frontZ);
      };
      EXPECT_EQ(at(midX, midY), BACK) << "hole " << c << " of glyph " << letter.glyph;
      // Just left of the hole: the stroke.
      EXPECT_NE(at(hole->minX - 40, midY), BACK) << "stroke left of hole " << c;
    }
    freeShape2d(shape);
  }
  EXPECT_EQ(holes, 3);
  freeRaster(picture);
  freeObj3d(ob);
  freeTtfFont(sans);
}

// A character the font lacks shows the font's own glyph for missing ones,
// and the letters after it follow.
TEST_F(TtfText, AMissingCharacterShowsTheMissingGlyphAndTheTextGoesOn) {
  ASSERT_EQ(access(kDejaVuSans, R_OK), 0) << kDejaVuSans << " is missing: install fonts-dejavu-core";
  ttfFontDef *sans = readTtfFile(kDejaVuSans);
  ASSERT_NE(sans, nullptr);
  ASSERT_EQ(ttfGetNumGlyph(sans, '\x01'), 0);
  obj3dDef *text = ttfGetStringObj3d(sans, "A\x01V", 4, SCALE);
  ASSERT_NE(text, nullptr);
  int points = 0;
  for (int glyph : {ttfGetNumGlyph(sans, 'A'), 0, ttfGetNumGlyph(sans, 'V')}) {
    obj3dDef *alone = ttfGetGlyphFaces(sans, glyph, 4, 1 / SCALE);
    ASSERT_NE(alone, nullptr) << "glyph " << glyph;
    points += alone->nbPoints;
    freeObj3d(alone);
  }
  EXPECT_EQ(text->nbPoints, points);
  freeObj3d(text);
  freeTtfFont(sans);
}
