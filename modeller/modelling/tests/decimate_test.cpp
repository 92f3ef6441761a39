// Decimation: the costs of vertices on flat, folded and two-coloured
// surfaces, single collapses checked against the adjacency structure, and
// whole decimations that keep a subset of the input vertices, keep borders
// and colour seams, stay closed, report their progress and give the same
// result when another decimation runs inside their progress callback.
#include <math.h>
#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include <fcntl.h>
#include <stdio.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include "3ddecima.h"
#include "3dedge.h"
#include "3dface.h"
#include "3dmat.h"
#include "child_process.h"
#include "sanitizers.h"
#include "shapetest.h"

namespace {

using Decimate = ModellingTest;

typedef std::tuple<float, float, float> Position;

std::set<Position> positionsOf(const obj3dDef *o) {
  std::set<Position> out;
  for (int i = 0; i < o->nbPoints; i++) out.insert({o->points[i].local.x, o->points[i].local.y, o->points[i].local.z});
  return out;
}

bool subsetOf(const std::set<Position> &part, const std::set<Position> &whole) {
  for (const Position &p : part)
    if (!whole.count(p)) return false;
  return true;
}

// n x n unit quadrangles in z = 0, vertex (n + 1) r + c at (c, r), facing +z,
// the left half coloured red and the right half blue when two-coloured.
obj3dDef *grid(int n, bool twoColours = false) {
  std::vector<vector3d> p;
  std::vector<std::vector<int>> f;
  for (int r = 0; r <= n; r++)
    for (int c = 0; c <= n; c++) p.push_back({float(c), float(r), 0});
  for (int r = 0; r < n; r++)
    for (int c = 0; c < n; c++)
      f.push_back({(n + 1) * r + c, (n + 1) * r + c + 1, (n + 1) * (r + 1) + c + 1, (n + 1) * (r + 1) + c});
  obj3dDef *o = withEdges(meshOf(p, f));
  for (int i = 0; i < o->nbFaces && twoColours; i++) {
    bool left = i % n < n / 2;
    o->faces[i].red = left ? 255 : 0;
    o->faces[i].green = 0;
    o->faces[i].blue = left ? 0 : 255;
  }
  return o;
}

// Signed area of the faces projected on z = 0: fixed by the border of a flat
// disc, however its inside folds.
double signedAreaZ(const obj3dDef *o) {
  double area = 0;
  for (int f = 0; f < o->nbFaces; f++) {
    const face3dDef &face = o->faces[f];
    for (int k = 0; k < face.nbPoints; k++) {
      const vector3d &a = o->points[face.points[k]].local, &b = o->points[face.points[(k + 1) % face.nbPoints]].local;
      area += ((double)a.x * b.y - (double)b.x * a.y) / 2;
    }
  }
  return area;
}

bool allTriangles(const obj3dDef *o) {
  for (int f = 0; f < o->nbFaces; f++)
    if (o->faces[f].nbPoints != 3) return false;
  return true;
}

// --- costs ---

TEST_F(Decimate, EveryCornerOfATriangulatedCubeCostsHalfAlongAUnitEdge) {
  obj3dDef *cube = withEdges(unitCube());
  obj3dTriangulate(cube);
  linkObj3dDef *link = buildLinkObj3d(cube);
  EXPECT_EQ(linkObj3dCheck(link), 1);
  int targets[8];
  for (int v = 0; v < 8; v++) {
    EXPECT_FLOAT_EQ(edgeCostAtVertex(link, v), 0.5f) << v;
    int w = targets[v] = edgeCostCollapseTarget(link, v);
    ASSERT_GE(w, 0);
    vector3d d;
    vectorSub(&d, &cube->points[v].local, &cube->points[w].local);
    EXPECT_FLOAT_EQ(vectorLen(&d), 1) << v;
  }
  // no structure or no such vertex: no cost
  for (int v : {-1, 8}) EXPECT_EQ(edgeCostAtVertex(link, v), -1.0f) << v;
  EXPECT_EQ(edgeCostAtVertex(nullptr, 0), -1.0f);
  freeLinkObj3d(link);
  // of a corner's three unit edges, all costing the same, the newest (the
  // last in the structure's edge order, which the freed mesh keeps) wins
  for (int v = 0; v < 8; v++) {
    int newest = -1;
    for (int s = 0; s < cube->nbSegments; s++) {
      const segmentDef &e = cube->segments[s];
      vector3d d;
      vectorSub(&d, &cube->points[e.p1].local, &cube->points[e.p2].local);
      if ((e.p1 == v || e.p2 == v) && fabsf(vectorLen(&d) - 1) < 1e-5f) newest = e.p1 == v ? e.p2 : e.p1;
    }
    EXPECT_EQ(targets[v], newest) << v;
  }
  freeObj3d(cube);
}

// On a triangulated cube every edge, from either end, costs half its
// length (the third side at a corner is square to both faces): twelve
// sides of 1 and six diagonals of the square root of 2. On a flat grid an
// inner edge costs nothing and a border edge (one face) cannot go.
TEST_F(Decimate, AnEdgeCostsItsBendTimesItsLengthAndABorderEdgeCannotGo) {
  obj3dDef *cube = withEdges(unitCube());
  obj3dTriangulate(cube);
  linkObj3dDef *link = buildLinkObj3d(cube);
  ASSERT_EQ(cube->nbSegments, 18);
  int sides = 0, diagonals = 0;
  for (int i = 0; i < cube->nbSegments; i++) {
    float cost = edgeCollapseCost(link, i, 1);
    EXPECT_FLOAT_EQ(edgeCollapseCost(link, i, 0), cost) << i;
    sides += fabsf(cost - 0.5f) < 1e-5f;
    diagonals += fabsf(cost - 0.5f * sqrtf(2)) < 1e-5f;
  }
  EXPECT_EQ(sides, 12);
  EXPECT_EQ(diagonals, 6);
  for (int outside : {-1, 1 << 20}) EXPECT_EQ(edgeCollapseCost(link, outside, 1), -1.0f);
  freeLinkObj3d(link);
  freeObj3d(cube);

  obj3dDef *o = grid(2);
  obj3dTriangulate(o);
  link = buildLinkObj3d(o);
  ASSERT_EQ(o->nbSegments, 16);
  int borders = 0, flat = 0;
  for (int i = 0; i < o->nbSegments; i++) {
    float cost = edgeCollapseCost(link, i, 1);
    borders += cost == -1.0f;
    flat += cost == 0.0f;
  }
  EXPECT_EQ(borders, 8);
  EXPECT_EQ(flat, 8);
  freeLinkObj3d(link);

  const struct {
    int vertex, uses;
  } corners[] = {{o->faces[0].points[0], 1}, {o->faces[0].points[2], 1}, {-1, 0}, {o->nbPoints, 0}};
  for (const auto &c : corners) EXPECT_EQ(edgeCostHasVertex(&o->faces[0], c.vertex), c.uses) << c.vertex;
  freeObj3d(o);

  // the grid folded along x = 1 (its right column risen to z = 1): an edge
  // from the fold's middle vertex 4 costs nothing when its other end goes
  // where that end's faces are flat, and the bend of the risen faces,
  // (1 - cos 45) / 2, times its length when 4 goes; `vertex1` is the
  // smaller end
  o = grid(2);
  for (int i = 0; i < o->nbPoints; i++) o->points[i].local.z = o->points[i].local.x > 1 ? 1.0f : 0.0f;
  for (int f = 0; f < o->nbFaces; f++) initFace3dNormal(o, &o->faces[f]);
  obj3dTriangulate(o);
  link = buildLinkObj3d(o);
  std::vector<std::pair<float, float>> costs;
  for (int i = 0; i < o->nbSegments; i++) costs.push_back({edgeCollapseCost(link, i, 1), edgeCollapseCost(link, i, 0)});
  freeLinkObj3d(link);  // the mesh takes the structure's edges, in its order
  const float bend = (1 - sqrtf(0.5f)) / 2;
  const struct {
    int a, b;
    float firstGoes, secondGoes;
  } folded[] = {{3, 4, 0, bend}, {0, 4, 0, bend * sqrtf(2)}, {4, 5, bend * sqrtf(2), 0}};
  for (const auto &f : folded) {
    int i = edgeIndex(o, f.a, f.b);
    ASSERT_GE(i, 0) << f.a << "-" << f.b;
    ASSERT_EQ(o->segments[i].p1, f.a);
    EXPECT_NEAR(costs[i].first, f.firstGoes, 1e-6) << f.a << " goes";
    EXPECT_NEAR(costs[i].second, f.secondGoes, 1e-6) << f.b << " goes";
  }
  freeObj3d(o);
}

TEST_F(Decimate, OnAFlatGridBorderVerticesMayNotGoAndInnerOnesCostNothing) {
  obj3dDef *o = grid(4);
  obj3dTriangulate(o);
  linkObj3dDef *link = buildLinkObj3d(o);
  int targets[25];
  for (int v = 0; v < 25; v++) {
    int r = v / 5, c = v % 5;
    bool border = r == 0 || r == 4 || c == 0 || c == 4;
    EXPECT_EQ(edgeCostAtVertex(link, v), border ? -1.0f : 0.0f) << v;
    targets[v] = border ? -1 : edgeCostCollapseTarget(link, v);
  }
  freeLinkObj3d(link);
  // an inner vertex's edges all cost nothing: the newest (the last in the
  // structure's edge order, which the freed mesh keeps) wins
  for (int v = 0; v < 25; v++) {
    if (targets[v] < 0) continue;
    int newest = -1;
    for (int s = 0; s < o->nbSegments; s++)
      if (o->segments[s].p1 == v || o->segments[s].p2 == v)
        newest = o->segments[s].p1 == v ? o->segments[s].p2 : o->segments[s].p1;
    EXPECT_EQ(targets[v], newest) << v;
  }
  freeObj3d(o);
}

TEST_F(Decimate, AColourSeamIsKeptAndAFlatGridLosesOnlyItsInside) {
  static rawMaterialDef otherMaterial = defaultMat;
  otherMaterial.diffuseColor[0] = 0;
  enum Colours { oneColour, twoColours, aColourEach };
  struct Seam {
    const char *name;
    Colours colours;
    draw3dFaceFunc draw;
    rawMaterialDef *rightMaterial;
    int rightMap;  // the left half's map is 0; -1: drawn without one
  } seams[] = {
      {"one colour", oneColour, draw3dFaceFlat, &defaultMat, -1},
      {"two colours", twoColours, draw3dFaceFlat, &defaultMat, -1},
      {"two colours in true colour", twoColours, draw3dFaceFlatRgb, &defaultMat, -1},
      {"two colours drawn unshaded", twoColours, draw3dFaceNoShading, &defaultMat, -1},
      {"two materials in true colour", oneColour, draw3dFacePhongRgb, &otherMaterial, -1},
      {"one map, shaded", oneColour, draw3dFaceTextureFlat, &defaultMat, 0},
      {"two maps, shaded", oneColour, draw3dFaceTextureFlat, &defaultMat, 1},
      // more looks than the costing numbers: the later ones are compared
      // whole, and still apart from each other and from the first
      {"a colour for each of the 100 faces", aColourEach, draw3dFaceFlat, &defaultMat, -1},
  };
  const int n = 10;
  for (const Seam &kind : seams) {
    SCOPED_TRACE(kind.name);
    bool everywhere = kind.colours == aColourEach;
    bool seam = kind.colours == twoColours || kind.rightMaterial != &defaultMat || kind.rightMap > 0;
    obj3dDef *o = grid(n, kind.colours == twoColours);
    for (int i = 0; i < o->nbFaces; i++) {
      face3dDef &face = o->faces[i];
      bool left = i % n < n / 2;
      face.drawFunc = kind.draw;
      face.material = left ? &defaultMat : kind.rightMaterial;
      if (everywhere) face.red = (unsigned char)i;
      if (kind.rightMap < 0) continue;
      face.texture = left ? 0 : kind.rightMap;
      face.texturePos = (texturePosDef *)gMalloc((int)sizeof(texturePosDef) * face.nbPoints);
      for (int k = 0; k < face.nbPoints; k++) {
        const vector3d &p = o->points[face.points[k]].local;
        face.texturePos[k] = {int(16 * p.x), int(16 * p.y)};
      }
    }
    obj3dDef *d = edgeCostDecimate(o, 0, nullptr);
    ASSERT_NE(d, nullptr);
    std::set<Position> kept = positionsOf(d);
    EXPECT_TRUE(subsetOf(kept, positionsOf(o)));
    for (int v = 0; v < o->nbPoints; v++) {
      const vector3d &p = o->points[v].local;
      bool border = p.x == 0 || p.x == n || p.y == 0 || p.y == n, onSeam = seam && p.x == n / 2;
      if (border || onSeam || everywhere) {
        EXPECT_TRUE(kept.count({p.x, p.y, p.z})) << p.x << ", " << p.y;
      }
    }
    // a mapped triangle keeps the positions of its source corners, which a
    // collapse moves off their vertices, so more of a mapped grid stays
    if (kind.rightMap < 0 && !everywhere) {
      EXPECT_EQ(kept.size(), seam ? 4u * n + (n - 1) : 4u * n) << "every other vertex costs 0 and goes";
    }
    EXPECT_NEAR(signedAreaZ(d), n * n, 1e-4);
    EXPECT_EQ(edgeProblems(d), "");
    freeObj3d(d);
    freeObj3d(o);
  }
}

// --- collapses ---

TEST_F(Decimate, ACollapseTakesTwoFacesThreeEdgesAndAVertexAndLeavesItsTargetInPlace) {
  obj3dDef *o = withEdges(uvSphere(1, 8, 8));
  obj3dTriangulate(o);
  int vertices = o->nbPoints, faces = o->nbFaces, edges = o->nbSegments;
  linkObj3dDef *link = buildLinkObj3d(o);
  std::set<int> collapsed;
  for (int v = 0; v < vertices && collapsed.size() < 5; v += 7) {
    int w = edgeCostCollapseTarget(link, v);
    ASSERT_GE(w, 0);
    if (collapsed.count(w)) continue;
    vector3d kept = o->points[w].local;
    ASSERT_EQ(edgeCostCollapse(link, v), 1) << v;
    collapsed.insert(v);
    EXPECT_TRUE(near3(o->points[w].local, kept, 0)) << "the vertex it goes to stays";
    EXPECT_EQ(linkObj3dCheck(link), 1) << "after collapsing " << v;
  }
  EXPECT_EQ(edgeCostCollapse(link, *collapsed.begin()), 0) << "a vertex that went";
  freeLinkObj3d(link);
  int n = (int)collapsed.size();
  EXPECT_EQ(o->nbPoints, vertices - n);
  EXPECT_EQ(o->nbFaces, faces - 2 * n);
  EXPECT_EQ(o->nbSegments, edges - 3 * n);
  EXPECT_EQ(edgeProblems(o), "");
  Topology t = topologyOf(o);
  EXPECT_TRUE(t.closed && t.oriented);
  freeObj3d(o);
}

// A flat double pyramid over the triangle a, b, c (0, 1, 2) with apexes
// n (3) above and s (4) below: a and b share three neighbours (c, n, s).
obj3dDef *flatBipyramid() {
  std::vector<vector3d> p;
  for (int k = 0; k < 3; k++) p.push_back({cosf(float(k * 2 * M_PI / 3)), sinf(float(k * 2 * M_PI / 3)), 0});
  p.push_back({0, 0, 0.2f});
  p.push_back({0, 0, -0.2f});
  return withEdges(meshOf(p, {{3, 0, 1}, {3, 1, 2}, {3, 2, 0}, {4, 1, 0}, {4, 2, 1}, {4, 0, 2}}));
}

TEST_F(Decimate, ACollapseThatWouldPinchTheSurfaceIsRefused) {
  obj3dDef *o = flatBipyramid();
  linkObj3dDef *link = buildLinkObj3d(o);
  int w = edgeCostCollapseTarget(link, 0);
  ASSERT_TRUE(w == 1 || w == 2) << "the short way round the rim is the cheapest";
  EXPECT_EQ(edgeCostCollapse(link, 0), 0) << "the two faces at c would end back to back";
  EXPECT_EQ(linkObj3dCheck(link), 1);
  freeLinkObj3d(link);
  EXPECT_EQ(o->nbPoints, 5);
  EXPECT_EQ(o->nbFaces, 6);
  obj3dDef *d = edgeCostDecimate(o, 4, nullptr);
  EXPECT_EQ(d->nbPoints, 4) << "an apex may go";
  Topology t = topologyOf(d);
  EXPECT_TRUE(t.closed && t.oriented);
  EXPECT_EQ(t.faces, 4);
  freeObj3d(d);
  freeObj3d(o);
}

// --- folds ---

// A fixed stream of numbers in [0, 1), the same on every machine.
struct Noise {
  uint32_t state;
  float next() {
    state = state * 1664525u + 1013904223u;
    return float(state >> 8) / 16777216.0f;
  }
};

// A sphere of rings x segments whose vertices move in or out at random by
// up to `noise` of its radius, centred at (x, 0, 0); no edge list.
obj3dDef *noisySphere(int rings, int segments, float noise, float x, Noise &n) {
  obj3dDef *o = uvSphere(1, rings, segments);
  for (int i = 0; i < o->nbPoints; i++) {
    vectorScale(&o->points[i].local, 1 + noise * (2 * n.next() - 1));
    o->points[i].local.x += x;
  }
  return o;
}

// Unit-square cells over rolling hills, their heights off by up to a quarter
// of a cell at random: a rough
// heightfield, which has every face turned up.
obj3dDef *roughTerrain(int cells) {
  Noise n{7};
  std::vector<vector3d> p;
  std::vector<std::vector<int>> f;
  for (int r = 0; r <= cells; r++)
    for (int c = 0; c <= cells; c++)
      p.push_back({float(c), float(r), 0.25f * n.next() + 2 * sinf(c * 0.3f) * cosf(r * 0.2f)});
  for (int r = 0; r < cells; r++)
    for (int c = 0; c < cells; c++)
      f.push_back(
          {(cells + 1) * r + c, (cells + 1) * r + c + 1, (cells + 1) * (r + 1) + c + 1, (cells + 1) * (r + 1) + c});
  obj3dDef *o = meshOf(p, f);
  initObj3d(o);
  return withEdges(o);
}

// Closed noisy spheres side by side, three apart along x, as one mesh.
obj3dDef *closedParts(int parts) {
  Noise n{11};
  std::vector<vector3d> p;
  std::vector<std::vector<int>> f;
  for (int i = 0; i < parts; i++) {
    obj3dDef *part = noisySphere(10, 16, 0.04f, 3.0f * i, n);
    int first = (int)p.size();
    for (int v = 0; v < part->nbPoints; v++) p.push_back(part->points[v].local);
    for (int k = 0; k < part->nbFaces; k++) {
      std::vector<int> corners(part->faces[k].points, part->faces[k].points + part->faces[k].nbPoints);
      for (int &c : corners) c += first;
      f.push_back(corners);
    }
    freeObj3d(part);
  }
  obj3dDef *o = meshOf(p, f);
  initObj3d(o);
  return withEdges(o);
}

// The share of the triangles (faces fanned from their first corner) whose
// normal, from their corners, turns away from `outward` at their centre.
template <typename Outward>
double foldedShare(const obj3dDef *o, Outward outward) {
  int folded = 0, triangles = 0;
  for (int f = 0; f < o->nbFaces; f++) {
    const face3dDef &face = o->faces[f];
    for (int k = 1; k + 1 < face.nbPoints; k++, triangles++) {
      const vector3d &a = o->points[face.points[0]].local, &b = o->points[face.points[k]].local,
                     &c = o->points[face.points[k + 1]].local;
      double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z, vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
      vector3d centre = {(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3};
      vector3d out = outward(centre);
      double turned = (uy * vz - uz * vy) * out.x + (uz * vx - ux * vz) * out.y + (ux * vy - uy * vx) * out.z;
      folded += !(turned > 0);
    }
  }
  return triangles ? double(folded) / triangles : 0;
}

TEST_F(Decimate, DecimatedRoughSurfacesDoNotFoldOverThemselves) {
  struct Case {
    const char *name;
    obj3dDef *(*make)();
    vector3d (*outward)(const vector3d &centre);
  } cases[] = {
      {"a noisy sphere",
       [] {
         Noise n{3};
         obj3dDef *o = noisySphere(40, 80, 0.02f, 0, n);
         initObj3d(o);
         return withEdges(o);
       },
       [](const vector3d &c) { return c; }},
      {"a rough terrain", [] { return roughTerrain(60); },
       [](const vector3d &) {
         return vector3d{0, 0, 1};
       }},
      {"closed parts side by side", [] { return closedParts(25); },
       [](const vector3d &c) {
         return vector3d{c.x - 3 * roundf(c.x / 3), c.y, c.z};
       }},
  };
  for (const Case &c : cases) {
    obj3dDef *o = c.make();
    ASSERT_EQ(foldedShare(o, c.outward), 0) << c.name << " starts with every face turned out";
    obj3dDef *d = edgeCostDecimate(o, o->nbPoints / 10, nullptr);
    EXPECT_LT(d->nbPoints, o->nbPoints / 2) << c.name << " loses most of its vertices";
    EXPECT_LE(foldedShare(d, c.outward), 0.01) << c.name << " keeps " << d->nbPoints << " vertices";
    freeObj3d(d);
    freeObj3d(o);
  }
}

// --- whole decimations ---

std::vector<std::pair<int, int>> reports;
void record(int done, int total) { reports.push_back({done, total}); }

TEST_F(Decimate, ATargetOfEveryVertexCopiesTheMeshAndReportsNothing) {
  obj3dDef *o = withEdges(unitCube());
  reports.clear();
  obj3dDef *same = edgeCostDecimate(o, 8, record);
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(same->nbFaces, 6) << "not triangulated";
  freeObj3d(same);
  obj3dDef *above = edgeCostDecimate(o, 20, record);
  EXPECT_EQ(above->nbPoints, 8);
  EXPECT_EQ(above->nbFaces, 12) << "triangulated";
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0], std::make_pair(0, -12)) << "the total may be negative";
  freeObj3d(above);
  freeObj3d(o);
  EXPECT_EQ(edgeCostDecimate(nullptr, 3, record), nullptr);
  // a face naming a vertex the mesh lacks: no result
  obj3dDef *bad = withEdges(unitCube());
  const int good = bad->faces[2].points[1];
  bad->faces[2].points[1] = 8;
  EXPECT_EQ(edgeCostDecimate(bad, 4, record), nullptr);
  bad->faces[2].points[1] = good;
  freeObj3d(bad);
}

TEST_F(Decimate, AMeshWithoutEdgesLosesNoVertex) {
  obj3dDef *o = uvSphere(1, 8, 8);
  linkObj3dDef *link = buildLinkObj3d(o);
  for (int v = 0; v < o->nbPoints; v++) {
    EXPECT_EQ(edgeCostAtVertex(link, v), -1.0f) << v;
    EXPECT_EQ(edgeCostCollapseTarget(link, v), -1) << v;
  }
  EXPECT_EQ(linkObj3dCheck(link), 1);
  freeLinkObj3d(link);
  obj3dDef *d = edgeCostDecimate(o, 10, nullptr);
  EXPECT_EQ(d->nbPoints, o->nbPoints);
  EXPECT_TRUE(allTriangles(d));
  // given up, it is decimated the same and gets no edges
  int vertices = o->nbPoints;
  obj3dDef *taken = edgeCostDecimateTaking(o, 10, nullptr);
  EXPECT_EQ(taken->nbPoints, vertices);
  EXPECT_EQ(taken->nbSegments, 0);
  freeObj3d(d);
  freeObj3d(taken);
}

TEST_F(Decimate, ADecimatedSphereKeepsInputVerticesStaysClosedAndReportsEachTry) {
  REQUIRE_TOOL("admesh", "admesh");
  obj3dDef *o = withEdges(uvSphere(1, 24, 32));
  const int target = 100, total = o->nbPoints - target;
  reports.clear();
  obj3dDef *d = edgeCostDecimate(o, target, record);
  EXPECT_EQ(d->nbPoints, target);
  EXPECT_TRUE(subsetOf(positionsOf(d), positionsOf(o))) << "surviving vertices never move";
  EXPECT_TRUE(allTriangles(d));
  Topology t = topologyOf(d);
  EXPECT_TRUE(t.closed && t.oriented);
  EXPECT_EQ(t.euler(), 2);
  EXPECT_EQ(t.vertices, target);
  EXPECT_EQ(edgeProblems(d), "");
  AdmeshReport report = admeshReport(d);
  EXPECT_ADMESH_CLOSED_OUTWARDS(report);
  EXPECT_GT(report.volume, 0.75 * 4 * M_PI / 3) << report.text;

  ASSERT_GE(reports.size(), (size_t)total + 2);
  EXPECT_EQ(reports[0], std::make_pair(0, total));
  EXPECT_EQ(reports[1], std::make_pair(0, total));
  for (size_t i = 2; i < reports.size(); i++) EXPECT_EQ(reports[i], std::make_pair((int)i - 1, total));
  freeObj3d(d);
  freeObj3d(o);
}

// A decimation run from inside another's progress callback.
obj3dDef *inner;
void decimateInside(int done, int) {
  if (done != 1) return;
  obj3dDef *o = withEdges(uvSphere(2, 12, 12));
  inner = edgeCostDecimate(o, 40, nullptr);
  freeObj3d(o);
}

TEST_F(Decimate, ADecimationInsideAnotherDoesNotDisturbIt) {
  obj3dDef *o = withEdges(uvSphere(1, 16, 16));
  obj3dDef *alone = edgeCostDecimate(o, 60, nullptr);
  inner = nullptr;
  obj3dDef *nested = edgeCostDecimate(o, 60, decimateInside);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->nbPoints, 40);
  ASSERT_EQ(nested->nbPoints, alone->nbPoints);
  ASSERT_EQ(nested->nbFaces, alone->nbFaces);
  for (int v = 0; v < alone->nbPoints; v++) EXPECT_TRUE(near3(nested->points[v].local, alone->points[v].local, 0));
  for (int f = 0; f < alone->nbFaces; f++) EXPECT_EQ(cornersOf(nested, f), cornersOf(alone, f));
  freeObj3d(inner);
  freeObj3d(nested);
  freeObj3d(alone);
  freeObj3d(o);
}

// --- the same result as ever ---

// FNV-1a over the bytes of the decimated mesh: positions, corners, planes,
// colours and edges with their faces, and the number of tries reported.
struct MeshHash {
  uint64_t h = 1469598103934665603ull;
  void add(const void *data, size_t size) {
    for (size_t i = 0; i < size; i++) h = (h ^ ((const unsigned char *)data)[i]) * 1099511628211ull;
  }
  template <typename T>
  void add(const T &value) {
    add(&value, sizeof value);
  }
};

int tries;
void countTries(int done, int) { tries = done; }

uint64_t hashOf(const obj3dDef *d) {
  MeshHash m;
  m.add(d->nbPoints);
  for (int v = 0; v < d->nbPoints; v++) m.add(d->points[v].local);
  m.add(d->nbFaces);
  for (int f = 0; f < d->nbFaces; f++) {
    const face3dDef &face = d->faces[f];
    m.add(face.points, sizeof(int) * (size_t)face.nbPoints);
    m.add(face.normal.local);
    m.add(face.D);
    m.add(face.red);
    m.add(face.blue);
    if (face.texturePos) m.add(face.texturePos, sizeof(texturePosDef) * (size_t)face.nbPoints);
  }
  m.add(d->nbSegments);
  for (int s = 0; s < d->nbSegments; s++) {
    const segmentDef &seg = d->segments[s];
    int row[4] = {seg.p1, seg.p2, (int)(seg.face1 - d->faces), (int)(seg.face2 - d->faces)};
    m.add(row);
  }
  m.add(tries);
  return m.h;
}

// The sphere's radius rippled, so that no two edges cost the same.
obj3dDef *rippled(obj3dDef *o) {
  for (int i = 0; i < o->nbPoints; i++) {
    vector3d &p = o->points[i].local;
    float r = 1 + 0.05f * sinf(9 * atan2f(p.y, p.x)) * cosf(7 * acosf(p.z > 1 ? 1 : p.z < -1 ? -1 : p.z));
    vectorScale(&p, r);
  }
  initObj3d(o);
  return withEdges(o);
}

// A two-coloured grid bent into a bump, its border and seam kept.
obj3dDef *bump(int n) {
  obj3dDef *o = grid(n, true);
  for (int v = 0; v < o->nbPoints; v++) {
    vector3d &p = o->points[v].local;
    p.z = 3 * sinf(p.x * 0.4f) * cosf(p.y * 0.3f);
  }
  initObj3d(o);
  return withEdges(o);
}

// A rippled sphere mapped with one texture in texels round and along it:
// the texture positions jump across the meridian where the map wraps.
obj3dDef *textured() {
  obj3dDef *o = rippled(uvSphere(1, 16, 24));
  for (int f = 0; f < o->nbFaces; f++) {
    face3dDef &face = o->faces[f];
    face.drawFunc = draw3dFaceTexture;
    face.texture = 0;
    face.texturePos = (texturePosDef *)gMalloc((int)sizeof(texturePosDef) * face.nbPoints);
    for (int k = 0; k < face.nbPoints; k++) {
      const vector3d &p = o->points[face.points[k]].local;
      face.texturePos[k] = {(int)lrintf(256 * (atan2f(p.y, p.x) + (float)M_PI)), (int)lrintf(128 * (p.z + 1))};
    }
  }
  return o;
}

// A bent grid beside loose pieces that strain the edge lists: a hub of
// forty triangles (eighty edges on forty corners), a hub of seven (fourteen
// edges on seven corners), three triangles on one edge, and faces that
// repeat a corner.
obj3dDef *oddCorners() {
  std::vector<vector3d> p;
  std::vector<std::vector<int>> f;
  const int n = 8;
  for (int r = 0; r <= n; r++)
    for (int c = 0; c <= n; c++) p.push_back({float(c), float(r), 2 * sinf(c * 0.5f) * cosf(r * 0.4f)});
  for (int r = 0; r < n; r++)
    for (int c = 0; c < n; c++)
      f.push_back({(n + 1) * r + c, (n + 1) * r + c + 1, (n + 1) * (r + 1) + c + 1, (n + 1) * (r + 1) + c});
  auto point = [&p](float x, float y, float z) {
    p.push_back({x, y, z});
    return (int)p.size() - 1;
  };
  for (int spokes : {40, 7}) {
    int hub = point(20, float(spokes), 0);
    for (int i = 0; i < spokes; i++) {
      float a = 6.283f * i / spokes;
      int first = point(20 + cosf(a), spokes + sinf(a), 1),
          second = point(20 + cosf(a + 0.1f), spokes + sinf(a + 0.1f), 1);
      f.push_back({hub, first, second});
    }
  }
  int a = point(30, 0, 0), b = point(31, 0, 0);
  for (int i = 0; i < 3; i++) f.push_back({a, b, point(30.5f, cosf(2.1f * i), sinf(2.1f * i))});
  int s = point(40, 0, 0), t = point(41, 0, 0), u = point(40, 1, 0);
  f.insert(f.end(), {{s, s, t}, {s, t, s, u}, {s, s, s}, {t, u, s}});
  obj3dDef *o = meshOf(p, f);
  initObj3d(o);
  return withEdges(o);
}

// Triangles lying apart, sharing no vertex, each a little bent from the last.
obj3dDef *looseTriangles(int count) {
  std::vector<vector3d> p;
  std::vector<std::vector<int>> f;
  for (int i = 0; i < count; i++) {
    int first = (int)p.size();
    p.insert(p.end(), {{3.0f * i, 0, 0}, {3.0f * i + 1, 0, 0.1f * i}, {3.0f * i, 1, 0}});
    f.push_back({first, first + 1, first + 2});
  }
  obj3dDef *o = meshOf(p, f);
  initObj3d(o);
  return withEdges(o);
}

// Hubs each holding `spokes` triangles that share nothing else: a hub has
// twice as many edges as corners, and the mesh as a whole three edges a
// triangle, more than the first room of the work area is made for, which
// then grows while the structure is built.
obj3dDef *looseHubs(int hubs, int spokes) {
  std::vector<vector3d> p;
  std::vector<std::vector<int>> f;
  for (int h = 0; h < hubs; h++) {
    int hub = (int)p.size();
    p.push_back({3.0f * h, 0, 0});
    for (int i = 0; i < spokes; i++) {
      float a = 6.283f * i / spokes;
      p.insert(p.end(), {{3.0f * h + cosf(a), sinf(a), 1}, {3.0f * h + cosf(a + 0.1f), sinf(a + 0.1f), 1}});
      f.push_back({hub, (int)p.size() - 2, (int)p.size() - 1});
    }
  }
  obj3dDef *o = meshOf(p, f);
  initObj3d(o);
  return withEdges(o);
}

// Every triangle on n vertices spread over a sphere: each vertex has far
// more corners than its record holds, and each edge many triangles.
obj3dDef *everyTriangle(int n) {
  std::vector<vector3d> p;
  std::vector<std::vector<int>> f;
  for (int i = 0; i < n; i++) {
    float z = 1 - 2 * (i + 0.5f) / n, r = sqrtf(1 - z * z), a = 2.4f * i;
    p.push_back({r * cosf(a), r * sinf(a), z});
  }
  for (int a = 0; a < n; a++)
    for (int b = a + 1; b < n; b++)
      for (int c = b + 1; c < n; c++) f.push_back({a, b, c});
  obj3dDef *o = meshOf(p, f);
  initObj3d(o);
  return withEdges(o);
}

// The lanes costing works in, chosen for the structures built while it lives.
struct LanesChoice {
  int before;
  explicit LanesChoice(int wide) : before(edgeCostWideLanes(wide)) {}
  ~LanesChoice() { edgeCostWideLanes(before); }
};

// The threads building the structures made while it lives.
struct BuildWorkersChoice {
  int before;
  explicit BuildWorkersChoice(int count) : before(edgeCostBuildWorkers(count)) {}
  ~BuildWorkersChoice() { edgeCostBuildWorkers(before); }
};

TEST_F(Decimate, DecimatedMeshesMatchTheirRecordedHashes) {
  struct Case {
    const char *name;
    obj3dDef *(*make)();
    int target;
    uint64_t hash;
  } cases[] = {
      {"a rippled sphere to a tenth", [] { return rippled(uvSphere(1, 30, 80)); }, 235, 6292471190846619543ull},
      {"a rippled sphere as far as it goes", [] { return rippled(uvSphere(1, 12, 16)); }, 4, 4131104408210353116ull},
      // fans wider than the lanes, the vertex record's room, a worker's
      // pairing table and the costing's first room for fans
      {"poles joined to 160 vertices", [] { return rippled(uvSphere(1, 6, 160)); }, 72, 2552305265885428834ull},
      {"a bent two-coloured grid", [] { return bump(30); }, 100, 2585263875593398912ull},
      {"a flat sphere of ties", [] { return withEdges(uvSphere(1, 20, 20)); }, 50, 10871665925911914522ull},
      {"a textured sphere", textured, 60, 11967940870874883296ull},
      // every face a triangle already, each its own source
      {"a textured sphere cut into triangles",
       [] {
         obj3dDef *o = textured();
         obj3dTriangulate(o);
         return o;
       },
       60, 10867820430899384017ull},
      {"a grid beside loose pieces", oddCorners, 120, 7729989986441960978ull},
      {"one triangle", [] { return looseTriangles(1); }, 1, 3500018369340423288ull},
      {"triangles sharing no vertex", [] { return looseTriangles(5); }, 4, 13217690658930675984ull},
      {"a target above the vertex and face counts", [] { return rippled(uvSphere(1, 8, 10)); }, 500,
       16031694245161175795ull},
      {"every triangle on sixteen vertices", [] { return everyTriangle(16); }, 6, 4064311679041626257ull},
      {"hubs of loose triangles", [] { return looseHubs(3, 40); }, 100, 7226533402240941594ull},
      // a work area of whole huge pages, some given back before the result
      {"a rippled sphere of 30,000 vertices to a tenth", [] { return rippled(uvSphere(1, 150, 200)); }, 3000,
       12706446965348693409ull},
  };
  // costing in four lanes and in eight (where the CPU has them) gives the
  // same bits, and so does building on one thread or sharing the work among
  // three (the ranges of faces, vertices and edges then split unevenly) or
  // eight: each lane choice on one thread, each sharing with one of them
  const struct { int wide, workers; } runs[] = {{0, 1}, {1, 1}, {0, 3}, {1, 8}};
  for (const auto &run : runs) {
    LanesChoice lanes(run.wide);
    BuildWorkersChoice threads(run.workers);
    for (const Case &c : cases) {
      obj3dDef *o = c.make();
      tries = 0;
      obj3dDef *d = edgeCostDecimate(o, c.target, countTries);
      EXPECT_EQ(hashOf(d), c.hash) << c.name << (run.wide ? " in eight lanes" : " in four lanes") << " on "
                                   << run.workers << " threads: " << d->nbPoints << " vertices after " << tries
                                   << " tries";
      freeObj3d(d);
      freeObj3d(o);
    }
  }
}

// The mesh given up to a decimation, as its progress first sees it.
const obj3dDef *givenUp;
int givenUpSegments, givenUpFaces;
void lookAtGivenUp(int done, int) {
  if (done != 0 || givenUpSegments >= 0) return;
  givenUpSegments = givenUp->nbSegments + (givenUp->segments != nullptr);
  givenUpFaces = givenUp->nbFaces;
}

TEST_F(Decimate, AMeshGivenUpIsDecimatedAsACopyWouldBeWithoutItsEdgesHeldMeanwhile) {
  // the work area made from the edge list's block: small blocks and a
  // large one, and one of a mesh whose work area grows as it is built; the
  // second decimation's area grows as collapses move lists
  for (auto make : {+[] { return rippled(uvSphere(1, 30, 80)); }, +[] { return bump(30); },
                    +[] { return rippled(uvSphere(1, 150, 200)); }, +[] { return looseHubs(3, 40); }}) {
    obj3dDef *o = make();
    tries = 0;
    obj3dDef *copied = edgeCostDecimate(o, 200, countTries);
    uint64_t expected = hashOf(copied);
    // and its result given up in turn, reusing the block of the result's
    // own edge list
    tries = 0;
    obj3dDef *again = edgeCostDecimate(copied, copied->nbPoints / 2, countTries);
    uint64_t expectedAgain = hashOf(again);
    freeObj3d(again);
    freeObj3d(copied);
    int faces = o->nbFaces;
    givenUp = o;
    givenUpSegments = -1;
    tries = 0;
    obj3dDef *taken = edgeCostDecimateTaking(o, 200, [](int done, int total) {
      lookAtGivenUp(done, total);
      countTries(done, total);
    });
    EXPECT_EQ(givenUpSegments, 0) << "the edge list is held while the work is built";
    EXPECT_EQ(givenUpFaces, faces) << "the mesh stays whole while it is worked on";
    EXPECT_EQ(hashOf(taken), expected);
    tries = 0;
    obj3dDef *takenAgain = edgeCostDecimateTaking(taken, taken->nbPoints / 2, countTries);
    EXPECT_EQ(hashOf(takenAgain), expectedAgain) << "decimated twice";
    freeObj3d(takenAgain);
  }
  obj3dDef *cube = withEdges(unitCube());
  EXPECT_EQ(edgeCostDecimateTaking(cube, 8, nullptr), cube) << "nothing to take away";
  int corner = cube->faces[0].points[0];
  cube->faces[0].points[0] = 8;
  EXPECT_EQ(edgeCostDecimateTaking(cube, 4, nullptr), nullptr);
  EXPECT_GT(cube->nbSegments, 0) << "a refused mesh stays the caller's, whole";
  cube->faces[0].points[0] = corner;
  freeObj3d(cube);
  EXPECT_EQ(edgeCostDecimateTaking(nullptr, 3, nullptr), nullptr);
}

// --- work too large for its memory ---

// The most bytes a work area, as any one block, may take while it lives.
using AreaLimit = BlockLimit;

TEST_F(Decimate, TheWorkAreaIsSizedInSixtyFourBitsAndRefusedPastTheAllocatorsMost) {
  const long long most = 0x7fffffff;
  struct Row {
    const char *what;
    long long vertices, faces, triangles;
    int allTriangles, withEdges;
    bool fits;
  } rows[] = {
      {"a closed surface of triangles just under the most", 7064090, 14128176, 14128176, 1, 1, true},
      {"the same surface two triangles larger", 7064091, 14128178, 14128178, 1, 1, false},
      {"a quad mesh of 6.8 million faces", 6801601, 6800000, 13600000, 0, 1, false},
      {"a million-triangle terrain", 501501, 1000000, 1000000, 1, 1, true},
      {"the same terrain without edges", 501501, 1000000, 1000000, 1, 0, true},
      {"counts at an int's most", most, most, most, 1, 1, false},
      {"triangles past an int", 3, 1, most + 1, 0, 0, false},
      {"a negative count", -1, 1, 1, 1, 0, false},
      {"nothing", 0, 0, 0, 1, 0, true},
  };
  for (const Row &r : rows) {
    long long bytes = edgeCostAreaBytes(r.vertices, r.faces, r.triangles, r.allTriangles, r.withEdges);
    if (!r.fits) {
      EXPECT_EQ(bytes, -1) << r.what;
      continue;
    }
    EXPECT_GT(bytes, 0) << r.what;
    EXPECT_LE(bytes, most) << r.what;
  }
  // the row under the most lies within a few triangles' bytes of it, so the
  // two rows straddle the limit rather than merely lie on either side
  EXPECT_GT(edgeCostAreaBytes(7064090, 14128176, 14128176, 1, 1), most - 2 * 160);
  // each triangle takes the same room whatever the count: nothing overran
  long long small = edgeCostAreaBytes(50002, 100000, 100000, 1, 1),
            large = edgeCostAreaBytes(5000002, 10000000, 10000000, 1, 1);
  EXPECT_NEAR((double)large / (double)small, 100.0, 0.01);
  // a lower limit is met at its own byte
  long long terrain = edgeCostAreaBytes(501501, 1000000, 1000000, 1, 1);
  {
    AreaLimit limit(terrain);
    EXPECT_EQ(edgeCostAreaBytes(501501, 1000000, 1000000, 1, 1), terrain);
  }
  {
    AreaLimit limit(terrain - 1);
    EXPECT_EQ(edgeCostAreaBytes(501501, 1000000, 1000000, 1, 1), -1);
  }
}

// What a refused decimation's progress heard, and the limit it sets once
// the structure is built (0: none).
int heard;
long long limitOnceBuilt;
void hearAndLimit(int done, int) {
  if (done == 0 && ++heard == 2 && limitOnceBuilt) gBlockLimit(limitOnceBuilt);
}

// The bytes of the first work area of a decimation of the mesh, which has
// edges.
long long firstAreaOf(const obj3dDef *o) {
  long long triangles = 0;
  int all = 1;
  for (int f = 0; f < o->nbFaces; f++) {
    triangles += o->faces[f].nbPoints - 2;
    all &= o->faces[f].nbPoints == 3;
  }
  return edgeCostAreaBytes(o->nbPoints, o->nbFaces, triangles, all, 1);
}

// The hash of a mesh, its edges taken in the order of their ends and faces,
// each edge's faces in the order they have in the mesh.
uint64_t wholeHashOf(const obj3dDef *o) {
  obj3dDef sorted = *o;
  std::vector<segmentDef> edges(o->segments, o->segments + o->nbSegments);
  for (segmentDef &e : edges)
    if (e.face2 < e.face1) std::swap(e.face1, e.face2);
  std::sort(edges.begin(), edges.end(), [](const segmentDef &a, const segmentDef &b) {
    return std::tie(a.p1, a.p2, a.face1, a.face2) < std::tie(b.p1, b.p2, b.face1, b.face2);
  });
  sorted.segments = edges.data();
  int saved = tries;
  tries = 0;
  uint64_t h = hashOf(&sorted);
  tries = saved;
  return h;
}

// A rippled sphere decimated once: its edges come in the order the
// decimation makes them, and decimating it again moves lists to the end of
// the work area.
obj3dDef *decimatedSphere() {
  obj3dDef *o = rippled(uvSphere(1, 30, 80));
  obj3dDef *d = edgeCostDecimate(o, 1200, nullptr);
  freeObj3d(o);
  return d;
}

TEST_F(Decimate, AWorkWhoseMemoryCannotBeHadIsRefusedAndTheMeshStaysWhole) {
  struct Case {
    const char *when;
    obj3dDef *(*make)();
    int target;
    // the limit: the first area's bytes plus this (-1: refused at once),
    // or, when duringCollapses, 1 byte once the structure is built
    long long over;
    bool duringCollapses;
    int heardBefore;  // (0, total) calls heard before the refusal
  } cases[] = {
      {"at once", [] { return rippled(uvSphere(1, 30, 80)); }, 235, -1, false, 1},
      {"as the build grows the area", [] { return looseHubs(3, 40); }, 100, 0, false, 1},
      {"as collapses grow the area", decimatedSphere, 200, 0, true, 2},
      // without edges nothing collapses, and the result's places for a mesh
      // of many triangles a vertex are taken at the area's end
      {"as the result is placed",
       [] {
         obj3dDef *o = everyTriangle(16);
         freeObj3dEdges(o);
         return o;
       },
       6, 0, true, 2},
  };
  for (const Case &c : cases)
    for (bool taking : {false, true}) {
      obj3dDef *o = c.make();
      uint64_t before = wholeHashOf(o);
      segmentDef *edges = o->segments;
      long long first = firstAreaOf(o);
      ASSERT_GT(first, 0) << c.when;
      heard = 0;
      // once built, the limit refuses the area more room but lets the given
      // up mesh's edges be made again (for a closed mesh of triangles its
      // edge list and the slots that find it take the same bytes)
      limitOnceBuilt = !c.duringCollapses ? 0 : o->nbSegments > 0 ? o->nbSegments * (long long)sizeof(segmentDef) : 1;
      obj3dDef *d;
      {
        AreaLimit limit(c.duringCollapses ? -1 : first + c.over);
        d = taking ? edgeCostDecimateTaking(o, c.target, hearAndLimit) : edgeCostDecimate(o, c.target, hearAndLimit);
      }
      gBlockLimit(-1);
      const char *form = taking ? " given up" : " copied";
      EXPECT_EQ(d, nullptr) << c.when << form;
      EXPECT_EQ(heard, c.heardBefore) << c.when << form;
      EXPECT_EQ(wholeHashOf(o), before) << c.when << form << ": the mesh, its edges with it, as it was";
      if (c.over < 0) {
        EXPECT_EQ(o->segments, edges) << c.when << form << ": its own edge list";
      }
      // and nothing is disturbed: the mesh decimates as a fresh one does
      obj3dDef *fresh = c.make();
      tries = 0;
      obj3dDef *expected = edgeCostDecimate(fresh, c.target, countTries);
      uint64_t expectedHash = hashOf(expected);
      tries = 0;
      obj3dDef *again = edgeCostDecimate(o, c.target, countTries);
      EXPECT_EQ(hashOf(again), expectedHash) << c.when << form;
      freeObj3d(again);
      freeObj3d(expected);
      freeObj3d(fresh);
      freeObj3d(d);
      freeObj3d(o);
    }
}

// Takes every mapping the system still gives under an address space a
// little above what the process holds now, and every block its allocator
// still has, then gives back the room of one block of `room` bytes: a block
// the decimation needs past that room is refused. For a child process only.
void exhaustAddressSpace(size_t room) {
  long pages = 0;
  FILE *statm = fopen("/proc/self/statm", "r");
  if (!statm || fscanf(statm, "%ld", &pages) != 1) _exit(90);
  fclose(statm);
  rlimit limit;
  getrlimit(RLIMIT_AS, &limit);
  limit.rlim_cur = (rlim_t)pages * (rlim_t)sysconf(_SC_PAGESIZE) + (64u << 20);
  setrlimit(RLIMIT_AS, &limit);
  void *kept = room ? mmap(nullptr, room, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0) : MAP_FAILED;
  if (room && kept == MAP_FAILED) _exit(91);
  for (size_t size = 64u << 20; size >= 4096; size /= 2)
    while (mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0) != MAP_FAILED) {
    }
  // and the room the system's allocator kept from blocks released before
  for (size_t size = 1u << 20; size >= 16; size /= 2)
    while (malloc(size)) {
    }
  if (room) munmap(kept, room);
}

// In a child: the tracked allocator's report, which is the parent's too,
// goes nowhere, so that the child's refusals are not read as the parent's
// faults by the guards.
void silenceTheReport() {
  int none = open("/dev/null", O_WRONLY);
  for (int fd = 0; fd < 1024 && none >= 0; fd++) {
    char link[64], target[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, target, sizeof target - 1);
    if (n <= 0) continue;
    target[n] = 0;
    if (strstr(target, "/mem.dbg")) dup2(none, fd);
  }
  if (none >= 0) close(none);
}

// The last count of the decimation heard, and the room left once the
// collapses are made.
int lastHeard;
size_t roomAtTheEnd;
void exhaustAtTheEnd(int done, int total) {
  lastHeard = done;
  if (done == total) exhaustAddressSpace(roomAtTheEnd);
}

TEST_F(Decimate, AResultWhoseMemoryTheSystemRefusesIsGivenUpWithTheMeshAsItWas) {
  if (testsupport::kSanitized) GTEST_SKIP() << "the sanitizers' allocators do not heed an address space limit";
  // every collapse of this grid is made, so the last one heard is the last
  // made and the memory runs out as the result is made
  obj3dDef *o = grid(60);
  const int target = 2000;
  tries = 0;
  freeObj3d(edgeCostDecimate(o, target, countTries));
  ASSERT_EQ(tries, o->nbPoints - target);
  uint64_t before = wholeHashOf(o);
  // no room: the vertices are refused; room for them: the faces
  for (size_t room : {0u, 256u << 10}) {
    int status = runInChild([&] {
      silenceTheReport();
      BuildWorkersChoice one(1);  // no thread to start without memory
      roomAtTheEnd = room;
      obj3dDef *d = edgeCostDecimate(o, target, exhaustAtTheEnd);
      if (lastHeard != o->nbPoints - target) _exit(3);
      if (d) _exit(4);
      if (wholeHashOf(o) != before) _exit(5);
      _exit(0);
    });
    EXPECT_EQ(status, 0) << "room " << room << "; 2: the program ended; 3: the memory ran out before the end; "
                         << "4: a result; 5: the mesh changed";
  }
  freeObj3d(o);
}

TEST_F(Decimate, AStructureWhoseAreaCannotGrowCollapsesNoMoreAndLeavesItsMeshAsItWas) {
  obj3dDef *o = decimatedSphere();
  uint64_t before = wholeHashOf(o);
  linkObj3dDef *link = buildLinkObj3d(o);
  ASSERT_NE(link, nullptr);
  // collapses, one after another, until one needs more room than the
  // area has; from then on none is made, even with room to be had again
  int collapsed = 0;
  {
    AreaLimit limit(1);
    for (int v = 0; v < o->nbPoints; v++)
      if (edgeCostAtVertex(link, v) >= 0) collapsed += edgeCostCollapse(link, v);
  }
  EXPECT_GT(collapsed, 0);
  int after = 0;
  for (int v = 0; v < o->nbPoints; v++)
    if (edgeCostAtVertex(link, v) >= 0) after += edgeCostCollapse(link, v);
  EXPECT_EQ(after, 0) << "no collapse once one was refused";
  freeLinkObj3d(link);
  EXPECT_EQ(wholeHashOf(o), before) << "the mesh as it was";
  freeObj3d(o);
}

TEST_F(Decimate, AStructureBuiltOnAnyNumberOfThreadsHoldsTogetherWhereListsOutgrowTheirRoom) {
  for (int workers : {1, 3, 8}) {
    BuildWorkersChoice threads(workers);
    obj3dDef *o = oddCorners();
    linkObj3dDef *link = buildLinkObj3d(o);
    EXPECT_EQ(linkObj3dCheck(link), 1) << "on " << workers << " threads";
    freeLinkObj3d(link);
    freeObj3d(o);
  }
}

}  // namespace
