// The shape toolbox in the real program on the port layer, headless: a
// closed lathe drawing gets a circle and a rectangle through "Add Shape",
// the rectangle dragged across the circle, both selected; "Cancel" after
// picking "B - A" and "Keep" changes nothing, and "A - B" picked in
// "Boolean Operation" with "Remove" leaves one new shape, and with a
// circle added again "Ok" at once makes their union; then
// an open-profile lathe ended with the toolbox's Proceed and the "Y" axis
// gives a closed object. A picture per stage is left beside the test
// program, the boolean window's preview among them.
#include <AppDefs.h>
#include <TestKit.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "3dedcurv.h"
#include "3deddraw.h"
#include "3dmdshwin.h"
#include "action3d.h"
#include "action3dwin.h"
#include "edit3d.h"
#include "livetest.h"
#include "programtest.h"
#include "programviews.h"
#include "toolframe.h"
#include "win3d.h"

namespace {

using programtest::clickWarning;
using programtest::idle;
using programtest::pt;
using programtest::stage;
using programviews::addShape;
using programviews::clickTool;
using programviews::closedMesh;
using programviews::drag;
using programviews::pixelOf;

// The two shapes selected, b last (the boolean window's A).
void selectBoth(shape2dDef *a, shape2dDef *b) {
  idle();
  edit3dEmptySelection(&edit3d);
  for (shape2dDef *s : {a, b}) {
    selected3dDef *entry = newSelected3d(nullptr);
    entry->shape = s;
    entry->curve = s->curves[0];
    addElem(&edit3d.selection, entry);
  }
}

// The size the window was opened with (its frame spans two pixels more).
std::pair<int, int> sizeOf(BWindow *w) {
  BRect r = w->Bounds();
  return {r.IntegerWidth() - 1, r.IntegerHeight() - 1};
}

void startLathe(BWindow *w, int open) {
  programtest::clickTab(w, 3);
  idle();
  idle();
  int x[TOOLGRP_MAX_TOOLS], y[TOOLGRP_MAX_TOOLS];
  ASSERT_GT(toolGrpLayout(&win3d.funcBox, x, y), 14);
  programtest::click(w, pt(x[14] + win3d.funcBox.tools[14].width / 2, y[14] + win3d.funcBox.tools[14].height / 2));
  clickWarning("Rotate", {"Closed", "Open"}, open);
}

}  // namespace

TEST(ShapeToolsProgram, ABooleanDifferenceAndAnOpenLathe) {
  programtest::ProgramRun run(programtest::shippedSettings());
  BWindow *w = run.window;
  ASSERT_NE(w, nullptr);
  programtest::Steps steps("shapetools");
  idle();
  edit3d.gridStepX = edit3d.gridStepY = edit3d.gridStepZ = 0;

  startLathe(w, 0);
  ASSERT_EQ(edit3d.action, actionShapeSelect);
  addShape(w, 1);  // "Circle": radius 10 at the origin
  addShape(w, 0);  // "Rectangle": 10 x 10 at the origin
  ASSERT_EQ(edit3d.shapeSet->nbShapes, 2);
  // the close box answers "Nothing", whatever the last answer was
  clickTool(w, "Add new curve (smooth, poly, text)");
  BWindow *closed = livetest::dialog("Add Shape");
  ASSERT_NE(closed, nullptr);
  closed->PostMessage(B_QUIT_REQUESTED);
  idle();
  ASSERT_EQ(edit3d.shapeSet->nbShapes, 2);
  ASSERT_EQ(edit3d.action, actionShapeMove);
  // the rectangle dragged by its corner (5, 5) to (12, 12)
  drag(w, pixelOf(0, {5, 5, 0}), pixelOf(0, {12, 12, 0}));
  shape2dDef *circle = edit3d.shapeSet->shapes[0], *rectangle = edit3d.shapeSet->shapes[1];
  EXPECT_GT(rectangle->maxX, 10);
  stage(w, "drawn");

  // both selected, the rectangle last (A), the circle (B)
  selectBoth(circle, rectangle);
  int x[TOOLGRP_MAX_TOOLS], y[TOOLGRP_MAX_TOOLS];
  const int undoSteps = edit3d.undoCount;
  // "B - A" with "Keep", then "Cancel": nothing changes
  clickTool(w, "Boolean operation between curves");
  BWindow *boolean = livetest::dialog("Boolean Operation");
  ASSERT_NE(boolean, nullptr);
  ASSERT_EQ(toolGrpLayout(&bool2dWin.operations, x, y), BOOL2D_NB_RESULTS);
  EXPECT_EQ(sizeOf(boolean), std::make_pair(550, 460));
  livetest::clickAt(boolean, pt(x[3] + 50, y[3] + 10));  // "B - A"
  livetest::clickAt(boolean, pt(22, 225));               // "Keep"
  idle();
  EXPECT_EQ(bool2dWin.keep.selected, 0);
  livetest::clickAt(boolean, pt(135, 440));  // "Cancel"
  idle();
  EXPECT_EQ(edit3d.shapeSet->nbShapes, 2);
  EXPECT_EQ(edit3d.undoCount, undoSteps);

  // "A - B" with "Remove" (the choices start over at every opening)
  clickTool(w, "Boolean operation between curves");
  boolean = livetest::dialog("Boolean Operation");
  ASSERT_NE(boolean, nullptr);
  EXPECT_EQ(bool2dWin.operations.selected, 0);
  const test_kit::Capture unionShown = livetest::shown(boolean);
  livetest::clickAt(boolean, pt(x[2] + 50, y[2] + 10));  // "A - B"
  idle();
  EXPECT_EQ(bool2dWin.operations.selected, 2);
  EXPECT_EQ(bool2dWin.keep.selected, 1);  // "Remove"
  test_kit::Capture preview = livetest::shown(boolean);
  EXPECT_GT(livetest::changedIn(unionShown, preview, 140, 10, 539, 409), 0) << "the choice drawn at once";
  EXPECT_TRUE(livetest::anyIn(preview, 140, 10, 539, 409, livetest::rgbOf(210))) << "the outline drawn";
  livetest::savePicture(boolean, "shapetools_boolean_a_minus_b.png");
  livetest::clickAt(boolean, pt(45, 440));  // "Ok"
  idle();
  ASSERT_EQ(edit3d.shapeSet->nbShapes, 1);
  shape2dDef *result = edit3d.shapeSet->shapes[0];
  EXPECT_NE(result, rectangle);
  EXPECT_EQ(((selected3dDef *)edit3d.selection->element)->shape, result);
  // the rectangle's corner (12, 12) is kept, its corner (2, 2) inside the
  // circle is not: no point of the result lies inside the circle
  EXPECT_FLOAT_EQ(result->maxX, 12);
  EXPECT_FLOAT_EQ(result->maxY, 12);
  for (int i = 0; i < result->curves[0]->nbPoints; i++) {
    const curve2dPtDef &p = result->curves[0]->points[i];
    EXPECT_TRUE(!p.onCurve || p.x * p.x + p.y * p.y >= 100 - 0.01) << "point " << i;
  }
  stage(w, "a_minus_b");

  // a circle added again (the window of its size), and "Ok" pressed at
  // once takes the first result, the union, drawn from the opening
  clickTool(w, "Add new curve (smooth, poly, text)");
  BWindow *ask = livetest::dialog("Add Shape");
  ASSERT_NE(ask, nullptr);
  EXPECT_EQ(sizeOf(ask), std::make_pair(460, 75));
  livetest::clickAt(ask, pt(10 + 90 + 40, 50));  // "Circle"
  idle();
  ASSERT_EQ(edit3d.shapeSet->nbShapes, 2);
  selectBoth(edit3d.shapeSet->shapes[1], result);
  clickTool(w, "Boolean operation between curves");
  boolean = livetest::dialog("Boolean Operation");
  ASSERT_NE(boolean, nullptr);
  preview = livetest::shown(boolean);
  EXPECT_TRUE(livetest::anyIn(preview, 140, 10, 539, 409, livetest::rgbOf(210))) << "the union drawn";
  livetest::clickAt(boolean, pt(45, 440));  // "Ok"
  idle();
  ASSERT_EQ(edit3d.shapeSet->nbShapes, 1);
  EXPECT_FLOAT_EQ(edit3d.shapeSet->shapes[0]->minX, -10);
  EXPECT_FLOAT_EQ(edit3d.shapeSet->shapes[0]->maxX, 12);
  // closed by a close request after that "Ok", the window returns nothing
  addShape(w, 1);
  ASSERT_EQ(edit3d.shapeSet->nbShapes, 2);
  selectBoth(edit3d.shapeSet->shapes[1], edit3d.shapeSet->shapes[0]);
  clickTool(w, "Boolean operation between curves");
  boolean = livetest::dialog("Boolean Operation");
  ASSERT_NE(boolean, nullptr);
  boolean->PostMessage(B_QUIT_REQUESTED);
  idle();
  EXPECT_EQ(edit3d.shapeSet->nbShapes, 2);
  clickTool(w, "Cancel");
  ASSERT_EQ(edit3d.shapeSet, nullptr);

  // the open profile (a half circle with its ends on the y axis) turned
  // about y
  startLathe(w, 1);
  ASSERT_EQ(edit3d.action, actionShapePointSelect);
  stage(w, "open_profile");
  clickTool(w, "Proceed");
  clickWarning("Lathe", {"X", "Y", "Defined by the two end points"}, 1);
  ASSERT_EQ(nbElem(edit3d.objects), 1);
  const editObj3dDef *lathe = (const editObj3dDef *)edit3d.objects->element;
  EXPECT_TRUE(closedMesh(&lathe->mesh));
  EXPECT_EQ(edit3d.action, actionObjSelect);
  stage(w, "lathe");

  programtest::quit(w);
  ASSERT_EQ(run.program.wait_for(std::chrono::seconds(20)), std::future_status::ready);
}
