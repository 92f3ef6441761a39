/* The tab object: its row of tabs, its pages of children and their events. */
#include "grtab.h"

#include <stddef.h>

#include "grholder.h"
#include "zkbe_main.h"

// Counts below 1 read as 1, so pages[0] is drawn and hit-tested even when nbPages is 0; loops over
// the pages rely on this bound to stay inside the array.
static int pageCount(const tabObjDef *t) {
  if (t->nbPages < 1) return 1;
  return t->nbPages > TAB_MAX_PAGES ? TAB_MAX_PAGES : t->nbPages;
}

static void pageInRange(tabObjDef *t) {
  if (t->page >= pageCount(t)) t->page = pageCount(t) - 1;
  if (t->page < 0) t->page = 0;
}

// Must run before tabWidth is read, as both drawing and event handling do. A title 40 pixels wide
// gives 46; with a 16-pixel image it is 46 + 16 + 3 = 65, and the image alone gives 16 + 6 = 22.
void tabObjWidth(tabObjDef *t) {
  for (int i = 0; i < pageCount(t); i++) {
    tabPageDef *page = &t->pages[i];
    int tw, th;
    stringSize(page->title, &tw, &th);
    page->tabWidth = page->title ? tw + 6 : 0;
    if (page->image) page->tabWidth += page->image->width + 3 + (page->title ? 0 : 3);
  }
}

/* The image and title of a tab whose left edge is a. */
static void drawTabFace(const tabPageDef *page, int a, int y) {
  if (page->image) grPutRaster(page->image, a + 3, y + 6);
  if (!page->title) return;
  setColor(grBlack);
  putString(page->title, page->image ? a + page->image->width + 6 : a + 3, y + lineHeight + 4);
}

void tabObjDraw(grObjDef *object) {
  tabObjDef *t = (tabObjDef *)object;
  if (!grDrawBegin(t)) return;
  tabObjWidth(t);
  int x = t->x, y = t->y, w = t->width, h = t->height;
  setColor(grLightGrey);
  putRectangle(x, y, x + w, y + h);
  pageInRange(t);
  int lh = lineHeight;
  int L = y + lh + 6;
  int s = x;
  // Left edge of the raised current tab: 2 pixels left of its small shape, as the small tabs start
  // at x + 2.
  for (int j = 0; j < t->page; j++) s += t->pages[j].tabWidth + 2;
  int cw = t->pages[t->page].tabWidth;

  setColor(grWhite);
  putLine(x, L, x, y + h);
  putLine(x, L, s, L);
  putLine(s + cw + 2, L, x + w, L);
  setColor(grBlack);
  putLine(x, y + h, x + w, y + h);
  putLine(x + w, y + h, x + w, L);

  int a = x + 2;
  for (int j = 0; j < pageCount(t); j++) {
    const tabPageDef *page = &t->pages[j];
    int tw = page->tabWidth;
    setColor(grMidGrey);
    putRectangle(a + 1, y + 5, a + tw - 1, y + lh + 5);
    putLine(a + 2, y + 4, a + tw - 2, y + 4);
    setColor(grWhite);
    putLine(a, L, a, y + 6);
    putLine(a, y + 6, a + 3, y + 3);
    putLine(a + 3, y + 3, a + tw - 3, y + 3);
    setColor(grBlack);
    putLine(a + tw - 3, y + 3, a + tw, y + 6);
    putLine(a + tw, y + 6, a + tw, y + lh + 5);
    drawTabFace(page, a, y);
    a += tw + 2;
  }

  /* The current tab again, raised and larger. */
  setColor(grLightGrey);
  // Painted after the row because it is 4 pixels wider than the small tab and must cover that one
  // and the neighbours' touching edges.
  putRectangle(s, y, s + cw + 4, L);
  setColor(grWhite);
  putLine(s, L, s, y + 3);
  putLine(s, y + 3, s + 3, y);
  putLine(s + 3, y, s + cw + 1, y);
  setColor(grBlack);
  putLine(s + cw + 1, y, s + cw + 4, y + 3);
  putLine(s + cw + 4, y + 3, s + cw + 4, y + lh + 5);
  drawTabFace(&t->pages[t->page], s, y);

  for (listDef *node = t->pages[t->page].objects; node; node = node->next)
    holderChildDraw((grObjDef *)node->element, x, y + lh + 7);
  grDrawEnd(t);
}

/* Labels, texts, groups, graphics and images on a page get no events. */
static int getsEvents(int type) {
  return type != grText && type != grGroup && type != grPrompt && type != grGraphic && type != grImage;
}

// Takes a point relative to the page area. Edges do not count: a child at x 10 with width 50 is
// hit from 11 to 59. Where children overlap, the first in the list wins.
static grObjDef *childAt(tabObjDef *t, int rx, int ry) {
  for (listDef *node = t->pages[t->page].objects; node; node = node->next) {
    grObjDef *child = (grObjDef *)node->element;
    if (getsEvents(child->type) && child->x < rx && rx < child->x + child->width && child->y < ry &&
        ry < child->y + child->height)
      return child;
  }
  return NULL;
}

/* A release on a tab shows its page; the page's focus and press are
   dropped (the old focus child keeps its flag). */
static void stripRelease(tabObjDef *t, int px, int py) {
  int a = t->x + 2;
  for (int i = 0; i < pageCount(t); i++) {
    int tw = t->pages[i].tabWidth;
    if (a < px && px < a + tw && t->y + 3 < py && py < t->y + lineHeight + 8) {
      t->page = i;
      // Both point to children of the page being left; if kept, those would go on receiving keys
      // and pointer events while hidden.
      t->pressed = NULL;
      t->focus = NULL;
      tabObjDraw(t);
      return;
    }
    a += tw + 2;
  }
}

// Keys go to the focus child; otherwise a pressed child takes the events until a release, even
// outside its box, then come the tab strip and the child under the pointer. Children get window
// coordinates together with the page area's origin.
int tabObjEvent(int type, int x, int y, int key, grObjDef *object) {
  tabObjDef *t = (tabObjDef *)object;
  t->redraw = 0;
  pageInRange(t);
  grSelectWindow(t);
  tabObjWidth(t);
  int P = t->y + lineHeight + 7;
  if (!t->hasFocus) t->focus = NULL;
  if (type == grEvKey && t->focus) {
    holderChildEvent(type, x, y, key, t->focus, t->x, P);
  } else if (t->pressed) {
    grObjDef *child = t->pressed;
    // Cleared before the call; the local copy still delivers the release to the child that got the
    // press.
    if (type == grEvButtonUp || type == grEvButton2Up) t->pressed = NULL;
    holderChildEvent(type, x, y, key, child, t->x, P);
  } else if (t->x < x && x < t->x + t->width && t->y < y && y < P) {
    if (type == grEvButtonUp) stripRelease(t, x, y);
    return 1;
  } else {
    grObjDef *child = childAt(t, x - t->x, y - P);
    if (!child) return 1;
    if (type == grEvButtonDown || type == grEvButton2Down) t->pressed = child;
    if (type == grEvButtonDown && objTakesFocus(child->type) && child != t->focus) {
      holderMoveFocus(&t->focus, child);
      tabObjDraw(t);
    }
    holderChildEvent(type, x, y, key, child, t->x, P);
  }
  if (t->redraw) tabObjDraw(t);
  return 1;
}

// Tests the raw nbPages, so TAB_MAX_PAGES is needed too: with nbPages 40, page 35 passes the first
// bound only.
static int validPage(const tabObjDef *t, int page) {
  return t && page >= 0 && page < t->nbPages && page < TAB_MAX_PAGES;
}

int tabObjAdd(tabObjDef *t, int page, grObjDef *object) {
  if (!validPage(t, page)) return -1;
  return holderAppend(&t->pages[page].objects, t, object);
}

grObjDef *tabObjRemove(tabObjDef *t, int page, int n) {
  if (!validPage(t, page)) return NULL;
  grObjDef *child = (grObjDef *)rmNthElem(&t->pages[page].objects, n);
  // focus and pressed must not outlive the child's place on the page, since the caller may free
  // it.
  if (child) holderForget(&t->focus, &t->pressed, child);
  return child;
}

void tabObjRemoveAll(tabObjDef *t, int page) {
  if (!validPage(t, page)) return;
  // Must come before freeList, since it walks the list being freed.
  for (listDef *node = t->pages[page].objects; node; node = node->next)
    holderForget(&t->focus, &t->pressed, (grObjDef *)node->element);
  freeList(&t->pages[page].objects);
}
