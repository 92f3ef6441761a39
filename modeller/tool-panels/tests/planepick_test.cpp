// Plane picking: its toolbox, the axis planes completing each pending
// operation, the plane cut of every kept object (closed meshes judged by
// admesh, half the volume of a sphere) undone in one step, the plane of a
// picked face or of three picked vertices (each in its own object, aligned
// or out-of-range picks refused with a message), and Cancel.
#include <gtest/gtest.h>

#include "3dmdplan.h"
#include "action3d.h"
#include "objops.h"
#include "objtooltest.h"

// The tools link the views and so the port layer, whose logic entry is the
// program's; these tests never start the port.
int mainApp(int, char **) { return 0; }

namespace {

const edit3dUndoDef &lastUndo() { return edit3d.undoRing[(edit3d.undoFirst + edit3d.undoCount - 1) % UNDO_LEVELS]; }

void expectSameVectors(const std::vector<vector3d> &a, const std::vector<vector3d> &b) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); i++) EXPECT_TRUE(vecNear(a[i], b[i].x, b[i].y, b[i].z, 1e-5f));
}

}  // namespace

class PlanePickTest : public ObjToolTest {
 protected:
  // A cube of side 10 from the origin (faces -z, +z, -y, +y, -x, +x) with
  // these faces selected, the first listed first.
  editObj3dDef *cube(const std::vector<int> &faces) {
    editObj3dDef *obj = addObject(cubeAt(10, 0, 0, 0), "Cube");
    edit3dEmptySelection(&edit3d);
    edit3d.selectKind = selKindFace;
    for (auto f = faces.rbegin(); f != faces.rend(); ++f) {
      selected3dDef *entry = newSelected3d(obj);
      entry->face = &obj->mesh.faces[*f];
      addElem(&edit3d.selection, entry);
    }
    return obj;
  }
  // Picking began: the objects kept aside, the picking selection current.
  static void keepForPlaneCut(const std::vector<editObj3dDef *> &objects) {
    selectObjects(objects);
    edit3d.savedSelection = edit3d.selection;
    edit3d.selection = NULL;
    addElem(&edit3d.selection, newSelected3d(objects[0]));
    edit3d.selectKind = selKindFace;
    edit3d.pendingAction = actionPlaneCut;
    edit3d.action = actionPlanePickFace;
  }
  // Three-vertex picking of these (object, vertex) picks, the latest first.
  static void pickVertices(const std::vector<std::pair<editObj3dDef *, int>> &picks) {
    edit3dEmptySelection(&edit3d);
    for (auto p = picks.rbegin(); p != picks.rend(); ++p) {
      selected3dDef *entry = newSelected3d(p->first);
      entry->index = p->second;
      addElem(&edit3d.selection, entry);
    }
    edit3d.selectKind = selKindVertex;
    edit3d.pendingAction = actionVertexParallelPick;
    edit3d.action = actionPlanePick3Vtx;
  }
};

TEST_F(PlanePickTest, TheToolboxPicksAFaceOrThreeVertices) {
  const struct {
    int (*callback)(void);
    int action, entry;
  } cases[] = {
      {selFacePlaneCallback, actionPlanePickFace, 5},
      {selVertexPlaneCallback, actionPlanePick3Vtx, 1},
  };
  for (const auto &c : cases) {
    edit3d.action = actionObjSelect;
    calls().clear();
    EXPECT_EQ(c.callback(), 1);
    EXPECT_EQ(edit3d.action, c.action);
    EXPECT_EQ(calls(), std::vector<std::string>{"changeAction"});
    // the toolbox entry runs the same tool
    edit3d.action = actionObjSelect;
    selFace3dFunc[c.entry].callback(nullptr);
    EXPECT_EQ(edit3d.action, c.action);
  }
  LogCapture log;
  EXPECT_EQ(selFace3dInitTools(), SELFACE3D_NB_TOOLS);
  EXPECT_EQ(toolTables[toolsSelFace3d].table, selFace3dFunc);
  EXPECT_STREQ(selFace3dFunc[6].key, "planeSelOk");
  EXPECT_EQ(selFace3dFunc[5].key, nullptr);
}

TEST_F(PlanePickTest, AnAxisPlaneCompletesThePendingOperation) {
  const struct {
    int (*callback)(void);
    const char *log;
    vector3d normal;
    int pending, action;
  } cases[] = {
      {selFaceXYPlaneCallback,
       "plane sel : select xy plane",
       {0, 0, 1},
       actionVertexParallelPick,
       actionVertexMoveParallel},
      {selFaceXZPlaneCallback,
       "plane sel : select xz plane",
       {0, 1, 0},
       actionVertexNormalPick,
       actionVertexMoveNormal},
      {selFaceYZPlaneCallback, "plane sel : select yz plane", {1, 0, 0}, actionPolyCut, actionPolyCut},
  };
  LogCapture log;
  editObj3dDef *obj = cube({1});
  for (const auto &c : cases) {
    SCOPED_TRACE(c.log);
    // the kept vertex selection, and the face picking in progress
    selected3dDef *kept = newSelected3d(obj);
    kept->index = 3;
    addElem(&edit3d.savedSelection, kept);
    edit3d.pendingAction = c.pending;
    edit3d.action = actionPlanePickFace;
    edit3d.pickedPlaneDistance = 7;
    c.callback();
    expectSameVectors({edit3d.pickedPlaneNormal.local}, {c.normal});
    EXPECT_EQ(edit3d.pickedPlaneDistance, 0);
    ASSERT_EQ(nbElem(edit3d.selection), 1);
    EXPECT_EQ(edit3d.selection->element, kept);
    EXPECT_EQ(edit3d.savedSelection, nullptr);
    EXPECT_EQ(edit3d.selectKind, selKindVertex);
    EXPECT_EQ(edit3d.action, c.action);
    EXPECT_EQ(edit3d.pendingAction, 0);
    EXPECT_EQ(log.lines(), std::vector<std::string>{c.log});
  }
}

TEST_F(PlanePickTest, TheXyPlaneCutsEveryKeptObjectAndOneUndoGivesThemAllBack) {
  REQUIRE_TOOL("admesh", "admesh");
  editObj3dDef *a = addObject(cubeAt(10, -5, -5, -5), "A");
  editObj3dDef *b = addObject(cubeAt(10, 20, -5, -5), "B");
  editObj3dDef *c = addObject(cubeAt(10, 40, -5, 5), "C");    // wholly above z = 0
  editObj3dDef *d = addObject(cubeAt(10, 60, -5, -15), "D");  // wholly below: nothing left, so it stays
  const auto beforeA = meshShapeOf(&a->mesh), beforeB = meshShapeOf(&b->mesh), beforeC = meshShapeOf(&c->mesh);
  const auto beforeD = meshShapeOf(&d->mesh);
  keepForPlaneCut({a, b, c, d});
  selFaceXYPlaneCallback();
  EXPECT_EQ(meshShapeOf(&d->mesh), beforeD);
  for (editObj3dDef *obj : {a, b}) {
    vector3d low, high;
    obj3dExtent(&obj->mesh, &low, &high);
    EXPECT_NEAR(low.z, 0, 1e-4);
    EXPECT_NEAR(high.z, 5, 1e-4);
    EXPECT_EQ(obj->csg3d.id, CSG_MESH);
    EXPECT_NEAR(obj->center.local.z, 2.5, 1e-4);
    expectSound(&obj->mesh, true);
  }
  EXPECT_EQ(nbElem(edit3d.selection), 4);
  EXPECT_EQ(edit3d.selectKind, selKindObject);
  EXPECT_EQ(edit3d.action, actionObjSelect);
  EXPECT_EQ(undoLabels(), std::vector<std::string>{"Cut Object with a plane"});
  EXPECT_EQ(lastUndo().nbCopies, 4);
  edit3dUndo(1);
  std::vector<std::vector<std::vector<float>>> shapes;
  for (editObj3dDef *obj : sceneObjects()) shapes.push_back(meshShapeOf(&obj->mesh));
  EXPECT_EQ(shapes, (std::vector<std::vector<std::vector<float>>>{beforeD, beforeC, beforeB, beforeA}));
}

TEST_F(PlanePickTest, ASphereCutByTheXyPlaneKeepsHalfItsVolumeClosed) {
  REQUIRE_TOOL("admesh", "admesh");
  edit3d.splineRes = 24;
  addSphereCallback(nullptr);
  editObj3dDef *sphere = sceneObjects().front();
  const double whole = admeshReport(&sphere->mesh).volume;
  ASSERT_GT(whole, 3000);
  keepForPlaneCut({sphere});
  selFaceXYPlaneCallback();
  AdmeshReport half = admeshReport(&sphere->mesh);
  EXPECT_ADMESH_CLOSED_OUTWARDS(half);
  EXPECT_NEAR(half.volume, whole / 2, whole * 1e-3);
  expectSound(&sphere->mesh, true);
  edit3dUndo(1);
  EXPECT_NEAR(admeshReport(&sceneObjects().front()->mesh).volume, whole, whole * 1e-6);
}

TEST_F(PlanePickTest, OkTakesThePickedFaceOrThreeVertices) {
  LogCapture log;
  editObj3dDef *obj = cube({1});
  addElem(&edit3d.savedSelection, newSelected3d(obj));
  edit3d.pendingAction = actionVertexParallelPick;
  edit3d.action = actionPlanePickFace;
  selFaceOkCallback();
  expectSameVectors({edit3d.pickedPlaneNormal.local}, {{0, 0, 1}});
  EXPECT_NEAR(edit3d.pickedPlaneDistance, 10, 1e-5);
  EXPECT_EQ(edit3d.action, actionVertexMoveParallel);
  // the three latest picks, latest first: A = 1, B = 3, C = 7
  addElem(&edit3d.savedSelection, newSelected3d(obj));
  pickVertices({{obj, 1}, {obj, 3}, {obj, 7}});
  selFaceOkCallback();
  expectSameVectors({edit3d.pickedPlaneNormal.local}, {{-1, 0, 0}});
  EXPECT_NEAR(edit3d.pickedPlaneDistance, -10, 1e-5);
  EXPECT_EQ(edit3d.action, actionVertexMoveParallel);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"plane sel : select face 1 plane",
                                                   "plane select : proceed, ref vertices :  (1, 3, 7)"}));
  // a fourth, older pick is not read, whatever it names
  addElem(&edit3d.savedSelection, newSelected3d(obj));
  pickVertices({{obj, 1}, {obj, 3}, {obj, 7}, {obj, obj->mesh.nbPoints}});
  selFaceOkCallback();
  EXPECT_EQ(edit3d.action, actionVertexMoveParallel);
  // the first face of the mesh is a face like any other
  edit3dEmptySelection(&edit3d);
  selected3dDef *bottom = newSelected3d(obj);
  bottom->face = &obj->mesh.faces[0];
  addElem(&edit3d.selection, bottom);
  addElem(&edit3d.savedSelection, newSelected3d(obj));
  edit3d.pendingAction = actionVertexParallelPick;
  edit3d.action = actionPlanePickFace;
  edit3d.pickedPlaneDistance = 7;
  log.lines();
  selFaceOkCallback();
  expectSameVectors({edit3d.pickedPlaneNormal.local}, {{0, 0, -1}});
  EXPECT_NEAR(edit3d.pickedPlaneDistance, 0, 1e-5);
  EXPECT_EQ(edit3d.action, actionVertexMoveParallel);
  EXPECT_EQ(log.lines(), std::vector<std::string>{"plane sel : select face 0 plane"});
  EXPECT_TRUE(warnings().empty());
}

TEST_F(PlanePickTest, ThreeVerticesOfTwoObjectsAreEachTakenFromTheirOwnMesh) {
  // A (picked last) at (0, 0, 0), B at (1, 0, 0), C at (1, 1, 0): normal
  // (1, 0, 0) x (0, -1, 0) = (0, 0, -1), D = 0; B and C lie in a second
  // object whose vertex 1 and 2 are not those of the first
  editObj3dDef *first = addObject(meshOf({{0, 0, 0}, {9, 9, 9}}, {}), "First");
  editObj3dDef *second = addObject(meshOf({{5, 5, 5}, {1, 0, 0}, {1, 1, 0}}, {}), "Second");
  addElem(&edit3d.savedSelection, newSelected3d(first));
  pickVertices({{first, 0}, {second, 1}, {second, 2}});
  selFaceOkCallback();
  expectSameVectors({edit3d.pickedPlaneNormal.local}, {{0, 0, -1}});
  EXPECT_NEAR(edit3d.pickedPlaneDistance, 0, 1e-6);
  EXPECT_EQ(edit3d.action, actionVertexMoveParallel);
  EXPECT_TRUE(warnings().empty());
  // a thin triangle is still a plane: A (0, 0, 0), B (1, 0, 0), C (2, 0.002, 0)
  editObj3dDef *thin = addObject(meshOf({{0, 0, 0}, {1, 0, 0}, {2, 0.002f, 0}}, {}), "Thin");
  addElem(&edit3d.savedSelection, newSelected3d(thin));
  pickVertices({{thin, 0}, {thin, 1}, {thin, 2}});
  selFaceOkCallback();
  expectSameVectors({edit3d.pickedPlaneNormal.local}, {{0, 0, -1}});
  EXPECT_EQ(edit3d.action, actionVertexMoveParallel);
  EXPECT_TRUE(warnings().empty());
}

TEST_F(PlanePickTest, PicksThatMakeNoPlaneAreRefusedAndPickingGoesOn) {
  const struct {
    std::vector<int> vertices;  // of the cube, the latest first; -1: one past its last vertex, -2: index -1
    const char *warning;
  } cases[] = {
      {{1, 3}, "Error: You must select 3 vertices to define a plane"},
      {{0, 1, 0}, "Error: The 3 vertices are aligned: they define no plane"},
      {{0, 0, 1}, "Error: The 3 vertices are aligned: they define no plane"},
      {{0, 1, -1}, "Error: You must select 3 vertices to define a plane"},
      {{-2, 0, 3}, "Error: You must select 3 vertices to define a plane"},
  };
  LogCapture log;
  editObj3dDef *obj = addObject(meshOf({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}}, {}), "Line");
  for (const auto &c : cases) {
    SCOPED_TRACE(c.warning);
    warnings().clear();
    std::vector<std::pair<editObj3dDef *, int>> picks;
    for (int v : c.vertices) picks.push_back({obj, v == -1 ? obj->mesh.nbPoints : v == -2 ? -1 : v});
    pickVertices(picks);
    edit3d.pickedPlaneDistance = 3;
    selFaceOkCallback();
    EXPECT_EQ(edit3d.action, actionPlanePick3Vtx);
    EXPECT_EQ(edit3d.pendingAction, actionVertexParallelPick);
    EXPECT_EQ(nbElem(edit3d.selection), (int)c.vertices.size());
    EXPECT_EQ(edit3d.pickedPlaneDistance, 3);
    EXPECT_EQ(warnings(), std::vector<std::string>{c.warning});
  }
  // vertices 0, 1, 2 lie on one line too
  pickVertices({{obj, 0}, {obj, 1}, {obj, 2}});
  selFaceOkCallback();
  EXPECT_EQ(edit3d.action, actionPlanePick3Vtx);
  // an entry naming no object names no vertex (a first one without object
  // cancels the picking)
  pickVertices({{obj, 0}, {obj, 1}, {obj, 3}});
  ((selected3dDef *)edit3d.selection->next->element)->obj = nullptr;
  warnings().clear();
  selFaceOkCallback();
  EXPECT_EQ(warnings(), std::vector<std::string>{"Error: You must select 3 vertices to define a plane"});
  ((selected3dDef *)edit3d.selection->element)->obj = nullptr;
  warnings().clear();
  selFaceOkCallback();
  EXPECT_TRUE(warnings().empty());
  EXPECT_EQ(edit3d.action, actionVertexSelect);  // cancelled
  // a small triangle is a plane however short its sides
  editObj3dDef *tiny = addObject(meshOf({{0, 0, 0}, {0.0001f, 0, 0}, {0.0001f, 0.0001f, 0}}, {}), "Tiny");
  warnings().clear();
  pickVertices({{tiny, 0}, {tiny, 1}, {tiny, 2}});
  selFaceOkCallback();
  EXPECT_TRUE(warnings().empty());
  EXPECT_EQ(edit3d.action, actionVertexMoveParallel);
  EXPECT_NEAR(fabs(edit3d.pickedPlaneNormal.local.z), 1, 1e-5);
}

TEST_F(PlanePickTest, CancelGivesBackTheKeptSelectionAndTheToolOfThePendingOperation) {
  const struct {
    int pending, kind, action;
  } cases[] = {
      {actionPlaneCut, selKindObject, actionObjSelect},
      {actionStickFaces, selKindObject, actionObjSelect},
      {actionVertexNormalPick, selKindVertex, actionVertexSelect},
      {actionObjDup, selKindFace, actionFaceSelect},
  };
  LogCapture log;
  editObj3dDef *obj = cube({1});
  for (const auto &c : cases) {
    selected3dDef *kept = newSelected3d(obj);
    addElem(&edit3d.savedSelection, kept);
    edit3d.guideObj = drawObj3dFromObj3d(&obj->mesh, 0, NULL);
    edit3d.selectKind = selKindFace;
    edit3d.pendingAction = c.pending;
    selFaceCancelCallback();
    EXPECT_EQ(edit3d.guideObj, nullptr);
    ASSERT_EQ(nbElem(edit3d.selection), 1);
    EXPECT_EQ(edit3d.selection->element, kept);
    EXPECT_EQ(edit3d.selectKind, c.kind) << c.pending;
    EXPECT_EQ(edit3d.action, c.action) << c.pending;
    EXPECT_EQ(log.lines(), std::vector<std::string>{"plane sel : cancel"});
  }
  // Ok without a pick is Cancel
  edit3dEmptySelection(&edit3d);
  edit3d.pendingAction = actionVertexParallelPick;
  selFaceOkCallback();
  EXPECT_EQ(edit3d.action, actionVertexSelect);
  EXPECT_EQ(log.lines(), std::vector<std::string>{"plane sel : cancel"});
  // the face pop-up's axis plane, with no operation waiting any more,
  // leaves the selection and the tool as they are
  edit3dEmptySelection(&edit3d);
  selected3dDef *face = newSelected3d(obj);
  face->face = &obj->mesh.faces[1];
  addElem(&edit3d.selection, face);
  edit3d.selectKind = selKindFace;
  edit3d.action = actionFaceSelect;
  selFaceXYPlaneCallback();
  ASSERT_EQ(nbElem(edit3d.selection), 1);
  EXPECT_EQ(edit3d.selection->element, face);
  EXPECT_EQ(edit3d.selectKind, selKindFace);
  EXPECT_EQ(edit3d.action, actionFaceSelect);
}
