/* The text editor's event function: the scrollbar, the mouse selection,
   and the keys with their edits, caret moves and Shift selection. Typing
   and Backspace keep the row table and shift only the starts of the rows
   after the caret's line, unless the line gains or loses a row. */
#include <string.h>

#include "gr_edit.h"
#include "gr_editrows.h"
#include "zkbe_main.h"
#include "zkmem.h"

/* How far Up, Down and typing scroll: two thirds of the view, at least a
   row so that the caret comes back into view. */
static int scrollStep(void) {
  int step = 2 * textEditSize.nbVisible / 3;
  return step > 0 ? step : 1;
}

/* ---- Edits at the caret ---- */

void textEditCursorRightLocal(textEditDef *e) {
  if (e->cursorCol < textEditRowEnd(e, e->cursorRow)) {
    e->cursorCol++;
  } else if (e->cursorRow < e->nbRows - 1) {
    e->cursorRow++;
    e->cursorCol = 0;
  }
}

/* After typing: a caret below the view scrolls it down. */
static void keepCaretInView(textEditDef *e) {
  textEditSizes(e);
  if (e->cursorRow < e->topRow + textEditSize.nbVisible) return;
  e->topRow += scrollStep();
  textEditClampTop(e);
  if (e->cursorRow >= e->topRow + textEditSize.nbVisible) e->topRow = e->cursorRow - textEditSize.nbVisible + 1;
  textEditDraw(e);
}

void textEditAddChar(textEditDef *e, int ch) {
  e->modified = 1;
  textEditDropSel(e); /* typing does not replace the selection */
  int length = textEditLength(e);
  if (length % 1024 == 1023) textEditRealloc(e, textEditCapacity(length + 1));
  textEditSizes(e);
  int at = textEditCaretOffset(e);
  int last = textEditLineLastRow(e, e->cursorRow);
  int lastLength = textEditRowLength(e, last);
  memmove(e->text + at + 1, e->text + at, (size_t)(length - at) + 1);
  e->text[at] = (char)ch;
  /* The line gains a row when its last row was full; so does the text's
     last line when its last row fills up, the next row starting there. */
  int full =
      lastLength == textEditSize.wrapCount || (last == e->nbRows - 1 && lastLength == textEditSize.wrapCount - 1);
  if (full || ch == '\n') {
    int top = e->topRow;
    textEditUpdate(e);
    textEditSizes(e);
    if (e->cursorRow < e->topRow + textEditSize.nbVisible) {
      if (e->topRow == top)
        textEditDrawEnd(e, e->cursorCol, e->cursorRow);
      else
        textEditDraw(e);
    } else {
      e->topRow += scrollStep();
      textEditClampTop(e);
      textEditDraw(e);
    }
  } else {
    for (int r = last + 1; r <= e->nbRows; r++) e->rows[r]++;
    textEditDrawLine(e, e->cursorCol, e->cursorRow);
  }
  /* One step lands on the end of a full row when the character went to the
     start of the next, or on a newline that now stands alone on its row:
     a second step then puts the caret after the character. */
  textEditCursorRightLocal(e);
  if (textEditCaretOffset(e) != at + 1) textEditCursorRightLocal(e);
  keepCaretInView(e);
}

void textEditDelChar(textEditDef *e) {
  if (e->cursorCol == 0 && e->cursorRow == 0) return;
  textEditSizes(e);
  e->modified = 1;
  int length = textEditLength(e), at = textEditCaretOffset(e);
  if (e->cursorCol == 0) {
    int previous = textEditRowLength(e, e->cursorRow - 1);
    memmove(e->text + at - 1, e->text + at, (size_t)(length - at) + 1);
    e->cursorRow--;
    e->cursorCol = previous - 1;
    textEditUpdate(e);
    textEditDraw(e);
    return;
  }
  int last = textEditLineLastRow(e, e->cursorRow);
  int keepRows = textEditRowLength(e, last) > 1;
  memmove(e->text + at - 1, e->text + at, (size_t)(length - at) + 1);
  e->cursorCol--;
  if (keepRows) {
    for (int r = last + 1; r <= e->nbRows; r++) e->rows[r]--;
    textEditDrawLine(e, e->cursorCol, e->cursorRow);
  } else {
    textEditUpdate(e);
    textEditDrawEnd(e, e->cursorCol, e->cursorRow);
  }
}

/* One character forward: the caret steps over it by text position (the
   end of a full row is the same place as the start of the next), and a
   Backspace removes it. */
void textEditDelForward(textEditDef *e) {
  int at = textEditCaretOffset(e);
  if (at >= textEditLength(e)) return;
  textEditCoordDef next = textEditGetCoord(e, e->text + at + 1);
  e->cursorCol = next.col;
  e->cursorRow = next.row;
  textEditDelChar(e);
}

void textEditDelLine(textEditDef *e) {
  textEditDropSel(e);
  e->modified = 1;
  int at = textEditCaretOffset(e);
  if (e->text[at] == '\n') {
    textEditDelForward(e);
    return;
  }
  if (!e->text[at]) return;
  char *end = strchr(e->text + at, '\n');
  if (!end) end = e->text + textEditLength(e);
  memmove(e->text + at, end, strlen(end) + 1);
  textEditUpdate(e);
  textEditDrawEnd(e, e->cursorCol, e->cursorRow);
}

void textEditTab(textEditDef *e) {
  textEditSizes(e);
  int n = 4, row = e->cursorRow, col = e->cursorCol;
  if (row > 0 && col < textEditRowEnd(e, row - 1)) {
    const char *start = e->rows[row - 1] + col, *p = start, *limit = e->rows[row];
    while (p < limit && *p != ' ') p++;
    while (p < limit && *p == ' ') p++;
    if (p < limit) n = (int)(p - start);
  }
  for (int i = 0; i < n; i++) textEditAddChar(e, ' ');
}

/* ---- Caret moves ---- */

static int firstRowOfLine(const textEditDef *e, int row) {
  while (row > 0 && !textEditEndsLine(e, row - 1)) row--;
  return row;
}

static int minInt(int a, int b) { return a < b ? a : b; }
static int maxInt(int a, int b) { return a > b ? a : b; }

/* The caret moves. Each returns 1 when the view scrolled (the whole editor
   is then redrawn). */
int textEditCursorRight(textEditDef *e) {
  textEditCursorRightLocal(e);
  return 0;
}

int textEditCursorLeft(textEditDef *e) {
  if (e->cursorCol > 0) {
    e->cursorCol--;
  } else if (e->cursorRow > 0) {
    e->cursorRow--;
    e->cursorCol = textEditRowEnd(e, e->cursorRow);
  }
  return 0;
}

int textEditCursorUp(textEditDef *e) {
  if (e->cursorRow == 0) return 0;
  e->cursorRow--;
  e->cursorCol = minInt(e->cursorCol, textEditRowEnd(e, e->cursorRow));
  if (e->cursorRow >= e->topRow) return 0;
  e->topRow = maxInt(e->topRow - scrollStep(), 0);
  return 1;
}

int textEditCursorDown(textEditDef *e) {
  if (e->cursorRow == e->nbRows - 1) return 0;
  e->cursorRow++;
  e->cursorCol = minInt(e->cursorCol, textEditRowEnd(e, e->cursorRow));
  if (e->cursorRow < e->topRow + textEditSize.nbVisible) return 0;
  e->topRow += scrollStep();
  textEditClampTop(e);
  return 1;
}

int textEditCursorPgUp(textEditDef *e, int shift) {
  int visible = textEditSize.nbVisible;
  e->cursorRow = maxInt(e->cursorRow - (visible - 1), 0);
  e->cursorCol = minInt(e->cursorCol, textEditRowEnd(e, e->cursorRow));
  if (e->topRow == 0 && !shift) return 0;
  e->topRow -= visible - 1;
  textEditClampTop(e);
  return 1;
}

int textEditCursorPgDown(textEditDef *e, int shift) {
  int visible = textEditSize.nbVisible;
  e->cursorRow = minInt(e->cursorRow + visible - 1, e->nbRows - 1);
  e->cursorCol = maxInt(minInt(e->cursorCol, textEditRowEnd(e, e->cursorRow)), 0);
  if (e->cursorRow < e->topRow + visible && !shift) return 0;
  e->topRow += visible;
  textEditClampTop(e);
  return 1;
}

int textEditCursorHome(textEditDef *e) {
  e->cursorRow = firstRowOfLine(e, e->cursorRow);
  e->cursorCol = 0;
  return 0;
}

int textEditCursorEnd(textEditDef *e) {
  e->cursorRow = textEditLineLastRow(e, e->cursorRow);
  e->cursorCol = textEditRowEnd(e, e->cursorRow);
  return 0;
}

/* Moves the caret for a key; 1 when the view scrolled. */
static int moveCaret(textEditDef *e, int key, int shift) {
  switch (key) {
    case grKeyRight: return textEditCursorRight(e);
    case grKeyLeft: return textEditCursorLeft(e);
    case grKeyUp: return textEditCursorUp(e);
    case grKeyDown: return textEditCursorDown(e);
    case grKeyPageUp: return textEditCursorPgUp(e, shift);
    case grKeyPageDown: return textEditCursorPgDown(e, shift);
    case grKeyHome: return textEditCursorHome(e);
    case grKeyEnd: return textEditCursorEnd(e);
    default: return 0;
  }
}

/* Which end of the selection a Shift move takes: the start (1) or the end. */
static int movesStart(const textEditDef *e, int key, int col, int row) {
  switch (key) {
    case grKeyLeft:
    case grKeyHome: return textEditBefore(col, row, e->selStartCol, e->selStartRow);
    case grKeyUp:
    case grKeyPageUp: return row < e->selStartRow || (row == e->selStartRow && e->selStartCol < col);
    default: return !textEditBefore(e->selEndCol, e->selEndRow, col, row);
  }
}

static void moveKey(textEditDef *e, int key) {
  int shift = shiftHeld();
  if (shift && !textEditHasSel(e)) {
    e->selStartCol = e->selEndCol = textEditSize.dragAnchorCol = e->cursorCol;
    e->selStartRow = e->selEndRow = textEditSize.dragAnchorRow = e->cursorRow;
  }
  int first = minInt(e->cursorRow, textEditHasSel(e) ? e->selStartRow : e->cursorRow);
  int last = maxInt(e->cursorRow, textEditHasSel(e) ? e->selEndRow : e->cursorRow);
  int scrolled = moveCaret(e, key, shift);
  if (shift) {
    if (movesStart(e, key, e->cursorCol, e->cursorRow)) {
      e->selStartCol = e->cursorCol;
      e->selStartRow = e->cursorRow;
    } else {
      e->selEndCol = e->cursorCol;
      e->selEndRow = e->cursorRow;
    }
    if (textEditBefore(e->selEndCol, e->selEndRow, e->selStartCol, e->selStartRow)) {
      int c = e->selStartCol, r = e->selStartRow;
      e->selStartCol = e->selEndCol;
      e->selStartRow = e->selEndRow;
      e->selEndCol = c;
      e->selEndRow = r;
    }
  }
  if (scrolled) {
    textEditDraw(e);
  } else if (shift) {
    textEditDrawRows(e, minInt(minInt(first, e->selStartRow), e->cursorRow),
                     maxInt(maxInt(last, e->selEndRow), e->cursorRow));
  }
}

/* Key 0xFF0A: the caret marks one end of the selection. */
static void selectionBoundary(textEditDef *e) {
  int col = e->cursorCol, row = e->cursorRow;
  if (!textEditHasSel(e)) {
    e->selStartCol = col;
    e->selStartRow = row;
    textEditCursorRightLocal(e);
    e->selEndCol = e->cursorCol;
    e->selEndRow = e->cursorRow;
    textEditDrawEnd(e, col, row);
  } else if (textEditBefore(col, row, e->selStartCol, e->selStartRow)) {
    int oldRow = e->selStartRow;
    e->selStartCol = col;
    e->selStartRow = row;
    textEditDrawRows(e, row, oldRow);
  } else {
    int oldRow = e->selEndRow, moved = col != e->selEndCol || row != e->selEndRow;
    int first = minInt(e->selStartRow, row);
    e->selEndCol = col;
    e->selEndRow = row;
    int empty = col == e->selStartCol && row == e->selStartRow;
    if (empty || !moved) e->selStartCol = -1;
    textEditDrawRows(e, first, maxInt(oldRow, row));
  }
}

static void copySelection(textEditDef *e) {
  int length;
  const char *start = textEditGetSelected(e, &length);
  setClipboard(start ? start : "", length);
}

static void paste(textEditDef *e) {
  char *text = getClipboard();
  if (!text) return;
  textEditAdd(e, text, 1);
  gFree(text);
}

void textEditCenter(textEditDef *e) {
  e->topRow = e->cursorRow - textEditSize.nbVisible / 2;
  textEditClampTop(e);
  textEditDraw(e);
}

/* A key of an active editor; 0 when it goes on to charFunc (Return, Tab
   and Backspace after their edit, and every key the editor has no use
   for). */
static int applyKey(textEditDef *e, int key) {
  switch (key) {
    case grKeyRight:
    case grKeyLeft:
    case grKeyUp:
    case grKeyDown:
    case grKeyPageUp:
    case grKeyPageDown:
    case grKeyHome:
    case grKeyEnd: moveKey(e, key); return 1;
    case grKeyDelete:
      if (textEditHasSel(e) && e->cursorCol == e->selEndCol && e->cursorRow == e->selEndRow)
        textEditDelSelected(e);
      else
        textEditDelForward(e);
      return 1;
    case grKeySelBoundary: selectionBoundary(e); return 1;
    case grKeyCopy: copySelection(e); return 1;
    case grKeyCut:
      copySelection(e);
      textEditDelSelected(e);
      return 1;
    case grKeyPaste: paste(e); return 1;
    case grKeyKillLine: textEditDelLine(e); return 1;
    case grKeyCenter: textEditCenter(e); return 1;
    case 13: textEditAddChar(e, '\n'); return 0;
    case 9: textEditTab(e); return 0;
    case 8: textEditDelChar(e); return 0;
    default:
      if (key >= 32 && key <= 255) {
        char one[2] = {(char)key, 0};
        int width, height;
        stringSize(one, &width, &height);
        if (width > 0) {
          textEditAddChar(e, key);
          return 1;
        }
      }
      return 0;
  }
}

static void keyEvent(textEditDef *e, int key) {
  if (e->editState != 2) {
    e->charFunc(e, key);
    return;
  }
  textEditDrawCursor(e, e->backColor);
  int consumed = applyKey(e, key);
  textEditDrawCursor(e, e->textColor);
  if (!consumed) e->charFunc(e, key);
  e->callback(e);
}

/* ---- Mouse ---- */

static void pointerPosition(const textEditDef *e, int x, int y, int *col, int *row) {
  const textEditSizeDef *s = &textEditSize;
  *row = (y - s->areaY) / (lineHeight > 0 ? lineHeight : 1) + e->topRow;
  *col = (x - s->areaX) / (charWidth > 0 ? charWidth : 1);
  textEditClampPosition(e, col, row);
}

static void drag(textEditDef *e, int x, int y) {
  textEditSizeDef *s = &textEditSize;
  if (y >= s->areaY + s->areaHeight || y <= s->areaY) {
    e->topRow += y > s->areaY ? 1 : -1;
    textEditClampTop(e);
    textEditDraw(e);
    return;
  }
  int col, row;
  pointerPosition(e, x, y, &col, &row);
  int anchorCol = s->dragAnchorCol, anchorRow = s->dragAnchorRow;
  if (textEditBefore(col, row, anchorCol, anchorRow)) {
    e->selStartCol = col;
    e->selStartRow = row;
    e->selEndCol = anchorCol;
    e->selEndRow = anchorRow;
  } else {
    /* Back on the anchor the selection is empty again. */
    e->selStartCol = anchorCol;
    e->selStartRow = anchorRow;
    e->selEndCol = col;
    e->selEndRow = row;
  }
  int oldRow = s->dragEndRow;
  s->dragEndRow = row;
  textEditDrawRows(e, minInt(oldRow, row), maxInt(oldRow, row));
}

int textEditEvent(int type, int x, int y, int key, grObjDef *object) {
  textEditDef *e = (textEditDef *)object;
  textEditSizes(e);
  textEditSizeDef *s = &textEditSize;
  if (e->scrollGrab || (type == grEvButtonDown && grInside(&s->scroll, x, y))) {
    e->scrollGrab = type != grEvButtonUp;
    objEvent(type, x, y, key, &s->scroll);
    if (s->scroll.value != s->scrollValue) {
      int range = e->nbRows - s->nbVisible;
      e->topRow = (int)((long long)(range > 0 ? range : 0) * s->scroll.value / 1000);
      textEditDraw(e);
    }
    return 1;
  }
  int inArea = s->areaX < x && x < s->areaX + s->areaWidth && s->areaY < y && y < s->areaY + s->areaHeight;
  int col, row;
  switch (type) {
    case grEvButtonDown:
      if (!inArea) return 1;
      textEditDropSel(e);
      pointerPosition(e, x, y, &col, &row);
      e->selStartCol = e->selEndCol = s->dragAnchorCol = col;
      e->selStartRow = e->selEndRow = s->dragAnchorRow = s->dragEndRow = row;
      return 1;
    case grEvDrag: drag(e, x, y); return 1;
    case grEvButtonUp:
      if (!inArea) return 1;
      textEditDrawCursor(e, e->backColor);
      if (e->editState == 1) e->editState = 2;
      pointerPosition(e, x, y, &e->cursorCol, &e->cursorRow);
      if (textEditHasSel(e) && e->selStartCol == e->selEndCol && e->selStartRow == e->selEndRow) e->selStartCol = -1;
      textEditDrawCursor(e, e->textColor);
      e->callback(e);
      return 1;
    case grEvKey: keyEvent(e, key); return 1;
    default: return 1;
  }
}
