/* The view tools: the toolbox that turns the mouse in the 3D views into a camera control (free, clock, left/right and
   up/down rotation, zoom, pan) and its OK, which gives the views back to the tool that was current before.

   The views' popup entry enters the tools (viewModifyToolCallback keeps
   the current action in edit3d.pendingAction); switching between the six
   tools leaves it as it is, and OK returns to it (see viewOkCallback). The
   tools own nothing.
   Every callback returns 1. */
#ifndef MD3DVIEW_H
#define MD3DVIEW_H

#include "action3d.h"
#include "grframe.h"

#define VIEW3D_TOOLS 7
extern toolFuncDef view3dFunc[VIEW3D_TOOLS];
/* Registers the table and loads its icons and tips from the settings; the
   result of the load. */
int viewInitTools(void);

int viewRotateFreeCallback(grObjDef *caller);
int viewRotateClockCallback(grObjDef *caller);
int viewRotateLeftRightCallback(grObjDef *caller);
int viewRotateUpDownCallback(grObjDef *caller);
int viewZoomCallback(grObjDef *caller);
int viewPanCallback(grObjDef *caller);
/* Back to the action kept when the tools were entered; a face, vertex or
   edge tool whose clean-up ran on the way in gives way to its family's
   select tool (its moving state is gone). */
int viewOkCallback(grObjDef *caller);

#endif
