/* Code generation for variable access, calls and arguments: variables,
   structure fields and array elements through reference temporaries,
   properties and methods of host objects, calls of script and host
   functions, argument pushing and checking, function addresses. */
#include <stdint.h>
#include <string.h>

#include "zkabscod.h"
#include "zkmem.h"
#include "zksprog.h"
#include "zkserror.h"

/* Set by an access in write mode that became a property's Set call. */
static int propertySet;

// Holds only for the latest call of newAccessInstruction, which clears the flag on entry. A caller
// has to ask before it compiles another access.
int accessWasPropertySet(void) { return propertySet; }

// Stands in for a missing type in messages, so the formatting calls are not handed a null string.
static const char *typeName(const scriptTypeDef *type) { return type ? type->name : "null"; }

static const char *nodeName(const syntaxNodeDef *node) { return node && node->text ? node->text : "?"; }

// True when the instruction computes an address into its own temporary. fieldCode and elementCode
// can then fold a further offset into it instead of emitting another instruction.
static int isAddressInstr(const absInstrDef *instr) {
  return instr->opcode == ABS_SET_ADR || instr->opcode == ABS_MOV_ADR;
}

/* An address instruction: op1 (a new reference temporary of the type) =
   the address of the variable's value plus the immediate words. A variable
   holding an address (a reference parameter or temporary) starts from the
   address it holds. */
static absInstrDef *newAddress(scriptFunctionDef *function, scriptVariableDef *base, int words, scriptTypeDef *type,
                               const syntaxNodeDef *node) {
  // The opcode depends on what the base holds: a reference already contains an address, which is
  // copied and moved on, while the address of a plain variable has to be taken first.
  absInstrDef *a = newAbsInstr(function, base->reference ? ABS_MOV_ADR : ABS_SET_ADR, node);
  a->op1 = newTemporary(function, type, 1);
  a->type1 = type;
  a->op2 = base;
  a->type2 = base->type;
  a->immKind = IMM_INT;
  a->intValue = words;
  a->type3 = intType;
  return a;
}

// Addresses word k of the value that the last instruction left in its op1. That operand must
// exist, so a constant cannot be passed here. pushArgument uses this to walk over a structure word
// by word.
absInstrDef *wordAddress(scriptFunctionDef *function, const absInstrDef *last, int k, scriptTypeDef *type,
                         const syntaxNodeDef *node) {
  return newAddress(function, last->op1, k, type, node);
}

/* Adds words to the offset of an address instruction. */
static void addOffset(absInstrDef *r, int64_t words) {
  // The kind is set again because elementCode leaves an indexed address without an immediate. The
  // sum is made in 64 bits and cut to its low 32, so a large offset wraps instead of overflowing a
  // signed int.
  r->immKind = IMM_INT;
  r->intValue = (int32_t)(uint32_t)((int64_t)r->intValue + words);
  r->type3 = intType;
}

/* The host function bound to a name whose declaration reached the parser. */
static extFuncBindingDef *boundFunction(const char *name) {
  // A binding whose function is still null counts as not found, since its parameter and return
  // types are needed to compile a call.
  extFuncBindingDef *binding = findExtFunction(name);
  return binding && binding->function ? binding : NULL;
}

/* The prefix followed by the member name with its first letter raised. */
static char *memberFunctionName(const char *prefix, const char *infix, const char *member) {
  // With prefix "Cam", infix "Get" and member "width" the result is "CamGetWidth". Only a letter
  // from a to z is raised, so an underscore or a digit stays. The caller frees the string.
  char *name = zksFormat("%s%s%s", prefix, infix, member);
  char *first = name + strlen(prefix) + strlen(infix);
  if (*first >= 'a' && *first <= 'z') *first = (char)(*first - 'a' + 'A');
  return name;
}

/* A host call of the binding: SYS_CALL through a pseudo-label carrying the
   host function's index, with a temporary for the result. */
static absInstrDef *hostCall(scriptFunctionDef *function, extFuncBindingDef *binding, const syntaxNodeDef *node,
                             struct scriptMachineDef *machine) {
  absInstrDef *call = newAbsInstr(function, ABS_SYS_CALL, node);
  // This label is never linked into the instruction list. It only carries the index to the call,
  // and target is written directly, so the call does not enter a referrer list as it would through
  // setTarget.
  absInstrDef *label = newLabel(binding->function, NULL);
  // The host function is registered when the first call of it is compiled. Later calls find an
  // index that is no longer negative and reuse it.
  if (binding->hostIndex < 0) binding->hostIndex = regMachineAddHostFunc(&machine->cpu, binding->hostFunc);
  label->codeAddress = binding->hostIndex;
  call->target = label;
  scriptTypeDef *result = binding->function->returnType;
  if (result) {
    // The result of a host call has to fit in one word. The error is recorded and compilation goes
    // on, so the call still gets a typed result.
    if (typeWords(result) > 1)
      zksErrorf(node->line, "function %s cannot return the structure type %s", binding->function->name, result->name);
    call->op1 = newTemporary(function, result, 0);
    call->type1 = result;
  }
  return call;
}

/* Looks the member function up for the type and then its parents. */
static extFuncBindingDef *memberFunction(const scriptTypeDef *type, const char *infix, const char *member,
                                         char **lastTried) {
  *lastTried = NULL;
  // The nearest type wins, so a function declared for a derived type hides the parent's function
  // of the same member name. Each name tried is freed before the next is built, and the last one
  // is left to the caller, who must free it whether or not the search succeeded.
  for (; type; type = type->parent) {
    if (*lastTried) gFree(*lastTried);
    *lastTried = memberFunctionName(type->name, infix, member);
    extFuncBindingDef *binding = boundFunction(*lastTried);
    if (binding) return binding;
  }
  return NULL;
}

/* ------------------------------------------------------------------------
   Arguments
   ------------------------------------------------------------------------ */

static int subtypeOf(const scriptTypeDef *type, const scriptTypeDef *of) {
  // A type counts as a subtype of itself. A null type matches nothing.
  for (; type; type = type->parent)
    if (type == of) return 1;
  return 0;
}

/* Appends a function type's or function's signature for a message. */
static char *signatureText(char *text, int count, scriptTypeDef *const *params, scriptVariableDef *const *variables,
                           const scriptTypeDef *result) {
  // The parameter types come from params when it is given, else from the variables. Each step
  // frees the text it was passed, so the caller must use only the returned string. An int and a
  // float parameter with an int result add "int -> float -> int".
  for (int i = 0; i < count; i++) {
    const scriptTypeDef *type = params ? params[i] : variables[i]->type;
    char *longer = type ? zksFormat("%s%s -> ", text, type->name) : zksFormat("%snull -> ", text);
    gFree(text);
    text = longer;
  }
  char *longer = result ? zksFormat("%s%s", text, result->name) : zksFormat("%s null", text);
  gFree(text);
  return longer;
}

// Writes the signature of the function given, then the one expected by the parameter's type. The
// text changes owner at each step, and only the final string is left to free.
static void paramTypeMismatch(const scriptFunctionDef *called, const scriptFunctionDef *given,
                              const scriptTypeDef *expected, int number, int line) {
  char *text = zksFormat("%s call : parameter %d has wrong type ", called->name, number);
  text = signatureText(text, given->nbParams, NULL, given->params, given->returnType);
  char *longer = zksFormat("%s. should be ", text);
  gFree(text);
  text = signatureText(longer, expected->nbParams, expected->paramTypes, NULL, expected->returnType);
  addErrorMsg(text, line);
  gFree(text);
}

/* The push of one argument already compiled (code). */
static absInstrDef *pushArgument(scriptFunctionDef *function, absInstrDef *code, const syntaxNodeDef *node,
                                 int *counter, const scriptFunctionDef *called) {
  // Null code means the argument failed to compile. The counter is not advanced, so the parameter
  // count check of the caller reports the gap as well.
  if (!code) {
    zksErrorf(node ? node->line : 0, "function %s : Unknow node", called->name);
    return NULL;
  }
  // The counter stays at nbParams here, so an excess argument gives this message without a second
  // one from countCheck.
  if (*counter >= called->nbParams) {
    zksErrorf(node->line, "function %s : Too many parameters, only %d required", called->name, called->nbParams);
    return NULL;
  }
  const scriptVariableDef *p = called->params[*counter];
  // The number used in the messages starts at 0 for the first parameter. For a method, number 0 is
  // the object itself.
  int number = (*counter)++;
  // The last instruction of the argument's code holds its value, either in op1 or as an immediate.
  absInstrDef *x = getLastInst(code);
  codeDef out = {NULL, NULL};
  codeAppend(&out, code);
  absInstrDef *push = newAbsInstr(function, p->reference ? ABS_PUSH_ADR : ABS_PUSH, node);
  push->op1 = x->op1;
  push->type1 = x->type1;

  // An immediate function without an operand is what newFuncAdrInstruction builds for '&name'. It
  // is checked by signature: return type, parameter count and each parameter type have to be the
  // same as in the function type.
  if (x->immKind == IMM_FUNC && !x->op1) {
    if (!p->type || p->type->kind != ZKS_FUNCTION) {
      zksErrorf(node->line, "%s call : parameter %d has wrong type function. should be %s", called->name, number,
                typeName(p->type));
    } else {
      const scriptTypeDef *expected = p->type;
      const scriptFunctionDef *given = x->target->function;
      if (given->returnType != expected->returnType || given->nbParams != expected->nbParams) {
        paramTypeMismatch(called, given, expected, number, node->line);
      } else {
        for (int i = 0; i < given->nbParams; i++)
          if (given->params[i]->type != expected->paramTypes[i])
            paramTypeMismatch(called, given, expected, number, node->line);
      }
    }
    push->opcode = ABS_PUSH_FUNC_ADR;
    push->type1 = p->type;
    copyImmediate(push, x);
    codeAppend(&out, push);
    return out.head;
  }

  if (!push->type1) {
    push->type1 = intType;
    addErrorMsg("Compilator error : unknow type", node->line);
  }
  // Without an operand the value is an immediate. It is copied into the push and converted to the
  // parameter's type before the comparison below, which would otherwise see the type of the
  // constant as written.
  if (!x->op1) {
    if (p->reference) {
      /* An address is taken of variables only. */
      zksErrorf(node->line, "%s call : parameter %d must be a variable", called->name, number);
      return NULL;
    }
    copyImmediate(push, x);
    convertConstant(push, p->type, &push->type1);
  }
  // Host objects may be passed where a parent type is expected. Other types must be identical,
  // compared by pointer, with no conversion of variables.
  if (p->type && p->type->kind == ZKS_EXTERN) {
    if (!subtypeOf(push->type1, p->type))
      zksErrorf(node->line, "%s call : parameter %d has wrong type %s. should be %s", called->name, number,
                typeName(push->type1), typeName(p->type));
  } else if (push->type1 != p->type) {
    zksErrorf(node->line, "%s call : parameter %d has wrong type %s instead of %s", called->name, number,
              typeName(push->type1), typeName(p->type));
  }
  // A reference parameter takes one word, the address, whatever the size of the type behind it.
  // The copy limit therefore only concerns values.
  int words = p->reference ? 1 : typeWords(p->type);
  if (words > ZKS_MAX_COPY_WORDS) {
    zksErrorf(node->line, "%s call : parameter %d of type %s is too large to pass by value", called->name, number,
              typeName(p->type));
    return NULL;
  }
  // For three words the pushes are word 2, word 1, word 0, each through its own address temporary.
  // The single push prepared above is dropped on this path.
  if (words > 1 && x->op1) {
    /* A structure or array passed by value: every word, the last first, so
       that its first word lies lowest, as in memory. */
    for (int w = words - 1; w >= 0; w--) {
      absInstrDef *address = wordAddress(function, x, w, intType, node);
      absInstrDef *word = newAbsInstr(function, ABS_PUSH, node);
      word->op1 = address->op1;
      word->type1 = intType;
      codeAppend(&out, address);
      codeAppend(&out, word);
    }
    return out.head;
  }
  codeAppend(&out, push);
  return out.head;
}

/* The pushes of an argument list: the last argument is pushed first. */
static absInstrDef *newParamInstruction(scriptFunctionDef *function, const syntaxNodeDef *node, int *counter,
                                        const scriptFunctionDef *called, struct scriptMachineDef *machine) {
  // Arguments are compiled in source order but linked in reverse: for (a, b) the code of a comes
  // first, then the code of b is put in front of it. At run time b is evaluated and pushed before
  // a.
  absInstrDef *code = NULL;
  while (node && node->kind == EXP_LIST) {
    const syntaxNodeDef *argument = node->childs[0];
    absInstrDef *push = pushArgument(function, argument ? newInstruction(function, argument, machine) : NULL,
                                     argument ? argument : node, counter, called);
    // When pushArgument failed, push is null and the code collected so far is kept, so the
    // remaining arguments are still checked.
    code = addInstrAtEnd(push, code);
    node = node->childs[1];
    // The tail of a list node must be another list or the last argument, so an empty tail is
    // reported and ends the walk.
    if (!node) {
      zksErrorf(argument ? argument->line : 0, "function %s : Unknow node", called->name);
      return code;
    }
  }
  if (node)
    code = addInstrAtEnd(pushArgument(function, newInstruction(function, node, machine), node, counter, called), code);
  return code;
}

// On a mismatch the callers still return the bare call. Its result type stays known to the
// enclosing expression, while the recorded error marks the compilation as wrong.
static int countCheck(const scriptFunctionDef *called, int given, const syntaxNodeDef *node) {
  if (given == called->nbParams) return 1;
  zksErrorf(node->line, "function %s requires %d parameter, not %d", called->name, called->nbParams, given);
  return 0;
}

/* ------------------------------------------------------------------------
   Calls
   ------------------------------------------------------------------------ */

static absInstrDef *callCode(scriptFunctionDef *function, const syntaxNodeDef *node, struct scriptMachineDef *machine) {
  // A bound host function is looked up first, so it takes precedence over a script function of the
  // same name.
  extFuncBindingDef *binding = boundFunction(node->text);
  absInstrDef *call;
  const scriptFunctionDef *called;
  if (binding) {
    call = hostCall(function, binding, node, machine);
    called = binding->function;
  } else {
    // The callee's entry label must exist by now, made by newFunctionInstruction. The call targets
    // that label, so it does not depend on the final address of the function.
    absInstrDef *entry = getFirstFunctionInstr(node->text);
    if (!entry) {
      zksErrorf(node->line, "unknown function name : %s", node->text);
      return NULL;
    }
    call = newAbsInstr(function, ABS_CALL, node);
    setTarget(call, entry);
    called = entry->function;
    // A function without a return type leaves op1 and type1 null, so its call yields no value to
    // the expression around it.
    if (called->returnType) {
      call->op1 = newTemporary(function, called->returnType, 0);
      call->type1 = called->returnType;
    }
  }
  int counter = 0;
  absInstrDef *arguments =
      newParamInstruction(function, node->nbChilds ? node->childs[0] : NULL, &counter, called, machine);
  if (!countCheck(called, counter, node)) return call;
  return addInstrAtEnd(arguments, call);
}

static absInstrDef *methodCode(scriptFunctionDef *function, const syntaxNodeDef *node,
                               struct scriptMachineDef *machine) {
  const syntaxNodeDef *objectNode = node->childs[0];
  absInstrDef *object = newInstruction(function, objectNode, machine);
  if (!object) {
    zksErrorf(node->line, "object %s undefined", nodeName(objectNode));
    return NULL;
  }
  const scriptTypeDef *type = getLastType(object);
  if (!type || type->kind != ZKS_EXTERN) {
    zksErrorf(node->line, "%s is not an extern type", nodeName(objectNode));
    return NULL;
  }
  char *tried;
  extFuncBindingDef *binding = memberFunction(type, "", node->text, &tried);
  gFree(tried);
  if (!binding) {
    char *member = memberFunctionName("", "", node->text);
    zksErrorf(node->line, "unknown function name : %s", member);
    gFree(member);
    return NULL;
  }
  absInstrDef *call = hostCall(function, binding, node, machine);
  /* The object is the first argument, pushed last. */
  int counter = 1;
  // Counting starts at 1 because parameter 0 is the object. For o.f(a, b) the count ends at 3,
  // which is compared with a host function that declares the object and two arguments.
  absInstrDef *arguments = newParamInstruction(function, node->childs[1], &counter, binding->function, machine);
  int given = counter;
  counter = 0;
  // The counter was set back to 0 so that the object is checked against the first parameter. The
  // total had to be saved in given before that.
  absInstrDef *self = pushArgument(function, object, objectNode, &counter, binding->function);
  if (!countCheck(binding->function, given, node)) return call;
  codeDef out = {NULL, NULL};
  codeAppend(&out, arguments);
  codeAppend(&out, self);
  codeAppend(&out, call);
  return out.head;
}

absInstrDef *newCallInstruction(scriptFunctionDef *function, const syntaxNodeDef *node,
                                struct scriptMachineDef *machine) {
  return node->kind == CALL ? callCode(function, node, machine) : methodCode(function, node, machine);
}

absInstrDef *newFuncAdrInstruction(scriptFunctionDef *function, const syntaxNodeDef *node) {
  if (node->nbChilds != 1 || !node->childs[0] || !node->childs[0]->text) {
    addErrorMsg("'&' operator without a function name", node->line);
    return NULL;
  }
  const char *name = node->childs[0]->text;
  absInstrDef *entry = getFirstFunctionInstr(name);
  if (!entry) {
    zksErrorf(node->line, "unknown function name : %s", name);
    return NULL;
  }
  // The holder has no operand, only the function immediate and its target. pushArgument recognises
  // exactly this combination, and setTarget records the holder as a referrer of the entry label.
  absInstrDef *holder = newAbsInstr(function, ABS_ID_ACCESS, node);
  holder->immKind = IMM_FUNC;
  setTarget(holder, entry);
  return holder;
}

/* ------------------------------------------------------------------------
   Access
   ------------------------------------------------------------------------ */

/* Reads (read mode) or writes (write mode, with the value) a property of a
   host object through its Get or Set function. */
static absInstrDef *propertyCode(scriptFunctionDef *function, const syntaxNodeDef *node, absInstrDef *object, int mode,
                                 const syntaxNodeDef *valueNode, struct scriptMachineDef *machine) {
  const syntaxNodeDef *objectNode = node->childs[0];
  // Get and Set are two separate host calls and one access compiles to only one of them, so a
  // combined read and write is refused.
  if (mode == ACCESS_READ_WRITE) {
    zksErrorf(node->line, "object %s can be read or write but not read and write (+=, ++...)", nodeName(objectNode));
    return NULL;
  }
  const scriptTypeDef *type = getLastType(object);
  char *tried;
  // For a property width the read looks for the Get function and the write for the Set function,
  // first under the object's type and then under its parents.
  extFuncBindingDef *binding = memberFunction(type, mode == ACCESS_READ ? "Get" : "Set", node->childs[1]->text, &tried);
  if (!binding) {
    zksErrorf(node->line, "unknown function name : %s", tried);
    gFree(tried);
    return NULL;
  }
  gFree(tried);
  absInstrDef *call = hostCall(function, binding, node, machine);
  int counter = 0;
  // The object takes parameter 0 and the value parameter 1, so the object is checked first. The
  // value's code is appended first all the same, since the last argument is pushed first.
  absInstrDef *self = pushArgument(function, object, objectNode, &counter, binding->function);
  codeDef out = {NULL, NULL};
  if (mode == ACCESS_WRITE) {
    absInstrDef *value =
        pushArgument(function, newInstruction(function, valueNode, machine), valueNode, &counter, binding->function);
    codeAppend(&out, value);
    // Raised only after the value has been compiled: accesses inside the value expression pass
    // through newAccessInstruction, which clears the flag.
    propertySet = 1;
  }
  if (!countCheck(binding->function, counter, node)) return call;
  codeAppend(&out, self);
  codeAppend(&out, call);
  return out.head;
}

static absInstrDef *fieldCode(scriptFunctionDef *function, const syntaxNodeDef *node, int mode,
                              const syntaxNodeDef *valueNode, struct scriptMachineDef *machine) {
  const syntaxNodeDef *objectNode = node->childs[0];
  absInstrDef *object = newAccessInstruction(function, objectNode, mode, NULL, machine);
  if (!object) {
    zksErrorf(node->line, "object or structure %s undefined", nodeName(objectNode));
    return NULL;
  }
  absInstrDef *r = getLastInst(object);
  // A host object has no fields in script memory, so the access becomes a call and the address
  // arithmetic below is skipped.
  if (r->type1 && r->type1->kind == ZKS_EXTERN) return propertyCode(function, node, object, mode, valueNode, machine);
  if (!r->type1 || r->type1->kind != ZKS_STRUCT) {
    zksErrorf(node->line, "impossible field access on var %s", object->op1 ? object->op1->name : "?");
    return NULL;
  }
  const char *field = node->childs[1]->text;
  // The position is in bytes and is divided by 4 below to get words. A negative position means the
  // type has no such field.
  int offset = getFieldPos(r->type1, field);
  if (offset < 0) {
    zksErrorf(node->line, "unknown field %s in type %s", field, r->type1->name);
    return NULL;
  }
  scriptTypeDef *fieldType = getFieldType(r->type1, field);
  // A chain of fields stays one instruction: with a field at byte 8 holding one at byte 4, the
  // offset grows from 2 to 3 words. The type of the instruction and that of its temporary must
  // change together, as later accesses read the new type.
  if (isAddressInstr(r)) {
    addOffset(r, offset / 4);
    r->type1 = fieldType;
    r->op1->type = fieldType;
    return object;
  }
  return addInstrAtEnd(object, newAddress(function, r->op1, offset / 4, fieldType, node));
}

static absInstrDef *elementCode(scriptFunctionDef *function, const syntaxNodeDef *node, int mode,
                                struct scriptMachineDef *machine) {
  absInstrDef *array = newAccessInstruction(function, node->childs[0], mode, NULL, machine);
  if (!array) return NULL;
  absInstrDef *r = getLastInst(array);
  if (!r->type1 || r->type1->kind != ZKS_ARRAY) {
    zksErrorf(node->line, "impossible array access on variable %s", r->op1 ? r->op1->name : "?");
    return NULL;
  }
  scriptTypeDef *elemType = r->type1->elemType;
  int size = elemType ? elemType->size : 0;
  absInstrDef *index = newInstruction(function, node->childs[1], machine);
  if (!index) {
    zksErrorf(node->line, "array %s index not specified", array->op1 ? array->op1->name : "?");
    return NULL;
  }
  absInstrDef *i = getLastInst(index);
  if (isConstant(i)) {
    // A constant index needs no run-time arithmetic: index 3 with elements of 12 bytes gives 9
    // words. The product is made in 64 bits so that it cannot overflow before addOffset reduces
    // it.
    int64_t words = (int64_t)constantInt(i) * size / 4;
    if (isAddressInstr(r)) {
      addOffset(r, words);
      r->type1 = elemType;
      r->op1->type = elemType;
      return array;
    }
    absInstrDef *a = newAddress(function, r->op1, 0, elemType, node);
    addOffset(a, words);
    return addInstrAtEnd(array, a);
  }
  codeDef out = {NULL, NULL};
  // The index code goes ahead of the array's code, because the address instruction that ends the
  // array's code may itself read the offset as op3.
  codeAppend(&out, index);
  scriptVariableDef *offset = i->op1;
  // The offset counts words, so an index into 12 byte elements is multiplied by 3. For 4 byte
  // elements the index already is the offset.
  if (size > 4) {
    absInstrDef *scale = newAbsInstr(function, ABS_MULT, node);
    scale->op1 = newTemporary(function, intType, 0);
    scale->type1 = intType;
    scale->op2 = i->op1;
    scale->type2 = i->type1;
    scale->immKind = IMM_INT;
    scale->intValue = size / 4;
    scale->type3 = intType;
    codeAppend(&out, scale);
    offset = scale->op1;
  }
  if (isAddressInstr(r)) {
    if (r->op3) {
      /* The offset adds to the index r already has, in a new temporary so
         that no variable of the program changes. */
      absInstrDef *sum = newAbsInstr(function, ABS_ADD, node);
      sum->op1 = newTemporary(function, intType, 0);
      sum->type1 = intType;
      sum->op2 = r->op3;
      sum->type2 = intType;
      sum->op3 = offset;
      sum->type3 = intType;
      // addInstrBeforeEnd returns the new instruction only when it became the head of the list.
      // Otherwise it returns the one before it, so array must keep its old head.
      array = addInstrBeforeEnd(array, sum) == sum ? sum : array;
      offset = sum->op1;
    }
    // One address instruction can carry both an index in op3 and constant words, so a[i].f needs
    // no second address.
    r->op3 = offset;
    r->type3 = intType;
    r->type1 = elemType;
    r->op1->type = elemType;
    codeAppend(&out, array);
    return out.head;
  }
  absInstrDef *a = newAddress(function, r->op1, 0, elemType, node);
  // No constant words yet. intValue stays 0, so a field or constant index that follows adds its
  // words from zero.
  a->immKind = IMM_NONE;
  a->op3 = offset;
  codeAppend(&out, array);
  codeAppend(&out, a);
  return out.head;
}

absInstrDef *newAccessInstruction(scriptFunctionDef *function, const syntaxNodeDef *node, int mode,
                                  const syntaxNodeDef *valueNode, struct scriptMachineDef *machine) {
  // Cleared at every access, nested ones included, so a flag left by an earlier assignment cannot
  // be taken for this one.
  propertySet = 0;
  if (!node) {
    addErrorMsg("empty lvalue node", -1);
    return NULL;
  }
  switch (node->kind) {
    case IDENTIFIER: {
      // Locals are searched first, so a local variable hides a global one of the same name.
      scriptVariableDef *variable = getLocalVariable(function, node->text, node->line);
      if (!variable) variable = getGlobalVariable(node->text, node->line);
      if (!variable) {
        zksErrorf(node->line, "lvalue %s is an unknown variable name", node->text);
        return NULL;
      }
      if (variable->kind == ZKS_VAR_LOCAL) {
        if (mode != ACCESS_WRITE && !variable->assigned)
          zksErrorf(node->line, "variable %s is used before being setted", variable->name);
        // Marked even after the error above, so that a variable read before it is set is reported
        // once and not at every use.
        variable->assigned = 1;
      }
      // This instruction only carries the variable and its type to the code that uses it.
      // assignAdress gives it no number of its own.
      absInstrDef *instr = newAbsInstr(function, ABS_ID_ACCESS, node);
      instr->op1 = variable;
      instr->type1 = variable->type;
      return instr;
    }
    case FIELD_ACCESS: return fieldCode(function, node, mode, valueNode, machine);
    case ARRAY_ACCESS: return elementCode(function, node, mode, machine);
    default: zksErrorf(node->line, "lvalue: unknown node (id=%d).", node->kind); return NULL;
  }
}
