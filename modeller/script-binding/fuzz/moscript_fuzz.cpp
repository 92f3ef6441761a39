// Feeds arbitrary bytes as a "moscript" chunk: the reader must stay inside
// the payload, leave terminated texts and free what it read.
#include <stdio.h>
#include <string.h>

#include "3dmodzks.h"

// The library links the port layer, whose logic entry is the program's;
// the target never starts the port.
int mainApp(int, char **) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FILE *file = fmemopen((void *)data, size, "rb");
  if (!file) return 0;
  chunkDef header;
  if (readChunkHeader(file, &header)) {
    modelerScriptDef target = {};
    long start = ftell(file);
    readModelerScriptChunk(file, &header, &target);
    if (ftell(file) - start > header.length) __builtin_trap();
    if (target.identifier) (void)strlen(target.identifier);
    if (target.author) (void)strlen(target.author);
    modelerScriptClearIdentity(&target);
  }
  fclose(file);
  return 0;
}
