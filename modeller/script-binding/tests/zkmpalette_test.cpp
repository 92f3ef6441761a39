// The script libraries of palettes and generated-texture functions, seen
// from scripts: references added and removed inside the fixed ends, the
// interpolated colour, levels cut to a byte, noise that repeats, and
// hostile scripts (freeing twice, using a freed palette or a reference of
// one, freeing a palette of the wrong kind) getting neutral results.
#include <gtest/gtest.h>

#include "zkmbindtest.h"
#include "zkmtexlib.h"

namespace {

const char *kPalettes = R"(
vardef zkmPalette p;
vardef zkmMonoPalette mp;
funcdef void make(void) {
  p = zkmPaletteNew(intToRgbColor(16711680), intToRgbColor(255));
  mp = zkmMonoPaletteNew(0, 255);
}
funcdef int count(void) {
  vardef zkmPaletteColorIterator it;
  it = zkmPaletteGetColors(p);
  return zkmPaletteColorIteratorGetNumElems(it);
}
funcdef int colorAt(int n) {
  vardef zkmPaletteColorIterator it;
  it = zkmPaletteGetColors(p);
  return rgbColorToInt(zkmPaletteColorGetColor(zkmPaletteColorIteratorNthElem(it, n)));
}
funcdef int positionAt(int n) {
  vardef zkmPaletteColorIterator it;
  it = zkmPaletteGetColors(p);
  return zkmPaletteColorGetPosition(zkmPaletteColorIteratorNthElem(it, n));
}
funcdef void setPosition(int n, int pos) {
  vardef zkmPaletteColorIterator it;
  it = zkmPaletteGetColors(p);
  zkmPaletteColorSetPosition(zkmPaletteColorIteratorNthElem(it, n), pos);
}
funcdef void add(int pos) { zkmPaletteAddColor(p, intToRgbColor(65280), pos); }
funcdef void del(int n) { zkmPaletteDelColor(p, n); }
funcdef int half(void) { return rgbColorToInt(zkmPaletteGetColor(p, 127.5)); }
funcdef int level(int value) {
  vardef zkmPaletteLevelIterator it;
  it = zkmPaletteGetLevels(mp);
  zkmPaletteLevelSetLevel(zkmPaletteLevelIteratorNthElem(it, 0), value);
  return zkmPaletteLevelGetLevel(zkmPaletteLevelIteratorNthElem(it, 0));
}
funcdef int keptReference(void) {
  vardef zkmPaletteColorIterator it;
  vardef zkmPaletteColor c;
  it = zkmPaletteGetColors(p);
  c = zkmPaletteColorIteratorNthElem(it, 0);
  zkmPaletteFree(p);
  zkmPaletteFree(p);
  zkmPaletteColorSetColor(c, intToRgbColor(1));
  add(100);
  return rgbColorToInt(zkmPaletteColorGetColor(c)) + zkmPaletteColorIteratorGetNumElems(it) + count();
}
funcdef int sameNoise(void) {
  vardef point3d at;
  vardef float a, b;
  at = point3dNew();
  point3dSetX(at, 0.3); point3dSetY(at, 1.7); point3dSetZ(at, -0.4);
  a = zkmPerlinTurbulence(at, 8.0);
  b = zkmPerlinTurbulence(at, 8.0);
  if (a == b && zkmPerlinNoise(at) != 0.0) return 1;
  return 0;
}
)";

TEST(PaletteScripts, ReferencesChangeOnlyInsideTheFixedEnds) {
  Script s(kPalettes);
  ASSERT_EQ(s.compiled, 1) << s.messages;
  s.call("make");
  EXPECT_EQ(s.call("count"), 2);
  EXPECT_EQ(s.call("colorAt", {0}), 0xFF0000);
  EXPECT_EQ(s.call("positionAt", {1}), 255);
  int half = s.call("half");
  EXPECT_NEAR(half >> 16 & 255, 128, 2);
  EXPECT_NEAR(half & 255, 127, 2);
  struct Step {
    const char *what, *function;
    uint32_t argument;
    int count;
  } steps[] = {
      {"adding at 0 changes nothing", "add", 0, 2},       {"adding at 255 changes nothing", "add", 255, 2},
      {"adding at 128 inserts between", "add", 128, 3},   {"removing the first changes nothing", "del", 0, 3},
      {"removing the last changes nothing", "del", 2, 3},
  };
  for (const Step &step : steps) {
    SCOPED_TRACE(step.what);
    s.call(step.function, {step.argument});
    EXPECT_EQ(s.call("count"), step.count);
  }
  EXPECT_EQ(s.call("colorAt", {1}), 0x00FF00);
  EXPECT_EQ(s.call("positionAt", {1}), 128);
  s.call("setPosition", {0, 40});
  EXPECT_EQ(s.call("positionAt", {0}), 0) << "the first reference keeps position 0";
  s.call("setPosition", {1, 250});
  EXPECT_EQ(s.call("positionAt", {1}), 250) << "a middle one moves, not re-sorted";
  s.call("del", {1});
  EXPECT_EQ(s.call("count"), 2);
  EXPECT_EQ(s.call("level", {300}), 44) << "the low 8 bits";
  EXPECT_EQ(s.call("sameNoise"), 1);
  EXPECT_EQ(s.errors, "");
}

TEST(PaletteScripts, AFreedPaletteAndItsReferencesGiveNeutralResults) {
  Script s(kPalettes);
  ASSERT_EQ(s.compiled, 1) << s.messages;
  s.call("make");
  EXPECT_EQ(s.call("keptReference"), 0) << "stale reference, stale iterator and stale palette all give 0";
  // only palettes made by the two constructors can be freed, each by its own kind
  uint32_t mono = zkmMonoPaletteNewFrom(s.m, NULL);
  Script other("funcdef void freeIt(zkmPalette p) { zkmPaletteFree(p); }");
  ASSERT_EQ(other.compiled, 1) << other.messages;
  EXPECT_NE(zkmMonoPalette(s.m, mono), nullptr);
  other.call("freeIt", {mono});
  EXPECT_NE(zkmMonoPalette(s.m, mono), nullptr) << "a handle of another machine frees nothing";
  EXPECT_EQ(zkmPalette(s.m, mono), nullptr) << "a mono palette is no colour palette";
}

TEST(PaletteScripts, APaletteAskedOfAFullHeapIsRefusedWithHandleZero) {
  Script s(kPalettes);
  ASSERT_EQ(s.compiled, 1) << s.messages;
  s.m->cpu.heapLimit = s.m->cpu.heap.bytes + 4;  // less than any palette record
  EXPECT_EQ(zkmPaletteNewFrom(s.m, NULL), 0u);
  EXPECT_EQ(zkmMonoPaletteNewFrom(s.m, NULL), 0u);
  s.call("make");
  EXPECT_EQ(s.call("count"), 0) << "the script goes on with no palette";
}

}  // namespace
