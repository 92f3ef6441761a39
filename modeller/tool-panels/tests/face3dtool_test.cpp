// The face popup's callbacks on a cube: splitting and insetting keep the
// mesh closed and outward (our checker and admesh) and undo gives it back
// exactly; the inset follows the panel's percentage; flipping, the faces'
// vertices, the new-face tool's Ok and Cancel, and the end of plane picking
// for each pending operation, with their log lines and undo labels.
#include <gtest/gtest.h>

#include "3dedcalls.h"
#include "action3d.h"
#include "face3dtool.h"
#include "logcapture.h"
#include "mainapp.h"
#include "meshface.h"
#include "meshtest.h"
#include "objops.h"
#include "scenetest.h"
#include "undo3d.h"
#include "view3dtool.h"

// The tools link the views and so the port layer, whose logic entry is the
// program's; these tests never start the port.
int mainApp(int, char **) { return 0; }

// Each test drives the tools as the panels do: it sets selection, kind and action in the global
// edit3d, calls a callback that takes no arguments, and reads the result back from the same
// global. The helpers build a cube with faces selected, find the newest undo step and check that a
// mesh is closed.
class FaceToolTest : public SceneTest {
 protected:
  void TearDown() override {
    // A tool that is still pending, such as the inset, holds data about the mesh it moves, so its
    // clean-up runs before the base class takes the scene down.
    if (edit3d.allocatedSet && edit3d.allocatedFree) edit3d.allocatedFree();
    SceneTest::TearDown();
  }
  // A cube of side 10 from the origin (faces -z, +z, -y, +y, -x, +x) with
  // these faces selected, the first listed first.
  editObj3dDef *cube(const std::vector<int> &faces) {
    editObj3dDef *obj = addObject(cubeAt(10, 0, 0, 0), "Cube");
    edit3dEmptySelection(&edit3d);
    edit3d.selectKind = selKindFace;
    // addElem puts an entry at the head of the list, so the faces are added from the last to the
    // first: for {5, 1}, face 1 goes in, then face 5 lands in front of it.
    for (auto f = faces.rbegin(); f != faces.rend(); ++f) {
      selected3dDef *entry = newSelected3d(obj);
      // The entry points into the object's own face array, so a tool that moves or reallocates
      // faces has to re-point it.
      entry->face = &obj->mesh.faces[*f];
      addElem(&edit3d.selection, entry);
    }
    return obj;
  }
  static const edit3dUndoDef &lastUndo() {
    // The newest step lies undoCount - 1 slots after the oldest, wrapping at the ring's end: first
    // 3 and count 2 give slot 4. There must be at least one step, as first 0 and count 0 would
    // give -1.
    return edit3d.undoRing[(edit3d.undoFirst + edit3d.undoCount - 1) % UNDO_LEVELS];
  }
  // Runs the external admesh as well, so a test that calls this starts with REQUIRE_TOOL.
  static void expectClosedOutwards(const obj3dDef *mesh) {
    EXPECT_EQ(edgeProblems(mesh), "");
    Topology t = topologyOf(mesh);
    EXPECT_TRUE(t.closed && t.oriented);
    EXPECT_ADMESH_CLOSED_OUTWARDS(admeshReport(mesh));
  }
  // Copies the normals in list order. They can be compared across a change that renumbers the
  // faces, because a piece in the same plane keeps the direction.
  static std::vector<vector3d> entryNormals() {
    std::vector<vector3d> out;
    for (listDef *n = edit3d.selection; n; n = n->next) out.push_back(((selected3dDef *)n->element)->face->normal.local);
    return out;
  }
};

static void expectSameVectors(const std::vector<vector3d> &a, const std::vector<vector3d> &b) {
  // The fatal check leaves this helper before the loop could read past the shorter list; the
  // calling test still goes on.
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); i++) {
    EXPECT_NEAR(a[i].x, b[i].x, 1e-5);
    EXPECT_NEAR(a[i].y, b[i].y, 1e-5);
    EXPECT_NEAR(a[i].z, b[i].z, 1e-5);
  }
}

TEST_F(FaceToolTest, SplittingAndInsettingKeepTheMeshClosedAndUndoRestoresIt) {
  REQUIRE_TOOL("admesh", "admesh");
  const struct {
    int (*callback)(void);
    const char *undo;
    std::vector<std::string> log;
    // A split replaces a square by a fan of four triangles, three more faces each: 6 + 6 = 12. An
    // inset leaves the small face and four around it, four more each: 6 + 8 = 14.
    int faces;  // after changing faces 1 and 5 of the cube
    int action;
  } cases[] = {
      {midPoint3dFaceCallback, "Faces split middle", {"face : split middle 2 selected faces"}, 6 + 2 * 3, actionFaceSelect},
      {small3dFaceCallback, "Faces insert small", {}, 6 + 2 * 4, actionFaceSmall},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.undo);
    LogCapture log;
    editObj3dDef *obj = cube({5, 1});
    const auto before = meshShapeOf(&obj->mesh);
    const std::vector<vector3d> normals = entryNormals();
    calls().clear();
    EXPECT_EQ(c.callback(), 1);
    EXPECT_EQ(obj->mesh.nbFaces, c.faces);
    expectClosedOutwards(&obj->mesh);
    // the entries still name faces in the selected faces' planes, although
    // the first split moved the later face up
    expectSameVectors(entryNormals(), normals);
    EXPECT_EQ(obj->csg3d.id, CSG_MESH);
    EXPECT_EQ(edit3d.action, c.action);
    EXPECT_EQ(calls().back(), "changeAction");
    EXPECT_EQ(log.lines(), c.log);
    EXPECT_STREQ(lastUndo().label, c.undo);
    edit3dUndo(1);
    // The inset leaves a clean-up registered in edit3d, and undo has to run it, since the mesh it
    // refers to is being replaced.
    EXPECT_FALSE(edit3d.allocatedSet);
    // The object is fetched from the scene again, because obj may not outlive the undo.
    EXPECT_EQ(meshShapeOf(&sceneObjects().front()->mesh), before);
    // Scene and ring are emptied so that the next case finds its own cube in front and its own
    // label as the newest step.
    edit3dFreeScene(&edit3d);
    undo3dEmptyRing(&edit3d);
  }
}

TEST_F(FaceToolTest, TheInsetFollowsThePercentageTowardsItsCentre) {
  editObj3dDef *obj = cube({1});
  // Any value other than 50 will do here: it shows that starting an inset resets the percentage.
  smallFaceSetPercentage(20);
  small3dFaceCallback();
  EXPECT_EQ(smallFaceGetPercentage(), 50);
  EXPECT_TRUE(smallFaceTakeChanged());
  // Taking the flag also clears it, so the second call reports no change.
  EXPECT_FALSE(smallFaceTakeChanged());
  // the inset face: in the top plane, all its corners new vertices
  const obj3dDef *mesh = &obj->mesh;
  int inset = -1;
  for (int f = 0; f < mesh->nbFaces; f++) {
    std::vector<int> c = cornersOf(mesh, f);
    bool fresh = true;
    // The cube owns vertices 0 to 7. The four faces around the inset each keep two of them, so
    // only the inset has all its corners at 8 or above.
    for (int v : c) fresh = fresh && v >= 8;
    if (fresh) inset = f;
  }
  ASSERT_GE(inset, 0);
  const struct {
    float percentage;
    double area;
  } cases[] = {{50, 25}, {100, 0}, {10, 81}, {0, 100}};  // of the way from the corners to the centre
  for (const auto &c : cases) {
    // The side left is 10 * (1 - percentage / 100): 10 gives 9 and the area 81. The cases after
    // 100 need the starting corners to have been kept, as a face collapsed to a point could not be
    // scaled back.
    small3dFaceProceed(c.percentage);
    EXPECT_NEAR(faceArea(mesh, inset), c.area, 1e-3) << c.percentage;
  }
  smallFaceFree();
  // Were the inset still pending, this would bring the area from 100 down to 25.
  small3dFaceProceed(50);  // nothing pending: nothing moves
  EXPECT_NEAR(faceArea(mesh, inset), 100, 1e-3);
}

TEST_F(FaceToolTest, FlippingTurnsOnlyTheSelectedFaces) {
  editObj3dDef *obj = cube({1});
  invert3dFaceCallback();
  EXPECT_NEAR(obj->mesh.faces[1].normal.local.z, -1, 1e-6);
  // The corner order is reversed, from 4, 5, 7, 6, which is what turns the normal from +z to -z.
  EXPECT_EQ(cornersOf(&obj->mesh, 1), (std::vector<int>{6, 7, 5, 4}));
  // The bottom face pointed to -z from the start, so this shows that an unselected face is left
  // alone.
  EXPECT_NEAR(obj->mesh.faces[0].normal.local.z, -1, 1e-6);
  EXPECT_STREQ(lastUndo().label, "Faces invert");
  EXPECT_EQ(edit3d.action, actionFaceSelect);
}

TEST_F(FaceToolTest, TheFacesVerticesBecomeTheSelectionOnce) {
  editObj3dDef *obj = cube({1, 5});
  vertex3dFaceCallback();
  std::vector<int> vertices;
  for (listDef *n = edit3d.selection; n; n = n->next) {
    EXPECT_EQ(((selected3dDef *)n->element)->obj, obj);
    vertices.push_back(((selected3dDef *)n->element)->index);
  }
  std::sort(vertices.begin(), vertices.end());
  // The top has 4, 5, 6, 7 and the +x face 1, 3, 5, 7. The shared 5 and 7 are listed once, which
  // makes six; sorting takes the list order out of the comparison.
  EXPECT_EQ(vertices, (std::vector<int>{1, 3, 4, 5, 6, 7}));
  EXPECT_EQ(edit3d.selectKind, selKindVertex);
  EXPECT_EQ(edit3d.action, actionVertexMove);
}

TEST_F(FaceToolTest, OkClosesTheMeshWithTheVerticesInPickingOrder) {
  REQUIRE_TOOL("admesh", "admesh");
  obj3dDef *mesh = cubeAt(10, 0, 0, 0);
  // The corners are read before the face is removed; in this order they give an outward face
  // again.
  const std::vector<int> top = cornersOf(mesh, 1);
  rm3dFace(mesh, 1);
  editObj3dDef *obj = addObject(mesh, "Box");
  const struct {
    std::vector<int> picks;  // oldest first
    int faces;
  } cases[] = {
      {{top[0], top[1]}, 5},          // too few: as Cancel
      {{top[0], top[1], top[0]}, 5},  // a vertex twice: as Cancel
      {top, 6},
  };
  for (const auto &c : cases) {
    edit3dEmptySelection(&edit3d);
    edit3d.selectKind = selKindVertex;
    for (int v : c.picks) {
      selected3dDef *entry = newSelected3d(obj);
      entry->index = v;
      // The latest pick ends up at the head, so the tool has to read the list from its end to get
      // the picking order.
      addElem(&edit3d.selection, entry);
    }
    edit3d.action = actionFaceNew;
    EXPECT_EQ(faceNewOkCallback(), 1);
    EXPECT_EQ(obj->mesh.nbFaces, c.faces);
    ASSERT_EQ(nbElem(edit3d.selection), 1);
    const selected3dDef *entry = (selected3dDef *)edit3d.selection->element;
    // The new face is appended at index 5, while a cancelled one selects face 0. The address is
    // taken after the call, so an entry left in a replaced face array would fail.
    EXPECT_EQ(entry->face, &obj->mesh.faces[c.faces == 6 ? 5 : 0]);
    EXPECT_EQ(edit3d.selectKind, selKindFace);
    EXPECT_EQ(edit3d.action, actionFaceSelect);
  }
  EXPECT_EQ(cornersOf(&obj->mesh, 5), top);
  expectClosedOutwards(&obj->mesh);
  EXPECT_STREQ(lastUndo().label, "Face new");
}

TEST_F(FaceToolTest, AnAxisPlaneCompletesThePendingOperation) {
  const struct {
    int (*callback)(void);
    const char *log;
    vector3d normal;
    int pending, action;
  } cases[] = {
      {selFaceXYPlaneCallback, "plane sel : select xy plane", {0, 0, 1}, actionVertexParallelPick, actionVertexMoveParallel},
      {selFaceXZPlaneCallback, "plane sel : select xz plane", {0, 1, 0}, actionVertexNormalPick, actionVertexMoveNormal},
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
    // A leftover distance, to show that it is reset: the axis planes pass through the origin.
    edit3d.pickedPlaneDistance = 7;
    c.callback();
    expectSameVectors({edit3d.pickedPlaneNormal.local}, {c.normal});
    EXPECT_EQ(edit3d.pickedPlaneDistance, 0);
    ASSERT_EQ(nbElem(edit3d.selection), 1);
    // The same entry comes back, not a copy, and savedSelection is emptied, so one list alone owns
    // it.
    EXPECT_EQ(edit3d.selection->element, kept);
    EXPECT_EQ(edit3d.savedSelection, nullptr);
    EXPECT_EQ(edit3d.selectKind, selKindVertex);
    EXPECT_EQ(edit3d.action, c.action);
    EXPECT_EQ(edit3d.pendingAction, 0);
    // The capture spans all the cases, so this relies on lines() handing over what was logged and
    // starting afresh.
    EXPECT_EQ(log.lines(), std::vector<std::string>{c.log});
  }
}

TEST_F(FaceToolTest, TheXyPlaneCutsTheKeptObjectsAndUndoGivesThemAllBack) {
  REQUIRE_TOOL("admesh", "admesh");
  editObj3dDef *a = addObject(cubeAt(10, -5, -5, -5), "A");
  editObj3dDef *b = addObject(cubeAt(10, 20, -5, -5), "B");
  const auto beforeA = meshShapeOf(&a->mesh), beforeB = meshShapeOf(&b->mesh);
  // picking began: both objects kept aside, a face entry of the first current
  selectObjects({a, b});
  edit3d.savedSelection = edit3d.selection;
  // The list is moved, not shared: without this the face entry would be added in front of the kept
  // objects.
  edit3d.selection = NULL;
  addElem(&edit3d.selection, newSelected3d(a));
  edit3d.selectKind = selKindFace;
  edit3d.pendingAction = actionPlaneCut;
  edit3d.action = actionPlanePickFace;
  selFaceXYPlaneCallback();
  for (editObj3dDef *obj : {a, b}) {
    vector3d low, high;
    obj3dExtent(&obj->mesh, &low, &high);
    // Both cubes reach from z = -5 to 5, so the cut at z = 0 leaves the upper half of each, closed
    // again at the cut.
    EXPECT_NEAR(low.z, 0, 1e-4);
    EXPECT_NEAR(high.z, 5, 1e-4);
    expectClosedOutwards(&obj->mesh);
  }
  EXPECT_EQ(nbElem(edit3d.selection), 2);
  EXPECT_EQ(edit3d.selectKind, selKindObject);
  EXPECT_EQ(edit3d.action, actionObjSelect);
  EXPECT_STREQ(lastUndo().label, "Cut Object with a plane");
  edit3dUndo(1);
  std::vector<std::vector<std::vector<float>>> shapes;
  for (editObj3dDef *obj : sceneObjects()) shapes.push_back(meshShapeOf(&obj->mesh));
  // One undo step covers both objects; the scene lists the newest first, hence B before A.
  EXPECT_EQ(shapes, (std::vector<std::vector<std::vector<float>>>{beforeB, beforeA}));
}

TEST_F(FaceToolTest, OkTakesThePickedFaceOrThreeVerticesAndWarnsBelowThree) {
  // Static, because the hook takes a plain function and its lambda cannot capture; it is cleared
  // since it outlives the test.
  static std::vector<std::string> warnings;
  warnings.clear();
  edit3dHooks.displayWarningMsg = [](const char *title, const char *text, const char *, const char *,
                                     const char *) {
    warnings.push_back(std::string(title) + ": " + text);
    return 0;
  };
  LogCapture log;
  editObj3dDef *obj = cube({1});
  auto startPick = [&](int action, const std::vector<int> &vertices) {
    addElem(&edit3d.savedSelection, newSelected3d(obj));
    // With no vertices given, the face already selected stays as the pick.
    if (!vertices.empty()) edit3dEmptySelection(&edit3d);
    for (auto v = vertices.rbegin(); v != vertices.rend(); ++v) {
      selected3dDef *entry = newSelected3d(obj);
      entry->index = *v;
      addElem(&edit3d.selection, entry);
    }
    edit3d.pendingAction = actionVertexParallelPick;
    edit3d.action = action;
  };
  startPick(actionPlanePickFace, {});
  selFaceOkCallback();
  expectSameVectors({edit3d.pickedPlaneNormal.local}, {{0, 0, 1}});
  EXPECT_NEAR(edit3d.pickedPlaneDistance, 10, 1e-5);
  EXPECT_EQ(edit3d.action, actionVertexMoveParallel);
  // the three latest picks, latest first: A = 1, B = 3, C = 7
  startPick(actionPlanePick3Vtx, {1, 3, 7});
  selFaceOkCallback();
  expectSameVectors({edit3d.pickedPlaneNormal.local}, {{-1, 0, 0}});
  // Vertices 1, 3 and 7 lie on x = 10. The normal from this picking order points to -x, so the
  // distance along it is -1 * 10 = -10.
  EXPECT_NEAR(edit3d.pickedPlaneDistance, -10, 1e-5);
  EXPECT_EQ(edit3d.action, actionVertexMoveParallel);
  startPick(actionPlanePick3Vtx, {1, 3});
  selFaceOkCallback();
  // After the warning the picking goes on with its pending operation intact, and no log line is
  // written.
  EXPECT_EQ(edit3d.action, actionPlanePick3Vtx);
  EXPECT_EQ(edit3d.pendingAction, actionVertexParallelPick);
  EXPECT_EQ(warnings, std::vector<std::string>{"Error: You must select 3 vertices to define a plane"});
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"plane sel : select face 1 plane",
                                                   "plane select : proceed, ref vertices :  (1, 3, 7)"}));
  // The refused Ok left the kept entry in savedSelection, so the test frees it.
  freeListAndElems(&edit3d.savedSelection, freeSelectedElem);
}

TEST_F(FaceToolTest, CancelGivesBackTheKeptSelectionAndTheToolOfThePendingOperation) {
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
    // Set to faces on each pass, so the object and vertex kinds expected below can only come from
    // the pending operation.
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
}
