// The run-time half of the language's conformance: whole scripts compiled
// with the standard libraries and the test library, run on the machine, and
// their output compared with what the language's definition says. Then the
// program zksrun as a host process.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "peer.h"
#include "tempdir.h"
#include "zkslib.h"
#include "zksrst.h"
#include "zkstestlib.h"

namespace {

using testsupport::TempDir;

// A script compiled with the test library; its output and run-time errors
// are collected.
class Scripted {
 public:
  // Compiles at once, but a script that fails to compile does not stop the constructor: the caller
  // must check compiled before it calls anything, and can show messages to say why. The machine
  // made here stays with the object until the destructor frees it.
  explicit Scripted(const std::string &source) {
    m = zkScriptNewMachine(0);
    zkScriptAddStringCode(m, source.c_str());
    // The test library's registering function goes in with the compilation, because the scripts
    // name its functions, such as printInt and tObjNew, and would not compile without them.
    compiled = zksCompile(nullptr, m, zksTestLibRegister);
    // Each call takes the next waiting compile error, and null ends the loop. Every text gets its
    // own line, so a failed assertion can print them as they are.
    for (const char *t; (t = zkScriptGetNextError(m));) messages += std::string(t) + "\n";
    // Set after the compilation, so compile errors end up in messages, while run-time errors go
    // through the test library and show up as "error: " lines among the printed values, in the
    // order they happen.
    zkScriptRegisterErrorFunc(m, zksTestLibError, nullptr);
  }
  // The library's reset takes the machine as its argument, so it has to come before the machine is
  // freed.
  ~Scripted() {
    zksTestLibReset(m);
    zkScriptFreeMachine(m);
  }
  // The word of a global of the script, or null.
  int32_t *global(const char *name) {
    // Searches by name from the first global on. The result points at the machine's own word, so a
    // test can write through it before a run, as the append test does with count, and read it
    // after one.
    for (int n = 0; n < zkScriptNumGlobalVariables(m); n++)
      if (strcmp(zkScriptGetGlobalVariableName(m, n), name) == 0) return zkScriptGetGlobalVariableAdr(m, n);
    return nullptr;
  }
  // Sets a global string of the script.
  void setString(const char *name, const std::string &text) {
    // A string global holds a handle, not characters: the text is first made into a string of this
    // machine and the word then gets that handle. When the script has no global of this name,
    // nothing is set and nothing is reported.
    if (int32_t *word = global(name)) *word = (int32_t)zksStrNewFromStr(m, text.c_str());
  }
  // Turns the handle in the global's word back into the string's record, for its length, capacity
  // and text. A missing global gives null, so callers check the result before they use it.
  scriptStringDef *getString(const char *name) {
    int32_t *word = global(name);
    return word ? zksString(m, (uint32_t)*word) : nullptr;
  }
  // Runs the function; gives what it printed.
  std::string call(const char *name = "main") {
    // open_memstream allocates the buffer and keeps these two variables up to date, but their
    // values can be relied on only after a flush or a close of the stream.
    char *text = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&text, &size);
    zksTestLibSetOutput(out);
    // Looks the function up by name and keeps the result of the run in returned, where it stays
    // until the next call. A test that checks returned must therefore run call first.
    returned = zkScriptRunFunc(m, zkScriptGetFuncAdr(m, name));
    zkScriptUnstack(m, 0);
    // The library lets go of the stream before it is closed, so nothing can print to a closed
    // stream between two calls.
    zksTestLibSetOutput(nullptr);
    // Closing writes out what is still buffered and settles text and size, so it must come before
    // the string is built from them.
    fclose(out);
    // Built with the size, so that a zero byte in the output would not cut it short. The copy is
    // made before the buffer is freed.
    std::string printed(text, size);
    free(text);
    return printed;
  }

  scriptMachineDef *m;
  int compiled;
  // Result of the latest call: 1 when the function returned, 0 when the machine stopped it. It
  // says nothing about run-time errors that the script survived.
  int returned = 0;
  // Compile errors, one to a line; empty when there were none.
  std::string messages;
};

// One script with its expected result. The table fills the fields by position, so their order here
// must match the entries.
struct Case {
  // Shown with a failure, as it is the only thing that tells which entry of the table went wrong.
  const char *what;
  const char *source;
  // Compared whole, with a newline after each printed value. An error line stands where the error
  // happened: in the case that ends with divisions, the doubled elements -6, -4, 2 and 12 are
  // divided by -2, -1, 0 and 1, which gives 3, 4, the error line and then 2, the element itself,
  // and 12.
  const char *output;
  // An error alone does not make this 0. Endless recursion prints 1 and the error and never
  // reaches printInt(2), so it is 0. The endless callback has its innermost call refused, gets 0
  // back and goes on to print 3, so it is 1.
  int returns;  // 1 when main returns, 0 when the run is stopped
};

// Every case: main's output, run-time errors as "error: " lines.
const Case kCases[] = {
    {"strings",
     "funcdef void main(void) {\n"
     "  vardef string s, t, ab;\n"
     "  s = stringNew();\n"
     "  stringCat(s, \"hello\");\n"
     "  printInt(s.len);\n"
     "  printInt(stringFind(s, \"l\", 0));\n"
     "  printInt(s.find(\"l\", 3));\n"
     "  printInt(s.find(\"he\", -4));\n"
     "  printInt(s.find(\"lo\", 4));\n"
     "  printStr(s.sub(1, 3));\n"
     "  printStr(stringSub(s, -5, 99));\n"
     "  printChar(stringGetNthChar(s, 1));\n"
     "  stringSetNthChar(s, 0, 'j');\n"
     "  printStr(s);\n"
     "  t = stringDup(\"  \\tpad \\t\");\n"
     "  stringTrim(t);\n"
     "  printStr(t);\n"
     "  printInt(t.len);\n"
     "  ab = stringDup(\"ab\");\n"
     "  stringCat(ab, ab);\n"
     "  printStr(ab);\n"
     "  printBool(stringCmp(ab, \"abab\"));\n"
     "  printBool(stringCmp(ab, NULL));\n"
     "  printStr(stringFromFloat(1.5));\n"
     "  printStr(stringFromFloat(1000000.0));\n"
     "  printStr(stringFromBool(true));\n"
     "  printStr(stringFromInt(-42));\n"
     "}\n",
     "5\n2\n3\n0\n-1\nell\nhello\ne\njello\npad\n3\nabab\ntrue\nfalse\n1.5\n1e+06\nTRUE\n-42\n", 1},
    {"lists",
     "funcdef void main(void) {\n"
     "  vardef intList l; vardef stringList names; vardef string a, b;\n"
     "  l = intListNew();\n"
     "  intListAddElem(l, 1); intListAddElem(l, 2); intListAddElem(l, 3);\n"
     "  printInt(intListCurrentElem(l));\n"
     "  printInt(intListGetNthElem(l, 0));\n"
     "  printInt(intListElemPos(l, 1));\n"
     "  intListInvert(l);\n"
     "  intListMoveFirst(l);\n"
     "  while (!intListIsLast(l)) { printInt(intListCurrentElem(l)); intListMoveNext(l); }\n"
     "  printInt(intListCurrentElem(l));\n"
     "  printInt(intListRmNthElem(l, 1));\n"
     "  printInt(l.numElems());\n"
     "  printInt(intListRmNthElem(l, 5));\n"
     "  intListFree(l);\n"
     "  printInt(intListNumElems(l));\n"
     "  names = stringListNew();\n"
     "  a = stringDup(\"x\"); b = stringDup(\"x\");\n"
     "  stringListAddElem(names, a);\n"
     "  printInt(stringListElemPos(names, b));\n"
     "  printInt(stringListElemPos(names, a));\n"
     "}\n",
     "3\n3\n2\n1\n2\n3\n0\n2\n2\n0\n-1\n-1\n0\n", 1},
    {"arrays and iterators",
     "funcdef void main(void) {\n"
     "  vardef floatDArray f; vardef intDArray a; vardef intIterator it; vardef int i, sum;\n"
     "  f = floatDArrayNew(3);\n"
     "  floatDArraySetNthElem(f, 0, 1.5);\n"
     "  floatDArrayResize(f, 5);\n"
     "  printFloat(floatDArrayGetNthElem(f, 0));\n"
     "  printFloat(floatDArrayGetNthElem(f, 4));\n"
     "  printInt(f.getNumElems());\n"
     "  printFloat(floatDArrayGetNthElem(f, 5));\n"
     "  a = intDArrayNew(4);\n"
     "  for (i = 0; i < 4; i++) intDArraySetNthElem(a, i, i * i);\n"
     "  intDArraySetNthElem(a, -1, 7);\n"
     "  it = intsOf(a);\n"
     "  sum = 0;\n"
     "  intIteratorMoveFirst(it);\n"
     "  while (!intIteratorIsLast(it)) { sum += intIteratorGetCurrentElem(it); "
     "intIteratorMoveNext(it); }\n"
     "  printInt(sum);\n"
     "  intDArrayResize(a, 6);\n"
     "  intDArraySetNthElem(a, 5, 100);\n"
     "  printInt(intIteratorGetNumElems(it));\n"
     "  printInt(intIteratorNthElem(it, 5));\n"
     "  intDArrayFree(a);\n"
     "  printInt(intIteratorGetNumElems(it));\n"
     "  printBool(intIteratorIsLast(it));\n"
     "  printInt(intDArrayGetNthElem(a, 0));\n"
     "  intIteratorFree(it);\n"
     "}\n",
     "1.5\n0\n5\n0\n14\n6\n100\n0\ntrue\n0\n", 1},
    {"array elements at and beyond the ends, of an empty and of a freed array, in loops",
     "funcdef void main(void) {\n"
     "  vardef intDArray a, empty; vardef int i, n, v, p;\n"
     "  a = intDArrayNew(4); empty = intDArrayNew(0); n = 4;\n"
     "  for (i = -1; i <= n; i++) { v = i * 10 + 1; intDArraySetNthElem(a, i, v); }\n"
     "  for (i = -1; i <= n; i++) { v = intDArrayGetNthElem(a, i); printInt(v); }\n"
     "  i = 0; p = 31;\n"
     "  while (intDArrayGetNthElem(a, i) < p) i++;\n"
     "  printInt(i);\n"
     "  i = 0;\n"
     "  while (intDArrayGetNthElem(a, i) != 0) i++;\n"
     "  printInt(i);\n"
     "  v = 5; i = 0;\n"
     "  intDArraySetNthElem(empty, i, v);\n"
     "  printInt(intDArrayGetNthElem(empty, i));\n"
     "  intDArrayFree(a);\n"
     "  intDArraySetNthElem(a, i, v);\n"
     "  v = intDArrayGetNthElem(a, i);\n"
     "  printInt(v);\n"
     "}\n",
     "0\n1\n11\n21\n31\n0\n3\n4\n0\n0\n", 1},
    {"global arrays read and written in loops: at and beyond the ends, nested, grown, shrunk and replaced",
     "vardef floatDArray f; vardef intDArray g;\n"
     "funcdef void main(void) {\n"
     "  vardef int i, j, n, t; vardef float s;\n"
     "  n = 4; f = floatDArrayNew(n); g = intDArrayNew(n);\n"
     "  for (i = -1; i <= n; i++) { floatDArraySetNthElem(f, i, toFloat(i) + 0.5); intDArraySetNthElem(g, i, i * 3); "
     "}\n"
     "  for (i = -1; i <= n; i++) {\n"
     "    s = floatDArrayGetNthElem(f, i); t = intDArrayGetNthElem(g, i); printFloat(s); printInt(t);\n"
     "  }\n"
     "  for (i = 0; i < n; i++)\n"
     "    for (j = 0; j < n; j++) { t = intDArrayGetNthElem(g, j) + i; intDArraySetNthElem(g, j, t); }\n"
     "  for (i = 0; i < n; i++) printInt(intDArrayGetNthElem(g, i));\n"
     "  s = 0.0;\n"
     "  for (i = 0; i < 8; i++) {\n"
     "    if (i == n) floatDArrayResize(f, 8);\n"
     "    floatDArraySetNthElem(f, i, toFloat(i));\n"
     "    s = s + floatDArrayGetNthElem(f, i);\n"
     "  }\n"
     "  printFloat(s);\n"
     "  t = 0;\n"
     "  for (i = 0; i < 4; i++) { if (i == 2) intDArrayResize(g, 2); t = t + intDArrayGetNthElem(g, 3); }\n"
     "  printInt(t);\n"
     "  t = 0;\n"
     "  for (i = 0; i < 6; i++) {\n"
     "    if (i == 3) { intDArrayFree(g); g = intDArrayNew(6); }\n"
     "    intDArraySetNthElem(g, i, i + 1);\n"
     "    t = t + intDArrayGetNthElem(g, i);\n"
     "  }\n"
     "  printInt(t); printInt(intDArrayGetNthElem(g, 0)); printInt(intDArrayGetNthElem(g, 5));\n"
     "}\n",
     "0\n0\n0.5\n0\n1.5\n3\n2.5\n6\n3.5\n9\n0\n0\n"  // -1 to the count
     "6\n9\n12\n15\n"                                // each element plus 0 + 1 + 2 + 3
     "28\n30\n18\n0\n6\n",                           // grown, shrunk, replaced
     1},
    {"global array elements used at once: subtracted from, divided, copied, compared on either side, doubled in "
     "place, in nested loops",
     "vardef floatDArray f; vardef intDArray g;\n"
     "funcdef void main(void) {\n"
     "  vardef int i, j, n, t, k, x, y; vardef float s, c, d;\n"
     "  n = 5; f = floatDArrayNew(n); g = intDArrayNew(n);\n"
     "  for (i = 0; i < n; i++) { floatDArraySetNthElem(f, i, toFloat(i) * 1.5); intDArraySetNthElem(g, i, i * i - 3); "
     "}\n"
     "  s = 0.0; t = 0; k = 0;\n"
     "  for (i = -1; i <= n; i++) {\n"
     "    c = floatDArrayGetNthElem(f, i) - 0.25;\n"
     "    s = s + c;\n"
     "    t = t + (intDArrayGetNthElem(g, i) - i);\n"
     "    j = intDArrayGetNthElem(g, i);\n"
     "    if (c < floatDArrayGetNthElem(f, i)) k = k + 1;\n"
     "    if (intDArrayGetNthElem(g, i) > j - 1) k = k + 10;\n"
     "    if (j < intDArrayGetNthElem(g, i)) k = k + 100;\n"
     "    if (floatDArrayGetNthElem(f, i) * 2.0 > 4.0) k = k + 1000;\n"
     "  }\n"
     "  printFloat(s); printInt(t); printInt(k);\n"
     "  for (i = 0; i < n; i++) {\n"
     "    intDArraySetNthElem(g, i, intDArrayGetNthElem(g, i) * 2);\n"
     "    t = t + intDArrayGetNthElem(g, i);\n"
     "  }\n"
     "  printInt(t);\n"
     "  d = 0.0;\n"
     "  for (y = 0; y < 3; y++)\n"
     "    for (x = 0; x < 4; x++)\n"
     "      for (i = 0; i < n; i++) { c = floatDArrayGetNthElem(f, i) - toFloat(x); d = d + c * toFloat(y); }\n"
     "  printFloat(d);\n"
     "  for (i = 0; i < 4; i++) { t = intDArrayGetNthElem(g, i) / (i - 2); printInt(t); }\n"
     "}\n",
     "13.25\n1\n3077\n"  // -1 to the count: 0 beyond the ends
     "31\n90\n"
     "3\n4\nerror: Division by 0\n2\n12\n",  // the refused division leaves the element's copy
     1},
    {"elements at an index worked out just before the read (k - 1, k + 1, k - n, k + n) at and beyond the ends, "
     "loops against a bound worked out each turn, a call whose argument is worked out last, a freed array",
     "funcdef int down(int n, int a, int b, int c) {\n"
     "  if (n < 2) return a + b - c;\n"
     "  return down(n - 1, b, c, a) + down(n - 2, c, a, b);\n"
     "}\n"
     "funcdef void main(void) {\n"
     "  vardef floatDArray f, g; vardef intDArray a; vardef int i, j, k, n, t;\n"
     "  n = 3; f = floatDArrayNew(n * n); g = floatDArrayNew(n * n); a = intDArrayNew(4);\n"
     "  for (i = 0; i < n * n; i++) floatDArraySetNthElem(f, i, toFloat(i));\n"
     "  for (i = 0; i < n; i++)\n"
     "    for (j = 0; j < n - 0; j++) {\n"
     "      k = i * n + j;\n"
     "      floatDArraySetNthElem(g, k, floatDArrayGetNthElem(f, k - 1) + floatDArrayGetNthElem(f, k + 1)\n"
     "        + floatDArrayGetNthElem(f, k - n) + floatDArrayGetNthElem(f, k + n));\n"
     "    }\n"
     "  for (i = 0; i < n * n; i++) printFloat(floatDArrayGetNthElem(g, i));\n"
     "  for (i = 0; i < 4; i++) intDArraySetNthElem(a, i, i * 10 + 1);\n"
     "  t = 0;\n"
     "  for (i = -2; i < 7; i++) { j = intDArrayGetNthElem(a, i + 1) - intDArrayGetNthElem(a, i - n); t = t * 3 + j; "
     "}\n"
     "  printInt(t);\n"
     "  t = 0; i = 0;\n"
     "  for (j = 1; j < n + 2; j++) t = t + j;\n"
     "  while (i < n + 5) { i++; t = t * 2 + intDArrayGetNthElem(a, i - 4); }\n"
     "  printInt(t);\n"
     "  printInt(down(10, 1, 2, 3));\n"
     "  floatDArrayFree(f); floatDArrayFree(g); intDArrayFree(a);\n"
     "  printFloat(floatDArrayGetNthElem(f, k - 1));\n"
     "}\n",
     "4\n6\n9\n12\n16\n20\n15\n18\n12\n"  // a neighbour beyond either end reads 0
     "17600\n2810\n136\n0\n",
     1},
    {"maths",
     "funcdef void main(void) {\n"
     "  printInt(round(2.5)); printInt(round(-2.5)); printInt(ceil(-1.8)); printInt(floor(-1.8));\n"
     "  printFloat(sqrt(16.0)); printInt(abs(-7)); printFloat(pow(2.0, 10.0));\n"
     "  if (pi() > 3.14159) printBool(true);\n"
     "  printFloat(toFloat(3) / 2.0);\n"
     "  printFloat(fabs(-2.5)); printFloat(cos(0.5)); printFloat(sin(0.5)); printFloat(tan(0.5));\n"
     "  printFloat(acos(0.5)); printFloat(asin(0.5)); printFloat(atan(0.5));\n"
     "  printFloat(atan2(1.0, -1.0)); printFloat(exp(1.0)); printFloat(log(10.0));\n"
     "  printFloat(log10(1000.0));\n"
     "}\n",
     "3\n-3\n-1\n-2\n4\n7\n1024\ntrue\n1.5\n"
     "2.5\n0.877583\n0.479426\n0.546302\n"
     "1.0472\n0.523599\n0.463648\n"
     "2.35619\n2.71828\n2.30259\n"
     "3\n",
     1},
    {"run-time errors of the libraries and the machine",
     "funcdef void main(void) {\n"
     "  vardef string s; vardef int a, b; vardef float x, y;\n"
     "  s = stringFromInt(5);\n"
     "  stringFree(s);\n"
     "  stringFree(s);\n"
     "  printInt(stringLen(s));\n"
     "  a = 7; b = 0;\n"
     "  printInt(a / b);\n"
     "  printInt(a % b);\n"
     "  x = 1.0; y = 0.0;\n"
     "  printFloat(x / y);\n"
     "  printInt(1);\n"
     "}\n",
     "error: Free non allocated block\n-1\nerror: Division by 0\n7\nerror: Division by 0\n7\n"
     "error: Division By 0\n1\n1\n",
     1},
    {"endless recursion",
     "funcdef int down(int n) { return down(n + 1); }\n"
     "funcdef void main(void) { printInt(1); printInt(down(0)); printInt(2); }\n",
     "1\nerror: Stack Overflow\n", 0},
    {"a callback that calls itself without end",
     "funcdef int again(int x) { return callBack(&again, x + 1); }\n"
     "funcdef void main(void) { printInt(callBack(&again, 0)); printInt(3); }\n",
     "error: Too many nested calls\n0\n3\n", 1},
};

// Runs the table in order. A script that does not compile ends the test there, while a wrong
// output or result is noted and the next case still runs.
TEST(ScriptRunTime, ScriptsPrintWhatTheLanguageSays) {
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.what);
    // A new machine for each case, so globals, heap blocks and errors of one script cannot reach
    // the next.
    Scripted run(c.source);
    ASSERT_EQ(run.compiled, 1) << run.messages;
    EXPECT_EQ(run.call(), c.output);
    EXPECT_EQ(run.returned, c.returns);
  }
}

TEST(ScriptRunTime, StringsKeepTheCapacityRule) {
  // The strings are globals because the test reads their records after main has returned. 63
  // characters are put together one by one, then copied twice, and each copy is changed in its own
  // way.
  Scripted run(
      "vardef string fits, over, copy;\n"
      "funcdef void main(void) {\n"
      "  vardef int i;\n"
      "  fits = stringNew();\n"
      "  for (i = 0; i < 63; i++) stringCat(fits, \"x\");\n"
      "  copy = stringDup(fits);\n"
      "  over = stringDup(fits);\n"
      "  stringCat(over, \"y\");\n"
      "  stringCpy(copy, \"z\");\n"
      "}\n");
  ASSERT_EQ(run.compiled, 1) << run.messages;
  // The script prints nothing. It is run for what it leaves in its globals.
  run.call();
  struct {
    const char *global;
    int32_t length, capacity;
  } expected[] = {{"fits", 63, 63}, {"over", 64, 127}, {"copy", 1, 63}};
  // 63 characters still fit a capacity of 63. The 64th takes it to 127, so the steps seen here are
  // one less than 64 and 128. Copying the single "z" over 63 characters shortens the length to 1
  // but leaves the capacity at 63.
  for (auto &e : expected) {
    scriptStringDef *s = run.getString(e.global);
    // Stops the test on null, since the next lines read through the pointer.
    ASSERT_NE(s, nullptr) << e.global;
    EXPECT_EQ(s->length, e.length) << e.global;
    EXPECT_EQ(s->capacity, e.capacity) << e.global;
  }
}

// A text built by appending many lines costs heap bytes in proportion to its
// length: three times the appends make about three times the bytes, where a
// buffer grown by a constant step makes nine. The text and what a search finds
// in it are what the same appends give in C++.
TEST(ScriptRunTime, AppendingToAStringCostsInProportionToTheText) {
  // count is set by the test before a run; found and text are read by it afterwards, which is why
  // these three are globals. main sets text and found anew, so the same machine can run it again
  // with another count.
  Scripted run(
      "vardef int count, found;\n"
      "vardef string text;\n"
      "funcdef void main(void) {\n"
      "  vardef string line, key; vardef int i, at;\n"
      "  text = stringNew();\n"
      "  for (i = 0; i < count; i++) {\n"
      "    line = stringFromInt(i); stringCat(line, \" the quick brown fox\\n\");\n"
      "    stringCat(text, line); stringFree(line);\n"
      "  }\n"
      "  key = stringFromInt(4242); found = 0; at = text.find(key, 0);\n"
      "  while (at >= 0) { found++; at = text.find(key, at + 1); }\n"
      "  stringFree(key);\n"
      "}\n");
  ASSERT_EQ(run.compiled, 1) << run.messages;
  // Runs main for one count, checks its results against C++ and gives the heap bytes made during
  // that run. It leaves the machine ready for another run.
  auto bytesMade = [&run](int32_t count) {
    SCOPED_TRACE(count);
    std::string expected;
    for (int32_t i = 0; i < count; i++) expected += std::to_string(i) + " the quick brown fox\n";
    int32_t found = 0;
    // Moves on by one character after a match, just as the script does, so both count alike. The
    // key turns up 2 times below 20,000 (4242 and 14242) and 16 times below 60,000, where 42420 to
    // 42429 and four more numbers ending in 4242 join in.
    for (size_t at = expected.find("4242"); at != std::string::npos; at = expected.find("4242", at + 1)) found++;
    *run.global("count") = count;
    // The counter is read just before and just after the run, and the difference keeps earlier
    // runs on this machine, and the compilation, out of the figure.
    int64_t before = run.m->cpu.heap.made;
    run.call();
    int64_t made = run.m->cpu.heap.made - before;
    scriptStringDef *text = run.getString("text");
    // The null check comes first, so a missing string fails the test instead of being read
    // through.
    EXPECT_TRUE(text && text->text == expected);
    EXPECT_EQ(*run.global("found"), found);
    // Freed only after the comparison. The global keeps the old handle until main puts a new
    // string there at the start of the next run.
    zksStrFree(run.m, (uint32_t)*run.global("text"));
    // Given as a double so that the division of two results keeps its fraction, which the bounds
    // of 2.5 and 4 depend on.
    return (double)made;
  };
  // C++ does not fix which of the two calls runs first. Either order will do, because each sets
  // its own count, measures a difference and frees its text.
  double ratio = bytesMade(60000) / bytesMade(20000);
  // The texts are 1,548,890 and 508,890 characters long, a ratio of about 3.04. The bounds leave
  // room for a buffer that grows in large steps, yet stay far from the 9 of growth by a constant
  // step.
  EXPECT_GT(ratio, 2.5);
  EXPECT_LT(ratio, 4.0) << "heap bytes made for 60,000 appends against 20,000";
}

TEST(ScriptRunTime, FilesInBothByteOrdersAndAsText) {
  TempDir dir;
  // The flag of the binary files chooses the byte order: true puts the high byte first, false the
  // low byte. The script reads big.bin once with the wrong flag and once with the right one, then
  // checks the end of the file, text lines, a closed file and a missing one.
  Scripted run(
      "vardef string dir;\n"
      "funcdef string path(string name) { vardef string p; p = stringDup(dir); stringCat(p, name); "
      "return p; }\n"
      "funcdef void main(void) {\n"
      "  vardef writeFile w; vardef readFile r;\n"
      "  w = writeFileBinaryNew(path(\"big.bin\"), true);\n"
      "  writeFilePutWord(w, 4660); writeFilePutDWord(w, 1); writeFilePutFloat(w, 1.5);\n"
      "  writeFileClose(w);\n"
      "  r = readFileBinaryNew(path(\"big.bin\"), false);\n"
      "  printInt(readFileGetWord(r));\n"
      "  readFileClose(r);\n"
      "  r = readFileBinaryNew(path(\"big.bin\"), true);\n"
      "  printInt(readFileGetWord(r)); printInt(readFileGetDWord(r)); "
      "printFloat(readFileGetFloat(r));\n"
      "  printInt(readFileGetByte(r)); printBool(readFileIsEof(r));\n"
      "  readFileClose(r);\n"
      "  w = writeFileBinaryNew(path(\"little.bin\"), false);\n"
      "  writeFilePutWord(w, 4660); writeFilePutDWord(w, 1); writeFilePutFloat(w, 1.5);\n"
      "  writeFileClose(w);\n"
      "  w = writeFileTextNew(path(\"t.txt\"));\n"
      "  writeFilePutDWord(w, 12); writeFilePutLine(w, \" ab\\n\"); writeFilePutFloat(w, 0.25);\n"
      "  writeFileClose(w);\n"
      "  r = readFileTextNew(path(\"t.txt\"));\n"
      "  printStr(readFileGetLine(r)); printStr(readFileGetLine(r)); "
      "printStr(readFileGetLine(r));\n"
      "  readFileClose(r);\n"
      "  printStr(readFileGetLine(r));\n"
      "  if (readFileTextNew(path(\"missing\")) == NULL) printBool(true);\n"
      "}\n");
  ASSERT_EQ(run.compiled, 1) << run.messages;
  // The script's path function joins the two parts as they are, so the slash has to be supplied
  // here, and before the run.
  run.setString("dir", dir.path() + "/");
  // 4660 is hex 1234; read in the other order it is hex 3412, which is 13330. The empty line after
  // "12 ab" shows that a line read keeps its newline. The first "(null)" is a read past the last
  // line, the second a read after the close.
  EXPECT_EQ(run.call(), "13330\n4660\n1\n1.5\n0\ntrue\n12 ab\n\n0.25\n(null)\n(null)\ntrue\n");
  // The length is given because the literal contains zero bytes; without it the string would end
  // after the first two. The 10 bytes are 2 for the word, 4 for the double word and 4 for the
  // float.
  EXPECT_EQ(testsupport::readFile(dir.file("big.bin")), std::string("\x12\x34\0\0\0\x01\x3f\xc0\0\0", 10));
  EXPECT_EQ(testsupport::readFile(dir.file("little.bin")), std::string("\x34\x12\x01\0\0\0\0\0\xc0\x3f", 10));
}

TEST(ScriptRunTime, AHostObjectFreedByTheScriptIsNullAfterwards) {
  Scripted run(
      "funcdef void main(void) {\n"
      "  vardef tObj o; vardef tSub s;\n"
      "  o = tObjNew(5);\n"
      "  o.x = o.x + 1;\n"
      "  printInt(o.bump(10));\n"
      "  s = tSubNew();\n"
      "  printInt(s.x);\n"
      "  tObjFree(o);\n"
      "  printInt(o.x);\n"
      "  printInt(o.bump(1));\n"
      "}\n");
  ASSERT_EQ(run.compiled, 1) << run.messages;
  // 16 is 5 + 1 + 10, and 100 is what a new tSub holds in x. After the free, reading x gives 0 and
  // bump gives -1, with no error line and no stop.
  EXPECT_EQ(run.call(), "16\n100\n0\n-1\n");
}

// The program as a host process.
class ZksrunProgram : public ::testing::Test {
 protected:
  // GoogleTest makes a new fixture for each test, so each one writes its scripts into a directory
  // of its own.
  TempDir dir;
  std::string zksrun = testsupport::besideProgram("zksrun");
  // Writes the file and gives back its path, so a call can stand right inside the arguments of
  // run: the file exists by the time the command starts.
  std::string script(const std::string &name, const std::string &text) {
    std::string path = dir.file(name);
    testsupport::writeFile(path, text);
    return path;
  }
  // The arguments become part of a shell command as they are; only the program's path is quoted
  // here. Error output is merged into the result, since the tests look for messages as well as for
  // what scripts print.
  std::string run(const std::string &args, int *status) {
    return testsupport::runOutput(testsupport::shellQuote(zksrun) + " " + args + " 2>&1", status);
  }
};

// Exit statuses checked here: 0 when main ran to its end, 2 when there was nothing to run (a
// compile error, no main, wrong arguments), and 3 when a run was started but stopped.
TEST_F(ZksrunProgram, RunsMainAndEndsAnEndlessLoopOrAScriptWithoutMainWithAMessage) {
  int status = 0;
  std::string out = run(script("fib.zks",
                               "funcdef int fib(int n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); }\n"
                               "funcdef void main(void) { printInt(fib(20)); }\n"),
                        &status);
  EXPECT_EQ(out, "6765\n");
  EXPECT_EQ(status, 0);
  // The loop has no end of its own, so without the budget this test would hang. The machine's
  // error comes first, then the program's own line about the stopped run.
  out = run("-budget 1000000 " + script("spin.zks", "funcdef void main(void) { while (true) ; }\n"), &status);
  EXPECT_EQ(out, "error: Instruction Budget Exceeded\nzksrun: the run of main was stopped\n");
  EXPECT_EQ(status, 3);
  out = run(script("bad.zks", "funcdef void main(void) { x = ; }\n"), &status);
  // Looks for a part of the message only, so the rest of its wording may change without breaking
  // the test. The whole output is shown on failure.
  EXPECT_NE(out.find("Error(1) : "), std::string::npos) << out;
  EXPECT_EQ(status, 2);
  out = run(script("nomain.zks", "funcdef void other(void) { }\n"), &status);
  EXPECT_NE(out.find("has no function main"), std::string::npos) << out;
  EXPECT_EQ(status, 2);
  // Both files exist, so it is the second path itself that is refused. Neither script is run: the
  // usage text comes instead.
  out = run(script("one.zks", "funcdef void main(void) { printInt(1); }\n") + " " + script("two.zks", ""), &status);
  EXPECT_NE(out.find("usage: zksrun"), std::string::npos) << "two scripts: " << out;
  EXPECT_EQ(status, 2);
}

TEST_F(ZksrunProgram, WritesAReferenceThatTidyAccepts) {
  REQUIRE_TOOL("tidy", "tidy");
  int status = 0;
  std::string doc = dir.file("zks.html");
  // A script is passed along with -doc, and its main is empty, so the status reflects the program
  // and its writing of the reference, not the work of a script.
  run("-doc " + testsupport::shellQuote(doc) + " " + script("m.zks", "funcdef void main(void) { }\n"), &status);
  // Stops here on failure, as the checks below need the file to have been written.
  ASSERT_EQ(status, 0);
  std::string ref = testsupport::readFile(doc);
  // One sample of each kind: a section heading with its anchor, library functions with their
  // parameter names, and an entry for a whole family of types.
  EXPECT_NE(ref.find("<H1><A NAME=\"strings\">Strings</A></H1>"), std::string::npos);
  EXPECT_NE(ref.find("stringCat(string s1, string s2);"), std::string::npos);
  EXPECT_NE(ref.find("float atan2(float y, float x);"), std::string::npos);
  EXPECT_NE(ref.find("xxxList xxxListNew(void);"), std::string::npos) << "the families' entries";
  // tidy treats a tag it does not know as an error, so the reference's own table_of_content tag is
  // declared to it. The text it prints is dropped and status is used again for its result.
  testsupport::runOutput("tidy -q -e --new-blocklevel-tags table_of_content " + testsupport::shellQuote(doc) + " 2>&1",
                         &status);
  // tidy ends with 0 for a clean page, 1 for warnings and 2 for errors, so warnings are let
  // through.
  EXPECT_LT(status, 2) << "tidy finds errors (1 is warnings alone)";
}

}  // namespace
