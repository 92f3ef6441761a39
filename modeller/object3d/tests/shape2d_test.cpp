// Shapes and shape sets: the directions curves take by containment when
// they join a shape, the box rules, deletion, copies, transforms, sets,
// and the "shape2d " and "sha2dset" chunks and shapes files: byte-exact
// round trips, other tags skipped, and truncated, overrunning or damaged
// data refused whole.
#include <stdio.h>

#include <algorithm>
#include <string>

#include "2dshape.h"
#include "shape_fixture.h"
#include "tempdir.h"
#include "write_limit.h"

namespace {

using namespace shapetest;
using namespace curvetest;
using Shape2d = ShapeTest;

// --- directions by containment ---

TEST_F(Shape2d, NestedClosedCurvesAlternateDirection) {
  shape2dDef *s = newShape2d();
  const float sides[] = {40, 30, 20, 10};
  for (int depth = 0; depth < 4; depth++) {
    float a = sides[depth], at = (40 - a) / 2;
    ASSERT_EQ(shape2dAdd(s, square(at, at, a)), 0);
    const curve2dDef *c = s->curves[depth];
    EXPECT_EQ(c->orientation, depth % 2) << "depth " << depth;
    EXPECT_EQ(curveArea(c) > 0, depth % 2 == 0) << "depth " << depth;
    EXPECT_EQ(c->points[0].x, at) << "the first point stays first";
  }
  EXPECT_DOUBLE_EQ(shapeArea(s), 1600.0 - 900 + 400 - 100);
  freeShape2d(s);
}

TEST_F(Shape2d, ACurveAroundThePresentOnesTurnsThemRound) {
  shape2dDef *s = shapeOf({square(10, 10, 10)});
  shape2dAdd(s, square(0, 0, 40));
  EXPECT_EQ(s->curves[0]->orientation, 1);
  EXPECT_LT(curveArea(s->curves[0]), 0);
  EXPECT_EQ(s->curves[1]->orientation, 0);
  EXPECT_GT(curveArea(s->curves[1]), 0);
  freeShape2d(s);
}

TEST_F(Shape2d, AClockwiseOutlineIsTurnedAndOpenCurvesNeitherTurnNorAreTurned) {
  curve2dDef *cw = straightCurve({{0, 0}, {0, 10}, {10, 10}, {10, 0}});
  shape2dDef *s = shapeOf({cw});
  EXPECT_EQ(cw->orientation, 0);
  EXPECT_GT(curveArea(cw), 0);
  EXPECT_EQ(pointsOf(cw), (Points{{0, 0}, {10, 0}, {10, 10}, {0, 10}}));

  curve2dDef *open = straightCurve({{2, 2}, {8, 2}, {8, 8}}, 0);
  Points before = pointsOf(open);
  shape2dAdd(s, open);
  EXPECT_EQ(pointsOf(open), before);
  EXPECT_EQ(pointsOf(cw), (Points{{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
  // nor does a closed curve drawn around an open one turn it: it stays a
  // valid open curve (turned with its first item kept, it would end on a handle)
  curve2dDef *half = newCurve2dHalfCircle(3);
  curve2dMove(half, 5, 5);
  before = pointsOf(half);
  shape2dAdd(s, half);
  shape2dAdd(s, square(-10, -10, 40));
  EXPECT_EQ(pointsOf(half), before);
  EXPECT_EQ(half->points[half->nbPoints - 1].onCurve, 1);
  EXPECT_EQ(shape2dAdd(s, nullptr), 1);
  // a closed curve of no area is not counter-clockwise; closed curves of no
  // items join and are passed over by later ones
  curve2dDef *flat = straightCurve({{50, 0}, {60, 0}, {70, 0}});
  shape2dAdd(s, flat);
  EXPECT_EQ(flat->orientation, 1);
  curve2dDef *none = newCurve2d(0);
  none->closed = 1;
  EXPECT_EQ(shape2dAdd(s, none), 0);
  EXPECT_EQ(shape2dAdd(s, square(-20, -20, 80)), 0);
  curve2dDef *stray = square(0, 0, 1);
  EXPECT_EQ(shape2dAdd(nullptr, stray), 1);
  freeCurve2d(stray);
  freeShape2d(s);
}

TEST_F(Shape2d, AppendedCurvesKeepTheirDirectionUntilTurnedByContainment) {
  shape2dDef *s = newShape2d();
  const Points clockwise = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};
  curve2dDef *outline = straightCurve(clockwise), *hole = square(2, 2, 4);
  EXPECT_EQ(shape2dAppend(s, outline), 0);
  EXPECT_EQ(shape2dAppend(s, hole), 0);
  EXPECT_EQ(pointsOf(outline), clockwise) << "appended as it runs";
  EXPECT_EQ(outline->orientation, 1);
  EXPECT_EQ(hole->orientation, 0);
  EXPECT_EQ(s->maxX, 10.0f);
  curve2dDef *open = straightCurve({{20, 0}, {20, 5}, {25, 5}}, 0), *empty = newCurve2d(0);
  curve2dDef *flat = straightCurve({{30, 0}, {40, 0}, {50, 0}});
  empty->closed = 1;
  shape2dAppend(s, open);
  shape2dAppend(s, empty);
  shape2dAppend(s, flat);
  EXPECT_EQ(flat->orientation, 1) << "no area is not counter-clockwise";
  EXPECT_EQ(shape2dAppend(s, nullptr), 1);
  EXPECT_EQ(shape2dAppend(nullptr, hole), 1);

  // an index below 0 or at the count of curves turns nothing
  for (int index : {-1, 5}) {
    shape2dTurnCurve(s, index);
    EXPECT_EQ(pointsOf(outline), clockwise) << index;
  }
  shape2dTurnCurve(nullptr, 0);
  // turned, each closed curve runs as the containment parity wants; an open
  // curve and a closed one of no items stay as they are
  const Points openAsAppended = pointsOf(open);
  for (int i = 0; i < 5; i++) shape2dTurnCurve(s, i);
  EXPECT_GT(curveArea(outline), 0);
  EXPECT_EQ(outline->orientation, 0);
  EXPECT_LT(curveArea(hole), 0);
  EXPECT_EQ(hole->orientation, 1);
  EXPECT_EQ(pointsOf(open), openAsAppended);
  EXPECT_EQ(empty->nbPoints, 0);
  EXPECT_EQ(flat->orientation, 1);
  // a curve whose items were turned round after it joined is found running
  // the wrong way by its area, not by the flag it kept, and turned back
  std::reverse(hole->points, hole->points + hole->nbPoints);
  ASSERT_EQ(hole->orientation, 1) << "the flag no longer says how it runs";
  shape2dTurnCurve(s, 1);
  EXPECT_LT(curveArea(hole), 0);
  shape2dTurnCurve(s, 1);  // running as it should: left
  EXPECT_LT(curveArea(hole), 0);
  freeShape2d(s);
}

// --- box, deletion, copies, transforms ---

TEST_F(Shape2d, AddingWidensTheBoxFromTheOriginUntilItIsRecomputed) {
  shape2dDef *s = shapeOf({square(2, 3, 3)});
  EXPECT_EQ(s->minX, 0.0f);
  EXPECT_EQ(s->minY, 0.0f);
  EXPECT_EQ(s->maxX, 5.0f);
  EXPECT_EQ(s->maxY, 6.0f);
  shape2dUpdate(s);
  EXPECT_EQ(s->minX, 2.0f);
  EXPECT_EQ(s->minY, 3.0f);
  // a second curve reaching further left and up, not as low nor as far right
  shape2dAdd(s, straightCurve({{-1, 4}, {3, 4}, {3, 9}}, 0));
  shape2dUpdate(s);
  EXPECT_EQ(s->minX, -1.0f);
  EXPECT_EQ(s->minY, 3.0f);
  EXPECT_EQ(s->maxX, 5.0f);
  EXPECT_EQ(s->maxY, 9.0f);
  EXPECT_EQ(shape2dDel(s, 1), 0);

  EXPECT_EQ(shape2dDel(s, -1), 1);
  EXPECT_EQ(shape2dDel(s, 1), 1);
  EXPECT_EQ(s->nbCurves, 1);
  EXPECT_EQ(shape2dDel(s, 0), 0);
  EXPECT_EQ(s->nbCurves, 0);
  EXPECT_EQ(s->curves, nullptr);
  EXPECT_EQ(s->minX + s->minY + s->maxX + s->maxY, 0.0f);
  freeShape2d(s);
}

TEST_F(Shape2d, CopiesAndMergesAreIndependentOfTheirSource) {
  shape2dDef *s = shapeOf({square(0, 0, 10), square(2, 2, 2)});
  shape2dDef *copy = shape2dDup(s), *merged = newShape2d();
  shape2dMerge(merged, s);
  shape2dMove(s, 100, 0);
  EXPECT_EQ(copy->curves[0]->points[0].x, 0.0f);
  EXPECT_EQ(merged->curves[1]->points[0].x, 2.0f);
  EXPECT_EQ(merged->curves[1]->orientation, 1) << "the merged hole is a hole again";
  EXPECT_EQ(shape2dNbPoints(merged), 8);
  shape2dMerge(merged, merged);  // merging a shape into itself doubles it once
  EXPECT_EQ(merged->nbCurves, 4);
  EXPECT_EQ(shape2dDup(nullptr), nullptr);
  freeShape2d(s);
  freeShape2d(copy);
  freeShape2d(merged);
}

TEST_F(Shape2d, TransformsMoveEveryCurveAndKeepTheBoxRule) {
  shape2dDef *s = shapeOf({square(0, 0, 10)});
  shape2dUpdate(s);
  shape2dMove(s, 5, -5);
  EXPECT_EQ(s->minX, 5.0f);
  EXPECT_EQ(s->maxY, 5.0f);
  EXPECT_EQ(s->curves[0]->points[0].x, 5.0f);
  shape2dScale(s, 2, -1);  // the box is multiplied, not recomputed
  EXPECT_EQ(s->minX, 10.0f);
  EXPECT_EQ(s->minY, 5.0f);
  EXPECT_EQ(s->maxY, -5.0f);
  shape2dRotate(s, 90);  // recomputed: x 10..30, y -5..5 turned a quarter
  EXPECT_NEAR(s->minX, -5.0f, 1e-4);
  EXPECT_NEAR(s->maxX, 5.0f, 1e-4);
  EXPECT_NEAR(s->minY, 10.0f, 1e-4);
  EXPECT_NEAR(s->maxY, 30.0f, 1e-4);
  float centre[2] = {-1, -1};
  shape2dBarycenter(s, centre);
  EXPECT_NEAR(centre[0], 0, 1e-4);
  EXPECT_NEAR(centre[1], 20, 1e-4);
  // a shape of one curve is transformed and offset too, its box recomputed
  matrix2dDef right;
  matrix2dSetMove(&right, 1, 0);
  shape2dTransform(s, &right);
  EXPECT_NEAR(s->minX, -4.0f, 1e-4);
  shape2dParallel(s, 1);
  EXPECT_NE(s->maxX, 6.0f);  // the mirrored square runs clockwise: it shrinks
  EXPECT_EQ(s->maxX, s->curves[0]->maxX);
  // every curve weighs the same in the barycentre
  shape2dDef *two = shapeOf({square(0, 0, 10), square(20, 0, 2)});
  shape2dBarycenter(two, centre);
  EXPECT_NEAR(centre[0], (5 + 21) / 2.0f, 1e-4);
  EXPECT_NEAR(centre[1], (5 + 1) / 2.0f, 1e-4);
  freeShape2d(two);
  shape2dDef *empty = newShape2d();
  float untouched[2] = {7, 7};
  shape2dBarycenter(empty, untouched);
  EXPECT_EQ(untouched[0], 7.0f);
  freeShape2d(empty);
  freeShape2d(s);
}

// --- sets ---

TEST_F(Shape2d, SetsOwnTheirShapesAndCopyOnAddSet) {
  shape2dSetDef *src = newShape2dSet(), *dst = newShape2dSet();
  shape2dDef *kept = shapeOf({square(0, 0, 1)});
  shape2dSetAdd(src, kept);
  shape2dSetAdd(src, shapeOf({square(5, 5, 1)}));
  shape2dSetAddSet(dst, src);
  freeShape2dSet(src);
  ASSERT_EQ(dst->nbShapes, 2);
  EXPECT_EQ(dst->shapes[1]->curves[0]->points[0].x, 5.0f);

  shape2dDef *stranger = newShape2d();
  shape2dSetRm(dst, stranger);
  EXPECT_EQ(dst->nbShapes, 2);
  for (int outside : {-1, 2, 5}) {
    shape2dSetDel(dst, outside);
    EXPECT_EQ(dst->nbShapes, 2);
  }
  shape2dSetRm(dst, dst->shapes[0]);
  EXPECT_EQ(dst->nbShapes, 1);
  EXPECT_EQ(dst->shapes[0]->curves[0]->points[0].x, 5.0f);
  shape2dSetDel(dst, 0);
  EXPECT_EQ(dst->nbShapes, 0);
  EXPECT_EQ(dst->shapes, nullptr);
  freeShape2d(stranger);
  freeShape2dSet(dst);
}

// --- chunks and files ---

// A shape with a Bezier outline, a hole and an open curve.
shape2dDef *sampleShape() {
  return shapeOf({circle(0, 0, 10), square(-2, -2, 4), straightCurve({{20, 0}, {25, 5}}, 0)});
}

shape2dSetDef *sampleSet() {
  shape2dSetDef *set = newShape2dSet();
  shape2dSetAdd(set, sampleShape());
  shape2dSetAdd(set, newShape2d());
  shape2dSetAdd(set, shapeOf({square(1, 1, 3)}));
  return set;
}

std::string shapeBytes(const shape2dDef *s) {
  return written([&](FILE *f) { return writeShape2dChunk(f, s); });
}
std::string setBytes(const shape2dSetDef *s) {
  return written([&](FILE *f) { return writeShape2dSetChunk(f, s); });
}

TEST_F(Shape2d, ShapeChunksHoldTheirCurveChunksAndRoundTripByteExact) {
  shape2dDef *empty = newShape2d();
  EXPECT_EQ(shapeBytes(empty), chunk("shape2d ", ""));
  freeShape2d(empty);

  shape2dDef *s = sampleShape();
  std::string bytes = shapeBytes(s);
  std::string curves;
  for (int i = 0; i < s->nbCurves; i++) curves += written([&](FILE *f) { return writeCurve2dChunk(f, s->curves[i]); });
  EXPECT_EQ(bytes, chunk("shape2d ", curves));
  EXPECT_EQ((int)bytes.size(), 12 + shape2dChunkSize(s));

  shape2dDef back;
  memset(&back, 0x5A, sizeof back);  // the reader must not rely on a clear record
  std::string after;
  ASSERT_TRUE(readBack(
      bytes + "tail", [&](FILE *f, chunkDef *h) { return readShape2dChunk(f, h, &back) != nullptr; }, &after));
  EXPECT_EQ(after, "tail");
  EXPECT_EQ(shapeBytes(&back), bytes);
  EXPECT_EQ(back.minX, -10.0f) << "the box is exact after reading";
  for (int i = 0; i < back.nbCurves; i++) freeCurve2d(back.curves[i]);
  gFree(back.curves);
  freeShape2d(s);
}

TEST_F(Shape2d, ChildrenOfOtherTagsAreSkipped) {
  shape2dDef *s = shapeOf({square(0, 0, 10), square(2, 2, 2)});
  std::string c0 = written([&](FILE *f) { return writeCurve2dChunk(f, s->curves[0]); });
  std::string c1 = written([&](FILE *f) { return writeCurve2dChunk(f, s->curves[1]); });
  std::string bytes = chunk("shape2d ", c0 + chunk("note    ", "abc") + c1);
  shape2dDef *back = newShape2d();
  ASSERT_TRUE(readBack(bytes, [&](FILE *f, chunkDef *h) { return readShape2dChunk(f, h, back) != nullptr; }));
  ASSERT_EQ(back->nbCurves, 2);
  EXPECT_EQ(back->curves[1]->orientation, 1);
  freeShape2d(back);
  freeShape2d(s);
}

TEST_F(Shape2d, SetChunksAndFilesRoundTripByteExact) {
  shape2dSetDef *set = sampleSet();
  std::string bytes = setBytes(set);
  EXPECT_EQ(bytes.substr(0, 8), "sha2dset");
  EXPECT_EQ((int)bytes.size(), 12 + shape2dSetChunkSize(set));

  shape2dSetDef *back = newShape2dSet();
  ASSERT_TRUE(readBack(bytes, [&](FILE *f, chunkDef *h) { return readShape2dSetChunk(f, h, back) != nullptr; }));
  ASSERT_EQ(back->nbShapes, 3);
  EXPECT_EQ(back->shapes[1]->nbCurves, 0);
  EXPECT_EQ(setBytes(back), bytes);
  freeShape2dSet(back);

  testsupport::TempDir dir;
  std::string path = dir.file("shapes.s2d");
  ASSERT_EQ(saveShape2dSet(path.c_str(), set), 1);
  EXPECT_EQ(testsupport::readFile(path), bytes);
  shape2dSetDef *loaded = loadShape2dSet(path.c_str());
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(setBytes(loaded), bytes);
  freeShape2dSet(loaded);
  freeShape2dSet(set);
}

TEST_F(Shape2d, TruncatedOverrunningAndDamagedChunksAreRefusedWhole) {
  shape2dSetDef *set = sampleSet();
  std::string bytes = setBytes(set);
  // every cut of the whole chunk, the header's length still claiming it all
  for (size_t cut = 12; cut < bytes.size(); cut++) {
    shape2dSetDef back = {7, nullptr};
    FILE *f = streamOf(bytes.substr(0, cut));
    chunkDef h = {"sha2dset", (int)bytes.size() - 12};
    fseek(f, 12, SEEK_SET);
    EXPECT_EQ(readShape2dSetChunk(f, &h, &back), nullptr) << "cut at " << cut;
    EXPECT_EQ(back.nbShapes, 0);
    EXPECT_EQ(back.shapes, nullptr);
    fclose(f);
  }

  shape2dDef *s = shapeOf({square(0, 0, 10)});
  std::string curve = written([&](FILE *f) { return writeCurve2dChunk(f, s->curves[0]); });
  struct {
    const char *name;
    std::string bytes;
  } bad[] = {
      // a child longer than what its parent has left
      {"overrunning child", chunk("shape2d ", curve.substr(0, 8) + be32(1000) + curve.substr(12))},
      // a parent whose length ends inside a child's header
      {"partial header", chunk("shape2d ", curve + curve.substr(0, 6))},
      // a point count far beyond the payload
      {"huge count", chunk("shape2d ", chunk("curve2d ", std::string(12, '\0') + chunk("curv2dpt", be32(0x10000000)) +
                                                             chunk("matrix23", std::string(24, '\0'))))},
  };
  for (auto &c : bad) {
    shape2dDef back;
    memset(&back, 0x5A, sizeof back);
    EXPECT_FALSE(readBack(c.bytes, [&](FILE *f, chunkDef *h) { return readShape2dChunk(f, h, &back) != nullptr; }))
        << c.name;
    EXPECT_EQ(back.nbCurves, 0) << c.name;
    EXPECT_EQ(back.curves, nullptr) << c.name;
  }
  freeShape2d(s);

  testsupport::TempDir dir;
  std::string path = dir.file("cut.s2d");
  ASSERT_TRUE(testsupport::writeFile(path, bytes.substr(0, bytes.size() / 2)));
  EXPECT_EQ(loadShape2dSet(path.c_str()), nullptr);
  ASSERT_TRUE(testsupport::writeFile(path, chunk("curve2d ", "")));
  EXPECT_EQ(loadShape2dSet(path.c_str()), nullptr) << "a file of another chunk";
  EXPECT_EQ(loadShape2dSet(dir.file("missing.s2d").c_str()), nullptr);
  freeShape2dSet(set);
}

TEST_F(Shape2d, WritersReportFailedWritesAndASaveThatFailsKeepsTheOldFile) {
  shape2dSetDef *set = sampleSet();
  FILE *full = failingStream();
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(writeShape2dChunk(full, set->shapes[0]), 0);
  EXPECT_EQ(writeShape2dSetChunk(full, set), 0);
  fclose(full);

  testsupport::TempDir dir;
  std::string path = dir.file("keep.s2d");
  ASSERT_TRUE(testsupport::writeFile(path, "old"));
  {
    WriteLimit limit(64);  // the disk fills up during the save
    EXPECT_EQ(saveShape2dSet(path.c_str(), set), 0);
  }
  EXPECT_EQ(testsupport::readFile(path), "old");
  EXPECT_EQ(saveShape2dSet(dir.file("no/such/folder.s2d").c_str(), set), 0);
  freeShape2dSet(set);
}

}  // namespace
