/* The resizer (kind 26): an invisible handle, 5 pixels thick, that the user
   drags to move a split position; the program's callback moves the panes
   and the handle. Over the handle the cursor becomes a double arrow along
   the direction it moves. */
#ifndef GRRESIZER_H
#define GRRESIZER_H

#include "canvas.h"
#include "grframe.h"

typedef struct resizerDef resizerDef;
typedef void (*resizerCallbackFn)(resizerDef *resizer);

struct resizerDef : grObjDef {
  int moveX;                     /* non-zero: moves along x (a vertical bar); 0: along y */
  int disabled;                  /* 1: ignores every event */
  int min, max;                  /* the position stays strictly between them */
  int position;                  /* the split coordinate the program uses */
  cursorDef *leaveCursor;        /* put back when the pointer leaves or a drag ends; may be null */
  resizerCallbackFn callback;    /* the position moved; may be null */
  resizerCallbackFn endCallback; /* a drag ended (x-moving handles only); may be null */
};

/* The cursors shown over x-moving and y-moving handles: 16 x 16 double
   arrows, hot spot at their centre (7, 7). */
extern cursorDef hmoveCursor;
extern cursorDef vmoveCursor;

void resizerDraw(grObjDef *resizer);
int resizerEvent(int type, int x, int y, int key, grObjDef *resizer);

#endif
