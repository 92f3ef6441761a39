// The point toolboxes and curve files in the real program on the port
// layer, headless: an extrusion's rectangle saved as ".s2d" and loaded
// back; its path saved as ".c3d", its end dragged aside, saved again, the
// straight path loaded and then the edited one, each file byte for byte
// as saved; Proceed with "No" extrudes along the edited path into a closed
// object. That object duplicated along a 10-long line with 3 copies lands
// at 0, 5 and 10. An open lathe profile saved as ".c2d" and loaded back.
// A picture per stage is left beside the test program.
#include <Keymap.h>
#include <TestKit.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "3deddraw.h"
#include "action3d.h"
#include "action3dwin.h"
#include "edit3d.h"
#include "livetest.h"
#include "programtest.h"
#include "programviews.h"
#include "tempdir.h"
#include "win3d.h"

namespace {

using programtest::chooseFile;
using programtest::clickWarning;
using programtest::idle;
using programtest::pt;
using programtest::stage;
using programviews::clickTool;
using programviews::clickToolAt;
using programviews::closedMesh;
using programviews::drag;
using programviews::pixelOf;

float apart(BPoint a, BPoint b) { return std::max(std::abs(a.x - b.x), std::abs(a.y - b.y)); }

// A view that shows both x and z (the views start zoomed out, a unit about
// a pixel): the path's ends and a point beside its end fall on distinct
// pixels.
int sideView() {
  for (int v = 0; v < 4; v++) {
    BPoint a = pixelOf(v, {0, 0, -5}), b = pixelOf(v, {0, 0, 5}), c = pixelOf(v, {3, 0, 5});
    if (apart(a, b) >= 8 && apart(b, c) >= 3) return v;
  }
  return -1;
}

// A file of the program's current folder (where the selector saves).
std::string here(const char *name) {
  char cwd[1024];
  EXPECT_NE(getcwd(cwd, sizeof cwd), nullptr);
  return std::string(cwd) + "/" + name;
}

std::string bytesOf(const char *name) { return testsupport::readFile(here(name)); }

}  // namespace

TEST(CurvePointsProgram, FilesAnEditedPathExtrudeAndCopiesAlongALine) {
  programtest::ProgramRun run(programtest::shippedSettings());
  BWindow *w = run.window;
  ASSERT_NE(w, nullptr);
  programtest::Steps steps("curvepoints");
  idle();
  edit3d.gridStepX = edit3d.gridStepY = edit3d.gridStepZ = 0;

  // an extrusion's rectangle, saved as shapes and loaded back
  programtest::clickTab(w, 3);
  clickToolAt(w, 15);  // "Add an extrude object"
  ASSERT_EQ(edit3d.action, actionShapeSelect);
  programviews::addShape(w, 0);  // "Rectangle"
  ASSERT_EQ(edit3d.shapeSet->nbShapes, 1);
  clickTool(w, "save curves");
  chooseFile("Save...", "live.s2d");
  const std::string shapes = bytesOf("live.s2d");
  ASSERT_GT(shapes.size(), 12u);
  EXPECT_EQ(shapes.substr(0, 8), "sha2dset");
  shape2dSetDef *before = edit3d.shapeSet;
  clickTool(w, "Load curves");
  chooseFile("Load...", "live.s2d");
  EXPECT_NE(edit3d.shapeSet, before);
  ASSERT_EQ(edit3d.shapeSet->nbShapes, 1);
  clickTool(w, "save curves");
  chooseFile("Save...", "again.s2d");
  EXPECT_EQ(bytesOf("again.s2d"), shapes);
  stage(w, "shapes_loaded");

  // the path: saved straight, its end dragged aside, saved edited
  clickTool(w, "Proceed");
  ASSERT_EQ(edit3d.action, actionCurve3dSelect);
  ASSERT_EQ(edit3d.pendingAction, actionBuildExtrudePath);
  ASSERT_NE(edit3d.curve3d, nullptr);
  clickTool(w, "Save the curve");
  chooseFile("Save...", "line.c3d");
  const std::string line = bytesOf("line.c3d");
  EXPECT_EQ(line.substr(0, 8), "curve3d ");
  const int view = sideView();
  ASSERT_GE(view, 0);
  const int last = edit3d.curve3d->nbPoints - 1;
  const curve3dPtDef end = edit3d.curve3d->points[last];
  clickTool(w, "Select points");  // the move tool drags the selected points
  programtest::click(w, pixelOf(view, {end.x, end.y, end.z}));
  ASSERT_NE(edit3d.selection, nullptr);
  clickTool(w, "Move selected points");
  ASSERT_EQ(edit3d.action, actionCurve3dMove);
  drag(w, pixelOf(view, {end.x, end.y, end.z}), pixelOf(view, {end.x + 8, end.y, end.z}));
  EXPECT_NEAR(edit3d.curve3d->points[last].x, end.x + 8, 1.5);
  stage(w, "path_edited");
  clickTool(w, "Save the curve");
  chooseFile("Save...", "bent.c3d");
  const std::string bent = bytesOf("bent.c3d");
  EXPECT_NE(bent, line);
  clickTool(w, "Load a curve");
  chooseFile("Load...", "line.c3d");
  EXPECT_NEAR(edit3d.curve3d->points[last].x, end.x, 1e-6);
  clickTool(w, "Save the curve");
  chooseFile("Save...", "line2.c3d");
  EXPECT_EQ(bytesOf("line2.c3d"), line);
  clickTool(w, "Load a curve");
  chooseFile("Load...", "bent.c3d");
  clickTool(w, "Save the curve");
  chooseFile("Save...", "bent2.c3d");
  EXPECT_EQ(bytesOf("bent2.c3d"), bent);
  stage(w, "path_loaded");

  // Proceed, "No": the rectangle extruded along the bent path
  clickTool(w, "Proceed");
  clickWarning("Extrude", {"Yes", "No"}, 1);
  ASSERT_EQ(nbElem(edit3d.objects), 1);
  editObj3dDef *tube = (editObj3dDef *)edit3d.objects->element;
  EXPECT_TRUE(closedMesh(&tube->mesh));
  EXPECT_EQ(tube->csg3d.intParams[2], 0);  // not convex
  EXPECT_GT(tube->max.local.x, 5 + 1);     // the bend reaches past the rectangle's half width
  EXPECT_EQ(edit3d.action, actionObjSelect);
  stage(w, "extruded");

  // three copies along the proposed 10-long line
  clickToolAt(w, 4);  // "Duplicate selected objects"
  BWindow *chooser = livetest::dialog("Duplicate Type");
  ASSERT_NE(chooser, nullptr);
  programtest::click(chooser, pt(5 + 2 * 60 + 25, 52));  // "Duplicate along a 3D spline"
  idle();
  ASSERT_EQ(edit3d.action, actionCurve3dSelect);
  ASSERT_NE(edit3d.curve3d, nullptr);
  const int dupView = sideView();
  ASSERT_GE(dupView, 0);
  programtest::click(w, pixelOf(dupView, {0, 0, 5}));
  ASSERT_NE(edit3d.selection, nullptr);
  stage(w, "dup_path");
  clickTool(w, "Proceed");
  BWindow *ask = livetest::dialog("Duplicate");
  ASSERT_NE(ask, nullptr);
  test_kit::TypeKey(ask, server::kRawEnter);  // the proposed 3
  idle();
  ASSERT_EQ(nbElem(edit3d.objects), 4);
  const float base = tube->center.local.z - (tube->max.local.z - tube->center.local.z);
  std::vector<float> moved;
  for (listDef *n = edit3d.objects; n; n = n->next) {
    const editObj3dDef *o = (const editObj3dDef *)n->element;
    if (o == tube) continue;
    EXPECT_NEAR(o->center.local.x, 0, 1e-3);  // the base point on the line x = y = 0
    EXPECT_NEAR(o->center.local.y, 0, 1e-3);
    moved.push_back(o->center.local.z - tube->center.local.z);
  }
  std::sort(moved.begin(), moved.end());
  // each copy's base point on the line, whose start is z = -5
  for (int i = 0; i < 3; i++) EXPECT_NEAR(moved[i], -5 + 5 * i - base, 1e-3) << i;
  EXPECT_EQ(edit3d.curve3d, nullptr);
  stage(w, "three_copies");

  // an open lathe profile saved as a 2D curve and loaded back
  programtest::clickTab(w, 3);
  clickToolAt(w, 14);  // "Add a lathe object"
  clickWarning("Rotate", {"Closed", "Open"}, 1);
  ASSERT_EQ(edit3d.action, actionShapePointSelect);
  clickTool(w, "save curve");
  chooseFile("Save...", "profile.c2d");
  const std::string profile = bytesOf("profile.c2d");
  EXPECT_EQ(profile.substr(0, 8), "curve2d ");
  curve2dDef *first = edit3d.currentShape->curves[0];
  clickTool(w, "Load curve");
  chooseFile("Load...", "profile.c2d");
  EXPECT_NE(edit3d.currentShape->curves[0], first);
  clickTool(w, "save curve");
  chooseFile("Save...", "profile2.c2d");
  EXPECT_EQ(bytesOf("profile2.c2d"), profile);
  stage(w, "profile_loaded");
  clickTool(w, "Cancel");

  programtest::quit(w);
  ASSERT_EQ(run.program.wait_for(std::chrono::seconds(20)), std::future_status::ready);
}
