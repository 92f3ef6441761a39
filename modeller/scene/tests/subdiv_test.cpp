// Subdivision surfaces: the numbering and counts of one level, the crease
// weights, texture coordinates, a second level, bad meshes, and the moved
// vertices and face points judged by OpenMesh's Catmull-Clark.
#include <OpenMesh/Core/Mesh/PolyMesh_ArrayKernelT.hh>
#include <OpenMesh/Tools/Subdivider/Uniform/CatmullClarkT.hh>
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "3dface.h"
#include "3dmat.h"
#include "blocklimit.h"
#include "mesh3d_fixture.h"
#include "subdiv3d.h"

namespace {

struct Mesh {
  obj3dDef *o;
  explicit Mesh(obj3dDef *m) : o(m) {}
  ~Mesh() { freeObj3d(o); }
  Mesh(const Mesh &) = delete;
  Mesh &operator=(const Mesh &) = delete;
};

obj3dDef *withEdges(obj3dDef *o) {
  initSegObj3d(o, nullptr);
  return o;
}

// A torus cage of n x n quads (valence 4 everywhere, closed).
obj3dDef *torusCage(int n) {
  std::vector<vector3d> p;
  std::vector<std::vector<int>> f;
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++) {
      double u = 2 * M_PI * i / n, v = 2 * M_PI * j / n;
      p.push_back({float((3 + cos(v)) * cos(u)), float((3 + cos(v)) * sin(u)), float(sin(v))});
      int a = i * n + j, b = ((i + 1) % n) * n + j, c = ((i + 1) % n) * n + (j + 1) % n, d = i * n + (j + 1) % n;
      f.push_back({a, b, c, d});
    }
  return withEdges(meshOf(p, f));
}

int edgeOf(const obj3dDef *o, int a, int b) {
  for (int e = 0; e < o->nbSegments; e++)
    if ((o->segments[e].p1 == a && o->segments[e].p2 == b) || (o->segments[e].p1 == b && o->segments[e].p2 == a))
      return e;
  return -1;
}

void expectNear(const vector3d &a, const vector3d &b, float tol = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

}  // namespace

TEST(Subdivision, CountsAndNumberingFollowTheInput) {
  struct Case {
    const char *name;
    obj3dDef *(*make)();
    int vertices, faces, edges;
  } cases[] = {
      {"cube", [] { return withEdges(unitCube()); }, 26, 24, 48},
      {"open quad",
       [] {
         return withEdges(meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}}));
       },
       9, 4, 12},
      {"triangle pair",
       [] {
         return withEdges(meshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 2}, {1, 3, 2}}));
       },
       4 + 5 + 2, 6, 4 * 3 + 4},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Mesh in(c.make());
    Mesh out(obj3dSubdivisionSurface(in.o));
    ASSERT_NE(out.o, nullptr);
    EXPECT_EQ(out.o->nbPoints, c.vertices);
    EXPECT_EQ(out.o->nbFaces, c.faces);
    EXPECT_EQ(out.o->nbSegments, c.edges);
    int V = in.o->nbPoints, E = in.o->nbSegments;
    // the quadrilaterals of face f are consecutive, one per corner: (a, edge point, face point, edge point)
    for (int f = 0, q = 0; f < in.o->nbFaces; f++)
      for (int k = 0; k < in.o->faces[f].nbPoints; k++, q++) {
        const face3dDef &quad = out.o->faces[q];
        ASSERT_EQ(quad.nbPoints, 4);
        int a = in.o->faces[f].points[k], b = in.o->faces[f].points[(k + 1) % in.o->faces[f].nbPoints];
        EXPECT_EQ(quad.points[0], a);
        EXPECT_EQ(quad.points[1], V + edgeOf(in.o, a, b));
        EXPECT_EQ(quad.points[2], V + E + f);
        EXPECT_EQ(quad.normals, nullptr);
        // the plane is the quadrilateral's own (Newell's normal), not its face's
        vector3d n = {0, 0, 0};
        for (int i = 0; i < 4; i++) {
          const vector3d &p = out.o->points[quad.points[i]].local, &q = out.o->points[quad.points[(i + 1) % 4]].local;
          n.x += (p.y - q.y) * (p.z + q.z);
          n.y += (p.z - q.z) * (p.x + q.x);
          n.z += (p.x - q.x) * (p.y + q.y);
        }
        vectorNorm(&n);
        expectNear(quad.normal.local, n);
      }
    // every output edge lies on the faces it names
    for (int e = 0; e < out.o->nbSegments; e++) {
      const segmentDef &s = out.o->segments[e];
      for (const face3dDef *face : {s.face1, s.face2}) {
        int ends = 0;
        for (int k = 0; k < face->nbPoints; k++) ends += face->points[k] == s.p1 || face->points[k] == s.p2;
        EXPECT_EQ(ends, 2) << "edge " << e;
      }
    }
  }
}

// The vertex normals of the result are those matSmoothObj3d gives the same
// mesh, bit for bit, on two levels: faces of no group, of two groups and of
// the group that smooths with every face mixed at shared vertices, all in
// one group, all smoothing with every face, all flat.
TEST(Subdivision, VertexNormalsAreThoseOfTheSmoothingGroups) {
  rawMaterialDef materials[4] = {defaultMat, defaultMat, defaultMat, defaultMat};
  const signed char groups[4] = {0, 1, 2, -1};
  for (int i = 0; i < 4; i++) materials[i].smoothGroup = groups[i];
  struct Case {
    const char *name;
    int (*material)(int face);
  } cases[] = {
      {"mixed groups", [](int f) { return (f * 7 / 3) % 4; }},
      {"one group", [](int) { return 1; }},
      {"smooth with every face", [](int) { return 3; }},
      {"no group", [](int) { return 0; }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Mesh cage(torusCage(5));
    for (int f = 0; f < cage.o->nbFaces; f++) cage.o->faces[f].material = &materials[c.material(f)];
    Mesh once(obj3dSubdivisionSurface(cage.o));
    ASSERT_NE(once.o, nullptr);
    Mesh twice(obj3dSubdivisionSurface(once.o));
    ASSERT_NE(twice.o, nullptr);
    for (const obj3dDef *out : {once.o, twice.o}) {
      Mesh judge(dupObj3d(out));
      matSmoothObj3d(judge.o);
      ASSERT_EQ(out->nbNormals, judge.o->nbNormals);
      for (int n = 0; n < out->nbNormals; n++) {
        EXPECT_EQ(out->normals[n].local.x, judge.o->normals[n].local.x) << "normal " << n;
        EXPECT_EQ(out->normals[n].local.y, judge.o->normals[n].local.y) << "normal " << n;
        EXPECT_EQ(out->normals[n].local.z, judge.o->normals[n].local.z) << "normal " << n;
      }
      for (int f = 0; f < out->nbFaces; f++) {
        const face3dDef &ours = out->faces[f], &theirs = judge.o->faces[f];
        EXPECT_EQ(ours.drawFunc, theirs.drawFunc) << "face " << f;
        ASSERT_EQ(ours.normals == nullptr, theirs.normals == nullptr) << "face " << f;
        for (int k = 0; ours.normals && k < ours.nbPoints; k++)
          EXPECT_EQ(ours.normals[k], theirs.normals[k]) << "face " << f;
      }
    }
  }
}

// On a border the edge points are the midpoints with the edge's weight, and
// a vertex on one or two faces takes 0.75 P + 0.125 (its two border
// neighbours) with its own weight, drawn back to P by that weight; an inner
// edge of an open mesh and the vertices at its ends follow the inner rules.
TEST(Subdivision, BordersKeepTheirEdgesAndWeights) {
  struct Case {
    const char *name;
    std::vector<vector3d> points;
    std::vector<std::vector<int>> faces;
    std::vector<std::pair<int, int>> neighbours;  // each vertex's two border neighbours
    int vertexWeight, edgeWeight;
    int edgeWeights[3];  // each border edge's three new edges: (a, edge point), (edge point, b), to the face point
  } cases[] = {
      {"one quad",
       {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}},
       {{0, 1, 2, 3}},
       {{1, 3}, {0, 2}, {1, 3}, {2, 0}},
       0,
       0,
       {0, 0, 0}},
      // vertex weights 60, edge weights 40, face point (4 x 60 / 4) / 2 = 30:
      // (60 + 40 + 40) / 3 = 46 and (40 + 40 + 30) / 3 = 36
      {"one weighted quad",
       {{1, 2, 0}, {5, 2, 0}, {5, 6, 0}, {1, 7, 0}},
       {{0, 1, 2, 3}},
       {{1, 3}, {0, 2}, {1, 3}, {2, 0}},
       60,
       40,
       {46, 46, 36}},
      // the middle vertices lie on two faces and three edges, one inner; the
      // lower one sits off the border line, so that its rule shows
      {"two quads side by side",
       {{0, 0, 0}, {2, -1, 0}, {4, 0, 0}, {0, 2, 0}, {2, 2, 0}, {4, 2, 0}},
       {{0, 1, 4, 3}, {1, 2, 5, 4}},
       {{1, 3}, {0, 2}, {1, 5}, {0, 4}, {3, 5}, {2, 4}},
       0,
       0,
       {0, 0, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Mesh in(withEdges(meshOf(c.points, c.faces)));
    for (int v = 0; v < in.o->nbPoints; v++) in.o->points[v].weight = (unsigned char)c.vertexWeight;
    for (int e = 0; e < in.o->nbSegments; e++) in.o->segments[e].weight = (unsigned char)c.edgeWeight;
    Mesh out(obj3dSubdivisionSurface(in.o));
    ASSERT_NE(out.o, nullptr);
    int V = in.o->nbPoints, E = in.o->nbSegments;
    float t = (float)c.vertexWeight / 255.0f;
    for (int v = 0; v < V; v++) {
      const vector3d &p = c.points[v], &a = c.points[c.neighbours[v].first], &b = c.points[c.neighbours[v].second];
      vector3d free = {0.75f * p.x + 0.125f * (a.x + b.x), 0.75f * p.y + 0.125f * (a.y + b.y), 0};
      expectNear(out.o->points[v].local, {(1 - t) * free.x + t * p.x, (1 - t) * free.y + t * p.y, 0});
      EXPECT_EQ(out.o->points[v].weight, c.vertexWeight) << "vertex " << v;
    }
    for (int e = 0, o = 0; e < E; e++) {
      const segmentDef &s = in.o->segments[e];
      const vector3d &p = c.points[s.p1], &q = c.points[s.p2];
      vector3d mid = {(p.x + q.x) / 2, (p.y + q.y) / 2, 0};
      if (s.face1 != s.face2) {  // the inner edge: (M + F1 + F2) / 3 = ((2, 0.5) + (1, 0.75) + (3, 0.75)) / 3
        expectNear(out.o->points[V + e].local, {2, 2.0f / 3, 0});
        o += 4;
        continue;
      }
      expectNear(out.o->points[V + e].local, mid);
      EXPECT_EQ(out.o->points[V + e].weight, c.edgeWeight) << "edge " << e;
      for (int k = 0; k < 3; k++, o++) EXPECT_EQ(out.o->segments[o].weight, c.edgeWeights[k]) << "edge " << e;
    }
  }
}

TEST(Subdivision, WeightsMakeCreases) {
  Mesh free_(withEdges(unitCube()));
  Mesh freeOut(obj3dSubdivisionSurface(free_.o));
  Mesh in(withEdges(unitCube()));
  int e01 = edgeOf(in.o, 0, 1);
  in.o->segments[e01].weight = 255;
  in.o->points[7].weight = 255;
  in.o->points[3].weight = 128;
  for (int v : {4, 5, 6}) in.o->points[v].weight = 200;
  Mesh out(obj3dSubdivisionSurface(in.o));
  ASSERT_NE(out.o, nullptr);
  int V = 8, E = in.o->nbSegments;
  expectNear(out.o->points[V + e01].local, {0.5f, 0, 0});
  expectNear(out.o->points[7].local, {1, 1, 1});
  // 128 of 255 of the way from where it would go back to where it was
  float t = 128.0f / 255.0f;
  const vector3d &f3 = freeOut.o->points[3].local;
  expectNear(out.o->points[3].local, {(1 - t) * f3.x + t * 1, (1 - t) * f3.y + t * 1, (1 - t) * f3.z + t * 0});
  // face +z (index 1: 4 5 7 6): weights 200 200 255 200 -> (855 / 4) / 2 = 106; face -z (0 2 3 1): (128/4)/2 = 16
  EXPECT_EQ(out.o->points[V + E + 1].weight, 106);
  EXPECT_EQ(out.o->points[V + E + 0].weight, 16);
  // a corner on three faces passes on (w + ((k - 3) w + wq + wr) / k) / 2:
  // corner 0 of weight 40 beside corner 1 of weight 8 gives its faces -z,
  // -y and -x the weights 6, 6 and 5 (wq = 17 / 3 = 5); its edges weigh
  // 91, 0 and 0 (wr = 2 x 91 / 3 = 60): (40 + (5 + 60) / 3) / 2 = 30
  Mesh corner(withEdges(unitCube()));
  corner.o->points[0].weight = 40;
  corner.o->points[1].weight = 8;
  corner.o->segments[edgeOf(corner.o, 0, 1)].weight = 91;
  Mesh cornerOut(obj3dSubdivisionSurface(corner.o));
  ASSERT_NE(cornerOut.o, nullptr);
  EXPECT_EQ(cornerOut.o->points[0].weight, 30);
  Mesh flat(withEdges(meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}})));
  for (int v = 0; v < 4; v++) flat.o->points[v].weight = 200;
  Mesh flatOut(obj3dSubdivisionSurface(flat.o));
  EXPECT_EQ(flatOut.o->points[4 + 4].weight, 100);
}

// An inner edge's point is (M + F1 + F2) / 3 drawn back to its midpoint by
// the edge's weight, and passes on ((F1 weight + w + F2 weight) / 3) / 2;
// the cube's edge (0, 1) lies between the faces -z and -y.
TEST(Subdivision, InnerEdgePointsFollowTheirWeight) {
  struct Case {
    int weight, pointWeight;
  } cases[] = {{0, 0}, {1, 0}, {128, 21}, {254, 42}, {255, 42}};
  const vector3d mid = {0.5f, 0, 0}, free = {0.5f, 1.0f / 6, 1.0f / 6};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.weight);
    Mesh in(withEdges(unitCube()));
    int e01 = edgeOf(in.o, 0, 1);
    in.o->segments[e01].weight = (unsigned char)c.weight;
    Mesh out(obj3dSubdivisionSurface(in.o));
    ASSERT_NE(out.o, nullptr);
    float t = (float)c.weight / 255.0f;
    expectNear(out.o->points[8 + e01].local,
               {(1 - t) * free.x + t * mid.x, (1 - t) * free.y + t * mid.y, (1 - t) * free.z + t * mid.z});
    EXPECT_EQ(out.o->points[8 + e01].weight, c.pointWeight);
  }
  // with the faces' own weights: vertices of weight 200 give faces 100
  Mesh in(withEdges(unitCube()));
  for (int v = 0; v < 8; v++) in.o->points[v].weight = 200;
  int e01 = edgeOf(in.o, 0, 1);
  in.o->segments[e01].weight = 30;
  Mesh out(obj3dSubdivisionSurface(in.o));
  ASSERT_NE(out.o, nullptr);
  EXPECT_EQ(out.o->points[8 + e01].weight, (100 + 30 + 100) / 3 / 2);
}

// Each quadrilateral takes its corner's coordinate, the integer halves
// towards the next and the previous corner and the face's integer mean; a
// face without a texture index, or without coordinates, gives none.
TEST(Subdivision, TexturedFacesGetIntegerCoordinates) {
  struct Case {
    const char *name;
    int texture;
    bool coordinates;
    texturePosDef corners[4];
    int expected[4][4][2];  // per quadrilateral: corner, towards next, mean, towards previous
  } cases[] = {
      {"square",
       0,
       true,
       {{0, 0}, {5, 0}, {5, 5}, {0, 5}},
       {{{0, 0}, {2, 0}, {2, 2}, {0, 2}},
        {{5, 0}, {5, 2}, {2, 2}, {2, 0}},
        {{5, 5}, {2, 5}, {2, 2}, {5, 2}},
        {{0, 5}, {0, 2}, {2, 2}, {2, 5}}}},
      // sums 19 and 15: the mean is (4, 3)
      {"uneven",
       1,
       true,
       {{0, 0}, {7, 1}, {9, 6}, {3, 8}},
       {{{0, 0}, {3, 0}, {4, 3}, {1, 4}},
        {{7, 1}, {8, 3}, {4, 3}, {3, 0}},
        {{9, 6}, {6, 7}, {4, 3}, {8, 3}},
        {{3, 8}, {1, 4}, {4, 3}, {6, 7}}}},
      {"coordinates left without a texture", -1, true, {{0, 0}, {5, 0}, {5, 5}, {0, 5}}, {}},
      {"a texture without coordinates", 0, false, {}, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Mesh in(withEdges(meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}})));
    face3dDef *f = &in.o->faces[0];
    f->texture = c.texture;
    if (c.coordinates) {
      f->texturePos = (texturePosDef *)gMalloc(4 * (int)sizeof(texturePosDef));
      memcpy(f->texturePos, c.corners, sizeof c.corners);
    }
    Mesh out(obj3dSubdivisionSurface(in.o));
    ASSERT_NE(out.o, nullptr);
    ASSERT_EQ(out.o->nbFaces, 4);
    for (int q = 0; q < 4; q++) {
      const face3dDef &quad = out.o->faces[q];
      EXPECT_EQ(quad.texture, c.texture);
      if (c.texture < 0 || !c.coordinates) {
        EXPECT_EQ(quad.texturePos, nullptr) << q;
        continue;
      }
      ASSERT_NE(quad.texturePos, nullptr);
      for (int k = 0; k < 4; k++) {
        EXPECT_EQ(quad.texturePos[k].u, c.expected[q][k][0]) << q << " " << k;
        EXPECT_EQ(quad.texturePos[k].v, c.expected[q][k][1]) << q << " " << k;
      }
    }
  }
}

// The weights travel by their own rule: a corner of weight 255 whose faces
// and edges have weight 0 keeps its place once and passes on
// (255 + (0 + 31 + 0) / 3) / 2 = 132, so the second level rounds it a little.
TEST(Subdivision, SecondLevelStartsFromTheFirstWithItsWeights) {
  Mesh in(withEdges(unitCube()));
  in.o->points[0].weight = 255;
  Mesh one(obj3dSubdivisionSurface(in.o));
  Mesh two(obj3dSubdivisionSurface(one.o));
  ASSERT_NE(two.o, nullptr);
  EXPECT_EQ(two.o->nbPoints, 26 + 48 + 24);
  EXPECT_EQ(two.o->nbFaces, 96);
  EXPECT_EQ(two.o->nbSegments, 192);
  expectNear(one.o->points[0].local, {0, 0, 0});
  EXPECT_EQ(one.o->points[0].weight, 132);
  one.o->points[0].weight = 0;
  Mesh unweighted(obj3dSubdivisionSurface(one.o));
  float t = 132.0f / 255.0f;
  const vector3d &f = unweighted.o->points[0].local;
  expectNear(two.o->points[0].local, {(1 - t) * f.x, (1 - t) * f.y, (1 - t) * f.z});
}

TEST(Subdivision, BadMeshesGiveNullOrStayInBounds) {
  EXPECT_EQ(obj3dSubdivisionSurface(nullptr), nullptr);
  Mesh bad(withEdges(unitCube()));
  bad.o->faces[2].points[1] = 99;
  EXPECT_EQ(obj3dSubdivisionSurface(bad.o), nullptr);
  // an edge whose faces are gone, and a face using a vertex twice
  Mesh odd(withEdges(meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 1, 3}})));
  odd.o->segments[0].face1 = odd.o->segments[0].face2 = nullptr;
  Mesh out(obj3dSubdivisionSurface(odd.o));
  ASSERT_NE(out.o, nullptr);
  for (int f = 0; f < out.o->nbFaces; f++)
    for (int k = 0; k < 4; k++) EXPECT_LT(out.o->faces[f].points[k], out.o->nbPoints);
  // an edge naming a face without corners lies on the other face only
  Mesh hollow(withEdges(unitCube()));
  face3dDef *emptied = &hollow.o->faces[0];
  int *corners = emptied->points;
  emptied->nbPoints = 0;
  Mesh rest(obj3dSubdivisionSurface(hollow.o));
  emptied->nbPoints = 4;
  ASSERT_NE(rest.o, nullptr);
  EXPECT_EQ(rest.o->nbFaces, 20);
  for (int e = 0; e < rest.o->nbSegments; e++)
    for (const face3dDef *face : {rest.o->segments[e].face1, rest.o->segments[e].face2}) {
      EXPECT_GE(face, rest.o->faces);
      EXPECT_LT(face, rest.o->faces + rest.o->nbFaces);
    }
  EXPECT_EQ(emptied->points, corners);
  // without an edge list each corner stands for its own midpoints: corner 7
  // of the cube goes to (Q + 2 P) / 3 with Q = (2/3, 2/3, 2/3), and passes
  // on (w + (wq + 2 w) / 3) / 2
  Mesh bare(unitCube());
  bare.o->points[7].weight = 30;
  Mesh bareOut(obj3dSubdivisionSurface(bare.o));
  ASSERT_NE(bareOut.o, nullptr);
  EXPECT_EQ(bareOut.o->nbPoints, 14);
  float t = 30.0f / 255.0f, moved = (2.0f / 3 + 2) / 3 * (1 - t) + t;
  expectNear(bareOut.o->points[7].local, {moved, moved, moved});
  EXPECT_EQ(bareOut.o->points[7].weight, (30 + (3 + 60) / 3) / 2);
  // a next level whose edges would pass what one block holds is refused
  // before anything is made
  int edges = hollow.o->nbSegments;
  hollow.o->nbSegments = 200000000;
  EXPECT_EQ(obj3dSubdivisionSurface(hollow.o), nullptr);
  hollow.o->nbSegments = edges;
}

// The cube's next level takes a quadrangle per corner (and one more), its
// largest array: at that limit it is made, one byte below it is refused.
TEST(Subdivision, ALevelPastTheLimitIsRefused) {
  Mesh cube(withEdges(unitCube()));
  for (long long over : {0, 1}) {
    BlockLimit limit(25 * (long long)sizeof(face3dDef) - over);
    Mesh next(obj3dSubdivisionSurface(cube.o));
    EXPECT_EQ(next.o == nullptr, over == 1) << over;
  }
}

// OpenMesh on the same closed cage: equal counts, face points and moved
// vertices (its edge points follow the textbook mask, ours (M + F1 + F2) / 3).
TEST(Subdivision, MatchesOpenMeshOnClosedCages) {
  typedef OpenMesh::PolyMesh_ArrayKernelT<> PolyMesh;
  for (obj3dDef *(*make)() : {+[] { return withEdges(unitCube()); }, +[] { return torusCage(6); }}) {
    Mesh in(make());
    PolyMesh peer;
    std::vector<PolyMesh::VertexHandle> handles;
    for (int v = 0; v < in.o->nbPoints; v++) {
      const vector3d &p = in.o->points[v].local;
      handles.push_back(peer.add_vertex(PolyMesh::Point(p.x, p.y, p.z)));
    }
    for (int f = 0; f < in.o->nbFaces; f++) {
      std::vector<PolyMesh::VertexHandle> corners;
      for (int k = 0; k < in.o->faces[f].nbPoints; k++) corners.push_back(handles[in.o->faces[f].points[k]]);
      peer.add_face(corners);
    }
    OpenMesh::Subdivider::Uniform::CatmullClarkT<PolyMesh> subdivide;
    subdivide.attach(peer);
    subdivide(1);
    subdivide.detach();
    Mesh out(obj3dSubdivisionSurface(in.o));
    ASSERT_NE(out.o, nullptr);
    EXPECT_EQ(out.o->nbPoints, (int)peer.n_vertices());
    EXPECT_EQ(out.o->nbFaces, (int)peer.n_faces());
    EXPECT_EQ(out.o->nbSegments, (int)peer.n_edges());
    for (int v = 0; v < in.o->nbPoints; v++) {
      PolyMesh::Point q = peer.point(PolyMesh::VertexHandle(v));
      expectNear(out.o->points[v].local, {q[0], q[1], q[2]});
    }
    // each face point is one of the peer's vertices
    int V = in.o->nbPoints, E = in.o->nbSegments;
    for (int f = 0; f < in.o->nbFaces; f++) {
      const vector3d &fp = out.o->points[V + E + f].local;
      float best = 1e9f;
      for (auto vh : peer.vertices()) {
        PolyMesh::Point q = peer.point(vh);
        best = fminf(best, fabsf(q[0] - fp.x) + fabsf(q[1] - fp.y) + fabsf(q[2] - fp.z));
      }
      EXPECT_LT(best, 1e-5f) << "face " << f;
    }
  }
}
