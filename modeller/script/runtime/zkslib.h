/* The standard libraries that every script machine gets (strings, typed
   containers, maths and files), and the compile entry points that declare
   them before the caller's declarations and the script. */
#ifndef ZKSLIB_H
#define ZKSLIB_H

#include "zkscomp.h"
#include "zksfile.h"
#include "zkslist.h"
#include "zksmath.h"
#include "zksrst.h"

/* Compiles the file at path into the machine (zksCompileProgram says how),
   after the standard libraries and the declarations of the callback (or
   none). */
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
