// The "Animation Control" window through the real port layer, headless:
// the warning at every opening, an empty scene shown as "Scene" with its
// three folders, the trees of the scene built once and reused when the
// window opens again, the frame field clamping -5 to 0 and 400 to 150, and
// the tree opened and a node selected by clicks, and the tool that closes
// the window. Pictures are saved beside the test for
// people to look at.
#include <gtest/gtest.h>

#include <Keymap.h>
#include <TestKit.h>
#include <Window.h>

#include <string>
#include <vector>

#include "anim3d.h"
#include "animwin.h"
#include "color.h"
#include "edit3d.h"
#include "fixed.h"
#include "grinput.h"
#include "grtool.h"
#include "livetest.h"
#include "mesh3d_fixture.h"
#include "objnew.h"
#include "porttest.h"
#include "zkbe_main.h"

using namespace livetest;

namespace {

std::vector<std::string> warnings;

int recordWarning(const char *title, const char *text, const char *, const char *, const char *) {
  warnings.push_back(std::string(title) + ": " + text);
  return 0;
}

std::vector<std::string> childLabels(const treeViewNodeDef *node) {
  std::vector<std::string> out;
  for (int i = 0; i < node->childCount; i++) out.push_back(node->children[i]->label);
  return out;
}

// The close tool: the fifth tool of the second group (x 54, y 5).
BPoint closeTool() {
  toolGrpDef group;
  memset((void *)&group, 0, sizeof group);
  group.x = 54;
  group.y = 5;
  group.width = 600 - 59;
  group.height = 25;
  group.nbTools = 5;
  for (int i = 0; i < 5; i++) {
    group.tools[i].width = 20;
    group.tools[i].height = 20;
    group.tools[i].label = "X";
  }
  int bx[TOOLGRP_MAX_TOOLS], by[TOOLGRP_MAX_TOOLS];
  toolGrpLayout(&group, bx, by);
  return BPoint(bx[4] + 10, by[4] + 10);
}

void typeFrame(BWindow *w, const char *text) {
  int a = 250 - inputHeight() - 1 - 65;
  clickAt(w, BPoint(130, a + 47));
  for (int i = 0; i < 6; i++) test_kit::TypeKey(w, server::kRawBackspace);
  test_kit::TypeText(w, text);
  test_kit::TypeKey(w, server::kRawEnter);
}

TEST(AnimationControlLive, EmptySceneTreesReusedFrameFieldClampedAndCloseTool) {
  initFixed();
  initColorVar();
  memset(&edit3d, 0, sizeof edit3d);
  edit3d.drawDepth = 32;
  addElem(&edit3d.materials, &defaultMat);
  addElem(&edit3d.materials, &defaultSmoothMat);
  edit3dHooks = edit3dHooksDef{};
  edit3dHooks.displayWarningMsg = recordWarning;
  animTime = animTimeDef{0, 0, 0, 0, 0};

  std::vector<std::string> emptyFolders;
  std::vector<int> frames;
  animObjDef *built = nullptr, *reused = nullptr;
  std::string shownName, selected;
  int objectsOpen = 0;
  porttest::runPort(
      [&] {
        animWinOpen(600);
        emptyFolders = childLabels(animWinTree());
        for (int i = 0; i < animWinTree()->childCount; i++)
          emptyFolders.push_back(std::to_string(animWinTree()->children[i]->childCount));
        emptyFolders.insert(emptyFolders.begin(), animWinTree()->label);
        mainBlockLoop();
        frames.push_back(animTime.currentFrame);
        editObj3dDef *cube = modelerNewObj3d(&edit3d, 1, "Cube", unitCube());
        animWinOpen(600);
        built = cube->animObj;
        mainBlockLoop();
        frames.push_back(animTime.currentFrame);
        animWinOpen(600);
        reused = cube->animObj;
        shownName = animWinTree()->children[0]->children[0]->label;
        mainBlockLoop();
        selected = animWinSelected() ? animWinSelected()->label : "";
        objectsOpen = animWinTree()->children[0]->open;
        animWinFree();
      },
      [&] {
        BWindow *w = dialog("Animation Control");
        ASSERT_NE(w, nullptr);
        shown(w);
        savePicture(w, "animation_control_empty.png");
        typeFrame(w, "-5");
        clickAt(w, closeTool());
        w = dialog("Animation Control");
        ASSERT_NE(w, nullptr);
        typeFrame(w, "400");
        clickAt(w, closeTool());
        w = dialog("Animation Control");
        ASSERT_NE(w, nullptr);
        clickAt(w, BPoint(24, 62));  // the box of "Objects" opens it
        clickAt(w, BPoint(60, 74));  // the label of "Cube" selects it
        shown(w);
        savePicture(w, "animation_control_cube.png");
        clickAt(w, closeTool());
      });

  EXPECT_EQ(emptyFolders, (std::vector<std::string>{"Scene", "Objects", "Lights", "Cameras", "0", "0", "0"}));
  EXPECT_EQ(objectsOpen, 1);
  EXPECT_EQ(selected, "Cube");
  EXPECT_EQ(frames, (std::vector<int>{0, 150}));
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(reused, built);
  EXPECT_EQ(shownName, "Cube");
  EXPECT_EQ(warnings.size(), 3u);
  EXPECT_EQ(warnings[0], "Animation: This window is under development, and not usable yet");
  edit3dFreeScene(&edit3d);
  edit3dHooks = edit3dHooksDef{};
}

}  // namespace
