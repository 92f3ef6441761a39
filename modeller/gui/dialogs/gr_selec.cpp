/* The choice list window: a list of names chosen twice or with its buttons. */
#include "gr_selec.h"

#include "grbutton.h"
#include "grlist.h"
#include "zkbe_main.h"
#include "zkmem.h"

static struct {
  grWindowDef window;
  buttonDef ok, cancel;
  selectDef list;
  int width, height;
  int lastIndex; /* the index seen at the previous list callback */
  int nbNames;
  int result;
  int busy;
} gr_selec;

/* The chosen index, or -1 when there is nothing to choose. */
static int listChoice(void) {
  const selectDef *l = &gr_selec.list;
  int s = l->nbSelected > 0 ? l->selected[0] : -1;
  return s >= 0 && s < gr_selec.nbNames ? s : -1;
}

static int okPressed(grObjDef *) {
  gr_selec.result = listChoice();
  rmWindow(gr_selec.window.id);
  return 0;
}

static int cancelPressed(grObjDef *) {
  gr_selec.result = -1;
  rmWindow(gr_selec.window.id);
  return 0;
}

static int listChosen(grObjDef *) {
  int s = listChoice();
  if (s >= 0 && s == gr_selec.lastIndex) {
    gr_selec.result = s;
    rmWindow(gr_selec.window.id);
    return 0;
  }
  gr_selec.lastIndex = s;
  return 1;
}

static int buttonWidth(const char *label) {
  int w, h;
  stringSize(label, &w, &h);
  return w + 20 < 70 ? w + 20 : 70;
}

static void fillButton(buttonDef *b, int x, int width, const char *label, grCallbackFn callback) {
  *b = buttonDef();
  b->type = grButton;
  b->owner = &gr_selec.window;
  b->x = x;
  b->y = gr_selec.height - 30;
  b->width = width;
  b->height = 20;
  b->resize = GR_RESIZE_X | GR_RESIZE_Y;
  b->text = label;
  b->callback = callback;
}

static int clamp(long long v, int low, int high) {
  return v < low ? low : v > high ? high : (int)v;
}

int selectWinOpen(const char *title, const char *okLabel, const char *cancelLabel, listDef *names) {
  if (gr_selec.busy) return -1;
  gr_selec.busy = 1;
  int n = nbElem(names);
  gr_selec.nbNames = n;
  long long h = (long long)n * lineHeight + (okLabel || cancelLabel ? 70 : 40);
  gr_selec.height = clamp(h, 100, 600);

  int x = 20;
  if (okLabel) {
    int w = buttonWidth(okLabel);
    fillButton(&gr_selec.ok, x, w, okLabel, okPressed);
    x += w + 10;
  }
  if (cancelLabel) {
    int w = buttonWidth(cancelLabel);
    fillButton(&gr_selec.cancel, x, w, cancelLabel, cancelPressed);
    x += w + 20;
  }
  const char **items = (const char **)gMalloc((n + 1) * (int)sizeof(char *));
  int widest = 0, i = 0;
  for (listDef *node = names; node; node = node->next, i++) {
    items[i] = node->element ? (const char *)node->element : "";
    int w, th;
    stringSize(items[i], &w, &th);
    if (w > widest) widest = w;
  }
  items[n] = NULL;
  long long w = (long long)widest + 60;
  if (w < x) w = x;
  gr_selec.width = clamp(w, 100, 400);

  selectDef *l = &gr_selec.list;
  *l = selectDef();
  l->type = grSelect;
  l->owner = &gr_selec.window;
  l->x = 10;
  l->y = 10;
  l->width = gr_selec.width - 20;
  l->height = gr_selec.height - 50;
  l->resize = GR_RESIZE_WIDTH | GR_RESIZE_HEIGHT;
  l->maxSelected = l->minSelected = 1;
  l->nbSelected = 1;
  l->selected = (int *)gMalloc(sizeof(int));
  l->selected[0] = 0;
  l->items = items;
  l->callback = listChosen;

  gr_selec.lastIndex = -1;
  gr_selec.result = -1; /* what a window closed otherwise gives */
  grWindowDef *win = &gr_selec.window;
  if (okLabel) addObject(win, &gr_selec.ok);
  if (cancelLabel) addObject(win, &gr_selec.cancel);
  addObject(win, l);
  win->keyFn = NULL;
  win->resizeFn = NULL;
  win->closeFn = NULL;
  if (addWindow(win, CENTERED, CENTERED, title, gr_selec.width, gr_selec.height)) {
    setFocus(win, l);
    mainBlockLoop();
  }
  cleanWindow(win);
  gFree(l->selected);
  l->selected = NULL;
  l->nbSelected = 0;
  l->items = NULL;
  gFree(items);
  gr_selec.busy = 0;
  return gr_selec.result;
}
