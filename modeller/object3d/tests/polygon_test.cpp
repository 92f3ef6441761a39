// 2D and 3D polygons and polygon arrays: copies that stay independent, the
// bulk edits, and the "poly2d  " / "poly3d  " chunks byte by byte, with
// damaged payloads refused whole.
#include <gtest/gtest.h>

#include "2dpoly.h"
#include "3dpoly.h"
#include "curve_fixture.h"

namespace {

using namespace curvetest;
using Polygon = CurveTest;

// Builds a polygon on the heap that the caller frees with freePolygon2d. An empty list gives one
// without a point array, and the loop then touches nothing.
polygon2dDef *polygon2dOf(const std::vector<point2dDef> &points) {
  polygon2dDef *p = newPolygon2d((int)points.size());
  for (size_t i = 0; i < points.size(); i++) p->points[i] = points[i];
  return p;
}

// Only the local positions come from the list, so the records are zeroed first to give weight,
// attribute and world known values. With no points there is no array, and memset must not be
// handed null.
polygon3dDef *polygon3dOf(const std::vector<vector3d> &points) {
  polygon3dDef *p = newPolygon3d((int)points.size());
  if (p->points) memset(p->points, 0, sizeof(point3dDef) * points.size());
  for (size_t i = 0; i < points.size(); i++) p->points[i].local = points[i];
  return p;
}

TEST_F(Polygon, EmptyPolygonsHaveNoPointArray) {
  polygon2dDef *p = newPolygon2d(0);
  EXPECT_EQ(p->nbPoints, 0);
  EXPECT_EQ(p->points, nullptr);
  polygon2dDef *copy = polygon2dDup(p);
  EXPECT_EQ(copy->nbPoints, 0);
  EXPECT_EQ(copy->points, nullptr);
  // An empty polygon still takes the 4 bytes of its count.
  EXPECT_EQ(polygon2dChunkSize(p), 4);
  freePolygon2d(copy);
  freePolygon2d(p);

  polygon3dDef *q = newPolygon3d(0);
  EXPECT_EQ(q->points, nullptr);
  polygon3dDef *copy3 = polygon3dDup(q);
  EXPECT_EQ(copy3->points, nullptr);
  freePolygon3d(copy3);
  freePolygon3d(q);

  // null is accepted wherever the interface says so
  EXPECT_EQ(polygon2dDup(nullptr), nullptr);
  EXPECT_EQ(polygon3dDup(nullptr), nullptr);
  freePolygon2d(nullptr);
  freePolygon3d(nullptr);
  freePolygon2dArray(nullptr);
  polygon2dArrayMove(nullptr, nullptr);
  polygon2dArrayAdd(nullptr, nullptr);
  polygon2dArrayInsert(nullptr, nullptr);
}

TEST_F(Polygon, CopiesAreIndependentOfTheirSource) {
  polygon2dDef *p = polygon2dOf({{1, 2}, {3, 4}});
  polygon2dDef *c = polygon2dDup(p);
  p->points[0].x = 99;
  EXPECT_EQ(c->points[0].x, 1);
  EXPECT_EQ(c->points[1].y, 4);
  freePolygon2d(c);
  freePolygon2d(p);

  polygon3dDef *q = polygon3dOf({{1, 2, 3}});
  // Set before the copy is made, whereas local.z changes after it: the copy must hold the 7 and
  // the old 3.
  q->points[0].weight = 7;
  polygon3dDef *d = polygon3dDup(q);
  q->points[0].local.z = 99;
  EXPECT_EQ(d->points[0].local.z, 3);
  EXPECT_EQ(d->points[0].weight, 7);  // the whole record is copied
  freePolygon3d(d);
  freePolygon3d(q);
}

TEST_F(Polygon, ArrayAddKeepsDestinationRecordsAndCopiesTheSource) {
  polygon2dArrayDef *a = newPolygon2dArray();
  polygon2dArrayDef *b = newPolygon2dArray();
  polygon2dDef *square = polygon2dOf({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  polygon2dDef *line = polygon2dOf({{5, 5}, {6, 6}});

  // an empty source leaves the destination exactly as it was
  polygon2dArrayInsert(a, square);
  // The address of the record array is kept to show that adding nothing does not even reallocate
  // it.
  polygon2dDef *before = a->polygons;
  polygon2dArrayAdd(a, b);
  EXPECT_EQ(a->polygons, before);
  EXPECT_EQ(a->nbPolygons, 1);

  // the destination's point arrays move into the new array, not copied
  point2dDef *squarePoints = a->polygons[0].points;
  // b becomes line, square, so a ends as square, line, square with 4, 2 and 4 points. Inserting
  // copies the points: square goes into both arrays and is still freed separately at the end.
  polygon2dArrayInsert(b, line);
  polygon2dArrayInsert(b, square);
  polygon2dArrayAdd(a, b);
  ASSERT_EQ(a->nbPolygons, 3);
  EXPECT_EQ(a->polygons[0].points, squarePoints);
  EXPECT_EQ(a->polygons[1].nbPoints, 2);
  EXPECT_EQ(a->polygons[2].nbPoints, 4);

  // editing the source afterwards does not reach the destination
  b->polygons[0].points[0].x = 42;
  // The inserted polygon is changed here, not the array, so b must still read 6 for this
  // coordinate.
  line->points[1].y = 42;
  EXPECT_EQ(a->polygons[1].points[0].x, 5);
  EXPECT_EQ(b->polygons[0].points[1].y, 6);

  // an empty destination gets copies of every source polygon; adding an
  // array to itself doubles it
  polygon2dArrayDef *c = newPolygon2dArray();
  // b is line, square, with the first x of its line now 42. After c is added to itself it holds
  // line, square, line, square, so index 2 is the second line, with the 42 but with points of its
  // own.
  polygon2dArrayAdd(c, b);
  polygon2dArrayAdd(c, c);
  ASSERT_EQ(c->nbPolygons, 4);
  EXPECT_EQ(c->polygons[2].points[0].x, 42);
  EXPECT_NE(c->polygons[2].points, c->polygons[0].points);

  // The last polygon of c is a square whose third corner (1, 1) moves to (11, 0). The same corner
  // in b stays at 1, since c owns its points.
  point2dDef offset = {10, -1};
  polygon2dArrayMove(c, &offset);
  EXPECT_EQ(c->polygons[3].points[2].x, 11);
  EXPECT_EQ(c->polygons[3].points[2].y, 0);
  EXPECT_EQ(b->polygons[1].points[2].x, 1);

  freePolygon2dArray(a);
  freePolygon2dArray(b);
  freePolygon2dArray(c);
  freePolygon2d(square);
  freePolygon2d(line);
}

TEST_F(Polygon, TransformMovesOnlyTheLocalPositions) {
  polygon3dDef *p = polygon3dOf({{1, 2, 3}, {-1, 0, 5}});
  // World position and attribute get values that the transform must leave alone.
  p->points[1].world = {7, 8, 9};
  p->points[1].attribute = 3;
  matrix3d m;
  matrixSetUnit(&m);
  // The translation sits in the fourth column, so x goes from 1 to 11 and the second point's z
  // from 5 to 35.
  m.m[0][3] = 10;
  m.m[1][3] = 20;
  m.m[2][3] = 30;
  transformPolygon3d(p, &m);
  EXPECT_EQ(p->points[0].local.x, 11);
  EXPECT_EQ(p->points[1].local.z, 35);
  EXPECT_EQ(p->points[1].world.y, 8);
  EXPECT_EQ(p->points[1].attribute, 3);
  freePolygon3d(p);
}

TEST_F(Polygon, ChunksHoldBigEndianFloatsAfterTheCount) {
  polygon2dDef *p = polygon2dOf({{1, 0}, {-2, 0.5f}});
  std::string bytes = written([&](FILE *f) { return writePolygon2dChunk(f, p); });
  // The payload is the count 2, then x and y of each point as IEEE single floats: 1, 0, -2 and
  // 0.5.
  EXPECT_EQ(bytes, chunk("poly2d  ", be32(2) + be32(0x3F800000) + be32(0) + be32(0xC0000000) + be32(0x3F000000)));
  freePolygon2d(p);

  polygon2dDef *five = newPolygon2d(5);
  memset(five->points, 0, 5 * sizeof(point2dDef));
  // 4 bytes of count and 5 points of 8 bytes make 44. The file adds 12 for the chunk's name and
  // size, which the size itself leaves out, hence 56.
  EXPECT_EQ(polygon2dChunkSize(five), 44);
  EXPECT_EQ(written([&](FILE *f) { return writePolygon2dChunk(f, five); }).size(), 56u);
  freePolygon2d(five);

  polygon3dDef *q = polygon3dOf({{1, 2, 3}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {4, 5, 6}});
  // 4 + 5 * 12 = 64, as only the local position of a point is stored. The 28 bytes compared below
  // are name, size, count and the first point.
  EXPECT_EQ(polygon3dChunkSize(q), 64);
  bytes = written([&](FILE *f) { return writePolygon3dChunk(f, q); });
  EXPECT_EQ(bytes.substr(0, 28), "poly3d  " + be32(64) + be32(5) + f32(1) + f32(2) + f32(3));
  freePolygon3d(q);
}

TEST_F(Polygon, ChunksReadBackWhatWasWritten) {
  // No points, one, and several: the empty polygon must come back with a null array instead of an
  // empty block.
  for (int n : {0, 1, 7}) {
    polygon2dDef *p = newPolygon2d(n);
    polygon3dDef *q = newPolygon3d(n);
    if (n) memset(q->points, 0, sizeof(point3dDef) * n);
    for (int i = 0; i < n; i++) {
      p->points[i] = {i * 1.5f, -i * 0.25f};
      q->points[i].local = {float(i), 1e-3f * i, -1e6f * i};
    }
    std::string b2 = written([&](FILE *f) { return writePolygon2dChunk(f, p); });
    std::string b3 = written([&](FILE *f) { return writePolygon3dChunk(f, q); });

    // Left uninitialised on purpose of the check: the reader has to set both fields itself and
    // return the record it was given.
    polygon2dDef r2;
    polygon3dDef r3;
    // the reader's array takes the place of a block left dirty
    if (n) gFree(memset(gMalloc((int)sizeof(point3dDef) * n), 0xA5, sizeof(point3dDef) * n));
    ASSERT_TRUE(readBack(b2, [&](FILE *f, chunkDef *h) { return readPolygon2dChunk(f, h, &r2) == &r2; }));
    ASSERT_TRUE(readBack(b3, [&](FILE *f, chunkDef *h) { return readPolygon3dChunk(f, h, &r3) == &r3; }));
    EXPECT_EQ(r2.nbPoints, n);
    EXPECT_EQ(r3.nbPoints, n);
    if (n == 0) {
      EXPECT_EQ(r2.points, nullptr);
      EXPECT_EQ(r3.points, nullptr);
    }
    // Writing the records again compares every stored float bit for bit, without a tolerance.
    EXPECT_EQ(written([&](FILE *f) { return writePolygon2dChunk(f, &r2); }), b2);
    EXPECT_EQ(written([&](FILE *f) { return writePolygon3dChunk(f, &r3); }), b3);
    if (n) {
      EXPECT_EQ(r3.points[n - 1].weight, 0);  // the other fields are cleared
    }
    // The records are on the stack, so only their point arrays are freed.
    if (r2.points) gFree(r2.points);
    if (r3.points) gFree(r3.points);
    freePolygon2d(p);
    freePolygon3d(q);
  }
}

TEST_F(Polygon, DamagedChunksAreRefusedWithTheRecordEmpty) {
  // In the case with too large a count, 3 points of 8 bytes or 2 of 12 need 24 bytes, but only 8
  // or 12 follow. The huge count overflows 32 bits: 0x7FFFFFFF * 8 wraps to -8 and * 12 to -12,
  // which would pass a plain test against the payload size.
  struct Case {
    const char *what;
    std::string payload2d, payload3d;
    size_t cut;        // bytes missing from the end of the file
    std::string next;  // a chunk after it, as in a document
  } cases[] = {
      {"negative count", be32(0xFFFFFFFF), be32(0xFFFFFFFF), 0, ""},
      {"negative count before a chunk", be32(0xFFFFFFFF), be32(0xFFFFFFFF), 0, chunk("poly3d  ", be32(0))},
      {"count beyond the payload", be32(3) + f32(1) + f32(2), be32(2) + f32(1) + f32(2) + f32(3), 0, ""},
      {"huge count", be32(0x7FFFFFFF) + f32(1) + f32(2), be32(0x7FFFFFFF) + f32(1), 0, ""},
      {"no count", "", "", 0, ""},
      {"file ends inside the points", be32(1) + f32(1) + f32(2), be32(1) + f32(1) + f32(2) + f32(3), 3, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::string b2 = chunk("poly2d  ", c.payload2d), b3 = chunk("poly3d  ", c.payload3d);
    // The cut comes after the chunk is built, so its header still promises the full size. Cutting
    // 3 bytes leaves one byte of the last float. The following chunk is appended only afterwards,
    // so it stays whole.
    b2.resize(b2.size() - c.cut);
    b3.resize(b3.size() - c.cut);
    b2 += c.next;
    b3 += c.next;
    // The records start with a false count and a pointer to themselves, so the empty state checked
    // below can only come from the reader. It must not free the old pointer, which is a stack
    // address.
    polygon2dDef r2 = {5, (point2dDef *)&r2};
    polygon3dDef r3 = {5, (point3dDef *)&r3};
    EXPECT_FALSE(readBack(b2, [&](FILE *f, chunkDef *h) { return readPolygon2dChunk(f, h, &r2) != nullptr; }));
    EXPECT_FALSE(readBack(b3, [&](FILE *f, chunkDef *h) { return readPolygon3dChunk(f, h, &r3) != nullptr; }));
    EXPECT_EQ(r2.nbPoints, 0);
    EXPECT_EQ(r2.points, nullptr);
    EXPECT_EQ(r3.nbPoints, 0);
    EXPECT_EQ(r3.points, nullptr);
  }
}

TEST_F(Polygon, ReadersConsumeTheWholePayload) {
  // bytes beyond the points belong to the chunk: the next chunk follows them
  std::string next = chunk("poly2d  ", be32(0));
  // Receives what is left in the file after the read, which must be exactly the following chunk.
  std::string rest;
  polygon2dDef r2;
  ASSERT_TRUE(readBack(
      chunk("poly2d  ", be32(1) + f32(1) + f32(2) + "spare") + next,
      [&](FILE *f, chunkDef *h) { return readPolygon2dChunk(f, h, &r2) != nullptr; }, &rest));
  EXPECT_EQ(rest, next);
  gFree(r2.points);
  // With a count of 0 the two spare bytes must still be skipped. There is no array to free
  // afterwards.
  polygon3dDef r3;
  ASSERT_TRUE(readBack(
      chunk("poly3d  ", be32(0) + "xy") + next,
      [&](FILE *f, chunkDef *h) { return readPolygon3dChunk(f, h, &r3) != nullptr; }, &rest));
  EXPECT_EQ(rest, next);
}

TEST_F(Polygon, WritersReportFailedWrites) {
  // Both writers get the same stream, so the 3D one starts after a write has already failed. Each
  // must return 0.
  FILE *full = failingStream();
  ASSERT_NE(full, nullptr);
  polygon2dDef *p = polygon2dOf({{1, 2}});
  polygon3dDef *q = polygon3dOf({{1, 2, 3}});
  EXPECT_EQ(writePolygon2dChunk(full, p), 0);
  EXPECT_EQ(writePolygon3dChunk(full, q), 0);
  fclose(full);
  freePolygon2d(p);
  freePolygon3d(q);
}

}  // namespace
