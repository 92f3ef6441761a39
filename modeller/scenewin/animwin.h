/* The "Animation Control" window: the animation trees of the scene as a
   tree of names (the key editor), the time line of the current frame, the
   frame field, the time dialog and the outside behaviours with their
   preview. An early stage of the animation editor: a warning says so at
   every opening, keys are neither shown nor edited and several buttons do
   nothing. Not modal: opening returns at once and the callbacks run from
   the toolkit's event loop on the logic thread. */
#ifndef ANIMWIN_H
#define ANIMWIN_H

#include "animtree.h"

/* The warning, the time defaults at the first opening, the window built
   anew (the previous tree freed, the missing animation trees built) and
   opened with the given width. */
void animWinOpen(int width);
/* Releases the window's objects and its tree (at exit). */
void animWinFree(void);
/* While the window is open: the tree rebuilt from the scene (after the
   scene changed), the selection cleared, the key editor redrawn. */
void animWinRefresh(void);
/* After the current frame changed: the frame field, the time line and the
   key editor show it. */
void timeChangeCallback(void);

/* 1 while the window is open. Closing it with its close tool ends neither
   the program nor the loop serving it. */
int animWinIsOpen(void);
/* The tree shown, null before the first opening. */
treeViewNodeDef *animWinTree(void);
/* The node selected in the key editor, null when none. */
treeViewNodeDef *animWinSelected(void);

/* The time line's height: a line of text and room for its ticks and the
   current frame's marker below. */
int getTimeLineHeight(void);

/* The outside behaviours, by index, ended by null. */
extern const char *const outsideNames[];

#endif
