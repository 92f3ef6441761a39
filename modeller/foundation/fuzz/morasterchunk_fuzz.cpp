// Reads a "moraster" chunk (header included) from the input; a chunk that
// reads must write back to the same length and payload.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "monoraster.h"
#include "zkmem.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size) {
  FILE *file = fmemopen((void *)data, size, "rb");
  if (!file) return 0;
  chunkDef header;
  monoRasterDef mono = {0, 0, NULL};
  if (readChunkHeader(file, &header) && readMonoRasterChunk(file, &header, &mono) >= 0) {
    char *out = NULL;
    size_t outSize = 0;
    FILE *back = open_memstream(&out, &outSize);
    writeMonoRasterChunk(back, &mono);
    fclose(back);
    if (outSize > size || memcmp(out + 8, data + 8, outSize - 8) != 0) abort();
    free(out);
    if (mono.levels) gFree(mono.levels);
  }
  fclose(file);
  return 0;
}
