/* 2D polygons, arrays of 2D polygons and the "poly2d  " chunk. */
#include "2dpoly.h"

#include <string.h>

#include "zkmem.h"

/* A copy of n points (none for n <= 0). */
static point2dDef *dupPoints(const point2dDef *points, int n, const char *file, int line) {
  if (n <= 0 || !points) return NULL;
  point2dDef *copy = (point2dDef *)gDebugArrayMalloc(n, sizeof(point2dDef), 0, file, line);
  memcpy(copy, points, sizeof(point2dDef) * (size_t)n);
  return copy;
}

polygon2dDef *newDebugPolygon2d(int n, const char *file, int line) {
  polygon2dDef *polygon = (polygon2dDef *)gDebugMalloc((int)sizeof *polygon, file, line);
  // A negative count is stored as 0 and paired with a null array, so loops over the points do
  // nothing.
  polygon->nbPoints = n > 0 ? n : 0;
  polygon->points = n > 0 ? (point2dDef *)gDebugArrayMalloc(n, sizeof(point2dDef), 0, file, line) : NULL;
  return polygon;
}

void freePolygon2d(polygon2dDef *polygon) {
  if (!polygon) return;
  // An empty polygon has no point array, only the record itself.
  if (polygon->points) gFree(polygon->points);
  gFree(polygon);
}

polygon2dDef *debugPolygon2dDup(const polygon2dDef *polygon, const char *file, int line) {
  if (!polygon) return NULL;
  polygon2dDef *copy = (polygon2dDef *)gDebugMalloc((int)sizeof *copy, file, line);
  copy->nbPoints = polygon->nbPoints > 0 ? polygon->nbPoints : 0;
  copy->points = dupPoints(polygon->points, polygon->nbPoints, file, line);
  return copy;
}

polygon2dArrayDef *newDebugPolygon2dArray(const char *file, int line) {
  polygon2dArrayDef *array = (polygon2dArrayDef *)gDebugMalloc((int)sizeof *array, file, line);
  // An empty array has no record block; the first append allocates it.
  array->nbPolygons = 0;
  array->polygons = NULL;
  return array;
}

/* Replaces the array's records by a new array holding the old records
   (their points move, they are not copied) followed by copies of the
   given polygons. */
static void appendCopies(polygon2dArrayDef *array, const polygon2dDef *added, int count) {
  // The block is sized exactly, with no spare room, so each append allocates a new one and copies
  // every old record.
  int total = array->nbPolygons + count;
  polygon2dDef *records = (polygon2dDef *)gMallocArray(total, sizeof(polygon2dDef));
  // Copies only counts and pointers, so the existing point arrays stay where they are and now
  // belong to the new records.
  if (array->nbPolygons > 0) memcpy(records, array->polygons, sizeof(polygon2dDef) * (size_t)array->nbPolygons);
  for (int i = 0; i < count; i++) {
    polygon2dDef *dst = &records[array->nbPolygons + i];
    dst->nbPoints = added[i].nbPoints > 0 ? added[i].nbPoints : 0;
    dst->points = dupPoints(added[i].points, added[i].nbPoints, __FILE__, __LINE__);
  }
  // Frees the record block alone, since its point arrays live on in the new one. It must come
  // after the loop: when an array is added to itself, the added polygons are read from this very
  // block.
  if (array->polygons) gFree(array->polygons);
  array->polygons = records;
  array->nbPolygons = total;
}

void polygon2dArrayAdd(polygon2dArrayDef *dst, const polygon2dArrayDef *src) {
  if (!dst || !src || src->nbPolygons <= 0) return;
  // The points are duplicated, so src keeps its own polygons and both arrays must still be freed.
  appendCopies(dst, src->polygons, src->nbPolygons);
}

void polygon2dArrayInsert(polygon2dArrayDef *array, const polygon2dDef *polygon) {
  if (!array || !polygon) return;
  // Treats the single polygon as a list of one; the caller keeps the original.
  appendCopies(array, polygon, 1);
}

void polygon2dArrayMove(polygon2dArrayDef *array, const point2dDef *offset) {
  if (!array) return;
  for (int i = 0; i < array->nbPolygons; i++) {
    polygon2dDef *polygon = &array->polygons[i];
    for (int j = 0; j < polygon->nbPoints; j++) {
      // The offset is read afresh for each point, so it must not be one of the points being moved.
      polygon->points[j].x += offset->x;
      polygon->points[j].y += offset->y;
    }
  }
}

void freePolygon2dArray(polygon2dArrayDef *array) {
  if (!array) return;
  // The point arrays go first, because their pointers are stored in the record block freed next.
  for (int i = 0; i < array->nbPolygons; i++)
    if (array->polygons[i].points) gFree(array->polygons[i].points);
  if (array->polygons) gFree(array->polygons);
  gFree(array);
}

// A count of 4 bytes, then two 4-byte floats a point: a triangle takes 28.
int polygon2dChunkSize(const polygon2dDef *polygon) { return 4 + 8 * polygon->nbPoints; }

int writePolygon2dChunk(FILE *file, const polygon2dDef *polygon) {
  if (!writeChunkHeader(file, "poly2d  ", polygon2dChunkSize(polygon)) || !writeBigInt32(file, polygon->nbPoints))
    return 0;
  for (int i = 0; i < polygon->nbPoints; i++)
    if (!writeBigFloat(file, polygon->points[i].x) || !writeBigFloat(file, polygon->points[i].y)) return 0;
  return 1;
}

polygon2dDef *readPolygon2dChunk(FILE *file, const chunkDef *header, polygon2dDef *polygon) {
  // Cleared before anything can fail, so a failed read leaves an empty polygon. A point array the
  // record already held is not freed here.
  polygon->nbPoints = 0;
  polygon->points = NULL;
  int32_t n;
  if (header->length < 4 || !readBigInt32(file, &n)) return NULL;
  // Checks the count against the bytes left after the count field, at 8 a point, before memory is
  // requested for it.
  if (!chunkCountFits(n, 8, header->length - 4, sizeof(point2dDef))) return NULL;
  point2dDef *points = n > 0 ? (point2dDef *)gMallocArray(n, sizeof(point2dDef)) : NULL;
  int ok = 1;
  for (int i = 0; ok && i < n; i++) ok = readBigFloat(file, &points[i].x) && readBigFloat(file, &points[i].y);
  chunkDef rest = *header;
  // Whatever follows the points is skipped so that the file stands at the end of the chunk: a
  // payload of 30 bytes with 3 points leaves 2.
  rest.length -= 4 + 8 * n;
  if (!ok || !skipChunk(file, &rest)) {
    // Until success the array belongs to this function alone, so each failure after the allocation
    // must release it.
    if (points) gFree(points);
    return NULL;
  }
  polygon->nbPoints = n;
  polygon->points = points;
  return polygon;
}
