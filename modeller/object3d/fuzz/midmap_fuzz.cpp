// The "midmap  " chunk reader on arbitrary bytes: it must refuse bad data
// whole (nothing left allocated) and never read past what it was given.
#include <stdint.h>
#include <stdio.h>

#include "color.h"
#include "midmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static int ready = (initColorVar(), 1);
  (void)ready;
  if (size == 0) return 0;
  FILE *file = fmemopen((void *)data, size, "rb");
  if (!file) return 0;
  chunkDef header;
  if (readChunkHeader(file, &header)) {
    midmapDef *map = NULL;
    if (readMidmapChunk(file, &header, &map) && map) {
      /* Exercise what a loaded map goes through when drawn and saved. */
      midmapSetType(map, MIDMAP_CANVAS);
      midmapSetType(map, MIDMAP_RASTER);
      FILE *out = fopen("/dev/null", "wb");
      if (out) {
        writeMidmapChunk(out, map);
        fclose(out);
      }
    } else if (map) {
      __builtin_trap(); /* a refused chunk must leave no map */
    }
    freeMidmap(map);
  }
  fclose(file);
  return 0;
}
