/* Shared helpers of the scene's chunk readers and writers. */
#include "scenechunk.h"

long childEnd(FILE *file, const chunkDef *child) { return ftell(file) + child->length; }

int childFinish(FILE *file, long end) {
  long at = ftell(file);
  if (at < 0 || at > end) return 0;
  return at == end || fseek(file, end, SEEK_SET) == 0;
}

void chunkWalkBegin(chunkWalkDef *walk, FILE *file, int budget) {
  walk->file = file;
  walk->budget = budget;
  walk->end = 0;
  walk->open = 0;
}

int chunkWalkNext(chunkWalkDef *walk, int *ok) {
  if (walk->open) {
    walk->open = 0;
    if (!childFinish(walk->file, walk->end)) return *ok = 0;
    walk->budget -= walk->child.length + CHUNK_HEADER;
  }
  if (walk->budget <= 0) return 0;
  if (!readChildHeader(walk->file, walk->budget, &walk->child)) return *ok = 0;
  walk->end = childEnd(walk->file, &walk->child);
  walk->open = 1;
  return 1;
}

int writeWholeRasterChunk(FILE *file, const rasterDef *raster) {
  long pixels = (long)raster->width * raster->height;
  return writeRasterChunk(file, raster) == pixels && (pixels > 0 || !ferror(file));
}

int writeVectorHolderChunk(FILE *file, const char *tag, const vector3d *v) {
  return writeChunkHeader(file, tag, vector3dChunkSize() + CHUNK_HEADER) && write3dVectorChunk(file, v);
}

int readVectorHolderChunk(FILE *file, const chunkDef *header, vector3d *v) {
  int budget = header->length, found = 0;
  while (budget > 0) {
    chunkDef child;
    if (!readChildHeader(file, budget, &child)) return 0;
    long end = childEnd(file, &child);
    if (chunkIs(&child, "vector3d")) {
      if (!read3dVectorChunk(file, &child, v)) return 0;
      found = 1;
    }
    if (!childFinish(file, end)) return 0;
    budget -= child.length + CHUNK_HEADER;
  }
  return found;
}
