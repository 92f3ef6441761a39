/* What the three input fields share: a one-line text in a fixed buffer
   with a caret and a horizontal scroll, its editing keys and its drawing.
   The fields describe their record to these functions with a
   grLineEditDef that points into it. */
#ifndef GRLINEEDIT_H
#define GRLINEEDIT_H

#include "graphobj.h"

typedef struct grLineEditDef {
  grObjDef *object; /* the field: its rectangle and hasFocus */
  char *text;       /* NUL-terminated, in a buffer of size bytes */
  int size;
  unsigned char editable;
  int *scroll; /* first visible character */
  int *cursor; /* caret position, 0 .. length */
} grLineEditDef;

/* The number of characters that fit the field, less one. */
int grLineVisible(const grLineEditDef *edit);
/* Brings a caret or scroll written from outside back within the text. */
void grLineClamp(const grLineEditDef *edit);

void grLineScrollForward(const grLineEditDef *edit);
void grLineScrollBack(const grLineEditDef *edit);
void grLineHome(const grLineEditDef *edit);
void grLineEnd(const grLineEditDef *edit);
void grLineRight(const grLineEditDef *edit);
void grLineLeft(const grLineEditDef *edit);
/* Puts the caret under a click at px. */
void grLinePlaceCaret(const grLineEditDef *edit, int px);
/* Each returns 1 when the text changed: inserting refuses a full buffer
   and the NUL byte; Backspace at the start and Delete at the end do
   nothing. */
int grLineInsert(const grLineEditDef *edit, int ch);
int grLineBackspace(const grLineEditDef *edit);
int grLineDelete(const grLineEditDef *edit);

/* Types the clipboard's text into the field through its event function,
   one key event per character; control characters are left out, so that
   a pasted line break neither enters nor erases anything. */
void grLinePaste(grEventFn event, grObjDef *object);

/* Background, the white editing area up to editRight (when editable) and
   the sunken frame. */
void grLineDrawFrame(const grLineEditDef *edit, int editRight);
/* The text from the first visible character, and the caret while the
   field is editable and holds the focus, clipped to the inside of the
   frame. */
void grLineDrawText(const grLineEditDef *edit);

#endif
