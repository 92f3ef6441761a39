/* The spline profile editor widget: its data, drawing, mouse handling, point insertion and removal, and its polygon. */
#include "splined.h"

#include <stdlib.h>
#include <string.h>

#include "grframe.h"
#include "intdraw.h"
#include "intspline.h"
#include "zkbe_main.h"
#include "zkmem.h"

// Edits a curve kept as a chain of four-point segments, where neighbours share an end point, so n
// segments take 3n + 1 points and each index divisible by 3 is an end or a join. Mouse events
// select a point, then move it, or add or delete a join on release. Points are stored relative to
// an origin 3 pixels inside the widget, and drawing and event code must apply the same shift.
// While dragging, only the affected shapes are inverted; a full redraw follows on release.
#define SPLINE_BACK 0
#define SPLINE_GRID 129
#define SPLINE_CURVE 5
#define SPLINE_HANDLE 180
#define SPLINE_SQUARE 210

static const intPointDef defaultPoints[4] = {{3, 50}, {100, 50}, {100, 150}, {3, 150}};

// Copies 3 * count + 1 points before freeing the old array, so the source may be the widget's own
// points. The selection is dropped because its index may no longer fit.
void splineEditSetPoints(splineEditDef *data, int count, const intPointDef *points) {
  intPointDef *copy = (intPointDef *)gMallocArray((3 * count + 1), sizeof(intPointDef));
  memcpy(copy, points, (size_t)(3 * count + 1) * sizeof(intPointDef));
  if (data->points) gFree(data->points);
  data->points = copy;
  data->nbSegments = count;
  data->selected = -1;
}

grUserDef *makeSplineEdit(const grObjDef *templ) {
  splineEditDef *data = (splineEditDef *)gMalloc((int)sizeof(splineEditDef));
  // The zeroed points pointer keeps splineEditSetPoints from freeing an array that does not exist
  // yet.
  memset(data, 0, sizeof *data);
  data->steps = 8;
  data->showHandles = 1;
  data->mode = SPLINE_EDIT_MOVE;
  data->firstFree = data->lastFree = SPLINE_FREE_X | SPLINE_FREE_Y;
  splineEditSetPoints(data, 1, defaultPoints);
  grUserDef *widget = (grUserDef *)gMalloc((int)sizeof(grUserDef));
  *widget = grUserDef();
  placeObject(widget, templ->owner, grUser, templ->x, templ->y, templ->width, templ->height);
  widget->data = data;
  widget->drawFn = splineEditDraw;
  widget->eventFn = splineEditEvent;
  return widget;
}

polygonDef *splineEditPolygon(const splineEditDef *data) {
  polygonDef *result = newPolygon(0);
  for (int k = 0; k < data->nbSegments; k++) {
    polygonDef segment = {0, NULL};
    bSplineToPolygon(data->points + 3 * k, data->steps, &segment);
    polygonDef joined = {0, NULL};
    addPolygons(result, &segment, &joined);
    // The joined polygon has its own points, so both inputs are released and the struct takes over
    // the new array.
    if (result->points) gFree(result->points);
    if (segment.points) gFree(segment.points);
    *result = joined;
  }
  return result;
}

// Accepts a click up to 2 pixels away on each axis; where points overlap, the lowest index wins.
int splineEditFind(const splineEditDef *data, int x, int y) {
  for (int i = 0; i <= 3 * data->nbSegments; i++)
    if (abs(data->points[i].x - x) <= 2 && abs(data->points[i].y - y) <= 2) return i;
  return -1;
}

void splineEditAdd(splineEditDef *data, int x, int y) {
  /* Each segment flattened on its own: the joined polygon keeps a join
     twice when the flattened end misses the next segment's start, which
     would shift edge numbers between segments. */
  intPointDef target = {x, y}, nearest = {0, 0}, before = {0, 0}, after = {0, 0};
  int k = -1, best = 0;
  for (int segment = 0; segment < data->nbSegments; segment++) {
    polygonDef flat = {0, NULL};
    bSplineToPolygon(data->points + 3 * segment, data->steps, &flat);
    for (int e = 0; e + 1 < flat.count; e++) {
      intPointDef p;
      point2Seg(&flat.points[e], &flat.points[e + 1], &target, &p);
      // Distance is the sum of both axis differences, and on a tie the edge found first stays.
      int distance = abs(p.x - x) + abs(p.y - y);
      if (k < 0 || distance < best) {
        k = segment;
        best = distance;
        nearest = p;
        before = flat.points[e];
        after = flat.points[e + 1];
      }
    }
    if (flat.points) gFree(flat.points);
  }
  if (k < 0) return;
  int n = data->nbSegments;
  intPointDef *points = (intPointDef *)gMallocArray((3 * (n + 1) + 1), sizeof(intPointDef));
  // The split keeps points up to 3k + 1, inserts three, then appends the rest. With n = 1 and k =
  // 0, old points 0 and 1 stay, the new ones take 2 to 4, and old 2 and 3 move to 5 and 6, making
  // the 7 points of two segments. The ends of the nearest flattened edge become the new join's
  // handles.
  memcpy(points, data->points, (size_t)(3 * k + 2) * sizeof(intPointDef));
  points[3 * k + 2] = before;
  points[3 * k + 3] = nearest;
  points[3 * k + 4] = after;
  memcpy(points + 3 * k + 5, data->points + 3 * k + 2, (size_t)(3 * n - 3 * k - 1) * sizeof(intPointDef));
  gFree(data->points);
  data->points = points;
  data->nbSegments = n + 1;
  data->selected = -1;
}

void splineEditDel(splineEditDef *data, int x, int y) {
  int i = splineEditFind(data, x, y), n = data->nbSegments;
  // Only inner joins can go; handles and the two ends are ignored, so a single segment is never
  // removed.
  if (i <= 0 || i >= 3 * n || i % 3 != 0) return;
  // Drops the join with the handle on each side of it. With n = 2 and i = 3, points 5 and 6 move
  // to 2 and 3, leaving 0, 1, 5 and 6 as one segment. The array keeps its size; nbSegments alone
  // tells how much is in use.
  memmove(data->points + i - 1, data->points + i + 2, (size_t)(3 * n + 1 - (i + 2)) * sizeof(intPointDef));
  data->nbSegments = n - 1;
  data->selected = -1;
}

void splineEditMove(splineEditDef *data, int x, int y, int width, int height) {
  int s = data->selected;
  if (s < 0 || s > 3 * data->nbSegments) return;
  intPointDef *p = &data->points[s];
  // The first and last points follow their own freedom flags. A locked axis keeps its old
  // coordinate, though the limits below still apply to it.
  int freedom = s == 0 ? data->firstFree : s == 3 * data->nbSegments ? data->lastFree : 3;
  if (!(freedom & SPLINE_FREE_X)) x = p->x;
  if (!(freedom & SPLINE_FREE_Y)) y = p->y;
  p->x = x < 0 ? 0 : x > width ? width : x;
  p->y = y < 0 ? 0 : y > height ? height : y;
}

void drawRectangle(int x, int y, int w, int h) {
  putLine(x, y, x + w, y);
  putLine(x + w, y, x + w, y + h);
  putLine(x + w, y + h, x, y + h);
  putLine(x, y + h, x, y);
}

// Each pixel must be inverted just once, since a second inversion would restore it. The sides
// therefore leave out the corners, and a height or width of 0 draws its single line once.
void xorRectangle(int x, int y, int w, int h) {
  xorLine(x, y, x + w, y);
  if (h <= 0) return;
  xorLine(x, y + h, x + w, y + h);
  if (h >= 2) {
    xorLine(x, y + 1, x, y + h - 1);
    if (w > 0) xorLine(x + w, y + 1, x + w, y + h - 1);
  }
}

/* Four points of the data moved to the screen. */
static void screenSegment(const splineEditDef *data, int k, int ox, int oy, intPointDef out[4]) {
  for (int i = 0; i < 4; i++) out[i] = {data->points[3 * k + i].x + ox, data->points[3 * k + i].y + oy};
}

/* The segment and its handle line next to point index (0-1 for 0 and 1,
   2-3 otherwise), inverted. */
static void splineEditDrw(const intPointDef points[4], int index, int steps) {
  xorBSpline(points, steps);
  if (index <= 1)
    xorLine(points[0].x, points[0].y, points[1].x, points[1].y);
  else
    xorLine(points[2].x, points[2].y, points[3].x, points[3].y);
}

void splineEditDraw(grObjDef *widget) {
  if (!grDrawBegin(widget)) return;
  const splineEditDef *data = (const splineEditDef *)((grUserDef *)widget)->data;
  // The 3-pixel margin leaves room for the point squares, which start 2 pixels before their point.
  int ox = widget->x + 3, oy = widget->y + 3, iw = widget->width - 6, ih = widget->height - 6;
  setColor(SPLINE_BACK);
  putRectangle(widget->x, widget->y, widget->x + widget->width - 1, widget->y + widget->height - 1);
  if (data->gridStep > 0) {
    setColor(SPLINE_GRID);
    for (int x = 0; x < iw; x += data->gridStep) putLine(ox + x, oy, ox + x, oy + ih - 1);
    for (int y = 0; y < ih; y += data->gridStep) putLine(ox, oy + y, ox + iw - 1, oy + y);
  }
  setColor(SPLINE_CURVE);
  putLine(ox + data->refLine[0], oy + data->refLine[1], ox + data->refLine[2], oy + data->refLine[3]);
  if (data->showHandles) {
    setColor(SPLINE_SQUARE);
    for (int i = 0; i <= 3 * data->nbSegments; i++)
      drawRectangle(ox + data->points[i].x - 2, oy + data->points[i].y - 2, 3, 3);
  }
  for (int k = 0; k < data->nbSegments; k++) {
    intPointDef p[4];
    screenSegment(data, k, ox, oy, p);
    if (data->showHandles) {
      setColor(SPLINE_HANDLE);
      putLine(p[0].x, p[0].y, p[1].x, p[1].y);
      putLine(p[2].x, p[2].y, p[3].x, p[3].y);
    }
    setColor(SPLINE_CURVE);
    putBSpline(p, data->steps);
  }
  grDrawEnd(widget);
}

/* Inverts the selected point's square and the segments it shapes. */
static void xorSelection(const splineEditDef *data, int ox, int oy) {
  // A join counts as the end of the segment before it: s = 3 gives k = 0 and m = 3, while s = 4
  // gives k = 1 and m = 1.
  int s = data->selected, k = (s - 1 > 0 ? s - 1 : 0) / 3, m = s - 3 * k;
  intPointDef p[4];
  setColor(SPLINE_SQUARE);
  xorRectangle(ox + data->points[s].x - 2, oy + data->points[s].y - 2, 3, 3);
  screenSegment(data, k, ox, oy, p);
  splineEditDrw(p, m, data->steps);
  // An inner join also starts the next segment, so that one changes shape with it.
  if (s % 3 == 0 && s > 0 && s < 3 * data->nbSegments) {
    screenSegment(data, k + 1, ox, oy, p);
    splineEditDrw(p, 0, data->steps);
  }
}

int splineEditEvent(int type, int x, int y, int, grObjDef *widget) {
  splineEditDef *data = (splineEditDef *)((grUserDef *)widget)->data;
  int ox = widget->x + 3, oy = widget->y + 3, iw = widget->width - 6, ih = widget->height - 6;
  if (type == grEvButtonDown) {
    // Hidden handles are shown first, so the user can see the points being picked.
    if (!data->showHandles) {
      data->showHandles = 1;
      objDraw(widget);
    }
    data->selected = splineEditFind(data, x - ox, y - oy);
    return 1;
  }
  // Adding and deleting use the position of the release, not that of the press.
  if (type == grEvButtonUp && data->mode != SPLINE_EDIT_MOVE) {
    if (data->mode == SPLINE_EDIT_ADD)
      splineEditAdd(data, x - ox, y - oy);
    else
      splineEditDel(data, x - ox, y - oy);
    objDraw(widget);
    return 1;
  }
  if ((type != grEvDrag && type != grEvButtonUp) || data->selected < 0) return 1;
  int drawn = grDrawBegin(widget);
  // Inverting at the old position takes the shape off, and the same call after the move puts it on
  // at the new one. The selection must not change in between. The point moves even when drawing
  // cannot begin.
  if (drawn) xorSelection(data, ox, oy);
  splineEditMove(data, x - ox, y - oy, iw, ih);
  if (drawn) {
    xorSelection(data, ox, oy);
    grDrawEnd(widget);
  }
  // Redrawing everything on release replaces the inverted lines with the real colours.
  if (type == grEvButtonUp) objDraw(widget);
  return 1;
}
