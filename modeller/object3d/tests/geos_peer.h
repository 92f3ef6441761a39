// GEOS as the judge of 2D regions: shapes flattened into GEOS geometries
// (the region a shape covers by the even-odd rule is the exclusive or of
// its rings), GEOS's boolean operations, and areas. Shared by the shape
// tests and the boolean operations benchmark.
#pragma once
#include <geos_c.h>

#include <utility>
#include <vector>

#include "2dshape.h"

namespace geospeer {

class Geometry {
 public:
  Geometry(GEOSContextHandle_t h, GEOSGeometry *g) : h_(h), g_(g) {}
  Geometry(Geometry &&o) noexcept : h_(o.h_), g_(o.g_) { o.g_ = nullptr; }
  Geometry &operator=(Geometry &&o) noexcept {
    std::swap(g_, o.g_);
    h_ = o.h_;
    return *this;
  }
  Geometry(const Geometry &) = delete;
  ~Geometry() {
    if (g_) GEOSGeom_destroy_r(h_, g_);
  }
  GEOSGeometry *get() const { return g_; }
  explicit operator bool() const { return g_ != nullptr; }

 private:
  GEOSContextHandle_t h_;
  GEOSGeometry *g_;
};

class Peer {
 public:
  Peer() : h_(GEOS_init_r()) {}
  ~Peer() { GEOS_finish_r(h_); }
  Peer(const Peer &) = delete;

  GEOSContextHandle_t handle() const { return h_; }

  Geometry empty() const { return Geometry(h_, GEOSGeom_createEmptyPolygon_r(h_)); }

  // The polygon inside one closed ring of points; empty for fewer than 3.
  Geometry ring(const point2dDef *points, int n) const {
    if (n < 3) return empty();
    GEOSCoordSequence *seq = GEOSCoordSeq_create_r(h_, (unsigned)n + 1, 2);
    for (int i = 0; i <= n; i++) GEOSCoordSeq_setXY_r(h_, seq, (unsigned)i, points[i % n].x, points[i % n].y);
    GEOSGeometry *shell = GEOSGeom_createLinearRing_r(h_, seq);
    Geometry polygon(h_, GEOSGeom_createPolygon_r(h_, shell, nullptr, 0));
    if (GEOSisValid_r(h_, polygon.get()) == 1) return polygon;
    return Geometry(h_, GEOSMakeValid_r(h_, polygon.get()));
  }

  // The region of a shape: the exclusive or of its curves flattened with
  // the given steps per Bezier stretch.
  Geometry region(const shape2dDef *shape, int steps = 24) const {
    Geometry all = empty();
    for (int i = 0; shape && i < shape->nbCurves; i++) {
      polygon2dDef *p = curve2dToPolygon2d(shape->curves[i], steps);
      if (p) {
        Geometry r = ring(p->points, p->nbPoints);
        all = Geometry(h_, GEOSSymDifference_r(h_, all.get(), r.get()));
        freePolygon2d(p);
      }
    }
    return all;
  }

  // The region a shape covers by the even-odd rule even where its curves
  // cross or touch themselves: the exclusive or of the triangles fanning
  // out from each flattened curve's first point. GEOS repairs a ring that
  // crosses itself by rules of its own, so region() is no judge there.
  Geometry evenOdd(const shape2dDef *shape, int steps = 24) const {
    Geometry all = empty();
    for (int i = 0; shape && i < shape->nbCurves; i++) {
      polygon2dDef *p = curve2dToPolygon2d(shape->curves[i], steps);
      for (int k = 1; p && k + 1 < p->nbPoints; k++) {
        const point2dDef t[3] = {p->points[0], p->points[k], p->points[k + 1]};
        double cross = double(t[1].x - t[0].x) * (t[2].y - t[0].y) - double(t[1].y - t[0].y) * (t[2].x - t[0].x);
        if (cross == 0) continue;
        Geometry triangle = ring(t, 3);
        all = Geometry(h_, GEOSSymDifference_r(h_, all.get(), triangle.get()));
      }
      freePolygon2d(p);
    }
    return all;
  }

  // The operation of the given code (0 union, 1 intersection, 2 a minus b,
  // 3 exclusive or).
  Geometry op(const Geometry &a, const Geometry &b, int code) const {
    switch (code) {
      case 0: return Geometry(h_, GEOSUnion_r(h_, a.get(), b.get()));
      case 1: return Geometry(h_, GEOSIntersection_r(h_, a.get(), b.get()));
      case 2: return Geometry(h_, GEOSDifference_r(h_, a.get(), b.get()));
      default: return Geometry(h_, GEOSSymDifference_r(h_, a.get(), b.get()));
    }
  }

  double area(const Geometry &g) const {
    double a = 0;
    if (g) GEOSArea_r(h_, g.get(), &a);
    return a;
  }

  // Area of the region covered by exactly one of the two.
  double mismatch(const Geometry &a, const Geometry &b) const { return area(op(a, b, 3)); }

 private:
  GEOSContextHandle_t h_;
};

}  // namespace geospeer
