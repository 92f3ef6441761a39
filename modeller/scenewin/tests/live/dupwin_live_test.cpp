// The duplicate windows through the real port layer, headless: the chooser
// giving the code of the button pressed, then the "Duplicate Objects"
// window laying 2 x 3 copies of the selected box on the Cube page, which
// one undo step takes back; Cancel changing nothing. Pictures saved beside
// the test for people to look at.
#include <gtest/gtest.h>

#include <Keymap.h>
#include <TestKit.h>
#include <Window.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "3dprim.h"
#include "cmdwinlive.h"
#include "csg3d.h"
#include "dupwin.h"
#include "livetest.h"
#include "porttest.h"
#include "undo3d.h"
#include "zkbe_main.h"

using namespace livetest;

namespace {

// The middle of the chooser's button at a position (50 x 35 boxes from
// x 15, 10 apart, at y 35).
BPoint chooserButton(int position) { return BPoint(15 + position * 60 + 25, 52); }

// The middle of an input of the current page at (x, y) on the page.
BPoint pageInput(int x, int y) { return BPoint(5 + x + 35, 5 + lineHeight + 7 + y + 10); }

TEST(DuplicateLive, TheWindowLaysCopiesOnACubeAndOneUndoTakesThemBack) {
  LiveScene scene;
  vector3d size = {2, 2, 2};
  editObj3dDef *box = modelerNewObj3d(&edit3d, 1, "Box 000", build3dCube(&size, 1, 1, 1));
  ASSERT_EQ(nbElem(edit3d.selection), 1);
  int code = -1;
  test_kit::Capture chooser, window;
  porttest::runPort(
      [&] {
        code = duplicate3dWinOpen();
        if (code == DUP_MODE_WINDOW) modelerDupWinOpen();
      },
      [&] {
        BWindow *w = dialog("Duplicate Type");
        ASSERT_NE(w, nullptr);
        test_kit::MouseMove(w, chooserButton(3));  // its description in the state bar
        chooser = shown(w);
        savePicture(w, "duplicate_type.png");
        clickAt(w, chooserButton(3));  // "Duplicate on a cube or a sphere with numerical values"
        w = dialog("Duplicate Objects");
        ASSERT_NE(w, nullptr);
        clickAt(w, pageInput(40, 33));  // x count
        test_kit::TypeText(w, "2");
        clickAt(w, pageInput(40, 58));  // y count
        test_kit::TypeText(w, "3");
        test_kit::TypeKey(w, server::kRawEnter);
        window = shown(w);
        savePicture(w, "duplicate_objects.png");
        clickAt(w, BPoint(45, 290));  // "Ok"
      });
  EXPECT_EQ(code, DUP_MODE_WINDOW);
  // the box and six copies, z at the from value; the copies are the selection
  ASSERT_EQ(nbElem(edit3d.objects), 7);
  std::vector<std::pair<float, float>> places;
  for (listDef *n = edit3d.objects; n; n = n->next) {
    editObj3dDef *obj = (editObj3dDef *)n->element;
    if (obj == box) continue;
    places.push_back({obj->center.local.x, obj->center.local.y});
    EXPECT_FLOAT_EQ(obj->center.local.z, -10);
    EXPECT_TRUE(objInSelected(edit3d.selection, obj));
  }
  std::sort(places.begin(), places.end());
  EXPECT_EQ(places,
            (std::vector<std::pair<float, float>>{{-10, -10}, {-10, 0}, {-10, 10}, {10, -10}, {10, 0}, {10, 10}}));
  EXPECT_EQ(nbElem(edit3d.selection), 6);
  ASSERT_EQ(edit3d.undoCount, 1);
  edit3dUndo(1);
  EXPECT_EQ(nbElem(edit3d.objects), 1);
  EXPECT_EQ(edit3d.objects->element, box);
  // the chooser: 380 x 110, the state bar describing the button under the pointer
  ASSERT_GE(chooser.width, 380);
  ASSERT_GE(chooser.height, 110);
  EXPECT_TRUE(anyIn(chooser, 2, 86, 376, 107, cube(0)));
  // the window: 585 x 310, the preview at (380, 30) showing the copies
  ASSERT_GE(window.width, 585);
  ASSERT_GE(window.height, 310);
  EXPECT_LT(countIn(window, 381, 31, 578, 228, 0x000000u), 198 * 198);
}

TEST(DuplicateLive, CancelButtonsChangeNothing) {
  LiveScene scene;
  vector3d size = {2, 2, 2};
  modelerNewObj3d(&edit3d, 1, "Box 000", build3dCube(&size, 1, 1, 1));
  int code = -1;
  porttest::runPort([&] { code = duplicate3dWinOpen(); },
                    [&] {
                      BWindow *w = dialog("Duplicate Type");
                      ASSERT_NE(w, nullptr);
                      clickAt(w, chooserButton(5));  // "Cancel duplicate process"
                    });
  EXPECT_EQ(code, DUP_MODE_CANCEL);
  porttest::runPort([&] { modelerDupWinOpen(); },
                    [&] {
                      BWindow *w = dialog("Duplicate Objects");
                      ASSERT_NE(w, nullptr);
                      clickAt(w, pageInput(40, 33));
                      test_kit::TypeText(w, "4");
                      test_kit::TypeKey(w, server::kRawEnter);
                      EXPECT_TRUE(test_kit::WaitUntilIdle());
                      clickAt(w, BPoint(125, 290));  // "Cancel"
                    });
  EXPECT_EQ(nbElem(edit3d.objects), 1);
  EXPECT_EQ(edit3d.undoCount, 0);
}

}  // namespace
