// 3D Bezier curves: the default line, flattening checked against the 2D
// curves, point editing with cubic stretches only, transforms that keep the
// curve's matrix true, and the "curve3d " chunk and "*.c3d" files.
#include <gtest/gtest.h>

#include "3dcurve.h"
#include "curve_fixture.h"
#include "tempdir.h"

namespace {

using namespace curvetest;
using Curve3d = CurveTest;
using Curve3dChunk = CurveTest;

// Each axis is compared on its own with an absolute tolerance, and a miss is recorded without
// ending the test, so one bad point can report up to three failures.
void expectVec(const vector3d &v, float x, float y, float z, float eps = 1e-5f) {
  EXPECT_NEAR(v.x, x, eps);
  EXPECT_NEAR(v.y, y, eps);
  EXPECT_NEAR(v.z, z, eps);
}

vector3d at(const curve3dDef *c, int i) { return {c->points[i].x, c->points[i].y, c->points[i].z}; }

// The 2D curve's items in the plane z = 0.
curve3dDef *lifted(const curve2dDef *flat) {
  // The result is a separate curve: the caller frees it and the 2D one, in either order.
  curve3dDef *c = newCurve3d(flat->nbPoints);
  for (int i = 0; i < flat->nbPoints; i++) {
    const curve2dPtDef &p = flat->points[i];
    // The values follow the item's field order: position, onCurve, visible, continuity, reserved.
    // The brace lists in the tests below depend on the same order.
    c->points[i] = {p.x, p.y, 0, p.onCurve, p.visible, p.continuity, p.reserved};
  }
  c->closed = flat->closed;
  return curve3dUpdate(c);
}

std::string flags3d(const curve3dDef *c) {
  std::string s;
  for (int i = 0; i < c->nbPoints; i++) s += c->points[i].onCurve ? '1' : '0';
  return s;
}

// A length of 10 is centred on the origin, so z runs from -5 to 5. With no cubic in the path the
// 24 steps add nothing, and the polygon has just the two end points.
TEST_F(Curve3d, TheDefaultPathIsAStraightLineAlongZ) {
  curve3dDef *line = newCurve3dLine(10);
  EXPECT_FALSE(line->closed);
  EXPECT_EQ(flags3d(line), "11");
  EXPECT_EQ(line->points[1].visible, 1);
  polygon3dDef *p = curve3dToPolygon3d(line, 24);
  ASSERT_EQ(p->nbPoints, 2);
  expectVec(p->points[0].local, 0, 0, -5);
  expectVec(p->points[1].local, 0, 0, 5);
  EXPECT_EQ(line->minZ, -5);
  EXPECT_EQ(line->maxZ, 5);
  EXPECT_EQ(line->maxX, 0);
  freePolygon3d(p);
  freeCurve3d(line);

  curve3dDef *empty = newCurve3d(0);
  // Stale box values are planted so that the zeros checked below can only come from the update,
  // which has no items to measure.
  empty->minX = empty->maxZ = 4;
  curve3dUpdate(empty);
  EXPECT_EQ(empty->minX, 0);
  EXPECT_EQ(empty->maxZ, 0);
  EXPECT_EQ(curve3dToPolygon3d(empty, 24), nullptr);
  // Starting from 7 shows that the failing call itself writes -1 to the index.
  int index = 7;
  EXPECT_EQ(curve3dAddPt(empty, 0, 0, 0, &index), -1.0f);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(curve3dAddPt(nullptr, 0, 0, 0, &index), -1.0f);
  EXPECT_EQ(curve3dAddPtAtPos(empty, 0, 0.5f), -1);
  EXPECT_EQ(curve3dDup(nullptr), nullptr);
  freeCurve3d(empty);
  freeCurve3d(nullptr);
}

TEST_F(Curve3d, FlatteningAgreesWithThe2dCurve) {
  curve2dDef *flat = newCurve2dCircle(5);
  curve2dRotate(flat, 20);
  curve3dDef *c = lifted(flat);
  for (int steps : {1, 7, 24}) {
    polygon2dDef *p2 = curve2dToPolygon2d(flat, steps);
    polygon3dDef *p3 = curve3dToPolygon3d(c, steps);
    // This has to stop the test on a mismatch, because the loop below indexes the 2D polygon with
    // the 3D polygon's count.
    ASSERT_EQ(p3->nbPoints, p2->nbPoints);
    for (int i = 0; i < p3->nbPoints; i++) expectVec(p3->points[i].local, p2->points[i].x, p2->points[i].y, 0);
    EXPECT_EQ(p3->points[p3->nbPoints - 1].weight, 0);
    freePolygon2d(p2);
    freePolygon3d(p3);
  }
  // The circle is closed and all cubic, so no steps means no points and hence no polygon. An open
  // curve still keeps its last point, as the case with -1 steps below shows.
  EXPECT_EQ(curve3dToPolygon3d(c, 0), nullptr);  // cubic stretches only
  // Each cubic gives 24 polygon points and spans 3 items. Position 30 is 24 + 6: one whole cubic,
  // then 6/24 of the next, so 3 + 0.25 = 3.25. The circle has four cubics, so position 96 in the
  // next check is the start again.
  EXPECT_NEAR(curve3dPolygon3dPosToCurvePos(c, 24, 30), 3.25f, 1e-6f);
  EXPECT_EQ(curve3dPolygon3dPosToCurvePos(c, 24, 96), 0);
  freeCurve3d(c);
  freeCurve2d(flat);

  // one handle alone is taken as the first of two: the on-curve item after
  // it is the second handle and the item after that the end
  curve3dDef *odd = newCurve3d(4);
  float xs[4] = {0, 1, 2, 3};
  int on[4] = {1, 0, 1, 1};
  for (int i = 0; i < 4; i++) odd->points[i] = {xs[i], float(i % 2), 0, (unsigned char)on[i], 1, 0, 0};
  polygon3dDef *p = curve3dToPolygon3d(odd, 8);
  // Eight steps give the points at t = 0 to 7/8, and the end of the open path adds the ninth.
  ASSERT_EQ(p->nbPoints, 9);
  // At t = 1/2 the four items weigh 1/8, 3/8, 3/8 and 1/8. x is (0 + 3 + 6 + 3) / 8 = 1.5, and y,
  // with items at 0, 1, 0, 1, is (3 + 1) / 8 = 0.5.
  expectVec(p->points[4].local, 1.5f, 0.5f,
            0);  // the cubic of items 0 to 3 at t = 1/2
  freePolygon3d(p);
  // with fewer than no steps, as with none, only the lone last point is left
  p = curve3dToPolygon3d(odd, -1);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->nbPoints, 1);
  freePolygon3d(p);
  freeCurve3d(odd);
}

TEST_F(Curve3d, CurvesThroughPolygons) {
  polygon3dDef *poly = newPolygon3d(3);
  // Only the local positions are filled in below; clearing first gives the other fields of each
  // point a known value.
  memset(poly->points, 0, 3 * sizeof(point3dDef));
  poly->points[0].local = {0, 0, 0};
  poly->points[1].local = {6, 0, 6};
  poly->points[2].local = {6, 6, 12};
  curve3dDef *open = curve3dFromPolygon3d(poly, 0, 1);
  // An open path through 3 points has 2 cubics with two handles each, so 3 + 4 = 7 items. Closing
  // it adds a third cubic, which makes the 9 expected below.
  EXPECT_EQ(flags3d(open), "1001001");
  // The first point of an open path has no neighbour before it, so its handle uses P0 in that
  // place: (6, 0, 6) / 6 = (1, 0, 1).
  expectVec(at(open, 1), 1, 0, 1);   // P0 + (P1 - P0) / 6
  // An inner point's handle follows the line between its two neighbours: (6, 0, 6) - (6, 6, 12) /
  // 6 = (5, -1, 4).
  expectVec(at(open, 2), 5, -1, 4);  // P1 - (P2 - P0) / 6
  EXPECT_EQ(open->points[1].visible, 0);
  EXPECT_EQ(open->maxZ, 12);
  EXPECT_EQ(open->minX, 0);
  EXPECT_EQ(open->minY, -1);  // a handle's
  curve3dDef *closed = curve3dFromPolygon3d(poly, 1, 1);
  EXPECT_EQ(closed->nbPoints, 9);
  EXPECT_TRUE(closed->closed);
  curve3dDef *straight = curve3dFromPolygon3d(poly, 1, 0);
  EXPECT_EQ(flags3d(straight), "111");
  EXPECT_EQ(curve3dFromPolygon3d(nullptr, 0, 0), nullptr);
  freeCurve3d(open);
  freeCurve3d(closed);
  freeCurve3d(straight);
  freePolygon3d(poly);
}

TEST_F(Curve3d, EditingPointsFollowsThe2dRules) {
  curve2dDef *flat = newCurve2dCircle(1);
  curve3dDef *c = lifted(flat);
  // Splitting a cubic turns its two handles into four around a new on-curve item, so 12 items
  // become 15. The return value is the new item's index, 3, which lies at 45 degrees on the unit
  // circle.
  EXPECT_EQ(curve3dAddPtAtPos(c, 0, 0.5f), 3);
  EXPECT_EQ(flags3d(c), "100100100100100");
  expectVec(at(c, 3), 0.70710678f, 0.70710678f, 0, 2e-4f);
  EXPECT_EQ(c->points[3].continuity, CURVE_SMOOTH);
  EXPECT_EQ(c->points[2].visible, 0);
  // Item 1 is a handle and no stretch starts there, so the call answers -1 and adds nothing.
  EXPECT_EQ(curve3dAddPtAtPos(c, 1, 0.5f), -1);
  // Removing item 3 takes the handles on either side of it too, items 2 and 4, and joins its
  // neighbours with a single cubic again.
  curve3dRmPt(c, 3);
  EXPECT_EQ(flags3d(c), "100100100100");
  // The ends may be given in descending order: 3 and 0 name the stretch between items 0 and 3. Its
  // two handles go, leaving 10 items, and the spline call below puts two back.
  EXPECT_EQ(curve3dStraight(c, 3, 0), 2);
  EXPECT_EQ(flags3d(c), "1100100100");
  EXPECT_EQ(curve3dSpline(c, 0, 1), 2);
  EXPECT_EQ(flags3d(c), "100100100100");
  // On a closed curve the item before the start is the last one, here (1, -0.5522847). Reflected
  // through the start (1, 0) it gives (1, 0.5522847).
  expectVec(at(c, 1), 1, 0.5522847f,
            0);  // the item before the start reflected through it
  curve3dSelectedVisible(c, 0);
  curve3dNoneVisible(c);
  curve3dOnCurveVisible(c);
  EXPECT_EQ(c->points[3].visible, 1);
  EXPECT_EQ(c->points[4].visible, 0);
  freeCurve3d(c);
  freeCurve2d(flat);

  // a cubic whose end item is a handle is not split; t beyond 1 splits at
  // the stretch's end
  curve3dDef *open = newCurve3d(5);
  for (int i = 0; i < 5; i++) open->points[i] = {float(i), 0, 0, (unsigned char)(i == 0 || i == 4), 1, 0, 0};
  // Item 0 does start a cubic, but item 3, where it should end, is a handle. The answer is 0 with
  // the items unchanged, unlike the -1 given for starting on a handle.
  EXPECT_EQ(curve3dAddPtAtPos(open, 0, 0.5f), 0);
  EXPECT_EQ(open->nbPoints, 5);
  freeCurve3d(open);
  curve3dDef *stretch = newCurve3dLine(10);
  EXPECT_EQ(curve3dAddPtAtPos(stretch, 0, 2), 1);
  expectVec(at(stretch, 1), 0, 0, 5);
  freeCurve3d(stretch);

  // nearest insertion on the line, the earlier segment winning ties
  curve3dDef *line = newCurve3dLine(10);
  int index = -5;
  // The point's foot on the line is at z = 1, which is (1 + 5) / 10 = 0.6 of the way along. The
  // offset of 3 in x does not matter, and the new item is placed at the foot, not at the given
  // point.
  EXPECT_NEAR(curve3dAddPt(line, 3, 0, 1, &index), 0.6f, 1e-6f);
  EXPECT_EQ(index, 1);
  expectVec(at(line, 1), 0, 0, 1);
  EXPECT_EQ(line->points[1].continuity, CURVE_CORNER);
  curve3dRmPt(line, 1);
  EXPECT_EQ(line->nbPoints, 2);
  curve3dRmPt(line, 1);  // two points are the least a curve keeps
  EXPECT_EQ(line->nbPoints, 2);
  freeCurve3d(line);

  // beyond either end of an open path, a point equally near two segments,
  // the closing segment of a closed path, and a segment of no length
  struct {
    std::vector<vector3d> points;
    int closed;
    vector3d at;
    // The segment's number plus the fraction along it, held to the segment's ends. (5, 5, 0) is 5
    // away from both segments of the open path, so the first wins with 0.5; closing the path adds
    // segment 2 right through the point, giving 2.5.
    float position;
    // Where the new item goes: one past the start of the chosen segment, even when the point lies
    // before the path's start.
    int index;
  } nearest[] = {
      {{{0, 0, -5}, {0, 0, 5}}, 0, {0, 0, 8}, 1, 2},
      {{{0, 0, -5}, {0, 0, 5}}, 0, {0, 0, -8}, 0, 1},
      {{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, 0, {5, 5, 0}, 0.5f, 1},
      {{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, 1, {5, 5, 0}, 2.5f, 3},
      {{{0, 0, 0}, {0, 0, 0}, {10, 0, 0}}, 0, {5, 1, 0}, 1.5f, 2},
  };
  for (auto &k : nearest) {
    curve3dDef *path = newCurve3d((int)k.points.size());
    for (size_t i = 0; i < k.points.size(); i++)
      path->points[i] = {k.points[i].x, k.points[i].y, k.points[i].z, 1, 1, 0, 0};
    path->closed = (unsigned char)k.closed;
    int got = -5;
    EXPECT_NEAR(curve3dAddPt(path, k.at.x, k.at.y, k.at.z, &got), k.position, 1e-6f) << k.at.x << "," << k.at.z;
    EXPECT_EQ(got, k.index) << k.at.x << "," << k.at.z;
    freeCurve3d(path);
  }
}

TEST_F(Curve3d, RemovalKeepsTheFarHandles) {
  struct {
    const char *flags;
    int index;
    // The x values that survive. Each item's x is its original index, so the list names the items
    // kept. Between two cubics only the near handles go; next to a straight segment the cubic's
    // far handle goes as well, so "110011" without item 1 keeps 0, 4 and 5.
    std::vector<float> left;
  } cases[] = {
      {"1111", 1, {0, 2, 3}},           {"110011", 1, {0, 4, 5}},  {"100111", 3, {0, 4, 5}},
      {"10010011", 3, {0, 1, 5, 6, 7}}, {"1001", 0, {0, 1, 2, 3}},
  };
  for (auto &k : cases) {
    curve3dDef *c = newCurve3d((int)strlen(k.flags));
    for (int i = 0; i < c->nbPoints; i++) c->points[i] = {float(i), 0, 0, (unsigned char)(k.flags[i] == '1'), 1, 0, 0};
    curve3dRmPt(c, k.index);
    std::vector<float> xs;
    for (int i = 0; i < c->nbPoints; i++) xs.push_back(c->points[i].x);
    EXPECT_EQ(xs, k.left) << k.flags;
    freeCurve3d(c);
  }
}

TEST_F(Curve3d, TheMatrixCarriesTheOriginalItemsOntoTheCurrentOnes) {
  curve2dDef *flat = newCurve2dCircle(2);
  curve3dDef *original = lifted(flat);
  original->points[1].z = 3;
  curve3dDef *c = curve3dDup(original);
  // The axis has unit length: 0.36 + 0.64 = 1.
  vector3d axis = {0, 0.6f, 0.8f};
  curve3dMove(c, 1, -2, 3);
  curve3dRotate(c, 40, &axis);
  // The scale is uneven and mirrors y, so it does not commute with the rotations around it. The
  // matrix agrees with the items only if every call applies its transform after those already
  // held.
  curve3dScale(c, 2, -1, 0.5f);
  curve3dRotate(c, -100, &axis);
  for (int i = 0; i < c->nbPoints; i++) {
    point3d p = at(original, i), q;
    pointTransform(&q, &p, &c->matrix);
    expectVec(q, c->points[i].x, c->points[i].y, c->points[i].z, 1e-4f);
  }
  // the box is that of the items
  curve3dDef copy = *c;
  curve3dUpdate(&copy);
  EXPECT_EQ(copy.minY, c->minY);
  EXPECT_EQ(copy.maxZ, c->maxZ);

  // rotations of 0 and a whole turn change nothing; -90 is 270
  curve3dDef *turned = curve3dDup(original), *back = curve3dDup(original);
  for (int none : {0, 360}) {
    curve3dRotate(turned, none, &axis);
    for (int i = 0; i < turned->nbPoints; i++)
      expectVec(at(turned, i), at(original, i).x, at(original, i).y, at(original, i).z);
  }
  curve3dRotate(turned, -90, &axis);
  curve3dRotate(back, 270, &axis);
  for (int i = 0; i < turned->nbPoints; i++) expectVec(at(turned, i), at(back, i).x, at(back, i).y, at(back, i).z);
  freeCurve3d(turned);
  freeCurve3d(back);

  // a mirroring scale turns the box over rather than inside out
  curve3dScale(c, -1, -1, -1);
  // Negating every coordinate swaps the ends of the box: the old maximum, negated, is the new
  // minimum.
  EXPECT_NEAR(c->minX, -copy.maxX, 1e-5f);
  EXPECT_NEAR(c->maxZ, -copy.minZ, 1e-5f);

  // an empty curve still moves its box and matrix
  curve3dDef *e = newCurve3d(0);
  curve3dMove(e, 1, 2, 3);
  EXPECT_EQ(e->maxZ, 3);
  // The translation sits in the last column, so row 1 of column 3 is the move in y.
  EXPECT_EQ(e->matrix.m[1][3], 2);
  curve3dMove(nullptr, 1, 1, 1);
  curve3dScale(nullptr, 1, 1, 1);
  curve3dRotate(nullptr, 1, &axis);
  freeCurve3d(e);
  freeCurve3d(c);
  freeCurve3d(original);
  freeCurve2d(flat);
}

TEST_F(Curve3d, BarycentreAndReversal) {
  curve3dDef *c = newCurve3d(2);
  c->points[1] = {2, 4, 6, 1, 1, 0, 0};
  // Item 0's position is never set here: the expected centre, half of (2, 4, 6), relies on a new
  // curve's items starting at the origin.
  c->points[0].onCurve = 1;
  vector3d centre = {9, 9, 9};
  curve3dBarycenter(c, &centre);
  expectVec(centre, 1, 2, 3);
  curve3dBarycenter(nullptr, &centre);
  expectVec(centre, 0, 0, 0);

  curve3dDef *line = newCurve3dLine(2);
  int index;
  curve3dAddPt(line, 0, 0, 0.5f, &index);
  cuve3dInvert(line);
  EXPECT_EQ(line->points[0].z, -1);
  EXPECT_EQ(line->points[1].z, 1);
  // The first item stays in place and the ones after it are reversed: z values -1, 0.5, 1 become
  // -1, 1, 0.5.
  EXPECT_EQ(line->points[2].z, 0.5f);
  freeCurve3d(line);
  freeCurve3d(c);
}

// --- the chunk and files ---

curve3dDef *sampleCurve3d() {
  // The half circle has 7 items. The odd values set below give fields that would otherwise be zero
  // a recognisable content, so a field written to the wrong place shows up in the bytes.
  curve2dDef *flat = newCurve2dHalfCircle(3);
  curve3dDef *c = lifted(flat);
  freeCurve2d(flat);
  c->points[2].z = -7;
  c->points[4].reserved = 5;
  c->reserved[1] = 9;
  c->param1 = 1.5f;
  return curve3dUpdate(c);
}

std::string bytes3d(const curve3dDef *c) {
  return written([&](FILE *f) { return writeCurve3dChunk(f, c); });
}

TEST_F(Curve3dChunk, TheChunkLaysOutEveryField) {
  curve3dDef *two = newCurve3dLine(4);
  // The size leaves out the chunk's own 12-byte header: 12 bytes of fixed part, 12 of child
  // header, 4 of count and 2 items of 16 make 60.
  EXPECT_EQ(curve3dChunkSize(two), 60);
  std::string b = bytes3d(two);
  EXPECT_EQ(b,
            chunk("curve3d ", std::string(4, '\0') + f32(0) + f32(0) +
                                  chunk("curv3dpt", be32(2) + f32(0) + f32(0) + f32(-2) + std::string("\1\1\0\0", 4) +
                                                        f32(0) + f32(0) + f32(2) + std::string("\1\1\0\0", 4))));
  freeCurve3d(two);

  curve3dDef *c = sampleCurve3d();
  b = bytes3d(c);
  EXPECT_EQ(curve3dPointChunkSize(c), 16 * 7 + 4);
  // The fixed part starts after the 8-byte tag and 4-byte size. Its first four bytes are the
  // closed flag and the reserved bytes, so reserved[1] is the third of them.
  EXPECT_EQ(b.substr(12, 12), std::string("\0\0\x09\0", 4) + f32(1.5f) + f32(0));
  // Items start at byte 40: 12 of header, 12 of fixed part, 12 of child header and 4 of count. The
  // explicit length of 4 is needed because the string holds zero bytes.
  EXPECT_EQ(b.substr(40 + 16 * 2, 16),
            f32(c->points[2].x) + f32(c->points[2].y) + f32(-7) + std::string("\0\1\0\0", 4));
  EXPECT_EQ(b[40 + 16 * 4 + 15], 5);
  freeCurve3d(c);
}

TEST_F(Curve3dChunk, ReadingGivesBackTheSameCurve) {
  curve3dDef *c = sampleCurve3d();
  std::string b = bytes3d(c);
  curve3dDef r;
  // The struct is filled with junk so that the checks hold only if the reader sets the fields
  // itself, including the box and matrix, which the chunk does not store.
  memset(&r, 0x5A, sizeof r);
  ASSERT_TRUE(readBack(b, [&](FILE *f, chunkDef *h) { return readCurve3dChunk(f, h, &r) == &r; }));
  EXPECT_EQ(bytes3d(&r), b);
  EXPECT_EQ(r.closed, c->closed);
  EXPECT_EQ(r.minZ, -7);
  EXPECT_EQ(r.maxY, 3);
  EXPECT_EQ(r.matrix.m[0][0], 1);
  // Only the points array was allocated by the reader; the curve itself is on the stack, so
  // freeCurve3d must not be used on it.
  gFree(r.points);

  // a closed curve may end with a handle; a payload of the fixed part alone
  // is an empty curve
  curve2dDef *circle = newCurve2dCircle(2);
  curve3dDef *round = lifted(circle);
  freeCurve2d(circle);
  std::string closed = bytes3d(round);
  ASSERT_TRUE(readBack(closed, [&](FILE *f, chunkDef *h) { return readCurve3dChunk(f, h, &r) == &r; }));
  EXPECT_EQ(bytes3d(&r), closed);
  gFree(r.points);
  freeCurve3d(round);
  ASSERT_TRUE(readBack(chunk("curve3d ", b.substr(12, 12)),
                       [&](FILE *f, chunkDef *h) { return readCurve3dChunk(f, h, &r) == &r; }));
  EXPECT_EQ(r.nbPoints, 0);
  // r.points still held the array freed above, so a null here shows that the reader resets it.
  EXPECT_EQ(r.points, nullptr);

  // a foreign sub-chunk is skipped
  std::string payload = b.substr(12, 12) + chunk("matrix23", std::string(24, '\0')) + b.substr(24);
  ASSERT_TRUE(readBack(chunk("curve3d ", payload),
                       [&](FILE *f, chunkDef *h) { return readCurve3dChunk(f, h, &r) != nullptr; }));
  EXPECT_EQ(bytes3d(&r), b);
  gFree(r.points);
  freeCurve3d(c);
}

TEST_F(Curve3dChunk, DamagedChunksAreRefusedWhole) {
  curve3dDef *c = sampleCurve3d();
  std::string b = bytes3d(c);
  // The item is a bare position of 12 bytes without its four flag bytes, so a count of 1 asks for
  // 16 bytes where the child has 12.
  std::string head = b.substr(12, 12), item = f32(1) + f32(2) + f32(3);
  struct {
    const char *what;
    // Two cases have a length at odds with the content. The 11-byte fixed part is followed by more
    // data, so the reader has to stop at the payload's size and not at the end of the stream; the
    // last case drops one byte while the child still declares its full length.
    std::string bytes;
  } cases[] = {
      {"no fixed part", chunk("curve3d ", "")},
      {"one byte short of the fixed part, before another chunk",
       chunk("curve3d ", head.substr(0, 11)) + chunk("curve3d ", head)},
      {"negative count", chunk("curve3d ", head + chunk("curv3dpt", be32(0xFFFFFFFF)))},
      {"count beyond the child", chunk("curve3d ", head + chunk("curv3dpt", be32(1) + item))},
      {"item 0 a handle", chunk("curve3d ", head + chunk("curv3dpt", be32(1) + item + std::string("\0\0\0\0", 4)))},
      {"a child overrunning the payload", chunk("curve3d ", head + b.substr(24, b.size() - 25))},
  };
  for (auto &k : cases) {
    SCOPED_TRACE(k.what);
    curve3dDef r;
    // With junk to start from, the zero count and null points below prove that a refused chunk
    // leaves an empty curve with nothing to free.
    memset(&r, 0x5A, sizeof r);
    EXPECT_FALSE(readBack(k.bytes, [&](FILE *f, chunkDef *h) { return readCurve3dChunk(f, h, &r) != nullptr; }));
    EXPECT_EQ(r.nbPoints, 0);
    EXPECT_EQ(r.points, nullptr);
  }
  // With a buffered stream these few bytes could be accepted and fail only when flushed, after the
  // writers had returned; unbuffered, the writers see the error themselves.
  FILE *full = failingStream();
  EXPECT_EQ(writeCurve3dChunk(full, c), 0);
  EXPECT_EQ(writeCurve3dPointChunk(full, c), 0);
  fclose(full);
  freeCurve3d(c);
}

TEST_F(Curve3dChunk, CurveFilesRoundTripByteForByte) {
  testsupport::TempDir dir;
  std::string path = dir.file("path.c3d");
  curve3dDef *c = sampleCurve3d();
  ASSERT_EQ(saveCurve3d(path.c_str(), c), 1);
  std::string file = testsupport::readFile(path);
  // A curve file is exactly one chunk, with no header of its own in front.
  EXPECT_EQ(file, bytes3d(c));
  curve3dDef *back = loadCurve3d(path.c_str());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(bytes3d(back), file);
  freeCurve3d(back);
  // Every proper prefix must be refused. Even a cut at 24, which leaves the fixed part whole,
  // fails because the header promises a longer payload.
  for (size_t cut = 0; cut < file.size(); cut++) {
    ASSERT_TRUE(testsupport::writeFile(path, file.substr(0, cut)));
    ASSERT_EQ(loadCurve3d(path.c_str()), nullptr) << cut;
  }
  // Only the 8-byte tag differs here and the payload is intact, so the refusal comes from the tag.
  ASSERT_TRUE(testsupport::writeFile(path, "curve2d " + file.substr(8)));
  EXPECT_EQ(loadCurve3d(path.c_str()), nullptr);
  EXPECT_EQ(saveCurve3d((dir.path() + "/missing/x.c3d").c_str(), c), 0);
  freeCurve3d(c);
}

}  // namespace
