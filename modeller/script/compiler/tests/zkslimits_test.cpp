// Scripts that ask for more than can be held, compiled and run on the real
// machine: each request is refused by its operation (a null array, a string
// or list left as it was, a compile error) and the script or the program
// goes on; the block limit is lowered where a row puts its boundary on a
// small request.
#include <gtest/gtest.h>

#include <string>

#include "sparsefile_fixture.h"
#include "zkstest.h"

using zkstest::Script;

namespace {

struct Row {
  const char *name;
  long long blockLimit;  // 0: the allocator's own
  int64_t heapLimit;     // 0: the machine's own
  const char *body;      // of main, after "vardef intDArray a; vardef int i;"
  const char *printed;
};

const Row kRows[] = {
    {"a count past the machine's heap", 0, 0, "a = intDArrayNew(67108865); printInt(intDArrayGetNumElems(a));", "-1\n"},
    {"a count whose bytes wrap an int to a few", 0, 0,
     "a = intDArrayNew(1073741825); printInt(intDArrayGetNumElems(a));", "-1\n"},
    {"a count whose bytes wrap an int negative", 0, 0,
     "a = intDArrayNew(536870913); printInt(intDArrayGetNumElems(a));", "-1\n"},
    {"a negative count", 0, 0, "a = intDArrayNew(-1); printInt(intDArrayGetNumElems(a));", "-1\n"},
    {"a resize that wraps keeps the array", 0, 0,
     "a = intDArrayNew(4); intDArrayResize(a, 1073741825); printInt(intDArrayGetNumElems(a));", "4\n"},
    // a block holds 12 bytes of guards beside the elements
    {"floats just past one block", 1 << 20, 0,
     "vardef floatDArray f; f = floatDArrayNew(262142); printInt(floatDArrayGetNumElems(f));"
     "f = floatDArrayNew(262141); printInt(floatDArrayGetNumElems(f));",
     "-1\n262141\n"},
    {"a string doubled past one block stops at the last that fits", 1 << 16, 0,
     "vardef string s; s = stringDup(\"0123456789abcdef\");"
     "for (i = 0; i < 20; i++) stringCat(s, s); printInt(stringLen(s));",
     "32768\n"},
    {"list elements past the heap are refused one by one", 0, 1 << 16,
     "vardef intList l; l = intListNew();"
     "for (i = 0; i < 100000 && intListNumElems(l) == i; i++) intListAddElem(l, i);"
     "printBool(intListNumElems(l) > 1000 && intListNumElems(l) < 100000);",
     "error: No memory left for another list element\ntrue\n"},
};

}  // namespace

TEST(ScriptLimits, EachRequestPastWhatCanBeHeldIsRefusedAndTheScriptGoesOn) {
  for (const Row &row : kRows) {
    SCOPED_TRACE(row.name);
    Script script(std::string("funcdef void main(void) {\n vardef intDArray a; vardef int i;\n ") + row.body +
                  "\n printInt(7);\n}\n");
    ASSERT_EQ(script.result, 1) << (script.messages.empty() ? "" : script.messages[0]);
    if (row.heapLimit) script.machine->cpu.heapLimit = row.heapLimit;
    BlockLimit limit(row.blockLimit ? row.blockLimit : -1);
    EXPECT_EQ(script.run(), std::string(row.printed) + "7\n");
  }
}

TEST(ScriptLimits, GlobalsPastOneBlockAreACompileErrorAndTheMachineStaysUsable) {
  const std::string source =
      "typedef big int[1000000];\n"
      "vardef big g;\n"
      "funcdef void main(void) { g[999999] = 5; printInt(g[999999]); }\n";
  {
    BlockLimit limit(1 << 20);
    Script script(source);
    EXPECT_EQ(script.result, 0);
    ASSERT_FALSE(script.messages.empty());
    EXPECT_NE(script.messages[0].find("more memory than can be held"), std::string::npos) << script.messages[0];
    EXPECT_LT(script.machine->cpu.dataSize, 1000000) << "the data memory is the one it had";
  }
  Script script(source);
  ASSERT_EQ(script.result, 1);
  EXPECT_EQ(script.run(), "5\n");
}

// Source given as text is held to the length of a script file: one byte
// more is refused as it is given and the compilation fails with the
// compiler's error; the next compilation of the machine's process works.
TEST(ScriptLimits, SourceTextPastTheFileLimitIsACompileError) {
  const std::string program = "funcdef void main(void) { printInt(7); }\n/*";
  const struct {
    const char *name;
    size_t length;  // with the line end the buffer adds
    bool compiled;
  } rows[] = {
      {"text as long as a file may be", ZKS_FILE_LIMIT, true},
      {"one byte more", ZKS_FILE_LIMIT + 1u, false},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    std::string text = program + std::string(row.length - 3 - program.size(), 'x') + "*/";
    Script script(text);
    EXPECT_EQ(script.result, row.compiled ? 1 : 0);
    if (row.compiled) {
      EXPECT_EQ(script.run(), "7\n");
    } else {
      ASSERT_FALSE(script.messages.empty());
      EXPECT_NE(script.messages[0].find("the program needs more memory than can be held: a source text"),
                std::string::npos)
          << script.messages[0];
    }
  }
  Script after("funcdef void main(void) { printInt(8); }\n");
  EXPECT_EQ(after.result, 1) << "the refusal is not kept for the next compilation";
}

// A script whose syntax tree would take more than one block is refused
// with the compiler's error, the parse cut short, and the program goes on.
TEST(ScriptLimits, ASyntaxTreePastOneBlockIsACompileError) {
  std::string body;
  for (int i = 0; i < 2000; i++) body += "i = i + 1;\n";
  const std::string source = "funcdef void main(void) {\n vardef int i;\n i = 0;\n" + body + " printInt(i);\n}\n";
  const struct {
    const char *name;
    long long limit;
    bool compiled;
  } rows[] = {{"a tree that fits", 4 << 20, true}, {"a tree past the block", 64 << 10, false}};
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    BlockLimit limit(row.limit);
    Script script(source);
    EXPECT_EQ(script.result, row.compiled ? 1 : 0);
    if (row.compiled) {
      EXPECT_EQ(script.run(), "2000\n");
      continue;
    }
    bool reported = false;
    for (const std::string &m : script.messages)
      reported |= m.find("the program needs more memory than can be held: its syntax tree") != std::string::npos;
    EXPECT_TRUE(reported) << (script.messages.empty() ? "no message" : script.messages[0]);
  }
}
