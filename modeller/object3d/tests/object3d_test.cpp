// The mesh records: face defaults, Newell normals and plane distances, the
// Ritter bounding sphere, the edge list, the deep copy, extent, barycentre
// and the text dump of a face.
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>

#include "3dface.h"
#include "mesh3d_fixture.h"

namespace {

using Object3d = Mesh3dTest;

TEST_F(Object3d, NewFacesCarryTheirDefaults) {
  EXPECT_EQ(newFace3d(0), nullptr);
  face3dDef *faces = newFace3d(2);
  for (int i = 0; i < 2; i++) {
    const face3dDef &f = faces[i];
    EXPECT_EQ(f.nbPoints, 0);
    EXPECT_EQ(f.points, nullptr);
    EXPECT_EQ(f.texture, -1);
    EXPECT_EQ(f.glossTexture, -1);
    EXPECT_EQ(f.bumpTexture, -1);
    EXPECT_EQ(f.ambient, 180);
    EXPECT_EQ(f.diffuse, 70);
    EXPECT_EQ(f.thirdLevel, 0);
    EXPECT_EQ(f.red + f.green + f.blue, 3 * 255);
    EXPECT_EQ(f.color, 215);
    EXPECT_EQ(f.material, &defaultMat);
    EXPECT_EQ(f.drawFunc, draw3dFaceFlat);
  }
  gFree(faces);
  // enough faces to be written by several threads: each one like the first
  const int many = 200000;
  faces = newFace3d(many);
  for (int i = 1; i < many; i++)
    if (memcmp(&faces[i], &faces[0], sizeof faces[0]) != 0) ADD_FAILURE() << "face " << i << " differs from face 0";
  EXPECT_EQ(faces[many - 1].drawFunc, draw3dFaceFlat);
  gFree(faces);
}

TEST_F(Object3d, NewellNormalsAndPlaneDistance) {
  obj3dDef *o = meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 2, 2}}, {{0, 1, 2, 3}, {4, 4, 4}});
  EXPECT_EQ(o->faces[0].normal.local.x, 0);
  EXPECT_EQ(o->faces[0].normal.local.y, 0);
  EXPECT_EQ(o->faces[0].normal.local.z, 1);
  EXPECT_EQ(o->faces[0].D, 0);
  // a face whose corners are one point keeps a zero normal and its D
  EXPECT_EQ(o->faces[1].normal.local.z, 0);
  EXPECT_EQ(o->faces[1].D, 0);

  // initFace3dD skips the degenerate face and still reaches the ones after;
  // a normal that is not of unit length is normalised first
  face3dDef moved = o->faces[0];
  o->faces[1].D = 42;
  for (int i = 0; i < 4; i++) o->points[i].local.z = 3;
  o->faces[0].normal.local.z = 2;
  initFace3dD(o);
  EXPECT_EQ(o->faces[1].D, 42);
  EXPECT_EQ(o->faces[0].normal.local.z, 1);
  EXPECT_FLOAT_EQ(o->faces[0].D, 3);
  (void)moved;
  freeObj3d(o);
}

TEST_F(Object3d, PlanesInOnePassMatchNormalsThenPlaneDistancesBitForBit) {
  // Uneven coordinates, so that a normalised normal normalised again can
  // change in its last bits; a degenerate face with a normal left from
  // before, which only the plane distance pass renormalises; and a
  // degenerate face with none.
  obj3dDef *o = meshOf({{0.1f, 0.7f, 3.3f}, {2.9f, 0.3f, -1.7f}, {2.3f, 2.1f, 1.1f}, {0.3f, 1.9f, 0.7f}, {5, 5, 5}},
                       {{0, 1, 2, 3}, {2, 1, 0}, {0, 3, 2}, {4, 4, 4}, {4, 4, 4}});
  for (face3dDef *f : {&o->faces[0], &o->faces[1], &o->faces[2], &o->faces[3], &o->faces[4]}) {
    f->D = 7;
    f->normal.local = {0, 1, 0};  // out of date
  }
  o->faces[3].normal.local = {0.3f, 0.4f, 1.3f};
  o->faces[4].normal.local = {0, 0, 0};
  obj3dDef *twice = dupObj3d(o);
  initObj3dNormal(twice);
  initFace3dD(twice);
  initObj3dPlanes(o);
  for (int i = 0; i < o->nbFaces; i++) {
    EXPECT_EQ(memcmp(&o->faces[i].normal.local, &twice->faces[i].normal.local, sizeof(vector3d)), 0) << "face " << i;
    EXPECT_EQ(memcmp(&o->faces[i].D, &twice->faces[i].D, sizeof(float)), 0) << "face " << i;
  }
  EXPECT_EQ(o->faces[4].D, 7);
  freeObj3d(twice);
  freeObj3d(o);
}

TEST_F(Object3d, NewellNormalOfSkewQuadIsTheAveragePlane) {
  // a quad lifted at one corner: the Newell normal is the normalised
  // area vector and D the mean of normal . corner
  obj3dDef *o = meshOf({{0, 0, 0}, {2, 0, 0}, {2, 2, 1}, {0, 2, 0}}, {{0, 1, 2, 3}});
  const vector3d &n = o->faces[0].normal.local;
  vector3d expect = {-2, -2, 8};  // sums of the Newell terms
  vectorNorm(&expect);
  EXPECT_NEAR(n.x, expect.x, 1e-6f);
  EXPECT_NEAR(n.y, expect.y, 1e-6f);
  EXPECT_NEAR(n.z, expect.z, 1e-6f);
  EXPECT_NEAR(o->faces[0].D, (expect.x * 4 + expect.y * 4 + expect.z * 1) / 4, 1e-6f);
  freeObj3d(o);
}

TEST_F(Object3d, CubeFacesPointOutwards) {
  obj3dDef *o = unitCube();
  for (int f = 0; f < 6; f++) {
    vector3d centre = {0, 0, 0};
    for (int k = 0; k < 4; k++) vectorAdd(&centre, &centre, &o->points[o->faces[f].points[k]].local);
    vectorScale(&centre, 0.25f);
    vector3d out = {centre.x - 0.5f, centre.y - 0.5f, centre.z - 0.5f};
    EXPECT_FLOAT_EQ(vectorDot(&o->faces[f].normal.local, &out), 0.5f) << f;
    EXPECT_FLOAT_EQ(vectorDot(&o->faces[f].normal.local, &centre), o->faces[f].D) << f;
  }
  freeObj3d(o);
}

// The edges as (p1, p2) -> (face1 index, face2 index).
std::set<std::pair<std::pair<int, int>, std::pair<int, int>>> edgeSet(const obj3dDef *o) {
  std::set<std::pair<std::pair<int, int>, std::pair<int, int>>> s;
  for (int i = 0; i < o->nbSegments; i++) {
    const segmentDef &e = o->segments[i];
    s.insert({{e.p1, e.p2}, {int(e.face1 - o->faces), int(e.face2 - o->faces)}});
  }
  return s;
}

TEST_F(Object3d, CubeHasTwelveEdgesEachBetweenItsTwoFaces) {
  obj3dDef *o = unitCube();
  EXPECT_EQ(initSegObj3d(o, nullptr), 12);
  ASSERT_EQ(o->nbSegments, 12);
  // faces: 0 -z, 1 +z, 2 -y, 3 +y, 4 -x, 5 +x; the first face in face order
  // is face1
  std::set<std::pair<std::pair<int, int>, std::pair<int, int>>> expected = {
      {{0, 1}, {0, 2}}, {{0, 2}, {0, 4}}, {{2, 3}, {0, 3}}, {{1, 3}, {0, 5}}, {{4, 5}, {1, 2}}, {{4, 6}, {1, 4}},
      {{6, 7}, {1, 3}}, {{5, 7}, {1, 5}}, {{0, 4}, {2, 4}}, {{1, 5}, {2, 5}}, {{2, 6}, {3, 4}}, {{3, 7}, {3, 5}}};
  EXPECT_EQ(edgeSet(o), expected);
  for (int i = 0; i < 12; i++) {
    const segmentDef &e = o->segments[i];
    EXPECT_LT(e.p1, e.p2);
    EXPECT_EQ(e.drawFlag, 1);
    EXPECT_EQ(e.color, 215);
    EXPECT_EQ(e.weight, 0);
  }
  // edge order: buckets upwards (key p1 + p2 mod 2 buckets), newest first
  int lastBucket = 0;
  for (int i = 0; i < 12; i++) {
    int bucket = (o->segments[i].p1 + o->segments[i].p2) % (6 / 5 + 1);
    EXPECT_GE(bucket, lastBucket);
    lastBucket = bucket;
  }
  EXPECT_EQ(o->segments[0].p1 + o->segments[0].p2, 10);  // (3, 7) was the last even edge inserted
  EXPECT_EQ(o->segments[0].p1, 3);
  freeObj3d(o);
}

TEST_F(Object3d, BorderAndSharedEdges) {
  // a lone quad: four border edges whose two faces are the quad
  obj3dDef *quad = meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}});
  initSegObj3d(quad, nullptr);
  ASSERT_EQ(quad->nbSegments, 4);
  for (int i = 0; i < 4; i++) EXPECT_EQ(quad->segments[i].face1, quad->segments[i].face2);
  freeObj3d(quad);

  // two triangles sharing 1-2 in opposite directions
  obj3dDef *pair = meshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 2}, {2, 1, 3}});
  initSegObj3d(pair, nullptr);
  ASSERT_EQ(pair->nbSegments, 5);
  int shared = 0;
  for (int i = 0; i < 5; i++) {
    const segmentDef &e = pair->segments[i];
    if (e.p1 == 1 && e.p2 == 2) {
      shared++;
      EXPECT_EQ(e.face1, &pair->faces[0]);
      EXPECT_EQ(e.face2, &pair->faces[1]);
    }
  }
  EXPECT_EQ(shared, 1);
  // rebuilding replaces the old array (no leak under the sanitizer)
  EXPECT_EQ(initSegObj3d(pair, nullptr), 5);
  initObj3d(pair);
  EXPECT_EQ(pair->nbSegments, 0);
  EXPECT_EQ(pair->segments, nullptr);
  freeObj3d(pair);

  // a face of one corner: one edge from it to itself
  obj3dDef *dot = meshOf({{0, 0, 0}, {1, 0, 0}}, {{1}});
  ASSERT_EQ(initSegObj3d(dot, nullptr), 1);
  EXPECT_EQ(dot->segments[0].p1 + dot->segments[0].p2, 2);
  freeObj3d(dot);

  obj3dDef empty;
  memset(&empty, 0, sizeof empty);
  EXPECT_EQ(initSegObj3d(&empty, nullptr), 0);
  EXPECT_EQ(empty.segments, nullptr);
}

TEST_F(Object3d, EdgesComeBucketByBucketEachFromItsNewest) {
  // A fan of 16 triangles (0, i, i + 1): 4 buckets keyed by p1 + p2; the
  // order is what stored edge indexes refer to.
  std::vector<vector3d> p = {{0, 0, 0}};
  for (int i = 1; i <= 17; i++) p.push_back({float(i), 1, 0});
  std::vector<std::vector<int>> faces;
  for (int i = 1; i <= 16; i++) faces.push_back({0, i, i + 1});
  obj3dDef *o = meshOf(p, faces);
  ASSERT_EQ(initSegObj3d(o, nullptr), 33);
  const int expected[33][4] = {{0, 16, 14, 15}, {0, 12, 10, 11},  {0, 8, 6, 7},     {0, 4, 2, 3},     {16, 17, 15, 15},
                               {0, 17, 15, 15}, {14, 15, 13, 13}, {12, 13, 11, 11}, {0, 13, 11, 12},  {10, 11, 9, 9},
                               {8, 9, 7, 7},    {0, 9, 7, 8},     {6, 7, 5, 5},     {4, 5, 3, 3},     {0, 5, 3, 4},
                               {2, 3, 1, 1},    {0, 1, 0, 0},     {0, 14, 12, 13},  {0, 10, 8, 9},    {0, 6, 4, 5},
                               {0, 2, 0, 1},    {15, 16, 14, 14}, {0, 15, 13, 14},  {13, 14, 12, 12}, {11, 12, 10, 10},
                               {0, 11, 9, 10},  {9, 10, 8, 8},    {7, 8, 6, 6},     {0, 7, 5, 6},     {5, 6, 4, 4},
                               {3, 4, 2, 2},    {0, 3, 1, 2},     {1, 2, 0, 0}};
  for (int i = 0; i < 33; i++) {
    const segmentDef &e = o->segments[i];
    EXPECT_EQ((std::vector<int>{e.p1, e.p2, int(e.face1 - o->faces), int(e.face2 - o->faces)}),
              (std::vector<int>(expected[i], expected[i] + 4)))
        << "edge " << i;
  }
  freeObj3d(o);
}

std::vector<std::pair<int, int>> progressCalls;
void recordProgress(int current, int total) { progressCalls.push_back({current, total}); }

TEST_F(Object3d, EdgeListProgressRunsOverFacesThenEdges) {
  // a strip of 30 triangles: 61 edges
  std::vector<vector3d> p;
  for (int i = 0; i < 16; i++) {
    p.push_back({float(i), 0, 0});
    p.push_back({float(i), 1, 0});
  }
  std::vector<std::vector<int>> faces;
  for (int i = 0; i < 15; i++) {
    faces.push_back({2 * i, 2 * i + 2, 2 * i + 1});
    faces.push_back({2 * i + 1, 2 * i + 2, 2 * i + 3});
  }
  obj3dDef *o = meshOf(p, faces);
  progressCalls.clear();
  ASSERT_EQ(initSegObj3d(o, recordProgress), 61);
  // before face 20: (20, 4*29/3); the counter then stands at 10 after the
  // faces and reports after edges 9, 29 and 49
  std::vector<std::pair<int, int>> expected = {{20, 38}, {3 * 61 + 10, 244}, {3 * 61 + 30, 244}, {3 * 61 + 50, 244}};
  EXPECT_EQ(progressCalls, expected);
  freeObj3d(o);
}

TEST_F(Object3d, ALargeEdgeListIsTheSameWrittenOnSeveralThreadsAsOnOne) {
  // a grid of 320 x 310 quadrangles: 199,030 edges, written in parts when
  // nobody hears of the progress, in one run when somebody does
  const int columns = 320, rows = 310;
  std::vector<vector3d> p;
  for (int r = 0; r <= rows; r++)
    for (int c = 0; c <= columns; c++) p.push_back({float(c), float(r), 0});
  std::vector<std::vector<int>> faces;
  for (int r = 0; r < rows; r++)
    for (int c = 0; c < columns; c++) {
      int at = (columns + 1) * r + c;
      faces.push_back({at, at + 1, at + columns + 2, at + columns + 1});
    }
  obj3dDef *o = meshOf(p, faces);
  const int edges = columns * (rows + 1) + rows * (columns + 1);
  progressCalls.clear();
  ASSERT_EQ(initSegObj3d(o, recordProgress), edges);
  std::vector<segmentDef> heard(o->segments, o->segments + edges);
  ASSERT_EQ(initSegObj3d(o, nullptr), edges);
  for (int s = 0; s < edges; s++) {
    const segmentDef &a = heard[s], &b = o->segments[s];
    if (a.p1 != b.p1 || a.p2 != b.p2 || a.face1 != b.face1 || a.face2 != b.face2 || a.drawFlag != b.drawFlag ||
        a.color != b.color || a.weight != b.weight) {
      ADD_FAILURE() << "edge " << s << " is " << b.p1 << "-" << b.p2 << " without progress, " << a.p1 << "-" << a.p2
                    << " with it";
      break;
    }
  }
  freeObj3d(o);
}

TEST_F(Object3d, LooseFaceEdgesComeAsAList) {
  obj3dDef *o = unitCube();
  progressCalls.clear();
  listDef *list = makeSegFaces3d(o->faces, 2, recordProgress);  // bottom and top
  EXPECT_EQ(nbElem(list), 8);
  for (listDef *n = list; n; n = n->next) {
    segmentDef *s = (segmentDef *)n->element;
    EXPECT_EQ(s->face1, s->face2);
    EXPECT_TRUE(s->face1 == &o->faces[0] || s->face1 == &o->faces[1]);
  }
  std::vector<std::pair<int, int>> expected = {{0, 1}, {1, 1}};
  EXPECT_EQ(progressCalls, expected);
  freeListAndElems(&list, free3dSeg);
  EXPECT_EQ(makeSegFaces3d(o->faces, 0, nullptr), nullptr);
  freeObj3d(o);
}

TEST_F(Object3d, RitterBoundingSpheres) {
  struct Case {
    std::vector<vector3d> points;
    vector3d centre;
    float radius;
  };
  const Case cases[] = {
      {{{-1, 0, 0}, {1, 0, 0}}, {0, 0, 0}, 1},
      {{{3, 4, 5}}, {3, 4, 5}, 0},
      // the x pair (0..4) spans most: centre (2, 0, 0), r 2; (2, 3, 0) lies
      // 3 away, so r = (2 + 3) / 2 and the centre moves 0.5 towards it
      {{{0, 0, 0}, {4, 0, 0}, {2, 3, 0}}, {2, 0.5f, 0}, 2.5f},
      // the z pair wins only when strictly longer than the chosen one
      {{{0, 0, -3}, {1, 0, 0}, {0, 0, 3}}, {0, 0, 0}, 3},
      // the y pair when strictly longer than the x pair (and the z pair)
      {{{0, -2, 0}, {0, 2, 0}, {1, 0, 0.5f}}, {0, 0, 0}, 2},
      // x and y pairs of one length: the x pair (0 to 2), r 1; (0, 2, 0)
      // lies sqrt 5 away, so r = (1 + sqrt 5) / 2 and the centre moves
      // towards it by sqrt 5 - r of sqrt 5
      {{{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, {1.618034f / 2.236068f, 0.618034f * 2 / 2.236068f, 0}, 1.618034f},
      // x and z pairs of one length: the x pair, the same way (at y 1,
      // from z 1)
      {{{0, 1, 1}, {2, 1, 1}, {0, 1, 3}},
       {1.618034f / 2.236068f, 1, (1.618034f + 0.618034f * 3) / 2.236068f},
       1.618034f},
      // the first vertex outside the pair's sphere: the sphere grows to
      // r 2.5 around (0, 0.5, 0), which then holds (-2, 0, 0) 4.25 away
      {{{0, 3, 0}, {-2, 0, 0}, {2, 0, 0}}, {0, 0.5f, 0}, 2.5f},
  };
  for (const Case &c : cases) {
    obj3dDef *o = meshOf(c.points, {});
    EXPECT_EQ(o->nbSpheres, 1);
    EXPECT_NEAR(o->sphereCentres[0].local.x, c.centre.x, 1e-5f);
    EXPECT_NEAR(o->sphereCentres[0].local.y, c.centre.y, 1e-5f);
    EXPECT_NEAR(o->sphereCentres[0].local.z, c.centre.z, 1e-5f);
    EXPECT_NEAR(o->sphereRadii[0], c.radius, 1e-5f);
    for (const vector3d &p : c.points) {
      vector3d d;
      vectorSub(&d, &p, &o->sphereCentres[0].local);
      EXPECT_LE(vectorLen(&d), o->sphereRadii[0] + 1e-5f);
    }
    freeObj3d(o);
  }
  // no vertices, whether or not an array is left
  point3dDef left;
  memset(&left, 0, sizeof left);
  left.local = {5, 5, 5};
  for (point3dDef *points : {(point3dDef *)nullptr, &left}) {
    obj3dDef none;
    memset(&none, 0, sizeof none);
    none.points = points;
    none.sphereRadii[0] = 9;
    initObj3dBoundingSphere(&none);
    EXPECT_EQ(none.nbSpheres, 1);
    EXPECT_EQ(none.sphereRadii[0], 0);
    EXPECT_EQ(vectorLen(&none.sphereCentres[0].local), 0);
  }
}

TEST_F(Object3d, DupCopiesDeepAndRepointsEdges) {
  obj3dDef *o = unitCube();
  initSegObj3d(o, nullptr);
  o->points[3].weight = 77;
  o->faces[2].texture = 0;
  o->faces[2].texturePos = (texturePosDef *)gMalloc(4 * sizeof(texturePosDef));
  for (int k = 0; k < 4; k++) o->faces[2].texturePos[k] = {k, 10 * k};
  midmapDef *shared = (midmapDef *)0x1234;  // never dereferenced
  o->nbTextures = 1;
  o->textures = (midmapDef **)gMalloc(sizeof(midmapDef *));
  o->textures[0] = shared;
  phongObj3d(o, 100);

  obj3dDef *c = dupObj3d(o);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->nbPoints, 8);
  EXPECT_NE(c->points, o->points);
  EXPECT_EQ(c->points[3].weight, 77);
  EXPECT_EQ(c->nbNormals, o->nbNormals);
  EXPECT_NE(c->normals, o->normals);
  for (int f = 0; f < 6; f++) {
    EXPECT_NE(c->faces[f].points, o->faces[f].points);
    EXPECT_EQ(memcmp(c->faces[f].points, o->faces[f].points, 4 * sizeof(int)), 0);
    EXPECT_NE(c->faces[f].normals, o->faces[f].normals);
    EXPECT_EQ(c->faces[f].material, o->faces[f].material);
  }
  EXPECT_NE(c->faces[2].texturePos, o->faces[2].texturePos);
  EXPECT_EQ(c->faces[2].texturePos[3].v, 30);
  EXPECT_NE(c->textures, o->textures);
  EXPECT_EQ(c->textures[0], shared);
  ASSERT_EQ(c->nbSegments, 12);
  for (int i = 0; i < 12; i++) {
    EXPECT_GE(c->segments[i].face1, c->faces);
    EXPECT_LT(c->segments[i].face1, c->faces + 6);
    EXPECT_EQ(c->segments[i].face1 - c->faces, o->segments[i].face1 - o->faces);
    EXPECT_EQ(c->segments[i].face2 - c->faces, o->segments[i].face2 - o->faces);
  }
  EXPECT_EQ(c->nbSpheres, 1);
  EXPECT_EQ(c->sphereRadii[0], o->sphereRadii[0]);
  freeObj3d(o);
  // the copy stands alone once the source is gone
  EXPECT_EQ(c->faces[5].points[3], 5);
  freeObj3d(c);
  EXPECT_EQ(dupObj3d(nullptr), nullptr);
  freeObj3d(nullptr);
}

TEST_F(Object3d, ExtentAndBarycentre) {
  obj3dDef *o = meshOf({{1, -2, 3}, {-1, 4, 0}, {3, 1, -3}}, {});
  vector3d lo, hi, mid;
  obj3dExtent(o, &lo, &hi);
  EXPECT_EQ(lo.x, -1);
  EXPECT_EQ(lo.y, -2);
  EXPECT_EQ(lo.z, -3);
  EXPECT_EQ(hi.x, 3);
  EXPECT_EQ(hi.y, 4);
  EXPECT_EQ(hi.z, 3);
  obj3dBarycentre(o, &mid);
  EXPECT_FLOAT_EQ(mid.x, 1);
  EXPECT_FLOAT_EQ(mid.y, 1);
  EXPECT_FLOAT_EQ(mid.z, 0);
  freeObj3d(o);
  obj3dDef none;
  memset(&none, 0, sizeof none);
  mid = {5, 5, 5};
  obj3dBarycentre(&none, &mid);
  obj3dExtent(&none, &lo, &hi);
  EXPECT_EQ(mid.x + mid.y + mid.z + lo.x + hi.z, 0);
}

TEST_F(Object3d, FaceDumpText) {
  obj3dDef *o = meshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 2}, {2, 1, 3}});
  initSegObj3d(o, nullptr);
  FILE *f = tmpfile();
  writeAsciiFace3d(f, 1, o);
  fflush(f);
  std::string text((size_t)ftell(f), '\0');
  rewind(f);
  ASSERT_EQ(fread(&text[0], 1, text.size(), f), text.size());
  fclose(f);
  std::string head =
      "face 1: nbPoints =3\n  pt=(0, 1, 0)->(1, 0, 0)->(1, 1, 0)->\n  face.norm = (0, 0, 1)\n"
      "  D=0, norm * pt[i] = \n  segs :";
  EXPECT_EQ(text.substr(0, head.size()), head);
  // face 1 has three edges; (1, 2) is shared with face 0
  EXPECT_NE(text.find("(1, 2) [0, 1], "), std::string::npos);
  EXPECT_NE(text.find("(1, 3) [1, 1], "), std::string::npos);
  EXPECT_NE(text.find("(2, 3) [1, 1], "), std::string::npos);
  EXPECT_EQ(text.find("(0, 1)"), std::string::npos);
  EXPECT_EQ(text.back(), '\n');
  freeObj3d(o);
}

}  // namespace
