// The same code run plainly, under the debugger and in single steps leaves the
// same registers, flag, memory words, heap and messages: every instruction in
// every operand mode on edge values, the calling convention, and seeded random
// programs.
#include <gtest/gtest.h>
#include <math.h>
#include <stddef.h>

#include <limits>
#include <random>

#include "regcpu.h"
#include "rmasm.h"
#include "rmtwin.h"
#include "sanitizers.h"
#include "wordvector.h"

namespace {

// Whether a sanitizer instruments the build: a run then costs tens of times
// more, and the long sweeps take the part of them that meets every form.
using testsupport::kSanitized;

const int32_t kMin = std::numeric_limits<int32_t>::min();
const int32_t kMax = std::numeric_limits<int32_t>::max();

int32_t bitsOf(float f) {
  int32_t w;
  memcpy(&w, &f, 4);
  return w;
}

// Host functions a SYSCALL may reach: one computes (from every argument word,
// so that the words beyond the count must be 0 in every way), one takes a heap
// block.
int32_t hostMix(regMachineDef *, const int32_t *args) {
  uint32_t beyond = 0;
  for (int i = 2; i < 7; i++) beyond = beyond * 7u + (uint32_t)args[i];
  return (int32_t)((uint32_t)args[0] * 3u + (uint32_t)args[1] + beyond);
}
int32_t hostBlock(regMachineDef *m, const int32_t *args) {
  uint32_t h = 0;
  regMachineNewObject(m, args[0] & 0xff, RM_KIND_BLOCK, nullptr, &h);
  return (int32_t)h;
}

// Two words on the stack (a SYSCALL's arguments, or what RET and POP take
// back), two host functions and a budget that ends a loop soon.
void commonSetUp(regMachineDef *m) {
  regMachineAddHostFunc(m, hostMix);
  regMachineAddHostFunc(m, hostBlock);
  m->data[m->r[15]--] = 4;
  m->data[m->r[15]--] = 3;
  m->r[0] = 2;
  m->budget = RM_CHECK_STEPS;
}

// One instruction followed by HALT, with the destination value d and the source
// value s placed where its modes read them (R1 and R2 as the registers).
void placeInstruction(regMachineDef *m, int op, int dmode, int smode, int32_t d, int32_t s) {
  commonSetUp(m);
  RmAsm a;
  a.ins(op, dmode, 1, smode, 2);
  switch (dmode) {
    case RM_DST_REG: m->r[1] = d; break;
    case RM_DST_ABS:
      a.word(10);
      m->data[10] = d;
      break;
    case RM_DST_IND:
      m->r[1] = 11;
      m->data[11] = d;
      break;
    case RM_DST_IDX:
      m->r[1] = 8;
      a.word(4);
      m->data[12] = d;
      break;
    case RM_DST_IDXIND:
      m->r[1] = 8;
      a.word(5);
      m->data[13] = 14;
      m->data[14] = d;
      break;
    case RM_DST_FLAG: m->flag = (uint32_t)d; break;
    default: break;
  }
  switch (smode) {
    case RM_SRC_IMM: a.word((uint32_t)s); break;
    case RM_SRC_REG: m->r[2] = s; break;
    case RM_SRC_ABS:
      a.word(20);
      m->data[20] = s;
      break;
    case RM_SRC_IND:
      m->r[2] = 21;
      m->data[21] = s;
      break;
    case RM_SRC_IDX:
      m->r[2] = 16;
      a.word(6);
      m->data[22] = s;
      break;
    case RM_SRC_IDXIND:
      m->r[2] = 16;
      a.word(7);
      m->data[23] = 24;
      m->data[24] = s;
      break;
    case RM_SRC_FLAG:
      if (dmode != RM_DST_FLAG) m->flag = (uint32_t)s;
      break;
    default: break;
  }
  m->pc = a.halt().load(m);
}

TEST(MachineWays, EveryInstructionInEveryModeAgreesOnEdgeValues) {
  const float inf = INFINITY, nan = NAN;
  const struct {
    int32_t d, s;
  } values[] = {{0, 0},
                {5, 5},
                {3, 5},
                {5, 3},
                {-7, 2},
                {7, -2},
                {kMin, -1},
                {kMax, 1},
                {-1, 31},
                {1, 33},
                {9, 0},
                {bitsOf(1.5f), bitsOf(1.5f)},
                {bitsOf(1.5f), bitsOf(-2.25f)},
                {bitsOf(-0.0f), bitsOf(0.0f)},
                {bitsOf(nan), bitsOf(1.0f)},
                {bitsOf(inf), bitsOf(inf)},
                {bitsOf(1.0f), bitsOf(0.0f)}};
  for (const regOpcodeDef *row = regOpcodeTable; row->name[0]; row++) {
    if (row->opcode == RM_END) continue;
    for (int dmode = 0; dmode < 8; dmode++)
      for (int smode = 0; smode < 8; smode++)
        for (auto &v : values) {
          std::string difference =
              rmCompareWays([&](regMachineDef *m) { placeInstruction(m, row->opcode, dmode, smode, v.d, v.s); });
          ASSERT_EQ(difference, "") << row->name << " modes " << dmode << ", " << smode << " on " << v.d << ", " << v.s;
        }
  }
}

TEST(MachineWays, CallsAndReturnsAgree) {
  for (int32_t n : {0, 1, 2, 12}) {
    std::string difference = rmCompareWays([n](regMachineDef *m) {
      RmAsm a;
      rmFib(a);
      int32_t start = a.load(m, "fib");
      m->data[m->r[15]--] = n;
      m->data[m->r[15]--] = 0;
      m->pc = start;
    });
    EXPECT_EQ(difference, "") << "fib(" << n << ")";
  }
}

// The extension words an instruction takes: the destination's, then the
// source's unless the flag is the destination; one for the instructions that
// carry a value or a code address.
int extensionWords(int op, int dmode, int smode) {
  int dst = dmode == RM_DST_ABS || dmode == RM_DST_IDX || dmode == RM_DST_IDXIND;
  int src = smode == RM_SRC_IMM || smode == RM_SRC_ABS || smode == RM_SRC_IDX || smode == RM_SRC_IDXIND;
  switch (op) {
    case RM_HALT:
    case RM_RET:
    case RM_NOP:
    case RM_FLAG: return 0;
    case RM_JMP:
    case RM_JT:
    case RM_JF:
    case RM_CALL:
    case RM_SYSCALL:
    case RM_STACK:
    case RM_MOVR: return 1;
    case RM_FREE: return (dmode & 7) >= 4;
    case RM_NEG:
    case RM_NEGF:
    case RM_NOT:
    case RM_NOTB:
    case RM_DEC:
    case RM_INC:
    case RM_POP: return dst;
    default: return dst + (dmode == RM_DST_FLAG ? 0 : src);
  }
}

// A program of random instructions: mostly real opcodes with the extension
// words they take, valid modes, registers, small addresses and offsets that
// land in the memories, jumps to instruction starts (mostly forward), and now
// and then any word at all.
void randomProgram(regMachineDef *m, uint32_t seed) {
  std::mt19937 random(seed);
  auto below = [&](uint32_t n) { return (uint32_t)(random() % n); };
  const int dmodes[] = {0, 0, 0, 1, 2, 3, 3, 4, 7, 5};
  const int smodes[] = {0, 0, 1, 1, 1, 2, 3, 4, 4, 5, 7, 6};
  int nbOps = 0;
  while (regOpcodeTable[nbOps].name[0]) nbOps++;
  commonSetUp(m);
  for (int i = 1; i < 15; i++) m->r[i] = (int32_t)below(256);
  for (int32_t i = 0; i < 200; i++) m->data[i] = below(9) == 0 ? (int32_t)random() : (int32_t)below(300) - 20;
  RmAsm a;
  std::vector<int32_t> starts;
  std::vector<size_t> targets;  // extension words that take an instruction start
  while (a.here() < 120) {
    starts.push_back(a.here());
    if (below(64) == 0) {
      a.word((uint32_t)random());
      continue;
    }
    int op = regOpcodeTable[below((uint32_t)nbOps)].opcode;
    if (op == RM_HALT && below(4) != 0) op = RM_NOP;
    int dmode = dmodes[below(10)], smode = smodes[below(12)];
    a.ins(op, dmode, (int)below(16), smode, (int)below(16));
    bool jump = op == RM_JMP || op == RM_JT || op == RM_JF || op == RM_CALL;
    for (int k = extensionWords(op, dmode, smode); k > 0; k--) {
      if (jump) targets.push_back(a.words.size());
      a.word(below(8) == 0 ? (uint32_t)random() : op == RM_SYSCALL ? below(3) : below(64));
    }
  }
  starts.push_back(a.here());
  for (size_t t : targets) {
    if (below(10) == 0) continue;  // any address, inside the code or not
    int32_t from = (int32_t)t;
    std::vector<int32_t> ahead;
    for (int32_t s : starts)
      if (s > from) ahead.push_back(s);
    a.words[t] = (uint32_t)(below(4) == 0 || ahead.empty() ? starts[below(starts.size())] : ahead[below(ahead.size())]);
  }
  m->pc = a.halt().load(m);
}

// The programs that `program` makes of the seeds 1 to `seeds` run alike
// every way.
void expectSeededProgramsAgree(void (*program)(regMachineDef *, uint32_t), uint32_t seeds) {
  for (uint32_t seed = 1; seed <= seeds; seed++) {
    const std::string difference = rmCompareWays([&](regMachineDef *m) { program(m, seed); });
    ASSERT_EQ(difference, "") << "seed " << seed;
  }
}

TEST(MachineWays, RandomProgramsAgree) { expectSeededProgramsAgree(randomProgram, 2000); }

// A loop over an array as the compiler walks one: each turn puts the element's
// address (base + index) into a frame word, then the instruction under test
// reads or writes the element through it (copied, as the compiler does, the
// other operand's frame word from R14 - 4, which holds an address, before and
// to R14 - 5 after), and a conditional step counts the flag. Elements hold the
// values of the language's types: ints, chars, bools, floats with zeros, a NaN
// and an infinity.
void arrayLoop(regMachineDef *m, int op, int dmode, int smode, int32_t other, bool copied, int32_t base,
               int32_t holder) {
  const int F = RM_DST_IDX, S = RM_SRC_IDX;
  const int32_t elements[] = {
      7, -3, 0, kMin, 255,           1, bitsOf(1.5f), bitsOf(-0.0f), bitsOf(NAN), bitsOf(INFINITY), -40,
      2, 0,  3, 9,    bitsOf(-2.25f)};
  m->r[14] = 100;
  m->r[3] = bitsOf(2.0f);
  // A placement whose writes reach the loop's counter would run on: the
  // budget ends it soon, the same way in all three runs.
  m->budget = RM_CHECK_STEPS;
  m->data[98] = bitsOf(1.5f);
  m->data[96] = 205;
  for (int32_t i = 0; i < 16; i++) m->data[200 + i] = elements[i];
  RmAsm a;
  a.label("top");
  a.ins(RM_MOV, F, 14, RM_SRC_IMM, 0, holder, base);
  a.ins(RM_ADD, F, 14, S, 14, holder, 1);
  // The element's operand is its address word at R14 + holder; the other is
  // the frame word at R14 + other (0: the address word), R3 or an immediate.
  if (other == 0) other = holder;
  if (copied) a.ins(RM_MOV, F, 14, S, 14, other, -4);
  std::vector<int32_t> ext;
  if (dmode == RM_DST_IDXIND) ext.push_back(holder);
  if (dmode == RM_DST_IDX) ext.push_back(other);
  if (smode == RM_SRC_IDXIND) ext.push_back(holder);
  if (smode == RM_SRC_IDX) ext.push_back(other);
  if (smode == RM_SRC_IMM) ext.push_back(bitsOf(0.75f));
  a.ins(op, dmode, dmode == RM_DST_REG ? 3 : 14, smode, smode == RM_SRC_REG ? 3 : 14);
  for (int32_t w : ext) a.word((uint32_t)w);
  if (copied) a.ins(RM_MOV, F, 14, S, 14, -5, other);
  a.jump(RM_JF, "over").ins(RM_INC, F, 14, 0, 0, -3).label("over");
  a.ins(RM_INC, F, 14, 0, 0, 1);
  a.ins(RM_ISL, F, 14, RM_SRC_IMM, 0, 1, 16).jump(RM_JT, "top");
  m->pc = a.halt().load(m, "top");
}

TEST(MachineWays, ArrayElementsReadAndWrittenAgreeInAndOutOfBounds) {
  const int E = RM_DST_IDXIND, N = RM_SRC_IDXIND;
  const struct {
    const char *what;
    int op, dmode, smode;
    int32_t other;
    bool copied;
  } uses[] = {
      {"an int element added to a frame word", RM_ADD, RM_DST_IDX, N, -2, false},
      {"a float element multiplying a frame word", RM_MULTF, RM_DST_IDX, N, -2, false},
      {"an element dividing a frame word", RM_DIV, RM_DST_IDX, N, -2, false},
      {"a float element dividing a frame word", RM_DIVF, RM_DST_IDX, N, -2, false},
      {"an element read into a register", RM_MOV, RM_DST_REG, N, -2, false},
      {"an element read into a frame word", RM_MOV, RM_DST_IDX, N, -2, false},
      {"an element read into its own address word", RM_MOV, RM_DST_IDX, N, 0, false},
      {"a float element compared with a register", RM_ISLF, RM_DST_REG, N, -2, false},
      {"an element compared with a frame word", RM_ISE, RM_DST_IDX, N, -2, false},
      {"a frame word written to an element", RM_MOV, E, RM_SRC_IDX, -2, false},
      {"an address word written to its element", RM_MOV, E, RM_SRC_IDX, 0, false},
      {"an immediate written to an element", RM_MOV, E, RM_SRC_IMM, -2, false},
      {"a register subtracted from a float element", RM_SUBF, E, RM_SRC_REG, -2, false},
      {"an element divided by a frame word", RM_MOD, E, RM_SRC_IDX, -2, false},
      {"an element copied onto itself", RM_MOV, E, N, -2, false},
      {"an element stepped", RM_INC, E, 0, -2, false},
      {"a float element negated", RM_NEGF, E, 0, -2, false},
      {"an element pushed", RM_PUSH, RM_DST_REG, N, -2, false},
      {"a float element subtracted from a copy, the result copied", RM_SUBF, RM_DST_IDX, N, -2, true},
      {"an element dividing a copy, the result copied", RM_DIV, RM_DST_IDX, N, -2, true},
      {"an element added to a copy in its own address word", RM_ADD, RM_DST_IDX, N, 0, true},
  };
  const struct {
    const char *where;
    int32_t base, holder;
  } placements[] = {{"inside the data", 200, -1},
                    {"running past its end", 250, -1},
                    {"starting below word 0", -3, -1},
                    {"with the address word outside the data", 200, 1000},
                    {"with the index word as the address word", 100, 1}};
  for (const auto &use : uses)
    for (const auto &at : placements) {
      std::string difference = rmCompareWays([&](regMachineDef *m) {
        arrayLoop(m, use.op, use.dmode, use.smode, use.other, use.copied, at.base, at.holder);
      });
      EXPECT_EQ(difference, "") << use.what << ", " << at.where;
    }
}

// A loop of the sequences the compiler emits and a plain run executes as one
// handler each: a copy and an operation on it (and a copy of the result), a
// comparison and its jump, a function's entry and exit (after a result moved
// into R0), a host call with its arguments and with or without its result, a
// call with up to five arguments, a counter stepped before a comparison
// (directly or through a JMP), a word computed with an immediate and compared at
// once (i + 1 < n, perhaps as an integer chain's last), a line of float arithmetic (x = x * a + b),
// perhaps after a sum s = s + x or a product kept where it is (c = x * x + y * y)
// on the same frame, a row-major element's address
// (perhaps with its read or write), a line of integer arithmetic with
// immediates (2 * i + 1), and a JMP after them. Frame
// offsets now and then leave the data memory, divisors are often 0, jumps land
// inside sequences, the stack runs out and the budget ends the loop inside a
// sequence.
void sequenceProgram(regMachineDef *m, uint32_t seed) {
  std::mt19937 random(seed);
  auto below = [&](uint32_t n) { return (uint32_t)(random() % n); };
  commonSetUp(m);
  m->r[14] = 100;
  m->stackLimit = (int32_t)m->dataSize - 40 - (int32_t)below(40);
  for (int32_t i = 60; i < 140; i++)
    m->data[i] = below(4) == 0 ? bitsOf((float)below(9) - 4.0f) : (int32_t)below(9) - 4;
  const int F = RM_DST_IDX, S = RM_SRC_IDX;
  auto offset = [&]() { return below(24) == 0 ? (int32_t)random() : (int32_t)below(40) - 20; };
  const int ops[] = {RM_ADD, RM_SUB, RM_MULT, RM_DIV, RM_MOD, RM_ADDF, RM_MULTF, RM_DIVF, RM_RSHIFT};
  const int compares[] = {RM_ISL, RM_ISGE, RM_ISEF, RM_ISNE};
  const int floatOps[] = {RM_ADDF, RM_SUBF, RM_MULTF};
  RmAsm a;
  std::vector<int32_t> starts;
  std::vector<size_t> targets;
  std::vector<int32_t> testStarts;  // where a comparison and its jump start
  std::vector<size_t> loops;        // JMP words that go back to one of them
  auto jumpWord = [&]() {
    targets.push_back(a.words.size());
    a.word(0);
  };
  // The comparison of the word at t with another and its jump, as after i + 1 in i + 1 < n.
  auto compareAndJump = [&](int32_t t) {
    a.ins(compares[below(4)], F, 14, S, below(8) ? 14 : 13, t, offset());
    starts.push_back(a.here());
    a.word(RM_WORD(below(2) ? RM_JT : RM_JF, 0, 0, 0, 0));
    jumpWord();
  };
  a.label("top");
  while (a.here() < 160) {
    starts.push_back(a.here());
    int32_t t = offset();
    int op = ops[below(9)];
    switch (below(12)) {
      case 0:  // t = u op v, perhaps s = t
      case 1:
        a.ins(RM_MOV, F, 14, S, 14, t, offset());
        starts.push_back(a.here());
        if (below(2))
          a.ins(op, F, 14, S, 14, t, below(3) ? offset() : t);
        else
          a.ins(op, F, 14, RM_SRC_IMM, 0, t, (int32_t)below(3));
        starts.push_back(a.here());
        if (below(2))
          a.ins(RM_MOV, F, 14, S, 14, offset(), t);
        else if (below(2))
          compareAndJump(t);
        break;
      case 2: {  // a comparison and its jump, perhaps against a bound worked out first (j < n - 1)
        int form = (int)below(4);
        int c = compares[below(4)];
        if (form != 2) testStarts.push_back(a.here());
        if (form == 3) {
          int32_t bound = below(8) ? offset() : t;
          a.ins(RM_MOV, F, 14, S, below(8) ? 14 : 13, bound, offset());
          starts.push_back(a.here());
          a.ins(below(2) ? RM_SUB : RM_ADD, F, 14, RM_SRC_IMM, 0, bound, (int32_t)below(3));
          starts.push_back(a.here());
          a.ins(c, F, 14, S, 14, t, bound);
        }
        if (form == 0) a.ins(c, F, 14, S, 14, t, offset());
        if (form == 1) a.ins(c, F, 14, RM_SRC_IMM, 0, t, (int32_t)below(5) - 2);
        if (form == 2) a.ins(c, RM_DST_REG, (int)below(4), RM_SRC_REG, (int)below(4));
        starts.push_back(a.here());
        a.word(RM_WORD(below(2) ? RM_JT : RM_JF, 0, 0, 0, 0));
        jumpWord();
        break;
      }
      case 3:  // an entry and an exit
        a.word(RM_W_PUSH_R14).word(RM_W_MOV_R14_R15).word(RM_W_STACK).word(below(30));
        break;
      case 4:
        if (below(2)) {
          if (below(2))
            a.ins(RM_MOV, RM_DST_REG, 0, S, 14, offset());
          else
            a.ri(RM_MOV, 0, (int32_t)below(5));
          starts.push_back(a.here());
        }
        a.word(RM_W_ADD_R15_IMM).word(below(4)).word(RM_W_POP_R14).word(RM_W_RET);
        break;
      case 5:  // a host call: two arguments, the result kept, the arguments dropped
        a.ins(RM_PUSH, 0, 0, S, 14, offset());
        starts.push_back(a.here());
        a.ins(RM_PUSH, 0, 0, S, 14, offset());
        starts.push_back(a.here());
        a.sysCall(below(8) ? 2 : 9, (int32_t)below(3));
        starts.push_back(a.here());
        if (below(3)) a.ins(RM_MOV, F, 14, RM_SRC_REG, 0, t);
        a.ri(RM_ADD, 15, (int32_t)below(4));
        break;
      case 9: {  // s = s op x, or now and then t op x kept in t alone, then the line of case 8
        int32_t sum = offset();
        a.ins(RM_MOV, F, 14, S, 14, t, below(4) ? sum : offset());
        starts.push_back(a.here());
        a.ins(floatOps[below(3)], F, 14, S, 14, t, below(4) ? offset() : t);
        starts.push_back(a.here());
        if (below(3)) {
          a.ins(RM_MOV, F, 14, S, 14, sum, t);
          starts.push_back(a.here());
          t = offset();
        } else if (below(2)) {
          t = offset();
        }
      }
        [[fallthrough]];
      case 8: {  // t = u op v, w = t op x, s = w; now and then an index's product and sum, either first
        int32_t w = offset();
        bool index = below(4) == 0, productFirst = below(2);
        a.ins(RM_MOV, F, 14, S, 14, t, offset());
        starts.push_back(a.here());
        a.ins(!index ? floatOps[below(3)] : productFirst ? RM_MULT : RM_ADD, F, 14, S, 14, t, below(4) ? offset() : t);
        starts.push_back(a.here());
        a.ins(RM_MOV, F, 14, S, 14, w, below(8) ? t : offset());
        starts.push_back(a.here());
        a.ins(!index         ? floatOps[below(3)]
              : productFirst ? RM_ADD
                             : RM_MULT,
              F, 14, S, 14, w,
              below(4)   ? offset()
              : below(2) ? w
                         : t);
        starts.push_back(a.here());
        a.ins(RM_MOV, F, 14, S, 14, offset(), w);
        break;
      }
      case 6: {  // back into the frame, or a call with one to five arguments
        if (below(2)) {
          a.rr(RM_MOV, 14, 15).ri(RM_ADD, 14, (int32_t)below(40));
          break;
        }
        for (uint32_t k = below(5); k > 0; k--) {
          a.ins(RM_PUSH, 0, 0, S, 14, offset());
          starts.push_back(a.here());
        }
        bool worked = below(2);
        if (worked) {  // the last argument worked out just before, as in f(n - 1)
          a.ins(RM_MOV, F, 14, S, 14, t, offset()).ins(RM_SUB, F, 14, RM_SRC_IMM, 0, t, 1);
          starts.push_back(a.here());
        }
        a.ins(RM_PUSH, 0, 0, S, 14, worked && below(4) ? t : offset());
        starts.push_back(a.here());
        a.word(RM_W_CALL);
        jumpWord();
        break;
      }
      case 11: {  // t = u op n, w = t op m (an index such as 2 * i + 1), perhaps s = w
        const int integerOps[] = {RM_MULT, RM_ADD, RM_SUB};
        int32_t w = below(10) == 0 ? 1000 : below(6) ? offset() : t;  // now and then past the data
        a.ins(RM_MOV, F, 14, S, 14, t, offset());
        starts.push_back(a.here());
        a.ins(integerOps[below(3)], F, 14, RM_SRC_IMM, 0, t, (int32_t)below(5) - 1);
        starts.push_back(a.here());
        a.ins(RM_MOV, F, 14, S, below(8) ? 14 : 13, w, below(8) ? t : offset());
        starts.push_back(a.here());
        a.ins(integerOps[below(3)], F, 14, RM_SRC_IMM, 0, w, (int32_t)below(5) - 1);
        if (below(2)) {
          starts.push_back(a.here());
          a.ins(RM_MOV, F, below(8) ? 14 : 13, S, 14, offset(), w);
        } else if (below(2)) {
          starts.push_back(a.here());
          compareAndJump(w);
        }
        break;
      }
      case 10: {  // a row-major element: t = i * n, w = t + j, p = base + w, perhaps [[p]] read or written
        int32_t w = below(4) ? offset() : t, p = below(4) ? offset() : w;
        a.ins(RM_MOV, F, 14, S, 14, t, offset());
        starts.push_back(a.here());
        a.ins(RM_MULT, F, 14, RM_SRC_IMM, 0, t, (int32_t)below(5) - 1);
        starts.push_back(a.here());
        a.ins(RM_MOV, F, 14, S, 14, w, below(8) ? t : offset());
        starts.push_back(a.here());
        a.ins(RM_ADD, F, 14, S, 14, w, below(4) ? offset() : below(2) ? w : t);
        starts.push_back(a.here());
        // Mostly the elements of the frame's words, now and then outside the data.
        a.ins(RM_MOV, F, 14, RM_SRC_IMM, 0, p, below(6) ? 80 + (int32_t)below(40) : (int32_t)random());
        starts.push_back(a.here());
        a.ins(RM_ADD, F, 14, S, 14, p, below(8) ? w : offset());
        starts.push_back(a.here());
        if (below(3) == 0)
          a.ins(RM_MOV, F, 14, RM_SRC_IDXIND, 14, offset(), below(8) ? p : offset());
        else if (below(2))
          a.ins(RM_MOV, RM_DST_IDXIND, 14, S, 14, below(8) ? p : offset(), offset());
        break;
      }
      default:
        a.ins(below(2) ? RM_INC : RM_DEC, F, 14, 0, 0, t);
        if (below(2)) {
          starts.push_back(a.here());
          a.word(RM_WORD(RM_JMP, 0, 0, 0, 0));
          loops.push_back(a.words.size());
          a.word(0);
        }
        break;
    }
    if (below(4) == 0) {
      starts.push_back(a.here());
      a.word(RM_WORD(RM_JMP, 0, 0, 0, 0));
      jumpWord();
    }
  }
  a.jump(RM_JMP, "top");
  for (size_t t : targets) a.words[t] = (uint32_t)starts[below((uint32_t)starts.size())];
  for (size_t t : loops)
    a.words[t] = (uint32_t)(testStarts.empty() ? starts[0] : testStarts[below((uint32_t)testStarts.size())]);
  m->pc = a.halt().load(m, "top");
}

// Three hundred programs meet every sequence, each stop inside one and calls
// of one to five arguments within seconds; the first 150 already decode into
// every handler the 300 do, and are what the sanitizers' builds run. The
// machine's fuzz target runs random words for as long as it is given.
TEST(MachineWays, TheCompilersSequencesAgree) { expectSeededProgramsAgree(sequenceProgram, kSanitized ? 150 : 300); }

// A copy, an operation on the copy and a copy of the result whose words lie at
// two registers, each of the three in turn at the second: the plain run's one
// check of the words of one register must not take them for such words.
TEST(MachineWays, ASequenceOverTwoRegistersAgrees) {
  const int F = RM_DST_IDX, S = RM_SRC_IDX;
  for (int apart = 0; apart < 3; apart++) {
    std::string difference = rmCompareWays([apart](regMachineDef *m) {
      m->r[14] = 100;
      m->r[13] = 200;
      for (int32_t i = 90; i < 210; i++) m->data[i] = i;
      RmAsm a;
      a.ins(RM_MOV, F, 14, S, apart == 0 ? 13 : 14, 0, 2);
      a.ins(RM_ADD, F, 14, S, apart == 1 ? 13 : 14, 0, 3);
      a.ins(RM_MOV, F, apart == 2 ? 13 : 14, S, 14, 4, 0);
      m->pc = a.halt().load(m);
    });
    EXPECT_EQ(difference, "") << "word " << apart << " at the second register";
  }
}

// A product kept where it is, then a line of float arithmetic that adds it
// (c = x * x + y * y): the plain run takes the five for one handler only when
// the product's words lie at the line's register, so each of them in turn at a
// second register must give what the single steps give, and so must all at one.
TEST(MachineWays, AProductBeforeALineAgreesAtOneRegisterOrTwo) {
  const int F = RM_DST_IDX, S = RM_SRC_IDX;
  for (int apart = 0; apart < 3; apart++) {
    std::string difference = rmCompareWays([apart](regMachineDef *m) {
      m->r[14] = 100;
      m->r[13] = 200;
      for (int32_t i = 90; i < 210; i++) m->data[i] = bitsOf((float)i * 0.5f);
      RmAsm a;
      a.ins(RM_MOV, F, 14, S, apart == 0 ? 13 : 14, 0, 2);
      a.ins(RM_MULTF, F, 14, S, apart == 1 ? 13 : 14, 0, 3);
      a.ins(RM_MOV, F, 14, S, 14, 1, 5);
      a.ins(RM_MULTF, F, 14, S, 14, 1, 6);
      a.ins(RM_MOV, F, 14, S, 14, 7, 1);
      a.ins(RM_ADDF, F, 14, S, 14, 7, 0);
      a.ins(RM_MOV, F, 14, S, 14, 8, 7);
      m->pc = a.halt().load(m);
    });
    EXPECT_EQ(difference, "") << (apart < 2 ? "word " : "every word at one register ") << apart;
  }
}

// Host objects a script's frame names, by handle: vectors over words of
// their own, over frame words and over the stack's top, an empty one, one
// whose count is negative, one freed since, a block of another kind, null and
// forged handles.
std::vector<int32_t> wordVectors(regMachineDef *m) {
  const struct { int32_t first, count; } placements[] = {{200, 16}, {90, 20}, {240, 16}, {210, 0}, {200, -5}};
  std::vector<int32_t> handles;
  for (auto &p : placements) {
    uint32_t h = 0;
    auto *v = static_cast<WordVector *>(regMachineNewObject(m, sizeof(WordVector), RM_KIND_ARRAY, nullptr, &h));
    v->words = &m->data[p.first];
    v->count = p.count;
    handles.push_back((int32_t)h);
  }
  uint32_t gone = 0, block = 0, freed = 0;
  regMachineNewObject(m, sizeof(WordVector), RM_KIND_ARRAY, nullptr, &gone);
  regMachineFreeObject(m, gone, RM_KIND_ARRAY);
  // A block laid out as a vector: only its kind tells it from one.
  auto *lookalike =
      static_cast<WordVector *>(regMachineNewObject(m, sizeof(WordVector), RM_KIND_BLOCK, nullptr, &block));
  lookalike->words = &m->data[200];
  lookalike->count = 16;
  regMachineNewObject(m, sizeof(WordVector), RM_KIND_ARRAY, nullptr, &freed);
  regMachineFreeObject(m, freed, RM_KIND_ARRAY);
  // Forged: the block's slot and generation with the vectors' kind, and the
  // generation a freed slot has now.
  const uint32_t kindShift = RM_HANDLE_INDEX_BITS + RM_HANDLE_GEN_BITS;
  const int32_t asVector = (int32_t)((block & ((1u << kindShift) - 1)) | (uint32_t)RM_KIND_ARRAY << kindShift);
  const int32_t nextGeneration = (int32_t)(freed + (1u << RM_HANDLE_INDEX_BITS));
  handles.insert(handles.end(),
                 {(int32_t)gone, (int32_t)block, 0, (int32_t)(handles[0] ^ 0x40000), asVector, nextGeneration});
  return handles;
}

// A host function that moves a vector's words and changes its count behind
// the run's back, as resizing an array does: a vector of the handle args[0]
// of more than 3 words is made 3 words from the next one on, and back.
int32_t vectorChange(regMachineDef *m, const int32_t *args) {
  auto *v = static_cast<WordVector *>(regMachineResolve(m, (uint32_t)args[0], RM_KIND_ARRAY));
  if (v && v->count > 3) {
    v->count = 3;
    v->words++;
  } else if (v) {
    v->count = 16;
    v->words--;
  }
  return 0;
}

// A loop of host calls of the vector forms as the compiler makes them: the
// index perhaps worked out just before the call from a frame word and an
// immediate or another frame word (the index's own word now and then); the
// word read into a frame word (perhaps one of its own arguments', perhaps
// compared at once with a frame word or an immediate, either side, and a
// jump taken on it, perhaps after its index stepped, perhaps with a JMP after
// the jump; or copied on, or copied and operated on, a division by 0 among
// them), the word written, the index stepped. Now and then the result goes to a
// register the sequence changes, the arguments are dropped unevenly so that
// the stack runs out, a frame word lies outside the data, the comparison
// reads R0, the frame moves onto the stack's top so that the arguments are
// words the pushes write, and jumps land inside the sequences. The handle
// comes now and then from a global word or another register, and a host
// call between the reads and writes resizes and moves a vector.
void vectorProgram(regMachineDef *m, uint32_t seed) {
  std::mt19937 random(seed);
  auto below = [&](uint32_t n) { return (uint32_t)(random() % n); };
  commonSetUp(m);
  const int32_t get = regMachineAddHostFunc(m, vectorGet), set = regMachineAddHostFunc(m, vectorSet);
  const int32_t change = regMachineAddHostFunc(m, vectorChange);
  regMachineSetHostForm(m, vectorGet, RM_HOST_VECTOR_GET, &kWordVector);
  regMachineSetHostForm(m, vectorSet, RM_HOST_VECTOR_SET, &kWordVector);
  std::vector<int32_t> handles = wordVectors(m);
  m->r[14] = 100;
  m->r[13] = 104;  // the frame's words again, four words on
  m->stackLimit = (int32_t)m->dataSize - 20 - (int32_t)below(40);
  const int32_t indexes[] = {0, 1, 5, 15, 16, 19, -1, kMin, kMax};
  for (int32_t i = 60; i < 140; i++) m->data[i] = below(3) ? (int32_t)below(20) - 2 : indexes[below(9)];
  for (int32_t i = 0; i < 8; i++) m->data[100 + 2 * i] = handles[below((uint32_t)handles.size())];
  // Words read mostly land in the data when they serve as addresses, as R0
  // does for a comparison's operand after a read.
  for (int32_t i = 200; i < 216; i++) m->data[i] = below(4) ? (int32_t)below(300) - 20 : (int32_t)random();
  const int F = RM_DST_IDX, S = RM_SRC_IDX;
  // Mostly the frame words that hold handles (even offsets from 0) and
  // indexes (odd ones), now and then anywhere.
  auto handleWord = [&]() { return below(16) == 0 ? (int32_t)random() : 2 * (int32_t)below(8); };
  auto word = [&]() { return below(24) == 0 ? (int32_t)random() : (int32_t)below(40) - 20; };
  const int compares[] = {RM_ISL, RM_ISG, RM_ISGE, RM_ISLE, RM_ISE, RM_ISNE, RM_ISLF, RM_ISEF};
  const int operations[] = {RM_SUB, RM_SUBF, RM_ADDF, RM_DIV, RM_MOD, RM_MULT};
  RmAsm a;
  // The push of a handle: from the frame mostly, now and then from the
  // global word where the frame first lies or through R13.
  auto pushHandle = [&]() {
    uint32_t from = below(10);
    if (from < 7)
      a.ins(RM_PUSH, 0, 0, S, 14, handleWord());
    else if (from < 9)
      a.ins(RM_PUSH, 0, 0, RM_SRC_ABS, 0, 100 + handleWord());
    else
      a.ins(RM_PUSH, 0, 0, S, 13, handleWord());
  };
  std::vector<int32_t> starts;
  std::vector<size_t> targets;
  auto jumpWord = [&]() {
    targets.push_back(a.words.size());
    a.word(0);
  };
  a.label("top");
  while (a.here() < 160) {
    starts.push_back(a.here());
    int32_t index = 2 * (int32_t)below(8) + 1;
    switch (below(6)) {
      case 4:  // the frame at the stack's top, or back where it was
        if (below(2))
          a.rr(RM_MOV, 14, 15).ri(RM_ADD, 14, (int32_t)below(4) - 2);
        else
          a.ri(RM_MOV, 14, 100);
        break;
      case 0:
      case 1: {  // perhaps i stepped (through a JMP), then t = get(h, i), perhaps compared and a jump taken on it
        int32_t t = below(6) == 0 ? index : word();
        if (below(3) == 0) {
          a.ins(below(2) ? RM_INC : RM_DEC, F, 14, 0, 0, below(8) ? index : word());
          starts.push_back(a.here());
          if (below(2))
            a.word(RM_WORD(RM_JMP, 0, 0, 0, 0)).word((uint32_t)(a.here() + 1));  // to the instruction after it
          starts.push_back(a.here());
        }
        if (below(3) == 0) {  // the index worked out first, as in get(h, k - 1) or get(h, k + n)
          a.ins(RM_MOV, F, 14, S, 14, index, below(6) ? 2 * (int32_t)below(8) + 1 : word());
          starts.push_back(a.here());
          if (below(2))
            a.ins(below(2) ? RM_ADD : RM_SUB, F, 14, RM_SRC_IMM, 0, index, below(8) ? (int32_t)below(5) - 2 : kMin);
          else
            a.ins(below(2) ? RM_ADD : RM_SUB, F, 14, S, below(8) ? 14 : 13, index, below(4) ? word() : index);
          starts.push_back(a.here());
        }
        a.ins(RM_PUSH, 0, 0, S, 14, below(8) ? index : word());
        starts.push_back(a.here());
        pushHandle();
        starts.push_back(a.here());
        a.sysCall(2, get);
        starts.push_back(a.here());
        if (below(10) == 0)
          a.ins(RM_MOV, RM_DST_REG, below(2) ? 0 : 15, RM_SRC_REG, 0);
        else
          a.ins(RM_MOV, F, below(12) ? 14 : (int)below(2) * 15, RM_SRC_REG, 0, t);
        a.ri(RM_ADD, 15, below(6) ? 2 : (int32_t)below(4));
        uint32_t use = below(9);
        if (use == 6) {  // c = t, c now and then at a register the read changes
          starts.push_back(a.here());
          a.ins(RM_MOV, F, below(6) ? 14 : (int)below(2) * 15, S, below(8) ? 14 : 13, word(), below(8) ? t : word());
        } else if (use >= 7) {  // p = t op q, perhaps r = p
          int32_t p = word();
          starts.push_back(a.here());
          a.ins(RM_MOV, F, 14, S, below(8) ? 14 : 13, p, below(8) ? t : word());
          starts.push_back(a.here());
          a.ins(operations[below(6)], F, 14, S, 14, p, below(4) ? word() : below(2) ? p : t);
          starts.push_back(a.here());
          if (below(4)) a.ins(RM_MOV, F, 14, S, 14, word(), p);
        } else if (use >= 3) {
          starts.push_back(a.here());
          int c = compares[below(8)];
          if (use == 5)  // the word read as the source
            a.ins(c, F, below(3) ? 14 : (int)below(2) * 15, S, below(8) ? 14 : 13, word(), below(8) ? t : word());
          else if (below(2))
            a.ins(c, F, 14, S, below(4) ? 14 : (int)below(2) * 15, t, below(4) ? word() : t);
          else
            a.ins(c, F, 14, RM_SRC_IMM, 0, below(4) ? t : word(), (int32_t)below(9) - 3);
          starts.push_back(a.here());
          a.word(RM_WORD(below(2) ? RM_JT : RM_JF, 0, 0, 0, 0));
          jumpWord();
          if (below(4) == 0) {
            starts.push_back(a.here());
            a.word(RM_WORD(RM_JMP, 0, 0, 0, 0));
            jumpWord();
          }
        }
        break;
      }
      case 2:  // set(h, i, v)
        a.ins(RM_PUSH, 0, 0, S, 14, word());
        starts.push_back(a.here());
        a.ins(RM_PUSH, 0, 0, S, 14, below(8) ? index : word());
        starts.push_back(a.here());
        pushHandle();
        starts.push_back(a.here());
        a.sysCall(3, set);
        starts.push_back(a.here());
        a.ri(RM_ADD, 15, below(6) ? 3 : (int32_t)below(5));
        break;
      case 5:  // a vector resized and moved by a host call
        a.ins(RM_PUSH, 0, 0, S, 14, handleWord());
        starts.push_back(a.here());
        a.sysCall(1, change);
        starts.push_back(a.here());
        a.ri(RM_ADD, 15, 1);
        break;
      case 3:
        a.ins(below(2) ? RM_INC : RM_DEC, F, 14, 0, 0, index);
        if (below(2)) {
          starts.push_back(a.here());
          a.word(RM_WORD(RM_JMP, 0, 0, 0, 0));
          jumpWord();
        }
        break;
    }
  }
  a.jump(RM_JMP, "top");
  for (size_t t : targets) a.words[t] = (uint32_t)starts[below((uint32_t)starts.size())];
  m->pc = a.halt().load(m, "top");
}

// Arrays read and written in place by the fast loop, as their host
// functions would: valid, stale, null and forged handles, indexes at and
// past the ends, and jumps into the middle of the call sequences.
TEST(MachineWays, VectorWordsReadAndWrittenInPlaceAgreeWithTheirHostFunctions) {
  expectSeededProgramsAgree(vectorProgram, kSanitized ? 150 : 300);
}

// A run keeps the vector it found until a host call: words read, written and
// read again at the count, the first and the last and at -1, the handle of the
// writes from a global word; then again, from the new count down, once a host
// function moved the words and made the vector shorter.
TEST(MachineWays, AVectorIsFoundAgainAfterAHostCallChangedIt) {
  const int F = RM_DST_IDX, S = RM_SRC_IDX;
  std::string difference = rmCompareWays([&](regMachineDef *m) {
    commonSetUp(m);
    const int32_t get = regMachineAddHostFunc(m, vectorGet), set = regMachineAddHostFunc(m, vectorSet);
    const int32_t change = regMachineAddHostFunc(m, vectorChange);
    regMachineSetHostForm(m, vectorGet, RM_HOST_VECTOR_GET, &kWordVector);
    regMachineSetHostForm(m, vectorSet, RM_HOST_VECTOR_SET, &kWordVector);
    m->data[100] = wordVectors(m)[0];  // 16 words from 200
    for (int32_t i = 190; i < 230; i++) m->data[i] = i * 7;
    // At frame words 1 to 6: each round's first read finds the vector at its count.
    const int32_t indexes[] = {16, 0, 15, -1, 2, 3};
    for (int32_t i = 0; i < 6; i++) m->data[101 + i] = indexes[i];
    m->data[110] = 5555;  // the word written
    m->r[14] = 100;
    RmAsm a;
    int32_t into = 20;
    auto read = [&](int32_t at) {
      a.ins(RM_PUSH, 0, 0, S, 14, at).ins(RM_PUSH, 0, 0, S, 14, 0).sysCall(2, get);
      a.ins(RM_MOV, F, 14, RM_SRC_REG, 0, into++).ri(RM_ADD, 15, 2);
    };
    for (int round = 0; round < 2; round++) {
      for (int32_t i = 1; i <= 6; i++) {
        int32_t at = round == 0 ? i : 7 - i;
        read(at);
        a.ins(RM_PUSH, 0, 0, S, 14, 10).ins(RM_PUSH, 0, 0, S, 14, at).ins(RM_PUSH, 0, 0, RM_SRC_ABS, 0, 100);
        a.sysCall(3, set).ri(RM_ADD, 15, 3);
        read(at);
      }
      if (round == 0) a.ins(RM_PUSH, 0, 0, S, 14, 0).sysCall(1, change).ri(RM_ADD, 15, 1);
    }
    m->pc = a.halt().load(m);
  });
  EXPECT_EQ(difference, "");
}

// A word read then compared with, copied to or operated on with a word at
// R0 or R15, which the read changes: each is found at the register as the
// read leaves it (R0 the word read, R15 as the drop of the arguments left it),
// never as it was before the read. The word read at index 3 is 120; the word
// after it is 1000, the word after R0's earlier 50 is -1000. The data holds
// 512 global words, so that an operation's words may lie 297 apart.
TEST(MachineWays, AWordReadIsUsedAtTheRegistersTheReadLeaves) {
  const int F = RM_DST_IDX, S = RM_SRC_IDX;
  struct Use {
    const char *what;
    int32_t drop;
    void (*append)(RmAsm &a);
  };
  const Use uses[] = {
      {"[R0 + 1] < the word, then a jump", 2, [](RmAsm &a) { a.ins(RM_ISL, F, 0, S, 14, 1, 2).jump(RM_JT, "end"); }},
      {"[R15 + 1] < the word, then a jump", 2, [](RmAsm &a) { a.ins(RM_ISL, F, 15, S, 14, 1, 2).jump(RM_JT, "end"); }},
      {"the word < [R0 + 1], then a jump", 2, [](RmAsm &a) { a.ins(RM_ISL, F, 14, S, 0, 2, 1).jump(RM_JT, "end"); }},
      {"[R0 + 1] = the word", 2, [](RmAsm &a) { a.ins(RM_MOV, F, 0, S, 14, 1, 2); }},
      {"[R15 + 1] = the word, one word more dropped", 3, [](RmAsm &a) { a.ins(RM_MOV, F, 15, S, 14, 1, 2); }},
      {"[R14 + 3] = the word - [R14 + 4], copied to [R14 + 5]", 2,
       [](RmAsm &a) {
         a.ins(RM_MOV, F, 14, S, 14, 3, 2).ins(RM_SUB, F, 14, S, 14, 3, 4).ins(RM_MOV, F, 14, S, 14, 5, 3);
       }},
      {"[R14 + 3] = the word - [R14 + 300], copied to [R14 + 5]: words 297 apart", 2,
       [](RmAsm &a) {
         a.ins(RM_MOV, F, 14, S, 14, 3, 2).ins(RM_SUB, F, 14, S, 14, 3, 300).ins(RM_MOV, F, 14, S, 14, 5, 3);
       }},
      {"[R14 + 3] = the word / [R14 + 6], which is 0", 2,
       [](RmAsm &a) {
         a.ins(RM_MOV, F, 14, S, 14, 3, 2).ins(RM_DIV, F, 14, S, 14, 3, 6).ins(RM_MOV, F, 14, S, 14, 5, 3);
       }},
  };
  for (const Use &use : uses) {
    std::string difference = rmCompareWays([&use](regMachineDef *m) {
      regMachineLayoutData(m, 512);
      commonSetUp(m);
      const int32_t get = regMachineAddHostFunc(m, vectorGet);
      regMachineSetHostForm(m, vectorGet, RM_HOST_VECTOR_GET, &kWordVector);
      m->r[14] = 100;
      m->data[100] = wordVectors(m)[0];  // 16 words from 200
      m->data[101] = 3;
      m->data[104] = 20;
      m->data[400] = 33;
      m->data[203] = 120;
      m->data[121] = 1000;
      m->data[51] = -1000;
      RmAsm a;
      a.ri(RM_MOV, 0, 50);
      a.ins(RM_PUSH, 0, 0, S, 14, 1).ins(RM_PUSH, 0, 0, S, 14, 0).sysCall(2, get);
      a.ins(RM_MOV, F, 14, RM_SRC_REG, 0, 2).ri(RM_ADD, 15, use.drop);
      use.append(a);
      a.ri(RM_MOV, 1, 7);  // only where no jump was taken
      m->pc = a.label("end").halt().load(m);
    });
    EXPECT_EQ(difference, "") << use.what;
  }
}

// The pushes of a call's arguments write the stack's top, which a frame on
// the stack may name as the next argument's word: the handle is read after
// the push that overwrites it, a valid handle replaced by the index.
TEST(MachineWays, AnArgumentWordThatAnEarlierPushOverwritesIsReadAfterIt) {
  const int S = RM_SRC_IDX;
  for (int32_t argc : {2, 3}) {
    std::string difference = rmCompareWays([argc](regMachineDef *m) {
      commonSetUp(m);
      const int32_t get = regMachineAddHostFunc(m, vectorGet), set = regMachineAddHostFunc(m, vectorSet);
      regMachineSetHostForm(m, vectorGet, RM_HOST_VECTOR_GET, &kWordVector);
      regMachineSetHostForm(m, vectorSet, RM_HOST_VECTOR_SET, &kWordVector);
      // The frame at R15: its word 0 the stack's top, holding a handle; the
      // words above it the index 3 and the value 4 that commonSetUp pushed.
      m->r[14] = m->r[15];
      m->data[m->r[15]] = m->data[m->r[15] - 1] = wordVectors(m)[0];
      RmAsm a;
      if (argc == 3) a.ins(RM_PUSH, 0, 0, S, 14, 2);
      a.ins(RM_PUSH, 0, 0, S, 14, 1).ins(RM_PUSH, 0, 0, S, 14, argc == 3 ? -1 : 0).sysCall(argc, argc == 3 ? set : get);
      if (argc == 2) a.ins(RM_MOV, RM_DST_IDX, 14, RM_SRC_REG, 0, -3);
      a.ri(RM_ADD, 15, argc);
      m->pc = a.halt().load(m);
    });
    EXPECT_EQ(difference, "") << argc << " arguments";
  }
}

}  // namespace
