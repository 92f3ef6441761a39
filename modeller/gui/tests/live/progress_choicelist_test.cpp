// The choice list window on the real port layer, headless: its size from
// the names and labels, and every way of choosing (a second click, Enter
// after a click or an arrow, the first button) or not choosing (the second
// button, an empty list).
#include <gtest/gtest.h>

#include <TestKit.h>
#include <Window.h>

#include <string>
#include <vector>

#include "gr_selec.h"
#include "livetest.h"
#include "porttest.h"
#include "zkbe_main.h"

using namespace livetest;

namespace {

listDef *namesList(const std::vector<const char *> &names) {
  listDef *list = nullptr;
  for (const char *name : names) addElemAtEnd(&list, (void *)name);
  return list;
}

// Opens the window and returns its answer (logic thread).
int choose(const char *title, const char *ok, const char *cancel, const std::vector<const char *> &names) {
  listDef *list = namesList(names);
  int result = selectWinOpen(title, ok, cancel, list);
  freeList(&list);
  return result;
}

BPoint row(int r) { return BPoint(30, 13 + r * lineHeight + lineHeight / 2); }

void enter(BWindow *w) { test_kit::TypeKey(w, 0x47); }

struct Size {
  int width = 0, height = 0;
};

Size sizeOf(BWindow *w) {
  test_kit::Capture capture;
  EXPECT_TRUE(test_kit::ReadPixels(w, &capture));
  // The platform window is two pixels larger than asked: its frame
  // rectangle includes both corners.
  return Size{capture.width - 2, capture.height - 2};
}

const std::vector<const char *> three = {"undo nothing", "step 1", "undo all"};

}  // namespace

TEST(ChoiceList, SizeFollowsNamesAndLabels) {
  std::vector<const char *> sixty(60, "name");
  std::vector<int> results;
  Size labelled, bare, tall;
  int lh = 0, cw = 0;
  porttest::runPort(
      [&] {
        results.push_back(choose("Labelled", "Ok", "Cancel", three));
        results.push_back(choose("Bare", nullptr, nullptr, three));
        results.push_back(choose("Tall", "Ok", nullptr, sixty));
      },
      [&] {
        lh = lineHeight;
        cw = charWidth;
        for (const char *title : {"Labelled", "Bare", "Tall"}) {
          BWindow *w = dialog(title);
          if (!w) return;
          Size s = sizeOf(w);
          if (std::string(title) == "Labelled")
            labelled = s;
          else if (std::string(title) == "Bare")
            bare = s;
          else
            tall = s;
          enter(w);  // remembers the first name
          enter(w);  // chooses it
          EXPECT_TRUE(test_kit::WaitUntilIdle());
        }
      });
  EXPECT_EQ(results, (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(labelled.height, std::max(3 * lh + 70, 100));
  EXPECT_EQ(bare.height, std::max(3 * lh + 40, 100));
  EXPECT_EQ(tall.height, 600);
  // The widest name plus 60, but at least the buttons' row: 20, "Ok" and
  // 10, "Cancel" and 20.
  int buttons = 20 + (2 * cw + 20) + 10 + (6 * cw + 20) + 20;
  EXPECT_EQ(labelled.width, std::max(std::max(12 * cw + 60, buttons), 100));
}

TEST(ChoiceList, WaysOfChoosing) {
  std::vector<int> results;
  porttest::runPort(
      [&] {
        for (int i = 0; i < 7; i++) results.push_back(choose("Undo", "Ok", "Cancel", three));
        results.push_back(choose("Nothing", "Ok", "Cancel", {}));
      },
      [&] {
        int w1 = std::min(2 * charWidth + 20, 70);
        BPoint first(25, 0), second(20 + w1 + 15, 0);
        auto button = [](BPoint at, BWindow *w) {
          BRect frame = w->Bounds();
          return BPoint(at.x, frame.Height() + 1 - 20);
        };
        BWindow *w = dialog("Undo");  // a second click chooses
        if (!w) return;
        test_kit::Click(w, row(2));
        test_kit::Click(w, row(2));
        w = dialog("Undo");  // an arrow key, then Enter
        if (!w) return;
        test_kit::TypeKey(w, 0x62);  // down
        enter(w);
        w = dialog("Undo");  // a click, then the first button
        if (!w) return;
        test_kit::Click(w, row(2));
        test_kit::Click(w, button(first, w));
        w = dialog("Undo");  // the second button, whatever is selected
        if (!w) return;
        test_kit::Click(w, row(1));
        test_kit::Click(w, button(second, w));
        w = dialog("Undo");  // the first button at once: the first name
        if (!w) return;
        test_kit::Click(w, button(first, w));
        for (int i = 0; i < 2; i++) {  // Enter at once only remembers; twice, each time
          w = dialog("Undo");
          if (!w) return;
          enter(w);
          EXPECT_TRUE(test_kit::WaitUntilIdle());
          EXPECT_EQ(test_kit::FindWindow("Undo"), w) << "the first Enter chose";
          enter(w);
        }
        w = dialog("Nothing");  // an empty list chooses nothing
        if (!w) return;
        test_kit::Click(w, button(first, w));
        EXPECT_TRUE(test_kit::WaitUntilIdle());
      });
  EXPECT_EQ(results, (std::vector<int>{2, 1, 2, -1, 0, 0, 0, -1}));
}
