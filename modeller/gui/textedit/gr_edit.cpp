/* The text editor's record, buffer, row table, layout and drawing, and the
   selection and string insertion that its keys and its callers use. */
#include "gr_edit.h"

#include <limits.h>
#include <string.h>

#include "gr_editrows.h"
#include "zkbe_main.h"
#include "zkmem.h"

// Holds the text as one NUL-terminated buffer and a table of pointers into it, one per display
// row, from which positions, selection and drawing are all worked out. An edit here changes the
// buffer, has textEditUpdate rebuild the table, then redraws. Before anything is painted,
// textEditSizes fits caret, selection and scroll position to the table and refills the shared
// layout record. The small geometry helpers read that record, so they give wrong places if another
// editor was laid out last.
textEditSizeDef textEditSize;

/* A font that could not be measured must not divide by zero. */
static int fontWidth(void) { return charWidth > 0 ? charWidth : 1; }
static int fontHeight(void) { return lineHeight > 0 ? lineHeight : 1; }

// Default for charFunc, which the key handling calls without a null test.
void emptyCharFunc(textEditDef *, int) {}

/* ---- Buffer ---- */

int textEditCapacity(int length) { return 1024 * (length / 1024 + 1) + 1; }

// The upper bound comes first so that length + 2048 cannot overflow an int. That sum covers the
// rounding of textEditCapacity (5000 gives 5121). If every character ends a row there are length +
// 1 rows, hence length + 2 pointers in the table.
int textEditFits(long long length) {
  return length >= 0 && length < 0x7FFFFFFF - 2048 && gArrayFits(length + 2048, 1) &&
         gArrayFits(length + 2, sizeof(char *));
}

// Relies on the last table entry pointing at the NUL, so it is right only while the table matches
// the buffer.
int textEditLength(const textEditDef *e) { return (int)(e->rows[e->nbRows] - e->text); }

void textEditRealloc(textEditDef *e, int size) {
  char *grown = (char *)gMalloc(size);
  // The length is taken from the old rows and the old text, so this must come before e->text
  // changes. The extra byte is the NUL.
  memcpy(grown, e->text, (size_t)textEditLength(e) + 1);
  gFree(e->text);
  e->text = grown;
  e->textSize = size;
  // The rows still point into the freed buffer until this rebuild.
  textEditUpdate(e);
}

/* ---- Rows ---- */

/* The characters a row holds, its newline counted: never below 1. */
static int wrapOf(const textEditDef *e) {
  // With a width of 424 and characters 8 wide this is 400 / 8 - 1 = 49.
  int w = (e->width - 24) / fontWidth() - 1;
  return w > 0 ? w : 1;
}

// Two passes with the same break rule: the first counts the rows, the second stores their starts.
// With w = 5, "abcdefg\nhi" gives "abcde", "fg\n" and "hi". A break after the very last character
// leaves an empty last row, so "abc\n" has two rows.
void textEditUpdate(textEditDef *e) {
  int w = wrapOf(e), n = 1, count = 0;
  const char *p;
  for (p = e->text; *p; p++) {
    if (++count >= w || *p == '\n') {
      n++;
      count = 0;
    }
  }
  gFreeAny(e->rows);
  e->rows = (char **)gMallocArray((n + 1), sizeof(char *));
  e->rows[0] = e->text;
  int r = 1;
  count = 0;
  char *q;
  for (q = e->text; *q; q++) {
    if (++count >= w || *q == '\n') {
      e->rows[r++] = q + 1;
      count = 0;
    }
  }
  // This closing entry lets row + 1 be read for the last row too.
  e->rows[n] = q;
  e->nbRows = n;
}

int textEditRowLength(const textEditDef *e, int row) { return (int)(e->rows[row + 1] - e->rows[row]); }

// The length test matters for an empty last row, where the byte before its end belongs to the row
// above.
int textEditEndsLine(const textEditDef *e, int row) {
  return textEditRowLength(e, row) > 0 && e->rows[row + 1][-1] == '\n';
}

int textEditRowEnd(const textEditDef *e, int row) { return textEditRowLength(e, row) - textEditEndsLine(e, row); }

int textEditLineLastRow(const textEditDef *e, int row) {
  while (row < e->nbRows - 1 && !textEditEndsLine(e, row)) row++;
  return row;
}

/* ---- Positions ---- */

int textEditOffset(const textEditDef *e, int col, int row) {
  // The row is limited first because the column's limit depends on it. The column may go past a
  // newline, which gives the same offset as the start of the next row.
  row = insideDomain(row, 0, e->nbRows - 1);
  col = insideDomain(col, 0, textEditRowLength(e, row));
  return (int)(e->rows[row] - e->text) + col;
}

int textEditCaretOffset(const textEditDef *e) { return textEditOffset(e, e->cursorCol, e->cursorRow); }

// Only selStartCol tells; the other three fields may hold old values when it is -1.
int textEditHasSel(const textEditDef *e) { return e->selStartCol != -1; }

int textEditBefore(int pCol, int pRow, int qCol, int qRow) { return pRow < qRow || (pRow == qRow && pCol < qCol); }

void textEditDropSel(textEditDef *e) {
  if (!textEditHasSel(e)) return;
  int first = e->selStartRow, last = e->selEndRow;
  // Cleared before drawing, so that the remembered rows are painted without the selection.
  e->selStartCol = -1;
  textEditDrawRows(e, first, last);
}

/* ---- Layout ---- */

static int scrollRange(const textEditDef *e) {
  int range = e->nbRows - textEditSize.nbVisible;
  return range > 0 ? range : 0;
}

void textEditClampTop(textEditDef *e) { e->topRow = insideDomain(e->topRow, 0, scrollRange(e)); }

// Stops before a row's newline, unlike textEditOffset, which lets the column pass it.
void textEditClampPosition(const textEditDef *e, int *col, int *row) {
  *row = insideDomain(*row, 0, e->nbRows - 1);
  *col = insideDomain(*col, 0, textEditRowEnd(e, *row));
}

// The steps depend on each other: the visible row count limits topRow, and topRow gives the
// scrollbar value. Caret and selection are fitted here because textEditUpdate rebuilds the rows
// without touching them.
void textEditSizes(textEditDef *e) {
  textEditSizeDef *s = &textEditSize;
  s->areaWidth = e->width - 24;
  s->areaHeight = e->height - 6;
  s->areaX = e->x + 3;
  s->areaY = e->y + 3;
  int fit = s->areaHeight / fontHeight();
  s->nbVisible = e->nbRows < fit ? e->nbRows : fit;
  if (s->nbVisible < 1) s->nbVisible = 1;
  s->wrapCount = wrapOf(e);
  textEditClampPosition(e, &e->cursorCol, &e->cursorRow);
  if (textEditHasSel(e)) {
    textEditClampPosition(e, &e->selStartCol, &e->selStartRow);
    textEditClampPosition(e, &e->selEndCol, &e->selEndRow);
  }
  textEditClampTop(e);

  scrollDef *bar = &s->scroll;
  memset(bar, 0, sizeof *bar);
  bar->type = grVScroll;
  bar->owner = e->owner;
  bar->parent = e->parent;
  bar->y = e->y + 3;
  bar->x = e->x + e->width - 18;
  bar->width = 15;
  bar->height = e->height - 6;
  int divisor = scrollRange(e) > 0 ? scrollRange(e) : 1;
  // In thousandths of the scroll range: 100 rows with 20 visible and topRow 20 give 20 * 1000 / 80
  // = 250. The wide product cannot overflow.
  bar->value = (int)((long long)e->topRow * 1000 / divisor);
  bar->callback = emptyCallback;
  // The event function compares against this to see whether the scrollbar was moved.
  s->scrollValue = bar->value;
  if (e->owner) setDrawWindow(e->owner->id);
}

/* ---- Drawing ---- */

static int colX(int col) { return textEditSize.areaX + 3 + col * fontWidth(); }
// Bands meet without overlapping: with areaY 10 and a height of 16, the first row covers 11 to 26
// and the second 27 to 42.
static int bandTop(const textEditDef *e, int row) { return textEditSize.areaY + (row - e->topRow) * fontHeight() + 1; }
static int bandBottom(const textEditDef *e, int row) {
  return textEditSize.areaY + (row - e->topRow + 1) * fontHeight();
}
static int areaRight(void) { return textEditSize.areaX + textEditSize.areaWidth; }
static int lastVisible(const textEditDef *e) {
  int last = e->topRow + textEditSize.nbVisible - 1;
  return last < e->nbRows - 1 ? last : e->nbRows - 1;
}

/* Row `row` from column col: background, the selected stretch, then the
   characters without the newline. */
static void drawRowFrom(textEditDef *e, int col, int row) {
  int top = bandTop(e, row), bottom = bandBottom(e, row), right = areaRight();
  // Column 0 starts at the area's edge, so the 3-pixel margin before the text is cleared as well.
  int left = col == 0 ? textEditSize.areaX : colX(col);
  setColor(e->backColor);
  putRectangle(left, top, right, bottom);
  if (textEditHasSel(e) && e->selStartRow <= row && row <= e->selEndRow) {
    int from = row == e->selStartRow ? e->selStartCol : 0;
    if (from < col) from = col;
    int x2 = right;
    // Selected rows before the last are filled to the right edge; the last one stops a pixel short
    // of the end column.
    if (row == e->selEndRow && colX(e->selEndCol) - 1 < right) x2 = colX(e->selEndCol) - 1;
    if ((row != e->selEndRow || from < e->selEndCol) && colX(from) <= x2) {
      setColor(e->selColor);
      putRectangle(colX(from), top, x2, bottom);
    }
  }
  int end = textEditRowEnd(e, row);
  if (end > col) {
    // The row is cut off for putString by a temporary NUL in the text itself. On a wrapped row
    // that byte is the next row's first character, so it must be put back.
    char *stop = e->rows[row] + end;
    char kept = *stop;
    *stop = 0;
    setColor(e->textColor);
    putString(e->rows[row] + col, colX(col), bottom);
    *stop = kept;
  }
}

void textEditDrawRows(textEditDef *e, int first, int last) {
  if (!e->owner) return;
  // May change topRow, so the row range is cut to the view only afterwards.
  textEditSizes(e);
  if (first < e->topRow) first = e->topRow;
  int stop = lastVisible(e);
  if (last > stop) last = stop;
  for (int r = first; r <= last; r++) drawRowFrom(e, 0, r);
}

void textEditDrawEnd(textEditDef *e, int col, int row) {
  if (!e->owner) return;
  textEditSizes(e);
  if (row < e->topRow) {
    row = e->topRow;
    col = 0;
  }
  int last = lastVisible(e);
  for (int r = row; r <= last; r++) drawRowFrom(e, r == row ? col : 0, r);
  // The space under the last row is cleared too, which wipes rows that a deletion has removed.
  int below = row > last ? bandTop(e, row) : bandBottom(e, last) + 1;
  int bottom = textEditSize.areaY + textEditSize.areaHeight;
  if (below <= bottom) {
    setColor(e->backColor);
    putRectangle(textEditSize.areaX, below, areaRight(), bottom);
  }
}

// Repaints only to the end of the line, so it suits edits that leave the number of rows unchanged.
// Rows above the view are walked but not drawn, as the line may continue into view.
void textEditDrawLine(textEditDef *e, int col, int row) {
  if (!e->owner) return;
  textEditSizes(e);
  int last = lastVisible(e);
  for (int r = row; r <= last; r++) {
    if (r >= e->topRow) drawRowFrom(e, r == row ? col : 0, r);
    if (textEditEndsLine(e, r)) break;
  }
}

void textEditDrawCursor(textEditDef *e, int color) {
  if (!e->owner) return;
  textEditSizes(e);
  if (e->editState != 2) {
    color = e->textColor;
  } else if (color == e->backColor && textEditHasSel(e) &&
             textEditBefore(e->selStartCol, e->selStartRow, e->cursorCol, e->cursorRow) &&
             textEditBefore(e->cursorCol, e->cursorRow, e->selEndCol, e->selEndRow)) {
    // Erasing a caret strictly inside the selection must restore the selection's colour, not the
    // background.
    color = e->selColor;
  }
  const textEditSizeDef *s = &textEditSize;
  int x = colX(e->cursorCol);
  // The caret's row may be scrolled out of view; clipping keeps the line off the frame and beyond.
  setClipRectangle(s->areaX, s->areaY, s->areaX + s->areaWidth, s->areaY + s->areaHeight);
  setColor(color);
  putLine(x, bandTop(e, e->cursorRow) + 1, x, bandBottom(e, e->cursorRow));
  setClipRectangle(0, 0, 0, 0);
}

void textEditDraw(grObjDef *object) {
  textEditDef *e = (textEditDef *)object;
  if (!grDrawBegin(e)) return;
  textEditSizes(e);
  drawDownBox(e->x, e->y, e->width, e->height);
  objDraw(&textEditSize.scroll);
  // The caret comes after the rows, whose backgrounds would paint over it.
  textEditDrawEnd(e, 0, e->topRow);
  textEditDrawCursor(e, e->textColor);
  grDrawEnd(e);
}

/* ---- Record ---- */

textEditDef *makeTextEdit(const grObjDef *head, const char *initialText) {
  textEditDef *e = (textEditDef *)gMalloc((int)sizeof(textEditDef));
  // Leaves rows null for the first textEditUpdate, which hands the old table to gFreeAny.
  memset((void *)e, 0, sizeof *e);
  *(grObjDef *)e = *head;
  e->type = grTextEdit;
  e->hasFocus = 0;
  if (!initialText) initialText = "";
  int length = (int)strlen(initialText);
  e->textSize = textEditCapacity(length);
  e->text = (char *)gMalloc(e->textSize);
  memcpy(e->text, initialText, (size_t)length + 1);
  e->selStartCol = -1;
  e->editState = 1;
  e->backColor = grWhite;
  e->textColor = grBlack;
  e->selColor = 173;
  e->callback = emptyCallback;
  e->charFunc = emptyCharFunc;
  textEditUpdate(e);
  return e;
}

void freeTextEdit(textEditDef *e) {
  if (!e) return;
  gFree(e->text);
  gFree(e->rows);
  gFree(e);
}

/* ---- Selection and insertion ---- */

char *textEditGetSelected(textEditDef *e, int *length) {
  if (!textEditHasSel(e)) {
    *length = 0;
    return NULL;
  }
  int start = textEditOffset(e, e->selStartCol, e->selStartRow);
  int end = textEditOffset(e, e->selEndCol, e->selEndRow);
  *length = end > start ? end - start : 0;
  // Points into the editor's own text with no NUL at the selection's end, so callers must use the
  // length.
  return e->text + start;
}

void textEditDelSelected(textEditDef *e) {
  if (!textEditHasSel(e)) return;
  int length;
  char *start = textEditGetSelected(e, &length);
  memmove(start, start + length, strlen(start + length) + 1);
  // The caret can take the old start position, since row breaks depend only on the text before
  // them.
  e->cursorCol = e->selStartCol;
  e->cursorRow = e->selStartRow;
  e->selStartCol = -1;
  e->modified = 1;
  textEditUpdate(e);
  textEditDraw(e);
}

/* The position just after offset `end`: the row holding the character
   before it; after a newline, the start of the next row. */
static void positionAfter(const textEditDef *e, int end, int *col, int *row) {
  const char *p = e->text + end;
  int lo = 0, hi = e->nbRows - 1;
  while (lo < hi) { /* the last row starting before p */
    // Rounded up, or lo = mid would never advance once hi is lo + 1.
    int mid = (lo + hi + 1) / 2;
    if (e->rows[mid] < p)
      lo = mid;
    else
      hi = mid - 1;
  }
  *row = lo;
  *col = (int)(p - e->rows[lo]);
  // In "ab\ncd", offset 3 first gives row 0, column 3, beyond that row's end of 2, and so becomes
  // row 1, column 0.
  if (*col > textEditRowEnd(e, lo) && lo + 1 < e->nbRows) {
    *row = lo + 1;
    *col = 0;
  }
}

void textEditAdd(textEditDef *e, const char *string, int select) {
  if (!string || !*string) return;
  int length = textEditLength(e), n = (int)strnlen(string, INT_MAX / 2);
  // The first test keeps length + n within an int. A refusal leaves text, caret and selection as
  // they were.
  if (n > INT_MAX / 2 - length || !textEditFits((long long)length + n + 1)) return; /* no room */
  // Must be read while the old rows and buffer still stand.
  int at = textEditCaretOffset(e);
  int size = textEditCapacity(length + n + 1);
  char *grown = (char *)gMalloc(size);
  memcpy(grown, e->text, (size_t)at);
  memcpy(grown + at, string, (size_t)n);
  memcpy(grown + at + n, e->text + at, (size_t)(length - at) + 1);
  // Freed only after all copying, so string may itself lie in the old text.
  gFree(e->text);
  e->text = grown;
  e->textSize = size;
  e->modified = 1;
  int col = e->cursorCol, row = e->cursorRow;
  textEditUpdate(e);
  textEditClampPosition(e, &col, &row);
  if (select) {
    e->selStartCol = col;
    e->selStartRow = row;
    // Found from the offset, because the inserted text may span several rows.
    positionAfter(e, at + n, &e->selEndCol, &e->selEndRow);
    e->cursorCol = e->selEndCol;
    e->cursorRow = e->selEndRow;
  } else {
    // Here the caret is not moved, so it stays in front of the inserted text.
    e->selStartCol = -1;
  }
  textEditDraw(e);
}
