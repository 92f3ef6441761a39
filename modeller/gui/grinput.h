/* One-line input fields: text (grInput), integer (grIntInput) and
   floating-point (grFfvalInput). Each edits a short text with a caret; the
   numeric ones add up and down arrow buttons at their right end, bounds,
   stepping keys, and a value that follows the pointer when it is dragged
   up or down after a press on an arrow. */
#ifndef GRINPUT_H
#define GRINPUT_H

#include "grframe.h"

#define GR_INPUT_SIZE 1024  /* text of a text input, NUL included */
#define GR_NUMINPUT_SIZE 64 /* text of a numeric input, NUL included */

/* Bounds flags of the numeric inputs. */
#define GR_INPUT_MAX 1 /* max applies */
#define GR_INPUT_MIN 2 /* min applies */

typedef struct inputDef : grObjDef {
  char text[GR_INPUT_SIZE];
  unsigned char editable;      /* 0: display only, every event ignored */
  int scroll;                  /* first visible character */
  int cursor;                  /* caret, 0 .. length */
  grCallbackFn enterCallback;  /* on Enter and when the field loses the focus */
  grCallbackFn changeCallback; /* after every change of the text; may be null */
  unsigned char selected;      /* 1: the whole text is selected; what is typed replaces it */
} inputDef;

typedef struct intInputDef : grObjDef {
  int value;
  unsigned int flags; /* GR_INPUT_MAX, GR_INPUT_MIN */
  int max, min;
  char text[GR_NUMINPUT_SIZE];
  int reformat; /* 1: the next draw bounds value and prints it into text */
  unsigned char editable;
  int scroll, cursor;
  grCallbackFn callback; /* when the value changes, and on losing the focus */
} intInputDef;

typedef struct ffvalInputDef : grObjDef {
  float value;
  float step; /* arrow increment; not above 0 means 0.1 (stored when used) */
  unsigned int flags;
  float max, min;
  char text[GR_NUMINPUT_SIZE];
  int reformat; /* 1: the next draw snaps value and prints it into text */
  unsigned char editable;
  int scroll, cursor;
  grCallbackFn callback;
} ffvalInputDef;

/* The height every one-line input is given: lineHeight + 2. */
int inputHeight(void);

void inputDraw(grObjDef *input);
int inputEvent(int type, int x, int y, int key, grObjDef *input);
/* The commit when the field loses the focus: the enter callback. */
int inputCommit(grObjDef *input);

void intInputDraw(grObjDef *input);
int intInputEvent(int type, int x, int y, int key, grObjDef *input);
/* Reads the typed text into value within the bounds, reprints it and
   returns the callback's result. */
int intInputCommit(grObjDef *input);

void ffvalInputDraw(grObjDef *input);
int ffvalInputEvent(int type, int x, int y, int key, grObjDef *input);
int ffvalInputCommit(grObjDef *input);
/* The value rounded to the nearest multiple of the step (halves away from
   zero), then bounded; not stored. Stores 0.1 as the step when it is not
   above 0. */
float ffvalInputSnap(ffvalInputDef *input);

#endif
