/* The "Select a Target" window: for one scene object, the choice of
   another object from which a morph target is made (mode 0, objects with
   as many vertices only) or onto which the object is projected (mode 1),
   with "Del. object after" removing the chosen object afterwards. Modal;
   runs on the modeller's logic thread. */
#ifndef OBJSELWIN_H
#define OBJSELWIN_H

#include "csg3d.h"

enum { OBJSEL_MORPH = 0, OBJSEL_PROJECT = 1 };

/* Opens the window for obj of the global scene; another mode does
   nothing. Without candidates only the warning is shown. */
void objSelWinOpen(editObj3dDef *obj, int mode);

/* What objSelWinOpen does once a target was accepted, apart from the
   window: mode 0 asks nothing here and appends to obj a morph target
   named name giving it target's shape (every vertex, displacement =
   target's vertex - obj's), mode 1 projects obj onto target (a warning
   when some vertex was not moved, and the target then stays). With
   deleteAfter the target leaves the scene and is freed. 1 when done. */
int objSelApply(editObj3dDef *obj, editObj3dDef *target, int mode, const char *name, int deleteAfter);

#endif
