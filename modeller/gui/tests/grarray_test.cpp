/* The array widget, its "Cell Edit" window and the askArray dialog over the
   port in memory: events go through the dispatch, drawing is read from the
   port's log. */
#include <string.h>

#include "color.h"
#include "g_altobj.h"
#include "listkinds.h"

namespace {

int edits = 0, editColumn = -1, editRow = -1;
void countEdit(grObjDef *, int column, int row) {
  edits++;
  editColumn = column;
  editRow = row;
}

class Array : public ::testing::Test {
 protected:
  ScopedKinds kinds;
  grWindowDef window{};
  int id = 0;
  grUserDef *obj = nullptr;
  arrayDef *a = nullptr;

  void SetUp() override {
    fakePortReset();
    installButtonKinds(kinds);
    installListKinds(kinds);
    initColorVar();
    id = addWindow(&window, 4, 4, "array", 400, 300);
    edits = 0;
  }
  void TearDown() override {
    if (obj) delObject(&window, obj);
    freeArrayObj(obj);
    while (fakeWaiting()) waitEvent(0);
    rmWindow(id);
    cleanWindow(&window);
  }
  /* rows x columns cells of size x size in an object at (10, 10) of
     width x height; without scrollbars unless asked. */
  void make(int rows, int columns, int size, int width = 106, int height = 106, bool bars = false) {
    grObjDef templ = makeWidget<grObjDef>(grUser, &window, 10, 10, width, height);
    obj = makeArrayObj(&templ, rows, columns, size, size, countEdit);
    a = (arrayDef *)obj->data;
    if (!bars) a->vScroll = a->hScroll = -1;
    addObject(&window, obj);
  }
  int ev(int type, int x, int y, int key = 0) { return mainEvent(id, type, x, y, key); }
  void click(int x, int y) {
    ev(grEvButtonDown, x, y);
    ev(grEvButtonUp, x, y);
  }
  /* A click in the middle of a cell of size 30 (no scrolling). */
  void clickCell(int column, int row) { click(13 + 30 * column + 15, 13 + 30 * row + 15); }
  void type(int key) { ev(grEvKey, 0, 0, key); }
  std::string text(int column, int row) {
    arrayCellDef *c = arrayCell(a, column, row);
    return c && c->text ? c->text : "";
  }
};

TEST_F(Array, TypingInsertsAtTheCaret) {
  make(3, 3, 30);
  arraySetText(a, 1, 0, "0");
  clickCell(1, 0);
  EXPECT_EQ(a->curColumn, 1);
  EXPECT_EQ(a->curPos, 1);
  type('1');
  type('2');
  EXPECT_EQ(text(1, 0), "012");
  EXPECT_EQ(a->curPos, 3);
  type(grKeyLeft);
  type(grKeyLeft);
  type(8);
  EXPECT_EQ(text(1, 0), "12");
  type(grKeyDelete);
  EXPECT_EQ(text(1, 0), "2");
  EXPECT_EQ(a->curPos, 0);
  /* Keys outside the typed range do nothing. */
  type(grKeyF1);
  type(27);
  EXPECT_EQ(text(1, 0), "2");
}

/* "é" is two bytes, "€" three: the caret steps over, deletes and is drawn
   after whole characters. */
TEST_F(Array, TheCaretTakesMultiByteCharactersWhole) {
  make(3, 3, 30);
  arraySetText(a, 1, 0, "\xC3\xA9\xE2\x82\xAC");
  clickCell(1, 0);
  EXPECT_EQ(a->curPos, 5);
  type(grKeyLeft);
  EXPECT_EQ(a->curPos, 2);
  fakeLog.clear();
  drawArray(obj);
  /* "é€" is two cells wide, centred at 51: the caret one cell in */
  EXPECT_TRUE(wasLogged("string 2: 51 36 \xC3\xA9\xE2\x82\xAC"));
  EXPECT_TRUE(wasLogged("line 2: 58 37 58 18"));
  type(8);
  EXPECT_EQ(text(1, 0), "\xE2\x82\xAC");
  EXPECT_EQ(a->curPos, 0);
  type(grKeyRight);
  EXPECT_EQ(a->curPos, 3);
  type(grKeyLeft);
  type(grKeyDelete);
  EXPECT_EQ(text(1, 0), "");
}

TEST_F(Array, CursorKeysWalkTheCells) {
  make(3, 3, 30);
  arraySetText(a, 0, 0, "abc");
  arraySetText(a, 2, 0, "xy");
  arraySetText(a, 2, 2, "end");
  const struct {
    int column, row, pos, key, toColumn, toRow, toPos;
  } cases[] = {
      {2, 2, 1, 9, 2, 2, 1},          /* Tab in the last cell stays */
      {2, 2, 3, grKeyRight, 2, 2, 0}, /* Right at the end of the last cell */
      {0, 0, 0, grKeyLeft, 0, 0, 3},  /* Left at the start of the first cell */
      {2, 0, 2, 9, 0, 1, 2},          /* Tab wraps to the next row */
      {2, 0, 2, grKeyRight, 0, 1, 0}, /* Right at the end moves as Tab, caret 0 */
      {0, 0, 9, grKeyRight, 1, 0, 0}, /* a caret past the text clamps first */
      {0, 1, 0, grKeyLeft, 2, 0, 2},  /* Left wraps to the previous row's end */
      {2, 1, 0, grKeyUp, 2, 0, 2},    /* Up: the text's length */
      {2, 0, 0, grKeyUp, 2, 0, 0},    /* Up in row 0 does nothing */
      {2, 1, 0, grKeyDown, 2, 2, 3},  /* Down */
      {2, 2, 1, grKeyDown, 2, 2, 1},  /* Down in the last row does nothing */
      {1, 0, 0, 9, 2, 0, 0},          /* Tab to the last column */
      {2, 1, 0, 9, 0, 2, 0},          /* Tab from the middle row's end to the last row */
      {1, 0, 0, grKeyLeft, 0, 0, 3},  /* Left at 0 to the previous column's end */
      {0, 0, 1, grKeyLeft, 0, 0, 0},  /* Left from 1 stays in the cell */
  };
  clickCell(1, 1); /* the focus */
  for (auto c : cases) {
    SCOPED_TRACE(testing::Message() << c.column << "," << c.row << " key " << c.key);
    a->curColumn = c.column, a->curRow = c.row, a->curPos = c.pos;
    fakeLog.clear();
    type(c.key);
    EXPECT_EQ(a->curColumn, c.toColumn);
    EXPECT_EQ(a->curRow, c.toRow);
    EXPECT_EQ(a->curPos, c.toPos);
    bool stays = (c.key == grKeyUp && c.row == 0) || (c.key == grKeyDown && c.row == 2);
    EXPECT_EQ(logged("rect").empty(), stays) << "redrawn after a move";
  }
}

/* Typing, Delete and Backspace at the text's edges and by whole
   characters; a caret left outside the text is brought in first; codes
   from 32 to 255 are typed, others leave the cell and its drawing alone. */
TEST_F(Array, EditingKeysAtTheTextsEdges) {
  make(3, 3, 30);
  clickCell(1, 1);
  const struct {
    const char *text;
    int pos, key;
    const char *after;
    int toPos;
    bool redrawn;
  } cases[] = {
      {"abc", 0, grKeyDelete, "bc", 0, true},
      {"abc", 2, grKeyDelete, "ab", 2, true},
      {"abc", 3, grKeyDelete, "abc", 3, true},
      {"\xC3\xA9"
       "a",
       0, grKeyDelete, "a", 0, true},
      {"abc", 1, 8, "bc", 0, true},
      {"abc", 0, 8, "abc", 0, true},
      {"abc", 3, 8, "ab", 2, true},
      {"a\xC3\xA9", 3, 8, "a", 1, true},
      {"\xC3\xA9\xC3\xA9", 2, grKeyRight, "\xC3\xA9\xC3\xA9", 4, true},
      {"", 0, 'x', "x", 1, true},
      {"abc", 0, 'x', "xabc", 1, true},
      {"abc", 1, 'x', "axbc", 2, true},
      {"abc", 3, 'x', "abcx", 4, true},
      {"abc", 9, 'x', "abcx", 4, true},
      {"abc", -2, 'x', "xabc", 1, true},
      {"abc", 1, ' ', "a bc", 2, true},
      {"abc", 1, 255,
       "a\xFF"
       "bc",
       2, true},
      {"abc", 1, 31, "abc", 1, false},
      {"abc", 1, 256, "abc", 1, false},
  };
  for (auto c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.text << "\" at " << c.pos << " key " << c.key);
    arraySetText(a, 1, 1, c.text);
    a->curPos = c.pos;
    fakeLog.clear();
    type(c.key);
    EXPECT_EQ(text(1, 1), c.after);
    EXPECT_EQ(a->curPos, c.toPos);
    EXPECT_EQ(!logged("rect").empty(), c.redrawn);
  }
}

TEST_F(Array, ReadOnlyCellsIgnoreEditsButTheCursorMoves) {
  make(3, 3, 30);
  arraySetText(a, 0, 0, "ro");
  arrayCell(a, 0, 0)->editable = 0;
  clickCell(1, 0);
  clickCell(0, 0);
  for (int key : {(int)'x', 8, (int)grKeyDelete}) type(key);
  type(grKeyLeft);
  type(grKeyDelete);
  EXPECT_EQ(text(0, 0), "ro");
  EXPECT_EQ(a->curPos, 1);
  type(9);
  EXPECT_EQ(a->curColumn, 1);
}

TEST_F(Array, SecondClickOnTheCursorCellCallsItsEditFunction) {
  make(3, 3, 30);
  clickCell(2, 1);
  EXPECT_EQ(edits, 0);
  clickCell(2, 1);
  EXPECT_EQ(edits, 1);
  EXPECT_EQ(editColumn, 2);
  EXPECT_EQ(editRow, 1);
}

TEST_F(Array, ClicksPastTheLastCellNameNoCell) {
  make(2, 2, 30);
  clickCell(1, 1);
  click(13 + 80, 13 + 80);
  click(13 + 80, 13 + 10);
  EXPECT_EQ(a->curColumn, 1);
  EXPECT_EQ(a->curRow, 1);
  EXPECT_EQ(edits, 0);

  /* The view starts at (13, 13), its edge included. */
  const struct {
    int x, y;
    bool moves;
  } edges[] = {{12, 28, false}, {13, 28, true}, {28, 12, false}, {28, 13, true}};
  for (auto e : edges) {
    a->curColumn = a->curRow = 1;
    fakeLog.clear();
    arrayEvent(grEvButtonUp, e.x, e.y, 0, obj);
    EXPECT_EQ(a->curColumn == 0 && a->curRow == 0, e.moves) << e.x << ", " << e.y;
    EXPECT_EQ(logged("rect").empty(), !e.moves) << "redrawn when the cursor moved";
  }
}

TEST_F(Array, VerticalBarScrollsTheRows) {
  /* 10 rows of 20 in a view 100 high; the bar at (98, 13), 15 x 85. */
  make(10, 1, 20, 106, 106, true);
  a->hScroll = -1;
  for (int r = 0; r < 10; r++) arraySetText(a, 0, r, std::to_string(r).c_str());
  ev(grEvButtonDown, 105, 18);
  ev(grEvDrag, 105, 98);
  ev(grEvButtonUp, 105, 98);
  EXPECT_EQ(a->vScroll, 1000);
  /* Scrolled by 100 pixels: row 5 is at the top of the view. */
  fakeLog.clear();
  drawArray(obj);
  EXPECT_TRUE(wasLogged("string 2: 19 31 5"));
  EXPECT_EQ(logged("string").size(), 5u);
  click(20, 15);
  EXPECT_EQ(a->curRow, 5);
}

TEST_F(Array, CellsSmallerThanTheViewDoNotScrollBeforeTheFirst) {
  make(2, 1, 20, 106, 106, true);
  a->vScroll = 1000;
  a->hScroll = 700;
  click(20, 15);
  EXPECT_EQ(a->curRow, 0);
  EXPECT_EQ(a->curColumn, 0);
  fakeLog.clear();
  drawArray(obj);
  EXPECT_TRUE(wasLogged("rect 2: 14 14 33 33")); /* cell (0, 0) in place */
}

TEST_F(Array, FixedHeaderRowStaysAtTheTop) {
  make(10, 1, 20, 106, 106, true);
  a->hScroll = -1;
  a->flags = ARRAY_FIXED_ROW;
  a->vScroll = 1000;
  arraySetText(a, 0, 0, "head");
  arraySetText(a, 0, 6, "six");
  fakeLog.clear();
  drawArray(obj);
  /* Row 0 at the top, row 6 below it, clipped under the header's line. */
  EXPECT_TRUE(wasLogged("string 2: 9 31 head"));
  EXPECT_TRUE(wasLogged("string 2: 13 51 six"));
  EXPECT_TRUE(wasLogged("clip 2: 13 34 33 53"));
}

TEST_F(Array, CellsDrawTheirBordersTextAndCaret) {
  make(3, 3, 30);
  /* The last cell, (2, 2) at (73, 73): drawn last, its lines are not
     drawn over by a neighbour. */
  arrayCellDef *c = arrayCell(a, 2, 2);
  c->borders = ARRAY_BORDER_TOP | ARRAY_BORDER_BOTTOM;
  c->backColor = 180;
  c->textColor = 5;
  arraySetText(a, 2, 2, "ab");
  const struct {
    int align;
    const char *at;
  } cases[] = {{0, "86 96"}, {1, "81 90"}, {2, "76 96"}, {3, "81 100"}, {4, "81 96"}, {9, "81 96"}};
  for (auto k : cases) {
    SCOPED_TRACE(k.align);
    c->align = (unsigned char)k.align;
    a->curColumn = 1;
    fakeLog.clear();
    drawArray(obj);
    EXPECT_EQ(lastColorOf(std::string("string 2: ") + k.at + " ab"), "5");
  }
  EXPECT_EQ(lastColorOf("rect 2: 74 74 103 103"), "180");
  EXPECT_TRUE(wasLogged("clip 2: 73 73 103 103"));
  EXPECT_EQ(lastColorOf("line 2: 73 73 103 73"), "0");     /* top: set */
  EXPECT_EQ(lastColorOf("line 2: 103 73 103 103"), "215"); /* right: clear */
  EXPECT_EQ(lastColorOf("line 2: 73 103 103 103"), "0");   /* bottom */
  EXPECT_EQ(lastColorOf("line 2: 73 73 73 103"), "215");   /* left */
  /* The empty cursor cell (1, 0) shows the caret in its middle. */
  EXPECT_EQ(lastColorOf("line 2: 58 37 58 18"), "0");

  /* The caret in the cursor cell's text, clamped to the text. */
  c->align = 2;
  a->curColumn = a->curRow = 2;
  a->curPos = 9;
  fakeLog.clear();
  drawArray(obj);
  EXPECT_EQ(a->curPos, 2);
  EXPECT_EQ(lastColorOf("line 2: 90 97 90 78"), "5");
  EXPECT_EQ(fakeLog.back(), "clip 2: 0 0 0 0");
}

/* ---- "Cell Edit" ---- */

class CellEdit : public Array {
 protected:
  int edit = 0;
  void openOn(int column, int row) {
    make(3, 3, 30);
    openCellArrayEdit(obj, column, row);
    edit = id + 1;
  }
  void clickEdit(int x, int y) {
    mainEvent(edit, grEvButtonDown, x, y, 0);
    mainEvent(edit, grEvButtonUp, x, y, 0);
  }
};

TEST_F(CellEdit, ButtonsChangeTheCellAtOnce) {
  openOn(1, 2);
  fakeWindowDef *w = fakeWindow(edit);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->title, "Cell Edit");
  EXPECT_EQ(w->width, 300);
  EXPECT_EQ(w->height, 150);
  EXPECT_EQ(w->xCode, 4);
  arrayCellDef *c = arrayCell(a, 1, 2);
  const struct {
    int x, y, back, text, align;
  } cases[] = {
      {205, 30, 0, 0, 4},   {230, 30, 172, 0, 4}, {255, 30, 215, 0, 4}, {230, 80, 215, 172, 4}, {255, 80, 215, 215, 4},
      {205, 80, 215, 0, 4}, {100, 30, 215, 0, 1}, {80, 50, 215, 0, 2},  {120, 50, 215, 0, 0},   {100, 70, 215, 0, 3},
  };
  for (auto k : cases) {
    SCOPED_TRACE(testing::Message() << k.x << "," << k.y);
    clickEdit(k.x, k.y);
    EXPECT_EQ(c->backColor, k.back);
    EXPECT_EQ(c->textColor, k.text);
    EXPECT_EQ(c->align, k.align);
  }
}

TEST_F(CellEdit, BorderEditorTogglesTheSideUnderThePress) {
  openOn(0, 0);
  arrayCellDef *c = arrayCell(a, 0, 0);
  /* The editor at (5, 20), 50 x 70: bands of 6 pixels along each side. */
  const struct {
    int x, y, borders;
  } cases[] = {{7, 55, 7}, {52, 55, 5}, {30, 22, 4}, {30, 88, 0}, {30, 55, 0}, {7, 21, 0}, {7, 55, 8}};
  for (auto k : cases) {
    SCOPED_TRACE(testing::Message() << k.x << "," << k.y);
    fakeLog.clear();
    clickEdit(k.x, k.y);
    EXPECT_EQ(c->borders, k.borders);
  }
  /* Drawn: a set side as two black lines, a clear one as one grey line. */
  fakeLog.clear();
  mainRedraw(edit, 0);
  EXPECT_EQ(lastColorOf("line 3: 8 23 8 87"), "0");
  EXPECT_EQ(lastColorOf("line 3: 9 23 9 87"), "0");
  EXPECT_EQ(lastColorOf("line 3: 8 23 52 23"), "172");
  EXPECT_FALSE(wasLogged("line 3: 8 24 52 24"));
}

TEST_F(CellEdit, OkRedrawsTheArrayCancelKeepsTheChanges) {
  openOn(0, 0);
  clickEdit(205, 30);
  fakeLog.clear();
  clickEdit(115, 130); /* Cancel */
  EXPECT_FALSE(getWindow(edit));
  EXPECT_EQ(cellArrayEditTarget(), nullptr);
  EXPECT_EQ(arrayCell(a, 0, 0)->backColor, 0);
  EXPECT_FALSE(wasLogged("rect 2: 14 14 43 43"));

  openCellArrayEdit(obj, 0, 0);
  edit++;
  fakeLog.clear();
  clickEdit(45, 130); /* Ok */
  EXPECT_FALSE(getWindow(edit));
  EXPECT_EQ(lastColorOf("rect 2: 14 14 43 43"), "0");
}

TEST_F(CellEdit, XAsksForAColour) {
  openOn(0, 0);
  int colors = edit + 1;
  fakePostEvent(colors, grEvButtonDown, 30, 145, 0); /* red */
  fakePostEvent(colors, grEvButtonUp, 30, 145, 0);
  fakePostEvent(colors, grEvButtonDown, 150, 240, 0); /* Ok */
  fakePostEvent(colors, grEvButtonUp, 150, 240, 0);
  clickEdit(280, 30);
  EXPECT_EQ(arrayCell(a, 0, 0)->backColor, 180);
  EXPECT_TRUE(getWindow(edit));
}

TEST_F(CellEdit, ClosesWhenItsArrayIsFreed) {
  openOn(2, 2);
  EXPECT_EQ(cellArrayEditTarget(), obj);
  delObject(&window, obj);
  freeArrayObj(obj);
  obj = nullptr;
  EXPECT_EQ(cellArrayEditTarget(), nullptr);
  EXPECT_FALSE(getWindow(edit));

  /* Freeing the record itself (the object not being the array's owner)
     closes it too. */
  grObjDef templ = makeWidget<grObjDef>(grUser, &window, 10, 10, 100, 100);
  grUserDef holder = grUserDef();
  (grObjDef &)holder = templ;
  arrayDef *b = makeArray(2, 2, 20, 20);
  holder.data = b;
  openCellArrayEdit(&holder, 1, 1);
  EXPECT_EQ(cellArrayEditTarget(), &holder);
  freeArray(b);
  EXPECT_EQ(cellArrayEditTarget(), nullptr);
  /* Out of the table: nothing opens. */
  make(1, 1, 30);
  openCellArrayEdit(obj, 1, 0);
  EXPECT_EQ(cellArrayEditTarget(), nullptr);
}

/* ---- askArray ---- */

class AskArray : public Array {};

TEST_F(AskArray, NarrowViewGivesTheMinimumWindowAndOkIsOne) {
  arrayDef *k = makeArray(2, 2, 20, 20);
  k->vScroll = k->hScroll = 500;
  k->curRow = k->curColumn = k->curPos = 1;
  int dlg = id + 1;
  int result = -1;
  /* 130 wide, 100 high; Ok at (10, 70), Cancel at (70, 70). */
  fakePostEvent(dlg, grEvButtonDown, 35, 80, 0);
  fakePostEvent(dlg, grEvButtonUp, 35, 80, 0);
  result = askArray("3x3 Filter", 40, 40, k);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(fakeWindow(dlg)->title, "3x3 Filter");
  EXPECT_EQ(fakeWindow(dlg)->width, 130);
  EXPECT_EQ(fakeWindow(dlg)->height, 100);
  EXPECT_EQ(k->vScroll, -1);
  EXPECT_EQ(k->hScroll, -1);
  EXPECT_EQ(k->curRow, 0);

  dlg++;
  while (fakeWaiting()) waitEvent(0);
  fakePostEvent(dlg, grEvButtonDown, 95, 80, 0);
  fakePostEvent(dlg, grEvButtonUp, 95, 80, 0);
  EXPECT_EQ(askArray("3x3 Filter", 40, 40, k), 0);
  freeArray(k);
}

TEST_F(AskArray, TypedCellsComeBackInTheCallersArray) {
  arrayDef *k = makeArray(3, 3, 30, 30);
  arraySetText(k, 1, 1, "1");
  int dlg = id + 1;
  /* View 96 x 96 in a window 130 wide: the cells start at (20, 8). */
  fakePostEvent(dlg, grEvButtonDown, 20 + 45, 8 + 45, 0);
  fakePostEvent(dlg, grEvButtonUp, 20 + 45, 8 + 45, 0);
  fakePostEvent(dlg, grEvKey, 0, 0, '-');
  fakePostEvent(dlg, grEvKey, 0, 0, grKeyHome); /* not the array's: ignored */
  fakePostEvent(dlg, grEvKey, 0, 0, '2');
  /* Ok at ((130 - 100) / 3, 126) = (10, 126). */
  fakePostEvent(dlg, grEvButtonDown, 35, 136, 0);
  fakePostEvent(dlg, grEvButtonUp, 35, 136, 0);
  EXPECT_EQ(askArray("5x5 Filter", 96, 96, k), 1);
  ASSERT_TRUE(arrayCell(k, 1, 1)->text);
  EXPECT_STREQ(arrayCell(k, 1, 1)->text, "1-2");
  freeArray(k);
}

}  // namespace
