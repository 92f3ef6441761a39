/* The compiled script: the script machine record with its tables of
   globals, functions and source lines, as the compiler fills it and the
   embedding interface reads it, and the queue of host types' display
   functions that the compilation hands to the types it declares. */
#ifndef ZKSPROG_H
#define ZKSPROG_H

#include <stdint.h>

#include "list.h"
#include "regcpu.h"
#include "zkparser.h"

/* A variable of the tables: a global, a parameter or a local. */
typedef struct {
  char *name;          /* owned */
  int32_t address;     /* data word of a global; offset from R14 otherwise */
  int32_t reg;         /* -1 in memory, else the register holding it */
  int32_t isRef;       /* non-zero: the word holds the data address of the value */
  scriptTypeDef *type; /* owned by the machine's type list */
} scriptVarEntryDef;

/* A function of the script, in code order. */
typedef struct {
  char *name; /* owned */
  int32_t codeAdr;
  int32_t nbParams;
  scriptVarEntryDef *params; /* owned, with their names */
  int32_t nbLocals;
  scriptVarEntryDef *locals; /* owned; compiler temporaries begin with "$" */
  scriptTypeDef *returnType; /* null: returns nothing */
} scriptFuncEntryDef;

/* Where a source line's code starts; a line the code comes back to has
   another entry. The table starts with {0, 0, -1} for the HALT. */
typedef struct {
  int32_t line; /* 1 is the script file's first line */
  int32_t codeAdr;
  int32_t func; /* index into the function table, -1 none */
} scriptLineEntryDef;

typedef struct {
  int32_t line;
  int32_t codeAdr;
} scriptLineBreakDef;

/* Runs a call through the source debugger while the debug window is open
   on the machine (installed by the window). Returns when the call is over. */
typedef void (*zksDebugRunFunc)(struct scriptMachineDef *m);

typedef struct scriptMachineDef {
  regMachineDef cpu; /* first: the machine is also its register machine */
  int32_t debugInfo; /* 1: host types' display functions are collected */
  int32_t debugging; /* 1 while the source debug window is open on it */
  zksDebugRunFunc debugRun;
  int32_t nbGlobals;
  scriptVarEntryDef *globals; /* in declaration order */
  int32_t nbFunctions;
  scriptFuncEntryDef *functions;
  int32_t nbLines, maxLines;
  scriptLineEntryDef *lines;
  int32_t nbLineBreakpoints;
  scriptLineBreakDef *lineBreakpoints;
  listDef *types;      /* of scriptTypeDef, owned (freed with zksFreeType) */
  int32_t lastStop;    /* RM_STOP_... of the last outermost or nested call */
  int32_t nextMessage; /* next index zkScriptGetNextError gives */
  listDef *messages;   /* compile errors and warnings, oldest first, owned texts */
  char *doc;           /* the HTML documentation; null after zkScriptRemoveDoc */
  int32_t docLen, docMax;
} scriptMachineDef;

/* Display functions of host types, queued between registration and the end
   of the compilation (one queue for the process). zksRegisterDisplayType
   takes "extern ... typedef NAME;" declarations only. setDiplayType gives
   each type of the list the latest function queued for its name and empties
   the queue. */
void zksRegisterDisplayType(const char *declaration, scriptDisplayFunc display);
void setDiplayType(listDef *types);

#endif
