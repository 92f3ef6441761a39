// The deformation lattice in the real program on the port layer, headless:
// Objects > Base Objects > Box, the free lattice entered through its start
// operation (its toolbox comes with the tool panels), two handles at the
// box's upper corner picked in view 1 and dragged, the box's corner
// following and the rest of it staying; then the tube deformer's path, its
// top point picked and dragged sideways in a view where the path stands
// upright, the top of the box following the path and its bottom staying.
// Quitting ends the lattice through its clean-up. A picture per stage is
// left beside the test program.
#include <gtest/gtest.h>
#include <math.h>

#include <TestKit.h>

#include <chrono>
#include <future>

#include "3dcurve.h"
#include "3deddefo.h"
#include "3deddraw.h"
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
using programviews::drag;
using programviews::pixelOf;

// With the program idle, the lattice's action made current with its
// clean-up, as the deformers' toolbox does.
void enterAction(int action) {
  edit3d.action = action;
  edit3d.allocatedSet = 1;
  edit3d.allocatedAction = action;
  edit3d.allocatedFree = ed3ddrawDeformCancel;
}

std::vector<vector3d> pointsOf(const editObj3dDef *obj) {
  std::vector<vector3d> out;
  for (int v = 0; v < obj->mesh.nbPoints; v++) out.push_back(obj->mesh.points[v].local);
  return out;
}

}  // namespace

TEST(DeformProgram, BendABoxWithTheFreeLatticeAndAlongATubePath) {
  programtest::ProgramRun run(programtest::shippedSettings());
  BWindow *w = run.window;
  ASSERT_NE(w, nullptr);
  programtest::Steps steps("deform");

  programtest::addBox(w);
  ASSERT_EQ(nbElem(edit3d.objects), 1);
  editObj3dDef *box = (editObj3dDef *)edit3d.objects->element;
  vector3d lo, hi;
  obj3dExtent(&box->mesh, &lo, &hi);
  const std::vector<vector3d> rest = pointsOf(box);
  stage(w, "box");

  // the free lattice of one cell; its two handles at (hi.x, hi.y) overlap
  // in a view looking along z
  idle();
  ASSERT_EQ(ed3ddrawDeformInit(&edit3d, 1, 1, 1), 1);
  enterAction(actionDeformSelect);
  int alongZ = -1;
  for (int v = 0; v < WIN3D_NB_VIEWS && alongZ < 0; v++) {
    BPoint a = pixelOf(v, hi), b = pixelOf(v, {hi.x, hi.y, lo.z});
    if (fabsf(a.x - b.x) < 2 && fabsf(a.y - b.y) < 2) alongZ = v;
  }
  ASSERT_GE(alongZ, 0);
  BPoint corner = pixelOf(alongZ, hi);
  livetest::clickAt(w, corner);
  idle();
  ed3ddrawLatticeDef *lattice = ed3ddrawLatticeOf(edit3d.deform);
  int picked = 0;
  for (int h = 0; h < lattice->nbHandles; h++) picked += lattice->selected[h];
  EXPECT_EQ(picked, 2);
  stage(w, "handles_picked");
  enterAction(actionDeformMove);
  drag(w, corner, pt((int)corner.x + 30, (int)corner.y - 30));
  std::vector<vector3d> bent = pointsOf(box);
  stage(w, "lattice_bent");
  int followed = 0, stayed = 0;
  for (size_t v = 0; v < rest.size(); v++) {
    vector3d d;
    vectorSub(&d, &bent[v], &rest[v]);
    if (rest[v].x == hi.x && rest[v].y == hi.y) followed += vectorLen(&d) > 1;
    if (rest[v].x == lo.x && rest[v].y == lo.y) stayed += vectorLen(&d) < 1e-3f;
  }
  EXPECT_EQ(followed, 2) << "the corner vertices under the handles";
  EXPECT_EQ(stayed, 2) << "the opposite corner";

  // cancelled, then the tube deformer over the box: a straight path of 4
  // points up its middle
  idle();
  ed3ddrawDeformCancel();
  edit3dEmptySelection(&edit3d);
  addElem(&edit3d.selection, newSelected3d(box));
  ASSERT_EQ(ed3ddrawDeformInit(&edit3d, 1, 1, 3), 1);
  ed3ddrawLatticeOf(edit3d.deform)->visible = 0;
  curve3dDef *path = newCurve3d(4);
  for (int i = 0; i < 4; i++)
    path->points[i] = {
        (lo.x + hi.x) / 2, (lo.y + hi.y) / 2, lo.z + (hi.z - lo.z) * i / 3, (unsigned char)(i % 3 == 0), 1, 0, 0};
  freeCurve3d(edit3d.curve3d);
  edit3d.curve3d = path;
  edit3d.selectKind = selKindCurve3dPoint;
  enterAction(actionDeformTube);
  // the view where the path stands most upright
  int view = 0;
  float tallest = -1;
  for (int v = 0; v < WIN3D_NB_VIEWS; v++) {
    float height = fabsf(pixelOf(v, {path->points[3].x, path->points[3].y, path->points[3].z}).y -
                         pixelOf(v, {path->points[0].x, path->points[0].y, path->points[0].z}).y);
    if (height > tallest) {
      tallest = height;
      view = v;
    }
  }
  ASSERT_GT(tallest, 8);  // the top and bottom points apart
  BPoint top = pixelOf(view, {path->points[3].x, path->points[3].y, path->points[3].z});
  livetest::clickAt(w, top);
  idle();
  ASSERT_EQ(nbElem(edit3d.selection), 1);
  EXPECT_EQ(((selected3dDef *)edit3d.selection->element)->index, 3);
  drag(w, top, pt((int)top.x + 30, (int)top.y));
  std::vector<vector3d> tubed = pointsOf(box);
  stage(w, "tube_bent");
  float topShift = 0, bottomShift = 0;
  for (size_t v = 0; v < rest.size(); v++) {
    vector3d d;
    vectorSub(&d, &tubed[v], &rest[v]);
    if (rest[v].z == hi.z) topShift = fmaxf(topShift, vectorLen(&d));
    if (rest[v].z == lo.z) bottomShift = fmaxf(bottomShift, vectorLen(&d));
  }
  EXPECT_GT(topShift, 1) << "the top follows the path's end";
  EXPECT_LT(bottomShift, 1e-3) << "the bottom stays";

  programtest::quit(w);
  ASSERT_EQ(run.program.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(edit3d.deform, nullptr) << "quitting ran the lattice's clean-up";
}
