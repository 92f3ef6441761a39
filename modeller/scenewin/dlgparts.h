/* The parts the dialogs of this library build their windows from: a label, a one-line field and a push button.

   Each is placed in its window. The records are the caller's (usually
   statics of its window); each call resets the record before filling it.
   Logic thread only. */
#ifndef DLGPARTS_H
#define DLGPARTS_H

#include "grbutton.h"
#include "grinput.h"
#include "grstatic.h"

/* A label showing text (not copied: it must outlive the window). */
void dlgLabel(promptDef *label, grWindowDef *window, int x, int y, int width, int height, const char *text);
/* A field 23 pixels high; Enter in it does nothing of its own. */
void dlgField(inputDef *field, grWindowDef *window, int x, int y, int width, int editable);
/* A button 20 pixels high showing text (not copied). */
void dlgButton(buttonDef *button, grWindowDef *window, int x, int y, int width, const char *text,
               grCallbackFn callback);

#endif
