/* Select lists, driven through the dispatch over the port in memory:
   selection on release, keys, the embedded scrollbar, sorting. */
#include "zkmem.h"
#include "listkinds.h"

namespace {

const char *names[] = {"cube", "cone", "sphere", "torus", "plane", "ring", "tube", "star", "disc", "grid", NULL};
const int nbNames = 10;

/* A list at x 10, y 20, 150 x 74: four visible rows ((74 - 6) / 17), so six
   of the ten items are hidden and the first row is 6 x scroll / 1000. */
class Select : public ListWidgets {
 protected:
  selectDef list{};
  const char *items[nbNames + 1];

  void add(int height = 74) {
    std::copy(names, names + nbNames + 1, items);
    list = makeWidget<selectDef>(grSelect, &window, 10, 20, 150, height);
    list.items = items;
    list.callback = countCall;
    addObject(&window, &list);
  }
  void TearDown() override {
    if (list.nbSelected) gFree(list.selected);
    ListWidgets::TearDown();
  }
  std::vector<int> selection() const { return std::vector<int>(list.selected, list.selected + list.nbSelected); }
  /* The row of visible line k. */
  static int rowY(int k) { return 20 + 3 + k * 17 + 8; }
};

TEST_F(Select, DeclaredInitialItemBecomesASingleSelection) {
  open();
  add();
  list.selected = SELECT_INITIAL(3);
  selectDraw(&list);
  EXPECT_EQ(list.maxSelected, 1u);
  EXPECT_EQ(list.minSelected, 1u);
  EXPECT_EQ(selection(), std::vector<int>{3});
  /* Item 3's bar: ry = y + 3 x 17 + 4. */
  int ry = 20 + 51 + 4;
  EXPECT_EQ(colorOf(at("rect", {14, ry + 1, 134, ry + 15})), "129");
  EXPECT_TRUE(wasLogged(at("string", {16, ry + 16}) + " torus"));
  EXPECT_TRUE(drawn("line", {13, ry + 1, 13, ry + 16})); /* its sunken frame */
  /* The visible rows: items 0 .. 4 (at most first + V) at baselines y + 20, + 17 ... */
  std::vector<std::string> texts = {"cube", "cone", "sphere", "torus", "plane", "torus"};
  EXPECT_EQ(strings(), texts);
  EXPECT_TRUE(wasLogged(at("string", {16, 40}) + " cube"));
  EXPECT_TRUE(drawn("clip", {13, 23, 136, 88}));
  /* The embedded scrollbar at x + w - 18, y + 3, 15 x (h - 6). */
  EXPECT_TRUE(drawn("rect", {142, 23, 157, 91}));
}

TEST_F(Select, ScrollShowsLaterRowsAndIndicesPastTheEndAreClamped) {
  open();
  add();
  list.selected = SELECT_INITIAL(40);
  list.scroll = 500; /* first row 3 */
  selectDraw(&list);
  EXPECT_EQ(selection(), std::vector<int>{9});
  std::vector<std::string> texts = {"torus", "plane", "ring", "tube", "star", "grid"};
  EXPECT_EQ(strings(), texts);
  int ry = 20 + (9 - 3) * 17 + 4; /* below the visible rows, clipped */
  EXPECT_TRUE(wasLogged(at("string", {16, ry + 16}) + " grid"));

  /* The first row is 6 x scroll / 1000, truncated: 833 shows item 4 first;
     a scroll past 1000 is stored as 1000; an index at the count is the
     last item. */
  struct Case {
    int scroll, stored, initial, selected;
    const char *first;
  } cases[] = {{833, 833, 10, 9, "plane"}, {1001, 1000, 9, 9, "tube"}, {1500, 1000, 9, 9, "tube"}};
  for (auto c : cases) {
    gFree(list.selected);
    list.maxSelected = list.minSelected = 0;
    list.nbSelected = 0;
    list.selected = SELECT_INITIAL(c.initial);
    list.scroll = c.scroll;
    fakeLog.clear();
    selectDraw(&list);
    EXPECT_EQ(list.scroll, c.stored) << c.scroll;
    EXPECT_EQ(strings().front(), c.first) << c.scroll;
    EXPECT_EQ(selection(), std::vector<int>{c.selected}) << c.initial;
  }

  /* Released on a shown row, the item there is chosen. */
  list.scroll = 500;
  click(50, rowY(0));
  EXPECT_EQ(selection(), std::vector<int>{3});

  /* 90 high: (90 - 6) / 17 = 4 rows, and items 0 .. 4 are drawn. */
  list.height = 90;
  list.scroll = 0;
  fakeLog.clear();
  selectDraw(&list);
  EXPECT_EQ(strings().size(), 5u + 1);
}

/* A release picks the row (y - list y - 3) / 17 from the first shown, on
   the rows' edges too. */
TEST_F(Select, ReleaseRowsStartThreePixelsDown) {
  open();
  add();
  list.selected = SELECT_INITIAL(5);
  struct Case {
    int y, selected;
  } cases[] = {{39, 0}, {40, 1}, {56, 1}, {57, 2}};
  for (auto c : cases) {
    EXPECT_EQ(click(50, c.y), 1);
    EXPECT_EQ(selection(), std::vector<int>{c.selected}) << c.y;
  }
  /* Released over the scrollbar, the press having been on a row: the row
     there is chosen and the bar does not page. */
  event(grEvButtonDown, 50, rowY(3));
  event(grEvButtonUp, 149, rowY(3));
  EXPECT_EQ(selection(), std::vector<int>{3});
  EXPECT_EQ(list.scroll, 0);
  EXPECT_EQ(click(149, 85), 1); /* the trough below the thumb */
  EXPECT_EQ(list.scroll, 100);
}

TEST_F(Select, SingleSelectionPicksOnReleaseOnly) {
  open();
  add();
  list.selected = SELECT_INITIAL(0);
  event(grEvButtonDown, 50, rowY(2));
  EXPECT_EQ(selection(), std::vector<int>{0});
  EXPECT_EQ(event(grEvButtonUp, 50, rowY(2)), 1);
  EXPECT_EQ(selection(), std::vector<int>{2});
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(calledWith, &list);
  /* The selected item again: no change, still the callback. */
  click(50, rowY(2));
  EXPECT_EQ(selection(), std::vector<int>{2});
  EXPECT_EQ(calls, 2);
  /* The callback's 0 ends the loop. */
  result = 0;
  EXPECT_EQ(click(50, rowY(1)), 0);
  EXPECT_EQ(selection(), std::vector<int>{1});
}

TEST_F(Select, ReleaseBelowTheLastItemOrAwayFromTheListChoosesNothing) {
  open();
  /* Three items in a list of four rows. */
  std::copy(names, names + nbNames + 1, items);
  add();
  items[3] = NULL;
  list.selected = SELECT_INITIAL(0);
  EXPECT_EQ(click(50, rowY(3)), 1);
  EXPECT_EQ(selection(), std::vector<int>{0});
  /* Pressed on a row, released above the list: no item (not a hidden or
     negative one). */
  list.scroll = 1000;
  items[3] = "torus";
  event(grEvButtonDown, 50, rowY(1));
  event(grEvButtonUp, 50, 2);
  EXPECT_EQ(selection(), std::vector<int>{0});
  EXPECT_EQ(calls, 0);
}

TEST_F(Select, MultipleSelectionKeepsWithinMinAndMax) {
  open();
  add();
  list.maxSelected = 2;
  list.minSelected = 1;
  list.nbSelected = 1;
  list.selected = (int *)gMalloc(sizeof(int));
  list.selected[0] = 1;
  /* The only selected item cannot be deselected below the minimum. */
  EXPECT_EQ(click(50, rowY(1)), 1);
  EXPECT_EQ(selection(), std::vector<int>{1});
  EXPECT_EQ(calls, 0);
  click(50, rowY(3));
  EXPECT_EQ(selection(), (std::vector<int>{1, 3}));
  EXPECT_EQ(calls, 1);
  /* At the maximum another item changes nothing. */
  click(50, rowY(0));
  EXPECT_EQ(selection(), (std::vector<int>{1, 3}));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(click(50, rowY(2)), 1); /* at the maximum */
  /* Deselecting moves the later entries up. */
  click(50, rowY(1));
  EXPECT_EQ(selection(), std::vector<int>{3});
  EXPECT_EQ(calls, 2);
  list.maxSelected = 3;
  click(50, rowY(0));
  click(50, rowY(2));
  click(50, rowY(0));
  EXPECT_EQ(selection(), (std::vector<int>{3, 2}));
}

TEST_F(Select, KeysMoveASingleSelectionAndScroll) {
  open();
  add();
  list.selected = SELECT_INITIAL(0);
  setFocus(&window, &list);
  struct Case {
    int key, selected, scroll, calls;
  } cases[] = {
      {grKeyUp, 0, 0, 0}, /* at item 0: nothing, no callback */
      {grKeyDown, 1, 0, 1},
      {grKeyDown, 2, 0, 1},
      {grKeyDown, 3, 0, 1},
      {grKeyDown, 4, 666, 1},   /* row first + V: scrolled to it (4 x 1000 / 6) */
      {grKeyPageUp, 4, 566, 0}, /* page keys never call back */
      {grKeyPageDown, 4, 666, 0},
      {grKeyEnd, 4, 1000, 0},
      {grKeyHome, 4, 0, 0},
      {grKeyPageUp, 4, 0, 0},
      {grKeyUp, 3, 0, 1},
      {13, 3, 0, 1},
      {'x', 3, 0, 0},
      {grKeyUp, 2, 0, 1},
      {grKeyUp, 1, 0, 1},
      {grKeyUp, 0, 0, 1},
  };
  result = 5;
  for (auto c : cases) {
    SCOPED_TRACE(c.key);
    calls = 0;
    fakeLog.clear();
    EXPECT_EQ(event(grEvKey, 0, 0, c.key), c.calls ? 5 : 1);
    EXPECT_EQ(selection(), std::vector<int>{c.selected});
    EXPECT_EQ(list.scroll, c.scroll);
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(strings().empty(), c.key == 13 || c.key == 'x' || (c.key == grKeyUp && !c.calls)) << "redrawn";
  }
  result = 1;
  list.selected[0] = 8;
  event(grEvKey, 0, 0, grKeyDown);
  EXPECT_EQ(selection(), std::vector<int>{9});
  calls = 0;
  event(grEvKey, 0, 0, grKeyDown); /* at the last item: nothing */
  EXPECT_EQ(selection(), std::vector<int>{9});
  EXPECT_EQ(calls, 0);
  /* Up onto the first shown row leaves the scroll as it is. */
  list.scroll = 600; /* first row 3 */
  list.selected[0] = 4;
  event(grEvKey, 0, 0, grKeyUp);
  EXPECT_EQ(selection(), std::vector<int>{3});
  EXPECT_EQ(list.scroll, 600);
  list.selected[0] = 9;
  list.scroll = 1000;
  event(grEvKey, 0, 0, grKeyUp);
  event(grEvKey, 0, 0, grKeyUp);
  event(grEvKey, 0, 0, grKeyUp);
  event(grEvKey, 0, 0, grKeyUp); /* item 5, above the first row (6): scrolled to it */
  EXPECT_EQ(list.scroll, 833);
}

/* Down and up in lists one row longer than they show, without a
   selection, and declared but not yet drawn. */
TEST_F(Select, ArrowsInShortUnselectedAndUndrawnLists) {
  open();
  add();
  items[5] = NULL; /* five items, four rows: one hidden */
  list.selected = SELECT_INITIAL(3);
  selectEvent(grEvKey, 0, 0, grKeyDown, &list); /* not drawn yet: set up first */
  EXPECT_EQ(selection(), std::vector<int>{4});
  EXPECT_EQ(list.scroll, 1000);
  setFocus(&window, &list);

  list.nbSelected = 0; /* single selection, nothing selected */
  event(grEvKey, 0, 0, grKeyDown);
  EXPECT_EQ(selection(), std::vector<int>{0});
  list.selected[0] = 2;
  list.nbSelected = 1;
  list.scroll = 1000;
  fakeLog.clear();
  selectDraw(&list);
  EXPECT_EQ(strings().front(), "cone"); /* the hidden one at the top */
}

TEST_F(Select, ArrowsOfAMultipleListAreIgnoredAndAnEmptyListIsInert) {
  open();
  add();
  list.maxSelected = 3;
  setFocus(&window, &list);
  EXPECT_EQ(event(grEvKey, 0, 0, grKeyDown), 1);
  EXPECT_EQ(list.nbSelected, 0);
  EXPECT_EQ(calls, 0);

  items[0] = NULL;
  EXPECT_EQ(event(grEvKey, 0, 0, 13), 1);
  click(50, rowY(0));
  EXPECT_EQ(calls, 0);

  /* No items at all: the same, and no rows drawn. */
  list.items = NULL;
  EXPECT_EQ(event(grEvKey, 0, 0, 13), 1);
  click(50, rowY(0));
  EXPECT_EQ(calls, 0);
  fakeLog.clear();
  selectDraw(&list);
  EXPECT_TRUE(strings().empty());
}

/* Only a record whose three counts are all 0 is a declared list: one with
   a count set keeps its own selection. */
TEST_F(Select, ARecordWithACountSetKeepsItsSelection) {
  open();
  add();
  list.nbSelected = 1;
  list.selected = (int *)gMalloc(sizeof(int));
  list.selected[0] = 2;
  selectDraw(&list);
  EXPECT_EQ(selection(), std::vector<int>{2});
  EXPECT_EQ(list.maxSelected, 0u);

  gFree(list.selected);
  list.selected = NULL;
  list.nbSelected = 0;
  list.minSelected = 1;
  selectDraw(&list);
  EXPECT_EQ(list.nbSelected, 0);
  EXPECT_EQ(list.selected, nullptr);
}

TEST_F(Select, TheScrollbarHoldsTheMouseUntilTheRelease) {
  open();
  add(125); /* seven rows, three hidden; bar 15 x 119 at (142, 23) */
  list.selected = SELECT_INITIAL(0);
  /* Thumb top at value 0: 24. Press on it, drag 51 pixels down. */
  event(grEvButtonDown, 149, 30);
  EXPECT_EQ(list.scrollGrab, 1);
  fakeLog.clear();
  event(grEvDrag, 60, 23 + 8 + 51); /* over the items: still the bar's */
  EXPECT_EQ(list.scroll, 500);
  EXPECT_FALSE(logged("string").empty()); /* the list was redrawn */
  /* Released over the items but level with the thumb (75 .. 90): no
     paging, and no item is chosen. */
  event(grEvButtonUp, 60, 82);
  EXPECT_EQ(list.scroll, 500);
  EXPECT_EQ(list.scrollGrab, 0);
  EXPECT_EQ(selection(), std::vector<int>{0});
  EXPECT_EQ(calls, 0);
  /* A click in the trough below the thumb pages down on release. */
  click(149, 130);
  EXPECT_EQ(list.scroll, 600);
  EXPECT_EQ(calls, 0);
}

TEST(SelectSort, LettersCompareWithoutCaseAndPrefixesFirst) {
  const char *a = "beta", *b = "Alpha", *c = "alpha2";
  const char *texts[] = {a, b, c, NULL};
  selectDef list{};
  list.items = texts;
  list.scroll = 700;
  selectSort(&list);
  EXPECT_STREQ(texts[0], "Alpha");
  EXPECT_STREQ(texts[1], "alpha2");
  EXPECT_STREQ(texts[2], "beta");
  EXPECT_EQ(list.scroll, 0);
  EXPECT_EQ(list.selected, SELECT_INITIAL(0));

  struct Case {
    const char *s, *t;
    int result;
  } cases[] = {{"abc", "ABC", 0}, {"ab", "abc", -1}, {"b", "A", 1}, {"_", "a", 1},
               {"\xe9", "z", 1},  {"", "", 0},       {"z", "Z", 0}};
  for (auto k : cases) {
    SCOPED_TRACE(std::string(k.s) + " " + k.t);
    EXPECT_EQ(selectCmp(&k.s, &k.t), k.result);
    EXPECT_EQ(selectCmp(&k.t, &k.s), -k.result);
  }

  /* A list that owns its array gets item 0 as its first entry. */
  int *owned = (int *)gMalloc(2 * sizeof(int));
  owned[0] = owned[1] = 2;
  list.selected = owned;
  list.nbSelected = 2;
  list.maxSelected = 2;
  selectSort(&list);
  EXPECT_EQ(owned[0], 0);
  EXPECT_EQ(owned[1], 2);
  gFree(owned);
}

}  // namespace
