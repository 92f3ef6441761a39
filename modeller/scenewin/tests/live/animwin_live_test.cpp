// The "Animation Control" window through the real port layer, headless:
// the warning at every opening, an empty scene shown as "Scene" with its
// three folders, the trees of the scene built once and reused when the
// window opens again, the frame field clamping -5 to 0 and 400 to 150, and
// the tree opened (its boxes the tree images) and a node selected by clicks, within the press bounds of
// a node's line only, and the tool that closes
// the window; the time line's marker dragged (clamped at both ends, taken
// by presses within its bounds only), its arrow, Home and End keys, and the outside behaviours chosen in their
// lists with the preview redrawn (each behaviour's dots on both sides),
// and the tools' icons. Pictures are saved beside the test for
// people to look at.
#include <gtest/gtest.h>

#include <Keymap.h>
#include <TestKit.h>
#include <Window.h>

#include <set>
#include <string>
#include <vector>

#include "anim3d.h"
#include "animwin.h"
#include "color.h"
#include "edit3d.h"
#include "fixed.h"
#include "gricons.h"
#include "grinput.h"
#include "grtool.h"
#include "livetest.h"
#include "mesh3d_fixture.h"
#include "modicons.h"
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

// Serves the window's events until it is closed: closing it ends no loop.
// An empty scene with the two default materials, warnings recorded, the
// time line at 0; freed, with the hooks cleared, at the end of the test.
struct ScopedAnimScene {
  ScopedAnimScene() {
    initFixed();
    initColorVar();
    memset(&edit3d, 0, sizeof edit3d);
    edit3d.drawDepth = 32;
    addElem(&edit3d.materials, &defaultMat);
    addElem(&edit3d.materials, &defaultSmoothMat);
    edit3dHooks = edit3dHooksDef{};
    edit3dHooks.displayWarningMsg = recordWarning;
    animTime = animTimeDef{0, 0, 0, 0, 0};
  }
  ~ScopedAnimScene() {
    edit3dFreeScene(&edit3d);
    edit3dHooks = edit3dHooksDef{};
  }
  ScopedAnimScene(const ScopedAnimScene &) = delete;
  ScopedAnimScene &operator=(const ScopedAnimScene &) = delete;
};

void serveWhileOpen() {
  while (animWinIsOpen()) waitEvent(ZKBE_WAIT_FOREVER);
}

// Opens the window on a 600-frame time line, serves it until the test
// closes it, and frees it.
void serveAnimationControl() {
  animWinOpen(600);
  serveWhileOpen();
  animWinFree();
}

// Whether the 9 x 9 box at (x, y) shows the image's pixels.
bool showsBox(const test_kit::Capture &shot, int x, int y, const rasterDef &box) {
  for (int r = 0; r < box.height; r++)
    for (int c = 0; c < box.width; c++)
      if (at(shot, x + c, y + r) != ((uint32)box.pixels[r * box.width + c] & 0xFFFFFF)) return false;
  return true;
}

void typeFrame(BWindow *w, const char *text) {
  int a = 250 - inputHeight() - 1 - 65;
  clickAt(w, BPoint(130, a + 47));
  for (int i = 0; i < 6; i++) test_kit::TypeKey(w, server::kRawBackspace);
  test_kit::TypeText(w, text);
  test_kit::TypeKey(w, server::kRawEnter);
}

TEST(AnimationControlLive, EmptySceneTreesReusedFrameFieldClampedAndCloseTool) {
  ScopedAnimScene scene;

  std::vector<std::string> emptyFolders;
  std::vector<int> frames;
  animObjDef *built = nullptr, *reused = nullptr;
  std::string shownName, selected;
  int objectsOpen = 0;
  std::vector<bool> boxes;
  test_kit::Capture empty;
  porttest::runPort(
      [&] {
        animWinOpen(600);
        emptyFolders = childLabels(animWinTree());
        for (int i = 0; i < animWinTree()->childCount; i++)
          emptyFolders.push_back(std::to_string(animWinTree()->children[i]->childCount));
        emptyFolders.insert(emptyFolders.begin(), animWinTree()->label);
        serveWhileOpen();
        frames.push_back(animTime.currentFrame);
        editObj3dDef *cube = modelerNewObj3d(&edit3d, 1, "Cube", unitCube());
        animWinOpen(600);
        built = cube->animObj;
        serveWhileOpen();
        frames.push_back(animTime.currentFrame);
        animWinOpen(600);
        reused = cube->animObj;
        shownName = animWinTree()->children[0]->children[0]->label;
        serveWhileOpen();
        selected = animWinSelected() ? animWinSelected()->label : "";
        objectsOpen = animWinTree()->children[0]->open;
        animWinFree();
      },
      [&] {
        BWindow *w = dialog("Animation Control");
        ASSERT_NE(w, nullptr);
        empty = shown(w);
        savePicture(w, "animation_control_empty.png");
        typeFrame(w, "-5");
        clickAt(w, closeTool());
        w = dialog("Animation Control");
        ASSERT_NE(w, nullptr);
        typeFrame(w, "400");
        clickAt(w, closeTool());
        w = dialog("Animation Control");
        ASSERT_NE(w, nullptr);
        // The boxes are the tree images, each node's at (x, y - 5) of its
        // line: "Scene" (8, 50) open, "Objects" (20, 62) closed, then open
        // with "Cube" (32, 74) closed under it.
        test_kit::Capture closed = shown(w);
        boxes.push_back(showsBox(closed, 8, 45, t_minus));
        boxes.push_back(showsBox(closed, 20, 57, t_cross));
        clickAt(w, BPoint(24, 62));  // the box of "Objects" opens it
        clickAt(w, BPoint(60, 74));  // the label of "Cube" selects it
        test_kit::Capture opened = shown(w);
        boxes.push_back(showsBox(opened, 20, 57, t_minus));
        boxes.push_back(showsBox(opened, 32, 69, t_cross));
        savePicture(w, "animation_control_cube.png");
        clickAt(w, closeTool());
      });

  EXPECT_EQ(emptyFolders, (std::vector<std::string>{"Scene", "Objects", "Lights", "Cameras", "0", "0", "0"}));
  EXPECT_EQ(objectsOpen, 1);
  EXPECT_EQ(selected, "Cube");
  EXPECT_EQ(boxes, (std::vector<bool>{true, true, true, true}));
  // The state bar lies along the bottom edge, its text inside the window.
  std::set<uint32> stateColours;
  for (int y = 250 - inputHeight() + 1; y < 249; y++)
    for (int x = 2; x < 590; x++) stateColours.insert(empty.At(x, y) & 0xFFFFFF);
  EXPECT_GT(stateColours.size(), 1u);
  EXPECT_EQ(frames, (std::vector<int>{0, 150}));
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(reused, built);
  EXPECT_EQ(shownName, "Cube");
  EXPECT_EQ(warnings.size(), 3u);
  EXPECT_EQ(warnings[0], "Animation: This window is under development, and not usable yet");
}

// A press on a node's line: from 4 above it to 5 below, from its x to x + 10
// it opens or closes the node, right of x + 12 it selects it; one pixel
// beyond each bound it does nothing. "Objects" is drawn at (20, 62).
TEST(AnimationControlLive, TheTreeAnswersPressesWithinItsBoundsOnly) {
  ScopedAnimScene scene;
  modelerNewObj3d(&edit3d, 1, "Cube", unitCube());
  struct Press {
    int x, y;
    bool toggles, selects;
  } presses[] = {
      {20, 58, true, false},  {20, 57, false, false}, {20, 67, true, false},
      {20, 68, false, false}, {19, 62, false, false}, {30, 62, true, false},
      {31, 62, false, false}, {32, 62, false, false}, {33, 62, false, true},
  };
  std::vector<std::string> seen;
  porttest::runPort([] { serveAnimationControl(); },
                    [&] {
                      BWindow *w = dialog("Animation Control");
                      ASSERT_NE(w, nullptr);
                      for (const Press &p : presses) {
                        ASSERT_TRUE(test_kit::WaitUntilIdle());
                        const treeViewNodeDef *objects = animWinTree()->children[0];
                        int wasOpen = objects->open;
                        clickAt(w, BPoint(p.x, p.y));
                        ASSERT_TRUE(test_kit::WaitUntilIdle());
                        bool toggled = objects->open != wasOpen, selected = animWinSelected() == objects;
                        if (toggled != p.toggles || selected != p.selects)
                          seen.push_back(std::to_string(p.x) + "," + std::to_string(p.y) + (toggled ? " toggled" : "") +
                                         (selected ? " selected" : ""));
                      }
                      clickAt(w, closeTool());
                    });
  EXPECT_EQ(seen, std::vector<std::string>{});
}

// With a tree taller than the editor, a press below the scrollbar's thumb
// scrolls the tree: only strictly inside the bar (x 190 to 205, from y 37
// down its height), not on its edges.
TEST(AnimationControlLive, TheTreeScrollsOnPressesStrictlyInsideItsBar) {
  ScopedAnimScene scene;
  for (int i = 0; i < 20; i++) modelerNewObj3d(&edit3d, 1, "Cube", unitCube());
  std::vector<std::string> seen;
  porttest::runPort(
      [] { serveAnimationControl(); },
      [&] {
        BWindow *w = dialog("Animation Control");
        ASSERT_NE(w, nullptr);
        // The toolkit's metrics are known once the port runs.
        int editorHeight = 250 - inputHeight() - 1 - 55 - (lineHeight + 17) - 10 - 40,
            barBottom = 37 + editorHeight - 4;
        struct Press {
          int x, y;
          bool scrolls;
        } presses[] = {{191, barBottom - 5, true},  {190, barBottom - 5, false}, {204, barBottom - 5, true},
                       {205, barBottom - 5, false}, {197, barBottom - 1, true},  {197, barBottom, false}};
        clickAt(w, BPoint(24, 62));  // "Objects" opened: 24 lines
        for (const Press &p : presses) {
          ASSERT_TRUE(test_kit::WaitUntilIdle());
          int before = animWinTree()->y;
          clickAt(w, BPoint(p.x, p.y));
          ASSERT_TRUE(test_kit::WaitUntilIdle());
          bool scrolled = animWinTree()->y != before;
          if (scrolled != p.scrolls)
            seen.push_back(std::to_string(p.x) + "," + std::to_string(p.y) + (scrolled ? " scrolled" : " stayed"));
        }
        clickAt(w, closeTool());
      });
  EXPECT_EQ(seen, std::vector<std::string>{});
}

// Where the window (600 x 250) puts the time line and the outside lists,
// from the toolkit's metrics: the time line's ends and baseline, the
// opening button of a list and the rows of its open list (5 items).
struct Geometry {
  int xl = 0, xr = 0, yb = 0;
  int g = 0;
  BPoint listButton(int comboX) const { return BPoint(comboX + 100 - 10, g + 30); }
  BPoint listRow(int comboX, int row) const {
    int lh = 5 * lineHeight + 6, ly = g + 40;
    if (ly + lh >= 249) ly = g + 20 - lh;
    return BPoint(comboX + 10, ly + row * lineHeight + lineHeight / 2);
  }
};

Geometry measure() {
  Geometry m;
  int ih = inputHeight();
  m.g = 250 - ih - 1 - 50 - 5;
  int lineY = m.g - (lineHeight + 17) - 10, fw, fh, lw, lh;
  stringSize("0", &fw, &fh);
  stringSize("150", &lw, &lh);
  m.yb = lineY + fh + 10;
  m.xl = 206 + fw / 2 + 1;
  m.xr = 206 + 600 - 211 - lw / 2 - 1;
  return m;
}

// The frame once everything is idle (the logic thread waits for input).
int frameNow() {
  EXPECT_TRUE(test_kit::WaitUntilIdle());
  return animTime.currentFrame;
}

void drag(BWindow *w, BPoint from, BPoint to) {
  test_kit::MouseMove(w, from);
  test_kit::MouseDown(w, from);
  test_kit::MouseMove(w, BPoint((from.x + to.x) / 2, to.y));
  test_kit::MouseMove(w, to);
  test_kit::MouseUp(w, to);
}

TEST(AnimationControlLive, TimeLineDragKeysAndOutsidePreview) {
  ScopedAnimScene scene;

  Geometry m;
  std::vector<int> seen;
  std::vector<std::string> missed;
  porttest::runPort(
      [&] {
        m = measure();
        serveAnimationControl();
      },
      [&] {
        BWindow *w = dialog("Animation Control");
        ASSERT_NE(w, nullptr);
        seen.push_back(frameNow());
        // the marker at frame 0 dragged to the middle, then past both ends
        int mid = (m.xl + m.xr) / 2;
        drag(w, BPoint(m.xl, m.yb + 4), BPoint(mid, m.yb + 4));
        seen.push_back(frameNow());
        int pc = m.xl + (m.xr - m.xl) * animTime.currentFrame / 150;
        drag(w, BPoint(pc, m.yb + 4), BPoint(m.xr + 3, m.yb + 4));
        seen.push_back(frameNow());
        drag(w, BPoint(m.xr, m.yb + 4), BPoint(m.xl - 3, m.yb + 4));
        seen.push_back(frameNow());
        // a press beside the marker moves nothing, and gives the line the keys
        drag(w, BPoint(mid, m.yb + 4), BPoint(mid + 30, m.yb + 4));
        seen.push_back(frameNow());
        for (uint32 key : {0x35u /* End */, 0x61u /* left */, 0x61u, 0x20u /* Home */, 0x61u, 0x63u /* right */, 0x35u,
                           0x63u /* right at the end */, 0x3cu /* a letter: nothing */}) {
          test_kit::TypeKey(w, key);
          seen.push_back(frameNow());
        }
        // the marker, at the end, is taken only by a press strictly less
        // than 6 pixels either side of it and between the baseline and 8
        // below it
        const struct {
          int dx, dy;
          bool takes;
        } presses[] = {{-6, 4, false}, {-5, 4, true}, {5, 4, true}, {6, 4, false},
                       {0, 0, false},  {0, 1, true},  {0, 7, true}, {0, 8, false}};
        for (const auto &p : presses) {
          test_kit::TypeKey(w, 0x35u);  // End
          ASSERT_EQ(frameNow(), 150);
          drag(w, BPoint(m.xr + p.dx, m.yb + p.dy), BPoint(mid, m.yb + p.dy));
          if ((frameNow() != 150) != p.takes)
            missed.push_back(std::to_string(p.dx) + "," + std::to_string(p.dy) + (p.takes ? " not taken" : " taken"));
        }
        shown(w);
        savePicture(w, "animation_control_time.png");

        // "Loop" before and "Linear" after: the preview's left and right thirds
        test_kit::Capture before = shown(w);
        int px = 206 + 100 + 15, py = m.g + 5;
        for (auto choice : {std::make_pair(216, 1), std::make_pair(206 + 100 + 15 + 39 + 5, 3)}) {
          clickAt(w, m.listButton(choice.first));
          clickAt(w, m.listRow(choice.first, choice.second));
        }
        test_kit::Capture after = shown(w);
        const uint32 dot = 0xFFFF7F;
        // Loop repeats the curve's even points on the left: (2, 1) at (2, 25)
        EXPECT_EQ(at(before, px + 2, py + 25), 0u);
        EXPECT_EQ(at(after, px + 2, py + 25), dot);
        // Linear goes on along the last slope on the right: (26 + 6, 14 - 3)
        EXPECT_EQ(at(before, px + 32, py + 11), 0u);
        EXPECT_EQ(at(after, px + 32, py + 11), dot);
        // the middle third, the curve itself, stays
        EXPECT_EQ(changedIn(before, after, px + 14, py, px + 25, py + 38), 0);
        // the tools show their icons: the close tool's red cross
        BPoint close = closeTool();
        const rasterDef *cross = modelerIcon("a_close");
        const int red = cross->pixels[8 * cross->width + 8];
        int inked = 0;
        for (int p = 0; p < cross->width * cross->height; p++) inked += cross->pixels[p] == red;
        EXPECT_GT(inked, 10);
        EXPECT_EQ(countIn(after, close.x - 8, close.y - 8, close.x + 7, close.y + 7, (uint32)red), inked);
        savePicture(w, "animation_control_outside.png");
        clickAt(w, closeTool());
      });

  int half = ((m.xl + m.xr) / 2 - m.xl) * 150 / (m.xr - m.xl);
  EXPECT_EQ(seen, (std::vector<int>{0, half, 150, 0, 0, 150, 149, 148, 0, 0, 1, 150, 150, 150}));
  EXPECT_EQ(missed, std::vector<std::string>{});
}

// The preview of the outside behaviours, 39 x 39, for each choice made on
// both sides at once: the sample curve in the middle third, the choice's
// dots in the left ("Before :") and right ("After :") thirds, nothing else.
TEST(AnimationControlLive, EachOutsideBehaviourDrawsItsThirdsOfThePreview) {
  ScopedAnimScene scene;
  const int curve[17][2] = {{0, 0}, {1, 0}, {2, 1}, {3, 1},  {4, 2},  {5, 3},   {6, 4},   {6, 5},  {6, 6},
                            {6, 7}, {6, 8}, {7, 9}, {8, 10}, {9, 11}, {10, 11}, {11, 12}, {12, 12}};
  // The dots each choice adds, left then right: every second curve point
  // placed by a rule, or seven dots two pixels apart.
  using Dot = std::pair<int, int>;
  auto evenPoints = [&](auto rule) {
    std::set<Dot> dots;
    for (int i = 0; i <= 16; i += 2) dots.insert(rule(curve[i][0], curve[i][1]));
    return dots;
  };
  auto seven = [](int x, int dx, int y, int dy) {
    std::set<Dot> dots;
    for (int k = 0; k < 7; k++) dots.insert({x + k * dx, y + k * dy});
    return dots;
  };
  const std::set<Dot> sides[5][2] = {
      {seven(0, 2, 26, 0), seven(26, 2, 14, 0)},  // Constant: level with the first and the last point
      {evenPoints([](int x, int y) {
         return Dot{x, 26 - y};
       }),
       evenPoints([](int x, int y) {
         return Dot{26 + x, 26 - y};
       })},  // Loop
      {evenPoints([](int x, int y) {
         return Dot{13 - x, 26 - y};
       }),
       evenPoints([](int x, int y) {
         return Dot{38 - x, 26 - y};
       })},                                          // Pinpong: mirrored
      {seven(13, -2, 26, 1), seven(26, 2, 14, -1)},  // Linear: on along the end slopes
      {evenPoints([](int x, int y) {
         return Dot{x, 39 - y};
       }),
       evenPoints([](int x, int y) {
         return Dot{26 + x, 13 - y};
       })},  // Repeat: a step lower, a step higher
  };
  Geometry m;
  std::vector<std::string> wrong;
  porttest::runPort(
      [&] {
        m = measure();
        serveAnimationControl();
      },
      [&] {
        BWindow *w = dialog("Animation Control");
        ASSERT_NE(w, nullptr);
        const int px = 206 + 100 + 15, py = m.g + 5;
        // Constant is chosen first; the others are picked in each list
        for (int choice = 0; choice < 5; choice++) {
          if (choice > 0)
            for (int comboX : {216, px + 39 + 5}) {
              clickAt(w, m.listButton(comboX));
              clickAt(w, m.listRow(comboX, choice));
            }
          std::set<Dot> want = sides[choice][0];
          want.insert(sides[choice][1].begin(), sides[choice][1].end());
          for (const auto &point : curve) want.insert({13 + point[0], 26 - point[1]});
          test_kit::Capture shot = shown(w);
          for (int y = 0; y < 39; y++)
            for (int x = 0; x < 39; x++) {
              bool lit = at(shot, px + x, py + y) == 0xFFFF7Fu;
              if (lit != (want.count({x, y}) > 0))
                wrong.push_back(std::string(outsideNames[choice]) + " " + std::to_string(x) + "," + std::to_string(y) +
                                (lit ? " lit" : " dark"));
            }
        }
        clickAt(w, closeTool());
      });
  EXPECT_EQ(wrong, std::vector<std::string>{});
}

}  // namespace
