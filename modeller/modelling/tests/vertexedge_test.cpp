// Vertex insertion and merging, the normal lookups, whole-mesh
// triangulation, and the edge and vertex removals and insertions.
#include <string.h>

#include "3dedge.h"
#include "3dface.h"
#include "3dvertex.h"
#include "meshface.h"
#include "meshtest.h"

namespace {

using VertexEdge = ModellingTest;

// Gives every face texture 0 with positions (10 v, 100 v) of its vertices v.
void textureAllByVertex(obj3dDef *o) {
  for (int f = 0; f < o->nbFaces; f++) {
    face3dDef *face = &o->faces[f];
    face->texture = 0;
    face->texturePos = (texturePosDef *)gMalloc((int)sizeof(texturePosDef) * face->nbPoints);
    for (int k = 0; k < face->nbPoints; k++) face->texturePos[k] = {10 * face->points[k], 100 * face->points[k]};
  }
}

// 2 x 2 unit quadrangles in z = 0, vertex 3 r + c at (c, r); the centre is 4.
obj3dDef *grid2x2() {
  std::vector<vector3d> p;
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 3; c++) p.push_back({float(c), float(r), 0});
  return withEdges(meshOf(p, {{0, 1, 4, 3}, {1, 2, 5, 4}, {3, 4, 7, 6}, {4, 5, 8, 7}}));
}

// Puts the edge joining a and b first in the edge list.
void edgeFirst(obj3dDef *o, int a, int b) {
  for (int s = 0; s < o->nbSegments; s++)
    if ((o->segments[s].p1 == a && o->segments[s].p2 == b) || (o->segments[s].p1 == b && o->segments[s].p2 == a))
      std::swap(o->segments[0], o->segments[s]);
}

int facesHolding(obj3dDef *o, int vertex) {
  int count = 0;
  for (int f = 0; f < o->nbFaces; f++)
    for (int k = 0; k < o->faces[f].nbPoints; k++) count += o->faces[f].points[k] == vertex;
  return count;
}

TEST_F(VertexEdge, AVertexOnTheEdgeBetweenTwoSmoothQuadrangles) {
  obj3dDef *o = withEdges(unitCube());
  phongObj3d(o, 91);
  int normals = o->nbNormals, edges = o->nbSegments;
  // every corner's normal before, by face and vertex
  std::vector<std::vector<int>> normalOf(o->nbFaces, std::vector<int>(8, -1));
  for (int f = 0; f < o->nbFaces; f++)
    for (int k = 0; k < o->faces[f].nbPoints; k++) normalOf[f][o->faces[f].points[k]] = o->faces[f].normals[k];
  obj3dAddVertex(o, 0, 1, 0.25f);
  ASSERT_EQ(o->nbPoints, 9);
  EXPECT_FLOAT_EQ(o->points[8].local.x, 0.25f);
  const point3dDef &added = o->points[8], &addedNormal = o->normals[normals];
  EXPECT_TRUE(added.attribute == 0 && added.weight == 0 && added.world.x == 0 && added.view.y == 0)
      << "only the position of the new vertex is set";
  EXPECT_TRUE(addedNormal.attribute == 0 && addedNormal.weight == 0 && addedNormal.world.z == 0);
  EXPECT_EQ(o->nbSegments, edges + 1);
  EXPECT_EQ(o->nbNormals, normals + 1);
  int pentagons = 0;
  for (int f = 0; f < o->nbFaces; f++) {
    const face3dDef &face = o->faces[f];
    if (face.nbPoints != 5) continue;
    pentagons++;
    for (int k = 0; k < 5; k++) {
      if (face.points[k] == 8) {
        EXPECT_EQ(face.normals[k], normals) << "the one new normal";
      } else {
        EXPECT_EQ(face.normals[k], normalOf[f][face.points[k]]) << "face " << f << " vertex " << face.points[k];
      }
    }
  }
  EXPECT_EQ(pentagons, 2);
  EXPECT_NEAR(vectorLen(&o->normals[normals].local), 1, 1e-6) << "a unit normal";
  Topology t = topologyOf(o);
  EXPECT_TRUE(t.closed && t.oriented);
  EXPECT_EQ(edgeProblems(o), "");
  freeObj3d(o);
}

TEST_F(VertexEdge, TheWeightIsClampedToTheEdge) {
  for (float t : {-1.0f, 1.5f}) {
    obj3dDef *o = withEdges(unitCube());
    obj3dAddVertex(o, 0, 7, t);
    const vector3d &p = o->points[8].local;
    float end = t < 0 ? 0 : 1;
    EXPECT_TRUE(p.x == end && p.y == end && p.z == end) << t;
    EXPECT_EQ(o->nbSegments, 12) << "no edge 0-7 to split";
    for (int a : {-1, 0, 9})
      for (int b : {-1, 0, 9})
        if (a != 0 || b != 0) obj3dAddVertex(o, a, b, 0.5f);
    EXPECT_EQ(o->nbPoints, 9) << "an index outside the vertices adds nothing";
    freeObj3d(o);
  }
  obj3dAddVertex(nullptr, 0, 1, 0.5f);
}

// Two triangles in z = 0 sharing the edge 0-1, each corner of face f with
// normal faceNormal[f].
obj3dDef *smoothPair(std::vector<vector3d> normals, const int faceNormal[2]) {
  obj3dDef *o = withEdges(meshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, -1, 0}}, {{0, 1, 2}, {1, 0, 3}}));
  o->nbNormals = int(normals.size());
  o->normals = (point3dDef *)gMalloc((int)sizeof(point3dDef) * o->nbNormals);
  memset(o->normals, 0, sizeof(point3dDef) * normals.size());
  for (int n = 0; n < o->nbNormals; n++) o->normals[n].local = normals[n];
  for (int f = 0; f < 2; f++) {
    o->faces[f].drawFunc = draw3dFacePhong;
    o->faces[f].normals = (int *)gMalloc((int)sizeof(int) * 3);
    for (int k = 0; k < 3; k++) o->faces[f].normals[k] = faceNormal[f];
  }
  return o;
}

TEST_F(VertexEdge, AMeshWithASingleNormalKeepsItAndGainsASecond) {
  const int both[2] = {0, 0};
  obj3dDef *o = smoothPair({{0, 0, 1}}, both);
  o->faces[1].texture = 0;  // a texture but no positions, as older files have
  EXPECT_EQ(obj3dNormalIndex(o, 3), 0);
  int *table = obj3dNormalsIndex(o);
  EXPECT_EQ(table[0], 3) << "the vertex of the last corner using the normal";
  gFree(table);
  obj3dAddVertex(o, 0, 1, 0.5f);
  ASSERT_EQ(o->nbNormals, 2);
  for (int n = 0; n < 2; n++) EXPECT_TRUE(o->normals[n].local.x == 0 && o->normals[n].local.z == 1) << n;
  EXPECT_EQ(o->faces[0].normals[1], 1);
  EXPECT_EQ(o->faces[1].normals[1], 1);
  freeObj3d(o);

  // Across a hard edge the faces' normals differ: the first face's decide.
  const int apart[2] = {0, 1};
  o = smoothPair({{0, 0, 1}, {0, 1, 0}}, apart);
  obj3dAddVertex(o, 0, 1, 0.5f);
  ASSERT_EQ(o->nbNormals, 3);
  EXPECT_TRUE(o->normals[2].local.y == 0 && o->normals[2].local.z == 1);
  freeObj3d(o);
}

TEST_F(VertexEdge, TheClosingEdgeOfATexturedFaceInterpolatesItsPositions) {
  obj3dDef *o = withEdges(meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}}));
  textureAllByVertex(o);
  obj3dAddVertex(o, 3, 0, 0.25f);
  EXPECT_EQ(cornersOf(o, 0), (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(o->faces[0].texturePos[4].u, int(0.75f * 30));
  EXPECT_EQ(o->faces[0].texturePos[4].v, int(0.75f * 300));
  EXPECT_FLOAT_EQ(o->points[4].local.y, 0.75f);
  EXPECT_EQ(o->nbNormals, 0) << "no normal made for a face without normals";
  EXPECT_EQ(edgeProblems(o), "");
  freeObj3d(o);
}

TEST_F(VertexEdge, MergingVerticesNoEdgeJoins) {
  obj3dDef *o = withEdges(unitCube());
  obj3dMergeVertex(o, 0, 7);
  EXPECT_EQ(o->nbPoints, 7);
  EXPECT_EQ(cornersOf(o, 1), (std::vector<int>{4, 5, 0, 6}));
  EXPECT_EQ(edgeProblems(o), "");
  for (int keep : {-1, 0, 7})
    for (int remove : {-1, 0, 7})
      if (keep != 0 || remove != 0) obj3dMergeVertex(o, keep, remove);
  obj3dMergeVertex(o, 0, 0);
  obj3dMergeVertex(nullptr, 0, 1);
  EXPECT_EQ(o->nbPoints, 7) << "an index outside the vertices, or one vertex twice, merges nothing";
  freeObj3d(o);

  o = unitCube();
  obj3dMergeVertex(o, 0, 7);
  EXPECT_EQ(o->nbPoints, 8) << "a mesh without an edge list merges nothing";
  freeObj3d(o);

  o = withEdges(unitCube());
  std::vector<vector3d> before;
  for (int v = 0; v < 8; v++) before.push_back(o->points[v].local);
  obj3dMergeVertex(o, 7, 0);
  EXPECT_EQ(cornersOf(o, 0), (std::vector<int>{6, 1, 2, 0}));
  for (int v = 0; v < 7; v++) {
    const vector3d &p = o->points[v].local, &q = before[v + 1];
    EXPECT_TRUE(p.x == q.x && p.y == q.y && p.z == q.z) << "vertex " << v + 1 << " is now " << v;
  }
  EXPECT_EQ(edgeProblems(o), "");
  freeObj3d(o);
}

TEST_F(VertexEdge, MergingTwoCornersOfAFaceSplitsItInTwo) {
  std::vector<vector3d> hexagon;
  for (int i = 0; i < 6; i++) hexagon.push_back({float(cos(M_PI * i / 3)), float(sin(M_PI * i / 3)), 0});
  obj3dDef *o = withEdges(meshOf(hexagon, {{0, 1, 2, 3, 4, 5}}));
  obj3dMergeVertex(o, 0, 3);
  ASSERT_EQ(o->nbPoints, 5);
  EXPECT_FLOAT_EQ(o->points[3].local.x, hexagon[4].x) << "the vertices after 3 move down";
  EXPECT_FLOAT_EQ(o->points[4].local.y, hexagon[5].y);
  ASSERT_EQ(o->nbFaces, 2);
  EXPECT_EQ(cornersOf(o, 0), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(cornersOf(o, 1), (std::vector<int>{0, 3, 4}));
  EXPECT_EQ(edgeProblems(o), "") << "one edge per vertex pair";
  freeObj3d(o);

  // a quadrangle merged across its diagonal leaves nothing of at least three corners
  o = withEdges(meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}}));
  obj3dMergeVertex(o, 0, 2);
  EXPECT_EQ(o->nbFaces, 0);
  EXPECT_EQ(o->nbSegments, 0);
  freeObj3d(o);
}

TEST_F(VertexEdge, MergingNeighboursKeepsTheVertexToKeep) {
  obj3dDef *o = withEdges(unitCube());
  obj3dMergeVertex(o, 0, 1);
  ASSERT_EQ(o->nbPoints, 7);
  const vector3d &kept = o->points[0].local;
  EXPECT_TRUE(kept.x == 0 && kept.y == 0 && kept.z == 0);
  Topology t = topologyOf(o);
  EXPECT_TRUE(t.closed && t.oriented);
  EXPECT_EQ(t.euler(), 2);
  EXPECT_EQ(edgeProblems(o), "");
  // the vertex tool merges its selection into the first vertex, one at a time
  obj3dMergeVertex(o, 0, 1);
  EXPECT_EQ(o->nbPoints, 6);
  EXPECT_TRUE(o->points[0].local.x == 0 && o->points[0].local.y == 0 && o->points[0].local.z == 0);
  EXPECT_EQ(edgeProblems(o), "");
  freeObj3d(o);
}

TEST_F(VertexEdge, NormalLookups) {
  EXPECT_EQ(obj3dNormalIndex(nullptr, 0), -1);
  EXPECT_EQ(obj3dNormalsIndex(nullptr), nullptr);
  obj3dDef *o = withEdges(unitCube());
  EXPECT_EQ(obj3dNormalIndex(o, 0), -1);
  EXPECT_EQ(obj3dNormalsIndex(o), nullptr);
  phongObj3d(o, 91);
  int *table = obj3dNormalsIndex(o);
  ASSERT_NE(table, nullptr);
  for (int v = 0; v < 8; v++) {
    int n = obj3dNormalIndex(o, v);
    ASSERT_GE(n, 0);
    EXPECT_EQ(table[n], v);
  }
  gFree(table);
  freeObj3d(o);

  // Face 1 has no normal indexes, vertex 4 no face and normal 3 no corner.
  o = meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 2, 0}}, {{1, 2, 3}, {0, 1, 2}, {0, 3, 1}});
  o->nbNormals = 4;
  o->normals = (point3dDef *)gMalloc((int)sizeof(point3dDef) * 4);
  memset(o->normals, 0, sizeof(point3dDef) * 4);
  const int cornerNormals[2][3] = {{2, 0, 1}, {0, 1, 0}};
  for (int f : {0, 2}) {
    o->faces[f].normals = (int *)gMalloc((int)sizeof(int) * 3);
    memcpy(o->faces[f].normals, cornerNormals[f / 2], sizeof(int) * 3);
  }
  const int firstNormal[5] = {0, 2, 0, 1, -1};
  for (int v = 0; v < 5; v++) EXPECT_EQ(obj3dNormalIndex(o, v), firstNormal[v]) << "vertex " << v;
  table = obj3dNormalsIndex(o);
  EXPECT_EQ(std::vector<int>(table, table + 4), (std::vector<int>{1, 3, 1, 0})) << "the last face's vertex wins";
  gFree(table);
  freeObj3d(o);
}

TEST_F(VertexEdge, TriangulatingMoreTrianglesThanAnArrayOfFacesHoldsLeavesTheMeshAsItWas) {
  // one face whose fan is one triangle more than 2^31 - 1 bytes of faces
  // hold: counted in 64 bits, refused before anything is taken
  const int most = (int)(0x7fffffff / sizeof(face3dDef));
  obj3dDef *o = withEdges(meshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}));
  face3dDef *face = &o->faces[0];
  int *corners = face->points;
  int n = most + 3;
  face->points = (int *)gMalloc((int)sizeof(int) * n);
  for (int k = 0; k < n; k++) face->points[k] = k % 3;
  face->nbPoints = n;
  int *large = face->points;
  EXPECT_EQ(obj3dTriangulate(o), 0);
  EXPECT_EQ(o->nbFaces, 1);
  EXPECT_EQ(o->faces[0].points, large) << "the face as it was";
  EXPECT_EQ(o->nbSegments, 3);
  gFree(large);
  face = &o->faces[0];
  face->points = corners;
  face->nbPoints = 3;
  EXPECT_EQ(obj3dTriangulate(o), 1) << "a mesh it can hold";
  EXPECT_EQ(obj3dTriangulate(nullptr), 0);
  freeObj3d(o);
}

TEST_F(VertexEdge, TriangulatingAMeshOfTrianglesCopiesIt) {
  obj3dDef *o = withEdges(octahedron());
  obj3dTriangulate(o);
  EXPECT_EQ(o->nbFaces, 8);
  EXPECT_EQ(cornersOf(o, 3), (std::vector<int>{3, 0, 4}));
  EXPECT_EQ(edgeProblems(o), "");
  o->nbNormals = 1;
  o->normals = (point3dDef *)gMalloc((int)sizeof(point3dDef));
  memset(o->normals, 0, sizeof(point3dDef));
  o->normals[0].local = {0, 0, 1};
  obj3dDef *copy = obj3dTriangleAndQuadrangle(o);
  EXPECT_EQ(copy->nbFaces, 8);
  EXPECT_EQ(cornersOf(copy, 7), cornersOf(o, 7));
  EXPECT_EQ(copy->nbSegments, 12);
  ASSERT_EQ(copy->nbNormals, 1);
  ASSERT_NE(copy->normals, nullptr);
  EXPECT_EQ(copy->normals[0].local.z, 1);
  freeObj3d(copy);
  freeObj3d(o);

  // a face of one corner gives nothing and takes no room
  o = meshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}, {1}});
  copy = obj3dTriangleAndQuadrangle(o);
  EXPECT_EQ(copy->nbFaces, 1);
  freeObj3d(copy);
  obj3dTriangulate(o);
  EXPECT_EQ(o->nbFaces, 1);
  freeObj3d(o);

  // a lone vertex is copied
  o = meshOf({{1, 2, 3}}, {});
  copy = obj3dTriangleAndQuadrangle(o);
  ASSERT_EQ(copy->nbPoints, 1);
  ASSERT_NE(copy->points, nullptr);
  EXPECT_EQ(copy->points[0].local.y, 2);
  freeObj3d(copy);
  freeObj3d(o);
  obj3dTriangulate(nullptr);
  EXPECT_EQ(obj3dTriangleAndQuadrangle(nullptr), nullptr);
}

TEST_F(VertexEdge, ATexturedPentagonAsTrianglesAndAsQuadrangles) {
  std::vector<vector3d> pentagon;
  for (int i = 0; i < 5; i++) pentagon.push_back({float(cos(2 * M_PI * i / 5)), float(sin(2 * M_PI * i / 5)), 0});
  obj3dDef *o = meshOf(pentagon, {{0, 1, 2, 3, 4}});
  textureAllByVertex(o);
  o->nbTextures = 2;
  o->textures = (midmapDef **)gMalloc(2 * (int)sizeof(midmapDef *));
  static int mapStandIn[2];  // any address stands for a shared map
  o->textures[0] = (midmapDef *)&mapStandIn[0];
  o->textures[1] = (midmapDef *)&mapStandIn[1];
  o->nbNormals = 2;
  o->normals = (point3dDef *)gMalloc(2 * (int)sizeof(point3dDef));
  memset(o->normals, 0, 2 * sizeof(point3dDef));
  o->normals[1].local = {0, 0, 1};

  obj3dDef *split = obj3dTriangleAndQuadrangle(o);
  ASSERT_EQ(split->nbFaces, 2);
  EXPECT_EQ(cornersOf(split, 0), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(cornersOf(split, 1), (std::vector<int>{0, 3, 4}));
  EXPECT_EQ(split->faces[1].texturePos[2].u, 40);
  EXPECT_EQ(split->nbSegments, 0) << "no edge list when the source had none";
  ASSERT_EQ(split->nbTextures, 2);
  EXPECT_EQ(split->textures[1], o->textures[1]);
  EXPECT_NE(split->textures, o->textures);
  ASSERT_EQ(split->nbPoints, 5);
  EXPECT_EQ(split->points[3].local.x, o->points[3].local.x);
  EXPECT_EQ(split->points[3].local.y, o->points[3].local.y);
  ASSERT_EQ(split->nbNormals, 2);
  EXPECT_EQ(split->normals[1].local.z, 1);
  EXPECT_EQ(split->nbSpheres, o->nbSpheres);
  EXPECT_EQ(split->sphereRadii[0], o->sphereRadii[0]);
  EXPECT_EQ(split->sphereCentres[0].local.x, o->sphereCentres[0].local.x);

  obj3dTriangulate(o);
  ASSERT_EQ(o->nbFaces, 3);
  const std::vector<int> fan[3] = {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}};
  for (int f = 0; f < 3; f++) {
    EXPECT_EQ(cornersOf(o, f), fan[f]);
    EXPECT_EQ(o->faces[f].texturePos[2].v, 100 * fan[f][2]);
  }
  EXPECT_EQ(o->nbSegments, 0);
  freeObj3d(split);
  freeObj3d(o);

  // out of its plane, each piece's plane runs through the mean of its own
  // corners
  pentagon[4].z = 1;
  o = meshOf(pentagon, {{0, 1, 2, 3, 4}});
  split = obj3dTriangleAndQuadrangle(o);
  ASSERT_EQ(split->nbFaces, 2);
  for (int f = 0; f < 2; f++) {
    const face3dDef &piece = split->faces[f];
    vector3d mean = {0, 0, 0};
    for (int k = 0; k < piece.nbPoints; k++) vectorAdd(&mean, &mean, &split->points[piece.points[k]].local);
    vectorScale(&mean, 1.0f / piece.nbPoints);
    EXPECT_NEAR(vectorDot(&mean, &piece.normal.local), piece.D, 1e-5) << f;
  }
  freeObj3d(split);
  freeObj3d(o);
}

TEST_F(VertexEdge, TriangulatingASpherePreservesItsAreaAndShape) {
  obj3dDef *o = withEdges(uvSphere(1, 12, 16));
  double area = meshArea(o);
  obj3dTriangulate(o);
  EXPECT_EQ(o->nbFaces, 2 * 16 + 2 * 10 * 16);
  EXPECT_NEAR(meshArea(o), area, 1e-5 * area);
  Topology t = topologyOf(o);
  EXPECT_TRUE(t.closed && t.oriented);
  EXPECT_EQ(t.euler(), 2);
  EXPECT_EQ(edgeProblems(o), "");
  freeObj3d(o);
}

TEST_F(VertexEdge, DissolvingAVertexAddedOnAnEdgeGivesTheEdgeBack) {
  // a smooth textured cube: the faces' normals and texture positions come
  // back with their corners
  obj3dDef *o = withEdges(unitCube());
  textureAllByVertex(o);
  o->nbNormals = 8;
  o->normals = (point3dDef *)gMalloc(8 * (int)sizeof(point3dDef));
  memset(o->normals, 0, 8 * sizeof(point3dDef));
  for (int f = 0; f < 6; f++) {
    o->faces[f].normals = (int *)gMalloc(4 * (int)sizeof(int));
    memcpy(o->faces[f].normals, o->faces[f].points, 4 * sizeof(int));
  }
  auto texture = [&](int f) {
    std::vector<int> uv;
    for (int k = 0; k < o->faces[f].nbPoints; k++)
      uv.push_back(o->faces[f].texturePos[k].u + o->faces[f].texturePos[k].v);
    return uv;
  };
  std::vector<std::vector<int>> before, beforeTexture;
  for (int f = 0; f < 6; f++) {
    before.push_back(cornersOf(o, f));
    beforeTexture.push_back(texture(f));
  }
  obj3dAddVertex(o, 5, 1, 0.5f);
  ASSERT_EQ(removeVertex(o, 8), 1);
  EXPECT_EQ(o->nbPoints, 8);
  for (int f = 0; f < 6; f++) {
    EXPECT_EQ(cornersOf(o, f), before[f]) << f;
    EXPECT_EQ(std::vector<int>(o->faces[f].normals, o->faces[f].normals + o->faces[f].nbPoints), before[f]) << f;
    EXPECT_EQ(texture(f), beforeTexture[f]) << f;
  }
  EXPECT_EQ(o->nbSegments, 12);
  EXPECT_EQ(edgeProblems(o), "");
  freeObj3d(o);

  // two vertices added: dissolving the first lowers the second's index in
  // faces and edges
  o = withEdges(unitCube());
  obj3dAddVertex(o, 5, 1, 0.5f);
  obj3dAddVertex(o, 6, 2, 0.5f);
  ASSERT_EQ(removeVertex(o, 8), 1);
  EXPECT_EQ(o->nbPoints, 9);
  EXPECT_EQ(o->points[8].local.z, 0.5f) << "the second vertex is now 8";
  EXPECT_EQ(facesHolding(o, 8), 2);
  EXPECT_EQ(o->nbSegments, 13);
  EXPECT_EQ(edgeProblems(o), "");
  freeObj3d(o);

  // vertex 0 in the middle of an edge of a square
  o = withEdges(meshOf({{0.5f, 0, 0}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{1, 0, 2, 3, 4}}));
  ASSERT_EQ(removeVertex(o, 0), 1);
  ASSERT_EQ(o->nbFaces, 1);
  EXPECT_EQ(cornersOf(o, 0), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(o->nbSegments, 4);
  EXPECT_EQ(edgeProblems(o), "");
  freeObj3d(o);

  // a triangle with a vertex on an edge is a triangle again
  o = withEdges(meshOf({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, {{0, 1, 2}}));
  obj3dAddVertex(o, 0, 1, 0.5f);
  ASSERT_EQ(removeVertex(o, 3), 1);
  ASSERT_EQ(o->nbFaces, 1);
  EXPECT_EQ(cornersOf(o, 0), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(edgeProblems(o), "");
  freeObj3d(o);
}

TEST_F(VertexEdge, DissolvingAVertexNoFaceUses) {
  // vertex 2 is used by no face; three edges left from an older outline
  // join it to the square, one from below and two from above
  obj3dDef *o = withEdges(meshOf({{0, 0, 0}, {1, 0, 0}, {5, 5, 5}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 3, 4}}));
  segmentDef *edges = (segmentDef *)gMalloc((o->nbSegments + 3) * (int)sizeof(segmentDef));
  memcpy(edges, o->segments, o->nbSegments * sizeof(segmentDef));
  const int ends[3][2] = {{1, 2}, {2, 3}, {2, 4}};
  for (int e = 0; e < 3; e++) {
    edges[o->nbSegments + e] = edges[0];
    edges[o->nbSegments + e].p1 = ends[e][0];
    edges[o->nbSegments + e].p2 = ends[e][1];
  }
  gFree(o->segments);
  o->segments = edges;
  o->nbSegments += 3;
  ASSERT_EQ(removeVertex(o, 2), 1);
  EXPECT_EQ(o->nbPoints, 4);
  EXPECT_EQ(cornersOf(o, 0), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(o->nbSegments, 4) << "the edges to it go";
  EXPECT_EQ(edgeProblems(o), "");
  freeObj3d(o);

  // without an edge list nothing is done
  o = meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}});
  EXPECT_EQ(removeVertex(o, 0), 0);
  EXPECT_EQ(removeEdge(o, 0, 1), 0);
  EXPECT_EQ(cornersOf(o, 0), (std::vector<int>{0, 1, 2, 3}));
  freeObj3d(o);
  EXPECT_EQ(removeVertex(nullptr, 0), 0);
  EXPECT_EQ(removeEdge(nullptr, 0, 1), 0);
}

TEST_F(VertexEdge, DissolvingACornerOfALoneTriangleLeavesNoFace) {
  obj3dDef *o = withEdges(meshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}));
  EXPECT_EQ(removeVertex(o, 0), 1);
  EXPECT_EQ(o->nbPoints, 2);
  EXPECT_EQ(o->nbFaces, 0);
  EXPECT_EQ(o->nbSegments, 0);
  freeObj3d(o);
}

TEST_F(VertexEdge, DissolvingWhereFourQuadranglesMeetCollapsesIntoTheNearest) {
  // the fan around the centre has eight triangles: the nearest neighbour
  // takes the six that are not on the collapsed edge
  struct Case {
    float x, y;
    int nearest;
  };
  for (const Case &c : {Case{1.4f, 1, 5}, Case{0.3f, 0.3f, 0}}) {
    obj3dDef *o = grid2x2();
    o->points[4].local.x = c.x;
    o->points[4].local.y = c.y;
    ASSERT_EQ(removeVertex(o, 4), 1) << c.nearest;
    EXPECT_EQ(o->nbPoints, 8);
    int kept = c.nearest > 4 ? c.nearest - 1 : c.nearest;
    EXPECT_EQ(facesHolding(o, kept), 6) << c.nearest;
    EXPECT_EQ(o->points[4].local.x, 2) << "the neighbours stay where they were";
    EXPECT_NEAR(meshArea(o), 4, 1e-5);
    EXPECT_EQ(edgeProblems(o), "");
    freeObj3d(o);
  }
  // a vertex of another part nearer than every neighbour is no neighbour
  std::vector<vector3d> points;
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 3; c++) points.push_back({float(c), float(r), 0});
  for (const vector3d &p : {vector3d{1.4f, 1, 0.1f}, vector3d{3, 3, 3}, vector3d{3, 4, 3}}) points.push_back(p);
  obj3dDef *o = withEdges(meshOf(points, {{9, 10, 11}, {0, 1, 4, 3}, {1, 2, 5, 4}, {3, 4, 7, 6}, {4, 5, 8, 7}}));
  o->points[4].local.x = 1.4f;
  ASSERT_EQ(removeVertex(o, 4), 1);
  EXPECT_EQ(facesHolding(o, 4), 6) << "vertex 5, now 4";
  freeObj3d(o);
  // a border vertex moved beside a corner goes into it: corner 0, the first
  // vertex, and corner 8, on the first edge; it takes the fans of the two
  // quadrangles but the triangle on the collapsed edge
  struct Beside {
    int vertex, corner;
    float x;
  };
  for (const Beside &c : {Beside{1, 0, 0.2f}, Beside{7, 8, 1.8f}}) {
    o = grid2x2();
    o->points[c.vertex].local.x = c.x;
    ASSERT_EQ(removeVertex(o, c.vertex), 1);
    EXPECT_EQ(o->nbPoints, 8);
    EXPECT_EQ(facesHolding(o, c.corner > c.vertex ? c.corner - 1 : c.corner), 3) << c.vertex;
    EXPECT_NEAR(meshArea(o), 4, 1e-5) << "the grid stays whole";
    freeObj3d(o);
  }

  // four equally near neighbours: the one on the earliest edge after the
  // fan (the diagonals to the corners are longer)
  o = grid2x2();
  obj3dDef *fanned = dupObj3d(o);
  triangulateFaceWithVertex(fanned, 4);
  int nearest = -1;
  for (int s = 0; s < fanned->nbSegments && nearest < 0; s++) {
    const segmentDef &e = fanned->segments[s];
    int other = e.p1 == 4 ? e.p2 : e.p1;
    if ((e.p1 == 4 || e.p2 == 4) && other % 2 == 1) nearest = other;
  }
  freeObj3d(fanned);
  vector3d expected = o->points[nearest].local;
  ASSERT_EQ(removeVertex(o, 4), 1);
  bool centreLeft = false;
  int kept = -1;
  for (int v = 0; v < o->nbPoints; v++) {
    const vector3d &p = o->points[v].local;
    centreLeft |= p.x == 1 && p.y == 1;
    if (p.x == expected.x && p.y == expected.y) kept = v;
  }
  EXPECT_FALSE(centreLeft);
  ASSERT_GE(kept, 0);
  EXPECT_EQ(facesHolding(o, kept), 6) << "the neighbour on the earliest edge takes the fan";
  freeObj3d(o);
}

TEST_F(VertexEdge, CollapsingABorderEdgeRemovesOneFaceAnInnerEdgeTwo) {
  struct Case {
    int a, b, facesLeft;
    double area;
  };
  // fanned around a, the grid holds 5 faces (border a = 0) or 6 (a = 1)
  // or 8 (a = 4, whose fan covers face 0); a border vertex takes the
  // triangles between its neighbours along
  for (const Case &c : {Case{0, 1, 4, 3.5}, Case{1, 4, 4, 3}, Case{4, 1, 6, 4}}) {
    obj3dDef *o = grid2x2();
    EXPECT_EQ(removeEdge(o, c.a, c.b), 1);
    EXPECT_EQ(o->nbFaces, c.facesLeft);
    EXPECT_EQ(o->nbPoints, 8);
    EXPECT_NEAR(meshArea(o), c.area, 1e-5) << "the faces removed are those of the edge";
    EXPECT_EQ(edgeProblems(o), "");
    freeObj3d(o);
  }

  // the first edge of a lone triangle
  obj3dDef *o = withEdges(meshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}));
  edgeFirst(o, 0, 1);
  EXPECT_EQ(removeEdge(o, 0, 1), 1);
  EXPECT_EQ(o->nbFaces, 0);
  freeObj3d(o);
}

TEST_F(VertexEdge, AFailedCollapseChangesNothing) {
  obj3dDef *o = grid2x2();
  EXPECT_EQ(removeEdge(o, 0, 8), 0) << "no face holds both";
  EXPECT_EQ(o->nbFaces, 4);
  EXPECT_EQ(cornersOf(o, 0), (std::vector<int>{0, 1, 4, 3}));
  EXPECT_EQ(removeEdge(o, 0, 0), 0);
  EXPECT_EQ(removeEdge(o, 0, 9), 0);
  EXPECT_EQ(o->nbFaces, 4) << "nor is anything fanned";
  EXPECT_EQ(removeVertex(o, 9), 0);
  freeObj3d(o);
}

TEST_F(VertexEdge, CollapsingShortEdges) {
  obj3dDef *o = grid2x2();
  removeSmallEdges(o, 0);
  EXPECT_EQ(o->nbPoints, 9);
  removeSmallEdges(o, 1);
  EXPECT_EQ(o->nbPoints, 9) << "no edge is shorter than 1";
  removeSmallEdges(nullptr, 1);
  // a near-duplicate of the corner 2 joined to it by a tiny edge
  obj3dAddVertex(o, 2, 5, 0.001f);
  removeSmallEdges(o, 0.01f);
  EXPECT_EQ(o->nbPoints, 9);
  EXPECT_EQ(o->points[2].local.y, 0) << "the corner held by more faces stays";
  EXPECT_EQ(edgeProblems(o), "");
  // longer than every edge: collapses until nothing more can go
  removeSmallEdges(o, 100);
  EXPECT_EQ(o->nbPoints, 2);
  EXPECT_EQ(edgeProblems(o), "");
  freeObj3d(o);

  // a border vertex held by two faces beside a corner held by one: the
  // corner goes
  o = grid2x2();
  o->points[1].local.x = 0.001f;
  removeSmallEdges(o, 0.01f);
  EXPECT_EQ(o->nbPoints, 8);
  EXPECT_EQ(o->points[0].local.x, 0.001f);
  freeObj3d(o);

  // the only short edge first in the list
  o = grid2x2();
  o->points[1].local.x = 0.001f;
  edgeFirst(o, 0, 1);
  removeSmallEdges(o, 0.01f);
  EXPECT_EQ(o->nbPoints, 8);
  freeObj3d(o);

  // a quadrangle X Y Z W with only X-Y short, listed right after Y-Z: Y
  // goes into X, and the side Y-Z becomes the short X-Z in the first place,
  // which only a walk started again from the first edge takes
  o = withEdges(meshOf({{0.8f, 0.5f, 0}, {1.2f, 0, 0}, {0, 0, 0}, {0, 3, 0}}, {{0, 1, 2, 3}}));
  edgeFirst(o, 1, 2);
  for (int s = 2; s < o->nbSegments; s++)
    if (o->segments[s].p1 == 0 && o->segments[s].p2 == 1) std::swap(o->segments[1], o->segments[s]);
  removeSmallEdges(o, 1);
  EXPECT_EQ(o->nbPoints, 2);
  freeObj3d(o);

  // beside the centre, held by four faces, a vertex held by two goes
  o = grid2x2();
  obj3dAddVertex(o, 4, 1, 0.001f);
  removeSmallEdges(o, 0.01f);
  EXPECT_EQ(o->nbPoints, 9);
  EXPECT_EQ(o->points[4].local.y, 1) << "the centre stays";
  EXPECT_EQ(facesHolding(o, 4), 4);
  freeObj3d(o);
}

TEST_F(VertexEdge, AddingAnEdgeAcrossAFace) {
  obj3dDef *o = withEdges(meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {3, 3, 3}}, {{0, 1, 2, 3}}));
  addEgde(o, 0, 1);
  addEgde(o, 0, 4);
  EXPECT_EQ(o->nbFaces, 1) << "an existing edge, no shared face";
  addEgde(o, 2, 0);
  ASSERT_EQ(o->nbFaces, 2);
  EXPECT_EQ(cornersOf(o, 0), (std::vector<int>{0, 2, 3}));
  EXPECT_EQ(cornersOf(o, 1), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(o->nbSegments, 5);
  EXPECT_EQ(edgeProblems(o), "");
  freeObj3d(o);

  // without an edge list the edge test is skipped, but neighbours stay joined
  o = meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}});
  addEgde(o, 3, 0);
  addEgde(o, 0, 1);
  addEgde(o, 2, 2);
  addEgde(nullptr, 0, 2);
  EXPECT_EQ(o->nbFaces, 1);
  EXPECT_EQ(cornersOf(o, 0), (std::vector<int>{0, 1, 2, 3}));
  addEgde(o, 1, 3);
  EXPECT_EQ(o->nbFaces, 2);
  EXPECT_EQ(o->nbSegments, 0);
  freeObj3d(o);

  // the first face holding one end only is passed over, whichever end
  for (int a : {4, 2}) {
    o = withEdges(
        meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}}, {{0, 1, 2, 3}, {1, 4, 5, 2}}));
    addEgde(o, a, 6 - a);
    ASSERT_EQ(o->nbFaces, 3) << a;
    EXPECT_EQ(cornersOf(o, 0), (std::vector<int>{0, 1, 2, 3})) << a;
    EXPECT_EQ(edgeProblems(o), "");
    freeObj3d(o);
  }

  // in a pentagon, from either corner to the other
  for (int a : {3, 1}) {
    o = withEdges(meshOf({{0, 0, 0}, {2, 0, 0}, {3, 1, 0}, {1, 2, 0}, {-1, 1, 0}}, {{0, 1, 2, 3, 4}}));
    addEgde(o, a, 4 - a);
    ASSERT_EQ(o->nbFaces, 2) << a;
    EXPECT_EQ(cornersOf(o, 0), (std::vector<int>{0, 1, 3, 4})) << a;
    freeObj3d(o);
  }

  // the edge exists, first in the list, as a fin standing on the square's
  // diagonal: the square is not cut
  o = withEdges(meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5f, 0.5f, 1}}, {{0, 1, 2, 3}, {0, 2, 4}}));
  edgeFirst(o, 0, 2);
  addEgde(o, 0, 2);
  EXPECT_EQ(o->nbFaces, 2);
  freeObj3d(o);
}

TEST_F(VertexEdge, RemovingAnEdgeMergesItsFaces) {
  obj3dDef *o = withEdges(meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}, {0, -1, 1}, {1, -1, 1}},
                                 {{0, 1, 2, 3}, {1, 0, 5, 6}}));
  edgeFirst(o, 0, 1);
  removeEgde(o, 1, 0);
  ASSERT_EQ(o->nbFaces, 1) << "no plane test";
  EXPECT_EQ(cornersOf(o, 0), (std::vector<int>{0, 5, 6, 1, 2, 3}));
  EXPECT_EQ(edgeProblems(o), "");
  removeEgde(nullptr, 0, 1);
  freeObj3d(o);

  // faces drawn with one map, or flat faces whatever their texture ids
  for (bool textured : {true, false}) {
    o = withEdges(
        meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, -1, 0}, {1, -1, 0}}, {{0, 1, 2, 3}, {1, 0, 4, 5}}));
    textureAllByVertex(o);
    if (textured)
      for (int f = 0; f < 2; f++) o->faces[f].drawFunc = draw3dFaceTexture;
    else
      o->faces[1].texture = 1;
    removeEgde(o, 0, 1);
    EXPECT_EQ(o->nbFaces, 1) << textured;
    freeObj3d(o);
  }

  // the later face named first
  o = withEdges(
      meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, -1, 0}, {1, -1, 0}}, {{0, 1, 2, 3}, {1, 0, 4, 5}}));
  merge3dUncheckFaces(o, &o->faces[1], &o->faces[0]);
  EXPECT_EQ(o->nbFaces, 1);
  merge3dUncheckFaces(nullptr, nullptr, nullptr);
  freeObj3d(o);
}

TEST_F(VertexEdge, EdgesThatAreNotRemoved) {
  struct Case {
    const char *name;
    void (*prepare)(obj3dDef *);
    int a, b;
  };
  const Case cases[] = {
      {"flat beside smooth", [](obj3dDef *o) { o->faces[1].drawFunc = draw3dFacePhong; }, 0, 1},
      {"different maps",
       [](obj3dDef *o) {
         textureAllByVertex(o);
         for (int f = 0; f < 2; f++) o->faces[f].drawFunc = draw3dFaceTexture;
         o->faces[1].texture = 1;
       },
       0, 1},
      {"a border edge", [](obj3dDef *) {}, 1, 2},
      {"no such edge", [](obj3dDef *) {}, 0, 2},
  };
  for (const Case &c : cases) {
    obj3dDef *o = withEdges(
        meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, -1, 0}, {1, -1, 0}}, {{0, 1, 2, 3}, {1, 0, 4, 5}}));
    c.prepare(o);
    removeEgde(o, c.a, c.b);
    EXPECT_EQ(o->nbFaces, 2) << c.name;
    freeObj3d(o);
  }
  // a two-sided face: the merge refuses instead of walking round for ever
  obj3dDef *o = withEdges(meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}, {3, 2, 1, 0}}));
  removeEgde(o, 0, 1);
  EXPECT_EQ(o->nbFaces, 2);
  merge3dUncheckFaces(o, &o->faces[0], &o->faces[0]);
  EXPECT_EQ(o->nbFaces, 2);
  freeObj3d(o);
}

}  // namespace
