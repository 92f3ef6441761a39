// Skeletons, keyframes and morph targets: the bone tree and its weights,
// posing a mesh judged by an Eigen skinning oracle, keyframe interpolation
// judged by Eigen's quaternion slerp, joints kept in step with the
// skeleton, morph targets and the projection of a sphere onto a cube, the
// records' copies in a scene object, their round trip through a document
// (read by the chunk walker too), hostile chunks refused, and the animation
// model's channel trees.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <Eigen/Geometry>
#include <math.h>

#include <algorithm>
#include <chrono>

#include "anim3d.h"
#include "doc3de.h"
#include "keyframe.h"
#include "morph3d.h"
#include "peer.h"
#include "sanitizers.h"
#include "scenetest.h"

using Animation = SceneTest;

static point3dDef pointAt(float x, float y, float z) {
  point3dDef p;
  memset(&p, 0, sizeof p);
  p.local = {x, y, z};
  return p;
}

static Eigen::Vector3f eig(const vector3d &v) { return {v.x, v.y, v.z}; }

// A mesh whose rest positions (world) equal its local positions.
static obj3dDef *restMesh(obj3dDef *mesh) {
  for (int v = 0; v < mesh->nbPoints; v++) mesh->points[v].world = mesh->points[v].local;
  return mesh;
}

// A bar of points along -z from z = 3 to z = -3, one point per unit.
static obj3dDef *bar() {
  std::vector<vector3d> p;
  for (int i = 0; i <= 6; i++) p.push_back({0.5f, 0.25f, 3.0f - i});
  return restMesh(meshOf(p, {{0, 1, 2}}));
}

static void expectNear(const vector3d &a, const Eigen::Vector3f &b, float tolerance, const char *what) {
  EXPECT_NEAR(a.x, b.x(), tolerance) << what;
  EXPECT_NEAR(a.y, b.y(), tolerance) << what;
  EXPECT_NEAR(a.z, b.z(), tolerance) << what;
}

TEST_F(Animation, TheRootRunsDownTheMiddleOfTheBoxAndHoldsEveryVertex) {
  obj3dDef *mesh = meshOf({{-1, -2, -3}, {1, 2, 3}, {1, -2, 0}}, {{0, 1, 2}});
  bone3dDef *root = newBone3d(mesh);
  EXPECT_STREQ(root->name, "root");
  expectNear(root->center.local, {0, 0, 3}, 0, "centre");
  expectNear(root->zAxis.local, {0, 0, -1}, 0, "z axis");
  EXPECT_EQ(root->length, 6.0f);
  ASSERT_EQ(root->nbVertices, 3);
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(root->vertexIndexes[i], i);
    EXPECT_EQ(root->weights[i], 1.0f);
  }
  EXPECT_EQ(root->minXRot, -180.0f);
  EXPECT_EQ(root->maxZRot, 180.0f);
  freeBone3d(root);
  freeObj3d(mesh);
}

TEST_F(Animation, ANewBoneTakesItsXAxisFromTheFathersXOrYAxisAndKeepsAUnitFrame) {
  obj3dDef *mesh = bar();
  bone3dDef *root = newBone3d(mesh);
  point3dDef a = pointAt(0, 0, 0), down = pointAt(0, 0, -4), side = pointAt(-2, 0, 0);
  bone3dDef *straight = addBone3d(root, &a, &down, "down");
  bone3dDef *across = addBone3d(root, &a, &side, "side");  // along the root's x axis: dot 1
  expectNear(straight->xAxis.local, {-1, 0, 0}, 1e-6f, "from x");
  expectNear(across->xAxis.local, {0, 1, 0}, 1e-6f, "from y");
  EXPECT_EQ(straight->length, 4.0f);
  for (bone3dDef *b : {straight, across}) {
    EXPECT_NEAR(eig(b->xAxis.local).dot(eig(b->zAxis.local)), 0, 1e-6f);
    expectNear(b->yAxis.local, eig(b->zAxis.local).cross(eig(b->xAxis.local)), 1e-6f, "y = z x x");
  }
  ASSERT_EQ(root->nbSons, 2);
  EXPECT_EQ(root->sons[1], across);
  EXPECT_EQ(across->father, root);
  // the root's x axis is (-1, 0, 0): a new axis within 0.9 of it, either
  // way, takes the root's y axis (0, 1, 0) instead
  for (float dot : {0.89f, 0.91f, -0.89f, -0.91f}) {
    point3dDef end = pointAt(-dot, 0, -std::sqrt(1 - dot * dot));
    bone3dDef *b = addBone3d(root, &a, &end, "slant");
    bool fromY = std::fabs(dot) >= 0.9f;
    EXPECT_NEAR(b->xAxis.local.y, fromY ? 1.0f : 0.0f, 1e-6f) << dot;
  }
  freeBone3d(root);
  freeObj3d(mesh);
}

TEST_F(Animation, NormalisationSharesVerticesDropsZeroWeightsAndGivesOrphansToTheRoot) {
  obj3dDef *mesh = bar();  // 7 vertices
  bone3dDef *root = newBone3d(mesh);
  point3dDef a = pointAt(0, 0, 0), b = pointAt(0, 0, -2);
  bone3dDef *son = addBone3d(root, &a, &b, "son");
  // the root holds only vertices 0..2, vertex 1 with weight 0
  root->nbVertices = 3;
  root->weights[1] = 0;
  bone3dAttachVertex(son, 0);  // shared with the root
  bone3dAttachVertex(son, 1);
  // typed weights that cancel leave their vertex as held by no bone
  bone3dAttachVertex(son, 2)->weights[son->nbVertices - 1] = -1;
  // entries naming no vertex of the mesh (from a damaged document) are
  // kept as they are and counted for no vertex
  for (int outside : {-1, 7}) bone3dAttachVertex(son, outside)->weights[son->nbVertices - 1] = 0.25f;
  bone3dNormalizeWeights(mesh, root);
  std::vector<std::pair<int, float>> rootEntries, sonEntries;
  for (int i = 0; i < root->nbVertices; i++) rootEntries.push_back({root->vertexIndexes[i], root->weights[i]});
  for (int i = 0; i < son->nbVertices; i++) sonEntries.push_back({son->vertexIndexes[i], son->weights[i]});
  EXPECT_EQ(rootEntries,
            (std::vector<std::pair<int, float>>{{0, 0.5f}, {2, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}}));
  EXPECT_EQ(sonEntries, (std::vector<std::pair<int, float>>{{0, 0.5f}, {1, 1}, {2, -1}, {-1, 0.25f}, {7, 0.25f}}));
  freeBone3d(root);
  freeObj3d(mesh);
}

// The seconds the best of three updates takes to give joints to half of the
// bones of a skeleton of that many, its other half's joints in reverse.
static double secondsToUpdateJoints(int bones) {
  obj3dDef *mesh = bar();
  point3dDef a = pointAt(0, 0, 0), b = pointAt(0, 0, -1);
  double best = 1e9;
  for (int run = 0; run < 3; run++) {
    bone3dDef *root = newBone3d(mesh);
    for (int i = 1; i < bones / 2; i++) addBone3d(root, &a, &b, "first");
    keyframeDef *k = newKeyframe(root);
    std::reverse(k->joints, k->joints + k->nbJoints);
    for (int i = bones / 2; i < bones; i++) addBone3d(root, &a, &b, "second");
    auto start = std::chrono::steady_clock::now();
    keyframeUpdateJoints(k, root);
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    EXPECT_EQ(k->nbJoints, bones);
    EXPECT_EQ(k->joints[k->nbJoints - 1]->bone, root->sons[root->nbSons - 1]);
    freeKeyframe(k);
    freeBone3d(root);
  }
  freeObj3d(mesh);
  return best;
}

// Joints are given to the bones without one in time linear in the bones:
// 80,000 bones in a twentieth of a second on a busy machine, where looking
// each joint up in a list of the bones took six seconds. A time is only
// measured in a build without sanitizers, whose instrumented copies make
// building the skeleton itself take minutes.
TEST_F(Animation, JointsForASkeletonOfTensOfThousandsOfBonesAreAddedInAMoment) {
  if (testsupport::kSanitized) GTEST_SKIP() << "times are measured in the release build";
  EXPECT_LT(secondsToUpdateJoints(80000), 1.0);
}

TEST_F(Animation, RemovingABoneHandsItsSonsToItsFatherAndNumberingIsPreorder) {
  obj3dDef *mesh = bar();
  bone3dDef *root = newBone3d(mesh);
  point3dDef a = pointAt(0, 0, 0), b = pointAt(0, 0, -1);
  bone3dDef *first = addBone3d(root, &a, &b, "first");
  bone3dDef *middle = addBone3d(root, &a, &b, "middle");
  addBone3d(root, &a, &b, "last");
  addBone3d(middle, &a, &b, "m1");
  addBone3d(addBone3d(middle, &a, &b, "m2"), &a, &b, "m2a");
  EXPECT_EQ(bone3dSetIds(root), 7);
  std::vector<std::string> order;
  listDef *bones = bone3dToList(root);
  for (listDef *n = bones; n; n = n->next) order.push_back(((bone3dDef *)n->element)->name);
  freeList(&bones);
  EXPECT_EQ(order, (std::vector<std::string>{"root", "first", "middle", "m1", "m2", "m2a", "last"}));

  delBone3d(root);  // a root stays
  delBone3d(middle);
  std::vector<std::string> sons;
  for (int i = 0; i < root->nbSons; i++) {
    sons.push_back(root->sons[i]->name);
    EXPECT_EQ(root->sons[i]->father, root);
  }
  EXPECT_EQ(sons, (std::vector<std::string>{"first", "last", "m1", "m2"}));
  EXPECT_EQ(bone3dSetIds(first), 1);
  freeBone3d(root);
  freeObj3d(mesh);
}

TEST_F(Animation, ScalingASkeletonAlongXKeepsEachFrameOrthonormalAndStretchesBonesAlongX) {
  obj3dDef *mesh = bar();
  bone3dDef *root = newBone3d(mesh);
  point3dDef a = pointAt(1, 0, 0), b = pointAt(4, 0, 0), c = pointAt(1, 2, 2);
  bone3dDef *alongX = addBone3d(root, &a, &b, "x");
  addBone3d(alongX, &a, &c, "slant");
  matrix3d scale;
  addScaleMatrix(matrixSetUnit(&scale), 2, 1, 1);
  transformBone3d(root, &scale);
  EXPECT_NEAR(alongX->length, 6.0f, 1e-5f);
  expectNear(alongX->center.local, {2, 0, 0}, 1e-6f, "centre");
  listDef *bones = bone3dToList(root);
  for (listDef *n = bones; n; n = n->next) {
    bone3dDef *bone = (bone3dDef *)n->element;
    EXPECT_NEAR(eig(bone->xAxis.local).norm(), 1, 1e-5f) << bone->name;
    EXPECT_NEAR(eig(bone->zAxis.local).norm(), 1, 1e-5f) << bone->name;
    EXPECT_NEAR(eig(bone->xAxis.local).dot(eig(bone->zAxis.local)), 0, 1e-5f) << bone->name;
  }
  freeList(&bones);
  freeBone3d(root);
  freeObj3d(mesh);
}

TEST_F(Animation, TheDisplayMeshHasItsRingAtAFifthOfTheLengthAndItsTipAtTheEnd) {
  obj3dDef *mesh = meshOf({{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, 1, 2}});
  bone3dDef *root = newBone3d(mesh);
  freeObj3d(mesh);
  root->center.local = {0, 0, 0};
  root->zAxis.local = {0, 0, 1};
  root->xAxis.local = {1, 0, 0};
  root->yAxis.local = {0, 1, 0};
  root->length = 10;
  obj3dDef *shape = boneObj3d(root);
  ASSERT_EQ(shape->nbPoints, 6);
  EXPECT_EQ(shape->nbFaces, 8);
  EXPECT_EQ(shape->nbSegments, 12);
  for (int v = 1; v <= 4; v++) EXPECT_FLOAT_EQ(shape->points[v].local.z, 2.0f);
  expectNear(shape->points[1].local, {1, 0, 2}, 0, "ring");
  expectNear(shape->points[5].local, {0, 0, 10}, 0, "tip");
  EXPECT_EQ(shape->faces[1].color, 210);
  EXPECT_EQ(shape->faces[4].color, 180);
  EXPECT_EQ(shape->segments[11].face2, &shape->faces[7]);
  freeObj3d(shape);
  freeBone3d(root);
}

// The chain of the skinning cases: root down the bar, a rotation bone from
// z = 1 down to z = -1 and a rotation bone below it, each holding its part
// of the bar (vertex 3 shared half and half).
struct Chain {
  obj3dDef *mesh = bar();
  bone3dDef *root = newBone3d(mesh), *upper, *lower;
  Chain() {
    point3dDef a = pointAt(0.5f, 0.25f, 1), b = pointAt(0.5f, 0.25f, -1), c = pointAt(0.5f, 0.25f, -3);
    upper = addBone3d(root, &a, &b, "upper");
    lower = addBone3d(upper, &b, &c, "lower");
    upper->joint = lower->joint = JOINT_ROTATION;
    root->nbVertices = 2;  // vertices 0, 1
    for (int v : {2, 3}) bone3dAttachVertex(upper, v);
    for (int v : {3, 4, 5, 6}) bone3dAttachVertex(lower, v);
    bone3dNormalizeWeights(mesh, root);
    bone3dSetIds(root);
  }
  ~Chain() {
    freeBone3d(root);
    freeObj3d(mesh);
  }
};

// The oracle: T(c) Rz Ry Rx T(-c) about the bone's own rest axes, angles
// truncated to whole degrees in 0..359.
static Eigen::Affine3f boneLocal(const bone3dDef *b, float xr, float yr, float zr) {
  auto whole = [](float a) {
    int d = (int)fmodf(a, 360.0f);
    return (float)((d < 0 ? d + 360 : d) * M_PI / 180.0);
  };
  Eigen::Vector3f c = eig(b->center.local);
  return Eigen::Translation3f(c) * Eigen::AngleAxisf(whole(zr), eig(b->zAxis.local)) *
         Eigen::AngleAxisf(whole(yr), eig(b->yAxis.local)) * Eigen::AngleAxisf(whole(xr), eig(b->xAxis.local)) *
         Eigen::Translation3f(-c);
}

TEST_F(Animation, PosingFollowsTheEigenSkinningOracleForTableOfJointValues) {
  struct Case {
    float upper[3], lower[3];
  } cases[] = {{{0, 0, -90}, {0, 0, 0}},
               {{0, 0, 0}, {30, 0, 0}},
               {{10, 20, 30}, {-45, 359.7f, 12}},
               {{-725.5f, 0, 0}, {0, 90, 0}},
               {{90, 90, 90}, {-90, -90, -90}}};
  Chain chain;
  Eigen::Affine3f placement = Eigen::Translation3f(1, -2, 0.5f) * Eigen::AngleAxisf(0.3f, Eigen::Vector3f::UnitY());
  matrix3d m;
  matrixSetUnit(&m);
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 4; j++) m.m[i][j] = placement.matrix()(i, j);
  for (const Case &c : cases) {
    keyframeDef *key = newKeyframe(chain.root);
    ASSERT_EQ(key->nbJoints, 3);
    key->joints[1]->xRot = c.upper[0], key->joints[1]->yRot = c.upper[1], key->joints[1]->zRot = c.upper[2];
    key->joints[2]->xRot = c.lower[0], key->joints[2]->yRot = c.lower[1], key->joints[2]->zRot = c.lower[2];
    keyframeSetPos(key, chain.mesh, &m);
    Eigen::Affine3f upper = placement * boneLocal(chain.upper, c.upper[0], c.upper[1], c.upper[2]);
    Eigen::Affine3f lower = upper * boneLocal(chain.lower, c.lower[0], c.lower[1], c.lower[2]);
    for (int v = 0; v < chain.mesh->nbPoints; v++) {
      Eigen::Vector3f rest = eig(chain.mesh->points[v].world);
      Eigen::Vector3f want = v < 2    ? placement * rest
                             : v == 2 ? upper * rest
                             : v == 3 ? Eigen::Vector3f(0.5f * (upper * rest) + 0.5f * (lower * rest))
                                      : lower * rest;
      expectNear(chain.mesh->points[v].local, want, 1e-4f, "posed vertex");
    }
    freeKeyframe(key);
  }
}

TEST_F(Animation, ZRotMinusNinetyTurnsTheVerticesBy270DegreesAboutTheBonesAxis) {
  Chain chain;
  keyframeDef *key = newKeyframe(chain.root);
  key->joints[1]->zRot = -90;
  keyframeSetPos(key, chain.mesh, &matrixUnit);
  // the upper bone runs along -z through (0.5, 0.25): 270 degrees about -z
  // is 90 degrees about +z, and its vertices lie on its axis
  expectNear(chain.mesh->points[2].local, {0.5f, 0.25f, 1}, 1e-5f, "on the axis");
  freeKeyframe(key);
  chain.upper->center.local = {0, 0, 1};
  key = newKeyframe(chain.root);
  key->joints[1]->zRot = -90;
  keyframeSetPos(key, chain.mesh, &matrixUnit);
  expectNear(chain.mesh->points[2].local, {-0.25f, 0.5f, 1}, 1e-5f, "turned");
  freeKeyframe(key);
}

TEST_F(Animation, ATranslationJointMovesItsSubtreeAndAVertexOfAJointlessBoneEndsAtTheOrigin) {
  Chain chain;
  chain.upper->joint = JOINT_TRANSLATION;
  keyframeDef *key = newKeyframe(chain.root);
  key->joints[1]->trans = 2;
  keyframeSetPos(key, chain.mesh, &matrixUnit);
  expectNear(chain.mesh->points[5].local, {0.5f, 0.25f, -4}, 1e-6f, "moved with its father");
  expectNear(chain.mesh->points[0].local, {0.5f, 0.25f, 3}, 1e-6f, "root vertex stays");
  keyframeDropBone(key, chain.lower);
  // a weight entry past the mesh's vertices (a damaged document) poses none
  bone3dAttachVertex(chain.upper, chain.mesh->nbPoints);
  keyframeSetPos(key, chain.mesh, &matrixUnit);
  expectNear(chain.mesh->points[6].local, {0, 0, 0}, 0, "no joint");
  freeKeyframe(key);
}

TEST_F(Animation, JointsFollowTheSkeletonAndADeletedBoneLeavesEveryKeyframe) {
  editObj3dDef *obj = addObject(bar(), "Bar");
  restMesh(&obj->mesh);
  obj->bones = newBone3d(&obj->mesh);
  point3dDef a = pointAt(0, 0, 0), b = pointAt(0, 0, -1);
  bone3dDef *son = addBone3d(obj->bones, &a, &b, "son");
  obj->sequences = newSequences3d();
  sequence3dDef *walk = newSequence3d("walk");
  sequences3dAddSequence(obj->sequences, walk);
  for (int t : {100, 300, 300}) {
    keyframeDef *key = newKeyframe(obj->bones);
    key->time = t;
    sequence3dAddKeyframe(walk, key);
  }
  keyframeDef *late = newKeyframe(obj->bones);
  late->time = 300;
  sequence3dAddKeyframe(walk, late);
  EXPECT_EQ(walk->keyframes[3], late);

  bone3dDef *added = addBone3d(son, &a, &b, "added");
  sequences3dUpdateJoints(obj->sequences, obj->bones);
  sequences3dUpdateJoints(obj->sequences, obj->bones);
  for (int k = 0; k < walk->nbKeyframes; k++) {
    ASSERT_EQ(walk->keyframes[k]->nbJoints, 3);
    EXPECT_EQ(walk->keyframes[k]->joints[2]->bone, added);
  }
  editObj3dDelBone(obj, son);
  for (int k = 0; k < walk->nbKeyframes; k++) {
    ASSERT_EQ(walk->keyframes[k]->nbJoints, 2);
    EXPECT_EQ(walk->keyframes[k]->joints[1]->bone, added);
  }
  sequence3dDelKeyframe(walk, 9);
  sequence3dDelKeyframe(walk, 0);
  EXPECT_EQ(walk->nbKeyframes, 3);
  EXPECT_EQ(walk->keyframes[0]->time, 300);

  // a copy of the object drives its own skeleton
  editObj3dDef *copy = dupEditObj3d(obj);
  keyframeDef *copied = copy->sequences->sequences[0]->keyframes[0];
  EXPECT_EQ(copied->skeleton, copy->bones);
  EXPECT_EQ(copied->joints[1]->bone, copy->bones->sons[0]);
  EXPECT_STREQ(copied->joints[1]->bone->name, "added");
  freeEditObj3d(copy);
}

static keyframeDef *keyAt(bone3dDef *root, const Eigen::Affine3f &placement) {
  keyframeDef *key = newKeyframe(root);
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 4; j++) key->matrix.m[i][j] = placement.matrix()(i, j);
  return key;
}

TEST_F(Animation, InterpolationIsLinearInTranslationAndJointsAndSlerpsTheRotationInWholeDegrees) {
  Chain chain;
  keyframeDef *a = keyAt(chain.root, Eigen::Affine3f(Eigen::Translation3f(0, 0, 0)));
  keyframeDef *b = keyAt(chain.root, Eigen::Affine3f(Eigen::Translation3f(10, 4, -8)));
  b->joints[1]->xRot = 90;
  // each value on its own: the other rotations, a translation joint, and a
  // bone without a joint, which keeps the first keyframe's values
  b->joints[1]->yRot = 40;
  b->joints[1]->zRot = -20;
  chain.lower->joint = JOINT_TRANSLATION;
  a->joints[2]->trans = 2;
  b->joints[2]->trans = 6;
  b->joints[0]->xRot = 50;
  keyframeDef *mid = keyframeLerp(a, b, 0.25f);
  EXPECT_FLOAT_EQ(mid->matrix.m[0][3], 7.5f);
  EXPECT_FLOAT_EQ(mid->matrix.m[1][3], 3.0f);
  EXPECT_FLOAT_EQ(mid->matrix.m[2][3], -6.0f);
  EXPECT_FLOAT_EQ(mid->joints[1]->xRot, 67.5f);
  EXPECT_FLOAT_EQ(mid->joints[1]->yRot, 30.0f);
  EXPECT_FLOAT_EQ(mid->joints[1]->zRot, -15.0f);
  EXPECT_FLOAT_EQ(mid->joints[2]->trans, 5.0f);
  EXPECT_FLOAT_EQ(mid->joints[0]->xRot, 0.0f);
  chain.lower->joint = JOINT_ROTATION;
  freeKeyframe(mid);
  // keyframes of two skeletons give the first unchanged
  bone3dDef *other = b->skeleton;
  b->skeleton = nullptr;
  mid = keyframeLerp(a, b, 0.25f);
  EXPECT_FLOAT_EQ(mid->matrix.m[0][3], 0.0f);
  EXPECT_FLOAT_EQ(mid->joints[1]->xRot, 0.0f);
  b->skeleton = other;
  freeKeyframe(mid);
  freeKeyframe(a);
  freeKeyframe(b);

  Eigen::Quaternionf qa(Eigen::AngleAxisf(0.4f, Eigen::Vector3f(1, 2, 3).normalized()));
  Eigen::Quaternionf qb(Eigen::AngleAxisf(2.1f, Eigen::Vector3f(-1, 0.5f, 0.2f).normalized()));
  a = keyAt(chain.root, Eigen::Affine3f(qa));
  b = keyAt(chain.root, Eigen::Affine3f(qb));
  for (float x : {1.0f, 0.8f, 0.5f, 0.1f, 0.0f}) {
    keyframeDef *k = keyframeLerp(a, b, x);
    Eigen::Matrix3f got;
    for (int i = 0; i < 3; i++)
      for (int j = 0; j < 3; j++) got(i, j) = k->matrix.m[i][j];
    // whole degrees: the oracle's angle from a is rounded the same way
    Eigen::AngleAxisf step(qb * qa.inverse());
    float degrees = floorf(step.angle() * 180 / (float)M_PI * (1 - x) + 0.5f);
    Eigen::Matrix3f want = x == 0
                               ? qb.toRotationMatrix()
                               : (Eigen::AngleAxisf(degrees * (float)M_PI / 180, step.axis()) * qa).toRotationMatrix();
    EXPECT_TRUE(got.isApprox(want, 1e-4f)) << "x = " << x << "\n" << got << "\n" << want;
    Eigen::Quaternionf slerp = qb.slerp(x, qa);  // exact slerp: within half a degree
    EXPECT_LT(Eigen::AngleAxisf(Eigen::Quaternionf(got) * slerp.inverse()).angle(), 0.5f * M_PI / 180 + 1e-4f);
    freeKeyframe(k);
  }
  freeKeyframe(a);
  freeKeyframe(b);
}

TEST_F(Animation, MorphTargetsAccumulateAndKeepOneEntryPerVertex) {
  obj3dDef *mesh = restMesh(unitCube());
  int three = 3;
  listDef *vertices = NULL;
  addElem(&vertices, &three);
  morph3dTargetDef *t = newMorph3dTarget(vertices, "lift");
  freeList(&vertices);
  t->displacements[0].local = {0, 0, 1};
  point3dDef other = pointAt(5, 5, 5);
  morph3dTargetAddVertex(t, 3, &other);
  EXPECT_EQ(t->nbVertices, 1);
  morph3dTargetAddVertex(t, 99, &other);  // outside the mesh: skipped when applied
  obj3dMorphReset(mesh);
  obj3dMorph(mesh, t, 0.5f);
  expectNear(mesh->points[3].local, {1, 1, 0.5f}, 0, "half");
  obj3dMorph(mesh, t, 0.5f);
  expectNear(mesh->points[3].local, {1, 1, 1}, 0, "twice");
  morph3dTargetRmVertex(t, 3);
  EXPECT_EQ(morph3dTargetHasVertex(t, 3), 0);
  EXPECT_EQ(morph3dTargetHasVertex(t, 99), 1);
  freeMorph3dTarget(t);
  freeObj3d(mesh);
}

// A sphere-like cloud of points around the centre of a cube of side 4.
// A ray meeting the face's plane within 0.001 outside its triangle still
// hits it. The target is the triangle (0, 0, 0), (10, 0, 0), (0, 10, 0)
// with a fourth vertex raising its centre to (2.5, 2.5, 7.5); the vertex
// halfway from the centre to the point aimed at lands on that point.
TEST_F(Animation, ARayWithinATolerancePastATrianglesEdgeStillHitsIt) {
  obj3dDef *target = meshOf({{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {0, 0, 30}}, {{0, 1, 2}});
  const struct {
    float x, y;
    int hit;
  } aims[] = {{-0.0005f, 5, 1}, {-0.005f, 5, 0}, {5.0004f, 5.0004f, 1}, {5.006f, 5.006f, 0}, {2, 2, 1}};
  for (const auto &a : aims) {
    vector3d centre = {2.5f, 2.5f, 7.5f}, half = {(centre.x + a.x) / 2, (centre.y + a.y) / 2, centre.z / 2};
    obj3dDef *mesh = meshOf({half}, {});
    EXPECT_EQ(project3dObject(mesh, target), a.hit) << a.x << "," << a.y;
    const vector3d &at = mesh->points[0].local;
    vector3d want = a.hit ? vector3d{a.x, a.y, 0} : half;
    EXPECT_NEAR(at.x, want.x, 1e-4f) << a.x;
    EXPECT_NEAR(at.y, want.y, 1e-4f) << a.x;
    EXPECT_NEAR(at.z, want.z, 1e-4f) << a.x;
    freeObj3d(mesh);
  }
  freeObj3d(target);
}

TEST_F(Animation, ASmallSphereInsideACubeProjectsOntoItsFacesAlongRaysFromTheCentre) {
  obj3dDef *cube = unitCube();
  for (int v = 0; v < 8; v++) {
    vector3d &p = cube->points[v].local;
    p = {p.x * 4 - 2, p.y * 4 - 2, p.z * 4 - 2};
  }
  initObj3d(cube);
  std::vector<vector3d> dirs;
  for (int i = 0; i < 40; i++) {
    float th = 0.3f + i * 0.37f, ph = 0.2f + i * 0.71f;
    dirs.push_back({sinf(th) * cosf(ph) * 0.5f, sinf(th) * sinf(ph) * 0.5f, cosf(th) * 0.5f});
  }
  dirs.push_back({0.5f, 0.5f, 0.5f});  // exactly through a corner: the 0.001 tolerance
  obj3dDef *sphere = meshOf(dirs, {{0, 1, 2}});
  EXPECT_EQ(project3dObject(sphere, cube), 1);
  for (size_t v = 0; v < dirs.size(); v++) {
    Eigen::Vector3f d = eig(dirs[v]), got = eig(sphere->points[v].local);
    Eigen::Vector3f want = d / d.cwiseAbs().maxCoeff() * 2;  // the python oracle's ray against the box
    EXPECT_TRUE(got.isApprox(want, 1e-4f)) << v << ": " << got.transpose() << " / " << want.transpose();
  }
  // a vertex whose ray meets nothing keeps its place
  obj3dDef *flat = meshOf({{-2, -2, 0}, {2, -2, 0}, {2, 2, 0}}, {{0, 1, 2}});
  obj3dDef *probe = meshOf({{10, 10, 0}, {0, 0, 5}, {1, 0, 0}}, {{0, 1, 2}});
  EXPECT_EQ(project3dObject(probe, flat), 0);
  expectNear(probe->points[0].local, {10, 10, 0}, 0, "kept: its line runs in the plane");
  freeObj3d(probe);
  freeObj3d(flat);
  freeObj3d(sphere);
  freeObj3d(cube);
}

// The object with everything: two bones below the root with joints and
// limits, a sequence of two keyframes and two morph targets.
static editObj3dDef *animatedObject() {
  editObj3dDef *obj = addObject(bar(), "Puppet");
  restMesh(&obj->mesh);
  obj->bones = newBone3d(&obj->mesh);
  point3dDef a = pointAt(0, 0, 0), b = pointAt(0, 1, -2), c = pointAt(1, 0, -3);
  bone3dDef *arm = addBone3d(obj->bones, &a, &b, "arm");
  bone3dDef *hand = addBone3d(arm, &b, &c, "hand");
  arm->joint = JOINT_ROTATION;
  hand->joint = JOINT_TRANSLATION;
  hand->minTrans = -1, hand->maxTrans = 2.5f, arm->minYRot = -45;
  bone3dAttachVertex(arm, 4);
  bone3dAttachVertex(hand, 6);
  bone3dNormalizeWeights(&obj->mesh, obj->bones);
  obj->sequences = newSequences3d();
  sequence3dDef *wave = newSequence3d("wave");
  wave->duration = 900;
  sequences3dAddSequence(obj->sequences, wave);
  for (int t : {0, 900}) {
    keyframeDef *key = newKeyframe(obj->bones);
    key->time = t;
    key->matrix.m[1][3] = t / 100.0f;
    key->joints[1]->zRot = t / 10.0f;
    key->joints[2]->trans = 0.5f;
    sequence3dAddKeyframe(wave, key);
  }
  point3dDef up = pointAt(0, 0, 1), side = pointAt(1, 0, 0);
  for (const char *name : {"smile", "frown"}) {
    morph3dTargetDef *t = newMorph3dTarget(NULL, name);
    morph3dTargetAddVertex(t, 2, &up);
    morph3dTargetAddVertex(t, 5, &side);
    t->weight = 40;
    obj->morphTargets =
        (morph3dTargetDef **)gRealloc(obj->morphTargets, (obj->nbMorphTargets + 1) * (int)sizeof(void *));
    obj->morphTargets[obj->nbMorphTargets++] = t;
  }
  return obj;
}

static void expectSameBones(const bone3dDef *a, const bone3dDef *b) {
  EXPECT_STREQ(a->name, b->name);
  EXPECT_EQ(a->joint, b->joint);
  EXPECT_EQ(memcmp(&a->center.local, &b->center.local, sizeof(vector3d)), 0);
  EXPECT_EQ(memcmp(&a->xAxis.local, &b->xAxis.local, sizeof(vector3d)), 0);
  EXPECT_EQ(memcmp(&a->zAxis.local, &b->zAxis.local, sizeof(vector3d)), 0);
  EXPECT_EQ(a->length, b->length);
  EXPECT_EQ(a->minTrans, b->minTrans);
  EXPECT_EQ(a->maxTrans, b->maxTrans);
  EXPECT_EQ(a->minYRot, b->minYRot);
  ASSERT_EQ(a->nbVertices, b->nbVertices);
  for (int i = 0; i < a->nbVertices; i++) {
    EXPECT_EQ(a->vertexIndexes[i], b->vertexIndexes[i]);
    EXPECT_EQ(a->weights[i], b->weights[i]);
  }
  EXPECT_EQ(b->zRot, 0.0f);
  ASSERT_EQ(a->nbSons, b->nbSons);
  for (int i = 0; i < a->nbSons; i++) {
    EXPECT_EQ(b->sons[i]->father, b);
    expectSameBones(a->sons[i], b->sons[i]);
  }
}

static std::string walkerFault(const std::string &path) {
  std::string command = testsupport::python3() + " " + testsupport::shellQuote(SCENE_TESTS_DIR "/chunkwalk.py") + " " +
                        testsupport::shellQuote(path);
  int status = 0;
  std::string out = testsupport::runOutput(command, &status);
  return status == 0 ? "" : out.empty() ? "walker failed" : out;
}

TEST_F(Animation, SkeletonSequencesAndMorphTargetsRoundTripThroughADocument) {
  REQUIRE_TOOL("python3", "python3");
  editObj3dDef *before = dupEditObj3d(animatedObject());
  testsupport::TempDir dir;
  std::string path = dir.file("puppet.3de");
  ASSERT_EQ(save3dEdit(&edit3d, path.c_str()), 1);
  EXPECT_EQ(walkerFault(path), "");
  ASSERT_EQ(load3dEdit(&edit3d, path.c_str()), 1);
  ASSERT_EQ(sceneObjects().size(), 1u);
  editObj3dDef *after = sceneObjects()[0];
  ASSERT_NE(after->bones, nullptr);
  expectSameBones(before->bones, after->bones);

  ASSERT_NE(after->sequences, nullptr);
  ASSERT_EQ(after->sequences->nbSequences, 1);
  sequence3dDef *wave = after->sequences->sequences[0];
  EXPECT_STREQ(wave->name, "wave");
  EXPECT_EQ(wave->duration, 900);
  ASSERT_EQ(wave->nbKeyframes, 2);
  listDef *bones = bone3dToList(after->bones);
  for (int k = 0; k < 2; k++) {
    keyframeDef *was = before->sequences->sequences[0]->keyframes[k], *key = wave->keyframes[k];
    EXPECT_EQ(key->time, was->time);
    EXPECT_EQ(memcmp(&key->matrix, &was->matrix, sizeof(matrix3d)), 0);
    EXPECT_EQ(key->skeleton, after->bones);
    ASSERT_EQ(key->nbJoints, 3);
    for (int j = 0; j < 3; j++) {
      EXPECT_EQ(key->joints[j]->bone, getNthElem(&bones, j)) << "joint " << j << " finds its bone";
      EXPECT_EQ(key->joints[j]->zRot, was->joints[j]->zRot);
      EXPECT_EQ(key->joints[j]->trans, was->joints[j]->trans);
    }
  }
  freeList(&bones);

  ASSERT_EQ(after->nbMorphTargets, 2);
  for (int i = 0; i < 2; i++) {
    morph3dTargetDef *t = after->morphTargets[i], *was = before->morphTargets[i];
    EXPECT_STREQ(t->name, was->name);
    EXPECT_EQ(t->weight, 0.0f);
    ASSERT_EQ(t->nbVertices, 2);
    EXPECT_EQ(t->vertexIndexes[1], 5);
    EXPECT_EQ(t->displacements[1].local.x, 1.0f);
  }
  freeEditObj3d(before);
}

// The bytes of one chunk written by a writer.
template <typename Write>
static std::string chunkBytes(Write write) {
  FILE *f = tmpfile();
  EXPECT_TRUE(write(f));
  std::string out = bytesOf(f);
  fclose(f);
  return out;
}

static void putWord(std::string &bytes, size_t at, uint32_t value) { putBigUint32((unsigned char *)&bytes[at], value); }

TEST_F(Animation, HostileAnimationChunksAreRefusedOrShrunkToWhatWasRead) {
  editObj3dDef *obj = animatedObject();
  bone3dSetIds(obj->bones);
  std::string bone = chunkBytes([&](FILE *f) { return writeBone3dChunk(f, obj->bones); });
  std::string seqs = chunkBytes([&](FILE *f) { return writeSequences3dChunk(f, obj->sequences); });
  std::string morph = chunkBytes([&](FILE *f) { return writeMorph3dTargetChunk(f, obj->morphTargets[0]); });

  auto readBone = [](const std::string &bytes, bone3dDef *out) {
    FILE *f = streamOf(bytes);
    chunkDef h;
    int ok = readChunkHeader(f, &h) && readBone3dChunk(f, &h, out);
    fclose(f);
    return ok;
  };
  struct Case {
    const char *what;
    size_t at;
    uint32_t value;
  } refused[] = {
      {"no son declared, one nested", 12 + 12, 0},
      {"son count beyond the payload", 12 + 12, 0x10000000},
      {"negative son count", 12 + 12, 0xFFFFFFFF},
      {"payload longer than the file", 8, 0x7FFFFFF0},
  };
  for (const Case &c : refused) {
    std::string bad = bone;
    putWord(bad, c.at, c.value);
    bone3dDef out;
    memset(&out, 0, sizeof out);
    EXPECT_EQ(readBone(bad, &out), 0) << c.what;
    EXPECT_EQ(out.sons, nullptr) << c.what;
  }
  bone3dDef out;
  memset(&out, 0, sizeof out);
  std::string more = bone;
  putWord(more, 12 + 12, 5);  // five declared, one read: the count shrinks
  ASSERT_EQ(readBone(more, &out), 1);
  EXPECT_EQ(out.nbSons, 1);
  for (int i = 0; i < out.nbSons; i++) freeBone3d(out.sons[i]);
  gFree(out.sons);
  gFree(out.name);
  gFree(out.vertexIndexes);
  gFree(out.weights);

  // joints naming no bone are dropped, and the update adds the missing ones
  {
    FILE *f = streamOf(seqs);
    chunkDef h;
    ASSERT_TRUE(readChunkHeader(f, &h));
    sequences3dDef *set = newSequences3d();
    bone3dDef *lone = bone3dDup(obj->bones->sons[0]->sons[0]);
    lone->id = 2;
    ASSERT_EQ(readSequences3dChunk(f, &h, set, lone), 1);
    EXPECT_EQ(set->sequences[0]->keyframes[0]->nbJoints, 1);
    EXPECT_EQ(set->sequences[0]->keyframes[0]->joints[0]->bone, lone);
    freeSequences3d(set);
    freeBone3d(lone);
    fclose(f);
  }

  // a short index list shrinks the target; old documents give o - d
  std::string shortList = morph;
  size_t indexes = shortList.find("morph3di");
  ASSERT_NE(indexes, std::string::npos);
  putWord(shortList, indexes + 12, 1);
  std::string legacy;
  {
    FILE *f = tmpfile();
    point3dDef o = pointAt(3, 4, 5), d = pointAt(1, 1, 1);
    writeChunkHeader(f, "morph3d ", 4 + (12 + stringChunkSize("old")) + 2 * (12 + 16) + (12 + 8));
    writeBigInt32(f, 1);
    writeStringChunk(f, "old");
    for (const char *tag : {"morph3do", "morph3dd"}) {
      const point3dDef &p = tag[7] == 'o' ? o : d;
      writeChunkHeader(f, tag, 16);
      writeBigInt32(f, 1);
      writeBigFloat(f, p.local.x), writeBigFloat(f, p.local.y), writeBigFloat(f, p.local.z);
    }
    writeChunkHeader(f, "morph3di", 8);
    writeBigInt32(f, 1);
    writeBigInt32(f, 7);
    legacy = bytesOf(f);
    fclose(f);
  }
  struct MorphCase {
    std::string bytes;
    int count;
    vector3d first;
  } morphs[] = {{shortList, 1, {0, 0, 1}}, {legacy, 1, {2, 3, 4}}};
  for (const MorphCase &c : morphs) {
    FILE *f = streamOf(c.bytes);
    chunkDef h;
    ASSERT_TRUE(readChunkHeader(f, &h));
    morph3dTargetDef *t = (morph3dTargetDef *)gMalloc(sizeof(morph3dTargetDef));
    memset(t, 0, sizeof *t);
    ASSERT_EQ(readMorph3dTargetChunk(f, &h, t), 1);
    ASSERT_EQ(t->nbVertices, c.count);
    expectNear(t->displacements[0].local, eig(c.first), 0, "displacement");
    freeMorph3dTarget(t);
    fclose(f);
  }
}

// Keyframes are filled with a joint for every bone once read: a sequence
// of many empty keyframes over many bones asks for keyframes times bones of
// them from a few bytes each, and is refused past what its chunk may make
// (16 MiB at the least), the object left without sequences.
TEST_F(Animation, KeyframesTimesBonesPastTheFilesBudgetAreRefused) {
  editObj3dDef *obj = addObject(bar(), "Crowd");
  obj->bones = newBone3d(&obj->mesh);
  point3dDef a = pointAt(0, 0, 0), b = pointAt(0, 1, -2);
  const int bones = 100;
  for (int i = 1; i < bones; i++) addBone3d(obj->bones, &a, &b, "b");
  ASSERT_EQ(bone3dNbBones(obj->bones), bones);
  const int64_t perJoint = sizeof(joint3dDef) + sizeof(joint3dDef *);
  const int most = (int)(((int64_t)16 << 20) / perJoint / bones);
  for (int keyframes : {most, most + 1}) {
    SCOPED_TRACE(keyframes);
    FILE *f = tmpfile();
    const int sequenceBytes = 8 + (12 + stringChunkSize("s")) + keyframes * (12 + 4);
    writeChunkHeader(f, "sequencs", 4 + 12 + sequenceBytes);
    writeBigInt32(f, 1);
    writeChunkHeader(f, "sequence", sequenceBytes);
    writeBigInt32(f, 1000);
    writeBigInt32(f, keyframes);
    writeStringChunk(f, "s");
    for (int k = 0; k < keyframes; k++) {
      writeChunkHeader(f, "keyframe", 4);
      writeBigInt32(f, k);
    }
    rewind(f);
    chunkDef h;
    ASSERT_TRUE(readChunkHeader(f, &h));
    const int read = readEditObj3dAnimationChunk(f, &h, obj);
    fclose(f);
    if (keyframes == most) {
      ASSERT_EQ(read, 1);
      ASSERT_NE(obj->sequences, nullptr);
      EXPECT_EQ(obj->sequences->sequences[0]->nbKeyframes, keyframes);
      EXPECT_EQ(obj->sequences->sequences[0]->keyframes[keyframes - 1]->nbJoints, bones);
      freeSequences3d(obj->sequences);
      obj->sequences = nullptr;
    } else {
      EXPECT_EQ(read, 0);
      EXPECT_EQ(obj->sequences, nullptr);
    }
  }
}

static std::vector<int> framesOf(const animKeyableDef *k) {
  std::vector<int> out;
  for (int i = 0; i < k->keyCount; i++) out.push_back(k->keys[i]->frame);
  return out;
}

TEST_F(Animation, KeysStaySortedRejectAnOccupiedFrameAndKeepTheRangesUpToDate) {
  editObj3dDef *obj = addObject(bar(), "Walker");
  edit3dBuildAnimTrees(&edit3d);
  animObjDef *tree = obj->animObj;
  animKeyableDef *x = tree->groups[0]->keyables[0];
  animKeyDef *k10 = newAnimKey(10, 1, 0, 0, 0, 0), *k5 = newAnimKey(5, 2, 0, 0, 0, 0),
             *k20 = newAnimKey(20, 3, 0, 0, 0, 0);
  for (animKeyDef *k : {k10, k5, k20}) {
    EXPECT_EQ(animKeyableAddKey(x, k), 1);
    EXPECT_EQ(k->keyable, x);
  }
  EXPECT_EQ(framesOf(x), (std::vector<int>{5, 10, 20}));
  EXPECT_EQ(x->firstFrame, 5);
  EXPECT_EQ(x->lastFrame, 20);
  EXPECT_EQ(tree->lastFrame, 20);
  animKeyDef *again = newAnimKey(10, 9, 0, 0, 0, 0);
  EXPECT_EQ(animKeyableAddKey(x, again), 0);
  EXPECT_EQ(again->keyable, nullptr);
  EXPECT_EQ(x->keyCount, 3);
  freeAnimKey(again);

  animKeyableDef *other = tree->groups[1]->keyables[2];
  EXPECT_EQ(animKeyableRmKey(other, k10), nullptr);
  struct {
    animKeyDef *key;
    std::vector<int> left;
  } removals[] = {{k10, {5, 20}}, {k20, {5}}, {k5, {}}};
  for (auto &r : removals) {
    EXPECT_EQ(animKeyableRmKey(x, r.key), r.key);
    EXPECT_EQ(r.key->keyable, nullptr);
    EXPECT_EQ(framesOf(x), r.left);
    freeAnimKey(r.key);
  }
  EXPECT_EQ(x->firstFrame, -1);
  EXPECT_EQ(x->lastFrame, -1);
  EXPECT_EQ(tree->firstFrame, -1);
  // each key put before all the others, the later ones moved up behind it
  animKeyableDef *y = tree->groups[0]->keyables[1];
  // (and one put second, the first kept before it)
  for (int frame : {30, 20, 10, 0, 5}) animKeyableAddKey(y, newAnimKey(frame, 0, 0, 0, 0, 0));
  EXPECT_EQ(framesOf(y), (std::vector<int>{0, 5, 10, 20, 30}));
  animKeyDef *first = y->keys[0];
  EXPECT_EQ(animKeyableRmKey(y, first), first);
  EXPECT_EQ(framesOf(y), (std::vector<int>{5, 10, 20, 30}));
  EXPECT_EQ(y->firstFrame, 5);
  freeAnimKey(first);
}

TEST_F(Animation, TreesFollowTheirTemplatesAndOwnACopyOfTheirOwnersName) {
  editObj3dDef *obj = addObject(bar(), "Box 000");
  modelerLightDef *light = newModelerLight();
  light->name = gStrdup("Sun");
  addElem(&edit3d.lights, light);
  modelerCameraDef *camera = newModelerCamera();
  camera->name = gStrdup("Eye");
  addElem(&edit3d.cameras, camera);
  edit3dBuildAnimTrees(&edit3d);
  auto shape = [](const animObjDef *o) {
    std::string out = std::string(o->name) + ":";
    for (int g = 0; g < o->groupCount; g++) {
      out += std::string(" ") + o->groups[g]->name + "(";
      for (int k = 0; k < o->groups[g]->keyableCount; k++)
        out += std::string(k ? "," : "") + o->groups[g]->keyables[k]->name + "/" +
               std::to_string(o->groups[g]->keyables[k]->color);
      out += ")";
    }
    return out;
  };
  EXPECT_EQ(shape(light->anim), "Sun: Position(x/180,y/30,z/5) Color(red/180,green/30,blue/5) Intensity(i/180)");
  EXPECT_EQ(shape(camera->anim), "Eye: Position(x/180,y/30,z/5) PointTo(x/180,y/30,z/5) Field Of View(degree/180)");
  animKeyableAddKey(obj->animObj->groups[3]->keyables[0], newAnimKey(7, 100, 1, 0.5f, 2, 0.25f));
  editObj3dDef *copy = dupEditObj3d(obj);
  EXPECT_EQ(shape(copy->animObj),
            "Box 000: Position(x/180,y/30,z/5) Rotation(x/180,y/30,z/5) Scale(x/180,y/30,z/5) Visibilty(%/180)");
  EXPECT_EQ(copy->animObj->groups[3]->keyables[0]->keyCount, 1);
  EXPECT_EQ(copy->animObj->groups[3]->keyables[0]->keys[0]->paramB, 0.25f);
  EXPECT_EQ(obj->animObj->groups[3]->keyables[0]->keyCount, 1);
  freeEditObj3d(copy);
  // a rename reaches the tree at the next rebuild; the old name is never read again
  gFree(obj->csg3d.name);
  obj->csg3d.name = gStrdup("Renamed");
  edit3dBuildAnimTrees(&edit3d);
  EXPECT_STREQ(obj->animObj->name, "Renamed");
}

// The fuzz seed built by hand: a cube whose object carries a skeleton with
// an attached vertex outside the mesh, sequences with unsorted keyframes,
// joints naming no bone and a bone driven twice, and an old morph target
// whose lists disagree in length.
TEST_F(Animation, AHandBuiltDocumentLoadsWithItsFaultsMended) {
  ASSERT_EQ(load3dEdit(&edit3d, SCENE_TESTS_DIR "/../fuzz/corpus/doc3de_fuzz/animated-cube.3de"), 1);
  ASSERT_EQ(sceneObjects().size(), 1u);
  editObj3dDef *obj = sceneObjects()[0];
  ASSERT_EQ(bone3dNbBones(obj->bones), 3);
  bone3dDef *hand = obj->bones->sons[0]->sons[0];
  ASSERT_EQ(hand->nbVertices, 1);  // vertex 99 dropped
  EXPECT_EQ(hand->vertexIndexes[0], 3);
  sequence3dDef *wave = obj->sequences->sequences[0];
  std::vector<int> times;
  for (int k = 0; k < wave->nbKeyframes; k++) {
    times.push_back(wave->keyframes[k]->time);
    EXPECT_EQ(wave->keyframes[k]->nbJoints, 3);
    for (int j = 0; j < 3; j++) EXPECT_NE(wave->keyframes[k]->joints[j]->bone, nullptr);
  }
  EXPECT_EQ(times, (std::vector<int>{0, 300, 900}));
  EXPECT_EQ(wave->keyframes[2]->joints[0]->xRot, 90.0f);  // the first joint of bone 1 kept
  ASSERT_EQ(obj->nbMorphTargets, 2);
  EXPECT_EQ(obj->morphTargets[1]->nbVertices, 2);
  expectNear(obj->morphTargets[1]->displacements[1].local, {2, 3, 4}, 0, "o - d");
}
