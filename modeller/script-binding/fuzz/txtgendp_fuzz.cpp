// Fuzz target: a "txtgendp" chunk (with its "strucval", "dispval ",
// "value   " and "moscript" children) or a bare "strucval" chunk read from
// arbitrary bytes; what is read is written again and freed.
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "3dtxtgen.h"
#include "structs.h"
#include "zkmem.h"

int mainApp(int, char **) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FILE *f = tmpfile();
  if (!f) return 0;
  fwrite(data, 1, size, f);
  rewind(f);
  chunkDef header;
  FILE *sink = fopen("/dev/null", "wb");
  if (readChunkHeader(f, &header)) {
    if (chunkIs(&header, "txtgendp")) {
      textureGenDispDef record;
      memset(&record, 0, sizeof record);
      if (readTextureGenDisplayChunk(f, &header, &record)) {
        textureGenDispDef *copy = textureGenDispDup(&record);
        writeTextureGenDisplayChunk(sink, copy);
        freeTextureGenDisp(copy);
        if (record.name) gFree(record.name);
        freeValueStruct(record.params);
        if (record.raw) gFree(record.raw);
      }
    } else if (chunkIs(&header, "strucval")) {
      valueStructDef *list = newValueStruct(NULL);
      if (readValueStructChunk(f, &header, list)) {
        valueStructDef *copy = valueStructDup(list);
        writeValueStructChunk(sink, copy);
        freeValueStruct(copy);
      }
      freeValueStruct(list);
    }
  }
  if (sink) fclose(sink);
  fclose(f);
  return 0;
}
