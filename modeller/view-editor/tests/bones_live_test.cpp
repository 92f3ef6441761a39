// The skeleton, inverse-kinematics and patch tools in four 3D views of a
// window on the real port layer, headless, driven by injected mouse and
// keys: three bones chained up a strip with the add tool (each named in its
// dialog), the middle one picked (drawn selected, its father marked),
// vertices attached to it and one weighted by typing (an unreadable weight
// changing nothing), a pose made by dragging the bone's end, the hand's end
// dragged by the inverse-kinematics tool (Eigen judging the posed end in
// double), the posed skeleton shown in the first view only, and a control
// point of a patch dragged. A picture of every stage is saved beside the
// test for people to look at. The test window's keys stand in for the
// toolboxes: 's' select bones, 'a' add bones, 't' attach and 'w' weight
// vertices, 'p' the test pose with the first view's "Show/hide bones", 'i'
// the inverse-kinematics edit, 'c' a patch in its select tool.
#include <Eigen/Geometry>

#include <string>

#include "3dedanim.h"
#include "3dedik.h"
#include "3dedpatc.h"
#include "action3d.h"
#include "keyframe.h"
#include "livetest.h"
#include "liveviews.h"
#include "toolfixtures.h"

using namespace livetest;
using namespace liveviews;

namespace {

editObj3dDef *strip;

// The test pose as the keyframe toolbox makes it: rest positions taken
// from the mesh, every bone a rotation joint, a new edit keyframe; the
// first view shows the bones.
void testPose() {
  for (int i = 0; i < strip->mesh.nbPoints; i++) strip->mesh.points[i].world = strip->mesh.points[i].local;
  listDef *bones = bone3dToList(strip->bones);
  for (listDef *n = bones; n; n = n->next) ((bone3dDef *)n->element)->joint = JOINT_ROTATION;
  freeList(&bones);
  freeKeyframe(edit3d.keyframe);
  edit3d.keyframe = newKeyframe(strip->bones);
  keyframeSetPos(edit3d.keyframe, &strip->mesh, &matrixUnit);
  records[0]->showBones = 1;
  ed3ddrawAnimStart(actionPoseEdit);
}

void patchTool() {
  vector3d centre = {-120, -120, -20};
  edit3d.patch = patch3dSingle(40, &centre);
  edit3dEmptySelection(&edit3d);
  ed3ddrawPatchStart(actionPatchSelect);
}

int toolKeys(int key) {
  switch (key) {
    case grKeyEscape: return -1;
    case 's': ed3ddrawAnimStart(actionBoneSelect); break;
    case 'a': ed3ddrawAnimStart(actionBoneAdd); break;
    case 't': ed3ddrawAnimStart(actionBoneAttach); break;
    case 'w': ed3ddrawAnimStart(actionBoneWeight); break;
    case 'p': testPose(); break;
    case 'i': ed3ddrawIkStart(); break;
    case 'c': patchTool(); break;
    default: return 0;
  }
  redrawViews();
  return 1;
}

// The dialog that a gesture opened, its default erased and the text typed.
void answer(const char *title, int erase, const char *text) {
  BWindow *d = dialog(title);
  ASSERT_NE(d, nullptr);
  retype(d, erase, text);
  test_kit::TypeKey(d, server::kRawEnter);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
}

bone3dDef *boneNamed(const char *name) {
  listDef *bones = bone3dToList(strip->bones);
  bone3dDef *found = nullptr;
  for (listDef *n = bones; n; n = n->next)
    if (strcmp(((bone3dDef *)n->element)->name, name) == 0) found = (bone3dDef *)n->element;
  freeList(&bones);
  return found;
}

float weightOf(const bone3dDef *bone, int v) {
  for (int k = 0; bone && k < bone->nbVertices; k++)
    if (bone->vertexIndexes[k] == v) return bone->weights[k];
  return 0;
}

Eigen::Vector3d eig(const vector3d &v) { return {v.x, v.y, v.z}; }

// A bone's posed end from the joint values alone, in double.
Eigen::Vector3d posedEnd(const bone3dDef *bone, const keyframeDef *kf) {
  Eigen::Affine3d pose = Eigen::Affine3d::Identity();
  for (const bone3dDef *b = bone; b->father; b = b->father) {
    const joint3dDef *joint = nullptr;
    for (int i = 0; i < kf->nbJoints; i++)
      if (kf->joints[i]->bone == b) joint = kf->joints[i];
    auto deg = [](float a) { return (double)(int)a * M_PI / 180.0; };
    Eigen::Matrix3d r = (Eigen::AngleAxisd(deg(joint->zRot), eig(b->zAxis.local)) *
                         Eigen::AngleAxisd(deg(joint->yRot), eig(b->yAxis.local)) *
                         Eigen::AngleAxisd(deg(joint->xRot), eig(b->xAxis.local)))
                            .toRotationMatrix();
    Eigen::Vector3d c = eig(b->center.local);
    pose = Eigen::Translation3d(c) * r * Eigen::Translation3d(-c) * pose;
  }
  return pose * (eig(bone->center.local) + eig(bone->zAxis.local) * (double)bone->length);
}

class BonesLive : public LiveViewsTest {
 protected:
  void TearDown() override {
    ed3ddrawAnimResetDrag();
    ed3ddrawIkResetDrag();
    ed3ddrawPatchResetDrag();
    freeKeyframe(edit3d.keyframe);
    edit3d.keyframe = nullptr;
    freeEditedPatch();
    LiveViewsTest::TearDown();
  }
};

TEST_F(BonesLive, ChainBonesAttachAndWeightVerticesPoseIkDragAndMoveAPatchPoint) {
  ed3ddrawAnimResetDrag();
  ed3ddrawIkResetDrag();
  ed3ddrawPatchResetDrag();
  ed3ddrawAnimRegister();
  ed3ddrawIkRegister();
  ed3ddrawPatchRegister();
  // the strip: vertex 3 r + c at (10 c - 10, 10 r, 0), r = 0..10; in view
  // 1 at pixel (190 + 10 c, 200 - 10 r)
  obj3dDef *mesh = gridMesh(2, 10);
  for (int i = 0; i < mesh->nbPoints; i++) {
    vector3d &p = mesh->points[i].local;
    p = {p.x * 10 - 10, p.y * 10, 0};
  }
  strip = modelerNewObj3d(&edit3d, 1, "Strip", mesh);
  edit3dEmptySelection(&edit3d);
  addElem(&edit3d.selection, newSelected3d(strip));

  std::vector<std::string> names;
  bool selectedDrawn = false, fatherDrawn = false, firstViewPosed = false, otherViewsBare = false;
  float attachedLower = 0, weighted = 0, afterGarbage = 0, poseX = 0;
  Eigen::Vector3d ikTarget(40, 80, 0), ikBefore, ikAfter, ikSkinned;
  vector3d patchPoint{}, patchStart{};
  runViews("Bones", toolKeys, [&](BWindow *w) {
    // three bones chained up the strip, each named in its dialog
    typeKey(w, "a");
    const struct {
      int y0, y1;
      const char *name;
    } chain[] = {{200, 160, "upper"}, {160, 130, "lower"}, {130, 100, "hand"}};
    for (const auto &c : chain) {
      dragIn(w, 200, c.y0, 200, c.y1);
      answer("New Bone", 4, c.name);
    }
    for (bone3dDef *b = strip->bones; b; b = b->nbSons ? b->sons[0] : nullptr) names.push_back(b->name);
    savePicture(w, "bones_chained.png");
    // the lower bone picked by its handle (0, 46): green, its father dark green
    typeKey(w, "s");
    clickIn(w, 200, 154);
    test_kit::Capture picked = shown(w);
    selectedDrawn = anyIn(picked, 190, 125, 210, 165, rgbOf(selectedBoneColor));
    fatherDrawn = anyIn(picked, 190, 155, 210, 200, rgbOf(fatherBoneColor));
    savePicture(w, "bones_picked.png");
    // vertices of rows 5 and 6 attached, then one weighted by typing
    typeKey(w, "t");
    clickIn(w, 210, 150);
    clickIn(w, 210, 140);
    attachedLower = weightOf(boneNamed("lower"), 20);
    savePicture(w, "bones_attached.png");
    typeKey(w, "w");
    clickIn(w, 210, 140);
    answer("Bone", 3, "x!");
    afterGarbage = weightOf(boneNamed("lower"), 20);
    clickIn(w, 210, 140);
    answer("Bone", 3, "3");
    weighted = weightOf(boneNamed("lower"), 20);
    savePicture(w, "bones_weighted.png");
    // the test pose: the lower bone's end (0, 70) dragged 20 pixels right
    typeKey(w, "p");
    dragIn(w, 200, 130, 220, 130);
    poseX = edit3d.keyframe->joints[2]->xRot;
    savePicture(w, "bones_posed.png");
    // the hand's end dragged towards (40, 80) by the solver
    typeKey(w, "i");
    vector3d handEnd;
    ed3ddrawBonePosedEnd(boneNamed("hand"), &handEnd);
    ikBefore = eig(handEnd);
    int hx = (int)(200 + handEnd.x), hy = (int)(200 - handEnd.y);
    test_kit::MouseMove(w, at(hx, hy));
    test_kit::MouseDown(w, at(hx, hy));
    for (int step = 1; step <= 6; step++)
      test_kit::MouseMove(w, at(hx + (240 - hx) * step / 6, hy + (120 - hy) * step / 6));
    test_kit::MouseUp(w, at(240, 120));
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    ikAfter = posedEnd(boneNamed("hand"), edit3d.keyframe);
    ed3ddrawBonePosedEnd(boneNamed("hand"), &handEnd);
    ikSkinned = eig(handEnd);
    test_kit::Capture posed = shown(w);
    // the posed end boxes in a view, its corner icons and its origin's
    // star (drawn in the same colour) left out
    uint32 box = rgbOf(selectedBoxColor);
    auto boxes = [&](int x0, int y0) {
      return countIn(posed, x0 + 40, y0 + 40, x0 + 399, y0 + 399, box) -
             countIn(posed, x0 + 194, y0 + 194, x0 + 206, y0 + 206, box);
    };
    firstViewPosed = boxes(0, 0) > 0;
    otherViewsBare = boxes(SIDE, 0) == 0 && boxes(0, SIDE) == 0;
    savePicture(w, "bones_ik.png");
    // a patch: control point 5 picked, the second button to the move tool,
    // dragged by (15, -10) pixels
    typeKey(w, "c");
    patchStart = edit3d.patch->points[5].local;
    int px = (int)(200 + patchStart.x), py = (int)(200 - patchStart.y);
    clickIn(w, px, py);
    test_kit::MouseMove(w, at(px, py));
    test_kit::Click(w, at(px, py), B_SECONDARY_MOUSE_BUTTON);
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    dragIn(w, px, py, px + 15, py - 10);
    patchPoint = edit3d.patch->points[5].local;
    savePicture(w, "bones_patch.png");
  });

  EXPECT_EQ(names, (std::vector<std::string>{"root", "upper", "lower", "hand"}));
  EXPECT_TRUE(selectedDrawn);
  EXPECT_TRUE(fatherDrawn);
  EXPECT_FLOAT_EQ(attachedLower, 0.5f);
  EXPECT_FLOAT_EQ(afterGarbage, 0.5f) << "an unreadable weight changes nothing";
  EXPECT_FLOAT_EQ(weighted, 6 / 7.0f);  // 3 beside the root's 0.5
  EXPECT_EQ(poseX, 10);
  EXPECT_LT((ikAfter - ikTarget).norm(), (ikBefore - ikTarget).norm() / 2);
  EXPECT_LT((ikAfter - ikSkinned).norm(), 1e-3);
  EXPECT_TRUE(firstViewPosed);
  EXPECT_TRUE(otherViewsBare) << "the posed skeleton shows in the first view only";
  EXPECT_FLOAT_EQ(patchPoint.x, patchStart.x + 15);
  EXPECT_FLOAT_EQ(patchPoint.y, patchStart.y + 10);
  EXPECT_EQ(edit3d.action, actionPatchMove);
}

}  // namespace
