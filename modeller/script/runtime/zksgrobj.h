/* The GUI library of scripts: script windows made of toolkit widgets whose
   callbacks run script functions, menus, menu bars and popups, user-drawn
   widgets, the toolkit's modal dialogs, and the per-machine record that
   tracks everything the library made for a machine so that releasing the
   machine closes its windows and frees it all. */
#ifndef ZKSGROBJ_H
#define ZKSGROBJ_H

#include <stdint.h>

#include "graphobj.h"
#include "grmenu.h"
#include "list.h"
#include "raster.h"
#include "zkscript.h"

/* The script callbacks of one widget, or of one menu item. */
typedef struct scriptCallbackDef {
  scriptMachineDef *machine;
  int32_t callback; /* code address of a zkgCallback, 0 for none */
  int32_t modify;   /* code address of a zkgModifyCallback, 0 for none */
  uint32_t menu;    /* items: the handle of the menu the item was added to */
} scriptCallbackDef;

/* The script functions of a user-drawn widget. */
typedef struct scriptFreeObjDataDef {
  scriptMachineDef *machine;
  int32_t draw;  /* code address of a zkgDrawCallback, 0 for none */
  int32_t event; /* code address of a zkgEventCallback, 0 for none */
  int32_t spare;
} scriptFreeObjDataDef;

struct zkgStateDef;

/* What the library keeps for each widget, in the widget head's owner word.
   It begins with the widget's callbacks. Texts the widget shows are copies
   the record owns: a label, title or input never refers to a script
   string, and select and combo items are an owned, null-ended array. */
typedef struct zkgWidgetDataDef {
  scriptCallbackDef cb;
  struct zkgStateDef *state;
  uint32_t handle;
  grWindowDef *window; /* the script window it was added to, or null */
  char *text;          /* label or title */
  char **items;        /* select and combo items, null-ended; 0 .. nbItems */
  int nbItems;
  scriptFreeObjDataDef user; /* user-drawn widgets */
} zkgWidgetDataDef;

/* A tracked device image: scripts hold the record's handle. */
typedef struct zkgImageDef {
  int id;
} zkgImageDef;

/* Everything the library made for one machine. Windows, widgets, popup
   copies, rasters and images come from the tracked allocator and are
   handed to the script as host handles; they are freed when the script
   frees them or when the machine is released, whichever comes first.
   Windows and widgets freed while a script callback runs are closed at
   once but their records are kept until no callback is running, since the
   toolkit may still touch them on its way back. */
typedef struct zkgStateDef {
  scriptMachineDef *machine;
  listDef *windows; /* grWindowDef */
  listDef *widgets; /* grObjDef, most recent first */
  listDef *popups;  /* window popup copies (popupMenuDef) */
  listDef *rasters; /* rasterDef made by the script */
  listDef *images;  /* zkgImageDef */
  listDef *doomedWindows;
  listDef *doomedWidgets;
  int dispatching; /* script callbacks running */
  int releasing;   /* the machine is being released: callbacks do nothing */
} zkgStateDef;

/* The library's record of the machine, made on first use (null when the
   machine's heap is full). */
zkgStateDef *zksZkgState(scriptMachineDef *m);

/* Handles: the record of a live handle of the library, or null. */
grWindowDef *zksZkgWindow(scriptMachineDef *m, uint32_t win);
grObjDef *zksZkgObject(scriptMachineDef *m, uint32_t obj);

/* Windows. zkgWinFree closes the window when it is open, then frees it
   with the widgets added to it; null, stale and freed handles do nothing. */
uint32_t zksZkgWinNew(scriptMachineDef *m);
void zksZkgWinFree(scriptMachineDef *m, uint32_t win);
void zksZkgWinAddObject(scriptMachineDef *m, uint32_t win, uint32_t obj);
/* Opens the window unless it is open; a size <= 0 or above
   ZKS_RASTER_MAX_PIXELS opens nothing. */
void zksZkgWinShow(scriptMachineDef *m, uint32_t win, int32_t hPos, int32_t vPos, uint32_t title, int32_t width,
                   int32_t height);
void zksZkgWinPopupMenuShow(scriptMachineDef *m, uint32_t win, uint32_t menu, int32_t x, int32_t y);

/* Widgets of every kind; null gives 0, null or nothing. */
int32_t zksZkgObjLeft(scriptMachineDef *m, uint32_t obj);
int32_t zksZkgObjTop(scriptMachineDef *m, uint32_t obj);
int32_t zksZkgObjWidth(scriptMachineDef *m, uint32_t obj);
int32_t zksZkgObjHeight(scriptMachineDef *m, uint32_t obj);
void zksZkgObjPos(scriptMachineDef *m, uint32_t obj, int32_t left, int32_t top);
void zksZkgObjSize(scriptMachineDef *m, uint32_t obj, int32_t width, int32_t height);
/* A new string of the caption of a button, radio, prompt, input, group or
   menu; null for other kinds. */
uint32_t zksZkgObjGetCaption(scriptMachineDef *m, uint32_t obj);
void zksZkgObjSetCaption(scriptMachineDef *m, uint32_t obj, uint32_t val);
void zksZkgObjEnabled(scriptMachineDef *m, uint32_t obj, bool enabled);
void zksZkgSetObjCallback(scriptMachineDef *m, uint32_t obj, int32_t func);
void zksZkgSetObjModifyCallback(scriptMachineDef *m, uint32_t obj, int32_t func);
uint32_t zksZkgToObj(scriptMachineDef *m, uint32_t obj);

/* Kinds. Texts are copied; a null text is "". */
uint32_t zksZkgButtonNew(scriptMachineDef *m, int32_t left, int32_t top, int32_t width, int32_t height, uint32_t label);
uint32_t zksZkgRadioNew(scriptMachineDef *m, int32_t left, int32_t top, int32_t width, int32_t height, uint32_t label,
                        bool state);
bool zksZkgRadioGetState(scriptMachineDef *m, uint32_t obj);
void zksZkgRadioSetState(scriptMachineDef *m, uint32_t obj, bool state);
uint32_t zksZkgInputNew(scriptMachineDef *m, int32_t left, int32_t top, int32_t width, int32_t height,
                        uint32_t content);
uint32_t zksZkgPromptNew(scriptMachineDef *m, int32_t left, int32_t top, uint32_t label);
/* minSelected is bounded to 0 .. maxSelected, maxSelected to at least 1. */
uint32_t zksZkgSelectNew(scriptMachineDef *m, int32_t left, int32_t top, int32_t width, int32_t height,
                         int32_t minSelected, int32_t maxSelected);
int32_t zksZkgSelectGetNumSelected(scriptMachineDef *m, uint32_t obj);
int32_t zksZkgSelectGetNthSelected(scriptMachineDef *m, uint32_t obj, int32_t pos);
void zksZkgSelectSetNthItem(scriptMachineDef *m, uint32_t obj, int32_t pos, uint32_t item);
uint32_t zksZkgSelectGetNthItem(scriptMachineDef *m, uint32_t obj, int32_t pos);
void zksZkgSelectAddItem(scriptMachineDef *m, uint32_t obj, int32_t pos, uint32_t item);
/* Selected entries of the removed item go (down to minSelected), later
   ones follow their items. */
void zksZkgSelectRmItem(scriptMachineDef *m, uint32_t obj, int32_t pos);
uint32_t zksZkgComboNew(scriptMachineDef *m, int32_t left, int32_t top, int32_t width, int32_t height);
int32_t zksZkgComboGetSelected(scriptMachineDef *m, uint32_t obj, int32_t pos);
void zksZkgComboSetNthItem(scriptMachineDef *m, uint32_t obj, int32_t pos, uint32_t item);
uint32_t zksZkgComboGetNthItem(scriptMachineDef *m, uint32_t obj, int32_t pos);
void zksZkgComboAddItem(scriptMachineDef *m, uint32_t obj, int32_t pos, uint32_t item);
void zksZkgComboRmItem(scriptMachineDef *m, uint32_t obj, int32_t pos);
uint32_t zksZkgGroupNew(scriptMachineDef *m, int32_t left, int32_t top, int32_t width, int32_t height, uint32_t title);
uint32_t zksZkgLineNew(scriptMachineDef *m, int32_t left, int32_t top, int32_t width, int32_t height, int32_t rgb);
uint32_t zksZkgRectNew(scriptMachineDef *m, int32_t left, int32_t top, int32_t width, int32_t height, int32_t rgb);
uint32_t zksZkgEllipseNew(scriptMachineDef *m, int32_t left, int32_t top, int32_t width, int32_t height, int32_t rgb);
uint32_t zksZkgMenuNew(scriptMachineDef *m, int32_t left, int32_t top, int32_t width, int32_t height, uint32_t title);
/* At most MENU_MAX_ITEMS items; further additions do nothing. */
void zksZkgMenuAddItem(scriptMachineDef *m, uint32_t menu, uint32_t label, int32_t func);
void zksZkgMenuRmItem(scriptMachineDef *m, uint32_t menu, int32_t itemNum);
void zksZkgMenuItemState(scriptMachineDef *m, uint32_t menu, int32_t itemNum, int32_t state);
/* The submenu is a copy of subMenu's items made now; choosing one of them
   runs its script function with subMenu. */
void zksZkgMenuItemSetSubMenu(scriptMachineDef *m, uint32_t menu, int32_t itemNum, uint32_t subMenu);
uint32_t zksZkgMenuBarNew(scriptMachineDef *m, int32_t delta);
void zksZkgMenuBarAddMenu(scriptMachineDef *m, uint32_t menuBar, uint32_t menu);
uint32_t zksZkgFreeObj(scriptMachineDef *m, int32_t left, int32_t top, int32_t width, int32_t height, int32_t draw,
                       int32_t event);
/* waitEvent(milisec): at most one waiting event is dispatched. */
void zksWait(scriptMachineDef *m, int32_t milisec);

/* The modal dialogs. */
uint32_t zksSelectFileFiltered(scriptMachineDef *m, uint32_t filter, int32_t dlgFlag);
uint32_t zksAskString(scriptMachineDef *m, uint32_t title, uint32_t prompt, uint32_t ini);
int32_t zksDisplayWarningMsg(scriptMachineDef *m, uint32_t title, uint32_t prompt, uint32_t b1, uint32_t b2,
                             uint32_t b3);
int32_t zksSelectColor(scriptMachineDef *m, int32_t rgb);
void zksShowDoneInit(scriptMachineDef *m, int32_t numTotal, int32_t doneRgb, int32_t toDoRgb, uint32_t title);
void zksShowDone(scriptMachineDef *m, int32_t numDone);
void zksShowDoneEnd(scriptMachineDef *m);

/* The dispatchers the library puts in toolkit callback slots. */
int zksZkgCallback(grObjDef *obj);
int zksZkgModifyCallback(grObjDef *obj);
int zksZkgMenuItemCallback(grObjDef *menu);
int zksZkgPopMenuItemCallback(grObjDef *popup);
void zksZkgFreeobjDraw(grObjDef *obj);
int zksZkgFreeobjEvent(int type, int x, int y, int key, grObjDef *obj);

/* The debugger's text of a widget: "name\n  left = ..." or "name = NULL";
   a new tracked text. */
char *zksZkgObjDisplay(scriptMachineDef *m, const char *name, int value);

/* Registers the colours, rasters, drawing and images, then the windows,
   widgets, menus and dialogs. Returns the last registration's result. */
int zkscriptSetZkguiLib(scriptMachineDef *m);

#endif
