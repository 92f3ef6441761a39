/* The select list (grSelect): a sunken, scrolled list of texts with its own
   vertical scrollbar, single or multiple selection. Items are chosen on
   release; the up and down keys move a single selection. */
#ifndef GRLIST_H
#define GRLIST_H

#include <stdint.h>

#include "grframe.h"

typedef struct selectDef : grObjDef {
  unsigned int maxSelected; /* the most items selected at once; 1: single selection */
  unsigned int minSelected; /* a click never deselects below this */
  int nbSelected;
  int *selected;         /* nbSelected item indices, a tracked block the list owns */
  const char **items;    /* borrowed, ended by a null pointer; may be null */
  int scroll;            /* 0 .. 1000, the scrollbar's position */
  int scrollGrab;        /* 1 while the scrollbar holds the mouse */
  grCallbackFn callback; /* required */
} selectDef;

/* A list whose maxSelected, minSelected and nbSelected are all 0 when it is
   first drawn (or gets its first event) becomes a single-selection list
   whose one selected item is the index stored in the selected word: a
   dialog declares its list's initial item with
   list.selected = SELECT_INITIAL(item). */
#define SELECT_INITIAL(item) ((int *)(intptr_t)(item))

void selectDraw(grObjDef *list);
int selectEvent(int type, int x, int y, int key, grObjDef *list);

/* Compares two texts (pointers to text pointers) byte by byte, "a" .. "z"
   as "A" .. "Z"; a prefix sorts first. Returns -1, 0 or 1. */
int selectCmp(const void *a, const void *b);
/* Sorts the items in place, makes item 0 the first selected entry and
   scrolls to the top. */
void selectSort(selectDef *list);

#endif
