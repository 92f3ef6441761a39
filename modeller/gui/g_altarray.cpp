/* The array of text cells: records, drawing, and the cursor, scrolling and
   typing. */
#include <limits.h>
#include <string.h>

#include "g_altobj.h"
#include "grframe.h"
#include "grscroll.h"
#include "util.h"
#include "zkbe_main.h"
#include "zkmem.h"

// Shows a grid of text cells as one user object that can be scrolled, clicked and typed into.
// makeArrayObj ties an array record to an object drawn by drawArray and driven by arrayEvent, and
// both work from the offsets that arrayGeom derives from the scroll values. The record also holds
// the cursor cell and the caret as a byte position in that cell's text; an event changes these
// fields and then has drawArray paint the whole grid again. Cells own their texts, and an open
// cell edit is closed before the array under it is freed.
void emptyEdit(grObjDef *, int, int) {}

arrayDef *makeArray(int rows, int columns, int cellWidth, int cellHeight) {
  if (rows < 1) rows = 1;
  if (columns < 1) columns = 1;
  // The product is taken in long long, so the test itself cannot overflow. Passing it keeps rows *
  // columns within int for the loops and cell indexes elsewhere.
  if ((long long)rows * columns * (long long)sizeof(arrayCellDef) > INT_MAX) return NULL;
  arrayDef *array = (arrayDef *)gMalloc(sizeof(arrayDef));
  *array = arrayDef();
  array->rows = rows;
  array->columns = columns;
  // At least 1, because arrayAxis and arrayClick divide by the cell size.
  array->cellWidth = (unsigned short)insideDomain(cellWidth, 1, 0xFFFF);
  array->cellHeight = (unsigned short)insideDomain(cellHeight, 1, 0xFFFF);
  array->cells = (arrayCellDef *)gMallocArray((long long)rows * columns, sizeof(arrayCellDef));
  for (int i = 0; i < rows * columns; i++) array->cells[i] = arrayCellDef{grBlack, grWhite, NULL, 1, 15, 4, emptyEdit};
  return array;
}

void freeArray(arrayDef *array) {
  if (!array) return;
  // The edit target is a user object, so it is matched through its data pointer. Closing comes
  // first, while the cells still exist.
  grObjDef *edited = cellArrayEditTarget();
  if (edited && ((grUserDef *)edited)->data == array) closeCellArrayEdit();
  for (int i = 0; i < array->rows * array->columns; i++)
    if (array->cells[i].text) gFree(array->cells[i].text);
  gFree(array->cells);
  gFree(array);
}

arrayCellDef *arrayCell(arrayDef *array, int column, int row) {
  if (!array || column < 0 || row < 0 || column >= array->columns || row >= array->rows) return NULL;
  // Cells lie row after row: with 4 columns, column 1 of row 2 is cell 2 * 4 + 1 = 9.
  return &array->cells[row * array->columns + column];
}

// Stores a copy of the text; NULL empties the cell. The caret is not adjusted here, so it may lie
// beyond a shorter text until drawCellText or arrayKey brings it back.
void arraySetText(arrayDef *array, int column, int row, const char *text) {
  arrayCellDef *cell = arrayCell(array, column, row);
  if (!cell) return;
  if (cell->text) gFree(cell->text);
  cell->text = text ? gStrdup(text) : NULL;
}

// The object owns the array, so it is released with freeArrayObj. A NULL editFunc becomes
// emptyEdit, and a grid that makeArray refuses gives NULL before any object is made.
grUserDef *makeArrayObj(const grObjDef *templ, int rows, int columns, int cellWidth, int cellHeight,
                        arrayEditFn editFunc) {
  arrayDef *array = makeArray(rows, columns, cellWidth, cellHeight);
  if (!array) return NULL;
  for (int i = 0; i < array->rows * array->columns; i++) array->cells[i].editFunc = editFunc ? editFunc : emptyEdit;
  grUserDef *object = makeUserObj(templ, array, drawArray);
  object->eventFn = arrayEvent;
  return object;
}

void freeArrayObj(grUserDef *object) {
  if (!object) return;
  if (cellArrayEditTarget() == object) closeCellArrayEdit();
  freeArray((arrayDef *)object->data);
  gFree(object);
}

/* ---- Geometry shared by drawing and events ---- */

/* Along one axis: the first visible cell, the pixels of it scrolled out of
   view, and how many cells are drawn. */
typedef struct {
  int first, offset, count;
} arrayAxisDef;

typedef struct {
  int ox, oy; /* the first cell's corner */
  int viewW, viewH;
  arrayAxisDef cols, rows;
} arrayGeomDef;

/* A scroll position beyond the content (cells smaller than the view) keeps
   the first cell in place rather than scrolling before it. */
static arrayAxisDef arrayAxis(int scroll, int cells, int cellSize, int view) {
  // Two cells more than fit whole, since scrolling can leave one cut off at each end.
  arrayAxisDef a = {0, 0, view / cellSize + 2};
  if (a.count > cells) a.count = cells;
  if (scroll >= 0) {
    // Scroll counts thousandths of the part that does not fit. With 20 cells of 50 pixels in a
    // view of 300, that part is 700; scroll 550 gives s = 385, so first is 7 and offset 35. Scroll
    // 1000 gives s = 700 and first 14, and the count of 8 is then cut to the 6 cells left.
    long long s = ((long long)cellSize * cells - view) * (scroll > 1000 ? 1000 : scroll) / 1000;
    if (s < 0) s = 0;
    a.first = (int)(s / cellSize);
    a.offset = (int)(s % cellSize);
  }
  if (a.first + a.count >= cells) a.count = cells - a.first;
  return a;
}

static arrayGeomDef arrayGeom(const grObjDef *object, const arrayDef *array) {
  arrayGeomDef g;
  g.ox = object->x + 3;
  g.oy = object->y + 3;
  // A negative scroll value means no bar. The vertical bar takes its room from the width and the
  // horizontal one from the height, hence the crossed tests in these two lines.
  g.viewW = object->width - (array->vScroll >= 0 ? 24 : 6);
  g.viewH = object->height - (array->hScroll >= 0 ? 24 : 6);
  g.cols = arrayAxis(array->hScroll, array->columns, array->cellWidth, g.viewW);
  g.rows = arrayAxis(array->vScroll, array->rows, array->cellHeight, g.viewH);
  return g;
}

/* The temporary scrollbar records; kind 0 when that bar is hidden. */
static scrollDef arrayBar(const grObjDef *object, const arrayDef *array, int vertical) {
  // The record starts zeroed, so returning early leaves type 0, which callers test before using
  // the bar.
  scrollDef bar = scrollDef();
  int value = vertical ? array->vScroll : array->hScroll;
  if (value < 0) return bar;
  bar.type = vertical ? grVScroll : grHScroll;
  bar.owner = object->owner;
  bar.parent = object->parent;
  bar.x = vertical ? object->x + object->width - 18 : object->x + 3;
  bar.y = vertical ? object->y + 3 : object->y + object->height - 18;
  // 21 pixels short, so that the bar ends where the vertical one begins, at width - 18, and the
  // corner stays free.
  bar.width = vertical ? 15 : object->width - 21;
  bar.height = vertical ? object->height - 21 : 15;
  bar.value = value;
  bar.callback = emptyCallback;
  return bar;
}

/* ---- Drawing ---- */

static int textLength(const arrayCellDef *cell) { return cell->text ? (int)strlen(cell->text) : 0; }

static void caretLine(int x, int baseline) { putLine(x, baseline + 1, x, baseline - lineHeight - 1); }

static void drawCellText(arrayDef *array, arrayCellDef *cell, int cx, int cy, int isCursor) {
  int cw = array->cellWidth, ch = array->cellHeight;
  int t = textLength(cell);
  setColor(cell->textColor);
  if (t == 0) {
    // An empty cell has its caret in the middle whatever its alignment.
    if (isCursor) caretLine(cx + cw / 2, cy + (ch + lineHeight) / 2);
    return;
  }
  // Widths count characters while t and curPos count bytes. After one two-byte character curPos is
  // 2, but the caret stands one charWidth along.
  int tw = utf8CharCount(cell->text, (size_t)t) * charWidth, tx, ty;
  switch (cell->align) {
    case arrayAlignRight:
      tx = cx + cw - tw - 3;
      ty = cy + (ch + lineHeight) / 2;
      break;
    case arrayAlignTop:
      tx = cx + (cw - tw) / 2;
      ty = cy + lineHeight;
      break;
    case arrayAlignLeft:
      tx = cx + 3;
      ty = cy + (ch + lineHeight) / 2;
      break;
    case arrayAlignBottom:
      tx = cx + (cw - tw) / 2;
      ty = cy + ch - 3;
      break;
    default:
      tx = cx + (cw - tw) / 2;
      ty = cy + (ch + lineHeight) / 2;
      break;
  }
  if (isCursor) {
    // The text may have become shorter since the caret was placed, and the count below must not
    // read past its end.
    if (array->curPos > t) array->curPos = t;
    if (array->curPos < 0) array->curPos = 0;
    caretLine(tx + charWidth * utf8CharCount(cell->text, (size_t)array->curPos), ty);
  }
  putString(cell->text, tx, ty);
}

static void drawCell(arrayDef *array, const arrayGeomDef *g, int column, int row, int cx, int cy, int clipLeft,
                     int clipTop) {
  int cw = array->cellWidth, ch = array->cellHeight;
  // The clip is the cell cut to the view and to the area right of and below any fixed cells. A
  // cell wholly outside is skipped before anything is painted.
  int left = clipLeft > cx ? clipLeft : cx, top = clipTop > cy ? clipTop : cy;
  int right = cx + cw < g->ox + g->viewW ? cx + cw : g->ox + g->viewW;
  int bottom = cy + ch < g->oy + g->viewH ? cy + ch : g->oy + g->viewH;
  if (left > right || top > bottom) return;
  setClipRectangle(left, top, right, bottom);
  arrayCellDef *cell = &array->cells[row * array->columns + column];
  setColor(cell->backColor);
  putRectangle(cx + 1, cy + 1, cx + cw, cy + ch);
  const int sides[4][4] = {
      {cx, cy, cx + cw, cy}, {cx + cw, cy, cx + cw, cy + ch}, {cx, cy + ch, cx + cw, cy + ch}, {cx, cy, cx, cy + ch}};
  for (int s = 0; s < 4; s++) {
    // Bits 0 to 3 stand for top, right, bottom and left, so 5 draws top and bottom in black. A
    // missing side is painted white, and as neighbours share an edge line, the cell drawn later
    // decides its colour.
    setColor(cell->borders & (1 << s) ? grBlack : grWhite);
    putLine(sides[s][0], sides[s][1], sides[s][2], sides[s][3]);
  }
  drawCellText(array, cell, cx, cy, column == array->curColumn && row == array->curRow);
}

void drawArray(grObjDef *object) {
  arrayDef *array = (arrayDef *)((grUserDef *)object)->data;
  if (!grDrawBegin(object)) return;
  drawDownBox(object->x, object->y, object->width, object->height);
  for (int vertical = 1; vertical >= 0; vertical--) {
    scrollDef bar = arrayBar(object, array, vertical);
    if (bar.type) scrollDraw(&bar);
  }
  arrayGeomDef g = arrayGeom(object, array);
  int cw = array->cellWidth, ch = array->cellHeight;
  for (int i = 0; i < g.rows.count; i++) {
    int row = g.rows.first + i, cy = g.oy + i * ch - g.rows.offset, clipTop = g.oy;
    // The first slot shows row 0 unscrolled at the top, in place of the row scrolled there. The
    // other slots keep their scrolled positions but are clipped one pixel below it, which
    // preserves its bottom border. With first 5, offset 10 and height 20, row 6 starts at oy + 10
    // and shows from oy + 21.
    if (array->flags & ARRAY_FIXED_ROW) {
      if (i == 0)
        row = 0, cy = g.oy;
      else
        clipTop = g.oy + ch + 1;
    }
    for (int j = 0; j < g.cols.count; j++) {
      int column = g.cols.first + j, cx = g.ox + j * cw - g.cols.offset, clipLeft = g.ox;
      if (array->flags & ARRAY_FIXED_COLUMN) {
        if (j == 0)
          column = 0, cx = g.ox;
        else
          clipLeft = g.ox + cw + 1;
      }
      drawCell(array, &g, column, row, cx, cy, clipLeft, clipTop);
    }
  }
  // Each drawCell leaves its own clip set, so it is reset before drawing ends.
  setClipRectangle(0, 0, 0, 0);
  grDrawEnd(object);
}

/* ---- Events ---- */

/* Passes the event to a shown scrollbar under the pointer (bounds
   included); 1 when it moved the bar, which is stored and redrawn. */
static int arrayScrollEvent(int type, int x, int y, int key, grObjDef *object, arrayDef *array) {
  for (int vertical = 1; vertical >= 0; vertical--) {
    scrollDef bar = arrayBar(object, array, vertical);
    if (!bar.type || x < bar.x || x > bar.x + bar.width || y < bar.y || y > bar.y + bar.height) continue;
    int before = bar.value;
    // The bar exists only for this call: objEvent changes the value in the local record, and the
    // comparison afterwards tells whether there is anything to store.
    objEvent(type, x, y, key, &bar);
    if (bar.value == before) continue;
    if (vertical)
      array->vScroll = bar.value;
    else
      array->hScroll = bar.value;
    drawArray(object);
    return 1;
  }
  return 0;
}

/* Tab order: the next column, from the last to the next row's first; the
   last cell stays. */
static void nextCell(arrayDef *array) {
  if (array->curColumn < array->columns - 1)
    array->curColumn++;
  else if (array->curRow < array->rows - 1)
    array->curColumn = 0, array->curRow++;
}

static void previousCell(arrayDef *array) {
  if (array->curColumn > 0)
    array->curColumn--;
  else if (array->curRow > 0)
    array->curColumn = array->columns - 1, array->curRow--;
}

/* Removes the character at pos from the cell's text. */
static void removeChar(arrayCellDef *cell, int pos) {
  int t = textLength(cell);
  if (pos < 0 || pos >= t) return;
  // pos has to be the first byte of a character. In "abc" at 1, n is 1 and two bytes move down:
  // the "c" and the terminator.
  const int n = (int)utf8CharBytes(cell->text + pos); /* the whole character */
  memmove(cell->text + pos, cell->text + pos + n, (size_t)(t - pos - n + 1));
}

/* Inserts into a new copy of the text, freeing the old one. */
static void insertChar(arrayCellDef *cell, int pos, int ch) {
  int t = textLength(cell);
  if (pos > t) pos = t;
  if (pos < 0) pos = 0;
  // Room for the new byte and the terminator. The old text is freed only after both its halves are
  // copied; without a text, t is 0 and nothing is read from it.
  char *text = (char *)gMalloc(t + 2);
  if (t) memcpy(text, cell->text, (size_t)pos);
  text[pos] = (char)ch;
  if (t) memcpy(text + pos + 1, cell->text + pos, (size_t)(t - pos));
  text[t + 1] = '\0';
  if (cell->text) gFree(cell->text);
  cell->text = text;
}

// Does no range check: curColumn and curRow must name an existing cell, as the moves in this file
// ensure.
static arrayCellDef *cursorCell(arrayDef *array) {
  return &array->cells[array->curRow * array->columns + array->curColumn];
}

/* 1 when the key was one of the array's (and the array must be redrawn). */
static int arrayKey(arrayDef *array, int key) {
  arrayCellDef *cell = cursorCell(array);
  int t = textLength(cell);
  if (array->curPos > t) array->curPos = t;
  if (array->curPos < 0) array->curPos = 0;
  switch (key) {
    // Tab keeps curPos, which is cut to the new cell's text at the next key or draw. The right
    // arrow below sets it to 0 instead.
    case 9: nextCell(array); return 1;
    case grKeyRight:
      if (array->curPos < t)
        array->curPos += (int)utf8CharBytes(cell->text + array->curPos);
      else
        nextCell(array), array->curPos = 0;
      return 1;
    case grKeyLeft:
      if (array->curPos > 0)
        array->curPos = (int)utf8PrevChar(cell->text, (size_t)array->curPos);
      else {
        previousCell(array);
        array->curPos = textLength(cursorCell(array));
      }
      return 1;
    case grKeyUp:
    case grKeyDown:
      // At the top or bottom edge nothing changes, so 0 spares a redraw.
      if (key == grKeyUp ? array->curRow <= 0 : array->curRow >= array->rows - 1) return 0;
      array->curRow += key == grKeyUp ? -1 : 1;
      array->curPos = textLength(cursorCell(array));
      return 1;
    case grKeyDelete:
      if (t && cell->editable == 1) removeChar(cell, array->curPos);
      return 1;
    case 8:
      if (array->curPos > 0 && t && cell->editable == 1) {
        array->curPos = (int)utf8PrevChar(cell->text, (size_t)array->curPos);
        removeChar(cell, array->curPos);
      }
      return 1;
    default:
      if (key < 32 || key >= 256) return 0;
      // Typing is refused only for 0, while the deletions above need exactly 1. A refused key
      // still counts as handled.
      if (cell->editable == 0) return 1;
      // The old caret position receives the byte, and the caret then stands just after it.
      insertChar(cell, array->curPos++, key);
      return 1;
  }
}

/* A release on a cell: a click on the cursor cell calls its edit function,
   elsewhere moves the cursor. Points past the last row or column name no
   cell and are ignored. */
static void arrayClick(grObjDef *object, arrayDef *array, int x, int y) {
  arrayGeomDef g = arrayGeom(object, array);
  if (x < g.ox || x > g.ox + g.viewW || y < g.oy || y > g.oy + g.viewH) return;
  // Adds back the pixels scrolled out of view: with height 20, offset 10 and first 5, a point 15
  // pixels down gives 25 / 20 + 5 = row 6.
  int row = (y - g.oy + g.rows.offset) / array->cellHeight + g.rows.first;
  int column = (x - g.ox + g.cols.offset) / array->cellWidth + g.cols.first;
  arrayCellDef *cell = arrayCell(array, column, row);
  if (!cell) return;
  if (column == array->curColumn && row == array->curRow) {
    // The object is drawn again after this call, so an edit function must not free it.
    if (cell->editFunc) cell->editFunc(object, column, row);
  } else {
    array->curColumn = column;
    array->curRow = row;
    array->curPos = textLength(cell);
  }
  drawArray(object);
}

int arrayEvent(int type, int x, int y, int key, grObjDef *object) {
  arrayDef *array = (arrayDef *)((grUserDef *)object)->data;
  // Bars come first, and an event that moves one goes no further. One that leaves the value alone
  // falls through, but arrayClick ignores it because the bars lie outside the view.
  if (type != grEvKey && arrayScrollEvent(type, x, y, key, object, array)) return 1;
  if (type == grEvKey) {
    if (arrayKey(array, key)) drawArray(object);
  } else if (type == grEvButtonUp) {
    arrayClick(object, array, x, y);
  }
  return 1;
}
