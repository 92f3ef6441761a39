/* Combo boxes, driven through the dispatch over the port in memory: both
   ways of choosing, the list below or above the box, the screen saved under
   the open list and put back. */
#include "gricons.h"
#include "listkinds.h"

namespace {

const char *names[] = {"Red", "Green", "Blue", "Cyan", "Magenta", NULL};

/* A combo at x 20, y 30, 100 x 20 in a 300 x 200 window (getMaxY 199): its
   button spans 103 < px < 117, 33 < py < 47; the five-item list (91 high)
   lies below it at y 50 .. 141, row i from 53 + 17 i. */
class Combo : public ListWidgets {
 protected:
  comboDef combo{};

  void add(int x = 20, int y = 30) {
    combo = makeWidget<comboDef>(grCombo, &window, x, y, 100, 20);
    combo.items = names;
    combo.callback = countCall;
    addObject(&window, &combo);
  }
  static int rowY(int i) { return 50 + 3 + 17 * i + 8; }
};

TEST_F(Combo, ClosedLookTextAndButton) {
  open();
  add();
  combo.current = 1;
  comboDraw(&combo);
  /* tw 35, th 14: the text centred left of the button. */
  EXPECT_TRUE(wasLogged(at("string", {(100 - 35 - 20) / 2 + 20, 17 + 30}) + " Green"));
  EXPECT_EQ(colorOf(at("string", {42, 47}) + " Green"), "0");
  EXPECT_EQ(colorOf(at("rect", {23, 33, 100, 47})), "215");
  EXPECT_TRUE(drawn("clip", {23, 33, 100, 47}));
  EXPECT_TRUE(drawn("line", {103, 34, 103, 46})); /* the button's raised frame, 14 wide */
  EXPECT_TRUE(drawn("line", {117, 46, 117, 34}));
  EXPECT_TRUE(drawn("image", {106, 30 + 4 + 4, 9, 5}));
  EXPECT_EQ(fakeRasters.back(), &i_menu);

  /* Disabled: grey field and text, no button, never opens. */
  fakeLog.clear();
  combo.disabled = 1;
  comboDraw(&combo);
  EXPECT_EQ(colorOf(at("rect", {23, 33, 100, 47})), "172");
  EXPECT_EQ(colorOf(at("string", {42, 47}) + " Green"), "129");
  EXPECT_TRUE(logged("image").empty());
  click(110, 40);
  EXPECT_EQ(combo.state, comboClosed);
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(logged("getimage").empty());

  /* An item index outside the list shows no text. */
  fakeLog.clear();
  combo.disabled = 0;
  combo.current = 7;
  comboDraw(&combo);
  EXPECT_TRUE(logged("string").empty());
}

TEST_F(Combo, PressDragReleasePicksTheHighlightedItem) {
  open();
  add();
  EXPECT_EQ(event(grEvButtonDown, 110, 40), 1);
  EXPECT_EQ(combo.state, comboPressed);
  EXPECT_EQ(combo.listX, 20);
  EXPECT_EQ(combo.listY, 30);
  EXPECT_EQ(grLeftCapture, &combo);
  /* The screen under the list is saved, then the list drawn over it. */
  EXPECT_TRUE(drawn("getimage", {20, 50, 120, 141}));
  EXPECT_TRUE(drawn("rect", {20, 50, 120, 141}));
  EXPECT_TRUE(drawn("clip", {20, 50, 120, 141}));
  std::vector<std::string> texts = {"Red", "Green", "Blue", "Cyan", "Magenta"};
  EXPECT_EQ(strings(), texts);
  EXPECT_TRUE(wasLogged(at("string", {23, 70}) + " Red"));
  EXPECT_TRUE(drawn("line", {21, 54, 21, 70})); /* the current row's frame */

  /* Drag onto the third item: the first row is repainted plainly, the third
     framed. */
  fakeLog.clear();
  event(grEvDrag, 60, rowY(2));
  EXPECT_EQ(combo.current, 2);
  EXPECT_EQ(colorOf(at("rect", {21, 53, 118, 71})), "172");
  EXPECT_EQ(colorOf(at("string", {23, 70}) + " Red"), "0");
  EXPECT_TRUE(drawn("line", {21, 88, 21, 104}));
  EXPECT_TRUE(drawn("line", {119, 104, 119, 88})); /* the frame 2 narrower than the list */
  EXPECT_EQ(calls, 0);

  fakeLog.clear();
  EXPECT_EQ(event(grEvButtonUp, 60, rowY(2)), 1);
  EXPECT_EQ(combo.state, comboClosed);
  EXPECT_EQ(combo.current, 2);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(calledWith, &combo);
  EXPECT_EQ(grLeftCapture, nullptr);
  /* The screen goes back where it was taken and the image is freed. */
  EXPECT_TRUE(drawn("image", {20, 50, 101, 92}));
  EXPECT_EQ(fakeImageCount(), 0);
  EXPECT_TRUE(wasLogged(at("string", {(100 - 28 - 20) / 2 + 20, 47}) + " Blue"));

  /* The pointer over the closed combo draws no list row. */
  fakeLog.clear();
  event(grEvMove, 60, 40);
  EXPECT_TRUE(logged("rect").empty());

  /* Opening takes the mouse itself, as a combo in a holder must. */
  grLeftCapture = nullptr;
  comboEvent(grEvButtonDown, 110, 40, 0, &combo);
  EXPECT_EQ(grLeftCapture, &combo);
  comboEvent(grEvButtonUp, 60, rowY(2), 0, &combo);
}

TEST_F(Combo, LeavingTheListRestoresTheOpeningItemButStillCallsBack) {
  open();
  add();
  combo.current = 1;
  event(grEvButtonDown, 110, 40);
  event(grEvDrag, 60, rowY(3));
  EXPECT_EQ(combo.current, 3);
  event(grEvDrag, 200, rowY(3)); /* right of the list */
  EXPECT_EQ(combo.current, 1);
  result = 0;
  EXPECT_EQ(event(grEvButtonUp, 200, rowY(3)), 0);
  EXPECT_EQ(combo.current, 1);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(fakeImageCount(), 0);
}

TEST_F(Combo, ClickThenClickLeavesTheListOpenUntilTheNextPress) {
  open();
  add();
  click(110, 40);
  EXPECT_EQ(combo.state, comboOpen);
  EXPECT_EQ(calls, 0);
  /* Moves without a button still highlight. */
  event(grEvMove, 60, rowY(4));
  EXPECT_EQ(combo.current, 4);
  /* A press anywhere goes to the open combo: inside the list it picks. */
  EXPECT_EQ(event(grEvButtonDown, 60, rowY(1)), 1);
  EXPECT_EQ(combo.state, comboClosed);
  EXPECT_EQ(combo.current, 1);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(fakeImageCount(), 0);
  EXPECT_EQ(grLeftCapture, &combo);
  event(grEvButtonUp, 60, rowY(1));
  EXPECT_EQ(grLeftCapture, nullptr);
  EXPECT_EQ(calls, 1);

  /* The opening item again, or a press outside: no callback. */
  for (int py : {rowY(1), 190}) {
    SCOPED_TRACE(py);
    click(110, 40);
    event(grEvMove, 60, rowY(3));
    click(60, py);
    EXPECT_EQ(combo.current, 1);
    EXPECT_EQ(combo.state, comboClosed);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(grLeftCapture, nullptr);
  }
  /* The list's border lines count as inside: the bottom edge picks the last. */
  click(110, 40);
  click(20, 141);
  EXPECT_EQ(combo.current, 4);
  EXPECT_EQ(calls, 2);
}

/* With the list open (x 20 .. 120, y 50 .. 141) from item 2, a press picks
   the row under it when it is inside the list, its edges included; the
   item of the opening comes back otherwise. */
TEST_F(Combo, APressPicksInsideTheListEdgesIncluded) {
  open();
  add();
  struct Case {
    int x, y, current;
  } cases[] = {
      {19, 90, 2}, {19, 80, 2}, {20, 90, 2}, {20, 80, 1},  {120, 80, 1}, {121, 80, 2}, {60, 49, 2},
      {60, 50, 0}, {60, 66, 0}, {60, 67, 1}, {60, 121, 4}, {60, 141, 4}, {60, 142, 2},
  };
  for (auto c : cases) {
    combo.current = 2;
    click(110, 40);
    ASSERT_EQ(combo.state, comboOpen);
    EXPECT_EQ(event(grEvKey, 0, 0, 'x'), 1); /* keys do nothing */
    calls = 0;
    result = 0;
    EXPECT_EQ(event(grEvButtonDown, c.x, c.y), c.current == 2 ? 1 : 0) << c.x << ", " << c.y;
    event(grEvButtonUp, c.x, c.y);
    result = 1;
    EXPECT_EQ(combo.current, c.current) << c.x << ", " << c.y;
    EXPECT_EQ(calls, c.current == 2 ? 0 : 1) << c.x << ", " << c.y;
    EXPECT_EQ(combo.state, comboClosed);
  }

  /* Dragging onto the first row frames it. */
  event(grEvButtonDown, 110, 40);
  event(grEvDrag, 60, 55);
  EXPECT_EQ(combo.current, 0);
  event(grEvButtonUp, 60, 55);
}

/* Only a press strictly inside the button (103 < x < 117, 33 < y < 47)
   opens the list, and a release there leaves it open. */
TEST_F(Combo, TheButtonTakesPressesStrictlyInsideIt) {
  open();
  add();
  struct Case {
    int x, y;
    bool opens;
  } cases[] = {{103, 40, false}, {104, 40, true}, {116, 40, true}, {117, 40, false},
               {110, 33, false}, {110, 34, true}, {110, 46, true}, {110, 47, false}};
  for (auto c : cases) {
    event(grEvButtonDown, c.x, c.y);
    EXPECT_EQ(combo.state, c.opens ? comboPressed : comboClosed) << c.x << ", " << c.y;
    event(grEvButtonUp, c.x, c.y);
    EXPECT_EQ(combo.state, c.opens ? comboOpen : comboClosed) << c.x << ", " << c.y;
    if (c.opens) click(60, 190);
  }
  /* Opened on the button, released just off it: closed again. */
  event(grEvButtonDown, 110, 40);
  event(grEvButtonUp, 117, 40);
  EXPECT_EQ(combo.state, comboClosed);
}

TEST_F(Combo, NearTheBottomTheListOpensAboveButNeverAboveTheTop) {
  open();
  struct Case {
    int y, nbItems, listTop;
  } cases[] = {{30, 5, 50},        {87, 5, 107}, /* ends at 198, above getMaxY */
               {88, 5, 0},                       /* would end at 199: above, but not above 0 */
               {92, 5, 1},                       /* above, with one row of pixels to spare */
               {110, 5, 110 - 91}, {170, 5, 79}, {40, 12, 0}};
  const char *many[13] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", NULL};
  const char *five[6] = {"a", "b", "c", "d", "e", NULL};
  for (auto c : cases) {
    SCOPED_TRACE(c.y);
    cleanWindow(&window);
    add(20, c.y);
    combo.items = c.nbItems == 5 ? five : many;
    fakeLog.clear();
    event(grEvButtonDown, 110, c.y + 10);
    int lh = c.nbItems * 17 + 6;
    EXPECT_TRUE(drawn("getimage", {20, c.listTop, 120, c.listTop + lh}));
    int ly, h, n;
    comboListPos(&combo, &ly, &h, &n);
    EXPECT_EQ(ly, c.listTop);
    EXPECT_EQ(h, lh);
    EXPECT_EQ(n, c.nbItems);
    /* The first row is picked where it is drawn. */
    event(grEvDrag, 60, c.listTop + 3 + 8);
    event(grEvButtonUp, 60, c.listTop + 3 + 8);
    EXPECT_EQ(combo.current, 0);
    EXPECT_TRUE(drawn("image", {20, c.listTop, 101, lh + 1}));
  }
  EXPECT_EQ(fakeImageCount(), 0);
}

TEST_F(Combo, OnlyTheButtonOpensAndAnEmptyComboStaysInert) {
  open();
  add();
  /* Another window drawn in last: the combo draws in its own. */
  grWindowDef other{};
  addWindow(&other, 4, 4, "other", 100, 100);
  setDrawWindow(other.id);
  fakeLog.clear();
  event(grEvButtonDown, 110, 40);
  EXPECT_TRUE(drawn("getimage", {20, 50, 120, 141}));
  event(grEvButtonUp, 117, 40);
  calls = 0;
  fakeLog.clear();
  click(60, 40); /* on the text field */
  EXPECT_EQ(combo.state, comboClosed);
  combo.items = NULL;
  click(110, 40);
  EXPECT_EQ(combo.state, comboClosed);
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(logged("getimage").empty());
}

}  // namespace
