/* The modal "Texture List" window over the scene's texture elements. */
#ifndef TXTLSTW_H
#define TXTLSTW_H

#include "graphobj.h"
#include "midmap.h"
#include "texelem.h"

/* Runs the window with the element holding preselect selected (the first
   one when none holds it). Every list edit acts on the scene at once.
   Returns the chain of the element selected when "Ok" closed the window;
   null after "Cancel" or with an empty list. Dialogs go through
   materialDialogs; messages through modelerWarning. */
midmapDef *textureListWinOpen(midmapDef *preselect);

/* The level a chain is shown at in a view of that inner size: from the
   wanted one (limited to the chain's last level) up while the level is
   wider or higher than the view, stopping at the last level. */
int textureListViewLevel(const midmapDef *map, int wanted, int width, int height);

/* The window's actions on the element at the selected position; each
   refreshes the window when it is open. The dialog-free ones return what
   they did. */
int textureListWinAddCallback(grObjDef *object);
int textureListWinNewCallback(grObjDef *object);
int textureListWinDupCallback(grObjDef *object);
int textureListWinNameCallback(grObjDef *object);
int textureListWinReloadCallback(grObjDef *object);
int textureListWinEditCallback(grObjDef *object);
int textureListWinSaveCallback(grObjDef *object);
int textureListWinDelCallback(grObjDef *object);
int textureListWinCleanCallback(grObjDef *object);
int textureListWinOkCallback(grObjDef *object);
int textureListWinCancelCallback(grObjDef *object);

/* Frees every element of the scene whose chain no mesh's texture table
   holds (colour, gloss or bump alike); returns how many went. */
int textureListRemoveUnheld(void);
/* The first pair of elements with equal names: the name, or null. */
const char *textureListEqualName(void);

/* The window's state, read by tests: the selected position, the level
   shown, the three size texts ("Size", "Disp. Size", "Scale"), the map the
   view shows, the "Midmap Level" field's value (and its maximum through
   max when not null) and the "Generated Texture" check. */
int textureListWinSelected(void);
void textureListWinSelect(int position);
int textureListWinLevel(void);
const char *textureListWinText(int which);
const midmapDef *textureListWinShown(void);
int textureListWinLevelField(int *max);
int textureListWinGenerated(void);
/* Fills the records for the window's size without opening it and
   refreshes; the state then answers as in an open window. */
void textureListWinPrepare(midmapDef *preselect, int width, int height);
void textureListWinRelease(void);

#endif
