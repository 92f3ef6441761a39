/* Curves flattened for the crossing search and for the inside tests. */
#include <limits.h>
#include <string.h>

#include <algorithm>

#include "places.h"
#include "shapebool.h"

namespace shapebool {

static int segmentCount(const curve2dDef *curve, const polygon2dDef *polygon) {
  return curve->closed ? polygon->nbPoints : polygon->nbPoints - 1;
}

/* The polygon of a curve whose items are all on-curve, copied while they
   are checked: the items themselves, as curve2dToPolygon2d makes it. Null
   when an item is a handle. */
static polygon2dDef *itemsPolygon(const curve2dDef *c) {
  const int n = c->nbPoints;
  if (n <= 0 || n > INT_MAX / (int)sizeof(point2dDef)) return NULL;
  if (c->points[0].onCurve != 1) return NULL;
  polygon2dDef *polygon = newPolygon2d(n);
  for (int i = 0; i < n; i++) {
    if (c->points[i].onCurve != 1) {
      freePolygon2d(polygon);
      return NULL;
    }
    polygon->points[i] = {c->points[i].x, c->points[i].y};
  }
  return polygon;
}

/* Makes f the flattened curve c unless it is made already; f->segs is 0
   when c has no segment. The boxes of the runs are made at once, while
   whether every segment's box is a number is found; those of the segments
   wait until the search looks into their run. */
void flatten(boolRunDef *, flatCurveDef *f, const curve2dDef *c) {
  if (f->made) return;
  f->made = true;
  f->polygon = itemsPolygon(c);
  f->straight = f->polygon != NULL;
  if (!f->polygon) f->polygon = curve2dToPolygon2d(c, CROSS_STEPS);
  f->segs = f->polygon ? std::max(0, segmentCount(c, f->polygon)) : 0;
  f->runBoxes.clear();
  f->numbers = true;
  if (f->segs == 0) return;
  f->runBoxes.resize(((size_t)f->segs + RUN_SEGMENTS - 1) / RUN_SEGMENTS);
  f->numbers = runBoxes(f->polygon->points, f->polygon->nbPoints, f->segs, f->runBoxes.data());
  f->segmentBoxes.reset(new boxDef[(size_t)f->segs]);
  f->boxed.assign(f->runBoxes.size(), 0);
}

/* ------------------------------------------------------------------------
   Inside tests against an operand: the edges of all its curves flattened,
   against which many points are tested at once (insideAll). The parity of
   the crossings counted over all curves is the parity of the number of
   curves holding the point.
   ------------------------------------------------------------------------ */

void buildInsideIndex(insideIndexDef *x, const shape2dDef *shape) {
  memset(x, 0, sizeof *x);
  polygon2dDef **flat = (polygon2dDef **)gMallocArray(std::max(1, shape->nbCurves), sizeof(polygon2dDef *));
  int total = 0;
  for (int i = 0; i < shape->nbCurves; i++) {
    flat[i] = curve2dToPolygon2d(shape->curves[i], CROSS_STEPS);
    if (flat[i]) total += flat[i]->nbPoints;
  }
  x->edges = (edgeDef *)gMallocArray(std::max(1, total), sizeof(edgeDef));
  for (int i = 0; i < shape->nbCurves; i++) {
    const polygon2dDef *p = flat[i];
    for (int k = 0; p && k < p->nbPoints; k++) {
      edgeDef e = {p->points[k], p->points[k + 1 < p->nbPoints ? k + 1 : 0]};
      if (e.a.y == e.b.y) continue; /* never counts */
      x->edges[x->nbEdges++] = e;
    }
    freePolygon2d(flat[i]);
  }
  gFree(flat);
}

void freeInsideIndex(insideIndexDef *x) { gFree(x->edges); }

}  // namespace shapebool
