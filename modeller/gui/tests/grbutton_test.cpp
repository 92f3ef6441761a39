/* Frames, buttons and the static widgets, driven through the dispatch over
   the port in memory; the drawing is read from the port's log. */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "buttonkinds.h"

namespace {

// Fixture for the widget tests. Handlers are reached either by calling them directly or by events
// sent through the dispatch, which finds a widget only once addObject has put it in the window.
// The first window opened after a port reset gets number 2, the number the expected log lines
// carry.
class Widgets : public ::testing::Test {
 protected:
  ScopedKinds kinds;
  grWindowDef window{};
  int id = 0;
  int calls = 0;
  // What countCall answers. Tests set it to something other than 1 to tell a callback's answer
  // from a widget's own.
  int result = 1;
  // Callbacks are plain function pointers without a fixture argument, so countCall reaches the
  // running test through this pointer, which SetUp must set first.
  static Widgets *current;

  void SetUp() override {
    fakePortReset();
    installButtonKinds(kinds);
    current = this;
  }
  void TearDown() override { freeGraphobj(); }

  // Clears the log after adding the window, so that index 0 of fakeLog is the first thing the
  // widget itself draws.
  void open(int width = 300, int height = 200) {
    id = addWindow(&window, 4, 4, "widgets", width, height);
    fakeLog.clear();
  }
  // Needs open() first, since id is 0 until then. The return value is what the dispatch hands back
  // from the widget.
  int event(int type, int x, int y, int key = 0) { return mainEvent(id, type, x, y, key); }

  static int countCall(grObjDef *) {
    current->calls++;
    return current->result;
  }
};
Widgets *Widgets::current = nullptr;

TEST(Frames, DrawTheirLinesInOrderAndColour) {
  struct Case {
    void (*frame)(int, int, int, int);
    std::vector<std::string> log;
  } cases[] = {
      {drawDownBox,
       {"color 0", "line 1: 39 20 11 20", "line 1: 10 21 10 59", "color 215", "line 1: 11 60 39 60",
        "line 1: 40 59 40 21"}},
      {drawUpBox,
       {"color 215", "line 1: 39 20 11 20", "line 1: 10 21 10 59", "color 0", "line 1: 11 60 39 60",
        "line 1: 40 59 40 21"}},
      {drawUpRoundedBox,
       {"color 215", "line 1: 38 20 11 20", "line 1: 10 21 10 58", "color 0", "line 1: 11 59 38 59",
        "line 1: 39 58 39 21", "color 129", "line 1: 12 60 39 60", "line 1: 40 22 40 59", "pixel 1: 39 59", "color 172",
        "line 1: 11 21 38 21", "line 1: 11 22 11 58"}},
      {drawDownRoundedBox,
       {"color 0", "line 1: 38 20 11 20", "line 1: 10 21 10 58", "color 215", "line 1: 11 59 38 59",
        "line 1: 39 58 39 21", "color 129", "line 1: 11 21 38 21", "line 1: 11 22 11 58", "color 172",
        "line 1: 12 60 39 60", "line 1: 40 22 40 59", "pixel 1: 39 59"}},
      {drawRoundedBox,
       {"color 129", "line 1: 39 20 11 20", "line 1: 10 21 10 59", "line 1: 12 59 38 59", "line 1: 39 58 39 22",
        "color 215", "line 1: 11 60 39 60", "line 1: 40 59 40 21", "line 1: 38 21 12 21", "line 1: 11 22 11 58"}},
  };
  for (auto &c : cases) {
    fakePortReset();
    // Arguments are x, y, width and height, so the box spans 10 .. 40 by 20 .. 60. The sunken and
    // raised forms differ in which sides get 0 and which get 215. No window is open, and the lines
    // go to window 1.
    c.frame(10, 20, 30, 40);
    EXPECT_EQ(fakeLog, c.log);
  }
}

// "Ok" is 14 wide and 14 high in the port's font. Alone in a button 100 wide it starts at 20 +
// (100 - 14) / 2 = 63, with its baseline at 10 + (30 - 14) / 2 + 14 = 32. When stacked, the
// baseline is the image's top plus both heights: 13 + 12 + 14 = 39, or 40 with the taller image.
TEST_F(Widgets, ButtonPlacesTextAndImageByTheRoomItHas) {
  // One buffer serves both rasters, so it is sized for the taller one.
  static int pixels[16 * 13];
  rasterDef icon = {16, 12, pixels}, tall = {16, 13, pixels};
  struct Case {
    const char *text;
    rasterDef *image;
    int width;
    std::vector<std::string> expected; /* text and image drawings */
  } cases[] = {
      {"Ok", nullptr, 100, {"string 2: 63 32 Ok"}},
      {nullptr, &icon, 100, {"image 2: 62 19 16 12"}},
      /* Side by side while iw + tw + 3 < w (33 < 34)... */
      {"Ok", &icon, 34, {"image 2: 23 20 16 12", "string 2: 39 32 Ok"}},
      /* ...the image above the text from 33 on. */
      {"Ok", &icon, 33, {"image 2: 29 13 16 12", "string 2: 29 39 Ok"}},
      /* Halves of odd sums, truncated. */
      {"Ok", &icon, 35, {"image 2: 23 20 16 12", "string 2: 40 32 Ok"}},
      {"Ok", &tall, 33, {"image 2: 29 13 16 13", "string 2: 29 40 Ok"}},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.width);
    buttonDef b = makeWidget<buttonDef>(grButton, &window, 20, 10, c.width, 30);
    b.text = c.text;
    b.image = c.image;
    b.callback = emptyCallback;
    // The reset makes the window number start again at 2 for each case; without it the fixed
    // numbers in the expected lines would not match.
    fakePortReset();
    open();
    buttonDraw(&b);
    std::vector<std::string> drawn = logged("string");
    // Puts the image ahead of the text whichever was drawn first, so the comparison covers their
    // places and not their order.
    for (auto &l : logged("image")) drawn.insert(drawn.begin(), l);
    EXPECT_EQ(drawn, c.expected);
    EXPECT_EQ(fakeLog[0], "color 172");
    // The background comes before text and image, which it would otherwise cover. The log gives
    // two corners, not a size: width 34 ends at x 54.
    EXPECT_EQ(fakeLog[1], "rect 2: 20 10 " + std::to_string(20 + c.width) + " 40");
    EXPECT_EQ(fakeImageCount(), 0);
    // The same window structure is added again in the next case, so its widgets and the library's
    // state are dropped first.
    cleanWindow(&window);
    freeGraphobj();
  }
}

TEST_F(Widgets, ButtonCallsBackOnlyWhenReleasedInside) {
  buttonDef b = makeWidget<buttonDef>(grButton, &window, 20, 10, 100, 30);
  b.text = "Go";
  b.callback = countCall;
  addObject(&window, &b);
  open();
  // Top line of a rounded frame at 20, 10 and 100 wide, from x + w - 2 = 118 back to x + 1 = 21.
  // Its colour tells sunken (0) from raised (215).
  const std::string topEdge = "line 2: 118 10 21 10";

  EXPECT_EQ(event(grEvButtonDown, 50, 20), 1);
  EXPECT_EQ(b.pressed, 1);
  EXPECT_EQ(lastColorOf(topEdge), "0"); /* sunken */
  event(grEvDrag, 5, 5);
  // Drops the lines of the press, so the colour found below must come from the redraw at the
  // release.
  fakeLog.clear();
  EXPECT_EQ(event(grEvButtonUp, 5, 5), 1);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(b.pressed, 0);
  EXPECT_EQ(lastColorOf(topEdge), "215"); /* raised again */

  // From here the callback answers 0, so a 1 further down can only be the button's own answer.
  result = 0;
  event(grEvButtonDown, 50, 20);
  // The last point inside: the button spans 20 .. 120 by 10 .. 40, and its border lines do not
  // count.
  EXPECT_EQ(event(grEvButtonUp, 119, 39), 0); /* the callback's result */
  EXPECT_EQ(calls, 1);
  /* The border is outside, on every side. */
  struct Release {
    int x, y;
    bool inside;
  } releases[] = {{120, 39, false}, {20, 20, false}, {21, 20, true}, {50, 10, false},
                  {50, 11, true},   {50, 40, false}, {50, 39, true}};
  // Every press is at the same point inside, so the release point alone decides whether the
  // callback runs.
  for (auto r : releases) {
    calls = 0;
    event(grEvButtonDown, 50, 20);
    event(grEvButtonUp, r.x, r.y);
    EXPECT_EQ(calls, r.inside ? 1 : 0) << r.x << ", " << r.y;
  }
  calls = 1;
  /* A release with no press does nothing; with no callback a release
     inside answers 1. */
  EXPECT_EQ(event(grEvButtonUp, 50, 20), 1);
  EXPECT_EQ(calls, 1);
  b.callback = nullptr;
  event(grEvButtonDown, 50, 20);
  EXPECT_EQ(event(grEvButtonUp, 50, 20), 1);
}

TEST_F(Widgets, StateButtonTogglesOnEveryPressAndIgnoresReleases) {
  buttonDef b = makeWidget<buttonDef>(grStateButton, &window, 20, 10, 100, 30);
  b.callback = countCall;
  addObject(&window, &b);
  open();
  // 5 on the press is the callback's answer; the 1 on the release is the button's own.
  result = 5;
  fakeLog.clear();
  EXPECT_EQ(event(grEvButtonDown, 50, 20), 5);
  EXPECT_EQ(b.pressed, 1);
  EXPECT_EQ(lastColorOf("line 2: 118 10 21 10"), "0"); /* drawn sunken at once */
  EXPECT_EQ(event(grEvButtonUp, 50, 20), 1);
  EXPECT_EQ(b.pressed, 1);
  EXPECT_EQ(calls, 1);
  event(grEvButtonDown, 50, 20);
  EXPECT_EQ(b.pressed, 0);
  EXPECT_EQ(calls, 2);
  /* A press handed to it outside its rectangle toggles it and calls
     nothing. */
  EXPECT_EQ(stateButtonEvent(grEvButtonDown, 20, 10, 0, &b), 1);
  // The direct call toggled it from 0 to 1 although 20, 10 is the corner on the border.
  EXPECT_EQ(b.pressed, 1);
  EXPECT_EQ(calls, 2);
}

TEST_F(Widgets, LabelsArePlainOrEngravedAndRedrawClearsTheirText) {
  promptDef p = makeWidget<promptDef>(grPrompt, &window, 10, 20, 0, 0);
  p.text = "Hi";
  open();
  promptDraw(&p);
  EXPECT_EQ(fakeLog, (std::vector<std::string>{"color 0", "string 2: 10 34 Hi"}));

  // Engraved text is a light copy one pixel right and down, then the dark text over it; the other
  // order would let the light copy cut into the dark one. The cleared rectangle ends at 10 + 14 +
  // 1 = 25 and 20 + 14 + 1 = 35 to take in the shifted copy.
  p.style = 1;
  fakeLog.clear();
  promptRedraw(&p);
  EXPECT_EQ(fakeLog, (std::vector<std::string>{"color 172", "rect 2: 10 20 25 35", "color 215", "string 2: 11 35 Hi",
                                               "color 129", "string 2: 10 34 Hi"}));
}

// Characters are 7 wide and the widget is 50, so an eighth character starts at 49 and still fits
// while a ninth, at 56, does not. In "hello world" the ninth is the r, and the line goes back to
// the blank after "hello".
TEST_F(Widgets, WrappedTextCountsTheLinesItDraws) {
  struct Case {
    const char *text;
    std::vector<std::string> lines;
  } cases[] = {
      {nullptr, {}},
      {"", {""}},
      {"abc", {"abc"}},
      {"a\nb", {"a", "b"}},
      /* Broken at the last blank, which is not drawn. */
      {"hello world", {"hello", "world"}},
      {"one two three four", {"one two", "three", "four"}},
      /* Without a blank, broken before the character that overflows:
         nothing is lost. */
      {"abcdefghijkl", {"abcdefgh", "ijkl"}},
      {"ab\n\ncd", {"ab", "", "cd"}},
      /* Multi-byte characters are one character wide each: a long word of
         three-byte signs breaks between signs, never inside one, and a
         blank is found by characters, not bytes. */
      {"\u20ac\u20ac\u20ac\u20ac\u20ac\u20ac\u20ac\u20ac\u20ac\u20ac",
       {"\u20ac\u20ac\u20ac\u20ac\u20ac\u20ac\u20ac\u20ac", "\u20ac\u20ac"}},
      {"d\u00e9j\u00e0 vu encore", {"d\u00e9j\u00e0 vu", "encore"}},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(null)");
    textDef t = makeWidget<textDef>(grText, &window, 10, 20, 50, 0);
    t.text = c.text;
    fakePortReset();
    open();
    // The count and the drawing have to break the text alike, so both are checked against the same
    // list.
    EXPECT_EQ(textNbLines(&t), (int)c.lines.size());
    textDraw(&t);
    std::vector<std::string> expected;
    for (size_t i = 0; i < c.lines.size(); i++)
      expected.push_back("string 2: 10 " + std::to_string(20 + 17 * (i + 1)) + " " + c.lines[i]);
    EXPECT_EQ(logged("string"), expected);
    // Null text draws nothing, not even a colour change, and counts no lines. Empty text counts as
    // one line and logs an empty string.
    if (c.text) {
      EXPECT_EQ(fakeLog[0], "color 5");
    } else {
      EXPECT_TRUE(fakeLog.empty());
    }
    freeGraphobj();
  }

  /* A line fills while its width so far is within the widget's: at 49
     pixels the eighth character still starts on the first line; below
     one character of room each character takes a line. */
  struct Narrow {
    int width;
    const char *text;
    std::vector<std::string> lines;
  } narrow[] = {
      {49, "abcdefghijkl", {"abcdefgh", "ijkl"}}, {48, "abcdefghijkl", {"abcdefg", "hijkl"}}, {-1, "ab", {"a", "b"}}};
  open();
  // At 48 the seven characters already drawn take 49, so the eighth moves down. At -1 even an
  // empty line is too wide, yet a line still takes one character, so the layout moves on.
  for (auto &c : narrow) {
    textDef t = makeWidget<textDef>(grText, &window, 10, 20, c.width, 0);
    t.text = c.text;
    fakeLog.clear();
    textDraw(&t);
    std::vector<std::string> drawn = logged("string");
    // Gives the list the expected length, so that a missing line compares as an empty string
    // instead of being read past the end.
    drawn.resize(c.lines.size());
    for (size_t i = 0; i < c.lines.size(); i++)
      EXPECT_EQ(drawn[i],
                "string " + std::to_string(id) + ": 10 " + std::to_string(20 + 17 * (i + 1)) + " " + c.lines[i])
          << c.width;
  }
}

TEST_F(Widgets, GroupTitleSitsOnTheTopEdge) {
  groupDef g = makeWidget<groupDef>(grGroup, &window, 10, 30, 100, 50);
  g.title = "Grp";
  open();
  groupDraw(&g);
  // The title is 21 wide from x 19, and the cleared strip leaves 3 on either side: 16 .. 43. It
  // reaches 7 above and below the edge at y 30. The strip must follow the groove, to interrupt it,
  // and precede the text.
  std::vector<std::string> tail(fakeLog.end() - 4, fakeLog.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"color 172", "rect 2: 16 23 43 37", "color 5", "string 2: 19 37 Grp"}));
  EXPECT_EQ(fakeLog[0], "color 129"); /* the groove comes first */
}

TEST_F(Widgets, ImagesDrawTheirRasterAndCallBackOnPress) {
  static int pixels[5 * 4];
  rasterDef raster = {5, 4, pixels};
  imageDef im = makeWidget<imageDef>(grImage, &window, 30, 40, 50, 50);
  addObject(&window, &im);
  open();
  imageDraw(&im);
  EXPECT_TRUE(fakeLog.empty());
  // Without a raster or a callback the image draws nothing, but still answers the press with 1.
  EXPECT_EQ(event(grEvButtonDown, 50, 60), 1);

  im.raster = &raster;
  im.callback = countCall;
  result = 7;
  imageDraw(&im);
  // Drawn at the raster's own 5 x 4, not stretched to the widget's 50 x 50.
  EXPECT_EQ(logged("image"), std::vector<std::string>{"image 2: 30 40 5 4"});
  EXPECT_EQ(fakeImageCount(), 0);
  EXPECT_EQ(event(grEvButtonDown, 50, 60), 7);
  EXPECT_EQ(calls, 1);

  /* The callback may draw: the image's window is selected for it. */
  grWindowDef other{};
  addWindow(&other, 4, 4, "other", 100, 100);
  setDrawWindow(other.id);
  // putRectangle takes no window and draws in the selected one, so the 2 in the log shows that the
  // image's window was selected before the call.
  im.callback = [](grObjDef *) { return putRectangle(1, 1, 2, 2), 1; };
  fakeLog.clear();
  event(grEvButtonDown, 50, 60);
  EXPECT_TRUE(wasLogged("rect 2: 1 1 2 2"));
}

TEST_F(Widgets, GraphicsFillTheirRectangle) {
  struct Case {
    int shape;
    std::string drawn;
  } cases[] = {{grShapeLine, "line 2: 10 20 50 50"},
               {grShapeRectangle, "rect 2: 10 20 50 50"},
               /* The ellipse's radii are half the widget's size. */
               {grShapeEllipse, "ellipse 2: 30 35 20 15"},
               {3, ""}};
  open();
  for (auto &c : cases) {
    graphicDef g = makeWidget<graphicDef>(grGraphic, &window, 10, 20, 40, 30);
    g.shape = c.shape;
    g.color = 180;
    fakeLog.clear();
    graphicDraw(&g);
    std::vector<std::string> expected = {"color 180"};
    // Shape 3 matches none of the kinds: the colour is set and nothing is drawn.
    if (!c.drawn.empty()) expected.push_back(c.drawn);
    EXPECT_EQ(fakeLog, expected);
  }
}

TEST_F(Widgets, DrawingInsideHoldersIsClippedToEachOfThem) {
  grUserDef outer = makeWidget<grUserDef>(grUser, &window, 0, 0, 200, 150);
  grUserDef inner = makeWidget<grUserDef>(grUser, &window, 5, 6, 100, 80);
  inner.parent = &outer;
  promptDef p = makeWidget<promptDef>(grPrompt, &window, 10, 20, 0, 0);
  p.text = "x";
  p.parent = &inner;
  open();
  promptDraw(&p);
  // The chain is walked from the nearest holder outwards, and clipping is turned off once for each
  // holder.
  EXPECT_EQ(logged("pclip"), (std::vector<std::string>{"pclip 2: 5 6 105 86", "pclip 2: 0 0 200 150",
                                                       "pclip 2: 0 0 0 0", "pclip 2: 0 0 0 0"}));
  EXPECT_EQ(fakeLog.back(), "pclip 2: 0 0 0 0");
}

/* Each kind turns its holder's clipping off again after drawing, and
   draws in its own window whichever was drawn in last. */
TEST_F(Widgets, StaticWidgetsDrawInTheirWindowAndLeaveNoClipping) {
  grUserDef holder = makeWidget<grUserDef>(grUser, &window, 0, 0, 200, 150);
  rasterDef icon = {2, 2, NULL};
  promptDef p = makeWidget<promptDef>(grPrompt, &window, 10, 20, 0, 0);
  p.text = "x";
  groupDef g = makeWidget<groupDef>(grGroup, &window, 10, 30, 100, 50);
  g.title = "G";
  imageDef im = makeWidget<imageDef>(grImage, &window, 30, 40, 2, 2);
  im.raster = &icon;
  graphicDef gr = makeWidget<graphicDef>(grGraphic, &window, 10, 20, 40, 30);
  gr.shape = grShapeRectangle;
  struct Kind {
    const char *name;
    grObjDef *widget;
    void (*draw)(grObjDef *);
  } kinds[] = {
      {"prompt", &p, promptRedraw}, {"group", &g, groupDraw}, {"image", &im, imageDraw}, {"graphic", &gr, graphicDraw}};
  open();
  grWindowDef other{};
  addWindow(&other, 4, 4, "other", 100, 100);
  for (auto k : kinds) {
    k.widget->parent = &holder;
    // Selecting the other window before each drawing makes a widget that fails to select its own
    // show up as entries for window 3.
    setDrawWindow(other.id);
    fakeLog.clear();
    k.draw(k.widget);
    auto clips = logged("pclip");
    // All zeros means off. With one holder, each clipping turned on needs one turned off, so these
    // make up half of the entries.
    long off = std::count(clips.begin(), clips.end(), "pclip 2: 0 0 0 0");
    EXPECT_EQ(off * 2, (long)clips.size()) << k.name;
    EXPECT_EQ(logged("pclip 3").size() + logged("line 3").size() + logged("rect 3").size(), 0u) << k.name;
  }
  /* No raster: nothing drawn. */
  fakeLog.clear();
  grPutRaster(NULL, 1, 1);
  EXPECT_TRUE(fakeLog.empty());
}

TEST_F(Widgets, AWidgetWithoutAnOwnerDrawsNothing) {
  buttonDef b = makeWidget<buttonDef>(grButton, nullptr, 0, 0, 10, 10);
  // With no window to draw in, the button returns without logging even a colour.
  buttonDraw(&b);
  EXPECT_TRUE(fakeLog.empty());
}

}  // namespace
