// What the skeleton and inverse-kinematics tool tests share: the tool
// fixture with these tools registered, a strip mesh with a three-bone arm
// standing up the view plane, an edit keyframe over it, the status texts,
// and Eigen's double-precision pose of a bone end computed from the joint
// values alone.
#pragma once
#include <Eigen/Geometry>

#include <string>
#include <vector>

#include "3dedanim.h"
#include "3dedik.h"
#include "keyframe.h"
#include "tooltest.h"

class BoneTest : public PopupTest<ToolTest> {
 protected:
  void SetUp() override {
    PopupTest<ToolTest>::SetUp();
    ed3ddrawAnimResetDrag();
    ed3ddrawIkResetDrag();
    ed3ddrawAnimRegister();
    ed3ddrawIkRegister();
    status().clear();
    draw_->editCallback = [](int, const char *text) { status().push_back(text); };
    edit3dHooks.modeler3dRedraw = [] { calls().push_back("redraw"); };
    cursor() = -1;
    edit3dHooks.setCursor = [](int c) { cursor() = c; };
  }
  void TearDown() override {
    ed3ddrawAnimResetDrag();
    ed3ddrawIkResetDrag();
    freeKeyframe(edit3d.keyframe);
    edit3d.keyframe = nullptr;
    PopupTest<ToolTest>::TearDown();
  }
  // The cursor last set, -1 for none.
  static int &cursor() {
    static int c = -1;
    return c;
  }
  static std::vector<std::string> &status() {
    static std::vector<std::string> t;
    return t;
  }

  // The strip: vertex 2 r + c at (c ? 5 : -5, 10 r, 0), r = 0..5, in view
  // 1 at pixel (195 or 205, 200 - 10 r); rest positions in world. The arm:
  // the root from (0, 0) up to (0, 10) (handle pixel (200, 198)), "upper"
  // from (0, 10) to (0, 30) (handle (200, 186), end (200, 170)) and
  // "lower" from (0, 30) to (0, 50) (handle (200, 166), end (200, 150)),
  // both rotation joints; every vertex on the root.
  editObj3dDef *arm() {
    obj3dDef *mesh = gridMesh(1, 5);
    for (int i = 0; i < mesh->nbPoints; i++) {
      point3dDef &p = mesh->points[i];
      p.local = {p.local.x * 10 - 5, p.local.y * 10, 0};
      p.world = p.local;
    }
    obj_ = addObject(mesh, "Strip");
    bone3dDef *root = newBone3d(&obj_->mesh);
    root->center.local = {0, 0, 0};
    root->zAxis.local = {0, 1, 0};
    root->xAxis.local = {1, 0, 0};
    root->yAxis.local = {0, 0, -1};
    root->length = 10;
    obj_->bones = root;
    point3dDef a{}, b{}, c{};
    a.local = {0, 10, 0};
    b.local = {0, 30, 0};
    c.local = {0, 50, 0};
    upper_ = addBone3d(root, &a, &b, "upper");
    lower_ = addBone3d(upper_, &b, &c, "lower");
    upper_->joint = lower_->joint = JOINT_ROTATION;
    edit3d.animObj = obj_;
    return obj_;
  }
  // The edit keyframe of the arm, posed (joints: root, upper, lower).
  keyframeDef *pose() {
    edit3d.keyframe = newKeyframe(obj_->bones);
    keyframeSetPos(edit3d.keyframe, &obj_->mesh, &matrixUnit);
    return edit3d.keyframe;
  }
  joint3dDef *jointOf(const bone3dDef *bone) {
    for (int i = 0; i < edit3d.keyframe->nbJoints; i++)
      if (edit3d.keyframe->joints[i]->bone == bone) return edit3d.keyframe->joints[i];
    return nullptr;
  }
  // Only this bone selected (in the bone selection).
  void selectBone(bone3dDef *bone) {
    edit3dEmptySelection(&edit3d);
    edit3d.selectKind = selKindBone;
    selected3dDef *entry = newSelected3d(obj_);
    entry->bone = bone;
    addElem(&edit3d.selection, entry);
  }
  static std::vector<bone3dDef *> selectedBones() {
    std::vector<bone3dDef *> out;
    for (listDef *n = edit3d.selection; n; n = n->next) out.push_back(((selected3dDef *)n->element)->bone);
    return out;
  }
  // The weight of the vertex on the bone, 0 when it is not attached.
  static float weightOf(const bone3dDef *bone, int v) {
    for (int k = 0; k < bone->nbVertices; k++)
      if (bone->vertexIndexes[k] == v) return bone->weights[k];
    return 0;
  }

  static Eigen::Vector3d eig(const vector3d &v) { return {v.x, v.y, v.z}; }
  // A bone's pose from its joint alone, in double: the rotation about the
  // start point by whole degrees about the rest X, Y, then Z axes (X turned
  // first), after its father's pose; the root's pose is the keyframe's.
  static Eigen::Affine3d poseOf(const bone3dDef *bone, const keyframeDef *kf) {
    if (!bone->father) {
      Eigen::Affine3d m = Eigen::Affine3d::Identity();
      for (int r = 0; r < 3; r++)
        for (int c = 0; c < 4; c++) m.matrix()(r, c) = kf->matrix.m[r][c];
      return m;
    }
    const joint3dDef *joint = nullptr;
    for (int i = 0; i < kf->nbJoints; i++)
      if (kf->joints[i]->bone == bone) joint = kf->joints[i];
    Eigen::Affine3d local = Eigen::Affine3d::Identity();
    if (bone->joint == JOINT_ROTATION && joint) {
      auto deg = [](float a) { return (double)(int)a * M_PI / 180.0; };
      Eigen::Matrix3d r = (Eigen::AngleAxisd(deg(joint->zRot), eig(bone->zAxis.local)) *
                           Eigen::AngleAxisd(deg(joint->yRot), eig(bone->yAxis.local)) *
                           Eigen::AngleAxisd(deg(joint->xRot), eig(bone->xAxis.local)))
                              .toRotationMatrix();
      Eigen::Vector3d c = eig(bone->center.local);
      local = Eigen::Translation3d(c) * r * Eigen::Translation3d(-c);
    }
    return poseOf(bone->father, kf) * local;
  }
  static Eigen::Vector3d posedEnd(const bone3dDef *bone, const keyframeDef *kf) {
    Eigen::Vector3d end = eig(bone->center.local) + eig(bone->zAxis.local) * (double)bone->length;
    return poseOf(bone, kf) * end;
  }

  editObj3dDef *obj_ = nullptr;
  bone3dDef *upper_ = nullptr;
  bone3dDef *lower_ = nullptr;
};
