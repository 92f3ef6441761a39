// The object tools the menus call: each primitive with its default size,
// name, log line and undoable step; deleting objects (also from a face
// selection) and undoing the deletion.
#include <gtest/gtest.h>

#include <algorithm>

#include "action3d.h"
#include "logcapture.h"
#include "obj3dtool.h"
#include "objops.h"
#include "scenetest.h"

// Calls the menu callbacks directly with a null argument and then reads what they left in the
// shared edit3d: the object list, the selection, the current action and the undo ring. Calls to
// the surroundings are recorded in calls(), and LogCapture hands out the lines logged since it was
// last read. Edits inside a test build on each other, so the numbers in object names and the undo
// counts depend on the order of the callbacks.
class ObjToolTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    edit3d.splineRes = 8;
  }
};

struct PrimitiveCase {
  grCallbackFn callback;
  const char *name;
  const char *log;
  const char *undo;
  vector3d halfSize; /* maximum corner minus centre */
};

TEST_F(ObjToolTest, EachPrimitiveIsAddedSelectedLoggedAndUndoable) {
  const PrimitiveCase cases[] = {
      {addCubeCallback, "Box 000", "object: add cube", "Add cube", {5, 5, 5}},
      {addCylinderCallback, "Cylinder 001", "object: add cylinder", "Add cylinder", {10, 10, 5}},
      {addSphereCallback, "Sphere 002", "object: add sphere", "Add sphere", {10, 10, 10}},
      {addConeCallback, "Cone 003", "object: add cone", "Add cone", {10, 10, 5}},
  };
  LogCapture log;
  for (const PrimitiveCase &c : cases) {
    SCOPED_TRACE(c.name);
    // Both fields start from values the callback must change, so the later checks cannot pass on
    // leftovers from the row before.
    edit3d.action = actionFaceSelect;
    edit3d.editExisting = 1;
    calls().clear();
    EXPECT_EQ(c.callback(nullptr), 1);
    editObj3dDef *obj = sceneObjects().front();
    EXPECT_STREQ(obj->csg3d.name, c.name);
    ASSERT_EQ(nbElem(edit3d.selection), 1);
    EXPECT_EQ(((selected3dDef *)edit3d.selection->element)->obj, obj);
    EXPECT_EQ(edit3d.action, actionObjSelect);
    EXPECT_EQ(edit3d.editExisting, 0);
    EXPECT_EQ(calls(), (std::vector<std::string>{"update", "changeAction"}));
    EXPECT_EQ(log.lines(), std::vector<std::string>{c.log});
    const vector3d &mx = obj->max.local, &c0 = obj->center.local;
    const vector3d half = {mx.x - c0.x, mx.y - c0.y, mx.z - c0.z};
    EXPECT_NEAR(half.x, c.halfSize.x, 1e-3);
    EXPECT_NEAR(half.y, c.halfSize.y, 1e-3);
    EXPECT_NEAR(half.z, c.halfSize.z, 1e-3);
    // The newest step lies undoCount - 1 places after the oldest, wrapped at UNDO_LEVELS: with
    // undoFirst 0 and the third primitive just added, that is index 2.
    const edit3dUndoDef &step = edit3d.undoRing[(edit3d.undoFirst + edit3d.undoCount - 1) % UNDO_LEVELS];
    EXPECT_EQ(step.kind, UNDO_ADDED);
    EXPECT_STREQ(step.label, c.undo);
  }
  // Undoing the four steps takes the four objects out again.
  edit3dUndo(4);
  EXPECT_TRUE(sceneObjects().empty());
}

TEST_F(ObjToolTest, DeleteRemovesTheSelectedObjectsAndUndoBringsThemBack) {
  LogCapture log;
  addCubeCallback(nullptr);
  addSphereCallback(nullptr);
  addConeCallback(nullptr);
  std::vector<editObj3dDef *> objs = sceneObjects();  // cone, sphere, box
  selectObjects({objs[0], objs[2]});
  // Reading the log drops the three "add" lines, so only the deletion is compared below.
  log.lines();
  EXPECT_EQ(del3dObjCallback(nullptr), 1);
  EXPECT_EQ(objectNames(), std::vector<std::string>{"Sphere 001"});
  EXPECT_EQ(edit3d.selection, nullptr);
  EXPECT_EQ(edit3d.action, actionObjSelect);
  EXPECT_EQ(log.lines(), std::vector<std::string>{"object: delete 2 objects"});
  edit3dUndo(1);
  std::vector<std::string> names = objectNames();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Box 000", "Cone 002", "Sphere 001"}));
}

TEST_F(ObjToolTest, DeleteWithFacesSelectedRemovesTheirObjectOnceAndUndoRestoresOnlyIt) {
  addCubeCallback(nullptr);
  addSphereCallback(nullptr);
  editObj3dDef *box = sceneObjects().back();
  edit3dEmptySelection(&edit3d);
  edit3d.selectKind = selKindFace;
  // Three selection entries point to one box, so the deletion must recognise the same object
  // behind different faces.
  for (int f = 0; f < 3; f++) {
    selected3dDef *entry = newSelected3d(box);
    entry->face = &box->mesh.faces[f];
    addElem(&edit3d.selection, entry);
  }
  del3dObjCallback(nullptr);
  EXPECT_EQ(objectNames(), std::vector<std::string>{"Sphere 001"});
  edit3dUndo(1);
  // The sphere plus one box; a box recorded once per face would come back three times and give 4.
  EXPECT_EQ(nbElem(edit3d.objects), 2);
}
