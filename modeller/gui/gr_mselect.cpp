/* The multiple-selection window of mselectWinOpen: built at every call, taken down at its end. */
#include "gr_mselect.h"

#include <stdint.h>

#include "grbutton.h"
#include "grlist.h"
#include "zkbe_main.h"
#include "zkmem.h"

// Shows a modal window with a list of strings and up to two buttons, and hands back the selected
// positions as a list. One static record holds the window, its widgets and the outcome, so only
// one such window can run at a time. The button callback notes which button was pressed and closes
// the window; the opening function, blocked in the modal loop until then, reads the selection
// afterwards. Closing the window any other way leaves the result empty.
static struct {
  grWindowDef window;
  selectDef list;
  buttonDef first, second;
  int chosen; /* 1 when the first button closed the window */
  int busy;
} gr_mselect;

static int buttonPressed(grObjDef *button) {
  gr_mselect.chosen = button == &gr_mselect.first;
  rmWindow(gr_mselect.window.id);
  return 0;
}

/* The label's width plus 20, at most 70. */
static int buttonWidth(const char *label) {
  int w, h;
  stringSize(label, &w, &h);
  return w + 20 < 70 ? w + 20 : 70;
}

static void placeButton(buttonDef *b, int x, int y, const char *label) {
  *b = buttonDef();
  b->type = grButton;
  b->owner = &gr_mselect.window;
  b->x = x;
  b->y = y;
  b->width = buttonWidth(label);
  b->height = 20;
  b->resize = GR_RESIZE_X | GR_RESIZE_Y;
  b->text = label;
  b->callback = buttonPressed;
}

// Takes a long long so that a large sum is clamped before it is narrowed to int.
static int bounded(long long v, int low, int high) {
  return v < low ? low : v > high ? high : (int)v;
}

void mselectWinOpen(const char *title, const char *firstLabel, const char *secondLabel,
                    listDef *strings, listDef **result) {
  *result = NULL;
  // A nested call would overwrite the record in use, so it returns at once with a null result.
  if (gr_mselect.busy) return;
  gr_mselect.busy = 1;
  int n = nbElem(strings);
  int height = bounded((long long)lineHeight * n + (firstLabel || secondLabel ? 70 : 40), 100, 600);

  /* The buttons, and the width they need. */
  int x = 20, room = 20;
  if (firstLabel) {
    placeButton(&gr_mselect.first, x, height - 30, firstLabel);
    x += gr_mselect.first.width + 10;
    room += gr_mselect.first.width + 10;
  }
  if (secondLabel) {
    placeButton(&gr_mselect.second, x, height - 30, secondLabel);
    // Two buttons 70 wide give 20 + 80 + 90 = 190: the second starts at x = 100 and ends at 170,
    // leaving a margin of 20.
    room += gr_mselect.second.width + 20;
  }

  const char **items = (const char **)gMalloc((n + 1) * (int)sizeof(char *));
  long long width = room;
  int i = 0;
  for (listDef *node = strings; node; node = node->next, i++) {
    items[i] = node->element ? (const char *)node->element : "";
    int w, h;
    stringSize(items[i], &w, &h);
    if (w + 60LL > width) width = w + 60LL;
  }
  items[n] = NULL;
  width = bounded(width, 100, 400);

  /* Every string can be selected at once, one at least; the first starts
     selected. The array has room for every position (one at least). */
  selectDef *l = &gr_mselect.list;
  *l = selectDef();
  l->type = grSelect;
  l->owner = &gr_mselect.window;
  l->x = 10;
  l->y = 10;
  l->width = (int)width - 20;
  l->height = height - 50;
  l->resize = GR_RESIZE_WIDTH | GR_RESIZE_HEIGHT;
  l->items = items;
  l->maxSelected = (unsigned)n;
  l->minSelected = 1;
  l->nbSelected = 1;
  l->selected = (int *)gMalloc((n > 1 ? n : 1) * (int)sizeof(int));
  l->selected[0] = 0;
  l->callback = emptyCallback;

  grWindowDef *win = &gr_mselect.window;
  // addObject copies each head for its design geometry, so positions and sizes must be final here.
  if (firstLabel) addObject(win, &gr_mselect.first);
  if (secondLabel) addObject(win, &gr_mselect.second);
  addObject(win, l);
  win->fixedSize = 1;
  win->keyFn = NULL;
  win->resizeFn = NULL;
  win->closeFn = NULL;
  gr_mselect.chosen = 0;
  if (addWindow(win, CENTERED, CENTERED, title, (int)width, height)) {
    setFocus(win, l);
    mainBlockLoop();
  }
  // This drops the window's object nodes and saved heads, not the list record, whose selection is
  // still read below.
  cleanWindow(win);

  // Positions travel as pointer values, so position 0 is a null element. With no strings, the
  // range check drops the preset 0.
  if (gr_mselect.chosen)
    for (int k = 0; k < l->nbSelected; k++)
      if (l->selected[k] >= 0 && l->selected[k] < n)
        addElem(result, (void *)(intptr_t)l->selected[k]);
  gFree(l->selected);
  l->selected = NULL;
  l->nbSelected = 0;
  l->items = NULL;
  gFree(items);
  gr_mselect.busy = 0;
}
