// The mirror and the smoothing step of whole meshes.
#include <string.h>

#include <algorithm>

#include "3dface.h"
#include "3dtools.h"
#include "meshtest.h"

namespace {

using MeshTools = ModellingTest;

plane3dDef planeX0() {
  plane3dDef plane;
  memset(&plane, 0, sizeof plane);
  plane.normal.local = {1, 0, 0};
  plane.d = 0;
  return plane;
}

TEST_F(MeshTools, MirroringAQuadrangleOffThePlane) {
  obj3dDef *o = meshOf({{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}}, {{0, 1, 2, 3}});
  plane3dDef plane = planeX0();
  obj3dDef *m = mirorObj3d(o, &plane, 0.001f);
  ASSERT_EQ(m->nbPoints, 8);
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(m->points[4 + i].local.x, -1);
    EXPECT_EQ(m->points[4 + i].local.y, o->points[i].local.y);
  }
  ASSERT_EQ(m->nbFaces, 2);
  EXPECT_EQ(cornersOf(m, 0), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(cornersOf(m, 1), (std::vector<int>{7, 6, 5, 4}));
  EXPECT_EQ(m->faces[1].normal.local.x, -m->faces[0].normal.local.x) << "mirror images face outwards";
  EXPECT_EQ(m->nbSegments, 0);
  freeObj3d(m);
  freeObj3d(o);
}

TEST_F(MeshTools, MirroringWeldsThePlanesVerticesAndLeavesItsFacesOut) {
  obj3dDef *o = meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 1}, {0, 2, 1}}, {{0, 1, 2}, {0, 3, 4}});
  plane3dDef plane = planeX0();
  obj3dDef *m = mirorObj3d(o, &plane, 0.001f);
  EXPECT_EQ(m->nbPoints, 7);
  ASSERT_EQ(m->nbFaces, 2) << "the face in the plane is left out";
  EXPECT_EQ(cornersOf(m, 1), (std::vector<int>{6, 5, 0}));
  EXPECT_EQ(m->points[5].local.x, -1);
  freeObj3d(m);
  freeObj3d(o);
}

TEST_F(MeshTools, AVertexAtTheToleranceIsReflected) {
  obj3dDef *o = meshOf({{0.5f, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 1, 2}});
  plane3dDef plane = planeX0();
  obj3dDef *m = mirorObj3d(o, &plane, 0.5f);
  EXPECT_EQ(m->nbPoints, 6);
  EXPECT_EQ(m->points[3].local.x, -0.5f);
  freeObj3d(m);
  freeObj3d(o);
}

TEST_F(MeshTools, MirroredNormalsAndTexturesFollow) {
  obj3dDef *o = meshOf({{1, 0, 0}, {2, 0, 0}, {2, 1, 0}}, {{0, 1, 2}});
  o->nbNormals = 1;
  o->normals = (point3dDef *)gMalloc((int)sizeof(point3dDef));
  memset(o->normals, 0, sizeof(point3dDef));
  o->normals[0].local = {0.6f, 0, 0.8f};
  face3dDef *f = &o->faces[0];
  f->normals = (int *)gMalloc(3 * (int)sizeof(int));
  memset(f->normals, 0, 3 * sizeof(int));
  f->texture = 0;
  f->texturePos = (texturePosDef *)gMalloc(3 * (int)sizeof(texturePosDef));
  const texturePosDef t[3] = {{1, 2}, {3, 4}, {5, 6}};
  memcpy(f->texturePos, t, sizeof t);
  static int map;
  o->nbTextures = 1;
  o->textures = (midmapDef **)gMalloc((int)sizeof(midmapDef *));
  o->textures[0] = (midmapDef *)&map;
  plane3dDef plane = planeX0();
  obj3dDef *m = mirorObj3d(o, &plane, 0.001f);
  ASSERT_EQ(m->nbNormals, 2);
  EXPECT_FLOAT_EQ(m->normals[1].local.x, -0.6f);
  EXPECT_FLOAT_EQ(m->normals[1].local.z, 0.8f);
  const face3dDef &image = m->faces[1];
  EXPECT_EQ(image.normals[0], 1);
  EXPECT_EQ(image.texturePos[0].u, 5) << "positions run reversed with the corners";
  EXPECT_EQ(m->textures[0], o->textures[0]);
  freeObj3d(m);
  freeObj3d(o);
}

TEST_F(MeshTools, SmoothingTheCube) {
  obj3dDef *o = withEdges(cubeAt(2, -1, -1, -1));
  for (int f = 0; f < 6; f++) o->faces[f].red = 40 + f;
  o->faces[2].drawFunc = draw3dFacePhong;
  o->faces[2].texture = 0;
  o->faces[2].texturePos = (texturePosDef *)gMalloc(4 * (int)sizeof(texturePosDef));
  smoothObj3d(o);
  ASSERT_EQ(o->nbPoints, 26);
  ASSERT_EQ(o->nbFaces, 24);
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
  for (int f = 0; f < 24; f++) {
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

TEST_F(MeshTools, SmoothingNeedsEveryEdgeAndKeepsLoneCorners) {
  obj3dDef *o = withEdges(unitCube());
  o->nbSegments--;
  smoothObj3d(o);
  EXPECT_EQ(o->nbPoints, 8) << "an edge is missing: unchanged";
  EXPECT_EQ(o->nbFaces, 6);
  freeObj3d(o);

  o = withEdges(meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}}));
  smoothObj3d(o);
  ASSERT_EQ(o->nbFaces, 4);
  EXPECT_EQ(o->points[2].local.x, 1) << "a corner of one face stays";
  EXPECT_EQ(o->points[2].local.y, 1);
  EXPECT_EQ(edgeProblems(o), "");
  freeObj3d(o);
}

TEST_F(MeshTools, TheBezierBlend) {
  vector3d a = {0, 0, 0}, b = {1, 1, 0}, c = {2, 0, 0};
  point3dDef p = smoothBezierPoint(&a, &b, &c, 0.5f);
  EXPECT_FLOAT_EQ(p.local.x, 1);
  EXPECT_FLOAT_EQ(p.local.y, 0.5f);
  EXPECT_EQ(p.world.x, 0);
}

}  // namespace
