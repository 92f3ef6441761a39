// The "Config." window in the real program on the port layer, headless,
// from an installation folder whose "modeler.rc" lacks "startNbViews" and
// "ribCommand": a colour picked and then Cancel (the colour stays, the file
// is not rewritten); then typed values clamped on Ok, a renderer command
// with a second conversion refused, the window size saved, and the file
// rewritten; a file that cannot be rewritten reported. An independent
// Python reader of the two files checks that exactly the intended settings
// changed, that none was added and that every other line kept its place.
// Pictures are left beside the test.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <set>
#include <string>

#include <Keymap.h>
#include <TestKit.h>

#include "3deddraw.h"
#include "cfgwin3d.h"
#include "color.h"
#include "edit3d.h"
#include "livetest.h"
#include "programtest.h"
#include "peer.h"
#include "sourcetree.h"
#include "win3d.h"
#include "zkbe_main.h"

namespace {

using programtest::chooseMenu;
using programtest::click;
using programtest::idle;
using programtest::pt;

// Options > "Cfg ..." (its third item).
void openConfig(BWindow *w) { chooseMenu(w, &win3d.optionsMenu, 2); }

// The window's tabs: "Current", "Start", "Colors", "General", "Command".
BPoint tab(int index) {
  const char *titles[] = {"Current", "Start", "Colors", "General", "Command"};
  int a = 5 + 2;
  for (int i = 0; i < index; i++) a += (int)strlen(titles[i]) * charWidth + 6 + 2;
  return pt(a + ((int)strlen(titles[index]) * charWidth + 6) / 2, 5 + 3 + (lineHeight + 5) / 2);
}

// A point of a page at (x, y) of the page.
BPoint onPage(int x, int y) { return pt(5 + x, 5 + lineHeight + 7 + y); }

// Replaces the text of the input at (x, y) of the page, width wide.
void retype(BWindow *w, int x, int y, int width, const char *text) {
  click(w, onPage(x + width - 4, y + 10));
  for (int i = 0; i < 30; i++) test_kit::TypeKey(w, server::kRawBackspace);
  test_kit::TypeText(w, text);
  idle();
}

// The number of colours the window shows inside an object's box: one
// colour is an area filled and left undrawn.
int coloursIn(BWindow *w, const grObjDef &o) {
  test_kit::Capture c;
  if (!test_kit::ReadPixels(w, &c)) return 0;
  std::set<uint32> seen;
  for (int y = o.y; y < o.y + o.height && y < c.height; y++)
    for (int x = o.x; x < o.x + o.width && x < c.width; x++) seen.insert(c.At(x, y));
  return (int)seen.size();
}

std::string replaced(std::string text, const std::string &from, const std::string &to) {
  size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

}  // namespace

TEST(ConfigWindow, ColourKeptAfterCancelThenClampedValuesWrittenIntoExistingKeysOnly) {
  REQUIRE_TOOL("python3", "python3");
  std::string rc = programtest::shippedSettings();
  rc = replaced(rc, "startNbViews s= 4\n", "");
  rc = replaced(rc, "ribCommand s= rendrib %s\n", "");
  rc = replaced(rc, "startIconSize s= 32", "startIconSize s= 24");
  programtest::ProgramRun run(rc, false);
  testsupport::TempDir &install = run.install, &work = run.work;
  ASSERT_TRUE(testsupport::writeFile(work.file("before.rc"), rc));
  BWindow *w = run.window;
  ASSERT_NE(w, nullptr);
  idle();

  // A colour picked, then Cancel: in use and in the table, not in the file.
  openConfig(w);
  BWindow *config = livetest::dialog("Config.");
  ASSERT_NE(config, nullptr);
  livetest::savePicture(config, "config_current.png");
  click(config, tab(2));
  livetest::savePicture(config, "config_colors.png");
  click(config, onPage(140, 42));  // "Not Selected" front colour
  BWindow *colour = livetest::dialog("Select a Color");
  ASSERT_NE(colour, nullptr);
  click(colour, pt(150 + 12 * 7 + 5, 20 + 6 * 2 + 3));  // 0x333366
  click(colour, pt(50, 200));                           // Ok
  config = livetest::dialog("Config.");
  click(config, pt(125, 290));  // Cancel
  EXPECT_EQ(colorToRgb((unsigned char)unselectedColor) & 0xFFFFFF, 0x333366);
  EXPECT_EQ(testsupport::readFile(install.file("rc/modeler.rc")), rc);

  // The main window made 800 x 600; typed values: icon size 40, selection box 0, start x step -0.5, start
  // spline resolution 1, a pov command with a second conversion (refused),
  // then a sound one.
  test_kit::Resize(w, 799, 599);  // the right and bottom edges: 800 x 600 pixels
  idle();
  openConfig(w);
  config = livetest::dialog("Config.");
  ASSERT_NE(config, nullptr);
  click(config, onPage(20, 170));  // "Show Bounding Spheres"
  click(config, tab(3));
  retype(config, 150, 40, 80, "40");
  retype(config, 170, 90, 80, "0");
  livetest::savePicture(config, "config_general.png");
  click(config, tab(1));
  // "Save window size": 798 x 598 into the table, the size that opens a
  // window of 800 x 600 pixels again (opening adds a pixel on each side)
  click(config, onPage(70, 50));
  retype(config, 150, 35, 80, "-0.5");
  retype(config, 10, 112, 70, "1");
  livetest::savePicture(config, "config_start.png");
  click(config, tab(4));
  retype(config, 150, 18, 200, "povray +I%s %d");
  livetest::savePicture(config, "config_command.png");
  click(config, pt(45, 290));  // Ok: refused
  BWindow *warning = livetest::dialog("Configuration");
  ASSERT_NE(warning, nullptr);
  livetest::savePicture(warning, "config_command_refused.png");
  click(warning, pt(155, lineHeight + 30));
  config = livetest::dialog("Config.");
  retype(config, 150, 18, 200, "povray +I\\\"%s\\\"");  // the shipped command again
  click(config, pt(45, 290));                           // Ok
  idle();
  EXPECT_EQ(test_kit::FindWindow("Config.", 0), nullptr);
  EXPECT_EQ(edit3d.iconSize, 32);
  EXPECT_EQ(boxWidth, 1);
  for (grUserDef &view : win3d.views) EXPECT_EQ(ed3ddrawOf(&view)->showBoundingSpheres, 1);
  livetest::savePicture(w, "config_applied.png");
  // what was laid out again is drawn again, without a click or a resize
  EXPECT_GT(coloursIn(w, win3d.quickBar), 2) << "the quick bar is blank";
  EXPECT_GT(coloursIn(w, win3d.views[0]), 2) << "the first view is blank";
  EXPECT_GT(coloursIn(w, win3d.menuBar), 1) << "the menu bar is blank";

  // A settings file that cannot be rewritten is reported.
  char *rcFile = edit3d.rcFile;
  std::string missing = work.file("gone/modeler.rc");
  edit3d.rcFile = (char *)missing.c_str();
  openConfig(w);
  config = livetest::dialog("Config.");
  ASSERT_NE(config, nullptr);
  click(config, pt(45, 290));  // Ok
  warning = livetest::dialog("Configuration");
  ASSERT_NE(warning, nullptr);
  livetest::savePicture(warning, "config_not_saved.png");
  click(warning, pt(155, lineHeight + 30));
  edit3d.rcFile = rcFile;

  chooseMenu(w, &win3d.fileMenu, 11);  // File > Quit
  ASSERT_EQ(run.program.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(run.program.get(), 0);

  std::string settings = testsupport::readFile(install.file("rc/modeler.rc"));
  std::string changes = testsupport::runOutput(
      testsupport::python3() + " " +
      testsupport::shellQuote(testsupport::sourcePath("modeller/app/tests/rcchanges.py")) + " " +
      testsupport::shellQuote(work.file("before.rc")) + " " + testsupport::shellQuote(install.file("rc/modeler.rc")));
  EXPECT_EQ(changes,
            "changed selBoxSize\n"
            "changed startIconSize\n"
            "changed startSplineRes\n"
            "changed startWindowHeight\n"
            "changed startWindowWidth\n"
            "changed startXGridStep\n"
            "changed unselectedColor\n");
  for (const char *line : {"startIconSize s= 32\n", "startSplineRes s= 3\n", "selBoxSize s= 1\n",
                           "startXGridStep s= 0.5\n", "startWindowWidth s= 798\n", "startWindowHeight s= 598\n",
                           "unselectedColor s= 0x333366\n", "povCommand s= povray +I\\\"%s\\\"\n"})
    EXPECT_NE(settings.find(line), std::string::npos) << line;
}

TEST(ConfigWindow, IconSizesAreHeldFrom16To32) {
  const struct {
    const char *text;
    int size;
  } cases[] = {{"40", 32}, {"33", 32}, {"32", 32}, {"31", 31}, {"24", 24},  {"17", 17},
               {"16", 16}, {"15", 16}, {"10", 16}, {"-5", 16}, {"abc", 16}, {"", 16}};
  for (const auto &c : cases) EXPECT_EQ(cfgIconSize(c.text), c.size) << c.text;
}

TEST(ConfigWindow, RendererCommandsHoldOneSceneFileAndNothingElse) {
  const struct {
    const char *text;
    int valid;
  } cases[] = {{"povray +I%s", 1}, {"povray +I\\\"%s\\\"", 1}, {"", 1},          {"rendrib %s -d 8", 1},
               {"povray", 0},      {"povray %s %s", 0},        {"povray %d", 0}, {"povray %s %n", 0},
               {"povray %%s", 0},  {"povray %s\nrm x", 0},     {"a %s\r", 0},    {"trailing %", 0}};
  for (const auto &c : cases) EXPECT_EQ(cfgRendererCommandValid(c.text), c.valid) << c.text;
}
