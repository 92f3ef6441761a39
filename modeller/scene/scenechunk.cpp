/* Shared helpers of the scene's chunk readers and writers. */
#include "scenechunk.h"

int writeWholeRasterChunk(FILE *file, const rasterDef *raster) {
  // Widened before multiplying, so the product is not formed in int.
  long pixels = (long)raster->width * raster->height;
  // With no pixels, a count of 0 means success and failure alike, so the stream's error flag
  // decides.
  return writeRasterChunk(file, raster) == pixels && (pixels > 0 || !ferror(file));
}

int writeVectorHolderChunk(FILE *file, const char *tag, const vector3d *v) {
  return writeChunkHeader(file, tag, vector3dChunkSize() + CHUNK_HEADER) && write3dVectorChunk(file, v);
}

int readVectorHolderChunk(FILE *file, const chunkDef *header, vector3d *v) {
  // Without found, an empty payload would pass as success. If several vectors come, the last one
  // stays in v.
  int ok = 1, found = 0;
  chunkWalkDef walk;
  chunkWalkBegin(&walk, file, header->length);
  while (ok && chunkWalkNext(&walk, &ok))
    if (chunkIs(&walk.child, "vector3d")) found = ok = read3dVectorChunk(file, &walk.child, v) != NULL;
  return ok && found;
}
