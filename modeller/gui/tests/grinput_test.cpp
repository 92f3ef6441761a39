/* The three input fields, driven through the dispatch over the port in
   memory: the text they hold, their callbacks and what they draw. */
#include <gtest/gtest.h>

#include <limits.h>

#include <string>
#include <utility>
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

/* First in the program: no arrow has been pressed in this process yet, so
   a drag that follows a press in the text has no anchor to move from. */
TEST_F(Inputs, ADragBeforeAnyArrowPressLeavesTheValue) {
  intInputDef in = numeric<intInputDef>(grIntInput);
  in.value = 4;
  addObject(&window, &in);
  open();
  event(grEvButtonDown, 30, 64);
  event(grEvDrag, 30, 34);
  event(grEvButtonUp, 30, 34);
  EXPECT_EQ(in.value, 4);
  EXPECT_EQ(callbacks, 0);
}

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

  /* Codes from 256 on and the NUL byte are not characters; every other
     code below 256 is. */
  EXPECT_EQ(key(grKeyInsert), 1);
  key(256);
  key(0);
  EXPECT_STREQ(in.text, "c");
  EXPECT_EQ(changes, 5);
  EXPECT_EQ(key(1), 1);
  key(255);
  EXPECT_STREQ(in.text,
               "\x01\xff"
               "c");
  EXPECT_EQ(changes, 7);

  result = 0;
  EXPECT_EQ(key(13), 0);
  EXPECT_EQ(enters, 1);
  EXPECT_STREQ(in.text,
               "\x01\xff"
               "c");

  /* Without an Enter callback, Enter goes on with 1. */
  in.enterCallback = nullptr;
  EXPECT_EQ(key(13), 1);
}

TEST_F(Inputs, TextScrollsByHalfTheFieldAndHomeAndEndMoveIt) {
  inputDef in = textInput();
  addObject(&window, &in);
  open();
  setFocus(&window, &in);
  type(std::string(13, 'x'));
  EXPECT_EQ(in.scroll, 0); /* 13 characters still fit */
  key(grKeyHome);
  key(grKeyEnd);
  EXPECT_EQ(in.cursor, 13);
  EXPECT_EQ(in.scroll, 0);
  type("x");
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
  for (int i = 0; i < 6; i++) key(grKeyLeft);
  EXPECT_EQ(in.cursor, 14);
  EXPECT_EQ(in.scroll, 8); /* the caret reached the first shown character */
  key(grKeyLeft);
  EXPECT_EQ(in.cursor, 13);
  EXPECT_EQ(in.scroll, 8);
  EXPECT_TRUE(wasLogged("line 2: 48 33 48 46")) << "the caret five cells into the shown text";

  /* Right steps the caret one character and scrolls past the 13th. */
  key(grKeyHome);
  for (int i = 0; i < 13; i++) key(grKeyRight);
  EXPECT_EQ(in.cursor, 13);
  EXPECT_EQ(in.scroll, 0);
  key(grKeyRight);
  EXPECT_EQ(in.cursor, 14);
  EXPECT_EQ(in.scroll, 6);
  for (int i = 0; i < 7; i++) key(grKeyLeft);
  EXPECT_EQ(in.scroll, 6);
  key(8); /* Backspace onto the first shown character scrolls back too */
  EXPECT_EQ(in.cursor, 6);
  EXPECT_EQ(in.scroll, 0);
  key(grKeyEnd);
  key(grKeyRight);
  EXPECT_EQ(in.cursor, 19);
}

TEST_F(Inputs, AClickPutsTheCaretUnderThePointer) {
  inputDef in = textInput("hello");
  addObject(&window, &in);
  open();
  struct Case {
    int x, cursor;
  } cases[] = {{30, 2}, {11, 0}, {19, 0}, {20, 1}, {23, 1}, {109, 5}};
  for (auto c : cases) {
    fakeLog.clear();
    EXPECT_EQ(event(grEvButtonDown, c.x, 35), 1);
    EXPECT_EQ(in.cursor, c.cursor) << c.x;
    std::string caret = "line 2: " + std::to_string(13 + 7 * c.cursor) + " 33";
    EXPECT_TRUE(wasLogged(caret + " " + std::to_string(13 + 7 * c.cursor) + " 46")) << "the caret drawn at " << c.x;
    EXPECT_EQ(event(grEvButtonUp, c.x, 35), 1);
  }
  /* Scrolled by six characters, the same places are six characters on. */
  snprintf(in.text, sizeof in.text, "%s", "abcdefghijklmnopqrst");
  in.scroll = 6;
  Case scrolled[] = {{30, 8}, {11, 6}, {109, 19}};
  for (auto c : scrolled) {
    EXPECT_EQ(event(grEvButtonDown, c.x, 35), 1);
    EXPECT_EQ(in.cursor, c.cursor) << c.x << " scrolled";
    EXPECT_EQ(in.scroll, 6) << c.x << " scrolled";
    EXPECT_EQ(event(grEvButtonUp, c.x, 35), 1);
  }
}

/* A caret or scroll that the program left outside the text is brought
   back into it before an edit changes the text. */
TEST_F(Inputs, AnEditBringsTheCaretAndScrollBackIntoTheText) {
  struct Case {
    int cursor, scroll, key;
    const char *text;
    int cursorAfter, scrollAfter, changes;
  } cases[] = {
      {10, 0, 'x', "abx", 3, 0, 1},        {-1, 0, 'x', "xab", 1, 0, 1},       {2, 10, 'x', "abx", 3, 2, 1},
      {2, -1, 'x', "abx", 3, 0, 1},        {10, 0, 8, "a", 1, 0, 1},           {-1, 0, 8, "ab", 0, 0, 0},
      {10, 0, grKeyDelete, "ab", 2, 0, 0}, {-1, 0, grKeyDelete, "b", 0, 0, 1},
  };
  inputDef in = textInput();
  addObject(&window, &in);
  open();
  setFocus(&window, &in);
  for (auto c : cases) {
    snprintf(in.text, sizeof in.text, "ab");
    in.cursor = c.cursor;
    in.scroll = c.scroll;
    changes = 0;
    key(c.key);
    EXPECT_STREQ(in.text, c.text) << c.cursor << " " << c.scroll << " " << c.key;
    EXPECT_EQ(in.cursor, c.cursorAfter) << c.cursor << " " << c.scroll << " " << c.key;
    EXPECT_EQ(in.scroll, c.scrollAfter) << c.cursor << " " << c.scroll << " " << c.key;
    EXPECT_EQ(changes, c.changes) << c.cursor << " " << c.scroll << " " << c.key;
  }
}

TEST_F(Inputs, TextInputDrawsItsFieldAndACaretOnlyWithTheFocus) {
  inputDef in = textInput("hello");
  in.cursor = 2;
  addObject(&window, &in);
  open();
  inputDraw(&in);
  EXPECT_EQ(lastColorOf("rect 2: 10 30 110 49"), std::to_string(grLightGrey)); /* the whole field */
  EXPECT_TRUE(wasLogged("rect 2: 12 32 108 47"));                              /* white editing area */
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
  EXPECT_EQ(key('x'), 1);
  key(8);
  EXPECT_EQ(in.cursor, 2);
  EXPECT_STREQ(in.text, "hello");
  EXPECT_EQ(changes, 0);
}

/* Drawing shows the caret only at a position in the text, bringing one
   past its end back to the end, and a negative scroll back to 0. */
TEST_F(Inputs, TheDrawKeepsTheCaretAndScrollInTheText) {
  struct Case {
    int cursor, scroll;
    const char *caret;
    int cursorAfter;
  } cases[] = {
      {0, 0, "line 2: 13 33 13 46", 0},
      {-1, 0, nullptr, -1},
      {10, 0, "line 2: 48 33 48 46", 5},
      {2, -1, "line 2: 27 33 27 46", 2},
  };
  inputDef in = textInput("hello");
  addObject(&window, &in);
  open();
  setFocus(&window, &in);
  for (auto c : cases) {
    in.cursor = c.cursor;
    in.scroll = c.scroll;
    fakeLog.clear();
    inputDraw(&in);
    EXPECT_EQ(logged("string"), std::vector<std::string>{"string 2: 13 48 hello"}) << c.cursor << " " << c.scroll;
    if (c.caret)
      EXPECT_EQ(logged("line 2: ").back(), c.caret) << c.cursor;
    else
      EXPECT_FALSE(wasLogged("line 2: 13 33 13 46")) << "no caret at " << c.cursor;
    EXPECT_EQ(in.cursor, c.cursorAfter) << c.cursor;
    EXPECT_EQ(in.scroll, 0) << c.scroll;
  }
}

/* A selected text is shown white on a blue bar over the characters in
   view, while the field holds the focus; typing or erasing takes it. */
TEST_F(Inputs, ASelectedTextShowsOnABlueBarAndGoesAtTheFirstEdit) {
  struct Case {
    const char *text;
    int scroll;
    const char *bar; /* null: no bar */
  } cases[] = {
      {"hello", 0, "rect 2: 13 33 47 46"},
      {"hello", 3, "rect 2: 13 33 26 46"},
      {"hello", 4, "rect 2: 13 33 19 46"},
      {"hello", 5, nullptr},
      {"abcdefghijklmnopqrst", 0, "rect 2: 13 33 110 46"}, /* at most 14 cells */
  };
  inputDef in = textInput();
  addObject(&window, &in);
  open();
  setFocus(&window, &in);
  for (auto c : cases) {
    snprintf(in.text, sizeof in.text, "%s", c.text);
    in.scroll = c.scroll;
    in.cursor = c.scroll;
    in.selected = 1;
    fakeLog.clear();
    inputDraw(&in);
    if (!c.bar) {
      EXPECT_FALSE(wasLogged("color " + std::to_string(grBlue))) << c.scroll;
      continue;
    }
    EXPECT_EQ(lastColorOf(c.bar), std::to_string(grBlue)) << c.text << " " << c.scroll;
    std::string shown = "string 2: 13 48 " + std::string(c.text + c.scroll);
    EXPECT_EQ(logged("string"), (std::vector<std::string>{shown, shown}));
    EXPECT_EQ(lastColorOf(shown), std::to_string(grWhite));
    EXPECT_EQ(logged("clip"), (std::vector<std::string>{"clip 2: 12 32 108 47", "clip 2: 0 0 0 0",
                                                        "clip 2: 12 32 108 47", "clip 2: 0 0 0 0"}));
  }

  /* Without the focus, or display only, there is no bar. */
  in.scroll = in.cursor = 0;
  for (int editable : {1, 0}) {
    in.editable = (unsigned char)editable;
    in.hasFocus = (unsigned char)editable ^ 1;
    fakeLog.clear();
    inputDraw(&in);
    EXPECT_FALSE(wasLogged("color " + std::to_string(grBlue))) << editable;
  }
  in.editable = 1;
  in.hasFocus = 1;

  /* Erasing a selected text is a change only when there was text. */
  for (const char *text : {"", "abc"}) {
    snprintf(in.text, sizeof in.text, "%s", text);
    in.selected = 1;
    changes = 0;
    key(8);
    EXPECT_STREQ(in.text, "");
    EXPECT_EQ(in.selected, 0);
    EXPECT_EQ(changes, *text ? 1 : 0) << '"' << text << '"';
  }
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

  /* From the space on every byte but DEL is typed, those of UTF-8 too. */
  fakeClipboard = "\x1f \x7f~\xc3\xa9";
  key(grKeyPaste);
  EXPECT_STREQ(in.text, "<abcdef ~\xc3\xa9>");

  /* An empty clipboard types nothing. */
  fakeHasClipboard = false;
  EXPECT_EQ(key(grKeyPaste), 1);
  EXPECT_STREQ(in.text, "<abcdef ~\xc3\xa9>");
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
  EXPECT_EQ(in.editable, 1); /* nothing written past the text */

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

  /* The draw asked for brings the value within its bounds. */
  struct Reformat {
    unsigned flags;
    int value;
    const char *text;
  } reformats[] = {{GR_INPUT_MAX, 11, "10"}, {GR_INPUT_MAX, 10, "10"}, {GR_INPUT_MIN, -1, "0"}, {0, -1, "-1"}};
  in.max = 10;
  in.min = 0;
  for (auto r : reformats) {
    in.flags = r.flags;
    in.value = r.value;
    in.reformat = 1;
    intInputDraw(&in);
    EXPECT_STREQ(in.text, r.text) << r.value;
  }

  /* 20 high: buttons of 8, the arrows two rows below their tops. */
  in.height = 20;
  fakeLog.clear();
  intInputDraw(&in);
  EXPECT_TRUE(wasLogged("line 2: 87 70 80 70")); /* top edge of the down button */
  EXPECT_EQ(logged("image"), (std::vector<std::string>{"image 2: 80 63 7 4", "image 2: 80 72 7 4"}));
}

/* The arrow buttons take presses strictly inside their boxes: the up one
   x 80 .. 87, y 62 .. 67; the down one x 80 .. 87, y 70 .. 75. */
TEST_F(Inputs, ArrowButtonsTakePressesStrictlyInsideTheirBoxes) {
  struct Case {
    int x, y, step;
  } cases[] = {
      {79, 64, 0}, {80, 64, 1},  {87, 64, 1},  {88, 64, 0}, {83, 61, 0}, {83, 62, 1},  {83, 67, 1},  {83, 68, 0},
      {79, 72, 0}, {80, 72, -1}, {87, 72, -1}, {88, 72, 0}, {83, 69, 0}, {83, 70, -1}, {83, 75, -1}, {83, 76, 0},
  };
  intInputDef in = numeric<intInputDef>(grIntInput);
  addObject(&window, &in);
  open();
  for (auto c : cases) {
    in.value = 0;
    event(grEvButtonDown, c.x, c.y);
    event(grEvButtonUp, c.x, c.y);
    EXPECT_EQ(in.value, c.step) << c.x << ", " << c.y;
  }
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
  EXPECT_EQ(fakeLog[fakeLog.size() - 5], "line 2: 87 69 80 69"); /* pressed, not the up one */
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

/* The stepping keys of the integer input, at its bounds and one step
   either side: a key that changes the value shows it and returns the
   callback's answer; one that cannot step changes nothing and returns 1. */
TEST_F(Inputs, IntegerKeysStepWithinTheirBounds) {
  const unsigned MAX = GR_INPUT_MAX, MIN = GR_INPUT_MIN;
  struct Case {
    unsigned flags;
    int min, max, value, key, after;
    bool called;
  } cases[] = {
      {MAX, 0, 10, 4, grKeyUp, 5, true},         {MAX, 0, 10, 9, grKeyUp, 10, true},
      {MAX, 0, 10, 10, grKeyUp, 10, false},      {MAX, 0, 10, 11, grKeyUp, 11, false},
      {MIN, 0, 0, -20, grKeyUp, -19, true},      {MAX, 0, 10, 20, grKeyDown, 19, true},
      {MIN, 0, 0, 6, grKeyDown, 5, true},        {MIN, 0, 0, 1, grKeyDown, 0, true},
      {MIN, 0, 0, 0, grKeyDown, 0, false},       {MIN, 0, 0, -1, grKeyDown, -1, false},
      {0, 0, 0, 0, grKeyDown, -1, true},         {0, 0, 0, INT_MIN, grKeyDown, INT_MIN, false},
      {MAX, 0, 10, 4, grKeyPageUp, 9, true},     {MAX, 0, 10, 5, grKeyPageUp, 10, true},
      {MAX, 0, 10, 6, grKeyPageUp, 10, true},    {MAX, 0, 10, 10, grKeyPageUp, 10, false},
      {MIN, 0, 0, 6, grKeyPageDown, 1, true},    {MIN, 0, 0, 5, grKeyPageDown, 0, true},
      {MIN, 0, 0, 4, grKeyPageDown, 0, true},    {MIN, 0, 0, 0, grKeyPageDown, 0, false},
      {MAX, 0, 10, 20, grKeyPageDown, 15, true}, {MIN, 0, 0, -20, grKeyPageUp, -15, true},
  };
  intInputDef in = numeric<intInputDef>(grIntInput);
  addObject(&window, &in);
  open();
  setFocus(&window, &in);
  result = 5;
  for (auto c : cases) {
    in.flags = c.flags;
    in.min = c.min;
    in.max = c.max;
    in.value = c.value;
    snprintf(in.text, sizeof in.text, "was");
    callbacks = 0;
    fakeLog.clear();
    EXPECT_EQ(key(c.key), c.called ? 5 : 1) << c.value << " key " << c.key;
    EXPECT_EQ(in.value, c.after) << c.value << " key " << c.key;
    EXPECT_EQ(callbacks, c.called ? 1 : 0) << c.value << " key " << c.key;
    if (c.called) {
      EXPECT_EQ(logged("string").back(), "string 2: 13 78 " + std::to_string(c.after)) << c.value;
    } else if (c.flags) {
      EXPECT_STREQ(in.text, "was") << c.value << " key " << c.key; /* a bound leaves what was typed */
    }
  }
}

/* The same for the floating-point input, whose arrow keys step only while
   the value stays strictly inside its bounds and whose page keys snap. */
TEST_F(Inputs, FloatKeysStepWithinTheirBounds) {
  const unsigned MAX = GR_INPUT_MAX, MIN = GR_INPUT_MIN;
  struct Case {
    unsigned flags;
    float min, max, value;
    int key;
    const char *after; /* null: unchanged */
  } cases[] = {
      {MAX, 0, 1, 0.5f, grKeyUp, "0.6"},
      {MAX, 0, 1, 0.9f, grKeyUp, nullptr},
      {0, 0, 1, 5, grKeyUp, "5.1"},
      {MIN, 0, 0, 0.5f, grKeyDown, "0.4"},
      {MIN, 0, 0, 0.1f, grKeyDown, nullptr},
      {MIN, 0, 0, 0.15f, grKeyDown, "0.05"},
      {0, 0, 0, 0, grKeyDown, "-0.1"},
      {MAX, 0, 1, 1, grKeyPageUp, nullptr},
      {MAX, 0, 1, 1.5f, grKeyPageUp, nullptr},
      {MAX, 0, 1, 0.5f, grKeyPageUp, "1"},
      {MIN, 0, 0, 0, grKeyPageDown, nullptr},
      {MIN, 0, 0, 1.5f, grKeyPageDown, "0.5"},
  };
  ffvalInputDef in = numeric<ffvalInputDef>(grFfvalInput);
  in.step = 0.1f;
  addObject(&window, &in);
  open();
  setFocus(&window, &in);
  result = 5;
  for (auto c : cases) {
    in.flags = c.flags;
    in.min = c.min;
    in.max = c.max;
    in.value = c.value;
    snprintf(in.text, sizeof in.text, "was");
    callbacks = 0;
    fakeLog.clear();
    EXPECT_EQ(key(c.key), c.after ? 5 : 1) << c.value << " key " << c.key;
    EXPECT_STREQ(in.text, c.after ? c.after : "was") << c.value << " key " << c.key;
    EXPECT_EQ(callbacks, c.after ? 1 : 0) << c.value << " key " << c.key;
    if (c.after) {
      EXPECT_EQ(logged("string").back(), std::string("string 2: 13 78 ") + c.after) << c.value;
    }
  }
}

/* Presses, drags and releases of both numeric inputs: a press on an
   arrow steps from the value it finds, a drag counts from that value, a
   press in the text places the caret, and after the release a drag does
   nothing. Each change is shown at once. */
TEST_F(Inputs, NumericPressesAndDragsCountFromTheValueAtThePress) {
  intInputDef whole = numeric<intInputDef>(grIntInput);
  ffvalInputDef real = numeric<ffvalInputDef>(grFfvalInput);
  real.x = 110;
  real.step = 0.5f;
  addObject(&window, &whole);
  addObject(&window, &real);
  open();

  whole.value = 5;
  snprintf(whole.text, sizeof whole.text, "5");
  fakeLog.clear();
  event(grEvButtonDown, 83, 64);
  EXPECT_STREQ(whole.text, "6");
  EXPECT_TRUE(wasLogged("string 2: 13 78 6"));
  fakeLog.clear();
  event(grEvDrag, 83, 34);
  EXPECT_EQ(whole.value, 15);
  EXPECT_TRUE(wasLogged("string 2: 13 78 15"));
  EXPECT_EQ(event(grEvDrag, 83, 33), 1); /* no whole step more */
  whole.flags = GR_INPUT_MAX;
  whole.max = 12;
  event(grEvDrag, 83, 20);
  EXPECT_EQ(whole.value, 12);
  fakeLog.clear();
  EXPECT_EQ(event(grEvButtonUp, 83, 20), 1);
  EXPECT_TRUE(wasLogged("line 2: 87 61 80 61")) << "the arrows raised again";
  EXPECT_EQ(event(grEvDrag, 83, 0), 1);
  EXPECT_EQ(whole.value, 12);
  snprintf(whole.text, sizeof whole.text, "123");
  fakeLog.clear();
  event(grEvButtonDown, 20, 64);
  EXPECT_TRUE(wasLogged("line 2: 20 63 20 76")) << "the caret drawn where pressed";
  event(grEvButtonUp, 20, 64);
  EXPECT_EQ(whole.cursor, 1);

  /* The floating-point input: up and down step and snap, and a drag
     counts steps from the value at the press. */
  real.value = 1.04f;
  fakeLog.clear();
  event(grEvButtonDown, 183, 64);
  EXPECT_STREQ(real.text, "1.5");
  EXPECT_TRUE(wasLogged("string 2: 113 78 1.5"));
  EXPECT_TRUE(wasLogged("line 2: 187 61 180 61")) << "the up arrow pressed";
  event(grEvDrag, 183, 60);
  EXPECT_STREQ(real.text, "3");
  EXPECT_EQ(event(grEvDrag, 183, 60), 1);
  EXPECT_EQ(event(grEvButtonUp, 183, 60), 1);
  EXPECT_EQ(event(grEvDrag, 183, 0), 1);
  EXPECT_STREQ(real.text, "3");
  real.value = 1;
  fakeLog.clear();
  event(grEvButtonDown, 183, 72);
  EXPECT_STREQ(real.text, "0.5");
  EXPECT_EQ(fakeLog[fakeLog.size() - 5], "line 2: 187 69 180 69"); /* the down arrow pressed */
  event(grEvButtonUp, 183, 72);
  snprintf(real.text, sizeof real.text, "0.25");
  event(grEvButtonDown, 130, 64);
  event(grEvButtonUp, 130, 64);
  EXPECT_EQ(real.cursor, 2);
  EXPECT_EQ(key('5'), 1);
  EXPECT_STREQ(real.text, "0.525");

  /* A drag after a press in the text, once the arrow was released, moves
     nothing. */
  fakeLog.clear();
  EXPECT_EQ(event(grEvButtonDown, 130, 64), 1);
  EXPECT_TRUE(wasLogged("line 2: 127 63 127 76")) << "the caret drawn where pressed";
  EXPECT_EQ(event(grEvDrag, 130, 40), 1);
  EXPECT_STREQ(real.text, "0.525");
  fakeLog.clear();
  event(grEvButtonUp, 130, 40);
  EXPECT_TRUE(wasLogged("line 2: 187 61 180 61")) << "the arrows raised again";

  /* In a holder, the pressed look turns the holder's clipping off again. */
  grObjDef holder = makeWidget<grObjDef>(grGroup, &window, 0, 0, 300, 200);
  whole.parent = &holder;
  fakeLog.clear();
  intInputEvent(grEvButtonDown, 83, 64, 0, &whole);
  EXPECT_EQ(logged("pclip").back(), "pclip 2: 0 0 0 0");
  intInputEvent(grEvButtonUp, 83, 64, 0, &whole);
  whole.parent = nullptr;

  /* Display only: nothing reaches either. */
  whole.flags = 0;
  whole.editable = real.editable = 0;
  EXPECT_EQ(event(grEvButtonDown, 83, 64), 1);
  event(grEvButtonUp, 83, 64);
  EXPECT_EQ(event(grEvButtonDown, 183, 64), 1);
  event(grEvButtonUp, 183, 64);
  EXPECT_EQ(whole.value, 12);
  EXPECT_STREQ(real.text, "0.525");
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
  EXPECT_EQ(event(grEvDrag, 30, 4), 1);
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
  EXPECT_EQ(logged("string").back(), "string 2: 13 78 -12"); /* shown as typed */
  EXPECT_EQ(in.value, 0);                                    /* typing changes only the text */
  for (int k : {(int)grKeyLeft, (int)grKeyHome, (int)grKeyDelete, (int)grKeyEnd, 8, (int)grKeyRight}) {
    fakeLog.clear();
    key(k);
    EXPECT_FALSE(logged("string").empty()) << "redrawn after key " << k;
  }
  EXPECT_STREQ(in.text, "1");
  type("-12");
  fakeClipboard = "3x4";
  fakeHasClipboard = true;
  EXPECT_EQ(key(grKeyPaste), 1);
  EXPECT_STREQ(in.text, "1-1234");
  snprintf(in.text, sizeof in.text, "-12");
  fakeLog.clear();
  key(13);
  EXPECT_EQ(in.value, -5);
  EXPECT_STREQ(in.text, "-5");
  EXPECT_EQ(logged("string").back(), "string 2: 13 78 -5");
  EXPECT_EQ(callbacks, 1);

  key(8);
  key(8);
  type("99999999999");
  result = 0; /* a callback refusing the value ends the running loop */
  EXPECT_EQ(event(grEvButtonDown, 220, 20), 0);
  EXPECT_EQ(in.value, INT_MAX);
  EXPECT_STREQ(in.text, "2147483647");
  EXPECT_EQ(in.hasFocus, 0);
  EXPECT_EQ(callbacks, 2);

  /* A maximum stops the typed value at it. */
  in.flags = GR_INPUT_MIN | GR_INPUT_MAX;
  in.max = 10;
  result = 1;
  event(grEvButtonUp, 220, 20);
  click(30, 64);
  for (auto typed : {std::pair<const char *, int>{"9", 9}, {"10", 10}, {"11", 10}}) {
    snprintf(in.text, sizeof in.text, "%s", typed.first);
    key(13);
    EXPECT_EQ(in.value, typed.second) << typed.first;
  }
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
      {0.5f, 0.1f, GR_INPUT_MAX, 0, 1.2f, 0.5f, 0.1f},
      {0.5f, 0.1f, GR_INPUT_MIN, -1.2f, 0, 0.5f, 0.1f},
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
  EXPECT_EQ(in.reformat, 0);
  in.value = -0.04f;
  in.reformat = 1;
  ffvalInputDraw(&in);
  EXPECT_STREQ(in.text, "0");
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
  fakeClipboard = "-3e.5";
  fakeHasClipboard = true;
  EXPECT_EQ(key(grKeyPaste), 1);
  EXPECT_STREQ(in.text, "-3.5");
  key(13);
  EXPECT_FLOAT_EQ(in.value, -1.0f);
  key(grKeyHome);
  key(grKeyDelete);
  key(grKeyDelete);
  type(std::string(45, '9')); /* beyond the float range */
  key(13);
  EXPECT_FLOAT_EQ(in.value, 100.0f);

  /* Without a minimum a negative text stands. */
  in.flags = GR_INPUT_MAX;
  snprintf(in.text, sizeof in.text, "-3");
  key(13);
  EXPECT_FLOAT_EQ(in.value, -3.0f);

  /* Losing the focus commits the text as Enter does. */
  callbacks = 0;
  snprintf(in.text, sizeof in.text, "250");
  EXPECT_EQ(ffvalInputCommit(&in), 1);
  EXPECT_FLOAT_EQ(in.value, 100.0f);
  EXPECT_STREQ(in.text, "100");
  EXPECT_EQ(callbacks, 1);
}

}  // namespace
