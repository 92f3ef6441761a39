// Reads a "raster  " chunk (header included) from the input; a chunk that
// reads must write back to the same length and payload.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "raster.h"
#include "zkmem.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size) {
  FILE *file = fmemopen((void *)data, size, "rb");
  if (!file) return 0;
  chunkDef header;
  rasterDef raster = {0, 0, NULL};
  if (readChunkHeader(file, &header) && readRasterChunk(file, &header, &raster) >= 0) {
    char *out = NULL;
    size_t outSize = 0;
    FILE *back = open_memstream(&out, &outSize);
    writeRasterChunk(back, &raster);
    fclose(back);
    if (outSize > size || memcmp(out + 8, data + 8, outSize - 8) != 0) abort();
    free(out);
    if (raster.pixels) gFree(raster.pixels);
  }
  fclose(file);
  return 0;
}
