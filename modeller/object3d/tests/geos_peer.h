// GEOS as the judge of 2D regions: shapes flattened into GEOS geometries
// (the region a shape covers by the even-odd rule is the exclusive or of
// its rings), GEOS's boolean operations, and areas. Shared by the shape
// tests and the boolean operations benchmark.
#pragma once
#include <geos_c.h>

#include <algorithm>
#include <cmath>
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
  // the given steps per Bezier stretch. The rings are combined in pairs,
  // then the pairs in pairs: each overlay then meets a part of the outline
  // rather than all the rings taken so far.
  Geometry region(const shape2dDef *shape, int steps = 24) const {
    std::vector<Geometry> parts;
    for (int i = 0; shape && i < shape->nbCurves; i++) {
      polygon2dDef *p = curve2dToPolygon2d(shape->curves[i], steps);
      if (p) {
        parts.push_back(ring(p->points, p->nbPoints));
        freePolygon2d(p);
      }
    }
    if (parts.empty()) return empty();
    while (parts.size() > 1) {
      std::vector<Geometry> paired;
      for (size_t k = 0; k + 1 < parts.size(); k += 2)
        paired.emplace_back(h_, GEOSSymDifference_r(h_, parts[k].get(), parts[k + 1].get()));
      if (parts.size() % 2) paired.push_back(std::move(parts.back()));
      parts = std::move(paired);
    }
    return std::move(parts[0]);
  }

  // The region a shape covers by the even-odd rule even where its curves
  // cross or touch themselves: the faces of its flattened curves' noded
  // linework that lie inside an odd number of times. GEOS repairs a ring
  // that crosses itself by rules of its own, so region() is no judge there;
  // and an exclusive or of fan triangles, many of them slivers sharing
  // edges, drives GEOS's overlay to round onto a coarse grid, which once
  // moved a region by a whole unit of area.
  Geometry evenOdd(const shape2dDef *shape, int steps = 24) const {
    std::vector<std::vector<point2dDef>> rings;
    std::vector<GEOSGeometry *> lines;
    for (int i = 0; shape && i < shape->nbCurves; i++) {
      polygon2dDef *p = curve2dToPolygon2d(shape->curves[i], steps);
      if (p && p->nbPoints >= 3) {
        rings.emplace_back(p->points, p->points + p->nbPoints);
        GEOSCoordSequence *seq = GEOSCoordSeq_create_r(h_, (unsigned)p->nbPoints + 1, 2);
        for (int k = 0; k <= p->nbPoints; k++) {
          const point2dDef &q = p->points[k % p->nbPoints];
          GEOSCoordSeq_setXY_r(h_, seq, (unsigned)k, q.x, q.y);
        }
        lines.push_back(GEOSGeom_createLineString_r(h_, seq));
      }
      freePolygon2d(p);
    }
    if (lines.empty()) return empty();
    Geometry all(h_, GEOSGeom_createCollection_r(h_, GEOS_MULTILINESTRING, lines.data(), (unsigned)lines.size()));
    // Noded in floating point, many lines crossing near one another once
    // left a piece of a line ending short of the line it crosses, and the
    // faces on both sides of it became one: noded on a fine grid instead,
    // every piece ends on a node.
    double largest = 0;
    for (const auto &ring : rings)
      for (const point2dDef &q : ring) largest = std::max({largest, std::fabs((double)q.x), std::fabs((double)q.y)});
    const double grid = std::ldexp(1.0, std::ilogb(std::max(largest, 1e-30)) - GRID_BITS);
    Geometry noded(h_, GEOSUnaryUnionPrec_r(h_, all.get(), grid));
    const GEOSGeometry *nodedLines = noded.get();
    Geometry faces(h_, GEOSPolygonize_r(h_, &nodedLines, 1));
    std::vector<GEOSGeometry *> kept;
    for (int i = 0; faces && i < GEOSGetNumGeometries_r(h_, faces.get()); i++) {
      const GEOSGeometry *face = GEOSGetGeometryN_r(h_, faces.get(), i);
      Geometry inner(h_, GEOSPointOnSurface_r(h_, face));
      double x = 0, y = 0;
      if (!inner || GEOSGeomGetX_r(h_, inner.get(), &x) != 1 || GEOSGeomGetY_r(h_, inner.get(), &y) != 1) continue;
      if (windsOdd(rings, x, y)) kept.push_back(GEOSGeom_clone_r(h_, face));
    }
    if (kept.empty()) return empty();
    Geometry odd(h_, GEOSGeom_createCollection_r(h_, GEOS_MULTIPOLYGON, kept.data(), (unsigned)kept.size()));
    return Geometry(h_, GEOSUnaryUnion_r(h_, odd.get()));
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
  // Whether a ray from (x, y) towards +x crosses the rings an odd number of
  // times, in double precision.
  static bool windsOdd(const std::vector<std::vector<point2dDef>> &rings, double x, double y) {
    bool odd = false;
    for (const auto &ring : rings)
      for (size_t k = 0, n = ring.size(); k < n; k++) {
        const double x0 = ring[k].x, y0 = ring[k].y, x1 = ring[(k + 1) % n].x, y1 = ring[(k + 1) % n].y;
        if ((y0 > y) != (y1 > y) && x < x0 + (x1 - x0) * (y - y0) / (y1 - y0)) odd = !odd;
      }
    return odd;
  }

  // The nodes of the linework lie on a grid this many halvings finer than
  // the largest coordinate: a float has 24 bits, so the grid moves the
  // lines by far less than a float's rounding.
  static constexpr int GRID_BITS = 40;

  GEOSContextHandle_t h_;
};

}  // namespace geospeer
