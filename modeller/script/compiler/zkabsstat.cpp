/* Code generation for functions, statements and conditions: the walker
   over the syntax tree and the layouts of the control statements. A
   condition is compiled with a label to go to when it holds and one when it
   does not; constant conditions and switches on constants jump as their
   value. */
#include <string.h>

#include "zkabscod.h"
#include "zkmem.h"
#include "zkserror.h"

// These records are filled by lookupBasicTypes once newInstructionRec meets a node while boolType
// is still null. Types are compared by pointer everywhere below, so each of them must be the very
// record held in the type table, not an equal copy.
scriptTypeDef *boolType, *charType, *intType, *floatType;

/* The label at the end of the function being compiled: returns jump there. */
static absInstrDef *currentExit;

// One case or default met in a switch body, kept until switchCode has written the jump to its
// label. The value means something only for a case; a default leaves it 0, so isDefault has to be
// looked at first.
typedef struct {
  absInstrDef *label;
  int value;
  int isDefault;
} caseLabelDef;

// The chain may hold many instructions, so the tail moves to its last one and the next append
// links behind it. A null chain is ignored, which lets callers pass the result of an empty or
// optional statement straight in. A chain must be appended only once, because its instructions are
// linked through their own next field.
void codeAppend(codeDef *code, absInstrDef *chain) {
  if (!chain) return;
  if (code->head)
    code->tail->next = chain;
  else
    code->head = chain;
  code->tail = getLastInst(chain);
}

// The jump is not linked into any code until the caller appends it. Its label may be placed later,
// which is how forward jumps to an end or an else part are made.
static absInstrDef *newJump(scriptFunctionDef *function, int opcode, absInstrDef *label, const syntaxNodeDef *node) {
  absInstrDef *jump = newAbsInstr(function, opcode, node);
  setTarget(jump, label);
  return jump;
}

// The range test holds only while the comparison opcodes stay next to each other, with ABS_IS_G
// first and ABS_IS_NE last.
static int isComparison(int opcode) { return opcode >= ABS_IS_G && opcode <= ABS_IS_NE; }

// An operand may carry no type, so the messages print a word instead of reading a name through a
// null pointer.
static const char *typeName(const scriptTypeDef *type) { return type ? type->name : "null"; }

/* ------------------------------------------------------------------------
   Conditions
   ------------------------------------------------------------------------ */

/* Truth of a constant operand. */
static int constantTruth(const absInstrDef *instr) {
  // A float is tested on its own field, so 0.5 counts as true; the other kinds are read through
  // constantInt.
  if (instr->immKind == IMM_FLOAT) return instr->floatValue != 0.0f;
  return constantInt(instr) != 0;
}

/* Appends the test of a condition without comparison: a constant jumps as
   its value, any other value is compared with true. */
static absInstrDef *completeCondition(scriptFunctionDef *function, const syntaxNodeDef *node, absInstrDef *code,
                                      absInstrDef *trueTarget, absInstrDef *falseTarget) {
  // Without both labels there is nowhere to branch to, and the code is handed back untouched.
  if (!code || !trueTarget || !falseTarget) return code;
  // newCmpInstructionRec and the identifier case of conditionRec place their jumps right behind
  // the comparison, so a chain that holds one is returned as it stands.
  for (absInstrDef *i = code; i; i = i->next)
    if (isComparison(i->opcode)) return code;
  /* The code of a condition already ends with its jump. */
  absInstrDef *last = getLastInst(code);
  // A comparison of two constants leaves no comparison opcode, only a jump: 1 < 2 ends in ABS_JMP
  // to the true label. Testing that jump again would treat it as a value.
  if (last->opcode == ABS_JMP) return code;
  // The error is reported but the code is still built, so the rest of the function is walked and
  // can report its own errors.
  if (last->type1 != boolType) addErrorMsg("branch with a non boolean", node->line);
  codeDef out = {NULL, NULL};
  codeAppend(&out, code);
  // One unconditional jump is enough here; the label for the other outcome simply gets no jump
  // from this condition.
  if (isConstant(last)) {
    codeAppend(&out, newJump(function, ABS_JMP, constantTruth(last) ? trueTarget : falseTarget, node));
    return out.head;
  }
  // The value is compared with an immediate true, carried in the instruction itself, so no second
  // operand variable is needed.
  absInstrDef *test = newAbsInstr(function, ABS_IS_E, node);
  test->op1 = last->op1;
  test->type1 = last->type1;
  test->type2 = boolType;
  test->immKind = IMM_BOOL;
  test->boolValue = 1;
  codeAppend(&out, test);
  // The two jumps cover both outcomes, so control never runs from the test into whatever code is
  // appended next.
  codeAppend(&out, newJump(function, ABS_JT, trueTarget, node));
  codeAppend(&out, newJump(function, ABS_JMP, falseTarget, node));
  return out.head;
}

/* The condition's code with its test. */
static absInstrDef *condition(scriptFunctionDef *function, const syntaxNodeDef *node, absInstrDef *trueTarget,
                              absInstrDef *falseTarget, struct scriptMachineDef *machine) {
  // With both labels given, newInstructionRec goes to conditionRec, which returns either finished
  // jumps or only a value; completeCondition tells the two apart and adds the missing test.
  absInstrDef *code = newInstructionRec(function, node, trueTarget, falseTarget, machine);
  return completeCondition(function, node, code, trueTarget, falseTarget);
}

/* The value of a comparison of two constants of comparable kinds. */
static int foldComparison(int opcode, const absInstrDef *left, const absInstrDef *right) {
  // Only the left kind is looked at, so both constants must already have been brought to one type,
  // as newCmpInstructionRec does. Floats use the operators directly rather than a three-way
  // result, so with a NaN only "not equal" holds.
  if (left->immKind == IMM_FLOAT) {
    float a = left->floatValue, b = right->floatValue;
    switch (opcode) {
      case ABS_IS_G: return a > b;
      case ABS_IS_GE: return a >= b;
      case ABS_IS_E: return a == b;
      case ABS_IS_LE: return a <= b;
      case ABS_IS_L: return a < b;
      default: return a != b;
    }
  }
  int a = constantInt(left), b = constantInt(right);
  // The result is -1, 0 or 1: for 3 and 5 it is -1, so lower, lower or equal and not equal hold.
  // Comparing instead of subtracting avoids an overflow when the operands lie far apart.
  int c = a < b ? -1 : a > b;
  switch (opcode) {
    case ABS_IS_G: return c > 0;
    case ABS_IS_GE: return c >= 0;
    case ABS_IS_E: return c == 0;
    case ABS_IS_LE: return c <= 0;
    case ABS_IS_L: return c < 0;
    default: return c != 0;
  }
}

/* The comparison with its operands exchanged keeps its meaning. */
static int mirrored(int opcode) {
  // This exchanges the sides and does not negate: 5 > x becomes x < 5, and "greater or equal"
  // becomes "lower or equal", not "lower".
  switch (opcode) {
    case ABS_IS_G: return ABS_IS_L;
    case ABS_IS_L: return ABS_IS_G;
    case ABS_IS_GE: return ABS_IS_LE;
    case ABS_IS_LE: return ABS_IS_GE;
    // Equal and not equal read the same from both sides and stay as they are.
    default: return opcode;
  }
}

// Compiles both operands, then either decides the comparison now, when both are constant, or emits
// one comparison followed by a jump for each outcome. A type mismatch between two constants
// returns null, while between other operands it is reported and the code is still returned.
static absInstrDef *newCmpInstructionRec(int opcode, scriptFunctionDef *function, const syntaxNodeDef *node,
                                         absInstrDef *trueTarget, absInstrDef *falseTarget,
                                         struct scriptMachineDef *machine) {
  // A comparison is expressed as jumps and not as a value, so it cannot be compiled without both
  // labels.
  if (!trueTarget || !falseTarget || node->nbChilds < 2) return NULL;
  absInstrDef *left = newInstruction(function, node->childs[0], machine);
  absInstrDef *right = newInstruction(function, node->childs[1], machine);
  if (!left || !right) return NULL;
  // The last instruction of an operand's chain stands for its result: it holds the variable in
  // op1, the type in type1, or the immediate.
  absInstrDef *l = getLastInst(left), *r = getLastInst(right);
  absInstrDef *k = newAbsInstr(function, opcode, node);
  codeDef out = {NULL, NULL};
  // The operands are appended in written order even when the comparison is mirrored below, so
  // their side effects keep that order.
  codeAppend(&out, left);
  codeAppend(&out, right);
  if (isConstant(l) && isConstant(r)) {
    /* Two constants: the comparison is decided here. */
    scriptTypeDef *leftType = l->type1, *rightType = r->type1;
    // The conversion works on copies, because the original instructions are already linked into
    // the output and must keep their type and value.
    absInstrDef lc = *l, rc = *r;
    // The right constant is first offered the left one's type, then the left one is offered
    // whatever type the right ended up with. Only a difference that survives both attempts is an
    // error.
    convertConstant(&rc, leftType, &rightType);
    convertConstant(&lc, rightType, &leftType);
    if (leftType != rightType) {
      zksErrorf(node->line, "compare with two different types : %s & %s", typeName(leftType), typeName(rightType));
      return NULL;
    }
    int holds = foldComparison(opcode, &lc, &rc);
    // The outcome is known, so a single jump replaces the test: 3 > 5 goes directly to
    // falseTarget.
    codeAppend(&out, newJump(function, ABS_JMP, holds ? trueTarget : falseTarget, node));
    return out.head;
  }
  const absInstrDef *constant = r;
  // The immediate belongs to the second operand, so a constant on the left has to change sides and
  // the opcode is mirrored with it: 0 <= n is emitted as n >= 0.
  if (isConstant(l)) {
    k->opcode = mirrored(opcode);
    k->op1 = r->op1;
    k->type1 = r->type1;
    constant = l;
  } else {
    k->op1 = l->op1;
    k->type1 = l->type1;
    k->op2 = r->op1;
    k->type2 = r->type1;
  }
  // The constant is offered the type of the other operand, and type2 follows the conversion. It
  // must happen before the type check below, which would otherwise report constants that can be
  // converted.
  if (isConstant(constant)) {
    copyImmediate(k, constant);
    k->type2 = constant->type1;
    convertConstant(k, k->type1, &k->type2);
  }
  if (k->type2 != k->type1)
    zksErrorf(node->line, "compare with two different types : %s & %s", typeName(k->type1), typeName(k->type2));
  codeAppend(&out, k);
  codeAppend(&out, newJump(function, ABS_JT, trueTarget, node));
  codeAppend(&out, newJump(function, ABS_JMP, falseTarget, node));
  return out.head;
}

// Produces code that goes to one of the two labels. Comparisons, Boolean operators and variables
// build their own jumps here; any other kind yields a plain value, and the caller, condition, adds
// the test to it.
static absInstrDef *conditionRec(scriptFunctionDef *function, const syntaxNodeDef *node, absInstrDef *trueTarget,
                                 absInstrDef *falseTarget, struct scriptMachineDef *machine) {
  switch (node->kind) {
    case EQUAL: return newCmpInstructionRec(ABS_IS_E, function, node, trueTarget, falseTarget, machine);
    case NOT_EQUAL: return newCmpInstructionRec(ABS_IS_NE, function, node, trueTarget, falseTarget, machine);
    case GREATER: return newCmpInstructionRec(ABS_IS_G, function, node, trueTarget, falseTarget, machine);
    case GREATER_OR_EQUAL: return newCmpInstructionRec(ABS_IS_GE, function, node, trueTarget, falseTarget, machine);
    case LOWER: return newCmpInstructionRec(ABS_IS_L, function, node, trueTarget, falseTarget, machine);
    case LOWER_OR_EQUAL: return newCmpInstructionRec(ABS_IS_LE, function, node, trueTarget, falseTarget, machine);
    case BOOLEAN_OR:
    case BOOLEAN_AND: {
      // The middle label marks the second operand. For "or", a true first operand goes to
      // trueTarget and a false one to middle; for "and", a true one goes to middle and a false one
      // to falseTarget. So the second operand runs only when the first has not decided the result.
      absInstrDef *middle = newLabel(function, node);
      int isOr = node->kind == BOOLEAN_OR;
      codeDef out = {NULL, NULL};
      codeAppend(
          &out, condition(function, node->childs[0], isOr ? trueTarget : middle, isOr ? middle : falseTarget, machine));
      codeAppend(&out, middle);
      codeAppend(&out, condition(function, node->childs[1], trueTarget, falseTarget, machine));
      return out.head;
    }
    // No instruction is needed for a negation: the labels change places, and whatever is inside
    // jumps the other way.
    case BOOLEAN_NOT: return condition(function, node->childs[0], falseTarget, trueTarget, machine);
    case IDENTIFIER: {
      // Parameters and locals are searched before globals, so a local hides a global of the same
      // name.
      scriptVariableDef *variable = getLocalVariable(function, node->text, node->line);
      if (!variable) variable = getGlobalVariable(node->text, node->line);
      // A name that is no variable leaves the switch and is compiled as a plain value by the last
      // call of this function.
      if (!variable) break;
      if (variable->type != boolType) {
        zksErrorf(node->line, "condition is of type %s. must be of type bool.", typeName(variable->type));
        return NULL;
      }
      codeDef out = {NULL, NULL};
      // The test is written here in full, comparison and jumps, so completeCondition finds the
      // comparison and adds nothing.
      codeAppend(&out, newIdentifierInstruction(function, node, machine));
      absInstrDef *test = newAbsInstr(function, ABS_IS_E, node);
      test->op1 = variable;
      test->type1 = variable->type;
      test->type2 = boolType;
      test->immKind = IMM_BOOL;
      test->boolValue = 1;
      codeAppend(&out, test);
      codeAppend(&out, newJump(function, ABS_JT, trueTarget, node));
      codeAppend(&out, newJump(function, ABS_JMP, falseTarget, node));
      return out.head;
    }
    case EXP:
      // Both labels are passed through the wrapper node, so an operator inside it still branches
      // directly instead of first building a value.
      return node->nbChilds ? newInstructionRec(function, node->childs[0], trueTarget, falseTarget, machine) : NULL;
    default: break;
  }
  // The null labels ask for a value. Passing the real ones would lead newInstructionRec straight
  // back here without end.
  return newInstructionRec(function, node, NULL, NULL, machine);
}

/* ------------------------------------------------------------------------
   Statements
   ------------------------------------------------------------------------ */

static scriptVariableDef *newReturnVariable(scriptFunctionDef *function) {
  // The kind, not the name, is what returnVariable looks for. The function owns the variable from
  // zksAddLocal on and frees it with its other locals.
  scriptVariableDef *variable = zksNewVariable("$return", function->returnType, ZKS_VAR_RETURN, 0);
  zksAddLocal(function, variable);
  return variable;
}

// Gives null for a function without a result. returnCode asks only after it has checked the return
// type, and by then functionCode has added the variable.
static scriptVariableDef *returnVariable(scriptFunctionDef *function) {
  for (int i = 0; i < function->nbLocals; i++)
    if (function->locals[i]->kind == ZKS_VAR_RETURN) return function->locals[i];
  return NULL;
}

// Lays a function out as entry, body, exit label and one ABS_RET. The function comes from the node
// itself, since a function node is reached without needing an enclosing function.
static absInstrDef *functionCode(const syntaxNodeDef *node, struct scriptMachineDef *machine) {
  scriptFunctionDef *function = node->function;
  if (!function) return NULL;
  if (function->returnType) {
    /* A result travels in one register word. */
    if (typeWords(function->returnType) > 1)
      zksErrorf(node->line, "function %s cannot return the structure type %s", function->name,
                function->returnType->name);
    // The variable has to exist before the body is compiled, because each return with a value
    // stores into it.
    newReturnVariable(function);
  }
  absInstrDef *entry = getFirstFunctionInstr(function->name);
  if (!entry) return NULL;
  absInstrDef *exit = newLabel(function, node);
  // The exit label is set before the body and appended after it, so returns can jump forward to
  // it.
  currentExit = exit;
  codeDef out = {NULL, NULL};
  codeAppend(&out, entry);
  if (node->nbChilds) codeAppend(&out, newInstruction(function, node->childs[0], machine));
  // Falling off the end of the body and every compiled return meet at this label, so the function
  // needs a single return instruction.
  codeAppend(&out, exit);
  codeAppend(&out, newAbsInstr(function, ABS_RET, node));
  currentExit = NULL;
  return out.head;
}

// A return stores its value in the function's return variable and jumps to the common exit. The
// type is checked in both directions: a missing value where one is due, and a value in a function
// that has none.
static absInstrDef *returnCode(scriptFunctionDef *function, const syntaxNodeDef *node,
                               struct scriptMachineDef *machine) {
  absInstrDef *jump = newJump(function, ABS_JMP, currentExit, node);
  if (node->nbChilds == 0 || !node->childs[0]) {
    if (function->returnType)
      zksErrorf(node->line, "must return with type %s in the function %s", function->returnType->name, function->name);
    // After the message above, the jump is still returned, so the control flow of the function
    // stays complete.
    return jump;
  }
  if (!function->returnType) {
    zksErrorf(node->line, "returned value in the void function %s", function->name);
    return NULL;
  }
  absInstrDef *value = newInstruction(function, node->childs[0], machine);
  if (!value) {
    addErrorMsg("compilator error : empty return node", node->line);
    return NULL;
  }
  absInstrDef *v = getLastInst(value);
  absInstrDef *move = newAbsInstr(function, ABS_MOV, node);
  move->op1 = returnVariable(function);
  move->type1 = function->returnType;
  // The last instruction of the value's chain describes the result, so the move takes its operand
  // and type from there.
  move->op2 = v->op1;
  move->type2 = v->type1;
  // A constant has its value in the immediate fields, so these are copied into the move.
  if (isConstant(v)) copyImmediate(move, v);
  // A missing type is taken as int before the comparison below, which needs a type whose name it
  // can print.
  if (!move->type2) {
    move->type2 = intType;
    zksWarningf(node->line, "Compilator error : undifined return type. func : %s", function->name);
  }
  // The types must be the same record and no conversion is tried, so an int constant returned from
  // a float function is reported.
  if (move->type2 != move->type1)
    zksErrorf(node->line, "return with type %s in the function %s", move->type2->name, function->name);
  codeDef out = {NULL, NULL};
  codeAppend(&out, value);
  codeAppend(&out, move);
  codeAppend(&out, jump);
  return out.head;
}

// The order is test, true label, first branch, false label; with an else part, a jump to the end
// stands before the false label and the second branch after it.
static absInstrDef *ifCode(scriptFunctionDef *function, const syntaxNodeDef *node, struct scriptMachineDef *machine) {
  absInstrDef *t = newLabel(function, node), *f = newLabel(function, node);
  absInstrDef *test = condition(function, node->childs[0], t, f, machine);
  if (!test) {
    if (node->kind == IF_ELSE) addErrorMsg("compilator error : empty node", node->line);
    return NULL;
  }
  setComment(test, node->kind == IF ? "if" : "if_else");
  codeDef out = {NULL, NULL};
  codeAppend(&out, test);
  codeAppend(&out, t);
  codeAppend(&out, newInstruction(function, node->childs[1], machine));
  if (node->kind == IF_ELSE) {
    absInstrDef *end = newLabel(function, node);
    // Without this jump, the first branch would run on into the else part.
    codeAppend(&out, newJump(function, ABS_JMP, end, node));
    codeAppend(&out, f);
    codeAppend(&out, newInstruction(function, node->childs[2], machine));
    codeAppend(&out, end);
  } else {
    codeAppend(&out, f);
  }
  return out.head;
}

// A while loop tests at the top and jumps back from the bottom; a do loop places its body first,
// and the condition's own jumps either repeat it or leave. The end label is appended last in both
// forms.
static absInstrDef *loopCode(scriptFunctionDef *function, const syntaxNodeDef *node, struct scriptMachineDef *machine) {
  absInstrDef *start = newLabel(function, node), *end = newLabel(function, node);
  codeDef out = {NULL, NULL};
  if (node->kind == WHILE) {
    absInstrDef *t = newLabel(function, node);
    setComment(start, "while");
    // The context must be on the stack before the body is compiled, because break and continue
    // inside it take their labels from the top entry. In a while loop, continue goes to start and
    // so evaluates the condition again.
    pushJumpContext(start, end, WHILE);
    codeAppend(&out, start);
    codeAppend(&out, condition(function, node->childs[0], t, end, machine));
    codeAppend(&out, t);
    codeAppend(&out, newInstruction(function, node->childs[1], machine));
    codeAppend(&out, newJump(function, ABS_JMP, start, node));
  } else {
    setComment(start, "do");
    pushJumpContext(start, end, DO);
    codeAppend(&out, start);
    codeAppend(&out, newInstruction(function, node->childs[0], machine));
    // The condition jumps to start or to end by itself, so no closing jump is needed.
    codeAppend(&out, condition(function, node->childs[1], start, end, machine));
  }
  // Each branch above pushed exactly one context, and this removes it, so the statements after the
  // loop see the enclosing one again.
  popJumpContext();
  codeAppend(&out, end);
  return out.head;
}

// The children are the initialisation, the condition, the step and the body, in that order. The
// body is emitted before the step, which is why child 3 is compiled ahead of child 2.
static absInstrDef *forCode(scriptFunctionDef *function, const syntaxNodeDef *node, struct scriptMachineDef *machine) {
  absInstrDef *test = newLabel(function, node), *body = newLabel(function, node);
  // The label next stands between body and step: continue must go there, since a jump to the test
  // would skip the step.
  absInstrDef *next = newLabel(function, node), *end = newLabel(function, node);
  absInstrDef *init = newInstruction(function, node->childs[0], machine);
  setComment(init ? init : test, "for");
  codeDef out = {NULL, NULL};
  codeAppend(&out, init);
  codeAppend(&out, test);
  pushJumpContext(next, end, FOR);
  // With no condition, control passes from the test label directly into the body, and only a jump
  // out of the body ends the loop.
  if (node->childs[1]) codeAppend(&out, condition(function, node->childs[1], body, end, machine));
  codeAppend(&out, body);
  codeAppend(&out, newInstruction(function, node->childs[3], machine));
  popJumpContext();
  codeAppend(&out, next);
  codeAppend(&out, newInstruction(function, node->childs[2], machine));
  codeAppend(&out, newJump(function, ABS_JMP, test, node));
  codeAppend(&out, end);
  return out.head;
}

static absInstrDef *jumpCode(scriptFunctionDef *function, const syntaxNodeDef *node) {
  jumpContextDef *context = topJumpContext();
  if (node->kind == CONTINUE) {
    if (!context || context->kind == SWITCH) {
      addErrorMsg("continue outside for, while or do block", node->line);
      return NULL;
    }
    // In a for loop, start is the label in front of the step; in a while loop, it is the one in
    // front of the condition.
    return newJump(function, ABS_JMP, context->start, node);
  }
  if (!context) {
    addErrorMsg("break outside for, while, switch or do block", node->line);
    return NULL;
  }
  // A break leaves the innermost loop or switch, whichever was pushed last.
  return newJump(function, ABS_JMP, context->end, node);
}

/* The code of a switch body, collecting a label per case and default. */
static absInstrDef *newCaseInstruction(scriptFunctionDef *function, const syntaxNodeDef *node,
                                       const scriptTypeDef *switchType, listDef **cases,
                                       struct scriptMachineDef *machine) {
  if (!node) return NULL;
  // Lists are walked here rather than by newInstruction so that labels among their statements are
  // collected. The children keep their order, so one case can run on into the next.
  if (node->kind == STATEMENT_LIST) {
    codeDef out = {NULL, NULL};
    for (int i = 0; i < node->nbChilds; i++)
      codeAppend(&out, newCaseInstruction(function, node->childs[i], switchType, cases, machine));
    return out.head;
  }
  // Other statements go to the ordinary walker, which reports a case or default nested inside
  // them.
  if (node->kind != CASE && node->kind != DEFAULT) return newInstruction(function, node, machine);
  int isDefault = node->kind == DEFAULT;
  // A case node holds its label and its statement; a default has only the statement.
  if (!isDefault && node->nbChilds != 2) {
    zksErrorf(node->line, "function %s : case statement without two childs", function->name);
    return NULL;
  }
  if (isDefault && node->nbChilds != 1) {
    zksErrorf(node->line, "function %s : default statement without one childs", function->name);
    return NULL;
  }
  int value = 0;
  if (!isDefault) {
    const syntaxNodeDef *label = node->childs[0];
    const char *name = switchType ? switchType->name : "null";
    switch (label->kind) {
      case IDENTIFIER: {
        // The value of an enumeration name is its position: with red, green, blue, the case green
        // gives 1. Only the switch's own enumeration is searched, so an equal name in another one
        // does not interfere.
        int found = -1;
        if (switchType && switchType->kind == ZKS_ENUM)
          for (int i = 0; i < switchType->nbValues && found < 0; i++)
            if (strcmp(switchType->valueNames[i], label->text) == 0) found = i;
        if (found < 0) {
          zksErrorf(node->line, "function %s : unknown case type %s.", function->name, name);
          return NULL;
        }
        value = found;
        break;
      }
      case CHAR_CONST:
        // The kind must match exactly, so a character label on an int switch is reported and not
        // converted.
        if (!switchType || switchType->kind != ZKS_CHAR) {
          zksErrorf(node->line, "function %s : case with a char on a type %s.", function->name, name);
          return NULL;
        }
        value = label->charValue;
        break;
      case INT_CONST:
        if (!switchType || switchType->kind != ZKS_INT) {
          zksErrorf(node->line, "function %s : case with a int on a type %s.", function->name, name);
          return NULL;
        }
        value = label->intValue;
        break;
      default: zksErrorf(node->line, "function %s : unknow case type %s.", function->name, name); return NULL;
    }
  }
  // The record belongs to the list and is freed by switchCode; the label it points to becomes part
  // of the code and stays.
  caseLabelDef *record = (caseLabelDef *)gMalloc(sizeof(caseLabelDef));
  record->label = newLabel(function, node);
  record->value = value;
  record->isDefault = isDefault;
  // The record is added before its statement is compiled, so in "case 1: case 2:" the outer label
  // enters the list first and written order can be restored later.
  addElem(cases, record);
  /* A default's statement may carry further case labels, like a case's. */
  absInstrDef *body = newCaseInstruction(function, node->childs[isDefault ? 0 : 1], switchType, cases, machine);
  setComment(body, isDefault ? "default" : "case");
  codeDef out = {NULL, NULL};
  // The label stands directly in front of its statement and no jump is added behind it, so without
  // a break control continues into the next case.
  codeAppend(&out, record->label);
  codeAppend(&out, body);
  return out.head;
}

// The code is laid out as value, tests, a final jump, body and end. The body is compiled before
// the tests are written, because only that pass finds the labels and values they need.
static absInstrDef *switchCode(scriptFunctionDef *function, const syntaxNodeDef *node,
                               struct scriptMachineDef *machine) {
  absInstrDef *end = newLabel(function, node), *head = newLabel(function, node);
  setComment(head, "switch");
  absInstrDef *value = newInstruction(function, node->childs[0], machine);
  if (!value) return NULL;
  absInstrDef *r = getLastInst(value);
  listDef *cases = NULL;
  pushJumpContext(head, end, SWITCH);
  absInstrDef *body = newCaseInstruction(function, node->childs[1], r->type1, &cases, machine);
  popJumpContext();
  // The list was built newest first; turning it round tests the cases in written order, so the
  // first of two equal values wins.
  invertList(&cases);
  codeDef out = {NULL, NULL};
  codeAppend(&out, head);
  codeAppend(&out, value);
  // When there is no default, an unmatched value skips the whole body.
  absInstrDef *otherwise = end;
  absInstrDef *chosen = NULL;
  for (listDef *c = cases; c; c = c->next) {
    caseLabelDef *label = (caseLabelDef *)c->element;
    // A default is only remembered here and used after all the tests, so it may stand anywhere in
    // the body.
    if (label->isDefault) {
      otherwise = label->label;
      continue;
    }
    if (isConstant(r)) {
      /* A constant switch goes straight to its case. */
      if (!chosen && constantInt(r) == label->value) chosen = label->label;
      continue;
    }
    // Each case costs one comparison and one conditional jump; when it does not match, control
    // moves on to the next test.
    absInstrDef *test = newAbsInstr(function, ABS_IS_E, node);
    test->op1 = r->op1;
    test->type1 = r->type1;
    // Characters and enumeration values are compared by their integer value, so the immediate is
    // an int whatever the type of the switch.
    test->type2 = intType;
    test->immKind = IMM_INT;
    test->intValue = label->value;
    codeAppend(&out, test);
    codeAppend(&out, newJump(function, ABS_JT, label->label, node));
  }
  // This jump ends both forms. A constant 2 with cases 1 and 2 has written no tests and goes
  // straight to the second label; when nothing matches, chosen is null and the default or the end
  // is taken.
  codeAppend(&out, newJump(function, ABS_JMP, chosen ? chosen : otherwise, node));
  codeAppend(&out, body);
  codeAppend(&out, end);
  freeListAndElems(&cases, simpleFree);
  return out.head;
}

/* ------------------------------------------------------------------------
   The walker
   ------------------------------------------------------------------------ */

static void lookupBasicTypes(void) {
  // The names must be those that parserInit registers, because getType returns null for an unknown
  // one.
  boolType = getType("bool");
  charType = getType("char");
  intType = getType("int");
  floatType = getType("float");
}

/* A Boolean operator used as a value: its condition, short-circuited as in
   a test, sets a temporary to true or false, which is the value. */
static absInstrDef *booleanValue(scriptFunctionDef *function, const syntaxNodeDef *node,
                                 struct scriptMachineDef *machine) {
  absInstrDef *onTrue = newLabel(function, node), *onFalse = newLabel(function, node), *end = newLabel(function, node);
  absInstrDef *test = condition(function, node, onTrue, onFalse, machine);
  if (!test) return NULL;
  // Both paths write the same temporary, so the value is in one place whichever path ran.
  scriptVariableDef *value = newTemporary(function, boolType, 0);
  codeDef out = {NULL, NULL};
  codeAppend(&out, test);
  // The first round writes the true part and the second the false part; only the first needs a
  // jump, as the second is directly followed by the end label.
  for (int truth = 1; truth >= 0; truth--) {
    codeAppend(&out, truth ? onTrue : onFalse);
    absInstrDef *set = newAbsInstr(function, ABS_MOV, node);
    set->op1 = value;
    set->type1 = boolType;
    set->type2 = boolType;
    set->immKind = IMM_BOOL;
    set->boolValue = truth;
    codeAppend(&out, set);
    if (truth) codeAppend(&out, newJump(function, ABS_JMP, end, node));
  }
  codeAppend(&out, end);
  // Callers read an operand from the last instruction of its chain. The end label carries no
  // value, so an access to the temporary is placed behind it.
  absInstrDef *result = newAbsInstr(function, ABS_ID_ACCESS, node);
  result->op1 = value;
  result->type1 = boolType;
  codeAppend(&out, result);
  return out.head;
}

// The entry to the walker for all node kinds. With both labels the node is compiled as a
// condition, otherwise as a statement or a value. A null node gives null code, so optional
// children need no check by the caller.
absInstrDef *newInstructionRec(scriptFunctionDef *function, const syntaxNodeDef *node, absInstrDef *trueTarget,
                               absInstrDef *falseTarget, struct scriptMachineDef *machine) {
  if (!node) return NULL;
  // The lookup waits for the first node because the type table must be filled by then.
  if (!boolType) lookupBasicTypes();
  if (trueTarget && falseTarget) return conditionRec(function, node, trueTarget, falseTarget, machine);
  switch (node->kind) {
    case FUNCTION: return functionCode(node, machine);
    case IF:
    case IF_ELSE: return ifCode(function, node, machine);
    case WHILE:
    case DO: return loopCode(function, node, machine);
    case FOR: return forCode(function, node, machine);
    case SWITCH: return switchCode(function, node, machine);
    case CONTINUE:
    case BREAK: return jumpCode(function, node);
    case RETURN: return returnCode(function, node, machine);
    case CASE:
    case DEFAULT:
      /* A label inside another statement of a switch body is out of reach. */
      addErrorMsg(node->kind == CASE ? "case outside switch block" : "default outside switch block", node->line);
      return NULL;
    case STATEMENT_LIST:
    case EXP_LIST: {
      codeDef out = {NULL, NULL};
      // Children without code are skipped by codeAppend. The chain ends with the code of the last
      // child that has some, and that is where a caller reads the value of an expression list.
      for (int i = 0; i < node->nbChilds; i++) codeAppend(&out, newInstruction(function, node->childs[i], machine));
      return out.head;
    }
    case EXP: return node->nbChilds ? newInstruction(function, node->childs[0], machine) : NULL;
    // Comparisons yield no value of their own; they are compiled through conditionRec, which has
    // the labels they need.
    case EQUAL:
    case NOT_EQUAL:
    case GREATER:
    case GREATER_OR_EQUAL:
    case LOWER:
    case LOWER_OR_EQUAL: return NULL;
    case BOOLEAN_OR:
    case BOOLEAN_AND:
    case BOOLEAN_NOT: return booleanValue(function, node, machine);
    case ASSIGN: return newAssignInstruction(function, node, machine);
    // The second argument is 1 for the five arithmetic operators and 0 for the bitwise and shift
    // ones, here and in the plain operators below.
    case ADD_ASIGN: return newOpAssignInstruction(ABS_ADD, 1, function, node, machine);
    case SUB_ASSIGN: return newOpAssignInstruction(ABS_SUB, 1, function, node, machine);
    case MUL_ASSIGN: return newOpAssignInstruction(ABS_MULT, 1, function, node, machine);
    case DIV_ASSIGN: return newOpAssignInstruction(ABS_DIV, 1, function, node, machine);
    case MOD_ASSIGN: return newOpAssignInstruction(ABS_MOD, 1, function, node, machine);
    case AND_ASSIGN: return newOpAssignInstruction(ABS_AND, 0, function, node, machine);
    case OR_ASSIGN: return newOpAssignInstruction(ABS_OR, 0, function, node, machine);
    case XOR_ASSIGN: return newOpAssignInstruction(ABS_XOR, 0, function, node, machine);
    case LEFT_ASSIGN: return newOpAssignInstruction(ABS_LSHIFT, 0, function, node, machine);
    case RIGHT_ASSIGN: return newOpAssignInstruction(ABS_RSHIFT, 0, function, node, machine);
    case ADD: return newOpInstruction(ABS_ADD, 1, function, node, machine);
    case SUB: return newOpInstruction(ABS_SUB, 1, function, node, machine);
    case MUL: return newOpInstruction(ABS_MULT, 1, function, node, machine);
    case DIV: return newOpInstruction(ABS_DIV, 1, function, node, machine);
    case MOD: return newOpInstruction(ABS_MOD, 1, function, node, machine);
    case AND: return newOpInstruction(ABS_AND, 0, function, node, machine);
    case OR: return newOpInstruction(ABS_OR, 0, function, node, machine);
    case XOR: return newOpInstruction(ABS_XOR, 0, function, node, machine);
    case LEFT: return newOpInstruction(ABS_LSHIFT, 0, function, node, machine);
    case RIGHT: return newOpInstruction(ABS_RSHIFT, 0, function, node, machine);
    case NEG:
    case INC:
    case DEC:
    case NOT: return newUnaryInstruction(function, node, machine);
    case IDENTIFIER: return newIdentifierInstruction(function, node, machine);
    case BOOL_CONST:
    case CHAR_CONST:
    case INT_CONST:
    case FLOAT_CONST:
    case STRING_CONST:
    case NULL_CONST: return newConstantInstruction(function, node, machine);
    case FIELD_ACCESS:
    case ARRAY_ACCESS: return newAccessInstruction(function, node, ACCESS_READ, NULL, machine);
    case CALL:
    case OBJ_CALL: return newCallInstruction(function, node, machine);
    case FUNC_ADR: return newFuncAdrInstruction(function, node);
    // A kind that is not listed is reported as an internal error, with its number, and gives no
    // code.
    default: zksErrorf(node->line, "problem with the compilator : unknow node id (%d)", node->kind); return NULL;
  }
}
