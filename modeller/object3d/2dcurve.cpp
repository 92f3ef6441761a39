/* 2D Bezier curves: primitives, box, flattening, transforms, offset, "curve2d "
 * chunk, files. */
#include "2dcurve.h"

#include <float.h>
#include <math.h>
#include <string.h>

#include "bezsample.h"
#include "curveitems.h"
#include "fixed.h"
#include "zkmem.h"

// The view is built on the curve's own item array, so curveReverse and the visibility calls made
// through it change the curve in place. Build it again after points or nbPoints changes.
static curveItemsDef itemsOf(const curve2dDef *curve) {
  return curveItemsView(curve->points, (int)sizeof(curve2dPtDef), curve->nbPoints, curve->closed, 0);
}

/* Item by index modulo the count. */
static const curve2dPtDef *itemAt(const curve2dDef *curve, int index) {
  // Indexes already in range skip the division. The modulo below needs nbPoints > 0, so callers
  // rule out empty curves first.
  if (index >= 0 && index < curve->nbPoints) return &curve->points[index];
  int i = index % curve->nbPoints;
  // The remainder keeps the sign of the index: with 4 items, index -1 gives -1 and is lifted to 3,
  // while index 4 gives 0.
  return &curve->points[i < 0 ? i + curve->nbPoints : i];
}

static int hasItems(const curve2dDef *curve) { return curve && curve->nbPoints > 0; }

/* --- lifecycle and bookkeeping --- */

curve2dDef *newDebugCurve2d(int n, const char *file, int line) {
  curve2dDef *curve = (curve2dDef *)gDebugMalloc((int)sizeof *curve, file, line);
  memset(curve, 0, sizeof *curve);
  // Later transforms are multiplied into this matrix, so it has to start as the identity; the
  // zeros left by memset would swallow them all.
  matrix2dSetUnit(&curve->matrix);
  if (n > 0) {
    curve->nbPoints = n;
    curve->points = (curve2dPtDef *)gDebugArrayMalloc(n, sizeof(curve2dPtDef), 0, file, line);
    memset(curve->points, 0, sizeof(curve2dPtDef) * (size_t)n);
  }
  return curve;
}

void freeCurve2d(curve2dDef *curve) {
  if (!curve) return;
  if (curve->points) gFree(curve->points);
  gFree(curve);
}

curve2dDef *debugCurve2dDup(const curve2dDef *curve, const char *file, int line) {
  if (!curve) return NULL;
  curve2dDef *copy = (curve2dDef *)gDebugMalloc((int)sizeof *copy, file, line);
  *copy = *curve;
  // The struct assignment also copied the pointer. It is cleared so that an empty copy never
  // shares, and later frees, the array of its source.
  copy->points = NULL;
  if (curve->nbPoints > 0) {
    copy->points = (curve2dPtDef *)gDebugArrayMalloc(curve->nbPoints, sizeof(curve2dPtDef), 0, file, line);
    memcpy(copy->points, curve->points, sizeof(curve2dPtDef) * (size_t)curve->nbPoints);
  }
  return copy;
}

curve2dDef *curve2dUpdate(curve2dDef *curve) {
  if (!curve) return NULL;
  if (curve->nbPoints <= 0) {
    curve->minX = curve->minY = curve->maxX = curve->maxY = 0;
    return curve;
  }
  // The box covers handles as well as on-curve points. A Bezier stretch stays within the hull of
  // its control points, so the box encloses the curve but can be larger than it.
  curve->minX = curve->maxX = curve->points[0].x;
  curve->minY = curve->maxY = curve->points[0].y;
  for (int i = 1; i < curve->nbPoints; i++) {
    const curve2dPtDef *p = &curve->points[i];
    if (p->x < curve->minX) curve->minX = p->x;
    if (p->x > curve->maxX) curve->maxX = p->x;
    if (p->y < curve->minY) curve->minY = p->y;
    if (p->y > curve->maxY) curve->maxY = p->y;
  }
  return curve;
}

static void setVisible(curve2dDef *curve, int mode) {
  if (!hasItems(curve)) return;
  curveItemsDef c = itemsOf(curve);
  curveSetVisible(&c, mode);
}

void curve2dOnCurveVisible(curve2dDef *curve) { setVisible(curve, 0); }
void curve2dAllVisible(curve2dDef *curve) { setVisible(curve, 1); }
void curve2dNoneVisible(curve2dDef *curve) { setVisible(curve, 2); }

void curve2dSelectedVisible(curve2dDef *curve, int index) {
  if (!hasItems(curve)) return;
  curveItemsDef c = itemsOf(curve);
  curveSelectedVisible(&c, index);
}

/* The signed area of the closed polygon through points[0 .. n). Summed in
   float, as the directions of stored curves were found; but where that
   sum overflows (coordinates beyond about 1e19) or its products fall
   among the subnormal floats (coordinates below 2^-40, where a curve once
   summed to zero and took the wrong direction), summed again in double,
   whose products of floats do neither. An area beyond the float range
   comes back infinite and one below it as the least float, with its sign. */
template <class Point>
static float signedArea(const Point *points, int n) {
  float sum = 0, largest = 0;
  for (int i = 0; i < n; i++) {
    const Point *p = &points[i], *q = &points[i + 1 < n ? i + 1 : 0];
    // Each edge adds twice its signed trapezoid. For the square (1,1), (-1,1), (-1,-1), (1,-1) the
    // terms are 4, 0, 4, 0, and half of 8 is the area 4: positive for counterclockwise with y up.
    sum += (p->x - q->x) * (p->y + q->y);
    largest = fmaxf(largest, fmaxf(fabsf(p->x), fabsf(p->y)));
  }
  if (isfinite(sum) && largest >= 0x1p-40f) return sum / 2;
  double wide = 0;
  for (int i = 0; i < n; i++) {
    const Point *p = &points[i], *q = &points[i + 1 < n ? i + 1 : 0];
    wide += ((double)p->x - q->x) * ((double)p->y + q->y);
  }
  const float area = (float)(wide / 2);
  // The area can round to zero although the double sum is not zero. The sign survives the cast
  // even when the value does not, and the sign is what callers use to tell the direction.
  return area == 0.0f && wide != 0 ? copysignf(FLT_TRUE_MIN, (float)wide) : area;
}

// Returns the signed area, with the curve taken as closed whatever its flag says. Handles are
// flattened at 4 steps, which is coarse, so use the sign rather than the exact size. An empty or
// null curve gives 0.
float cuve2dNormal(const curve2dDef *curve) {
  /* a curve of on-curve items is its own polygon: summed without a copy */
  int straight = hasItems(curve) && gArrayFits(curve->nbPoints, sizeof(point2dDef));
  for (int i = 0; straight && i < curve->nbPoints; i++) straight = curve->points[i].onCurve == 1;
  if (straight) return signedArea(curve->points, curve->nbPoints);
  polygon2dDef *polygon = curve2dToPolygon2d(curve, 4);
  if (!polygon) return 0;
  const float area = signedArea(polygon->points, polygon->nbPoints);
  freePolygon2d(polygon);
  return area;
}

void cuve2dInvert(curve2dDef *curve) {
  if (!hasItems(curve)) return;
  curveItemsDef c = itemsOf(curve);
  curveReverse(&c);
  // The direction is measured again after the reversal instead of flipping the old flag, so a
  // stale flag is corrected too. Positive area stores 0; negative or zero area stores 1.
  curve->orientation = cuve2dNormal(curve) > 0 ? 0 : 1;
}

/* --- flattening --- */

polygon2dDef *curve2dToPolygon2d(const curve2dDef *curve, int steps) {
  if (!hasItems(curve)) return NULL;
  if (steps < 0) steps = 0;
  /* Only on-curve items (a polygon drawn as a curve): every item is a
     straight stretch's start, so the polygon is the items themselves. */
  int straight = 1;
  for (int i = 0; i < curve->nbPoints && straight; i++) straight = curve->points[i].onCurve == 1;
  if (straight) {
    if (!gArrayFits(curve->nbPoints, sizeof(point2dDef))) return NULL;
    polygon2dDef *polygon = newPolygon2d(curve->nbPoints);
    for (int i = 0; i < curve->nbPoints; i++) {
      polygon->points[i].x = curve->points[i].x;
      polygon->points[i].y = curve->points[i].y;
    }
    return polygon;
  }
  curveItemsDef c = itemsOf(curve);
  long long total = curvePolygonCount(&c, steps);
  // The count is kept in 64 bits until it is known to fit, because items times steps can exceed an
  // int.
  if (total <= 0 || !gArrayFits(total, sizeof(point2dDef))) return NULL;
  polygon2dDef *polygon = newPolygon2d((int)total);
  point2dDef *out = polygon->points;
  int next = 0, handles, i;
  while ((i = curveNextStretch(&c, &next, &handles)) >= 0) {
    // A straight stretch contributes only its start, since its end is the start of the stretch
    // that follows.
    if (!handles) {
      out->x = curve->points[i].x;
      out->y = curve->points[i].y;
      out++;
      continue;
    }
    float p[4][2];
    // A stretch has handles + 2 control points, and p has room for at most two handles. On a
    // closed curve the last end wraps: in a 12-item circle the stretch at item 9 reads items 9,
    // 10, 11 and 0.
    for (int j = 0; j <= handles + 1; j++) {
      const curve2dPtDef *item = itemAt(curve, i + j);
      p[j][0] = item->x;
      p[j][1] = item->y;
    }
    if (handles == 1)
      bezierQuadraticSamples(p[0], p[1], p[2], 2, steps, steps, out, sizeof *out);
    else
      bezierCubicSamples(p[0], p[1], p[2], p[3], 2, steps, steps, out, sizeof *out);
    // Every stretch with handles fills exactly steps points, so the four arcs of a circle at 24
    // steps take 96. This advance must agree with curvePolygonCount, or the writes would leave the
    // array.
    out += steps;
  }
  return polygon;
}

// Pass the same steps that made the polygon. The whole part of the result is the item starting the
// stretch and the fraction is the parameter inside it: 3.5 is halfway along the stretch from item
// 3, even if that stretch spans three items.
float curve2dPolygon2dPosToCurvePos(const curve2dDef *curve, int steps, float position) {
  if (!hasItems(curve)) return 0;
  curveItemsDef c = itemsOf(curve);
  float t;
  int index = curvePolygonPosToStretch(&c, steps, position, &t);
  return (float)index + t;
}

/* --- construction --- */

static void setItem(curve2dPtDef *p, float x, float y, int onCurve, int continuity) {
  p->x = x;
  p->y = y;
  p->onCurve = (unsigned char)onCurve;
  p->visible = 1;
  p->continuity = (unsigned char)continuity;
  p->reserved = 0;
}

/* The handle factor of a quarter circle of four cubic arcs. */
static float circleHandle(void) {
  float root2 = (float)sqrt(2.0);
  // About (1.4142 - 1) * 4 / 3 = 0.5523, the handle length for radius 1.
  return (root2 - 1) * 4 / 3;
}

// The corners run counterclockwise with y up, centred on the origin, so positive sizes give a
// positive area.
curve2dDef *newCurve2dRectangle(float width, float height) {
  curve2dDef *curve = newCurve2d(4);
  float w = width / 2, h = height / 2;
  setItem(&curve->points[0], w, h, 1, CURVE_CORNER);
  setItem(&curve->points[1], -w, h, 1, CURVE_CORNER);
  setItem(&curve->points[2], -w, -h, 1, CURVE_CORNER);
  setItem(&curve->points[3], w, -h, 1, CURVE_CORNER);
  curve->closed = 1;
  return curve2dUpdate(curve);
}

curve2dDef *newCurve2dCircle(float radius) {
  float r = radius, k = circleHandle() * radius;
  static const signed char table[12][3] = {/* x, y as multiples of r (2: k r, -2: -k r), on-curve */
                                           {1, 0, 1},  {1, 2, 0},   {2, 1, 0},   {0, 1, 1},  {-2, 1, 0}, {-1, 2, 0},
                                           {-1, 0, 1}, {-1, -2, 0}, {-2, -1, 0}, {0, -1, 1}, {2, -1, 0}, {1, -2, 0}};
  curve2dDef *curve = newCurve2d(12);
  for (int i = 0; i < 12; i++) {
    float v[2];
    for (int axis = 0; axis < 2; axis++) {
      int m = table[i][axis];
      // With radius 10, the row {1, 2, 0} becomes the handle (10, 5.523): 1 multiplies the radius,
      // while 2 selects k.
      v[axis] = m == 2 ? k : m == -2 ? -k : (float)m * r;
    }
    setItem(&curve->points[i], v[0], v[1], table[i][2], table[i][2] ? CURVE_SMOOTH : CURVE_CORNER);
  }
  curve->closed = 1;
  return curve2dUpdate(curve);
}

// The curve stays open, running from (0, -r) through (r, 0) to (0, r). Two cubic stretches of
// three items plus the final end make 7, so both ends are on-curve as keepsInvariants demands.
curve2dDef *newCurve2dHalfCircle(float radius) {
  float r = radius, k = circleHandle() * radius;
  curve2dDef *curve = newCurve2d(7);
  setItem(&curve->points[0], 0, -r, 1, CURVE_SMOOTH);
  setItem(&curve->points[1], k, -r, 0, CURVE_CORNER);
  setItem(&curve->points[2], r, -k, 0, CURVE_CORNER);
  setItem(&curve->points[3], r, 0, 1, CURVE_SMOOTH);
  setItem(&curve->points[4], r, k, 0, CURVE_CORNER);
  setItem(&curve->points[5], k, r, 0, CURVE_CORNER);
  setItem(&curve->points[6], 0, r, 1, CURVE_SMOOTH);
  return curve2dUpdate(curve);
}

curve2dDef *newCurve2dPoly(float radius, int sides) {
  if (sides < 3) sides = 3;
  if (!gArrayFits(sides, sizeof(curve2dPtDef))) return NULL;
  curve2dDef *curve = newCurve2d(sides);
  for (int i = 0; i < sides; i++) {
    // Angles are cut to whole degrees: 7 sides give 0, 51, 102, 154, 205, 257 and 308. The 64-bit
    // product keeps i * 360 from overflowing for millions of sides, and above 360 sides some
    // corners coincide.
    int a = (int)((long long)i * 360 / sides);
    setItem(&curve->points[i], floatCos(a) * radius, floatSin(a) * radius, 1, CURVE_CORNER);
  }
  curve->closed = 1;
  return curve2dUpdate(curve);
}

curve2dDef *curve2dFromPolygon2d(const polygon2dDef *polygon, int closed, int smooth) {
  if (!polygon || polygon->nbPoints <= 0 || !polygon->points) return NULL;
  int n = polygon->nbPoints;
  const point2dDef *p = polygon->points;
  if (!smooth) {
    curve2dDef *curve = newCurve2d(n);
    for (int j = 0; j < n; j++) setItem(&curve->points[j], p[j].x, p[j].y, 1, CURVE_CORNER);
    curve->closed = closed != 0;
    return curve2dUpdate(curve);
  }
  // Each stretch needs its start and two handles, and an open curve has one stretch fewer: 4
  // points give 12 items closed, or 10 open.
  long long items = closed ? 3LL * n : 3LL * n - 2;
  if (!gArrayFits(items, sizeof(curve2dPtDef))) return NULL;
  curve2dDef *curve = newCurve2d((int)items);
  curve2dPtDef *out = curve->points;
  for (int j = 0; j < n; j++) {
    setItem(out++, p[j].x, p[j].y, 1, CURVE_CORNER);
    // The last point of an open curve starts no stretch, so it gets no handles and the curve ends
    // on-curve.
    if (!closed && j == n - 1) break;
    int prev, next, next2;
    curveSmoothNeighbours(n, closed, j, &prev, &next, &next2);
    // The handles follow a sixth of the chord between the neighbours on either side, which makes
    // the tangents agree where stretches join. For x values 0, 6, 12, 18 the stretch from 6 to 12
    // gets handles at 8 and 10.
    setItem(out, p[j].x + (p[next].x - p[prev].x) / 6, p[j].y + (p[next].y - p[prev].y) / 6, 0, CURVE_CORNER);
    (out++)->visible = 0;
    setItem(out, p[next].x - (p[next2].x - p[j].x) / 6, p[next].y - (p[next2].y - p[j].y) / 6, 0, CURVE_CORNER);
    (out++)->visible = 0;
  }
  curve->closed = closed != 0;
  return curve2dUpdate(curve);
}

/* --- transforms --- */

void curve2dMove(curve2dDef *curve, float dx, float dy) {
  if (!curve) return;
  for (int i = 0; i < curve->nbPoints; i++) {
    curve->points[i].x += dx;
    curve->points[i].y += dy;
  }
  // Shifting a current box gives the same result as rescanning, because each bound is the
  // coordinate of some item and is rounded the same way. A box that was stale stays stale.
  curve->minX += dx;
  curve->maxX += dx;
  curve->minY += dy;
  curve->maxY += dy;
  matrix2dDef step;
  matrix2dSetMove(&step, dx, dy);
  matrix2dMul(&curve->matrix, &step);
}

void curve2dScale(curve2dDef *curve, float sx, float sy) {
  if (!curve) return;
  for (int i = 0; i < curve->nbPoints; i++) {
    curve->points[i].x *= sx;
    curve->points[i].y *= sy;
  }
  // Both ends are passed together because a negative factor reverses their order: 2..5 scaled by
  // -1 is -5..-2.
  curveScaleRange(&curve->minX, &curve->maxX, sx);
  curveScaleRange(&curve->minY, &curve->maxY, sy);
  matrix2dDef step;
  matrix2dSetScale(&step, sx, sy);
  matrix2dMul(&curve->matrix, &step);
}

void curve2dRotate(curve2dDef *curve, int degrees) {
  if (!curve) return;
  matrix2dDef step;
  matrix2dSetRotate(&step, degrees);
  for (int i = 0; i < curve->nbPoints; i++) {
    // Both old coordinates are saved first, since the new y still needs the x from before the
    // rotation.
    float x = curve->points[i].x, y = curve->points[i].y;
    curve->points[i].x = x * step.a + y * step.b;
    curve->points[i].y = x * step.c + y * step.d;
  }
  // The box cannot simply be rotated, as its sides would no longer follow the axes, so it is taken
  // from the moved items.
  curve2dUpdate(curve);
  matrix2dMul(&curve->matrix, &step);
}

void curve2dTransform(curve2dDef *curve, const matrix2dDef *m) {
  // An empty curve is left entirely alone here, its matrix included, whereas move, scale and
  // rotate still record their step in the matrix of an empty curve.
  if (!hasItems(curve)) return;
  for (int i = 0; i < curve->nbPoints; i++) {
    point2dDef p = {curve->points[i].x, curve->points[i].y};
    point2dTransform(&p, m);
    curve->points[i].x = p.x;
    curve->points[i].y = p.y;
  }
  curve2dUpdate(curve);
  matrix2dMul(&curve->matrix, m);
}

// This is the plain mean of all items, handles included, not the centre of the enclosed area;
// crowded items pull it towards them. An empty or null curve gives (0, 0).
void curve2dBarycenter(const curve2dDef *curve, point2dDef *out) {
  out->x = out->y = 0;
  if (!hasItems(curve)) return;
  for (int i = 0; i < curve->nbPoints; i++) {
    out->x += curve->points[i].x;
    out->y += curve->points[i].y;
  }
  out->x /= (float)curve->nbPoints;
  out->y /= (float)curve->nbPoints;
}

/* Unit direction from item `from` to item `to` (zero for equal positions). */
static point2dDef itemDirection(const curve2dDef *curve, int from, int to) {
  point2dDef d = {itemAt(curve, to)->x - itemAt(curve, from)->x, itemAt(curve, to)->y - itemAt(curve, from)->y};
  point2dNorm(&d);
  return d;
}

// Shifts items sideways in place and keeps their number. On-curve points move across the chord
// joining their neighbours, and handles borrow directions from adjacent on-curve points so that
// tangents keep roughly their course.
void curve2dParallel(curve2dDef *curve, float distance) {
  if (!hasItems(curve)) return;
  int n = curve->nbPoints, last = n - 1;
  /* directions from the positions before any item moves */
  point2dDef *dir = (point2dDef *)gMallocArray(n, sizeof(point2dDef));
  for (int j = 0; j < n; j++) {
    // The end items of an open curve have one neighbour, so they use their single adjoining
    // segment. On a closed curve, indexes -1 and n wrap inside itemDirection.
    if (curve->closed || (j > 0 && j < last))
      dir[j] = itemDirection(curve, j - 1, j + 1);
    else if (n == 1)
      dir[j].x = dir[j].y = 0;
    else
      dir[j] = j == 0 ? itemDirection(curve, 0, 1) : itemDirection(curve, last - 1, last);
  }
  curveItemsDef c = itemsOf(curve);
  for (int j = 0; j < n; j++) {
    int before = (j + n - 1) % n, after = (j + 1) % n;
    point2dDef d;
    if (curveItemOn(&c, j)) {
      d = dir[j];
    } else if (curveItemOn(&c, before) && curveItemOn(&c, after)) {
      // The single handle of a quadratic stretch takes the mean of its two ends' directions. The
      // mean is not brought back to length 1, so between directions at right angles the handle
      // moves about 0.707 of the distance.
      d.x = (dir[before].x + dir[after].x) / 2;
      d.y = (dir[before].y + dir[after].y) / 2;
    } else if (!curveItemOn(&c, after)) {
      // A handle with no on-curve item on either side has no direction to borrow and stays where
      // it is.
      if (!curveItemOn(&c, before)) continue;
      d = dir[before];
    } else {
      d = dir[after];
    }
    // The shift is the direction turned a quarter clockwise, so a positive distance grows a
    // counterclockwise curve: at (10, 0) on a circle, direction (0, 1) and distance 2 lead to (12,
    // 0).
    curve->points[j].x += distance * d.y;
    curve->points[j].y -= distance * d.x;
  }
  gFree(dir);
  curve2dUpdate(curve);
}

/* --- the "curve2d " chunk --- */

int curve2dPointChunkSize(const curve2dDef *curve) { return 12 * curve->nbPoints + 4; }

int curve2dChunkSize(const curve2dDef *curve) {
  // The 36 is 12 bytes of own fields (four flags and two floats) plus 24 for the headers of the
  // two child chunks. It must change along with writeCurve2dChunk.
  return curve2dPointChunkSize(curve) + matrix2dChunkSize(&curve->matrix) + 36;
}

int writeCurve2dPointChunk(FILE *file, const curve2dDef *curve) {
  if (!writeChunkHeader(file, "curv2dpt", curve2dPointChunkSize(curve)) || !writeBigInt32(file, curve->nbPoints))
    return 0;
  // Each item takes 12 bytes, two floats and four flags, matching the size announced in the
  // header. A failed write stops at once and leaves a partial chunk behind.
  for (int i = 0; i < curve->nbPoints; i++) {
    const curve2dPtDef *p = &curve->points[i];
    const unsigned char flags[4] = {p->onCurve, p->visible, p->continuity, p->reserved};
    if (!writeBigFloat(file, p->x) || !writeBigFloat(file, p->y) || fwrite(flags, 1, 4, file) != 4) return 0;
  }
  return 1;
}

int writeCurve2dChunk(FILE *file, const curve2dDef *curve) {
  const unsigned char flags[4] = {curve->closed, curve->orientation, curve->kind, curve->reserved};
  return writeChunkHeader(file, "curve2d ", curve2dChunkSize(curve)) && fwrite(flags, 1, 4, file) == 4 &&
         writeBigFloat(file, curve->param1) && writeBigFloat(file, curve->param2) &&
         writeCurve2dPointChunk(file, curve) && writeMatrix2dChunk(file, &curve->matrix);
}

curve2dDef *readCurve2dPointChunk(FILE *file, const chunkDef *header, curve2dDef *curve) {
  int32_t n;
  if (header->length < 4 || !readBigInt32(file, &n)) return NULL;
  // The count comes from the file, so it is checked against the bytes remaining before it sizes an
  // allocation or enters the product 12 * n below.
  if (!chunkCountFits(n, 12, header->length - 4, sizeof(curve2dPtDef))) return NULL;
  curve2dPtDef *points = n > 0 ? (curve2dPtDef *)gMallocArray(n, sizeof(curve2dPtDef)) : NULL;
  int ok = 1;
  for (int i = 0; ok && i < n; i++) {
    curve2dPtDef *p = &points[i];
    unsigned char flags[4] = {0, 0, 0, 0};
    ok = readBigFloat(file, &p->x) && readBigFloat(file, &p->y) && fread(flags, 1, 4, file) == 4;
    p->onCurve = flags[0];
    p->visible = flags[1];
    p->continuity = flags[2];
    p->reserved = flags[3];
  }
  chunkDef rest = *header;
  // Extra bytes after the items are skipped so the file stands at the next chunk: length 44 with 3
  // items leaves 44 - 40 = 4.
  rest.length -= 4 + 12 * n;
  if (!ok || !skipChunk(file, &rest)) {
    if (points) gFree(points);
    return NULL;
  }
  // The old items are released only once the new ones are completely read, so a failure leaves the
  // curve as it was, and a repeated chunk replaces the earlier one without leaking it.
  if (curve->points) gFree(curve->points);
  curve->nbPoints = n;
  curve->points = points;
  return curve;
}

/* Item 0 is an on-curve point, and an open curve ends with one. */
static int keepsInvariants(const curve2dDef *curve) {
  int n = curve->nbPoints;
  if (n == 0) return 1;
  return curve->points[0].onCurve == 1 && (curve->closed || curve->points[n - 1].onCurve == 1);
}

// Drops the points pointer without freeing it, so any array must be released beforehand.
static void clearCurve(curve2dDef *curve) {
  memset(curve, 0, sizeof *curve);
  matrix2dSetUnit(&curve->matrix);
}

curve2dDef *readCurve2dChunk(FILE *file, const chunkDef *header, curve2dDef *curve) {
  // The curve passed in must not own items, because this overwrites its pointer.
  clearCurve(curve);
  unsigned char flags[4] = {0, 0, 0, 0};
  int ok = header->length >= 12 && fread(flags, 1, 4, file) == 4 && readBigFloat(file, &curve->param1) &&
           readBigFloat(file, &curve->param2);
  curve->closed = flags[0];
  curve->orientation = flags[1];
  curve->kind = flags[2];
  curve->reserved = flags[3];
  chunkWalkDef walk;
  chunkWalkBegin(&walk, file, header->length - 12);
  // Children may come in any order, and those with other names leave ok unchanged. A failed read
  // of the leading fields keeps the walk from starting.
  while (ok && chunkWalkNext(&walk, &ok)) {
    if (chunkIs(&walk.child, "curv2dpt"))
      ok = readCurve2dPointChunk(file, &walk.child, curve) != NULL;
    else if (chunkIs(&walk.child, "matrix23"))
      ok = readMatrix2dChunk(file, &walk.child, &curve->matrix) != NULL;
  }
  // On failure the curve ends up empty with a unit matrix, so the caller can still free it
  // normally.
  if (!ok || !keepsInvariants(curve)) {
    if (curve->points) gFree(curve->points);
    clearCurve(curve);
    return NULL;
  }
  // The box is not stored in the chunk, so it is computed from the items just read.
  return curve2dUpdate(curve);
}

/* --- "*.c2d" files --- */

static int writeCurve2dFile(FILE *file, const void *curve) {
  return writeCurve2dChunk(file, (const curve2dDef *)curve);
}

static int readCurve2dFile(FILE *file, const chunkDef *header, void *curve) {
  return readCurve2dChunk(file, header, (curve2dDef *)curve) != NULL;
}

int saveCurve2d(const char *path, const curve2dDef *curve) { return saveChunkFile(path, writeCurve2dFile, curve); }

curve2dDef *loadCurve2d(const char *path) {
  // The reader fills this empty curve, which passes to the caller on success and is freed here on
  // failure.
  curve2dDef *curve = newCurve2d(0);
  if (loadChunkFile(path, "curve2d ", readCurve2dFile, curve)) return curve;
  freeCurve2d(curve);
  return NULL;
}
