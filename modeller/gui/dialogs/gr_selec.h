/* The modal choice list window: a list of names with up to two buttons.
   A name is chosen by selecting it and choosing it again (a second click,
   or Enter after a click or an arrow key), or with the first button; the
   second button cancels. Not re-entrant: a call while it is open returns
   -1 at once. */
#ifndef GR_SELEC_H
#define GR_SELEC_H

#include "list.h"

/* names is a list of texts. Returns the chosen name's position in list
   order (0 for the first), or -1 for the second button, for a window
   closed otherwise, and for an empty list. okLabel and cancelLabel may be
   null (no button). */
int selectWinOpen(const char *title, const char *okLabel, const char *cancelLabel, listDef *names);

#endif
