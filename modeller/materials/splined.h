/* The spline profile editor widget: an open chain of cubic Bezier segments whose points and handles are dragged with
 * the mouse, with points inserted on the curve and removed, handed out as a polygon. */
#ifndef SPLINED_H
#define SPLINED_H

#include "graphobj.h"
#include "intpoly.h"

enum splineEditMode { SPLINE_EDIT_MOVE = 0, SPLINE_EDIT_ADD = 1, SPLINE_EDIT_DEL = 2 };

/* Freedom bits of the end points. */
#define SPLINE_FREE_X 1
#define SPLINE_FREE_Y 2

/* The widget's data. Points are in pixels of the inner area (the widget's
   rectangle less 3 pixels on each side): point 3 k is on the curve,
   3 k + 1 and 3 k + 2 are the handles of segment k. The data owns its
   point array (3 nbSegments + 1 points, tracked allocator). */
typedef struct splineEditDef {
  int nbSegments; /* at least 1 */
  int steps;      /* straight pieces per segment, drawn and handed out */
  intPointDef *points;
  int selected; /* the point being dragged, -1 for none */
  int showHandles;
  int mode;                /* splineEditMode: what a button release does */
  int refLine[4];          /* x0, y0, x1, y1 */
  int firstFree, lastFree; /* SPLINE_FREE_X | SPLINE_FREE_Y */
  int gridStep;            /* 0: no grid */
} splineEditDef;

/* A new widget with the template's window and rectangle, one segment
   (3, 50) (100, 50) (100, 150) (3, 150), 8 steps, handles shown, move
   mode, both ends free. The window it is placed in owns it for the
   process: the "profil Edit" window is built once and never taken
   down, so nothing frees the widget. */
grUserDef *makeSplineEdit(const grObjDef *templ);
/* Replaces the curve by the points of count segments (3 count + 1
   points, count at least 1). */
void splineEditSetPoints(splineEditDef *data, int count, const intPointDef *points);

void splineEditDraw(grObjDef *widget);
int splineEditEvent(int type, int x, int y, int key, grObjDef *widget);

/* Splits the segment nearest to (x, y) at its nearest flattened point. */
void splineEditAdd(splineEditDef *data, int x, int y);
/* Removes the inner on-curve point within 2 pixels of (x, y) with its two
   handles; handles and end points stay. */
void splineEditDel(splineEditDef *data, int x, int y);
/* A new polygon of the whole curve (steps + 1 points per segment, shared
   ends once); the caller frees it with freePolygon. */
polygonDef *splineEditPolygon(const splineEditDef *data);
/* The first point within 2 pixels of (x, y) on both axes, -1 for none. */
int splineEditFind(const splineEditDef *data, int x, int y);
/* Moves the selected point to (x, y) in inner coordinates, keeping the
   ends' locked coordinates and the point inside the inner area of
   width x height. */
void splineEditMove(splineEditDef *data, int x, int y, int width, int height);

/* The outline (x, y) - (x + w, y + h); the inverted one, each corner
   pixel inverted once. */
void drawRectangle(int x, int y, int w, int h);
void xorRectangle(int x, int y, int w, int h);

#endif
