// The view tools in the real program on the port layer, headless: Objects >
// Base Objects > Box, the vertex tools from their tab, "View toolbox ..."
// from a view's popup shows the seven view tools, the zoom entry zooms
// view 0 with a drag, and OK gives back the vertex tools with their first
// entry highlighted and the box still picked. A picture per stage is left
// beside the test program.
#include <gtest/gtest.h>

#include <TestKit.h>

#include <chrono>
#include <future>

#include "3deddraw.h"
#include "action3d.h"
#include "edit3d.h"
#include "grmenu.h"
#include "livetest.h"
#include "programtest.h"
#include "programviews.h"
#include "win3d.h"

namespace {

using programtest::idle;
using programtest::pt;
using programtest::stage;
using programviews::clickToolAt;
using programviews::drag;
using programviews::middleOf;

}  // namespace

TEST(ViewToolsProgram, OkGivesTheVertexToolsBackAfterAZoom) {
  programtest::ProgramRun run(programtest::shippedSettings());
  BWindow *w = run.window;
  ASSERT_NE(w, nullptr);
  programtest::Steps steps("viewtools");
  programtest::addBox(w);
  programtest::clickTab(w, 0);
  idle();
  ASSERT_EQ(edit3d.action, actionVertexSelect);
  ASSERT_EQ(nbElem(edit3d.selection), 1);
  const int vertexTools = win3d.funcBox.nbTools;
  stage(w, "vertex_tools");

  // "View toolbox ..." of the "View" submenu of view 0's popup
  BPoint middle = middleOf(0);
  programviews::chooseSubItem(w, 0, 2);
  ASSERT_EQ(edit3d.action, actionViewRotateFree);
  EXPECT_EQ(edit3d.pendingAction, actionVertexSelect);
  EXPECT_EQ(win3d.funcBox.nbTools, 7);
  EXPECT_EQ(win3d.funcBox.selected, 0);
  stage(w, "view_tools");

  clickToolAt(w, 4);  // zoom
  ASSERT_EQ(edit3d.action, actionViewZoom);
  EXPECT_EQ(win3d.funcBox.selected, 4);
  test_kit::Capture before = livetest::shown(w);
  drag(w, middle, pt((int)middle.x, (int)middle.y - 40));
  test_kit::Capture after = livetest::shown(w);
  const grUserDef &v = win3d.views[0];
  EXPECT_GT(livetest::changedIn(before, after, v.x, v.y, v.x + v.width - 1, v.y + v.height - 1), 0);
  stage(w, "zoomed");

  clickToolAt(w, 6);  // OK
  EXPECT_EQ(edit3d.action, actionVertexSelect);
  EXPECT_EQ(win3d.funcBox.nbTools, vertexTools);
  EXPECT_EQ(win3d.funcBox.selected, 0);
  EXPECT_EQ(edit3d.selectKind, selKindVertex);
  EXPECT_EQ(nbElem(edit3d.selection), 1);
  stage(w, "back_to_vertices");
  programtest::quit(w);
  ASSERT_EQ(run.program.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(run.program.get(), 0);
}
