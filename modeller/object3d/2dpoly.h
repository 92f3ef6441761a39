/* 2D polygons and arrays of them: open lists of points through which curves,
   shapes, glyph outlines and splines hand geometry on, with their "poly2d  "
   chunk. A polygon owns its point array (none when it has no point); an
   array owns its polygon records (held by value) and their points. Whether a
   polygon is read as closed is the caller's business. */
#ifndef ZK2DPOLY_H
#define ZK2DPOLY_H

#include <stdio.h>

#include "2dmatrix.h"
#include "chunk.h"

typedef struct {
  int nbPoints;
  point2dDef *points; /* null when nbPoints is 0 */
} polygon2dDef;

typedef struct {
  int nbPolygons;
  polygon2dDef *polygons; /* by value; null when nbPolygons is 0 */
} polygon2dArrayDef;

/* A polygon of n uninitialised points (n <= 0: none). */
polygon2dDef *newDebugPolygon2d(int n, const char *file, int line);
#define newPolygon2d(n) newDebugPolygon2d((n), __FILE__, __LINE__)
/* Frees the points and the record; null is ignored. */
void freePolygon2d(polygon2dDef *polygon);
/* An independent copy; null for null. */
polygon2dDef *debugPolygon2dDup(const polygon2dDef *polygon, const char *file, int line);
#define polygon2dDup(polygon) debugPolygon2dDup((polygon), __FILE__, __LINE__)

/* An empty array record (no polygon). */
polygon2dArrayDef *newDebugPolygon2dArray(const char *file, int line);
#define newPolygon2dArray() newDebugPolygon2dArray(__FILE__, __LINE__)
/* Appends copies of all of src's polygons to dst (src unchanged); nothing
   when either is null or src holds no polygon. */
void polygon2dArrayAdd(polygon2dArrayDef *dst, const polygon2dArrayDef *src);
/* Appends a copy of one polygon; nothing when either is null. */
void polygon2dArrayInsert(polygon2dArrayDef *array, const polygon2dDef *polygon);
/* Adds the offset to every point of every polygon; null array: nothing. */
void polygon2dArrayMove(polygon2dArrayDef *array, const point2dDef *offset);
/* Frees every polygon's points, the polygon records and the array; null
   is ignored. */
void freePolygon2dArray(polygon2dArrayDef *array);

/* "poly2d  ": the count, then x and y per point. The size is the payload
   (4 + 8 n); the writer writes the whole chunk and returns 1 when every
   write succeeded. The reader, called after the header, fills the caller's
   record with a new point array and returns it; a negative count, a count
   the payload cannot hold or an early end of file return null with the
   record empty (nbPoints 0, no points; an array it held is not freed).
   Bytes of the payload beyond the points are skipped. */
int polygon2dChunkSize(const polygon2dDef *polygon);
int writePolygon2dChunk(FILE *file, const polygon2dDef *polygon);
polygon2dDef *readPolygon2dChunk(FILE *file, const chunkDef *header, polygon2dDef *polygon);

#endif
