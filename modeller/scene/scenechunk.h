/* What the chunk readers and writers of the scene share: whole raster
   chunks and the chunks that wrap one "vector3d" (the child walker is the
   container's, chunk.h). */
#ifndef SCENECHUNK_H
#define SCENECHUNK_H

#include <stdio.h>

#include "3dmath.h"
#include "chunk.h"
#include "raster.h"

/* The "raster  " chunk of the raster; 1 when all of it was written (also
   for a raster without pixels). */
int writeWholeRasterChunk(FILE *file, const rasterDef *raster);

/* A chunk of the given tag holding one "vector3d" (payload 24). */
int writeVectorHolderChunk(FILE *file, const char *tag, const vector3d *v);
/* Reads the "vector3d" child of such a chunk into v (other children are
   skipped); 0 on bad data or when no vector came. */
int readVectorHolderChunk(FILE *file, const chunkDef *header, vector3d *v);

#endif
