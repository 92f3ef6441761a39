// Bezier patch objects: the ready-made single patch and cube, copies,
// tessellations and control nets, moves and continuity across links, and
// meshes converted into patches that tessellate back into the same solid.
#include <math.h>
#include <string.h>

#include <algorithm>
#include <array>

#include "3dpatch.h"
#include "shapetest.h"

namespace {

using Patch = ModellingTest;

const vector3d origin = {0, 0, 0};

vector3d pointOf(const patch3dDef *p, int i) { return p->points[i].local; }

// The mirror image of p through e.
vector3d mirror(const vector3d &p, const vector3d &e) { return {2 * e.x - p.x, 2 * e.y - p.y, 2 * e.z - p.z}; }

void expectAllFacesFace(const obj3dDef *o, const vector3d &normal) {
  for (int f = 0; f < o->nbFaces; f++) EXPECT_TRUE(near3(o->faces[f].normal.local, normal)) << "face " << f;
}

std::vector<vector3d> allPoints(const patch3dDef *p) {
  std::vector<vector3d> out;
  for (int i = 0; i < p->nbPoints; i++) out.push_back(p->points[i].local);
  return out;
}

bool samePoints(const std::vector<vector3d> &a, const std::vector<vector3d> &b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++)
    if (!near3(a[i], b[i], 0)) return false;
  return true;
}

// --- ready-made objects ---

TEST_F(Patch, ASinglePatchIsAFlatSquareAboveItsCentre) {
  patch3dDef *p = patch3dSingle(10, &origin);
  ASSERT_EQ(p->nbPoints, 16);
  ASSERT_EQ(p->nbPatches, 1);
  ASSERT_EQ(p->nbLinks, 4);
  EXPECT_TRUE(near3(pointOf(p, 0), {-5, 5, 5}));
  EXPECT_TRUE(near3(pointOf(p, 15), {5, -5, 5}));
  EXPECT_TRUE(near3(pointOf(p, 5), {-2.5f, 2.5f, 5}));
  EXPECT_TRUE(near3(pointOf(p, 10), {2.5f, -2.5f, 5}));
  for (int n : {0, 1, 4, 8}) {
    obj3dDef *o = patch3dToObj3d(p, n);
    ASSERT_NE(o, nullptr);
    int steps = n < 1 ? 1 : n;  // no step count below one
    EXPECT_EQ(o->nbPoints, (steps + 1) * (steps + 1));
    EXPECT_EQ(o->nbFaces, steps * steps);
    for (int i = 0; i < o->nbPoints; i++) EXPECT_FLOAT_EQ(o->points[i].local.z, 5);
    expectAllFacesFace(o, {0, 0, 1});
    EXPECT_NEAR(meshArea(o), 100, 1e-3);
    freeObj3d(o);
  }
  freePatch3dObj(p);
}

TEST_F(Patch, ThePatchCubeIsAClosedCubeOfSixPatchesJoinedByTwelveLinks) {
  REQUIRE_TOOL("admesh", "admesh");
  patch3dDef *p = patch3dCube(2, &origin);
  ASSERT_EQ(p->nbPoints, 56);
  ASSERT_EQ(p->nbPatches, 6);
  ASSERT_EQ(p->nbLinks, 12);
  for (int l = 0; l < 12; l++) EXPECT_NE(p->links[l].patch1, p->links[l].patch2) << l;
  obj3dDef *net = patch3dWrapToObj3d(p);
  EXPECT_EQ(net->nbPoints, 56);
  for (int i = 0; i < 56; i++) {
    const point3dDef &v = net->points[i];
    EXPECT_EQ(v.attribute | v.weight | v.attribute2 | v.attribute3, 0) << "vertex " << i << " carries no marks";
  }
  ASSERT_EQ(net->nbFaces, 54);
  // nine quadrangles a patch, (G[r][c], G[r + 1][c], G[r + 1][c + 1],
  // G[r][c + 1]) row by row, with their edges
  for (int f = 0; f < 54; f++) {
    const int *g = p->patches[f / 9].pointIndexes, r = f % 9 / 3, c = f % 3;
    EXPECT_EQ(cornersOf(net, f), (std::vector<int>{g[4 * r + c], g[4 * r + 4 + c], g[4 * r + 5 + c], g[4 * r + c + 1]}))
        << "face " << f;
  }
  EXPECT_EQ(edgeProblems(net), "");
  EXPECT_GT(net->nbSegments, 0);
  freeObj3d(net);
  EXPECT_EQ(patch3dWrapToObj3d(nullptr), nullptr);
  obj3dDef *o = patch3dToObj3d(p, 6);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->nbPoints, 6 * 49);
  EXPECT_EQ(o->nbFaces, 6 * 36);
  Topology t = weldedTopology(o);
  EXPECT_TRUE(t.closed && t.oriented);
  EXPECT_EQ(t.euler(), 2);
  AdmeshReport report = admeshReport(o);
  EXPECT_ADMESH_CLOSED_OUTWARDS(report);
  EXPECT_NEAR(report.volume, 8, 1e-3) << report.text;
  freeObj3d(o);
  freePatch3dObj(p);
}

// The row one step inside a four-sided patch from its side holding the
// given four points in their order, or none when no side holds them.
std::vector<int> rowInsideAlong(const patchDef &patch, const int edge[4]) {
  const int *g = patch.pointIndexes;
  // each side as (first corner, step along it, step inwards)
  const int sides[4][3] = {{0, 1, 4}, {12, 1, -4}, {0, 4, 1}, {3, 4, -1}};
  for (const auto &s : sides)
    for (int reversed = 0; reversed < 2; reversed++) {
      std::vector<int> inside;
      for (int j = 0; j < 4; j++) {
        int at = s[0] + s[1] * (reversed ? 3 - j : j);
        if (g[at] != edge[j]) break;
        inside.push_back(g[at + s[2]]);
      }
      if (inside.size() == 4) return inside;
    }
  return {};
}

// Every link's edge is a side of both its patches, the side rows of
// four-sided patches are their rows next to that side, point by point, and
// each patch lists the links of its sides: on the ready-made objects and on
// converted meshes, whose links take their patches from their edges' faces.
TEST_F(Patch, EveryLinkJoinsSidesOfItsPatchesWithTheirRowsInside) {
  obj3dDef *cube = withEdges(unitCube()), *tetra = withEdges(tetrahedron());
  struct {
    const char *name;
    patch3dDef *p;
    const obj3dDef *from;
  } objects[] = {{"single", patch3dSingle(10, &origin), nullptr},
                 {"cube", patch3dCube(4, &origin), nullptr},
                 {"converted cube", obj3dToPatch3d(cube), cube},
                 {"converted tetrahedron", obj3dToPatch3d(tetra), tetra}};
  for (const auto &o : objects) {
    SCOPED_TRACE(o.name);
    patch3dDef *p = o.p;
    ASSERT_NE(p, nullptr);
    for (int l = 0; l < p->nbLinks; l++) {
      const patchLinkDef &link = p->links[l];
      if (o.from) {
        EXPECT_EQ(link.patch1 - p->patches, o.from->segments[l].face1 - o.from->faces) << "link " << l;
        EXPECT_EQ(link.patch2 - p->patches, o.from->segments[l].face2 - o.from->faces) << "link " << l;
      }
      if (link.patch1->kind == PATCH_FOUR_SIDED) {
        EXPECT_EQ(rowInsideAlong(*link.patch1, link.edgePoints),
                  std::vector<int>(link.side1Points, link.side1Points + 4))
            << "link " << l;
      }
      if (link.patch2->kind == PATCH_FOUR_SIDED) {
        EXPECT_EQ(rowInsideAlong(*link.patch2, link.edgePoints),
                  std::vector<int>(link.side2Points, link.side2Points + 4))
            << "link " << l;
      }
      for (const patchDef *patch : {link.patch1, link.patch2}) {
        int listed = 0;
        for (const patchLinkDef *e : patch->edgeLinks) listed += e == &link;
        EXPECT_EQ(listed, 1) << "link " << l << " in patch " << patch - p->patches;
      }
    }
    for (int k = 0; k < p->nbPatches; k++)
      if (p->patches[k].kind == PATCH_THREE_SIDED) {
        EXPECT_EQ(p->patches[k].edgeLinks[3], nullptr) << k;
      }
    freePatch3dObj(p);
  }
  freeObj3d(cube);
  freeObj3d(tetra);
}

TEST_F(Patch, ACopyOwnsItsArraysAndPointsIntoThem) {
  patch3dDef *p = patch3dCube(2, &origin);
  patch3dDef *copy = patch3dObjDup(p);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy->points, p->points);
  for (int i = 0; i < 6; i++)
    for (int l = 0; l < 4; l++)
      EXPECT_EQ(copy->patches[i].edgeLinks[l] - copy->links, p->patches[i].edgeLinks[l] - p->links);
  for (int l = 0; l < 12; l++) {
    EXPECT_EQ(copy->links[l].patch1 - copy->patches, p->links[l].patch1 - p->patches);
    EXPECT_EQ(copy->links[l].patch2 - copy->patches, p->links[l].patch2 - p->patches);
  }
  std::vector<vector3d> before = allPoints(p);
  EXPECT_TRUE(samePoints(allPoints(copy), before));
  for (int i = 0; i < 6; i++) {
    EXPECT_EQ(copy->patches[i].kind, p->patches[i].kind);
    EXPECT_EQ(memcmp(copy->patches[i].pointIndexes, p->patches[i].pointIndexes, sizeof p->patches[i].pointIndexes), 0)
        << i;
  }
  for (int l = 0; l < 12; l++) {
    const patchLinkDef &a = p->links[l], &b = copy->links[l];
    EXPECT_EQ(std::vector<int>(b.edgePoints, b.edgePoints + 4), std::vector<int>(a.edgePoints, a.edgePoints + 4));
    EXPECT_EQ(std::vector<int>(b.side1Points, b.side1Points + 4), std::vector<int>(a.side1Points, a.side1Points + 4));
    EXPECT_EQ(std::vector<int>(b.side2Points, b.side2Points + 4), std::vector<int>(a.side2Points, a.side2Points + 4));
  }
  patch3dChangeContinuity(copy, 4, 2);
  EXPECT_TRUE(samePoints(allPoints(p), before)) << "the original is untouched";
  EXPECT_EQ(p->links[0].continuity, 0);
  freePatch3dObj(copy);
  freePatch3dObj(p);
  EXPECT_EQ(patch3dObjDup(nullptr), nullptr);
  freePatch3dObj(nullptr);
}

// --- moves and continuity ---

TEST_F(Patch, OnTheSinglePatchMovesAndContinuityTouchOnlyThePointMoved) {
  patch3dDef *p = patch3dSingle(10, &origin);
  std::vector<vector3d> before = allPoints(p);
  // its links join it to itself: no continuity to keep, none to change
  for (int i : {1, 5, 6, 9, 10}) {
    for (int c : {1, 2}) patch3dChangeContinuity(p, i, c);
    EXPECT_TRUE(samePoints(allPoints(p), before)) << i;
  }
  point3dDef moved = p->points[5];
  moved.local.z = 9;
  patch3dMoveCtrlPt(p, 5, &moved);
  before[5].z = 9;
  EXPECT_TRUE(samePoints(allPoints(p), before));
  moved.local = {-6, 6, 5};
  patch3dMoveCtrlPt(p, 0, &moved);
  before[0] = moved.local;
  EXPECT_TRUE(samePoints(allPoints(p), before)) << "the first point moves too";
  patch3dMoveCtrlPt(p, 16, &moved);
  patch3dMoveCtrlPt(p, -1, &moved);
  patch3dMoveCtrlPt(p, 5, nullptr);
  patch3dMoveCtrlPt(nullptr, 5, &moved);
  patch3dChangeContinuity(nullptr, 5, 1);
  EXPECT_TRUE(samePoints(allPoints(p), before));
  freePatch3dObj(p);
  // across the cube's links, all C0, a side point moves alone as well
  p = patch3dCube(4, &origin);
  before = allPoints(p);
  moved = p->points[5];
  moved.local.z = 9;
  patch3dMoveCtrlPt(p, 5, &moved);
  before[5].z = 9;
  EXPECT_TRUE(samePoints(allPoints(p), before));
  freePatch3dObj(p);
}

TEST_F(Patch, C2OnACubeLinkMirrorsItsSideRowsAndMovesKeepThemMirrored) {
  patch3dDef *p = patch3dCube(4, &origin);
  std::vector<vector3d> before = allPoints(p);
  patch3dChangeContinuity(p, 4, 2);
  EXPECT_EQ(p->links[0].continuity, 2);
  const int edge[4] = {0, 4, 8, 12}, side1[4] = {1, 5, 9, 13}, side2[4] = {16, 17, 18, 19};
  for (int j = 0; j < 4; j++) {
    EXPECT_TRUE(near3(pointOf(p, side2[j]), mirror(pointOf(p, side1[j]), pointOf(p, edge[j])))) << j;
    // half way between the two sides' offsets from the edge point
    const vector3d &e = before[edge[j]], &s1 = before[side1[j]], &s2 = before[side2[j]];
    const vector3d m = {(s1.x - s2.x) / 2, (s1.y - s2.y) / 2, (s1.z - s2.z) / 2};
    EXPECT_TRUE(near3(pointOf(p, side1[j]), {e.x + m.x, e.y + m.y, e.z + m.z})) << j;
  }
  for (int i = 0; i < 56; i++) {
    bool onLink = false;
    for (int j = 0; j < 4; j++) onLink = onLink || i == side1[j] || i == side2[j];
    if (!onLink) {
      EXPECT_TRUE(near3(pointOf(p, i), before[i], 0)) << "point " << i << " is not link 0's";
    }
  }
  // a side point moved, at each place along the link and from either
  // side, takes its partner to its mirror image and no other point
  struct Move {
    int point, partner, edge;
  } moves[] = {{5, 17, 4}, {1, 16, 0}, {13, 19, 12}, {18, 9, 8}};
  for (const Move &m : moves) {
    before = allPoints(p);
    point3dDef moved = p->points[m.point];
    moved.local.x += 0.5f;
    moved.local.z -= 0.25f;
    patch3dMoveCtrlPt(p, m.point, &moved);
    EXPECT_TRUE(near3(pointOf(p, m.partner), mirror(moved.local, pointOf(p, m.edge)))) << m.point;
    before[m.point] = moved.local;
    before[m.partner] = pointOf(p, m.partner);
    EXPECT_TRUE(samePoints(allPoints(p), before)) << m.point;
  }
  freePatch3dObj(p);
}

// The link changed is the first whose edge holds the point: link 0 for its
// last edge point 12, link 1 (the top's border with y = -h) for 15; a
// continuity outside 0 to 2 changes none.
TEST_F(Patch, ContinuityChangesTheFirstLinkThroughThePoint) {
  struct Case {
    int point, continuity, link;
  } cases[] = {{12, 2, 0}, {15, 2, 1}, {15, -1, -1}, {15, 3, -1}};
  for (const Case &c : cases) {
    patch3dDef *p = patch3dCube(4, &origin);
    patch3dChangeContinuity(p, c.point, c.continuity);
    for (int l = 0; l < 12; l++)
      EXPECT_EQ(p->links[l].continuity, l == c.link ? c.continuity : 0) << c.point << " " << l;
    freePatch3dObj(p);
  }
}

TEST_F(Patch, C1LinesTheSideRowsUpKeepingTheirDistancesAndLoweringMovesNothing) {
  patch3dDef *p = patch3dCube(4, &origin);
  patch3dChangeContinuity(p, 0, 1);
  ASSERT_EQ(p->links[0].continuity, 1);
  for (int j = 0; j < 4; j++) {
    vector3d e = pointOf(p, p->links[0].edgePoints[j]), a, b, cross;
    vectorSub(&a, &p->points[p->links[0].side1Points[j]].local, &e);
    vectorSub(&b, &e, &p->points[p->links[0].side2Points[j]].local);
    vectorCross(&cross, &a, &b);
    EXPECT_NEAR(vectorLen(&cross), 0, 1e-5) << "on one line";
    EXPECT_GT(vectorDot(&a, &b), 0) << "the edge point between them";
    EXPECT_NEAR(vectorLen(&a), 1, 1e-5) << "distances kept";
    EXPECT_NEAR(vectorLen(&b), 1, 1e-5);
  }
  // moving a side point keeps the other on the line, at its distance
  point3dDef moved = p->points[5];
  moved.local = {-1, 0.5f, 2.5f};
  patch3dMoveCtrlPt(p, 5, &moved);
  vector3d away, e = pointOf(p, 4);
  vectorSub(&away, &e, &moved.local);
  vectorNorm(&away);
  vectorAdd(&away, &e, &away);
  EXPECT_TRUE(near3(pointOf(p, 17), away));

  patch3dChangeContinuity(p, 0, 2);
  EXPECT_EQ(p->links[0].continuity, 2);
  std::vector<vector3d> before = allPoints(p);
  patch3dChangeContinuity(p, 0, 0);
  EXPECT_EQ(p->links[0].continuity, 0);
  patch3dChangeContinuity(p, 0, 3);
  EXPECT_EQ(p->links[0].continuity, 0) << "no such continuity";
  EXPECT_TRUE(samePoints(allPoints(p), before));
  freePatch3dObj(p);
}

// --- meshes into patches ---

TEST_F(Patch, AFlatQuadrangleBecomesOnePatchWithItsInnerPointsAtTheThirds) {
  EXPECT_EQ(obj3dToPatch3d(nullptr), nullptr);
  obj3dDef *quad = withEdges(meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}}));
  patch3dDef *p = obj3dToPatch3d(quad);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->nbPoints, 16);
  EXPECT_EQ(p->nbPatches, 1);
  EXPECT_EQ(p->nbLinks, 4);
  for (int l = 0; l < 4; l++) EXPECT_EQ(p->links[l].patch1, p->links[l].patch2);
  const vector3d inner[4] = {
      {1.0f / 3, 1.0f / 3, 0}, {1.0f / 3, 2.0f / 3, 0}, {2.0f / 3, 1.0f / 3, 0}, {2.0f / 3, 2.0f / 3, 0}};
  for (int i = 0; i < 4; i++) EXPECT_TRUE(near3(pointOf(p, 12 + i), inner[i])) << i;
  obj3dDef *o = patch3dToObj3d(p, 8);
  EXPECT_NEAR(meshArea(o), 1, 1e-5);
  vector3d low, high;
  obj3dExtent(o, &low, &high);
  EXPECT_TRUE(near3(low, {0, 0, 0}) && near3(high, {1, 1, 0}));
  expectAllFacesFace(o, {0, 0, 1});
  freeObj3d(o);
  freePatch3dObj(p);
  freeObj3d(quad);
}

TEST_F(Patch, ATriangleBecomesAThreeSidedPatchAroundItsCentroidWithATriangleNet) {
  obj3dDef *triangle = withEdges(meshOf({{0, 0, 0}, {3, 0, 0}, {0, 3, 0}}, {{0, 1, 2}}));
  patch3dDef *p = obj3dToPatch3d(triangle);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->nbPoints, 10);
  EXPECT_EQ(p->nbPatches, 1);
  EXPECT_EQ(p->patches[0].kind, PATCH_THREE_SIDED);
  EXPECT_EQ(p->nbLinks, 3);
  EXPECT_EQ(p->patches[0].edgeLinks[3], nullptr);
  EXPECT_TRUE(near3(pointOf(p, 9), {1, 1, 0}));
  // its control net: nine triangles over the ten points, tiling the flat
  // triangle
  obj3dDef *net = patch3dWrapToObj3d(p);
  ASSERT_NE(net, nullptr);
  ASSERT_EQ(net->nbFaces, 9);
  const int *t = p->patches[0].pointIndexes;
  const int triangles[9][3] = {{0, 1, 2}, {1, 3, 4}, {1, 4, 2}, {2, 4, 5}, {3, 6, 7},
                               {3, 7, 4}, {4, 7, 8}, {4, 8, 5}, {5, 8, 9}};
  for (int f = 0; f < 9; f++)
    EXPECT_EQ(cornersOf(net, f), (std::vector<int>{t[triangles[f][0]], t[triangles[f][1]], t[triangles[f][2]]}))
        << "face " << f;
  EXPECT_NEAR(meshArea(net), 4.5, 1e-4);
  freeObj3d(net);
  const int n = 5;
  obj3dDef *o = patch3dToObj3d(p, n);
  int atCorner = 0;
  for (int i = 0; i < o->nbPoints; i++) atCorner += near3(o->points[i].local, {0, 0, 0});
  EXPECT_EQ(atCorner, n + 1) << "the first row shrinks into the corner";
  EXPECT_NEAR(meshArea(o), 4.5, 1e-4);
  // control points evenly spaced along each raised row and across them:
  // vertex (j, k) lies k/n of the way from the corner to the point j/n
  // along the far side
  for (int j = 0; j <= n; j++)
    for (int k = 0; k <= n; k++) {
      float along = float(j) / n, out = float(k) / n;
      EXPECT_TRUE(near3(o->points[(n + 1) * j + k].local, {3 * out * (1 - along), 3 * out * along, 0}))
          << j << ", " << k;
    }
  freeObj3d(o);
  freePatch3dObj(p);
  freeObj3d(triangle);
}

TEST_F(Patch, FacesSharingAnEdgeShareItsPointsSoTheirBordersAreOneCurve) {
  obj3dDef *two = withEdges(
      meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 1}, {2, 1, 1}}, {{0, 1, 2, 3}, {1, 4, 5, 2}}));
  patch3dDef *p = obj3dToPatch3d(two);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->nbPoints, 6 + 2 * 7 + 8);
  // the shared edge 1-2: the last row of the first patch (its side from
  // corner 1 to corner 2), the first row of the second (from its corner 0
  // to its corner 3)
  const int *a = p->patches[0].pointIndexes, *b = p->patches[1].pointIndexes;
  for (int k = 0; k < 4; k++) EXPECT_EQ(a[12 + k], b[k]) << k;
  const patchLinkDef *shared = p->patches[0].edgeLinks[1];
  EXPECT_EQ(shared, p->patches[1].edgeLinks[3]);
  EXPECT_NE(shared->patch1, shared->patch2);
  obj3dDef *o = patch3dToObj3d(p, 4);
  // row 3 of the first patch's grid, row 0 of the second's
  for (int j = 0; j <= 4; j++) EXPECT_TRUE(near3(o->points[5 * j + 4].local, o->points[25 + 5 * j].local)) << j;
  freeObj3d(o);
  freePatch3dObj(p);
  freeObj3d(two);
}

TEST_F(Patch, ACubeConvertedToSixPatchesTessellatesBackIntoTheClosedCube) {
  REQUIRE_TOOL("admesh", "admesh");
  for (bool edges : {true, false}) {
    SCOPED_TRACE(edges ? "with an edge list" : "without one");
    obj3dDef *cube = edges ? withEdges(unitCube()) : unitCube();
    patch3dDef *p = obj3dToPatch3d(cube);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->nbPoints, 8 + 24 + 24);
    EXPECT_EQ(p->nbPatches, 6);
    ASSERT_EQ(p->nbLinks, 12);
    for (int l = 0; l < 12; l++) {
      EXPECT_NE(p->links[l].patch1, p->links[l].patch2) << l;
      for (int k = 0; k < 4; k++) EXPECT_NE(p->links[l].side1Points[k], PATCH_NO_SIDE);
    }
    obj3dDef *o = patch3dToObj3d(p, 8);
    Topology t = weldedTopology(o);
    EXPECT_TRUE(t.closed && t.oriented);
    EXPECT_EQ(t.euler(), 2);
    AdmeshReport report = admeshReport(o);
    EXPECT_ADMESH_CLOSED_OUTWARDS(report);
    EXPECT_NEAR(report.volume, 1, 1e-4) << report.text;
    freeObj3d(o);
    freePatch3dObj(p);
    freeObj3d(cube);
  }
}

TEST_F(Patch, SideRowsOfAConvertedCubeBendBothFacesAtAnEdge) {
  obj3dDef *cube = withEdges(unitCube());
  patch3dDef *p = obj3dToPatch3d(cube);
  const patchLinkDef *link = &p->links[0];
  for (int j = 0; j < 4; j++) {
    // one row inside each face, a third of the way across
    vector3d d1, d2;
    vectorSub(&d1, &p->points[link->side1Points[j]].local, &p->points[link->edgePoints[j]].local);
    vectorSub(&d2, &p->points[link->side2Points[j]].local, &p->points[link->edgePoints[j]].local);
    EXPECT_NEAR(vectorLen(&d1), 1.0f / 3, 1e-5) << j;
    EXPECT_NEAR(vectorLen(&d2), 1.0f / 3, 1e-5) << j;
    EXPECT_NEAR(vectorDot(&d1, &d2), 0, 1e-6) << "the cube's faces meet square";
  }
  patch3dChangeContinuity(p, link->edgePoints[1], 2);
  EXPECT_EQ(link->continuity, 2);
  for (int j = 0; j < 4; j++)
    EXPECT_TRUE(near3(pointOf(p, link->side2Points[j]),
                      mirror(pointOf(p, link->side1Points[j]), pointOf(p, link->edgePoints[j]))));
  freePatch3dObj(p);
  freeObj3d(cube);
}

TEST_F(Patch, ATriangleMeshGivesThreeSidedPatchesWhoseLinksAreLeftAlone) {
  REQUIRE_TOOL("admesh", "admesh");
  obj3dDef *tetra = withEdges(tetrahedron());
  patch3dDef *p = obj3dToPatch3d(tetra);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->nbPoints, 4 + 12 + 4);
  for (int l = 0; l < p->nbLinks; l++) EXPECT_EQ(p->links[l].side1Points[0], PATCH_NO_SIDE);
  std::vector<vector3d> before = allPoints(p);
  for (int i = 0; i < p->nbPoints; i++) patch3dChangeContinuity(p, i, 2);
  EXPECT_TRUE(samePoints(allPoints(p), before)) << "no row of four to line up";
  point3dDef moved = p->points[4];
  moved.local.z += 1;
  patch3dMoveCtrlPt(p, 4, &moved);
  before[4] = moved.local;
  EXPECT_TRUE(samePoints(allPoints(p), before));
  moved.local.z -= 1;
  patch3dMoveCtrlPt(p, 4, &moved);
  obj3dDef *o = patch3dToObj3d(p, 6);
  // the corners where three-sided patches shrink a row leave empty faces
  obj3dDef *welded = weldedMesh(o);
  Topology t = topologyOf(welded);
  EXPECT_TRUE(t.closed && t.oriented);
  AdmeshReport report = admeshReport(welded);
  EXPECT_ADMESH_CLOSED_OUTWARDS(report);
  EXPECT_NEAR(report.volume, 1.0 / 6, 1e-4) << report.text;
  freeObj3d(welded);
  freeObj3d(o);
  freePatch3dObj(p);
  freeObj3d(tetra);
}

// A patch naming a point outside the object, in any place it uses, makes no
// mesh; the six places a three-sided patch leaves unused are not read.
TEST_F(Patch, MeshesOfPatchesNamingMissingPointsAreRefused) {
  obj3dDef *triangle = withEdges(meshOf({{0, 0, 0}, {3, 0, 0}, {0, 3, 0}}, {{0, 1, 2}}));
  struct Case {
    bool threeSided;
    int place, index;
    bool made;
  } cases[] = {{false, 7, 16, false}, {false, 0, -1, false}, {false, 15, 16, false}, {false, 15, 15, true},
               {true, 9, 10, false},  {true, 0, -1, false},  {true, 9, 9, true},     {true, 10, 99, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.threeSided ? "three-sided" : "four-sided") << " place " << c.place
                                      << " index " << c.index);
    patch3dDef *p = c.threeSided ? obj3dToPatch3d(triangle) : patch3dSingle(1, &origin);
    ASSERT_NE(p, nullptr);
    p->patches[0].pointIndexes[c.place] = c.index;
    for (obj3dDef *o : {patch3dToObj3d(p, 4), patch3dWrapToObj3d(p)}) {
      EXPECT_EQ(o != nullptr, c.made);
      if (o) freeObj3d(o);
    }
    freePatch3dObj(p);
  }
  EXPECT_EQ(patch3dToObj3d(nullptr, 4), nullptr);
  freeObj3d(triangle);
}

// A mesh whose face names a vertex it does not have is not converted.
TEST_F(Patch, AMeshWhoseFacesNameMissingVerticesIsRefused) {
  const std::vector<vector3d> square = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  for (int corner : {-1, 4}) {
    obj3dDef *o = meshOf(square, {{0, 1, 2, 3}});
    o->faces[0].points[0] = corner;
    EXPECT_EQ(obj3dToPatch3d(o), nullptr) << corner;
    o->faces[0].points[0] = 0;
    freeObj3d(o);
  }
}

// The mesh with each face's corners started `by` places later, so that
// its faces' sides meet their edges from either end.
obj3dDef *turned(obj3dDef *mesh, int by) {
  for (int f = 0; f < mesh->nbFaces; f++) {
    face3dDef &face = mesh->faces[f];
    std::rotate(face.points, face.points + by % face.nbPoints, face.points + face.nbPoints);
  }
  return withEdges(mesh);
}

// Each side of a converted patch runs from corner to corner through its
// edge's points at a third and two thirds of the way, in that order, from
// whichever end the edge starts.
TEST_F(Patch, ConvertedSidesRunThroughTheirEdgeThirdsInOrder) {
  for (obj3dDef *mesh : {turned(unitCube(), 0), turned(unitCube(), 1), turned(unitCube(), 2), turned(unitCube(), 3),
                         turned(tetrahedron(), 0), turned(tetrahedron(), 1), turned(tetrahedron(), 2)}) {
    patch3dDef *p = obj3dToPatch3d(mesh);
    ASSERT_NE(p, nullptr);
    for (int k = 0; k < p->nbPatches; k++) {
      const int *t = p->patches[k].pointIndexes;
      std::vector<std::array<int, 4>> sides;
      if (p->patches[k].kind == PATCH_FOUR_SIDED)
        sides = {{t[0], t[1], t[2], t[3]},
                 {t[12], t[13], t[14], t[15]},
                 {t[0], t[4], t[8], t[12]},
                 {t[3], t[7], t[11], t[15]}};
      else
        sides = {{t[0], t[1], t[3], t[6]}, {t[6], t[7], t[8], t[9]}, {t[0], t[2], t[5], t[9]}};
      for (const auto &side : sides) {
        const vector3d a = pointOf(p, side[0]), b = pointOf(p, side[3]);
        for (int j = 1; j <= 2; j++) {
          const vector3d at = {a.x + (b.x - a.x) * j / 3, a.y + (b.y - a.y) * j / 3, a.z + (b.z - a.z) * j / 3};
          EXPECT_TRUE(near3(pointOf(p, side[j]), at))
              << "patch " << k << " from point " << side[0] << " to " << side[3];
        }
      }
    }
    freePatch3dObj(p);
    freeObj3d(mesh);
  }
}

}  // namespace
