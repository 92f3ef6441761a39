// The deformer tools in the real program on the port layer, headless,
// driven as a user would: Objects > Base Objects > Box, the tools
// toolbox's deform tool opening the "Deformers" chooser, its "Twist"
// button, 90 typed into the "Twist" panel (the top of the box turned, its
// bottom kept), the deformer toolbox's OK (one "Deform object" step; admesh
// finds the box closed) and the quick bar's Undo giving the box of before.
// A picture per stage is left beside the test program.
#include <gtest/gtest.h>

#include <math.h>

#include <string>
#include <vector>

#include <Keymap.h>
#include <TestKit.h>

#include "3dmddefo.h"
#include "action3d.h"
#include "edit3d.h"
#include "grinput.h"
#include "livetest.h"
#include "meshtest.h"
#include "peer.h"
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
using programviews::typeInto;
using programviews::undoLabels;

editObj3dDef *onlyObject() {
  return edit3d.objects && !edit3d.objects->next ? (editObj3dDef *)edit3d.objects->element : nullptr;
}

}  // namespace

TEST(DeformToolsLive, ATwistTypedKeptByOkAndUndone) {
  REQUIRE_TOOL("admesh", "admesh");
  programtest::ProgramRun run(programtest::shippedSettings());
  BWindow *w = run.window;
  ASSERT_NE(w, nullptr);
  programtest::QuitOnFailure quitOnFailure{w};
  programtest::Steps steps("deformtools");

  programtest::addBox(w);
  editObj3dDef *box = onlyObject();
  ASSERT_NE(box, nullptr);
  const std::vector<std::vector<float>> rest = meshShapeOf(&box->mesh);
  vector3d lo, hi;
  obj3dExtent(&box->mesh, &lo, &hi);
  stage(w, "box");

  // the tools toolbox's deform tool, then "Twist" in the chooser
  programtest::clickTab(w, 4);
  idle();
  ASSERT_EQ(edit3d.action, actionToolSelect);
  ASSERT_EQ(nbElem(edit3d.selection), 1);
  clickToolAt(w, 15);
  BWindow *chooser = livetest::dialog("Deformers");
  ASSERT_NE(chooser, nullptr);
  stage(chooser, "chooser");
  programtest::click(chooser, pt(10 + 110 * 3 + 50, 26));
  idle();
  ASSERT_EQ(edit3d.action, actionDeformTwist);
  ASSERT_NE(edit3d.deform, nullptr);
  EXPECT_EQ(meshShapeOf(&box->mesh), rest);  // nothing until a value is typed
  stage(w, "twist_started");

  typeInto(w, paramsTwistModifier.fields[pfFactor], "90");
  // the top corners turned by a quarter about the box's vertical axis, the
  // bottom ones kept
  float cx = (lo.x + hi.x) / 2, cy = (lo.y + hi.y) / 2;
  int turned = 0, kept = 0;
  for (int v = 0; v < box->mesh.nbPoints; v++) {
    const vector3d &now = box->mesh.points[v].local;
    const std::vector<float> &was = rest[v];
    if (was[2] == hi.z) {
      float a0 = atan2f(was[1] - cy, was[0] - cx), a1 = atan2f(now.y - cy, now.x - cx);
      float d = fabsf(remainderf(a1 - a0, 2 * (float)M_PI));
      turned += fabsf(d - (float)M_PI / 2) < 0.05f;
    }
    if (was[2] == lo.z) kept += fabsf(now.x - was[0]) < 1e-2f && fabsf(now.y - was[1]) < 1e-2f;
  }
  EXPECT_EQ(turned, 4);
  EXPECT_EQ(kept, 4);
  const std::vector<std::vector<float>> twisted = meshShapeOf(&box->mesh);
  stage(w, "twisted");

  clickToolAt(w, 2);  // OK
  ASSERT_EQ(edit3d.action, actionObjSelect);
  EXPECT_EQ(edit3d.deform, nullptr);
  EXPECT_EQ(meshShapeOf(&box->mesh), twisted);
  EXPECT_EQ(undoLabels().back(), "Deform object");
  AdmeshReport report = admeshReport(&box->mesh);
  EXPECT_ADMESH_CLOSED_OUTWARDS(report);
  stage(w, "kept");

  programtest::undo(w);
  idle();
  box = onlyObject();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(meshShapeOf(&box->mesh), rest);
  stage(w, "undone");

  programtest::quit(w);
  quitOnFailure.done = true;
  EXPECT_EQ(run.program.get(), 0);
}
