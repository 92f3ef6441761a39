/* The one-line editor under the input fields: caret, scrolling, editing keys and drawing. */
#include "grlineedit.h"

#include <string.h>

#include "grframe.h"
#include "util.h"
#include "zkbe_main.h"
#include "zkmem.h"

/* The caret and the scroll are byte offsets that stay between whole UTF-8
   characters, and a character takes one cell: moving, deleting and
   measuring go by characters. */
static int length(const grLineEditDef *e) { return (int)strlen(e->text); }

/* The offset n characters after at (fewer at the end of the text). */
static int forward(const grLineEditDef *e, int at, int n) {
  // n counts characters while the offset counts bytes; a step of 0 ends the walk. In "aéb", two
  // characters from offset 0 lead to offset 3, as é takes two bytes.
  for (size_t step; n > 0 && (step = utf8CharBytes(e->text + at)) > 0; n--) at += (int)step;
  return at;
}

/* The offset n characters before at (0 at the most). */
static int backward(const grLineEditDef *e, int at, int n) {
  for (; n > 0 && at > 0; n--) at = (int)utf8PrevChar(e->text, (size_t)at);
  return at;
}

/* The cells the characters between two offsets take. */
static int cells(const grLineEditDef *e, int from, int to) {
  // A reversed range counts as 0, so grLineScrollForward leaves the scroll alone when the caret
  // lies before it.
  return to > from ? utf8CharCount(e->text + from, (size_t)(to - from)) : 0;
}

// The width is used as a divisor, hence at least 1.
static int fontWidth(void) { return charWidth > 0 ? charWidth : 1; }

int grLineVisible(const grLineEditDef *e) {
  // A field 100 wide with characters of 8 gives 12 - 1 = 11.
  int v = e->object->width / fontWidth() - 1;
  return v > 0 ? v : 0;
}

// Only the range is repaired: an offset inside a multi-byte character stays there.
void grLineClamp(const grLineEditDef *e) {
  int len = length(e);
  if (*e->cursor < 0) *e->cursor = 0;
  if (*e->cursor > len) *e->cursor = len;
  if (*e->scroll < 0) *e->scroll = 0;
  if (*e->scroll > len) *e->scroll = len;
}

void grLineScrollForward(const grLineEditDef *e) {
  int v = grLineVisible(e);
  // Jumps by half a field instead of one character. With 11 visible and the caret 12 cells in, the
  // scroll advances by 5 and the caret ends up 7 cells in.
  if (v < cells(e, *e->scroll, *e->cursor)) *e->scroll = forward(e, *e->scroll, v / 2);
}

void grLineScrollBack(const grLineEditDef *e) {
  int v = grLineVisible(e);
  // Equality counts too: a caret at the left edge would hide the text just before it.
  if (*e->scroll >= *e->cursor) *e->scroll = backward(e, *e->scroll, v / 2);
}

void grLineHome(const grLineEditDef *e) {
  *e->cursor = 0;
  *e->scroll = 0;
}

void grLineEnd(const grLineEditDef *e) {
  int len = length(e), v = grLineVisible(e);
  *e->cursor = len;
  // Scrolling back half a field from the end leaves free room for typing on; a text whose end
  // already fits keeps its scroll.
  if (v < cells(e, *e->scroll, len)) *e->scroll = backward(e, len, v / 2);
}

void grLineRight(const grLineEditDef *e) {
  *e->cursor = forward(e, *e->cursor, 1);
  grLineScrollForward(e);
}

void grLineLeft(const grLineEditDef *e) {
  *e->cursor = backward(e, *e->cursor, 1);
  grLineScrollBack(e);
}

void grLinePlaceCaret(const grLineEditDef *e, int px) {
  // The 3 is the margin at which grLineDrawText starts the text. With x = 10 and characters of 8,
  // a click at 30 gives 17 / 8 = 2 characters after the scroll. A negative count moves back into
  // the hidden text.
  int c = (px - e->object->x - 3) / fontWidth();
  *e->cursor = c < 0 ? backward(e, *e->scroll, -c) : forward(e, *e->scroll, c);
}

int grLineInsert(const grLineEditDef *e, int ch) {
  int len = length(e);
  // One byte is kept for the NUL: a buffer of 64 accepts a byte at length 62 and refuses it at 63.
  if (ch == 0 || len + 1 >= e->size) return 0;
  grLineClamp(e);
  int at = *e->cursor;
  // The count includes the NUL, so the text stays terminated. Each call stores one byte; a
  // multi-byte character takes several calls.
  memmove(e->text + at + 1, e->text + at, (size_t)(len - at + 1));
  e->text[at] = (char)ch;
  *e->cursor = at + 1;
  grLineScrollForward(e);
  return 1;
}

int grLineBackspace(const grLineEditDef *e) {
  grLineClamp(e);
  int at = *e->cursor;
  if (at < 1) return 0;
  int from = backward(e, at, 1);
  memmove(e->text + from, e->text + at, strlen(e->text + at) + 1);
  *e->cursor = from;
  grLineScrollBack(e);
  return 1;
}

int grLineDelete(const grLineEditDef *e) {
  grLineClamp(e);
  int at = *e->cursor;
  // The clamp has ruled out a caret past the end, so testing for equality is enough.
  if (at == length(e)) return 0;
  int to = forward(e, at, 1);
  memmove(e->text + at, e->text + to, strlen(e->text + to) + 1);
  return 1;
}

void grLinePaste(grEventFn event, grObjDef *object) {
  char *text = getClipboard();
  if (!text) return;
  // The bytes are read as unsigned so that those of multi-byte characters arrive as keys 128 to
  // 255; as negative values they would fail the test for 32.
  for (const unsigned char *c = (const unsigned char *)text; *c; c++)
    if (*c >= 32 && *c != 127) event(grEvKey, 0, 0, *c, object);
  gFree(text);
}

void grLineDrawFrame(const grLineEditDef *e, int editRight) {
  const grObjDef *o = e->object;
  int x = o->x, y = o->y, w = o->width, h = o->height;
  setColor(grLightGrey);
  putRectangle(x, y, x + w, y + h);
  if (e->editable) {
    setColor(grWhite);
    putRectangle(x + 2, y + 2, editRight, y + h - 2);
  }
  drawDownBox(x, y, w, h);
}

void grLineDrawText(const grLineEditDef *e) {
  const grObjDef *o = e->object;
  int x = o->x, y = o->y, w = o->width, h = o->height;
  int len = length(e);
  // Only a negative scroll is corrected in the record; one past the end is limited just for this
  // draw.
  if (*e->scroll < 0) *e->scroll = 0;
  int first = *e->scroll < len ? *e->scroll : len;
  setClipRectangle(x + 2, y + 2, x + w - 2, y + h - 2);
  setColor(grBlack);
  putString(e->text + first, x + 3, (h + lineHeight) / 2 + y);
  if (e->editable && *e->cursor >= 0 && o->hasFocus == 1) {
    // The text may have been shortened from outside since the caret was set.
    if (*e->cursor > len) *e->cursor = len;
    // Four characters after the scroll, at 8 each, put the caret at x + 35.
    int cx = x + cells(e, *e->scroll, *e->cursor) * charWidth + 3;
    putLine(cx, y + 3, cx, y + h - 3);
  }
  setClipRectangle(0, 0, 0, 0);
}
