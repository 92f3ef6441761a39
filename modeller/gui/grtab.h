/* The tab object (kind 24): up to 32 pages of children behind a row of
   tabs; one page shows at a time, chosen by a release on its tab. Children
   keep coordinates relative to (x, y + lineHeight + 7), the top left of the
   page area. */
#ifndef GRTAB_H
#define GRTAB_H

#include "grframe.h"
#include "list.h"

#define TAB_MAX_PAGES 32

typedef struct tabPageDef {
  const char *title; /* may be null */
  rasterDef *image;  /* may be null */
  int tabWidth;      /* computed by tabObjWidth */
  listDef *objects;  /* borrowed children of the page */
} tabPageDef;

typedef struct tabObjDef : grObjDef {
  int page;    /* the current page; brought into range on every draw and event */
  int nbPages; /* 1 .. 32; larger counts are read as 32 */
  tabPageDef pages[TAB_MAX_PAGES];
  grObjDef *focus;   /* the child with the widget's keyboard focus */
  grObjDef *pressed; /* the child that got the last press, until the release */
  int redraw;        /* a child's handler sets it to have the tabs redrawn */
} tabObjDef;

void tabObjWidth(tabObjDef *t);
void tabObjDraw(grObjDef *t);
int tabObjEvent(int type, int x, int y, int key, grObjDef *t);

/* -1 (or null) for a null widget or a page outside 0 .. nbPages - 1. */
int tabObjAdd(tabObjDef *t, int page, grObjDef *object);
grObjDef *tabObjRemove(tabObjDef *t, int page, int n);
void tabObjRemoveAll(tabObjDef *t, int page);

#endif
