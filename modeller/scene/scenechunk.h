/* What the chunk readers and writers of the scene share: walking the
   children of a payload within its budget, checking that a child's reader
   ended where the child ends, and the chunks that wrap one "vector3d". */
#ifndef SCENECHUNK_H
#define SCENECHUNK_H

#include <stdio.h>

#include "3dmath.h"
#include "chunk.h"
#include "raster.h"

#define CHUNK_HEADER 12

/* The file position where a child whose header was just read ends. */
long childEnd(FILE *file, const chunkDef *child);
/* After a child's reader: 1 when the stream stands at end or before it (it
   is then moved to end: what the reader left is skipped), 0 when the
   reader went past it. */
int childFinish(FILE *file, long end);

/* Walks the children of a payload within its budget:
     chunkWalkDef walk;
     chunkWalkBegin(&walk, file, budget);
     while (ok && chunkWalkNext(&walk, &ok)) { ... walk.child ... }
   Each chunkWalkNext finishes the child before it (childFinish) and reads
   the next header. It gives 0 at the end of the budget, and also clears
   *ok when a header does not fit or a reader went past its child. */
typedef struct {
  FILE *file;
  int budget;
  long end;
  int open; /* a child's header has been read and not finished */
  chunkDef child;
} chunkWalkDef;
void chunkWalkBegin(chunkWalkDef *walk, FILE *file, int budget);
int chunkWalkNext(chunkWalkDef *walk, int *ok);

/* The "raster  " chunk of the raster; 1 when all of it was written (also
   for a raster without pixels). */
int writeWholeRasterChunk(FILE *file, const rasterDef *raster);

/* A chunk of the given tag holding one "vector3d" (payload 24). */
int writeVectorHolderChunk(FILE *file, const char *tag, const vector3d *v);
/* Reads the "vector3d" child of such a chunk into v (other children are
   skipped); 0 on bad data or when no vector came. */
int readVectorHolderChunk(FILE *file, const chunkDef *header, vector3d *v);

#endif
