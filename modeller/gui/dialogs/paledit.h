/* The palette editors ("Palette Edit", colour and monochrome) and the "Level" dialog. */
#ifndef PALEDIT_H
#define PALEDIT_H

#include "mpalwin.h"
#include "palwin.h"

/* Edits the palette in the modal window "Palette Edit": a ramp with one
   box per reference (a click selects, a click on the selected one asks for
   its colour; Tab selects the next; the handles of the middle references
   drag their positions), inputs for the selected reference, Add and Del,
   preset ramps, and Save and Load of ".pal" files.

   The editor works on a copy. After "Ok" the palette takes the copy's
   count, selection and references (its old array is freed); otherwise it
   is left as it was. A null palette, one of fewer than two references, or
   a call while an editor is open returns at once. A file that cannot be
   written or read, or that does not hold a valid palette chunk, changes
   nothing and is not reported. */
void paletteEdit(paletteObjDef *palette);

/* The same for a monochrome palette, with a level input in place of the
   colour inputs, the "Level" dialog in place of the colour chooser, two
   presets, and ".mpal" files. */
void mPaletteEdit(mPaletteObjDef *palette);

/* The modal "Level" dialog on a grey level 0 to 255 (other values are
   brought into that range): a decimal field, a scrollbar and a swatch.
   Returns the level shown when the window closed, or the opening level
   after "Cancel" and for a call while the dialog is open. */
int levelWinOpen(int level);

#endif
