/* The embedding interface of the script machine: creation and release, the
   declaration of host types, functions and variables to the compiler, calls of script functions
   with arguments and results, the script heap, breakpoints by source line
   and the HTML reference. */
#ifndef ZKSCRIPT_H
#define ZKSCRIPT_H

#include <stdint.h>
#include <string.h>

#include <type_traits>
#include <utility>

#include "list.h"
#include "regcpu.h"
#include "zkparser.h"
#include "zksprog.h"

/* Creation and release. A new machine has 8192 bytes of code and data
   memory, documentation "" and the default budget. Null on exhaustion. */
scriptMachineDef *zkScriptNewMachine(int debugInfo);
/* Frees everything the machine holds, with its objects and their open
   files. Null does nothing. */
void zkScriptFreeMachine(scriptMachineDef *m);

/* Word conversions of host functions: a float travels as its bit pattern,
   bool and integers as their value, char as its code 0..255. */
template <typename T>
inline T zksFromWord(int32_t w) {
  if constexpr (std::is_same_v<T, float>) {
    float f;
    memcpy(&f, &w, 4);
    return f;
  } else if constexpr (std::is_same_v<T, bool>) {
    return w != 0;
  } else {
    static_assert(std::is_integral_v<T> && sizeof(T) <= 4, "host arguments are 32-bit words");
    return (T)w;
  }
}
inline int32_t zksToWord(float f) {
  int32_t w;
  memcpy(&w, &f, 4);
  return w;
}
inline int32_t zksToWord(bool b) { return b ? 1 : 0; }
inline int32_t zksToWord(char c) { return (unsigned char)c; }
inline int32_t zksToWord(int32_t v) { return v; }
inline int32_t zksToWord(uint32_t v) { return (int32_t)v; }

/* The host-function form of a typed C++ function
   R f(scriptMachineDef *m, A... args) with at most seven 32-bit arguments:
   ZKS_HOST(f) is the regHostFunc to register. */
template <auto F>
struct zksHostCall;
template <typename R, typename... A, R (*F)(scriptMachineDef *, A...)>
struct zksHostCall<F> {
  static_assert(sizeof...(A) <= 7, "a host function takes at most seven arguments");
  template <size_t... I>
  static int32_t call(regMachineDef *m, const int32_t *args, std::index_sequence<I...>) {
    (void)args;
    if constexpr (std::is_void_v<R>) {
      F((scriptMachineDef *)m, zksFromWord<A>(args[I])...);
      return 0;
    } else {
      return zksToWord(F((scriptMachineDef *)m, zksFromWord<A>(args[I])...));
    }
  }
  static int32_t thunk(regMachineDef *m, const int32_t *args) { return call(m, args, std::index_sequence_for<A...>{}); }
};
#define ZKS_HOST(f) (&zksHostCall<&f>::thunk)

/* Declaring host things to the compiler; valid inside the registration of a
   compilation (zksCompile). Each appends its declaration to the source. */
int zkScriptRegisterType(scriptMachineDef *m, const char *declaration, const char *doc, scriptDisplayFunc display);
/* 0, and nothing done, when the compiler refuses the declaration. */
int zkScriptRegisterFunc(scriptMachineDef *m, regHostFunc f, const char *declaration, const char *doc);
int zkScriptRegisterVariable(scriptMachineDef *m, const char *declaration, const char *doc);
/* Script source for the next compilation. 0, and nothing appended, for a
   null text or one that would make the source longer than a script file
   may be (ZKS_FILE_LIMIT); the compilation then fails with its error. */
int zkScriptAddStringCode(scriptMachineDef *m, const char *text);
/* 0 for a null file, and as zkScriptAddStringCode for one too long; else
   the bytes appended. */
int zkScriptAddFileCode(scriptMachineDef *m, FILE *file);

/* Documentation. Keeping is one switch for all machines, initially off. */
int zkScriptKeepDoc(int flag);
scriptMachineDef *zkScriptAddToDoc(scriptMachineDef *m, const char *html);
/* Writes the reference "zkScript Functions Lists" and splits it into pages
   beside it. 0 without documentation or when the file cannot be written; 1
   when written, and also for empty documentation (no file then). */
int zkScriptSaveDoc(scriptMachineDef *m, const char *path);
scriptMachineDef *zkScriptRemoveDoc(scriptMachineDef *m);
/* A library's section: a heading of level 1 to 3 on its own line, with its
   anchor, opening the block of its entries; zksDocClose closes the block. */
void zksDocHeading(scriptMachineDef *m, int level, const char *anchor, const char *title);
void zksDocClose(scriptMachineDef *m);
/* An entry: "<B>bold</B><BR><BLOCKQUOTE>text</BLOCKQUOTE>" and a line end. */
void zksDocEntry(scriptMachineDef *m, const char *bold, const char *text);

/* Globals, n from 0 in declaration order. Out of range: null, null, null, 0. */
int zkScriptNumGlobalVariables(scriptMachineDef *m);
const char *zkScriptGetGlobalVariableName(scriptMachineDef *m, int n);
const char *zkScriptGetGlobalVariableType(scriptMachineDef *m, int n);
int32_t *zkScriptGetGlobalVariableAdr(scriptMachineDef *m, int n);
int zkScriptGetGlobalVariableSize(scriptMachineDef *m, int n);

/* Functions by exact name, the first of that name. Missing: 0, -1, "", "". */
int32_t zkScriptGetFuncAdr(scriptMachineDef *m, const char *name);
int zkScriptGetFuncNumParams(scriptMachineDef *m, const char *name);
const char *zkScriptGetFuncParamType(scriptMachineDef *m, const char *name, int n);
/* "void" for a function that returns nothing. */
const char *zkScriptGetFuncReturnType(scriptMachineDef *m, const char *name);

/* Arguments, last first: each pushes one word and returns 1; 0 (nothing
   pushed) when the stack reserve is full. */
int zkScriptAddBoolParam(scriptMachineDef *m, int value);
int zkScriptAddCharParam(scriptMachineDef *m, int c);
int zkScriptAddIntParam(scriptMachineDef *m, int32_t value);
int zkScriptAddFloatParam(scriptMachineDef *m, float value);
/* A handle: of a script object, or of a host record (zksHostHandle). */
int zkScriptAddExternParam(scriptMachineDef *m, uint32_t handle);

/* Runs the function at the code address. 0 when the address is outside
   the code (nothing pushed) or when the run did not return normally (a
   fault, the budget, a stop request, a breakpoint, an unknown instruction:
   zkScriptStopReason tells); 1 when the function returned. A call refused
   (nested more than 64 deep, or inside a run being stopped) leaves R0 0.
   Registers other than R0, the program counter, the flag and the stack base
   of a run it interrupts (a host function that calls back) are restored
   afterwards. */
int zkScriptRunFunc(scriptMachineDef *m, int32_t adr);
/* RM_STOP_HALT after a normal return, else the RM_STOP_... of the last run. */
int zkScriptStopReason(scriptMachineDef *m);
/* Instructions allowed to one outermost run (0: no limit) and the function
   polled every RM_CHECK_STEPS instructions (the modeller reads Esc there). */
void zkScriptSetBudget(scriptMachineDef *m, int64_t instructions);
void zkScriptSetStopFunc(scriptMachineDef *m, regStopFunc f, void *data);

int32_t zkScriptGetIntParam(scriptMachineDef *m);
float zkScriptGetFloatParam(scriptMachineDef *m);
uint32_t zkScriptGetExternParam(scriptMachineDef *m);
/* Drops the argument words: the stack goes back to where this call's host
   level started pushing. */
scriptMachineDef *zkScriptUnstack(scriptMachineDef *m, int count);

/* Compile messages in order; null past the last. */
const char *zkScriptGetNextError(scriptMachineDef *m);
/* Installs the run-time error function (with its data). Returns 1. */
int zkScriptRegisterErrorFunc(scriptMachineDef *m, regErrorFunc f, void *data);

/* The script heap (regcpu.h): raw blocks by address, objects by handle. */
void *zksMalloc(scriptMachineDef *m, int32_t bytes);
void *zksMallocUncleared(scriptMachineDef *m, int32_t bytes);
void zksFree(scriptMachineDef *m, void *p);
int zksIsAllocated(scriptMachineDef *m, const void *p);
void *zksNewObject(scriptMachineDef *m, int32_t bytes, int kind, regFinalizeFunc finalize, uint32_t *handle);
static inline void *zksObject(scriptMachineDef *m, uint32_t handle, int kind) {
  return regMachineResolve(&m->cpu, handle, kind);
}
int zksFreeObject(scriptMachineDef *m, uint32_t handle, int kind);
uint32_t zksHostHandle(scriptMachineDef *m, void *record, int kind);
void zksForgetHost(scriptMachineDef *m, void *record);

/* Breakpoints by source line: the first line at or after the given one
   that has code; returns that line, -1 (nothing set) past the last. */
int zkscriptAddBreakpoint(scriptMachineDef *m, int line);
int zkscriptRmBreakpoint(scriptMachineDef *m, int line);

#endif
