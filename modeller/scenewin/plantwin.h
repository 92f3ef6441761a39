/* The modal "Make plant" window, which grows an L-system plant generation by generation in a 3D preview, and its
 * "Branches Cfg" window. */
#ifndef PLANTWIN_H
#define PLANTWIN_H

#include "edit3d.h"
#include "lsystem.h"

/* The plant as a new window makes it: one rule "F" ->
   "F[+/FL][-/FL][&/FL][^/FL][</FL][>/FL]", the leaf "L" (the default
   leaf outline in green), angle 30, length 10, width 3 with 35 % change,
   colour 0x7F7F00, axiom "F", generation 0, a random seed. The caller's. */
lsystemDef *plantNewLsystem(void);

/* Edits the L-system (or, for null, a new one) in the "Make plant" window.
   Returns the edited record after "Ok" once "Init" or "Next" has grown a
   preview: the one given (edited in place) or the new one. Returns null
   after "Cancel", without a preview, or when the window cannot open; a
   record the window made is then freed, one passed in stays the caller's
   (with the angles stored by "Init" and "Next"). The edit state is read
   for its view camera only; it may be null. */
lsystemDef *plantWinOpen(edit3dDef *edit, lsystemDef *ls);
/* The "Branches Cfg" window on the branch diameter, length and colour;
   the six numbers are read back when it closes. Null does nothing. */
void brancheWinOpen(lsystemDef *ls);

#endif
