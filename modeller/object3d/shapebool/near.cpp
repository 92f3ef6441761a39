/* Which points of the operands lie near another, so that only those are grouped and measured. */
#include <string.h>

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

/* Keys of the sweep along x: at most this many bits, sorted in passes of
   SWEEP_DIGIT bits. */
#define SWEEP_KEY_BITS 22
#define SWEEP_DIGIT 11
/* Places along x per reach: a point meets the points whose place lies
   within a few of its own. */
#define PLACES_PER_REACH 2.0

/* Marks every two points within a little more than the reach of each
   other, in a sweep along x: the points sorted by their place along x (x
   counted in parts of the reach, in two counting passes), each meets the
   later points whose place lies within the reach of its own. Outlines
   whose points lie far apart compared with the reach cost a sort and a
   step or two per point. False when the sweep would meet more than a
   budget of pairs (many points at nearly one x, as along an upright
   side), with some of the marks set: the cells set each of those too.
   The points must be finite. */
static bool sweepNear(boolRunDef *run, const point2dDef *points, int count, float minX, float maxX,
                      unsigned char *marks) {
  const double reach = sqrt((double)run->reach.same2), range = (double)maxX - minX;
  double scale = PLACES_PER_REACH / reach;
  if (!(scale * range < (double)((1 << SWEEP_KEY_BITS) - 1)))
    scale = range > 0.0 ? ((1 << SWEEP_KEY_BITS) - 1) / range : 0.0;
  /* the places of two points within reach differ by at most the reach's
     places rounded up, and one more for the rounding of the products */
  const uint32_t window = (uint32_t)ceil(reach * scale) + 1;
  typedef struct {
    uint32_t key;
    int index;
  } placeDef;
  placeDef *places = (placeDef *)scratchTake(run, sizeof(placeDef) * 2 * (size_t)count);
  placeDef *spare = places + count;
  /* the places (below 2^SWEEP_KEY_BITS, as the scale keeps them) and the
     count of each digit of them, counted at once */
  const int digits = 1 << SWEEP_DIGIT;
  const uint32_t mask = (uint32_t)digits - 1;
  int *histograms = (int *)scratchTake(run, sizeof(int) * 2 * (size_t)(digits + 1));
  memset(histograms, 0, sizeof(int) * 2 * (size_t)(digits + 1));
  for (int i = 0; i < count; i++) {
    const uint32_t key = (uint32_t)(((double)points[i].x - minX) * scale);
    places[i] = {key, i};
    histograms[(key & mask) + 1]++;
    histograms[digits + 1 + (key >> SWEEP_DIGIT) + 1]++;
  }
  for (int pass = 0; pass < 2; pass++) {
    int *histogram = histograms + pass * (digits + 1);
    for (int d = 0; d < digits; d++) histogram[d + 1] += histogram[d];
    for (int i = 0; i < count; i++) spare[histogram[(places[i].key >> (pass * SWEEP_DIGIT)) & mask]++] = places[i];
    std::swap(places, spare);
  }
  scratchGive(run, histograms);
  /* both passes done, the sorted places are where they started */
  const float near2 = run->reach.same2 * 1.0001f;
  const int64_t budget = 8 * (int64_t)count + 65536;
  int64_t looks = 0;
  bool swept = true;
  for (int i = 0; i < count && swept; i++) {
    const point2dDef &p = points[places[i].index];
    const uint32_t last = places[i].key + window;
    for (int j = i + 1; j < count && places[j].key <= last; j++) {
      if (++looks > budget) {
        swept = false;
        break;
      }
      const point2dDef &q = points[places[j].index];
      const float dx = p.x - q.x, dy = p.y - q.y;
      if (dx * dx + dy * dy < near2) marks[places[i].index] = marks[places[j].index] = 1;
    }
  }
  scratchGive(run, places);
  return swept;
}

/* Points are first met in a sweep along x (sweepNear); where that would
   meet too many pairs, they are laid in cells at least twice as wide as
   the reach in force: two points within reach then lie in one cell or in
   two beside each other, with room to spare for the rounding of their
   cells. Outlines whose points lie far apart compared with the reach
   (most, once the reach follows their spacing) mark only the few points
   about their crossings, and the stages after look at those alone.
   Outlines that gained many items at their crossings (`added`: stars
   crossing at every tip, zigzags crossing at every side) have most of
   their points at one, and all are marked without a search. */
void findNearPoints(boolRunDef *run, const shape2dDef *a, const shape2dDef *b, int added, nearPointsDef *near) {
  const int total = shape2dNbPoints(a) + shape2dNbPoints(b);
  scratchVector<point2dDef> points((size_t)total, run);
  int count = 0;
  for (const shape2dDef *s : {a, b})
    for (int i = 0; i < s->nbCurves; i++) {
      const curve2dDef *c = s->curves[i];
      for (int k = 0; k < c->nbPoints; k++) {
        const curve2dPtDef *p = &c->points[k];
        points[(size_t)count] = {p->x, p->y};
        count += p->onCurve == 1 && fabsf(p->x) <= FLT_MAX && fabsf(p->y) <= FLT_MAX;
      }
    }
  points.resize((size_t)count);
  near->covers2 = run->reach.same2;
  if (everyPointNear.load(std::memory_order_relaxed) || (int64_t)added * CROSSED_OUTLINES >= total) {
    near->marks.assign((size_t)count, 1);
    return;
  }
  near->marks.assign((size_t)count, 0);
  float minX = INFINITY, maxX = -INFINITY;
  for (const point2dDef &p : points) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
  }
  if (sweepNear(run, points.data(), count, minX, maxX, near->marks.data())) return;
  /* no narrower than makes about two columns per point, so that they are
     laid out by a count per column rather than sorted */
  const float columnWide = (maxX - minX) / (COLUMNS_PER_POINT * (float)std::max(1, count)) / CELL_WIDENING;
  reachScope wide(run, std::max(4.0f * run->reach.same2, isfinite(columnWide) ? columnWide * columnWide : 0.0f));
  pointGridDef grid;
  buildPointGrid(run, &grid, points.data(), count);
  markCrowded(&grid, near->marks.data());
  freePointGrid(run, &grid);
}

}  // namespace shapebool
