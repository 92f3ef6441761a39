// The skeleton editors of the real program on the port layer, headless,
// driven with the mouse as a user would: a box given a chain of three bones
// (two added by drags), the upper one made a rotation joint of -45 .. 45
// about x in "Join Definition", four vertices attached to it by clicks,
// then "Test deformation": a pose made by dragging the upper bone's end,
// and "Inverse Kinematic edit": the chain's end dragged towards the
// pointer with every angle kept in its range. Then the patch toolbox (entered
// as its object tool does): a single patch of the size typed, one control
// point picked and dragged in a view with the surface following, and "Ok"
// making it a scene object. Last a plane projector on a box textured from
// the "Texture List", its guide moved by its centre handle and sized by its
// scale handle in a view, the faces' texture positions changing each time.
// A picture per stage is left beside the test program.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <chrono>
#include <future>
#include <vector>

#include <Keymap.h>
#include <TestKit.h>

#include "3dedanim.h"
#include "3dmdtobj.h"
#include "3dpatch.h"
#include "action3d.h"
#include "texelem.h"
#include "txtproj.h"
#include "edit3d.h"
#include "keyframe.h"
#include "livetest.h"
#include "modtoolicons.h"
#include "programtest.h"
#include "programviews.h"
#include "win3d.h"

namespace {

using programtest::idle;
using programtest::pt;
using programtest::stage;
using programviews::choosePopupRow;
using programviews::clickTool;
using programviews::middleOf;
using programviews::pixelOf;

const int ANIMATION_TAB = 5;
const int VIEW = 0;

// A text input of a dialog emptied and typed into.
void retype(BWindow *dialog, BPoint at, const char *text) {
  programtest::click(dialog, at);
  programtest::backspaces(dialog, 12);
  programtest::type(dialog, text);
  idle();
}

// The "New Bone" prompt answered with the name and Enter.
void nameBone(const char *name) {
  BWindow *ask = livetest::dialog("New Bone");
  ASSERT_NE(ask, nullptr);
  programtest::backspaces(ask, 12);
  programtest::type(ask, name);
  test_kit::TypeKey(ask, server::kRawEnter);
  idle();
}

// The joint of the edit keyframe that poses the bone, or null.
joint3dDef *poseOf(const bone3dDef *bone) {
  keyframeDef *kf = edit3d.keyframe;
  for (int i = 0; kf && i < kf->nbJoints; i++)
    if (kf->joints[i] && kf->joints[i]->bone == bone) return kf->joints[i];
  return nullptr;
}

// The pixel of a bone's posed end in the view.
BPoint posedEnd(const bone3dDef *bone) {
  vector3d end;
  ed3ddrawBonePosedEnd(bone, &end);
  return pixelOf(VIEW, end);
}

float pixelDistance(BPoint a, BPoint b) { return hypotf(a.x - b.x, a.y - b.y); }

// The middle of the tool of the function toolbox, showing a tool table,
// that has the icon.
BPoint toolShowing(const char *table, const char *icon) {
  idle();
  int x[TOOLGRP_MAX_TOOLS], y[TOOLGRP_MAX_TOOLS];
  int n = toolGrpLayout(&win3d.funcBox, x, y);
  for (int t = 0; t < nbToolIconTables; t++) {
    if (strcmp(toolIconTables[t].table, table) != 0) continue;
    for (int i = 0; i < n && i < toolIconTables[t].count; i++) {
      const toolGrpItemDef &tool = win3d.funcBox.tools[i];
      const char *name = toolIconTables[t].icons[i];
      if (name && !strcmp(name, icon)) return pt(x[i] + tool.width / 2, y[i] + tool.height / 2);
    }
  }
  ADD_FAILURE() << "no tool " << icon << " in " << table;
  return pt(-1, -1);
}

// The positions of a mesh's vertices.
std::vector<vector3d> positions(const obj3dDef *mesh) {
  std::vector<vector3d> out;
  for (int v = 0; mesh && v < mesh->nbPoints; v++) out.push_back(mesh->points[v].local);
  return out;
}

// The first of views 0 to 2 where no two control points of the patch share
// a pixel, or -1.
int viewShowingEveryPoint(const patch3dDef *patch) {
  for (int view = 0; view < 3; view++) {
    bool apart = true;
    for (int i = 0; i < patch->nbPoints && apart; i++)
      for (int j = i + 1; j < patch->nbPoints && apart; j++)
        apart = pixelDistance(pixelOf(view, patch->points[i].local), pixelOf(view, patch->points[j].local)) > 8;
    if (apart) return view;
  }
  return -1;
}

// The texture positions of every corner of every face, in order.
std::vector<int> texturePositions(const obj3dDef *mesh) {
  std::vector<int> out;
  for (int f = 0; f < mesh->nbFaces; f++) {
    const face3dDef &face = mesh->faces[f];
    for (int k = 0; face.texturePos && k < face.nbPoints; k++) {
      out.push_back(face.texturePos[k].u);
      out.push_back(face.texturePos[k].v);
    }
  }
  return out;
}

// The pixel of handle i of the projector's guide in a view.
BPoint guideHandle(int view, int i) {
  const drawObj3dDef *guide = edit3d.guideObj;
  vector3d at;
  pointTransform(&at, &guide->handles[i].local, &guide->matrix);
  return pixelOf(view, at);
}

}  // namespace

TEST(EditorsProgram, AThreeBoneChainPosedByDraggingABoneEndThenItsEndDraggedByInverseKinematics) {
  programtest::ProgramRun run(programtest::shippedSettings());
  BWindow *w = run.window;
  ASSERT_NE(w, nullptr);
  programtest::Steps steps("editors_bones");
  programtest::addBox(w);
  programtest::clickTab(w, ANIMATION_TAB);
  idle();
  ASSERT_EQ(edit3d.action, actionBoneSelect);
  editObj3dDef *box = edit3d.animObj;
  ASSERT_NE(box, nullptr);
  bone3dDef *root = box->bones;
  ASSERT_NE(root, nullptr);

  // two bones dragged out above the root's end: root, upper, lower
  vector3d rootEnd;
  ed3ddrawBoneEnd(root, &rootEnd);
  BPoint from = pixelOf(VIEW, rootEnd);
  choosePopupRow(w, middleOf(VIEW), 4);  // "Add Bone tool"
  ASSERT_EQ(edit3d.action, actionBoneAdd);
  const char *names[] = {"upper", "lower"};
  for (const char *name : names) {
    BPoint to = pt((int)from.x, (int)from.y - 40);
    programviews::drag(w, from, to);
    nameBone(name);
    from = to;
  }
  ASSERT_EQ(bone3dNbBones(root), 3);
  bone3dDef *upper = root->sons[root->nbSons - 1];
  ASSERT_STREQ(upper->name, "upper");
  ASSERT_EQ(upper->nbSons, 1);
  bone3dDef *lower = upper->sons[0];
  ASSERT_STREQ(lower->name, "lower");
  stage(w, "chain");

  // the upper bone picked and made a rotation joint of -45 .. 45 about x
  choosePopupRow(w, pt((int)middleOf(VIEW).x + 100, (int)middleOf(VIEW).y + 100), 2);  // "Select Bone"
  vector3d handle;
  ed3ddrawBoneHandle(upper, &handle);
  programtest::click(w, pixelOf(VIEW, handle));
  ASSERT_EQ(((selected3dDef *)edit3d.selection->element)->bone, upper);
  clickTool(w, "Define the joint type between the selected bone and its father");
  BWindow *joint = livetest::dialog("Join Definition");
  ASSERT_NE(joint, nullptr);
  programtest::click(joint, pt(20, 50));  // "Rotation"
  retype(joint, pt(60, 133), "-45");
  retype(joint, pt(190, 133), "45");
  programtest::click(joint, pt(45, 370));  // "Ok"
  ASSERT_EQ(upper->joint, JOINT_ROTATION);
  stage(w, "rotation_joint");

  // four corners of the box clicked with the attach tool
  clickTool(w, "Attach vertices to the selected bone");
  ASSERT_EQ(edit3d.action, actionBoneAttach);
  const int before = upper->nbVertices;
  float maxZ = -1e30f;
  for (int v = 0; v < box->mesh.nbPoints; v++) maxZ = fmaxf(maxZ, box->mesh.points[v].local.z);
  int clicked = 0;
  for (int v = 0; v < box->mesh.nbPoints; v++)
    if (box->mesh.points[v].local.z == maxZ) {
      programtest::click(w, pixelOf(VIEW, box->mesh.points[v].local));
      clicked++;
    }
  ASSERT_EQ(clicked, 4);
  ASSERT_EQ(upper->nbVertices, before + 4);
  stage(w, "attached");

  // "Test deformation": the upper bone's end dragged 40 pixels right turns
  // it by 20 degrees about x and carries its vertices
  clickTool(w, "Test deformation");
  ASSERT_EQ(edit3d.action, actionPoseEdit);
  joint3dDef *upperPose = poseOf(upper);
  ASSERT_NE(upperPose, nullptr);
  const vector3d rest = box->mesh.points[upper->vertexIndexes[0]].local;
  BPoint end = posedEnd(upper);
  programviews::drag(w, end, pt((int)end.x + 40, (int)end.y));
  EXPECT_FLOAT_EQ(upperPose->xRot, 20);
  vector3d moved;
  vectorSub(&moved, &box->mesh.points[upper->vertexIndexes[0]].local, &rest);
  EXPECT_GT(vectorLen(&moved), 1e-3f) << "the attached vertex follows the bone";
  stage(w, "posed");
  // dragged far beyond, the angle stops at the joint's maximum
  end = posedEnd(upper);
  programviews::drag(w, end, pt((int)end.x + 200, (int)end.y));
  EXPECT_FLOAT_EQ(upperPose->xRot, 45);
  stage(w, "posed_to_limit");

  // "Inverse Kinematic edit": the chain's end dragged to a point beside it
  clickTool(w, "Inverse Kinematic edit");
  ASSERT_EQ(edit3d.action, actionPoseIk);
  BPoint tip = posedEnd(lower);
  BPoint target = pt((int)tip.x - 30, (int)tip.y + 20);
  const float away = pixelDistance(tip, target);
  programviews::drag(w, tip, target);
  EXPECT_LT(pixelDistance(posedEnd(lower), target), away / 2) << "the end moved towards the pointer";
  for (const bone3dDef *b : {upper, lower}) {
    const joint3dDef *j = poseOf(b);
    ASSERT_NE(j, nullptr);
    EXPECT_GE(j->xRot, b->minXRot) << b->name;
    EXPECT_LE(j->xRot, b->maxXRot) << b->name;
    EXPECT_GE(j->yRot, b->minYRot) << b->name;
    EXPECT_LE(j->yRot, b->maxYRot) << b->name;
  }
  stage(w, "inverse_kinematics");

  clickTool(w, "End");
  EXPECT_EQ(edit3d.action, actionBoneSelect);
  EXPECT_EQ(box->mesh.points[upper->vertexIndexes[0]].local.z, rest.z) << "back to the rest shape";
  stage(w, "ended");

  programtest::quit(w);
  ASSERT_EQ(run.program.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(run.program.get(), 0);
}

TEST(EditorsProgram, APatchFromThePatchToolboxFollowsAControlPointDraggedInAView) {
  programtest::ProgramRun run(programtest::shippedSettings());
  BWindow *w = run.window;
  ASSERT_NE(w, nullptr);
  programtest::Steps steps("editors_patch");
  programtest::addBox(w);
  const size_t objects = programviews::sceneObjects().size();
  // the patch toolbox as the object tool that converts the box opens it
  idle();
  convertToPatchCallback(nullptr);
  idle();
  ASSERT_EQ(edit3d.action, actionPatchSelect);

  // a single patch of size 100
  livetest::clickAt(w, toolShowing("bezierPatchFunc", "i_patch"));
  BWindow *ask = livetest::dialog("Patch size");
  ASSERT_NE(ask, nullptr);
  programtest::backspaces(ask, 12);
  programtest::type(ask, "100");
  test_kit::TypeKey(ask, server::kRawEnter);
  idle();
  patch3dDef *patch = edit3d.patch;
  ASSERT_NE(patch, nullptr);
  ASSERT_EQ(patch->nbPoints, 16);
  ASSERT_EQ(edit3d.action, actionPatchSelect);
  stage(w, "single_patch");

  // an inner control point picked in a view where every point shows apart
  const int view = viewShowingEveryPoint(patch);
  ASSERT_GE(view, 0);
  const int chosen = 5;
  BPoint at = pixelOf(view, patch->points[chosen].local);
  programtest::click(w, at);
  ASSERT_EQ(programviews::selectedIndexes(), std::vector<int>{chosen});
  stage(w, "point_picked");

  // the point dragged 40 pixels up; the surface is made again from it
  programtest::click(w, toolShowing("bezierPatchFunc", "i_mv_pt"));
  ASSERT_EQ(edit3d.action, actionPatchMove);
  const vector3d rest = patch->points[chosen].local;
  const vector3d other = patch->points[0].local;
  const std::vector<vector3d> flat = positions(edit3d.patchObj);
  programviews::drag(w, at, pt((int)at.x, (int)at.y - 40));
  vector3d moved;
  vectorSub(&moved, &patch->points[chosen].local, &rest);
  EXPECT_GT(vectorLen(&moved), 1.0f);
  EXPECT_NEAR(pixelOf(view, patch->points[chosen].local).y, at.y - 40, 2) << "the point under the pointer";
  EXPECT_EQ(patch->points[0].local.x, other.x) << "a corner stays";
  EXPECT_EQ(patch->points[0].local.y, other.y);
  EXPECT_EQ(patch->points[0].local.z, other.z);
  const std::vector<vector3d> bent = positions(edit3d.patchObj);
  ASSERT_EQ(bent.size(), flat.size());
  int followed = 0;
  for (size_t v = 0; v < bent.size(); v++) {
    vector3d d;
    vectorSub(&d, &bent[v], &flat[v]);
    followed += vectorDot(&d, &moved) > 1e-4f;
  }
  EXPECT_GT(followed, 0) << "the surface follows the point";
  stage(w, "point_dragged");

  // Ok: the surface becomes an object of the scene, undoable
  programtest::click(w, toolShowing("bezierPatchFunc", "i_ok"));
  EXPECT_EQ(edit3d.patch, nullptr);
  ASSERT_EQ(programviews::sceneObjects().size(), objects + 1);
  int patches = 0;
  for (const editObj3dDef *obj : programviews::sceneObjects()) patches += obj->mesh.nbPoints == (int)bent.size();
  EXPECT_EQ(patches, 1) << "one object of the surface's vertices";
  ASSERT_FALSE(programviews::undoLabels().empty());
  EXPECT_EQ(programviews::undoLabels().back(), "Add patch");
  stage(w, "patch_object");

  programtest::quit(w);
  ASSERT_EQ(run.program.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(run.program.get(), 0);
}

TEST(EditorsProgram, AProjectorGuideMovedAndScaledInAViewCarriesTheTexture) {
  programtest::ProgramRun run(programtest::shippedSettings());
  BWindow *w = run.window;
  ASSERT_NE(w, nullptr);
  programtest::Steps steps("editors_projector");
  programtest::addBox(w);
  ASSERT_EQ(nbElem(edit3d.objects), 1);
  obj3dDef *mesh = &((editObj3dDef *)edit3d.objects->element)->mesh;
  idle();
  textureElemDef *wood = newTextureElem("wood", newRaster(64, 64, 0x996633));
  addElem(&edit3d.textures, wood);

  // a plane projector named as proposed, its texture from the list
  programviews::pressTool(w, "Material edit");
  BWindow *ask = livetest::dialog("Texture Projector");
  ASSERT_NE(ask, nullptr);
  test_kit::TypeKey(ask, server::kRawEnter);
  idle();
  ASSERT_EQ(edit3d.action, actionTextureProj);
  textureProjectionDef *projector = edit3d.projection;
  ASSERT_NE(projector, nullptr);
  programviews::pressTool(w, "Select the texture");
  BWindow *list = livetest::dialog("Texture List");
  ASSERT_NE(list, nullptr);
  programtest::click(list, pt(55, 540 - 20));  // "Ok"
  idle();
  ASSERT_EQ(projector->colourTexture, wood);
  ASSERT_NE(edit3d.guideObj, nullptr);
  ASSERT_GE(edit3d.guideObj->nbHandles, 3);
  const std::vector<int> first = texturePositions(mesh);
  ASSERT_FALSE(first.empty());
  stage(w, "projector");

  // a view where the centre, turn and scale handles stand apart
  int view = -1;
  for (int v = 0; v < 4 && view < 0; v++)
    if (pixelDistance(guideHandle(v, 0), guideHandle(v, 2)) > 12 &&
        pixelDistance(guideHandle(v, 0), guideHandle(v, 1)) > 12 &&
        pixelDistance(guideHandle(v, 1), guideHandle(v, 2)) > 12)
      view = v;
  ASSERT_GE(view, 0);

  // the centre handle dragged 30 pixels right: the projector and the texture follow
  const vector3d centre = projector->position.local;
  BPoint at = guideHandle(view, 0);
  programviews::drag(w, at, pt((int)at.x + 30, (int)at.y));
  vector3d shift;
  vectorSub(&shift, &projector->position.local, &centre);
  EXPECT_GT(vectorLen(&shift), 1.0f) << "the projector moved";
  EXPECT_NEAR(guideHandle(view, 0).x, at.x + 30, 2) << "its centre under the pointer";
  const std::vector<int> moved = texturePositions(mesh);
  ASSERT_EQ(moved.size(), first.size());
  EXPECT_NE(moved, first) << "the texture positions follow the move";
  stage(w, "moved");

  // the scale handle dragged away from the centre: a larger projector
  const vector3d size = projector->size.local;
  BPoint c = guideHandle(view, 0), h = guideHandle(view, 2);
  BPoint far = pt((int)(c.x + 2 * (h.x - c.x)), (int)(c.y + 2 * (h.y - c.y)));
  programviews::drag(w, h, far);
  EXPECT_GT(projector->size.local.x + projector->size.local.y + projector->size.local.z, size.x + size.y + size.z)
      << "the projector grew";
  EXPECT_EQ(projector->position.local.x, centre.x + shift.x) << "its centre stays";
  const std::vector<int> scaled = texturePositions(mesh);
  ASSERT_EQ(scaled.size(), first.size());
  EXPECT_NE(scaled, moved) << "the texture positions follow the scale";
  stage(w, "scaled");

  programviews::clickTool(w, "Returns to the object toolbox");
  EXPECT_EQ(edit3d.action, actionObjSelect);
  EXPECT_EQ(texturePositions(mesh), scaled) << "the projection kept";
  stage(w, "done");

  programtest::quit(w);
  ASSERT_EQ(run.program.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(run.program.get(), 0);
}
