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

TEST(Subdivision, OpenQuadKeepsItsBorder) {
  Mesh in(withEdges(meshOf({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}, {{0, 1, 2, 3}})));
  Mesh out(obj3dSubdivisionSurface(in.o));
  ASSERT_NE(out.o, nullptr);
  for (int e = 0; e < 4; e++) {
    const segmentDef &s = in.o->segments[e];
    vector3d mid = {(in.o->points[s.p1].local.x + in.o->points[s.p2].local.x) / 2,
                    (in.o->points[s.p1].local.y + in.o->points[s.p2].local.y) / 2, 0};
    expectNear(out.o->points[4 + e].local, mid);
  }
  // corner 0: 0.75 P + 0.125 (its two neighbours)
  expectNear(out.o->points[0].local, {0.125f * 4, 0.125f * 4, 0});
  expectNear(out.o->points[8].local, {2, 2, 0});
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
  Mesh flat(withEdges(meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}})));
  for (int v = 0; v < 4; v++) flat.o->points[v].weight = 200;
  Mesh flatOut(obj3dSubdivisionSurface(flat.o));
  EXPECT_EQ(flatOut.o->points[4 + 4].weight, 100);
}

TEST(Subdivision, TexturedFacesGetIntegerCoordinates) {
  Mesh in(withEdges(meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}})));
  face3dDef *f = &in.o->faces[0];
  f->texture = 0;
  f->texturePos = (texturePosDef *)gMalloc(4 * (int)sizeof(texturePosDef));
  texturePosDef uv[4] = {{0, 0}, {5, 0}, {5, 5}, {0, 5}};
  memcpy(f->texturePos, uv, sizeof uv);
  Mesh out(obj3dSubdivisionSurface(in.o));
  ASSERT_NE(out.o, nullptr);
  const texturePosDef *t = out.o->faces[0].texturePos;
  ASSERT_NE(t, nullptr);
  int expected[4][2] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
  for (int k = 0; k < 4; k++) {
    EXPECT_EQ(t[k].u, expected[k][0]) << k;
    EXPECT_EQ(t[k].v, expected[k][1]) << k;
  }
  EXPECT_EQ(out.o->faces[0].texture, 0);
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
  // a next level whose edges would pass what one block holds is refused
  // before anything is made
  int edges = hollow.o->nbSegments;
  hollow.o->nbSegments = 200000000;
  EXPECT_EQ(obj3dSubdivisionSurface(hollow.o), nullptr);
  hollow.o->nbSegments = edges;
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
