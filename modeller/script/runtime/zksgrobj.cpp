/* The GUI library of scripts: windows, widgets, menus, popups, user-drawn
   widgets, dialogs, the dispatchers that run script callbacks and the
   per-machine record that releases everything with the machine. */
#include "zksgrobj.h"

#include <stdio.h>
#include <string.h>

#include "askstring.h"
#include "color.h"
#include "colordlg.h"
#include "gr_done.h"
#include "gr_files.h"
#include "grbutton.h"
#include "grcombo.h"
#include "grinput.h"
#include "grlist.h"
#include "grradio.h"
#include "grstatic.h"
#include "util.h"
#include "zkbe_main.h"
#include "zkmem.h"
#include "zksrgb.h"
#include "zksrst.h"

/* ---- the per-machine record ---- */

/* The records of the machines that use the library; a machine has few. */
static listDef *states;

/* A zeroed tracked block. */
static void *newZeroed(size_t bytes) {
  // Callers rely on the zeroes: lists start empty, script function addresses start at 0 for none,
  // and item arrays are null-terminated.
  void *p = gMalloc((int)bytes);
  if (p) memset(p, 0, bytes);
  return p;
}

/* A tracked copy of the text, "" for null. */
static char *copyText(const char *text) { return gStrdup(text ? text : ""); }

/* What the library's copies of a script's strings take, as they count
   against the machine's heap limit: a script that adds items or sets
   captions without end, or long ones, or copies a menu of long items again
   and again, is refused at that limit as one that makes arrays is. */
static int64_t textBytes(const char *text) { return (int64_t)strlen(text ? text : "") + 1; }
/* A list item: its copy and its slot. */
static int64_t itemBytes(const char *text) { return textBytes(text) + (int64_t)sizeof(char *); }
/* A menu item: its copy and its callback record. */
static int64_t menuItemBytes(const char *text) { return textBytes(text) + (int64_t)sizeof(scriptCallbackDef); }
/* A popup copy of the menu's items. */
static int64_t popupBytes(const menuItemDef *items, int nbItems) {
  // Computed from the menu when a copy is charged and from the copy when it is freed. Both give
  // the same sum, as a null text and its "" copy each count one byte. Items "Open" and "Quit" cost
  // the popup record plus twice 5 bytes and a callback record.
  int64_t bytes = (int64_t)sizeof(popupMenuDef);
  for (int i = 0; i < menuItemCount(nbItems); i++) bytes += menuItemBytes(items[i].text);
  return bytes;
}

/* Counts bytes more (or, negative, fewer) against the machine; 0, with the
   script's error, when they do not fit. */
static int chargeScript(scriptMachineDef *m, int64_t bytes, const char *refusal) {
  // Callers charge before they allocate or change anything, so a refusal leaves nothing to undo.
  if (regMachineCharge(&m->cpu, bytes)) return 1;
  regMachineError(&m->cpu, refusal);
  return 0;
}

// Declared early because zksZkgState installs it as the finalizer of the state's heap object.
static void releaseState(regMachineDef *cpu, void *object);

// Finds the machine's record, or makes it on first use. Gives null for a null machine or a full
// heap.
zkgStateDef *zksZkgState(scriptMachineDef *m) {
  if (!m) return NULL;
  for (listDef *node = states; node; node = node->next) {
    zkgStateDef *s = (zkgStateDef *)node->element;
    if (s->machine == m) return s;
  }
  /* The machine's heap object whose finalizer releases the record: the
     block holds the record's address. */
  uint32_t handle = 0;
  // Made before the record itself: if the heap is full there is nothing to free. releaseState
  // accepts a block that holds no record.
  zkgStateDef **slot =
      (zkgStateDef **)zksNewObject(m, (int32_t)sizeof(zkgStateDef *), RM_KIND_ZKG_STATE, releaseState, &handle);
  if (!slot) return NULL;
  zkgStateDef *state = (zkgStateDef *)newZeroed(sizeof(zkgStateDef));
  state->machine = m;
  *slot = state;
  // From here on later calls for this machine find the record, until releaseState takes it out of
  // the list again.
  addElem(&states, state);
  return state;
}

// newWidget stores the data record in ownerWord, so this holds for widgets of this library and not
// for other toolkit objects.
static zkgWidgetDataDef *dataOf(const grObjDef *obj) { return (zkgWidgetDataDef *)obj->ownerWord; }

// Turns a script's handle into the window. After zksForgetHost the handle leads nowhere, which is
// why callers test for null before using the result.
grWindowDef *zksZkgWindow(scriptMachineDef *m, uint32_t win) {
  return (grWindowDef *)zksObject(m, win, RM_KIND_ZKG_WINDOW);
}

grObjDef *zksZkgObject(scriptMachineDef *m, uint32_t obj) { return (grObjDef *)zksObject(m, obj, RM_KIND_ZKG_WIDGET); }

/* ---- popup copies ---- */

/* Frees a popup copy: its texts and its items' callback records. */
static void freePopup(scriptMachineDef *m, popupMenuDef *popup) {
  // Menu items without a submenu pass null here.
  if (!popup) return;
  // The credit comes first because it measures the texts that the loop frees.
  regMachineCharge(&m->cpu, -popupBytes(popup->items, popup->nbItems));
  // Submenus are left alone: a copy merely shares them, and the menu item that owns them frees
  // them.
  for (int i = 0; i < menuItemCount(popup->nbItems); i++) {
    gFree((void *)popup->items[i].text);
    gFree(popup->items[i].data);
  }
  gFree(popup);
}

/* A popup copy of the menu's items: their texts, kinds, submenus and
   callbacks (each run with the menu), chosen through the popup
   dispatcher, in *copy; null when the menu has no items. 0, with the
   script's error and no copy, when the copy does not fit the heap. */
static int popupCopy(scriptMachineDef *m, menuDef *menu, popupMenuDef **copy) {
  *copy = NULL;
  int count = menuItemCount(menu->nbItems);
  if (count == 0) return 1;
  // Charged for the whole copy at once, before any block is allocated.
  if (!chargeScript(m, popupBytes(menu->items, count), "No memory left for a copy of the menu")) return 0;
  popupMenuDef *popup = (popupMenuDef *)newZeroed(sizeof(popupMenuDef));
  popup->type = grMenu;
  // Overrides the zero of the fresh block, as zksZkgMenuNew does for menus: 0 would be an item's
  // index.
  popup->openSub = -1;
  for (int i = 0; i < count; i++) {
    const menuItemDef *from = &menu->items[i];
    menuItemDef *to = &popup->items[i];
    to->text = copyText(from->text);
    to->kind = from->kind;
    // Shared, not copied. The source menu's item stays the owner, and forgetSubMenu clears this
    // pointer when that submenu goes.
    to->subMenu = from->subMenu;
    // The menu's own dispatcher casts its argument to a menuDef, but the object chosen from here
    // is a popupMenuDef, so the copy needs the other one.
    to->callback = zksZkgPopMenuItemCallback;
    scriptCallbackDef *cb = (scriptCallbackDef *)newZeroed(sizeof(scriptCallbackDef));
    // Copied by value, so the popup still works after the source item is removed. The record keeps
    // the source menu's handle, which is what the script function receives.
    if (from->data) *cb = *(const scriptCallbackDef *)from->data;
    to->data = cb;
  }
  popup->nbItems = count;
  *copy = popup;
  return 1;
}

// Compares addresses without reading through sub, and leaves the items themselves in place.
static void forgetIn(menuItemDef *items, int nbItems, const popupMenuDef *sub) {
  for (int i = 0; i < menuItemCount(nbItems); i++)
    if (items[i].subMenu == sub) items[i].subMenu = NULL;
}

/* Clears every reference to a submenu copy that is about to go. Popups
   live in two places: the window popup copies, and the submenu copies that
   menu items own; copies share the submenus of what they copy. */
static void forgetSubMenu(zkgStateDef *state, const popupMenuDef *sub) {
  if (!sub) return;
  for (listDef *n = state->popups; n; n = n->next) {
    popupMenuDef *p = (popupMenuDef *)n->element;
    forgetIn(p->items, p->nbItems, sub);
  }
  // Example: an item of menu B owns copy c, and an item of menu A holds a copy of B that shares c.
  // When B drops c, the first forgetIn covers B's and A's own items, and the inner loop reaches
  // the copy under A.
  for (listDef *n = state->widgets; n; n = n->next) {
    grObjDef *o = (grObjDef *)n->element;
    if (o->type != grMenu) continue;
    menuDef *menu = (menuDef *)o;
    forgetIn(menu->items, menu->nbItems, sub);
    for (int i = 0; i < menuItemCount(menu->nbItems); i++) {
      popupMenuDef *p = menu->items[i].subMenu;
      if (p) forgetIn(p->items, p->nbItems, sub);
    }
  }
}

/* ---- widgets ---- */

/* Frees what a widget owns and the widget; its handle is already gone. */
static void freeWidgetRecord(zkgStateDef *state, grObjDef *obj) {
  // The caller must have taken the widget out of the state's list, or not yet put it in. Toolkit
  // lists must no longer lead to it either.
  zkgWidgetDataDef *d = dataOf(obj);
  switch (obj->type) {
    case grSelect: gFree(((selectDef *)obj)->selected); break;
    case grMenu: {
      menuDef *menu = (menuDef *)obj;
      for (int i = 0; i < menuItemCount(menu->nbItems); i++) {
        // Credited before the text is freed, since the amount is measured from it.
        regMachineCharge(&state->machine->cpu, -menuItemBytes(menu->items[i].text));
        gFree((void *)menu->items[i].text);
        gFree(menu->items[i].data);
        // The item lets go of its submenu copy first, then everyone who shares it, and then it is
        // freed. Otherwise a shown popup or another menu's copy could follow a freed pointer.
        popupMenuDef *sub = menu->items[i].subMenu;
        menu->items[i].subMenu = NULL;
        forgetSubMenu(state, sub);
        freePopup(state->machine, sub);
      }
      break;
    }
    // Lets go of the menus without freeing them: they are widgets with handles of their own. This
    // reads the menus, so they must still exist.
    case grMenuBar: menuBarRemoveAll((menuBarDef *)obj); break;
    default: break;
  }
  if (d) {
    // A list's widget points at this same array, so it is freed once, through the data record.
    for (int i = 0; i < d->nbItems; i++) {
      regMachineCharge(&state->machine->cpu, -itemBytes(d->items[i]));
      gFree(d->items[i]);
    }
    if (d->items) gFree(d->items);
    // The widget's caption field points at this same copy, so the field itself is not freed.
    if (d->text) {
      regMachineCharge(&state->machine->cpu, -textBytes(d->text));
      gFree(d->text);
    }
    gFree(d);
  }
  gFree(obj);
}

/* Takes the widget out of every menu bar of the state that holds it. */
static void leaveMenuBars(zkgStateDef *state, grObjDef *obj) {
  // Menus are the only widgets a bar holds, so other kinds have nothing to leave.
  if (obj->type != grMenu) return;
  for (listDef *n = state->widgets; n; n = n->next) {
    grObjDef *o = (grObjDef *)n->element;
    if (o->type != grMenuBar) continue;
    menuBarDef *bar = (menuBarDef *)o;
    int pos = elemPos(bar->menus, obj);
    if (pos >= 0) menuBarRemove(bar, pos);
    // The bar may also remember the menu as open or as the keyboard's; these pointers would
    // outlive the menu if removal from the list were all.
    if (bar->openMenu == (menuDef *)obj) bar->openMenu = NULL;
    if (bar->keyMenu == (menuDef *)obj) bar->keyMenu = NULL;
  }
}

/* A new widget record of the kind, zeroed, with its data record, tracked
   and handed out; null when the heap is full. */
static grObjDef *newWidget(scriptMachineDef *m, size_t bytes, int type, int left, int top, int width, int height) {
  // bytes is the size of the kind's full record, which begins with the common grObjDef part. A
  // caller casts the result to its kind and fills in the rest.
  zkgStateDef *state = zksZkgState(m);
  if (!state) return NULL;
  grObjDef *obj = (grObjDef *)newZeroed(bytes);
  zkgWidgetDataDef *d = (zkgWidgetDataDef *)newZeroed(sizeof(zkgWidgetDataDef));
  // No window yet: zksZkgWinAddObject sets the owner later.
  placeObject(obj, NULL, type, left, top, width, height);
  obj->ownerWord = d;
  d->cb.machine = m;
  d->state = state;
  // The handle is made before the widget enters the state's list, so on failure the record can be
  // freed directly, with no list or handle to clean up.
  d->handle = zksHostHandle(m, obj, RM_KIND_ZKG_WIDGET);
  if (!d->handle) {
    freeWidgetRecord(state, obj);
    return NULL;
  }
  addElem(&state->widgets, obj);
  return obj;
}

// Gives scripts the handle made by newWidget; a null widget becomes the null handle 0.
static uint32_t handleOf(const grObjDef *obj) { return obj ? dataOf(obj)->handle : 0; }

/* Frees the widgets and windows that were freed while callbacks ran, once
   none runs. Menu bars go first: letting go of their menus reads them. */
static void buryDoomed(zkgStateDef *state) {
  // A script function may free the very widget or window whose callback is running, and the
  // dispatcher and toolkit still hold its address. The memory therefore waits until the dispatch
  // count is back to 0.
  if (state->dispatching) return;
  for (listDef *n = state->doomedWidgets; n;) {
    grObjDef *o = (grObjDef *)n->element;
    // Advanced before delElem, which removes the node the loop stands on.
    n = n->next;
    if (o->type == grMenuBar) {
      delElem(&state->doomedWidgets, o);
      freeWidgetRecord(state, o);
    }
  }
  while (state->doomedWidgets) freeWidgetRecord(state, (grObjDef *)rmNthElem(&state->doomedWidgets, 0));
  while (state->doomedWindows) gFree(rmNthElem(&state->doomedWindows, 0));
}

/* The window leaves the screen and the toolkit (its lists are freed). */
static void closeScriptWindow(grWindowDef *win) {
  // Hides the popup without freeing it. The copy stays in the state's list for freeWindowPopups or
  // releaseState.
  if (win->popup && popupMenuShown(win->popup)) popupMenuHide(win->popup);
  win->popup = NULL;
  // A window that was not shown has no place on the screen to give up, but its lists still have to
  // be cleaned.
  if (win->isOpen) rmWindow(win->id);
  cleanWindow(win);
}

// Detaches the widget at once and leaves its memory for buryDoomed. The handle goes first, so a
// script that still has it gets null from zksZkgObject.
static void freeWidget(zkgStateDef *state, grObjDef *obj) {
  zksForgetHost(state->machine, obj);
  delElem(&state->widgets, obj);
  leaveMenuBars(state, obj);
  addElem(&state->doomedWidgets, obj);
}

/* Frees the window popup copies of the window. */
static void freeWindowPopups(zkgStateDef *state, grWindowDef *win) {
  for (listDef *n = state->popups; n;) {
    popupMenuDef *p = (popupMenuDef *)n->element;
    n = n->next;
    // The owner is set by zksZkgWinPopupMenuShow, and it is what ties a copy in the list to its
    // window.
    if (p->owner == win) {
      delElem(&state->popups, p);
      forgetSubMenu(state, p);
      freePopup(state->machine, p);
    }
  }
}

/* ---- windows ---- */

uint32_t zksZkgWinNew(scriptMachineDef *m) {
  zkgStateDef *state = zksZkgState(m);
  if (!state) return 0;
  // Collects what earlier callbacks freed. When this call comes from a callback itself, nothing is
  // freed yet.
  buryDoomed(state);
  grWindowDef *win = (grWindowDef *)newZeroed(sizeof(grWindowDef));
  uint32_t h = zksHostHandle(m, win, RM_KIND_ZKG_WINDOW);
  if (!h) {
    // A plain free is enough: the window is in no list and has not been shown.
    gFree(win);
    return 0;
  }
  addElem(&state->windows, win);
  return h;
}

void zksZkgWinFree(scriptMachineDef *m, uint32_t handle) {
  grWindowDef *win = zksZkgWindow(m, handle);
  zkgStateDef *state = win ? zksZkgState(m) : NULL;
  if (!state) return;
  /* The handles go first: callbacks that run while the window closes see
     it gone. */
  zksForgetHost(m, win);
  delElem(&state->windows, win);
  // Closing hides the popup, so it must come before the copies are freed. The widgets follow once
  // the toolkit's lists no longer hold them.
  closeScriptWindow(win);
  freeWindowPopups(state, win);
  for (listDef *n = state->widgets; n;) {
    grObjDef *o = (grObjDef *)n->element;
    n = n->next;
    // Matches widgets added through zksZkgWinAddObject. A widget not added to this window stays
    // alive with its handle.
    if (dataOf(o)->window == win) freeWidget(state, o);
  }
  // Every freed window goes through the doomed list. With no callback running, buryDoomed frees it
  // and its widgets on the next line.
  addElem(&state->doomedWindows, win);
  buryDoomed(state);
}

void zksZkgWinAddObject(scriptMachineDef *m, uint32_t win, uint32_t obj) {
  grWindowDef *w = zksZkgWindow(m, win);
  grObjDef *o = zksZkgObject(m, obj);
  /* A widget lives in one window. */
  if (!w || !o || dataOf(o)->window) return;
  // Two links: window is this library's own mark, used when the window is freed, and owner is the
  // toolkit's, used for drawing.
  dataOf(o)->window = w;
  o->owner = w;
  /* The menus of a bar are drawn in the bar's window. */
  if (o->type == grMenuBar)
    for (listDef *n = ((menuBarDef *)o)->menus; n; n = n->next) ((grObjDef *)n->element)->owner = w;
  addObject(w, o);
  // A window already on screen needs the widget drawn at once.
  if (w->isOpen) objDraw(o);
}

void zksZkgWinShow(scriptMachineDef *m, uint32_t win, int32_t hPos, int32_t vPos, uint32_t title, int32_t width,
                   int32_t height) {
  grWindowDef *w = zksZkgWindow(m, win);
  zkgStateDef *state = zksZkgState(m);
  /* The window's pixels are a raster of the display: the same bounds. */
  if (!w || !state || w->isOpen || !zksRasterSizeOk(width, height)) return;
  /* A menu bar the script did not size spans the top of the window. */
  for (listDef *n = state->widgets; n; n = n->next) {
    grObjDef *o = (grObjDef *)n->element;
    // zksZkgMenuBarNew leaves the width at 0, which marks a bar as unsized. In a window 300 wide
    // it becomes 300 wide and lineHeight + 7 high.
    if (o->type == grMenuBar && dataOf(o)->window == w && o->width <= 0) {
      o->width = width;
      o->height = lineHeight + 7;
    }
  }
  const char *t = zksStrText(m, title);
  addWindow(w, hPos, vPos, t ? t : "", width, height);
}

void zksZkgWinPopupMenuShow(scriptMachineDef *m, uint32_t win, uint32_t menu, int32_t x, int32_t y) {
  grWindowDef *w = zksZkgWindow(m, win);
  grObjDef *o = zksZkgObject(m, menu);
  zkgStateDef *state = zksZkgState(m);
  // The window must already be open, and the handle must be that of a menu and not of another
  // widget.
  if (!w || !o || !state || o->type != grMenu || !w->isOpen) return;
  popupMenuDef *popup;
  // Success with a null copy means a menu without items. Both cases leave before the earlier popup
  // is touched, so it stays shown.
  if (!popupCopy(m, (menuDef *)o, &popup) || !popup) return;
  /* The copy shown before, if the script did not choose from it, goes. */
  if (w->popup) {
    popupMenuDef *old = w->popup;
    if (popupMenuShown(old)) popupMenuHide(old);
    w->popup = NULL;
    // The list decides who frees the copy. If its choice is being handled right now,
    // zksZkgPopMenuItemCallback finds it gone from the list and does not free it again.
    if (delElem(&state->popups, old)) freePopup(m, old);
  }
  // Lets freeWindowPopups find the copy when the window is freed.
  popup->owner = w;
  w->popup = popup;
  addElem(&state->popups, popup);
  popupMenuShow(x, y, popup);
}

/* ---- dispatchers ---- */

/* Runs the script function at adr with the arguments (pushed last first)
   and gives its result; 1 when there is no function, when the machine is
   being released or when the run fails. */
static int runScript(zkgStateDef *state, int32_t adr, const int32_t *args, int count) {
  // Gives 1 without touching the script's stack, so callers need not check the address themselves.
  if (!adr || !state || state->releasing) return 1;
  scriptMachineDef *m = state->machine;
  for (int i = count - 1; i >= 0; i--) zkScriptAddIntParam(m, args[i]);
  // A count and not a flag: a script function can cause further callbacks, and buryDoomed must
  // wait until the outermost has returned.
  state->dispatching++;
  int ran = zkScriptRunFunc(m, adr);
  state->dispatching--;
  // The result is fetched before the arguments are dropped from the stack. The stack is cleared
  // after a failed run too.
  int32_t result = zkScriptGetIntParam(m);
  zkScriptUnstack(m, count);
  return ran ? result : 1;
}

// Called by the toolkit with the widget's address. The script function gets the handle, the one
// form in which scripts know widgets.
int zksZkgCallback(grObjDef *obj) {
  zkgWidgetDataDef *d = obj ? dataOf(obj) : NULL;
  if (!d) return 1;
  int32_t arg = (int32_t)d->handle;
  return runScript(d->state, d->cb.callback, &arg, 1);
}

int zksZkgModifyCallback(grObjDef *obj) {
  zkgWidgetDataDef *d = obj ? dataOf(obj) : NULL;
  if (!d) return 1;
  int32_t arg = (int32_t)d->handle;
  // Runs the function set for changes, separate from the main one; zksZkgInputNew is what connects
  // it.
  return runScript(d->state, d->cb.modify, &arg, 1);
}

/* The item's script function with the menu it belongs to. */
static int runItem(const menuItemDef *item) {
  // Everything needed is in the item's record, so this serves menus and popup copies alike. A
  // popup copy has no widget data to ask.
  const scriptCallbackDef *cb = (const scriptCallbackDef *)item->data;
  if (!cb) return 1;
  zkgStateDef *state = zksZkgState(cb->machine);
  int32_t arg = (int32_t)cb->menu;
  return runScript(state, cb->callback, &arg, 1);
}

int zksZkgMenuItemCallback(grObjDef *obj) {
  menuDef *menu = (menuDef *)obj;
  // The toolkit leaves the chosen item's index in current; it is checked against the item count
  // before it is used.
  if (!menu || menu->current < 0 || menu->current >= menuItemCount(menu->nbItems)) return 1;
  return runItem(&menu->items[menu->current]);
}

int zksZkgPopMenuItemCallback(grObjDef *obj) {
  popupMenuDef *popup = (popupMenuDef *)obj;
  if (!popup || popup->current < 0 || popup->current >= menuItemCount(popup->nbItems)) return 1;
  const scriptCallbackDef *cb = (const scriptCallbackDef *)popup->items[popup->current].data;
  // Fetched before the script runs, since afterwards popup may be freed and its records can no
  // longer be read.
  zkgStateDef *state = cb ? zksZkgState(cb->machine) : NULL;
  if (!state) return 1;
  int result = runItem(&popup->items[popup->current]);
  /* A window's popup copy has served; a submenu copy stays with its menu.
     The script may have freed the copy meanwhile (its window went). */
  if (delElem(&state->popups, popup)) {
    // The window must not keep the address of the copy freed below, or its next popup or its
    // closing would use it.
    if (popup->owner && popup->owner->popup == popup) popup->owner->popup = NULL;
    forgetSubMenu(state, popup);
    freePopup(state->machine, popup);
  }
  return result;
}

void zksZkgFreeobjDraw(grObjDef *obj) {
  zkgWidgetDataDef *d = obj ? dataOf(obj) : NULL;
  // Without a draw function or a window there is nothing to draw into.
  if (!d || !d->user.draw || !obj->owner) return;
  // Points the toolkit at the widget's window before the script's drawing calls run.
  setDrawWindow(obj->owner->id);
  int32_t arg = (int32_t)d->handle;
  runScript(d->state, d->user.draw, &arg, 1);
}

int zksZkgFreeobjEvent(int type, int x, int y, int key, grObjDef *obj) {
  zkgWidgetDataDef *d = obj ? dataOf(obj) : NULL;
  if (!d || !d->user.event) return 1;
  if (obj->owner) setDrawWindow(obj->owner->id);
  // In the order of the zkgEventCallback parameters: event, x, y, key, widget. runScript pushes
  // from the end, so the handle goes first.
  int32_t args[5] = {type, x, y, key, (int32_t)d->handle};
  return runScript(d->state, d->user.event, args, 5);
}

/* ---- release ---- */

/* The finalizer of the state's heap object: closes the machine's windows
   and popups, then frees every record the library made for it. */
static void releaseState(regMachineDef *, void *object) {
  zkgStateDef *state = *(zkgStateDef **)object;
  if (!state) return;
  // From here runScript refuses to start: closing windows can raise callbacks, and the machine is
  // no longer fit to run them.
  state->releasing = 1;
  // Windows close before popups and widgets are freed, since closing hides popups and cleans the
  // lists that lead to the widgets.
  for (listDef *n = state->windows; n; n = n->next) closeScriptWindow((grWindowDef *)n->element);
  while (state->popups) freePopup(state->machine, (popupMenuDef *)rmNthElem(&state->popups, 0));
  /* Menus free their submenu copies: nothing may still point at them. */
  while (state->widgets) {
    grObjDef *o = (grObjDef *)rmNthElem(&state->widgets, 0);
    // A menu leaves the bars still in the list. A bar taken first lets go of its menus instead, so
    // either order works.
    leaveMenuBars(state, o);
    freeWidgetRecord(state, o);
  }
  // The machine may be released while a callback is counted as running. buryDoomed would then
  // return early and the doomed records would be lost.
  state->dispatching = 0;
  buryDoomed(state);
  freeListAndElems(&state->windows, simpleFree);
  zksRgbRelease(state);
  // Taken out before it is freed, so that zksZkgState cannot find a dead record.
  delElem(&states, state);
  gFree(state);
}

/* ---- widget functions ---- */

int32_t zksZkgObjLeft(scriptMachineDef *m, uint32_t obj) {
  // The four getters read the toolkit's record directly. A missing widget reads as 0, the same as
  // a real position of 0.
  grObjDef *o = zksZkgObject(m, obj);
  return o ? o->x : 0;
}
int32_t zksZkgObjTop(scriptMachineDef *m, uint32_t obj) {
  grObjDef *o = zksZkgObject(m, obj);
  return o ? o->y : 0;
}
int32_t zksZkgObjWidth(scriptMachineDef *m, uint32_t obj) {
  grObjDef *o = zksZkgObject(m, obj);
  return o ? o->width : 0;
}
int32_t zksZkgObjHeight(scriptMachineDef *m, uint32_t obj) {
  grObjDef *o = zksZkgObject(m, obj);
  return o ? o->height : 0;
}
// Changes the record without drawing anything.
void zksZkgObjPos(scriptMachineDef *m, uint32_t obj, int32_t left, int32_t top) {
  grObjDef *o = zksZkgObject(m, obj);
  if (!o) return;
  o->x = left;
  o->y = top;
}
void zksZkgObjSize(scriptMachineDef *m, uint32_t obj, int32_t width, int32_t height) {
  grObjDef *o = zksZkgObject(m, obj);
  if (!o) return;
  // A menu bar given a positive width here keeps it: zksZkgWinShow stretches only bars whose width
  // is 0 or less.
  o->width = width;
  o->height = height;
}

/* Where the kind keeps its caption text (an owned copy), or null. */
static const char **captionSlot(grObjDef *o) {
  // Input fields are absent because their text is an array inside the record, not an owned copy;
  // callers handle them apart.
  switch (o->type) {
    case grButton: return &((buttonDef *)o)->text;
    case grRadio: return &((radioDef *)o)->text;
    case grPrompt: return &((promptDef *)o)->text;
    case grGroup: return &((groupDef *)o)->title;
    case grMenu: return &((menuDef *)o)->title;
    default: return NULL;
  }
}

uint32_t zksZkgObjGetCaption(scriptMachineDef *m, uint32_t obj) {
  grObjDef *o = zksZkgObject(m, obj);
  if (!o) return 0;
  if (o->type == grInput) return zksStrNewFromStr(m, ((inputDef *)o)->text);
  const char **slot = captionSlot(o);
  // A kind without a caption gives the script null, which differs from an empty caption.
  return slot && *slot ? zksStrNewFromStr(m, *slot) : 0;
}

/* Sets the widget's owned caption copy; 0, with the script's error and the
   caption kept, when the copy does not fit the heap. */
static int setCaption(scriptMachineDef *m, grObjDef *o, const char *text) {
  zkgWidgetDataDef *d = dataOf(o);
  const char **slot = captionSlot(o);
  if (slot) {
    // The difference is charged: replacing "Ok" (3 bytes) by "Cancel" (7 bytes) costs 4, and a
    // shorter caption gives bytes back.
    if (!chargeScript(m, textBytes(text) - (d->text ? textBytes(d->text) : 0), "No memory left for the caption"))
      return 0;
    char *copy = copyText(text);
    if (d->text) gFree(d->text);
    // Both pointers name the same copy. The one in the data record is the owner, and the widget's
    // field is for drawing.
    d->text = copy;
    *slot = copy;
  } else if (o->type == grInput) {
    inputDef *input = (inputDef *)o;
    // The text is cut to the field's fixed array. Nothing is charged because nothing is allocated.
    strCopyBounded(input->text, text ? text : "", sizeof input->text);
    int len = (int)strlen(input->text);
    // Keeps cursor and scroll inside the new text: with the cursor at 5 in "hello", setting "ab"
    // moves it to 2, and a scroll of 4 becomes 0.
    if (input->cursor > len) input->cursor = len;
    if (input->scroll > len) input->scroll = 0;
  }
  return 1;
}

/* A new widget as newWidget makes it, with its caption; null, and no
   widget, when the heap is full or the caption does not fit. */
static grObjDef *newCaptioned(scriptMachineDef *m, size_t bytes, int type, int left, int top, int width, int height,
                              const char *caption) {
  grObjDef *o = newWidget(m, bytes, type, left, top, width, height);
  if (o && !setCaption(m, o, caption)) {
    // Read before the widget can be freed. By now it has a handle and a place in the list, so it
    // goes through freeWidget and not straight to freeWidgetRecord.
    zkgStateDef *state = dataOf(o)->state;
    freeWidget(state, o);
    buryDoomed(state);
    return NULL;
  }
  return o;
}

void zksZkgObjSetCaption(scriptMachineDef *m, uint32_t obj, uint32_t val) {
  grObjDef *o = zksZkgObject(m, obj);
  const char *text = zksStrText(m, val);
  // A null string leaves the caption as it is; an empty string clears it.
  if (o && text) setCaption(m, o, text);
}

void zksZkgObjEnabled(scriptMachineDef *m, uint32_t obj, bool enabled) {
  grObjDef *o = zksZkgObject(m, obj);
  if (!o) return;
  // Three kinds react, each through its own field and the radio button with the sense reversed.
  // Other kinds ignore the call.
  if (o->type == grRadio) ((radioDef *)o)->readOnly = !enabled;
  if (o->type == grInput) ((inputDef *)o)->editable = enabled;
  if (o->type == grPrompt) ((promptDef *)o)->style = enabled ? 0 : 1;
}

void zksZkgSetObjCallback(scriptMachineDef *m, uint32_t obj, int32_t func) {
  grObjDef *o = zksZkgObject(m, obj);
  // The toolkit's callback field stays on the dispatcher, and this address is what it looks up at
  // each event. A function of 0 turns the callback off.
  if (o) dataOf(o)->cb.callback = func;
}

void zksZkgSetObjModifyCallback(scriptMachineDef *m, uint32_t obj, int32_t func) {
  grObjDef *o = zksZkgObject(m, obj);
  // Stored for any widget, but run for input fields alone, whose changeCallback leads to
  // zksZkgModifyCallback.
  if (o) dataOf(o)->cb.modify = func;
}

// A subtype and zkgObj share one handle, so the conversion is a matter of the script's types. One
// function serves every subtype's ToObj.
uint32_t zksZkgToObj(scriptMachineDef *, uint32_t obj) { return obj; }

/* ---- kinds ---- */

uint32_t zksZkgButtonNew(scriptMachineDef *m, int32_t left, int32_t top, int32_t width, int32_t height,
                         uint32_t label) {
  buttonDef *b =
      (buttonDef *)newCaptioned(m, sizeof(buttonDef), grButton, left, top, width, height, zksStrText(m, label));
  if (!b) return 0;
  // The widget starts without a script function. Until one is set, the dispatcher finds address 0
  // and gives 1.
  b->callback = zksZkgCallback;
  return handleOf(b);
}

uint32_t zksZkgRadioNew(scriptMachineDef *m, int32_t left, int32_t top, int32_t width, int32_t height, uint32_t label,
                        bool state) {
  radioDef *r = (radioDef *)newCaptioned(m, sizeof(radioDef), grRadio, left, top, width, height, zksStrText(m, label));
  if (!r) return 0;
  r->checked = state;
  r->callback = zksZkgCallback;
  return handleOf(r);
}

bool zksZkgRadioGetState(scriptMachineDef *m, uint32_t obj) {
  grObjDef *o = zksZkgObject(m, obj);
  // A handle of another kind reads as unchecked.
  return o && o->type == grRadio && ((radioDef *)o)->checked;
}

void zksZkgRadioSetState(scriptMachineDef *m, uint32_t obj, bool state) {
  grObjDef *o = zksZkgObject(m, obj);
  if (o && o->type == grRadio) ((radioDef *)o)->checked = state;
}

uint32_t zksZkgInputNew(scriptMachineDef *m, int32_t left, int32_t top, int32_t width, int32_t height,
                        uint32_t content) {
  inputDef *in =
      (inputDef *)newCaptioned(m, sizeof(inputDef), grInput, left, top, width, height, zksStrText(m, content));
  if (!in) return 0;
  // A zeroed record would be read-only, so editing is switched on here. The two callbacks below
  // are kept apart: one for the enter key, one for changes.
  in->editable = 1;
  in->enterCallback = zksZkgCallback;
  in->changeCallback = zksZkgModifyCallback;
  return handleOf(in);
}

uint32_t zksZkgPromptNew(scriptMachineDef *m, int32_t left, int32_t top, uint32_t label) {
  promptDef *p = (promptDef *)newCaptioned(m, sizeof(promptDef), grPrompt, left, top, 10, 10, zksStrText(m, label));
  if (!p) return 0;
  return handleOf(p);
}

uint32_t zksZkgSelectNew(scriptMachineDef *m, int32_t left, int32_t top, int32_t width, int32_t height,
                         int32_t minSelected, int32_t maxSelected) {
  // The maximum is settled first because the minimum is then held to it: a minimum of 5 with a
  // maximum of 3 becomes 3 and 3. The upper bound also limits the array allocated below.
  if (maxSelected < 1) maxSelected = 1;
  if (maxSelected > 1 << 16) maxSelected = 1 << 16;
  if (minSelected < 0) minSelected = 0;
  if (minSelected > maxSelected) minSelected = maxSelected;
  selectDef *s = (selectDef *)newWidget(m, sizeof(selectDef), grSelect, left, top, width, height);
  if (!s) return 0;
  zkgWidgetDataDef *d = dataOf(s);
  s->maxSelected = (unsigned)maxSelected;
  s->minSelected = (unsigned)minSelected;
  // The list starts with its minimum selected, before it has items: for a minimum of 2 the entries
  // are 0 and 1. With a minimum of 0 one entry is still allocated but does not count.
  s->nbSelected = minSelected;
  int entries = minSelected > 1 ? minSelected : 1;
  s->selected = (int *)gMallocArray(entries, sizeof(int));
  for (int i = 0; i < entries; i++) s->selected[i] = i;
  // One null slot is the empty list. addItem and rmItem rely on the array existing and ending in
  // null.
  d->items = (char **)newZeroed(sizeof(char *));
  s->items = (const char **)d->items;
  s->callback = zksZkgCallback;
  return handleOf(s);
}

int32_t zksZkgSelectGetNumSelected(scriptMachineDef *m, uint32_t obj) {
  grObjDef *o = zksZkgObject(m, obj);
  return o && o->type == grSelect ? ((selectDef *)o)->nbSelected : 0;
}

int32_t zksZkgSelectGetNthSelected(scriptMachineDef *m, uint32_t obj, int32_t pos) {
  grObjDef *o = zksZkgObject(m, obj);
  if (!o || o->type != grSelect) return -1;
  selectDef *s = (selectDef *)o;
  // -1 means no such entry, as 0 is a valid item number.
  return pos >= 0 && pos < s->nbSelected ? s->selected[pos] : -1;
}

/* The item array of a select list or combo box (of that kind), or null. */
static zkgWidgetDataDef *itemsOf(scriptMachineDef *m, uint32_t obj, int type) {
  grObjDef *o = zksZkgObject(m, obj);
  // The kind check keeps a combo box's handle out of the selection list functions, and the other
  // way round.
  return o && o->type == type ? dataOf(o) : NULL;
}

/* Installs the data record's array in its widget. */
static void showItems(grObjDef *o, zkgWidgetDataDef *d) {
  // The widget has its own pointer to the array. After addItem replaces the array, the old pointer
  // would name freed memory.
  if (o->type == grSelect) ((selectDef *)o)->items = (const char **)d->items;
  if (o->type == grCombo) ((comboDef *)o)->items = (const char **)d->items;
}

static int chargeItems(scriptMachineDef *m, int64_t bytes) {
  return chargeScript(m, bytes, "No memory left for another item");
}

static void setNthItem(scriptMachineDef *m, uint32_t obj, int type, int32_t pos, uint32_t item) {
  zkgWidgetDataDef *d = itemsOf(m, obj, type);
  const char *text = zksStrText(m, item);
  // Replaces an existing item and does not append: a position equal to the count is ignored.
  if (!d || pos < 0 || pos >= d->nbItems) return;
  // The slot size cancels out, so the texts decide: "red" (4 bytes) to "green" (6 bytes) costs 2.
  // A refusal keeps the old item.
  if (!chargeItems(m, itemBytes(text) - itemBytes(d->items[pos]))) return;
  char *copy = copyText(text);
  gFree(d->items[pos]);
  d->items[pos] = copy;
}

static uint32_t getNthItem(scriptMachineDef *m, uint32_t obj, int type, int32_t pos) {
  zkgWidgetDataDef *d = itemsOf(m, obj, type);
  if (!d || pos < 0 || pos >= d->nbItems) return 0;
  return zksStrNewFromStr(m, d->items[pos]);
}

static void addItem(scriptMachineDef *m, uint32_t obj, int type, int32_t pos, uint32_t item) {
  zkgWidgetDataDef *d = itemsOf(m, obj, type);
  // A list stops growing at 1048576 items, and further ones are ignored without an error.
  if (!d || d->nbItems >= 1 << 20) return;
  // A position outside the list is moved to its nearer end, so -1 inserts in front and a large
  // number appends.
  if (pos < 0) pos = 0;
  if (pos > d->nbItems) pos = d->nbItems;
  const char *text = zksStrText(m, item);
  if (!chargeItems(m, itemBytes(text))) return;
  // Room for the new item and the closing null. With three items and pos 1, five slots are made:
  // one item is copied, the new one goes to slot 1, two follow at 2 and 3, and slot 4 stays null.
  char **grown = (char **)newZeroed(((size_t)d->nbItems + 2) * sizeof(char *));
  memcpy(grown, d->items, (size_t)pos * sizeof(char *));
  grown[pos] = copyText(text);
  memcpy(grown + pos + 1, d->items + pos, (size_t)(d->nbItems - pos) * sizeof(char *));
  gFree(d->items);
  d->items = grown;
  d->nbItems++;
  showItems(zksZkgObject(m, obj), d);
}

/* Removes item pos; returns 0 when there was none. */
static int rmItem(scriptMachineDef *m, uint32_t obj, int type, int32_t pos) {
  zkgWidgetDataDef *d = itemsOf(m, obj, type);
  if (!d || pos < 0 || pos >= d->nbItems) return 0;
  regMachineCharge(&m->cpu, -itemBytes(d->items[pos]));
  gFree(d->items[pos]);
  // The count takes the closing null along: removing item 1 of 4 moves three slots. The array
  // keeps its address, so the widget's pointer needs no update.
  memmove(d->items + pos, d->items + pos + 1, (size_t)(d->nbItems - pos) * sizeof(char *));
  d->nbItems--;
  return 1;
}

void zksZkgSelectSetNthItem(scriptMachineDef *m, uint32_t obj, int32_t pos, uint32_t item) {
  setNthItem(m, obj, grSelect, pos, item);
}
uint32_t zksZkgSelectGetNthItem(scriptMachineDef *m, uint32_t obj, int32_t pos) {
  return getNthItem(m, obj, grSelect, pos);
}
void zksZkgSelectAddItem(scriptMachineDef *m, uint32_t obj, int32_t pos, uint32_t item) {
  addItem(m, obj, grSelect, pos, item);
}

void zksZkgSelectRmItem(scriptMachineDef *m, uint32_t obj, int32_t pos) {
  if (!rmItem(m, obj, grSelect, pos)) return;
  selectDef *s = (selectDef *)zksZkgObject(m, obj);
  // The count after the removal. The loop below rewrites the selection in place, which works
  // because kept does not run ahead of k.
  int count = dataOf(s)->nbItems, kept = 0;
  for (int k = 0; k < s->nbSelected; k++) {
    int item = s->selected[k];
    int left = kept + s->nbSelected - k - 1; /* entries if this one goes */
    // An entry for the removed item goes unless the minimum forbids it. With {1, 3} selected, pos
    // 1 and a minimum of 1, left is 1, so it goes and 3 becomes 2: the result is {2}. With a
    // minimum of 2 it stays and now names the item that moved into place 1.
    if (item == pos && left >= (int)s->minSelected) continue;
    if (item > pos) item--;
    // A kept entry may point past the end when the last item went; it then moves to the new last
    // item, or to 0 in an empty list.
    if (item >= count) item = count > 0 ? count - 1 : 0;
    s->selected[kept++] = item;
  }
  s->nbSelected = kept;
}

uint32_t zksZkgComboNew(scriptMachineDef *m, int32_t left, int32_t top, int32_t width, int32_t height) {
  comboDef *c = (comboDef *)newWidget(m, sizeof(comboDef), grCombo, left, top, width, height);
  if (!c) return 0;
  zkgWidgetDataDef *d = dataOf(c);
  // The same one-slot empty list as in zksZkgSelectNew, for the same item functions.
  d->items = (char **)newZeroed(sizeof(char *));
  c->items = (const char **)d->items;
  c->callback = zksZkgCallback;
  return handleOf(c);
}

int32_t zksZkgComboGetSelected(scriptMachineDef *m, uint32_t obj, int32_t) {
  grObjDef *o = zksZkgObject(m, obj);
  // -1 tells a handle that is no combo box from item 0.
  return o && o->type == grCombo ? ((comboDef *)o)->current : -1;
}
void zksZkgComboSetNthItem(scriptMachineDef *m, uint32_t obj, int32_t pos, uint32_t item) {
  setNthItem(m, obj, grCombo, pos, item);
}
uint32_t zksZkgComboGetNthItem(scriptMachineDef *m, uint32_t obj, int32_t pos) {
  return getNthItem(m, obj, grCombo, pos);
}
void zksZkgComboAddItem(scriptMachineDef *m, uint32_t obj, int32_t pos, uint32_t item) {
  addItem(m, obj, grCombo, pos, item);
}
void zksZkgComboRmItem(scriptMachineDef *m, uint32_t obj, int32_t pos) {
  if (!rmItem(m, obj, grCombo, pos)) return;
  comboDef *c = (comboDef *)zksZkgObject(m, obj);
  int count = dataOf(c)->nbItems;
  // Keeps the same item chosen when one before it goes: current 3 becomes 2 after removing item 1.
  // If the chosen item goes, its number stays and the next item takes over, or the new last one if
  // there is no next.
  if (c->current > pos) c->current--;
  if (c->current >= count) c->current = count > 0 ? count - 1 : 0;
}

uint32_t zksZkgGroupNew(scriptMachineDef *m, int32_t left, int32_t top, int32_t width, int32_t height, uint32_t title) {
  groupDef *g = (groupDef *)newCaptioned(m, sizeof(groupDef), grGroup, left, top, width, height, zksStrText(m, title));
  if (!g) return 0;
  return handleOf(g);
}

static uint32_t shapeNew(scriptMachineDef *m, int shape, int32_t left, int32_t top, int32_t width, int32_t height,
                         int32_t rgb) {
  // One maker for line, rectangle and ellipse, which differ in the shape code alone.
  graphicDef *g = (graphicDef *)newWidget(m, sizeof(graphicDef), grGraphic, left, top, width, height);
  if (!g) return 0;
  g->shape = shape;
  // The color is converted once, at creation, and kept as a one-byte display color.
  g->color = (unsigned char)rgbToColor(rgb);
  return handleOf(g);
}

uint32_t zksZkgLineNew(scriptMachineDef *m, int32_t left, int32_t top, int32_t width, int32_t height, int32_t rgb) {
  return shapeNew(m, grShapeLine, left, top, width, height, rgb);
}
uint32_t zksZkgRectNew(scriptMachineDef *m, int32_t left, int32_t top, int32_t width, int32_t height, int32_t rgb) {
  return shapeNew(m, grShapeRectangle, left, top, width, height, rgb);
}
uint32_t zksZkgEllipseNew(scriptMachineDef *m, int32_t left, int32_t top, int32_t width, int32_t height, int32_t rgb) {
  return shapeNew(m, grShapeEllipse, left, top, width, height, rgb);
}

uint32_t zksZkgMenuNew(scriptMachineDef *m, int32_t left, int32_t top, int32_t width, int32_t height, uint32_t title) {
  menuDef *menu = (menuDef *)newCaptioned(m, sizeof(menuDef), grMenu, left, top, width, height, zksStrText(m, title));
  if (!menu) return 0;
  menu->openSub = -1;
  return handleOf(menu);
}

/* The menu of a live handle (kind 12), or null. */
static menuDef *menuOf(scriptMachineDef *m, uint32_t menu) {
  grObjDef *o = zksZkgObject(m, menu);
  return o && o->type == grMenu ? (menuDef *)o : NULL;
}

void zksZkgMenuAddItem(scriptMachineDef *m, uint32_t menu, uint32_t label, int32_t func) {
  menuDef *mn = menuOf(m, menu);
  // The items live in a fixed array in the record. A full menu ignores the call without an error.
  if (!mn || mn->nbItems >= MENU_MAX_ITEMS) return;
  const char *text = zksStrText(m, label);
  if (!chargeScript(m, menuItemBytes(text), "No memory left for another item")) return;
  menuItemDef *item = &mn->items[mn->nbItems];
  memset(item, 0, sizeof *item);
  item->text = copyText(text);
  item->kind = 0;
  item->callback = zksZkgMenuItemCallback;
  scriptCallbackDef *cb = (scriptCallbackDef *)newZeroed(sizeof(scriptCallbackDef));
  // The toolkit passes a menu or a popup copy to the callback and knows no script machine, so the
  // record carries the machine, the function and the menu's handle.
  cb->machine = m;
  cb->callback = func;
  cb->menu = menu;
  item->data = cb;
  // Counted last, once the item is complete.
  mn->nbItems++;
}

void zksZkgMenuRmItem(scriptMachineDef *m, uint32_t menu, int32_t itemNum) {
  menuDef *mn = menuOf(m, menu);
  // An open menu is refused because it is on screen with these items.
  if (!mn || itemNum < 0 || itemNum >= mn->nbItems || mn->open) return;
  menuItemDef *item = &mn->items[itemNum];
  regMachineCharge(&m->cpu, -menuItemBytes(item->text));
  gFree((void *)item->text);
  gFree(item->data);
  // The submenu copy is freed after every shared pointer to it is cleared, as when a whole menu is
  // freed.
  popupMenuDef *sub = item->subMenu;
  item->subMenu = NULL;
  forgetSubMenu(dataOf(mn)->state, sub);
  freePopup(m, sub);
  // Closes the gap: removing item 1 of 4 moves two items down. The freed last slot is zeroed
  // because it still holds the pointers of the item that moved.
  memmove(item, item + 1, (size_t)(mn->nbItems - itemNum - 1) * sizeof *item);
  mn->nbItems--;
  memset(&mn->items[mn->nbItems], 0, sizeof *item);
  // Keeps the current index on an existing item, or at 0 for an empty menu.
  if (mn->current >= mn->nbItems) mn->current = mn->nbItems > 0 ? mn->nbItems - 1 : 0;
}

void zksZkgMenuItemState(scriptMachineDef *m, uint32_t menu, int32_t itemNum, int32_t state) {
  menuDef *mn = menuOf(m, menu);
  if (!mn || itemNum < 0 || itemNum >= mn->nbItems || state < 0 || state > 3) return;
  // The script's states 0 to 3 map to the kinds 0, 2, 3 and 4: zkgItemDisabled (1) gives 2 and
  // zkgItemMarked (3) gives 4.
  mn->items[itemNum].kind = state > 0 ? state + 1 : 0;
}

void zksZkgMenuItemSetSubMenu(scriptMachineDef *m, uint32_t menu, int32_t itemNum, uint32_t subMenu) {
  menuDef *mn = menuOf(m, menu);
  menuDef *sub = menuOf(m, subMenu);
  // The item gets a copy taken now, so later changes to the submenu's menu do not show in it.
  if (!mn || !sub || itemNum < 0 || itemNum >= mn->nbItems || mn->open) return;
  /* The copy of a menu without items is none: the item loses its submenu. */
  popupMenuDef *copy;
  // Copied before the old submenu is touched, so a refusal leaves the item as it was.
  if (!popupCopy(m, sub, &copy)) return;
  menuItemDef *item = &mn->items[itemNum];
  popupMenuDef *old = item->subMenu;
  // Installed before forgetSubMenu runs. If a menu is set as its own submenu, the new copy shares
  // the old one, and the search reaches the new copy through this item.
  item->subMenu = copy;
  forgetSubMenu(dataOf(mn)->state, old);
  freePopup(m, old);
}

uint32_t zksZkgMenuBarNew(scriptMachineDef *m, int32_t delta) {
  // Made without a size; zksZkgWinShow gives it the window's width unless the script sizes it
  // first.
  menuBarDef *bar = (menuBarDef *)newWidget(m, sizeof(menuBarDef), grMenuBar, 0, 0, 0, 0);
  if (!bar) return 0;
  bar->spacing = delta;
  return handleOf(bar);
}

void zksZkgMenuBarAddMenu(scriptMachineDef *m, uint32_t menuBar, uint32_t menu) {
  grObjDef *b = zksZkgObject(m, menuBar);
  menuDef *mn = menuOf(m, menu);
  if (!b || b->type != grMenuBar || !mn) return;
  menuBarDef *bar = (menuBarDef *)b;
  // A menu enters a bar once, and not at all if it was added to a window as a widget of its own.
  if (elemPos(bar->menus, mn) >= 0 || dataOf(mn)->window) return;
  menuBarAdd(bar, mn);
}

uint32_t zksZkgFreeObj(scriptMachineDef *m, int32_t left, int32_t top, int32_t width, int32_t height, int32_t draw,
                       int32_t event) {
  grUserDef *u = (grUserDef *)newWidget(m, sizeof(grUserDef), grUser, left, top, width, height);
  if (!u) return 0;
  zkgWidgetDataDef *d = dataOf(u);
  // The two script functions are kept apart from the ordinary callback. Either may be 0: the
  // widget then draws nothing, or answers events with 1.
  d->user.machine = m;
  d->user.draw = draw;
  d->user.event = event;
  u->data = &d->user;
  u->eventFn = zksZkgFreeobjEvent;
  u->drawFn = zksZkgFreeobjDraw;
  return handleOf(u);
}

void zksWait(scriptMachineDef *m, int32_t milisec) {
  zkgStateDef *state = zksZkgState(m);
  // A script that loops on wait outside callbacks passes here regularly, so this is where widgets
  // and windows freed in callbacks are given back.
  if (state) buryDoomed(state);
  waitEvent(milisec);
}

/* ---- dialogs ---- */

static const char *textOr(scriptMachineDef *m, uint32_t s) {
  // Gives the dialogs "" where the script passed null.
  const char *t = zksStrText(m, s);
  return t ? t : "";
}

uint32_t zksSelectFileFiltered(scriptMachineDef *m, uint32_t filter, int32_t dlgFlag) {
  // 1 is zkgDlgSave; any other value opens the dialog for loading. No path chosen becomes null for
  // the script.
  const char *path = selectFileFiltered(textOr(m, filter), dlgFlag == 1);
  return path && *path ? zksStrNewFromStr(m, path) : 0;
}

uint32_t zksAskString(scriptMachineDef *m, uint32_t title, uint32_t prompt, uint32_t ini) {
  return zksStrNewFromStr(m, askString(textOr(m, title), textOr(m, prompt), textOr(m, ini)));
}

int32_t zksDisplayWarningMsg(scriptMachineDef *m, uint32_t title, uint32_t prompt, uint32_t b1, uint32_t b2,
                             uint32_t b3) {
  /* An empty label is no button. */
  const char *l1 = zksStrText(m, b1), *l2 = zksStrText(m, b2), *l3 = zksStrText(m, b3);
  // Without a first button no window opens and the script gets -1.
  if (!l1 || !*l1) return -1;
  if (l2 && !*l2) l2 = NULL;
  if (l3 && !*l3) l3 = NULL;
  return displayWarningMsg(textOr(m, title), textOr(m, prompt), l1, l2, l3);
}

int32_t zksSelectColor(scriptMachineDef *, int32_t rgb) { return colorSelectWinOpen(rgb); }

void zksShowDoneInit(scriptMachineDef *m, int32_t numTotal, int32_t doneRgb, int32_t toDoRgb, uint32_t title) {
  showDoneInit(numTotal, rgbToColor(doneRgb), rgbToColor(toDoRgb), textOr(m, title));
}

void zksShowDone(scriptMachineDef *, int32_t numDone) { showDone(numDone); }
void zksShowDoneEnd(scriptMachineDef *) { showDoneEnd(); }

/* ---- the debugger's text ---- */

char *zksZkgObjDisplay(scriptMachineDef *m, const char *name, int value) {
  grObjDef *o = zksZkgObject(m, (uint32_t)value);
  if (!name) name = "";
  // Large enough for the widget form: 200 bytes of name, 42 of labels, four numbers of up to 11
  // characters and the terminator make 287.
  char buffer[320];
  /* a long name is shown cut, but never inside a character */
  const int shown = (int)utf8Prefix(name, 200);
  if (o)
    snprintf(buffer, sizeof buffer, "%.*s\n  left = %d\n  top = %d\n  width = %d\n  height = %d", shown, name, o->x,
             o->y, o->width, o->height);
  else
    snprintf(buffer, sizeof buffer, "%.*s = NULL", shown, name);
  // The buffer ends with the call, so the caller gets a tracked copy.
  return gStrdup(buffer);
}

/* ---- registration ---- */

typedef struct {
  const char *signature; /* declared as "extern funcdef <signature>;" */
  regHostFunc f;
  const char *doc;
} guiFuncDef;

// Wraps each bare signature into the full declaration the machine parses, so the tables need not
// repeat its start and end.
static int registerFuncs(scriptMachineDef *m, const guiFuncDef *funcs, size_t count) {
  int result = 1;
  char decl[512];
  for (size_t i = 0; i < count; i++) {
    snprintf(decl, sizeof decl, "extern funcdef %s;", funcs[i].signature);
    result = zkScriptRegisterFunc(m, funcs[i].f, decl, funcs[i].doc);
  }
  return result;
}

// Works on arrays alone; a pointer would give a wrong count.
#define COUNT(a) (sizeof(a) / sizeof((a)[0]))

// The signatures use zkgFileDlgType and rgbColor, so those types have to be registered before this
// table.
static const guiFuncDef dialogFuncs[] = {
    {"string selectFile(string filter, zkgFileDlgType dlgFlag)", ZKS_HOST(zksSelectFileFiltered),
     "Opens a modal file selection window"},
    {"string askString(string title, string prompt, string ini)", ZKS_HOST(zksAskString),
     "Opens a modal window to ask a value"},
    {"int displayWarningMsg(string title, string prompt, string button1Label, string "
     "button2Label, string button3Label)",
     ZKS_HOST(zksDisplayWarningMsg),
     "Opens a modal window, with one to three buttons('displayWarningMsg(\"Test\", \"Proceed "
     "anyway ?\", \"Ok\", \"cancel\", \"\")'"},
    {"rgbColor selectColor(rgbColor rgb)", ZKS_HOST(zksSelectColor), "Opens the color selection modal window"},
    {"void showDoneInit(int numTotal, int doneRgb, int toDoRgb, string title)", ZKS_HOST(zksShowDoneInit),
     "Opens and Initializes the process progres window"},
    {"void showDone(int numDone)", ZKS_HOST(zksShowDone), "Updates the process progres window"},
    {"void showDoneEnd(void)", ZKS_HOST(zksShowDoneEnd), "Closes process progres window"},
};

static const guiFuncDef windowFuncs[] = {
    {"zkgWin zkgWinNew(void)", ZKS_HOST(zksZkgWinNew), "Creates a new window (not displayed)."},
    {"void zkgWinFree(zkgWin win)", ZKS_HOST(zksZkgWinFree), "Frees a window"},
    {"void zkgWinAddObj(zkgWin window, zkgObj obj)", ZKS_HOST(zksZkgWinAddObject),
     "Adds a widget to a window ('w.addObj(o)')"},
    {"void zkgWinShow(zkgWin window, zkgWinPos hPos, zkgWinPos vPos, string title, int width, "
     "int height)",
     ZKS_HOST(zksZkgWinShow), "Displays the window ('w.show(zkgLeft, zkgTop, \"Title\", 300, 200)')"},
};

// These take any zkgObj, so one set of functions covers all widget kinds.
static const guiFuncDef widgetFuncs[] = {
    {"int zkgObjGetLeft(zkgObj obj)", ZKS_HOST(zksZkgObjLeft), "Returns the left position of a widget (' i = w.left')"},
    {"int zkgObjGetTop(zkgObj obj)", ZKS_HOST(zksZkgObjTop), "Returns the top position of a widget (' i = w.top')"},
    {"int zkgObjGetWidth(zkgObj obj)", ZKS_HOST(zksZkgObjWidth), "Returns the width of a widget (' i = w.width')"},
    {"int zkgObjGetHeight(zkgObj obj)", ZKS_HOST(zksZkgObjHeight), "Returns the height of a widget (' i = w.height')"},
    {"void zkgObjPos(zkgObj obj, int left, int top)", ZKS_HOST(zksZkgObjPos),
     "Sets the position and the size of a widget ('w.pos(10,10, 80,20)')"},
    {"void zkgObjSize(zkgObj obj, int width, int height)", ZKS_HOST(zksZkgObjSize),
     "Sets the size of a widget ('w.size(80, 20)')"},
    {"void zkgObjSetCaption(zkgObj obj, string val)", ZKS_HOST(zksZkgObjSetCaption),
     "Sets the caption of a widget (if the widget do have a caption)"},
    {"string zkgObjGetCaption(zkgObj obj)", ZKS_HOST(zksZkgObjGetCaption),
     "Returns the caption of a widget, null if the widget don't have a caption"},
    {"void zkgObjEnabled(zkgObj obj, bool enabled)", ZKS_HOST(zksZkgObjEnabled),
     "Enables/Disables the widget (the widget stays visible, but inactive)"},
    {"void zkgObjSetCallback(zkgObj obj, zkgCallback func)", ZKS_HOST(zksZkgSetObjCallback),
     "Sets the callback function of a widget"},
};

/* One section per widget kind: its heading, anchor, subtype (none for
   shapes, user widgets and the last section) with its documentation, the
   enumerations and function types declared in it, and its functions. */
typedef struct {
  // Unused entries stay null, and registerSection stops at the first one. More than three types or
  // eight functions need larger arrays here and larger bounds in its loops.
  const char *heading, *anchor, *subtype, *subtypeDoc;
  const char *types[3], *typeDocs[3];
  guiFuncDef funcs[8];
} guiSectionDef;

// The order matters where a section uses another's type: the menu bar's functions name zkgMenu, so
// the menu section comes first.
static const guiSectionDef sections[] = {
    {"Button",
     "zkgui_button",
     "zkgButton",
     "Defines the button widget",
     {},
     {},
     {{"zkgButton zkgButtonNew(int left, int top, int width, int height, string label)", ZKS_HOST(zksZkgButtonNew),
       "Creates a new button"}}},
    {" Radio button",
     "zkgui_radio",
     "zkgRadio",
     "Defines the radio button widget",
     {},
     {},
     {{"zkgRadio zkgRadioNew(int left, int top, int width, int height, string label, bool state)",
       ZKS_HOST(zksZkgRadioNew), "Creates a new radio button widget"},
      {"bool zkgRadioGetState(zkgRadio obj)", ZKS_HOST(zksZkgRadioGetState), "Returns the state of a radio button"},
      {"void zkgRadioSetState(zkgRadio obj, bool state)", ZKS_HOST(zksZkgRadioSetState),
       "Sets the state of a radio button"}}},
    {"Input",
     "zkgui_input",
     "zkgInput",
     "Defines an input widget (one line of free text)",
     {},
     {},
     {{"zkgInput zkgInputNew(int left, int top, int width, int height, string content)", ZKS_HOST(zksZkgInputNew),
       "Creates a new input widget"}}},
    {"Prompt",
     "zkgui_prompt",
     "zkgPrompt",
     "Defines a prompt widget (static text)",
     {},
     {},
     {{"zkgPrompt zkgPromptNew(int left, int top, string label)", ZKS_HOST(zksZkgPromptNew),
       "Creates a new Prompt widget"}}},
    {" Selection list",
     "zkgui_list",
     "zkgSelect",
     "Defines a selection list widget",
     {},
     {},
     {{"zkgSelect zkgSelectNew(int left, int top, int width, int height, int minSelected, int "
       "maxSelected)",
       ZKS_HOST(zksZkgSelectNew), "Creates a new selection list widget"},
      {"int zkgSelectGetNumSelected(zkgSelect obj)", ZKS_HOST(zksZkgSelectGetNumSelected),
       "Returns the number of selected items"},
      {"int zkgSelectGetNthSelected(zkgSelect obj, int pos)", ZKS_HOST(zksZkgSelectGetNthSelected),
       "Returns the nth selected item"},
      {"void zkgSelectSetNthItem(zkgSelect obj, int pos, string item)", ZKS_HOST(zksZkgSelectSetNthItem),
       "Defines the nth item"},
      {"string zkgSelectGetNthItem(zkgSelect obj, int pos)", ZKS_HOST(zksZkgSelectGetNthItem), "Returns the nth item"},
      {"void zkgSelectAddItem(zkgSelect obj, int pos, string item)", ZKS_HOST(zksZkgSelectAddItem),
       "Adds an item in the list"},
      {"void zkgSelectRmItem(zkgSelect obj, int pos)", ZKS_HOST(zksZkgSelectRmItem), "Removes an item from the list"}}},
    {"Combo box",
     "zkgui_combo",
     "zkgCombo",
     "Defines a combo box widget",
     {},
     {},
     {{"zkgCombo zkgComboNew(int left, int top, int width, int height)", ZKS_HOST(zksZkgComboNew),
       "Creates a new combo box widget"},
      {"int zkgComboGetSelected(zkgCombo obj, int pos)", ZKS_HOST(zksZkgComboGetSelected),
       "Returns the selected item number"},
      {"void zkgComboSetNthItem(zkgCombo obj, int pos, string item)", ZKS_HOST(zksZkgComboSetNthItem),
       "Sets the nth items"},
      {"string zkgComboGetNthItem(zkgCombo obj, int pos)", ZKS_HOST(zksZkgComboGetNthItem), "Returns the nth items"},
      {"void zkgComboAddItem(zkgCombo obj, int pos, string item)", ZKS_HOST(zksZkgComboAddItem),
       "Adds an item in the list"},
      {"void zkgComboRmItem(zkgCombo obj, int pos)", ZKS_HOST(zksZkgComboRmItem), "Removes an item from the list"}}},
    {"Group",
     "zkgui_group",
     "zkgGroup",
     "Defines a group widget",
     {},
     {},
     {{"zkgGroup zkgGroupNew(int left, int top, int width, int height, string title)", ZKS_HOST(zksZkgGroupNew),
       "Creates a new group widget"}}},
    {" Shape widget",
     "zkgui_graph",
     NULL,
     NULL,
     {},
     {},
     {{"zkgObj zkgLineNew(int left, int top, int width, int height, int rgb)", ZKS_HOST(zksZkgLineNew),
       "Creates a line widget"},
      {"zkgObj zkgRectangleNew(int left, int top, int width, int height, int rgb)", ZKS_HOST(zksZkgRectNew),
       "Creates a fill rectangle widget"},
      {"zkgObj zkgEllipseNew(int left, int top, int width, int height, int rgb)", ZKS_HOST(zksZkgEllipseNew),
       "Creates a fill ellipse widget"}}},
    {"Menu",
     "zkgui_menu",
     "zkgMenu",
     "Defines a menu widget",
     {"typedef zkgItemState enum = { zkgItemEnabled,          zkgItemDisabled, zkgItemChecked, "
      "zkgItemMarked };"},
     {"The possible menu item states"},
     {{"zkgMenu zkgMenuNew(int left, int top, int width, int height, string title)", ZKS_HOST(zksZkgMenuNew),
       "Creates a new Menu widget"},
      {"void zkgMenuAddItem(zkgMenu menu, string label, zkgCallback func)", ZKS_HOST(zksZkgMenuAddItem),
       "Adds an item in a menu (' menu.addItem(\"Load...\", &amp;menuCallback)')"},
      {"void zkgMenuRmItem(zkgMenu menu, int itemNum)", ZKS_HOST(zksZkgMenuRmItem), "Removes an item from the menu"},
      {"void zkgMenuItemState(zkgMenu menu, int itemNum, zkgItemState state)", ZKS_HOST(zksZkgMenuItemState),
       "Sets the state of an item"},
      {"void zkgMenuItemSetSubMenu(zkgMenu menu, int itemNum, zkgMenu subMenu)", ZKS_HOST(zksZkgMenuItemSetSubMenu),
       "Sets the submenu of an item"},
      {"void zkgWinPopupMenuShow(zkgWin win, zkgMenu menu, int x, int y)", ZKS_HOST(zksZkgWinPopupMenuShow),
       "Opens a popup menu in the window win"}}},
    {"Menu bar",
     "zkgui_menubar",
     "zkgMenuBar",
     "DEfines a menu bar widget",
     {},
     {},
     {{"zkgMenuBar zkgMenuBarNew(int delta)", ZKS_HOST(zksZkgMenuBarNew), "Creates a new menu bar widget"},
      {"void zkgMenuBarAddMenu(zkgMenuBar menuBar, zkgMenu menu)", ZKS_HOST(zksZkgMenuBarAddMenu),
       "Adds a menu to a menu bar"}}},
    {"User defined widget",
     "zkgui_userobj",
     NULL,
     NULL,
     {"typedef zkgEvent enum = { zkgEvButtonDown, zkgEvButtonUp,          zkgEvDragMouse, "
      "zkgEvKeyPressed, zkgEvLButtonDown, zkgEvLButtonUp,          zkgEvResizeWindow, "
      "zkgEvMouseMove};",
      "typedef void zkgDrawCallback(zkgObj obj);",
      "typedef bool zkgEventCallback(zkgEvent ev,         int x, int y, int key, zkgObj obj);"},
     {"Defines all the events", "Defines the draw callback function of a user defined widget",
      "Defines the event callback function of a user defined widget"},
     {{"zkgObj zkgFreeObjNew(int left, int top, int width, int height, zkgDrawCallback draw, "
       "zkgEventCallback event)",
       ZKS_HOST(zksZkgFreeObj), "Creates a new user defined widget"}}},
    {"Misc",
     "zkgui_misc",
     NULL,
     NULL,
     {},
     {},
     {{"void wait(int milisec)", ZKS_HOST(zksWait), "Waits milisec unless an event is raised"}}},
};

static int registerSection(scriptMachineDef *m, const guiSectionDef *s) {
  int result = 1;
  zksDocHeading(m, 4, s->anchor, s->heading);
  // The subtype is declared before the ToObj function and the section's own functions, all of
  // which can name it.
  if (s->subtype) {
    char decl[128];
    snprintf(decl, sizeof decl, "extern subtypedef %s zkgObj;", s->subtype);
    zkScriptRegisterType(m, decl, s->subtypeDoc, zksZkgObjDisplay);
    /* The parameter is named after the subtype: zkgMenuBar menuBar. */
    char param[32];
    // Drops the three letters "zkg" and lowers the next one, which must be a capital: zkgMenuBar
    // gives MenuBar, then menuBar. The declaration becomes zkgObj zkgMenuBarToObj(zkgMenuBar
    // menuBar).
    snprintf(param, sizeof param, "%s", s->subtype + 3);
    param[0] = (char)(param[0] - 'A' + 'a');
    snprintf(decl, sizeof decl, "extern funcdef zkgObj %sToObj(%s %s);", s->subtype, s->subtype, param);
    zkScriptRegisterFunc(m, ZKS_HOST(zksZkgToObj), decl, NULL);
  }
  // Types before functions: the signature of zkgFreeObjNew names zkgDrawCallback and
  // zkgEventCallback, declared in the same section.
  for (int i = 0; i < 3 && s->types[i]; i++) zkScriptRegisterType(m, s->types[i], s->typeDocs[i], NULL);
  for (int i = 0; i < 8 && s->funcs[i].signature; i++) result = registerFuncs(m, &s->funcs[i], 1);
  zksDocClose(m);
  return result;
}

// Registers in order of use, so that each declaration finds its types known. Headings nest: the
// one for the objects stays open around the windows, the widget functions and all the sections.
int zkscriptSetZkguiLib(scriptMachineDef *m) {
  zksDocHeading(m, 1, "zkgui", "ZKGUI Interface");
  zksDocClose(m);
  zkscriptSetZkguiDrawLib(m);
  zksDocHeading(m, 2, "zkgui_obj", "ZKGUI Objects");
  zkScriptRegisterType(m, "extern typedef zkgWin;", "Defines a window", NULL);
  zkScriptRegisterType(m, "extern typedef zkgObj;", "Defines widgets (graphical objects like buttons, radio box...)",
                       zksZkgObjDisplay);
  zkScriptRegisterType(m,
                       "typedef zkgWinPos enum = { zkgRight, zkgTop, zkgLeft,          zkgBottom, "
                       "zkgCenter };",
                       "The possible locations when a window is opened", NULL);
  // Needed before widgetFuncs, where zkgObjSetCallback takes this type.
  zkScriptRegisterType(m, "typedef bool zkgCallback(zkgObj obj);", "Defines the callback function type of widgets",
                       NULL);
  zksDocHeading(m, 3, "zkgui_prewin", "Predefined windows");
  zkScriptRegisterType(m, "typedef zkgFileDlgType enum = { zkgDlgLoad, zkgDlgSave };",
                       "Defines the two possible types of file selector", NULL);
  registerFuncs(m, dialogFuncs, COUNT(dialogFuncs));
  zksDocClose(m);
  zksDocHeading(m, 3, "zkgui_win", "Windows");
  registerFuncs(m, windowFuncs, COUNT(windowFuncs));
  zksDocClose(m);
  zksDocHeading(m, 3, "zkgui_widget", "Widget Functions");
  registerFuncs(m, widgetFuncs, COUNT(widgetFuncs));
  zkScriptRegisterType(m, "typedef bool zkgModifyCallback(zkgObj obj);", "Defines the modify callback of a widget",
                       NULL);
  // Kept out of widgetFuncs because its parameter type is registered after that table.
  const guiFuncDef modify = {"void zkgObjSetObjModifyCallback(zkgObj obj, zkgModifyCallback func)",
                             ZKS_HOST(zksZkgSetObjModifyCallback), "Sets the modify callback of a widget"};
  registerFuncs(m, &modify, 1);
  zksDocClose(m);
  int result = 1;
  for (const guiSectionDef &s : sections) result = registerSection(m, &s);
  zksDocClose(m);
  return result;
}
