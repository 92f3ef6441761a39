// Texture projection: the positions of the plane, cylinder and sphere
// projections at the points their rules fix, the early exits, map
// registration, face selection, reprojection and the vertices of a face list.
#include <math.h>

#include <functional>
#include <string>

#include "3dface.h"
#include "3dtxtobj.h"
#include "memreport.h"
#include "mesh3d_fixture.h"

namespace {

midmapDef *mapOf(int w, int h) {
  rasterDef *image = newRaster(w, h, 0x808080);
  midmapDef *map = newMidmap(image, MIDMAP_RASTER);
  freeRaster(image);
  return map;
}

vector3d onCircle(float degrees, float z = 0) {
  return {cosf(degrees * (float)M_PI / 180), sinf(degrees * (float)M_PI / 180), z};
}

listDef *faceList(std::initializer_list<int> indexes) {
  listDef *list = NULL;
  for (int i : indexes) addElem(&list, (void *)(intptr_t)i);
  return list;
}

struct Projection : Mesh3dTest {
  midmapDef *map = nullptr, *other = nullptr;
  obj3dDef *mesh = nullptr;
  void TearDown() override {
    freeObj3d(mesh);
    freeMidmap(map);
    freeMidmap(other);
  }
  texturePosDef at(int face, int corner) const { return mesh->faces[face].texturePos[corner]; }
};

TEST_F(Projection, APlaneMapsDistancesAlongItsAxesFromTheMapCentre) {
  map = mapOf(64, 32);
  // Points off the plane z = 0 are moved onto it first.
  mesh = meshOf({{0, 0, 3}, {1, 0, -2}, {0, 1, 0}, {-1, -1, 0}}, {{0, 1, 2}, {0, 2, 3}});
  plane3dDef plane;
  memset(&plane, 0, sizeof plane);
  plane.normal.local = {0, 0, 2};  // normalised in place
  vector3d axis = {3, 0, 0}, origin = {0, 0, 5};
  texturePlaneObj3d(mesh, map, NULL, &plane, &axis, &origin, 0.5f, 0.25f);
  EXPECT_FLOAT_EQ(axis.x, 1);
  EXPECT_FLOAT_EQ(plane.normal.local.z, 1);
  ASSERT_EQ(mesh->nbTextures, 1);
  EXPECT_EQ(mesh->textures[0], map);
  // v runs along normal x axis = (0, 1, 0): height x scaleV = 8 texels per unit.
  struct {
    int face, corner, u, v;
  } expected[] = {{0, 0, 32, 16}, {0, 1, 64, 16}, {0, 2, 32, 24}, {1, 2, 0, 8}};
  for (auto e : expected) {
    EXPECT_EQ(at(e.face, e.corner).u, e.u) << e.face << "/" << e.corner;
    EXPECT_EQ(at(e.face, e.corner).v, e.v) << e.face << "/" << e.corner;
  }
  for (int f = 0; f < 2; f++) {
    EXPECT_EQ(mesh->faces[f].texture, 0);
    EXPECT_EQ(mesh->faces[f].drawFunc, draw3dFaceTexture);
  }
}

TEST_F(Projection, NearlyParallelDirectionsChangeNothing) {
  map = mapOf(16, 16);
  // the cosine of the two directions either side of the 0.999 limit
  struct Case {
    float cosine;
    bool projects;
  } cases[] = {{0.99995f, false}, {-0.9995f, false}, {0.9985f, true}, {-0.9985f, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.cosine);
    float sine = sqrtf(1 - c.cosine * c.cosine);
    for (int cylinder = 0; cylinder < 2; cylinder++) {
      obj3dDef *m = meshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
      vector3d origin = {0, 0, 0}, axis = {0, sine, c.cosine};
      if (cylinder) {
        vector3d ref = {0, 0, 1};
        textureCylinderObj3d(m, map, NULL, &ref, &axis, &origin, 1, 1);
      } else {
        plane3dDef plane;
        memset(&plane, 0, sizeof plane);
        plane.normal.local = {0, 0, 1};
        texturePlaneObj3d(m, map, NULL, &plane, &axis, &origin, 1, 1);
      }
      EXPECT_EQ(m->nbTextures, c.projects ? 1 : 0) << cylinder;
      EXPECT_EQ(m->faces[0].texture, c.projects ? 0 : -1);
      EXPECT_EQ(m->faces[0].texturePos != nullptr, c.projects);
      freeObj3d(m);
    }
  }
}

TEST_F(Projection, MapsAreRegisteredOnceAndOnlyListedFacesChange) {
  map = mapOf(16, 16);
  other = mapOf(8, 8);
  mesh = meshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 2}, {1, 3, 2}, {0, 2, 1}});
  vector3d axis = {0, 0, 1}, ref = {1, 0, 0}, centre = {0, 0, 0};
  listDef *first = faceList({0, -1, 3, -4, 99});  // indexes outside the mesh are skipped
  textureSphereObj3d(mesh, map, first, &axis, &ref, &centre);
  textureSphereObj3d(mesh, map, first, &axis, &ref, &centre);
  ASSERT_EQ(mesh->nbTextures, 1);
  EXPECT_EQ(mesh->faces[0].texture, 0);
  EXPECT_EQ(mesh->faces[1].texture, -1);
  listDef *second = faceList({1});
  textureSphereObj3d(mesh, other, second, &axis, &ref, &centre);
  ASSERT_EQ(mesh->nbTextures, 2);
  EXPECT_EQ(mesh->textures[1], other);
  EXPECT_EQ(mesh->faces[0].texture, 0);
  EXPECT_EQ(mesh->faces[1].texture, 1);
  EXPECT_EQ(mesh->faces[2].texture, -1);
  // Faces with no corners or with corners naming no vertex are skipped.
  mesh->faces[1].points[1] = 4;
  mesh->faces[2].points[0] = -1;
  face3dDef &empty = mesh->faces[0];
  gFree(empty.points);
  empty.points = nullptr;
  empty.nbPoints = 0;
  empty.texture = -1;
  gFree(empty.texturePos);
  empty.texturePos = nullptr;
  textureSphereObj3d(mesh, map, NULL, &axis, &ref, &centre);
  EXPECT_EQ(mesh->faces[0].texture, -1);
  EXPECT_EQ(mesh->faces[1].texture, 1);  // as projected before
  EXPECT_EQ(mesh->faces[2].texture, -1);
  // A mesh of nothing, or no map, is left alone.
  textureSphereObj3d(NULL, map, NULL, &axis, &ref, &centre);
  textureSphereObj3d(mesh, NULL, NULL, &axis, &ref, &centre);
  EXPECT_EQ(mesh->nbTextures, 2);
  freeList(&first);
  freeList(&second);
}

TEST_F(Projection, ACylinderUnwrapsAnglesFromTheReferenceWithoutJumpingBack) {
  map = mapOf(360, 32);  // (width - 1) / 359 = 1 texel per degree
  mesh = meshOf({onCircle(0), onCircle(45), onCircle(90), onCircle(-10), onCircle(10), onCircle(0, 2), onCircle(0, -1)},
                {{0, 1, 2}, {3, 0, 4}, {0, 5, 6}});
  vector3d axis = {0, 0, 1}, ref = {1, 0, 0}, origin = {0, 0, 0};
  const float repeat = 2;
  textureCylinderObj3d(mesh, map, NULL, &axis, &ref, &origin, 0.25f, repeat);
  // Between 0 and 180 degrees: the reference at u = 0, 90 degrees towards
  // axis x ref at repeat x 90 texels.
  EXPECT_EQ(at(0, 0).u, 0);
  EXPECT_NEAR(at(0, 1).u, repeat * 45, 1);
  EXPECT_NEAR(at(0, 2).u, repeat * 90, 1);
  // Across the reference: 350, 360 and 370 degrees, past the last column.
  EXPECT_NEAR(at(1, 0).u, repeat * 350, 1);
  EXPECT_NEAR(at(1, 1).u, repeat * 360, 1);
  EXPECT_NEAR(at(1, 2).u, repeat * 370, 1);
  // v: the middle row at the origin's height, height x scaleV = 8 texels per unit.
  EXPECT_EQ(at(2, 0).v, 16);
  EXPECT_EQ(at(2, 1).v, 32);
  EXPECT_EQ(at(2, 2).v, 8);
}

// Faces at the edges of the angle rules: a corner opposite the first, a
// start corner opposite the reference, corners on the axis (+90 degrees from
// any direction, a base angle of 90 as the start), and a face crossing the
// reference by less than a degree.
TEST_F(Projection, ACylinderFollowsItsAngleRulesAtTheirEdges) {
  map = mapOf(360, 32);
  const vector3d onAxis = {0, 0, 1};
  mesh = meshOf({{1, 0, 0},
                 {0, 1, 0},
                 {-1, 0, 0},
                 onCircle(190),
                 onCircle(200),
                 onAxis,
                 onCircle(45),
                 onCircle(30),
                 onCircle(60),
                 onCircle(0.5f),
                 onCircle(20),
                 onCircle(-0.3f)},
                {{0, 1, 2}, {2, 3, 4}, {0, 5, 6}, {5, 7, 8}, {9, 10, 11}});
  vector3d axis = {0, 0, 1}, ref = {1, 0, 0}, origin = {0, 0, 0};
  const float repeat = 4;  // 4 texels a degree
  textureCylinderObj3d(mesh, map, NULL, &axis, &ref, &origin, 0.25f, repeat);
  const float degrees[5][3] = {
      {0, 90, 180}, {180, 190, 200}, {0, 90, 45}, {180, 180, 180}, {360.5f, 380, 359.7f},
  };
  for (int f = 0; f < 5; f++)
    for (int k = 0; k < 3; k++) EXPECT_NEAR(at(f, k).u, repeat * degrees[f][k], 1) << f << "/" << k;
}

TEST_F(Projection, ASphereMapsPolesCentreAndEquator) {
  map = mapOf(33, 17);
  mesh = meshOf({{1, 0, 0}, {0, 1, 0}, {0, 0, 2}, {0, 0, -3}, {0, 0, 0}}, {{0, 1, 2}, {0, 1, 3}, {4, 0, 1}});
  vector3d axis = {0, 0, 1}, ref = {1, 0, 0}, centre = {0, 0, 0};
  textureSphereObj3d(mesh, map, NULL, &axis, &ref, &centre);
  EXPECT_EQ(at(0, 0).u, 0);  // on the equator at the reference, the start vertex
  EXPECT_EQ(at(0, 0).v, 8);
  EXPECT_EQ(at(0, 2).u, 16);  // the positive pole
  EXPECT_EQ(at(0, 2).v, 0);
  EXPECT_EQ(at(1, 2).u, 16);  // the negative pole
  EXPECT_EQ(at(1, 2).v, 16);
  EXPECT_EQ(at(2, 0).u, 0);  // the centre
  EXPECT_EQ(at(2, 0).v, 0);
  // 90 degrees round and down the axis on a map of 360 x 180: 359 x 90 / 360
  // and 179 x 90 / 180, both truncated
  other = mapOf(360, 180);
  textureSphereObj3d(mesh, other, NULL, &axis, &ref, &centre);
  EXPECT_EQ(at(0, 1).u, 89);
  EXPECT_EQ(at(0, 1).v, 89);
}

TEST_F(Projection, ReprojectingAFaceReplacesItsPositions) {
  map = mapOf(64, 64);
  mesh = meshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
  plane3dDef plane;
  memset(&plane, 0, sizeof plane);
  plane.normal.local = {0, 0, 1};
  vector3d axis = {1, 0, 0}, origin = {0, 0, 0};
  texturePlaneObj3d(mesh, map, NULL, &plane, &axis, &origin, 1, 1);
  EXPECT_EQ(at(0, 1).u, 32 + 64);
  texturePlaneObj3d(mesh, map, NULL, &plane, &axis, &origin, 0.5f, 1);
  EXPECT_EQ(at(0, 1).u, 32 + 32);
  EXPECT_EQ(mesh->nbTextures, 1);
  // the first array is released: a mesh projected twice and freed leaves
  // no more blocks live than doing nothing does
  auto blocksLeftAfter = [](const std::function<void()> &body) {
    std::string report = trackedReportDuring(body);
    size_t count = report.rfind("=> ");
    return count == std::string::npos ? report : report.substr(count, report.find('\n', count) - count);
  };
  std::string none = blocksLeftAfter([] {});
  EXPECT_EQ(blocksLeftAfter([&] {
              obj3dDef *twice = meshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
              texturePlaneObj3d(twice, map, NULL, &plane, &axis, &origin, 1, 1);
              texturePlaneObj3d(twice, map, NULL, &plane, &axis, &origin, 1, 1);
              freeObj3d(twice);
            }),
            none);
}

TEST_F(Projection, TheVerticesOfAFaceListComeInVertexOrder) {
  obj3dDef *m = meshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 2, 0}}, {{3, 1, 2}, {0, 1, 2}, {4, 3, 1}});
  listDef *faces = faceList({0, 7});
  int count = -1;
  point3dDef **vertices = NULL;
  obj3dVertexOfFaceList(m, faces, &count, &vertices);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(vertices[0], &m->points[1]);
  EXPECT_EQ(vertices[1], &m->points[2]);
  EXPECT_EQ(vertices[2], &m->points[3]);
  gFree(vertices);
  obj3dVertexOfFaceList(m, NULL, &count, &vertices);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(vertices, nullptr);
  freeList(&faces);
  freeObj3d(m);
}

}  // namespace
