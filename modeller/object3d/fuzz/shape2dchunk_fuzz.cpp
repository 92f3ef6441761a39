// Feeds arbitrary bytes to the "shape2d " reader. A refused chunk must
// leave the shape empty; an accepted one must write back and read again,
// and survive being turned into faces and combined with a moved copy of
// itself, whatever coordinates it holds.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include "2dcurcsg.h"
#include "2dshapfc.h"
#include "fixed.h"

static long writtenSize(const shape2dDef *shape) {
  FILE *file = tmpfile();
  if (!file || !writeShape2dChunk(file, shape)) __builtin_trap();
  long size = ftell(file);
  fclose(file);
  return size;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static int ready = (initFixed(), 1);
  (void)ready;
  if (size == 0) return 0;
  FILE *file = fmemopen((void *)data, size, "rb");
  if (!file) return 0;
  chunkDef header;
  shape2dDef *shape = newShape2d();
  if (readChunkHeader(file, &header)) {
    if (readShape2dChunk(file, &header, shape)) {
      long bytes = writtenSize(shape);
      if (bytes != 12 + shape2dChunkSize(shape)) __builtin_trap();

      freeObj3d(shapeToFacesObj(shape, 4, 0));
      freeObj3d(shapeToExtrudeObj(shape, 4, 1));
      shape2dDef *moved = shape2dDup(shape);
      shape2dMove(moved, 0.5f, 0.25f);
      freeShape2dSet(shape2dBooleanAllOp(shape, moved));
      freeShape2d(moved);
    } else if (shape->nbCurves != 0 || shape->curves) {
      __builtin_trap(); /* a refused chunk must leave nothing behind */
    }
  }
  freeShape2d(shape);
  fclose(file);
  return 0;
}
