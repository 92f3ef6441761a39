// LightWave LWOB objects built by a small generator from the public IFF
// layout: a coloured cube, surface attributes to material bytes, name
// padding, large indices, detail polygons, refused forms, and every
// truncated prefix and length bump of a fixture.
#include <stdint.h>

#include <string>

#include "3dmat.h"
#include "lwo3d.h"
#include "meshfile_fixture.h"
#include "zkmem.h"

namespace {

using LwoFile = MeshFileTest;

// --- the generator ---

std::string be16(unsigned v) { return std::string{char(v >> 8), char(v)}; }
std::string be32(uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }
// The length counts the body alone; an odd body gets a zero byte after it that the length leaves
// out. A body of 5 bytes is written with length 5 and takes 6.
std::string chunk(const std::string &tag, const std::string &body) {
  return tag + be32((uint32_t)body.size()) + body + (body.size() % 2 ? std::string(1, '\0') : "");
}
// Unlike chunk, this has a 16-bit length and adds no pad byte, so a caller with an odd value
// appends the zero itself.
std::string sub(const std::string &tag, const std::string &value) { return tag + be16((unsigned)value.size()) + value; }
std::string name(const std::string &n) {
  std::string s = n + '\0';
  return s.size() % 2 ? s + '\0' : s;
}
// The 4 extra bytes are the form type, which the length covers along with the chunks.
std::string form(const std::string &type, const std::string &chunks) {
  return "FORM" + be32((uint32_t)(chunks.size() + 4)) + type + chunks;
}
std::string points(const std::vector<std::vector<float>> &p) {
  std::string s;
  for (const auto &v : p)
    for (float f : v) {
      uint32_t bits;
      memcpy(&bits, &f, 4);
      s += be32(bits);
    }
  return chunk("PNTS", s);
}
// A surface of -1 is written as 0xFFFF. The reader takes a negative surface to mean that a count
// of detail polygons and the polygons themselves follow, which the caller must append.
std::string polygon(const std::vector<unsigned> &corners, int surface) {
  std::string s = be16((unsigned)corners.size());
  for (unsigned c : corners) s += be16(c);
  return s + be16((unsigned)(surface & 0xFFFF));
}

// The bits of i give the corner's x, y and z, so point 5 (binary 101) is (1, 0, 1). All six faces
// name surface 1, the first and sole name in SRFS, and surfaceBody supplies that surface's
// attributes.
std::string cube(const std::string &surfaceBody) {
  std::vector<std::vector<float>> p;
  for (int i = 0; i < 8; i++) p.push_back({float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)});
  std::string pols;
  for (const std::vector<unsigned> &q : std::vector<std::vector<unsigned>>{
           {0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}})
    pols += polygon(q, 1);
  return form("LWOB", points(p) + chunk("SRFS", name("Default")) + chunk("POLS", pols) +
                          chunk("SURF", name("Default") + surfaceBody));
}

// Masking keeps negative levels in two's complement: -50 becomes 0xFFCE.
std::string level(const char *tag, int value) { return sub(tag, be16((unsigned)(value & 0xFFFF))); }

// Reads bytes into a new mesh record; result and mesh through the out values.
obj3dDef *readBytes(const std::string &bytes, int *result) {
  // The caller owns the mesh whatever the result: the tests release it with xchgFreeMesh after a 1
  // and with freeObj3d after a refusal.
  obj3dDef *mesh = xchgNewMesh();
  *result = readLwo3dData((const unsigned char *)bytes.data(), bytes.size(), mesh, nullptr);
  return mesh;
}

TEST_F(LwoFile, ACubeTakesItsSurfaceColourAndMaterial) {
  const std::string bytes = cube(sub("COLR", std::string("\xC8\x64\x32\x00", 4)) + level("DIFF", 256));
  ASSERT_TRUE(testsupport::writeFile(file("cube.lwo"), bytes));
  // Static, so that the lambda below can count without a capture; a lambda that captures would not
  // convert to a plain function pointer. The reset on the next line matters if the test is
  // repeated in one process.
  static int calls;
  calls = 0;
  obj3dDef *mesh = xchgNewMesh();
  ASSERT_EQ(loadLwo3dObject(file("cube.lwo").c_str(), mesh, [](int, int) { calls++; }), 1);
  EXPECT_EQ(calls, 4);
  EXPECT_EQ(mesh->nbPoints, 8);
  ASSERT_EQ(mesh->nbFaces, 6);
  EXPECT_EQ(shapeOf(mesh).faces[0], (std::vector<int>{0, 2, 3, 1}));
  for (int f = 0; f < 6; f++) {
    EXPECT_EQ(mesh->faces[f].red, 200);
    EXPECT_EQ(mesh->faces[f].green, 100);
    EXPECT_EQ(mesh->faces[f].blue, 50);
    // The faces must share one material record, not hold equal copies.
    EXPECT_EQ(mesh->faces[f].material, mesh->faces[0].material);
  }
  const rawMaterialDef *m = mesh->faces[0].material;
  EXPECT_STREQ(m->name, "Default");
  EXPECT_EQ(m->id, 2);
  EXPECT_EQ(m->diffuseColor[0], 200);
  EXPECT_EQ(m->diffuseColor[2], 50);
  EXPECT_EQ(m->ambientColor[1], 16);
  xchgFreeMesh(mesh);
  mesh = xchgNewMesh();
  EXPECT_EQ(loadLwo3dObject(file("none.lwo").c_str(), mesh, nullptr), 0);
  freeObj3d(mesh);
}

// A level of 256 is the full amount. Without COLR the surface is white, so DIFF 128 gives 255 *
// 128 / 256 = 127 after truncation, 512 is held at 255 and -50 at 0. TRAN and REFL do not depend
// on the colour, and there 128 stays 128 while 256 becomes 255. The face colour ignores DIFF: a
// red of 16 stays 16 on the face even where the diffuse byte is 0. The last row has a DIFF value
// longer than its two used bytes and an unknown odd-sized tag with its pad byte, both of which
// must be stepped over.
TEST_F(LwoFile, SurfaceLevelsBecomeMaterialBytesLimitedToTheirRange) {
  struct Case {
    std::string surface;
    int diffuse, specular, shininess, transparency, reflexivity, smooth, faceRed;
  } cases[] = {
      {level("DIFF", 128), 127, 0, 0, 0, 0, 0, 255},
      {"", 0, 0, 0, 0, 0, 0, 255},
      {sub("COLR", std::string("\x10\x20\x30\x00", 4)), 0, 0, 0, 0, 0, 0, 16},
      {level("DIFF", 512) + level("SPEC", 256), 255, 255, 0, 0, 0, 0, 255},
      {level("SPEC", 128), 0, 127, 0, 0, 0, 0, 255},
      {level("DIFF", -50), 0, 0, 0, 0, 0, 0, 255},
      {level("TRAN", 256) + level("REFL", 128), 0, 0, 0, 255, 128, 0, 255},
      {level("TRAN", 128), 0, 0, 0, 128, 0, 0, 255},
      {level("GLOS", 64) + level("FLAG", 4), 0, 0, 16, 0, 0, 1, 255},
      {sub("DIFF", be16(128) + "xx") + sub("ZZZZ", "abc") + std::string(1, '\0') + level("FLAG", 3), 127, 0, 0, 0, 0, 0,
       255},
  };
  for (const Case &c : cases) {
    int result = 0;
    obj3dDef *mesh = readBytes(cube(c.surface), &result);
    ASSERT_EQ(result, 1);
    const rawMaterialDef *m = mesh->faces[0].material;
    EXPECT_EQ(m->diffuseColor[1], c.diffuse);
    EXPECT_EQ(m->specularColor[1], c.specular);
    EXPECT_EQ(m->shininess, c.shininess);
    EXPECT_EQ(m->transparency, c.transparency);
    EXPECT_EQ(m->reflexivity, c.reflexivity);
    EXPECT_EQ(m->smoothGroup, c.smooth);
    EXPECT_EQ(mesh->faces[0].red, c.faceRed);
    xchgFreeMesh(mesh);
  }
}

// A second SURF chunk after the cube's own (COLR 200 100 50): one naming a
// surface SRFS did not list is skipped whole; one cut short or without a
// terminated name refuses the file; colours need three bytes and tags all
// four characters.
TEST_F(LwoFile, SurfaceChunksOfOtherSurfacesCutShortOrWithNearTags) {
  const std::string colour = sub("COLR", std::string("\xC8\x64\x32\x00", 4));
  struct Case {
    std::string surf;
    // faceRed and diffuse count just where result is 1. The diffuse value is the green byte, so
    // DIFF 128 on the cube's green of 100 gives 50, and rows without a DIFF expect 0.
    int result, faceRed, diffuse;
  } cases[] = {
      {chunk("SURF", name("Other") + sub("COLR", std::string("\x01\x02\x03\x00", 4))), 1, 200, 0},
      {chunk("SURF", name("Default") + "DIFF" + be16(4) + be16(128)), 0, 0, 0},  // 2 of 4 bytes
      {chunk("SURF", name("Default") + "DIFF"), 0, 0, 0},                        // no length
      {chunk("SURF", name("Default") + sub("FLAG", "")), 1, 200, 0},             // 6 bytes, empty
      {chunk("SURF", "Default"), 0, 0, 0},                                       // no terminator
      {chunk("SURF", name("Default") + sub("COLR", "\x01\x02\x03") + std::string(1, '\0')), 1, 1, 0},
      {chunk("SURF", name("Default") + sub("COLR", "\x01\x02")), 1, 200, 0},
      {chunk("SURF", name("Default") + sub("COLX", std::string("\x01\x02\x03\x00", 4))), 1, 200, 0},
      {chunk("SURF", name("Default") + sub("DIFX", be16(128))), 1, 200, 0},
      {chunk("SURF", name("Default") + level("DIFF", 128)), 1, 200, 50},  // half the green
  };
  for (const Case &c : cases) {
    std::string bytes = cube(colour) + c.surf;
    // The extra chunk was appended behind the finished form, so the length at byte 4 must grow to
    // take it in. It excludes the tag and the length field themselves, hence the 8.
    bytes.replace(4, 4, be32((uint32_t)(bytes.size() - 8)));  // the form's length
    // Neither valid result, so a reader that left it unset would fail the comparison.
    int result = -1;
    obj3dDef *mesh = readBytes(bytes, &result);
    EXPECT_EQ(result, c.result) << testing::PrintToString(c.surf);
    if (result == 1 && mesh->nbFaces > 0) {
      EXPECT_EQ(mesh->faces[0].red, c.faceRed) << testing::PrintToString(c.surf);
      EXPECT_EQ(mesh->faces[0].material->diffuseColor[1], c.diffuse) << testing::PrintToString(c.surf);
    }
    if (result == 1)
      xchgFreeMesh(mesh);
    else
      freeObj3d(mesh);
  }
}

TEST_F(LwoFile, NamesArePaddedLargeIndicesStayPositiveAndDetailPolygonsAreDropped) {
  // Index 39999 does not fit a signed 16-bit number, where it would read as -25537, and 40000 is
  // the first index past the end. The last point gets its own coordinates to show that it was
  // reached.
  std::vector<std::vector<float>> p(40000, std::vector<float>{0, 0, 0});
  p[39999] = {1, 2, 3};
  // "ab" + terminator is odd and padded; "abc" and "a" + terminator are even.
  const std::string srfs = chunk("SRFS", name("ab") + name("abc") + name("a"));
  // Four of these polygons become faces. The one with surface -1 is kept under surface 1, and the
  // count of 2 after it makes the next two polygons details, which are dropped. The corner 40000
  // and the polygon without corners are dropped too, while the unknown surfaces 7 and 0 do not
  // cost a polygon its face.
  const std::string pols = chunk("POLS", polygon({39999, 0, 1}, 2) + polygon({0, 1, 2}, -1) + be16(2) +
                                             polygon({3, 4, 5}, 1) + polygon({6, 7, 8}, 1) + polygon({2, 1, 0}, 7) +
                                             polygon({0, 1, 40000}, 1) + polygon({}, 1) + polygon({2, 1, 0}, 0));
  const std::string surf = chunk("SURF", name("abc") + sub("COLR", std::string("\x01\x02\x03\x00", 4)));
  int result = 0;
  obj3dDef *mesh = readBytes(form("LWOB", points(p) + srfs + pols + surf), &result);
  ASSERT_EQ(result, 1);
  MeshShape s = shapeOf(mesh);
  EXPECT_EQ(s.faces, (std::vector<std::vector<int>>{{39999, 0, 1}, {0, 1, 2}, {2, 1, 0}, {2, 1, 0}}));
  EXPECT_EQ(s.points[39999], (std::vector<float>{1, 2, 3}));
  // Surface numbers count from 1 in SRFS order, so 2 is "abc", the one surface given a colour
  // here.
  EXPECT_EQ(mesh->faces[0].red, 1);
  EXPECT_STREQ(mesh->faces[0].material->name, "abc");
  EXPECT_STREQ(mesh->faces[1].material->name, "ab");
  // Surface numbers 7 and 0 name no surface: white and the default.
  EXPECT_EQ(mesh->faces[2].red, 255);
  EXPECT_EQ(mesh->faces[3].material, &defaultMat);
  xchgFreeMesh(mesh);
}

TEST_F(LwoFile, OtherFormsAreRefused) {
  // In turn: another form type, another container tag around LWOB, a tag with nothing after it,
  // and no bytes at all.
  for (const std::string &bytes : {form("LWO2", points({{0, 0, 0}})), std::string("RIFF") + be32(4) + "LWOB",
                                   std::string("FORM"), std::string()}) {
    int result = -1;
    obj3dDef *mesh = readBytes(bytes, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(mesh->nbPoints, 0);
    freeObj3d(mesh);
  }
}

TEST_F(LwoFile, TruncatedAndBumpedFilesAreRefusedOrReadSafely) {
  // Small, yet it holds a plain polygon, a negative surface with one detail polygon, and two
  // surface attributes, so cuts and altered fields land inside each of these structures.
  const std::string bytes =
      form("LWOB", points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}) + chunk("SRFS", name("s")) +
                       chunk("POLS", polygon({0, 1, 2}, 1) + polygon({0, 1, 2}, -1) + be16(1) + polygon({2, 1, 0}, 1)) +
                       chunk("SURF", name("s") + level("DIFF", 200) + sub("COLR", "abcd")));
  // Either outcome is accepted for a damaged file, but a mesh that was read must have its corner
  // indices below nbPoints, and a refused one must hold no faces, even if polygons came before the
  // damage. The lambda returns nothing, as ASSERT_LT requires.
  auto check = [](const std::string &b) {
    int result = -1;
    obj3dDef *mesh = readBytes(b, &result);
    if (result == 1) {
      for (int f = 0; f < mesh->nbFaces; f++)
        for (int k = 0; k < mesh->faces[f].nbPoints; k++) ASSERT_LT(mesh->faces[f].points[k], mesh->nbPoints);
      xchgFreeMesh(mesh);
    } else {
      EXPECT_EQ(mesh->nbFaces, 0);
      freeObj3d(mesh);
    }
  };
  forEveryPrefix(bytes, check);
  // Every 16-bit and 32-bit field set to its largest and to small values.
  for (size_t at = 4; at + 2 <= bytes.size(); at++)
    for (unsigned value : {0u, 1u, 0x7FFFu, 0xFFFFu}) {
      std::string bumped = bytes;
      // Starting at 4 keeps the FORM tag, without which the reader would refuse at once. Moving
      // one byte at a time reaches fields at any alignment and also overwrites tags and halves of
      // neighbouring fields. As a surface number 0xFFFF is negative, so the bytes after it are
      // then read as a detail count.
      bumped.replace(at, 2, be16(value));
      check(bumped);
    }
  for (size_t at = 4; at + 4 <= bytes.size(); at++)
    for (uint32_t value : {0u, 3u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
      std::string bumped = bytes;
      // The two largest values would overflow 32-bit arithmetic if a chunk length were added to an
      // offset unchecked; 3 is an odd length, which brings in the pad byte.
      bumped.replace(at, 4, be32(value));
      check(bumped);
    }
}

}  // namespace
