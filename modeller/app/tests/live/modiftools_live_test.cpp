// The tools toolbox in the real program on the port layer, headless: a box
// from the menu, the tools tab, "(xy) Symmetry" mirrors it about its pivot,
// "Edit the last selected object" rebuilds it subdivided 2 x 2 x 2 from the
// "Add Cube" dialog, "Merge coplanar faces" leaves its six sides, and the
// mirror opened from the toolbox with three vertices of a side picked in
// the perspective view and "No" answered adds the mirrored object. A
// picture per stage is left beside the test program.
#include <TestKit.h>
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include <chrono>
#include <future>
#include <vector>

#include "action3d.h"
#include "edit3d.h"
#include "livetest.h"
#include "programtest.h"
#include "programviews.h"
#include "win3d.h"

namespace {

using programtest::idle;
using programtest::pt;
using programtest::stage;

// The tools toolbox's tab.
const int TOOLS_TAB = 4;

editObj3dDef *selectedObject() {
  return edit3d.selection ? ((selected3dDef *)edit3d.selection->element)->obj : nullptr;
}

}  // namespace

TEST(ModifToolsProgram, SymmetryEditMergeAndMirrorFromTheToolsToolbox) {
  programtest::ProgramRun run(programtest::shippedSettings());
  BWindow *w = run.window;
  ASSERT_NE(w, nullptr);
  programtest::Steps steps("modiftools");
  programtest::addBox(w);
  editObj3dDef *box = selectedObject();
  ASSERT_NE(box, nullptr);
  programtest::clickTab(w, TOOLS_TAB);
  idle();
  ASSERT_EQ(edit3d.action, actionToolSelect);
  ASSERT_EQ(win3d.funcBox.nbTools, 18);
  stage(w, "tools_toolbox");

  // (xy) symmetry about the pivot of the only selected box
  box->pivot.local.z += 3;
  std::vector<float> z;
  for (int i = 0; i < box->mesh.nbPoints; i++) z.push_back(box->mesh.points[i].local.z);
  programviews::clickTool(w, "(xy) Symmetry");
  for (int i = 0; i < box->mesh.nbPoints; i++)
    EXPECT_NEAR(box->mesh.points[i].local.z, 2 * box->pivot.local.z - z[(size_t)i], 1e-4) << "vertex " << i;
  EXPECT_EQ(edit3d.action, actionToolSelect);
  stage(w, "xy_symmetry");

  // Edit: 2, 2 and 2 subdivisions in the three lines of "Add Cube", then Ok
  vector3d lo, hi;
  obj3dExtent(&box->mesh, &lo, &hi);
  const float side = hi.x - lo.x;
  programviews::clickTool(w, "Edit the last selected object");
  BWindow *ask = livetest::dialog("Add Cube");
  ASSERT_NE(ask, nullptr);
  for (int line = 0; line < 3; line++) {
    programtest::click(ask, pt(260, 15 + 30 * line));
    programtest::backspaces(ask, 4);
    programtest::type(ask, "2");
  }
  stage(ask, "edit_box_dialog");
  programtest::click(ask, pt(150, 117));  // Ok
  idle();
  ASSERT_EQ(selectedObject(), box);
  EXPECT_EQ(box->mesh.nbFaces, 24);
  obj3dExtent(&box->mesh, &lo, &hi);
  EXPECT_NEAR(hi.x - lo.x, side, 1e-4);  // the size stays
  stage(w, "box_2x2x2");

  // merge coplanar faces: one face per side again
  programtest::clickTab(w, TOOLS_TAB);
  idle();
  programviews::clickTool(w, "Merge coplanar faces");
  EXPECT_EQ(box->mesh.nbFaces, 6);
  EXPECT_EQ(box->csg3d.id, CSG_MESH);
  EXPECT_EQ(edit3d.action, actionToolSelect);
  stage(w, "merged");

  // the mirror: four corners of the side nearest to view 3's eye clicked
  // there (the newest three picks name them), then "No"
  programviews::clickTool(w, "Miror the last selected object");
  ASSERT_EQ(edit3d.action, actionMirorSelect);
  EXPECT_FLOAT_EQ(edit3d.mirorThickness, 0.1f);
  obj3dExtent(&box->mesh, &lo, &hi);
  const float low[3] = {lo.x, lo.y, lo.z}, high[3] = {hi.x, hi.y, hi.z};
  auto at = [&](int i, int k) {
    const vector3d &p = box->mesh.points[i].local;
    return k == 0 ? p.x : k == 1 ? p.y : p.z;
  };
  auto extreme = [&](int i, int k) { return fabsf(at(i, k) - low[k]) < 1e-4f || fabsf(at(i, k) - high[k]) < 1e-4f; };
  std::vector<int> corners;
  int sideAxis = 0;
  float sideValue = 0, nearest = 0;
  for (int axis = 0; axis < 3; axis++)
    for (float value : {low[axis], high[axis]}) {
      std::vector<int> these;
      float depth = 0;
      for (int i = 0; i < box->mesh.nbPoints; i++) {
        if (fabsf(at(i, axis) - value) > 1e-4f || !extreme(i, (axis + 1) % 3) || !extreme(i, (axis + 2) % 3)) continue;
        these.push_back(i);
        point3dDef q;
        int x, y;
        ed3dToolProject(&win3d.views[3], &box->mesh.points[i].local, &q, &x, &y);
        depth += q.view.z;
      }
      if (these.size() == 4 && depth > 0 && (corners.empty() || depth < nearest)) {
        corners = these;
        nearest = depth;
        sideAxis = axis;
        sideValue = value;
      }
    }
  ASSERT_EQ(corners.size(), 4u);
  for (int i : corners) programviews::clickWith(w, programviews::pixelOf(3, box->mesh.points[i].local));
  int picked = 0;
  for (listDef *n = edit3d.selection; n && picked < 3; n = n->next, picked++) {
    const selected3dDef *entry = (const selected3dDef *)n->element;
    ASSERT_EQ(entry->obj, box);
    EXPECT_NEAR(at(entry->index, sideAxis), sideValue, 1e-4);
  }
  ASSERT_EQ(picked, 3);
  stage(w, "mirror_picks");
  const int before = nbElem(edit3d.objects);
  programviews::clickTool(w, "Miror the object");
  programtest::clickWarning("Miror", {"Yes", "No"}, 1);
  EXPECT_EQ(nbElem(edit3d.objects), before + 1);
  EXPECT_EQ(box->csg3d.id, CSG_MESH);  // the box itself stays as it was
  stage(w, "mirrored");
  programtest::quit(w);
  ASSERT_EQ(run.program.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(run.program.get(), 0);
}
