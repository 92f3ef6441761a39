/* The text editor's operations for the windows that use it: set the
   content, convert positions, find, replace, go to a row and indent. Growth
   happens in place whenever it fits the free room of the buffer. */
#include <limits.h>
#include <string.h>

#include "gr_edit.h"
#include "gr_editrows.h"
#include "zkmem.h"

/* The room left in a buffer sized by the growth rules for the text. */
static int freeRoom(int length) { return textEditCapacity(length) - 1 - length; }

// The text passed in must not lie in the editor's own buffer, which is released before the copy is
// made.
void textEditSetContent(textEditDef *e, const char *text) {
  if (!text) text = "";
  int length = (int)strlen(text);
  gFree(e->text);
  e->textSize = textEditCapacity(length);
  e->text = (char *)gMalloc(e->textSize);
  memcpy(e->text, text, (size_t)length + 1);
  e->topRow = 0;
  e->cursorCol = e->cursorRow = 0;
  e->selStartCol = -1;
  e->modified = 0;
  // The row table points into the text, so it is rebuilt for the new buffer before the drawing
  // uses it.
  textEditUpdate(e);
  textEditDraw(e);
}

// A binary search over the row starts, after positions outside the text are pulled to its nearest
// end. With rows starting at offsets 0, 5 and 9, offset 7 tries row 1 (5, kept), then row 2 (9,
// too far), and gives row 1, column 2.
textEditCoordDef textEditGetCoord(textEditDef *e, const char *position) {
  textEditCoordDef c = {0, 0};
  if (position <= e->text) return c;
  const char *end = e->rows[e->nbRows];
  if (position > end) position = end;
  int lo = 0, hi = e->nbRows - 1;
  while (lo < hi) { /* the last row starting at or before the position */
    // Rounded up: with hi = lo + 1, a mid rounded down would be lo again and the loop would not
    // end.
    int mid = (lo + hi + 1) / 2;
    if (e->rows[mid] <= position)
      lo = mid;
    else
      hi = mid - 1;
  }
  c.row = lo;
  c.col = (int)(position - e->rows[lo]);
  int rowEnd = textEditRowEnd(e, lo);
  if (c.col > rowEnd) c.col = rowEnd;
  return c;
}

textEditCoordDef textEditMoveToPtr(textEditDef *e, const char *position) {
  textEditCoordDef c = textEditGetCoord(e, position);
  e->cursorCol = c.col;
  e->cursorRow = c.row;
  e->topRow = c.row > 0 ? c.row - 1 : 0;
  return c;
}

static void selectRange(textEditDef *e, int start, int end) {
  textEditCoordDef a = textEditGetCoord(e, e->text + start);
  textEditCoordDef b = textEditGetCoord(e, e->text + end);
  e->selStartCol = a.col;
  e->selStartRow = a.row;
  e->selEndCol = b.col;
  e->selEndRow = b.row;
}

// Scopes 1 and 4 search from the caret, 3 from the start of the selection, the others from the
// start of the text. Scopes 3 and 4 need a selection, refuse a match that ends past it and leave
// it as it is, while the others select the match.
searchResultDef textEditFind(textEditDef *e, const char *pattern, int scope) {
  searchResultDef none = {0, 0, 0};
  if (!pattern || !*pattern) return none;
  int within = scope == 3 || scope == 4;
  if (within && !textEditHasSel(e)) return none;
  int from = 0;
  if (scope == 1 || scope == 4)
    from = textEditCaretOffset(e);
  else if (scope == 3)
    from = textEditOffset(e, e->selStartCol, e->selStartRow);
  searchResultDef found = searchString(e->text + from, pattern);
  if (!found.found) return none;
  found.start += from;
  found.end += from;
  if (within && found.end > textEditOffset(e, e->selEndCol, e->selEndRow)) return none;
  if (!within) selectRange(e, found.start, found.end);
  // With the caret behind the match, a repeated search in scope 1 or 4 goes on after it.
  textEditMoveToPtr(e, e->text + found.end);
  return found;
}

// A match outside the text changes nothing. The replacement must not lie in the editor's own
// buffer, whose bytes are moved or released before it is copied.
textEditDef *textEditReplace(textEditDef *e, searchResultDef match, const char *replacement, int scope) {
  int length = textEditLength(e);
  if (!replacement) replacement = "";
  if (match.start < 0 || match.start > match.end || match.end > length) return e;
  int m = match.end - match.start, r = (int)strnlen(replacement, INT_MAX / 2), grow = r - m;
  if (grow > 0 && !textEditFits((long long)length + grow)) return e; /* no room: the text as it was */
  if (grow > 0 && grow >= freeRoom(length)) {
    int size = textEditCapacity(length + grow);
    char *grown = (char *)gMalloc(size);
    memcpy(grown, e->text, (size_t)match.start);
    memcpy(grown + match.start + r, e->text + match.end, (size_t)(length - match.end) + 1);
    gFree(e->text);
    e->text = grown;
    e->textSize = size;
  } else {
    // The tail moves with its terminating zero before the replacement is written, and may overlap
    // its old place. Putting XYZ over bytes 2 to 4 of "abcdef" moves "ef" from 4 to 5, then fills
    // 2 to 4, giving "abXYZef".
    memmove(e->text + match.start + r, e->text + match.end, (size_t)(length - match.end) + 1);
  }
  memcpy(e->text + match.start, replacement, (size_t)r);
  e->modified = 1;
  // The selection and the caret are found through the row table, so it has to match the changed
  // text first.
  textEditUpdate(e);
  if (scope != 3 && scope != 4) selectRange(e, match.start, match.start + r);
  textEditCoordDef c = textEditGetCoord(e, e->text + match.start + r);
  e->cursorCol = c.col;
  e->cursorRow = c.row;
  return e;
}

void textEditGoto(textEditDef *e, int column, int row) {
  if (row <= 0 || row >= e->nbRows) return;
  int count = 0;
  for (const char *p = e->text; *p && count < row; p++) count += *p == '\n';
  int end = textEditRowEnd(e, count);
  e->cursorRow = count;
  e->cursorCol = insideDomain(column, 0, end);
  e->topRow = row - 1;
  textEditSizes(e);
  textEditDraw(e);
  e->callback(e);
}

/* n blanks after every newline of [from, to): backwards, so that each
   character moves once. */
static void insertIndent(char *text, int from, int to, int length, int n, int count) {
  int shift = n * count;
  memmove(text + to + shift, text + to, (size_t)(length - to) + 1);
  for (int i = to - 1; i >= from; i--) {
    if (text[i] == '\n') {
      // All that follows this newline has already moved, so the blanks overwrite nothing still
      // needed. Indenting "a\nb" by 2 moves b from 2 to 4, then fills 2 and 3.
      shift -= n;
      memset(text + i + shift + 1, ' ', (size_t)n);
    }
    text[i + shift] = text[i];
  }
}

/* Drops up to n blanks after every newline of [from, to], the rest of the
   text moving down behind. */
static void removeIndent(char *text, int from, int to, int length, int n) {
  int write = from, read = from;
  while (read <= to && read < length) {
    char c = text[read++];
    text[write++] = c;
    if (c != '\n') continue;
    for (int k = 0; k < n && read < length && text[read] == ' '; k++) read++;
  }
  memmove(text + write, text + read, (size_t)(length - read) + 1);
}

void textEditIndent(textEditDef *e, int n) {
  if (!textEditHasSel(e) || n == 0) return;
  int length = textEditLength(e);
  int start = textEditOffset(e, e->selStartCol, e->selStartRow);
  int end = textEditOffset(e, e->selEndCol, e->selEndRow);
  // One character back takes in the newline before a selection that starts at a line's beginning,
  // so that this line is indented too.
  int from = start > 0 ? start - 1 : 0;
  if (n > 0) {
    int count = 0;
    // The range must be the one insertIndent walks, since its shift has to come down to exactly 0
    // at the first newline.
    for (int i = from; i < end; i++) count += e->text[i] == '\n';
    if (count == 0) return;
    if (n > (0x3FFFFFFF - length) / count) return; /* beyond an int-sized buffer */
    if (n * count >= freeRoom(length)) textEditRealloc(e, textEditCapacity(length + n * count));
    insertIndent(e->text, from, end, length, n, count);
  } else {
    removeIndent(e->text, from, end, length, -n);
  }
  e->modified = 1;
  textEditUpdate(e);
  int row = e->selEndRow < e->nbRows ? e->selEndRow : e->nbRows - 1;
  int col = insideDomain(e->selEndCol + n, 0, textEditRowEnd(e, row));
  e->selEndRow = e->cursorRow = row;
  e->selEndCol = e->cursorCol = col;
  textEditDraw(e);
}
