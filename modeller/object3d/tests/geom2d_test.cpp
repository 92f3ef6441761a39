// The geometry tests: nearest points of 3D lines and segments, the strict
// on-segment and crossing tests of 2D segments, the crossing of a segment
// with a closed polygon, the point-in-face test with its projection plane,
// the signed area of a 2D polygon and the even-odd point-in-polygon test,
// with the boundary rules of both inside tests.
#include "3dgeom.h"
#include "mesh3d_fixture.h"

namespace {

using Geom2d = Mesh3dTest;

// A polygon of the given points (the caller frees it).
polygon2dDef *polygonOf(std::initializer_list<point2dDef> points) {
  polygon2dDef *p = newPolygon2d((int)points.size());
  int i = 0;
  for (const point2dDef &q : points) p->points[i++] = q;
  return p;
}

TEST_F(Geom2d, NearestPointOfASegmentIsClampedToItsEnds) {
  vector3d a = {0, 0, 0}, b = {10, 0, 0}, out;
  struct {
    vector3d p;
    float t;
    vector3d at;
    vector3d a, b;
  } cases[] = {
      {{4, 3, 1}, 0.4f, {4, 0, 0}, a, b},
      {{15, 1, 0}, 1.0f, {10, 0, 0}, a, b},
      {{-3, -2, 0}, 0.0f, {0, 0, 0}, a, b},
      // a segment away from the origin, along all three axes
      {{2, 3, 4}, 0.5f, {2, 3, 4}, {1, 2, 3}, {3, 4, 5}},
  };
  for (auto &c : cases) {
    EXPECT_FLOAT_EQ(nearestPointOfSegment(&out, &c.p, &c.a, &c.b), c.t);
    EXPECT_FLOAT_EQ(out.x, c.at.x);
    EXPECT_FLOAT_EQ(out.y, c.at.y);
    EXPECT_FLOAT_EQ(out.z, c.at.z);
  }
  // a segment whose ends coincide: its start, with no division by zero
  vector3d p = {5, 5, 5};
  EXPECT_EQ(nearestPointOfSegment(&out, &p, &a, &a), 0.0f);
  EXPECT_EQ(out.x, 0.0f);
}

TEST_F(Geom2d, NearestPointOfALineIsNotClamped) {
  vector3d o = {1, 1, 0}, d = {2, 0, 0}, p = {-5, 4, 0}, out;
  nearestPointOfLine(&out, &p, &o, &d);
  EXPECT_FLOAT_EQ(out.x, -5);
  EXPECT_FLOAT_EQ(out.y, 1);
  vector3d zero = {0, 0, 0};
  nearestPointOfLine(&out, &p, &o, &zero);  // no direction: the origin
  EXPECT_EQ(out.x, 1.0f);
  EXPECT_EQ(out.y, 1.0f);
}

TEST_F(Geom2d, PointInSegmentExcludesTheEndsAndAnythingOffTheLine) {
  point2dDef a = {0, 0}, b = {4, 2}, v1 = {3, 1}, v2 = {3, 5};
  struct {
    point2dDef p, a, b;
    int in;
  } cases[] = {
      {{2, 1}, a, b, 1},           {{0, 0}, a, b, 0},
      {{4, 2}, a, b, 0},           {{2, 1.001f}, a, b, 0},
      {{6, 3}, a, b, 0},           {{3, 4}, v1, v2, 1},
      {{3, 5}, v1, v2, 0},         {{0, 0}, a, a, 0},
      {{3, 2}, {1, 1}, {5, 3}, 1}, {{3, 2.001f}, {1, 1}, {5, 3}, 0},  // away from the origin
  };
  for (auto &c : cases) EXPECT_EQ(pointIn2dSegment(&c.p, &c.a, &c.b), c.in) << c.p.x << "," << c.p.y;
}

TEST_F(Geom2d, SegmentsCrossOnlyInsideBoth) {
  struct {
    const char *name;
    point2dDef a1, a2, b1, b2;
    int cross;
  } cases[] = {
      {"X crossing", {0, 0}, {4, 4}, {0, 4}, {4, 0}, 1},
      {"sharing an end", {0, 0}, {4, 4}, {4, 4}, {8, 0}, 0},
      {"touching at an end of one", {0, 0}, {4, 0}, {2, 0}, {2, 3}, 0},
      {"parallel", {0, 0}, {4, 0}, {0, 1}, {4, 1}, 0},
      {"collinear, an end of the second inside the first", {0, 0}, {4, 0}, {3, 0}, {6, 0}, 1},
      {"collinear, the second covering the first", {1, 0}, {3, 0}, {0, 0}, {4, 0}, 0},
      {"equal", {0, 0}, {4, 0}, {0, 0}, {4, 0}, 0},
      {"collinear and apart", {0, 0}, {1, 0}, {2, 0}, {3, 0}, 0},
      // one end on the other's inside: each of the four bounds alone
      {"the second ending on the first", {0, 0}, {4, 0}, {2, 3}, {2, 0}, 0},
      {"the second starting on the first", {0, 0}, {4, 0}, {2, 0}, {2, 3}, 0},
      {"the first starting on the second", {2, 0}, {2, 3}, {0, 0}, {4, 0}, 0},
      {"the first ending on the second", {2, 3}, {2, 0}, {0, 0}, {4, 0}, 0},
      {"slanted, crossing near the second's end", {1, 1}, {5, 3}, {2, 4}, {3.05f, 1.9f}, 1},
      {"slanted, short of crossing", {1, 1}, {5, 3}, {2, 4}, {2.9f, 2.2f}, 0},
  };
  for (auto &c : cases) EXPECT_EQ(segment2dIntersect(&c.a1, &c.a2, &c.b1, &c.b2), c.cross) << c.name;
}

TEST_F(Geom2d, SegmentCrossesAClosedPolygonIncludingItsClosingEdge) {
  polygon2dDef *square = polygonOf({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  point2dDef in1 = {2, 2}, in2 = {8, 8}, out = {-5, 5}, mid = {5, 5}, corner = {0, 0};
  EXPECT_EQ(segment2dIntersectPoly(&in1, &in2, square), 0);
  EXPECT_EQ(segment2dIntersectPoly(&out, &mid, square), 1);     // through the closing edge x = 0
  EXPECT_EQ(segment2dIntersectPoly(&corner, &mid, square), 0);  // from a corner: only touching
  point2dDef below = {5, -5}, above = {5, 15};
  EXPECT_EQ(segment2dIntersectPoly(&mid, &below, square), 1);  // through the first edge only
  EXPECT_EQ(segment2dIntersectPoly(&mid, &above, square), 1);  // through the third edge only
  EXPECT_EQ(segment2dIntersectPoly(&out, &mid, nullptr), 0);
  polygon2dDef *empty = newPolygon2d(0);
  EXPECT_EQ(segment2dIntersectPoly(&out, &mid, empty), 0);
  freePolygon2d(empty);
  freePolygon2d(square);
}

TEST_F(Geom2d, SignedAreaIsPositiveCounterClockwise) {
  polygon2dDef *ccw = polygonOf({{0, 0}, {1, 0}, {1, 1}, {0, 1}}), *cw = polygonOf({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
  vector3d n;
  polygon2dNormal(ccw, &n);
  EXPECT_EQ(n.x, 0.0f);
  EXPECT_EQ(n.y, 0.0f);
  EXPECT_FLOAT_EQ(n.z, 1);
  polygon2dNormal(cw, &n);
  EXPECT_FLOAT_EQ(n.z, -1);
  polygon2dNormal(nullptr, &n);
  EXPECT_EQ(n.z, 0.0f);
  polygon2dDef *away = polygonOf({{1, 1}, {3, 1}, {3, 3}, {1, 3}});  // every edge counts
  polygon2dNormal(away, &n);
  EXPECT_FLOAT_EQ(n.z, 4);
  freePolygon2d(away);
  freePolygon2d(ccw);
  freePolygon2d(cw);
}

// The unit square's boundary: right and upper edges inside, left and lower
// edges outside for the polygon test; the face test differs on the lower edge.
TEST_F(Geom2d, PointInPolygonFollowsTheEvenOddRuleWithItsBoundaryRule) {
  polygon2dDef *square = polygonOf({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  struct {
    point2dDef p;
    int in;
  } cases[] = {{{0.5f, 0.5f}, 1}, {{1, 0.5f}, 1},    {{0, 0.5f}, 0}, {{0.5f, 1}, 1},
               {{0.5f, 0}, 0},    {{1.5f, 0.5f}, 0}, {{-1, 0.5f}, 0}};
  for (auto &c : cases) EXPECT_EQ(pointInPolygon2d(&c.p, square), c.in) << c.p.x << "," << c.p.y;
  point2dDef p = {0.5f, 0.5f};
  EXPECT_EQ(pointInPolygon2d(&p, nullptr), 0);
  freePolygon2d(square);

  // a slanted right edge: a point on it is inside, as on the square's right edge
  polygon2dDef *triangle = polygonOf({{0, 0}, {2, 0}, {0, 2}});
  const struct {
    point2dDef p;
    int in;
  } slanted[] = {{{1, 1}, 1}, {{0.9f, 0.9f}, 1}, {{1.1f, 1.1f}, 0}};
  for (auto &c : slanted) EXPECT_EQ(pointInPolygon2d(&c.p, triangle), c.in) << c.p.x << "," << c.p.y;
  freePolygon2d(triangle);

  // even-odd: the inner loop of a doubly wound outline is outside
  polygon2dDef *twice = polygonOf({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {2, 2}, {2, 8}, {8, 8}, {8, 2}, {2, 2}});
  point2dDef centre = {5, 5}, ring = {1, 5};
  EXPECT_EQ(pointInPolygon2d(&centre, twice), 0);
  EXPECT_EQ(pointInPolygon2d(&ring, twice), 1);
  freePolygon2d(twice);
}

TEST_F(Geom2d, PointInFaceProjectsOnTheFacesMainPlane) {
  // the unit square holds its lower edge and not its upper one; beside it,
  // at either edge's height too, a point is outside
  obj3dDef *square = meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}});
  struct {
    vector3d p;
    int in;
  } cases[] = {{{0.5f, 0.5f, 7}, 1}, {{0.5f, 0, 0}, 1},  {{0.5f, 1, 0}, 0},   {{2, 0.5f, 0}, 0},  {{0.25f, 0.5f, 0}, 1},
               {{-1, 0, 0}, 0},      {{-1, 0.5f, 0}, 0}, {{-1, 1, 0}, 0},     {{2, 0, 0}, 0},     {{2, 1, 0}, 0},
               {{0, 0, 0}, 1},       {{0, 1, 0}, 0},     {{-0.01f, 0, 0}, 0}, {{-0.01f, 1, 0}, 0}};
  for (auto &c : cases) EXPECT_EQ(pointInFace(&c.p, square, 0), c.in) << c.p.x << "," << c.p.y;
  // the same square listed from its lower right corner: its first edge is
  // the one on the right, which the centre's count needs
  obj3dDef *turned = meshOf({{1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}}, {{0, 1, 2, 3}});
  vector3d centre = {0.5f, 0.5f, 0};
  EXPECT_EQ(pointInFace(&centre, turned, 0), 1);
  freeObj3d(turned);
  // a slanted edge is crossed where it is, on either side
  obj3dDef *triangle = meshOf({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, {{0, 1, 2}});
  vector3d within = {0.9f, 0.9f, 0}, beyond = {1.1f, 1.1f, 0};
  EXPECT_EQ(pointInFace(&within, triangle, 0), 1);
  EXPECT_EQ(pointInFace(&beyond, triangle, 0), 0);
  freeObj3d(triangle);
  // a peak above the x axis: a point on its right edge is outside, unlike
  // the lower edge, and one left of it crosses both edges
  obj3dDef *peak = meshOf({{0, 1, 0}, {2, 1, 0}, {1, 3, 0}}, {{0, 1, 2}});
  const struct {
    vector3d p;
    int in;
  } peakCases[] = {{{1.4f, 2, 0}, 1}, {{1.5f, 2, 0}, 0}, {{1.6f, 2, 0}, 0}, {{-1, 1.5f, 0}, 0}};
  for (auto &c : peakCases) EXPECT_EQ(pointInFace(&c.p, peak, 0), c.in) << c.p.x << "," << c.p.y;
  freeObj3d(peak);
  vector3d p = {0.5f, 0.5f, 0};
  EXPECT_EQ(pointInFace(&p, square, 1), 0);
  EXPECT_EQ(pointInFace(&p, square, -1), 0);
  EXPECT_EQ(pointInFace(&p, nullptr, 0), 0);
  face3dDef kept = square->faces[0];
  square->faces[0].nbPoints = 0;  // a face of no corners holds nothing
  square->faces[0].points = nullptr;
  EXPECT_EQ(pointInFace(&p, square, 0), 0);
  square->faces[0] = kept;
  freeObj3d(square);

  // faces at 45 degrees between two planes (their normals' two largest
  // parts exactly equal) are projected along z before y, and along y
  // before x: a point off the face far along the axis projected along is
  // judged by the other two coordinates alone
  const float s = (float)M_SQRT1_2;
  const struct {
    const char *name;
    std::vector<vector3d> corners;
    vector3d normal, p;
  } slanted[] = {
      {"z = -x", {{-1, -1, 1}, {-1, 1, 1}, {1, 1, -1}, {1, -1, -1}}, {-s, 0, -s}, {0.5f, 0, 5}},
      {"z = -y", {{-1, -1, 1}, {-1, 1, -1}, {1, 1, -1}, {1, -1, 1}}, {0, -s, -s}, {0, 0.5f, 5}},
      {"y = -x", {{1, -1, -1}, {1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}}, {-s, -s, 0}, {0.5f, 5, 0}},
  };
  for (const auto &c : slanted) {
    obj3dDef *o = meshOf(c.corners, {{0, 1, 2, 3}});
    o->faces[0].normal.local = c.normal;
    EXPECT_EQ(pointInFace(&c.p, o, 0), 1) << c.name;
    freeObj3d(o);
  }

  // a face in the plane x = 3 is judged in (y, z)
  obj3dDef *wall = meshOf({{3, 0, 0}, {3, 1, 0}, {3, 1, 1}, {3, 0, 1}}, {{0, 1, 2, 3}});
  vector3d inside = {-50, 0.5f, 0.5f}, outside = {3, 0.5f, 1.5f};
  EXPECT_EQ(pointInFace(&inside, wall, 0), 1);
  EXPECT_EQ(pointInFace(&outside, wall, 0), 0);
  freeObj3d(wall);
}

}  // namespace
