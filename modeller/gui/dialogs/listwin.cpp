/* The layout and the modal run shared by the two list windows. */
#include "listwin.h"

#include "zkbe_main.h"
#include "zkmem.h"

/* The label's width plus 20, at most 70. */
static int buttonWidth(const char *label) {
  int w, h;
  stringSize(label, &w, &h);
  return w + 20 < 70 ? w + 20 : 70;
}

// Reads the window height, so listWinBuild must set that before placing a button.
static void placeButton(listWinDef *w, buttonDef *b, int x, const char *label, grCallbackFn callback) {
  *b = buttonDef();
  b->type = grButton;
  b->owner = &w->window;
  b->x = x;
  b->y = w->height - 30;
  b->width = buttonWidth(label);
  b->height = 20;
  b->resize = GR_RESIZE_X | GR_RESIZE_Y;
  b->text = label;
  b->callback = callback;
}

// Takes a long long so that a large sum is clamped before it is narrowed to int.
static int bounded(long long v, int low, int high) { return v < low ? low : v > high ? high : (int)v; }

void listWinBuild(listWinDef *w, listDef *names, const char *firstLabel, grCallbackFn firstFn, const char *secondLabel,
                  grCallbackFn secondFn, int maxSelected, grCallbackFn listFn) {
  int n = nbElem(names);
  w->nbItems = n;
  // With a line height of 14, ten names and a button give 210, while one name gives 84, raised to
  // 100.
  w->height = bounded((long long)lineHeight * n + (firstLabel || secondLabel ? 70 : 40), 100, 600);

  /* The buttons, and the width they need. */
  long long room = 20;
  // room is both the next button's x and the width needed so far: two 70-wide buttons stand at 20
  // and 100 and need 190.
  if (firstLabel) {
    placeButton(w, &w->first, (int)room, firstLabel, firstFn);
    room += w->first.width + 10;
  }
  if (secondLabel) {
    placeButton(w, &w->second, (int)room, secondLabel, secondFn);
    room += w->second.width + 20;
  }

  w->items = (const char **)gMallocArray((n + 1), sizeof(char *));
  int i = 0;
  for (listDef *node = names; node; node = node->next, i++) {
    // Only the pointer is stored, so the names must outlive the window.
    w->items[i] = node->element ? (const char *)node->element : "";
    int tw, th;
    stringSize(w->items[i], &tw, &th);
    // The 60 covers the list's 10-pixel margins and 40 more: a text 300 wide asks for 360.
    if (tw + 60LL > room) room = tw + 60LL;
  }
  w->items[n] = NULL;
  w->width = bounded(room, 100, 400);

  selectDef *l = &w->list;
  *l = selectDef();
  l->type = grSelect;
  l->owner = &w->window;
  l->x = 10;
  l->y = 10;
  l->width = w->width - 20;
  // Ends the list 10 pixels above the buttons, which start at height - 30.
  l->height = w->height - 50;
  l->resize = GR_RESIZE_WIDTH | GR_RESIZE_HEIGHT;
  l->items = w->items;
  // An empty list can pass 0 here, yet selected[0] is written below and needs its slot.
  if (maxSelected < 1) maxSelected = 1;
  l->maxSelected = (unsigned)maxSelected;
  l->minSelected = 1;
  l->nbSelected = 1;
  l->selected = (int *)gMallocArray(maxSelected, sizeof(int));
  // Set even when there are no names, so readers of the selection must check it against nbItems.
  l->selected[0] = 0;
  l->callback = listFn;

  grWindowDef *win = &w->window;
  if (firstLabel) addObject(win, &w->first);
  if (secondLabel) addObject(win, &w->second);
  addObject(win, l);
}

void listWinRun(listWinDef *w, const char *title, int fixedSize, void (*done)(listWinDef *w)) {
  grWindowDef *win = &w->window;
  win->fixedSize = fixedSize != 0;
  win->keyFn = NULL;
  win->resizeFn = NULL;
  win->closeFn = NULL;
  // If the window cannot be added, the loop is skipped but done and the freeing below still run.
  if (addWindow(win, CENTERED, CENTERED, title, w->width, w->height)) {
    setFocus(win, &w->list);
    mainBlockLoop();
  }
  cleanWindow(win);
  if (done) done(w);
  selectDef *l = &w->list;
  gFree(l->selected);
  // The record outlives the run, so its pointers are cleared along with the memory they named; the
  // name texts stay the caller's.
  l->selected = NULL;
  l->nbSelected = 0;
  l->items = NULL;
  gFree(w->items);
  w->items = NULL;
}
