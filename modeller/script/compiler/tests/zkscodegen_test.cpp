// The script compiler's back end: abstract code and its listing, the
// optimiser, the translation into machine code, and the compile messages.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tempdir.h"
#include "zkmem.h"
#include "zkstest.h"

using zkstest::abstractListing;
using zkstest::Script;

namespace {

// The memory stream sets text and size for good only when it is closed, so the string is built
// after fclose. The buffer comes from the C library's allocator and goes back with free, not
// gFree.
std::string disassembly(scriptMachineDef *m) {
  char *text = nullptr;
  size_t size = 0;
  FILE *file = open_memstream(&text, &size);
  regMachineDesassemble(&m->cpu, file);
  fclose(file);
  std::string out(text);
  free(text);
  return out;
}

// The disassembly test below compares every address and word made from this text, so any change
// here shifts its whole expected listing.
const char *const fibSource =
    "funcdef int fib(int n)\n"
    "{\n"
    "  if (n < 2) return n;\n"
    "  return fib(n - 1) + fib(n - 2);\n"
    "}\n";

}  // namespace

TEST(AbstractCode, ListsAComparisonAsOneConditionalJump) {
  // The operand holders print nothing; "if" is the comment of the first.
  EXPECT_EQ(abstractListing("vardef int a, b, x;\n"
                            "funcdef void f(void) {\n"
                            "  if (a < b) x = 1;\n"
                            "}\n"),
            "0000  JUMPTARGET (0); codeLine: 2; function : f\n"
            "; if\n"
            "0001  IS_L (int) a (int) b ; codeLine: 3\n"
            "0002  JF 0004 ; codeLine: 3\n"
            "0003  MOV (int) x (int) #1; codeLine: 3\n"
            "0004  JUMPTARGET (1); codeLine: 4\n"
            "0005  RET ; codeLine: 2\n");
}

// Passing false leaves the optimiser out. The condition then jumps to its true label at 0004, and
// a separate JMP goes round the body to 0008; 10 - x passes through $0 and $1 before it reaches x.
// Label 0009, with no jumps to it, is the function's common exit. The optimised form of such an if
// is the JF of the test above.
TEST(AbstractCode, ListsTheLayoutBeforeOptimisation) {
  // A statement's labels carry the line of the token read after it.
  EXPECT_EQ(abstractListing("vardef int x;\n"
                            "vardef bool b;\n"
                            "funcdef void f(void) {\n"
                            "  if (b) x = 10 - x;\n"
                            "}\n",
                            false),
            "0000  JUMPTARGET (0); codeLine: 3; function : f\n"
            "; if\n"
            "0001  IS_E (bool) b (bool) #true; codeLine: 4\n"
            "0002  JT 0004 ; codeLine: 4\n"
            "0003  JMP 0008 ; codeLine: 4\n"
            "0004  JUMPTARGET (1); codeLine: 5\n"
            "0005  MOV (int) $0 (int) #10; codeLine: 4\n"
            "0006  SUB (int) $1 (int) $0 (int) x ; codeLine: 4\n"
            "0007  MOV (int) x (int) $1 ; codeLine: 4\n"
            "0008  JUMPTARGET (1); codeLine: 5\n"
            "0009  JUMPTARGET (0); codeLine: 3\n"
            "0010  RET ; codeLine: 3\n");
}

TEST(AbstractCode, ListsEveryKindOfConstant) {
  EXPECT_EQ(abstractListing("typedef void cb(int a);\n"
                            "vardef bool b;\n"
                            "vardef char c;\n"
                            "funcdef void h(cb f) { }\n"
                            "funcdef void f(void) {\n"
                            "  b = false; c = 'z'; b = true; c = 'y';\n"
                            "  h(&g);\n"
                            "}\n"
                            "funcdef void g(int a) { }\n"),
            "0000  JUMPTARGET (1); codeLine: 4; function : h\n"
            "0001  RET ; codeLine: 4\n"
            "0002  JUMPTARGET (0); codeLine: 5; function : f\n"
            "0003  MOV (bool) b (bool) #false; codeLine: 6\n"
            "0004  MOV (char) c (char) #z; codeLine: 6\n"
            "0005  MOV (bool) b (bool) #true; codeLine: 6\n"
            "0006  MOV (char) c (char) #y; codeLine: 6\n"
            "0007  PUSH_FUNC_ADR 0010 (adr) #0x000a; codeLine: 7\n"
            "0008  CALL 0000 ; codeLine: 7\n"
            "0009  RET ; codeLine: 5\n"
            "0010  JUMPTARGET (2); codeLine: 9; function : g\n"
            "0011  RET ; codeLine: 9\n");
}

TEST(AbstractCode, TypeStringIsNeededForLiterals) {
  EXPECT_EQ(abstractListing("funcdef void f(void) {\n  \"text\";\n}\n"),
            "0000  JUMPTARGET (0); codeLine: 1; function : f\n"
            "0001  RET ; codeLine: 1\n"
            "Error(2) : type string not found\n");
}

// For s.v[2].y the offset is 1 for id, 2 * 3 for two whole vec3 and 1 for y, which makes 8. For
// m[i][j] a row is 4 words, so the index is i * 4 + j. The reference q already holds an address,
// so reading q.x starts from a MOV_ADR with offset 0. $0 serves both statements, as its first
// address is no longer needed.
TEST(AbstractCode, ReachesFieldsAndElementsWithOneAddressInstruction) {
  // s.v[2].y: one SET_ADR adding the three word offsets; m[i][j]: the row
  // index scaled, the column added in a temporary, i and j unchanged.
  EXPECT_EQ(abstractListing("typedef vec3 struct { float x, y, z; };\n"
                            "typedef v3s vec3[3];\n"
                            "typedef shape struct { int id; v3s v; };\n"
                            "typedef row float[4];\n"
                            "typedef mat row[4];\n"
                            "vardef shape s;\n"
                            "vardef mat m;\n"
                            "vardef int i, j;\n"
                            "funcdef void f(vec3 &q) {\n"
                            "  s.v[2].y = 1.0;\n"
                            "  m[i][j] = q.x;\n"
                            "}\n"),
            "0000  JUMPTARGET (0); codeLine: 9; function : f\n"
            "0001  SET_ADR (float) *$0 (shape) s (int) #8; codeLine: 10\n"
            "0002  MOV (float) *$0 (float) #1; codeLine: 10\n"
            "0003  MOV_ADR (float) *$0 (vec3) *q (int) #0; codeLine: 11\n"
            "0004  MULT (int) $2 (int) i (int) #4; codeLine: 11\n"
            "0005  ADD (int) $4 (int) $2 (int) j ; codeLine: 11\n"
            "0006  SET_ADR (float) *$3 (mat) m (int) $4 ; codeLine: 11\n"
            "0007  MOV (float) *$3 (float) *$0 ; codeLine: 11\n"
            "0008  RET ; codeLine: 9\n");
}

// Works on instructions made by hand, without a compilation, so that numbering, insertion, listing
// and host declarations are each checked alone.
TEST(AbstractCode, NumbersListsAndBindsHostFunctions) {
  zkstest::ScopedSource source("");
  // Sets up the abstract code's state, which a compilation would otherwise do, before the first
  // newAbsInstr.
  initAbsCode();
  // Operand holders share the number of the instruction after them.
  const int opcodes[] = {ABS_ID_ACCESS, ABS_MOV, ABS_ID_ACCESS, ABS_ID_ACCESS, ABS_JMP};
  absInstrDef *list = nullptr;
  // The first call gets a null list and returns the new instruction as its head, so the result has
  // to be taken each time.
  for (int opcode : opcodes) list = addInstrAtEnd(list, newAbsInstr(nullptr, opcode, nullptr));
  // The MOV takes number 0 and moves the count to 1; the two holders after it and the JMP share 1.
  assignAdress(list, 0);
  std::vector<int> numbers;
  for (absInstrDef *i = list; i; i = i->next) numbers.push_back(i->number);
  EXPECT_EQ(numbers, (std::vector<int>{0, 0, 1, 1, 1}));

  absInstrDef *a = newAbsInstr(nullptr, ABS_NOP, nullptr);
  absInstrDef *x = newAbsInstr(nullptr, ABS_NOP, nullptr);
  // With a list of one instruction the new one comes first, so the head changes and the return
  // value is x.
  EXPECT_EQ(addInstrBeforeEnd(a, x), x);
  EXPECT_EQ(x->next, a);
  absInstrDef *b = newAbsInstr(nullptr, ABS_NOP, nullptr);
  absInstrDef *y = newAbsInstr(nullptr, ABS_NOP, nullptr);
  a->next = b;
  // a is passed as the head of the two-element list a, b; x still points to a but takes no part.
  // The new instruction lands between them and the head stays a.
  EXPECT_EQ(addInstrBeforeEnd(a, y), a);
  EXPECT_EQ(a->next, y);
  EXPECT_EQ(y->next, b);

  // The listing line of an ADD with a temporary, a variable and a constant.
  scriptTypeDef *intT = getType("int");
  scriptVariableDef *t = zksNewVariable("$2", intT, ZKS_VAR_TEMP, 0);
  scriptVariableDef *v = zksNewVariable("x", intT, ZKS_VAR_LOCAL, 0);
  // The operands are filled in by hand: op1 is the result, op2 the first source, and the third
  // operand is the immediate, chosen by immKind, with only its type set in type3.
  absInstrDef *add = newAbsInstr(nullptr, ABS_ADD, nullptr);
  add->number = 5;
  add->line = 7;
  add->op1 = t;
  add->type1 = intT;
  add->op2 = v;
  add->type2 = intT;
  add->immKind = IMM_INT;
  add->intValue = 3;
  add->type3 = intT;
  char *text = nullptr;
  size_t size = 0;
  FILE *file = open_memstream(&text, &size);
  fprintInstrList(file, add);
  fclose(file);
  EXPECT_STREQ(text, "0005  ADD (int) $2 (int) x (int) #3; codeLine: 7\n");
  free(text);
  // Variables made directly by zksNewVariable are freed here by the test, after the listing that
  // reads their names.
  zksFreeVariable(t);
  zksFreeVariable(v);

  // Spaces before extern, a tab between the words and a space before the parenthesis are accepted.
  // A declaration is refused without its name, without its parameter list, without the leading
  // extern, or when it declares a type.
  const struct {
    const char *declaration;
    int bound;
  } declarations[] = {{"  extern funcdef int twice(int a);", 1},
                      {"extern\tfuncdef void go (void);", 1},
                      {"extern funcdef int", 0},
                      {"extern funcdef int name", 0},
                      {"extern funcdef int (void);", 0},
                      {"funcdef int twice(int a);", 0},
                      {"extern typedef window;", 0}};
  // The host function itself may be null here: the outcome depends on the text of the declaration
  // alone.
  for (const auto &d : declarations) EXPECT_EQ(zksAddExtFunction(d.declaration, nullptr), d.bound) << d.declaration;
  ASSERT_NE(findExtFunction("go"), nullptr);
  // A refused declaration must leave no entry behind, even when its name could be read.
  EXPECT_EQ(findExtFunction("name"), nullptr);

  // Given with its quotes, as the scanner delivers a literal; the define's value is expected
  // without them.
  char *literal = gStrdup("\"abc\"");
  addDefineString("S", literal);
  addDefineInt("N", 1);
  // A second define of the same name wins: the lookup gives 2, not 1.
  addDefineInt("N", 2);
  EXPECT_STREQ(findDefine("S")->stringValue, "abc");
  EXPECT_EQ(findDefine("N")->intValue, 2);
}

// Label 0001 ends with two jumps to it, the failed test of d at 0005 and the loop's own jump at
// 0007. The label after the if has lost its only jump and is gone from the listing. The failed
// loop condition still goes to 0008.
TEST(Optimiser, ThreadsJumpsToTheLoopStartAndDropsDeadLabels) {
  // The if's false label is followed by the loop's jump back: the test
  // jumps to the loop's start at once.
  EXPECT_EQ(abstractListing("vardef bool c, d;\n"
                            "vardef int x;\n"
                            "funcdef void f(void) {\n"
                            "  while (c) { if (d) x = 1; }\n"
                            "}\n"),
            "0000  JUMPTARGET (0); codeLine: 3; function : f\n"
            "0001  JUMPTARGET (2); codeLine: 4; while\n"
            "0002  IS_E (bool) c (bool) #true; codeLine: 4\n"
            "0003  JF 0008 ; codeLine: 4\n"
            "; if\n"
            "0004  IS_E (bool) d (bool) #true; codeLine: 4\n"
            "0005  JF 0001 ; codeLine: 4\n"
            "0006  MOV (int) x (int) #1; codeLine: 4\n"
            "0007  JMP 0001 ; codeLine: 4\n"
            "0008  JUMPTARGET (1); codeLine: 4\n"
            "0009  RET ; codeLine: 3\n");
}

// The loop's jump leads to a label followed by that same jump. Jump threading that simply followed
// the chain would go round for ever here, so this test also checks that the optimiser comes to an
// end. The RET stays although no path reaches it.
TEST(Optimiser, EndsOnAnEmptyEndlessLoop) {
  EXPECT_EQ(abstractListing("funcdef void f(void) { for (;;) ; }"),
            "0000  JUMPTARGET (0); codeLine: 1; function : f\n"
            "0001  JUMPTARGET (1); codeLine: 1; for\n"
            "0002  JMP 0001 ; codeLine: 1\n"
            "0003  RET ; codeLine: 1\n");
}

// Inverting is right only when the instruction jumped over is itself a jump: JT A, JMP B, A
// becomes JF B. Here the one jumped over is an ABS_INC, which has to run when the jump is not
// taken, so the pass must leave the list as it was.
TEST(Optimiser, InvertsOnlyAConditionalJumpOverAJump) {
  // A conditional jump over one plain instruction: nothing to invert.
  zkstest::ScopedSource source("");
  initAbsCode();
  absInstrDef *entry = newLabel(nullptr, nullptr);
  entry->entry = 1;
  absInstrDef *jump = newAbsInstr(nullptr, ABS_JT, nullptr);
  absInstrDef *step = newAbsInstr(nullptr, ABS_INC, nullptr);
  absInstrDef *over = newLabel(nullptr, nullptr);
  absInstrDef *end = newAbsInstr(nullptr, ABS_RET, nullptr);
  // The jump aims past the increment to the label directly after it, the same shape as an
  // invertible jump except for the instruction in between.
  setTarget(jump, over);
  absInstrDef *list = nullptr;
  for (absInstrDef *i : {entry, jump, step, over, end}) list = addInstrAtEnd(list, i);
  invertConditionalJumps(list);
  std::vector<absInstrDef *> kept;
  for (absInstrDef *i = list; i; i = i->next) kept.push_back(i);
  // Compares the nodes themselves, not just their opcodes, so a replaced or reordered instruction
  // would show.
  EXPECT_EQ(kept, (std::vector<absInstrDef *>{entry, jump, step, over, end}));
  EXPECT_EQ(jump->opcode, ABS_JT);
  EXPECT_EQ(jump->target, over);
}

// Two effects in one function: unused locals are dropped from the frame with a warning, and
// temporaries whose lives do not overlap share a word.
TEST(Optimiser, WarnsAboutUnusedLocalsAndSharesTemporaryWords) {
  Script script(
      "funcdef int f(int p, int q) {\n"
      "  vardef int unused, alsoUnused;\n"
      "  vardef int a[4];\n"
      "  vardef int i;\n"
      "  i = 1;\n"
      "  a[i] = p + q;\n"
      "  return (p - q) * (p + 1) + a[i];\n"
      "}\n");
  std::vector<std::string> expected = {"Warning(2) : alsoUnused is not used in the function f",
                                       "Warning(2) : unused is not used in the function f"};
  EXPECT_EQ(script.messages, expected);
  EXPECT_EQ(script.result, 1);
  // The script defines one function, so its entry is the first of the table.
  const scriptFuncEntryDef *f = &script.machine->functions[0];
  std::vector<std::string> locals;
  for (int i = 0; i < f->nbLocals; i++) locals.push_back(f->locals[i].name);
  // a[4] and i, then the temporaries left after sharing (named by the count
  // of locals when they were made); $return lives in R0.
  EXPECT_EQ(locals, (std::vector<std::string>{"a", "i", "$return", "$5", "$6", "$7", "$9"}));
  // With p = 5 and q = 3, a[1] becomes 8 and the result is (5 - 3) * (5 + 1) + 8 = 20. Temporaries
  // sharing a word while both were still needed would spoil this value.
  EXPECT_EQ(script.call("f", {5, 3}), 2 * 6 + 8);
}

// Pins the calling convention. The caller pushes n, CALL pushes the return address, and the entry
// sequence pushes the old Re and copies Rf, which points at the next free word; so n lies at Re+3
// and the frame runs down from Re+0. STACK takes three words for temporaries and ADD Rf 3 gives
// them back. Each caller drops its argument with ADD Rf 1. The early return puts n in R0 and jumps
// to the shared exit at 0x32.
TEST(Translation, DisassemblesFibWithTheConventionsFixedWords) {
  Script script(fibSource);
  ASSERT_EQ(script.result, 1);
  EXPECT_EQ(disassembly(script.machine),
            "0x00000000   HALT    \n"
            "0x00000001   PUSH    Re\n"
            "0x00000002   MOV     Re Rf\n"
            "0x00000003   STACK   Rf 0x0003\n"
            "0x00000005   ISL     [Re+0x0003] 0x0002\n"
            "0x00000008   JF      0x000e\n"
            "0x0000000a   MOV     R0 [Re+0x0003]\n"
            "0x0000000c   JMP     0x0032\n"
            "0x0000000e   MOV     [Re+0xffffffff] [Re+0x0003]\n"
            "0x00000011   SUB     [Re+0xffffffff] 0x0002\n"
            "0x00000014   PUSH    [Re+0xffffffff]\n"
            "0x00000016   CALL    0x0001\n"
            "0x00000018   MOV     [Re+0xffffffff] R0\n"
            "0x0000001a   ADD     Rf 0x0001\n"
            "0x0000001c   MOV     [Re+0x0000] [Re+0x0003]\n"
            "0x0000001f   SUB     [Re+0x0000] 0x0001\n"
            "0x00000022   PUSH    [Re+0x0000]\n"
            "0x00000024   CALL    0x0001\n"
            "0x00000026   MOV     [Re+0x0000] R0\n"
            "0x00000028   ADD     Rf 0x0001\n"
            "0x0000002a   MOV     [Re+0xfffffffe] [Re+0x0000]\n"
            "0x0000002d   ADD     [Re+0xfffffffe] [Re+0xffffffff]\n"
            "0x00000030   MOV     R0 [Re+0xfffffffe]\n"
            "0x00000032   ADD     Rf 0x0003\n"
            "0x00000034   POP     Re\n"
            "0x00000035   RET     \n"
            "0x00000036   END     \n");
  // Checks the raw words as well, because the listing alone would not notice a change made to the
  // encoder and the disassembler together. An operand word follows its instruction: the CALL at
  // 0x16 has its target 1 at 0x17, and the STACK at 3 has its count 3 at 4.
  const uint32_t *code = script.machine->cpu.code;
  const struct {
    int address;
    uint32_t word;
  } fixed[] = {{1, 0x0028E010},    {2, 0x0001FE10}, {3, 0x00330F00},    {4, 3},
               {0x16, 0x00250000}, {0x17, 1},       {0x1a, 0x00030F00}, {0x1b, 1},
               {0x32, 0x00030F00}, {0x33, 3},       {0x34, 0x00290E00}, {0x35, 0x00260000},
               {0x36, 0x00FF0000}};
  for (const auto &f : fixed) EXPECT_EQ(code[f.address], f.word) << f.address;
  // The call runs the same code deep into the recursion, so a frame that was not restored exactly
  // would show in the result.
  EXPECT_EQ(script.call("fib", {27}), 196418);
}

// Checks where parameters, globals and a host call end up. The first parameter lies at 3, directly
// above the saved Re and the return address, and the others follow upwards.
TEST(Translation, PlacesParametersAndCallsTheHost) {
  Script script(
      "typedef vec3 struct { int x, y, z; };\n"
      "vardef int gx, gy;\n"
      "funcdef int f(int a, vec3 &v, int b) { return a + v.z + b; }\n"
      "funcdef int g(void) { vardef int r; r = abs(-4); return r; }\n");
  ASSERT_EQ(script.result, 1);
  const scriptFuncEntryDef *f = &script.machine->functions[0];
  ASSERT_EQ(f->nbParams, 3);
  EXPECT_EQ(f->params[0].address, 3);
  EXPECT_EQ(f->params[1].address, 4);
  EXPECT_EQ(f->params[1].isRef, 1);
  // The reference v takes a single word for its address; passed by value, the three words of a
  // vec3 would have put b at 7.
  EXPECT_EQ(f->params[2].address, 5);
  EXPECT_EQ(script.machine->nbGlobals, 2);
  EXPECT_STREQ(script.machine->globals[0].name, "gx");
  // Globals are numbered from 0 by words, so gy comes right after the one word of gx.
  EXPECT_EQ(script.machine->globals[1].address, 1);
  // r = abs(-4): PUSH #-4; MOV R0, #1; SYSCALL; MOV result, R0; ADD R15, #1.
  const uint32_t *code = script.machine->cpu.code;
  // Skips the entry sequence of g, which takes four words: one for PUSH Re, one for MOV Re Rf and
  // two for STACK with its count.
  int g = script.machine->functions[1].codeAdr + 4;
  EXPECT_EQ(code[g], 0x00280000u);
  // Code words are unsigned, so the negative constant is compared through its two's complement
  // pattern, 0xFFFFFFFC.
  EXPECT_EQ(code[g + 1], (uint32_t)-4);
  EXPECT_EQ(code[g + 2], 0x00010000u);
  EXPECT_EQ(code[g + 3], 1u);
  EXPECT_EQ(code[g + 4], 0x00320000u);
  EXPECT_EQ(script.call("g"), 4);
}

// In h the doubled brackets write through the reference, whose address lies in the parameter's
// word. In f, n is at Re+0, b at Re-1 and x at Re-2; v.y is the address in v plus 1, and v.z that
// address plus 2. The second address is worked out afresh from v because the first is computed
// only when b is true. Even the empty frame of h keeps its STACK and ADD with 0.
TEST(Translation, EncodesConstantsAndAddressesInTheFrame) {
  // n at R14 + 0 passed by reference is R14 itself; true is the word 1 and
  // 0.5 its single bit pattern; the two field addresses share one word at
  // R14 - 3, so the frame holds four.
  Script script(
      "typedef vec3 struct { int x, y, z; };\n"
      "funcdef void h(int &r) { r = 2; }\n"
      "funcdef void f(vec3 &v) {\n"
      "  vardef int n;\n"
      "  vardef bool b;\n"
      "  vardef float x;\n"
      "  n = 1; h(n);\n"
      "  b = true; x = 0.5;\n"
      "  if (b) v.y = n;\n"
      "  v.z = 3;\n"
      "}\n");
  ASSERT_EQ(script.result, 1);
  EXPECT_EQ(disassembly(script.machine),
            "0x00000000   HALT    \n"
            "0x00000001   PUSH    Re\n"
            "0x00000002   MOV     Re Rf\n"
            "0x00000003   STACK   Rf 0x0000\n"
            "0x00000005   MOV     [[Re+0x0003]] 0x0002\n"
            "0x00000008   ADD     Rf 0x0000\n"
            "0x0000000a   POP     Re\n"
            "0x0000000b   RET     \n"
            "0x0000000c   PUSH    Re\n"
            "0x0000000d   MOV     Re Rf\n"
            "0x0000000e   STACK   Rf 0x0004\n"
            "0x00000010   MOV     [Re+0x0000] 0x0001\n"
            "0x00000013   PUSH    Re\n"
            "0x00000014   CALL    0x0001\n"
            "0x00000016   ADD     Rf 0x0001\n"
            "0x00000018   MOV     [Re+0xffffffff] 0x0001\n"
            "0x0000001b   MOV     [Re+0xfffffffe] 0x3f000000\n"
            "0x0000001e   ISE     [Re+0xffffffff] 0x0001\n"
            "0x00000021   JF      0x002c\n"
            "0x00000023   MOV     [Re+0xfffffffd] [Re+0x0003]\n"
            "0x00000026   ADD     [Re+0xfffffffd] 0x0001\n"
            "0x00000029   MOV     [[Re+0xfffffffd]] [Re+0x0000]\n"
            "0x0000002c   MOV     [Re+0xfffffffd] [Re+0x0003]\n"
            "0x0000002f   ADD     [Re+0xfffffffd] 0x0002\n"
            "0x00000032   MOV     [[Re+0xfffffffd]] 0x0003\n"
            "0x00000035   ADD     Rf 0x0004\n"
            "0x00000037   POP     Re\n"
            "0x00000038   RET     \n"
            "0x00000039   END     \n");
}

// Four hundred statements, one on each line, make the code outgrow 2048 words, so the code memory
// has to grow during translation while earlier code and the line table stay intact.
TEST(Translation, GrowsTheCodeMemoryAndRecordsLines) {
  std::string source = "funcdef int big(int n) {\n";
  for (int i = 0; i < 400; i++) source += "  n = n + 1;\n";
  source += "  return n;\n}\n";
  Script script(source);
  ASSERT_EQ(script.result, 1);
  const regMachineDef *cpu = &script.machine->cpu;
  EXPECT_GT(cpu->codeSize, 2048);
  // The code memory is a whole number of blocks of 256 words, so it is normally longer than the
  // program.
  EXPECT_EQ(cpu->codeSize % 256, 0);
  // The words behind the program are zero; going back over them finds the last word written, which
  // has to be the END that the listings above show last.
  int last = cpu->codeSize - 1;
  while (last > 0 && cpu->code[last] == 0) last--;
  EXPECT_EQ(cpu->code[last], 0x00FF0000u);
  // The HALT's entry, the entry sequence's line 1, the 400 lines, the return,
  // and line 1 again for the exit sequence.
  EXPECT_EQ(script.machine->nbLines, 1 + 1 + 400 + 1 + 1);
  EXPECT_EQ(script.machine->lines[2].line, 2);
  EXPECT_EQ(script.machine->lines[2].func, 0);
  // 5 plus 400 increments; code lost or damaged while the memory grew would change the sum.
  EXPECT_EQ(script.call("big", {5}), 405);
}

TEST(CompileMessages, NameTheFaultAndItsLine) {
  const struct {
    const char *source;
    // In the order of reporting; a list is either all errors or a lone warning, and must not be
    // empty, as the check below reads its last entry.
    std::vector<std::string> messages;
  } cases[] = {
      {"funcdef void f(void) {\n vardef int i;\n i = 0;\n while (i < 3) {\n"
       "  switch (i) { case 1: continue; }\n  i++;\n }\n}",
       {"Error(5) : continue outside for, while or do block"}},
      {"funcdef void f(void) {\n break;\n}", {"Error(2) : break outside for, while, switch or do block"}},
      {"funcdef void f(void) {\n case 1: ;\n default: ;\n}",
       {"Error(2) : case outside switch block", "Error(3) : default outside switch block"}},
      {"funcdef int f(void) {\n return;\n}", {"Error(2) : must return with type int in the function f"}},
      {"funcdef void f(void) {\n return 1;\n}", {"Error(2) : returned value in the void function f"}},
      {"funcdef float f(void) {\n return 1;\n}", {"Error(2) : return with type int in the function f"}},
      {"funcdef void f(char c) {\n switch (c) { case 'a': ; case 1: ; }\n}",
       {"Error(2) : function f : case with a int on a type char."}},
      {"funcdef void f(int i) {\n switch (i) { case 'a': ; case true: ; }\n}",
       {"Error(2) : function f : case with a char on a type int.", "Error(2) : function f : unknow case type int."}},
      {"typedef E enum = { A, B };\nfuncdef void f(E e) {\n switch (e) { case A: ; case C: ; }\n}",
       {"Error(3) : function f : unknown case type E."}},
      {"funcdef void f(int i) {\n if (i) ;\n}", {"Error(2) : condition is of type int. must be of type bool."}},
      {"funcdef void f(char c) {\n if (c < 2) ;\n}", {"Error(2) : compare with two different types : char & int"}},
      {"funcdef int g(void) { return 1; }\nfuncdef void f(void) {\n if (g()) ;\n}",
       {"Error(3) : branch with a non boolean"}},
      {"funcdef void f(bool b, int i) {\n i = b + 1;\n}",
       {"Error(2) : Arithmetic Operation  with type : bool",
        "Error(2) : assign with two different types : int & bool"}},
      {"funcdef void f(float x, int i) {\n i = x & 1;\n}",
       {"Error(2) : Logical Operation  with type : float", "Error(2) : assign with two different types : int & float"}},
      {"funcdef void f(float x) {\n x = 2 * x;\n}",
       {"Error(2) : Arithmetic with two different types : int and float",
        "Error(2) : assign with two different types : float & int"}},
      {"funcdef void f(int i, char c) {\n i = i & c;\n}",
       {"Error(2) : Logical Operation with two different types : int and char"}},
      {"funcdef void f(float x) {\n x *= 2;\n}", {"Error(2) : Operation with two different types : float and int"}},
      {"funcdef void f(int i) {\n i = i + 2.5;\n}", {"Error(2) : Arithmetic with two different types : int and float"}},
      {"funcdef void f(float x) {\n x = x % x;\n}", {"Error(2) : modulo Operation  with type : float"}},
      {"funcdef void f(bool b) {\n b = b << b;\n}", {"Error(2) : shift Operation  with type : bool"}},
      {"funcdef void f(int i) {\n i = 7 / 0;\n}", {"Error(2) : division by 0"}},
      {"funcdef void f(float x) {\n x = 7.0 / 0.0;\n}", {"Error(2) : division by 0"}},
      {"funcdef void f(int i) {\n i = -q;\n}",
       {"Error(2) : unknown identifier : q", "Error(2) : wrong lvalue for unary op -",
        "Error(2) : Compilator error : empty node"}},
      {"funcdef void f(int i) {\n 3++;\n}",
       {"Error(2) : lvalue: unknown node (id=51).", "Error(2) : wrong lvalue for op ++"}},
      {"funcdef void f(bool b) {\n b++;\n}", {"Error(2) : '++' on type bool"}},
      {"funcdef void f(float x) {\n x = ~x;\n}",
       {"Error(2) : '~' on type float", "Error(2) : Compilator error : empty node"}},
      {"funcdef void f(void) {\n vardef int i, j;\n j = i;\n j = i;\n}",
       {"Error(3) : variable i is used before being setted"}},
      {"funcdef void f(void) {\n NULL = 3;\n}",
       {"Error(2) : lvalue: unknown node (id=67).", "Error(2) : unknown lvalue"}},
      {"funcdef void f(int i) {\n i = 2.5;\n}", {"Error(2) : assign with two different types : int & float"}},
      {"funcdef void f(void) {\n q = 1;\n}",
       {"Error(2) : lvalue q is an unknown variable name", "Error(2) : unknown lvalue"}},
      {"funcdef void f(int i) {\n i.x = 1;\n}",
       {"Error(2) : impossible field access on var i", "Error(2) : unknown lvalue"}},
      {"typedef S struct { int a; };\nfuncdef void f(S &s) {\n s.zz = 1;\n}",
       {"Error(3) : unknown field zz in type S", "Error(3) : unknown lvalue"}},
      {"funcdef void f(int i) {\n i[0] = 1;\n}",
       {"Error(2) : impossible array access on variable i", "Error(2) : unknown lvalue"}},
      {"funcdef void f(tObj o) {\n o.x += 1;\n}",
       {"Error(2) : object o can be read or write but not read and write (+=, ++...)",
        "Error(2) : Compilator error : empty node"}},
      {"funcdef void f(tObj o) {\n o.y = 1;\n}",
       {"Error(2) : unknown function name : tObjSetY", "Error(2) : unknown lvalue"}},
      {"funcdef void f(void) {\n nothing();\n}", {"Error(2) : unknown function name : nothing"}},
      {"funcdef void g(int a, int b) { }\nfuncdef void f(void) {\n g(1);\n}",
       {"Error(3) : function g requires 2 parameter, not 1"}},
      {"funcdef void f(void) {\n q.m();\n}", {"Error(2) : unknown identifier : q", "Error(2) : object q undefined"}},
      {"funcdef int f(void) {\n return q.a;\n}",
       {"Error(2) : lvalue q is an unknown variable name", "Error(2) : object or structure q undefined",
        "Error(2) : compilator error : empty return node"}},
      {"funcdef void g(int a, int b) { }\nfuncdef void f(void) {\n g(1, );\n}",
       {"Error(3) : function g : Unknow node", "Error(3) : function g requires 2 parameter, not 1"}},
      {"funcdef void f(int i) {\n i.m();\n}", {"Error(2) : i is not an extern type"}},
      {"funcdef void f(tObj o) {\n o.m();\n}", {"Error(2) : unknown function name : M"}},
      {"funcdef void g(int a, int b) { }\nfuncdef void f(void) {\n g(1, 2, 3);\n}",
       {"Error(3) : function g : Too many parameters, only 2 required"}},
      {"funcdef int h(int a) { return a; }\nfuncdef void g(int a, int b) { }\n"
       "funcdef void f(void) {\n g(&h, 1);\n}",
       {"Error(4) : g call : parameter 0 has wrong type function. should be int"}},
      {"funcdef int h(float a) { return 1; }\nfuncdef void f(void) {\n callBack(&h, 1);\n}",
       {"Error(3) : callBack call : parameter 0 has wrong type float -> int. should be int -> int"}},
      {"funcdef float h(int a) { return 1.0; }\nfuncdef void f(void) {\n callBack(&h, 1);\n}",
       {"Error(3) : callBack call : parameter 0 has wrong type int -> float. should be int -> int"}},
      {"funcdef int h(void) { return 1; }\nfuncdef void f(void) {\n callBack(&h, 1);\n}",
       {"Error(3) : callBack call : parameter 0 has wrong type int. should be int -> int"}},
      {"funcdef void f(tObj o) {\n o.alpha = 1;\n o.zeta();\n}",
       {"Error(2) : unknown function name : tObjSetAlpha", "Error(2) : unknown lvalue",
        "Error(3) : unknown function name : Zeta"}},
      {"funcdef void f(int i) {\n tObjGetX(i);\n}",
       {"Error(2) : tObjGetX call : parameter 0 has wrong type int. should be tObj"}},
      {"funcdef void g(int a, float b) { }\nfuncdef void f(void) {\n g(1.5, 2);\n}",
       {"Error(3) : g call : parameter 0 has wrong type float instead of int"}},
      {"funcdef void g(int &a) { }\nfuncdef void f(void) {\n g(3);\n}",
       {"Error(3) : g call : parameter 0 must be a variable"}},
      {"typedef S struct { int a, b; };\nfuncdef S f(void) {\n}",
       {"Error(2) : function f cannot return the structure type S"}},
      {"funcdef void g(void) { }\nfuncdef void g(void) { }",
       {"Error(2) : Function g is already defined.", "Error(2) : function already defined g"}},
      {"vardef int a;\nfuncdef void f(void) {\n a = 1 < 2;\n}", {"Error(3) : Compilator error : empty node"}},
      {"/* a\n comment */ \"a\n string\";\nfuncdef void f(int x) {\n x = y;\n}", {"Error(3) : parser error line 3\n"}},
      {"typedef big int[100000000];", {"Error(1) : Type big is too large."}},
      {"typedef big int[16777217];", {"Error(1) : Type big is too large."}},
      {"typedef big int[300];\nfuncdef void g(big b) { }\nfuncdef void f(big &a) {\n g(a);\n a = a;\n}",
       {"Error(4) : g call : parameter 0 of type big is too large to pass by value",
        "Error(5) : assign of type big is too large to copy"}},
      {"typedef neg int[0xFFFFFFF0];", {"Error(1) : Array size -16 is negative."}},
      {"funcdef void f(void) {\n vardef int unused;\n}", {"Warning(2) : unused is not used in the function f"}},
  };
  for (const auto &c : cases) {
    // A new Script for each case, so that no type, function or message of one script reaches the
    // next.
    Script script(c.source);
    EXPECT_EQ(script.messages, c.messages) << c.source;
    // Searching backwards from position 0 can only match at the start, so this tests for the
    // prefix. A script with nothing but a warning still compiles, and one with an error gives 0.
    bool warningsOnly = c.messages.back().rfind("Warning", 0) == 0;
    EXPECT_EQ(script.result, warningsOnly ? 1 : 0) << c.source;
  }
}

TEST(CompileMessages, CountLinesAfterMultiLineLiterals) {
  Script script(
      "#define TEXT \"one\n"
      "two\"\n"
      "funcdef void f(void) {\n"
      "  q = 1;\n"
      "}\n");
  EXPECT_EQ(script.messages,
            (std::vector<std::string>{"Error(4) : lvalue q is an unknown variable name", "Error(4) : unknown lvalue"}));
}

// Goes through two ways a file cannot be read and then through a compilation that must not see
// anything left over from them.
TEST(CompileDriver, ReportsAMissingFileAndStartsAfreshAfterIt) {
  // The display function queued by this failed compilation for the
  // debugger is not handed to the next one's type of the same name.
  scriptMachineDef *m = zkScriptNewMachine(1);
  // Registers the type window with a display function. The function's own result does not matter:
  // the test only asks later whether a pointer to it was handed on.
  auto declareWindow = [](scriptMachineDef *machine) {
    zkScriptRegisterType(machine, "extern typedef window;", "",
                         [](scriptMachineDef *, const char *, int) { return (char *)nullptr; });
  };
  EXPECT_EQ(zksCompile("/nonexistent/script.zks", m, declareWindow), 0);
  EXPECT_STREQ(zkScriptGetNextError(m), "Error(0) : Can't open  file : /nonexistent/script.zks\n");
  EXPECT_EQ(zkScriptGetNextError(m), nullptr);
  zkScriptFreeMachine(m);
  m = zkScriptNewMachine(0);
  // A directory can be opened for reading on some systems and fails only when it is read; the
  // compiler has to report it like a file that is missing.
  EXPECT_EQ(zksCompile("/tmp", m, nullptr), 0);
  EXPECT_STREQ(zkScriptGetNextError(m), "Error(0) : Can't open  file : /tmp\n");
  zkScriptFreeMachine(m);

  // Declares a type of the same name in the script itself, this time with no display function.
  Script script("extern typedef window;\nfuncdef int f(void) { return 3; }\n");
  EXPECT_EQ(script.result, 1);
  EXPECT_EQ(script.messages, std::vector<std::string>());
  EXPECT_EQ(script.call("f"), 3);
  const scriptTypeDef *window = nullptr;
  // Walks the machine's list of types, whose elements are untyped pointers, to find window by its
  // name.
  for (listDef *t = script.machine->types; t; t = t->next)
    if (strcmp(((const scriptTypeDef *)t->element)->name, "window") == 0) window = (const scriptTypeDef *)t->element;
  ASSERT_NE(window, nullptr);
  // A display function still queued from the failed compilation would have been attached here.
  EXPECT_EQ(window->display, nullptr);
}

// The script needs only sqrt from the mathematics library: it compiles when that library is among
// those asked for and fails with the string and list libraries or with none.
TEST(CompileDriver, DeclaresOnlyTheStandardLibrariesAsked) {
  const char text[] = "funcdef float f(float a) { return sqrt(a); }\n";
  struct {
    int libs, compiled;
  } cases[] = {{ZKS_LIB_ALL, 1}, {ZKS_LIB_MATH, 1}, {ZKS_LIB_STRING | ZKS_LIB_LIST, 0}, {0, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.libs);
    scriptMachineDef *m = zkScriptNewMachine(0);
    // With no path given to the compilation, the text added here is the whole script; it is added
    // again for each round.
    zksBufferAddString(text);
    EXPECT_EQ(zksCompileWith(nullptr, m, nullptr, c.libs), c.compiled);
    zkScriptFreeMachine(m);
  }
}

TEST(CompileDriver, NumbersTheFileFromLineOneAfterTheLibraries) {
  std::string file = testsupport::tempFolder() + "/zkscompXXXXXX";
  // mkstemp writes the final name over the X's in the string's own memory, so path below stays
  // valid only while file is left unchanged.
  int fd = mkstemp(file.data());
  const char *path = file.c_str();
  ASSERT_GE(fd, 0);
  const char text[] = "vardef int a;\n\nfuncdef void f(void) { a = ; }\n";
  // One byte less than the array, so that the closing zero does not get into the script.
  ASSERT_EQ(write(fd, text, sizeof text - 1), (ssize_t)(sizeof text - 1));
  close(fd);
  scriptMachineDef *m = zkScriptNewMachine(0);
  EXPECT_EQ(zksCompile(path, m, nullptr), 0);
  EXPECT_STREQ(zkScriptGetNextError(m), "Error(3) : parser error line 3\n");
  zkScriptFreeMachine(m);
  unlink(path);

  // Declarations alone are a valid script: it compiles with result 1 and the machine has no
  // functions.
  Script declarations("vardef int a; #define N 4\n");
  EXPECT_EQ(declarations.result, 1);
  EXPECT_EQ(declarations.machine->nbFunctions, 0);
}

// The script is split between code given beforehand and a file, with the split in the middle of a
// declaration.
TEST(CompileDriver, EndsTheLineOfCodeGivenBeforeTheFile) {
  // The code's last word stays apart from the file's first whether or not
  // the code ends its line: "y z" is an error either way, never "yz".
  std::string file = testsupport::tempFolder() + "/zkscompXXXXXX";
  int fd = mkstemp(file.data());
  const char *path = file.c_str();
  ASSERT_GE(fd, 0);
  // Built so that a wrong join would go unnoticed by the parser: y and z run together would
  // declare yz, the very name that f returns, and the script would compile. Only the expected
  // error shows that the words stayed apart.
  const char text[] = "z;\nfuncdef int f(void) { return yz; }\n";
  ASSERT_EQ(write(fd, text, sizeof text - 1), (ssize_t)(sizeof text - 1));
  close(fd);
  // The same code with and without its closing line end; both must give the same message.
  for (const std::string code : {"vardef int x,\ny\n", "vardef int x,\ny"}) {
    SCOPED_TRACE(code);
    scriptMachineDef *m = zkScriptNewMachine(0);
    zksBufferAddBytes(code.data(), (int)code.size());
    EXPECT_EQ(zksCompile(path, m, nullptr), 0);
    // The stray z is on the file's first line. The code given before the file has two lines of its
    // own, and they are not counted in.
    EXPECT_STREQ(zkScriptGetNextError(m), "Error(1) : parser error line 1\n");
    zkScriptFreeMachine(m);
  }
  // Removed only after the loop, since both rounds read the same file.
  unlink(path);
}
