// The "ASM" window through the real port layer, headless: the listing of a
// compiled script, stepping with F7 and the button, the registers and the
// data words; a picture of the window is saved beside the test program.
#include <gtest/gtest.h>
#include <string.h>

#include <Keymap.h>
#include <TestKit.h>
#include <Window.h>

#include <string>

#include "asmwin.h"
#include "livetest.h"
#include "porttest.h"
#include "zkbe_main.h"
#include "zkslib.h"

using namespace livetest;

namespace {

const char *fibSource =
    "funcdef int fib(int n) {\n"
    "  if (n < 2) return n;\n"
    "  return fib(n - 1) + fib(n - 2);\n"
    "}\n";

// A compiled script with a call of fib(3) prepared but not run: the
// argument and the return address 0 on the stack, the program counter on
// the function.
struct PreparedFib {
  scriptMachineDef *m;
  int32_t fibAdr;
  PreparedFib() {
    m = zkScriptNewMachine(1);
    zkScriptAddStringCode(m, fibSource);
    EXPECT_EQ(zksCompile(nullptr, m, nullptr), 1);
    fibAdr = zkScriptGetFuncAdr(m, "fib");
    zkScriptAddIntParam(m, 3);
    zkScriptAddIntParam(m, 0);
    m->cpu.pc = fibAdr;
  }
  ~PreparedFib() { zkScriptFreeMachine(m); }
};

// The first row of the listing's arrow column that is red.
int arrowRowOf(const test_kit::Capture &shot) {
  for (int y = 32; y < 508; y++)
    if (at(shot, 8, y) == 0xFF0000) return y;
  return -1;
}

}  // namespace

TEST(AsmWindow, ListsEveryInstructionUpToTheEnd) {
  PreparedFib fib;
  grUserDef listing = grUserDef();
  asmSrcDisplayGetSource(&listing, fib.m);
  auto *s = (asmSourceDisplayDef *)listing.data;
  ASSERT_NE(s, nullptr);
  ASSERT_GE(s->nbLines, 3);
  // Addresses grow by each instruction's length, the first at 0 (the HALT).
  EXPECT_EQ(s->lines[0].codeAdr, 0);
  for (int i = 1; i < s->nbLines; i++) {
    int len = 0;
    regMachineDesassembleInstr(&fib.m->cpu, s->lines[i - 1].codeAdr, &len);
    EXPECT_EQ(s->lines[i].codeAdr, s->lines[i - 1].codeAdr + len) << i;
  }
  // The last line is the END word, and every line starts with its address.
  EXPECT_EQ(fib.m->cpu.code[s->lines[s->nbLines - 1].codeAdr], 0xff0000u);
  char head[16];
  snprintf(head, sizeof head, "0x%08x", (unsigned)s->lines[2].codeAdr);
  EXPECT_EQ(strncmp(s->lines[2].text, head, 10), 0);
  EXPECT_EQ(asmSrcDisplayLineOf(s, fib.fibAdr), asmSrcDisplayLineOf(s, fib.fibAdr - 1) + 1);
  EXPECT_EQ(s->lines[asmSrcDisplayLineOf(s, fib.fibAdr)].codeAdr, fib.fibAdr);
  EXPECT_EQ(asmSrcDisplayLineOf(s, fib.m->cpu.codeSize), s->nbLines - 1) << "past the END: its line";
  // The arrow's line is kept within the listing (rows of a font's height,
  // set here as the running port would).
  const int portLineHeight = lineHeight;
  lineHeight = 15;
  listing.height = 100;
  const struct {
    int line, current;
  } cursors[] = {{-1, 0},
                 {0, 0},
                 {s->nbLines - 1, s->nbLines - 1},
                 {s->nbLines, s->nbLines - 1},
                 {s->nbLines + 1, s->nbLines - 1}};
  for (const auto &c : cursors) {
    asmSrcDisplaySetCursor(&listing, c.line);
    EXPECT_EQ(s->current, c.current) << c.line;
  }
  lineHeight = portLineHeight;
  freeSourceDisplay(s);
}

TEST(AsmWindow, DataLinesShowTheWordThreeWays) {
  char line[64];
  asmDataLineText(line, 2, 0x3f800000);
  EXPECT_STREQ(line, "0x0002   0x3f800000 1065353216 1");
  asmDataLineText(line, 0x12, -1);
  EXPECT_STREQ(line, "0x0012   0xffffffff -00001 -nan");
}

TEST(AsmWindowLive, StepsInstructionsWithTheArrowAndRegisters) {
  PreparedFib fib;
  int32_t pcAfter[3] = {0, 0, 0};
  int32_t stackBefore = fib.m->cpu.r[15];
  int32_t stackAtCall = 0, stackInCallee = 0;
  test_kit::Capture first, stepped, called;
  porttest::runPort([&] { asmWinOpen(fib.m); },
                    [&] {
                      BWindow *w = dialog("ASM");
                      ASSERT_NE(w, nullptr);
                      first = shown(w);
                      test_kit::TypeKey(w, server::kRawF1 + 6);  // F7
                      shown(w);
                      pcAfter[0] = fib.m->cpu.pc;
                      test_kit::TypeKey(w, server::kRawF1 + 4);  // F5: nothing
                      shown(w);
                      pcAfter[1] = fib.m->cpu.pc;
                      clickAt(w, BPoint(45, 540));  // "Next (F7)"
                      stepped = shown(w);
                      pcAfter[2] = fib.m->cpu.pc;
                      savePicture(w, "asmwin.png");
                      // On through the recursive CALL into fib's first instruction.
                      for (int i = 0; i < 40 && fib.m->cpu.pc != fib.fibAdr; i++) {
                        stackAtCall = fib.m->cpu.r[15];
                        test_kit::TypeKey(w, server::kRawF1 + 6);
                        called = shown(w);
                        stackInCallee = fib.m->cpu.r[15];
                      }
                      clickAt(w, BPoint(22, 12));  // "File"
                      shown(w);
                      clickAt(w, BPoint(30, 36));  // "Close"
                    });
  EXPECT_GT(pcAfter[0], fib.fibAdr);
  EXPECT_EQ(pcAfter[1], pcAfter[0]);
  EXPECT_GT(pcAfter[2], pcAfter[0]);
  EXPECT_LE(fib.m->cpu.r[15], stackBefore);
  ASSERT_GE(first.width, 805);
  // The arrow marks the current instruction and moves down with each step.
  int row0 = arrowRowOf(first), row2 = arrowRowOf(stepped);
  EXPECT_GT(row0, 0);
  EXPECT_GT(row2, row0);
  // The listing is white inside with black text; the data display too.
  EXPECT_EQ(at(first, 300, 100), cube(215));
  EXPECT_TRUE(anyIn(first, 20, 35, 200, 60, cube(0)));
  EXPECT_TRUE(anyIn(first, 615, 35, 770, 60, cube(0)));
  // The register fields changed with the steps (R15 and others).
  EXPECT_GT(changedIn(first, stepped, 515, 45, 585, 470), 0);
  // The CALL pushed its return address and the arrow is back on fib's
  // first instruction.
  EXPECT_EQ(fib.m->cpu.pc, fib.fibAdr);
  EXPECT_EQ(stackInCallee, stackAtCall - 1);
  EXPECT_EQ(arrowRowOf(called), row0);
  EXPECT_EQ(asmWinListing(), nullptr);  // closed
}
