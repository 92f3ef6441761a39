// The modeller's icons on a real display: a headless run of Trelliant in
// this process adds a box and presses each of the eight toolbox tabs,
// opens the "Material Properties" window from the quick-button bar and the
// "Animation Control" window from the Animation menu; Trelliant started with
// the sdl backend on a virtual X server is driven with xdotool through the
// same clicks. At the end of each stage the display shows what the headless
// run showed (but for the letters, which the two backends smooth
// differently), icons included; a screenshot of each stage, and one of the
// quick-button bar, is left beside the test program
// (trelliant_icons_NN_<stage>.png) for people to look at.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "peer.h"
#include "pnm.h"
#include "programtest.h"
#include "tempdir.h"
#include "xdisplay.h"
#include "xwindows.h"

namespace {

using testsupport::runOutput;
using xwindows::Geometry;

// The tabs in the toolbox's order, named for their pictures.
const char *const tabNames[8] = {"vertex_tab", "edge_tab",      "face_tab",   "object_tab",
                                 "tools_tab",  "animation_tab", "camera_tab", "light_tab"};

// Presses tab n of the tool toolbox, as the steps record it.
void pressTab(BWindow *w, int n) {
  programtest::idle();
  int x[TOOLGRP_MAX_TOOLS], y[TOOLGRP_MAX_TOOLS];
  ASSERT_GT(toolGrpLayout(&win3d.toolBox, x, y), n);
  const toolGrpItemDef &tab = win3d.toolBox.tools[n];
  programtest::click(w, programtest::pt(x[n] + tab.width / 2, y[n] + tab.height / 2));
}

// Ok of a warning dialog showing only Ok, as the steps record it: the
// button is 70 wide in the middle, 19 above the bottom.
void okOfWarning(const char *title) {
  BWindow *ask = livetest::dialog(title);
  ASSERT_NE(ask, nullptr);
  int width = (int)ask->Bounds().Width() + 1;
  programtest::click(ask, programtest::pt(width / 2, (int)ask->Bounds().Height() - 19));
}

// The headless run: its recorded actions, and the quick-button bar's place
// in the main window.
bool headlessRun(std::vector<programtest::Action> *actions, Geometry *quickBar) {
  programtest::ProgramRun run(programtest::shippedSettings());
  if (!run.window) return false;
  BWindow *w = run.window;
  programtest::QuitOnFailure guard{w};
  programtest::Steps steps("trelliant_icons_headless");
  // Each step ends in a stage, so that the display has done it before the
  // next one begins.
  programtest::addBox(w);
  programtest::stage(w, "box");
  for (int n = 0; n < 8; n++) {
    pressTab(w, n);
    programtest::stage(w, tabNames[n]);
  }
  *quickBar = Geometry{win3d.quickBar.x, win3d.quickBar.y, win3d.quickBar.width, win3d.quickBar.height};

  // Materials from the quick-button bar (its fifteenth button), then Ok.
  int x[TOOLGRP_MAX_TOOLS], y[TOOLGRP_MAX_TOOLS];
  EXPECT_GT(toolGrpLayout(&win3d.quickBar, x, y), 14);
  const toolGrpItemDef &materials = win3d.quickBar.tools[14];
  EXPECT_STREQ(materials.tip, "Materials");
  programtest::click(w, programtest::pt(x[14] + materials.width / 2, y[14] + materials.height / 2));
  BWindow *properties = livetest::dialog("Material Properties");
  if (!properties) return false;
  programtest::stage(properties, "material_window");
  programtest::click(properties, programtest::pt(45, 260));  // Ok
  programtest::stage(w, "materials_closed");

  // Animation > Animation window ..., past its warning.
  programtest::chooseMenu(w, &win3d.animationMenu, 0);
  okOfWarning("Animation");
  BWindow *animation = livetest::dialog("Animation Control");
  if (!animation) return false;
  programtest::stage(animation, "animation_window");

  programtest::quit(w);
  guard.done = true;
  if (run.program.wait_for(std::chrono::seconds(20)) != std::future_status::ready) return false;
  EXPECT_EQ(run.program.get(), 0);
  *actions = steps.actions;
  return !::testing::Test::HasFailure();
}

}  // namespace

TEST(TrelliantIconsOnX, ToolboxesQuickBarAndDialogsShowTheirIcons) {
  REQUIRE_TOOL("/usr/bin/Xvfb", "xvfb");
  REQUIRE_TOOL("xdotool", "xdotool");

  std::vector<programtest::Action> actions;
  Geometry quickBar;
  ASSERT_TRUE(headlessRun(&actions, &quickBar));

  testsupport::TempDir dir, install;
  ASSERT_EQ(mkdir(install.file("rc").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(install.file("scripts").c_str(), 0755), 0);
  ASSERT_TRUE(testsupport::writeFile(install.file("rc/modeler.rc"), programtest::shippedSettings()));
  testsupport::VirtualDisplay xvfb;
  std::string error;
  ASSERT_TRUE(xvfb.start(dir.path(), &error)) << error;
  const std::string x = "DISPLAY=" + xvfb.name() + " timeout 20 ";
  const char *asan = getenv("ASAN_OPTIONS");
  testsupport::Child program;
  ASSERT_TRUE(testsupport::spawn(&program, {TRELLIANT_PROGRAM},
                                 {"DISPLAY=" + xvfb.name(), "SUITE_BACKEND=sdl", "TRELLIANT_DIR=" + install.path(),
                                  "ZKDEV=TRUE", std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0"},
                                 dir.path(), dir.file("trelliant.log")));
  auto log = [&] { return testsupport::readFile(dir.file("trelliant.log")); };

  // A visible window by its exact title, waited for at most 20 s; false
  // when none appeared.
  xwindows::Screen screen(xvfb.name());
  ASSERT_TRUE(screen.connected()) << "no connection to the display " << xvfb.name();
  auto windowNamed = [&](const std::string &title, Geometry *g, long *id = nullptr) {
    return xwindows::windowNamed(screen, title, 20, g, id);
  };
  testsupport::Image image;
  auto shotOf = [&] { return screen.shoot(image); };
  // The last shot's area as a PNG.
  auto keep = [&](const Geometry &area, const std::string &png) {
    xwindows::keepPng(image, area, png);
    printf("picture: %s\n", png.c_str());
  };

  // The recorded actions again; at each stage the shots settle (two in a
  // row alike) on at most 5 % of the window's pixels unlike the headless
  // picture, the main window's toolboxes (left of the views, below the
  // quick-button bar) on all of their pixels alike. A window reaching below
  // the screen (the animation window's frame does) is judged and kept as
  // far as the screen shows it.
  const int toolboxColumn = 80;
  // The main window drawn and still (two shots in a row alike) before the
  // first press: a press during start-up could be lost.
  Geometry main;
  ASSERT_TRUE(windowNamed("Trelliant", &main)) << "no Trelliant window; output:\n" << log();
  std::vector<uint32_t> still, previous, now;
  for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
       std::chrono::steady_clock::now() < end && (still.empty() || still != previous);) {
    if (!shotOf() || main.y + main.height > image.height || !xwindows::pixelsOf(image, main, &now)) continue;
    previous.swap(still);
    still.swap(now);
    if (std::count(still.begin(), still.end(), 0xCCCCCCu) == 0) still.clear();
  }
  ASSERT_TRUE(!still.empty() && still == previous) << "the main window does not settle; output:\n" << log();

  // The pointer is moved only where it is not: a move that waits for the
  // pointer to move would wait for nothing otherwise. What goes `before`
  // the move and what follows it (`then`) are done in the same run of
  // xdotool.
  int stages = 0, pointerX = -1, pointerY = -1;
  std::string focused = "Trelliant";
  auto pointer = [&](int px, int py, std::vector<std::string> before = {}, std::vector<std::string> then = {}) {
    std::vector<std::string> arguments = before;
    if (px != pointerX || py != pointerY)
      arguments.insert(arguments.end(), {"mousemove", "--sync", std::to_string(px), std::to_string(py)});
    arguments.insert(arguments.end(), then.begin(), then.end());
    if (!arguments.empty()) {
      EXPECT_TRUE(xwindows::xdotool(xvfb.name(), arguments)) << "xdotool " << arguments[0] << " failed";
    }
    pointerX = px;
    pointerY = py;
  };
  // What a drag another follows looks at (see dragWhenSettled).
  auto areaOf = [&](const Geometry &g, std::vector<uint32_t> *area) {
    return shotOf() && xwindows::pixelsOf(image, g, area);
  };
  auto drag = [&](const Geometry &g, int px, int py) {
    return xwindows::dragWhenSettled([&](std::vector<uint32_t> *pixels) { return areaOf(g, pixels); },
                                     [&] { pointer(px, py); });
  };
  bool held = false;
  for (size_t i = 0; i < actions.size(); i++) {
    const programtest::Action &a = actions[i];
    Geometry g;
    long id = 0;
    ASSERT_TRUE(windowNamed(a.window, &g, &id))
        << "no window \"" << a.window << "\" (the program " << (program.running() ? "runs" : "ended") << ", status "
        << program.status << "); windows:\n"
        << runOutput(x + "xwininfo -root -tree 2>&1") << "output:\n"
        << log();
    switch (a.kind) {
      case programtest::Action::Move:
        if (held && i + 1 < actions.size() && actions[i + 1].kind == programtest::Action::Move &&
            actions[i + 1].window == a.window) {
          ASSERT_TRUE(drag(g, g.x + (int)a.at.x, g.y + (int)a.at.y))
              << "the drag to " << a.at.x << ", " << a.at.y << " in \"" << a.window << "\" changed nothing; output:\n"
              << log();
        } else {
          pointer(g.x + (int)a.at.x, g.y + (int)a.at.y);
        }
        break;
      case programtest::Action::Down:
      case programtest::Action::Up: {
        held = a.kind == programtest::Action::Down;
        // Without a window manager a press in a window without the focus
        // only gives it the focus: the window is given it first.
        std::vector<std::string> focus;
        if (held && a.window != focused) {
          focus = {"windowfocus", "--sync", std::to_string(id)};
          focused = a.window;
        }
        pointer(g.x + (int)a.at.x, g.y + (int)a.at.y, focus, {held ? "mousedown" : "mouseup", "1"});
        break;
      }
      case programtest::Action::Text:
      case programtest::Action::Key: FAIL() << "the steps type nothing";
      case programtest::Action::Stage: {
        stages++;
        const test_kit::Capture &headless = a.shown;
        std::vector<uint32_t> area, before;
        int differing = -1, rows = g.height;
        bool shows = false;
        for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
             !shows && std::chrono::steady_clock::now() < end;) {
          if (!shotOf() || headless.width != g.width || headless.height != g.height || g.x + g.width > image.width ||
              g.y >= image.height)
            continue;
          rows = std::min(g.height, image.height - g.y);
          before.swap(area);
          area.clear();
          differing = 0;
          int toolboxes = 0;
          for (int py = 0; py < rows; py++)
            for (int px = 0; px < g.width; px++) {
              area.push_back(image.at(g.x + px, g.y + py));
              bool unlike = area.back() != (headless.At(px, py) & 0xFFFFFF);
              differing += unlike;
              toolboxes += unlike && px < toolboxColumn && py > 60 && py < g.height - 30;
            }
          shows = area == before && differing * 20 <= g.width * rows && (a.window != "Trelliant" || !toolboxes);
        }
        EXPECT_TRUE(shows) << "the screen does not settle on what the headless run showed at \"" << a.text
                           << "\": " << differing << " of " << g.width * g.height << " pixels differ (" << g.width
                           << " x " << g.height << " on the display, " << headless.width << " x " << headless.height
                           << " headless)";
        keep(Geometry{g.x, g.y, g.width, rows}, programtest::stagePicture("trelliant_icons", stages, a.text));
        if (stages == 1)
          keep(Geometry{g.x + quickBar.x, g.y + quickBar.y, quickBar.width, quickBar.height},
               testsupport::besideProgram("trelliant_icons_quick_bar.png"));
        break;
      }
    }
  }
  EXPECT_EQ(stages, 12);
  ASSERT_TRUE(program.waitExit(20)) << "the program did not quit; output:\n" << log();
  EXPECT_TRUE(WIFEXITED(program.status) && WEXITSTATUS(program.status) == 0) << "status " << program.status;
}
