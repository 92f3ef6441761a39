// The mirror and the smoothing step of whole meshes.
#include <string.h>

#include <algorithm>

#include "3dface.h"
#include "3dtools.h"
#include "meshtest.h"

namespace {

using MeshTools = ModellingTest;

// Points in the plane satisfy normal · p = d, so tests move it along x by changing d alone, and a
// vertex at x reflects to 2d - x. The memset clears the fields not set here.
plane3dDef planeX0() {
  plane3dDef plane;
  memset(&plane, 0, sizeof plane);
  plane.normal.local = {1, 0, 0};
  plane.d = 0;
  return plane;
}

TEST_F(MeshTools, MirroringAQuadrangleOffThePlane) {
  obj3dDef *o = meshOf({{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}}, {{0, 1, 2, 3}});
  // A nonzero weight marks the source vertices, so copied records can be told from those made for
  // reflections.
  for (int i = 0; i < 4; i++) o->points[i].weight = 9;
  plane3dDef plane = planeX0();
  obj3dDef *m = mirorObj3d(o, &plane, 0.001f);
  ASSERT_EQ(m->nbPoints, 8);
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(m->points[4 + i].local.x, -1);
    EXPECT_EQ(m->points[4 + i].local.y, o->points[i].local.y);
    EXPECT_EQ(m->points[i].weight, 9) << "a copy";
    EXPECT_EQ(m->points[4 + i].weight, 0) << "a reflection is a new record";
  }
  ASSERT_EQ(m->nbFaces, 2);
  EXPECT_EQ(cornersOf(m, 0), (std::vector<int>{0, 1, 2, 3}));
  // Reflection turns the winding round, so the image lists its corners last to first: 0, 1, 2, 3
  // have images 4, 5, 6, 7, read back as 7, 6, 5, 4.
  EXPECT_EQ(cornersOf(m, 1), (std::vector<int>{7, 6, 5, 4}));
  EXPECT_EQ(m->faces[1].normal.local.x, -m->faces[0].normal.local.x) << "mirror images face outwards";
  // The mirror comes without an edge list; a caller that needs one has to build it, as withEdges
  // does.
  EXPECT_EQ(m->nbSegments, 0);
  freeObj3d(m);

  // in the plane x = 1 the quadrangle is its own mirror image
  plane.d = 1;
  // All four corners lie in the plane, so none gets a second vertex, and the face is dropped
  // together with its image.
  m = mirorObj3d(o, &plane, 0.001f);
  EXPECT_EQ(m->nbPoints, 4);
  EXPECT_EQ(m->nbFaces, 0);
  freeObj3d(m);
  // and in x = 2 its image lies at x = 3
  plane.d = 2;
  m = mirorObj3d(o, &plane, 0.001f);
  ASSERT_EQ(m->nbPoints, 8);
  // Vertex 5 is the reflection of vertex 1: 2 * 2 - 1 = 3.
  EXPECT_FLOAT_EQ(m->points[5].local.x, 3);
  freeObj3d(m);
  EXPECT_EQ(mirorObj3d(nullptr, &plane, 0.001f), nullptr);
  EXPECT_EQ(mirorObj3d(o, nullptr, 0.001f), nullptr);
  freeObj3d(o);

  // a lone vertex in the plane is kept
  o = meshOf({{0, 0, 0}}, {});
  // The plane still has d = 2, so the origin is 2 away from it and counts as in the plane only
  // because the tolerance is 3.
  m = mirorObj3d(o, &plane, 3);
  ASSERT_EQ(m->nbPoints, 1);
  ASSERT_NE(m->points, nullptr);
  EXPECT_EQ(m->nbFaces, 0);
  freeObj3d(m);
  freeObj3d(o);
}

TEST_F(MeshTools, MirroringWeldsThePlanesVerticesAndLeavesItsFacesOut) {
  // Vertices 0, 3 and 4 have x = 0 and are shared by both halves; only 1 and 2 gain reflections, 5
  // and 6, which makes 7 vertices. The second face has all its corners in the plane.
  obj3dDef *o = meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 1}, {0, 2, 1}}, {{0, 1, 2}, {0, 3, 4}});
  plane3dDef plane = planeX0();
  obj3dDef *m = mirorObj3d(o, &plane, 0.001f);
  EXPECT_EQ(m->nbPoints, 7);
  ASSERT_EQ(m->nbFaces, 2) << "the face in the plane is left out";
  EXPECT_EQ(cornersOf(m, 1), (std::vector<int>{6, 5, 0}));
  EXPECT_EQ(m->points[5].local.x, -1);
  freeObj3d(m);
  freeObj3d(o);

  // a face whose first corner alone leaves the plane is mirrored
  o = meshOf({{1, 0, 0}, {0, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
  m = mirorObj3d(o, &plane, 0.001f);
  ASSERT_EQ(m->nbFaces, 2);
  EXPECT_EQ(cornersOf(m, 1), (std::vector<int>{2, 1, 3}));
  freeObj3d(m);
  freeObj3d(o);
}

TEST_F(MeshTools, AVertexAtTheToleranceIsReflected) {
  // Vertex 0 is exactly 0.5 from the plane, a value floats hold exactly, so the comparison must be
  // strict: it is reflected with vertices 1 and 2, giving 4 + 3 vertices. Only vertex 3, at 0.25,
  // is welded.
  obj3dDef *o = meshOf({{0.5f, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0.25f, 1, 0}}, {{0, 1, 2}, {0, 2, 3}});
  plane3dDef plane = planeX0();
  obj3dDef *m = mirorObj3d(o, &plane, 0.5f);
  EXPECT_EQ(m->nbPoints, 7);
  EXPECT_EQ(m->points[4].local.x, -0.5f);
  EXPECT_EQ(m->points[3].local.x, 0.25f) << "within the tolerance: kept where it is";
  freeObj3d(m);
  freeObj3d(o);
}

TEST_F(MeshTools, MirroredNormalsAndTexturesFollow) {
  obj3dDef *o = meshOf({{1, 0, 0}, {2, 0, 0}, {2, 1, 0}}, {{0, 1, 2}});
  // the second normal is not of unit length: its copy stays so, its
  // reflection is of unit length and keeps the record's other fields
  o->nbNormals = 2;
  o->normals = (point3dDef *)gMalloc(2 * (int)sizeof(point3dDef));
  memset(o->normals, 0, 2 * sizeof(point3dDef));
  o->normals[0].local = {0.6f, 0, 0.8f};
  o->normals[1].local = {0.6f, 0, 1.6f};
  o->normals[1].attribute = 5;
  face3dDef *f = &o->faces[0];
  f->normals = (int *)gMalloc(3 * (int)sizeof(int));
  const int normals[3] = {0, 1, 1};
  memcpy(f->normals, normals, sizeof normals);
  f->texture = 0;
  f->texturePos = (texturePosDef *)gMalloc(3 * (int)sizeof(texturePosDef));
  const texturePosDef t[3] = {{1, 2}, {3, 4}, {5, 6}};
  memcpy(f->texturePos, t, sizeof t);
  // The two ints only lend distinct addresses for the textures. The mirror must take over the
  // pointers themselves, and nothing here may read or free what they point to.
  static int map[2];
  o->nbTextures = 2;
  o->textures = (midmapDef **)gMalloc(2 * (int)sizeof(midmapDef *));
  o->textures[0] = (midmapDef *)&map[0];
  o->textures[1] = (midmapDef *)&map[1];
  plane3dDef plane = planeX0();
  obj3dDef *m = mirorObj3d(o, &plane, 0.001f);
  ASSERT_EQ(m->nbNormals, 4);
  EXPECT_FLOAT_EQ(m->normals[0].local.x, 0.6f);
  EXPECT_FLOAT_EQ(m->normals[1].local.x, 0.6f);
  EXPECT_FLOAT_EQ(m->normals[1].local.z, 1.6f);
  EXPECT_FLOAT_EQ(m->normals[2].local.x, -0.6f);
  EXPECT_FLOAT_EQ(m->normals[2].local.z, 0.8f);
  const vector3d &r = m->normals[3].local;
  EXPECT_NEAR(r.x * r.x + r.y * r.y + r.z * r.z, 1, 1e-5);
  EXPECT_NEAR(r.x, -0.6f / sqrtf(0.36f + 2.56f), 1e-6);
  EXPECT_EQ(m->normals[3].attribute, 5);
  const face3dDef &image = m->faces[1];
  // Reflected normals follow the 2 copies, so 0, 1, 1 becomes 2, 3, 3, and reversed with the
  // corners 3, 3, 2.
  EXPECT_EQ(std::vector<int>(image.normals, image.normals + 3), (std::vector<int>{3, 3, 2}));
  EXPECT_EQ(image.texturePos[0].u, 5) << "positions run reversed with the corners";
  ASSERT_EQ(m->nbTextures, 2);
  EXPECT_EQ(m->textures[1], o->textures[1]);
  freeObj3d(m);
  freeObj3d(o);
}

TEST_F(MeshTools, SmoothingTheCube) {
  obj3dDef *o = withEdges(cubeAt(2, -1, -1, -1));
  for (int f = 0; f < 6; f++) o->faces[f].red = 40 + f;
  o->faces[2].drawFunc = draw3dFacePhong;
  o->faces[2].texture = 0;
  o->faces[2].texturePos = (texturePosDef *)gMalloc(4 * (int)sizeof(texturePosDef));
  o->faces[2].normals = (int *)gMalloc(4 * (int)sizeof(int));
  memset(o->faces[2].normals, 0, 4 * sizeof(int));
  o->nbNormals = 1;
  o->normals = (point3dDef *)gMalloc((int)sizeof(point3dDef));
  memset(o->normals, 0, sizeof(point3dDef));
  for (int i = 0; i < 8; i++) o->points[i].weight = 9;
  smoothObj3d(o);
  // Corners come first (0 to 7), then one point per edge (8 to 19), then one per face (20 to 25).
  ASSERT_EQ(o->nbPoints, 26);
  EXPECT_EQ(o->nbNormals, 1) << "the normals stay, used by no face";
  ASSERT_EQ(o->nbFaces, 24);
  // A corner averages one blend per pair of its faces. For (1, 1, 1) with centres (1, 0, 0) and
  // (0, 1, 0) the blend at one half is (0.75, 0.75, 0.5); over the three pairs each coordinate
  // averages 2 / 3.
  for (int i = 0; i < 8; i++)
    for (int axis = 0; axis < 3; axis++) EXPECT_NEAR(fabsf(vectorVal(&o->points[i].local, axis)), 2.0f / 3, 1e-6) << i;
  for (int s = 0; s < 12; s++) {
    const vector3d &e = o->points[8 + s].local;
    float a[3] = {fabsf(e.x), fabsf(e.y), fabsf(e.z)};
    std::sort(a, a + 3);
    EXPECT_NEAR(a[0], 0, 1e-6);
    EXPECT_NEAR(a[1], 0.75f, 1e-6);
    EXPECT_NEAR(a[2], 0.75f, 1e-6);
  }
  EXPECT_EQ(o->points[20 + 5].local.x, 1) << "face point of +x at its centre";
  for (int f = 0; f < 6; f++) {
    const vector3d &c = o->points[20 + f].local;
    EXPECT_EQ(fabsf(c.x) + fabsf(c.y) + fabsf(c.z), 1) << "face point " << f;
  }
  for (int i = 0; i < 26; i++) EXPECT_EQ(o->points[i].weight, 0) << "the vertices are new records";
  // The farthest new vertices are the corners, at 2 / sqrt(3) = 1.155 from the centre; the old
  // corners were at 1.732, so the upper limit catches a radius left from before.
  EXPECT_GE(o->sphereRadii[0], 2 / sqrtf(3) - 1e-5f) << "the sphere of the new vertices";
  EXPECT_LT(o->sphereRadii[0], 1.25f);
  for (int f = 0; f < 24; f++) {
    // The four quadrangles of a face stand together in face order and inherit its colour, but not
    // its texture, normals or Phong drawing.
    EXPECT_EQ(o->faces[f].red, 40 + f / 4);
    EXPECT_EQ(o->faces[f].drawFunc, draw3dFaceFlat);
    EXPECT_EQ(o->faces[f].texture, -1);
    EXPECT_EQ(o->faces[f].normals, nullptr);
  }
  Topology t = topologyOf(o);
  EXPECT_TRUE(t.closed && t.oriented);
  EXPECT_EQ(t.euler(), 2);
  EXPECT_EQ(edgeProblems(o), "");
  freeObj3d(o);
}

TEST_F(MeshTools, SmoothingBlendsNearerFaceCentresMore) {
  // a corner of the box [0, 0.5] x [0, 0.25] x [0, 0.25]: each pair of its
  // faces blends at the share of the first centre's distance
  obj3dDef *o = unitCube();
  for (int i = 0; i < 8; i++) {
    vector3d &p = o->points[i].local;
    p = {p.x * 0.5f, p.y * 0.25f, p.z * 0.25f};
  }
  o = withEdges(o);
  smoothObj3d(o);
  // The centres lie 0.1768, 0.2795 and 0.2795 from the corner. The x face blends with each other
  // face at 0.1768 / 0.4563 = 0.387, the other two at 0.5; x is then (0.0375 + 0.0375 + 0.125) / 3
  // = 0.0667.
  EXPECT_NEAR(o->points[0].local.x, 0.0666831f, 1e-6);
  EXPECT_NEAR(o->points[0].local.y, 0.0479414f, 1e-6);
  EXPECT_NEAR(o->points[0].local.z, 0.0479414f, 1e-6);
  freeObj3d(o);

  // the octahedron's triangles give three quadrangles each
  o = withEdges(octahedron());
  smoothObj3d(o);
  ASSERT_EQ(o->nbFaces, 24);
  for (int f = 0; f < 24; f++) EXPECT_EQ(o->faces[f].nbPoints, 4) << f;
  EXPECT_EQ(edgeProblems(o), "");
  freeObj3d(o);
  smoothObj3d(nullptr);
}

TEST_F(MeshTools, SmoothingNeedsEveryEdgeAndKeepsLoneCorners) {
  obj3dDef *o = unitCube();
  EXPECT_EQ(smoothObj3d(o), 0) << "no edge list";
  EXPECT_EQ(o->nbFaces, 6);
  freeObj3d(o);
  o = withEdges(unitCube());
  // Shortening the count hides the last edge. The result is 0 when an edge is not found, 1 after
  // smoothing and -1 when the size is refused.
  o->nbSegments--;
  EXPECT_EQ(smoothObj3d(o), 0);
  EXPECT_EQ(o->nbPoints, 8) << "an edge is missing: unchanged";
  EXPECT_EQ(o->nbFaces, 6);
  freeObj3d(o);

  // a lone square without the edge from its first corner
  o = withEdges(meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}}));
  // The last edge overwrites (0, 1) before the count drops, so exactly that edge goes missing
  // wherever it stood in the list.
  for (int s = 0; s < o->nbSegments; s++)
    if (o->segments[s].p1 == 0 && o->segments[s].p2 == 1) o->segments[s] = o->segments[o->nbSegments - 1];
  o->nbSegments--;
  smoothObj3d(o);
  EXPECT_EQ(o->nbPoints, 4) << "unchanged";
  EXPECT_EQ(o->nbFaces, 1);
  freeObj3d(o);

  o = withEdges(meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}}));
  EXPECT_EQ(smoothObj3d(o), 1);
  ASSERT_EQ(o->nbFaces, 4);
  // With a single face at the corner there is no pair of faces to blend, so it keeps its position.
  EXPECT_EQ(o->points[2].local.x, 1) << "a corner of one face stays";
  EXPECT_EQ(o->points[2].local.y, 1);
  EXPECT_EQ(edgeProblems(o), "");
  freeObj3d(o);
}

TEST_F(MeshTools, SmoothingMoreQuadranglesThanAnArrayOfFacesHoldsLeavesTheMeshAsItWas) {
  // a triangle whose face runs round it until its quadrangles are one more
  // than 2^31 - 1 bytes of faces hold: counted in 64 bits, refused before
  // anything is taken
  obj3dDef *o = withEdges(meshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}));
  face3dDef *face = &o->faces[0];
  int *corners = face->points;
  int n = (int)(0x7fffffff / sizeof(face3dDef)) + 1;
  // A multiple of 3 makes the run close from corner 2 back to 0, so each neighbouring pair is a
  // real edge of the triangle and the refusal can come only from the size.
  n += 3 - n % 3;
  int *large = (int *)gMalloc((int)sizeof(int) * n);
  for (int k = 0; k < n; k++) large[k] = k % 3;
  face->points = large;
  face->nbPoints = n;
  EXPECT_EQ(smoothObj3d(o), -1);
  EXPECT_EQ(o->nbPoints, 3);
  EXPECT_EQ(o->nbFaces, 1);
  EXPECT_EQ(o->faces[0].points, large) << "the face as it was";
  EXPECT_EQ(o->nbSegments, 3);
  gFree(large);
  // The face gets its own corners back before the mesh is freed, since the large array is already
  // gone. This relies on the refused call having left the face array in place.
  face->points = corners;
  face->nbPoints = 3;
  freeObj3d(o);
}

TEST_F(MeshTools, TheBezierBlend) {
  vector3d a = {0, 0, 0}, b = {1, 1, 0}, c = {2, 0, 0};
  // At 0.5 the weights are 0.25, 0.5 and 0.25, so the curve is drawn towards b without reaching
  // it: y = 0.5 * 1.
  point3dDef p = smoothBezierPoint(&a, &b, &c, 0.5f);
  EXPECT_FLOAT_EQ(p.local.x, 1);
  EXPECT_FLOAT_EQ(p.local.y, 0.5f);
  EXPECT_EQ(p.world.x, 0);
}

}  // namespace
