/* The curve edit widget: a 2D polygon's control points on a plot with grid and axes, edited with the mouse. */
#ifndef GRCURVED_H
#define GRCURVED_H

#include "2dpoly.h"
#include "graphobj.h"

/* The smallest zoom: "-" halves the zoom no further, and a smaller zoom
   set by the owner counts as this one. */
#define CURVE_EDIT_MIN_ZOOM (1.0f / 4096.0f)

typedef void (*curveEditFn)(grObjDef *widget);

/* The widget's data; the owner sets the fields after newCurveEdit. */
typedef struct curveEditDataDef {
  int hScroll, vScroll;                           /* 0 .. 1000; 500 each */
  int vGrab, hGrab;                               /* 1 while that scrollbar holds the mouse */
  unsigned char curveColor, axisColor, gridColor; /* cube indices; 210, 180, 172 */
  float zoom;                                     /* pixels per curve unit; 1 */
  float gridStep;                                 /* curve units between grid lines; 0.1; not above 0: no grid */
  unsigned int smooth;                            /* non-zero: drawn as a Catmull-Rom spline through the points */
  polygon2dDef *polygon;                          /* the control points, owned once set; null: an empty plot */
  unsigned int lockFirstX, lockFirstY, lockLastX, lockLastY; /* 1: not dragged */
  float xMin, xMax, yMin, yMax; /* the range points are kept in and the scrollbars travel */
  float scrollSpan;             /* above 0: the scrollbars move the view scrollSpan units either side of
                                   the origin instead of travelling the range; 0 */
  const char *xLabel, *yLabel;  /* the axis labels, the owner's; null: none */
  curveEditFn callback;         /* after every drag step, insertion and removal; may be null */
} curveEditDataDef;

/* A user object (grUser) whose data is a curveEditDataDef. */
typedef grUserDef curveEditDef;

/* A widget with the given head (type set to grUser) and its data at the
   defaults; null for a null head. */
curveEditDef *newDebugCurveEdit(const grObjDef *head, const char *file, int line);
#define newCurveEdit(head) newDebugCurveEdit((head), __FILE__, __LINE__)
/* Frees the polygon, the data and the widget; null is ignored. */
void freeCurveEdit(curveEditDef *widget);

/* The plot shows the curve point (-offX, -offY) at its centre, with
   offX = xMin + (xMax - xMin) (1000 - hScroll) / 1000 and
   offY = yMin + (yMax - yMin) vScroll / 1000, zoom pixels per unit; with a
   scrollSpan, offX = scrollSpan (500 - hScroll) / 500 and
   offY = scrollSpan (vScroll - 500) / 500. */
void curveEditDraw(grObjDef *widget);
/* The scrollbars; "+" and "-" zoom, "w" centres; a primary press picks
   the point under the pointer and a drag moves it (within the range, the
   locked coordinates kept); a secondary press removes the middle point
   under the pointer or adds a point on the nearest segment. Returns 1. */
int curveEditEvent(int type, int x, int y, int key, grObjDef *widget);

#endif
