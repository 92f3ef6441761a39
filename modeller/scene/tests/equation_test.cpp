// The expression evaluator against its table of quirks and against Python
// on random expressions, its limits, equation surfaces and their chunk.
#include <math.h>

#include <sstream>

#include "doc3de.h"
#include "equation3d.h"
#include "objnew.h"
#include "peer.h"
#include "scenetest.h"

namespace {

struct EvalCase {
  const char *text;
  double value;
  int error;
};

// The evaluator's own rules, quirks included (-2^2 is 4, ^ groups left).
const EvalCase evalCases[] = {
    {"2+3*4", 14, 0},
    {"2^3^2", 64, 0},
    {"-2^2", 4, 0},
    {"2*-3", -6, 0},
    {"(1+2)*3", 9, 0},
    {"10/0", 0, 0},
    {"7%2.5", 2, 0},
    {"7%0.5", 0, 0},
    {"sqrt -4", 0, 0},
    {"round -2.5", -3, 0},
    {"round 2.5", 3, 0},
    {"sin 30", 0.5, 0},
    {"asin 1", 90, 0},
    {"asin 2", 0, 0},
    {"ATAN 1", 45, 0},
    {"0x1F", 31, 0},
    {"pi", 3.141592653589793, 0},
    {"1 < 2 & 3 > 2", 1, 0},
    {"!0", 1, 0},
    {"1 != 1", 0, 0},
    {"2 <= 2", 1, 0},
    {"2+3   \t", 5, 0},
    {"sqrt 16", 4, 0},
    {"sin 30 * 2", 1, 0},
    {"- - 3", 3, 0},
    {"log 100", 2, 0},
    {"ln 0", 0, 0},
    {"floor -1.5", -2, 0},
    {"ceil 1.2", 2, 0},
    {"abs -7", 7, 0},
    {"2 >= 3 | 1", 1, 0},
    {"1 == 1", 1, 0},
    {"1 2", 0, 1},
    {"1e3", 0, 1},
    {"2x", 0, 1},
    {"(1+2", 0, 1},
    {"1+2)", 0, 1},
    {"=", 0, 1},
    {"1 = 1", 0, 1},
    {"1+", 0, 1},
    {"", 0, 1},
    {"   ", 0, 1},
    {"x+1", 0, 1},
    {"1 $ 2", 0, 1},
    {"3, 4", 0, 1},
    {".5", 0, 1},
    {"*2", 0, 1},
    {"()", 0, 1},
};

class Evaluator : public SceneTest {};

TEST_F(Evaluator, FollowsItsTableOfCases) {
  for (const EvalCase &c : evalCases) {
    int error = -1;
    double value = evaluate(c.text, &error, nullptr);
    EXPECT_EQ(error, c.error) << c.text;
    EXPECT_NEAR(value, c.value, 1e-12) << c.text;
  }
}

TEST_F(Evaluator, ReadsVariablesThroughTheRoutineInLowerCase) {
  equation3dVar[0] = 4;
  equation3dVar[1] = -2;
  int error = -1;
  EXPECT_EQ(evaluate("X + 1", &error, equation3dGetVariable), 5);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(evaluate("x*y + zed", &error, equation3dGetVariable), -8);  // unknown names are 0
  EXPECT_EQ(error, 0);
  static std::string seen;
  evaluate("Foo_Bar", &error, [](const char *name) {
    seen = name;
    return 1.0;
  });
  EXPECT_EQ(seen, "foo_bar");
}

TEST_F(Evaluator, DrawsRandomValuesBetweenZeroAndOne) {
  for (int i = 0; i < 100; i++) {
    int error = -1;
    double v = evaluate("rand", &error, nullptr);
    EXPECT_EQ(error, 0);
    EXPECT_GE(v, 0);
    EXPECT_LE(v, 1);
  }
}

// 256 pending operators are the limit: one more is an error, not an overrun.
TEST_F(Evaluator, RefusesMorePendingOperatorsThanItsStackHolds) {
  struct {
    int brackets;
    int error;
  } cases[] = {{200, 0}, {256, 0}, {257, 1}, {5000, 1}};
  for (auto c : cases) {
    std::string text = std::string(c.brackets, '(') + "7" + std::string(c.brackets, ')');
    int error = -1;
    double v = evaluate(text.c_str(), &error, nullptr);
    EXPECT_EQ(error, c.error) << c.brackets;
    EXPECT_EQ(v, c.error ? 0 : 7) << c.brackets;
  }
  std::string minus(100000, '-');
  int error = -1;
  evaluate((minus + "1").c_str(), &error, nullptr);
  EXPECT_EQ(error, 1);
  std::string longName(100000, 'a');
  evaluate(longName.c_str(), &error, [](const char *) { return 1.0; });
  EXPECT_EQ(error, 1);
  std::string longNumber(100000, '9');
  EXPECT_EQ(evaluate(longNumber.c_str(), &error, nullptr), INFINITY);
  EXPECT_EQ(error, 0);
}

// Python evaluates random fully-parenthesised expressions, where the
// precedence quirks play no part.
TEST_F(Evaluator, MatchesPythonOnRandomExpressions) {
  REQUIRE_TOOL("python3", "python3");
  int status = 0;
  std::string out = testsupport::runOutput(
      testsupport::python3() + " " + testsupport::shellQuote(SCENE_TESTS_DIR "/eval_peer.py") + " 10000 2024", &status);
  ASSERT_EQ(status, 0) << out;
  std::istringstream lines(out);
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    size_t tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos) << line;
    std::string text = line.substr(0, tab);
    double expected = strtod(line.c_str() + tab + 1, nullptr);
    int error = -1;
    double value = evaluate(text.c_str(), &error, nullptr);
    ASSERT_EQ(error, 0) << text;
    ASSERT_NEAR(value, expected, 1e-12 * fmax(1, fabs(expected))) << text;
    count++;
  }
  EXPECT_EQ(count, 10000);
}

// The bytes of the first "csg3d   " chunk of a document.
std::string historyChunk(const std::string &bytes) {
  size_t at = bytes.find("csg3d   ");
  if (at == std::string::npos || at + 12 > bytes.size()) return "";
  return bytes.substr(at, 12 + getBigUint32((const unsigned char *)&bytes[at + 8]));
}

class Surface : public SceneTest {
 protected:
  static equation3dDef *equation(const char *text, float x0, float x1, float xs, float y0, float y1, float ys) {
    equation3dDef *eq = (equation3dDef *)gMalloc((int)sizeof(equation3dDef));
    *eq = {gStrdup(text), x0, x1, xs, y0, y1, ys};
    return eq;
  }
  void SetUp() override {
    SceneTest::SetUp();
    edit3dHooks.displayWarningMsg = [](const char *title, const char *text, const char *b1, const char *b2,
                                       const char *b3) {
      calls().push_back(std::string(title) + "|" + text + "|" + b1 + "|" + (b2 ? b2 : "") + (b3 ? b3 : ""));
      return 0;
    };
  }
};

// x from -10 up to 9 and y likewise: 20 x 20 samples, heights truncated.
TEST_F(Surface, SamplesTheRangeWithoutItsEndAndTruncatesHeights) {
  equation3dDef *eq = equation("x / 3 + y * 0", -10, 10, 1, -10, 10, 1);
  obj3dDef *mesh = build3dSurface(eq);
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->nbPoints, 400);
  float lowest = 1e9f, highest = -1e9f;
  for (int i = 0; i < mesh->nbPoints; i++) {
    lowest = fminf(lowest, mesh->points[i].local.z);
    highest = fmaxf(highest, mesh->points[i].local.z);
  }
  // heights -3 (x = -10, truncated toward zero) .. 3 (x = 9), centred on 0
  EXPECT_FLOAT_EQ(highest - lowest, 6);
  freeObj3d(mesh);
  freeEquation3d(eq);
}

// A negative step is used and kept as its size, a zero step as 1.
TEST_F(Surface, NormalisesItsStepsInTheRecord) {
  struct {
    float xStep, yStep, xKept, yKept;
    int points;
  } cases[] = {{-2, 0, 2, 1, 10 * 4}, {0, -1, 1, 1, 20 * 4}, {0.5f, -0.5f, 0.5f, 0.5f, 40 * 8}};
  for (auto c : cases) {
    equation3dDef *eq = equation("1", -10, 10, c.xStep, 0, 4, c.yStep);
    obj3dDef *mesh = build3dSurface(eq);
    ASSERT_NE(mesh, nullptr) << c.xStep << " " << c.yStep;
    EXPECT_EQ(eq->xStep, c.xKept);
    EXPECT_EQ(eq->yStep, c.yKept);
    EXPECT_EQ(mesh->nbPoints, c.points);
    freeObj3d(mesh);
    freeEquation3d(eq);
  }
}

// No surface, after the message box, for a bad expression or a range with
// no sample or too many on an axis.
TEST_F(Surface, RefusesBadExpressionsAndRangesAfterTheMessage) {
  struct {
    const char *text;
    float x0, x1, y0, y1;
  } cases[] = {{"x +", -10, 10, -10, 10}, {"x", 10, -10, -10, 10},    {"x", 0, 0.5f, -10, 10},
               {"x", 0, 8193, 0, 2},      {"x", 0, 2, -1e30f, 1e30f}, {"x", 0, NAN, 0, 2}};
  for (auto c : cases) {
    calls().clear();
    equation3dDef *eq = equation(c.text, c.x0, c.x1, 1, c.y0, c.y1, 1);
    EXPECT_EQ(build3dSurface(eq), nullptr) << c.text << " " << c.x1;
    EXPECT_EQ(calls(), (std::vector<std::string>{"Evalaute expression|Error !|Ok|"}));
    freeEquation3d(eq);
  }
  // the most samples on an axis, and a single one, are taken
  for (float x1 : {8192.0f, 1.5f}) {
    equation3dDef *eq = equation("x", 0, x1, 1, 0, 2, 1);
    obj3dDef *mesh = build3dSurface(eq);
    EXPECT_NE(mesh, nullptr) << x1;
    freeObj3d(mesh);
    freeEquation3d(eq);
  }
}

// A scene with a surface object keeps its equation through a document;
// every cut of the "surfac3d" chunk is refused.
TEST_F(Surface, RoundTripsThroughADocumentAndRefusesCutChunks) {
  testsupport::TempDir dir;
  equation3dDef *eq = equation("sin(x*20)*3", -5, 5, 0.5f, -4, 4, 0.25f);
  obj3dDef *mesh = build3dSurface(eq);
  ASSERT_NE(mesh, nullptr);
  editObj3dDef *object = modelerObjFromMesh(&edit3d, nullptr, 15, "Surface ", mesh);
  object->csg3d.equation = eq;
  editObj3dDef *copy = dupEditObj3d(object);
  ASSERT_NE(copy->csg3d.equation, nullptr);
  EXPECT_NE(copy->csg3d.equation, eq);
  EXPECT_STREQ(copy->csg3d.equation->expression, "sin(x*20)*3");
  freeEditObj3d(copy);

  std::string first = dir.file("a.3de"), second = dir.file("b.3de"), third = dir.file("c.3de");
  ASSERT_EQ(save3dEdit(&edit3d, first.c_str()), 1);
  ASSERT_EQ(load3dEdit(&edit3d, first.c_str()), 1);
  ASSERT_EQ(sceneObjects().size(), 1u);
  const equation3dDef *read = sceneObjects()[0]->csg3d.equation;
  ASSERT_NE(read, nullptr);
  EXPECT_STREQ(read->expression, "sin(x*20)*3");
  EXPECT_EQ(read->xMin, -5);
  EXPECT_EQ(read->xMax, 5);
  EXPECT_EQ(read->xStep, 0.5f);
  EXPECT_EQ(read->yMin, -4);
  EXPECT_EQ(read->yMax, 4);
  EXPECT_EQ(read->yStep, 0.25f);
  ASSERT_EQ(save3dEdit(&edit3d, second.c_str()), 1);
  ASSERT_EQ(load3dEdit(&edit3d, second.c_str()), 1);
  ASSERT_EQ(save3dEdit(&edit3d, third.c_str()), 1);
  std::string good = testsupport::readFile(first);
  EXPECT_EQ(historyChunk(good), historyChunk(testsupport::readFile(third)));

  size_t at = good.find("surfac3d");
  ASSERT_NE(at, std::string::npos);
  // the chunk claims fewer bytes than its fields, or its string more than it has
  for (uint32_t claim : {0u, 23u, 30u}) {
    std::string bad = good;
    putBigUint32((unsigned char *)&bad[at + 8], claim);
    std::string path = dir.file("bad.3de");
    ASSERT_TRUE(testsupport::writeFile(path, bad));
    EXPECT_EQ(load3dEdit(&edit3d, path.c_str()), 0) << claim;
  }
  std::string bad = good;
  putBigUint32((unsigned char *)&bad[at + 12 + 24 + 8], 1000);  // the expression's string
  std::string path = dir.file("bad.3de");
  ASSERT_TRUE(testsupport::writeFile(path, bad));
  EXPECT_EQ(load3dEdit(&edit3d, path.c_str()), 0);
  EXPECT_EQ(sceneObjects().size(), 1u);  // the scene as it was
}

}  // namespace
