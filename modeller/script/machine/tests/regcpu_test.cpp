// The register machine on hand-assembled code: instruction effects, run-time
// errors with their texts, the stack reserve, the budget, handles and the
// guarded heap, breakpoints and the disassembler.
#include "regcpu.h"

#include <gtest/gtest.h>
#include <math.h>
#include <stddef.h>

#include <limits>
#include <string>

#include "child_process.h"
#include "rmasm.h"
#include "tempdir.h"
#include "wordvector.h"
#include "zkmem.h"

namespace {

// The two ends of the 32-bit range, used where plain int arithmetic would overflow: the machine's
// instructions wrap instead, so kMax + 1 is expected to be kMin and kMin - 1 to be kMax.
const int32_t kMin = std::numeric_limits<int32_t>::min();
const int32_t kMax = std::numeric_limits<int32_t>::max();

// Registers hold a float as its bit pattern in an int32_t, so a float result is compared by its
// bits. That is stricter than ==: 0.0f and -0.0f would differ here. memcpy reads the pattern
// without breaking the aliasing rules.
int32_t bitsOf(float f) {
  int32_t w;
  memcpy(&w, &f, 4);
  return w;
}

// A machine of the usual 8192 + 8192 bytes whose messages are collected.
class RegisterMachine : public ::testing::Test {
 protected:
  regMachineDef m;
  RmErrors errors;
  // errors is attached after initRegMachine, and a test that builds the machine again and still
  // reads messages does the same.
  void SetUp() override {
    initRegMachine(&m, 8192, 8192);
    errors.attach(&m);
  }
  // Runs after the test body too, so a test that frees m itself has to initialise it again before
  // it returns.
  void TearDown() override { freeRegMachine(&m); }

  // Runs the program from its label (or word 1) as a call from the host:
  // return address 0, so that the final RET lands on the HALT.
  void call(RmAsm &a, const std::string &start = "") {
    // Arguments must already be on the stack when this is called, since the return address goes on
    // top of them.
    int32_t adr = a.load(&m, start);
    // A push stores at R15 and then lowers it: R15 names the next free word, not the last one
    // stored.
    m.data[m.r[15]--] = 0;
    m.pc = adr;
    regMachineRun(&m);
  }
};

// Sizes are given in bytes but counted in words: 8192 / 4 = 2048. The empty stack has R15 at 2047,
// the last data word, so R15 == dataSize - 1 is how later tests recognise an empty stack.
TEST_F(RegisterMachine, StartsEmptyWithTheStackAtTheTop) {
  EXPECT_EQ(m.codeSize, 2048);
  EXPECT_EQ(m.dataSize, 2048);
  EXPECT_EQ(m.r[15], 2047);
  EXPECT_EQ(m.pc, 0);
  EXPECT_EQ(m.flag, 0u);
  for (int i = 0; i < 15; i++) EXPECT_EQ(m.r[i], 0);
  for (int i = 0; i < m.dataSize; i++) ASSERT_EQ(m.data[i], 0);
}

// Word 0 of a fresh code memory is a HALT. The second step shows that stopping does not advance
// pc, which is what lets call() use address 0 as a return address and find pc == 0 afterwards.
TEST_F(RegisterMachine, HaltStopsAndStaysOnItsWord) {
  EXPECT_EQ(regMachineSingleStep(&m), 0);
  EXPECT_EQ(m.pc, 0);
  EXPECT_EQ(regMachineSingleStep(&m), 0);
  EXPECT_EQ(m.pc, 0);
  EXPECT_EQ(m.stopReason, RM_STOP_HALT);
}

// Integer results: R1 op= R2 (or op R1 for one-operand instructions).
struct IntCase {
  int op;
  int32_t d, s, expected;
};

// Shift counts are taken modulo 32, so 33 acts as 1: 64 >> 33 gives 32 and 1 << 33 gives 2. The
// product 65536 * 65537 is 2^32 + 65536, of which the low 32 bits, 65536, remain. The quotient 7 /
// -2 is cut to -3, so the remainder is 7 - 6 = 1 and takes the sign of the dividend.
TEST_F(RegisterMachine, IntegerInstructionsWrapAndTruncateTowardZero) {
  const IntCase cases[] = {
      {RM_DIV, 7, -2, -3},       {RM_MOD, 7, -2, 1},      {RM_MOD, -7, 2, -1},       {RM_DIV, kMin, -1, kMin},
      {RM_MOD, kMin, -1, 0},     {RM_ADD, kMax, 1, kMin}, {RM_SUB, kMin, 1, kMax},   {RM_MULT, 65536, 65537, 65536},
      {RM_RSHIFT, -8, 1, -4},    {RM_RSHIFT, 64, 33, 32}, {RM_RSHIFT, kMin, 31, -1}, {RM_LSHIFT, 1, 33, 2},
      {RM_LSHIFT, -1, 31, kMin}, {RM_AND, 12, 10, 8},     {RM_OR, 12, 10, 14},       {RM_XOR, 12, 10, 6},
      {RM_MOVC, 0, -5, 1},       {RM_MOVC, 9, 0, 0},      {RM_NEG, kMin, 0, kMin},   {RM_NOT, 0, 0, -1},
      {RM_NOTB, 2, 0, 1},        {RM_NOTB, 1, 0, 0},      {RM_INC, kMax, 0, kMin},   {RM_DEC, kMin, 0, kMax},
  };
  for (const IntCase &c : cases) {
    RmAsm a;
    // Both operands go through registers. For one-operand instructions R2 is loaded as well, but
    // their effect depends on R1 alone.
    a.ri(RM_MOV, 1, c.d).ri(RM_MOV, 2, c.s).rr(c.op, 1, 2).halt();
    // pc has to be set for each program, because the HALT of the previous one left it on that
    // HALT.
    m.pc = a.load(&m);
    regMachineRun(&m);
    EXPECT_EQ(m.r[1], c.expected) << "opcode 0x" << std::hex << c.op << std::dec << " " << c.d << ", " << c.s;
  }
  EXPECT_TRUE(errors.list.empty());
}

TEST_F(RegisterMachine, IntegerComparisonsSetTheFlagBelowAtAndAboveTheSource) {
  struct {
    int op;
    uint32_t below, at, above;  // the flag for d < s, d == s, d > s
  } cases[] = {{RM_ISG, 0, 0, 1},  {RM_ISGE, 0, 1, 1}, {RM_ISE, 0, 1, 0},
               {RM_ISLE, 1, 1, 0}, {RM_ISL, 1, 0, 0},  {RM_ISNE, 1, 0, 1}};
  for (auto &c : cases) {
    // The extremes catch a comparison made by subtracting: kMin - 5 wraps to 2147483643, a
    // positive number, and would make kMin look greater than 5.
    const int32_t d[] = {kMin, 5, kMax};
    const uint32_t flag[] = {c.below, c.at, c.above};
    for (int k = 0; k < 3; k++) {
      RmAsm a;
      a.ri(RM_MOV, 1, d[k]).ri(RM_MOV, 2, 5).rr(c.op, 1, 2).halt();
      m.pc = a.load(&m);
      regMachineRun(&m);
      EXPECT_EQ(m.flag, flag[k]) << "opcode 0x" << std::hex << c.op << std::dec << " " << d[k];
    }
  }
}

// A comparison with a NaN gives 0 except for "not equal", which gives 1 even for a NaN against
// itself. -0.0f equals 0 although the bit patterns differ, so ISEF cannot be a comparison of
// words.
TEST_F(RegisterMachine, FloatArithmeticAndNanComparisons) {
  const float nan = NAN;
  struct {
    int op;
    float d, s;
    uint32_t flag;
  } cases[] = {
      {RM_ISGF, nan, 1, 0}, {RM_ISGEF, nan, 1, 0},   {RM_ISEF, nan, nan, 0}, {RM_ISLEF, 1, nan, 0},
      {RM_ISLF, 1, nan, 0}, {RM_ISNEF, nan, nan, 1}, {RM_ISLF, -1, 2, 1},    {RM_ISEF, -0.0f, 0, 1},
  };
  for (auto &c : cases) {
    RmAsm a;
    a.ri(RM_MOV, 1, c.d).ri(RM_MOV, 2, c.s).ri(RM_MOV, 3, 7).rr(c.op, 1, 2).halt();
    m.pc = a.load(&m);
    regMachineRun(&m);
    EXPECT_EQ(m.flag, c.flag) << "opcode 0x" << std::hex << c.op;
  }
  RmAsm a;
  // Worked through: 1.5 * 2 = 3, 3 - 0.5 = 2.5, 2.5 / 2 = 1.25, then negated. All these values are
  // exact in binary, so the result can be compared bit for bit.
  a.ri(RM_MOV, 1, 1.5f).ri(RM_MULTF, 1, 2.0f).ri(RM_SUBF, 1, 0.5f).ri(RM_DIVF, 1, 2.0f);
  a.r(RM_NEGF, 1).halt();
  m.pc = a.load(&m);
  regMachineRun(&m);
  EXPECT_EQ(m.r[1], bitsOf(-1.25f));
}

// A refused instruction leaves its destination alone, so R1 is still 7 after both DIV and MOD. The
// divisor -0.0f is refused as well, because it compares equal to 0.0f. The float text is spelt
// "By" and the integer text "by", and both spellings are checked.
TEST_F(RegisterMachine, DivisionByZeroReportsAndGoesOn) {
  RmAsm a;
  a.ri(RM_MOV, 1, 7).ri(RM_DIV, 1, 0).ri(RM_MOD, 1, 0).ri(RM_MOV, 2, 1.0f);
  a.ri(RM_DIVF, 2, -0.0f).ri(RM_MOV, 3, 9).halt();
  m.pc = a.load(&m);
  regMachineRun(&m);
  EXPECT_EQ(m.r[1], 7);
  EXPECT_EQ(m.r[2], bitsOf(1.0f));
  EXPECT_EQ(m.r[3], 9);
  EXPECT_EQ(errors.list, (std::vector<std::string>{"Division by 0", "Division by 0", "Division By 0"}));
}

// Each program runs to its HALT; its messages are those listed, in order.
TEST_F(RegisterMachine, RunTimeErrorsHaveTheirTextsAndNoEffect) {
  // build adds just the failing instructions; the loop below appends the common ending. Two cases
  // show more than their text. The JT is not taken, as the flag is 0, yet its address is still
  // checked. After the refused RET a POP succeeds without an underflow message, so the bad return
  // address stayed on the stack.
  struct Case {
    const char *what;
    void (*build)(RmAsm &);
    std::vector<std::string> messages;
  } cases[] = {
      {"pop on the empty stack", [](RmAsm &a) { a.ri(RM_MOV, 1, 5).r(RM_POP, 1); }, {"POP : Stack Underflow"}},
      {"ret on the empty stack", [](RmAsm &a) { a.word(RM_W_RET); }, {"RET : Stack Underflow"}},
      {"jt to -1 with the flag 0",
       [](RmAsm &a) { a.word(RM_WORD(RM_JT, 0, 0, 0, 0)).word((uint32_t)-1); },
       {"JT : Illegal Address"}},
      {"jmp past the code",
       [](RmAsm &a) { a.word(RM_WORD(RM_JMP, 0, 0, 0, 0)).word(2048); },
       {"JMP : Illegal Address"}},
      {"call past the code",
       [](RmAsm &a) { a.word(RM_WORD(RM_CALL, 0, 0, 0, 0)).word(5000); },
       {"CALL : Illegal Address"}},
      {"ret to a bad address",
       [](RmAsm &a) { a.pushImm(0x9999).word(RM_W_RET).r(RM_POP, 1); },
       {"RET : Illegal Address (0x9999)"}},
      {"syscall of 8 arguments", [](RmAsm &a) { a.sysCall(8, 0); }, {"SYS_CALL : Illegal number of parameters"}},
      {"syscall of no function", [](RmAsm &a) { a.sysCall(0, 3); }, {"SYS_CALL : Illegal Address"}},
      {"write past the data",
       [](RmAsm &a) { a.ins(RM_MOV, RM_DST_ABS, 0, RM_SRC_IMM, 0, 2048, 1); },
       {"Illegal Memory Write"}},
      {"read before the data",
       [](RmAsm &a) { a.ins(RM_MOV, RM_DST_REG, 1, RM_SRC_ABS, 0, -1); },
       {"Illegal Memory Read"}},
      {"indirect through a bad address",
       [](RmAsm &a) {
         // R0 is 0, so both indirect operands look in word 10 for their address and find 99999,
         // far beyond the 2048 data words. The write is refused first and then the read, which
         // fixes the order of the messages.
         a.ins(RM_MOV, RM_DST_ABS, 0, RM_SRC_IMM, 0, 10, 99999);
         a.ins(RM_MOV, RM_DST_IDXIND, 0, RM_SRC_IMM, 0, 10, 1);
         a.ins(RM_MOV, RM_DST_REG, 1, RM_SRC_IDXIND, 0, 10);
       },
       {"Illegal Memory Write", "Illegal Memory Read"}},
      {"invalid modes",
       [](RmAsm &a) { a.ins(RM_MOV, 5, 0, RM_SRC_IMM, 0, 1).ins(RM_MOV, 0, 1, 6, 0); },
       {"ASM illegal dst mode", "ASM illegal src mode"}},
      {"free of no block",
       [](RmAsm &a) { a.ri(RM_MOV, 1, 12345).ins(RM_FREE, 1, 0, 1, 1); },
       {"Free non allocated block"}},
      {"free through host memory", [](RmAsm &a) { a.ins(RM_FREE, 6, 0, 1, 1, 64); }, {"Free non allocated block"}},
  };
  for (Case &c : cases) {
    SCOPED_TRACE(c.what);
    // A new machine for each case: R15, the data and R9 changed by one case would otherwise reach
    // the next. The old machine is released first because SetUp or the previous round has already
    // initialised m.
    freeRegMachine(&m);
    initRegMachine(&m, 8192, 8192);
    errors.attach(&m);
    errors.list.clear();
    RmAsm a;
    c.build(a);
    // R9 starts at 0, so a 1 in it at the end proves that execution went on past the refused
    // instruction.
    a.ri(RM_MOV, 9, 1).halt();
    m.pc = a.load(&m);
    regMachineRun(&m);
    EXPECT_EQ(errors.list, c.messages);
    EXPECT_EQ(m.r[9], 1) << "the run went on to the end";
    EXPECT_EQ(m.stopReason, RM_STOP_HALT);
  }
}

TEST_F(RegisterMachine, UnknownInstructionsAndEndStop) {
  // The opcode sits above the low 16 bits, so 0x00340000 is opcode 0x34. END belongs in this list:
  // executing it stops the run just as an unassigned opcode does.
  for (uint32_t w : {0x002b0000u, 0x00340000u, 0xffff0000u, RM_W_END}) {
    RmAsm a;
    a.word(w).ri(RM_MOV, 1, 1);
    m.pc = a.load(&m);
    regMachineRun(&m);
    EXPECT_EQ(m.stopReason, RM_STOP_UNKNOWN);
    // The program starts at word 1, so pc has passed the unknown word and stands on the MOV, which
    // has not run.
    EXPECT_EQ(m.pc, 2);
    EXPECT_EQ(errors.last(), "Unknow instruction");
  }
}

// Plain runs execute the code as decoded when they first met it: a store into
// the code takes effect once the machine is told, and a resized code memory is
// decoded again by itself.
TEST_F(RegisterMachine, ARunAfterTheCodeChangedExecutesTheNewCode) {
  RmAsm a;
  a.ri(RM_MOV, 1, 7).ri(RM_ADD, 1, 1).halt();
  int32_t start = a.load(&m);
  // Starts over from the same address without loading the program again, so that changes made
  // directly in m.code are what the next run meets.
  auto runFrom = [&]() {
    m.pc = start;
    regMachineRunNoBreak(&m);
    return m.r[1];
  };
  EXPECT_EQ(runFrom(), 8);
  // Each of these instructions is an instruction word followed by its immediate: start + 1 holds
  // the 7 and start + 3 the 1. Storing 40 here makes the sum 40 + 1 = 41.
  m.code[start + 1] = 40;
  regMachineCodeChanged(&m);
  EXPECT_EQ(runFrom(), 41);
  // The resize alone makes the machine decode again, so the store after it needs no
  // regMachineCodeChanged: 40 + 2 = 42. The store has to come before the next run, which is when
  // the decoding is done.
  regMachineResizeCode(&m, m.codeSize + 64);
  m.code[start + 3] = 2;
  EXPECT_EQ(runFrom(), 42);
}

TEST_F(RegisterMachine, AFetchOutsideTheCodeStopsTheRun) {
  RmAsm a;
  a.word(RM_WORD(RM_MOV, 0, 0, 1, 0));  // its immediate would lie past the code
  m.pc = a.load(&m);
  // A MOV with an immediate placed in the last code word: the instruction itself can be fetched,
  // but its immediate would be at codeSize, one word too far.
  m.code[m.codeSize - 1] = RM_WORD(RM_MOV, 0, 0, 1, 0);
  regMachineCodeChanged(&m);
  m.pc = m.codeSize - 1;
  regMachineRun(&m);
  EXPECT_EQ(m.stopReason, RM_STOP_FAULT);
  EXPECT_EQ(errors.last(), "Illegal Address");
  // A pc that is itself outside the code ends in the same fault, before any instruction is
  // executed.
  m.pc = -5;
  regMachineRun(&m);
  EXPECT_EQ(m.stopReason, RM_STOP_FAULT);
}

TEST_F(RegisterMachine, FibonacciFollowsTheCallingConvention) {
  RmAsm a;
  rmFib(a);
  // The argument takes R15 from 2047 to 2046 and the return address pushed by call() takes it to
  // 2045. RET removes the return address alone, so R15 ends at 2046, which is dataSize - 2;
  // dropping the argument is the caller's task.
  m.data[m.r[15]--] = 20;
  call(a, "fib");
  EXPECT_EQ(m.stopReason, RM_STOP_HALT);
  EXPECT_EQ(m.pc, 0);
  EXPECT_EQ(m.r[0], 6765);
  EXPECT_EQ(m.r[15], m.dataSize - 2) << "only the argument is left";
  EXPECT_TRUE(errors.list.empty());
}

TEST_F(RegisterMachine, EndlessRecursionEndsWithStackOverflow) {
  // Sets 16 words aside for globals at the bottom of the data, which the overflowing stack must
  // not reach.
  regMachineLayoutData(&m, 16);
  EXPECT_EQ(m.r[15], m.dataSize - 1) << "the stack starts at the top of the new memory";
  RmAsm a;
  // f calls itself before it gets to its exit, so nothing is ever taken off the stack. Unlike an
  // underflow, which is reported and passed over, the overflow ends the run, hence exactly one
  // message.
  a.label("f").entry(3).jump(RM_CALL, "f").exit(3);
  call(a, "f");
  EXPECT_EQ(m.stopReason, RM_STOP_FAULT);
  EXPECT_EQ(errors.list, std::vector<std::string>{"Stack Overflow"});
  // R15 names the next free word, so at 15 the lowest word written is 16, just above the globals 0
  // to 15.
  EXPECT_GE(m.r[15], 15) << "the globals below the reserve are untouched";
  for (int i = 0; i < 16; i++) ASSERT_EQ(m.data[i], 0);
}

TEST_F(RegisterMachine, EndlessLoopEndsWithTheBudget) {
  // The budget is a multiple of RM_CHECK_STEPS, and the step count is expected to end on it
  // exactly. For a budget between two multiples this test promises nothing about where the run
  // stops.
  m.budget = 3 * RM_CHECK_STEPS;
  RmAsm a;
  a.label("top").r(RM_INC, 1).jump(RM_JMP, "top");
  m.pc = a.load(&m);
  regMachineRun(&m);
  EXPECT_EQ(m.stopReason, RM_STOP_BUDGET);
  EXPECT_EQ(errors.list, std::vector<std::string>{"Instruction Budget Exceeded"});
  EXPECT_EQ(m.steps, 3 * RM_CHECK_STEPS);
}

TEST_F(RegisterMachine, AStopRequestEndsTheRun) {
  // A budget of 0 does not end the run at once: the loop goes on until the stop function asks for
  // its end.
  m.budget = 0;
  int polls = 0;
  // Counts its calls and returns 1 on the second. The first call returns 0, which lets the run
  // continue.
  m.stopFunc = [](void *data) -> int { return ++*static_cast<int *>(data) == 2; };
  m.stopData = &polls;
  RmAsm a;
  a.label("top").jump(RM_JMP, "top");
  m.pc = a.load(&m);
  regMachineRun(&m);
  EXPECT_EQ(m.stopReason, RM_STOP_REQUEST);
  EXPECT_EQ(polls, 2);
  EXPECT_EQ(errors.last(), "Execution Stopped");
}

TEST_F(RegisterMachine, MovrStaysInTheRegisterFile) {
  RmAsm a;
  // Each register gets a value that names it, so a copied register shows its origin. R15 is
  // overwritten too, which is harmless here because the program does not touch the stack.
  for (int i = 0; i < 16; i++) a.ri(RM_MOV, i, 100 + i);
  // From R12 to R2, 64 bytes asked: only R12..R15 exist.
  a.word(RM_WORD(RM_MOVR, 0, 2, 12, 0)).word(64).halt();
  m.pc = a.load(&m);
  regMachineRun(&m);
  // 64 bytes would be 16 registers, but from R12 on there are four. R2 to R5 receive 112 to 115
  // and R6 keeps its own 106.
  EXPECT_EQ(m.r[2], 112);
  EXPECT_EQ(m.r[5], 115);
  EXPECT_EQ(m.r[6], 106);
}

int32_t sumOfThree(regMachineDef *m, const int32_t *args) {
  // args[3] lies one past the three declared arguments; its value is kept in R9 for the test to
  // look at.
  m->r[9] = args[3];
  return args[0] * 100 + args[1] * 10 + args[2];
}

TEST_F(RegisterMachine, SyscallPassesArgumentsInDeclarationOrder) {
  int32_t index = regMachineAddHostFunc(&m, sumOfThree);
  // Adding a function a second time returns the index it already has, not a new entry.
  EXPECT_EQ(regMachineAddHostFunc(&m, sumOfThree), index);
  RmAsm a;
  // Arguments are pushed last to first, so the function sees 1, 2, 3 and returns 1 * 100 + 2 * 10
  // + 3 = 123. SYSCALL leaves them on the stack, and the addition of 3 to R15 drops them.
  a.pushImm(3).pushImm(2).pushImm(1).sysCall(3, index).word(RM_W_ADD_R15_IMM).word(3).halt();
  m.pc = a.load(&m);
  regMachineRun(&m);
  EXPECT_EQ(m.r[0], 123);
  EXPECT_EQ(m.r[9], 0) << "words past the count read as 0";
  EXPECT_EQ(m.r[15], m.dataSize - 1);
}

// Host functions told apart by their number only.
template <int N>
int32_t numbered(regMachineDef *, const int32_t *) {
  // The differing result gives each instance a body of its own, so that a linker which merges
  // identical functions cannot give two of them one address. The form table tells functions apart
  // by address.
  return N;
}

TEST_F(RegisterMachine, HostFormsAreDeclaredForKnownFormsAndKindsUpToTheirLimit) {
  // A valid kind lies strictly between RM_KIND_NONE and RM_KIND_COUNT; none and beyond test the
  // two borders, last the highest kind accepted.
  const regWordVectorDef words = {RM_KIND_ARRAY, 0, 8};
  regWordVectorDef none = words, beyond = words, last = words;
  none.kind = RM_KIND_NONE;
  beyond.kind = RM_KIND_COUNT;
  last.kind = RM_KIND_COUNT - 1;
  const int get = RM_HOST_VECTOR_GET, set = RM_HOST_VECTOR_SET;
  const struct {
    regHostFunc f;
    int form;
    const regWordVectorDef *vector;
    int declared;
  } cases[] = {
      {numbered<0>, get, &words, 1},  {numbered<0>, set, &words, 1},  // replaces the first: one form still
      {numbered<1>, 0, &words, 0},    {numbered<1>, 3, &words, 0},   {nullptr, get, &words, 0},
      {numbered<1>, get, nullptr, 0}, {numbered<1>, get, &none, 0},  {numbered<1>, get, &beyond, 0},
      {numbered<1>, set, &last, 1},   {numbered<2>, get, &words, 1}, {numbered<3>, get, &words, 1},
      {numbered<4>, get, &words, 1},  {numbered<5>, get, &words, 1}, {numbered<6>, get, &words, 1},
      {numbered<7>, get, &words, 1},  {numbered<8>, get, &words, 0},  // a ninth function: no room
      {numbered<3>, set, &last, 1},                                   // one declared already still changes
  };
  // The cases share one machine and depend on their order: eight different functions fill the
  // table before the ninth is tried. Refused declarations must leave no entry, or numbered<3>
  // would not be found at index 3 below.
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++)
    EXPECT_EQ(regMachineSetHostForm(&m, cases[i].f, cases[i].form, cases[i].vector), cases[i].declared) << "case " << i;
  ASSERT_EQ(m.nbHostForms, RM_MAX_HOST_FORMS);
  EXPECT_EQ(m.hostForms[0].func, numbered<0>);
  EXPECT_EQ(m.hostForms[0].form, set);
  EXPECT_EQ(m.hostForms[3].func, numbered<3>);
  EXPECT_EQ(m.hostForms[3].form, set);
  EXPECT_EQ(m.hostForms[3].vector.kind, RM_KIND_COUNT - 1);
}

// A run does the reads and writes of a declared vector itself, as its host
// functions do them, without calling them; single steps call them.
TEST_F(RegisterMachine, DeclaredVectorReadsAndWritesRunInPlaceOfTheirCalls) {
  const int32_t get = regMachineAddHostFunc(&m, vectorGet), set = regMachineAddHostFunc(&m, vectorSet);
  ASSERT_EQ(regMachineSetHostForm(&m, vectorGet, RM_HOST_VECTOR_GET, &kWordVector), 1);
  ASSERT_EQ(regMachineSetHostForm(&m, vectorSet, RM_HOST_VECTOR_SET, &kWordVector), 1);
  for (bool stepped : {false, true}) {
    uint32_t h = 0;
    // Built anew in each round, as are the vector's words, because the program overwrites word 2
    // and the second round must start from 0, 10, 20, 30 again.
    auto *v = static_cast<WordVector *>(regMachineNewObject(&m, sizeof(WordVector), RM_KIND_ARRAY, nullptr, &h));
    v->words = &m.data[300];
    v->count = 4;
    for (int32_t i = 0; i < 4; i++) m.data[300 + i] = 10 * i;
    // The frame at 100: [0] the handle, [1] an index, [2] a word, [3] a
    // word read. set(h, 2, 77), then read word 3 into the word its own
    // value names, word 2 into [3], then 9, outside the vector.
    m.r[14] = 100;
    m.data[100] = (int32_t)h;
    const int F = RM_DST_IDX, S = RM_SRC_IDX;
    RmAsm a;
    a.ins(RM_MOV, F, 14, RM_SRC_IMM, 0, 1, 2).ins(RM_MOV, F, 14, RM_SRC_IMM, 0, 2, 77);
    // Pushed last to first: the word, the index, then the handle, which makes the handle the first
    // argument.
    a.ins(RM_PUSH, 0, 0, S, 14, 2).ins(RM_PUSH, 0, 0, S, 14, 1).ins(RM_PUSH, 0, 0, S, 14, 0);
    a.sysCall(3, set).ri(RM_ADD, 15, 3);
    a.ins(RM_MOV, F, 14, RM_SRC_IMM, 0, 1, 3);
    a.ins(RM_PUSH, 0, 0, S, 14, 1).ins(RM_PUSH, 0, 0, S, 14, 0).sysCall(2, get);
    // The vector's word 3 is 30, so with R0 as the result the store goes to 200 + 30 = 230. An
    // address formed with R0 still 0 would hit word 200, which is checked to remain 0.
    a.ins(RM_MOV, F, 0, RM_SRC_REG, 0, 200).ri(RM_ADD, 15, 2);  // to [R0 + 200], R0 the word read
    a.ins(RM_MOV, RM_DST_REG, 5, RM_SRC_ABS, 0, 230);
    a.ins(RM_MOV, F, 14, RM_SRC_IMM, 0, 1, 2);
    a.ins(RM_PUSH, 0, 0, S, 14, 1).ins(RM_PUSH, 0, 0, S, 14, 0).sysCall(2, get);
    a.ins(RM_MOV, F, 14, RM_SRC_REG, 0, 3).ri(RM_ADD, 15, 2);
    a.ins(RM_MOV, RM_DST_REG, 6, S, 14, 3);
    // Index 9 is past the 4 words. The read gives 0 without a message, and that 0 replaces the 77
    // stored in [3] just before.
    a.ins(RM_MOV, F, 14, RM_SRC_IMM, 0, 1, 9);
    a.ins(RM_PUSH, 0, 0, S, 14, 1).ins(RM_PUSH, 0, 0, S, 14, 0).sysCall(2, get);
    a.ins(RM_MOV, F, 14, RM_SRC_REG, 0, 3).ri(RM_ADD, 15, 2).halt();
    m.pc = a.load(&m);
    const int32_t top = m.r[15];
    wordVectorCalls = 0;
    // regMachineSingleStep returns 0 at the HALT, which ends the loop.
    if (stepped)
      while (regMachineSingleStep(&m)) {
      }
    else
      regMachineRun(&m);
    EXPECT_EQ(m.data[302], 77) << stepped;
    EXPECT_EQ(m.r[5], 30) << stepped;
    EXPECT_EQ(m.data[200], 0) << stepped;
    EXPECT_EQ(m.r[6], 77) << stepped;
    EXPECT_EQ(m.data[103], 0) << stepped;
    EXPECT_EQ(m.r[15], top) << stepped;
    // A read into a word that R0 names is called: R0 is its result first.
    EXPECT_EQ(wordVectorCalls, stepped ? 4 : 1);
    EXPECT_TRUE(errors.list.empty()) << errors.last();
  }
}

TEST_F(RegisterMachine, HeapBlocksAreGuarded) {
  void *p = regMachineMalloc(&m, 5);
  ASSERT_NE(p, nullptr);
  // Sizes are rounded up to whole words: 5 bytes become 8.
  EXPECT_EQ(m.heap.slots[0].size, 8);
  EXPECT_TRUE(regMachineIsAllocated(&m, p));
  regMachineFree(&m, p);
  EXPECT_FALSE(regMachineIsAllocated(&m, p));
  EXPECT_TRUE(errors.list.empty());
  regMachineFree(&m, p);
  EXPECT_EQ(errors.list, std::vector<std::string>{"Free non allocated block"});

  errors.list.clear();
  int32_t *q = (int32_t *)regMachineMalloc(&m, 8);
  // With 8 bytes asked there is no rounding gap, so q[2] is the word directly behind the block.
  // The damage is found when the block is freed, and the block is released all the same: nbLive
  // falls to 0.
  q[2] = 0;  // the end guard
  regMachineFree(&m, q);
  EXPECT_EQ(errors.list, std::vector<std::string>{"Block overwrited at the end"});
  EXPECT_EQ(m.heap.nbLive, 0);
  EXPECT_EQ(regMachineMalloc(&m, -1), nullptr);
  EXPECT_EQ(regMachineMalloc(&m, RM_MAX_HEAP_BYTES + 1), nullptr);
}

// The guarded blocks go back to the tracked allocator whole: freed, moved by
// a resize and released with the machine, none is left over or unknown to it.
TEST(RegisterMachineHeap, ReturnsEveryBlockToTheTrackedAllocator) {
  testsupport::TempDir dir;
  // Done in a child process because the working directory, the environment and the tracked
  // allocator belong to the whole process. The machine is created inside, after gMemInit, which
  // the fixture's SetUp could not do. The exit codes 90 to 92 tell which preparation failed.
  const int status = runInChild([&] {
    if (chdir(dir.path().c_str()) != 0) _exit(90);
    setenv("ZKDEV", "TRUE", 1);
    gMemInit();
    regMachineDef m;
    initRegMachine(&m, 8192, 8192);
    regMachineFree(&m, regMachineMalloc(&m, 5));
    uint32_t h = 0;
    if (!regMachineNewObject(&m, 8, RM_KIND_STRING, nullptr, &h)) _exit(91);
    if (!regMachineResizeObject(&m, h, 4000)) _exit(92);
    // Must come before gMemClose: the resized string is still live, and its block has to be back
    // before the report counts what is left.
    freeRegMachine(&m);
    gMemClose();
  });
  ASSERT_EQ(status, 0);
  const std::string report = testsupport::readFile(dir.file("mem.dbg"));
  EXPECT_EQ(report.find("unknow pointer"), std::string::npos) << report;
  EXPECT_NE(report.find("=> 0 blocks"), std::string::npos) << report;
}

TEST_F(RegisterMachine, AHeapLimitBoundsWhatTheBlocksHoldTogether) {
  // The limit is inclusive and counts all blocks together: 40 + 24 = 64 is accepted, 40 + 28 = 68
  // is not. A refused request returns null without a message.
  m.heapLimit = 64;
  void *p = regMachineMalloc(&m, 40);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(regMachineMalloc(&m, 28), nullptr) << "40 + 28 bytes pass the limit";
  uint32_t h = 0;
  ASSERT_NE(regMachineNewObject(&m, 24, RM_KIND_STRING, nullptr, &h), nullptr);
  EXPECT_EQ(regMachineResizeObject(&m, h, 28), nullptr) << "grown past the limit";
  regMachineFree(&m, p);
  // A resize counts the new size in place of the old one, not on top of it; 24 + 64 would pass the
  // limit. The refused resize before it left the object and its handle usable.
  EXPECT_NE(regMachineResizeObject(&m, h, 64), nullptr) << "the freed bytes count again";
  EXPECT_TRUE(errors.list.empty());
}

TEST_F(RegisterMachine, ForgedStaleAndWrongKindHandlesResolveToNull) {
  uint32_t h;
  void *p = regMachineNewObject(&m, 16, RM_KIND_STRING, nullptr, &h);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(regMachineResolve(&m, h, RM_KIND_STRING), p);
  EXPECT_EQ(regMachineHandleOf(&m, p), h);
  EXPECT_EQ(regMachineResolve(&m, h, RM_KIND_LIST), nullptr);
  // Flips the lowest bit above the slot index: the slot is the right one but the generation does
  // not match. The next line keeps the generation and names another slot.
  EXPECT_EQ(regMachineResolve(&m, h ^ (1u << RM_HANDLE_INDEX_BITS), RM_KIND_STRING), nullptr);
  EXPECT_EQ(regMachineResolve(&m, h + 7, RM_KIND_STRING), nullptr);
  EXPECT_EQ(regMachineResolve(&m, 0, RM_KIND_STRING), nullptr);
  EXPECT_EQ(regMachineFreeObject(&m, h, RM_KIND_STRING), 1);
  EXPECT_EQ(regMachineResolve(&m, h, RM_KIND_STRING), nullptr);
  uint32_t again;
  regMachineNewObject(&m, 16, RM_KIND_STRING, nullptr, &again);
  EXPECT_NE(again, h) << "a reused slot has a new generation";
  EXPECT_EQ(regMachineResolve(&m, h, RM_KIND_STRING), nullptr);
  // Freeing through a stale handle is reported and returns 0; the object now living in the reused
  // slot is not what h names.
  EXPECT_EQ(regMachineFreeObject(&m, h, RM_KIND_STRING), 0);
  EXPECT_EQ(errors.last(), "Free non allocated block");
}

TEST_F(RegisterMachine, ResizedObjectsKeepTheirHandle) {
  uint32_t h;
  int32_t *p = (int32_t *)regMachineNewObject(&m, 8, RM_KIND_ARRAY, nullptr, &h);
  p[0] = 11;
  p[1] = 22;
  // The block moves, so p must not be read or written afterwards; it serves below merely as an
  // address to look up. The handle is the reference that survives. The old contents are copied and
  // the added words, up to q[999], read as 0.
  int32_t *q = (int32_t *)regMachineResizeObject(&m, h, 4000);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(regMachineResolve(&m, h, RM_KIND_ARRAY), q);
  EXPECT_EQ(q[1], 22);
  EXPECT_EQ(q[999], 0);
  EXPECT_EQ(regMachineHandleOf(&m, q), h);
  EXPECT_EQ(regMachineHandleOf(&m, p), 0u);
}

TEST_F(RegisterMachine, HostRecordsKeepOneHandleUntilForgotten) {
  int record = 0;
  uint32_t h = regMachineHostHandle(&m, &record, RM_KIND_HOST);
  EXPECT_NE(h, 0u);
  EXPECT_EQ(regMachineHostHandle(&m, &record, RM_KIND_HOST), h);
  EXPECT_EQ(regMachineResolve(&m, h, RM_KIND_HOST), &record);
  EXPECT_EQ(regMachineFreeObject(&m, h, RM_KIND_HOST), 0) << "the machine does not own it";
  // Forgetting a record invalidates its handle without releasing the memory. Until then the handle
  // resolves to the bare address, so a host has to forget a record before the record goes away.
  regMachineForgetHost(&m, &record);
  EXPECT_EQ(regMachineResolve(&m, h, RM_KIND_HOST), nullptr);
}

// Global because the finalizer is a plain function that cannot capture anything; the test resets
// it before use.
int finalized;
void countFinalize(regMachineDef *, void *) { finalized++; }

TEST_F(RegisterMachine, FreeingTheMachineFinalizesItsObjects) {
  finalized = 0;
  uint32_t h;
  for (int i = 0; i < 1000; i++) regMachineNewObject(&m, 12, RM_KIND_READFILE, countFinalize, &h);
  // h holds the handle of the last object made. It is finalized here, and freeing the machine must
  // finalize the other 999 and not this one again, hence exactly 1000.
  regMachineFreeObject(&m, h, RM_KIND_READFILE);
  EXPECT_EQ(finalized, 1);
  freeRegMachine(&m);
  EXPECT_EQ(finalized, 1000);
  // TearDown frees m once more and needs an initialised machine for that.
  initRegMachine(&m, 8192, 8192);
}

TEST_F(RegisterMachine, NewAndFreeInstructionsUseBlockHandles) {
  RmAsm a;
  a.ri(RM_NEW, 1, 5).ins(RM_FREE, 1, 0, 1, 1).ins(RM_FREE, 1, 0, 1, 1).halt();
  m.pc = a.load(&m);
  regMachineRun(&m);
  // FREE does not clear the register: R1 still holds the old handle, but no object has it any
  // more. That is why the second FREE is reported rather than executed.
  EXPECT_EQ(regMachineHandleKind(&m, (uint32_t)m.r[1]), RM_KIND_NONE);
  EXPECT_NE(m.r[1], 0);
  EXPECT_EQ(errors.list, std::vector<std::string>{"Free non allocated block"});
}

TEST_F(RegisterMachine, BreakpointsStopAfterTheStepThatReachesThem) {
  RmAsm a;
  a.r(RM_INC, 1).label("b").r(RM_INC, 1).r(RM_INC, 1).halt();
  int32_t start = a.load(&m);
  int32_t b = a.labels["b"];
  regMachineAddBreakpoint(&m, b);
  // The same address entered twice makes two entries, and a removal takes out one of them.
  regMachineAddBreakpoint(&m, b);
  m.pc = start;
  regMachineRun(&m);
  EXPECT_EQ(m.stopReason, RM_STOP_BREAKPOINT);
  EXPECT_EQ(m.pc, b);
  // The instruction at b has not run yet when the run stops there. The resumed run executes it and
  // the one after it, which brings R1 to 3.
  EXPECT_EQ(m.r[1], 1);
  regMachineRun(&m);
  EXPECT_EQ(m.stopReason, RM_STOP_HALT) << "a run resumed on a breakpoint leaves it";
  EXPECT_EQ(m.r[1], 3);
  EXPECT_EQ(regMachineRmBreakpoint(&m, b), 1);
  EXPECT_EQ(m.nbBreakpoints, 1) << "the duplicate stays";
  EXPECT_EQ(regMachineRmBreakpoint(&m, 999), 0);
}

TEST_F(RegisterMachine, DisassemblesInstructionsWithTheirLength) {
  struct {
    std::vector<uint32_t> words;
    const char *text;
    int len;
  } cases[] = {
      {{RM_WORD(RM_MOV, RM_DST_IDX, RM_SRC_REG, 14, 2), 3}, "MOV     [Re+0x0003] R2", 2},
      {{RM_WORD(RM_JMP, 0, 0, 0, 0), 0x12}, "JMP     0x0012", 2},
      {{RM_W_RET}, "RET     ", 1},
      {{RM_W_PUSH_R14}, "PUSH    Re", 1},
      {{RM_W_STACK, 2}, "STACK   Rf 0x0002", 2},
      {{RM_WORD(RM_ADD, RM_DST_ABS, RM_SRC_IDXIND, 0, 14), 4, 0xfffffffe}, "ADD     [0x0004] [[Re+0xfffffffe]]", 3},
      {{RM_WORD(RM_POP, RM_DST_FLAG, 0, 0, 0)}, "POP     flag", 1},
      {{RM_WORD(RM_ISE, RM_DST_FLAG, RM_SRC_IMM, 0, 0), 5}, "ISE     flag ", 1},
      {{RM_WORD(RM_MOVR, 0, 0, 3, 4), 8}, "MOVR    R3 R4 0x0008", 2},
      {{RM_W_SYSCALL, 7}, "SYSCALL 0x0007", 2},
      {{0x00340000u}, "unknow code : 0x34", 1},
  };
  for (auto &c : cases) {
    // Clears what the previous case left, so that the words of a longer instruction cannot be read
    // behind a shorter one. The length is counted in words and includes the extension words, the
    // destination's before the source's.
    memset(m.code, 0, 64);
    memcpy(m.code + 1, c.words.data(), c.words.size() * 4);
    int len = 0;
    EXPECT_EQ(std::string(regMachineDesassembleInstr(&m, 1, &len)), c.text);
    EXPECT_EQ(len, c.len) << c.text;
  }
}

TEST_F(RegisterMachine, ListsTheProgramUpToEnd) {
  RmAsm a;
  a.ri(RM_MOV, 1, 2).word(RM_W_RET);
  a.load(&m);
  char *text = nullptr;
  size_t size = 0;
  // text and size are set once the stream is closed, so the string is read after fclose. The
  // buffer comes from malloc and belongs to the test, which frees it.
  FILE *out = open_memstream(&text, &size);
  regMachineDesassemble(&m, out);
  fclose(out);
  EXPECT_EQ(std::string(text),
            "0x00000000   HALT    \n"
            "0x00000001   MOV     R1 0x0002\n"
            "0x00000003   RET     \n"
            "0x00000004   END     \n");
  free(text);
}

}  // namespace

// A host function that stores into the code after its own call and tells
// the machine: the run goes on with the new code, in a bare call and in the
// compiler's push, call and drop, with and without breakpoints looked at.
int32_t storesFortyOverTheSeven(regMachineDef *m, const int32_t *) {
  // Searches from pc, so the words before it are left alone, and changes the first 7 found. The
  // program must therefore have no other 7 between the call and the MOV's immediate.
  for (int32_t k = m->pc; k < m->codeSize; k++)
    if (m->code[k] == 7) {
      m->code[k] = 40;
      break;
    }
  // Needed because the run works on decoded code: without this call the store alone would not be
  // noticed.
  regMachineCodeChanged(m);
  return 0;
}

TEST_F(RegisterMachine, AHostFunctionThatChangesTheCodeAfterItsCallHasTheRunGoOnWithIt) {
  const int32_t index = regMachineAddHostFunc(&m, storesFortyOverTheSeven);
  for (const bool pushed : {false, true})
    for (const bool noBreak : {false, true}) {
      // Assembled and loaded again in each round, because the host function has turned the 7 of
      // the previous program into 40.
      RmAsm a;
      if (pushed)
        a.pushImm(3).sysCall(1, index).word(RM_W_ADD_R15_IMM).word(1);
      else
        a.sysCall(0, index);
      a.ri(RM_MOV, 1, 7).halt();
      m.pc = a.load(&m);
      // Clears the 40 of the previous round, which would otherwise pass the check even if the MOV
      // were skipped.
      m.r[1] = 0;
      if (noBreak)
        regMachineRunNoBreak(&m);
      else
        regMachineRun(&m);
      EXPECT_EQ(m.stopReason, RM_STOP_HALT);
      EXPECT_EQ(m.r[1], 40) << (pushed ? "pushed" : "bare")
                            << (noBreak ? ", no breakpoints" : ", breakpoints looked at");
    }
}
