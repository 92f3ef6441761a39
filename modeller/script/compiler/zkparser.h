/* The script compiler's symbol tables: types, global variables, functions
   and the pending lists that the grammar fills while it reads a
   declaration. All of it is module state of the one compilation running.
   Records are owned by their table: type references inside records never
   own. Failures are reported to the message list (zkserror.h). */
#ifndef ZKPARSER_H
#define ZKPARSER_H

#include <stdio.h>

#include "list.h"

/* Type kinds; typeToString names them. */
enum {
  ZKS_BOOL = 1,
  ZKS_CHAR = 2,
  ZKS_INT = 3,
  ZKS_FLOAT = 4,
  ZKS_ARRAY = 5,
  ZKS_STRUCT = 6,
  ZKS_UNION = 7,
  ZKS_ENUM = 8,
  ZKS_EXTERN = 9,
  ZKS_FUNCTION = 10
};

struct scriptMachineDef;

/* Renders a value of a host type for the debugger: the variable's display
   name and the word it holds; returns a new tracked text of one or more
   lines that the caller frees. */
typedef char *(*scriptDisplayFunc)(struct scriptMachineDef *machine, const char *name, int value);

/* Variable kinds. */
enum { ZKS_VAR_GLOBAL = 0, ZKS_VAR_LOCAL = 1, ZKS_VAR_PARAM = 2, ZKS_VAR_TEMP = 3, ZKS_VAR_RETURN = 4 };

typedef struct scriptTypeDef {
  char *name;
  int kind;
  int size;                           /* bytes, a multiple of 4; a function type's
                                         values (code addresses) take 4 */
  int elemCount;                      /* array: elements, -1 for an open array */
  struct scriptTypeDef *elemType;     /* array */
  int nbMembers;                      /* struct and union */
  char **memberNames;                 /* in written order */
  struct scriptTypeDef **memberTypes; /* parallel to the names */
  int nbValues;                       /* enum */
  char **valueNames;                  /* a name's value is its position */
  struct scriptTypeDef *returnType;   /* function: null for void */
  int nbParams;                       /* function */
  struct scriptTypeDef **paramTypes;  /* function, written order */
  int subtype;                        /* extern: declared with subtypedef */
  struct scriptTypeDef *parent;       /* extern subtype: its parent type */
  scriptDisplayFunc display;          /* extern: the debugger's renderer */
} scriptTypeDef;

typedef struct {
  char *name;
  scriptTypeDef *type;
  int reference; /* parameter declared with "&", or a temporary holding an address */
  int kind;      /* ZKS_VAR_... */
  int assigned;  /* a write was generated, or a read before any was reported */
  int line;      /* declaration line */
  int firstUse;  /* first instruction using it, negative for none; later its frame address */
  int lastUse;
  int placement; /* register holding it, -1 in memory */
} scriptVariableDef;

typedef struct {
  char *name;
  scriptTypeDef *returnType; /* null for void */
  int external;              /* bound to a host function */
  int nbParams;
  scriptVariableDef **params; /* owned, written order */
  int paramWords;
  int nbLocals;
  scriptVariableDef **locals; /* owned: declared locals, then the generator's */
  int localCapacity;          /* room in locals */
  int localWords;
  int codeAddress;
} scriptFunctionDef;

/* Life of the tables: parserInit empties everything and adds "bool",
   "char", "int" and "float"; zksParserClose empties everything. */
void parserInit(void);
void zksParserClose(void);

/* Types. */
scriptTypeDef *addBasicType(const char *name, int size, int kind);
scriptTypeDef *addExternType(const char *name);
scriptTypeDef *addExternSubtype(const char *name, scriptTypeDef *parent);
void addToStructList(const char *name);
void structDefineNameListType(scriptTypeDef *type);
scriptTypeDef *addStructType(const char *name);
scriptTypeDef *addUnionType(const char *name);
void addToNameList(const char *name);
scriptTypeDef *addEnumType(const char *name);
scriptTypeDef *addArrayType(const char *name, scriptTypeDef *elemType, int count);
scriptTypeDef *checkAndAddArrayType(const char *name, scriptTypeDef *elemType, int count);
/* The array type "%s[]" or "%s[%d]" of the element type, found or made. */
scriptTypeDef *arrayTypeOf(scriptTypeDef *elemType, int count);
scriptTypeDef *addFunctionType(const char *name, scriptTypeDef *returnType);
void initTypeDef(void);
scriptTypeDef *getType(const char *name);
int getFieldPos(const scriptTypeDef *type, const char *member);
scriptTypeDef *getFieldType(const scriptTypeDef *type, const char *member);
int getTypesNumber(void);
scriptTypeDef *getNthGlobalType(int n);
/* Hands the whole type table to the caller (freed with zksFreeType). */
listDef *getAndFreeTypeList(void);
const char *typeToString(int kind);
/* The enumeration type listing the name (first in table order) and the
   name's value, or null. */
scriptTypeDef *findEnumValue(const char *name, int *value);

/* Variables and functions. */
void addToVarList(const char *name);
void defineVariables(scriptTypeDef *type, int line);
void defineArrayVariable(const char *name, scriptTypeDef *type, int line);
void defineLocalVariables(scriptTypeDef *type, int line);
void defineLocalArrayVariable(const char *name, scriptTypeDef *type, int line);
scriptVariableDef *addToParameterList(scriptTypeDef *type, const char *name, int reference);
scriptFunctionDef *addFunction(const char *name, scriptTypeDef *returnType, int external);
scriptVariableDef *getGlobalVariable(const char *name, int line);
scriptVariableDef *getLocalVariable(scriptFunctionDef *function, const char *name, int line);
int getGlobalVariablesNumber(void);
scriptVariableDef *getNthGlobalVariable(int n);
/* The global variable table itself, for a walk in table order. */
listDef *getGlobalVariableList(void);
/* The first function of the table with that name, or null. */
scriptFunctionDef *getFunction(const char *name);

/* Records: new zeroed ones and their release. */
scriptVariableDef *zksNewVariable(const char *name, scriptTypeDef *type, int kind, int line);
/* Appends a variable to the function's locals (the array grows by doubling). */
void zksAddLocal(scriptFunctionDef *function, scriptVariableDef *variable);
void zksFreeType(scriptTypeDef *type);
void zksFreeVariable(scriptVariableDef *variable);
void zksFreeFunction(scriptFunctionDef *function);
void freeType(void *type);

/* Debug output of a function and its locals. */
void fprintFunction(FILE *file, const scriptFunctionDef *function, int indent);

#endif
