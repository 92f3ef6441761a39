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
  EXPECT_TRUE(drawn("line", {103, 34, 103, 46})); /* the button's raised frame */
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
  EXPECT_TRUE(wasLogged(at("string", {23, 70}) + " Red"));
  EXPECT_TRUE(drawn("line", {21, 88, 21, 104}));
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
  click(60, 40); /* on the text field */
  EXPECT_EQ(combo.state, comboClosed);
  combo.items = NULL;
  click(110, 40);
  EXPECT_EQ(combo.state, comboClosed);
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(logged("getimage").empty());
}

}  // namespace
