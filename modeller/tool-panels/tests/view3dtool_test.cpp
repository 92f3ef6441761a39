// The views' object, camera and light popup callbacks: mirrors and turns of
// the selected objects about the selection's centre (judged against Eigen
// in double), the pivot tool, deleting cameras and lights (the scene keeps
// one of each), aiming a camera at the origin, and the filled table the
// views call.
#include <gtest/gtest.h>

#include <Eigen/Geometry>

#include "3dedcalls.h"
#include "3dmdedge.h"
#include "3dmdface.h"
#include "3dmdplan.h"
#include "action3d.h"
#include "logcapture.h"
#include "mainapp.h"
#include "meshtest.h"
#include "objops.h"
#include "scenetest.h"
#include "undo3d.h"
#include "view3dtool.h"

// The tools link the views and so the port layer, whose logic entry is the
// program's; these tests never start the port.
int mainApp(int, char **) { return 0; }

// Scenes are built with the fixture's helpers, the callbacks are called directly, and the results
// are read back from the global edit3d, the recorded calls and the captured log. The geometry test
// works out where the vertices must land before it runs a callback, because the callback moves
// them in place. The deletion test renews the selection between steps, since an entry holds a
// plain pointer to its camera or light. The table test replaces the global callback table and puts
// it back at its end.
class ViewToolTest : public SceneTest {
 protected:
  // The newest record sits at undoFirst + undoCount - 1, wrapped at UNDO_LEVELS: first 3 and count
  // 2 give slot 4. At least one step must have been recorded.
  static const edit3dUndoDef &lastUndo() {
    return edit3d.undoRing[(edit3d.undoFirst + edit3d.undoCount - 1) % UNDO_LEVELS];
  }
};

// Widens to double, so the reference points come from Eigen's own arithmetic and not from the
// program's vector code.
static Eigen::Vector3d toEigen(const vector3d &v) { return {v.x, v.y, v.z}; }

TEST_F(ViewToolTest, MirrorsAndTurnsMoveTheSelectedObjectsAboutTheirCentre) {
  const double turn = 45 * M_PI / 180;
  // Each matrix acts on the offset from the centre. For the yz mirror with the centre at x = 7, a
  // vertex at x = 1 goes to -(1 - 7) + 7 = 13.
  const struct {
    int (*callback)(void);
    const char *log, *undo;
    Eigen::Matrix3d linear;  // about the centre
  } cases[] = {
      {yzSymetry3dObjCallback, "tools: yz symetry", "yz symmetry", Eigen::Vector3d(-1, 1, 1).asDiagonal()},
      {xzSymetry3dObjCallback, "tools: xz symetry", "xz symmetry", Eigen::Vector3d(1, -1, 1).asDiagonal()},
      {xySymetry3dObjCallback, "tools: xy symetry", "xy symmetry", Eigen::Vector3d(1, 1, -1).asDiagonal()},
      {yzRotation3dObjCallback, "tools: 45 deg x rotation", "x rotation",
       Eigen::AngleAxisd(turn, Eigen::Vector3d::UnitX()).toRotationMatrix()},
      {xzRotation3dObjCallback, "tools: 45 deg y rotation", "y rotation",
       Eigen::AngleAxisd(turn, Eigen::Vector3d::UnitY()).toRotationMatrix()},
      {xyRotation3dObjCallback, "tools: 45 deg z rotation", "z rotation",
       Eigen::AngleAxisd(turn, Eigen::Vector3d::UnitZ()).toRotationMatrix()},
  };
  // One capture serves all passes: each pass expects exactly its own line and the check without a
  // selection expects none, so lines() has to return just what came since it was last read.
  LogCapture log;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.undo);
    // one object: about its pivot; two: about their barycentre, each once
    // although a face selection names the first twice
    for (int objects = 1; objects <= 2; objects++) {
      // Starting from an empty scene keeps vertices moved by the previous pass out of this one.
      edit3dFreeScene(&edit3d);
      editObj3dDef *a = addObject(cubeAt(2, 1, 2, 3), "A");
      a->pivot.local = {7, -1, 2};
      std::vector<editObj3dDef *> chosen = {a};
      if (objects == 2) chosen.push_back(addObject(cubeAt(4, -9, 0, 1), "B"));
      selectObjects(chosen);
      // A callback that worked per entry would mirror A twice, back to where it was, or turn it by
      // 90 degrees instead of 45.
      if (objects == 2) addElem(&edit3d.selection, newSelected3d(a));
      // Taken before the callback, while the vertices are unmoved. With two objects the program's
      // own barycentre is used, so that pass judges the movement and not the centre.
      vector3d centre;
      if (objects == 1)
        centre = a->pivot.local;
      else
        computeBarycenter(&centre);
      std::vector<std::vector<Eigen::Vector3d>> expected;
      for (editObj3dDef *o : chosen) {
        expected.emplace_back();
        for (int i = 0; i < o->mesh.nbPoints; i++)
          expected.back().push_back(c.linear * (toEigen(o->mesh.points[i].local) - toEigen(centre)) + toEigen(centre));
      }
      // Cleared so that the last recorded call checked below comes from this callback.
      calls().clear();
      EXPECT_EQ(c.callback(), 1);
      // The tolerance covers the rounding of the stored coordinates against the double reference.
      for (size_t k = 0; k < chosen.size(); k++)
        for (int i = 0; i < chosen[k]->mesh.nbPoints; i++)
          EXPECT_LT((toEigen(chosen[k]->mesh.points[i].local) - expected[k][(size_t)i]).norm(), 1e-4)
              << "object " << k << " vertex " << i;
      EXPECT_STREQ(lastUndo().label, c.undo);
      EXPECT_EQ(edit3d.action, actionToolSelect);
      EXPECT_EQ(calls().back(), "changeAction");
      EXPECT_EQ(log.lines(), std::vector<std::string>{c.log});
    }
    // without a selection: only the tool changes
    edit3dEmptySelection(&edit3d);
    // Set to another action first, so that the switch to the select tool is visible.
    edit3d.action = actionObjSelect;
    c.callback();
    EXPECT_EQ(edit3d.action, actionToolSelect);
    EXPECT_TRUE(log.lines().empty());
  }
}

TEST_F(ViewToolTest, ThePivotToolKeepsOnlyTheFirstEntry) {
  editObj3dDef *a = addObject(cubeAt(1, 0, 0, 0), "A"), *b = addObject(cubeAt(1, 3, 0, 0), "B");
  // B is selected first although A was added first, so the entry kept must follow the selection's
  // order and not the scene's.
  selectObjects({b, a});
  pivot3dObjCallback();
  ASSERT_EQ(nbElem(edit3d.selection), 1);
  EXPECT_EQ(((selected3dDef *)edit3d.selection->element)->obj, b);
  EXPECT_EQ(edit3d.action, actionObjPivot);
  edit3dEmptySelection(&edit3d);
  edit3d.action = actionObjSelect;
  // With nothing selected the pivot tool leaves the action alone, unlike the mirrors and turns.
  pivot3dObjCallback();
  EXPECT_EQ(edit3d.action, actionObjSelect);
}

TEST_F(ViewToolTest, TheLastCameraAndTheLastLightStay) {
  LogCapture log;
  for (int i = 0; i < 2; i++) {
    modelerCameraDef *camera = newModelerCamera();
    camera->target.local = {1, 2, 3};
    addElem(&edit3d.cameras, camera);
    modelerLightDef *light = newModelerLight();
    // The x coordinate tells the two lights apart: the log line with (0, 5, -2) proves that the
    // first one was deleted.
    light->lightDef.position.local = {float(i), 5, -2};
    addElem(&edit3d.lights, light);
  }
  // Replaces the selection with one entry per record, in list order. The entries carry no object,
  // just the camera or the light that selectKind announces.
  auto selectAll = [](listDef *records, bool cameras) {
    edit3dEmptySelection(&edit3d);
    edit3d.selectKind = cameras ? selKindCamera : selKindLight;
    for (listDef *n = records; n; n = n->next) {
      selected3dDef *entry = newSelected3d(NULL);
      if (cameras)
        entry->camera = (modelerCameraDef *)n->element;
      else
        entry->light = (modelerLightDef *)n->element;
      addElem(&edit3d.selection, entry);
    }
  };
  // a camera aimed at the origin
  selectAll(edit3d.cameras, true);
  modelerCameraDef *aimed = ((selected3dDef *)edit3d.selection->element)->camera;
  cameraToCenterCallback();
  EXPECT_EQ(toEigen(aimed->target.local), Eigen::Vector3d::Zero());
  EXPECT_EQ(edit3d.action, actionCameraMove);
  // the first selected camera goes, then the last one stays
  for (int expected : {1, 1}) {
    selectAll(edit3d.cameras, true);
    delCameraCallback();
    EXPECT_EQ(nbElem(edit3d.cameras), expected);
    EXPECT_EQ(edit3d.action, actionCameraSelect);
  }
  EXPECT_NE(edit3d.selection, nullptr);  // nothing deleted: the selection stays
  // both lights selected: one goes
  selectAll(edit3d.lights, false);
  del3dLightCallback();
  EXPECT_EQ(nbElem(edit3d.lights), 1);
  EXPECT_EQ(edit3d.selection, nullptr);
  EXPECT_EQ(edit3d.action, actionLightSelect);
  // Exactly two lines: neither the camera deletion nor the refused one logs anything.
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"camera : to center", "light: delete light at :  (0, 5, -2)"}));
}

TEST_F(ViewToolTest, TheViewsTableNamesEveryToolAndKeepsTheDialogs) {
  // The checks below are EXPECT and not ASSERT, so a failure still reaches the line that restores
  // the table.
  ed3dToolCallsDef saved = ed3dToolCalls;
  // From an empty table, a pointer found afterwards can only have been set by the fill, and a null
  // one was left alone.
  ed3dToolCalls = ed3dToolCallsDef{};
  fillEd3dToolCalls();
  const ed3dToolCallsDef &t = ed3dToolCalls;
  EXPECT_EQ(t.translate3dCallback, nullptr);
  EXPECT_EQ(t.rotate3dCallback, nullptr);
  EXPECT_EQ(t.scale3dCallback, nullptr);
  // These entries share one signature and can be checked in a loop; the ones with other signatures
  // are compared one by one below.
  int (*const tools[])(void) = {
      t.pivot3dObjCallback,      t.xySymetry3dObjCallback,  t.xzSymetry3dObjCallback,  t.yzSymetry3dObjCallback,
      t.xyRotation3dObjCallback, t.xzRotation3dObjCallback, t.yzRotation3dObjCallback, t.delCameraCallback,
      t.cameraToCenterCallback,  t.del3dLightCallback,      t.selFaceXYPlaneCallback,  t.selFaceXZPlaneCallback,
      t.selFaceYZPlaneCallback,  t.selFaceCancelCallback,   t.extrude3dFaceCallback,   t.rotate3dFaceCallback,
      t.scale3dFaceCallback,     t.midPoint3dFaceCallback,  t.small3dFaceCallback,     t.invert3dFaceCallback,
      t.vertex3dFaceCallback,    t.faceNewOkCallback,       t.faceNewCancelCallback};
  for (auto tool : tools) EXPECT_NE(tool, nullptr);
  EXPECT_EQ(t.small3dFaceProceed, small3dFaceScale);
  EXPECT_EQ(t.smallFaceGetPercentage, smallFaceGetPercentage);
  EXPECT_EQ(t.smallFaceSetPercentage, smallFaceSetPercentage);
  EXPECT_EQ(t.bevelEdgeShowPercentage, bevelEdgeShowPercentage);
  EXPECT_EQ(t.scaleFaceShowFactor, scaleFaceShowFactor);
  ed3dToolCalls = saved;
}
