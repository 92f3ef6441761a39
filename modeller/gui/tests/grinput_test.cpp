/* The three input fields, driven through the dispatch over the port in
   memory: the text they hold, their callbacks and what they draw. */
#include <gtest/gtest.h>

#include <limits.h>

#include <string>
#include <vector>

#include "buttonkinds.h"

namespace {

class Inputs : public ::testing::Test {
 protected:
  ScopedKinds kinds;
  grWindowDef window{};
  int id = 0;
  static int changes, enters, callbacks, result;

  void SetUp() override {
    fakePortReset();
    installButtonKinds(kinds);
    changes = enters = callbacks = 0;
    result = 1;
  }
  void TearDown() override { freeGraphobj(); }

  void open() {
    id = addWindow(&window, 4, 4, "inputs", 300, 200);
    fakeLog.clear();
  }
  int event(int type, int x, int y, int key = 0) { return mainEvent(id, type, x, y, key); }
  int key(int k) { return event(grEvKey, 0, 0, k); }
  void type(const std::string &s) {
    for (char c : s) key((unsigned char)c);
  }
  void click(int x, int y) {
    event(grEvButtonDown, x, y);
    event(grEvButtonUp, x, y);
  }

  static int onChange(grObjDef *) { return ++changes, 1; }
  static int onEnter(grObjDef *) { return ++enters, result; }
  static int onValue(grObjDef *) { return ++callbacks, result; }

  /* A text input at (10, 30), 100 wide: 13 characters fit. */
  inputDef textInput(const char *text = "") {
    inputDef in = makeWidget<inputDef>(grInput, &window, 10, 30, 100, inputHeight());
    snprintf(in.text, sizeof in.text, "%s", text);
    in.editable = 1;
    in.enterCallback = onEnter;
    in.changeCallback = onChange;
    return in;
  }
  /* Numeric inputs at (10, 60), 80 x 19: arrows in x 79 .. 88, the up
     one in y 61 .. 68, the down one in y 69 .. 76. */
  template <class T>
  T numeric(int type) {
    T in = makeWidget<T>(type, &window, 10, 60, 80, 19);
    in.editable = 1;
    in.callback = onValue;
    return in;
  }
};
int Inputs::changes, Inputs::enters, Inputs::callbacks, Inputs::result;

TEST_F(Inputs, TextInputEditsAndReportsOnlyRealChanges) {
  inputDef in = textInput();
  addObject(&window, &in);
  open();
  click(20, 35);
  ASSERT_EQ(window.focus, &in);
  type("abc");
  EXPECT_STREQ(in.text, "abc");
  EXPECT_EQ(in.cursor, 3);
  EXPECT_EQ(changes, 3);
  key(grKeyLeft);
  key(8);
  EXPECT_STREQ(in.text, "ac");
  EXPECT_EQ(in.cursor, 1);
  EXPECT_EQ(changes, 4);

  /* Backspace at the start and Delete at the end change nothing. */
  key(grKeyHome);
  key(8);
  key(grKeyEnd);
  key(grKeyDelete);
  EXPECT_EQ(changes, 4);
  key(grKeyHome);
  key(grKeyDelete);
  EXPECT_STREQ(in.text, "c");
  EXPECT_EQ(changes, 5);

  /* Codes from 256 on and the NUL byte are not characters. */
  key(grKeyInsert);
  key(0);
  EXPECT_STREQ(in.text, "c");
  EXPECT_EQ(changes, 5);

  result = 0;
  EXPECT_EQ(key(13), 0);
  EXPECT_EQ(enters, 1);
  EXPECT_STREQ(in.text, "c");
}

TEST_F(Inputs, TextScrollsByHalfTheFieldAndHomeAndEndMoveIt) {
  inputDef in = textInput();
  addObject(&window, &in);
  open();
  setFocus(&window, &in);
  type(std::string(14, 'x'));
  EXPECT_EQ(in.scroll, 6); /* the 14th character went past 13 */
  type(std::string(6, 'y'));
  EXPECT_EQ(in.scroll, 12);
  EXPECT_EQ(logged("string").back(), "string 2: 13 48 xxyyyyyy");

  key(grKeyHome);
  EXPECT_EQ(in.cursor, 0);
  EXPECT_EQ(in.scroll, 0);
  key(grKeyEnd);
  EXPECT_EQ(in.cursor, 20);
  EXPECT_EQ(in.scroll, 14);
  key(grKeyLeft);
  key(grKeyLeft);
  key(grKeyLeft);
  key(grKeyLeft);
  key(grKeyLeft);
  key(grKeyLeft);
  key(grKeyLeft);
  EXPECT_EQ(in.cursor, 13);
  EXPECT_EQ(in.scroll, 8);
}

TEST_F(Inputs, AClickPutsTheCaretUnderThePointer) {
  inputDef in = textInput("hello");
  addObject(&window, &in);
  open();
  struct Case {
    int x, cursor;
  } cases[] = {{30, 2}, {11, 0}, {23, 1}, {109, 5}};
  for (auto c : cases) {
    click(c.x, 35);
    EXPECT_EQ(in.cursor, c.cursor) << c.x;
  }
}

TEST_F(Inputs, TextInputDrawsItsFieldAndACaretOnlyWithTheFocus) {
  inputDef in = textInput("hello");
  in.cursor = 2;
  addObject(&window, &in);
  open();
  inputDraw(&in);
  EXPECT_TRUE(wasLogged("rect 2: 12 32 108 47")); /* white editing area */
  EXPECT_TRUE(logged("line 2: 27").empty());
  setFocus(&window, &in);
  EXPECT_EQ(logged("clip"), (std::vector<std::string>{"clip 2: 12 32 108 47", "clip 2: 0 0 0 0", "clip 2: 12 32 108 47",
                                                      "clip 2: 0 0 0 0"}));
  EXPECT_EQ(logged("string").back(), "string 2: 13 48 hello");
  EXPECT_TRUE(wasLogged("line 2: 27 33 27 46"));

  /* Display only: no white, no caret, nothing reaches it. */
  in.editable = 0;
  fakeLog.clear();
  inputDraw(&in);
  EXPECT_FALSE(wasLogged("rect 2: 12 32 108 47"));
  EXPECT_TRUE(logged("line 2: 27").empty());
  click(30, 35);
  type("xy");
  key(8);
  EXPECT_EQ(in.cursor, 2);
  EXPECT_STREQ(in.text, "hello");
  EXPECT_EQ(changes, 0);
}

/* "a", "é" (2 bytes), "€" (3 bytes), "b": the caret and the scroll are
   byte offsets, but they move, delete and draw by whole characters. */
TEST_F(Inputs, TheCaretMovesDeletesAndDrawsByWholeCharacters) {
  inputDef in = textInput(
      "a\xC3\xA9\xE2\x82\xAC"
      "b");
  addObject(&window, &in);
  open();
  setFocus(&window, &in);
  key(grKeyEnd);
  EXPECT_EQ(in.cursor, 7);
  key(grKeyLeft);
  key(grKeyLeft);
  EXPECT_EQ(in.cursor, 3); /* before the euro sign */
  fakeLog.clear();
  inputDraw(&in);
  EXPECT_TRUE(wasLogged("line 2: 27 33 27 46")) << "the caret two cells in";
  key(8);
  EXPECT_STREQ(in.text,
               "a\xE2\x82\xAC"
               "b");
  EXPECT_EQ(in.cursor, 1);
  key(grKeyDelete);
  EXPECT_STREQ(in.text, "ab");

  /* A click two cells in lands after the second character, not byte. */
  snprintf(in.text, sizeof in.text, "%s", "\xC3\xA9\xC3\xA9\xC3\xA9");
  click(30, 35);
  EXPECT_EQ(in.cursor, 4);

  /* Fourteen two-byte characters pass the 13 cells: the field scrolls by
     six characters, twelve bytes. */
  in.text[0] = '\0';
  key(grKeyHome);
  for (int i = 0; i < 14; i++) type("\xC3\xA9");
  EXPECT_EQ(in.scroll, 12);
}

TEST_F(Inputs, PasteTypesTheClipboardLeavingOutControlCharacters) {
  inputDef in = textInput("<>");
  in.cursor = 1;
  addObject(&window, &in);
  open();
  setFocus(&window, &in);
  fakeClipboard = "ab\r\ncd\tef\b";
  fakeHasClipboard = true;
  EXPECT_EQ(key(grKeyPaste), 1);
  EXPECT_STREQ(in.text, "<abcdef>");
  EXPECT_EQ(enters, 0);
  EXPECT_EQ(changes, 6);
}

TEST_F(Inputs, TextStopsAtTheFieldsCapacity) {
  inputDef in = textInput();
  memset(in.text, 'a', GR_INPUT_SIZE - 3);
  in.text[GR_INPUT_SIZE - 3] = '\0';
  in.cursor = GR_INPUT_SIZE - 3;
  addObject(&window, &in);
  open();
  setFocus(&window, &in);
  fakeClipboard = "xyz";
  fakeHasClipboard = true;
  key(grKeyPaste);
  key('q');
  EXPECT_EQ(strlen(in.text), (size_t)GR_INPUT_SIZE - 1);
  EXPECT_EQ(std::string(in.text + GR_INPUT_SIZE - 3), "xy");
  EXPECT_EQ(changes, 2);

  intInputDef num = numeric<intInputDef>(grIntInput);
  memset(num.text, '1', GR_NUMINPUT_SIZE - 1);
  num.cursor = GR_NUMINPUT_SIZE - 1;
  addObject(&window, &num);
  setFocus(&window, &num);
  key('2');
  EXPECT_EQ(num.text[GR_NUMINPUT_SIZE - 1], '\0');
  EXPECT_EQ(strchr(num.text, '2'), nullptr);
}

TEST_F(Inputs, NumericInputsDrawAnArrowColumn) {
  intInputDef in = numeric<intInputDef>(grIntInput);
  in.value = 42;
  in.reformat = 1;
  addObject(&window, &in);
  open();
  intInputDraw(&in);
  EXPECT_STREQ(in.text, "42");
  EXPECT_EQ(in.reformat, 0);
  EXPECT_TRUE(wasLogged("rect 2: 12 62 77 77")); /* white up to the arrows */
  EXPECT_TRUE(wasLogged("line 2: 87 61 80 61")); /* top edge of the up button */
  EXPECT_TRUE(wasLogged("line 2: 87 69 80 69")); /* top edge of the down button */
  EXPECT_EQ(logged("image"), (std::vector<std::string>{"image 2: 80 62 7 4", "image 2: 80 70 7 4"}));
  EXPECT_EQ(logged("clip").front(), "clip 2: 12 62 88 77");
}

TEST_F(Inputs, IntegerArrowsKeysAndBounds) {
  intInputDef in = numeric<intInputDef>(grIntInput);
  in.flags = GR_INPUT_MAX;
  in.max = 10;
  in.value = 10;
  addObject(&window, &in);
  open();
  /* At the bound the up button still calls back, the up key does not. */
  EXPECT_EQ(event(grEvButtonDown, 83, 64), 1);
  EXPECT_EQ(in.value, 10);
  EXPECT_EQ(callbacks, 1);
  EXPECT_EQ(fakeLog[fakeLog.size() - 6], "color 0"); /* the pressed look last */
  EXPECT_EQ(fakeLog[fakeLog.size() - 5], "line 2: 87 61 80 61");
  event(grEvButtonUp, 83, 64);
  key(grKeyUp);
  EXPECT_EQ(callbacks, 1);

  in.value = 8;
  key(grKeyPageUp);
  EXPECT_EQ(in.value, 10);
  EXPECT_STREQ(in.text, "10");
  EXPECT_EQ(callbacks, 2);
  event(grEvButtonDown, 83, 72); /* down button */
  EXPECT_EQ(in.value, 9);
  event(grEvButtonUp, 83, 72);
  key(grKeyPageDown);
  EXPECT_EQ(in.value, 4);
  key(grKeyDown);
  EXPECT_EQ(in.value, 3);
  EXPECT_EQ(callbacks, 5);

  /* Without bounds the int range still ends it. */
  in.flags = 0;
  in.value = INT_MAX;
  key(grKeyUp);
  EXPECT_EQ(in.value, INT_MAX);
  EXPECT_EQ(callbacks, 5);
}

TEST_F(Inputs, DraggingAfterAnArrowPressFollowsThePointer) {
  intInputDef in = numeric<intInputDef>(grIntInput);
  addObject(&window, &in);
  open();
  event(grEvButtonDown, 83, 64);
  EXPECT_EQ(in.value, 1);
  event(grEvDrag, 83, 34); /* 30 pixels up: 10 steps from the value at the press */
  EXPECT_EQ(in.value, 10);
  EXPECT_STREQ(in.text, "10");
  EXPECT_EQ(callbacks, 2);
  event(grEvDrag, 83, 33);
  EXPECT_EQ(callbacks, 2);
  event(grEvDrag, 83, 94);
  EXPECT_EQ(in.value, -10);
  event(grEvButtonUp, 83, 94);

  /* A drag that starts in the text changes nothing. */
  event(grEvButtonDown, 30, 64);
  event(grEvDrag, 30, 4);
  event(grEvButtonUp, 30, 4);
  EXPECT_EQ(in.value, -10);
  EXPECT_EQ(callbacks, 3);
}

TEST_F(Inputs, IntegerTextBecomesTheValueOnEnterAndOnLosingTheFocus) {
  intInputDef in = numeric<intInputDef>(grIntInput);
  in.flags = GR_INPUT_MIN;
  in.min = -5;
  buttonDef other = makeWidget<buttonDef>(grButton, &window, 200, 10, 50, 20);
  other.callback = emptyCallback;
  addObject(&window, &in);
  addObject(&window, &other);
  open();
  click(30, 64);
  type("-1a2");
  EXPECT_STREQ(in.text, "-12");
  EXPECT_EQ(in.value, 0); /* typing changes only the text */
  key(13);
  EXPECT_EQ(in.value, -5);
  EXPECT_STREQ(in.text, "-5");
  EXPECT_EQ(callbacks, 1);

  key(8);
  key(8);
  type("99999999999");
  result = 0; /* a callback refusing the value ends the running loop */
  EXPECT_EQ(event(grEvButtonDown, 220, 20), 0);
  EXPECT_EQ(in.value, INT_MAX);
  EXPECT_EQ(in.hasFocus, 0);
  EXPECT_EQ(callbacks, 2);
}

TEST(Snap, RoundsHalvesAwayFromZeroThenBounds) {
  struct Case {
    float value, step;
    unsigned flags;
    float min, max, snapped, storedStep;
  } cases[] = {
      {0.26f, 0.1f, 0, 0, 0, 0.3f, 0.1f},
      {-0.25f, 0.1f, 0, 0, 0, -0.3f, 0.1f},
      {0.24f, 0.0f, 0, 0, 0, 0.2f, 0.1f}, /* step 0 stands for 0.1 and is stored */
      {7.0f, -2.0f, 0, 0, 0, 7.0f, 0.1f},
      {1.26f, 0.5f, 0, 0, 0, 1.5f, 0.5f},
      {2.0f, 0.5f, GR_INPUT_MAX, 0, 1.2f, 1.2f, 0.5f},
      {-2.0f, 0.5f, GR_INPUT_MIN, -1.2f, 0, -1.2f, 0.5f},
  };
  for (auto c : cases) {
    ffvalInputDef in = ffvalInputDef();
    in.value = c.value;
    in.step = c.step;
    in.flags = c.flags;
    in.min = c.min;
    in.max = c.max;
    EXPECT_NEAR(ffvalInputSnap(&in), c.snapped, 1e-6) << c.value << " by " << c.step;
    EXPECT_FLOAT_EQ(in.step, c.storedStep);
    EXPECT_FLOAT_EQ(in.value, c.value);
  }
}

TEST_F(Inputs, FloatArrowsSnapToTheBoundButKeysStayStrictlyBelowIt) {
  ffvalInputDef in = numeric<ffvalInputDef>(grFfvalInput);
  in.flags = GR_INPUT_MAX;
  in.max = 1.0f;
  in.value = 0.9f;
  in.step = 0.1f;
  addObject(&window, &in);
  open();
  setFocus(&window, &in);
  key(grKeyUp);
  EXPECT_FLOAT_EQ(in.value, 0.9f);
  EXPECT_EQ(callbacks, 0);
  event(grEvButtonDown, 83, 64);
  event(grEvButtonUp, 83, 64);
  EXPECT_FLOAT_EQ(in.value, 1.0f);
  EXPECT_STREQ(in.text, "1");
  EXPECT_EQ(callbacks, 1);

  in.flags = 0;
  in.value = 0.04f;
  key(grKeyPageUp); /* ten steps, then the snap */
  EXPECT_STREQ(in.text, "1");
  key(grKeyDown);
  EXPECT_STREQ(in.text, "0.9");
  key(grKeyPageDown);
  key(grKeyPageDown);
  EXPECT_STREQ(in.text, "-1.1");
  in.value = 0.05f;
  key(grKeyPageDown);
  EXPECT_STREQ(in.text, "-1"); /* -0.95 rounds away from zero */
  in.value = 0.04f;
  in.step = 0.1f;
  in.reformat = 1;
  ffvalInputDraw(&in);
  EXPECT_STREQ(in.text, "0"); /* not "-0" */
}

TEST_F(Inputs, FloatDragTextAndStepZero) {
  ffvalInputDef in = numeric<ffvalInputDef>(grFfvalInput);
  in.step = 0;
  addObject(&window, &in);
  open();
  event(grEvButtonDown, 83, 64);
  EXPECT_FLOAT_EQ(in.step, 0.1f);
  EXPECT_STREQ(in.text, "0.1");
  event(grEvDrag, 83, 60); /* one step a pixel */
  EXPECT_STREQ(in.text, "0.4");
  event(grEvDrag, 83, 60);
  EXPECT_EQ(callbacks, 2);
  event(grEvButtonUp, 83, 60);

  in.flags = GR_INPUT_MIN | GR_INPUT_MAX;
  in.min = -1;
  in.max = 100;
  click(30, 64);
  key(grKeyEnd);
  key(8);
  key(8);
  key(8);
  type("-3e.5");
  EXPECT_STREQ(in.text, "-3.5");
  key(13);
  EXPECT_FLOAT_EQ(in.value, -1.0f);
  key(grKeyHome);
  key(grKeyDelete);
  key(grKeyDelete);
  type(std::string(45, '9')); /* beyond the float range */
  key(13);
  EXPECT_FLOAT_EQ(in.value, 100.0f);
}

}  // namespace
