// The embedding interface on compiled scripts (code handed as text or as a
// file): a freed machine's blocks, queries of functions and globals,
// arguments and results, the stack after normal and stopped runs, nested
// runs from a host function, runaway scripts, breakpoints by line,
// messages, display functions and the HTML reference.
#include "zkscript.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "memreport.h"
#include "tempdir.h"
#include "zkmem.h"
#include "zkslib.h"
#include "zksrst.h"

namespace {

// The text is copied into a std::string at once, so the collected messages stay readable whatever
// the machine does with its own text after the call.
void collect(const char *text, void *data) { static_cast<std::vector<std::string> *>(data)->push_back(text); }

// Host functions of the tests.
int32_t twice(scriptMachineDef *m, int32_t f, int32_t x);
// A handle made up from any word, as a faulty host or a stray word gives.
uint32_t forge(scriptMachineDef *, int32_t word) { return (uint32_t)word; }
// The declaration of twice takes an intFn, so that type is registered ahead of it.
void hostLibrary(scriptMachineDef *m) {
  zkScriptRegisterType(m, "typedef int intFn(int a);", nullptr, nullptr);
  zkScriptRegisterFunc(m, ZKS_HOST(twice), "extern funcdef int twice(intFn f, int x);", nullptr);
  // The script is told that forge returns a string while the host hands back the bare int word:
  // this is how a test passes a word that no string call produced off as a handle.
  zkScriptRegisterFunc(m, ZKS_HOST(forge), "extern funcdef string forge(int word);", nullptr);
}

// A compiled script whose run-time errors are collected.
class Compiled {
 public:
  // The outcome is stored rather than asserted, since some tests want a script that fails to
  // compile. The machine keeps the address of errors, so a Compiled has to stay where it was built
  // and must not be copied or moved.
  explicit Compiled(const std::string &source, int debugInfo = 0) {
    m = zkScriptNewMachine(debugInfo);
    zkScriptAddStringCode(m, source.c_str());
    result = zksCompile(nullptr, m, hostLibrary);
    zkScriptRegisterErrorFunc(m, collect, &errors);
  }
  // The machine is freed in the destructor's body, before the member errors it points to is
  // destroyed.
  ~Compiled() { zkScriptFreeMachine(m); }
  int32_t adr(const char *name) { return zkScriptGetFuncAdr(m, name); }
  // The global of that name, found through the table's queries.
  int global(const char *name) {
    // A linear search over the indices from 0; an unknown name gives -1, which the table's queries
    // answer as out of range.
    for (int n = 0; n < zkScriptNumGlobalVariables(m); n++)
      if (strcmp(zkScriptGetGlobalVariableName(m, n), name) == 0) return n;
    return -1;
  }
  // The name must be that of a global: for an index of -1 zkScriptGetGlobalVariableAdr gives null,
  // and there would be no word to refer to.
  int32_t &word(const char *name) { return *zkScriptGetGlobalVariableAdr(m, global(name)); }
  // R15 is the stack pointer. The stack grows downwards, so each argument pushed lowers this by
  // one word.
  int32_t sp() const { return m->cpu.r[15]; }
  // The last word of the data memory, and the value of sp() while the stack is empty; tests
  // compare the two to see that nothing was left behind.
  int32_t top() const { return m->cpu.dataSize - 1; }

  scriptMachineDef *m;
  int result;
  std::vector<std::string> errors;
};

// Calls f twice through the embedding interface, each a run nested in the
// one that called here; the second call starts from what the first left.
int32_t twice(scriptMachineDef *m, int32_t f, int32_t x) {
  // The run's own result is not looked at: when a run is refused, x simply becomes what R0 holds,
  // which the test of the stop request relies on. With addThree and x = 4 the rounds give 7 and
  // then 10, and each takes its one argument off again, so the interrupted run finds its stack as
  // it was.
  for (int i = 0; i < 2; i++) {
    zkScriptAddIntParam(m, x);
    zkScriptRunFunc(m, f);
    x = zkScriptGetIntParam(m);
    zkScriptUnstack(m, 1);
  }
  return x;
}

const char *kSource =
    "vardef int counter;\n"
    "vardef int table[3];\n"
    "vardef float ratio;\n"
    "funcdef int sub(int a, int b)\n"
    "{\n"
    "  /* a comment line */\n"
    "  return a - b;\n"
    "}\n"
    "funcdef void nothing(void) { }\n"
    "funcdef float half(float f) { return f / 2.0; }\n"
    "funcdef char code(char c) { return c; }\n"
    "funcdef int addThree(int a) { counter = counter + 1; return a + 3; }\n"
    "funcdef int nested(int x) { vardef int keep; keep = x * 100; return twice(&addThree, x) + "
    "keep; }\n"
    "funcdef int deep(int n) { if (n == 0) return 0; return twice(&deep, n - 1) + 1; }\n"
    "funcdef void spin(void) { vardef int i; i = 0; while (true) i = i + 1; }\n"
    "funcdef int down(int n) { return down(n + 1); }\n"
    "funcdef int count(int n) { vardef int i; i = 0; while (i < n) i = i + 1; return i; }\n";

TEST(ScriptEmbedding, AFreedMachineLeavesNoBlock) {
  // The script is both built and freed inside the lambda, so a block of its tables that the report
  // still names has outlived its machine.
  std::string report = trackedReportDuring([] { Compiled s(kSource); });
  // Checked first because an empty report would pass the next test without showing anything: the
  // file name is not found in it either.
  ASSERT_NE(report.find("=> "), std::string::npos) << "no report: " << report;
  EXPECT_EQ(report.find("zkabsreg.cpp"), std::string::npos) << "the tables of functions and globals stay:\n" << report;
}

TEST(ScriptEmbedding, AnswersQueriesOfFunctionsAndGlobals) {
  Compiled s(kSource);
  ASSERT_EQ(s.result, 1);
  EXPECT_GT(s.adr("sub"), 0);
  // Address 0 means that there is no such function, so a host can test the address before it runs
  // it.
  EXPECT_EQ(s.adr("missing"), 0);
  EXPECT_EQ(zkScriptGetFuncNumParams(s.m, "sub"), 2);
  EXPECT_EQ(zkScriptGetFuncNumParams(s.m, "missing"), -1);
  EXPECT_STREQ(zkScriptGetFuncParamType(s.m, "half", 0), "float");
  // sub has parameters 0 and 1, so 2 is the first index past them. Queries about a function's
  // types answer with an empty string where there is nothing to tell, those about globals below
  // with null.
  EXPECT_STREQ(zkScriptGetFuncParamType(s.m, "sub", 2), "");
  EXPECT_STREQ(zkScriptGetFuncParamType(s.m, "sub", -1), "");
  EXPECT_STREQ(zkScriptGetFuncReturnType(s.m, "nothing"), "void");
  EXPECT_STREQ(zkScriptGetFuncReturnType(s.m, "half"), "float");
  EXPECT_STREQ(zkScriptGetFuncReturnType(s.m, "missing"), "");

  EXPECT_EQ(zkScriptNumGlobalVariables(s.m), 3);
  ASSERT_GE(s.global("counter"), 0);
  ASSERT_GE(s.global("table"), 0);
  ASSERT_GE(s.global("ratio"), 0);
  EXPECT_STREQ(zkScriptGetGlobalVariableType(s.m, s.global("ratio")), "float");
  // Sizes are counted in words, not bytes: table[3] is 3.
  EXPECT_EQ(zkScriptGetGlobalVariableSize(s.m, s.global("table")), 3);
  EXPECT_EQ(zkScriptGetGlobalVariableName(s.m, 3), nullptr);
  EXPECT_EQ(zkScriptGetGlobalVariableType(s.m, 3), nullptr);
  EXPECT_EQ(zkScriptGetGlobalVariableAdr(s.m, -1), nullptr);
  EXPECT_EQ(zkScriptGetGlobalVariableSize(s.m, 3), 0);
  // The value is written straight into the machine's data memory; addThree then adds 1 to it, and
  // 41 becomes 42. The argument 1 only feeds the result, which is not read here.
  s.word("counter") = 41;
  zkScriptAddIntParam(s.m, 1);
  zkScriptRunFunc(s.m, s.adr("addThree"));
  zkScriptUnstack(s.m, 1);
  EXPECT_EQ(s.word("counter"), 42) << "the host reads and writes globals in place";
}

TEST(ScriptEmbedding, CodeHandedAsAFileCompilesAsTheSameText) {
  FILE *file = tmpfile();
  ASSERT_NE(file, nullptr);
  fputs(kSource, file);
  scriptMachineDef *m = zkScriptNewMachine(0);
  // Null code and a text that is no declaration are refused with 0, and the machine stays fit for
  // use: the same one takes the file and compiles it below.
  EXPECT_EQ(zkScriptAddFileCode(m, nullptr), 0);
  EXPECT_EQ(zkScriptAddStringCode(m, nullptr), 0);
  EXPECT_EQ(zkScriptRegisterVariable(m, nullptr, "no declaration"), 0);
  // The machine reads the file from its start, whatever was written last.
  EXPECT_EQ(zkScriptAddFileCode(m, file), (int)strlen(kSource));
  // Closing the file before compiling shows that its text was taken over when it was added.
  fclose(file);
  EXPECT_EQ(zksCompile(nullptr, m, hostLibrary), 1);
  Compiled text(kSource);
  EXPECT_GT(zkScriptGetFuncAdr(m, "down"), 0);
  // down stands near the end of the source, so an equal address means that the code before it came
  // out equally long from the file and from the string.
  EXPECT_EQ(zkScriptGetFuncAdr(m, "down"), text.adr("down"));
  zkScriptFreeMachine(m);
}

TEST(ScriptEmbedding, CallsWithArgumentsAndLeavesTheStackEmpty) {
  Compiled s(kSource);
  EXPECT_EQ(zkScriptAddIntParam(s.m, 3), 1);  // b, pushed first
  zkScriptAddIntParam(s.m, 10);               // a
  EXPECT_EQ(zkScriptRunFunc(s.m, s.adr("sub")), 1);
  // The result is read while the arguments are still on the stack; reading it pops nothing, as the
  // next check shows.
  EXPECT_EQ(zkScriptGetIntParam(s.m), 7);
  EXPECT_EQ(s.sp(), s.top() - 2) << "the arguments alone are left";
  zkScriptUnstack(s.m, 2);
  EXPECT_EQ(s.sp(), s.top());

  zkScriptAddFloatParam(s.m, 5.0f);
  zkScriptRunFunc(s.m, s.adr("half"));
  EXPECT_EQ(zkScriptGetFloatParam(s.m), 2.5f);
  zkScriptUnstack(s.m, 1);

  // As a signed char 0xE9 is -23. The script sees the unsigned code 256 - 23 = 233, so characters
  // above 127 do not turn negative.
  zkScriptAddCharParam(s.m, (signed char)0xE9);
  zkScriptRunFunc(s.m, s.adr("code"));
  EXPECT_EQ(zkScriptGetIntParam(s.m), 233);
  // Only one argument is there to drop; the count of 5 stops at the empty stack instead of moving
  // the pointer past the data memory.
  zkScriptUnstack(s.m, 5);
  EXPECT_EQ(s.sp(), s.top()) << "a count beyond the arguments";

  // The addresses just outside the code on either side: codeSize is the first index past its end.
  // Such a call fails before anything is left on the stack.
  for (int32_t bad : {-1, s.m->cpu.codeSize}) {
    EXPECT_EQ(zkScriptRunFunc(s.m, bad), 0);
    EXPECT_EQ(s.sp(), s.top());
  }
  // Arguments fill every word above the five of the globals, and no more.
  int pushed = 0;
  while (zkScriptAddIntParam(s.m, pushed)) pushed++;
  // top() + 1 is the number of data words, and the globals hold 5 of them at the bottom. The push
  // that no longer fits returns 0 and changes nothing, which also keeps the globals from being
  // overwritten.
  EXPECT_EQ(pushed, s.top() + 1 - 5);
  zkScriptUnstack(s.m, pushed);
  // Neither the two bad addresses nor the refused push raised a run-time error: they are told by
  // return values alone.
  EXPECT_TRUE(s.errors.empty());
}

TEST(ScriptEmbedding, ABoolArgumentIsOneForAnyNonZeroValue) {
  Compiled s(kSource);
  // 0x100 has an empty low byte and INT32_MIN only its top bit set, so a conversion that cut the
  // value to a byte or tested for greater than zero would fail here.
  const struct { int value, pushed; } cases[] = {{0, 0}, {1, 1}, {-5, 1}, {0x100, 1}, {INT32_MIN, 1}};
  for (const auto &c : cases) {
    EXPECT_EQ(zkScriptAddBoolParam(s.m, c.value), 1);  // b
    zkScriptAddIntParam(s.m, 10);                      // a
    zkScriptRunFunc(s.m, s.adr("sub"));
    // sub makes the pushed word visible: -5 is pushed as 1, and 10 - 1 gives 9.
    EXPECT_EQ(zkScriptGetIntParam(s.m), 10 - c.pushed) << c.value;
    zkScriptUnstack(s.m, 2);
  }
  EXPECT_EQ(s.sp(), s.top());
}

TEST(ScriptEmbedding, OnlyLiveBlocksOfTheScriptHeapCountAsAllocated) {
  Compiled s(kSource);
  void *block = zksMalloc(s.m, 16);
  ASSERT_NE(block, nullptr);
  // An address of the host's own stack: valid memory, but not a block of the script heap.
  int onStack = 0;
  EXPECT_EQ(zksIsAllocated(s.m, block), 1);
  EXPECT_EQ(zksIsAllocated(s.m, &onStack), 0);
  EXPECT_EQ(zksIsAllocated(s.m, nullptr), 0);
  zksFree(s.m, block);
  // The freed block is passed as an address to look up, and it no longer counts.
  EXPECT_EQ(zksIsAllocated(s.m, block), 0);
}

TEST(ScriptEmbedding, NestedRunsPutBackTheRunTheyInterrupt) {
  Compiled s(kSource);
  ASSERT_EQ(s.result, 1);
  zkScriptAddIntParam(s.m, 4);
  EXPECT_EQ(zkScriptRunFunc(s.m, s.adr("nested")), 1);
  // addThree turns 4 into 7 and 7 into 10, and keep adds 4 * 100. The sum 410 comes out only if
  // the local keep survives the two runs made in between.
  EXPECT_EQ(zkScriptGetIntParam(s.m), 4 + 3 + 3 + 400);
  EXPECT_EQ(s.word("counter"), 2);
  zkScriptUnstack(s.m, 1);
  EXPECT_EQ(s.sp(), s.top());

  // Each level of deep runs the next twice from inside a host function.
  zkScriptAddIntParam(s.m, 6);
  EXPECT_EQ(zkScriptRunFunc(s.m, s.adr("deep")), 1);
  // deep(n) is deep(deep(n - 1)) + 1, which works out to n, so 6 comes back. On the way deep is
  // entered 127 times, as each level runs the one below twice: 1, 3, 7 and so on up to 127.
  EXPECT_EQ(zkScriptGetIntParam(s.m), 6);
  zkScriptUnstack(s.m, 1);
  EXPECT_EQ(s.sp(), s.top());
  EXPECT_TRUE(s.errors.empty());
}

TEST(ScriptEmbedding, RunawayScriptsEndWithAMessageAndTheMachineStaysUsable) {
  Compiled s(kSource);
  // Four slices, so that spin is ended by the budget while the count run below, which needs more
  // than one slice, still fits.
  zkScriptSetBudget(s.m, 4 * RM_CHECK_STEPS);
  EXPECT_EQ(zkScriptRunFunc(s.m, s.adr("spin")), 0);
  EXPECT_EQ(zkScriptStopReason(s.m), RM_STOP_BUDGET);
  EXPECT_EQ(s.sp(), s.top()) << "the stack as the host left it";
  // The budget is for each outermost run: the next one has all of it, and
  // a loop of a few slices' steps ends within it.
  zkScriptAddIntParam(s.m, RM_CHECK_STEPS / 2);
  EXPECT_EQ(zkScriptRunFunc(s.m, s.adr("count")), 1);
  EXPECT_EQ(zkScriptGetIntParam(s.m), RM_CHECK_STEPS / 2);
  EXPECT_GT(s.m->cpu.steps, RM_CHECK_STEPS) << "more than one slice";
  zkScriptUnstack(s.m, 1);

  // A budget of 0 sets no limit: down is ended by the full stack and not by its number of steps.
  zkScriptSetBudget(s.m, 0);
  zkScriptAddIntParam(s.m, 0);
  EXPECT_EQ(zkScriptRunFunc(s.m, s.adr("down")), 0);
  EXPECT_EQ(zkScriptStopReason(s.m), RM_STOP_FAULT);
  EXPECT_EQ(s.sp(), s.top() - 1) << "the argument alone is left, not the frames of the recursion";
  zkScriptUnstack(s.m, 1);
  // One message for each stopped run, in the order of the runs; the successful count run between
  // them added none.
  EXPECT_EQ(s.errors, (std::vector<std::string>{"Instruction Budget Exceeded", "Stack Overflow"}));
  EXPECT_EQ(s.sp(), s.top());

  // The same machine has been stopped twice by now, and an ordinary call still gives 9 - 1 = 8 and
  // ends at the HALT.
  zkScriptAddIntParam(s.m, 1);
  zkScriptAddIntParam(s.m, 9);
  EXPECT_EQ(zkScriptRunFunc(s.m, s.adr("sub")), 1);
  EXPECT_EQ(zkScriptGetIntParam(s.m), 8);
  EXPECT_EQ(zkScriptStopReason(s.m), RM_STOP_HALT);
  zkScriptUnstack(s.m, 2);

  // A host that filled the stack with arguments cannot start a call: its
  // return address has no room, and the call fails saying so.
  int pushed = 0;
  while (pushed <= s.top() && zkScriptAddIntParam(s.m, pushed)) pushed++;
  // count is a valid function and its address is good, so the failure can only come from the
  // missing room.
  EXPECT_EQ(zkScriptRunFunc(s.m, s.adr("count")), 0);
  EXPECT_EQ(zkScriptStopReason(s.m), RM_STOP_FAULT);
  zkScriptUnstack(s.m, pushed);
  EXPECT_EQ(s.sp(), s.top());
  EXPECT_EQ(s.errors.back(), "Stack Overflow");
}

TEST(ScriptEmbedding, AStopRequestEndsEveryNestedRun) {
  Compiled s(
      "funcdef int loop(int x) { while (true) x = x + 1; return x; }\n"
      "funcdef int outer(int x) { return twice(&loop, x); }\n");
  ASSERT_EQ(s.result, 1);
  int polls = 0;
  // The function answers yes from the third poll on and keeps doing so, which is why the second
  // run that twice starts is refused too.
  zkScriptSetStopFunc(
      s.m, [](void *data) -> int { return ++*static_cast<int *>(data) >= 3; }, &polls);
  zkScriptAddIntParam(s.m, 0);
  EXPECT_EQ(zkScriptRunFunc(s.m, s.adr("outer")), 0);
  EXPECT_EQ(zkScriptStopReason(s.m), RM_STOP_REQUEST);
  // twice's second run was refused and left R0 0, which twice handed back
  // as the outer run stopped.
  EXPECT_EQ(zkScriptGetIntParam(s.m), 0);
  // A single message, although the inner run was stopped, the next one refused and the outer one
  // stopped after them.
  EXPECT_EQ(s.errors, std::vector<std::string>{"Execution Stopped"}) << "the outer run stops too";
  zkScriptUnstack(s.m, 1);
  EXPECT_EQ(s.sp(), s.top());
}

// The compiler folds operators on constants itself: each folded result must be what the machine
// computes from the same values at run time. r<i> computes operator i from its arguments,
// f<i>_<k> returns it on the constants of pair k; comparisons answer 1 or 0 through an if.
TEST(ScriptEmbedding, ConstantsTheCompilerFoldsEqualWhatTheMachineComputes) {
  struct Pair {
    const char *a, *b;
  };
  // Chosen for the edges: sums and products that overflow 32 bits, shifts by 33 and by -1, and
  // division and remainder with negative operands. No second operand is 0, so that / and % can run
  // on every pair.
  const std::vector<Pair> ints = {{"7", "-2"},           {"-7", "2"}, {"2147483647", "1"}, {"1", "33"},
                                  {"-2147483647", "-2"}, {"-8", "1"}, {"5", "5"},          {"3", "5"},
                                  {"-1", "31"},          {"9", "-1"}, {"-9", "-1"},        {"65536", "65537"}};
  // 0.1 and 0.2 have no exact binary form, so their results depend on rounding; -0.0 brings in the
  // signed zero.
  const std::vector<Pair> floats = {{"1.5", "-2.25"}, {"0.1", "0.2"}, {"3.0", "7.0"}, {"2.5", "2.5"}, {"-0.0", "0.5"}};
  const struct {
    const char *op;
    bool isFloat, compares;
  } ops[] = {{"+", 0, 0},  {"-", 0, 0},  {"*", 0, 0},  {"/", 0, 0}, {"%", 0, 0},  {"&", 0, 0},  {"|", 0, 0},
             {"^", 0, 0},  {"<<", 0, 0}, {">>", 0, 0}, {">", 0, 1}, {">=", 0, 1}, {"==", 0, 1}, {"<=", 0, 1},
             {"<", 0, 1},  {"!=", 0, 1}, {"+", 1, 0},  {"-", 1, 0}, {"*", 1, 0},  {"/", 1, 0},  {">", 1, 1},
             {">=", 1, 1}, {"==", 1, 1}, {"<=", 1, 1}, {"<", 1, 1}, {"!=", 1, 1}};
  // For a and b with ">" this gives "if (a > b) return 1; return 0;", with "+" it gives "return a
  // + b;". The same builder serves both kinds of function, so they differ in their operands alone.
  auto body = [](const std::string &a, const std::string &op, const std::string &b, bool compares) {
    return compares ? "if (" + a + " " + op + " " + b + ") return 1; return 0;"
                    : "return " + a + " " + op + " " + b + ";";
  };
  std::string source;
  for (size_t i = 0; i < std::size(ops); i++) {
    std::string type = ops[i].isFloat ? "float" : "int", ret = ops[i].compares ? "int" : type;
    std::string n = std::to_string(i);
    // Operator 0 is the int "+", so r0 is "return a + b;" on its arguments, and f0_0 is "return
    // (7) + (-2);" on the first pair.
    source += "funcdef " + ret + " r" + n + "(" + type + " a, " + type + " b) { " +
              body("a", ops[i].op, "b", ops[i].compares) + " }\n";
    const std::vector<Pair> &pairs = ops[i].isFloat ? floats : ints;
    // Each constant is put in parentheses so that its minus sign stays with the number, whatever
    // operator stands before it.
    for (size_t k = 0; k < pairs.size(); k++)
      source +=
          "funcdef " + ret + " f" + n + "_" + std::to_string(k) + "(void) { " +
          body(std::string("(") + pairs[k].a + ")", ops[i].op, std::string("(") + pairs[k].b + ")", ops[i].compares) +
          " }\n";
  }
  Compiled s(source);
  ASSERT_EQ(s.result, 1);

  // The result word is read as an int for float operators as well, so floats are compared bit for
  // bit. That is stricter than ==, which takes 0.0 and -0.0 for equal.
  auto result = [&](const std::string &name) {
    zkScriptRunFunc(s.m, s.adr(name.c_str()));
    return zkScriptGetIntParam(s.m);
  };
  for (size_t i = 0; i < std::size(ops); i++) {
    const std::vector<Pair> &pairs = ops[i].isFloat ? floats : ints;
    for (size_t k = 0; k < pairs.size(); k++) {
      if (ops[i].isFloat) {
        // b goes first and a last, as the first parameter is pushed last. For - and / the other
        // order would compute a different value.
        zkScriptAddFloatParam(s.m, strtof(pairs[k].b, nullptr));
        zkScriptAddFloatParam(s.m, strtof(pairs[k].a, nullptr));
      } else {
        zkScriptAddIntParam(s.m, (int32_t)strtol(pairs[k].b, nullptr, 10));
        zkScriptAddIntParam(s.m, (int32_t)strtol(pairs[k].a, nullptr, 10));
      }
      int32_t computed = result("r" + std::to_string(i));
      // Only the r functions took arguments; the f functions have none, so nothing is dropped
      // after their call.
      zkScriptUnstack(s.m, 2);
      EXPECT_EQ(result("f" + std::to_string(i) + "_" + std::to_string(k)), computed)
          << pairs[k].a << " " << ops[i].op << " " << pairs[k].b;
    }
  }
  EXPECT_TRUE(s.errors.empty());
}

TEST(ScriptEmbedding, BreakpointsBySourceLine) {
  Compiled s(kSource);
  // The line given back is the one where the breakpoint really is, so a caller has to mark that
  // line and not the one it asked for.
  EXPECT_EQ(zkscriptAddBreakpoint(s.m, 6), 7) << "the comment line has no code";
  EXPECT_EQ(zkscriptAddBreakpoint(s.m, 1000), -1);
  EXPECT_EQ(s.m->nbLineBreakpoints, 1);
  zkScriptAddIntParam(s.m, 1);
  zkScriptAddIntParam(s.m, 2);
  EXPECT_EQ(zkScriptRunFunc(s.m, s.adr("sub")), 0);
  EXPECT_EQ(zkScriptStopReason(s.m), RM_STOP_BREAKPOINT);
  // A run stopped at a breakpoint leaves its frame in place for a debugger to look at. Unstacking
  // drops it together with the two arguments, even with a count of 0.
  zkScriptUnstack(s.m, 0);
  EXPECT_EQ(s.sp(), s.top()) << "what the stopped run left is dropped";
  EXPECT_EQ(zkscriptRmBreakpoint(s.m, 7), 1);
  EXPECT_EQ(zkscriptRmBreakpoint(s.m, 7), 0);
  // Breakpoints are held twice, by line in the script machine and in the cpu; removing one has to
  // clear both.
  EXPECT_EQ(s.m->cpu.nbBreakpoints, 0);

  // Removing one of three keeps the others in their order.
  for (int line : {7, 10, 12}) EXPECT_EQ(zkscriptAddBreakpoint(s.m, line), line);
  EXPECT_EQ(zkscriptRmBreakpoint(s.m, 10), 1);
  ASSERT_EQ(s.m->nbLineBreakpoints, 2);
  EXPECT_EQ(s.m->lineBreakpoints[0].line, 7);
  EXPECT_EQ(s.m->lineBreakpoints[1].line, 12);
  EXPECT_EQ(s.m->cpu.nbBreakpoints, 2);
  EXPECT_EQ(zkscriptAddBreakpoint(s.m, -3), 4) << "a line before the first is the first line with code";
}

TEST(ScriptEmbedding, MessagesComeInOrderThenNone) {
  Compiled s(
      "funcdef void f(void) { vardef int unused; x = 1; }\n"
      "funcdef void g(void) { y = 2; }\n");
  EXPECT_EQ(s.result, 0);
  std::vector<std::string> messages;
  // The loop copies each message as it comes, and a null pointer ends it.
  for (const char *t; (t = zkScriptGetNextError(s.m));) messages.push_back(t);
  ASSERT_GE(messages.size(), 2u);
  EXPECT_EQ(messages[0].rfind("Error(1) : ", 0), 0u) << messages[0];
  size_t second = 0;
  while (second < messages.size() && messages[second].rfind("Error(2) : ", 0) != 0) second++;
  EXPECT_LT(second, messages.size()) << "the second line's error follows";
  // Asked twice, since the end must last: a further call does not start over with the first
  // message.
  EXPECT_EQ(zkScriptGetNextError(s.m), nullptr);
  EXPECT_EQ(zkScriptGetNextError(s.m), nullptr);
}

TEST(ScriptEmbedding, AForgedOrFreedStringIsNullAndTheScriptGoesOn) {
  Compiled s(
      "funcdef int lengths(int forged) {\n"
      "  vardef string s; vardef int a, b;\n"
      "  s = stringFromInt(12345);\n"
      "  a = stringLen(s);\n"
      "  stringFree(s);\n"
      "  b = stringLen(s) * 10;\n"
      "  return a * 100 + b + stringLen(stringSub(s, 0, 1)) + forged;\n"
      "}\n"
      "funcdef int punned(int value) { return stringLen(forge(value)); }\n");
  ASSERT_EQ(s.result, 1);
  zkScriptAddIntParam(s.m, 7);
  EXPECT_EQ(zkScriptRunFunc(s.m, s.adr("lengths")), 1);
  // a is 5, the length of "12345". The freed string has length -1, which gives b = -10, and
  // cutting a piece out of it gives a string that has length -1 too: 500 - 10 - 1 + 7 = 496.
  EXPECT_EQ(zkScriptGetIntParam(s.m), 5 * 100 - 10 - 1 + 7);
  zkScriptUnstack(s.m, 1);
  // The last word is a live handle plus one: even next to a real string, a word that is not
  // exactly a handle reads as null.
  for (int32_t forged : {1, 0x12345, -1, (int32_t)zksStrNewFromStr(s.m, "abc") + 1}) {
    zkScriptAddIntParam(s.m, forged);
    EXPECT_EQ(zkScriptRunFunc(s.m, s.adr("punned")), 1);
    EXPECT_EQ(zkScriptGetIntParam(s.m), -1) << forged;
    zkScriptUnstack(s.m, 1);
  }
  EXPECT_TRUE(s.errors.empty());
}

char *showSpecial(scriptMachineDef *, const char *name, int) { return gStrdup(name); }

TEST(ScriptEmbedding, DisplayFunctionsReachTheirTypes) {
  // Only the extern declaration takes effect: special gets its display function below, while
  // notExtern, declared with its members, stays without one.
  zksRegisterDisplayType("extern typedef special;", showSpecial);
  zksRegisterDisplayType("typedef notExtern struct { int a; };", showSpecial);
  // The types are made by hand and live on this function's stack; the list only links to them, so
  // freeing it must leave them alone.
  scriptTypeDef special = {}, other = {};
  special.name = (char *)"special";
  other.name = (char *)"notExtern";
  listDef *types = nullptr;
  addElem(&types, &special);
  addElem(&types, &other);
  setDiplayType(types);
  EXPECT_EQ(special.display, showSpecial);
  EXPECT_EQ(other.display, nullptr);
  freeList(&types);

  // The 1 asks for debug information; the check below expects the library's own type intList to
  // have a display function on such a machine.
  Compiled s("vardef intList l;\n", 1);
  scriptTypeDef *list = nullptr;
  for (listDef *t = s.m->types; t; t = t->next)
    if (strcmp(((scriptTypeDef *)t->element)->name, "intList") == 0) list = (scriptTypeDef *)t->element;
  ASSERT_NE(list, nullptr);
  EXPECT_NE(list->display, nullptr) << "a machine made with debug information";
}

// The documentation switch is process-wide: set for a test, put back after.
class ScriptDocumentation : public ::testing::Test {
 protected:
  // The switch is set before a test's body makes its machine, so that what is registered on it is
  // documented from the start.
  void SetUp() override { zkScriptKeepDoc(1); }
  void TearDown() override { zkScriptKeepDoc(0); }
  testsupport::TempDir dir;
};

TEST_F(ScriptDocumentation, TypesAreDocumentedMemberByMember) {
  scriptMachineDef *m = zkScriptNewMachine(0);
  zkScriptRegisterType(m, "typedef zkgWinPos enum = { zkgRight, zkgTop };", "Positions", nullptr);
  zkScriptRegisterType(m, "typedef pair struct { int a; int b; };", "Two ints", nullptr);
  zkScriptRegisterVariable(m, "vardef string zkmScriptIdentifier;", "Its identity");
  zkScriptAddToDoc(m, "<HR>");
  // Entries stand in the order of the calls. Each ';' inside a struct starts a new indented line,
  // so the last member leaves an empty one before the brace; an enum's last name has no comma
  // after it and leaves none. The variable is shown without its "vardef".
  EXPECT_EQ(std::string(m->doc),
            "<B>typedef zkgWinPos enum = {<BR>&nbsp;&nbsp; zkgRight,<BR>&nbsp;&nbsp; zkgTop "
            "<BR>};</B><BR><BLOCKQUOTE>Positions</BLOCKQUOTE>\n"
            "<B>typedef pair struct {<BR>&nbsp;&nbsp; int a;<BR>&nbsp;&nbsp; int b;<BR>&nbsp;&nbsp; "
            "<BR>};</B><BR><BLOCKQUOTE>Two ints</BLOCKQUOTE>\n"
            "<B>string zkmScriptIdentifier;</B><BR><BLOCKQUOTE>Its identity</BLOCKQUOTE>\n"
            "<HR><BR>");
  // Without a machine every call of the reference does nothing.
  zksDocHeading(nullptr, 1, "none", "None");
  zksDocEntry(nullptr, "none", "None");
  zkScriptAddToDoc(nullptr, "none");
  zksDocClose(nullptr);
  // Removing the text also ends the collecting: the later addition is dropped, doc stays null, and
  // saving reports 0.
  zkScriptRemoveDoc(m);
  zkScriptAddToDoc(m, "more");
  EXPECT_EQ(m->doc, nullptr);
  EXPECT_EQ(zkScriptSaveDoc(m, dir.file("none.html").c_str()), 0);
  zkScriptFreeMachine(m);
}

TEST_F(ScriptDocumentation, TheReferenceIsSplitBesideItsFile) {
  // The script itself registers no documentation; the functions looked for in the reference come
  // from the library that zksCompile brings in.
  Compiled s("funcdef void f(void) { }\n");
  std::string path = dir.file("ref.html");
  ASSERT_EQ(zkScriptSaveDoc(s.m, path.c_str()), 1);
  std::string ref = testsupport::readFile(path);
  EXPECT_NE(ref.find("<H1>zkScript Functions Lists</H1>"), std::string::npos);
  EXPECT_NE(ref.find("stringFind(string s, string p, int pos);"), std::string::npos);
  EXPECT_FALSE(testsupport::readFile(dir.file("index.html")).empty());
  EXPECT_FALSE(testsupport::readFile(dir.file("toc.html")).empty());
}

TEST(ScriptEmbedding, WithoutKeptDocumentationNothingIsWritten) {
  testsupport::TempDir dir;
  Compiled s("funcdef void f(void) { }\n");
  // Here the text is empty but not null, unlike after zkScriptRemoveDoc, so saving counts as done
  // and returns 1 with an empty file.
  EXPECT_STREQ(s.m->doc, "");
  EXPECT_EQ(zkScriptSaveDoc(s.m, dir.file("ref.html").c_str()), 1);
  EXPECT_TRUE(testsupport::readFile(dir.file("ref.html")).empty());
}

}  // namespace
