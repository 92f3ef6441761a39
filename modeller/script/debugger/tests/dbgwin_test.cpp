// The source debug window through the real port layer, headless, on a
// recursive fib: a breakpoint set in the margin, Run (F5), step into (F7)
// and over (F6) with the locals, and a host call waiting in the window that
// finishes once the window is closed. The value formatter is checked on its
// own with a table of types. Pictures are saved beside the test program.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <Keymap.h>
#include <TestKit.h>
#include <Window.h>

#include <string>

#include "dbgwin.h"
#include "livetest.h"
#include "porttest.h"
#include "tempdir.h"
#include "zkbe_main.h"
#include "zkscomp.h"

using namespace livetest;

namespace {

// Line 2 is the test of n, line 3 the recursion; main calls fib through
// the host, as a modeller command runs a script function.
const char* fibSource =
    "funcdef int fib(int n) {\n"
    "  if (n < 2) return n;\n"
    "  return fib(n - 1) + fib(n - 2);\n"
    "}\n"
    "funcdef void main(void) {\n"
    "\thostFib(5);\n"
    "}\n";

int32_t hostResult;
int hostDone;

int32_t hostFib(scriptMachineDef* m, int32_t n) {
  zkScriptAddIntParam(m, n);
  hostDone = zkScriptRunFunc(m, zkScriptGetFuncAdr(m, "fib"));
  hostResult = zkScriptGetIntParam(m);
  zkScriptUnstack(m, 1);
  return hostResult;
}

void hostLibrary(scriptMachineDef* m) {
  zkScriptRegisterFunc(m, ZKS_HOST(hostFib), "extern funcdef int hostFib(int n);", nullptr);
}

struct Script {
  testsupport::TempDir dir;
  std::string path;
  scriptMachineDef* m;
  explicit Script(const char* source = fibSource) {
    path = dir.path() + "/fib.zks";
    FILE* f = fopen(path.c_str(), "wb");
    fputs(source, f);
    fclose(f);
    m = zkScriptNewMachine(1);
    EXPECT_EQ(zksCompile(path.c_str(), m, hostLibrary), 1);
  }
  ~Script() { zkScriptFreeMachine(m); }
  // A call prepared as the function-call window does: argument, return
  // address 0, program counter on the function.
  void prepare(const char* name, int arg, bool withArg) {
    if (withArg) zkScriptAddIntParam(m, arg);
    zkScriptAddIntParam(m, 0);
    m->cpu.pc = zkScriptGetFuncAdr(m, name);
  }
};

std::string joined(const char* const* lines) {
  std::string s;
  for (; lines && *lines; lines++) s += std::string(*lines) + "\n";
  return s;
}

// The middle of source line n (from 1) in the window, at the left margin.
BPoint marginOf(int line) { return BPoint(14, 40 + 3 + (line - 1) * lineHeight + lineHeight / 2 + 2); }

void closeByMenu(BWindow* w) {
  clickAt(w, BPoint(22, 12));  // "File"
  shown(w);
  clickAt(w, BPoint(30, 36 + 2 * lineHeight));  // "Close", after the separator
}

}  // namespace

TEST(DebugWindowValues, FormatsEachKindOfType) {
  scriptMachineDef* m = zkScriptNewMachine(0);
  m->cpu.data[10] = 300;
  m->cpu.data[11] = 'A';
  m->cpu.data[12] = 0x3fc00000;  // 1.5
  m->cpu.data[13] = 7;
  m->cpu.data[14] = 10;  // a reference to word 10
  scriptTypeDef tInt = {}, tChar = {}, tFloat = {}, tBool = {}, tEnum = {}, tStruct = {};
  tInt.kind = ZKS_INT, tInt.size = 4;
  tChar.kind = ZKS_CHAR, tChar.size = 4;
  tFloat.kind = ZKS_FLOAT, tFloat.size = 4;
  tBool.kind = ZKS_BOOL, tBool.size = 4;
  char red[] = "red", green[] = "green";
  char* names[] = {red, green};
  tEnum.kind = ZKS_ENUM, tEnum.size = 4, tEnum.nbValues = 2, tEnum.valueNames = names;
  char a[] = "a", b[] = "b";
  char* members[] = {a, b};
  scriptTypeDef* memberTypes[] = {&tInt, &tChar};
  tStruct.kind = ZKS_STRUCT, tStruct.size = 8, tStruct.nbMembers = 2;
  tStruct.memberNames = members, tStruct.memberTypes = memberTypes;
  struct {
    scriptTypeDef* type;
    int32_t adr;
    int isRef;
    const char* expected;
  } cases[] = {
      {&tInt, 10, 0, "v = 300 (0x012c)\n"},
      {&tChar, 11, 0, "v = 'A' (0x41)\n"},
      {&tChar, 0, 0, "v = (0x00)\n"},
      {&tFloat, 12, 0, "v = 1.5\n"},
      {&tBool, 13, 0, "v = TRUE\n"},
      {&tEnum, 13, 0, "v = WRONG VALUE\n"},
      {&tInt, 14, 1, "v = 300 (0x012c)\n"},
      {&tStruct, 10, 0, "v\n  a = 300 (0x012c)\n  b = 'A' (0x41)\n"},
      {&tInt, 1 << 30, 0, "v = 0 (0x0000)\n"},  // outside the data: read as 0
  };
  for (auto& c : cases) {
    char out[256] = "";
    dbgFormatValue(m, c.type, "v", c.adr, nullptr, c.isRef, out, sizeof out);
    EXPECT_STREQ(out, c.expected) << c.expected;
  }
  char small[8] = "";
  dbgFormatValue(m, &tInt, "v", 10, nullptr, 0, small, sizeof small);
  EXPECT_STREQ(small, "v = 300");  // cut to the room given
  zkScriptFreeMachine(m);
}

TEST(DebugWindowLive, BreaksStepsAndShowsTheLocals) {
  Script s;
  s.prepare("fib", 5, true);
  std::string breaks, atBreak, afterOver;
  int lineAtBreak = -2, lineInto = -2, lineOver = -2;
  test_kit::Capture shot;
  porttest::runPort([&] { zkscriptDebugWinOpen(s.m, s.path.c_str()); },
                    [&] {
                      BWindow* w = dialog("zkScript Debug Window");
                      ASSERT_NE(w, nullptr);
                      test_kit::MouseMove(w, marginOf(2));
                      test_kit::Click(w, marginOf(2), B_SECONDARY_MOUSE_BUTTON);
                      shown(w);
                      breaks = joined(dbgWinListTexts(0));
                      test_kit::TypeKey(w, server::kRawF1 + 4);  // F5
                      shown(w);
                      lineAtBreak = dbgWinCurrentLine();
                      atBreak = joined(dbgWinListTexts(2));
                      test_kit::TypeKey(w, server::kRawF1 + 6);  // F7: line 3
                      test_kit::TypeKey(w, server::kRawF1 + 6);  // F7: into fib(n - 2)
                      shown(w);
                      lineInto = dbgWinCurrentLine();
                      test_kit::TypeKey(w, server::kRawF1 + 5);  // F6
                      shot = shown(w);
                      lineOver = dbgWinCurrentLine();
                      afterOver = joined(dbgWinListTexts(2));
                      savePicture(w, "dbgwin.png");
                      closeByMenu(w);
                    });
  EXPECT_EQ(breaks, "Line 0002\n");
  EXPECT_EQ(lineAtBreak, 1);
  EXPECT_EQ(atBreak, "n = 5 (0x0005)\n");
  // Into fib(3) (the right operand is evaluated first): its first line,
  // then over to its test of n.
  EXPECT_EQ(lineInto, 0);
  EXPECT_EQ(lineOver, 1);
  EXPECT_EQ(afterOver, "n = 3 (0x0003)\n");
  EXPECT_EQ(s.m->debugging, 0);
  // The green dot of the breakpoint in the margin of line 2, white text area.
  ASSERT_GE(shot.width, 780);
  BPoint dot = marginOf(2);
  EXPECT_TRUE(anyIn(shot, 12, (int)dot.y - 6, 18, (int)dot.y + 6, cube(24)));
  EXPECT_EQ(at(shot, 300, 300), cube(215));
}

TEST(DebugWindowLive, AWaitingCallFinishesWithoutBreakpointsOnceClosed) {
  Script s;
  s.prepare("main", 0, false);
  hostResult = -1;
  hostDone = -1;
  int waitingLine = -2;
  porttest::runPort([&] { zkscriptDebugWinOpen(s.m, s.path.c_str()); },
                    [&] {
                      BWindow* w = dialog("zkScript Debug Window");
                      ASSERT_NE(w, nullptr);
                      test_kit::Click(w, marginOf(2), B_SECONDARY_MOUSE_BUTTON);
                      test_kit::TypeKey(w, server::kRawF1 + 4);  // main calls the host
                      shown(w);
                      test_kit::TypeKey(w, server::kRawF1 + 4);  // to the breakpoint
                      shown(w);
                      waitingLine = dbgWinCurrentLine();
                      closeByMenu(w);
                    });
  EXPECT_EQ(waitingLine, 1);
  EXPECT_EQ(hostDone, 1);
  EXPECT_EQ(hostResult, 5);
  EXPECT_EQ(s.m->cpu.pc, 0);
}

TEST(DebugWindowLive, FunctionCallPreparesACallWithTypedArguments) {
  Script s("funcdef int f(int a, float b) {\n  return a;\n}\n");
  std::string locals;
  int line = -2;
  porttest::runPort([&] { zkscriptDebugWinOpen(s.m, s.path.c_str()); },
                    [&] {
                      BWindow* w = dialog("zkScript Debug Window");
                      ASSERT_NE(w, nullptr);
                      clickAt(w, BPoint(405, 390));  // "Call ..."
                      BWindow* call = dialog("Function Call");
                      ASSERT_NE(call, nullptr);
                      clickAt(call, BPoint(340, 30));
                      test_kit::TypeText(call, "3");
                      clickAt(call, BPoint(340, 55));
                      test_kit::TypeText(call, "2.5");
                      shown(call);
                      savePicture(call, "dbgfuncw.png");
                      test_kit::TypeKey(call, server::kRawEnter);
                      w = dialog("zkScript Debug Window");
                      test_kit::TypeKey(w, server::kRawF1 + 6);  // F7: into f's body
                      shown(w);
                      line = dbgWinCurrentLine();
                      locals = joined(dbgWinListTexts(2));
                      closeByMenu(w);
                    });
  EXPECT_EQ(line, 1);
  EXPECT_EQ(locals, "a = 3 (0x0003)\nb = 2.5\n");
}
