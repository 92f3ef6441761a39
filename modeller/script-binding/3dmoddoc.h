/* The toolbox documentation builder: one HTML section per toolbox, with
   the toolbox's icon, its help text, a picture of the function toolbox on
   screen and one row per tool, the pictures written as JPEG files; and the
   "Generate Documentation" window that asks for the file, a title and a
   prefix of the picture names; and the list of the main window's menus.

   Texts from the settings and the toolboxes are escaped for HTML; a picture
   is referred to only when its file was written. The window's records are
   static, emptied at each opening. Logic thread only. */
#ifndef MODDOC_H
#define MODDOC_H

#include "grmenu.h"

/* Appends the section of the shown toolbox (modelerToolboxes) to the file
   at path: pictures named by the prefix, a two-digit number counted from
   01 within the section and ".jpg" (a name without a folder is relative to
   the working folder). The file is replaced whole by its old contents and
   the section. 1 when written, 0 when no toolbox is known, the file is no
   regular file (a link is not followed) or cannot be read or replaced: the
   file is then as it was. */
int modelerBuildDoc(const char *path, const char *title, const char *prefix);

/* Appends the menus of the bar to the file at path, in bar order: a
   "Menus" heading, then per menu a heading anchored at its title (blanks
   made "_") and the list of its items, submenus nested. Items carrying a
   data word (scripts, developer items) and separators are left out. Same
   results and refusals as modelerBuildDoc. */
int modelerBuildMenuDoc(const char *path, const menuBarDef *bar);

/* The modal window: "Ok" with a path and a prefix builds the section (an
   empty title is allowed); "Cancel" does nothing. Returns modelerBuildDoc's
   result, 0 when nothing was built. */
int modDocWinOpen(void);
void modDocWinInit(void);

#endif
