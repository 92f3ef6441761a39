/* Where segments meet, and the crossings of two flattened curves or of one with itself. */
#include <string.h>

#include <algorithm>

#include "places.h"
#include "shapebool.h"

namespace shapebool {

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

static void pushCrossing(crossListDef *list, const point2dDef *x, int segA, float posA, int segB, float posB,
                         int alongBoth) {
  if (!isfinite(x->x) || !isfinite(x->y) || !isfinite(posA) || !isfinite(posB)) return;
  if (list->count == list->capacity) {
    list->capacity = list->capacity ? 2 * list->capacity : 16;
    list->records = (crossPointDef *)gReallocArray(list->records, list->capacity, sizeof(crossPointDef));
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

/* Every crossing of a segment of fa with a segment of fb whose boxes touch,
   in the order of a walk over the segments of fa, then over those of fb.
   A curve met with itself (fb is fa) yields each pair of segments once,
   segA before segB, and not the point where neighbouring segments meet
   (see meetSegments). Both are flattened, with segments. */
void findCrossings(boolRunDef *run, const flatCurveDef *fa, const flatCurveDef *fb, crossListDef *out) {
  const polygon2dDef *pa = fa->polygon, *pb = fb->polygon;
  const int self = fa == fb, segsA = fa->segs, segsB = fb->segs;
  if (self && findSelfCrossingsByChains(run, pa, segsA, out)) return;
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
    fa->boxSegmentsOf(ra);
    for (int k = 0; k < count; k++) fb->boxSegmentsOf(near[k]);
    const boxDef *segmentBoxesA = fa->segmentBoxes.get(), *segmentBoxesB = fb->segmentBoxes.get();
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

}  // namespace shapebool

using namespace shapebool;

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

int curve2dSegmentIntersect(const point2dDef *p1, const point2dDef *p2, const point2dDef *q1, const point2dDef *q2,
                            crossResultDef *out) {
  return segmentIntersect(FIRST_REACH.same2, p1, p2, q1, q2, out);
}
