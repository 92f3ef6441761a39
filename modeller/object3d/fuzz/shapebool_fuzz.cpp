// Feeds shapes made from arbitrary bytes to the boolean operations: small
// whole-number coordinates, so that outlines share points, run along each
// other and cross or touch themselves. Every operation must return, and the
// five-result call must give five shapes. When both operands are outlines
// of straight stretches that GEOS judges valid, the five results must cover
// the regions GEOS computes, up to a small area; a disagreement aborts.
#include <geos_c.h>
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

// A shape GEOS can judge directly: one curve of on-curve items only whose
// ring GEOS finds valid (no crossing or touching of itself).
bool judgeable(GEOSContextHandle_t h, const shape2dDef *s) {
  if (s->nbCurves != 1) return false;
  const curve2dDef *c = s->curves[0];
  for (int i = 0; i < c->nbPoints; i++)
    if (c->points[i].onCurve != 1) return false;
  GEOSCoordSequence *seq = GEOSCoordSeq_create_r(h, (unsigned)c->nbPoints + 1, 2);
  for (int i = 0; i <= c->nbPoints; i++) {
    const curve2dPtDef &p = c->points[i % c->nbPoints];
    GEOSCoordSeq_setXY_r(h, seq, (unsigned)i, p.x, p.y);
  }
  GEOSGeometry *polygon = GEOSGeom_createPolygon_r(h, GEOSGeom_createLinearRing_r(h, seq), nullptr, 0);
  double area = 0;
  bool valid = GEOSisValid_r(h, polygon) == 1 && GEOSArea_r(h, polygon, &area) == 1 && area > 0;
  GEOSGeom_destroy_r(h, polygon);
  return valid;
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
  if (all != nullptr && judgeable(geos.handle(), a) && judgeable(geos.handle(), b)) {
    geospeer::Geometry ga = geos.region(a), gb = geos.region(b);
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
