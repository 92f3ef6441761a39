// The real mainApp on the port layer, headless, from a fresh installation
// folder in developer mode: the main window "Trelliant" with its eleven
// menus, four views, "Camera00" and "Light00"; the bone tab without a
// selection warns and stays with the objects; Objects > Base Objects > Box
// adds "Box 000", after which the bone tab gives it a skeleton; Tab walks
// the views, "1 view" keeps one (drawn alone when the views are drawn
// anew), "4 Std. views" brings four back; Blob ...
// leaves one tab and clears where the others stood; Help >
// About ... opens and closes; File > Quit ends the program; "modeler.log"
// holds the run from its start line to its end line and the allocator's
// report lists no block. A picture per stage is left beside the test
// program. Narrowing the right-hand column leaves no trace of it; after a
// resize, a layout chosen, the handle dragged or the configuration closed
// keep what the resize laid out.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <future>
#include <string>
#include <vector>

#include "3dedblob.h"
#include "3deddraw.h"
#include "3dedvtx.h"
#include "edit3d.h"
#include "livetest.h"
#include "programtest.h"
#include "modstart.h"
#include "params3d.h"
#include "win3d.h"
#include "zkmem.h"

namespace {

using livetest::savePicture;
using programtest::chooseMenu;
using programtest::clickTab;
using programtest::pt;

std::vector<std::string> names(listDef *list, size_t nameOffset) {
  std::vector<std::string> out;
  for (listDef *n = list; n; n = n->next) out.push_back(*(char **)((char *)n->element + nameOffset));
  return out;
}

// Drags the handle left of the right-hand column by `by` pixels, in four
// moves.
void dragHandle(BWindow *w, int by) {
  int x = win3d.resizer1.x + 2, y = win3d.resizer1.y + 40;
  test_kit::MouseMove(w, pt(x, y));
  test_kit::MouseDown(w, pt(x, y));
  for (int step = 1; step <= 4; step++) test_kit::MouseMove(w, pt(x + by * step / 4, y));
  test_kit::MouseUp(w, pt(x + by, y));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
}

}  // namespace

TEST(MainApp, StartsAddsABoxShowsAboutAndQuitsCleanly) {
  programtest::ProgramRun run(programtest::shippedSettings());
  BWindow *w = run.window;
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  savePicture(w, "mainapp_1_start.png");

  // The window as start-up leaves it.
  EXPECT_EQ(menuBarNbMenus(&win3d.menuBar), 11);
  EXPECT_EQ(win3d.nbViews, 4);
  for (grUserDef &view : win3d.views) EXPECT_TRUE(elemInList(&win3d.window.objects, &view));
  EXPECT_EQ(names(edit3d.cameras, offsetof(modelerCameraDef, name)), std::vector<std::string>{"Camera00"});
  EXPECT_EQ(names(edit3d.lights, offsetof(modelerLightDef, name)), std::vector<std::string>{"Light00"});
  EXPECT_EQ(win3d.helpMenu.nbItems, 4);  // developer mode
  EXPECT_STREQ(edit3d.rcFile, run.install.file("rc/modeler.rc").c_str());
  EXPECT_EQ(win3d.toolBox.nbTools, 8);
  EXPECT_EQ(win3d.toolBox.selected, 3);
  // the panels read the view tools' values through their hooks
  EXPECT_EQ(paramsHooks.vertexScaleFactor, &ed3ddrawVertexScaleGetFactor);
  EXPECT_EQ(paramsHooks.blobSelectedPoint, &ed3dblobGetSelectedPoint);
  EXPECT_NE(edit3dHooks.vertexBevelPercent, nullptr);
  test_kit::Capture shot = livetest::shown(w);
  EXPECT_EQ(shot.width, 782);
  EXPECT_EQ(shot.height, 562);

  // The bone tools need a selection: a warning, and the object tools stay.
  clickTab(w, 5);
  BWindow *warning = livetest::dialog("Bone Animation");
  ASSERT_NE(warning, nullptr);
  savePicture(warning, "mainapp_2_bones_refused.png");
  livetest::clickAt(warning, pt(155, lineHeight + 30));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ(edit3d.action, 0);
  EXPECT_EQ(win3d.toolBox.selected, 3);

  // Objects > Base Objects > Box.
  chooseMenu(w, &win3d.objectsMenu, 0, &win3d.baseObjectsMenu, 0);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  std::vector<std::string> objects;
  for (listDef *n = edit3d.objects; n; n = n->next) objects.push_back(((editObj3dDef *)n->element)->csg3d.name);
  EXPECT_EQ(objects, std::vector<std::string>{"Box 000"});
  savePicture(w, "mainapp_3_box.png");
  test_kit::Capture withBox = livetest::shown(w);
  const grUserDef &front = win3d.views[0];
  EXPECT_GT(livetest::changedIn(shot, withBox, front.x + 1, front.y + 1, front.x + front.width - 20,
                                front.y + front.height - 20),
            0)
      << "the front view does not show the box";

  // With the box selected the bone tab gives it a skeleton.
  clickTab(w, 5);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ(edit3d.action, 512);
  EXPECT_EQ(edit3d.selectKind, selKindBone);
  ASSERT_NE(edit3d.animObj, nullptr);
  EXPECT_NE(edit3d.animObj->bones, nullptr);
  clickTab(w, 3);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ(edit3d.action, 0);
  EXPECT_EQ(edit3d.selectKind, selKindObject);

  // Tab walks the views shown, from view 1 when the focus is elsewhere (on
  // the toolbox just pressed); with one view it stays on it.
  EXPECT_NE(win3d.window.focus, &win3d.views[0]);
  test_kit::TypeText(w, "\t");
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ(win3d.window.focus, &win3d.views[0]);
  test_kit::TypeText(w, "\t");
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ(win3d.window.focus, &win3d.views[1]);
  EXPECT_EQ(ed3dFocusView, &win3d.views[1]);  // the view drawing its axes as the focused one
  chooseMenu(w, &win3d.viewsMenu, 0);         // 1 view
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ(win3d.nbViews, 1);
  EXPECT_FALSE(elemInList(&win3d.window.objects, &win3d.views[1]));
  EXPECT_GT(win3d.views[0].width, (shot.width - win3d.views[0].x) / 2) << "the one view takes the room of the four";
  EXPECT_EQ(win3d.window.focus, &win3d.views[0]) << "the keys go to the one view";
  EXPECT_EQ(ed3dFocusView, &win3d.views[0]);
  test_kit::TypeText(w, "\t");
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ(win3d.window.focus, &win3d.views[0]);
  savePicture(w, "mainapp_4_one_view.png");
  // The views the layout leaves out keep their places inside the one
  // view's room: drawing the views anew draws the one view only. Its upper
  // right quarter, where the second view stood, holds only the grid (the
  // focus leaving the view recolours its box, axes and label).
  {
    const test_kit::Capture oneView = livetest::shown(w);
    // the box, selected alone, chosen again in the object list
    livetest::clickAt(w, pt(win3d.objList.x + 40, win3d.objList.y + 3 + lineHeight / 2));
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    ASSERT_EQ(nbElem(edit3d.selection), 1);
    const grUserDef &only = win3d.views[0];
    EXPECT_EQ(livetest::changedIn(oneView, livetest::shown(w), only.x + only.width / 2 + 10, only.y + 20,
                                  only.x + only.width - 10, only.y + only.height / 2 - 10),
              0)
        << "a view left out of the layout was drawn over the one view";
  }
  chooseMenu(w, &win3d.viewsMenu, 6);  // 4 Std. views
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ(win3d.nbViews, 4);
  savePicture(w, "mainapp_5_std_views.png");

  // Objects > Blob ...: one tab stays, and where the seven others stood
  // only the background shows.
  const test_kit::Capture eightTabs = livetest::shown(w);
  chooseMenu(w, &win3d.objectsMenu, 8);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  ASSERT_EQ(edit3d.action, 772);
  ASSERT_EQ(win3d.toolBox.nbTools, 1);
  {
    const test_kit::Capture oneTab = livetest::shown(w);
    // Inside the group's frame, past the first tab and its highlight.
    const toolGrpDef &tabs = win3d.toolBox;
    const int left = tabs.x + 1, top = tabs.y + 1, right = tabs.x + tabs.width - 2, bottom = tabs.y + tabs.height - 2;
    const int past = tabs.tools[0].width + 4;
    const uint32 background = livetest::rgbOf(grLightGrey);
    EXPECT_EQ(livetest::countIn(oneTab, tabs.x + past, top, right, bottom, background),
              (right - tabs.x - past + 1) * (bottom - top + 1))
        << "the tabs right of the first";
    EXPECT_EQ(livetest::countIn(oneTab, left, tabs.y + past, tabs.x + past - 1, bottom, background),
              (tabs.x + past - left) * (bottom - tabs.y - past + 1))
        << "the tabs below the first";
    EXPECT_GT(livetest::changedIn(eightTabs, oneTab, left, top, tabs.x + past - 1, tabs.y + past - 1), 0)
        << "the blob tab shows its image";
    EXPECT_LT(livetest::countIn(oneTab, left, top, tabs.x + past - 1, tabs.y + past - 1, background),
              (past - 1) * (past - 1))
        << "the blob tab is drawn over the cleared box";
    const toolGrpDef &tools = win3d.funcBox;
    EXPECT_GT(livetest::changedIn(eightTabs, oneTab, tools.x + 1, tools.y + 1, tools.x + tools.width - 2,
                                  tools.y + tools.height - 2),
              0)
        << "the blob tools are drawn in place of the object tools";
    savePicture(w, "mainapp_5b_blob_tab.png");
  }

  // Help > About ... opens its window; Close ends it.
  chooseMenu(w, &win3d.helpMenu, 3);
  BWindow *about = livetest::dialog("Trelliant About");
  ASSERT_NE(about, nullptr);
  savePicture(about, "mainapp_6_about.png");
  livetest::clickAt(about, pt(215, 135));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ(test_kit::FindWindow("Trelliant About"), nullptr);

  // File > Import > Import from raw: the reader's progress bar goes once the
  // triangles are objects, and the state bar shows its message again.
  std::string triangles;
  for (int i = 0; i < 300; i++) triangles += std::to_string(i) + " 0 0 " + std::to_string(i + 1) + " 0 0 0 1 0\n";
  const std::string raw = run.work.file("strip.raw");
  ASSERT_TRUE(testsupport::writeFile(raw, triangles));
  const int before = nbElem(edit3d.objects);
  chooseMenu(w, &win3d.fileMenu, 9, &win3d.importMenu, 2);
  programtest::chooseFile("Load...", raw.c_str());
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ(nbElem(edit3d.objects), before + 1);
  EXPECT_EQ(win3d.stateBar.total, 0);

  // File > Quit, the box not saved.
  programtest::quit(w);
  ASSERT_EQ(run.program.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(run.program.get(), 0);

  std::string log = testsupport::readFile(run.install.file("modeler.log"));
  EXPECT_EQ(log.rfind("###Trelliant version: ", 0), 0u) << log;
  EXPECT_NE(log.find("object: add cube"), std::string::npos) << log;
  EXPECT_NE(log.find("###Trelliant end at: "), std::string::npos) << log;

  gMemClose();
  programtest::expectACleanMemoryReport(run.work.file("mem.dbg"));
}

// The handle left of the right-hand column widens it, then narrows it
// again: where the column stood, the gap beside the views (and the handle,
// which draws nothing of its own) shows the window's background only.
TEST(MainApp, NarrowingTheRightColumnLeavesBackgroundWhereItStood) {
  programtest::ProgramRun run(programtest::shippedSettings());
  BWindow *w = run.window;
  ASSERT_NE(w, nullptr);
  programtest::QuitOnFailure guard{w};
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  int top = win3d.resizer1.y, bottom = win3d.resizer1.y + win3d.resizer1.height - 1;
  uint32 background = livetest::at(livetest::shown(w), win3d.resizer1.x - 3, top + 20);
  dragHandle(w, -120);
  dragHandle(w, 100);
  ASSERT_EQ(win3d.resizer1.position, -20);
  int gap = win3d.resizer1.x - 4;  // past the views' edge, to the handle's right edge
  EXPECT_EQ(livetest::countIn(livetest::shown(w), gap, top, gap + 8, bottom, background), 9 * (bottom - top + 1));
  savePicture(w, "mainapp_narrowed_column.png");
  guard.done = true;
  programtest::quit(w);
  EXPECT_EQ(run.program.get(), 0);
}

// After the user resizes the window, choosing the layout it already has,
// dragging the column's handle away and back, or closing the configuration
// window lays everything out as the resize did: each path takes the size a
// resize reports, so nothing shifts by a pixel from one to the other.
TEST(MainApp, ALayoutChosenTheHandleDraggedOrTheConfigurationClosedKeepWhatAResizeLaidOut) {
  programtest::ProgramRun run(programtest::shippedSettings());
  BWindow *w = run.window;
  ASSERT_NE(w, nullptr);
  programtest::QuitOnFailure guard{w};
  // The handle drags within its range only, which ends short of where it
  // starts: it is moved off its start first so that it can come back.
  dragHandle(w, -40);
  test_kit::Resize(w, 839, 619);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  const grObjDef *objects[] = {&win3d.views[0],  &win3d.views[3], &win3d.stateBar, &win3d.resizer1,
                               &win3d.infoFrame, &win3d.objList,  &win3d.params,   &win3d.menuBar};
  auto places = [&] {
    std::vector<std::array<int, 4>> out;
    for (const grObjDef *o : objects) out.push_back({o->x, o->y, o->width, o->height});
    return out;
  };
  const auto resized = places();
  ASSERT_EQ(win3d.stateBar.width, 839 - 1) << "the resize was not laid out";

  chooseMenu(w, &win3d.viewsMenu, 5);  // "4 views", the layout shown
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ(places(), resized) << "after Views > 4 views";

  dragHandle(w, -32);
  dragHandle(w, 32);
  ASSERT_EQ(win3d.resizer1.position, -40);
  EXPECT_EQ(places(), resized) << "after the handle went away and back";

  chooseMenu(w, &win3d.optionsMenu, 2);  // Options > Configuration
  BWindow *config = livetest::dialog("Config.");
  ASSERT_NE(config, nullptr);
  programtest::click(config, pt(125, 290));  // Cancel
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ(places(), resized) << "after the configuration window closed";

  guard.done = true;
  programtest::quit(w);
  EXPECT_EQ(run.program.get(), 0);
}
