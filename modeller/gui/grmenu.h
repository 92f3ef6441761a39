/* Menus: a menu (kind 12) is a title that opens a list of items below
   itself; a menu bar (kind 22) lays out a row of menus and switches between
   them; a popup menu is a list shown at a given place, serving as the
   submenu of an item and as a window's context menu. Items live in static
   tables of the windows that use them. Every open list or popup saves the
   screen below it and puts it back when it closes, so nothing below has to
   be redrawn. Menus handle the mouse only. */
#ifndef GRMENU_H
#define GRMENU_H

#include "grframe.h"
#include "list.h"

/* Menus and popups hold at most this many items; larger counts are read as
   this many. */
#define MENU_MAX_ITEMS 64

/* Item kinds; any other value is drawn and chosen like a normal item. */
#define MENU_ITEM_NORMAL 1
#define MENU_ITEM_DISABLED 2 /* drawn engraved, never chosen */
#define MENU_ITEM_CHECKED 3  /* a check mark left of the text */
#define MENU_ITEM_MARKED 4   /* a disc left of the text */

/* A null or empty text makes the item a separator line. */
typedef struct menuItemDef {
  const char *text;
  int kind;
  grCallbackFn callback; /* called with the menu or popup holding the item */
  void *data;            /* the program's; the toolkit never reads it */
  popupMenuDef *subMenu; /* shown at the item's right while it is highlighted */
} menuItemDef;

typedef struct menuDef menuDef;
typedef void (*menuOpenCallback)(menuDef *menu);

/* A menu; on a menu bar it takes its window, parent and place from the bar. */
struct menuDef : grObjDef {
  const char *title;
  rasterDef *image; /* beside or above the title */
  menuItemDef items[MENU_MAX_ITEMS];
  int nbItems;                   /* a menu without items does not open */
  int open;                      /* 1 while the list is shown */
  int current;                   /* the highlighted item */
  int openSub;                   /* the item whose submenu is shown, -1 for none */
  int savedImage;                /* the screen under the list while it is open */
  menuOpenCallback openCallback; /* runs just before the list opens */
};

/* A popup: never registered with addObject. Only the window and the
   rectangle of the head are used; popupMenuShow sets the rectangle, the
   opener the window. Popups built at run time are cleared first and get
   kind 12. */
struct popupMenuDef : grObjDef {
  menuItemDef items[MENU_MAX_ITEMS];
  int nbItems;
  int shown;      /* 1 while visible */
  int current;    /* the highlighted item, kept from one showing to the next */
  int openSub;    /* the item whose submenu is shown, -1 for none */
  int savedImage; /* the screen under the popup while it is shown */
};

/* A row of menus at the left edge of its window. */
typedef struct menuBarDef : grObjDef {
  int spacing;       /* the gap before each title */
  listDef *menus;    /* borrowed menus, in display order */
  menuDef *keyMenu;  /* gets the keys while the bar holds the focus; set by the program */
  menuDef *openMenu; /* the menu whose list is open, or null */
  int redraw;        /* set by the program: the bar redraws itself after the event */
} menuBarDef;

/* Menu bars. menuBarAdd returns the number of menus before the new one;
   adding and removing lay the titles out again. */
int menuBarAdd(menuBarDef *bar, menuDef *menu);
menuDef *menuBarRemove(menuBarDef *bar, int n);
int menuBarNbMenus(menuBarDef *bar);
void menuBarRemoveAll(menuBarDef *bar);
void menuBarDraw(grObjDef *bar);
int menuBarEvent(int type, int x, int y, int key, grObjDef *bar);

/* Menus. */
int menuTitleWidth(menuDef *menu);
void menuDrawStd(menuDef *menu);
void menuListPos(menuDef *menu, int *lx, int *ly, int *lw, int *lh);
void menuDrawList(menuDef *menu);
void menuDraw(grObjDef *menu);
int menuEvent(int type, int x, int y, int key, grObjDef *menu);
void menuClose(menuDef *menu);

/* Paints the items of a list whose frame is (x, y, w, h), the current one
   framed. */
void menuDrawElems(int count, const menuItemDef *items, int current, int x, int w, int y, int h);

/* Popups. popupMenuShow keeps the popup inside its window and returns it. */
popupMenuDef *popupMenuShow(int x, int y, popupMenuDef *popup);
void popupMenuDraw(popupMenuDef *popup);
int popupMenuEvent(int type, int x, int y, int key, popupMenuDef *popup);
void popupMenuHide(popupMenuDef *popup);
/* Hides the popup and the chain of submenus below it, deepest first, and
   tells which item the pointer chose: the current item of the deepest
   shown popup when the pointer is inside it, else -1 and null. */
void popupMenuHideEx(popupMenuDef *popup, int x, int y, int *index, popupMenuDef **popupOut);
/* Whether the popup is shown (the dispatch's hook). */
int popupMenuShown(popupMenuDef *popup);
/* 1 when (x, y) lies on the shown popup or on a shown submenu of its open
   chain. A submenu with no room beside its parent is pushed back over it,
   and there it is drawn on top: the pointer belongs to it. Null gives 0. */
int popupMenuChainHolds(popupMenuDef *popup, int x, int y);

/* The number of items a list holds, read within its capacity. */
int menuItemCount(int nbItems);
/* The submenu of item i of a list; null when the list has no item i. */
popupMenuDef *menuItemSubMenu(const menuItemDef *items, int nbItems, int i);

#endif
