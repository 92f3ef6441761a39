// Feeds arbitrary bytes to the "curve2d " reader. A curve it accepts must
// write back, read again and write the same bytes, and must survive every
// operation on curves; a refused one must leave the record empty.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "2dcurve.h"
#include "fixed.h"
#include "zkmem.h"

namespace {

std::string written(const curve2dDef *curve) {
  char *buffer = NULL;
  size_t size = 0;
  FILE *out = open_memstream(&buffer, &size);
  if (!out) return std::string();
  if (!writeCurve2dChunk(out, curve)) __builtin_trap();
  fclose(out);
  std::string bytes(buffer, size);
  free(buffer);
  return bytes;
}

/* Reads one "curve2d " chunk from bytes into a new curve, or null. */
curve2dDef *readCurve(const void *data, size_t size) {
  FILE *file = fmemopen((void *)data, size, "rb");
  if (!file) return NULL;
  chunkDef header;
  curve2dDef *curve = NULL;
  if (readChunkHeader(file, &header)) {
    curve = newCurve2d(0);
    if (!readCurve2dChunk(file, &header, curve)) {
      if (curve->points || curve->nbPoints) __builtin_trap();
      freeCurve2d(curve);
      curve = NULL;
    }
  }
  fclose(file);
  return curve;
}

/* Every operation on a copy of the curve, with indexes taken from it. */
void exercise(const curve2dDef *curve) {
  int n = curve->nbPoints;
  curve2dDef *c = curve2dDup(curve);
  freePolygon2d(curve2dToPolygon2d(c, 5));
  curve2dPolygon2dPosToCurvePos(c, 5, 3.5f);
  cuve2dInvert(c);
  curve2dSelectedVisible(c, n / 2);
  curve2dParallel(c, 0.5f);
  curve2dRotate(c, 33);
  curve2dScale(c, -1, 2);
  curve2dAddPt(c, 0.25f, 0.75f);
  curve2dAddPtAtPos(c, n / 3, 0.5f);
  curve2dQuadraticToCubic(c, 0);
  curve2dSpline(c, 0, 1);
  curve2dStraight(c, 0, c->nbPoints / 2);
  for (int i = 0; i < 3; i++) curve2dRmPt(c, c->nbPoints ? (i * 7) % c->nbPoints : 0);
  freePolygon2d(curve2dToPolygon2d(c, 3));
  freeCurve2d(c);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static int ready = (initFixed(), 1);
  (void)ready;
  curve2dDef *curve = readCurve(data, size);
  if (!curve) return 0;
  std::string bytes = written(curve);
  curve2dDef *again = readCurve(bytes.data(), bytes.size());
  if (!again || written(again) != bytes) __builtin_trap();
  exercise(curve);
  freeCurve2d(again);
  freeCurve2d(curve);
  return 0;
}
