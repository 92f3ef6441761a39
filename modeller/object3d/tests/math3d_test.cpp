// Vector and matrix arithmetic, the rotation builders and the chunks of a
// vector, a point and a matrix.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "3dmath.h"
#include "fixed.h"

namespace {

class Math3d : public ::testing::Test {
 protected:
  void SetUp() override { initFixed(); }
};

void expectVec(const vector3d &v, float x, float y, float z, float eps = 1e-5f) {
  EXPECT_NEAR(v.x, x, eps);
  EXPECT_NEAR(v.y, y, eps);
  EXPECT_NEAR(v.z, z, eps);
}

TEST_F(Math3d, ComponentAccessAndZeroLength) {
  vector3d v = {1, 2, 3};
  EXPECT_EQ(vectorVal(&v, 0), 1);
  EXPECT_EQ(vectorVal(&v, 2), 3);
  EXPECT_EQ(vectorVal(&v, 3), 0);
  EXPECT_EQ(vectorVal(&v, -1), 0);
  EXPECT_EQ(vectorPtr(&v, 1), &v.y);
  EXPECT_EQ(vectorPtr(&v, 7), &v.x);

  vector3d zero = {0, 0, 0}, out;
  vectorNorm(&zero);
  expectVec(zero, 0, 0, 0, 0);
  vectorOrtho(&zero, &out);
  expectVec(out, 0, 0, 0, 0);
  vector3d ones = {1, 1, 1};
  vectorOrtho(&ones, &out);  // x wins the tie
  expectVec(out, 0, -1, 1, 0);
}

TEST_F(Math3d, OrthoIsPerpendicularForEachBranch) {
  // The component of least magnitude is zeroed (x on a tie, then z over y)
  // and the other two swapped, one negated.
  const struct {
    vector3d v, ortho;
  } cases[] = {
      {{0.1f, 2, 3}, {0, -3, 2}},    {{3, 0.5f, 2}, {-2, 0, 3}},
      {{3, 2, 0.5f}, {-2, 3, 0}},    {{-4, 4, 0}, {-4, -4, 0}},
      {{1, 3, 1}, {0, -1, 3}},       {{1, 1, 3}, {0, -3, 1}},
      {{3, 1, 1}, {-1, 3, 0}},       {{3, 1, 1.5f}, {-1.5f, 0, 3}},
      {{3, 1.5f, 1}, {-1.5f, 3, 0}}, {{-1, 1.5f, -1.5f}, {0, 1.5f, 1.5f}},
      {{1, 0.5f, 2}, {-2, 0, 1}},
  };
  for (const auto &c : cases) {
    vector3d o = {9, 9, 9};
    vectorOrtho(&c.v, &o);
    expectVec(o, c.ortho.x, c.ortho.y, c.ortho.z, 0);
    EXPECT_FLOAT_EQ(vectorDot(&c.v, &o), 0) << c.v.x << " " << c.v.y << " " << c.v.z;
  }
}

TEST_F(Math3d, CrossDotAndInPlaceOps) {
  vector3d x = {1, 0, 0}, y = {0, 1, 0}, z;
  vectorCross(&z, &x, &y);
  expectVec(z, 0, 0, 1, 0);
  vector3d a = {1, 2, 3}, b = {4, -5, 6};
  EXPECT_FLOAT_EQ(vectorDot(&a, &b), 4 - 10 + 18);
  vectorSub(&a, &a, &b);  // out may be an input
  expectVec(a, -3, 7, -3, 0);
  vectorMin(&a, &b, &z);
  expectVec(a, 0, -5, 1, 0);
  vectorIntScale(&b, 2);
  vectorIntDiv(&b, 4);
  expectVec(b, 2, -2.5f, 3, 0);
}

TEST_F(Math3d, TranslationThenRotationMapsOriginToY) {
  matrix3d t = matrixUnit, r, out;
  t.m[0][3] = 1;
  vector3d zAxis = {0, 0, 1};
  axeRotate(&zAxis, 90, &r);
  matrix4x4Mul(&out, &t, &r);
  point3d origin = {0, 0, 0}, p;
  pointTransform(&p, &origin, &out);
  expectVec(p, 0, 1, 0);
  // the 3x3 product ignores translations and writes zeros there
  matrix3x3Mul(&out, &t, &r);
  EXPECT_EQ(out.m[0][3], 0);
  EXPECT_EQ(out.m[1][3], 0);
}

TEST_F(Math3d, AnglesOutsideOneTurnAreReduced) {
  vector3d axis = {0, 0, 1};
  matrix3d a, b;
  axeRotate(&axis, 30, &a);
  const int same[] = {390, -330, 720 + 30};
  for (int angle : same) {
    axeRotate(&axis, angle, &b);
    EXPECT_EQ(memcmp(&a, &b, sizeof a), 0) << angle;
  }
  matrix3d e1 = matrixUnit, e2 = matrixUnit;
  makeRotateMatrix(&e1, 10, 20, 30);
  makeRotateMatrix(&e2, 370, -340, 390);
  EXPECT_EQ(memcmp(&e1, &e2, sizeof e1), 0);
}

TEST_F(Math3d, EulerBetaNinetySwapsYAndZ) {
  matrix3d m = matrixUnit;
  m.m[0][3] = 7;  // the translation is left as it was
  makeRotateMatrix(&m, 0, 90, 0);
  vector3d v = {1, 2, 3}, out;
  vectorTransform(&out, &v, &m);
  expectVec(out, 1, -3, 2);
  EXPECT_EQ(m.m[0][3], 7);
}

TEST_F(Math3d, ScaleChangesOnlyRowsNotOne) {
  matrix3d m;
  vector3d axis = {0.6f, 0, 0.8f};
  axeRotate(&axis, 40, &m);
  matrix3d before = m;
  addScaleMatrix(&m, 1, 2, 1);
  EXPECT_EQ(memcmp(m.m[0], before.m[0], sizeof m.m[0]), 0);
  EXPECT_EQ(memcmp(m.m[2], before.m[2], sizeof m.m[2]), 0);
  for (int j = 0; j < 3; j++) EXPECT_FLOAT_EQ(m.m[1][j], 2 * before.m[1][j]);
  EXPECT_EQ(m.m[1][3], before.m[1][3]);
  // the first and the last row scaled too, by 0 as by any other factor
  m = before;
  addScaleMatrix(&m, 3, 1, 0);
  for (int j = 0; j < 3; j++) {
    EXPECT_FLOAT_EQ(m.m[0][j], 3 * before.m[0][j]);
    EXPECT_EQ(m.m[1][j], before.m[1][j]);
    EXPECT_EQ(m.m[2][j], 0);
  }
}

TEST_F(Math3d, InvertRigidTransformUndoesIt) {
  matrix3d m;
  vector3d axis = {0, 0.6f, 0.8f};
  axeRotate(&axis, 75, &m);
  m.m[0][3] = 3;
  m.m[1][3] = -2;
  m.m[2][3] = 5;
  matrix3d inv = m, both;
  invertTransform(&inv);
  matrix4x4Mul(&both, &m, &inv);
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 4; j++) EXPECT_NEAR(both.m[i][j], matrixUnit.m[i][j], 1e-5f);
}

TEST_F(Math3d, MoveToCarriesFrameOntoFrame) {
  point3d org = {1, 2, 3}, end = {-4, 0, 2};
  vector3d dir = {0, 0, 1}, up = {0, 1, 0};
  matrix3d m;
  // same direction: a pure translation
  matrixMoveTo(&org, &dir, &end, &dir, &m);
  point3d p;
  pointTransform(&p, &org, &m);
  expectVec(p, -4, 0, 2);
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) EXPECT_NEAR(m.m[i][j], matrixUnit.m[i][j], 1e-6f);
  // a quarter turn: org lands on end and dir on up
  matrixMoveTo(&org, &dir, &end, &up, &m);
  pointTransform(&p, &org, &m);
  expectVec(p, -4, 0, 2);
  vector3d turned;
  vectorTransform(&turned, &dir, &m);
  expectVec(turned, 0, 1, 0);
  // opposite directions: a half turn about some perpendicular axis
  vector3d back = {0, 0, -1};
  matrixMoveTo(&org, &dir, &end, &back, &m);
  vectorTransform(&turned, &dir, &m);
  expectVec(turned, 0, 0, -1);
  // two zero directions: out untouched
  vector3d zero = {0, 0, 0};
  matrix3d untouched;
  memset(&untouched, 0x5A, sizeof untouched);
  matrix3d copy = untouched;
  matrixMoveTo(&org, &zero, &end, &zero, &untouched);
  EXPECT_EQ(memcmp(&untouched, &copy, sizeof copy), 0);
}

TEST_F(Math3d, MoveToTurnsAboutTheCrossProductOrAPerpendicular) {
  // Each row: the two directions, a direction and where the move turns it.
  // A cross product shorter than 0.001 gives way to a perpendicular of the
  // first direction, and that, when as short, to one of the second.
  const float s = 0.70710678f;
  const struct {
    const char *name;
    vector3d from, to, probe, turned;
  } cases[] = {
      {"45 degrees", {0, 0, 1}, {0, s, s}, {0, 0, 1}, {0, s, s}},
      {"135 degrees", {0, 0, 1}, {0, s, -s}, {0, 0, 1}, {0, s, -s}},
      // nearly opposite: a half turn about nearly y, not nearly z
      {"about the first's perpendicular", {1, 0.0003f, 0.0002f}, {-1, 0.0002f, 0.0003f}, {0, 0, 1}, {0, 0, -1}},
      // a cross product 0.001 long is used: a half turn about z
      {"cross of 0.001", {1, 0, 0}, {-0.9999995f, 0.001f, 0}, {0, 1, 0}, {0, -1, 0}},
      // a perpendicular of the first 0.001 long is used, -y, against the
      // cross product: 270 degrees about it
      {"perpendicular of 0.001", {0, 0, 0.001f}, {0.6f, 0, 0.8f}, {1, 0, 0}, {0, 0, -1}},
      // no first direction: a perpendicular of the second, 0.001 long, -y;
      // no cross product to turn against: 90 degrees
      {"only a second direction", {0, 0, 0}, {0, 0, 0.001f}, {1, 0, 0}, {0, 0, 1}},
  };
  point3d org = {1, 2, 3}, end = {-4, 5, 2};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    matrix3d m;
    memset(&m, 0x5A, sizeof m);
    matrixMoveTo(&org, &c.from, &end, &c.to, &m);
    point3d p;
    pointTransform(&p, &org, &m);
    expectVec(p, end.x, end.y, end.z, 1e-4f);
    vector3d turned;
    vectorTransform(&turned, &c.probe, &m);
    expectVec(turned, c.turned.x, c.turned.y, c.turned.z, 2e-3f);
  }
}

TEST_F(Math3d, MoveToWithDotJustAboveOneStaysFinite) {
  // a unit vector whose float dot product with itself rounds above 1
  vector3d a = {0.379635662f, 0.870010614f, 0.314576477f}, b = a;
  ASSERT_GT(vectorDot(&a, &b), 1.0f);
  point3d o = {0, 0, 0};
  matrix3d m;
  memset(&m, 0, sizeof m);
  matrixMoveTo(&o, &a, &o, &b, &m);
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 4; j++) EXPECT_TRUE(std::isfinite(m.m[i][j]));
  EXPECT_NEAR(m.m[0][0], 1, 1e-5f);
  // and with the opposite direction, whose dot product rounds below -1: a
  // half turn
  vector3d back = a, turned;
  vectorNeg(&back);
  ASSERT_LT(vectorDot(&a, &back), -1.0f);
  matrixMoveTo(&o, &a, &o, &back, &m);
  vectorTransform(&turned, &a, &m);
  expectVec(turned, back.x, back.y, back.z, 1e-4f);
}

TEST_F(Math3d, NormReorthonormalises) {
  matrix3d m = {{{2, 0.1f, 0, 9}, {0.3f, 1, 0, 8}, {5, 5, 5, 7}}};
  matrixNorm(&m);
  vector3d r[3];
  for (int i = 0; i < 3; i++) r[i] = {m.m[i][0], m.m[i][1], m.m[i][2]};
  for (int i = 0; i < 3; i++) EXPECT_NEAR(vectorLen(&r[i]), 1, 1e-6f);
  EXPECT_NEAR(vectorDot(&r[0], &r[1]), 0, 1e-6f);
  EXPECT_NEAR(vectorDot(&r[0], &r[2]), 0, 1e-6f);
  EXPECT_EQ(m.m[0][3], 9);
  EXPECT_EQ(m.m[2][3], 7);
  vector3d firstRow = {1, 0.05f, 0};
  vectorNorm(&firstRow);
  expectVec(r[0], firstRow.x, firstRow.y, firstRow.z);
}

TEST_F(Math3d, VertexRecordTransformsPickTheirSpaces) {
  matrix3d m = matrixUnit;
  m.m[0][3] = 10;
  point3dDef p;
  memset(&p, 0, sizeof p);
  p.local = {1, 2, 3};
  pointLWTransform(&p, &m);
  expectVec(p.world, 11, 2, 3, 0);
  vectorLVTransform(&p, &m);
  expectVec(p.view, 1, 2, 3, 0);
  pointWVTransform(&p, &m);
  expectVec(p.view, 21, 2, 3, 0);
  EXPECT_FLOAT_EQ(vectorVDot(&p, &p), 21 * 21 + 4 + 9);
  EXPECT_FLOAT_EQ(vectorWDot(&p, &p), 11 * 11 + 4 + 9);
  vector3d copy;
  EXPECT_EQ(vectorCpy(&copy, &p.world), &copy);
  expectVec(copy, 11, 2, 3, 0);
}

std::string fileBytes(FILE *f) {
  fflush(f);
  std::string out((size_t)ftell(f), '\0');
  rewind(f);
  EXPECT_EQ(fread(&out[0], 1, out.size(), f), out.size());
  return out;
}

TEST_F(Math3d, IdentityMatrixChunkGoldenBytes) {
  FILE *f = tmpfile();
  EXPECT_EQ(write3dMatrixChunk(f, &matrixUnit), 1);
  std::string golden = std::string("matrix43") + std::string("\0\0\0\x30", 4);
  const char one[4] = {0x3F, (char)0x80, 0, 0}, zero[4] = {0, 0, 0, 0};
  for (int i = 0; i < 12; i++) golden += std::string(i % 5 == 0 ? one : zero, 4);
  EXPECT_EQ(fileBytes(f), golden);
  EXPECT_EQ(matrix3dChunkSize(), 48);

  rewind(f);
  chunkDef header;
  ASSERT_TRUE(readChunkHeader(f, &header));
  matrix3d back;
  EXPECT_EQ(read3dMatrixChunk(f, &header, &back), &back);
  EXPECT_EQ(memcmp(&back, &matrixUnit, sizeof back), 0);
  fclose(f);
}

TEST_F(Math3d, VectorAndPointChunksRoundTripAndRefuseShortPayloads) {
  FILE *f = tmpfile();
  vector3d v = {1.5f, -2, 1e-3f};
  ASSERT_EQ(write3dVectorChunk(f, &v), 1);
  ASSERT_EQ(write3dPointChunk(f, &v), 1);
  std::string bytes = fileBytes(f);
  EXPECT_EQ(bytes.substr(0, 12), std::string("vector3d\0\0\0\x0c", 12));
  EXPECT_EQ(bytes.substr(24, 8), "point3d ");
  EXPECT_EQ(bytes.substr(12, 4), std::string("\x3f\xc0\0\0", 4));

  rewind(f);
  chunkDef h;
  vector3d a, b;
  ASSERT_TRUE(readChunkHeader(f, &h));
  ASSERT_EQ(read3dVectorChunk(f, &h, &a), &a);
  ASSERT_TRUE(readChunkHeader(f, &h));
  ASSERT_EQ(read3dPointChunk(f, &h, &b), &b);
  expectVec(a, v.x, v.y, v.z, 0);
  expectVec(b, v.x, v.y, v.z, 0);
  fclose(f);

  // a payload shorter than three floats, or a file that ends early
  chunkDef shortHeader = {"vector3d", 8};
  f = tmpfile();
  fwrite(bytes.data() + 12, 1, 12, f);
  rewind(f);
  vector3d keep = {7, 7, 7};
  EXPECT_EQ(read3dVectorChunk(f, &shortHeader, &keep), nullptr);
  fclose(f);
  chunkDef h12 = {"vector3d", 12};
  f = tmpfile();
  fwrite(bytes.data() + 12, 1, 8, f);
  rewind(f);
  EXPECT_EQ(read3dVectorChunk(f, &h12, &keep), nullptr);
  expectVec(keep, 7, 7, 7, 0);
  fclose(f);
  // three floats there, but the file ends before the rest of the payload
  chunkDef h16 = {"vector3d", 16};
  f = tmpfile();
  fwrite(bytes.data() + 12, 1, 12, f);
  rewind(f);
  EXPECT_EQ(read3dVectorChunk(f, &h16, &keep), nullptr);
  expectVec(keep, 7, 7, 7, 0);
  fclose(f);
}

}  // namespace
