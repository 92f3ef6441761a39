// The skeleton and animation toolboxes in the real program on the port
// layer, headless: a box with a skeleton of 3 bones (two chained by drags),
// the upper bone made a rotation joint with its x limits in "Join
// Definition", the weights of the box's top corners typed in "bone
// weighting", a sequence with keyframes at 0, 1 and 2 s posed through the
// per-bone panel, then played and stopped with "Stop playing". A picture
// per stage is left beside the test program.
#include <gtest/gtest.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <Keymap.h>
#include <TestKit.h>

#include "3dedanim.h"
#include "3dmdanim.h"
#include "3dmdjoint.h"
#include "action3d.h"
#include "edit3d.h"
#include "keyframe.h"
#include "programviews.h"
#include "win3d.h"

namespace {

using programtest::idle;
using programtest::pt;
using programtest::stage;
using programviews::choosePopupRow;
using programviews::clickTool;
using programviews::enterText;
using programviews::fieldMiddle;
using programviews::middleOf;
using programviews::pixelOf;

const int ANIMATION_TAB = 5;

// A text input of a dialog emptied and typed into.
void retype(BWindow *dialog, BPoint at, const char *text) {
  programtest::click(dialog, at);
  programtest::backspaces(dialog, 12);
  programtest::type(dialog, text);
  idle();
}

// The dialog's answer typed over its default, then Enter.
void answer(const char *title, const char *text) {
  BWindow *ask = livetest::dialog(title);
  ASSERT_NE(ask, nullptr);
  programtest::backspaces(ask, 12);
  programtest::type(ask, text);
  test_kit::TypeKey(ask, server::kRawEnter);
  idle();
}

// The middle of a field of a shown panel: click, empty, type, Enter.
void typeInto(BWindow *w, grObjDef *field, const char *text) {
  ASSERT_NE(field, nullptr);
  enterText(w, fieldMiddle(field), text);
}

// Poses the upper bone about x through its per-bone panel, then "End".
void poseKeyframe(BWindow *w, const char *degrees) {
  clickTool(w, "Add a keyframe");
  ASSERT_EQ(edit3d.action, actionPoseEdit);
  ASSERT_NE(skeletonAnimParams, nullptr);
  auto *record = (skeletonAnimParamDef *)skeletonAnimParams->element;
  ASSERT_NE(record->rotation, nullptr);
  typeInto(w, &record->rotation->inputs[0], degrees);
  clickTool(w, "End");
}

}  // namespace

TEST(AnimTools, ASkeletonWithLimitsWeightsAndThreeKeyframesPlaysUntilStopped) {
  programtest::ProgramRun run(programtest::shippedSettings());
  BWindow *w = run.window;
  ASSERT_NE(w, nullptr);
  programtest::Steps steps("animtools");
  programtest::addBox(w);
  programtest::clickTab(w, ANIMATION_TAB);
  idle();
  ASSERT_EQ(edit3d.action, actionBoneSelect);
  editObj3dDef *box = edit3d.animObj;
  ASSERT_NE(box, nullptr);
  bone3dDef *root = box->bones;
  ASSERT_NE(root, nullptr);

  // two bones chained above the root's end
  vector3d rootEnd;
  ed3ddrawBoneEnd(root, &rootEnd);
  BPoint from = pixelOf(0, rootEnd);
  choosePopupRow(w, middleOf(0), 4);  // "Add Bone tool"
  ASSERT_EQ(edit3d.action, actionBoneAdd);
  const char *names[] = {"upper", "lower"};
  for (int i = 0; i < 2; i++) {
    BPoint to = pt((int)from.x, (int)from.y - 40);
    programviews::drag(w, from, to);
    answer("New Bone", names[i]);
    from = to;
  }
  ASSERT_EQ(bone3dNbBones(root), 3);
  bone3dDef *upper = root->sons[root->nbSons - 1];
  ASSERT_STREQ(upper->name, "upper");
  stage(w, "three_bones");

  // "Join Definition": a rotation joint turning -45 .. 45 about x
  choosePopupRow(w, pt((int)middleOf(0).x + 100, (int)middleOf(0).y + 100), 2);  // "Select Bone"
  vector3d handle;
  ed3ddrawBoneHandle(upper, &handle);
  programtest::click(w, pixelOf(0, handle));
  ASSERT_EQ(((selected3dDef *)edit3d.selection->element)->bone, upper);
  clickTool(w, "Define the joint type between the selected bone and its father");
  BWindow *joint = livetest::dialog("Join Definition");
  ASSERT_NE(joint, nullptr);
  programtest::click(joint, pt(20, 50));  // "Rotation"
  retype(joint, pt(60, 133), "-45");
  retype(joint, pt(190, 133), "45");
  programtest::stage(joint, "join_definition");
  programtest::click(joint, pt(45, 370));  // "Ok"
  EXPECT_EQ(upper->joint, JOINT_ROTATION);
  EXPECT_EQ(upper->minXRot, -45);
  EXPECT_EQ(upper->maxXRot, 45);
  stage(w, "rotation_joint");

  // "bone weighting": the selected top vertices of the box given 0.5 on upper
  clickTool(w, "Weights the vertices");
  ASSERT_EQ(edit3d.action, actionBoneVertexRectSelect);
  edit3dEmptySelection(&edit3d);
  std::vector<int> top;
  float maxZ = -1e30f;
  for (int v = 0; v < box->mesh.nbPoints; v++) maxZ = std::max(maxZ, box->mesh.points[v].local.z);
  for (int v = 0; v < box->mesh.nbPoints; v++)
    if (box->mesh.points[v].local.z == maxZ) top.push_back(v);
  ASSERT_EQ(top.size(), 4u);
  // the rectangle tool of the view selects them: a band around the top face in view 0
  BPoint a = pixelOf(0, box->mesh.points[top[0]].local), b = a;
  for (int v : top) {
    BPoint p = pixelOf(0, box->mesh.points[v].local);
    a = pt(std::min((int)a.x, (int)p.x), std::min((int)a.y, (int)p.y));
    b = pt(std::max((int)b.x, (int)p.x), std::max((int)b.y, (int)p.y));
  }
  programviews::drag(w, pt((int)a.x - 4, (int)a.y - 4), pt((int)b.x + 4, (int)b.y + 4));
  ASSERT_GE(nbElem(edit3d.selection), 4);
  stage(w, "top_vertices");
  clickTool(w, "Weight the selected vertices");
  BWindow *weights = livetest::dialog("bone weighting");
  ASSERT_NE(weights, nullptr);
  // rows in tree order: root, upper, lower; column 2 of row 1 (cells 80 wide)
  const int row = 1, cellHeight = lineHeight;
  const int arrayX = ((2 * 80 + 10 + 10) - (2 * 80 + 10)) / 2;
  retype(weights, pt(arrayX + 80 + 40, 5 + row * cellHeight + cellHeight / 2), "0.5");
  programtest::stage(weights, "bone_weighting");
  const int dialogWidth = 2 * 80 + 10 + 10 > 130 ? 2 * 80 + 10 + 10 : 130;
  programtest::click(weights, pt((dialogWidth - 100) / 3 + 25, 3 * cellHeight + 10 + 30 + 10));  // "Ok"
  ASSERT_EQ(edit3d.action, actionBoneSelect);
  int weighted = 0;
  for (int k = 0; k < upper->nbVertices; k++) weighted += upper->weights[k] > 0;
  EXPECT_GE(weighted, 4);
  stage(w, "weighted");

  // a sequence and keyframes at 0, 1 and 2 s
  clickTool(w, "Sequence editing toolbox");
  ASSERT_EQ(edit3d.action, actionSequenceEdit);
  clickTool(w, "New sequence");
  answer("Sequence", "wave");
  ASSERT_EQ(edit3d.action, actionKeyframeEdit);
  ASSERT_EQ(box->sequences->nbSequences, 1);
  sequence3dDef *wave = box->sequences->sequences[0];
  poseKeyframe(w, "0");
  ASSERT_EQ(wave->nbKeyframes, 1);
  poseKeyframe(w, "30");
  answer("Key frame", "1");
  stage(w, "posed_30");
  poseKeyframe(w, "-30");
  answer("Key frame", "2");
  ASSERT_EQ(wave->nbKeyframes, 3);
  EXPECT_EQ(wave->keyframes[1]->time, 1000);
  EXPECT_EQ(wave->keyframes[2]->time, 2000);
  EXPECT_EQ(wave->keyframes[1]->joints[1]->xRot, 30);
  EXPECT_EQ(wave->keyframes[2]->joints[1]->xRot, -30);
  edit3d.keyframeIndex = 0;

  // play, then "Stop playing" while the loop runs (the program never idles then)
  clickTool(w, "Play the sequence");
  BWindow *speed = livetest::dialog("Play Sequence");
  ASSERT_NE(speed, nullptr);
  ASSERT_EQ(edit3d.action, actionAnimPlay);
  int x[TOOLGRP_MAX_TOOLS], y[TOOLGRP_MAX_TOOLS];
  ASSERT_EQ(toolGrpLayout(&win3d.funcBox, x, y), 3);
  const toolGrpItemDef &stop = win3d.funcBox.tools[2];
  ASSERT_STREQ(stop.tip, "Stop playing");
  test_kit::TypeKey(speed, server::kRawEnter);
  // the loop shows its time in the Info frame once a pass ran
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!strstr(win3d.info, "t=") && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  EXPECT_NE(strstr(win3d.info, "t="), nullptr);
  std::string playing = testsupport::besideProgram("animtools_playing.png");
  EXPECT_EQ(test_kit::SavePng(w, playing.c_str()), B_OK);
  BPoint at = pt(x[2] + stop.width / 2, y[2] + stop.height / 2);
  test_kit::MouseMove(w, at);
  test_kit::Click(w, at);
  idle();
  EXPECT_EQ(edit3d.action, actionKeyframeEdit);
  EXPECT_EQ(wave->duration, 2000);
  stage(w, "stopped");

  programtest::quit(w);
  ASSERT_EQ(run.program.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(run.program.get(), 0);
}
