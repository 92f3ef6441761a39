/* Code generation for expressions and assignments: constants, names,
   string literals, binary operators with their type rules and constant
   folding, unary operators, plain and compound assignment. */
#include <stdint.h>

#include "zkabscod.h"
#include "zkmem.h"
#include "zkserror.h"

/* ------------------------------------------------------------------------
   Helpers
   ------------------------------------------------------------------------ */

scriptVariableDef *newTemporary(scriptFunctionDef *function, scriptTypeDef *type, int reference) {
  // The number is the function's local count before this variable is added: with 5 locals already
  // there, the name is "$5".
  char *name = zksFormat("$%d", function->nbLocals);
  scriptVariableDef *variable = zksNewVariable(name, type, ZKS_VAR_TEMP, 0);
  gFree(name);
  variable->reference = reference;
  // Whoever asks for a temporary puts it in op1 of an instruction that writes it, so it counts as
  // assigned from the start.
  variable->assigned = 1;
  zksAddLocal(function, variable);
  return variable;
}

// A constant lives in the immediate fields of its instruction and has no variable to name. Giving
// an instruction an op1 therefore turns it from a constant into a computed value for every caller
// that tests it here.
int isConstant(const absInstrDef *instr) { return instr->op1 == NULL; }

// The value fields are all copied whatever the kind, so the kind alone decides which one counts.
// Operands and types stay as they are; the caller sets those.
void copyImmediate(absInstrDef *to, const absInstrDef *from) {
  to->immKind = from->immKind;
  to->boolValue = from->boolValue;
  to->charValue = from->charValue;
  to->intValue = from->intValue;
  to->floatValue = from->floatValue;
  // The label keeps a list of its referrers, so the target goes through setTarget. A plain
  // assignment of the field would leave this instruction out of that list.
  if (from->immKind == IMM_FUNC) setTarget(to, from->target);
}

// Works on the immediate and on the caller's type variable; type1 of the instruction changes only
// if the caller passes its address. A pair without a conversion, such as a float constant for an
// int, is left untouched without a message, so callers compare the types afterwards.
void convertConstant(absInstrDef *instr, const scriptTypeDef *dest, scriptTypeDef **type) {
  if (!dest) return;
  if (dest->kind == ZKS_FLOAT && (instr->immKind == IMM_INT || instr->immKind == IMM_CHAR)) {
    // The value is read according to the old kind, so this must come before immKind changes: the
    // char 65 becomes 65.0.
    instr->floatValue = instr->immKind == IMM_INT ? (float)instr->intValue : (float)instr->charValue;
    instr->immKind = IMM_FLOAT;
    *type = floatType;
  } else if (dest->kind == ZKS_INT && instr->immKind == IMM_CHAR) {
    instr->intValue = instr->charValue;
    instr->immKind = IMM_INT;
    *type = intType;
  } else if ((dest->kind == ZKS_EXTERN || dest->kind == ZKS_FUNCTION) && instr->immKind == IMM_NULL) {
    // NULL becomes the word 0 and takes the destination's own type, so that assigning NULL to a
    // host object or function variable passes the later comparison of type pointers.
    instr->immKind = IMM_INT;
    instr->intValue = 0;
    *type = (scriptTypeDef *)dest;
  }
}

// A float or a function address yields 0 here, so callers that may hold a float must look at
// immKind first, as fold does.
int constantInt(const absInstrDef *instr) {
  switch (instr->immKind) {
    case IMM_BOOL: return instr->boolValue;
    case IMM_CHAR: return instr->charValue;
    case IMM_INT:
    case IMM_NULL: return instr->intValue;
    default: return 0;
  }
}

// Rounds the byte size up to whole 4-byte words: 1 byte gives (1 + 3) / 4 = 1 word, 6 bytes give 9
// / 4 = 2. A missing type counts as one word.
int typeWords(const scriptTypeDef *type) { return type ? (type->size + 3) / 4 : 1; }

// A reference parameter is passed as an address and takes one word however large its type is. A
// char, a reference to a 40-byte structure and a 12-byte structure by value take 1 + 1 + 3 = 5
// words.
int parameterWords(const scriptFunctionDef *function) {
  int words = 0;
  for (int i = 0; i < function->nbParams; i++)
    words += function->params[i]->reference ? 1 : typeWords(function->params[i]->type);
  return words;
}

static const char *typeName(const scriptTypeDef *type) { return type ? type->name : "null"; }

// Builds an operand holder without op1, which is what isConstant looks for. The caller still has
// to fill in the value field that belongs to the kind.
static absInstrDef *constantHolder(scriptFunctionDef *function, const syntaxNodeDef *node, int kind,
                                   scriptTypeDef *type) {
  absInstrDef *instr = newAbsInstr(function, ABS_ID_ACCESS, node);
  instr->immKind = kind;
  instr->type1 = type;
  return instr;
}

/* ------------------------------------------------------------------------
   Constants and names
   ------------------------------------------------------------------------ */

/* A string object of the machine holding the text, as a constant of type
   string; null when the type is missing. */
static absInstrDef *stringConstant(scriptFunctionDef *function, const syntaxNodeDef *node, const char *text,
                                   struct scriptMachineDef *machine) {
  scriptTypeDef *stringType = getType("string");
  if (!stringType) {
    addErrorMsg("type string not found", node->line);
    return NULL;
  }
  // The handle travels as an integer immediate while both types say string, so type checks see a
  // string and not an int. op1 is left to the caller.
  absInstrDef *move = newAbsInstr(function, ABS_MOV, node);
  move->immKind = IMM_INT;
  move->intValue = (int)zksStringConstant(machine, text);
  move->type1 = stringType;
  move->type2 = stringType;
  return move;
}

absInstrDef *newConstantInstruction(scriptFunctionDef *function, const syntaxNodeDef *node,
                                    struct scriptMachineDef *machine) {
  absInstrDef *instr;
  switch (node->kind) {
    case BOOL_CONST:
      instr = constantHolder(function, node, IMM_BOOL, boolType);
      // Any nonzero value becomes 1, so that two true constants compare and fold alike.
      instr->boolValue = node->intValue != 0;
      return instr;
    case CHAR_CONST:
      instr = constantHolder(function, node, IMM_CHAR, charType);
      instr->charValue = node->charValue;
      return instr;
    case INT_CONST:
      instr = constantHolder(function, node, IMM_INT, intType);
      instr->intValue = node->intValue;
      return instr;
    case FLOAT_CONST:
      instr = constantHolder(function, node, IMM_FLOAT, floatType);
      instr->floatValue = node->floatValue;
      return instr;
    // NULL has the type int but keeps its own immediate kind. That kind is what lets
    // convertConstant turn it into a host object or function value, which it refuses for a plain
    // 0.
    case NULL_CONST: return constantHolder(function, node, IMM_NULL, intType);
    default: {
      /* A literal: its own object, held in a temporary. */
      instr = stringConstant(function, node, node->text ? node->text : "", machine);
      // With a temporary as op1 the literal is no longer a constant to isConstant: operators and
      // assignments read the variable instead of copying the handle.
      if (instr) instr->op1 = newTemporary(function, instr->type1, 0);
      return instr;
    }
  }
}

absInstrDef *newIdentifierInstruction(scriptFunctionDef *function, const syntaxNodeDef *node,
                                      struct scriptMachineDef *machine) {
  // The first match wins, in the order local variable, global variable, enumeration value, define.
  // A local thus hides a define of the same name.
  scriptVariableDef *variable = getLocalVariable(function, node->text, node->line);
  if (!variable) variable = getGlobalVariable(node->text, node->line);
  if (variable) {
    if (variable->kind == ZKS_VAR_LOCAL && !variable->assigned) {
      zksErrorf(node->line, "variable %s is used before being setted", variable->name);
      // Marking the variable after the message keeps later uses of it from repeating the same
      // error.
      variable->assigned = 1;
    }
    // Reading a variable emits no operation of its own. The holder just carries the variable as
    // op1, where the enclosing expression picks it up from the last instruction.
    absInstrDef *instr = newAbsInstr(function, ABS_ID_ACCESS, node);
    instr->op1 = variable;
    instr->type1 = variable->type;
    return instr;
  }
  int value;
  scriptTypeDef *enumType = findEnumValue(node->text, &value);
  if (enumType) {
    // The value is stored as an integer but typed as its enumeration. Type checks compare
    // pointers, so it does not pass for an int.
    absInstrDef *instr = constantHolder(function, node, IMM_INT, enumType);
    instr->intValue = value;
    return instr;
  }
  const scriptDefineDef *define = findDefine(node->text);
  if (define) {
    absInstrDef *instr;
    switch (define->kind) {
      case DEFINE_CHAR:
        instr = constantHolder(function, node, IMM_CHAR, charType);
        instr->charValue = define->charValue;
        return instr;
      case DEFINE_INT:
        instr = constantHolder(function, node, IMM_INT, intType);
        instr->intValue = define->intValue;
        return instr;
      case DEFINE_FLOAT:
        instr = constantHolder(function, node, IMM_FLOAT, floatType);
        instr->floatValue = define->floatValue;
        return instr;
      // Unlike a literal in the source, a string define gets no temporary. Its op1 stays null, so
      // callers treat it as a constant and take the handle from the immediate.
      default: return stringConstant(function, node, define->stringValue, machine);
    }
  }
  zksErrorf(node->line, "unknown identifier : %s", node->text);
  return NULL;
}

/* ------------------------------------------------------------------------
   Type rules
   ------------------------------------------------------------------------ */

/* Tests an operand type of a binary operation against its group. */
static void checkGroup(int arithmetic, const scriptTypeDef *type, const syntaxNodeDef *node) {
  // Arithmetic accepts char, int and float; the logical group accepts bool, char and int.
  // Enumerations, strings and structures fail both. A mismatch is only reported, and the caller
  // goes on generating so that further errors can be found.
  int kind = type->kind;
  if (arithmetic && kind != ZKS_CHAR && kind != ZKS_INT && kind != ZKS_FLOAT)
    zksErrorf(node->line, "Arithmetic Operation  with type : %s", type->name);
  if (!arithmetic && kind != ZKS_BOOL && kind != ZKS_CHAR && kind != ZKS_INT)
    zksErrorf(node->line, "Logical Operation  with type : %s", type->name);
}

/* The modulo and shift rules on the left operand's type. */
static void checkModuloShift(int opcode, const scriptTypeDef *type, const syntaxNodeDef *node) {
  // checkGroup lets float through for arithmetic and bool through for logical operators, so the
  // operators that cannot take them need this second test.
  if (opcode == ABS_MOD && type->kind == ZKS_FLOAT)
    zksErrorf(node->line, "modulo Operation  with type : %s", type->name);
  if ((opcode == ABS_LSHIFT || opcode == ABS_RSHIFT) && (type->kind == ZKS_FLOAT || type->kind == ZKS_BOOL))
    zksErrorf(node->line, "shift Operation  with type : %s", type->name);
}

/* ------------------------------------------------------------------------
   Constant folding
   ------------------------------------------------------------------------ */

static int32_t wrapInt(int64_t v) { return (int32_t)(uint32_t)(uint64_t)v; }

/* Folds l op r into l (both of l's kind); reports a division by zero. */
static void fold(int opcode, absInstrDef *l, const absInstrDef *r, const syntaxNodeDef *node) {
  // The kind of l decides how both operands are read, so the caller must have brought them to one
  // type with unifyConstants before.
  int kind = l->immKind;
  if (kind == IMM_FLOAT) {
    float a = l->floatValue, b = r->floatValue, f = 0.0f;
    switch (opcode) {
      case ABS_ADD: f = a + b; break;
      case ABS_SUB: f = a - b; break;
      case ABS_MULT: f = a * b; break;
      case ABS_DIV:
        if (b == 0.0f)
          addErrorMsg("division by 0", node->line);
        else
          f = a / b;
        break;
      default: break; /* reported by the type rules */
    }
    // After a division by zero, f still has its initial 0.0, so folding ends with a defined value
    // besides the message.
    l->floatValue = f;
    return;
  }
  int32_t a = constantInt(l), b = constantInt(r);
  // Only the low five bits of a shift count are used, because shifting a 32-bit value by 32 or
  // more is undefined in C++. A count of 33 shifts by 1.
  int shift = b & 31;
  int32_t v = 0;
  switch (opcode) {
    // Sums, differences and products are computed in 64 bits and then cut to 32, because signed
    // overflow is undefined in C++: 2147483647 + 1 gives -2147483648.
    case ABS_ADD: v = wrapInt((int64_t)a + b); break;
    case ABS_SUB: v = wrapInt((int64_t)a - b); break;
    case ABS_MULT: v = wrapInt((int64_t)a * b); break;
    case ABS_DIV:
    case ABS_MOD:
      if (b == 0) {
        addErrorMsg("division by 0", node->line);
      } else if (kind == IMM_CHAR) {
        // Chars are unsigned, 0 to 255, and are divided as such: 200 / 7 is 28 and 200 % 7 is 4.
        uint32_t x = (uint32_t)a, y = (uint32_t)b;
        v = (int32_t)(opcode == ABS_DIV ? x / y : x % y);
      } else if (b == -1) {
        // -2147483648 / -1 does not fit in 32 bits and may trap on the compiling host. Negating in
        // 64 bits and wrapping gives -2147483648 again, and the remainder of a division by -1 is
        // 0.
        v = opcode == ABS_DIV ? wrapInt(-(int64_t)a) : 0;
      } else {
        // C++ truncates toward zero: -7 / 2 gives -3 and -7 % 2 gives -1.
        v = opcode == ABS_DIV ? a / b : a % b;
      }
      break;
    case ABS_AND: v = a & b; break;
    case ABS_OR: v = a | b; break;
    case ABS_XOR: v = a ^ b; break;
    // A char shifts in zeros from the left, an int its sign bit: -8 >> 1 is -4.
    case ABS_RSHIFT: v = kind == IMM_CHAR ? (int32_t)((uint32_t)a >> shift) : a >> shift; break;
    // The shift is done unsigned, so that bits moving into or past the sign bit are simply kept or
    // dropped.
    case ABS_LSHIFT: v = (int32_t)((uint32_t)a << shift); break;
    default: break;
  }
  // The result is stored in each integer form and the unchanged kind selects one. For the chars
  // 200 + 100, v is 300 and charValue keeps 300 - 256 = 44; a bool keeps the lowest bit.
  l->boolValue = v & 1;
  l->charValue = (unsigned char)v;
  l->intValue = v;
  // A result computed from NULL is an ordinary integer. With its old kind it could still be
  // converted into a host object or function value.
  if (kind == IMM_NULL) l->immKind = IMM_INT;
}

/* Brings two constants to one type where a conversion exists (toward
   float, then toward int); 1 when their types then agree. */
static int unifyConstants(absInstrDef *l, scriptTypeDef **lt, absInstrDef *r, scriptTypeDef **rt) {
  // Both directions are tried, and at most one applies. For 1 + 2.0 the first call finds no
  // conversion from float to int, and the second turns 1 into 1.0. For 1 + 'a' the first call
  // already makes the char an int.
  convertConstant(r, *lt, rt);
  convertConstant(l, *rt, lt);
  return *lt == *rt;
}

/* ------------------------------------------------------------------------
   Binary operators
   ------------------------------------------------------------------------ */

/* The operand's last instruction, with int for a missing type. */
static absInstrDef *operand(absInstrDef *code, scriptFunctionDef *function, const char *warning,
                            const syntaxNodeDef *node) {
  absInstrDef *last = getLastInst(code);
  if (!last) {
    addErrorMsg("Compilator error : empty node", node->line);
    return NULL;
  }
  // The int is written into the instruction itself, so callers can read type1 without testing for
  // null. Callers that pass no warning text get a message naming the function and the opcode.
  if (!last->type1) {
    last->type1 = intType;
    if (warning)
      zksWarningf(node->line, "%s", warning);
    else
      zksWarningf(node->line, "Compilator error : undifined type. Func : %s, instr: %s", function->name,
                  opcodeNames[last->opcode]);
  }
  return last;
}

absInstrDef *newOpInstruction(int opcode, int arithmetic, scriptFunctionDef *function, const syntaxNodeDef *node,
                              struct scriptMachineDef *machine) {
  absInstrDef *left = newInstruction(function, node->childs[0], machine);
  absInstrDef *right = newInstruction(function, node->childs[1], machine);
  absInstrDef *a = operand(left, function, NULL, node);
  if (!a) return NULL;
  checkGroup(arithmetic, a->type1, node);
  absInstrDef *b = operand(right, function, "Compilator error : undifined type", node);
  if (!b) return NULL;
  absInstrDef *k = newAbsInstr(function, opcode, node);
  k->type1 = a->type1;
  k->op2 = a->op1;
  k->type2 = a->type1;
  k->op3 = b->op1;
  k->type3 = b->type1;
  // A constant on the right is skipped here because it may still be converted: with a float x, x +
  // 1 passes, since the 1 becomes 1.0 further down.
  if (k->type3 != k->type1 && k->op3)
    zksErrorf(node->line,
              arithmetic ? "Arithmetic with two different types : %s and %s"
                         : "Logical Operation with two different types : %s and %s",
              k->type2->name, k->type3->name);
  checkGroup(arithmetic, b->type1, node);
  checkModuloShift(opcode, k->type2, node);

  if (isConstant(a) && isConstant(b)) {
    /* Both constant: the result is folded here, in the type the constants
       convert to ("1 + 2.0" is the float 3.0). */
    absInstrDef l = *a, r = *b;
    // Conversion and folding work on the copies l and r. The operand instructions keep their
    // values, and k alone receives the result.
    scriptTypeDef *lt = a->type1, *rt = b->type1;
    if (!unifyConstants(&l, &lt, &r, &rt))
      zksErrorf(node->line,
                arithmetic ? "Arithmetic with two different types : %s and %s"
                           : "Logical Operation with two different types : %s and %s",
                lt->name, rt->name);
    fold(opcode, &l, &r, node);
    // k becomes a holder without op1 and thus a constant itself, so nested expressions fold step
    // by step: 1 + 2 + 3 becomes 3 + 3, then 6. The operands' own code is not part of the returned
    // list.
    k->opcode = ABS_ID_ACCESS;
    k->op2 = k->op3 = NULL;
    k->type2 = k->type3 = NULL;
    copyImmediate(k, &l);
    k->type1 = lt;
    return k;
  }

  codeDef out = {NULL, NULL};
  // The right operand's code comes first, so in f() + g() the call of g runs before the call of f.
  codeAppend(&out, right);
  codeAppend(&out, left);
  if (isConstant(a)) {
    // The immediate stands in for the third operand, so a constant on the left has to move. These
    // operators give the same result with their operands swapped: 5 + x is emitted as x + 5.
    if (opcode == ABS_ADD || opcode == ABS_MULT || opcode == ABS_AND || opcode == ABS_OR || opcode == ABS_XOR) {
      k->op2 = b->op1;
      k->type2 = b->type1;
      k->op3 = NULL;
      k->type3 = a->type1;
      copyImmediate(k, a);
    } else {
      // Order matters for the remaining operators. For 10 - x the 10 is first moved into a
      // temporary, which then serves as the left operand.
      absInstrDef *move = newAbsInstr(function, ABS_MOV, node);
      move->op1 = newTemporary(function, a->type1, 0);
      move->type1 = a->type1;
      move->type2 = a->type1;
      copyImmediate(move, a);
      k->op2 = move->op1;
      codeAppend(&out, move);
    }
  } else if (isConstant(b)) {
    // op3 is already null for a constant, and the immediate takes its place. The conversion toward
    // the left operand's type also updates type3, which the next check relies on.
    copyImmediate(k, b);
    convertConstant(k, k->type2, &k->type3);
    /* No conversion makes a float constant of another type. */
    if (arithmetic && (k->type2->kind == ZKS_FLOAT) != (k->type3->kind == ZKS_FLOAT))
      zksErrorf(node->line, "Arithmetic with two different types : %s and %s", k->type2->name, k->type3->name);
  }
  // The result temporary is op1 of the last instruction, the place where the enclosing expression
  // looks for the value.
  k->op1 = newTemporary(function, k->type1, 0);
  codeAppend(&out, k);
  return out.head;
}

absInstrDef *newOpAssignInstruction(int opcode, int arithmetic, scriptFunctionDef *function, const syntaxNodeDef *node,
                                    struct scriptMachineDef *machine) {
  absInstrDef *value = newInstruction(function, node->childs[1], machine);
  absInstrDef *target = newAccessInstruction(function, node->childs[0], ACCESS_READ_WRITE, NULL, machine);
  absInstrDef *a = operand(target, function, "Compilator error : undifined type", node);
  if (!a) return NULL;
  checkGroup(arithmetic, a->type1, node);
  absInstrDef *k = newAbsInstr(function, opcode, node);
  // The target is both source and destination, so x += y works in place. For a field or element,
  // op1 is the reference temporary, and the address is computed once for reading and writing.
  k->op1 = k->op2 = a->op1;
  k->type1 = k->type2 = a->type1;
  absInstrDef *b = getLastInst(value);
  if (!b) {
    addErrorMsg("Compilator error : empty node", node->line);
    return NULL;
  }
  k->op3 = b->op1;
  k->type3 = b->type1;
  if (!k->type3) {
    k->type3 = intType;
    zksWarningf(node->line, "Compilator error : undifined type. Func : %s, instr: %s", function->name,
                opcodeNames[k->opcode]);
  }
  if (k->type3 != k->type1)
    zksErrorf(node->line, "Operation with two different types : %s and %s", k->type2->name, k->type3->name);
  checkModuloShift(opcode, k->type2, node);
  if (isConstant(b)) {
    copyImmediate(k, b);
    convertConstant(k, k->type2, &k->type3);
  }
  codeDef out = {NULL, NULL};
  // The value is computed before the target's address, and the operation that needs both comes
  // last.
  codeAppend(&out, value);
  codeAppend(&out, target);
  codeAppend(&out, k);
  return out.head;
}

/* ------------------------------------------------------------------------
   Unary operators
   ------------------------------------------------------------------------ */

static absInstrDef *negation(scriptFunctionDef *function, const syntaxNodeDef *node, struct scriptMachineDef *machine) {
  absInstrDef *code = newInstruction(function, node->childs[0], machine);
  if (!code) {
    addErrorMsg("wrong lvalue for unary op -", node->line);
    return NULL;
  }
  absInstrDef *x = getLastInst(code);
  int kind = x->type1 ? x->type1->kind : 0;
  if (kind != ZKS_CHAR && kind != ZKS_INT && kind != ZKS_FLOAT) {
    zksErrorf(node->line, "Arithmetic Operation  with type : %s", typeName(x->type1));
    return NULL;
  }
  // Int and float literals are handled in newUnaryInstruction; what arrives here as a constant is,
  // for example, a define or a folded expression such as -(1 + 2).
  if (isConstant(x)) {
    absInstrDef *k = constantHolder(function, node, x->immKind, x->type1);
    // Each value field is negated and the copied kind picks the valid one. -2147483648 wraps to
    // itself, and the char 1 becomes 255.
    k->intValue = wrapInt(-(int64_t)x->intValue);
    k->charValue = (unsigned char)-x->charValue;
    k->floatValue = -x->floatValue;
    return k;
  }
  absInstrDef *k = newAbsInstr(function, ABS_NEG, node);
  k->op1 = newTemporary(function, x->type1, 0);
  k->type1 = x->type1;
  k->op2 = x->op1;
  k->type2 = x->type1;
  return addInstrAtEnd(code, k);
}

static absInstrDef *complement(scriptFunctionDef *function, const syntaxNodeDef *node,
                               struct scriptMachineDef *machine) {
  absInstrDef *code = newInstruction(function, node->childs[0], machine);
  absInstrDef *x = getLastInst(code);
  if (!x) return NULL;
  if (!x->type1) {
    x->type1 = intType;
    addErrorMsg("Compilator error : unknow type", node->line);
  }
  int kind = x->type1->kind;
  if (kind != ZKS_CHAR && kind != ZKS_INT && kind != ZKS_BOOL) {
    zksErrorf(node->line, "'~' on type %s", x->type1->name);
    return NULL;
  }
  if (isConstant(x)) {
    absInstrDef *k = constantHolder(function, node, x->immKind, x->type1);
    // A bool is inverted logically, char and int bit by bit: ~5 is -6 as an int and 250 as a char.
    k->boolValue = !x->boolValue;
    k->charValue = (unsigned char)~x->charValue;
    k->intValue = ~x->intValue;
    return k;
  }
  absInstrDef *k = newAbsInstr(function, ABS_NOT, node);
  k->op2 = x->op1;
  k->type2 = x->type1;
  k->op1 = newTemporary(function, x->type1, 0);
  k->type1 = x->type1;
  return addInstrAtEnd(code, k);
}

/* "++" and "--": enumerations wrap around their names, floats step by 1.0. */
static absInstrDef *increment(scriptFunctionDef *function, const syntaxNodeDef *node,
                              struct scriptMachineDef *machine) {
  int up = node->kind == INC;
  absInstrDef *code = newAccessInstruction(function, node->childs[0], ACCESS_READ_WRITE, NULL, machine);
  if (!code) {
    addErrorMsg(up ? "wrong lvalue for op ++" : "wrong lvalue for op --", node->line);
    return NULL;
  }
  absInstrDef *x = getLastInst(code);
  if (!x->type1) {
    x->type1 = intType;
    addErrorMsg("Compilator error : unknow type", node->line);
  }
  scriptTypeDef *type = x->type1;
  if (type->kind != ZKS_CHAR && type->kind != ZKS_INT && type->kind != ZKS_FLOAT && type->kind != ZKS_ENUM) {
    zksErrorf(node->line, up ? "'++' on type %s" : "'--' on type %s", type->name);
    return NULL;
  }
  codeDef out = {NULL, NULL};
  codeAppend(&out, code);
  absInstrDef *k = newAbsInstr(function, up ? ABS_INC : ABS_DEC, node);
  // The variable or element is changed in place, without a temporary holding its former value.
  k->op1 = x->op1;
  k->type1 = type;
  if (type->kind == ZKS_FLOAT) {
    // A float steps through an ordinary addition or subtraction with the immediate 1.0, which
    // replaces the INC or DEC chosen above.
    k->opcode = up ? ABS_ADD : ABS_SUB;
    k->op2 = x->op1;
    k->type2 = k->type3 = type;
    k->immKind = IMM_FLOAT;
    k->floatValue = 1.0f;
  } else if (type->kind == ZKS_ENUM && !up) {
    /* Down by one is up by n - 1, modulo n. */
    k->opcode = ABS_ADD;
    k->op2 = x->op1;
    k->type2 = type;
    k->type3 = intType;
    k->immKind = IMM_INT;
    // Adding keeps the value from going below zero before the modulo. With three names, 0 becomes
    // (0 + 2) % 3 = 2 and 2 becomes (2 + 2) % 3 = 1.
    k->intValue = type->nbValues - 1;
  }
  codeAppend(&out, k);
  if (type->kind == ZKS_ENUM) {
    // Brings both directions back into 0 to n - 1: with three names, ++ on 2 gives 3, and 3 % 3 is
    // 0. It must follow the step it corrects.
    absInstrDef *wrap = newAbsInstr(function, ABS_MOD, node);
    wrap->op1 = wrap->op2 = x->op1;
    wrap->type1 = wrap->type2 = type;
    wrap->type3 = type;
    wrap->immKind = IMM_INT;
    wrap->intValue = type->nbValues;
    codeAppend(&out, wrap);
  }
  return out.head;
}

absInstrDef *newUnaryInstruction(scriptFunctionDef *function, const syntaxNodeDef *node,
                                 struct scriptMachineDef *machine) {
  if (node->kind == NEG) {
    const syntaxNodeDef *child = node->childs[0];
    // A negated literal is recognised on the syntax node, so no code is generated for the child
    // and -5 is a single constant.
    if (child && child->kind == INT_CONST) {
      absInstrDef *k = constantHolder(function, node, IMM_INT, intType);
      k->intValue = wrapInt(-(int64_t)child->intValue);
      return k;
    }
    if (child && child->kind == FLOAT_CONST) {
      absInstrDef *k = constantHolder(function, node, IMM_FLOAT, floatType);
      k->floatValue = -child->floatValue;
      return k;
    }
    return negation(function, node, machine);
  }
  if (node->kind == NOT) return complement(function, node, machine);
  return increment(function, node, machine);
}

/* ------------------------------------------------------------------------
   Assignment
   ------------------------------------------------------------------------ */

/* A name of a variable of a host type. */
static int isHostObjectName(scriptFunctionDef *function, const syntaxNodeDef *node) {
  // Looks the name up in the same order as newIdentifierInstruction, local before global, so both
  // settle on the same variable. It generates no code.
  if (!node || node->kind != IDENTIFIER) return 0;
  scriptVariableDef *variable = getLocalVariable(function, node->text, node->line);
  if (!variable) variable = getGlobalVariable(node->text, node->line);
  return variable && variable->type && variable->type->kind == ZKS_EXTERN;
}

absInstrDef *newAssignInstruction(scriptFunctionDef *function, const syntaxNodeDef *node,
                                  struct scriptMachineDef *machine) {
  if (node->nbChilds < 2 || !node->childs[0] || !node->childs[1]) return NULL;
  const syntaxNodeDef *targetNode = node->childs[0];
  // The value node is handed to the access, which generates the value as part of the Set call.
  // This test therefore comes before the value is generated below.
  if (targetNode->kind == FIELD_ACCESS && isHostObjectName(function, targetNode->childs[0])) {
    /* A property of a host object: its Set call is the whole assignment. */
    absInstrDef *set = newAccessInstruction(function, targetNode, ACCESS_WRITE, node->childs[1], machine);
    if (!set) addErrorMsg("unknown lvalue", node->line);
    return set;
  }
  absInstrDef *value = newInstruction(function, node->childs[1], machine);
  absInstrDef *target = newAccessInstruction(function, targetNode, ACCESS_WRITE, node->childs[1], machine);
  // The access may still turn out to be a property set that the name test above did not recognise.
  // Its list is then complete, and the value generated above is left out of it. The question
  // concerns the last write access, so it must be asked before another one is generated.
  if (accessWasPropertySet()) return target;
  if (!target) {
    addErrorMsg("unknown lvalue", node->line);
    return NULL;
  }
  absInstrDef *t = getLastInst(target);
  absInstrDef *v = getLastInst(value);
  if (!v) {
    addErrorMsg("Compilator error : empty node", node->line);
    return NULL;
  }
  absInstrDef *move = newAbsInstr(function, ABS_MOV, node);
  move->op1 = t->op1;
  move->type1 = t->type1;
  move->op2 = v->op1;
  move->type2 = v->type1;
  if (!move->type2) {
    move->type2 = intType;
    addErrorMsg("compilator error : unknow type", node->line);
  }
  // Conversion comes before the type comparison: for a float target the constant 1 becomes 1.0 and
  // its type float, and NULL for a host object becomes 0 of that object's type.
  if (isConstant(v)) {
    copyImmediate(move, v);
    convertConstant(move, move->type1, &move->type2);
  }
  if (move->type2 != move->type1)
    zksErrorf(node->line, "assign with two different types : %s & %s", typeName(move->type1), typeName(move->type2));
  codeDef out = {NULL, NULL};
  codeAppend(&out, value);
  codeAppend(&out, target);
  int words = typeWords(move->type1);
  // The copy below emits three instructions for each word, so 256 words already make 768
  // instructions.
  if (words > ZKS_MAX_COPY_WORDS) {
    zksErrorf(node->line, "assign of type %s is too large to copy", typeName(move->type1));
    return NULL;
  }
  // One-word values and constants keep the single MOV. A 12-byte structure has 3 words and takes 9
  // instructions. Values of differing types were reported above and are not unrolled, since their
  // sizes may differ.
  if (words > 1 && move->op2 && move->type1 == move->type2) {
    /* A structure or array is copied word by word. */
    for (int w = 0; w < words; w++) {
      // t and v are still the last instructions of the target and value code, already in the list,
      // so each word's address is derived from them without evaluating either side again.
      absInstrDef *to = wordAddress(function, t, w, intType, node);
      absInstrDef *from = wordAddress(function, v, w, intType, node);
      absInstrDef *copy = newAbsInstr(function, ABS_MOV, node);
      copy->op1 = to->op1;
      copy->type1 = intType;
      copy->op2 = from->op1;
      copy->type2 = intType;
      codeAppend(&out, to);
      codeAppend(&out, from);
      codeAppend(&out, copy);
    }
    /* The assignment's value is its target. */
    move->opcode = ABS_ID_ACCESS;
    move->op2 = NULL;
    move->type2 = NULL;
  }
  // Added last in both cases, because callers take the result of the whole assignment from the
  // last instruction.
  codeAppend(&out, move);
  return out.head;
}
