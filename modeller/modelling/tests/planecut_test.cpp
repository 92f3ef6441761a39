// The plane cut and its caps (off-centre cuts, rings cut across), the edges
// and vertices around planes, and the small plane functions.
#include <math.h>
#include <string.h>

#include <random>

#include "3dface.h"
#include "3dobject.h"
#include "3dplane.h"
#include "3dprim.h"
#include "meshface.h"
#include "solidjudge.h"
#include "zkmem.h"

namespace {

using PlaneCut = ModellingTest;

plane3dDef planeOf(vector3d normal, float d) {
  plane3dDef plane;
  memset(&plane, 0, sizeof plane);
  plane.normal.local = normal;
  vectorNorm(&plane.normal.local);
  plane.d = d;
  return plane;
}

std::vector<int> listed(listDef *list) {
  std::vector<int> out;
  for (; list; list = list->next) out.push_back(elemToInt(list->element));
  return out;
}

void expectClosed(const obj3dDef *o) {
  Topology t = topologyOf(o);
  EXPECT_TRUE(t.closed);
  EXPECT_TRUE(t.oriented);
  EXPECT_EQ(t.euler(), 2);
  EXPECT_EQ(edgeProblems(o), "");
}

TEST_F(PlaneCut, TheUpperHalfOfACube) {
  obj3dDef *o = withEdges(unitCube());
  // the cap looks like the first face, though that face is cut away
  rawMaterialDef shiny = defaultMat;
  face3dDef &bottom = o->faces[0];
  bottom.ambient = 11, bottom.diffuse = 12, bottom.thirdLevel = 13;
  bottom.red = 14, bottom.green = 15, bottom.blue = 16, bottom.color = 17;
  bottom.material = &shiny;
  plane3dDef plane = planeOf({0, 0, 1}, 0.5f);
  obj3dDef *half = obj3dPlaneCut(o, &plane);
  ASSERT_NE(half, nullptr);
  EXPECT_EQ(half->nbPoints, 8);
  ASSERT_EQ(half->nbFaces, 6);
  const face3dDef &cap = half->faces[0];
  EXPECT_EQ(cap.nbPoints, 4) << "the cap comes first";
  EXPECT_EQ(cap.normal.local.z, -1) << "and faces away from the kept part";
  EXPECT_EQ(cap.D, -0.5f);
  EXPECT_EQ(std::vector<int>({cap.ambient, cap.diffuse, cap.thirdLevel, cap.red, cap.green, cap.blue, cap.color}),
            std::vector<int>({11, 12, 13, 14, 15, 16, 17}));
  EXPECT_EQ(cap.material, &shiny);
  for (int v = 0; v < half->nbPoints; v++) EXPECT_GE(half->points[v].local.z, 0.5f);
  expectClosed(half);
  EXPECT_EQ(o->nbFaces, 6) << "the source is only read";
  freeObj3d(half);
  freeObj3d(o);
}

// The unit cube's edges run 3-7, 2-6, 1-5, 0-4, 5-7, 4-6, 1-3, 0-2, 6-7,
// 4-5, 2-3, 0-1; the plane x + z = 0.75 leaves corners 0 and 2 behind.
TEST_F(PlaneCut, VerticesAreNumberedAsTheEdgesMeetThem) {
  obj3dDef *o = withEdges(unitCube());
  plane3dDef plane = planeOf({1, 0, 1}, 0.75f / sqrtf(2));
  obj3dDef *cut = obj3dPlaneCut(o, &plane);
  const std::vector<std::vector<float>> expected = {
      {1, 1, 0}, {1, 1, 1}, {0, 1, 1},     {0, 1, 0.75f}, {1, 0, 0},
      {1, 0, 1}, {0, 0, 1}, {0, 0, 0.75f}, {0.75f, 1, 0}, {0.75f, 0, 0},
  };
  ASSERT_EQ(cut->nbPoints, (int)expected.size());
  for (int v = 0; v < cut->nbPoints; v++) {
    const vector3d &q = cut->points[v].local;
    EXPECT_NEAR(q.x, expected[v][0], 1e-6) << v;
    EXPECT_NEAR(q.y, expected[v][1], 1e-6) << v;
    EXPECT_NEAR(q.z, expected[v][2], 1e-6) << v;
    const point3dDef &r = cut->points[v];
    EXPECT_EQ(r.attribute + r.weight + r.attribute2 + r.attribute3, 0) << "no tool's marks on a new vertex, " << v;
  }
  freeObj3d(cut);
  freeObj3d(o);
}

TEST_F(PlaneCut, OffCentreCutsKeepTheVolumeInFrontOfThePlane) {
  // the crossing lies at its own distance from each end of an edge: only a
  // cut away from the middle tells the ends apart
  const float diagonal = 1 / sqrtf(2);
  struct Case {
    const char *what;
    vector3d normal;
    float d;
    double volume;
  } cases[] = {
      {"above z = 0.25", {0, 0, 1}, 0.25f, 0.75},
      {"above z = 0.9", {0, 0, 1}, 0.9f, 0.1},
      {"right of x = 0.7", {1, 0, 0}, 0.7f, 0.3},
      {"in front of y = 0.2", {0, -1, 0}, -0.2f, 0.2},
      {"beyond x + y = 0.5", {1, 1, 0}, 0.5f * diagonal, 1 - 0.125},
      {"beyond x + y + z = 2.5", {1, 1, 1}, 2.5f / sqrtf(3), 0.5 * 0.5 * 0.5 / 6},
  };
  obj3dDef *o = withEdges(unitCube());
  for (const Case &c : cases) {
    plane3dDef plane = planeOf(c.normal, c.d);
    obj3dDef *cut = obj3dPlaneCut(o, &plane);
    Topology t = topologyOf(cut);
    EXPECT_TRUE(t.closed && t.oriented) << c.what;
    EXPECT_NEAR(massOf(cut), c.volume, 1e-5) << c.what;
    for (int v = 0; v < cut->nbPoints; v++)
      EXPECT_GE(vectorDot(&plane.normal.local, &cut->points[v].local) - plane.d, -PLANE_CUT_TOLERANCE) << c.what;
    freeObj3d(cut);
  }
  freeObj3d(o);
}

// A cut through a hollow section leaves an outline with a hole: the cap
// covers the ring between them, and the two parts of a cut make the whole.
TEST_F(PlaneCut, TorusCutsAreClosedAndTheirPartsMakeTheWhole) {
  obj3dDef *torus = withEdges(build3dTorus(3, 1, 32, 4));
  double whole = massOf(torus);
  ASSERT_GT(whole, 0);
  // smooth, a normal per vertex: 512 of them fill the cut's first room for
  // normals, so the first blend grows it
  ASSERT_EQ(torus->nbPoints, 512);
  torus->nbNormals = torus->nbPoints;
  torus->normals = (point3dDef *)gMalloc(torus->nbPoints * (int)sizeof(point3dDef));
  memcpy(torus->normals, torus->points, sizeof(point3dDef) * (size_t)torus->nbPoints);
  for (int f = 0; f < torus->nbFaces; f++) {
    face3dDef &face = torus->faces[f];
    face.normals = (int *)gMalloc(face.nbPoints * (int)sizeof(int));
    memcpy(face.normals, face.points, sizeof(int) * (size_t)face.nbPoints);
  }
  std::mt19937 random(42);
  std::uniform_real_distribution<float> unit(-1, 1);
  int rings = 0;
  for (int i = 0; i < 120; i++) {
    // a plane through a point near the centre, turned at random; every tenth
    // one square to the axis of the lathe (z), through the middle of the tube
    vector3d normal = {unit(random), unit(random), unit(random)}, at = {unit(random), unit(random), unit(random)};
    if (i % 10 == 0) normal = {0, 0, 1}, at = {0, 0, 0.5f * unit(random)};
    if (vectorLen(&normal) < 0.1f) continue;
    plane3dDef front = planeOf(normal, 0), back;
    front.d = vectorDot(&front.normal.local, &at);
    back = front;
    vectorScale(&back.normal.local, -1);
    back.d = -front.d;
    double parts = 0;
    for (const plane3dDef *plane : {&front, &back}) {
      obj3dDef *cut = obj3dPlaneCut(torus, plane);
      Topology t = topologyOf(cut);
      EXPECT_TRUE(t.closed) << "cut " << i;
      EXPECT_TRUE(t.oriented) << "cut " << i;
      EXPECT_EQ(edgeProblems(cut), "") << "cut " << i;
      for (int f = 0; f < cut->nbFaces; f++)
        for (int k = 0; cut->faces[f].normals && k < cut->faces[f].nbPoints; k++)
          ASSERT_LT(cut->faces[f].normals[k], cut->nbNormals) << "cut " << i;
      double volume = massOf(cut);
      EXPECT_GE(volume, -1e-4) << "cut " << i;
      parts += volume;
      if (i % 10 == 0 && plane == &front) {
        EXPECT_EQ(t.euler(), 0) << "half a torus across its axis is still a ring, cut " << i;
        rings++;
      }
      freeObj3d(cut);
    }
    EXPECT_NEAR(parts, whole, 1e-3 * whole) << "cut " << i;
  }
  EXPECT_EQ(rings, 12);
  freeObj3d(torus);
}

TEST_F(PlaneCut, AdmeshFindsTheHalfTorusClosedAndFacingOut) {
  REQUIRE_TOOL("admesh", "admesh");
  obj3dDef *torus = withEdges(build3dTorus(3, 1, 24, 4));
  plane3dDef plane = planeOf({0, 0, 1}, 0.25f);
  obj3dDef *cut = obj3dPlaneCut(torus, &plane);
  AdmeshReport report = admeshReport(cut);
  EXPECT_ADMESH_CLOSED_OUTWARDS(report);
  EXPECT_NEAR(report.volume, massOf(cut), 1e-3 * massOf(cut)) << report.text;
  freeObj3d(cut);
  freeObj3d(torus);
}

TEST_F(PlaneCut, PlanesThatMissTheMesh) {
  obj3dDef *o = withEdges(unitCube());
  plane3dDef above = planeOf({0, 0, 1}, 2);
  obj3dDef *none = obj3dPlaneCut(o, &above);
  EXPECT_EQ(none->nbPoints, 0);
  EXPECT_EQ(none->nbFaces, 0);
  freeObj3d(none);

  o->faces[1].texture = 0;
  o->faces[1].texturePos = (texturePosDef *)gMalloc(4 * (int)sizeof(texturePosDef));
  memset(o->faces[1].texturePos, 0, 4 * sizeof(texturePosDef));
  o->faces[1].red = 9;
  // the mesh's texture maps are shared with the cut, not copied
  midmapDef *maps[1] = {(midmapDef *)&o->faces[0]};
  o->nbTextures = 1;
  o->textures = (midmapDef **)gMalloc((int)sizeof maps);
  memcpy(o->textures, maps, sizeof maps);
  // one normal shared by every corner of the face
  o->nbNormals = 1;
  o->normals = (point3dDef *)gMalloc((int)sizeof(point3dDef));
  memset(o->normals, 0, sizeof(point3dDef));
  o->normals[0].local = {0, 0, 1};
  o->faces[1].normals = (int *)gMalloc(4 * (int)sizeof(int));
  memset(o->faces[1].normals, 0, 4 * sizeof(int));
  plane3dDef below = planeOf({0, 0, 1}, -2);
  obj3dDef *all = obj3dPlaneCut(o, &below);
  EXPECT_EQ(all->nbPoints, 8);
  ASSERT_EQ(all->nbFaces, 6);
  EXPECT_EQ(all->faces[4].red, 9) << "faces in reverse order";
  EXPECT_EQ(all->faces[4].texture, 0) << "with their textures";
  EXPECT_NE(all->faces[4].texturePos, nullptr);
  ASSERT_EQ(all->nbTextures, 1);
  EXPECT_EQ(all->textures[0], maps[0]);
  ASSERT_EQ(all->nbNormals, 1) << "and normals";
  EXPECT_EQ(all->normals[0].local.z, 1);
  expectClosed(all);
  freeObj3d(all);
  EXPECT_EQ(obj3dPlaneCut(nullptr, &below), nullptr);
  EXPECT_EQ(obj3dPlaneCut(o, nullptr), nullptr);
  EXPECT_EQ(segListPlaneCut(nullptr, nullptr, &below), nullptr);
  EXPECT_EQ(segListPlaneCut(o, nullptr, nullptr), nullptr);
  freeObj3d(o);
}

TEST_F(PlaneCut, VerticesNearThePlaneAreOnIt) {
  // The bottom corners (z = 0) against planes z = d: within 0.01 they lie on
  // the plane, so the bottom face in the plane goes and a cap (first, facing
  // down) takes its place; further behind, the uprights are cut where the
  // plane crosses them; further in front, the cube is kept whole and the
  // first face is its last one (x = 1).
  struct Case {
    float d;
    bool capped;
    float lowest;  // the height of the result's bottom corners
  } cases[] = {
      {-0.0101f, false, 0}, {-0.01f, true, 0}, {0.005f, true, 0}, {0.01f, true, 0}, {0.0101f, true, 0.0101f},
  };
  obj3dDef *o = withEdges(unitCube());
  for (const Case &c : cases) {
    plane3dDef plane = planeOf({0, 0, 1}, c.d);
    obj3dDef *cut = obj3dPlaneCut(o, &plane);
    EXPECT_EQ(cut->nbPoints, 8) << c.d;
    ASSERT_EQ(cut->nbFaces, 6) << c.d;
    EXPECT_EQ(cut->faces[0].normal.local.z, c.capped ? -1 : 0) << c.d;
    EXPECT_EQ(cut->faces[0].normal.local.x, c.capped ? 0 : 1) << c.d;
    EXPECT_FLOAT_EQ(cut->faces[0].D, c.capped ? -c.lowest : 1) << c.d;
    float lowest = 1;
    for (int v = 0; v < cut->nbPoints; v++) lowest = fminf(lowest, cut->points[v].local.z);
    EXPECT_EQ(lowest, c.lowest) << c.d;
    expectClosed(cut);
    freeObj3d(cut);
  }
  freeObj3d(o);
}

TEST_F(PlaneCut, AConcaveCutGetsAConvexCap) {
  std::vector<vector3d> p = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}};
  for (int i = 0; i < 6; i++) p.push_back({p[i].x, p[i].y, 1});
  // the top L last: its trimmed copy follows the cap and stays whole
  std::vector<std::vector<int>> f = {{5, 4, 3, 2, 1, 0}};
  for (int i = 0; i < 6; i++) f.push_back({i, (i + 1) % 6, 6 + (i + 1) % 6, 6 + i});
  f.push_back({6, 7, 8, 9, 10, 11});
  obj3dDef *o = withEdges(meshOf(p, f));
  plane3dDef plane = planeOf({0, 0, 1}, 0.5f);
  obj3dDef *cut = obj3dPlaneCut(o, &plane);
  EXPECT_EQ(cut->nbPoints, 12);
  EXPECT_EQ(cut->nbFaces, 2 + 1 + 6) << "the L cap in two convex pieces";
  for (int i = 0; i < 2; i++) {
    EXPECT_EQ(is3dFaceConvex(cut->faces[i].nbPoints, cut->faces[i].points, cut->points), 1);
    EXPECT_EQ(cut->faces[i].normal.local.z, -1);
  }
  expectClosed(cut);
  freeObj3d(cut);
  freeObj3d(o);
}

TEST_F(PlaneCut, AFaceDippingBehindThePlaneTwiceKeepsBothCrossings) {
  // in y = 0: front, back, a corner on the plane, back, front; the kept part
  // runs A, X, K, Y, C, a trapezoid of area (3 + 4) / 2 * 0.5
  obj3dDef *o = withEdges(meshOf({{0, 0, 1}, {1, 0, 0}, {2, 0, 0.5f}, {3, 0, 0}, {4, 0, 1}}, {{0, 1, 2, 3, 4}}));
  plane3dDef plane = planeOf({0, 0, 1}, 0.5f);
  obj3dDef *cut = obj3dPlaneCut(o, &plane);
  ASSERT_EQ(cut->nbFaces, 1) << "an open line makes no cap";
  EXPECT_EQ(cut->faces[0].nbPoints, 5);
  EXPECT_NEAR(faceArea(cut, 0), 1.75, 1e-6);
  freeObj3d(cut);
  freeObj3d(o);
}

TEST_F(PlaneCut, CutFacesKeepTheirLookWithInterpolatedTexturesAndNormals) {
  obj3dDef *o = withEdges(unitCube());
  rawMaterialDef shiny = defaultMat;
  face3dDef *side = &o->faces[2];  // 0 1 5 4, the face y = 0
  side->material = &shiny;
  side->drawFunc = draw3dFacePhong;
  side->texture = 0;
  side->texturePos = (texturePosDef *)gMalloc(4 * (int)sizeof(texturePosDef));
  side->normals = (int *)gMalloc(4 * (int)sizeof(int));
  o->nbNormals = 8;
  o->normals = (point3dDef *)gMalloc(8 * (int)sizeof(point3dDef));
  memset(o->normals, 0, 8 * sizeof(point3dDef));
  for (int k = 0; k < 4; k++) {
    int v = side->points[k];
    const vector3d &q = o->points[v].local;
    side->texturePos[k] = {int(q.x * 100), int(q.z * 100)};
    side->normals[k] = v;
    o->normals[v].local = {0, -1, 0};
    if (q.z == 1) o->normals[v].local = {0, -0.6f, 0.8f};
  }
  // across the face's height, and slanted across its width too
  for (const plane3dDef &plane : {planeOf({0, 0, 1}, 0.25f), planeOf({1, 0, 1}, 0.75f / sqrtf(2))}) {
    obj3dDef *cut = obj3dPlaneCut(o, &plane);
    const face3dDef *kept = nullptr;
    for (int f = 0; f < cut->nbFaces; f++)
      if (cut->faces[f].material == &shiny) kept = &cut->faces[f];
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->drawFunc, draw3dFacePhong);
    ASSERT_NE(kept->texturePos, nullptr);
    ASSERT_NE(kept->normals, nullptr);
    for (int k = 0; k < kept->nbPoints; k++) {
      const vector3d &q = cut->points[kept->points[k]].local;
      EXPECT_NEAR(kept->texturePos[k].u, q.x * 100, 1) << k;
      EXPECT_NEAR(kept->texturePos[k].v, q.z * 100, 1) << k;
      ASSERT_LT(kept->normals[k], cut->nbNormals) << k;
      const vector3d &n = cut->normals[kept->normals[k]].local;
      EXPECT_NEAR(vectorLen(&n), 1, 1e-6);
      if (q.z == 0.25f) {
        EXPECT_GT(n.z, 0) << "between the bottom and top normals";
      }
    }
    EXPECT_EQ(cut->faces[0].material, &defaultMat) << "the cap takes the first face's material";
    expectClosed(cut);
    freeObj3d(cut);
  }
  freeObj3d(o);
}

TEST_F(PlaneCut, AMeshWithoutItsEdgeListIsCutAllTheSame) {
  obj3dDef *o = unitCube();
  plane3dDef plane = planeOf({1, 1, 1}, 0.9f);
  obj3dDef *cut = obj3dPlaneCut(o, &plane);
  EXPECT_EQ(cut->nbFaces, 7);
  expectClosed(cut);
  freeObj3d(cut);
  freeObj3d(o);
}

TEST_F(PlaneCut, AFaceRepeatingOneCornerKeepsItsCornerInTheMesh) {
  // no edge joins the corner to another: only the face gives it its index
  obj3dDef *o = withEdges(meshOf({{0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {5, 5, 2}}, {{0, 1, 2}, {3, 3, 3}}));
  plane3dDef plane = planeOf({0, 0, 1}, 0.5f);
  obj3dDef *cut = obj3dPlaneCut(o, &plane);
  EXPECT_EQ(cut->nbPoints, 4);
  for (int f = 0; f < cut->nbFaces; f++)
    for (int k = 0; k < cut->faces[f].nbPoints; k++) {
      EXPECT_GE(cut->faces[f].points[k], 0);
      EXPECT_LT(cut->faces[f].points[k], cut->nbPoints);
    }
  freeObj3d(cut);
  freeObj3d(o);
}

// A triangle with two corners in front of z = 0.5 and one behind, its
// corners in every order, with and without an edge list: a quadrangle of
// the triangle's area less the quarter behind, starting at the face's first
// front corner.
TEST_F(PlaneCut, ATriangleCutAcrossStartsAtItsFirstFrontCorner) {
  const std::vector<vector3d> p = {{0, 0, 1}, {1, 0, 1}, {0, 1, 0}};
  struct Case {
    std::vector<int> corners;
    int first;  // the source vertex the cut face starts at
  } cases[] = {
      {{0, 1, 2}, 0}, {{1, 2, 0}, 1}, {{2, 0, 1}, 0}, {{0, 2, 1}, 0}, {{2, 1, 0}, 1}, {{1, 0, 2}, 1},
  };
  plane3dDef plane = planeOf({0, 0, 1}, 0.5f);
  for (const Case &c : cases)
    for (bool edges : {true, false}) {
      obj3dDef *o = meshOf(p, {c.corners});
      if (edges) withEdges(o);
      obj3dDef *cut = obj3dPlaneCut(o, &plane);
      std::string what = ::testing::PrintToString(c.corners) + (edges ? " with edges" : " without edges");
      EXPECT_EQ(cut->nbPoints, 4) << what;
      ASSERT_EQ(cut->nbFaces, 1) << what;
      ASSERT_EQ(cut->faces[0].nbPoints, 4) << what;
      EXPECT_NEAR(faceArea(cut, 0), 3 * sqrt(2) / 8, 1e-6) << what;
      const vector3d &start = cut->points[cut->faces[0].points[0]].local;
      EXPECT_TRUE(start.x == p[c.first].x && start.y == p[c.first].y && start.z == p[c.first].z) << what;
      freeObj3d(cut);
      freeObj3d(o);
    }
}

TEST_F(PlaneCut, AFaceOfTwoCornersMakesNoFace) {
  obj3dDef *o = withEdges(meshOf({{0, 0, 1}, {1, 0, 1}, {0, 1, 1}}, {{0, 1, 2}, {1, 2}}));
  plane3dDef plane = planeOf({0, 0, 1}, 0.5f);
  obj3dDef *cut = obj3dPlaneCut(o, &plane);
  ASSERT_EQ(cut->nbFaces, 1);
  EXPECT_EQ(cut->faces[0].nbPoints, 3);
  freeObj3d(cut);
  freeObj3d(o);
}

// A face turned the wrong way round starts the cut line: the cap is still
// one square facing away from the kept part.
TEST_F(PlaneCut, AFaceTurnedRoundStillGetsTheCapTheRightWayOut) {
  obj3dDef *o = unitCube();
  std::swap(o->faces[2].points[1], o->faces[2].points[3]);
  withEdges(o);
  plane3dDef plane = planeOf({0, 0, 1}, 0.5f);
  obj3dDef *cut = obj3dPlaneCut(o, &plane);
  ASSERT_EQ(cut->nbFaces, 6);
  EXPECT_EQ(cut->faces[0].nbPoints, 4);
  EXPECT_EQ(cut->faces[0].normal.local.z, -1);
  EXPECT_NEAR(faceArea(cut, 0), 1, 1e-6);
  freeObj3d(cut);
  freeObj3d(o);
}

TEST_F(PlaneCut, AnOpenPieceBeforeASolidStillLetsTheSolidBeCapped) {
  obj3dDef *o = meshOf({{5, 0, 0}, {6, 0, 0}, {6, 0, 1}, {5, 0, 1}}, {{0, 1, 2, 3}});
  obj3dDef *cube = unitCube();
  obj3dAdd(o, cube);
  freeObj3d(cube);
  initSegObj3d(o, nullptr);
  plane3dDef plane = planeOf({0, 0, 1}, 0.5f);
  obj3dDef *cut = obj3dPlaneCut(o, &plane);
  EXPECT_EQ(cut->nbFaces, 1 + 1 + 5) << "cap, the open piece, the cube's five faces";
  Topology t = topologyOf(cut);
  EXPECT_FALSE(t.closed);
  int caps = 0;
  for (int f = 0; f < cut->nbFaces; f++) caps += cut->faces[f].normal.local.z == -1;
  EXPECT_EQ(caps, 1);
  freeObj3d(cut);
  freeObj3d(o);
}

TEST_F(PlaneCut, GatheringTheEdgesBehindAPlane) {
  obj3dDef *o = withEdges(unitCube());
  plane3dDef plane = planeOf({0, 0, 1}, 0.5f);
  listDef *start = nullptr;
  addElem(&start, intToElem(0));
  listDef *edges = planeSegList(o, &plane, start);
  EXPECT_EQ(nbElem(edges), 8) << "the four bottom edges and the four upright ones";
  for (listDef *node = edges; node; node = node->next) {
    const segmentDef *e = (const segmentDef *)node->element;
    EXPECT_TRUE(o->points[e->p1].local.z == 0 || o->points[e->p2].local.z == 0);
  }
  obj3dDef *restricted = segListPlaneCut(o, edges, &plane);
  obj3dDef *full = obj3dPlaneCut(o, &plane);
  EXPECT_EQ(restricted->nbPoints, full->nbPoints);
  EXPECT_EQ(restricted->nbFaces, full->nbFaces);
  for (int v = 0; v < restricted->nbPoints; v++) EXPECT_EQ(restricted->points[v].local.z >= 0.5f, true) << v;
  EXPECT_NEAR(massOf(restricted), 0.5, 1e-6);
  expectClosed(restricted);
  freeObj3d(restricted);
  freeObj3d(full);

  // with no edge to cut, every vertex is kept, even where the edge flags
  // take a block of the same size whose last owner left every byte set; the
  // plane crosses the last edge halfway
  const segmentDef &last = o->segments[o->nbSegments - 1];
  const vector3d from = o->points[last.p1].local, to = o->points[last.p2].local;
  const vector3d along = {to.x - from.x, to.y - from.y, to.z - from.z};
  const plane3dDef acrossLast =
      planeOf(along, (along.x * (from.x + to.x) + along.y * (from.y + to.y) + along.z * (from.z + to.z)) / 2);
  for (bool reused : {false, true}) {
    if (reused) {
      char *before = (char *)gMalloc(o->nbSegments + 1);
      memset(before, 1, (size_t)o->nbSegments + 1);
      gFree(before);
    }
    obj3dDef *uncut = segListPlaneCut(o, nullptr, &acrossLast);
    ASSERT_EQ(uncut->nbPoints, 8) << (reused ? "in a reused block" : "");
    // numbered as the edges 3-7, 2-6, 1-5, 0-4 meet them
    const int order[8] = {3, 7, 2, 6, 1, 5, 0, 4};
    for (int v = 0; v < 8; v++) {
      const vector3d &q = uncut->points[v].local, &was = o->points[order[v]].local;
      EXPECT_TRUE(q.x == was.x && q.y == was.y && q.z == was.z) << "corner " << order[v] << " at " << v;
    }
    freeObj3d(uncut);
  }
  // nor does a face without an edge list lose its corner behind the plane;
  // every corner keeps its texture position
  obj3dDef *triangle = meshOf({{0, 0, 1}, {1, 0, 1}, {0, 1, 0}}, {{0, 1, 2}});
  face3dDef &face = triangle->faces[0];
  face.texture = 0;
  face.texturePos = (texturePosDef *)gMalloc(3 * (int)sizeof(texturePosDef));
  for (int k = 0; k < 3; k++) face.texturePos[k] = {10 + 10 * k, 40 + 10 * k};
  obj3dDef *whole = segListPlaneCut(triangle, nullptr, &plane);
  EXPECT_EQ(whole->nbPoints, 3);
  ASSERT_EQ(whole->nbFaces, 1);
  for (int k = 0; k < whole->faces[0].nbPoints; k++) {
    int v = whole->faces[0].points[k];
    const vector3d &q = whole->points[v].local;
    int source = q.x == 1 ? 1 : q.y == 1 ? 2 : 0;
    EXPECT_EQ(whole->faces[0].texturePos[k].u, 10 + 10 * source) << k;
    EXPECT_EQ(whole->faces[0].texturePos[k].v, 40 + 10 * source) << k;
  }
  freeObj3d(whole);
  freeObj3d(triangle);
  EXPECT_EQ(planeSegList(o, &plane, nullptr), nullptr);
  EXPECT_EQ(planeSegList(nullptr, &plane, start), nullptr);
  EXPECT_EQ(planeSegList(o, nullptr, start), nullptr);
  freeList(&edges);
  freeList(&start);

  // from vertex 3 the walk passes through vertex 0 to reach its upright
  start = nullptr;
  addElem(&start, intToElem(3));
  edges = planeSegList(o, &plane, start);
  EXPECT_EQ(nbElem(edges), 8);
  freeList(&edges);
  freeList(&start);
  freeObj3d(o);
}

TEST_F(PlaneCut, VerticesInFrontOfPlanes) {
  obj3dDef *o = unitCube();
  plane3dDef up = planeOf({0, 0, 1}, 0.5f), right = planeOf({1, 0, 0}, 0.5f), down = planeOf({0, 0, -1}, -0.5f);
  listDef *front = verticesInsidePlane(o, &up);
  EXPECT_EQ(listed(front), (std::vector<int>{7, 6, 5, 4}));
  freeList(&front);
  front = verticesInsidePlane(o, &down);
  EXPECT_EQ(listed(front), (std::vector<int>{3, 2, 1, 0}));
  freeList(&front);
  EXPECT_EQ(verticesInsidePlane(nullptr, &up), nullptr);
  EXPECT_EQ(verticesInsidePlane(o, nullptr), nullptr);
  listDef *planes = nullptr;
  addElem(&planes, &right);
  addElem(&planes, &up);
  listDef *both = verticesInsidePlaneList(o, planes);
  EXPECT_EQ(listed(both), (std::vector<int>{7, 5}));
  freeList(&both);
  addElem(&planes, &down);
  EXPECT_EQ(verticesInsidePlaneList(o, planes), nullptr) << "planes that exclude each other";
  EXPECT_EQ(verticesInsidePlaneList(o, nullptr), nullptr);
  EXPECT_EQ(verticesInsidePlaneList(nullptr, planes), nullptr);
  plane3dDef on = planeOf({0, 0, 1}, 0);
  listDef *strict = verticesInsidePlane(o, &on);
  EXPECT_EQ(nbElem(strict), 4) << "vertices on the plane are not in front";
  freeList(&strict);
  freeList(&planes);
  freeObj3d(o);
}

TEST_F(PlaneCut, PlaneFunctions) {
  plane3dDef plane;
  memset(&plane, 0, sizeof plane);
  vector3d a = {0, 0, 1}, b = {1, 0, 1}, c = {0, 1, 1}, d = {2, 0, 1};
  EXPECT_EQ(planeThrough3Points(&a, &b, &d, &plane), 0) << "three points on a line";
  ASSERT_EQ(planeThrough3Points(&a, &b, &c, &plane), 1);
  EXPECT_FLOAT_EQ(plane.normal.local.z, 1);
  EXPECT_FLOAT_EQ(plane.d, 1);
  // a product of length 0.001 is long enough; a longer one is normalised
  vector3d origin = {0, 0, 0}, x = {1, 0, 0}, thin = {0, 0.001f, 0}, wide = {0, 2, 0};
  EXPECT_EQ(planeThrough3Points(&origin, &x, &thin, &plane), 1);
  ASSERT_EQ(planeThrough3Points(&origin, &x, &wide, &plane), 1);
  EXPECT_FLOAT_EQ(plane.normal.local.z, 1);
  ASSERT_EQ(planeThrough3Points(&a, &b, &c, &plane), 1);

  vector3d p = {1, 2, 3};
  projectPoint(&p, &plane);
  EXPECT_FLOAT_EQ(p.x, 1);
  EXPECT_FLOAT_EQ(p.y, 2);
  EXPECT_FLOAT_EQ(p.z, 1) << "onto the plane z = 1";

  point3dDef points[3];
  memset(points, 0, sizeof points);
  points[0].local = {1, 1, 5};
  points[1].local = {3, 0, 5};
  points[2].local = {0, 4, 5};
  vector3d n = {0, 0, 1};
  EXPECT_EQ(pointsTo2dViewCoord(3, points, &n), 3);
  float dx = points[1].view.x - points[2].view.x, dy = points[1].view.y - points[2].view.y;
  EXPECT_NEAR(dx * dx + dy * dy, 25, 1e-4) << "distances in the plane are kept";
  dx = points[1].view.x - points[0].view.x, dy = points[1].view.y - points[0].view.y;
  EXPECT_NEAR(dx * dx + dy * dy, 5, 1e-4) << "from the first point too";
  // and in a slanted plane given by a normal that is not a unit vector
  points[0].local = {1, 0, 0};
  points[1].local = {0, 4, -3};
  points[2].local = {2, -4, 3};
  vector3d slanted = {0, 3, 4};
  pointsTo2dViewCoord(3, points, &slanted);
  const float squares[3][3] = {{0, 26, 26}, {26, 0, 104}, {26, 104, 0}};
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) {
      dx = points[i].view.x - points[j].view.x, dy = points[i].view.y - points[j].view.y;
      EXPECT_NEAR(dx * dx + dy * dy, squares[i][j], 1e-3) << i << " to " << j;
    }
}

}  // namespace
