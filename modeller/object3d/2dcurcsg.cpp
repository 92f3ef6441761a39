/* Crossing points of 2D curves, and union, intersection, difference and
   exclusive or of shapes traced piece by piece over their control points. */
#include "2dcurcsg.h"

#include <float.h>
#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "3dgeom.h"
#include "zkmem.h"

/* Steps per Bezier stretch of the crossing search and of the inside tests. */
#define CROSS_STEPS 24
/* Segments whose lines meet at a sine of angle below this are met in double
   precision. */
#define NEARLY_PARALLEL 1e-4f
/* A line crossing that misses a segment end by less than this (and than
   the reach in force) still counts. */
#define NEAR_END 0.001f
/* Squared distance within which a crossing reuses an on-curve point, and
   below which on-curve points of the operands meet, for outlines whose
   points lie far apart compared with it. */
#define SAME_POINT2 0.001f
/* Outlines whose points lie closer together meet within a reach of this
   fraction of their spacing (their size over their item count), so that
   points that are merely close are not taken for one; but never closer
   than this many units in the last place of their largest coordinate, so
   that a crossing computed from rounded values still meets the point it
   falls on. */
#define REACH_OF_SPACING (1.0f / 16)
#define REACH_ULPS 64.0f
/* Nor wider than REACH_OF_WIDTH of the thinner side of an outline over
   THIN_ASPECT times longer than wide: such an outline (one zigzagging over
   a line) has features across its width within a few units in the last
   place of its length, and points across its width are not one. */
#define REACH_OF_WIDTH (1.0f / 128)
#define THIN_ASPECT 1024.0f

/* The squared reach of an operation, never above SAME_POINT2; and the
   cells that sort points by place for it, a little wider than the reach,
   so that points within reach of each other lie in one cell or in two
   neighbouring ones. Cells no wider than the reach keep a search from
   meeting every point of a crowd far denser than SAME_POINT2 when the
   reach has shrunk to the crowd's spacing. */
typedef struct {
  float same2;
  float cellScale; /* cells per unit */
} reachDef;

#define CELL_WIDENING 1.01f

/* The reach an operation starts with: SAME_POINT2, with
   sqrtf(SAME_POINT2) * CELL_WIDENING written out as a constant. */
static const reachDef FIRST_REACH = {SAME_POINT2, 1.0f / (0.0316227766f * CELL_WIDENING)};

/* The box of a shape's curves that have items (their boxes must be
   current), left as it is when none has; how many items they hold. */
static int shapeBounds(const shape2dDef *s, float *minX, float *minY, float *maxX, float *maxY) {
  int items = 0;
  for (int i = 0; i < s->nbCurves; i++) {
    const curve2dDef *c = s->curves[i];
    if (c->nbPoints <= 0) continue;
    *minX = std::min(*minX, c->minX);
    *maxX = std::max(*maxX, c->maxX);
    *minY = std::min(*minY, c->minY);
    *maxY = std::max(*maxY, c->maxY);
    items += c->nbPoints;
  }
  return items;
}

/* The width of a shape far thinner than long (see THIN_ASPECT): the
   thinner side of its box; infinity for any other. The curves' boxes must
   be current. */
static float thinWidth(const shape2dDef *s) {
  float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
  shapeBounds(s, &minX, &minY, &maxX, &maxY);
  const float thinner = std::min(maxX - minX, maxY - minY), longer = std::max(maxX - minX, maxY - minY);
  return thinner > 0.0f && isfinite(longer) && thinner * THIN_ASPECT < longer ? thinner : INFINITY;
}

/* The reach for two shapes: SAME_POINT2, or less when the items of one of
   them lie closer together (its box's longer side over its item count),
   down to what the precision of their coordinates allows, and never wider
   than a fraction of the width of one far thinner than long. The curves'
   boxes must be current. */
static float reachFor(const shape2dDef *a, const shape2dDef *b) {
  float reach = sqrtf(SAME_POINT2), largest = 0.0f;
  for (const shape2dDef *s : {a, b}) {
    float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    const int items = shapeBounds(s, &minX, &minY, &maxX, &maxY);
    if (items == 0) continue;
    float size = std::max(maxX - minX, maxY - minY);
    if (size > 0.0f && isfinite(size)) reach = std::min(reach, REACH_OF_SPACING * size / (float)items);
    largest = std::max(largest, std::max(std::max(fabsf(minX), fabsf(maxX)), std::max(fabsf(minY), fabsf(maxY))));
  }
  float ulp = isfinite(largest) ? largest * FLT_EPSILON : 0.0f;
  reach = std::min(sqrtf(SAME_POINT2), std::max(reach, REACH_ULPS * ulp));
  reach = std::min(reach, REACH_OF_WIDTH * std::min(thinWidth(a), thinWidth(b)));
  return reach * reach;
}

static int wrap(int i, int n) { return ((i % n) + n) % n; }
/* i in [0, 2n) brought into [0, n). */
static int wrapOnce(int i, int n) { return i >= n ? i - n : i; }

/* ------------------------------------------------------------------------
   Work area: the large temporaries of an operation are carved from one
   block, kept from one operation to the next (up to SCRATCH_KEPT bytes),
   so that an operation on long outlines does not take fresh pages from
   the system for them and give them back every time. A block that does
   not fit comes from the heap, and the area is made large enough for it
   when the outermost step using it ends. Under the address sanitizer every
   block comes from the heap, so that overruns are caught.
   ------------------------------------------------------------------------ */

#if defined(__SANITIZE_ADDRESS__)
#define SCRATCH_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SCRATCH_OFF 1
#endif
#endif

#define SCRATCH_KEPT ((size_t)32 << 20)
#define SCRATCH_HEAD 16 /* before each block: the fill before it, and its end */

typedef struct {
  unsigned char *base;
  size_t size, used;
  size_t spilled; /* bytes taken from the heap by the outermost step */
  size_t wanted;  /* the fill the area fell short of, 0 when it never did */
  int depth;      /* steps using the area, nested */
} scratchDef;

/* One operation under way, handed to each of its steps: the reach within
   which its points meet, its work area and the points, ends and edges it
   has looked at one by one. Each entry point starts one (startRun) and
   ends it (endRun); a step that works to another reach puts it in force
   for its own time only (reachScope). */
typedef struct {
  reachDef reach;
  scratchDef scratch;
  long long looks;
} boolRunDef;

/* Makes same2 the run's reach, with cells to suit it. */
static void putReach(boolRunDef *run, float same2) {
  float side = sqrtf(same2) * CELL_WIDENING;
  run->reach.same2 = same2;
  /* no reach at all meets nothing: any cells will do */
  run->reach.cellScale = side > 0.0f && isfinite(1.0f / side) ? 1.0f / side : 1.0f;
}

/* Puts a reach in force in a run for the life of the scope. */
struct reachScope {
  boolRunDef *run;
  reachDef saved;
  reachScope(boolRunDef *r, float same2) : run(r), saved(r->reach) { putReach(r, same2); }
  ~reachScope() { run->reach = saved; }
  reachScope(const reachScope &) = delete;
  reachScope &operator=(const reachScope &) = delete;
};

/* The looks of every operation ended so far. */
static std::atomic<long long> looksSoFar;

long long shape2dBooleanLooks(void) { return looksSoFar.load(std::memory_order_relaxed); }

/* The work area kept between operations: an operation takes it when it
   starts and gives it back when it ends, so that two operations at once
   never share one (the later starts with none). The holder is made by the
   first operation, after the allocator's report is set up, so that its
   block is released before that report lists the blocks left. */
struct keptAreaDef {
  std::mutex lock;
  unsigned char *base = NULL;
  size_t size = 0;
  ~keptAreaDef() { gFreeAny(base); }
};

static keptAreaDef &keptArea(void) {
  static keptAreaDef kept;
  return kept;
}

/* A run with the first reach and the kept work area. */
static void startRun(boolRunDef *run) {
  memset(run, 0, sizeof *run);
  run->reach = FIRST_REACH;
  keptAreaDef &kept = keptArea();
  std::lock_guard<std::mutex> hold(kept.lock);
  std::swap(run->scratch.base, kept.base);
  std::swap(run->scratch.size, kept.size);
}

/* Counts the run's looks and keeps the larger of its work area and the
   one kept meanwhile. */
static void endRun(boolRunDef *run) {
  looksSoFar.fetch_add(run->looks, std::memory_order_relaxed);
  keptAreaDef &kept = keptArea();
  unsigned char *spare = run->scratch.base;
  size_t size = run->scratch.size;
  {
    std::lock_guard<std::mutex> hold(kept.lock);
    if (size > kept.size) {
      std::swap(kept.base, spare);
      std::swap(kept.size, size);
    }
  }
  gFreeAny(spare);
}

static void scratchBegin(boolRunDef *run) { run->scratch.depth++; }

/* Ends a step: every block it took must have been given back. */
static void scratchEnd(boolRunDef *run) {
  scratchDef *s = &run->scratch;
  if (--s->depth > 0) return;
  s->used = 0;
  if (s->wanted > s->size) {
    gFreeAny(s->base);
    s->size = 0;
    s->base = NULL;
    if (s->wanted <= SCRATCH_KEPT) {
      size_t size = std::min(SCRATCH_KEPT, s->wanted + s->wanted / 2);
      s->base = (unsigned char *)gMalloc((int)size);
      if (s->base) s->size = size;
    }
  }
  s->wanted = s->spilled = 0;
}

static void *scratchTake(boolRunDef *run, size_t bytes) {
  scratchDef *s = &run->scratch;
  size_t need = SCRATCH_HEAD + ((bytes + 15) & ~(size_t)15);
#ifndef SCRATCH_OFF
  if (s->depth > 0 && s->used + need <= s->size) {
    unsigned char *block = s->base + s->used;
    ((size_t *)block)[0] = s->used;
    s->used += need;
    ((size_t *)block)[1] = s->used;
    return block + SCRATCH_HEAD;
  }
#endif
  if (s->depth > 0) {
    s->spilled += need;
    s->wanted = std::max(s->wanted, s->used + s->spilled);
  }
  return gMalloc((int)std::max((size_t)1, bytes));
}

/* A block from the area goes back when it is the last one taken (else
   with the step); one from the heap goes back to it. */
static void scratchGive(boolRunDef *run, void *p) {
  scratchDef *s = &run->scratch;
  unsigned char *u = (unsigned char *)p;
  if (s->base && u >= s->base + SCRATCH_HEAD && u <= s->base + s->size) {
    const size_t *head = (const size_t *)(u - SCRATCH_HEAD);
    if (head[1] == s->used) s->used = head[0];
    return;
  }
  gFree(p);
}

/* A std::vector whose storage comes from a run's work area: reserved once
   at its final size, it costs no system block, and the vectors of one
   function go back in the reverse order of their making, as the area
   wants. Made from the run (scratchVector<int> v(run)). */
template <class T>
struct scratchAllocator {
  typedef T value_type;
  boolRunDef *run;
  scratchAllocator(boolRunDef *r) : run(r) {}
  template <class U>
  scratchAllocator(const scratchAllocator<U> &other) : run(other.run) {}
  T *allocate(size_t n) { return (T *)scratchTake(run, sizeof(T) * n); }
  void deallocate(T *p, size_t) { scratchGive(run, p); }
  template <class U>
  bool operator==(const scratchAllocator<U> &other) const {
    return run == other.run;
  }
  template <class U>
  bool operator!=(const scratchAllocator<U> &other) const {
    return run != other.run;
  }
};

template <class T>
using scratchVector = std::vector<T, scratchAllocator<T>>;

/* ------------------------------------------------------------------------
   Segment tests
   ------------------------------------------------------------------------ */

int curve2dPointIn2dSegment(const point2dDef *p, const point2dDef *a, const point2dDef *b) {
  float dx = b->x - a->x, dy = b->y - a->y;
  if ((p->x - a->x) * dy - (p->y - a->y) * dx != 0.0f) return 0;
  float t;
  if (dx != 0.0f)
    t = (p->x - a->x) / dx;
  else if (dy != 0.0f)
    t = (p->y - a->y) / dy;
  else
    return 0;
  return t >= 0.0f && t <= 1.0f;
}

static float distance2(const point2dDef *a, const point2dDef *b) {
  float dx = a->x - b->x, dy = a->y - b->y;
  return dx * dx + dy * dy;
}

/* Adds a coincidence: the first goes to entry 0, a later one to entry 1
   unless it is entry 0's point again. Segments on one line can meet at
   three of their four ends with two of them equal (one segment ending on
   the other's end); the repeat must not push out the other end of the
   overlap. */
static void addCoincidence(crossResultDef *out, const point2dDef *p, float onFirst, float onSecond) {
  out->nbPoints++;
  if (out->nbEntries > 0 && p->x == out->points[0].x && p->y == out->points[0].y) return;
  int e = out->nbEntries == 0 ? 0 : 1;
  out->points[e] = *p;
  out->posOnFirst[e] = onFirst;
  out->posOnSecond[e] = onSecond;
  out->nbEntries = e + 1;
}

/* curve2dSegmentIntersect for points within squared distance same2 of
   each other meeting. */
static int segmentIntersect(float same2, const point2dDef *p1, const point2dDef *p2, const point2dDef *q1,
                            const point2dDef *q2, crossResultDef *out) {
  point2dDef d1 = {p2->x - p1->x, p2->y - p1->y}, d2 = {q2->x - q1->x, q2->y - q1->y};
  float den = d2.y * d1.x - d2.x * d1.y;
  float nA = (p1->x - q1->x) * d2.y - (p1->y - q1->y) * d2.x;
  float nB = (q1->x - p1->x) * d1.y - (q1->y - p1->y) * d1.x;
  out->nbPoints = 0;
  out->nbEntries = 0;
  /* Nearly parallel (a crossing rounded a little off the line it lies on):
     in single precision they would meet at a point made of rounding
     errors; in double the differences and products are exact. */
  const int nearlyParallel = den != 0.0f && den * den < NEARLY_PARALLEL * NEARLY_PARALLEL *
                                                            ((d1.x * d1.x + d1.y * d1.y) * (d2.x * d2.x + d2.y * d2.y));
  double exactT = 0.0, exactU = 0.0;
  point2dDef exactX = {0.0f, 0.0f};
  if (nearlyParallel) {
    const double e1x = (double)p2->x - p1->x, e1y = (double)p2->y - p1->y;
    const double e2x = (double)q2->x - q1->x, e2y = (double)q2->y - q1->y;
    const double exactDen = e2y * e1x - e2x * e1y;
    const double exactA = ((double)p1->x - q1->x) * e2y - ((double)p1->y - q1->y) * e2x;
    if (exactDen == 0.0) {
      den = 0.0f; /* parallel after all */
      nA = (float)exactA;
    } else {
      exactT = -exactA / exactDen;
      exactU = (((double)q1->x - p1->x) * e1y - ((double)q1->y - p1->y) * e1x) / exactDen;
      exactX = {(float)(p1->x + exactT * e1x), (float)(p1->y + exactT * e1y)};
    }
  }
  if (den == 0.0f) {
    if (nA != 0.0f) return 0;
    /* On one line. The on-segment tests fail for a segment of zero length,
       so no length divided by here is 0. */
    if (curve2dPointIn2dSegment(q1, p1, p2))
      addCoincidence(out, q1, sqrtf(distance2(q1, p1) / distance2(p2, p1)), 0.0f);
    if (curve2dPointIn2dSegment(q2, p1, p2))
      addCoincidence(out, q2, sqrtf(distance2(q2, p1) / distance2(p2, p1)), 1.0f);
    if (curve2dPointIn2dSegment(p1, q1, q2))
      addCoincidence(out, p1, 0.0f, sqrtf(distance2(p1, q1) / distance2(q2, q1)));
    if (curve2dPointIn2dSegment(p2, q1, q2))
      addCoincidence(out, p2, 1.0f, sqrtf(distance2(p2, q1) / distance2(q2, q1)));
    return out->nbPoints > 0;
  }
  float t = -nA / den, u = nB / den;
  point2dDef x = {p1->x + t * d1.x, p1->y + t * d1.y};
  if (nearlyParallel) {
    t = (float)exactT;
    u = (float)exactU;
    x = exactX;
  }
  int inT = t >= 0.0f && t <= 1.0f, inU = u >= 0.0f && u <= 1.0f;
  if (inT && inU) {
    addCoincidence(out, &x, t, u);
    return 1;
  }
  /* never farther than the reach: a crossing with a line that misses the
     end by more is a crossing beside it, found again on the next segment */
  const float near2 = std::min(NEAR_END * NEAR_END, same2);
  int nearQ1 = distance2(&x, q1) < near2, nearQ2 = distance2(&x, q2) < near2;
  int nearP1 = distance2(&x, p1) < near2, nearP2 = distance2(&x, p2) < near2;
  if ((nearQ1 || nearQ2) && inT)
    addCoincidence(out, &x, t, nearQ1 ? 0.0f : 1.0f);
  else if ((nearP1 || nearP2) && inU)
    addCoincidence(out, &x, nearP1 ? 0.0f : 1.0f, u);
  else if ((nearP1 || nearP2) && (nearQ1 || nearQ2))
    addCoincidence(out, &x, nearP1 ? 0.0f : 1.0f, nearQ1 ? 0.0f : 1.0f);
  return out->nbPoints > 0;
}

int curve2dSegmentIntersect(const point2dDef *p1, const point2dDef *p2, const point2dDef *q1, const point2dDef *q2,
                            crossResultDef *out) {
  return segmentIntersect(FIRST_REACH.same2, p1, p2, q1, q2, out);
}

/* ------------------------------------------------------------------------
   Crossing search: the segments of one polygon binned in a grid of cells,
   so that each segment of the other meets only the segments near it.
   ------------------------------------------------------------------------ */

typedef struct {
  float minX, minY, maxX, maxY;
} boxDef;

static boxDef segmentBox(const point2dDef *a, const point2dDef *b) {
  boxDef box = {std::min(a->x, b->x), std::min(a->y, b->y), std::max(a->x, b->x), std::max(a->y, b->y)};
  return box;
}

/* One's minimum above the other's maximum, in x or in y. */
static int boxesApart(const boxDef *a, const boxDef *b) {
  return a->minX > b->maxX || b->minX > a->maxX || a->minY > b->maxY || b->minY > a->maxY;
}

static int curvesApart(const curve2dDef *a, const curve2dDef *b) {
  return a->minX > b->maxX || b->minX > a->maxX || a->minY > b->maxY || b->minY > a->maxY;
}

/* A cell index along one axis; monotone in v, NaN going to cell 0. */
static int cellOf(float v, float origin, float scale, int cells) {
  float c = (v - origin) * scale;
  if (!(c >= 0.0f)) return 0;
  if (c >= (float)(cells - 1)) return cells - 1;
  return (int)c;
}

/* Items binned in cells by the range of cells each covers: the items of
   cell c are items[start[c]] .. items[start[c + 1] - 1], in item order.
   range(i, &x0, &y0, &x1, &y1) gives item i's inclusive range of cell
   columns and rows. */
typedef struct {
  int *start; /* cells + 1 offsets into items */
  int *items;
} binsDef;

/* Entries the bins would hold: a layout too fine for long items is refused
   by its caller before anything is allocated. */
template <typename Range>
static int64_t binnedEntries(int count, Range range) {
  int64_t total = 0;
  for (int i = 0; i < count; i++) {
    int x0, y0, x1, y1;
    range(i, &x0, &y0, &x1, &y1);
    total += (int64_t)(x1 - x0 + 1) * (y1 - y0 + 1);
  }
  return total;
}

template <typename Range>
static void fillBins(boolRunDef *run, binsDef *b, int cellsX, int cellsY, int count, Range range) {
  int cells = cellsX * cellsY;
  b->start = (int *)scratchTake(run, sizeof(int) * (size_t)(cells + 1));
  memset(b->start, 0, sizeof(int) * (size_t)(cells + 1));
  for (int pass = 0; pass < 2; pass++) {
    for (int i = 0; i < count; i++) {
      int x0, y0, x1, y1;
      range(i, &x0, &y0, &x1, &y1);
      for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++) {
          int cell = y * cellsX + x;
          if (pass == 0)
            b->start[cell + 1]++;
          else
            b->items[b->start[cell]++] = i;
        }
    }
    if (pass == 0) {
      for (int c = 0; c < cells; c++) b->start[c + 1] += b->start[c];
      b->items = (int *)scratchTake(run, sizeof(int) * (size_t)b->start[cells]);
    } else {
      for (int c = cells; c > 0; c--) b->start[c] = b->start[c - 1]; /* filling moved each start one cell on */
      b->start[0] = 0;
    }
  }
}

static void freeBins(boolRunDef *run, binsDef *b) {
  scratchGive(run, b->items);
  scratchGive(run, b->start);
}

/* The most entries bins of count items may hold before their cells are
   made coarser. */
static int64_t binBudget(int count) { return 16 * (int64_t)count + 65536; }

/* Runs of this many consecutive segments share one box: the grid bins
   the runs, and the segments of two runs whose boxes touch meet pairwise. */
#define RUN_SEGMENTS 8
/* Curves of at most this many pairs of runs meet run by run, without the
   grid. */
#define DIRECT_RUN_PAIRS 64

/* The boxes of the runs of segments of a polygon, run r holding segments
   r * RUN_SEGMENTS on; with `segmentBoxes` (room for every segment), the
   box of each segment too. */
static boxDef *runBoxes(boolRunDef *run, const point2dDef *points, int nbPoints, int nbSegments, int *nbRuns,
                        boxDef *segmentBoxes = NULL) {
  int runs = (nbSegments + RUN_SEGMENTS - 1) / RUN_SEGMENTS;
  boxDef *boxes = (boxDef *)scratchTake(run, sizeof(boxDef) * (size_t)runs);
  for (int r = 0; r < runs; r++) {
    int j = r * RUN_SEGMENTS, last = std::min(nbSegments, j + RUN_SEGMENTS);
    boxDef box = segmentBox(&points[j], &points[j + 1 < nbPoints ? j + 1 : 0]);
    if (segmentBoxes) segmentBoxes[j] = box;
    for (j++; j < last; j++) {
      boxDef b = segmentBox(&points[j], &points[j + 1 < nbPoints ? j + 1 : 0]);
      if (segmentBoxes) segmentBoxes[j] = b;
      box.minX = std::min(box.minX, b.minX);
      box.minY = std::min(box.minY, b.minY);
      box.maxX = std::max(box.maxX, b.maxX);
      box.maxY = std::max(box.maxY, b.maxY);
    }
    boxes[r] = box;
  }
  *nbRuns = runs;
  return boxes;
}

/* Boxes in a grid of square-ish cells over their union. */
typedef struct {
  int cells; /* per side */
  float x0, y0, scaleX, scaleY;
  binsDef bins;
} boxGridDef;

static void cellRange(const boxGridDef *g, const boxDef *b, int *x0, int *y0, int *x1, int *y1) {
  *x0 = cellOf(b->minX, g->x0, g->scaleX, g->cells);
  *x1 = cellOf(b->maxX, g->x0, g->scaleX, g->cells);
  *y0 = cellOf(b->minY, g->y0, g->scaleY, g->cells);
  *y1 = cellOf(b->maxY, g->y0, g->scaleY, g->cells);
}

/* Calls visit(item) once for each item binned in a cell that box touches:
   stamp (one slot per item) marks those visited for query, so an item
   binned in several of the cells is visited once. */
template <class Visit>
static void forEachNear(const boxGridDef *g, const boxDef *box, int *stamp, int query, Visit visit) {
  int x0, y0, x1, y1;
  cellRange(g, box, &x0, &y0, &x1, &y1);
  for (int y = y0; y <= y1; y++)
    for (int x = x0; x <= x1; x++) {
      int cell = y * g->cells + x;
      for (int k = g->bins.start[cell]; k < g->bins.start[cell + 1]; k++) {
        int item = g->bins.items[k];
        if (stamp[item] == query) continue;
        stamp[item] = query;
        visit(item);
      }
    }
}

static void buildGrid(boolRunDef *run, boxGridDef *g, const boxDef *boxes, int count) {
  boxDef all = boxes[0];
  for (int i = 1; i < count; i++) {
    all.minX = std::min(all.minX, boxes[i].minX);
    all.minY = std::min(all.minY, boxes[i].minY);
    all.maxX = std::max(all.maxX, boxes[i].maxX);
    all.maxY = std::max(all.maxY, boxes[i].maxY);
  }
  g->x0 = all.minX;
  g->y0 = all.minY;
  float w = all.maxX - all.minX, h = all.maxY - all.minY;
  auto range = [&](int j, int *x0, int *y0, int *x1, int *y1) { cellRange(g, &boxes[j], x0, y0, x1, y1); };
  for (g->cells = std::max(1, std::min(1024, (int)(2.0 * sqrt((double)count))));; g->cells /= 2) {
    g->scaleX = w > 0.0f ? (float)g->cells / w : 0.0f;
    g->scaleY = h > 0.0f ? (float)g->cells / h : 0.0f;
    if (!isfinite(g->scaleX)) g->scaleX = 0.0f;
    if (!isfinite(g->scaleY)) g->scaleY = 0.0f;
    if (g->cells == 1 || binnedEntries(count, range) <= binBudget(count)) break;
  }
  fillBins(run, &g->bins, g->cells, g->cells, count, range);
}

/* Boxes in a tree of nested boxes packed from the bottom: the boxes in
   slices by the x of their middles, in order of y within each, are taken
   TREE_FAN at a time under one box, and those again, up to one. A small
   box meets the boxes about it in a few steps however unevenly they crowd
   (outlines crossing thousands of times about one place), where the cells
   of a grid over them all would each hold thousands. A box not a number
   everywhere is met by every box. */
#define TREE_FAN 8

typedef struct {
  std::vector<int> order;                  /* the finite boxes, in the order of the bottom level */
  std::vector<std::vector<boxDef>> levels; /* bottom up: level 0 the boxes in that order */
  std::vector<int> odd;                    /* the others */
} boxTreeDef;

static void buildBoxTree(boxTreeDef *t, const boxDef *boxes, int count) {
  auto finite = [](const boxDef &b) {
    return isfinite(b.minX) && isfinite(b.minY) && isfinite(b.maxX) && isfinite(b.maxY);
  };
  t->order.clear();
  t->odd.clear();
  t->levels.clear();
  for (int i = 0; i < count; i++) (finite(boxes[i]) ? t->order : t->odd).push_back(i);
  const int n = (int)t->order.size();
  if (n == 0) return;
  auto middleX = [&](int i) { return boxes[i].minX / 2 + boxes[i].maxX / 2; };
  auto middleY = [&](int i) { return boxes[i].minY / 2 + boxes[i].maxY / 2; };
  std::sort(t->order.begin(), t->order.end(), [&](int a, int b) { return middleX(a) < middleX(b); });
  const int64_t leaves = (n + TREE_FAN - 1) / TREE_FAN;
  const int64_t slices = std::max<int64_t>(1, (int64_t)ceil(sqrt((double)leaves)));
  const int64_t perSlice = ((leaves + slices - 1) / slices) * TREE_FAN;
  for (int64_t from = 0; from < n; from += perSlice)
    std::sort(t->order.begin() + from, t->order.begin() + std::min<int64_t>(n, from + perSlice),
              [&](int a, int b) { return middleY(a) < middleY(b); });
  t->levels.emplace_back((size_t)n);
  for (int k = 0; k < n; k++) t->levels[0][k] = boxes[t->order[k]];
  while (t->levels.back().size() > 1) {
    const std::vector<boxDef> &below = t->levels.back();
    std::vector<boxDef> above((below.size() + TREE_FAN - 1) / TREE_FAN);
    for (size_t k = 0; k < below.size(); k++) {
      boxDef &b = above[k / TREE_FAN];
      if (k % TREE_FAN == 0) {
        b = below[k];
        continue;
      }
      b.minX = std::min(b.minX, below[k].minX);
      b.minY = std::min(b.minY, below[k].minY);
      b.maxX = std::max(b.maxX, below[k].maxX);
      b.maxY = std::max(b.maxY, below[k].maxY);
    }
    t->levels.push_back(std::move(above));
  }
}

/* Calls visit(item) once for each box of the tree that box touches (and
   for each box not a number everywhere), in no particular order. */
template <class Visit>
static void forEachInTree(const boxTreeDef *t, const boxDef *box, Visit visit) {
  for (const int i : t->odd) visit(i);
  if (t->levels.empty()) return;
  std::pair<int, int> stack[64 * TREE_FAN];
  int depth = 0;
  stack[depth++] = {(int)t->levels.size() - 1, 0};
  while (depth > 0) {
    const auto [level, k] = stack[--depth];
    if (boxesApart(&t->levels[level][k], box)) continue;
    if (level == 0) {
      visit(t->order[k]);
      continue;
    }
    const int end = std::min((int)t->levels[level - 1].size(), (k + 1) * TREE_FAN);
    for (int c = k * TREE_FAN; c < end; c++) stack[depth++] = {level - 1, c};
  }
}

/* A growing array of crossing records. */
typedef struct {
  int count, capacity;
  crossPointDef *records;
  unsigned char *alongBoth; /* per record: an end of a stretch both segments run along */
} crossListDef;

static void pushCrossing(crossListDef *list, const point2dDef *x, int segA, float posA, int segB, float posB,
                         int alongBoth) {
  if (!isfinite(x->x) || !isfinite(x->y) || !isfinite(posA) || !isfinite(posB)) return;
  if (list->count == list->capacity) {
    list->capacity = list->capacity ? 2 * list->capacity : 16;
    list->records = (crossPointDef *)gRealloc(list->records, (int)sizeof(crossPointDef) * list->capacity);
    list->alongBoth = (unsigned char *)gRealloc(list->alongBoth, list->capacity);
  }
  list->alongBoth[list->count] = (unsigned char)alongBoth;
  crossPointDef *r = &list->records[list->count++];
  r->x = x->x;
  r->y = x->y;
  r->segA = segA;
  r->posA = posA;
  r->stretchA = -1;
  r->segB = segB;
  r->posB = posB;
  r->stretchB = -1;
}

/* Meets segment i of pa with segment j of pb, whose boxes touch, and records
   their crossings. For a polygon met with itself (pb is pa, i before j),
   the point where neighbouring segments meet (within the reach in force)
   is no crossing: an outline's every corner would otherwise be one for
   its caller to drop. */
static inline void meetSegments(boolRunDef *run, const polygon2dDef *pa, int i, const polygon2dDef *pb, int j,
                                crossListDef *out) {
  const point2dDef *a1 = &pa->points[i], *a2 = &pa->points[i + 1 < pa->nbPoints ? i + 1 : 0];
  const point2dDef *b1 = &pb->points[j], *b2 = &pb->points[j + 1 < pb->nbPoints ? j + 1 : 0];
  /* two segments of no length never meet (neither lies on the other),
     and an outline repeating a point many times has many of them */
  if (a1->x == a2->x && a1->y == a2->y && b1->x == b2->x && b1->y == b2->y) return;
  crossResultDef r;
  if (!segmentIntersect(run->reach.same2, a1, a2, b1, b2, &r)) return;
  /* segments on one line meet at ends of their overlap */
  float dax = a2->x - a1->x, day = a2->y - a1->y, dbx = b2->x - b1->x, dby = b2->y - b1->y;
  int along = dby * dax - dbx * day == 0.0f;
  /* the point segment j shares with segment i before it in a closed or
     open outline, null when they are not neighbours */
  const point2dDef *shared = NULL;
  if (pa == pb && j == i + 1)
    shared = b1;
  else if (pa == pb && i == 0 && j == pb->nbPoints - 1)
    shared = b2; /* the closing segment of a closed outline */
  const float same2 = run->reach.same2;
  for (int e = 0; e < r.nbEntries; e++)
    if (!shared || !(distance2(&r.points[e], shared) < same2))
      pushCrossing(out, &r.points[e], i, r.posOnFirst[e], j, r.posOnSecond[e], along);
}

/* The crossings of a polygon of segs segments with itself (see findCrossings),
   found by chains: runs of segments all running strictly rightwards or all
   strictly leftwards, in which two segments not next to each other lie
   apart. Only neighbours within a chain, and the segments of two chains
   whose boxes touch, are met, those of two chains in one pass over both in
   order of x; an outline of long chains is then searched in about one step
   per segment, where runs of a fixed length meet every run beside them
   whole. 0, with nothing done, when a point of the polygon is off the
   plane, or when its chains are on average shorter than those runs (a
   star's or a zigzag's outline turning back at nearly every point): the
   runs are fewer to bin then, and meet no more segments. */
static int findSelfCrossingsByChains(boolRunDef *run, const polygon2dDef *p, int segs, crossListDef *out) {
  const point2dDef *P = p->points;
  for (int k = 0; k < p->nbPoints; k++)
    if (!isfinite(P[k].x) || !isfinite(P[k].y)) return 0;
  auto way = [&](int j) {
    float dx = P[j + 1 < p->nbPoints ? j + 1 : 0].x - P[j].x;
    return dx > 0.0f ? 1 : dx < 0.0f ? -1 : 0;
  };
  boxDef *boxes = (boxDef *)scratchTake(run, sizeof(boxDef) * (size_t)segs);
  int *first = (int *)scratchTake(run, sizeof(int) * ((size_t)segs + 1)); /* chain c: first[c] .. first[c + 1] - 1 */
  unsigned char *leftward = (unsigned char *)scratchTake(run, (size_t)segs);
  int chains = 0;
  for (int j = 0, previous = 0; j < segs; j++) {
    boxes[j] = segmentBox(&P[j], &P[j + 1 < p->nbPoints ? j + 1 : 0]);
    int w = way(j);
    if (j == 0 || w == 0 || w != previous) {
      leftward[chains] = w < 0;
      first[chains++] = j;
    }
    previous = w;
  }
  if ((int64_t)chains * RUN_SEGMENTS > segs) {
    scratchGive(run, leftward);
    scratchGive(run, first);
    scratchGive(run, boxes);
    return 0;
  }
  first[chains] = segs;
  boxDef *chainBoxes = (boxDef *)scratchTake(run, sizeof(boxDef) * (size_t)chains);
  for (int c = 0; c < chains; c++) {
    boxDef box = boxes[first[c]];
    for (int j = first[c] + 1; j < first[c + 1]; j++) {
      box.minX = std::min(box.minX, boxes[j].minX);
      box.minY = std::min(box.minY, boxes[j].minY);
      box.maxX = std::max(box.maxX, boxes[j].maxX);
      box.maxY = std::max(box.maxY, boxes[j].maxY);
    }
    chainBoxes[c] = box;
  }
  const int start = out->count;
  for (int c = 0; c < chains; c++)
    for (int j = first[c]; j + 1 < first[c + 1]; j++)
      if (!boxesApart(&boxes[j], &boxes[j + 1])) meetSegments(run, p, j, p, j + 1, out);
  /* the k-th segment of chain c from the left: each one's right end is the
     next one's left end, so both ends only grow */
  auto fromLeft = [&](int c, int k) { return leftward[c] ? first[c + 1] - 1 - k : first[c] + k; };
  boxGridDef grid;
  buildGrid(run, &grid, chainBoxes, chains);
  int *stamp = (int *)scratchTake(run, sizeof(int) * (size_t)chains);
  for (int c = 0; c < chains; c++) stamp[c] = -1;
  for (int c = 0; c < chains; c++)
    forEachNear(&grid, &chainBoxes[c], stamp, c, [&](int d) {
      if (d <= c || boxesApart(&chainBoxes[c], &chainBoxes[d])) return;
      const int n = first[d + 1] - first[d];
      int from = 0; /* d's first segment not wholly left of the current one of c */
      for (int k = 0; k < first[c + 1] - first[c]; k++) {
        const int a = fromLeft(c, k);
        while (from < n && boxes[fromLeft(d, from)].maxX < boxes[a].minX) from++;
        for (int m = from; m < n && boxes[fromLeft(d, m)].minX <= boxes[a].maxX; m++) {
          const int b = fromLeft(d, m);
          if (!boxesApart(&boxes[a], &boxes[b])) meetSegments(run, p, a, p, b, out);
        }
      }
    });
  scratchGive(run, stamp);
  freeBins(run, &grid.bins);
  scratchGive(run, chainBoxes);
  scratchGive(run, leftward);
  scratchGive(run, first);
  scratchGive(run, boxes);
  /* in the order of the search by cells: by the first segment, then the second */
  const int found = out->count - start;
  if (found > 1) {
    std::vector<int> order((size_t)found);
    for (int k = 0; k < found; k++) order[k] = start + k;
    const crossPointDef *records = out->records;
    std::stable_sort(order.begin(), order.end(), [&](int u, int v) {
      return records[u].segA != records[v].segA ? records[u].segA < records[v].segA : records[u].segB < records[v].segB;
    });
    std::vector<crossPointDef> sorted((size_t)found);
    std::vector<unsigned char> alongBoth((size_t)found);
    for (int k = 0; k < found; k++) {
      sorted[k] = records[order[k]];
      alongBoth[k] = out->alongBoth[order[k]];
    }
    memcpy(out->records + start, sorted.data(), sizeof(crossPointDef) * (size_t)found);
    memcpy(out->alongBoth + start, alongBoth.data(), (size_t)found);
  }
  return 1;
}

/* A curve flattened for the crossing search (CROSS_STEPS segments per
   stretch with handles), with the boxes of its segments and of their runs
   (as runBoxes makes them). The owner keeps it while the curve is
   unchanged, so that a long curve met by thousands of small ones is
   flattened and boxed once, not at every meeting. */
struct flatCurveDef {
  bool made = false;
  polygon2dDef *polygon = NULL;
  int segs = 0;
  std::vector<boxDef> segmentBoxes, runBoxes;
  bool numbers = true; /* every box a number on every side */
  flatCurveDef() = default;
  flatCurveDef(const flatCurveDef &) = delete;
  flatCurveDef &operator=(const flatCurveDef &) = delete;
  ~flatCurveDef() { forget(); }
  void forget() {
    freePolygon2d(polygon);
    polygon = NULL;
    made = false;
  }
};

static int segmentCount(const curve2dDef *curve, const polygon2dDef *polygon) {
  return curve->closed ? polygon->nbPoints : polygon->nbPoints - 1;
}

/* Makes f the flattened curve c unless it is made already; f->segs is 0
   when c has no segment. */
static void flatten(boolRunDef *run, flatCurveDef *f, const curve2dDef *c) {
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

/* Every crossing of a segment of fa with a segment of fb whose boxes touch,
   in the order of a walk over the segments of fa, then over those of fb.
   A curve met with itself (fb is fa) yields each pair of segments once,
   segA before segB, and not the point where neighbouring segments meet
   (see meetSegments). Both are flattened, with segments. */
static void findCrossings(boolRunDef *run, const flatCurveDef *fa, const flatCurveDef *fb, crossListDef *out) {
  const polygon2dDef *pa = fa->polygon, *pb = fb->polygon;
  const int self = fa == fb, segsA = fa->segs, segsB = fb->segs;
  if (self && findSelfCrossingsByChains(run, pa, segsA, out)) return;
  const boxDef *segmentBoxesA = fa->segmentBoxes.data(), *segmentBoxesB = fb->segmentBoxes.data();
  const boxDef *boxesA = fa->runBoxes.data(), *boxesB = fb->runBoxes.data();
  const int runsA = (int)fa->runBoxes.size(), runsB = (int)fb->runBoxes.size();
  /* a single run of fa, or few runs, meet the runs of fb without a grid
     (which, for boxes that are numbers, meets the same ones); a box that
     is not a number touches every box, so a single run of fa then meets
     every segment of fb, passing over no run */
  const bool numbers = fa->numbers && fb->numbers;
  const bool direct = (!self && runsA == 1) || (numbers && (int64_t)runsA * runsB <= DIRECT_RUN_PAIRS);
  const bool byRuns = numbers || !direct;
  boxGridDef grid;
  if (!direct) buildGrid(run, &grid, boxesB, runsB);
  int *near = (int *)scratchTake(run, sizeof(int) * (size_t)runsB), *stamp = NULL; /* stamp: the grid's only */
  if (!direct) {
    stamp = (int *)scratchTake(run, sizeof(int) * (size_t)runsB);
    for (int r = 0; r < runsB; r++) stamp[r] = -1;
  }
  for (int ra = 0; ra < runsA; ra++) {
    /* the runs of fb whose boxes touch this run's, in order */
    int count = 0;
    if (direct) {
      for (int rb = self ? ra : 0; rb < runsB; rb++)
        if (!byRuns || !boxesApart(&boxesA[ra], &boxesB[rb])) near[count++] = rb;
    } else {
      forEachNear(&grid, &boxesA[ra], stamp, ra, [&](int rb) {
        if (!boxesApart(&boxesA[ra], &boxesB[rb])) near[count++] = rb;
      });
      if (self) count = (int)(std::remove_if(near, near + count, [&](int rb) { return rb < ra; }) - near);
      std::sort(near, near + count);
    }
    if (count == 0) continue;
    int lastA = std::min(segsA, (ra + 1) * RUN_SEGMENTS);
    for (int i = ra * RUN_SEGMENTS; i < lastA; i++) {
      const boxDef &boxA = segmentBoxesA[i];
      for (int k = 0; k < count; k++) {
        int rb = near[k];
        if (byRuns && boxesApart(&boxA, &boxesB[rb])) continue;
        int lastB = std::min(segsB, (rb + 1) * RUN_SEGMENTS);
        for (int j = self && rb == ra ? i + 1 : rb * RUN_SEGMENTS; j < lastB; j++)
          if (!boxesApart(&boxA, &segmentBoxesB[j])) meetSegments(run, pa, i, pb, j, out);
      }
    }
  }
  if (!direct) {
    scratchGive(run, stamp);
    freeBins(run, &grid.bins);
  }
  scratchGive(run, near);
}

/* Points in the cells of the reach in force, laid out by column of their
   cell, the points of a column of more than SMALL_COLUMN points in order
   of rows; the columns that hold points are listed in order, so that the
   column after a column, when it holds points, is the next in the list. */
typedef struct {
  float x, y;
  uint32_t row; /* counted from the least row */
  int index;    /* the point's index as given */
} gridPointDef;

typedef struct {
  uint32_t column; /* counted from the least column */
  int start;       /* its first point; the next column's start ends it */
} gridColumnDef;

typedef struct {
  int nbColumns;
  gridPointDef *points;
  gridColumnDef *columns; /* nbColumns + 1, the last one's start ending the points */
} pointGridDef;

#define CELL_LIMIT 1073741824.0f /* cell coordinates are clamped to +-2^30 */

/* The floor of v in cells of the reach in force, monotone in v; rounding
   towards zero and stepping down below it is floorf without a library
   call. */
static int32_t cellCoordinate(const boolRunDef *run, float v) {
  float c = v * run->reach.cellScale;
  if (!(c > -CELL_LIMIT)) return (int32_t)-CELL_LIMIT;
  if (c > CELL_LIMIT) return (int32_t)CELL_LIMIT;
  int32_t i = (int32_t)c;
  return i - (c < (float)i);
}

static int bitsFor(uint64_t v) {
  int bits = 0;
  while (bits < 64 && (v >> bits) != 0) bits++;
  return bits;
}

/* A point's cell as one key, column above row, for sorting points spread
   over more columns than there are points. */
typedef struct {
  uint64_t key;
  int index;
} cellKeyDef;

/* Sorts the keys by a least-digit-first counting sort of their low `bits`
   bits (short lists by comparison), using `spare` as much room again;
   equal keys keep their order. */
#define KEY_DIGIT 11
static void sortKeys(boolRunDef *run, cellKeyDef *keys, cellKeyDef *spare, int count, int bits) {
  if (count < 512) {
    std::stable_sort(keys, keys + count, [](const cellKeyDef &a, const cellKeyDef &b) { return a.key < b.key; });
    return;
  }
  int *histogram = (int *)scratchTake(run, sizeof(int) * ((1 << KEY_DIGIT) + 1));
  cellKeyDef *from = keys, *to = spare;
  for (int shift = 0; shift < bits; shift += KEY_DIGIT) {
    const uint64_t mask = (1u << KEY_DIGIT) - 1;
    memset(histogram, 0, sizeof(int) * ((1 << KEY_DIGIT) + 1));
    for (int i = 0; i < count; i++) histogram[((from[i].key >> shift) & mask) + 1]++;
    for (int d = 0; d < (1 << KEY_DIGIT); d++) histogram[d + 1] += histogram[d];
    for (int i = 0; i < count; i++) to[histogram[(from[i].key >> shift) & mask]++] = from[i];
    std::swap(from, to);
  }
  if (from != keys) memcpy(keys, from, sizeof(cellKeyDef) * (size_t)count);
  scratchGive(run, histogram);
}

/* Columns of up to this many points are not put in order of rows: their
   points meet those of the column and of the next by pairs. */
#define SMALL_COLUMN 8

/* The points must be finite. Most point sets (points along outlines) span
   fewer columns than they have points: one counting pass then lays them
   out by column, and each column of more than SMALL_COLUMN points is put
   in order of rows. Others are sorted on whole cell keys. */
static void buildPointGrid(boolRunDef *run, pointGridDef *g, const point2dDef *points, int count) {
  int n = std::max(1, count);
  float minXf = INFINITY, minYf = INFINITY, maxXf = -INFINITY, maxYf = -INFINITY;
  for (int i = 0; i < count; i++) {
    minXf = std::min(minXf, points[i].x);
    maxXf = std::max(maxXf, points[i].x);
    minYf = std::min(minYf, points[i].y);
    maxYf = std::max(maxYf, points[i].y);
  }
  int32_t minX = count ? cellCoordinate(run, minXf) : 0, minY = count ? cellCoordinate(run, minYf) : 0;
  int64_t columns = count ? (int64_t)cellCoordinate(run, maxXf) - minX + 1 : 0;
  auto columnOf = [&](int i) { return (uint32_t)((int64_t)cellCoordinate(run, points[i].x) - minX); };
  auto rowOf = [&](float y) { return (uint32_t)((int64_t)cellCoordinate(run, y) - minY); };
  g->points = (gridPointDef *)scratchTake(run, sizeof(gridPointDef) * (size_t)n);
  g->columns =
      (gridColumnDef *)scratchTake(run, sizeof(gridColumnDef) * (size_t)(std::min<int64_t>(columns, count) + 1));
  g->nbColumns = 0;
  auto put = [&](int at, int i) {
    gridPointDef *to = &g->points[at];
    to->x = points[i].x;
    to->y = points[i].y;
    to->index = i;
  };
  auto open = [&](uint32_t column, int start) {
    g->columns[g->nbColumns].column = column;
    g->columns[g->nbColumns++].start = start;
  };
  if (columns <= 2 * (int64_t)count) {
    int *start = (int *)scratchTake(run, sizeof(int) * (size_t)(columns + 1));
    memset(start, 0, sizeof(int) * (size_t)(columns + 1));
    for (int i = 0; i < count; i++) start[columnOf(i) + 1]++;
    for (int64_t c = 0; c < columns; c++) start[c + 1] += start[c];
    for (int i = 0; i < count; i++) put(start[columnOf(i)]++, i);
    /* filling moved each column's start onto the next one's */
    for (int64_t c = 0, from = 0; c < columns; from = start[c++])
      if (start[c] > from) open((uint32_t)c, (int)from);
    scratchGive(run, start);
    g->columns[g->nbColumns].start = count;
    for (int c = 0; c < g->nbColumns; c++) {
      gridPointDef *p = g->points + g->columns[c].start;
      int length = g->columns[c + 1].start - g->columns[c].start;
      for (int i = 0; i < length; i++) p[i].row = rowOf(p[i].y);
      if (length <= SMALL_COLUMN) continue;
      std::sort(p, p + length, [](const gridPointDef &a, const gridPointDef &b) {
        return a.row != b.row ? a.row < b.row : a.index < b.index;
      });
    }
  } else {
    int rowBits = bitsFor((uint64_t)((int64_t)cellCoordinate(run, maxYf) - minY));
    cellKeyDef *keys = (cellKeyDef *)scratchTake(run, sizeof(cellKeyDef) * 2 * (size_t)n);
    for (int i = 0; i < count; i++) {
      keys[i].key = (uint64_t)columnOf(i) << rowBits | rowOf(points[i].y);
      keys[i].index = i;
    }
    sortKeys(run, keys, keys + n, count, rowBits + bitsFor((uint64_t)(columns - 1)));
    for (int k = 0; k < count; k++) {
      uint32_t column = (uint32_t)(keys[k].key >> rowBits);
      if (k == 0 || column != g->columns[g->nbColumns - 1].column) open(column, k);
      put(k, keys[k].index);
      g->points[k].row = (uint32_t)(keys[k].key & (((uint64_t)1 << rowBits) - 1));
    }
    scratchGive(run, keys);
    g->columns[g->nbColumns].start = count;
  }
}

static void freePointGrid(boolRunDef *run, pointGridDef *g) {
  scratchGive(run, g->columns);
  scratchGive(run, g->points);
}

/* Calls visit(i, j) once for every pair of points of the grid within
   squared distance below the reach in force. Such points lie in one column or in
   two next to each other. A point of a small column meets the later points
   of its column and every point of the next; two larger columns are in
   order of rows, so a point meets the later points of its column up to
   the row above, and the points of the next column in the three rows
   beside it, found by a walk down that column which only moves on. */
template <typename Visit>
static void pointGridPairs(boolRunDef *run, const pointGridDef *g, Visit visit) {
  const gridPointDef *p = g->points;
  const gridColumnDef *columns = g->columns;
  const float same2 = run->reach.same2;
  auto meet = [&](int u, int v) {
    run->looks++;
    float dx = p[u].x - p[v].x, dy = p[u].y - p[v].y;
    if (dx * dx + dy * dy < same2) visit(p[u].index, p[v].index);
  };
  for (int c = 0; c < g->nbColumns; c++) {
    int from = columns[c].start, end = columns[c + 1].start, besideEnd = end;
    if (c + 1 < g->nbColumns && columns[c + 1].column == columns[c].column + 1) besideEnd = columns[c + 2].start;
    int small = end - from <= SMALL_COLUMN, besideSmall = besideEnd - end <= SMALL_COLUMN;
    for (int u = from, w = end; u < end; u++) {
      if (small) {
        for (int v = u + 1; v < end; v++) meet(u, v);
      } else {
        for (int v = u + 1; v < end && p[v].row <= p[u].row + 1; v++) meet(u, v);
      }
      if (small || besideSmall) {
        for (int v = end; v < besideEnd; v++) meet(u, v);
      } else {
        uint32_t row = p[u].row;
        while (w < besideEnd && p[w].row + 1 < row) w++;
        for (int v = w; v < besideEnd && p[v].row <= row + 1; v++) meet(u, v);
      }
    }
  }
}

/* A crossing kept for one curve, on its way to an on-curve point. */
typedef struct {
  int segment; /* of the curve's polygon */
  float along; /* fraction along that segment */
  int rank;    /* place in the list by decreasing position */
  crossPointDef *record;
} crossingAtDef;

/* One stretch split at its crossings: a short open curve holding the
   stretch's start, the items that replace its handles, and its end. */
typedef struct {
  int start, handles;
  curve2dDef *pieces;
} splitStretchDef;

/* Splits the stretch that starts at item s (with its handle count) at the
   ascending parameters of its crossings, the farthest first: splitting at t
   leaves the part before as the stretch, run at t times the speed, so a
   crossing at t' < t lies at t' / t in it. Only that first stretch is split
   again, so the parts after it are set aside as they come (last first)
   rather than moved along at every split: a stretch crossed thousands of
   times costs one step per crossing. Each new on-curve point is then moved
   exactly onto its crossing. Null when the stretch cannot be split (three
   handles in a row, or handles running past the end). */
static curve2dDef *splitStretch(const curve2dDef *curve, int s, int handles, crossingAtDef **at, const float *t,
                                int m) {
  int n = curve->nbPoints, end = (s + handles + 1) % n;
  if (s + handles >= n || (handles == 2 && curve->points[end].onCurve != 1)) return NULL;
  curve2dDef *first = newCurve2d(handles + 2);
  memcpy(first->points, &curve->points[s], sizeof(curve2dPtDef) * (size_t)(handles + 1));
  first->points[handles + 1] = curve->points[end];
  std::vector<curve2dPtDef> after; /* the items after the first stretch's end, last first */
  float last = 1.0f;
  for (int j = m - 1; j >= 0; j--) {
    if (curve2dAddPtAtPos(first, 0, t[j] / last) <= 0) {
      freeCurve2d(first);
      return NULL;
    }
    for (int i = first->nbPoints - 1; i > handles + 1; i--) after.push_back(first->points[i]);
    first->nbPoints = handles + 2; /* a stretch of as many handles as before */
    last = t[j];
  }
  curve2dDef *pieces = newCurve2d(handles + 2 + (int)after.size());
  memcpy(pieces->points, first->points, sizeof(curve2dPtDef) * (size_t)(handles + 2));
  std::reverse_copy(after.begin(), after.end(), pieces->points + handles + 2);
  freeCurve2d(first);
  for (int i = 1, j = 0; i + 1 < pieces->nbPoints; i++)
    if (pieces->points[i].onCurve == 1) {
      pieces->points[i].x = at[j]->record->x;
      pieces->points[i].y = at[j]->record->y;
      j++;
    }
  return pieces;
}

/* The walk of flattening over a 2D curve's items (curveNextStretch on the
   items directly): from *next, the next on-curve item, which starts a
   stretch of *handles handles; -1 after the last. */
static int nextStretch(const curve2dDef *curve, int *next, int *handles) {
  const curve2dPtDef *p = curve->points;
  int n = curve->nbPoints, i = *next;
  while (i < n && p[i].onCurve != 1) i++;
  if (i >= n) {
    *next = n;
    return -1;
  }
  if ((!curve->closed && i == n - 1) || p[wrapOnce(i + 1, n)].onCurve == 1)
    *handles = 0;
  else
    *handles = p[wrap(i + 2, n)].onCurve == 1 ? 1 : 2;
  *next = i + 1 + *handles;
  return i;
}

/* Inserts the kept crossings into the curve as on-curve points, all at
   once: one walk over the stretches finds where each polygon position
   falls (as curve2dPolygon2dPosToCurvePos does), each stretch is split at
   all of its crossings, and the items are laid out anew. A repeat of a
   position (the first in `list` order stays) and a crossing at a stretch's
   start are dropped. */
static void insertCrossings(curve2dDef *curve, crossPointDef **list, int count, const float *along,
                            const crossPointDef *records, int onB) {
  if (count <= 0) return;
  crossingAtDef *at = (crossingAtDef *)gMalloc((int)sizeof(crossingAtDef) * count);
  for (int i = 0; i < count; i++) {
    crossPointDef *r = list[i];
    at[i].segment = onB ? r->segB : r->segA;
    at[i].along = along[r - records];
    at[i].rank = i;
    at[i].record = r;
  }
  std::sort(at, at + count, [](const crossingAtDef &a, const crossingAtDef &b) {
    if (a.segment != b.segment) return a.segment < b.segment;
    if (a.along != b.along) return a.along < b.along;
    return a.rank < b.rank;
  });

  int n = curve->nbPoints, nbSplits = 0, added = 0;
  splitStretchDef *splits = (splitStretchDef *)gMalloc((int)sizeof(splitStretchDef) * count);
  crossingAtDef **mine = (crossingAtDef **)gMalloc((int)sizeof(crossingAtDef *) * count);
  float *t = (float *)gMalloc((int)sizeof(float) * count);
  int next = 0, handles, s, k = 0;
  long long first = 0; /* polygon index of the stretch's first point */
  /* in a curve of on-curve items only, segment i is the stretch of item i:
     the walk goes straight to the next crossing's */
  int straight = 1;
  for (int i = 0; i < n && straight; i++) straight = curve->points[i].onCurve == 1;
  for (;;) {
    if (straight && k < count && at[k].segment > first && at[k].segment < n) next = (int)(first = at[k].segment);
    if (k >= count || (s = nextStretch(curve, &next, &handles)) < 0) break;
    long long span = handles ? CROSS_STEPS : 1;
    while (k < count && at[k].segment < first) k++; /* before every stretch: nowhere */
    int m = 0;
    for (; k < count && at[k].segment < first + span; k++) {
      float tk = handles ? ((float)(at[k].segment - first) + at[k].along) / (float)span : at[k].along;
      if (onB)
        at[k].record->stretchB = s;
      else
        at[k].record->stretchA = s;
      if (!(tk > 0.0f && tk <= 1.0f) || (m > 0 && tk <= t[m - 1])) continue;
      t[m] = tk;
      mine[m++] = &at[k];
    }
    first += span;
    if (m == 0) continue;
    curve2dDef *pieces = splitStretch(curve, s, handles, mine, t, m);
    if (!pieces) continue;
    splits[nbSplits].start = s;
    splits[nbSplits].handles = handles;
    splits[nbSplits].pieces = pieces;
    added += pieces->nbPoints - 2 - handles;
    nbSplits++;
  }

  if (nbSplits > 0) {
    curve2dPtDef *laid = (curve2dPtDef *)gMalloc((int)sizeof(curve2dPtDef) * (n + added));
    /* the items up to each split stretch's start, then its pieces in place
       of its handles; the stretches lie in order and none wraps round */
    int out = 0, from = 0;
    for (int split = 0; split < nbSplits; split++) {
      int start = splits[split].start;
      memcpy(&laid[out], &curve->points[from], sizeof(curve2dPtDef) * (size_t)(start + 1 - from));
      out += start + 1 - from;
      const curve2dDef *pieces = splits[split].pieces;
      memcpy(&laid[out], &pieces->points[1], sizeof(curve2dPtDef) * (size_t)(pieces->nbPoints - 2));
      out += pieces->nbPoints - 2;
      from = start + 1 + splits[split].handles;
    }
    memcpy(&laid[out], &curve->points[from], sizeof(curve2dPtDef) * (size_t)(n - from));
    out += n - from;
    gFree(curve->points);
    curve->points = laid;
    curve->nbPoints = out;
  }
  for (int i = 0; i < nbSplits; i++) freeCurve2d(splits[i].pieces);
  gFree(splits);
  gFree(mine);
  gFree(t);
  gFree(at);
}

/* Drops, walking the crossings in order, an end of an overlap (segments
   running along each other) that lies within the coincidence reach of a
   crossing kept before it: it reuses that one, as it would reuse an
   on-curve point. Outlines folding back along one line meet at every point
   of each, and each inserted point splits a stretch that is flattened anew
   against the next curve; without this the points crowd closer and closer
   together and their number grows with every pair of curves. Crossings of
   segments that are not parallel all stay: two of them a hair apart are
   two places where the outlines change sides. */
static int dropNearRepeats(boolRunDef *run, crossPointDef **list, int count, const crossListDef *all) {
  int overlaps = 0;
  for (int i = 0; i < count && !overlaps; i++) overlaps = all->alongBoth[list[i] - all->records];
  if (count < 2 || !overlaps) return count;
  std::unordered_map<uint64_t, int> head; /* cell -> last crossing kept in it */
  head.reserve((size_t)count);
  int *next = (int *)gMalloc((int)sizeof(int) * count);
  auto key = [](int32_t cx, int32_t cy) { return (uint64_t)(uint32_t)cx << 32 | (uint32_t)cy; };
  int kept = 0;
  for (int i = 0; i < count; i++) {
    crossPointDef *r = list[i];
    int32_t cx = cellCoordinate(run, r->x), cy = cellCoordinate(run, r->y);
    int near = 0;
    for (int dy = -1; dy <= 1 && !near; dy++)
      for (int dx = -1; dx <= 1 && !near; dx++) {
        auto at = head.find(key(cx + dx, cy + dy));
        for (int k = at == head.end() ? -1 : at->second; k >= 0 && !near; k = next[k]) {
          float ex = list[k]->x - r->x, ey = list[k]->y - r->y;
          near = ex * ex + ey * ey <= run->reach.same2;
        }
      }
    if (near && all->alongBoth[r - all->records]) continue;
    auto at = head.find(key(cx, cy));
    next[kept] = at == head.end() ? -1 : at->second;
    head[key(cx, cy)] = kept;
    list[kept++] = r;
  }
  gFree(next);
  return kept;
}

/* Items per run of the search for crossings near on-curve points. */
#define RUN_ITEMS 16

/* The crossings not at an on-curve point of the curve, newest first, then
   ordered by decreasing polygon position (equal ones keep that order). */
static int keptCrossings(boolRunDef *run, const curve2dDef *curve, crossListDef *all, crossPointDef **out, int onB) {
  /* mark the crossings near an on-curve point: the crossings, few, sorted
     by x and searched from each point */
  int *byX = (int *)gMalloc((int)sizeof(int) * all->count);
  unsigned char *near = (unsigned char *)gMalloc(all->count);
  for (int i = 0; i < all->count; i++) {
    byX[i] = i;
    near[i] = 0;
  }
  const crossPointDef *records = all->records;
  std::sort(byX, byX + all->count, [&](int a, int b) { return records[a].x < records[b].x; });
  const float same2 = run->reach.same2, reach = sqrtf(same2) * 1.001f;
  int *endX = byX + all->count;
  auto firstFrom = [&](float x) {
    return std::lower_bound(byX, endX, x, [&](int a, float v) { return records[a].x < v; });
  };
  /* the items in runs: a run whose on-curve points are all farther in x
     than the reach from every crossing is passed over whole */
  for (int run = 0; run < curve->nbPoints; run += RUN_ITEMS) {
    int last = std::min(curve->nbPoints, run + RUN_ITEMS);
    float lo = INFINITY, hi = -INFINITY;
    for (int k = run; k < last; k++)
      if (curve->points[k].onCurve == 1) {
        lo = std::min(lo, curve->points[k].x);
        hi = std::max(hi, curve->points[k].x);
      }
    if (lo > hi) continue; /* no on-curve point but ones that are not numbers, which meet nothing */
    const int *from = firstFrom(lo - reach);
    if (from == endX || records[*from].x > hi + reach) continue;
    for (int k = run; k < last; k++) {
      const curve2dPtDef *q = &curve->points[k];
      if (q->onCurve != 1) continue;
      point2dDef p = {q->x, q->y};
      for (const int *i = firstFrom(p.x - reach); i < endX && records[*i].x <= p.x + reach; i++) {
        point2dDef c = {records[*i].x, records[*i].y};
        if (distance2(&c, &p) <= same2) near[*i] = 1;
      }
    }
  }
  gFree(byX);
  int count = 0;
  for (int i = all->count - 1; i >= 0; i--) {
    crossPointDef *r = &all->records[i];
    if (near[i]) continue;
    if (onB)
      r->posB += (float)r->segB;
    else
      r->posA += (float)r->segA;
    out[count++] = r;
  }
  gFree(near);
  if (onB)
    std::stable_sort(out, out + count,
                     [](const crossPointDef *a, const crossPointDef *b) { return a->posB > b->posB; });
  else
    std::stable_sort(out, out + count,
                     [](const crossPointDef *a, const crossPointDef *b) { return a->posA > b->posA; });
  return dropNearRepeats(run, out, count, all);
}

/* Inserts the crossings of curves a and b into both, fa and fb being
   their flattened forms (made here when not yet made); a flattened form
   whose curve gained points is forgotten. */
static void meetCurves(boolRunDef *run, curve2dDef *a, flatCurveDef *fa, curve2dDef *b, flatCurveDef *fb) {
  if (a->nbPoints <= 0 || b->nbPoints <= 0) return;
  scratchBegin(run);
  flatten(run, fa, a);
  flatten(run, fb, b);
  if (fa->segs > 0 && fb->segs > 0) {
    crossListDef all = {0, 0, NULL, NULL};
    findCrossings(run, fa, fb, &all);
    if (all.count > 0) {
      /* the fractions along the segments, before the positions become
         polygon positions (whose float loses them on long polygons) */
      float *along = (float *)gMalloc((int)sizeof(float) * 2 * all.count);
      for (int i = 0; i < all.count; i++) {
        along[i] = all.records[i].posA;
        along[all.count + i] = all.records[i].posB;
      }
      crossPointDef **list = (crossPointDef **)gMalloc((int)sizeof(crossPointDef *) * all.count);
      const int itemsA = a->nbPoints, itemsB = b->nbPoints;
      insertCrossings(a, list, keptCrossings(run, a, &all, list, 0), along, all.records, 0);
      insertCrossings(b, list, keptCrossings(run, b, &all, list, 1), along + all.count, all.records, 1);
      if (a->nbPoints != itemsA) fa->forget();
      if (b->nbPoints != itemsB) fb->forget();
      gFree(list);
      gFree(along);
      gFree(all.records);
      gFree(all.alongBoth);
    }
  }
  scratchEnd(run);
}

void curve2dPointOfIntersection(curve2dDef *a, curve2dDef *b) {
  if (!a || !b) return;
  boolRunDef run;
  startRun(&run);
  {
    flatCurveDef fa, fb;
    meetCurves(&run, a, &fa, b, &fb);
  }
  endRun(&run);
}

/* Every pair of a curve of a and a curve of b whose boxes touch, in order
   of a's curve and then b's, meet. Inserting crossings leaves the boxes
   as they are, so the pairs are found first, in a tree of b's boxes:
   operands cut into thousands of small curves cost no look at every pair.
   Each curve is flattened and boxed once while it is unchanged, so that
   the thin slivers of such operands, whose boxes mostly touch where their
   segments do not meet, cost only the look at those segments. */
static void meetShapes(boolRunDef *run, shape2dDef *a, shape2dDef *b) {
  if (a->nbCurves == 0 || b->nbCurves == 0) return;
  auto boxOf = [](const curve2dDef *c) { return boxDef{c->minX, c->minY, c->maxX, c->maxY}; };
  std::vector<boxDef> boxes((size_t)b->nbCurves);
  for (int j = 0; j < b->nbCurves; j++) boxes[j] = boxOf(b->curves[j]);
  boxTreeDef tree;
  buildBoxTree(&tree, boxes.data(), b->nbCurves);
  std::vector<int> near;
  std::vector<flatCurveDef> flatB((size_t)b->nbCurves);
  for (int i = 0; i < a->nbCurves; i++) {
    curve2dDef *ca = a->curves[i];
    flatCurveDef flatA;
    const boxDef x = boxOf(ca);
    near.clear();
    forEachInTree(&tree, &x, [&](int j) { near.push_back(j); });
    std::sort(near.begin(), near.end());
    for (const int j : near) {
      curve2dDef *cb = b->curves[j];
      if (!curvesApart(ca, cb)) meetCurves(run, ca, &flatA, cb, &flatB[j]);
    }
  }
}

void shape2dPointOfIntersection(shape2dDef *a, shape2dDef *b) {
  if (!a || !b) return;
  boolRunDef run;
  startRun(&run);
  meetShapes(&run, a, b);
  endRun(&run);
}

/* ------------------------------------------------------------------------
   Inside tests against an operand: the edges of all its curves flattened,
   against which many points are tested at once (insideAll). The parity of
   the crossings counted over all curves is the parity of the number of
   curves holding the point.
   ------------------------------------------------------------------------ */

typedef struct {
  point2dDef a, b;
} edgeDef;

typedef struct {
  int nbEdges;
  edgeDef *edges; /* none level (they never count) */
} insideIndexDef;

static void buildInsideIndex(insideIndexDef *x, const shape2dDef *shape) {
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

static void freeInsideIndex(insideIndexDef *x) { gFree(x->edges); }

/* ------------------------------------------------------------------------
   Boolean operations: working records
   ------------------------------------------------------------------------ */

#define TRACE_STOP 0
#define TRACE_FORWARD 1
#define TRACE_BACKWARD 2

/* Curve states. */
#define CURVE_OUTSIDE 0
#define CURVE_INSIDE 1
#define CURVE_MEETS 2 /* one of its points is at a junction */

/* A stretch both operands run along: their regions lie on the same side of
   it (their outlines run it the same way) or on opposite sides. */
#define SHARED_SAME 1
#define SHARED_OPPOSITE 2

struct boolShapeDef;
struct boolCurveDef;
struct boolNodeDef;

/* One end of a piece at a junction: the piece arriving at the node
   (incoming) or leaving it. The ends of a junction form a ring by angle. */
typedef struct boolEndDef {
  struct boolNodeDef *node;
  int incoming;
  float angle; /* degrees, of the piece seen arriving at the junction */
  int origin;  /* place before sorting: 2 per group entry, incoming first */
  struct boolEndDef *prev, *next;
  /* itself while the tracing may still take its piece; else towards the
     end before it, so that ends it can no longer take are passed over */
  struct boolEndDef *skip;
  struct boolJunctionDef *junction;
} boolEndDef;

/* One item of a working curve; it owns the piece to the next item. */
typedef struct boolNodeDef {
  struct boolCurveDef *curve;
  int pointIndex;
  unsigned char side;         /* 1 when its piece lies inside the other operand */
  unsigned char shared;       /* SHARED_SAME or SHARED_OPPOSITE when the other
                                 operand runs along its piece too, else 0 */
  unsigned char visited;      /* its piece is used */
  int group;                  /* coincidence group id, -1 none */
  boolEndDef *endIn, *endOut; /* at a junction */
} boolNodeDef;

typedef struct boolCurveDef {
  struct boolShapeDef *shape;
  curve2dDef *curve;
  int curveIndex;
  int nbNodes;
  boolNodeDef *nodes;
  int nbMeeting;
  int *meeting;        /* the items at junctions, ascending; owned by the operation */
  unsigned char state; /* CURVE_OUTSIDE, CURVE_INSIDE or CURVE_MEETS */
} boolCurveDef;

typedef struct boolShapeDef {
  shape2dDef *shape; /* the working copy, crossings inserted */
  int id;            /* 1 for the first operand, 2 for the second */
  int nbCurves;
  boolCurveDef *curves;
  insideIndexDef inside; /* built on the first many-point test */
  int indexed;
} boolShapeDef;

typedef struct boolJunctionDef {
  int nbEnds;
  boolEndDef *ends; /* sorted by increasing angle, linked in a ring */
  int takeable;     /* ends whose skip is themselves */
} boolJunctionDef;

typedef struct {
  boolRunDef *run;
  int op;
  boolShapeDef *first, *second;
  boolShapeDef operands[2];
  int nbJunctions;
  boolJunctionDef **junctions; /* null for a group of one operand only */
  int *meeting;                /* the curves' items at junctions, curve after curve */
  shape2dDef *result;
  int nbTrace, traceCapacity;
  boolNodeDef **trace; /* nodes of the curve being traced, in visiting order */
} boolOpDef;

static void initOperand(boolRunDef *run, boolShapeDef *s, shape2dDef *copy, int id) {
  s->shape = copy;
  s->id = id;
  s->nbCurves = copy->nbCurves;
  s->curves = (boolCurveDef *)gMalloc((int)sizeof(boolCurveDef) * s->nbCurves);
  for (int i = 0; i < s->nbCurves; i++) {
    boolCurveDef *c = &s->curves[i];
    c->shape = s;
    c->curve = copy->curves[i];
    c->curveIndex = i;
    c->nbNodes = c->curve->nbPoints;
    c->nbMeeting = 0;
    c->meeting = NULL;
    c->state = CURVE_OUTSIDE;
    c->nodes = c->nbNodes > 0 ? (boolNodeDef *)scratchTake(run, sizeof(boolNodeDef) * (size_t)c->nbNodes) : NULL;
    for (int k = 0; k < c->nbNodes; k++) {
      boolNodeDef *node = &c->nodes[k];
      node->curve = c;
      node->pointIndex = k;
      node->side = node->shared = node->visited = 0;
      node->group = -1;
      node->endIn = node->endOut = NULL;
    }
  }
  s->indexed = 0;
}

static void freeOperand(boolRunDef *run, boolShapeDef *s) {
  for (int i = 0; i < s->nbCurves; i++)
    if (s->curves[i].nodes) scratchGive(run, s->curves[i].nodes);
  if (s->curves) gFree(s->curves);
  if (s->indexed) freeInsideIndex(&s->inside);
  freeShape2d(s->shape);
}

static const curve2dPtDef *pointOf(const boolNodeDef *n) { return &n->curve->curve->points[n->pointIndex]; }

static boolNodeDef *nextNode(boolNodeDef *n) {
  boolCurveDef *c = n->curve;
  return &c->nodes[n->pointIndex + 1 < c->nbNodes ? n->pointIndex + 1 : 0];
}

static boolNodeDef *prevNode(boolNodeDef *n) {
  boolCurveDef *c = n->curve;
  return &c->nodes[n->pointIndex > 0 ? n->pointIndex - 1 : c->nbNodes - 1];
}

/* ------------------------------------------------------------------------
   Coincidence groups and junctions
   ------------------------------------------------------------------------ */

/* A coincidence group: its entries' nodes, in order; its id is the group
   id its entries were given. */
typedef struct {
  int id;
  int nbEntries;
  boolNodeDef **entries;
} boolGroupDef;

typedef struct {
  int nbGroups;
  boolGroupDef *groups;  /* ids increase along the list */
  boolNodeDef **entries; /* of all groups, group after group */
} boolGroupListDef;

/* The on-curve nodes of both operands in the cells of the reach in force,
   by curve: the nodes of one curve in one cell form a bucket, its nodes
   in item order. */
typedef struct {
  int32_t cx, cy;
  int curve, node;
} nodeCellDef;

typedef struct {
  int32_t cx, cy;
  int curve, start, end; /* the bucket's entries in cells[] */
  /* a node of the bucket when every node of it is known to be in that
     node's group, else -1: groups only grow, so it stays true */
  int oneGroup;
} nodeBucketDef;

struct nodeCellsDef {
  int count;
  boolNodeDef **nodes;              /* operand after operand, curve after curve, in item order */
  int *firstOfCurve;                /* per curve of both operands (the first's first): its first node */
  point2dDef *points;               /* per node */
  int32_t *cx, *cy;                 /* per node: its cell */
  scratchVector<nodeCellDef> cells; /* by curve, cell and node */
  scratchVector<nodeBucketDef> buckets;
  scratchVector<int> firstBucket; /* per curve of both operands, and one past the last */
  explicit nodeCellsDef(boolRunDef *run) : cells(run), buckets(run), firstBucket(run) {}
};

static bool cellBefore(int curve, int32_t cx, int32_t cy, int curve2, int32_t cx2, int32_t cy2) {
  if (curve != curve2) return curve < curve2;
  return cx != cx2 ? cx < cx2 : cy < cy2;
}

static void buildNodeCells(nodeCellsDef *g, boolOpDef *op) {
  boolRunDef *run = op->run;
  int total = 0, curves = 0;
  for (int s = 0; s < 2; s++) {
    curves += op->operands[s].nbCurves;
    for (int i = 0; i < op->operands[s].nbCurves; i++) total += op->operands[s].curves[i].nbNodes;
  }
  g->nodes = (boolNodeDef **)scratchTake(run, sizeof(boolNodeDef *) * (size_t)std::max(1, total));
  g->firstOfCurve = (int *)scratchTake(run, sizeof(int) * (size_t)(curves + 1));
  g->points = (point2dDef *)scratchTake(run, sizeof(point2dDef) * (size_t)std::max(1, total));
  g->cx = (int32_t *)scratchTake(run, sizeof(int32_t) * (size_t)std::max(1, total));
  g->cy = (int32_t *)scratchTake(run, sizeof(int32_t) * (size_t)std::max(1, total));
  g->cells.reserve((size_t)total);
  int count = 0, curve = 0;
  for (int s = 0; s < 2; s++)
    for (int i = 0; i < op->operands[s].nbCurves; i++) {
      boolCurveDef *c = &op->operands[s].curves[i];
      g->firstOfCurve[curve++] = count;
      const curve2dPtDef *items = c->curve->points;
      for (int k = 0; k < c->nbNodes; k++) {
        const curve2dPtDef *p = &items[k];
        if (p->onCurve != 1 || !isfinite(p->x) || !isfinite(p->y)) continue;
        g->nodes[count] = &c->nodes[k];
        g->points[count] = {p->x, p->y};
        g->cx[count] = cellCoordinate(run, p->x);
        g->cy[count] = cellCoordinate(run, p->y);
        g->cells.push_back({g->cx[count], g->cy[count], curve - 1, count});
        count++;
      }
    }
  g->firstOfCurve[curve] = count;
  g->count = count;
  g->buckets.reserve((size_t)count);
  std::sort(g->cells.begin(), g->cells.end(), [](const nodeCellDef &a, const nodeCellDef &b) {
    if (a.curve != b.curve || a.cx != b.cx || a.cy != b.cy) return cellBefore(a.curve, a.cx, a.cy, b.curve, b.cx, b.cy);
    return a.node < b.node;
  });
  for (int k = 0; k < count; k++) {
    const nodeCellDef &e = g->cells[k];
    if (k == 0 || cellBefore(g->cells[k - 1].curve, g->cells[k - 1].cx, g->cells[k - 1].cy, e.curve, e.cx, e.cy))
      g->buckets.push_back({e.cx, e.cy, e.curve, k, k, -1});
    g->buckets.back().end = k + 1;
  }
  g->firstBucket.assign((size_t)curves + 1, (int)g->buckets.size());
  for (int b = (int)g->buckets.size() - 1; b >= 0; b--) g->firstBucket[g->buckets[b].curve] = b;
  for (int c = curves - 1; c >= 0; c--) g->firstBucket[c] = std::min(g->firstBucket[c], g->firstBucket[c + 1]);
}

static void freeNodeCells(boolRunDef *run, nodeCellsDef *g) {
  scratchGive(run, g->cy);
  scratchGive(run, g->cx);
  scratchGive(run, g->points);
  scratchGive(run, g->firstOfCurve);
  scratchGive(run, g->nodes);
}

/* Calls visit(bucket) for each bucket of a curve's nodes in the cell
   (cx, cy) or one beside it, column by column and up each column: the
   three cells of a column lie in a row among that curve's buckets, found
   by one search among them alone (few on an operand cut into many small
   curves). */
template <class Visit>
static void forEachBucketAround(const nodeCellsDef *g, int curve, int32_t cx, int32_t cy, Visit visit) {
  const auto begin = g->buckets.begin() + g->firstBucket[curve], end = g->buckets.begin() + g->firstBucket[curve + 1];
  for (int32_t x = cx - 1; x <= cx + 1; x++) {
    auto at = std::lower_bound(begin, end, 0,
                               [&](const nodeBucketDef &b, int) { return b.cx != x ? b.cx < x : b.cy < cy - 1; });
    for (; at != end && at->cx == x && at->cy <= cy + 1; ++at) visit((int)(at - g->buckets.begin()));
  }
}

/* Whether another node lies in node u's cell or one beside it: a node
   with none meets nothing. The cells holding nodes, in order of column
   and then row, are walked once: a cell of two nodes or more is crowded,
   and a cell of one is when the list holds a cell beside it, in its own
   column next to it or in a column beside its own, where a mark walks
   along with the rows. */
static scratchVector<unsigned char> crowdedNodes(boolRunDef *run, const nodeCellsDef *g) {
  /* cell coordinates with the sign bit flipped order as unsigned numbers */
  auto key = [](int32_t cx, int32_t cy) {
    return (uint64_t)((uint32_t)cx ^ 0x80000000u) << 32 | ((uint32_t)cy ^ 0x80000000u);
  };
  scratchVector<std::pair<uint64_t, int>> byCell((size_t)g->count, run);
  for (int u = 0; u < g->count; u++) byCell[u] = {key(g->cx[u], g->cy[u]), u};
  std::sort(byCell.begin(), byCell.end());
  /* the cells: first entry in byCell, and the entries after the last */
  scratchVector<int> cellStart(run);
  for (int k = 0; k < g->count; k++)
    if (k == 0 || byCell[k].first != byCell[k - 1].first) cellStart.push_back(k);
  const int cells = (int)cellStart.size();
  cellStart.push_back(g->count);
  auto columnOf = [&](int c) { return g->cx[byCell[cellStart[c]].second]; };
  auto rowOf = [&](int c) { return g->cy[byCell[cellStart[c]].second]; };
  scratchVector<unsigned char> crowded((size_t)g->count, 0, run);
  /* marks in the column before and after the current one: the first
     cell there not below the row before the current cell's */
  int before = 0, after = 0;
  for (int c = 0, columnStart = 0; c < cells; c++) {
    const int32_t cx = columnOf(c), cy = rowOf(c);
    if (c > 0 && columnOf(c - 1) != cx) columnStart = c;
    bool full = cellStart[c + 1] - cellStart[c] > 1;
    full = full || (c > columnStart && rowOf(c - 1) == cy - 1);
    full = full || (c + 1 < cells && columnOf(c + 1) == cx && rowOf(c + 1) == cy + 1);
    for (int *mark : {&before, &after}) {
      const int32_t column = mark == &before ? cx - 1 : cx + 1;
      while (*mark < cells && (columnOf(*mark) < column || (columnOf(*mark) == column && rowOf(*mark) < cy - 1)))
        ++*mark;
      full = full || (*mark < cells && columnOf(*mark) == column && rowOf(*mark) <= cy + 1);
    }
    if (full)
      for (int k = cellStart[c]; k < cellStart[c + 1]; k++) crowded[byCell[k].second] = 1;
  }
  return crowded;
}

/* Operands of at most this many curves in all have every node look for
   every curve beside it rather than list the curves with nodes near it. */
#define FEW_CURVES 8

/* Groups the coinciding on-curve nodes so that every node is in one group
   with all the nodes it meets, directly or through others. The pairs are
   taken in the order of a walk first within the first operand (both
   orders), then within the second, then across, curve pair by curve pair
   and item by item; of each pair, a pair of ungrouped nodes opens a group,
   an ungrouped node joins its partner's group, and a pair from two groups
   merges the second into the first, its entries going after the first's.
   The entries' order decides the order of ends of equal angle at a
   junction. A pair of one group changes nothing, so the pairs are not
   listed: each node's partners are taken in item order from the buckets
   of the cells around it, passing over those already of its group and
   whole buckets known to be so. A crowd of many nodes within reach of
   each other thus costs a look at each bucket around each node once it
   is one group, rather than at every pair of the crowd. */
static void groupCoincidences(boolOpDef *op, boolGroupListDef *list) {
  boolRunDef *run = op->run;
  nodeCellsDef g(run);
  buildNodeCells(&g, op);
  const int n = g.count;
  /* per group id: the group it was merged into (itself while it lasts),
     its first and last entry and its size; entries are linked by node */
  scratchVector<int> into(run), head(run), tail(run), size(run), next((size_t)n, -1, run), slot((size_t)n, -1, run);
  /* a group has two entries at least */
  into.reserve((size_t)n / 2 + 1);
  head.reserve((size_t)n / 2 + 1);
  tail.reserve((size_t)n / 2 + 1);
  size.reserve((size_t)n / 2 + 1);
  auto groupOf = [&](int u) {
    int id = slot[u];
    if (id < 0) return -1;
    while (into[id] != id) id = into[id] = into[into[id]];
    return id;
  };
  auto join = [&](int k, int l) {
    int gk = groupOf(k), gl = groupOf(l);
    if (gk >= 0 && gk == gl) return;
    if (gk < 0 && gl < 0) {
      int id = (int)into.size();
      into.push_back(id);
      head.push_back(k);
      tail.push_back(l);
      size.push_back(2);
      next[k] = l;
      slot[k] = slot[l] = id;
    } else if (gl < 0 || gk < 0) {
      int id = gk < 0 ? gl : gk, joining = gk < 0 ? k : l;
      next[tail[id]] = joining;
      tail[id] = joining;
      size[id]++;
      slot[joining] = id;
    } else {
      next[tail[gk]] = head[gl];
      tail[gk] = tail[gl];
      size[gk] += size[gl];
      into[gl] = gk;
    }
  };
  const scratchVector<unsigned char> crowded = crowdedNodes(run, &g);
  const float same2 = run->reach.same2;
  /* u meets the nodes of curve `curve` within reach, in item order: the
     buckets of the cells around u merged by node */
  auto meetCurve = [&](int u, int curve) {
    int from[9], to[9], bucket[9], apart[9], nb = 0;
    forEachBucketAround(&g, curve, g.cx[u], g.cy[u], [&](int b) {
      const nodeBucketDef &bk = g.buckets[b];
      int gu = groupOf(u);
      if (bk.oneGroup >= 0 && gu >= 0 && groupOf(bk.oneGroup) == gu) return;
      from[nb] = bk.start;
      to[nb] = bk.end;
      bucket[nb] = b;
      apart[nb++] = 0;
    });
    const point2dDef q = g.points[u];
    for (;;) {
      int pick = -1;
      for (int k = 0; k < nb; k++)
        if (from[k] < to[k] && (pick < 0 || g.cells[from[k]].node < g.cells[from[pick]].node)) pick = k;
      if (pick < 0) break;
      int v = g.cells[from[pick]++].node;
      run->looks++;
      if (v == u) continue;
      int gu = groupOf(u);
      if (gu >= 0 && groupOf(v) == gu) continue;
      float dx = g.points[v].x - q.x, dy = g.points[v].y - q.y;
      if (dx * dx + dy * dy < same2)
        join(u, v);
      else
        apart[pick]++;
    }
    /* a bucket of nodes all met or of u's group is of u's group for good */
    if (groupOf(u) >= 0)
      for (int k = 0; k < nb; k++)
        if (apart[k] == 0) g.buckets[bucket[k]].oneGroup = u;
  };
  /* per cell holding nodes, the curves with nodes in it or in one beside
     it, in order: a curve with none there meets none of its nodes, and
     outlines of many curves lying side by side cost no search around
     every node for every curve. Whether a node is crowded depends on its
     cell alone, and so do these curves: crowds of thousands of nodes in
     one cell find them once. Among a few curves each node simply looks
     for each, as finding its neighbours would cost more. */
  const int curves1 = op->operands[0].nbCurves, curves = curves1 + op->operands[1].nbCurves;
  const bool fewCurves = curves <= FEW_CURVES;
  const int nbBuckets = (int)g.buckets.size();
  std::vector<int> byCell(fewCurves ? 0 : nbBuckets), cellOfBucket(byCell.size()), nearStart, nearCurves;
  for (size_t b = 0; b < byCell.size(); b++) byCell[b] = (int)b;
  auto cellOrder = [&](int a, int b) {
    const nodeBucketDef &x = g.buckets[a], &y = g.buckets[b];
    if (x.cx != y.cx) return x.cx < y.cx;
    return x.cy != y.cy ? x.cy < y.cy : x.curve < y.curve;
  };
  std::sort(byCell.begin(), byCell.end(), cellOrder);
  for (size_t k = 0; k < byCell.size(); k++) {
    const nodeBucketDef &at = g.buckets[byCell[k]];
    if (k > 0 && g.buckets[byCell[k - 1]].cx == at.cx && g.buckets[byCell[k - 1]].cy == at.cy) {
      cellOfBucket[byCell[k]] = cellOfBucket[byCell[k - 1]];
      continue;
    }
    cellOfBucket[byCell[k]] = (int)nearStart.size();
    nearStart.push_back((int)nearCurves.size());
    for (int dx = -1; dx <= 1; dx++)
      for (int dy = -1; dy <= 1; dy++) {
        const int32_t cx = at.cx + dx, cy = at.cy + dy;
        auto from = std::lower_bound(byCell.begin(), byCell.end(), 0, [&](int b, int) {
          const nodeBucketDef &x = g.buckets[b];
          return x.cx != cx ? x.cx < cx : x.cy < cy;
        });
        for (; from != byCell.end() && g.buckets[*from].cx == cx && g.buckets[*from].cy == cy; ++from)
          nearCurves.push_back(g.buckets[*from].curve);
      }
    std::sort(nearCurves.begin() + nearStart.back(), nearCurves.end());
    nearCurves.erase(std::unique(nearCurves.begin() + nearStart.back(), nearCurves.end()), nearCurves.end());
  }
  nearStart.push_back((int)nearCurves.size());
  const scratchVector<int> &firstBucket = g.firstBucket;
  auto nearOf = [&](int b) {
    const int c = cellOfBucket[b];
    return std::make_pair(nearCurves.begin() + nearStart[c], nearCurves.begin() + nearStart[c + 1]);
  };
  auto curveOf = [&](int s, int i) { return &op->operands[s].curves[i]; };
  /* the crowded nodes of curve ci with each curve that has a node beside
     them, by that curve and then in item order: operands cut into
     thousands of curves cost no look at every pair of curves, nor a look
     at every node of a long curve for each curve beside a few of them */
  std::vector<std::pair<int, int>> partners; /* curve, node */
  for (int pass = 1; pass <= 3; pass++) {
    const int sk = pass == 2 ? 1 : 0, sl = pass == 1 ? 0 : 1;
    const int lowest = sl * curves1, beyond = lowest + op->operands[sl].nbCurves;
    for (int ci = 0; ci < op->operands[sk].nbCurves; ci++) {
      const int curve = sk * curves1 + ci;
      const int firstK = g.firstOfCurve[curve], endK = g.firstOfCurve[curve + 1];
      partners.clear();
      for (int other = lowest; fewCurves && other < beyond; other++)
        for (int u = firstK; u < endK; u++)
          if (crowded[u]) partners.push_back({other, u});
      for (int b = firstBucket[curve]; b < firstBucket[curve + 1] && !fewCurves; b++) {
        if (!crowded[g.cells[g.buckets[b].start].node]) continue;
        auto [from, to] = nearOf(b);
        for (; from != to; ++from)
          if (*from >= lowest && *from < beyond)
            for (int k = g.buckets[b].start; k < g.buckets[b].end; k++) partners.push_back({*from, g.cells[k].node});
      }
      if (!fewCurves) std::sort(partners.begin(), partners.end());
      for (size_t k = 0; k < partners.size();) {
        const int other = partners[k].first;
        size_t end = k;
        while (end < partners.size() && partners[end].first == other) end++;
        if (!curvesApart(curveOf(sk, ci)->curve, curveOf(sl, other - lowest)->curve))
          for (; k < end; k++) meetCurve(partners[k].second, other);
        k = end;
      }
    }
  }

  int groups = 0, entries = 0;
  for (size_t id = 0; id < into.size(); id++)
    if (into[id] == (int)id) {
      groups++;
      entries += size[id];
    }
  list->nbGroups = groups;
  list->groups = (boolGroupDef *)gMalloc((int)sizeof(boolGroupDef) * std::max(1, groups));
  list->entries = (boolNodeDef **)gMalloc((int)sizeof(boolNodeDef *) * std::max(1, entries));
  for (size_t id = 0, at = 0, group = 0; id < into.size(); id++) {
    if (into[id] != (int)id) continue;
    boolGroupDef *gr = &list->groups[group++];
    gr->id = (int)id;
    gr->nbEntries = size[id];
    gr->entries = list->entries + at;
    for (int u = head[id]; u >= 0; u = next[u]) list->entries[at++] = g.nodes[u];
  }
  for (int u = 0; u < n; u++) g.nodes[u]->group = groupOf(u);
  freeNodeCells(run, &g);
}

static void freeGroups(boolGroupListDef *list) {
  gFree(list->groups);
  gFree(list->entries);
}

/* The angle of the piece between item k and its neighbour on one side
   (step -1 before, +1 after), as seen arriving at k; neighbours at the
   same place are passed over, so no piece of zero length gives an angle. */
static float endAngle(const curve2dDef *curve, int k, int step) {
  static const point2dDef xAxis = {1.0f, 0.0f};
  const curve2dPtDef *p = &curve->points[k];
  point2dDef d = {0.0f, 0.0f};
  for (int i = 1; i < curve->nbPoints; i++) {
    const curve2dPtDef *q = &curve->points[wrap(k + step * i, curve->nbPoints)];
    d.x = p->x - q->x;
    d.y = p->y - q->y;
    if (d.x != 0.0f || d.y != 0.0f) break;
  }
  return point2dAngle(&xAxis, &d);
}

/* Puts the ends in the order a selection sort by angle leaves them in:
   each place in turn takes the first end of least angle among those at it
   and after it, and the end there moves to where that one was. Ends of
   equal angle thus keep the order of that walk, on which the tracing
   relies; a tree of the least end over the places not yet taken finds
   each one in log n steps instead of a walk over the rest. An end whose
   angle is not a number is never taken from a later place, and stays at
   its own when it is there. */
static void orderEnds(boolRunDef *run, boolEndDef *ends, int n) {
  if (n < 2) return;
  int leaves = 1;
  while (leaves < n) leaves *= 2;
  int *tree = (int *)scratchTake(run, sizeof(int) * 2 * (size_t)leaves); /* a place, or -1 */
  auto keyOf = [&](int place) { return isnan(ends[place].angle) ? INFINITY : ends[place].angle; };
  auto least = [&](int a, int b) {
    if (a < 0 || b < 0) return a < 0 ? b : a;
    float ka = keyOf(a), kb = keyOf(b);
    return kb < ka || (kb == ka && b < a) ? b : a;
  };
  for (int i = 0; i < leaves; i++) tree[leaves + i] = i < n ? i : -1;
  for (int i = leaves - 1; i > 0; i--) tree[i] = least(tree[2 * i], tree[2 * i + 1]);
  auto update = [&](int place, int value) {
    int at = leaves + place;
    tree[at] = value;
    for (at /= 2; at > 0; at /= 2) tree[at] = least(tree[2 * at], tree[2 * at + 1]);
  };
  for (int i = 0; i < n; i++) {
    int pick = isnan(ends[i].angle) ? i : tree[1];
    std::swap(ends[i], ends[pick]);
    update(i, -1);
    if (pick != i) update(pick, pick);
  }
  scratchGive(run, tree);
}

/* The junction of a group that holds nodes of both operands, null otherwise. */
static boolJunctionDef *makeJunction(boolRunDef *run, const boolGroupDef *g) {
  int id = g->entries[0]->curve->shape->id, mixed = 0;
  for (int e = 1; e < g->nbEntries; e++) mixed |= g->entries[e]->curve->shape->id != id;
  if (!mixed) return NULL;
  boolJunctionDef *j = (boolJunctionDef *)gMalloc((int)sizeof(boolJunctionDef));
  int n = j->nbEnds = 2 * g->nbEntries;
  j->ends = (boolEndDef *)gMalloc((int)sizeof(boolEndDef) * n);
  for (int e = 0; e < g->nbEntries; e++) {
    boolNodeDef *node = g->entries[e];
    for (int in = 1; in >= 0; in--) {
      boolEndDef *end = &j->ends[2 * e + (1 - in)];
      end->node = node;
      end->incoming = in;
      end->angle = endAngle(node->curve->curve, node->pointIndex, in ? -1 : 1);
      end->origin = 2 * e + (1 - in);
    }
  }
  orderEnds(run, j->ends, n);
  int *place = (int *)gMalloc((int)sizeof(int) * n);
  for (int i = 0; i < n; i++) {
    place[j->ends[i].origin] = i;
    j->ends[i].prev = &j->ends[i > 0 ? i - 1 : n - 1];
    j->ends[i].next = &j->ends[i + 1 < n ? i + 1 : 0];
    j->ends[i].junction = j;
  }
  for (int e = 0; e < g->nbEntries; e++) { /* a later entry of the same node wins */
    g->entries[e]->endIn = &j->ends[place[2 * e]];
    g->entries[e]->endOut = &j->ends[place[2 * e + 1]];
  }
  gFree(place);
  return j;
}

/* Lists each curve's items at junctions, so that the sides are found
   without a walk over every item. */
static void listMeetings(boolOpDef *op) {
  int total = 0;
  for (int i = 0; i < op->nbJunctions; i++)
    if (op->junctions[i]) total += op->junctions[i]->nbEnds;
  if (total == 0) return;
  boolNodeDef **at = (boolNodeDef **)gMalloc((int)sizeof(boolNodeDef *) * total);
  int count = 0;
  for (int i = 0; i < op->nbJunctions; i++) {
    const boolJunctionDef *j = op->junctions[i];
    for (int e = 0; j && e < j->nbEnds; e++)
      if (j->ends[e].node->endIn == &j->ends[e]) at[count++] = j->ends[e].node; /* each node once */
  }
  std::sort(at, at + count, [](const boolNodeDef *a, const boolNodeDef *b) {
    const boolCurveDef *ca = a->curve, *cb = b->curve;
    if (ca->shape->id != cb->shape->id) return ca->shape->id < cb->shape->id;
    if (ca->curveIndex != cb->curveIndex) return ca->curveIndex < cb->curveIndex;
    return a->pointIndex < b->pointIndex;
  });
  op->meeting = (int *)gMalloc((int)sizeof(int) * count);
  for (int k = 0; k < count; k++) {
    boolCurveDef *c = at[k]->curve;
    if (c->nbMeeting == 0) c->meeting = &op->meeting[k];
    op->meeting[k] = at[k]->pointIndex;
    c->nbMeeting++;
  }
  gFree(at);
}

static void makeJunctions(boolOpDef *op) {
  boolRunDef *run = op->run;
  boolGroupListDef groups;
  groupCoincidences(op, &groups);

  op->nbJunctions = groups.nbGroups;
  op->junctions =
      groups.nbGroups > 0 ? (boolJunctionDef **)gMalloc((int)sizeof(boolJunctionDef *) * groups.nbGroups) : NULL;
  for (int i = 0; i < groups.nbGroups; i++) op->junctions[i] = makeJunction(run, &groups.groups[i]);
  freeGroups(&groups);
  listMeetings(op);
}

/* ------------------------------------------------------------------------
   Sides
   ------------------------------------------------------------------------ */

/* The point halfway along the stretch of `length` items from item i (the
   curve at t = 1/2 for straight, quadratic and cubic stretches). */
static point2dDef stretchMiddle(const curve2dDef *c, int i, int length) {
  const curve2dPtDef *p[4];
  for (int k = 0; k < 4; k++) p[k] = &c->points[wrap(i + std::min(k, length), c->nbPoints)];
  point2dDef m;
  if (length == 2) {
    m.x = (p[0]->x + 2.0f * p[1]->x + p[2]->x) / 4.0f;
    m.y = (p[0]->y + 2.0f * p[1]->y + p[2]->y) / 4.0f;
  } else if (length == 3) {
    m.x = (p[0]->x + 3.0f * p[1]->x + 3.0f * p[2]->x + p[3]->x) / 8.0f;
    m.y = (p[0]->y + 3.0f * p[1]->y + 3.0f * p[2]->y + p[3]->y) / 8.0f;
  } else { /* straight, or a run of handles no stretch rule describes */
    const curve2dPtDef *e = &c->points[wrap(i + length, c->nbPoints)];
    m.x = (p[0]->x + e->x) / 2.0f;
    m.y = (p[0]->y + e->y) / 2.0f;
  }
  return m;
}

/* A point to test against the other operand, and where its answer goes. */
typedef struct {
  point2dDef p;
  int slot;
} insideQueryDef;

/* Adds to count[i] the edges of the closed outline at(0) .. at(n - 1) that
   count for query i in the even-odd rule. The queries are sorted by height;
   only an edge that straddles a query's height can count for it, and the
   first query above an edge's lower end is found from the last edge's,
   which along an outline is seldom far. */
template <typename PointAt>
static void countOutlineCrossings(PointAt at, int n, const insideQueryDef *q, int nq, int *count) {
  int pos = 0;
  for (int k = 0; k < n; k++) {
    point2dDef a = at(k), b = at(k + 1 < n ? k + 1 : 0);
    float lo = std::min(a.y, b.y), hi = std::max(a.y, b.y);
    if (!(lo <= hi)) { /* an end that is not a number: the edge meets anything */
      for (int i = 0; i < nq; i++) count[i] += pointInPolygon2dEdge(&q[i].p, &a, &b);
      continue;
    }
    while (pos > 0 && q[pos - 1].p.y > lo) pos--;
    while (pos < nq && q[pos].p.y <= lo) pos++;
    for (int i = pos; i < nq && q[i].p.y <= hi; i++) count[i] += pointInPolygon2dEdge(&q[i].p, &a, &b);
  }
}

/* Up to this many points are tested in one walk along the other operand's
   edges; more in a sweep over its edges (countSwept). */
#define SWEPT_QUERIES 256

/* Adds to count[i] the edges that count for query i in the even-odd rule
   (pointInPolygon2dEdge); more than SWEPT_QUERIES in a sweep over the
   queries from the right. An
   edge wholly at or right of a query counts when it straddles the query's
   height: those are entered by decreasing least x into a count over
   heights. The edges reaching across a query's x (entered by decreasing
   greatest x, passed over for good once wholly right of the sweep) are
   kept in a tree over heights, each in the nodes covering its heights, and
   met one by one: a query looks only at the edges across both its x and
   its height, so outlines whose edges crowd about one line or one place
   cost no walk over every edge of a query's height. An edge or query that
   is not a number everywhere is met one by one. */
static void countSwept(boolRunDef *run, const insideIndexDef *x, const insideQueryDef *q, int nq, int *count) {
  if (nq <= SWEPT_QUERIES) {
    /* a few queries, by height: each edge meets those within its heights
       (a query whose height is not a number meets none) */
    std::vector<int> byHeight;
    for (int i = 0; i < nq; i++)
      if (!isnan(q[i].p.y)) byHeight.push_back(i);
    std::sort(byHeight.begin(), byHeight.end(), [&](int a, int b) { return q[a].p.y < q[b].p.y; });
    for (int g = 0; g < x->nbEdges; g++) {
      const edgeDef &e = x->edges[g];
      const float lo = std::min(e.a.y, e.b.y), hi = std::max(e.a.y, e.b.y);
      if (!(lo <= hi)) { /* an end that is not a number: the edge meets anything */
        for (int i = 0; i < nq; i++) count[i] += pointInPolygon2dEdge(&q[i].p, &e.a, &e.b);
        continue;
      }
      auto from = std::lower_bound(byHeight.begin(), byHeight.end(), lo, [&](int i, float v) { return q[i].p.y < v; });
      for (; from != byHeight.end() && q[*from].p.y <= hi; ++from)
        count[*from] += pointInPolygon2dEdge(&q[*from].p, &e.a, &e.b);
    }
    return;
  }
  auto finite = [](const point2dDef &p) { return isfinite(p.x) && isfinite(p.y); };
  /* the edges not a number everywhere, met one by one; of the others only
     those straddling some query's height, as no other counts for any:
     outlines cut into thousands of short pieces have most of theirs
     between two */
  std::vector<float> asked;
  for (int i = 0; i < nq; i++)
    if (finite(q[i].p)) asked.push_back(q[i].p.y);
  std::sort(asked.begin(), asked.end());
  std::vector<int> swept, odd;
  for (int g = 0; g < x->nbEdges; g++) {
    const edgeDef &e = x->edges[g];
    if (!finite(e.a) || !finite(e.b)) {
      odd.push_back(g);
      continue;
    }
    auto at = std::lower_bound(asked.begin(), asked.end(), std::min(e.a.y, e.b.y));
    if (at != asked.end() && *at <= std::max(e.a.y, e.b.y)) swept.push_back(g);
  }
  for (int i = 0; i < nq; i++) {
    for (int g : odd) count[i] += pointInPolygon2dEdge(&q[i].p, &x->edges[g].a, &x->edges[g].b);
    if (!finite(q[i].p))
      for (int g = 0; g < x->nbEdges; g++)
        if (finite(x->edges[g].a) && finite(x->edges[g].b))
          count[i] += pointInPolygon2dEdge(&q[i].p, &x->edges[g].a, &x->edges[g].b);
  }
  const int ne = (int)swept.size();
  if (ne == 0) return;
  std::vector<boxDef> boxes((size_t)ne);
  std::vector<float> heights;
  heights.reserve(2 * (size_t)ne + (size_t)nq);
  for (int k = 0; k < ne; k++) {
    const edgeDef &e = x->edges[swept[k]];
    boxes[k] = segmentBox(&e.a, &e.b);
    heights.push_back(boxes[k].minY);
    heights.push_back(boxes[k].maxY);
  }
  std::vector<int> queries;
  for (int i = 0; i < nq; i++)
    if (finite(q[i].p)) {
      queries.push_back(i);
      heights.push_back(q[i].p.y);
    }
  std::sort(heights.begin(), heights.end());
  heights.erase(std::unique(heights.begin(), heights.end()), heights.end());
  const int nh = (int)heights.size();
  /* an edge straddles the heights of places [firstAbove(least y), firstAbove(greatest y)) */
  auto firstAbove = [&](float v) {
    return (int)(std::upper_bound(heights.begin(), heights.end(), v) - heights.begin());
  };
  auto placeOf = [&](float v) { return (int)(std::lower_bound(heights.begin(), heights.end(), v) - heights.begin()); };
  std::vector<int> right((size_t)nh + 1, 0); /* a Fenwick tree of the edges wholly right */
  auto add = [&](int at, int v) {
    for (at++; at <= nh; at += at & -at) right[at] += v;
  };
  auto sum = [&](int at) {
    int total = 0;
    for (at++; at > 0; at -= at & -at) total += right[at];
    return total;
  };
  int leaves = 1;
  while (leaves < nh) leaves *= 2;
  /* per edge, the places it straddles: [lowPlace, highPlace) */
  std::vector<int> lowPlace((size_t)ne), highPlace((size_t)ne);
  for (int k = 0; k < ne; k++) {
    lowPlace[k] = firstAbove(boxes[k].minY);
    highPlace[k] = firstAbove(boxes[k].maxY);
  }
  /* the nodes covering an edge's places */
  auto forEachNodeOf = [&](int k, auto visit) {
    for (int lo = lowPlace[k] + leaves, hi = highPlace[k] + leaves; lo < hi; lo /= 2, hi /= 2) {
      if (lo & 1) visit(lo++);
      if (hi & 1) visit(--hi);
    }
  };
  /* per node of the tree over places, the edges across: across[start[node]]
     up to across[fill[node]], room made for all it may hold */
  std::vector<int> start(2 * (size_t)leaves + 1, 0);
  for (int k = 0; k < ne; k++) forEachNodeOf(k, [&](int node) { start[node + 1]++; });
  for (size_t node = 0; node + 1 < start.size(); node++) start[node + 1] += start[node];
  std::vector<int> fill(start.begin(), start.end() - 1), across((size_t)start.back());
  std::vector<unsigned char> isRight((size_t)ne, 0);
  std::vector<int> byLeast((size_t)ne), byGreatest((size_t)ne);
  for (int k = 0; k < ne; k++) byLeast[k] = byGreatest[k] = k;
  std::sort(byLeast.begin(), byLeast.end(), [&](int a, int b) { return boxes[a].minX > boxes[b].minX; });
  std::sort(byGreatest.begin(), byGreatest.end(), [&](int a, int b) { return boxes[a].maxX > boxes[b].maxX; });
  std::sort(queries.begin(), queries.end(), [&](int a, int b) { return q[a].p.x > q[b].p.x; });
  int enteredRight = 0, enteredAcross = 0;
  for (int i : queries) {
    const point2dDef p = q[i].p;
    for (; enteredRight < ne && boxes[byLeast[enteredRight]].minX >= p.x; enteredRight++) {
      const int k = byLeast[enteredRight];
      isRight[k] = 1;
      add(lowPlace[k], 1);
      add(highPlace[k], -1);
    }
    for (; enteredAcross < ne && boxes[byGreatest[enteredAcross]].maxX >= p.x; enteredAcross++) {
      const int k = byGreatest[enteredAcross];
      if (!isRight[k]) forEachNodeOf(k, [&](int node) { across[fill[node]++] = k; });
    }
    const int place = placeOf(p.y);
    int c = sum(place);
    for (int node = place + leaves; node > 0; node /= 2) {
      for (int at = start[node]; at < fill[node];) {
        const int k = across[at];
        run->looks++;
        if (isRight[k]) { /* counted by the sweep from now on */
          across[at] = across[--fill[node]];
          continue;
        }
        const edgeDef &e = x->edges[swept[k]];
        c += pointInPolygon2dEdge(&p, &e.a, &e.b);
        at++;
      }
    }
    count[i] += c;
  }
}

/* inside[i] = 1 when query i lies inside an odd number of the operand's
   curves. */
static void insideAll(boolRunDef *run, boolShapeDef *other, insideQueryDef *q, int nq, unsigned char *inside) {
  if (nq > SWEPT_QUERIES) {
    if (!other->indexed) buildInsideIndex(&other->inside, other->shape);
    other->indexed = 1;
    std::vector<int> count((size_t)nq, 0);
    countSwept(run, &other->inside, q, nq, count.data());
    for (int i = 0; i < nq; i++) inside[q[i].slot] = (unsigned char)(count[i] & 1);
    return;
  }
  /* a point whose height is not a number lies outside every curve */
  int sorted = 0;
  for (int i = 0; i < nq; i++) {
    inside[q[i].slot] = 0;
    if (!isnan(q[i].p.y)) q[sorted++] = q[i];
  }
  std::sort(q, q + sorted, [](const insideQueryDef &a, const insideQueryDef &b) { return a.p.y < b.p.y; });
  int count[SWEPT_QUERIES];
  memset(count, 0, sizeof count);
  const shape2dDef *shape = other->shape;
  for (int c = 0; c < shape->nbCurves; c++) {
    const curve2dDef *curve = shape->curves[c];
    int straight = 1;
    for (int k = 0; k < curve->nbPoints && straight; k++) straight = curve->points[k].onCurve == 1;
    if (straight) { /* the outline is the items themselves */
      const curve2dPtDef *items = curve->points;
      countOutlineCrossings(
          [&](int k) {
            return point2dDef{items[k].x, items[k].y};
          },
          curve->nbPoints, q, sorted, count);
      continue;
    }
    polygon2dDef *flat = curve2dToPolygon2d(curve, CROSS_STEPS);
    if (!flat) continue;
    const point2dDef *points = flat->points;
    countOutlineCrossings([&](int k) { return points[k]; }, flat->nbPoints, q, sorted, count);
    freePolygon2d(flat);
  }
  for (int i = 0; i < sorted; i++) inside[q[i].slot] = (unsigned char)(count[i] & 1);
}

/* Where the answer of a side test goes: the state of curve `curve` (start
   -1), or the side of the pieces of that curve from item start on, up to
   the next test of the curve (the last wrapping round to the first). */
typedef struct {
  int curve, start;
} sideTestDef;

/* The state of each curve and, for a curve that meets the other operand,
   the side of every piece. All pieces of one stretch share a side: that of
   the stretch's middle when a junction bounds it, else that of the stretch
   before (the first stretch looks at its start point). The points are
   gathered first and tested together. */
static void computeSides(boolRunDef *run, boolShapeDef *s, boolShapeDef *other) {
  int nq = 0, capacity = 0;
  insideQueryDef *q = NULL;
  sideTestDef *tests = NULL;
  auto ask = [&](float x, float y, int curve, int start) {
    if (nq == capacity) {
      capacity = capacity ? 2 * capacity : 64;
      q = (insideQueryDef *)gRealloc(q, (int)sizeof(insideQueryDef) * capacity);
      tests = (sideTestDef *)gRealloc(tests, (int)sizeof(sideTestDef) * capacity);
    }
    q[nq].p.x = x;
    q[nq].p.y = y;
    q[nq].slot = nq;
    tests[nq].curve = curve;
    tests[nq].start = start;
    nq++;
  };
  int *starts = NULL, startCapacity = 0;
  for (int i = 0; i < s->nbCurves; i++) {
    boolCurveDef *c = &s->curves[i];
    int n = c->nbNodes;
    if (c->nbMeeting == 0) {
      if (n > 0) ask(c->curve->points[0].x, c->curve->points[0].y, i, -1);
      continue;
    }
    c->state = CURVE_MEETS;
    const curve2dPtDef *items = c->curve->points;
    int first = 0;
    while (items[first].onCurve != 1) first++; /* a junction node is on-curve */
    /* the stretches that can be asked about: the first, and those on
       either side of each junction, in the order of a walk from the first */
    if (startCapacity < 2 * c->nbMeeting + 1) {
      startCapacity = 2 * c->nbMeeting + 1;
      starts = (int *)gRealloc(starts, (int)sizeof(int) * startCapacity);
    }
    int m = 0;
    starts[m++] = first;
    for (int k = 0; k < c->nbMeeting; k++) {
      int at = c->meeting[k], before = at;
      do before = before > 0 ? before - 1 : n - 1;
      while (items[before].onCurve != 1);
      starts[m++] = at;
      starts[m++] = before;
    }
    std::sort(starts, starts + m,
              [&](int a, int b) { return wrapOnce(a - first + n, n) < wrapOnce(b - first + n, n); });
    m = (int)(std::unique(starts, starts + m) - starts);
    for (int k = 0; k < m; k++) {
      int start = starts[k], length = 1;
      while (length < n && items[wrapOnce(start + length, n)].onCurve != 1) length++;
      int end = wrapOnce(start + length, n);
      if (c->nodes[start].endIn || c->nodes[end].endIn) {
        point2dDef mid = stretchMiddle(c->curve, start, length);
        ask(mid.x, mid.y, i, start);
      } else if (start == first) {
        ask(items[start].x, items[start].y, i, start);
      }
    }
  }
  if (starts) gFree(starts);
  if (nq == 0) return;
  unsigned char *inside = (unsigned char *)gMalloc(nq);
  insideAll(run, other, q, nq, inside);
  for (int j = 0, wrapTo = 0; j < nq; j++) {
    boolCurveDef *c = &s->curves[tests[j].curve];
    if (tests[j].start < 0) {
      c->state = inside[j];
      continue;
    }
    if (j == 0 || tests[j - 1].curve != tests[j].curve) wrapTo = tests[j].start;
    int n = c->nbNodes, to = j + 1 < nq && tests[j + 1].curve == tests[j].curve ? tests[j + 1].start : wrapTo;
    int length = wrapOnce(to - tests[j].start + n, n);
    if (length == 0) length = n;
    for (int k = 0, at = tests[j].start; k < length; k++, at = at + 1 < n ? at + 1 : 0) c->nodes[at].side = inside[j];
  }
  gFree(inside);
  gFree(tests);
  gFree(q);
}

/* The on-curve item after item i of the curve, and the one before it (i
   itself when it is the only one). */
static int nextOnCurve(const curve2dDef *curve, int i) {
  int n = curve->nbPoints, k = i;
  do k = k + 1 < n ? k + 1 : 0;
  while (k != i && curve->points[k].onCurve != 1);
  return k;
}

static int prevOnCurve(const curve2dDef *curve, int i) {
  int n = curve->nbPoints, k = i;
  do k = k > 0 ? k - 1 : n - 1;
  while (k != i && curve->points[k].onCurve != 1);
  return k;
}

/* Whether the stretch of `length` items from item i of curve a has its
   handles where the stretch of as many items from item j of curve b has
   them, b's run backward when `reversed`. */
static int sameHandles(boolRunDef *run, const curve2dDef *a, int i, const curve2dDef *b, int j, int length,
                       int reversed) {
  for (int k = 1; k < length; k++) {
    const curve2dPtDef *p = &a->points[wrapOnce(i + k, a->nbPoints)];
    const curve2dPtDef *q = &b->points[wrapOnce(j + (reversed ? length - k : k), b->nbPoints)];
    float dx = p->x - q->x, dy = p->y - q->y;
    if (!(dx * dx + dy * dy < run->reach.same2)) return 0;
  }
  return 1;
}

static void markShared(boolNodeDef *start, int length, unsigned char how) {
  boolCurveDef *c = start->curve;
  for (int k = 0; k < length; k++) c->nodes[wrapOnce(start->pointIndex + k, c->nbNodes)].shared = how;
}

/* Finds the stretches both operands run along: a stretch of the first
   between two junctions, and one of the second between the same junctions
   with its handles at the same places. The inside test cannot class them
   (their middles lie on both outlines); which copy is kept follows from
   whether the outlines, each with its region on its left, run them the
   same way. */
static void findSharedStretches(boolOpDef *op) {
  boolRunDef *run = op->run;
  boolShapeDef *s = op->first;
  /* The other operand's stretches at each junction, by the group at their
     far end, in the order of the ring: a stretch of the first between two
     junctions looks only at those running to the same pair of junctions,
     rather than at every end of a junction where thousands meet. An end
     arriving at the junction is the other's stretch run the other way. */
  struct atJunctionDef {
    const boolJunctionDef *junction;
    int farGroup, place;
    boolEndDef *end;
  };
  std::vector<atJunctionDef> stretches;
  for (int i = 0; i < op->nbJunctions; i++) {
    boolJunctionDef *j = op->junctions[i];
    for (int k = 0; j && k < j->nbEnds; k++) {
      boolEndDef *e = &j->ends[k];
      boolCurveDef *oc = e->node->curve;
      if (oc->shape == s) continue;
      int far = e->incoming ? prevOnCurve(oc->curve, e->node->pointIndex) : nextOnCurve(oc->curve, e->node->pointIndex);
      stretches.push_back({j, oc->nodes[far].group, k, e});
    }
  }
  auto before = [](const atJunctionDef &a, const atJunctionDef &b) {
    if (a.junction != b.junction) return std::less<const boolJunctionDef *>()(a.junction, b.junction);
    return a.farGroup != b.farGroup ? a.farGroup < b.farGroup : a.place < b.place;
  };
  std::sort(stretches.begin(), stretches.end(), before);
  for (int i = 0; i < s->nbCurves; i++) {
    boolCurveDef *c = &s->curves[i];
    for (int m = 0; m < c->nbMeeting; m++) {
      boolNodeDef *from = &c->nodes[c->meeting[m]];
      boolNodeDef *to = &c->nodes[nextOnCurve(c->curve, from->pointIndex)];
      if (!to->endIn || to->group == from->group) continue;
      int length = wrapOnce(to->pointIndex - from->pointIndex + c->nbNodes, c->nbNodes);
      const boolJunctionDef *j = from->endIn->junction;
      const int here = (int)(from->endIn - j->ends);
      auto first = std::lower_bound(stretches.begin(), stretches.end(), atJunctionDef{j, to->group, 0, NULL}, before);
      auto last = std::lower_bound(first, stretches.end(), atJunctionDef{j, to->group, j->nbEnds, NULL}, before);
      /* round the ring from the end arriving at `from` */
      auto after = std::lower_bound(first, last, atJunctionDef{j, to->group, here, NULL}, before);
      for (ptrdiff_t k = 0, count = last - first; k < count && !from->shared; k++) {
        boolEndDef *e = (after + k < last ? after + k : after + k - count)->end;
        run->looks++;
        boolNodeDef *o = e->node;
        boolCurveDef *oc = o->curve;
        /* the other's stretch leaving this junction (same way) or arriving
           at it (the other way) */
        boolNodeDef *start = e->incoming ? &oc->nodes[prevOnCurve(oc->curve, o->pointIndex)] : o;
        boolNodeDef *end = e->incoming ? o : &oc->nodes[nextOnCurve(oc->curve, o->pointIndex)];
        if (!start->shared && wrapOnce(end->pointIndex - start->pointIndex + oc->nbNodes, oc->nbNodes) == length &&
            sameHandles(run, c->curve, from->pointIndex, oc->curve, start->pointIndex, length, e->incoming)) {
          unsigned char how = e->incoming ? SHARED_OPPOSITE : SHARED_SAME;
          markShared(from, length, how);
          markShared(start, length, how);
        }
      }
    }
  }
}

/* ------------------------------------------------------------------------
   Collecting and tracing
   ------------------------------------------------------------------------ */

/* Whether a node's piece goes into the result, and which way it is run. */
static int pieceRule(int op, const boolNodeDef *n) {
  int first = n->curve->shape->id == 1;
  if (n->shared) {
    /* of a stretch both run along, the first operand's copy bounds the
       union and the intersection when the regions lie on one side of it,
       the differences when they lie on opposite sides; the other copy
       never does, and neither bounds the exclusive or */
    int bounds =
        n->shared == SHARED_SAME ? op == SHAPE2D_UNION || op == SHAPE2D_INTERSECTION : op == SHAPE2D_DIFFERENCE;
    return bounds && first ? TRACE_FORWARD : TRACE_STOP;
  }
  switch (op) {
    case SHAPE2D_UNION: return n->side == 0 ? TRACE_FORWARD : TRACE_STOP;
    case SHAPE2D_INTERSECTION: return n->side == 1 ? TRACE_FORWARD : TRACE_STOP;
    case SHAPE2D_DIFFERENCE:
      if (n->side == 0 && first) return TRACE_FORWARD;
      return n->side == 1 && !first ? TRACE_BACKWARD : TRACE_STOP;
    default: return n->side == 0 ? TRACE_FORWARD : TRACE_BACKWARD;
  }
}

/* Whether a curve that meets nothing goes into the result whole. */
static int wholeCurveTaken(int op, const boolCurveDef *c) {
  int first = c->shape->id == 1;
  switch (op) {
    case SHAPE2D_UNION: return c->state == CURVE_OUTSIDE;
    case SHAPE2D_INTERSECTION: return c->state == CURVE_INSIDE;
    case SHAPE2D_DIFFERENCE: return first ? c->state == CURVE_OUTSIDE : c->state == CURVE_INSIDE;
    default: return 1;
  }
}

/* Whether a curve taken whole bounds the result from its other side: a
   curve of the second operand in a difference, a curve inside the other
   operand in an exclusive or. */
static int wholeCurveTurns(int op, const boolCurveDef *c) {
  if (op == SHAPE2D_DIFFERENCE) return c->shape->id == 2;
  return op == SHAPE2D_XOR && c->state == CURVE_INSIDE;
}

static boolNodeDef *pieceOwner(boolNodeDef *n, int direction) { return direction == TRACE_FORWARD ? n : prevNode(n); }

/* The first end at or before e, going round its junction's ring against
   the ends' order, that is not passed over; the junction must have one.
   The ends passed over on the way are pointed at it. */
static boolEndDef *takeableEnd(boolEndDef *e) {
  boolEndDef *found = e;
  while (found->skip != found) found = found->skip;
  while (e != found) {
    boolEndDef *next = e->skip;
    e->skip = found;
    e = next;
  }
  return found;
}

/* At a junction reached at *n going *direction: the first end below the one
   arrived by (turning clockwise round the ring) whose unused piece the rule
   takes in the end's own direction; stop when there is none. */
static void chooseWay(const boolOpDef *op, boolNodeDef **n, int *direction) {
  /* An end the rule refuses, or whose piece is used, stays so until the
     operation's tracing ends: it is passed over from then on, so that a
     junction where many outlines meet costs a look at each end once
     rather than at every end on every visit. */
  boolEndDef *e = (*direction == TRACE_FORWARD ? (*n)->endIn : (*n)->endOut)->prev;
  boolJunctionDef *j = e->junction;
  while (j->takeable > 0) {
    e = takeableEnd(e);
    boolNodeDef *owner = e->incoming ? prevNode(e->node) : e->node;
    int want = e->incoming ? TRACE_BACKWARD : TRACE_FORWARD;
    if (!owner->visited && pieceRule(op->op, owner) == want) {
      *n = e->node;
      *direction = want;
      return;
    }
    e->skip = e->prev;
    j->takeable--;
    e = e->prev;
  }
  *direction = TRACE_STOP;
}

static void pushTrace(boolOpDef *op, boolNodeDef *n) {
  if (op->nbTrace == op->traceCapacity) {
    op->traceCapacity = op->traceCapacity ? 2 * op->traceCapacity : 64;
    op->trace = (boolNodeDef **)gRealloc(op->trace, (int)sizeof(boolNodeDef *) * op->traceCapacity);
  }
  op->trace[op->nbTrace++] = n;
}

/* The traced nodes as a closed curve of the result, turned so that it
   starts at an on-curve point; a trace without one is dropped. */
static void addTracedCurve(boolOpDef *op) {
  int count = op->nbTrace, first = 0;
  while (first < count && pointOf(op->trace[first])->onCurve != 1) first++;
  if (first == count) return;
  curve2dDef *curve = newCurve2d(count);
  curve->closed = 1;
  for (int i = 0; i < count; i++) curve->points[i] = *pointOf(op->trace[wrapOnce(first + i, count)]);
  curve2dUpdate(curve);
  shape2dAppend(op->result, curve);
}

/* Traces one result curve from node n; every piece it runs is marked used.
   At a junction only the node it leaves by is recorded. */
static void traceFrom(boolOpDef *op, boolNodeDef *n, int direction) {
  op->nbTrace = 0;
  for (;;) {
    pushTrace(op, n);
    pieceOwner(n, direction)->visited = 1;
    n = direction == TRACE_FORWARD ? nextNode(n) : prevNode(n);
    if (n->endIn) chooseWay(op, &n, &direction);
    if (direction == TRACE_STOP || pieceOwner(n, direction)->visited) break;
  }
  if (op->nbTrace > 2) addTracedCurve(op);
  op->nbTrace = 0;
}

static void collectCurve(boolOpDef *op, boolCurveDef *c) {
  if (c->state != CURVE_MEETS) {
    if (!wholeCurveTaken(op->op, c)) return;
    curve2dDef *copy = curve2dDup(c->curve);
    if (wholeCurveTurns(op->op, c)) cuve2dInvert(copy);
    shape2dAppend(op->result, copy);
    return;
  }
  for (int i = 0; i < c->nbNodes; i++) {
    boolNodeDef *n = &c->nodes[i];
    if (n->visited) continue;
    int direction = pieceRule(op->op, n);
    if (direction == TRACE_FORWARD)
      traceFrom(op, n, TRACE_FORWARD);
    else if (direction == TRACE_BACKWARD)
      traceFrom(op, nextNode(n), TRACE_BACKWARD);
  }
}

/* The result of the operation in force from every curve, first operand first. */
static shape2dDef *collectAll(boolOpDef *op) {
  op->result = newShape2d();
  for (int i = 0; i < op->nbJunctions; i++) {
    boolJunctionDef *j = op->junctions[i];
    if (!j) continue;
    for (int k = 0; k < j->nbEnds; k++) j->ends[k].skip = &j->ends[k];
    j->takeable = j->nbEnds;
  }
  for (int i = 0; i < op->first->nbCurves; i++) collectCurve(op, &op->first->curves[i]);
  for (int i = 0; i < op->second->nbCurves; i++) collectCurve(op, &op->second->curves[i]);
  for (int s = 0; s < 2; s++)
    for (int i = 0; i < op->operands[s].nbCurves; i++) {
      boolCurveDef *c = &op->operands[s].curves[i];
      for (int k = 0; k < c->nbNodes; k++) c->nodes[k].visited = 0;
    }
  shape2dDef *result = op->result;
  op->result = NULL;
  return result;
}

/* Points in a tree of boxes, each node's box holding its points, split
   at the median along the box's longer side so that the tree follows
   crowds down to their size. */
typedef struct {
  boxDef box;
  int from, to;    /* its points: order[from] .. order[to - 1] */
  int left, right; /* children, -1 for a leaf */
} pointNodeDef;

typedef struct {
  std::vector<int> order;
  std::vector<pointNodeDef> nodes; /* the root first; none without points */
} pointTreeDef;

#define TREE_LEAF 8

static void buildPointTree(pointTreeDef *t, const point2dDef *points, std::vector<int> &indices) {
  t->order.swap(indices);
  t->nodes.clear();
  const int count = (int)t->order.size();
  if (count == 0) return;
  t->nodes.push_back({{0, 0, 0, 0}, 0, count, -1, -1});
  for (size_t at = 0; at < t->nodes.size(); at++) {
    const int from = t->nodes[at].from, to = t->nodes[at].to;
    const point2dDef &p0 = points[t->order[from]];
    boxDef box = {p0.x, p0.y, p0.x, p0.y};
    for (int k = from + 1; k < to; k++) {
      const point2dDef &p = points[t->order[k]];
      box = {std::min(box.minX, p.x), std::min(box.minY, p.y), std::max(box.maxX, p.x), std::max(box.maxY, p.y)};
    }
    t->nodes[at].box = box;
    if (to - from <= TREE_LEAF) continue;
    const bool alongX = box.maxX - box.minX >= box.maxY - box.minY;
    const int mid = (from + to) / 2;
    std::nth_element(t->order.begin() + from, t->order.begin() + mid, t->order.begin() + to,
                     [&](int a, int b) { return alongX ? points[a].x < points[b].x : points[a].y < points[b].y; });
    const int left = (int)t->nodes.size();
    t->nodes[at].left = left;
    t->nodes[at].right = left + 1;
    t->nodes.push_back({box, from, mid, -1, -1});
    t->nodes.push_back({box, mid, to, -1, -1});
  }
}

/* Calls visit(i) for points of the tree that may lie within squared
   distance below same2 of q and farther than squared distance `beyond`
   (read anew at each box, as the caller may raise it); boxes wholly
   nearer or wholly out of reach are passed over, with room for the
   rounding of the caller's single-precision distances. */
template <typename Visit>
static void forEachPointBetween(const pointTreeDef *t, point2dDef q, float same2, const float &beyond, Visit visit) {
  if (t->nodes.empty()) return;
  int stack[128], depth = 0;
  stack[depth++] = 0;
  while (depth > 0) {
    const pointNodeDef &node = t->nodes[stack[--depth]];
    const boxDef &b = node.box;
    const double nx = std::max({(double)b.minX - q.x, (double)q.x - b.maxX, 0.0});
    const double ny = std::max({(double)b.minY - q.y, (double)q.y - b.maxY, 0.0});
    const double fx = std::max(fabs((double)b.minX - q.x), fabs((double)b.maxX - q.x));
    const double fy = std::max(fabs((double)b.minY - q.y), fabs((double)b.maxY - q.y));
    if ((nx * nx + ny * ny) * (1.0 - 1e-5) >= same2 || (fx * fx + fy * fy) * (1.0 + 1e-5) < beyond) continue;
    if (node.left < 0) {
      for (int k = node.from; k < node.to; k++) visit(t->order[k]);
      continue;
    }
    stack[depth++] = node.left;
    stack[depth++] = node.right;
  }
}

/* Calls visit(p, q) for each two on-curve points of c next to each other
   along it, points off the plane passed over, and for the last and the
   first when c is closed; returns how many on-curve points it met. */
template <typename Visit>
static int forEachNeighbourPair(const curve2dDef *c, Visit visit) {
  const curve2dPtDef *previous = NULL, *first = NULL;
  int count = 0;
  for (int k = 0; k < c->nbPoints; k++) {
    const curve2dPtDef *p = &c->points[k];
    if (p->onCurve != 1 || !isfinite(p->x) || !isfinite(p->y)) continue;
    if (previous) visit(previous, p);
    if (!first) first = p;
    previous = p;
    count++;
  }
  if (c->closed && first && previous != first) visit(previous, first);
  return count;
}

/* The reach once the crossings are in, with the reach of the crossing
   search in force: below half the gap between any two neighbouring
   on-curve points of one curve that are not one point, down to what the
   precision of the coordinates allows. A line crossing two sides of a
   narrow corner near its tip gains two crossings closer together than the
   outlines' spacing suggests; were they taken for one, the sliver of the
   corner between them would drop out of the results. A crossing that
   reused an on-curve point of one operand went into the other a little
   off it; the reach stays wide enough for those two to meet. Those are the
   points of either operand within reach of the other's but without a twin
   there at the very same place. The curves' boxes must be current. */
static float reachWithCrossings(boolRunDef *run, const shape2dDef *a, const shape2dDef *b) {
  const float same2 = run->reach.same2;
  float gap2 = INFINITY, largest = 0.0f;
  int total = 0;
  for (const shape2dDef *s : {a, b})
    for (int i = 0; i < s->nbCurves; i++) {
      const curve2dDef *c = s->curves[i];
      total += forEachNeighbourPair(c, [&](const curve2dPtDef *p, const curve2dPtDef *q) {
        float dx = p->x - q->x, dy = p->y - q->y, d2 = dx * dx + dy * dy;
        if (d2 > 0.0f) gap2 = std::min(gap2, d2);
      });
      if (c->nbPoints > 0)
        largest = std::max({largest, fabsf(c->minX), fabsf(c->maxX), fabsf(c->minY), fabsf(c->maxY)});
    }
  if (!(gap2 / 4 < same2)) return same2;
  float floor = isfinite(largest) ? REACH_ULPS * largest * FLT_EPSILON : 0.0f;
  point2dDef *points = (point2dDef *)scratchTake(run, sizeof(point2dDef) * (size_t)std::max(1, total));
  int *side = (int *)scratchTake(run, sizeof(int) * (size_t)std::max(1, total));
  unsigned char *twinned = (unsigned char *)scratchTake(run, (size_t)std::max(1, total));
  int count = 0;
  for (int s = 0; s < 2; s++) {
    const shape2dDef *shape = s ? b : a;
    for (int i = 0; i < shape->nbCurves; i++) {
      const curve2dDef *c = shape->curves[i];
      for (int k = 0; k < c->nbPoints; k++) {
        const curve2dPtDef *p = &c->points[k];
        if (p->onCurve != 1 || !isfinite(p->x) || !isfinite(p->y)) continue;
        points[count] = {p->x, p->y};
        side[count] = s;
        twinned[count++] = 0;
      }
    }
  }
  /* the twins: points at one place, in order of place */
  int *order = (int *)scratchTake(run, sizeof(int) * (size_t)std::max(1, count));
  for (int i = 0; i < count; i++) order[i] = i;
  std::sort(order, order + count, [&](int u, int v) {
    return points[u].x != points[v].x ? points[u].x < points[v].x : points[u].y < points[v].y;
  });
  for (int i = 0; i < count && same2 > 0.0f;) {
    int j = i + 1, sides = 1 << side[order[i]];
    for (; j < count && points[order[j]].x == points[order[i]].x && points[order[j]].y == points[order[i]].y; j++)
      sides |= 1 << side[order[j]];
    for (int k = i; sides == 3 && k < j; k++) twinned[order[k]] = 1;
    i = j;
  }
  scratchGive(run, order);
  /* the farthest pair within reach: every pair that counts holds a point
     without a twin, so only those look for partners among the other
     operand's points (crowds of twins, where outlines cross again and
     again, cost nothing), in a tree of boxes that passes over every box
     wholly out of reach or wholly nearer than the farthest pair found */
  float kept2 = 0.0f;
  pointTreeDef trees[2];
  for (int s = 0; s < 2; s++) {
    std::vector<int> mine;
    for (int i = 0; i < count; i++)
      if (side[i] == s) mine.push_back(i);
    buildPointTree(&trees[s], points, mine);
  }
  for (int u = 0; u < count; u++) {
    if (twinned[u]) continue;
    const point2dDef q = points[u];
    forEachPointBetween(&trees[1 - side[u]], q, same2, kept2, [&](int v) {
      run->looks++;
      float dx = q.x - points[v].x, dy = q.y - points[v].y, d2 = dx * dx + dy * dy;
      if (d2 < same2) kept2 = std::max(kept2, d2);
    });
  }
  scratchGive(run, twinned);
  scratchGive(run, side);
  scratchGive(run, points);
  return std::min(same2, std::max({gap2 / 4, kept2 * 1.01f, floor * floor}));
}

/* ------------------------------------------------------------------------
   Operands that cross or touch themselves. The inside test counts an
   operand's curves by the even-odd rule, so a curve that crosses itself
   (or another curve of its operand) covers the places it winds round an
   odd number of times, and a stretch it runs twice bounds nothing. The
   tracing relies on every outline having its region on its left and
   meeting the other outlines of its operand only where it turns; such an
   operand is therefore redrawn first as the outlines of that same region:
   its crossings with itself become items, stretches run twice cancel, each
   remaining stretch is turned so that the region lies on its left, and the
   stretches are joined into closed outlines that turn, at every point
   where several meet, into the next stretch clockwise. Operands that
   neither cross nor touch themselves are left as they are.
   ------------------------------------------------------------------------ */

/* The precision a redraw of an operand far thinner than long works to is
   never coarser than this fraction of its width. */
#define REDRAW_OF_WIDTH (1.0f / 1024)
/* Across an operand far thinner than long, a segment passing within this
   many units in the last place of the coordinates across it beside a
   point runs through the point. */
#define THROUGH_ULPS 4.0f

/* The redraw's side test looks at every segment for every middle when
   there are at most this many pairs, or at most this many middles (a tree
   of the segments' boxes would cost more than the looks). */
#define DIRECT_LOOKS 65536
#define DIRECT_MIDDLES 16

/* A segment passing an item of the redraw nearer than this fraction of
   the reach runs through it (the rounding of a crossing made on it); one
   passing farther off runs beside it: a side leaving a line at a shallow
   angle passes the items along that line near its end within the reach,
   and bent through them it would move far along its length. */
#define THROUGH_OF_REACH 0.25f
/* The ends of a segment another runs along lie no farther from it than
   the middle does by more than this fraction of what the test allows. */
#define ENDS_BEYOND_MIDDLE 0.125f

/* An operand whose own segments, neighbours aside, all lie this many
   reaches apart meets nothing of its own: a little over twice the reach,
   the farthest apart two points within reach of one place may lie. */
#define SELF_APART 2.02

/* The squared distance of point p from the segment a to b, in double. */
static double pointSegmentDistance2(const point2dDef &p, const point2dDef &a, const point2dDef &b) {
  const double ex = (double)b.x - a.x, ey = (double)b.y - a.y, px = (double)p.x - a.x, py = (double)p.y - a.y;
  const double length2 = ex * ex + ey * ey;
  double t = length2 > 0.0 ? (px * ex + py * ey) / length2 : 0.0;
  t = std::min(1.0, std::max(0.0, t));
  const double ox = px - t * ex, oy = py - t * ey;
  return ox * ox + oy * oy;
}

/* Whether an operand may cross or touch itself: two segments of its
   outlines flattened as the redraw flattens them, of one curve or of two,
   come within `apart` of each other, neighbours on a curve excepted, or
   the far end of one of two neighbours comes within it of the other (an
   outline folding back on itself). With `apart` at least twice the
   reach in force and far above the rounding of a crossing, an operand
   that passes meets nothing of its own in the redraw and is left as it
   is; and any two of its on-curve points other than neighbours on a curve
   lie at least `apart` apart. Anything the test does not take is said to
   cross, for the redraw to decide: a curve open, of fewer than three
   on-curve items or with a point off the plane, and segments so crowded
   that the search would cost more looks than a budget in proportion to
   their number (outlines many times over one line). */
static int mayTouchItself(boolRunDef *run, const shape2dDef *s, double apart) {
  struct flatSegment {
    point2dDef a, b;
    int curve, index, count; /* its curve, its place along it, and the curve's segments */
  };
  scratchVector<flatSegment> segments(run);
  for (int i = 0; i < s->nbCurves; i++) {
    const curve2dDef *c = s->curves[i];
    int on = 0;
    for (int k = 0; k < c->nbPoints; k++) on += c->points[k].onCurve == 1;
    if (!c->closed || on < 3) return 1;
    polygon2dDef *p = curve2dToPolygon2d(c, CROSS_STEPS);
    const int count = p ? p->nbPoints : 0;
    int finite = count >= 3;
    for (int k = 0; k < count && finite; k++) finite = isfinite(p->points[k].x) && isfinite(p->points[k].y);
    for (int k = 0; k < count && finite; k++)
      segments.push_back({p->points[k], p->points[k + 1 < count ? k + 1 : 0], i, k, count});
    freePolygon2d(p);
    if (!finite) return 1;
  }
  const int n = (int)segments.size();
  if (n == 0) return 1;
  /* boxes grown by half the distance (rounded outwards) touch when the
     segments may lie within it */
  const double grow = apart * 0.5;
  auto below = [&](float v) { return nextafterf((float)(v - grow), -INFINITY); };
  auto above = [&](float v) { return nextafterf((float)(v + grow), INFINITY); };
  scratchVector<boxDef> boxes((size_t)n, run);
  for (int k = 0; k < n; k++) {
    boxDef b = segmentBox(&segments[k].a, &segments[k].b);
    boxes[k] = {below(b.minX), below(b.minY), above(b.maxX), above(b.maxY)};
  }
  boxGridDef grid;
  buildGrid(run, &grid, boxes.data(), n);
  scratchVector<int> stamp((size_t)n, -1, run);
  const double apart2 = apart * apart;
  int64_t looks = 0;
  const int64_t budget = binBudget(n);
  int near = 0;
  auto orient = [](const point2dDef &a, const point2dDef &b, const point2dDef &c) {
    return ((double)b.x - a.x) * ((double)c.y - a.y) - ((double)b.y - a.y) * ((double)c.x - a.x);
  };
  for (int k = 0; k < n && !near; k++)
    forEachNear(&grid, &boxes[k], stamp.data(), k, [&](int j) {
      if (near || j <= k || boxesApart(&boxes[k], &boxes[j])) return;
      if (++looks > budget) {
        near = 1;
        return;
      }
      const flatSegment &u = segments[k], &v = segments[j];
      if (u.curve == v.curve && (u.index + 1 == v.index || (v.index + 1) % v.count == u.index)) {
        /* neighbours: the far end of each away from the other */
        const point2dDef &farU = u.index + 1 == v.index ? u.a : u.b, &farV = u.index + 1 == v.index ? v.b : v.a;
        near = pointSegmentDistance2(farU, v.a, v.b) < apart2 || pointSegmentDistance2(farV, u.a, u.b) < apart2;
        return;
      }
      const double o1 = orient(u.a, u.b, v.a), o2 = orient(u.a, u.b, v.b);
      const double o3 = orient(v.a, v.b, u.a), o4 = orient(v.a, v.b, u.b);
      if (((o1 > 0.0 && o2 < 0.0) || (o1 < 0.0 && o2 > 0.0)) && ((o3 > 0.0 && o4 < 0.0) || (o3 < 0.0 && o4 > 0.0))) {
        near = 1;
        return;
      }
      near = std::min({pointSegmentDistance2(u.a, v.a, v.b), pointSegmentDistance2(u.b, v.a, v.b),
                       pointSegmentDistance2(v.a, u.a, u.b), pointSegmentDistance2(v.b, u.a, u.b)}) < apart2;
    });
  freeBins(run, &grid.bins);
  return near;
}

/* The places where items lie within sqrt(beside2) of a segment of a
   flattened curve, off its line and farther than the reach sqrt(same2)
   from its ends: a crossing rounded to the nearest float lies a hair off the
   line it was made on, so the pieces of that line are no longer exactly
   on one line, and an item on the line lies beside them. Each is a place
   on that segment at the item itself. Items exactly on a segment's line
   are met by the crossing search. */
static std::vector<crossPointDef> itemsBeside(boolRunDef *run, const flatCurveDef *flat,
                                              const std::vector<point2dDef> &items, float same2, float beside2) {
  std::vector<crossPointDef> found;
  const polygon2dDef *p = flat->polygon;
  const int segs = flat->segs, runs = (int)flat->runBoxes.size();
  if (segs == 0 || items.empty()) return found;
  const boxDef *boxes = flat->runBoxes.data();
  boxGridDef grid;
  buildGrid(run, &grid, boxes, runs);
  const float beside = sqrtf(beside2);
  std::vector<int> stamp(runs, -1);
  for (int i = 0; i < (int)items.size(); i++) {
    const point2dDef *q = &items[(size_t)i];
    boxDef near = {q->x - beside, q->y - beside, q->x + beside, q->y + beside};
    forEachNear(&grid, &near, stamp.data(), i, [&](int r) {
      if (boxesApart(&near, &boxes[r])) return;
      for (int g = r * RUN_SEGMENTS, last = std::min(segs, g + RUN_SEGMENTS); g < last; g++) {
        const point2dDef *a = &p->points[g], *b = &p->points[g + 1 < p->nbPoints ? g + 1 : 0];
        if (distance2(q, a) < same2 || distance2(q, b) < same2) continue;
        float dx = b->x - a->x, dy = b->y - a->y;
        if ((q->x - a->x) * dy - (q->y - a->y) * dx == 0.0f) continue; /* on its line */
        const double ex = (double)b->x - a->x, ey = (double)b->y - a->y, length2 = ex * ex + ey * ey;
        const double t = (((double)q->x - a->x) * ex + ((double)q->y - a->y) * ey) / length2;
        if (!(t > 0.0 && t < 1.0)) continue;
        const double ox = a->x + t * ex - q->x, oy = a->y + t * ey - q->y;
        if (!(ox * ox + oy * oy < beside2)) continue;
        crossPointDef place = {q->x, q->y, g, (float)t, -1, i, 0.0f, -1};
        found.push_back(place);
      }
    });
  }
  freeBins(run, &grid.bins);
  return found;
}

/* Whether items 0 to count - 1 (item(k) gives each) lie exactly on one
   line, or all at one point; false when a coordinate is not a number. */
template <typename Item>
static bool onOneLine(int count, Item item) {
  const curve2dPtDef &a = item(0);
  int far = 0;
  double farthest = 0.0;
  for (int k = 1; k < count; k++) {
    const double dx = (double)item(k).x - a.x, dy = (double)item(k).y - a.y;
    if (dx * dx + dy * dy > farthest) {
      farthest = dx * dx + dy * dy;
      far = k;
    }
  }
  if (!(farthest > 0.0)) return farthest == 0.0; /* all at one point, or not numbers */
  const double ex = (double)item(far).x - a.x, ey = (double)item(far).y - a.y;
  for (int k = 1; k < count; k++)
    if (((double)item(k).x - a.x) * ey - ((double)item(k).y - a.y) * ex != 0.0) return false;
  return true;
}

/* Drops the handles of every stretch whose items all lie exactly on one
   line: such a stretch runs along the line, out and back where it turns,
   and bounds what its straight chord bounds (a run along a line and back
   bounds nothing). Flattened as curves, stretches run along one line split
   each other at every flattened point, and each piece, flattened anew,
   split the next outline along the line at as many points again: curves
   of a few items became tens of thousands of stretches. A stretch whose
   handles wrap round the curve's first item is left as it is. True when
   any handle went. */
static bool straightenFlatStretches(curve2dDef *curve) {
  const int n = curve->nbPoints;
  int next = 0, handles, s, out = 0, from = 0;
  bool dropped = false;
  while ((s = nextStretch(curve, &next, &handles)) >= 0) {
    if (!handles || s + handles >= n) continue;
    const int end = wrapOnce(s + handles + 1, n);
    auto item = [&](int k) -> const curve2dPtDef & { return curve->points[k <= handles ? s + k : end]; };
    if (curve->points[end].onCurve != 1 || !onOneLine(handles + 2, item)) continue;
    memmove(&curve->points[out], &curve->points[from], sizeof(curve2dPtDef) * (size_t)(s + 1 - from));
    out += s + 1 - from;
    from = s + handles + 1;
    dropped = true;
  }
  if (!dropped) return false;
  memmove(&curve->points[out], &curve->points[from], sizeof(curve2dPtDef) * (size_t)(n - from));
  curve->nbPoints = out + n - from;
  return true;
}

/* Inserts into one curve the points where it crosses or touches itself:
   each crossing goes in at both of its places along the curve, except at a
   place that already is an on-curve item. With `ownBeside`, an item
   lying a hair beside a side of its own splits that side too: a crossing
   rounded to the nearest float lies a hair off the lines it was made on
   (splitBesideItems does this for straight operands not far thinner than
   long, once every crossing is in). */
static void insertSelfCrossings(boolRunDef *run, curve2dDef *curve, bool ownBeside) {
  flatCurveDef flat;
  flatten(run, &flat, curve);
  const polygon2dDef *p = flat.polygon;
  const int segs = flat.segs;
  if (segs < 3) return;
  /* which polygon points are on-curve items: a stretch with handles
     flattens to CROSS_STEPS points from its start, a straight one to one */
  unsigned char *isItem = (unsigned char *)gMalloc(p->nbPoints);
  memset(isItem, 0, (size_t)p->nbPoints);
  {
    int next = 0, handles, first = 0;
    while (nextStretch(curve, &next, &handles) >= 0 && first < p->nbPoints) {
      isItem[first] = 1;
      first += handles ? CROSS_STEPS : 1;
    }
  }
  crossListDef all = {0, 0, NULL, NULL};
  findCrossings(run, &flat, &flat, &all);
  const float same2 = run->reach.same2;
  std::vector<point2dDef> items;
  for (int i = 0; i < p->nbPoints && ownBeside; i++)
    if (isItem[i]) items.push_back(p->points[i]);
  const std::vector<crossPointDef> onSides = itemsBeside(run, &flat, items, same2, same2);
  int kept = 0;
  const int room = std::max(1, 2 * all.count + (int)onSides.size());
  crossPointDef *places = (crossPointDef *)gMalloc((int)sizeof(crossPointDef) * room);
  float *along = (float *)gMalloc((int)sizeof(float) * room);
  for (const crossPointDef &r : onSides) {
    places[kept] = r;
    along[kept++] = r.posA;
  }
  for (int i = 0; i < all.count; i++) {
    const crossPointDef *r = &all.records[i];
    point2dDef x = {r->x, r->y};
    const int seg[2] = {r->segA, r->segB};
    const float pos[2] = {r->posA, r->posB};
    auto itemEnd = [&](int g) {
      int a = g, b = g + 1 < p->nbPoints ? g + 1 : 0;
      return (isItem[a] && distance2(&x, &p->points[a]) < same2) || (isItem[b] && distance2(&x, &p->points[b]) < same2);
    };
    for (int s = 0; s < 2; s++) {
      if (itemEnd(seg[s])) continue;
      /* an outline running along itself does not cross itself there, and
         new items at the ends of such runs would split its stretches ever
         finer where it folds back along one line; but an item of its own
         lying on one of its stretches splits that stretch, so that the
         part run back over cancels and the rest remains */
      if (all.alongBoth[i] && !itemEnd(seg[1 - s])) continue;
      crossPointDef *place = &places[kept];
      *place = *r;
      place->segA = seg[s];
      place->posA = pos[s];
      along[kept++] = pos[s];
    }
  }
  if (kept > 0) {
    crossPointDef **list = (crossPointDef **)gMalloc((int)sizeof(crossPointDef *) * kept);
    for (int i = 0; i < kept; i++) list[i] = &places[i];
    insertCrossings(curve, list, kept, along, places, 0);
    gFree(list);
    curve2dUpdate(curve);
  }
  gFree(along);
  gFree(places);
  gFree(all.records);
  gFree(all.alongBoth);
  gFree(isItem);
}

/* Splits each segment of a shape's curves at the on-curve items of the
   shape (crossings included) that the segment runs through (see
   THROUGH_OF_REACH), off its ends. Left beside such an item, a segment
   runs along another from or to that item's place, one of the two a
   little longer, and the redraw's count along the pair (even: neither
   bounds anything) drops the part only one of them runs, which leaves an
   outline with no way on: outlines crossing themselves thousands of times
   close together lost most of their area so. One pass, judged on the segments as they
   were: a segment split at an item comes nearer the next item along a
   line it meets at a shallow angle, and splitting again would walk its
   end down that line item by item. An operand far thinner than long
   (`width` finite, see thinWidth) is left as it is: its sides meet at
   angles so shallow that bending one moves its crossings with the others
   far along it, and the redraw tells what runs along what there by the
   rounding across its width. So is an operand with curved stretches
   (`straight` false): crossings on those are found on flattened copies,
   off the true curve by far more than a rounding, and sides bent through
   them moved by as much. */
static void splitBesideItems(boolRunDef *run, shape2dDef *w, float width, bool straight) {
  const float reach = sqrtf(run->reach.same2), through = reach * THROUGH_OF_REACH;
  if (!(through > 0.0f) || isfinite(width) || !straight) return;
  std::vector<point2dDef> items;
  for (int i = 0; i < w->nbCurves; i++)
    for (int k = 0; k < w->curves[i]->nbPoints; k++) {
      const curve2dPtDef *q = &w->curves[i]->points[k];
      if (q->onCurve == 1 && isfinite(q->x) && isfinite(q->y)) items.push_back({q->x, q->y});
    }
  std::sort(items.begin(), items.end(),
            [](const point2dDef &a, const point2dDef &b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
  items.erase(std::unique(items.begin(), items.end(),
                          [](const point2dDef &a, const point2dDef &b) { return a.x == b.x && a.y == b.y; }),
              items.end());
  std::vector<point2dDef> near;
  for (int i = 0; i < w->nbCurves; i++) {
    curve2dDef *c = w->curves[i];
    const boxDef box = {c->minX - reach, c->minY - reach, c->maxX + reach, c->maxY + reach};
    near.clear();
    /* the items in order of x: those across the curve's box */
    auto from =
        std::lower_bound(items.begin(), items.end(), box.minX, [](const point2dDef &q, float x) { return q.x < x; });
    for (auto q = from; q != items.end() && q->x <= box.maxX; ++q)
      if (q->y >= box.minY && q->y <= box.maxY) near.push_back(*q);
    flatCurveDef flat;
    flatten(run, &flat, c);
    std::vector<crossPointDef> found = itemsBeside(run, &flat, near, run->reach.same2, through * through);
    if (found.empty()) continue;
    const int count = (int)found.size();
    std::vector<crossPointDef *> list((size_t)count);
    std::vector<float> along((size_t)count);
    for (int k = 0; k < count; k++) {
      list[(size_t)k] = &found[(size_t)k];
      along[(size_t)k] = found[(size_t)k].posA;
    }
    insertCrossings(c, list.data(), count, along.data(), found.data(), 0);
    curve2dUpdate(c);
  }
}

/* One stretch of an operand being redrawn: the items from `start` (on the
   curve) over `length` steps to the next on-curve item. */
typedef struct {
  const curve2dDef *curve;
  int start, length;
  int from, to; /* their points' places (items within reach are one) */
  int kept;     /* not cancelled by a copy run the same way or back */
  int reversed; /* run from its end so that the region lies on its left */
  int used;     /* joined into an outline */
} redrawStretchDef;

/* An end of a kept stretch at a place, as a ray leaving the place. */
typedef struct {
  int stretch;
  int leaving; /* 1 where the stretch, as run, starts */
  double angle;
} redrawEndDef;

static const curve2dPtDef *stretchItem(const redrawStretchDef *s, int k) {
  int n = s->curve->nbPoints;
  return &s->curve->points[(s->start + (s->reversed ? s->length - k : k)) % n];
}

/* The stretch as run, flattened: straight, or CROSS_STEPS segments. */
static void flattenStretch(const redrawStretchDef *s, std::vector<point2dDef> &out) {
  out.clear();
  const curve2dPtDef *q[4];
  int m = s->length;
  for (int k = 0; k <= std::min(m, 3); k++) q[k] = stretchItem(s, k);
  if (m == 2 || m == 3) {
    for (int t = 0; t <= CROSS_STEPS; t++) {
      float u = (float)t / CROSS_STEPS, v = 1.0f - u;
      point2dDef r;
      if (m == 2) {
        r.x = v * v * q[0]->x + 2 * u * v * q[1]->x + u * u * q[2]->x;
        r.y = v * v * q[0]->y + 2 * u * v * q[1]->y + u * u * q[2]->y;
      } else {
        r.x = v * v * v * q[0]->x + 3 * u * v * v * q[1]->x + 3 * u * u * v * q[2]->x + u * u * u * q[3]->x;
        r.y = v * v * v * q[0]->y + 3 * u * v * v * q[1]->y + 3 * u * u * v * q[2]->y + u * u * u * q[3]->y;
      }
      out.push_back(r);
    }
    out.front() = {q[0]->x, q[0]->y};
    out.back() = {q[m]->x, q[m]->y};
  } else {
    const curve2dPtDef *e = stretchItem(s, m);
    out.push_back({q[0]->x, q[0]->y});
    out.push_back({e->x, e->y});
  }
}

/* What makes two stretches copies of each other, whichever way each runs:
   the places of their ends, their length and their handles. */
static void stretchKey(const redrawStretchDef *s, std::vector<float> &k) {
  int forward = s->from <= s->to;
  k.clear();
  k.push_back((float)std::min(s->from, s->to));
  k.push_back((float)std::max(s->from, s->to));
  k.push_back((float)s->length);
  redrawStretchDef t = *s;
  t.reversed = !forward;
  for (int h = 1; h < s->length; h++) {
    k.push_back(stretchItem(&t, h)->x);
    k.push_back(stretchItem(&t, h)->y);
  }
}

/* Drops from a closed outline the on-curve items it runs straight through
   between two straight stretches, within `floor` of the line between their
   neighbours, except those `kept` (where other stretches meet it): left
   where a stretch run twice cancelled, such an item lies a rounding off
   the side of the other operand that runs along this one, and the two
   would not be found to share that side. */
static void dropStraightThrough(std::vector<curve2dPtDef> &outline, const std::vector<unsigned char> &fixed,
                                float floor) {
  auto through = [&](int ia, int ip, int ib) {
    const curve2dPtDef &a = outline[ia], &p = outline[ip], &b = outline[ib];
    if (fixed[ip] || a.onCurve != 1 || p.onCurve != 1 || b.onCurve != 1) return false;
    const double ex = (double)b.x - a.x, ey = (double)b.y - a.y, length2 = ex * ex + ey * ey;
    const double px = (double)p.x - a.x, py = (double)p.y - a.y, along = px * ex + py * ey;
    if (!(along > 0.0 && along < length2)) return false;
    const double off = px * ey - py * ex;
    return off * off <= (double)floor * floor * length2;
  };
  std::vector<int> kept;
  for (int k = 0; k < (int)outline.size(); k++) {
    while (kept.size() >= 2 && through(kept[kept.size() - 2], kept.back(), k)) kept.pop_back();
    kept.push_back(k);
  }
  size_t start = 0;
  while (kept.size() - start > 3) {
    if (through(kept[kept.size() - 2], kept.back(), kept[start]))
      kept.pop_back();
    else if (through(kept.back(), kept[start], kept[start + 1]))
      start++;
    else
      break;
  }
  std::vector<curve2dPtDef> left;
  for (size_t k = start; k < kept.size(); k++) left.push_back(outline[kept[k]]);
  outline.swap(left);
}

static int findRoot(int *parent, int i) {
  while (parent[i] != i) i = parent[i] = parent[parent[i]];
  return i;
}

/* When the operand crosses or touches itself, a new shape, the caller's:
   the outlines of the operand's region; when it does not, NULL, or the
   operand with the handles of stretches lying on one line dropped (which
   may have been all that brought it near itself). `width` is that
   of an operand far thinner than long (thinWidth), infinity for any
   other. */
static shape2dDef *redrawSelfCrossing(boolRunDef *run, const shape2dDef *shape, float width) {
  if (!shape || shape->nbCurves == 0) return NULL;
  for (int i = 0; i < shape->nbCurves; i++) {
    int on = 0;
    for (int k = 0; k < shape->curves[i]->nbPoints; k++) {
      const curve2dPtDef *p = &shape->curves[i]->points[k];
      /* places and sides mean nothing off the plane: left as it is */
      if (!isfinite(p->x) || !isfinite(p->y)) return NULL;
      on |= p->onCurve == 1;
    }
    if (!on) return NULL; /* a curve of handles only: left as it is */
  }
  shape2dDef *w = shape2dDup(shape);
  /* a crossing reuses an item only where it is that item, up to the
     precision of the coordinates: one a little off is where the outline
     turns, as near a crossing with the other operand may be */
  float largest = 0.0f;
  for (int i = 0; i < w->nbCurves; i++)
    largest = std::max({largest, fabsf(w->curves[i]->minX), fabsf(w->curves[i]->maxX), fabsf(w->curves[i]->minY),
                        fabsf(w->curves[i]->maxY)});
  float floor = isfinite(largest) ? REACH_ULPS * largest * FLT_EPSILON : 0.0f;
  /* across a thin operand's width, items closer than that are still apart */
  floor = std::min(floor, REDRAW_OF_WIDTH * width);
  reachScope tight(run, std::min(run->reach.same2, floor * floor));
  bool straightened = false;
  for (int i = 0; i < w->nbCurves; i++) {
    w->curves[i]->closed = 1;
    straightened |= straightenFlatStretches(w->curves[i]);
    curve2dUpdate(w->curves[i]);
  }
  bool straight = true; /* every stretch straight */
  for (int i = 0; i < w->nbCurves; i++)
    for (int k = 0; k < w->curves[i]->nbPoints; k++) straight &= w->curves[i]->points[k].onCurve == 1;
  for (int i = 0; i < w->nbCurves; i++) insertSelfCrossings(run, w->curves[i], isfinite(width) || !straight);
  /* each curve flattened once while it is unchanged, as between operands */
  std::vector<flatCurveDef> flats((size_t)w->nbCurves);
  for (int i = 0; i < w->nbCurves; i++)
    for (int j = i + 1; j < w->nbCurves; j++)
      if (!curvesApart(w->curves[i], w->curves[j])) {
        meetCurves(run, w->curves[i], &flats[i], w->curves[j], &flats[j]);
        curve2dUpdate(w->curves[i]);
        curve2dUpdate(w->curves[j]);
      }
  splitBesideItems(run, w, width, straight);

  /* places: on-curve items at one place up to that precision are one */
  size_t total = 0;
  for (int i = 0; i < w->nbCurves; i++) total += (size_t)w->curves[i]->nbPoints;
  scratchVector<point2dDef> points(run);
  points.reserve(total);
  std::vector<int> firstOfCurve(w->nbCurves + 1, 0);
  for (int i = 0; i < w->nbCurves; i++) {
    firstOfCurve[i] = (int)points.size();
    for (int k = 0; k < w->curves[i]->nbPoints; k++)
      points.push_back({w->curves[i]->points[k].x, w->curves[i]->points[k].y});
  }
  firstOfCurve[w->nbCurves] = (int)points.size();
  scratchVector<int> parentOf(points.size(), run);
  int *parent = parentOf.data();
  for (size_t i = 0; i < points.size(); i++) parent[i] = (int)i;
  {
    scratchVector<point2dDef> on(run);
    scratchVector<int> index(run);
    on.reserve(total);
    index.reserve(total);
    for (int i = 0; i < w->nbCurves; i++)
      for (int k = 0; k < w->curves[i]->nbPoints; k++)
        if (w->curves[i]->points[k].onCurve == 1 && isfinite(points[firstOfCurve[i] + k].x) &&
            isfinite(points[firstOfCurve[i] + k].y)) {
          on.push_back(points[firstOfCurve[i] + k]);
          index.push_back(firstOfCurve[i] + k);
        }
    /* items at the very same place are one (when anything is within
       reach), and only one of them looks for the others within reach:
       outlines crossing many times at one point put thousands there */
    if (run->reach.same2 > 0.0f && !on.empty()) {
      scratchVector<int> order(on.size(), run);
      for (size_t i = 0; i < order.size(); i++) order[i] = (int)i;
      std::sort(order.begin(), order.end(),
                [&](int u, int v) { return on[u].x != on[v].x ? on[u].x < on[v].x : on[u].y < on[v].y; });
      scratchVector<point2dDef> places(run);
      scratchVector<int> first(run);
      places.reserve(on.size());
      first.reserve(on.size());
      for (const int u : order) {
        if (!places.empty() && on[u].x == places.back().x && on[u].y == places.back().y) {
          parent[findRoot(parent, index[u])] = findRoot(parent, first.back());
          continue;
        }
        places.push_back(on[u]);
        first.push_back(index[u]);
      }
      on.swap(places);
      index.swap(first);
    }
    pointGridDef grid;
    buildPointGrid(run, &grid, on.data(), (int)on.size());
    pointGridPairs(run, &grid, [&](int u, int v) { parent[findRoot(parent, index[u])] = findRoot(parent, index[v]); });
    freePointGrid(run, &grid);
  }

  /* the stretches; those of no length go */
  scratchVector<redrawStretchDef> stretches(run);
  stretches.reserve(total);
  for (int i = 0; i < w->nbCurves; i++) {
    const curve2dDef *c = w->curves[i];
    int n = c->nbPoints;
    for (int k = 0; k < n; k++) {
      if (c->points[k].onCurve != 1) continue;
      int length = 1;
      while (length < n && c->points[wrapOnce(k + length, n)].onCurve != 1) length++;
      redrawStretchDef s = {c,
                            k,
                            length,
                            findRoot(parent, firstOfCurve[i] + k),
                            findRoot(parent, firstOfCurve[i] + wrapOnce(k + length, n)),
                            1,
                            0,
                            0};
      if (s.from == s.to) {
        int moves = 0;
        for (int h = 1; h < length && !moves; h++) {
          point2dDef a = points[firstOfCurve[i] + k], b = points[firstOfCurve[i] + wrapOnce(k + h, n)];
          moves = !(distance2(&a, &b) < run->reach.same2);
        }
        if (!moves) continue;
      }
      stretches.push_back(s);
    }
  }

  /* does it cross or touch itself: a place met by more than two stretch
     ends, or one stretch run twice between the same places (an outline
     running out along a line and back covers nothing there) */
  scratchVector<int> degree(points.size(), 0, run);
  for (auto &s : stretches) {
    degree[s.from]++;
    degree[s.to]++;
  }
  int meets = 0;
  for (int d : degree) meets |= d > 2;
  if (!meets) {
    /* every place is met by at most two stretch ends here, so each curve is
       a ring of its own, and a stretch with a copy uses up both ends of
       both its places: only a curve of two stretches can be a copy run
       out and back */
    std::vector<float> k1, k2;
    for (size_t i = 0; i + 1 < stretches.size() && !meets; i++) {
      const redrawStretchDef &s = stretches[i], &t = stretches[i + 1];
      if (s.curve != t.curve || (i > 0 && stretches[i - 1].curve == s.curve) ||
          (i + 2 < stretches.size() && stretches[i + 2].curve == s.curve))
        continue;
      if (s.from == s.to || std::minmax(s.from, s.to) != std::minmax(t.from, t.to)) continue;
      stretchKey(&s, k1);
      stretchKey(&t, k2);
      meets = k1 == k2;
    }
  }
  if (!meets) {
    if (straightened) return w;
    freeShape2d(w);
    return NULL;
  }

  /* a stretch run twice, the same way or back, bounds nothing: copies
     cancel in pairs (straight ones by their places, others by their
     handles too) */
  {
    std::vector<int> order(stretches.size());
    for (size_t i = 0; i < order.size(); i++) order[i] = (int)i;
    std::vector<std::vector<float>> keys(stretches.size());
    for (size_t i = 0; i < stretches.size(); i++) stretchKey(&stretches[i], keys[i]);
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return keys[a] < keys[b] || (keys[a] == keys[b] && a < b); });
    for (size_t i = 0; i < order.size();) {
      size_t j = i + 1;
      while (j < order.size() && keys[order[j]] == keys[order[i]]) j++;
      if (stretches[order[i]].from != stretches[order[i]].to)
        for (size_t k = i; k < j; k++) stretches[order[k]].kept = (k - i) % 2 == 0 && k + 1 == j;
      i = j;
    }
  }

  /* the side of each kept stretch its region lies on: the crossings of a
     ray from the middle of its middle segment with every other segment */
  struct segmentOf {
    point2dDef a, b;
    int stretch;
  };
  std::vector<segmentOf> segments;
  std::vector<point2dDef> flat;
  std::vector<int> middle(stretches.size(), -1);
  for (size_t i = 0; i < stretches.size(); i++) {
    if (!stretches[i].kept) continue;
    flattenStretch(&stretches[i], flat);
    /* the stretches meeting at a place end at one point: items a hair
       apart there would let a ray pass between them and count both */
    flat.front() = points[stretches[i].from];
    flat.back() = points[stretches[i].to];
    int base = (int)segments.size(), count = (int)flat.size() - 1;
    for (int k = 0; k < count; k++) segments.push_back({flat[k], flat[k + 1], (int)i});
    middle[i] = base + count / 2;
    while (middle[i] > base && segments[middle[i]].a.x == segments[middle[i]].b.x &&
           segments[middle[i]].a.y == segments[middle[i]].b.y)
      middle[i]--;
  }
  /* The ray from a stretch's middle to +x counts the segments it crosses
     (pointInPolygon2dEdge), all counted at once in a sweep (countSwept),
     less the middle's own segment and those running along it: only the
     segments whose boxes touch a small box about the middle (in a tree of
     their boxes) are looked at one by one, so that outlines with many
     segments on one line, or crossing one line many times, do not make
     every middle meet every segment. */
  /* a segment this near a middle runs through it: a crossing rounded to
     the nearest float lies a few units in the last place off its line;
     the two sides of a thin spike, meeting at a shallow angle, lie farther
     apart than this and each bounds the spike */
  const float through = floor * THROUGH_OF_REACH;
  for (int turn = 0; turn < 2; turn++) {
    auto frame = [turn](point2dDef p) { return turn ? point2dDef{p.y, -p.x} : p; };
    std::vector<int> asked;
    for (size_t i = 0; i < stretches.size(); i++) {
      if (middle[i] < 0) continue;
      const segmentOf &m = segments[middle[i]];
      /* the ray runs across the segment: one nearer horizontal than
         upright is tested in a frame turned a quarter clockwise */
      if (turn == (fabsf(m.b.y - m.a.y) < fabsf(m.b.x - m.a.x))) asked.push_back((int)i);
    }
    if (asked.empty()) continue;
    int nbSegments = (int)segments.size();
    std::vector<point2dDef> fa(nbSegments), fb(nbSegments);
    std::vector<boxDef> reached(nbSegments); /* the segments' boxes, grown below */
    std::vector<edgeDef> edges;
    edges.reserve((size_t)nbSegments);
    for (int g = 0; g < nbSegments; g++) {
      fa[g] = frame(segments[g].a);
      fb[g] = frame(segments[g].b);
      reached[g] = segmentBox(&fa[g], &fb[g]);
      if (!(fa[g].y == fb[g].y)) edges.push_back({fa[g], fb[g]}); /* a level one never counts */
    }
    const int nq = (int)asked.size();
    std::vector<insideQueryDef> mids((size_t)nq);
    for (int k = 0; k < nq; k++) {
      const point2dDef a = fa[middle[asked[k]]], b = fb[middle[asked[k]]];
      mids[k] = {{(a.x + b.x) / 2, (a.y + b.y) / 2}, k};
    }
    std::vector<int> counts((size_t)nq, 0);
    const insideIndexDef crossed = {(int)edges.size(), edges.data()};
    countSwept(run, &crossed, mids.data(), nq, counts.data());
    /* a segment is looked at where the middle lies within its box grown
       by the most its line may pass beside a point it runs through: within
       `through`, or across a thin operand within a few units in the last
       place of the coordinates across it (see `look`), of spans at most
       those of all segments; taken twice over, with the rounding of the
       test's float products on top (a few units in the last place of the
       segment's extent along each axis, across it as along it), so that
       each middle meets every segment the test would take and few more,
       however many long segments of a thin operand lie side by side */
    float spanX = 0.0f, spanY = 0.0f;
    if (isfinite(width))
      for (int g = 0; g < nbSegments; g++) {
        spanX = std::max({spanX, fabsf(fa[g].x), fabsf(fb[g].x)});
        spanY = std::max({spanY, fabsf(fa[g].y), fabsf(fb[g].y)});
      }
    for (int g = 0; g < nbSegments; g++) {
      const float dx = fabsf(fb[g].x - fa[g].x), dy = fabsf(fb[g].y - fa[g].y), length = sqrtf(dx * dx + dy * dy);
      if (!(length > 0.0f)) continue; /* met only as a middle's own, which holds its middle */
      float beside = through;
      if (isfinite(width)) beside = std::min(beside, THROUGH_ULPS * FLT_EPSILON * (spanX * dy + spanY * dx) / length);
      const float growX = 2.0f * beside + 32.0f * FLT_EPSILON * dx, growY = 2.0f * beside + 32.0f * FLT_EPSILON * dy;
      boxDef &box = reached[g];
      box = {box.minX - growX, box.minY - growY, box.maxX + growX, box.maxY + growY};
    }
    /* few middles and segments meet each other without the tree */
    const bool direct = nq <= DIRECT_MIDDLES || (int64_t)nq * nbSegments <= DIRECT_LOOKS;
    boxTreeDef tree;
    if (!direct) buildBoxTree(&tree, reached.data(), nbSegments);
    std::vector<int> over; /* the segments of other stretches running through a middle */
    for (int k = 0; k < nq; k++) {
      const int i = asked[k];
      point2dDef mid = mids[k].p, a = fa[middle[i]], b = fb[middle[i]];
      int count = counts[k];
      over.clear();
      const boxDef near = {mid.x, mid.y, mid.x, mid.y};
      auto look = [&](int g) {
        const point2dDef &p = fa[g], &q = fb[g];
        float dx = q.x - p.x, dy = q.y - p.y, length = sqrtf(dx * dx + dy * dy);
        float off = (mid.x - p.x) * dy - (mid.y - p.y) * dx, at = (mid.x - p.x) * dx + (mid.y - p.y) * dy;
        /* across a thin operand, the rounding of a crossing is a few units
           in the last place of the coordinates across the segment: of its
           heights, for one nearly level, rather than of its lengths */
        float most = through * length;
        if (isfinite(width)) {
          const float spanX = std::max({fabsf(p.x), fabsf(q.x), fabsf(a.x), fabsf(b.x)});
          const float spanY = std::max({fabsf(p.y), fabsf(q.y), fabsf(a.y), fabsf(b.y)});
          most = std::min(most, THROUGH_ULPS * FLT_EPSILON * (spanX * fabsf(dy) + spanY * fabsf(dx)));
        }
        /* it runs along the middle's segment when that segment's ends lie
           no farther from it than the middle, up to a rounding: a side
           leaving a line of items at a shallow angle passes within
           `through` of the items' short stretches near where it leaves,
           all their length, and bounds the sliver between, farther from
           the end of each stretch away from the corner (across a thin
           operand, `most` is itself a rounding; curved stretches are
           flattened anew once split, and pass their items by more) */
        int along = g != middle[i] && length > 0.0f && fabsf(off) <= most && at >= 0.0f && at <= length * length;
        if (along && !isfinite(width) && straight) {
          const float offA = (a.x - p.x) * dy - (a.y - p.y) * dx, offB = (b.x - p.x) * dy - (b.y - p.y) * dx;
          const float ends = fabsf(off) + most * ENDS_BEYOND_MIDDLE;
          along = fabsf(offA) <= ends && fabsf(offB) <= ends;
        }
        if (g == middle[i] || along) {
          if (along) over.push_back(g); /* another stretch of the operand over this one */
          count -= pointInPolygon2dEdge(&mid, &p, &q);
        }
      };
      if (!direct)
        forEachInTree(&tree, &near, look);
      else
        for (int g = 0; g < nbSegments; g++) {
          const boxDef &x = reached[g];
          const bool finite = isfinite(x.minX) && isfinite(x.minY) && isfinite(x.maxX) && isfinite(x.maxY);
          if (!finite || !boxesApart(&x, &near)) look(g); /* as the tree meets them */
        }
      /* the region lies right of the middle (to +x) when the count is odd,
         that is on the stretch's left when it runs down; with the other
         stretches over it the region lies on both sides or on neither
         when they are an odd number, and the stretch bounds nothing. A
         flattened stretch may end one segment at the middle and start the
         next there: the two are one pass along the middle's segment when
         both run along it, and none (a curve turning or crossing there)
         otherwise. */
      std::sort(over.begin(), over.end());
      auto runsAlong = [&](int g) {
        const double ex = (double)fb[g].x - fa[g].x, ey = (double)fb[g].y - fa[g].y;
        const double mx = (double)b.x - a.x, my = (double)b.y - a.y, sine = ex * my - ey * mx;
        return sine * sine <= (double)NEARLY_PARALLEL * NEARLY_PARALLEL * (ex * ex + ey * ey) * (mx * mx + my * my);
      };
      int alongside = 0;
      for (size_t e = 0; e < over.size(); e++) {
        const int g = over[e];
        if (!(e > 0 && over[e - 1] == g - 1 && segments[g - 1].stretch == segments[g].stretch))
          alongside++;
        else if (!(runsAlong(g - 1) && runsAlong(g)))
          alongside--;
      }
      int regionRight = count & 1, runsUp = b.y > a.y;
      if (alongside & 1)
        stretches[i].kept = 0;
      else
        stretches[i].reversed = regionRight == runsUp;
    }
  }

  /* the ends at each place, in order of angle */
  std::vector<std::vector<redrawEndDef>> ends(points.size());
  for (size_t i = 0; i < stretches.size(); i++) {
    redrawStretchDef &s = stretches[i];
    if (!s.kept) continue;
    int from = s.reversed ? s.to : s.from, to = s.reversed ? s.from : s.to;
    for (int leaving = 1; leaving >= 0; leaving--) {
      const curve2dPtDef *at = stretchItem(&s, leaving ? 0 : s.length), *toward = at;
      for (int k = 1; k <= s.length && toward->x == at->x && toward->y == at->y; k++)
        toward = stretchItem(&s, leaving ? k : s.length - k);
      redrawEndDef e = {(int)i, leaving, atan2((double)toward->y - at->y, (double)toward->x - at->x)};
      ends[leaving ? from : to].push_back(e);
    }
  }
  for (auto &list : ends)
    std::stable_sort(list.begin(), list.end(),
                     [](const redrawEndDef &a, const redrawEndDef &b) { return a.angle < b.angle; });

  /* the outlines: from each stretch not yet used, on into the next
     stretch clockwise at each place */
  std::vector<curve2dPtDef> outline;
  std::vector<unsigned char> fixed; /* per item of the outline: where other stretches meet it */
  shape2dDef *redrawn = newShape2d();
  for (size_t i = 0; i < stretches.size(); i++) {
    if (!stretches[i].kept || stretches[i].used) continue;
    outline.clear();
    fixed.clear();
    int at = (int)i;
    while (at >= 0 && !stretches[at].used) {
      redrawStretchDef &s = stretches[at];
      s.used = 1;
      for (int k = 0; k < s.length; k++) {
        outline.push_back(*stretchItem(&s, k));
        fixed.push_back(k == 0 && ends[s.reversed ? s.to : s.from].size() > 2);
      }
      int place = s.reversed ? s.from : s.to;
      const std::vector<redrawEndDef> &list = ends[place];
      int arrived = -1;
      for (size_t e = 0; e < list.size(); e++)
        if (list[e].stretch == at && !list[e].leaving) arrived = (int)e;
      at = -1;
      for (size_t step = 1; arrived >= 0 && step < list.size(); step++) {
        const redrawEndDef &e = list[(arrived + list.size() - step) % list.size()];
        if (e.leaving && !stretches[e.stretch].used) {
          at = e.stretch;
          break;
        }
      }
    }
    dropStraightThrough(outline, fixed, floor);
    /* every item, handles too, on one line: such an outline (a curve run
       out along a line and back) bounds nothing, and one kept would meet
       every outline along that line at every point where either is
       flattened; items merely near one line may bound a thin region */
    if (outline.size() < 3 ||
        onOneLine((int)outline.size(), [&](int k) -> const curve2dPtDef & { return outline[(size_t)k]; }))
      continue;
    curve2dDef *c = newCurve2d((int)outline.size());
    memcpy(c->points, outline.data(), sizeof(curve2dPtDef) * outline.size());
    c->closed = 1;
    curve2dUpdate(c);
    shape2dAppend(redrawn, c);
  }
  freeShape2d(w);
  return redrawn;
}

/* The least squared distance of two places p[lo, hi) apart, at most
   `best`; the points are then in order of y (they came in order of x):
   the two halves by x each give theirs, and only points nearer the line
   between them than that are met across it, each with the few after it
   in order of y. */
static double closestIn(point2dDef *p, point2dDef *spare, int lo, int hi, double best) {
  auto d2 = [](const point2dDef &a, const point2dDef &b) {
    const double dx = (double)a.x - b.x, dy = (double)a.y - b.y;
    return dx * dx + dy * dy;
  };
  auto byY = [](const point2dDef &a, const point2dDef &b) { return a.y < b.y; };
  if (hi - lo <= 3) {
    for (int i = lo; i < hi; i++)
      for (int j = i + 1; j < hi; j++) best = std::min(best, d2(p[i], p[j]));
    std::sort(p + lo, p + hi, byY);
    return best;
  }
  const int mid = (lo + hi) / 2;
  const double line = p[mid].x;
  best = closestIn(p, spare, lo, mid, best);
  best = closestIn(p, spare, mid, hi, best);
  std::merge(p + lo, p + mid, p + mid, p + hi, spare + lo, byY);
  std::copy(spare + lo, spare + hi, p + lo);
  int strip = lo;
  for (int i = lo; i < hi; i++) {
    const double dx = p[i].x - line;
    if (!(dx * dx < best)) continue;
    for (int j = strip - 1; j >= lo; j--) {
      const double dy = (double)p[i].y - spare[j].y;
      if (!(dy * dy < best)) break;
      best = std::min(best, d2(p[i], spare[j]));
    }
    spare[strip++] = p[i];
  }
  return best;
}

/* The least squared distance between two on-curve points of a shape at
   different places; infinity when there are no two places. */
static double closestPlaces(boolRunDef *run, const shape2dDef *s) {
  scratchVector<point2dDef> p(run);
  for (int i = 0; i < s->nbCurves; i++)
    for (int k = 0; k < s->curves[i]->nbPoints; k++) {
      const curve2dPtDef *q = &s->curves[i]->points[k];
      if (q->onCurve == 1 && isfinite(q->x) && isfinite(q->y)) p.push_back({q->x, q->y});
    }
  std::sort(p.begin(), p.end(),
            [](const point2dDef &a, const point2dDef &b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
  p.erase(std::unique(p.begin(), p.end(),
                      [](const point2dDef &a, const point2dDef &b) { return a.x == b.x && a.y == b.y; }),
          p.end());
  scratchVector<point2dDef> spare(p.size(), run);
  return closestIn(p.data(), spare.data(), 0, (int)p.size(), INFINITY);
}

/* closestPlaces for a shape whose on-curve points other than neighbours
   on a curve lie at least sqrt(within) apart, up to `within`: the least
   squared distance between neighbours at different places, or `within`
   when that is less. */
static double neighbourGap2(const shape2dDef *s, double within) {
  double best = within;
  for (int i = 0; i < s->nbCurves; i++)
    forEachNeighbourPair(s->curves[i], [&](const curve2dPtDef *p, const curve2dPtDef *q) {
      const double dx = (double)p->x - q->x, dy = (double)p->y - q->y, d2 = dx * dx + dy * dy;
      if (d2 > 0.0) best = std::min(best, d2);
    });
  return best;
}

/* Lays a closed curve's items out as its drawing runs them: from an
   on-curve item, every stretch ending at an on-curve item. A run of more
   than two handles is drawn as a cubic ending at its third handle, then
   straight on to the next on-curve item, the handles after the third
   passed over: the third becomes an on-curve item and the rest go. The
   crossing search meets the curve as drawn, while the split of a stretch
   and the redraw's stretches run from on-curve item to on-curve item; so
   they agree. True when the items changed. */
static bool itemsAsDrawn(curve2dDef *curve) {
  const int n = curve->nbPoints;
  curve2dPtDef *p = curve->points;
  int first = 0;
  while (first < n && p[first].onCurve != 1) first++;
  if (!curve->closed || first == n) return false;
  std::rotate(p, p + first, p + n);
  int out = 0;
  for (int i = 0; i < n;) {
    const bool longRun =
        p[i].onCurve == 1 && i + 3 < n && p[i + 1].onCurve != 1 && p[i + 2].onCurve != 1 && p[i + 3].onCurve != 1;
    p[out++] = p[i++];
    if (!longRun) continue;
    p[out++] = p[i++];
    p[out++] = p[i++];
    p[out] = p[i++];
    p[out].onCurve = 1;
    p[out++].continuity = CURVE_CORNER;
    while (i < n && p[i].onCurve != 1) i++;
  }
  if (out == n) return false;
  curve->nbPoints = out;
  curve2dUpdate(curve);
  return true;
}

/* Working copies with their crossings, junctions and sides. */
static void prepare(boolOpDef *op, boolRunDef *run, const shape2dDef *first, const shape2dDef *second) {
  memset(op, 0, sizeof *op);
  op->run = run;
  reachScope reach(run, reachFor(first, second));
  /* Each operand is first made the outlines of its own region, so that
     the tracing meets outlines that neither cross nor overlap each other. */
  shape2dDef *w1 = shape2dDup(first), *w2 = shape2dDup(second);
  for (shape2dDef *w : {w1, w2}) {
    std::vector<int> laidAnew;
    for (int i = 0; i < w->nbCurves; i++)
      if (itemsAsDrawn(w->curves[i])) laidAnew.push_back(i);
    for (const int i : laidAnew) shape2dTurnCurve(w, i); /* turned by how they ran before */
  }
  /* An operand shown not to come near itself (the common case of one
     plain outline) needs neither, and only its neighbouring points can
     lie nearer than twice the reach (see below). */
  const double reachNow = sqrt((double)run->reach.same2);
  int plain[2];
  for (int k = 0; k < 2; k++) {
    shape2dDef *&w = k ? w2 : w1;
    float largest = 0.0f;
    for (int i = 0; i < w->nbCurves; i++)
      largest = std::max({largest, fabsf(w->curves[i]->minX), fabsf(w->curves[i]->maxX), fabsf(w->curves[i]->minY),
                          fabsf(w->curves[i]->maxY)});
    plain[k] = !mayTouchItself(run, w, SELF_APART * std::max(reachNow, (double)REACH_ULPS * FLT_EPSILON * largest));
    if (plain[k]) continue;
    if (shape2dDef *redrawn = redrawSelfCrossing(run, w, thinWidth(w))) {
      freeShape2d(w);
      w = redrawn;
    }
  }
  /* Any two places of either outline stay apart: the reach stays below
     half the gap between the nearest two. Outlines of straight stretches
     only cross where the rounding of their coordinates puts the
     crossings, so the reach goes down to that precision, and a crossing
     a few hundredths from a corner of the other is not taken for it.
     Crossings on stretches with handles are found on flattened copies,
     off the true curve by far more: a reach that fine would keep apart
     what is one point and split such stretches ever finer. */
  {
    float largest = 0.0f;
    int straight = 1;
    for (const shape2dDef *w : {w1, w2})
      for (int i = 0; i < w->nbCurves; i++) {
        const curve2dDef *c = w->curves[i];
        largest = std::max({largest, fabsf(c->minX), fabsf(c->maxX), fabsf(c->minY), fabsf(c->maxY)});
        for (int k = 0; k < c->nbPoints; k++) straight &= c->points[k].onCurve == 1;
      }
    const float floor = isfinite(largest) ? REACH_ULPS * largest * FLT_EPSILON : 0.0f;
    const double within = 4.0 * run->reach.same2;
    const double gap2 = std::min(plain[0] ? neighbourGap2(w1, within) : closestPlaces(run, w1),
                                 plain[1] ? neighbourGap2(w2, within) : closestPlaces(run, w2));
    float same2 = std::min(run->reach.same2, std::max((float)(gap2 / 4), floor * floor / 16));
    if (straight) same2 = std::min(same2, floor * floor);
    putReach(run, same2);
  }
  meetShapes(run, w1, w2);
  putReach(run, reachWithCrossings(run, w1, w2));
  initOperand(run, &op->operands[0], w1, 1);
  initOperand(run, &op->operands[1], w2, 2);
  op->first = &op->operands[0];
  op->second = &op->operands[1];
  makeJunctions(op);
  findSharedStretches(op);
  computeSides(run, op->first, op->second);
  computeSides(run, op->second, op->first);
}

static void release(boolOpDef *op) {
  boolRunDef *run = op->run;
  for (int i = 0; i < op->nbJunctions; i++)
    if (op->junctions[i]) {
      gFree(op->junctions[i]->ends);
      gFree(op->junctions[i]);
    }
  if (op->junctions) gFree(op->junctions);
  if (op->trace) gFree(op->trace);
  if (op->meeting) gFree(op->meeting);
  freeOperand(run, &op->operands[0]);
  freeOperand(run, &op->operands[1]);
}

static int usable(const shape2dDef *shape) { return shape && shape->nbCurves > 0; }

shape2dDef *shape2dBooleanOp(shape2dDef *first, shape2dDef *second, int code) {
  if (!usable(first) || !usable(second)) return NULL;
  if (code == SHAPE2D_CROSSINGS) {
    boolRunDef run;
    startRun(&run);
    {
      reachScope reach(&run, reachFor(first, second));
      meetShapes(&run, first, second);
    }
    endRun(&run);
    return NULL;
  }
  if (code < SHAPE2D_UNION || code > SHAPE2D_XOR) return NULL;
  boolRunDef run;
  startRun(&run);
  boolOpDef op;
  scratchBegin(&run);
  prepare(&op, &run, first, second);
  op.op = code;
  shape2dDef *result = collectAll(&op);
  release(&op);
  scratchEnd(&run);
  endRun(&run);
  if (result->nbCurves == 0) {
    freeShape2d(result);
    return NULL;
  }
  return result;
}

shape2dSetDef *shape2dBooleanAllOp(const shape2dDef *first, const shape2dDef *second) {
  if (!usable(first) || !usable(second)) return NULL;
  boolRunDef run;
  startRun(&run);
  boolOpDef op;
  scratchBegin(&run);
  prepare(&op, &run, first, second);
  shape2dSetDef *set = newShape2dSet();
  for (int code = SHAPE2D_UNION; code <= SHAPE2D_DIFFERENCE; code++) {
    op.op = code;
    shape2dSetAdd(set, collectAll(&op));
  }
  /* second minus first, then the exclusive or, with the operands swapped */
  std::swap(op.first, op.second);
  op.first->id = 1;
  op.second->id = 2;
  op.op = SHAPE2D_DIFFERENCE;
  shape2dSetAdd(set, collectAll(&op));
  op.op = SHAPE2D_XOR;
  shape2dSetAdd(set, collectAll(&op));
  release(&op);
  scratchEnd(&run);
  endRun(&run);
  return set;
}
