/* Menus and menu bars. A menu opens its list on a press on its title; the
   release chooses the highlighted item when it falls inside the list. A
   menu bar holds the mouse from a press on a title until a menu is chosen
   or dismissed, and switches menus as the pointer moves along the titles;
   Escape closes its open menu. */
#include "grmenu.h"

#include <stddef.h>
#include <string.h>

#include "grholder.h"
#include "util.h"
#include "zkbe_main.h"

/* The menu bars' first-release flag, one for the whole toolkit: the release
   that follows the press opening a menu leaves it open. */
static int barFirstRelease = 1;
/* Whether the open menu of a bar was opened by a press on its title, rather
   than by the pointer moving onto its title: a press on a title whose menu
   only opened on the way opens it for good, one on the title of a menu the
   user opened himself closes it on the release. */
static int barOpenedByPress = 0;

static popupMenuDef *openSubOf(menuDef *menu) { return menuItemSubMenu(menu->items, menu->nbItems, menu->openSub); }

/* ---- Menus ---- */

int menuTitleWidth(menuDef *menu) {
  int tw, th;
  stringSize(menu->title, &tw, &th);
  if (menu->title && menu->image) return tw + menu->image->width + 12;
  if (menu->title) return tw + 9;
  if (menu->image) return menu->image->width + 9;
  return 6;
}

void menuListPos(menuDef *menu, int *lx, int *ly, int *lw, int *lh) {
  int count = menuItemCount(menu->nbItems);
  int longest = 0;
  for (int i = 0; i < count; i++) {
    const char *text = menu->items[i].text;
    int length = text ? utf8CharCount(text, strlen(text)) : 0;
    if (length > longest) longest = length;
  }
  int cw, ch;
  stringSize("X", &cw, &ch);
  *lx = menu->x;
  *ly = menu->y + menu->height - 1;
  *lw = longest * cw + 22;
  *lh = count * (ch + 3) + 6;
}

void menuDrawStd(menuDef *menu) {
  if (!grSelectWindow(menu)) return;
  int x = menu->x, y = menu->y, w = menu->width, h = menu->height;
  setColor(grLightGrey);
  putRectangle(x, y, x + w, y + h);
  int tw, th;
  stringSize(menu->title, &tw, &th);
  const rasterDef *image = menu->image;
  int iw = image ? image->width : 0, ih = image ? image->height : 0;
  if (menu->title && image) {
    setColor(grBlack);
    if (iw + tw + 6 < w) {
      grPutRaster(image, x + 3, y + (h - ih) / 2 + 1);
      putString(menu->title, iw + x + 6, (h + th) / 2 + y);
    } else {
      grPutRaster(image, (w - iw - 6) / 2 + x + 1, y + 3);
      putString(menu->title, (w - tw - 6) / 2 + x, (ih + h + th + 3) / 2 + y);
    }
  } else if (menu->title) {
    setColor(grBlack);
    putString(menu->title, x + 3, (h + th) / 2 + y);
  } else if (image) {
    grPutRaster(image, x + 3, y + (h - ih) / 2 + 1);
  }
}

void menuDrawList(menuDef *menu) {
  if (!grSelectWindow(menu)) return;
  int lx, ly, lw, lh;
  menuListPos(menu, &lx, &ly, &lw, &lh);
  drawDownRoundedBox(menu->x, menu->y, menu->width, menu->height);
  setColor(grLightGrey);
  putRectangle(lx + 1, ly + 1, lx + lw - 2, ly + lh - 2);
  drawUpRoundedBox(lx, ly, lw, lh);
  setClipRectangle(lx, ly, lx + lw, ly + lh);
  menuDrawElems(menu->nbItems, menu->items, menu->current, lx, lw, ly, lh);
  setClipRectangle(0, 0, 0, 0);
}

void menuDraw(grObjDef *object) {
  menuDef *menu = (menuDef *)object;
  menuDrawStd(menu);
  if (menu->open != 1) return;
  menuDrawList(menu);
  popupMenuDraw(openSubOf(menu));
}

/* Puts the screen under the list back and draws the title alone. */
static void restore(menuDef *menu) {
  if (menu->savedImage && grSelectWindow(menu)) {
    int lx, ly, lw, lh;
    menuListPos(menu, &lx, &ly, &lw, &lh);
    putImage(menu->savedImage, lx, ly);
    freeImage(menu->savedImage);
  }
  menu->savedImage = 0;
  menuDraw(menu);
}

static int insideList(menuDef *menu, int px, int py) {
  int lx, ly, lw, lh;
  menuListPos(menu, &lx, &ly, &lw, &lh);
  return lx < px && px < lx + lw && ly < py && py < ly + lh;
}

static int menuPress(int px, int py, menuDef *menu) {
  if (menu->open || !grInside(menu, px, py) || menuItemCount(menu->nbItems) == 0) return 1;
  if (menu->openCallback) menu->openCallback(menu);
  if (menuItemCount(menu->nbItems) == 0 || !grSelectWindow(menu)) return 1;
  menu->open = 1;
  menu->current = 0;
  menu->openSub = -1;
  int lx, ly, lw, lh;
  menuListPos(menu, &lx, &ly, &lw, &lh);
  menu->savedImage = getImage(lx, ly, lx + lw, ly + lh);
  menuDraw(menu);
  return 1;
}

/* The screen is put back before the callback runs, so that it may draw. */
static int menuRelease(int px, int py, menuDef *menu) {
  if (!menu->open) return 1;
  menu->open = 0;
  popupMenuDef *sub = openSubOf(menu);
  if (!sub) {
    int current = menu->current;
    int count = menuItemCount(menu->nbItems);
    if (insideList(menu, px, py) && current >= 0 && current < count &&
        menu->items[current].kind != MENU_ITEM_DISABLED) {
      restore(menu);
      grCallbackFn callback = menu->items[current].callback;
      return callback ? callback(menu) : 1;
    }
    restore(menu);
    return 1;
  }
  int index;
  popupMenuDef *chosen;
  popupMenuHideEx(sub, px, py, &index, &chosen);
  restore(menu);
  menu->openSub = -1;
  if (index >= 0 && chosen && index < menuItemCount(chosen->nbItems) &&
      chosen->items[index].kind != MENU_ITEM_DISABLED) {
    chosen->current = index;
    if (chosen->items[index].callback) return chosen->items[index].callback(chosen);
  }
  return 1;
}

static int menuMove(int type, int px, int py, int key, menuDef *menu) {
  int count = menuItemCount(menu->nbItems);
  if (count == 0) return 1;
  int lx, ly, lw, lh;
  menuListPos(menu, &lx, &ly, &lw, &lh);
  int row = lineHeight;
  int i = (py - ly) / row;
  if (i < 0) i = 0;
  if (i >= count) i = count - 1;
  popupMenuDef *sub = openSubOf(menu);
  if (sub) {
    if (!insideList(menu, px, py) || i == menu->openSub || popupMenuChainHolds(sub, px, py))
      return popupMenuEvent(type, px, py, key, sub);
    popupMenuHide(sub);
    menu->openSub = -1;
  }
  const menuItemDef *item = &menu->items[i];
  int right = lx + lw - 6;
  int rowTop = (i + 1) * row + ly - row / 2 + 3;
  if (item->subMenu && menu->x < px && px < right && rowTop < py && py < rowTop + row) {
    menu->openSub = i;
    item->subMenu->owner = menu->owner;
    popupMenuShow(lx + lw + 1, i * row + ly, item->subMenu);
  }
  if (i != menu->current && item->text && item->text[0]) {
    menu->current = i;
    menuDrawList(menu);
  }
  return 1;
}

int menuEvent(int type, int x, int y, int key, grObjDef *object) {
  menuDef *menu = (menuDef *)object;
  switch (type) {
    case grEvButtonDown: return menuPress(x, y, menu);
    case grEvButtonUp: return menuRelease(x, y, menu);
    case grEvMove:
      if (!menu->open) {
        /* The hover look; the next drawing of the title removes it. */
        if (grSelectWindow(menu)) drawUpRoundedBox(menu->x, menu->y, menu->width, menu->height);
        return 1;
      }
      return menuMove(type, x, y, key, menu);
    case grEvDrag: return menu->open ? menuMove(type, x, y, key, menu) : 1;
    default: return 1;
  }
}

void menuClose(menuDef *menu) {
  popupMenuDef *sub = openSubOf(menu);
  if (sub) popupMenuHide(sub);
  menu->openSub = -1;
  menu->open = 0;
  restore(menu);
}

/* ---- Menu bars ---- */

/* Titles left to right from x = spacing, each spacing after the last. */
static void layOut(menuBarDef *bar) {
  int x = bar->spacing;
  for (listDef *node = bar->menus; node; node = node->next) {
    menuDef *menu = (menuDef *)node->element;
    menu->x = x;
    menu->y = bar->y + 3;
    menu->width = menuTitleWidth(menu);
    menu->height = lineHeight + 3;
    x += menu->width + bar->spacing;
  }
}

int menuBarAdd(menuBarDef *bar, menuDef *menu) {
  int n = holderAppend(&bar->menus, bar, menu);
  layOut(bar);
  return n;
}

/* A menu leaving the bar while its list is open is closed first, so that
   the screen under it comes back and the bar keeps no pointer to it. */
static void forgetMenu(menuBarDef *bar, menuDef *menu) {
  if (bar->openMenu == menu) {
    if (menu->open) menuClose(menu);
    bar->openMenu = NULL;
  }
  if (bar->keyMenu == menu) bar->keyMenu = NULL;
}

menuDef *menuBarRemove(menuBarDef *bar, int n) {
  menuDef *menu = (menuDef *)rmNthElem(&bar->menus, n);
  if (menu) forgetMenu(bar, menu);
  layOut(bar);
  return menu;
}

int menuBarNbMenus(menuBarDef *bar) { return nbElem(bar->menus); }

void menuBarRemoveAll(menuBarDef *bar) {
  for (listDef *node = bar->menus; node; node = node->next) forgetMenu(bar, (menuDef *)node->element);
  freeList(&bar->menus);
}

void menuBarDraw(grObjDef *object) {
  menuBarDef *bar = (menuBarDef *)object;
  for (listDef *node = bar->menus; node; node = node->next) menuDraw((grObjDef *)node->element);
}

static menuDef *titleAt(menuBarDef *bar, int px, int py) {
  for (listDef *node = bar->menus; node; node = node->next) {
    menuDef *menu = (menuDef *)node->element;
    if (grInside(menu, px, py)) return menu;
  }
  return NULL;
}

/* Inside the open menu: its list, or any popup of its open submenu chain. */
static int insideOpenMenu(menuDef *menu, int px, int py) {
  if (insideList(menu, px, py)) return 1;
  for (popupMenuDef *p = openSubOf(menu); p && p->shown; p = menuItemSubMenu(p->items, p->nbItems, p->openSub))
    if (grInside(p, px, py)) return 1;
  return 0;
}

static int barWithoutOpenMenu(int type, int px, int py, int key, menuBarDef *bar) {
  int release = type == grEvButtonUp || type == grEvButton2Up;
  if (!grInside(bar, px, py)) {
    if (release) {
      grLeftCapture = NULL;
      bar->openMenu = NULL;
    } else if (type == grEvMove || type == grEvLeave) {
      menuBarDraw(bar);
    }
    return 1;
  }
  if (release) {
    grLeftCapture = NULL;
    bar->openMenu = NULL;
    return 1;
  }
  if (type != grEvButtonDown && type != grEvMove && type != grEvLeave) return 1;
  menuDef *menu = titleAt(bar, px, py);
  if (!menu) {
    menuBarDraw(bar);
    return 1;
  }
  if (type != grEvButtonDown) {
    menuBarDraw(bar);
    return menuEvent(type, px, py, key, menu);
  }
  barFirstRelease = 1;
  barOpenedByPress = 1;
  int result = menuEvent(type, px, py, key, menu);
  /* A menu without items stays closed: the bar then holds no open menu. */
  bar->openMenu = menu->open ? menu : NULL;
  return result;
}

/* Closes the bar's open menu and lets go of the mouse. */
static void dismissOpenMenu(menuBarDef *bar) {
  menuClose(bar->openMenu);
  grLeftCapture = NULL;
  bar->openMenu = NULL;
}

static int barWithOpenMenu(int type, int px, int py, int key, menuBarDef *bar) {
  menuDef *menu = bar->openMenu;
  int release = type == grEvButtonUp || type == grEvButton2Up;
  if (type == grEvKey) {
    if (key == grKeyEscape) dismissOpenMenu(bar);
    return 1;
  }
  if (grInside(bar, px, py)) {
    menuDef *other = titleAt(bar, px, py);
    if (other && other != menu) {
      menuClose(menu);
      menu = other;
      menuEvent(grEvButtonDown, px, py, key, menu);
      barOpenedByPress = 0;
      bar->openMenu = menu->open ? menu : NULL;
      if (!menu->open) {
        if (bar->redraw) menuBarDraw(bar);
        return 1;
      }
    }
    /* A press on the title of a menu that opened as the pointer passed:
       the release that follows leaves it open, as a first click would. */
    if (type == grEvButtonDown && other == menu && !barOpenedByPress) {
      barFirstRelease = 1;
      barOpenedByPress = 1;
    }
  }
  int result = 1;
  if (insideOpenMenu(menu, px, py)) {
    if (release) {
      grLeftCapture = NULL;
      bar->openMenu = NULL;
      barFirstRelease = 1;
    }
    result = menuEvent(type, px, py, key, menu);
    /* Menus choose on the primary release only: a secondary release inside
       dismisses the list rather than leave it open with no bar holding it. */
    if (type == grEvButton2Up && menu->open) menuClose(menu);
  } else if (release) {
    if (barFirstRelease)
      barFirstRelease = 0;
    else
      dismissOpenMenu(bar);
  }
  if (bar->redraw) menuBarDraw(bar);
  return result;
}

int menuBarEvent(int type, int x, int y, int key, grObjDef *object) {
  menuBarDef *bar = (menuBarDef *)object;
  if (!bar->hasFocus) bar->keyMenu = NULL;
  if (type == grEvKey && bar->keyMenu) {
    bar->redraw = 0;
    int result = menuEvent(type, x, y, key, bar->keyMenu);
    if (bar->redraw) menuBarDraw(bar);
    return result;
  }
  if (!bar->openMenu) return barWithoutOpenMenu(type, x, y, key, bar);
  return barWithOpenMenu(type, x, y, key, bar);
}
