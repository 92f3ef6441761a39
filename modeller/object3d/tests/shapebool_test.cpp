// Crossing points of curves and the boolean operations on shapes: the
// segment tests, crossing insertion, exact results on two overlapping
// squares, and union, intersection, differences and exclusive or of
// squares, circles and stars judged against the analytic areas and against
// GEOS on the flattened outlines. A picture of the five results of two
// overlapping shapes is left in the test's build folder to look at.
#include <malloc.h>
#include <stdio.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <string>

#include "2dcurcsg.h"
#include "3dgeom.h"
#include "child_process.h"
#include "geos_peer.h"
#include "peer.h"
#include "pnm.h"
#include "shape_fixture.h"
#include "shapebool/places.h"
#include "tempdir.h"

#if !defined(__has_feature)
#define __has_feature(x) 0
#endif

namespace {

using namespace shapetest;
using ShapeBool = ShapeTest;

const char *const opNames[5] = {"union", "intersection", "first minus second", "second minus first", "exclusive or"};

// The five results of a and b cover the even-odd regions GEOS computes
// from the operands flattened, and have their areas: outlines run
// counter-clockwise and holes clockwise. Curved stretches split into
// pieces flatten a little apart from the whole: `within` allows for it.
void expectTheRegionsGeosGives(const shape2dDef *a, const shape2dDef *b, const std::string &name,
                               double within = 1e-4) {
  static const geospeer::Peer geos;
  shape2dSetDef *set = shape2dBooleanAllOp(a, b);
  ASSERT_NE(set, nullptr) << name;
  geospeer::Geometry ga = geos.evenOdd(a), gb = geos.evenOdd(b);
  for (int i = 0; i < 5; i++) {
    geospeer::Geometry want = i == 3 ? geos.op(gb, ga, 2) : geos.op(ga, gb, i == 4 ? 3 : i);
    geospeer::Geometry got = geos.evenOdd(set->shapes[i]);
    EXPECT_LT(geos.mismatch(got, want), within) << name << ": " << opNames[i];
    EXPECT_NEAR(shapeArea(set->shapes[i]), geos.area(want), within) << name << ": " << opNames[i];
  }
  freeShape2dSet(set);
}

// --- segment tests ---

TEST_F(ShapeBool, PointOnSegmentCountsBothEndsAndNothingOffTheLine) {
  point2dDef a = {0, 0}, b = {4, 2};
  struct {
    point2dDef p;
    int on;
  } cases[] = {{{0, 0}, 1}, {{4, 2}, 1}, {{2, 1}, 1}, {{6, 3}, 0}, {{2, 1.0001f}, 0}, {{-2, -1}, 0}};
  for (auto &c : cases) EXPECT_EQ(curve2dPointIn2dSegment(&c.p, &a, &b), c.on) << c.p.x << "," << c.p.y;
  point2dDef v1 = {1, 0}, v2 = {1, 4}, p = {1, 3};
  EXPECT_EQ(curve2dPointIn2dSegment(&p, &v1, &v2), 1);  // a vertical segment is measured along y
  EXPECT_EQ(curve2dPointIn2dSegment(&a, &a, &a), 0);    // no segment
}

TEST_F(ShapeBool, SegmentsMeetAtTheirCrossingSharedEndsOrOverlap) {
  crossResultDef r;
  point2dDef p1 = {0, 0}, p2 = {10, 0}, q1 = {10, 0}, q2 = {10, 7};
  ASSERT_EQ(curve2dSegmentIntersect(&p1, &p2, &q1, &q2, &r), 1);  // shared end p2 = q1
  EXPECT_EQ(r.nbPoints, 1);
  EXPECT_EQ(r.posOnFirst[0], 1.0f);
  EXPECT_EQ(r.posOnSecond[0], 0.0f);

  point2dDef x1 = {4, -2}, x2 = {4, 2};
  for (int again = 0; again < 2; again++) {  // an X crossing; met again into the same answer
    ASSERT_EQ(curve2dSegmentIntersect(&p1, &p2, &x1, &x2, &r), 1);
    EXPECT_EQ(r.nbEntries, 1);
    EXPECT_EQ(r.points[0].x, 4.0f);
    EXPECT_EQ(r.points[0].y, 0.0f);
    EXPECT_FLOAT_EQ(r.posOnFirst[0], 0.4f);
    EXPECT_FLOAT_EQ(r.posOnSecond[0], 0.5f);
  }

  // equal segments: four coincidences, q1 kept first and p2 last
  ASSERT_EQ(curve2dSegmentIntersect(&p1, &p2, &p1, &p2, &r), 1);
  EXPECT_EQ(r.nbPoints, 4);
  EXPECT_EQ(r.nbEntries, 2);
  EXPECT_EQ(r.points[0].x, p1.x);
  EXPECT_EQ(r.points[1].x, p2.x);
  EXPECT_EQ(r.posOnFirst[1], 1.0f);

  // one ending on the other's end: three coincidences, (10, 0) twice; the
  // entries hold the two ends of the overlap
  point2dDef s1 = {6, 0};
  ASSERT_EQ(curve2dSegmentIntersect(&s1, &p2, &p1, &p2, &r), 1);
  EXPECT_EQ(r.nbPoints, 3);
  ASSERT_EQ(r.nbEntries, 2);
  EXPECT_EQ(r.points[0].x, 10.0f);
  EXPECT_EQ(r.points[1].x, 6.0f);
  EXPECT_EQ(r.posOnFirst[1], 0.0f);
  EXPECT_FLOAT_EQ(r.posOnSecond[1], 0.6f);

  // overlaps on one line: the entries hold the overlap's ends with their
  // positions along both segments, also when the ends share an x
  struct Overlap {
    point2dDef a1, a2, b1, b2, first, second;
    float onFirst[2], onSecond[2];
  } overlaps[] = {
      {{0, 0}, {10, 0}, {4, 0}, {20, 0}, {4, 0}, {10, 0}, {0.4f, 1}, {0, 0.375f}},    // q1 inside the first
      {{0, 0}, {10, 0}, {-5, 0}, {6, 0}, {6, 0}, {0, 0}, {0.6f, 0}, {1, 5.0f / 11}},  // q2 inside the first
      {{0, 0}, {0, 10}, {0, 4}, {0, 6}, {0, 4}, {0, 6}, {0.4f, 0.6f}, {0, 1}},        // upright
      {{0, 6}, {0, 10}, {0, 0}, {0, 10}, {0, 10}, {0, 6}, {1, 0}, {1, 0.6f}},         // upright, one end shared
  };
  for (const Overlap &o : overlaps) {
    ASSERT_EQ(curve2dSegmentIntersect(&o.a1, &o.a2, &o.b1, &o.b2, &r), 1);
    ASSERT_EQ(r.nbEntries, 2);
    EXPECT_EQ(r.points[0].x, o.first.x);
    EXPECT_EQ(r.points[0].y, o.first.y);
    EXPECT_EQ(r.points[1].x, o.second.x);
    EXPECT_EQ(r.points[1].y, o.second.y);
    for (int e = 0; e < 2; e++) {
      EXPECT_FLOAT_EQ(r.posOnFirst[e], o.onFirst[e]) << e;
      EXPECT_FLOAT_EQ(r.posOnSecond[e], o.onSecond[e]) << e;
    }
  }

  point2dDef c1 = {12, 0}, c2 = {20, 0};  // on one line, apart
  EXPECT_EQ(curve2dSegmentIntersect(&p1, &p2, &c1, &c2, &r), 0);
  EXPECT_EQ(r.nbPoints, 0);
  point2dDef d1 = {0, 1}, d2 = {10, 1};  // parallel
  EXPECT_EQ(curve2dSegmentIntersect(&p1, &p2, &d1, &d2, &r), 0);

  // the crossing lies 0.0005 past the second segment's end q2
  point2dDef n1 = {5, -3}, n2 = {5, -0.0005f};
  ASSERT_EQ(curve2dSegmentIntersect(&p1, &p2, &n1, &n2, &r), 1);
  EXPECT_EQ(r.posOnSecond[0], 1.0f);
  EXPECT_EQ(r.points[0].y, 0.0f);  // the crossing itself, not the end it is near
  // ... and 0.0005 past the first segment's end p2, inside the second
  ASSERT_EQ(curve2dSegmentIntersect(&n1, &n2, &p1, &p2, &r), 1);
  EXPECT_EQ(r.posOnFirst[0], 1.0f);
  EXPECT_FLOAT_EQ(r.posOnSecond[0], 0.5f);
  // near an end of one but outside the other: none
  point2dDef beyond1 = {12, -3}, beyond2 = {12, -0.0005f}, off1 = {6, 0}, off2 = {10, 0};
  EXPECT_EQ(curve2dSegmentIntersect(&p1, &p2, &beyond1, &beyond2, &r), 0);
  EXPECT_EQ(curve2dSegmentIntersect(&n1, &n2, &off1, &off2, &r), 0);
  // each stopping 0.0005 short of their crossing: it counts as both ends
  point2dDef shy1 = {0, 0}, shy2 = {4.9995f, 0};
  ASSERT_EQ(curve2dSegmentIntersect(&n1, &n2, &shy1, &shy2, &r), 1);
  EXPECT_EQ(r.posOnFirst[0], 1.0f);
  EXPECT_EQ(r.posOnSecond[0], 1.0f);
  EXPECT_EQ(r.points[0].x, 5.0f);
  // exactly 0.001 from an end is not near it (at either end of either)
  point2dDef h1 = {-4, 0}, h2 = {4, 0}, below = {0, -2}, justBelow = {0, -0.001f}, justAbove = {0, 0.001f},
             above = {0, 2};
  EXPECT_EQ(curve2dSegmentIntersect(&h1, &h2, &below, &justBelow, &r), 0);
  EXPECT_EQ(curve2dSegmentIntersect(&h1, &h2, &justAbove, &above, &r), 0);
  point2dDef upright1 = {0, -2}, upright2 = {0, 2}, twoShort = {-0.002f, 0}, oneShort = {-0.001f, 0};
  EXPECT_EQ(curve2dSegmentIntersect(&twoShort, &oneShort, &upright1, &upright2, &r), 0);
  EXPECT_EQ(curve2dSegmentIntersect(&oneShort, &twoShort, &upright1, &upright2, &r), 0);
  // A segment shorter than the tolerance ending exactly on the other: its
  // own end, not the near start, gives the position.
  point2dDef shortFrom = {5, -0.0005f}, shortTo = {5, 0};
  ASSERT_EQ(curve2dSegmentIntersect(&shortFrom, &shortTo, &p1, &p2, &r), 1);
  EXPECT_EQ(r.posOnFirst[0], 1.0f);
  EXPECT_FLOAT_EQ(r.posOnSecond[0], 0.5f);
  ASSERT_EQ(curve2dSegmentIntersect(&p1, &p2, &shortFrom, &shortTo, &r), 1);
  EXPECT_FLOAT_EQ(r.posOnFirst[0], 0.5f);
  EXPECT_EQ(r.posOnSecond[0], 1.0f);

  // Nearly parallel, as two pieces of one line are whose shared end is a
  // crossing computed twice and rounded a little off the line each time:
  // the first lies on x + y = 4 exactly and the second meets it at its own
  // end (3, 1), not at a point made of rounding errors.
  point2dDef f1 = {4, 0}, f2 = {2.28571415f, 1.71428585f}, g2 = {2.28571415f, 1.71428573f}, f3 = {3, 1};
  ASSERT_EQ(curve2dSegmentIntersect(&f1, &f2, &g2, &f3, &r), 1);
  EXPECT_NEAR(r.points[0].x, 3.0f, 1e-4f);
  EXPECT_NEAR(r.points[0].y, 1.0f, 1e-4f);
  EXPECT_NEAR(r.posOnFirst[0], 7.0f / 12, 1e-4f);
  EXPECT_NEAR(r.posOnSecond[0], 1.0f, 1e-4f);

  point2dDef z = {3, 0};  // a segment of zero length on the other: no division by its length
  ASSERT_EQ(curve2dSegmentIntersect(&z, &z, &p1, &p2, &r), 1);
  EXPECT_EQ(r.nbPoints, 2);   // both of its ends lie on the other
  EXPECT_EQ(r.nbEntries, 1);  // but they are one point
  EXPECT_EQ(r.posOnFirst[0], 0.0f);
  EXPECT_FLOAT_EQ(r.posOnSecond[0], 0.3f);
}

// --- crossing insertion ---

TEST_F(ShapeBool, CrossingPointsGoIntoBothCurvesAtExactlyTheCrossing) {
  curve2dDef *a = square(0, 0, 10), *b = square(5, 5, 10);
  curve2dPointOfIntersection(a, b);
  EXPECT_EQ(pointsOf(a), (Points{{0, 0}, {10, 0}, {10, 5}, {10, 10}, {5, 10}, {0, 10}}));
  EXPECT_EQ(pointsOf(b), (Points{{5, 5}, {10, 5}, {15, 5}, {15, 15}, {5, 15}, {5, 10}}));
  EXPECT_EQ(a->points[2].onCurve, 1);
  curve2dPointOfIntersection(a, b);  // again: nothing new
  EXPECT_EQ(a->nbPoints, 6);
  EXPECT_EQ(b->nbPoints, 6);
  freeCurve2d(a);
  freeCurve2d(b);

  curve2dDef *c = square(0, 0, 10), *d = square(10, 10, 10);  // meeting at a corner of each
  curve2dPointOfIntersection(c, d);
  EXPECT_EQ(c->nbPoints, 4);
  EXPECT_EQ(d->nbPoints, 4);
  freeCurve2d(c);
  freeCurve2d(d);
}

// An open line whose last item lies on the other's side meets it there:
// the side gains that point and the line none, whether the item ends a
// run of segments of its own or the run before.
TEST_F(ShapeBool, AnOpenLineEndingOnASideGainsNoPointAtItsEnd) {
  for (int items : {8, 9, 10, 17}) {
    Points line;
    for (int i = 0; i < items; i++) line.push_back({float(i - items + 1), 5});
    curve2dDef *open = straightCurve(line, 0), *side = square(0, 0, 10);
    curve2dPointOfIntersection(open, side);
    EXPECT_EQ(open->nbPoints, items) << items << " items";
    EXPECT_EQ(pointsOf(side), (Points{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 5}})) << items << " items";
    freeCurve2d(open);
    freeCurve2d(side);
  }
}

// A line through on-curve items of a curve meets it at those items,
// wherever along the curve's flattened outline or among its runs of
// segments they lie: the curve gains no point.
TEST_F(ShapeBool, ALineThroughTheItemsOfACurveLeavesItsItems) {
  curve2dDef *c = circle(0, 0, 10), *line = straightCurve({{0, -20}, {0, 20}}, 0);
  const Points items = pointsOf(c);
  curve2dPointOfIntersection(c, line);
  EXPECT_EQ(pointsOf(c), items);
  EXPECT_GT(line->nbPoints, 2);
  freeCurve2d(c);
  freeCurve2d(line);
  // and an outline of straight stretches, through items inside its runs
  // of segments and at their ends
  for (int through : {3, 8, 13, 16, 27}) {
    Points square;
    for (int i = 0; i < 10; i++) square.push_back({float(i), 0});
    for (int i = 0; i < 10; i++) square.push_back({10, float(i)});
    for (int i = 0; i < 10; i++) square.push_back({float(10 - i), 10});
    for (int i = 0; i < 10; i++) square.push_back({0, float(10 - i)});
    const auto &at = square[through];
    curve2dDef *outline = straightCurve(square),
               *across = straightCurve({{at.first - 1, at.second - 1}, {at.first + 1, at.second + 1}}, 0);
    curve2dPointOfIntersection(outline, across);
    EXPECT_EQ(pointsOf(outline), square) << "through item " << through;
    freeCurve2d(outline);
    freeCurve2d(across);
  }
}

TEST_F(ShapeBool, TwoCrossingsInOneBezierStretchAreBothInserted) {
  // a circle's first arc (from (10, 0) to (0, 10)) crossed twice by one line
  curve2dDef *c = circle(0, 0, 10), *line = straightCurve({{0, 6}, {20, 6}, {20, 7}, {0, 9}});
  curve2dPointOfIntersection(c, line);
  // the arc gains two points, each split adding a point and two handles
  EXPECT_EQ(c->nbPoints, 12 + 3 + 3);
  int onArc = 0;
  for (int i = 0; i < c->nbPoints; i++) {
    const curve2dPtDef &p = c->points[i];
    if (p.onCurve && p.x > 0.5f && p.y > 0.5f) {
      EXPECT_NEAR(std::hypot(p.x, p.y), 10.0, 0.01);
      onArc++;
    }
  }
  EXPECT_EQ(onArc, 2);
  EXPECT_EQ(line->nbPoints, 4 + 2);
  freeCurve2d(c);
  freeCurve2d(line);
}

TEST_F(ShapeBool, CrossingsCodeInsertsIntoTheShapesThemselvesAndOtherCodesGiveNothing) {
  shape2dDef *a = shapeOf({square(0, 0, 10)}), *b = shapeOf({square(5, 5, 10)});
  EXPECT_EQ(shape2dBooleanOp(a, b, SHAPE2D_CROSSINGS), nullptr);
  EXPECT_EQ(a->curves[0]->nbPoints, 6);
  EXPECT_EQ(b->curves[0]->nbPoints, 6);
  EXPECT_EQ(shape2dBooleanOp(a, b, 7), nullptr);
  EXPECT_EQ(shape2dBooleanOp(a, b, -1), nullptr);
  shape2dDef *empty = newShape2d();
  EXPECT_EQ(shape2dBooleanOp(a, empty, SHAPE2D_UNION), nullptr);
  EXPECT_EQ(shape2dBooleanOp(nullptr, b, SHAPE2D_UNION), nullptr);
  EXPECT_EQ(shape2dBooleanAllOp(a, empty), nullptr);
  freeShape2d(empty);
  freeShape2d(a);
  freeShape2d(b);
}

// --- exact results on two overlapping squares ---

struct Squares : ShapeBool {
  shape2dDef *a = nullptr, *b = nullptr;
  void SetUp() override {
    ShapeBool::SetUp();
    a = shapeOf({square(0, 0, 10)});
    b = shapeOf({square(5, 5, 10)});
  }
  void TearDown() override {
    freeShape2d(a);
    freeShape2d(b);
  }
};

const Points unionAB = {{0, 0}, {10, 0}, {10, 5}, {15, 5}, {15, 15}, {5, 15}, {5, 10}, {0, 10}};
const Points interAB = {{10, 5}, {10, 10}, {5, 10}, {5, 5}};
const Points aMinusB = {{0, 0}, {10, 0}, {10, 5}, {5, 5}, {5, 10}, {0, 10}};
const Points bMinusA = {{10, 5}, {15, 5}, {15, 15}, {5, 15}, {5, 10}, {10, 10}};

TEST_F(Squares, EachOperationTracesTheExpectedCurves) {
  struct {
    int code;
    std::vector<Points> curves;
  } cases[] = {
      {SHAPE2D_UNION, {unionAB}},
      {SHAPE2D_INTERSECTION, {interAB}},
      {SHAPE2D_DIFFERENCE, {aMinusB}},
      {SHAPE2D_XOR, {aMinusB, {{10, 10}, {10, 5}, {15, 5}, {15, 15}, {5, 15}, {5, 10}}}},
  };
  for (auto &c : cases) {
    shape2dDef *r = shape2dBooleanOp(a, b, c.code);
    ASSERT_NE(r, nullptr) << opNames[c.code];
    ASSERT_EQ(r->nbCurves, (int)c.curves.size()) << opNames[c.code];
    for (int i = 0; i < r->nbCurves; i++) {
      EXPECT_EQ(pointsOf(r->curves[i]), c.curves[i]) << opNames[c.code] << " curve " << i;
      EXPECT_EQ(r->curves[i]->closed, 1);
      EXPECT_GT(curveArea(r->curves[i]), 0) << "outlines run counter-clockwise";
    }
    freeShape2d(r);
  }
  EXPECT_EQ(a->curves[0]->nbPoints, 4);  // the operands are not changed
  EXPECT_EQ(b->curves[0]->nbPoints, 4);
}

TEST_F(Squares, AllFiveAtOnceShareOnePreparation) {
  shape2dSetDef *set = shape2dBooleanAllOp(a, b);
  ASSERT_NE(set, nullptr);
  ASSERT_EQ(set->nbShapes, 5);
  const Points xorAB = {{10, 5}, {5, 5},  {5, 10},  {0, 10}, {0, 0},  {10, 0},
                        {10, 5}, {15, 5}, {15, 15}, {5, 15}, {5, 10}, {10, 10}};
  const Points expected[5] = {unionAB, interAB, aMinusB, bMinusA, xorAB};
  for (int i = 0; i < 5; i++) {
    ASSERT_EQ(set->shapes[i]->nbCurves, 1) << opNames[i];
    EXPECT_EQ(pointsOf(set->shapes[i]->curves[0]), expected[i]) << opNames[i];
  }
  EXPECT_EQ(a->curves[0]->nbPoints, 4);
  EXPECT_EQ(b->curves[0]->nbPoints, 4);
  freeShape2dSet(set);
}

TEST_F(ShapeBool, DisjointAndNestedOperandsAreTakenWholeOrNotAtAll) {
  shape2dDef *a = shapeOf({square(0, 0, 4)}), *far = shapeOf({square(10, 0, 4)}), *big = shapeOf({square(-5, -5, 20)});
  shape2dDef *u = shape2dBooleanOp(a, far, SHAPE2D_UNION);
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->nbCurves, 2);
  freeShape2d(u);
  EXPECT_EQ(shape2dBooleanOp(a, far, SHAPE2D_INTERSECTION), nullptr);

  shape2dSetDef *set = shape2dBooleanAllOp(a, big);  // a wholly inside big
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(pointsOf(set->shapes[0]->curves[0]), pointsOf(big->curves[0]));  // union: big
  EXPECT_EQ(pointsOf(set->shapes[1]->curves[0]), pointsOf(a->curves[0]));    // intersection: a
  EXPECT_EQ(set->shapes[2]->nbCurves, 0);                                    // a minus big: nothing
  const shape2dDef *bMinusA = set->shapes[3];
  ASSERT_EQ(bMinusA->nbCurves, 2);
  EXPECT_GT(curveArea(bMinusA->curves[0]), 0);
  EXPECT_LT(curveArea(bMinusA->curves[1]), 0) << "a becomes a clockwise hole";
  EXPECT_DOUBLE_EQ(shapeArea(bMinusA), 400.0 - 16.0);
  freeShape2dSet(set);
  freeShape2d(a);
  freeShape2d(far);
  freeShape2d(big);
}

// --- judged against the analytic areas and GEOS ---

// Area of the lens where two circles of radius r, d apart, overlap.
double lensArea(double r, double d) { return 2 * r * r * acos(d / (2 * r)) - d / 2 * sqrt(4 * r * r - d * d); }

struct AreaCase {
  const char *name;
  shape2dDef *(*first)();
  shape2dDef *(*second)();
  double expected[5];  // analytic areas, < 0 when there is none to compare with
  double tolerance;    // relative, against the analytic areas
  // Steps per Bezier stretch of both sides' flattening: a result whose
  // stretches were split where they meet the other operand meets the true
  // curve only when both are flattened finely.
  int steps = 24;
};

shape2dDef *squareA() { return shapeOf({square(0, 0, 10)}); }
shape2dDef *squareB() { return shapeOf({square(4, 3, 10)}); }
shape2dDef *circleA() { return shapeOf({circle(0, 0, 10)}); }
shape2dDef *circleB() { return shapeOf({circle(12, 0, 10)}); }
shape2dDef *ringA() { return shapeOf({circle(0, 0, 10), circle(0, 0, 5)}); }
shape2dDef *starA() { return shapeOf({straightCurve(starPoints(0, 0, 10, 0.45f, 9))}); }
shape2dDef *starB() { return shapeOf({straightCurve(starPoints(3, 2, 9, 0.5f, 11, 0.3))}); }
// Smooth closed curves through star points: cubic stretches crossing often.
shape2dDef *blob(float x, float y, int tips, double phase) {
  polygon2dDef *p = newPolygon2d(2 * tips);
  Points star = starPoints(x, y, 10, 0.6f, tips, phase);
  for (int i = 0; i < 2 * tips; i++) p->points[i] = {star[i].first, star[i].second};
  curve2dDef *c = curve2dFromPolygon2d(p, 1, 1);
  freePolygon2d(p);
  return shapeOf({c});
}
shape2dDef *blobA() { return blob(0, 0, 6, 0); }
shape2dDef *blobB() { return blob(4, 1, 7, 0.5); }
// A tall comb: hundreds of points stacked in one column on its straight
// side and a zigzag on the other. Two combs sharing part of their straight
// side share the points there, so the search for coinciding points meets
// crowded columns rather than points spread along an outline.
shape2dDef *comb(int from, int to, float width) {
  Points p;
  for (int i = from; i <= to; i++) p.push_back({0, 0.05f * (float)i});
  for (int i = to; i >= from; i--) p.push_back({width + ((i & 1) ? 0.02f : 0.0f), 0.05f * (float)i});
  return shapeOf({straightCurve(p)});
}
shape2dDef *combA() { return comb(0, 400, 1); }
shape2dDef *combB() { return comb(100, 500, 0.6f); }
// Outlines that run along each other: the regions on one side of the
// shared stretch (both in the intersection) or on opposite sides.
shape2dDef *rectangle(float x0, float y0, float x1, float y1) {
  return shapeOf({straightCurve({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}})});
}
shape2dDef *upperLeft() { return rectangle(0, 5, 6, 15); }
shape2dDef *stripA() { return rectangle(0, 0, 1, 20); }
shape2dDef *stripB() { return rectangle(0, 5, 0.6f, 25); }
shape2dDef *lowerRight() { return rectangle(5, 0, 15, 6); }
shape2dDef *besideRight() { return rectangle(10, 5, 16, 15); }
shape2dDef *leftThird() { return rectangle(0, 0, 4, 10); }
shape2dDef *besideWhole() { return rectangle(10, 0, 14, 10); }
// Its bottom side has a corner at (5, 3) and lies on the band's bottom side,
// which ends where the shape's bottom ends: its corner (5, 3) must still go
// into the band. Its right side is the band's right side.
shape2dDef *cornerOnBand() { return shapeOf({straightCurve({{7, 4}, {5, 5}, {4, 6}, {3, 3}, {5, 3}, {7, 3}})}); }
shape2dDef *band() { return rectangle(3, 3, 7, 4); }
// A cubic arc from (0, 0) to (10, 0) bulging up, closed below by a box
// (the arc bounds it from above) or above by a roof or a point below the
// arc (the arc bounds it from below or from above).
shape2dDef *arcShape(Points closing) {
  std::vector<curvetest::Item> items = {{0, 0, 1, 0}, {3, 4, 0, 0}, {7, 4, 0, 0}, {10, 0, 1, 0}};
  for (auto &p : closing) items.push_back({p.first, p.second, 1, 0});
  return shapeOf({curvetest::curveOf(items, 1)});
}
shape2dDef *arcOverBox() { return arcShape({{10, -5}, {0, -5}}); }
shape2dDef *arcUnderRoof() { return arcShape({{5, 10}}); }
shape2dDef *arcOverPoint() { return arcShape({{5, 2}}); }
// A narrow corner at (0, 3) whose sides a line crosses near its tip, at two
// crossings 0.024 apart: nearer than outlines this size are usually met.
shape2dDef *narrowCorner() { return shapeOf({straightCurve({{3, 4}, {0, 3}, {4, 4}})}); }
shape2dDef *acrossTheTip() { return shapeOf({straightCurve({{1, 1}, {1, 4}, {0, 4}})}); }
// The same line from a shape whose top bulges up through a handle: a shape
// with handles is met within the wide reach that suits flattened curves,
// which the crossings 0.024 apart fall within.
shape2dDef *bulgingAcrossTheTip() {
  return shapeOf({curvetest::curveOf({{1, 1, 1, 0}, {1, 4, 1, 0}, {0.5f, 5, 0, 0}, {0, 4, 1, 0}}, 1)});
}

const double lens = lensArea(10, 12), disc = M_PI * 100, tip = 59.0 / 1560;
const AreaCase areaCases[] = {
    {"squares", squareA, squareB, {200 - 42, 42, 100 - 42, 100 - 42, 200 - 84}, 1e-6},
    {"circles", circleA, circleB, {2 * disc - lens, lens, disc - lens, disc - lens, 2 * disc - 2 * lens}, 2e-3},
    {"ring and circle", ringA, circleB, {-1, -1, -1, -1, -1}, 0},
    {"stars", starA, starB, {-1, -1, -1, -1, -1}, 0},
    {"circle and star", circleB, starA, {-1, -1, -1, -1, -1}, 0},
    {"smooth blobs", blobA, blobB, {-1, -1, -1, -1, -1}, 0},
    {"crowded columns", combA, combB, {-1, -1, -1, -1, -1}, 0},
    {"squares sharing part of a left side", squareA, upperLeft, {130, 30, 70, 30, 100}, 1e-6},
    {"strips sharing part of a left side", stripA, stripB, {23, 9, 11, 3, 14}, 1e-6},
    {"squares sharing part of a bottom side", squareA, lowerRight, {130, 30, 70, 30, 100}, 1e-6},
    {"squares touching along part of a side", squareA, besideRight, {160, 0, 100, 60, 160}, 1e-6},
    {"squares sharing a whole side", squareA, leftThird, {100, 40, 60, 0, 60}, 1e-6},
    {"squares touching along a whole side", squareA, besideWhole, {140, 0, 100, 40, 140}, 1e-6},
    {"a corner on a band's bottom side", cornerOnBand, band, {43.0 / 6, 23.0 / 6, 19.0 / 6, 1.0 / 6, 20.0 / 6}, 1e-6},
    {"a square and its own copy", squareA, squareA, {100, 100, 0, 0, 0}, 1e-6},
    {"a circle and its own copy", circleA, circleA, {-1, -1, 0, 0, 0}, 0},
    {"shapes sharing an arc from one side", arcOverBox, arcOverPoint, {-1, -1, -1, -1, -1}, 0, 200},
    {"shapes sharing an arc from both sides", arcOverBox, arcUnderRoof, {-1, -1, -1, -1, -1}, 0, 200},
    {"a line across a narrow corner near its tip",
     narrowCorner,
     acrossTheTip,
     {2 - tip, tip, 0.5 - tip, 1.5 - tip, 2 - 2 * tip},
     1e-5},
    {"a bulging shape's line across a narrow corner near its tip",
     narrowCorner,
     bulgingAcrossTheTip,
     {-1, tip, 0.5 - tip, -1, -1},
     1e-5},
};

TEST_F(ShapeBool, AreasMatchTheAnalyticValuesAndGeosOnTheFlattenedOutlines) {
  geospeer::Peer geos;
  for (const AreaCase &c : areaCases) {
    shape2dDef *a = c.first(), *b = c.second();
    shape2dSetDef *set = shape2dBooleanAllOp(a, b);
    ASSERT_NE(set, nullptr) << c.name;
    geospeer::Geometry ga = geos.region(a, c.steps), gb = geos.region(b, c.steps);
    for (int i = 0; i < 5; i++) {
      const shape2dDef *r = set->shapes[i];
      // GEOS computes the same operation from the flattened operands (the
      // fourth with the operands exchanged)
      geospeer::Geometry want = i == 3 ? geos.op(gb, ga, 2) : geos.op(ga, gb, i == 4 ? 3 : i);
      double area = shapeArea(r, c.steps), reference = geos.area(want);
      EXPECT_NEAR(area, reference, 2e-3 * reference + 1e-3) << c.name << ": " << opNames[i];
      // not only the same area: the same region
      EXPECT_LT(geos.mismatch(geos.region(r, c.steps), want), 2e-3 * reference + 1e-3) << c.name << ": " << opNames[i];
      if (c.expected[i] >= 0) {
        EXPECT_NEAR(area, c.expected[i], c.tolerance * c.expected[i]) << c.name << ": " << opNames[i];
      }
      for (int k = 0; k < r->nbCurves; k++) EXPECT_EQ(r->curves[k]->points[0].onCurve, 1) << "starts on-curve";
    }
    freeShape2dSet(set);
    freeShape2d(a);
    freeShape2d(b);
  }
}

// An item whose coordinate is not a number or is infinite, on the curve or
// a handle, in either operand, has every operation refused: no result, no
// crossing put into either shape, and neither shape changed. The same
// squares with the item on the plane are combined.
TEST_F(ShapeBool, AnItemOffThePlaneHasEveryOperationRefused) {
  auto bitsOf = [](const shape2dDef *s) {
    std::vector<uint32_t> bits;
    for (int i = 0; i < s->nbCurves; i++)
      for (int k = 0; k < s->curves[i]->nbPoints; k++) {
        const curve2dPtDef &p = s->curves[i]->points[k];
        uint32_t x, y;
        memcpy(&x, &p.x, 4);
        memcpy(&y, &p.y, 4);
        bits.insert(bits.end(), {x, y, (uint32_t)p.onCurve});
      }
    return bits;
  };
  for (const float value : {NAN, INFINITY, -INFINITY, 20.0f})
    for (const bool inSecond : {false, true})
      for (const bool handle : {false, true})
        for (const bool alongY : {false, true}) {
          shape2dDef *a = shapeOf({square(0, 0, 10)}), *b = shapeOf({square(5, 5, 10)});
          curve2dPtDef &p = (inSecond ? b : a)->curves[0]->points[2];
          (alongY ? p.y : p.x) = value;
          p.onCurve = p.visible = !handle;
          curve2dUpdate((inSecond ? b : a)->curves[0]);
          const std::vector<uint32_t> beforeA = bitsOf(a), beforeB = bitsOf(b);
          const std::string name = std::to_string(value) + (inSecond ? " in the second" : " in the first") +
                                   (handle ? ", a handle" : ", on the curve") + (alongY ? ", as y" : ", as x");
          if (std::isfinite(value)) {
            shape2dDef *u = shape2dBooleanOp(a, b, SHAPE2D_UNION);
            EXPECT_NE(u, nullptr) << name;
            freeShape2d(u);
          } else {
            for (int code = SHAPE2D_UNION; code <= SHAPE2D_CROSSINGS; code++)
              EXPECT_EQ(shape2dBooleanOp(a, b, code), nullptr) << name << ", code " << code;
            EXPECT_EQ(shape2dBooleanAllOp(a, b), nullptr) << name;
            EXPECT_EQ(bitsOf(a), beforeA) << name;
            EXPECT_EQ(bitsOf(b), beforeB) << name;
          }
          freeShape2d(a);
          freeShape2d(b);
        }
}

// The squares [-3S, 3S]^2 and [0, 3.2S]^2 at scales from below 2^-44 to
// beyond 2^62, a star and a circle with them: every operation gives the
// regions GEOS gives, where once squared differences overflowed above
// S = 2e18 and the reach vanished below S = 2e-18 (at 1e20 the
// intersection was the whole second square), and where a curve's signed
// area, summed in float, overflowed or vanished and gave the operands the
// wrong direction (the star at 5e18, the squares at 1e-25). One operation
// alone gives the same intersection, and the crossings code puts the
// crossings of the squares where they fall and leaves the other items as
// they were.
TEST_F(ShapeBool, OperandsAtEveryScaleGiveTheRegionsGeosGives) {
  const geospeer::Peer geos;
  for (const float S : {1e-25f, 1e-19f, 1e-18f, 1e-17f, 1e-13f, 1.0f, 2e18f, 5e18f, 1e20f, 1e30f}) {
    char scale[32];
    snprintf(scale, sizeof scale, "at S = %g", S);
    // the circle's arcs split into pieces flatten a little apart from the
    // whole, as in the areas test
    const struct {
      shape2dDef *a, *b;
      double within;
    } pairs[] = {
        {shapeOf({square(-3 * S, -3 * S, 6 * S)}), shapeOf({square(0, 0, 3.2f * S)}), 1e-6},
        {shapeOf({straightCurve(starPoints(0, 0, 10 * S, 0.4f, 7))}), shapeOf({circle(2 * S, S, 7 * S)}), 2e-3}};
    for (auto [a, b, within] : pairs) {
      shape2dSetDef *set = shape2dBooleanAllOp(a, b);
      ASSERT_NE(set, nullptr) << scale;
      geospeer::Geometry ga = geos.evenOdd(a), gb = geos.evenOdd(b);
      for (int i = 0; i < 5; i++) {
        geospeer::Geometry want = i == 3 ? geos.op(gb, ga, 2) : geos.op(ga, gb, i == 4 ? 3 : i);
        const double reference = geos.area(want);
        EXPECT_NEAR(shapeArea(set->shapes[i]), reference, within * reference) << scale << ": " << opNames[i];
        EXPECT_LT(geos.mismatch(geos.evenOdd(set->shapes[i]), want), within * reference) << scale << ": " << opNames[i];
      }
      freeShape2dSet(set);
      freeShape2d(a);
      freeShape2d(b);
    }
    shape2dDef *a = shapeOf({square(-3 * S, -3 * S, 6 * S)}), *b = shapeOf({square(0, 0, 3.2f * S)});
    shape2dDef *both = shape2dBooleanOp(a, b, SHAPE2D_INTERSECTION);
    EXPECT_NEAR(shapeArea(both), 9.0 * S * S, 1e-6 * 9.0 * S * S) << scale << ": intersection alone";
    freeShape2d(both);
    EXPECT_EQ(shape2dBooleanOp(a, b, SHAPE2D_CROSSINGS), nullptr);
    const std::vector<std::pair<float, float>> wantA = {{-3 * S, -3 * S}, {3 * S, -3 * S}, {3 * S, 0},
                                                        {3 * S, 3 * S},   {0, 3 * S},      {-3 * S, 3 * S}};
    const std::vector<std::pair<float, float>> wantB = {{0, 0},        {3 * S, 0}, {3.2f * S, 0}, {3.2f * S, 3.2f * S},
                                                        {0, 3.2f * S}, {0, 3 * S}};
    for (auto [shape, want] : {std::make_pair(a, wantA), std::make_pair(b, wantB)}) {
      std::vector<std::pair<float, float>> got;
      for (int k = 0; k < shape->curves[0]->nbPoints; k++)
        got.push_back({shape->curves[0]->points[k].x, shape->curves[0]->points[k].y});
      EXPECT_EQ(got, want) << scale << (shape == a ? ": first" : ": second");
    }
    freeShape2d(a);
    freeShape2d(b);
  }
}

TEST_F(ShapeBool, SquaresTouchingAlongAnEdgeHaveNoIntersectionAndOneOutlineOfUnion) {
  shape2dDef *a = squareA(), *b = besideRight();
  EXPECT_EQ(shape2dBooleanOp(a, b, SHAPE2D_INTERSECTION), nullptr);
  shape2dDef *u = shape2dBooleanOp(a, b, SHAPE2D_UNION);
  ASSERT_NE(u, nullptr);
  ASSERT_EQ(u->nbCurves, 1);
  EXPECT_EQ(pointsOf(u->curves[0]), (Points{{0, 0}, {10, 0}, {10, 5}, {16, 5}, {16, 15}, {10, 15}, {10, 10}, {0, 10}}));
  freeShape2d(u);
  freeShape2d(a);
  freeShape2d(b);
}

TEST_F(ShapeBool, SeededStarsAndSmoothCurvesGiveTheRegionsGeosGives) {
  geospeer::Peer geos;
  for (unsigned seed = 0; seed < 16; seed++)
    for (bool smooth : {false, true}) {
      // Bezier results are split into finer stretches than the operands:
      // both sides are flattened more finely than straight outlines need,
      // which keeps the flattening's own mismatch under a sixth of the
      // limit. Finer still only multiplies the near-coincident segments
      // GEOS must node for each judgement.
      const int steps = smooth ? 32 : 24;
      auto [a, b] = seededShapes(seed, smooth);
      shape2dSetDef *set = shape2dBooleanAllOp(a, b);
      ASSERT_NE(set, nullptr);
      geospeer::Geometry ga = geos.region(a, steps), gb = geos.region(b, steps);
      for (int i = 0; i < 5; i++) {
        geospeer::Geometry want = i == 3 ? geos.op(gb, ga, 2) : geos.op(ga, gb, i == 4 ? 3 : i);
        double reference = geos.area(want), limit = 3e-3 * reference + 0.05;
        EXPECT_NEAR(shapeArea(set->shapes[i], steps), reference, limit)
            << "seed " << seed << " smooth " << smooth << ": " << opNames[i];
        EXPECT_LT(geos.mismatch(geos.region(set->shapes[i], steps), want), limit)
            << "seed " << seed << " smooth " << smooth << ": " << opNames[i];
      }
      freeShape2dSet(set);
      freeShape2d(a);
      freeShape2d(b);
    }
}

// The points of an outline from its coordinates listed x, y, x, y, ...
Points byPairs(std::initializer_list<float> xy) {
  Points p;
  for (auto at = xy.begin(); at + 1 < xy.end(); at += 2) p.push_back({at[0], at[1]});
  return p;
}

// The points of an outline of n points zigzagging over the line y = 0 from
// x = shift to shift + 100 and back, every other point `height` above it:
// its sides run through two points, crossing there at angles of a few
// hundred-thousandths.
Points zigzagPoints(int n, float shift, float height = 1e-3f) {
  Points p;
  for (int i = 0; i < n; i++) {
    float along = 0.125f * (float)i;
    p.push_back({shift + (i % 2 ? 100 - along : along), i % 2 ? height : 0.0f});
  }
  return p;
}

// The points of a meander of `strokes` parallel strokes from y = 0 to 6.25,
// each slanting 6.25 to the right and starting a 64th right of the one
// before, so that the boxes of all of them overlap. Listed counter-clockwise
// from below the first stroke: along below them all, up and down the
// strokes from the last to the first, and from the first stroke's foot out
// across the first twelve and back, so that its crossings come last.
Points meanderPoints(int strokes) {
  const float last = (float)(strokes - 1) / 64;
  Points p = {{0, -0.0625f}, {last + 0.0625f, -0.0625f}};
  for (int k = strokes - 1; k >= 0; k--) {
    const float x = (float)k / 64;
    if (k % 2 == (strokes - 1) % 2)
      p.insert(p.end(), {{x, 0}, {x + 6.25f, 6.25f}});
    else
      p.insert(p.end(), {{x + 6.25f, 6.25f}, {x, 0}});
  }
  p.push_back({0.25f, 0.0625f});
  return p;
}

// Operands whose outlines cross or touch themselves cover what they wind
// round an odd number of times. Each row once gave a plainly wrong result:
// an intersection of shapes that only touch at a point, outlines wound
// against the convention (negative areas), five empty results, a pinched
// pentagram, two overlapping curves of one operand, stretches run back
// over only part of the way they came (the region they bounded dropped
// out or the outlines came apart), crossings on such a line meeting the
// line's pieces at a point made of rounding errors, a crossing with a
// side of the operand itself made a hair off the corner it falls on (the
// region that corner bounds dropped out), a side split at a crossing with
// the other no longer quite on one line with a spike run along it (the
// spike's corner, also a corner of the other, was lost), and an operand of
// no area running out and back along the other's side (part of the
// other's region dropped out of the union), and zigzags of thin spikes
// whose sides, meeting at a shallow angle a few thousandths apart where
// they were tested, were taken for one side run twice and cancelled
// (every result empty), and zigzags a thousandth high over a hundred units,
// whose sides cross at two points at angles of a hundred-thousandth: every
// result was wrong, as their redraw was passed over (many ends at one
// place) or merged points across their width that lie apart, or met the
// other's crossings first, which moved where their own sides cross by
// far more than the crossings' rounding, and operands of several curves
// overlapping each other: left as they were when the crossings with the
// other added many points to them (a third of every area lost), or with
// their own crossings a few hundredths from a crossing or corner of the
// other taken for it (slivers gained or lost), or with a crossing of the
// other's side a thousandth beyond the end of one of their pieces counted
// on that piece too (the other's outline then ran back and forth there,
// and a hundredth of the union was lost), or with a point left where a
// spike cancelled, a rounding off the side the other runs along (the
// other dropped out of the union). The notched quadrilateral
// crosses nothing itself: its union's outline, cut into fan triangles,
// once threw the judge off by a whole unit of area.
TEST_F(ShapeBool, OperandsCrossingOrTouchingThemselvesGiveTheEvenOddRegionsGeosGives) {
  const struct {
    const char *name;
    std::vector<Points> first, second;
  } cases[] = {
      {"a corner touching its own side, touching a triangle at one point",
       {{{3, 3}, {1, 1}, {0, 4}}},
       {{{2, 2}, {3, 2}, {3, 1}, {0, 4}}}},
      {"a crossing quadrilateral and a triangle on its corner",
       {{{0, 1}, {1, 4}, {4, 2}, {2, 4}}},
       {{{2, 4}, {0, 0}, {3, 4}}}},
      {"a bow tie and a quadrilateral with a repeated point",
       {{{1, 0}, {0, 4}, {0, 0}, {4, 4}}},
       {{{1, 1}, {2, 1}, {2, 3}, {2, 3}}}},
      {"a crossing quadrilateral on a grid point of the other",
       {{{3, 0}, {2, 3}, {4, 1}}},
       {{{3, 4}, {4, 1}, {0, 1}, {1, 0}}}},
      {"a bow tie whose crossing lies near a crossing of the two",
       {{{4, 1}, {4, 0}, {3, 4}, {0, 2}}},
       {{{4, 1}, {4, 2}, {1, 2}}}},
      {"a pentagram and a square",
       {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
       {{{5, 12}, {8, -2}, {-2, 7}, {12, 7}, {2, -2}}}},
      {"two overlapping squares in one operand and a third",
       {{{0, 0}, {6, 0}, {6, 6}, {0, 6}}, {{3, 3}, {9, 3}, {9, 9}, {3, 9}}},
       {{{4, -1}, {5, -1}, {5, 10}, {4, 10}}}},
      {"a line run out and back short of its start, ending on a corner of the other",
       {{{1, 4}, {2, 0}, {1, 1}, {0, 2}}},
       {{{0, 0}, {3, 3}, {1, 1}}}},
      {"a line folding back onto its own middle beside a triangle's corner",
       {{{4, 1}, {3, 1}, {2, 1}}},
       {{{3, 0}, {3, 1}, {1, 4}}}},
      {"two outlines each running back along one of their own lines, crossing on it",
       {{{0, 3}, {4, 0}, {1, 3}, {3, 1}}},
       {{{2, 0}, {1, 0}, {4, 4}, {1, 1}}}},
      {"a notched quadrilateral and a clockwise triangle across its notch",
       {{{3, 0}, {2, 1}, {3, 4}, {0, 2}}},
       {{{3, 1}, {2, 4}, {4, 1}}}},
      {"a quadrilateral running back along its own side past its own corner, and a triangle across that side",
       {{{3, 2}, {4, 4}, {0, 4}}},
       {{{4, 3}, {2, 2}, {4, 2}, {0, 1}}}},
      {"a spike run out and back along a side of its own, which a crossing with the other splits",
       {{{1, 0}, {2, 1}, {1, 0}, {4, 3}, {0, 2}}},
       {{{2, 1}, {2, 0}, {3, 4}, {0, 2}}}},
      {"a line run out and back along a side of the other",
       {{{2, 4}, {3, 0}, {2, 4}}},
       {{{0, 0}, {3, 0}, {2, 4}, {0, 1}}}},
      {"a line run out and back along part of a side of a crossing outline",
       {{{0, 3}, {0, 3}, {0, 2}}},
       {{{2, 2}, {0, 1}, {0, 4}, {3, 4}, {1, 1}}}},
      {"two zigzags of thin spikes crossing themselves and each other, a sixteenth apart",
       {{{0, 0}, {99.875f, 5}, {0.25f, 0}, {99.625f, 5}}},
       {{{0.0625f, 0}, {99.9375f, 5}, {0.3125f, 0}, {99.6875f, 5}}}},
      {"two 10-point zigzags a thousandth high, a sixteenth apart", {zigzagPoints(10, 0)}, {zigzagPoints(10, 0.0625f)}},
      {"two 16-point zigzags a thousandth high, a thirty-second apart",
       {zigzagPoints(16, 0)},
       {zigzagPoints(16, 0.03125f)}},
      {"a meander of 320 slanted strokes whose boxes all overlap, running out across its first strokes and back, "
       "and a square across its last strokes",
       {meanderPoints(320)},
       {{{8.0625f, 3.125f}, {8.125f, 3.125f}, {8.125f, 3.1875f}, {8.0625f, 3.1875f}}}},
      {"a crossing octagon and three crossing curves that overlap each other",
       {{{7, 6}, {0, -1}, {6, -2}, {-3, -4}, {5, 7}, {-8, -6}, {4, 4}, {-8, -5}}},
       {{{-2, 0}, {6, -4}, {-6, 0}, {7, 1}, {-8, 4}, {5, -4}},
        {{-5, 5}, {3, -8}, {3, 7}, {7, -8}},
        {{-8, 2}, {0, -7}, {-4, 4}, {4, 0}}}},
      {"a triangle and two overlapping triangles, their crossings a few hundredths from its side",
       {{{-4, 4}, {-1, 4}, {0, -2}}},
       {{{0, 1}, {-2, 0}, {7, 1}}, {{-8, 2}, {3, -6}, {4, 0}}}},
      {"a crossing pentagon whose sides cross a thousandth apart, a triangle's side crossing two of them there",
       {{{-4, -1}, {7, -8}, {-7, 1}, {-6, -5}, {6, -6}}},
       {{{7, -1}, {2, -8}, {-3, -1}}}},
      {"a triangle with a spike run out through its side and back, and a triangle along that side",
       {{{-2, 3}, {-5, -6}, {-8, -7}}, {{-8, -7}, {-1, -3}, {-1, -3}}},
       {{{-4, -3}, {-5, -6}, {3, -5}}}},
      {"a triangle and two overlapping triangles, one crossing of theirs near its corner",
       {{{2, 6}, {4, 6}, {-2, -3}}},
       {{{6, 4}, {-6, 5}, {1, 0}}, {{-2, 3}, {5, 6}, {-2, 5}}}},
      {"three long crossing outlines and two crossing octagons, whose lines the judge once noded with a gap",
       {byPairs({4,  6,  -8, 7, -6, 1,  1, 5,  1,  -8, 1, -6, -3, 1,  -5, 2,  -8,
                 -4, -1, 0,  0, 5,  -3, 2, -8, -4, 7,  2, -7, 1,  -6, -7, -8, -3}),
        byPairs({0, 4, -7, 7, 5, -1, 5, 6, 0, 0, 5, -6, 4, -7, 7, -7, 1, 3, 4, -2, 1, 2, 0, 2, 3, -8, -7, -3}),
        byPairs({2, 4,  -5, -7, 6,  0, -6, 3, 2,  -3, -6, 7, 3,  -6, 6, -2, -4, 5,
                 1, -2, 7,  3,  -1, 7, -8, 4, -3, -7, -2, 7, -7, 1,  3, -6, 2,  -5})},
       {byPairs({5, 7, -8, 1, -8, 1, 4, -1, -6, 1, -2, 5, -4, -2, 7, 4}),
        byPairs({4, 1, 7, 0, 3, -2, -5, 3, -1, -4, -5, 2, 0, -2, -2, -7})}},
      {"three long crossing outlines and a crossing heptagon with a crossing outline, whose lines the judge once "
       "noded with a gap",
       {byPairs({-8, 2,  -1, -2, 2,  5, -8, 1, -4, -7, 5,  -3, -4, 5,  -1, -5, -1, -1,
                 -3, -2, -7, 6,  -8, 4, -4, 2, 5,  -8, -5, 3,  5,  -8, 0,  1,  -7, 1}),
        byPairs({3, 7, -7, -3, 2, -1, 0, -5, 1, 1, -6, 7,  -4, 2, 7,  -7, -1,
                 2, 6, 3,  2,  1, -2, 1, -8, 0, 6, 3,  -8, 6,  4, -3, 5,  -2}),
        byPairs({6, 3, -4, -4, -3, 2, -1, 7, 1, -5, 5, -3, 0, 5})},
       {byPairs({0, 4, -2, -1, 5, -3, -7, -8, 5, -4, -7, 5, 1, -1}),
        byPairs({-3, -1, 4, -5, -7, 0, 3,  -4, -2, -4, -8, -1, 3, -1, 5,
                 -8, 5,  1, -6, 2,  5, -6, 2,  3,  -2, 7,  5,  6, -1, 0})}},
  };
  for (auto &c : cases) {
    std::vector<curve2dDef *> first, second;
    for (auto &p : c.first) first.push_back(straightCurve(p));
    for (auto &p : c.second) second.push_back(straightCurve(p));
    shape2dDef *a = shapeOf(first), *b = shapeOf(second);
    expectTheRegionsGeosGives(a, b, c.name);
    freeShape2d(a);
    freeShape2d(b);
  }
}

// Sides run twice, once straight and once as a flat curve: a square and a
// triangle in one operand sharing a side that the triangle runs as a curve
// whose handle lies on it (the side bounds nothing, and the operand is one
// pentagon), and an outline whose flat curve folds back along one of its
// own straight sides, passing the side's middle twice. Once the redraw
// counted the flattened curve's pieces that end at a middle rather than
// the curves running through it, so some pieces of the square's side
// bounded the region and others did not, and a triangle's worth of it was
// lost. A curve whose handles lie on its side is redrawn as that side
// (once the operand so straightened was then taken as it was before, its
// curve turning back along itself); one whose handle lies a little off
// bulges still.
TEST_F(ShapeBool, SidesRunOnceStraightAndOnceAsAFlatCurveGiveTheRegionsGeosGives) {
  using curvetest::curveOf;
  using Items = std::vector<curvetest::Item>;
  const auto on = straightItems;
  const Items square = on({{0, 0}, {4, 0}, {4, 4}, {0, 4}}),
              triangle = {{0, 0, 1, 0}, {2, 0, 0, 0}, {4, 0, 1, 0}, {2, -3, 1, 0}};
  const struct {
    const char *name;
    std::vector<Items> first, second;
    double within = 1e-4;
  } cases[] = {
      {"a square and a triangle sharing a side, and a square far off",
       {square, triangle},
       {on({{10, 0}, {12, 0}, {12, 2}, {10, 2}})}},
      {"a square and a triangle sharing a side, and a square across it",
       {square, triangle},
       {on({{1, -1}, {3, -1}, {3, 1}, {1, 1}})}},
      {"a crossing outline, and one whose curve folds back along a side of its own",
       {on({{1, 6}, {6, 6}, {-6, 7}, {-8, -5}, {2, -1}, {-8, -3}, {1, -5}, {2, -8}, {-5, -5}})},
       {{{3, -1, 1, 0},
         {-2, -7, 1, 0},
         {3, 1, 1, 0},
         {-1, 1, 0, 0},
         {4, 1, 1, 0},
         {-1, 3, 1, 0},
         {2, 7, 1, 0},
         {-6, -8, 1, 0},
         {-1, 1, 1, 0},
         {4, 1, 1, 0},
         {-6, 7, 1, 0}}}},
      {"a square and a triangle whose side, a cubic with handles on it, runs past both ends and back",
       {square, {{0, 0, 1, 0}, {-2, 0, 0, 0}, {6, 0, 0, 0}, {4, 0, 1, 0}, {2, -3, 1, 0}}},
       {on({{1, -1}, {3, -1}, {3, 1}, {1, 1}})}},
      {"an outline whose side, a quadratic with its handle on it, runs past its end and back",
       {{{1, 1, 1, 0}, {-6, 2, 1, 0}, {-4, -4, 1, 0}, {0, -4, 0, 0}, {-7, -4, 1, 0}, {-7, -8, 1, 0}, {6, -3, 1, 0}}},
       {{{-2, 2, 1, 0}, {-2, -3, 1, 0}, {-5, -2, 1, 0}, {3, 6, 1, 0}, {-5, 7, 1, 0}, {-5, 1, 0, 0}},
        {{0, -6, 1, 0},
         {-5, 0, 0, 0},
         {-5, 4, 0, 0},
         {-4, -4, 1, 0},
         {2, -8, 1, 0},
         {-8, -2, 1, 0},
         {-8, -2, 1, 0},
         {5, 7, 0, 0},
         {-8, -3, 1, 0},
         {-4, -4, 1, 0},
         {-1, 0, 1, 0}}},
       0.1},
      {"a square and a triangle whose side bulges a little into the square",
       {square, {{0, 0, 1, 0}, {2, 0.25f, 0, 0}, {4, 0, 1, 0}, {2, -3, 1, 0}}},
       {on({{1, -1}, {3, -1}, {3, 1}, {1, 1}})},
       1e-3},
  };
  for (auto &c : cases) {
    std::vector<curve2dDef *> first, second;
    for (auto &items : c.first) first.push_back(curveOf(items, 1));
    for (auto &items : c.second) second.push_back(curveOf(items, 1));
    shape2dDef *a = shapeOf(first), *b = shapeOf(second);
    expectTheRegionsGeosGives(a, b, c.name, c.within);
    freeShape2d(a);
    freeShape2d(b);
  }
}

// A run of three handles is drawn as a cubic ending at the third, then
// straight on to the next item on the curve. Once a crossing on such a
// stretch was not put in (the split of a stretch wants an item on the
// curve at its end), and the redraw ran the stretch straight; an outline
// with its cubic crossed by a square lost or gained a part of the square.
// A shape turns such a curve round by the way it runs before it is laid
// out so, which may leave it running clockwise. The five results must be
// the regions of the operands as drawn (flattened finely, so that the
// cubic all but reaches its third handle), beside quadratic and cubic
// stretches of the usual kind.
TEST_F(ShapeBool, ARunOfThreeHandlesIsACubicEndingAtTheThird) {
  using curvetest::curveOf;
  using Items = std::vector<curvetest::Item>;
  const Items run = {{0, 0, 1, 0},  {4, -4, 0, 0},  {8, -4, 0, 0}, {10, 0, 0, 0}, {10, 6, 1, 0},
                     {5, 8, 0, 0},  {0, 6, 1, 0},   {-2, 4, 0, 0}, {-1, 2, 1, 0}, {-1, 1, 1, 0},
                     {-3, 0, 0, 0}, {-2, -2, 0, 0}, {-1, -1, 1, 0}};
  // a shape turns this one round, and so makes it run elsewhere
  const Items turned = {{-5, -6, 1, 0}, {-8, -4, 0, 0}, {2, 0, 0, 0}, {-4, 0, 0, 0}, {-8, -4, 0, 0}};
  const Items across = straightItems({{3, -4}, {7, -4}, {7, 1}, {3, 1}}),
              acrossTurned = straightItems({{-6, -3}, {0, -3}, {0, 2}, {-6, 2}});
  const struct {
    const char *name;
    std::vector<Items> first;
    Items square;
  } cases[] = {
      {"an outline alone", {run}, across},
      {"an outline crossed by another of its operand", {run, straightItems({{5, 4}, {12, 4}, {12, 8}})}, across},
      {"an outline that a shape turned round", {turned}, acrossTurned},
      {"a hole that a shape turned round",
       {straightItems({{-20, -20}, {20, -20}, {20, 20}, {-20, 20}}), turned},
       acrossTurned},
  };
  static const geospeer::Peer geos;
  for (const auto &c : cases) {
    std::vector<curve2dDef *> curves;
    for (const Items &items : c.first) curves.push_back(curveOf(items, 1));
    shape2dDef *a = shapeOf(curves), *b = shapeOf({curveOf(c.square, 1)});
    shape2dSetDef *set = shape2dBooleanAllOp(a, b);
    ASSERT_NE(set, nullptr) << c.name;
    geospeer::Geometry ga = geos.evenOdd(a, 4096), gb = geos.evenOdd(b);
    for (int i = 0; i < 5; i++) {
      geospeer::Geometry want = i == 3 ? geos.op(gb, ga, 2) : geos.op(ga, gb, i == 4 ? 3 : i);
      EXPECT_LT(geos.mismatch(geos.evenOdd(set->shapes[i]), want), 0.05) << c.name << ": " << opNames[i];
      EXPECT_NEAR(shapeArea(set->shapes[i]), geos.area(want), 0.05) << c.name << ": " << opNames[i];
    }
    freeShape2dSet(set);
    freeShape2d(a);
    freeShape2d(b);
  }
}

// A square notched from its left side, the notch's corner at a distance
// from the square's own right side: within a rounding of the coordinates
// the corner touches that side, and the operand is redrawn as two outlines
// meeting there, as when it lies on the side; farther off the outline is
// one and left as it is. Its intersection with a square around it shows
// which.
TEST_F(ShapeBool, ACornerWithinARoundingOfItsOwnSideTouchesIt) {
  const struct {
    float gap;
    int outlines;
  } cases[] = {{0.0f, 2}, {1e-5f, 2}, {1e-3f, 1}, {0.5f, 1}};
  for (const auto &c : cases) {
    shape2dDef *notched =
        shapeOf({straightCurve({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 6}, {10 - c.gap, 5}, {0, 4}})});
    shape2dDef *around = shapeOf({straightCurve({{-1, -1}, {11, -1}, {11, 11}, {-1, 11}})});
    shape2dDef *both = shape2dBooleanOp(notched, around, SHAPE2D_INTERSECTION);
    ASSERT_NE(both, nullptr) << "gap " << c.gap;
    EXPECT_EQ(both->nbCurves, c.outlines) << "gap " << c.gap;
    freeShape2d(both);
    freeShape2d(around);
    freeShape2d(notched);
  }
}

// Outlines folding back along one line: a quadratic stretch whose handle
// lies on its chord, and curves running out and back along the diagonal
// through repeated points. Each crossing splits a stretch that the next
// pair of curves flattens anew, and every point of one outline lies on the
// other; once this made tens of thousands of points a few thousandths
// apart, met in one junction, and took over a minute. Redrawn, such an
// operand once kept the outlines of its runs out and back along the line,
// which bound nothing, and the five results held half a million points;
// and its curved stretches along the line, flattened, split each other
// into tens of thousands of pieces (a third of a second for four curves).
TEST_F(ShapeBool, OutlinesFoldingBackAlongOneLineStayFewPointsAndFinishQuickly) {
  using curvetest::curveOf;
  using Items = std::vector<curvetest::Item>;
  Items manyHandles = {{-8, -8, 1, 0}, {-8, -8, 1, 0}, {7, 7, 1, 0}, {-8, -8, 1, 0}, {-8, -8, 1, 0}, {-8, -8, 1, 0}};
  manyHandles.insert(manyHandles.end(), 13, {-8, -8, 0, 0});
  Items fewHandlesThenMany = {{0, -2, 1, 0}, {7, 7, 1, 0}, {-8, -8, 0, 0}, {-8, -8, 1, 0}};
  fewHandlesThenMany.insert(fewHandlesThenMany.end(), 14, {-8, -8, 0, 0});
  const struct {
    const char *name;
    std::vector<Items> first, second;
  } cases[] = {
      {"a flat quadratic and curves through repeated points",
       {{{7, 7, 1, 0}, {7, 7, 0, 0}, {-8, -8, 1, 0}}},
       {straightItems({{7, 7}, {-8, -8}, {7, 7}}),
        straightItems({{7, 7}, {7, 7}, {7, 7}, {-8, -8}, {7, 7}, {-8, -8}}),
        {{-8, -8, 1, 0},
         {-8, -8, 0, 0},
         {-8, -8, 0, 0},
         {-8, -8, 0, 0},
         {-8, -8, 0, 0},
         {-8, -8, 0, 0},
         {-8, -8, 1, 0},
         {-8, -8, 1, 0},
         {7, 7, 1, 0},
         {-8, -8, 1, 0}}}},
      {"a flat quadratic and an operand redrawn from curves out and back along the line",
       {{{7, 7, 1, 0}, {-8, -8, 1, 0}, {7, 7, 0, 0}}},
       {{{7, 7, 1, 0}, {-8, -8, 0, 0}, {-8, -8, 0, 0}},
        {{7, 7, 1, 0}, {7, 7, 1, 0}, {-8, -8, 1, 0}, {-5, 0, 1, 0}, {7, 7, 0, 0}, {5, 0, 1, 0}},
        manyHandles}},
      {"quadratics with handles on their chords, one turning back, and a triangle along the diagonal",
       {{{0, 0, 1, 0}, {7, 7, 1, 0}, {-8, -8, 0, 0}}, straightItems({{-8, -8}, {3, 0}, {7, 7}}), fewHandlesThenMany},
       {{{-8, -8, 1, 0}, {-8, -8, 0, 0}, {-8, -8, 0, 0}}}},
  };
  for (auto &c : cases) {
    std::vector<curve2dDef *> first, second;
    for (auto &items : c.first) first.push_back(curveOf(items, 1));
    for (auto &items : c.second) second.push_back(curveOf(items, 1));
    shape2dDef *a = shapeOf(first), *b = shapeOf(second);
    const auto start = std::chrono::steady_clock::now();
    const long long before = shape2dBooleanLooks();
    shape2dSetDef *set = shape2dBooleanAllOp(a, b);
    const long long looks = shape2dBooleanLooks() - before;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_NE(set, nullptr) << c.name;
    ASSERT_EQ(set->nbShapes, 5) << c.name;
    int items = 0;
    for (int i = 0; i < set->nbShapes; i++)
      for (int k = 0; k < set->shapes[i]->nbCurves; k++) items += set->shapes[i]->curves[k]->nbPoints;
    // a point every reach along the diagonal, out and back a few times
    EXPECT_LT(items, 20000) << c.name << ": points of the five results";
    EXPECT_LT(seconds, 8.0) << c.name << ": seconds for the five results";
    EXPECT_LT(looks, 1000) << c.name << ": points, ends and edges looked at one by one";
    freeShape2dSet(set);
    freeShape2d(a);
    freeShape2d(b);
  }
}

curve2dDef *zigzag(int n, float shift, float height) { return straightCurve(zigzagPoints(n, shift, height)); }

// Two outlines of 96 points zigzagging over one line a sixteenth apart:
// every side crosses nearly every side of both, some 18,000 times, and the
// crossings meet in crowds of thousands within reach of each other. Once
// several stages looked at every pair of a crowd (660 million looks at 192
// points, 2,800 million at 256); now the points, ends and edges looked at
// one by one stay about a hundred per crossing.
TEST_F(ShapeBool, OutlinesZigzaggingOverOneLineCostWorkInProportionToTheirCrossings) {
  const int n = 96;
  shape2dDef *a = shapeOf({zigzag(n, 0, 1e-3f)}), *b = shapeOf({zigzag(n, 0.0625f, 1e-3f)});
  const long long before = shape2dBooleanLooks();
  shape2dDef *u = shape2dBooleanOp(a, b, SHAPE2D_UNION);
  const long long looks = shape2dBooleanLooks() - before;
  ASSERT_NE(u, nullptr);
  int items = 0;
  for (int k = 0; k < u->nbCurves; k++) items += u->curves[k]->nbPoints;
  // the outlines' points, their crossings with each other (about n * n)
  // and with themselves (about n * n / 2 each), each used at most twice
  EXPECT_LT(items, 2 * (2 * n + 2 * n * n)) << "points of the union";
  EXPECT_LT(looks, 200LL * n * n) << "points, ends and edges looked at one by one";
  freeShape2d(u);
  freeShape2d(a);
  freeShape2d(b);
}

// Squares with one corner repeated thousands of times: every copy of the
// corner meets every other, and once each such pair was recorded and
// sorted (beyond some 4,100 copies in each operand the list of pairs
// overflowed and the operation crashed). The copies bound nothing.
TEST_F(ShapeBool, ACornerRepeatedThousandsOfTimesChangesNoResult) {
  const int copies = 4300;
  Points first(copies, {0, 0}), second = {{5, 5}, {15, 5}};
  first.insert(first.end(), {{10, 0}, {10, 10}, {0, 10}});
  second.insert(second.end(), copies, {15, 15});
  second.push_back({5, 15});
  shape2dDef *a = shapeOf({straightCurve(first)}), *b = shapeOf({straightCurve(second)});
  shape2dSetDef *set = shape2dBooleanAllOp(a, b);
  ASSERT_NE(set, nullptr);
  const double areas[5] = {175, 25, 75, 75, 150};
  for (int i = 0; i < 5; i++) EXPECT_NEAR(shapeArea(set->shapes[i]), areas[i], 1e-3) << opNames[i];
  freeShape2dSet(set);
  freeShape2d(a);
  freeShape2d(b);
}

// A triangle whose first corner is repeated 20,000 times costs no more
// than one with 20,000 distinct points along its first side, in the same
// run (the best of three of each, against their ratio, not a time): the
// repeated corner's segments once met each other pairwise in one cell, at
// twenty times the cost. Both give the union with a square, 58.
TEST_F(ShapeBool, ACornerRepeatedTwentyThousandTimesCostsWhatDistinctPointsCost) {
  const int count = 20000;
  Points repeated(count, {0, 0}), distinct;
  for (int i = 0; i < count; i++) distinct.push_back({10.0f * (float)i / count, 0});
  repeated.insert(repeated.end(), {{10, 0}, {0, 10}});
  distinct.insert(distinct.end(), {{10, 0}, {0, 10}});
  auto best = [](const Points &triangle) {
    shape2dDef *a = shapeOf({straightCurve(triangle)}), *b = shapeOf({square(2, -2, 4)});
    double fastest = INFINITY;
    for (int run = 0; run < 3; run++) {
      const auto start = std::chrono::steady_clock::now();
      shape2dDef *u = shape2dBooleanOp(a, b, SHAPE2D_UNION);
      fastest = std::min(fastest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      EXPECT_NEAR(shapeArea(u), 58, 1e-4);
      freeShape2d(u);
    }
    freeShape2d(a);
    freeShape2d(b);
    return fastest;
  };
  const double repeatedTime = best(repeated), distinctTime = best(distinct);
  EXPECT_LT(repeatedTime, 3 * distinctTime) << repeatedTime << " s repeated, " << distinctTime << " s distinct";
}

// Star outlines of thousands of points, each at a random radius, at even
// angles: points a tenth of a unit apart at radius 40, where a reach fit
// for outlines of a few dozen points would join points of the two that
// are merely close. The same outlines a hundred times larger show that the
// reach follows their spacing.
shape2dDef *randomStar(int points, double x, double inner, double outer, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> radius(inner, outer);
  Points p;
  for (int i = 0; i < points; i++) {
    double angle = 2 * M_PI * i / points, r = radius(rng);
    p.push_back({float(x + r * cos(angle)), float(r * sin(angle))});
  }
  return shapeOf({straightCurve(p)});
}

TEST_F(ShapeBool, DenseRandomStarsGiveTheAreasGeosGivesAtEveryScale) {
  geospeer::Peer geos;
  const struct {
    int points;
    double radius;
  } cases[] = {{2000, 40}, {2000, 4000}};
  for (auto &c : cases) {
    shape2dDef *a = randomStar(c.points, 0, 0.8 * c.radius, c.radius, 1);
    shape2dDef *b = randomStar(c.points, 0.06 * c.radius, 0.78 * c.radius, 1.02 * c.radius, 2);
    geospeer::Geometry ga = geos.region(a), gb = geos.region(b);
    shape2dSetDef *set = shape2dBooleanAllOp(a, b);
    ASSERT_NE(set, nullptr);
    for (int i = 0; i < 5; i++) {
      double reference = geos.area(i == 3 ? geos.op(gb, ga, 2) : geos.op(ga, gb, i == 4 ? 3 : i));
      EXPECT_NEAR(shapeArea(set->shapes[i]), reference, 5e-5 * reference)
          << c.points << " points at radius " << c.radius << ": " << opNames[i];
    }
    freeShape2dSet(set);
    freeShape2d(a);
    freeShape2d(b);
  }
}

// A closed outline of `points` straight points around (x, y) at radius r,
// each point's angle jittered by up to 2.5 steps and its radius by up to
// `wobble` of it, so that it crosses itself thousands of times close
// together.
curve2dDef *jitteredLoop(int points, float x, float y, float r, unsigned seed, double wobble = 0.01) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> step(-2.5, 2.5), scale(1 - wobble, 1 + wobble);
  Points p;
  for (int i = 0; i < points; i++) {
    const double angle = 2 * M_PI * (i + step(rng)) / points, rr = r * scale(rng);
    p.push_back({float(x + rr * cos(angle)), float(y + rr * sin(angle))});
  }
  return straightCurve(p);
}

// Outlines of thousands of points crossing themselves close together, on
// their own beside a circle far off and overlapping each other. Points of
// one place once lay within the reach beside a piece of another side that
// ran on past them; the redraw then kept neither that piece nor the piece
// run back along it, the outline had no way on, and a slice of the disc
// was lost (at 4,000 points the intersection of two such loops lost 5,500
// of 19,000, at 20,000 nearly the whole disc). A segment passing within a
// rounding of a place now passes through it: without that, the loop
// wobbling by 5% lost 33 units of area. At 20,000 points the judge of the
// results' regions would take several seconds more: their areas only, and
// not under the address sanitizer.
TEST_F(ShapeBool, OutlinesCrossingThemselvesThousandsOfTimesGiveTheRegionsGeosGives) {
  static const geospeer::Peer geos;
  const struct {
    int points;
    unsigned seed;
    bool overlapping;
  } cases[] = {{4000, 4, true}, {5000, 2, false}};
  for (auto &c : cases) {
    shape2dDef *a = shapeOf({jitteredLoop(c.points, 0, 0, 100, c.seed)});
    shape2dDef *b = c.overlapping ? shapeOf({jitteredLoop(c.points, 60, 20, 100, c.seed + 1000)})
                                  : shapeOf({straightCurve(starPoints(400, 0, 10, 1, 32))});
    expectTheRegionsGeosGives(a, b, std::to_string(c.points) + " points" + (c.overlapping ? ", two overlapping" : ""),
                              0.1);
    freeShape2d(a);
    freeShape2d(b);
  }
#if defined(__SANITIZE_ADDRESS__) || __has_feature(address_sanitizer)
  GTEST_SKIP() << "20,000 points take half a minute under the address sanitizer";
#endif
  for (const double wobble : {0.01, 0.05}) {
    shape2dDef *a = shapeOf({jitteredLoop(20000, 0, 0, 100, 1, wobble)});
    shape2dDef *b = shapeOf({straightCurve(starPoints(400, 0, 10, 1, 32))});
    shape2dSetDef *set = shape2dBooleanAllOp(a, b);
    ASSERT_NE(set, nullptr);
    geospeer::Geometry ga = geos.evenOdd(a), gb = geos.evenOdd(b);
    for (int i = 0; i < 5; i++) {
      const double want = geos.area(i == 3 ? geos.op(gb, ga, 2) : geos.op(ga, gb, i == 4 ? 3 : i));
      EXPECT_NEAR(shapeArea(set->shapes[i]), want, 0.1) << "20,000 points wobbling by " << wobble << ": " << opNames[i];
    }
    freeShape2dSet(set);
    freeShape2d(a);
    freeShape2d(b);
  }
}

// A triangle with thousands of items evenly spaced along its base, whose
// long side leaves the base at a shallow angle: near that corner the items
// lie within a rounding of the side, and the side is bent through them
// (at 20,000 items it so loses a few hundredths of area). Once the items
// nearest the corner split the side, and the short stretches of the base
// beside it were taken for runs along it and dropped: the triangle vanished
// from every result (4,249 and 20,000 items) or lost a sliver (4,248).
TEST_F(ShapeBool, ASideLeavingALineOfThousandsOfItemsAtAShallowAngleKeepsTheRegionGeosGives) {
  const struct {
    int items;
    double within;
  } cases[] = {{4248, 1e-3}, {4249, 1e-3}, {20000, 0.05}};
  for (const auto &c : cases) {
    Points triangle = {{-5, 5}};
    for (int i = 1; i <= c.items; i++) triangle.push_back({float(-5 + 200.0 * i / (c.items + 1)), 5});
    triangle.insert(triangle.end(), {{195, 5}, {5, 8}});
    shape2dDef *a = shapeOf({straightCurve(triangle)}), *b = shapeOf({square(0, 0, 10)});
    expectTheRegionsGeosGives(a, b, std::to_string(c.items) + " items along the base", c.within);
    freeShape2d(a);
    freeShape2d(b);
  }
}

// --- a picture to look at ---

// Even-odd fill of a shape's flattened curves into one panel of the image.
// --- points near others ---

// The points with another in their cell or a cell beside it, found by
// looking at every pair.
// The edges of an outline counted for points in one walk, passing over
// blocks of edges whose heights hold no point's, give each point the count
// that meeting every edge gives: outlines of one point to a few blocks,
// points asked together and alone, at the very heights of corners (where a
// block's heights begin or end) and between them, and an outline with a
// point that is not a number early, late or at a block's end.
TEST_F(ShapeBool, AnOutlinesEdgesCountForEachPointAsMeetingThemOneByOneCounts) {
  std::vector<shapebool::insideQueryDef> queries;
  for (int h = -16; h <= 16; h++)
    for (float x : {-1.0f, 10.5f, 33.0f, 70.0f}) queries.push_back({{x, h / 2.0f}, (int)queries.size()});
  std::stable_sort(queries.begin(), queries.end(), [](auto &a, auto &b) { return a.p.y < b.p.y; });
  for (int n : {1, 2, 31, 32, 33, 64, 65, 97})
    for (int odd : {-1, 0, 31, n - 1}) {
      if (odd >= n) continue;
      std::vector<point2dDef> outline;
      for (int k = 0; k < n; k++) outline.push_back({float(k), float(k * 7 % 13 - 6)});
      if (odd >= 0) outline[odd].y = NAN;
      // all the points at once, and each alone
      std::vector<int> count(queries.size(), 0), alone(queries.size(), 0);
      shapebool::countOutline(outline.data(), n, queries.data(), (int)queries.size(), count.data());
      for (size_t i = 0; i < queries.size(); i++) shapebool::countOutline(outline.data(), n, &queries[i], 1, &alone[i]);
      for (size_t i = 0; i < queries.size(); i++) {
        int want = 0;
        for (int k = 0; k < n; k++) want += pointInPolygon2dEdge(&queries[i].p, &outline[k], &outline[(k + 1) % n]);
        EXPECT_EQ(count[i], want) << n << " points, not a number at " << odd << ", asked at " << queries[i].p.x << ","
                                  << queries[i].p.y;
        EXPECT_EQ(alone[i], want) << n << " points, not a number at " << odd << ", asked alone at " << queries[i].p.x
                                  << "," << queries[i].p.y;
      }
    }
}

std::vector<unsigned char> crowdedByPairs(const shapebool::boolRunDef *run, const std::vector<point2dDef> &p) {
  std::vector<unsigned char> crowded(p.size(), 0);
  for (size_t i = 0; i < p.size(); i++)
    for (size_t j = 0; j < p.size(); j++) {
      const int32_t dx = shapebool::cellCoordinate(run, p[i].x) - shapebool::cellCoordinate(run, p[j].x);
      const int32_t dy = shapebool::cellCoordinate(run, p[i].y) - shapebool::cellCoordinate(run, p[j].y);
      if (i != j && dx >= -1 && dx <= 1 && dy >= -1 && dy <= 1) crowded[i] = 1;
    }
  return crowded;
}

// Points at the middles of the given cells of side 1.
std::vector<point2dDef> inCells(const std::vector<std::pair<int, int>> &cells) {
  std::vector<point2dDef> p;
  for (auto &c : cells) p.push_back({c.first + 0.5f, c.second + 0.5f});
  return p;
}

// Cells (x, y0), (x, y0 + step), ... : `count` of them up one column.
std::vector<std::pair<int, int>> column(int x, int y0, int step, int count) {
  std::vector<std::pair<int, int>> cells;
  for (int k = 0; k < count; k++) cells.push_back({x, y0 + step * k});
  return cells;
}

std::vector<std::pair<int, int>> operator+(std::vector<std::pair<int, int>> a,
                                           const std::vector<std::pair<int, int>> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Columns of up to eight points are met pair by pair, longer ones by walks
// in order of rows: the marks agree with every pair looked at, about the
// switch between the two and in crowds.
TEST_F(ShapeBool, CrowdedPointsAreThoseWithAnotherInTheirCellOrBesideIt) {
  shapebool::boolRunDef run;
  shapebool::startRun(&run);
  shapebool::putReach(&run, 1.0f / (1.01f * 1.01f)); /* cells of side 1 */
  const struct {
    const char *name;
    std::vector<point2dDef> points;
  } cases[] = {
      {"no point", {}},
      {"one point", inCells({{0, 0}})},
      {"two in one cell", {{0.1f, 0.1f}, {0.9f, 0.9f}}},
      {"two in cells beside each other across a corner", inCells({{3, 3}, {4, 4}})},
      {"two a cell apart across", inCells({{3, 3}, {5, 3}})},
      {"two a cell apart up a column", inCells({{3, 3}, {3, 5}})},
      {"below zero and above", inCells({{-1, -1}, {0, 0}, {-3, 0}})},
      {"eight up a column a cell apart, and one beside the fifth", inCells(column(0, 0, 2, 8) + column(1, 9, 1, 1))},
      {"nine up a column a cell apart, and one beside the fifth", inCells(column(0, 0, 2, 9) + column(1, 9, 1, 1))},
      {"nine up a column, the last two beside each other", inCells(column(0, 0, 2, 8) + column(0, 15, 1, 1))},
      {"two long columns side by side, rows apart", inCells(column(0, 0, 4, 12) + column(1, 2, 4, 12))},
      {"two long columns side by side, one row beside", inCells(column(0, 0, 4, 12) + column(1, 3, 4, 12))},
      {"two long columns a column apart", inCells(column(0, 0, 1, 12) + column(2, 0, 1, 12))},
      {"a long column and a short one beside it", inCells(column(5, 0, 3, 20) + column(6, 31, 3, 3))},
      {"a crowd of thousands in one cell and one beside it",
       inCells(std::vector<std::pair<int, int>>(3000, {7, 7}) + column(8, 8, 1, 1))},
  };
  auto check = [&](const char *name, const std::vector<point2dDef> &p) {
    shapebool::scratchBegin(&run);
    shapebool::pointGridDef grid;
    shapebool::buildPointGrid(&run, &grid, p.data(), (int)p.size());
    std::vector<unsigned char> marks(p.size(), 0);
    shapebool::markCrowded(&grid, marks.data());
    shapebool::freePointGrid(&run, &grid);
    shapebool::scratchEnd(&run);
    EXPECT_EQ(marks, crowdedByPairs(&run, p)) << name;
  };
  for (auto &c : cases) check(c.name, c.points);
  /* points spread over few columns (laid out column by column) and over
     many (sorted on whole cells) */
  std::mt19937 rng(5);
  for (int n : {8, 9, 40, 600})
    for (int side : {6, 40, 4000}) {
      std::uniform_int_distribution<int> x(-side / 2, side / 2), y(-20, 20);
      std::vector<point2dDef> p;
      for (int k = 0; k < n; k++) p.push_back({x(rng) + 0.5f, y(rng) + 0.25f});
      check(("random " + std::to_string(n) + " over " + std::to_string(side) + " columns").c_str(), p);
    }
  shapebool::endRun(&run);
}

// Whether two segments of a shape's outlines come within `apart`, every
// pair looked at: neighbours on a curve when the far end of one comes
// within it of the other, others when they cross or an end of one comes
// within it of the other.
bool comesWithin(const shape2dDef *s, double apart) {
  struct Segment {
    point2dDef a, b;
    int curve, index, count;
  };
  std::vector<Segment> segments;
  for (int i = 0; i < s->nbCurves; i++) {
    const Points p = pointsOf(s->curves[i]);
    const int n = (int)p.size();
    for (int k = 0; k < n; k++)
      segments.push_back({{p[k].first, p[k].second}, {p[(k + 1) % n].first, p[(k + 1) % n].second}, i, k, n});
  }
  auto toSegment = [](point2dDef p, point2dDef a, point2dDef b) {
    const double ex = b.x - a.x, ey = b.y - a.y, px = p.x - a.x, py = p.y - a.y;
    const double t = std::clamp((px * ex + py * ey) / (ex * ex + ey * ey), 0.0, 1.0);
    return std::hypot(px - t * ex, py - t * ey);
  };
  auto side = [](point2dDef a, point2dDef b, point2dDef c) {
    const double o = ((double)b.x - a.x) * ((double)c.y - a.y) - ((double)b.y - a.y) * ((double)c.x - a.x);
    return (o > 0) - (o < 0);
  };
  for (size_t k = 0; k < segments.size(); k++)
    for (size_t j = k + 1; j < segments.size(); j++) {
      const Segment &u = segments[k], &v = segments[j];
      if (u.curve == v.curve && (u.index + 1 == v.index || (u.index == 0 && v.index == v.count - 1))) {
        const bool after = u.index + 1 == v.index;
        if (toSegment(after ? u.a : u.b, v.a, v.b) < apart || toSegment(after ? v.b : v.a, u.a, u.b) < apart)
          return true;
        continue;
      }
      if (side(u.a, u.b, v.a) * side(u.a, u.b, v.b) < 0 && side(v.a, v.b, u.a) * side(v.a, v.b, u.b) < 0) return true;
      if (std::min({toSegment(u.a, v.a, v.b), toSegment(u.b, v.a, v.b), toSegment(v.a, u.a, u.b),
                    toSegment(v.b, u.a, u.b)}) < apart)
        return true;
    }
  return false;
}

// The self-approach search and every pair looked at both say whether the
// straight outlines come within `apart`, as expected.
void expectComesWithin(const std::vector<Points> &outlines, float apart, bool expected, const std::string &name) {
  std::vector<curve2dDef *> curves;
  for (auto &p : outlines) curves.push_back(straightCurve(p));
  shape2dDef *s = shapeOf(curves);
  shapebool::boolRunDef run;
  shapebool::startRun(&run);
  shapebool::scratchBegin(&run);
  EXPECT_EQ(shapebool::mayTouchItself(&run, s, apart) != 0, expected) << name;
  shapebool::scratchEnd(&run);
  shapebool::endRun(&run);
  EXPECT_EQ(comesWithin(s, apart), expected) << name << " (every pair looked at)";
  freeShape2d(s);
}

// `count` points from (x0, y) to (x1, y).
Points along(float x0, float x1, float y, int count) {
  Points p;
  for (int k = 0; k < count; k++) p.push_back({x0 + (x1 - x0) * k / (count - 1), y});
  return p;
}

// `count` points from (x, y) on, each `step` further along both axes.
Points diagonal(float x, float y, float step, int count) {
  Points p;
  for (int k = 0; k < count; k++) p.push_back({x + step * k, y + step * k});
  return p;
}

Points operator+(Points a, const Points &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Outlines running strictly one way along x for long are met chain by
// chain, others (stars turning at every point) cell by cell; both say an
// operand comes near itself exactly when two of its segments come within
// the distance, as looking at every pair says.
TEST_F(ShapeBool, AnOperandComesNearItselfWhereTwoOfItsSegmentsComeWithinTheDistance) {
  const double apart = 0.01;
  /* the upper side dips once, between two of its points, to within the
     distance of the lower side: a segment of the lower meets three of the
     upper along x before the dip */
  const Points dipping = along(0, 100, 0, 1000) + along(100, 50.05f, 1, 500) +
                         Points{{50.02f, 1}, {50, 0.005f}, {49.98f, 1}} + along(49.95f, 0, 1, 500);
  const struct {
    const char *name;
    std::vector<Points> curves;
    bool near;
  } cases[] = {
      {"a square", {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}}, false},
      {"a square with a slot narrower than the distance",
       {{{0, 0}, {10, 0}, {10, 10}, {5.004f, 10}, {5.004f, 5}, {4.996f, 5}, {4.996f, 10}, {0, 10}}},
       true},
      {"a square with a slot wider than the distance",
       {{{0, 0}, {10, 0}, {10, 10}, {5.01f, 10}, {5.01f, 5}, {4.99f, 5}, {4.99f, 10}, {0, 10}}},
       false},
      {"a side folding back along the one before", {{{0, 0}, {10, 0}, {0.001f, 0.005f}}}, true},
      {"a triangle whose first corner lies within the distance of the middle of its opposite side",
       {{{5, 0.007f}, {0, 0}, {10, 0}}},
       true},
      {"a triangle whose last corner lies within the distance of the middle of its opposite side",
       {{{0, 0}, {10, 0}, {5, 0.007f}}},
       true},
      {"two squares a little apart",
       {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{10.02f, 0}, {20, 0}, {20, 10}, {10.02f, 10}}},
       false},
      {"two squares nearer than the distance",
       {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{10.005f, 0}, {20, 0}, {20, 10}, {10.005f, 10}}},
       true},
      {"a band of long sides a little apart", {along(0, 100, 0, 1000) + along(100, 0, 0.02f, 1000)}, false},
      {"a band of long sides nearer than the distance", {along(0, 100, 0, 1000) + along(100, 0, 0.008f, 1000)}, true},
      {"a band whose upper side dips near the lower once", {dipping}, true},
      {"a long side and a short band within the distance above its far part",
       {along(0, 100, 0, 1000) + along(100, 0, 1, 1000), along(70, 80, 0.008f, 100) + along(80, 70, 0.5f, 100)},
       true},
      {"a long side and a short band above its far part",
       {along(0, 100, 0, 1000) + along(100, 0, 1, 1000), along(70, 80, 0.02f, 100) + along(80, 70, 0.5f, 100)},
       false},
      {"a band whose sides cross", {along(0, 100, 0, 1000) + along(100, 50, 1, 500) + along(50, 0, -1, 500)}, true},
      {"a band whose upper side steps down near the lower once, by segments of chains of one",
       {along(0, 100, 0, 1000) + along(100, 50.1f, 1, 500) +
        Points{{50, 1}, {50, 0.005f}, {49.9f, 0.005f}, {49.8f, 1}} + along(49.7f, 0, 1, 500)},
       true},
      {"a band with upright steps in its upper side",
       {along(0, 100, 0, 1000) + along(100, 50.1f, 1, 500) + Points{{50, 1}, {50, 0.5f}, {49.9f, 0.5f}, {49.8f, 1}} +
        along(49.7f, 0, 1, 500)},
       false},
      {"a band with a slot narrower than the distance cut upright into it",
       {along(0, 100, 0, 1000) + along(100, 50.004f, 1, 500) + Points{{50.004f, 0.5f}, {49.996f, 0.5f}} +
        along(49.996f, 0, 1, 500)},
       true},
      {"a band whose lower side rises near the upper only at its far end",
       {along(0, 99, 0, 990) + Points{{99.5f, 0.995f}, {99.6f, 0}, {100, 0}} + along(100, 0, 1, 1000)},
       true},
      {"a band of long sides nearer than the distance far from the origin",
       {along(4096, 4196, 4096, 1000) + along(4196, 4096, 4096.008f, 1000)},
       true},
      {"a band of long sides a little apart far from the origin",
       {along(4096, 4196, 4096, 1000) + along(4196, 4096, 4096.02f, 1000)},
       false},
      {"a band along a diagonal whose items lie a little more than the distance apart",
       {diagonal(0, 0, 0.0085f, 1000) + diagonal(9.5f, 7.5f, -0.0085f, 1000)},
       false},
      {"a band along a diagonal with a short stretch run back over its side",
       {diagonal(0, 0, 0.0085f, 1000) + Points{{8.5f, 8.5f}, {8.49f, 8.5f}} + diagonal(8.48f, 8.48f, -0.0085f, 10) +
        Points{{9.5f, 7.5f}} + diagonal(9.5f, 7.5f, -0.0085f, 1000)},
       true},
      {"a star", {starPoints(0, 0, 10, 0.5f, 50)}, false},
      {"a star with a tip within the distance of another's",
       {starPoints(0, 0, 10, 0.5f, 50), starPoints(20.005f, 0, 10, 0.5f, 50)},
       true},
  };
  for (auto &c : cases) expectComesWithin(c.curves, apart, c.near, c.name);
}

// Two segments exactly the distance apart do not come within it, and two
// a unit in the last place of their coordinates nearer do, along one chain,
// across two and in a grid.
TEST_F(ShapeBool, SegmentsExactlyTheDistanceApartDoNotComeWithinIt) {
  const float apart = 1.0f / 128, nearer = apart - 1.0f / 131072;
  for (const float gap : {apart, nearer}) {
    const struct {
      const char *name;
      std::vector<Points> curves;
    } cases[] = {
        {"a band of long sides", {along(0, 100, 0, 1000) + along(100, 0, gap, 1000)}},
        {"an upright slot in a band",
         {along(0, 100, 0, 1000) + along(100, 50 + gap, 1, 500) + Points{{50 + gap, 0.5f}, {50, 0.5f}} +
          along(50, 0, 1, 500)}},
        {"two squares", {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{1 + gap, 0}, {2, 0}, {2, 1}, {1 + gap, 1}}}},
    };
    for (auto &c : cases)
      expectComesWithin(c.curves, apart, gap < apart, std::string(c.name) + ", gap " + std::to_string(gap));
  }
}

// The points of two shapes near another point are marked, whichever way
// they are searched: along x, or in cells where too many lie at nearly one
// x. Every point with another within the reach is marked (judged by every
// pair), and none without another within a few reaches.
TEST_F(ShapeBool, PointsWithAnotherWithinReachAreMarkedNear) {
  const float same2 = 1.0f / 1024, reach = 1.0f / 32;
  auto upright = [](float x, float y, float step, int count) {
    Points p;
    for (int k = 0; k < count; k++) p.push_back({x + (k % 2) * step / 4, y + k * step});
    return p;
  };
  std::mt19937 rng(11);
  auto scattered = [&](int count, float x, float width) {
    std::uniform_real_distribution<float> along(x, x + width), across(0, 50);
    Points p;
    for (int k = 0; k < count; k++) p.push_back({along(rng), across(rng)});
    return p;
  };
  const struct {
    const char *name;
    std::vector<Points> first, second;
  } cases[] = {
      {"a triangle far from the other", {{{0, 0}, {10, 0}, {5, 5}}}, {{{20, 0}, {30, 0}, {25, 5}}}},
      {"corners exactly a reach apart along x", {{{0, 0}, {10, 0}, {10, 10}}}, {{{10 + reach, 0}, {20, 0}, {20, 10}}}},
      {"corners a unit in the last place less than a reach apart along x",
       {{{0, 0}, {10, 0}, {10, 10}}},
       {{{std::nextafter(10 + reach, 0.0f), 0}, {20, 0}, {20, 10}}}},
      {"corners within reach across y only", {{{0, 0}, {10, 0}, {10, 10}}}, {{{10, 10.02f}, {20, 10}, {20, 20}}}},
      {"corners within reach far from the origin",
       {{{1e5f, 1e5f}, {100010, 1e5f}, {100010, 100010}}},
       {{{100010.0234375f, 1e5f}, {100020, 1e5f}, {100020, 100010}}}},
      {"corners within reach at either end of a span of two million reaches",
       {{{0, 0}, {1, 0}, {1, 1}}, {{69998, 0}, {69999, 0}, {69999, 1}}},
       {{{1.0234375f, 0}, {2, 0}, {2, 1}}, {{69999.0234375f, 0}, {70000, 0}, {70000, 1}}}},
      {"every point at one x", {{{5, 0}, {5, 1}, {5, 1.01f}}}, {{{5, 3}, {5, 4}, {5, 5}}}},
      {"a corner at the largest float", {{{0, 0}, {1, 0}, {FLT_MAX, 1}}}, {{{1.01f, 0}, {2, 0}, {2, 1}}}},
      {"three hundred points up one side within reach of each other, and a corner beside them",
       {upright(0, 0, 0.02f, 300)},
       {{{0.01f, 3}, {2, 3}, {2, 4}}}},
      {"three thousand points up one side within reach of each other, and a corner beside them",
       {upright(0, 0, 0.02f, 3000)},
       {{{0.01f, 30}, {2, 30}, {2, 40}}}},
      {"scattered points, a few within reach", {scattered(1000, 0, 1000)}, {scattered(1000, 0, 1000)}},
      {"scattered points, many within reach", {scattered(1000, 0, 10)}, {scattered(1000, 5, 10)}},
  };
  shapebool::boolRunDef run;
  shapebool::startRun(&run);
  for (auto &c : cases) {
    std::vector<curve2dDef *> first, second;
    for (auto &p : c.first) first.push_back(straightCurve(p));
    for (auto &p : c.second) second.push_back(straightCurve(p));
    shape2dDef *a = shapeOf(first), *b = shapeOf(second);
    std::vector<point2dDef> points;
    for (const shape2dDef *s : {a, b})
      for (int i = 0; i < s->nbCurves; i++)
        for (int k = 0; k < s->curves[i]->nbPoints; k++)
          points.push_back({s->curves[i]->points[k].x, s->curves[i]->points[k].y});
    shapebool::nearPointsDef near;
    shapebool::scratchBegin(&run);
    shapebool::putReach(&run, same2);
    shapebool::findNearPoints(&run, a, b, 0, &near);
    shapebool::scratchEnd(&run);
    ASSERT_EQ(near.marks.size(), points.size()) << c.name;
    EXPECT_EQ(near.covers2, same2) << c.name;
    for (size_t i = 0; i < points.size(); i++) {
      float nearest2 = INFINITY;
      for (size_t j = 0; j < points.size(); j++)
        if (j != i) nearest2 = std::min(nearest2, shapebool::distance2(&points[i], &points[j]));
      if (nearest2 < same2 || nearest2 > 36 * same2) {
        EXPECT_EQ(near.marks[i] != 0, nearest2 < same2) << c.name << ": point " << i;
      }
    }
    freeShape2d(a);
    freeShape2d(b);
  }
  shapebool::endRun(&run);
}

// While it lives, every point counts as near another: the stages that only
// look at points near others look at all of them.
struct EveryPointNear {
  EveryPointNear() { shapebool::everyPointNear = true; }
  ~EveryPointNear() { shapebool::everyPointNear = false; }
  EveryPointNear(const EveryPointNear &) = delete;
};

// The five results of a and b, the same as when every point is looked at.
void expectTheResultsOfEveryPointLookedAt(const shape2dDef *a, const shape2dDef *b, const std::string &name) {
  shape2dSetDef *near = shape2dBooleanAllOp(a, b), *every = nullptr;
  {
    EveryPointNear all;
    every = shape2dBooleanAllOp(a, b);
  }
  ASSERT_TRUE(near && every) << name;
  for (int i = 0; i < 5; i++) {
    const shape2dDef *x = near->shapes[i], *y = every->shapes[i];
    ASSERT_EQ(x->nbCurves, y->nbCurves) << name << ": " << opNames[i];
    for (int k = 0; k < x->nbCurves; k++) {
      const curve2dDef *cx = x->curves[k], *cy = y->curves[k];
      ASSERT_EQ(cx->nbPoints, cy->nbPoints) << name << ": " << opNames[i] << ", curve " << k;
      for (int m = 0; m < cx->nbPoints; m++) {
        const curve2dPtDef &p = cx->points[m], &q = cy->points[m];
        EXPECT_TRUE(p.x == q.x && p.y == q.y && p.onCurve == q.onCurve)
            << name << ": " << opNames[i] << ", curve " << k << ", item " << m;
      }
    }
  }
  freeShape2dSet(near);
  freeShape2dSet(every);
}

// A closed outline of n straight points around (x, y): radius r wobbling by
// `wave` with `waves` periods, turned by `phase`.
curve2dDef *wavyOutline(int n, float x, float y, float r, float wave, int waves, double phase) {
  Points p;
  for (int i = 0; i < n; i++) {
    const double angle = phase + 2 * M_PI * i / n, rr = r + wave * sin(waves * angle);
    p.push_back({float(x + rr * cos(angle)), float(y + rr * sin(angle))});
  }
  return straightCurve(p);
}

// Only points near another are grouped into junctions and measured for
// the reach; the rest are passed over. Points that meet (the same place,
// a corner within reach of the other's side, outlines touching at one
// corner, an outline coming within reach of itself) give the results they
// give when every point is looked at, and those GEOS gives.
TEST_F(ShapeBool, PassingOverPointsNearNoOtherChangesNoResult) {
  const struct {
    const char *name;
    std::vector<Points> first, second;
    double within = 1e-4; /* of GEOS, which keeps points within reach apart */
  } cases[] = {
      {"far from the origin, a corner four units in the last place inside a side, within reach of its point",
       {{{1e5f, 1e5f}, {100010, 1e5f}, {100010, 100010}, {1e5f, 100010}}},
       {{{100009.96875f, 100005}, {100020, 1e5f}, {100020, 100010}}},
       0.2},
      {"a corner of one at a corner of the other, crossing it",
       {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
       {{{10, 10}, {4, 4}, {14, 4}}}},
      {"a corner within reach of the other's side",
       {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
       {{{10.00001f, 5}, {20, 0}, {20, 10}}}},
      {"a corner within reach of the other's side, inside it",
       {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
       {{{9.99999f, 5}, {20, 0}, {20, 10}}}},
      {"touching at one corner", {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}}, {{{10, 10}, {20, 10}, {20, 20}, {10, 20}}}},
      {"one with a notch whose sides come within reach of each other, crossed",
       {{{0, 0}, {10, 0}, {10, 10}, {5.00001f, 10}, {5.00001f, 9}, {4.99999f, 9}, {4.99999f, 10}, {0, 10}}},
       {{{-2, 8.5f}, {12, 8.5f}, {12, 9.5f}, {-2, 9.5f}}}},
      {"one whose corner comes within reach of its own side",
       {{{0, 0}, {10, 0}, {10, 10}, {5, 0.00001f}, {0, 10}}},
       {{{2, -2}, {8, -2}, {8, 3}, {2, 3}}}},
  };
  /* each side cut into two hundred, so that the crossings are few among
     the points (outlines crossing at most of their points are all looked
     at) and the points lie closer together than the reach */
  auto cut = [](const Points &p) {
    Points out;
    for (size_t k = 0; k < p.size(); k++) {
      const auto &from = p[k], &to = p[(k + 1) % p.size()];
      for (int i = 0; i < 200; i++)
        out.push_back(
            {from.first + (to.first - from.first) * i / 200, from.second + (to.second - from.second) * i / 200});
    }
    return out;
  };
  for (auto &c : cases) {
    std::vector<curve2dDef *> first, second;
    for (auto &p : c.first) first.push_back(straightCurve(cut(p)));
    for (auto &p : c.second) second.push_back(straightCurve(cut(p)));
    shape2dDef *a = shapeOf(first), *b = shapeOf(second);
    expectTheResultsOfEveryPointLookedAt(a, b, c.name);
    expectTheRegionsGeosGives(a, b, c.name, c.within);
    freeShape2d(a);
    freeShape2d(b);
  }
  /* long outlines crossing six times: all but a few points near none */
  shape2dDef *a = shapeOf({wavyOutline(3000, 0, 0, 100, 1, 40, 0)});
  shape2dDef *b = shapeOf({wavyOutline(3000, 0, 0, 100, 20, 3, 0.1)});
  expectTheResultsOfEveryPointLookedAt(a, b, "wavy outlines crossing six times");
  expectTheRegionsGeosGives(a, b, "wavy outlines crossing six times", 1e-3);
  freeShape2d(a);
  freeShape2d(b);
}

// Outlines of a few dozen to a few hundred points crossing a few times:
// the searches that pass over whole runs and blocks of an outline (the
// crossings near its items, the sides asked of the other operand) meet
// crossings at the first, last and closing segments of their runs and
// blocks as the counts and turns vary, and give the regions GEOS gives.
TEST_F(ShapeBool, LongOutlinesCrossingAFewTimesGiveTheRegionsGeosGives) {
  for (int n : {31, 32, 33, 64, 65, 97, 257})
    for (double phase : {0.0, 0.013, 0.05, 0.31}) {
      shape2dDef *a = shapeOf({wavyOutline(n, 0, 0, 10, 0.3f, 3, phase)});
      shape2dDef *b = shapeOf({wavyOutline(n, 0.7f, 0.2f, 9.6f, 0.5f, 2, -phase)});
      expectTheRegionsGeosGives(a, b, std::to_string(n) + " points turned by " + std::to_string(phase), 1e-3);
      freeShape2d(a);
      freeShape2d(b);
    }
}

struct Panel {
  testsupport::Image &image;
  int x0, size;
  float minX, minY, scale;

  point2dDef world(int px, int py) const { return {minX + (px + 0.5f) / scale, minY + (size - 1 - py + 0.5f) / scale}; }
  void fill(const shape2dDef *s, uint32_t colour) {
    std::vector<polygon2dDef *> polys;
    for (int i = 0; s && i < s->nbCurves; i++) polys.push_back(curve2dToPolygon2d(s->curves[i], 24));
    for (int py = 0; py < size; py++)
      for (int px = 0; px < size; px++) {
        point2dDef p = world(px, py);
        int inside = 0;
        for (polygon2dDef *poly : polys) inside ^= pointInPolygon2d(&p, poly);
        if (inside) image.pixels[size_t(py) * image.width + x0 + px] = colour;
      }
    for (polygon2dDef *poly : polys) freePolygon2d(poly);
  }
  void outline(const shape2dDef *s, uint32_t colour) {
    for (int i = 0; i < s->nbCurves; i++) {
      polygon2dDef *poly = curve2dToPolygon2d(s->curves[i], 24);
      for (int k = 0; poly && k < poly->nbPoints; k++) {
        const point2dDef &a = poly->points[k], &b = poly->points[(k + 1) % poly->nbPoints];
        for (int t = 0; t <= 64; t++) {
          float x = a.x + (b.x - a.x) * t / 64, y = a.y + (b.y - a.y) * t / 64;
          int px = int((x - minX) * scale), py = size - 1 - int((y - minY) * scale);
          if (px >= 0 && px < size && py >= 0 && py < size) image.pixels[size_t(py) * image.width + x0 + px] = colour;
        }
      }
      freePolygon2d(poly);
    }
  }
};

TEST_F(ShapeBool, DrawsTheFiveResultsOfACircleAndAStarForAPersonToLookAt) {
  REQUIRE_TOOL(testsupport::imageMagick(), "imagemagick");
  shape2dDef *a = ringA(), *b = shapeOf({straightCurve(starPoints(8, 3, 11, 0.45f, 7, 0.2))});
  shape2dSetDef *set = shape2dBooleanAllOp(a, b);
  ASSERT_NE(set, nullptr);
  const int size = 220, gap = 4;
  testsupport::Image image;
  image.width = 6 * size + 5 * gap;
  image.height = size;
  image.pixels.assign(size_t(image.width) * size, 0x303030);
  shape2dUpdate(a);
  shape2dUpdate(b);
  float x0 = std::min(a->minX, b->minX), x1 = std::max(a->maxX, b->maxX);
  float y0 = std::min(a->minY, b->minY), y1 = std::max(a->maxY, b->maxY);
  float extent = std::max(x1 - x0, y1 - y0) * 1.1f;  // both operands, centred, with a margin
  float minX = (x0 + x1 - extent) / 2, minY = (y0 + y1 - extent) / 2;
  for (int panel = 0; panel < 6; panel++) {
    Panel p{image, panel * (size + gap), size, minX, minY, size / extent};
    if (panel == 0) {
      p.fill(a, 0xC04040);
      p.fill(b, 0x4060C0);
    } else {
      p.fill(set->shapes[panel - 1], 0xE0C060);
    }
    p.outline(a, 0xFFFFFF);
    p.outline(b, 0x80C0FF);
  }
  // Beside the program, wherever it is run from.
  const std::string ppm = testsupport::besideProgram("shape_boolean_results.ppm");
  ASSERT_TRUE(testsupport::writePpm(ppm, image));
  EXPECT_EQ(testsupport::run(testsupport::imageMagick() + " " + testsupport::shellQuote(ppm) + " " +
                             testsupport::shellQuote(testsupport::besideProgram("shape_boolean_results.png"))),
            0);
  remove(ppm.c_str());
  freeShape2dSet(set);
  freeShape2d(a);
  freeShape2d(b);
}

// Unions of two long outlines crossing a few times, repeated in a process
// whose system allocator gives back every block above 128 KiB at once, and
// every free stretch of that size at the top of its heap (as it does until
// the process frees a large block): once the first union has sized the
// operation's work area, the next ones fault in only the pages of their
// result and of the working copies of the outlines, under a hundred.
// Lists of every corner of both outlines, filled and given back each time,
// once made each union fault in over a thousand and run several times
// slower in such a process.
TEST_F(ShapeBool, RepeatedUnionsOfLongOutlinesTakeFewFreshPagesFromTheSystem) {
#if defined(__SANITIZE_ADDRESS__) || __has_feature(address_sanitizer)
  GTEST_SKIP() << "under the address sanitizer every block is the system's";
#endif
  // the child's exit status: the page faults of one union after the first
  // two, 250 when a union gave nothing
  int status = runInChild([] {
    mallopt(M_MMAP_THRESHOLD, 128 << 10);
    mallopt(M_TRIM_THRESHOLD, 128 << 10);
    auto wavy = [](float x, float y, float r, int waves, double phase) {
      Points p;
      for (int i = 0; i < 10000; i++) {
        double at = phase + 2 * M_PI * i / 10000, rr = r + 3 * sin(waves * at);
        p.push_back({float(x + rr * cos(at)), float(y + rr * sin(at))});
      }
      return straightCurve(p);
    };
    shape2dDef *a = shapeOf({wavy(0, 0, 100, 40, 0)}), *b = shapeOf({wavy(60, 20, 90, 37, 0.3)});
    auto faults = [] {
      rusage use;
      getrusage(RUSAGE_SELF, &use);
      return use.ru_minflt + use.ru_majflt;
    };
    long before = 0;
    for (int round = 0; round < 6; round++) {
      if (round == 2) before = faults();
      shape2dDef *r = shape2dBooleanOp(a, b, SHAPE2D_UNION);
      if (!r) exit(250);
      freeShape2d(r);
    }
    exit((int)std::min(249L, (faults() - before) / 4));
  });
  EXPECT_LT(status, 200) << "page faults of one union after the first two (250: no result, 128 on: a signal)";
}

}  // namespace
