/* The compile driver: the order of the compilation's steps and the release
   of the compiler's state on every way out. */
#include "zkscomp.h"

#include <stdio.h>
#include <string.h>

#include "zkabscod.h"
#include "zkabsopt.h"
#include "zkabsreg.h"
#include "zkgram.h"
#include "zkmem.h"
#include "zksbuf.h"
#include "zkscan.h"
#include "zkserror.h"
#include "zkslib.h"
#include "synttree.h"
#include "wholefile.h"

/* Text handed to the buffer before the compilation: the script's own code. */
static void addPendingCode(const char *code, int size) {
  if (!code) return;
  zksBufferAddBytes(code, size);
  if (size > 0 && code[size - 1] != '\n') zksBufferAddString("");
}

/* Parses the buffer and translates what it declares and defines into the
   machine; 0 when nothing was declared. */
static int compileBuffer(scriptMachineDef *machine) {
  parserInit();
  initSyntaxTree();
  zksScanRestart();
  zks_yyparse();
  if (!rootNode) return 0;
  initAbsCode();
  for (int i = 0; i < rootNode->nbChilds; i++)
    if (!newFunctionInstruction(rootNode->childs[i], machine)) return 1;
  codeDef code = {NULL, NULL};
  for (int i = 0; i < rootNode->nbChilds; i++) codeAppend(&code, newInstruction(NULL, rootNode->childs[i], machine));
  assignAdress(code.head, 0);
  windowOptimisation(code.head);
  machine->types = getAndFreeTypeList();
  setDiplayType(machine->types);
  absInstrToRegMachineProg(code.head, machine);
  return 1;
}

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

int zksCompileWith(const char *path, scriptMachineDef *machine, zksRegisterFunc callback, int libs) {
  if (!machine) return 0;
  gMemInit();
  freeErrorMsg();
  int pendingSize;
  char *pending = zksBufferDetach(&pendingSize);

  for (const auto &lib : standardLibs)
    if (libs & lib.bit) lib.declare(machine);
  if (callback) callback(machine);

  int compiled = 0;
  if (path) {
    addPendingCode(pending, pendingSize);
    nuLine = 1 - zksBufferNumLines();
    FILE *file = openRegularFileWithin(path, ZKS_FILE_LIMIT, "script");
    /* Only a regular file opens (a folder or a FIFO is refused); a read
       error counts as not opened. */
    if (file) zksBufferAddFile(file);
    if (file && !ferror(file))
      compiled = compileBuffer(machine);
    else
      zksErrorf(0, "Can't open  file : %s\n", path);
    if (file) fclose(file);
  } else {
    nuLine = 1 - zksBufferNumLines();
    addPendingCode(pending, pendingSize);
    compiled = compileBuffer(machine);
  }
  if (pending) gFree(pending);
  /* A compilation that ended early leaves the queued display functions. */
  if (!machine->types) setDiplayType(NULL);

  int result = compiled && !hasErrorMsg();
  for (int n = 0; n < getNbErrorMsg(); n++) fprintf(stderr, "%s\n", getNthErrorMsg(n));
  freeListAndElems(&machine->messages, simpleFree);
  machine->messages = getMsgErrorList();
  machine->nextMessage = 0;
  closeAbsCode();
  freeSyntaxTree(rootNode);
  rootNode = NULL;
  zksFreeExtFunc();
  zksBufferFree();
  zksParserClose();
  return result;
}
