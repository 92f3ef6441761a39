// The script libraries of palettes and generated-texture functions, seen
// from scripts: references added and removed inside the fixed ends, the
// interpolated colour, levels cut to a byte, noise that repeats, and
// hostile scripts (freeing twice, using a freed palette or a reference of
// one, freeing a palette of the wrong kind) getting neutral results.
#include <gtest/gtest.h>

#include <vector>

#include "zkmbindtest.h"
#include "zkmtexlib.h"

namespace {

// A script that wraps the palette and noise functions so that C++ can call them one at a time,
// followed by the tests that do so. The script keeps a colour palette and a mono palette in
// globals filled by its make function, which therefore has to run first; the other functions fetch
// a fresh iterator from them when they need a reference. The tests pass plain integers in, read
// results back as words, and look at the native record where the script functions do not show
// enough. Refused calls are expected to leave the palette unchanged instead of stopping the
// script.
const char *kPalettes = R"(
vardef zkmPalette p;
vardef zkmMonoPalette mp;
funcdef void make(void) {
  p = zkmPaletteNew(intToRgbColor(16711680), intToRgbColor(255));
  mp = zkmMonoPaletteNew(7, 300);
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
funcdef void addAt(int color, int pos) { zkmPaletteAddColor(p, intToRgbColor(color), pos); }
funcdef zkmPalette palette(void) { return p; }
funcdef zkmMonoPalette mono(void) { return mp; }
funcdef void paintAt(int n, int color) {
  vardef zkmPaletteColorIterator it;
  it = zkmPaletteGetColors(p);
  zkmPaletteColorSetColor(zkmPaletteColorIteratorNthElem(it, n), intToRgbColor(color));
}
funcdef int movedLevel(int pos) {
  vardef zkmPaletteLevelIterator it;
  zkmMonoPaletteAddLevel(mp, 9, 50);
  it = zkmPaletteGetLevels(mp);
  zkmPaletteLevelSetPosition(zkmPaletteLevelIteratorNthElem(it, 1), pos);
  zkmPaletteLevelSetPosition(zkmPaletteLevelIteratorNthElem(it, 0), pos);
  return zkmPaletteLevelGetPosition(zkmPaletteLevelIteratorNthElem(it, 1)) +
         1000 * zkmPaletteLevelGetPosition(zkmPaletteLevelIteratorNthElem(it, 0));
}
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
  vardef zkmPaletteLevelIterator levels;
  vardef zkmPaletteLevel l;
  it = zkmPaletteGetColors(p);
  c = zkmPaletteColorIteratorNthElem(it, 0);
  levels = zkmPaletteGetLevels(mp);
  l = zkmPaletteLevelIteratorNthElem(levels, 1);
  zkmPaletteFree(p);
  zkmPaletteFree(p);
  zkmMonoPaletteFree(mp);
  zkmPaletteColorSetColor(c, intToRgbColor(1));
  zkmPaletteLevelSetLevel(l, 1);
  zkmPaletteColorSetPosition(c, 5);
  zkmPaletteLevelSetPosition(l, 5);
  add(100);
  del(1);
  if (zkmPaletteLevelGetLevel(l) + zkmPaletteLevelGetPosition(l) + zkmMonoPaletteGetLevel(mp, 10.0) != 0) return -1;
  if (rgbColorToInt(zkmPaletteGetColor(p, 10.0)) != 0) return -2;
  return rgbColorToInt(zkmPaletteColorGetColor(c)) + zkmPaletteColorGetPosition(c) +
         zkmPaletteColorIteratorGetNumElems(it) + count();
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

// Works on one palette from start to end, so each expected list or count depends on the calls
// before it.
TEST(PaletteScripts, ReferencesChangeOnlyInsideTheFixedEnds) {
  Script s(kPalettes);
  ASSERT_EQ(s.compiled, 1) << s.messages;
  s.call("make");
  EXPECT_EQ(s.call("count"), 2);
  EXPECT_EQ(s.call("colorAt", {0}), 0xFF0000);
  EXPECT_EQ(s.call("positionAt", {1}), 255);
  // Position 127.5 is halfway from red to blue, so each of the two comes out near half of 255; the
  // margin of 2 allows for rounding.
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
  // The count carries over from step to step: only the insertion at 128 raises it, from 2 to 3,
  // and the removals of the ends leave it there.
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
  // Index 1 is now the only reference between the ends, so removing it leaves the two fixed ones.
  s.call("del", {1});
  EXPECT_EQ(s.call("count"), 2);

  // At the bounds: 1 and 254 are inside; a position already used goes after
  // the references there.
  s.call("addAt", {1, 1});
  // The colours 1 to 4 serve as labels that show the order. Added at 1, 254, 1 and 128, they end
  // up as 1, 3, 4, 2 between the ends: 3 shares position 1 with 1 and goes after it.
  s.call("addAt", {2, 254});
  s.call("addAt", {3, 1});
  s.call("addAt", {4, 128});
  // Reads the whole palette through the script, so the lists compared below are what a script
  // would see.
  auto colours = [&s] {
    std::vector<int> all;
    for (int n = 0, count = s.call("count"); n < count; n++) all.push_back(s.call("colorAt", {(uint32_t)n}));
    return all;
  };
  EXPECT_EQ(colours(), (std::vector<int>{0xFF0000, 1, 3, 4, 2, 0x0000FF}));
  // Index 4 starts at 254. The positions 256 and -1 are out of range and refused, while 255 is
  // accepted; from then on the reference counts as an end and the move to 100 is refused.
  // Positions 0 and 200 are taken as given by the references at 2 and 3.
  struct {
    uint32_t index;
    int position, stored;
  } moves[] = {{4, 256, 254}, {4, -1, 254}, {4, 255, 255}, {4, 100, 255}, {2, 0, 0}, {3, 200, 200}};
  for (const auto &move : moves) {
    // A negative position travels as an unsigned word and is an ordinary negative int again in the
    // script.
    s.call("setPosition", {move.index, (uint32_t)move.position});
    EXPECT_EQ(s.call("positionAt", {move.index}), move.stored) << move.index << " to " << move.position;
  }
  // Removing shifts the later references down; a selection at or above the
  // removed one follows it, one below stays.
  paletteObjDef *record = zkmPalette(s.m, (uint32_t)s.call("palette"));
  ASSERT_NE(record, nullptr);
  // The rows work on what the previous one left. Removing 2 with 2 selected moves the selection to
  // 1; removing 3 with 2 selected leaves it; removing 1 with 1 selected gives 0. In the last row
  // index 2 is the fixed end of three, so nothing goes.
  struct {
    uint32_t index;
    int selected, selectedAfter;
    std::vector<int> left;
  } removals[] = {{2, 2, 1, {0xFF0000, 1, 4, 2, 0x0000FF}},
                  {3, 2, 2, {0xFF0000, 1, 4, 0x0000FF}},
                  {1, 1, 0, {0xFF0000, 4, 0x0000FF}},
                  {2, 1, 1, {0xFF0000, 4, 0x0000FF}}};  // the last: nothing
  for (const auto &r : removals) {
    record->selected = r.selected;
    s.call("del", {r.index});
    EXPECT_EQ(colours(), r.left) << r.index;
    EXPECT_EQ(record->selected, r.selectedAfter) << r.index;
  }
  s.call("paintAt", {1, 0x123456});
  EXPECT_EQ(s.call("colorAt", {1}), 0x123456);
  // The result is the middle level's position plus 1000 times the first one's, so 60 means the
  // first is still at 0; had it moved too, the result would be 60060.
  EXPECT_EQ(s.call("movedLevel", {60}), 60) << "the middle level moves, the first stays at 0";
  // A palette holds 256 references at most.
  for (int n = 0; n < 260; n++) s.call("add", {128});
  // Three references and 260 more would make 263; the additions past 256 are dropped.
  EXPECT_EQ(s.call("count"), 256);
  const mPaletteObjDef *mono = zkmMonoPalette(s.m, (uint32_t)s.call("mono"));
  ASSERT_NE(mono, nullptr);
  EXPECT_EQ(mono->levels[0].level, 7);
  EXPECT_EQ(mono->levels[mono->count - 1].level, 44) << "the low 8 bits of 300";
  EXPECT_EQ(s.call("level", {300}), 44) << "the low 8 bits";
  EXPECT_EQ(s.call("sameNoise"), 1);
  // The refused additions, moves and removals above must not have raised a run-time error either.
  EXPECT_EQ(s.errors, "");
}

// The script takes a reference and an iterator from each palette, frees the colour palette twice
// and the mono one once, then goes on using all of them. It returns -1 or -2 to tell which check
// failed, and otherwise a sum that is 0 only if the remaining getters are neutral.
TEST(PaletteScripts, AFreedPaletteAndItsReferencesGiveNeutralResults) {
  Script s(kPalettes);
  ASSERT_EQ(s.compiled, 1) << s.messages;
  s.call("make");
  EXPECT_EQ(s.call("keptReference"), 0) << "stale reference, stale iterator and stale palette all give 0";
  // only palettes made by the two constructors can be freed, each by its own kind
  uint32_t mono = zkmMonoPaletteNewFrom(s.m, NULL);
  // A second machine with its own handles, given a word that names a mono palette on the first.
  Script other("funcdef void freeIt(zkmPalette p) { zkmPaletteFree(p); }");
  ASSERT_EQ(other.compiled, 1) << other.messages;
  EXPECT_NE(zkmMonoPalette(s.m, mono), nullptr);
  other.call("freeIt", {mono});
  EXPECT_NE(zkmMonoPalette(s.m, mono), nullptr) << "a handle of another machine frees nothing";
  // The kind is checked when a handle is resolved, so the same live handle gives a record as a
  // mono palette and null as a colour one.
  EXPECT_EQ(zkmPalette(s.m, mono), nullptr) << "a mono palette is no colour palette";
}

// Leaves the heap only 4 bytes of room after the compile, so that both constructors fail.
TEST(PaletteScripts, APaletteAskedOfAFullHeapIsRefusedWithHandleZero) {
  Script s(kPalettes);
  ASSERT_EQ(s.compiled, 1) << s.messages;
  s.m->cpu.heapLimit = s.m->cpu.heap.bytes + 4;  // less than any palette record
  EXPECT_EQ(zkmPaletteNewFrom(s.m, NULL), 0u);
  EXPECT_EQ(zkmMonoPaletteNewFrom(s.m, NULL), 0u);
  // Both globals now hold 0, and counting through the null palette and its iterator must give 0
  // instead of ending the run.
  s.call("make");
  EXPECT_EQ(s.call("count"), 0) << "the script goes on with no palette";
}

}  // namespace
