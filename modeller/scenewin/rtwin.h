/* The ray-trace parameter window and the progress window of a trace. */
#ifndef RTWIN_H
#define RTWIN_H

/* The modal "Ray Tracing" parameter window edits a copy of the job's
   settings (size, camera, recursion, background) and gives them to the job
   only on Ok; the non-modal progress window is served from the tracer's
   progress hook (a row preview, a slide, "Stop" and "Hide"). Both run on
   the logic thread. */

#include "edit3d.h"
#include "raytrace.h"

/* Largest traced image side (pixels) and deepest recursion the window
   accepts; beyond them Ok warns and keeps the window open. */
#define RAY_MAX_SIDE 8192
#define RAY_MAX_RECURSION 16

/* Runs the parameter window on the job with the edit state's cameras (at
   least one). Ok: 1, the job's camera, focal, raster (kept when its size
   is unchanged), recursion and background set; a background raster loaded
   through "Cfg" becomes the job's and the job's previous one is freed.
   Cancel: 0, the job untouched (a raster loaded meanwhile is freed).
   Without any camera it warns and returns 0. */
int rayWinOpen(rayTraceDef *job, edit3dDef *edit);

/* Opens the progress window sized to the job's output raster. Until it
   closes it is the only window that takes input (others still redraw). */
void rayProcessWinOpen(rayTraceDef *job);
/* The progress hook: 1 to go on, 0 once "Stop" was pressed. */
int rayProcessWinUpdate(rayTraceDef *job);
/* Closes the progress window; nothing when it is not open. */
void rayProcessWinClose(void);

#endif
