/* Icon picking and the "Trelliant, Edit Icon" window: the next press on a
   button of the tool or function toolbox (modelerToolboxes) chooses that
   button's icon resource instead of running it; the window shows the
   icon, loads a new image for it, picks its transparent colour from the
   icon and, on "Ok", puts the changes into the settings table and rewrites
   the settings file ("modeler.rc", edit3d.rcFile) through its safe writer,
   changing only the edited lines.

   Nothing reaches the table or a file before "Ok": "Cancel" and the close
   box leave both as they were, so that a cancelled edit is neither written
   by the next "Ok" nor leaves a picture behind. An icon file about to
   replace another in the settings folder (which another tool's icon may
   use) is written only when the user agreed. The window's
   records are static, its working copies freed at its end. Logic thread
   only. */
#ifndef MODIMG_H
#define MODIMG_H

/* The icon named key + "Bmp" resource holds the tool's image, key +
   "BmpTransp" its transparent colour ("0x%06x"). */

/* Enters icon picking: the picking flag, the picking cursor, and the
   toolboxes' buttons answering with their icon resource. */
void selectIconStart(void);
/* Leaves icon picking (toolboxes and cursor as before) and opens the
   window on the image resource of that name; afterwards the modeller's
   windows are redrawn. */
void selectIconStop(const char *resourceName);

/* The modal window on the image resource of that name (created black,
   32 x 32, when the table lacks it). 1 when closed with "Ok" and the
   changes were applied (the settings file rewritten when its path is
   known), else 0. */
int iconRcWinOpen(const char *resourceName);
/* Lays the window out for its opening size; the resize routine. */
void iconRcWinInit(void);
void iconRcWinResize(int width, int height);

#endif
