// Helpers of the shape tests: straight curves from point lists, shapes from
// curves, the points and signed areas of curves, and the primitive shapes
// the tests share (squares, circles, stars, and pairs drawn from a seed).
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "2dshape.h"
#include "curve_fixture.h"

namespace shapetest {

using Points = std::vector<std::pair<float, float>>;

// The items of on-curve points only (straight stretches), in the given order.
inline std::vector<curvetest::Item> straightItems(const Points &points) {
  std::vector<curvetest::Item> items;
  for (auto &p : points) items.push_back({p.first, p.second, 1, 0});
  return items;
}

// A curve of on-curve points only, in the given order.
inline curve2dDef *straightCurve(const Points &points, int closed = 1) {
  return curvetest::curveOf(straightItems(points), closed);
}

// A shape built by adding the curves in order (the shape takes them over).
inline shape2dDef *shapeOf(const std::vector<curve2dDef *> &curves) {
  shape2dDef *s = newShape2d();
  for (curve2dDef *c : curves) EXPECT_EQ(shape2dAdd(s, c), 0);
  return s;
}

// The axis-aligned square from (x, y) with side a, counter-clockwise.
inline curve2dDef *square(float x, float y, float a) {
  return straightCurve({{x, y}, {x + a, y}, {x + a, y + a}, {x, y + a}});
}

// A circle of radius r centred on (x, y): four cubic arcs.
inline curve2dDef *circle(float x, float y, float r) {
  curve2dDef *c = newCurve2dCircle(r);
  curve2dMove(c, x, y);
  return c;
}

// A star of `tips` tips around (x, y): 2 * tips straight points alternating
// between radius r and radius r * inner, starting at angle phase (radians).
inline Points starPoints(float x, float y, float r, float inner, int tips, double phase = 0) {
  Points p;
  for (int i = 0; i < 2 * tips; i++) {
    double a = phase + M_PI * i / tips, rr = i % 2 ? r * inner : r;
    p.push_back({float(x + rr * cos(a)), float(y + rr * sin(a))});
  }
  return p;
}

// Two shapes drawn from a seed, of the size of the editor's primitives:
// straight stars of up to 32 tips, whose outlines cross many times and
// often within a hair of each other, or smooth closed curves through the
// points of gentler stars.
inline std::pair<shape2dDef *, shape2dDef *> seededShapes(unsigned seed, bool smooth) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0, 1);
  auto make = [&]() {
    int tips = 3 + int(u(rng) * (smooth ? 12 : 30));
    double inner = smooth ? 0.5 + 0.4 * u(rng) : 0.2 + 0.7 * u(rng);
    float x = float(8 * u(rng)), y = float(8 * u(rng)), r = float(6 + 6 * u(rng));
    Points p = starPoints(x, y, r, float(inner), tips, 6 * u(rng));
    if (!smooth) return shapeOf({straightCurve(p)});
    polygon2dDef *poly = newPolygon2d((int)p.size());
    for (size_t i = 0; i < p.size(); i++) poly->points[i] = {p[i].first, p[i].second};
    curve2dDef *c = curve2dFromPolygon2d(poly, 1, 1);
    freePolygon2d(poly);
    return shapeOf({c});
  };
  shape2dDef *a = make();
  return {a, make()};
}

inline Points pointsOf(const curve2dDef *c) {
  Points p;
  for (int i = 0; i < c->nbPoints; i++) p.push_back({c->points[i].x, c->points[i].y});
  return p;
}

// Signed area of the curve flattened with the given steps (positive when
// counter-clockwise), in double precision.
inline double curveArea(const curve2dDef *c, int steps = 24) {
  polygon2dDef *p = curve2dToPolygon2d(c, steps);
  double sum = 0;
  for (int i = 0; p && i < p->nbPoints; i++) {
    const point2dDef &a = p->points[i], &b = p->points[(i + 1) % p->nbPoints];
    sum += (double)a.x * b.y - (double)b.x * a.y;
  }
  freePolygon2d(p);
  return sum / 2;
}

// The area a shape covers when outlines run counter-clockwise and holes
// clockwise: the sum of the curves' signed areas.
inline double shapeArea(const shape2dDef *s, int steps = 24) {
  double sum = 0;
  for (int i = 0; s && i < s->nbCurves; i++) sum += curveArea(s->curves[i], steps);
  return sum;
}

class ShapeTest : public ::testing::Test {
 protected:
  void SetUp() override { initFixed(); }
};

}  // namespace shapetest
