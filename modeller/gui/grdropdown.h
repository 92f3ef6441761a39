/* The drop-down button (kind 21): a title bar that opens and closes a panel
   of children below it; a release on the title bar toggles it. Children
   keep coordinates relative to the widget's x and to the top of the panel
   (the widget's y + titleHeight). The widget keeps its own height: the
   title bar when closed, title bar and panel when open. */
#ifndef GRDROPDOWN_H
#define GRDROPDOWN_H

#include "grframe.h"
#include "list.h"

typedef struct dropDownButtonDef : grObjDef {
  const char *title;
  int open;          /* 1: the panel is shown */
  int spare1;        /* not used by the widget */
  int panelHeight;   /* see dropDownButtonAdd and dropDownButtonComputeSize */
  int titleHeight;   /* the height of the title bar */
  listDef *objects;  /* borrowed children of the panel */
  grObjDef *focus;   /* the child with the widget's keyboard focus */
  grObjDef *pressed; /* the child that got the last press, until the release */
  int spare2;        /* not used by the widget */
  int redraw;        /* a child's handler sets it to have the widget redrawn */
} dropDownButtonDef;

void dropDownButtonDraw(grObjDef *d);
int dropDownButtonEvent(int type, int x, int y, int key, grObjDef *d);
int dropDownButtonCommit(grObjDef *d);

/* Adding raises panelHeight to the child's y + height + 3 when that is
   larger, and returns the child's index. */
int dropDownButtonAdd(dropDownButtonDef *d, grObjDef *object);
int dropDownButtonNbGrObj(dropDownButtonDef *d);
grObjDef *dropDownButtonRemove(dropDownButtonDef *d, int n);
/* Empties the panel; panelHeight becomes titleHeight + 6. */
void dropDownButtonRemoveAll(dropDownButtonDef *d);
/* panelHeight = titleHeight + the lowest child bottom (at least 6). */
void dropDownButtonComputeSize(dropDownButtonDef *d);

#endif
