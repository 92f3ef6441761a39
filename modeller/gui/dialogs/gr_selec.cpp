/* The choice list window: a list of names chosen twice or with its buttons. */
#include "gr_selec.h"

#include "listwin.h"
#include "zkbe_main.h"

static struct {
  listWinDef win;
  int lastIndex; /* the index seen at the previous list callback */
  int result;
  int busy;
} gr_selec;

/* The chosen index, or -1 when there is nothing to choose. */
static int listChoice(void) {
  const selectDef *l = &gr_selec.win.list;
  int s = l->nbSelected > 0 ? l->selected[0] : -1;
  return s >= 0 && s < gr_selec.win.nbItems ? s : -1;
}

static int okPressed(grObjDef *) {
  gr_selec.result = listChoice();
  rmWindow(gr_selec.win.window.id);
  return 0;
}

static int cancelPressed(grObjDef *) {
  gr_selec.result = -1;
  rmWindow(gr_selec.win.window.id);
  return 0;
}

static int listChosen(grObjDef *) {
  int s = listChoice();
  if (s >= 0 && s == gr_selec.lastIndex) {
    gr_selec.result = s;
    rmWindow(gr_selec.win.window.id);
    return 0;
  }
  gr_selec.lastIndex = s;
  return 1;
}

int selectWinOpen(const char *title, const char *okLabel, const char *cancelLabel, listDef *names) {
  if (gr_selec.busy) return -1;
  gr_selec.busy = 1;
  listWinBuild(&gr_selec.win, names, okLabel, okPressed, cancelLabel, cancelPressed, 1, listChosen);
  gr_selec.lastIndex = -1;
  gr_selec.result = -1; /* what a window closed otherwise gives */
  listWinRun(&gr_selec.win, title, 0, NULL);
  gr_selec.busy = 0;
  return gr_selec.result;
}
