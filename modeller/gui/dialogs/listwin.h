/* What the choice list and the multiple-selection window share: the window
   sized from its names and buttons, up to two buttons along the bottom, and
   the select list of names filling the rest. The record is the dialog's own
   (one per dialog, not re-entrant); listWinRun frees what listWinBuild made. */
#ifndef LISTWIN_H
#define LISTWIN_H

#include "grbutton.h"
#include "grlist.h"
#include "list.h"

typedef struct {
  grWindowDef window;
  selectDef list;
  buttonDef first, second;
  const char **items; /* the names, ending with null (tracked) */
  int nbItems;
  int width, height;
} listWinDef;

/* Lays out the window for the names (null elements show as empty lines):
   a button for each label that is not null, the list with the first name
   selected, at most maxSelected (one at least) selected at once. The height
   is a line per name plus room for the buttons, within 100 ... 600; the
   width fits the widest name and the buttons, within 100 ... 400. */
void listWinBuild(listWinDef *w, listDef *names, const char *firstLabel, grCallbackFn firstFn, const char *secondLabel,
                  grCallbackFn secondFn, int maxSelected, grCallbackFn listFn);
/* Opens the window under the title (not resizable when fixedSize), gives
   the list the focus and runs until the window closes; then takes it down
   and calls done (may be null) while the list still holds its selection,
   before freeing the names and the selection. */
void listWinRun(listWinDef *w, const char *title, int fixedSize, void (*done)(listWinDef *w));

#endif
