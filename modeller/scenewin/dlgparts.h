/* The parts the dialogs of this library build their windows from: a label, a one-line field, a push button, and the
   scene's texture list window they offer.

   Each is placed in its window. The records are the caller's (usually
   statics of its window); each call resets the record before filling it.
   Logic thread only. */
#ifndef DLGPARTS_H
#define DLGPARTS_H

#include "grbutton.h"
#include "grinput.h"
#include "grstatic.h"
#include "midmap.h"

/* A label showing text (not copied: it must outlive the window). */
void dlgLabel(promptDef *label, grWindowDef *window, int x, int y, int width, int height, const char *text);
/* A field 23 pixels high; Enter in it does nothing of its own. */
void dlgField(inputDef *field, grWindowDef *window, int x, int y, int width, int editable);
/* A button 20 pixels high showing text (not copied). */
void dlgButton(buttonDef *button, grWindowDef *window, int x, int y, int width, const char *text,
               grCallbackFn callback);

/* The modal "Texture List" window over the scene's textures, with the map
   given preselected: the chosen element's map (the list's: not copied,
   not the caller's to free) or null. It lies above this library, so the
   program sets it at start-up; while it is null the dialogs offer no
   texture choice. */
extern midmapDef *(*dlgTextureListWinOpen)(midmapDef *preselect);

#endif
