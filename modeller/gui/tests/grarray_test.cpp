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
      {"abc", 9, 8, "ab", 2, true},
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
  /* A cell without an edit function takes the click and stays. */
  arrayCell(a, 2, 1)->editFunc = nullptr;
  fakeLog.clear();
  clickCell(2, 1);
  EXPECT_EQ(edits, 1);
  EXPECT_EQ(a->curColumn, 2);
  EXPECT_FALSE(logged("rect").empty()) << "redrawn";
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

/* A release names the cell under it, counting the pixels scrolled out of
   view; the view's far edges are inside it (100 x 100 without bars, from
   (13, 13); 82 x 82 with both, scrolled by 218 x position / 1000 pixels:
   by 21 at 100, by 109 at 500, where cell 3 shows its last 11 pixels). */
TEST_F(Array, ReleasesNameTheCellUnderThePointer) {
  make(10, 10, 30, 106, 106, true);
  const struct {
    int scroll, x, y, column, row; /* -1: the cursor stays */
  } cases[] = {
      {-1, 113, 50, 3, 1},   {-1, 114, 50, -1, -1}, {-1, 50, 113, 1, 3}, {-1, 50, 114, -1, -1},
      {100, 13, 21, 0, 0},   {100, 21, 22, 0, 1},   {100, 22, 21, 1, 0}, {100, 95, 95, 3, 3},
      {100, 96, 50, -1, -1}, {100, 50, 96, -1, -1}, {500, 13, 13, 3, 3}, {500, 23, 24, 3, 4},
  };
  for (auto c : cases) {
    SCOPED_TRACE(testing::Message() << c.scroll << ": " << c.x << ", " << c.y);
    a->vScroll = a->hScroll = c.scroll;
    a->curColumn = a->curRow = 9;
    arrayEvent(grEvButtonUp, c.x, c.y, 0, obj);
    EXPECT_EQ(a->curColumn, c.column < 0 ? 9 : c.column);
    EXPECT_EQ(a->curRow, c.row < 0 ? 9 : c.row);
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

/* 40 rows of 30 scroll by (1200 - view height) x vScroll / 1000 pixels, a
   position past 1000 counting as 1000; the rows drawn are those that reach
   into the view, down to its last pixel row. A shown bar takes 18 more
   pixels from the view (106 less 24 rather than 6): the 120 pixels wide
   cells are clipped at its right edge, the last row at its bottom edge. */
TEST_F(Array, TheRowsDrawnFollowTheScrollPosition) {
  make(40, 1, 30, 106, 106, true);
  a->cellWidth = 120;
  for (int r = 0; r < 40; r++) arraySetText(a, 0, r, std::to_string(r).c_str());
  const struct {
    int vScroll, hScroll, first, last, offset;
  } cases[] = {
      {0, -1, 0, 3, 0},       /* row 3 shows its top 10 pixels */
      {1, -1, 0, 3, 1},       /* by 1 pixel */
      {45, -1, 1, 4, 19},     /* by 49: row 5 one pixel below the view */
      {46, -1, 1, 5, 20},     /* by 50: row 5 on the view's last pixel row, five rows in all */
      {47, -1, 1, 5, 21},     /* by 51 */
      {999, -1, 36, 39, 18},  /* by 1098 */
      {1000, -1, 36, 39, 20}, /* by 1100 */
      {1001, -1, 36, 39, 20}, /* as 1000 */
      {1500, -1, 36, 39, 20}, /* as 1000 */
      {-1, -1, 0, 3, 0},      /* no bars: the view 100 x 100 */
      {0, 0, 0, 2, 0},        /* both bars: 82 x 82 */
  };
  for (auto c : cases) {
    SCOPED_TRACE(testing::Message() << c.vScroll << ", " << c.hScroll);
    a->vScroll = c.vScroll;
    a->hScroll = c.hScroll;
    fakeLog.clear();
    drawArray(obj);
    std::vector<std::string> drawn, rows;
    for (const std::string &line : logged("string")) drawn.push_back(line.substr(line.rfind(' ') + 1));
    for (int r = c.first; r <= c.last; r++) rows.push_back(std::to_string(r));
    EXPECT_EQ(drawn, rows);
    std::string first = std::to_string(c.first);
    int tx = 13 + (120 - 7 * (int)first.size()) / 2, baseline = 13 - c.offset + (30 + 17) / 2;
    EXPECT_TRUE(wasLogged("string 2: " + std::to_string(tx) + " " + std::to_string(baseline) + " " + first));
    /* The first and the last row's clipping. */
    int right = 13 + (c.vScroll >= 0 ? 82 : 100), bottom = 13 + (c.hScroll >= 0 ? 82 : 100);
    int lastTop = 13 + 30 * (c.last - c.first) - c.offset;
    auto clip = [&](int top, int end) {
      return "clip 2: 13 " + std::to_string(top) + " " + std::to_string(right) + " " + std::to_string(end);
    };
    EXPECT_TRUE(wasLogged(clip(13, 43 - c.offset)));
    EXPECT_TRUE(wasLogged(clip(lastTop, std::min(lastTop + 30, bottom))));
  }
}

/* The vertical bar at (98, 13), 15 x 85, and the horizontal one at
   (13, 98), 85 x 15, take releases on their edges: one away from the thumb
   pages by 100; the vertical bar is tried first where they meet. */
TEST_F(Array, ReleasesOnTheBarsEdgesPageThem) {
  make(10, 10, 20, 106, 106, true);
  const struct {
    int x, y, from, vScroll, hScroll;
  } cases[] = {
      {98, 60, 0, 100, 0},  {97, 60, 0, 0, 0},  {113, 60, 0, 100, 0},       {114, 60, 0, 0, 0},
      {105, 98, 0, 100, 0}, {105, 99, 0, 0, 0}, {105, 13, 1000, 900, 1000}, {105, 12, 1000, 1000, 1000},
      {60, 98, 0, 0, 100},  {60, 97, 0, 0, 0},  {60, 113, 0, 0, 100},       {60, 114, 0, 0, 0},
      {98, 105, 0, 0, 100}, {99, 105, 0, 0, 0}, {13, 105, 1000, 1000, 900}, {12, 105, 1000, 1000, 1000},
  };
  for (auto c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    a->vScroll = a->hScroll = c.from;
    fakeLog.clear();
    arrayEvent(grEvButtonUp, c.x, c.y, 0, obj);
    EXPECT_EQ(a->vScroll, c.vScroll);
    EXPECT_EQ(a->hScroll, c.hScroll);
    EXPECT_EQ(wasLogged("clip 2: 0 0 0 0"), c.vScroll != c.from || c.hScroll != c.from) << "the cells redrawn";
  }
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
  /* 0 when the press or the release would end the loop that runs. */
  int clickEdit(int x, int y) {
    int down = mainEvent(edit, grEvButtonDown, x, y, 0);
    return mainEvent(edit, grEvButtonUp, x, y, 0) && down;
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
  /* The editor at (5, 20), 50 x 70: bands of 6 pixels along each side,
     strictly inside; the side bands run between y 23 and 87 (exclusive),
     the top and bottom ones between x 8 and 52, and the left band wins
     where they meet. Each press toggles from the state the row before left. */
  const struct {
    int x, y, borders;
  } cases[] = {
      {7, 55, 7},  {52, 55, 5}, {30, 22, 4}, {30, 88, 0}, {30, 55, 0},
      {7, 21, 0},  {7, 55, 8},  {10, 55, 0}, {11, 55, 0}, /* the left band's inner edge */
      {6, 24, 8},  {6, 23, 8},  {6, 86, 0},  {6, 87, 0},  /* its ends */
      {50, 55, 2}, {49, 55, 2},                           /* the right band's inner edge */
      {9, 23, 3},  {8, 23, 3},  {51, 23, 2}, {52, 23, 2}, /* the top band's ends */
      {30, 25, 3}, {30, 26, 3},                           /* its inner edge */
      {30, 85, 7}, {30, 84, 7}, {9, 87, 3},  {52, 87, 3}, /* the bottom band */
  };
  for (auto k : cases) {
    SCOPED_TRACE(testing::Message() << k.x << "," << k.y);
    int before = c->borders;
    fakeLog.clear();
    EXPECT_TRUE(clickEdit(k.x, k.y)) << "the running loop goes on";
    EXPECT_EQ(c->borders, k.borders);
    EXPECT_EQ(wasLogged("rect 3: 5 20 55 90"), k.borders != before) << "redrawn after a toggle only";
  }
  /* Drawn: a set side as two black lines, a clear one as one grey line. */
  c->borders = ARRAY_BORDER_LEFT;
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
  /* The window is not modal: closing it must not end the loop that runs
     (the application's own). */
  EXPECT_TRUE(clickEdit(115, 130)); /* Cancel */
  EXPECT_FALSE(getWindow(edit));
  EXPECT_EQ(cellArrayEditTarget(), nullptr);
  EXPECT_EQ(arrayCell(a, 0, 0)->backColor, 0);
  EXPECT_FALSE(wasLogged("rect 2: 14 14 43 43"));

  openCellArrayEdit(obj, 0, 0);
  edit++;
  fakeLog.clear();
  EXPECT_TRUE(clickEdit(45, 130)); /* Ok */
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

/* The window is the view plus 10 wide, at least 130, and the view plus 60
   high; the view is centred at y 5, Ok at a third of the room the buttons
   leave and Cancel at twice that plus 50, both 30 below the view. Ok
   answers 1, Cancel and the close box 0 (even after an Ok); either way the
   scrollbars are hidden and the cursor is in the first cell. */
TEST_F(AskArray, WindowAndButtonsFollowTheViewAndOkIsOne) {
  arrayDef *k = makeArray(2, 2, 20, 20);
  EXPECT_EQ(askArray("3x3 Filter", 40, 40, nullptr), 0) << "no array, no dialog";
  enum { closeBox, cancel, ok };
  const struct {
    int width, height, windowWidth, okX, cancelX, answer;
  } cases[] = {
      {40, 40, 130, 10, 70, ok},       {40, 40, 130, 10, 70, closeBox}, {40, 40, 130, 10, 70, cancel},
      {119, 30, 130, 10, 70, cancel},  {120, 30, 130, 10, 70, cancel},  {121, 30, 131, 10, 70, cancel},
      {200, 80, 210, 36, 122, cancel},
  };
  int dlg = id;
  for (auto c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " answer " << c.answer);
    dlg++;
    k->vScroll = k->hScroll = 500;
    k->curRow = k->curColumn = k->curPos = 1;
    int pressX = (c.answer == ok ? c.okX : c.cancelX) + 25, pressY = c.height + 40;
    fakePostRedraw(dlg, 1);
    if (c.answer == closeBox) {
      fakePostClose(dlg);
    } else {
      fakePostEvent(dlg, grEvButtonDown, pressX, pressY, 0);
      fakePostEvent(dlg, grEvButtonUp, pressX, pressY, 0);
    }
    fakeLog.clear();
    EXPECT_EQ(askArray("3x3 Filter", c.width, c.height, k), c.answer == ok ? 1 : 0);
    ASSERT_TRUE(fakeWindow(dlg));
    EXPECT_EQ(fakeWindow(dlg)->title, "3x3 Filter");
    EXPECT_EQ(fakeWindow(dlg)->width, c.windowWidth);
    EXPECT_EQ(fakeWindow(dlg)->height, c.height + 60);
    /* The buttons' grey faces, 50 x 20, and the top and left edges of the
       view's sunken frame. */
    auto rect = [&](int x, int y, int w, int h) {
      return "rect " + std::to_string(dlg) + ": " + std::to_string(x) + " " + std::to_string(y) + " " +
             std::to_string(x + w) + " " + std::to_string(y + h);
    };
    auto line = [&](int x1, int y1, int x2, int y2) {
      return "line " + std::to_string(dlg) + ": " + std::to_string(x1) + " " + std::to_string(y1) + " " +
             std::to_string(x2) + " " + std::to_string(y2);
    };
    EXPECT_EQ(lastColorOf(rect(c.okX, c.height + 30, 50, 20)), "172") << "Ok";
    EXPECT_EQ(lastColorOf(rect(c.cancelX, c.height + 30, 50, 20)), "172") << "Cancel";
    std::string labels = "string " + std::to_string(dlg) + ": ", baseline = " " + std::to_string(c.height + 47) + " ";
    EXPECT_TRUE(wasLogged(labels + std::to_string(c.okX + 18) + baseline + "Ok"));
    EXPECT_TRUE(wasLogged(labels + std::to_string(c.cancelX + 4) + baseline + "Cancel"));
    int viewX = (c.windowWidth - c.width) / 2;
    EXPECT_EQ(lastColorOf(line(viewX + c.width - 1, 5, viewX + 1, 5)), "0");
    EXPECT_EQ(lastColorOf(line(viewX, 6, viewX, c.height + 4)), "0");
    EXPECT_EQ(k->vScroll, -1);
    EXPECT_EQ(k->hScroll, -1);
    EXPECT_EQ(k->curRow, 0);
    EXPECT_EQ(k->curColumn, 0);
    EXPECT_EQ(k->curPos, 0);
    while (fakeWaiting()) waitEvent(0);
  }
  freeArray(k);
}

/* A cell's edit function that asks again while the dialog runs. */
int nestedAnswer = -2;
void askAgain(grObjDef *object, int, int) {
  nestedAnswer = askArray("again", 96, 96, (arrayDef *)((grUserDef *)object)->data);
}

TEST_F(AskArray, CannotBeOpenedFromWithinItself) {
  arrayDef *k = makeArray(3, 3, 30, 30);
  arrayCell(k, 0, 0)->editFunc = askAgain;
  int dlg = id + 1;
  /* The first cell is the cursor's: one click on it calls its function. */
  fakePostEvent(dlg, grEvButtonDown, 20 + 15, 8 + 15, 0);
  fakePostEvent(dlg, grEvButtonUp, 20 + 15, 8 + 15, 0);
  fakePostEvent(dlg, grEvButtonDown, 35, 136, 0); /* Ok */
  fakePostEvent(dlg, grEvButtonUp, 35, 136, 0);
  EXPECT_EQ(askArray("5x5 Filter", 96, 96, k), 1);
  EXPECT_EQ(nestedAnswer, 0);
  EXPECT_FALSE(fakeWindow(dlg + 1)) << "no second window";
  freeArray(k);
}

/* The dialog's array object goes with the dialog: a "Cell Edit" left on
   it closes, one on another array stays. */
TEST_F(AskArray, ClosesTheCellEditOfItsOwnArrayOnly) {
  make(3, 3, 30);
  openCellArrayEdit(obj, 0, 0);
  arrayDef *k = makeArray(3, 3, 30, 30);
  int dlg = id + 2;
  fakePostEvent(dlg, grEvButtonDown, 35, 136, 0); /* Ok */
  fakePostEvent(dlg, grEvButtonUp, 35, 136, 0);
  EXPECT_EQ(askArray("5x5 Filter", 96, 96, k), 1);
  EXPECT_EQ(cellArrayEditTarget(), obj);

  /* A click on the cursor cell turns "Cell Edit" to the dialog's cell. */
  arrayCell(k, 0, 0)->editFunc = openCellArrayEdit;
  dlg++;
  while (fakeWaiting()) waitEvent(0);
  fakePostEvent(dlg, grEvButtonDown, 20 + 15, 8 + 15, 0);
  fakePostEvent(dlg, grEvButtonUp, 20 + 15, 8 + 15, 0);
  fakePostEvent(dlg, grEvButtonDown, 35, 136, 0);
  fakePostEvent(dlg, grEvButtonUp, 35, 136, 0);
  EXPECT_EQ(askArray("5x5 Filter", 96, 96, k), 1);
  EXPECT_EQ(cellArrayEditTarget(), nullptr);
  EXPECT_FALSE(getWindow(id + 1));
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
