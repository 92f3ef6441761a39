/* The modal "Height field Edit" window: a stack of height fields created, filled, combined, filtered and previewed, the
 * top returned with its texture. */
#ifndef HFIELDWIN_H
#define HFIELDWIN_H

#include "edit3d.h"
#include "highfild.h"

/* Fields the stack holds; "new" and "Dup" refuse on a full stack. */
#define HFIELD_STACK_SIZE 16
/* Largest side of a field the window makes; larger sizes are refused with
   a warning. */
#define HFIELD_MAX_SIDE 4096

/* Edits a copy of the source (or starts from an empty stack). After "Ok"
   with a field on the stack: a new field (the caller's) with the window's
   palette, sea colour and sea level and its texture painted; else null.
   The source is never changed; the edit state is not used. */
heightfieldDef *heightfieldWinOpen(edit3dDef *edit, const heightfieldDef *source);

/* Frees the brush profile kept between openings (at shutdown). */
void heightfieldWinFree(void);

/* The magnification of a field of width x height samples in the display:
   the largest s with s x side below the display's side on both axes (a
   side of 0 counts on neither), at least 1. */
int heightfieldDisplayScale(int width, int height, int displayWidth, int displayHeight);

#endif
