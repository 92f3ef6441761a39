/* The private parts of the boolean operations on shapes, shared by their
   stages: the tolerances, the run record every stage is handed, the work
   area, the working records of an operation and the stages themselves.

   Ownership: a run record belongs to the entry point that started it and
   lives for one public call; the stages borrow it. Blocks taken from its
   work area go back to it in the reverse order of their taking, and all
   of them by the end of the outermost step (scratchEnd). The working
   records of an operation (boolOpDef) own their nodes, junctions and
   working copies of the operands until release().
   Threading: a run record is used by one thread; two operations at once
   each have their own (the work area kept between operations is handed
   over under a lock). The tracked allocator underneath is not for two
   threads at once.
   Failure: no stage reports an error; the entry points refuse operands
   with an item off the plane (NaN or infinite coordinates), and a stage
   meeting one (a crossing rounded past the largest float) passes over it
   or meets it as the stage says; a refused allocation ends the process in
   the tracked allocator. */
#ifndef ZKSHAPEBOOL_H
#define ZKSHAPEBOOL_H

#include <float.h>
#include <math.h>
#include <stddef.h>
#include <stdint.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include "2dcurcsg.h"
#include "2dpoly.h"
#include "zkmem.h"

namespace shapebool {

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

/* The range of the largest coordinate of two operands that the stages
   compute with as given. They square and multiply coordinate differences
   in float: below LARGEST_AS_GIVEN (differences below 2^63) a sum of two
   such squares or products stays below FLT_MAX; above SMALLEST_AS_GIVEN
   the squared reach, 64 units in the last place of that coordinate
   squared and quartered, stays a normal float rather than vanishing.
   Operands whose largest coordinate lies outside are worked on scaled by
   a power of two into the range, which is exact, and their results scaled
   back. */
#define LARGEST_AS_GIVEN 0x1p62f
#define SMALLEST_AS_GIVEN 0x1p-44f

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

inline int wrap(int i, int n) { return ((i % n) + n) % n; }
/* i in [0, 2n) brought into [0, n). */
inline int wrapOnce(int i, int n) { return i >= n ? i - n : i; }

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

/* The run's bookkeeping (scratch.cpp). */
void putReach(boolRunDef *run, float same2);
void startRun(boolRunDef *run);
void endRun(boolRunDef *run);
void scratchBegin(boolRunDef *run);
void scratchEnd(boolRunDef *run);
void *scratchTake(boolRunDef *run, size_t bytes);
void scratchGive(boolRunDef *run, void *p);

/* Puts a reach in force in a run for the life of the scope. */
struct reachScope {
  boolRunDef *run;
  reachDef saved;
  reachScope(boolRunDef *r, float same2) : run(r), saved(r->reach) { putReach(r, same2); }
  ~reachScope() { run->reach = saved; }
  reachScope(const reachScope &) = delete;
  reachScope &operator=(const reachScope &) = delete;
};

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

inline float distance2(const point2dDef *a, const point2dDef *b) {
  float dx = a->x - b->x, dy = a->y - b->y;
  return dx * dx + dy * dy;
}

typedef struct {
  float minX, minY, maxX, maxY;
} boxDef;

inline boxDef segmentBox(const point2dDef *a, const point2dDef *b) {
  boxDef box = {std::min(a->x, b->x), std::min(a->y, b->y), std::max(a->x, b->x), std::max(a->y, b->y)};
  return box;
}

/* One's minimum above the other's maximum, in x or in y. */
inline int boxesApart(const boxDef *a, const boxDef *b) {
  return a->minX > b->maxX || b->minX > a->maxX || a->minY > b->maxY || b->minY > a->maxY;
}

inline int curvesApart(const curve2dDef *a, const curve2dDef *b) {
  return a->minX > b->maxX || b->minX > a->maxX || a->minY > b->maxY || b->minY > a->maxY;
}

/* Runs of this many consecutive segments share one box: the grid bins
   the runs, and the segments of two runs whose boxes touch meet pairwise. */
#define RUN_SEGMENTS 8
/* Curves of at most this many pairs of runs meet run by run, without the
   grid. */
#define DIRECT_RUN_PAIRS 64

/* A growing array of crossing records. */
typedef struct {
  int count, capacity;
  crossPointDef *records;
  unsigned char *alongBoth; /* per record: an end of a stretch both segments run along */
} crossListDef;

/* A curve flattened for the crossing search (CROSS_STEPS segments per
   stretch with handles), with the boxes of the runs of its segments (as
   runBoxes makes them) and of the segments of the runs the search has
   looked into. The owner keeps it while the curve is unchanged, so that a
   long curve met by thousands of small ones is flattened and boxed once,
   not at every meeting. */
struct flatCurveDef {
  bool made = false;
  polygon2dDef *polygon = NULL;
  int segs = 0;
  bool straight = false; /* every item on-curve: the polygon is the items */
  std::vector<boxDef> runBoxes;
  bool numbers = true; /* every segment's box a number on every side */
  flatCurveDef() = default;
  flatCurveDef(const flatCurveDef &) = delete;
  flatCurveDef &operator=(const flatCurveDef &) = delete;
  ~flatCurveDef() { forget(); }
  void forget() {
    freePolygon2d(polygon);
    polygon = NULL;
    made = false;
  }
  /* Makes the boxes of the segments of run r unless made: a search that
     meets few runs of a long curve boxes few segments. */
  void boxSegmentsOf(int r) const {
    if (boxed[r]) return;
    const point2dDef *p = polygon->points;
    for (int j = r * RUN_SEGMENTS, last = std::min(segs, j + RUN_SEGMENTS); j < last; j++)
      segmentBoxes[j] = segmentBox(&p[j], &p[j + 1 < polygon->nbPoints ? j + 1 : 0]);
    boxed[r] = 1;
  }
  mutable std::unique_ptr<boxDef[]> segmentBoxes; /* room for every segment */
  mutable std::vector<unsigned char> boxed;       /* per run: its segments' boxes made */
};

typedef struct {
  point2dDef a, b;
} edgeDef;

typedef struct {
  int nbEdges;
  edgeDef *edges; /* none level (they never count) */
} insideIndexDef;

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
  int *meeting;           /* the items at junctions, ascending; owned by the operation */
  unsigned char state;    /* CURVE_OUTSIDE, CURVE_INSIDE or CURVE_MEETS */
  unsigned char straight; /* every item on-curve: its outline is its items */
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

/* The on-curve points of both operands whose coordinates are numbers, in
   order of operand, curve and item, marked 1 when another such point may
   lie within reach: every point with another within squared distance
   below covers2 is marked (others may be too). A point left unmarked
   joins no group and sets no reach, so those stages pass it over. */
typedef struct {
  std::vector<unsigned char> marks;
  float covers2;
} nearPointsDef;

/* The items of the points marked near (of every point when `all`: the
   reach in force then was not within what the marks cover), in the order
   of the marks, by curve of both operands (the first's first) and item. */
typedef struct {
  int curve, item;
} nearItemDef;

typedef struct {
  bool all;
  std::vector<nearItemDef> list;
} nearItemsDef;

/* For tests: every point marked near, so that the stages after look at
   each point as they would without the search. */
extern std::atomic<bool> everyPointNear;

typedef struct {
  boolRunDef *run;
  const nearPointsDef *near;     /* while the operation is prepared */
  const nearItemsDef *nearItems; /* their items, as long */
  int op;
  boolShapeDef *first, *second;
  boolShapeDef operands[2];
  int nbJunctions;
  boolJunctionDef **junctions; /* null for a group of one operand only */
  int *meeting;                /* the curves' items at junctions, curve after curve */
  shape2dDef *result;
  curve2dPtDef *traced; /* the items of the curve being traced, in visiting
                           order; room for every node of both operands */
} boolOpDef;

inline const curve2dPtDef *pointOf(const boolNodeDef *n) { return &n->curve->curve->points[n->pointIndex]; }

inline boolNodeDef *nextNode(boolNodeDef *n) {
  boolCurveDef *c = n->curve;
  return &c->nodes[n->pointIndex + 1 < c->nbNodes ? n->pointIndex + 1 : 0];
}

inline boolNodeDef *prevNode(boolNodeDef *n) {
  boolCurveDef *c = n->curve;
  return &c->nodes[n->pointIndex > 0 ? n->pointIndex - 1 : c->nbNodes - 1];
}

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

/* A point to test against the other operand, and where its answer goes. */
typedef struct {
  point2dDef p;
  int slot;
} insideQueryDef;

/* An operand whose own segments, neighbours aside, all lie this many
   reaches apart meets nothing of its own: a little over twice the reach,
   the farthest apart two points within reach of one place may lie. */
#define SELF_APART 2.02

/* Flattening (flatten.cpp). */
void flatten(boolRunDef *run, flatCurveDef *f, const curve2dDef *c);
void buildInsideIndex(insideIndexDef *x, const shape2dDef *shape);
void freeInsideIndex(insideIndexDef *x);

/* Finding crossings (crossings.cpp). */
void findCrossings(boolRunDef *run, const flatCurveDef *fa, const flatCurveDef *fb, crossListDef *out);

/* Putting crossings into curves (insert.cpp). */
int nextStretch(const curve2dDef *curve, int *next, int *handles);
void insertCrossings(curve2dDef *curve, crossPointDef **list, int count, const float *along,
                     const crossPointDef *records, int onB);
void meetCurves(boolRunDef *run, curve2dDef *a, flatCurveDef *fa, curve2dDef *b, flatCurveDef *fb);
void meetShapes(boolRunDef *run, shape2dDef *a, shape2dDef *b);

/* The points near others (near.cpp), within the reach in force. */
void findNearPoints(boolRunDef *run, const shape2dDef *a, const shape2dDef *b, int added, nearPointsDef *near);

/* The reach of an operation (reach.cpp). */
float thinWidth(const shape2dDef *s);
float reachFor(const shape2dDef *a, const shape2dDef *b);
float reachWithCrossings(boolRunDef *run, const shape2dDef *a, const shape2dDef *b, const nearPointsDef *near,
                         bool onThePlane, nearItemsDef *items);
double closestPlaces(boolRunDef *run, const shape2dDef *s);
double neighbourGap2(const shape2dDef *s, double within);

/* Redrawing an operand that comes near itself (redraw.cpp). */
int mayTouchItself(boolRunDef *run, const shape2dDef *s, double apart);
shape2dDef *redrawSelfCrossing(boolRunDef *run, const shape2dDef *shape, float width);

/* Coincidence groups and junctions (coincidences.cpp). */
void makeJunctions(boolOpDef *op);

/* Sides (sides.cpp). */
/* Adds to count[i] the edges of the closed outline through points[0 .. n)
   that count for query i in the even-odd rule (pointInPolygon2dEdge); the
   queries sorted by height, none of which is not a number. */
void countOutline(const point2dDef *points, int n, const insideQueryDef *q, int nq, int *count);
void countSwept(boolRunDef *run, const insideIndexDef *x, const insideQueryDef *q, int nq, int *count);
void computeSides(boolRunDef *run, boolShapeDef *s, boolShapeDef *other);
void findSharedStretches(boolOpDef *op);

/* Tracing the results (trace.cpp). */
shape2dDef *collectAll(boolOpDef *op);

}  // namespace shapebool

#endif
