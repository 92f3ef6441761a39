/* Translation of the abstract code into register-machine code: placement
   of variables, entry and exit sequences, the calling convention, operand
   encoding, jump targets and the machine's tables. */
#include "zkabsreg.h"

#include <string.h>

#include <vector>

#include "zkmem.h"
#include "zkserror.h"

// R0 carries results and the word count of a system call, and serves as scratch. R14 is the frame
// pointer and R15 the stack pointer. The stack grows downwards, so adding to R15 frees words.
#define R0 0
#define R14 14
#define R15 15
/* Room kept free before each abstract instruction: none emits more. */
#define HEADROOM 64
// Smallest size the code memory is given when it must grow; from there on it doubles.
#define CODE_STEP 256
#define LINE_STEP 1024

/* An operand as the machine encodes it: mode, register, extension word. */
typedef struct {
  int mode;
  int reg;
  int hasExt;
  uint32_t ext;
  absInstrDef *label; /* the extension word is this label's code address */
} operandDef;

// Positions are indices into the code memory rather than pointers, so they stay right if a resize
// moves it while targets are still pending.
typedef struct {
  scriptMachineDef *m;
  int p;                                              /* next code word */
  std::vector<std::pair<int, absInstrDef *>> pending; /* target words to resolve */
} emitterDef;

// There is no bounds check here: the main loop ensures HEADROOM words before each instruction. The
// longest sequence, address() with an offset and an index, takes nine words, and a function's
// entry adds four.
static void emitWord(emitterDef *e, uint32_t word) { e->m->cpu.code[e->p++] = word; }

/* A word receiving a label's code address: written now (right for labels
   already passed) and resolved again at the end. */
static void emitTarget(emitterDef *e, absInstrDef *label) {
  e->pending.emplace_back(e->p, label);
  emitWord(e, label ? (uint32_t)label->codeAddress : 0);
}

/* ------------------------------------------------------------------------
   Operands
   ------------------------------------------------------------------------ */

/* The mode of an operand as a destination or as a source. */
static int mode(int dst, int dstMode, int srcMode) { return dst ? dstMode : srcMode; }

static operandDef reg(int r, int dst) {
  operandDef o = {mode(dst, RM_DST_REG, RM_SRC_REG), r, 0, 0, NULL};
  return o;
}

// Immediates have a source form only, hence no dst parameter.
static operandDef imm(uint32_t value) {
  operandDef o = {RM_SRC_IMM, 0, 1, value, NULL};
  return o;
}

/* A variable, read through the address it holds when it is a reference
   (a reference parameter or temporary), unless plain is set. */
static operandDef variable(const scriptVariableDef *v, int dst, int plain) {
  operandDef o = {0, 0, 1, 0, NULL};
  if (v->placement >= 0) return reg(v->placement, dst);
  // Layout has replaced the instruction number in firstUse by a place: the data address of a
  // global, or an offset from R14. A negative offset is stored in two's complement, -2 as
  // 0xFFFFFFFE.
  o.ext = (uint32_t)v->firstUse;
  // Tested before the reference flag, so a global is reached by its absolute address whatever that
  // flag says.
  if (v->kind == ZKS_VAR_GLOBAL) {
    o.mode = mode(dst, RM_DST_ABS, RM_SRC_ABS);
  } else if (v->reference && !plain) {
    o.mode = mode(dst, RM_DST_IDXIND, RM_SRC_IDXIND);
    o.reg = R14;
  } else {
    o.mode = mode(dst, RM_DST_IDX, RM_SRC_IDX);
    o.reg = R14;
  }
  return o;
}

static uint32_t immediateWord(const absInstrDef *i) {
  switch (i->immKind) {
    case IMM_BOOL: return i->boolValue ? 1 : 0;
    case IMM_CHAR: return i->charValue;
    case IMM_FLOAT: {
      // The bits of the float are copied unchanged, not converted to an integer: 1.0 gives
      // 0x3F800000.
      uint32_t w;
      memcpy(&w, &i->floatValue, 4);
      return w;
    }
    default: return (uint32_t)i->intValue;
  }
}

/* The source of an instruction: the variable, or else its immediate. */
static int source(const absInstrDef *i, const scriptVariableDef *v, operandDef *out) {
  if (v) {
    *out = variable(v, 0, 0);
    return 1;
  }
  if (i->immKind == IMM_NONE) return 0;
  *out = imm(immediateWord(i));
  // The function may lie further down the list, so its address is left to the pending targets;
  // emitExt prefers the label to the extension word.
  if (i->immKind == IMM_FUNC) out->label = i->target;
  return 1;
}

static void emitExt(emitterDef *e, const operandDef *o) {
  if (!o->hasExt) return;
  if (o->label)
    emitTarget(e, o->label);
  else
    emitWord(e, o->ext);
}

// The extension words follow the instruction word, destination first, then source. Setting the
// global at address 5 to 7 takes three words: the instruction, 5 and 7. A register operand adds
// none.
static void emit2(emitterDef *e, int opcode, operandDef d, operandDef s) {
  emitWord(e, RM_WORD(opcode, d.mode, s.mode, d.reg, s.reg));
  emitExt(e, &d);
  emitExt(e, &s);
}

static void emit1(emitterDef *e, int opcode, operandDef d) {
  emitWord(e, RM_WORD(opcode, d.mode, 0, d.reg, 0));
  emitExt(e, &d);
}

static void emitPush(emitterDef *e, operandDef s) {
  emitWord(e, RM_WORD(RM_PUSH, RM_DST_REG, s.mode, 0, s.reg));
  emitExt(e, &s);
}

// A negative value works too, as its two's complement word.
static void emitAddImm(emitterDef *e, operandDef d, int value) { emit2(e, RM_ADD, d, imm((uint32_t)value)); }

/* ------------------------------------------------------------------------
   Placement
   ------------------------------------------------------------------------ */

/* 0 when the globals cannot be placed (an error given). */
static int layoutGlobals(scriptMachineDef *m) {
  int count = getGlobalVariablesNumber();
  // Summed in 64 bits and checked against the limit before any address is given out, so the int
  // addresses below cannot overflow.
  long long words = 0;
  for (listDef *node = getGlobalVariableList(); node; node = node->next)
    words += typeWords(((scriptVariableDef *)node->element)->type);
  if (words > ZKS_MAX_GLOBAL_WORDS) {
    zksErrorf(0, "global variables take %lld words, more than %d", words, ZKS_MAX_GLOBAL_WORDS);
    return 0;
  }
  m->globals = count ? (scriptVarEntryDef *)gTryMallocArray(count, sizeof(scriptVarEntryDef)) : NULL;
  if (count && !m->globals) {
    zksErrorf(0, ZKS_NO_ROOM "the table of its global variables");
    return 0;
  }
  m->nbGlobals = count;
  int address = 0, n = 0;
  for (listDef *node = getGlobalVariableList(); node; node = node->next, n++) {
    scriptVariableDef *v = (scriptVariableDef *)node->element;
    // Globals are packed in list order: sizes of 1, 3 and 2 words give addresses 0, 1 and 4, and a
    // total of 6 passed to regMachineLayoutData.
    v->firstUse = address;
    v->placement = -1;
    scriptVarEntryDef *entry = &m->globals[n];
    entry->name = gStrdup(v->name);
    entry->address = address;
    entry->reg = -1;
    entry->isRef = 0;
    entry->type = v->type;
    address += typeWords(v->type);
  }
  if (regMachineLayoutData(&m->cpu, address)) return 1;
  zksErrorf(0, ZKS_NO_ROOM "its global variables and the stack (%d words)", address);
  return 0;
}

// Gives each variable its offset from R14. Offsets 0 and below hold locals and temporaries, 1 the
// saved R14, 2 the return address, and 3 upwards the parameters. This overwrites the live ranges
// in firstUse, so it must come after coalesceTemporaries.
static void layoutFunction(scriptFunctionDef *function) {
  int a = 0;
  for (int i = 0; i < function->nbLocals; i++) {
    scriptVariableDef *v = function->locals[i];
    // The result lives in R0 and takes no frame word, so it is left out of localWords.
    if (v->kind == ZKS_VAR_RETURN) {
      v->placement = R0;
      v->firstUse = 0;
      continue;
    }
    int w = v->reference ? 1 : typeWords(v->type);
    v->placement = -1;
    // The offset is that of the variable's lowest word. With a first local of 3 words and a second
    // of 1, the first gets 1 - 3 = -2 and covers -2 to 0, the second gets 1 - 4 = -3.
    v->firstUse = 1 - (a + w);
    a += w;
  }
  function->localWords = a;
  int b = 0;
  for (int i = 0; i < function->nbParams; i++) {
    scriptVariableDef *v = function->params[i];
    v->placement = -1;
    // The first parameter is the nearest to R14, so callers must push it last. Unused parameters
    // keep their words as well, unlike unused locals, which the optimiser drops.
    v->firstUse = 3 + b;
    b += v->reference ? 1 : typeWords(v->type);
  }
  function->paramWords = b;
}

// Runs over the whole list before any code is emitted, because a call to a function further down
// already needs its paramWords.
static void layoutFrames(absInstrDef *list) {
  scriptFunctionDef *current = NULL;
  for (absInstrDef *i = list; i; i = i->next) {
    if (i->function && i->function != current) {
      current = i->function;
      layoutFunction(current);
    }
  }
}

/* ------------------------------------------------------------------------
   Tables
   ------------------------------------------------------------------------ */

static void fillEntries(scriptVarEntryDef *entries, scriptVariableDef *const *vars, int count) {
  for (int i = 0; i < count; i++) {
    entries[i].name = gStrdup(vars[i]->name);
    entries[i].address = vars[i]->firstUse;
    entries[i].reg = vars[i]->placement;
    entries[i].isRef = vars[i]->reference;
    entries[i].type = vars[i]->type;
  }
}

/* 0 when the entry's tables cannot be made (the entry is then not added). */
static int addFunctionEntry(scriptMachineDef *m, const scriptFunctionDef *function, int address) {
  scriptVarEntryDef *params = NULL, *locals = NULL;
  // Both tables are obtained before nbFunctions is raised, so a failure never leaves a half-filled
  // entry. If the second allocation fails, the first table is released.
  if ((function->nbParams &&
       !(params = (scriptVarEntryDef *)gTryMallocArray(function->nbParams, sizeof(scriptVarEntryDef)))) ||
      (function->nbLocals &&
       !(locals = (scriptVarEntryDef *)gTryMallocArray(function->nbLocals, sizeof(scriptVarEntryDef))))) {
    gFreeAny(params);
    return 0;
  }
  scriptFuncEntryDef *entry = &m->functions[m->nbFunctions++];
  entry->name = gStrdup(function->name);
  entry->codeAdr = address;
  entry->nbParams = function->nbParams;
  entry->params = params;
  fillEntries(entry->params, function->params, function->nbParams);
  entry->nbLocals = function->nbLocals;
  entry->locals = locals;
  fillEntries(entry->locals, function->locals, function->nbLocals);
  entry->returnType = function->returnType;
  return 1;
}

/* The table grows by half again, so a text of many lines copies it few
   times; 0 when it cannot grow (nothing added). */
static int addLine(scriptMachineDef *m, int line, int address) {
  if (m->nbLines == m->maxLines) {
    // Grows by at least LINE_STEP entries: 0, 1024, 2048, 3072, then 4608, where half the size has
    // become the larger step.
    long long max = m->maxLines + (m->maxLines / 2 > LINE_STEP ? m->maxLines / 2 : LINE_STEP);
    if (max > 0x7fffffff) return 0;
    scriptLineEntryDef *lines = (scriptLineEntryDef *)gTryReallocArray(m->lines, max, sizeof(scriptLineEntryDef));
    if (!lines) return 0;
    m->lines = lines;
    m->maxLines = (int)max;
  }
  scriptLineEntryDef *entry = &m->lines[m->nbLines++];
  entry->line = line;
  entry->codeAdr = address;
  // This is -1 as long as no function has been entered.
  entry->func = m->nbFunctions - 1;
  return 1;
}

/* ------------------------------------------------------------------------
   Instructions
   ------------------------------------------------------------------------ */

static int floatOf(const scriptTypeDef *type) { return type && type->kind == ZKS_FLOAT; }

/* op1 = op2 operation source, in the machine's two-address form. */
static void twoOperands(emitterDef *e, const absInstrDef *i, int opcode) {
  if (!i->op1 || !i->op2) return;
  operandDef d = variable(i->op1, 1, 0);
  // The move comes before op3 is read, so op3 must not share op1's word unless op2 is op1 too.
  // shareWords respects this: it reuses a temporary's word only if its last use is strictly before
  // the new one's first.
  if (i->op1 != i->op2) emit2(e, RM_MOV, d, variable(i->op2, 0, 0));
  operandDef s;
  if (!source(i, i->op3, &s)) return;
  emit2(e, opcode, d, s);
}

static void oneOperand(emitterDef *e, const absInstrDef *i, int opcode) {
  if (!i->op1 || !i->op2 || !i->type1) return;
  operandDef d = variable(i->op1, 1, 0);
  emit2(e, RM_MOV, d, variable(i->op2, 0, 0));
  emit1(e, opcode, d);
}

/* op1 (a reference temporary's own word) = a data address. */
static void address(emitterDef *e, const absInstrDef *i) {
  if (!i->op1 || !i->op2) return;
  // Plain, so the address lands in the temporary's own word instead of going through it.
  operandDef d = variable(i->op1, 1, 1);
  int k = i->immKind != IMM_NONE ? i->intValue : 0;
  const scriptVariableDef *base = i->op2;
  if (i->opcode == ABS_MOV_ADR) {
    // The base already holds an address, so its own word is copied, not the value it points to.
    emit2(e, RM_MOV, d, variable(base, 0, 1));
    if (k) emitAddImm(e, d, k);
  } else if (base->kind == ZKS_VAR_GLOBAL) {
    emit2(e, RM_MOV, d, imm((uint32_t)(base->firstUse + k)));
  } else if (base->placement < 0) {
    emit2(e, RM_MOV, d, reg(R14, 0));
    // Offset and constant are folded into one addition: a local at -2 with k = 1 adds -1 to R14.
    // When both are 0, R14 alone is the address.
    if (k || base->firstUse) emitAddImm(e, d, base->firstUse + k);
  } else {
    return;
  }
  if (i->op3) emit2(e, RM_ADD, d, variable(i->op3, 0, 0));
}

static void pushAddress(emitterDef *e, const scriptVariableDef *v) {
  if (!v) return;
  if (v->placement >= 0) {
    emitPush(e, reg(v->placement, 0));
  } else if (v->kind == ZKS_VAR_GLOBAL) {
    emitPush(e, imm((uint32_t)v->firstUse));
  } else if (v->reference) {
    emitPush(e, variable(v, 0, 1));
  } else if (v->firstUse == 0) {
    emitPush(e, reg(R14, 0));
  } else {
    // There is no single operand for R14 plus an offset, so the sum is built in R0, whose previous
    // content is lost.
    emit2(e, RM_MOV, reg(R0, 1), reg(R14, 0));
    emitAddImm(e, reg(R0, 1), v->firstUse);
    emitPush(e, reg(R0, 0));
  }
}

// Indexed by opcode - ABS_IS_G, then by 1 for floats, so the rows must keep the order of the
// ABS_IS_ opcodes. A float ABS_IS_E takes row 2, column 1: RM_ISEF.
static const int comparisons[][2] = {{RM_ISG, RM_ISGF},   {RM_ISGE, RM_ISGEF}, {RM_ISE, RM_ISEF},
                                     {RM_ISLE, RM_ISLEF}, {RM_ISL, RM_ISLF},   {RM_ISNE, RM_ISNEF}};

static void instruction(emitterDef *e, absInstrDef *i) {
  operandDef s;
  switch (i->opcode) {
    case ABS_NOP: emitWord(e, RM_WORD(RM_NOP, 0, 0, 0, 0)); break;
    case ABS_MOV:
      if (i->op1 && source(i, i->op2, &s)) emit2(e, RM_MOV, variable(i->op1, 1, 0), s);
      break;
    case ABS_ADD: twoOperands(e, i, floatOf(i->type2) ? RM_ADDF : RM_ADD); break;
    case ABS_SUB: twoOperands(e, i, floatOf(i->type2) ? RM_SUBF : RM_SUB); break;
    case ABS_MULT:
      // Without type2 nothing is emitted, whereas addition and subtraction then fall back to the
      // integer form.
      if (i->type2) twoOperands(e, i, floatOf(i->type2) ? RM_MULTF : RM_MULT);
      break;
    case ABS_DIV:
      if (i->type2) twoOperands(e, i, floatOf(i->type2) ? RM_DIVF : RM_DIV);
      break;
    case ABS_MOD: twoOperands(e, i, RM_MOD); break;
    case ABS_AND: twoOperands(e, i, RM_AND); break;
    case ABS_OR: twoOperands(e, i, RM_OR); break;
    case ABS_XOR: twoOperands(e, i, RM_XOR); break;
    case ABS_RSHIFT: twoOperands(e, i, RM_RSHIFT); break;
    case ABS_LSHIFT: twoOperands(e, i, RM_LSHIFT); break;
    case ABS_POP: twoOperands(e, i, RM_POP); break;
    case ABS_NEG: oneOperand(e, i, floatOf(i->type1) ? RM_NEGF : RM_NEG); break;
    case ABS_NOT: oneOperand(e, i, i->type1 && i->type1->kind == ZKS_BOOL ? RM_NOTB : RM_NOT); break;
    case ABS_INC:
    case ABS_DEC:
      if (i->op1) emit1(e, i->opcode == ABS_INC ? RM_INC : RM_DEC, variable(i->op1, 1, 0));
      break;
    case ABS_IS_G:
    case ABS_IS_GE:
    case ABS_IS_E:
    case ABS_IS_LE:
    case ABS_IS_L:
    case ABS_IS_NE:
      if (i->op1 && source(i, i->op2, &s))
        emit2(e, comparisons[i->opcode - ABS_IS_G][floatOf(i->type1)], variable(i->op1, 1, 0), s);
      break;
    case ABS_JMP:
    case ABS_JT:
    case ABS_JF:
      emitWord(e, RM_WORD(i->opcode == ABS_JMP ? RM_JMP : i->opcode == ABS_JT ? RM_JT : RM_JF, 0, 0, 0, 0));
      emitTarget(e, i->target);
      break;
    case ABS_CALL:
      emitWord(e, RM_W_CALL);
      emitTarget(e, i->target);
      if (i->op1) emit2(e, RM_MOV, variable(i->op1, 1, 0), reg(R0, 0));
      // The caller removes the arguments, after the callee has freed its own locals.
      emitAddImm(e, reg(R15, 1), i->target ? i->target->function->paramWords : 0);
      break;
    case ABS_RET:
      // Undoes the entry sequence in reverse: the locals must go first so that the saved R14, then
      // the return address, are on top of the stack.
      emitAddImm(e, reg(R15, 1), i->function ? i->function->localWords : 0);
      emitWord(e, RM_W_POP_R14);
      emitWord(e, RM_W_RET);
      break;
    case ABS_HALT: emitWord(e, RM_WORD(RM_HALT, 0, 0, 0, 0)); break;
    case ABS_END: emitWord(e, RM_W_END); break;
    case ABS_PUSH:
      if (source(i, i->op1, &s)) emitPush(e, s);
      break;
    case ABS_SYS_CALL: {
      // Counted from the function itself, since layoutFrames sets paramWords only for functions
      // met in the list.
      int words = parameterWords(i->target->function);
      emit2(e, RM_MOV, reg(R0, 1), imm((uint32_t)words));
      emitWord(e, RM_W_SYSCALL);
      // Written directly, not through emitTarget, so the final pass over pending targets leaves it
      // alone.
      emitWord(e, (uint32_t)i->target->codeAddress);
      if (i->op1) emit2(e, RM_MOV, variable(i->op1, 1, 0), reg(R0, 0));
      emitAddImm(e, reg(R15, 1), words);
      break;
    }
    case ABS_SET_ADR:
    case ABS_MOV_ADR: address(e, i); break;
    case ABS_PUSH_ADR: pushAddress(e, i->op1); break;
    case ABS_PUSH_FUNC_ADR:
      emitWord(e, RM_W_PUSH_IMM);
      emitTarget(e, i->target);
      break;
    default: break; /* operand holders, labels, NEW and FREE: no code */
  }
}

void absInstrToRegMachineProg(absInstrDef *list, scriptMachineDef *m) {
  if (!layoutGlobals(m)) return;
  layoutFrames(list);
  int functions = 0;
  // Expects prologue to be 0 or 1. The table is allocated at its exact size, and addFunctionEntry
  // does not grow it.
  for (absInstrDef *i = list; i; i = i->next) functions += i->prologue;
  m->functions = functions ? (scriptFuncEntryDef *)gTryMallocArray(functions, sizeof(scriptFuncEntryDef)) : NULL;
  m->nbFunctions = 0;
  if (functions && !m->functions) {
    zksErrorf(0, ZKS_NO_ROOM "the table of its functions");
    return;
  }
  emitterDef e;
  e.m = m;
  e.p = 0;
  if ((m->cpu.codeSize < HEADROOM && !regMachineResizeCode(&m->cpu, CODE_STEP)) || !addLine(m, 0, 0)) {
    zksErrorf(0, ZKS_NO_ROOM "its code");
    return;
  }
  // Code address 0 holds a halt, so the first function starts at 1 and a null target, resolved to
  // 0, leads to this halt.
  emitWord(&e, RM_WORD(RM_HALT, 0, 0, 0, 0));
  for (absInstrDef *i = list; i; i = i->next) {
    // At e.p = 200 with 256 words, 264 are needed and the size becomes 512.
    long long size = m->cpu.codeSize;
    while (size < e.p + HEADROOM) size = size < CODE_STEP ? CODE_STEP : 2 * size;
    if ((size != m->cpu.codeSize && (size > 0x7fffffff || !regMachineResizeCode(&m->cpu, (int32_t)size))) ||
        (i->line != m->lines[m->nbLines - 1].line && !addLine(m, i->line, e.p))) {
      zksErrorf(0, ZKS_NO_ROOM "its code and the table of its lines");
      return;
    }
    // Taken before the entry sequence, so a call to an entry label runs that sequence. A plain
    // label emits nothing and so shares the address of the instruction after it.
    i->codeAddress = e.p;
    if (i->prologue) {
      i->function->codeAddress = e.p;
      if (!addFunctionEntry(m, i->function, e.p)) {
        zksErrorf(0, ZKS_NO_ROOM "the variables of a function");
        return;
      }
      emitWord(&e, RM_W_PUSH_R14);
      emitWord(&e, RM_W_MOV_R14_R15);
      emitWord(&e, RM_W_STACK);
      emitWord(&e, (uint32_t)i->function->localWords);
    }
    // addLine ran before addFunctionEntry, so at a function's first instruction a new entry still
    // named the preceding function.
    m->lines[m->nbLines - 1].func = m->nbFunctions - 1;
    instruction(&e, i);
  }
  // The headroom was reserved for the last instruction, so the closing word needs its own check.
  if (m->cpu.codeSize < e.p + 1 && !regMachineResizeCode(&m->cpu, e.p + 1)) {
    zksErrorf(0, ZKS_NO_ROOM "its code");
    return;
  }
  emitWord(&e, RM_W_END);
  // Every instruction now has its address, so forward jumps and calls get their true targets here.
  for (const auto &target : e.pending)
    m->cpu.code[target.first] = target.second ? (uint32_t)target.second->codeAddress : 0;
  // Comes last, once the code words have their final values.
  regMachineCodeChanged(&m->cpu);
}
