/* Which side of the other operand each piece of an operand lies on. */
#include <string.h>

#include <algorithm>
#include <functional>

#include "3dgeom.h"

#include "shapebool.h"

namespace shapebool {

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

/* Edges per block of an outline passed over whole when no query's height
   lies within the block's heights. */
#define OUTLINE_BLOCK 32

/* Adds to count[i] the edges of the closed outline at(0) .. at(n - 1) that
   count for query i in the even-odd rule. The queries are sorted by height;
   only an edge that straddles a query's height can count for it. The
   edges go in blocks: a block whose heights, all numbers, hold no query's
   height above their least is passed over, so a long outline asked about a
   few places costs a look at each point's height and little more. Within
   a block each edge meets the queries within its heights, the first query
   above its lower end found from the last edge's, which along an outline
   is seldom far. */
template <typename PointAt>
static void countOutlineCrossings(PointAt at, int n, const insideQueryDef *q, int nq, int *count) {
  int pos = 0;
  for (int from = 0; from < n; from += OUTLINE_BLOCK) {
    const int to = std::min(n, from + OUTLINE_BLOCK);
    /* the heights of the block's points, the end of its last edge too */
    float lo = at(to < n ? to : 0).y, hi = lo;
    bool numbers = lo == lo;
    for (int k = from; k < to; k++) {
      const float y = at(k).y;
      lo = std::min(lo, y);
      hi = std::max(hi, y);
      numbers &= y == y;
    }
    if (numbers) {
      const insideQueryDef *above =
          std::upper_bound(q, q + nq, lo, [](float v, const insideQueryDef &e) { return v < e.p.y; });
      if (above == q + nq || above->p.y > hi) continue;
    }
    for (int k = from; k < to; k++) {
      point2dDef a = at(k), b = at(k + 1 < n ? k + 1 : 0);
      float edgeLo = std::min(a.y, b.y), edgeHi = std::max(a.y, b.y);
      if (isnan(a.y) || isnan(b.y)) { /* an end that is not a number: the edge meets anything */
        for (int i = 0; i < nq; i++) count[i] += pointInPolygon2dEdge(&q[i].p, &a, &b);
        continue;
      }
      while (pos > 0 && q[pos - 1].p.y > edgeLo) pos--;
      while (pos < nq && q[pos].p.y <= edgeLo) pos++;
      for (int i = pos; i < nq && q[i].p.y <= edgeHi; i++) count[i] += pointInPolygon2dEdge(&q[i].p, &a, &b);
    }
  }
}

void countOutline(const point2dDef *points, int n, const insideQueryDef *q, int nq, int *count) {
  countOutlineCrossings([&](int k) { return points[k]; }, n, q, nq, count);
}

/* Up to this many points are tested in one walk along the other operand's
   edges; more in a sweep over its edges (countSwept). */
#define SWEPT_QUERIES 256

static bool finitePoint(const point2dDef &p) { return isfinite(p.x) && isfinite(p.y); }

/* countSwept for a few queries, by height: each edge meets those within
   its heights (a query whose height is not a number meets none). */
static void countByHeight(const insideIndexDef *x, const insideQueryDef *q, int nq, int *count) {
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
}

/* The edges the sweep meets: of those whose ends are numbers, only those
   straddling some query's height, as no other counts for any (outlines
   cut into thousands of short pieces have most of theirs between two).
   The edges not a number everywhere are met one by one here, and so is
   every edge by a query not a number everywhere. */
static std::vector<int> sweptEdges(const insideIndexDef *x, const insideQueryDef *q, int nq, int *count) {
  std::vector<float> asked;
  for (int i = 0; i < nq; i++)
    if (finitePoint(q[i].p)) asked.push_back(q[i].p.y);
  std::sort(asked.begin(), asked.end());
  std::vector<int> swept, odd;
  for (int g = 0; g < x->nbEdges; g++) {
    const edgeDef &e = x->edges[g];
    if (!finitePoint(e.a) || !finitePoint(e.b)) {
      odd.push_back(g);
      continue;
    }
    auto at = std::lower_bound(asked.begin(), asked.end(), std::min(e.a.y, e.b.y));
    if (at != asked.end() && *at <= std::max(e.a.y, e.b.y)) swept.push_back(g);
  }
  for (int i = 0; i < nq; i++) {
    for (int g : odd) count[i] += pointInPolygon2dEdge(&q[i].p, &x->edges[g].a, &x->edges[g].b);
    if (!finitePoint(q[i].p))
      for (int g = 0; g < x->nbEdges; g++)
        if (finitePoint(x->edges[g].a) && finitePoint(x->edges[g].b))
          count[i] += pointInPolygon2dEdge(&q[i].p, &x->edges[g].a, &x->edges[g].b);
  }
  return swept;
}

/* The sweep over the queries from the right: the swept edges' boxes, the
   heights of their ends and of the queries as places, and per edge the
   places it straddles, [lowPlace, highPlace). The edges wholly right of
   the sweep are counted over places in a Fenwick tree (`right`); those
   reaching across its x are kept in a tree over places, each in the
   nodes covering its places: per node, across[start[node]] up to
   across[fill[node]], room made for all it may hold. */
typedef struct {
  const insideIndexDef *x;
  std::vector<int> swept;
  int ne, nh, leaves;
  std::vector<boxDef> boxes;
  std::vector<float> heights;
  std::vector<int> right;
  std::vector<int> lowPlace, highPlace;
  std::vector<int> start, fill, across;
  std::vector<unsigned char> isRight;
} sweepDef;

/* The place of the first height above v. */
static int firstAbove(const sweepDef *s, float v) {
  return (int)(std::upper_bound(s->heights.begin(), s->heights.end(), v) - s->heights.begin());
}

/* The places: the heights of the swept edges' ends and of the queries
   (`queries`, those whose points are numbers), in order, each once. */
static void placeHeights(sweepDef *s, const insideQueryDef *q, int nq, std::vector<int> &queries) {
  const int ne = s->ne;
  s->boxes.resize((size_t)ne);
  s->heights.reserve(2 * (size_t)ne + (size_t)nq);
  for (int k = 0; k < ne; k++) {
    const edgeDef &e = s->x->edges[s->swept[k]];
    s->boxes[k] = segmentBox(&e.a, &e.b);
    s->heights.push_back(s->boxes[k].minY);
    s->heights.push_back(s->boxes[k].maxY);
  }
  for (int i = 0; i < nq; i++)
    if (finitePoint(q[i].p)) {
      queries.push_back(i);
      s->heights.push_back(q[i].p.y);
    }
  std::sort(s->heights.begin(), s->heights.end());
  s->heights.erase(std::unique(s->heights.begin(), s->heights.end()), s->heights.end());
  s->nh = (int)s->heights.size();
  s->right.assign((size_t)s->nh + 1, 0);
  for (s->leaves = 1; s->leaves < s->nh;) s->leaves *= 2;
  s->lowPlace.resize((size_t)ne);
  s->highPlace.resize((size_t)ne);
  for (int k = 0; k < ne; k++) {
    s->lowPlace[k] = firstAbove(s, s->boxes[k].minY);
    s->highPlace[k] = firstAbove(s, s->boxes[k].maxY);
  }
}

/* Calls visit(node) for the nodes covering edge k's places. */
template <class Visit>
static void forEachNodeOf(const sweepDef *s, int k, Visit visit) {
  for (int lo = s->lowPlace[k] + s->leaves, hi = s->highPlace[k] + s->leaves; lo < hi; lo /= 2, hi /= 2) {
    if (lo & 1) visit(lo++);
    if (hi & 1) visit(--hi);
  }
}

/* Room in each node of the tree over places for every edge it may hold. */
static void makeAcrossRoom(sweepDef *s) {
  s->start.assign(2 * (size_t)s->leaves + 1, 0);
  for (int k = 0; k < s->ne; k++) forEachNodeOf(s, k, [&](int node) { s->start[node + 1]++; });
  for (size_t node = 0; node + 1 < s->start.size(); node++) s->start[node + 1] += s->start[node];
  s->fill.assign(s->start.begin(), s->start.end() - 1);
  s->across.resize((size_t)s->start.back());
  s->isRight.assign((size_t)s->ne, 0);
}

static void addRight(sweepDef *s, int at, int v) {
  for (at++; at <= s->nh; at += at & -at) s->right[at] += v;
}

static int sumRight(const sweepDef *s, int at) {
  int total = 0;
  for (at++; at > 0; at -= at & -at) total += s->right[at];
  return total;
}

/* The edges across the sweep that count for point p at `place`, met one
   by one in the nodes above the place; an edge found wholly right by now
   leaves the node, as the Fenwick tree counts it. */
static int countAcross(boolRunDef *run, sweepDef *s, point2dDef p, int place) {
  int c = 0;
  for (int node = place + s->leaves; node > 0; node /= 2) {
    for (int at = s->start[node]; at < s->fill[node];) {
      const int k = s->across[at];
      run->looks++;
      if (s->isRight[k]) { /* counted by the sweep from now on */
        s->across[at] = s->across[--s->fill[node]];
        continue;
      }
      const edgeDef &e = s->x->edges[s->swept[k]];
      c += pointInPolygon2dEdge(&p, &e.a, &e.b);
      at++;
    }
  }
  return c;
}

/* The queries from the right: the edges wholly at or right of each enter
   the count over heights by decreasing least x, those reaching across its
   x the tree by decreasing greatest x. */
static void sweepQueries(boolRunDef *run, sweepDef *s, const insideQueryDef *q, std::vector<int> &queries, int *count) {
  const int ne = s->ne;
  const std::vector<boxDef> &boxes = s->boxes;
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
      s->isRight[k] = 1;
      addRight(s, s->lowPlace[k], 1);
      addRight(s, s->highPlace[k], -1);
    }
    for (; enteredAcross < ne && boxes[byGreatest[enteredAcross]].maxX >= p.x; enteredAcross++) {
      const int k = byGreatest[enteredAcross];
      if (!s->isRight[k]) forEachNodeOf(s, k, [&](int node) { s->across[s->fill[node]++] = k; });
    }
    const int place = (int)(std::lower_bound(s->heights.begin(), s->heights.end(), p.y) - s->heights.begin());
    count[i] += sumRight(s, place) + countAcross(run, s, p, place);
  }
}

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
void countSwept(boolRunDef *run, const insideIndexDef *x, const insideQueryDef *q, int nq, int *count) {
  if (nq <= SWEPT_QUERIES) {
    countByHeight(x, q, nq, count);
    return;
  }
  sweepDef s;
  s.x = x;
  s.swept = sweptEdges(x, q, nq, count);
  s.ne = (int)s.swept.size();
  if (s.ne == 0) return;
  std::vector<int> queries;
  placeHeights(&s, q, nq, queries);
  makeAcrossRoom(&s);
  sweepQueries(run, &s, q, queries, count);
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
  for (int c = 0; c < other->nbCurves; c++) {
    const curve2dDef *curve = other->curves[c].curve;
    if (other->curves[c].straight) { /* the outline is the items themselves */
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
    countOutline(flat->points, flat->nbPoints, q, sorted, count);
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

/* Pieces of one side shorter than this are set one by one. */
#define SHORT_RANGE 16

/* The state of each curve and, for a curve that meets the other operand,
   the side of every piece. All pieces of one stretch share a side: that of
   the stretch's middle when a junction bounds it, else that of the stretch
   before (the first stretch looks at its start point). The points are
   gathered first and tested together. */
void computeSides(boolRunDef *run, boolShapeDef *s, boolShapeDef *other) {
  int nq = 0, capacity = 0;
  insideQueryDef *q = NULL;
  sideTestDef *tests = NULL;
  auto ask = [&](float x, float y, int curve, int start) {
    if (nq == capacity) {
      capacity = capacity ? 2 * capacity : 64;
      q = (insideQueryDef *)gReallocArray(q, capacity, sizeof(insideQueryDef));
      tests = (sideTestDef *)gReallocArray(tests, capacity, sizeof(sideTestDef));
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
      starts = (int *)gReallocArray(starts, startCapacity, sizeof(int));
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
    /* up to the end of the items, then on from the first; short ranges
       (outlines crossing at most of their points) item by item */
    const int start = tests[j].start;
    if (length < SHORT_RANGE) {
      for (int k = 0, at = start; k < length; k++, at = at + 1 < n ? at + 1 : 0) c->nodes[at].side = inside[j];
      continue;
    }
    const int beforeEnd = std::min(length, n - start);
    for (int k = start; k < start + beforeEnd; k++) c->nodes[k].side = inside[j];
    for (int k = 0; k < length - beforeEnd; k++) c->nodes[k].side = inside[j];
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
void findSharedStretches(boolOpDef *op) {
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

}  // namespace shapebool
