// Feeds arbitrary bytes to the "sha2dset" reader. A refused chunk must
// leave the set empty; an accepted one must write back whole and read
// again.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "2dshape.h"
#include "fixed.h"

static std::string written(const shape2dSetDef *set) {
  FILE *file = tmpfile();
  if (!file || !writeShape2dSetChunk(file, set)) __builtin_trap();
  std::string bytes((size_t)ftell(file), '\0');
  rewind(file);
  if (fread(&bytes[0], 1, bytes.size(), file) != bytes.size()) __builtin_trap();
  fclose(file);
  return bytes;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static int ready = (initFixed(), 1);
  (void)ready;
  if (size == 0) return 0;
  FILE *file = fmemopen((void *)data, size, "rb");
  if (!file) return 0;
  chunkDef header;
  shape2dSetDef *set = newShape2dSet();
  if (readChunkHeader(file, &header)) {
    if (readShape2dSetChunk(file, &header, set)) {
      std::string bytes = written(set);
      if ((int)bytes.size() != 12 + shape2dSetChunkSize(set)) __builtin_trap();
      FILE *again = fmemopen(&bytes[0], bytes.size(), "rb");
      shape2dSetDef *back = newShape2dSet();
      if (!again || !readChunkHeader(again, &header) || !readShape2dSetChunk(again, &header, back) ||
          back->nbShapes != set->nbShapes)
        __builtin_trap(); /* what was written must read again */
      freeShape2dSet(back);
      fclose(again);
    } else if (set->nbShapes != 0 || set->shapes) {
      __builtin_trap(); /* a refused chunk must leave nothing behind */
    }
  }
  freeShape2dSet(set);
  fclose(file);
  return 0;
}
