// The 2D shape editor driven through the view's events in view 1 (world
// (x, y) is pixel (200 + x, 200 - y)): shape selection with Shift and the
// start-point drag, duplicate and move, free and uniform scaling and
// rotation by dragging and by typed values (GEOS judges the outlines, and
// its offset curves judge the parallel curves), the point tools with the
// corner, continuous and smooth handle rules, adding points, views that
// see the plane edge-on, the popups, an undo in the middle of a drag, and
// the pixels of the shapes drawn in shape and point mode.
#include <math.h>

#include "curvetest.h"
#include "geosjudge.h"
#include "viewpixels.h"

class ShapeEditor : public CurveTest {
 protected:
  void SetUp() override {
    CurveTest::SetUp();
    ed3ddraw2dCurveStart(actionBuildLathe);
  }
  // A shape of the curve moved by (dx, dy), appended to the set.
  static shape2dDef *addShape(curve2dDef *curve, float dx = 0, float dy = 0, int kind = CURVE2D_FREE) {
    curve2dMove(curve, dx, dy);
    curve->kind = (unsigned char)kind;
    shape2dDef *shape = newShape2d();
    shape2dAdd(shape, curve);
    shape2dSetAdd(edit3d.shapeSet, shape);
    return shape;
  }
  static void selectShapes(const std::vector<shape2dDef *> &shapes) {
    edit3dEmptySelection(&edit3d);
    for (shape2dDef *s : shapes) {
      selected3dDef *e = newSelected3d(nullptr);
      e->shape = s;
      e->curve = s->curves[0];
      addElemAtEnd(&edit3d.selection, e);
    }
  }
  // Point mode on the shape with these points of its first curve selected.
  static void selectPoints(shape2dDef *shape, const std::vector<int> &points, int action) {
    edit3d.currentShape = shape;
    edit3d.selectKind = selKindShapePoint;
    edit3d.action = action;
    edit3dEmptySelection(&edit3d);
    for (int i : points) {
      selected3dDef *e = newSelected3d(nullptr);
      e->curve = shape->curves[0];
      e->index = i;
      addElemAtEnd(&edit3d.selection, e);
    }
  }
  // The positions in the set of the selected shapes, in list order.
  static std::vector<int> selectedShapes() {
    std::vector<int> out;
    for (listDef *n = edit3d.selection; n; n = n->next)
      for (int i = 0; i < edit3d.shapeSet->nbShapes; i++)
        if (edit3d.shapeSet->shapes[i] == ((selected3dDef *)n->element)->shape) out.push_back(i);
    return out;
  }
  static std::vector<int> selectedPoints() {
    std::vector<int> out;
    for (listDef *n = edit3d.selection; n; n = n->next) out.push_back(((selected3dDef *)n->element)->index);
    return out;
  }
  void pressAt(float x, float y) { press(px(x, y).first, px(x, y).second); }
  void dragAt(float x, float y) { dragTo(px(x, y).first, px(x, y).second); }
  void releaseAt(float x, float y) { release(px(x, y).first, px(x, y).second); }
  static std::vector<std::pair<double, double>> pointsOf(const curve2dDef *c) {
    std::vector<std::pair<double, double>> out;
    for (int i = 0; i < c->nbPoints; i++) out.push_back({c->points[i].x, c->points[i].y});
    return out;
  }
};

TEST_F(ShapeEditor, APressSelectsTheLastHitShapeAndShiftTogglesEachHitShapeInSetOrder) {
  addShape(newCurve2dRectangle(10, 10));         // A
  addShape(newCurve2dRectangle(10, 10));         // B, on A
  addShape(newCurve2dRectangle(10, 10), 50, 0);  // C
  const struct {
    float x, y;
    int shift;
    std::vector<int> selected;
  } steps[] = {
      {-5, -5, 0, {1}},     // both hit: the later one wins
      {-5, -5, 1, {0}},     // A joins, then B leaves (two were selected)
      {-5, -5, 1, {0, 1}},  // A stays (the only one), then B joins
      {45, -5, 0, {2}},     // C alone
      {45, -5, 1, {2}},     // the only selected shape stays
      {100, 100, 0, {2}},   // nothing under the mouse
      {5, 5, 0, {1}},       // the start points of A and B
  };
  for (const auto &s : steps) {
    test_kit::SetModifiers(s.shift ? B_LEFT_SHIFT_KEY : 0);
    calls().clear();
    pressAt(s.x, s.y);
    releaseAt(s.x, s.y);
    EXPECT_EQ(selectedShapes(), s.selected) << s.x << "," << s.y << " shift " << s.shift;
    EXPECT_EQ(calls().empty(), s.x == 100) << "a pick refreshes the views";
  }
  test_kit::SetModifiers(0);
  std::vector<std::string> expected = {"point: select shape 0",
                                       "point: select shape 0",
                                       "point: add shape 0 to seleted list",
                                       "point: remove shape 0 from selected list",
                                       "point: add shape 0 to seleted list",
                                       "point: select shape 0",
                                       "point: select shape 0",
                                       "point: select shape 0"};
  EXPECT_EQ(logLines(), expected);
  EXPECT_EQ(statusTexts().back(), "shape :\n# curves=1\n# pts=4");
  EXPECT_TRUE(undoLabels().empty()) << "selecting changes nothing";
}

TEST_F(ShapeEditor, AClickOnTheStartPointDeselectsWhileADragPutsItOnTheGridAsOneUndoStep) {
  shape2dDef *a = addShape(newCurve2dRectangle(10, 10));
  shape2dDef *b = addShape(newCurve2dRectangle(10, 10), 30, 0);
  // the move cursor over a selected shape's start point
  selectShapes({b});
  const struct {
    float x, y;
    int cursor;
  } hovers[] = {{35, 5, CURSOR_MOVE}, {5, 5, CURSOR_DEFAULT}, {25, 5, CURSOR_DEFAULT}};
  for (const auto &h : hovers) {
    send(grEvMove, px(h.x, h.y).first, px(h.x, h.y).second);
    EXPECT_EQ(cursor(), h.cursor) << h.x;
  }
  send(grEvMove, px(35, 5).first, px(35, 5).second);
  pressAt(100, 100);  // a press on nothing: the default cursor
  EXPECT_EQ(cursor(), CURSOR_DEFAULT);
  releaseAt(100, 100);
  selectShapes({b, a});
  send(grEvMove, px(5, 5).first, px(5, 5).second);
  EXPECT_EQ(cursor(), CURSOR_MOVE);
  pressAt(5, 5);
  calls().clear();
  releaseAt(5, 5);
  EXPECT_EQ(selectedShapes(), std::vector<int>{1}) << "the clicked one leaves";
  EXPECT_EQ(calls(), std::vector<std::string>{"update"});
  EXPECT_EQ(cursor(), CURSOR_DEFAULT);
  selectShapes({a});
  pressAt(5, 5);
  releaseAt(5, 5);
  EXPECT_TRUE(selectedShapes().empty());
  EXPECT_TRUE(undoLabels().empty());

  edit3d.gridStepX = edit3d.gridStepY = 4;
  selectShapes({a});
  pressAt(5, 5);
  dragAt(13, 15);  // snapped to (12, 16)
  dragAt(13, 15);
  releaseAt(13, 15);
  EXPECT_EQ(a->curves[0]->points[0].x, 12);
  EXPECT_EQ(a->curves[0]->points[0].y, 16);
  EXPECT_EQ(a->curves[0]->points[2].x, 2);
  EXPECT_EQ(a->curves[0]->points[2].y, 6);
  EXPECT_EQ(selectedShapes(), std::vector<int>{0}) << "a drag keeps the shape selected";
  EXPECT_EQ(statusTexts().back(), "pos :\nx=12\ny=16\nz=0");
  EXPECT_EQ(undoLabels(), std::vector<std::string>{"Move Shape"});
  // a drag back to where it was pressed moved the shape: it stays selected;
  // then a click deselects
  pressAt(12, 16);
  dragAt(20, 20);
  calls().clear();
  dragAt(12, 16);
  EXPECT_EQ(calls(), std::vector<std::string>{"update"});
  releaseAt(12, 16);
  EXPECT_EQ(selectedShapes(), std::vector<int>{0});
  pressAt(12, 16);
  releaseAt(12, 16);
  EXPECT_TRUE(selectedShapes().empty());
  edit3dUndo(1);
  edit3dUndo(1);
  EXPECT_EQ(edit3d.shapeSet->shapes[0]->curves[0]->points[0].x, 5);
  EXPECT_EQ(edit3d.shapeSet->shapes[0]->curves[0]->points[0].y, 5);
}

TEST_F(ShapeEditor, DuplicatesFollowTheMouseWhileTheOriginalsStayAndEmptyPressesPushNothing) {
  shape2dDef *a = addShape(newCurve2dRectangle(10, 10));
  selectShapes({a});
  edit3d.action = actionShapeDup;
  pressAt(100, 100);
  calls().clear();
  releaseAt(100, 100);
  EXPECT_TRUE(calls().empty()) << "nothing grabbed, nothing to refresh";
  EXPECT_TRUE(undoLabels().empty());
  EXPECT_EQ(edit3d.shapeSet->nbShapes, 1);

  pressAt(5, 5);
  dragAt(15, 25);
  releaseAt(15, 25);
  ASSERT_EQ(edit3d.shapeSet->nbShapes, 2);
  const shape2dDef *copy = edit3d.shapeSet->shapes[1];
  EXPECT_EQ(selectedShapes(), std::vector<int>{1});
  EXPECT_EQ(copy->curves[0]->points[0].x, 15);
  EXPECT_EQ(copy->curves[0]->points[2].y, 15);
  EXPECT_EQ(copy->minX, 5);
  EXPECT_EQ(copy->maxY, 25);
  EXPECT_EQ(a->curves[0]->points[0].x, 5) << "the original stays";
  EXPECT_EQ(copy->curves[0]->matrix.tx, 0) << "a copy's drag moves its points only";
  EXPECT_EQ(undoLabels(), std::vector<std::string>{"Duplicate shapes"});
  EXPECT_EQ(logLines(), std::vector<std::string>{"shape: dup 1 shapes"});
  EXPECT_EQ(statusTexts().back(), "vertex :\nx=15\ny=25\nz=0");

  // two shapes: the grabbed point of the first one's copy follows the
  // mouse, and a hidden point is not grabbed
  shape2dDef *b = addShape(newCurve2dRectangle(10, 10), 40, 0);
  selectShapes({a, b});
  a->curves[0]->points[1].visible = 0;
  pressAt(-5, 5);
  EXPECT_EQ(edit3d.shapeSet->nbShapes, 3);
  pressAt(5, 5);
  dragAt(0, -20);
  releaseAt(0, -20);
  ASSERT_EQ(edit3d.shapeSet->nbShapes, 5);
  EXPECT_EQ(edit3d.shapeSet->shapes[3]->curves[0]->points[0].x, 0);
  EXPECT_EQ(edit3d.shapeSet->shapes[3]->curves[0]->points[0].y, -20);
  EXPECT_EQ(edit3d.shapeSet->shapes[4]->curves[0]->points[0].x, 40);
  EXPECT_EQ(edit3d.shapeSet->shapes[4]->curves[0]->points[0].y, -20);
  EXPECT_EQ(selectedShapes(), (std::vector<int>{3, 4}));
}

TEST_F(ShapeEditor, EnterInTheMoveToolAsksTheMoveAndInTheDuplicateToolNothing) {
  shape2dDef *a = addShape(newCurve2dRectangle(10, 10));
  selectShapes({a});
  const struct {
    int action, key;
    size_t steps;
  } cases[] = {{actionShapeMove, 13, 1}, {actionShapeMove, 12, 0}, {actionShapeDup, 13, 0}};
  for (const auto &c : cases) {
    undo3dEmptyRing(&edit3d);
    edit3d.action = c.action;
    key(c.key);
    // headless the dialog answers its presets: a move by (0, 0)
    EXPECT_EQ(undoLabels().size(), c.steps) << c.action << " key " << c.key;
  }
  EXPECT_EQ(logLines().size(), 1u);
}

TEST_F(ShapeEditor, AShapeOfThreeCurvesMovesExactlyAsFarAsTheMouse) {
  shape2dDef *a = addShape(newCurve2dRectangle(40, 40));
  shape2dAdd(a, newCurve2dCircle(5));
  curve2dDef *far = newCurve2dCircle(3);
  curve2dMove(far, 10, 10);
  shape2dAdd(a, far);
  shape2dDef *before = shape2dDup(a);
  selectShapes({a});
  edit3d.action = actionShapeMove;
  pressAt(100, 100);
  EXPECT_TRUE(undoLabels().empty()) << "nothing grabbed, nothing pushed";
  edit3d.gridStepX = edit3d.gridStepY = 5;
  pressAt(20, 20);
  dragAt(25, 10);
  calls().clear();
  dragAt(41, 9);  // on the grid: (40, 10)
  EXPECT_EQ(calls(), std::vector<std::string>{"update"});
  EXPECT_EQ(statusTexts().back(), "vertex :\nx=40\ny=10\nz=0");
  statusTexts().clear();
  calls().clear();
  releaseAt(41, 9);
  EXPECT_EQ(statusTexts(), std::vector<std::string>{"vertex :\nx=40\ny=10\nz=0"});
  EXPECT_EQ(calls(), std::vector<std::string>{"update"});
  // the release ends the drag: a later drag holds nothing, and every event
  // answers 1, which keeps the program's event loop going
  EXPECT_EQ(send(grEvDrag, px(60, 60).first, px(60, 60).second), 1);
  EXPECT_EQ(a->curves[0]->points[0].x, 40);
  for (int c = 0; c < 3; c++) {
    for (int i = 0; i < a->curves[c]->nbPoints; i++) {
      EXPECT_FLOAT_EQ(a->curves[c]->points[i].x, before->curves[c]->points[i].x + 20);
      EXPECT_FLOAT_EQ(a->curves[c]->points[i].y, before->curves[c]->points[i].y - 10);
    }
    EXPECT_EQ(a->curves[c]->matrix.tx, before->curves[c]->matrix.tx + 20) << "kept in each curve's transform";
    EXPECT_EQ(a->curves[c]->matrix.ty, before->curves[c]->matrix.ty - 10);
  }
  EXPECT_EQ(a->minX, 0);
  EXPECT_EQ(a->maxY, 10);
  EXPECT_EQ(undoLabels(), std::vector<std::string>{"Move Shapes"});
  freeShape2d(before);

  // the typed move records its step and log line even with no selection
  edit3dEmptySelection(&edit3d);
  ed3ddraw2dCurveMoveBy(1, 2);
  EXPECT_EQ(undoLabels().back(), "Move Shape");
  ASSERT_FALSE(logLines().empty());
  EXPECT_EQ(logLines().back(), "shape: move by  (1, 2, 0)");
  EXPECT_EQ(a->curves[0]->points[0].x, 40);
}

TEST_F(ShapeEditor, ScaleDragsFollowTheGrabbedPointNeverFlipAndTheOutlineScales) {
  const struct {
    int action;
    float toX, toY, sx, sy;
  } cases[] = {
      {actionShapeScale, 10, 10, 2, 2},          {actionShapeScale, 10, 5, 2, 1},
      {actionShapeScale, -5, -5, 0.01f, 0.01f},   // across the centre: the floor, no mirror
      {actionShapeUnifScale, 10, 6, 1.2f, 1.2f},  // the smaller factor on both axes
      {actionShapeUnifScale, 6, 10, 1.2f, 1.2f},
  };
  GeosJudge geos;
  for (const auto &c : cases) {
    ed3ddraw2dCurveStart(actionBuildLathe);
    undo3dEmptyRing(&edit3d);
    shape2dDef *a = addShape(newCurve2dRectangle(10, 10));
    std::vector<std::pair<double, double>> expected;
    for (auto [x, y] : pointsOf(a->curves[0])) expected.push_back({x * c.sx, y * c.sy});
    selectShapes({a});
    edit3d.action = c.action;
    pressAt(5, 5);
    dragAt(c.toX + 7, c.toY + 3);  // each drag starts again from the shapes at the press
    calls().clear();
    dragAt(c.toX, c.toY);
    EXPECT_EQ(calls(), std::vector<std::string>{"update"});
    EXPECT_FLOAT_EQ(a->curves[0]->points[2].x, (float)expected[2].first);
    char shown[64];
    snprintf(shown, sizeof shown, "scale :\nsx=%g\nsy=%g", (double)c.sx, (double)c.sy);
    EXPECT_EQ(statusTexts().back(), shown);
    releaseAt(c.toX, c.toY);
    const curve2dDef *curve = a->curves[0];
    EXPECT_NEAR(geos.area(geos.polygon(curve)), 100 * c.sx * c.sy, 1e-3);
    EXPECT_LT(geos.mismatch(geos.polygon(curve), geos.polygon(expected)), 1e-4);
    EXPECT_FLOAT_EQ(curve->matrix.a, c.sx) << "the release composes the scale once";
    EXPECT_FLOAT_EQ(curve->matrix.d, c.sy);
    EXPECT_FLOAT_EQ(a->maxX, 5 * c.sx);
    EXPECT_EQ(undoLabels(), std::vector<std::string>{"Scale shape"});
    EXPECT_EQ(statusTexts().back(), "shape :\n# curves=1\n# pts=4");
    dragAt(c.toX + 10, c.toY + 10);  // after the release a drag holds nothing
    EXPECT_FLOAT_EQ(curve->points[0].x, 5 * c.sx);
  }
  // a press on nothing, or on a hidden point, holds nothing and pushes nothing
  undo3dEmptyRing(&edit3d);
  shape2dDef *a = edit3d.shapeSet->shapes[0];
  a->curves[0]->points[1].visible = 0;
  float x1 = a->curves[0]->points[1].x, y1 = a->curves[0]->points[1].y;
  for (auto [x, y] : {std::pair<float, float>{100, 100}, {x1, y1}}) {
    pressAt(x, y);
    dragAt(x - 20, y + 20);
    releaseAt(x - 20, y + 20);
  }
  EXPECT_TRUE(undoLabels().empty());
  EXPECT_EQ(a->curves[0]->points[1].x, x1);
}

TEST_F(ShapeEditor, AGrabbedPointOnTheCentreOnBothAxesScalesByOne) {
  // a square and a three-point line whose middle point lies on the centre
  shape2dDef *a = addShape(newCurve2dRectangle(10, 10));
  curve2dDef *line = newCurve2d(3);
  for (int i = 0; i < 3; i++) line->points[i] = {(float)(10 * i - 10), 0, 1, 1, CURVE_CORNER, 0};
  shape2dAdd(a, curve2dUpdate(line));
  for (int action : {actionShapeScale, actionShapeUnifScale}) {
    selectShapes({a});
    edit3d.action = action;
    pressAt(0, 0);
    dragAt(30, 30);
    EXPECT_EQ(statusTexts().back(), "scale :\nsx=1\nsy=1") << action;
    releaseAt(30, 30);
    EXPECT_EQ(a->curves[0]->points[0].x, 5);
    EXPECT_EQ(a->curves[0]->points[0].y, 5);
  }
}

TEST_F(ShapeEditor, ARotationDragThirtyDegreesClockwiseShows330AndTurnsTheOutline) {
  shape2dDef *a = addShape(newCurve2dRectangle(10, 10));
  auto square = pointsOf(a->curves[0]);
  selectShapes({a});
  edit3d.action = actionShapeRotate;
  pressAt(5, 5);
  dragAt(0, 0);
  EXPECT_EQ(statusTexts().back(), "rotate :\nt=0") << "the mouse on the centre turns nothing";
  dragAt(96, 25);  // 45 - 14.6 degrees
  EXPECT_EQ(statusTexts().back(), "rotate :\nt=330");
  releaseAt(96, 25);
  GeosJudge geos;
  EXPECT_LT(geos.mismatch(geos.polygon(a->curves[0]), geos.rotated(square, -30, 0, 0)), 1e-3);
  EXPECT_EQ(undoLabels(), std::vector<std::string>{"Rotate shapes"});
}

TEST_F(ShapeEditor, TypedScaleRotationAndParallelCurvesMatchGeos) {
  GeosJudge geos;
  shape2dDef *a = addShape(newCurve2dRectangle(10, 10), 20, 0);
  shape2dDef *round = addShape(newCurve2dCircle(10), -40, 0);
  auto square = pointsOf(a->curves[0]);

  // no selection: the rotation and the parallel curves push nothing, but log
  ed3ddraw2dCurveRotateBy(30);
  ed3ddraw2dCurveParallelBy(1);
  EXPECT_TRUE(undoLabels().empty());
  ASSERT_EQ(logLines().size(), 2u);
  EXPECT_EQ(logLines()[0], "shape: rotate by 30");
  EXPECT_EQ(logLines()[1].rfind("shape: // by ", 0), 0u);

  selectShapes({a});
  ed3ddraw2dCurveRotateBy(-330);  // 30 counter-clockwise about the centre (20, 0)
  EXPECT_LT(geos.mismatch(geos.polygon(a->curves[0]), geos.rotated(square, 30, 20, 0)), 1e-3);
  ed3ddraw2dCurveRotateBy(690);  // back by 30
  EXPECT_LT(geos.mismatch(geos.polygon(a->curves[0]), geos.polygon(square)), 1e-3);

  // the offset moves each point along its own normal (a sharp corner along
  // its bisector), so it lies between GEOS's offsets by 0.6 d and by d
  const struct {
    shape2dDef *shape;
    float d;
  } offsets[] = {{a, 1}, {round, 2}};
  for (const auto &o : offsets) {
    selectShapes({o.shape});
    GEOSGeometry *before = geos.polygon(o.shape->curves[0], 64);
    ed3ddraw2dCurveParallelBy(o.d);
    GEOSGeometry *after = geos.polygon(o.shape->curves[0], 64);
    EXPECT_LT(geos.outside(after, geos.buffer(before, o.d, true)), 1e-3);
    EXPECT_LT(geos.outside(geos.buffer(before, 0.6 * o.d, false), after), 1e-3);
    EXPECT_GT(geos.area(after), geos.area(before));
  }
  EXPECT_NEAR(round->curves[0]->points[0].x, -28, 1e-4) << "the circle's on-curve points at radius 12";

  double area = geos.area(geos.polygon(round->curves[0], 64));
  ed3ddraw2dCurveScaleBy(2, 0.5);
  EXPECT_NEAR(geos.area(geos.polygon(round->curves[0], 64)), area, 1e-3 * area);
  EXPECT_NEAR(round->maxX - round->minX, 48, 1e-3);
  EXPECT_NEAR(round->maxY - round->minY, 12, 1e-3);
  std::vector<std::string> expected = {"Rotate shapes", "Rotate shapes", "Paralell", "Paralell", "Scale Shape"};
  EXPECT_EQ(undoLabels(), expected);
}

TEST_F(ShapeEditor, DraggingAHandleFollowsItsAnchorsKind) {
  // circle of radius 10 about (0, 5): point 0 at (10, 5) between handles 11 and 1
  const struct {
    int kind;
    float ox, oy;
  } cases[] = {
      {CURVE_CORNER, 10, 5 - 5.5228f},
      {CURVE_CONTINUOUS, 10 - 5.5228f * 5 / sqrtf(250), 5 - 5.5228f * 15 / sqrtf(250)},
      {CURVE_SMOOTH, 5, -10},
  };
  for (const auto &c : cases) {
    ed3ddraw2dCurveStart(actionBuildLathe);
    shape2dDef *s = addShape(newCurve2dCircle(10), 0, 5, CURVE2D_CIRCLE);
    curve2dDef *curve = s->curves[0];
    curve->points[0].continuity = (unsigned char)c.kind;
    float ox = curve->points[11].x, oy = curve->points[11].y;
    EXPECT_NEAR(ox, 10, 1e-4);
    EXPECT_NEAR(oy, 5 - 5.5228f, 1e-3);
    selectPoints(s, {}, actionShapePointSelect);
    pressAt(10, 5);  // picks point 0
    releaseAt(10, 5);
    EXPECT_EQ(selectedPoints(), std::vector<int>{0});
    auto h = pixelOf({curve->points[1].x, curve->points[1].y, 0});
    press(h.first, h.second);
    calls().clear();
    dragAt(15, 20);
    EXPECT_EQ(calls(), std::vector<std::string>{"update"});
    releaseAt(15, 20);
    EXPECT_EQ(curve->points[1].x, 15);
    EXPECT_EQ(curve->points[1].y, 20);
    EXPECT_NEAR(curve->points[11].x, c.ox, 1e-3) << c.kind;
    EXPECT_NEAR(curve->points[11].y, c.oy, 1e-3) << c.kind;
    EXPECT_EQ(curve->points[0].x, 10) << "the anchor stays";
    EXPECT_EQ(curve->kind, CURVE2D_FREE) << "an edited circle is a free curve";
    EXPECT_EQ(statusTexts().back(), "vertex :\nx=15\ny=20");
    // the point itself dragged takes its handles along
    pressAt(10, 5);
    dragAt(12, 8);
    releaseAt(12, 8);
    EXPECT_EQ(curve->points[1].x, 17);
    EXPECT_NEAR(curve->points[11].y, c.oy + 3, 1e-3);
    // hidden, a selected point's handles are not grabbed: a press there picks nothing
    curve->points[0].visible = 0;
    h = pixelOf({curve->points[1].x, curve->points[1].y, 0});
    press(h.first, h.second);
    dragAt(40, 40);
    releaseAt(40, 40);
    EXPECT_EQ(curve->points[1].x, 17);
  }
}

TEST_F(ShapeEditor, AClickOnASelectedPointDeselectsItWithoutAStepAndADragMovesItOnTheGrid) {
  shape2dDef *s = addShape(newCurve2dRectangle(10, 10));
  curve2dDef *curve = s->curves[0];
  selectPoints(s, {0, 1}, actionShapePointSelect);
  pressAt(5, 5);
  releaseAt(5, 5);
  EXPECT_EQ(selectedPoints(), std::vector<int>{1});
  EXPECT_TRUE(undoLabels().empty());

  edit3d.gridStepX = edit3d.gridStepY = 4;
  pressAt(-5, 5);
  dragAt(-9, 15);  // snapped to (-8, 16)
  releaseAt(-9, 15);
  EXPECT_EQ(curve->points[1].x, -8);
  EXPECT_EQ(curve->points[1].y, 16);
  EXPECT_EQ(curve->points[0].x, 5) << "on-curve neighbours stay";
  EXPECT_EQ(curve->points[2].y, -5);
  EXPECT_EQ(selectedPoints(), std::vector<int>{1});
  EXPECT_EQ(undoLabels(), std::vector<std::string>{"Move Points"});

  // dragged away and back, the release where the press was is no click
  pressAt(-8, 16);
  dragAt(0, 0);
  dragAt(-8, 16);
  releaseAt(-8, 16);
  EXPECT_EQ(selectedPoints(), std::vector<int>{1});
  EXPECT_EQ(undoLabels(), (std::vector<std::string>{"Move Points", "Move Points"}));
}

TEST_F(ShapeEditor, TheMoveToolMovesEverySelectedPointAndItsHandleDragEndsThePrimitive) {
  shape2dDef *s = addShape(newCurve2dCircle(10), 0, 0, CURVE2D_CIRCLE);
  curve2dDef *curve = s->curves[0];
  curve2dDef *before = curve2dDup(curve);
  selectPoints(s, {0, 3, 6}, actionShapePointMove);
  curve->points[6].visible = 0;
  pressAt(-10, 0);
  EXPECT_TRUE(undoLabels().empty()) << "a hidden point is not grabbed";
  pressAt(10, 0);  // point 0
  calls().clear();
  dragAt(15, 2);
  EXPECT_EQ(calls(), std::vector<std::string>{"update"});
  statusTexts().clear();
  releaseAt(15, 2);
  EXPECT_EQ(statusTexts(), std::vector<std::string>{"vertex :\nx=15\ny=2"});
  dragAt(30, 30);  // after the release a drag holds nothing
  for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 11}) {
    EXPECT_FLOAT_EQ(curve->points[i].x, before->points[i].x + 5) << i;
    EXPECT_FLOAT_EQ(curve->points[i].y, before->points[i].y + 2) << i;
  }
  EXPECT_EQ(curve->points[9].x, before->points[9].x);
  EXPECT_EQ(undoLabels(), std::vector<std::string>{"Move Points"});

  // a handle grabbed in the move tool: the curve is no primitive any more
  curve->kind = CURVE2D_CIRCLE;
  curve->points[6].visible = 1;
  auto h = pixelOf({curve->points[1].x, curve->points[1].y, 0});
  press(h.first, h.second);
  dragAt(20, 20);
  releaseAt(20, 20);
  EXPECT_EQ(curve->points[1].x, 20);
  EXPECT_EQ(curve->points[3].x, before->points[3].x + 5) << "a handle moves alone";
  EXPECT_EQ(curve->kind, CURVE2D_FREE);
  EXPECT_EQ(undoLabels().back(), "Move Tangents");
  freeCurve2d(before);
}

TEST_F(ShapeEditor, AddingOnACubicStretchGivesASmoothPointBetweenTwoHandlePairs) {
  shape2dDef *s = addShape(newCurve2dCircle(10), 0, 0, CURVE2D_CIRCLE);
  curve2dDef *curve = s->curves[0];
  selectPoints(s, {}, actionShapePointAdd);
  edit3d.gridStepX = edit3d.gridStepY = 4;  // the press is not put on the grid
  // near the curve at 45 degrees; nothing selected, one shape of one curve
  calls().clear();
  pressAt(7, 7);
  EXPECT_EQ(calls(), std::vector<std::string>{"update"});
  ASSERT_EQ(curve->nbPoints, 15);
  ASSERT_EQ(selectedPoints().size(), 1u);
  int at = selectedPoints()[0];
  EXPECT_EQ(at, 3);
  std::vector<int> onCurve;
  for (int i = 0; i < 7; i++) onCurve.push_back(curve->points[i].onCurve);
  EXPECT_EQ(onCurve, (std::vector<int>{1, 0, 0, 1, 0, 0, 1}));
  EXPECT_EQ(curve->points[at].continuity, CURVE_SMOOTH);
  EXPECT_NEAR(hypotf(curve->points[at].x, curve->points[at].y), 10, 0.05);
  EXPECT_EQ(curve->kind, CURVE2D_FREE);
  EXPECT_EQ(undoLabels(), std::vector<std::string>{"Add Point"});
  EXPECT_EQ(statusTexts().back(), "vertex :\nx=7\ny=7");

  // one shape of two curves, or two shapes, and nothing selected: which curve is meant?
  curve2dDef *inner = newCurve2dRectangle(4, 4);
  shape2dAdd(s, inner);
  edit3dEmptySelection(&edit3d);
  pressAt(2, 0);
  addShape(newCurve2dRectangle(4, 4), 30, 0);
  edit3dEmptySelection(&edit3d);
  pressAt(30, 2);
  const std::string warned = "Add Point on Curve: Please, select a Curve before adding points.";
  EXPECT_EQ(warnings(), (std::vector<std::string>{warned, warned}));
  EXPECT_EQ(inner->nbPoints, 4);
  EXPECT_EQ(undoLabels().size(), 1u);

  // two shapes of one curve each and nothing selected, or a selected curve
  // that is in no shape of the set
  ed3ddraw2dCurveStart(actionBuildLathe);
  shape2dDef *first = addShape(newCurve2dRectangle(4, 4));
  addShape(newCurve2dRectangle(4, 4), 30, 0);
  selectPoints(first, {}, actionShapePointAdd);
  pressAt(2, 0);
  curve2dDef *gone = newCurve2dRectangle(4, 4);
  selected3dDef *stale = newSelected3d(nullptr);
  stale->curve = gone;
  addElemAtEnd(&edit3d.selection, stale);
  pressAt(2, 0);
  EXPECT_EQ(warnings(), (std::vector<std::string>{warned, warned, warned, warned}));
  EXPECT_EQ(first->curves[0]->nbPoints, 4);
  EXPECT_EQ(gone->nbPoints, 4);
  edit3dEmptySelection(&edit3d);
  freeCurve2d(gone);
}

TEST_F(ShapeEditor, AViewSeeingThePlaneEdgeOnChangesNothing) {
  shape2dDef *s = addShape(newCurve2dRectangle(10, 10));
  selectShapes({s});
  // view 2: looking along +x
  setSideView();
  auto start = pixelOf({5, 5, 0});
  for (int action : {actionShapeMove, actionShapeScale, actionShapeRotate, actionShapeSelect}) {
    edit3d.action = action;
    selectShapes({s});
    press(start.first, start.second);
    dragTo(start.first + 30, start.second - 30);
    release(start.first + 30, start.second - 30);
  }
  // a drag this view cannot follow is still no click: a release away from
  // the press along either axis keeps the grabbed shape selected
  edit3d.action = actionShapeSelect;
  for (auto [dx, dy] : {std::pair<int, int>{30, 0}, {0, -30}, {0, 0}}) {
    selectShapes({s});
    press(start.first, start.second);
    dragTo(start.first + dx, start.second + dy);
    release(start.first + dx, start.second + dy);
    EXPECT_EQ(selectedShapes().size(), dx || dy ? 1u : 0u) << dx << "," << dy;
  }
  selectPoints(s, {}, actionShapePointAdd);
  press(start.first, start.second);
  EXPECT_EQ(s->curves[0]->points[0].x, 5);
  EXPECT_EQ(s->curves[0]->points[0].y, 5);
  EXPECT_EQ(s->curves[0]->nbPoints, 4);
}

TEST_F(ShapeEditor, PopupsGreyWhatTheSelectionCannotServeAndCallTheirEntries) {
  shape2dDef *a = addShape(newCurve2dRectangle(10, 10));
  shape2dDef *b = addShape(newCurve2dCircle(10), 30, 0);
  const struct {
    std::vector<shape2dDef *> selected;
    std::vector<std::string> texts;
  } shapeCases[] = {
      {{a},
       {"View", "-", "Select curves tool", "Edit Ctrl points toolbox", "-", "Add Curve", "Delete selected curves", "-",
        "Move curve tool", "Scale curves tool", "Uniform scale curves tool", "Rotate curves tool",
        "Duplicate curves tool", "-", "Group curves tool (grey)", "Ungroup curves tool"}},
      {{},
       {"View", "-", "Select curves tool", "Edit Ctrl points toolbox (grey)", "-", "Add Curve",
        "Delete selected curves (grey)", "-", "Move curve tool (grey)", "Scale curves tool (grey)",
        "Uniform scale curves tool (grey)", "Rotate curves tool (grey)", "Duplicate curves tool (grey)", "-",
        "Group curves tool (grey)", "Ungroup curves tool (grey)"}},
      {{a, b},
       {"View", "-", "Select curves tool", "Edit Ctrl points toolbox", "-", "Add Curve", "Delete selected curves", "-",
        "Move curve tool", "Scale curves tool", "Uniform scale curves tool", "Rotate curves tool",
        "Duplicate curves tool", "-", "Group curves tool", "Ungroup curves tool"}},
  };
  for (const auto &c : shapeCases) {
    selectShapes(c.selected);
    popupMenuDef *popup = ed3ddrawObjSetCurvePopup(&view_, 10, 10);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(texts(popup), c.texts);
  }
  popupMenuDef *popup = ed3ddrawObjSetCurvePopup(&view_, 10, 10);
  EXPECT_EQ(texts(popup->items[5].subMenu), (std::vector<std::string>{"Rectangle", "Circle", "Polygon", "Text"}));
  static int added = 0;
  ed3dToolCalls.curve2dAddCircleCallback = [] {
    added++;
    return 1;
  };
  choose(popup->items[5].subMenu, 0);  // no callback yet: nothing
  choose(popup->items[5].subMenu, 1);
  EXPECT_EQ(added, 1);
  choose(popup, 10);
  EXPECT_EQ(edit3d.action, actionShapeUnifScale);

  selectPoints(a, {0}, actionShapePointSelect);
  EXPECT_EQ(send(grEvButton2Down, 50, 50), 1);
  ASSERT_EQ(window_.popup != nullptr, true);
  std::vector<std::string> points = pointPopupTexts(false);
  EXPECT_EQ(texts((popupMenuDef *)window_.popup), points);
  EXPECT_EQ(texts(((popupMenuDef *)window_.popup)->items[5].subMenu),
            (std::vector<std::string>{"On curve points", "All points", "None"}));
}

TEST_F(ShapeEditor, AnUndoInTheMiddleOfADragEndsTheDragFirst) {
  shape2dDef *a = addShape(newCurve2dRectangle(10, 10));
  selectShapes({a});
  edit3d.action = actionShapeScale;
  pressAt(5, 5);
  dragAt(10, 10);
  edit3dUndo(1);  // the shapes are replaced by the copy of the press
  EXPECT_EQ(ed3dCurve2dDrag.picked, -1);
  EXPECT_EQ(ed3dCurve2dDrag.saved, nullptr);
  dragAt(20, 20);
  releaseAt(20, 20);
  EXPECT_EQ(edit3d.shapeSet->shapes[0]->curves[0]->points[0].x, 5);
}

TEST_F(ShapeEditor, NoShapeSetIgnoresEveryEvent) {
  freeShape2dSet(edit3d.shapeSet);
  edit3d.shapeSet = nullptr;
  for (int action : {actionShapeSelect, actionShapeMove, actionShapePointAdd}) {
    edit3d.action = action;
    EXPECT_EQ(send(grEvButtonDown, 200, 200), 1);
    dragAt(10, 10);
    releaseAt(10, 10);
    send(grEvButton2Down, 10, 10);
  }
  EXPECT_EQ(window_.popup, nullptr);
  EXPECT_TRUE(undoLabels().empty());
}

TEST_F(ShapeEditor, EachModeDrawsTheOutlinesAndBoxesInTheirColours) {
  // A: a closed square of side 40 about (-60, -50): start box (160, 230),
  // point 2 (120, 270), its closing side on x = 160. B: an open arch, one
  // cubic stretch from (100, 200) to (300, 200) with its handles at (100,
  // 40) and (300, 40); flattened in 6 lines, the third passes (133.6, 113),
  // while 12 or 24 lines pass (129, 113). C: two handles and no on-curve
  // point, beside (210, 280). D: a shape without curves.
  shape2dDef *a = addShape(newCurve2dRectangle(40, 40), -60, -50);
  curve2dDef *arch = newCurve2d(4);
  const float xy[4][2] = {{-100, 0}, {-100, 160}, {100, 160}, {100, 0}};
  for (int i = 0; i < 4; i++) arch->points[i] = {xy[i][0], xy[i][1], (unsigned char)(i % 3 == 0), 1, CURVE_CORNER, 0};
  shape2dDef *b = addShape(curve2dUpdate(arch));
  curve2dDef *loose = newCurve2d(2);
  loose->points[0] = {0, -80, 0, 1, CURVE_CORNER, 0};
  loose->points[1] = {20, -80, 0, 1, CURVE_CORNER, 0};
  addShape(curve2dUpdate(loose));
  shape2dSetAdd(edit3d.shapeSet, newShape2d());
  enum { BACK = -1, U = -2, S = -3, P = -4 };  // unselectedColor, selectedColor, selectedPartColor
  const struct {
    const char *what;
    bool pointMode, aSelected, handlesShown, startShown;
    int selectedPoint;
    int aOutline, aStart, aOther, bOutline, bStart, bEnd, bHandle, bHandle2, handleLine, endLine;
  } cases[] = {
      {"nothing selected", false, false, true, true, 0, U, S, U, U, S, U, BACK, BACK, BACK, BACK},
      {"A selected", false, true, true, true, 0, S, P, S, U, S, U, BACK, BACK, BACK, BACK},
      {"B's start selected", true, false, true, true, 0, U, U, U, S, P, S, P, S, P, BACK},
      {"B's handles hidden", true, false, false, true, 0, U, U, U, S, P, S, P, BACK, P, BACK},
      {"B's start hidden", true, false, true, false, 0, U, U, U, S, BACK, S, S, S, BACK, BACK},
      {"B's end selected", true, false, true, true, 3, U, U, U, S, S, P, S, P, BACK, P},
  };
  auto rgb = [](int c) {
    return viewpixels::rgbOf(c == U ? unselectedColor : c == S ? selectedColor : c == P ? selectedPartColor : 0);
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    arch->points[0].visible = c.startShown;
    arch->points[1].visible = arch->points[2].visible = c.handlesShown;
    if (c.pointMode) {
      selectPoints(b, {c.selectedPoint}, actionShapePointSelect);
    } else {
      edit3d.selectKind = selKindShape;
      selectShapes(c.aSelected ? std::vector<shape2dDef *>{a} : std::vector<shape2dDef *>{});
    }
    test_kit::Capture shot = viewpixels::drawn(&view_, [&] { ed3ddraw2dCurveDraw(&view_); });
    const uint32 back = shot.At(5, 5) & 0xFFFFFF;
    auto at = [&](int x, int y) { return shot.At(x, y) & 0xFFFFFF; };
    auto want = [&](int color) { return color == BACK ? back : rgb(color); };
    EXPECT_EQ(at(140, 270), want(c.aOutline)) << "A's bottom side";
    EXPECT_EQ(at(160, 250), want(c.aOutline)) << "A's closing side";
    EXPECT_EQ(at(157, 228), want(c.aStart)) << "A's start box";
    EXPECT_EQ(at(117, 268), want(c.aOther)) << "A's box of point 2";
    EXPECT_GT(viewpixels::near(shot, 134, 113, 1, want(c.bOutline)), 0) << "B's third line";
    EXPECT_EQ(at(129, 113), back) << "where finer lines would pass";
    EXPECT_EQ(at(200, 200), back) << "an open curve has no closing line";
    EXPECT_EQ(at(97, 198), want(c.bStart)) << "B's start box";
    EXPECT_EQ(at(297, 198), want(c.bEnd)) << "B's end box";
    EXPECT_EQ(at(97, 38), want(c.bHandle)) << "B's first handle's box";
    EXPECT_EQ(at(297, 38), want(c.bHandle2)) << "B's second handle's box";
    EXPECT_EQ(at(100, 120), want(c.handleLine)) << "the line from the start to its handle";
    EXPECT_EQ(at(300, 120), want(c.endLine)) << "the line from the end to its handle";
    EXPECT_GT(viewpixels::near(shot, 107, 167, 1, want(c.bOutline)), 0) << "B's first line";
    EXPECT_EQ(at(210, 280), back) << "no outline without on-curve points";
  }
  // without a shape set nothing is drawn
  freeShape2dSet(edit3d.shapeSet);
  edit3d.shapeSet = nullptr;
  test_kit::Capture none = viewpixels::drawn(&view_, [&] { ed3ddraw2dCurveDraw(&view_); });
  EXPECT_EQ(none.At(140, 270), none.At(5, 5));
}

TEST_F(ShapeEditor, AHandleWithoutAnOppositeMovesAloneAndAnOppositeFirstInTheCurveStillFollows) {
  // smooth anchors only; the selected point's handle is dragged by (0, 5)
  struct Pt {
    float x, y;
    bool onCurve;
  };
  const struct {
    const char *what;
    std::vector<Pt> points;
    int selected, handle;
    std::vector<std::pair<float, float>> after;
  } cases[] = {
      {"the opposite handle is the curve's first point",
       {{-5, 0, false}, {0, 0, true}, {5, 0, false}, {10, 5, false}, {10, 10, true}, {-5, 10, false}},
       1,
       2,
       {{-5, -5}, {0, 0}, {5, 5}, {10, 5}, {10, 10}, {-5, 10}}},
      {"a quadratic stretch: beyond the anchor lies a point on the curve",
       {{-10, 0, true}, {0, 5, false}, {10, 0, true}},
       2,
       1,
       {{-10, 0}, {0, 10}, {10, 0}}},
  };
  for (const auto &c : cases) {
    ed3ddraw2dCurveStart(actionBuildLathe);
    curve2dDef *curve = newCurve2d((int)c.points.size());
    for (size_t i = 0; i < c.points.size(); i++)
      curve->points[i] = {c.points[i].x, c.points[i].y, c.points[i].onCurve, 1, CURVE_SMOOTH, 0};
    shape2dDef *s = addShape(curve2dUpdate(curve));
    selectPoints(s, {c.selected}, actionShapePointSelect);
    const curve2dPtDef &h = curve->points[c.handle];
    float hx = h.x, hy = h.y;
    pressAt(hx, hy);
    dragAt(hx, hy + 5);
    releaseAt(hx, hy + 5);
    std::vector<std::pair<float, float>> after;
    for (int i = 0; i < curve->nbPoints; i++) after.push_back({curve->points[i].x, curve->points[i].y});
    EXPECT_EQ(after, c.after) << c.what;
  }
}

TEST_F(ShapeEditor, BothHandlesUnderThePressTheSelectToolTakesThePreviousAndTheMoveToolTheNext) {
  const struct { int action, moved, kept; } cases[] = {{actionShapePointSelect, 11, 1}, {actionShapePointMove, 1, 11}};
  for (const auto &c : cases) {
    ed3ddraw2dCurveStart(actionBuildLathe);
    shape2dDef *s = addShape(newCurve2dCircle(10));
    curve2dDef *curve = s->curves[0];
    curve->points[0].continuity = CURVE_CORNER;
    curve->points[11].x = 14;  // both handles of point 0 (10, 0) beside each other, off the point
    curve->points[11].y = 4;
    curve->points[1].x = 16;
    curve->points[1].y = 4;
    selectPoints(s, {0}, c.action);
    pressAt(15, 6);
    dragAt(15, 16);
    releaseAt(15, 16);
    EXPECT_EQ(curve->points[c.moved].y, 16) << c.action;
    EXPECT_EQ(curve->points[c.kept].y, 4) << c.action;
  }
}

TEST_F(ShapeEditor, TypedPointMovesTakeTheHandlesAlongAndEndThePrimitive) {
  shape2dDef *s = addShape(newCurve2dCircle(10), 0, 0, CURVE2D_CIRCLE);
  curve2dDef *curve = s->curves[0];
  curve2dDef *before = curve2dDup(curve);
  selectPoints(s, {0, 6}, actionShapePointMove);
  key(13);  // headless the dialog answers its presets: a move by (0, 0)
  EXPECT_EQ(undoLabels(), std::vector<std::string>{"Move Points"});
  calls().clear();
  ed3ddraw2dCurveMovePointsBy(1, 0);
  EXPECT_EQ(calls(), std::vector<std::string>{"update"});
  for (int i = 0; i < curve->nbPoints; i++) {
    bool moves = i == 11 || i <= 1 || (i >= 5 && i <= 7);
    EXPECT_FLOAT_EQ(curve->points[i].x, before->points[i].x + (moves ? 1 : 0)) << i;
  }
  EXPECT_EQ(curve->kind, CURVE2D_FREE);
  EXPECT_EQ(logLines().back(), "shape: move by  (1, 0, 0)");
  freeCurve2d(before);
}

TEST_F(ShapeEditor, TypedTransformsTurnAboutTheMeanOfTheSelectedShapesCentres) {
  shape2dDef *a = addShape(newCurve2dRectangle(10, 10), 10, 10);
  shape2dDef *b = addShape(newCurve2dRectangle(10, 10), 30, 10);
  shape2dDef *none = newShape2d();  // a shape of no curves adds no centre
  shape2dSetAdd(edit3d.shapeSet, none);
  selectShapes({a, b});
  selected3dDef *e = newSelected3d(nullptr);
  e->shape = none;
  addElemAtEnd(&edit3d.selection, e);
  calls().clear();
  ed3ddraw2dCurveScaleBy(2, 2);              // about (20, 10)
  EXPECT_EQ(a->curves[0]->points[0].x, 10);  // (15 - 20) * 2 + 20
  EXPECT_EQ(a->curves[0]->points[0].y, 20);  // (15 - 10) * 2 + 10
  EXPECT_EQ(b->curves[0]->points[0].x, 50);
  EXPECT_EQ(calls(), std::vector<std::string>{"update"});
  calls().clear();
  ed3ddraw2dCurveMoveBy(1, 0);
  EXPECT_EQ(calls(), std::vector<std::string>{"update"});
  calls().clear();
  ed3ddraw2dCurveParallelBy(0);
  EXPECT_EQ(calls(), std::vector<std::string>{"update"});
}

TEST_F(ShapeEditor, EnterAsksTheScaleOrTheAngleOfTheirTools) {
  shape2dDef *a = addShape(newCurve2dRectangle(10, 10));
  selectShapes({a});
  // headless the dialogs answer their presets, which change nothing
  const struct {
    int action, key;
    const char *step;
  } cases[] = {{actionShapeScale, 13, "Scale Shape"},    {actionShapeUnifScale, 13, "Scale Shape"},
               {actionShapeRotate, 13, "Rotate shapes"}, {actionShapeRotate, 12, nullptr},
               {actionShapeParallel, 13, "Paralell"},    {actionShapeParallel, 12, nullptr}};
  for (const auto &c : cases) {
    undo3dEmptyRing(&edit3d);
    edit3d.action = c.action;
    key(c.key);
    EXPECT_EQ(undoLabels(), c.step ? std::vector<std::string>{c.step} : std::vector<std::string>()) << c.action;
    EXPECT_EQ(a->curves[0]->points[0].x, 5) << c.action;
  }
  // the parallel curves ignore the mouse
  undo3dEmptyRing(&edit3d);
  pressAt(5, 5);
  dragAt(20, 20);
  releaseAt(20, 20);
  EXPECT_TRUE(undoLabels().empty());
  EXPECT_EQ(a->curves[0]->points[0].x, 5);
}

TEST_F(ShapeEditor, AGrabbedPointWithinAHundredthOfTheCentresXKeepsTheXFactorAtOne) {
  // a square about (0, 30) and a line from (-a, -10) to (a, -10): the centre
  // is exactly (0, 10), so the grabbed end (a, -10) lies a from its x;
  // dragged to (50, -50), y scales by 3
  const struct {
    float a;
    int action;
    const char *shown;
  } cases[] = {
      {0.0099f, actionShapeScale, "scale :\nsx=1\nsy=3"},
      {0.01f, actionShapeScale, "scale :\nsx=1\nsy=3"},      // the bound itself
      {0.01f, actionShapeUnifScale, "scale :\nsx=3\nsy=3"},  // y's factor for both
      {0.0101f, actionShapeScale, "scale :\nsx=4950.5\nsy=3"},
  };
  for (const auto &c : cases) {
    ed3ddraw2dCurveStart(actionBuildLathe);
    shape2dDef *a = addShape(newCurve2dRectangle(40, 40), 0, 30);
    curve2dDef *line = newCurve2d(2);
    line->points[0] = {-c.a, -10, 1, 1, CURVE_CORNER, 0};
    line->points[1] = {c.a, -10, 1, 1, CURVE_CORNER, 0};  // later in order: the one grabbed
    shape2dAdd(a, curve2dUpdate(line));
    selectShapes({a});
    edit3d.action = c.action;
    pressAt(0, -10);
    dragAt(50, -50);
    EXPECT_EQ(statusTexts().back(), c.shown) << c.a;
    releaseAt(50, -50);
  }
}

TEST_F(ShapeEditor, APointPickTakesVisibleOnCurvePointsAloneAndShowsOnlyTheSelectedPointsHandles) {
  // circle of radius 10: on-curve points 0 (10, 0), 3 (0, 10), 6 (-10, 0), 9 (0, -10)
  shape2dDef *s = addShape(newCurve2dCircle(10));
  curve2dDef *curve = s->curves[0];
  selectPoints(s, {}, actionShapePointSelect);
  const struct {
    float x, y;
    int shift;
    std::vector<int> selected;
  } steps[] = {
      {0, 10, 0, {3}},           // a point after the first
      {-10, 0, 1, {3, 6}},       // Shift adds at the end
      {30, 30, 0, {3, 6}},       // nothing there
      {10, 5.5228f, 0, {3, 6}},  // a visible handle is no point to pick
      {0, -10, 0, {3, 6}},       // a hidden point is not picked
  };
  for (const auto &st : steps) {
    for (int i = 0; i < curve->nbPoints; i++) curve->points[i].visible = i != 9;
    test_kit::SetModifiers(st.shift ? B_LEFT_SHIFT_KEY : 0);
    pressAt(st.x, st.y);
    releaseAt(st.x, st.y);
    EXPECT_EQ(selectedPoints(), st.selected) << st.x << "," << st.y;
  }
  test_kit::SetModifiers(0);
  std::vector<std::string> expected = {"point: select vertex nu 3", "point: add point nu 6 to seleted list"};
  EXPECT_EQ(logLines(), expected);
  // after a pick, whatever was shown: the on-curve points and the selected point's handles
  for (int i = 0; i < curve->nbPoints; i++) curve->points[i].visible = 1;
  pressAt(0, -10);
  releaseAt(0, -10);
  std::vector<int> visible;
  for (int i = 0; i < curve->nbPoints; i++) visible.push_back(curve->points[i].visible);
  EXPECT_EQ(visible, (std::vector<int>{1, 0, 0, 1, 0, 0, 1, 0, 1, 1, 1, 0}));
  EXPECT_EQ(statusTexts().back(), "vertex :\nx=0\ny=-10\nonCurve");
  // the move cursor over a selected point, hidden or not, and over its
  // handles while it is shown
  const struct {
    float x, y;
    bool hidden;
    int cursor;
  } hovers[] = {{-5.5228f, -10, false, CURSOR_MOVE},
                {10, 0, false, CURSOR_DEFAULT},
                {0, -10, true, CURSOR_MOVE},
                {-5.5228f, -10, true, CURSOR_DEFAULT}};
  for (const auto &h : hovers) {
    curve->points[9].visible = !h.hidden;
    send(grEvMove, px(h.x, h.y).first, px(h.x, h.y).second);
    EXPECT_EQ(cursor(), h.cursor) << h.x << "," << h.y;
  }
  // an entry naming a point past the curve's end is passed over
  selectPoints(s, {40}, actionShapePointSelect);
  send(grEvMove, px(0, -10).first, px(0, -10).second);
  EXPECT_EQ(cursor(), CURSOR_DEFAULT);
  selectPoints(s, {9}, actionShapePointSelect);
  // a click on the hidden selected point still takes it out, leaving no step
  pressAt(0, -10);
  EXPECT_EQ(cursor(), CURSOR_DEFAULT);
  releaseAt(0, -10);
  EXPECT_TRUE(selectedPoints().empty());
  EXPECT_TRUE(undoLabels().empty());
  // a click on a selected point's handle takes nothing out
  selectPoints(s, {3}, actionShapePointSelect);
  curve->points[4].visible = 1;
  pressAt(curve->points[4].x, curve->points[4].y);
  releaseAt(curve->points[4].x, curve->points[4].y);
  EXPECT_EQ(selectedPoints(), std::vector<int>{3});
  EXPECT_TRUE(undoLabels().empty());
  // a selected corner's neighbour on the curve is no handle: a press there
  // picks it, a drag moves nothing
  shape2dDef *square = addShape(newCurve2dRectangle(10, 10), 50, 0);
  selectPoints(square, {0}, actionShapePointSelect);
  const curve2dPtDef next = square->curves[0]->points[1];
  pressAt(next.x, next.y);
  dragAt(next.x + 10, next.y + 10);
  releaseAt(next.x + 10, next.y + 10);
  EXPECT_EQ(selectedPoints(), std::vector<int>{1});
  EXPECT_EQ(square->curves[0]->points[1].x, next.x);
  // Shift on a point of a second curve adds it beside the points of the same
  // numbers selected on the first
  curve2dDef *second = newCurve2dCircle(10);
  curve2dMove(second, 0, 50);
  shape2dAdd(s, second);
  selectPoints(s, {3, 6}, actionShapePointSelect);
  test_kit::SetModifiers(B_LEFT_SHIFT_KEY);
  pressAt(0, 60);
  releaseAt(0, 60);
  test_kit::SetModifiers(0);
  EXPECT_EQ(selectedPoints(), (std::vector<int>{3, 6, 3}));
  EXPECT_EQ(((selected3dDef *)edit3d.selection->next->next->element)->curve, second);
}
