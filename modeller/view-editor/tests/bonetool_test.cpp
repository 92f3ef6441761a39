// The skeleton tools driven through view 1: picking bones by their handles
// with and without Shift, end drags that re-aim a bone (Eigen judging the
// frames in double), moving and rolling a bone, adding chained bones,
// attaching and weighting vertices, posing joints by dragging (Eigen
// judging the posed ends), the vertex rectangle, the popup, entering the
// tools and their clean-up, and the pixels of the bones each display draws.
#include <Eigen/Geometry>

#include "3dedcalls.h"
#include "bonetest.h"
#include "viewpixels.h"

namespace {

using Bones = BoneTest;

TEST_F(Bones, APressPicksTheFirstHandleParentFirstAndShiftTogglesIt) {
  arm();
  point3dDef s{}, e{};
  s.local = {1, 15, 0};
  e.local = {1, 20, 0};
  bone3dDef *stub = addBone3d(upper_, &s, &e, "stub");  // handle (201, 184), beside upper's (200, 186)
  edit3d.action = actionBoneSelect;
  const struct {
    bool shift;
    int x, y;
    std::vector<bone3dDef *> before, after;
  } cases[] = {
      {false, 200, 185, {lower_}, {upper_}},          // parent before child
      {false, 202, 181, {}, {stub}},                  // only the child's box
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
    // the press lies on no end of the current (first selected) bone
    press(c.x, c.y);
    release(c.x, c.y);
    EXPECT_EQ(selectedBones(), c.after) << c.x << "," << c.y << " shift " << c.shift;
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
    vector3d start, end;
  } cases[] = {
      {actionBoneSelect, 200, 170, 220, 170, {0, 10, 0}, {20, 30, 0}},
      {actionBoneSelect, 200, 190, 180, 200, {-20, 0, 0}, {0, 30, 0}},
      {actionBoneMove, 200, 170, 200, 160, {0, 10, 0}, {0, 40, 0}},
      {actionBoneMove, 200, 190, 190, 190, {-10, 10, 0}, {0, 30, 0}},
  };
  for (const auto &c : cases) {
    bone3dDef saved = *upper_;
    vector3d lowerStart = lower_->center.local;
    selectBone(upper_);
    edit3d.action = c.action;
    press(c.pressX, c.pressY);
    dragTo(c.x, c.y);
    release(c.x, c.y);
    Eigen::Vector3d s = eig(c.start), e = eig(c.end), d = (e - s).normalized();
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
  // nothing selected: the tool ignores the press
  drag(200, 186, 210, 186);
  EXPECT_EQ(upper_->center.local.x, 0);
  selectBone(upper_);
  drag(200, 186, 210, 176);  // the handle by (10, 10)
  EXPECT_EQ(upper_->center.local.x, 10);
  EXPECT_EQ(upper_->center.local.y, 20);
  EXPECT_EQ(lower_->center.local.x, 0) << "the son stays";
  Eigen::Vector3d x0 = eig(upper_->xAxis.local), d = eig(upper_->zAxis.local);
  key('r');
  key('R');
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
}

TEST_F(Bones, AttachingAndWeightingVerticesKeepTheWeightsNormalised) {
  arm();
  bone3dDef *root = obj_->bones;
  selectBone(upper_);
  edit3d.action = actionBoneAttach;
  click(205, 180);  // vertex 5 (row 2): root-only, attached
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
  } typed[] = {{"abc", 0, 0.5f, 0.5f}, {"3", 1, 6 / 7.0f, 1 / 7.0f}, {"", 0, 6 / 7.0f, 1 / 7.0f}, {"-2", 1, 0, 1}};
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
}

TEST_F(Bones, PoseDragsTurnRotationJointsHalfADegreePerPixelWithinTheirRanges) {
  arm();
  keyframeDef *kf = pose();
  lower_->minXRot = -20;
  lower_->maxXRot = 20;
  lower_->minYRot = lower_->maxYRot = 5;  // an empty range holds its value
  edit3d.action = actionPoseEdit;
  const struct {
    int dx, dy;
    float xRot, yRot;
  } cases[] = {{20, 0, 10, 5}, {-60, 0, -20, 5}, {100, -40, 20, 5}};
  for (const auto &c : cases) {
    jointOf(lower_)->xRot = 0;
    jointOf(lower_)->yRot = 5;
    keyframeSetPos(kf, &obj_->mesh, &matrixUnit);
    press(200, 150);  // lower's posed end
    dragTo(200 + c.dx, 150 + c.dy);
    release(200 + c.dx, 150 + c.dy);
    EXPECT_EQ(jointOf(lower_)->xRot, c.xRot) << c.dx;
    EXPECT_EQ(jointOf(lower_)->yRot, c.yRot) << c.dx;
    vector3d end;
    ed3ddrawBonePosedEnd(lower_, &end);
    EXPECT_LT((eig(end) - posedEnd(lower_, kf)).norm(), 1e-4) << c.dx;
  }
  // the upper joint upwards: yRot follows vertical movement
  press(200, 170);
  dragTo(200, 150);
  release(200, 150);
  EXPECT_EQ(jointOf(upper_)->yRot, 10);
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
  drag(200, 170, 204, 170);
  EXPECT_EQ(jointOf(upper_)->trans, 2);
  drag(200, 168, 220, 168);  // upper's end now at (0, 32)
  EXPECT_EQ(jointOf(upper_)->trans, 3);
  EXPECT_EQ(status().back(), "bone : upper\n nb pts=0\ntrans=3");
  // the root's end: the whole pose moves, snapped to the grid
  edit3d.gridStepX = 4;  // y and z unsnapped
  drag(200, 190, 211, 190);
  EXPECT_EQ(kf->matrix.m[0][3], 12);
  EXPECT_EQ(kf->matrix.m[1][3], 0);
  EXPECT_FLOAT_EQ(obj_->mesh.points[0].local.x, -5 + 12) << "the strip follows its root";
  EXPECT_EQ(status().back(), "pos :\nx=12\ny=0\nz=0");
  // a joint chosen in another keyframe with more joints is dropped
  press(212, 147);  // lower's posed end: (12, 53) with upper slid by 3
  ASSERT_EQ(ed3dAnimDrag.joint, 2);
  keyframeDef *other = newKeyframe(obj_->bones);
  other->nbJoints = 1;
  edit3d.keyframe = other;
  dragTo(230, 147);
  EXPECT_EQ(ed3dAnimDrag.joint, -1);
  other->nbJoints = 3;
  edit3d.keyframe = kf;
  freeKeyframe(other);
  EXPECT_EQ(jointOf(lower_)->xRot, 0);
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
  drag(300, 300, 320, 320);  // nothing inside: the selection stays
  EXPECT_EQ(nbElem(edit3d.selection), 6);
  EXPECT_EQ(status().back(), "nb vertices :\n6");
  EXPECT_EQ(logLines().back(), "vertex: rectangle vertex selection");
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
  edit3d.action = actionPoseEdit;  // pose editing has the default popup
  send(grEvButton2Up, 100, 100);
  EXPECT_NE(window_.popup, popup);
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

}  // namespace
