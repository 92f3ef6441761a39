// Reads a "palobj  " or "mpalobj " chunk (header included; the header's tag
// picks the reader). A palette that reads is valid: its expansion and
// lookups run, and it writes back to the same length and payload.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "mpalwin.h"
#include "palwin.h"
#include "zkmem.h"

static void checkSame(const unsigned char *data, size_t size, char *out, size_t outSize) {
  if (outSize > size || memcmp(out + 8, data + 8, outSize - 8) != 0) abort();
  free(out);
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size) {
  FILE *file = fmemopen((void *)data, size, "rb");
  if (!file) return 0;
  chunkDef header;
  char *out = NULL;
  size_t outSize = 0;
  if (readChunkHeader(file, &header)) {
    if (chunkIs(&header, "mpalobj ")) {
      mPaletteObjDef palette = {0, 0, NULL};
      if (readMPaletteObjChunk(file, &header, &palette)) {
        gFree(mPaletteObjToPalette(&palette));
        mPaletteObjGetLevel(&palette, (float)data[size - 1] * 1.37f - 20.0f);
        FILE *back = open_memstream(&out, &outSize);
        writeMPaletteObjChunk(back, &palette);
        fclose(back);
        checkSame(data, size, out, outSize);
        gFree(palette.levels);
      }
    } else {
      paletteObjDef palette = {0, 0, NULL};
      if (readPaletteObjChunk(file, &header, &palette)) {
        gFree(paletteObjToPalette(&palette));
        paletteObjGetColor(&palette, (float)data[size - 1] * 1.37f - 20.0f);
        FILE *back = open_memstream(&out, &outSize);
        writePaletteObjChunk(back, &palette);
        fclose(back);
        checkSame(data, size, out, outSize);
        gFree(palette.colors);
      }
    }
  }
  fclose(file);
  return 0;
}
