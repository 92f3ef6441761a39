// The morph-target tool in view 1: the selection kept inside the target
// after the vertex selection and rectangle tools (a target without
// vertices leaving it empty), the vertex tools working in target editing
// by the morph sub-action, the face tools in the face choice, the popups
// of each state and the target-editing drawing hook.
#include "3dedcalls.h"
#include "3dedfacs.h"
#include "3dedmorp.h"
#include "morph3d.h"
#include "viewpixels.h"
#include "vtxedgetest.h"

class MorphTool : public PopupTest<VertexEdgeTest> {
 protected:
  void SetUp() override {
    PopupTest<VertexEdgeTest>::SetUp();
    ed3ddrawMorpRegister();
    // the cube as the morph object, rest positions taken, one target of
    // vertices 1 and 3 (the right bottom and right top front corners)
    obj_ = cube();
    for (int v = 0; v < obj_->mesh.nbPoints; v++) obj_->mesh.points[v].world = obj_->mesh.points[v].local;
    target_ = addTarget({1, 3});
    edit3d.morphObj = obj_;
    edit3d.morphTarget = target_;
    select(obj_, selKindVertex, {1});
    setAction(actionMorphEdit, selKindVertex);
    edit3d.morphAction = actionVertexSelect;
  }
  morph3dTargetDef *addTarget(const std::vector<int> &vertices) {
    morph3dTargetDef *t = newMorph3dTarget(nullptr, "smile");
    point3dDef zero{};
    for (int v : vertices) morph3dTargetAddVertex(t, v, &zero);
    obj_->morphTargets =
        (morph3dTargetDef **)gRealloc(obj_->morphTargets, (obj_->nbMorphTargets + 1) * (int)sizeof(morph3dTargetDef *));
    obj_->morphTargets[obj_->nbMorphTargets++] = t;
    return t;
  }
  int updates() { return (int)std::count(calls().begin(), calls().end(), "update"); }

  editObj3dDef *obj_ = nullptr;
  morph3dTargetDef *target_ = nullptr;
};

TEST_F(MorphTool, PickingKeepsTheSelectionInsideTheTarget) {
  // the pick refreshes the views, and the selection kept inside the
  // target refreshes them again when it changed
  const struct {
    int x, y, shift;
    std::vector<int> selection;
    int updates;
  } steps[] = {
      {180, 220, 0, {1}, 2},     // vertex 0 is not in the target: its first vertex instead
      {220, 180, 1, {3, 1}, 1},  // vertex 3 joins
      {180, 180, 1, {3, 1}, 2},  // vertex 2 refused
      {220, 220, 0, {1}, 1},     // vertex 1 alone
  };
  for (const auto &s : steps) {
    test_kit::SetModifiers(s.shift ? B_LEFT_SHIFT_KEY : 0);
    calls().clear();
    click(s.x, s.y);
    EXPECT_EQ(selectedIndexes(), s.selection) << s.x << "," << s.y;
    EXPECT_EQ(updates(), s.updates) << s.x << "," << s.y;
  }
  calls().clear();
  test_kit::SetModifiers(0);
  click(180, 220);
  EXPECT_GE(updates(), 1);  // the entry replaced: refreshed
}

TEST_F(MorphTool, AnEmptySelectionTakesTheTargetsFirstVertexWithARefresh) {
  // a target of the one vertex 0
  edit3d.morphTarget = addTarget({0});
  edit3dEmptySelection(&edit3d);
  calls().clear();
  send(grEvMove, 300, 300);
  EXPECT_EQ(selectedIndexes(), std::vector<int>{0});
  EXPECT_EQ(updates(), 1);
}

TEST_F(MorphTool, ARectangleSelectsJustTheTargetsVertices) {
  edit3d.morphAction = actionVertexRectSelect;
  // around the bottom front edge (vertices 0 and 1, 4 and 5 behind)
  drag(170, 210, 230, 230);
  EXPECT_EQ(selectedIndexes(), (std::vector<int>{1}));
  // around the left edge only: none of the target, its first vertex
  drag(170, 170, 190, 230);
  EXPECT_EQ(selectedIndexes(), (std::vector<int>{1}));
  // around everything: both target vertices
  drag(150, 150, 250, 250);
  std::vector<int> all = selectedIndexes();
  std::sort(all.begin(), all.end());
  EXPECT_EQ(all, (std::vector<int>{1, 3}));
}

TEST_F(MorphTool, ATargetWithoutVerticesLeavesTheSelectionEmpty) {
  edit3d.morphTarget = addTarget({});
  click(220, 220);
  EXPECT_EQ(edit3d.selection, nullptr);
  // the vertex tools then ignore the events
  edit3d.morphAction = actionVertexMove;
  drag(220, 220, 240, 240);
  EXPECT_VEC(at(obj_, 1), 20, -20, -20);
  // a target that is not the object's counts as none
  morph3dTargetDef stranger{};
  edit3d.morphTarget = &stranger;
  select(obj_, selKindVertex, {1});
  edit3d.morphAction = actionVertexSelect;
  click(220, 220);
  EXPECT_EQ(edit3d.selection, nullptr);
}

TEST_F(MorphTool, TheVertexToolsOfTheSubActionEditTheTarget) {
  edit3d.morphAction = actionVertexMove;
  drag(220, 220, 230, 210);
  EXPECT_VEC(at(obj_, 1), 30, -10, -20);
  EXPECT_EQ(selectedIndexes(), (std::vector<int>{1}));
  // the rest position is the world triple, untouched by the move
  EXPECT_VEC(obj_->mesh.points[1].world, 20, -20, -20);
  // a sub-action without a handler in this state does nothing
  edit3d.morphAction = actionVertexAdd;
  drag(230, 210, 250, 250);
  EXPECT_VEC(at(obj_, 1), 30, -10, -20);
  // the rotation's handles are drawn only while rotating: its handle at
  // the greatest coordinates of the vertices, its centre at their middle
  select(obj_, selKindVertex, {1, 3});
  vector3d a = at(obj_, 1), b = at(obj_, 3), most, middle;
  vectorMax(&most, &a, &b);
  vectorAdd(&middle, &a, &b);
  vectorScale(&middle, 0.5f);
  auto [hx, hy] = pixelOf(most);
  auto [cx, cy] = pixelOf(middle);
  const uint32 handle = viewpixels::rgbOf(selectedBoxColor), centre = viewpixels::rgbOf(unselectedBoxColor);
  for (int action : {actionVertexRotate, actionVertexMove}) {
    SCOPED_TRACE(testing::Message() << "sub-action " << action);
    edit3d.morphAction = action;
    ed3ddrawVertexRotateInit();
    test_kit::Capture shot = viewpixels::drawn(&view_, [&] { ed3ddrawDraw(&view_); });
    EXPECT_EQ(viewpixels::near(shot, hx, hy, 3, handle) > 0, action == actionVertexRotate);
    EXPECT_EQ(viewpixels::near(shot, cx, cy, 3, centre) > 0, action == actionVertexRotate);
  }
}

TEST_F(MorphTool, TheEditingPopupHasElevenItemsAndGreysScaleAndRotateForOneVertex) {
  static int scaled;
  scaled = 0;
  ed3dToolCalls.morphingTargetEditScaleCallback = [] { return ++scaled; };
  send(grEvButton2Down, 10, 10);
  ASSERT_NE(window_.popup, nullptr);
  EXPECT_EQ(texts(window_.popup),
            (std::vector<std::string>{"View", "-", "Select vertices tool", "Select vertices by rectangle tool", "-",
                                      "Move vertices tool", "Grab vertices tool", "Move plane vertices tool",
                                      "Move normal vertices tool", "Scale vertices tool (grey)",
                                      "Rotate vertices tool (grey)"}));
  select(obj_, selKindVertex, {1, 3});
  popupMenuDef *popup = ed3ddrawMorphPopup(&view_, 10, 10);
  EXPECT_EQ(texts(popup)[9], "Scale vertices tool");
  EXPECT_EQ(texts(popup)[10], "Rotate vertices tool");
  choose(popup, 9);
  EXPECT_EQ(scaled, 1);
  EXPECT_EQ(choose(popup, 10), 1);  // not filled yet: nothing
}

TEST_F(MorphTool, TheFaceChoiceUsesTheFaceToolsAndTheViewPopup) {
  setAction(actionMorphFaceSelect, selKindFace);
  edit3dEmptySelection(&edit3d);
  addElem(&edit3d.selection, newSelected3d(obj_));
  edit3d.morphAction = actionFaceSelect;
  click(200, 200);  // the front face (-z)
  ASSERT_NE(edit3d.selection, nullptr);
  EXPECT_EQ(((selected3dDef *)edit3d.selection->element)->face, &obj_->mesh.faces[0]);
  send(grEvButton2Down, 10, 10);
  ASSERT_NE(window_.popup, nullptr);
  EXPECT_NE(texts(window_.popup).front(), "View");  // the view popup, not the face popup
  // any other sub-action does nothing
  edit3d.morphAction = actionVertexSelect;
  click(220, 180);
  EXPECT_EQ(((selected3dDef *)edit3d.selection->element)->face, &obj_->mesh.faces[0]);
}

TEST_F(MorphTool, TheToolboxAndTestStatesOnlyOpenTheViewPopup) {
  for (int action : {actionMorph, actionMorphPlay}) {
    setAction(action, selKindVertex);
    window_.popup = nullptr;
    drag(220, 220, 240, 240);
    EXPECT_VEC(at(obj_, 1), 20, -20, -20);
    EXPECT_EQ(window_.popup, nullptr);
    send(grEvButton2Down, 10, 10);
    ASSERT_NE(window_.popup, nullptr) << action;
    EXPECT_NE(texts(window_.popup).front(), "View");
  }
}
