// The 2D shape drawing: adding primitives, regenerating them from their
// panels at their placement, delete, group and ungroup, the boolean
// operation judged by GEOS, the typed transforms about the barycentre, the
// builds at OK (closed results judged by admesh), Cancel, the blob hooks,
// and the layout of the "Boolean Operation" window.
#include <gtest/gtest.h>

#include <math.h>

#include <string>
#include <vector>

#include "2dshapfc.h"
#include "2dcurcsg.h"
#include "3dmdcurv.h"
#include "3dmdshwin.h"
#include "blocklimit.h"
#include "geos_peer.h"
#include "objtooltest.h"
#include "zkbe_main.h"

// The tools link the views and so the port layer, whose logic entry is the
// program's; these tests never start the port.
int mainApp(int, char **) { return 0; }

namespace {

// Runs once after the last test of the program, to release what the parameter panels hold in
// common. GoogleTest takes ownership of the environment handed to AddGlobalTestEnvironment and
// deletes it itself, so the pointer kept below must not be deleted.
class ShapePanelsRelease : public ::testing::Environment {
 public:
  void TearDown() override { paramFreeCurves(); }
};
::testing::Environment *const shapePanelsRelease = ::testing::AddGlobalTestEnvironment(new ShapePanelsRelease);

// What the boolean window is asked to pick: the result's position and "Keep".
struct BooleanPick {
  // Held in function statics because the booleanOp replacement is a lambda without captures,
  // stored in a dialog hook, and can reach only static state. The value outlives a test, so SetUp
  // puts it back to 0.
  static int &entry() {
    static int e = 0;
    return e;
  }
  static unsigned char &keep() {
    static unsigned char k = 0;
    return k;
  }
};

// Each test starts inside an open, empty drawing in shape selection mode, with the dialogs
// replaced by functions that answer at once. Tests then call the tool callbacks directly and read
// the outcome from edit3d, the undo labels, the warnings and the captured log.
class ShapeToolTest : public ObjToolTest {
 protected:
  void SetUp() override {
    ObjToolTest::SetUp();
    {
      // The inner block ends this capture before the test body starts, so the lines logged while
      // the tools are set up do not mix with those a test compares.
      LogCapture quiet;
      curveInitTools();
    }
    // The tests write straight into cells of these panels, so a missing one has to stop the test
    // here, before a cell of it is looked up.
    for (paramsPanelId id : {pnShape, pnShapeSel, pnShapeMove, pnRotateShape, pnScaleShape, pnUnifScaleShape,
                             pnCircleShape, pnRectangleShape, pnPolyShape})
      ASSERT_NE(paramsGetPanel(id), nullptr);
    saved_ = curve2dDialogs;
    BooleanPick::entry() = 0;
    BooleanPick::keep() = 0;
    // The window's pick without the window: a copy of that result.
    curve2dDialogs.booleanOp = [](const shape2dDef *a, const shape2dDef *b, unsigned char *keep) {
      *keep = BooleanPick::keep();
      // The set holds one shape per operation, indexed in the order of the window's list. The
      // chosen one is duplicated because the set is freed before returning. A null set gives a
      // null pick, which the tool takes as a cancelled window.
      shape2dSetDef *all = shape2dBooleanAllOp(a, b);
      shape2dDef *picked = all ? shape2dDup(all->shapes[BooleanPick::entry()]) : nullptr;
      freeShape2dSet(all);
      return picked;
    };
    // Reads the front answer without removing it, so the same choice is given until the test
    // assigns another. With no answer left it returns -1, which adds nothing.
    curve2dDialogs.addShape = [] { return answers().empty() ? -1 : answers().front(); };
    curve2dDialogs.textShapes = [](const char *, int, float) -> shape2dSetDef * { return nullptr; };
    edit3d.shapeSet = newShape2dSet();
    edit3d.shapeClosed = 1;
    edit3d.selectKind = selKindShape;
    edit3d.action = actionShapeSelect;
  }
  void TearDown() override {
    curve2dDialogs = saved_;
    ObjToolTest::TearDown();
  }

  // Returns -1 when there is no set, which keeps a dropped drawing apart from an empty one, where
  // the count is 0.
  static int nbShapes() { return edit3d.shapeSet ? edit3d.shapeSet->nbShapes : -1; }
  static shape2dDef *shape(int i) { return edit3d.shapeSet->shapes[i]; }
  // Walks i entries into the selection and gives null when the list is shorter. Since a new entry
  // goes to the front, selected(0) is the shape picked last.
  static shape2dDef *selected(int i) {
    listDef *l = edit3d.selection;
    for (int k = 0; l && k < i; k++) l = l->next;
    return l ? ((selected3dDef *)l->element)->shape : nullptr;
  }
  // Selects shapes in turn (the last becomes the first entry).
  static void pick(const std::vector<shape2dDef *> &shapes) {
    edit3dEmptySelection(&edit3d);
    for (shape2dDef *s : shapes) {
      selected3dDef *entry = newSelected3d(nullptr);
      entry->shape = s;
      entry->curve = s->curves[0];
      addElem(&edit3d.selection, entry);
    }
  }
  // For panels whose cells hold text that the callback parses. Cells of the ffval and int kinds
  // are set through their value member instead. Text longer than GR_INPUT_SIZE is cut to fit.
  static void typeText(paramsPanelDef &panel, int row, int column, const char *text) {
    snprintf(cell<inputDef>(panel, row, column)->text, GR_INPUT_SIZE, "%s", text);
  }
  // Gives centre x, centre y, half extent x and half extent y, measured over the selected shapes
  // only. A 10 x 10 box at the origin reads as {0, 0, 5, 5}.
  static std::vector<float> centre() {
    float c[4];
    shapeExtention(&c[0], &c[1], &c[2], &c[3]);
    return {c[0], c[1], c[2], c[3]};
  }

 private:
  curve2dDialogsDef saved_;
};

void expectExtent(const std::vector<float> &got, const std::vector<float> &want, float tolerance = 1e-3f) {
  // Stops before the loop could index past the shorter vector. A fatal failure here leaves only
  // this helper; the calling test goes on.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); i++) EXPECT_NEAR(got[i], want[i], tolerance) << "value " << i;
}

TEST_F(ShapeToolTest, TheToolCallbacksEnterTheirActionsAndTheSpareOnesOnlyPointOrWarn) {
  const struct {
    int (*callback)(void);
    int action;
  } cases[] = {
      {curve2dMoveCallback, actionShapeMove},
      {curve2dScaleCallback, actionShapeScale},
      {curve2dUniformScaleCallback, actionShapeUnifScale},
      {curve2dRotateCallback, actionShapeRotate},
      {curve2dDupCallback, actionShapeDup},
      {curve2dSelectCallback, actionShapeSelect},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(c.callback(), 1);
    EXPECT_EQ(edit3d.action, c.action);
  }

  // Static so that the hook lambdas below can use it without a capture, and cleared because it
  // keeps its content when the test is repeated in one process.
  static std::vector<std::string> seen;
  seen.clear();
  edit3dHooks.edit3dFirstFunc = [] { seen.push_back("first entry"); };
  edit3dHooks.displayWarningMsg = [](const char *title, const char *text, const char *, const char *, const char *) {
    seen.push_back(std::string(title) + ": " + text);
    return 1;
  };
  // Starts from an action other than select, so that the two callbacks can be told apart: the null
  // one must leave Move in place, the not-done one must fall back to select.
  edit3d.action = actionShapeMove;
  EXPECT_EQ(curve2dNullCallback(), 1);
  EXPECT_EQ(edit3d.action, actionShapeMove);
  EXPECT_EQ(curve2dNotDoneCallback(), 1);
  EXPECT_EQ(edit3d.action, actionShapeSelect);
  EXPECT_EQ(seen, (std::vector<std::string>{"first entry", "2D Curve Edit: Not done yet."}));
}

TEST_F(ShapeToolTest, AddingAPrimitiveGivesOneSelectedShapeReadyToMove) {
  struct Case {
    int (*add)(void);
    int kind;
    float param1, param2;
    std::vector<float> extent;  // centre x, y, half extent x, y
    const char *log;
    const char *undo;
  } cases[] = {
      {curve2dAddCircleCallback, CURVE2D_CIRCLE, 10, 0, {0, 0, 10, 10}, "point: add smooth curve, nb=1", "Add Circle"},
      {curve2dAddBoxCallback,
       CURVE2D_RECTANGLE,
       10,
       10,
       {0, 0, 5, 5},
       "shape: add rectangle curve, nb=1",
       "Add Rectangle"},
      {curve2dAddPolyCallback, CURVE2D_POLY, 5, 10, {}, "point: add poly curve, nb=1", "Add Polygon"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.log);
    // Every case starts from an empty set, which is why each expected log line says nb=1 and the
    // new shape is at index 0.
    freeShape2dSet(edit3d.shapeSet);
    edit3d.shapeSet = newShape2dSet();
    edit3dEmptySelection(&edit3d);
    LogCapture log;
    c.add();
    ASSERT_EQ(nbShapes(), 1);
    ASSERT_EQ(shape(0)->nbCurves, 1);
    const curve2dDef *curve = shape(0)->curves[0];
    EXPECT_EQ(curve->kind, c.kind);
    EXPECT_FLOAT_EQ(curve->param1, c.param1);
    EXPECT_FLOAT_EQ(curve->param2, c.param2);
    EXPECT_EQ(selected(0), shape(0));
    EXPECT_EQ(nbElem(edit3d.selection), 1);
    EXPECT_EQ(edit3d.action, actionShapeMove);
    // The polygon leaves its extent empty: the bounding box of a regular pentagon is not centred
    // on the pentagon's own centre, so its corners' distance from the origin is measured instead.
    // The wider tolerance leaves room for the circle's curve.
    if (!c.extent.empty()) expectExtent(centre(), c.extent, 0.05f);
    if (c.kind == CURVE2D_POLY) {  // five corners 10 from the centre
      ASSERT_EQ(curve->nbPoints, 5);
      for (int i = 0; i < 5; i++) EXPECT_NEAR(hypotf(curve->points[i].x, curve->points[i].y), 10, 1e-3) << i;
    }
    EXPECT_EQ(log.lines(), std::vector<std::string>{c.log});
    EXPECT_EQ(undoLabels().back(), c.undo);
  }
}

TEST_F(ShapeToolTest, TheAddWindowsAnswerRunsItsToolAndNothingOnlyEntersMove) {
  // The answer 2 picks the circle tool. The -1 further down stands for a window closed without a
  // choice, after which the count must still be 1.
  answers() = {2};
  curve2dAddCallback();
  ASSERT_EQ(nbShapes(), 1);
  EXPECT_EQ(shape(0)->curves[0]->kind, CURVE2D_CIRCLE);
  answers() = {-1};
  curve2dAddCallback();
  EXPECT_EQ(nbShapes(), 1);
  EXPECT_EQ(edit3d.action, actionShapeMove);
  // a text window giving nothing still pushes its step and clears the selection
  curve2dAddTextCallback();
  EXPECT_EQ(nbShapes(), 1);
  EXPECT_EQ(edit3d.selection, nullptr);
  EXPECT_EQ(undoLabels().back(), "Add Text");
}

TEST_F(ShapeToolTest, ATypedPrimitiveKeepsThePlaceAndTurnOfTheOldOne) {
  curve2dAddBoxCallback();
  typeText(paramsShapeMove, 1, 1, "5");
  typeText(paramsShapeMove, 2, 1, "3");
  paramsShapeMoveCallback(nullptr);
  // -270 and 90 degrees differ by one full turn. The box is still square here, so the turn does
  // not show in the extent checked next; it shows only once the 4 x 2 rectangle replaces it.
  typeText(paramsRotateShape, 1, 0, "-270");  // read as 90
  paramsRotateShapeCallback(nullptr);
  expectExtent(centre(), {5, 3, 5, 5});
  // Opened after the move and the turn, so that it holds just the line logged by the rectangle
  // panel.
  LogCapture log;
  cell<ffvalInputDef>(paramsRectangleShape, 1, 1)->value = 4;
  cell<ffvalInputDef>(paramsRectangleShape, 2, 1)->value = 2;
  static int redraws;
  redraws = 0;
  edit3dHooks.modeler3dRedraw = [] { redraws++; };
  containerDef area{};  // the parameter area, asked to draw again
  area.type = grContainer;
  // The global parameter area is swapped for a local one only around the call, to see whether its
  // redraw flag gets set. It must be put back at once, since area ends with this test.
  containerDef *savedArea = params;
  params = &area;
  EXPECT_EQ(paramsRectangleShapeCallback(nullptr), 1);
  params = savedArea;
  EXPECT_EQ(area.redraw, 1);
  EXPECT_EQ(redraws, 1);
  ASSERT_EQ(shape(0)->nbCurves, 1);
  const curve2dDef *c = shape(0)->curves[0];
  EXPECT_EQ(c->kind, CURVE2D_RECTANGLE);
  EXPECT_FLOAT_EQ(c->param1, 4);
  EXPECT_FLOAT_EQ(c->param2, 2);
  // 4 wide and 2 high, turned by 90 degrees about its centre (5, 3)
  expectExtent(centre(), {5, 3, 1, 2});
  // Regenerating puts a new curve into the shape, so the selection entry has to be pointed at it;
  // otherwise the entry would go on naming the replaced curve.
  EXPECT_EQ(((selected3dDef *)edit3d.selection->element)->curve, c);
  EXPECT_EQ(log.lines(), std::vector<std::string>{"drop rectangle shape : (4, 2, 0)"});
  EXPECT_EQ(undoLabels().back(), "Rectangle Shape");
}

TEST_F(ShapeToolTest, APolygonOfThreePointsAndRadiusZeroIsADegenerateTriangleInPlace) {
  curve2dAddPolyCallback();
  typeText(paramsShapeMove, 1, 1, "2");
  // Text that is not a number counts as 0, so the polygon moves by (2, 0). That is the centre
  // expected below.
  typeText(paramsShapeMove, 2, 1, "not a number");
  paramsShapeMoveCallback(nullptr);
  cell<intInputDef>(paramsPolyShape, 1, 1)->value = 3;
  cell<ffvalInputDef>(paramsPolyShape, 3, 1)->value = 0;
  paramsPolyShapeCallback(nullptr);
  const curve2dDef *c = shape(0)->curves[0];
  EXPECT_EQ(c->kind, CURVE2D_POLY);
  EXPECT_FLOAT_EQ(c->param1, 3);
  // With radius 0 the three corners fall on one point, so both half extents are 0, yet the polygon
  // keeps its place at x = 2.
  expectExtent(centre(), {2, 0, 0, 0});
  // a count below three makes a triangle; a typed radius makes a circle of it
  cell<intInputDef>(paramsPolyShape, 1, 1)->value = 2;
  cell<ffvalInputDef>(paramsPolyShape, 3, 1)->value = 1;
  LogCapture log;
  paramsPolyShapeCallback(nullptr);
  // The typed 2 is raised to 3 before the curve is made, and the raised value is what the curve
  // stores and the log reports.
  EXPECT_FLOAT_EQ(shape(0)->curves[0]->param1, 3);
  EXPECT_EQ(shape(0)->curves[0]->nbPoints, 3);
  // Adding the circle also selects it, so the circle panel works on shape(1) and the triangle at
  // index 0 is left alone.
  curve2dAddCircleCallback();
  cell<ffvalInputDef>(paramsCircleShape, 1, 1)->value = 3;
  paramsCircleShapeCallback(nullptr);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"drop poly shape : (3, 1, 0)", "point: add smooth curve, nb=2",
                                                   "drop circle shape : (3, 3, 0)"}));
  EXPECT_FLOAT_EQ(shape(1)->curves[0]->param1, 3);
  // The log line repeats the radius as its second number, while the curve itself keeps param2 at
  // 0.
  EXPECT_FLOAT_EQ(shape(1)->curves[0]->param2, 0);
  expectExtent(centre(), {0, 0, 3, 3}, 0.05f);
  // with nothing selected the primitive panels change nothing
  edit3dEmptySelection(&edit3d);
  const size_t steps = undoLabels().size();
  EXPECT_EQ(paramsPolyShapeCallback(nullptr), 1);
  EXPECT_EQ(undoLabels().size(), steps);
}

TEST_F(ShapeToolTest, APolygonPastOneBlockIsRefusedWithAWarningAndTheShapeKept) {
  curve2dAddPolyCallback();
  const curve2dDef *before = shape(0)->curves[0];
  const size_t steps = undoLabels().size();
  cell<intInputDef>(paramsPolyShape, 1, 1)->value = 1000;
  {
    // The limit holds 999 points, one fewer than the 1000 sides typed above, so the point array is
    // refused at the very edge.
    BlockLimit limit(999 * (long long)sizeof(curve2dPtDef));
    LogCapture log;
    // The callback returns 1 even when it refuses. The refusal shows in the warning, in the empty
    // log and in the missing undo step.
    EXPECT_EQ(paramsPolyShapeCallback(nullptr), 1);
    EXPECT_TRUE(log.lines().empty());
  }
  EXPECT_EQ(warnings(),
            std::vector<std::string>{"Shape: The shape has too many points to be held: it is left as it was."});
  // Compares the pointer, not just the content: the old curve must stay in the shape, not be
  // replaced by an equal one.
  EXPECT_EQ(shape(0)->curves[0], before);
  EXPECT_EQ(shape(0)->curves[0]->nbPoints, 5);
  EXPECT_EQ(undoLabels().size(), steps);
  // The limit ended with the block above and the cell still holds 1000, so the same request now
  // succeeds.
  paramsPolyShapeCallback(nullptr);
  EXPECT_EQ(shape(0)->curves[0]->nbPoints, 1000) << "the same sides once they fit";
}

TEST_F(ShapeToolTest, TheTypedTransformsWorkAboutTheBarycentreAndNeedASelection) {
  curve2dAddBoxCallback();
  typeText(paramsShapeMove, 1, 1, "10");
  typeText(paramsShapeMove, 2, 1, "0");
  paramsShapeMoveCallback(nullptr);
  struct Case {
    paramsPanelDef *panel;
    std::vector<const char *> texts;  // rows 1, 2
    int (*proceed)(grObjDef *);
    std::vector<float> extent;
    const char *log;
  } cases[] = {
      {&paramsUnifScaleShape,
       {"2"},
       paramsUnifScaleShapeCallback,
       {10, 0, 10, 10},
       "drop uniform scale shape : (2, 2, 0)"},
      {&paramsScaleShape, {"0.5", "1e40"}, paramsScaleShapeCallback, {10, 0, 5, 0}, "drop scale shape : (0.5, 0, 0)"},
      {&paramsRotateShape, {"450"}, paramsRotateShapeCallback, {10, 0, 0, 5}, "drop rotate :"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.log);
    // The rotation panel has its input in column 0, the two scaling panels in column 1.
    int column = c.panel == &paramsRotateShape ? 0 : 1;
    for (size_t i = 0; i < c.texts.size(); i++) typeText(*c.panel, (int)i + 1, column, c.texts[i]);
    LogCapture log;
    c.proceed(nullptr);
    expectExtent(centre(), c.extent);
    EXPECT_EQ(log.lines(), std::vector<std::string>{c.log});
  }
  int steps = edit3d.undoCount;
  edit3dEmptySelection(&edit3d);
  LogCapture log;
  paramsUnifScaleShapeCallback(nullptr);
  EXPECT_EQ(edit3d.undoCount, steps);
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(ShapeToolTest, TheCentreInputsMoveTheSelectionToTheTypedCentre) {
  curve2dAddCircleCallback();
  cell<ffvalInputDef>(paramsShapeSel, 1, 1)->value = 7;
  LogCapture log;
  // Each input moves along its own axis by the difference between the typed and the present
  // centre: first 7 - 0 in x, then -1 - 0 in y. The two log lines therefore each have one non-zero
  // offset.
  paramsShapeSelXCallback(nullptr);
  cell<ffvalInputDef>(paramsShapeSel, 2, 1)->value = -1;
  paramsShapeSelYCallback(nullptr);
  expectExtent(centre(), {7, -1, 10, 10}, 0.05f);
  EXPECT_EQ(log.lines(),
            (std::vector<std::string>{"params shape translate : (7, 0, 0)", "params shape translate : (0, -1, 0)"}));
}

TEST_F(ShapeToolTest, GroupMergesIntoTheLastSelectedAndUngroupSplitsIntoOneShapePerCurve) {
  curve2dAddCircleCallback();
  curve2dAddBoxCallback();
  curve2dAddPolyCallback();
  shape2dDef *circle = shape(0), *box = shape(1), *poly = shape(2);
  // The last one picked heads the selection, and the head is the shape that receives the curves of
  // the others. That makes poly the survivor, with its own curve first, then the box's, then the
  // circle's.
  pick({circle, box, poly});  // poly selected last
  LogCapture log;
  curve2dGroupCallback();
  ASSERT_EQ(nbShapes(), 1);
  EXPECT_EQ(shape(0), poly);
  EXPECT_EQ(poly->nbCurves, 3);
  EXPECT_EQ(selected(0), poly);
  EXPECT_EQ(log.lines(), std::vector<std::string>{"shape: merge 3 shapes"});

  curve2dUngroupCallback();
  ASSERT_EQ(nbShapes(), 3);
  // The pieces come out in the order of the merged curves, which is the reverse of the order of
  // picking.
  const int kinds[3] = {CURVE2D_POLY, CURVE2D_RECTANGLE, CURVE2D_CIRCLE};
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(shape(i)->nbCurves, 1);
    EXPECT_EQ(shape(i)->curves[0]->kind, kinds[i]);
  }
  // Of the three pieces only the last is selected afterwards, here the circle at index 2.
  EXPECT_EQ(selected(0), shape(2));
  EXPECT_EQ(nbElem(edit3d.selection), 1);
  // Reading the lines also empties the capture: the merge line checked earlier does not come back
  // here.
  EXPECT_EQ(log.lines(), std::vector<std::string>{"shape: unmerge 1 shapes"});
  EXPECT_EQ(undoLabels().back(), "Ungroup");
  EXPECT_EQ(edit3d.action, actionShapeSelect);
}

TEST_F(ShapeToolTest, GroupAndUngroupAtTheirEdges) {
  curve2dAddCircleCallback();
  curve2dAddBoxCallback();
  curve2dAddPolyCallback();
  shape2dDef *circle = shape(0), *box = shape(1), *poly = shape(2);
  LogCapture log;
  // nothing selected: only the action changes
  edit3dEmptySelection(&edit3d);
  const size_t steps = undoLabels().size();
  // Set to something other than select, so that the return to select can be seen even though
  // nothing was grouped or split.
  edit3d.action = actionShapeMove;
  curve2dGroupCallback();
  curve2dUngroupCallback();
  EXPECT_EQ(nbShapes(), 3);
  EXPECT_EQ(undoLabels().size(), steps);
  EXPECT_EQ(edit3d.action, actionShapeSelect);
  // one shape is a group of one
  pick({box});
  curve2dGroupCallback();
  EXPECT_EQ(nbShapes(), 3);
  EXPECT_EQ(undoLabels().back(), "Group");
  // a shape selected twice is merged into itself no more than once
  pick({circle, poly, poly});
  curve2dGroupCallback();
  ASSERT_EQ(nbShapes(), 2);
  EXPECT_EQ(shape(1), poly);
  EXPECT_EQ(poly->nbCurves, 2);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"shape: merge 1 shapes", "shape: merge 3 shapes"}));
  // the first selected shape of one curve stays where it is and stays
  // selected while the others split
  curve2dAddCircleCallback();
  // Merging by hand adds box's curve to the new circle but leaves box in the set, so there are now
  // three shapes with one, two and two curves.
  shape2dMerge(shape(2), box);  // a circle and a box
  shape2dDef *pair = shape(2);
  pick({pair, poly, box});  // box first, then poly, then pair
  curve2dUngroupCallback();
  // Box stays whole, and poly and pair give two pieces each: 1 + 2 + 2 = 5.
  ASSERT_EQ(nbShapes(), 5);
  EXPECT_EQ(shape(0), box);
  EXPECT_EQ(selected(0), box);
  // the first selected shape's last piece is selected, whatever follows
  shape2dDef *first = shape(1), *second = shape(3);
  // The shapes merged from stay in the set, at indices 2 and 4, so the ungroup below still finds
  // five shapes, two of them with two curves.
  shape2dMerge(first, shape(2));
  shape2dMerge(second, shape(4));
  pick({second, first});
  curve2dUngroupCallback();
  ASSERT_EQ(nbShapes(), 7);  // box, the two merged from, then two pieces of each
  // The three unsplit shapes move up to indices 0 to 2, the pieces of first take 3 and 4, and
  // those of second 5 and 6. Index 4 is thus the last piece of first, which headed the selection.
  EXPECT_EQ(selected(0), shape(4));
}

TEST_F(ShapeToolTest, DeleteRemovesTheSelectedShapesAndEmptiesTheSelection) {
  curve2dAddCircleCallback();
  curve2dAddBoxCallback();
  curve2dAddPolyCallback();
  shape2dDef *box = shape(1);
  // Picks the shapes on both sides of the box, so the set has to close up around it and the box
  // must end at index 0.
  pick({shape(0), shape(2)});
  LogCapture log;
  curve2dDelCallback();
  ASSERT_EQ(nbShapes(), 1);
  EXPECT_EQ(shape(0), box);
  EXPECT_EQ(edit3d.selection, nullptr);
  EXPECT_EQ(log.lines(), std::vector<std::string>{"shape: remove 2 shapes"});
}

// The square covers 0 to 10 on both axes and holds a quarter of the disc, about 78.5. Entry 2, "A
// - B" in the window, should thus leave about 21.5, and entry 3, with the operands swapped, about
// 235.6.
TEST_F(ShapeToolTest, TheBooleanResultHasTheAreaGeosFindsAndReplacesTheSourcesUnlessKept) {
  struct Case {
    int entry;
    int geosCode;  // a minus b unless swapped
    bool swap;
    unsigned char keep;
  } cases[] = {{0, 0, false, 0}, {1, 1, false, 1}, {2, 2, false, 0}, {3, 2, true, 0}, {4, 3, false, 1}};
  geospeer::Peer geos;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.entry);
    freeShape2dSet(edit3d.shapeSet);
    edit3d.shapeSet = newShape2dSet();
    curve2dAddCircleCallback();  // B: radius 10 at the origin
    curve2dAddBoxCallback();     // A: 10 x 10 moved to (5, 5)
    shape2dMove(shape(1), 5, 5);
    shape2dDef *a = shape(1), *b = shape(0);
    // The box is picked last and so is handed over as the first operand. The order matters only
    // for the two differences.
    pick({b, a});
    double want;
    {
      geospeer::Geometry ga = geos.region(a), gb = geos.region(b);
      // The expected area is worked out before the tool runs, because without Keep the tool takes
      // both sources out of the set and a and b may not be used after that.
      want = geos.area(c.swap ? geos.op(gb, ga, c.geosCode) : geos.op(ga, gb, c.geosCode));
    }
    BooleanPick::entry() = c.entry;
    BooleanPick::keep() = c.keep;
    LogCapture log;
    curve2dCsgCallback();
    // With Keep the two sources remain and the result follows them; without it the result is
    // alone. In both cases it is the last shape.
    ASSERT_EQ(nbShapes(), c.keep ? 3 : 1);
    shape2dDef *result = shape(nbShapes() - 1);
    EXPECT_EQ(selected(0), result);
    // One percent of tolerance, since the curved edge of the circle is compared through straight
    // pieces.
    EXPECT_NEAR(geos.area(geos.region(result)), want, want * 0.01);
    // The count is 3 even when Keep is off: the result is added and logged before the sources are
    // removed.
    EXPECT_EQ(log.lines(), std::vector<std::string>{"point: add csg curve, nb=3"});
    EXPECT_EQ(undoLabels().back(), "Boolean operation");
    EXPECT_EQ(edit3d.action, actionShapeSelect);
  }
}

TEST_F(ShapeToolTest, ABooleanCancelledOrWithoutCurvesAddsNothing) {
  curve2dAddCircleCallback();
  curve2dAddBoxCallback();
  pick({shape(0), shape(1)});
  const size_t steps = undoLabels().size();
  for (bool cancelled : {true, false}) {
    SCOPED_TRACE(cancelled);
    // Two ways to end without a result: no shape at all, and a shape that holds no curves. Neither
    // may push an undo step, remove a source or join the set.
    curve2dDialogs.booleanOp =
        cancelled ? [](const shape2dDef *, const shape2dDef *, unsigned char *) { return (shape2dDef *)nullptr; }
                  : [](const shape2dDef *, const shape2dDef *, unsigned char *) { return newShape2d(); };
    edit3d.action = actionShapeMove;
    curve2dCsgCallback();
    EXPECT_EQ(nbShapes(), 2);
    EXPECT_EQ(undoLabels().size(), steps);
    EXPECT_EQ(edit3d.action, actionShapeSelect);
  }
}

TEST_F(ShapeToolTest, TwoShapeToolsWarnWithFewerThanTwoSelected) {
  curve2dAddCircleCallback();
  int steps = edit3d.undoCount;
  // Adding the circle left exactly one shape selected, which is the largest selection that still
  // has to be turned away.
  curve2dCsgCallback();
  curve2dIntersectionCallback();
  EXPECT_EQ(warnings(), (std::vector<std::string>{"Boolean operation: You must select two shapes",
                                                  "Point of Intersection: You must select two shapes"}));
  EXPECT_EQ(nbShapes(), 1);
  EXPECT_EQ(edit3d.undoCount, steps);
  EXPECT_EQ(edit3d.action, actionShapeSelect);
}

TEST_F(ShapeToolTest, CrossingPointsGoIntoBothShapes) {
  curve2dAddBoxCallback();
  curve2dAddBoxCallback();
  shape2dMove(shape(1), 5, 5);
  int before[2] = {shape2dNbPoints(shape(0)), shape2dNbPoints(shape(1))};
  pick({shape(0), shape(1)});
  curve2dIntersectionCallback();
  // The outlines span -5 to 5 and 0 to 10 on both axes, so they cross at (5, 0) and (0, 5). Both
  // points are put into each shape.
  EXPECT_EQ(shape2dNbPoints(shape(0)), before[0] + 2);
  EXPECT_EQ(shape2dNbPoints(shape(1)), before[1] + 2);
  EXPECT_EQ(undoLabels().back(), "Point of intersection");
}

// An open profile from (0, -5) out to (5, -5), up to (5, 5) and back in
// to (0, 5): both ends on the y axis.
curve2dDef *openProfile() {
  const float xy[4][2] = {{0, -5}, {5, -5}, {5, 5}, {0, 5}};
  curve2dDef *c = newCurve2d(4);
  for (int i = 0; i < 4; i++) {
    c->points[i].x = xy[i][0];
    c->points[i].y = xy[i][1];
    c->points[i].onCurve = 1;
    c->points[i].visible = 1;
  }
  c->closed = 0;
  return curve2dUpdate(c);
}

TEST_F(ShapeToolTest, OkBuildsTheObjectOfThePendingOperation) {
  REQUIRE_TOOL("admesh", "admesh");
  // One row per kind of build. The answers are for the question a build asks: the axis for an open
  // lathe, two sides or one for a polygon. The rows without answers build without asking.
  struct Case {
    int pending;
    bool open;  // the open profile instead of a rectangle
    std::vector<int> answers;
    bool closed;
    std::vector<std::string> log;
    const char *undo;  // null: none pushed
    int faces;         // 0: not counted
  } cases[] = {
      {actionBuildLathe, false, {}, true, {"shape2d: add lathe"}, "Add lath", 0},
      {actionBuildLathe, true, {2}, true, {"shape2d: add lathe", "  y axis"}, "Add lath", 0},
      {actionBuildLathe, true, {3}, true, {"shape2d: add lathe", "  end points axis"}, "Add lath", 0},
      {actionBuildPolygon, false, {1}, false, {"shape2d: add 2 sided face"}, "Add polygon", 2},
      {actionBuildPolygon, false, {2}, false, {"shape2d: add 1 sided face"}, "Add polygon", 1},
      {actionBuildPyramid, false, {}, true, {"shape2d: add pyramid"}, "Add pyramid", 0},
      {0, false, {}, true, {}, nullptr, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.log.empty() ? "slabs" : c.log.back());
    // Clears what the previous case built, and with it the state made by SetUp, which is why the
    // resolution, the set and the selection kind are set again.
    freeEditState(&edit3d);
    edit3d.splineRes = 8;
    edit3d.shapeSet = newShape2dSet();
    edit3d.selectKind = selKindShape;
    edit3d.shapeClosed = c.open ? 0 : 1;
    edit3d.pendingAction = c.pending;
    if (c.open) {
      shape2dDef *s = newShape2d();
      shape2dAdd(s, openProfile());
      shape2dSetAdd(edit3d.shapeSet, s);
    } else {
      curve2dAddBoxCallback();
      // Moved by 15, the box spans x from 10 to 20, so turning it about the y axis gives a ring
      // that does not cut itself.
      shape2dMove(shape(0), 15, 0);  // off the closed lathe's axis
    }
    answers().assign(c.answers.begin(), c.answers.end());
    // Read after the box was added, because adding pushes a step of its own; only what OK pushes
    // should count.
    int steps = edit3d.undoCount;
    LogCapture log;
    EXPECT_EQ(curve2dOkCallback(), 1);
    ASSERT_EQ(nbElem(edit3d.objects), 1);
    editObj3dDef *obj = (editObj3dDef *)edit3d.objects->element;
    expectSound(&obj->mesh, c.closed);
    if (c.faces) {
      EXPECT_EQ(obj->mesh.nbFaces, c.faces);
    }
    for (listDef *n = edit3d.selection; n; n = n->next)  // no shape is left selected
      EXPECT_EQ(((selected3dDef *)n->element)->shape, nullptr);
    EXPECT_EQ(edit3d.shapeSet, nullptr);
    EXPECT_EQ(edit3d.selectKind, selKindObject);
    EXPECT_EQ(edit3d.action, actionObjSelect);
    EXPECT_EQ(log.lines(), c.log);
    if (c.undo)
      EXPECT_EQ(undoLabels().back(), c.undo);
    else
      EXPECT_EQ(edit3d.undoCount, steps);
  }
}

TEST_F(ShapeToolTest, OkInAPlainDrawingJoinsEveryShapeIntoOneNamedObjectOfSlabs) {
  REQUIRE_TOOL("admesh", "admesh");
  edit3d.objectCounter = 4;
  curve2dAddBoxCallback();
  curve2dAddBoxCallback();
  curve2dAddCircleCallback();
  // The boxes go to 15 .. 25 and -25 .. -15 and the circle keeps -10 .. 10, so the three slabs do
  // not touch and yet must end up in a single object.
  shape2dMove(shape(0), 20, 0);
  shape2dMove(shape(1), -20, 0);
  curve2dOkCallback();
  ASSERT_EQ(nbElem(edit3d.objects), 1);
  editObj3dDef *obj = (editObj3dDef *)edit3d.objects->element;
  // The name takes the counter as it was before the build, padded to two digits, and the counter
  // then moves on to 5.
  EXPECT_STREQ(obj->csg3d.name, "poly 04");
  EXPECT_EQ(obj->csg3d.id, CSG_MESH);
  EXPECT_EQ(edit3d.objectCounter, 5);
  expectSound(&obj->mesh, false);
  Topology t = topologyOf(&obj->mesh);
  // Closedness is asked of the joined mesh's topology here, as expectSound was called without
  // demanding it.
  EXPECT_TRUE(t.closed);
  vector3d low, high;
  obj3dExtent(&obj->mesh, &low, &high);
  // The slabs are one unit thick, whatever the size of the drawing.
  EXPECT_NEAR(high.z - low.z, 1.0f, 1e-5);
}

TEST_F(ShapeToolTest, OkInAPlainDrawingStepsAtHalfTheResolutionAndPassesOverEmptyShapes) {
  edit3d.splineRes = 12;
  edit3d.objectCounter = 1;
  // a shape without curves gives no slab; only it: no object
  shape2dSetAdd(edit3d.shapeSet, newShape2d());
  curve2dOkCallback();
  EXPECT_EQ(edit3d.objects, nullptr);
  // The object counter advances only when an object is really made, so numbers are not used up by
  // an empty drawing.
  EXPECT_EQ(edit3d.objectCounter, 1);
  // The first OK dropped the set although it built nothing, so the second part needs a new one.
  edit3d.shapeSet = newShape2dSet();
  curve2dAddCircleCallback();
  shape2dSetAdd(edit3d.shapeSet, newShape2d());  // after a slab was made
  // The reference is extruded at 6, half of the splineRes of 12 set above, and one unit thick.
  // Equal counts of points and faces show that OK uses the same step and that the empty shape adds
  // nothing.
  obj3dDef *slab = shapeToExtrudeObj(shape(0), 6, 1.0f);
  ASSERT_NE(slab, nullptr);
  const int points = slab->nbPoints, faces = slab->nbFaces;
  freeObj3d(slab);
  curve2dOkCallback();
  ASSERT_EQ(nbElem(edit3d.objects), 1);
  const obj3dDef *mesh = &((editObj3dDef *)edit3d.objects->element)->mesh;
  EXPECT_EQ(mesh->nbPoints, points);
  EXPECT_EQ(mesh->nbFaces, faces);
}

TEST_F(ShapeToolTest, OkOfAnExtrusionOpensThePathAndKeepsTheShapes) {
  edit3d.pendingAction = actionBuildExtrude;
  curve2dAddBoxCallback();
  LogCapture log;
  EXPECT_EQ(curve2dOkCallback(), 1);
  // OK does not build yet. It turns the pending action into its path stage and opens a 3D curve,
  // and the shapes have to survive because they are the section still to be extruded.
  EXPECT_EQ(edit3d.pendingAction, actionBuildExtrudePath);
  EXPECT_EQ(edit3d.action, actionCurve3dSelect);
  ASSERT_NE(edit3d.curve3d, nullptr);
  EXPECT_EQ(nbShapes(), 1);
  EXPECT_EQ(edit3d.objects, nullptr);
  EXPECT_EQ(log.lines(), std::vector<std::string>{"curve2d: open extrude path"});
}

TEST_F(ShapeToolTest, OkWithAnEmptySetBuildsNothing) {
  curve2dAddCircleCallback();
  curve2dDelCallback();
  pick({});
  // This entry names neither an object nor a shape. OK has to clear it too, even though there is
  // nothing to build.
  selected3dDef *stale = newSelected3d(nullptr);  // an entry the drawing left
  addElem(&edit3d.selection, stale);
  curve2dOkCallback();
  EXPECT_EQ(edit3d.selection, nullptr);
  EXPECT_EQ(edit3d.objects, nullptr);
  EXPECT_EQ(edit3d.shapeSet, nullptr);
  EXPECT_EQ(edit3d.selectKind, selKindObject);
  EXPECT_EQ(edit3d.action, actionObjSelect);
  // a second Ok, with no set at all, builds nothing either
  edit3d.action = actionVertexSelect;
  EXPECT_EQ(curve2dOkCallback(), 1);
  EXPECT_EQ(edit3d.objects, nullptr);
  EXPECT_EQ(edit3d.action, actionObjSelect);
}

// The blob component's hooks: the argument each was called with.
std::vector<std::string> &hookCalls() {
  static std::vector<std::string> c;
  return c;
}

TEST_F(ShapeToolTest, ABlobFaceHandsOkAndCancelToItsHooks) {
  struct Case {
    int (*end)(void);
    const char *called;
  } cases[] = {{curve2dOkCallback, "ok"}, {curve2dCancelCallback, "cancel"}};
  // Only its address counts: the hooks compare their argument with it and record "ok?" or
  // "cancel?" when something else was passed. Being static, it can be named in the lambdas without
  // a capture.
  static int component;
  for (const Case &c : cases) {
    hookCalls().clear();
    edit3d.blobComponent = &component;
    edit3d.blobOkHook = [](void *arg) { hookCalls().push_back(arg == &component ? "ok" : "ok?"); };
    edit3d.blobCancelHook = [](void *arg) { hookCalls().push_back(arg == &component ? "cancel" : "cancel?"); };
    edit3d.blobAddHook = [] {};
    edit3d.action = actionShapeSelect;
    EXPECT_EQ(c.end(), 1);
    EXPECT_EQ(hookCalls(), std::vector<std::string>{c.called});
    // Both endings clear all three hooks, including the ones not called. Hooks left set would
    // catch the OK or Cancel of the next drawing, which may have no blob behind it.
    EXPECT_EQ(edit3d.blobOkHook, nullptr);
    EXPECT_EQ(edit3d.blobCancelHook, nullptr);
    EXPECT_EQ(edit3d.blobAddHook, nullptr);
    EXPECT_NE(edit3d.shapeSet, nullptr);  // left to the hook
    EXPECT_EQ(edit3d.action, actionShapeSelect);
  }
}

TEST_F(ShapeToolTest, CancelDropsTheDrawing) {
  curve2dAddCircleCallback();
  curve2dCancelCallback();
  EXPECT_EQ(edit3d.shapeSet, nullptr);
  EXPECT_EQ(edit3d.selection, nullptr);
  EXPECT_EQ(edit3d.selectKind, selKindObject);
  EXPECT_EQ(edit3d.action, actionObjSelect);
}

TEST_F(ShapeToolTest, ThePointToolEditsTheLastSelectedShape) {
  curve2dAddCircleCallback();
  curve2dAddBoxCallback();
  // shape(1) is picked last and heads the selection, so it becomes the current shape and the
  // selection shrinks to one entry.
  pick({shape(0), shape(1)});
  curve2dToSelectPtCallback();
  EXPECT_EQ(edit3d.currentShape, shape(1));
  EXPECT_EQ(nbElem(edit3d.selection), 1);
  EXPECT_EQ(edit3d.action, actionShapePointSelect);
  edit3dEmptySelection(&edit3d);
  // With nothing selected there is no shape whose points could be edited, so the tool falls back
  // from point selection to shape selection.
  curve2dToSelectPtCallback();
  EXPECT_EQ(edit3d.action, actionShapeSelect);
}

TEST_F(ShapeToolTest, TheScaleToolAsksWhichScaling) {
  // Used up one per question: 1 leads to uniform scaling, 2 to scaling by axis.
  answers() = {1, 2};
  curve2dScaleChoiceCallback();
  EXPECT_EQ(edit3d.action, actionShapeUnifScale);
  curve2dScaleChoiceCallback();
  EXPECT_EQ(edit3d.action, actionShapeScale);
}

// --- the "Boolean Operation" window's layout ---

TEST(BooleanWindowLayout, ThePreviewFitsTheJointBoxAndTheResizeLaysTheWindowOut) {
  shape2dDef *a = newShape2d(), *b = newShape2d();
  shape2dAdd(a, curve2dUpdate(newCurve2dRectangle(20, 10)));  // -10 .. 10 x -5 .. 5
  shape2dAdd(b, curve2dUpdate(newCurve2dRectangle(10, 10)));
  shape2dMove(b, 25, 0);  // 20 .. 30
  // the scale of boxes: the smaller ratio, an axis without extent not limiting
  const struct {
    float wa, ha, wb, hb, dx, dy;
    float scale;
  } fits[] = {
      {10, 40, 10, 10, 0, 20, 400.0f / 45},  // 10 wide, 45 high (-20 .. 25): the height limits
      {20, 0, 10, 0, 30, 0, 400.0f / 45},    // flat: the width alone
      {0, 10, 0, 30, 0, 40, 400.0f / 60},    // thin: the height alone
      {0, 0, 0, 0, 0, 0, 1},                 // two points at one place
      {800, 100, 10, 10, 0, 0, 0.5f},        // wider than the preview: below 1
      {100, 800, 10, 10, 0, 0, 0.5f},        // higher than the preview
  };
  for (const auto &f : fits) {
    shape2dDef *fa = newShape2d(), *fb = newShape2d();
    shape2dAdd(fa, curve2dUpdate(newCurve2dRectangle(f.wa, f.ha)));
    shape2dAdd(fb, curve2dUpdate(newCurve2dRectangle(f.wb, f.hb)));
    shape2dMove(fb, f.dx, f.dy);
    shape2dUpdate(fa);
    shape2dUpdate(fb);
    EXPECT_FLOAT_EQ(bool2dPreviewFit(fa, fb, 400, 400).scale, f.scale) << f.wa << " x " << f.ha;
    freeShape2d(fa);
    freeShape2d(fb);
  }
  bool2dPreviewDef p = bool2dPreviewFit(a, b, 400, 400);
  // The joint box runs from -10 to 30 in x and from -5 to 5 in y, so the scale is the smaller of
  // 400 / 40 and 400 / 10.
  EXPECT_FLOAT_EQ(p.scale, 10);  // 40 wide, 10 high: the width limits
  EXPECT_FLOAT_EQ(p.minX, -10);
  EXPECT_FLOAT_EQ(p.maxX, 30);
  // The window goes on working with p itself, not a copy, so p has to outlive its use and shows
  // the refitted scale after the resize below.
  bool2dWinInit(&p);
  // as built, before the first resize: each object at its own place and size
  const struct {
    const grObjDef *object;
    int x, y, width, height;
  } built[] = {{&bool2dWin.ok, 10, 430, 70, 20},
               {&bool2dWin.cancel, 100, 430, 70, 20},
               {&bool2dWin.keep, 10, 200, 120, 80},
               {&bool2dWin.preview, 140, 10, 400, 400},
               {&bool2dWin.operations, 10, 30, 120, 130}};
  for (const auto &at : built) {
    SCOPED_TRACE(&at - built);
    EXPECT_EQ(at.object->x, at.x);
    EXPECT_EQ(at.object->y, at.y);
    EXPECT_EQ(at.object->width, at.width);
    EXPECT_EQ(at.object->height, at.height);
  }
  int x, y;
  bool2dPreviewMap(&p, &bool2dWin.preview, 30, -5, &x, &y);
  // 40 units at scale 10 make 400, one past the last column, so the edge is held at 399.
  EXPECT_EQ(x, 140 + 399);  // the far right edge on the last column
  EXPECT_EQ(y, 10 + 399);   // y grows upwards from the bottom row
  bool2dPreviewMap(&p, &bool2dWin.preview, -10, 5, &x, &y);
  EXPECT_EQ(x, 140);
  // 5 lies 10 units above the bottom edge, which is 100 pixels up from row 399. The drawing rests
  // on the bottom of the preview and is not centred in it.
  EXPECT_EQ(y, 10 + 400 - 1 - 100);
  EXPECT_EQ(bool2dWin.operations.selected, 0);
  EXPECT_EQ(bool2dWin.keep.selected, 1);
  EXPECT_STREQ(bool2dWin.operations.tools[2].label, "A - B");

  // Fixes the height of a text line, on which the rows of the window depend. The member is
  // initialised before the constructor's body runs, so saved holds the old value, and the
  // destructor restores it even when an ASSERT leaves the test early.
  struct ScopedLineHeight {
    int saved = lineHeight;
    ScopedLineHeight() { lineHeight = 14; }
    ~ScopedLineHeight() { lineHeight = saved; }
  } font;
  bool2dWinResize(700, 600);
  const struct {
    const grObjDef *object;
    int x, y;
  } places[] = {
      {&bool2dWin.prompt, 5, 5},    {&bool2dWin.operations, 5, 5 + lineHeight},      {&bool2dWin.ok, 5, 575},
      {&bool2dWin.cancel, 80, 575}, {&bool2dWin.keep, 5, 5 + lineHeight + 130 + 10}, {&bool2dWin.preview, 130, 5}};
  for (const auto &at : places) {
    EXPECT_EQ(at.object->x, at.x) << (const void *)at.object;
    EXPECT_EQ(at.object->y, at.y) << (const void *)at.object;
  }
  EXPECT_EQ(bool2dWin.ok.y, 575);
  EXPECT_EQ(bool2dWin.cancel.y, 575);
  EXPECT_EQ(bool2dWin.operations.y, 5 + lineHeight);
  // From x = 130 the preview leaves 10 free at the right: 700 - 130 - 10 = 560. Downwards it ends
  // at 565, 10 above the buttons.
  EXPECT_EQ(bool2dWin.preview.width, 560);
  EXPECT_EQ(bool2dWin.preview.height, 560);
  // The resize fits the drawing again to the new preview: 560 / 40 = 14.
  EXPECT_FLOAT_EQ(p.scale, 14);
  // p is a local of this test, so the preview is detached from it before the window's objects are
  // cleaned up.
  bool2dWin.preview.data = nullptr;
  cleanWindow(&bool2dWin.window);
  freeShape2d(a);
  freeShape2d(b);
}

}  // namespace
