/* Curves flattened for the crossing search and for the inside tests. */
#include <string.h>

#include <algorithm>

#include "places.h"
#include "shapebool.h"

namespace shapebool {

static int segmentCount(const curve2dDef *curve, const polygon2dDef *polygon) {
  return curve->closed ? polygon->nbPoints : polygon->nbPoints - 1;
}

/* Makes f the flattened curve c unless it is made already; f->segs is 0
   when c has no segment. */
void flatten(boolRunDef *run, flatCurveDef *f, const curve2dDef *c) {
  if (f->made) return;
  f->made = true;
  f->polygon = curve2dToPolygon2d(c, CROSS_STEPS);
  f->segs = f->polygon ? std::max(0, segmentCount(c, f->polygon)) : 0;
  f->segmentBoxes.resize((size_t)f->segs);
  f->runBoxes.clear();
  f->numbers = true;
  if (f->segs == 0) return;
  int runs;
  boxDef *boxes = runBoxes(run, f->polygon->points, f->polygon->nbPoints, f->segs, &runs, f->segmentBoxes.data());
  f->runBoxes.assign(boxes, boxes + runs);
  scratchGive(run, boxes);
  bool nan = false;
  for (const boxDef &b : f->segmentBoxes) nan |= isnan(b.minX + b.minY + b.maxX + b.maxY);
  f->numbers = !nan;
}

/* ------------------------------------------------------------------------
   Inside tests against an operand: the edges of all its curves flattened,
   against which many points are tested at once (insideAll). The parity of
   the crossings counted over all curves is the parity of the number of
   curves holding the point.
   ------------------------------------------------------------------------ */

void buildInsideIndex(insideIndexDef *x, const shape2dDef *shape) {
  memset(x, 0, sizeof *x);
  polygon2dDef **flat = (polygon2dDef **)gMalloc((int)sizeof(polygon2dDef *) * std::max(1, shape->nbCurves));
  int total = 0;
  for (int i = 0; i < shape->nbCurves; i++) {
    flat[i] = curve2dToPolygon2d(shape->curves[i], CROSS_STEPS);
    if (flat[i]) total += flat[i]->nbPoints;
  }
  x->edges = (edgeDef *)gMalloc((int)sizeof(edgeDef) * std::max(1, total));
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
