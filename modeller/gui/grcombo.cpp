/* The combo box: its closed face, its list opened below or above, and its tracking. */
#include "grcombo.h"

#include "gricons.h"
#include "zkbe_main.h"

/* The item that was current when a list opened (one for all combo boxes:
   only one list is open at a time). */
static int openItem = 0;

static int itemCount(const comboDef *c) {
  int n = 0;
  if (c->items)
    while (c->items[n]) n++;
  return n;
}

/* The text of item i, or null when there is no such item. */
static const char *itemText(const comboDef *c, int i) { return i >= 0 && i < itemCount(c) ? c->items[i] : NULL; }

void comboListPos(comboDef *c, int *listY, int *listHeight, int *count) {
  int n = itemCount(c);
  int lh = n * lineHeight + 6;
  int ly = c->listY + c->height;
  if (ly + lh >= getMaxY()) ly = c->listY - lh > 0 ? c->listY - lh : 0;
  *listY = ly;
  *listHeight = lh;
  *count = n;
}

void comboDrawStd(comboDef *c) {
  if (!grDrawBegin(c)) return;
  int x = c->x, y = c->y, w = c->width, h = c->height;
  drawDownBox(x, y, w, h);
  setColor(c->disabled == 1 ? grLightGrey : grWhite);
  putRectangle(x + 3, y + 3, x + w - 20, y + h - 3);
  setClipRectangle(x + 3, y + 3, x + w - 20, y + h - 3);
  const char *text = itemText(c, c->current);
  if (text) {
    int tw, th;
    stringSize(text, &tw, &th);
    setColor(c->disabled == 1 ? grMidGrey : grBlack);
    putString(text, (w - tw - 20) / 2 + x, (h + th) / 2 + y);
  }
  setClipRectangle(0, 0, 0, 0);
  if (c->disabled != 1) {
    drawUpBox(x + w - 17, y + 3, 14, h - 6);
    grPutRaster(&i_menu, x + w - 14, y + (h - 5 - 7) / 2 + 4);
  }
  grDrawEnd(c);
}

/* The top of item i's row in the open list. */
static int rowTop(int ly, int i) { return i * lineHeight + ly + 3; }

void comboDrawList(comboDef *c) {
  setDrawWindow(c->owner->id);
  int ly, lh, n, w = c->width;
  comboListPos(c, &ly, &lh, &n);
  setColor(grLightGrey);
  putRectangle(c->listX, ly, c->listX + w, ly + lh);
  drawUpBox(c->listX, ly, w, lh);
  setClipRectangle(c->listX, ly, c->listX + w, ly + lh);
  setColor(grBlack);
  for (int i = 0; i < n; i++) putString(c->items[i], c->listX + 3, rowTop(ly, i + 1));
  drawDownBox(c->listX + 1, rowTop(ly, c->current), w - 2, lineHeight + 1);
  setClipRectangle(0, 0, 0, 0);
}

void comboDraw(grObjDef *object) {
  comboDef *c = (comboDef *)object;
  if (c->state != comboClosed)
    comboDrawList(c);
  else
    comboDrawStd(c);
}

/* Puts the screen back under the list and draws the closed combo where it
   was when the list opened (a combo in a container holds a relative
   position between events). */
static void comboClose(comboDef *c) {
  int ly, lh, n;
  comboListPos(c, &ly, &lh, &n);
  putImage(c->savedImage, c->listX, ly);
  freeImage(c->savedImage);
  c->savedImage = 0;
  int x = c->x, y = c->y;
  c->x = c->listX;
  c->y = c->listY;
  comboDrawStd(c);
  c->x = x;
  c->y = y;
}

/* The item under the pointer when it is inside the list, its bounds
   included; -1 outside. */
static int itemAt(comboDef *c, int px, int py) {
  int ly, lh, n;
  comboListPos(c, &ly, &lh, &n);
  if (px < c->listX || px > c->listX + c->width || py < ly || py > ly + lh) return -1;
  int i = (py - ly) / lineHeight;
  return i < 0 ? 0 : i > n - 1 ? n - 1 : i;
}

static int onButton(const comboDef *c, int x0, int y0, int px, int py) {
  return x0 + c->width - 17 < px && px < x0 + c->width - 3 && y0 + 3 < py && py < y0 + c->height - 3;
}

static int callback(comboDef *c) { return c->callback ? c->callback(c) : 1; }

static void comboOpenList(comboDef *c) {
  int ly, lh, n;
  openItem = c->current;
  c->state = comboPressed;
  c->listX = c->x;
  c->listY = c->y;
  comboListPos(c, &ly, &lh, &n);
  c->savedImage = getImage(c->listX, ly, c->listX + c->width, ly + lh);
  comboDrawList(c);
  grLeftCapture = c;
}

/* Follows the pointer over the open list: the item under it is framed, or
   the item of the opening when it is outside. */
static void comboTrack(comboDef *c, int px, int py) {
  int target = itemAt(c, px, py);
  if (target < 0) target = openItem;
  if (target == c->current) return;
  int ly, lh, n;
  comboListPos(c, &ly, &lh, &n);
  const char *text = itemText(c, c->current);
  if (text) {
    setColor(grLightGrey);
    putRectangle(c->listX + 1, rowTop(ly, c->current), c->listX + c->width - 2, rowTop(ly, c->current + 1) + 1);
    setColor(grBlack);
    putString(text, c->listX + 3, rowTop(ly, c->current + 1));
  }
  c->current = target;
  drawDownBox(c->listX + 1, rowTop(ly, c->current), c->width - 2, lineHeight + 1);
}

int comboEvent(int type, int x, int y, int, grObjDef *object) {
  comboDef *c = (comboDef *)object;
  setDrawWindow(c->owner->id);
  switch (type) {
    case grEvButtonDown:
      if (c->state == comboOpen) {
        /* Inside the list the item under the pointer is taken even when it
           is the opening one again; outside, the opening item comes back. */
        int i = itemAt(c, x, y);
        int changed = i >= 0 && i != openItem;
        c->current = i >= 0 ? i : openItem;
        c->state = comboClosed;
        comboClose(c);
        return changed ? callback(c) : 1;
      }
      if (c->state == comboClosed && !c->disabled && c->items && onButton(c, c->x, c->y, x, y)) comboOpenList(c);
      return 1;
    case grEvButtonUp:
      if (c->state == comboClosed) {
        grLeftCapture = NULL;
      } else if (c->state == comboPressed) {
        if (onButton(c, c->listX, c->listY, x, y)) {
          c->state = comboOpen;
        } else {
          grLeftCapture = NULL;
          c->state = comboClosed;
          comboClose(c);
          return callback(c);
        }
      }
      return 1;
    case grEvDrag:
    case grEvMove:
      if (c->state != comboClosed) comboTrack(c, x, y);
      return 1;
    default: return 1;
  }
}
