/* Point editing of 2D curves: split, insert nearest, remove, straighten,
 * spline. */
#include <math.h>

#include "2dcurve.h"
#include "curveitems.h"

// Edits a curve's cyclic item array one stretch or point at a time. Each edit wraps the array in a
// temporary view, lets the helpers of curveitems.h check, splice or remove items there, and then
// copies the view's array pointer and count back into the curve. Coordinates for new items are
// worked out from the old array before the splice. Inserting near a given position flattens the
// curve, finds the closest segment, converts it to a stretch and t, and ends in the same split
// that callers can use directly.
static curveItemsDef itemsOf(const curve2dDef *curve) {
  return curveItemsView(curve->points, (int)sizeof(curve2dPtDef), curve->nbPoints, curve->closed, 0);
}

// The view is a local value with its own array pointer and count, so an edit reaches the curve
// only once both are copied back together.
static void storeItems(curve2dDef *curve, const curveItemsDef *c) {
  curve->points = (curve2dPtDef *)c->items;
  curve->nbPoints = c->count;
}

// Wraps in both directions, so callers can ask for index + 3 near the end: with 6 items, 7 reads
// item 1 and -1 reads item 5. The curve must hold an item, because the count is the divisor.
static point2dDef positionAt(const curve2dDef *curve, int index) {
  int i = index % curve->nbPoints;
  const curve2dPtDef *p = &curve->points[i < 0 ? i + curve->nbPoints : i];
  point2dDef out = {p->x, p->y};
  return out;
}

// The onCurve argument also fills the visible flag: new points appear at once, new handles start
// hidden.
static curve2dPtDef newItem(float x, float y, int onCurve, int continuity) {
  curve2dPtDef item = {x, y, (unsigned char)onCurve, (unsigned char)onCurve, (unsigned char)continuity, 0};
  return item;
}

int curve2dAddPtAtPos(curve2dDef *curve, int index, float t) {
  if (!curve || curve->nbPoints <= 0) return -1;
  curveItemsDef c = itemsOf(curve);
  int handles, check = curveSplitCheck(&c, index, &handles);
  if (check <= 0) return check;
  // Written as a negated test so that a NaN also becomes 0 instead of spreading into the
  // coordinates.
  if (!(t >= 0)) t = 0;
  if (t > 1) t = 1;
  float u = 1 - t;
  // Read before any splice changes the array. With fewer than two handles, some of these lie
  // beyond the stretch and go unused.
  point2dDef p0 = positionAt(curve, index), p1 = positionAt(curve, index + 1);
  point2dDef p2 = positionAt(curve, index + 2), p3 = positionAt(curve, index + 3);
  if (handles == 0) {
    curve2dPtDef point = newItem(p0.x + t * (p1.x - p0.x), p0.y + t * (p1.y - p0.y), 1, CURVE_CORNER);
    curveItemsSplice(&c, index + 1, 0, &point, 1);
    storeItems(curve, &c);
    return index + 1;
  }
  if (handles == 1) {
    /* de Casteljau: the handle becomes two handles around the new point */
    int h = (index + 1) % curve->nbPoints;
    // With p0 (0, 0), handle (4, 8), p2 (8, 0) and t 0.5, the handles become (2, 4) and (6, 4)
    // around the point (4, 4).
    curve2dPtDef items[3] = {newItem(u * p0.x + t * p1.x, u * p0.y + t * p1.y, 0, 0),
                             newItem(u * u * p0.x + 2 * t * u * p1.x + t * t * p2.x,
                                     u * u * p0.y + 2 * t * u * p1.y + t * t * p2.y, 1, CURVE_CONTINUOUS),
                             newItem(u * p1.x + t * p2.x, u * p1.y + t * p2.y, 0, 0)};
    curveItemsSplice(&c, h, 1, items, 3);
    storeItems(curve, &c);
    return h + 1;
  }
  // Coefficients of the cubic as a polynomial: p0 + 3t(p1 - p0) + 3t²b + t³a.
  point2dDef a = {-p0.x + 3 * p1.x - 3 * p2.x + p3.x, -p0.y + 3 * p1.y - 3 * p2.y + p3.y};
  point2dDef b = {p0.x - 2 * p1.x + p2.x, p0.y - 2 * p1.y + p2.y};
  curve2dPtDef items[5] = {
      newItem(u * p0.x + t * p1.x, u * p0.y + t * p1.y, 0, 0),
      newItem(u * u * p0.x + 2 * t * u * p1.x + t * t * p2.x, u * u * p0.y + 2 * t * u * p1.y + t * t * p2.y, 0, 0),
      newItem(p0.x + 3 * t * (p1.x - p0.x) + 3 * t * t * b.x + t * t * t * a.x,
              p0.y + 3 * t * (p1.y - p0.y) + 3 * t * t * b.y + t * t * t * a.y, 1, CURVE_SMOOTH),
      newItem(u * u * p1.x + 2 * t * u * p2.x + t * t * p3.x, u * u * p1.y + 2 * t * u * p2.y + t * t * p3.y, 0, 0),
      newItem(u * p2.x + t * p3.x, u * p2.y + t * p3.y, 0, 0)};
  curveItemsSplice(&c, index + 1, 2, items, 5);
  storeItems(curve, &c);
  // Two handles of the first half now precede the new point, hence the offset of 3.
  return index + 3;
}

static float distance2d(const point2dDef *a, const point2dDef *b) {
  float dx = a->x - b->x, dy = a->y - b->y;
  return (float)sqrt((double)(dx * dx + dy * dy));
}

int curve2dAddPt(curve2dDef *curve, float x, float y) {
  polygon2dDef *polygon = curve2dToPolygon2d(curve, 24);
  if (!polygon) return -1;
  int count = polygon->nbPoints;
  // A closed outline has one more segment, from the last point back to the first.
  int segments = curve->closed ? count : count - 1;
  const point2dDef q = {x, y};
  int best = -1;
  float bestDistance = 0;
  point2dDef nearest = {0, 0};
  for (int i = 0; i < segments; i++) {
    point2dDef n;
    float d = nearestPointOn2dSegment(&n, &q, &polygon->points[i], &polygon->points[(i + 1) % count]);
    /* the earlier segment wins ties */
    if (best < 0 || d < bestDistance) {
      best = i;
      bestDistance = d;
      nearest = n;
    }
  }
  // Segment number plus the fraction along it: a nearest point 3 units into segment 2, of length
  // 12, gives 2.25.
  float position = 0;
  if (best >= 0) {
    const point2dDef *a = &polygon->points[best], *b = &polygon->points[(best + 1) % count];
    float length = distance2d(a, b);
    /* a segment of zero length puts the position at its start */
    position = (float)best + (length > 0 ? distance2d(&nearest, a) / length : 0);
  }
  freePolygon2d(polygon);
  if (best < 0) return -1;
  curveItemsDef c = itemsOf(curve);
  float t;
  // The step count must equal the 24 used for flattening, or the position would land on another
  // stretch.
  int index = curvePolygonPosToStretch(&c, 24, position, &t);
  return curve2dAddPtAtPos(curve, index, t);
}

void curve2dRmPt(curve2dDef *curve, int index) {
  if (!curve || curve->nbPoints <= 0) return;
  curveItemsDef c = itemsOf(curve);
  curveRemovePoint(&c, index);
  storeItems(curve, &c);
}

int curve2dStraight(curve2dDef *curve, int index1, int index2) {
  if (!curve || curve->nbPoints <= 0) return 0;
  curveItemsDef c = itemsOf(curve);
  int removed = curveStraighten(&c, index1, index2);
  storeItems(curve, &c);
  return removed;
}

int curve2dSpline(curve2dDef *curve, int index1, int index2) {
  if (!curve || curve->nbPoints <= 0) return 0;
  curveItemsDef c = itemsOf(curve);
  int start, end, before, after;
  if (!curveSplineStretch(&c, index1, index2, &start, &end, &before, &after)) return 0;
  /* each end point's neighbour reflected through it */
  point2dDef s = positionAt(curve, start), e = positionAt(curve, end);
  point2dDef b = positionAt(curve, before), a = positionAt(curve, after);
  // With start (4, 0) and neighbour (1, 1) the handle is (7, -1), so the curve leaves the start in
  // line with that neighbour. The start's handle comes first, in order of travel.
  curve2dPtDef handles[2] = {newItem(2 * s.x - b.x, 2 * s.y - b.y, 0, 0), newItem(2 * e.x - a.x, 2 * e.y - a.y, 0, 0)};
  curveItemsSplice(&c, start + 1, 0, handles, 2);
  storeItems(curve, &c);
  return 2;
}

void curve2dQuadraticToCubic(curve2dDef *curve, int index) {
  if (!curve || curve->nbPoints <= 0 || index < 0 || index >= curve->nbPoints) return;
  curveItemsDef c = itemsOf(curve);
  // Only the pattern point, handle, point is a quadratic stretch; straight and cubic ones are left
  // alone.
  if (!curveItemOn(&c, index) || curveItemOn(&c, index + 1) || !curveItemOn(&c, index + 2)) return;
  const float third = 0.33333334f, twoThirds = 0.6666667f;
  point2dDef p0 = positionAt(curve, index), q = positionAt(curve, index + 1);
  point2dDef p2 = positionAt(curve, index + 2);
  // Each handle lies two thirds of the way from its end point to the old one, which keeps the
  // shape: (0, 0), (3, 6), (6, 0) gives handles (2, 4) and (4, 4).
  curve2dPtDef handles[2] = {newItem(p0.x * third + q.x * twoThirds, p0.y * third + q.y * twoThirds, 0, 0),
                             newItem(p2.x * third + q.x * twoThirds, p2.y * third + q.y * twoThirds, 0, 0)};
  curveItemsSplice(&c, (index + 1) % curve->nbPoints, 1, handles, 2);
  storeItems(curve, &c);
}
