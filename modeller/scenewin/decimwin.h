/* The modal "Decimation" window. */
#ifndef DECIMWIN_H
#define DECIMWIN_H

/* The source mesh and a decimated copy side by side, the wanted vertex
   count typed in and applied with Enter, the progress in the state bar;
   while a decimation runs the window's own buttons and Enter are ignored.
   Runs on the logic thread, one opening at a time. */

#include "3d.h"
#include "graphobj.h"

/* Runs the window on the mesh (never changed or freed here). Ok: the
   current copy, a new mesh the caller owns (a plain copy when nothing was
   decimated); Cancel: the mesh itself. */
obj3dDef *decimationWinOpen(obj3dDef *mesh);

/* Fills the window's records. */
void decimationWinInit(void);
/* Ok and Cancel: set the result and close the window; they return 0. */
int decimationWinOkCallback(grObjDef *object);
int decimationWinCancelCallback(grObjDef *object);
/* Enter in the target field: decimates to its count; returns 1. */
int decimationWinDecimateCallback(grObjDef *object);
/* The progress function handed to the decimation: shows the step in the
   state bar, redrawn when its whole percentage changed. */
void progress3dDecimation(int step, int total);

/* How the state bar takes one progress report, given the step it last
   drew: shown is 0 for a total below 1 (nothing to show); current is the
   step, lowered to the total when above it; redraw is set when the whole
   percentage of current differs from that of the last drawn step, so that
   a run is drawn at most about a hundred times. */
typedef struct {
  int shown, current, redraw;
} decimationProgressDef;
decimationProgressDef decimationProgressOf(int lastShown, int step, int total);

#endif
