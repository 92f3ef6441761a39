// What the live tests of the real program share: a fresh installation
// folder from the shipped one, the program started on the port layer
// (headless) in a work folder, menus, tabs and clicks driven through the
// test kit, the file selector and warning dialogs answered, the steps of a
// document's round trip, a guard that quits the program when a test stops
// early, and a record of what the steps did so that a test can do them
// again on a real display.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "livetest.h"
#include "tempdir.h"
#include "win3d.h"
#include "zkbe_app.h"

namespace programtest {

// A point of a window in the toolkit's coordinates.
inline BPoint pt(int x, int y) { return BPoint((float)x, (float)y); }

inline void idle() { ASSERT_TRUE(test_kit::WaitUntilIdle()); }

// One thing the steps did to a window (named by its title): the pointer
// moved to, pressed or released at a point of it, text or a key typed in
// it, or the end of a stage of the steps (`text` names the stage, `shown`
// holds what the window showed then).
struct Action {
  enum Kind { Move, Down, Up, Text, Key, Stage } kind;
  std::string window;
  BPoint at;
  std::string text;
  uint32 key = 0;
  test_kit::Capture shown;
};

// The steps of a test while it lives: what they do is recorded in
// `actions`, and the picture of each stage is saved beside the test
// program as <name>_<nn>_<stage>.png, nn counting the stages from 01. One at a time; the helpers below record
// nothing and save no picture without one.
struct Steps {
  std::string name;
  std::vector<Action> actions;
  explicit Steps(const std::string &pictures);
  ~Steps();
};

inline Steps *steps = nullptr;

inline Steps::Steps(const std::string &pictures) : name(pictures) {
  EXPECT_EQ(steps, nullptr) << "the steps of two tests at once";
  steps = this;
}
inline Steps::~Steps() { steps = nullptr; }

inline void record(Action::Kind kind, BWindow *w, BPoint at = BPoint(), const std::string &text = "", uint32 key = 0) {
  if (steps) steps->actions.push_back(Action{kind, w->Title(), at, text, key, {}});
}

inline void move(BWindow *w, BPoint at) {
  record(Action::Move, w, at);
  test_kit::MouseMove(w, at);
}

inline void down(BWindow *w, BPoint at) {
  record(Action::Down, w, at);
  test_kit::MouseDown(w, at);
}

inline void up(BWindow *w, BPoint at) {
  record(Action::Up, w, at);
  test_kit::MouseUp(w, at);
}

inline void click(BWindow *w, BPoint at) {
  move(w, at);
  down(w, at);
  up(w, at);
  idle();
}

inline void type(BWindow *w, const char *text) {
  record(Action::Text, w, BPoint(), text);
  test_kit::TypeText(w, text);
}

// The keys the steps type by their raw code, with their names on X.
struct NamedKey {
  uint32 raw;
  const char *x;
};
inline const NamedKey namedKeys[] = {{0x1e, "BackSpace"}};

inline void backspaces(BWindow *w, int n) {
  for (int i = 0; i < n; i++) {
    record(Action::Key, w, BPoint(), "", 0x1e);
    test_kit::TypeKey(w, 0x1e);
  }
}

// The picture of the nth stage (from 1) of the steps of that name.
inline std::string stagePicture(const std::string &steps, int n, const std::string &stage) {
  char number[16];
  snprintf(number, sizeof number, "_%02d_", n);
  return testsupport::besideProgram(steps + number + stage + ".png");
}

// The end of a stage: once everything is idle, the window's picture.
inline void stage(BWindow *w, const std::string &name) {
  idle();
  record(Action::Stage, w, BPoint(), name);
  if (!steps) return;
  EXPECT_TRUE(test_kit::ReadPixels(w, &steps->actions.back().shown));
  int n = 0;
  for (const Action &a : steps->actions) n += a.kind == Action::Stage;
  std::string png = stagePicture(steps->name, n, name);
  EXPECT_EQ(test_kit::SavePng(w, png.c_str()), B_OK);
  printf("picture: %s\n", png.c_str());
}

// Chooses item `item` of a menu of the bar, or item `subItem` of the
// submenu that item opens: press on the title, drag to the row, release.
inline void chooseMenu(BWindow *w, menuDef *menu, int item, popupMenuDef *sub = nullptr, int subItem = -1) {
  idle();
  BPoint title = pt(menu->x + menu->width / 2, menu->y + menu->height / 2);
  move(w, title);
  down(w, title);
  idle();
  int lx, ly, lw, lh;
  menuListPos(menu, &lx, &ly, &lw, &lh);
  int row = lineHeight;
  BPoint at = pt(lx + 20, ly + item * row + row / 2 + 5);
  move(w, at);
  idle();
  if (sub) {
    ASSERT_TRUE(sub->shown) << "the submenu did not open";
    at = pt(sub->x + 20, sub->y + subItem * row + row / 2);
    move(w, at);
    idle();
  }
  up(w, at);
}

// Presses tab n of the tool toolbox.
inline void clickTab(BWindow *w, int n) {
  idle();
  int x[TOOLGRP_MAX_TOOLS], y[TOOLGRP_MAX_TOOLS];
  ASSERT_GT(toolGrpLayout(&win3d.toolBox, x, y), n);
  const toolGrpItemDef &tab = win3d.toolBox.tools[n];
  livetest::clickAt(w, pt(x[n] + tab.width / 2, y[n] + tab.height / 2));
}

// The steps of the document's round trip, each waiting until the program
// is idle again. The dialogs' fields and buttons are at fixed places.

// Objects > Base Objects > Box.
inline void addBox(BWindow *main) {
  chooseMenu(main, &win3d.objectsMenu, 0, &win3d.baseObjectsMenu, 0);
  idle();
}

// Edit > Move ...: "5" in "dx :" (the dialog's first line), then Ok.
inline void moveByFive(BWindow *main) {
  chooseMenu(main, &win3d.editMenu, 2);
  BWindow *dialog = livetest::dialog("Translate parameters");
  ASSERT_NE(dialog, nullptr);
  click(dialog, pt(280, 17));  // the end of the first line
  backspaces(dialog, 3);
  type(dialog, "5");
  stage(dialog, "move_dialog");
  click(dialog, pt(150, 117));  // Ok
  EXPECT_EQ(test_kit::FindWindow("Translate parameters"), nullptr);
}

// The file selector of that title, open now: the name typed into its name
// field, then Ok.
inline void chooseFile(const char *title, const char *name) {
  BWindow *selector = livetest::dialog(title);
  ASSERT_NE(selector, nullptr);
  click(selector, pt(260, 32));
  backspaces(selector, 40);
  type(selector, name);
  idle();
  click(selector, pt(320, 35));  // Ok
  idle();
}

// Presses button `which` of the warning dialog of that title showing these
// labels: the buttons are at least 70 wide (their text plus 10) and share
// the width with equal gaps, 19 above the bottom.
inline void clickWarning(const char *title, const std::vector<const char *> &labels, int which) {
  BWindow *ask = livetest::dialog(title);
  ASSERT_NE(ask, nullptr);
  std::vector<int> widths;
  int sum = 0;
  for (const char *l : labels) {
    int tw, th;
    stringSize(l, &tw, &th);
    widths.push_back(tw + 10 > 70 ? tw + 10 : 70);
    sum += widths.back();
  }
  int width = (int)ask->Bounds().Width() + 1, gap = (width - sum) / ((int)labels.size() + 1), x = gap;
  for (int i = 0; i < which; i++) x += widths[i] + gap;
  click(ask, pt(x + widths[which] / 2, (int)ask->Bounds().Height() - 19));
  idle();
}

// Gives up the changes the test made when the program asks to save them.
inline void dontSaveIfAsked() {
  idle();
  if (test_kit::FindWindow("Save Changes")) clickWarning("Save Changes", {"Save", "Don't Save", "Cancel"}, 1);
}

// File > Save as...: the name typed into the file selector's name field
// (".3de" is added), then Ok.
inline void saveAs(BWindow *main, const char *name) {
  chooseMenu(main, &win3d.fileMenu, 3);
  chooseFile("Save...", name);
}

// File > New.
inline void newDocument(BWindow *main) {
  chooseMenu(main, &win3d.fileMenu, 0);
  dontSaveIfAsked();
}

// File > Load...: Ok on the file the selector proposes.
inline void loadProposed(BWindow *main) {
  chooseMenu(main, &win3d.fileMenu, 1);
  dontSaveIfAsked();
  BWindow *load = livetest::dialog("Load...");
  ASSERT_NE(load, nullptr);
  stage(load, "load_dialog");
  click(load, pt(470, 15));  // Ok
}

// The quick bar's Undo.
inline void undo(BWindow *main) {
  int x[TOOLGRP_MAX_TOOLS], y[TOOLGRP_MAX_TOOLS];
  ASSERT_GT(toolGrpLayout(&win3d.quickBar, x, y), 11);
  const toolGrpItemDef &button = win3d.quickBar.tools[11];
  ASSERT_STREQ(button.tip ? button.tip : "Undo", "Undo");
  click(main, pt(x[11] + button.width / 2, y[11] + button.height / 2));
}

// File > Quit, giving up the changes the test made when the program asks
// to save them.
inline void quit(BWindow *main) {
  chooseMenu(main, &win3d.fileMenu, 11);
  // The program asks on the logic thread after the menu has closed: wait
  // until it asks or its main window has gone.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (test_kit::FindWindow("Trelliant") && !test_kit::FindWindow("Save Changes")) {
    if (std::chrono::steady_clock::now() > end) {
      ADD_FAILURE() << "File > Quit neither asked to save nor closed the main window within 20 s";
      return;
    }
    test_kit::WaitUntilIdle();
  }
  dontSaveIfAsked();
}

// Quits the program when a step fails before the end (else the test would
// wait for it for ever); a test that reaches its own quit sets `done`.
struct QuitOnFailure {
  BWindow *w;
  bool done = false;
  ~QuitOnFailure() {
    if (done || !w) return;
    quit(w);
  }
};

// The shipped settings file, read from the installation folder in the tree.
inline std::string shippedSettings() { return testsupport::readFile(TRELLIANT_INSTALL "/rc/modeler.rc"); }

// The program run from a fresh installation folder holding the given
// settings, in developer mode when asked, with the work folder current
// (the file selector and the allocator's report start there); `prepare`
// may fill the installation folder (its "scripts" folder, say) before the
// program starts. The process's folder and environment are put back at
// the end.
struct ProgramRun {
  testsupport::TempDir install, work;
  std::string here;
  std::future<int> program;
  BWindow *window = nullptr;

  explicit ProgramRun(const std::string &settings, bool devMode = true,
                      const std::function<void(const testsupport::TempDir &)> &prepare = nullptr) {
    char buf[4096];
    here = getcwd(buf, sizeof buf) ? buf : ".";
    EXPECT_EQ(mkdir(install.file("rc").c_str(), 0755), 0);
    EXPECT_EQ(mkdir(install.file("scripts").c_str(), 0755), 0);
    EXPECT_FALSE(settings.empty());
    EXPECT_TRUE(testsupport::writeFile(install.file("rc/modeler.rc"), settings));
    if (prepare) prepare(install);
    setenv("TRELLIANT_DIR", install.path().c_str(), 1);
    if (devMode) setenv("ZKDEV", "TRUE", 1);
    EXPECT_EQ(chdir(work.path().c_str()), 0);
    program = std::async(std::launch::async, [] { return zkguiMain(); });
    window = test_kit::FindWindow("Trelliant", 20000000);
    EXPECT_NE(window, nullptr);
    if (window) {
      EXPECT_TRUE(test_kit::WaitUntilIdle());
    }
  }
  ~ProgramRun() {
    if (chdir(here.c_str()) != 0) ADD_FAILURE() << "cannot go back to " << here;
    unsetenv("TRELLIANT_DIR");
    unsetenv("ZKDEV");
  }
};

// The tracked allocator's report of a run that has ended: every block
// released, and no bad release or damaged block along the way.
inline void expectACleanMemoryReport(const std::string &path) {
  std::string report = testsupport::readFile(path);
  EXPECT_NE(report.find("=> 0 blocks"), std::string::npos) << report;
  EXPECT_EQ(report.find("#free"), std::string::npos) << "a bad release: " << report;
  EXPECT_EQ(report.find("#block"), std::string::npos) << "a damaged or refused block: " << report;
}

}  // namespace programtest
