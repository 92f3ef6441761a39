/* Coinciding points of the operands grouped, and the junctions made of the groups. */
#include <algorithm>
#include <utility>

#include "places.h"
#include "shapebool.h"

namespace shapebool {

/* The on-curve nodes of both operands marked near others (op->near), in
   the cells of the reach in force, by curve: the nodes of one curve in one
   cell form a bucket, its nodes in item order. A node not marked has no
   other within reach, so it meets none and none meets it. */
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
  auto add = [&](boolCurveDef *c, int k) {
    const curve2dPtDef *p = &c->curve->points[k];
    g->nodes[count] = &c->nodes[k];
    g->points[count] = {p->x, p->y};
    g->cx[count] = cellCoordinate(run, p->x);
    g->cy[count] = cellCoordinate(run, p->y);
    g->cells.push_back({g->cx[count], g->cy[count], curve - 1, count});
    count++;
  };
  const bool all = !(op->near->covers2 >= run->reach.same2);
  const nearItemsDef *listed = op->nearItems;
  if (listed && listed->all == all) { /* the marked points' items, listed as the reach was widened */
    size_t at = 0;
    for (int s = 0; s < 2; s++)
      for (int i = 0; i < op->operands[s].nbCurves; i++) {
        boolCurveDef *c = &op->operands[s].curves[i];
        g->firstOfCurve[curve++] = count;
        for (; at < listed->list.size() && listed->list[at].curve == curve - 1; at++) add(c, listed->list[at].item);
      }
  } else {
    int at = 0;
    for (int s = 0; s < 2; s++)
      for (int i = 0; i < op->operands[s].nbCurves; i++) {
        boolCurveDef *c = &op->operands[s].curves[i];
        g->firstOfCurve[curve++] = count;
        const curve2dPtDef *items = c->curve->points;
        for (int k = 0; k < c->nbNodes; k++) {
          const curve2dPtDef *p = &items[k];
          if (p->onCurve != 1 || !isfinite(p->x) || !isfinite(p->y)) continue;
          if (!op->near->marks[at++] && !all) continue;
          add(c, k);
        }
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

/* The groups being made: per group id, the group it was merged into
   (itself while it lasts), its first and last entry and its size; per
   node, the entry after it and its group id (-1 before it has one). */
struct groupingDef {
  scratchVector<int> into, head, tail, size, next, slot;
  groupingDef(boolRunDef *run, int n)
      : into(run), head(run), tail(run), size(run), next((size_t)n, -1, run), slot((size_t)n, -1, run) {
    /* a group has two entries at least */
    into.reserve((size_t)n / 2 + 1);
    head.reserve((size_t)n / 2 + 1);
    tail.reserve((size_t)n / 2 + 1);
    size.reserve((size_t)n / 2 + 1);
  }
};

/* The group of node u as it stands, -1 for none. */
static int groupOf(groupingDef *gr, int u) {
  int id = gr->slot[u];
  if (id < 0) return -1;
  while (gr->into[id] != id) id = gr->into[id] = gr->into[gr->into[id]];
  return id;
}

/* Nodes k and l meet: two ungrouped nodes open a group, an ungrouped node
   joins its partner's group, and of two groups the second is merged into
   the first, its entries going after the first's. */
static void joinNodes(groupingDef *gr, int k, int l) {
  int gk = groupOf(gr, k), gl = groupOf(gr, l);
  if (gk >= 0 && gk == gl) return;
  if (gk < 0 && gl < 0) {
    int id = (int)gr->into.size();
    gr->into.push_back(id);
    gr->head.push_back(k);
    gr->tail.push_back(l);
    gr->size.push_back(2);
    gr->next[k] = l;
    gr->slot[k] = gr->slot[l] = id;
  } else if (gl < 0 || gk < 0) {
    int id = gk < 0 ? gl : gk, joining = gk < 0 ? k : l;
    gr->next[gr->tail[id]] = joining;
    gr->tail[id] = joining;
    gr->size[id]++;
    gr->slot[joining] = id;
  } else {
    gr->next[gr->tail[gk]] = gr->head[gl];
    gr->tail[gk] = gr->tail[gl];
    gr->size[gk] += gr->size[gl];
    gr->into[gl] = gk;
  }
}

/* Node u meets the nodes of curve `curve` within reach, in item order:
   the buckets of the cells around u merged by node. */
static void meetCurve(boolRunDef *run, nodeCellsDef *g, groupingDef *gr, int u, int curve) {
  int from[9], to[9], bucket[9], apart[9], nb = 0;
  forEachBucketAround(g, curve, g->cx[u], g->cy[u], [&](int b) {
    const nodeBucketDef &bk = g->buckets[b];
    int gu = groupOf(gr, u);
    if (bk.oneGroup >= 0 && gu >= 0 && groupOf(gr, bk.oneGroup) == gu) return;
    from[nb] = bk.start;
    to[nb] = bk.end;
    bucket[nb] = b;
    apart[nb++] = 0;
  });
  const point2dDef q = g->points[u];
  const float same2 = run->reach.same2;
  for (;;) {
    int pick = -1;
    for (int k = 0; k < nb; k++)
      if (from[k] < to[k] && (pick < 0 || g->cells[from[k]].node < g->cells[from[pick]].node)) pick = k;
    if (pick < 0) break;
    int v = g->cells[from[pick]++].node;
    run->looks++;
    if (v == u) continue;
    int gu = groupOf(gr, u);
    if (gu >= 0 && groupOf(gr, v) == gu) continue;
    float dx = g->points[v].x - q.x, dy = g->points[v].y - q.y;
    if (dx * dx + dy * dy < same2)
      joinNodes(gr, u, v);
    else
      apart[pick]++;
  }
  /* a bucket of nodes all met or of u's group is of u's group for good */
  if (groupOf(gr, u) >= 0)
    for (int k = 0; k < nb; k++)
      if (apart[k] == 0) g->buckets[bucket[k]].oneGroup = u;
}

/* Per cell holding nodes, the curves with nodes in it or in one beside
   it, in order: a curve with none there meets none of its nodes, and
   outlines of many curves lying side by side cost no search around every
   node for every curve. Whether a node is crowded depends on its cell
   alone, and so do these curves: crowds of thousands of nodes in one cell
   find them once. Among a few curves (`few`) each node simply looks for
   each, as finding its neighbours would cost more, and none are listed. */
typedef struct {
  bool few;
  std::vector<int> cellOfBucket; /* per bucket: its cell's place in nearStart */
  std::vector<int> nearStart;    /* per cell: its first curve in nearCurves; one past the last */
  std::vector<int> nearCurves;
} nearCurvesDef;

static void listNearCurves(const nodeCellsDef *g, nearCurvesDef *near) {
  const int nbBuckets = (int)g->buckets.size();
  std::vector<int> byCell(near->few ? 0 : nbBuckets);
  near->cellOfBucket.assign(byCell.size(), 0);
  for (size_t b = 0; b < byCell.size(); b++) byCell[b] = (int)b;
  auto cellOrder = [&](int a, int b) {
    const nodeBucketDef &x = g->buckets[a], &y = g->buckets[b];
    if (x.cx != y.cx) return x.cx < y.cx;
    return x.cy != y.cy ? x.cy < y.cy : x.curve < y.curve;
  };
  std::sort(byCell.begin(), byCell.end(), cellOrder);
  std::vector<int> &nearStart = near->nearStart, &nearCurves = near->nearCurves;
  for (size_t k = 0; k < byCell.size(); k++) {
    const nodeBucketDef &at = g->buckets[byCell[k]];
    if (k > 0 && g->buckets[byCell[k - 1]].cx == at.cx && g->buckets[byCell[k - 1]].cy == at.cy) {
      near->cellOfBucket[byCell[k]] = near->cellOfBucket[byCell[k - 1]];
      continue;
    }
    near->cellOfBucket[byCell[k]] = (int)nearStart.size();
    nearStart.push_back((int)nearCurves.size());
    for (int dx = -1; dx <= 1; dx++)
      for (int dy = -1; dy <= 1; dy++) {
        const int32_t cx = at.cx + dx, cy = at.cy + dy;
        auto from = std::lower_bound(byCell.begin(), byCell.end(), 0, [&](int b, int) {
          const nodeBucketDef &x = g->buckets[b];
          return x.cx != cx ? x.cx < cx : x.cy < cy;
        });
        for (; from != byCell.end() && g->buckets[*from].cx == cx && g->buckets[*from].cy == cy; ++from)
          nearCurves.push_back(g->buckets[*from].curve);
      }
    std::sort(nearCurves.begin() + nearStart.back(), nearCurves.end());
    nearCurves.erase(std::unique(nearCurves.begin() + nearStart.back(), nearCurves.end()), nearCurves.end());
  }
  nearStart.push_back((int)nearCurves.size());
}

/* The crowded nodes of curve `curve` (of all curves of both operands) with
   each curve of [lowest, beyond) that has a node beside them, by that
   curve and then in item order: operands cut into thousands of curves
   cost no look at every pair of curves, nor a look at every node of a
   long curve for each curve beside a few of them. */
static void listPartners(const nodeCellsDef *g, const nearCurvesDef *near, const scratchVector<unsigned char> &crowded,
                         int curve, int lowest, int beyond, std::vector<std::pair<int, int>> &partners) {
  const int firstK = g->firstOfCurve[curve], endK = g->firstOfCurve[curve + 1];
  partners.clear();
  for (int other = lowest; near->few && other < beyond; other++)
    for (int u = firstK; u < endK; u++)
      if (crowded[u]) partners.push_back({other, u});
  for (int b = g->firstBucket[curve]; b < g->firstBucket[curve + 1] && !near->few; b++) {
    if (!crowded[g->cells[g->buckets[b].start].node]) continue;
    const int c = near->cellOfBucket[b];
    for (int at = near->nearStart[c]; at < near->nearStart[c + 1]; at++) {
      const int other = near->nearCurves[at];
      if (other >= lowest && other < beyond)
        for (int k = g->buckets[b].start; k < g->buckets[b].end; k++) partners.push_back({other, g->cells[k].node});
    }
  }
  if (!near->few) std::sort(partners.begin(), partners.end());
}

/* The pairs of one pass: within the first operand (sk = sl = 0), within
   the second (1, 1) or across (0, 1), curve pair by curve pair and item by
   item. */
static void meetPass(boolOpDef *op, nodeCellsDef *g, groupingDef *gr, const nearCurvesDef *near,
                     const scratchVector<unsigned char> &crowded, int sk, int sl) {
  const int curves1 = op->operands[0].nbCurves;
  const int lowest = sl * curves1, beyond = lowest + op->operands[sl].nbCurves;
  std::vector<std::pair<int, int>> partners; /* curve, node */
  for (int ci = 0; ci < op->operands[sk].nbCurves; ci++) {
    listPartners(g, near, crowded, sk * curves1 + ci, lowest, beyond, partners);
    for (size_t k = 0; k < partners.size();) {
      const int other = partners[k].first;
      size_t end = k;
      while (end < partners.size() && partners[end].first == other) end++;
      if (!curvesApart(op->operands[sk].curves[ci].curve, op->operands[sl].curves[other - lowest].curve))
        for (; k < end; k++) meetCurve(op->run, g, gr, partners[k].second, other);
      k = end;
    }
  }
}

/* The groups that last, in order of id, with their entries in order; each
   node is given its group id. */
static void listGroups(const nodeCellsDef *g, groupingDef *gr, boolGroupListDef *list) {
  int groups = 0, entries = 0;
  for (size_t id = 0; id < gr->into.size(); id++)
    if (gr->into[id] == (int)id) {
      groups++;
      entries += gr->size[id];
    }
  list->nbGroups = groups;
  list->groups = (boolGroupDef *)gMallocArray(std::max(1, groups), sizeof(boolGroupDef));
  list->entries = (boolNodeDef **)gMallocArray(std::max(1, entries), sizeof(boolNodeDef *));
  for (size_t id = 0, at = 0, group = 0; id < gr->into.size(); id++) {
    if (gr->into[id] != (int)id) continue;
    boolGroupDef *entry = &list->groups[group++];
    entry->id = (int)id;
    entry->nbEntries = gr->size[id];
    entry->entries = list->entries + at;
    for (int u = gr->head[id]; u >= 0; u = gr->next[u]) list->entries[at++] = g->nodes[u];
  }
  for (int u = 0; u < g->count; u++) g->nodes[u]->group = groupOf(gr, u);
}

/* Groups the coinciding on-curve nodes so that every node is in one group
   with all the nodes it meets, directly or through others. The pairs are
   taken in the order of a walk first within the first operand (both
   orders), then within the second, then across, curve pair by curve pair
   and item by item (see joinNodes for what each pair does). The entries'
   order decides the order of ends of equal angle at a junction. A pair of
   one group changes nothing, so the pairs are not listed: each node's
   partners are taken in item order from the buckets of the cells around
   it, passing over those already of its group and whole buckets known to
   be so. A crowd of many nodes within reach of each other thus costs a
   look at each bucket around each node once it is one group, rather than
   at every pair of the crowd. */
static void groupCoincidences(boolOpDef *op, boolGroupListDef *list) {
  boolRunDef *run = op->run;
  nodeCellsDef g(run);
  buildNodeCells(&g, op);
  groupingDef grouping(run, g.count);
  const scratchVector<unsigned char> crowded = crowdedNodes(run, &g);
  nearCurvesDef near;
  near.few = op->operands[0].nbCurves + op->operands[1].nbCurves <= FEW_CURVES;
  listNearCurves(&g, &near);
  for (int pass = 1; pass <= 3; pass++)
    meetPass(op, &g, &grouping, &near, crowded, pass == 2 ? 1 : 0, pass == 1 ? 0 : 1);
  listGroups(&g, &grouping, list);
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
  j->ends = (boolEndDef *)gMallocArray(n, sizeof(boolEndDef));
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
  int *place = (int *)gMallocArray(n, sizeof(int));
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
  boolNodeDef **at = (boolNodeDef **)gMallocArray(total, sizeof(boolNodeDef *));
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
  op->meeting = (int *)gMallocArray(count, sizeof(int));
  for (int k = 0; k < count; k++) {
    boolCurveDef *c = at[k]->curve;
    if (c->nbMeeting == 0) c->meeting = &op->meeting[k];
    op->meeting[k] = at[k]->pointIndex;
    c->nbMeeting++;
  }
  gFree(at);
}

void makeJunctions(boolOpDef *op) {
  boolRunDef *run = op->run;
  boolGroupListDef groups;
  groupCoincidences(op, &groups);

  op->nbJunctions = groups.nbGroups;
  op->junctions =
      groups.nbGroups > 0 ? (boolJunctionDef **)gMallocArray(groups.nbGroups, sizeof(boolJunctionDef *)) : NULL;
  for (int i = 0; i < groups.nbGroups; i++) op->junctions[i] = makeJunction(run, &groups.groups[i]);
  freeGroups(&groups);
  listMeetings(op);
}

}  // namespace shapebool
