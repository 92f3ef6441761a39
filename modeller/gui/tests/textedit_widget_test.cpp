/* The text editor widget through the dispatch over the port in memory:
   its row table under every edit, the keys with the caret moves and Shift
   selection, the clipboard, the mouse, the scrollbar and what it draws. */
#include <algorithm>
#include <random>
#include <sstream>

#include "gr_editrows.h"
#include "texteditkinds.h"

namespace {

std::string at(const char *what, int window, std::initializer_list<int> v) {
  std::string s = std::string(what) + " " + std::to_string(window) + ":";
  for (int x : v) s += " " + std::to_string(x);
  return s;
}

/* The colour set last before a log line, or "" when the line is missing. */
std::string colorBefore(const std::string &line) {
  auto it = std::find(fakeLog.begin(), fakeLog.end(), line);
  if (it == fakeLog.end()) return "";
  while (it != fakeLog.begin())
    if ((--it)->rfind("color ", 0) == 0) return it->substr(6);
  return "";
}

/* The rectangles filled in a colour, in the order drawn. */
std::vector<std::string> rectsIn(const std::string &color) {
  std::vector<std::string> out;
  std::string current;
  for (const std::string &l : fakeLog) {
    if (l.rfind("color ", 0) == 0) current = l.substr(6);
    if (l.rfind("rect ", 0) == 0 && current == color) out.push_back(l);
  }
  return out;
}

/* Rectangles and strings drawn with a y above top or below bottom. */
std::vector<std::string> drawnOutside(int top, int bottom) {
  std::vector<std::string> out;
  for (const std::string &l : fakeLog) {
    bool rect = l.rfind("rect ", 0) == 0;
    if (!rect && l.rfind("string ", 0) != 0) continue;
    std::istringstream in(l.substr(l.find(':') + 1));
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    in >> x1 >> y1;
    if (rect) in >> x2 >> y2;
    if (y1 < top || (rect ? y2 : y1) > bottom) out.push_back(l);
  }
  return out;
}

TEST_F(TextEdit, RowsHoldTheRowCapacityNewlineCounted) {
  struct Case {
    const char *text;
    std::vector<std::string> rows;
  } cases[] = {
      {"", {""}},
      {"123456789\n", {"123456789\n", ""}},       /* 9 visible and the newline fit */
      {"1234567890\n", {"1234567890", "\n", ""}}, /* 10 visible: the newline alone */
      {"abcdefghijklm", {"abcdefghij", "klm"}},   /* the first row obeys the limit too */
      {"ab\n\ncd", {"ab\n", "\n", "cd"}},
  };
  open("", false);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    textEditSetContent(ed, c.text);
    EXPECT_EQ(rows(), c.rows);
    EXPECT_EQ(ed->nbRows, (int)c.rows.size());
  }
  /* A pixel narrower, rows take 9 characters; an editor narrower than its
     contract still takes one. */
  ed->width = WIDTH - 1;
  textEditSetContent(ed, "123456789\n");
  EXPECT_EQ(rows(), (std::vector<std::string>{"123456789", "\n", ""}));
  ed->width = 24 + 7;
  textEditSetContent(ed, "ab");
  EXPECT_EQ(rows(), (std::vector<std::string>{"a", "b", ""}));
}

/* The view scrolls as far as the last row and no further; a view a pixel
   shorter than three rows shows two. */
TEST_F(TextEdit, TheViewScrollsToTheLastRowAndNoFurther) {
  struct Case {
    const char *text;
    int height;
    std::vector<int> keys;
    int topRow;
  } cases[] = {
      {"0\n1\n2\n3", HEIGHT, {grKeyDown, grKeyDown, grKeyDown}, 1},
      {"0\n1\n2", HEIGHT, {grKeyDown, grKeyDown, grKeyDown}, 0},
      {"0\n1\n2", HEIGHT - 1, {grKeyDown}, 0},
      {"0\n1\n2", HEIGHT - 1, {grKeyDown, grKeyDown}, 1},
      {"0\n1\n2", 6 + 17, {grKeyDown}, 1}, /* one row: Down scrolls by one */
  };
  open("");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    SCOPED_TRACE(c.height);
    ed->height = c.height;
    textEditSetContent(ed, c.text);
    for (int k : c.keys) key(k);
    EXPECT_EQ(ed->topRow, c.topRow);
    fakeHeldKeys.insert(grKeyLeftShift);
    key(grKeyPageDown); /* with Shift the view moves a full view, held */
    fakeHeldKeys.clear();
    EXPECT_EQ(ed->topRow, (int)std::max(0, ed->nbRows - (c.height - 6) / 17));
  }
}

/* Random typing, Backspace, Delete, kill-line, Tab and caret moves: after
   every key the text is what the key asked for and the rows, shifted in
   place or rebuilt, are those of the text. */
TEST_F(TextEdit, EveryEditKeepsTheRowTableOfTheText) {
  open("first line\nsecond one is long\n\nend");
  std::mt19937 random(7);
  const int keys[] = {'a',         'b',           'c', ' ',        13,        13,      8,         8,         8,
                      grKeyDelete, grKeyKillLine, 9,   grKeyRight, grKeyLeft, grKeyUp, grKeyDown, grKeyHome, grKeyEnd};
  for (int step = 0; step < 3000; step++) {
    int k = keys[random() % (sizeof keys / sizeof keys[0])];
    std::string before = text();
    int at = (int)(ed->rows[ed->cursorRow] - ed->text) + ed->cursorCol;
    key(k);
    SCOPED_TRACE(step);
    std::string want = before;
    if (k == 13 || (k >= 32 && k < 127)) {
      want.insert((size_t)at, 1, k == 13 ? '\n' : (char)k);
      ASSERT_EQ((int)(ed->rows[ed->cursorRow] - ed->text) + ed->cursorCol, at + 1);
      ASSERT_LT(ed->cursorRow, ed->topRow + 3); /* never typing below the view */
    } else if (k == 8 && at > 0) {
      want.erase((size_t)at - 1, 1);
    } else if (k == grKeyDelete && at < (int)before.size()) {
      want.erase((size_t)at, 1);
    } else if (k == grKeyKillLine && at < (int)before.size()) {
      size_t nl = before.find('\n', (size_t)at);
      want.erase((size_t)at, nl == (size_t)at ? 1 : nl == std::string::npos ? std::string::npos : nl - at);
    } else if (k == 9) {
      size_t n = text().size() - before.size();
      ASSERT_GE(n, 1u);
      want.insert((size_t)at, n, ' ');
    }
    ASSERT_EQ(text(), want);
    ASSERT_EQ(rows(), wrapRows(want, W));
    ASSERT_LE(ed->cursorCol, textEditRowEnd(ed, ed->cursorRow));
    ASSERT_GE(ed->textSize, (int)want.size() + 2);
  }
}

TEST_F(TextEdit, BufferGrowsBy1024BytesOnce) {
  open(std::string(1023, 'a').c_str());
  EXPECT_EQ(ed->textSize, 1025);
  key('b');
  EXPECT_EQ(ed->textSize, 2049);
  EXPECT_EQ(text(), "b" + std::string(1023, 'a'));
  EXPECT_EQ(ed->modified, 1);
  textEditSetContent(ed, std::string(2047, 'a').c_str());
  EXPECT_EQ(ed->textSize, 2049);
  key('b');
  EXPECT_EQ(ed->textSize, 3073);
}

/* The caret keys, from a caret to a caret: row lengths without their
   newline; Home and End go to the ends of the whole line, wrapped rows
   and all. */
TEST_F(TextEdit, CaretKeysMoveWithinTheText) {
  struct Case {
    int col, row, key, toCol, toRow;
    const char *text = "abcdefghijklm\nxy\n"; /* "abcdefghij" "klm\n" "xy\n" "" */
  } cases[] = {
      {1, 2, grKeyUp, 1, 1},
      {3, 1, grKeyUp, 3, 0},
      {0, 0, grKeyUp, 0, 0},
      {5, 0, grKeyDown, 3, 1},
      {1, 2, grKeyDown, 0, 3},
      {0, 3, grKeyDown, 0, 3},
      {0, 1, grKeyLeft, 10, 0},
      {0, 0, grKeyLeft, 0, 0},
      {3, 1, grKeyRight, 0, 2},
      {0, 3, grKeyRight, 0, 3},
      {2, 1, grKeyHome, 0, 0},
      {4, 0, grKeyEnd, 3, 1},
      {0, 2, grKeyPageUp, 0, 0},
      {2, 0, grKeyPageDown, 2, 2},
      /* "a\n" "bcdefghijk" "l\n" "xyz": Home goes back over a wrapped
         row, and no further than a line's first row */
      {1, 2, grKeyHome, 0, 1, "a\nbcdefghijkl\nxyz"},
      {2, 3, grKeyHome, 0, 3, "a\nbcdefghijkl\nxyz"},
  };
  open("");
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.text << " " << c.col << "," << c.row << " key " << c.key);
    textEditSetContent(ed, c.text);
    ed->cursorCol = c.col;
    ed->cursorRow = c.row;
    key(c.key);
    EXPECT_EQ(caret(), (std::vector<int>{c.toCol, c.toRow}));
  }
}

/* Caret keys scroll the view, and draw it all again, only when the caret
   leaves it: Up and Down by two thirds of it, Page up by a view less one,
   Page down by a full view. */
TEST_F(TextEdit, CaretKeysScrollOnlyWhenTheCaretLeavesTheView) {
  struct Case {
    int row, top, key, toRow, toTop;
    bool redrawn;
    int col = 0, toCol = 0;
  } cases[] = {
      {3, 3, grKeyUp, 2, 1, true},
      {5, 3, grKeyUp, 4, 3, false},
      {5, 3, grKeyDown, 6, 5, true},
      {4, 3, grKeyDown, 5, 3, false},
      {5, 3, grKeyPageUp, 3, 1, true},
      {4, 3, grKeyPageDown, 6, 6, true},
      {8, 7, grKeyPageDown, 9, 7, false},
      {9, 7, grKeyDown, 9, 7, false},
      {0, 0, grKeyUp, 0, 0, false},
      {4, 3, grKeyUp, 3, 3, false}, /* onto the view's top row */
      {1, 1, grKeyUp, 0, 0, true},  /* two thirds up would pass row 0 */
      /* the moves along the rows never scroll */
      {5, 3, grKeyRight, 5, 3, false, 0, 1},
      {5, 3, grKeyLeft, 4, 3, false, 0, 1},
      {5, 3, grKeyHome, 5, 3, false, 1, 0},
      {5, 3, grKeyEnd, 5, 3, false, 0, 1},
  };
  open("0\n1\n2\n3\n4\n5\n6\n7\n8\n9");
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.row << " top " << c.top << " key " << c.key);
    ed->cursorCol = c.col;
    ed->cursorRow = c.row;
    ed->topRow = c.top;
    fakeLog.clear();
    key(c.key);
    EXPECT_EQ(caret(), (std::vector<int>{c.toCol, c.toRow}));
    EXPECT_EQ(ed->topRow, c.toTop);
    EXPECT_EQ(
        std::count_if(fakeLog.begin(), fakeLog.end(), [](const std::string &l) { return l.rfind("string", 0) == 0; }),
        c.redrawn ? 3 : 0);
  }
}

/* Backspace removes the character before the caret and leaves the caret
   where it stood, across a line break or a wrapped row's end, and redraws
   from there. */
TEST_F(TextEdit, BackspaceLeavesTheCaretWhereTheCharacterStood) {
  struct Case {
    const char *text;
    int col, row;
    const char *result;
    int toCol, toRow;
    const char *drawn;
    int top = 0;
  } cases[] = {
      {"ab\ncd", 0, 1, "abcd", 2, 0, "abcd"},
      {"0123456789ab", 0, 1, "012345678ab", 9, 0, "012345678a"},
      {"abc\nd", 2, 0, "ac\nd", 1, 0, "c"},
      {"abcdefghijk\nz", 1, 1, "abcdefghij\nz", 0, 1, nullptr},
      {"abcdefghijk", 1, 1, "abcdefghij", 0, 1, nullptr},       /* the row emptied */
      {"abcdefghij\nz", 3, 0, "abdefghij\nz", 2, 0, "defghij"}, /* the line loses its row */
      /* a view at the bottom follows the lost row up and is drawn from its new top */
      {"abcdefghij\nz\n1\n2", 3, 0, "abdefghij\nz\n1\n2", 2, 0, "z", 2},
  };
  open("");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    textEditSetContent(ed, c.text);
    ed->cursorCol = c.col;
    ed->cursorRow = c.row;
    ed->topRow = c.top;
    fakeLog.clear();
    key(8);
    EXPECT_EQ(text(), c.result);
    EXPECT_EQ(rows(), wrapRows(c.result, W));
    EXPECT_EQ(caret(), (std::vector<int>{c.toCol, c.toRow}));
    if (!c.drawn) continue;
    bool drawn = false;
    for (const std::string &l : fakeLog) drawn |= l.rfind("string ", 0) == 0 && l.substr(l.rfind(' ') + 1) == c.drawn;
    EXPECT_TRUE(drawn) << c.drawn;
  }
}

/* In an empty text Backspace and Delete change nothing; a Backspace that
   removes a character marks the text changed. */
TEST_F(TextEdit, AnEmptyTextHasOneRowAndNothingToDelete) {
  open("");
  key(8);
  key(grKeyDelete);
  EXPECT_EQ(text(), "");
  EXPECT_EQ(rows(), (std::vector<std::string>{""}));
  EXPECT_EQ(caret(), (std::vector<int>{0, 0}));
  EXPECT_EQ(ed->modified, 0);
  textEditSetContent(ed, "ab");
  key(grKeyEnd);
  key(8);
  EXPECT_EQ(text(), "a");
  EXPECT_EQ(ed->modified, 1);
}

/* Typing redraws the rows it changed, and a caret that goes below the view
   scrolls it by two thirds of the view (at least a row), then as far as
   the caret. */
TEST_F(TextEdit, TypingRedrawsItsRowsAndKeepsTheCaretInView) {
  struct Case {
    const char *text;
    int col, row, top;
    int typed;
    int topAfter;
    const char *drawn; /* a row's text drawn from its start */
  } cases[] = {
      {"ab\ncd", 1, 0, 0, 'x', 0, "xb"},              /* the line from the caret */
      {"ab\ncd", 1, 0, 0, 13, 0, "b"},                /* the rows from the caret down */
      {"0\n1\n2\n3\n4\n5", 1, 2, 0, 13, 2, ""},       /* Return on the last row in view */
      {"0\n1\n2\n3456789012", 10, 3, 1, 'x', 2, "x"}, /* after a full row: below the view */
      {"0\n1\n2\n3\n4\n5\n6\n7\n8\n9", 1, 9, 0, 13, 8, ""},
      {"0\n1\n2\n3\n4\n5\n6\n7", 0, 1, 0, 'x', 0, "x1"}, /* in the view: no scroll */
      {"0\n1\n2\n3\n4\n5\n6\n7", 1, 5, 0, 'x', 3, "5x"},
      /* two rows below: the caret last in view */ /* the view scrolled away above */
      {"0123456789abc", 1, 0, 0, 'x', 0, "9abc"},  /* the next row of the line from its start */
      /* the caret above the view, where the scrollbar left it: a new line
         redraws the view from its top row, a character draws nothing */
      {"0\n1\n2\n3\n4\n5\n6\n7", 1, 0, 3, 13, 3, "2"},
      {"0\n1\n2\n3\n4\n5\n6\n7", 1, 0, 3, 'x', 3, nullptr},
  };
  open("");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    textEditSetContent(ed, c.text);
    ed->cursorCol = c.col;
    ed->cursorRow = c.row;
    ed->topRow = c.top;
    fakeLog.clear();
    key(c.typed);
    EXPECT_EQ(ed->topRow, c.topAfter);
    EXPECT_LT(ed->cursorRow, ed->topRow + 3);
    EXPECT_EQ(drawnOutside(Y + 3, Y + HEIGHT - 3), std::vector<std::string>{});
    bool drawn = false;
    for (const std::string &l : fakeLog)
      drawn |= l.rfind("string " + std::to_string(id) + ":", 0) == 0 &&
               (!c.drawn || (l.size() >= strlen(c.drawn) &&
                             l.compare(l.size() - strlen(c.drawn), std::string::npos, c.drawn) == 0));
    EXPECT_EQ(drawn, c.drawn != nullptr) << (c.drawn ? c.drawn : "nothing");
  }
}

TEST_F(TextEdit, KeysItHasNoUseForGoToCharFunc) {
  open("ab");
  EXPECT_EQ(ed->editState, 2);
  /* 31 is just below the characters */
  const std::vector<int> keys = {13, 9, 8, 1, 31, grKeyInsert, grKeyF1, grKeyCommand + 'Q', grKeyEscape};
  for (int k : keys) EXPECT_EQ(key(k), 1); /* passed on or not, a key leaves the loop running */
  EXPECT_EQ(text(), "\n   ab");            /* Return, four blanks, one erased */
  key(' ');
  key(255); /* the first and last characters are typed */
  EXPECT_EQ(text(),
            "\n    \xff"
            "ab");
  EXPECT_EQ(charKeys, keys);
  EXPECT_EQ(callbacks, (int)keys.size() + 2);
}

TEST_F(TextEdit, ReadOnlyEditorChangesNothingAndKeepsItsCaretShown) {
  open("abc\ndef", false);
  ed->editState = 0;
  click(0, 0); /* keys now reach the editor */
  charKeys.clear();
  for (int k : {(int)'x', 13, 8, (int)grKeyRight, (int)grKeyPaste}) key(k);
  EXPECT_EQ(text(), "abc\ndef");
  EXPECT_EQ(caret(), (std::vector<int>{0, 0}));
  EXPECT_EQ(charKeys, (std::vector<int>{'x', 13, 8, grKeyRight, grKeyPaste}));
  EXPECT_EQ(callbacks, 1); /* the click's release only */
  EXPECT_EQ(ed->editState, 0);
}

/* Presses and releases count only strictly inside the text area: on its
   edge pixels they neither select nor activate the editor. Every event
   answers 1, since an answer of 0 would end the program's loop. */
TEST_F(TextEdit, PressesAndReleasesCountOnlyStrictlyInsideTheArea) {
  struct Case {
    int x, y;
    bool counted;
  } cases[] = {
      {X + 3, cellY(0), false},      {X + 4, cellY(0), true},      /* left edge */
      {X + 3 + 77, cellY(0), false}, {X + 3 + 76, cellY(0), true}, /* right edge */
      {cellX(0), Y + 3, false},      {cellX(0), Y + 4, true},      /* top edge */
      {cellX(0), Y + 3 + 51, false}, {cellX(0), Y + 3 + 50, true}, /* bottom edge */
  };
  open("abc", false);
  /* Until then a new editor passes its keys on. */
  EXPECT_EQ(textEditEvent(grEvKey, 0, 0, 'x', ed), 1);
  EXPECT_EQ(text(), "abc");
  EXPECT_EQ(charKeys, std::vector<int>{'x'});
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    ed->editState = 1;
    callbacks = 0;
    EXPECT_EQ(event(grEvButtonDown, c.x, c.y), 1);
    EXPECT_EQ(sel().size(), c.counted ? 4u : 1u); /* a press inside starts an empty selection */
    EXPECT_EQ(event(grEvButtonUp, c.x, c.y), 1);
    EXPECT_EQ(ed->editState, c.counted ? 2 : 1);
    EXPECT_EQ(callbacks, c.counted ? 1 : 0);
    EXPECT_EQ(sel(), (std::vector<int>{-1}));
  }
  EXPECT_EQ(event(grEvButton2Down, cellX(1), cellY(0)), 1); /* the other buttons: nothing to do */
  EXPECT_EQ(event(grEvButton2Up, cellX(1), cellY(0)), 1);
  EXPECT_EQ(caret(), (std::vector<int>{0, 0}));
}

/* Two editors in one window: each event works on the layout of the
   editor it reaches, whichever was drawn last. */
TEST_F(TextEdit, EachEditorTakesItsOwnLayout) {
  open("abc\ndef");
  grObjDef head{};
  head.x = X;
  head.y = Y + HEIGHT + 10;
  head.width = WIDTH;
  head.height = HEIGHT;
  head.owner = &window;
  textEditDef *other = makeTextEdit(&head, "xyz");
  addObject(&window, other);
  fakeLog.clear();
  textEditDraw(other); /* its scrollbar where it stands */
  EXPECT_EQ(colorBefore(at("rect", id, {X + WIDTH - 18, head.y + 3, X + WIDTH - 3, head.y + HEIGHT - 3})), "129");
  click(2, 1);
  EXPECT_EQ(caret(), (std::vector<int>{2, 1}));
  delObject(&window, other);
  freeTextEdit(other);
  /* Whatever window was drawn in last, it draws in its own. */
  setDrawWindow(0);
  fakeLog.clear();
  key('x');
  EXPECT_NE(std::find(fakeLog.begin(), fakeLog.end(), at("string", id, {30, 47}) + " xf"), fakeLog.end());
  /* Made without text, with the default functions, an editor takes a
     release and a key it has no use for. */
  textEditDef *plain = makeTextEdit(&head, nullptr);
  EXPECT_EQ(textEditEvent(grEvButtonUp, cellX(0), head.y + 3 + 8, 0, plain), 1);
  EXPECT_EQ(plain->editState, 2);
  EXPECT_EQ(textEditEvent(grEvKey, 0, 0, grKeyF1, plain), 1);
  EXPECT_STREQ(plain->text, "");
  freeTextEdit(plain);
  /* An editor outside any window takes its operations and draws nothing. */
  head.owner = nullptr;
  textEditDef *loose = makeTextEdit(&head, "ab\ncd");
  fakeLog.clear();
  textEditGoto(loose, 1, 1);
  EXPECT_EQ((std::vector<int>{loose->cursorCol, loose->cursorRow}), (std::vector<int>{1, 1}));
  EXPECT_TRUE(fakeLog.empty());
  freeTextEdit(loose);
}

/* Only an active editor really erases its caret when it moves: until then
   the "erased" caret is drawn again in the text colour, so that it stays
   shown. The caret is drawn again where the click put it, and a key that
   moves it erases it where it stood. */
TEST_F(TextEdit, TheCaretIsErasedInTheBackColourOnlyWhenActive) {
  open("abc\ndef", false);
  const struct {
    int state, col, viewRow; /* the state, and where the click goes */
    std::vector<int> erased; /* the caret line drawn first */
    const char *color;
    std::vector<int> drawn;                                        /* the caret line where the click put it */
  } cases[] = {{1, 2, 1, {16, 15, 16, 30}, "0", {30, 32, 30, 47}}, /* the click that activates it */
               {2, 1, 0, {30, 32, 30, 47}, "215", {23, 15, 23, 30}},
               {0, 0, 0, {23, 15, 23, 30}, "0", {16, 15, 16, 30}}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.state);
    ed->editState = (unsigned char)c.state;
    fakeLog.clear();
    click(c.col, c.viewRow);
    EXPECT_EQ(colorBefore(at("line", id, {c.erased[0], c.erased[1], c.erased[2], c.erased[3]})), c.color);
    EXPECT_EQ(colorBefore(at("line", id, {c.drawn[0], c.drawn[1], c.drawn[2], c.drawn[3]})), "0");
  }
  ed->editState = 2;
  fakeLog.clear();
  key(grKeyRight);
  EXPECT_EQ(colorBefore(at("line", id, {16, 15, 16, 30})), "215");
  EXPECT_EQ(colorBefore(at("line", id, {23, 15, 23, 30})), "0");
}

TEST_F(TextEdit, ShiftMovesSelectAndTheClipboardCopiesCutsAndPastes) {
  open("abcdef\nghij");
  click(3, 0);
  shiftKey(grKeyLeft); /* exactly the character left of the caret */
  EXPECT_EQ(sel(), (std::vector<int>{2, 0, 3, 0}));
  shiftKey(grKeyLeft);
  shiftKey(grKeyRight);
  EXPECT_EQ(sel(), (std::vector<int>{2, 0, 3, 0}));
  shiftKey(grKeyRight); /* onto the end: nothing selected */
  EXPECT_EQ(sel(), (std::vector<int>{3, 0, 3, 0}));
  shiftKey(grKeyLeft);
  shiftKey(grKeyDown);
  shiftKey(grKeyEnd);
  EXPECT_EQ(sel(), (std::vector<int>{2, 0, 4, 1}));
  key(grKeyCopy);
  EXPECT_EQ(fakeClipboard, "cdef\nghij");
  key(grKeyCut);
  EXPECT_EQ(text(), "ab");
  EXPECT_EQ(sel(), (std::vector<int>{-1}));
  EXPECT_EQ(caret(), (std::vector<int>{2, 0}));
  key(grKeyPaste); /* inserted and selected */
  EXPECT_EQ(text(), "abcdef\nghij");
  EXPECT_EQ(sel(), (std::vector<int>{2, 0, 4, 1}));
  EXPECT_EQ(caret(), (std::vector<int>{4, 1}));
  key(grKeyLeft); /* without Shift the selection stays */
  EXPECT_EQ(sel(), (std::vector<int>{2, 0, 4, 1}));
  key('!'); /* typing drops it, not replacing it */
  EXPECT_EQ(text(), "abcdef\nghi!j");
  EXPECT_EQ(sel(), (std::vector<int>{-1}));
  key(grKeyCopy);
  EXPECT_EQ(fakeClipboard, "");
  fakeHasClipboard = false;
  key(grKeyPaste);
  EXPECT_EQ(text(), "abcdef\nghi!j");
  EXPECT_TRUE(charKeys.empty()); /* the moves, clipboard keys and typing stay with the editor */
}

/* Cut takes the selection, puts the caret where it began and rebuilds
   the rows; without a selection it empties the clipboard and takes
   nothing. */
TEST_F(TextEdit, CutTakesTheSelectionOnly) {
  open("abcdefghijkl\nmn");
  click(1, 0);
  shiftKey(grKeyDown);
  ed->modified = 0;
  fakeLog.clear();
  key(grKeyCut);
  EXPECT_NE(std::find(fakeLog.begin(), fakeLog.end(), at("string", id, {16, 30}) + " al"), fakeLog.end());
  EXPECT_EQ(fakeClipboard, "bcdefghijk");
  EXPECT_EQ(text(), "al\nmn");
  EXPECT_EQ(rows(), wrapRows("al\nmn", W));
  EXPECT_EQ(caret(), (std::vector<int>{1, 0}));
  EXPECT_EQ(ed->modified, 1);
  key(grKeyDown);
  key('X');
  EXPECT_EQ(text(), "al\nmXn");
  key(grKeyCut);
  EXPECT_EQ(fakeClipboard, "");
  EXPECT_EQ(text(), "al\nmXn");
  EXPECT_TRUE(charKeys.empty());
}

/* Shift with Up takes the start when the caret goes before it on its row,
   and the ends are swapped when the start passes the end; each Shift move
   redraws the selection. A click past a row's end or below the text puts
   the caret at the nearest place. */
TEST_F(TextEdit, ShiftUpMovesTheStartAndSwapsTheEnds) {
  open("abc\ndef");
  click(8, 2);
  EXPECT_EQ(caret(), (std::vector<int>{3, 1}));
  click(1, 0);
  fakeLog.clear();
  shiftKey(grKeyRight);
  EXPECT_EQ(colorBefore(at("rect", id, {23, 14, 29, 30})), "173");
  key(grKeyDown);
  key(grKeyRight);
  shiftKey(grKeyUp);
  EXPECT_EQ(sel(), (std::vector<int>{2, 0, 3, 0}));
  key(grKeyDown);
  shiftKey(grKeyUp); /* from row 1: the start goes up to the caret */
  EXPECT_EQ(caret(), (std::vector<int>{3, 0}));
  textEditSetContent(ed, "abc\ndef");
  click(1, 1);
  shiftKey(grKeyUp);
  EXPECT_EQ(sel(), (std::vector<int>{1, 0, 1, 1}));
  click(1, 0);
  key(grKeyDown);
  shiftKey(grKeyRight); /* from a caret that left the clicked row */
  EXPECT_EQ(sel(), (std::vector<int>{1, 1, 2, 1}));
  /* Up onto the start's row takes the start only when it goes right of
     it: onto the start itself the end follows, and left of it the end
     follows and passes the start. */
  click(1, 0);
  shiftKey(grKeyDown);
  shiftKey(grKeyUp);
  EXPECT_EQ(sel(), (std::vector<int>{1, 0, 1, 0}));
  click(3, 0);
  shiftKey(grKeyDown);
  shiftKey(grKeyLeft);
  shiftKey(grKeyLeft);
  shiftKey(grKeyUp);
  EXPECT_EQ(sel(), (std::vector<int>{1, 0, 3, 0}));
}

TEST_F(TextEdit, SelectionBoundaryKeyMarksEitherEnd) {
  open("abc\ndef");
  click(1, 0);
  shiftKey(grKeyRight);
  key(grKeySelBoundary); /* the end does not move: dropped */
  EXPECT_EQ(sel(), (std::vector<int>{-1}));
  key(grKeyDown);
  fakeLog.clear();
  key(grKeySelBoundary); /* on another row than the old selection's */
  EXPECT_EQ(sel(), (std::vector<int>{2, 1, 3, 1}));
  EXPECT_EQ(colorBefore(at("rect", id, {30, 31, 36, 47})), "173");
  key(grKeyUp);
  key(grKeySelBoundary); /* before the start, on the row above */
  EXPECT_EQ(sel(), (std::vector<int>{3, 0, 3, 1}));
  textEditSetContent(ed, "abc");
  click(1, 0);
  key(grKeySelBoundary); /* none yet: from the caret over one character */
  EXPECT_EQ(sel(), (std::vector<int>{1, 0, 2, 0}));
  EXPECT_EQ(caret(), (std::vector<int>{2, 0}));
  key(grKeyLeft);
  key(grKeyLeft);
  key(grKeySelBoundary); /* before the start: the start moves */
  EXPECT_EQ(sel(), (std::vector<int>{0, 0, 2, 0}));
  key(grKeyEnd);
  key(grKeySelBoundary); /* otherwise the end */
  EXPECT_EQ(sel(), (std::vector<int>{0, 0, 3, 0}));
  key(grKeySelBoundary); /* an end that does not move drops it */
  EXPECT_EQ(sel(), (std::vector<int>{-1}));
  textEditSetContent(ed, "abc\ndef");
  click(1, 0);
  key(grKeySelBoundary);
  key(grKeyDown);
  key(grKeyLeft);
  key(grKeySelBoundary); /* the end a row below, under the start */
  EXPECT_EQ(sel(), (std::vector<int>{1, 0, 1, 1}));
  EXPECT_TRUE(charKeys.empty());
}

/* A paste is inserted at the caret and selected up to its end: the end of
   its last row, or after a line break the start of the next row. */
TEST_F(TextEdit, PastesAreSelectedToTheirEnd) {
  struct Case {
    const char *text;
    int col, row;
    const char *pasted, *result;
    std::vector<int> sel;
  } cases[] = {
      {"abc", 0, 0, "xy", "xyabc", {0, 0, 2, 0}},
      {"abc", 0, 0, "xy\n", "xy\nabc", {0, 0, 0, 1}},
      {"abc\nde", 1, 1, "xy", "abc\ndxye", {1, 1, 3, 1}},
      {"", 0, 0, "0123456789", "0123456789", {0, 0, 10, 0}}, /* a full row */
  };
  open("");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.pasted);
    textEditSetContent(ed, c.text);
    ed->cursorCol = c.col;
    ed->cursorRow = c.row;
    fakeClipboard = c.pasted;
    fakeHasClipboard = true;
    fakeLog.clear();
    key(grKeyPaste);
    EXPECT_EQ(text(), c.result);
    EXPECT_EQ(rows(), wrapRows(c.result, W));
    EXPECT_EQ(sel(), c.sel);
    EXPECT_EQ(caret(), (std::vector<int>{c.sel[2], c.sel[3]}));
    EXPECT_EQ(ed->modified, 1);
    std::string first = wrapRows(c.result, W)[0];
    if (!first.empty() && first.back() == '\n') first.pop_back();
    EXPECT_NE(std::find(fakeLog.begin(), fakeLog.end(), at("string", id, {16, 30}) + " " + first), fakeLog.end());
  }
  /* Typed after a line break, a character starts the next row. */
  key('Z');
  textEditSetContent(ed, "abc");
  fakeClipboard = "xy\n";
  key(grKeyPaste);
  key('Z');
  EXPECT_EQ(text(), "xy\nZabc");
  /* An empty clipboard inserts nothing and selects nothing. */
  textEditSetContent(ed, "abc");
  fakeClipboard = "";
  key(grKeyPaste);
  EXPECT_EQ(text(), "abc");
  EXPECT_EQ(sel(), (std::vector<int>{-1}));
  EXPECT_EQ(ed->modified, 0);
  /* Inserted without selecting, the caret keeps its place before it. */
  textEditSetContent(ed, "abc");
  click(1, 0);
  shiftKey(grKeyRight);
  textEditAdd(ed, "xy", 0);
  EXPECT_EQ(text(), "abxyc");
  textEditAdd(ed, nullptr, 1); /* no text: nothing */
  EXPECT_EQ(text(), "abxyc");
  EXPECT_EQ(sel(), (std::vector<int>{-1}));
  EXPECT_EQ(caret(), (std::vector<int>{2, 0}));
}

/* A paste that makes the text 1023 bytes long takes a buffer of 2049; one
   byte shorter, 1025. */
TEST_F(TextEdit, APasteGrowsTheBufferBy1024Bytes) {
  for (int length : {1019, 1020}) {
    SCOPED_TRACE(length);
    open(std::string((size_t)length, 'a').c_str());
    fakeClipboard = "xyz";
    fakeHasClipboard = true;
    key(grKeyPaste);
    EXPECT_EQ(text().size(), (size_t)length + 3);
    EXPECT_EQ(ed->textSize, length + 3 == 1023 ? 2049 : 1025);
    delObject(&window, ed);  // the next editor takes its place in the window
    freeTextEdit(ed);
    ed = nullptr;
  }
}

TEST_F(TextEdit, DeleteRemovesTheCharacterAfterTheCaret) {
  open("abcdefghijKL");
  click(10, 0); /* the end of a full row */
  key(grKeyDelete);
  EXPECT_EQ(text(), "abcdefghijL");
  key(grKeyEnd);
  key(grKeyDelete); /* at the very end: nothing */
  EXPECT_EQ(text(), "abcdefghijL");
  click(1, 0);
  shiftKey(grKeyRight);
  shiftKey(grKeyRight);
  key(grKeyDelete); /* the caret at the selection's end: the selection goes */
  EXPECT_EQ(text(), "adefghijL");
  EXPECT_EQ(caret(), (std::vector<int>{1, 0}));
  shiftKey(grKeyRight);
  shiftKey(grKeyRight);
  key(grKeyLeft);
  key(grKeyDelete); /* on the end's row short of the end: one character */
  EXPECT_EQ(text(), "adfghijL");
  textEditSetContent(ed, "abc\ndef");
  click(1, 0);
  shiftKey(grKeyRight);
  key(grKeyDown);
  key(grKeyDelete); /* under the end's column: one character */
  EXPECT_EQ(text(), "abc\nde");
  EXPECT_TRUE(charKeys.empty());
}

TEST_F(TextEdit, KillLineClearsToTheLineEndOrJoinsTheNext) {
  open("abc\ndef");
  click(1, 0);
  shiftKey(grKeyRight);
  key(grKeyLeft);
  ed->modified = 0;
  fakeLog.clear();
  key(grKeyKillLine); /* drops the selection, redraws the row */
  EXPECT_EQ(sel(), (std::vector<int>{-1}));
  EXPECT_EQ(ed->modified, 1);
  EXPECT_NE(std::find(fakeLog.begin(), fakeLog.end(), at("string", id, {16, 47}) + " def"), fakeLog.end());
  EXPECT_EQ(text(), "a\ndef");
  key(grKeyKillLine);
  EXPECT_EQ(text(), "adef");
  EXPECT_EQ(caret(), (std::vector<int>{1, 0}));
  EXPECT_TRUE(charKeys.empty());
}

TEST_F(TextEdit, TabLinesUpWithTheNextWordOfTheRowAbove) {
  open("");
  struct Case {
    int col, row, blanks;
    const char *below; /* the caret's line under "abc def  " */
  } cases[] = {{4, 1, 5, "abcdefghi"},
               {8, 1, 1, "abcdefghi"},
               {9, 1, 4, "abcdefghi"},
               {2, 0, 4, "abcdefghi"},
               {2, 1, 2, "ab"}}; /* at the end of a line shorter than the row above */
  /* Under a full row without blanks after the caret: 4. */
  textEditSetContent(ed, "abcdefghijkl");
  click(2, 1);
  key(9);
  EXPECT_EQ(text(), "abcdefghijkl    ");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.col);
    std::string want = std::string("abc def  \n") + c.below;
    textEditSetContent(ed, want.c_str());
    click(c.col, c.row);
    key(9);
    want.insert((size_t)(c.row * 10 + c.col), (size_t)c.blanks, ' ');
    EXPECT_EQ(text(), want);
  }
}

TEST_F(TextEdit, PageKeysAndCentringScrollTheView) {
  open("0\n1\n2\n3\n4\n5\n6\n7\n8\n9");
  key(grKeyPageDown);
  EXPECT_EQ(caret(), (std::vector<int>{0, 2}));
  EXPECT_EQ(ed->topRow, 0);
  key(grKeyPageDown); /* by a full view */
  EXPECT_EQ(caret(), (std::vector<int>{0, 4}));
  EXPECT_EQ(ed->topRow, 3);
  key(grKeyPageUp); /* by a view less one */
  EXPECT_EQ(caret(), (std::vector<int>{0, 2}));
  EXPECT_EQ(ed->topRow, 1);
  key(grKeyPageUp);
  EXPECT_EQ(ed->topRow, 0);
  fakeLog.clear();
  key(grKeyPageUp); /* already at the top: no redraw */
  EXPECT_EQ(std::count_if(fakeLog.begin(), fakeLog.end(), [](const std::string &l) { return l.rfind("rect", 0) == 0; }),
            0);
  key(grKeyDown);
  key(grKeyDown);
  key(grKeyDown); /* below the view: two thirds of it */
  EXPECT_EQ(ed->topRow, 2);
  key(grKeyPageDown);
  EXPECT_EQ(caret(), (std::vector<int>{0, 5}));
  EXPECT_EQ(ed->topRow, 5);
  key(grKeyCenter);
  EXPECT_EQ(ed->topRow, 4);
  ed->height = 6 + 4 * 17; /* four rows shown: the caret's row third */
  fakeLog.clear();
  key(grKeyCenter);
  EXPECT_EQ(ed->topRow, 3);
  EXPECT_NE(std::find(fakeLog.begin(), fakeLog.end(), at("string", id, {16, 30}) + " 3"), fakeLog.end());
  EXPECT_TRUE(charKeys.empty());
}

TEST_F(TextEdit, MouseDragSelectsAndScrollsBeyondTheArea) {
  open("0\n1\n2\n3\n4\n5\n6\n7\n8\n9");
  event(grEvButtonDown, cellX(0), cellY(0));
  event(grEvDrag, cellX(5), cellY(1));
  EXPECT_EQ(sel(), (std::vector<int>{0, 0, 1, 1}));
  event(grEvDrag, cellX(0), Y + HEIGHT + 5); /* below: one row per drag */
  event(grEvDrag, cellX(0), Y + HEIGHT + 5);
  EXPECT_EQ(ed->topRow, 2);
  EXPECT_EQ(sel(), (std::vector<int>{0, 0, 1, 1}));
  event(grEvButtonUp, cellX(1), cellY(2));
  EXPECT_EQ(caret(), (std::vector<int>{1, 4}));
  EXPECT_EQ(sel(), (std::vector<int>{0, 0, 1, 1}));
  EXPECT_EQ(callbacks, 1);
  /* Dragged back onto its anchor, a selection is empty and the release
     drops it. */
  event(grEvButtonDown, cellX(0), cellY(1));
  event(grEvDrag, cellX(0), cellY(2));
  EXPECT_EQ(sel(), (std::vector<int>{0, 3, 0, 4}));
  EXPECT_EQ(event(grEvDrag, cellX(0), cellY(1)), 1);
  event(grEvButtonUp, cellX(0), cellY(1));
  EXPECT_EQ(sel(), (std::vector<int>{-1}));
  /* A drag along a row or down a column keeps its selection after the
     release. */
  textEditSetContent(ed, "abcd\nefgh");
  struct Case {
    int fromCol, fromRow, toCol, toRow;
    std::vector<int> sel;
  } drags[] = {
      {1, 0, 3, 0, {1, 0, 3, 0}},
      {1, 0, 1, 1, {1, 0, 1, 1}},
  };
  for (const Case &c : drags) {
    SCOPED_TRACE(testing::Message() << c.toCol << "," << c.toRow);
    event(grEvButtonDown, cellX(c.fromCol), cellY(c.fromRow));
    event(grEvDrag, cellX(c.toCol), cellY(c.toRow));
    event(grEvButtonUp, cellX(c.toCol), cellY(c.toRow));
    EXPECT_EQ(sel(), c.sel);
  }
  /* A press drops the old selection and redraws its rows. */
  fakeLog.clear();
  event(grEvButtonDown, cellX(0), cellY(0));
  EXPECT_EQ(colorBefore(at("rect", id, {13, 31, 90, 47})), "215");
  event(grEvButtonUp, cellX(0), cellY(0));
  /* Of a selection reaching above and below the view, only the rows in
     view are drawn again, inside the area and no longer selected. */
  textEditSetContent(ed, "0\n1\n2\n3\n4\n5\n6\n7\n8\n9");
  ed->selStartCol = ed->selStartRow = ed->selEndCol = 0;
  ed->selEndRow = 9;
  ed->topRow = 3;
  fakeLog.clear();
  event(grEvButtonDown, cellX(0), cellY(1));
  EXPECT_EQ(rectsIn("215"),
            (std::vector<std::string>{at("rect", id, {13, 14, 90, 30}), at("rect", id, {13, 31, 90, 47}),
                                      at("rect", id, {13, 48, 90, 64})}));
  EXPECT_EQ(rectsIn("173"), std::vector<std::string>{});
  EXPECT_EQ(drawnOutside(Y + 3, Y + HEIGHT - 3), std::vector<std::string>{});
  event(grEvButtonUp, cellX(0), cellY(1));
}

/* A drag before its anchor selects from the pointer to the anchor, and
   back after it from the anchor; rows leaving the selection are redrawn.
   The area's edge rows of pixels scroll: its first above, the one past
   its last below, by one row and with a redraw. */
TEST_F(TextEdit, DragsEitherSideOfTheAnchorAndAtTheAreasEdges) {
  open("0123\n1234\n2\n3\n4\n5\n6");
  event(grEvButtonDown, cellX(3), cellY(1));
  event(grEvDrag, cellX(1), cellY(0));
  EXPECT_EQ(sel(), (std::vector<int>{1, 0, 3, 1}));
  event(grEvDrag, cellX(1), cellY(2));
  EXPECT_EQ(sel(), (std::vector<int>{3, 1, 1, 2}));
  fakeLog.clear();
  event(grEvDrag, cellX(1), cellY(1)); /* row 2 leaves the selection */
  EXPECT_EQ(sel(), (std::vector<int>{1, 1, 3, 1}));
  EXPECT_EQ(colorBefore(at("rect", id, {13, 48, 90, 64})), "215");
  event(grEvDrag, cellX(4), cellY(1)); /* after the anchor on its row */
  EXPECT_EQ(sel(), (std::vector<int>{3, 1, 4, 1}));
  event(grEvDrag, cellX(1), cellY(1));
  struct Case {
    int y, topRow;
  } edges[] = {
      {Y + 3 + 51, 1}, {Y + 3 + 51, 2}, {Y + 3 + 50, 2}, /* the last row of pixels selects */
      {Y + 3 + 1, 2},  {Y + 3, 1},      {Y - 5, 0},      {Y - 5, 0},
  };
  for (const Case &c : edges) {
    SCOPED_TRACE(c.y);
    fakeLog.clear();
    event(grEvDrag, cellX(0), c.y);
    EXPECT_EQ(ed->topRow, c.topRow);
  }
  event(grEvDrag, cellX(0), Y + 3 + 51);
  EXPECT_NE(std::find(fakeLog.begin(), fakeLog.end(), at("string", id, {16, 30}) + " 1234"), fakeLog.end());
  event(grEvButtonUp, cellX(0), cellY(0));
}

TEST_F(TextEdit, ScrollbarHoldsTheMouseAndTheKeys) {
  open("0\n1\n2\n3\n4\n5\n6\n7\n8\n9");
  int barX = X + WIDTH - 18 + 7, barTop = Y + 3;
  event(grEvButtonDown, barX, barTop + 5); /* on the thumb */
  EXPECT_EQ(ed->scrollGrab, 1);
  key('x');
  EXPECT_EQ(text(), "0\n1\n2\n3\n4\n5\n6\n7\n8\n9");
  event(grEvDrag, barX, barTop + 8 + 34); /* the thumb to the bottom */
  EXPECT_EQ(ed->topRow, 7);
  event(grEvButtonUp, barX, barTop + 8 + 34);
  EXPECT_EQ(ed->scrollGrab, 0);
  key('x');
  EXPECT_EQ(text()[0], 'x');
  /* The thumb takes the view over the rows it can scroll, rounded down,
     and the view is drawn again from its new top row: 294 thousandths of
     17 rows is row 4; with one row to scroll the bottom is row 1. A press
     and release on the thumb leave the view where it was. */
  struct Case {
    int lines, top, pressY, dragY, topRow;
  } cases[] = {
      {20, 0, barTop + 5, barTop + 8 + 10, 4},
      {4, 0, barTop + 5, barTop + 8 + 34, 1},
      {10, 3, barTop + 22, 0, 3}, /* the thumb of row 3 covers 28 .. 43 */
      {10, 7, barTop + 50, 0, 7}, /* at the bottom it covers 48 .. 63 */
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.lines);
    std::string lines;
    for (int i = 0; i < c.lines; i++) lines += (i ? "\n" : "") + std::to_string(i);
    textEditSetContent(ed, lines.c_str());
    ed->topRow = c.top;
    fakeLog.clear();
    EXPECT_EQ(event(grEvButtonDown, barX, c.pressY), 1);
    if (c.dragY) {
      EXPECT_EQ(event(grEvDrag, barX, c.dragY), 1);
    }
    EXPECT_EQ(event(grEvButtonUp, barX, c.dragY ? c.dragY : c.pressY), 1);
    EXPECT_EQ(ed->topRow, c.topRow);
    if (c.dragY) {
      EXPECT_NE(std::find(fakeLog.begin(), fakeLog.end(), at("string", id, {16, 30}) + " " + std::to_string(c.topRow)),
                fakeLog.end());
    } else {
      EXPECT_TRUE(
          std::none_of(fakeLog.begin(), fakeLog.end(), [](const std::string &l) { return l.rfind("string", 0) == 0; }));
    }
  }
  /* The bar takes presses strictly inside it, 15 pixels wide from 18
     pixels left of the editor's right edge. */
  struct Edge {
    int x;
    bool grabbed;
  } edges[] = {{X + WIDTH - 18, false}, {X + WIDTH - 17, true}, {X + WIDTH - 4, true}, {X + WIDTH - 3, false}};
  for (const Edge &e : edges) {
    SCOPED_TRACE(e.x);
    event(grEvButtonDown, e.x, barTop + 5);
    EXPECT_EQ(ed->scrollGrab, e.grabbed);
    event(grEvButtonUp, e.x, barTop + 5);
  }
}

TEST_F(TextEdit, DrawsRowsAtTheirBaselinesOverTheSelection) {
  open("abc\ndef");
  click(1, 0);
  shiftKey(grKeyDown);
  shiftKey(grKeyRight);
  fakeLog.clear();
  textEditDraw(ed);
  /* The sunken frame and the scrollbar's groove. */
  EXPECT_EQ(colorBefore(at("line", id, {X + WIDTH - 1, Y, X + 1, Y})), "0");
  EXPECT_EQ(colorBefore(at("rect", id, {X + WIDTH - 18, Y + 3, X + WIDTH - 3, Y + HEIGHT - 3})), "129");
  /* Text from x 16, baselines at the band bottoms 30 and 47; the selection
     from column 1 of row 0 to the area's right edge (90), then row 1 up to
     column 2. */
  EXPECT_EQ(colorBefore(at("string", id, {16, 30}) + " abc"), "0");
  EXPECT_EQ(colorBefore(at("string", id, {16, 47}) + " def"), "0");
  EXPECT_EQ(colorBefore(at("rect", id, {23, 14, 90, 30})), "173");
  EXPECT_EQ(colorBefore(at("rect", id, {16, 31, 29, 47})), "173");
  /* The caret at (2, 1), inside the text colour, clipped to the area and
     the clip given up after it. */
  auto caretLine = std::find(fakeLog.begin(), fakeLog.end(), at("line", id, {30, 32, 30, 47}));
  ASSERT_NE(caretLine, fakeLog.end());
  EXPECT_EQ(colorBefore(*caretLine), "0");
  EXPECT_EQ(*(caretLine - 2), at("clip", id, {13, 13, 90, 64}));
  EXPECT_EQ(*(caretLine + 1), at("clip", id, {0, 0, 0, 0}));
  /* Inside a holder, the holder's clip is given up after the drawing. */
  grObjDef holder{};
  holder.width = holder.height = 200;
  ed->parent = &holder;
  fakeLog.clear();
  textEditDraw(ed);
  ed->parent = nullptr;
  EXPECT_EQ(fakeLog.front(), at("pclip", id, {0, 0, 200, 200}));
  EXPECT_EQ(fakeLog.back(), at("pclip", id, {0, 0, 0, 0}));
  /* Only the selected stretches are painted: none on the rows before and
     after the selection, none on an end row that it leaves at column 0;
     scrolled, the bands move up with the rows. */
  ed->height = 6 + 4 * 17;
  textEditSetContent(ed, "abc\ndef\nghi\njkl\nmno");
  ed->selStartCol = 2;
  ed->selStartRow = 1;
  ed->selEndCol = 0;
  ed->selEndRow = 2;
  fakeLog.clear();
  textEditDraw(ed);
  EXPECT_EQ(rectsIn("173"), std::vector<std::string>{at("rect", id, {30, 31, 90, 47})});
  ed->selEndCol = 1;
  ed->topRow = 1;
  fakeLog.clear();
  textEditDraw(ed);
  EXPECT_EQ(rectsIn("173"),
            (std::vector<std::string>{at("rect", id, {30, 14, 90, 30}), at("rect", id, {16, 31, 22, 47})}));
  ed->height = HEIGHT;
  /* Below the last row the area is cleared down to its last pixel row,
     which a view one pixel taller than two rows also has: the rows'
     bands, then the rest. */
  const std::string band0 = at("rect", id, {13, 14, 90, 30}), band1 = at("rect", id, {13, 31, 90, 47});
  struct Case {
    const char *text;
    int height;
    std::vector<std::string> filled;
  } below[] = {
      {"a", HEIGHT, {band0, at("rect", id, {13, 31, 90, 64})}},
      {"a\nb", HEIGHT, {band0, band1, at("rect", id, {13, 48, 90, 64})}},
      {"a\nb\nc", HEIGHT, {band0, band1, at("rect", id, {13, 48, 90, 64})}}, /* the third band */
      {"a\nb\nc", 6 + 2 * 17 + 1, {band0, band1, at("rect", id, {13, 48, 90, 48})}},
  };
  for (const Case &c : below) {
    SCOPED_TRACE(c.text);
    ed->height = c.height;
    textEditSetContent(ed, c.text);
    fakeLog.clear();
    textEditDraw(ed);
    EXPECT_EQ(rectsIn("215"), c.filled);
  }
  ed->height = HEIGHT;
  textEditSetContent(ed, "abc\ndef");
  click(1, 0);
  shiftKey(grKeyDown);
  shiftKey(grKeyRight);
  /* Backspace keeps the selection and redraws its row from the caret:
     the selected stretch is painted from there, not over the characters
     left of it. */
  fakeLog.clear();
  key(8);
  EXPECT_EQ(text(), "abc\ndf");
  EXPECT_EQ(colorBefore(at("rect", id, {23, 31, 90, 47})), "215");
  EXPECT_EQ(colorBefore(at("rect", id, {23, 31, 29, 47})), "173");
  EXPECT_EQ(colorBefore(at("string", id, {23, 47}) + " f"), "0");
  /* A caret strictly inside the selection is erased in its colour. */
  fakeLog.clear();
  key(grKeyLeft);
  EXPECT_EQ(colorBefore(at("line", id, {23, 32, 23, 47})), "173");
}

}  // namespace
