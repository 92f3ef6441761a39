/* The modal "Curve Edit" window: a polyline of (distance "r", height "h") points edited on a zoomable, scrollable plot.
 */
#ifndef CURVEWIN_H
#define CURVEWIN_H

#include "2dpoly.h"

/* Edits the polyline, which the window takes and frees (a new profile
   (0, 0)-(10, 0) for null). "Ok" gives an edited copy, the caller's;
   "Cancel" null. The zoom, grid step, smoothing and scroll positions are
   kept from one opening to the next. Dragged points stay within x 0..1024
   and y -100..100; the first point keeps its x. */
polygon2dDef *curveEditWinOpen(polygon2dDef *polyline);

/* Frees the window's records (at shutdown); the next opening builds them
   anew. */
void curveEditWinFree(void);

/* A typed zoom or grid step: 1 with it in value when the text is a
   finite number other than 0 of at most a million either way (and not
   below 0 when positive is set); else 0 with value left. */
int curveEditReadNumber(const char *text, float *value, int positive);

#endif
