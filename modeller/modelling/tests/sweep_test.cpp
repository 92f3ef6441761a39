// Sweeps: lathes about an axis of the profile's plane, closed lathes about
// z, skins and extrusions along paths. Solids come out closed, facing
// outward and of the volume their tessellation encloses (admesh and our
// mass properties as judges) whichever way their profile or path runs;
// step counts are clamped and inputs that give nothing return none.
#include <math.h>
#include <string.h>

#include "2dshapfc.h"
#include "3dcurve.h"
#include "3dpoly.h"
#include "3dsweep.h"
#include "meshface.h"
#include "meshwork.h"
#include "solidjudge.h"

namespace {

using Sweeps = ModellingTest;

// The volume a profile closed along the rotation axis encloses when
// turned in steps: the profile's first moment about the axis (its x, the
// axis being x = 0) times the sum of the step sines.
double latheVolume(const curve2dDef *profile, int subdivision, int steps) {
  polygon2dDef *flat = curve2dToPolygon2d(profile, subdivision);
  PolygonMoments m = momentsOf(flat);
  freePolygon2d(flat);
  return fabs(turnSines(steps) * m.area * m.meanX);
}

// The profile (0, 0), (1, 0), (1, 2), (0, 2): a cylinder of radius 1 and
// height 2 when turned about its end points' line.
shape2dDef *cupProfile() { return profileShape({{0, 0}, {1, 0}, {1, 2}, {0, 2}}); }

// The open right half circle of radius 10 from (0, -10) to (0, 10), as the
// lathe tool starts its drawing.
shape2dDef *halfCircleProfile() {
  shape2dDef *shape = newShape2d();
  shape2dAppend(shape, newCurve2dHalfCircle(10));
  return shape;
}

curve3dDef *pathThrough(const std::vector<vector3d> &points) {
  polygon3dDef *polygon = newPolygon3d((int)points.size());
  memset(polygon->points, 0, sizeof(point3dDef) * points.size());
  for (size_t i = 0; i < points.size(); i++) polygon->points[i].local = points[i];
  curve3dDef *curve = curve3dFromPolygon3d(polygon, 0, 0);
  freePolygon3d(polygon);
  return curve;
}

const point2dDef axisY = {0, 1}, axisX = {1, 0};

TEST_F(Sweeps, ALatheAboutItsEndPointsCollapsesBothEndsAndMergesItsFlatFans) {
  REQUIRE_TOOL("admesh", "admesh");
  shape2dDef *profile = cupProfile();
  const point2dDef firstMinusLast = {0, -2};
  obj3dDef *o = build3dRotate(profile, 8, &firstMinusLast, 1);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->nbPoints, 8 * 2 + 2);
  EXPECT_EQ(o->nbFaces, 8 + 2) << "each fan of 8 triangles became one octagon";
  for (int f = 0; f < o->nbFaces; f++)
    EXPECT_TRUE(is3dFaceConvex(o->faces[f].nbPoints, o->faces[f].points, o->points)) << f;
  EXPECT_EQ(o->points[0].local.x, 0);  // the pivot is the origin
  EXPECT_EQ(o->points[0].local.y, 0);
  EXPECT_GT(o->nbNormals, 0);
  expectSolid(o, 2, turnSines(8) / 2 * 2, 1e-4);
  freeObj3d(o);
  freeShape2d(profile);
  // the line of the end points need not pass through the origin
  shape2dDef *aside = profileShape({{1, 0}, {2, 0}, {2, 2}, {1, 2}});
  o = build3dRotate(aside, 8, &firstMinusLast, 1);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->nbPoints, 8 * 2 + 2);
  expectSolid(o, 2, turnSines(8) / 2 * 2, 1e-4);
  freeObj3d(o);
  freeShape2d(aside);
}

TEST_F(Sweeps, ALatheIsSmoothedAcrossBendsWithinItsStepRoundedToAWholeDegree) {
  // A profile up the y axis's cylinder of radius 1 that bends at (1, 1) so
  // that the faces of its two bands meet at a given angle, then turns a
  // right angle. Turns are whole degrees, so neighbouring faces of a ring
  // differ by 51 or 51.5 degrees in 7 steps (crease 51) and by 22.5 in 16
  // (crease 23). Judged on the cylinder's face facing -x, whose ring
  // neighbours differ by 51.5 or 22.5 degrees, and whose step (51 or 22
  // degrees) the bent band's face above it spans too.
  const struct {
    int steps, backStep;
    double meet;
    bool smoothed;
  } cases[] = {{7, 51, 50.5, true}, {7, 51, 51.5, false}, {16, 22, 60, true}};
  for (const auto &c : cases) {
    // a face spans the chord of its step: the profile's run outward shrinks
    // by the cosine of half the step in it
    const double rad = M_PI / 180, bend = atan(tan(c.meet * rad) / cos(c.backStep * rad / 2));
    const float s = (float)sin(bend), k = (float)cos(bend);
    shape2dDef *profile = profileShape({{0, 0}, {1, 0}, {1, 1}, {1 + s, 1 + k}, {1 + s - k, 1 + k + s}});
    obj3dDef *o = build3dRotate(profile, c.steps, &axisY, 1);
    ASSERT_NE(o, nullptr);
    const face3dDef *back = nullptr;
    for (int f = 0; f < o->nbFaces; f++) {
      const face3dDef &face = o->faces[f];
      float y = 0;
      for (int i = 0; i < face.nbPoints; i++) y += o->points[face.points[i]].local.y / (float)face.nbPoints;
      if (y > 0 && y < 1 && (!back || face.normal.local.x < back->normal.local.x)) back = &face;
    }
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->normals != nullptr, c.smoothed) << c.steps << " steps, faces meeting at " << c.meet;
    freeObj3d(o);
    freeShape2d(profile);
  }
}

TEST_F(Sweeps, ALatheWithOneEndOffTheAxisGivesThatEndARing) {
  // the end on the axis is the pivot, at the origin, whichever end it is;
  // the other end's ring lies 2 from the axis
  const struct {
    const char *name;
    std::vector<point2dDef> points;
    int pivot, ring;  // vertex indexes
  } cases[] = {
      {"first end on the axis", {{0, 0}, {1, 0}, {1, 2}, {0, 2}}, 0, 8 * 3},
      {"last end on the axis", {{0, 2}, {1, 2}, {1, 0}, {0, 0}}, 8 * 3, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    shape2dDef *profile = profileShape(c.points);
    obj3dDef *o = build3dRotate(profile, 8, &axisX, 1);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->nbPoints, 8 * 3 + 1);
    EXPECT_EQ(edgeProblems(o), "");
    const vector3d &pivot = o->points[c.pivot].local, &ring = o->points[c.ring].local;
    EXPECT_EQ(pivot.x, 0.0f);
    EXPECT_EQ(pivot.y, 0.0f);
    EXPECT_EQ(pivot.z, 0.0f);
    EXPECT_EQ(ring.x, 0.0f);
    EXPECT_NEAR(std::hypot(ring.y, ring.z), 2, 1e-5);
    freeObj3d(o);
    freeShape2d(profile);
  }
}

TEST_F(Sweeps, AHalfCircleTurnedAboutEitherAxisChoiceIsAnOutwardBall) {
  REQUIRE_TOOL("admesh", "admesh");
  shape2dDef *profile = halfCircleProfile();
  double volume = latheVolume(profile->curves[0], 4, 12);
  EXPECT_NEAR(volume, 4 * M_PI * 1000 / 3, 0.1 * volume) << "a coarse ball";
  const point2dDef firstMinusLast = {0, -20};
  for (const point2dDef *axis : {&axisY, &firstMinusLast}) {
    SCOPED_TRACE(axis->y);
    obj3dDef *o = build3dRotate(profile, 12, axis, 4);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->nbPoints, 12 * 7 + 2);
    EXPECT_EQ(o->nbFaces, 12 * 8);
    expectSolid(o, 2, volume, 1e-4);
    freeObj3d(o);
  }
  freeShape2d(profile);
}

TEST_F(Sweeps, EndsOnOppositeSidesOfTheAxisDoNotBothCollapse) {
  // about x, (0, -10) and (0, 10) are equally far from the axis line, but
  // only the pivot lies on the axis through it
  shape2dDef *profile = halfCircleProfile();
  obj3dDef *o = build3dRotate(profile, 12, &axisX, 4);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->nbPoints, 12 * 8 + 1);
  EXPECT_EQ(o->points[0].local.y, 0.0f) << "the first end, at (0, -10), is the pivot";
  EXPECT_EQ(o->nbFaces, 12 * 8);
  EXPECT_FALSE(topologyOf(o).closed) << "the far end is an open rim";
  EXPECT_EQ(edgeProblems(o), "");
  freeObj3d(o);
  freeShape2d(profile);
}

TEST_F(Sweeps, LatheStepsAreClampedAndEmptyInputsGiveNothing) {
  shape2dDef *profile = cupProfile();
  const point2dDef down = {0, -1}, zero = {0, 0};
  const struct { int steps, vertices; } clamps[] = {{0, 3 * 2 + 2}, {-5, 3 * 2 + 2}, {1000, 360 * 2 + 2}};
  for (const auto &c : clamps) {
    obj3dDef *o = build3dRotate(profile, c.steps, &down, 1);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->nbPoints, c.vertices) << c.steps;
    freeObj3d(o);
  }
  // the fewest profile points, and the coarsest subdivision of a curved one
  shape2dDef *triangle = profileShape({{0, 0}, {1, 1}, {0, 2}});
  obj3dDef *o = build3dRotate(triangle, 8, &down, 1);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->nbPoints, 8 + 2);
  freeObj3d(o);
  freeShape2d(triangle);
  shape2dDef *half = halfCircleProfile();
  for (int subdivision : {0, 1}) {
    o = build3dRotate(half, 12, &axisY, subdivision);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->nbPoints, 12 + 2) << "subdivision " << subdivision;
    freeObj3d(o);
  }
  freeShape2d(half);
  shape2dDef *noItems = newShape2d();  // a first curve with nothing to flatten
  shape2dAppend(noItems, newCurve2d(0));
  EXPECT_EQ(build3dRotate(noItems, 8, &down, 1), nullptr);
  EXPECT_EQ(build3dClosedRotate(noItems, 8, 1), nullptr);
  freeShape2d(noItems);
  EXPECT_EQ(build3dRotate(profile, 8, &zero, 1), nullptr);
  EXPECT_EQ(build3dRotate(profile, 8, nullptr, 1), nullptr);
  shape2dDef *twoPoints = profileShape({{1, 0}, {1, 2}});
  shape2dDef *empty = newShape2d();
  EXPECT_EQ(build3dRotate(twoPoints, 8, &down, 1), nullptr);
  EXPECT_EQ(build3dRotate(empty, 8, &down, 1), nullptr);
  EXPECT_EQ(build3dClosedRotate(twoPoints, 8, 1), nullptr);
  EXPECT_EQ(build3dClosedRotate(empty, 8, 1), nullptr);
  EXPECT_EQ(build3dClosedRotate(nullptr, 8, 1), nullptr);
  freeShape2d(twoPoints);
  freeShape2d(empty);
  freeShape2d(profile);
}

TEST_F(Sweeps, AClosedLatheMirrorsAProfileOfPositiveMeanOnly) {
  const struct {
    const char *name;
    std::vector<point2dDef> profile;
    vector3d first, atQuarterTurn;  // vertices 0 and 4 (step 1 of 4)
  } cases[] = {
      {"positive mean x", {{2, 0}, {4, 0}, {4, 1}, {2, 1}}, {4, 0, -0.5f}, {0, 4, -0.5f}},
      {"negative mean x", {{-4, 0}, {-2, 0}, {-2, 1}, {-4, 1}}, {-4, 0, -0.5f}, {0, -4, -0.5f}},
      {"mean x of 1", {{0, 0}, {2, 0}, {2, 1}, {0, 1}}, {2, 0, -0.5f}, {0, 2, -0.5f}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    shape2dDef *shape = polygonShape(c.profile);
    obj3dDef *o = build3dClosedRotate(shape, 4, 1);
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(o->nbPoints, 16);
    for (int i : {0, 4}) {
      const vector3d &expected = i == 0 ? c.first : c.atQuarterTurn, &p = o->points[i].local;
      EXPECT_NEAR(p.x, expected.x, 1e-5) << i;
      EXPECT_NEAR(p.y, expected.y, 1e-5) << i;
      EXPECT_NEAR(p.z, expected.z, 1e-5) << i;
    }
    freeObj3d(o);
    freeShape2d(shape);
  }
}

TEST_F(Sweeps, AClosedLatheIsAClosedOutwardRingWhicheverWayItsProfileRuns) {
  REQUIRE_TOOL("admesh", "admesh");
  // a 2 x 1 rectangle centred 3 from the axis: area 2, turned in 12 steps
  const double volume = turnSines(12) * 2 * 3;
  const struct {
    const char *name;
    shape2dDef *shape;
  } cases[] = {
      {"counter-clockwise", polygonShape({{2, 0}, {4, 0}, {4, 1}, {2, 1}})},
      {"clockwise open profile", profileShape({{2, 1}, {4, 1}, {4, 0}, {2, 0}})},
      {"left of the axis", polygonShape({{-4, 0}, {-2, 0}, {-2, 1}, {-4, 1}})},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    obj3dDef *o = build3dClosedRotate(c.shape, 12, 1);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->nbPoints, 48);
    EXPECT_EQ(o->nbFaces, 48);
    expectSolid(o, 0, volume, 1e-4);
    freeObj3d(o);
    freeShape2d(c.shape);
  }
}

TEST_F(Sweeps, AClosedLatheClampsItsStepsAndRefusesAProfileCentredOnTheAxis) {
  shape2dDef *ring = polygonShape({{2, 0}, {4, 0}, {4, 1}, {2, 1}});
  obj3dDef *o = build3dClosedRotate(ring, 2, 1);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->nbPoints, 3 * 4);
  freeObj3d(o);
  o = build3dClosedRotate(ring, 500, 1);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->nbPoints, 360 * 4);
  freeObj3d(o);
  // steps at whole degrees: of 7, the third at 102 degrees, not 102.86
  o = build3dClosedRotate(ring, 7, 1);
  ASSERT_NE(o, nullptr);
  const vector3d &third = o->points[2 * 4].local;
  EXPECT_NEAR(atan2(third.y, third.x) * 180 / M_PI, 102, 0.05);
  // its first point (2, 0) mirrored about the mean x 3, at the mean y 0.5 below
  EXPECT_NEAR(std::hypot(third.x, third.y), 4, 1e-5);
  EXPECT_EQ(third.z, -0.5f);
  freeObj3d(o);
  shape2dDef *centred = polygonShape({{-1, 0}, {1, 0}, {1, 1}, {-1, 1}});
  EXPECT_EQ(build3dClosedRotate(centred, 12, 1), nullptr);
  freeShape2d(centred);
  freeShape2d(ring);
}

shape2dDef *square() { return polygonShape({{1, 1}, {-1, 1}, {-1, -1}, {1, -1}}); }

// 2 x 2 with the top right 1 x 1 cut away: area 3.
shape2dDef *lShape() { return polygonShape({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}); }

TEST_F(Sweeps, ASkinOfASquareUpOrDownAVerticalPathIsAnOutwardBox) {
  REQUIRE_TOOL("admesh", "admesh");
  shape2dDef *shape = square();
  for (float direction : {1.0f, -1.0f}) {
    SCOPED_TRACE(direction);
    curve3dDef *path = pathThrough({{0, 0, 0}, {0, 0, 3 * direction}});
    obj3dDef *o = build3dSkin(shape, path, 1, 1, 1, 1);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->nbPoints, 8);
    EXPECT_EQ(o->nbFaces, 4 + 2);
    expectSolid(o, 2, 12, 1e-5);
    freeObj3d(o);
    freeCurve3d(path);
  }
  freeShape2d(shape);
}

TEST_F(Sweeps, EachOutlinePointFollowsThePathTurnedByItsOwnAngle) {
  shape2dDef *shape = square();
  curve3dDef *path = pathThrough({{0, 0, 0}, {1, 0, 2}});
  obj3dDef *o = build3dSkin(shape, path, 1, 1, 0, 0);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->nbFaces, 4);
  // at (1, 1) the outline comes back along (1, -1) / sqrt 2: a turn of 315
  // degrees; at (-1, 1) along (1, 1) / sqrt 2: 45 degrees; at (-1, -1)
  // along (-1, 1) / sqrt 2: 135; at (1, -1) along (-1, -1) / sqrt 2: 225
  const float r = (float)M_SQRT1_2;
  const vector3d expected[4] = {{1 + r, 1 - r, 2}, {-1 + r, 1 + r, 2}, {-1 - r, -1 + r, 2}, {1 - r, -1 - r, 2}};
  for (int j = 0; j < 4; j++) {
    EXPECT_NEAR(o->points[4 + j].local.x, expected[j].x, 1e-5) << j;
    EXPECT_NEAR(o->points[4 + j].local.y, expected[j].y, 1e-5) << j;
    EXPECT_EQ(o->points[4 + j].local.z, 2) << j;
  }
  freeObj3d(o);
  // at (0, 0) the outline comes back along 1 degree below +x: a turn of 359
  const float c = (float)cos(M_PI / 180), sn = (float)sin(M_PI / 180);
  shape2dDef *wedge = polygonShape({{0, 0}, {-c, sn}, {0, -5}, {c, -sn}});
  o = build3dSkin(wedge, path, 1, 1, 0, 0);
  ASSERT_NE(o, nullptr);
  const vector3d *moved = nullptr;
  for (int j = 0; j < o->nbPoints / 2; j++)
    if (o->points[j].local.x == 0 && o->points[j].local.y == 0) moved = &o->points[o->nbPoints / 2 + j].local;
  ASSERT_NE(moved, nullptr);
  EXPECT_NEAR(moved->x, c, 1e-5);
  EXPECT_NEAR(moved->y, -sn, 1e-5);
  freeObj3d(o);
  freeShape2d(wedge);
  freeCurve3d(path);
  freeShape2d(shape);
}

TEST_F(Sweeps, TheBarePolygonSkinKeepsEveryPointAtThePathsHeight) {
  curve2dDef *circle = newCurve2dCircle(1);
  polygon2dDef *ring = curve2dToPolygon2d(circle, 4);
  polygon3dDef *path = newPolygon3d(2);
  memset(path->points, 0, 2 * sizeof(point3dDef));
  path->points[1].local = {0, 0, 2};
  const polygon2dDef *polygons[1] = {ring};
  obj3dDef *o = build3dSkin2(1, polygons, path);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->nbPoints, 32);
  EXPECT_EQ(o->nbFaces, 16);
  // the point (0, -1) comes back along -x: its path is turned a half turn
  // about the vertical, never turned upside down
  for (int j = 0; j < 16; j++) EXPECT_EQ(o->points[16 + j].local.z, 2) << j;
  for (int f = 0; f < o->nbFaces; f++) {
    vector3d centre;
    faceCentre(o, &o->faces[f], &centre);
    centre.z = 0;
    EXPECT_GT(vectorDot(&o->faces[f].normal.local, &centre), 0) << "face " << f << " faces outward";
  }
  freeObj3d(o);
  // a single point follows the path and makes no face; no point makes nothing
  point2dDef origin = {0, 0};
  polygon2dDef single = {1, &origin}, none = {0, nullptr};
  const polygon2dDef *lone[1] = {&single}, *empty[1] = {&none};
  o = build3dSkin2(1, lone, path);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->nbPoints, 2);
  EXPECT_EQ(o->nbFaces, 0);
  freeObj3d(o);
  EXPECT_EQ(build3dSkin2(1, empty, path), nullptr);
  const polygon2dDef *missing[2] = {ring, nullptr};
  EXPECT_EQ(build3dSkin2(2, missing, path), nullptr);
  EXPECT_EQ(build3dSkin2(0, polygons, path), nullptr);
  freePolygon3d(path);
  freePolygon2d(ring);
  freeCurve2d(circle);
}

TEST_F(Sweeps, AnExtrusionAlongZKeepsItsSectionsAndAlongMinusZTurnsThemAboutY) {
  REQUIRE_TOOL("admesh", "admesh");
  shape2dDef *shape = lShape();
  polygon2dArrayDef *outline = shape2dToPolygons(shape, 1);
  const polygon2dDef &l = outline->polygons[0];
  for (float direction : {1.0f, -1.0f}) {
    SCOPED_TRACE(direction);
    curve3dDef *path = pathThrough({{0, 0, 0}, {0, 0, 2 * direction}});
    obj3dDef *o = build3dExtrude(shape, path, 1, 1, 1);
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(o->nbPoints, 12);
    for (int j = 0; j < 6; j++) {
      EXPECT_NEAR(o->points[j].local.x, direction * l.points[j].x, 1e-6) << j;
      EXPECT_NEAR(o->points[j].local.y, l.points[j].y, 1e-6) << j;
      EXPECT_NEAR(o->points[6 + j].local.z, 2 * direction, 1e-6) << j;
    }
    expectSolid(o, 2, 6, 1e-5);
    freeObj3d(o);
    freeCurve3d(path);
  }
  freePolygon2dArray(outline);
  freeShape2d(shape);
}

TEST_F(Sweeps, TheConvexFlagSplitsTheCapsIntoConvexPieces) {
  // one L, and two: the pieces of the first cap face take its place, and
  // the next face is found after them
  shape2dDef *twoLs = lShape();
  const point2dDef second[] = {{3, 0}, {5, 0}, {5, 1}, {4, 1}, {4, 2}, {3, 2}};
  polygon2dDef outline = {6, const_cast<point2dDef *>(second)};
  shape2dAdd(twoLs, curve2dFromPolygon2d(&outline, 1, 0));
  const struct {
    shape2dDef *shape;
    int faces, euler;
    double volume;
  } cases[] = {{lShape(), 6 + 2, 2, 6}, {twoLs, 2 * (6 + 2), 4, 12}};
  curve3dDef *path = pathThrough({{0, 0, 0}, {0, 0, 2}});
  for (const auto &c : cases) {
    obj3dDef *whole = build3dExtrude(c.shape, path, 0, 1, 1);
    obj3dDef *split = build3dExtrude(c.shape, path, 1, 1, 1);
    ASSERT_TRUE(whole && split);
    EXPECT_EQ(whole->nbFaces, c.faces);
    EXPECT_FALSE(is3dFaceConvex(whole->faces[0].nbPoints, whole->faces[0].points, whole->points));
    EXPECT_GT(split->nbFaces, whole->nbFaces);
    for (int f = 0; f < split->nbFaces; f++)
      EXPECT_TRUE(is3dFaceConvex(split->faces[f].nbPoints, split->faces[f].points, split->points)) << f;
    for (obj3dDef *o : {whole, split}) {
      Topology t = topologyOf(o);
      EXPECT_TRUE(t.closed && t.oriented);
      EXPECT_EQ(t.euler(), c.euler);
      EXPECT_EQ(edgeProblems(o), "");
      EXPECT_NEAR(massOf(o), c.volume, 1e-5);
      freeObj3d(o);
    }
    freeShape2d(c.shape);
  }
  freeCurve3d(path);
}

TEST_F(Sweeps, AnExtrusionAlongABentPathIsClosedAndOutward) {
  REQUIRE_TOOL("admesh", "admesh");
  shape2dDef *shape = square();
  curve3dDef *path = pathThrough({{0, 0, 0}, {0, 0, 4}, {4, 0, 8}});
  obj3dDef *o = build3dExtrude(shape, path, 0, 1, 1);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->nbPoints, 12);
  EXPECT_EQ(o->nbFaces, 2 * 4 + 2);
  Topology t = topologyOf(o);
  EXPECT_TRUE(t.closed && t.oriented);
  EXPECT_EQ(t.euler(), 2);
  AdmeshReport report = admeshReport(o);
  EXPECT_ADMESH_CLOSED_OUTWARDS(report);
  EXPECT_GT(report.volume, 0);
  freeObj3d(o);
  freeCurve3d(path);
  freeShape2d(shape);
}

// Each section stands across the path's direction there: from the first
// point to the second at the start, between its neighbours in the middle,
// from the second-last to the last at the end (to the nearest degree).
TEST_F(Sweeps, EachSectionStandsAcrossThePathBetweenItsNeighbours) {
  shape2dDef *shape = square();
  const std::vector<vector3d> Q = {{0, 0, 0}, {0, 0, 4}, {4, 0, 8}, {8, 0, 8}, {8, 4, 12}};
  curve3dDef *path = pathThrough(Q);
  obj3dDef *o = build3dExtrude(shape, path, 0, 1, 1);
  ASSERT_NE(o, nullptr);
  const int N = (int)Q.size();
  ASSERT_EQ(o->nbPoints, 4 * N);
  for (int p = 0; p < N; p++) {
    const vector3d &from = Q[p > 0 ? p - 1 : 0], &to = Q[p < N - 1 ? p + 1 : N - 1];
    vector3d d = {to.x - from.x, to.y - from.y, to.z - from.z};
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    for (int j = 0; j < 4; j++) {
      const vector3d &v = o->points[p * 4 + j].local;
      const float along = ((v.x - Q[p].x) * d.x + (v.y - Q[p].y) * d.y + (v.z - Q[p].z) * d.z) / length;
      EXPECT_NEAR(along, 0, 0.03) << "section " << p << ", corner " << j;
    }
  }
  freeObj3d(o);
  freeCurve3d(path);
  freeShape2d(shape);
}

TEST_F(Sweeps, RepeatedPathPointsKeepTheSectionsDirection) {
  shape2dDef *shape = square();
  curve3dDef *path = pathThrough({{0, 0, 0}, {0, 0, 0}, {0, 0, 2}});
  obj3dDef *o = build3dExtrude(shape, path, 0, 1, 1);
  ASSERT_NE(o, nullptr);
  for (int v = 0; v < 12; v++) EXPECT_NEAR(o->points[v].local.z, v < 8 ? 0 : 2, 1e-6) << v;
  freeObj3d(o);
  freeCurve3d(path);
  // a path turning straight back: the section at the turn, where the
  // neighbours coincide, keeps the direction before it and stands across x
  path = pathThrough({{0, 0, 0}, {2, 0, 0}, {0, 0, 0}});
  o = build3dExtrude(shape, path, 0, 1, 1);
  ASSERT_NE(o, nullptr);
  for (int v = 4; v < 8; v++) EXPECT_NEAR(o->points[v].local.x, 2, 1e-5) << v;
  EXPECT_NEAR(o->points[4].local.z, -1, 1e-5) << "turned onto +x, not -x: (1, 1) goes to z = -1";
  freeObj3d(o);
  freeCurve3d(path);
  // a bent path whose last point is repeated: the last section repeats the
  // one before it, not the one two before
  path = pathThrough({{0, 0, 0}, {0, 0, 1}, {1, 0, 2}, {1, 0, 2}});
  o = build3dExtrude(shape, path, 0, 1, 1);
  ASSERT_NE(o, nullptr);
  for (int j = 0; j < 4; j++) {
    EXPECT_NEAR(o->points[12 + j].local.x, o->points[8 + j].local.x, 1e-6) << j;
    EXPECT_NEAR(o->points[12 + j].local.z, o->points[8 + j].local.z, 1e-6) << j;
  }
  freeObj3d(o);
  freeCurve3d(path);
  freeShape2d(shape);
}

TEST_F(Sweeps, PathsOfOnePointAndShapesWithoutFacesGiveNothing) {
  shape2dDef *shape = square(), *empty = newShape2d(), *line = profileShape({{0, 0}, {1, 0}});
  curve3dDef *point = pathThrough({{0, 0, 0}}), *path = pathThrough({{0, 0, 0}, {0, 0, 1}});
  curve3dDef *still = pathThrough({{1, 1, 1}, {1, 1, 1}});
  EXPECT_EQ(build3dExtrude(shape, point, 0, 1, 1), nullptr);
  EXPECT_EQ(build3dExtrude(shape, still, 0, 1, 1), nullptr);
  EXPECT_EQ(build3dExtrude(shape, nullptr, 0, 1, 1), nullptr);
  EXPECT_EQ(build3dExtrude(empty, path, 0, 1, 1), nullptr);
  EXPECT_EQ(build3dExtrude(line, path, 0, 1, 1), nullptr);
  EXPECT_EQ(build3dSkin(shape, point, 1, 1, 1, 1), nullptr);
  EXPECT_EQ(build3dSkin(empty, path, 1, 1, 0, 0), nullptr);
  EXPECT_EQ(build3dSkin(line, path, 1, 1, 1, 0), nullptr) << "a cap of no face";
  obj3dDef *ribbon = build3dSkin(line, path, 1, 1, 0, 0);
  ASSERT_NE(ribbon, nullptr) << "without caps an open line makes a two-sided ribbon";
  EXPECT_EQ(ribbon->nbFaces, 2);
  freeObj3d(ribbon);
  freeCurve3d(point);
  freeCurve3d(path);
  freeCurve3d(still);
  freeShape2d(shape);
  freeShape2d(empty);
  freeShape2d(line);
}

}  // namespace
