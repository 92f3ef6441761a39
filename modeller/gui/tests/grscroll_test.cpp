/* Scrollbars and sliders, driven through the dispatch over the port in
   memory; positions are read from the port's log. */
#include <math.h>

#include "listkinds.h"

namespace {

class Scroll : public ListWidgets {
 protected:
  scrollDef bar{};

  void add(int type, int x, int y, int w, int h, int value) {
    bar = makeWidget<scrollDef>(type, &window, x, y, w, h);
    bar.value = value;
    bar.callback = countCall;
    addObject(&window, &bar);
  }
};

TEST_F(Scroll, VerticalThumbFollowsTheValueAndIsClampedWhenDrawn) {
  open();
  struct Case {
    int value, height, top, stored;
  } cases[] = {{500, 117, 51, 500},    {0, 117, 1, 0},         {1000, 117, 101, 1000}, {999, 117, 100, 999},
               {1001, 117, 101, 1000}, {1500, 117, 101, 1000}, {-5, 117, 1, 0},        {500, 10, -3 + 1, 500}};
  for (auto c : cases) {
    SCOPED_TRACE(c.value);
    cleanWindow(&window);
    add(grVScroll, 10, 20, 15, c.height, c.value);
    fakeLog.clear();
    vScrollDraw(&bar);
    int ty = 20 + c.top;
    EXPECT_EQ(bar.value, c.stored);
    EXPECT_EQ(colorOf(at("rect", {11, ty, 24, ty + 15})), "172");
    /* The raised frame, then the first grip line (mid grey, inset 4, row 3). */
    EXPECT_TRUE(drawn("line", {11, ty + 1, 11, ty + 14}));
    EXPECT_EQ(colorOf(at("line", {14, ty + 3, 21, ty + 3})), "129");
    EXPECT_EQ(colorOf(at("line", {14, ty + 2, 21, ty + 2})), "215");
  }
}

TEST_F(Scroll, TroughGrooveAndGripLinesInOrder) {
  open();
  add(grHScroll, 10, 20, 117, 15, 500);
  hScrollDraw(&bar);
  int tx = 10 + 50;
  std::vector<std::string> expected = {
      "color 129", at("rect", {10, 20, 127, 35}),
      /* the sunken frame */
      "color 0", at("line", {126, 20, 11, 20}), at("line", {10, 21, 10, 34}), "color 215",
      at("line", {11, 35, 126, 35}), at("line", {127, 34, 127, 21}),
      /* the groove */
      "color 0", at("line", {13, 27, 124, 27}),
      /* the thumb */
      "color 172", at("rect", {tx + 1, 21, tx + 16, 34}), "color 215", at("line", {tx + 15, 21, tx + 2, 21}),
      at("line", {tx + 1, 22, tx + 1, 33}), "color 0", at("line", {tx + 2, 34, tx + 15, 34}),
      at("line", {tx + 16, 33, tx + 16, 22}),
      /* grips: (colour, column, inset) */
      "color 129", at("line", {tx + 4, 24, tx + 4, 31}), "color 215", at("line", {tx + 3, 24, tx + 3, 31}), "color 129",
      at("line", {tx + 7, 25, tx + 7, 30}), "color 215", at("line", {tx + 6, 25, tx + 6, 30}), "color 129",
      at("line", {tx + 14, 24, tx + 14, 31}), "color 215", at("line", {tx + 13, 24, tx + 13, 31}), "color 129",
      at("line", {tx + 11, 25, tx + 11, 30}), "color 215", at("line", {tx + 10, 25, tx + 10, 30})};
  EXPECT_EQ(fakeLog, expected);

  /* At 999 the thumb stands one pixel short of the end. */
  bar.value = 999;
  fakeLog.clear();
  hScrollDraw(&bar);
  EXPECT_TRUE(drawn("rect", {10 + 99 + 1, 21, 10 + 99 + 16, 34}));
}

TEST_F(Scroll, ReleasePagesByATenthAndAlwaysCallsBack) {
  open();
  /* Thumb of a bar at y 20, height 117: rows 71 .. 86 at value 500, 26 .. 41
     at 50, 116 .. 131 at 950. */
  struct Case {
    int value, py, after;
  } cases[] = {{500, 30, 400}, {500, 120, 600}, {500, 75, 500}, {500, 70, 400},  {500, 71, 500},
               {500, 86, 500}, {500, 87, 600},  {50, 25, 0},    {950, 135, 1000}};
  for (auto c : cases) {
    SCOPED_TRACE(c.py);
    cleanWindow(&window);
    add(grVScroll, 10, 20, 15, 117, c.value);
    calls = 0;
    event(grEvButtonDown, 17, c.py);
    EXPECT_EQ(event(grEvButtonUp, 17, c.py), 1);
    EXPECT_EQ(bar.value, c.after);
    EXPECT_EQ(calls, 1);
  }
  /* The callback's result ends the loop when it is 0. */
  result = 0;
  EXPECT_EQ(click(17, 30), 0);
}

TEST_F(Scroll, DragMovesOnlyAThumbThatWasPressed) {
  open();
  add(grVScroll, 10, 20, 15, 117, 500);
  /* Grabbed 8 pixels below its top (71): the value keeps it under the pointer. */
  event(grEvButtonDown, 17, 79);
  EXPECT_EQ(event(grEvDrag, 17, 20 + 8 + 25), 1);
  EXPECT_EQ(bar.value, 250);
  EXPECT_EQ(calls, 1);
  event(grEvDrag, 17, 500);
  EXPECT_EQ(bar.value, 1000);
  event(grEvDrag, 17, 0);
  EXPECT_EQ(bar.value, 0);
  event(grEvButtonUp, 17, 0);

  /* A press beside the thumb does not let the drag move it. */
  bar.value = 500;
  calls = 0;
  event(grEvButtonDown, 17, 30);
  event(grEvDrag, 17, 120);
  EXPECT_EQ(bar.value, 500);
  EXPECT_EQ(calls, 0);
  event(grEvButtonUp, 17, 30);

  /* The thumb holds presses on its rows 71 .. 86, its edges included. */
  struct Press {
    int py;
    bool held;
  } presses[] = {{70, false}, {71, true}, {86, true}, {87, false}};
  for (auto p : presses) {
    bar.value = 500;
    event(grEvButtonDown, 17, p.py);
    fakeLog.clear();
    EXPECT_EQ(event(grEvDrag, 17, 20 + 8 + 25), 1) << p.py;
    EXPECT_EQ(bar.value, p.held ? 250 : 500) << p.py;
    EXPECT_EQ(logged("rect").empty(), !p.held) << "redrawn when moved, " << p.py;
    event(grEvButtonUp, 17, 71);
  }

  /* The value is (py - y - 8) x 1000 / (h - 17), truncated. */
  cleanWindow(&window);
  add(grVScroll, 10, 20, 15, 317, 0);
  event(grEvButtonDown, 17, 29);
  event(grEvDrag, 17, 20 + 8 + 299);
  EXPECT_EQ(bar.value, 996);
  event(grEvButtonUp, 17, 327);

  /* The horizontal bar: thumb columns tx + 1 .. tx + 16. */
  cleanWindow(&window);
  add(grHScroll, 20, 10, 117, 15, 0);
  event(grEvButtonDown, 21, 17);
  event(grEvDrag, 20 + 8 + 50, 17);
  EXPECT_EQ(bar.value, 500);
}

TEST_F(Scroll, DisabledBarShowsOnlyItsTroughAndIgnoresEvents) {
  open();
  add(grVScroll, 10, 20, 15, 117, 500);
  event(grEvButtonDown, 17, 79); /* a thumb is held ... */
  bar.disabled = 1;              /* ... when the bar is disabled */
  EXPECT_EQ(event(grEvDrag, 17, 120), 1);
  event(grEvButtonUp, 17, 120);
  EXPECT_EQ(click(17, 30), 1);
  EXPECT_EQ(bar.value, 500);
  EXPECT_EQ(calls, 0);
  fakeLog.clear();
  vScrollDraw(&bar);
  EXPECT_EQ(logged("rect").size(), 1u); /* the trough, no thumb */
  EXPECT_EQ(logged("line").size(), 5u); /* its frame and the groove */
}

TEST_F(Scroll, ABarNoLongerThanItsThumbDoesNotMove) {
  open();
  add(grVScroll, 10, 20, 15, 17, 300);
  event(grEvButtonDown, 17, 25);
  event(grEvDrag, 17, 30);
  EXPECT_EQ(bar.value, 300);
}

TEST_F(Scroll, ScrollEventPicksByKindAndAnswersOne) {
  open();
  add(grVScroll, 10, 20, 15, 117, 500);
  result = 0;
  EXPECT_EQ(scrollEvent(grEvButtonUp, 17, 30, 0, &bar), 1);
  EXPECT_EQ(bar.value, 400);
  bar.type = grHScroll;
  EXPECT_EQ(scrollEvent(grEvButtonUp, 0, 30, 0, &bar), 1); /* left of the thumb */
  EXPECT_EQ(bar.value, 300);
  bar.type = grButton;
  fakeLog.clear();
  scrollDraw(&bar);
  EXPECT_EQ(scrollEvent(grEvButtonUp, 0, 30, 0, &bar), 1);
  EXPECT_TRUE(fakeLog.empty());
  EXPECT_EQ(bar.value, 300);
}

class Slider : public ListWidgets {
 protected:
  sliderDef slider{};

  /* x 10, y 20, height 30: inner start sx 13, axis row 46. */
  void add(int width, float min, float max, float step, float value) {
    slider = makeWidget<sliderDef>(grSlider, &window, 10, 20, width, 30);
    slider.min = min;
    slider.max = max;
    slider.step = step;
    slider.value = value;
    slider.callback = countCall;
    addObject(&window, &slider);
  }
};

TEST_F(Slider, DragLandsOnTheStepBelowThePointer) {
  open();
  add(206, 0, 10, 2, 0); /* 200 pixels inner width: 20 per unit */
  /* The thumb is centred at sx = 13; press it at its middle. */
  event(grEvButtonDown, 13, 47);
  struct Case {
    int px;
    float value;
  } cases[] = {{13 + 118, 4}, {13 + 200 + 30, 10}, {13 + 40, 2}, {0, 0}, {13 + 199, 8}};
  for (auto c : cases) {
    SCOPED_TRACE(c.px);
    calls = 0;
    event(grEvDrag, c.px, 47);
    EXPECT_FLOAT_EQ(slider.value, c.value);
    EXPECT_EQ(calls, 1);
  }
  event(grEvButtonUp, 0, 47);
  calls = 0;
  event(grEvDrag, 100, 47); /* released: no longer held */
  EXPECT_EQ(calls, 0);
}

/* The value under the pointer on ranges that do not start at 0, steps
   below 1 and a range that is no whole number of steps. */
TEST_F(Slider, DragCountsStepsFromTheMinimum) {
  open();
  struct Case {
    float min, max, step;
    int px;
    float value;
  } cases[] = {
      {10, 20, 2, 13 + 118, 14}, {0, 10, 0.5f, 13 + 118, 5.5f}, {0, 10, 3, 13 + 199, 9},
      {0, 10, 3, 13 + 200, 10},  {0, 10, 3, 13 + 230, 10},
  };
  for (auto c : cases) {
    SCOPED_TRACE(c.px);
    cleanWindow(&window);
    add(206, c.min, c.max, c.step, c.min);
    event(grEvButtonDown, 13, 47);
    event(grEvDrag, c.px, 47);
    EXPECT_FLOAT_EQ(slider.value, c.value);
    event(grEvButtonUp, c.px, 47);
  }

  /* The thumb stands at its value's share of the range from the minimum. */
  cleanWindow(&window);
  add(206, 10, 20, 2, 15);
  fakeLog.clear();
  sliderDraw(&slider);
  EXPECT_TRUE(drawn("rect", {110, 41, 116, 50}));

  /* Without a callback a drag goes on with 1, as does one not held. */
  slider.callback = NULL;
  event(grEvButtonDown, 13 + 200, 47);
  EXPECT_EQ(event(grEvDrag, 13 + 100, 47), 1);
  event(grEvButtonUp, 13 + 100, 47);
  slider.callback = countCall;
  result = 0;
  EXPECT_EQ(event(grEvDrag, 13 + 150, 47), 1);
}

/* The thumb (centred at 113) holds presses strictly inside 110 < x < 116
   and 44 < y < 50. */
TEST_F(Slider, ThePressMustBeStrictlyInsideTheThumb) {
  open();
  add(206, 0, 10, 2, 5);
  struct Case {
    int x, y;
    bool held;
  } cases[] = {{110, 47, false}, {111, 47, true}, {115, 47, true}, {116, 47, false},
               {113, 44, false}, {113, 45, true}, {113, 49, true}, {113, 50, false}};
  for (auto c : cases) {
    slider.value = 5;
    event(grEvButtonDown, c.x, c.y);
    event(grEvDrag, 13 + 40, 47);
    EXPECT_FLOAT_EQ(slider.value, c.held ? 2 : 5) << c.x << ", " << c.y;
    event(grEvButtonUp, 13 + 40, 47);
  }
}

TEST_F(Slider, PressOutsideTheThumbDoesNotMoveIt) {
  open();
  add(206, 0, 10, 2, 5); /* thumb centred at 113 */
  event(grEvButtonDown, 120, 47);
  event(grEvDrag, 150, 47);
  event(grEvButtonDown, 113, 30); /* above the thumb's lower part */
  event(grEvDrag, 150, 47);
  EXPECT_FLOAT_EQ(slider.value, 5);
  EXPECT_EQ(calls, 0);
}

TEST_F(Slider, ThumbTicksAndLabels) {
  open();
  add(206, 0, 10, 2, 5);
  sliderDraw(&slider);
  int cx = 113;
  EXPECT_EQ(colorOf(at("rect", {cx - 3, 41, cx + 3, 50})), "172");
  EXPECT_EQ(colorOf(at("line", {cx - 3, 50, cx + 3, 50})), "0");
  EXPECT_EQ(colorOf(at("line", {cx, 41, cx - 3, 44})), "215");
  /* Eleven ticks; the label "9" would end at 196, where the right label's
     margin begins, so it is skipped. */
  std::vector<std::string> labels = {"0", "10", "1", "2", "3", "4", "5", "6", "7", "8"};
  EXPECT_EQ(strings(), labels);
  EXPECT_TRUE(drawn("line", {33, 46, 33, 43}));
  EXPECT_TRUE(wasLogged(at("string", {33 - 3, 43}) + " 1"));
  EXPECT_TRUE(drawn("line", {193, 46, 193, 43}));
  EXPECT_TRUE(wasLogged(at("string", {216 - 14, 43}) + " 10"));

  /* Labels that would collide with their neighbours are skipped. */
  fakeLog.clear();
  slider.width = 66; /* three intervals of 20 pixels */
  slider.max = 1000;
  sliderDraw(&slider);
  labels = {"0", "1000"};
  EXPECT_EQ(strings(), labels);
  EXPECT_EQ(logged("line").size(), 1u + 4 + 5); /* axis, 4 ticks, thumb */

  /* A range from 100 to 700 over 138 pixels: six intervals of 23; a
     label needs its half width and 3 pixels clear of the last one drawn,
     so those at 23 x 1 (over the minimum's), 23 x 3 and 23 x 5 (just
     touching) are skipped. */
  fakeLog.clear();
  slider.width = 144;
  slider.min = 100;
  slider.max = 700;
  slider.value = 100;
  sliderDraw(&slider);
  labels = {"100", "700", "300", "500"};
  EXPECT_EQ(strings(), labels);
  slider.min = 0;
  /* From 0 to 1000 over 119 pixels: "800" would reach 3 pixels short of
     the right label's margin, and each label drawn keeps the next one 3
     pixels past its own half width. */
  fakeLog.clear();
  slider.width = 125;
  slider.max = 1000;
  slider.value = 0;
  sliderDraw(&slider);
  labels = {"0", "1000", "200", "400", "600"};
  EXPECT_EQ(strings(), labels);

  /* 39 inner pixels hold one interval, 40 two. */
  for (int width : {45, 46}) {
    fakeLog.clear();
    slider.width = width;
    slider.max = 10;
    sliderDraw(&slider);
    EXPECT_EQ(drawn("line", {33, 46, 33, 43}), width == 46) << width;
    EXPECT_EQ(logged("line").size(), (width == 46 ? 4u : 3u) + 5) << width;
  }

  /* Narrower than one interval: only the two ends. */
  fakeLog.clear();
  slider.width = 25;
  slider.max = 10;
  sliderDraw(&slider);
  labels = {"0", "10"};
  EXPECT_EQ(strings(), labels);
  EXPECT_EQ(logged("line").size(), 3u + 5);
}

TEST_F(Slider, EmptyRangeOrNoStepStaysDefined) {
  open();
  add(206, 3, 3, 1, 3);
  sliderDraw(&slider);
  EXPECT_TRUE(drawn("rect", {10, 41, 16, 50})); /* the thumb at the left end */
  slider.value = 4;
  fakeLog.clear();
  sliderDraw(&slider);
  EXPECT_TRUE(drawn("rect", {10, 41, 16, 50})) << "whatever the value";
  slider.value = 3;
  event(grEvButtonDown, 13, 47);
  event(grEvDrag, 100, 47);
  EXPECT_FLOAT_EQ(slider.value, 3);
  event(grEvButtonUp, 100, 47);

  cleanWindow(&window);
  add(206, 0, 10, 0, 0); /* no step: the value follows the pointer */
  event(grEvButtonDown, 13, 47);
  event(grEvDrag, 13 + 117, 47);
  EXPECT_FLOAT_EQ(slider.value, 5.85f);
  slider.step = -1;
  event(grEvDrag, 13 + 50, 47);
  EXPECT_FLOAT_EQ(slider.value, 2.5f);
}

/* The thumb's offset is the whole product sw x (value - min) truncated
   after the division: 125 x 0.08 / 10 is one pixel, where 125 x (0.08 / 10)
   falls just short of it. */
TEST_F(Slider, ThumbCentreTruncatesTheScaledOffsetAfterDividing) {
  open();
  struct Case {
    float value;
    int offset;
  } cases[] = {{0.07f, 0}, {0.08f, 1}, {0.09f, 1}, {0.16f, 2}, {0.24f, 3}, {9.92f, 124}};
  for (auto c : cases) {
    SCOPED_TRACE(c.value);
    cleanWindow(&window);
    add(131, 0, 10, 0.01f, c.value); /* inner width 125 */
    fakeLog.clear();
    sliderDraw(&slider);
    int cx = 13 + c.offset;
    EXPECT_TRUE(drawn("rect", {cx - 3, 41, cx + 3, 50}));
  }
}

TEST_F(Slider, AValueOutsideTheRangeKeepsTheThumbOnTheScale) {
  open();
  struct Case {
    float value;
    int cx;
  } cases[] = {{5, 113}, {1e30f, 213}, {-7, 13}, {NAN, 13}, {10, 213}};
  for (auto c : cases) {
    SCOPED_TRACE(c.value);
    cleanWindow(&window);
    add(206, 0, 10, 2, c.value);
    fakeLog.clear();
    sliderDraw(&slider);
    EXPECT_TRUE(drawn("rect", {c.cx - 3, 41, c.cx + 3, 50}));
  }
}

}  // namespace
