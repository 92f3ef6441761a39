// Feeds shapes made from arbitrary bytes to the boolean operations: small
// whole-number coordinates, so that outlines share points, run along each
// other and cross or touch themselves. Every operation must return, and the
// five-result call must give five shapes. When both operands are made of
// straight stretches only, however their curves cross, touch or overlap
// each other, the five results must cover the even-odd regions GEOS
// computes, up to a small area; a disagreement aborts.
#include <stddef.h>
#include <stdint.h>

#include "2dcurcsg.h"
#include "2dcurve.h"
#include "2dshape.h"
#include "fixed.h"
#include "geos_peer.h"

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

// A shape GEOS judges exactly: curves of on-curve items only.
bool straightOnly(const shape2dDef *s) {
  for (int i = 0; i < s->nbCurves; i++)
    for (int k = 0; k < s->curves[i]->nbPoints; k++)
      if (s->curves[i]->points[k].onCurve != 1) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static int fixedReady = (initFixed(), 1);
  (void)fixedReady;
  static geospeer::Peer geos;
  Bytes in = {data, size};
  shape2dDef *a = shapeFrom(&in), *b = shapeFrom(&in);
  shape2dSetDef *all = shape2dBooleanAllOp(a, b);
  if (all != nullptr && all->nbShapes != 5) __builtin_trap();
  if (all != nullptr && straightOnly(a) && straightOnly(b)) {
    geospeer::Geometry ga = geos.evenOdd(a), gb = geos.evenOdd(b);
    for (int i = 0; i < 5; i++) {
      geospeer::Geometry want = i == 3 ? geos.op(gb, ga, 2) : geos.op(ga, gb, i == 4 ? 3 : i);
      if (geos.mismatch(geos.evenOdd(all->shapes[i]), want) > 1e-3) __builtin_trap();
    }
  }
  freeShape2dSet(all);
  for (int code = SHAPE2D_UNION; code <= SHAPE2D_XOR; code++) freeShape2d(shape2dBooleanOp(a, b, code));
  freeShape2d(a);
  freeShape2d(b);
  return 0;
}
