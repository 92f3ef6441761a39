// The "Select a Target" window through the real port layer, headless: a
// morph target made from another object with "Del. object after" checked
// (the name asked in "Morphing Target"), a projection that misses and
// warns, "cancel" changing nothing, and without candidates the warning
// alone; pictures of both modes saved beside the test for people to look at.
#include <gtest/gtest.h>

#include <TestKit.h>
#include <Window.h>

#include <string>
#include <vector>

#include "color.h"
#include "edit3d.h"
#include "fixed.h"
#include "livetest.h"
#include "mesh3d_fixture.h"
#include "morph3d.h"
#include "objnew.h"
#include "objselwin.h"
#include "porttest.h"
#include "zkmem.h"

using namespace livetest;

namespace {

std::vector<std::string> warnings;

int recordWarning(const char *title, const char *text, const char *, const char *, const char *) {
  warnings.push_back(std::string(title) + ": " + text);
  return 0;
}

obj3dDef *scaledCube(float dx, float scale) {
  obj3dDef *cube = unitCube();
  for (int v = 0; v < cube->nbPoints; v++) {
    vector3d &p = cube->points[v].local;
    p = {p.x * scale + dx, p.y * scale, p.z * scale};
  }
  initObj3d(cube);
  return cube;
}

std::vector<std::string> names() {
  std::vector<std::string> out;
  for (listDef *n = edit3d.objects; n; n = n->next) out.push_back(((editObj3dDef *)n->element)->csg3d.name);
  return out;
}

TEST(SelectTargetLive, MorphFromAnObjectThenAProjectionThatMissesThenCancel) {
  initFixed();
  initColorVar();
  memset(&edit3d, 0, sizeof edit3d);
  edit3d.drawDepth = 32;
  addElem(&edit3d.materials, &defaultMat);
  addElem(&edit3d.materials, &defaultSmoothMat);
  edit3dHooks = edit3dHooksDef{};
  edit3dHooks.displayWarningMsg = recordWarning;
  editObj3dDef *grid = modelerNewObj3d(
      &edit3d, 1, "Flat",
      meshOf({{0, 0, 0}, {3, 0, 0}, {3, 3, 0}, {0, 3, 0}, {1, 1, 0}}, {{0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}}));
  editObj3dDef *b = modelerNewObj3d(&edit3d, 1, "Big", scaledCube(5, 2));
  editObj3dDef *a = modelerNewObj3d(&edit3d, 1, "Small", scaledCube(0, 1));
  std::vector<vector3d> bigShape;
  for (int v = 0; v < 8; v++) bigShape.push_back(b->mesh.points[v].local);
  (void)grid;

  test_kit::Capture morphShot, projectShot;
  porttest::runPort(
      [&] {
        objSelWinOpen(a, OBJSEL_MORPH);
        objSelWinOpen(a, OBJSEL_PROJECT);
        objSelWinOpen(a, OBJSEL_PROJECT);
        objSelWinOpen(a, OBJSEL_MORPH);  // "Big" is gone: no candidate left
      },
      [&] {
        BWindow *w = dialog("Select a Target");
        ASSERT_NE(w, nullptr);
        clickAt(w, BPoint(12, 90));  // "Del. object after"
        morphShot = shown(w);
        savePicture(w, "select_target_morph.png");
        clickAt(w, BPoint(40, 120));  // "Ok"
        w = dialog("Morphing Target");
        ASSERT_NE(w, nullptr);
        test_kit::TypeText(w, "grown");
        clickAt(w, BPoint(150, 80));
        w = dialog("Select a Target");
        ASSERT_NE(w, nullptr);
        projectShot = shown(w);
        savePicture(w, "select_target_project.png");
        clickAt(w, BPoint(40, 120));
        w = dialog("Select a Target");
        ASSERT_NE(w, nullptr);
        clickAt(w, BPoint(125, 120));  // "cancel"
      });

  EXPECT_EQ(names(), (std::vector<std::string>{"Small", "Flat"}));
  ASSERT_EQ(a->nbMorphTargets, 1);
  EXPECT_STREQ(a->morphTargets[0]->name, "grown");
  for (int v = 0; v < 8; v++) a->mesh.points[v].world = a->mesh.points[v].local;
  // the projection moved the top vertices; the target is judged from the rest shape
  for (int v = 0; v < 8; v++) {
    vector3d shaped = a->morphTargets[0]->displacements[v].local;
    EXPECT_EQ(a->morphTargets[0]->vertexIndexes[v], v);
    EXPECT_FLOAT_EQ(shaped.x + float(v & 1), bigShape[v].x);
  }
  EXPECT_EQ(warnings, (std::vector<std::string>{"Trelliant: Errors while projecting the object.",
                                                "Trelliant: There is no object with the same number of vertices"}));
  // 215 x 140, the prompt in blue above the combo, the buttons raised at y = 110
  ASSERT_GE(morphShot.width, 215);
  ASSERT_GE(morphShot.height, 140);
  EXPECT_EQ(changedIn(morphShot, projectShot, 5, 5, 205, 54) > 0, true);  // the two prompts differ
  EXPECT_EQ(at(morphShot, 40, 110), cube(215));
  edit3dFreeScene(&edit3d);
  edit3dHooks = edit3dHooksDef{};
}

}  // namespace
