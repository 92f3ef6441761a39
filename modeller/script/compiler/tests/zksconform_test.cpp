// Whole scripts compiled and run on the register machine: the compiler's
// half of the language's conformance. The expected output is written from
// the language's definition.
#include <gtest/gtest.h>

#include <string>

#include "zkstest.h"

using zkstest::Script;

namespace {

// Compiles the script, runs main and gives what it printed.
std::string runMain(const std::string &source) {
  // Compiles the whole source at construction; the same object then holds the result code, the
  // compiler's messages and the machine that run uses.
  Script script(source);
  // A result of 1 means the script compiled. EXPECT is needed here because the ASSERT macros
  // return without a value and so can't be used in a function that returns a string; a failed
  // compile is therefore recorded and execution still goes on to the run. The source is attached
  // so that the failure shows which script it was.
  EXPECT_EQ(script.result, 1) << source;
  // Any message fails the test, even when the result is 1, so a script passed to this helper must
  // compile without a single diagnostic.
  for (const std::string &m : script.messages) ADD_FAILURE() << m;
  return script.run();
}

}  // namespace

// The operands are chosen so that a wrong grouping changes the number. 10 - 3 - 2 is 5 from the
// left but 9 from the right, 100 / 10 / 5 is 2 rather than 50, and a / b * c is 50 rather than 2.
// Addition binds tighter than the shift, so 1 << 2 + 1 is 1 << 3 = 8, not 5. In the last row 100 &
// 12 is 4 and 3 ^ 1 is 2, which together give 6. Subtraction and division chains appear with
// literals and with variables.
TEST(Conformance, GroupsOperatorsByPrecedenceAndFromTheLeft) {
  EXPECT_EQ(runMain("funcdef void main(void) {\n"
                    "  vardef int a, b, c;\n"
                    "  a = 10; b = 3; c = 2;\n"
                    "  printInt(10 - 3 - 2);\n"
                    "  printInt(a - b - c);\n"
                    "  printInt(100 / 10 / 5);\n"
                    "  a = 100; b = 10; c = 5;\n"
                    "  printInt(a / b / c);\n"
                    "  printInt(a / b * c);\n"
                    "  printInt(2 + 3 * 4);\n"
                    "  printInt(1 << 2 + 1);\n"
                    "  printInt(a - b * c + 7 % 3);\n"
                    "  printInt(a & 12 | 3 ^ 1);\n"
                    "}\n"),
            "5\n5\n2\n2\n50\n14\n8\n51\n6\n");
}

// Overflow wraps to the other end of the 32-bit range, the remainder takes the sign of the
// dividend (7 % -2 is 1, -7 % 2 is -1), a shift count is taken modulo 32 (1 << 33 equals 1 << 1 =
// 2) and a right shift keeps the sign. The smallest integer divided by -1 must wrap back to itself
// with remainder 0, a case that traps on some processors. Characters divide as their codes: 'z' /
// ' ' is 122 / 32 = 3, and 122 % 69 is 53, the code of the character 5.
TEST(Conformance, WrapsIntegersAndTruncatesDivisionTowardZero) {
  // Every row once folded by the compiler and once computed by the machine.
  EXPECT_EQ(runMain("funcdef void main(void) {\n"
                    "  vardef int big, seven, two, minus, one, eight;\n"
                    "  big = 2147483647; seven = 7; two = 2; minus = -2; one = 1; eight = -8;\n"
                    "  printInt(2147483647 + 1); printInt(big + 1);\n"
                    "  printInt(7 / -2); printInt(seven / minus);\n"
                    "  printInt(7 % -2); printInt(seven % minus);\n"
                    "  printInt(-7 % 2); printInt(-seven % two);\n"
                    "  printInt(1 << 33); printInt(one << 33);\n"
                    "  printInt(-8 >> 1); printInt(eight >> 1);\n"
                    "  printInt(-2147483647 - 1 / -1);\n"
                    "  big = -2147483647 - 1; one = -1;\n"
                    "  printInt((-2147483647 - 1) / -1); printInt(big / one);\n"
                    "  printInt((-2147483647 - 1) % -1); printInt(big % one);\n"
                    "  seven = 'z' / ' '; printInt(seven); printChar('z' % 'E');\n"
                    "}\n"),
            "-2147483648\n-2147483648\n-3\n-3\n1\n1\n-1\n-1\n2\n2\n-4\n-4\n-2147483646\n"
            "-2147483648\n-2147483648\n0\n0\n3\n5\n");
}

TEST(Conformance, ConvertsConstantsTowardTheOtherOperand) {
  EXPECT_EQ(runMain("funcdef void main(void) {\n"
                    "  vardef float f;\n"
                    "  vardef int i;\n"
                    "  printFloat(1 + 2.0);\n"
                    "  printFloat(2.0 / 4);\n"
                    "  f = 2;\n"
                    "  printFloat(f);\n"
                    "  printFloat(f * 3);\n"
                    "  i = 'a';\n"
                    "  printInt(i);\n"
                    "  f = 'a'; printFloat(f); f = 2;\n"
                    "  printInt('a' + 1);\n"
                    "  if (f > 1) printBool(true);\n"
                    "  if (3 < f) printBool(false); else printBool(true);\n"
                    "  f = 1.5; f++; printFloat(f); f--; f--; printFloat(f);\n"
                    "  printFloat(-f);\n"
                    "}\n"),
            "3\n0.5\n2\n6\n97\n97\n98\ntrue\ntrue\n2.5\n0.5\n-0.5\n");
}

// The square root of -1 gives a NaN, for which every comparison except != is false. Only 1 and 4
// may print. The last row is the delicate one: !(n < 1.0) is true while n >= 1.0 is false, so a
// negated float comparison can't be compiled as the opposite operator.
TEST(Conformance, ComparesNotANumberAsUnordered) {
  EXPECT_EQ(runMain("funcdef void main(void) {\n"
                    "  vardef float n;\n"
                    "  n = sqrt(-1.0);\n"
                    "  if (n == n) printInt(0);\n"
                    "  if (n != n) printInt(1);\n"
                    "  if (n < 1.0) printInt(2);\n"
                    "  if (n >= 1.0) printInt(3);\n"
                    "  if (!(n < 1.0)) printInt(4);\n"
                    "}\n"),
            "1\n4\n");
}

// Cases fall through without a break, so show(1) prints 10 and 20. Of two default labels the later
// one counts: show(7) prints 98 and runs on into case 4 for 40. The for loop skips 2 and stops at
// 5, so n is 0 + 1 + 3 + 4 = 8. Negative numbers in main mark branches that must not run. The last
// but one row checks that an else belongs to the nearest if: with n at 8 it prints 6.
TEST(Conformance, RunsEveryControlStatement) {
  EXPECT_EQ(runMain("typedef color enum = { red, green, blue };\n"
                    "funcdef void show(int i) {\n"
                    "  switch (i) {\n"
                    "    case 1: printInt(10);\n"
                    "    case 2: printInt(20); break;\n"
                    "    default: printInt(99);\n"
                    "    case 3: printInt(30); break;\n"
                    "    default: printInt(98);\n"
                    "    case 4: printInt(40);\n"
                    "  }\n"
                    "}\n"
                    "funcdef void main(void) {\n"
                    "  vardef int i, n;\n"
                    "  vardef color c;\n"
                    "  vardef char k;\n"
                    "  show(1); show(2); show(3); show(7);\n"
                    "  n = 0;\n"
                    "  for (i = 0; i < 10; i++) { if (i == 2) continue; if (i == 5) break; n += i; }\n"
                    "  printInt(n);\n"
                    "  i = 0; while (true) { i++; if (i >= 4) break; } printInt(i);\n"
                    "  do i--; while (i > 0); printInt(i);\n"
                    "  if (false) printInt(-1); else printInt(1);\n"
                    "  if (1 > 2) printInt(-2);\n"
                    "  switch (2) { case 1: printInt(-3); case 2: printInt(2); }\n"
                    "  c = green;\n"
                    "  switch (c) { case red: printInt(-4); case blue: printInt(3); default: printInt(4); }\n"
                    "  k = 'b';\n"
                    "  switch (k) { case 'a': printInt(-5); case 'b': printInt(5); }\n"
                    "  for (;;) { if (i == 3) break; i++; }\n"
                    "  printInt(i);\n"
                    "  if (i == 3) if (n == 1) printInt(-6); else printInt(6);\n"
                    "  if (i == 3 && (n == 8 || n == 0) && !(i != 3)) printInt(7);\n"
                    "}\n"),
            "10\n20\n20\n30\n98\n40\n8\n4\n0\n1\n2\n4\n5\n3\n6\n7\n");
}

TEST(Conformance, DecidesEveryComparisonBelowOnAndAboveItsBound) {
  // Each comparison of 1, 2 and 3 with 2, between two constants (decided
  // by the compiler), two variables, and a constant on either side.
  const struct {
    const char *op;
    // Gives the expected answer from C++ itself, so each lambda must use the same operator as the
    // text beside it. Integers serve the float rows too, since 1.0, 2.0 and 3.0 are exact and
    // order the same way.
    bool (*holds)(int, int);
  } comparisons[] = {{"<", [](int a, int b) { return a < b; }},   {"<=", [](int a, int b) { return a <= b; }},
                     {"==", [](int a, int b) { return a == b; }}, {"!=", [](int a, int b) { return a != b; }},
                     {">=", [](int a, int b) { return a >= b; }}, {">", [](int a, int b) { return a > b; }}};
  std::string source =
      "funcdef void main(void) {\n"
      "  vardef int i1, i2, i3, two;\n"
      "  vardef float f1, f2, f3, ftwo;\n"
      "  i1 = 1; i2 = 2; i3 = 3; two = 2; f1 = 1.0; f2 = 2.0; f3 = 3.0; ftwo = 2.0;\n";
  // Grows in step with the source: each generated if prints exactly one line, so both strings must
  // be extended in the same pass and order.
  std::string expected;
  for (const auto &c : comparisons) {
    for (int a = 1; a <= 3; a++) {
      // The digit is used both as a literal and as the tail of a variable name, giving 1, i1, 1.0
      // and f1 for a = 1. The loop's range must therefore match the variables declared above.
      const std::string n = std::to_string(a), op = std::string(" ") + c.op + " ";
      for (const std::string &test :
           {n + op + "2", "i" + n + op + "two", n + op + "two", "i" + n + op + "2", n + ".0" + op + "2.0",
            "f" + n + op + "ftwo", n + ".0" + op + "ftwo", "f" + n + op + "2.0"}) {
        source += "  if (" + test + ") printInt(1); else printInt(0);\n";
        // The right operand is 2 in all eight forms, whether written 2, two, 2.0 or ftwo, so one
        // call answers for each of them.
        expected += c.holds(a, 2) ? "1\n" : "0\n";
      }
    }
  }
  // The body of main is still open after the loops, and the brace added here closes it. One script
  // carries all 6 * 3 * 8 = 144 tests.
  EXPECT_EQ(runMain(source + "}\n"), expected);
}

// Reference parameters must change the caller's variable and value parameters must not: scale
// turns p into 2, 4, 2, while sum adds 100 to its own copy, returns 108 and leaves p.x at 2.
// Likewise q = p copies the struct, so setting q.y leaves p.y at 4. bumpTwice hands its own
// reference on to bump, which must still reach the global counter. Cells of m hold i * 10 + j, so
// a wrong row or column shows in the value, as 23 for m[2][3].
TEST(Conformance, CallsRecursivelyAndThroughReferences) {
  Script script(
      "typedef vec3 struct { float x, y, z; };\n"
      "typedef row float[4];\n"
      "typedef mat row[4];\n"
      "typedef v3s vec3[3];\n"
      "typedef shape struct { int id; v3s v; };\n"
      "vardef int counter;\n"
      "funcdef int fib(int n) {\n"
      "  if (n < 2) return n;\n"
      "  return fib(n - 1) + fib(n - 2);\n"
      "}\n"
      "funcdef void swap(int &a, int &b) { vardef int t; t = a; a = b; b = t; }\n"
      "funcdef void scale(vec3 &v, float k) { v.x *= k; v.y = v.y * k; v.z = k; }\n"
      "funcdef float sum(vec3 v) { v.x += 100.0; return v.x + v.y + v.z; }\n"
      "funcdef void bump(int &c) { c++; }\n"
      "funcdef void bumpTwice(int &c) { bump(c); bump(c); }\n"
      "funcdef int main2(void) {\n"
      "  vardef int a, b, i, j;\n"
      "  vardef int list[5];\n"
      "  vardef mat m;\n"
      "  vardef vec3 p, q;\n"
      "  vardef shape s;\n"
      "  a = 1; b = 2; swap(a, b); printInt(a); printInt(b);\n"
      "  p.x = 1.0; p.y = 2.0; p.z = 3.0;\n"
      "  scale(p, 2.0); printFloat(p.x); printFloat(p.y); printFloat(p.z);\n"
      "  printFloat(sum(p)); printFloat(p.x);\n"
      "  q = p; q.y = 0.5; printFloat(q.x); printFloat(q.y); printFloat(p.y);\n"
      "  for (i = 0; i < 5; i++) list[i] = i * i;\n"
      "  printInt(list[3] + list[4]);\n"
      "  for (i = 0; i < 4; i++) for (j = 0; j < 4; j++) m[i][j] = toFloat(i * 10 + j);\n"
      "  printFloat(m[2][3]); printFloat(m[3][1]);\n"
      "  i = 2; j = 1; printFloat(m[i][j]); printInt(i); printInt(j);\n"
      "  s.v[2].y = 7.5; s.id = 4; printFloat(s.v[2].y); printInt(s.id);\n"
      "  i = 1; s.v[i].z = 2.5; printFloat(s.v[1].z);\n"
      "  counter = 0; bumpTwice(counter); printInt(counter);\n"
      "  bump(list[1]); printInt(list[1]);\n"
      "  return fib(20);\n"
      "}\n");
  // Stops the test here, since the lines below run the machine and make no sense without a
  // compiled script.
  ASSERT_EQ(script.result, 1);
  for (const std::string &m : script.messages) ADD_FAILURE() << m;
  EXPECT_EQ(script.run("main2"), "2\n1\n2\n4\n2\n108\n2\n2\n0.5\n4\n25\n23\n31\n21\n2\n1\n7.5\n4\n2.5\n2\n2\n");
  // Reads what main2 returned, fib(20), so it belongs after that run and before another call on
  // the same machine.
  EXPECT_EQ(zkScriptGetIntParam(script.machine), 6765);
  // Enters a function directly with an argument, on the machine that has already run main2. The
  // recursion makes 635621 calls, at most 27 deep, so small errors in restoring a frame have many
  // chances to show.
  EXPECT_EQ(script.call("fib", {27}), 196418);
}

// A write through o.x is seen by tObjGetX, and bump returns the raised value, 7 + 3 = 10. The tSub
// object uses the same method and property and is accepted where isNull takes a tObj. Reading x
// through a NULL object gives 0 and lets the script go on. callBack receives the address of a
// script function and calls back into the script, so twice(21) gives 42.
TEST(Conformance, ReachesHostObjectsThroughPropertiesMethodsAndCallbacks) {
  EXPECT_EQ(runMain("#define GREETING \"hello\"\n"
                    "funcdef int twice(int a) { return a * 2; }\n"
                    "funcdef int isNull(tObj o) { if (o == NULL) return 1; return 0; }\n"
                    "funcdef void main(void) {\n"
                    "  vardef tObj o;\n"
                    "  vardef tSub s;\n"
                    "  o = tObjNew(5);\n"
                    "  printInt(o.x);\n"
                    "  o.x = 7;\n"
                    "  printInt(tObjGetX(o));\n"
                    "  printInt(o.bump(3));\n"
                    "  s = tSubNew();\n"
                    "  printInt(s.bump(1));\n"
                    "  printInt(s.x);\n"
                    "  printInt(isNull(NULL));\n"
                    "  printInt(isNull(s));\n"
                    "  o = NULL;\n"
                    "  printInt(o.x);\n"
                    "  printInt(callBack(&twice, 21));\n"
                    "  printStr(\"lit\");\n"
                    "  printStr(GREETING);\n"
                    "}\n"),
            "5\n7\n10\n101\n101\n1\n0\n0\n42\nlit\nhello\n");
}

// Stepping past either end of an enumeration comes round: wed++ is mon (0), mon-- is wed (2). The
// arrays are filled only element by element and then read; because runMain rejects any message,
// the compiler must accept such writes as assignment. pairs[2].hi + pairs[1].lo is 20 + 1 = 21,
// mixing a variable and a constant index.
TEST(Conformance, StepsEnumerationsRoundAndWritesMarkArraysAssigned) {
  EXPECT_EQ(runMain("typedef day enum = { mon, tue, wed };\n"
                    "typedef pair struct { int lo, hi; };\n"
                    "funcdef void show(day d) {\n"
                    "  switch (d) { case mon: printInt(0); break; case tue: printInt(1); break;\n"
                    "    case wed: printInt(2); }\n"
                    "}\n"
                    "funcdef void main(void) {\n"
                    "  vardef day d;\n"
                    "  vardef int a[3];\n"
                    "  vardef char c;\n"
                    "  vardef pair pairs[3];\n"
                    "  vardef int i;\n"
                    "  d = wed; d++; show(d);\n"
                    "  d--; show(d);\n"
                    "  d = tue; d--; d--; show(d);\n"
                    "  a[0] = 4; a[2] = a[0] + 1; printInt(a[2]);\n"
                    "  for (i = 0; i < 3; i++) { pairs[i].lo = i; pairs[i].hi = 10 * i; }\n"
                    "  i = 2; printInt(pairs[i].hi + pairs[1].lo);\n"
                    "  c = 'y'; c++; printChar(c);\n"
                    "}\n"),
            "0\n2\n2\n5\n21\nz\n");
}

// With a loop as the first statement, its backward jump lands at the very start of the body, and
// must not repeat or skip the setup of the frame that holds n. down(5) counts to 0 and adds 40, so
// the result depends on n still being readable after the loop. spin is only compiled and must not
// be called, as it never ends.
TEST(Conformance, LoopsAtTheStartOfABodyKeepTheirFrame) {
  Script script(
      "funcdef int down(int n) { do n--; while (n > 0); return n + 40; }\n"
      "funcdef int count(int n) { while (n < 10) n++; return n; }\n"
      "funcdef void spin(void) { for (;;) ; }\n");
  ASSERT_EQ(script.result, 1);
  EXPECT_EQ(script.call("down", {5}), 40);
  EXPECT_EQ(script.call("count", {3}), 10);
}

// The error text arrives in the same output as the printed values, in the order things happen. The
// failed division leaves 7 in a, and the statement after it still runs.
TEST(Conformance, ReportsRunTimeErrorsAndGoesOn) {
  EXPECT_EQ(runMain("funcdef void main(void) {\n"
                    "  vardef int a, z;\n"
                    "  a = 7; z = 0;\n"
                    "  a = a / z;\n"
                    "  printInt(a);\n"
                    "}\n"),
            "error: Division by 0\n7\n");
}

// The name x is at once an enumeration member, a define and a local variable, and the local wins
// with 7. A define can't be plain text replacement here, or the declaration of x would read as the
// number 40. Both loops use a bool call directly as their condition: the first steps 2, 4, 6, 8,
// 10 and stops as 10 is not below 9, the second counts down from 14 to 11, the first value below
// 12.
TEST(Conformance, ResolvesNamesLocalFirstAndTestsBoolResults) {
  EXPECT_EQ(runMain("typedef kind enum = { x, y };\n"
                    "#define x 40\n"
                    "#define z 2.5\n"
                    "funcdef bool below(int v, int limit) { if (v < limit) return true; return false; }\n"
                    "funcdef void main(void) {\n"
                    "  vardef int x, i;\n"
                    "  x = 7; printInt(x);\n"
                    "  printFloat(-z);\n"
                    "  i = 0; do i += 2; while (below(i, 9)); printInt(i);\n"
                    "  i = 14; while (!below(i, 12)) i--; printInt(i);\n"
                    "}\n"),
            "7\n-2.5\n10\n11\n");
}

// The results are stored or passed as arguments instead of steering a jump, so each expression has
// to leave a real bool. The counter proves the short circuit: it is still 0 after f && seen(true)
// and t || seen(false), and becomes 1 once t && seen(false) needs its right side.
TEST(Conformance, BooleanOperatorsGiveTheirValueOutsideATest) {
  // Short-circuit too: the right operand's call is made only when needed.
  EXPECT_EQ(runMain("vardef int calls;\n"
                    "funcdef bool seen(bool v) { calls++; return v; }\n"
                    "funcdef void show(bool v) { if (v) printInt(1); else printInt(0); }\n"
                    "funcdef void main(void) {\n"
                    "  vardef bool t, f, x;\n"
                    "  t = true; f = false; calls = 0;\n"
                    "  x = !t; show(x);\n"
                    "  x = !f; show(x);\n"
                    "  x = t && f; show(x);\n"
                    "  x = t && t; show(x);\n"
                    "  x = f || f; show(x);\n"
                    "  x = f || t; show(x);\n"
                    "  x = !(f || !t) && t; show(x);\n"
                    "  show(f && seen(true)); show(t || seen(false)); printInt(calls);\n"
                    "  show(t && seen(false)); printInt(calls);\n"
                    "}\n"),
            "0\n1\n0\n1\n0\n1\n1\n0\n1\n0\n0\n1\n");
}
