// The modeller's non-modal windows in the real program on the port layer,
// headless, on a 1600 x 1200 screen: each opens inside the screen, and
// closing it with its own close control (the windows have no platform
// close box) ends that window only: the program goes on with its scene, and
// the window opens again.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <Screen.h>
#include <TestKit.h>

#include "edit3d.h"
#include "grtool.h"
#include "livetest.h"
#include "programtest.h"
#include "win3d.h"

namespace {

using programtest::idle;
using programtest::pt;

// The screen of the given size for the length of a test; the previous one
// is put back at its end.
struct ScopedScreen {
  int32 width, height;
  color_space space;
  ScopedScreen(int32 w, int32 h) {
    BScreen screen(B_MAIN_SCREEN_ID);
    BRect frame = screen.Frame();
    width = (int32)frame.Width() + 1;
    height = (int32)frame.Height() + 1;
    space = screen.ColorSpace();
    test_kit::ChangeScreen(w, h, B_RGB32);
  }
  ~ScopedScreen() { test_kit::ChangeScreen(width, height, space); }
};

// The "Animation Control" window's close tool: the fifth tool of its second
// group, laid out from (54, 5) across the window's width less 59.
BPoint animationCloseTool(BWindow *w) {
  toolGrpDef group;
  memset((void *)&group, 0, sizeof group);
  group.x = 54;
  group.y = 5;
  group.width = (int)w->Bounds().Width() + 1 - 2 - 59;
  group.height = 25;
  group.nbTools = 5;
  for (int i = 0; i < 5; i++) {
    group.tools[i].width = 20;
    group.tools[i].height = 20;
    group.tools[i].label = "X";
  }
  int bx[TOOLGRP_MAX_TOOLS], by[TOOLGRP_MAX_TOOLS];
  toolGrpLayout(&group, bx, by);
  return pt(bx[4] + 10, by[4] + 10);
}

// A non-modal window: its title, how the program opens it from the main
// window, and how the user closes it.
struct NonModalWindow {
  const char *title;
  std::function<void(BWindow *main)> open;
  std::function<void(BWindow *w)> close;
};

const NonModalWindow nonModalWindows[] = {
    {"Animation Control",
     [](BWindow *main) {
       programtest::chooseMenu(main, &win3d.animationMenu, 0);
       programtest::clickWarning("Animation", {"Ok"}, 0);
     },
     [](BWindow *w) { livetest::clickAt(w, animationCloseTool(w)); }},
};

}  // namespace

TEST(NonModalWindows, OpenInsideTheScreenAndClosingEndsOnlyTheWindow) {
  ScopedScreen screen(1600, 1200);
  programtest::ProgramRun run(programtest::shippedSettings());
  BWindow *main = run.window;
  ASSERT_NE(main, nullptr);
  programtest::QuitOnFailure guard{main};
  programtest::addBox(main);
  ASSERT_NE(edit3d.objects, nullptr);

  for (const NonModalWindow &window : nonModalWindows) {
    for (int time = 1; time <= 2; time++) {
      SCOPED_TRACE(std::string(window.title) + ", time " + std::to_string(time));
      window.open(main);
      BWindow *w = livetest::dialog(window.title);
      ASSERT_NE(w, nullptr);
      BRect frame;
      if (w->Lock()) {
        frame = w->Frame();
        w->Unlock();
      }
      EXPECT_GE(frame.left, 0);
      EXPECT_GE(frame.top, 0);
      EXPECT_LE(frame.right, 1599);
      EXPECT_LE(frame.bottom, 1199);
      window.close(w);
      idle();
      EXPECT_EQ(test_kit::FindWindow(window.title), nullptr);
      ASSERT_EQ(run.program.wait_for(std::chrono::seconds(0)), std::future_status::timeout) << "the program ended";
      EXPECT_EQ(test_kit::FindWindow("Trelliant"), main);
      EXPECT_NE(edit3d.objects, nullptr);
    }
  }
  guard.done = true;
  programtest::quit(main);
  EXPECT_EQ(run.program.get(), 0);
}
