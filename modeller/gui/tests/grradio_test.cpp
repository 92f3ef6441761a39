/* Radios and options, driven through the dispatch over the port in memory. */
#include "gricons.h"
#include "listkinds.h"

namespace {

class Radio : public ListWidgets {
 protected:
  radioDef radio{};

  void add(int x, int y, int w, int h, const char *text) {
    radio = makeWidget<radioDef>(grRadio, &window, x, y, w, h);
    radio.text = text;
    radio.callback = countCall;
    addObject(&window, &radio);
  }
};

TEST_F(Radio, ReleaseTogglesAndCallsBackUnlessReadOnly) {
  open();
  add(10, 20, 100, 20, "Wire");
  EXPECT_EQ(event(grEvButtonDown, 15, 30), 1);
  EXPECT_EQ(calls, 0); /* nothing on the press */
  EXPECT_EQ(event(grEvButtonUp, 15, 30), 1);
  EXPECT_EQ(radio.checked, 1);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(calledWith, &radio);
  EXPECT_EQ(fakeRasters.back(), &i_radio_on);
  click(15, 30);
  EXPECT_EQ(radio.checked, 0);
  EXPECT_EQ(fakeRasters.back(), &i_radio_off);

  /* The callback's 0 ends the running loop. */
  result = 0;
  EXPECT_EQ(click(15, 30), 0);

  radio.readOnly = 1;
  calls = 0;
  fakeLog.clear();
  EXPECT_EQ(click(15, 30), 1);
  EXPECT_EQ(radio.checked, 1);
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(logged("image").empty());
}

TEST_F(Radio, MarkAndTextPositions) {
  open();
  add(10, 20, 100, 30, "Wire");
  radioDraw(&radio);
  /* th = 14: baseline y + 14 + (30 - 14) / 2; the mark centred vertically. */
  EXPECT_TRUE(drawn("rect", {10, 20, 110, 50}));
  EXPECT_TRUE(wasLogged(at("string", {10 + 16 + 3, 20 + 14 + 8}) + " Wire"));
  EXPECT_TRUE(drawn("image", {10, 27, 16, 16}));
  EXPECT_EQ(fakeRasters.back(), &i_radio_off);

  /* No text: only the background and the mark. */
  fakeLog.clear();
  radio.text = "";
  radioDraw(&radio);
  EXPECT_TRUE(logged("string").empty());
}

class Option : public ListWidgets {
 protected:
  optionDef option{};

  void add(int x, int y, int w, int h, const char *title, int n) {
    static const char *names[] = {"Flat", "Gouraud", "Phong", "Metal"};
    option = makeWidget<optionDef>(grOption, &window, x, y, w, h);
    option.title = title;
    option.nbChoices = n;
    for (int c = 0; c < n && c < OPTION_MAX_CHOICES; c++) option.choices[c] = names[c % 4];
    option.callback = countCall;
    addObject(&window, &option);
  }
};

TEST_F(Option, TitledRowsOfTwentyStartFifteenBelowTheTop) {
  open();
  add(10, 20, 120, 75, "Shading", 3);
  optionDraw(&option);
  /* The group frame's title, then each choice as a radio 20 pixels high at
     x + 5, y + 15 + c x 20, its mark 2 pixels lower. */
  std::vector<std::string> texts = {"Shading", "Flat", "Gouraud", "Phong"};
  EXPECT_EQ(strings(), texts);
  for (int c = 0; c < 3; c++) {
    SCOPED_TRACE(c);
    EXPECT_TRUE(drawn("rect", {15, 35 + c * 20, 125, 55 + c * 20}));
    EXPECT_TRUE(drawn("image", {15, 37 + c * 20, 16, 16}));
  }
  std::vector<const rasterDef *> marks = {&i_radio_on, &i_radio_off, &i_radio_off};
  EXPECT_EQ(fakeRasters, marks);

  /* The clickable part is a square of the row height at the left end:
     x + 5 < px < x + 25; 30 pixels right of x + 5 is outside it. */
  EXPECT_EQ(click(15 + 30, 60), 1);
  EXPECT_EQ(option.selected, 0);
  EXPECT_EQ(calls, 0);
  click(15, 60); /* on the left border of the square */
  EXPECT_EQ(option.selected, 0);
  click(16, 60);
  EXPECT_EQ(option.selected, 1);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(calledWith, &option);
  click(34, 76); /* the third row: 75 < py < 95 */
  EXPECT_EQ(option.selected, 2);
  EXPECT_EQ(calls, 2);
  /* The selected choice again: nothing. */
  EXPECT_EQ(click(20, 80), 1);
  EXPECT_EQ(calls, 2);
  /* Only the release counts. */
  event(grEvButtonDown, 20, 40);
  EXPECT_EQ(option.selected, 2);
  event(grEvButtonUp, 20, 40);
  EXPECT_EQ(option.selected, 0);
}

/* Each choice's square takes the releases strictly inside it: row 1 of
   the titled option above is 15 < x < 35, 55 < y < 75. */
TEST_F(Option, ASquareTakesReleasesStrictlyInsideIt) {
  open();
  add(10, 20, 120, 75, "Shading", 3);
  struct Case {
    int x, y, selected;
  } cases[] = {{34, 60, 1}, {35, 60, 0}, {20, 55, 0}, {20, 56, 1}, {20, 74, 1}, {20, 75, 0}};
  for (auto c : cases) {
    option.selected = 0;
    click(c.x, c.y);
    EXPECT_EQ(option.selected, c.selected) << c.x << ", " << c.y;
  }
}

TEST_F(Option, UntitledRowsFillTheHeight) {
  open();
  add(10, 20, 120, 60, NULL, 3);
  option.callback = NULL; /* may be null */
  optionDraw(&option);
  EXPECT_EQ(strings(), (std::vector<std::string>{"Flat", "Gouraud", "Phong"}));
  EXPECT_TRUE(drawn("rect", {10, 60, 130, 80}));
  EXPECT_EQ(click(12, 61), 1);
  EXPECT_EQ(option.selected, 2);
}

TEST_F(Option, ChoiceCountsOutsideOneToSixtyFourStayInTheTable) {
  open();
  add(10, 20, 120, 180, NULL, 0);
  optionDraw(&option); /* no rows, no division by zero */
  EXPECT_EQ(click(12, 30), 1);
  EXPECT_EQ(calls, 0);
  option.nbChoices = -1; /* as none */
  fakeLog.clear();
  optionDraw(&option);
  EXPECT_TRUE(logged("image").empty());

  /* A release below the last row (as a holder passes its pressed child)
     chooses nothing. */
  cleanWindow(&window);
  add(10, 20, 120, 75, "Shading", 3);
  EXPECT_EQ(optionEvent(grEvButtonUp, 20, 100, 0, &option), 1);
  EXPECT_EQ(option.selected, 0);
  EXPECT_EQ(calls, 0);

  cleanWindow(&window);
  add(0, 0, 120, 640, NULL, 64);
  option.nbChoices = 1000;
  fakeLog.clear();
  optionDraw(&option);
  EXPECT_EQ(strings().size(), 64u); /* rows of 10 */
  click(3, 635);
  EXPECT_EQ(option.selected, 63);
}

}  // namespace
