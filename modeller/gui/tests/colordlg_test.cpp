/* The colour dialogs over the port in memory: the input of a dialog is
   queued before it opens, and probes queued between the events read the
   dialog's widgets while it runs. */
#include "colordlg.h"

#include <string.h>

#include <algorithm>
#include <functional>

#include "color.h"
#include "listkinds.h"

namespace {

class ColourDialogs : public ::testing::Test {
 protected:
  ScopedKinds kinds;
  grWindowDef mainWin{};
  int dialog = 0; /* the id the next dialog gets */

  void SetUp() override {
    fakePortReset();
    installButtonKinds(kinds);
    installListKinds(kinds);
    initColorVar();
    /* The caller's own window: the dialog is opened from its loop. */
    int id = addWindow(&mainWin, 4, 4, "main", 400, 300);
    dialog = id + 1;
  }
  void TearDown() override {
    while (fakeWaiting()) waitEvent(0);
    rmWindow(mainWin.id);
    cleanWindow(&mainWin);
  }

  void press(int x, int y) { fakePostEvent(dialog, grEvButtonDown, x, y, 0); }
  void release(int x, int y) { fakePostEvent(dialog, grEvButtonUp, x, y, 0); }
  void click(int x, int y) {
    press(x, y);
    release(x, y);
  }
  void drag(int x, int y) { fakePostEvent(dialog, grEvDrag, x, y, 0); }
  void key(int k) { fakePostEvent(dialog, grEvKey, 0, 0, k); }
  /* A press on the thumb of a vertical bar at (bx, 40) showing value, a
     drag to y, and the release there. */
  void dragVBar(int bx, int value, int y) {
    int top = 40 + 83 * value / 1000 + 1;
    press(bx + 7, top + 5);
    drag(bx + 7, y);
    release(bx + 7, y);
  }
  /* The same for a horizontal bar of "Select a Color" at (200, by). */
  void dragHBar(int by, int value, int x) {
    int left = 200 + 253 * value / 1000 + 1;
    press(left + 5, by + 7);
    drag(x, by + 7);
    release(x, by + 7);
  }
  /* Runs fn inside the dialog's loop, after the events queued so far. */
  static std::function<void()> &probeFn() {
    static std::function<void()> fn;
    return fn;
  }
  void probe(std::function<void()> fn) {
    probeFn() = std::move(fn);
    fakePostTimer([](void *) { probeFn()(); }, nullptr);
  }
  /* The dialog's widget of that kind at (x, y). */
  template <class T>
  T *widget(int type, int x, int y) {
    grWindowDef *w = getWindow(dialog);
    for (listDef *n = w ? w->objects : nullptr; n; n = n->next) {
      grObjDef *o = (grObjDef *)n->element;
      if (o->type == type && o->x == x && o->y == y) return (T *)o;
    }
    return nullptr;
  }
  std::vector<int> vBars() {
    std::vector<int> v;
    for (int x : {165, 215, 265}) v.push_back(widget<scrollDef>(grVScroll, x, 40)->value);
    return v;
  }
};

/* The "Colors" buttons. */
const int okX = 150, okY = 240, cancelX = 250;
const int redPresetX = 30, redPresetY = 145;

TEST_F(ColourDialogs, AskColorFromWhiteChoosesTheRedPreset) {
  std::vector<int> bars;
  std::string title;
  std::vector<std::string> drawn;
  int probes = 0;
  auto look = [&] {
    if (probes++ == 0) {
      bars = vBars();
      title = fakeWindow(dialog)->title;
      fakeLog.clear();
    } else {
      drawn = fakeLog;
    }
  };
  probe(look);
  click(redPresetX, redPresetY);
  fakePostTimer([](void *) { probeFn()(); }, nullptr);
  click(okX, okY);
  EXPECT_EQ(askColor(215), 180);
  EXPECT_EQ(bars, (std::vector<int>{0, 0, 0}));
  /* The preset redraws the three bars. */
  for (int x : {165, 215, 265}) {
    std::string frame =
        "rect " + std::to_string(dialog) + ": " + std::to_string(x) + " 40 " + std::to_string(x + 15) + " 140";
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), frame), drawn.end()) << frame;
  }
  EXPECT_EQ(title, "Colors");
  EXPECT_EQ(fakeWindow(dialog)->width, 303);
  EXPECT_EQ(fakeWindow(dialog)->height, 262);
  EXPECT_FALSE(getWindow(dialog));
}

TEST_F(ColourDialogs, AskColorCancelAndCloseBoxGiveTheIndexBack) {
  click(redPresetX, redPresetY);
  click(cancelX, okY);
  EXPECT_EQ(askColor(10), 10);

  dialog++;
  click(redPresetX, redPresetY);
  fakePostClose(dialog);
  EXPECT_EQ(askColor(10), 10);
}

TEST_F(ColourDialogs, AskColorWithoutColourShowsTheBarsAtTheTop) {
  std::vector<int> bars;
  probe([&] { bars = vBars(); });
  click(okX, okY);
  EXPECT_EQ(askColor(250), COLOR_NONE);
  EXPECT_EQ(bars, (std::vector<int>{0, 0, 0}));
}

TEST_F(ColourDialogs, AskColorBarSnapsToTheEightBitValue) {
  std::vector<int> bars;
  /* The red bar moved to 500 gives red 128 (the nearest) and returns to
     499. */
  probe([&] {
    scrollDef *red = widget<scrollDef>(grVScroll, 165, 40);
    red->value = 500;
    red->callback(red);
    bars = vBars();
  });
  click(okX, okY);
  int index = askColor(215);
  EXPECT_EQ(bars, (std::vector<int>{499, 0, 0}));
  EXPECT_EQ(index, rgbToColor(0x80FFFF));
}

TEST_F(ColourDialogs, AskRgbRecomputesEveryChannelFromTheBars) {
  std::vector<int> bars;
  probe([&] { bars = vBars(); });
  dragVBar(265, 499, 200);
  click(okX, okY);
  EXPECT_EQ(askRgb(0x808080), 0x808000);
  EXPECT_EQ(bars, (std::vector<int>{499, 499, 499}));
}

/* A bar's position gives the nearest channel value: the middle 128, the
   last step above the bottom 1. */
TEST_F(ColourDialogs, AskRgbBarPositionsGiveTheNearestChannel) {
  struct Case {
    int value, blue;
  } cases[] = {{500, 128}, {998, 1}, {2, 254}, {1000, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.value);
    probe([&] {
      scrollDef *blue = widget<scrollDef>(grVScroll, 265, 40);
      blue->value = c.value;
      blue->callback(blue);
    });
    click(okX, okY);
    EXPECT_EQ(askRgb(0x808080) & 0xFF, c.blue);
    dialog++;
  }
}

TEST_F(ColourDialogs, AskRgbBarsReadBackTheChannelsTheyShow) {
  /* Each call of a bar's callback recomputes all three channels; a colour
     the bars show must come back unchanged, or the other channels would
     drift while one bar is dragged. */
  int changed = -1;
  probe([&] {
    changed = 0;
    scrollDef *blue = widget<scrollDef>(grVScroll, 265, 40);
    for (int ch = 0; ch < 256; ch++) {
      blue->value = 1000 - ch * 1000 / 255;
      blue->callback(blue);
      for (int k = 0; k < 3; k++) blue->callback(blue);
      changed += vBars() != std::vector<int>{499, 499, 1000 - ch * 1000 / 255};
    }
  });
  click(okX, okY);
  EXPECT_EQ(askRgb(0x808080), 0x808000 | 255);
  EXPECT_EQ(changed, 0);
}

TEST_F(ColourDialogs, AskRgbCancelRestoresAndCloseBoxKeepsTheEdit) {
  click(redPresetX, redPresetY);
  click(cancelX, okY);
  EXPECT_EQ(askRgb(0x123456), 0x123456);

  dialog++;
  click(55 + 15, 130 + 15); /* cyan */
  fakePostClose(dialog);
  EXPECT_EQ(askRgb(0x123456), 0x00FFFF);
}

TEST_F(ColourDialogs, EveryPresetSetsItsColour) {
  const struct {
    int x, y, color;
  } cases[] = {{15, 50, 0x000000},  {55, 50, 0xFFFFFF},  {15, 90, 0x8F8F8F},  {55, 90, 0xCCCCCC},  {15, 130, 0xFF0000},
               {55, 130, 0x00FFFF}, {15, 170, 0x0000FF}, {55, 170, 0xFFFF00}, {15, 210, 0x00FF00}, {55, 210, 0xFF00FF}};
  for (auto c : cases) {
    SCOPED_TRACE(c.color);
    click(c.x + 15, c.y + 15);
    click(okX, okY);
    EXPECT_EQ(askRgb(0x123456), c.color);
    while (fakeWaiting()) waitEvent(0);
    dialog++;
  }
}

/* Each dialog keeps one record: asked again while it is open, it answers
   the colour given at once and leaves the open one to its user. */
TEST_F(ColourDialogs, ADialogAskedAgainWhileOpenAnswersTheGivenColour) {
  const struct {
    const char *name;
    int (*open)(int);
    int okX, okY, given, nestedGiven;
  } cases[] = {{"askColor", askColor, okX, okY, 215, 10},
               {"askRgb", askRgb, okX, okY, 0x123456, 0x654321},
               {"colorSelectWinOpen", colorSelectWinOpen, 50, 200, 0x123456, 0x654321}};
  for (auto c : cases) {
    SCOPED_TRACE(c.name);
    int nested = -1;
    probe([&] { nested = c.open(c.nestedGiven); });
    click(c.okX, c.okY);
    EXPECT_EQ(c.open(c.given), c.given);
    EXPECT_EQ(nested, c.nestedGiven);
    EXPECT_FALSE(getWindow(dialog));
    while (fakeWaiting()) waitEvent(0);
    dialog++;
  }
}

/* ---- "Select a Color" ---- */

const int selOkX = 50, selOkY = 200, selCancelX = 140;

TEST_F(ColourDialogs, SelectOkReturnsTheGridColourCancelTheGivenOne) {
  std::string title;
  probe([&] { title = fakeWindow(dialog)->title; });
  click(150 + 12 * 7 + 3, 20 + 6 * 2 + 3); /* column 7, row 2: index 44 */
  click(selOkX, selOkY);
  EXPECT_EQ(colorSelectWinOpen(0x102030), colorToRgb(44));
  EXPECT_EQ(title, "Select a Color");
  EXPECT_EQ(fakeWindow(dialog)->width, 590);
  EXPECT_EQ(fakeWindow(dialog)->height, 220);

  dialog++;
  click(150 + 3, 20 + 3);
  click(selCancelX, selOkY);
  EXPECT_EQ(colorSelectWinOpen(0x102030), 0x102030);
  EXPECT_EQ(fakeImageCount(), 0);
}

/* The bars show each channel's share of 255 and the brightness the three
   channels' share of 765, truncated; a grid press redraws the four bars. */
TEST_F(ColourDialogs, SelectBarsShowTheChannelsShares) {
  std::vector<int> bars;
  std::vector<std::string> drawn;
  int probes = 0;
  probe([&] {
    if (probes++ == 0) {
      for (int y : {70, 100, 130, 160}) bars.push_back(widget<scrollDef>(grHScroll, 200, y)->value);
      fakeLog.clear();
    } else {
      drawn = fakeLog;
    }
  });
  click(150 + 3, 20 + 3);
  fakePostTimer([](void *) { probeFn()(); }, nullptr);
  click(selCancelX, selOkY);
  colorSelectWinOpen(0xFEFEFE);
  EXPECT_EQ(bars, (std::vector<int>{996, 996, 996, 996}));
  for (int y : {70, 100, 130, 160}) {
    std::string frame =
        "rect " + std::to_string(dialog) + ": 200 " + std::to_string(y) + " 470 " + std::to_string(y + 15);
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), frame), drawn.end()) << frame;
  }
  /* And the three fields with their new text. */
  for (int y : {70, 100, 130}) {
    std::string field = "rect " + std::to_string(dialog) + ": 480 " + std::to_string(y) + " ";
    EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(), [&](const std::string &l) { return l.rfind(field, 0) == 0; }))
        << field;
  }
}

/* Each bar sets its own channel, a typed field the three, and both make
   the colour the brightness bar starts from; a typed value below 0 is 0. */
TEST_F(ColourDialogs, SelectEachBarAndFieldSetsTheBrightnessBase) {
  std::vector<std::string> seen;
  int greenBar = -1;
  probe([&] {
    auto bar = [&](int y, int value) {
      scrollDef *b = widget<scrollDef>(grHScroll, 200, y);
      b->value = value;
      b->callback(b);
    };
    auto typed = [&](int y, const char *text) {
      inputDef *f = widget<inputDef>(grInput, 480, y);
      strcpy(f->text, text);
      f->changeCallback(f);
    };
    auto note = [&] {
      std::string rgb;
      for (int i = 0; i < 3; i++) rgb += std::string(i ? " " : "") + widget<inputDef>(grInput, 480, 70 + 30 * i)->text;
      seen.push_back(rgb);
    };
    bar(70, 996); /* red 253 */
    note();
    bar(160, 500); /* from 253, 0, 0 */
    note();
    bar(130, 500); /* blue 127 */
    note();
    typed(70, "200"); /* 200 with the other fields' 64 and 127 */
    bar(160, 500);
    note();
    typed(100, "-5");
    greenBar = widget<scrollDef>(grHScroll, 200, 100)->value;
  });
  click(selOkX, selOkY);
  EXPECT_EQ(colorSelectWinOpen(0), 195 << 16 | 0 << 8 | 124);
  EXPECT_EQ(seen, (std::vector<std::string>{"253 0 0", "253 64 64", "253 64 127", "195 62 124"}));
  EXPECT_EQ(greenBar, 0);
}

/* A press inside the grid and a drag to (x, y) from its corner pick the
   cell under the pointer: 12 pixels a column, 6 a row; a drag that left
   the grid takes the nearest cell on its edge. */
TEST_F(ColourDialogs, SelectGridDragPicksTheCellUnderThePointer) {
  const struct {
    int x, y, index;
  } cases[] = {{11, 5, 0},     {12, 5, 6},     {11, 6, 1},        {0, 11, 1},     {0, 12, 2},
               {431, 35, 215}, {-300, 500, 5}, {5000, 5000, 215}, {5000, -1, 210}};
  for (auto c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << ", " << c.y);
    press(150 + 50, 20 + 10);
    drag(150 + c.x, 20 + c.y);
    release(150 + c.x, 20 + c.y);
    click(selOkX, selOkY);
    EXPECT_EQ(colorSelectWinOpen(0x123456), colorToRgb((unsigned char)c.index));
    while (fakeWaiting()) waitEvent(0);
    dialog++;
  }
}

TEST_F(ColourDialogs, SelectBarsSetOneChannelAndTheFieldsFollow) {
  std::string fields[3];
  std::vector<int> bars;
  dragHBar(100, 64 * 1000 / 255, 1000); /* green to the right end */
  probe([&] {
    for (int i = 0; i < 3; i++) fields[i] = widget<inputDef>(grInput, 480, 70 + 30 * i)->text;
    for (int y : {70, 100, 130, 160}) bars.push_back(widget<scrollDef>(grHScroll, 200, y)->value);
  });
  click(selOkX, selOkY);
  EXPECT_EQ(colorSelectWinOpen(0x804020), 0x80FF20);
  EXPECT_EQ(fields[0], "128");
  EXPECT_EQ(fields[1], "255");
  EXPECT_EQ(fields[2], "32");
  EXPECT_EQ(bars, (std::vector<int>{128 * 1000 / 255, 1000, 32 * 1000 / 255, (128 + 255 + 32) * 1000 / 765}));
}

TEST_F(ColourDialogs, SelectTypedValuesAreClampedButTheTextStays) {
  std::string red;
  int redBar = -1;
  press(490, 80); /* the red field takes the focus */
  release(490, 80);
  key(grKeyEnd);
  for (int i = 0; i < 3; i++) key(8);
  for (const char *k = "300"; *k; k++) key(*k);
  probe([&] {
    red = widget<inputDef>(grInput, 480, 70)->text;
    redBar = widget<scrollDef>(grHScroll, 200, 70)->value;
  });
  click(selOkX, selOkY);
  EXPECT_EQ(colorSelectWinOpen(0x804020), 0xFF4020);
  EXPECT_EQ(red, "300");
  EXPECT_EQ(redBar, 1000);
}

TEST_F(ColourDialogs, SelectBrightnessWorksFromTheChosenColour) {
  /* From 128, 64, 32 (average 74): 0 is black, 1000 white, 500 (target
     127) 165, 119, 97; back and forth always starts from the same base. */
  std::vector<std::string> seen;
  probe([&] {
    scrollDef *bright = widget<scrollDef>(grHScroll, 200, 160);
    for (int v : {197, 996, 0, 1000, 500, 1000, 0, 500}) {
      bright->value = v;
      bright->callback(bright);
      std::string rgb;
      for (int i = 0; i < 3; i++) rgb += std::string(i ? " " : "") + widget<inputDef>(grInput, 480, 70 + 30 * i)->text;
      seen.push_back(rgb);
    }
  });
  click(selOkX, selOkY);
  EXPECT_EQ(colorSelectWinOpen(128 << 16 | 64 << 8 | 32), 165 << 16 | 119 << 8 | 97);
  EXPECT_EQ(seen, (std::vector<std::string>{"86 43 21", "253 252 252", "0 0 0", "255 255 255", "165 119 97",
                                            "255 255 255", "0 0 0", "165 119 97"}));
  /* From white every channel is the target; from an average of 254 each
     channel moves by its share of the rest up to 255. */
  const struct {
    int given, value, color;
  } fromLight[] = {{0xFFFFFF, 500, 0x7F7F7F}, {0xFFFFFF, 1000, 0xFFFFFF}, {0xFFFFFD, 997, 0xFFFFFD}};
  for (auto c : fromLight) {
    SCOPED_TRACE(c.value);
    while (fakeWaiting()) waitEvent(0);
    dialog++;
    probe([&] {
      scrollDef *bright = widget<scrollDef>(grHScroll, 200, 160);
      bright->value = c.value;
      bright->callback(bright);
    });
    click(selOkX, selOkY);
    EXPECT_EQ(colorSelectWinOpen(c.given), c.color);
  }

  /* Dragged to either end. */
  const struct { int x, color; } cases[] = {{0, 0x000000}, {1000, 0xFFFFFF}};
  for (auto c : cases) {
    SCOPED_TRACE(c.x);
    while (fakeWaiting()) waitEvent(0);
    dialog++;
    dragHBar(160, (128 + 64 + 32) * 1000 / 765, c.x);
    click(selOkX, selOkY);
    EXPECT_EQ(colorSelectWinOpen(128 << 16 | 64 << 8 | 32), c.color);
  }
}

}  // namespace
