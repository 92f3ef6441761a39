// The shape and path editors in four 3D views of a window on the real port
// layer, headless, driven by injected mouse and keys: in a lathe drawing a
// rectangle and a circle are added and moved, the rectangle scaled and
// turned through the shape popup's tools, the circle's smooth handle
// dragged (the other one mirrors), a point added on the circle and undone
// step by step; then an extrusion path edited in two views and given a
// point. The boxes of shape mode are read back in their colours; GEOS
// judges the scaled and turned rectangle. A picture of every
// stage is saved beside the test for people to look at. Then the tools'
// dialogs are answered by typing: the rectangle moved, scaled and turned,
// and a point of it and of the path moved. The test window's keys stand in
// for the shape toolbox: 'R' and 'C' add a rectangle and a circle, 'E'
// edits the first selected shape's points, 'U' undoes a step, 'P' starts
// the extrusion path, and 'm', 's', 'z', 't', 'v' and 'w' choose the move,
// scale, uniform scale, rotate, point move and path point move tools.
#include <math.h>

#include <string>

#include "3dedcurv.h"
#include "action3d.h"
#include "geosjudge.h"
#include "livetest.h"
#include "liveviews.h"
#include "undo3d.h"
#include "zkbe_app.h"

using namespace livetest;
using namespace liveviews;

namespace {

// What the shape toolbox's add commands do: an undo step, the new shape
// appended and selected, the move tool.
void addShapeOf(curve2dDef *curve, int kind, const char *label) {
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
  modelerUpdate();
}

// The extrusion's path: an arch in the plane z = 0, on-curve points 0, 3, 6.
curve3dDef *archPath() {
  const float xy[7][2] = {{-60, -20}, {-40, -20}, {-20, 20}, {0, 20}, {20, 20}, {40, -20}, {60, -20}};
  curve3dDef *c = newCurve3d(7);
  for (int i = 0; i < 7; i++) c->points[i] = {xy[i][0], xy[i][1], 0, (unsigned char)(i % 3 == 0), 1, CURVE_SMOOTH, 0};
  return curve3dUpdate(c);
}

int shapeKeys(int key) {
  switch (key) {
    case grKeyEscape: return -1;
    case 'R': addShapeOf(newCurve2dRectangle(10, 10), CURVE2D_RECTANGLE, "Add Rectangle"); return 1;
    case 'C': addShapeOf(newCurve2dCircle(10), CURVE2D_CIRCLE, "Add Circle"); return 1;
    case 'E':
      edit3d.currentShape = ((selected3dDef *)edit3d.selection->element)->shape;
      edit3dEmptySelection(&edit3d);
      edit3d.selectKind = selKindShapePoint;
      edit3d.action = actionShapePointSelect;
      modelerUpdate();
      return 1;
    case 'U':
      edit3dUndo(1);
      modelerUpdate();
      return 1;
    case 'P':
      ed3ddraw3dCurveStart(archPath(), actionBuildExtrudePath);
      modelerUpdate();
      return 1;
    default: break;
  }
  // the toolbox's tools that keep the selection
  const struct {
    int key, action;
  } tools[] = {{'m', actionShapeMove},   {'s', actionShapeScale},     {'z', actionShapeUnifScale},
               {'t', actionShapeRotate}, {'v', actionShapePointMove}, {'w', actionCurve3dMove}};
  for (const auto &t : tools)
    if (key == t.key) {
      edit3d.action = t.action;
      return 1;
    }
  return 0;
}

// A copy of a curve's points.
std::vector<curve2dPtDef> pointsOf(const curve2dDef *c) {
  return std::vector<curve2dPtDef>(c->points, c->points + c->nbPoints);
}

// The (x, y) of a curve's points.
std::vector<std::pair<float, float>> xyOf(const curve2dDef *c) {
  std::vector<std::pair<float, float>> out;
  for (int i = 0; i < c->nbPoints; i++) out.push_back({c->points[i].x, c->points[i].y});
  return out;
}

// Enter in view 1 (the focus taken by a press on empty ground), then the
// dialog's lines retyped one by one (Tab selects the next line's text): a
// form of labelled lines closes with its Ok button, a single prompt with
// Enter.
void typedAnswers(BWindow *w, const char *title, const std::vector<const char *> &answers, int preset, bool form) {
  clickIn(w, 30, 30);
  test_kit::TypeKey(w, server::kRawEnter);
  BWindow *d = dialog(title);
  ASSERT_NE(d, nullptr) << title;
  retype(d, preset, answers[0]);
  for (size_t i = 1; i < answers.size(); i++) {
    test_kit::TypeKey(d, server::kRawTab);
    test_kit::TypeText(d, answers[i]);
  }
  if (form)
    test_kit::Click(d, at(150, 30 * (int)answers.size() + 27));
  else
    test_kit::TypeKey(d, server::kRawEnter);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
}

class ShapesLive : public LiveViewsTest {};

TEST_F(ShapesLive, DrawMoveScaleTurnShapesDragAHandleAddAPointUndoAndEditAPath) {
  ed3ddraw2dCurveResetDrag();
  ed3ddraw3dCurveResetDrag();
  ed3ddrawCurvRegister();
  edit3d.splineRes = 12;
  ed3ddraw2dCurveStart(actionBuildLathe);

  std::vector<std::pair<double, double>> rectangle;
  float circleStart[2] = {0, 0}, handle[2] = {0, 0}, mirrored[2] = {0, 0};
  int withPoint = 0, afterUndo = 0, undoneHandleX = 0, pathPoints = 0;
  float pathMiddle[3] = {0, 0, 0};
  std::vector<curve2dPtDef> circleBefore;
  uint32 boxes[3] = {0, 0, 0}, colours[2] = {0, 0};
  runViews("Shapes", shapeKeys, [&](BWindow *w) {
    savePicture(w, "shapes_start.png");
    // a rectangle, dragged by its corner (5, 5) to (55, 55)
    typeKey(w, "R");
    dragIn(w, 205, 195, 255, 145);
    // a circle, dragged by (10, 0) to (-40, -50)
    typeKey(w, "C");
    dragIn(w, 210, 200, 160, 250);
    circleStart[0] = edit3d.shapeSet->shapes[1]->curves[0]->points[0].x;
    circleStart[1] = edit3d.shapeSet->shapes[1]->curves[0]->points[0].y;
    savePicture(w, "shapes_drawn.png");
    // shape mode, the circle selected: its start point's box in the
    // selected-part colour, its other points' boxes in the selected colour,
    // the unselected rectangle's start point in the selected colour
    test_kit::Capture shot;
    ASSERT_TRUE(test_kit::ReadPixels(w, &shot));
    boxes[0] = shot.At(157, 250);  // left side of the box of (-40, -50)
    boxes[1] = shot.At(147, 240);  // of (-50, -40)
    boxes[2] = shot.At(252, 145);  // of the rectangle's (55, 55)
    colours[0] = (uint32)zkgui_app->colorToRgb32(selectedPartColor);
    colours[1] = (uint32)zkgui_app->colorToRgb32(selectedColor);
    // the rectangle selected by a corner, scaled twice about its centre
    choosePopupItem(w, 300, 300, 2);   // "Select curves tool"
    clickIn(w, 245, 155);              // its corner (45, 45)
    choosePopupItem(w, 300, 300, 10);  // "Uniform scale curves tool"
    dragIn(w, 255, 145, 260, 140);     // (55, 55) to (60, 60)
    savePicture(w, "shapes_scaled.png");
    // turned by 45 degrees: the corner (60, 60) towards (50, 64)
    choosePopupItem(w, 300, 300, 11);  // "Rotate curves tool"
    dragIn(w, 260, 140, 250, 136);
    rectangle.clear();
    const curve2dDef *r = edit3d.shapeSet->shapes[0]->curves[0];
    for (int i = 0; i < r->nbPoints; i++) rectangle.push_back({r->points[i].x, r->points[i].y});
    savePicture(w, "shapes_turned.png");
    // the circle's points: its point (-40, -50) picked, its handle dragged
    choosePopupItem(w, 300, 300, 2);  // "Select curves tool"
    clickIn(w, 140, 250);             // its point (-60, -50)
    typeKey(w, "E");
    clickIn(w, 160, 250);  // point 0 at (-40, -50)
    circleBefore = pointsOf(edit3d.shapeSet->shapes[1]->curves[0]);
    dragIn(w, 160, 245, 170, 230);  // its handle (-40, -44.5) to (-30, -30)
    const curve2dDef *c = edit3d.shapeSet->shapes[1]->curves[0];
    handle[0] = c->points[1].x;
    handle[1] = c->points[1].y;
    mirrored[0] = c->points[11].x;
    mirrored[1] = c->points[11].y;
    savePicture(w, "shapes_handle.png");
    // a point added on the circle at 225 degrees
    choosePopupItem(w, 300, 300, 8);  // "Add point tool"
    clickIn(w, 143, 257);
    withPoint = edit3d.shapeSet->shapes[1]->curves[0]->nbPoints;
    savePicture(w, "shapes_added.png");
    // undone step by step: the point, then the handle
    typeKey(w, "U");
    afterUndo = edit3d.shapeSet->shapes[1]->curves[0]->nbPoints;
    typeKey(w, "U");
    undoneHandleX = (int)lroundf(edit3d.shapeSet->shapes[1]->curves[0]->points[1].x);
    savePicture(w, "shapes_undone.png");
    // the extrusion's path: its middle point picked and dragged up in view
    // 1, then along z in view 2 (looking along +x: screen x is z)
    typeKey(w, "P");
    clickIn(w, 200, 180);                         // (0, 20, 0)
    dragIn(w, 200, 180, 200, 170);                // to y = 30
    dragIn(w, SIDE + 200, 170, SIDE + 230, 170);  // to z = 30
    pathMiddle[0] = edit3d.curve3d->points[3].x;
    pathMiddle[1] = edit3d.curve3d->points[3].y;
    pathMiddle[2] = edit3d.curve3d->points[3].z;
    savePicture(w, "shapes_path_moved.png");
    choosePopupItem(w, 300, 300, 8);  // "Add point tool"
    clickIn(w, 145, 200);             // near the first stretch
    pathPoints = edit3d.curve3d->nbPoints;
    savePicture(w, "shapes_path_added.png");
  });

  const uint32 rgb = 0xFFFFFF;
  EXPECT_EQ(boxes[0] & rgb, colours[0] & rgb);
  EXPECT_EQ(boxes[1] & rgb, colours[1] & rgb);
  EXPECT_EQ(boxes[2] & rgb, colours[1] & rgb);
  EXPECT_NE(boxes[0] & rgb, boxes[1] & rgb);
  EXPECT_EQ(circleStart[0], -40);
  EXPECT_EQ(circleStart[1], -50);
  // the rectangle: 20 x 20 about (50, 50), turned by 45 degrees
  GeosJudge geos;
  std::vector<std::pair<double, double>> square = {{60, 60}, {40, 60}, {40, 40}, {60, 40}};
  ASSERT_EQ(rectangle.size(), 4u);
  EXPECT_LT(geos.mismatch(geos.polygon(rectangle), geos.rotated(square, 45, 50, 50)), 1e-2);
  // the smooth point's other handle mirrors the dragged one
  EXPECT_EQ(handle[0], -30);
  EXPECT_EQ(handle[1], -30);
  EXPECT_NEAR(mirrored[0], -50, 1e-4);
  EXPECT_NEAR(mirrored[1], -70, 1e-4);
  EXPECT_EQ(withPoint, 15);
  EXPECT_EQ(afterUndo, 12);
  ASSERT_FALSE(circleBefore.empty());
  EXPECT_EQ(undoneHandleX, (int)lroundf(circleBefore[1].x));
  EXPECT_EQ(pathMiddle[0], 0);
  EXPECT_EQ(pathMiddle[1], 30);
  EXPECT_EQ(pathMiddle[2], 30);
  EXPECT_EQ(pathPoints, 10);
  ed3ddraw2dCurveResetDrag();
  ed3ddraw3dCurveResetDrag();
}

TEST_F(ShapesLive, TypedAnswersMoveScaleAndTurnAShapeAndMoveAPointOfItAndOfAPath) {
  ed3ddraw2dCurveResetDrag();
  ed3ddraw3dCurveResetDrag();
  ed3ddrawCurvRegister();
  ed3ddraw2dCurveStart(actionBuildLathe);
  // the rectangle's corners (5, 5), (-5, 5), (-5, -5), (5, -5) after each
  // answer; a line left unreadable keeps its preset
  using Points = std::vector<std::pair<float, float>>;
  const struct {
    char tool;
    const char *title;
    std::vector<const char *> answers;
    int preset;
    bool form;
    Points corners;
  } steps[] = {
      {'m', "Shape Move", {"3", "-4"}, 1, true, {{8, 1}, {-2, 1}, {-2, -9}, {8, -9}}},
      {'m', "Shape Move", {"x", "2"}, 1, true, {{8, 3}, {-2, 3}, {-2, -7}, {8, -7}}},
      {'s', "Shape Scale", {"2", "3"}, 1, true, {{13, 13}, {-7, 13}, {-7, -17}, {13, -17}}},
      {'s', "Shape Scale", {"1", "?"}, 1, true, {{13, 13}, {-7, 13}, {-7, -17}, {13, -17}}},
      {'z', "Shape Scale", {"0.5"}, 3, false, {{8, 5.5f}, {-2, 5.5f}, {-2, -9.5f}, {8, -9.5f}}},
      {'t', "Shape Rotate", {"90"}, 1, true, {{-4.5f, 3}, {-4.5f, -7}, {10.5f, -7}, {10.5f, 3}}},
  };
  std::vector<Points> shown;
  Points afterPointMove;
  float pathPoint[3] = {0, 0, 0}, pathNeighbour[3] = {0, 0, 0};
  runViews("Typed", shapeKeys, [&](BWindow *w) {
    typeKey(w, "R");
    for (const auto &s : steps) {
      const char key[2] = {s.tool, 0};
      typeKey(w, key);
      typedAnswers(w, s.title, s.answers, s.preset, s.form);
      shown.push_back(xyOf(edit3d.shapeSet->shapes[0]->curves[0]));
    }
    // the corner now at (10.5, -7) picked in point mode and moved by (1, 2)
    typeKey(w, "E");
    clickIn(w, 210, 207);
    typeKey(w, "v");
    typedAnswers(w, "Shape Move point", {"1", "2"}, 1, true);
    afterPointMove = xyOf(edit3d.shapeSet->shapes[0]->curves[0]);
    // the path's middle point (0, 20, 0) moved by (1, 2, 3)
    typeKey(w, "P");
    clickIn(w, 200, 180);
    typeKey(w, "w");
    typedAnswers(w, "Shape Move point", {"1", "2", "3"}, 1, true);
    const curve3dPtDef &p = edit3d.curve3d->points[3], &q = edit3d.curve3d->points[0];
    pathPoint[0] = p.x, pathPoint[1] = p.y, pathPoint[2] = p.z;
    pathNeighbour[0] = q.x, pathNeighbour[1] = q.y, pathNeighbour[2] = q.z;
  });

  ASSERT_EQ(shown.size(), std::size(steps));
  for (size_t i = 0; i < shown.size(); i++) {
    ASSERT_EQ(shown[i].size(), 4u) << steps[i].title;
    for (int k = 0; k < 4; k++) {
      EXPECT_NEAR(shown[i][k].first, steps[i].corners[k].first, 1e-4) << i << " corner " << k;
      EXPECT_NEAR(shown[i][k].second, steps[i].corners[k].second, 1e-4) << i << " corner " << k;
    }
  }
  Points moved = steps[std::size(steps) - 1].corners;
  moved[2] = {11.5f, -5};
  ASSERT_EQ(afterPointMove.size(), 4u);
  for (int k = 0; k < 4; k++) {
    EXPECT_NEAR(afterPointMove[k].first, moved[k].first, 1e-4) << k;
    EXPECT_NEAR(afterPointMove[k].second, moved[k].second, 1e-4) << k;
  }
  EXPECT_EQ(pathPoint[0], 1);
  EXPECT_EQ(pathPoint[1], 22);
  EXPECT_EQ(pathPoint[2], 3);
  EXPECT_EQ(pathNeighbour[0], -60) << "an unselected point stays";
  EXPECT_EQ(pathNeighbour[1], -20);
  EXPECT_EQ(pathNeighbour[2], 0);
  ed3ddraw2dCurveResetDrag();
  ed3ddraw3dCurveResetDrag();
}

}  // namespace
