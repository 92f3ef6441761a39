/* The abstract code: the instruction pool, list operations, numbering,
   defines, host-function bindings, function entries, jump contexts and the
   listing. */
#include "zkabscod.h"

#include <string.h>

#include <string>
#include <unordered_map>

#include "zkmem.h"
#include "zkserror.h"

// Indexed directly by opcode in fprintInstrList, so the names must stay in the order of the opcode
// values. A new opcode needs its name at the same position.
const char *const opcodeNames[ABS_OPCODE_COUNT] = {
    "NOP",   "ID_ACCESS", "MOV",   "ADD",  "SUB",      "MULT",    "DIV",      "MOD",           "NEG",     "AND",
    "OR",    "XOR",       "NOT",   "DEC",  "INC",      "RSHIFT",  "LSHIFT",   "IS_G",          "IS_GE",   "IS_E",
    "IS_LE", "IS_L",      "IS_NE", "JMP",  "JT",       "JF",      "CALL",     "RET",           "HALT",    "END",
    "PUSH",  "POP",       "NEW",   "FREE", "SYS_CALL", "SET_ADR", "PUSH_ADR", "PUSH_FUNC_ADR", "MOV_ADR", "JUMPTARGET"};

#define POOL_BLOCK 512

// Instructions are linked by plain pointers (next, target, referrers). Records in a block never
// move and are not freed one by one, so these pointers hold until closeAbsCode.
typedef struct {
  int used;
  absInstrDef records[POOL_BLOCK];
} absInstrBlockDef;

typedef struct {
  scriptFunctionDef *function;
  absInstrDef *label;
} funcEntryDef;

static listDef *pool;         /* absInstrBlockDef, newest first */
static listDef *defineList;   /* scriptDefineDef, newest first */
static listDef *bindingList;  /* extFuncBindingDef, newest first */
static listDef *entryList;    /* funcEntryDef, newest first */
static listDef *jumpContexts; /* jumpContextDef, innermost first */

/* The newest define, binding and entry of each name. */
static std::unordered_map<std::string, scriptDefineDef *> defineIndex;
// The indexes only point at elements owned by the lists above. Whoever frees a list must clear its
// index too.
static std::unordered_map<std::string, extFuncBindingDef *> bindingIndex;
static std::unordered_map<std::string, funcEntryDef *> entryIndex;

// Uses find, not the subscript operator, so that asking for an unknown name does not insert an
// empty entry.
template <typename T>
static T *lookup(const std::unordered_map<std::string, T *> &index, const char *name) {
  auto found = index.find(name);
  return found == index.end() ? NULL : found->second;
}

/* ------------------------------------------------------------------------
   Pool
   ------------------------------------------------------------------------ */

static void addPoolBlock(void) {
  absInstrBlockDef *block = (absInstrBlockDef *)gMalloc(sizeof(absInstrBlockDef));
  // Only the counter is set. The records are cleared one at a time by newAbsInstr when they are
  // handed out.
  block->used = 0;
  addElem(&pool, block);
}

void initAbsCode(void) {
  if (!pool) addPoolBlock();
}

static void freeBlock(void *element) {
  absInstrBlockDef *block = (absInstrBlockDef *)element;
  // Only used records are visited, as the others were never initialised. The comment is the one
  // thing here that an instruction owns separately.
  for (int i = 0; i < block->used; i++)
    if (block->records[i].comment) gFree(block->records[i].comment);
  gFree(block);
}

static void freeDefine(void *element) {
  scriptDefineDef *define = (scriptDefineDef *)element;
  gFree(define->name);
  if (define->stringValue) gFree(define->stringValue);
  gFree(define);
}

// Frees what belongs to one compilation, including jump contexts that were never popped. The host
// function bindings are kept; zksFreeExtFunc releases them.
void closeAbsCode(void) {
  freeListAndElems(&pool, freeBlock);
  freeListAndElems(&jumpContexts, simpleFree);
  freeListAndElems(&entryList, simpleFree);
  freeListAndElems(&defineList, freeDefine);
  entryIndex.clear();
  defineIndex.clear();
}

static absInstrDef *allocAbsInstr(void) {
  // Only the newest block can have room, so looking at the head of the list is enough. The 513th
  // instruction opens a second block.
  if (!pool || ((absInstrBlockDef *)pool->element)->used == POOL_BLOCK) addPoolBlock();
  absInstrBlockDef *block = (absInstrBlockDef *)pool->element;
  return &block->records[block->used++];
}

absInstrDef *newAbsInstr(scriptFunctionDef *function, int opcode, const syntaxNodeDef *node) {
  absInstrDef *instr = allocAbsInstr();
  // Code elsewhere tests operands, target and comment against null, so a new record has to start
  // cleared. Without a node the line stays 0.
  memset(instr, 0, sizeof *instr);
  instr->opcode = opcode;
  instr->function = function;
  if (node) instr->line = node->line;
  return instr;
}

absInstrDef *newLabel(scriptFunctionDef *function, const syntaxNodeDef *node) {
  return newAbsInstr(function, ABS_JUMPTARGET, node);
}

// Each label keeps a doubly linked list of the instructions that target it, threaded through those
// instructions. If A and then B target L, the list is B, A and the count 2. Moving B away makes A
// the first and the count 1. A null label only detaches the instruction.
void setTarget(absInstrDef *instr, absInstrDef *label) {
  absInstrDef *old = instr->target;
  // Linking the same label again would count the instruction twice.
  if (old == label) return;
  if (old) {
    if (instr->prevReferrer)
      instr->prevReferrer->nextReferrer = instr->nextReferrer;
    else
      old->firstReferrer = instr->nextReferrer;
    if (instr->nextReferrer) instr->nextReferrer->prevReferrer = instr->prevReferrer;
    old->nbReferrers--;
  }
  instr->target = label;
  instr->prevReferrer = NULL;
  instr->nextReferrer = NULL;
  if (label) {
    instr->nextReferrer = label->firstReferrer;
    if (label->firstReferrer) label->firstReferrer->prevReferrer = instr;
    label->firstReferrer = instr;
    label->nbReferrers++;
  }
}

void setComment(absInstrDef *instr, const char *comment) {
  if (!instr) return;
  if (instr->comment) gFree(instr->comment);
  // The text is copied, so the caller keeps its own string.
  instr->comment = gStrdup(comment);
}

/* ------------------------------------------------------------------------
   Lists
   ------------------------------------------------------------------------ */

absInstrDef *getLastInst(absInstrDef *list) {
  if (!list) return NULL;
  while (list->next) list = list->next;
  return list;
}

// Returns the head of the joined list: chain itself when list is empty, and list unchanged when
// chain is null. The whole of chain is attached, not just its first instruction.
absInstrDef *addInstrAtEnd(absInstrDef *list, absInstrDef *chain) {
  if (!list) return chain;
  if (chain) getLastInst(list)->next = chain;
  return list;
}

// The result is not always the head. It is the new instruction when that comes first, and
// otherwise the one just before it. A caller that needs the head must keep its own pointer, as
// elementCode does.
absInstrDef *addInstrBeforeEnd(absInstrDef *list, absInstrDef *instr) {
  if (!instr) return list;
  if (!list) return instr;
  if (!list->next) {
    instr->next = list;
    return instr;
  }
  absInstrDef *before = list;
  while (before->next->next) before = before->next;
  instr->next = before->next;
  before->next = instr;
  return before;
}

scriptTypeDef *getLastType(absInstrDef *list) {
  absInstrDef *last = getLastInst(list);
  return last ? last->type1 : NULL;
}

void assignAdress(absInstrDef *list, int first) {
  for (; list; list = list->next) {
    list->number = first;
    // An access holder shares the number of the instruction that follows it. Starting at 10, MOV,
    // ID_ACCESS, ADD get 10, 11, 11.
    if (list->opcode != ABS_ID_ACCESS) first++;
  }
  // The shared basic types are dropped here, so numbering has to come after all code generation
  // that uses them, such as the address and index code with intType.
  boolType = charType = intType = floatType = NULL;
}

/* ------------------------------------------------------------------------
   Defines
   ------------------------------------------------------------------------ */

static scriptDefineDef *newDefine(const char *name, int kind) {
  scriptDefineDef *define = (scriptDefineDef *)gMalloc(sizeof(scriptDefineDef));
  // Leaves stringValue null for the other kinds, which is what freeDefine tests before freeing it.
  memset(define, 0, sizeof *define);
  define->name = gStrdup(name);
  define->kind = kind;
  addElem(&defineList, define);
  // A name defined again hides the earlier define. Both stay in the list until closeAbsCode.
  defineIndex[define->name] = define;
  return define;
}

void addDefineChar(const char *name, unsigned char value) { newDefine(name, DEFINE_CHAR)->charValue = value; }

void addDefineInt(const char *name, int value) { newDefine(name, DEFINE_INT)->intValue = value; }

void addDefineFloat(const char *name, float value) { newDefine(name, DEFINE_FLOAT)->floatValue = value; }

// Takes over the literal, which must come from the gMalloc family since freeDefine releases it.
// The first and last characters are cut off in place: a quoted ab has length 4, two characters
// move to the front and the end mark goes to index 2.
void addDefineString(const char *name, char *literal) {
  size_t n = strlen(literal);
  if (n >= 2) {
    memmove(literal, literal + 1, n - 2);
    literal[n - 2] = 0;
  } else {
    literal[0] = 0;
  }
  newDefine(name, DEFINE_STRING)->stringValue = literal;
}

const scriptDefineDef *findDefine(const char *name) { return lookup(defineIndex, name); }

/* ------------------------------------------------------------------------
   Host functions
   ------------------------------------------------------------------------ */

static const char *skipBlanks(const char *p) {
  while (*p == ' ' || *p == '\t' || *p == '\n') p++;
  return p;
}

static int isBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Reads only the function's name from the declaration: "extern funcdef int foo(int a)" binds foo.
// Returns 0 when a keyword or the name is missing. The parameter types arrive later through
// zksSetExtFunction.
int zksAddExtFunction(const char *declaration, regHostFunc hostFunc) {
  if (!declaration) return 0;
  const char *p = skipBlanks(declaration);
  if (strncmp(p, "extern", 6) != 0) return 0;
  p = skipBlanks(p + 6);
  if (strncmp(p, "funcdef", 7) != 0) return 0;
  p = skipBlanks(p + 7);
  while (*p && !isBlank(*p)) p++; /* the return type */
  p = skipBlanks(p);
  const char *name = p;
  while (*p && !isBlank(*p) && *p != '(') p++;
  // The name must be followed by a blank or a parenthesis. A declaration that stops right after it
  // is refused.
  if (p == name || !*p) return 0;
  extFuncBindingDef *binding = (extFuncBindingDef *)gMalloc(sizeof(extFuncBindingDef));
  binding->name = (char *)gMalloc((int)(p - name) + 1);
  memcpy(binding->name, name, (size_t)(p - name));
  binding->name[p - name] = 0;
  binding->hostFunc = hostFunc;
  binding->function = NULL;
  // A negative index means not yet registered with the machine. hostCall replaces it at the first
  // call.
  binding->hostIndex = -1;
  addElem(&bindingList, binding);
  bindingIndex[binding->name] = binding;
  return 1;
}

extFuncBindingDef *findExtFunction(const char *name) { return lookup(bindingIndex, name); }

// Connects a parsed declaration to its host binding by name. Until this has run, boundFunction
// treats the binding as absent. Names without a binding are ignored.
void zksSetExtFunction(scriptFunctionDef *function) {
  extFuncBindingDef *binding = findExtFunction(function->name);
  if (binding) binding->function = function;
}

static void freeInstrExtFunc(void *element) {
  extFuncBindingDef *binding = (extFuncBindingDef *)element;
  gFree(binding->name);
  gFree(binding);
}

void zksFreeExtFunc(void) {
  freeListAndElems(&bindingList, freeInstrExtFunc);
  bindingIndex.clear();
}

/* ------------------------------------------------------------------------
   Function entries
   ------------------------------------------------------------------------ */

static funcEntryDef *findEntry(const char *name) { return lookup(entryIndex, name); }

absInstrDef *newFunctionInstruction(const syntaxNodeDef *node, struct scriptMachineDef *) {
  if (!node || node->kind != FUNCTION || !node->function) return NULL;
  scriptFunctionDef *function = node->function;
  // The first definition keeps its entry. A second one yields no label, so existing calls still
  // point to the first.
  if (findEntry(function->name)) {
    zksErrorf(node->line, "function already defined %s", function->name);
    return NULL;
  }
  absInstrDef *label = newLabel(function, node);
  label->entry = 1;
  label->prologue = 1;
  char *comment = zksFormat("function : %s", function->name);
  setComment(label, comment);
  gFree(comment);
  funcEntryDef *entry = (funcEntryDef *)gMalloc(sizeof(funcEntryDef));
  entry->function = function;
  entry->label = label;
  addElem(&entryList, entry);
  // From here on callCode and newFuncAdrInstruction can resolve the name, so the entry must be
  // made before calls to the function are compiled.
  entryIndex[function->name] = entry;
  return label;
}

absInstrDef *getFirstFunctionInstr(const char *name) {
  funcEntryDef *entry = findEntry(name);
  return entry ? entry->label : NULL;
}

/* ------------------------------------------------------------------------
   Jump contexts
   ------------------------------------------------------------------------ */

void pushJumpContext(absInstrDef *start, absInstrDef *end, int kind) {
  // Contexts form a stack, and each push needs a matching popJumpContext, or an inner context
  // would stay on top for the code after it.
  jumpContextDef *context = (jumpContextDef *)gMalloc(sizeof(jumpContextDef));
  context->start = start;
  context->end = end;
  context->kind = kind;
  addElem(&jumpContexts, context);
}

// Null when no context is open, which callers have to test.
jumpContextDef *topJumpContext(void) { return jumpContexts ? (jumpContextDef *)jumpContexts->element : NULL; }

void popJumpContext(void) {
  if (jumpContexts) gFree(rmNthElem(&jumpContexts, 0));
}

absInstrDef *newInstruction(scriptFunctionDef *function, const syntaxNodeDef *node, struct scriptMachineDef *machine) {
  return newInstructionRec(function, node, NULL, NULL, machine);
}

/* ------------------------------------------------------------------------
   Listing
   ------------------------------------------------------------------------ */

static void printOperand(FILE *file, const scriptVariableDef *op, const scriptTypeDef *type) {
  if (!op) return;
  if (type) fprintf(file, "(%s) ", type->name);
  // A star before the name marks an operand that holds an address rather than a value.
  fprintf(file, op->reference ? "*%s " : "%s ", op->name);
}

void fprintInstrList(FILE *file, const absInstrDef *list) {
  for (const absInstrDef *i = list; i; i = i->next) {
    // Holders have no number of their own, so they appear only as a comment line, if they have a
    // comment.
    if (i->opcode == ABS_ID_ACCESS) {
      if (i->comment) fprintf(file, "; %s\n", i->comment);
      continue;
    }
    // Numbers come from assignAdress. In a list that has not been numbered every number and target
    // prints as 0000.
    fprintf(file, "%04d  %s ", i->number, opcodeNames[i->opcode]);
    if (i->target) fprintf(file, "%04d ", i->target->number);
    if (i->opcode == ABS_JUMPTARGET) fprintf(file, "(%d)", i->nbReferrers);
    printOperand(file, i->op1, i->type1);
    printOperand(file, i->op2, i->type2);
    printOperand(file, i->op3, i->type3);
    switch (i->immKind) {
      case IMM_BOOL: fprintf(file, i->boolValue ? "(bool) #true" : "(bool) #false"); break;
      case IMM_CHAR: fprintf(file, "(char) #%c", i->charValue); break;
      case IMM_INT: fprintf(file, "(int) #%d", i->intValue); break;
      case IMM_FLOAT: fprintf(file, "(float) #%g", i->floatValue); break;
      // The same target number appears twice on such a line, in decimal after the opcode and in
      // hexadecimal here: 26 shows as 0026 and as 0x001a.
      case IMM_FUNC:
        if (i->target)
          fprintf(file, "(adr) #0x%04x", i->target->number);
        else
          fprintf(file, "(adr) #NULL");
        break;
      default: break;
    }
    fprintf(file, "; codeLine: %d", i->line);
    if (i->comment) fprintf(file, "; %s", i->comment);
    fprintf(file, "\n");
  }
}
