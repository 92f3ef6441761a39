// The vertex tools driven through the view's events in view 1: picking
// (the nearer vertex, Shift adding and removing, 'n' wrapping and ignoring
// empty meshes), dragging a selected vertex (one undo step, the planes
// around it recomputed, a click leaving no step, a drag ending when its
// object left the scene), rectangle selection by draw type, the move and
// grab drags, a plane picked through three vertices with the moves
// parallel to it and along its normal, scaling and rotation (Eigen judges
// the turn), the vertex bevel and a vertex added on an edge judged by the
// mesh checker and admesh, connected vertices and the faces of vertices.
#include <Eigen/Geometry>
#include <algorithm>

#include "3dmat.h"
#include "3dvertex.h"
#include "bone3d.h"
#include "morph3d.h"

#include "viewpixels.h"
#include "vtxedgetest.h"

class VertexTools : public VertexEdgeTest {};

TEST_F(VertexTools, APressPicksTheNearerVertexAndShiftAddsAndRemoves) {
  editObj3dDef *obj = cube();
  select(obj, selKindVertex, {0});
  setAction(actionVertexSelect, selKindVertex);
  const struct {
    int x, y, shift;
    std::vector<int> selected;
  } steps[] = {
      {220, 220, 0, {1}},     // vertex 1 in front of vertex 5
      {182, 182, 1, {2, 1}},  // within the handle box; Shift adds it first
      {220, 220, 1, {2}},     // Shift on a selected vertex removes it
      {180, 180, 1, {2}},     // ...but never the only one
      {100, 100, 0, {2}},     // beside every vertex: nothing changes
  };
  for (const auto &s : steps) {
    test_kit::SetModifiers(s.shift ? B_LEFT_SHIFT_KEY : 0);
    click(s.x, s.y);
    EXPECT_EQ(selectedIndexes(), s.selected) << s.x << "," << s.y;
  }
  test_kit::SetModifiers(0);
  std::vector<std::string> expected = {"vertex: select vertex nu 1", "vertex: add vertex nu 2 to seleted list",
                                       "vertex: remove vertex nu 1 from selected list"};
  EXPECT_EQ(logLines(), expected);
  EXPECT_TRUE(undoLabels().empty()) << "picking changes nothing";
}

TEST_F(VertexTools, NextWrapsToTheFirstVertexAndEmptyMeshesIgnoreTheKeys) {
  editObj3dDef *obj = cube();
  select(obj, selKindVertex, {7, 3});
  setAction(actionVertexSelect, selKindVertex);
  key('n');
  EXPECT_EQ(selectedIndexes(), std::vector<int>{0});
  key('n');
  EXPECT_EQ(selectedIndexes(), std::vector<int>{1}) << "from vertex 0 to vertex 1";
  key('N');
  EXPECT_EQ(selectedIndexes(), std::vector<int>{1}) << "'n' in lower case only";
  select(obj, selKindVertex, {-1});
  key('n');
  EXPECT_EQ(selectedIndexes(), std::vector<int>{0}) << "from no vertex to vertex 0";
  // a mesh of one vertex steps onto it again
  editObj3dDef *one = addObject(meshOf({{0, 0, 0}}, {}), "One");
  select(one, selKindVertex, {0});
  key('n');
  EXPECT_EQ(selectedIndexes(), std::vector<int>{0});
  editObj3dDef *empty = addObject(meshOf({}, {}), "Empty");
  select(empty, selKindVertex, {0});
  key('n');
  key('\r');
  EXPECT_EQ(selectedIndexes(), std::vector<int>{0});
  EXPECT_EQ(logLines(), (std::vector<std::string>{"vertex: select vertex nu 0", "vertex: select vertex nu 1",
                                                  "vertex: select vertex nu 0", "vertex: select vertex nu 0"}));
}

TEST_F(VertexTools, DraggingASelectedVertexMovesItWithOneUndoStepAndFreshPlanes) {
  editObj3dDef *obj = cube();
  MeshSnapshot before = snapshotOf(&obj->mesh);
  select(obj, selKindVertex, {0, 3});
  setAction(actionVertexSelect, selKindVertex);
  // a click on a selected vertex only picks it
  click(180, 220);
  EXPECT_TRUE(snapshotOf(&obj->mesh) == before);
  EXPECT_TRUE(undoLabels().empty());
  EXPECT_EQ(selectedIndexes(), std::vector<int>{0});
  // a drag follows the pointer in the screen plane
  static int cursor;
  edit3dHooks.setCursor = [](int c) { cursor = c; };
  press(181, 219);
  dragTo(185, 225);
  dragTo(191, 229);
  calls().clear();
  cursor = -1;
  release(191, 229);
  EXPECT_VEC(at(obj, 0), -9, -29, -20);
  EXPECT_EQ(undoLabels(), std::vector<std::string>{"Move vertex"});
  expectSound(&obj->mesh, true);
  // the release refreshes once, with the default cursor and the bounds of
  // the moved mesh, and ends the drag
  EXPECT_EQ(calls(), std::vector<std::string>{"update"});
  EXPECT_EQ(cursor, CURSOR_DEFAULT);
  obj3dDef *fresh = dupObj3d(&obj->mesh);
  initObj3dBoundingSphere(fresh);
  EXPECT_FLOAT_EQ(obj->mesh.sphereRadii[0], fresh->sphereRadii[0]);
  freeObj3d(fresh);
  dragTo(200, 240);
  EXPECT_VEC(at(obj, 0), -9, -29, -20);
  edit3dUndo(1);
  EXPECT_TRUE(snapshotOf(&sceneObjects()[0]->mesh) == before);
}

TEST_F(VertexTools, ADragWritesBackOnlyWhileItsObjectIsInTheScene) {
  editObj3dDef *obj = cube();
  select(obj, selKindVertex, {0});
  const int tools[] = {actionVertexSelect, actionVertexMove};
  for (int tool : tools) {
    setAction(tool, selKindVertex);
    press(180, 220);
    delElem(&edit3d.objects, obj);  // as a command deleting it would
    dragTo(190, 230);
    release(190, 230);
    addElem(&edit3d.objects, obj);
    EXPECT_VEC(at(obj, 0), -20, -20, -20) << tool;
    EXPECT_TRUE(undoLabels().empty()) << tool;
  }
}

TEST_F(VertexTools, ARectangleSelectsTheVerticesInsideInIndexOrderByDrawType) {
  const struct {
    int drawType, iso, staleFacing;
    std::vector<int> selected;
  } cases[] = {{ED3D_WIRE_ALL, 1, -1, {0, 1, 2, 3, 4, 5, 6, 7}},
               {ED3D_WIRE_ALL, 0, -1, {0, 1, 2, 3, 4, 5, 6, 7}},
               // in perspective only the near face is turned to the eye
               {ED3D_SOLID, 0, -1, {0, 1, 2, 3}},
               // whatever facing flags an earlier drawing left (every face
               // turned to the eye, or none), the rectangle faces the mesh
               // to this view itself
               {ED3D_SOLID, 0, 1, {0, 1, 2, 3}},
               {ED3D_SOLID, 0, 0, {0, 1, 2, 3}}};
  for (const auto &c : cases) {
    edit3dFreeScene(&edit3d);
    editObj3dDef *obj = cube();
    if (c.staleFacing >= 0)
      for (int f = 0; f < obj->mesh.nbFaces; f++) obj->mesh.faces[f].visible = c.staleFacing;
    select(obj, selKindVertex, {5});
    setView1();
    draw_->isoView = c.iso;
    draw_->drawType = c.drawType;
    setAction(actionVertexRectSelect, selKindVertex);
    // in perspective the cube at depth 130..170 spans about 200 +- 124 px
    drag(50, 50, 350, 350);
    EXPECT_EQ(selectedIndexes(), c.selected) << c.drawType << " iso " << c.iso << " stale " << c.staleFacing;
  }
  // a rectangle around nothing keeps the selection
  drag(10, 10, 20, 20);
  EXPECT_EQ(selectedIndexes(), (std::vector<int>{0, 1, 2, 3}));
  // so does a rectangle of no size in perspective, which bounds nothing
  click(200, 200);
  EXPECT_EQ(selectedIndexes(), (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(VertexTools, MoveAndGrabDragsCarryTheirVerticesByTheirWeights) {
  // a 2 x 2 grid of squares of side 10 in z = 0
  obj3dDef *grid = gridMesh(2, 2);
  for (int v = 0; v < grid->nbPoints; v++) vectorScale(&grid->points[v].local, 10);
  initObj3d(grid);
  editObj3dDef *obj = addObject(grid, "Grid");
  // a plane picked for the plane-bound tools binds neither of these
  edit3d.pickedPlaneNormal.local = {1, 0, 0};
  const struct {
    int tool;
    float radius;
    std::vector<int> selected;
    int x;                      // the grabbed vertex's pixel column, on row 200
    std::vector<float> shares;  // of the displacement, per vertex 0..8
  } cases[] = {{actionVertexMove, 20, {4, 0}, 200, {1, 0, 0, 0, 1, 0, 0, 0, 0}},
               // 1 - d^2 / R^2: half the radius 0.75, at the radius nothing
               {actionVertexGrab, 20, {4, 0}, 200, {1, 0.75f, 0, 0.75f, 0.5f, 0, 0, 0, 0}},
               {actionVertexGrab, 20, {1}, 210, {0.75f, 1, 0.75f, 0.5f, 0.75f, 0.5f, 0, 0, 0}},
               // a radius below the grid's side: the grabbed vertex alone
               {actionVertexGrab, 0.5f, {4, 0}, 200, {1, 0, 0, 0, 0, 0, 0, 0, 0}}};
  for (const auto &c : cases) {
    edit3d.grabRadius = c.radius;
    MeshSnapshot before = snapshotOf(&obj->mesh);
    select(obj, selKindVertex, c.selected);
    setAction(c.tool, selKindVertex);
    // vertex 0 is at pixel (200, 200), vertex 1 at (210, 200); move by (8, 4)
    press(c.x, 200);
    dragTo(c.x + 8, 196);
    release(c.x + 8, 196);
    for (int v = 0; v < 9; v++) {
      float x = before.points[v][0], y = before.points[v][1];
      EXPECT_VEC(at(obj, v), x + 8 * c.shares[v], y + 4 * c.shares[v], 0) << c.tool << " vertex " << v;
    }
    EXPECT_EQ(undoLabels(), std::vector<std::string>{"Move vertices"});
    edit3dUndo(1);
    obj = sceneObjects()[0];
    EXPECT_TRUE(snapshotOf(&obj->mesh) == before);
  }
  // a radius of 0 makes a grab press do nothing
  edit3d.grabRadius = 0;
  MeshSnapshot before = snapshotOf(&obj->mesh);
  setAction(actionVertexGrab, selKindVertex);
  press(200, 200);
  dragTo(208, 196);
  release(208, 196);
  EXPECT_TRUE(snapshotOf(&obj->mesh) == before);
}

TEST_F(VertexTools, APlaneNormalBindsByItsDirectionWhateverItsLengthAndNoNormalBindsNothing) {
  obj3dDef *grid = gridMesh(2, 2);
  for (int v = 0; v < grid->nbPoints; v++) vectorScale(&grid->points[v].local, 10);
  initObj3d(grid);
  editObj3dDef *obj = addObject(grid, "Grid");
  // vertex 0 at pixel (200, 200) dragged by (8, 4) world units in x and y
  const struct {
    int tool;
    vector3d normal, moved;
  } cases[] = {{actionVertexMoveParallel, {2, 0, 0}, {0, 4, 0}},
               {actionVertexMoveNormal, {2, 0, 0}, {8, 0, 0}},
               {actionVertexMoveParallel, {0, 0, 0}, {8, 4, 0}},
               {actionVertexMoveNormal, {0, 0, 0}, {8, 4, 0}}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "tool " << c.tool << ", normal x " << c.normal.x);
    edit3d.pickedPlaneNormal.local = c.normal;
    vector3d start = at(obj, 0);
    select(obj, selKindVertex, {0});
    setAction(c.tool, selKindVertex);
    press(200, 200);
    dragTo(208, 196);
    release(208, 196);
    EXPECT_VEC(at(obj, 0), start.x + c.moved.x, start.y + c.moved.y, start.z + c.moved.z);
    edit3dUndo(1);
    obj = sceneObjects()[0];
  }
}

TEST_F(VertexTools, EnterTypesAPositionForOneVertexAndATranslationForMore) {
  // Without a screen the dialogs give back what they show: the vertex's
  // position, or a translation of 0. The cube, a primitive, becomes an
  // edited mesh.
  editObj3dDef *obj = modelerNewObj3d(&edit3d, 1, "Cube", centredCube(20));
  ASSERT_NE(obj->csg3d.id, CSG_MESH);
  const struct {
    std::vector<int> selected;
    const char *logged;
  } cases[] = {{{0}, "vertex: move to  (-20, -20, -20)"},
               {{1}, "vertex: move to  (20, -20, -20)"},
               {{-1}, nullptr},
               {{0, 3}, "vertex: move of  (0, 0, 0)"}};
  std::vector<std::string> logged;
  for (const auto &c : cases) {
    select(obj, selKindVertex, c.selected);
    setAction(actionVertexMove, selKindVertex);
    int steps = edit3d.undoCount;
    calls().clear();
    key('\r');
    EXPECT_EQ(edit3d.undoCount - steps, c.logged ? 1 : 0) << c.selected[0];
    EXPECT_EQ(std::count(calls().begin(), calls().end(), "update"), c.logged ? 1 : 0) << "the window refreshed";
    if (c.logged) logged.push_back(c.logged);
    EXPECT_EQ(obj->csg3d.id, CSG_MESH) << c.selected[0];
  }
  EXPECT_EQ(logLines(), logged);
  EXPECT_EQ(undoLabels(), std::vector<std::string>(3, "Move vertices"));
}

TEST_F(VertexTools, APlaneThroughThreeVerticesBindsTheParallelAndNormalMoves) {
  const struct {
    int pending, action;
    vector3d moved;
  } cases[] = {{actionVertexParallelPick, actionVertexMoveParallel, {0, 10, 0}},
               {actionVertexNormalPick, actionVertexMoveNormal, {0, 0, 10}}};
  for (const auto &c : cases) {
    edit3dFreeScene(&edit3d);
    setView1();
    editObj3dDef *obj = cube();
    select(obj, selKindVertex, {0, 1});
    setAction(actionVertexSelect, selKindVertex);
    ed3ddrawVertexPlanePickStart(c.pending);
    EXPECT_EQ(edit3d.action, actionPlanePickFace);
    EXPECT_EQ(selectedIndexes(), std::vector<int>{0});
    // the three-vertex choice of the plane-picking toolbox
    edit3d.action = actionPlanePick3Vtx;
    click(220, 220);
    EXPECT_EQ(ed3ddrawVertexPlanePickDone(), 0) << "two vertices give no plane";
    click(180, 180);
    EXPECT_EQ(selectedIndexes(), (std::vector<int>{2, 1, 0}));
    ASSERT_EQ(ed3ddrawVertexPlanePickDone(), 1);
    EXPECT_EQ(edit3d.action, c.action);
    EXPECT_EQ(edit3d.selectKind, selKindVertex);
    EXPECT_EQ(selectedIndexes(), (std::vector<int>{0, 1}));
    EXPECT_NEAR(fabsf(edit3d.pickedPlaneNormal.local.z), 1, 1e-6);
    // seen from the side (screen x along world z, y along y), a drag of
    // (+10, +10) world units keeps only the part the plane allows
    setSideView();
    auto [px, py] = pixelOf(at(obj, 1));
    press(px, py);
    dragTo(px + 10, py - 10);
    release(px + 10, py - 10);
    for (int v : {0, 1}) {
      vector3d start = {v ? 20.0f : -20.0f, -20, -20};
      EXPECT_VEC(at(obj, v), start.x + c.moved.x, start.y + c.moved.y, start.z + c.moved.z) << v;
    }
    expectFreshPlanes(&obj->mesh);
  }
}

TEST_F(VertexTools, ScalingPushesFromTheStartPositionsAndNeverJumpsThroughTheCentre) {
  editObj3dDef *obj = cube();
  select(obj, selKindVertex, {0, 1});
  ed3ddrawVertexScaleInit();
  setAction(actionVertexScale, selKindVertex);
  const struct {
    int dx;
    float x0;  // vertex 0's x; vertex 1 mirrors it
  } drags[] = {{10, -21}, {-20, -19}, {-250, 6}, {-10, 7}};
  for (const auto &d : drags) {
    drag(100, 100, 100 + d.dx, 100);
    EXPECT_NEAR(at(obj, 0).x, d.x0, 1e-4) << d.dx;
    EXPECT_NEAR(at(obj, 1).x, -d.x0, 1e-4) << d.dx;
  }
  EXPECT_NEAR(ed3ddrawVertexScaleGetFactor(), -27, 1e-4);
  // a click keeps the distance and leaves no step
  int steps = edit3d.undoCount;
  click(100, 100);
  EXPECT_NEAR(ed3ddrawVertexScaleGetFactor(), -27, 1e-4);
  EXPECT_EQ(edit3d.undoCount, steps);
  EXPECT_EQ(steps, 4);
  // Enter asks the distance with the default 1 (without a screen the prompt
  // gives back its default): one step, absolute from the starts
  key('\r');
  EXPECT_NEAR(ed3ddrawVertexScaleGetFactor(), 1, 1e-6);
  EXPECT_NEAR(at(obj, 0).x, -21, 1e-4);
  EXPECT_NEAR(at(obj, 1).x, 21, 1e-4);
  EXPECT_EQ(logLines().back(), "vertex: scale of : 1");
  EXPECT_EQ(edit3d.undoCount, steps + 1);
  // vertices half a unit from the centre move by the distance; the one on
  // the centre has no direction and stays
  editObj3dDef *three = addObject(meshOf({{-0.5f, 0, 0}, {0.5f, 0, 0}, {0, 0, 0}}, {}), "Three");
  select(three, selKindVertex, {0, 1, 2});
  ed3ddrawVertexScaleInit();
  ed3ddrawVertexScaleProceed(1);
  EXPECT_VEC(at(three, 0), -1.5f, 0, 0);
  EXPECT_VEC(at(three, 1), 1.5f, 0, 0);
  EXPECT_VEC(at(three, 2), 0, 0, 0);
}

TEST_F(VertexTools, ARotationDragTurnsAboutTheCentreInTheScreenPlane) {
  editObj3dDef *obj = cube();
  select(obj, selKindVertex, {0, 3});
  ed3ddrawVertexRotateInit();
  setAction(actionVertexRotate, selKindVertex);
  // centre (0, 0, -20) at (200, 200); handle (20, 20, -20) at (220, 180)
  drag(220, 180, 180, 180);
  EXPECT_EQ(ed3ddrawVertexRotateGetAngle(), 90);
  Eigen::Affine3d turn = Eigen::Translation3d(0, 0, -20) * Eigen::AngleAxisd(M_PI / 2, Eigen::Vector3d::UnitZ()) *
                         Eigen::Translation3d(0, 0, 20);
  for (int v : {0, 3}) {
    Eigen::Vector3d start((v & 1) ? 20 : -20, (v & 2) ? 20 : -20, -20), end = turn * start;
    EXPECT_VEC(at(obj, v), end.x(), end.y(), end.z()) << v;
  }
  // the angles reaching the turn are whole degrees 0..359
  const vector3d z = {0, 0, 1};
  const struct { int given, stored; } angles[] = {{725, 5}, {-30, 330}, {360, 0}};
  for (const auto &a : angles) {
    ed3ddrawVertexRotateProceed(&z, a.given);
    EXPECT_EQ(ed3ddrawVertexRotateGetAngle(), a.stored) << a.given;
  }
  const vector3d tilted = {0.6f, 0, 0.8f};
  ed3ddrawVertexRotateProceed(&tilted, 0);
  EXPECT_VEC(*ed3ddrawVertexRotateGetAxis(), 0.6f, 0, 0.8f);  // the axis given is the one kept
  ed3ddrawVertexRotateProceed(&z, 0);
  // the centre box moves the centre; the vertices stay
  vector3d before = at(obj, 0);
  drag(200, 200, 210, 200);
  EXPECT_VEC(at(obj, 0), before.x, before.y, before.z);
  EXPECT_VEC(ed3dVtxDrag.centre, 10, 0, -20);
}

TEST_F(VertexTools, ABevelledCornerStaysClosedAndItsDragFollowsThePointer) {
  // the percentages the "Bevel" panel is given
  static std::vector<float> shown;
  shown.clear();
  edit3dHooks.vertexBevelPercent = [](float percent) { shown.push_back(percent); };
  editObj3dDef *obj = cube();
  MeshSnapshot before = snapshotOf(&obj->mesh);
  select(obj, selKindVertex, {7});
  setAction(actionVertexSelect, selKindVertex);
  bevel3dVertexCallback();
  ASSERT_EQ(edit3d.action, actionVertexBevel);
  EXPECT_EQ(logLines(), std::vector<std::string>{"bevel vertices : 1 selected vertices"});
  EXPECT_EQ(obj->mesh.nbFaces, 7);
  EXPECT_EQ(obj->mesh.nbPoints, 10);
  EXPECT_EQ(obj->csg3d.id, CSG_MESH);
  // the caps' corners are made half way, which the panel's 50 says
  EXPECT_FLOAT_EQ(ed3ddrawVertexBevelGetPercentage(), 50);
  EXPECT_EQ(shown, std::vector<float>{50});
  ASSERT_EQ(ed3dVtxDrag.nbBevels, 1);
  for (int k = 0; k < ed3dVtxDrag.bevels[0]->nbMoves; k++) {
    const linearVertexMoveDef &m = ed3dVtxDrag.bevels[0]->moves[k];
    vector3d half = m.direction.local;
    vectorScale(&half, 0.5f);
    EXPECT_VEC(at(obj, m.vertex), m.origin.local.x + half.x, m.origin.local.y + half.y, m.origin.local.z + half.z);
  }
  // the selection names a corner of the cap, the vertex 7 it named being gone
  ASSERT_EQ(selectedIndexes().size(), 1u);
  EXPECT_EQ(selectedIndexes()[0], ed3dVtxDrag.bevels[0]->moves[0].vertex);
  // each drag step starts from the percentage at the press, 1 per 3 pixels
  // to the left, and the panel is given each
  const struct {
    int x;
    float percentage;
  } drags[] = {{70, 60}, {400, 0}, {-300, 100}};
  for (const auto &d : drags) {
    shown.clear();
    drag(100, 100, d.x, 100);
    EXPECT_FLOAT_EQ(ed3ddrawVertexBevelGetPercentage(), d.percentage) << d.x;
    EXPECT_EQ(shown, std::vector<float>{d.percentage}) << d.x;
  }
  drag(100, 100, 130, 100);  // back to 90
  expectSound(&obj->mesh, true);
  EXPECT_EQ(logLines().back(), "vertex: bevel");
  EXPECT_EQ(undoLabels(), std::vector<std::string>{"Bevel vertices"});
  edit3dUndo(1);
  EXPECT_EQ(ed3dVtxDrag.nbBevels, 0) << "the undo ran the bevel's clean-up";
  EXPECT_TRUE(snapshotOf(&sceneObjects()[0]->mesh) == before);
  // the percentage is held in 0..100
  const struct { float given, kept; } bounds[] = {{-1, 0}, {0.5f, 0.5f}, {99.5f, 99.5f}, {100.5f, 100}};
  for (const auto &b : bounds) {
    ed3ddrawVertexBevelProceed(b.given);
    EXPECT_FLOAT_EQ(ed3ddrawVertexBevelGetPercentage(), b.kept) << b.given;
  }
}

TEST_F(VertexTools, ABevelOfNothingLogsItsCountAndKeepsItsStep) {
  // an empty selection: the line with 0, the step, back to vertex selection
  edit3dEmptySelection(&edit3d);
  setAction(actionVertexBevel, selKindVertex);
  calls().clear();
  EXPECT_EQ(bevel3dVertexCallback(), 1);
  EXPECT_EQ(logLines(), std::vector<std::string>{"bevel vertices : 0 selected vertices"});
  EXPECT_EQ(undoLabels(), std::vector<std::string>{"Bevel vertices"});
  EXPECT_EQ(edit3d.action, actionVertexSelect);
  EXPECT_EQ(std::count(calls().begin(), calls().end(), "changeAction"), 1);
  // a vertex on one face only cannot be bevelled: the step stays, the tool
  // is entered with nothing to drag, and the selection still names it
  editObj3dDef *tri = addObject(meshOf({{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}, {{0, 1, 2}}), "Tri");
  MeshSnapshot before = snapshotOf(&tri->mesh);
  select(tri, selKindVertex, {1});
  bevel3dVertexCallback();
  EXPECT_EQ(edit3d.action, actionVertexBevel);
  EXPECT_EQ(undoLabels(), (std::vector<std::string>{"Bevel vertices", "Bevel vertices"}));
  EXPECT_EQ(selectedIndexes(), std::vector<int>{1});
  EXPECT_EQ(ed3dVtxDrag.nbBevels, 0);
  drag(100, 100, 40, 100);
  EXPECT_TRUE(snapshotOf(&tri->mesh) == before);
  // so is a selection naming no vertex of the mesh
  select(tri, selKindVertex, {99});
  setAction(actionVertexSelect, selKindVertex);
  EXPECT_EQ(bevel3dVertexCallback(), 1);
  EXPECT_EQ(edit3d.action, actionVertexBevel);
  EXPECT_EQ(edit3d.allocatedFree, &ed3ddrawVertexBevelFree);
  EXPECT_TRUE(snapshotOf(&tri->mesh) == before);
}

TEST_F(VertexTools, AVertexLeavingAMirroredObjectTakesItsPlaneIndexesDown) {
  // plane vertices 1, 3 and 6; deleting 3 leaves 1 and 3 (the vertex after
  // the deleted one now at its index) and 5, bevelling 0 then lowers all
  const struct {
    int kind, removed;
    bool bevel;
    int plane[3];
  } cases[] = {{CSG_SYMMETRICAL, 3, false, {1, 3, 5}},
               {CSG_SYMMETRICAL_SDS, 0, true, {0, 2, 5}},
               {CSG_MESH, 0, false, {1, 3, 6}}};
  for (const auto &c : cases) {
    editObj3dDef *obj = cube();
    obj->csg3d.id = c.kind;
    int *plane = &obj->csg3d.intParams[13];
    plane[0] = 1, plane[1] = 3, plane[2] = 6;
    plane[-1] = plane[3] = 7;  // the parameters beside them are no vertices
    select(obj, selKindVertex, {c.removed});
    setAction(actionVertexSelect, selKindVertex);
    c.bevel ? bevel3dVertexCallback() : del3dVertexCallback();
    EXPECT_EQ(std::vector<int>(plane - 1, plane + 4), (std::vector<int>{7, c.plane[0], c.plane[1], c.plane[2], 7}))
        << c.kind;
    // a bevel's selection names a corner of its cap, not the vertex it removed
    if (c.bevel) {
      EXPECT_EQ(selectedIndexes(), std::vector<int>{ed3dVtxDrag.bevels[0]->moves[0].vertex});
      EXPECT_NE(ed3dVtxDrag.bevels[0]->moves[0].vertex, c.removed);
    }
    EXPECT_EQ(obj->csg3d.id, c.kind);
    edit3dUndoRemove();
  }
}

TEST_F(VertexTools, ADeletedVertexLeavesTheMorphTargetsAndBonesThatNamedIt) {
  editObj3dDef *obj = cube();
  // a target moving vertices 7, 5, 3 and 1; the root bone holding every
  // vertex, a son (with a son of its own) vertex 6 and 3
  morph3dTargetDef *target = newMorph3dTarget(nullptr, "t");
  point3dDef shift{};
  for (int v : {7, 5, 3, 1}) {
    shift.local = {(float)v, 0, 0};
    morph3dTargetAddVertex(target, v, &shift);
  }
  obj->morphTargets = (morph3dTargetDef **)gMalloc((int)sizeof(morph3dTargetDef *));
  obj->morphTargets[obj->nbMorphTargets++] = target;
  obj->bones = newBone3d(&obj->mesh);
  point3dDef a{}, b{}, c{};
  b.local = {0, 10, 0};
  c.local = {0, 20, 0};
  bone3dDef *son = addBone3d(obj->bones, &a, &b, "son");
  bone3dDef *grandson = addBone3d(son, &b, &c, "grandson");
  bone3dAttachVertex(son, 6);
  bone3dAttachVertex(grandson, 3);
  select(obj, selKindVertex, {3});
  setAction(actionVertexSelect, selKindVertex);
  del3dVertexCallback();
  ASSERT_EQ(obj->mesh.nbPoints, 7);
  // 7 and 5 are now 6 and 4, each with its own shift; vertex 1 stays
  ASSERT_EQ(target->nbVertices, 3);
  EXPECT_EQ(std::vector<int>(target->vertexIndexes, target->vertexIndexes + 3), (std::vector<int>{6, 4, 1}));
  EXPECT_EQ(target->displacements[0].local.x, 7);
  EXPECT_EQ(target->displacements[1].local.x, 5);
  EXPECT_EQ(std::vector<int>(obj->bones->vertexIndexes, obj->bones->vertexIndexes + obj->bones->nbVertices),
            (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(std::vector<int>(son->vertexIndexes, son->vertexIndexes + son->nbVertices), std::vector<int>{5});
  EXPECT_EQ(grandson->nbVertices, 0);
  // the one step gives the target back as it was
  edit3dUndo(1);
  const morph3dTargetDef *restored = sceneObjects()[0]->morphTargets[0];
  EXPECT_EQ(std::vector<int>(restored->vertexIndexes, restored->vertexIndexes + restored->nbVertices),
            (std::vector<int>{7, 5, 3, 1}));
}

// Vertices the object cannot give up (their faces fanned would pass a
// block) are told where the user asked for it, and the mesh is kept.
TEST_F(VertexTools, VerticesRemovedPastOneBlockAreToldAndTheMeshKept) {
  std::vector<std::string> &shown = recordWarnings();
  editObj3dDef *obj = cube();
  MeshSnapshot before = snapshotOf(&obj->mesh);
  select(obj, selKindVertex, {3});
  setAction(actionVertexSelect, selKindVertex);
  {
    // the six faces and one more for each of the vertex's three squares fanned
    BlockLimit limit(9 * (long long)sizeof(face3dDef) - 1);
    del3dVertexCallback();
  }
  EXPECT_EQ(shown, std::vector<std::string>{"Remove vertices: The object has too many faces to remove every vertex: "
                                            "those it could not take are left."});
  EXPECT_EQ(obj->mesh.nbPoints, 8);
  EXPECT_TRUE(snapshotOf(&obj->mesh) == before);
}

TEST_F(VertexTools, APressOnAnEdgeInsertsAVertexThereWithOneUndoStep) {
  editObj3dDef *obj = cube();
  MeshSnapshot before = snapshotOf(&obj->mesh);
  select(obj, selKindVertex, {5, 6});
  setAction(actionVertexAdd, selKindVertex);
  click(100, 100);  // no edge near: nothing
  EXPECT_TRUE(undoLabels().empty());
  click(205, 221);  // beside the edge 0-1 in front
  ASSERT_EQ(obj->mesh.nbPoints, 9);
  EXPECT_VEC(at(obj, 8), 5, -20, -20);
  EXPECT_EQ(selectedIndexes(), std::vector<int>{8});
  EXPECT_EQ(undoLabels(), std::vector<std::string>{"Add edge"});
  EXPECT_EQ(logLines(), std::vector<std::string>{"vertex: add vertex"});
  expectSound(&obj->mesh, true);
  edit3dUndo(1);
  EXPECT_TRUE(snapshotOf(&sceneObjects()[0]->mesh) == before);
}

TEST_F(VertexTools, ANormalHandleDragTurnsTheNormalWithItsStepAtTheFirstMotion) {
  // the smooth cube: vertex 0's normal (-1, -1, -1) / sqrt(3), its handle 5
  // along it at pixel (177, 222)
  editObj3dDef *obj = cube();
  phongObj3d(&obj->mesh, 91);
  select(obj, selKindVertex, {0});
  setAction(actionVertexNormal, selKindVertex);
  int k = obj3dNormalIndex(&obj->mesh, 0);
  ASSERT_GE(k, 0);
  click(177, 222);
  EXPECT_TRUE(undoLabels().empty());
  drag(177, 222, 190, 222);
  // the pointer taken at the handle's depth: (-10, -22, -20 - 5 / sqrt(3))
  double d[3] = {10, -2, -5 / sqrt(3.0)}, len = sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  EXPECT_VEC(obj->mesh.normals[k].local, d[0] / len, d[1] / len, d[2] / len);
  EXPECT_EQ(undoLabels(), std::vector<std::string>{"Edit normal"});
  EXPECT_EQ(logLines(), (std::vector<std::string>{"vertex: edit normal ", "vertex: edit normal "}));
}

TEST_F(VertexTools, TheNormalToolDrawsEveryNormalFiveUnitsFromItsVertex) {
  // the smooth cube in perspective, where no two vertices share a pixel:
  // every vertex has a normal along its diagonal
  setPerspective();
  editObj3dDef *obj = cube();
  obj3dDef *mesh = &obj->mesh;
  phongObj3d(mesh, 91);
  int *vertexOf = obj3dNormalsIndex(mesh);
  ASSERT_NE(vertexOf, nullptr);
  ASSERT_GT(mesh->nbNormals, 1);
  // the selected vertex's box on a corner of the view away from the
  // vertices of the normals judged
  const int first = vertexOf[0], last = vertexOf[mesh->nbNormals - 1];
  int chosen = 0;
  while (pixelOf(at(obj, chosen)) == pixelOf(at(obj, first)) || pixelOf(at(obj, chosen)) == pixelOf(at(obj, last)))
    chosen++;
  select(obj, selKindVertex, {chosen});
  setAction(actionVertexNormal, selKindVertex);
  test_kit::Capture shot = viewpixels::drawn(&view_, [&] { ed3ddrawDraw(&view_); });
  const uint32 rgb = viewpixels::rgbOf(selectedPartColor);
  // the first and the last normal: a line from the vertex to 5 units along it
  for (int k : {0, mesh->nbNormals - 1}) {
    int v = vertexOf[k];
    vector3d tip = mesh->points[v].local, n = mesh->normals[k].local;
    vectorScale(&n, 5);
    vectorAdd(&tip, &tip, &n);
    auto [x, y] = pixelOf(tip);
    EXPECT_GT(viewpixels::near(shot, x, y, 1, rgb), 0) << "normal " << k << " of vertex " << v;
  }
  gFree(vertexOf);
}

TEST_F(VertexTools, ConnectedVerticesAreTheNeighboursAndFacesAreTakenOnce) {
  editObj3dDef *obj = cube();
  select(obj, selKindVertex, {0});
  selectConnected3dVertexCallback();
  std::vector<int> neighbours = selectedIndexes();
  std::sort(neighbours.begin(), neighbours.end());
  EXPECT_EQ(neighbours, (std::vector<int>{1, 2, 4}));
  EXPECT_EQ(edit3d.action, actionVertexSelect);
  // vertex 7 ends the edges it shares
  select(obj, selKindVertex, {7});
  selectConnected3dVertexCallback();
  neighbours = selectedIndexes();
  std::sort(neighbours.begin(), neighbours.end());
  EXPECT_EQ(neighbours, (std::vector<int>{3, 5, 6}));
  select(obj, selKindVertex, {0, 1});
  selectFaces3dVertexCallback();
  std::vector<int> faces = selectedFaces();
  std::sort(faces.begin(), faces.end());
  EXPECT_EQ(faces, (std::vector<int>{0, 2, 4, 5}));
  EXPECT_EQ(edit3d.selectKind, selKindFace);
  EXPECT_EQ(edit3d.action, actionFaceSelect);
}

TEST_F(VertexTools, AnEmptySelectionIgnoresEveryEvent) {
  editObj3dDef *obj = cube();
  MeshSnapshot before = snapshotOf(&obj->mesh);
  edit3dEmptySelection(&edit3d);
  const int actions[] = {actionVertexSelect, actionVertexRectSelect, actionVertexMove, actionVertexGrab,
                         actionVertexScale,  actionVertexRotate,     actionVertexAdd,  actionVertexNormal};
  for (int action : actions) {
    setAction(action, selKindVertex);
    drag(180, 220, 200, 200);
    key('n');
    send(grEvButton2Down, 200, 200);
  }
  EXPECT_TRUE(snapshotOf(&obj->mesh) == before);
  EXPECT_EQ(edit3d.selection, nullptr);
  EXPECT_TRUE(logLines().empty());
}

TEST_F(VertexTools, FarPixelsAndPointsOnTheEyePlaneNeitherHangNorCrash) {
  editObj3dDef *obj = cube();
  // vertex 0 on the eye plane of the perspective view, the rest around it
  for (int v = 0; v < 8; v++) obj->mesh.points[v].local.z -= 130;
  initObj3d(&obj->mesh);
  const struct {
    int iso;
    float zoom;
  } views[] = {{0, 1}, {1, 1e7f}, {0, 1e7f}};
  const int actions[] = {actionVertexSelect, actionVertexRectSelect, actionVertexMove,
                         actionVertexGrab,   actionVertexAdd,        actionVertexNormal,
                         actionEdgeSelect,   actionEdgeMove,         actionEdgeRectSelect};
  for (const auto &v : views) {
    setView1();
    draw_->isoView = v.iso;
    draw_->zoom = v.zoom;
    for (int action : actions) {
      select(obj, action >= actionEdgeSelect ? selKindEdge : selKindVertex, {0, 1});
      setAction(action, edit3d.selectKind);
      drag(200, 200, 390, 30);
      drag(30, 30, 390, 390);
      key('n');
      EXPECT_EQ(obj->mesh.nbPoints, 8) << action;
    }
  }
  for (int p = 0; p < obj->mesh.nbPoints; p++) {
    EXPECT_TRUE(std::isfinite(at(obj, p).x) && std::isfinite(at(obj, p).y) && std::isfinite(at(obj, p).z)) << p;
  }
}

class VertexPopups : public PopupTest<VertexTools> {};

TEST_F(VertexPopups, TheVertexPopupSwitchesToolsAndGreysScalingForOneVertex) {
  editObj3dDef *obj = cube();
  select(obj, selKindVertex, {7});
  setAction(actionVertexSelect, selKindVertex);
  send(grEvButton2Down, 50, 50);
  popupMenuDef *popup = window_.popup;
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(texts(popup),
            (std::vector<std::string>{"View", "-", "Select vertices tool", "Select vertices by rectangle tool",
                                      "Select Connected vertices", "-", "Move vertices tool", "Grab vertices tool",
                                      "Move plane vertices tool", "Move normal vertices tool",
                                      "Scale vertices tool (grey)", "-", "Add vertex tool", "Del vertices tool",
                                      "Bevel vertices tool", "-", "Select faces"}));
  const struct {
    int item, action;
  } tools[] = {{3, actionVertexRectSelect}, {6, actionVertexMove}, {12, actionVertexAdd}, {2, actionVertexSelect}};
  for (const auto &t : tools) {
    choose(popup, t.item);
    EXPECT_EQ(edit3d.action, t.action) << t.item;
  }
  edit3d.grabRadius = 0;
  choose(popup, 7);
  EXPECT_EQ(edit3d.action, actionVertexGrab);
  EXPECT_FLOAT_EQ(edit3d.grabRadius, 10);
  edit3d.grabRadius = 0.5f;  // any radius above 0 is kept
  calls().clear();
  choose(popup, 7);
  EXPECT_EQ(calls(), std::vector<std::string>{"changeAction"});
  EXPECT_FLOAT_EQ(edit3d.grabRadius, 0.5f);
  EXPECT_EQ(logLines(), (std::vector<std::string>{"vertex: grab radius=10", "vertex: grab radius=0.5"}));
  // one vertex: scaling, reached otherwise than through its greyed item,
  // falls back on selecting
  edit3d.action = actionVertexMove;
  calls().clear();
  choose(popup, 10);
  EXPECT_EQ(edit3d.action, actionVertexSelect);
  EXPECT_EQ(calls(), std::vector<std::string>{"changeAction"});
  EXPECT_TRUE(undoLabels().empty());
  // two vertices: scaling pushes its step and starts from their centre
  select(obj, selKindVertex, {0, 1});
  send(grEvButton2Down, 50, 50);
  EXPECT_EQ(popup->items[10].kind, MENU_ITEM_NORMAL);
  choose(popup, 10);
  EXPECT_EQ(edit3d.action, actionVertexScale);
  EXPECT_EQ(undoLabels(), std::vector<std::string>{"Scale vertices"});
  EXPECT_VEC(ed3dVtxDrag.centre, 0, -20, -20);
}

TEST_F(VertexPopups, DeletingAVertexLeavesASoundMeshWithOneUndoStep) {
  editObj3dDef *obj = cube();
  MeshSnapshot before = snapshotOf(&obj->mesh);
  select(obj, selKindVertex, {7});
  setAction(actionVertexSelect, selKindVertex);
  send(grEvButton2Down, 50, 50);
  choose(window_.popup, 13);
  EXPECT_EQ(obj->mesh.nbPoints, 7);
  expectSound(&obj->mesh, true);
  EXPECT_EQ(selectedIndexes(), std::vector<int>{0});
  EXPECT_EQ(undoLabels(), std::vector<std::string>{"Remove vertices"});
  EXPECT_EQ(logLines(), std::vector<std::string>{"vertex: delete 1 vertices"});
  edit3dUndo(1);
  EXPECT_TRUE(snapshotOf(&sceneObjects()[0]->mesh) == before);
}

TEST_F(VertexPopups, AVertexListedTwiceIsDeletedOnce) {
  editObj3dDef *obj = cube();
  select(obj, selKindVertex, {7, 3, 7});
  setAction(actionVertexSelect, selKindVertex);
  send(grEvButton2Down, 50, 50);
  choose(window_.popup, 13);
  EXPECT_EQ(obj->mesh.nbPoints, 6);
  expectSound(&obj->mesh, true);
}
