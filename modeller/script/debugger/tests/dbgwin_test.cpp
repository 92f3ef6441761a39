// The source debug window through the real port layer, headless, on a
// recursive fib: a breakpoint set in the margin, Run (F5), step into (F7)
// and over (F6) with the locals, Remove All, and a host call waiting in the
// window that finishes once the window is closed. The value formatter is
// checked on its own with a table of types. Pictures are saved beside the
// test program.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <Keymap.h>
#include <Screen.h>
#include <TestKit.h>
#include <Window.h>

#include <string>

#include "dbgwin.h"
#include "livetest.h"
#include "porttest.h"
#include "tempdir.h"
#include "zkbe_app.h"
#include "zkbe_main.h"
#include "zkmem.h"
#include "zkslib.h"

using namespace livetest;

namespace {

// Line 2 is the test of n, line 3 the recursion; main calls fib through
// the host, as a modeller command runs a script function.
const char *fibSource =
    "funcdef int fib(int n) {\n"
    "  if (n < 2) return n;\n"
    "  return fib(n - 1) + fib(n - 2);\n"
    "}\n"
    "funcdef void main(void) {\n"
    "\thostFib(5);\n"
    "}\n";

int32_t hostResult;
int hostDone;

int32_t hostFib(scriptMachineDef *m, int32_t n) {
  zkScriptAddIntParam(m, n);
  hostDone = zkScriptRunFunc(m, zkScriptGetFuncAdr(m, "fib"));
  hostResult = zkScriptGetIntParam(m);
  zkScriptUnstack(m, 1);
  return hostResult;
}

void hostLibrary(scriptMachineDef *m) {
  zkScriptRegisterFunc(m, ZKS_HOST(hostFib), "extern funcdef int hostFib(int n);", nullptr);
}

struct Script {
  testsupport::TempDir dir;
  std::string path;
  scriptMachineDef *m;
  explicit Script(const char *source = fibSource, int compiles = 1) {
    path = dir.path() + "/fib.zks";
    FILE *f = fopen(path.c_str(), "wb");
    fputs(source, f);
    fclose(f);
    m = zkScriptNewMachine(1);
    EXPECT_EQ(zksCompile(path.c_str(), m, hostLibrary), compiles);
  }
  ~Script() { zkScriptFreeMachine(m); }
  // A call prepared as the function-call window does: argument, return
  // address 0, program counter on the function.
  void prepare(const char *name, int arg, bool withArg) {
    if (withArg) zkScriptAddIntParam(m, arg);
    zkScriptAddIntParam(m, 0);
    m->cpu.pc = zkScriptGetFuncAdr(m, name);
  }
};

std::string joined(const char *const *lines) {
  std::string s;
  for (; lines && *lines; lines++) s += std::string(*lines) + "\n";
  return s;
}

// The middle of source line n (from 1) in the window, at the left margin.
BPoint marginOf(int line) { return BPoint(14, 40 + 3 + (line - 1) * lineHeight + lineHeight / 2 + 2); }

void closeByMenu(BWindow *w) {
  clickAt(w, BPoint(22, 12));  // "File"
  shown(w);
  clickAt(w, BPoint(30, 36 + 2 * lineHeight));  // "Close", after the separator
}

}  // namespace

TEST(DebugWindowSource, ShowsTabsAsFourBlanksAndDropsReturnsAndNuls) {
  const struct {
    std::string bytes, text;
    int count, maxLen;
  } cases[] = {
      {std::string("a\tb\r\n\0c\n\nlast", 13), "a    b\nc\n\nlast", 4, 6},
      {"x\n", "x\n", 1, 1},
      {"", "", 1, 0},
  };
  for (const auto &c : cases) {
    char *text = nullptr;
    dbgLineDef *lines = nullptr;
    int count = -1, maxLen = -1;
    ASSERT_EQ(dbgSourceLines(c.bytes.data(), c.bytes.size(), &text, &lines, &count, &maxLen), 1);
    EXPECT_EQ(std::string(text), c.text) << c.text;
    EXPECT_EQ(count, c.count) << c.text;
    EXPECT_EQ(maxLen, c.maxLen) << c.text;
    gFree(text);
    gFree(lines);
  }
}

TEST(DebugWindowValues, FormatsEachKindOfType) {
  scriptMachineDef *m = zkScriptNewMachine(0);
  m->cpu.data[10] = 300;
  m->cpu.data[11] = 'A';
  m->cpu.data[12] = 0x3fc00000;  // 1.5
  m->cpu.data[13] = 7;
  m->cpu.data[14] = 10;  // a reference to word 10
  m->cpu.data[15] = ' ';
  m->cpu.data[16] = 31;
  m->cpu.data[17] = 1;
  m->cpu.data[18] = 2;
  m->cpu.data[19] = -1;
  scriptTypeDef tInt = {}, tChar = {}, tFloat = {}, tBool = {}, tEnum = {}, tStruct = {};
  tInt.kind = ZKS_INT, tInt.size = 4;
  tChar.kind = ZKS_CHAR, tChar.size = 4;
  tFloat.kind = ZKS_FLOAT, tFloat.size = 4;
  tBool.kind = ZKS_BOOL, tBool.size = 4;
  char red[] = "red", green[] = "green";
  char *names[] = {red, green};
  tEnum.kind = ZKS_ENUM, tEnum.size = 4, tEnum.nbValues = 2, tEnum.valueNames = names;
  char a[] = "a", b[] = "b";
  char *members[] = {a, b};
  scriptTypeDef *memberTypes[] = {&tInt, &tChar};
  tStruct.kind = ZKS_STRUCT, tStruct.size = 8, tStruct.nbMembers = 2;
  tStruct.memberNames = members, tStruct.memberTypes = memberTypes;
  struct {
    scriptTypeDef *type;
    int32_t adr;
    int isRef;
    const char *expected;
  } cases[] = {
      {&tInt, 10, 0, "v = 300 (0x012c)\n"},    {&tChar, 11, 0, "v = 'A' (0x41)\n"},
      {&tChar, 0, 0, "v = (0x00)\n"},          {&tFloat, 12, 0, "v = 1.5\n"},
      {&tBool, 13, 0, "v = TRUE\n"},           {&tEnum, 13, 0, "v = WRONG VALUE\n"},
      {&tChar, 15, 0, "v = ' ' (0x20)\n"},     {&tChar, 16, 0, "v = (0x1f)\n"},
      {&tEnum, 17, 0, "v = green\n"},          {&tEnum, 18, 0, "v = WRONG VALUE\n"},
      {&tEnum, 19, 0, "v = WRONG VALUE\n"},    {&tEnum, 0, 0, "v = red\n"},
      {&tInt, 14, 1, "v = 300 (0x012c)\n"},    {&tStruct, 10, 0, "v\n  a = 300 (0x012c)\n  b = 'A' (0x41)\n"},
      {&tInt, 1 << 30, 0, "v = 0 (0x0000)\n"},  // outside the data: read as 0
  };
  for (auto &c : cases) {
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
  std::string breaks, atBreak, afterOver, bothBreaks, afterRemoval;
  int lineAtBreak = -2, lineInto = -2, lineOver = -2;
  bool idNamesTheWindow = false;
  test_kit::Capture shot;
  EXPECT_EQ(zkscriptDebugWinId(), -1);  // closed
  porttest::runPort([&] { zkscriptDebugWinOpen(s.m, s.path.c_str()); },
                    [&] {
                      BWindow *w = dialog("zkScript Debug Window");
                      ASSERT_NE(w, nullptr);
                      idNamesTheWindow = (BWindow *)zkbeFindWindow(zkscriptDebugWinId()) == w;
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
                      test_kit::Click(w, marginOf(3), B_SECONDARY_MOUSE_BUTTON);
                      shown(w);
                      bothBreaks = joined(dbgWinListTexts(0));
                      clickAt(w, BPoint(680, 123));  // "Remove All"
                      shown(w);
                      afterRemoval = joined(dbgWinListTexts(0));
                      closeByMenu(w);
                    });
  EXPECT_TRUE(idNamesTheWindow);
  EXPECT_EQ(zkscriptDebugWinId(), -1);
  EXPECT_EQ(breaks, "Line 0002\n");
  EXPECT_EQ(lineAtBreak, 1);
  EXPECT_EQ(atBreak, "n = 5 (0x0005)\n");
  // Into fib(3) (the right operand is evaluated first): its first line,
  // then over to its test of n.
  EXPECT_EQ(lineInto, 0);
  EXPECT_EQ(lineOver, 1);
  EXPECT_EQ(afterOver, "n = 3 (0x0003)\n");
  EXPECT_EQ(bothBreaks, "Line 0002\nLine 0003\n");
  EXPECT_EQ(afterRemoval, "") << "Remove All leaves no breakpoint";
  EXPECT_EQ(s.m->nbLineBreakpoints, 0);
  EXPECT_EQ(s.m->debugging, 0);
  // The green dot of the breakpoint in the margin of line 2, white text area.
  ASSERT_GE(shot.width, 780);
  BPoint dot = marginOf(2);
  EXPECT_TRUE(anyIn(shot, 12, (int)dot.y - 6, 18, (int)dot.y + 6, cube(24)));
  EXPECT_EQ(at(shot, 300, 300), cube(215));
}

// A script that did not compile is not debugged: its messages are shown
// in an "Error" box and the window stays closed once it is acknowledged.
TEST(DebugWindowLive, AScriptWithErrorsShowsThemAndOpensNoWindow) {
  Script s("funcdef void main(void) {\n q = 1;\n}\n", 0);
  bool errorShown = false;
  porttest::runPort([&] { zkscriptDebugWinOpen(s.m, s.path.c_str()); },
                    [&] {
                      BWindow *w = dialog("Error");
                      ASSERT_NE(w, nullptr);
                      errorShown = true;
                      test_kit::Capture shot = shown(w);
                      clickAt(w, BPoint(155, shot.height - 20));  // "Ok"
                    });
  EXPECT_TRUE(errorShown);
}

TEST(DebugWindowLive, AWaitingCallFinishesWithoutBreakpointsOnceClosed) {
  Script s;
  s.prepare("main", 0, false);
  hostResult = -1;
  hostDone = -1;
  int waitingLine = -2;
  porttest::runPort([&] { zkscriptDebugWinOpen(s.m, s.path.c_str()); },
                    [&] {
                      BWindow *w = dialog("zkScript Debug Window");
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
                      BWindow *w = dialog("zkScript Debug Window");
                      ASSERT_NE(w, nullptr);
                      clickAt(w, BPoint(405, 390));  // "Call ..."
                      BWindow *call = dialog("Function Call");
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

// Parameters with long names: the window opens wide enough for the whole
// labels beside fields of a useful width, and every field lies inside the
// frame and the window, where it takes what is typed.
TEST(DebugWindowLive, FunctionCallLaysLongParameterNamesOutInsideTheWindow) {
  Script s(
      "funcdef int move(int horizontalDistance, float verticalDistance, int numberOfSteps) {\n"
      "  return horizontalDistance;\n}\n");
  test_kit::Capture call;
  std::string locals;
  porttest::runPort([&] { zkscriptDebugWinOpen(s.m, s.path.c_str()); },
                    [&] {
                      BWindow *w = dialog("zkScript Debug Window");
                      ASSERT_NE(w, nullptr);
                      clickAt(w, BPoint(405, 390));  // "Call ..."
                      BWindow *c = dialog("Function Call");
                      ASSERT_NE(c, nullptr);
                      call = shown(c);
                      savePicture(c, "dbgfuncw-long.png");
                      int right = call.width - 25;  // inside the frame's right edge
                      clickAt(c, BPoint(right, 30));
                      test_kit::TypeText(c, "7");
                      clickAt(c, BPoint(right, 55));
                      test_kit::TypeText(c, "0.5");
                      clickAt(c, BPoint(right, 80));
                      test_kit::TypeText(c, "3");
                      test_kit::TypeKey(c, server::kRawEnter);
                      w = dialog("zkScript Debug Window");
                      test_kit::TypeKey(w, server::kRawF1 + 6);  // F7: into the body
                      shown(w);
                      locals = joined(dbgWinListTexts(2));
                      closeByMenu(w);
                    });
  // "horizontalDistance (int) :" is 26 characters: the window grows past
  // 400 to show it whole beside a field.
  int longest = 26 * charWidth;
  int width = call.width - 2;  // the port's window is two pixels wider than asked
  ASSERT_GT(width, 400);
  int a = (width - 15) / 2, fieldX = a + 25 + longest;
  for (int row = 0; row < 3; row++) {
    int y = 30 + 25 * row;
    EXPECT_GE(countIn(call, fieldX + 3, y, a + 10 + a - 11, y, cube(215)), 100) << "row " << row;
    EXPECT_TRUE(anyIn(call, a + 18, y - 5, fieldX - 5, y + 5, cube(0))) << "row " << row;
  }
  EXPECT_EQ(locals, "horizontalDistance = 7 (0x0007)\nverticalDistance = 0.5\nnumberOfSteps = 3 (0x0003)\n");
}

// A label too long for the screen: the window stops at the screen's width
// less a margin, and the label gives way to a field still wide enough to
// type in, inside the frame.
TEST(DebugWindowLive, FunctionCallCutsALabelThatWouldPushItsFieldOffTheScreen) {
  std::string name(56, 'p');
  Script s(("funcdef int f(int " + name + ") {\n  return 1;\n}\n").c_str());
  test_kit::Capture call;
  BRect screen;
  porttest::runPort([&] { zkscriptDebugWinOpen(s.m, s.path.c_str()); },
                    [&] {
                      screen = BScreen(B_MAIN_SCREEN_ID).Frame();
                      BWindow *w = dialog("zkScript Debug Window");
                      ASSERT_NE(w, nullptr);
                      clickAt(w, BPoint(405, 390));  // "Call ..."
                      BWindow *c = dialog("Function Call");
                      ASSERT_NE(c, nullptr);
                      call = shown(c);
                      test_kit::TypeKey(c, server::kRawEnter);
                      closeByMenu(dialog("zkScript Debug Window"));
                    });
  // The label keeps 63 characters; with a 120-pixel field beside it on
  // either half the window would be wider than the screen.
  ASSERT_GT(2 * (63 * charWidth + 143) + 15, screen.Width() + 1 - 20);
  int width = call.width - 2;  // the port's window is two pixels wider than asked
  EXPECT_LE(width, screen.Width() + 1 - 20);
  int a = (width - 15) / 2, frameRight = a + 10 + a;
  EXPECT_GE(countIn(call, a + 18, 30, frameRight - 11, 30, cube(215)), 55);
  EXPECT_EQ(at(call, frameRight - 2, 30), cube(172));  // between the field and the frame
}

// A script of a million globals (each row's room taken at 4 KB would be
// 4 GB): the window opens and lists every one, its text grown row by row;
// with one block's most lowered, the list stops with a line saying so
// rather than writing past its text.
TEST(DebugWindowLive, AMillionGlobalsAreListedAndATextPastOneBlockStopsWithANote) {
  const int globals = 1 << 20;
  std::string source;
  source.reserve(16u << 20);
  for (int i = 0; i < globals; i += 1000) {
    source += "vardef int g" + std::to_string(i);
    for (int k = i + 1; k < i + 1000 && k < globals; k++) source += ", g" + std::to_string(k);
    source += ";\n";
  }
  source += "funcdef void main(void) {\n  g7 = 3;\n}\n";
  Script s(source.c_str());
  ASSERT_EQ(s.m->nbGlobals, globals);
  for (long long limit : {-1LL, 64LL << 10}) {
    long long before = gBlockLimit(limit);
    size_t rows = 0, named = 0;
    std::string last;
    porttest::runPort([&] { zkscriptDebugWinOpen(s.m, s.path.c_str()); },
                      [&] {
                        BWindow *w = dialog("zkScript Debug Window");
                        ASSERT_NE(w, nullptr);
                        const char *const *lines = dbgWinListTexts(1);
                        for (; lines && lines[rows]; rows++)
                          named +=
                              !strcmp(lines[rows], "g0 = 0 (0x0000)") || !strcmp(lines[rows], "g1048575 = 0 (0x0000)");
                        if (rows) last = lines[rows - 1];
                        closeByMenu(w);
                      });
    gBlockLimit(before);
    if (limit < 0) {
      EXPECT_EQ(rows, (size_t)globals);
      EXPECT_EQ(named, 2u) << "the first and the last global among the rows";
    } else {
      EXPECT_GT(rows, 1000u);
      EXPECT_LT(rows, 10000u);
      EXPECT_EQ(last, "(more not listed)");
    }
  }
}
