/* The drop-down button: its title bar, its panel of children and its size. */
#include "grdropdown.h"

#include <stddef.h>

#include "grholder.h"
#include "gricons.h"
#include "zkbe_main.h"

/* The height the widget takes: its title bar, and its panel when open. A
   holder stacks it by this height before it was ever drawn (a panel
   scrolled out of sight is not), so every change of the panel sets it. */
static void keepHeight(dropDownButtonDef *d) { d->height = d->open ? d->panelHeight + d->titleHeight : d->titleHeight; }

static void drawTitle(dropDownButtonDef *d, int left, int width) {
  int tw, th;
  stringSize(d->title, &tw, &th);
  int tb = d->titleHeight;
  setColor(grBlack);
  putString(d->title, (width + charWidth - tw) / 2 + left, (tb + th) / 2 + d->y);
}

void dropDownButtonDraw(grObjDef *object) {
  dropDownButtonDef *d = (dropDownButtonDef *)object;
  int x = d->x, y = d->y, w = d->width;
  int tb = d->titleHeight;
  int left = x + 3, width = w - 6;
  keepHeight(d);
  if (!grDrawBegin(d)) return;
  if (d->open) {
    drawDownBox(x, y + tb / 2, w, d->panelHeight - tb / 2);
    setColor(grLightGrey);
    putRectangle(left + 1, y + 1, left + width - 1, y + tb - 2);
    drawUpRoundedBox(left, y, width, tb);
    grPutRaster(&rstDownArrow, left + 3, (tb - 4) / 2 + y);
    drawTitle(d, left, width);
    for (listDef *node = d->objects; node; node = node->next) holderChildDraw((grObjDef *)node->element, x, y + tb);
  } else {
    setColor(grLightGrey);
    putRectangle(left + 1, y + 1, left + width - 2, y + tb - 2);
    drawUpRoundedBox(left, y, width, tb);
    grPutRaster(&rstRightArrow, left + 3, (tb - 7) / 2 + y);
    drawTitle(d, left, width);
  }
  grDrawEnd(d);
}

static int inTitleBar(dropDownButtonDef *d, int px, int py) {
  return d->x + 3 < px && px < d->x + d->width - 3 && d->y < py && py < d->y + d->titleHeight;
}

static grObjDef *childAt(dropDownButtonDef *d, int px, int py) {
  int rx = px - d->x, ry = py - d->y - d->titleHeight;
  for (listDef *node = d->objects; node; node = node->next) {
    grObjDef *child = (grObjDef *)node->element;
    if (child->x < rx && rx < child->x + child->width && child->y < ry && ry < child->y + child->height) return child;
  }
  return NULL;
}

int dropDownButtonEvent(int type, int x, int y, int key, grObjDef *object) {
  dropDownButtonDef *d = (dropDownButtonDef *)object;
  int dx = d->x, dy = d->y + d->titleHeight;
  d->redraw = 0;
  if (!d->hasFocus) d->focus = NULL;
  if (type == grEvKey && d->focus) {
    holderChildEvent(type, x, y, key, d->focus, dx, dy);
  } else if (d->pressed) {
    grObjDef *child = d->pressed;
    if (type == grEvButtonUp || type == grEvButton2Up) d->pressed = NULL;
    holderChildEvent(type, x, y, key, child, dx, dy);
  } else if (inTitleBar(d, x, y)) {
    if (type != grEvButtonUp) return 1;
    /* The draw gives the widget its new height. */
    d->open = !d->open;
    if (!d->open) d->focus = NULL;
    dropDownButtonDraw(d);
    return 1;
  } else {
    /* A closed panel shows no children, so none of them can be hit. */
    grObjDef *child = d->open ? childAt(d, x, y) : NULL;
    if (!child) return 1;
    if (type == grEvButtonDown || type == grEvButton2Down) d->pressed = child;
    /* The keyboard focus follows the pointer over the panel. */
    if (objTakesFocus(child->type) && child != d->focus) {
      holderMoveFocus(&d->focus, child);
      dropDownButtonDraw(d);
    }
    holderChildEvent(type, x, y, key, child, dx, dy);
  }
  if (d->redraw) dropDownButtonDraw(d);
  return 1;
}

int dropDownButtonCommit(grObjDef *object) {
  dropDownButtonDef *d = (dropDownButtonDef *)object;
  return holderCommitList(d->objects, d->x, d->y + d->titleHeight);
}

int dropDownButtonAdd(dropDownButtonDef *d, grObjDef *object) {
  int n = holderAppend(&d->objects, d, object);
  int bottom = object->y + object->height + 3;
  if (bottom > d->panelHeight) d->panelHeight = bottom;
  keepHeight(d);
  return n;
}

int dropDownButtonNbGrObj(dropDownButtonDef *d) { return nbElem(d->objects); }

grObjDef *dropDownButtonRemove(dropDownButtonDef *d, int n) {
  grObjDef *child = (grObjDef *)rmNthElem(&d->objects, n);
  if (child) holderForget(&d->focus, &d->pressed, child);
  return child;
}

void dropDownButtonRemoveAll(dropDownButtonDef *d) {
  freeList(&d->objects);
  d->focus = NULL;
  d->pressed = NULL;
  d->panelHeight = d->titleHeight + 6;
  keepHeight(d);
}

void dropDownButtonComputeSize(dropDownButtonDef *d) {
  int lowest = 6;
  for (listDef *node = d->objects; node; node = node->next) {
    grObjDef *child = (grObjDef *)node->element;
    if (child->y + child->height > lowest) lowest = child->y + child->height;
  }
  d->panelHeight = d->titleHeight + lowest;
  keepHeight(d);
}
