// Blobs: the sphere, ellipse and face fields and their transforms, root finding,
// the ".blb" import, the blob chunks with hostile payloads, and the
// polygonizers (grid sizes, shared vertices, closed meshes, the sphere
// radius) judged by scikit-image's marching cubes on the same grid.
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "3dmat.h"
#include "3dsave.h"
#include "blob3d.h"
#include "blobpoly.h"
#include "curve_fixture.h"
#include "mesh3d_fixture.h"
#include "peer.h"
#include "tempdir.h"

using namespace curvetest;

namespace {

struct Blob {
  blobDef *b;
  explicit Blob(float threshold) : b(newBlob(threshold)) {}
  ~Blob() { freeBlob(b); }
  Blob(const Blob &) = delete;
  Blob &operator=(const Blob &) = delete;
  blobComponentDef *add(blobComponentDef *c) {
    blobAddComponent(b, c);
    return c;
  }
};

struct Mesh {
  obj3dDef *o;
  explicit Mesh(obj3dDef *m) : o(m) {}
  ~Mesh() { freeObj3d(o); }
  Mesh(const Mesh &) = delete;
  Mesh &operator=(const Mesh &) = delete;
};

float eval(blobComponentDef *c, vector3d p) { return c->eval(c, &p); }

// 27 spheres of radius 6 and strength 1 on a lattice of spacing 5: they
// melt into one body.
void lattice(blobDef *blob) {
  for (int i = 0; i < 27; i++) {
    vector3d c = {float(i % 3 * 5), float(i / 3 % 3 * 5), float(i / 9 * 5)};
    blobAddComponent(blob, newBlobSphere(&c, 6.0f, 1.0f));
  }
}

// Area and signed volume (positive for outward faces) of a triangle mesh.
std::pair<double, double> areaVolume(const obj3dDef *o) {
  double area = 0, volume = 0;
  for (int f = 0; f < o->nbFaces; f++) {
    const face3dDef &face = o->faces[f];
    const vector3d &a = o->points[face.points[0]].local;
    for (int k = 1; k + 1 < face.nbPoints; k++) {
      const vector3d &b = o->points[face.points[k]].local, &c = o->points[face.points[k + 1]].local;
      double u[3] = {b.x - a.x, b.y - a.y, b.z - a.z}, v[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
      double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
      area += sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) / 2;
      volume += (a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) + a.z * (b.x * c.y - b.y * c.x)) / 6;
    }
  }
  return {area, volume};
}

// Every edge of the mesh lies on exactly two faces: no hole, no fin.
void expectClosed(const obj3dDef *o) {
  std::map<std::pair<int, int>, int> uses;
  for (int f = 0; f < o->nbFaces; f++)
    for (int k = 0; k < o->faces[f].nbPoints; k++) {
      int a = o->faces[f].points[k], b = o->faces[f].points[(k + 1) % o->faces[f].nbPoints];
      uses[{std::min(a, b), std::max(a, b)}]++;
    }
  int bad = 0;
  for (const auto &u : uses) bad += u.second != 2;
  EXPECT_EQ(bad, 0) << "of " << uses.size() << " edges";
}

}  // namespace

TEST(BlobField, SphereAndEllipseFollowTheirFalloff) {
  vector3d origin = {0, 0, 0};
  Blob blob(0.5f);
  blobComponentDef *sphere = blob.add(newBlobSphere(&origin, 4.0f, 2.0f));
  blobComponentDef *ellipse = blob.add(newBlobEllipse(&origin, 4.0f, 2.0f));
  struct Case {
    vector3d p;
    float sphere, ellipse;
  } cases[] = {
      {{0, 0, 0}, 2.0f, 2.0f},
      {{4, 0, 0}, 0.0f, 0.0f},                 // the comparison is strict
      {{0, 2, 0}, 2.0f * 0.75f, 2.0f * 0.5f},  // 1 - d^2/R^2 against 1 - d/R
      {{0, 0, -3}, 2.0f * (1 - 9.0f / 16), 2.0f * 0.25f},
  };
  for (const Case &c : cases) {
    EXPECT_FLOAT_EQ(eval(sphere, c.p), c.sphere);
    EXPECT_FLOAT_EQ(eval(ellipse, c.p), c.ellipse);
  }
  // a zero radius has inverse 0: that axis is ignored
  blobEllipseDef *e = (blobEllipseDef *)ellipse;
  e->radii[2] = 0;
  e->head.push(ellipse);
  e->head.pop(ellipse);
  EXPECT_EQ(e->invRadii[2], 0.0f);
  EXPECT_FLOAT_EQ(eval(ellipse, {0, 2, 1000}), 1.0f);
  // operations of another kind do nothing
  EXPECT_EQ(sphere->dup(ellipse), nullptr);
  EXPECT_EQ(sphere->eval(ellipse, &origin), 0.0f);
}

TEST(BlobField, DragsStartFromTheSavedState) {
  vector3d c = {1, 2, 3};
  Blob blob(0.5f);
  blobComponentDef *sphere = blob.add(newBlobSphere(&c, 2.0f, 1.0f));
  blobComponentDef *ellipse = blob.add(newBlobEllipse(&c, 2.0f, 1.0f));
  matrix3d scale;
  matrixSetUnit(&scale);
  scale.m[0][0] = 2;
  scale.m[1][1] = 0.5f;
  for (blobComponentDef *k : {sphere, ellipse}) k->push(k);
  vector3d v = {10, 0, 0};
  sphere->translate(sphere, &v);
  sphere->translate(sphere, &v);  // the whole drag, not added up
  EXPECT_FLOAT_EQ(((blobSphereDef *)sphere)->center.x, 11.0f);
  sphere->scale(sphere, &scale);
  EXPECT_FLOAT_EQ(((blobSphereDef *)sphere)->radius, 4.0f);
  EXPECT_FLOAT_EQ(((blobSphereDef *)sphere)->radius2, 16.0f);
  EXPECT_FLOAT_EQ(((blobSphereDef *)sphere)->center.x, 2.0f);
  // the largest absolute diagonal entry wins on any axis, negative or not
  const float diagonals[][3] = {{0.5f, 3, 1}, {0.5f, 1, -3}, {-1.5f, 1, 1}};
  for (const float *d : diagonals) {
    matrix3d m;
    matrixSetUnit(&m);
    for (int k = 0; k < 3; k++) m.m[k][k] = d[k];
    sphere->scale(sphere, &m);
    EXPECT_FLOAT_EQ(((blobSphereDef *)sphere)->radius, 2.0f * fmaxf(fabsf(d[0]), fmaxf(fabsf(d[1]), fabsf(d[2]))));
  }
  sphere->scale(sphere, &scale);
  ellipse->scale(ellipse, &scale);
  blobEllipseDef *e = (blobEllipseDef *)ellipse;
  EXPECT_FLOAT_EQ(e->radii[0], 4.0f);
  EXPECT_FLOAT_EQ(e->radii[1], 1.0f);
  EXPECT_FLOAT_EQ(e->invRadii[1], 1.0f);
  // a quarter turn about z: the long axis now along y; the box follows it
  matrix3d turn = {{{0, -1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}}};
  ellipse->rotate(ellipse, &turn);
  vector3d min, max;
  ellipse->extent(ellipse, &min, &max);
  EXPECT_NEAR(max.y - min.y, 8.0f, 1e-5);
  EXPECT_NEAR(max.x - min.x, 2.0f, 1e-5);
  // and so does the field: three along y from the turned centre is
  // three quarters of the long radius
  EXPECT_FLOAT_EQ(eval(ellipse, {-2, 4, 3}), 0.25f);
  for (blobComponentDef *k : {sphere, ellipse}) k->pop(k);
  EXPECT_FLOAT_EQ(((blobSphereDef *)sphere)->radius2, 4.0f);
  EXPECT_FLOAT_EQ(e->invRadii[0], 0.5f);
  EXPECT_FLOAT_EQ(e->matrix.m[0][1], 0.0f);
}

TEST(BlobField, WholeBlobBoxSumConvergeAndNormal) {
  Blob empty(1.0f);
  vector3d min, max;
  blobExtent(empty.b, &min, &max);
  EXPECT_EQ(max.x - min.x, 0.0f);
  Blob blob(0.5f);
  vector3d a = {0, 0, 0}, b = {3, 0, 0};
  blob.add(newBlobSphere(&a, 2.0f, 1.0f));
  blob.add(newBlobSphere(&b, 2.0f, 1.0f));
  blobExtent(blob.b, &min, &max);
  EXPECT_FLOAT_EQ(min.x, -2.0f);
  EXPECT_FLOAT_EQ(max.x, 5.0f);
  vector3d mid = {1.5f, 0, 0};
  EXPECT_FLOAT_EQ(blobFunction(&mid, blob.b), 2 * (1 - 2.25f / 4));
  // the crossing of one sphere at R sqrt(1 - T/s) = sqrt(2)
  Blob one(0.5f);
  one.add(newBlobSphere(&a, 2.0f, 1.0f));
  blobExtent(one.b, &min, &max);
  vector3d in = {0, 0, 0}, out = {0, 0, 2}, root, normal;
  // the 11th midpoint, after ten halvings of [0, 2]: 724 / 512 + 1 / 1024
  blobConverge(&root, &in, &out, 1.0f, one.b);
  EXPECT_FLOAT_EQ(root.z, 1.4150390625f);
  blobConverge(&root, &out, &in, 0.0f, one.b);  // either end may come first
  EXPECT_FLOAT_EQ(root.z, 1.4150390625f);
  // exactly the threshold at the first midpoint: that midpoint
  Blob exact(0.75f);
  vector3d e0 = {0, 0, 0};
  exact.add(newBlobSphere(&e0, 2.0f, 1.0f));
  blobExtent(exact.b, &min, &max);
  vector3d x0 = {0, 0, 0}, x1 = {0, 0, 2};
  blobConverge(&root, &x0, &x1, 1.0f, exact.b);
  EXPECT_EQ(root.z, 1.0f);
  // an end exactly at the threshold is outside: the root stays by it
  vector3d atThreshold = {0, 0, 1}, inside = {0, 0, 0};
  blobConverge(&root, &atThreshold, &inside, 0.75f, exact.b);
  EXPECT_NEAR(root.z, 1.0f, 1.0f / 1024);
  vector3d p = {0, 0, 1.4f};
  blobNormal(&normal, &p, one.b, 0.01f);
  EXPECT_NEAR(normal.z, 1.0f, 1e-4);
}

TEST(BlobFile, TextImport) {
  struct Case {
    const char *name, *text;
    int ok, spheres;
    float threshold;
  } cases[] = {
      {"one sphere", "10\n0 0 0 1 5\n", 1, 1, 10},
      {"threshold 0 refused", "0\n0 0 0 1 5\n", 0, 1, 3},
      {"nothing refused", "; only a comment\n", 0, 1, 3},
      {"comments anywhere", "; head\n2\n; a\n1 2 3 4 5\n; trailing\n", 1, 1, 2},
      {"short lines skipped", "2\n1 2 3\n1 2 3 4 5\n\n", 1, 1, 2},
      {"no newline at the end", "2\n1 2 3 4 5\n6 7 8 9 10", 1, 2, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Blob blob(3.0f);
    vector3d o = {0, 0, 0};
    blob.add(newBlobEllipse(&o, 1, 1));
    EXPECT_EQ(readBlobText(blob.b, c.text, strlen(c.text)), c.ok);
    EXPECT_EQ(blob.b->nbComponents, c.spheres);
    EXPECT_EQ(blob.b->threshold, c.threshold);
  }
  testsupport::TempDir dir;
  ASSERT_TRUE(testsupport::writeFile(dir.file("a.blb"), "10\n0 0 0 1 5\n"));
  Blob blob(1.0f);
  ASSERT_EQ(readBlobFile(blob.b, dir.file("a.blb").c_str()), 1);
  ASSERT_EQ(blob.b->nbComponents, 1);
  blobSphereDef *s = (blobSphereDef *)blob.b->components[0];
  EXPECT_EQ(s->head.kind, blobKindSphere);
  EXPECT_EQ(s->strength, 1.0f);
  EXPECT_EQ(s->radius, 5.0f);
  EXPECT_EQ(readBlobFile(blob.b, dir.file("missing.blb").c_str()), 0);
}

TEST(BlobChunk, RoundTripAndHostilePayloads) {
  Blob blob(0.75f);
  vector3d a = {1, 2, 3}, b = {-1, 0, 4};
  blob.add(newBlobSphere(&a, 2.5f, 1.5f));
  blobEllipseDef *e = (blobEllipseDef *)blob.add(newBlobEllipse(&b, 2.0f, 3.0f));
  e->radii[1] = 5;
  e->radii[2] = 0;
  matrix3d turn = {{{0, -1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}}};
  e->matrix = turn;
  std::string bytes = written([&](FILE *f) { return write3dBlobChunk(f, blob.b); });
  ASSERT_EQ(bytes.size(), 12u + (size_t)blob3dChunkSize(blob.b));
  EXPECT_EQ(blob3dChunkSize(blob.b), 8 + 12 + 20 + 12 + 76);
  FILE *f = streamOf(bytes);
  chunkDef h;
  blobDef *back = nullptr;
  ASSERT_TRUE(readChunkHeader(f, &h));
  ASSERT_EQ(read3dBlobChunk(f, &h, &back), 1);
  fclose(f);
  ASSERT_EQ(back->nbComponents, 2);
  EXPECT_EQ(back->threshold, 0.75f);
  blobSphereDef *s = (blobSphereDef *)back->components[0];
  EXPECT_EQ(s->head.kind, blobKindSphere);
  EXPECT_EQ(s->radius2, 6.25f);
  EXPECT_EQ(s->center.z, 3.0f);
  blobEllipseDef *r = (blobEllipseDef *)back->components[1];
  EXPECT_EQ(r->head.kind, blobKindEllipse);
  EXPECT_EQ(r->invRadii[1], 0.2f);
  EXPECT_EQ(r->invRadii[2], 0.0f);
  EXPECT_EQ(r->invMatrix.m[1][0], -1.0f);
  EXPECT_EQ(r->strength, 3.0f);
  freeBlob(back);

  std::string sphere = chunk("blobsphr", f32(0) + f32(0) + f32(0) + f32(1) + f32(1));
  struct Case {
    const char *name;
    std::string payload;
    int ok, components;
  } cases[] = {
      {"fewer children than the count", f32(1) + be32(2) + sphere, 1, 1},
      {"more children than the count", f32(1) + be32(1) + sphere + sphere, 1, 1},
      {"unknown child skipped", f32(1) + be32(1) + chunk("blobxxxx", std::string(56, '\0')) + sphere, 1, 1},
      {"count beyond the payload", f32(1) + be32(0x7fffffff) + sphere, 1, 1},
      {"negative count", f32(1) + be32(0xffffffff), 0, 0},
      {"short component", f32(1) + be32(1) + chunk("blobelli", std::string(20, '\0')), 0, 0},
      {"child past the payload", f32(1) + be32(1) + sphere.substr(0, 20), 0, 0},
      {"short head", f32(1), 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    FILE *in = streamOf(chunk("blob3d  ", c.payload));
    blobDef *got = nullptr;
    ASSERT_TRUE(readChunkHeader(in, &h));
    EXPECT_EQ(read3dBlobChunk(in, &h, &got), c.ok);
    EXPECT_EQ(got ? got->nbComponents : 0, c.components);
    freeBlob(got);
    fclose(in);
  }
}

TEST(BlobPolygonizer, GridSizes) {
  struct Case {
    const char *name;
    vector3d max;
    float step;
    int quick;
    int counts[3];
    int coarsened;
  } cases[] = {
      {"thin box gets five", {10, 1, 10}, 1, 0, {11, 5, 11}, 0},
      {"four samples get five", {3, 4, 5}, 1, 0, {5, 5, 6}, 0},
      {"no step gets five", {10, 10, 10}, 0, 0, {5, 5, 5}, 0},
      {"quick caps at 25", {100, 100, 2}, 0.5f, 1, {25, 25, 5}, 0},
      {"full has no cap", {100, 10, 10}, 0.5f, 0, {201, 21, 21}, 0},
  };
  vector3d min = {0, 0, 0};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    int n[3];
    EXPECT_EQ(blobGridSize(&min, &c.max, c.step, c.quick, n), c.coarsened);
    for (int k = 0; k < 3; k++) EXPECT_EQ(n[k], c.counts[k]);
  }
  // past 2^24 samples the step grows until the grid fits
  vector3d big = {1000, 1000, 1000};
  int n[3];
  EXPECT_EQ(blobGridSize(&min, &big, 0.01f, 0, n), 1);
  EXPECT_LE((long long)n[0] * n[1] * n[2], (long long)BLOB_MAX_SAMPLES);
  EXPECT_GT((long long)n[0] * n[1] * n[2], (long long)BLOB_MAX_SAMPLES / 2);
}

TEST(BlobPolygonizer, EmptyAndBelowThresholdGiveEmptyMeshes) {
  Blob empty(1.0f);
  Blob faint(5.0f);
  vector3d o = {0, 0, 0};
  faint.add(newBlobSphere(&o, 2.0f, 1.0f));
  for (blobDef *b : {empty.b, faint.b})
    for (auto poly : {blobPolygonize, blobQuickPolygonize}) {
      Mesh m(poly(b, 0.5f));
      ASSERT_NE(m.o, nullptr);
      EXPECT_EQ(m.o->nbPoints, 0);
      EXPECT_EQ(m.o->nbFaces, 0);
    }
}

TEST(BlobPolygonizer, OneSphereLiesAtItsRadiusAndIsClosed) {
  Blob blob(0.36f);
  vector3d o = {0.3f, -0.2f, 0.1f};
  blob.add(newBlobSphere(&o, 5.0f, 1.0f));
  Mesh full(blobPolygonize(blob.b, 0.4f));
  Mesh quick(blobQuickPolygonize(blob.b, 0.1f));
  float expected = 5.0f * sqrtf(1 - 0.36f);
  for (const Mesh *m : {&full, &quick}) {
    ASSERT_GT(m->o->nbPoints, 0);
    for (int v = 0; v < m->o->nbPoints; v++) {
      vector3d d;
      vectorSub(&d, &m->o->points[v].local, &o);
      EXPECT_NEAR(vectorLen(&d), expected, 0.01f) << v;
    }
    expectClosed(m->o);
  }
  // quick: at most 25 samples per axis, whole polygons without normals
  EXPECT_EQ(quick.o->nbNormals, 0);
  EXPECT_EQ(quick.o->faces[0].normals, nullptr);
  int polygons = 0;
  for (int f = 0; f < quick.o->nbFaces; f++) polygons += quick.o->faces[f].nbPoints > 3;
  EXPECT_GT(polygons, 0);
  // full: triangles, one unit normal per vertex pointing out, faces outward
  ASSERT_EQ(full.o->nbNormals, full.o->nbPoints);
  for (int v = 0; v < full.o->nbNormals; v++) {
    vector3d d;
    vectorSub(&d, &full.o->points[v].local, &o);
    vectorNorm(&d);
    const vector3d &n = full.o->normals[v].local;
    EXPECT_NEAR(vectorLen(&n), 1.0f, 1e-4f);
    EXPECT_GT(n.x * d.x + n.y * d.y + n.z * d.z, 0.99f);
  }
  for (int f = 0; f < full.o->nbFaces; f++) ASSERT_EQ(full.o->faces[f].nbPoints, 3);
  EXPECT_GT(areaVolume(full.o).second, 0.0);
  EXPECT_GT(areaVolume(quick.o).second, 0.0);
}

TEST(BlobPolygonizer, NeighbouringCubesShareVertices) {
  Blob blob(0.5f);
  lattice(blob.b);
  Mesh full(blobPolygonize(blob.b, 1.0f));
  Mesh quick(blobQuickPolygonize(blob.b, 1.0f));
  for (const Mesh *m : {&full, &quick}) {
    expectClosed(m->o);
    // no two vertices at one place: each grid edge has one vertex
    std::map<std::vector<float>, int> at;
    for (int v = 0; v < m->o->nbPoints; v++) {
      const vector3d &p = m->o->points[v].local;
      at[{p.x, p.y, p.z}]++;
    }
    EXPECT_EQ((int)at.size(), m->o->nbPoints);
  }
}

// Diagonally opposite corners alone inside: one polygon around each, the
// walk traces both.
TEST(BlobPolygonizer, EveryPolygonOfACubeIsTraced) {
  Blob blob(0.5f);
  blobCellDef cell = {};
  cell.step = {1, 1, 1};
  cell.nx = cell.ny = cell.nz = 2;
  cell.nyz = 4;
  for (int v = 0; v < 8; v++) cell.values[v] = v == 0 || v == 7 ? 1.0f : 0.0f;
  blobVertexTableDef table;
  blobInitVertexTable(&table);
  std::vector<std::vector<int>> polygons;
  blobTraceCube(
      &cell, blob.b, &table,
      [](void *ctx, const int *p, int m) {
        ((std::vector<std::vector<int>> *)ctx)->push_back(std::vector<int>(p, p + m));
      },
      &polygons);
  ASSERT_EQ(polygons.size(), 2u);
  EXPECT_EQ(polygons[0].size(), 3u);
  EXPECT_EQ(polygons[1].size(), 3u);
  EXPECT_EQ(table.nbVertices, 6);
  // the first starts on edge 0 (corners 0 and 1) and walks on to edges 1
  // (corners 0 and 2) and 2 (corners 0 and 4), the grid keys of the corners
  // being 4 dx + 2 dy + dz
  EXPECT_EQ(polygons[0], (std::vector<int>{0, 1, 2}));
  const int keys[3][2] = {{0, 1}, {0, 2}, {0, 4}};
  for (int v = 0; v < 3; v++) {
    EXPECT_EQ(table.vertices[v].key0, keys[v][0]) << v;
    EXPECT_EQ(table.vertices[v].key1, keys[v][1]) << v;
  }
  blobFreeVertexTable(&table);
}

// scikit-image's marching cubes on the grid the polygonizer samples (the
// lattice with an ellipse and a tube): area and volume within 2 %.
TEST(BlobPolygonizer, AgreesWithMarchingCubes) {
  REQUIRE_TOOL("/usr/bin/python3", "python3 python3-skimage");
  Blob blob(0.5f);
  lattice(blob.b);
  vector3d e0 = {5, 5, 14};
  blobEllipseDef *e = (blobEllipseDef *)blob.add(newBlobEllipse(&e0, 4.0f, 1.0f));
  e->radii[0] = 8;
  e->head.push(&e->head);
  e->head.pop(&e->head);
  // and a tube across the lattice's top
  blobSplineDef *tube = (blobSplineDef *)blob.add(newBlobSpline(1.0f));
  float ends[2][3] = {{-4, 5, 11}, {14, 0, 11}};
  for (int i = 0; i < 2; i++) {
    tube->path->points[i].x = ends[i][0];
    tube->path->points[i].y = ends[i][1];
    tube->path->points[i].z = ends[i][2];
  }
  tube->radii[0] = 2;
  tube->radii[1] = 3;
  float step = 0.5f;
  Mesh mesh(blobPolygonize(blob.b, step));
  vector3d min, max;
  blobExtent(blob.b, &min, &max);
  int n[3];
  blobGridSize(&min, &max, step, 0, n);
  std::string grid;
  vector3d cell = {(max.x - min.x) / (n[0] - 1), (max.y - min.y) / (n[1] - 1), (max.z - min.z) / (n[2] - 1)};
  for (int i = 0; i < n[0]; i++)
    for (int j = 0; j < n[1]; j++)
      for (int k = 0; k < n[2]; k++) {
        vector3d p = {min.x + i * cell.x, min.y + j * cell.y, min.z + k * cell.z};
        float v = blobFunction(&p, blob.b);
        grid.append((const char *)&v, 4);
      }
  testsupport::TempDir dir;
  ASSERT_TRUE(testsupport::writeFile(dir.file("grid.f32"), grid));
  std::string script =
      "import sys, numpy as np\n"
      "from skimage import measure\n"
      "n = [int(a) for a in sys.argv[2:5]]; s = [float(a) for a in sys.argv[5:8]]\n"
      "g = np.fromfile(sys.argv[1], dtype=np.float32).reshape(n)\n"
      "v, f, _, _ = measure.marching_cubes(g, level=0.5, spacing=s)\n"
      "t = v[f]\n"
      "vol = np.einsum('ij,ij->i', t[:, 0], np.cross(t[:, 1], t[:, 2])).sum() / 6\n"
      "print(measure.mesh_surface_area(v, f), abs(vol))\n";
  ASSERT_TRUE(testsupport::writeFile(dir.file("mc.py"), script));
  char args[256];
  snprintf(args, sizeof args, " %d %d %d %.9g %.9g %.9g", n[0], n[1], n[2], cell.x, cell.y, cell.z);
  int status = -1;
  std::string out =
      testsupport::runOutput("/usr/bin/python3 " + dir.file("mc.py") + " " + dir.file("grid.f32") + args, &status);
  ASSERT_EQ(status, 0) << out;
  double area = 0, volume = 0;
  ASSERT_EQ(sscanf(out.c_str(), "%lf %lf", &area, &volume), 2) << out;
  std::pair<double, double> ours = areaVolume(mesh.o);
  EXPECT_NEAR(ours.first, area, 0.02 * area);
  EXPECT_NEAR(ours.second, volume, 0.02 * volume);
  expectClosed(mesh.o);
}

TEST(BlobSpline, TubeRadiiTransformsAndCounts) {
  blobComponentDef *c = newBlobSpline(2.0f);
  blobSplineDef *s = (blobSplineDef *)c;
  EXPECT_FLOAT_EQ(eval(c, {0, 0, -10}), 2.0f);
  EXPECT_FLOAT_EQ(eval(c, {12, 0, 0}), 2.0f * (1 - 144.0f / 225));
  EXPECT_EQ(eval(c, {16, 0, 0}), 0.0f);
  s->radiusMode = 0;  // "Smooth" on a straight path: the same radii
  EXPECT_FLOAT_EQ(eval(c, {12, 0, 0}), 2.0f * (1 - 144.0f / 225));
  vector3d min, max;
  c->extent(c, &min, &max);
  EXPECT_FLOAT_EQ(min.z, -20.0f);
  EXPECT_FLOAT_EQ(max.z, 30.0f);
  EXPECT_FLOAT_EQ(max.x, 20.0f);
  EXPECT_EQ(blobGetNumRads(c), 2);
  EXPECT_EQ(blobGetNumOn(c, 0), 0);
  EXPECT_EQ(blobGetNumOn(c, 1), 1);
  EXPECT_EQ(blobGetNumOn(c, 2), -1);
  EXPECT_EQ(blobGetNumOn(nullptr, 0), -1);
  // scaling moves the path and keeps the radii; pop restores
  c->push(c);
  matrix3d twice;
  matrixSetUnit(&twice);
  twice.m[0][0] = twice.m[1][1] = twice.m[2][2] = 2;
  c->scale(c, &twice);
  EXPECT_FLOAT_EQ(s->path->points[1].z, 20.0f);
  EXPECT_FLOAT_EQ(s->radii[1], 20.0f);
  vector3d v = {5, 0, 0};
  c->translate(c, &v);
  EXPECT_FLOAT_EQ(s->path->points[0].x, 5.0f);
  EXPECT_FLOAT_EQ(s->path->points[0].z, -10.0f);
  c->pop(c);
  EXPECT_FLOAT_EQ(s->path->points[0].x, 0.0f);
  // a copy of a copy is deep and whole
  blobComponentDef *copy = c->dup(c), *again = copy->dup(copy);
  ASSERT_NE(again, nullptr);
  EXPECT_NE(((blobSplineDef *)again)->path, s->path);
  EXPECT_FLOAT_EQ(eval(again, {12, 0, 0}), eval(c, {12, 0, 0}));
  for (blobComponentDef *k : {c, copy, again}) k->free(k);
}

TEST(BlobSpline, BezierStretchesRampTheRadius) {
  blobComponentDef *c = newBlobSpline(1.0f);
  blobSplineDef *s = (blobSplineDef *)c;
  freeCurve3d(s->path);
  s->path = newCurve3d(4);
  float z[4] = {0, 10, 20, 30};
  for (int i = 0; i < 4; i++) {
    s->path->points[i].z = z[i];
    s->path->points[i].onCurve = i == 0 || i == 3;
  }
  curve3dUpdate(s->path);
  blobSplineFitRadii(s);
  ASSERT_EQ(s->radiiCount, 4);
  s->radii[0] = 2;
  s->radii[1] = 8;
  // linear: from 2 at the start to 8 at the end, half way about 5
  EXPECT_NEAR(eval(c, {4.9f, 0, 15}), 1 - 4.9f * 4.9f / 25, 0.05f);
  EXPECT_EQ(eval(c, {5.5f, 0, 15}), 0.0f);
  EXPECT_GT(eval(c, {7.5f, 0, 30}), 0.0f);
  c->free(c);
}

// The radius at a sample of a Bezier stretch, read back from the field one
// unit off the sample (strength 1: the value is 1 - 1 / r^2). "Smooth"
// runs Catmull-Rom through the radii of the on-curve points before and
// after (on a closed path round the ends), "Linear" ramps to the next one
// in 23 steps (on a closed path the last stretch ramps back to the first).
TEST(BlobSpline, BezierRadiiFollowTheModeOnOpenAndClosedPaths) {
  // open: on-curve points at z 0, 30 and 60 with radii 2, 8 and 4, the
  // handles on the axis a third of the way, so that sample j of a stretch
  // lies at 1.25 j along it; closed: on-curve points at z 0 and 30, radii 2
  // and 8, the way back bowing out to x = 7.5 half way
  struct Case {
    const char *name;
    int mode;
    bool closed;
    vector3d at;  // one unit off the sample
    float radius;
  } cases[] = {
      {"smooth, first stretch, quarter", 0, false, {-1, 0, 7.5f}, 2 + 0.75f + 11.0f / 16 - 8.0f / 64},
      {"smooth, first stretch, half", 0, false, {-1, 0, 15}, 5.25f},
      {"smooth, last stretch (its fourth radius its third), half", 0, false, {-1, 0, 45}, 6.375f},
      {"linear, first stretch, sample 12", 1, false, {-1, 0, 15}, 2 + 12 * 6.0f / 23},
      {"linear, last stretch, sample 12", 1, false, {-1, 0, 45}, 8 - 12 * 4.0f / 23},
      {"smooth closed, first stretch, quarter", 0, true, {-1, 0, 7.5f}, 2 + 18.0f / 16 - 12.0f / 64},
      {"smooth closed, the way back, half", 0, true, {8.5f, 0, 15}, 5},
      {"linear closed, the way back, sample 12", 1, true, {8.5f, 0, 15}, 8 - 12 * 6.0f / 23},
      {"the far end: the last point's own radius", 0, false, {-1, 0, 60}, 4},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    blobComponentDef *component = newBlobSpline(1.0f);
    blobSplineDef *s = (blobSplineDef *)component;
    freeCurve3d(s->path);
    const float open[7][3] = {{0, 0, 0}, {0, 0, 10}, {0, 0, 20}, {0, 0, 30}, {0, 0, 40}, {0, 0, 50}, {0, 0, 60}};
    const float closed[6][3] = {{0, 0, 0}, {0, 0, 10}, {0, 0, 20}, {0, 0, 30}, {10, 0, 30}, {10, 0, 0}};
    int count = c.closed ? 6 : 7;
    s->path = newCurve3d(count);
    for (int i = 0; i < count; i++) {
      const float *p = c.closed ? closed[i] : open[i];
      s->path->points[i].x = p[0];
      s->path->points[i].y = p[1];
      s->path->points[i].z = p[2];
      s->path->points[i].onCurve = i % 3 == 0;
    }
    s->path->closed = c.closed;
    curve3dUpdate(s->path);
    blobSplineFitRadii(s);
    ASSERT_EQ(s->radiiCount, count);
    // the entries past the on-curve points' count are kept but never used
    const float radii[7] = {2, 8, 4, 50, 50, 50, 50};
    for (int i = 0; i < count; i++) s->radii[i] = c.closed && i == 2 ? 50 : radii[i];
    s->radiusMode = c.mode;
    float value = eval(component, c.at);
    ASSERT_GT(value, 0.0f);
    ASSERT_LT(value, 1.0f);
    EXPECT_NEAR(1 / sqrtf(1 - value), c.radius, 2e-3f);
    component->free(component);
  }
}

// Two more paths, each a table of points (x, z, on-curve) with its radii:
// a closed path of three on-curve points (z 0 up to 30, back down to -30
// bowing out in +x, then up to 0 again), whose ends of the list are each
// other's neighbours, and an open one whose Bezier stretch runs into a
// straight segment.
TEST(BlobSpline, RadiiRoundAClosedPathAndIntoAStraightSegment) {
  struct Point {
    float x, z;
    int on;
  };
  struct Case {
    const char *name;
    std::vector<Point> points;
    bool closed;
    int mode;
    float z, radius;  // one unit off the axis at z, on the -x side
  };
  const std::vector<Point> closedLoop = {{0, 0, 1},    {0, 10, 0},  {0, 20, 0},  {0, 30, 1}, {20, 30, 0},
                                         {20, -30, 0}, {0, -30, 1}, {0, -20, 0}, {0, -10, 0}};
  const Case cases[] = {
      // smooth, first stretch, half way: Catmull-Rom through 5, 2, 8, 5
      {"closed, smooth, first stretch", closedLoop, true, 0, 15, 5},
      // linear, last stretch (from -30 back to the first point), sample 12
      {"closed, linear, last stretch", closedLoop, true, 1, -15, 5 - 12 * 3.0f / 23},
      // the straight segment from z 30 (radius 8) to 40 (radius 4), half way
      {"open, a stretch then a straight segment",
       {{0, 0, 1}, {0, 10, 0}, {0, 20, 0}, {0, 30, 1}, {0, 40, 1}},
       false,
       0,
       35,
       6},
  };
  const float radii[9] = {2, 8, 5, 50, 50, 50, 50, 50, 50};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    blobComponentDef *component = newBlobSpline(1.0f);
    blobSplineDef *s = (blobSplineDef *)component;
    freeCurve3d(s->path);
    s->path = newCurve3d((int)c.points.size());
    for (size_t i = 0; i < c.points.size(); i++) {
      s->path->points[i].x = c.points[i].x;
      s->path->points[i].z = c.points[i].z;
      s->path->points[i].onCurve = (unsigned char)c.points[i].on;
    }
    s->path->closed = c.closed;
    curve3dUpdate(s->path);
    blobSplineFitRadii(s);
    for (int i = 0; i < s->radiiCount; i++) s->radii[i] = radii[i];
    if (!c.closed) s->radii[2] = 4;
    s->radiusMode = c.mode;
    float value = eval(component, {-1, 0, c.z});
    ASSERT_GT(value, 0.0f);
    EXPECT_NEAR(1 / sqrtf(1 - value), c.radius, 2e-3f);
    component->free(component);
  }
}

// Straight paths of on-curve points: of two segments equally near the
// point the first gives the radius, and a point nearer than the larger end
// radius counts though it is past the smaller one.
TEST(BlobSpline, TheFirstOfEquallyNearSegmentsGivesTheRadius) {
  struct Case {
    const char *name;
    std::vector<float> z, radii;
    vector3d at;
    float value;
  } cases[] = {
      // up and back down: both segments 1 away at z 5, radii 3 and 6 there
      {"doubling back", {0, 10, 0}, {2, 4, 8}, {1, 0, 5}, 1 - 1.0f / 9},
      // 20 down to 10: at z -5 the radius is 17.5, the point 15 away
      {"narrowing", {-10, 10}, {20, 10}, {15, 0, -5}, 1 - 225.0f / 306.25f},
      {"widening", {-10, 10}, {10, 20}, {15, 0, 5}, 1 - 225.0f / 306.25f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    blobComponentDef *component = newBlobSpline(1.0f);
    blobSplineDef *s = (blobSplineDef *)component;
    freeCurve3d(s->path);
    s->path = newCurve3d((int)c.z.size());
    for (size_t i = 0; i < c.z.size(); i++) {
      s->path->points[i].z = c.z[i];
      s->path->points[i].onCurve = 1;
    }
    curve3dUpdate(s->path);
    blobSplineFitRadii(s);
    for (size_t i = 0; i < c.radii.size(); i++) s->radii[i] = c.radii[i];
    EXPECT_NEAR(eval(component, c.at), c.value, 1e-5f);
    component->free(component);
  }
}

TEST(BlobSpline, ChunkRoundTripAndHostileRadii) {
  Blob blob(0.5f);
  blobSplineDef *s = (blobSplineDef *)blob.add(newBlobSpline(3.0f));
  s->radiusMode = 0;
  s->radii[1] = 7;
  std::string bytes = written([&](FILE *f) { return write3dBlobChunk(f, blob.b); });
  FILE *f = streamOf(bytes);
  chunkDef h;
  blobDef *back = nullptr;
  ASSERT_TRUE(readChunkHeader(f, &h));
  ASSERT_EQ(read3dBlobChunk(f, &h, &back), 1);
  fclose(f);
  ASSERT_EQ(back->nbComponents, 1);
  blobSplineDef *r = (blobSplineDef *)back->components[0];
  EXPECT_EQ(r->head.kind, blobKindSpline);
  EXPECT_EQ(r->radiusMode, 0);
  EXPECT_EQ(r->strength, 3.0f);
  ASSERT_EQ(r->radiiCount, 2);
  EXPECT_EQ(r->radii[1], 7.0f);
  EXPECT_EQ(r->path->points[1].z, 10.0f);
  freeBlob(back);

  std::string head = be32(1) + f32(1);
  struct Case {
    const char *name;
    std::string payload;
    int ok, radii;
  } cases[] = {
      {"no children: the default tube", head, 1, 2},
      {"short radii fitted to the path", head + chunk("ffvalarr", be32(1) + f32(4)), 1, 2},
      {"long radii cut to the path", head + chunk("ffvalarr", be32(3) + f32(4) + f32(5) + f32(6)), 1, 2},
      {"radius count past its payload", head + chunk("ffvalarr", be32(1000) + f32(4)), 0, 0},
      {"short head", be32(1), 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    FILE *in = streamOf(chunk("blob3d  ", f32(1) + be32(1) + chunk("blobspli", c.payload)));
    blobDef *got = nullptr;
    ASSERT_TRUE(readChunkHeader(in, &h));
    EXPECT_EQ(read3dBlobChunk(in, &h, &got), c.ok);
    if (got) {
      ASSERT_EQ(got->nbComponents, 1);
      EXPECT_EQ(((blobSplineDef *)got->components[0])->radiiCount, c.radii);
    }
    freeBlob(got);
    fclose(in);
  }
}

namespace {

// A face component around the unit cube [0,1]^3 (outward faces), radius 2.
blobFaceDef *cubeFace(int withShapes) {
  blobFaceDef *f = (blobFaceDef *)newBlobFace(2.0f, 1.0f);
  f->mesh = unitCube();
  if (withShapes) {
    f->shapes = newShape2dSet();
    shape2dSetAdd(f->shapes, newShape2d());
  }
  return f;
}

}  // namespace

// The field of a closed mesh is full strength behind every face and falls
// off in the squared distance to the nearest face, its edges included;
// with shapes (a flat outline) faces count from both sides.
TEST(BlobFace, FieldAroundAMesh) {
  Blob blob(0.5f);
  blobComponentDef *solid = blob.add(&cubeFace(0)->head);
  blobComponentDef *outline = blob.add(&cubeFace(1)->head);
  blobComponentDef *bare = blob.add(newBlobFace(2.0f, 1.0f));
  struct Case {
    const char *name;
    vector3d p;
    float solid, outline;
  } cases[] = {
      {"inside", {0.5f, 0.5f, 0.5f}, 1.0f, 1.0f - 0.25f / 4},
      {"one above the top face", {0.5f, 0.5f, 2.0f}, 0.75f, 0.75f},
      {"beside an edge, squared distance 2", {2.0f, 2.0f, 0.5f}, 0.5f, 0.5f},
      {"beyond the radius", {0.5f, 0.5f, 3.5f}, 0.0f, 0.0f},
      {"exactly at the radius", {0.5f, 0.5f, 3.0f}, 0.0f, 0.0f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FLOAT_EQ(eval(solid, c.p), c.solid);
    EXPECT_FLOAT_EQ(eval(outline, c.p), c.outline);
    EXPECT_EQ(eval(bare, c.p), 0.0f);
  }
  vector3d min, max;
  solid->extent(solid, &min, &max);
  EXPECT_EQ(min.x, -2.0f);
  EXPECT_EQ(max.z, 3.0f);
  bare->extent(bare, &min, &max);
  EXPECT_EQ(min.x, 0.0f);
  EXPECT_EQ(max.x, 0.0f);
  // a mesh without faces gives nothing, as no mesh does
  blobFaceDef *hollow = (blobFaceDef *)blob.add(newBlobFace(2.0f, 1.0f));
  hollow->mesh = meshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {});
  EXPECT_EQ(eval(&hollow->head, {0.2f, 0.2f, 0.5f}), 0.0f);
  // one slanted outline face, (0, 0, 0) (4, 0, 0) (0, 4, 4), whose normal
  // has no whole component: one unit off its middle, and one unit beside
  // its first edge
  blobFaceDef *slant = (blobFaceDef *)blob.add(newBlobFace(2.0f, 1.0f));
  slant->mesh = meshOf({{0, 0, 0}, {4, 0, 0}, {0, 4, 4}}, {{0, 1, 2}});
  slant->shapes = newShape2dSet();
  const float h = 1 / sqrtf(2.0f);
  for (float side : {1.0f, -1.0f}) {
    vector3d off = {4.0f / 3, 4.0f / 3 - side * h, 4.0f / 3 + side * h};
    EXPECT_NEAR(eval(&slant->head, off), 0.75f, 1e-5f) << side;
  }
  EXPECT_NEAR(eval(&slant->head, {2, -1, 0}), 0.75f, 1e-5f);
  // faces leaning on all three axes, each axis the steepest once (normal
  // (2, -3, 6) / 7 and its turns of the axes, the face spanned by (3, 2, 0)
  // and (-12, 18, 13)): the foot one unit off the middle lies in the face
  for (int turn = 0; turn < 3; turn++) {
    auto turned = [turn](float x, float y, float z) {
      float v[3] = {x, y, z};
      return vector3d{v[(3 - turn) % 3], v[(4 - turn) % 3], v[(5 - turn) % 3]};
    };
    blobFaceDef *leaning = (blobFaceDef *)blob.add(newBlobFace(2.0f, 1.0f));
    leaning->mesh = meshOf({turned(0, 0, 0), turned(6, 4, 0), turned(-12, 18, 13)}, {{0, 1, 2}});
    leaning->shapes = newShape2dSet();
    vector3d middle = turned(-2, 22.0f / 3, 13.0f / 3), normal = turned(2.0f / 7, -3.0f / 7, 6.0f / 7);
    // and a foot a tenth inside the first edge, half way along it (the
    // third corner lies straight across from that edge)
    const float in = 0.1f / sqrtf(637.0f);
    vector3d nearEdge = turned(3 - 12 * in, 2 + 18 * in, 13 * in);
    for (vector3d foot : {middle, nearEdge})
      for (float side : {1.0f, -1.0f}) {
        vector3d off = {foot.x + side * normal.x, foot.y + side * normal.y, foot.z + side * normal.z};
        EXPECT_NEAR(eval(&leaning->head, off), 0.75f, 1e-4f) << turn << " " << side;
      }
  }
  // the operations of one kind leave another kind alone
  vector3d origin = {0, 0, 0};
  blobComponentDef *sphere = blob.add(newBlobSphere(&origin, 1.0f, 1.0f));
  EXPECT_EQ(solid->dup(sphere), nullptr);
  EXPECT_EQ(solid->eval(sphere, &origin), 0.0f);
}

TEST(BlobFace, DragsMoveTheSavedMeshAndTheMatrix) {
  Blob blob(0.5f);
  blobFaceDef *f = (blobFaceDef *)blob.add(&cubeFace(0)->head);
  blobComponentDef *c = &f->head;
  c->push(c);
  vector3d v = {10, 0, 0};
  c->translate(c, &v);
  c->translate(c, &v);  // the whole drag, not added up
  EXPECT_EQ(f->mesh->points[7].local.x, 11.0f);
  EXPECT_EQ(f->matrix.m[0][3], 10.0f);
  EXPECT_FLOAT_EQ(eval(c, {10.5f, 0.5f, 0.5f}), 1.0f);  // the planes moved too
  matrix3d scale;
  matrixSetUnit(&scale);
  scale.m[0][0] = scale.m[1][1] = scale.m[2][2] = 2;
  c->scale(c, &scale);
  EXPECT_EQ(f->mesh->points[7].local.y, 2.0f);
  EXPECT_EQ(f->matrix.m[0][0], 2.0f);
  EXPECT_EQ(f->matrix.m[0][3], 0.0f);
  EXPECT_FLOAT_EQ(eval(c, {0.5f, 0.5f, 3.0f}), 0.75f);
  matrix3d turn = {{{0, -1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}}};
  c->rotate(c, &turn);
  EXPECT_EQ(f->mesh->points[1].local.y, 1.0f);
  c->pop(c);
  EXPECT_EQ(f->mesh->points[7].local.x, 1.0f);
  EXPECT_EQ(f->matrix.m[0][1], 0.0f);
  EXPECT_FLOAT_EQ(eval(c, {0.5f, 0.5f, 2.0f}), 0.75f);
  // a copy owns its own mesh and shapes
  blobFaceDef *outline = cubeFace(1);
  outline->matrix.m[1][3] = 4;
  blobFaceDef *copy = (blobFaceDef *)outline->head.dup(&outline->head);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->mesh, outline->mesh);
  EXPECT_NE(copy->shapes, outline->shapes);
  EXPECT_EQ(copy->mesh->nbFaces, 6);
  EXPECT_EQ(copy->shapes->nbShapes, 1);
  EXPECT_EQ(copy->matrix.m[1][3], 4.0f);
  EXPECT_EQ(copy->radius2, 4.0f);
  outline->head.free(&outline->head);
  copy->head.free(&copy->head);
}

TEST(BlobFace, ChunkRoundTripAndHostilePayloads) {
  Blob blob(0.5f);
  blobFaceDef *f = (blobFaceDef *)blob.add(&cubeFace(1)->head);
  f->matrix.m[2][3] = -3;
  f->mesh->faces[0].material = &defaultSmoothMat;
  blob.add(newBlobFace(1.5f, 0.25f));
  std::string bytes = written([&](FILE *out) { return write3dBlobChunk(out, blob.b); });
  ASSERT_EQ(bytes.size(), 12u + (size_t)blob3dChunkSize(blob.b));
  EXPECT_EQ(blob3dChunkSize(blob.b),
            8 + 12 + 56 + 12 + obj3dChunkSize(f->mesh, nullptr) + 12 + shape2dSetChunkSize(f->shapes) + 12 + 56);
  FILE *in = streamOf(bytes);
  chunkDef h;
  blobDef *back = nullptr;
  ASSERT_TRUE(readChunkHeader(in, &h));
  ASSERT_EQ(read3dBlobChunk(in, &h, &back), 1);
  fclose(in);
  ASSERT_EQ(back->nbComponents, 2);
  blobFaceDef *r = (blobFaceDef *)back->components[0];
  ASSERT_EQ(r->head.kind, blobKindFace);
  EXPECT_EQ(r->radius2, 4.0f);
  EXPECT_EQ(r->matrix.m[2][3], -3.0f);
  ASSERT_NE(r->mesh, nullptr);
  ASSERT_NE(r->shapes, nullptr);
  EXPECT_EQ(r->mesh->nbPoints, 8);
  EXPECT_EQ(r->mesh->faces[0].material, &defaultMat);
  EXPECT_EQ(r->shapes->nbShapes, 1);
  for (vector3d p : {vector3d{0.5f, 0.5f, 0.5f}, vector3d{2, 2, 0.5f}, vector3d{0.5f, -1, 0.5f}})
    EXPECT_EQ(eval(&r->head, p), eval(&f->head, p));
  blobFaceDef *empty = (blobFaceDef *)back->components[1];
  EXPECT_EQ(empty->mesh, nullptr);
  EXPECT_EQ(empty->shapes, nullptr);
  EXPECT_EQ(empty->strength, 0.25f);
  freeBlob(back);

  std::string head = f32(2) + f32(1) + std::string(48, '\0');
  std::string mesh = bytes.substr(bytes.find("object3d"), 12 + obj3dChunkSize(f->mesh, nullptr));
  struct Case {
    const char *name;
    std::string face;
    int ok;
  } cases[] = {
      {"head only", head, 1},
      {"unknown child skipped", head + chunk("blobxxxx", "abcd"), 1},
      {"short head", head.substr(0, 40), 0},
      {"damaged mesh", head + chunk("object3d", chunk("vertLst ", be32(1000))), 0},
      {"damaged shapes", head + chunk("sha2dset", chunk("shape2d ", be32(7))), 0},
      {"mesh past the payload", head + mesh.substr(0, mesh.size() / 2), 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    FILE *hostile = streamOf(chunk("blob3d  ", f32(1) + be32(1) + chunk("blobface", c.face)));
    blobDef *got = nullptr;
    ASSERT_TRUE(readChunkHeader(hostile, &h));
    EXPECT_EQ(read3dBlobChunk(hostile, &h, &got), c.ok);
    EXPECT_EQ(got ? got->nbComponents : 0, c.ok);
    freeBlob(got);
    fclose(hostile);
  }
}
