// The shape and path editors in the real program on the port layer,
// headless: the object toolbox's lathe starts a closed lathe drawing; a
// rectangle and a circle (put in as the shape toolbox's add commands will)
// are dragged in view 1, the rectangle scaled and turned through the shape
// popup's tools, the circle's smooth handle dragged (the other one
// mirrors), a point added on the circle, and the quick bar's Undo steps
// back; then an extrusion path (entered through the editor's start, as the
// extrusion's Ok will) gets its middle point dragged in views 1 and 2 and a
// point added. A picture per stage is left beside the test program.
#include <TestKit.h>
#include <gtest/gtest.h>
#include <math.h>

#include <chrono>
#include <string>
#include <vector>

#include "3dedcurv.h"
#include "3deddraw.h"
#include "action3d.h"
#include "action3dwin.h"
#include "edit3d.h"
#include "grmenu.h"
#include "livetest.h"
#include "programtest.h"
#include "programviews.h"
#include "toolframe.h"
#include "undo3d.h"
#include "win3d.h"

namespace {

using programtest::idle;
using programtest::pt;
using programtest::stage;
using programviews::clickToolAt;
using programviews::drag;
using programviews::middleOf;
using programviews::pixelOf;

// The point of the plane z = 0 under a pixel of view 1.
point2dDef planeAt(BPoint at) {
  point3dDef n{};
  n.local.z = 1;
  float p[3] = {0, 0, 0};
  EXPECT_EQ(ed3ddrawProjectToPlane(&win3d.views[0], (int)at.x, (int)at.y, &n, 0, p), 1);
  return {p[0], p[1]};
}

// Row `item` of the popup of view 1, chosen.
void choosePopupRow(BWindow *w, int item) {
  programviews::choosePopupRow(w, pt((int)middleOf(0).x + 150, (int)middleOf(0).y + 150), item);
}

// What the shape toolbox's add commands do: an undo step, the new shape
// appended and selected, the move tool.
void addShapeOf(curve2dDef *curve, int kind, const char *label) {
  idle();
  edit3dAddUndo(UNDO_SHAPES, label, actionShapeSelect);
  curve->kind = (unsigned char)kind;
  shape2dDef *shape = newShape2d();
  shape2dAdd(shape, curve);
  shape2dSetAdd(edit3d.shapeSet, shape);
  edit3dEmptySelection(&edit3d);
  selected3dDef *entry = newSelected3d(nullptr);
  entry->shape = shape;
  entry->curve = curve;
  addElem(&edit3d.selection, entry);
  edit3d.action = actionShapeMove;
  changeActionCallback();
  idle();
}

const curve2dPtDef &point(int shape, int i) { return edit3d.shapeSet->shapes[shape]->curves[0]->points[i]; }
BPoint pixelOfPoint(int shape, int i) { return pixelOf(0, {point(shape, i).x, point(shape, i).y, 0}); }

}  // namespace

TEST(ShapesProgram, ALatheDrawingEditedUndoneAndAnExtrusionPathEdited) {
  programtest::ProgramRun run(programtest::shippedSettings());
  BWindow *w = run.window;
  ASSERT_NE(w, nullptr);
  programtest::Steps steps("shapes");
  idle();
  edit3d.gridStepX = edit3d.gridStepY = edit3d.gridStepZ = 0;

  // the lathe from entry 15 of the object toolbox, a closed path chosen
  programtest::clickTab(w, 3);
  idle();
  ASSERT_EQ(edit3d.action, actionObjSelect);
  clickToolAt(w, 14);
  BWindow *ask = livetest::dialog("Rotate");
  ASSERT_NE(ask, nullptr);
  test_kit::Click(ask, pt(91, (int)ask->Bounds().Height() - 19));  // "Closed"
  idle();
  ASSERT_EQ(edit3d.action, actionShapeSelect);
  ASSERT_NE(edit3d.shapeSet, nullptr);
  EXPECT_EQ(edit3d.pendingAction, actionBuildLathe);
  stage(w, "lathe");

  // a rectangle dragged by its corner (5, 5), a circle by its point (10, 0)
  addShapeOf(newCurve2dRectangle(10, 10), CURVE2D_RECTANGLE, "Add Rectangle");
  BPoint to = pixelOf(0, {30, 30, 0});
  drag(w, pixelOfPoint(0, 0), to);
  point2dDef corner = planeAt(to);
  EXPECT_EQ(point(0, 0).x, corner.x);
  EXPECT_EQ(point(0, 0).y, corner.y);
  addShapeOf(newCurve2dCircle(10), CURVE2D_CIRCLE, "Add Circle");
  to = pixelOf(0, {-30, -30, 0});
  drag(w, pixelOfPoint(1, 0), to);
  point2dDef start = planeAt(to);
  EXPECT_EQ(point(1, 0).x, start.x);
  EXPECT_EQ(point(1, 0).y, start.y);
  stage(w, "drawn");

  // the rectangle selected, scaled twice and turned by 45 degrees about
  // its centre
  choosePopupRow(w, 2);  // "Select curves tool"
  programtest::click(w, pixelOfPoint(0, 2));
  ASSERT_EQ(nbElem(edit3d.selection), 1);
  ASSERT_EQ(((selected3dDef *)edit3d.selection->element)->shape, edit3d.shapeSet->shapes[0]);
  float cx = (point(0, 0).x + point(0, 2).x) / 2, cy = (point(0, 0).y + point(0, 2).y) / 2;
  choosePopupRow(w, 10);  // "Uniform scale curves tool"
  ASSERT_EQ(edit3d.action, actionShapeUnifScale);
  drag(w, pixelOfPoint(0, 0), pixelOf(0, {cx + 10, cy + 10, 0}));
  EXPECT_NEAR(point(0, 0).x - point(0, 1).x, 20, 0.5);
  EXPECT_NEAR(point(0, 0).y - point(0, 3).y, 20, 0.5);
  stage(w, "scaled");
  choosePopupRow(w, 11);  // "Rotate curves tool"
  float r = hypotf(point(0, 0).x - cx, point(0, 0).y - cy);
  drag(w, pixelOfPoint(0, 0), pixelOf(0, {cx, cy + r, 0}));
  float turned = atan2f(point(0, 0).y - cy, point(0, 0).x - cx) * 180 / (float)M_PI;
  EXPECT_NEAR(turned, 90, 1.01);
  EXPECT_NEAR(hypotf(point(0, 0).x - cx, point(0, 0).y - cy), r, 1e-3);
  stage(w, "turned");

  // the circle's points edited: point 0 picked, its handle dragged
  choosePopupRow(w, 2);  // "Select curves tool"
  programtest::click(w, pixelOfPoint(1, 6));
  ASSERT_EQ(((selected3dDef *)edit3d.selection->element)->shape, edit3d.shapeSet->shapes[1]);
  idle();
  edit3d.currentShape = edit3d.shapeSet->shapes[1];
  edit3dEmptySelection(&edit3d);
  edit3d.action = actionShapePointSelect;
  changeActionCallback();
  idle();
  ASSERT_EQ(edit3d.selectKind, selKindShapePoint);
  programtest::click(w, pixelOfPoint(1, 0));
  ASSERT_EQ(nbElem(edit3d.selection), 1);
  const float handleX = point(1, 1).x;
  const curve2dPtDef anchor = point(1, 0);
  to = pixelOf(0, {anchor.x + 10, anchor.y + 15, 0});
  drag(w, pixelOfPoint(1, 1), to);
  point2dDef handle = planeAt(to);
  EXPECT_EQ(point(1, 1).x, handle.x);
  EXPECT_EQ(point(1, 1).y, handle.y);
  EXPECT_NEAR(point(1, 11).x, 2 * anchor.x - handle.x, 1e-4) << "the other handle mirrors";
  EXPECT_NEAR(point(1, 11).y, 2 * anchor.y - handle.y, 1e-4);
  stage(w, "handle");

  // a point added on the circle at 225 degrees
  choosePopupRow(w, 8);  // "Add point tool"
  ASSERT_EQ(edit3d.action, actionShapePointAdd);
  float ox = start.x - 10, oy = start.y;  // the circle's centre
  programtest::click(w, pixelOf(0, {ox - 7.07f, oy - 7.07f, 0}));
  EXPECT_EQ(edit3d.shapeSet->shapes[1]->curves[0]->nbPoints, 15);
  stage(w, "point_added");

  // the quick bar's Undo: the point, then the handle
  programtest::undo(w);
  idle();
  EXPECT_EQ(edit3d.shapeSet->shapes[1]->curves[0]->nbPoints, 12);
  programtest::undo(w);
  idle();
  EXPECT_EQ(point(1, 1).x, handleX);
  stage(w, "undone");

  // an extrusion path: its middle point (0, 20, 0) picked and dragged to
  // y = 30 in view 1, then along z in view 2, and a point added
  idle();
  curve3dDef *path = newCurve3d(7);
  const float xy[7][2] = {{-60, -20}, {-40, -20}, {-20, 20}, {0, 20}, {20, 20}, {40, -20}, {60, -20}};
  for (int i = 0; i < 7; i++)
    path->points[i] = {xy[i][0], xy[i][1], 0, (unsigned char)(i % 3 == 0), 1, CURVE_SMOOTH, 0};
  ed3ddraw3dCurveStart(curve3dUpdate(path), actionBuildExtrudePath);
  idle();
  programtest::click(w, pixelOf(0, {0, 20, 0}));
  ASSERT_EQ(nbElem(edit3d.selection), 1);
  drag(w, pixelOf(0, {0, 20, 0}), pixelOf(0, {0, 30, 0}));
  EXPECT_NEAR(edit3d.curve3d->points[3].y, 30, 0.5);
  const float y = edit3d.curve3d->points[3].y;
  drag(w, pixelOf(1, {0, y, 0}), pixelOf(1, {0, y, 30}));
  EXPECT_NEAR(edit3d.curve3d->points[3].z, 30, 0.5);
  EXPECT_EQ(edit3d.curve3d->points[3].y, y);
  EXPECT_EQ(edit3d.curve3d->points[4].z, edit3d.curve3d->points[3].z) << "its handles follow";
  stage(w, "path_moved");
  choosePopupRow(w, 8);  // "Add point tool"
  ASSERT_EQ(edit3d.action, actionCurve3dAdd);
  programtest::click(w, pixelOf(0, {-50, -15, 0}));
  EXPECT_EQ(edit3d.curve3d->nbPoints, 10);
  stage(w, "path_point_added");

  programtest::quit(w);
  ASSERT_EQ(run.program.wait_for(std::chrono::seconds(20)), std::future_status::ready);
}
