// The 3D curve editor driven through the view's events in view 1 (world
// (x, y, z) is pixel (200 + x, 200 - y)): picking with Shift and the
// handles shown, the corner, continuous and smooth handle rules, a click
// deselecting without an undo step, the move tool and its typed move, the
// add tool with and without the closing segment, the owner's add hook
// called only when a point was inserted, the popup and the start, and the
// pixels of the drawn curve.
#include <math.h>

#include <algorithm>

#include "curvetest.h"
#include "viewpixels.h"

namespace {
// An arch of two cubic stretches: on-curve points 0, 3 and 6.
curve3dDef *arch() {
  const float xy[7][2] = {{0, 0}, {10, 0}, {20, 10}, {30, 10}, {40, 10}, {50, 0}, {60, 0}};
  curve3dDef *c = newCurve3d(7);
  for (int i = 0; i < 7; i++) c->points[i] = {xy[i][0], xy[i][1], 0, (unsigned char)(i % 3 == 0), 1, CURVE_CORNER, 0};
  return curve3dUpdate(c);
}
int hookCalls = 0;
}  // namespace

class CurveEditor : public CurveTest {
 protected:
  void SetUp() override {
    CurveTest::SetUp();
    ed3ddraw3dCurveStart(arch(), actionBuildExtrudePath);
    hookCalls = 0;
    edit3d.blobAddHook = [] { hookCalls++; };
  }
  static curve3dPtDef &pt(int i) { return edit3d.curve3d->points[i]; }
  static std::vector<int> selected() {
    std::vector<int> out;
    for (listDef *n = edit3d.selection; n; n = n->next) out.push_back(((selected3dDef *)n->element)->index);
    return out;
  }
  static void selectIndexes(const std::vector<int> &indexes) {
    edit3dEmptySelection(&edit3d);
    for (auto it = indexes.rbegin(); it != indexes.rend(); ++it) {
      selected3dDef *e = newSelected3d(nullptr);
      e->index = *it;
      addElem(&edit3d.selection, e);
    }
  }
  void pressAt(float x, float y) { press(px(x, y).first, px(x, y).second); }
  void dragAt(float x, float y) { dragTo(px(x, y).first, px(x, y).second); }
  void releaseAt(float x, float y) { release(px(x, y).first, px(x, y).second); }
  void clickAt(float x, float y) {
    pressAt(x, y);
    releaseAt(x, y);
  }
};

TEST_F(CurveEditor, PickingWithShiftAddsAClickOnASelectedPointDeselectsAndOnlyItsHandlesShow) {
  const struct {
    float x, y;
    int shift;
    std::vector<int> selected;
  } steps[] = {
      {30, 10, 0, {3}},  {0, 0, 1, {0, 3}},  // new entries go first
      {60, 0, 0, {6}},                       // point 0's neighbour across the open end is no handle of it
      {0, 0, 1, {0, 6}}, {0, 0, 0, {6}},     // a click on a selected point takes it out
      {15, 30, 0, {6}},                      // nothing there
      {20, 10, 0, {6}},                      // a visible handle is no point to pick
  };
  for (const auto &s : steps) {
    test_kit::SetModifiers(s.shift ? B_LEFT_SHIFT_KEY : 0);
    pt(2).visible = 1;
    clickAt(s.x, s.y);
    EXPECT_EQ(selected(), s.selected) << s.x << "," << s.y;
  }
  pt(3).visible = 0;  // nor is a hidden point
  clickAt(30, 10);
  EXPECT_EQ(selected(), std::vector<int>{6});
  pt(3).visible = 1;
  pt(2).visible = 0;
  test_kit::SetModifiers(0);
  std::vector<int> visible;
  for (int i = 0; i < 7; i++) visible.push_back(pt(i).visible);
  EXPECT_EQ(visible, (std::vector<int>{1, 1, 0, 1, 0, 1, 1})) << "the handles of points 0 and 6";
  EXPECT_EQ(statusTexts().back(), "vertex :\nx=0\ny=0\nz=0");
  std::vector<std::string> expected = {"point: select vertex nu 3", "point: add point nu 0 to seleted list",
                                       "point: select vertex nu 6", "point: add point nu 0 to seleted list"};
  EXPECT_EQ(logLines(), expected);
  EXPECT_TRUE(undoLabels().empty());
}

TEST_F(CurveEditor, DraggingAHandleFollowsTheAnchorsKind) {
  const float h = sqrtf(50);
  const struct {
    int kind;
    float ox, oy;
  } cases[] = {{CURVE_CORNER, 20, 10}, {CURVE_CONTINUOUS, 30 - h, 10 - h}, {CURVE_SMOOTH, 20, 0}};
  for (const auto &c : cases) {
    ed3ddraw3dCurveStart(arch(), actionBuildExtrudePath);
    pt(3).continuity = (unsigned char)c.kind;
    selectIndexes({3});
    pressAt(40, 10);
    dragAt(40, 20);
    releaseAt(40, 20);
    EXPECT_EQ(pt(4).x, 40);
    EXPECT_EQ(pt(4).y, 20);
    EXPECT_NEAR(pt(2).x, c.ox, 1e-4) << c.kind;
    EXPECT_NEAR(pt(2).y, c.oy, 1e-4) << c.kind;
    EXPECT_EQ(pt(3).x, 30) << "the anchor stays";
    EXPECT_EQ(statusTexts().back(), "vertex :\nx=40\ny=20\nz=0");
  }
}

TEST_F(CurveEditor, AClickDeselectsWithoutAStepAndPressesOnNothingPushNone) {
  selectIndexes({3, 0});
  clickAt(100, 100);
  EXPECT_TRUE(undoLabels().empty()) << "nothing grabbed, nothing pushed";
  clickAt(30, 10);
  EXPECT_EQ(selected(), std::vector<int>{0});
  EXPECT_TRUE(undoLabels().empty());

  // in the select tool only the dragged point moves, with its handles
  selectIndexes({0, 3});
  edit3d.gridStepX = edit3d.gridStepY = 2;
  pressAt(30, 10);
  dragAt(33, 13);  // snapped to (34, 14)... or (32, 12): whole steps of 2
  releaseAt(33, 13);
  EXPECT_EQ(fmodf(pt(3).x, 2), 0);
  EXPECT_EQ(pt(4).x - pt(3).x, 10) << "the handles move along";
  EXPECT_EQ(pt(2).x - pt(3).x, -10);
  EXPECT_EQ(pt(0).x, 0) << "the other selected point stays";
  EXPECT_EQ(undoLabels(), std::vector<std::string>{"Move points"});
  edit3dUndo(1);
  EXPECT_EQ(pt(3).x, 30);
  EXPECT_TRUE(selected().empty()) << "an undone curve step empties the selection";
  // a hidden selected point's handles are not grabbed
  selectIndexes({3});
  pt(3).visible = 0;
  pressAt(40, 10);
  dragAt(40, 20);
  releaseAt(40, 20);
  EXPECT_EQ(pt(4).y, 10);
  EXPECT_EQ(pt(0).y, 0);
  // a typed move with nothing selected records no step
  undo3dEmptyRing(&edit3d);
  edit3dEmptySelection(&edit3d);
  vector3d d = {1, 0, 0};
  ed3ddraw3dCurveMovePointsBy(&d);
  EXPECT_TRUE(undoLabels().empty());
}

TEST_F(CurveEditor, TheMoveToolMovesEverySelectedPointWithItsHandles) {
  edit3d.action = actionCurve3dMove;
  selectIndexes({3, 6});
  pt(3).visible = 0;  // hidden, neither the point nor its handles are grabbed
  for (float x : {30.0f, 40.0f}) {
    pressAt(x, 10);
    dragAt(x + 5, 15);
    releaseAt(x + 5, 15);
  }
  EXPECT_EQ(pt(3).x, 30);
  EXPECT_EQ(pt(4).x, 40);
  EXPECT_TRUE(undoLabels().empty());
  pt(3).visible = 1;
  pressAt(20, 10);  // the previous handle alone: taken when the next one is not under the press
  dragAt(20, 5);
  releaseAt(20, 5);
  EXPECT_EQ(pt(2).y, 5);
  pt(2).y = 10;
  undo3dEmptyRing(&edit3d);
  pressAt(30, 10);
  dragAt(35, 15);
  EXPECT_EQ(statusTexts().back(), "vertex :\nx=65\ny=5\nz=0") << "the last entry's point";
  calls().clear();
  releaseAt(35, 15);
  EXPECT_EQ(statusTexts().back(), "vertex :\nx=35\ny=15\nz=0") << "the grabbed point";
  EXPECT_EQ(calls(), std::vector<std::string>{"update"});
  dragAt(50, 50);  // after the release a drag holds nothing
  const float expected[7][2] = {{0, 0}, {10, 0}, {25, 15}, {35, 15}, {45, 15}, {55, 5}, {65, 5}};
  for (int i = 0; i < 7; i++) {
    EXPECT_EQ(pt(i).x, expected[i][0]) << i;
    EXPECT_EQ(pt(i).y, expected[i][1]) << i;
  }
  // Enter asks the move (headless the dialog answers its presets, 0)
  key(12);
  EXPECT_EQ(undoLabels().size(), 1u);
  key(13);
  EXPECT_EQ(undoLabels().size(), 2u);
  vector3d d = {1, 0, 0};
  selectIndexes({0});  // the first point, with its handle
  calls().clear();
  ed3ddraw3dCurveMovePointsBy(&d);
  EXPECT_EQ(calls(), std::vector<std::string>{"update"});
  EXPECT_EQ(pt(0).x, 1);
  EXPECT_EQ(pt(1).x, 11);
  selectIndexes({3, 6});
  ed3ddraw3dCurveMovePointsBy(&d);
  EXPECT_EQ(pt(3).x, 36);
  EXPECT_EQ(pt(5).x, 56);
  EXPECT_EQ(pt(0).x, 1) << "the first point stays where it was";
  EXPECT_EQ(undoLabels(), (std::vector<std::string>{"Move points", "Move points", "Move points", "Move points"}));
  ASSERT_FALSE(logLines().empty());
  EXPECT_EQ(logLines().back().rfind("shape: move by ", 0), 0u);
}

TEST_F(CurveEditor, TheAddToolTriesTheClosingSegmentOnlyWhenThePathIsClosed) {
  for (int closedFlag : {0, 1}) {
    curve3dDef *c = arch();
    c->closed = 1;
    ed3ddraw3dCurveStart(c, actionBuildExtrudePath);
    edit3d.shapeClosed = closedFlag;
    edit3d.action = actionCurve3dAdd;
    edit3d.gridStepX = edit3d.gridStepY = 4;  // the press is not put on the grid
    selectIndexes({0, 3});
    hookCalls = 0;
    calls().clear();
    pressAt(30, -1);
    ASSERT_EQ(edit3d.curve3d->nbPoints, closedFlag ? 8 : 10) << closedFlag;
    ASSERT_EQ(selected().size(), 1u) << "the new point alone";
    EXPECT_EQ(calls(), std::vector<std::string>{"update"});
    const curve3dPtDef &added = pt(selected()[0]);
    EXPECT_TRUE(added.onCurve);
    if (closedFlag) {
      EXPECT_NEAR(added.x, 30, 1e-3);
      EXPECT_NEAR(added.y, 0, 1e-3);
      EXPECT_EQ(statusTexts().back(), "vertex :\nx=30\ny=0\nz=0");
    } else {
      EXPECT_GT(added.y, 5) << "inserted on the arch, not on the closing segment";
    }
    EXPECT_EQ(hookCalls, 1);
    EXPECT_EQ(undoLabels().back(), "Add point");
  }
}

TEST_F(CurveEditor, NoInsertionCallsNoHookAndLeavesNoStep) {
  // a one-point path has no segment; three handles in a row cannot split
  curve3dDef *lone = newCurve3d(1);
  lone->points[0] = {0, 0, 0, 1, 1, CURVE_CORNER, 0};
  curve3dDef *odd = newCurve3d(5);
  for (int i = 0; i < 5; i++) odd->points[i] = {10.0f * i, 0, 0, (unsigned char)(i % 4 == 0), 1, CURVE_CORNER, 0};
  for (curve3dDef *c : {lone, odd}) {
    int count = c->nbPoints;
    ed3ddraw3dCurveStart(c, 768);
    selectIndexes({0});
    edit3d.action = actionCurve3dAdd;
    pressAt(20, 1);
    EXPECT_EQ(edit3d.curve3d->nbPoints, count);
    EXPECT_EQ(hookCalls, 0);
    EXPECT_EQ(selected(), std::vector<int>{0});
    EXPECT_TRUE(undoLabels().empty());
  }
}

TEST_F(CurveEditor, ThePopupGreysByTheSelectionAndCallsItsEntries) {
  selectIndexes({3, 0});
  send(grEvButton2Down, 50, 50);
  popupMenuDef *popup = (popupMenuDef *)window_.popup;
  ASSERT_NE(popup, nullptr);
  std::vector<std::string> items = pointPopupTexts(true);
  EXPECT_EQ(texts(popup), items);
  static int corners = 0;
  ed3dToolCalls.curve3dCornerPtCallback = [] {
    corners++;
    return 1;
  };
  EXPECT_EQ(texts(popup->items[4].subMenu), (std::vector<std::string>{"Corner", "Continuous", "Smooth"}));
  choose(popup->items[4].subMenu, 0);
  EXPECT_EQ(corners, 1);
  choose(popup, 8);
  EXPECT_EQ(edit3d.action, actionCurve3dAdd);
  // opened again with nothing selected: the items of a selection greyed,
  // the submenus filled anew
  selectIndexes({});
  popup = ed3ddrawObjSetCurvePt3dPopup(&view_, 50, 50);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(texts(popup),
            (std::vector<std::string>{"View", "-", "Select points tool", "-", "Point Type (grey)", "Show", "-",
                                      "Move points tool (grey)", "Add point tool", "Remove selected points tool (grey)",
                                      "Straight tool (grey)", "Smooth tool (grey)", "Bevel tool (grey)"}));
  EXPECT_EQ(texts(popup->items[4].subMenu), (std::vector<std::string>{"Corner", "Continuous", "Smooth"}));
  EXPECT_EQ(texts(popup->items[5].subMenu), (std::vector<std::string>{"On curve points", "All points", "None"}));
}

TEST_F(CurveEditor, TheStartGivesAStraightLineAndNoCurveIgnoresEveryEvent) {
  ed3ddraw3dCurveStart(nullptr, 4);
  ASSERT_NE(edit3d.curve3d, nullptr);
  EXPECT_EQ(edit3d.curve3d->nbPoints, 2);
  EXPECT_EQ(edit3d.pendingAction, 4);
  EXPECT_EQ(edit3d.selectKind, selKindCurve3dPoint);
  EXPECT_EQ(edit3d.action, actionCurve3dSelect);

  freeCurve3d(edit3d.curve3d);
  edit3d.curve3d = nullptr;
  for (int action : {actionCurve3dSelect, actionCurve3dMove, actionCurve3dAdd}) {
    edit3d.action = action;
    clickAt(0, 0);
    send(grEvButton2Down, 10, 10);
  }
  EXPECT_EQ(window_.popup, nullptr);
  EXPECT_TRUE(undoLabels().empty());
}

TEST_F(CurveEditor, TheCurveIsDrawnInSixLinesAStretchWithItsBoxesAndTheSelectedPointsHandles) {
  // one cubic stretch from (100, 200) to (300, 200), its handles at (100,
  // 40) and (300, 40); flattened in 6 lines, the third passes (133.6, 113),
  // while 12 or 24 lines pass (129, 113)
  curve3dDef *c = newCurve3d(4);
  const float xy[4][2] = {{-100, 0}, {-100, 160}, {100, 160}, {100, 0}};
  for (int i = 0; i < 4; i++) c->points[i] = {xy[i][0], xy[i][1], 0, (unsigned char)(i % 3 == 0), 1, CURVE_CORNER, 0};
  ed3ddraw3dCurveStart(curve3dUpdate(c), actionBuildExtrudePath);
  enum { BACK = -1, S = -3, P = -4 };  // selectedColor, selectedPartColor
  const struct {
    const char *what;
    int selected;  // the selected point, -1 for none
    bool handlesShown, startShown, closed;
    int start, end, handle, handle2, handleLine, endLine, closing;
  } cases[] = {
      {"nothing selected", -1, true, true, false, S, S, S, S, BACK, BACK, BACK},
      {"the start selected", 0, true, true, false, P, S, P, S, P, BACK, BACK},
      {"its handles hidden", 0, false, true, false, P, S, P, BACK, P, BACK, BACK},
      {"the start hidden", 0, true, false, false, BACK, S, S, S, BACK, BACK, BACK},
      {"the end selected", 3, true, true, false, S, P, S, P, BACK, P, BACK},
      {"closed", -1, true, true, true, S, S, S, S, BACK, BACK, S},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.what);
    c->points[0].visible = k.startShown;
    c->points[1].visible = c->points[2].visible = k.handlesShown;
    c->closed = k.closed;
    selectIndexes(k.selected >= 0 ? std::vector<int>{k.selected} : std::vector<int>{});
    test_kit::Capture shot = viewpixels::drawn(&view_, [&] { ed3ddraw3dCurveDraw(&view_); });
    const uint32 back = shot.At(5, 5) & 0xFFFFFF;
    auto at = [&](int x, int y) { return shot.At(x, y) & 0xFFFFFF; };
    auto want = [&](int color) {
      return color == BACK ? back : viewpixels::rgbOf(color == S ? selectedColor : selectedPartColor);
    };
    EXPECT_GT(viewpixels::near(shot, 134, 113, 1, want(S)), 0) << "the third line";
    EXPECT_EQ(at(129, 113), back) << "where finer lines would pass";
    EXPECT_EQ(at(200, 200), want(k.closing)) << "the closing line";
    EXPECT_EQ(at(97, 198), want(k.start)) << "the start's box";
    EXPECT_EQ(at(297, 198), want(k.end)) << "the end's box";
    EXPECT_EQ(at(97, 38), want(k.handle)) << "the first handle's box";
    EXPECT_EQ(at(297, 38), want(k.handle2)) << "the second handle's box";
    EXPECT_EQ(at(100, 120), want(k.handleLine)) << "the line from the start to its handle";
    EXPECT_EQ(at(300, 120), want(k.endLine)) << "the line from the end to its handle";
    EXPECT_GT(viewpixels::near(shot, 107, 167, 1, want(S)), 0) << "the first line";
  }
  freeCurve3d(edit3d.curve3d);
  edit3d.curve3d = nullptr;
  test_kit::Capture none = viewpixels::drawn(&view_, [&] { ed3ddraw3dCurveDraw(&view_); });
  EXPECT_EQ(none.At(297, 198), none.At(5, 5)) << "no curve, nothing drawn";
}

TEST_F(CurveEditor, BothHandlesUnderThePressTheSelectToolTakesThePreviousAndTheMoveToolTheNext) {
  const struct { int action, moved, kept; } cases[] = {{actionCurve3dSelect, 2, 4}, {actionCurve3dMove, 4, 2}};
  for (const auto &c : cases) {
    ed3ddraw3dCurveStart(arch(), actionBuildExtrudePath);
    edit3d.action = c.action;
    pt(2).x = 34;  // both handles of point 3 beside each other, off the point
    pt(2).y = 14;
    pt(4).x = 36;
    pt(4).y = 14;
    selectIndexes({3});
    pressAt(35, 16);
    dragAt(35, 26);
    releaseAt(35, 26);
    EXPECT_EQ(pt(c.moved).x, 35) << c.action;  // onto the mouse
    EXPECT_EQ(pt(c.moved).y, 26) << c.action;
    EXPECT_EQ(pt(c.kept).y, 14) << c.action;
  }
}

TEST_F(CurveEditor, AHandleBeforeItsAnchorAndAQuadraticHandleFollowThePointAfterThem) {
  // point 3's previous handle, point 3 smooth: its next handle mirrors it
  pt(3).continuity = CURVE_SMOOTH;
  selectIndexes({3});
  pressAt(20, 10);
  dragAt(20, 20);
  releaseAt(20, 20);
  EXPECT_EQ(pt(4).x, 40);
  EXPECT_EQ(pt(4).y, 0);
  // two quadratic stretches: handle 1 belongs to point 2, whose other
  // neighbour, handle 3, mirrors it
  curve3dDef *c = newCurve3d(5);
  const float xy[5][2] = {{0, 0}, {10, 10}, {20, 0}, {30, 10}, {40, 0}};
  for (int i = 0; i < 5; i++) c->points[i] = {xy[i][0], xy[i][1], 0, (unsigned char)(i % 2 == 0), 1, CURVE_CORNER, 0};
  c->points[2].continuity = CURVE_SMOOTH;
  ed3ddraw3dCurveStart(curve3dUpdate(c), actionBuildExtrudePath);
  selectIndexes({2});
  pressAt(10, 10);
  dragAt(10, 20);
  releaseAt(10, 20);
  EXPECT_EQ(pt(1).y, 20);
  EXPECT_EQ(pt(3).x, 30);
  EXPECT_EQ(pt(3).y, -20);
}

TEST_F(CurveEditor, TheFirstPointOfAClosedCurveIsTheAnchorOfBothItsHandles) {
  // a closed loop: point 0 at (0, 0) between handle 11 (-5, 10) and handle 1 (10, -5)
  const float xy[12][2] = {{0, 0},   {10, -5}, {20, -5}, {30, 0}, {35, 10}, {35, 20},
                           {30, 30}, {20, 35}, {10, 35}, {0, 30}, {-5, 20}, {-5, 10}};
  curve3dDef *c = newCurve3d(12);
  for (int i = 0; i < 12; i++) c->points[i] = {xy[i][0], xy[i][1], 0, (unsigned char)(i % 3 == 0), 1, CURVE_CORNER, 0};
  c->closed = 1;
  c->points[0].continuity = CURVE_SMOOTH;
  ed3ddraw3dCurveStart(curve3dUpdate(c), actionBuildExtrudePath);
  selectIndexes({0});
  pressAt(10, -5);
  dragAt(12, -8);
  releaseAt(12, -8);
  EXPECT_EQ(pt(11).x, -12);
  EXPECT_EQ(pt(11).y, 8);
}

TEST_F(CurveEditor, SeenFromTheSideAHandleDragFollowsItsAnchorAlongZ) {
  // the view looks along +x: world z is pixel 200 + z; the arch stands in
  // the plane x = 0 with z for x
  setSideView();
  const float u = sqrtf(325);
  const struct {
    int kind;
    float oy, oz;
  } cases[] = {{CURVE_CONTINUOUS, 10 - 100 / u, 30 - 150 / u}, {CURVE_SMOOTH, 0, 15}};
  for (const auto &c : cases) {
    curve3dDef *k = arch();
    for (int i = 0; i < k->nbPoints; i++) {
      k->points[i].z = k->points[i].x;
      k->points[i].x = 0;
    }
    ed3ddraw3dCurveStart(curve3dUpdate(k), actionBuildExtrudePath);
    pt(3).continuity = (unsigned char)c.kind;
    selectIndexes({3});
    press(240, 190);  // handle 4 at (0, 10, 40)
    dragTo(245, 180);
    release(245, 180);
    EXPECT_EQ(pt(4).y, 20);
    EXPECT_EQ(pt(4).z, 45);
    EXPECT_NEAR(pt(2).y, c.oy, 1e-4) << c.kind;
    EXPECT_NEAR(pt(2).z, c.oz, 1e-4) << c.kind;
    // the point itself takes its handles along z
    press(230, 190);
    dragTo(235, 190);
    release(235, 190);
    EXPECT_EQ(pt(3).z, 35);
    EXPECT_EQ(pt(4).z, 50);
  }
}

TEST_F(CurveEditor, AHandleWhoseAnchorHasAnOnCurveNeighbourMovesAlone) {
  // a quadratic stretch then a straight one, and a straight stretch then a
  // cubic one: the anchor's other neighbour is on the curve, no handle
  const struct {
    std::vector<std::pair<float, float>> points;
    std::vector<int> onCurve;
    int anchor, handle;
  } cases[] = {
      {{{0, 0}, {10, 10}, {20, 0}, {40, 0}}, {1, 0, 1, 1}, 2, 1},
      {{{0, 0}, {10, 0}, {20, 10}, {30, 10}, {40, 0}}, {1, 1, 0, 0, 1}, 1, 2},
  };
  for (const auto &c : cases) {
    int n = (int)c.points.size();
    curve3dDef *k = newCurve3d(n);
    for (int i = 0; i < n; i++)
      k->points[i] = {c.points[i].first, c.points[i].second, 0, (unsigned char)c.onCurve[i], 1, CURVE_SMOOTH, 0};
    ed3ddraw3dCurveStart(curve3dUpdate(k), actionBuildExtrudePath);
    selectIndexes({c.anchor});
    pressAt(c.points[c.handle].first, c.points[c.handle].second);
    dragAt(c.points[c.handle].first, 20);
    releaseAt(c.points[c.handle].first, 20);
    EXPECT_EQ(pt(c.handle).y, 20) << c.handle;
    for (int i = 0; i < n; i++) {
      if (i == c.handle) continue;
      EXPECT_EQ(pt(i).y, c.points[i].second) << c.handle << ": " << i;
    }
  }
}

TEST_F(CurveEditor, TheSelectToolShowsTheMoveCursorOverWhatItWouldGrabAndPicksOnlyAtAPress) {
  selectIndexes({3});
  pt(3).visible = 0;
  const struct {
    float x, y;
    bool hidden;
    int cursor;
  } hovers[] = {{40, 10, false, CURSOR_MOVE},
                {0, 0, false, CURSOR_DEFAULT},
                {30, 10, true, CURSOR_MOVE},
                {40, 10, true, CURSOR_DEFAULT}};
  for (const auto &h : hovers) {
    pt(3).visible = !h.hidden;
    send(grEvMove, px(h.x, h.y).first, px(h.x, h.y).second);
    EXPECT_EQ(cursor(), h.cursor) << h.x << "," << h.y;
    EXPECT_EQ(selected(), std::vector<int>{3}) << "a move picks nothing";
  }
  pressAt(0, 0);  // a pick: the default cursor, the views refreshed
  EXPECT_EQ(cursor(), CURSOR_DEFAULT);
  EXPECT_EQ(std::count(calls().begin(), calls().end(), "update"), 1);
  releaseAt(0, 0);
  // a click on a hidden selected point still takes it out
  selectIndexes({3});
  pt(3).visible = 0;
  clickAt(30, 10);
  EXPECT_TRUE(selected().empty());
}

TEST_F(CurveEditor, ADragBackToWhereItWasPressedKeepsThePointSelectedAndItsStep) {
  selectIndexes({3});
  pressAt(30, 10);
  calls().clear();
  dragAt(40, 20);
  EXPECT_EQ(calls(), std::vector<std::string>{"update"});
  dragAt(30, 10);
  releaseAt(30, 10);
  EXPECT_EQ(selected(), std::vector<int>{3});
  EXPECT_EQ(undoLabels(), std::vector<std::string>{"Move points"});
}
