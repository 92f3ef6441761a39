/* The compile driver: turns one script into a runnable script machine. The
   standard libraries and the caller's declarations are registered as
   source text, the script is read behind them, parsed, compiled into
   abstract code, optimised and translated into the machine. Compilations
   must not overlap (all compiler state is module state). */
#ifndef ZKSCOMP_H
#define ZKSCOMP_H

#include "zkscript.h"

/* Declares the caller's types, functions and variables on the machine
   through the embedding interface (zkScriptRegisterType and its sisters). */
typedef void (*zksRegisterFunc)(scriptMachineDef *machine);

/* Compiles the file at path into the machine, after the standard libraries
   and the declarations of the callback (or none). Without a path, the text
   given before through zkScriptAddStringCode or zkScriptAddFileCode is the
   script, numbered from line 1 like a file; with a path, such text comes
   before the file. Returns 1 when no error was reported (warnings alone do
   not fail), else 0. The messages go to the machine (zkScriptGetNextError)
   and, newest first, to the standard error stream. A file that cannot be
   opened, or holds more than ZKS_FILE_LIMIT bytes, gives the one error
   "Can't open  file : <path>" at line 0. */
#define ZKS_FILE_LIMIT (16 << 20)
int zksCompile(const char *path, scriptMachineDef *machine, zksRegisterFunc callback);

/* The standard libraries, as bits. */
enum {
  ZKS_LIB_STRING = 1,
  ZKS_LIB_ITERATOR = 2,
  ZKS_LIB_LIST = 4,
  ZKS_LIB_ARRAY = 8,
  ZKS_LIB_MATH = 16,
  ZKS_LIB_FILE = 32,
  ZKS_LIB_ALL = 63
};
/* The same with only the standard libraries whose bits libs holds (a
   script then knows only what they declare): for tools that compile many
   small scripts, such as the compiler's fuzz target. */
int zksCompileWith(const char *path, scriptMachineDef *machine, zksRegisterFunc callback, int libs);

#endif
