// The plan and Bezier patch toolboxes: the display mode's cycle, new cube
// and single patches (sizes asked, old selection gone, surface and net made
// at once), continuity at the selected control points, OK making a scene
// object that undo takes back, cancel freeing everything, and the plan's
// OK, cancel and spacer.
#include <string>
#include <vector>

#include "3dmdpatc.h"
#include "3dpatch.h"
#include "objtooltest.h"

// Calls the patch and plan toolbox callbacks directly and checks what they leave in the global
// edit3d. Dialog replies are queued in texts() and answers() before a callback runs, because each
// dialog takes the front one. Adding a patch fills edit3d.patch, its tessellated surface patchObj
// and its control net patchNetObj together; OK turns the surface into a scene object and cancel
// drops all three. The empty mainApp just satisfies the linker.
int mainApp(int, char **) { return 0; }

class PatchToolTest : public ObjToolTest {
 protected:
  // Several tests end with a patch still in edit3d, so cancel runs before the base fixture goes.
  // It also runs after OK or an earlier cancel, and so has to accept having no patch.
  void TearDown() override {
    bezierPatchCancelCallback();
    ObjToolTest::TearDown();
  }
  // Selects control points by index, as the views' patch tool does.
  static void selectPoints(const std::vector<int> &indexes) {
    edit3dEmptySelection(&edit3d);
    edit3d.selectKind = selKindPatchPoint;
    for (int i : indexes) {
      // The entry names no object: a control point belongs to the patch being edited, and its
      // index alone identifies it.
      selected3dDef *entry = newSelected3d(NULL);
      entry->index = i;
      addElem(&edit3d.selection, entry);
    }
  }
};

// The cycle is 1, 2, 3 and back to 1. A mode outside it enters at 1: both 0 and 7 give 1, not 8
// for the latter.
TEST_F(PatchToolTest, TheViewEntryCyclesTheDisplayModes) {
  struct {
    int from;
    std::vector<int> then;
  } cases[] = {{3, {1, 2, 3}}, {1, {2, 3, 1}}, {0, {1, 2}}, {7, {1}}};
  for (const auto &c : cases) {
    edit3d.patchViewMode = c.from;
    for (int mode : c.then) {
      bezierPatchViewCallback();
      EXPECT_EQ(edit3d.patchViewMode, mode) << "from " << c.from;
      EXPECT_EQ(edit3d.action, actionPatchSelect);
    }
  }
}

// A cube's 56 points are 8 corners, 2 inner points on each of 12 sides (24) and 4 inside each of 6
// faces (24); a single patch has 4 x 4 = 16. The text "none" reads as size 0, which still builds
// the full cube net, shrunk to one spot.
TEST_F(PatchToolTest, ANewPatchReplacesTheOldWithItsSurfaceAndNetAndNoSelection) {
  struct {
    int (*callback)(void);
    const char *asked;
    const char *size;
    int points, patches;
    float extent;
    float middleZ;  // the single patch lies flat, half its size over the origin
  } cases[] = {
      {bezierPatchAddCubeCallback, "Patch Cube: Cube size [10.0]", "4", 56, 6, 4, 0},
      {bezierPatchAddSingleCallback, "Patch size: Size [10.0]", "6", 16, 1, 6, 3},
      {bezierPatchAddCubeCallback, "Patch Cube: Cube size [10.0]", "none", 56, 6, 0, 0},
  };
  // a patch is tessellated at the steps set, 8 when none is
  for (int steps : {0, 1, 5}) {
    // The three passes give 64, 1 and 25 faces, each new patch replacing the one before.
    edit3d.patchSteps = steps;
    texts().push_back("10");
    calls().clear();
    bezierPatchAddSingleCallback();
    EXPECT_EQ(edit3d.patchObj->nbFaces, (steps ? steps : 8) * (steps ? steps : 8)) << steps;
    EXPECT_EQ(calls(), (std::vector<std::string>{"update", "changeAction"}));
  }
  // The loop above leaves 5 steps; the face counts below rely on 4, so a cube has 6 x 4 x 4 = 96.
  edit3d.patchSteps = 4;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.asked);
    // Index 60 lies past even a cube's 56 points, so the old selection has to go without being
    // looked up in the patch.
    selectPoints({3, 60});
    asked().clear();
    texts().push_back(c.size);
    EXPECT_EQ(c.callback(), 1);
    EXPECT_EQ(asked(), std::vector<std::string>{c.asked});
    ASSERT_NE(edit3d.patch, nullptr);
    EXPECT_EQ(edit3d.patch->nbPoints, c.points);
    EXPECT_EQ(edit3d.patch->nbPatches, c.patches);
    EXPECT_EQ(edit3d.selection, nullptr);
    ASSERT_NE(edit3d.patchObj, nullptr);
    ASSERT_NE(edit3d.patchNetObj, nullptr);
    EXPECT_EQ(edit3d.patchObj->nbFaces, c.patches * 4 * 4);
    EXPECT_EQ(edit3d.patchNetObj->nbPoints, c.points);
    vector3d lo, hi;
    obj3dExtent(edit3d.patchNetObj, &lo, &hi);
    EXPECT_NEAR(hi.x - lo.x, c.extent, 1e-4);
    EXPECT_NEAR(hi.x + lo.x, 0, 1e-4);  // about the origin across
    EXPECT_NEAR(hi.y + lo.y, 0, 1e-4);
    EXPECT_NEAR((hi.z + lo.z) / 2, c.middleZ, 1e-4);
    EXPECT_EQ(edit3d.action, actionPatchSelect);
  }
}

TEST_F(PatchToolTest, ContinuityIsAskedOnlyWithASelectionAndSetAtItsPoints) {
  texts().push_back("10");
  bezierPatchAddCubeCallback();
  // A different tool is set first, so that a callback changing the tool without a selection would
  // show.
  edit3d.action = actionPatchMove;
  EXPECT_EQ(bezierPatchContinuityCallback(), 1);
  EXPECT_TRUE(warnings().empty());
  EXPECT_EQ(edit3d.action, actionPatchMove);
  // a point on a side shared by two patches of the cube
  int point = -1;
  const patchLinkDef *link = nullptr;
  // The search stops at the first link between two different patches; a link joining a patch to
  // itself is passed over.
  for (int l = 0; l < edit3d.patch->nbLinks && point < 0; l++)
    if (edit3d.patch->links[l].patch1 != edit3d.patch->links[l].patch2) {
      link = &edit3d.patch->links[l];
      point = link->edgePoints[1];
    }
  ASSERT_GE(point, 0);
  // 9999 names no control point and must not disturb the setting at the valid one.
  selectPoints({point, 9999});
  answers().push_back(3);
  calls().clear();
  bezierPatchContinuityCallback();
  EXPECT_EQ(calls(), (std::vector<std::string>{"update", "changeAction"}));
  EXPECT_EQ(warnings(), std::vector<std::string>{"Patch continuity: Choose the continuity :"});
  // Answers count from 1 and continuities from 0, so the third button stores 2. The link is read
  // through the pointer found earlier, which relies on the callback changing links in place.
  EXPECT_EQ(link->continuity, 2);
  EXPECT_EQ(edit3d.action, actionPatchSelect);
}

TEST_F(PatchToolTest, OkMakesTheSurfaceASceneObjectThatUndoTakesBack) {
  edit3d.patchSteps = 3;
  texts().push_back("10");
  bezierPatchAddCubeCallback();
  bezierPatchOkCallback();
  EXPECT_EQ(edit3d.patch, nullptr);
  EXPECT_EQ(edit3d.patchObj, nullptr);
  EXPECT_EQ(edit3d.patchNetObj, nullptr);
  ASSERT_EQ(sceneObjects().size(), 1u);
  editObj3dDef *obj = sceneObjects()[0];
  EXPECT_EQ(obj->csg3d.id, CSG_MESH);
  // Three steps give 9 faces on each of the 6 patches, 54 in all.
  EXPECT_EQ(obj->mesh.nbFaces, 6 * 3 * 3);
  EXPECT_EQ(edgeProblems(&obj->mesh), "");
  ASSERT_EQ(nbElem(edit3d.selection), 1);
  EXPECT_EQ(((selected3dDef *)edit3d.selection->element)->obj, obj);
  EXPECT_EQ(edit3d.action, actionObjSelect);
  EXPECT_EQ(undoLabels(), std::vector<std::string>{"Add patch"});
  edit3dUndo(1);
  EXPECT_TRUE(sceneObjects().empty());
  // without a patch only the editing ends
  edit3d.action = actionPatchSelect;
  // The undo brought no patch back, so a second OK must add nothing to the scene.
  bezierPatchOkCallback();
  EXPECT_TRUE(sceneObjects().empty());
  EXPECT_EQ(edit3d.action, actionObjSelect);
}

TEST_F(PatchToolTest, CancelFreesThePatchAndThePlanEntriesLeaveThePlan) {
  texts().push_back("10");
  bezierPatchAddCubeCallback();
  selectPoints({3});
  bezierPatchCancelCallback();
  EXPECT_EQ(edit3d.selection, nullptr);  // its control points are gone
  EXPECT_EQ(edit3d.patch, nullptr);
  EXPECT_EQ(edit3d.patchObj, nullptr);
  EXPECT_EQ(edit3d.patchNetObj, nullptr);
  EXPECT_EQ(edit3d.action, actionObjSelect);
  // The plan's OK and cancel behave alike: each returns to object selection and announces one
  // change of tool.
  for (int (*entry)(void) : {architecture3dOkCallback, architecture3dCancelCallback}) {
    edit3d.action = actionArchitecture;
    calls().clear();
    entry();
    EXPECT_EQ(edit3d.action, actionObjSelect);
    EXPECT_EQ(calls(), std::vector<std::string>{"changeAction"});
  }
  // The spacer entry just forwards to this hook and leaves the tool alone. The hook is a plain
  // function pointer, so the lambda captures nothing and records through the static calls().
  edit3dHooks.edit3dFirstFunc = [] { calls().push_back("firstFunc"); };
  edit3d.action = actionArchitecture;
  calls().clear();
  architecture3dNullCallback();
  EXPECT_EQ(calls(), std::vector<std::string>{"firstFunc"});
  EXPECT_EQ(edit3d.action, actionArchitecture);
  EXPECT_EQ(patch3dInitTools(), 1);
  EXPECT_EQ(toolTables[toolsBezierPatch].table, bezierPatchFunc);
  EXPECT_EQ(toolTables[toolsArchitecture3d].table, architecture3dFunc);
}
