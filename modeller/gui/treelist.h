/* The string tree list: dotted names shown as a tree of groups that open and close, one name selected. */
#ifndef TREELIST_H
#define TREELIST_H

#include "graphobj.h"

/* The most components a name is split into: the last one holds the rest
   of a longer name, dots included. */
#define STR_TREE_LEVELS 8

typedef void (*strTreeListFn)(grObjDef *widget);

/* The data of a user object (grUser) whose functions are strTreeListEvent
   and strTreeListDraw. The owner creates it zeroed, sets entries,
   selected and callback, and frees it after strTreeListCloseAll. */
typedef struct strTreeListDef {
  int scroll;           /* 0 .. 1000, the scrollbar */
  int scrollGrab;       /* 1 while the scrollbar holds the mouse */
  const char **entries; /* the owner's, ended by a null entry; may be null */
  int selected;         /* a position in entries; others select nothing */
  int nbOpen;
  char **open;            /* the opened groups ("a" or "a.b"), tracked blocks the widget owns */
  strTreeListFn callback; /* after the selection changed; may be null */
} strTreeListDef;

/* Names sharing leading components are grouped when they are adjacent in
   entries. A group is open when it holds the selected name or one of the
   open texts; every draw and event derives the rows afresh. */
void strTreeListDraw(grObjDef *widget);
/* The scrollbar; the up and down keys step the selection through entries
   (shown or not); a primary release on a group's box opens or closes it,
   on a name's row selects the name. Returns 1. */
int strTreeListEvent(int type, int x, int y, int key, grObjDef *widget);
/* Scrolls so that the selected name's row is centred as far as the list
   allows; does not draw. */
void strTreeListShowSelected(grObjDef *widget);
/* Forgets every open text (the groups holding the selection stay open). */
void strTreeListCloseAll(strTreeListDef *list);

#endif
