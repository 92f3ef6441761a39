/* The container (kind 19): a sunken, vertically scrolled column of
   children with an optional title on its top edge. Children keep an x
   relative to the container; their y is assigned by the stacking each time
   the container draws or handles an event. */
#ifndef GRCONTAINER_H
#define GRCONTAINER_H

#include "grframe.h"
#include "list.h"

typedef struct containerDef : grObjDef {
  const char *title; /* may be null or empty */
  int scroll;        /* 0 .. 1000, the scrollbar's position */
  int scrollGrab;    /* 1 while the scrollbar holds the mouse */
  int spacing;       /* the gap after every child */
  listDef *objects;  /* borrowed children, top to bottom */
  grObjDef *focus;   /* the child with the container's keyboard focus */
  grObjDef *pressed; /* the child that got the last press, until the release */
  int redraw;        /* a child's handler sets it to have the container redrawn */
} containerDef;

void containerDraw(grObjDef *container);
int containerEvent(int type, int x, int y, int key, grObjDef *container);
/* Commits every child (the kind's part of losing the window's focus). */
int containerCommit(grObjDef *container);

/* containerAdd returns the child's index; removing frees list nodes only. */
int containerAdd(containerDef *c, grObjDef *object);
int containerNbGrObj(containerDef *c);
grObjDef *containerRemove(containerDef *c, int n);
void containerRemoveAll(containerDef *c);
/* The sum over the children of their height plus the spacing. */
int containerContentHeight(containerDef *c);

#endif
