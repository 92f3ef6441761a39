// Feeds arbitrary bytes to the "curve3d " reader. A curve it accepts must
// write back, read again and write the same bytes, and must survive every
// operation on curves; a refused one must leave the record empty.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "3dcurve.h"
#include "fixed.h"
#include "zkmem.h"

namespace {

std::string written(const curve3dDef *curve) {
  char *buffer = NULL;
  size_t size = 0;
  FILE *out = open_memstream(&buffer, &size);
  if (!out) return std::string();
  if (!writeCurve3dChunk(out, curve)) __builtin_trap();
  fclose(out);
  std::string bytes(buffer, size);
  free(buffer);
  return bytes;
}

/* Reads one "curve3d " chunk from bytes into a new curve, or null. */
curve3dDef *readCurve(const void *data, size_t size) {
  FILE *file = fmemopen((void *)data, size, "rb");
  if (!file) return NULL;
  chunkDef header;
  curve3dDef *curve = NULL;
  if (readChunkHeader(file, &header)) {
    curve = newCurve3d(0);
    if (!readCurve3dChunk(file, &header, curve)) {
      if (curve->points || curve->nbPoints) __builtin_trap();
      freeCurve3d(curve);
      curve = NULL;
    }
  }
  fclose(file);
  return curve;
}

/* Every operation on a copy of the curve, with indexes taken from it. */
void exercise(const curve3dDef *curve) {
  int n = curve->nbPoints, index;
  curve3dDef *c = curve3dDup(curve);
  freePolygon3d(curve3dToPolygon3d(c, 5));
  curve3dPolygon3dPosToCurvePos(c, 5, 3.5f);
  cuve3dInvert(c);
  curve3dSelectedVisible(c, n / 2);
  vector3d axis = {0, 0, 1};
  curve3dRotate(c, -33, &axis);
  curve3dScale(c, -1, 2, 1);
  curve3dAddPt(c, 0.25f, 0.75f, 1, &index);
  curve3dAddPtAtPos(c, n / 3, 0.5f);
  curve3dSpline(c, 0, 1);
  curve3dStraight(c, 0, c->nbPoints / 2);
  for (int i = 0; i < 3; i++) curve3dRmPt(c, c->nbPoints ? (i * 7) % c->nbPoints : 0);
  freePolygon3d(curve3dToPolygon3d(c, 3));
  freeCurve3d(c);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static int ready = (initFixed(), 1);
  (void)ready;
  curve3dDef *curve = readCurve(data, size);
  if (!curve) return 0;
  std::string bytes = written(curve);
  curve3dDef *again = readCurve(bytes.data(), bytes.size());
  if (!again || written(again) != bytes) __builtin_trap();
  exercise(curve);
  freeCurve3d(again);
  freeCurve3d(curve);
  return 0;
}
