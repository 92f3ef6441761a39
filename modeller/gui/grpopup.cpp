/* Popup menus and the item painter that menus and popups share. */
#include "grmenu.h"

#include <stddef.h>

#include "gricons.h"
#include "zkbe_main.h"

/* The popups' first-release flag, one for the whole toolkit: the first
   release that chooses nothing after a choice leaves the next popup shown
   (the release of the press that opened it). */
static int popupFirstRelease = 1;

int menuItemCount(int nbItems) {
  if (nbItems < 0) return 0;
  return nbItems > MENU_MAX_ITEMS ? MENU_MAX_ITEMS : nbItems;
}

popupMenuDef *menuItemSubMenu(const menuItemDef *items, int nbItems, int i) {
  return i >= 0 && i < menuItemCount(nbItems) ? items[i].subMenu : NULL;
}

static int hasText(const menuItemDef *item) { return item->text && item->text[0]; }

static int longestText(const menuItemDef *items, int count) {
  int longest = 0;
  for (int i = 0; i < count; i++) {
    int width, height;
    stringSize(items[i].text, &width, &height);
    if (width > longest) longest = width;
  }
  return longest;
}

void menuDrawElems(int count, const menuItemDef *items, int current, int x, int w, int y, int h) {
  (void)h; /* rows are lineHeight high whatever the frame's height */
  int lh = lineHeight;
  count = menuItemCount(count);
  for (int i = 0; i < count; i++) {
    const menuItemDef *item = &items[i];
    int row = (i + 1) * lh + y;
    if (hasText(item)) {
      if (item->kind == MENU_ITEM_DISABLED) {
        setColor(grWhite);
        putString(item->text, x + 17, row + 4);
        setColor(grMidGrey);
        putString(item->text, x + 16, row + 3);
      } else {
        setColor(grBlack);
        putString(item->text, x + 16, row + 3);
      }
    } else {
      int sy = row - lh / 2 + 4;
      setColor(grWhite);
      putLine(x + 6, sy, x + w - 6, sy);
      setColor(grBlack);
      putLine(x + 6, sy - 1, x + w - 6, sy - 1);
    }
    if (item->kind == MENU_ITEM_CHECKED)
      grPutRaster(&rstChecked, x + 4, row - lh / 2);
    else if (item->kind == MENU_ITEM_MARKED)
      grPutRaster(&rstMarked, x + 4, row - lh / 2);
    if (item->subMenu) grPutRaster(&rstRightArrow, x + w - 11, row - lh / 2);
  }
  if (current >= 0 && current < count) drawUpRoundedBox(x + 3, current * lh + y + 3, w - 6, lh + 1);
}

/* ---- Popups ---- */

static popupMenuDef *openSubOf(popupMenuDef *popup) {
  return menuItemSubMenu(popup->items, popup->nbItems, popup->openSub);
}

/* The item at the pointer's row, within the list. */
static int rowAt(int py, int top, int count) {
  int i = (py - top) / lineHeight;
  if (i < 0) return 0;
  return i >= count ? count - 1 : i;
}

popupMenuDef *popupMenuShow(int x, int y, popupMenuDef *popup) {
  if (!popup || !grSelectWindow(popup)) return NULL;
  /* Shown again while shown: put the screen back first, so that the saved
     image is of the screen and not of the popup itself. */
  if (popup->shown) popupMenuHide(popup);
  int count = menuItemCount(popup->nbItems);
  int w = longestText(popup->items, count) + 22;
  if (x + w >= getMaxX()) x = getMaxX() - w - 1;
  int h = count * lineHeight + 6;
  if (y + h >= getMaxY()) {
    y = getMaxY() - h - 1;
    if (y < 0) y = 0;
  }
  popup->x = x;
  popup->y = y;
  popup->width = w;
  popup->height = h;
  popup->shown = 1;
  popup->openSub = -1;
  popup->savedImage = getImage(x, y, x + w, y + h);
  popupMenuDraw(popup);
  return popup;
}

/* A shown submenu is drawn over its popup, so that a full redraw of the
   window shows the whole open chain. */
void popupMenuDraw(popupMenuDef *popup) {
  if (!popup || !popup->shown || !grSelectWindow(popup)) return;
  int x = popup->x, y = popup->y, w = popup->width, h = popup->height;
  setColor(grLightGrey);
  putRectangle(x, y, x + w, y + h);
  drawUpBox(x, y, w, h);
  setClipRectangle(x, y, x + w, y + h);
  menuDrawElems(popup->nbItems, popup->items, popup->current, x, w, y, h);
  setClipRectangle(0, 0, 0, 0);
  popupMenuDraw(openSubOf(popup));
}

void popupMenuHide(popupMenuDef *popup) {
  if (!popup) return;
  popupMenuDef *sub = openSubOf(popup);
  if (sub && sub->shown) popupMenuHide(sub);
  if (popup->savedImage && grSelectWindow(popup)) {
    putImage(popup->savedImage, popup->x, popup->y);
    freeImage(popup->savedImage);
  }
  popup->savedImage = 0;
  popup->openSub = -1;
  popup->shown = 0;
}

void popupMenuHideEx(popupMenuDef *popup, int x, int y, int *index, popupMenuDef **popupOut) {
  *index = -1;
  *popupOut = NULL;
  if (!popup) return;
  popupMenuDef *sub = openSubOf(popup);
  if (sub && sub->shown) {
    popupMenuHideEx(sub, x, y, index, popupOut);
  } else if (popup->shown && grInside(popup, x, y)) {
    *index = popup->current;
    *popupOut = popup;
  }
  popupMenuHide(popup);
}

int popupMenuShown(popupMenuDef *popup) { return popup && popup->shown; }

int popupMenuChainHolds(popupMenuDef *popup, int x, int y) {
  for (; popup && popup->shown; popup = openSubOf(popup))
    if (grInside(popup, x, y)) return 1;
  return 0;
}

/* Whether item i of the popup can be chosen. */
static int choosable(const popupMenuDef *popup, int i) {
  return popup && i >= 0 && i < menuItemCount(popup->nbItems) && popup->items[i].kind != MENU_ITEM_DISABLED;
}

static int popupRelease(int x, int y, popupMenuDef *popup) {
  popupMenuDef *sub = openSubOf(popup);
  if (!sub) {
    int current = popup->current;
    if (grInside(popup, x, y) && choosable(popup, current) && popup->items[current].callback) {
      popupMenuHide(popup);
      popupFirstRelease = 1;
      return popup->items[current].callback(popup);
    }
    if (popupFirstRelease)
      popupFirstRelease = 0;
    else
      popupMenuHide(popup);
    return 1;
  }
  int index;
  popupMenuDef *chosen;
  popupMenuHideEx(sub, x, y, &index, &chosen);
  popupMenuHide(popup);
  popupFirstRelease = 1;
  if (index >= 0 && choosable(chosen, index)) {
    chosen->current = index;
    if (chosen->items[index].callback) return chosen->items[index].callback(chosen);
  }
  return 1;
}

static int popupMove(int type, int x, int y, int key, popupMenuDef *popup) {
  int count = menuItemCount(popup->nbItems);
  if (count == 0) return 1;
  int lh = lineHeight;
  int i = rowAt(y, popup->y, count);
  popupMenuDef *sub = openSubOf(popup);
  if (sub) {
    if (!grInside(popup, x, y) || i == popup->openSub || popupMenuChainHolds(sub, x, y))
      return popupMenuEvent(type, x, y, key, sub);
    popupMenuHide(sub);
    popup->openSub = -1;
  }
  const menuItemDef *item = &popup->items[i];
  int right = popup->x + popup->width - 6;
  int rowTop = popup->y + i * lh + 3;
  if (item->subMenu && popup->x < x && x < right && rowTop < y && y < rowTop + lh) {
    popup->openSub = i;
    item->subMenu->owner = popup->owner;
    popupMenuShow(popup->x + popup->width + 1, i * lh + popup->y, item->subMenu);
  }
  if (i != popup->current && hasText(item)) {
    popup->current = i;
    popupMenuDraw(popup);
  }
  return 1;
}

int popupMenuEvent(int type, int x, int y, int key, popupMenuDef *popup) {
  if (!popup || !popup->shown) return 1;
  switch (type) {
    case grEvButtonUp:
    case grEvButton2Up: return popupRelease(x, y, popup);
    case grEvDrag:
    case grEvMove: return popupMove(type, x, y, key, popup);
    case grEvKey:
      /* Escape takes the popup away unchosen; the release of the press that
         opens the next one leaves that one shown. */
      if (key == grKeyEscape) {
        popupMenuHide(popup);
        popupFirstRelease = 1;
      }
      return 1;
    default: return 1;
  }
}
