/* The boolean operations on shapes: working copies prepared, results collected. */
#include <string.h>

#include <algorithm>

#include "shapebool.h"

namespace shapebool {

static void initOperand(boolRunDef *run, boolShapeDef *s, shape2dDef *copy, int id) {
  s->shape = copy;
  s->id = id;
  s->nbCurves = copy->nbCurves;
  s->curves = (boolCurveDef *)gMallocArray(s->nbCurves, sizeof(boolCurveDef));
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
    const curve2dPtDef *items = c->curve->points;
    boolNodeDef *nodes = c->nodes;
    const int n = c->nbNodes;
    int straight = 1;
    for (int k = 0; k < n; k++) {
      boolNodeDef *node = &nodes[k];
      node->curve = c;
      node->pointIndex = k;
      node->side = node->shared = node->visited = 0;
      node->group = -1;
      node->endIn = node->endOut = NULL;
      straight &= items[k].onCurve == 1;
    }
    c->straight = (unsigned char)straight;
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

/* Whether item i of n starts a run of more than two handles. */
static bool longRunAt(const curve2dPtDef *p, int i, int n) {
  return p[i].onCurve == 1 && i + 3 < n && p[i + 1].onCurve != 1 && p[i + 2].onCurve != 1 && p[i + 3].onCurve != 1;
}

/* Lays a closed curve's items out as its drawing runs them: from an
   on-curve item, every stretch ending at an on-curve item. A run of more
   than two handles is drawn as a cubic ending at its third handle, then
   straight on to the next on-curve item, the handles after the third
   passed over: the third becomes an on-curve item and the rest go. The
   crossing search meets the curve as drawn, while the split of a stretch
   and the redraw's stretches run from on-curve item to on-curve item; so
   they agree. True when the items changed; *straight made false unless
   every item was on-curve. */
static bool itemsAsDrawn(curve2dDef *curve, bool *straight) {
  const int n = curve->nbPoints;
  curve2dPtDef *p = curve->points;
  int first = 0;
  while (first < n && p[first].onCurve != 1) first++;
  if (!curve->closed || first == n) {
    for (int k = first; k < n && *straight; k++) *straight = p[k].onCurve == 1;
    *straight = *straight && first == 0;
    return false;
  }
  std::rotate(p, p + first, p + n);
  /* the items up to the first long run stay where they are: it starts
     no earlier than the item before the first handle */
  int i = 0;
  while (i < n && p[i].onCurve == 1) i++;
  *straight = *straight && first == 0 && i == n;
  i = std::max(0, i - 1);
  while (i < n && !longRunAt(p, i, n)) i++;
  int out = i;
  while (i < n) {
    const bool longRun = longRunAt(p, i, n);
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

/* Lays every run of more than two handles of a working copy out as drawn
   (itemsAsDrawn); each curve so laid anew is turned by how it ran before.
   True when every item is on-curve (and nothing was laid anew). */
static bool layOutAsDrawn(shape2dDef *w) {
  std::vector<int> laidAnew;
  bool straight = true;
  for (int i = 0; i < w->nbCurves; i++)
    if (itemsAsDrawn(w->curves[i], &straight)) laidAnew.push_back(i);
  for (const int i : laidAnew) shape2dTurnCurve(w, i);
  return straight;
}

/* Keeps one item of every run of more than REPEAT_RUN consecutive on-curve
   items at one place in a working copy's curves: the segments between
   them have no length and bound nothing, but every one of them lies in
   the one cell of the crossing search and of the redraw, where they met
   each other pairwise (a corner repeated 20,000 times cost twenty times
   what as many distinct points cost). Shorter runs are left as they are,
   and with them the results of outlines drawn with a few. */
#define REPEAT_RUN 8
static void dropRepeats(shape2dDef *w) {
  for (int i = 0; i < w->nbCurves; i++) {
    curve2dDef *c = w->curves[i];
    curve2dPtDef *p = c->points;
    int out = 0;
    for (int k = 0; k < c->nbPoints;) {
      int end = k + 1;
      while (end < c->nbPoints && p[k].onCurve == 1 && p[end].onCurve == 1 && p[end].x == p[k].x && p[end].y == p[k].y)
        end++;
      const int keep = end - k > REPEAT_RUN ? 1 : end - k;
      for (int j = 0; j < keep; j++) p[out++] = p[k + j];
      k = end;
    }
    c->nbPoints = out;
  }
}

/* Makes a working copy the outlines of its own region, so that the
   tracing meets outlines that neither cross nor overlap each other. One
   shown not to come near itself (the common case of one plain outline)
   needs no redraw, and only its neighbouring points can lie nearer than
   twice the reach (see reachBeforeCrossings): true for such a one. */
static int makeOwnOutlines(boolRunDef *run, shape2dDef **w, double reachNow) {
  float largest = 0.0f;
  for (int i = 0; i < (*w)->nbCurves; i++)
    largest = std::max({largest, fabsf((*w)->curves[i]->minX), fabsf((*w)->curves[i]->maxX),
                        fabsf((*w)->curves[i]->minY), fabsf((*w)->curves[i]->maxY)});
  if (!mayTouchItself(run, *w, SELF_APART * std::max(reachNow, (double)REACH_ULPS * FLT_EPSILON * largest))) return 1;
  if (shape2dDef *redrawn = redrawSelfCrossing(run, *w, thinWidth(*w))) {
    freeShape2d(*w);
    *w = redrawn;
  }
  return 0;
}

/* The reach the crossings are found with. Any two places of either
   outline stay apart: the reach stays below half the gap between the
   nearest two. Outlines of straight stretches only cross where the
   rounding of their coordinates puts the crossings, so the reach goes
   down to that precision, and a crossing a few hundredths from a corner
   of the other is not taken for it. Crossings on stretches with handles
   are found on flattened copies, off the true curve by far more: a reach
   that fine would keep apart what is one point and split such stretches
   ever finer. */
static float reachBeforeCrossings(boolRunDef *run, const shape2dDef *w1, const shape2dDef *w2, const int plain[2],
                                  const bool straightAsLaid[2]) {
  float largest = 0.0f;
  int straight = 1;
  for (const shape2dDef *w : {w1, w2})
    for (int i = 0; i < w->nbCurves; i++) {
      const curve2dDef *c = w->curves[i];
      largest = std::max({largest, fabsf(c->minX), fabsf(c->maxX), fabsf(c->minY), fabsf(c->maxY)});
      /* a copy left as laid out is known; a redrawn one is looked at */
      if (plain[w == w2] && straightAsLaid[w == w2]) continue;
      for (int k = 0; k < c->nbPoints; k++) straight &= c->points[k].onCurve == 1;
    }
  for (int s = 0; s < 2; s++) straight &= !plain[s] || straightAsLaid[s];
  const float floor = isfinite(largest) ? REACH_ULPS * largest * FLT_EPSILON : 0.0f;
  const double within = 4.0 * run->reach.same2;
  const double gap2 = std::min(plain[0] ? neighbourGap2(w1, within) : closestPlaces(run, w1),
                               plain[1] ? neighbourGap2(w2, within) : closestPlaces(run, w2));
  float same2 = std::min(run->reach.same2, std::max((float)(gap2 / 4), floor * floor / 16));
  if (straight) same2 = std::min(same2, floor * floor);
  return same2;
}

/* Multiplies every item of a shape and its boxes by a power of two: exact,
   but for coordinates falling below the smallest normal float (2^-126),
   which round to a multiple of 2^-149. */
static void scaleItems(shape2dDef *s, float scale) {
  if (!s || scale == 1.0f) return;
  for (int i = 0; i < s->nbCurves; i++) {
    curve2dDef *c = s->curves[i];
    for (int k = 0; k < c->nbPoints; k++) {
      c->points[k].x *= scale;
      c->points[k].y *= scale;
    }
    c->minX *= scale;
    c->minY *= scale;
    c->maxX *= scale;
    c->maxY *= scale;
  }
  s->minX *= scale;
  s->minY *= scale;
  s->maxX *= scale;
  s->maxY *= scale;
}

/* The power of two that brings the largest coordinate of two usable
   operands, handles too, into [SMALLEST_AS_GIVEN, LARGEST_AS_GIVEN]; 1 when
   it lies there already (or every coordinate is zero). */
static float rangeScale(const shape2dDef *a, const shape2dDef *b) {
  float largest = 0.0f;
  for (const shape2dDef *s : {a, b})
    for (int i = 0; i < s->nbCurves; i++) {
      const curve2dDef *c = s->curves[i];
      for (int k = 0; k < c->nbPoints; k++) largest = std::max({largest, fabsf(c->points[k].x), fabsf(c->points[k].y)});
    }
  if (largest == 0.0f || (largest >= SMALLEST_AS_GIVEN && largest <= LARGEST_AS_GIVEN)) return 1.0f;
  const int e = ilogbf(largest); /* largest in [2^e, 2^(e+1)) */
  return largest > LARGEST_AS_GIVEN ? ldexpf(1.0f, ilogbf(LARGEST_AS_GIVEN) - (e + 1))
                                    : ldexpf(1.0f, ilogbf(SMALLEST_AS_GIVEN) - e);
}

/* The working records over the two working copies (the operation's from
   now on), their junctions, shared stretches and sides. */
static void classify(boolOpDef *op, shape2dDef *w1, shape2dDef *w2) {
  boolRunDef *run = op->run;
  initOperand(run, &op->operands[0], w1, 1);
  initOperand(run, &op->operands[1], w2, 2);
  op->first = &op->operands[0];
  op->second = &op->operands[1];
  makeJunctions(op);
  findSharedStretches(op);
  computeSides(run, op->first, op->second);
  computeSides(run, op->second, op->first);
}

/* Working copies with their crossings, junctions and sides, their items
   multiplied by `scale` (rangeScale). */
static void prepare(boolOpDef *op, boolRunDef *run, const shape2dDef *first, const shape2dDef *second, float scale) {
  memset(op, 0, sizeof *op);
  op->run = run;
  shape2dDef *w1 = shape2dDup(first), *w2 = shape2dDup(second);
  scaleItems(w1, scale);
  scaleItems(w2, scale);
  reachScope reach(run, reachFor(w1, w2));
  const bool straight[2] = {layOutAsDrawn(w1), layOutAsDrawn(w2)};
  dropRepeats(w1);
  dropRepeats(w2);
  const double reachNow = sqrt((double)run->reach.same2);
  const int plain[2] = {makeOwnOutlines(run, &w1, reachNow), makeOwnOutlines(run, &w2, reachNow)};
  putReach(run, reachBeforeCrossings(run, w1, w2, plain, straight));
  const int before = shape2dNbPoints(w1) + shape2dNbPoints(w2);
  meetShapes(run, w1, w2);
  nearPointsDef near;
  findNearPoints(run, w1, w2, shape2dNbPoints(w1) + shape2dNbPoints(w2) - before, &near);
  nearItemsDef nearItems;
  /* the working copies of usable operands, unless redrawn, and the
     crossings put into them all lie on the plane */
  putReach(run, reachWithCrossings(run, w1, w2, &near, plain[0] && plain[1], &nearItems));
  op->near = &near;
  op->nearItems = &nearItems;
  classify(op, w1, w2);
  op->near = NULL;
  op->nearItems = NULL;
}

static void release(boolOpDef *op) {
  boolRunDef *run = op->run;
  for (int i = 0; i < op->nbJunctions; i++)
    if (op->junctions[i]) {
      gFree(op->junctions[i]->ends);
      gFree(op->junctions[i]);
    }
  if (op->junctions) gFree(op->junctions);
  if (op->traced) gFree(op->traced);
  if (op->meeting) gFree(op->meeting);
  freeOperand(run, &op->operands[0]);
  freeOperand(run, &op->operands[1]);
}

/* A shape with a curve, every item of which, handles too, lies on the
   plane: coordinates off it (not numbers, or infinite) have no place among
   the crossings and sides, and the results made from them would be wrong. */
static int usable(const shape2dDef *shape) {
  if (!shape || shape->nbCurves <= 0) return 0;
  bool onPlane = true;
  for (int i = 0; i < shape->nbCurves; i++) {
    const curve2dDef *c = shape->curves[i];
    for (int k = 0; k < c->nbPoints; k++)
      onPlane &= fabsf(c->points[k].x) <= FLT_MAX && fabsf(c->points[k].y) <= FLT_MAX;
  }
  return onPlane;
}

}  // namespace shapebool

using namespace shapebool;

shape2dDef *shape2dBooleanOp(shape2dDef *first, shape2dDef *second, int code) {
  if (!usable(first) || !usable(second)) return NULL;
  const float scale = rangeScale(first, second);
  if (code == SHAPE2D_CROSSINGS) {
    boolRunDef run;
    startRun(&run);
    /* in place: the crossings go into the operands themselves */
    scaleItems(first, scale);
    scaleItems(second, scale);
    {
      reachScope reach(&run, reachFor(first, second));
      meetShapes(&run, first, second);
    }
    scaleItems(first, 1.0f / scale);
    scaleItems(second, 1.0f / scale);
    endRun(&run);
    return NULL;
  }
  if (code < SHAPE2D_UNION || code > SHAPE2D_XOR) return NULL;
  boolRunDef run;
  startRun(&run);
  boolOpDef op;
  scratchBegin(&run);
  prepare(&op, &run, first, second, scale);
  op.op = code;
  shape2dDef *result = collectAll(&op);
  scaleItems(result, 1.0f / scale);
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
  const float scale = rangeScale(first, second);
  prepare(&op, &run, first, second, scale);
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
  for (int i = 0; i < set->nbShapes; i++) scaleItems(set->shapes[i], 1.0f / scale);
  release(&op);
  scratchEnd(&run);
  endRun(&run);
  return set;
}
