// The skeleton tools in the real program on the port layer, headless:
// Objects > Base Objects > Box, the animation tab (the box's root bone
// selected), "Add Bone tool" from view 0's bone popup and three drags that
// chain three bones, each named in its "New Bone" dialog, then "Select
// Bone" from the popup and a click on the middle bone's handle, which is
// drawn selected with its father marked. A picture per stage is left
// beside the test program.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include <Keymap.h>
#include <TestKit.h>

#include "3dedanim.h"
#include "3deddraw.h"
#include "action3d.h"
#include "edit3d.h"
#include "grmenu.h"
#include "livetest.h"
#include "programtest.h"
#include "programviews.h"
#include "win3d.h"

namespace {

using programtest::idle;
using programtest::pt;
using programtest::stage;
using programviews::choosePopupRow;
using programviews::drag;
using programviews::middleOf;
using programviews::pixelOf;
using programviews::rowOf;

const int ANIMATION_TAB = 5;

}  // namespace

TEST(BonesProgram, ChainThreeNamedBonesAndPickTheMiddleOne) {
  programtest::ProgramRun run(programtest::shippedSettings());
  BWindow *w = run.window;
  ASSERT_NE(w, nullptr);
  programtest::Steps steps("bones");
  programtest::addBox(w);
  programtest::clickTab(w, ANIMATION_TAB);
  idle();
  ASSERT_EQ(edit3d.action, actionBoneSelect);
  ASSERT_NE(edit3d.animObj, nullptr);
  bone3dDef *root = edit3d.animObj->bones;
  ASSERT_NE(root, nullptr);
  stage(w, "animation_tab");

  BPoint m = middleOf(0);
  choosePopupRow(w, m, 4);  // "Add Bone tool"
  ASSERT_EQ(edit3d.action, actionBoneAdd);
  const struct {
    int from, to;  // pixels above the middle
  } chain[] = {{0, 40}, {40, 70}, {70, 100}};
  const char *names[] = {"upper", "lower", "hand"};
  for (int i = 0; i < 3; i++) {
    drag(w, pt((int)m.x, (int)m.y - chain[i].from), pt((int)m.x, (int)m.y - chain[i].to));
    BWindow *ask = livetest::dialog("New Bone");
    ASSERT_NE(ask, nullptr);
    programtest::backspaces(ask, 4);  // the default "bone"
    programtest::type(ask, names[i]);
    test_kit::TypeKey(ask, server::kRawEnter);
    idle();
  }
  std::vector<std::string> got;
  for (bone3dDef *b = root->nbSons ? root->sons[0] : nullptr; b; b = b->nbSons ? b->sons[0] : nullptr)
    got.push_back(b->name);
  EXPECT_EQ(got, (std::vector<std::string>{"upper", "lower", "hand"}));
  stage(w, "chained");
  ASSERT_EQ(got.size(), 3u);

  bone3dDef *upper = root->sons[0], *lower = upper->sons[0];
  choosePopupRow(w, pt((int)m.x + 100, (int)m.y + 100), 2);  // "Select Bone"
  ASSERT_EQ(edit3d.action, actionBoneSelect);
  vector3d handle;
  ed3ddrawBoneHandle(lower, &handle);
  BPoint h = pixelOf(0, handle);
  programtest::move(w, h);
  programtest::click(w, h);
  idle();
  ASSERT_NE(edit3d.selection, nullptr);
  EXPECT_EQ(((selected3dDef *)edit3d.selection->element)->bone, lower);
  EXPECT_EQ(nbElem(edit3d.selection), 1);
  test_kit::Capture shot = livetest::shown(w);
  const grUserDef &v = win3d.views[0];
  // the drawing area of view 0 without its corner icons
  int x1 = v.x + 40, y1 = v.y + 40;
  int x2 = v.x + v.width - ED3D_SCROLL_STRIP - 1, y2 = v.y + v.height - ED3D_SCROLL_STRIP - 1;
  EXPECT_TRUE(livetest::anyIn(shot, x1, y1, x2, y2, livetest::rgbOf(selectedBoneColor)));
  EXPECT_TRUE(livetest::anyIn(shot, x1, y1, x2, y2, livetest::rgbOf(fatherBoneColor)));
  stage(w, "middle_picked");

  programtest::quit(w);
  ASSERT_EQ(run.program.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(run.program.get(), 0);
}
