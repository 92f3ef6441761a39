/* Integer spline curves by forward differencing and recursive halving. */
#include "intspline.h"

#include <stdint.h>
#include <stdlib.h>

#include "canvasdraw.h"
#include "zkmem.h"

/* One coordinate of a cubic c3 t^3 + c2 t^2 + c1 t + c0 (12 fraction bits)
   walked from t = 0 to 1 in n equal steps by forward differences. */
typedef struct {
  // d1 is what the next step adds to position, d2 what it adds to d1, and d3, the constant third
  // difference, what it adds to d2.
  int64_t position, d1, d2, d3;
} forwardDifferenceDef;

// a and b are the cubic and quadratic terms for one step of 1/n, from which the starting
// differences follow; n must not be 0. For t^2 in 2 steps (c[2] = 4096), b = 1024, d1 = 1024 and
// d2 = 2048, so position goes to 1024 and then 4096.
static forwardDifferenceDef forwardStart(const int64_t c[4], int64_t n) {
  int64_t a = c[3] / (n * n * n), b = c[2] / (n * n);
  forwardDifferenceDef f = {c[0], c[1] / n + a + b, 2 * b + 6 * a, 6 * a};
  return f;
}

/* The whole number after one more step. */
static inline int forwardStep(forwardDifferenceDef *f) {
  // The order matters: position takes the old d1, and d1 the old d2.
  f->position += f->d1;
  f->d1 += f->d2;
  f->d2 += f->d3;
  return (int)(f->position >> 12);
}

/* The cubic of coefficients cx, cy (c3, c2, c1, c0 each) in steps: visit is
   called with each point after a step, for the first limit steps. */
template <typename Visit>
static void walkCubic(const int64_t cx[4], const int64_t cy[4], int steps, int limit, Visit visit) {
  // The step size comes from steps, so a limit below it stops early along the same curve without
  // moving its points.
  forwardDifferenceDef fx = forwardStart(cx, steps), fy = forwardStart(cy, steps);
  for (int i = 0; i < limit; i++) {
    int x = forwardStep(&fx);
    visit(x, forwardStep(&fy));
  }
}

/* Bezier coefficients of one coordinate (control values p0..p3). */
static void bezierCoefficients(int64_t p0, int64_t p1, int64_t p2, int64_t p3, int64_t c[4]) {
  // At t = 1 the four coefficients add up to p3 * 4096, so the cubic ends on the last control
  // value.
  c[3] = (-p0 + 3 * p1 - 3 * p2 + p3) * 4096;
  c[2] = (3 * p0 - 6 * p1 + 3 * p2) * 4096;
  c[1] = (3 * p1 - 3 * p0) * 4096;
  c[0] = p0 * 4096;
}

/* Catmull-Rom coefficients of one coordinate of the segment from q1 to q2. */
static void catmulCoefficients(int64_t q0, int64_t q1, int64_t q2, int64_t q3, int64_t c[4]) {
  // Multiplying before halving keeps the halves exact. The coefficients add up to q2 * 4096, so
  // the cubic ends where the next segment starts.
  c[3] = (-q0 + 3 * q1 - 3 * q2 + q3) * 4096 / 2;
  c[2] = (2 * q0 - 5 * q1 + 4 * q2 - q3) * 4096 / 2;
  c[1] = (q2 - q0) * 4096 / 2;
  c[0] = q1 * 4096;
}

// forwardStart divides by the step count, so 0 and negative values become 1.
static inline int stepCount(int steps) { return steps < 1 ? 1 : steps; }

static void bezier(const intPointDef control[4], int64_t cx[4], int64_t cy[4]) {
  bezierCoefficients(control[0].x, control[1].x, control[2].x, control[3].x, cx);
  bezierCoefficients(control[0].y, control[1].y, control[2].y, control[3].y, cy);
}

/* Coefficients of Catmull-Rom segment i of the curve. */
static void catmulSegment(int count, const intPointDef *points, int i, int closed, int64_t cx[4], int64_t cy[4]) {
  int i0, i2, i3;
  if (closed) {
    // Neighbours wrap around, and adding count first keeps the remainder from being negative. With
    // 4 points, segment 0 uses points 3, 0, 1 and 2.
    i0 = (i + count - 1) % count;
    i2 = (i + 1) % count;
    i3 = (i + 2) % count;
  } else {
    // An open curve has no neighbour beyond its ends, so the end point is used twice.
    i0 = i > 0 ? i - 1 : 0;
    i2 = i + 1;
    i3 = i + 2 < count ? i + 2 : count - 1;
  }
  const intPointDef *q0 = &points[i0], *q1 = &points[i], *q2 = &points[i2], *q3 = &points[i3];
  catmulCoefficients(q0->x, q1->x, q2->x, q3->x, cx);
  catmulCoefficients(q0->y, q1->y, q2->y, q3->y, cy);
}

static int segmentCount(int count, int closed) {
  if (count <= 0) return 0;
  return closed ? count : count - 1;
}

int bSplineLines(const intPointDef control[4], int steps, intLineFunc line, void *context) {
  steps = stepCount(steps);
  int64_t cx[4], cy[4];
  bezier(control, cx, cy);
  int px = control[0].x, py = control[0].y;
  walkCubic(cx, cy, steps, steps, [&](int x, int y) {
    line(context, px, py, x, y);
    px = x;
    py = y;
  });
  return steps;
}

int catmulSplineLines(int count, const intPointDef *points, int steps, int closed, intLineFunc line, void *context) {
  steps = stepCount(steps);
  int segments = segmentCount(count, closed);
  for (int i = 0; i < segments; i++) {
    int64_t cx[4], cy[4];
    catmulSegment(count, points, i, closed, cx, cy);
    // Starting again from the given point keeps rounding in one segment from carrying into the
    // next.
    int px = points[i].x, py = points[i].y;
    walkCubic(cx, cy, steps, steps, [&](int x, int y) {
      line(context, px, py, x, y);
      px = x;
      py = y;
    });
  }
  return segments;
}

static void quadHalves(int64_t x0, int64_t y0, int64_t x1, int64_t y1, int64_t x2, int64_t y2, intLineFunc line,
                       void *context) {
  int64_t ax = (x0 + x1) >> 1, ay = (y0 + y1) >> 1, bx = (x1 + x2) >> 1, by = (y1 + y2) >> 1;
  int64_t mx = (ax + bx) >> 1, my = (ay + by) >> 1;
  // A half is drawn as one line once its control point is less than 6, in summed x and y distance,
  // from the middle of its chord. For (0,0),(20,40),(40,0) the distance is 10, so the half is
  // split again; its own first half then has 3 and becomes the line (0,0) to (10,15).
  if (llabs(ax - ((x0 + mx) >> 1)) + llabs(ay - ((y0 + my) >> 1)) < 6)
    line(context, (int)x0, (int)y0, (int)mx, (int)my);
  else
    quadHalves(x0, y0, ax, ay, mx, my, line, context);
  if (llabs(bx - ((x2 + mx) >> 1)) + llabs(by - ((y2 + my) >> 1)) < 6)
    line(context, (int)mx, (int)my, (int)x2, (int)y2);
  else
    quadHalves(mx, my, bx, by, x2, y2, line, context);
}

void quadSplineLines(const quadSplineDef *curve, intLineFunc line, void *context) {
  quadHalves(curve->x0, curve->y0, curve->x1, curve->y1, curve->x2, curve->y2, line, context);
}

typedef struct {
  canvasDef *canvas;
  int index;
} canvasPenDef;

static void canvasLine(void *context, int x1, int y1, int x2, int y2) {
  canvasPenDef *pen = (canvasPenDef *)context;
  lineCanvas(pen->canvas, x1, y1, x2, y2, pen->index);
}

int canvasBSpline(canvasDef *canvas, const intPointDef control[4], int steps, int index) {
  canvasPenDef pen = {canvas, index};
  return bSplineLines(control, steps, canvasLine, &pen);
}

int canvasCatmulSplineClosed(canvasDef *canvas, int count, const intPointDef *points, int steps, int index) {
  return canvasCatmulSpline(canvas, count, points, steps, index, 1);
}

int canvasCatmulSpline(canvasDef *canvas, int count, const intPointDef *points, int steps, int index, int closed) {
  canvasPenDef pen = {canvas, index};
  return catmulSplineLines(count, points, steps, closed, canvasLine, &pen);
}

static void setPolygonSize(polygonDef *polygon, int count) {
  polygon->count = count;
  polygon->points = count > 0 ? (intPointDef *)gMallocArray(count, sizeof(intPointDef)) : NULL;
}

void bSplineToPolygon(const intPointDef control[4], int steps, polygonDef *polygon) {
  steps = stepCount(steps);
  setPolygonSize(polygon, steps + 1);
  intPointDef *out = polygon->points;
  *out++ = control[0];
  int64_t cx[4], cy[4];
  bezier(control, cx, cy);
  walkCubic(cx, cy, steps, steps, [&](int x, int y) { *out++ = {x, y}; });
}

void catmulSplineToPolygonClosed(int count, const intPointDef *points, int steps, polygonDef *polygon) {
  catmulSplineToPolygon(count, points, steps, polygon, 1);
}

void catmulSplineToPolygon(int count, const intPointDef *points, int steps, polygonDef *polygon, int closed) {
  steps = stepCount(steps);
  int segments = segmentCount(count, closed);
  // A segment writes its start and steps - 1 points after it, and an open curve adds the last
  // point. 4 points in 10 steps give 40 when closed and 31 when open.
  setPolygonSize(polygon, segments * steps + (!closed && count > 0));
  intPointDef *out = polygon->points;
  for (int i = 0; i < segments; i++) {
    int64_t cx[4], cy[4];
    catmulSegment(count, points, i, closed, cx, cy);
    *out++ = points[i];
    // The final step is left out because it would land on the start of the following segment,
    // which is written from points.
    walkCubic(cx, cy, steps, steps - 1, [&](int x, int y) { *out++ = {x, y}; });
  }
  if (!closed && count > 0) *out = points[count - 1];
}
