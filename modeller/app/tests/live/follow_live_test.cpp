// The main window follows every command in the real program on the port
// layer, headless: after an Undo that takes an object away, after File >
// New and after a load from the Face Scale tool the parameter panels show
// the selection as it is
// (none: the container as at start-up) and the Info box no longer speaks of
// the scene before; a height field made in its dialog is in the object list
// and in every view as soon as the command ends.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <TestKit.h>

#include "edit3d.h"
#include "grtool.h"
#include "livetest.h"
#include "programtest.h"
#include "programviews.h"
#include "win3d.h"

namespace {

using programtest::click;
using programtest::idle;
using programtest::pt;

// The pixels of an object of the main window, once everything is idle.
std::vector<uint32> pixelsOf(BWindow *w, const grObjDef &o) {
  test_kit::Capture shot = livetest::shown(w);
  std::vector<uint32> out;
  for (int y = o.y + 1; y < o.y + o.height; y++)
    for (int x = o.x + 1; x < o.x + o.width; x++) out.push_back(livetest::at(shot, x, y));
  return out;
}

int differing(const std::vector<uint32> &a, const std::vector<uint32> &b) {
  int n = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); i++) n += a[i] != b[i];
  return n;
}

// The middle of tool i of the height field window's tools (at (330, 300),
// four 33 x 33 tools a row with gaps of 2); 0 makes a new field.
BPoint heightFieldTool(int i) { return pt(330 + 2 + 35 * (i % 4) + 16, 300 + 2 + 35 * (i / 4) + 16); }

// Button n of the quick bar.
void quickButton(BWindow *main, int n) {
  int x[TOOLGRP_MAX_TOOLS], y[TOOLGRP_MAX_TOOLS];
  ASSERT_GT(toolGrpLayout(&win3d.quickBar, x, y), n);
  const toolGrpItemDef &button = win3d.quickBar.tools[n];
  click(main, pt(x[n] + button.width / 2, y[n] + button.height / 2));
}

}  // namespace

TEST(MainWindowFollows, PanelsInfoListAndViewsAfterEveryCommand) {
  programtest::ProgramRun run(programtest::shippedSettings());
  BWindow *main = run.window;
  ASSERT_NE(main, nullptr);
  programtest::QuitOnFailure guard{main};
  programtest::Steps steps("follow");
  const grObjDef &params = win3d.params;
  const std::vector<uint32> noPanels = pixelsOf(main, params);

  // Each command leaves the panels of no selection, whatever was shown.
  const struct {
    const char *what;
    std::function<void()> before, command;
    int objectsAfter;
  } emptied[] = {
      {"Undo of an added sphere",
       [&] { programtest::chooseMenu(main, &win3d.objectsMenu, 0, &win3d.baseObjectsMenu, 2); },
       [&] { programtest::undo(main); }, 0},
      {"File > New after a box", [&] { programtest::addBox(main); }, [&] { programtest::newDocument(main); }, 0},
      {"File > Load from the Face Scale tool",
       [&] {
         // two boxes: a document of more than one object loads with none selected
         programtest::addBox(main);
         programtest::addBox(main);
         programtest::saveAs(main, "face");
         programtest::clickTab(main, 2);       // faces
         programviews::clickToolAt(main, 10);  // "Scale the selected faces"
         EXPECT_EQ(edit3d.action, actionFaceScale);
       },
       [&] { programtest::loadProposed(main); }, 2},
  };
  for (const auto &c : emptied) {
    SCOPED_TRACE(c.what);
    c.before();
    idle();
    EXPECT_GT(differing(pixelsOf(main, params), noPanels), 100) << "the panels before are shown";
    c.command();
    idle();
    EXPECT_EQ(nbElem(edit3d.objects), c.objectsAfter);
    EXPECT_EQ(edit3d.selection, nullptr);
    EXPECT_EQ(differing(pixelsOf(main, params), noPanels), 0) << "a panel outlived what it showed";
  }

  // "saved" speaks of the scene as saved: an Undo changes it.
  programtest::addBox(main);
  programtest::saveAs(main, "box");
  idle();
  const std::vector<uint32> infoEmpty = pixelsOf(main, win3d.infoText);
  quickButton(main, 2);  // Save
  idle();
  EXPECT_STREQ(win3d.info, "saved");
  EXPECT_GT(differing(pixelsOf(main, win3d.infoText), infoEmpty), 0) << "the Info box shows \"saved\"";
  programtest::undo(main);
  idle();
  EXPECT_STREQ(win3d.info, "");
  EXPECT_EQ(differing(pixelsOf(main, win3d.infoText), infoEmpty), 0) << "the Info box is cleared";
  programtest::stage(main, "after_undo");

  // A height field: Objects > Height field ..., a new 64 x 64 field, Ok.
  const std::vector<uint32> listBefore = pixelsOf(main, win3d.objList);
  std::vector<std::vector<uint32>> viewsBefore;
  for (int v = 0; v < win3d.nbViews; v++) viewsBefore.push_back(pixelsOf(main, win3d.views[v]));
  programtest::chooseMenu(main, &win3d.objectsMenu, 9);
  BWindow *field = livetest::dialog("Height field Edit");
  ASSERT_NE(field, nullptr);
  click(field, heightFieldTool(0));
  BWindow *size = livetest::dialog("Height Field Size");
  ASSERT_NE(size, nullptr);
  click(size, pt(150, 2 * 30 + 27));  // Ok under the two lines
  field = livetest::dialog("Height field Edit");
  ASSERT_NE(field, nullptr);
  click(field, pt(65, 490));  // Ok
  idle();
  ASSERT_NE(edit3d.objects, nullptr);
  EXPECT_GT(differing(pixelsOf(main, win3d.objList), listBefore), 20) << "not in the object list";
  for (int v = 0; v < win3d.nbViews; v++)
    EXPECT_GT(differing(pixelsOf(main, win3d.views[v]), viewsBefore[v]), 10) << "not in view " << v + 1;
  programtest::stage(main, "height_field");

  guard.done = true;
  programtest::quit(main);
  EXPECT_EQ(run.program.get(), 0);
}
