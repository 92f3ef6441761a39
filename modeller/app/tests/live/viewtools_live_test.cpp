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
#include "win3d.h"

namespace {

using programtest::idle;
using programtest::pt;
using programtest::stage;

BPoint rowOf(const popupMenuDef *popup, int i) { return pt(popup->x + 20, popup->y + 3 + i * lineHeight + lineHeight / 2); }

BPoint middleOf(int view) {
  const grUserDef &v = win3d.views[view];
  return pt(v.x + (v.width - ED3D_SCROLL_STRIP) / 2, v.y + (v.height - ED3D_SCROLL_STRIP) / 2);
}

// Presses entry n of the function toolbox.
void pressTool(BWindow *w, int n) {
  idle();
  int x[TOOLGRP_MAX_TOOLS], y[TOOLGRP_MAX_TOOLS];
  ASSERT_GT(toolGrpLayout(&win3d.funcBox, x, y), n);
  const toolGrpItemDef &tool = win3d.funcBox.tools[n];
  livetest::clickAt(w, pt(x[n] + tool.width / 2, y[n] + tool.height / 2));
  idle();
}

// A drag of the first button from one point to another.
void drag(BWindow *w, BPoint from, BPoint to) {
  test_kit::MouseMove(w, from);
  test_kit::MouseDown(w, from);
  idle();
  test_kit::MouseMove(w, pt(int(from.x + to.x) / 2, int(from.y + to.y) / 2));
  idle();
  test_kit::MouseMove(w, to);
  test_kit::MouseUp(w, to);
  idle();
}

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
  test_kit::MouseMove(w, middle);
  test_kit::Click(w, middle, B_SECONDARY_MOUSE_BUTTON);
  idle();
  popupMenuDef *popup = win3d.window.popup;
  ASSERT_NE(popup, nullptr);
  test_kit::MouseMove(w, rowOf(popup, 0));
  idle();
  popupMenuDef *sub = popup->items[0].subMenu;
  ASSERT_NE(sub, nullptr);
  ASSERT_TRUE(sub->shown);
  BPoint row = rowOf(sub, 2);
  test_kit::MouseMove(w, pt(sub->x + 2, (int)row.y));
  test_kit::MouseMove(w, row);
  test_kit::Click(w, row);
  idle();
  ASSERT_EQ(edit3d.action, actionViewRotateFree);
  EXPECT_EQ(edit3d.pendingAction, actionVertexSelect);
  EXPECT_EQ(win3d.funcBox.nbTools, 7);
  EXPECT_EQ(win3d.funcBox.selected, 0);
  stage(w, "view_tools");

  pressTool(w, 4);  // zoom
  ASSERT_EQ(edit3d.action, actionViewZoom);
  EXPECT_EQ(win3d.funcBox.selected, 4);
  test_kit::Capture before = livetest::shown(w);
  drag(w, middle, pt((int)middle.x, (int)middle.y - 40));
  test_kit::Capture after = livetest::shown(w);
  const grUserDef &v = win3d.views[0];
  EXPECT_GT(livetest::changedIn(before, after, v.x, v.y, v.x + v.width - 1, v.y + v.height - 1), 0);
  stage(w, "zoomed");

  pressTool(w, 6);  // OK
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
