// The multiple-selection window over the port in memory: its layout, and the positions it returns for clicks queued
// before it opens.
#include "gr_mselect.h"

#include <gtest/gtest.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "fakeport.h"
#include "graphobj.h"
#include "grbutton.h"
#include "grlist.h"

namespace {

class MultiSelect : public ::testing::Test {
 protected:
  grWindowDef mainWin{};
  int dialog = 0;
  listDef *strings = nullptr;
  listDef *result = nullptr;

  void SetUp() override {
    fakePortReset();
    dialog = addWindow(&mainWin, 4, 4, "main", 400, 300) + 1;
  }
  void TearDown() override {
    freeList(&strings);
    freeList(&result);
    while (fakeWaiting()) waitEvent(0);
    rmWindow(mainWin.id);
    cleanWindow(&mainWin);
  }
  void names(std::vector<const char *> texts) {
    for (const char *t : texts) addElemAtEnd(&strings, (void *)t);
  }
  void click(int x, int y) {
    fakePostEvent(dialog, grEvButtonDown, x, y, 0);
    fakePostEvent(dialog, grEvButtonUp, x, y, 0);
  }
  // The list's row r (the list is at (10, 10)).
  void clickRow(int r) { click(40, 10 + 3 + r * lineHeight + lineHeight / 2); }
  std::vector<int> positions() const {
    std::vector<int> out;
    for (listDef *n = result; n; n = n->next) out.push_back((int)(intptr_t)n->element);
    return out;
  }
  void run(const char *first, const char *second) {
    freeList(&result);
    mselectWinOpen("Objects", first, second, strings, &result);
    while (fakeWaiting()) waitEvent(0);
  }
};

// A timer's look at the open dialog: the width of its last button.
void buttonWidth(void *out) {
  grWindowDef *w = (grWindowDef *)grWindowList->element;
  for (listDef *n = w->objects; n; n = n->next)
    if (((grObjDef *)n->element)->type == grButton) *(int *)out = ((grObjDef *)n->element)->width;
}

TEST_F(MultiSelect, LayoutFollowsTheStringsAndTheButtons) {
  names({"cube", "sphere", "torus"});
  std::vector<int> geometry;
  fakePostTimer(
      [](void *out) {
        grWindowDef *w = (grWindowDef *)grWindowList->element;
        for (listDef *n = w->objects; n; n = n->next) {
          grObjDef *o = (grObjDef *)n->element;
          for (int v : {(int)o->type, o->x, o->y, o->width, o->height, o->resize})
            ((std::vector<int> *)out)->push_back(v);
        }
      },
      &geometry);
  click(40, 101);  // Add
  run("Add", "Cancel");
  EXPECT_EQ(fakeWindow(dialog)->title, "Objects");
  // 3 x 17 + 70 high; the buttons need 20 + 41 + 10 + 62 + 20.
  EXPECT_EQ(fakeWindow(dialog)->width, 153);
  EXPECT_EQ(fakeWindow(dialog)->height, 121);
  EXPECT_EQ(geometry, (std::vector<int>{grSelect, 10, 10, 133, 71, 3,  //
                                        grButton, 71, 91, 62, 20, 12,  //
                                        grButton, 20, 91, 41, 20, 12}));
  EXPECT_EQ(positions(), (std::vector<int>{0}));
}

TEST_F(MultiSelect, ResultListsTheSelectionLastSelectedFirst) {
  names({"cube", "sphere", "torus"});
  clickRow(2);
  clickRow(0);  // deselected
  clickRow(0);  // selected again, after 2
  click(40, 101);
  run("Add", "Cancel");
  EXPECT_EQ(positions(), (std::vector<int>{0, 2}));
}

TEST_F(MultiSelect, SecondButtonAndClosingGiveNothing) {
  names({"cube", "sphere", "torus"});
  click(40, 101);  // Add first: the next window starts without it
  run("Add", "Cancel");
  EXPECT_EQ(positions(), std::vector<int>{0});

  dialog++;
  clickRow(1);
  fakePostClose(dialog);
  run("Add", "Cancel");
  EXPECT_EQ(positions(), std::vector<int>{});

  dialog++;
  clickRow(1);
  click(100, 101);  // Cancel
  run("Add", "Cancel");
  EXPECT_EQ(positions(), std::vector<int>{});
}

// The window cannot be opened from within itself: such a call answers an
// empty list at once.
TEST_F(MultiSelect, CannotBeOpenedFromWithinItself) {
  names({"cube", "sphere"});
  static listDef *inner;
  static listDef *innerStrings;
  inner = (listDef *)1;
  innerStrings = strings;
  fakePostTimer([](void *) { mselectWinOpen("Again", "Add", nullptr, innerStrings, &inner); }, nullptr);
  click(40, 10 + 2 * lineHeight + 70 - 30 + 5);
  run("Add", nullptr);
  EXPECT_EQ(inner, nullptr);
  EXPECT_EQ(positions(), std::vector<int>{0});
}

TEST_F(MultiSelect, SizesAreBounded) {
  const struct {
    int count;
    const char *text;
    const char *first;
    int width, height;
  } cases[] = {
      {1, "a", nullptr, 100, 100},           // 17 + 40, at least 100
      {1, "abcde", nullptr, 100, 100},       // 35 + 60, at least 100
      {1, "abcdef", nullptr, 102, 100},      // 42 + 60
      {1, "abcdefghij", nullptr, 130, 100},  // 70 + 60
      {40, "a", "Ok", 100, 600},             // 40 x 17 + 70, at most 600
      {2, "a very long name indeed, longer than the window may be wide", "Ok", 400, 104},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.count);
    freeList(&strings);
    for (int i = 0; i < c.count; i++) addElemAtEnd(&strings, (void *)c.text);
    fakePostClose(dialog);
    run(c.first, nullptr);
    EXPECT_EQ(fakeWindow(dialog)->width, c.width);
    EXPECT_EQ(fakeWindow(dialog)->height, c.height);
    dialog++;
  }
}

TEST_F(MultiSelect, WideLabelsGetSeventyPixelButtons) {
  names({"cube"});
  const struct {
    const char *label;
    int width;
  } cases[] = {{"Replace", 69}, {"Replaced", 70}, {"Add everything", 70}};  // 49, 56 and 98 pixels of text
  for (const auto &c : cases) {
    SCOPED_TRACE(c.label);
    int width = 0;
    fakePostTimer(buttonWidth, &width);
    fakePostClose(dialog);
    run(c.label, nullptr);
    EXPECT_EQ(width, c.width);
    dialog++;
  }
}

// Without labels a line per name and 40; a second label alone stands at
// x 20 and needs only its own room; a long name widens the window, and the
// buttons show their labels.
TEST_F(MultiSelect, SizesWithoutTheFirstLabelAndForALongName) {
  names({"a", "b", "c", "d", "e"});
  fakePostClose(dialog);
  run(nullptr, nullptr);
  EXPECT_EQ(fakeWindow(dialog)->height, 5 * lineHeight + 40);
  static int x;
  static const char *text;
  dialog++;
  fakePostTimer(
      [](void *) {
        grWindowDef *w = (grWindowDef *)grWindowList->element;
        for (listDef *n = w->objects; n; n = n->next)
          if (((grObjDef *)n->element)->type == grButton) {
            x = ((grObjDef *)n->element)->x;
            text = ((buttonDef *)n->element)->text;
          }
      },
      nullptr);
  fakePostClose(dialog);
  run(nullptr, "Cancel");
  EXPECT_EQ(x, 20);
  EXPECT_STREQ(text, "Cancel");
  EXPECT_EQ(fakeWindow(dialog)->width, 102);  // 20 + 62 + 20
  freeList(&strings);
  names({"a rather long object name"});
  dialog++;
  fakePostClose(dialog);
  run("Add", nullptr);
  EXPECT_EQ(fakeWindow(dialog)->width, 25 * 7 + 60);
}

TEST_F(MultiSelect, AnEmptyListReturnsNothingEvenAfterTheFirstButton) {
  clickRow(0);
  click(40, 80);  // Add, at 100 - 30
  run("Add", nullptr);
  EXPECT_FALSE(fakeWindow(dialog)->open);
  EXPECT_EQ(positions(), std::vector<int>{});
}

}  // namespace
