// The palette editors through the real port layer, headless: presets and the Level dialog under injected input, ".pal"
// and ".mpal" files saved and loaded through the file selector, refused files leaving the edit alone, and the ramp's
// pixels.
#include <gtest/gtest.h>
#include <unistd.h>

#include <Keymap.h>
#include <TestKit.h>
#include <Window.h>

#include <string>

#include "livetest.h"
#include "paledit.h"
#include "porttest.h"
#include "tempdir.h"
#include "zkbe_main.h"

using namespace livetest;
using testsupport::TempDir;

namespace {

std::string cwd() {
  char buffer[8192];
  return getcwd(buffer, sizeof buffer) ? buffer : "";
}

// The folder the test started in, given back at the end (the file selector
// leaves the process in the folder it ended in).
struct KeepCwd {
  std::string start = cwd();
  ~KeepCwd() { EXPECT_EQ(chdir(start.c_str()), 0); }
};

std::string be32(uint32_t v) { return std::string{(char)(v >> 24), (char)(v >> 16), (char)(v >> 8), (char)v}; }

// A "palobj  " chunk of (colour, position) pairs; an "mpalobj " chunk of
// (level, position) pairs.
std::string palChunk(std::initializer_list<std::pair<uint32_t, uint32_t>> refs) {
  std::string payload = be32((uint32_t)refs.size());
  for (auto r : refs) payload += be32(r.first) + be32(r.second);
  return "palobj  " + be32((uint32_t)payload.size()) + payload;
}
std::string mpalChunk(std::initializer_list<std::pair<int, int>> refs) {
  std::string payload = be32((uint32_t)refs.size());
  for (auto r : refs) payload += std::string{(char)r.first, (char)r.second};
  return "mpalobj " + be32((uint32_t)payload.size()) + payload;
}

void click(BWindow *w, int x, int y) {
  clickAt(w, BPoint(x, y));
  EXPECT_TRUE(test_kit::WaitUntilIdle());
}

// In the file selector (350 wide): the file list's row, the name field's
// end, Ok.
const BPoint okButton(320, 35), nameEnd(260, 32);
BPoint fileRow(int row) { return BPoint(192, 128 + row * lineHeight + lineHeight / 2); }

// Saves under the name typed into the "Save..." selector.
void saveAs(BWindow *editor, const char *name) {
  click(editor, 210, 245);
  BWindow *w = dialog("Save...");
  if (!w) return;
  click(w, nameEnd.x, nameEnd.y);
  for (int i = 0; i < 30; i++) test_kit::TypeKey(w, server::kRawBackspace);
  test_kit::TypeText(w, name);
  click(w, okButton.x, okButton.y);
}

// Loads the file of that row of the "Load..." selector: the first file is
// proposed when it opens, so one click accepts it; any other takes a click
// to propose it and a second to accept it.
void loadRow(BWindow *editor, int row) {
  click(editor, 310, 245);
  BWindow *w = dialog("Load...");
  if (!w) return;
  if (row > 0) click(w, fileRow(row).x, fileRow(row).y);
  click(w, fileRow(row).x, fileRow(row).y);
}

// The ramp's entry j (two columns per entry, from (8, 13)).
uint32 rampAt(const test_kit::Capture &shot, int j) { return at(shot, 8 + 2 * j, 20); }

}  // namespace

TEST(PaletteLive, ColourEditorSavesALoadsAndRefusesPalFiles) {
  KeepCwd keep;
  TempDir dir;
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  // Made once the port has started the allocator.
  paletteObjDef *palette = nullptr;
  test_kit::Capture grey, red, afterBad, loaded;
  porttest::runPort(
      [&] {
        palette = newPaletteObj();
        paletteEdit(palette);
      },
      [&] {
        BWindow *w = dialog("Palette Edit");
        if (!w) return;
        grey = shown(w);
        click(w, 245, 200);  // the red preset
        red = shown(w);
        saveAs(w, "red.pal");
        // Files to load: a valid three-colour one and one whose
        // positions do not increase.
        testsupport::writeFile(dir.file("bad.pal"), palChunk({{0x00FF00, 200}, {0x0000FF, 100}}));
        testsupport::writeFile(dir.file("good.pal"), palChunk({{0x0000FF, 0}, {0x00FF00, 100}, {0xFF0000, 255}}));
        w = dialog("Palette Edit");
        loadRow(w, 0);  // bad.pal
        w = dialog("Palette Edit");
        afterBad = shown(w);
        loadRow(w, 1);  // good.pal
        w = dialog("Palette Edit");
        loaded = shown(w);
        savePicture(w, "palette_edit.png");
        click(w, 40, 245);  // Ok
      });
  EXPECT_EQ(testsupport::readFile(dir.file("red.pal")), palChunk({{0x000000, 0}, {0xFF0000, 255}}));
  ASSERT_TRUE(palette);
  ASSERT_EQ(palette->count, 3);
  EXPECT_EQ(palette->colors[1].color, 0x00FF00);
  EXPECT_EQ(palette->colors[1].position, 100);
  ASSERT_GE(grey.width, 528);
  EXPECT_EQ(rampAt(grey, 128), 0x808080u);
  EXPECT_EQ(rampAt(red, 128), 0x800000u);
  EXPECT_EQ(rampAt(afterBad, 128), 0x800000u);
  EXPECT_EQ(rampAt(loaded, 100), 0x00FF00u);
  EXPECT_EQ(rampAt(loaded, 0), 0x0000FFu);
  // A box per reference with its colour: the middle one at x 249.
  EXPECT_EQ(at(loaded, 249 + 15, 82), 0x00FF00u);
  freePaletteObj(palette);
}

TEST(PaletteLive, MonochromeEditorTakesALevelAndSavesAndLoadsMpalFiles) {
  KeepCwd keep;
  TempDir dir;
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  mPaletteObjDef *palette = nullptr;
  test_kit::Capture inverted, levelled;
  porttest::runPort(
      [&] {
        palette = newMPaletteObj();
        mPaletteEdit(palette);
      },
      [&] {
        BWindow *w = dialog("Palette Edit");
        if (!w) return;
        click(w, 417, 175);  // ngraypal: 255 down to 0
        inverted = shown(w);
        saveAs(w, "inverse.mpal");
        testsupport::writeFile(dir.file("bad.mpal"), mpalChunk({{9, 0}}));
        // The first box, already selected: the Level dialog.
        w = dialog("Palette Edit");
        click(w, 8 + 15, 82);
        BWindow *level = dialog("Level");
        if (!level) return;
        click(level, 130, 21);  // the end of the field
        for (int i = 0; i < 3; i++) test_kit::TypeKey(level, server::kRawBackspace);
        test_kit::TypeText(level, "64");
        click(level, 45, 80);  // Ok
        w = dialog("Palette Edit");
        levelled = shown(w);
        loadRow(w, 0);  // bad.mpal: one reference only
        w = dialog("Palette Edit");
        click(w, 40, 245);  // Ok
      });
  EXPECT_EQ(testsupport::readFile(dir.file("inverse.mpal")), mpalChunk({{255, 0}, {0, 255}}));
  ASSERT_TRUE(palette);
  ASSERT_EQ(palette->count, 2);
  EXPECT_EQ(palette->levels[0].level, 64);
  EXPECT_EQ(palette->levels[1].level, 0);
  EXPECT_EQ(rampAt(inverted, 128), 0x7F7F7Fu);
  EXPECT_EQ(rampAt(levelled, 0), 0x404040u);
  freeMPaletteObj(palette);
}
