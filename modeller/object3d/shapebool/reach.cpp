/* The distance within which the points of an operation meet. */
#include <algorithm>

#include "shapebool.h"

namespace shapebool {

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
float thinWidth(const shape2dDef *s) {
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
float reachFor(const shape2dDef *a, const shape2dDef *b) {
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

/* Whether an item is an on-curve point on the plane; with `mayBeOff`
   false, the caller knows every item to lie on it. */
template <bool mayBeOff>
static inline bool onPlane(const curve2dPtDef *p) {
  return p->onCurve == 1 && (!mayBeOff || (isfinite(p->x) && isfinite(p->y)));
}

/* Calls visit(p, q) for each two on-curve points of c next to each other
   along it, points off the plane passed over, and for the last and the
   first when c is closed; and reached(k) for each on-curve point k on the
   plane, before its pairs. */
template <bool mayBeOff = true, typename Visit, typename Reached>
static void forEachNeighbourPair(const curve2dDef *c, Visit visit, Reached reached) {
  const curve2dPtDef *items = c->points;
  const int n = c->nbPoints;
  int k = 0;
  while (k < n && !onPlane<mayBeOff>(&items[k])) k++;
  if (k == n) return;
  const curve2dPtDef *first = &items[k], *previous = first;
  reached(k);
  for (k++; k < n; k++) {
    const curve2dPtDef *p = &items[k];
    if (!onPlane<mayBeOff>(p)) continue;
    reached(k);
    visit(previous, p);
    previous = p;
  }
  if (c->closed && previous != first) visit(previous, first);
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
   there at the very same place: only points marked near others (`near`,
   made at the reach in force) can be either; their items go to `items`
   on the way. The curves' boxes must be current; `onThePlane` when every
   on-curve point of both is known to lie on the plane. */
float reachWithCrossings(boolRunDef *run, const shape2dDef *a, const shape2dDef *b, const nearPointsDef *near,
                         bool onThePlane, nearItemsDef *items) {
  const float same2 = run->reach.same2;
  float gap2 = INFINITY, largest = 0.0f;
  for (const shape2dDef *s : {a, b})
    for (int i = 0; i < s->nbCurves; i++) {
      const curve2dDef *c = s->curves[i];
      if (c->nbPoints > 0)
        largest = std::max({largest, fabsf(c->minX), fabsf(c->maxX), fabsf(c->minY), fabsf(c->maxY)});
    }
  float floor = isfinite(largest) ? REACH_ULPS * largest * FLT_EPSILON : 0.0f;
  /* a reach already down to the precision of the coordinates (that of
     outlines of straight stretches) stays as it is, whatever the gaps */
  const bool settled = same2 <= floor * floor;
  /* the points marked near, listed in the same walk as the gaps */
  const bool all = !(near->covers2 >= same2);
  items->all = all;
  items->list.clear();
  const unsigned char *marks = near->marks.data();
  int at = 0, curve = 0;
  auto list = [&](int k) {
    if (marks[at++] || all) items->list.push_back({curve, k});
  };
  for (const shape2dDef *s : {a, b})
    for (int i = 0; i < s->nbCurves; i++, curve++) {
      if (settled && onThePlane) { /* only the marks to read */
        const curve2dDef *c = s->curves[i];
        for (int k = 0; k < c->nbPoints; k++)
          if (c->points[k].onCurve == 1) list(k);
        continue;
      }
      if (settled) {
        forEachNeighbourPair(
            s->curves[i], [](const curve2dPtDef *, const curve2dPtDef *) {}, list);
        continue;
      }
      forEachNeighbourPair(
          s->curves[i],
          [&](const curve2dPtDef *p, const curve2dPtDef *q) {
            float dx = p->x - q->x, dy = p->y - q->y, d2 = dx * dx + dy * dy;
            if (d2 > 0.0f) gap2 = std::min(gap2, d2);
          },
          list);
    }
  if (settled || !(gap2 / 4 < same2)) return same2;
  const int count = (int)items->list.size();
  point2dDef *points = (point2dDef *)scratchTake(run, sizeof(point2dDef) * (size_t)std::max(1, count));
  int *side = (int *)scratchTake(run, sizeof(int) * (size_t)std::max(1, count));
  unsigned char *twinned = (unsigned char *)scratchTake(run, (size_t)std::max(1, count));
  for (int u = 0; u < count; u++) {
    const nearItemDef &at = items->list[u];
    const bool second = at.curve >= a->nbCurves;
    const curve2dPtDef *p = &(second ? b : a)->curves[second ? at.curve - a->nbCurves : at.curve]->points[at.item];
    points[u] = {p->x, p->y};
    side[u] = second;
    twinned[u] = 0;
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
double closestPlaces(boolRunDef *run, const shape2dDef *s) {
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

/* Room above a squared distance for the rounding of its single-precision
   form. */
#define SCREEN_MARGIN 1.0001

/* closestPlaces for a shape whose on-curve points other than neighbours
   on a curve lie at least sqrt(within) apart, up to `within`: the least
   squared distance between neighbours at different places, or `within`
   when that is less. Every item of the shape must lie on the plane (as
   those of the operations' operands must). */
double neighbourGap2(const shape2dDef *s, double within) {
  double best = within;
  /* pairs are screened in single precision, whose squared distance is
     within a millionth of the double one: only those that may come below
     the best are measured in double (every pair, when the best comes near
     the least number single precision holds in full) */
  auto screenFor = [](double best) {
    return best * SCREEN_MARGIN >= 1024.0 * FLT_MIN ? (float)(best * SCREEN_MARGIN) : INFINITY;
  };
  float screen = screenFor(best);
  for (int i = 0; i < s->nbCurves; i++)
    forEachNeighbourPair<false>(
        s->curves[i],
        [&](const curve2dPtDef *p, const curve2dPtDef *q) {
          const float fx = p->x - q->x, fy = p->y - q->y;
          if (fx * fx + fy * fy > screen) return;
          const double dx = (double)p->x - q->x, dy = (double)p->y - q->y, d2 = dx * dx + dy * dy;
          if (d2 > 0.0 && d2 < best) {
            best = d2;
            screen = screenFor(best);
          }
        },
        [](int) {});
  return best;
}

}  // namespace shapebool
