/* The multiple-selection window of mselectWinOpen: built at every call, taken down at its end. */
#include "gr_mselect.h"

#include <stdint.h>

#include "listwin.h"
#include "zkbe_main.h"

static struct {
  listWinDef win;
  int chosen; /* 1 when the first button closed the window */
  int busy;
  listDef **result;
} gr_mselect;

static int buttonPressed(grObjDef *button) {
  gr_mselect.chosen = button == &gr_mselect.win.first;
  rmWindow(gr_mselect.win.window.id);
  return 0;
}

/* After the first button: every selected position, the one selected last
   first. */
static void takeSelection(listWinDef *w) {
  if (!gr_mselect.chosen) return;
  const selectDef *l = &w->list;
  for (int k = 0; k < l->nbSelected; k++)
    if (l->selected[k] >= 0 && l->selected[k] < w->nbItems)
      addElem(gr_mselect.result, (void *)(intptr_t)l->selected[k]);
}

void mselectWinOpen(const char *title, const char *firstLabel, const char *secondLabel, listDef *strings,
                    listDef **result) {
  *result = NULL;
  if (gr_mselect.busy) return;
  gr_mselect.busy = 1;
  /* Every string can be selected at once. */
  listWinBuild(&gr_mselect.win, strings, firstLabel, buttonPressed, secondLabel, buttonPressed, nbElem(strings),
               emptyCallback);
  gr_mselect.chosen = 0;
  gr_mselect.result = result;
  listWinRun(&gr_mselect.win, title, 1, takeSelection);
  gr_mselect.busy = 0;
}
