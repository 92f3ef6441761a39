// Mesh edits whose new arrays would overrun one block refuse and leave the
// mesh as it was; the check counts in 64 bits.
#include <limits.h>
#include <string.h>

#include <functional>
#include <string>

#include "3dbevel.h"
#include "3dedgetool.h"
#include "3dmat.h"
#include "3dobject.h"
#include "3dtools.h"
#include "3dvertex.h"
#include "highfild.h"
#include "meshface.h"
#include "meshwork.h"
#include "meshtest.h"

namespace {

using MeshFits = ModellingTest;

void mix(unsigned long long *h, const void *bytes, size_t n) {
  for (size_t i = 0; i < n; i++) *h = (*h ^ ((const unsigned char *)bytes)[i]) * 1099511628211ull;
}

// A hash of everything a refusal must leave: the counts, the arrays' places
// and their records, every face's corner arrays.
unsigned long long meshHash(const obj3dDef *o) {
  unsigned long long h = 14695981039346656037ull;
  mix(&h, o, offsetof(obj3dDef, light));
  if (o->points) mix(&h, o->points, sizeof(point3dDef) * (size_t)o->nbPoints);
  if (o->normals) mix(&h, o->normals, sizeof(point3dDef) * (size_t)o->nbNormals);
  if (o->segments) mix(&h, o->segments, sizeof(segmentDef) * (size_t)o->nbSegments);
  if (o->textures) mix(&h, o->textures, sizeof(midmapDef *) * (size_t)o->nbTextures);
  for (int f = 0; f < o->nbFaces; f++) {
    const face3dDef &face = o->faces[f];
    mix(&h, &face, sizeof face);
    if (face.points) mix(&h, face.points, sizeof(int) * (size_t)face.nbPoints);
    if (face.normals) mix(&h, face.normals, sizeof(int) * (size_t)face.nbPoints);
    if (face.texturePos) mix(&h, face.texturePos, sizeof(texturePosDef) * (size_t)face.nbPoints);
  }
  return h;
}

int edgeOf(const obj3dDef *o, int a, int b) {
  for (int s = 0; s < o->nbSegments; s++)
    if ((o->segments[s].p1 == a && o->segments[s].p2 == b) || (o->segments[s].p1 == b && o->segments[s].p2 == a))
      return s;
  return -1;
}

TEST_F(MeshFits, TheCheckCountsInSixtyFourBitsUpToAnIntOfBytes) {
  const long long faces = INT_MAX / (long long)sizeof(face3dDef);
  struct Case {
    long long count;
    size_t size;
    int fits;
  } cases[] = {
      {0, sizeof(face3dDef), 1},
      {faces, sizeof(face3dDef), 1},
      {faces + 1, sizeof(face3dDef), 0},
      {2 * faces, sizeof(face3dDef), 0},  // a product that wraps in an int
      {INT_MAX, 1, 1},
      {INT_MAX + 1LL, 1, 0},
      {-1, 1, 0},
      {LLONG_MAX, sizeof(point3dDef), 0},
  };
  for (const Case &c : cases) EXPECT_EQ(gArrayFits(c.count, c.size), c.fits) << c.count << " of " << c.size;

  {
    BlockLimit limit(100);
    EXPECT_TRUE(gArrayFits(25, 4));
    EXPECT_FALSE(gArrayFits(26, 4));
    EXPECT_EQ(gBlockLimit(-5), 100) << "the limit before";
    EXPECT_TRUE(gArrayFits(INT_MAX, 1)) << "a limit out of range is the whole int";
  }
  EXPECT_EQ(gBlockLimit(INT_MAX), INT_MAX) << "restored by the scope";
}

// An edit on a small mesh whose largest new array takes `bytes`: with that
// as the limit it is done, one byte less and it is refused.
struct Edit {
  const char *name;
  std::function<obj3dDef *()> mesh;
  long long bytes;
  // does the edit; 1 when done, 0 when refused
  std::function<int(obj3dDef *)> run;
};

obj3dDef *cubeWithEdges() { return withEdges(unitCube()); }

// The unit cube beside loose vertices and far, separate quadrangles, with
// edges: an array other than the usual one is then the largest.
obj3dDef *paddedCube(int loose, int quads) {
  obj3dDef *cube = unitCube();
  std::vector<vector3d> points;
  std::vector<std::vector<int>> faces;
  for (int i = 0; i < cube->nbPoints; i++) points.push_back(cube->points[i].local);
  for (int f = 0; f < cube->nbFaces; f++) faces.push_back(cornersOf(cube, f));
  freeObj3d(cube);
  for (int i = 0; i < loose; i++) points.push_back({-5.0f - i, 0, 0});
  for (int q = 0; q < quads; q++) {
    int at = (int)points.size();
    for (vector3d p : {vector3d{0, 0, 0}, vector3d{1, 0, 0}, vector3d{1, 1, 0}, vector3d{0, 1, 0}})
      points.push_back({p.x + 10, p.y + 3.0f * q, p.z});
    faces.push_back({at, at + 1, at + 2, at + 3});
  }
  return withEdges(meshOf(points, faces));
}

int mirrored(obj3dDef *o) {
  plane3dDef plane;
  memset(&plane, 0, sizeof plane);
  plane.normal.local = {1, 0, 0};
  plane.d = -1;
  obj3dDef *m = mirorObj3d(o, &plane, 0.001f);
  freeObj3d(m);
  return m != nullptr;
}

int extruded(obj3dDef *o) {
  listDef *edges = nullptr;
  addElem(&edges, intToElem(edgeOf(o, 0, 1)));
  linearVertexMoveArrayDef *moves = edge3dExtrude(o, edges, 1, 1);
  freeList(&edges);
  freeLinearVertexMoveArray(moves);
  return moves != nullptr;
}

int gaveMoves(linearVertexMoveArrayDef *moves) {
  freeLinearVertexMoveArray(moves);
  return moves != nullptr;
}

int divided(obj3dDef *o) {
  listDef *faces = nullptr;
  addElem(&faces, intToElem(0));
  int refused = -1;
  listDef *made = divideFaces(o, faces, &refused);
  int done = made != nullptr && refused == 0;
  EXPECT_EQ(refused, made ? 0 : 1);
  freeList(&made);
  freeList(&faces);
  return done;
}

const long long face = sizeof(face3dDef), edge = sizeof(segmentDef), point = sizeof(point3dDef);

// An L of six corners, concave at (1, 1).
obj3dDef *concaveFace() {
  return meshOf({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}}, {{0, 1, 2, 3, 4, 5}});
}

// A quadrangle with a corner lifted off its plane.
obj3dDef *bentQuadrangle() { return meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 1}, {0, 1, 0}}, {{0, 1, 2, 3}}); }

// A face going round three vertices ten times: thirty corners.
obj3dDef *windingFace() {
  std::vector<int> corners;
  for (int i = 0; i < 30; i++) corners.push_back(i % 3);
  return meshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {corners});
}

const Edit edits[] = {
    // a cube off the plane x = -1: all 6 faces mirrored, 12 in the result
    {"mirror", unitCube, 12 * face, mirrored},
    // a cube joined to a cube: 12 faces
    {"join", cubeWithEdges, 12 * face,
     [](obj3dDef *o) {
       obj3dDef *other = cubeWithEdges();
       int done = obj3dAdd(o, other);
       freeObj3d(other);
       return done;
     }},
    // a square's fan: 4 triangles for 1 face, 6 + 3 faces
    {"split at the middle", cubeWithEdges, 9 * face, [](obj3dDef *o) { return splitFaceMiddle(o, 0) == 1; }},
    // a square of 4 corners: at most 4 quadrangles more, 6 + 4 faces
    {"divide", cubeWithEdges, 10 * face, divided},
    // beside 30 loose vertices the vertices are the most: 38 + 1
    {"add a vertex, many vertices", [] { return paddedCube(30, 0); }, 39 * point,
     [](obj3dDef *o) { return obj3dAddVertex(o, 0, 1, 0.5f) == 1; }},
    {"cut an edge, many vertices", [] { return paddedCube(30, 0); }, 40 * point,
     [](obj3dDef *o) { return cut3dEgde(o, edgeOf(o, 0, 1), 3) == 1; }},
    // beside 10 far quadrangles the faces are the most: 16 + the cap
    {"bevel a vertex, many faces", [] { return paddedCube(0, 10); }, 17 * face,
     [](obj3dDef *o) { return gaveMoves(obj3dBevelVertex(o, 0)); }},
    // one vertex on an edge: 12 + 1 edges
    {"add a vertex", cubeWithEdges, 13 * edge, [](obj3dDef *o) { return obj3dAddVertex(o, 0, 1, 0.5f) == 1; }},
    // an edge cut in 3: 12 + 2 edges
    {"cut an edge", cubeWithEdges, 14 * edge, [](obj3dDef *o) { return cut3dEgde(o, edgeOf(o, 0, 1), 3) == 1; }},
    // one edge, one step: 6 + 2 faces
    {"extrude an edge", cubeWithEdges, 8 * face, extruded},
    // two edges meeting at a vertex opened, a face across each: 6 + 2 faces
    {"open along edges", cubeWithEdges, 8 * face,
     [](obj3dDef *o) {
       listDef *edges = nullptr;
       addElem(&edges, intToElem(edgeOf(o, 0, 1)));
       addElem(&edges, intToElem(edgeOf(o, 1, 3)));
       linearVertexMoveArrayDef *moves = edge3dListToFace(o, edges, EDGE_OPEN_DOUBLE);
       freeList(&edges);
       return gaveMoves(moves);
     }},
    // a corner of 3 faces: 12 edges, 3 pieces of 5 corners and a cap of 3
    {"bevel a vertex", cubeWithEdges, (12 + 3 * 5 + 3) * edge,
     [](obj3dDef *o) { return gaveMoves(obj3dBevelVertex(o, 0)); }},
    // the pieces a face of 6 corners may give are 4 (two are made)
    {"convex pieces", concaveFace, 4 * face, [](obj3dDef *o) { return concaveFaceToConvexFaces(o, 0) == 1; }},
    // a fan of 2 triangles for 1 face
    {"fan a face off its plane", bentQuadrangle, 2 * face, [](obj3dDef *o) { return faceToPlanarFace(o, 0) == 1; }},
    // the 3 quadrangles at vertex 0 each fanned in 2: 6 + 3 faces
    {"fan the faces of a vertex", cubeWithEdges, 9 * face, [](obj3dDef *o) { return triangulateFaceWithVertex(o, 0); }},
    // a face of 30 corners on 3 vertices takes a texture position more than
    // all its vertices take
    {"add a vertex, a face of many corners", windingFace, 31 * (long long)sizeof(texturePosDef),
     [](obj3dDef *o) { return obj3dAddVertex(o, 0, 1, 0.5f) == 1; }},
    // a face of 30 corners may become 10 loops
    {"split a face at its repeated vertices", windingFace, 10 * face,
     [](obj3dDef *o) { return meshDropDegenerate(o) == 1; }},
    // a normal per corner at the most: 24
    {"normals by smoothing groups", unitCube, 24 * point, [](obj3dDef *o) { return matSmoothObj3d(o); }},
    // an edge of 4 faces around its ends: 12 edges, 4 pieces of 5 corners and a cap of 4
    {"bevel an edge", cubeWithEdges, (12 + 4 * 5 + 4) * edge,
     [](obj3dDef *o) { return gaveMoves(obj3dBevelEdge(o, 0, 1)); }},
};

TEST_F(MeshFits, AnEditWhoseLargestArrayPassesTheLimitIsRefusedWithTheMeshAsItWas) {
  for (const Edit &e : edits)
    for (long long over : {0, 1}) {
      SCOPED_TRACE(std::string(e.name) + (over ? ", one byte over" : ", at the limit"));
      obj3dDef *o = e.mesh();
      unsigned long long before = meshHash(o);
      int done;
      {
        BlockLimit limit(e.bytes - over);
        done = e.run(o);
      }
      EXPECT_EQ(done, !over);
      if (over) {
        EXPECT_EQ(meshHash(o), before) << "refused: the mesh as it was";
      }
      freeObj3d(o);
    }
}

// Edges are made again from the faces when asked: a mesh whose corners or
// edges pass one block is left without them rather than ending the program.
TEST_F(MeshFits, EdgesPastTheLimitAreNotMade) {
  // the cube's 24 corners take a slot of 20 bytes each, its 12 edges 40
  ASSERT_EQ(24 * 20, 12 * edge);
  for (long long over : {0, 1}) {
    obj3dDef *o = cubeWithEdges();
    {
      BlockLimit limit(12 * edge - over);
      EXPECT_EQ(initSegObj3d(o, nullptr), over ? -1 : 12) << over;
    }
    EXPECT_EQ(o->nbSegments, over ? 0 : 12);
    EXPECT_EQ(o->segments == nullptr, over == 1);
    freeObj3d(o);
  }
}

TEST_F(MeshFits, AHeightFieldWhoseFacesPassTheLimitGivesNoMesh) {
  // 3 x 3 samples: 8 triangles
  heightfieldDef *field = newHeightfield(3, 3);
  for (long long over : {0, 1}) {
    BlockLimit limit(8 * face - over);
    obj3dDef *mesh = build3dHighField(field, 1);
    EXPECT_EQ(mesh != nullptr, !over) << over;
    if (mesh) {
      EXPECT_EQ(mesh->nbFaces, 8);
    }
    freeObj3d(mesh);
  }
  freeHeightfield(field);
}

}  // namespace
