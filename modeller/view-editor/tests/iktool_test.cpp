// The inverse-kinematics tool driven through view 1: the joint gain of one
// bone, the angles held in their ranges whatever the target, a zero error
// changing nothing, a reachable target approached with Eigen judging the
// posed end in double, the chain stopping below the root, the target at
// the press depth whatever the grid, and the clean-up.
#include <Eigen/Geometry>

#include "bonetest.h"

namespace {

using Ik = BoneTest;

TEST_F(Ik, TheJointGainVanishesForAZeroErrorAndForAnAxisOrDirectionAlongTheError) {
  arm();
  pose();
  // upper at rest: direction +y, X axis the father's, (1, 0, 0)
  const vector3d x = {1, 0, 0}, y = {0, 0, -1}, up = {0, 1, 0};
  const struct {
    vector3d error, axis;
    float gain;
  } cases[] = {
      {{0, 0, 0}, x, 0},                       // no error
      {{5, 0, 0}, x, 0},                       // axis along the error
      {{0, 5, 0}, y, 0},                       // direction along the error
      {{0, 0, 5}, x, 5},                       // turning about x moves the end along +z
      {{0, 0, -5}, x, -5}, {{3, 0, 0}, y, 3},  // about (0, 0, -1): the end moves along +x
  };
  for (const auto &c : cases)
    EXPECT_FLOAT_EQ(ed3ddrawIkJointGain(upper_, &c.error, &c.axis, &up), c.gain)
        << c.error.x << "," << c.error.y << "," << c.error.z;
}

// A drag event on lower's end: whatever the target, every angle of the
// chain stays in its bone's range, and an empty range keeps its angle.
TEST_F(Ik, AnglesStayInTheirRangesWhateverTheTarget) {
  arm();
  keyframeDef *kf = pose();
  const struct {
    float minX, maxX, minY, maxY;
  } ranges[] = {{-180, 180, -180, 180}, {-10, 10, -5, 5}, {0, 0, -90, 90}, {-350, 350, 20, 20}};
  const int targets[][2] = {{300, 150}, {100, 150}, {200, 50}, {200, 300}, {260, 210}};
  edit3d.action = actionPoseIk;
  for (const auto &r : ranges)
    for (const auto &t : targets) {
      for (bone3dDef *b : {upper_, lower_}) {
        b->minXRot = r.minX;
        b->maxXRot = r.maxX;
        b->minYRot = r.minY;
        b->maxYRot = r.maxY;
        jointOf(b)->xRot = r.minX == r.maxX ? r.minX : 0;
        jointOf(b)->yRot = r.minY == r.maxY ? r.minY : 0;
      }
      keyframeSetPos(kf, &obj_->mesh, &matrixUnit);
      press(200, 150);
      dragTo(t[0], t[1]);
      release(t[0], t[1]);
      for (bone3dDef *b : {upper_, lower_}) {
        const joint3dDef *j = jointOf(b);
        EXPECT_GE(j->xRot, r.minX);
        EXPECT_LE(j->xRot, r.maxX);
        EXPECT_GE(j->yRot, r.minY);
        EXPECT_LE(j->yRot, r.maxY);
      }
      EXPECT_EQ(jointOf(obj_->bones)->xRot, 0) << "the root's joint is not in the chain";
    }
}

TEST_F(Ik, AnglesBeyondATurnAreBroughtIntoPlusMinus360WithoutLooping) {
  arm();
  pose();
  upper_->minXRot = upper_->minYRot = -1e30f;
  upper_->maxXRot = upper_->maxYRot = 1e30f;
  const struct {
    float before, after;
  } cases[] = {{370, 10},      {720, 360},       {-370, -10}, {-720, -360},
               {360.5f, 0.5f}, {-360.5f, -0.5f}, {1e20f, 0},  {90, 90}};
  listDef *chain = nullptr;
  addElem(&chain, jointOf(upper_));
  vector3d end;
  ed3ddrawBonePosedEnd(upper_, &end);  // no error: only the wrap acts
  for (const auto &c : cases) {
    jointOf(upper_)->xRot = c.before;
    ed3ddrawIkStep(chain, &end, IK_GAIN);
    float a = jointOf(upper_)->xRot;
    EXPECT_GE(a, -360) << c.before;
    EXPECT_LE(a, 360) << c.before;
    if (c.before != 1e20f) {
      EXPECT_FLOAT_EQ(a, c.after) << c.before;
    }
  }
  freeList(&chain);
}

TEST_F(Ik, AZeroErrorChangesNothingAndAReachableTargetIsApproached) {
  arm();
  for (int v : {8, 9, 10, 11}) bone3dAttachVertex(v < 10 ? upper_ : lower_, v);
  bone3dNormalizeWeights(&obj_->mesh, obj_->bones);
  keyframeDef *kf = pose();
  edit3d.action = actionPoseIk;
  press(200, 150);
  EXPECT_EQ(status().back(), "selected :\nlower");
  dragTo(200, 150);  // onto the end itself
  for (bone3dDef *b : {upper_, lower_}) {
    EXPECT_EQ(jointOf(b)->xRot, 0);
    EXPECT_EQ(jointOf(b)->yRot, 0);
  }
  // a target within reach, off to the right: the end comes near it, and
  // Eigen's pose from the joint values alone agrees with the skinning
  Eigen::Vector3d target(15, 40, 0);
  double before = (posedEnd(lower_, kf) - target).norm();
  for (int step = 0; step < 5; step++) dragTo(215, 160);
  release(215, 160);
  Eigen::Vector3d end = posedEnd(lower_, kf);
  EXPECT_LT((end - target).norm(), before / 4);
  vector3d skinned;
  ed3ddrawBonePosedEnd(lower_, &skinned);
  EXPECT_LT((eig(skinned) - end).norm(), 1e-3);
  EXPECT_EQ(status().back(), "target :\nx=15\ny=40\nz=0");
  // the strip is skinned from the last pose
  std::vector<vector3d> skin;
  for (int v = 0; v < obj_->mesh.nbPoints; v++) skin.push_back(obj_->mesh.points[v].local);
  keyframeSetPos(kf, &obj_->mesh, &matrixUnit);
  for (int v = 0; v < obj_->mesh.nbPoints; v++) {
    EXPECT_EQ(skin[v].x, obj_->mesh.points[v].local.x) << v;
    EXPECT_EQ(skin[v].y, obj_->mesh.points[v].local.y) << v;
  }
  EXPECT_NE(skin[11].x, 5) << "the lower bone's vertices moved";
  EXPECT_EQ(ed3dIkDrag.chain, nullptr) << "the release drops the chain";
}

TEST_F(Ik, ABoneOnTheRootTurnsAloneAndTheRootsEndTurnsNothing) {
  arm();
  pose();
  edit3d.action = actionPoseIk;
  press(201 + boxWidth, 170);  // a pixel beyond the box of upper's end
  ASSERT_EQ(ed3dIkDrag.chain, nullptr);
  press(200 + boxWidth, 170 - boxWidth);  // upper's end, at its box's corner: its father is the root
  ASSERT_EQ(nbElem(ed3dIkDrag.chain), 1);
  dragTo(230, 170);
  release(230, 170);
  EXPECT_NE(jointOf(upper_)->yRot, 0);
  EXPECT_EQ(jointOf(lower_)->xRot, 0);
  EXPECT_EQ(jointOf(lower_)->yRot, 0);
  float yRot = jointOf(upper_)->yRot;
  // the root's end: named, with an empty chain
  vector3d rootEnd;
  ed3ddrawBonePosedEnd(obj_->bones, &rootEnd);
  auto [rx, ry] = pixelOf(rootEnd);
  press(rx, ry);
  EXPECT_EQ(status().back(), "selected :\nroot");
  dragTo(rx + 30, ry);
  release(rx + 30, ry);
  EXPECT_EQ(jointOf(upper_)->yRot, yRot);
}

TEST_F(Ik, TheTargetKeepsThePressDepthWhateverTheGridAndTheCleanUpDropsTheChain) {
  arm();
  pose();
  edit3d.gridStepX = edit3d.gridStepY = edit3d.gridStepZ = 7;
  ASSERT_TRUE(ed3ddrawIkStart());
  EXPECT_EQ(edit3d.action, actionPoseIk);
  press(200, 150);
  dragTo(203, 151);
  EXPECT_EQ(status().back(), "target :\nx=3\ny=49\nz=0");
  ASSERT_NE(ed3dIkDrag.chain, nullptr);
  ASSERT_TRUE(edit3d.allocatedSet);
  edit3d.allocatedFree();
  EXPECT_EQ(ed3dIkDrag.chain, nullptr);
  // without an edit keyframe the tool cannot start, nor do its events act
  freeKeyframe(edit3d.keyframe);
  edit3d.keyframe = nullptr;
  EXPECT_FALSE(ed3ddrawIkStart());
  drag(200, 150, 220, 150);
  EXPECT_EQ(ed3dIkDrag.chain, nullptr);
}

}  // namespace
