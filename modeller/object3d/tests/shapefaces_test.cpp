// Shapes turned into polygons, flat meshes and extruded solids: holes
// bridged into their outlines with the exact faces of a square with a hole,
// no face covering another hole or crossing itself when holes lie side by
// side, nested outlines, holes and islands with the right face count and
// area, an outline keeping its face when a hole cannot be bridged, and
// extrusions closed (every edge shared by two faces, running opposite ways)
// and enclosing area times depth.
#include <algorithm>
#include <cstring>
#include <map>
#include <utility>

#include "2dshapfc.h"
#include "3dgeom.h"
#include "shape_fixture.h"

namespace {

using namespace shapetest;
using ShapeFaces = ShapeTest;

std::vector<int> cornersOf(const face3dDef &f) { return std::vector<int>(f.points, f.points + f.nbPoints); }

// Signed area of a face seen from +z (negative for a face facing -z).
double faceArea(const obj3dDef *o, const face3dDef &f) {
  double sum = 0;
  for (int i = 0; i < f.nbPoints; i++) {
    const vector3d &a = o->points[f.points[i]].local, &b = o->points[f.points[(i + 1) % f.nbPoints]].local;
    sum += (double)a.x * b.y - (double)b.x * a.y;
  }
  return sum / 2;
}

// True when two edges of the face that share no corner cross each other.
bool crossesItself(const obj3dDef *o, const face3dDef &f) {
  auto at = [&](int i) {
    const vector3d &v = o->points[f.points[i % f.nbPoints]].local;
    return point2dDef{v.x, v.y};
  };
  for (int i = 0; i < f.nbPoints; i++)
    for (int j = i + 2; j < f.nbPoints; j++) {
      if (i == 0 && j == f.nbPoints - 1) continue;
      point2dDef a = at(i), b = at(i + 1), c = at(j), d = at(j + 1);
      if (segment2dIntersect(&a, &b, &c, &d)) return true;
    }
  return false;
}

// True when the point lies inside the face seen from +z.
bool covers(const obj3dDef *o, const face3dDef &f, point2dDef p) {
  std::vector<point2dDef> corners;
  for (int i = 0; i < f.nbPoints; i++)
    corners.push_back({o->points[f.points[i]].local.x, o->points[f.points[i]].local.y});
  polygon2dDef polygon = {(int)corners.size(), corners.data()};
  return pointInPolygon2d(&p, &polygon);
}

double facesArea(const obj3dDef *o) {
  double sum = 0;
  for (int i = 0; i < o->nbFaces; i++) sum += faceArea(o, o->faces[i]);
  return sum;
}

// Every edge of a closed, consistently oriented mesh is run once each way.
void expectClosed(const obj3dDef *o) {
  std::map<std::pair<int, int>, int> runs;
  for (int f = 0; f < o->nbFaces; f++)
    for (int i = 0; i < o->faces[f].nbPoints; i++)
      runs[{o->faces[f].points[i], o->faces[f].points[(i + 1) % o->faces[f].nbPoints]}]++;
  for (auto &[edge, count] : runs) {
    EXPECT_EQ(count, 1) << "edge " << edge.first << "-" << edge.second << " run twice the same way";
    auto back = runs.find({edge.second, edge.first});
    EXPECT_TRUE(back != runs.end() && back->second == 1)
        << "edge " << edge.first << "-" << edge.second << " on one face only";
  }
}

// Volume by the divergence theorem: positive when the faces face outwards.
double volume(const obj3dDef *o) {
  double v = 0;
  for (int f = 0; f < o->nbFaces; f++) {
    const face3dDef &face = o->faces[f];
    const vector3d &p0 = o->points[face.points[0]].local;
    for (int i = 1; i + 1 < face.nbPoints; i++) {
      const vector3d &p1 = o->points[face.points[i]].local, &p2 = o->points[face.points[i + 1]].local;
      v += (p0.x * ((double)p1.y * p2.z - (double)p1.z * p2.y) - p0.y * ((double)p1.x * p2.z - (double)p1.z * p2.x) +
            p0.z * ((double)p1.x * p2.y - (double)p1.y * p2.x)) /
           6;
    }
  }
  return v;
}

// Writes -1 over the blocks of the given size freed last: a mesh still
// reading one of them would show it.
void scribbleOverFreed(int bytes) {
  std::vector<void *> blocks;
  for (int i = 0; i < 16; i++) {
    blocks.push_back(gMalloc(bytes));
    memset(blocks.back(), 0xff, (size_t)bytes);
  }
  for (void *b : blocks) gFree(b);
}

TEST_F(ShapeFaces, PolygonsComeOnePerCurveInCurveOrder) {
  shape2dDef *s = shapeOf({square(0, 0, 10), circle(20, 0, 5), straightCurve({{0, 20}, {5, 25}}, 0)});
  polygon2dArrayDef *p = shape2dToPolygons(s, 24);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->nbPolygons, 3);
  EXPECT_EQ(p->polygons[0].nbPoints, 4);
  EXPECT_EQ(p->polygons[1].nbPoints, 96);
  EXPECT_EQ(p->polygons[2].nbPoints, 2);
  EXPECT_EQ(p->polygons[1].points[0].x, 25.0f);
  freePolygon2dArray(p);
  EXPECT_EQ(shape2dToPolygons(nullptr, 24), nullptr);
  shape2dDef *empty = newShape2d();
  EXPECT_EQ(shape2dToPolygons(empty, 24), nullptr);
  EXPECT_EQ(shapeToFacesObj(empty, 24, 0), nullptr);
  EXPECT_EQ(shapeToExtrudeObj(empty, 24, 1), nullptr);
  // a curve of no items gives no point: no face and no side either
  curve2dDef *none = newCurve2d(0);
  none->closed = 1;
  shape2dAdd(empty, none);
  EXPECT_EQ(shapeToExtrudeObj(empty, 24, 1), nullptr);
  // its polygon has no point, whatever the block it lands in held before
  shape2dDef *one = shapeOf({square(0, 0, 10)});
  freePolygon2dArray(shape2dToPolygons(one, 24));
  polygon2dArrayDef *blank = shape2dToPolygons(empty, 24);
  ASSERT_NE(blank, nullptr);
  EXPECT_EQ(blank->polygons[0].nbPoints, 0);
  EXPECT_EQ(blank->polygons[0].points, nullptr);
  freePolygon2dArray(blank);
  freeShape2d(one);
  freeShape2d(empty);
  // a curve of one point gives no face but a side between its two copies
  shape2dDef *dot = shapeOf({straightCurve({{3, 4}}, 0)});
  obj3dDef *side = shapeToExtrudeObj(dot, 24, 1);
  ASSERT_NE(side, nullptr);
  ASSERT_EQ(side->nbPoints, 2);
  EXPECT_EQ(side->nbFaces, 1);
  for (int i = 0; i < 2; i++) {
    EXPECT_EQ(side->points[i].local.x, 3.0f);
    EXPECT_EQ(side->points[i].local.y, 4.0f);
    EXPECT_EQ(side->points[i].local.z, i ? 0.5f : -0.5f);
  }
  freeObj3d(side);
  freeShape2d(dot);
  freeShape2d(s);
}

TEST_F(ShapeFaces, ASquareGivesOneReversedFaceFacingDown) {
  shape2dDef *s = shapeOf({square(0, 0, 10)});
  // the mesh's points start clean in a block that held something else
  scribbleOverFreed(4 * (int)sizeof(point3dDef));
  obj3dDef *o = shapeToFacesObj(s, 24, 0);
  scribbleOverFreed(4 * (int)sizeof(int));  // the face is the mesh's own
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->nbPoints, 4);
  for (int i = 0; i < o->nbPoints; i++) {
    EXPECT_EQ(o->points[i].local.z, 0.0f);
    EXPECT_EQ(o->points[i].weight, 0) << "no subdivision weight";
    EXPECT_EQ(o->points[i].attribute, 0);
  }
  ASSERT_EQ(o->nbFaces, 1);
  EXPECT_EQ(cornersOf(o->faces[0]), (std::vector<int>{3, 2, 1, 0}));
  EXPECT_FLOAT_EQ(o->faces[0].normal.local.z, -1);
  freeObj3d(o);
  freeShape2d(s);
}

TEST_F(ShapeFaces, AHoleIsBridgedToItsOutlineAtTheClosestPair) {
  struct {
    const char *name;
    Points outline;  // counter-clockwise, vertices from 0
    float holeX, holeY, holeSide;
    std::vector<int> loopFace, quad;
    double area;
  } cases[] = {
      // the second bridge beside the closest pair's, on the hole's side
      // before it: (10, 0) to (6, 4)
      {"square", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 4, 4, 2, {3, 2, 1, 7, 6, 5, 4, 0}, {0, 4, 7, 1}, 96},
      // a slot cut in from the right over the hole: the bridge from the
      // slot's corner (6, 5) down to (6.5, 2) would cross the slot's floor,
      // so the second bridge runs on the other side, from (10, 4) to (7.5, 3)
      {"square with a slot over the hole",
       {{0, 0}, {10, 0}, {10, 4}, {6, 4}, {6, 5}, {10, 5}, {10, 10}, {0, 10}},
       6.5f,
       2,
       1,
       {7, 6, 5, 4, 3, 9, 8, 11, 10, 2, 1, 0},
       {2, 10, 9, 3},
       100 - 4 - 1},
      // the same with the slot's inner corner first: the hole goes in after
      // the whole outline
      {"the same listed from the slot's inner corner",
       {{6, 4}, {6, 5}, {10, 5}, {10, 10}, {0, 10}, {0, 0}, {10, 0}, {10, 4}},
       6.5f,
       2,
       1,
       {9, 8, 11, 10, 7, 6, 5, 4, 3, 2, 1, 0},
       {7, 10, 9, 0},
       100 - 4 - 1},
      // an upturned U with a narrow slot beside the hole: every bridge to
      // the right arm's (10.5, 10), the closest outline point of three hole
      // points, crosses the slot; the fourth hole point, (8.5, 11), takes
      // the bridge to its own closest, (10, 12.5) on the left arm
      {"the closest pair blocked by a slot",
       {{0, 0}, {10, 0}, {10, 12.5f}, {10, 25}, {10.5f, 25}, {10.5f, 10}, {10.5f, 0}, {30, 0}, {30, 30}, {0, 30}},
       8.5f,
       10,
       1,
       // the bridge beside it from (10, 12.5) down to the hole's (8.5, 10)
       // would run through the hole, so it runs from (10, 0) to (9.5, 11)
       {9, 8, 7, 6, 5, 4, 3, 2, 11, 10, 13, 12, 1, 0},
       {1, 12, 11, 2},
       900 - 0.5 * 25 - 1},
      // the same with (10, 9) on the left arm, the closest outline point of
      // the hole's (8.5, 10): of the two hole points whose bridges are
      // free, the one nearer its outline point is taken
      {"of two free bridges, the shorter",
       {{0, 0},
        {10, 0},
        {10, 9},
        {10, 12.5f},
        {10, 25},
        {10.5f, 25},
        {10.5f, 10},
        {10.5f, 0},
        {30, 0},
        {30, 30},
        {0, 30}},
       8.5f,
       10,
       1,
       {10, 9, 8, 7, 6, 5, 4, 3, 14, 13, 12, 11, 2, 1, 0},
       {2, 11, 14, 3},
       900 - 0.5 * 25 - 1},
      // from (11, 14) to the hole's (12.5, 13): the second bridge beside it
      // from (4, 13) to (14.5, 13) would run along the hole's lower edge, so
      // the other one runs, from (14, 22) to (12.5, 15)
      {"a second bridge along the hole's edge",
       {{17, 14}, {14, 22}, {11, 14}, {4, 13}, {10, 10}, {15, 0}, {23, 7}},
       12.5f,
       13,
       2,
       {6, 5, 4, 3, 2, 7, 10, 9, 8, 1, 0},
       {1, 8, 7, 2},
       143.5 - 4},
      // from the notch's corner (14, 13) to the hole's (14.5, 8.5): the
      // quadrilateral out to (18, 22) would turn the wrong way, so the
      // second bridge runs on the hole's other side, from (19, 10) to
      // (14.5, 7)
      {"a second bridge on the hole's other side",
       {{14, 13}, {18, 22}, {11, 17}, {1, 17}, {3, 8}, {9, 2}, {17, 2}, {19, 10}},
       13,
       7,
       1.5f,
       {10, 9, 8, 11, 7, 6, 5, 4, 3, 2, 1, 0},
       {7, 11, 10, 0},
       211 - 2.25},
      // bridges from (6, 2) to the hole's (9, 8) and from (18, 4) to
      // (10, 8): the outline's points at the quadrilateral's corners are
      // not taken for points inside it
      {"outline points at the quadrilateral's corners",
       {{19, 22}, {8, 18}, {6, 2}, {18, 4}},
       9,
       8,
       1,
       {3, 7, 6, 5, 4, 2, 1, 0},
       {2, 4, 7, 3},
       191 - 1},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    shape2dDef *s = shapeOf({straightCurve(c.outline), square(c.holeX, c.holeY, c.holeSide)});
    ASSERT_LT(curveArea(s->curves[1]), 0) << "a clockwise hole";
    obj3dDef *o = shapeToFacesObj(s, 24, 0);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->nbPoints, (int)c.outline.size() + 4);
    ASSERT_EQ(o->nbFaces, 2);
    EXPECT_EQ(cornersOf(o->faces[0]), c.loopFace);
    EXPECT_EQ(cornersOf(o->faces[1]), c.quad);
    EXPECT_DOUBLE_EQ(facesArea(o), -c.area);
    for (int f = 0; f < o->nbFaces; f++) {
      EXPECT_LT(faceArea(o, o->faces[f]), 0) << "face " << f << " faces -z";
      EXPECT_FALSE(crossesItself(o, o->faces[f])) << "face " << f;
    }
    freeObj3d(o);
    freeShape2d(s);
  }
}

// A face never covers a hole of its outline: a point inside each hole lies
// in no face, every face faces -z without crossing itself, and the faces
// cover the shape's area. A hole that no bridge pair can join stays filled.
TEST_F(ShapeFaces, NoFaceCoversAHole) {
  struct Square {
    float x, y, side;
  };
  struct {
    const char *name;
    Points outline;
    std::vector<Square> holes;  // in the order added: the last is bridged first
    int faces;
    size_t filled;  // the first holes, that no bridge pair can join, stay filled
  } cases[] = {
      // the closest pair's bridges, (0, 0) to (4, 4) and (10, 0) to (6, 4),
      // both pass by the small hole below the big one
      {"a small hole between the bridges of a big one",
       {{0, 0}, {10, 0}, {10, 10}, {0, 10}},
       {{4.8f, 1, 0.4f}, {4, 4, 2}},
       3,
       0},
      // a small hole on each side of the closest pair's first bridge: the
      // big hole is joined by another pair, (0, 10) to (4, 6) beside (10, 10)
      // to (6, 6)
      {"small holes beside both second bridges",
       {{0, 0}, {10, 0}, {10, 10}, {0, 10}},
       {{4.8f, 1, 0.4f}, {1, 4.8f, 0.4f}, {4, 4, 2}},
       4,
       0},
      // the big hole's closest pair runs to a corner of the small one joined
      // before: the quadrilateral beside it would cross itself
      {"a big hole beside a small one joined before",
       {{0, 0}, {24, 0}, {24, 24}, {0, 24}},
       {{4.5f, 15, 4.5f}, {11, 13, 1}},
       3,
       0},
      // from (17.5, 11) to the corner (24, 24) the second bridge passes by
      // the small hole joined before: the quadrilateral would cover it
      {"a hole joined before inside the quadrilateral",
       {{0, 0}, {24, 0}, {24, 24}, {0, 24}},
       {{12.5f, 6, 5}, {22.5f, 20, 1}},
       3,
       0},
      // from the corner (24, 0) the second bridge would run to the small
      // hole's (13, 11) beside (19, 5): a quadrilateral turning the wrong way
      {"a quadrilateral outside the outline's edge",
       {{0, 0}, {24, 0}, {24, 24}, {0, 24}},
       {{19, 3, 2}, {13, 11, 0.5f}},
       3,
       0},
      // the small hole's bridge from (24, 0) to (18, 3) touches the big
      // hole's corner (20, 2): beside it, the bridge from (24, 24) to (18, 4)
      // would cut off a quadrilateral over the rest of the big hole
      {"a bridge touching another hole's corner",
       {{0, 0}, {24, 0}, {24, 24}, {0, 24}},
       {{20, 2, 3.5f}, {17, 3, 1}},
       3,
       0},
      // the only bridges to the small hole beside a hole joined before
      // would cross each other
      {"a hole whose bridges would cross",
       {{22, 17}, {13, 24}, {6, 16}, {1, 8}, {12, 4}, {16, 9}},
       {{7, 10, 0.5f}, {11, 15, 1}},
       2,
       1},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    shape2dDef *s = newShape2d();
    EXPECT_EQ(shape2dAdd(s, straightCurve(c.outline)), 0);
    for (auto &h : c.holes) EXPECT_EQ(shape2dAdd(s, square(h.x, h.y, h.side)), 0);
    obj3dDef *o = shapeToFacesObj(s, 24, 0);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->nbFaces, c.faces);
    double filled = 0;
    for (size_t h = 0; h < c.filled; h++) filled += c.holes[h].side * c.holes[h].side;
    EXPECT_NEAR(facesArea(o), -shapeArea(s) - filled, 1e-4);
    for (int f = 0; f < o->nbFaces; f++) {
      EXPECT_LT(faceArea(o, o->faces[f]), 0) << "face " << f << " faces -z";
      EXPECT_FALSE(crossesItself(o, o->faces[f])) << "face " << f;
      for (size_t i = c.filled; i < c.holes.size(); i++) {
        const Square &h = c.holes[i];
        point2dDef centre = {h.x + h.side / 2, h.y + h.side / 2};
        EXPECT_FALSE(covers(o, o->faces[f], centre)) << "face " << f << " covers the hole at " << h.x << ", " << h.y;
      }
    }
    freeObj3d(o);
    freeShape2d(s);
  }
}

TEST_F(ShapeFaces, NestedOutlinesHolesAndIslandsGiveTheirFacesAndArea) {
  struct {
    const char *name;
    std::vector<float> sides;  // concentric squares, outermost first
    int faces;
    double area;
    int centreCovers;  // faces over the common centre: 0 when the innermost square is a hole
  } cases[] = {
      {"outline", {40}, 1, 1600, 1},
      {"outline and hole", {40, 30}, 2, 1600 - 900, 0},
      {"hole with an island", {40, 30, 20}, 3, 1600 - 900 + 400, 1},
      // the innermost hole belongs to the island only, not to the outline as
      // well: the island's face leaves it open
      {"island with a hole", {40, 30, 20, 10}, 4, 1600 - 900 + 400 - 100, 0},
      // the island comes first: the hole goes to it as the smaller of the
      // outlines holding it, not to the later, larger one
      {"island added before the outline", {20, 40, 30, 10}, 4, 1600 - 900 + 400 - 100, 0},
  };
  for (auto &c : cases) {
    shape2dDef *s = newShape2d();
    for (float a : c.sides) shape2dAdd(s, square((40 - a) / 2, (40 - a) / 2, a));
    obj3dDef *o = shapeToFacesObj(s, 24, 0);
    ASSERT_NE(o, nullptr) << c.name;
    EXPECT_EQ(o->nbFaces, c.faces) << c.name;
    EXPECT_DOUBLE_EQ(facesArea(o), -c.area) << c.name;
    int centreCovers = 0;
    for (int f = 0; f < o->nbFaces; f++) centreCovers += covers(o, o->faces[f], {20, 20});
    EXPECT_EQ(centreCovers, c.centreCovers) << c.name;
    // with four squares, no face joins the outermost square to the
    // innermost hole: that hole is bridged to the island around it
    int outermost = (int)(std::max_element(c.sides.begin(), c.sides.end()) - c.sides.begin());
    int innermost = c.sides.size() < 4 ? -1 : (int)(std::min_element(c.sides.begin(), c.sides.end()) - c.sides.begin());
    for (int f = 0; f < o->nbFaces; f++) {
      std::vector<int> corners = cornersOf(o->faces[f]);
      bool outer = false, inner = false;
      for (int v : corners) {
        outer = outer || v / 4 == outermost;
        inner = inner || v / 4 == innermost;
      }
      EXPECT_FALSE(outer && inner) << c.name << ": face " << f;
    }
    freeObj3d(o);
    freeShape2d(s);
  }
}

TEST_F(ShapeFaces, HolesAreBridgedLatestFirst) {
  // the hole added last (vertices 8-11) is cut off first: its quadrilateral
  // is the oldest face, listed last
  shape2dDef *s = shapeOf({square(0, 0, 30), square(5, 5, 4), square(20, 20, 4)});
  obj3dDef *o = shapeToFacesObj(s, 24, 0);
  ASSERT_NE(o, nullptr);
  ASSERT_EQ(o->nbFaces, 3);
  for (int f = 1; f < 3; f++) {
    std::vector<int> corners = cornersOf(o->faces[f]);
    int holeCorners = 0;
    for (int v : corners) holeCorners += f == 2 ? v >= 8 : v >= 4 && v < 8;
    EXPECT_EQ(holeCorners, 2) << "face " << f;
  }
  freeObj3d(o);
  freeShape2d(s);
  // a hole drawn before its outline is bridged all the same
  shape2dDef *first = newShape2d();
  EXPECT_EQ(shape2dAppend(first, straightCurve({{5, 5}, {9, 5}, {9, 9}, {5, 9}})), 0);
  EXPECT_EQ(shape2dAdd(first, square(0, 0, 30)), 0);
  ASSERT_LT(curveArea(first->curves[0]), 0);
  obj3dDef *cut = shapeToFacesObj(first, 24, 0);
  ASSERT_NE(cut, nullptr);
  EXPECT_EQ(cut->nbFaces, 2);
  EXPECT_DOUBLE_EQ(facesArea(cut), -(900.0 - 16));
  freeObj3d(cut);
  freeShape2d(first);
}

// Loops of fewer than three points make no face; a loop of no area counts
// as an outline (its area is not negative).
TEST_F(ShapeFaces, TrianglesMakeFacesAndLinesDoNot) {
  struct {
    Points points;
    int faces;
  } cases[] = {
      {{{0, 0}, {10, 0}, {0, 10}}, 1},
      {{{0, 0}, {10, 0}}, 0},
      {{{0, 0}, {10, 0}, {20, 0}}, 1},
  };
  for (auto &c : cases) {
    shape2dDef *s = shapeOf({straightCurve(c.points)});
    obj3dDef *o = shapeToFacesObj(s, 24, 0);
    EXPECT_EQ(o ? o->nbFaces : 0, c.faces) << c.points.size() << " points";
    if (o) {
      EXPECT_EQ(o->faces[0].nbPoints, (int)c.points.size());
    }
    freeObj3d(o);
    freeShape2d(s);
  }
}

TEST_F(ShapeFaces, BezierOutlinesWithSeveralHolesCoverTheirArea) {
  shape2dDef *s = shapeOf({circle(0, 0, 20), circle(-8, 0, 4), circle(8, 0, 4), square(-2, 8, 4)});
  obj3dDef *o = shapeToFacesObj(s, 12, 0);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->nbFaces, 1 + 3);
  EXPECT_NEAR(facesArea(o), -shapeArea(s, 12), 1e-3);
  freeObj3d(o);
  freeShape2d(s);
}

TEST_F(ShapeFaces, AnOutlineKeepsItsFaceWhenAHoleCannotBeBridged) {
  struct {
    const char *name;
    Points outline;
    float holeX, holeY;  // a hole of side 1
    double area;         // the outline's
  } cases[] = {
      // the hole in the U's left arm lies closest to a point of the right
      // arm, across the slot, from every one of its points
      {"a U with a narrow slot",
       {{0, 0}, {30, 0}, {30, 30}, {10.5f, 30}, {10.5f, 20}, {10.5f, 5}, {10, 5}, {10, 30}, {0, 30}},
       8.5f,
       19,
       900.0 - 0.5 * 25},
      // a slot cut in from the right just over the hole, and a notch cut
      // up from the floor between: from the slot's inner corner every
      // bridge beside the first crosses the slot's floor on one side and
      // the notch on the other
      {"a slot over the hole and a notch beside it",
       {{0, 0}, {11.8f, 0}, {12, 3.8f}, {12.2f, 0}, {20, 0}, {20, 4}, {6, 4}, {6, 5}, {20, 5}, {20, 20}, {0, 20}},
       6.5f,
       2,
       400.0 - 14 - 0.4 * 3.8 / 2},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    // a square drawn after them, beside the outline, is not offered the hole
    shape2dDef *s = shapeOf({straightCurve(c.outline), square(c.holeX, c.holeY, 1), square(40, 0, 10)});
    ASSERT_LT(curveArea(s->curves[1]), 0);
    obj3dDef *o = shapeToFacesObj(s, 24, 0);
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(o->nbFaces, 2) << "the outline's face, its hole left uncut, and the square's";
    EXPECT_EQ(o->faces[0].nbPoints, 4);
    EXPECT_EQ(o->faces[1].nbPoints, (int)c.outline.size());
    EXPECT_NEAR(facesArea(o), -c.area - 100, 1e-4);
    freeObj3d(o);
    freeShape2d(s);
  }
}

TEST_F(ShapeFaces, ExtrusionsAreClosedAndEncloseAreaTimesDepth) {
  struct {
    const char *name;
    shape2dDef *(*make)();
    float depth;
    int points, faces;
  } cases[] = {
      {"square with a hole",
       [] {
         return shapeOf({square(0, 0, 10), square(4, 4, 2)});
       },
       -2, 16, 2 * 2 + 8},
      {"circle with a hole and an island",
       [] {
         return shapeOf({circle(0, 0, 20), circle(0, 0, 10), square(-3, -3, 6)});
       },
       5, 2 * (96 + 96 + 4), 2 * (1 + 1 + 1) + 96 + 96 + 4},
  };
  for (auto &c : cases) {
    shape2dDef *s = c.make();
    obj3dDef *o = shapeToExtrudeObj(s, 24, c.depth);
    for (int size : {4, 8}) scribbleOverFreed(size * (int)sizeof(int));  // the caps are the mesh's own
    ASSERT_NE(o, nullptr) << c.name;
    EXPECT_EQ(o->nbPoints, c.points) << c.name;
    EXPECT_EQ(o->nbFaces, c.faces) << c.name;
    float h = std::fabs(c.depth) / 2;
    for (int i = 0; i < o->nbPoints; i++) EXPECT_EQ(std::fabs(o->points[i].local.z), h) << c.name;
    expectClosed(o);
    EXPECT_NEAR(volume(o), shapeArea(s) * std::fabs(c.depth), 1e-3 * shapeArea(s)) << c.name;
    EXPECT_FLOAT_EQ(o->faces[0].normal.local.z, -1) << c.name << ": the front cap's normal is set";
    freeObj3d(o);
    freeShape2d(s);
  }
}

TEST_F(ShapeFaces, AClockwiseOpenCurveGivesNoFaceButSides) {
  shape2dDef *s = shapeOf({straightCurve({{0, 0}, {0, 10}, {10, 10}, {10, 0}}, 0)});
  EXPECT_EQ(shapeToFacesObj(s, 24, 0), nullptr);
  obj3dDef *o = shapeToExtrudeObj(s, 24, 1);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->nbFaces, 4);
  freeObj3d(o);
  freeShape2d(s);
}

}  // namespace
