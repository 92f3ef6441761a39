// The L-system and equation chunk readers on arbitrary bytes (one chunk
// with its header): a chunk they accept is written again, copied, and, for
// a few generations, built into a plant or a surface.
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "color.h"
#include "equation3d.h"
#include "fixed.h"
#include "lsystem.h"
#include "zkmem.h"

static int prepare(void) {
  initFixed();
  initColorVar();
  return 1;
}

static void readLsystem(FILE *file, const chunkDef *header) {
  lsystemDef *ls = newLsystem();
  if (readLsystemChunk(file, header, ls)) {
    FILE *out = fopen("/dev/null", "wb");
    if (out) {
      writeLsystemChunk(out, ls);
      fclose(out);
    }
    lsystemDef *copy = lsystemDup(ls);
    /* The text grows exponentially: a few generations of a short text are
       enough to reach every path of the builder within the time a run has. */
    if (copy->generations > 6) copy->generations = 6;
    char *text = lsystemText(copy, NULL);
    if (text && strlen(text) <= 20000) freeObj3d(lsystemBuild(copy, 4));
    gFree(text);
    freeLsystem(copy);
  }
  freeLsystem(ls);
}

static void readEquation(FILE *file, const chunkDef *header) {
  equation3dDef *eq = (equation3dDef *)gMalloc((int)sizeof(equation3dDef));
  memset(eq, 0, sizeof *eq);
  if (readEquation3dChunk(file, header, eq)) {
    equation3dDef *copy = equation3dDup(eq);
    /* at most a few thousand samples per input */
    if (copy->xStep > 0 && copy->yStep > 0 && (copy->xMax - copy->xMin) / copy->xStep < 64 &&
        (copy->yMax - copy->yMin) / copy->yStep < 64)
      freeObj3d(build3dSurface(copy));
    freeEquation3d(copy);
  }
  freeEquation3d(eq);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static int ready = prepare();
  (void)ready;
  FILE *file = fmemopen((void *)data, size, "rb");
  if (!file) return 0;
  chunkDef header;
  if (size > 0 && readChunkHeader(file, &header) && (long)header.length <= (long)size - 12) {
    if (chunkIs(&header, "lsyseme ")) readLsystem(file, &header);
    if (chunkIs(&header, "surfac3d")) readEquation(file, &header);
  }
  fclose(file);
  return 0;
}
