/* What holders share: children appended, and events, draws and commits passed at an offset. */
#include "grholder.h"

#include <stddef.h>

#include "zkmem.h"

int holderAppend(listDef **children, grObjDef *holder, grObjDef *child) {
  int n = nbElem(*children);
  child->owner = holder->owner;
  child->parent = holder;
  addElemAtEnd(children, child);
  return n;
}

int holderChildEvent(int type, int x, int y, int key, grObjDef *child, int dx, int dy) {
  child->x += dx;
  child->y += dy;
  int result = objEvent(type, x, y, key, child);
  child->x -= dx;
  child->y -= dy;
  return result;
}

void holderChildDraw(grObjDef *child, int dx, int dy) {
  child->x += dx;
  child->y += dy;
  objDraw(child);
  child->x -= dx;
  child->y -= dy;
}

/* The child redraws itself when it loses the focus: at its place on the
   screen, not at its relative position. */
int holderChildCommit(grObjDef *child, int dx, int dy) {
  child->x += dx;
  child->y += dy;
  int result = commitObject(child);
  child->x -= dx;
  child->y -= dy;
  return result;
}

int holderCommitList(listDef *children, int dx, int dy) {
  /* A child's commit runs its callback, which may rebuild the holder (a
     parameter panel stacked again frees the list's nodes): the children
     are taken from the list before the first commit. */
  int count = nbElem(children);
  if (count == 0) return 1;
  grObjDef **taken = (grObjDef **)gMallocArray(count, sizeof(grObjDef *));
  int n = 0;
  for (listDef *node = children; node; node = node->next) taken[n++] = (grObjDef *)node->element;
  int result = 1;
  for (int i = 0; i < n; i++) result &= holderChildCommit(taken[i], dx, dy) != 0;
  gFree(taken);
  return result;
}

void holderForget(grObjDef **focus, grObjDef **pressed, const grObjDef *child) {
  if (*focus == child) *focus = NULL;
  if (*pressed == child) *pressed = NULL;
}

void holderMoveFocus(grObjDef **focus, grObjDef *child) {
  if (*focus) (*focus)->hasFocus = 0;
  child->hasFocus = 1;
  *focus = child;
}
