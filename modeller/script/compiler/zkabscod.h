/* The abstract code of the script compiler: a singly linked list of
   three-address instructions whose operands are variable records, built by
   the code generator, rewritten by the optimiser (zkabsopt.h) and translated
   into machine code (zkabsreg.h). Instructions live in a pool freed as a
   whole by closeAbsCode. The module state (defines, host-function bindings,
   function entry labels, the break/continue stack) belongs to the one
   compilation running. */
#ifndef ZKABSCOD_H
#define ZKABSCOD_H

#include <stdio.h>

#include "regcpu.h"
#include "synttree.h"
#include "zkparser.h"

struct scriptMachineDef;

/* Opcodes; opcodeNames holds their names. */
enum {
  ABS_NOP = 0,
  ABS_ID_ACCESS = 1, /* operand holder: no machine code */
  ABS_MOV = 2,
  ABS_ADD = 3,
  ABS_SUB = 4,
  ABS_MULT = 5,
  ABS_DIV = 6,
  ABS_MOD = 7,
  ABS_NEG = 8,
  ABS_AND = 9,
  ABS_OR = 10,
  ABS_XOR = 11,
  ABS_NOT = 12,
  ABS_DEC = 13,
  ABS_INC = 14,
  ABS_RSHIFT = 15,
  ABS_LSHIFT = 16,
  ABS_IS_G = 17,
  ABS_IS_GE = 18,
  ABS_IS_E = 19,
  ABS_IS_LE = 20,
  ABS_IS_L = 21,
  ABS_IS_NE = 22,
  ABS_JMP = 23,
  ABS_JT = 24,
  ABS_JF = 25,
  ABS_CALL = 26,
  ABS_RET = 27,
  ABS_HALT = 28,
  ABS_END = 29,
  ABS_PUSH = 30,
  ABS_POP = 31,
  ABS_NEW = 32,
  ABS_FREE = 33,
  ABS_SYS_CALL = 34,
  ABS_SET_ADR = 35,
  ABS_PUSH_ADR = 36,
  ABS_PUSH_FUNC_ADR = 37,
  ABS_MOV_ADR = 38,
  ABS_JUMPTARGET = 39,
  ABS_OPCODE_COUNT = 40
};
extern const char *const opcodeNames[ABS_OPCODE_COUNT];

/* Immediate kinds. */
enum { IMM_NONE = 0, IMM_BOOL = 1, IMM_CHAR = 2, IMM_INT = 3, IMM_FLOAT = 4, IMM_FUNC = 6, IMM_NULL = 7 };

typedef struct absInstrDef {
  int number;      /* position after assignAdress */
  int codeAddress; /* first machine word; a host call's pseudo-label: the host function index */
  int opcode;
  struct absInstrDef *target; /* the label of a jump, call or function address */
  /* A label's referrers (the instructions targeting it) form a doubly linked
     list through the referrers themselves. */
  struct absInstrDef *firstReferrer;
  int nbReferrers;
  struct absInstrDef *nextReferrer, *prevReferrer;
  int entry; /* a function's entry label: never removed */
  struct absInstrDef *next;
  scriptVariableDef *op1, *op2, *op3;
  int immKind;
  int boolValue;
  unsigned char charValue;
  int intValue;
  float floatValue;
  scriptTypeDef *type1, *type2, *type3;
  int line;
  char *comment; /* owned */
  scriptFunctionDef *function;
  int prologue; /* the translator emits the function's entry here */
  int mark;     /* scratch of the optimiser's passes */
} absInstrDef;

/* Pool and life of the module state. */
void initAbsCode(void);
/* Frees the pool with every instruction and comment, the jump contexts, the
   function entries and the defines. */
void closeAbsCode(void);
absInstrDef *newAbsInstr(scriptFunctionDef *function, int opcode, const syntaxNodeDef *node);
/* A new label of the function. */
absInstrDef *newLabel(scriptFunctionDef *function, const syntaxNodeDef *node);
/* Points the instruction at the label, moving it between referrer lists. */
void setTarget(absInstrDef *instr, absInstrDef *label);
void setComment(absInstrDef *instr, const char *comment);

/* Lists: each takes and returns a list's first instruction (null: empty). */
absInstrDef *addInstrAtEnd(absInstrDef *list, absInstrDef *chain);
absInstrDef *addInstrBeforeEnd(absInstrDef *list, absInstrDef *instr);
absInstrDef *getLastInst(absInstrDef *list);
scriptTypeDef *getLastType(absInstrDef *list);

/* Numbers the list from first; an ID_ACCESS shares the next one's number. */
void assignAdress(absInstrDef *list, int first);

/* Defines ("#define"). addDefineString takes the literal with its quotes
   (a tracked text) and keeps what lies between them. */
enum { DEFINE_CHAR = 2, DEFINE_INT = 3, DEFINE_FLOAT = 4, DEFINE_STRING = 5 };
typedef struct {
  char *name;
  int kind;
  unsigned char charValue;
  int intValue;
  float floatValue;
  char *stringValue;
} scriptDefineDef;
void addDefineChar(const char *name, unsigned char value);
void addDefineInt(const char *name, int value);
void addDefineFloat(const char *name, float value);
void addDefineString(const char *name, char *literal);
/* The newest define of that name, or null. */
const scriptDefineDef *findDefine(const char *name);

/* Host functions. zksAddExtFunction binds the name of an "extern funcdef"
   declaration text to a host function: 1 when bound, 0 for a text of
   another form. The bindings live until zksFreeExtFunc. */
typedef struct {
  char *name;
  regHostFunc hostFunc;
  scriptFunctionDef *function; /* set when the parser reads the declaration */
  int hostIndex;               /* in the compiled machine's host functions; -1 before */
} extFuncBindingDef;
int zksAddExtFunction(const char *declaration, regHostFunc hostFunc);
void zksSetExtFunction(scriptFunctionDef *function);
extFuncBindingDef *findExtFunction(const char *name);
void zksFreeExtFunc(void);

/* Function entries: the entry label of every function node, registered
   before any code is generated. */
absInstrDef *newFunctionInstruction(const syntaxNodeDef *node, struct scriptMachineDef *machine);
absInstrDef *getFirstFunctionInstr(const char *name);

/* The handle of the string object that a literal's text becomes, made by
   the string maker of the compilation under way (0 without one). */
uint32_t zksStringConstant(struct scriptMachineDef *machine, const char *text);

/* Break and continue targets of the enclosing loops and switches. */
typedef struct {
  absInstrDef *start, *end;
  int kind; /* SWITCH, WHILE, DO or FOR */
} jumpContextDef;
void pushJumpContext(absInstrDef *start, absInstrDef *end, int kind);
jumpContextDef *topJumpContext(void);
void popJumpContext(void);

/* The code of a node outside a condition. */
absInstrDef *newInstruction(scriptFunctionDef *function, const syntaxNodeDef *node, struct scriptMachineDef *machine);

/* The diagnostic listing. */
void fprintInstrList(FILE *file, const absInstrDef *list);

/* ------------------------------------------------------------------------
   Code generation: zkabsstat.cpp (functions, statements, conditions),
   zkabsexpr.cpp (expressions, assignments), zkabsacc.cpp (variable access,
   calls, arguments). Every message goes to the message list with the
   node's line; what fails gives no code (null) and the rest goes on.
   ------------------------------------------------------------------------ */

/* The largest structure or array copied word by word (passed by value or
   assigned): its copy is written out in the code. */
#define ZKS_MAX_COPY_WORDS 256

/* Access modes. */
enum { ACCESS_WRITE = 0, ACCESS_READ = 1, ACCESS_READ_WRITE = -1 };

/* The basic types, looked up when the cached bool type is null. */
extern scriptTypeDef *boolType, *charType, *intType, *floatType;

/* A list being built with its last instruction, so that appending walks
   only the appended chain. */
typedef struct {
  absInstrDef *head, *tail;
} codeDef;
void codeAppend(codeDef *code, absInstrDef *chain);

/* The code of a node; with both targets it is compiled as a condition. */
absInstrDef *newInstructionRec(scriptFunctionDef *function, const syntaxNodeDef *node, absInstrDef *trueTarget,
                               absInstrDef *falseTarget, struct scriptMachineDef *machine);

/* Expressions (zkabsexpr.cpp). */
absInstrDef *newConstantInstruction(scriptFunctionDef *function, const syntaxNodeDef *node,
                                    struct scriptMachineDef *machine);
absInstrDef *newIdentifierInstruction(scriptFunctionDef *function, const syntaxNodeDef *node,
                                      struct scriptMachineDef *machine);
absInstrDef *newOpInstruction(int opcode, int arithmetic, scriptFunctionDef *function, const syntaxNodeDef *node,
                              struct scriptMachineDef *machine);
absInstrDef *newOpAssignInstruction(int opcode, int arithmetic, scriptFunctionDef *function, const syntaxNodeDef *node,
                                    struct scriptMachineDef *machine);
absInstrDef *newAssignInstruction(scriptFunctionDef *function, const syntaxNodeDef *node,
                                  struct scriptMachineDef *machine);
absInstrDef *newUnaryInstruction(scriptFunctionDef *function, const syntaxNodeDef *node,
                                 struct scriptMachineDef *machine);

/* Variable access, calls and arguments (zkabsacc.cpp). The result of an
   access is op1 of its last instruction: the variable, or a reference
   temporary holding the address of the field or element. */
absInstrDef *newAccessInstruction(scriptFunctionDef *function, const syntaxNodeDef *node, int mode,
                                  const syntaxNodeDef *valueNode, struct scriptMachineDef *machine);
absInstrDef *newCallInstruction(scriptFunctionDef *function, const syntaxNodeDef *node,
                                struct scriptMachineDef *machine);
absInstrDef *newFuncAdrInstruction(scriptFunctionDef *function, const syntaxNodeDef *node);
/* 1 when the last access in write mode was the Set call of a host
   object's property: that code is the whole assignment. */
int accessWasPropertySet(void);
/* The address of word k of the value that instruction last yields (a
   variable or a reference temporary): a SET_ADR or MOV_ADR into a new
   reference temporary of the type. */
absInstrDef *wordAddress(scriptFunctionDef *function, const absInstrDef *last, int k, scriptTypeDef *type,
                         const syntaxNodeDef *node);

/* Helpers shared by the generator. */
scriptVariableDef *newTemporary(scriptFunctionDef *function, scriptTypeDef *type, int reference);
/* Copies the immediate (kind, values, a function address's target). */
void copyImmediate(absInstrDef *to, const absInstrDef *from);
/* True when the instruction yields a constant: no op1. */
int isConstant(const absInstrDef *instr);
/* Converts the immediate of the instruction, of type *type, for a
   destination of type dest: int or char to float for a float, char to int
   for an int; NULL to 0 for an extern or function type. *type becomes the
   converted constant's type. */
void convertConstant(absInstrDef *instr, const scriptTypeDef *dest, scriptTypeDef **type);
/* The value of a constant as an integer (bool, char, int, NULL, enum). */
int constantInt(const absInstrDef *instr);
/* Words a value of the type takes, a reference parameter one. */
int typeWords(const scriptTypeDef *type);
/* Words the parameters of a function take on the stack. */
int parameterWords(const scriptFunctionDef *function);

#endif
