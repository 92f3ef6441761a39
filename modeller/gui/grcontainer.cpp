/* The container: a scrolled column of children stacked on every draw and event. */
#include "grcontainer.h"

#include <stddef.h>

#include "grholder.h"
#include "grscroll.h"
#include "zkbe_main.h"

/* The absolute place of the focused child of the last container whose
   child took the focus: keys reach the child there. */
static int focusX, focusY;

/* The stacking: the content top T, and the top of the first child. */
typedef struct {
  int top;   /* T: below half the title */
  int first; /* the first child's y, moved up by the scroll offset */
} stackDef;

static stackDef stacking(containerDef *c) {
  int tw, th;
  stringSize(c->title, &tw, &th);
  stackDef s;
  s.top = c->title && c->title[0] ? c->y + th / 2 : c->y;
  /* The rows between the content top + 3 and the bottom - 3 show: scrolled
     to the end, the last child ends there, below the title too. */
  int shown = c->height - 6 - (s.top - c->y);
  int total = containerContentHeight(c);
  int offset = total < shown ? 0 : (int)((long long)(total - shown) * c->scroll / 1000);
  s.first = s.top - offset + 3;
  return s;
}

/* Walks the children that show, giving each its y. The visible area starts
   at T + 3; children ending above it are skipped, and the walk stops once
   the next free row is below the container's bottom. visit returns
   non-zero to stop the walk, which then returns that child. The next row
   starts below the child's height after the visit: a drop-down panel sets
   its height when it draws. */
typedef int (*childVisitFn)(containerDef *c, grObjDef *child, int ry, void *data);

static grObjDef *walkChildren(containerDef *c, childVisitFn visit, void *data) {
  stackDef s = stacking(c);
  int limit = s.top + 3;
  int ry = s.first;
  for (listDef *node = c->objects; node; node = node->next) {
    grObjDef *child = (grObjDef *)node->element;
    if (ry + child->height >= limit) {
      if (c->y + c->height - 6 < limit) break;
      child->y = ry;
      if (visit(c, child, ry, data)) return child;
      limit = ry + child->height + c->spacing;
    }
    ry += child->height + c->spacing;
  }
  return NULL;
}

static scrollDef makeScrollbar(containerDef *c) {
  scrollDef bar = {};
  bar.type = grVScroll;
  bar.owner = c->owner;
  bar.x = c->x + c->width - 15;
  bar.y = c->y;
  bar.width = 15;
  bar.height = c->height;
  bar.value = c->scroll;
  bar.disabled = 0;
  bar.callback = emptyCallback;
  return bar;
}

static int drawChild(containerDef *c, grObjDef *child, int, void *) {
  holderChildDraw(child, c->x, 0);
  return 0;
}

void containerDraw(grObjDef *object) {
  containerDef *c = (containerDef *)object;
  if (!grDrawBegin(c)) return;
  int x = c->x, y = c->y, w = c->width, h = c->height;
  drawDownBox(x, y, w, h);
  scrollDef bar = makeScrollbar(c);
  vScrollDraw(&bar);
  setColor(grLightGrey);
  putRectangle(x + 1, y + 1, x + w - 16, y + h - 1);
  int tw, th;
  stringSize(c->title, &tw, &th);
  if (c->title && c->title[0]) {
    putRectangle(x + 3, y - th / 2, x + tw + 6, y + th / 2);
    setColor(grBlue);
    putString(c->title, x + 6, y + th / 2);
  }
  stackDef s = stacking(c);
  setParentClipRectangle(x + 1, s.top + 1, x + w - 16, y + h - 1);
  walkChildren(c, drawChild, NULL);
  setParentClipRectangle(0, 0, 0, 0);
  grDrawEnd(c);
}

static int changedSize(const grObjDef *child, int width, int height) {
  return child->width != width || child->height != height;
}

static int keyEvent(int type, int x, int y, int key, containerDef *c) {
  grObjDef *child = c->focus;
  c->redraw = 0;
  int oldX = child->x, width = child->width, height = child->height;
  child->x = focusX;
  child->y = focusY;
  objEvent(type, x, y, key, child);
  child->x = oldX;
  if (changedSize(child, width, height) || c->redraw) containerDraw(c);
  return 1;
}

static int scrollbarEvent(int type, int x, int y, int key, containerDef *c) {
  scrollDef bar = makeScrollbar(c);
  vScrollEvent(type, x, y, key, &bar);
  if (type == grEvButtonUp) {
    c->scrollGrab = 0;
    if (c->focus) c->focus->hasFocus = 0;
    c->focus = NULL;
  }
  if (bar.value != c->scroll) {
    c->scroll = bar.value;
    containerDraw(c);
  }
  return 1;
}

typedef struct {
  int px, py;
} pointDef;

static int takesEvent(containerDef *c, grObjDef *child, int, void *data) {
  const pointDef *p = (const pointDef *)data;
  if (c->pressed) return child == c->pressed;
  int rx = p->px - c->x;
  return child->x < rx && rx < child->x + child->width && child->y < p->py && p->py < child->y + child->height;
}

int containerEvent(int type, int x, int y, int key, grObjDef *object) {
  containerDef *c = (containerDef *)object;
  if (!c->hasFocus) c->focus = NULL;
  if (type == grEvKey && c->focus) return keyEvent(type, x, y, key, c);
  if (type == grEvButtonDown && grInside(c, x, y) && x > c->x + c->width - 15) c->scrollGrab = 1;
  if (c->scrollGrab) return scrollbarEvent(type, x, y, key, c);

  c->redraw = 0;
  pointDef point = {x, y};
  grObjDef *child = walkChildren(c, takesEvent, &point);
  int release = type == grEvButtonUp || type == grEvButton2Up;
  if (!child) {
    if (release) c->pressed = NULL;
    return 1;
  }
  if (type == grEvButtonDown || type == grEvButton2Down) {
    c->pressed = child;
    if (objTakesFocus(child->type)) {
      holderMoveFocus(&c->focus, child);
      containerDraw(c);
      stackDef s = stacking(c);
      focusX = child->x + c->x;
      focusY = child->y > s.top + 3 ? child->y : s.top + 3;
    }
  }
  int width = child->width, height = child->height;
  holderChildEvent(type, x, y, key, child, c->x, 0);
  if (changedSize(child, width, height) || c->redraw) containerDraw(c);
  if (release) c->pressed = NULL;
  return 1;
}

int containerCommit(grObjDef *object) {
  containerDef *c = (containerDef *)object;
  return holderCommitList(c->objects, c->x, 0);
}

int containerAdd(containerDef *c, grObjDef *object) { return holderAppend(&c->objects, c, object); }

int containerNbGrObj(containerDef *c) { return nbElem(c->objects); }

grObjDef *containerRemove(containerDef *c, int n) {
  grObjDef *child = (grObjDef *)rmNthElem(&c->objects, n);
  if (child) holderForget(&c->focus, &c->pressed, child);
  return child;
}

void containerRemoveAll(containerDef *c) {
  freeList(&c->objects);
  c->focus = NULL;
  c->pressed = NULL;
}

int containerContentHeight(containerDef *c) {
  int total = 0;
  for (listDef *node = c->objects; node; node = node->next) total += ((grObjDef *)node->element)->height + c->spacing;
  return total;
}
