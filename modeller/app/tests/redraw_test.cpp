// The derived meshes of the refresh: a subdivision object is subdivided as
// many times as its level, a mirrored one welded to its reflection, a
// mirrored subdivision object both; each is rebuilt only while what it is
// made from changes, a stale mirror vertex shows the control mesh, and
// hidden objects are left alone.
#include <gtest/gtest.h>

#include "3dtools.h"
#include "action3d.h"
#include "modredraw.h"
#include "morph3d.h"
#include "scenetest.h"
#include "subdiv3d.h"

namespace {

class DerivedMeshTest : public SceneTest {
 protected:
  void TearDown() override {
    modeler3dForgetDerived();
    SceneTest::TearDown();
  }
  // The unit cube with its edges as an object of that kind; mirrored kinds
  // mirror in the plane x = 0 through vertices 0, 2 and 4.
  static editObj3dDef *cube(int kind, int level) {
    obj3dDef *mesh = unitCube();
    initSegObj3d(mesh, nullptr);
    editObj3dDef *obj = addObject(mesh, "cube", kind);
    obj->visible = 1;
    obj->csg3d.intParams[0] = level;
    obj->csg3d.intParams[13] = 0;
    obj->csg3d.intParams[14] = 2;
    obj->csg3d.intParams[15] = 4;
    obj->csg3d.floatParams[15] = 0.001f;
    return obj;
  }
};

}  // namespace

TEST_F(DerivedMeshTest, SubdivisionIsRebuiltOnlyWhenItsCageOrLevelChanges) {
  editObj3dDef *obj = cube(19, 1);
  for (int f = 0; f < obj->mesh.nbFaces; f++) obj->mesh.faces[f].faceWord = 99;
  EXPECT_EQ(modeler3dUpdateDerived(obj), 1);
  ASSERT_NE(obj->derivedMesh, nullptr);
  EXPECT_EQ(obj->derivedMesh->nbFaces, 24);
  // Each face of the cage carries its own index, which the faces made from
  // it keep, so that a pick on the smooth mesh finds its cage face.
  for (int f = 0; f < obj->mesh.nbFaces; f++) EXPECT_EQ(obj->mesh.faces[f].faceWord, (uint32_t)f);
  for (int f = 0; f < obj->derivedMesh->nbFaces; f++) EXPECT_LT(obj->derivedMesh->faces[f].faceWord, 6u) << f;
  obj3dDef *built = obj->derivedMesh;

  struct Change {
    const char *what;
    void (*apply)(editObj3dDef *);
    int rebuilt;
  } changes[] = {
      {"nothing", [](editObj3dDef *) {}, 0},
      {"a vertex moved", [](editObj3dDef *o) { o->mesh.points[7].local.z += 0.5f; }, 1},
      {"nothing again", [](editObj3dDef *) {}, 0},
      {"a vertex weight", [](editObj3dDef *o) { o->mesh.points[3].weight = 200; }, 1},
      {"an edge weight", [](editObj3dDef *o) { o->mesh.segments[0].weight = 255; }, 1},
      {"the level", [](editObj3dDef *o) { o->csg3d.intParams[0] = 2; }, 1},
      {"hidden and moved", [](editObj3dDef *o) { o->visible = 0, o->mesh.points[0].local.x -= 1; }, 0},
  };
  for (const Change &c : changes) {
    c.apply(obj);
    obj3dDef *before = obj->derivedMesh;
    EXPECT_EQ(modeler3dUpdateDerived(obj), c.rebuilt) << c.what;
    if (!c.rebuilt) {
      EXPECT_EQ(obj->derivedMesh, before) << c.what;
    }
  }
  EXPECT_NE(built, nullptr);
  EXPECT_EQ(obj->derivedMesh->nbFaces, 96);  // level 2
}

TEST_F(DerivedMeshTest, MirroredSubdivisionIsTheMirrorSubdividedLevelTimes) {
  editObj3dDef *obj = cube(65, 2);
  modeler3dRedraw();
  ASSERT_NE(obj->derivedMesh, nullptr);

  // The same built by hand: the cube welded to its reflection in x = 0,
  // then subdivided twice.
  obj3dDef *control = unitCube();
  plane3dDef plane = {};
  plane.normal.local = {-1, 0, 0};
  obj3dDef *mirrored = mirorObj3d(control, &plane, 0.001f);
  initSegObj3d(mirrored, nullptr);
  obj3dDef *once = obj3dSubdivisionSurface(mirrored);
  obj3dDef *twice = obj3dSubdivisionSurface(once);
  EXPECT_EQ(mirrored->nbFaces, 10);
  EXPECT_EQ(obj->derivedMesh->nbFaces, twice->nbFaces);
  EXPECT_EQ(obj->derivedMesh->nbPoints, twice->nbPoints);
  for (int i = 0; i < twice->nbPoints && i < obj->derivedMesh->nbPoints; i++) {
    EXPECT_FLOAT_EQ(obj->derivedMesh->points[i].local.x, twice->points[i].local.x) << i;
    EXPECT_FLOAT_EQ(obj->derivedMesh->points[i].local.y, twice->points[i].local.y) << i;
  }
  freeObj3d(control);
  freeObj3d(mirrored);
  freeObj3d(once);
  freeObj3d(twice);
}

TEST_F(DerivedMeshTest, AMirrorVertexOutsideTheMeshShowsTheControlMesh) {
  editObj3dDef *obj = cube(64, 0);
  modeler3dUpdateDerived(obj);
  ASSERT_NE(obj->derivedMesh, nullptr);
  EXPECT_EQ(obj->derivedMesh->nbFaces, 10);
  for (int bad : {8, -1, 1 << 30}) {
    obj->csg3d.intParams[14] = bad;
    EXPECT_EQ(modeler3dUpdateDerived(obj), 1);
    EXPECT_EQ(obj->derivedMesh, nullptr) << bad;
  }
  // A mirrored subdivision object subdivides its control mesh then.
  obj->csg3d.id = 65;
  obj->csg3d.intParams[0] = 1;
  modeler3dUpdateDerived(obj);
  ASSERT_NE(obj->derivedMesh, nullptr);
  EXPECT_EQ(obj->derivedMesh->nbFaces, 24);
}

// The morph tools show the morph object at rest, or moved by the chosen
// target at its full weight, at every redraw; other tools leave it as it is.
TEST_F(DerivedMeshTest, TheMorphToolsShowTheRestShapeOrTheTarget) {
  editObj3dDef *obj = cube(1, 0);
  point3dDef &corner = obj->mesh.points[3];
  corner.world = corner.local;
  const float rest = corner.local.x;
  morph3dTargetDef *target = newMorph3dTarget(nullptr, "pulled");
  point3dDef pull = {};
  pull.local = {2, 0, 0};
  morph3dTargetAddVertex(target, 3, &pull);
  edit3d.morphObj = obj;
  const struct {
    int action;
    morph3dTargetDef *target;
    float shown;
  } cases[] = {{actionMorph, nullptr, rest}, {actionMorph, target, rest + 2}, {actionObjSelect, nullptr, rest + 5}};
  for (const auto &c : cases) {
    corner.local.x = rest + 5;  // as a drag or an earlier preview left it
    edit3d.action = c.action;
    edit3d.morphTarget = c.target;
    modeler3dRedraw();
    EXPECT_FLOAT_EQ(corner.local.x, c.shown) << c.action;
  }
  edit3d.action = actionMorph;
  edit3d.morphObj = nullptr;
  modeler3dRedraw();  // no morph object yet: nothing to show
  edit3d.action = actionObjSelect;
  edit3d.morphTarget = nullptr;
  freeMorph3dTarget(target);
}

TEST_F(DerivedMeshTest, PlainObjectsHaveNone) {
  editObj3dDef *obj = cube(1, 1);
  EXPECT_EQ(modeler3dUpdateDerived(obj), 0);
  EXPECT_EQ(obj->derivedMesh, nullptr);
}
