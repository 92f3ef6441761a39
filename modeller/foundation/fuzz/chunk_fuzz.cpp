// Walks arbitrary bytes as a chunk file: the root header, then children
// within each parent's budget, reading the primitive chunks and descending
// into "record  " chunks (a 32-bit field followed by children).
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include "chunk.h"
#include "zkmem.h"

static int walk(FILE *file, int budget, int depth) {
  while (budget > 0) {
    chunkDef child;
    if (!readChildHeader(file, budget, &child)) return 0;
    int ok;
    if (chunkIs(&child, "byte    ")) {
      unsigned char v;
      ok = readByteChunk(file, &child, &v);
    } else if (chunkIs(&child, "word    ")) {
      int16_t v;
      ok = readWordChunk(file, &child, &v);
    } else if (chunkIs(&child, "dword   ")) {
      int32_t v;
      ok = readDwordChunk(file, &child, &v);
    } else if (chunkIs(&child, "float   ")) {
      float v;
      ok = readFloatChunk(file, &child, &v);
    } else if (chunkIs(&child, "string  ")) {
      char *text = NULL;
      ok = readStringChunk(file, &child, &text);
      if (ok) gFree(text);
    } else if (chunkIs(&child, "record  ") && depth < 32) {
      int32_t field;
      ok = child.length >= 4 && readBigInt32(file, &field) && walk(file, child.length - 4, depth + 1);
    } else {
      ok = skipChunk(file, &child);
    }
    if (!ok) return 0;
    budget -= child.length + 12;
  }
  return 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  FILE *file = fmemopen((void *)data, size, "rb");
  if (!file) return 0;
  chunkDef root;
  if (readChunkHeader(file, &root)) walk(file, root.length, 0);
  fclose(file);
  return 0;
}
