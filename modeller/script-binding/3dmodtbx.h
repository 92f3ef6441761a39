/* The main window's two toolboxes as the icon picking and the documentation
   builder read them: the tool toolbox (its tabs; an entry's data is the
   full icon resource name, such as "tbxObjectsBmp") and the function
   toolbox (an entry's data is the settings key), with the letters of the
   Ctrl shortcuts of the first function tools and the screen picture of a
   rectangle of the main window. The program fills modelerToolboxes at
   start-up; while a field is null the features that need it do nothing. */
#ifndef MODTBX_H
#define MODTBX_H

#include "grtool.h"
#include "raster.h"

typedef struct {
  toolGrpDef *tools;
  toolGrpDef *funcs;
  const int *shortcutLetters; /* letter indices (0 = A) of the first function tools */
  int nbShortcutLetters;
  /* A new raster of what the main window shows in the rectangle (corners
     included), the caller's; null when none can be taken. */
  rasterDef *(*capture)(int x1, int y1, int x2, int y2);
  /* Redraws the modeller's windows. */
  void (*redraw)(void);
} modelerToolboxesDef;

extern modelerToolboxesDef modelerToolboxes;

/* The text an entry's data holds, or null. */
static inline const char *toolboxEntryKey(const toolGrpItemDef *item) { return (const char *)item->data; }

#endif
