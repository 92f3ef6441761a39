/* Ready-made user objects (kind grUser): the slide (a progress bar), the
   RGB swatch (a flat colour or a gradient in true colour), the plot of
   sampled values, the analogue clock, and the array of text cells with its
   "Cell Edit" window and the askArray dialog.

   Constructors take a template head giving the owner window and the
   rectangle, and return a new heap object whose data, event and draw
   functions they set. The slide, swatch, plot and clock react to no input.
   To show a changed value or colour, write it into the data record and
   draw the object again (objDraw). */
#ifndef G_ALTOBJ_H
#define G_ALTOBJ_H

#include <time.h>

#include "graphobj.h"

/* A user object with the template's owner and rectangle, the rest of the
   head zero; it takes no events until given an event function. The
   constructors below build on it. */
grUserDef *makeUserObj(const grObjDef *templ, void *data, grDrawFn draw);

/* ---- Slide ---- */

typedef struct slideDef {
  int value;               /* per mille done; 0 .. 1000 is the useful range */
  unsigned char restColor; /* the part not yet done */
  unsigned char doneColor; /* the part done */
} slideDef;

grUserDef *makeSlide(const grObjDef *templ, int value, int restColor, int doneColor);
void freeSlide(grUserDef *slide); /* null does nothing */
/* A black box with the bar inside and "45 %" (value / 10) centred on it. */
void slideDraw(grObjDef *slide);

/* ---- RGB swatch ---- */

typedef struct ditherRgbDef {
  int color1;    /* 0x00RRGGBB at the left or top */
  int color2;    /* at the right or bottom; equal to color1 for a flat swatch */
  int direction; /* 1: one colour per column; otherwise one per row */
} ditherRgbDef;

grUserDef *makeDitherRgb(const grObjDef *templ, int color1, int color2, int direction);
void freeDitherRgb(grUserDef *swatch); /* the object and its record; null does nothing */
void ditherRgbDraw(grObjDef *swatch);

/* ---- Plot ---- */

/* Owned by the caller; the plot object only points to it. */
typedef struct plotDef {
  unsigned char kind; /* 1: axes and curve; otherwise the black background only */
  unsigned int axes;  /* bit 0 alone: vertical axis; bit 1 alone: horizontal; more: both */
  short xMax, xMin, yMax, yMin;
  int count;     /* number of samples */
  short xStep;   /* sample i lies at x = xStep * i */
  short *values; /* count samples */
} plotDef;

grUserDef *makePlotObj(const grObjDef *templ, plotDef *plot);
void freePlotObj(grUserDef *plot); /* the object only; null does nothing */
/* Equal bounds on an axis leave only the background. */
void plotDraw(grObjDef *plot);

/* ---- Analogue clock ---- */

typedef struct clockDef {
  int hour, minute; /* the time last drawn */
  int forced;       /* 1: the next update draws even in the same minute */
  int numbers;      /* 1: draws "12", "3", "6" and "9" */
  int timer;        /* the 5-second timer that updates it */
} clockDef;

grUserDef *makeClock(const grObjDef *templ);
/* Stops its timer and frees it; null does nothing. */
void freeClock(grUserDef *clock);
/* The whole face, frame, numbers, ticks and hands. */
void clockDraw(grObjDef *clock);
/* Draws only when the minute or hour changed or a draw is forced, and
   only while its window is open. */
void clockUpdate(grObjDef *clock);
/* Where clocks read the time: null (the default) is the system's clock.
   Set it before clocks run (tests give a fixed time); not thread-safe. */
typedef time_t (*clockTimeFn)(void);
void clockSetTimeSource(clockTimeFn source);

/* ---- Array of text cells ---- */

typedef void (*arrayEditFn)(grObjDef *array, int column, int row);

/* Sides of arrayCellDef.borders. */
#define ARRAY_BORDER_TOP 1
#define ARRAY_BORDER_RIGHT 2
#define ARRAY_BORDER_BOTTOM 4
#define ARRAY_BORDER_LEFT 8

/* Text placement of arrayCellDef.align; other values centre. */
enum arrayAlign { arrayAlignRight = 0, arrayAlignTop = 1, arrayAlignLeft = 2, arrayAlignBottom = 3 };

/* arrayDef.flags */
#define ARRAY_FIXED_ROW 1    /* row 0 stays at the top while the rows scroll */
#define ARRAY_FIXED_COLUMN 2 /* column 0 stays at the left */

typedef struct arrayCellDef {
  unsigned char textColor; /* colour-cube indices */
  unsigned char backColor;
  char *text;             /* owned by the array; null for none */
  int editable;           /* 1: the user may type into it */
  unsigned short borders; /* ARRAY_BORDER_*: set sides black, clear ones white */
  unsigned char align;    /* arrayAlign */
  arrayEditFn editFunc;   /* a second click on the cursor cell calls it */
} arrayCellDef;

typedef struct arrayDef {
  int columns, rows;
  int vScroll; /* per mille; negative hides the bar and pins the first row */
  int hScroll;
  unsigned short cellWidth, cellHeight;
  int curColumn, curRow; /* the cursor cell */
  int curPos;            /* caret in the cursor cell's text */
  unsigned int flags;    /* ARRAY_FIXED_ROW, ARRAY_FIXED_COLUMN */
  arrayCellDef *cells;   /* rows x columns, row after row */
} arrayDef;

/* Every cell black on white, no text, editable, all borders, centred,
   emptyEdit. Counts below 1 count as 1, cell sizes below 1 as 1; null when
   the table would be too large. */
arrayDef *makeArray(int rows, int columns, int cellWidth, int cellHeight);
/* Frees the cell texts, the table and the record, and closes "Cell Edit"
   when it edits a cell of it. Null does nothing. */
void freeArray(arrayDef *array);
/* The cell, or null outside the table. */
arrayCellDef *arrayCell(arrayDef *array, int column, int row);
/* Replaces a cell's text with a copy (null clears it). */
void arraySetText(arrayDef *array, int column, int row, const char *text);
/* The edit function that does nothing. */
void emptyEdit(grObjDef *array, int column, int row);

/* A new array object with a new arrayDef, every cell's edit function the
   one given (emptyEdit for null). */
grUserDef *makeArrayObj(const grObjDef *templ, int rows, int columns, int cellWidth, int cellHeight,
                        arrayEditFn editFunc);
/* Frees the object and its arrayDef (closing "Cell Edit" on it). */
void freeArrayObj(grUserDef *array);
void drawArray(grObjDef *array);
/* Scrollbars, keys (Tab, arrows, Delete, Backspace, typed characters) and
   clicks on cells; returns 1. */
int arrayEvent(int type, int x, int y, int key, grObjDef *array);

/* The non-modal "Cell Edit" window on one cell of an array object: its
   buttons change the cell at once. Opening it again moves it to another
   cell. */
void openCellArrayEdit(grObjDef *array, int column, int row);
void closeCellArrayEdit(void);
/* The array object "Cell Edit" works on, or null when it is closed. */
grObjDef *cellArrayEditTarget(void);

/* Edits the caller's array in a modal dialog of a view of width x height
   pixels; returns 1 for Ok, 0 for Cancel (and when the dialog is already
   open). The cursor and scroll positions are reset first; cell texts stay
   as edited whatever the answer. */
int askArray(const char *title, int width, int height, arrayDef *array);

#endif
