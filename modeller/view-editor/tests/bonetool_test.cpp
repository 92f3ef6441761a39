// The skeleton tools driven through view 1: picking bones by their handles
// with and without Shift, end drags that re-aim a bone (Eigen judging the
// frames in double), moving and rolling a bone, adding chained bones,
// attaching and weighting vertices, posing joints by dragging (Eigen
// judging the posed ends), the vertex rectangle, the popup, entering the
// tools and their clean-up, and the pixels of the bones each display draws.
#include <Eigen/Geometry>

#include <algorithm>
#include <tuple>

#include "3dedcalls.h"
#include "bonetest.h"
#include "viewpixels.h"

namespace {

using Bones = BoneTest;

// The fixed colours of a selected bone's x and y axes.
const int BONE_X = 35, BONE_Y = 180;

TEST_F(Bones, APressPicksTheFirstHandleParentFirstAndShiftTogglesIt) {
  arm();
  point3dDef s{}, e{};
  s.local = {1, 15, 0};
  e.local = {1, 20, 0};
  bone3dDef *stub = addBone3d(upper_, &s, &e, "stub");  // handle (201, 184), beside upper's (200, 186)
  s.local = {3, 16, 0};
  e.local = {3, 21, 0};
  addBone3d(obj_->bones, &s, &e, "twin");  // the root's second son, its handle (203, 183) on stub's box
  edit3d.action = actionBoneSelect;
  const struct {
    bool shift;
    int x, y;
    std::vector<bone3dDef *> before, after;
  } cases[] = {
      {false, 200, 185, {lower_}, {upper_}},          // parent before child
      {false, 202, 181, {}, {stub}},                  // only the child's box
      {false, 204, 182, {}, {stub}},                  // stub's and twin's boxes: the first found
      {false, 200, 166, {upper_, lower_}, {lower_}},  // plain press: one bone
      {true, 200, 166, {upper_}, {lower_, upper_}},   // Shift adds at the head
      {true, 200, 166, {upper_, lower_}, {upper_}},   // Shift on a selected one removes it
      {false, 300, 300, {upper_}, {upper_}},          // a miss changes nothing
  };
  for (const auto &c : cases) {
    edit3dEmptySelection(&edit3d);
    for (auto it = c.before.rbegin(); it != c.before.rend(); ++it) {
      selected3dDef *entry = newSelected3d(obj_);
      entry->bone = *it;
      addElem(&edit3d.selection, entry);
    }
    test_kit::SetModifiers(c.shift ? B_LEFT_SHIFT_KEY : 0);
    calls().clear();
    status().clear();
    // the press lies on no end of the current (first selected) bone
    press(c.x, c.y);
    release(c.x, c.y);
    EXPECT_EQ(selectedBones(), c.after) << c.x << "," << c.y << " shift " << c.shift;
    // a pick shows the picked bone's start and refreshes the views and the object list
    bool picked = c.x != 300;
    const std::vector<std::string> refreshes = {"redraw", "update"};
    EXPECT_EQ(calls(), picked ? refreshes : std::vector<std::string>());
    EXPECT_EQ(status().size(), picked ? 1u : 0u);
  }
  EXPECT_EQ(status().size(), 0u);
  calls().clear();
  click(200, 166);
  EXPECT_EQ(status(), std::vector<std::string>{"bone :\nx=0\ny=30\nz=0"});
  // the move cursor over the current bone's start or end
  for (auto [x, y, shown] : {std::tuple{200, 170, CURSOR_MOVE}, {200, 150, CURSOR_MOVE}, {200, 160, CURSOR_DEFAULT}}) {
    send(grEvMove, x, y);
    EXPECT_EQ(cursor(), shown) << x << "," << y;
  }
  test_kit::SetModifiers(0);
}

TEST_F(Bones, AFatherIsMarkedOnlyWhileBoneEntriesLeadTheSelection) {
  arm();
  selectBone(lower_);
  EXPECT_TRUE(fatherOfSelected(edit3d.selection, upper_));
  EXPECT_FALSE(fatherOfSelected(edit3d.selection, lower_));
  // a vertex entry put first by the rectangle stops the walk
  addElem(&edit3d.selection, newSelected3d(obj_));
  EXPECT_FALSE(fatherOfSelected(edit3d.selection, upper_));
}

// Re-aiming: the other end stays, X is the old X made perpendicular to the
// new direction (Eigen, double), Y = direction x X, the sons stay.
TEST_F(Bones, DraggingAnEndReaimsTheBoneKeepingTheOtherEndAndTheSons) {
  arm();
  const struct {
    int action;
    int pressX, pressY;  // on upper's start (200, 190) or end (200, 170)
    int x, y;
    float grid;
    vector3d start, end;
  } cases[] = {
      {actionBoneSelect, 200, 170, 220, 170, 0, {0, 10, 0}, {20, 30, 0}},
      {actionBoneSelect, 200, 190, 180, 200, 0, {-20, 0, 0}, {0, 30, 0}},
      {actionBoneMove, 200, 170, 200, 160, 0, {0, 10, 0}, {0, 40, 0}},
      {actionBoneMove, 200, 190, 190, 190, 0, {-10, 10, 0}, {0, 30, 0}},
      {actionBoneSelect, 203, 173, 220, 170, 0, {0, 10, 0}, {20, 30, 0}},  // the corner of the end's box
      {actionBoneSelect, 204, 170, 220, 170, 0, {0, 10, 0}, {0, 30, 0}},   // a pixel beyond: nothing
      {actionBoneSelect, 200, 190, 183, 197, 4, {-16, 4, 0}, {0, 30, 0}},  // the start on the grid
      {actionBoneMove, 200, 170, 219, 163, 4, {0, 10, 0}, {20, 36, 0}},    // the end on the grid
  };
  for (const auto &c : cases) {
    bone3dDef saved = *upper_;
    vector3d lowerStart = lower_->center.local;
    selectBone(upper_);
    edit3d.gridStepX = edit3d.gridStepY = c.grid;
    edit3d.action = c.action;
    press(c.pressX, c.pressY);
    status().clear();
    calls().clear();
    dragTo(c.x, c.y);
    release(c.x, c.y);
    Eigen::Vector3d s = eig(c.start), e = eig(c.end), d = (e - s).normalized();
    // the drag shows the end it moves and redraws the views
    const vector3d &shown = c.pressY > 180 ? c.start : c.end;
    char text[64];
    snprintf(text, sizeof text, "bone :\nx=%g\ny=%g\nz=%g", (double)shown.x, (double)shown.y, (double)shown.z);
    bool held = c.pressX != 204;
    EXPECT_EQ(status(), held ? std::vector<std::string>{text} : std::vector<std::string>());
    EXPECT_EQ(calls().size(), held ? 1u : 0u);
    Eigen::Vector3d oldX = eig(saved.xAxis.local);
    Eigen::Vector3d x = (oldX - d * oldX.dot(d)).normalized();
    EXPECT_LT((eig(upper_->center.local) - s).norm(), 1e-5);
    EXPECT_NEAR(upper_->length, (e - s).norm(), 1e-4);
    EXPECT_LT((eig(upper_->zAxis.local) - d).norm(), 1e-5);
    EXPECT_LT((eig(upper_->xAxis.local) - x).norm(), 1e-5);
    EXPECT_LT((eig(upper_->yAxis.local) - d.cross(x)).norm(), 1e-5);
    EXPECT_EQ(lower_->center.local.y, lowerStart.y) << "the son stays";
    // back to the rest frame for the next case
    upper_->center = saved.center;
    upper_->xAxis = saved.xAxis;
    upper_->yAxis = saved.yAxis;
    upper_->zAxis = saved.zAxis;
    upper_->length = saved.length;
  }
}

TEST_F(Bones, AnEndDraggedOntoTheOtherIsRefusedAndACollapsedXAxisTakesAPerpendicularOne) {
  arm();
  selectBone(upper_);
  edit3d.action = actionBoneSelect;
  bone3dDef before = *upper_;
  drag(200, 170, 200, 190);  // the end onto the start
  EXPECT_EQ(upper_->length, before.length);
  EXPECT_EQ(upper_->zAxis.local.y, 1);
  // the direction turned onto the old X axis (1, 0, 0)
  vector3d s = {0, 0, 0}, e = {0, 0, 0};
  s = upper_->center.local;
  e = {s.x + 10, s.y, s.z};
  ASSERT_TRUE(ed3ddrawBoneReaim(upper_, &s, &e));
  Eigen::Vector3d x = eig(upper_->xAxis.local), d = eig(upper_->zAxis.local), y = eig(upper_->yAxis.local);
  EXPECT_NEAR(x.norm(), 1, 1e-6);
  EXPECT_NEAR(x.dot(d), 0, 1e-6);
  EXPECT_LT((y - d.cross(x)).norm(), 1e-6);
  EXPECT_FALSE(ed3ddrawBoneReaim(upper_, &s, &s));
}

TEST_F(Bones, TheMoveToolTranslatesOneBoneAndRollsItsXAxisOneDegreePerKey) {
  arm();
  edit3d.action = actionBoneMove;
  // a release in the select tool ends its drag state
  edit3d.action = actionBoneSelect;
  click(300, 300);
  edit3d.action = actionBoneMove;
  // nothing selected: the tool ignores a press even on the root's handle
  edit3dEmptySelection(&edit3d);
  drag(200, 198, 210, 198);
  EXPECT_EQ(obj_->bones->center.local.x, 0);
  selectBone(upper_);
  // the move cursor over the handle, the start and the end
  const struct {
    int x, y, cursor;
  } hovers[] = {{200, 186, CURSOR_MOVE}, {200, 192, CURSOR_MOVE}, {200, 170, CURSOR_MOVE}, {205, 179, CURSOR_DEFAULT}};
  for (const auto &h : hovers) {
    send(grEvMove, h.x, h.y);
    EXPECT_EQ(cursor(), h.cursor) << h.x << "," << h.y;
  }
  press(205, 179);  // beside the bone: nothing held
  EXPECT_EQ(cursor(), CURSOR_DEFAULT);
  dragTo(230, 150);
  release(230, 150);
  EXPECT_EQ(upper_->center.local.y, 10);
  EXPECT_EQ(upper_->length, 20);
  edit3d.gridStepX = edit3d.gridStepY = 4;
  press(200, 186);
  EXPECT_EQ(cursor(), CURSOR_MOVE);
  calls().clear();
  dragTo(211, 175);  // the handle (0, 14) to (11, 25), on the grid (12, 24)
  EXPECT_EQ(calls(), std::vector<std::string>{"redraw"});
  release(211, 175);
  EXPECT_EQ(cursor(), CURSOR_DEFAULT);
  EXPECT_EQ(upper_->center.local.x, 12);
  EXPECT_EQ(upper_->center.local.y, 20);
  EXPECT_EQ(status().back(), "bone :\nx=12\ny=20\nz=0");
  dragTo(250, 150);  // after the release a drag holds nothing
  EXPECT_EQ(upper_->center.local.x, 12);
  EXPECT_EQ(upper_->length, 20);
  edit3d.gridStepX = edit3d.gridStepY = 0;
  drag(212, 176, 210, 176);  // the handle by (-2, 0)
  EXPECT_EQ(upper_->center.local.x, 10);
  EXPECT_EQ(upper_->center.local.y, 20);
  EXPECT_EQ(lower_->center.local.x, 0) << "the son stays";
  Eigen::Vector3d x0 = eig(upper_->xAxis.local), d = eig(upper_->zAxis.local);
  calls().clear();
  key('r');
  key('R');
  key('s');
  EXPECT_EQ(calls(), (std::vector<std::string>{"redraw", "redraw"}));
  Eigen::Vector3d expected = Eigen::AngleAxisd(2 * M_PI / 180, d) * x0;
  EXPECT_LT((eig(upper_->xAxis.local) - expected).norm(), 1e-5);
  EXPECT_LT((eig(upper_->yAxis.local) - d.cross(eig(upper_->xAxis.local))).norm(), 1e-5);
  EXPECT_EQ(status().back().rfind("bone x:\n", 0), 0u);
}

TEST_F(Bones, AddingChainsNamedBonesAndAClickWithoutLengthAddsNone) {
  arm();
  selectBone(lower_);
  edit3d.action = actionBoneAdd;
  drag(200, 150, 200, 130);  // from (0, 50) up to (0, 70)
  ASSERT_EQ(lower_->nbSons, 1);
  bone3dDef *added = lower_->sons[0];
  EXPECT_STREQ(added->name, "bone");  // the dialog's default
  EXPECT_EQ(added->center.local.y, 50);
  EXPECT_EQ(added->length, 20);
  EXPECT_EQ(selectedBones(), std::vector<bone3dDef *>{added});
  drag(200, 130, 220, 130);  // chained on the new bone
  ASSERT_EQ(added->nbSons, 1);
  EXPECT_EQ(added->sons[0]->zAxis.local.x, 1);
  click(250, 250);  // no length: refused
  EXPECT_EQ(added->sons[0]->nbSons, 0);
  EXPECT_EQ(bone3dNbBones(obj_->bones), 5);
  // on the grid: the start at the press, the end at the last drag's pixel
  bone3dDef *last = added->sons[0];
  edit3d.gridStepX = edit3d.gridStepY = 4;
  press(219, 129);   // (19, 71): (20, 72)
  dragTo(231, 115);  // (31, 85): (32, 84)
  EXPECT_EQ(status().back(), "bone :\nx=32\ny=84\nz=0");
  calls().clear();
  status().clear();
  release(250, 100);
  ASSERT_EQ(last->nbSons, 1);
  EXPECT_EQ(last->sons[0]->center.local.x, 20);
  EXPECT_EQ(last->sons[0]->center.local.y, 72);
  EXPECT_FLOAT_EQ(last->sons[0]->length, sqrtf(12 * 12 + 12 * 12));
  EXPECT_EQ(status(), std::vector<std::string>{"bone :\nx=32\ny=84\nz=0"});
  EXPECT_EQ(calls(), std::vector<std::string>{"redraw"});
  release(250, 100);  // a release without a press adds nothing
  EXPECT_EQ(bone3dNbBones(obj_->bones), 6);
  // the rubber band: the line of the last drag alone, from the press
  edit3d.gridStepX = edit3d.gridStepY = 0;
  test_kit::Capture band = viewpixels::drawn(&view_, [&] {
    press(200, 150);
    dragTo(200, 130);
    dragTo(220, 130);
  });
  const uint32 back = band.At(100, 100) & 0xFFFFFF;
  EXPECT_EQ(band.At(210, 140) & 0xFFFFFF, back ^ 0xFFFFFF) << "the band, inverted";
  EXPECT_EQ(band.At(200, 140) & 0xFFFFFF, back) << "the first band, inverted again to erase it";
  EXPECT_EQ(status().back(), "bone :\nx=20\ny=70\nz=0");
}

TEST_F(Bones, AttachingAndWeightingVerticesKeepTheWeightsNormalised) {
  arm();
  bone3dDef *root = obj_->bones;
  selectBone(upper_);
  edit3d.action = actionBoneAttach;
  calls().clear();
  click(205, 180);  // vertex 5 (row 2): root-only, attached
  EXPECT_EQ(calls(), std::vector<std::string>{"redraw"});
  EXPECT_FLOAT_EQ(weightOf(upper_, 5), 0.5f);
  EXPECT_FLOAT_EQ(weightOf(root, 5), 0.5f);
  EXPECT_EQ(status().back(), "bone :\nnb pts=1");
  click(205, 180);  // detached: back on the root alone
  EXPECT_EQ(upper_->nbVertices, 0);
  EXPECT_FLOAT_EQ(weightOf(root, 5), 1);
  selectBone(root);
  click(205, 180);  // detaching from the root alone leaves it there
  EXPECT_FLOAT_EQ(weightOf(root, 5), 1);
  click(300, 300);  // no vertex: nothing
  // typed weights: unreadable changes nothing, negative counts as 0
  selectBone(upper_);
  edit3d.action = actionBoneAttach;
  click(205, 180);
  const struct {
    const char *answer;
    int changed;
    float onUpper, onRoot;
  } typed[] = {{"abc", 0, 0.5f, 0.5f},
               {"3", 1, 6 / 7.0f, 1 / 7.0f},
               {"", 0, 6 / 7.0f, 1 / 7.0f},
               {"0.5", 1, 7 / 9.0f, 2 / 9.0f},
               {"-2", 1, 0, 1}};
  for (const auto &t : typed) {
    int k = -1;
    for (int i = 0; i < upper_->nbVertices; i++)
      if (upper_->vertexIndexes[i] == 5) k = i;
    EXPECT_EQ(ed3ddrawAnimSetWeight(upper_, k < 0 ? 0 : k, t.answer), k < 0 ? 0 : t.changed) << t.answer;
    EXPECT_FLOAT_EQ(weightOf(upper_, 5), t.onUpper) << t.answer;
    EXPECT_FLOAT_EQ(weightOf(root, 5), t.onRoot) << t.answer;
  }
  // the weight tool asks only for attached vertices; headless the dialog
  // answers its preset, which changes nothing
  edit3d.action = actionBoneWeight;
  status().clear();
  click(195, 200);
  EXPECT_TRUE(status().empty());
  edit3d.action = actionBoneAttach;
  click(205, 180);
  edit3d.action = actionBoneWeight;
  calls().clear();
  status().clear();
  press(205, 180);
  EXPECT_EQ(status(), std::vector<std::string>{"bone :\nnb pts=1"});
  release(205, 180);
  EXPECT_FLOAT_EQ(weightOf(upper_, 5), 0.5f);
  EXPECT_EQ(calls(), std::vector<std::string>{"redraw"});
}

TEST_F(Bones, APressAttachesTheNearestVertexInItsBoxAndTheFirstFoundOnATie) {
  arm();
  selectBone(upper_);
  edit3d.action = actionBoneAttach;
  // vertex 5 at (5, 20, 0), pixel (205, 180); vertex 4 put beside it
  const struct {
    int moved;  // this vertex put at p
    vector3d p;
    int x, y;
    int attached;
  } cases[] = {
      {4, {5, 20, 10}, 205, 180, 5},   // 4 behind 5: the nearer
      {4, {5, 20, -10}, 205, 180, 4},  // 4 in front
      {4, {5, 20, 0}, 205, 180, 4},    // a tie: the first found
      {1, {-5, 0, 0}, 195, 200, 0},    // a tie with the first vertex
      {4, {-5, 20, 0}, 208, 183, 5},   // the corner of 5's box
      {4, {-5, 20, 0}, 209, 180, -1},  // a pixel beyond: none
  };
  for (const auto &c : cases) {
    vector3d saved = obj_->mesh.points[c.moved].local;
    obj_->mesh.points[c.moved].local = c.p;
    upper_->nbVertices = 0;
    click(c.x, c.y);
    std::vector<int> attached(upper_->vertexIndexes, upper_->vertexIndexes + upper_->nbVertices);
    EXPECT_EQ(attached, c.attached < 0 ? std::vector<int>() : std::vector<int>{c.attached}) << c.x << "," << c.y;
    obj_->mesh.points[c.moved].local = saved;
  }
}

TEST_F(Bones, PoseDragsTurnRotationJointsHalfADegreePerPixelWithinTheirRanges) {
  arm();
  edit3d.action = actionPoseEdit;
  drag(200, 150, 220, 150);  // no edit keyframe: nothing happens
  keyframeDef *kf = pose();
  lower_->minXRot = -20;
  lower_->maxXRot = 20;
  lower_->minYRot = lower_->maxYRot = 5;  // an empty range holds its value
  edit3d.action = actionPoseEdit;
  const struct {
    float fromX;  // the joint's X rotation at the press
    int dx, dy;
    float xRot, yRot;
  } cases[] = {{0, 20, 0, 10, 5}, {0, -60, 0, -20, 5}, {0, 100, -40, 20, 5}, {8, 4, 0, 10, 5}};
  for (const auto &c : cases) {
    jointOf(lower_)->xRot = c.fromX;
    jointOf(lower_)->yRot = 5;
    keyframeSetPos(kf, &obj_->mesh, &matrixUnit);
    press(200, 150);  // lower's posed end
    EXPECT_EQ(status().back(), "bone : lower\n nb pts=0");
    calls().clear();
    dragTo(200 + c.dx, 150 + c.dy);
    EXPECT_EQ(calls(), std::vector<std::string>{"redraw"});
    release(200 + c.dx, 150 + c.dy);
    EXPECT_EQ(jointOf(lower_)->xRot, c.xRot) << c.dx;
    EXPECT_EQ(jointOf(lower_)->yRot, c.yRot) << c.dx;
    vector3d end;
    ed3ddrawBonePosedEnd(lower_, &end);
    EXPECT_LT((eig(end) - posedEnd(lower_, kf)).norm(), 1e-4) << c.dx;
  }
  // a press on no posed end holds no joint
  press(250, 250);
  calls().clear();
  dragTo(260, 250);
  release(260, 250);
  EXPECT_EQ(jointOf(lower_)->xRot, 10);
  EXPECT_TRUE(calls().empty());
  // the upper joint upwards from 4 degrees: yRot follows vertical movement
  jointOf(upper_)->yRot = 4;
  keyframeSetPos(kf, &obj_->mesh, &matrixUnit);
  press(200, 170);
  dragTo(200, 150);
  release(200, 150);
  EXPECT_EQ(jointOf(upper_)->yRot, 14);
  vector3d end;
  ed3ddrawBonePosedEnd(lower_, &end);
  EXPECT_LT((eig(end) - posedEnd(lower_, kf)).norm(), 1e-4);
}

TEST_F(Bones, PoseDragsSlideTranslationJointsMoveTheWholePoseAtTheRootAndDropAStaleJoint) {
  arm();
  keyframeDef *kf = pose();
  edit3d.action = actionPoseEdit;
  upper_->joint = JOINT_TRANSLATION;
  upper_->minTrans = 0;
  upper_->maxTrans = 3;
  // a bone without a joint only says so
  upper_->joint = JOINT_FIXED;
  drag(200, 170, 204, 170);
  EXPECT_EQ(jointOf(upper_)->trans, 0);
  EXPECT_EQ(status().back(), "bone : upper\n nb pts=0\no joint");
  upper_->joint = JOINT_TRANSLATION;
  calls().clear();
  drag(200, 170, 204, 170);
  EXPECT_EQ(jointOf(upper_)->trans, 2);
  EXPECT_EQ(calls(), std::vector<std::string>{"redraw"});
  vector3d end;
  ed3ddrawBonePosedEnd(upper_, &end);
  EXPECT_EQ(end.y, 32) << "the pose follows the joint";
  drag(200, 168, 202, 168);  // upper's end now at (0, 32): on from 2
  EXPECT_EQ(jointOf(upper_)->trans, 3);
  drag(200, 167, 220, 167);  // beyond the range
  EXPECT_EQ(jointOf(upper_)->trans, 3);
  EXPECT_EQ(status().back(), "bone : upper\n nb pts=0\ntrans=3");
  // the root's end: the whole pose moves, snapped to the grid
  edit3d.gridStepX = 4;  // y and z unsnapped
  calls().clear();
  drag(200, 190, 211, 181);  // (0, 10) to (11, 19): (12, 19)
  EXPECT_EQ(calls(), std::vector<std::string>{"redraw"});
  EXPECT_EQ(kf->matrix.m[0][3], 12);
  EXPECT_EQ(kf->matrix.m[1][3], 9);
  drag(212, 181, 223, 179);  // on from (12, 19) to (23, 21): (24, 21)
  EXPECT_EQ(kf->matrix.m[0][3], 24);
  EXPECT_EQ(kf->matrix.m[1][3], 11);
  EXPECT_EQ(kf->matrix.m[2][3], 0);
  EXPECT_FLOAT_EQ(obj_->mesh.points[0].local.x, -5 + 24) << "the strip follows its root";
  EXPECT_EQ(status().back(), "pos :\nx=24\ny=11\nz=0");
  // a joint chosen in another keyframe with as many joints as its index is dropped
  press(224, 136);  // lower's posed end: (24, 64) with upper slid by 3
  ASSERT_EQ(ed3dAnimDrag.joint, 2);
  keyframeDef *other = newKeyframe(obj_->bones);
  other->nbJoints = 2;
  edit3d.keyframe = other;
  dragTo(230, 147);
  EXPECT_EQ(ed3dAnimDrag.joint, -1);
  other->nbJoints = 3;
  edit3d.keyframe = kf;
  freeKeyframe(other);
  EXPECT_EQ(jointOf(lower_)->xRot, 0);
  // seen from the side (looking along +x) the root's end takes the pose
  // along z too, twice, landing under the mouse each time
  setSideView();
  for (int step = 1; step <= 2; step++) {
    vector3d end;
    ed3ddrawBonePosedEnd(obj_->bones, &end);
    auto [x, y] = pixelOf(end);
    drag(x, y, x + 12, y);
    ed3ddrawBonePosedEnd(obj_->bones, &end);
    auto [ex, ey] = pixelOf(end);
    EXPECT_NEAR(ex, x + 12, 1) << step;
    EXPECT_EQ(ey, y) << step;
    EXPECT_EQ(kf->matrix.m[0][3], 24) << step;
    EXPECT_EQ(kf->matrix.m[1][3], 11) << step;
  }
  EXPECT_NE(kf->matrix.m[2][3], 0);
}

TEST_F(Bones, TheVertexRectangleAddsWithShiftWithoutDuplicatesAndReplacesOnlyWhenItFindsSome) {
  arm();
  edit3d.action = actionBoneVertexRectSelect;
  drag(190, 205, 210, 185);  // rows 0 and 1: vertices 0..3
  EXPECT_EQ(nbElem(edit3d.selection), 4);
  EXPECT_EQ(ed3ddrawAnimCurrentBone(), obj_->bones) << "vertex entries first: the root is current";
  test_kit::SetModifiers(B_LEFT_SHIFT_KEY);
  drag(190, 195, 210, 175);  // rows 1 and 2: only 4 and 5 are new
  test_kit::SetModifiers(0);
  EXPECT_EQ(nbElem(edit3d.selection), 6);
  calls().clear();
  EXPECT_EQ(send(grEvButtonDown, 300, 300), 1);  // nothing inside: the selection stays
  EXPECT_EQ(status().back(), "from :\nx=100\ny=-100\nz=0");
  EXPECT_EQ(send(grEvDrag, 320, 320), 1);
  EXPECT_EQ(status().back(), "to :\nx=120\ny=-120\nz=0");
  EXPECT_EQ(send(grEvButtonUp, 320, 320), 1);
  EXPECT_EQ(nbElem(edit3d.selection), 6);
  EXPECT_EQ(status().back(), "nb vertices :\n6");
  EXPECT_EQ(logLines().back(), "vertex: rectangle vertex selection");
  EXPECT_EQ(std::count(calls().begin(), calls().end(), "update"), 2) << "at the press and the release";
  EXPECT_EQ(send(grEvButton2Up, 100, 100), 1);
  EXPECT_NE(window_.popup, nullptr) << "the default popup";
  drag(190, 205, 198, 195);  // vertex 0 alone, without Shift: it alone
  EXPECT_EQ(nbElem(edit3d.selection), 1);
  drag(190, 155, 210, 145);  // the last row: vertices 10 and 11
  EXPECT_EQ(nbElem(edit3d.selection), 2);
  selectBone(upper_);  // a bone's entry holds no vertex 0
  test_kit::SetModifiers(B_LEFT_SHIFT_KEY);
  drag(190, 205, 198, 195);
  test_kit::SetModifiers(0);
  EXPECT_EQ(nbElem(edit3d.selection), 2);
  setPerspective();
  drag(190, 205, 190, 185);  // no width in perspective: no bounding planes, nothing changes
  EXPECT_EQ(nbElem(edit3d.selection), 2);
  // shaded, a vertex counts when it is a corner of a face turned to the
  // eye: the strip's faces look away from it, but for face 0 (rows 0 and
  // 1) turned round; the rectangle holds rows 0 and 1 (pixels 173..227,
  // 147..200 here)
  auto indexes = [] {
    std::vector<int> out;
    for (listDef *n = edit3d.selection; n; n = n->next) out.push_back(((selected3dDef *)n->element)->index);
    return out;
  };
  draw_->drawType = ED3D_SOLID;
  vectorNeg(&obj_->mesh.faces[0].normal.local);
  drag(160, 210, 240, 140);
  EXPECT_EQ(indexes(), (std::vector<int>{0, 1, 2, 3})) << "from the front: face 0's corners";
  draw_->worldToView.m[0][0] = draw_->worldToView.m[2][2] = -1;  // half a turn about y
  drag(160, 210, 240, 140);
  EXPECT_EQ(indexes(), (std::vector<int>{2, 3})) << "from behind: row 1, on face 1";
  edit3d.animObj = nullptr;  // no edited object: nothing to select in
  EXPECT_EQ(send(grEvButtonDown, 190, 205), 1);
  EXPECT_EQ(send(grEvButtonUp, 210, 185), 1);
  EXPECT_EQ(nbElem(edit3d.selection), 2);
}

TEST_F(Bones, ThePopupGreysTheSelectionItemsWhenNothingIsSelectedAndCallsTheRemoval) {
  arm();
  edit3dEmptySelection(&edit3d);
  edit3d.action = actionBoneSelect;
  send(grEvButton2Up, 100, 100);
  ASSERT_NE(window_.popup, nullptr);
  EXPECT_EQ(texts(window_.popup), (std::vector<std::string>{"View", "-", "Select Bone", "Edit selected bone (grey)",
                                                            "Add Bone tool", "Remove selected Bones (grey)"}));
  selectBone(upper_);
  static int removals;
  removals = 0;
  ed3dToolCalls.anim3dDelBonesCallback = [] { return ++removals; };
  popupMenuDef *popup = ed3ddrawObjAnimPopup(&view_, 100, 100);
  ASSERT_NE(popup, nullptr);
  choose(popup, 5);
  EXPECT_EQ(removals, 1);
  choose(popup, 4);
  EXPECT_EQ(edit3d.action, actionBoneAdd);
  // the weight tool still has the bone popup, pose editing the default one;
  // every event answers 1, which keeps the program's event loop going
  edit3d.action = actionBoneWeight;
  window_.popup = nullptr;
  EXPECT_EQ(send(grEvButton2Up, 100, 100), 1);
  EXPECT_EQ(window_.popup, popup);
  edit3d.action = actionPoseEdit;
  EXPECT_EQ(send(grEvButton2Up, 100, 100), 1);
  EXPECT_NE(window_.popup, popup);
  EXPECT_EQ(send(grEvButtonDown, 100, 100), 1);
  edit3d.action = actionBoneMove;  // without an edited object too
  edit3d.animObj = nullptr;
  edit3dEmptySelection(&edit3d);
  EXPECT_EQ(send(grEvButtonDown, 200, 186), 1);
}

TEST_F(Bones, EnteringMakesTheFirstSelectedObjectEditedWithARootAndUndoEndsTheDrag) {
  editObj3dDef *cube = addObject(centredCube(20), "Cube");
  edit3dEmptySelection(&edit3d);
  EXPECT_FALSE(ed3ddrawAnimStart(actionBoneSelect));
  EXPECT_EQ(edit3d.action, actionObjSelect);
  selectObjects({cube});
  ASSERT_TRUE(ed3ddrawAnimStart(actionBoneMove));
  EXPECT_EQ(edit3d.animObj, cube);
  ASSERT_NE(cube->bones, nullptr);
  EXPECT_EQ(selectedBones(), std::vector<bone3dDef *>{cube->bones});
  EXPECT_EQ(edit3d.action, actionBoneMove);
  // a drag in progress is ended by the clean-up that an undo runs first
  vector3d handle;
  ed3ddrawBoneHandle(cube->bones, &handle);
  auto [hx, hy] = pixelOf(handle);
  press(hx, hy);
  EXPECT_EQ(ed3dAnimDrag.drag, 1);
  ASSERT_TRUE(edit3d.allocatedSet);
  edit3d.allocatedFree();
  EXPECT_EQ(ed3dAnimDrag.drag, 0);
}

TEST_F(Bones, EveryDisplayDrawsTheBonesItShowsWhereTheyAre) {
  arm();
  pose();
  selectBone(lower_);
  // Three pixels of the lower bone in view 1: its middle (200, 158) on the
  // grid's line x = 200, the left side of its handle box (197, 166) and of
  // the box at its end (197, 152). Edited, the bone is drawn in the
  // selected bone colour with its handle and its selected ends; posed (and
  // in the keyframe editor) in the unselected colour with a box at each
  // posed end and no handle; while posing without "show bones" not at all.
  enum Display { EDITED, POSED, HIDDEN };
  const struct {
    int action;
    Display shown, withShowBones;
  } cases[] = {
      {actionBoneSelect, EDITED, EDITED}, {actionBoneAttach, EDITED, EDITED}, {actionPoseEdit, HIDDEN, POSED},
      {actionPoseIk, HIDDEN, POSED},      {actionKeyframeEdit, POSED, POSED}, {actionAnimPlay, HIDDEN, POSED},
  };
  const uint32 back = viewpixels::rgbOf(wireBackColor);
  const struct {
    uint32 middle, handle, end;
  } expected[] = {
      {viewpixels::rgbOf(selectedBoneColor), viewpixels::rgbOf(selectedBoxColor), viewpixels::rgbOf(selectedColor)},
      {viewpixels::rgbOf(unselectedColor), back, viewpixels::rgbOf(selectedBoxColor)},
      {viewpixels::rgbOf(gridColor), back, back},
  };
  for (int showBones = 0; showBones < 2; showBones++)
    for (const auto &c : cases) {
      SCOPED_TRACE(testing::Message() << "action " << c.action << " show bones " << showBones);
      edit3d.action = c.action;
      draw_->showBones = showBones;
      test_kit::Capture shot = viewpixels::drawn(&view_, [&] { ed3ddrawDraw(&view_); });
      const auto &want = expected[showBones ? c.withShowBones : c.shown];
      EXPECT_EQ(shot.At(200, 158) & 0xFFFFFF, want.middle);
      EXPECT_EQ(shot.At(197, 166) & 0xFFFFFF, want.handle);
      EXPECT_EQ(shot.At(197, 152) & 0xFFFFFF, want.end);
      EXPECT_EQ(shot.At(192, 146) & 0xFFFFFF, back) << "beside the arm";
    }
}

TEST_F(Bones, ASelectedBoneShowsItsAxesThreeUnitsLongItsStartAndWhileAttachingItsVertices) {
  arm();
  bone3dAttachVertex(upper_, 5);
  draw_->zoom = 4;  // world (x, y) is pixel (200 + 4 x, 200 - 4 y)
  // a pose left in the bone's matrix moves only the posed displays
  matrixSetUnit(&upper_->matrix);
  upper_->matrix.m[0][3] = 30;
  // Edges of upper's middle (198, 112) and from its start (198 and 202,
  // 152); its start box's left side (197, 158); the axis along +x from the
  // start (200, 160): 2.75 units (211, 160) and 3.5 units (214, 160), below
  // its letter; the box of vertex 5 (220, 120) at (218, 117).
  const struct {
    int action;
    std::vector<bone3dDef *> selected;
    bool rolled;  // x axis along z, y axis along +x
    int boneColor, axisColor;
    bool vertexBox;
  } cases[] = {
      {actionBoneSelect, {upper_}, false, selectedBoneColor, BONE_X, false},
      {actionBoneAttach, {upper_}, true, selectedBoneColor, BONE_Y, true},
      {actionBoneWeight, {upper_, lower_}, false, selectedBoneColor, BONE_X, true},  // selected beats father
      {actionBoneAttach, {lower_}, false, fatherBoneColor, -1, false},
      {actionBoneSelect, {}, false, unselectedBoneColor, -1, false},
  };
  const uint32 selected = viewpixels::rgbOf(selectedColor);
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "action " << c.action << " selected " << c.selected.size());
    upper_->xAxis.local = c.rolled ? vector3d{0, 0, 1} : vector3d{1, 0, 0};
    upper_->yAxis.local = c.rolled ? vector3d{1, 0, 0} : vector3d{0, 0, -1};
    edit3dEmptySelection(&edit3d);
    for (auto it = c.selected.rbegin(); it != c.selected.rend(); ++it) {
      selected3dDef *entry = newSelected3d(obj_);
      entry->bone = *it;
      addElem(&edit3d.selection, entry);
    }
    edit3d.action = c.action;
    test_kit::Capture shot = viewpixels::drawn(&view_, [&] { ed3ddrawDraw(&view_); });
    EXPECT_EQ(shot.At(198, 112) & 0xFFFFFF, viewpixels::rgbOf(c.boneColor));
    if (!c.rolled) {  // rolled, the x axis crosses them
      EXPECT_EQ(shot.At(198, 152) & 0xFFFFFF, viewpixels::rgbOf(c.boneColor)) << "an edge from the start";
      EXPECT_EQ(shot.At(202, 152) & 0xFFFFFF, viewpixels::rgbOf(c.boneColor)) << "another edge from the start";
    }
    for (int axis : {BONE_X, BONE_Y})
      EXPECT_EQ((shot.At(211, 160) & 0xFFFFFF) == viewpixels::rgbOf(axis), axis == c.axisColor) << axis;
    EXPECT_NE(shot.At(214, 160) & 0xFFFFFF, viewpixels::rgbOf(BONE_X)) << "beyond three units";
    EXPECT_EQ((shot.At(197, 158) & 0xFFFFFF) == selected, c.axisColor >= 0) << "the start's box";
    EXPECT_EQ((shot.At(218, 117) & 0xFFFFFF) == selected, c.vertexBox) << "the attached vertex's box";
  }
  // posed, the bone is drawn where its matrix puts it: 30 units right
  edit3d.action = actionPoseEdit;
  draw_->showBones = 1;
  test_kit::Capture posed = viewpixels::drawn(&view_, [&] { ed3ddrawDraw(&view_); });
  EXPECT_EQ(posed.At(318, 112) & 0xFFFFFF, viewpixels::rgbOf(unselectedColor));
  EXPECT_EQ(posed.At(198, 112) & 0xFFFFFF, viewpixels::rgbOf(wireBackColor));
  // an edited object without a skeleton, or none, shows no bone
  edit3d.action = actionBoneSelect;
  bone3dDef *root = obj_->bones;
  for (int step = 0; step < 2; step++) {
    if (step == 0) obj_->bones = nullptr;
    if (step == 1) edit3d.animObj = nullptr;
    test_kit::Capture none = viewpixels::drawn(&view_, [&] { ed3ddrawDraw(&view_); });
    EXPECT_EQ(none.At(198, 112) & 0xFFFFFF, viewpixels::rgbOf(wireBackColor)) << step;
    obj_->bones = root;
  }
  edit3d.animObj = obj_;
}

}  // namespace
