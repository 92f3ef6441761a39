/* Polygons of whole-number points in screen and raster space, with their
   "intpoly " chunk: copying, joining, scaling and moving, the even-odd
   inside test, the bounding box, the length, the crossing of a vertical
   line, a texture-mapped fill between two 8-bit canvases, and three point
   and segment computations (the foot of a perpendicular, the nearest point
   of a segment, the crossing of two segments).

   A polygon owns its point array (null when count is 0); the record and the
   array come from the tracked allocator. Products are formed in 64 bits, so
   coordinates up to 2^20 in size give exact results. Functions given a
   polygon without points leave their outputs alone unless stated. */
#ifndef INTPOLY_H
#define INTPOLY_H

#include <stdio.h>

#include "canvas.h"
#include "chunk.h"

typedef struct {
  int x;
  int y;
} intPointDef;

typedef struct {
  int count;
  intPointDef *points; /* null when count is 0 */
} polygonDef;

/* A polygon of count zeroed points (count <= 0: none). */
polygonDef *newDebugPolygon(int count, const char *file, int line);
#define newPolygon(count) newDebugPolygon((count), __FILE__, __LINE__)
/* A new polygon with a copy of the points; null gives null. */
polygonDef *dupDebugPolygon(const polygonDef *polygon, const char *file, int line);
#define dupPolygon(polygon) dupDebugPolygon((polygon), __FILE__, __LINE__)
/* Frees the point array and the record; null is ignored. */
void freePolygon(polygonDef *polygon);

/* Fills result (its old points are not freed) with a new array: the points
   of first, then those of second, a last point of first equal to the first
   point of second being taken once. One polygon empty: a copy of the other.
   result may be first or second (the caller then still owns their old
   array). */
void addPolygons(const polygonDef *first, const polygonDef *second, polygonDef *result);
/* Every coordinate v becomes (factor v) >> 12 (factor with 12 fraction bits). */
void polygonScale(polygonDef *polygon, int factor);
void polygonTranslate(polygonDef *polygon, int dx, int dy);
/* 1 when (x, y) lies inside the closed polygon by the even-odd rule. */
int insidePolygon(const polygonDef *polygon, int x, int y);
/* Length of the open polyline through the points, truncated to a whole
   number; 0 with fewer than two points. */
int polygonLen(const polygonDef *polygon);
/* Smallest and largest x and y of the points. */
void polygonExtent(const polygonDef *polygon, intPointDef *min, intPointDef *max);
/* Finds the first segment of the open polyline whose x values span x (ends
   included), stores (x, y on that segment) in point and returns the index
   of the segment's second point; -1 with point unchanged when none does. */
int firstXOnPolygon(const polygonDef *polygon, int x, intPointDef *point);
/* Reverses the order of the points in place; returns count / 2. */
int swapPolygonPoints(polygonDef *polygon);

/* Copies texels of source into the polygon's area of dest, mapping each
   polygon point to its texture point (u, v) and interpolating affinely
   along the edges and the rows. Edges that go down on screen bound a row on
   the right, so only clockwise polygons draw. rowOffset moves the drawing
   down. Rows and columns outside dest, and texels outside source, are
   skipped; a polygon of fewer than three points draws nothing. */
void drawTexturedPolygon(const polygonDef *polygon, const intPointDef *texturePoints, const canvasDef *source,
                         int rowOffset, canvasDef *dest);

/* "intpoly ": payload count, then x and y of each point, all 32-bit
   big-endian. The size is the payload (4 + 8 count); the writer writes the
   whole chunk and returns 1 when every write succeeded. The reader, called
   after the header, fills the caller's record with a new point array and
   returns it; a count that is negative or that the payload cannot hold, or
   an early end of file, return null with the record empty (count 0, no
   points; an array it held is not freed). Payload bytes beyond the points
   are skipped. */
int polygonChunkSize(const polygonDef *polygon);
int writePolygonChunk(FILE *file, const polygonDef *polygon);
polygonDef *readPolygonChunk(FILE *file, const chunkDef *header, polygonDef *polygon);

/* The foot of the perpendicular from p to the line through a and b (a when
   a = b). */
void point2Line(const intPointDef *a, const intPointDef *b, const intPointDef *p, intPointDef *result);
/* The point of segment ab nearest to p. */
void point2Seg(const intPointDef *a, const intPointDef *b, const intPointDef *p, intPointDef *result);
/* 1 when segments ab and cd cross, else 0. The crossing point of the two
   lines is stored in result in both cases, except for parallel or
   degenerate segments (0, result unchanged). */
int segIntersect(const intPointDef *a, const intPointDef *b, const intPointDef *c, const intPointDef *d,
                 intPointDef *result);

#endif
