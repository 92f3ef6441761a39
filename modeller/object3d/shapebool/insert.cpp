/* Crossings put into curves as on-curve points. */
#include <string.h>

#include <algorithm>
#include <unordered_map>

#include "places.h"
#include "shapebool.h"

namespace shapebool {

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
int nextStretch(const curve2dDef *curve, int *next, int *handles) {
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
   start are dropped. `straight` when every item is on-curve. */
static void insertCrossings(curve2dDef *curve, bool straight, crossPointDef **list, int count, const float *along,
                            const crossPointDef *records, int onB) {
  if (count <= 0) return;
  crossingAtDef *at = (crossingAtDef *)gMallocArray(count, sizeof(crossingAtDef));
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
  splitStretchDef *splits = (splitStretchDef *)gMallocArray(count, sizeof(splitStretchDef));
  crossingAtDef **mine = (crossingAtDef **)gMallocArray(count, sizeof(crossingAtDef *));
  float *t = (float *)gMallocArray(count, sizeof(float));
  int next = 0, handles, s, k = 0;
  long long first = 0; /* polygon index of the stretch's first point */
  /* in a curve of on-curve items only, segment i is the stretch of item i:
     the walk goes straight to the next crossing's */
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
    curve2dPtDef *laid = (curve2dPtDef *)gMallocArray((n + added), sizeof(curve2dPtDef));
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

void insertCrossings(curve2dDef *curve, crossPointDef **list, int count, const float *along,
                     const crossPointDef *records, int onB) {
  if (count <= 0) return;
  bool straight = true;
  for (int i = 0; i < curve->nbPoints && straight; i++) straight = curve->points[i].onCurve == 1;
  insertCrossings(curve, straight, list, count, along, records, onB);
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
  int *next = (int *)gMallocArray(count, sizeof(int));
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
   ordered by decreasing polygon position (equal ones keep that order).
   `flat` is the curve flattened, with segments. */
static int keptCrossings(boolRunDef *run, const curve2dDef *curve, const flatCurveDef *flat, crossListDef *all,
                         crossPointDef **out, int onB) {
  /* mark the crossings near an on-curve point: the crossings, few, sorted
     by x and searched from each point */
  int *byX = (int *)gMallocArray(all->count, sizeof(int));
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
  /* whether no crossing lies within reach in x of [lo, hi] */
  auto noneBeside = [&](float lo, float hi) {
    const int *from = firstFrom(lo - reach);
    return from == endX || records[*from].x > hi + reach;
  };
  auto markAround = [&](int from, int last) {
    for (int k = from; k < last; k++) {
      const curve2dPtDef *q = &curve->points[k];
      if (q->onCurve != 1) continue;
      point2dDef p = {q->x, q->y};
      for (const int *i = firstFrom(p.x - reach); i < endX && records[*i].x <= p.x + reach; i++) {
        point2dDef c = {records[*i].x, records[*i].y};
        if (distance2(&c, &p) <= same2) near[*i] = 1;
      }
    }
  };
  if (flat->straight && flat->numbers) {
    /* the polygon is the items: a run whose segments' box lies farther in
       x than the reach from every crossing holds no item near one */
    const int runs = (int)flat->runBoxes.size();
    for (int r = 0; r < runs; r++) {
      if (noneBeside(flat->runBoxes[r].minX, flat->runBoxes[r].maxX)) continue;
      markAround(r * RUN_SEGMENTS, r + 1 < runs ? (r + 1) * RUN_SEGMENTS : curve->nbPoints);
    }
  } else {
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
      if (noneBeside(lo, hi)) continue;
      markAround(run, last);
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
void meetCurves(boolRunDef *run, curve2dDef *a, flatCurveDef *fa, curve2dDef *b, flatCurveDef *fb) {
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
      float *along = (float *)gMallocArray((long long)2 * all.count, sizeof(float));
      for (int i = 0; i < all.count; i++) {
        along[i] = all.records[i].posA;
        along[all.count + i] = all.records[i].posB;
      }
      crossPointDef **list = (crossPointDef **)gMallocArray(all.count, sizeof(crossPointDef *));
      const int itemsA = a->nbPoints, itemsB = b->nbPoints;
      insertCrossings(a, fa->straight, list, keptCrossings(run, a, fa, &all, list, 0), along, all.records, 0);
      insertCrossings(b, fb->straight, list, keptCrossings(run, b, fb, &all, list, 1), along + all.count, all.records,
                      1);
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

/* Every pair of a curve of a and a curve of b whose boxes touch, in order
   of a's curve and then b's, meet. Inserting crossings leaves the boxes
   as they are, so the pairs are found first, in a tree of b's boxes:
   operands cut into thousands of small curves cost no look at every pair.
   Each curve is flattened and boxed once while it is unchanged, so that
   the thin slivers of such operands, whose boxes mostly touch where their
   segments do not meet, cost only the look at those segments. */
void meetShapes(boolRunDef *run, shape2dDef *a, shape2dDef *b) {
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

}  // namespace shapebool

using namespace shapebool;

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

void shape2dPointOfIntersection(shape2dDef *a, shape2dDef *b) {
  if (!a || !b) return;
  boolRunDef run;
  startRun(&run);
  meetShapes(&run, a, b);
  endRun(&run);
}
