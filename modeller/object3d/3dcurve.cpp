/* 3D Bezier curves: construction, flattening, point editing, transforms,
 * "curve3d " chunk. */
#include "3dcurve.h"

#include <string.h>

#include "bezsample.h"
#include "curveitems.h"
#include "zkmem.h"

// Holds a curve as one flat array in path order: on-curve points, with two handle items between
// the ends of a curved stretch and none in a straight one. Edits that work on stretches take a
// view from itemsOf, pass it to the shared curve item routines, and put the array and count back
// with storeItems when these may have changed. Flattening walks the same view, and curve3dAddPt
// relies on it to turn a place in space into an item index. Construction, rotation and loading
// recompute the bounds with curve3dUpdate, while moving and scaling adjust them directly; the
// three transforms also add their step to the curve's matrix.
static curveItemsDef itemsOf(const curve3dDef *curve) {
  return curveItemsView(curve->points, (int)sizeof(curve3dPtDef), curve->nbPoints, curve->closed, 1);
}

// Needed after a call that may resize or move the array: the view is a separate struct, so until
// this runs the curve still has the old pointer and count. The bounds are left as they were.
static void storeItems(curve3dDef *curve, const curveItemsDef *c) {
  curve->points = (curve3dPtDef *)c->items;
  curve->nbPoints = c->count;
}

static int hasItems(const curve3dDef *curve) { return curve && curve->nbPoints > 0; }

/* Position of an item by index modulo the count. */
static vector3d positionAt(const curve3dDef *curve, int index) {
  // The remainder keeps the sign of index, so -1 with 7 items gives -1 and then item 6. The count
  // must not be zero, which callers ensure through hasItems or a loop over the items.
  int i = index % curve->nbPoints;
  const curve3dPtDef *p = &curve->points[i < 0 ? i + curve->nbPoints : i];
  vector3d out = {p->x, p->y, p->z};
  return out;
}

// Visibility follows onCurve: a new on-curve point starts visible and a new handle starts hidden.
static curve3dPtDef newItem(const vector3d *p, int onCurve, int continuity) {
  curve3dPtDef item = {p->x, p->y, p->z, (unsigned char)onCurve, (unsigned char)onCurve, (unsigned char)continuity, 0};
  return item;
}

/* a + t (b - a) */
static vector3d lerp(const vector3d *a, const vector3d *b, float t) {
  // t is not limited to 0..1; curve3dSpline passes 2 to reflect a point.
  vector3d out = {a->x + t * (b->x - a->x), a->y + t * (b->y - a->y), a->z + t * (b->z - a->z)};
  return out;
}

/* --- lifecycle and bookkeeping --- */

curve3dDef *newDebugCurve3d(int n, const char *file, int line) {
  // With n of 0 or less the curve has no array. Otherwise the n items are zeroed, which makes them
  // handles at the origin until the caller fills them in.
  curve3dDef *curve = (curve3dDef *)gDebugMalloc((int)sizeof *curve, file, line);
  memset(curve, 0, sizeof *curve);
  matrixSetUnit(&curve->matrix);
  if (n > 0) {
    curve->nbPoints = n;
    curve->points = (curve3dPtDef *)gDebugArrayMalloc(n, sizeof(curve3dPtDef), 0, file, line);
    memset(curve->points, 0, sizeof(curve3dPtDef) * (size_t)n);
  }
  return curve;
}

void freeCurve3d(curve3dDef *curve) {
  if (!curve) return;
  if (curve->points) gFree(curve->points);
  gFree(curve);
}

curve3dDef *debugCurve3dDup(const curve3dDef *curve, const char *file, int line) {
  if (!curve) return NULL;
  curve3dDef *copy = (curve3dDef *)gDebugMalloc((int)sizeof *copy, file, line);
  *copy = *curve;
  // The struct copy also copied the pointer. Clearing it keeps the two curves from owning one
  // array, and leaves an empty curve's copy with none.
  copy->points = NULL;
  if (curve->nbPoints > 0) {
    copy->points = (curve3dPtDef *)gDebugArrayMalloc(curve->nbPoints, sizeof(curve3dPtDef), 0, file, line);
    memcpy(copy->points, curve->points, sizeof(curve3dPtDef) * (size_t)curve->nbPoints);
  }
  return copy;
}

curve3dDef *newCurve3dLine(float length) {
  curve3dDef *curve = newCurve3d(2);
  // The line lies on the z axis, centred on the origin: length 10 runs from z = -5 to z = 5.
  vector3d a = {0, 0, -length / 2}, b = {0, 0, length / 2};
  curve->points[0] = newItem(&a, 1, CURVE_CORNER);
  curve->points[1] = newItem(&b, 1, CURVE_CORNER);
  return curve3dUpdate(curve);
}

curve3dDef *curve3dFromPolygon3d(const polygon3dDef *polygon, int closed, int smooth) {
  if (!polygon || polygon->nbPoints <= 0 || !polygon->points) return NULL;
  int n = polygon->nbPoints;
  const point3dDef *p = polygon->points;
  // A smooth polygon gains two handles per segment. Four points give 12 items when closed (four
  // segments) and 10 when open (three). The count is worked out in 64 bits and checked before it
  // is narrowed to int.
  long long items = !smooth ? n : closed ? 3LL * n : 3LL * n - 2;
  if (!gArrayFits(items, sizeof(curve3dPtDef))) return NULL;
  curve3dDef *curve = newCurve3d((int)items);
  curve3dPtDef *out = curve->points;
  for (int j = 0; j < n; j++) {
    *out++ = newItem(&p[j].local, 1, CURVE_CORNER);
    // The last point of an open curve starts no segment, so it gets no handles; this is where the
    // 2 in 3n - 2 comes from.
    if (!smooth || (!closed && j == n - 1)) continue;
    int prev, next, next2;
    curveSmoothNeighbours(n, closed, j, &prev, &next, &next2);
    vector3d d1, d2, h1, h2;
    vectorSub(&d1, &p[next].local, &p[prev].local);
    vectorSub(&d2, &p[next2].local, &p[j].local);
    // A sixth of the chord between a point's neighbours gives the Catmull-Rom tangent in Bezier
    // form: the tangent is half that chord, and a handle lies a third of the tangent away. With x
    // at 0, 6, 12 and 18, the segment from 6 to 12 gets handles at 8 and 10.
    vectorIntDiv(&d1, 6);
    vectorIntDiv(&d2, 6);
    vectorAdd(&h1, &p[j].local, &d1);
    vectorSub(&h2, &p[next].local, &d2);
    *out = newItem(&h1, 0, CURVE_CORNER);
    (out++)->visible = 0;
    *out = newItem(&h2, 0, CURVE_CORNER);
    (out++)->visible = 0;
  }
  curve->closed = closed != 0;
  return curve3dUpdate(curve);
}

// The box covers handles as well as on-curve points, so it contains the curve but may be larger
// than it. An empty curve gets a box of zeros. Returning the argument lets constructors end with
// this call.
curve3dDef *curve3dUpdate(curve3dDef *curve) {
  if (!curve) return NULL;
  if (curve->nbPoints <= 0) {
    curve->minX = curve->minY = curve->minZ = curve->maxX = curve->maxY = curve->maxZ = 0;
    return curve;
  }
  const curve3dPtDef *p = curve->points;
  curve->minX = curve->maxX = p[0].x;
  curve->minY = curve->maxY = p[0].y;
  curve->minZ = curve->maxZ = p[0].z;
  for (int i = 1; i < curve->nbPoints; i++) {
    if (p[i].x < curve->minX) curve->minX = p[i].x;
    if (p[i].x > curve->maxX) curve->maxX = p[i].x;
    if (p[i].y < curve->minY) curve->minY = p[i].y;
    if (p[i].y > curve->maxY) curve->maxY = p[i].y;
    if (p[i].z < curve->minZ) curve->minZ = p[i].z;
    if (p[i].z > curve->maxZ) curve->maxZ = p[i].z;
  }
  return curve;
}

static void setVisible(curve3dDef *curve, int mode) {
  if (!hasItems(curve)) return;
  curveItemsDef c = itemsOf(curve);
  curveSetVisible(&c, mode);
}

void curve3dOnCurveVisible(curve3dDef *curve) { setVisible(curve, 0); }
void curve3dAllVisible(curve3dDef *curve) { setVisible(curve, 1); }
void curve3dNoneVisible(curve3dDef *curve) { setVisible(curve, 2); }

void curve3dSelectedVisible(curve3dDef *curve, int index) {
  if (!hasItems(curve)) return;
  curveItemsDef c = itemsOf(curve);
  curveSelectedVisible(&c, index);
}

void cuve3dInvert(curve3dDef *curve) {
  if (!hasItems(curve)) return;
  curveItemsDef c = itemsOf(curve);
  curveReverse(&c);
}

/* --- flattening --- */

polygon3dDef *curve3dToPolygon3d(const curve3dDef *curve, int steps) {
  if (!hasItems(curve)) return NULL;
  if (steps < 0) steps = 0;
  curveItemsDef c = itemsOf(curve);
  // Sizes the result for the walk below, which has no bounds check of its own: both must use the
  // same steps, or out would run past the array.
  long long total = curvePolygonCount(&c, steps);
  if (total <= 0 || !gArrayFits(total, sizeof(point3dDef))) return NULL;
  polygon3dDef *polygon = newPolygon3d((int)total);
  // The samples fill in only the local position, so the other fields of the points are cleared
  // here.
  memset(polygon->points, 0, sizeof(point3dDef) * (size_t)total);
  point3dDef *out = polygon->points;
  int next = 0, handles, i;
  while ((i = curveNextStretch(&c, &next, &handles)) >= 0) {
    if (!handles) {
      (out++)->local = positionAt(curve, i);
      continue;
    }
    float p[4][3];
    for (int k = 0; k < 4; k++) {
      // Indexes wrap, so the last curved stretch of a closed curve ends at item 0: with 6 items,
      // the stretch at 3 uses items 3, 4, 5 and 0.
      vector3d v = positionAt(curve, i + k);
      p[k][0] = v.x;
      p[k][1] = v.y;
      p[k][2] = v.z;
    }
    // Takes steps samples, not steps + 1 as in bezierSamples: the end of the stretch is left out
    // because it is the start of the next one.
    bezierCubicSamples(p[0], p[1], p[2], p[3], 3, steps, steps, &out->local, sizeof *out);
    out += steps;
  }
  return polygon;
}

// The whole part of the result is the item that starts the stretch and the fraction is the
// parameter along it. Steps must be the value the polygon was made with, or position refers to
// other samples.
float curve3dPolygon3dPosToCurvePos(const curve3dDef *curve, int steps, float position) {
  if (!hasItems(curve)) return 0;
  curveItemsDef c = itemsOf(curve);
  float t;
  int index = curvePolygonPosToStretch(&c, steps, position, &t);
  return (float)index + t;
}

/* --- point editing --- */

int curve3dAddPtAtPos(curve3dDef *curve, int index, float t) {
  // Returns the index of the new on-curve point, -1 for a curve without items, or the result of
  // curveSplitCheck when that is 0 or less.
  if (!hasItems(curve)) return -1;
  curveItemsDef c = itemsOf(curve);
  int handles, check = curveSplitCheck(&c, index, &handles);
  if (check <= 0) return check;
  // Written as a negation so that a NaN also becomes 0.
  if (!(t >= 0)) t = 0;
  if (t > 1) t = 1;
  // Positions are copied out before the splice, which changes the array they come from.
  vector3d p0 = positionAt(curve, index), p1 = positionAt(curve, index + 1);
  if (handles == 0) {
    vector3d m = lerp(&p0, &p1, t);
    curve3dPtDef point = newItem(&m, 1, CURVE_CORNER);
    curveItemsSplice(&c, index + 1, 0, &point, 1);
    storeItems(curve, &c);
    return index + 1;
  }
  /* de Casteljau: the two handles become four around the new point */
  vector3d p2 = positionAt(curve, index + 2), p3 = positionAt(curve, index + 3);
  // Splitting leaves the shape unchanged. For coordinates 0, 0, 8, 8 and t = 0.5: l1 = 0, mid = 4,
  // r2 = 8, then l2 = 2, r1 = 6 and m = 4. As m lies on the line from l2 to r1, the new point is
  // marked smooth.
  vector3d l1 = lerp(&p0, &p1, t), mid = lerp(&p1, &p2, t), r2 = lerp(&p2, &p3, t);
  vector3d l2 = lerp(&l1, &mid, t), r1 = lerp(&mid, &r2, t), m = lerp(&l2, &r1, t);
  curve3dPtDef items[5] = {newItem(&l1, 0, 0), newItem(&l2, 0, 0), newItem(&m, 1, CURVE_SMOOTH), newItem(&r1, 0, 0),
                           newItem(&r2, 0, 0)};
  // The two old handles give way to five items, so the curve grows by three and m lands at index +
  // 3.
  curveItemsSplice(&c, index + 1, 2, items, 5);
  storeItems(curve, &c);
  return index + 3;
}

/* The point of segment a-b nearest to p into out; the squared distance.
   A segment of zero length gives a. */
static float nearestPointOn3dSegment(vector3d *out, const vector3d *p, const vector3d *a, const vector3d *b) {
  vector3d e, d;
  vectorSub(&e, b, a);
  float length2 = vectorDot(&e, &e), t = 0;
  if (length2 > 0) {
    // Projects p on the line through a and b. With a at 0, b at 10 and p at 4 along x, t = (40 -
    // 0) / 100 = 0.4. Clamping then keeps the result between the ends.
    t = (vectorDot(&e, p) - vectorDot(&e, a)) / length2;
    if (t > 1) t = 1;
    if (t < 0) t = 0;
  }
  *out = lerp(a, b, t);
  vectorSub(&d, out, p);
  return vectorDot(&d, &d);
}

// Finds the nearest place on a flattened copy, maps it back to a stretch and parameter, and splits
// there. The new point therefore lies on the curve itself, not on the chord that was measured. The
// return value is the position in the numbering before the insertion, while *index receives the
// result of curve3dAddPtAtPos. Without any segment to measure, both are -1.
float curve3dAddPt(curve3dDef *curve, float x, float y, float z, int *index) {
  *index = -1;
  polygon3dDef *polygon = curve3dToPolygon3d(curve, 24);
  if (!polygon) return -1.0f;
  int count = polygon->nbPoints;
  // A closed polygon has one more segment, from its last point back to the first. An open curve of
  // a single point has none.
  int segments = curve->closed ? count : count - 1;
  const vector3d q = {x, y, z};
  int best = -1;
  float bestDistance = 0, position = 0;
  vector3d nearest = {0, 0, 0};
  for (int i = 0; i < segments; i++) {
    vector3d n;
    float d = nearestPointOn3dSegment(&n, &q, &polygon->points[i].local, &polygon->points[(i + 1) % count].local);
    /* the earlier segment wins ties */
    if (best < 0 || d < bestDistance) {
      best = i;
      bestDistance = d;
      nearest = n;
    }
  }
  if (best >= 0) {
    vector3d ab, an;
    vectorSub(&ab, &polygon->points[(best + 1) % count].local, &polygon->points[best].local);
    vectorSub(&an, &nearest, &polygon->points[best].local);
    float length = vectorLen(&ab);
    /* a segment of zero length puts the position at its start */
    position = (float)best + (length > 0 ? vectorLen(&an) / length : 0);
  }
  freePolygon3d(polygon);
  if (best < 0) return -1.0f;
  curveItemsDef c = itemsOf(curve);
  float t;
  // The 24 must match the flattening above, since position counts samples of that polygon.
  int start = curvePolygonPosToStretch(&c, 24, position, &t);
  *index = curve3dAddPtAtPos(curve, start, t);
  return (float)start + t;
}

void curve3dRmPt(curve3dDef *curve, int index) {
  if (!hasItems(curve)) return;
  curveItemsDef c = itemsOf(curve);
  curveRemovePoint(&c, index);
  storeItems(curve, &c);
}

int curve3dStraight(curve3dDef *curve, int index1, int index2) {
  if (!hasItems(curve)) return 0;
  curveItemsDef c = itemsOf(curve);
  int removed = curveStraighten(&c, index1, index2);
  storeItems(curve, &c);
  return removed;
}

// Turns a straight stretch into a curved one by adding two handles; returns the number of items
// added, 0 when curveSplineStretch finds no suitable stretch.
int curve3dSpline(curve3dDef *curve, int index1, int index2) {
  if (!hasItems(curve)) return 0;
  curveItemsDef c = itemsOf(curve);
  int start, end, before, after;
  if (!curveSplineStretch(&c, index1, index2, &start, &end, &before, &after)) return 0;
  /* each end point's neighbour reflected through it */
  vector3d s = positionAt(curve, start), e = positionAt(curve, end);
  vector3d b = positionAt(curve, before), a = positionAt(curve, after);
  // With t = 2 the result is 2s - b: a neighbour at 1 and an end point at 4 give a handle at 7.
  // The handle continues the line from the neighbour through the end point.
  vector3d h1 = lerp(&b, &s, 2), h2 = lerp(&a, &e, 2);
  curve3dPtDef handles[2] = {newItem(&h1, 0, 0), newItem(&h2, 0, 0)};
  curveItemsSplice(&c, start + 1, 0, handles, 2);
  storeItems(curve, &c);
  return 2;
}

/* --- transforms --- */

/* matrix = step applied after matrix. */
static void composeStep(curve3dDef *curve, const matrix3d *step) {
  matrix3d old;
  // The product is written into the curve's matrix, so its old value is read from a copy.
  matrixCopy(&old, &curve->matrix);
  matrix4x4Mul(&curve->matrix, &old, step);
}

void curve3dMove(curve3dDef *curve, float dx, float dy, float dz) {
  if (!curve) return;
  for (int i = 0; i < curve->nbPoints; i++) {
    curve->points[i].x += dx;
    curve->points[i].y += dy;
    curve->points[i].z += dz;
  }
  // A translation shifts the box by the same amount, so the items need no second pass.
  curve->minX += dx;
  curve->maxX += dx;
  curve->minY += dy;
  curve->maxY += dy;
  curve->minZ += dz;
  curve->maxZ += dz;
  matrix3d step;
  matrixSetUnit(&step);
  step.m[0][3] = dx;
  step.m[1][3] = dy;
  step.m[2][3] = dz;
  composeStep(curve, &step);
}

void curve3dScale(curve3dDef *curve, float sx, float sy, float sz) {
  if (!curve) return;
  for (int i = 0; i < curve->nbPoints; i++) {
    curve->points[i].x *= sx;
    curve->points[i].y *= sy;
    curve->points[i].z *= sz;
  }
  // A negative factor reverses the order of the ends (1..3 times -2 is -6..-2), so each min and
  // max is handled as a pair.
  curveScaleRange(&curve->minX, &curve->maxX, sx);
  curveScaleRange(&curve->minY, &curve->maxY, sy);
  curveScaleRange(&curve->minZ, &curve->maxZ, sz);
  matrix3d step;
  matrixSetUnit(&step);
  step.m[0][0] = sx;
  step.m[1][1] = sy;
  step.m[2][2] = sz;
  composeStep(curve, &step);
}

void curve3dRotate(curve3dDef *curve, int degrees, const vector3d *axis) {
  if (!curve) return;
  // Brings the angle into 0..359; the remainder keeps its sign, so -90 is raised to 270 and -450
  // also becomes 270.
  int d = degrees % 360;
  matrix3d step;
  axeRotate(axis, d < 0 ? d + 360 : d, &step);
  for (int i = 0; i < curve->nbPoints; i++) {
    curve3dPtDef *p = &curve->points[i];
    point3d from = {p->x, p->y, p->z}, to;
    pointTransform(&to, &from, &step);
    p->x = to.x;
    p->y = to.y;
    p->z = to.z;
  }
  // The box is aligned to the axes, so its new extent has to come from the rotated items rather
  // than from the old limits.
  curve3dUpdate(curve);
  composeStep(curve, &step);
}

// The plain mean of the items, handles included, so it is not the centre of the curve's length. An
// empty curve gives the origin.
void curve3dBarycenter(const curve3dDef *curve, vector3d *out) {
  vectorZero(out);
  if (!hasItems(curve)) return;
  for (int i = 0; i < curve->nbPoints; i++) {
    vector3d p = positionAt(curve, i);
    vectorAdd(out, out, &p);
  }
  vectorScale(out, 1.0f / (float)curve->nbPoints);
}

/* --- the "curve3d " chunk --- */

int curve3dPointChunkSize(const curve3dDef *curve) { return 16 * curve->nbPoints + 4; }

// The 24 bytes are four flags, two floats and the 12-byte header of the nested point chunk
// (eight-character name and length). This chunk's own header is not counted: 2 items give 60.
int curve3dChunkSize(const curve3dDef *curve) { return curve3dPointChunkSize(curve) + 24; }

int writeCurve3dPointChunk(FILE *file, const curve3dDef *curve) {
  if (!writeChunkHeader(file, "curv3dpt", curve3dPointChunkSize(curve)) || !writeBigInt32(file, curve->nbPoints))
    return 0;
  for (int i = 0; i < curve->nbPoints; i++) {
    const curve3dPtDef *p = &curve->points[i];
    // The order of these bytes is the file format; readCurve3dPointChunk takes them back by
    // position.
    const unsigned char flags[4] = {p->onCurve, p->visible, p->continuity, p->reserved};
    if (!writeBigFloat(file, p->x) || !writeBigFloat(file, p->y) || !writeBigFloat(file, p->z) ||
        fwrite(flags, 1, 4, file) != 4)
      return 0;
  }
  return 1;
}

int writeCurve3dChunk(FILE *file, const curve3dDef *curve) {
  const unsigned char flags[4] = {curve->closed, curve->reserved[0], curve->reserved[1], curve->reserved[2]};
  return writeChunkHeader(file, "curve3d ", curve3dChunkSize(curve)) && fwrite(flags, 1, 4, file) == 4 &&
         writeBigFloat(file, curve->param1) && writeBigFloat(file, curve->param2) &&
         writeCurve3dPointChunk(file, curve);
}

// Reads into a fresh array and replaces the curve's own only once everything has succeeded, so a
// failure leaves the curve unchanged.
curve3dDef *readCurve3dPointChunk(FILE *file, const chunkDef *header, curve3dDef *curve) {
  int32_t n;
  if (header->length < 4 || !readBigInt32(file, &n)) return NULL;
  // The count comes from the file, so it is checked against the bytes left in the chunk before it
  // sizes an allocation.
  if (!chunkCountFits(n, 16, header->length - 4, sizeof(curve3dPtDef))) return NULL;
  curve3dPtDef *points = n > 0 ? (curve3dPtDef *)gMallocArray(n, sizeof(curve3dPtDef)) : NULL;
  int ok = 1;
  for (int i = 0; ok && i < n; i++) {
    curve3dPtDef *p = &points[i];
    unsigned char flags[4] = {0, 0, 0, 0};
    ok = readBigFloat(file, &p->x) && readBigFloat(file, &p->y) && readBigFloat(file, &p->z) &&
         fread(flags, 1, 4, file) == 4;
    p->onCurve = flags[0];
    p->visible = flags[1];
    p->continuity = flags[2];
    p->reserved = flags[3];
  }
  chunkDef rest = *header;
  // Bytes after the items are skipped: a length of 40 with 2 items leaves 40 - 36 = 4.
  rest.length -= 4 + 16 * n;
  if (!ok || !skipChunk(file, &rest)) {
    if (points) gFree(points);
    return NULL;
  }
  if (curve->points) gFree(curve->points);
  curve->nbPoints = n;
  curve->points = points;
  return curve;
}

// Overwrites the points pointer without freeing it, so the array must already be released or
// absent.
static void clearCurve(curve3dDef *curve) {
  memset(curve, 0, sizeof *curve);
  matrixSetUnit(&curve->matrix);
}

// The curve passed in must not own points, because it is cleared first. On failure whatever was
// read is freed and the curve is left empty.
curve3dDef *readCurve3dChunk(FILE *file, const chunkDef *header, curve3dDef *curve) {
  clearCurve(curve);
  unsigned char flags[4] = {0, 0, 0, 0};
  int ok = header->length >= 12 && fread(flags, 1, 4, file) == 4 && readBigFloat(file, &curve->param1) &&
           readBigFloat(file, &curve->param2);
  curve->closed = flags[0];
  memcpy(curve->reserved, flags + 1, 3);
  chunkWalkDef walk;
  // The 12 bytes already read are the flags and the two floats. If reading them failed, ok stops
  // the loop before a child is fetched.
  chunkWalkBegin(&walk, file, header->length - 12);
  while (ok && chunkWalkNext(&walk, &ok))
    if (chunkIs(&walk.child, "curv3dpt")) ok = readCurve3dPointChunk(file, &walk.child, curve) != NULL;
  /* item 0 is an on-curve point, and an open curve ends with one */
  int n = curve->nbPoints;
  // A closed curve may end in handles, since its last stretch runs back to item 0. The flag must
  // be exactly 1, and a chunk without items is accepted as an empty curve.
  if (ok && n > 0) ok = curve->points[0].onCurve == 1 && (curve->closed || curve->points[n - 1].onCurve == 1);
  if (!ok) {
    if (curve->points) gFree(curve->points);
    clearCurve(curve);
    return NULL;
  }
  // Neither the bounds nor the matrix are stored in the chunk: the bounds are recomputed here and
  // the matrix starts as the unit matrix.
  return curve3dUpdate(curve);
}

/* --- "*.c3d" files --- */

static int writeCurve3dFile(FILE *file, const void *curve) {
  return writeCurve3dChunk(file, (const curve3dDef *)curve);
}

static int readCurve3dFile(FILE *file, const chunkDef *header, void *curve) {
  return readCurve3dChunk(file, header, (curve3dDef *)curve) != NULL;
}

int saveCurve3d(const char *path, const curve3dDef *curve) { return saveChunkFile(path, writeCurve3dFile, curve); }

// Starts from a curve without points, as readCurve3dChunk requires. The caller owns the result; a
// failed load gives null.
curve3dDef *loadCurve3d(const char *path) {
  curve3dDef *curve = newCurve3d(0);
  if (loadChunkFile(path, "curve3d ", readCurve3dFile, curve)) return curve;
  freeCurve3d(curve);
  return NULL;
}
