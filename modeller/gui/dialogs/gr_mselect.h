/* The modal multiple-selection window: strings in a select list, several of them chosen at once. */
#ifndef GR_MSELECT_H
#define GR_MSELECT_H

#include "list.h"

/* Lists the texts of strings (null elements show as empty lines) with the
   first one selected, under the title, above up to two buttons (a null
   label gives no button); runs until a button closes the window.

   *result receives a new list (the caller frees it with freeList; its
   elements are not pointers but the positions of the chosen strings,
   0 for the first: (int)(intptr_t)element). After the first button it
   holds every selected position, the one selected last first; after the
   second button, for a window closed otherwise, for an empty string list
   and for a call while the window is open it is empty (null). */
void mselectWinOpen(const char *title, const char *firstLabel, const char *secondLabel, listDef *strings,
                    listDef **result);

#endif
