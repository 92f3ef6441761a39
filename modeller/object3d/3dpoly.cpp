/* 3D polygons and the "poly3d  " chunk. */
#include "3dpoly.h"

#include <string.h>

#include "zkmem.h"

// The caller's file and line go on to both allocations; the newPolygon3d macro fills them in. The
// count is clamped so that a null array goes with a count of 0, which lets the loops below run
// without a null test.
polygon3dDef *newDebugPolygon3d(int n, const char *file, int line) {
  polygon3dDef *polygon = (polygon3dDef *)gDebugMalloc((int)sizeof *polygon, file, line);
  polygon->nbPoints = n > 0 ? n : 0;
  polygon->points = n > 0 ? (point3dDef *)gDebugArrayMalloc(n, sizeof(point3dDef), 0, file, line) : NULL;
  return polygon;
}

void freePolygon3d(polygon3dDef *polygon) {
  if (!polygon) return;
  if (polygon->points) gFree(polygon->points);
  gFree(polygon);
}

polygon3dDef *debugPolygon3dDup(const polygon3dDef *polygon, const char *file, int line) {
  if (!polygon) return NULL;
  // A record with a count but no array is copied as an empty polygon, so memcpy never reads a null
  // source.
  polygon3dDef *copy = newDebugPolygon3d(polygon->points ? polygon->nbPoints : 0, file, line);
  if (copy->nbPoints > 0) memcpy(copy->points, polygon->points, sizeof(point3dDef) * (size_t)copy->nbPoints);
  return copy;
}

void transformPolygon3d(polygon3dDef *polygon, const matrix3d *m) {
  for (int i = 0; i < polygon->nbPoints; i++) {
    // The result goes through a local because pointTransform must not write over its own input.
    point3d moved;
    pointTransform(&moved, &polygon->points[i].local, m);
    polygon->points[i].local = moved;
  }
}

int polygon3dChunkSize(const polygon3dDef *polygon) { return 4 + 12 * polygon->nbPoints; }

int writePolygon3dChunk(FILE *file, const polygon3dDef *polygon) {
  if (!writeChunkHeader(file, "poly3d  ", polygon3dChunkSize(polygon)) || !writeBigInt32(file, polygon->nbPoints))
    return 0;
  for (int i = 0; i < polygon->nbPoints; i++) {
    const vector3d *p = &polygon->points[i].local;
    if (!writeBigFloat(file, p->x) || !writeBigFloat(file, p->y) || !writeBigFloat(file, p->z)) return 0;
  }
  return 1;
}

polygon3dDef *readPolygon3dChunk(FILE *file, const chunkDef *header, polygon3dDef *polygon) {
  polygon->nbPoints = 0;
  polygon->points = NULL;
  int32_t n;
  if (header->length < 4 || !readBigInt32(file, &n)) return NULL;
  // Tested before allocating, so a damaged count cannot drive the allocation, and 4 + 12 * n below
  // stays within the payload. A 40-byte payload holds (40 - 4) / 12 = 3 points.
  if (!chunkCountFits(n, 12, header->length - 4, sizeof(point3dDef))) return NULL;
  point3dDef *points = n > 0 ? (point3dDef *)gMallocArray(n, sizeof(point3dDef)) : NULL;
  if (points) memset(points, 0, sizeof(point3dDef) * (size_t)n);
  int ok = 1;
  for (int i = 0; ok && i < n; i++) {
    vector3d *p = &points[i].local;
    ok = readBigFloat(file, &p->x) && readBigFloat(file, &p->y) && readBigFloat(file, &p->z);
  }
  // Reduces a copy of the header to the bytes after the points: 44 bytes with 3 points leave 44 -
  // 40 = 4 to skip.
  chunkDef rest = *header;
  rest.length -= 4 + 12 * n;
  if (!ok || !skipChunk(file, &rest)) {
    if (points) gFree(points);
    return NULL;
  }
  // Filled in only after the last read succeeded; until then the record stays empty.
  polygon->nbPoints = n;
  polygon->points = points;
  return polygon;
}
