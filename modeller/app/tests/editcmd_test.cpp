// The Edit commands on the selection: typed transforms and their undo,
// a face selection working on its object once, copy of the first object
// only and paste beside it, delete through the object tool, unhiding
// faces.
#include <gtest/gtest.h>

#include "logcapture.h"
#include "action3d.h"
#include "modcmd.h"
#include "3dmdtobj.h"
#include "scenetest.h"

class EditCommandTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    edit3d.splineRes = 8;
  }
  static vector3d centre(const editObj3dDef *obj) { return obj->center.local; }
};

TEST_F(EditCommandTest, TransformsChangeTheSelectionAndUndoRestoresIt) {
  const struct {
    const char *what;
    std::function<void()> run;
    vector3d centre, half; /* of the box afterwards: centre, half its extent */
    const char *log;
  } cases[] = {
      {"move", [] { modeler3dTranslate(5, 0, 0); }, {5, 0, 0}, {5, 5, 5}, "menu translate : (5, 0, 0)"},
      // "around z" turns the box in the x-y plane
      {"rotate", [] { modeler3dRotate(0, 0, 45); }, {0, 0, 0}, {7.0710678f, 7.0710678f, 5}, "menu rotate : (0, 0, 45)"},
      {"scale", [] { modeler3dScale(2, 1, 0.5f); }, {0, 0, 0}, {10, 5, 2.5f}, "menu scale : (2, 1, 0.5)"},
  };
  LogCapture log;
  addCubeCallback(nullptr);
  editObj3dDef *box = sceneObjects()[0];
  const vector3d start = centre(box);
  log.lines();
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    calls().clear();
    c.run();
    editObj3dDef *now = sceneObjects()[0];
    EXPECT_NEAR(centre(now).x, c.centre.x, 1e-4);
    vector3d lo, hi;
    obj3dExtent(&now->mesh, &lo, &hi);
    EXPECT_NEAR((hi.x - lo.x) / 2, c.half.x, 1e-4);
    EXPECT_NEAR((hi.y - lo.y) / 2, c.half.y, 1e-4);
    EXPECT_NEAR((hi.z - lo.z) / 2, c.half.z, 1e-4);
    EXPECT_EQ(log.lines(), std::vector<std::string>{c.log});
    EXPECT_EQ(calls(), std::vector<std::string>{"update"});
    edit3dUndo(1);
    log.lines();
    EXPECT_NEAR(centre(sceneObjects()[0]).x, start.x, 1e-5);
    obj3dExtent(&sceneObjects()[0]->mesh, &lo, &hi);
    EXPECT_NEAR(hi.x, 5, 1e-5);
  }
}

TEST_F(EditCommandTest, WithFacesSelectedMoveMovesTheirObjectOnce) {
  addCubeCallback(nullptr);
  editObj3dDef *box = sceneObjects()[0];
  edit3dEmptySelection(&edit3d);
  edit3d.selectKind = selKindFace;
  for (int f = 0; f < 3; f++) {
    selected3dDef *entry = newSelected3d(box);
    entry->face = &box->mesh.faces[f];
    addElem(&edit3d.selection, entry);
  }
  modeler3dTranslate(5, 0, 0);
  EXPECT_NEAR(centre(box).x, 5, 1e-4);
}

TEST_F(EditCommandTest, CenterMovesTheSelectionToTheOrigin) {
  addCubeCallback(nullptr);
  modeler3dTranslate(3, -4, 7);
  EXPECT_EQ(center3dCallback(nullptr), 1);
  const vector3d c = centre(sceneObjects()[0]);
  EXPECT_NEAR(c.x, 0, 1e-4);
  EXPECT_NEAR(c.y, 0, 1e-4);
  EXPECT_NEAR(c.z, 0, 1e-4);
}

TEST_F(EditCommandTest, CopyTakesTheFirstObjectAndEachPasteSitsBesideIt) {
  LogCapture log;
  addCubeCallback(nullptr);
  addSphereCallback(nullptr);
  addConeCallback(nullptr);
  std::vector<editObj3dDef *> objs = sceneObjects();  // cone, sphere, box
  selectObjects({objs[2], objs[1], objs[0]});
  log.lines();
  EXPECT_EQ(copy3dCallback(nullptr), 1);
  EXPECT_EQ(log.lines(), std::vector<std::string>{"menu copy of 3 3d objects"});
  ASSERT_NE(edit3d.copyObj, nullptr);
  EXPECT_STREQ(edit3d.copyObj->csg3d.name, "Box 000");
  past3dCallback(nullptr);
  past3dCallback(nullptr);
  std::vector<editObj3dDef *> now = sceneObjects();
  ASSERT_EQ(now.size(), 5u);
  for (int i : {0, 1}) {
    EXPECT_STREQ(now[i]->csg3d.name, "Box 000");
    EXPECT_NEAR(centre(now[i]).x, 5, 1e-4);
    EXPECT_NEAR(centre(now[i]).y, 5, 1e-4);
    EXPECT_NEAR(centre(now[i]).z, 5, 1e-4);
    for (int f = 0; f < now[i]->mesh.nbFaces; f++) {
      rawMaterialDef *m = now[i]->mesh.faces[f].material;
      EXPECT_TRUE(m == nullptr || elemInList(&edit3d.materials, m));
    }
  }
  EXPECT_EQ(((selected3dDef *)edit3d.selection->element)->obj, now[0]);
  EXPECT_EQ(log.lines(), std::vector<std::string>(2, "menu past of 3d object"));
  edit3dUndo(1);
  EXPECT_EQ(nbElem(edit3d.objects), 4);
}

// The clipboard follows the tool family: the last shape tool copies the
// chosen shapes, the first curve tool the 3D curve.
TEST_F(EditCommandTest, CopyTakesShapesOrTheCurveByTheToolInUse) {
  struct Case {
    int action;
    const char *logged;
  };
  const Case cases[] = {{actionShapeSelect, "menu copy of 2d shapes"},
                        {actionShapeOther, "menu copy of 2d shapes"},
                        {actionCurve3dSelect, "menu copy of 3d curve"}};
  for (const Case &c : cases) {
    LogCapture log;
    edit3d.action = c.action;
    EXPECT_EQ(copy3dCallback(nullptr), 1);
    EXPECT_EQ(log.lines(), std::vector<std::string>{c.logged}) << c.action;
  }
}

TEST_F(EditCommandTest, PasteNeedsAnObjectSelectionAndAFilledClipboard) {
  addCubeCallback(nullptr);
  past3dCallback(nullptr);
  EXPECT_EQ(nbElem(edit3d.objects), 1);
  copy3dCallback(nullptr);
  edit3d.selectKind = selKindFace;
  past3dCallback(nullptr);
  EXPECT_EQ(nbElem(edit3d.objects), 1);
}

TEST_F(EditCommandTest, TheEmptyCallbackAnswersOneAndTouchesNothing) {
  addCubeCallback(nullptr);
  calls().clear();
  int undo = edit3d.undoCount;
  EXPECT_EQ(doNothing(nullptr), 1);
  EXPECT_EQ(nbElem(edit3d.objects), 1);
  EXPECT_EQ(nbElem(edit3d.selection), 1);
  EXPECT_EQ(edit3d.undoCount, undo);
  EXPECT_TRUE(calls().empty());
}

TEST_F(EditCommandTest, DeleteGoesThroughTheObjectToolAndCutKeepsACopy) {
  LogCapture log;
  addCubeCallback(nullptr);
  addSphereCallback(nullptr);
  edit3dEmptySelection(&edit3d);
  EXPECT_EQ(del3dCallback(nullptr), 1);
  EXPECT_EQ(nbElem(edit3d.objects), 2);
  selectObjects({sceneObjects()[1]});
  log.lines();
  EXPECT_EQ(cut3dCallback(nullptr), 1);
  EXPECT_EQ(objectNames(), std::vector<std::string>{"Sphere 001"});
  EXPECT_STREQ(edit3d.copyObj->csg3d.name, "Box 000");
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"menu copy of 1 3d objects", "menu del of 1 3d objects",
                                                   "object: delete 1 objects"}));
}

TEST_F(EditCommandTest, ShowAllFacesUnhidesTheSelectedObjectsOnly) {
  addCubeCallback(nullptr);
  addSphereCallback(nullptr);
  std::vector<editObj3dDef *> objs = sceneObjects();
  for (editObj3dDef *o : objs)
    for (int f = 0; f < o->mesh.nbFaces; f++) o->mesh.faces[f].hidden = 1;
  selectObjects({objs[1]});
  showAllFaces3dCallback(nullptr);
  EXPECT_EQ(objs[1]->mesh.faces[0].hidden, 0);
  EXPECT_EQ(objs[0]->mesh.faces[0].hidden, 1);
}

TEST_F(EditCommandTest, RedoChangesNothing) {
  addCubeCallback(nullptr);
  int undo = edit3d.undoCount;
  EXPECT_EQ(redo3dCallback(nullptr), 1);
  EXPECT_EQ(edit3d.undoCount, undo);
  EXPECT_EQ(nbElem(edit3d.objects), 1);
}
