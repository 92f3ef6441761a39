// Skeletons and animation as scripts walk and change them: the bone tree
// through sons and fathers, attached vertices and weights, keyframe times,
// joints, the debugger's texts and bones that left the scene.
#include <set>

#include "zkmscene_fixture.h"

namespace {

// Gives each test the scene's box with a skeleton and one sequence: root has the sons arm and leg,
// arm has the son hand, and "walk" holds a single keyframe. The raw pointers let a test compare
// what the handles give with the records themselves, or change a record behind the handles.
class AnimScript : public SceneScript {
 protected:
  bone3dDef *root = nullptr, *arm = nullptr, *hand = nullptr, *leg = nullptr;
  sequence3dDef *walkSeq = nullptr;

  void SetUp() override {
    // The base goes first, because the box used below comes from it.
    SceneScript::SetUp();
    // The root is made from the mesh and gets all eight vertices of the box at weight 1; the bones
    // added below it get none.
    root = newBone3d(&box->mesh);
    point3dDef a = {}, b = {};
    b.local = {0, 0, 1};
    arm = addBone3d(root, &a, &b, "arm");
    hand = addBone3d(arm, &a, &b, "hand");
    leg = addBone3d(root, &a, &b, "leg");
    box->bones = root;
    box->sequences = newSequences3d();
    walkSeq = newSequence3d("walk");
    // The keyframe is taken once the skeleton is complete, so that it has a joint for each of the
    // four bones.
    sequence3dAddKeyframe(walkSeq, newKeyframe(root));
    sequences3dAddSequence(box->sequences, walkSeq);
  }
};

TEST_F(AnimScript, WalkingTheSonsReachesEveryBoneOnceWithItsFather) {
  std::set<bone3dDef *> seen;
  // Handles still to visit, the last one added being taken first. The root alone is put in by
  // hand; the other bones must be found through their fathers.
  std::vector<uint32_t> todo = {zkmBoneHandle(m, root)};
  EXPECT_EQ(zkmBoneGetFather(m, todo[0]), 0u);
  while (!todo.empty()) {
    uint32_t bone = todo.back();
    todo.pop_back();
    // The insert fails if a bone is reached a second time, for instance as the son of two fathers.
    EXPECT_TRUE(seen.insert(zkmBone(m, bone)).second);
    for (int32_t son : walk(zkmBoneGetSonIterator(m, bone))) {
      // Handles are compared here, not records, so a bone must get the same handle each time it is
      // asked for.
      EXPECT_EQ(zkmBoneGetFather(m, (uint32_t)son), bone) << text(zkmBoneGetName(m, (uint32_t)son));
      todo.push_back((uint32_t)son);
    }
  }
  EXPECT_EQ(seen, (std::set<bone3dDef *>{root, arm, hand, leg}));

  EXPECT_EQ(walk(zkmBoneGetVertexIndexIterator(m, zkmBoneHandle(m, root))),
            (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
  std::vector<int32_t> weights = walk(zkmBoneGetWeightIterator(m, zkmBoneHandle(m, root)));
  ASSERT_EQ(weights.size(), 8u);
  // An iterator hands out int32 words, so a weight has to be turned back into a float before it is
  // compared.
  EXPECT_EQ(zksFromWord<float>(weights[0]), 1.0f);
  EXPECT_TRUE(walk(zkmBoneGetVertexIndexIterator(m, zkmBoneHandle(m, leg))).empty()) << "no attached vertices";
}

TEST_F(AnimScript, KeyframeTimesCrossInSecondsAndJointsChangeFreely) {
  uint32_t seq = zkmSequenceHandle(m, walkSeq);
  EXPECT_EQ(text(zkmSequenceGetName(m, seq)), "walk");
  std::vector<int32_t> keys = walk(zkmSequenceGetKeyframes(m, seq));
  ASSERT_EQ(keys.size(), 1u);
  uint32_t key = (uint32_t)keys[0];
  // The record keeps whole milliseconds: 1.2345 s is 1234.5 ms, stored as 1234 and read back as
  // 1.234 s.
  zkmKeyframeSetTime(m, key, 1.2345f);
  EXPECT_EQ(walkSeq->keyframes[0]->time, 1234);
  EXPECT_FLOAT_EQ(zkmKeyframeGetTime(m, key), 1.234f);
  // A refused time leaves the stored one alone. 2147483.75 x 1000, rounded to a float, is 2^31,
  // one more than an int holds.
  for (float refused : {-1.0f, 3e9f, NAN, 2147483.75f}) {  // the last: 2^31 ms
    zkmKeyframeSetTime(m, key, refused);
    EXPECT_EQ(walkSeq->keyframes[0]->time, 1234) << refused;
  }
  // This is the float just below the refused one. Its product rounds to 2147483520, which is 2^31
  // - 128, as floats of that size are 128 apart.
  zkmKeyframeSetTime(m, key, 2147483.5f);
  EXPECT_EQ(walkSeq->keyframes[0]->time, 2147483520) << "the last float milliseconds that fit";
  zkmKeyframeSetTime(m, key, 0);
  EXPECT_EQ(walkSeq->keyframes[0]->time, 0);
  // Written straight into the record, so that the keyframe's text at the end of the test shows t =
  // 1.234 again.
  walkSeq->keyframes[0]->time = 1234;
  walkSeq->duration = 2500;
  EXPECT_FLOAT_EQ(zkmSequenceGetDuration(m, seq), 2.5f);
  EXPECT_EQ(display(zkmSequenceDisplay(m, "s", (int)seq)), "s\n  name = walk\n  dt = 2.5\n  #keys = 1");

  std::vector<int32_t> joints = walk(zkmKeyframeGetJoints(m, key));
  ASSERT_EQ(joints.size(), 4u);
  // Which bone this joint moves is not assumed: the expected texts take the name from the bone it
  // gives.
  uint32_t joint = (uint32_t)joints[1];
  bone3dDef *bone = zkmBone(m, zkmJointGetBone(m, joint));
  ASSERT_NE(bone, nullptr);
  // The kind of joint belongs to the bone, not to the keyframe's joint, so changing it here
  // decides which of the joint's values its text shows: three rotations, one translation or none.
  bone->joint = JOINT_ROTATION;
  bone->maxXRot = 10;
  zkmJointSetValue(m, joint, 1, 45);  // beyond the limit: stored as given
  EXPECT_EQ(zkmJointGetValue(m, joint, 1), 45);
  EXPECT_EQ(display(zkmJointDisplay(m, "j", (int)joint)),
            "j\n  bone = " + std::string(bone->name) + "\n  rx = 45\n  ry = 0\n  rz = 0");
  zkmJointSetValue(m, joint, 0, 1.5f);
  bone->joint = JOINT_TRANSLATION;
  EXPECT_EQ(display(zkmJointDisplay(m, "j", (int)joint)), "j\n  bone = " + std::string(bone->name) + "\n  t = 1.5");
  bone->joint = JOINT_FIXED;
  EXPECT_EQ(display(zkmJointDisplay(m, "j", (int)joint)), "j\n  bone = " + std::string(bone->name) + "\n  undef.");

  // The values in record order, and nothing outside them.
  for (int which = -1; which <= 4; which++) zkmJointSetValue(m, joint, which, 100.0f + which);
  const joint3dDef *values = (const joint3dDef *)zkmJoint(m, joint);
  EXPECT_EQ(values->trans, 100);
  EXPECT_EQ(values->xRot, 101);
  EXPECT_EQ(values->yRot, 102);
  EXPECT_EQ(values->zRot, 103);
  EXPECT_EQ(zkmJointGetValue(m, joint, -1), 0);
  EXPECT_EQ(zkmJointGetValue(m, joint, 4), 0);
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
  // The count goes back to 0 because no vertices stand behind it.
  leg->nbVertices = 0;
  EXPECT_EQ(display(zkmBoneDisplay(m, "none", 0)), "none = NULL");
  EXPECT_EQ(display(zkmJointDisplay(m, "none", 0)), "none = NULL");
  EXPECT_EQ(display(zkmKeyframeDisplay(m, "none", 0)), "none = NULL");
  EXPECT_EQ(display(zkmSequenceDisplay(m, "none", 0)), "none = NULL");
}

TEST_F(AnimScript, TheLimitsAreKeptInRecordOrderAndNothingOutsideThem) {
  uint32_t b = zkmBoneHandle(m, leg);
  // Limit `which` is set to 10 + which. The order is minimum then maximum for the translation,
  // then for the X, Y and Z rotations, so 5 is maxYRot and becomes 15.
  for (int which = -1; which <= 8; which++) zkmBoneSetLimit(m, b, which, 10.0f + which);
  const float stored[] = {leg->minTrans, leg->maxTrans, leg->minXRot, leg->maxXRot,
                          leg->minYRot,  leg->maxYRot,  leg->minZRot, leg->maxZRot};
  for (int which = 0; which < 8; which++) {
    EXPECT_EQ(stored[which], 10 + which) << which;
    EXPECT_EQ(zkmBoneGetLimit(m, b, which), 10 + which) << which;
  }
  EXPECT_EQ(zkmBoneGetLimit(m, b, -1), 0);
  EXPECT_EQ(zkmBoneGetLimit(m, b, 8), 0);
}

TEST_F(AnimScript, BonesThatLeftTheSceneGiveNothingAndTheirIteratorsWalkNothing) {
  uint32_t b = zkmBoneHandle(m, arm);
  // The iterator and the centre are taken while arm is still in the scene, to see below what
  // handles given out earlier do once it has left.
  uint32_t sons = zkmBoneGetSonIterator(m, b);
  EXPECT_EQ(walk(sons).size(), 1u);
  uint32_t center = zkmBoneGetCenter(m, b);
  ASSERT_NE(zkmVector(m, center), nullptr);
  editObj3dDelBone(box, arm);  // hand goes to the root
  EXPECT_TRUE(walk(sons).empty());
  EXPECT_EQ(zkmBone(m, b), nullptr);
  EXPECT_EQ(zkmVector(m, center), nullptr);
  // A write through the handle of a bone that left is dropped, and a read gives 0.
  zkmBoneSetLength(m, b, 3);
  EXPECT_EQ(zkmBoneGetLength(m, b), 0);
  // The root now has leg and hand as sons.
  EXPECT_EQ(walk(zkmBoneGetSonIterator(m, zkmBoneHandle(m, root))).size(), 2u);

  // A whole skeleton and the sequences taken off the object, their records
  // still whole: what was handed out before walks nothing.
  uint32_t indexes = zkmBoneGetVertexIndexIterator(m, zkmBoneHandle(m, root));
  uint32_t weights = zkmBoneGetWeightIterator(m, zkmBoneHandle(m, root));
  uint32_t keys = zkmSequenceGetKeyframes(m, zkmSequenceHandle(m, walkSeq));
  uint32_t joints = zkmKeyframeGetJoints(m, (uint32_t)walk(keys)[0]);
  uint32_t joint = (uint32_t)walk(joints)[0];
  // Only the link from the object is cut; nothing is freed. The sequence is still in place, so the
  // joint is still found, but its bone no longer is.
  box->bones = nullptr;
  EXPECT_EQ(zkmJointGetBone(m, joint), 0u);
  EXPECT_TRUE(walk(indexes).empty());
  EXPECT_TRUE(walk(weights).empty());
  sequences3dDef *sequences = box->sequences;
  box->sequences = nullptr;
  EXPECT_TRUE(walk(keys).empty());
  EXPECT_TRUE(walk(joints).empty());
  // Both are put back, so the object holds its skeleton and sequences again when the test ends.
  box->sequences = sequences;
  box->bones = root;

  // Asking for a new iterator on handle 0 or on the removed arm gives 0, unlike the iterators
  // taken earlier, which remain and walk nothing.
  for (uint32_t none : {0u, b}) {
    EXPECT_EQ(zkmBoneGetVertexIndexIterator(m, none), 0u);
    EXPECT_EQ(zkmBoneGetSonIterator(m, none), 0u);
  }
  EXPECT_EQ(zkmKeyframeGetJoints(m, 0), 0u);
  zkmKeyframeSetTime(m, 0, 1);
  EXPECT_EQ(zkmSequenceGetKeyframes(m, 0), 0u);
  EXPECT_EQ(zkmJointGetBone(m, 0), 0u);
}

}  // namespace
