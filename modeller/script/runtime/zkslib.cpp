/* The compile entry points with the standard libraries: which libraries a
   compilation declares, in their fixed order, before the caller's own. */
#include "zkslib.h"

/* The standard libraries in the order they are declared, by their bits. */
static const struct {
  int bit;
  int (*declare)(scriptMachineDef *machine);
} standardLibs[] = {
    {ZKS_LIB_STRING, zkscriptSetStingLib}, {ZKS_LIB_ITERATOR, zkscriptSetStdIteratorLib},
    {ZKS_LIB_LIST, zkscriptSetListLib},    {ZKS_LIB_ARRAY, zkscriptSetArrayLib},
    {ZKS_LIB_MATH, zkscriptSetMathLib},    {ZKS_LIB_FILE, zkscriptSetFileLib},
};

int zksCompile(const char *path, scriptMachineDef *machine, zksRegisterFunc callback) {
  return zksCompileWith(path, machine, callback, ZKS_LIB_ALL);
}

struct declarations {
  int libs;
  zksRegisterFunc callback;
};

static void declareLibraries(scriptMachineDef *machine, void *data) {
  const declarations *d = (const declarations *)data;
  for (const auto &lib : standardLibs)
    if (d->libs & lib.bit) lib.declare(machine);
  if (d->callback) d->callback(machine);
}

/* String literals are string objects of the string library, whichever
   libraries are declared. */
int zksCompileWith(const char *path, scriptMachineDef *machine, zksRegisterFunc callback, int libs) {
  declarations d = {libs, callback};
  zksCompileSetupDef setup = {declareLibraries, &d, zksStrNewFromStr};
  return zksCompileProgram(path, machine, &setup);
}
