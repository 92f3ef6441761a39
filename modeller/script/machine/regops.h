/* The register machine's instructions as lists of their effects, each written once and expanded
   into every interpreter of regcpu.cpp (the step that reports everything and the decoded fast
   loop). An effect is an expression of operand values only, never of where the operands live,
   so that an interpreter may keep them in registers, memory or constants as it likes.
   Private to the machine; no state, no threads, no failure of its own. */
#ifndef REGOPS_H
#define REGOPS_H

/* Two-operand instructions: X(opcode, name, result, refusal, value). d is the destination word,
   s the source word. result is DST (the destination takes value) or FLAG (the flag takes value,
   0 or 1). refusal is the error text for operands the instruction refuses (the instruction then
   has no effect), or 0. */
#define RM_TWO_OPERAND_INSTRUCTIONS(X)                                                                              \
  X(RM_MOV, mov, DST, 0, s)                                                                                         \
  X(RM_MOVC, movc, DST, 0, s != 0)                                                                                  \
  X(RM_ADD, add, DST, 0, wrapAdd(d, s))                                                                             \
  X(RM_SUB, sub, DST, 0, wrapSub(d, s))                                                                             \
  X(RM_MULT, mult, DST, 0, wrapMul(d, s))                                                                           \
  /* INT_MIN / -1 wraps to INT_MIN, its remainder is 0. */                                                          \
  X(RM_DIV, div, DST, s == 0 ? "Division by 0" : 0, s == -1 ? wrapSub(0, d) : d / s)                                \
  X(RM_MOD, mod, DST, s == 0 ? "Division by 0" : 0, s == -1 ? 0 : d % s)                                            \
  X(RM_AND, band, DST, 0, (d & s))                                                                                  \
  X(RM_OR, bor, DST, 0, d | s)                                                                                      \
  X(RM_XOR, bxor, DST, 0, d ^ s)                                                                                    \
  X(RM_LSHIFT, lshift, DST, 0, (int32_t)((uint32_t)d << (s & 31)))                                                  \
  X(RM_RSHIFT, rshift, DST, 0, d >> (s & 31))                                                                       \
  X(RM_ADDF, addf, DST, 0, floatResult(d, s, wordFloat(d) + wordFloat(s)))                                          \
  X(RM_SUBF, subf, DST, 0, floatResult(d, s, wordFloat(d) - wordFloat(s)))                                          \
  X(RM_MULTF, multf, DST, 0, floatResult(d, s, wordFloat(d) * wordFloat(s)))                                        \
  X(RM_DIVF, divf, DST, wordFloat(s) == 0.0f ? "Division By 0" : 0, floatResult(d, s, wordFloat(d) / wordFloat(s))) \
  X(RM_ISG, isg, FLAG, 0, d > s)                                                                                    \
  X(RM_ISGE, isge, FLAG, 0, d >= s)                                                                                 \
  X(RM_ISE, ise, FLAG, 0, d == s)                                                                                   \
  X(RM_ISLE, isle, FLAG, 0, d <= s)                                                                                 \
  X(RM_ISL, isl, FLAG, 0, d < s)                                                                                    \
  X(RM_ISNE, isne, FLAG, 0, d != s)                                                                                 \
  X(RM_ISGF, isgf, FLAG, 0, wordFloat(d) > wordFloat(s))                                                            \
  X(RM_ISGEF, isgef, FLAG, 0, wordFloat(d) >= wordFloat(s))                                                         \
  X(RM_ISEF, isef, FLAG, 0, wordFloat(d) == wordFloat(s))                                                           \
  X(RM_ISLEF, islef, FLAG, 0, wordFloat(d) <= wordFloat(s))                                                         \
  X(RM_ISLF, islf, FLAG, 0, wordFloat(d) < wordFloat(s))                                                            \
  X(RM_ISNEF, isnef, FLAG, 0, wordFloat(d) != wordFloat(s))

/* One-operand instructions that replace their operand d: X(opcode, name, value). */
#define RM_ONE_OPERAND_INSTRUCTIONS(X)                   \
  X(RM_NEG, neg, wrapSub(0, d))                          \
  X(RM_NEGF, negf, (int32_t)((uint32_t)d ^ 0x80000000u)) \
  X(RM_NOT, bnot, ~d)                                    \
  X(RM_NOTB, notb, d == 1 ? 0 : 1)                       \
  X(RM_DEC, dec, wrapSub(d, 1))                          \
  X(RM_INC, inc, wrapAdd(d, 1))

/* Jumps to the address in their extension word: X(opcode, name, taken, error text for an
   address outside the code). f is the flag. */
#define RM_JUMP_INSTRUCTIONS(X)                \
  X(RM_JMP, jmp, 1, "JMP : Illegal Address")   \
  X(RM_JT, jt, f != 0, "JT : Illegal Address") \
  X(RM_JF, jf, f == 0, "JF : Illegal Address")

#endif
