// The point tools of shapes and paths: removing several points, straight
// and Bezier stretches with the renumbered selection, point kinds, the
// shown points, the "Sel. Point" panels, the three curve files (bytes
// built by hand from the chunk layout; damaged files refused with the
// shapes unchanged) and the end of a path drawing (copies along the path,
// extrusion, the owner's hooks).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include <sys/stat.h>

#include "objops.h"
#include "3dmdcurvpt.h"
#include "deadline.h"
#include "grcombo.h"
#include "grinput.h"
#include "objprim.h"
#include "objtooltest.h"
#include "tempdir.h"
#include "3dedcalls.h"
#include "view3dtool.h"

// The tool panels link the port layer, whose logic entry is the program's.
int mainApp(int, char **) { return 0; }

namespace {

// The curve panels' child arrays go before the allocator's report is read.
class CurvePanelsRelease : public ::testing::Environment {
 public:
  // Google Test runs this once, after the last test of the program, so the panels made by
  // curvePtInitTools can stay in place from one test to the next.
  void TearDown() override { paramFreeCurvePts(); }
};
::testing::Environment *const curvePanelsRelease = ::testing::AddGlobalTestEnvironment(new CurvePanelsRelease);

// The tests work on the global edit3d: a helper puts a curve or path and a selection there, the
// test runs a callback with no arguments, then reads edit3d back. Questions are answered from
// queues filled beforehand: answers() for buttons, texts() for typed text and chosen() for the
// file path.
class CurvePtTest : public ObjToolTest {
 protected:
  void SetUp() override {
    ObjToolTest::SetUp();
    // The dialog table is global, so it is saved whole here and put back in TearDown before the
    // base class cleans up.
    saved_ = curvePtDialogs;
    curvePtDialogs.askString = obj3dDialogs.askString;
    curvePtDialogs.selectFile = [](const char *filter, int save) {
      asked().push_back(std::string(save ? "save " : "load ") + filter);
      return (char *)chosen().c_str();
    };
    chosen().clear();
  }
  void TearDown() override {
    curvePtDialogs = saved_;
    ObjToolTest::TearDown();
  }
  static std::string &chosen() {
    static std::string path;
    return path;
  }

  // An open 2D curve through the points, straight, every point on-curve
  // and visible.
  static curve2dDef *line2d(std::initializer_list<std::pair<float, float>> points) {
    // The braces fill a point in the order x, y, onCurve, visible, continuity, reserved. Callers
    // keep the pointer that curve2dUpdate returns, not the one passed in.
    curve2dDef *c = newCurve2d((int)points.size());
    int i = 0;
    for (auto &p : points) c->points[i++] = {p.first, p.second, 1, 1, 0, 0};
    return curve2dUpdate(c);
  }
  // The edited shape holding the curve, in 2D point mode.
  void editShape(curve2dDef *curve) {
    // The set that was there is overwritten, not freed, so a test that calls this in a loop calls
    // freeShape2dSet on edit3d.shapeSet first.
    edit3d.shapeSet = newShape2dSet();
    shape2dDef *shape = newShape2d();
    shape2dAppend(shape, curve);
    shape2dSetAdd(edit3d.shapeSet, shape);
    edit3d.currentShape = shape;
    edit3d.selectKind = selKindShapePoint;
  }
  // Selects points, the last given becoming the first entry.
  static void select2d(curve2dDef *curve, std::initializer_list<int> indexes) {
    // Each new entry goes to the front of the list, so the indexes end up in reverse: {3, 1} gives
    // the entries 1, 3.
    for (int i : indexes) {
      selected3dDef *e = newSelected3d(NULL);
      e->shape = edit3d.currentShape;
      e->curve = curve;
      e->index = i;
      addElem(&edit3d.selection, e);
    }
  }
  // Points lie on the z axis at the given heights. The former path is freed first, so this can be
  // called again and again. It also switches selectKind to path points, so after editShape the
  // mode is no longer that of the shape.
  static void path(std::initializer_list<float> zs) {
    curve3dDef *c = newCurve3d((int)zs.size());
    int i = 0;
    for (float z : zs) c->points[i++] = {0, 0, z, 1, 1, 0, 0};
    freeCurve3d(edit3d.curve3d);
    edit3d.curve3d = curve3dUpdate(c);
    edit3d.selectKind = selKindCurve3dPoint;
  }
  // Path entries are given only an index, since edit3d holds a single path. As in select2d, the
  // last index given becomes the first entry.
  static void select3d(std::initializer_list<int> indexes) {
    for (int i : indexes) {
      selected3dDef *e = newSelected3d(NULL);
      e->index = i;
      addElem(&edit3d.selection, e);
    }
  }
  // The indexes in list order, first entry first, which is how the tests see the renumbering after
  // points are inserted or removed.
  static std::vector<int> entries() {
    std::vector<int> out;
    for (listDef *n = edit3d.selection; n; n = n->next) out.push_back(((selected3dDef *)n->element)->index);
    return out;
  }
  static std::vector<float> xs(const curve2dDef *c) {
    std::vector<float> out;
    for (int i = 0; i < c->nbPoints; i++) out.push_back(c->points[i].x);
    return out;
  }
  static std::vector<float> zs(const curve3dDef *c) {
    std::vector<float> out;
    for (int i = 0; i < c->nbPoints; i++) out.push_back(c->points[i].z);
    return out;
  }

 private:
  curvePtDialogsDef saved_;
};

// --- removing points ---

TEST_F(CurvePtTest, RemovingSeveralPointsOfOneCurveRemovesExactlyThoseSelected) {
  // Each x equals the point's index, so the x values left over tell which points were removed.
  curve2dDef *c = line2d({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}});
  editShape(c);
  c->kind = CURVE2D_RECTANGLE;
  select2d(c, {3, 1});  // entry order 1, 3: removing 1 first would shift 3 onto the old 4
  curve2dDelPtCallback();
  // Taking 3 and then 1 leaves 0, 2, 4. With the lower index taken first the result would be 0, 2,
  // 3.
  EXPECT_EQ(xs(edit3d.currentShape->curves[0]), (std::vector<float>{0, 2, 4}));
  EXPECT_EQ(edit3d.currentShape->curves[0]->kind, CURVE2D_FREE);
  EXPECT_EQ(edit3d.selection, nullptr);
  EXPECT_EQ(edit3d.action, actionShapePointDel);
  EXPECT_EQ(undoLabels(), (std::vector<std::string>{"Remove points"}));
}

// The hook captures nothing, so it records into this static vector. The vector lasts for the whole
// run and must be cleared before use.
std::vector<int> &deleted() {
  static std::vector<int> d;
  return d;
}

TEST_F(CurvePtTest, RemovingPathPointsGoesFromTheHighestIndexAndTellsTheOwner) {
  path({0, 1, 2, 3, 4});
  deleted().clear();
  int component = 7;
  edit3d.blobComponent = &component;
  // Multiplying the index by the owner's number checks both arguments at once: 3 * 7 = 21 comes
  // first, then 1 * 7 = 7, so the higher index was reported first and the owner pointer was the
  // one set above.
  edit3d.blobDelHook = [](int index, void *owner) { deleted().push_back(index * *(int *)owner); };
  select3d({3, 1});
  curve3dDelPtCallback();
  EXPECT_EQ(zs(edit3d.curve3d), (std::vector<float>{0, 2, 4}));
  EXPECT_EQ(deleted(), (std::vector<int>{21, 7}));
  EXPECT_EQ(undoLabels(), (std::vector<std::string>{"Remove Points"}));
  EXPECT_EQ(edit3d.action, actionCurve3dSelect);
}

// --- straight and Bezier stretches ---

TEST_F(CurvePtTest, SplineBetweenTwoPointsInsertsHandlesAndRaisesTheLaterEntry) {
  curve2dDef *c = line2d({{0, 0}, {1, 0}, {2, 0}, {3, 0}});
  editShape(c);
  select2d(c, {3, 2});  // first entry 2, next 3
  curve2dDSplinePtCallback();
  // The two handles go in as points 3 and 4, so the old point 3 becomes 5 and its entry must
  // follow, while entry 2 lies before them and stays. The later checks read through c, so the edit
  // has to keep the same curve object.
  ASSERT_EQ(edit3d.currentShape->curves[0]->nbPoints, 6);
  EXPECT_EQ(entries(), (std::vector<int>{2, 5}));
  EXPECT_FALSE(c->points[3].onCurve);
  EXPECT_FALSE(c->points[4].onCurve);
  // and straight again takes the handles away and lowers the entry back
  curve2dDStraightPtCallback();
  EXPECT_EQ(c->nbPoints, 4);
  EXPECT_EQ(entries(), (std::vector<int>{2, 3}));
  EXPECT_EQ(undoLabels(), (std::vector<std::string>{"Spline", "Straight"}));
}

TEST_F(CurvePtTest, AStretchPairsTheFirstPointWithTheNextOfItsOwnCurve) {
  curve2dDef *c = line2d({{0, 0}, {1, 0}, {2, 0}, {3, 0}});
  editShape(c);
  c->kind = CURVE2D_RECTANGLE;  // a primitive: a point edit makes it free
  curve2dDef *other = line2d({{0, 5}, {1, 5}, {2, 5}});
  shape2dAppend(edit3d.currentShape, other);
  select2d(c, {2});
  select2d(other, {0});
  select2d(c, {1});  // first entry 1 of c, then 0 of the other curve, then 2 of c
  curve2dDSplinePtCallback();
  // The stretch runs from 1 to 2 of c. Its handles become points 2 and 3 and the old 2 becomes 4.
  // The entry between them belongs to the other curve, so it neither ends the stretch nor gets a
  // new number.
  EXPECT_EQ(c->nbPoints, 6);
  EXPECT_EQ(other->nbPoints, 3);
  EXPECT_EQ(entries(), (std::vector<int>{1, 0, 4}));
  EXPECT_EQ(c->kind, CURVE2D_FREE);
  // nothing selected: no step, in 2D and on a path
  edit3dEmptySelection(&edit3d);
  edit3dUndoEmpty();
  curve2dDStraightPtCallback();
  path({0, 1, 2});
  curve3dDStraightPtCallback();
  EXPECT_TRUE(undoLabels().empty());
  // The path callback still sets its action when nothing is selected; only the undo step is left
  // out.
  EXPECT_EQ(edit3d.action, actionCurve3dSelect);
}

TEST_F(CurvePtTest, PathSplineRenumbersAndOnePointChangesNothingButPushesItsStep) {
  path({0, 1, 2, 3});
  select3d({2});
  // With one entry there is no second point to end a stretch, so the path keeps its 4 points, yet
  // a step is pushed. This accounts for the first of the two "Spline" labels below.
  curve3dDSplinePtCallback();
  EXPECT_EQ(edit3d.curve3d->nbPoints, 4);
  select3d({1});
  curve3dDSplinePtCallback();  // entries 1, 2
  EXPECT_EQ(edit3d.curve3d->nbPoints, 6);
  // The stretch from 1 to 2 gets its handles at 2 and 3, which moves the old point 2 to 4.
  EXPECT_EQ(entries(), (std::vector<int>{1, 4}));
  EXPECT_EQ(undoLabels(), (std::vector<std::string>{"Spline", "Spline"}));
}

// --- point kinds and shown points ---

TEST_F(CurvePtTest, TheKindQuestionSetsTheKindUnderItsOwnUndoLabels) {
  // One row per button. Buttons count from 1 and kinds from 0, so the kind is the answer less one:
  // button 3 stores kind 2.
  struct Case {
    int answer;
    const char *label;
    int kind;
  };
  for (const Case &k : {Case{1, "Corner", 0}, Case{2, "Coutinuous", 1}, Case{3, "Smooth", 2}}) {
    for (int three = 0; three < 2; three++) {
      SCOPED_TRACE(std::string(k.label) + (three ? " 3D" : " 2D"));
      edit3dUndoEmpty();
      edit3dEmptySelection(&edit3d);
      answers().assign({k.answer});
      unsigned char kind;
      if (three) {
        path({0, 1, 2});
        // 9 is none of the three kinds. A fresh point already has kind 0, so without this the
        // "Corner" case would pass even if the callback did nothing.
        edit3d.curve3d->points[1].continuity = 9;
        select3d({1});
        curve3dContinuityPtCallback();
        kind = edit3d.curve3d->points[1].continuity;
        EXPECT_EQ(edit3d.action, actionCurve3dSelect);
      } else {
        freeShape2dSet(edit3d.shapeSet);
        curve2dDef *c = line2d({{0, 0}, {1, 0}, {2, 0}});
        editShape(c);
        c->points[1].continuity = 9;
        select2d(c, {1});
        curve2dContinuityPtCallback();
        kind = c->points[1].continuity;
        EXPECT_EQ(edit3d.action, actionShapePointSelect);
      }
      EXPECT_EQ(kind, k.kind);
      EXPECT_EQ(undoLabels(), (std::vector<std::string>{k.label}));
    }
  }
  // with nothing selected the answer changes nothing and pushes no step
  edit3dEmptySelection(&edit3d);
  edit3dUndoEmpty();
  answers().assign({2});
  curve3dContinuityPtCallback();
  EXPECT_TRUE(undoLabels().empty());
  // the question offers the three kinds
  static std::string buttons;
  // This hook only records the button texts and returns 0, the same value as closing the question,
  // so no kind is applied while the texts are read.
  edit3dHooks.displayWarningMsg = [](const char *, const char *, const char *a, const char *b, const char *c) {
    buttons = std::string(a) + "|" + b + "|" + c;
    return 0;
  };
  curve2dContinuityPtCallback();
  EXPECT_EQ(buttons, "Corner|Continuous|Smooth");
  // The last part needs a chosen answer again, so the hook goes back to taking answers from the
  // queue. An empty queue counts as closing the question.
  edit3dHooks.displayWarningMsg = [](const char *, const char *, const char *, const char *, const char *) {
    if (answers().empty()) return 0;
    int answer = answers().front();
    answers().pop_front();
    return answer;
  };
  // closing the question changes nothing
  answers().assign({0});
  select3d({0});
  edit3d.curve3d->points[0].continuity = 9;
  edit3dUndoEmpty();
  curve3dContinuityPtCallback();
  EXPECT_EQ(edit3d.curve3d->points[0].continuity, 9);
  EXPECT_TRUE(undoLabels().empty());
}

TEST_F(CurvePtTest, TheViewEntryCyclesOnCurveNoneAllAndBack) {
  // Four points become six: the stretch from 0 to 1 gets handles, so on-curve points and handles
  // can be told apart by their visible flags.
  curve2dDef *c = line2d({{0, 0}, {1, 0}, {2, 0}, {3, 0}});
  editShape(c);
  select2d(c, {0});
  curve2dDSplinePtCallback();  // nothing: one point only
  select2d(c, {1});
  curve2dDSplinePtCallback();  // handles at 1, 2
  ASSERT_EQ(c->nbPoints, 6);
  // One digit per point in index order, so "100111" means that only the handles 1 and 2 are
  // hidden.
  auto shown = [&] {
    std::string s;
    for (int i = 0; i < c->nbPoints; i++) s += c->points[i].visible ? '1' : '0';
    return s;
  };
  std::vector<std::string> seen;
  for (int press = 0; press < 4; press++) {
    curve2dViewPtCallback();
    seen.push_back(shown());
  }
  // the counter lives for the run: find where this program's cycle stands
  std::vector<std::string> cycle = {"100111", "000000", "111111"};
  // If the first press gave "000000", start is 1 and the four presses must give none, all,
  // on-curve, none. A pattern outside the cycle makes find return the end, index 3, which the next
  // line rejects before the comparison. Four presses cover all three states and the wrap back to
  // the first.
  int start = std::find(cycle.begin(), cycle.end(), seen[0]) - cycle.begin();
  ASSERT_LT(start, 3);
  for (int press = 0; press < 4; press++) EXPECT_EQ(seen[press], cycle[(start + press) % 3]) << press;
}

TEST_F(CurvePtTest, TheViewsPopupsReachThePointCallbacks) {
  // The table is emptied first, so an entry that fillEd3dToolCalls leaves out shows up as null in
  // the comparison. It is emptied again at the end so that later tests do not find it filled.
  ed3dToolCalls = ed3dToolCallsDef{};
  fillEd3dToolCalls();
  const ed3dToolCallsDef &t = ed3dToolCalls;
  const std::pair<int (*)(void), int (*)(void)> entries[] = {
      {t.curve2dDelPtCallback, curve2dDelPtCallback},
      {t.curve2dDStraightPtCallback, curve2dDStraightPtCallback},
      {t.curve2dDSplinePtCallback, curve2dDSplinePtCallback},
      {t.curve2dCornerPtCallback, curve2dCornerPtCallback},
      {t.curve2dContinuousPtCallback, curve2dContinuousPtCallback},
      {t.curve2dSmoothPtCallback, curve2dSmoothPtCallback},
      {t.curve2dViewOnCurvePtCallback, curve2dViewOnCurvePtCallback},
      {t.curve2dViewAllPtCallback, curve2dViewAllPtCallback},
      {t.curve2dViewNonePtCallback, curve2dViewNonePtCallback},
      {t.curve3dCornerPtCallback, curve3dCornerPtCallback},
      {t.curve3dContinuousPtCallback, curve3dContinuousPtCallback},
      {t.curve3dSmoothPtCallback, curve3dSmoothPtCallback},
      {t.curve3dViewOnCurvePtCallback, curve3dViewOnCurvePtCallback},
      {t.curve3dViewAllPtCallback, curve3dViewAllPtCallback},
      {t.curve3dViewNonePtCallback, curve3dViewNonePtCallback},
      {t.curve3dDelPtCallback, curve3dDelPtCallback},
      {t.curve3dDStraightPtCallback, curve3dDStraightPtCallback},
      {t.curve3dDSplinePtCallback, curve3dDSplinePtCallback},
  };
  // Function addresses are compared, so two popup entries swapped with each other fail too. The
  // index printed is the row in the list above.
  for (size_t i = 0; i < sizeof entries / sizeof entries[0]; i++) EXPECT_EQ(entries[i].first, entries[i].second) << i;
  ed3dToolCalls = ed3dToolCallsDef{};
}

// --- the panels ---

TEST_F(CurvePtTest, TypedCoordinatesMoveAnOnCurvePointWithItsHandlesButNeverAHandle) {
  // The panels must be built before paramsGetPanel can find them. The test then writes straight
  // into the fields and calls the change callback, in place of a user typing.
  curvePtInitTools();
  paramsPanelDef *panel = paramsGetPanel(pnCurve2dPt);
  ASSERT_NE(panel, nullptr);
  auto *x = (ffvalInputDef *)panel->fields[pfPtX];
  auto *y = (ffvalInputDef *)panel->fields[pfPtY];
  auto *kind = (comboDef *)panel->fields[pfPtContinuity];
  // an open curve: 0, handles 1 and 2, on-curve 3, handle 4 (of the last
  // stretch, never present in an open curve) replaced by on-curve 4
  curve2dDef *c = line2d({{0, 0}, {1, 1}, {2, 1}, {3, 0}, {4, 0}});
  // line2d makes every point on-curve, so the handles are made by clearing the flag afterwards.
  c->points[1].onCurve = c->points[2].onCurve = 0;
  editShape(c);
  select2d(c, {0});
  x->value = 10;
  y->value = 20;
  kind->current = 2;
  curve2dPtChangeCallback(NULL);
  EXPECT_EQ(c->points[0].x, 10);
  EXPECT_EQ(c->points[0].y, 20);
  // The point moved by (10, 20), from (0, 0), and the handle takes the same shift: (1, 1) becomes
  // (11, 21).
  EXPECT_EQ(c->points[1].x, 11);  // the handle after it
  EXPECT_EQ(c->points[1].y, 21);
  EXPECT_EQ(c->points[4].x, 4);  // not the last point of the open curve
  EXPECT_EQ(c->points[0].continuity, 2);
  // a handle stays where it is and only takes the kind
  edit3dEmptySelection(&edit3d);
  select2d(c, {2});
  kind->current = 1;
  curve2dPtChangeCallback(NULL);
  // The fields still hold 10 and 20 from the first edit, so an unchanged (2, 1) shows that the
  // typed position is ignored for a handle.
  EXPECT_EQ(c->points[2].x, 2);
  EXPECT_EQ(c->points[2].y, 1);
  EXPECT_EQ(c->points[2].continuity, 1);
  // Neither of the two edits pushed an undo step: the change callback leaves the undo list alone.
  EXPECT_TRUE(undoLabels().empty());
}

// Which neighbours move with a typed on-curve point: its handles, across
// the curve's ends only when it is closed.
TEST_F(CurvePtTest, TypedCoordinatesMoveTheHandlesBesideThePointAcrossTheEndsOfAClosedCurve) {
  curvePtInitTools();
  paramsPanelDef *panel = paramsGetPanel(pnCurve2dPt);
  auto *x = (ffvalInputDef *)panel->fields[pfPtX];
  auto *y = (ffvalInputDef *)panel->fields[pfPtY];
  // In "ohhohh" the neighbours of point 0 are 1 and, on a closed curve only, 5 across the end;
  // both are handles, so "mm---m" closed and "mm----" open. In "oooo" the neighbours are on the
  // curve themselves and stay.
  const struct {
    const char *points;  // o on the curve, h a handle
    bool closed;
    int index;
    const char *moved;  // m for each point that moves
  } cases[] = {
      {"ohhohh", true, 0, "mm---m"}, {"ohhohh", false, 0, "mm----"}, {"ohhohh", false, 3, "--mmm-"},
      {"hohhho", true, 5, "m---mm"}, {"hohhho", false, 5, "----mm"}, {"hohhho", false, 1, "mmm---"},
      {"oooo", true, 1, "-m--"},
  };
  static int redraws;
  edit3dHooks.modeler3dRedraw = [] { redraws++; };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.points) + (c.closed ? " closed, " : " open, ") + std::to_string(c.index));
    freeShape2dSet(edit3d.shapeSet);
    edit3dEmptySelection(&edit3d);
    const int n = (int)strlen(c.points);
    curve2dDef *curve = newCurve2d(n);
    // x is the index and y twice the index, so each point has its own position and a wrong
    // neighbour moving is seen.
    for (int i = 0; i < n; i++) curve->points[i] = {(float)i, 2.0f * i, c.points[i] == 'o', 1, 0, 0};
    curve->closed = c.closed;
    // Starting from a primitive kind lets the check below see that a typed edit makes the curve
    // free.
    curve->kind = CURVE2D_CIRCLE;
    editShape(curve2dUpdate(curve));
    select2d(curve, {c.index});
    // The field takes the new position, not the shift: point 3 at (3, 6) is typed as (13, 11). The
    // shifts 10 and 5 differ, so mixing up the axes would fail.
    x->value = curve->points[c.index].x + 10;
    y->value = curve->points[c.index].y + 5;
    LogCapture log;
    redraws = 0;
    EXPECT_EQ(curve2dPtChangeCallback(NULL), 1);
    // Exactly one redraw is expected for the whole edit, however many points move with it.
    EXPECT_EQ(redraws, 1);
    for (int i = 0; i < n; i++) {
      const bool moved = c.moved[i] == 'm';
      EXPECT_EQ(curve->points[i].x, i + (moved ? 10 : 0)) << i;
      EXPECT_EQ(curve->points[i].y, 2.0f * i + (moved ? 5 : 0)) << i;
    }
    EXPECT_EQ(curve->kind, CURVE2D_FREE);
    EXPECT_EQ(log.lines(), std::vector<std::string>{"params: edit curve2d point"});
  }
  // nothing selected: nothing moves
  edit3dEmptySelection(&edit3d);
  EXPECT_EQ(curve2dPtChangeCallback(NULL), 1);
}

TEST_F(CurvePtTest, TypedPathPointIsSetAsTyped) {
  curvePtInitTools();
  paramsPanelDef *panel = paramsGetPanel(pnCurve3dPt);
  ASSERT_NE(panel, nullptr);
  ASSERT_NE(paramsGetPanel(pnCurve3d), nullptr);
  path({0, 1, 2});
  select3d({1});
  ((ffvalInputDef *)panel->fields[pfPtX])->value = 1;
  ((ffvalInputDef *)panel->fields[pfPtY])->value = 2;
  ((ffvalInputDef *)panel->fields[pfPtZ])->value = 3;
  ((comboDef *)panel->fields[pfPtContinuity])->current = 2;
  LogCapture log;
  curve3dPtChangeCallback(NULL);
  const curve3dPtDef &p = edit3d.curve3d->points[1];
  // The point was at (0, 0, 1) and ends at the typed values themselves, not at their sum.
  EXPECT_EQ(std::vector<float>({p.x, p.y, p.z}), std::vector<float>({1, 2, 3}));
  EXPECT_EQ(p.continuity, 2);
  EXPECT_EQ(log.lines(), std::vector<std::string>{"params: edit curve3d point"});
}

// --- files ---

// Big-endian bytes of the chunk layout.
std::string be32(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }
// memcpy takes the float's bits as they are, without converting the value: 1.0f gives the bytes 3F
// 80 00 00.
std::string f32(float f) {
  uint32_t v;
  memcpy(&v, &f, 4);
  return be32(v);
}
// The tag must have at least 8 characters, so shorter names are padded with a space. The length
// counts only the payload, not the 12 bytes of tag and length: a payload of 4 bytes makes a chunk
// of 16 bytes with 4 as its length.
std::string chunk(const char *tag, const std::string &payload) {
  return std::string(tag, 8) + be32(payload.size()) + payload;
}
std::string flags(int a, int b, int c, int d) { return {char(a), char(b), char(c), char(d)}; }

// "curve2d ": closed, orientation, kind, reserved; param1, param2; the
// points; the matrix.
std::string curve2dBytes(const curve2dDef *c) {
  // The count comes first, then 12 bytes per point: two floats and four flag bytes. Three points
  // make a payload of 4 + 36 = 40 bytes.
  std::string pts = be32(c->nbPoints);
  for (int i = 0; i < c->nbPoints; i++) {
    const curve2dPtDef &p = c->points[i];
    pts += f32(p.x) + f32(p.y) + flags(p.onCurve, p.visible, p.continuity, p.reserved);
  }
  const matrix2dDef &m = c->matrix;
  // The child chunks are part of the outer payload, so their headers count in its length. With
  // three points that is 12 bytes of flags and parameters, 12 + 40 for the points and 12 + 24 for
  // the matrix, 100 in all.
  return chunk("curve2d ", flags(c->closed, c->orientation, c->kind, c->reserved) + f32(c->param1) + f32(c->param2) +
                               chunk("curv2dpt", pts) +
                               chunk("matrix23", f32(m.a) + f32(m.b) + f32(m.tx) + f32(m.c) + f32(m.d) + f32(m.ty)));
}

// Differs from the 2D curve in three ways: the three bytes after closed are reserved ones, a point
// takes 16 bytes because of z, and there is no matrix.
std::string curve3dBytes(const curve3dDef *c) {
  std::string pts = be32(c->nbPoints);
  for (int i = 0; i < c->nbPoints; i++) {
    const curve3dPtDef &p = c->points[i];
    pts += f32(p.x) + f32(p.y) + f32(p.z) + flags(p.onCurve, p.visible, p.continuity, p.reserved);
  }
  return chunk("curve3d ", flags(c->closed, c->reserved[0], c->reserved[1], c->reserved[2]) + f32(c->param1) +
                               f32(c->param2) + chunk("curv3dpt", pts));
}

// Sets and shapes are plain nesting: no count is written, so how many shapes and curves there are
// follows from the chunk lengths alone.
std::string shapeSetBytes(const shape2dSetDef *set) {
  std::string shapes;
  for (int s = 0; s < set->nbShapes; s++) {
    std::string curves;
    for (int i = 0; i < set->shapes[s]->nbCurves; i++) curves += curve2dBytes(set->shapes[s]->curves[i]);
    shapes += chunk("shape2d ", curves);
  }
  return chunk("sha2dset", shapes);
}

// The bytes with the length of the first child chunk replaced.
std::string withChildLength(std::string b, uint32_t length) {
  // npos is the largest size_t, so a tag that does not occur loses in min and the earliest one
  // found wins. In a shape set that is "shape2d ", not the points further in. The length starts 8
  // bytes after the tag.
  size_t at = std::string::npos;
  for (const char *tag : {"shape2d ", "curv2dpt", "curv3dpt"}) at = std::min(at, b.find(tag));
  return b.replace(at + 8, 4, be32(length));
}

// One row per file kind: the state it saves, the bytes it must hold, and
// a fingerprint of what a load replaces.
struct FileCase {
  // Also the index into the arrays of paths and bytes in EachFileLoadsWhereItHasAPlace.
  curveFileKind kind;
  int (*save)(void);
  int (*load)(void);
  // Also supplies the extension: filter + 1 skips the star, so "*.s2d" gives ".s2d".
  const char *filter;
  const char *undo;
  // The action expected after a save that worked and after a load, even one that refused a damaged
  // file.
  int action;
};
const FileCase fileCases[] = {
    {curveFileShapes, curve2dSaveCallback, curve2dLoadCallback, "*.s2d", "Load", actionShapeSelect},
    {curveFileCurve2d, curve2dPtSaveCallback, curve2dPtLoadCallback, "*.c2d", "Load Curve", actionShapePointSelect},
    {curveFileCurve3d, curve3dSaveCallback, curve3dLoadCallback, "*.c3d", "Load curve", actionCurve3dSelect},
};

// Every test here starts from fill, which sets up the data of all three file kinds at once. A load
// of one kind can so be checked for leaving the others alone.
class CurveFileTest : public CurvePtTest {
 protected:
  // A shape of two curves being edited, and a path of three points.
  void fill(float shift) {
    // The shift makes two drawings that differ in every file kind: this curve starts at (0, 0) for
    // fill(0) and at (1, 0) for fill(1). The closed flag and the kind set below keep the flag
    // bytes from being all defaults.
    curve2dDef *a = line2d({{shift, 0}, {1, shift}, {2, 3}});
    a->closed = 1;
    a->points[1].continuity = 2;
    editShape(a);
    shape2dAppend(edit3d.currentShape, line2d({{5, 5}, {6, 6 + shift}}));
    // For fill(0) the first z is -0.0f, so its sign bit has to survive the byte comparison too.
    // Since path comes last, fill leaves the path point mode on.
    path({-shift, 0.5f, 7});
    edit3d.curve3d->points[1].onCurve = 1;
    edit3d.curve3d->points[2].continuity = 1;
  }
  // Builds the bytes from the live state, not from a file. Only the 2D curve case reads
  // currentShape, and only its first curve, so the other two kinds work with no shape being
  // edited.
  std::string expected(curveFileKind kind) {
    if (kind == curveFileShapes) return shapeSetBytes(edit3d.shapeSet);
    if (kind == curveFileCurve2d) return curve2dBytes(edit3d.currentShape->curves[0]);
    return curve3dBytes(edit3d.curve3d);
  }
  // What a load replaces, as the bytes its save would write.
  std::string state() { return shapeSetBytes(edit3d.shapeSet) + "|" + curve3dBytes(edit3d.curve3d); }
};

TEST_F(CurveFileTest, EachFileSavesItsChunkByteExactAndLoadsItBackInPlace) {
  for (const FileCase &f : fileCases) {
    SCOPED_TRACE(f.filter);
    freeShape2dSet(edit3d.shapeSet);
    edit3dEmptySelection(&edit3d);
    edit3dUndoEmpty();
    fill(0);
    LogCapture log;
    chosen() = log.dir().file(std::string("saved") + (f.filter + 1));
    // Built before the save and without its code, so the file is compared with an independent
    // layout.
    std::string bytes = expected(f.kind);
    asked().clear();
    f.save();
    EXPECT_EQ(asked(), std::vector<std::string>{std::string("save ") + f.filter});
    EXPECT_EQ(testsupport::readFile(chosen()), bytes);
    EXPECT_EQ(edit3d.action, f.action);
    // another drawing, then the load puts the saved one back
    freeShape2dSet(edit3d.shapeSet);
    fill(1);
    std::string other = expected(f.kind);
    // If the two drawings had the same bytes, the check after the load would prove nothing.
    ASSERT_NE(other, bytes);
    curve2dDef *second = edit3d.currentShape->curves[1];
    if (f.kind == curveFileShapes) edit3d.selectKind = selKindShape;
    // Gives the load a selection to drop, since its indexes belong to the data being replaced.
    select3d({0});
    EXPECT_EQ(f.load(), 1);
    if (f.kind == curveFileShapes) edit3d.currentShape = edit3d.shapeSet->shapes[0];
    EXPECT_EQ(expected(f.kind), bytes);
    if (f.kind == curveFileCurve2d) {
      EXPECT_EQ(edit3d.currentShape->curves[1], second);  // only the first curve
    }
    EXPECT_EQ(edit3d.selection, nullptr);
    EXPECT_EQ(edit3d.action, f.action);
    // The list was emptied before the save, so a single label also shows that saving pushes no
    // step.
    EXPECT_EQ(undoLabels(), std::vector<std::string>{f.undo});
    const std::string name = f.kind == curveFileShapes ? "shape2d" : f.kind == curveFileCurve2d ? "curve2d" : "curve3d";
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{name + ": save to file " + chosen(), name + ": load from file " + chosen()}));
  }
}

TEST_F(CurveFileTest, DamagedFilesAreRefusedWithEveryShapeAndCurveUnchanged) {
  using Damage = std::function<std::string(const std::string &)>;
  // Each row breaks one thing. "truncated" leaves the outer length 5 bytes beyond the data, and
  // "wrong tag" swaps 8 bytes for 8 so that only the tag is at fault. 4000 is longer than any of
  // these files, and 0xfffffff0 is -16 if read as a signed number, which would send a reader
  // backwards.
  const std::pair<const char *, Damage> damages[] = {
      {"truncated", [](const std::string &b) { return b.substr(0, b.size() - 5); }},
      {"header only", [](const std::string &b) { return b.substr(0, 12); }},
      {"wrong tag", [](const std::string &b) { return "xurve00 " + b.substr(8); }},
      {"oversized", [](const std::string &b) { return b.substr(0, 8) + be32(0x7fffff00) + b.substr(12); }},
      {"child overruns", [](const std::string &b) { return withChildLength(b, 4000); }},
      {"child negative", [](const std::string &b) { return withChildLength(b, 0xfffffff0); }},
      {"empty", [](const std::string &) { return std::string(); }},
  };
  for (const FileCase &f : fileCases)
    for (const auto &[what, damage] : damages) {
      SCOPED_TRACE(std::string(f.filter) + " " + what);
      freeShape2dSet(edit3d.shapeSet);
      edit3dUndoEmpty();
      fill(0);
      testsupport::TempDir dir;
      chosen() = dir.file("bad");
      ASSERT_TRUE(testsupport::writeFile(chosen(), damage(expected(f.kind))));
      std::string before = state();
      // The pointers are kept as well as the bytes, because equal bytes alone would not notice a
      // swap for an equal copy.
      shape2dSetDef *set = edit3d.shapeSet;
      curve3dDef *curve = edit3d.curve3d;
      select3d({1});
      // The result is 1 even though the file is refused. It is 0 only where the file cannot be
      // opened, as the tests below show, so callers cannot tell a refusal from it.
      EXPECT_EQ(f.load(), 1);
      EXPECT_EQ(state(), before);
      EXPECT_EQ(edit3d.shapeSet, set);
      EXPECT_EQ(edit3d.curve3d, curve);
      EXPECT_TRUE(undoLabels().empty());
      // A refused load still drops the selection and sets the action, though it changes no shape
      // and pushes no step.
      EXPECT_EQ(edit3d.selection, nullptr);
      EXPECT_EQ(edit3d.action, f.action);
    }
}

// A curve goes into the edited shape's first curve, which must be there;
// shapes and paths load with no shape being edited.
TEST_F(CurveFileTest, EachFileLoadsWhereItHasAPlace) {
  fill(0);
  LogCapture log;
  std::string files[curveFileCount];
  std::string bytes[curveFileCount];
  for (const FileCase &f : fileCases) {
    files[f.kind] = log.dir().file(std::string("saved") + (f.filter + 1));
    bytes[f.kind] = expected(f.kind);
    // These calls go below the dialogs, with the kind and path given directly, so chosen() plays
    // no part in this test.
    ASSERT_EQ(curveFileSave(f.kind, files[f.kind].c_str()), 1);
  }
  // a shape of one curve
  freeShape2dSet(edit3d.shapeSet);
  editShape(line2d({{7, 7}, {8, 8}}));
  EXPECT_EQ(curveFileLoad(curveFileCurve2d, files[curveFileCurve2d].c_str()), 1);
  EXPECT_EQ(expected(curveFileCurve2d), bytes[curveFileCurve2d]);
  // a shape without curves, or none: nothing is loaded
  for (bool none : {false, true}) {
    SCOPED_TRACE(none);
    freeShape2dSet(edit3d.shapeSet);
    edit3d.shapeSet = newShape2dSet();
    shape2dDef *empty = newShape2d();
    shape2dSetAdd(edit3d.shapeSet, empty);
    // Even with no shape being edited, the empty one stays in the set, so it can still be read
    // below.
    edit3d.currentShape = none ? nullptr : empty;
    edit3dUndoEmpty();
    select3d({0});
    EXPECT_EQ(curveFileLoad(curveFileCurve2d, files[curveFileCurve2d].c_str()), 1);
    EXPECT_EQ(empty->nbCurves, 0);
    EXPECT_TRUE(undoLabels().empty());
    EXPECT_EQ(edit3d.selection, nullptr);
  }
  // with no shape being edited the set and the path load
  edit3d.currentShape = nullptr;
  curveFileLoad(curveFileCurve3d, files[curveFileCurve3d].c_str());
  EXPECT_EQ(expected(curveFileCurve3d), bytes[curveFileCurve3d]);
  curveFileLoad(curveFileShapes, files[curveFileShapes].c_str());
  EXPECT_EQ(expected(curveFileShapes), bytes[curveFileShapes]);
}

TEST_F(CurveFileTest, AMissingFileOrNoChoiceChangesNothing) {
  fill(0);
  select3d({1});
  // An action that a load would not set, so the last check can tell that neither call touched it.
  edit3d.action = actionCurve3dMove;
  chosen() = "/nonexistent/dir/x.c3d";
  // The two early ways out return different values: 0 when the file cannot be opened, 1 when no
  // path was chosen. Both leave the selection and action alone, unlike a damaged file.
  EXPECT_EQ(curve3dLoadCallback(), 0);
  chosen() = "";
  EXPECT_EQ(curve3dLoadCallback(), 1);
  EXPECT_EQ(entries(), std::vector<int>{1});
  EXPECT_EQ(edit3d.action, actionCurve3dMove);
}

TEST_F(CurveFileTest, AFifoChosenAsACurveFileIsRefusedWithoutWaiting) {
  // Without a writer, opening a FIFO to read waits for ever: the load runs
  // in a child that is ended should it wait.
  fill(0);
  testsupport::TempDir dir;
  chosen() = dir.file("pipe.c3d");
  ASSERT_EQ(mkfifo(chosen().c_str(), 0600), 0);
  // The expected result is 0, the same as for a file that cannot be opened.
  EXPECT_EQ(testsupport::runInChildWithin(20, [] { return curve3dLoadCallback(); }), 0);
}

TEST_F(CurveFileTest, ASaveThatCannotBeWrittenWarnsAndKeepsTheAction) {
  fill(0);
  edit3d.action = actionCurve3dMove;
  LogCapture log;
  chosen() = "/nonexistent/dir/x.c3d";
  curve3dSaveCallback();
  EXPECT_EQ(warnings(), std::vector<std::string>{"Save Curve: Unable to open the file /nonexistent/dir/x.c3d."});
  // The "save to file" line is logged before the file is opened, so it appears for a failed save
  // as well.
  EXPECT_EQ(log.lines(),
            (std::vector<std::string>{"curve3d: save to file /nonexistent/dir/x.c3d", "curve3d: can't open file"}));
  EXPECT_EQ(edit3d.action, actionCurve3dMove);
}

// --- the end of a path drawing ---

TEST_F(CurvePtTest, ThreeCopiesAlongATenLongLineSitAtItsStartMiddleAndEnd) {
  vector3d size = {2, 2, 2};
  modelerNewCube(&edit3d, &size, 1, 1, 1, NULL);
  editObj3dDef *cube = (editObj3dDef *)edit3d.objects->element;
  edit3dEmptySelection(&edit3d);
  edit3d.editedObj = cube;
  // The pending action decides what ending the path does: here the edited object is copied along
  // it.
  edit3d.pendingAction = actionObjDup;
  edit3d.curve3d = newCurve3dLine(10);  // z from -5 to 5
  edit3d.selectKind = selKindCurve3dPoint;
  // A point of the path has to be selected, or the callback asks nothing and leaves the path in
  // place.
  select3d({0});
  texts().assign({"3"});
  LogCapture log;
  curve3dPtOkCallback();
  EXPECT_EQ(log.lines(), std::vector<std::string>{"curve3d: dup 3 obj on 3d curve"});
  ASSERT_EQ(nbElem(edit3d.objects), 4);
  std::vector<float> bottoms;
  for (listDef *n = edit3d.objects; n; n = n->next) {
    const editObj3dDef *o = (const editObj3dDef *)n->element;
    if (o == cube) continue;
    float lowest = 1e9f;
    // The lowest corner gives the height at which each copy stands, which is what has to lie on
    // the path.
    for (int v = 0; v < o->mesh.nbPoints; v++) lowest = std::min(lowest, o->mesh.points[v].local.z);
    EXPECT_NEAR(o->center.local.x, cube->center.local.x, 1e-5);
    bottoms.push_back(lowest);
  }
  // Sorted because the order of the copies in the object list is not part of what is checked.
  std::sort(bottoms.begin(), bottoms.end());
  ASSERT_EQ(bottoms.size(), 3u);
  // Both ends of the path get a copy, so three copies are 10 / (3 - 1) = 5 apart: -5, 0 and 5.
  EXPECT_NEAR(bottoms[0], -5, 1e-4);
  EXPECT_NEAR(bottoms[1], 0, 1e-4);
  EXPECT_NEAR(bottoms[2], 5, 1e-4);
  EXPECT_EQ(edit3d.curve3d, nullptr);
  EXPECT_EQ(edit3d.action, actionObjDup);
}

// Copies along paths of straight stretches: a cube standing 2 above the
// ground, its foot (the middle of its lowest side) put on the path.
TEST_F(CurvePtTest, CopiesAlongABentPathFollowItsLengthAcrossTheBend) {
  // The feet are evenly spaced by length along the path. The bend is 10 + 10 = 20 long, so 5
  // copies stand 5 apart: the third falls on the corner and the fourth 5 past it at (11, 7, 3).
  // The repeated point adds no length, so 4 is split into steps of 2. One point has length 0 and
  // takes all the copies.
  const struct {
    const char *name;
    std::vector<vector3d> path;
    int copies;
    std::vector<vector3d> feet;
  } cases[] = {
      {"a bend", {{1, 2, 3}, {11, 2, 3}, {11, 12, 3}}, 5, {{1, 2, 3}, {6, 2, 3}, {11, 2, 3}, {11, 7, 3}, {11, 12, 3}}},
      {"stretches shorter than 1", {{0, 0, 0}, {0.5f, 0, 0}, {1, 0, 0}}, 3, {{0, 0, 0}, {0.5f, 0, 0}, {1, 0, 0}}},
      {"a point given twice", {{4, 4, 4}, {4, 4, 4}, {8, 4, 4}}, 3, {{4, 4, 4}, {6, 4, 4}, {8, 4, 4}}},
      {"one point", {{3, 3, 3}}, 3, {{3, 3, 3}, {3, 3, 3}, {3, 3, 3}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty state, so the first element of the object list is the new
    // cube.
    freeEditState(&edit3d);
    vector3d size = {2, 2, 2};
    modelerNewCube(&edit3d, &size, 1, 1, 1, NULL);
    editObj3dDef *cube = (editObj3dDef *)edit3d.objects->element;
    const vector3d origin = {0, 0, 0}, raised = {0, 0, 2}, up = {0, 0, 1};
    // Lifts the cube off its starting place without turning it, so a copy that kept the cube's own
    // height would miss the path.
    editObj3dMove(cube, &origin, &up, &raised, &up);
    edit3dEmptySelection(&edit3d);
    edit3d.editedObj = cube;
    edit3d.pendingAction = actionObjDup;
    curve3dDef *path = newCurve3d((int)c.path.size());
    for (size_t i = 0; i < c.path.size(); i++) path->points[i] = {c.path[i].x, c.path[i].y, c.path[i].z, 1, 1, 0, 0};
    edit3d.curve3d = curve3dUpdate(path);
    edit3d.selectKind = selKindCurve3dPoint;
    select3d({0});
    texts().assign({std::to_string(c.copies)});
    curve3dPtOkCallback();
    std::vector<std::vector<float>> got, want;
    for (listDef *n = edit3d.objects; n; n = n->next) {
      const editObj3dDef *o = (const editObj3dDef *)n->element;
      if (o == cube) continue;
      const vector3d &m = o->center.local;  // the foot lies 1 below the middle
      // Rounding to thousandths lets the positions be compared and sorted as exact values in spite
      // of small float errors.
      got.push_back(
          {std::round(m.x * 1000) / 1000, std::round(m.y * 1000) / 1000, std::round((m.z - 1) * 1000) / 1000});
    }
    for (const vector3d &f : c.feet) want.push_back({f.x, f.y, f.z});
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
  }
}

TEST_F(CurvePtTest, TheNumberOfCopiesIsAWholeNumberTypedAlone) {
  vector3d size = {2, 2, 2};
  modelerNewCube(&edit3d, &size, 1, 1, 1, NULL);
  editObj3dDef *cube = (editObj3dDef *)edit3d.objects->element;
  const struct {
    const char *typed;
    // The number expected to be added, 0 where the text is refused: spaces after the number are
    // allowed, other characters are not, and 3 is the least accepted.
    int copies;
  } cases[] = {{"4  ", 4}, {"4x", 0}, {"10", 10}, {"", 0}, {"2", 0}, {"3", 3}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.typed);
    edit3dEmptySelection(&edit3d);
    edit3d.editedObj = cube;
    edit3d.pendingAction = actionObjDup;
    // A new path for every case, since each run frees it whether or not copies are made.
    edit3d.curve3d = newCurve3dLine(10);
    select3d({0});
    texts().assign({c.typed});
    // Copies from earlier cases stay in the list, so only the difference is compared.
    const int before = nbElem(edit3d.objects);
    calls().clear();
    EXPECT_EQ(curve3dPtOkCallback(), 1);
    EXPECT_EQ(nbElem(edit3d.objects) - before, c.copies);
    EXPECT_EQ(edit3d.curve3d, nullptr);
    EXPECT_EQ(edit3d.selection, nullptr);
    // Both calls are made even when the text was refused, so the end of the drawing is shown
    // either way.
    EXPECT_EQ(calls(), (std::vector<std::string>{"changeAction", "update"}));
  }
  // with no point of the path selected nothing is asked and the path stays
  edit3d.curve3d = newCurve3dLine(10);
  asked().clear();
  curve3dPtOkCallback();
  EXPECT_TRUE(asked().empty());
  EXPECT_NE(edit3d.curve3d, nullptr);
  EXPECT_EQ(edit3d.action, actionObjDup);
}

TEST_F(CurvePtTest, TooFewOrUnreadableCopiesOnlyFreeThePath) {
  for (const char *answer : {"2", "x3", ""}) {
    SCOPED_TRACE(answer);
    edit3d.pendingAction = actionObjDup;
    path({0, 10});
    select3d({0});
    texts().assign({answer});
    curve3dPtOkCallback();
    // A refused number still ends the drawing: the path is gone and the user is not asked again.
    EXPECT_EQ(edit3d.curve3d, nullptr);
    EXPECT_EQ(edit3d.objects, nullptr);
  }
}

TEST_F(CurvePtTest, ExtrudeAlongAnEditedPathBuildsAClosedObjectWithTheConvexAnswer) {
  curve2dDef *square = newCurve2dRectangle(2, 2);
  editShape(square);
  edit3d.splineRes = 4;
  edit3d.pendingAction = actionBuildExtrudePath;
  path({0, 4, 8});
  // The path now runs through (0, 0, 0), (0, 0, 4) and (3, 0, 8), so the outline has to turn along
  // the way.
  edit3d.curve3d->points[2].x = 3;  // a bend
  answers().assign({2});            // "No"
  LogCapture log;
  curve3dPtOkCallback();
  // Only the first line is compared, which leaves room for others logged during the build.
  EXPECT_EQ(log.lines()[0], "curve3d: add extrude");
  EXPECT_EQ(warnings(), std::vector<std::string>{"Extrude: Do you want to convert the end faces to convex faces ?"});
  ASSERT_EQ(nbElem(edit3d.objects), 1);
  const editObj3dDef *built = (const editObj3dDef *)edit3d.objects->element;
  // The answer "No", button 2, is stored with the built object as 0.
  EXPECT_EQ(built->csg3d.intParams[2], 0);
  expectSound(&built->mesh, true);
  // The shapes and the path are used up by the build, so a pointer such as square must not be used
  // from here on.
  EXPECT_EQ(edit3d.shapeSet, nullptr);
  EXPECT_EQ(edit3d.currentShape, nullptr);
  EXPECT_EQ(edit3d.curve3d, nullptr);
  EXPECT_EQ(undoLabels(), std::vector<std::string>{"Add extrude"});
  EXPECT_EQ(edit3d.action, actionObjSelect);
}

// Returns a reference, so the hook, which captures nothing, can store the pointer it was given.
void *&handed() {
  static void *h;
  return h;
}

TEST_F(CurvePtTest, AnOwnersOkHookTakesThePathAndNothingIsBuilt) {
  int component = 0;
  edit3d.blobComponent = &component;
  edit3d.blobOkHook = [](void *c) { handed() = c; };
  edit3d.blobCancelHook = [](void *) { FAIL(); };
  // An extrusion is pending and a shape is ready, so an empty object list at the end shows that
  // the owner's hook comes before the build.
  edit3d.pendingAction = actionBuildExtrudePath;
  editShape(newCurve2dRectangle(2, 2));
  path({0, 4});
  edit3d.action = actionCurve3dSelect;
  EXPECT_EQ(curve3dPtOkCallback(), 1);
  EXPECT_EQ(handed(), &component);
  // Both hooks are cleared although only one was called, so the owner hears of the end of this
  // path once.
  EXPECT_EQ(edit3d.blobOkHook, nullptr);
  EXPECT_EQ(edit3d.blobCancelHook, nullptr);
  EXPECT_EQ(edit3d.objects, nullptr);
  // The path is left in edit3d rather than freed, and the action stays as it was.
  EXPECT_NE(edit3d.curve3d, nullptr);
  EXPECT_EQ(edit3d.action, actionCurve3dSelect);
}

TEST_F(CurvePtTest, CancelWithoutAnOwnerKeepsThePathAndTheShapes) {
  editShape(newCurve2dRectangle(2, 2));
  path({0, 4});
  edit3d.pendingAction = actionBuildSkinPath;
  // Unlike OK, cancel frees nothing and keeps the pending action; only the current action changes,
  // to selecting objects.
  curve3dPtCancelCallback();
  EXPECT_NE(edit3d.curve3d, nullptr);
  EXPECT_NE(edit3d.shapeSet, nullptr);
  EXPECT_EQ(edit3d.pendingAction, actionBuildSkinPath);
  EXPECT_EQ(edit3d.action, actionObjSelect);
}

}  // namespace
