/* The multi-line text editor (grTextEdit): the whole text in one buffer,
   broken into display rows (a line longer than the area wraps onto further
   rows), a sunken frame, a vertical scrollbar, and editing by keyboard,
   mouse and clipboard. Beside its event and draw functions it offers the
   operations that windows call: set the content, convert positions, find,
   replace, go to a row, indent, load and save.

   Terms: a line is text up to and including a newline; a row is one
   display row; rows and the columns within a row count from 0. A position
   is a (column, row) pair, ordered by row, then column. A text position is
   a pointer into the editor's text, or in a search result an offset from
   its start; either is valid only until the next change of the text.

   Logic thread only: every operation first recomputes the one shared
   layout record (textEditSize) for its own editor. */
#ifndef GR_EDIT_H
#define GR_EDIT_H

#include "grscroll.h"
#include "util.h"

typedef struct textEditDef textEditDef;
/* Receives the keys the editor does not consume. */
typedef void (*textEditCharFn)(textEditDef *editor, int key);

struct textEditDef : grObjDef {
  char *text;               /* NUL-terminated; buffer of textSize bytes */
  int textSize;             /* 1024 x (length / 1024 + 1) + 1 or more: a free byte always follows */
  int nbRows;               /* at least 1: an empty text has one empty row */
  char **rows;              /* nbRows + 1 row starts; the last points at the NUL */
  int cursorCol, cursorRow; /* the caret; its column runs to the row's end before a newline */
  unsigned char editState;  /* 0 read-only, 1 editable, 2 active (keys are applied) */
  unsigned char modified;   /* set by every change of the text */
  unsigned char scrollGrab; /* 1 while the scrollbar holds the mouse */
  int topRow;               /* the first visible row */
  int selStartCol, selStartRow, selEndCol, selEndRow; /* start before end; selStartCol -1: none */
  unsigned char backColor, textColor, selColor;       /* colour-cube indices */
  grCallbackFn callback;   /* after a release over the text, every key of an active editor, a goto */
  textEditCharFn charFunc; /* keys the editor does not use */
};

/* The layout of the editor worked on last. */
typedef struct textEditSizeDef {
  int areaWidth, areaHeight, areaX, areaY; /* the text area inside the frame */
  scrollDef scroll;                        /* the editor's vertical scrollbar */
  int scrollValue;                         /* the value the layout gave the scrollbar */
  int nbVisible;                           /* rows drawn: min(nbRows, areaHeight / lineHeight) */
  int wrapCount;                           /* characters a row holds, its newline counted */
  int dragAnchorCol, dragAnchorRow;        /* the mouse selection in progress */
  int dragEndRow;                          /* the row it reached last */
} textEditSizeDef;
extern textEditSizeDef textEditSize;

typedef struct {
  int col, row;
} textEditCoordDef;

void emptyCharFunc(textEditDef *editor, int key);

/* A new editor with the given head (kind, focus and the rest are set
   here), holding a copy of initialText (null: empty), editable but not yet
   active, with the default colours white, black and 173. The caller adds
   it to a window with addObject. */
textEditDef *makeTextEdit(const grObjDef *head, const char *initialText);
void freeTextEdit(textEditDef *editor); /* null is ignored */

void textEditDraw(grObjDef *editor);
/* Always answers 1. */
int textEditEvent(int type, int x, int y, int key, grObjDef *editor);

/* The start of the selection and its length in bytes; null and 0 with no
   selection. */
char *textEditGetSelected(textEditDef *editor, int *length);
void textEditDelSelected(textEditDef *editor);
/* Inserts string at the caret; with select, the inserted text becomes the
   selection and the caret goes to its end. */
void textEditAdd(textEditDef *editor, const char *string, int select);

/* Replaces the whole text: caret and view at the start, no selection, not
   modified. */
void textEditSetContent(textEditDef *editor, const char *text);
textEditCoordDef textEditGetCoord(textEditDef *editor, const char *position);
/* Puts the caret at the position, its row second in the view. No redraw. */
textEditCoordDef textEditMoveToPtr(textEditDef *editor, const char *position);
/* Scope 1: from the caret, selecting the match; 3: from the selection
   start, within the selection; 4: from the caret, within the selection;
   any other: from the start of the text, selecting the match. The caret
   goes to the match end. The result's start and end are offsets into the
   text. An empty pattern finds nothing. No redraw. */
searchResultDef textEditFind(textEditDef *editor, const char *pattern, int scope);
/* Replaces the range of the latest textEditFind result (a range outside
   the text does nothing). No redraw. */
textEditDef *textEditReplace(textEditDef *editor, searchResultDef match, const char *replacement, int scope);
/* Caret to the row ending the row-th line (rows 1 .. nbRows - 1). */
void textEditGoto(textEditDef *editor, int column, int row);
/* Adds n blanks at the start of every line in the selection whose previous
   line ends inside it, or removes up to -n. */
void textEditIndent(textEditDef *editor, int n);
/* 1 when the file was read (carriage returns dropped, a tab becoming four
   blanks); 0 when it cannot be read, the editor then unchanged. */
int textEditLoad(textEditDef *editor, const char *path);
/* Writes the text beside the path, checks it, then keeps the old file as
   the backup (textEditBackupName) and puts the new one in its place. 1 when
   saved; 0 when anything failed, the file and its backup then untouched. */
int textEditSave(textEditDef *editor, const char *path);
/* The backup name of a path: its last component without its suffix (a
   leading dot is no suffix), followed by ".bak"; static buffer. */
const char *textEditBackupName(const char *path);

#endif
