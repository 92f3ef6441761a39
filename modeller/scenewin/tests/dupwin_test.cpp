// The duplicate layouts: where each pattern puts its copies (tables of
// patterns with their positions), the whole-degree angles, the jitter that
// never touches the coordinates a pattern leaves at 0, the cap on the
// number of copies, and the copy and move hooks on meshes and on scene
// objects.
#include <gtest/gtest.h>
#include <limits.h>
#include <math.h>

#include <algorithm>
#include <vector>

#include "3dprim.h"
#include "dupwin.h"
#include "fixed.h"
#include "csg3d.h"
#include "scenetest.h"
#include "util.h"

namespace {

// The copies are plain points: copy duplicates one, move adds the offset.
void *copyPoint(const void *element) {
  // Each copy is its own allocation, which the tests free with simpleFree.
  vector3d *copy = (vector3d *)gMalloc((int)sizeof(vector3d));
  *copy = *(const vector3d *)element;
  return copy;
}

// These two adapt the typed free functions to the untyped element pointer that freeListAndElems
// passes.
void freeMesh(void *mesh) { freeObj3d((obj3dDef *)mesh); }
void freeObject(void *obj) { freeEditObj3d((editObj3dDef *)obj); }

void movePoint(void *element, const vector3d *offset) {
  vector3d *p = (vector3d *)element;
  *p = {p->x + offset->x, p->y + offset->y, p->z + offset->z};
}

struct Layout {
  int layout;
  // What the three numbers mean depends on the pattern: x, y, z for a cube, two angles and a
  // radius for a sphere, angle and radius for a circle, and angle, radius and height for a
  // cylinder.
  vector3d from, to;
  int nx, ny, nz;
  // The jitter: how far a copy may stray from its exact place. With 0 the places are exact.
  float r;
};

// The offsets of a pattern applied to one point at the origin, in the
// order they were made (the result list holds them newest first).
std::vector<vector3d> offsets(const Layout &l, int *count = nullptr) {
  // A source at the origin makes the place of each copy equal to the offset it was moved by.
  vector3d origin = {0, 0, 0};
  listDef *sources = nullptr;
  addElem(&sources, &origin);
  // Starts at a value no pattern reports, so a count that was never written would be noticed.
  int n = -1;
  listDef *copies = modelerWinDup(sources, l.layout, &l.from, &l.to, l.nx, l.ny, l.nz, &n, l.r, copyPoint, movePoint);
  std::vector<vector3d> out;
  // Inserting at the front turns the newest-first list back into the order of making.
  for (listDef *c = copies; c; c = c->next) out.insert(out.begin(), *(vector3d *)c->element);
  freeListAndElems(&copies, simpleFree);
  // The source is a local variable, so just the list nodes are freed. The copies above are freed
  // with their elements.
  freeList(&sources);
  if (count) *count = n;
  return out;
}

void expectNear(const std::vector<vector3d> &got, const std::vector<vector3d> &want, const char *what) {
  // The sizes must agree before the loop, which reads both vectors with one index.
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); i++) {
    EXPECT_NEAR(got[i].x, want[i].x, 1e-4) << what << " position " << i;
    EXPECT_NEAR(got[i].y, want[i].y, 1e-4) << what << " position " << i;
    EXPECT_NEAR(got[i].z, want[i].z, 1e-4) << what << " position " << i;
  }
}

class DuplicateLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fixed seed gives every run the same jitter, so a failure can be repeated.
    initFixed();
    zkSrand(1);
  }
};

TEST_F(DuplicateLayout, PatternsPutTheirCopiesWhereTheWindowShowsThem) {
  // A seventh of a turn is 51.43 degrees, cut to 51. Each multiple is cut on its own, so the third
  // step is 154.28 and gives 154, not 3 times 51.
  float c51 = floatCos(51), s51 = floatSin(51);
  // A count of 0 works as 1. A full turn doesn't repeat its start: 4 steps from 0 to 360 give 0,
  // 90, 180 and 270. Places that coincide at a pole, an axis or a centre are made once, so the
  // sphere of 4 x 3 has 1 + 4 + 1 = 6 positions.
  struct Case {
    const char *what;
    Layout layout;
    std::vector<vector3d> positions;
  } cases[] = {
      {"cube with every count empty: one copy at the from values",
       {DUP_LAYOUT_CUBE, {-10, -10, -10}, {10, 10, 10}, 0, 0, 0, 0},
       {{-10, -10, -10}}},
      {"cube 2 x 1 x 2, z fastest",
       {DUP_LAYOUT_CUBE, {-10, -10, -10}, {10, 10, 10}, 2, 1, 2, 0},
       {{-10, -10, -10}, {-10, -10, 10}, {10, -10, -10}, {10, -10, 10}}},
      {"sphere a 4, b 3, r 1: a copy at each pole and four on the equator",
       {DUP_LAYOUT_SPHERE, {0, -90, 10}, {360, 90, 10}, 4, 3, 1, 0},
       {{0, 0, -10}, {10, 0, 0}, {0, 10, 0}, {-10, 0, 0}, {0, -10, 0}, {0, 0, 10}}},
      {"sphere from radius 0: the centre, then a full shell",
       {DUP_LAYOUT_SPHERE, {0, 0, 0}, {360, 0, 10}, 2, 1, 2, 0},
       {{0, 0, 0}, {10, 0, 0}, {-10, 0, 0}}},
      {"circle a 4, r 2 from radius 0: the centre and a ring",
       {DUP_LAYOUT_CIRCLE, {0, 0, 0}, {360, 10, 0}, 4, 2, 0, 0},
       {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {-10, 0, 0}, {0, -10, 0}}},
      {"cylinder a 2, r 1, h 2: rings stacked along z",
       {DUP_LAYOUT_CYLINDER, {0, 5, -10}, {360, 5, 10}, 2, 1, 2, 0},
       {{5, 0, -10}, {-5, 0, -10}, {5, 0, 10}, {-5, 0, 10}}},
      {"cylinder from radius 0: one position at the axis per layer",
       {DUP_LAYOUT_CYLINDER, {0, 0, 0}, {360, 10, 0}, 4, 1, 1, 0},
       {{0, 0, 0}}},
      {"rectangle 2 x 2",
       {DUP_LAYOUT_RECTANGLE, {-10, -10, 0}, {10, 10, 0}, 2, 2, 0, 0},
       {{-10, -10, 0}, {-10, 10, 0}, {10, -10, 0}, {10, 10, 0}}},
      {"line of 3", {DUP_LAYOUT_LINE, {-10, 0, 0}, {10, 0, 0}, 3, 0, 0, 0}, {{-10, 0, 0}, {0, 0, 0}, {10, 0, 0}}},
      {"angles are whole degrees: the second of seven sits at 51",
       {DUP_LAYOUT_CIRCLE, {0, 10, 0}, {360, 10, 0}, 7, 1, 0, 0},
       {{10, 0, 0},
        {10 * c51, 10 * s51, 0},
        {10 * floatCos(102), 10 * floatSin(102), 0},
        {10 * floatCos(154), 10 * floatSin(154), 0},
        {10 * floatCos(205), 10 * floatSin(205), 0},
        {10 * floatCos(257), 10 * floatSin(257), 0},
        {10 * floatCos(308), 10 * floatSin(308), 0}}},
      {"negative angles wrap into 0..359",
       {DUP_LAYOUT_CIRCLE, {-90, 10, 0}, {270, 10, 0}, 2, 1, 0, 0},
       {{0, -10, 0}, {0, 10, 0}}},
      {"an unknown layout makes nothing", {6, {0, 0, 0}, {1, 1, 1}, 3, 3, 3, 0}, {}},
  };
  for (const Case &c : cases) {
    int count = -1;
    std::vector<vector3d> got = offsets(c.layout, &count);
    expectNear(got, c.positions, c.what);
    EXPECT_EQ(count, (int)c.positions.size()) << c.what;
    const Layout &l = c.layout;
    // The count is worked out apart from the copying, and the two have to agree for each pattern.
    EXPECT_EQ(modelerWinDupCount(l.layout, &l.from, &l.to, l.nx, l.ny, l.nz), count) << c.what;
  }
}

TEST_F(DuplicateLayout, JitterMovesOnlyTheCoordinatesAPatternUsesAndDrawsEvenAtZero) {
  for (int layout : {DUP_LAYOUT_RECTANGLE, DUP_LAYOUT_CIRCLE, DUP_LAYOUT_LINE}) {
    // Jitter 5 is large enough to show on any coordinate it reaches. The from and to values differ
    // in y, which a line ignores and a circle takes as its radius.
    std::vector<vector3d> got = offsets({layout, {-10, 1, 0}, {10, 10, 0}, 3, 3, 3, 5});
    ASSERT_FALSE(got.empty());
    for (const vector3d &p : got) {
      // Compared exactly, because an unused coordinate has to stay at 0 and not merely near it.
      EXPECT_EQ(p.z, 0.0f) << layout;
      if (layout == DUP_LAYOUT_LINE) {
        EXPECT_EQ(p.y, 0.0f);
      }
    }
  }
  // jitter stays within R of the exact place
  std::vector<vector3d> jittered = offsets({DUP_LAYOUT_CUBE, {0, 0, 0}, {10, 10, 10}, 2, 2, 2, 0.5f});
  // The same cube without jitter gives the reference places. Both lists are in the order of
  // making, so equal indexes belong together.
  std::vector<vector3d> exact = offsets({DUP_LAYOUT_CUBE, {0, 0, 0}, {10, 10, 10}, 2, 2, 2, 0});
  ASSERT_EQ(jittered.size(), exact.size());
  bool moved = false;
  for (size_t i = 0; i < exact.size(); i++) {
    EXPECT_LE(fabsf(jittered[i].x - exact[i].x), 0.5f);
    EXPECT_LE(fabsf(jittered[i].z - exact[i].z), 0.5f);
    moved = moved || jittered[i].x != exact[i].x;
  }
  // Without this check the limits above would also hold if no jitter were applied at all.
  EXPECT_TRUE(moved);
  // a cube of 4 positions draws 3 numbers per position even when R is 0
  zkSrand(7);
  offsets({DUP_LAYOUT_CUBE, {0, 0, 0}, {1, 1, 1}, 2, 2, 1, 0});
  // 2 x 2 x 1 positions with 3 numbers each use 12 draws. The next number must therefore be the
  // 13th after the seed, as replayed below.
  int after = zkRand();
  zkSrand(7);
  for (int i = 0; i < 12; i++) zkRand();
  EXPECT_EQ(after, zkRand());
}

TEST_F(DuplicateLayout, MoreThanTheCapOfCopiesMakesNoneAndHugeCountsEndAtOnce) {
  // 100 x 100 x 10 is exactly the cap and is counted in full, while 100 x 100 x 11 stops one above
  // it. The INT_MAX rows would overflow an int if multiplied, and would take far too long if
  // walked to the end.
  struct Case {
    Layout layout;
    int count; /* positions counted */
  } cases[] = {
      {{DUP_LAYOUT_CUBE, {0, 0, 0}, {1, 1, 1}, 100, 100, 10, 0}, DUP_MAX_POSITIONS},
      {{DUP_LAYOUT_CUBE, {0, 0, 0}, {1, 1, 1}, 100, 100, 11, 0}, DUP_MAX_POSITIONS + 1},
      {{DUP_LAYOUT_CUBE, {0, 0, 0}, {1, 1, 1}, INT_MAX, INT_MAX, INT_MAX, 0}, DUP_MAX_POSITIONS + 1},
      {{DUP_LAYOUT_SPHERE, {0, -90, 1}, {360, 90, 1}, INT_MAX, INT_MAX, 1, 0}, DUP_MAX_POSITIONS + 1},
      {{DUP_LAYOUT_LINE, {0, 0, 0}, {1, 0, 0}, INT_MAX, 0, 0, 0}, DUP_MAX_POSITIONS + 1},
      {{DUP_LAYOUT_CIRCLE, {0, 0, 0}, {360, 1, 0}, INT_MAX, INT_MAX, 0, 0}, DUP_MAX_POSITIONS + 1},
  };
  for (const Case &c : cases) {
    const Layout &l = c.layout;
    EXPECT_EQ(modelerWinDupCount(l.layout, &l.from, &l.to, l.nx, l.ny, l.nz), c.count);
  }
  int count = 0;
  // Above the cap no copies are made, but the count still comes back as one more than the cap, so
  // a caller can tell this from an empty pattern.
  EXPECT_TRUE(offsets(cases[1].layout, &count).empty());
  EXPECT_EQ(count, DUP_MAX_POSITIONS + 1);
  // the cap counts copies: two sources on 60,000 positions make none
  vector3d a = {0, 0, 0}, b = {1, 1, 1};
  listDef *sources = nullptr;
  addElem(&sources, &a);
  addElem(&sources, &b);
  vector3d from = {0, 0, 0}, to = {1, 0, 0};
  // 60,000 positions for two sources would be 120,000 copies, over the cap of 100,000. The count
  // reports positions, so it is 60,000 although the result is null.
  EXPECT_EQ(modelerWinDup(sources, DUP_LAYOUT_LINE, &from, &to, 60000, 0, 0, &count, 0, copyPoint, movePoint), nullptr);
  EXPECT_EQ(count, 60000);
  // and on 50,000 they make the cap's 100,000 copies
  listDef *copies = modelerWinDup(sources, DUP_LAYOUT_LINE, &from, &to, 50000, 0, 0, &count, 0, copyPoint, movePoint);
  EXPECT_EQ(count, 50000);
  EXPECT_EQ(nbElem(copies), DUP_MAX_POSITIONS);
  freeListAndElems(&copies, simpleFree);
  // Both sources are local variables, so the list is freed without its elements.
  freeList(&sources);
}

class DuplicateHooks : public SceneTest {};

TEST_F(DuplicateHooks, MeshesAndSceneObjectsAreCopiedOncePerPositionAndSourceAndMoved) {
  vector3d unit = {1, 1, 1};
  // The cube reaches from -0.5 to 0.5 on each axis, which the extents below build on.
  obj3dDef *cube = build3dCube(&unit, 1, 1, 1);
  listDef *meshes = nullptr;
  addElem(&meshes, cube);
  vector3d from = {-10, 0, 0}, to = {10, 0, 0};
  int count = 0;
  listDef *copies =
      modelerWinDup(meshes, DUP_LAYOUT_LINE, &from, &to, 2, 0, 0, &count, 0, dupWinCopyMesh, dupWinMoveMesh);
  ASSERT_EQ(nbElem(copies), 2);
  vector3d min, max;
  // The list starts with the newest copy, the one at +10, so its x range is -0.5 + 10 to 0.5 + 10.
  obj3dExtent((obj3dDef *)copies->element, &min, &max);  // the newest: offset +10
  EXPECT_FLOAT_EQ(min.x, 9.5f);
  EXPECT_FLOAT_EQ(max.x, 10.5f);
  obj3dExtent(cube, &min, &max);
  EXPECT_FLOAT_EQ(min.x, -0.5f);  // the source stays
  // The copies are full meshes of their own and are freed apart from the source, which is freed
  // below.
  freeListAndElems(&copies, freeMesh);
  freeList(&meshes);
  freeObj3d(cube);

  // Made in the scene, unlike the cube above, so this test frees the copies and the list but not
  // these two.
  editObj3dDef *one = modelerNewObj3d(&edit3d, 1, "One", build3dCube(&unit, 1, 1, 1));
  editObj3dDef *two = modelerNewObj3d(&edit3d, 1, "Two", build3dCube(&unit, 1, 1, 1));
  listDef *objects = nullptr;
  addElem(&objects, one);
  addElem(&objects, two);
  from = {0, 0, 0};
  to = {0, 20, 0};
  copies = modelerWinDup(objects, DUP_LAYOUT_RECTANGLE, &from, &to, 1, 3, 0, &count, 0, dupWinCopyEditObj,
                         dupWinMoveEditObj);
  EXPECT_EQ(count, 3);
  ASSERT_EQ(nbElem(copies), 6);  // positions x objects
  std::vector<float> ys;
  // The centre is read because moving a scene object has to shift it. Sorting makes the check
  // independent of the order of the copies.
  for (listDef *n = copies; n; n = n->next) ys.push_back(((editObj3dDef *)n->element)->center.local.y);
  std::sort(ys.begin(), ys.end());
  // One step in x and three in y give y 0, 10 and 20, each once per source. These values are exact
  // in a float, so they can be compared without a tolerance.
  EXPECT_EQ(ys, (std::vector<float>{0, 0, 10, 10, 20, 20}));
  freeListAndElems(&copies, freeObject);
  freeList(&objects);
}

}  // namespace
