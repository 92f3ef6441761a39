/* Operands that cross or touch themselves, redrawn as the outlines of their region. */
#include <string.h>

#include <algorithm>

#include "3dgeom.h"

#include "places.h"
#include "shapebool.h"

namespace shapebool {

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

/* The squared distance of point p from the segment a to b, in double. */
static double pointSegmentDistance2(const point2dDef &p, const point2dDef &a, const point2dDef &b) {
  const double ex = (double)b.x - a.x, ey = (double)b.y - a.y, px = (double)p.x - a.x, py = (double)p.y - a.y;
  const double length2 = ex * ex + ey * ey;
  double t = length2 > 0.0 ? (px * ex + py * ey) / length2 : 0.0;
  t = std::min(1.0, std::max(0.0, t));
  const double ox = px - t * ex, oy = py - t * ey;
  return ox * ox + oy * oy;
}

/* The float next below v (nextafterf(v, -INFINITY)) and next above it,
   without a library call: for a number neither 0 nor an infinity, the
   next of its bits away from 0 below it, towards 0 above it. */
static inline float stepDown(float v) {
  uint32_t bits;
  memcpy(&bits, &v, sizeof bits);
  if ((bits & 0x7fffffffu) - 1u < 0x7f7fffffu)
    bits -= (uint32_t)(((int32_t)bits >> 31) | 1);
  else if (v == 0.0f)
    bits = 0x80000001u; /* -FLT_TRUE_MIN */
  else if (v == INFINITY)
    bits--;
  memcpy(&v, &bits, sizeof v);
  return v;
}

static inline float stepUp(float v) { return -stepDown(-v); }

/* Segments from to `to` - 1 of one curve all running strictly rightwards
   or all strictly leftwards: their boxes in order of x have both their
   least and their greatest x in order. */
typedef struct {
  int from, to;
  int leftward;
  boxDef box; /* of its segments' grown boxes */
} chainDef;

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
   their number (outlines many times over one line).

   Two segments are looked at when their boxes, grown by half the distance
   and rounded outwards, touch: the answer is whether one such pair comes
   within the distance or there are more such pairs than the budget, in
   whatever order they are met. Neighbours always touch and are met in one
   pass along each curve. Others are met by chains of segments running one
   way in x: two of one chain in a walk along it, which for most segments
   stops at once, past their neighbour; those of two chains whose boxes
   touch in one pass over both in order of x. An outline of long chains so
   costs a few steps per segment, where a grid of cells over it holds
   dozens in each; outlines turning back at nearly every point (chains on
   average shorter than RUN_SEGMENTS) are met in a grid of the segments'
   boxes. `apart` is a number, not below 0. */
int mayTouchItself(boolRunDef *run, const shape2dDef *s, double apart) {
  /* curve i's points are points[starts[i]] .. points[starts[i + 1] - 1],
     the last a repeat of the first, so that segment g runs from point g
     to point g + 1 wherever g + 1 is not a curve's first point */
  scratchVector<point2dDef> points(run);
  scratchVector<int> starts(run);
  points.reserve((size_t)shape2dNbPoints(s) + (size_t)s->nbCurves);
  starts.reserve((size_t)s->nbCurves + 1);
  for (int i = 0; i < s->nbCurves; i++) {
    const curve2dDef *c = s->curves[i];
    int on = 0;
    for (int k = 0; k < c->nbPoints; k++) on += c->points[k].onCurve == 1;
    if (!c->closed || on < 3) return 1;
    /* a curve of on-curve items only flattens to its items */
    polygon2dDef *p = on == c->nbPoints ? NULL : curve2dToPolygon2d(c, CROSS_STEPS);
    if (on < c->nbPoints && !p) return 1;
    const int count = p ? p->nbPoints : c->nbPoints, start = (int)points.size();
    starts.push_back(start);
    points.resize(points.size() + (size_t)count + 1);
    point2dDef *to = points.data() + start;
    /* a coordinate off the plane leaves the sum of each less itself not 0 */
    float offPlane = 0.0f;
    for (int k = 0; k < count; k++) {
      const point2dDef q = p ? p->points[k] : point2dDef{c->points[k].x, c->points[k].y};
      offPlane += (q.x - q.x) + (q.y - q.y);
      to[k] = q;
    }
    freePolygon2d(p);
    if (count < 3 || offPlane != 0.0f) return 1;
    to[count] = to[0];
  }
  const int total = (int)points.size(), n = total - s->nbCurves;
  starts.push_back(total);
  if (n == 0) return 1;
  const point2dDef *p = points.data();
  /* 1 at each repeat of a curve's first point */
  scratchVector<unsigned char> repeat((size_t)total, 0, run);
  for (size_t i = 1; i < starts.size(); i++) repeat[(size_t)starts[i] - 1] = 1;
  const double grow = apart * 0.5, apart2 = apart * apart;
  auto below = [&](float v) { return stepDown((float)(v - grow)); };
  auto above = [&](float v) { return stepUp((float)(v + grow)); };
  /* the least and greatest x of each point's grown box */
  scratchVector<float> lowX((size_t)total, run), highX((size_t)total, run);
  for (int g = 0; g < total; g++) {
    lowX[(size_t)g] = below(p[g].x);
    highX[(size_t)g] = above(p[g].x);
  }
  auto boxOf = [&](int g) {
    return boxDef{std::min(lowX[(size_t)g], lowX[(size_t)g + 1]), below(std::min(p[g].y, p[g + 1].y)),
                  std::max(highX[(size_t)g], highX[(size_t)g + 1]), above(std::max(p[g].y, p[g + 1].y))};
  };
  /* In one pass along each curve, its chains, and its neighbours: each is
     one look, and whether the far end of either comes within `apart` of
     the other is asked only when one is no longer than it (with room for
     the rounding of the test) or they turn by more than a right angle:
     else the far end of each lies nearest the shared point, a whole length
     from it. */
  const double longEnough = apart2 * (1.0 + 1e-6);
  auto folds = [&](int a, int b, int c, double ex, double ey, double fx, double fy) {
    if (!(ex * fx + ey * fy < 0.0 || ex * ex + ey * ey < longEnough || fx * fx + fy * fy < longEnough)) return false;
    return pointSegmentDistance2(p[a], p[b], p[c]) < apart2 || pointSegmentDistance2(p[c], p[a], p[b]) < apart2;
  };
  scratchVector<chainDef> chains(run);
  chains.reserve((size_t)n / RUN_SEGMENTS + 1);
  bool turning = false; /* the chains too short to be worth it */
  for (int i = 0; i < s->nbCurves; i++) {
    const int start = starts[(size_t)i], end = starts[(size_t)i + 1] - 1;
    const double firstX = (double)p[start + 1].x - p[start].x, firstY = (double)p[start + 1].y - p[start].y;
    double ex = firstX, ey = firstY;
    for (int g = start, previous = 0; g < end; g++) {
      const double fx = g == start ? firstX : (double)p[g + 1].x - p[g].x;
      const double fy = g == start ? firstY : (double)p[g + 1].y - p[g].y;
      if (g > start && folds(g - 1, g, g + 1, ex, ey, fx, fy)) return 1;
      ex = fx;
      ey = fy;
      /* the sign of the difference of two floats is that of their order */
      const int way = fx > 0.0 ? 1 : fx < 0.0 ? -1 : 0;
      if (turning) continue;
      if (g == start || way == 0 || way != previous) {
        if ((int64_t)(chains.size() + 1) * RUN_SEGMENTS > n) {
          turning = true;
          continue;
        }
        chains.push_back({g, g, way < 0, {}});
      }
      chains.back().to = g + 1;
      previous = way;
    }
    if (folds(end - 1, start, start + 1, ex, ey, firstX, firstY)) return 1;
  }
  int64_t looks = n;
  const int64_t budget = binBudget(n);
  auto orient = [](const point2dDef &a, const point2dDef &b, const point2dDef &c) {
    return ((double)b.x - a.x) * ((double)c.y - a.y) - ((double)b.y - a.y) * ((double)c.x - a.x);
  };
  /* segments g before h, whose boxes touch: whether they come within
     `apart` (neighbours were met before), or the looks went over the
     budget; every search below meets a pair in the order of its segments */
  auto wrapNeighbours = [&](int g, int h) {
    const int i = (int)(std::upper_bound(starts.begin(), starts.end(), g) - starts.begin()) - 1;
    return starts[(size_t)i] == g && starts[(size_t)i + 1] == h + 2;
  };
  auto meets = [&](int g, int h) __attribute__((noinline)) {
    if (h == g + 1) return false;
    if (repeat[(size_t)h + 1] && wrapNeighbours(g, h)) return false;
    if (++looks > budget) return true;
    const point2dDef &ua = p[g], &ub = p[g + 1], &va = p[h], &vb = p[h + 1];
    const double o1 = orient(ua, ub, va), o2 = orient(ua, ub, vb);
    const double o3 = orient(va, vb, ua), o4 = orient(va, vb, ub);
    if (((o1 > 0.0 && o2 < 0.0) || (o1 < 0.0 && o2 > 0.0)) && ((o3 > 0.0 && o4 < 0.0) || (o3 < 0.0 && o4 > 0.0)))
      return true;
    return std::min({pointSegmentDistance2(ua, va, vb), pointSegmentDistance2(ub, va, vb),
                     pointSegmentDistance2(va, ua, ub), pointSegmentDistance2(vb, ua, ub)}) < apart2;
  };
  if (turning) {
    scratchVector<int> segments(run);
    segments.reserve((size_t)n);
    for (int i = 0; i < s->nbCurves; i++)
      for (int g = starts[(size_t)i]; g + 1 < starts[(size_t)i + 1]; g++) segments.push_back(g);
    scratchVector<boxDef> boxes(run);
    boxes.reserve((size_t)n);
    for (const int g : segments) boxes.push_back(boxOf(g));
    scratchVector<int> stamp((size_t)n, -1, run);
    boxGridDef grid;
    buildGrid(run, &grid, boxes.data(), n);
    int near = 0;
    for (int k = 0; k < n && !near; k++)
      forEachNear(&grid, &boxes[(size_t)k], stamp.data(), k, [&](int j) {
        if (near || j <= k || boxesApart(&boxes[(size_t)k], &boxes[(size_t)j])) return;
        near = meets(segments[(size_t)k], segments[(size_t)j]);
      });
    freeBins(run, &grid.bins);
    return near;
  }
  /* two segments of one chain, past neighbours: the later ones whose
     boxes reach across its far end in x, and in y */
  auto apartInY = [&](int g, int h) {
    return below(std::min(p[g].y, p[g + 1].y)) > above(std::max(p[h].y, p[h + 1].y)) ||
           below(std::min(p[h].y, p[h + 1].y)) > above(std::max(p[g].y, p[g + 1].y));
  };
  for (chainDef &c : chains) {
    for (int g = c.from; g + 2 < c.to; g++) {
      if (!c.leftward) {
        const float reach = highX[(size_t)g + 1];
        for (int h = g + 2; h < c.to && lowX[(size_t)h] <= reach; h++)
          if (!apartInY(g, h) && meets(g, h)) return 1;
      } else {
        const float reach = lowX[(size_t)g + 1];
        for (int h = g + 2; h < c.to && highX[(size_t)h] >= reach; h++)
          if (!apartInY(g, h) && meets(g, h)) return 1;
      }
    }
    float minY = p[c.from].y, maxY = minY;
    for (int g = c.from + 1; g <= c.to; g++) {
      minY = std::min(minY, p[g].y);
      maxY = std::max(maxY, p[g].y);
    }
    c.box = {std::min(lowX[(size_t)c.from], lowX[(size_t)c.to]), below(minY),
             std::max(highX[(size_t)c.from], highX[(size_t)c.to]), above(maxY)};
  }
  const int nbChains = (int)chains.size();
  /* the k-th segment of chain c from the left */
  auto fromLeft = [&](const chainDef &c, int k) { return c.leftward ? c.to - 1 - k : c.from + k; };
  /* two chains, in one pass over both from the left, over c's segments
     across d's box from its first reaching it (found by halves, as the
     greatest x grows along the chain) */
  auto firstReaching = [&](const chainDef &c, float x) {
    int k = 0;
    for (int step = c.to - c.from; step > 0; step /= 2)
      while (k + step <= c.to - c.from && boxOf(fromLeft(c, k + step - 1)).maxX < x) k += step;
    return k;
  };
  auto meetChains = [&](const chainDef &c, const chainDef &d) {
    const int length = c.to - c.from, other = d.to - d.from;
    int k = firstReaching(c, d.box.minX);
    /* d's first segment not wholly left of the current one of c */
    int from = k < length ? firstReaching(d, boxOf(fromLeft(c, k)).minX) : other;
    for (; k < length; k++) {
      const int a = fromLeft(c, k);
      const boxDef boxA = boxOf(a);
      if (boxA.minX > d.box.maxX) break;
      if (boxesApart(&boxA, &d.box)) continue;
      while (from < other && boxOf(fromLeft(d, from)).maxX < boxA.minX) from++;
      for (int m = from; m < other; m++) {
        const int b = fromLeft(d, m);
        const boxDef boxB = boxOf(b);
        if (boxB.minX > boxA.maxX) break;
        if (!boxesApart(&boxA, &boxB) && meets(a, b)) return true;
      }
    }
    return false;
  };
  scratchVector<boxDef> chainBoxes(run);
  chainBoxes.reserve((size_t)nbChains);
  for (const chainDef &c : chains) chainBoxes.push_back(c.box);
  scratchVector<int> stamp((size_t)nbChains, -1, run);
  boxGridDef grid;
  buildGrid(run, &grid, chainBoxes.data(), nbChains);
  int near = 0;
  for (int c = 0; c < nbChains && !near; c++)
    forEachNear(&grid, &chainBoxes[(size_t)c], stamp.data(), c, [&](int d) {
      if (!near && d > c && !boxesApart(&chainBoxes[(size_t)c], &chainBoxes[(size_t)d]))
        near = meetChains(chains[(size_t)c], chains[(size_t)d]);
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
  crossPointDef *places = (crossPointDef *)gMallocArray(room, sizeof(crossPointDef));
  float *along = (float *)gMallocArray(room, sizeof(float));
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
    crossPointDef **list = (crossPointDef **)gMallocArray(kept, sizeof(crossPointDef *));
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

/* An operand being redrawn: its working copy, the precision the redraw
   works to, and what the steps find in turn: the places of its items and
   its stretches. The vectors are carved from the run's work area in the
   order the steps make them, and go back in the reverse order. */
struct redrawDef {
  boolRunDef *run;
  shape2dDef *w;
  float width;                      /* that of an operand far thinner than long, else infinity */
  float floor;                      /* the precision of the coordinates (redrawFloor) */
  bool straight;                    /* every stretch straight */
  size_t total;                     /* the items of all curves */
  scratchVector<point2dDef> points; /* every item, curve after curve */
  std::vector<int> firstOfCurve;    /* each curve's first item in points, and one past the last */
  scratchVector<int> parentOf;      /* per item: towards the first item of its place */
  scratchVector<redrawStretchDef> stretches;
  redrawDef(boolRunDef *r, shape2dDef *copy, float thin)
      : run(r), w(copy), width(thin), floor(0.0f), straight(true), total(0), points(r), parentOf(r), stretches(r) {}
};

/* Whether the redraw can say anything of an operand: places and sides
   mean nothing off the plane, nor in a curve of handles only; such an
   operand is left as it is. */
static bool redrawable(const shape2dDef *shape) {
  if (!shape || shape->nbCurves == 0) return false;
  for (int i = 0; i < shape->nbCurves; i++) {
    int on = 0;
    for (int k = 0; k < shape->curves[i]->nbPoints; k++) {
      const curve2dPtDef *p = &shape->curves[i]->points[k];
      if (!isfinite(p->x) || !isfinite(p->y)) return false;
      on |= p->onCurve == 1;
    }
    if (!on) return false;
  }
  return true;
}

/* The precision the redraw works to: a crossing reuses an item only where
   it is that item, up to the precision of the coordinates; one a little
   off is where the outline turns, as near a crossing with the other
   operand may be. Across a thin operand's width, items closer than that
   are still apart. */
static float redrawFloor(const shape2dDef *w, float width) {
  float largest = 0.0f;
  for (int i = 0; i < w->nbCurves; i++)
    largest = std::max({largest, fabsf(w->curves[i]->minX), fabsf(w->curves[i]->maxX), fabsf(w->curves[i]->minY),
                        fabsf(w->curves[i]->maxY)});
  float floor = isfinite(largest) ? REACH_ULPS * largest * FLT_EPSILON : 0.0f;
  return std::min(floor, REDRAW_OF_WIDTH * width);
}

/* Closes every curve of the copy and puts in every point where its
   curves cross or touch themselves and each other. True when handles of
   stretches lying on one line were dropped. */
static bool addSelfCrossings(redrawDef *r) {
  boolRunDef *run = r->run;
  shape2dDef *w = r->w;
  bool straightened = false;
  for (int i = 0; i < w->nbCurves; i++) {
    w->curves[i]->closed = 1;
    straightened |= straightenFlatStretches(w->curves[i]);
    curve2dUpdate(w->curves[i]);
  }
  for (int i = 0; i < w->nbCurves; i++)
    for (int k = 0; k < w->curves[i]->nbPoints; k++) r->straight &= w->curves[i]->points[k].onCurve == 1;
  for (int i = 0; i < w->nbCurves; i++) insertSelfCrossings(run, w->curves[i], isfinite(r->width) || !r->straight);
  /* each curve flattened once while it is unchanged, as between operands */
  std::vector<flatCurveDef> flats((size_t)w->nbCurves);
  for (int i = 0; i < w->nbCurves; i++)
    for (int j = i + 1; j < w->nbCurves; j++)
      if (!curvesApart(w->curves[i], w->curves[j])) {
        meetCurves(run, w->curves[i], &flats[i], w->curves[j], &flats[j]);
        curve2dUpdate(w->curves[i]);
        curve2dUpdate(w->curves[j]);
      }
  splitBesideItems(run, w, r->width, r->straight);
  return straightened;
}

/* Lists every item's point, each a place of its own so far. */
static void listItems(redrawDef *r) {
  const shape2dDef *w = r->w;
  for (int i = 0; i < w->nbCurves; i++) r->total += (size_t)w->curves[i]->nbPoints;
  r->points.reserve(r->total);
  r->firstOfCurve.assign(w->nbCurves + 1, 0);
  for (int i = 0; i < w->nbCurves; i++) {
    r->firstOfCurve[i] = (int)r->points.size();
    for (int k = 0; k < w->curves[i]->nbPoints; k++)
      r->points.push_back({w->curves[i]->points[k].x, w->curves[i]->points[k].y});
  }
  r->firstOfCurve[w->nbCurves] = (int)r->points.size();
  r->parentOf.resize(r->points.size());
  for (size_t i = 0; i < r->points.size(); i++) r->parentOf[i] = (int)i;
}

/* Items at the very same place are one, and only one of them (left in
   `on` and `index`) looks for the others within reach: outlines crossing
   many times at one point put thousands there. */
static void joinSamePlaces(redrawDef *r, scratchVector<point2dDef> &on, scratchVector<int> &index) {
  boolRunDef *run = r->run;
  int *parent = r->parentOf.data();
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

/* The places: on-curve items at one place up to the reach in force are one. */
static void joinNearItems(redrawDef *r) {
  boolRunDef *run = r->run;
  const shape2dDef *w = r->w;
  const scratchVector<point2dDef> &points = r->points;
  int *parent = r->parentOf.data();
  scratchVector<point2dDef> on(run);
  scratchVector<int> index(run);
  on.reserve(r->total);
  index.reserve(r->total);
  for (int i = 0; i < w->nbCurves; i++)
    for (int k = 0; k < w->curves[i]->nbPoints; k++) {
      const int at = r->firstOfCurve[i] + k;
      if (w->curves[i]->points[k].onCurve == 1 && isfinite(points[at].x) && isfinite(points[at].y)) {
        on.push_back(points[at]);
        index.push_back(at);
      }
    }
  /* (when anything is within reach) */
  if (run->reach.same2 > 0.0f && !on.empty()) joinSamePlaces(r, on, index);
  pointGridDef grid;
  buildPointGrid(run, &grid, on.data(), (int)on.size());
  pointGridPairs(run, &grid, [&](int u, int v) { parent[findRoot(parent, index[u])] = findRoot(parent, index[v]); });
  freePointGrid(run, &grid);
}

/* The stretches between the places; those of no length go. */
static void listStretches(redrawDef *r) {
  const shape2dDef *w = r->w;
  int *parent = r->parentOf.data();
  r->stretches.reserve(r->total);
  for (int i = 0; i < w->nbCurves; i++) {
    const curve2dDef *c = w->curves[i];
    const int n = c->nbPoints, first = r->firstOfCurve[i];
    for (int k = 0; k < n; k++) {
      if (c->points[k].onCurve != 1) continue;
      int length = 1;
      while (length < n && c->points[wrapOnce(k + length, n)].onCurve != 1) length++;
      redrawStretchDef s = {
          c, k, length, findRoot(parent, first + k), findRoot(parent, first + wrapOnce(k + length, n)), 1, 0, 0};
      if (s.from == s.to) {
        int moves = 0;
        for (int h = 1; h < length && !moves; h++) {
          point2dDef a = r->points[first + k], b = r->points[first + wrapOnce(k + h, n)];
          moves = !(distance2(&a, &b) < r->run->reach.same2);
        }
        if (!moves) continue;
      }
      r->stretches.push_back(s);
    }
  }
}

/* Whether the operand crosses or touches itself: a place met by more than
   two stretch ends, or one stretch run twice between the same places (an
   outline running out along a line and back covers nothing there). */
static bool meetsItself(redrawDef *r) {
  const scratchVector<redrawStretchDef> &stretches = r->stretches;
  scratchVector<int> degree(r->points.size(), 0, r->run);
  for (auto &s : stretches) {
    degree[s.from]++;
    degree[s.to]++;
  }
  int meets = 0;
  for (int d : degree) meets |= d > 2;
  if (meets) return true;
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
  return meets;
}

/* A stretch run twice, the same way or back, bounds nothing: copies
   cancel in pairs (straight ones by their places, others by their
   handles too). */
static void cancelCopies(redrawDef *r) {
  scratchVector<redrawStretchDef> &stretches = r->stretches;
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

/* A segment of a kept stretch, flattened. */
typedef struct {
  point2dDef a, b;
  int stretch;
} keptSegmentDef;

/* The kept stretches flattened into segments, and the middle segment of
   each (-1 for a stretch not kept): the first of no length before the
   middle one passed over. */
static void flattenKept(const redrawDef *r, std::vector<keptSegmentDef> &segments, std::vector<int> &middle) {
  const scratchVector<redrawStretchDef> &stretches = r->stretches;
  std::vector<point2dDef> flat;
  middle.assign(stretches.size(), -1);
  for (size_t i = 0; i < stretches.size(); i++) {
    if (!stretches[i].kept) continue;
    flattenStretch(&stretches[i], flat);
    /* the stretches meeting at a place end at one point: items a hair
       apart there would let a ray pass between them and count both */
    flat.front() = r->points[stretches[i].from];
    flat.back() = r->points[stretches[i].to];
    int base = (int)segments.size(), count = (int)flat.size() - 1;
    for (int k = 0; k < count; k++) segments.push_back({flat[k], flat[k + 1], (int)i});
    middle[i] = base + count / 2;
    while (middle[i] > base && segments[middle[i]].a.x == segments[middle[i]].b.x &&
           segments[middle[i]].a.y == segments[middle[i]].b.y)
      middle[i]--;
  }
}

/* The kept segments seen in one frame (turned a quarter clockwise, or
   not), their boxes grown by what a middle's test may take (growReached),
   and a tree of those boxes when it pays. */
typedef struct {
  std::vector<point2dDef> fa, fb;
  std::vector<boxDef> reached;
  bool direct; /* few middles and segments meet each other without the tree */
  boxTreeDef tree;
} redrawFrameDef;

/* A segment this near a middle runs through it: a crossing rounded to the
   nearest float lies a few units in the last place off its line; the two
   sides of a thin spike, meeting at a shallow angle, lie farther apart
   than this and each bounds the spike. */
static float throughOf(const redrawDef *r) { return r->floor * THROUGH_OF_REACH; }

/* The segments in the frame, their boxes, and those that are not level
   as the edges a ray may cross. */
static void turnSegments(const std::vector<keptSegmentDef> &segments, int turn, redrawFrameDef *f,
                         std::vector<edgeDef> &edges) {
  auto frame = [turn](point2dDef p) { return turn ? point2dDef{p.y, -p.x} : p; };
  const int nbSegments = (int)segments.size();
  f->fa.resize(nbSegments);
  f->fb.resize(nbSegments);
  f->reached.resize(nbSegments);
  edges.reserve((size_t)nbSegments);
  for (int g = 0; g < nbSegments; g++) {
    f->fa[g] = frame(segments[g].a);
    f->fb[g] = frame(segments[g].b);
    f->reached[g] = segmentBox(&f->fa[g], &f->fb[g]);
    if (!(f->fa[g].y == f->fb[g].y)) edges.push_back({f->fa[g], f->fb[g]}); /* a level one never counts */
  }
}

/* A segment is looked at where the middle lies within its box grown by
   the most its line may pass beside a point it runs through: within
   `through`, or across a thin operand within a few units in the last
   place of the coordinates across it (see lookAtSegment), of spans at
   most those of all segments; taken twice over, with the rounding of the
   test's float products on top (a few units in the last place of the
   segment's extent along each axis, across it as along it), so that each
   middle meets every segment the test would take and few more, however
   many long segments of a thin operand lie side by side. */
static void growReached(const redrawDef *r, redrawFrameDef *f) {
  const int nbSegments = (int)f->fa.size();
  const float through = throughOf(r);
  float spanX = 0.0f, spanY = 0.0f;
  if (isfinite(r->width))
    for (int g = 0; g < nbSegments; g++) {
      spanX = std::max({spanX, fabsf(f->fa[g].x), fabsf(f->fb[g].x)});
      spanY = std::max({spanY, fabsf(f->fa[g].y), fabsf(f->fb[g].y)});
    }
  for (int g = 0; g < nbSegments; g++) {
    const point2dDef &p = f->fa[g], &q = f->fb[g];
    const float dx = fabsf(q.x - p.x), dy = fabsf(q.y - p.y), length = sqrtf(dx * dx + dy * dy);
    if (!(length > 0.0f)) continue; /* met only as a middle's own, which holds its middle */
    float beside = through;
    if (isfinite(r->width)) beside = std::min(beside, THROUGH_ULPS * FLT_EPSILON * (spanX * dy + spanY * dx) / length);
    const float growX = 2.0f * beside + 32.0f * FLT_EPSILON * dx, growY = 2.0f * beside + 32.0f * FLT_EPSILON * dy;
    boxDef &box = f->reached[g];
    box = {box.minX - growX, box.minY - growY, box.maxX + growX, box.maxY + growY};
  }
}

/* The middle of one kept stretch as its side test sees it: the middle
   point, its segment's ends a and b in the frame, the crossings of the
   ray from it counted so far, and the segments of other stretches found
   running along its segment. */
typedef struct {
  int segment;
  point2dDef mid, a, b;
  int count;
  std::vector<int> *over;
} middleTestDef;

/* Looks at segment g for the middle's test: the middle's own segment, and
   one running along it, are taken off the count (the latter listed in
   `over`). */
static inline void lookAtSegment(const redrawDef *r, const redrawFrameDef *f, middleTestDef *m, int g) {
  const point2dDef &p = f->fa[g], &q = f->fb[g], &mid = m->mid, &a = m->a, &b = m->b;
  float dx = q.x - p.x, dy = q.y - p.y, length = sqrtf(dx * dx + dy * dy);
  float off = (mid.x - p.x) * dy - (mid.y - p.y) * dx, at = (mid.x - p.x) * dx + (mid.y - p.y) * dy;
  /* across a thin operand, the rounding of a crossing is a few units
     in the last place of the coordinates across the segment: of its
     heights, for one nearly level, rather than of its lengths */
  float most = throughOf(r) * length;
  if (isfinite(r->width)) {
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
  int along = g != m->segment && length > 0.0f && fabsf(off) <= most && at >= 0.0f && at <= length * length;
  if (along && !isfinite(r->width) && r->straight) {
    const float offA = (a.x - p.x) * dy - (a.y - p.y) * dx, offB = (b.x - p.x) * dy - (b.y - p.y) * dx;
    const float ends = fabsf(off) + most * ENDS_BEYOND_MIDDLE;
    along = fabsf(offA) <= ends && fabsf(offB) <= ends;
  }
  if (g == m->segment || along) {
    if (along) m->over->push_back(g); /* another stretch of the operand over this one */
    m->count -= pointInPolygon2dEdge(&mid, &p, &q);
  }
}

/* How many passes of other stretches run along the middle's segment: a
   flattened stretch may end one segment at the middle and start the next
   there, and the two are one pass when both run along it, and none (a
   curve turning or crossing there) otherwise. */
static int passesAlong(const redrawFrameDef *f, const std::vector<keptSegmentDef> &segments, const middleTestDef *m) {
  std::vector<int> &over = *m->over;
  std::sort(over.begin(), over.end());
  auto runsAlong = [&](int g) {
    const double ex = (double)f->fb[g].x - f->fa[g].x, ey = (double)f->fb[g].y - f->fa[g].y;
    const double mx = (double)m->b.x - m->a.x, my = (double)m->b.y - m->a.y, sine = ex * my - ey * mx;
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
  return alongside;
}

/* Settles one kept stretch by its middle's test: the region lies right of
   the middle (to +x) when the count is odd, that is on the stretch's left
   when it runs down; with the other stretches over it the region lies on
   both sides or on neither when they are an odd number, and the stretch
   bounds nothing. */
static void judgeMiddle(const redrawDef *r, const redrawFrameDef *f, const std::vector<keptSegmentDef> &segments,
                        middleTestDef *m, redrawStretchDef *s) {
  const boxDef near = {m->mid.x, m->mid.y, m->mid.x, m->mid.y};
  m->over->clear();
  auto look = [&](int g) { lookAtSegment(r, f, m, g); };
  if (!f->direct)
    forEachInTree(&f->tree, &near, look);
  else
    for (int g = 0; g < (int)f->fa.size(); g++) {
      const boxDef &x = f->reached[g];
      const bool finite = isfinite(x.minX) && isfinite(x.minY) && isfinite(x.maxX) && isfinite(x.maxY);
      if (!finite || !boxesApart(&x, &near)) look(g); /* as the tree meets them */
    }
  int regionRight = m->count & 1, runsUp = m->b.y > m->a.y;
  if (passesAlong(f, segments, m) & 1)
    s->kept = 0;
  else
    s->reversed = regionRight == runsUp;
}

/* Sides in one frame for the kept stretches whose middle segment the ray
   to +x runs across: one nearer horizontal than upright is tested in the
   frame turned a quarter clockwise (turn 1). */
static void orientInFrame(redrawDef *r, const std::vector<keptSegmentDef> &segments, const std::vector<int> &middle,
                          int turn) {
  std::vector<int> asked;
  for (size_t i = 0; i < r->stretches.size(); i++) {
    if (middle[i] < 0) continue;
    const keptSegmentDef &m = segments[middle[i]];
    if (turn == (fabsf(m.b.y - m.a.y) < fabsf(m.b.x - m.a.x))) asked.push_back((int)i);
  }
  if (asked.empty()) return;
  redrawFrameDef f;
  std::vector<edgeDef> edges;
  turnSegments(segments, turn, &f, edges);
  const int nq = (int)asked.size(), nbSegments = (int)segments.size();
  std::vector<insideQueryDef> mids((size_t)nq);
  for (int k = 0; k < nq; k++) {
    const point2dDef a = f.fa[middle[asked[k]]], b = f.fb[middle[asked[k]]];
    mids[k] = {{(a.x + b.x) / 2, (a.y + b.y) / 2}, k};
  }
  std::vector<int> counts((size_t)nq, 0);
  const insideIndexDef crossed = {(int)edges.size(), edges.data()};
  countSwept(r->run, &crossed, mids.data(), nq, counts.data());
  growReached(r, &f);
  f.direct = nq <= DIRECT_MIDDLES || (int64_t)nq * nbSegments <= DIRECT_LOOKS;
  if (!f.direct) buildBoxTree(&f.tree, f.reached.data(), nbSegments);
  std::vector<int> over; /* the segments of other stretches running through a middle */
  for (int k = 0; k < nq; k++) {
    const int i = asked[k], g = middle[i];
    middleTestDef m = {g, mids[k].p, f.fa[g], f.fb[g], counts[k], &over};
    judgeMiddle(r, &f, segments, &m, &r->stretches[i]);
  }
}

/* The side of each kept stretch its region lies on: the crossings of a
   ray from the middle of its middle segment with every other segment.
   The ray to +x counts the segments it crosses (pointInPolygon2dEdge), all
   counted at once in a sweep (countSwept), less the middle's own segment
   and those running along it: only the segments whose boxes touch a small
   box about the middle (in a tree of their boxes) are looked at one by
   one, so that outlines with many segments on one line, or crossing one
   line many times, do not make every middle meet every segment. */
static void orientStretches(redrawDef *r) {
  std::vector<keptSegmentDef> segments;
  std::vector<int> middle;
  flattenKept(r, segments, middle);
  for (int turn = 0; turn < 2; turn++) orientInFrame(r, segments, middle, turn);
}

/* The ends of the kept stretches at each place, in order of angle. */
static std::vector<std::vector<redrawEndDef>> endsAtPlaces(const redrawDef *r) {
  std::vector<std::vector<redrawEndDef>> ends(r->points.size());
  for (size_t i = 0; i < r->stretches.size(); i++) {
    const redrawStretchDef &s = r->stretches[i];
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
  return ends;
}

/* The items of one outline, from kept stretch `at` on into the next
   stretch clockwise at each place, each stretch marked used; `fixed`
   marks the items where other stretches meet it. */
static void followOutline(redrawDef *r, const std::vector<std::vector<redrawEndDef>> &ends, int at,
                          std::vector<curve2dPtDef> &outline, std::vector<unsigned char> &fixed) {
  scratchVector<redrawStretchDef> &stretches = r->stretches;
  outline.clear();
  fixed.clear();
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
}

/* The outlines: from each kept stretch not yet used, on into the next
   stretch clockwise at each place. */
static shape2dDef *joinOutlines(redrawDef *r, const std::vector<std::vector<redrawEndDef>> &ends) {
  std::vector<curve2dPtDef> outline;
  std::vector<unsigned char> fixed; /* per item of the outline: where other stretches meet it */
  shape2dDef *redrawn = newShape2d();
  for (size_t i = 0; i < r->stretches.size(); i++) {
    if (!r->stretches[i].kept || r->stretches[i].used) continue;
    followOutline(r, ends, (int)i, outline, fixed);
    dropStraightThrough(outline, fixed, r->floor);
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
  return redrawn;
}

/* When the operand crosses or touches itself, a new shape, the caller's:
   the outlines of the operand's region; when it does not, NULL, or the
   operand with the handles of stretches lying on one line dropped (which
   may have been all that brought it near itself). `width` is that
   of an operand far thinner than long (thinWidth), infinity for any
   other. */
shape2dDef *redrawSelfCrossing(boolRunDef *run, const shape2dDef *shape, float width) {
  if (!redrawable(shape)) return NULL;
  redrawDef r(run, shape2dDup(shape), width);
  r.floor = redrawFloor(r.w, width);
  reachScope tight(run, std::min(run->reach.same2, r.floor * r.floor));
  const bool straightened = addSelfCrossings(&r);
  listItems(&r);
  joinNearItems(&r);
  listStretches(&r);
  if (!meetsItself(&r)) {
    if (straightened) return r.w;
    freeShape2d(r.w);
    return NULL;
  }
  cancelCopies(&r);
  orientStretches(&r);
  shape2dDef *redrawn = joinOutlines(&r, endsAtPlaces(&r));
  freeShape2d(r.w);
  return redrawn;
}

}  // namespace shapebool
