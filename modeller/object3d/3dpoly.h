/* 3D polygons: open lists of vertex records of which only the local
   position carries the polygon (the other fields are neither set nor read),
   with their "poly3d  " chunk. A polygon owns its point array (none when it
   has no point). */
#ifndef ZK3DPOLY_H
#define ZK3DPOLY_H

#include <stdio.h>

#include "3dmath.h"
#include "chunk.h"

typedef struct {
  int nbPoints;
  point3dDef *points; /* null when nbPoints is 0 */
} polygon3dDef;

/* A polygon of n uninitialised vertex records (n <= 0: none). */
polygon3dDef *newDebugPolygon3d(int n, const char *file, int line);
#define newPolygon3d(n) newDebugPolygon3d((n), __FILE__, __LINE__)
/* Frees the points and the record; null is ignored. */
void freePolygon3d(polygon3dDef *polygon);
/* An independent copy of every record; null for null. */
polygon3dDef *debugPolygon3dDup(const polygon3dDef *polygon, const char *file, int line);
#define polygon3dDup(polygon) debugPolygon3dDup((polygon), __FILE__, __LINE__)
/* Replaces each local position by its image under m (rotation part and
   translation column). */
void transformPolygon3d(polygon3dDef *polygon, const matrix3d *m);

/* "poly3d  ": the count, then the local x, y, z per point. The size is the
   payload (4 + 12 n); the writer writes the whole chunk and returns 1 when
   every write succeeded. The reader, called after the header, fills the
   caller's record with a new point array (other fields of each record
   zero) and returns it; a negative count, a count the payload cannot hold
   or an early end of file return null with the record empty. Bytes of the
   payload beyond the points are skipped. */
int polygon3dChunkSize(const polygon3dDef *polygon);
int writePolygon3dChunk(FILE *file, const polygon3dDef *polygon);
polygon3dDef *readPolygon3dChunk(FILE *file, const chunkDef *header, polygon3dDef *polygon);

#endif
