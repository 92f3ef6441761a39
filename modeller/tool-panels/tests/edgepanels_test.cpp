// The edge tools and panels on a cube and a grid: the toolbox's action-only
// entries; "Move Edges" moves a shared vertex once; "Sel. Edges" puts the
// edge's midpoint on the typed position and selects a typed edge number in
// range; cutting several edges finds each by its ends; a face on an edge
// asks for the side only when there are two; the bevel follows its panel
// within 0..100 and the edge paths leave the cube closed (admesh); the
// weight panel stores 0..1 as a byte.
#include <gtest/gtest.h>

#include "3dedcalls.h"
#include "3dededge.h"
#include "3dmdedge.h"
#include "action3d.h"
#include "grbutton.h"
#include "grcontainer.h"
#include "grinput.h"
#include "logcapture.h"
#include "mainapp.h"
#include "meshtest.h"
#include "objops.h"
#include "scenetest.h"
#include "toolframe.h"
#include "undo3d.h"
#include "view3dtool.h"
#include "typedinput.h"

// The tests select edges by their end vertices, set the fields of a panel or pick a toolbox entry,
// and call the callback that goes with it. They then compare the mesh, the selection entry, the
// newest undo step and the log. Everything goes through the global edit3d, so tests that build a
// scene per case free it in between, and a tool's allocated state is released before the scene.
// The panels outlive the single tests and are freed once at the end.
int mainApp(int, char **) { return 0; }

namespace {

// The panels the Init functions build are shared by the tests, so they are freed after the last
// test of the program and not in a fixture's TearDown.
class PanelsEnvironment : public ::testing::Environment {
 public:
  void TearDown() override { paramFreeEdges(); }
};
// Registered during static initialization, before the tests run. Googletest owns the environment
// and deletes it, so this pointer must not be deleted here.
const auto *const panelsEnvironment = ::testing::AddGlobalTestEnvironment(new PanelsEnvironment);

class EdgePanelsTest : public SceneTest {
 protected:
  void TearDown() override {
    // An unfinished tool, such as a bevel, may still hold data about the mesh, so its own free
    // function runs while the scene exists.
    if (edit3d.allocatedSet && edit3d.allocatedFree) edit3d.allocatedFree();
    SceneTest::TearDown();
  }
  // The edge joining a and b (-1 none).
  static int edgeOf(const obj3dDef *mesh, int a, int b) {
    for (int e = 0; e < mesh->nbSegments; e++) {
      const segmentDef *s = &mesh->segments[e];
      // An edge can be stored in either direction, so both orders of its ends count as a match.
      if ((s->p1 == a && s->p2 == b) || (s->p1 == b && s->p2 == a)) return e;
    }
    return -1;
  }
  // Selects the edges given by their ends, the first listed first.
  static void selectEdges(editObj3dDef *obj, const std::vector<std::pair<int, int>> &ends, bool keep = false) {
    // With keep set, the new entries join the present selection, which is how edges of several
    // objects are selected together.
    if (!keep) edit3dEmptySelection(&edit3d);
    edit3d.selectKind = selKindEdge;
    for (const auto &e : ends) {
      selected3dDef *entry = newSelected3d(obj);
      entry->index = edgeOf(&obj->mesh, e.first, e.second);
      // A missing edge ends only this helper, not the calling test, and does so before the entry
      // joins the selection, so an index of -1 never gets in.
      ASSERT_GE(entry->index, 0);
      // Appended in order, so edit3d.selection->element is the first edge listed, which the panel
      // tests rely on.
      addElemAtEnd(&edit3d.selection, entry);
    }
  }
  // The unit cube scaled by 10 (vertex x + 2y + 4z at that corner).
  editObj3dDef *cube() { return addObject(cubeAt(10, 0, 0, 0), "Cube"); }
  static const edit3dUndoDef &lastUndo() {
    // The newest step sits count - 1 places after the oldest, wrapping at the ring's end: with the
    // oldest in the last slot and two steps stored, it is slot 0. At least one step must have been
    // stored.
    return edit3d.undoRing[(edit3d.undoFirst + edit3d.undoCount - 1) % UNDO_LEVELS];
  }
  // The mesh's own edge records, a topology computed from the mesh and admesh's report are checked
  // separately, so an error that one of them does not show can still be caught by another.
  static void expectClosedOutwards(const obj3dDef *mesh) {
    EXPECT_EQ(edgeProblems(mesh), "");
    Topology t = topologyOf(mesh);
    EXPECT_TRUE(t.closed && t.oriented);
    EXPECT_ADMESH_CLOSED_OUTWARDS(admeshReport(mesh));
  }
};

TEST_F(EdgePanelsTest, ToolboxEntriesThatOnlyChooseAToolSetItsAction) {
  const struct {
    int entry;  // from 1
    const char *key;
    int action;
    std::vector<std::string> calls;
  } cases[] = {
      {1, "edgeSelect", actionEdgeSelect, {"changeAction", "update"}},
      {2, "edgeRectSel", actionEdgeRectSelect, {"changeAction"}},
      {3, "edgeMove", actionEdgeMove, {"changeAction"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.key);
    edit3d.action = actionObjSelect;
    calls().clear();
    // The entries are counted from 1 as in the table above, the array from 0.
    const toolFuncDef &tool = edge3dFunc[c.entry - 1];
    EXPECT_STREQ(tool.key, c.key);
    EXPECT_EQ(tool.callback(nullptr), 1);
    EXPECT_EQ(edit3d.action, c.action);
    // Only the plain edge selection also asks for an update. The list is cleared for each case, so
    // the calls seen are that entry's own.
    EXPECT_EQ(calls(), c.calls);
  }
}

TEST_F(EdgePanelsTest, MoveEdgesMovesAVertexSharedByTwoSelectedEdgesOnce) {
  editObj3dDef *obj = cube();
  // The two edges share vertex 1. Moving each edge's ends in turn would shift it by 2 along x,
  // where the test expects 1.
  selectEdges(obj, {{0, 1}, {1, 3}});
  paramsMoveEdgesInit();
  const char *typed[] = {"1", "junk", "1e40"};  // no float holds 1e40: read as 0
  // The inputs for x, y and z are children 3, 5 and 7 of the panel, and the Proceed button is
  // child 9, so a change in the panel's layout has to be followed here.
  for (int axis = 0; axis < 3; axis++)
    snprintf(((inputDef *)paramsMoveEdges.children[3 + 2 * axis])->text, GR_INPUT_SIZE, "%s", typed[axis]);
  buttonDef *proceed = (buttonDef *)paramsMoveEdges.children[9];
  EXPECT_STREQ(proceed->text, "Proceed");
  std::vector<vector3d> before;
  // Copied by value, because the tool changes the mesh's points in place.
  for (int v = 0; v < 8; v++) before.push_back(obj->mesh.points[v].local);
  LogCapture log;
  EXPECT_EQ(proceed->callback(nullptr), 1);
  for (int v = 0; v < 8; v++) {
    const bool moved = v == 0 || v == 1 || v == 3;
    EXPECT_FLOAT_EQ(obj->mesh.points[v].local.x, before[v].x + (moved ? 1 : 0)) << v;
    EXPECT_FLOAT_EQ(obj->mesh.points[v].local.y, before[v].y) << v;
    EXPECT_FLOAT_EQ(obj->mesh.points[v].local.z, before[v].z) << v;
  }
  EXPECT_EQ(obj->csg3d.id, CSG_MESH);
  EXPECT_EQ(edgeProblems(&obj->mesh), "");
  EXPECT_EQ(log.lines(), std::vector<std::string>{"drop translate edges : (1, 0, 0)"});
  EXPECT_STREQ(lastUndo().label, "Move edges");
  // The step records the edge selection as its action.
  EXPECT_EQ(lastUndo().undoAction, actionEdgeSelect);
}

TEST_F(EdgePanelsTest, SelEdgesPutsTheMidpointOnTheTypedPositionAndSelectsATypedNumberInRange) {
  editObj3dDef *obj = cube();
  selectEdges(obj, {{0, 1}});
  selected3dDef *entry = (selected3dDef *)edit3d.selection->element;
  const int first = entry->index;
  paramsEdgeInit();
  inputDef *number = (inputDef *)paramsEdge.fields[pfSelRowText];
  EXPECT_EQ(number->changeCallback, paramsEdgeCallback);
  ffvalInputDef *centre[3];
  for (int axis = 0; axis < 3; axis++) centre[axis] = (ffvalInputDef *)paramsEdge.fields[pfSelX + axis];
  // The callback reads both the number and the position. Typing the number of the edge already
  // selected leaves the move as the only change.
  snprintf(number->text, sizeof number->text, "%d", first);
  // the midpoint (5, 0, 0) goes to (5, -2, 1)
  centre[0]->value = 5;
  centre[1]->value = -2;
  centre[2]->value = 1;
  LogCapture log;
  paramsEdgeCallback(nullptr);
  // Both ends shift by the midpoint's change (0, -2, 1): vertex 0 goes to (0, -2, 1) and vertex 1
  // from (10, 0, 0) to (10, -2, 1).
  EXPECT_FLOAT_EQ(obj->mesh.points[0].local.y, -2);
  EXPECT_FLOAT_EQ(obj->mesh.points[1].local.z, 1);
  EXPECT_FLOAT_EQ(obj->mesh.points[1].local.x, 10);
  EXPECT_EQ(obj->csg3d.id, CSG_MESH);
  EXPECT_EQ(edgeProblems(&obj->mesh), "");
  EXPECT_EQ(log.lines(), std::vector<std::string>{"tools: down edge"});
  // The cube has 12 edges, numbered 0 to 11. The first numbers outside that range, 12 and -1,
  // leave the selection alone, while both ends of the range are accepted.
  const struct {
    const char *typed;
    int selected;
  } cases[] = {{"12", first}, {"-1", first}, {"4", 4}, {"11", 11}, {"0", 0}};
  for (const auto &c : cases) {
    // the inputs show the selected edge's midpoint, as the refresh writes it
    const segmentDef *s = &obj->mesh.segments[entry->index];
    // Without this the inputs would still hold the previous edge's midpoint, and the callback
    // would move the edge instead of only changing the selection.
    const vector3d &a = obj->mesh.points[s->p1].local, &b = obj->mesh.points[s->p2].local;
    centre[0]->value = (a.x + b.x) / 2;
    centre[1]->value = (a.y + b.y) / 2;
    centre[2]->value = (a.z + b.z) / 2;
    const auto shape = meshShapeOf(&obj->mesh);
    snprintf(number->text, sizeof number->text, "%s", c.typed);
    paramsEdgeCallback(nullptr);
    EXPECT_EQ(entry->index, c.selected) << c.typed;
    // Choosing another edge must not drag it to the position that was shown for the one before.
    EXPECT_EQ(meshShapeOf(&obj->mesh), shape);
  }
  // an entry naming no edge moves nothing
  entry->index = 99;
  const auto shape = meshShapeOf(&obj->mesh);
  centre[0]->value = 100;
  paramsEdgeCallback(nullptr);
  EXPECT_EQ(meshShapeOf(&obj->mesh), shape);
  // nothing selected: nothing done
  edit3dEmptySelection(&edit3d);
  // Called only to empty the capture of the lines logged so far, so the check below sees just the
  // last call.
  log.lines();
  EXPECT_EQ(paramsEdgeCallback(nullptr), 1);
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(EdgePanelsTest, AnEdgeIsCutInTwoAndInTheMostParts) {
  // Cutting an edge into n parts adds n - 1 vertices, so two parts add one to the cube's eight.
  const struct { int parts, added; } cases[] = {{2, 1}, {EDGE_CUT_TOOL_MAX_PARTS, EDGE_CUT_TOOL_MAX_PARTS - 1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.parts);
    editObj3dDef *obj = cube();
    selectEdges(obj, {{0, 1}});
    LogCapture log;
    EXPECT_EQ(cut3dSelectedEdges(c.parts), 1);
    EXPECT_EQ(obj->mesh.nbPoints, 8 + c.added);
    // Frees the cube and its selection, so the next case starts with a scene of its own.
    edit3dFreeScene(&edit3d);
  }
}

TEST_F(EdgePanelsTest, AnEdgeWhoseObjectCannotTakeItsPiecesIsLeftWholeAndTheUserIsTold) {
  // The hook cannot capture, so the messages go to a static list, which is cleared in case the
  // test runs more than once.
  static std::vector<std::string> shown;
  shown.clear();
  edit3dHooks.displayWarningMsg = [](const char *title, const char *text, const char *, const char *, const char *) {
    shown.push_back(std::string(title) + ": " + text);
    return 1;
  };
  editObj3dDef *obj = cube();
  selectEdges(obj, {{0, 1}});
  LogCapture log;
  {
    // the cube's 12 edges and the 2 more of a cut in 3, one byte short
    BlockLimit limit(14 * (long long)sizeof(segmentDef) - 1);
    // The result counts the edges cut. The limit is in force only inside this block, so the checks
    // that follow run without it.
    EXPECT_EQ(cut3dSelectedEdges(3), 0);
  }
  EXPECT_EQ(shown, std::vector<std::string>{"Cut edge: The object has too many vertices to cut every edge: those it "
                                            "could not take are left whole."});
  EXPECT_EQ(obj->mesh.nbPoints, 8);
  EXPECT_EQ(obj->mesh.nbSegments, 12);
}

TEST_F(EdgePanelsTest, CuttingSeveralEdgesFindsEachByItsEndsAndConvertsEveryObject) {
  REQUIRE_TOOL("admesh", "admesh");
  editObj3dDef *a = cube();
  editObj3dDef *b = addObject(cubeAt(10, 20, 0, 0), "B");
  // two edges of a's bottom face, one of b's, and a's first edge twice
  selectEdges(a, {{0, 1}, {1, 3}});
  selectEdges(b, {{0, 1}}, true);
  selectEdges(a, {{0, 1}}, true);
  LogCapture log;
  // One part is no cut and the other count is one above the maximum. Both are refused with 0,
  // before the mesh is changed or anything is logged.
  for (int parts : {1, EDGE_CUT_TOOL_MAX_PARTS + 1}) EXPECT_EQ(cut3dSelectedEdges(parts), 0);
  EXPECT_EQ(a->mesh.nbPoints, 8);
  // Four entries are selected but they name three different edges, so the repeated one is not cut
  // again.
  EXPECT_EQ(cut3dSelectedEdges(3), 3);
  // Each edge cut in three gains two vertices: a has two such edges and reaches 12, b has one and
  // reaches 10.
  EXPECT_EQ(a->mesh.nbPoints, 8 + 2 * 2);
  EXPECT_EQ(b->mesh.nbPoints, 8 + 2);
  for (editObj3dDef *obj : {a, b}) {
    EXPECT_EQ(obj->csg3d.id, CSG_MESH);
    expectClosedOutwards(&obj->mesh);
  }
  // One line covers the whole cut, whatever the number of edges and objects, and the two refused
  // calls add none.
  EXPECT_EQ(log.lines(), std::vector<std::string>{"edge : cut egde, nbParts = 3"});
}

TEST_F(EdgePanelsTest, AFaceOnAnEdgeAsksForTheSideOnlyWhenTheEdgeHasTwoFaces) {
  static std::vector<std::string> asked;
  static int answer;
  asked.clear();
  edit3dHooks.displayWarningMsg = [](const char *title, const char *text, const char *, const char *, const char *) {
    asked.push_back(std::string(title) + ": " + text);
    return answer;
  };
  editObj3dDef *grid = addObject(gridMesh(2, 1), "Grid");
  // The grid is kept through the cases, so faces and questions add up: it starts with two faces,
  // the border edge makes three, cancelling or closing the dialog changes nothing, and choosing
  // side 2 makes four.
  const struct {
    std::pair<int, int> edge;
    int answer;
    int faces;  // afterwards
    size_t asked;
  } cases[] = {
      {{0, 1}, 0, 3, 0},  // a border edge: side 1 without asking
      {{1, 4}, 3, 3, 1},  // Cancel
      {{1, 4}, 0, 3, 2},  // the dialog closed
      {{1, 4}, 2, 4, 3},
  };
  LogCapture log;
  for (const auto &c : cases) {
    answer = c.answer;
    selectEdges(grid, {c.edge});
    EXPECT_EQ(edge3dToFaceCallback(), 1);
    EXPECT_EQ(grid->mesh.nbFaces, c.faces);
    EXPECT_EQ(asked.size(), c.asked);
    EXPECT_EQ(edit3d.action, actionEdgeSelect);
    EXPECT_EQ(edgeProblems(&grid->mesh), "");
    EXPECT_STREQ(lastUndo().label, "Cut edge");
  }
  EXPECT_EQ(asked.back(), "Add Face on Edge: Do you want to add a face on face:");
  // One line for each of the four calls, including the two that added no face.
  EXPECT_EQ(log.lines().size(), 4u);
}

TEST_F(EdgePanelsTest, TheBevelPanelDrivesTheBevelWithinZeroToHundredAndLeavesTheCubeClosed) {
  REQUIRE_TOOL("admesh", "admesh");
  editObj3dDef *obj = cube();
  selectEdges(obj, {{0, 1}});
  paramsBevelEdgeInit();
  ffvalInputDef *scale = (ffvalInputDef *)paramsBevelEdge.fields[pfFactor];
  // A value other than the bevel's start, so that the 50 seen below must have been written by
  // starting the tool.
  scale->value = 7;
  EXPECT_EQ(edge3dFunc[7].callback(nullptr), 1);
  EXPECT_EQ(edit3d.action, actionEdgeBevel);
  EXPECT_EQ(scale->value, 50);  // the panel shows where the bevel starts
  EXPECT_EQ(obj->csg3d.id, CSG_MESH);
  // a drag in the views writes the value it reached into the input
  scale->reformat = 0;
  bevelEdgeShowPercentage(63);
  EXPECT_EQ(scale->value, 63);
  // The flag was cleared before the call; it has to be set again, or the input would go on showing
  // its old text.
  EXPECT_TRUE(scale->reformat);
  // These values are written straight into the field, past the input's own limits, so the tool
  // itself has to hold them within 0 to 100.
  const struct { float typed, applied; } cases[] = {{150, 100}, {-3, 0}, {50, 50}};
  for (const auto &c : cases) {
    scale->value = c.typed;
    paramsBevelEdgeCallback(nullptr);
    EXPECT_EQ(ed3ddrawEdgeBevelGetPercentage(), c.applied);
  }
  // typed into the input: held within 0 to 100, taken as typed just inside
  // either end; the arrows step by 1
  const struct {
    const char *typed;
    float applied;
  } typings[] = {{"150", 100}, {"-3", 0}, {"0.5", 0.5f}, {"99.5", 99.5f}};
  for (const auto &t : typings) {
    commitTyped(scale, t.typed);
    EXPECT_FLOAT_EQ(scale->value, t.applied) << t.typed;
    EXPECT_FLOAT_EQ(ed3ddrawEdgeBevelGetPercentage(), t.applied) << t.typed;
  }
  scale->value = 40;
  // The arrow has to step the value and also reach the bevel: 40 becomes 41 in both.
  ffvalInputEvent(grEvKey, 0, 0, grKeyUp, scale);
  EXPECT_FLOAT_EQ(ed3ddrawEdgeBevelGetPercentage(), 41);
  // Back to the middle of the range, so the closed check looks at a bevel with real width.
  scale->value = 50;
  paramsBevelEdgeCallback(nullptr);
  expectClosedOutwards(&obj->mesh);
  EXPECT_STREQ(lastUndo().label, "Bevel edge");
  // leaving the tool frees the bevel; the panel then moves nothing
  edit3d.action = actionEdgeSelect;
  // Called after the action has changed, which is the order that releases the bevel's data. The
  // value typed afterwards must find no bevel to move.
  win3dFreeAllocatedAction();
  const auto shape = meshShapeOf(&obj->mesh);
  scale->value = 10;
  paramsBevelEdgeCallback(nullptr);
  EXPECT_EQ(meshShapeOf(&obj->mesh), shape);
}

TEST_F(EdgePanelsTest, TheBevelPanelShowsThePercentageADragInTheViewsReachesAndAppliesATypedOne) {
  const ed3dToolCallsDef saved = ed3dToolCalls;
  // Fills in the table of calls through which a drag in the views reaches the panel; the copy
  // taken above is put back at the end.
  fillEd3dToolCalls();
  editObj3dDef *obj = cube();
  selectEdges(obj, {{0, 1}});
  paramsBevelEdgeInit();
  ffvalInputDef *scale = (ffvalInputDef *)paramsBevelEdge.fields[pfFactor];
  edge3dFunc[7].callback(nullptr);
  ASSERT_EQ(edit3d.action, actionEdgeBevel);
  // A zeroed view and a local parameter area are enough for the events. The global params must get
  // its own pointer back before the test ends, because the area lives on this stack.
  grUserDef view{};
  containerDef area{};
  containerDef *const savedParams = params;
  params = &area;
  ed3ddrawEdgeBevelEv(grEvButtonDown, 100, 100, 0, &view);
  scale->reformat = 0;
  // The bevel starts at 50 and three pixels count for one percent, so moving from 100 to 70 gives
  // 60.
  ed3ddrawEdgeBevelEv(grEvDrag, 70, 100, 0, &view);  // 30 pixels left: 10 percent more
  EXPECT_FLOAT_EQ(ed3ddrawEdgeBevelGetPercentage(), 60);
  EXPECT_FLOAT_EQ(scale->value, 60);
  EXPECT_EQ(scale->reformat, 1);
  EXPECT_EQ(params->redraw, 1);
  // The pointer is now 300 pixels right of where it was pressed, which takes off 100 percent: 50 -
  // 100 = -50, held at 0.
  ed3ddrawEdgeBevelEv(grEvDrag, 400, 100, 0, &view);
  EXPECT_FLOAT_EQ(scale->value, 0);  // as clamped
  ed3ddrawEdgeBevelEv(grEvButtonUp, 400, 100, 0, &view);
  // typed into the panel: applied, the area flagged and the views redrawn
  edit3dHooks.modeler3dRedraw = [] { calls().push_back("redraw"); };
  calls().clear();
  // Cleared along with the recorded calls, so what is seen next comes from the typed value and not
  // from the drag.
  params->redraw = 0;
  scale->value = 30;
  EXPECT_EQ(paramsBevelEdgeCallback(scale), 1);
  EXPECT_FLOAT_EQ(ed3ddrawEdgeBevelGetPercentage(), 30);
  EXPECT_EQ(params->redraw, 1);
  EXPECT_EQ(calls(), std::vector<std::string>{"redraw"});
  params = savedParams;
  ed3dToolCalls = saved;
}

TEST_F(EdgePanelsTest, EdgePathsLeaveTheCubeClosedAndAStartAgainFreesThePreviousPath) {
  REQUIRE_TOOL("admesh", "admesh");
  // Entries 9 and 10 are the array's elements 8 and 9. Both run on the same two joined edges, so
  // the path passes through vertex 1.
  const struct {
    int entry;  // from 1
    int action;
  } cases[] = {{9, actionEdgeDouble}, {10, actionEdgeTriple}};
  for (const auto &c : cases) {
    editObj3dDef *obj = cube();
    selectEdges(obj, {{0, 1}, {1, 3}});
    EXPECT_EQ(edge3dFunc[c.entry - 1].callback(nullptr), 1);
    EXPECT_EQ(edit3d.action, c.action);
    // Checked as soon as the tool starts, before anything has moved: the faces it inserts must
    // already leave the mesh closed.
    expectClosedOutwards(&obj->mesh);
    linearMove3dEdgeProceed(2);
    EXPECT_EQ(edgeProblems(&obj->mesh), "");
    edit3d.action = actionEdgeSelect;
    // Releases the path's data while its cube still exists; the scene is freed only after that.
    win3dFreeAllocatedAction();
    EXPECT_FALSE(edit3d.allocatedSet);
    edit3dFreeScene(&edit3d);
  }
}

TEST_F(EdgePanelsTest, TheWeightPanelStoresZeroToOneAsAByte) {
  editObj3dDef *obj = cube();
  selectEdges(obj, {{0, 1}});
  paramsWeightEdgeInit();
  ffvalInputDef *weight = (ffvalInputDef *)paramsWeightEdge.fields[pfWeight];
  // The pointer is used through the whole test, which relies on storing a weight leaving the
  // segment array in place.
  const segmentDef *s = &obj->mesh.segments[((selected3dDef *)edit3d.selection->element)->index];
  // The weight is held within 0 to 1, multiplied by 255 and cut down to a whole number: 0.5 gives
  // 127.5, stored as 127, while 2 counts as 1 and -1 as 0.
  const struct {
    float typed;
    int stored;
  } cases[] = {{0.5f, 127}, {2, 255}, {-1, 0}, {1, 255}};
  for (const auto &c : cases) {
    weight->value = c.typed;
    paramsWeightEdgeCallback(nullptr);
    EXPECT_EQ(s->weight, c.stored) << c.typed;
  }
  // typed into the input: the input holds 0 to 100, the weight 0 to 1
  const struct {
    const char *typed;
    float shown;
    int stored;
  } typings[] = {{"150", 100, 255}, {"-3", 0, 0}, {"0.4", 0.4f, 102}, {"0.95", 0.95f, 242}};
  for (const auto &t : typings) {
    commitTyped(weight, t.typed);
    EXPECT_FLOAT_EQ(weight->value, t.shown) << t.typed;
    EXPECT_EQ(s->weight, t.stored) << t.typed;
  }
  // One arrow step from 0 already covers the whole range of the weight, so the byte goes from 0 to
  // 255.
  weight->value = 0;
  ffvalInputEvent(grEvKey, 0, 0, grKeyUp, weight);  // a step of 1
  EXPECT_FLOAT_EQ(weight->value, 1);
  EXPECT_EQ(s->weight, 255);
}

}  // namespace
