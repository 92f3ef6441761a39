// Reads an "intpoly " chunk (header included) from the input; a chunk that
// reads must write back to the same payload.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "intpoly.h"
#include "zkmem.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size) {
  FILE *file = fmemopen((void *)data, size, "rb");
  if (!file) return 0;
  chunkDef header;
  polygonDef polygon = {0, NULL};
  if (readChunkHeader(file, &header) && readPolygonChunk(file, &header, &polygon)) {
    char *out = NULL;
    size_t outSize = 0;
    FILE *back = open_memstream(&out, &outSize);
    writePolygonChunk(back, &polygon);
    fclose(back);
    if (outSize > size || memcmp(out + 12, data + 12, outSize - 12) != 0) abort();
    free(out);
    if (polygon.points) gFree(polygon.points);
  }
  fclose(file);
  return 0;
}
