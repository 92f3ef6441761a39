/* 2D shapes and shape sets: containment-driven curve directions, copies,
   transforms, the "shape2d " and "sha2dset" chunks and shapes files. */
#include "2dshape.h"

#include <string.h>

#include "3dgeom.h"
#include "zkmem.h"

/* Steps per Bezier stretch of the polygons that decide containment. */
#define CONTAIN_STEPS 12

/* --- shapes --- */

shape2dDef *newDebugShape2d(const char *file, int line) {
  shape2dDef *shape = (shape2dDef *)gDebugMalloc((int)sizeof *shape, file, line);
  // Zeroed memory is the empty state the other functions rely on: no curves, a null array and a
  // box of zeros.
  memset(shape, 0, sizeof *shape);
  return shape;
}

void freeShape2d(shape2dDef *shape) {
  if (!shape) return;
  for (int i = 0; i < shape->nbCurves; i++) freeCurve2d(shape->curves[i]);
  if (shape->curves) gFree(shape->curves);
  gFree(shape);
}

/* The room a shape's array of curves has: the least power of two that
   holds them, so that appending thousands of curves copies the array once
   per doubling rather than at every curve. */
static int roomFor(int count) {
  // Gives 1 for 0 or 1 curves, 8 for 5 and 8 for 8. The room is not stored in the shape but worked
  // out from the count, so any code that allocates the array must size it with this function.
  int room = 1;
  while (room < count) room *= 2;
  return room;
}

shape2dDef *debugShape2dDup(const shape2dDef *shape, const char *file, int line) {
  if (!shape) return NULL;
  shape2dDef *copy = newDebugShape2d(file, line);
  *copy = *shape;
  // The struct copy above brought the source's array pointer along. It is cleared so that the two
  // shapes never own the same array, even when there is no curve to copy.
  copy->curves = NULL;
  if (shape->nbCurves > 0) {
    // Sized by roomFor, not by the bare count: appendCurve takes a shape of 3 curves to have room
    // for 4 and would write the fourth past the end of an array of 3.
    copy->curves = (curve2dDef **)gDebugArrayMalloc(roomFor(shape->nbCurves), sizeof(curve2dDef *), 0, file, line);
    for (int i = 0; i < shape->nbCurves; i++) copy->curves[i] = debugCurve2dDup(shape->curves[i], file, line);
  }
  return copy;
}

/* The box of all curves as they stand; zeros without curves. */
static void recomputeBox(shape2dDef *shape) {
  shape->minX = shape->minY = shape->maxX = shape->maxY = 0.0f;
  for (int i = 0; i < shape->nbCurves; i++) {
    const curve2dDef *c = shape->curves[i];
    // The first curve sets each limit outright. Compared with the starting zeros instead, a shape
    // running from 5 to 9 in x would get a minX of 0.
    if (i == 0 || c->minX < shape->minX) shape->minX = c->minX;
    if (i == 0 || c->minY < shape->minY) shape->minY = c->minY;
    if (i == 0 || c->maxX > shape->maxX) shape->maxX = c->maxX;
    if (i == 0 || c->maxY > shape->maxY) shape->maxY = c->maxY;
  }
}

/* 1 when the curve's flattened polygon holds the point (even-odd rule). */
static int curveHolds(const curve2dDef *curve, const curve2dPtDef *point) {
  // The polygon is made afresh on each call and freed here, so a containment check costs one
  // flattening per curve tested. Curved stretches are replaced by short chords, so a point very
  // near a curved edge is judged by the chord.
  polygon2dDef *polygon = curve2dToPolygon2d(curve, CONTAIN_STEPS);
  point2dDef p = {point->x, point->y};
  int inside = pointInPolygon2d(&p, polygon);
  freePolygon2d(polygon);
  return inside;
}

/* How many of the shape's curves other than the curve itself hold the
   curve's first point (which it must have). */
static int curvesHolding(const shape2dDef *shape, const curve2dDef *curve) {
  int count = 0;
  // The curve is recognised by its pointer, so the count comes out the same whether it has already
  // joined the shape (shape2dTurnCurve) or not yet (orientNewCurve).
  for (int i = 0; i < shape->nbCurves; i++)
    if (shape->curves[i] != curve) count += curveHolds(shape->curves[i], &curve->points[0]);
  return count;
}

/* Directions by containment: the new closed curve runs counter-clockwise
   inside an even number of the present curves and clockwise inside an odd
   number; every present closed curve it contains turns round. Open curves
   count, but keep their direction: turned round with their first item kept
   first, an open curve would end on a handle, which no curve may. */
static void orientNewCurve(shape2dDef *shape, curve2dDef *curve) {
  // The flag is first set to the way the curve runs now, 0 for a positive signed area and 1
  // otherwise, because the last step compares it with the wanted direction.
  curve->orientation = cuve2dNormal(curve) > 0.0f ? 0 : 1;
  if (curve->nbPoints <= 0) return;
  const int count = curvesHolding(shape, curve);

  polygon2dDef *polygon = curve2dToPolygon2d(curve, CONTAIN_STEPS);
  // The new curve adds one to the number of curves around each curve it contains, so their parity
  // flips and they must turn. For example, a lone outline with orientation 0 becomes a hole with
  // orientation 1 once a larger closed curve is added around it. The new curve must not be in the
  // array yet, or it would be tested against itself.
  for (int i = 0; i < shape->nbCurves; i++) {
    curve2dDef *present = shape->curves[i];
    if (present->nbPoints <= 0 || !present->closed) continue;
    point2dDef first = {present->points[0].x, present->points[0].y};
    if (pointInPolygon2d(&first, polygon)) cuve2dInvert(present);
  }
  freePolygon2d(polygon);
  // The lowest bit of the count is the wanted orientation: inside 2 curves gives 0, an island, and
  // inside 3 gives 1, a hole.
  if (curve->orientation != (count & 1)) cuve2dInvert(curve);
}

/* Appends the curve pointer and widens the box by the curve's box. */
static void appendCurve(shape2dDef *shape, curve2dDef *curve) {
  // The array is full when the count is itself a power of two: at 4 curves the room grows to 8, at
  // 5 nothing is allocated. The null test is needed for the first curve, since roomFor(0) is 1 and
  // the count 0 would not look full. After deletions the array may be larger than roomFor tells,
  // which only brings the next copy forward.
  if (!shape->curves || shape->nbCurves == roomFor(shape->nbCurves)) { /* full */
    curve2dDef **curves = (curve2dDef **)gMallocArray(roomFor(shape->nbCurves + 1), sizeof(curve2dDef *));
    if (shape->nbCurves > 0) memcpy(curves, shape->curves, sizeof(curve2dDef *) * (size_t)shape->nbCurves);
    if (shape->curves) gFree(shape->curves);
    shape->curves = curves;
  }
  shape->curves[shape->nbCurves++] = curve;

  if (curve->minX < shape->minX) shape->minX = curve->minX;
  if (curve->minY < shape->minY) shape->minY = curve->minY;
  if (curve->maxX > shape->maxX) shape->maxX = curve->maxX;
  if (curve->maxY > shape->maxY) shape->maxY = curve->maxY;
}

int shape2dAdd(shape2dDef *shape, curve2dDef *curve) {
  if (!shape || !curve) return 1;
  // Must come before appendCurve, as orientNewCurve expects the array to hold the earlier curves
  // alone. An open curve goes in with its direction and its orientation flag as they were.
  if (curve->closed) orientNewCurve(shape, curve);
  appendCurve(shape, curve);
  return 0;
}

void shape2dTurnCurve(shape2dDef *shape, int index) {
  if (!shape || index < 0 || index >= shape->nbCurves) return;
  curve2dDef *curve = shape->curves[index];
  curve->orientation = cuve2dNormal(curve) > 0.0f ? 0 : 1;
  if (!curve->closed || curve->nbPoints <= 0) return;
  // Unlike shape2dAdd, this turns the one curve only; the curves it contains are left as they run.
  if (curve->orientation != (curvesHolding(shape, curve) & 1)) cuve2dInvert(curve);
}

int shape2dAppend(shape2dDef *shape, curve2dDef *curve) {
  if (!shape || !curve) return 1;
  // No containment test is made and no present curve is turned, so nothing is flattened and the
  // maker answers for the directions of outlines and holes.
  curve->orientation = cuve2dNormal(curve) > 0.0f ? 0 : 1;
  appendCurve(shape, curve);
  return 0;
}

void shape2dMerge(shape2dDef *dst, const shape2dDef *src) {
  if (!dst || !src) return;
  int count = src->nbCurves; /* dst may be src: copy only what was there */
  // The source array is read again through src on each turn, because when dst is src an append may
  // have replaced and freed the array. Each copy is oriented against what dst holds by then, so a
  // hole can change direction in its new shape.
  for (int i = 0; i < count; i++) shape2dAdd(dst, curve2dDup(src->curves[i]));
}

int shape2dDel(shape2dDef *shape, int index) {
  if (!shape || index < 0 || index >= shape->nbCurves) return 1;
  freeCurve2d(shape->curves[index]);
  // Closes the gap: removing index 1 of 4 moves 4 - 1 - 1 = 2 pointers, removing the last moves
  // none. The remaining curves keep their directions, even those that lay inside the removed one.
  memmove(&shape->curves[index], &shape->curves[index + 1],
          sizeof(curve2dDef *) * (size_t)(shape->nbCurves - index - 1));
  if (--shape->nbCurves == 0) {
    gFree(shape->curves);
    // Back to the empty state, so that appendCurve allocates a new array and freeShape2d does not
    // free the old one again.
    shape->curves = NULL;
  }
  recomputeBox(shape);
  return 0;
}

shape2dDef *shape2dUpdate(shape2dDef *shape) {
  if (!shape) return NULL;
  // The curves come first, since recomputeBox only combines the boxes stored in them.
  for (int i = 0; i < shape->nbCurves; i++) curve2dUpdate(shape->curves[i]);
  recomputeBox(shape);
  return shape;
}

void shape2dOnCurveVisible(shape2dDef *shape) {
  for (int i = 0; shape && i < shape->nbCurves; i++) curve2dOnCurveVisible(shape->curves[i]);
}

void shape2dAllVisible(shape2dDef *shape) {
  for (int i = 0; shape && i < shape->nbCurves; i++) curve2dAllVisible(shape->curves[i]);
}

void shape2dNoneVisible(shape2dDef *shape) {
  for (int i = 0; shape && i < shape->nbCurves; i++) curve2dNoneVisible(shape->curves[i]);
}

int shape2dNbPoints(const shape2dDef *shape) {
  int count = 0;
  for (int i = 0; shape && i < shape->nbCurves; i++) count += shape->curves[i]->nbPoints;
  return count;
}

void shape2dMove(shape2dDef *shape, float dx, float dy) {
  if (!shape || shape->nbCurves == 0) return;
  for (int i = 0; i < shape->nbCurves; i++) curve2dMove(shape->curves[i], dx, dy);
  shape->minX += dx;
  shape->maxX += dx;
  shape->minY += dy;
  shape->maxY += dy;
}

void shape2dScale(shape2dDef *shape, float sx, float sy) {
  if (!shape || shape->nbCurves == 0) return;
  for (int i = 0; i < shape->nbCurves; i++) curve2dScale(shape->curves[i], sx, sy);
  shape->minX *= sx;
  shape->maxX *= sx;
  shape->minY *= sy;
  shape->maxY *= sy;
}

void shape2dRotate(shape2dDef *shape, int degrees) {
  if (!shape || shape->nbCurves == 0) return;
  for (int i = 0; i < shape->nbCurves; i++) curve2dRotate(shape->curves[i], degrees);
  // Turning the old box would not do: a circle 2 wide stays 2 wide when turned by 45 degrees,
  // while the corners of its box would then span about 2.83.
  recomputeBox(shape);
}

void shape2dTransform(shape2dDef *shape, const matrix2dDef *m) {
  if (!shape || shape->nbCurves == 0) return;
  for (int i = 0; i < shape->nbCurves; i++) curve2dTransform(shape->curves[i], m);
  recomputeBox(shape);
}

void shape2dParallel(shape2dDef *shape, float distance) {
  if (!shape || shape->nbCurves == 0) return;
  for (int i = 0; i < shape->nbCurves; i++) curve2dParallel(shape->curves[i], distance);
  recomputeBox(shape);
}

void shape2dBarycenter(const shape2dDef *shape, float out[2]) {
  if (!shape || shape->nbCurves == 0) return;
  float x = 0.0f, y = 0.0f;
  for (int i = 0; i < shape->nbCurves; i++) {
    point2dDef centre;
    curve2dBarycenter(shape->curves[i], &centre);
    x += centre.x;
    y += centre.y;
  }
  // The early return for a shape without curves also keeps this division from being by zero.
  out[0] = x / (float)shape->nbCurves;
  out[1] = y / (float)shape->nbCurves;
}

/* --- shape sets --- */

shape2dSetDef *newDebugShape2dSet(const char *file, int line) {
  shape2dSetDef *set = (shape2dSetDef *)gDebugMalloc((int)sizeof *set, file, line);
  set->nbShapes = 0;
  set->shapes = NULL;
  return set;
}

void freeShape2dSet(shape2dSetDef *set) {
  if (!set) return;
  for (int i = 0; i < set->nbShapes; i++) freeShape2d(set->shapes[i]);
  if (set->shapes) gFree(set->shapes);
  gFree(set);
}

shape2dSetDef *debugShape2dSetDup(const shape2dSetDef *set, const char *file, int line) {
  if (!set) return NULL;
  shape2dSetDef *copy = newDebugShape2dSet(file, line);
  if (set->nbShapes > 0) {
    // Exactly as long as the set, with no spare room, because shape2dSetAdd allocates a new array
    // for every shape it appends.
    copy->shapes = (shape2dDef **)gDebugArrayMalloc(set->nbShapes, sizeof(shape2dDef *), 0, file, line);
    for (int i = 0; i < set->nbShapes; i++) copy->shapes[i] = debugShape2dDup(set->shapes[i], file, line);
    copy->nbShapes = set->nbShapes;
  }
  return copy;
}

void shape2dSetAdd(shape2dSetDef *set, shape2dDef *shape) {
  if (!set || !shape) return;
  shape2dDef **shapes = (shape2dDef **)gMallocArray((set->nbShapes + 1), sizeof(shape2dDef *));
  if (set->nbShapes > 0) memcpy(shapes, set->shapes, sizeof(shape2dDef *) * (size_t)set->nbShapes);
  // The pointer itself is stored, not a copy. A shape must be in one set only, and once, because
  // freeShape2dSet frees each entry.
  shapes[set->nbShapes] = shape;
  if (set->shapes) gFree(set->shapes);
  set->shapes = shapes;
  set->nbShapes++;
}

void shape2dSetAddSet(shape2dSetDef *dst, const shape2dSetDef *src) {
  if (!dst || !src) return;
  int count = src->nbShapes; /* dst may be src: copy only what was there */
  for (int i = 0; i < count; i++) shape2dSetAdd(dst, shape2dDup(src->shapes[i]));
}

void shape2dSetDel(shape2dSetDef *set, int index) {
  if (!set || index < 0 || index >= set->nbShapes) return;
  freeShape2d(set->shapes[index]);
  memmove(&set->shapes[index], &set->shapes[index + 1], sizeof(shape2dDef *) * (size_t)(set->nbShapes - index - 1));
  if (--set->nbShapes == 0) {
    gFree(set->shapes);
    set->shapes = NULL;
  }
}

void shape2dSetRm(shape2dSetDef *set, shape2dDef *shape) {
  if (!set || !shape) return;
  for (int i = 0; i < set->nbShapes; i++)
    if (set->shapes[i] == shape) {
      // The shape is freed here, so the caller's pointer is dead afterwards. The search stops at
      // once, as the entries have moved down.
      shape2dSetDel(set, i);
      return;
    }
}

/* --- chunks --- */

int shape2dChunkSize(const shape2dDef *shape) {
  int size = 0;
  // Each curve counts with its own header, while the header of the shape's chunk is left out:
  // payloads of 20 and 30 bytes give 50 plus two headers.
  for (int i = 0; i < shape->nbCurves; i++) size += CHUNK_HEADER + curve2dChunkSize(shape->curves[i]);
  return size;
}

int shape2dSetChunkSize(const shape2dSetDef *set) {
  int size = 0;
  for (int i = 0; i < set->nbShapes; i++) size += CHUNK_HEADER + shape2dChunkSize(set->shapes[i]);
  return size;
}

int writeShape2dChunk(FILE *file, const shape2dDef *shape) {
  // The length goes out before the curves, so shape2dChunkSize must agree with what
  // writeCurve2dChunk writes; otherwise a reader would look for the next chunk in the wrong place.
  if (!writeChunkHeader(file, "shape2d ", shape2dChunkSize(shape))) return 0;
  for (int i = 0; i < shape->nbCurves; i++)
    if (!writeCurve2dChunk(file, shape->curves[i])) return 0;
  return 1;
}

int writeShape2dSetChunk(FILE *file, const shape2dSetDef *set) {
  if (!writeChunkHeader(file, "sha2dset", shape2dSetChunkSize(set))) return 0;
  for (int i = 0; i < set->nbShapes; i++)
    if (!writeShape2dChunk(file, set->shapes[i])) return 0;
  return 1;
}

/* Frees the curves of a shape being read and leaves it empty. */
static void clearShape(shape2dDef *shape) {
  for (int i = 0; i < shape->nbCurves; i++) freeCurve2d(shape->curves[i]);
  if (shape->curves) gFree(shape->curves);
  // The record itself is not freed, as it belongs to the caller, who can still pass it to
  // freeShape2d.
  memset(shape, 0, sizeof *shape);
}

shape2dDef *readShape2dChunk(FILE *file, const chunkDef *header, shape2dDef *shape) {
  memset(shape, 0, sizeof *shape);
  int ok = 1;
  chunkWalkDef walk;
  chunkWalkBegin(&walk, file, header->length);
  // The walk ends after the last child or on bad data, and ok, tested after the loop, tells the
  // two apart. Closed curves get their directions anew from containment as they are added, so a
  // direction kept by shape2dAppend before saving may not survive loading.
  while (ok && chunkWalkNext(&walk, &ok)) {
    if (!chunkIs(&walk.child, "curve2d ")) continue;
    curve2dDef *curve = newCurve2d(0);
    // Until shape2dAdd takes it over, the curve belongs to this function, so a curve that fails to
    // read is freed here and not by clearShape.
    ok = readCurve2dChunk(file, &walk.child, curve) != NULL;
    if (ok)
      shape2dAdd(shape, curve);
    else
      freeCurve2d(curve);
  }
  if (!ok) {
    clearShape(shape);
    return NULL;
  }
  // While curves were added the box grew from zeros and so takes in the origin as well.
  // Recomputing gives the box of the curves alone.
  return shape2dUpdate(shape);
}

/* Frees the shapes of a set being read and leaves it empty. */
static void clearSet(shape2dSetDef *set) {
  for (int i = 0; i < set->nbShapes; i++) freeShape2d(set->shapes[i]);
  if (set->shapes) gFree(set->shapes);
  set->nbShapes = 0;
  set->shapes = NULL;
}

shape2dSetDef *readShape2dSetChunk(FILE *file, const chunkDef *header, shape2dSetDef *set) {
  set->nbShapes = 0;
  set->shapes = NULL;
  int ok = 1;
  chunkWalkDef walk;
  chunkWalkBegin(&walk, file, header->length);
  while (ok && chunkWalkNext(&walk, &ok)) {
    if (!chunkIs(&walk.child, "shape2d ")) continue;
    shape2dDef *shape = newShape2d();
    // The child's header is handed on, so the inner walk is bounded by that shape's own length. On
    // failure the shape comes back empty and only its record is left to free; clearSet then frees
    // the shapes read before it.
    ok = readShape2dChunk(file, &walk.child, shape) != NULL;
    if (ok)
      shape2dSetAdd(set, shape);
    else
      freeShape2d(shape);
  }
  if (!ok) {
    clearSet(set);
    return NULL;
  }
  return set;
}

/* --- shapes files --- */

static int writeShape2dSetFile(FILE *file, const void *set) {
  // Adapter to the untyped callback that saveChunkFile takes; set must point to a shape2dSetDef.
  return writeShape2dSetChunk(file, (const shape2dSetDef *)set);
}

static int readShape2dSetFile(FILE *file, const chunkDef *header, void *set) {
  return readShape2dSetChunk(file, header, (shape2dSetDef *)set) != NULL;
}

int saveShape2dSet(const char *path, const shape2dSetDef *set) { return saveChunkFile(path, writeShape2dSetFile, set); }

shape2dSetDef *loadShape2dSet(const char *path) {
  shape2dSetDef *set = newShape2dSet();
  // On damaged data the reader has already emptied the set, so freeing it below releases just the
  // record and frees no shape twice.
  if (loadChunkFile(path, "sha2dset", readShape2dSetFile, set)) return set;
  freeShape2dSet(set);
  return NULL;
}
