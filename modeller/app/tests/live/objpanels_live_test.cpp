// The object tools of the real program on the port layer, headless, driven
// as a user would: a cube from the object toolbox, typed to 20 x 10 x 5
// with 2, 1, 1 subdivisions in "Box" (rebuilt in place, same name, no undo
// step); a centre x typed in "Sel. Objects" (one "Translate" step that the
// quick bar's Undo takes back); the cube duplicated on the ghost ellipse
// (4 copies at 0, 90, 180 and 270 degrees); a sphere cut by the (xy)
// plane from the plane-picking toolbox (admesh: closed, half the volume)
// and the cut undone. A picture per stage is left beside the test program.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <Keymap.h>
#include <TestKit.h>

#include "3dmdtobj.h"
#include "action3d.h"
#include "action3dwin.h"
#include "edit3d.h"
#include "fixed.h"
#include "grinput.h"
#include "livetest.h"
#include "meshtest.h"
#include "programtest.h"
#include "programviews.h"
#include "toolframe.h"
#include "undo3d.h"
#include "win3d.h"

namespace {

using programtest::idle;
using programtest::pt;
using programtest::stage;
using programviews::clickToolAt;
using programviews::sceneObjects;
using programviews::typeInto;
using programviews::undoLabels;

// Presses the head of a shown panel (its x counts from the area's left):
// open, it closes and the panels below move up.
void toggle(BWindow *w, const paramsPanelDef *panel) {
  programtest::click(w, pt(win3d.params.x + panel->drop.x + panel->drop.width / 2, panel->drop.y + 7));
}

vector3d extentOf(const editObj3dDef *obj) {
  vector3d low, high;
  obj3dExtent(&obj->mesh, &low, &high);
  return vector3d{high.x - low.x, high.y - low.y, high.z - low.z};
}

}  // namespace

TEST(ObjPanelsLive, BoxTypedCentreMovedGhostEllipseAndPlaneCut) {
  REQUIRE_TOOL("admesh", "admesh");
  programtest::ProgramRun run(programtest::shippedSettings());
  BWindow *w = run.window;
  ASSERT_NE(w, nullptr);
  programtest::QuitOnFailure quitOnFailure{w};
  programtest::Steps steps("objpanels");

  // A cube from entry 8 of the object toolbox.
  programtest::clickTab(w, 3);
  ASSERT_EQ(edit3d.action, actionObjSelect);
  clickToolAt(w, 7);
  ASSERT_EQ(sceneObjects().size(), 1u);
  editObj3dDef *box = sceneObjects()[0];
  EXPECT_STREQ(box->csg3d.name, "Box 000");
  EXPECT_EQ(undoLabels(), std::vector<std::string>{"Add cube"});
  stage(w, "cube");

  // "Box": 20, 10, 5 and 2, 1, 1, each rebuilding the same object. The
  // panels above it are closed first, so that it shows in the area.
  toggle(w, &paramsObjSel);
  toggle(w, &paramsPivot);
  toggle(w, &paramsMesh);
  stage(w, "panels_closed");
  const char *sizes[3] = {"20", "10", "5"}, *divs[3] = {"2", "1", "1"};
  for (int i = 0; i < 3; i++) typeInto(w, paramsCube.fields[pfCubeX + i], sizes[i]);
  for (int i = 0; i < 3; i++) typeInto(w, paramsCube.fields[pfCubeDivX + i], divs[i]);
  ASSERT_EQ(sceneObjects(), std::vector<editObj3dDef *>{box});
  EXPECT_STREQ(box->csg3d.name, "Box 000");
  EXPECT_EQ(box->csg3d.intParams[0], 2);
  EXPECT_EQ(box->mesh.nbFaces, 10);
  EXPECT_NEAR(extentOf(box).x, 20, 1e-4);
  EXPECT_NEAR(extentOf(box).y, 10, 1e-4);
  EXPECT_NEAR(extentOf(box).z, 5, 1e-4);
  EXPECT_EQ(undoLabels(), std::vector<std::string>{"Add cube"});
  EXPECT_EQ(edgeProblems(&box->mesh), "");
  EXPECT_ADMESH_CLOSED_OUTWARDS(admeshReport(&box->mesh));
  stage(w, "box_20_10_5");

  // "Sel. Objects": centre x typed as 7, one "Translate" step; Undo.
  toggle(w, &paramsObjSel);
  const float x0 = box->center.local.x;
  typeInto(w, paramsObjSel.fields[pfObjSelX], "7");
  EXPECT_NEAR(box->center.local.x, 7, 1e-4);
  EXPECT_EQ(undoLabels(), (std::vector<std::string>{"Add cube", "Translate"}));
  stage(w, "centre_x_7");
  programtest::undo(w);
  idle();
  ASSERT_EQ(sceneObjects().size(), 1u);
  box = sceneObjects()[0];
  EXPECT_NEAR(box->center.local.x, x0, 1e-4);
  EXPECT_NEAR(extentOf(box).x, 20, 1e-4);
  stage(w, "centre_undone");

  // Duplicate around a circle: the chooser's first button, then Ok of the
  // ghost's toolbox and Enter on the proposed 4 copies.
  clickToolAt(w, 4);
  BWindow *chooser = livetest::dialog("Duplicate Type");
  ASSERT_NE(chooser, nullptr);
  programtest::click(chooser, pt(40, 52));
  idle();
  ASSERT_EQ(edit3d.action, actionGhostEllipse);
  ASSERT_NE(edit3d.guideObj, nullptr);
  const matrix3d ghost = edit3d.guideObj->matrix;
  stage(w, "ghost_ellipse");
  clickToolAt(w, 2);
  BWindow *ask = livetest::dialog("Duplicate");
  ASSERT_NE(ask, nullptr);
  stage(ask, "copies_asked");
  test_kit::TypeKey(ask, server::kRawEnter);
  idle();
  std::vector<editObj3dDef *> objects = sceneObjects();
  ASSERT_EQ(objects.size(), 5u);
  EXPECT_EQ(edit3d.action, actionObjDup);
  for (int i = 0; i < 4; i++) {
    const editObj3dDef *copy = objects[3 - i];  // the first copy was pushed first
    EXPECT_STREQ(copy->csg3d.name, "Box 000");
    vector3d on = {floatCos(90 * i), floatSin(90 * i), 0}, target, out;
    pointTransform(&target, &on, &ghost);
    vectorTransform(&out, &on, &ghost);
    vectorNorm(&out);
    // standing on the ghost: its centre half its height (2.5) further out
    vector3d d;
    vectorSub(&d, &copy->center.local, &target);
    EXPECT_NEAR(vectorDot(&d, &out), 2.5, 1e-2) << i;
    vector3d across;
    vectorCross(&across, &d, &out);
    EXPECT_NEAR(vectorLen(&across), 0, 1e-2) << i;
  }
  EXPECT_EQ(undoLabels(), (std::vector<std::string>{"Add cube"}));
  stage(w, "four_copies");

  // A sphere, kept aside for the plane cut as the tools toolbox keeps it,
  // then the (xy) plane from the plane-picking toolbox.
  programtest::clickTab(w, 3);
  clickToolAt(w, 9);
  editObj3dDef *sphere = sceneObjects()[0];
  ASSERT_EQ(sphere->csg3d.id, CSG_SPHERE);
  const double whole = admeshReport(&sphere->mesh).volume;
  idle();
  edit3d.savedSelection = edit3d.selection;
  edit3d.selection = NULL;
  edit3d.pendingAction = actionPlaneCut;
  edit3d.action = actionPlanePickFace;
  changeActionCallback();
  idle();
  EXPECT_EQ(win3d.funcBox.nbTools, 8);
  stage(w, "plane_pick");
  clickToolAt(w, 2);  // (xy)
  EXPECT_EQ(edit3d.action, actionObjSelect);
  AdmeshReport half = admeshReport(&sphere->mesh);
  EXPECT_ADMESH_CLOSED_OUTWARDS(half);
  EXPECT_NEAR(half.volume, whole / 2, whole * 2e-3);
  EXPECT_EQ(edgeProblems(&sphere->mesh), "");
  EXPECT_EQ(undoLabels().back(), "Cut Object with a plane");
  stage(w, "sphere_cut");
  programtest::undo(w);
  idle();
  EXPECT_NEAR(admeshReport(&sceneObjects()[0]->mesh).volume, whole, whole * 1e-5);
  stage(w, "cut_undone");

  quitOnFailure.done = true;
  programtest::quit(w);
  EXPECT_EQ(run.program.get(), 0);
}
