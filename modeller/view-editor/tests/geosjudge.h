// GEOS as the judge of flattened 2D outlines: one closed polygon per curve,
// areas, mismatches, differences, turned outlines and GEOS's own offset
// curves.
#pragma once
#include <geos_c.h>
#include <math.h>

#include <utility>
#include <vector>

#include "2dcurve.h"

// GEOS as the judge of flattened outlines: one closed polygon per curve.
class GeosJudge {
 public:
  GeosJudge() : h_(GEOS_init_r()) {}
  ~GeosJudge() {
    for (GEOSGeometry *g : owned_) GEOSGeom_destroy_r(h_, g);
    GEOS_finish_r(h_);
  }
  GeosJudge(const GeosJudge &) = delete;

  // The polygon of a curve flattened at the given steps per Bezier stretch.
  GEOSGeometry *polygon(const curve2dDef *curve, int steps = 24) {
    polygon2dDef *p = curve2dToPolygon2d(curve, steps);
    std::vector<std::pair<double, double>> points;
    for (int i = 0; p && i < p->nbPoints; i++) points.push_back({p->points[i].x, p->points[i].y});
    freePolygon2d(p);
    return polygon(points);
  }
  GEOSGeometry *polygon(const std::vector<std::pair<double, double>> &points) {
    unsigned n = (unsigned)points.size();
    GEOSCoordSequence *seq = GEOSCoordSeq_create_r(h_, n + 1, 2);
    for (unsigned i = 0; i <= n; i++) GEOSCoordSeq_setXY_r(h_, seq, i, points[i % n].first, points[i % n].second);
    return keep(GEOSGeom_createPolygon_r(h_, GEOSGeom_createLinearRing_r(h_, seq), nullptr, 0));
  }
  double area(const GEOSGeometry *g) {
    double a = 0;
    GEOSArea_r(h_, g, &a);
    return a;
  }
  // The area covered by exactly one of the two.
  double mismatch(const GEOSGeometry *a, const GEOSGeometry *b) { return area(keep(GEOSSymDifference_r(h_, a, b))); }
  // The area of a outside b.
  double outside(const GEOSGeometry *a, const GEOSGeometry *b) { return area(keep(GEOSDifference_r(h_, a, b))); }
  // GEOS's offset of the region by d (mitred corners, or round ones).
  GEOSGeometry *buffer(const GEOSGeometry *g, double d, bool mitre) {
    return keep(
        GEOSBufferWithStyle_r(h_, g, d, 32, GEOSBUF_CAP_FLAT, mitre ? GEOSBUF_JOIN_MITRE : GEOSBUF_JOIN_ROUND, 10));
  }
  // The geometry turned counter-clockwise by degrees about (cx, cy).
  GEOSGeometry *rotated(const std::vector<std::pair<double, double>> &points, double degrees, double cx, double cy) {
    double a = degrees * M_PI / 180, c = cos(a), s = sin(a);
    std::vector<std::pair<double, double>> out;
    for (auto [x, y] : points) out.push_back({cx + c * (x - cx) - s * (y - cy), cy + s * (x - cx) + c * (y - cy)});
    return polygon(out);
  }

 private:
  GEOSGeometry *keep(GEOSGeometry *g) {
    owned_.push_back(g);
    return g;
  }
  GEOSContextHandle_t h_;
  std::vector<GEOSGeometry *> owned_;
};
