// Skeletons and animation as scripts walk and change them: the bone tree
// through sons and fathers, attached vertices and weights, keyframe times,
// joints, the debugger's texts and bones that left the scene.
#include <set>

#include "zkmscene_fixture.h"

namespace {

class AnimScript : public SceneScript {
 protected:
  bone3dDef *root = nullptr, *arm = nullptr, *hand = nullptr, *leg = nullptr;
  sequence3dDef *walkSeq = nullptr;

  void SetUp() override {
    SceneScript::SetUp();
    root = newBone3d(&box->mesh);
    point3dDef a = {}, b = {};
    b.local = {0, 0, 1};
    arm = addBone3d(root, &a, &b, "arm");
    hand = addBone3d(arm, &a, &b, "hand");
    leg = addBone3d(root, &a, &b, "leg");
    box->bones = root;
    box->sequences = newSequences3d();
    walkSeq = newSequence3d("walk");
    sequence3dAddKeyframe(walkSeq, newKeyframe(root));
    sequences3dAddSequence(box->sequences, walkSeq);
  }
};

TEST_F(AnimScript, WalkingTheSonsReachesEveryBoneOnceWithItsFather) {
  std::set<bone3dDef *> seen;
  std::vector<uint32_t> todo = {zkmBoneHandle(m, root)};
  EXPECT_EQ(zkmBoneGetFather(m, todo[0]), 0u);
  while (!todo.empty()) {
    uint32_t bone = todo.back();
    todo.pop_back();
    EXPECT_TRUE(seen.insert(zkmBone(m, bone)).second);
    for (int32_t son : walk(zkmBoneGetSonIterator(m, bone))) {
      EXPECT_EQ(zkmBoneGetFather(m, (uint32_t)son), bone) << text(zkmBoneGetName(m, (uint32_t)son));
      todo.push_back((uint32_t)son);
    }
  }
  EXPECT_EQ(seen, (std::set<bone3dDef *>{root, arm, hand, leg}));

  EXPECT_EQ(walk(zkmBoneGetVertexIndexIterator(m, zkmBoneHandle(m, root))),
            (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
  std::vector<int32_t> weights = walk(zkmBoneGetWeightIterator(m, zkmBoneHandle(m, root)));
  ASSERT_EQ(weights.size(), 8u);
  EXPECT_EQ(zksFromWord<float>(weights[0]), 1.0f);
  EXPECT_TRUE(walk(zkmBoneGetVertexIndexIterator(m, zkmBoneHandle(m, leg))).empty()) << "no attached vertices";
}

TEST_F(AnimScript, KeyframeTimesCrossInSecondsAndJointsChangeFreely) {
  uint32_t seq = zkmSequenceHandle(m, walkSeq);
  EXPECT_EQ(text(zkmSequenceGetName(m, seq)), "walk");
  std::vector<int32_t> keys = walk(zkmSequenceGetKeyframes(m, seq));
  ASSERT_EQ(keys.size(), 1u);
  uint32_t key = (uint32_t)keys[0];
  zkmKeyframeSetTime(m, key, 1.2345f);
  EXPECT_EQ(walkSeq->keyframes[0]->time, 1234);
  EXPECT_FLOAT_EQ(zkmKeyframeGetTime(m, key), 1.234f);
  for (float refused : {-1.0f, 3e9f, NAN}) {
    zkmKeyframeSetTime(m, key, refused);
    EXPECT_EQ(walkSeq->keyframes[0]->time, 1234) << refused;
  }

  std::vector<int32_t> joints = walk(zkmKeyframeGetJoints(m, key));
  ASSERT_EQ(joints.size(), 4u);
  uint32_t joint = (uint32_t)joints[1];
  bone3dDef *bone = zkmBone(m, zkmJointGetBone(m, joint));
  ASSERT_NE(bone, nullptr);
  bone->joint = JOINT_ROTATION;
  bone->maxXRot = 10;
  zkmJointSetValue(m, joint, 1, 45);  // beyond the limit: stored as given
  EXPECT_EQ(zkmJointGetValue(m, joint, 1), 45);
  EXPECT_EQ(display(zkmJointDisplay(m, "j", (int)joint)),
            "j\n  bone = " + std::string(bone->name) + "\n  rx = 45\n  ry = 0\n  rz = 0");
  EXPECT_EQ(display(zkmKeyframeDisplay(m, "k", (int)key)), "k\n  t = 1.234\n  #joints = 4");
}

TEST_F(AnimScript, TheBonesTextNamesItsJointKind) {
  uint32_t b = zkmBoneHandle(m, leg);
  struct {
    int joint, vertices;
    const char *shown;
  } rows[] = {{JOINT_TRANSLATION, 12, "leg\n  name = leg\n  joint = Translation\n  #vert. = 12"},
              {5, 0, "leg\n  name = leg\n  joint = Undefined\n  #vert. = 0"},
              {JOINT_FIXED, 0, "leg\n  name = leg\n  joint = Fixed\n  #vert. = 0"}};
  for (const auto &r : rows) {
    leg->joint = r.joint;
    leg->nbVertices = r.vertices;  // the display reads the count only
    EXPECT_EQ(display(zkmBoneDisplay(m, "leg", (int)b)), r.shown);
  }
  leg->nbVertices = 0;
  EXPECT_EQ(display(zkmBoneDisplay(m, "none", 0)), "none = NULL");
}

TEST_F(AnimScript, BonesThatLeftTheSceneGiveNothingAndTheirIteratorsWalkNothing) {
  uint32_t b = zkmBoneHandle(m, arm);
  uint32_t sons = zkmBoneGetSonIterator(m, b);
  EXPECT_EQ(walk(sons).size(), 1u);
  uint32_t center = zkmBoneGetCenter(m, b);
  ASSERT_NE(zkmVector(m, center), nullptr);
  editObj3dDelBone(box, arm);  // hand goes to the root
  EXPECT_TRUE(walk(sons).empty());
  EXPECT_EQ(zkmBone(m, b), nullptr);
  EXPECT_EQ(zkmVector(m, center), nullptr);
  zkmBoneSetLength(m, b, 3);
  EXPECT_EQ(zkmBoneGetLength(m, b), 0);
  EXPECT_EQ(walk(zkmBoneGetSonIterator(m, zkmBoneHandle(m, root))).size(), 2u);
}

}  // namespace
