/* The select list: its scrolled rows, single and multiple selection, keys and release. */
#include "grlist.h"

#include <stdlib.h>
#include <string.h>

#include "grscroll.h"
#include "zkbe_main.h"
#include "zkmem.h"

/* Turns a list declared with SELECT_INITIAL into a single-selection list
   owning a one-entry array. */
static void selectSetup(selectDef *l) {
  if (l->maxSelected || l->minSelected || l->nbSelected) return;
  int initial = (int)(intptr_t)l->selected;
  l->selected = (int *)gMalloc(sizeof(int));
  l->selected[0] = initial;
  l->maxSelected = l->minSelected = 1;
  l->nbSelected = 1;
}

static int itemCount(const selectDef *l) {
  int n = 0;
  if (l->items)
    while (l->items[n]) n++;
  return n;
}

static int visibleRows(const selectDef *l) { return (l->height - 6) / lineHeight; }

static int clampScroll(int scroll) { return scroll < 0 ? 0 : scroll > 1000 ? 1000 : scroll; }

/* The first item shown. */
static int firstVisible(const selectDef *l, int n) {
  int hidden = n - visibleRows(l);
  return hidden > 0 ? hidden * clampScroll(l->scroll) / 1000 : 0;
}

/* Scrolls so that item s comes first (as far as the list allows). */
static void scrollTo(selectDef *l, int s, int n) {
  int hidden = n - visibleRows(l);
  l->scroll = hidden > 0 ? clampScroll(s * 1000 / hidden) : 0;
}

static scrollDef makeScrollbar(selectDef *l) {
  scrollDef bar = {};
  bar.type = grVScroll;
  bar.owner = l->owner;
  bar.x = l->x + l->width - 18;
  bar.y = l->y + 3;
  bar.width = 15;
  bar.height = l->height - 6;
  bar.value = l->scroll;
  bar.callback = emptyCallback;
  return bar;
}

void selectDraw(grObjDef *object) {
  selectDef *l = (selectDef *)object;
  selectSetup(l);
  if (!grDrawBegin(l)) return;
  int x = l->x, y = l->y, w = l->width, h = l->height;
  setColor(grLightGrey);
  putRectangle(x, y, x + w, y + h);
  drawDownBox(x, y, w, h);
  l->scroll = clampScroll(l->scroll);
  scrollDef bar = makeScrollbar(l);
  vScrollDraw(&bar);
  setColor(grLightGrey);
  putRectangle(x + 3, y + 3, x + w - 24, y + h - 6);
  if (l->items) {
    int n = itemCount(l), first = firstVisible(l, n), last = first + visibleRows(l);
    setClipRectangle(x + 3, y + 3, x + w - 24, y + h - 6);
    setColor(grBlack);
    for (int i = first; i < n && i <= last; i++)
      putString(l->items[i], x + 6, y + lineHeight + 3 + (i - first) * lineHeight);
    for (int k = 0; k < l->nbSelected; k++) {
      if (l->selected[k] >= n) l->selected[k] = n - 1;
      int s = l->selected[k];
      if (s < 0) continue;
      int ry = y + (s - first) * lineHeight + 4;
      setColor(grMidGrey);
      putRectangle(x + 4, ry + 1, x + w - 26, ry + lineHeight - 2);
      setColor(grBlack);
      putString(l->items[s], x + 6, ry + lineHeight - 1);
      drawDownBox(x + 3, ry, w - 27, lineHeight);
    }
    setClipRectangle(0, 0, 0, 0);
  }
  grDrawEnd(l);
}

/* Makes the item the only one selected. */
static void selectOnly(selectDef *l, int item) {
  if (!l->selected) l->selected = (int *)gMalloc(sizeof(int));
  l->selected[0] = item;
  l->nbSelected = 1;
}

/* The position of the item in the selected array, or -1. */
static int selectedPos(const selectDef *l, int item) {
  for (int k = 0; k < l->nbSelected; k++)
    if (l->selected[k] == item) return k;
  return -1;
}

static int callback(selectDef *l) { return l->callback ? l->callback(l) : 1; }

/* The up and down keys of a single-selection list (step -1 or 1). */
static int moveSelection(selectDef *l, int step, int n) {
  if (l->maxSelected != 1) return 1;
  if (l->nbSelected == 1) {
    int s = l->selected[0];
    /* At either end there is nowhere to go: nothing changes, nothing is
       called. */
    if ((step < 0 && s <= 0) || (step > 0 && s >= n - 1)) return 1;
    s += step;
    l->selected[0] = s;
    int first = firstVisible(l, n);
    if ((step < 0 && s < first) || (step > 0 && s >= first + visibleRows(l))) scrollTo(l, s, n);
  } else {
    selectOnly(l, 0);
  }
  selectDraw(l);
  return callback(l);
}

static int selectKey(selectDef *l, int key, int n) {
  switch (key) {
    case 13: return callback(l);
    case grKeyUp: return moveSelection(l, -1, n);
    case grKeyDown: return moveSelection(l, 1, n);
    case grKeyPageUp: l->scroll = clampScroll(l->scroll - 100); break;
    case grKeyPageDown: l->scroll = clampScroll(l->scroll + 100); break;
    case grKeyHome: l->scroll = 0; break;
    case grKeyEnd: l->scroll = 1000; break;
    default: return 1;
  }
  selectDraw(l);
  return 1;
}

/* A release on item r: single selection makes it the one selected; multiple
   selection adds or removes it within maxSelected and minSelected. */
static int selectRelease(selectDef *l, int r) {
  int pos = selectedPos(l, r);
  if (l->maxSelected == 1) {
    if (pos < 0) selectOnly(l, r);
  } else if (pos < 0) {
    if ((unsigned)l->nbSelected >= l->maxSelected) return 1;
    int *grown = (int *)gMallocArray((l->nbSelected + 1), sizeof(int));
    if (l->nbSelected) memcpy(grown, l->selected, l->nbSelected * sizeof(int));
    grown[l->nbSelected++] = r;
    gFree(l->selected);
    l->selected = grown;
  } else {
    if ((unsigned)l->nbSelected <= l->minSelected) return 1;
    memmove(l->selected + pos, l->selected + pos + 1, (l->nbSelected - pos - 1) * sizeof(int));
    l->nbSelected--;
  }
  selectDraw(l);
  return callback(l);
}

int selectEvent(int type, int x, int y, int key, grObjDef *object) {
  selectDef *l = (selectDef *)object;
  selectSetup(l);
  scrollDef bar = makeScrollbar(l);
  if (type == grEvButtonDown && grInside(&bar, x, y)) l->scrollGrab = 1;
  if (l->scrollGrab) {
    vScrollEvent(type, x, y, key, &bar);
    if (type == grEvButtonUp) l->scrollGrab = 0;
    if (bar.value != l->scroll) {
      l->scroll = bar.value;
      selectDraw(l);
    }
    return 1;
  }
  int n = itemCount(l);
  if (n == 0) return 1;
  if (type == grEvKey) return selectKey(l, key, n);
  /* A release away from the list (the press was on it) chooses nothing. */
  if (type != grEvButtonUp || !grInside(l, x, y)) return 1;
  int r = (y - l->y - 3) / lineHeight + firstVisible(l, n);
  if (r < 0 || r >= n) return 1;
  return selectRelease(l, r);
}

int selectCmp(const void *a, const void *b) {
  const unsigned char *s = *(const unsigned char *const *)a;
  const unsigned char *t = *(const unsigned char *const *)b;
  for (;; s++, t++) {
    int c = *s >= 'a' && *s <= 'z' ? *s - 'a' + 'A' : *s;
    int d = *t >= 'a' && *t <= 'z' ? *t - 'a' + 'A' : *t;
    if (c != d) return c < d ? -1 : 1;
    if (!c) return 0;
  }
}

void selectSort(selectDef *l) {
  int n = itemCount(l);
  if (n > 1) qsort(l->items, (size_t)n, sizeof(char *), selectCmp);
  /* A list still in its declared form keeps the initial item in the word. */
  if (!l->maxSelected && !l->minSelected && !l->nbSelected)
    l->selected = SELECT_INITIAL(0);
  else if (l->nbSelected > 0)
    l->selected[0] = 0;
  l->scroll = 0;
}
