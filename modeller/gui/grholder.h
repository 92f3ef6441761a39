/* What the widgets that hold other widgets share (containers, drop-down
   buttons, grid containers, tab objects): adding children, and passing a
   child an event, a draw or a commit with the holder's offset added to its
   relative position for the length of the call. */
#ifndef GRHOLDER_H
#define GRHOLDER_H

#include "graphobj.h"
#include "list.h"

/* The child takes the holder's window and the holder as parent and goes
   to the end of the list; returns the number of children before it. */
int holderAppend(listDef **children, grObjDef *holder, grObjDef *child);

/* The call, with (dx, dy) added to the child's x and y and taken off again. */
int holderChildEvent(int type, int x, int y, int key, grObjDef *child, int dx, int dy);
void holderChildDraw(grObjDef *child, int dx, int dy);
int holderChildCommit(grObjDef *child, int dx, int dy);

/* Commits every child of the list with the offset; the AND of the results. */
int holderCommitList(listDef *children, int dx, int dy);

/* A child leaving the holder keeps no hold on its focus or press. */
void holderForget(grObjDef **focus, grObjDef **pressed, const grObjDef *child);

/* Moves the holder's focus to the child: the old focus child loses its
   flag, the child gets it. */
void holderMoveFocus(grObjDef **focus, grObjDef *child);

#endif
