/* The curve edit widget: its records, the plot's mapping and drawing, and the editing of the points. */
#include "grcurved.h"

#include <math.h>
#include <string.h>

#include "3dbezier.h"
#include "grframe.h"
#include "grscroll.h"
#include "zkbe_main.h"
#include "zkmem.h"

/* The point picked by a primary press and the widget it belongs to; one
   drag at a time, whichever the widget. */
static struct {
  // This pointer is compared with the widget receiving an event and is not followed, so it serves
  // only as an identity.
  const grObjDef *widget;
  int index; /* -1: none */
} picked = {NULL, -1};

// Copies the caller's head by value, then overrides its type so that the widget is handled as a
// user object. The settings live in a second block hung on data, and both blocks are released by
// freeCurveEdit. The file and line are passed on to the allocator for both blocks.
curveEditDef *newDebugCurveEdit(const grObjDef *head, const char *file, int line) {
  if (!head) return NULL;
  curveEditDef *widget = (curveEditDef *)gDebugMalloc((int)sizeof *widget, file, line);
  *widget = curveEditDef();
  *(grObjDef *)widget = *head;
  widget->type = grUser;
  curveEditDataDef *d = (curveEditDataDef *)gDebugMalloc((int)sizeof *d, file, line);
  *d = curveEditDataDef();
  // 500 is the middle of the 0 to 1000 scroll range; with a positive scrollSpan it gives a zero
  // offset, putting the origin at the plot's centre.
  d->hScroll = d->vScroll = 500;
  d->curveColor = 210;
  d->axisColor = grRed;
  d->gridColor = grLightGrey;
  d->zoom = 1.0f;
  d->gridStep = 0.1f;
  widget->data = d;
  widget->eventFn = curveEditEvent;
  widget->drawFn = curveEditDraw;
  return widget;
}

// The polygon attached to the data is freed together with the widget, so it must not have another
// owner that goes on using it.
void freeCurveEdit(curveEditDef *widget) {
  if (!widget) return;
  curveEditDataDef *d = (curveEditDataDef *)widget->data;
  if (d) {
    freePolygon2d(d->polygon);
    gFree(d);
  }
  // Without this, a later widget allocated at the same address could be taken for the one whose
  // point was picked.
  if (picked.widget == widget) picked.widget = NULL;
  gFree(widget);
}

/* ---- The plot's mapping ---- */

typedef struct {
  int cx, cy; /* the centre of the plot */
  int hw, hh; /* its half sizes */
  float offX, offY;
  float zoom;
} plotDef;

static curveEditDataDef *dataOf(const grObjDef *widget) {
  return (curveEditDataDef *)((const grUserDef *)widget)->data;
}

// Builds the mapping afresh from the widget's size and scroll values, so drawing and pointer
// handling agree. The offsets are in curve units and are added before scaling; zoom is pixels per
// unit.
static plotDef plotOf(const grObjDef *w) {
  const curveEditDataDef *d = dataOf(w);
  plotDef p;
  // The 18 pixels leave room for the 15 pixel scrollbars and a gap. A width of 219 gives pw 201
  // and hw 100, so the plot spans x to x + 200.
  int pw = w->width - 18, ph = w->height - 18;
  p.cx = w->x + pw / 2;
  p.cy = w->y + ph / 2;
  p.hw = pw / 2;
  p.hh = ph / 2;
  if (d->scrollSpan > 0) {
    // With scrollSpan 2 and hScroll 750 the offset is 2 * -250 / 500 = -1, which brings the
    // curve's x = 1 to the centre.
    p.offX = d->scrollSpan * (float)(500 - d->hScroll) / 500.0f;
    p.offY = d->scrollSpan * (float)(d->vScroll - 500) / 500.0f;
  } else {
    p.offX = d->xMin + (d->xMax - d->xMin) * (float)(1000 - d->hScroll) / 1000.0f;
    p.offY = d->yMin + (d->yMax - d->yMin) * (float)d->vScroll / 1000.0f;
  }
  // Pointer positions are divided by this zoom, so the floor is applied here whatever the data
  // holds; a zoom that is not a number also becomes the minimum.
  p.zoom = d->zoom >= CURVE_EDIT_MIN_ZOOM ? d->zoom : CURVE_EDIT_MIN_ZOOM;
  return p;
}

/* A pixel offset, truncated towards zero; far away values stop well
   outside any window, a value that is not a number is 0. */
static int toPixel(double v) {
  // Only a value that is not a number differs from itself. This test and the limits must come
  // before the cast, because converting such a value, or one beyond the range of int, is
  // undefined.
  if (v != v) return 0;
  if (v < -100000.0) return -100000;
  if (v > 100000.0) return 100000;
  return (int)v;
}

static int screenX(const plotDef *p, double x) { return p->cx + toPixel((p->offX + x) * p->zoom); }
// Screen y grows downwards while the curve's y grows upwards, hence the subtraction.
static int screenY(const plotDef *p, double y) { return p->cy - toPixel((p->offY + y) * p->zoom); }

// Makes a temporary bar from the stored scroll value; both drawing and events call this, so the
// bar is hit where it is drawn. Each bar stops 15 pixels short of the corner where the two meet.
static scrollDef plotBar(const grObjDef *w, int vertical) {
  const curveEditDataDef *d = dataOf(w);
  scrollDef bar = scrollDef();
  bar.owner = w->owner;
  if (vertical) {
    bar.type = grVScroll;
    bar.x = w->x + w->width - 15;
    bar.y = w->y;
    bar.width = 15;
    bar.height = w->height - 15;
    bar.value = d->vScroll;
  } else {
    bar.type = grHScroll;
    bar.x = w->x;
    bar.y = w->y + w->height - 15;
    bar.width = w->width - 15;
    bar.height = 15;
    bar.value = d->hScroll;
  }
  bar.callback = emptyCallback;
  return bar;
}

/* ---- Drawing ---- */

/* Lines at least 10 pixels apart: the smallest multiple k of the grid
   step whose pixel distance truncates above 9. */
static void drawGrid(const plotDef *p, const curveEditDataDef *d) {
  double unit = (double)p->zoom * d->gridStep;
  // The negated comparisons also reject values that are not numbers, and the lower limit on unit
  // keeps k below about 9e9, within long long.
  if (!(d->gridStep > 0) || !(unit > 1e-9)) return;
  // Starts just under the answer so that the loop takes few steps. With unit 4, k starts at 2; 8
  // pixels is too close, so k becomes 3 and the lines are 12 pixels apart.
  long long k = (long long)(9.0 / unit);
  if (k < 1) k = 1;
  while ((long long)(unit * k) <= 9) k++;
  double step = (double)k * d->gridStep;
  // Enough lines at 10 pixels apart to cross the longer side, with a few spare; the breaks below
  // end the shorter direction early.
  int lines = 2 * (p->hw > p->hh ? p->hw : p->hh) / 10 + 3;
  setColor(d->gridColor);
  // Inverts screenX at the left edge to get the number of the first line in whole steps. Counting
  // from multiples of step keeps the grid fixed to the curve while scrolling.
  double left = trunc(((double)-p->hw / p->zoom - p->offX) / step);
  for (int i = 0; i < lines; i++) {
    int sx = screenX(p, (left + i) * step);
    if (sx >= p->cx + p->hw) break;
    putLine(sx, p->cy - p->hh, sx, p->cy + p->hh);
  }
  double top = trunc(((double)p->hh / p->zoom - p->offY) / step);
  for (int i = 0; i < lines; i++) {
    int sy = screenY(p, (top - i) * step);
    if (sy >= p->cy + p->hh) break;
    putLine(p->cx - p->hw, sy, p->cx + p->hw, sy);
  }
}

static void drawAxes(const plotDef *p, const curveEditDataDef *d) {
  setColor(d->axisColor);
  int ay = screenY(p, 0.0), ax = screenX(p, 0.0);
  putLine(p->cx - p->hw, ay, p->cx + p->hw, ay);
  if (d->xLabel) putString(d->xLabel, p->cx + p->hw - (int)strlen(d->xLabel) * charWidth, ay - 2);
  putLine(ax, p->cy - p->hh, ax, p->cy + p->hh);
  if (d->yLabel) putString(d->yLabel, ax + 2, p->cy - p->hh + lineHeight);
}

static void drawPolyline(const plotDef *p, const polygon2dDef *polygon) {
  for (int i = 0; i + 1 < polygon->nbPoints; i++)
    putLine(screenX(p, polygon->points[i].x), screenY(p, polygon->points[i].y), screenX(p, polygon->points[i + 1].x),
            screenY(p, polygon->points[i + 1].y));
}

void curveEditDraw(grObjDef *widget) {
  curveEditDataDef *d = dataOf(widget);
  if (!grDrawBegin(widget)) return;
  int x = widget->x, y = widget->y;
  if (!d) {
    setColor(grBlack);
    putRectangle(x, y, x + widget->width, y + widget->height);
    grDrawEnd(widget);
    return;
  }
  scrollDef bar = plotBar(widget, 1);
  scrollDraw(&bar);
  bar = plotBar(widget, 0);
  scrollDraw(&bar);
  plotDef p = plotOf(widget);
  // Points may map far outside the plot, so the clip, set after the bars are drawn, keeps the
  // grid, curve and labels off them.
  setParentClipRectangle(x, y, x + widget->width - 18, y + widget->height - 18);
  setColor(grBlack);
  putRectangle(p.cx - p.hw, p.cy - p.hh, p.cx + p.hw, p.cy + p.hh);
  drawGrid(&p, d);
  drawAxes(&p, d);
  const polygon2dDef *polygon = d->polygon;
  if (polygon) {
    setColor(d->curveColor);
    // The smoothed curve is a separate polygon, freed after drawing; the squares below still mark
    // the editable points.
    if (d->smooth && polygon->nbPoints >= 2) {
      polygon2dDef *curve = catmulSplineToPolygon2d(polygon, 4, 0);
      drawPolyline(&p, curve);
      freePolygon2d(curve);
    } else {
      drawPolyline(&p, polygon);
    }
    for (int i = 0; i < polygon->nbPoints; i++) {
      int sx = screenX(&p, polygon->points[i].x), sy = screenY(&p, polygon->points[i].y);
      putLine(sx - 3, sy - 3, sx + 3, sy - 3);
      putLine(sx + 3, sy - 3, sx + 3, sy + 3);
      putLine(sx + 3, sy + 3, sx - 3, sy + 3);
      putLine(sx - 3, sy + 3, sx - 3, sy - 3);
    }
  }
  setParentClipRectangle(0, 0, 0, 0);
  grDrawEnd(widget);
}

/* ---- Editing the points ---- */

static float bounded(float v, float low, float high) { return v < low ? low : v > high ? high : v; }

/* The first point within r of (px, py) on both axes, from first to last
   (both included or not); -1 when none is. */
static int pointNear(const polygon2dDef *polygon, float px, float py, float r, int first, int last) {
  // An empty range, such as 0 to -1 for a polygon without points, falls straight through to -1.
  for (int i = first; i <= last; i++)
    if (fabsf(px - polygon->points[i].x) < r && fabsf(py - polygon->points[i].y) < r) return i;
  return -1;
}

/* The point of segment (a, b) for a new point at (px, py): the foot of
   the perpendicular, or the end nearer to it when the foot lies beyond
   the segment's extent; a when the ends coincide. */
static point2dDef segmentCandidate(point2dDef a, point2dDef b, float px, float py) {
  float dx = b.x - a.x, dy = b.y - a.y, length2 = dx * dx + dy * dy;
  if (length2 == 0) return a;
  // t is the foot's position along the segment, 0 at a and 1 at b. For a (0,0), b (4,0) and
  // pointer (6,2), t is 24 / 16 = 1.5, so the foot (6,0) lies outside and b, the nearer end, is
  // returned.
  float t = ((px - a.x) * dx + (py - a.y) * dy) / length2;
  point2dDef foot = {a.x + t * dx, a.y + t * dy};
  int outside =
      foot.x < fminf(a.x, b.x) || foot.x > fmaxf(a.x, b.x) || foot.y < fminf(a.y, b.y) || foot.y > fmaxf(a.y, b.y);
  if (!outside) return foot;
  float da = (foot.x - a.x) * (foot.x - a.x) + (foot.y - a.y) * (foot.y - a.y);
  float db = (foot.x - b.x) * (foot.x - b.x) + (foot.y - b.y) * (foot.y - b.y);
  return db < da ? b : a;
}

/* Removes the middle point near the pointer, or else adds a point on the
   nearest segment; 1 when the points changed. */
static int removeOrAdd(polygon2dDef *polygon, float px, float py, float r) {
  int n = polygon->nbPoints;
  // Searching 1 to n - 2 protects both end points from removal; near an end the code goes on to
  // add a point instead.
  int near = n > 2 ? pointNear(polygon, px, py, r, 1, n - 2) : -1;
  if (near >= 0) {
    memmove(&polygon->points[near], &polygon->points[near + 1], (size_t)(n - near - 1) * sizeof(point2dDef));
    polygon->nbPoints--;
    return 1;
  }
  if (n < 2) return 0;
  int best = 0;
  float bestDistance = 0;
  point2dDef chosen = polygon->points[0];
  for (int i = 0; i + 1 < n; i++) {
    point2dDef c = segmentCandidate(polygon->points[i], polygon->points[i + 1], px, py);
    float distance = (c.x - px) * (c.x - px) + (c.y - py) * (c.y - py);
    // The strict comparison lets the earlier segment win a tie, as when two segments share the
    // nearest point.
    if (i == 0 || distance < bestDistance) {
      best = i;
      bestDistance = distance;
      chosen = c;
    }
  }
  // With n = 3 and best = 0, one point is copied, the new one goes to index 1 and the other two to
  // 2 and 3. The old array is freed only after both copies, and pointers into it become invalid.
  point2dDef *grown = (point2dDef *)gMallocArray((n + 1), sizeof(point2dDef));
  memcpy(grown, polygon->points, (size_t)(best + 1) * sizeof(point2dDef));
  grown[best + 1] = chosen;
  memcpy(grown + best + 2, polygon->points + best + 1, (size_t)(n - best - 1) * sizeof(point2dDef));
  gFree(polygon->points);
  polygon->points = grown;
  polygon->nbPoints = n + 1;
  return 1;
}

// Needs a picked index inside the polygon, which curveEditEvent checks first. In a polygon of one
// point that point is both first and last, so either end's locks hold it.
static void dragPicked(const curveEditDataDef *d, float px, float py) {
  polygon2dDef *polygon = d->polygon;
  int i = picked.index, last = polygon->nbPoints - 1;
  point2dDef *point = &polygon->points[i];
  int keepX = (i == 0 && d->lockFirstX) || (i == last && d->lockLastX);
  int keepY = (i == 0 && d->lockFirstY) || (i == last && d->lockLastY);
  if (!keepX) point->x = px;
  if (!keepY) point->y = py;
  // The limits apply to locked coordinates too: a locked value outside the range is moved to its
  // nearest bound on the first drag.
  point->x = bounded(point->x, d->xMin, d->xMax);
  point->y = bounded(point->y, d->yMin, d->yMax);
}

static int keyEvent(grObjDef *widget, curveEditDataDef *d, int key) {
  if (key == '+') {
    d->zoom += 0.25f;
  } else if (key == '-') {
    // Subtracting at 0.25 or below would reach zero or less, so from there the zoom is halved
    // instead, down to the minimum.
    if (d->zoom > 0.25f)
      d->zoom -= 0.25f;
    else
      d->zoom = d->zoom / 2 >= CURVE_EDIT_MIN_ZOOM ? d->zoom / 2 : CURVE_EDIT_MIN_ZOOM;
  } else if (key == 'w' || key == 'W') {
    d->hScroll = d->vScroll = 500;
  } else {
    return 1;
  }
  curveEditDraw(widget);
  return 1;
}

// For edits to the points only; scrolling and zooming redraw without calling the callback.
static void changed(grObjDef *widget, const curveEditDataDef *d) {
  curveEditDraw(widget);
  if (d->callback) d->callback(widget);
}

int curveEditEvent(int type, int x, int y, int key, grObjDef *widget) {
  curveEditDataDef *d = dataOf(widget);
  if (!d) return 1;
  scrollPairDef bars = {plotBar(widget, 1), plotBar(widget, 0), &d->vGrab, &d->hGrab, &d->vScroll, &d->hScroll};
  // The bars get the event first, so one they take neither picks nor edits a point. The pair holds
  // pointers into the data, which lets the helper update the scroll values and grabs; 2 asks for a
  // redraw.
  int taken = scrollPairEvent(&bars, type, x, y, key);
  if (taken == 2) curveEditDraw(widget);
  if (taken) return 1;
  // Handled before the polygon test, so zooming and recentring work on an empty plot.
  if (type == grEvKey) return keyEvent(widget, d, key);
  polygon2dDef *polygon = d->polygon;
  if (!polygon) return 1;
  plotDef p = plotOf(widget);
  // The inverse of screenX and screenY: with cx 100, zoom 50 and no offset, pixel 125 gives 0.5.
  float px = (float)(x - p.cx) / p.zoom - p.offX, py = (float)(p.cy - y) / p.zoom - p.offY;
  // Three pixels in curve units, matching the half side of the squares drawn on the points.
  float r = 3.0f / p.zoom;
  switch (type) {
    case grEvButtonDown:
      picked.widget = widget;
      // A press away from the points stores -1, so the drags that follow change nothing.
      picked.index = pointNear(polygon, px, py, r, 0, polygon->nbPoints - 1);
      break;
    case grEvDrag:
      // The upper bound is checked on each drag because a secondary press can shorten the polygon
      // after the pick.
      if (picked.widget != widget || picked.index < 0 || picked.index >= polygon->nbPoints) break;
      dragPicked(d, px, py);
      changed(widget, d);
      break;
    case grEvButtonUp: picked.index = -1; break;
    case grEvButton2Down:
      if (removeOrAdd(polygon, px, py, r)) changed(widget, d);
      break;
    default: break;
  }
  return 1;
}
