// Vectors, points and matrices as scripts reach them: the arithmetic and
// rotations with their worked values, results that are also operands, null
// and foreign handles, and which records a script may free.
#include "zksvec3d.h"

#include <gtest/gtest.h>
#include <math.h>

#include <string>
#include <vector>

#include "fixed.h"
#include "zkmbind.h"
#include "zksrst.h"

namespace {

// Exercises the script-facing vector and matrix calls on a machine that SetUp creates and TearDown
// frees, so no handle outlives its test. Operands are 32-bit handles, with 0 as null, and
// operations write into a destination handle or change their argument in place. The usual path is
// to build operands with vec, run an operation, then read the result back through xyz inside
// expectNear. Several tests feed one step's result into the next, so the order of their statements
// matters.
class ScriptVectors : public ::testing::Test {
 protected:
  scriptMachineDef *m = nullptr;
  void SetUp() override {
    initFixed();
    m = zkScriptNewMachine(0);
  }
  void TearDown() override { zkScriptFreeMachine(m); }

  uint32_t vec(float x, float y, float z) {
    uint32_t v = zksVector3dNew(m);
    zksVector3dSetX(m, v, x);
    zksVector3dSetY(m, v, y);
    zksVector3dSetZ(m, v, z);
    return v;
  }
  std::vector<float> xyz(uint32_t v) { return {zksVector3dGetX(m, v), zksVector3dGetY(m, v), zksVector3dGetZ(m, v)}; }
  // The tolerance is absolute, so the tiny residue a quarter turn leaves where 0 is wanted still
  // passes, while a NaN component fails. want needs three entries.
  void expectNear(uint32_t v, std::vector<float> want, const char *what) {
    std::vector<float> got = xyz(v);
    for (int i = 0; i < 3; i++) EXPECT_NEAR(got[i], want[i], 1e-5) << what << " component " << i;
  }
};

TEST_F(ScriptVectors, ArithmeticGivesTheWorkedValues) {
  uint32_t r = zksVector3dNew(m);
  expectNear(r, {0, 0, 0}, "a new vector is zero");

  uint32_t zero = vec(0, 0, 0);
  // A zero vector has no length to divide by; it must stay zero and not become NaN.
  zksVector3dNormalise(m, zero);
  expectNear(zero, {0, 0, 0}, "normalising zero");
  uint32_t v = vec(3, 0, 4);
  // sqrt(9 + 0 + 16) = 5, so normalising gives 3/5 and 4/5.
  EXPECT_FLOAT_EQ(zksVector3dLen(m, v), 5);
  zksVector3dNormalise(m, v);
  expectNear(v, {0.6f, 0, 0.8f}, "normalise (3, 0, 4)");

  // Chosen component by component: y comes from the second operand and z from the first, so
  // returning either operand whole would fail.
  zksVector3dMin(m, r, vec(1, 5, 2), vec(1, 3, 4));
  expectNear(r, {1, 3, 2}, "min");
  zksVector3dMax(m, r, vec(1, 5, 2), vec(1, 3, 4));
  expectNear(r, {1, 5, 4}, "max");
  zksVector3dSub(m, r, vec(1, 2, 3), vec(0, 0, 1));
  expectNear(r, {1, 2, 2}, "displacement of (1, 2, 3) from (0, 0, 1)");
  zksVector3dCross(m, r, vec(1, 0, 0), vec(0, 1, 0));
  expectNear(r, {0, 0, 1}, "x cross y");
  EXPECT_FLOAT_EQ(zksVector3dDot(m, vec(1, 2, 3), vec(4, 5, 6)), 32);
  uint32_t s = vec(1, -2, 3);
  zksVector3dScale(m, s, 2);
  zksVector3dNeg(m, s);
  expectNear(s, {-2, 4, -6}, "scale then negate");
}

TEST_F(ScriptVectors, ResultsMayBeOperands) {
  uint32_t a = vec(1, 0, 0), b = vec(0, 1, 0);
  // z is a.x * b.y = 1. Storing the new x, 0, into a before z is worked out would lose that 1.
  zksVector3dCross(m, a, a, b);
  expectNear(a, {0, 0, 1}, "a = a x b");

  uint32_t c = vec(1, 2, 3);
  zksVector3dAdd(m, c, c, c);
  expectNear(c, {2, 4, 6}, "c = c + c");

  uint32_t rot = zksMatrix3dNewRotate(m, 90, 0, 0);
  uint32_t p = vec(1, 0, 0);
  zksVector3dTransform(m, p, p, rot);
  expectNear(p, {0, -1, 0}, "p = R p");

  uint32_t move = zksMatrix3dNew(m);
  zksMatrix3dSetElem(m, move, 3, 1);
  // The product moves the origin to (1, 0, 0), then rot takes that to (0, -1, 0).
  zksMatrix3d4x4Mul(m, move, move, rot);
  uint32_t origin = vec(0, 0, 0);
  zksPoint3dTransform(m, origin, origin, move);
  expectNear(origin, {0, -1, 0}, "the product written over its first operand");
}

TEST_F(ScriptVectors, RotationsFollowTheirAxes) {
  struct Case {
    int alpha, beta, gamma;
    std::vector<float> in, out;
  } cases[] = {
      {0, 0, 90, {1, 0, 0}, {0, 0, -1}},       // gamma turns about y
      {90, 0, 0, {1, 0, 0}, {0, -1, 0}},       // alpha about z
      {360, -90, 450, {0, 1, 0}, {0, 0, -1}},  // the angles 0, 270 and 90
      {0, 270, 90, {0, 1, 0}, {0, 0, -1}},
  };
  // In the last two rows gamma leaves (0, 1, 0) alone because it lies on the y axis, and beta then
  // takes it to -z. With beta applied first, gamma would swing the result onto the x axis.
  for (const Case &c : cases) {
    uint32_t rot = zksMatrix3dNewRotate(m, c.alpha, c.beta, c.gamma);
    uint32_t r = zksVector3dNew(m);
    zksVector3dTransform(m, r, vec(c.in[0], c.in[1], c.in[2]), rot);
    expectNear(r, c.out, "euler");
    EXPECT_EQ(zksMatrix3dGetElem(m, rot, 3), 0) << "no translation";
  }

  uint32_t axis = vec(0, 0, 1);
  // 810 degrees is two full turns plus 90. The sense is opposite to alpha's: x goes to +y here,
  // but to -y for alpha = 90.
  uint32_t turn = zksMatrix3dNewAxeRotate(m, axis, 90 + 720);
  uint32_t r = zksVector3dNew(m);
  zksVector3dTransform(m, r, vec(1, 0, 0), turn);
  expectNear(r, {0, 1, 0}, "90 degrees about z");
  EXPECT_EQ(zksMatrix3dNewAxeRotate(m, 0, 90), 0u);

  // a translates by (1, 0, 0), b turns 90 degrees about z: the origin goes
  // to b's image of (1, 0, 0).
  uint32_t a = zksMatrix3dNew(m), product = zksMatrix3dNew(m);
  zksMatrix3dSetElem(m, a, 3, 1);
  // The first operand acts first. The other order would turn the origin onto itself and then move
  // it to (1, 0, 0).
  zksMatrix3d4x4Mul(m, product, a, turn);
  zksPoint3dTransform(m, r, vec(0, 0, 0), product);
  expectNear(r, {0, 1, 0}, "translate then turn");

  // Inversion works in place, so it is done on a duplicate. r still holds (0, 1, 0) from the step
  // above and is the point brought back.
  uint32_t back = zksMatrix3dDup(m, product);
  zksMatrix3dInvert(m, back);
  zksPoint3dTransform(m, r, r, back);
  expectNear(r, {0, 0, 0}, "the inverse brings it back");

  uint32_t scale = zksMatrix3dNewScale(m, 2, 3, 4);
  zksPoint3dTransform(m, r, vec(1, 1, 1), scale);
  expectNear(r, {2, 3, 4}, "scale");

  // (1, 0, 0) lies one unit from orgPos along orgDir, so it lands one unit from endPos along
  // endDir: (5, 0, 0) + (0, 1, 0).
  uint32_t move = zksMatrix3dMoveTo(m, vec(0, 0, 0), vec(1, 0, 0), vec(5, 0, 0), vec(0, 1, 0));
  zksPoint3dTransform(m, r, vec(1, 0, 0), move);
  expectNear(r, {5, 1, 0}, "orgPos to endPos, orgDir to endDir");
  EXPECT_EQ(zksMatrix3dMoveTo(m, 0, vec(1, 0, 0), vec(0, 0, 0), vec(1, 0, 0)), 0u);
  // Unlike a null handle, which yields 0, a NaN direction still yields a usable matrix, the
  // identity.
  uint32_t still = zksMatrix3dMoveTo(m, vec(0, 0, 0), vec(NAN, 0, 0), vec(5, 0, 0), vec(0, 1, 0));
  zksPoint3dTransform(m, r, vec(1, 2, 3), still);
  expectNear(r, {1, 2, 3}, "a direction that is not a number moves nothing");
}

TEST_F(ScriptVectors, MatrixElementsOutsideTheTwelveAreIgnored) {
  // The heap's guards around the matrix tell a write past either end.
  static std::string heapErrors;
  // The callback is a captureless lambda, so its text goes to a static string, which must be
  // emptied because it outlives a run of the test.
  heapErrors.clear();
  zkScriptRegisterErrorFunc(
      m, [](const char *text, void *) { heapErrors += text; }, nullptr);
  uint32_t mat = zksMatrix3dNew(m);
  std::vector<float> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  for (int i = 0; i < 12; i++) EXPECT_EQ(zksMatrix3dGetElem(m, mat, i), identity[i]) << i;
  EXPECT_EQ(zksMatrix3dGetElem(m, mat, 12), 0);
  EXPECT_EQ(zksMatrix3dGetElem(m, mat, -1), 0);
  zksMatrix3dSetElem(m, mat, -1, 7);
  zksMatrix3dSetElem(m, mat, 12, 7);
  for (int i = 0; i < 12; i++) EXPECT_EQ(zksMatrix3dGetElem(m, mat, i), identity[i]) << i;
  // Each of the twelve is its own element, in rows of four.
  for (int i = 0; i < 12; i++) zksMatrix3dSetElem(m, mat, i, (float)(i + 2));
  // The values 2 to 13 are all different and none is 0 or 1, so neither a mixed-up index nor a
  // leftover identity element can pass. Elements 3, 7 and 11 hold 5, 9 and 13.
  for (int i = 0; i < 12; i++) EXPECT_EQ(zksMatrix3dGetElem(m, mat, i), (float)(i + 2)) << i;
  uint32_t r = zksVector3dNew(m);
  zksPoint3dTransform(m, r, vec(0, 0, 0), mat);
  expectNear(r, {5, 9, 13}, "the fourth of each row is the translation");
  zksMatrix3dSetElem(m, 0, 0, 7);
  // Freed before heapErrors is read, so a complaint raised by the free counts too.
  zksMatrix3dFree(m, mat);
  EXPECT_EQ(heapErrors, "");
}

TEST_F(ScriptVectors, NullAndForeignHandlesChangeNothing) {
  uint32_t v = vec(1, 2, 3), mat = zksMatrix3dNew(m);
  uint32_t text = zksStrNewFromStr(m, "not a vector");
  for (uint32_t bad : {0u, text, mat, 0x7fffffffu}) {
    EXPECT_EQ(zksVector3dGetX(m, bad), 0);
    EXPECT_EQ(zksVector3dLen(m, bad), 0);
    EXPECT_EQ(zksVector3dDup(m, bad), 0u);
    zksVector3dSetX(m, bad, 9);
    zksVector3dNormalise(m, bad);
    zksVector3dAdd(m, bad, v, v);
    zksVector3dAdd(m, v, bad, v);
    // Reading the bad operand as zero would make v (0, 0, 0) here and in the copy below; v keeping
    // its value shows the call is dropped whole.
    zksVector3dCross(m, v, v, bad);
    zksVector3dCopy(m, v, bad);
    zksVector3dFree(m, bad);
  }
  expectNear(v, {1, 2, 3}, "untouched");
  EXPECT_STREQ(zksStrText(m, text), "not a vector") << "freeing a string as a vector does nothing";

  for (uint32_t bad : {0u, v, text}) {
    EXPECT_EQ(zksMatrix3dGetElem(m, bad, 0), 0);
    zksMatrix3dInvert(m, bad);
    zksMatrix3dNormalise(m, bad);
    // mat is both destination and valid operand, so its element 0 still being 1 shows nothing was
    // written.
    zksMatrix3d4x4Mul(m, mat, bad, mat);
    zksMatrix3dFree(m, bad);
    zksVector3dTransform(m, v, v, bad);
  }
  EXPECT_EQ(zksMatrix3dGetElem(m, mat, 0), 1);
  expectNear(v, {1, 2, 3}, "a vector is no matrix");
}

TEST_F(ScriptVectors, CopiesCarryAllTenWordsAndFreedOnesGoStale) {
  uint32_t v = vec(1, 2, 3);
  // world and weight are set through the record itself, so the copies are checked beyond the x, y
  // and z that the script setters reach.
  point3dDef *p = zkmVector(m, v);
  p->world = {4, 5, 6};
  p->weight = 200;
  uint32_t copy = zksVector3dDup(m, v);
  EXPECT_EQ(zkmVector(m, copy)->world.y, 5);
  EXPECT_EQ(zkmVector(m, copy)->weight, 200);
  uint32_t dst = zksVector3dNew(m);
  zksVector3dCopy(m, dst, v);
  EXPECT_EQ(zkmVector(m, dst)->weight, 200);

  zksVector3dFree(m, v);
  EXPECT_EQ(zkmVector(m, v), nullptr);
  EXPECT_EQ(zksVector3dGetX(m, v), 0) << "a freed vector reads as null";
  zksVector3dFree(m, v);  // twice: nothing happens

  uint32_t mat = zksMatrix3dNew(m);
  zksMatrix3dFree(m, mat);
  EXPECT_EQ(zkmMatrix(m, mat), nullptr);
}

}  // namespace
