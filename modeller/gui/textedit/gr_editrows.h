/* The text editor's own workings, shared by its source files: the buffer,
   the row table, the layout, positions and the partial redraws. */
#ifndef GR_EDITROWS_H
#define GR_EDITROWS_H

#include "gr_edit.h"

/* The buffer size that the growth rules give a text of length bytes. */
int textEditCapacity(int length);
/* 1 when a text of length bytes can be held: its buffer and its row table
   at the worst (a row a character) each within one block. A load or an
   edit that would pass it is refused, the text left as it was. */
int textEditFits(long long length);
/* Puts a new buffer of size bytes in place of the text (a copy of it). */
void textEditRealloc(textEditDef *editor, int size);
int textEditLength(const textEditDef *editor);

/* Rebuilds the row table from the text. */
void textEditUpdate(textEditDef *editor);
/* The layout into textEditSize; selects the owner's window for drawing and
   clamps the caret and topRow. */
void textEditSizes(textEditDef *editor);
/* Limits topRow to 0 .. max(nbRows - nbVisible, 0). */
void textEditClampTop(textEditDef *editor);

/* Row lengths, with and without the newline that ends a line. */
int textEditRowLength(const textEditDef *editor, int row);
int textEditRowEnd(const textEditDef *editor, int row);
int textEditEndsLine(const textEditDef *editor, int row);
/* The last row of the line holding row. */
int textEditLineLastRow(const textEditDef *editor, int row);
/* Text offset of a (column, row) position (both clamped). */
int textEditOffset(const textEditDef *editor, int col, int row);
int textEditCaretOffset(const textEditDef *editor);
int textEditHasSel(const textEditDef *editor);
void textEditDropSel(textEditDef *editor); /* redraws the rows it covered */
/* P before Q. */
int textEditBefore(int pCol, int pRow, int qCol, int qRow);
/* Limits a position to the text: a row of it, a column up to the row's end. */
void textEditClampPosition(const textEditDef *editor, int *col, int *row);

/* Drawing: the caret, rows first .. last (each whole), the rest of the
   view from a position, one line from a position. */
void textEditDrawCursor(textEditDef *editor, int color);
void textEditDrawRows(textEditDef *editor, int first, int last);
void textEditDrawEnd(textEditDef *editor, int col, int row);
void textEditDrawLine(textEditDef *editor, int col, int row);

/* Edits at the caret, as the keys make them. */
void textEditAddChar(textEditDef *editor, int ch);
void textEditDelChar(textEditDef *editor);
void textEditDelForward(textEditDef *editor);
void textEditDelLine(textEditDef *editor);
void textEditTab(textEditDef *editor);
void textEditCursorRightLocal(textEditDef *editor);
/* Scrolls the view so that the caret's row is in its middle. */
void textEditCenter(textEditDef *editor);

/* The caret moves of the arrow, page, Home and End keys; each returns 1
   when the view scrolled. The page moves scroll even at the ends while
   Shift is held. */
int textEditCursorLeft(textEditDef *editor);
int textEditCursorRight(textEditDef *editor);
int textEditCursorUp(textEditDef *editor);
int textEditCursorDown(textEditDef *editor);
int textEditCursorPgUp(textEditDef *editor, int shift);
int textEditCursorPgDown(textEditDef *editor, int shift);
int textEditCursorHome(textEditDef *editor);
int textEditCursorEnd(textEditDef *editor);

#endif
