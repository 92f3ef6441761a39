// The suite's file-browser add-ons as the program itself loads them:
// Zubrant started on a virtual X server with the add-ons in its user
// add-on folder, each chosen from its "Add-Ons" menu as a person does,
// must open its window. The program loads an add-on with every symbol
// bound at once, so one the program does not export fails the load (and
// the menu item then does nothing). A screenshot of the menu is left
// beside the test program (zubrant_addons_menu.png).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "deadline.h"
#include "peer.h"
#include "tempdir.h"
#include "xdisplay.h"
#include "zubrant_screen.h"

namespace {

using testsupport::besideProgram;
using testsupport::run;
using testsupport::shellQuote;

// Every file-browser add-on the suite builds, with the title of the window
// it opens.
const struct {
  const char* name;
  const char* path;
  const char* window;
} kTrackerAddOns[] = {
    {"Dashlet", DASHLET, "^Run$"},
};

// The x, from the window's left, of the menu bar's rightmost dark pixel;
// -1 when there is none.
int RightmostTextOfTheMenuBar(const testsupport::VirtualDisplay& xvfb,
                              const testsupport::XWindow& main) {
  const std::string bar = std::to_string(main.width) + "x12+" + std::to_string(main.x) + "+" +
                          std::to_string(main.y + 2);
  const std::string last = testsupport::runOutput(
      xvfb.command("import -window root png:- | convert png:- -crop " + bar +
                   " +repage -colorspace gray -threshold 50% txt:- | grep '#000000'"
                   " | cut -d, -f1 | sort -n | tail -1"));
  return last.empty() ? -1 : std::stoi(last);
}

TEST(ZubrantAddOns, EveryAddOnOfTheSuiteOpensFromTheProgramsOwnMenu) {
  REQUIRE_TOOL("Xvfb", "xvfb");
  REQUIRE_TOOL("xdotool", "xdotool");
  REQUIRE_TOOL("import", "imagemagick");
  for (const auto& addOn : kTrackerAddOns) {
    SCOPED_TRACE(addOn.name);
    testsupport::TempDir tmp;
    const std::string home = tmp.file("home"), data = tmp.file("data");
    const std::string folder = data + "/suite/add-ons/Tracker";
    ASSERT_EQ(run("mkdir -p " + shellQuote(home) + " " + shellQuote(folder) + " && touch " +
                  shellQuote(home + "/file") + " && ln -s " + shellQuote(addOn.path) + " " +
                  shellQuote(folder + "/" + addOn.name)),
              0);
    testsupport::VirtualDisplay xvfb;
    std::string error;
    ASSERT_TRUE(xvfb.start(tmp.path(), &error)) << error;
    testsupport::Child program;
    ASSERT_TRUE(
        testsupport::spawn(&program, {ZUBRANT, home},
                           {"DISPLAY=" + xvfb.name(), "SUITE_BACKEND=sdl", "HOME=" + home,
                            "XDG_CONFIG_HOME=" + tmp.file("config"), "XDG_DATA_HOME=" + data},
                           tmp.path(), tmp.file("zubrant.log")));
    testsupport::XWindow main, menu, opened;
    ASSERT_TRUE(xvfb.findWindow(zubranttest::kMainWindow, 30, &main)) << "no main window";
    auto click = [&](int x, int y) {
      run(xvfb.command("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) +
                       " click 1"));
    };
    // "Add-Ons", the menu bar's last title, ends at the bar's rightmost
    // dark pixel once the bar is drawn (dark to its end before); it is
    // clicked until its menu opens (a click may come before the window
    // listens).
    // A file of the first pane is selected first (Down from "..", again
    // with each try; the last row is a file): an add-on runs on the
    // selection.
    int right = -1;
    ASSERT_TRUE(testsupport::waitUntil(60,
                                       [&] {
                                         if (xvfb.findWindow("^Add-Ons$", 0, &menu)) return true;
                                         right = RightmostTextOfTheMenuBar(xvfb, main);
                                         if (right < 20 || right > main.width - 20)
                                           return xvfb.findWindow(
                                               "^Add-Ons$", 1, &menu);  // a second for the drawing
                                         run(xvfb.command("xdotool key Down"));
                                         click(main.x + right - 12, main.y + 8);
                                         return xvfb.findWindow("^Add-Ons$", 3, &menu);
                                       }))
        << "clicked the menu bar for 60 s; the Add-Ons menu did not open at " << right
        << " in a window at " << main.x << "," << main.y << " of width " << main.width;
    run(xvfb.command("import -window root " +
                     shellQuote(besideProgram("zubrant_addons_menu.png"))));
    click(menu.x + 20, menu.y + 8);
    EXPECT_TRUE(xvfb.findWindow(addOn.window, 20, &opened))
        << "choosing " << addOn.name << " opened no window; the program said:\n"
        << testsupport::readFile(tmp.file("zubrant.log"));
  }
}

}  // namespace
