/* Which points of the operands lie near another, so that only those are grouped and measured. */
#include <algorithm>
#include <atomic>

#include "places.h"
#include "shapebool.h"

namespace shapebool {

std::atomic<bool> everyPointNear{false};

/* Columns of cells per point, a little below what buildPointGrid lays out
   without sorting. */
#define COLUMNS_PER_POINT 1.75f

/* Outlines that gained one item in this many at their crossings are all
   taken as near. */
#define CROSSED_OUTLINES 4

/* The points are laid in cells at least twice as wide as the reach in
   force: two points within reach then lie in one cell or in two beside
   each other, with room to spare for the rounding of their cells. Outlines whose
   points lie far apart compared with the reach (most, once the reach
   follows their spacing) mark only the few points about their crossings,
   and the stages after look at those alone. Outlines that gained many
   items at their crossings (`added`: stars crossing at every tip,
   zigzags crossing at every side) have most of their points at one, and
   all are marked without a search. */
void findNearPoints(boolRunDef *run, const shape2dDef *a, const shape2dDef *b, int added, nearPointsDef *near) {
  scratchVector<point2dDef> points(run);
  const int total = shape2dNbPoints(a) + shape2dNbPoints(b);
  points.reserve((size_t)total);
  for (const shape2dDef *s : {a, b})
    for (int i = 0; i < s->nbCurves; i++) {
      const curve2dDef *c = s->curves[i];
      for (int k = 0; k < c->nbPoints; k++) {
        const curve2dPtDef *p = &c->points[k];
        if (p->onCurve == 1 && isfinite(p->x) && isfinite(p->y)) points.push_back({p->x, p->y});
      }
    }
  const int count = (int)points.size();
  near->covers2 = run->reach.same2;
  if (everyPointNear.load(std::memory_order_relaxed) || (int64_t)added * CROSSED_OUTLINES >= total) {
    near->marks.assign((size_t)count, 1);
    return;
  }
  near->marks.assign((size_t)count, 0);
  /* no narrower than makes about two columns per point, so that they are
     laid out by a count per column rather than sorted */
  float minX = INFINITY, maxX = -INFINITY;
  for (const point2dDef &p : points) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
  }
  const float columnWide = (maxX - minX) / (COLUMNS_PER_POINT * (float)std::max(1, count)) / CELL_WIDENING;
  reachScope wide(run, std::max(4.0f * run->reach.same2, isfinite(columnWide) ? columnWide * columnWide : 0.0f));
  pointGridDef grid;
  buildPointGrid(run, &grid, points.data(), count);
  markCrowded(&grid, near->marks.data());
  freePointGrid(run, &grid);
}

}  // namespace shapebool
