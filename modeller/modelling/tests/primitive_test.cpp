// Primitive solids: every solid closed, oriented outward and of the volume
// its tessellation encloses (admesh and our mass properties as judges),
// with its vertex and face counts and numbering; the flat primitives and
// the height field of a raster; clamping of counts, mirrored parameters
// and inputs that give nothing to build.
#include <math.h>

#include <algorithm>
#include <functional>

#include "2dshapfc.h"
#include "3dface.h"
#include "3dprim.h"
#include "meshwork.h"
#include "midmap.h"
#include "raster.h"
#include "solidjudge.h"

namespace {

using Primitives = ModellingTest;

vector3d v3(float x, float y, float z) { return {x, y, z}; }

// Copies the three sizes into a local vector because build3dCube takes a pointer. The result is
// whatever the builder returns, including null for counts it refuses, and the caller frees it.
obj3dDef *cube(float x, float y, float z, int nx, int ny, int nz) {
  vector3d size = v3(x, y, z);
  return build3dCube(&size, nx, ny, nz);
}

// The UV sphere is a stack of frustums of similar polygons about the z axis.
double sphereVolume(float radius, int meridians, int parallels) {
  // Area of the meridian polygon at radius 1. Multiplying it by a squared ring radius gives the
  // cross-section at any height.
  double base = turnSines(meridians) / 2, volume = 0;
  for (int j = 0; j < parallels; j++) {
    // The integer division puts the rings at whole degrees: 5 parallels give steps of 36, while 7
    // would give 0, 25, 51 and so on. The multiplication has to come before the division, since j
    // / parallels alone would be 0 for every band.
    double a = (j * 180 / parallels) * M_PI / 180, b = ((j + 1) * 180 / parallels) * M_PI / 180;
    double areaA = base * pow(radius * sin(a), 2), areaB = base * pow(radius * sin(b), 2);
    // Frustum formula, height / 3 * (A + B + sqrt(AB)). In the first and last bands one area is
    // practically zero, which leaves a pyramid with its apex at the pole, so the poles need no
    // case of their own.
    volume += radius * (cos(a) - cos(b)) / 3 * (areaA + areaB + sqrt(areaA * areaB));
  }
  return volume;
}

// One row of the solids table. Both the mesh and its volume are functions, so each mesh is built
// only when its turn in the loop comes and is freed before the next. The Euler number is vertices
// - edges + faces: 2 for a solid without a handle, 0 for the torus.
struct SolidCase {
  const char *name;
  std::function<obj3dDef *()> build;
  int vertices, faces, euler;
  std::function<double()> volume;  // of the tessellation
};

// Expected counts follow from the grid on each surface. The unit box in 3, 2, 4 cells has 4 * 3 *
// 5 = 60 lattice points less 2 * 1 * 3 = 6 inside, so 54 vertices, and 2 * (6 + 8 + 12) = 52
// faces. The sphere of 7 by 5 has 4 rings of 7 plus two poles, so 30 vertices. Volumes are those
// of the faceted solid, not of the round one, which is why the tolerance can be tight.
TEST_F(Primitives, EverySolidIsClosedOutwardWithItsCountsAndVolume) {
  REQUIRE_TOOL("admesh", "admesh");
  const SolidCase cases[] = {
      {"box 2 x 3 x 4 in 2, 3, 1 cells", [] { return cube(2, 3, 4, 2, 3, 1); }, 24, 22, 2, [] { return 24.0; }},
      {"unit box in 3, 2, 4 cells", [] { return cube(1, 1, 1, 3, 2, 4); }, 54, 52, 2, [] { return 1.0; }},
      {"capped cylinder of 7 sides in 2 bands", [] { return build3dCylinder(2, 3, 2, 7, 1, 1); }, 21, 16, 2,
       [] { return turnSines(7) / 2 * 4 * 3; }},
      {"sphere of 12 meridians and 12 parallels", [] { return build3dSphere(1.5f, 12, 12); }, 134, 144, 2,
       [] { return sphereVolume(1.5f, 12, 12); }},
      {"sphere of 7 meridians and 5 parallels", [] { return build3dSphere(1, 7, 5); }, 30, 35, 2,
       [] { return sphereVolume(1, 7, 5); }},
      {"cone with its base", [] { return build3dCone(2, 3, 3, 1); }, 13, 13, 2,
       [] { return flatCircleArea(2, 3) * 3 / 3; }},
      {"pyramid over a square",
       [] {
         // The square is freed before the mesh is examined, so the pyramid must not refer back to
         // its shape.
         shape2dDef *square = polygonShape({{1, 1}, {-1, 1}, {-1, -1}, {1, -1}});
         obj3dDef *o = build3dPyramid(square, 3, 1);
         freeShape2d(square);
         return o;
       },
       5, 5, 2, [] { return 4.0; }},
      {"torus", [] { return build3dTorus(3, 1, 12, 2); }, 96, 96, 0,
       [] { return turnSines(12) * flatCircleArea(1, 2) * 3; }},
  };
  for (const SolidCase &c : cases) {
    SCOPED_TRACE(c.name);
    obj3dDef *o = c.build();
    // Stops the test here, because the lines below dereference the mesh.
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->nbPoints, c.vertices);
    EXPECT_EQ(o->nbFaces, c.faces);
    EXPECT_EQ(o->nbTextures, 0);
    expectSolid(o, c.euler, c.volume(), 1e-4);
    freeObj3d(o);
  }
}

// Compares with the exact round volumes: 4/3 pi r^3, 2 pi^2 R r^2 and pi r^2 h. Inscribed facets
// always lose a little; a circle cut into 360 sides loses about (2 pi / 360)^2 / 6 = 5e-5 of its
// area, within the 1e-4 allowed to the cylinder.
TEST_F(Primitives, FinerTessellationsApproachTheRoundSolids) {
  const struct {
    const char *name;
    obj3dDef *o;
    double volume, tolerance;
  } cases[] = {
      {"sphere", build3dSphere(2, 120, 90), 4 * M_PI * 8 / 3, 2e-3},
      {"torus", build3dTorus(3, 1, 120, 16), 2 * M_PI * M_PI * 3, 2e-3},
      {"cylinder", build3dCylinder(1, 2, 1, 360, 1, 1), M_PI * 2, 1e-4},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // The tolerance in the table is relative, so it is scaled by the volume here.
    EXPECT_NEAR(massOf(c.o), c.volume, c.tolerance * c.volume);
    freeObj3d(c.o);
  }
}

// Pins the numbering: the upper four corners counterclockwise seen from above, then the lower four
// in the same order. Comparisons are exact because half of 2 is exact in floating point.
TEST_F(Primitives, TheBoxOfSizeTwoHasItsCornersAndFacesInOrder) {
  obj3dDef *o = cube(2, 2, 2, 1, 1, 1);
  const vector3d corners[8] = {{1, 1, 1},  {-1, 1, 1},  {-1, -1, 1},  {1, -1, 1},
                               {1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}};
  ASSERT_EQ(o->nbPoints, 8);
  for (int v = 0; v < 8; v++) {
    EXPECT_EQ(o->points[v].local.x, corners[v].x) << v;
    EXPECT_EQ(o->points[v].local.y, corners[v].y) << v;
    EXPECT_EQ(o->points[v].local.z, corners[v].z) << v;
  }
  ASSERT_EQ(o->nbFaces, 6);
  // Corners run counterclockwise seen from outside. Face 0 goes (1,1,1), (1,1,-1), (-1,1,-1),
  // (-1,1,1), whose right-hand normal points to +y.
  EXPECT_EQ(cornersOf(o, 0), std::vector<int>({0, 4, 5, 1}));
  EXPECT_EQ(cornersOf(o, 4), std::vector<int>({0, 1, 2, 3}));
  EXPECT_EQ(cornersOf(o, 5), std::vector<int>({4, 7, 6, 5}));
  for (int f = 0; f < 6; f++) {
    EXPECT_EQ(o->faces[f].normals, nullptr);
    EXPECT_EQ(o->faces[f].drawFunc, draw3dFaceFlat);
    EXPECT_EQ(o->faces[f].material, &defaultMat);
  }
  // Each edge is stored once though two faces share it: 6 faces * 4 sides / 2 = 12.
  EXPECT_EQ(o->nbSegments, 12);
  freeObj3d(o);
}

// Zero and negative counts are raised to 1 rather than refused, unlike counts that are too large,
// which give null.
TEST_F(Primitives, BoxSubdivisionsBelowOneBuildTheOneCellBox) {
  for (int n : {0, -3}) {
    obj3dDef *o = cube(2, 2, 2, n, n, n);
    EXPECT_EQ(o->nbPoints, 8);
    EXPECT_EQ(o->nbFaces, 6);
    freeObj3d(o);
  }
}

// A uniform cube of side 1 has inertia (1 + 1) / 12 = 1/6 about each axis through its centre, and
// symmetry makes the products of inertia zero.
TEST_F(Primitives, TheUnitCubeHasMassOneAndInertiaOneSixth) {
  obj3dDef *o = cube(1, 1, 1, 1, 1, 1);
  massPropertiesDef *m = obj3dMassProperties(o, 1);
  EXPECT_NEAR(m->mass, 1, 1e-6);
  for (int i = 0; i < 3; i++) {
    EXPECT_NEAR(vectorVal(&m->centre.local, i), 0, 1e-6);
    for (int j = 0; j < 3; j++) EXPECT_NEAR(m->inertia[i][j], i == j ? 1.0 / 6 : 0, 1e-6) << i << j;
  }
  // The mass properties are a separate allocation that the caller releases; freeing the mesh does
  // not replace this.
  gFree(m);
  freeObj3d(o);
}

// Checks the smallest cylinder vertex by vertex: upper ring 0 to 2, lower ring 3 to 5, then the
// faces as top cap, bottom cap and sides. The bottom cap lists its ring backwards so that it faces
// down.
TEST_F(Primitives, CylinderSidesAreSmoothAndItsCapsFlat) {
  obj3dDef *o = build3dCylinder(1, 2, 1, 2, 1, 1);  // two sides build three
  ASSERT_EQ(o->nbPoints, 6);
  ASSERT_EQ(o->nbNormals, 6);
  const float angles[3] = {0, 120, 240};
  for (int i = 0; i < 3; i++) {
    EXPECT_NEAR(o->points[i].local.x, cos(angles[i] * M_PI / 180), 1e-6);
    EXPECT_NEAR(o->points[i].local.y, sin(angles[i] * M_PI / 180), 1e-6);
    EXPECT_EQ(o->points[i].local.z, 1);
    EXPECT_EQ(o->points[3 + i].local.z, -1);
  }
  EXPECT_EQ(cornersOf(o, 0), std::vector<int>({0, 1, 2}));
  EXPECT_EQ(cornersOf(o, 1), std::vector<int>({5, 4, 3}));
  EXPECT_EQ(cornersOf(o, 2), std::vector<int>({1, 0, 3, 4}));
  for (int f = 0; f < o->nbFaces; f++) {
    const face3dDef &face = o->faces[f];
    // The caps are faces 0 and 1. They carry no vertex normals, so the loop must leave before the
    // normals pointer is read.
    if (f < 2) {
      EXPECT_EQ(face.normals, nullptr);
      EXPECT_EQ(face.drawFunc, draw3dFaceFlat);
      continue;
    }
    // There is one normal per vertex, numbered alike, so neighbouring sides share normals along
    // their common edge and shade smoothly.
    EXPECT_EQ(std::vector<int>(face.normals, face.normals + face.nbPoints), cornersOf(o, f));
    EXPECT_EQ(face.material, &defaultSmoothMat);
    EXPECT_EQ(face.drawFunc, draw3dFacePhong);
  }
  freeObj3d(o);
}

// Without caps, 8 sides in 3 bands give 24 faces on 4 rings of 8 vertices. The edges are 32 around
// and 24 along, so the Euler number is 32 - 56 + 24 = 0, that of an open tube.
TEST_F(Primitives, AnOpenCylinderHasOnlyItsSidesWithLevelNormals) {
  obj3dDef *o = build3dCylinder(1, 2, 3, 8, 0, 0);
  EXPECT_EQ(o->nbFaces, 24);
  for (int n = 0; n < o->nbNormals; n++) EXPECT_EQ(o->normals[n].local.z, 0);
  Topology t = topologyOf(o);
  EXPECT_FALSE(t.closed);
  EXPECT_EQ(t.euler(), 0);
  for (int f = 0; f < o->nbFaces; f++) {
    vector3d centre;
    faceCentre(o, &o->faces[f], &centre);
    // With the height removed, the centre of a side is a vector straight out from the z axis, so a
    // positive product with the normal means the face looks outward.
    centre.z = 0;
    EXPECT_GT(vectorDot(&o->faces[f].normal.local, &centre), 0) << "face " << f << " faces outward";
  }
  freeObj3d(o);
}

// Vertex 0 is the upper pole, 1 to 132 are 11 rings of 12, and 133 is the lower pole. The first
// and last 12 faces are triangles around the poles, the 120 between them quadrilaterals. Face 132
// starts on the lower pole and uses the last ring, which begins at 1 + 10 * 12 = 121.
TEST_F(Primitives, TheSphereHasTrianglesAtThePolesAndUnitNormalsAlongItsRadii) {
  obj3dDef *o = build3dSphere(2, 12, 12);
  ASSERT_EQ(o->nbPoints, 134);
  ASSERT_EQ(o->nbFaces, 144);
  for (int f = 0; f < o->nbFaces; f++) EXPECT_EQ(o->faces[f].nbPoints, f < 12 || f >= 132 ? 3 : 4) << f;
  EXPECT_EQ(o->points[0].local.z, 2);
  EXPECT_EQ(o->points[133].local.z, -2);
  EXPECT_EQ(cornersOf(o, 0), std::vector<int>({0, 1, 2}));
  EXPECT_EQ(cornersOf(o, 132), std::vector<int>({133, 122, 121}));
  for (int v = 0; v < o->nbPoints; v++) {
    const vector3d &p = o->points[v].local, &n = o->normals[v].local;
    EXPECT_NEAR(vectorLen(&n), 1, 1e-6);
    // On a sphere of radius 2 about the origin, each vertex is twice its own unit normal.
    EXPECT_NEAR(p.x, 2 * n.x, 1e-6);
    EXPECT_NEAR(p.y, 2 * n.y, 1e-6);
    EXPECT_NEAR(p.z, 2 * n.z, 1e-6);
  }
  freeObj3d(o);
}

// Out of range counts are brought to the nearest limit: at least 3 meridians, parallels, cylinder
// sides or torus steps, and at most 360 around or 180 from pole to pole. So a sphere of 2 by 2
// becomes 3 by 3, with 3 * 2 + 2 = 8 vertices and 9 faces. Grid counts are of vertex lines, not
// cells, so their minimum is 2: two columns and three rows make 6 vertices and 2 cells.
TEST_F(Primitives, AngularCountsAreClampedToTheirRange) {
  const struct {
    const char *name;
    obj3dDef *o;
    int vertices, faces;
  } cases[] = {
      {"sphere of 2 by 2", build3dSphere(1, 2, 2), 3 * 2 + 2, 9},
      {"sphere beyond whole degrees", build3dSphere(1, 1000, 500), 360 * 179 + 2, 360 * 180},
      {"cylinder beyond whole degrees", build3dCylinder(1, 1, 1, 720, 0, 0), 720, 360},
      {"cylinder of no band", build3dCylinder(1, 1, 0, 4, 0, 0), 8, 4},
      {"grid of one column and row", build3dGrid(2, 2, 1, 1, 0), 4, 1},
      {"two-sided grid of one column and row", build3dGrid(2, 2, 1, 1, 1), 4, 2},
      {"grid of two columns and three rows", build3dGrid(2, 2, 2, 3, 0), 6, 2},
      {"cone of no subdivision", build3dCone(1, 1, 0, 1), 5, 5},
      {"torus of no steps", build3dTorus(2, 1, 0, 1), 12, 12},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.o, nullptr);
    EXPECT_EQ(c.o->nbPoints, c.vertices);
    EXPECT_EQ(c.o->nbFaces, c.faces);
    EXPECT_EQ(edgeProblems(c.o), "");
    freeObj3d(c.o);
  }
}

// Vertices are numbered column by column, index = column * rows + row, centred on the origin. The
// back faces follow all the front ones and reuse the same vertices in opposite order: face 2 is
// face 0 run backwards from the same first corner.
TEST_F(Primitives, TheGridFacesUpAndTwoSidedAlsoDown) {
  obj3dDef *o = build3dGrid(4, 2, 3, 2, 1);
  ASSERT_EQ(o->nbPoints, 6);
  EXPECT_EQ(o->points[0].local.x, -2);
  EXPECT_EQ(o->points[0].local.y, -1);
  EXPECT_EQ(o->points[3].local.x, 0);  // column 1, row 1
  EXPECT_EQ(o->points[3].local.y, 1);
  ASSERT_EQ(o->nbFaces, 4);
  EXPECT_EQ(cornersOf(o, 0), std::vector<int>({0, 2, 3, 1}));
  EXPECT_EQ(cornersOf(o, 2), std::vector<int>({0, 1, 3, 2}));
  for (int f = 0; f < 4; f++) EXPECT_FLOAT_EQ(o->faces[f].normal.local.z, f < 2 ? 1 : -1) << f;
  freeObj3d(o);
}

// Twelve rim vertices come first and the apex last, at index 12.
TEST_F(Primitives, AConeWithoutBaseLeavesItsRimAsBorders) {
  obj3dDef *o = build3dCone(1, 2, 3, 0);
  ASSERT_EQ(o->nbFaces, 12);
  EXPECT_EQ(o->nbPoints, 13);
  // the rim is centred under the apex, starting at (radius, 0)
  EXPECT_EQ(o->points[0].local.x, 1.0f);
  EXPECT_EQ(o->points[0].local.y, 0.0f);
  EXPECT_EQ(o->points[12].local.x, 0.0f);
  EXPECT_EQ(edgeProblems(o), "");
  int borders = 0;
  // A segment that belongs to a single face holds that face in both fields, so equality marks a
  // border. The count of 12 is one per rim edge.
  for (int s = 0; s < o->nbSegments; s++) borders += o->segments[s].face1 == o->segments[s].face2;
  EXPECT_EQ(borders, 12);
  EXPECT_GT(massOf(o), 0) << "its sides face outward";
  freeObj3d(o);
}

// An odd number of negative sizes mirrors a solid and would turn its faces inward if the corner
// order were kept. Expected volumes therefore use the absolute sizes: a box of -1, -1, -3 must
// still give +3.
TEST_F(Primitives, MirroredSolidsStillFaceOutward) {
  REQUIRE_TOOL("admesh", "admesh");
  const struct {
    const char *name;
    obj3dDef *o;
    double volume;
  } cases[] = {
      {"box of a negative width", cube(-2, 1, 1, 1, 1, 1), 2},
      {"box of three negative sizes", cube(-1, -1, -3, 2, 1, 1), 3},
      {"cylinder of a negative radius", build3dCylinder(-1, 2, 1, 6, 1, 1), turnSines(6) / 2 * 2},
      {"cylinder of a negative height", build3dCylinder(1, -2, 1, 6, 1, 1), turnSines(6) / 2 * 2},
      {"sphere of a negative radius", build3dSphere(-1, 8, 6), sphereVolume(1, 8, 6)},
      {"cone of a negative height", build3dCone(1, -3, 2, 1), flatCircleArea(1, 2)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    expectSolid(c.o, 2, c.volume, 1e-4);
    // smooth faces' vertex normals agree with the faces they shade
    for (int f = 0; f < c.o->nbFaces; f++)
      for (int k = 0; c.o->faces[f].normals && k < c.o->faces[f].nbPoints; k++)
        EXPECT_GT(vectorDot(&c.o->normals[c.o->faces[f].normals[k]].local, &c.o->faces[f].normal.local), 0);
    freeObj3d(c.o);
  }
}

// Each of these counts passes what a 32-bit int can hold: 100000 * 100000 cells is 10^10, and 2^20
// * 2^20 grid vertices is 2^40. The builders must return null instead of working with a wrapped
// product.
TEST_F(Primitives, CountsTooLargeToAllocateGiveNoMesh) {
  EXPECT_EQ(cube(1, 1, 1, 100000, 100000, 1), nullptr);
  EXPECT_EQ(build3dCylinder(1, 1, 1 << 30, 360, 1, 1), nullptr);
  EXPECT_EQ(build3dGrid(1, 1, 1 << 20, 1 << 20, 1), nullptr);
  vector3d size = v3(1, 1, 1);
  // A null size also gives null; the same call with a real size then succeeds, which shows that
  // the counts were not the cause.
  EXPECT_EQ(build3dCube(nullptr, 1, 1, 1), nullptr);
  obj3dDef *o = build3dCube(&size, 1, 1, 1);
  EXPECT_NE(o, nullptr);
  freeObj3d(o);
}

// A 4 x 4 square with a 2 x 2 square hole.
shape2dDef *squareWithHole() {
  shape2dDef *shape = polygonShape({{2, 2}, {-2, 2}, {-2, -2}, {2, -2}});
  shape2dDef *hole = polygonShape({{1, 1}, {-1, 1}, {-1, -1}, {1, -1}});
  // Both outlines run counterclockwise, so the hole is not marked by its direction. The hole is
  // freed straight after the merge, and the caller frees the merged shape.
  shape2dMerge(shape, hole);
  freeShape2d(hole);
  return shape;
}

// The faces are compared with those of shapeToFacesObj, so the test does not depend on how the
// ring is cut up. The single face looks down, towards -z; the two-sided one adds F reversed copies
// that look up. Both sides share the 8 vertices.
TEST_F(Primitives, FlatShapesGiveOneSidedAndTwoSidedFaces) {
  shape2dDef *shape = squareWithHole();
  obj3dDef *reference = shapeToFacesObj(shape, 1, 0);
  obj3dDef *one = build3dSingleFace(shape, 1);
  obj3dDef *two = build3dBifacesPoly(shape, 1);
  ASSERT_TRUE(reference && one && two);
  int F = reference->nbFaces;
  EXPECT_EQ(one->nbPoints, 8);
  EXPECT_EQ(one->nbFaces, F);
  EXPECT_EQ(two->nbPoints, 8);
  EXPECT_EQ(two->nbFaces, 2 * F);
  EXPECT_EQ(edgeProblems(one), "");
  EXPECT_EQ(edgeProblems(two), "");
  // The square less its hole: 16 - 4 = 12. A filled hole would show here as 16.
  EXPECT_NEAR(meshArea(one), 12, 1e-5);
  for (int f = 0; f < F; f++) {
    EXPECT_EQ(cornersOf(one, f), cornersOf(reference, f));
    EXPECT_EQ(cornersOf(two, f), cornersOf(reference, f));
    std::vector<int> reversed = cornersOf(reference, f);
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(cornersOf(two, F + f), reversed);
    EXPECT_FLOAT_EQ(one->faces[f].normal.local.z, -1);
    EXPECT_FLOAT_EQ(two->faces[f].normal.local.z, -1);
    EXPECT_FLOAT_EQ(two->faces[F + f].normal.local.z, 1);
  }
  freeObj3d(reference);
  freeObj3d(one);
  freeObj3d(two);
  freeShape2d(shape);
}

TEST_F(Primitives, APyramidOverAShapeWithAHoleIsClosed) {
  shape2dDef *shape = squareWithHole();
  obj3dDef *o = build3dPyramid(shape, 5, 1);
  ASSERT_NE(o, nullptr);
  obj3dDef *base = shapeToFacesObj(shape, 1, 0);
  EXPECT_EQ(o->nbPoints, 9);
  // One side triangle for each of the 8 outline edges, inner and outer, all meeting at the single
  // apex, vertex 8, plus however many faces the base was cut into.
  EXPECT_EQ(o->nbFaces, 8 + base->nbFaces);
  EXPECT_EQ(o->points[8].local.z, 5);
  Topology t = topologyOf(o);
  EXPECT_TRUE(t.closed && t.oriented);
  EXPECT_EQ(edgeProblems(o), "");
  // the square pyramid less the hole's: 16 * 5 / 3 - 4 * 5 / 3
  EXPECT_NEAR(massOf(o), 20, 1e-4);
  freeObj3d(base);
  freeObj3d(o);
  freeShape2d(shape);
}

// Besides a square, a curve of two points gives two triangles back to back
// up to the apex, and one of a single point none.
TEST_F(Primitives, APyramidRisesFromEveryCurveOfTwoPointsOrMore) {
  // Counts are sums over the curves. With the line: 4 + 2 points and the apex make 7 vertices; 4
  // square sides, 2 triangles and 1 base face make 7 faces. The lone point still becomes a vertex,
  // so 4 + 1 + 1 = 6, but adds no face. Neither extra curve adds to the base.
  const struct {
    const char *name;
    std::vector<point2dDef> extra;
    int vertices, faces;
  } cases[] = {
      {"a line", {{5, 5}, {6, 5}}, 7, 4 + 2 + 1},
      {"a point", {{5, 5}}, 6, 4 + 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    shape2dDef *shape = polygonShape({{1, 1}, {-1, 1}, {-1, -1}, {1, -1}});
    shape2dDef *extra = profileShape(c.extra);
    shape2dMerge(shape, extra);
    freeShape2d(extra);
    obj3dDef *o = build3dPyramid(shape, 3, 1);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->nbPoints, c.vertices);
    EXPECT_EQ(o->nbFaces, c.faces);
    freeObj3d(o);
    freeShape2d(shape);
  }
}

// A two-point line adds triangles to a pyramid that has a base, but alone it has no face to stand
// on and the result is null.
TEST_F(Primitives, ShapesThatGiveNoFaceGiveNoMesh) {
  shape2dDef *empty = newShape2d();
  shape2dDef *line = profileShape({{0, 0}, {1, 0}});
  // The cast gives all three list elements one type; a bare nullptr would keep the list's type
  // from being deduced.
  for (shape2dDef *shape : {empty, line, (shape2dDef *)nullptr}) {
    EXPECT_EQ(build3dPyramid(shape, 1, 2), nullptr);
    EXPECT_EQ(build3dSingleFace(shape, 2), nullptr);
    EXPECT_EQ(build3dBifacesPoly(shape, 2), nullptr);
  }
  freeShape2d(empty);
  freeShape2d(line);
}

// Fills the raster from its first pixel on, row after row, so values[y * width + x] is the height
// at (x, y). There must be no more values than width * height, as nothing here checks it.
rasterDef *heights(int width, int height, std::vector<int> values) {
  rasterDef *r = newRaster(width, height, 0);
  for (size_t i = 0; i < values.size(); i++) r->pixels[i] = values[i];
  return r;
}

TEST_F(Primitives, ARasterOfHeightsGivesACentredTriangleGrid) {
  rasterDef *r = heights(3, 2, {0, 1, 2, 3, 4, 5});
  obj3dDef *o = build3dHighFieldFromRaster(r, 2, nullptr);
  ASSERT_NE(o, nullptr);
  ASSERT_EQ(o->nbPoints, 6);
  EXPECT_EQ(o->points[0].local.x, -2);  // (0 - 3/2) * 2 with an integer half
  EXPECT_EQ(o->points[0].local.y, -2);
  // Heights are centred too, here about 2.5, so 0 becomes -2.5 and 5 becomes 2.5. The factor 2
  // that spaces x and y does not stretch them.
  EXPECT_EQ(o->points[0].local.z, -2.5f);
  EXPECT_EQ(o->points[5].local.x, 2);
  EXPECT_EQ(o->points[5].local.y, 0);
  EXPECT_EQ(o->points[5].local.z, 2.5f);
  EXPECT_EQ(o->nbFaces, 4);
  EXPECT_EQ(cornersOf(o, 0), std::vector<int>({0, 1, 3}));
  EXPECT_EQ(cornersOf(o, 1), std::vector<int>({3, 1, 4}));
  // The 2 cells are each split by a diagonal: 4 edges along the rows, 3 along the columns and 2
  // diagonals.
  EXPECT_EQ(o->nbSegments, 9);
  EXPECT_EQ(edgeProblems(o), "");
  EXPECT_EQ(o->nbTextures, 0);
  EXPECT_EQ(o->nbNormals, 0);
  freeObj3d(o);
  freeRaster(r);
}

// Pixels are read as signed numbers, not as packed colours. These heights already lie evenly about
// 0, so centring leaves them unchanged.
TEST_F(Primitives, NegativePixelsAreNegativeHeights) {
  rasterDef *r = heights(2, 2, {-10, 0, 0, 10});
  obj3dDef *o = build3dHighFieldFromRaster(r, 1, nullptr);
  EXPECT_EQ(o->points[0].local.z, -10);
  EXPECT_EQ(o->points[3].local.z, 10);
  freeObj3d(o);
  freeRaster(r);
}

TEST_F(Primitives, ATexturedHeightFieldGetsTexturePositions) {
  rasterDef *r = heights(3, 2, {0, 1, 2, 3, 4, 5});
  rasterDef *texture = newRaster(7, 5, 0x00FF00);
  obj3dDef *o = build3dHighFieldFromRaster(r, 1, texture);
  ASSERT_EQ(o->nbTextures, 1);
  // su = 7/3, sv = 5/2: cell (1, 0) spans u 2 .. 4, v 0 .. 2
  const face3dDef &t1 = o->faces[2], &t2 = o->faces[3];
  EXPECT_EQ(t1.texture, 0);
  EXPECT_EQ(t1.drawFunc, draw3dFaceTextureFlat);
  // Positions are cut to whole texture pixels: column 1 is at 7/3 = 2.33, so 2, column 2 at 4.67,
  // so 4, and row 1 at 2.5, so 2.
  const int expected1[3][2] = {{2, 0}, {4, 0}, {2, 2}}, expected2[3][2] = {{2, 2}, {4, 0}, {4, 2}};
  for (int c = 0; c < 3; c++) {
    EXPECT_EQ(t1.texturePos[c].u, expected1[c][0]);
    EXPECT_EQ(t1.texturePos[c].v, expected1[c][1]);
    EXPECT_EQ(t2.texturePos[c].u, expected2[c][0]);
    EXPECT_EQ(t2.texturePos[c].v, expected2[c][1]);
  }
  // The texture is released through the mesh's own array, so this must come before the mesh is
  // freed.
  freeMidmap(o->textures[0]);
  freeObj3d(o);
  freeRaster(texture);
  freeRaster(r);
}

// A single row or column has points but no cell between them, so a mesh of vertices alone is
// valid. Only a raster without pixels, or none at all, gives null.
TEST_F(Primitives, RastersWithoutCellsGiveVerticesOnlyOrNothing) {
  for (auto [width, height] : {std::pair{4, 1}, std::pair{1, 4}}) {  // a row and a column
    rasterDef *line = heights(width, height, {1, 2, 3, 4});
    obj3dDef *o = build3dHighFieldFromRaster(line, 1, nullptr);
    ASSERT_NE(o, nullptr) << width << " x " << height;
    EXPECT_EQ(o->nbPoints, 4);
    EXPECT_EQ(o->nbFaces, 0);
    EXPECT_EQ(o->nbSegments, 0);
    freeObj3d(o);
    freeRaster(line);
  }
  rasterDef *empty = newRaster(0, 0, 0);
  EXPECT_EQ(build3dHighFieldFromRaster(empty, 1, nullptr), nullptr);
  EXPECT_EQ(build3dHighFieldFromRaster(nullptr, 1, nullptr), nullptr);
  freeRaster(empty);
}

}  // namespace
