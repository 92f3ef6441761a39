// The object tools driven through the view's events in view 1: exact
// moves, scalings and rotations (Eigen judging the turn in double) applied
// once at the release with one undo step, clicks that change nothing and
// leave no step, the select and pivot drags pushing their step at the first
// motion, select-next, duplication, and drags whose objects change under
// them or whose release goes to another tool.
#include <Eigen/Geometry>

#include "tooltest.h"

using ObjectTools = ToolTest;

static std::vector<vector3d> localsOf(const editObj3dDef *obj) {
  std::vector<vector3d> out;
  for (int i = 0; i < obj->mesh.nbPoints; i++) out.push_back(obj->mesh.points[i].local);
  return out;
}

static bool same(const vector3d &a, const vector3d &b, float tolerance = 0) {
  return fabsf(a.x - b.x) <= tolerance && fabsf(a.y - b.y) <= tolerance && fabsf(a.z - b.z) <= tolerance;
}

TEST_F(ObjectTools, AMoveDragMovesEveryVertexExactlyOnceWithOneUndoStep) {
  editObj3dDef *cube = addObject(centredCube(20), "Cube");
  std::vector<vector3d> before = localsOf(cube);
  setAction(actionObjMove, selKindObject);
  press(200, 200);
  dragTo(210, 205);
  dragTo(230, 210);
  // during the drag only the vertices follow
  EXPECT_TRUE(same(cube->center.local, {0, 0, 0}));
  EXPECT_TRUE(same(cube->mesh.points[0].local, {before[0].x + 30, before[0].y - 10, before[0].z}));
  release(230, 210);
  for (int i = 0; i < cube->mesh.nbPoints; i++)
    EXPECT_TRUE(same(cube->mesh.points[i].local, {before[i].x + 30, before[i].y - 10, before[i].z})) << i;
  EXPECT_TRUE(same(cube->center.local, {30, -10, 0}));
  EXPECT_TRUE(same(cube->pivot.local, {30, -10, 0}));
  EXPECT_TRUE(same(cube->max.local, {50, 10, 20}));
  EXPECT_FLOAT_EQ(cube->csg3d.matrix.m[0][3], 30) << "the history matrix is composed once";
  EXPECT_FLOAT_EQ(cube->csg3d.matrix.m[1][3], -10);
  EXPECT_EQ(edit3d.undoCount, 1);
  EXPECT_STREQ(edit3d.undoRing[0].label, "Translate");
  EXPECT_EQ(logLines(), std::vector<std::string>{"object: move object"});
  edit3dUndo(1);
  editObj3dDef *back = sceneObjects()[0];
  for (int i = 0; i < back->mesh.nbPoints; i++) EXPECT_TRUE(same(back->mesh.points[i].local, before[i])) << i;
}

TEST_F(ObjectTools, ScalingFollowsTheMaximumCornerByAbsoluteFactorsAboutThePivot) {
  const struct {
    int x, y;
    vector3d corner;                      // where vertex (20, 20, 20) ends
  } cases[] = {{210, 190, {10, 10, 20}},  // halfway: 0.5, 0.5, and 1 on the flat axis
               {190, 210, {10, 10, 20}},  // past the pivot: never mirrors
               {240, 180, {40, 20, 20}},  // x doubled
               {200, 180, {0, 20, 20}}};  // onto the pivot's x: factor 0
  for (const auto &c : cases) {
    editObj3dDef *cube = addObject(centredCube(20), "Cube");
    setAction(actionObjScale, selKindObject);
    press(220, 180);
    dragTo(c.x, c.y);
    release(c.x, c.y);
    int corner = 7;  // (20, 20, 20)
    EXPECT_TRUE(same(cube->mesh.points[corner].local, c.corner, 1e-5f)) << c.x << "," << c.y;
    EXPECT_TRUE(same(cube->mesh.points[0].local, {-c.corner.x, -c.corner.y, -20}, 1e-5f)) << c.x << "," << c.y;
  }
  EXPECT_EQ(edit3d.undoCount, 4);
  // About a pivot off the origin, (5, 0, 0): x by |10 - 5| / |20 - 5|; a
  // selection flat in z (its maximum's z on the pivot's) keeps factor 1 there.
  for (int flat = 0; flat < 2; flat++) {
    edit3dFreeScene(&edit3d);
    editObj3dDef *cube = addObject(centredCube(20), "Cube");
    if (flat) {
      matrix3d squash;
      matrixSetUnit(&squash);
      squash.m[2][2] = 0;
      editObj3dTransform(cube, &squash);
    }
    cube->pivot.local = {5, 0, 0};
    setAction(actionObjScale, selKindObject);
    press(220, 180);
    dragTo(210, 190);
    release(210, 190);
    float z = flat ? 0 : 20;
    EXPECT_TRUE(same(cube->mesh.points[7].local, {10, 10, z}, 1e-5f)) << flat;
    EXPECT_TRUE(same(cube->mesh.points[0].local, {5 - 25 / 3.0f, -10, -z}, 1e-4f)) << flat;
  }
  // Two objects scale about their barycentre, the origin, whatever their
  // pivots.
  edit3dFreeScene(&edit3d);
  editObj3dDef *first = addObject(centredCube(20), "First");
  editObj3dDef *second = addObject(centredCube(20), "Second");
  addElem(&edit3d.selection, newSelected3d(first));
  first->pivot.local = second->pivot.local = {5, 0, 0};
  setAction(actionObjScale, selKindObject);
  press(220, 180);
  dragTo(210, 190);
  release(210, 190);
  for (editObj3dDef *cube : {first, second}) {
    EXPECT_TRUE(same(cube->mesh.points[7].local, {10, 10, 20}, 1e-5f)) << cube->csg3d.name;
    EXPECT_TRUE(same(cube->mesh.points[0].local, {-10, -10, -20}, 1e-5f)) << cube->csg3d.name;
  }
}

TEST_F(ObjectTools, RotationTurnsWholeDegreesAboutTheViewAxisThroughThePivot) {
  // The pivot (5, 0, 0) is at pixel (205, 200) and the maximum corner
  // (20, 20, 20) at (220, 180): the reference direction is (0.6, 0.8).
  const struct { int x, y, degrees; } cases[] = {{185, 185, 90}, {190, 220, 180}, {225, 215, 270}, {235, 160, 0}};
  for (const auto &c : cases) {
    edit3dFreeScene(&edit3d);
    editObj3dDef *cube = addObject(centredCube(20), "Cube");
    cube->pivot.local = {5, 0, 0};
    std::vector<vector3d> before = localsOf(cube);
    setAction(actionObjRotate, selKindObject);
    press(220, 180);
    dragTo(c.x, c.y);
    release(c.x, c.y);
    Eigen::Affine3d turn = Eigen::Translation3d(5, 0, 0) *
                           Eigen::AngleAxisd(c.degrees * M_PI / 180, Eigen::Vector3d::UnitZ()) *
                           Eigen::Translation3d(-5, 0, 0);
    for (int i = 0; i < cube->mesh.nbPoints; i++) {
      Eigen::Vector3d expected = turn * Eigen::Vector3d(before[i].x, before[i].y, before[i].z);
      const vector3d &p = cube->mesh.points[i].local;
      EXPECT_NEAR(p.x, expected.x(), 1e-3) << c.degrees << " vertex " << i;
      EXPECT_NEAR(p.y, expected.y(), 1e-3) << c.degrees << " vertex " << i;
      EXPECT_NEAR(p.z, expected.z(), 1e-4) << c.degrees << " vertex " << i;
    }
  }
  EXPECT_EQ(logLines(), std::vector<std::string>(4, "object: scale rotate"));
}

static int lastCursor = -1;

TEST_F(ObjectTools, TheCursorShowsTheHandleUnderThePointerAndComesBackAtTheRelease) {
  // The cube's centre and pivot at pixel (200, 200), its maximum corner at
  // (220, 180); a handle reaches boxWidth (3) pixels each way.
  editObj3dDef *cube = addObject(centredCube(20), "Cube");
  edit3dHooks.setCursor = [](int cursor) { lastCursor = cursor; };
  const int none = -1;
  const struct {
    int action, x, y, cursor;
  } hovers[] = {{actionObjSelect, 203, 197, CURSOR_MOVE},
                {actionObjSelect, 204, 200, CURSOR_DEFAULT},
                {actionObjMove, 203, 203, CURSOR_MOVE},
                {actionObjMove, 200, 204, CURSOR_DEFAULT},
                {actionObjMove, 200, 250, CURSOR_DEFAULT},
                {actionObjMove, 250, 200, CURSOR_DEFAULT},
                {actionObjRotate, 217, 183, CURSOR_ROTATE},
                {actionObjRotate, 224, 180, CURSOR_DEFAULT},
                {actionObjScale, 223, 177, CURSOR_SCALE},
                {actionObjScale, 220, 176, CURSOR_DEFAULT},
                {actionObjPivot, 197, 203, CURSOR_MOVE},
                {actionObjPivot, 196, 200, CURSOR_DEFAULT},
                {actionObjDup, 200, 200, none}};
  for (const auto &c : hovers) {
    setAction(c.action, selKindObject);
    lastCursor = none;
    send(grEvMove, c.x, c.y);
    EXPECT_EQ(lastCursor, c.cursor) << c.action << " at " << c.x << "," << c.y;
  }
  // A press on the handle shows the tool's cursor, and its release the
  // default one; a press beside it, or with nothing selected, changes
  // nothing.
  const struct {
    int action, x, y, pressed;
    bool selected;
  } presses[] = {{actionObjMove, 203, 197, CURSOR_MOVE, true},   {actionObjRotate, 223, 183, CURSOR_ROTATE, true},
                 {actionObjScale, 217, 177, CURSOR_SCALE, true}, {actionObjRotate, 224, 180, none, true},
                 {actionObjScale, 220, 184, none, true},         {actionObjRotate, 200, 200, none, false},
                 {actionObjScale, 200, 200, none, false}};
  for (const auto &c : presses) {
    SCOPED_TRACE(testing::Message() << c.action << " at " << c.x << "," << c.y);
    if (c.selected)
      selectObjects({cube});
    else
      edit3dEmptySelection(&edit3d);
    setAction(c.action, selKindObject);
    lastCursor = none;
    press(c.x, c.y);
    EXPECT_EQ(lastCursor, c.pressed);
    release(c.x, c.y);
    if (c.pressed != none) {
      EXPECT_EQ(lastCursor, CURSOR_DEFAULT);
    }
  }
  selectObjects({cube});
  setAction(actionObjSelect, selKindObject);
  press(200, 200);
  lastCursor = none;
  release(200, 200);
  EXPECT_EQ(lastCursor, CURSOR_DEFAULT);
  lastCursor = none;
  press(150, 150);
  EXPECT_EQ(lastCursor, CURSOR_DEFAULT) << "a press beside every centre";
  release(150, 150);
  // The release ends the grab: a drag after it moves nothing.
  selectObjects({cube});
  click(200, 200);
  selectObjects({cube});
  dragTo(230, 200);
  EXPECT_TRUE(same(cube->center.local, {0, 0, 0}));
}

TEST_F(ObjectTools, TurnAnglesAreWholeDegreesCountedAgainstTheViewAxis) {
  // From the reference r to the direction v, seen along the axis (0, 0, 1):
  // anticlockwise in the view's x, y is under 180, clockwise above; a zero
  // vector turns by nothing; a product past 1 (rounding) counts as 1.
  const float c1 = cosf(1 * (float)M_PI / 180), s1 = sinf(1 * (float)M_PI / 180);
  const struct {
    vector3d r, v;
    int degrees;
  } cases[] = {{{1, 0, 0}, {1, 0, 0}, 0},      {{1, 0, 0}, {-1, 0, 0}, 180}, {{1, 0, 0}, {0, 1, 0}, 90},
               {{1, 0, 0}, {0, -1, 0}, 270},   {{1, 0, 0}, {c1, s1, 0}, 1},  {{1, 0, 0}, {c1, -s1, 0}, 359},
               {{0, 0, 0}, {0, 1, 0}, 0},      {{1, 0, 0}, {0, 0, 0}, 0},    {{1, 0, 0}, {1.5f, 0, 0}, 0},
               {{1, 0, 0}, {-1.5f, 0, 0}, 180}};
  const vector3d axis = {0, 0, 1};
  for (const auto &c : cases)
    EXPECT_EQ(ed3dToolAngle(&c.r, &c.v, &axis), c.degrees) << c.v.x << "," << c.v.y << " from " << c.r.x;
}

TEST_F(ObjectTools, AClickWithoutMotionChangesNothingAndLeavesNoUndoStep) {
  const struct {
    int action;
    int x, y;  // the tool's handle
  } cases[] = {{actionObjMove, 200, 200},
               {actionObjRotate, 220, 180},
               {actionObjScale, 220, 180},
               {actionObjDup, 200, 200},
               {actionObjPivot, 200, 200}};
  for (const auto &c : cases) {
    edit3dFreeScene(&edit3d);
    editObj3dDef *cube = addObject(centredCube(20), "Cube");
    MeshSnapshot before = snapshotOf(&cube->mesh);
    setAction(c.action, selKindObject);
    click(c.x, c.y);
    EXPECT_EQ(sceneObjects(), std::vector<editObj3dDef *>{cube}) << c.action;
    EXPECT_TRUE(snapshotOf(&cube->mesh) == before) << c.action;
    EXPECT_TRUE(same(cube->pivot.local, {0, 0, 0})) << c.action;
    EXPECT_EQ(edit3d.undoCount, 0) << c.action;
    // a drag event at the press position is no motion either
    press(c.x, c.y);
    dragTo(c.x, c.y);
    release(c.x, c.y);
    EXPECT_TRUE(snapshotOf(&cube->mesh) == before) << c.action;
    EXPECT_EQ(edit3d.undoCount, 0) << c.action;
  }
  EXPECT_EQ(logLines(), std::vector<std::string>{}) << "nothing done, nothing logged";
  // Nor does a drag event at the press move an object off the grid onto it.
  edit3d.gridStepX = edit3d.gridStepY = edit3d.gridStepZ = 4;
  editObj3dDef *off = addObject(centredCube(5), "Off");
  editObj3dTranslate(off, 1, 1, 0);
  setAction(actionObjSelect, selKindObject);
  press(201, 199);
  dragTo(201, 199);
  release(201, 199);
  EXPECT_TRUE(same(off->center.local, {1, 1, 0}));
}

TEST_F(ObjectTools, SelectAndPivotDragsPushTheirStepAtTheFirstMotion) {
  const struct {
    int action;
    const char *label;
  } cases[] = {{actionObjSelect, "Translate"}, {actionObjPivot, "Pivot"}};
  for (const auto &c : cases) {
    edit3dFreeScene(&edit3d);
    edit3dUndoEmpty();
    editObj3dDef *cube = addObject(centredCube(20), "Cube");
    setAction(c.action, selKindObject);
    press(200, 200);
    EXPECT_EQ(edit3d.undoCount, 0) << c.label;
    dragTo(210, 200);
    EXPECT_EQ(edit3d.undoCount, 1) << c.label;
    dragTo(220, 190);
    release(220, 190);
    EXPECT_EQ(edit3d.undoCount, 1) << c.label;
    EXPECT_STREQ(edit3d.undoRing[0].label, c.label);
    EXPECT_TRUE(same(c.action == actionObjPivot ? cube->pivot.local : cube->center.local, {20, 10, 0})) << c.label;
    EXPECT_EQ(nbElem(edit3d.selection), 1) << "a drag is no click: the object stays selected";
    edit3dUndo(1);
    editObj3dDef *back = sceneObjects()[0];
    EXPECT_TRUE(same(back->center.local, {0, 0, 0}) && same(back->pivot.local, {0, 0, 0})) << c.label;
  }
}

TEST_F(ObjectTools, SelectPicksByCentreAddsWithShiftAndStepsThroughTheScene) {
  editObj3dDef *a = addObject(centredCube(5), "A");
  editObj3dDef *b = addObject(centredCube(5), "B");  // front of the list, same centre
  editObj3dDef *c = addObject(centredCube(5), "C");
  editObj3dTranslate(c, 40, 0, 0);
  selectObjects({});
  setAction(actionObjSelect, selKindObject);
  click(150, 150);
  EXPECT_EQ(nbElem(edit3d.selection), 0) << "a press in empty space selects nothing";
  click(203, 197);
  ASSERT_EQ(nbElem(edit3d.selection), 1);
  EXPECT_EQ(((selected3dDef *)edit3d.selection->element)->obj, b) << "the first in scene order of two under the press";
  test_kit::SetModifiers(B_LEFT_SHIFT_KEY);
  click(240, 200);
  test_kit::SetModifiers(0);
  EXPECT_EQ(nbElem(edit3d.selection), 2);
  // select next: from the two, the first object; from the last, none; then the first again
  key('n');
  ASSERT_EQ(nbElem(edit3d.selection), 1);
  EXPECT_EQ(((selected3dDef *)edit3d.selection->element)->obj, c);
  selectObjects({a});
  key('n');
  EXPECT_EQ(nbElem(edit3d.selection), 0);
  key('n');
  ASSERT_EQ(nbElem(edit3d.selection), 1);
  EXPECT_EQ(((selected3dDef *)edit3d.selection->element)->obj, c);
  std::vector<std::string> expected = {"object: select object", "object: add to selection", "object: select next",
                                       "object: select next", "object: select next"};
  EXPECT_EQ(logLines(), expected);
  calls().clear();
  key('n');
  EXPECT_EQ(calls(), std::vector<std::string>{"update"});
  // A click on a selected object's centre takes it out of the selection
  // and refreshes; a release elsewhere, or after a drag, is no click.
  selectObjects({a, c});
  press(240, 200);
  release(241, 200);
  press(240, 200);
  release(240, 201);
  EXPECT_EQ(nbElem(edit3d.selection), 2);
  calls().clear();
  click(240, 200);
  EXPECT_EQ(calls(), std::vector<std::string>{"update"});
  ASSERT_EQ(nbElem(edit3d.selection), 1);
  EXPECT_EQ(((selected3dDef *)edit3d.selection->element)->obj, a);
  // Without Shift, a click on another object makes it the only one.
  click(240, 200);
  ASSERT_EQ(nbElem(edit3d.selection), 1);
  EXPECT_EQ(((selected3dDef *)edit3d.selection->element)->obj, c);
  // A press on it whose release went to another tool is forgotten by the
  // next press, which grabs nothing.
  selectObjects({c});
  press(240, 200);
  press(150, 150);
  dragTo(160, 150);
  release(160, 150);
  EXPECT_TRUE(same(c->center.local, {40, 0, 0}));
}

TEST_F(ObjectTools, SelectNextInAnEmptySceneDoesNothing) {
  setAction(actionObjSelect, selKindObject);
  key('n');
  EXPECT_EQ(edit3d.selection, nullptr);
  EXPECT_EQ(logLines(), std::vector<std::string>{});
}

TEST_F(ObjectTools, DuplicationDragsCopiesThatBecomeTheSelection) {
  editObj3dDef *cube = addObject(centredCube(20), "Cube");
  MeshSnapshot before = snapshotOf(&cube->mesh);
  setAction(actionObjDup, selKindObject);
  press(200, 200);
  dragTo(210, 200);
  release(210, 200);
  std::vector<editObj3dDef *> objects = sceneObjects();
  ASSERT_EQ(objects.size(), 2u);
  editObj3dDef *copy = objects[0];
  EXPECT_TRUE(snapshotOf(&cube->mesh) == before) << "the original stays";
  EXPECT_TRUE(same(copy->center.local, {10, 0, 0}));
  ASSERT_EQ(nbElem(edit3d.selection), 1);
  EXPECT_EQ(((selected3dDef *)edit3d.selection->element)->obj, copy);
  EXPECT_EQ(edit3d.undoCount, 1);
  EXPECT_EQ(edit3d.undoRing[0].kind, UNDO_ADDED);
  EXPECT_STREQ(edit3d.undoRing[0].label, "Duplicate");
  EXPECT_EQ(logLines(), std::vector<std::string>{"object: hand dup object"});
  edit3dUndo(1);
  EXPECT_EQ(sceneObjects(), std::vector<editObj3dDef *>{cube});
}

TEST_F(ObjectTools, ADragWritesBackOnlyWhileItsObjectsAndVertexCountsStay) {
  // the object leaves the scene in the middle of the drag
  editObj3dDef *gone = addObject(centredCube(20), "Gone");
  setAction(actionObjMove, selKindObject);
  press(200, 200);
  dragTo(210, 200);
  edit3dForgetObj(&edit3d, gone);
  delElem(&edit3d.objects, gone);
  edit3dEmptySelection(&edit3d);
  freeEditObj3d(gone);
  dragTo(220, 200);
  release(220, 200);
  EXPECT_EQ(logLines(), std::vector<std::string>{});

  // another object's vertex count changes under the drag: nothing is written back
  editObj3dDef *cube = addObject(centredCube(20), "Cube");
  press(200, 200);
  dragTo(210, 200);
  cube->mesh.nbPoints--;
  dragTo(230, 200);
  release(230, 200);
  cube->mesh.nbPoints++;
  EXPECT_TRUE(same(cube->center.local, {0, 0, 0}));
  EXPECT_EQ(logLines(), std::vector<std::string>{});
  EXPECT_EQ(ed3dObjDrag.tool, -1);
  EXPECT_EQ(ed3dObjDrag.backup, nullptr);

  // a drag whose release went to another tool: the next press puts its
  // vertices back before anything else
  edit3dFreeScene(&edit3d);
  editObj3dDef *box = addObject(centredCube(20), "Box");
  MeshSnapshot before = snapshotOf(&box->mesh);
  setAction(actionObjMove, selKindObject);
  press(200, 200);
  dragTo(215, 200);
  setAction(actionObjScale, selKindObject);
  release(215, 200);
  press(220, 180);
  EXPECT_TRUE(snapshotOf(&box->mesh) == before);
  release(220, 180);
}
