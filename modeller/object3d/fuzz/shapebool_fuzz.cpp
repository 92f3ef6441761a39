// Feeds shapes made from arbitrary bytes to the boolean operations: small
// whole-number coordinates, so that outlines share points, run along each
// other and cross or touch themselves. Every operation must return, and the
// five-result call must give five shapes.
#include <stddef.h>
#include <stdint.h>

#include "2dcurcsg.h"
#include "2dcurve.h"
#include "2dshape.h"
#include "fixed.h"

namespace {

// Reads bytes in order; zero once they run out.
struct Bytes {
  const uint8_t *at;
  size_t left;
  uint8_t next() {
    if (left == 0) return 0;
    left--;
    return *at++;
  }
};

// A shape of one to three closed curves of 3 to 18 items each: a coordinate
// from -8 to 7 in a byte's halves, and one item in eight off the curve.
shape2dDef *shapeFrom(Bytes *in) {
  shape2dDef *shape = newShape2d();
  int curves = 1 + in->next() % 3;
  for (int c = 0; c < curves; c++) {
    int n = 3 + in->next() % 16;
    curve2dDef *curve = newCurve2d(n);
    for (int i = 0; i < n; i++) {
      uint8_t xy = in->next(), flags = in->next();
      curve2dPtDef &p = curve->points[i];
      p.x = (float)((xy & 15) - 8);
      p.y = (float)((xy >> 4) - 8);
      p.onCurve = p.visible = (flags & 7) != 0 || i == 0;
      p.continuity = 0;
    }
    curve->closed = 1;
    curve2dUpdate(curve);
    if (shape2dAdd(shape, curve) != 0) freeCurve2d(curve);
  }
  return shape;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static int fixedReady = (initFixed(), 1);
  (void)fixedReady;
  Bytes in = {data, size};
  shape2dDef *a = shapeFrom(&in), *b = shapeFrom(&in);
  shape2dSetDef *all = shape2dBooleanAllOp(a, b);
  if (all != nullptr && all->nbShapes != 5) __builtin_trap();
  freeShape2dSet(all);
  for (int code = SHAPE2D_UNION; code <= SHAPE2D_XOR; code++) freeShape2d(shape2dBooleanOp(a, b, code));
  freeShape2d(a);
  freeShape2d(b);
  return 0;
}
