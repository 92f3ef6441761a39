// The blob tools in the real program on the port layer, headless, driven
// as a user would: Objects > "Blob ...", a sphere dragged in view 1, a
// tube from the blob toolbox whose path editor's OK hands the path back,
// the blob toolbox's OK with a grid step typed into "Blob" making one
// object that admesh finds closed; then the tools toolbox's edit tool
// opening the blob again, a component deleted, and the blob toolbox's
// cancel leaving the object exactly as it was. A picture per stage is left
// beside the test program.
#include <gtest/gtest.h>

#include <stdio.h>

#include <string>
#include <vector>

#include <Keymap.h>
#include <TestKit.h>

#include "3dedblob.h"
#include "3deddraw.h"
#include "action3d.h"
#include "blob3d.h"
#include "csg3d.h"
#include "edit3d.h"
#include "livetest.h"
#include "meshtest.h"
#include "peer.h"
#include "programtest.h"
#include "programviews.h"
#include "win3d.h"

namespace {

using programtest::idle;
using programtest::pt;
using programtest::stage;
using programviews::clickToolAt;
using programviews::drag;
using programviews::middleOf;
using programviews::pixelOf;
using programviews::sceneObjects;

}  // namespace

TEST(BlobToolsLive, ASphereAndATubeMadeAnObjectThenEditedAndCancelled) {
  REQUIRE_TOOL("admesh", "admesh");
  programtest::ProgramRun run(programtest::shippedSettings());
  BWindow *w = run.window;
  ASSERT_NE(w, nullptr);
  programtest::QuitOnFailure quitOnFailure{w};
  programtest::Steps steps("blobtools");

  // Objects > "Blob ...": a new blob, the sphere tool current
  programtest::chooseMenu(w, &win3d.objectsMenu, 8);
  idle();
  ASSERT_NE(edit3d.blob, nullptr);
  ASSERT_EQ(edit3d.action, actionBlobAddSphere);
  BPoint m = middleOf(0);
  drag(w, m, pt((int)m.x + 40, (int)m.y));
  ASSERT_EQ(edit3d.blob->nbComponents, 1);
  stage(w, "sphere");

  // "Add Spline Component": the path editor, whose OK hands the path back
  clickToolAt(w, 6);
  ASSERT_EQ(edit3d.action, actionCurve3dSelect);
  ASSERT_NE(edit3d.curve3d, nullptr);
  stage(w, "tube_path");
  clickToolAt(w, 12);
  ASSERT_EQ(edit3d.action, actionBlobSelect);
  ASSERT_EQ(edit3d.blob->nbComponents, 2);
  EXPECT_EQ(edit3d.blob->components[1]->kind, blobKindSpline);
  EXPECT_EQ(edit3d.curve3d, nullptr);
  stage(w, "sphere_and_tube");

  // OK with a step of a thirtieth of the blob's size
  vector3d lo, hi;
  blobExtent(edit3d.blob, &lo, &hi);
  float size = fmaxf(hi.x - lo.x, fmaxf(hi.y - lo.y, hi.z - lo.z));
  char step[32];
  snprintf(step, sizeof step, "%.2f", size / 30);
  clickToolAt(w, 16);
  BWindow *ask = livetest::dialog("Blob");
  ASSERT_NE(ask, nullptr);
  programtest::backspaces(ask, 8);
  programtest::type(ask, step);
  stage(ask, "step_typed");
  test_kit::TypeKey(ask, server::kRawEnter);
  idle();
  ASSERT_EQ(edit3d.blob, nullptr);
  ASSERT_EQ(edit3d.action, actionObjSelect);
  std::vector<editObj3dDef *> objects = sceneObjects();
  ASSERT_EQ(objects.size(), 1u);
  editObj3dDef *obj = objects[0];
  EXPECT_EQ(obj->csg3d.id, CSG_BLOB);
  EXPECT_EQ(edgeProblems(&obj->mesh), "");
  AdmeshReport report = admeshReport(&obj->mesh);
  EXPECT_ADMESH_CLOSED_OUTWARDS(report);
  const std::vector<std::vector<float>> made = meshShapeOf(&obj->mesh);
  stage(w, "object");

  // the tools toolbox's edit tool on the selected object: the blob again
  programtest::clickTab(w, 4);
  idle();
  ASSERT_EQ(edit3d.action, actionToolSelect);
  ASSERT_EQ(nbElem(edit3d.selection), 1);
  clickToolAt(w, 17);
  ASSERT_EQ(edit3d.action, actionBlobSelect);
  ASSERT_NE(edit3d.blob, nullptr);
  ASSERT_EQ(edit3d.blob->nbComponents, 2);
  // the sphere picked by its centre in view 1, then "Delete selected blobs"
  ASSERT_EQ(edit3d.blob->components[0]->kind, blobKindSphere);
  programtest::click(w, pixelOf(0, ((blobSphereDef *)edit3d.blob->components[0])->center));
  idle();
  ASSERT_EQ(nbElem(edit3d.selection), 1);
  EXPECT_EQ(((selected3dDef *)edit3d.selection->element)->index, 0);
  clickToolAt(w, 12);
  EXPECT_EQ(edit3d.blob->nbComponents, 1);
  stage(w, "edited");

  clickToolAt(w, 17);  // cancel
  EXPECT_EQ(edit3d.blob, nullptr);
  EXPECT_EQ(edit3d.action, actionObjSelect);
  objects = sceneObjects();
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_EQ(objects[0], obj);
  EXPECT_EQ(meshShapeOf(&obj->mesh), made);
  ASSERT_NE(obj->csg3d.blob, nullptr);
  EXPECT_EQ(obj->csg3d.blob->nbComponents, 2);
  stage(w, "cancelled");

  programtest::quit(w);
  quitOnFailure.done = true;
  EXPECT_EQ(run.program.get(), 0);
}
