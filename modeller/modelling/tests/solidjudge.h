// The judge of the builders' solids and the shapes and volumes they are
// built from: closed and oriented with the Euler characteristic expected,
// the edge list in step with the faces, and, read by admesh, closed, facing
// outward, in one part and of the expected volume, which our mass
// properties must give too.
#pragma once
#include <math.h>

#include <vector>

#include "2dcurve.h"
#include "2dshape.h"
#include "meshtest.h"
#include "volint.h"

inline double massOf(const obj3dDef *o) {
  massPropertiesDef *m = obj3dMassProperties(o, 1);
  double mass = m->mass;
  gFree(m);
  return mass;
}

// The caller has checked that admesh is there (REQUIRE_TOOL).
inline void expectSolid(const obj3dDef *o, int euler, double volume, double tolerance) {
  ASSERT_NE(o, nullptr);
  Topology t = topologyOf(o);
  EXPECT_TRUE(t.closed);
  EXPECT_TRUE(t.oriented);
  EXPECT_EQ(t.euler(), euler);
  EXPECT_EQ(edgeProblems(o), "");
  AdmeshReport report = admeshReport(o);
  EXPECT_ADMESH_CLOSED_OUTWARDS(report);
  EXPECT_NEAR(report.volume, volume, tolerance * volume) << report.text;
  EXPECT_NEAR(massOf(o), volume, tolerance * volume) << "our mass properties agree";
}

// A new shape holding one closed curve through the points (straight).
inline shape2dDef *polygonShape(const std::vector<point2dDef> &points) {
  polygon2dDef polygon = {(int)points.size(), const_cast<point2dDef *>(points.data())};
  shape2dDef *shape = newShape2d();
  shape2dAdd(shape, curve2dFromPolygon2d(&polygon, 1, 0));
  return shape;
}

// A new shape holding the open curve through the points as they run.
inline shape2dDef *profileShape(const std::vector<point2dDef> &points) {
  polygon2dDef polygon = {(int)points.size(), const_cast<point2dDef *>(points.data())};
  shape2dDef *shape = newShape2d();
  shape2dAppend(shape, curve2dFromPolygon2d(&polygon, 0, 0));
  return shape;
}

// Signed area (shoelace) and area-weighted mean x of a closed polygon.
struct PolygonMoments {
  double area = 0, meanX = 0;
};

inline PolygonMoments momentsOf(const polygon2dDef *p) {
  PolygonMoments m;
  double ax = 0;
  for (int i = 0; i < p->nbPoints; i++) {
    const point2dDef &a = p->points[i], &b = p->points[(i + 1) % p->nbPoints];
    double cross = (double)a.x * b.y - (double)b.x * a.y;
    m.area += cross / 2;
    ax += (a.x + b.x) * cross / 6;
  }
  m.meanX = ax / m.area;
  return m;
}

// The area of the flattened circle of the radius a cone or torus is built from.
inline double flatCircleArea(float radius, int subdivision) {
  curve2dDef *circle = newCurve2dCircle(radius);
  polygon2dDef *flat = curve2dToPolygon2d(circle, subdivision);
  double area = momentsOf(flat).area;
  freePolygon2d(flat);
  freeCurve2d(circle);
  return area;
}

// The sum of the sines of the angles between the steps of a full turn in
// whole degrees (k 360 / n): 2 pi in the limit. A wedge of the turn holds
// a cross-section of area A at mean distance r in volume sin(step) A r.
inline double turnSines(int steps) {
  double sum = 0;
  for (int k = 0; k < steps; k++) {
    int from = k * 360 / steps, to = (k + 1) * 360 / steps;
    sum += sin((to - from) * M_PI / 180);
  }
  return sum;
}
