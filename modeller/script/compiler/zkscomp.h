/* The compile driver: turns one script into a runnable script machine. The
   declarations it is given (the libraries' and the caller's) are registered
   as source text, the script is read behind them, parsed, compiled into
   abstract code, optimised and translated into the machine. Compilations
   must not overlap (all compiler state is module state). The standard
   libraries and their compile entry points (zksCompile) lie above, in the
   run-time library (zkslib.h). */
#ifndef ZKSCOMP_H
#define ZKSCOMP_H

#include "zksprog.h"

/* Declares types, functions and variables on the machine through the
   embedding interface (zkScriptRegisterType and its sisters). */
typedef void (*zksRegisterFunc)(scriptMachineDef *machine);

/* Makes the string object that a string literal of the script stands for
   on the machine's heap; returns its handle. */
typedef uint32_t (*zksStringConstFunc)(scriptMachineDef *machine, const char *text);

/* What a compilation declares before the script (declare, called with
   data, or none) and how it makes its string literals. */
typedef struct {
  void (*declare)(scriptMachineDef *machine, void *data);
  void *data;
  zksStringConstFunc newString;
} zksCompileSetupDef;

/* Compiles the file at path into the machine, after the declarations of
   the setup. Without a path, the text given before through
   zkScriptAddStringCode or zkScriptAddFileCode is the script, numbered from
   line 1 like a file; with a path, such text comes before the file. Returns
   1 when no error was reported (warnings alone do not fail), else 0. The
   messages go to the machine (zkScriptGetNextError) and, newest first, to
   the standard error stream. A file that cannot be opened, or holds more
   than ZKS_FILE_LIMIT bytes, gives the one error "Can't open  file : <path>"
   at line 0. Text given before that would make more than ZKS_FILE_LIMIT
   bytes is refused as it is given, and the compilation then fails with
   ZKS_NO_ROOM's error at line 0. */
#define ZKS_FILE_LIMIT (16 << 20)
int zksCompileProgram(const char *path, scriptMachineDef *machine, const zksCompileSetupDef *setup);

#endif
