// 2D points and matrices, and 2D Bezier curves: primitives, flattening
// against the Bernstein form, positions, orientation, transforms that keep
// the curve's matrix true, the offset curve, point editing, and the
// "curve2d " chunk and "*.c2d" files byte by byte.
#include <gtest/gtest.h>

#include <limits.h>

#include "2dcurve.h"
#include "blocklimit.h"
#include "curve_fixture.h"
#include "tempdir.h"

namespace {

using namespace curvetest;
using Matrix2d = CurveTest;
using Curve2d = CurveTest;
using Curve2dEdit = CurveTest;
using Curve2dChunk = CurveTest;

void expectPoint(float x, float y, float ex, float ey, float eps = 1e-5f) {
  EXPECT_NEAR(x, ex, eps);
  EXPECT_NEAR(y, ey, eps);
}

// The x coordinates of a curve's items (tests number items by their x).
std::vector<float> xsOf(const curve2dDef *c) {
  std::vector<float> xs;
  for (int i = 0; i < c->nbPoints; i++) xs.push_back(c->points[i].x);
  return xs;
}

// Items at x = 0, 1, 2, ... (y 0), on-curve where the flag string says '1'.
curve2dDef *numbered(const std::string &flags, int closed) {
  std::vector<Item> items;
  for (size_t i = 0; i < flags.size(); i++) items.push_back({float(i), 0, flags[i] == '1', 0});
  return curveOf(items, closed);
}

// --- points and matrices ---

TEST_F(Matrix2d, RotationsAndProductsComposeStepByStep) {
  matrix2dDef m, n;
  matrix2dSetRotate(&m, 90);
  point2dDef p = {1, 0}, q = {0, 1};
  point2dTransform(&p, &m);
  point2dTransform(&q, &m);
  expectPoint(p.x, p.y, 0, 1);
  expectPoint(q.x, q.y, -1, 0);

  // 0 and a whole turn are the identity; angles outside 0..359 are reduced
  // before they reach the tables
  matrix2dDef wrapped;
  for (int none : {0, 360}) {
    matrix2dSetRotate(&wrapped, none);
    const float got[6] = {wrapped.a, wrapped.b, wrapped.tx, wrapped.c, wrapped.d, wrapped.ty};
    for (int i = 0; i < 6; i++) EXPECT_EQ(got[i], i == 0 || i == 4 ? 1 : 0) << none << " " << i;
  }
  matrix2dSetRotate(&wrapped, 450);
  EXPECT_EQ(memcmp(&wrapped, &m, sizeof m), 0);
  matrix2dSetRotate(&wrapped, -90);
  matrix2dSetRotate(&m, 270);
  EXPECT_EQ(memcmp(&wrapped, &m, sizeof m), 0);

  // m first, then n
  matrix2dSetMove(&m, 1, 0);
  matrix2dSetScale(&n, 2, 2);
  matrix2dMul(&m, &n);
  p = {0, 0};
  point2dTransform(&p, &m);
  expectPoint(p.x, p.y, 2, 0);
  matrix2dSetScale(&m, 2, 2);
  matrix2dSetMove(&n, 1, 0);
  matrix2dMul(&m, &n);
  p = {0, 0};
  point2dTransform(&p, &m);
  expectPoint(p.x, p.y, 1, 0);

  // a rotation about (5, 5) built from move, rotate, move back keeps the centre
  matrix2dSetMove(&m, -5, -5);
  matrix2dSetRotate(&n, 90);
  matrix2dMul(&m, &n);
  matrix2dSetMove(&n, 5, 5);
  matrix2dMul(&m, &n);
  p = {5, 5};
  q = {6, 5};
  point2dTransform(&p, &m);
  point2dTransform(&q, &m);
  expectPoint(p.x, p.y, 5, 5);
  expectPoint(q.x, q.y, 5, 6);

  // a matrix multiplied by itself applies its step twice
  matrix2dSetMove(&m, 1, 2);
  matrix2dMul(&m, &m);
  EXPECT_EQ(m.tx, 2);
  EXPECT_EQ(m.ty, 4);
  EXPECT_EQ(m.a, 1);

  // the sum takes all six values
  m = {1, 2, 3, 4, 5, 6};
  n = {6, 5, 4, 3, 2, 1};
  matrix2dAdd(&m, &n);
  const matrix2dDef sevens = {7, 7, 7, 7, 7, 7};
  EXPECT_EQ(memcmp(&m, &sevens, sizeof m), 0);
}

TEST_F(Matrix2d, VectorsNormaliseAndMeasureAngles) {
  point2dDef zero = {0, 0}, v = {3, 4}, shorter = {0.3f, 0.4f};
  point2dNorm(&zero);
  point2dNorm(&v);
  point2dNorm(&shorter);
  expectPoint(zero.x, zero.y, 0, 0, 0);
  expectPoint(v.x, v.y, 0.6f, 0.8f);
  expectPoint(shorter.x, shorter.y, 0.6f, 0.8f);
  point2dDef a = {1, 2}, b = {3, -1};
  EXPECT_EQ(point2dDot(&a, &b), 1);
  EXPECT_EQ(point2dCross(&a, &b), -7);

  struct {
    point2dDef u, v;
    float angle;
  } angles[] = {{{1, 0}, {0, 1}, 90},   {{1, 0}, {0, -1}, 270},  {{2, 2}, {2, 2}, 0},
                {{1, 0}, {-3, 0}, 180}, {{5, 0}, {0, 0.1f}, 90}, {{0, 1}, {1, 1}, 315}};
  // the arc cosine magnifies the rounding of a dot product near 1
  for (auto &c : angles) EXPECT_NEAR(point2dAngle(&c.u, &c.v), c.angle, 0.03f);

  // a vector whose unit form has a dot product with itself just above 1
  // still makes an angle of 0 with itself (no arc cosine outside -1..1)
  point2dDef u = {0, 0};
  for (int i = 1; i < 2000; i++) {
    point2dDef t = {i * 0.37f, i * 0.91f + 0.1f}, n = t;
    point2dNorm(&n);
    if (point2dDot(&n, &n) > 1) {
      u = t;
      break;
    }
  }
  ASSERT_NE(u.x, 0) << "no rounding case found";
  EXPECT_EQ(point2dAngle(&u, &u), 0);
  // ... and of 180 with its opposite (the dot product just below -1)
  point2dDef opposite = {-u.x, -u.y};
  EXPECT_EQ(point2dAngle(&u, &opposite), 180);
  // a vector so near that the dot product rounds to 1, turned clockwise, is
  // at 0 degrees, not 360
  point2dDef east = {1, 0}, nearlyEast = {1, -1e-5f};
  EXPECT_EQ(point2dAngle(&east, &nearlyEast), 0);
}

TEST_F(Matrix2d, NearestPointOfASegment) {
  struct {
    point2dDef p, a, b, out;
    float d2;
  } cases[] = {
      {{15, 3}, {0, 0}, {10, 0}, {10, 0}, 34},  // beyond the end
      {{-2, 1}, {0, 0}, {10, 0}, {0, 0}, 5},    // before the start
      {{4, 3}, {0, 0}, {10, 0}, {4, 0}, 9},     // the foot inside
      {{4, 5}, {1, 1}, {1, 1}, {1, 1}, 25},     // a segment of zero length gives its start
  };
  for (auto &c : cases) {
    point2dDef out;
    EXPECT_NEAR(nearestPointOn2dSegment(&out, &c.p, &c.a, &c.b), c.d2, 1e-5f);
    expectPoint(out.x, out.y, c.out.x, c.out.y);
  }
}

TEST_F(Matrix2d, MatrixChunkHoldsTheSixValuesInFieldOrder) {
  matrix2dDef m;
  matrix2dSetUnit(&m);
  EXPECT_EQ(matrix2dChunkSize(&m), 24);
  EXPECT_EQ(written([&](FILE *f) { return writeMatrix2dChunk(f, &m); }),
            chunk("matrix23", be32(0x3F800000) + be32(0) + be32(0) + be32(0) + be32(0x3F800000) + be32(0)));

  matrix2dDef r = {1, 2, 3, 4, 5, 6}, back;
  std::string rest;
  std::string bytes = written([&](FILE *f) { return writeMatrix2dChunk(f, &r); });
  // bytes after the six values are skipped
  bytes[11] = 28;
  ASSERT_TRUE(readBack(
      bytes + "tail" + "next", [&](FILE *f, chunkDef *h) { return readMatrix2dChunk(f, h, &back) == &back; }, &rest));
  EXPECT_EQ(memcmp(&back, &r, sizeof r), 0);
  EXPECT_EQ(rest, "next");

  // a short payload is refused and the matrix left alone
  matrix2dDef keep = back;
  EXPECT_FALSE(readBack(chunk("matrix23", std::string(20, '\0')),
                        [&](FILE *f, chunkDef *h) { return readMatrix2dChunk(f, h, &back) != nullptr; }));
  EXPECT_FALSE(readBack(chunk("matrix23", std::string(24, '\0')).substr(0, 30),
                        [&](FILE *f, chunkDef *h) { return readMatrix2dChunk(f, h, &back) != nullptr; }));
  EXPECT_EQ(memcmp(&back, &keep, sizeof r), 0);

  FILE *full = failingStream();
  EXPECT_EQ(writeMatrix2dChunk(full, &r), 0);
  fclose(full);
}

// --- primitives, flattening and positions ---

TEST_F(Curve2d, AnEmptyCurveGivesNoPolygonAndAZeroBox) {
  curve2dDef *c = newCurve2d(0);
  EXPECT_EQ(c->points, nullptr);
  EXPECT_EQ(c->matrix.a, 1);
  EXPECT_EQ(c->matrix.d, 1);
  c->minX = 5;
  curve2dUpdate(c);
  EXPECT_EQ(c->minX, 0);
  EXPECT_EQ(curve2dToPolygon2d(c, 24), nullptr);
  EXPECT_EQ(cuve2dNormal(c), 0);
  EXPECT_EQ(curve2dPolygon2dPosToCurvePos(c, 24, 0.5f), 0);
  cuve2dInvert(c);
  curve2dAllVisible(c);
  curve2dSelectedVisible(c, 0);
  point2dDef centre = {7, 7};
  curve2dBarycenter(c, &centre);
  EXPECT_EQ(centre.x, 0);
  EXPECT_EQ(curve2dAddPt(c, 1, 1), -1);
  EXPECT_EQ(curve2dAddPtAtPos(c, 0, 0.5f), -1);
  freeCurve2d(c);
  EXPECT_EQ(curve2dDup(nullptr), nullptr);
  EXPECT_EQ(curve2dUpdate(nullptr), nullptr);
  freeCurve2d(nullptr);
}

TEST_F(Curve2d, PrimitivesFlattenToTheirOutlines) {
  for (int steps : {0, 1, 24}) {
    curve2dDef *r = newCurve2dRectangle(4, 2);
    polygon2dDef *p = curve2dToPolygon2d(r, steps);
    ASSERT_EQ(p->nbPoints, 4);
    expectPoint(p->points[0].x, p->points[0].y, 2, 1);
    expectPoint(p->points[2].x, p->points[2].y, -2, -1);
    EXPECT_EQ(r->minX, -2);
    EXPECT_EQ(r->maxY, 1);
    freePolygon2d(p);
    freeCurve2d(r);
  }

  curve2dDef *circle = newCurve2dCircle(10);
  EXPECT_TRUE(circle->closed);
  EXPECT_EQ(flagsOf(circle), "100100100100");
  EXPECT_NEAR(circle->points[1].y, 5.522847f, 1e-5f);
  polygon2dDef *p = curve2dToPolygon2d(circle, 24);
  ASSERT_EQ(p->nbPoints, 96);
  expectPoint(p->points[0].x, p->points[0].y, 10, 0);
  // four cubic arcs stay within 0.03 % of the true circle
  for (int i = 0; i < p->nbPoints; i++) EXPECT_NEAR(std::hypot(p->points[i].x, p->points[i].y), 10, 0.003f) << i;
  freePolygon2d(p);
  EXPECT_EQ(circle->minX, -10);
  EXPECT_EQ(circle->maxY, 10);

  curve2dDef *half = newCurve2dHalfCircle(10);
  EXPECT_FALSE(half->closed);
  p = curve2dToPolygon2d(half, 24);
  ASSERT_EQ(p->nbPoints, 49);
  expectPoint(p->points[0].x, p->points[0].y, 0, -10);
  expectPoint(p->points[48].x, p->points[48].y, 0, 10);
  EXPECT_EQ(half->minX, 0);
  freePolygon2d(p);

  curve2dDef *tri = newCurve2dPoly(10, 2);
  EXPECT_EQ(tri->nbPoints, 3);
  curve2dDef *pent = newCurve2dPoly(10, 5);
  ASSERT_EQ(pent->nbPoints, 5);
  for (int i = 0; i < 5; i++)
    expectPoint(pent->points[i].x, pent->points[i].y, 10 * floatCos(72 * i), 10 * floatSin(72 * i));
  expectPoint(pent->points[0].x, pent->points[0].y, 10, 0);
  freeCurve2d(tri);
  freeCurve2d(pent);
  freeCurve2d(circle);
  freeCurve2d(half);
  // sides one block cannot hold give no polygon, whatever their count
  for (int sides : {1000, INT_MAX}) {
    BlockLimit limit(999 * (long long)sizeof(curve2dPtDef));
    EXPECT_EQ(newCurve2dPoly(10, sides), nullptr) << sides;
  }
  BlockLimit limit(1000 * (long long)sizeof(curve2dPtDef));
  curve2dDef *most = newCurve2dPoly(10, 1000);
  ASSERT_NE(most, nullptr);
  EXPECT_EQ(most->nbPoints, 1000);
  freeCurve2d(most);
}

TEST_F(Curve2d, FlatteningFollowsTheBernsteinForm) {
  // an open curve of a cubic, a quadratic and a straight stretch
  curve2dDef *c =
      curveOf({{0, 0, 1, 0}, {1, 3, 0, 0}, {4, 3, 0, 0}, {5, 0, 1, 0}, {7, -4, 0, 0}, {9, 0, 1, 0}, {12, 1, 1, 0}}, 0);
  const int steps = 16;
  polygon2dDef *p = curve2dToPolygon2d(c, steps);
  ASSERT_EQ(p->nbPoints, 2 * steps + 2);
  for (int k = 0; k < steps; k++) {
    float t = float(k) / steps, u = 1 - t;
    float cx = u * u * u * 0 + 3 * u * u * t * 1 + 3 * u * t * t * 4 + t * t * t * 5;
    float cy = 3 * u * u * t * 3 + 3 * u * t * t * 3;
    expectPoint(p->points[k].x, p->points[k].y, cx, cy, 1e-4f);
    float qx = u * u * 5 + 2 * u * t * 7 + t * t * 9, qy = 2 * u * t * -4;
    expectPoint(p->points[steps + k].x, p->points[steps + k].y, qx, qy, 1e-4f);
  }
  expectPoint(p->points[2 * steps].x, p->points[2 * steps].y, 9,
              0);  // straight stretch: its start
  expectPoint(p->points[2 * steps + 1].x, p->points[2 * steps + 1].y, 12,
              1);  // the lone last point
  freePolygon2d(p);
  // without steps (or with fewer) only the straight stretch and the lone
  // last point remain, and a circle gives no point at all
  for (int none : {0, -1}) {
    p = curve2dToPolygon2d(c, none);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->nbPoints, 2) << none;
    freePolygon2d(p);
  }
  curve2dDef *circle = newCurve2dCircle(1);
  EXPECT_EQ(curve2dToPolygon2d(circle, 0), nullptr);
  freeCurve2d(circle);
  freeCurve2d(c);

  // an item flagged 2 is no on-curve point: a quadratic's handle
  c = curveOf({{0, 0, 1, 0}, {1, 2, 2, 0}, {2, 0, 1, 0}}, 0);
  p = curve2dToPolygon2d(c, 4);
  ASSERT_EQ(p->nbPoints, 5);
  expectPoint(p->points[2].x, p->points[2].y, 1, 1);
  freePolygon2d(p);
  curve2dOnCurveVisible(c);
  EXPECT_EQ(c->points[1].visible, 0);
  freeCurve2d(c);
}

TEST_F(Curve2d, PolygonPositionsMapBackToCurvePositions) {
  curve2dDef *circle = newCurve2dCircle(10);
  curve2dDef *rect = newCurve2dRectangle(2, 2);
  curve2dDef *mixed = curveOf({{0, 0, 1, 0}, {1, 1, 1, 0}, {2, 2, 0, 0}, {3, 3, 1, 0}}, 1);
  struct {
    curve2dDef *curve;
    float position, expected;
  } cases[] = {
      {circle, 30.0f, 3.25f}, {circle, 0.5f, 0.5f / 24}, {circle, 95.5f, 9 + 23.5f / 24},
      {circle, 96.0f, 0},     {circle, -3.0f, 0},        {rect, 2.5f, 2.5f},
      {mixed, 1.0f, 1},       {mixed, 25.5f, 3.5f},      {mixed, 13.0f, 1 + 12.0f / 24},
      {circle, NAN, 0},       {circle, 1e30f, 0},
  };
  for (auto &c : cases)
    EXPECT_NEAR(curve2dPolygon2dPosToCurvePos(c.curve, 24, c.position), c.expected, 1e-5f) << c.position;
  freeCurve2d(circle);
  freeCurve2d(rect);
  freeCurve2d(mixed);
}

TEST_F(Curve2d, InvertingReversesTheOrientation) {
  curve2dDef *r = newCurve2dRectangle(2, 2);
  EXPECT_NEAR(cuve2dNormal(r), 4, 1e-6f);
  curve2dPtDef old3 = r->points[3];
  cuve2dInvert(r);
  EXPECT_NEAR(cuve2dNormal(r), -4, 1e-6f);
  EXPECT_EQ(r->orientation, 1);
  EXPECT_EQ(r->points[0].x, 1);
  EXPECT_EQ(r->points[0].y, 1);
  EXPECT_EQ(memcmp(&r->points[1], &old3, sizeof old3), 0);
  cuve2dInvert(r);
  EXPECT_EQ(r->orientation, 0);
  // an outline of no area is not counter-clockwise
  curve2dDef *flat = curveOf({{0, 0, 1, 0}, {1, 0, 1, 0}, {2, 0, 1, 0}}, 1);
  cuve2dInvert(flat);
  EXPECT_EQ(flat->orientation, 1);
  freeCurve2d(flat);

  // a circle stays a circle of the same area, run the other way
  curve2dDef *c = newCurve2dCircle(3);
  float area = cuve2dNormal(c);
  EXPECT_GT(area, 0.95f * 3.1415927f * 9);
  cuve2dInvert(c);
  EXPECT_NEAR(cuve2dNormal(c), -area, 1e-4f);
  EXPECT_EQ(flagsOf(c), "100100100100");
  freeCurve2d(c);
  freeCurve2d(r);
}

TEST_F(Curve2d, CurvesThroughPolygons) {
  polygon2dDef *poly = newPolygon2d(4);
  poly->points[0] = {0, 0};
  poly->points[1] = {6, 0};
  poly->points[2] = {6, 6};
  poly->points[3] = {0, 12};

  curve2dDef *straight = curve2dFromPolygon2d(poly, 1, 0);
  EXPECT_EQ(flagsOf(straight), "1111");
  EXPECT_TRUE(straight->closed);
  EXPECT_EQ(straight->maxY, 12);

  curve2dDef *open = curve2dFromPolygon2d(poly, 0, 1);
  ASSERT_EQ(open->nbPoints, 10);
  EXPECT_EQ(flagsOf(open), "1001001001");
  expectPoint(open->points[1].x, open->points[1].y, 1, 0);  // P0 + (P1 - P0) / 6
  expectPoint(open->points[2].x, open->points[2].y, 5,
              -1);  // P1 - (P2 - P0) / 6
  expectPoint(open->points[8].x, open->points[8].y, 1,
              11);  // P3 - (P3 - P2) / 6
  EXPECT_EQ(open->points[1].visible, 0);
  EXPECT_EQ(open->points[2].visible, 0);
  EXPECT_EQ(open->points[3].visible, 1);

  curve2dDef *closed = curve2dFromPolygon2d(poly, 1, 1);
  ASSERT_EQ(closed->nbPoints, 12);
  expectPoint(closed->points[1].x, closed->points[1].y, 1,
              -2);  // P0 + (P1 - P3) / 6
  EXPECT_TRUE(closed->closed);
  // the smooth curve passes through every polygon point
  polygon2dDef *flat = curve2dToPolygon2d(closed, 8);
  for (int j = 0; j < 4; j++) {
    expectPoint(flat->points[8 * j].x, flat->points[8 * j].y, poly->points[j].x, poly->points[j].y);
  }
  freePolygon2d(flat);

  EXPECT_EQ(curve2dFromPolygon2d(nullptr, 0, 0), nullptr);
  polygon2dDef *empty = newPolygon2d(0);
  EXPECT_EQ(curve2dFromPolygon2d(empty, 1, 1), nullptr);
  freePolygon2d(empty);
  freeCurve2d(straight);
  freeCurve2d(open);
  freeCurve2d(closed);
  freePolygon2d(poly);
}

TEST_F(Curve2d, VisibilityOfItems) {
  curve2dDef *circle = newCurve2dCircle(1);
  curve2dOnCurveVisible(circle);
  std::string v;
  for (int i = 0; i < 12; i++) v += char('0' + circle->points[i].visible);
  EXPECT_EQ(v, "100100100100");

  curve2dDef *half = newCurve2dHalfCircle(1);
  curve2dDef *run = curveOf({{0, 0, 1, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}}, 1);
  struct {
    curve2dDef *curve;
    int index;
    const char *visible;
  } cases[] = {
      {circle, 3, "001110000000"},  // a point and both its handles
      {circle, 0, "110000000001"},  // cyclic neighbours
      {circle, 1, "110000000001"},  // a handle after its point: point and other handle
      {circle, 2, "001110000000"},  // a handle before its point
      {half, 0, "1100000"},         // open: no wrap-around
      {half, 6, "0000011"},         {half, 1, "0110000"}, {run, 2, "0010"},  // a handle between two handles
      {circle, 12, "000000000000"},                                          // out of range: nothing
      {circle, -1, "000000000000"},
  };
  for (auto &c : cases) {
    curve2dNoneVisible(c.curve);
    curve2dSelectedVisible(c.curve, c.index);
    std::string got;
    for (int i = 0; i < c.curve->nbPoints; i++) got += char('0' + c.curve->points[i].visible);
    EXPECT_EQ(got, c.visible) << c.index;
  }
  curve2dAllVisible(run);
  EXPECT_EQ(run->points[2].visible, 1);
  freeCurve2d(circle);
  freeCurve2d(half);
  freeCurve2d(run);
}

// --- transforms ---

TEST_F(Curve2d, TheMatrixCarriesTheOriginalItemsOntoTheCurrentOnes) {
  curve2dDef *original = newCurve2dCircle(2);
  curve2dMove(original, 3, 1);
  curve2dDef *c = curve2dDup(original);
  matrix2dSetUnit(&c->matrix);
  matrix2dDef shear = {1, 0.5f, 2, 0, 1, -1};
  curve2dMove(c, 3, -2);
  curve2dRotate(c, 30);
  curve2dScale(c, 2, 0.5f);
  curve2dTransform(c, &shear);
  curve2dRotate(c, -45);
  for (int i = 0; i < c->nbPoints; i++) {
    point2dDef p = {original->points[i].x, original->points[i].y};
    point2dTransform(&p, &c->matrix);
    expectPoint(p.x, p.y, c->points[i].x, c->points[i].y, 1e-4f);
  }
  // rotation and transform recompute the box
  curve2dDef copy = *c;
  curve2dUpdate(&copy);
  EXPECT_EQ(copy.minX, c->minX);
  EXPECT_EQ(copy.maxY, c->maxY);
  freeCurve2d(c);
  freeCurve2d(original);
}

TEST_F(Curve2d, BoxesFollowMovesAndScalings) {
  // an empty curve still moves its box and composes the move
  curve2dDef *e = newCurve2d(0);
  curve2dMove(e, 2, 3);
  EXPECT_EQ(e->minX, 2);
  EXPECT_EQ(e->maxY, 3);
  EXPECT_EQ(e->matrix.tx, 2);
  curve2dDef before = *e;
  matrix2dDef m = {2, 0, 1, 0, 2, 1};
  curve2dTransform(e, &m);  // ... but is left entirely alone by a transform
  EXPECT_EQ(memcmp(&before, e, sizeof before), 0);
  freeCurve2d(e);

  // a negative factor mirrors the box instead of turning it inside out
  curve2dDef *r = newCurve2dRectangle(4, 2);
  curve2dMove(r, 1, 0);
  curve2dScale(r, -1, 2);
  EXPECT_EQ(r->minX, -3);
  EXPECT_EQ(r->maxX, 1);
  EXPECT_EQ(r->minY, -2);
  EXPECT_EQ(r->maxY, 2);
  curve2dRotate(r, 90);
  EXPECT_NEAR(r->minX, -2, 1e-6f);
  EXPECT_NEAR(r->maxY, 1, 1e-6f);

  // the box covers every item, the second one too
  curve2dDef *peak = curveOf({{0, 0, 1, 0}, {5, 9, 0, 0}, {1, 1, 1, 0}}, 0);
  EXPECT_EQ(peak->maxX, 5);
  EXPECT_EQ(peak->maxY, 9);
  freeCurve2d(peak);

  point2dDef centre = {9, 9};
  curve2dDef *two = curveOf({{0, 0, 1, 0}, {2, 4, 1, 0}}, 0);
  curve2dBarycenter(two, &centre);
  expectPoint(centre.x, centre.y, 1, 2);
  curve2dBarycenter(nullptr, &centre);
  expectPoint(centre.x, centre.y, 0, 0);
  curve2dMove(nullptr, 1, 1);
  curve2dScale(nullptr, 1, 1);
  curve2dRotate(nullptr, 1);
  curve2dTransform(nullptr, &m);
  curve2dParallel(nullptr, 1);
  freeCurve2d(two);
  freeCurve2d(r);
}

TEST_F(Curve2d, OffsetCurvesLieToTheRightOfTheTravel) {
  curve2dDef *c = newCurve2dCircle(10);
  curve2dParallel(c, 1);
  for (int i = 0; i < 12; i += 3) EXPECT_NEAR(std::hypot(c->points[i].x, c->points[i].y), 11, 1e-4f);
  // a handle between its point and another handle moves with its point
  float k = 5.522847f;
  expectPoint(c->points[1].x, c->points[1].y, 11, k, 1e-4f);
  expectPoint(c->points[2].x, c->points[2].y, k, 11, 1e-4f);
  EXPECT_NEAR(c->maxX, 11, 1e-4f);
  freeCurve2d(c);

  curve2dDef *line = curveOf({{0, 0, 1, 0}, {10, 0, 1, 0}}, 0);
  curve2dParallel(line, 1);
  expectPoint(line->points[0].x, line->points[0].y, 0, -1);
  expectPoint(line->points[1].x, line->points[1].y, 10, -1);
  freeCurve2d(line);

  // the first and last points of an open path take the direction of their
  // own segment
  curve2dDef *bend = curveOf({{0, 0, 1, 0}, {10, 0, 1, 0}, {10, 10, 1, 0}}, 0);
  curve2dParallel(bend, 1);
  expectPoint(bend->points[0].x, bend->points[0].y, 0, -1);
  expectPoint(bend->points[2].x, bend->points[2].y, 11, 10);
  freeCurve2d(bend);

  // a quadratic's handle moves along the mean of its points' directions (not
  // renormalised); a handle between two handles stays where it is
  curve2dDef *arch = curveOf({{0, 0, 1, 0}, {5, 5, 0, 0}, {10, 5, 1, 0}}, 0);
  curve2dParallel(arch, 1);
  const float half = std::sqrt(0.5f);  // the mean of (half, half) and (1, 0)
  expectPoint(arch->points[1].x, arch->points[1].y, 5 + half / 2, 5 - (half + 1) / 2, 1e-5f);
  freeCurve2d(arch);
  curve2dDef *run = curveOf({{0, 0, 1, 0}, {1, 1, 0, 0}, {2, 1, 0, 0}, {3, 1, 0, 0}, {4, 0, 1, 0}}, 0);
  curve2dParallel(run, 1);
  expectPoint(run->points[2].x, run->points[2].y, 2, 1);
  freeCurve2d(run);

  // a single item has no direction and stays where it is
  curve2dDef *one = curveOf({{3, 4, 1, 0}}, 0);
  curve2dParallel(one, 5);
  expectPoint(one->points[0].x, one->points[0].y, 3, 4);
  freeCurve2d(one);
}

// --- point editing ---

TEST_F(Curve2dEdit, SplittingKeepsTheShapeOfTheStretch) {
  curve2dDef *c = newCurve2dCircle(1);
  EXPECT_EQ(curve2dAddPtAtPos(c, 0, 0.5f), 3);
  ASSERT_EQ(c->nbPoints, 15);
  EXPECT_EQ(flagsOf(c), "100100100100100");
  expectPoint(c->points[3].x, c->points[3].y, 0.70710678f, 0.70710678f, 2e-4f);
  EXPECT_EQ(c->points[3].continuity, CURVE_SMOOTH);
  EXPECT_EQ(c->points[3].visible, 1);
  for (int h : {1, 2, 4, 5}) EXPECT_EQ(c->points[h].visible, 0);
  polygon2dDef *p = curve2dToPolygon2d(c, 24);
  for (int i = 0; i < p->nbPoints; i++) EXPECT_NEAR(std::hypot(p->points[i].x, p->points[i].y), 1, 3e-4f);
  freePolygon2d(p);
  freeCurve2d(c);

  curve2dDef *q = curveOf({{0, 0, 1, 0}, {1, 2, 0, 0}, {2, 0, 1, 0}}, 0);
  EXPECT_EQ(curve2dAddPtAtPos(q, 0, 0.5f), 2);
  EXPECT_EQ(flagsOf(q), "10101");
  expectPoint(q->points[2].x, q->points[2].y, 1, 1);
  EXPECT_EQ(q->points[2].continuity, CURVE_CONTINUOUS);
  expectPoint(q->points[1].x, q->points[1].y, 0.5f, 1);
  expectPoint(q->points[3].x, q->points[3].y, 1.5f, 1);
  freeCurve2d(q);

  // the closing stretch's new items go to the end of the array
  curve2dDef *r = newCurve2dCircle(1);
  EXPECT_EQ(curve2dAddPtAtPos(r, 9, 0.5f), 12);
  EXPECT_EQ(flagsOf(r), "100100100100100");
  expectPoint(r->points[12].x, r->points[12].y, 0.70710678f, -0.70710678f, 2e-4f);
  freeCurve2d(r);
}

TEST_F(Curve2dEdit, SplittingRefusesWhatItCannotSplit) {
  curve2dDef *line = curveOf({{0, 0, 1, 0}, {10, 0, 1, 0}}, 0);
  EXPECT_EQ(curve2dAddPtAtPos(line, 0, 1.5f), 1);
  expectPoint(line->points[1].x, line->points[1].y, 10, 0);
  EXPECT_EQ(line->points[1].continuity, CURVE_CORNER);
  EXPECT_EQ(curve2dAddPtAtPos(line, 0, -1), 1);
  expectPoint(line->points[1].x, line->points[1].y, 0, 0);
  EXPECT_EQ(curve2dAddPtAtPos(line, 0, NAN), 1);
  EXPECT_EQ(line->nbPoints, 5);
  freeCurve2d(line);

  curve2dDef *c = newCurve2dCircle(1);
  for (int index : {1, -1, 12}) EXPECT_EQ(curve2dAddPtAtPos(c, index, 0.5f), -1);
  EXPECT_EQ(c->nbPoints, 12);
  EXPECT_EQ(curve2dAddPtAtPos(nullptr, 0, 0.5f), -1);
  freeCurve2d(c);

  curve2dDef *three = curveOf({{0, 0, 1, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}}, 1);
  EXPECT_EQ(curve2dAddPtAtPos(three, 0, 0.5f), 0);
  EXPECT_EQ(three->nbPoints, 4);
  freeCurve2d(three);
}

TEST_F(Curve2dEdit, AddingAPointWhereTheCurvePassesNearest) {
  curve2dDef *line = curveOf({{0, 0, 1, 0}, {10, 0, 1, 0}}, 0);
  EXPECT_EQ(curve2dAddPt(line, 4, 3), 1);
  ASSERT_EQ(line->nbPoints, 3);
  expectPoint(line->points[1].x, line->points[1].y, 4, 0);
  EXPECT_EQ(curve2dAddPt(line, 15, 0), 3);
  ASSERT_EQ(line->nbPoints, 4);
  expectPoint(line->points[3].x, line->points[3].y, 10, 0);
  freeCurve2d(line);

  curve2dDef *c = newCurve2dCircle(10);
  EXPECT_EQ(curve2dAddPt(c, 20, 20), 3);
  expectPoint(c->points[3].x, c->points[3].y, 7.0710678f, 7.0710678f, 0.02f);
  freeCurve2d(c);

  // a point equally near two segments goes on the earlier one; a closed
  // curve's closing segment counts
  struct {
    int closed;
    float x, y;
    int index;
    float atX, atY;
  } nearest[] = {{0, 5, 5, 1, 5, 0}, {1, 5, 5, 3, 5, 5}};
  for (auto &k : nearest) {
    curve2dDef *bend = curveOf({{0, 0, 1, 0}, {10, 0, 1, 0}, {10, 10, 1, 0}}, k.closed);
    EXPECT_EQ(curve2dAddPt(bend, k.x, k.y), k.index) << k.closed;
    expectPoint(bend->points[k.index].x, bend->points[k.index].y, k.atX, k.atY);
    freeCurve2d(bend);
  }

  // a lone point has no segment to insert on
  curve2dDef *one = curveOf({{1, 1, 1, 0}}, 0);
  EXPECT_EQ(curve2dAddPt(one, 0, 0), -1);
  EXPECT_EQ(one->nbPoints, 1);
  freeCurve2d(one);
  EXPECT_EQ(curve2dAddPt(nullptr, 0, 0), -1);
}

TEST_F(Curve2dEdit, RemovingAPointMergesItsStretches) {
  // items numbered by x; a straight neighbour makes the merged stretch
  // straight, otherwise each side keeps its handle farthest from the point
  struct {
    const char *what, *flags;
    int index;
    std::vector<float> left;
  } cases[] = {
      {"straight | straight", "1111", 1, {0, 2, 3}},
      {"straight | quadratic", "11011", 1, {0, 3, 4}},
      {"straight | cubic", "110011", 1, {0, 4, 5}},
      {"quadratic | straight", "10111", 2, {0, 3, 4}},
      {"cubic | straight", "100111", 3, {0, 4, 5}},
      {"quadratic | quadratic", "101011", 2, {0, 1, 3, 4, 5}},
      {"quadratic | cubic", "1010011", 2, {0, 1, 4, 5, 6}},
      {"cubic | quadratic", "1001011", 3, {0, 1, 4, 5, 6}},
      {"cubic | cubic", "10010011", 3, {0, 1, 5, 6, 7}},
      {"open, first point", "1001001", 0, {3, 4, 5, 6}},
      {"open, last point", "1001001", 6, {0, 1, 2, 3}},
      {"a handle", "1001001", 1, {0, 1, 2, 3, 4, 5, 6}},
      {"only two points", "1001", 0, {0, 1, 2, 3}},
      {"out of range", "1111", 4, {0, 1, 2, 3}},
      {"open, first point, the next one second-last", "10011", 0, {3, 4}},
      {"open, last point, the one before it item 1", "11001", 4, {0, 1}},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.what);
    curve2dDef *curve = numbered(c.flags, 0);
    curve2dRmPt(curve, c.index);
    EXPECT_EQ(xsOf(curve), c.left);
    freeCurve2d(curve);
  }

  curve2dDef *rect = newCurve2dRectangle(2, 2);
  curve2dRmPt(rect, 1);
  EXPECT_EQ(rect->nbPoints, 3);
  curve2dRmPt(rect, 0);
  EXPECT_EQ(rect->nbPoints, 2);
  curve2dRmPt(rect, 0);
  EXPECT_EQ(rect->nbPoints, 2);
  freeCurve2d(rect);

  curve2dDef *circle = newCurve2dCircle(1);
  curve2dPtDef outer1 = circle->points[1], outer2 = circle->points[5];
  curve2dRmPt(circle, 3);
  ASSERT_EQ(circle->nbPoints, 9);
  EXPECT_EQ(flagsOf(circle), "100100100");
  EXPECT_EQ(memcmp(&circle->points[1], &outer1, sizeof outer1), 0);
  EXPECT_EQ(memcmp(&circle->points[2], &outer2, sizeof outer2), 0);
  freeCurve2d(circle);
}

TEST_F(Curve2dEdit, RemovingTheFirstPointOfAClosedCurveKeepsAPointFirst) {
  struct {
    curve2dDef *curve;
    int index;
    const char *flags;
  } cases[] = {{newCurve2dCircle(1), 0, "100100100"}, {newCurve2dRectangle(2, 2), 3, "111"}};
  for (auto &c : cases) {
    curve2dPtDef gone = c.curve->points[c.index];
    curve2dRmPt(c.curve, c.index);
    EXPECT_EQ(flagsOf(c.curve), c.flags);
    for (int i = 0; i < c.curve->nbPoints; i++)
      EXPECT_FALSE(c.curve->points[i].x == gone.x && c.curve->points[i].y == gone.y) << i;
    freeCurve2d(c.curve);
  }
  // a point whose rotations come back to the front still leaves a curve
  // that starts with a point
  curve2dDef *c = numbered("11100", 1);
  curve2dRmPt(c, 0);
  EXPECT_EQ(xsOf(c), (std::vector<float>{1, 2}));
  freeCurve2d(c);
}

TEST_F(Curve2dEdit, StraighteningAndSplining) {
  curve2dDef *c = newCurve2dCircle(1);
  EXPECT_EQ(curve2dStraight(c, 3, 0), 2);
  EXPECT_EQ(flagsOf(c), "1100100100");
  EXPECT_EQ(curve2dStraight(c, 0, 1), 0);
  EXPECT_EQ(curve2dStraight(c, 7, 0), 2);  // the closing arc
  EXPECT_EQ(flagsOf(c), "11001001");
  EXPECT_EQ(curve2dStraight(c, 1, 7), 0);  // on-curve points both ways round
  EXPECT_EQ(curve2dStraight(c, 1, 1), 0);
  EXPECT_EQ(curve2dStraight(c, 1, 8), 0);
  EXPECT_EQ(curve2dStraight(nullptr, 0, 1), 0);
  freeCurve2d(c);

  // two points joined straight one way and by a curve the other: the
  // straight way has nothing to remove, and the curve is kept
  curve2dDef *lens = numbered("1100", 1);
  EXPECT_EQ(curve2dStraight(lens, 0, 1), 0);
  EXPECT_EQ(flagsOf(lens), "1100");
  EXPECT_EQ(curve2dStraight(lens, 1, 0), 2);
  EXPECT_EQ(flagsOf(lens), "11");
  freeCurve2d(lens);
  // straightened from the later point to the earlier, and from the first
  // point round the closing stretch when the way forward holds a point
  for (int from : {4, 0}) {
    curve2dDef *back = numbered("1100100", 1);
    EXPECT_EQ(curve2dStraight(back, from, from == 4 ? 1 : 4), 2) << from;
    EXPECT_EQ(flagsOf(back), from == 4 ? "11100" : "11001") << from;
    freeCurve2d(back);
  }

  curve2dDef *open = numbered("1001001", 0);
  EXPECT_EQ(curve2dStraight(open, 0, 6), 0);
  EXPECT_EQ(curve2dStraight(open, 6, 3), 2);
  EXPECT_EQ(xsOf(open), (std::vector<float>{0, 1, 2, 3, 6}));
  freeCurve2d(open);

  curve2dDef *r = newCurve2dRectangle(2, 2);
  EXPECT_EQ(curve2dSpline(r, 1, 0), 2);
  ASSERT_EQ(flagsOf(r), "100111");
  expectPoint(r->points[1].x, r->points[1].y, 1, 3);
  expectPoint(r->points[2].x, r->points[2].y, -1, 3);
  EXPECT_EQ(r->points[1].visible, 0);
  EXPECT_EQ(curve2dSpline(r, 3, 5), 0);  // opposite corners
  EXPECT_EQ(curve2dSpline(r, 0, 1), 0);  // a handle
  EXPECT_EQ(curve2dSpline(r, 0, 5), 2);  // the closing stretch, appended
  ASSERT_EQ(flagsOf(r), "10011100");
  // each end's neighbour reflected through it, a handle as well as a point
  expectPoint(r->points[6].x, r->points[6].y, 3, -1);
  expectPoint(r->points[7].x, r->points[7].y, 1, -1);
  freeCurve2d(r);
}

TEST_F(Curve2dEdit, QuadraticToCubicKeepsTheCurve) {
  curve2dDef *c = curveOf({{0, 0, 1, 0}, {3, 6, 0, 0}, {6, 0, 1, 0}, {3, -2, 1, 0}}, 1);
  polygon2dDef *before = curve2dToPolygon2d(c, 16);
  curve2dQuadraticToCubic(c, 0);
  ASSERT_EQ(flagsOf(c), "10011");
  expectPoint(c->points[1].x, c->points[1].y, 2, 4, 1e-5f);
  polygon2dDef *after = curve2dToPolygon2d(c, 16);
  ASSERT_EQ(after->nbPoints, before->nbPoints);
  for (int i = 0; i < after->nbPoints; i++)
    expectPoint(after->points[i].x, after->points[i].y, before->points[i].x, before->points[i].y, 1e-4f);
  curve2dQuadraticToCubic(c, 0);  // no longer quadratic: nothing
  curve2dQuadraticToCubic(c, 3);
  EXPECT_EQ(c->nbPoints, 5);
  freePolygon2d(before);
  freePolygon2d(after);
  freeCurve2d(c);
}

// --- the chunk and files ---

curve2dDef *sampleCurve() {
  curve2dDef *c = newCurve2dRectangle(3, 5);
  c->kind = CURVE2D_RECTANGLE;
  c->param1 = 3;
  c->param2 = 5;
  c->points[2].reserved = 9;
  curve2dRotate(c, 10);
  curve2dAddPtAtPos(c, 1, 0.25f);
  curve2dSpline(c, 0, 1);
  return curve2dUpdate(c);
}

std::string curveBytes(const curve2dDef *c) {
  return written([&](FILE *f) { return writeCurve2dChunk(f, c); });
}

TEST_F(Curve2dChunk, TheChunkLaysOutEveryField) {
  curve2dDef *c = sampleCurve();
  int n = c->nbPoints;
  ASSERT_EQ(n, 7);
  std::string b = curveBytes(c);
  EXPECT_EQ(curve2dPointChunkSize(c), 12 * n + 4);
  EXPECT_EQ(curve2dChunkSize(c), 12 * n + 64);
  ASSERT_EQ(b.size(), size_t(12 * n + 76));
  EXPECT_EQ(b.substr(0, 12), "curve2d " + be32(12 * n + 64));
  EXPECT_EQ(b.substr(12, 12), std::string("\x01\x00\x02\x00", 4) + f32(3) + f32(5));
  EXPECT_EQ(b.substr(24, 16), "curv2dpt" + be32(12 * n + 4) + be32(n));
  for (int j = 0; j < n; j++) {
    const curve2dPtDef &p = c->points[j];
    EXPECT_EQ(b.substr(40 + 12 * j, 12),
              f32(p.x) + f32(p.y) + char(p.onCurve) + char(p.visible) + char(p.continuity) + char(p.reserved));
  }
  EXPECT_EQ(b.substr(40 + 12 * n), written([&](FILE *f) { return writeMatrix2dChunk(f, &c->matrix); }));
  freeCurve2d(c);
}

TEST_F(Curve2dChunk, ReadingGivesBackTheSameCurve) {
  curve2dDef *c = sampleCurve();
  std::string b = curveBytes(c);
  curve2dDef r;
  memset(&r, 0x5A, sizeof r);  // the reader must not rely on a clear record
  ASSERT_TRUE(readBack(b, [&](FILE *f, chunkDef *h) { return readCurve2dChunk(f, h, &r) == &r; }));
  EXPECT_EQ(curveBytes(&r), b);
  EXPECT_EQ(r.minX, c->minX);  // the box is recomputed
  EXPECT_EQ(r.maxY, c->maxY);
  gFree(r.points);

  // sub-chunks in any order; a foreign one skipped; no matrix: identity
  std::string points = b.substr(24, 12 * c->nbPoints + 16);
  std::string head = b.substr(12, 12);
  for (const std::string &payload :
       {head + chunk("extra   ", "abc") + points, head + b.substr(40 + 12 * c->nbPoints) + points}) {
    ASSERT_TRUE(readBack(chunk("curve2d ", payload),
                         [&](FILE *f, chunkDef *h) { return readCurve2dChunk(f, h, &r) != nullptr; }));
    EXPECT_EQ(r.nbPoints, c->nbPoints);
    EXPECT_EQ(r.kind, CURVE2D_RECTANGLE);
    gFree(r.points);
  }
  EXPECT_EQ(r.matrix.a, c->matrix.a);
  ASSERT_TRUE(readBack(chunk("curve2d ", head + points),
                       [&](FILE *f, chunkDef *h) { return readCurve2dChunk(f, h, &r) != nullptr; }));
  EXPECT_EQ(r.matrix.a, 1);
  EXPECT_EQ(r.matrix.b, 0);
  gFree(r.points);

  // a closed curve may end with a handle
  curve2dDef *circle = newCurve2dCircle(2);
  std::string round = curveBytes(circle);
  ASSERT_TRUE(readBack(round, [&](FILE *f, chunkDef *h) { return readCurve2dChunk(f, h, &r) == &r; }));
  EXPECT_EQ(curveBytes(&r), round);
  gFree(r.points);
  freeCurve2d(circle);

  // without points the curve is empty
  ASSERT_TRUE(
      readBack(chunk("curve2d ", head), [&](FILE *f, chunkDef *h) { return readCurve2dChunk(f, h, &r) != nullptr; }));
  EXPECT_EQ(r.nbPoints, 0);
  EXPECT_EQ(r.points, nullptr);
  freeCurve2d(c);
}

TEST_F(Curve2dChunk, DamagedChunksAreRefusedWhole) {
  curve2dDef *c = sampleCurve();
  std::string b = curveBytes(c);
  std::string head = b.substr(12, 12), points = b.substr(24, 12 * c->nbPoints + 16);
  std::string item = f32(1) + f32(2);
  struct {
    const char *what;
    std::string bytes;
  } cases[] = {
      {"payload shorter than its fixed part", chunk("curve2d ", head.substr(0, 8))},
      {"a child overrunning the payload", chunk("curve2d ", head + points.substr(0, points.size() - 1))},
      {"a child header cut short", chunk("curve2d ", head + "curv2d")},
      {"negative count", chunk("curve2d ", head + chunk("curv2dpt", be32(0xFFFFFFFF)))},
      {"payload one byte short of its fixed part, before another chunk",
       chunk("curve2d ", head.substr(0, 11)) + chunk("curve2d ", head)},
      {"count beyond the child", chunk("curve2d ", head + chunk("curv2dpt", be32(2) + item + "\1\1\0\0"))},
      {"short matrix", chunk("curve2d ", head + chunk("matrix23", std::string(23, '\0')))},
      {"item 0 a handle", chunk("curve2d ", head + chunk("curv2dpt", be32(1) + item + std::string("\0\1\0\0", 4)))},
      {"open curve ending with a handle",
       chunk("curve2d ", std::string(12, '\0') +
                             chunk("curv2dpt", be32(2) + item + "\1\1\0\0" + item + std::string("\0\1\0\0", 4)))},
      {"two point lists, the second damaged", chunk("curve2d ", head + points + chunk("curv2dpt", be32(5)))},
  };
  for (auto &k : cases) {
    SCOPED_TRACE(k.what);
    curve2dDef r;
    memset(&r, 0x5A, sizeof r);
    EXPECT_FALSE(readBack(k.bytes, [&](FILE *f, chunkDef *h) { return readCurve2dChunk(f, h, &r) != nullptr; }));
    EXPECT_EQ(r.nbPoints, 0);
    EXPECT_EQ(r.points, nullptr);
    EXPECT_EQ(r.matrix.a, 1);
  }
  // every cut of a whole chunk is refused
  for (size_t cut = 12; cut < b.size(); cut++) {
    curve2dDef r;
    ASSERT_FALSE(readBack(b.substr(0, cut), [&](FILE *f, chunkDef *h) {
      return readCurve2dChunk(f, h, &r) != nullptr;
    })) << cut;
  }
  FILE *full = failingStream();
  EXPECT_EQ(writeCurve2dChunk(full, c), 0);
  EXPECT_EQ(writeCurve2dPointChunk(full, c), 0);
  fclose(full);
  freeCurve2d(c);
}

TEST_F(Curve2dChunk, CurveFilesRoundTripByteForByte) {
  testsupport::TempDir dir;
  std::string path = dir.file("outline.c2d");
  curve2dDef *c = sampleCurve();
  ASSERT_EQ(saveCurve2d(path.c_str(), c), 1);
  std::string file = testsupport::readFile(path);
  EXPECT_EQ(file, curveBytes(c));
  curve2dDef *back = loadCurve2d(path.c_str());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(curveBytes(back), file);
  freeCurve2d(back);

  for (size_t cut = 0; cut < file.size(); cut++) {
    ASSERT_TRUE(testsupport::writeFile(path, file.substr(0, cut)));
    ASSERT_EQ(loadCurve2d(path.c_str()), nullptr) << cut;
  }
  ASSERT_TRUE(testsupport::writeFile(path, "curve3d " + file.substr(8)));
  EXPECT_EQ(loadCurve2d(path.c_str()), nullptr);
  EXPECT_EQ(loadCurve2d(dir.file("absent.c2d").c_str()), nullptr);

  // a failed save leaves the old file whole
  ASSERT_TRUE(testsupport::writeFile(path, file));
  EXPECT_EQ(saveCurve2d((dir.path() + "/missing/x.c2d").c_str(), c), 0);
  EXPECT_EQ(testsupport::readFile(path), file);
  freeCurve2d(c);
}

}  // namespace
