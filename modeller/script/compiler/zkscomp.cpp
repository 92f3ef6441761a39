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

/* The string maker of the compilation under way. */
static zksStringConstFunc newStringFunc;

uint32_t zksStringConstant(scriptMachineDef *machine, const char *text) {
  return newStringFunc ? newStringFunc(machine, text) : 0;
}

int zksCompileProgram(const char *path, scriptMachineDef *machine, const zksCompileSetupDef *setup) {
  if (!machine) return 0;
  gMemInit();
  freeErrorMsg();
  int pendingSize;
  char *pending = zksBufferDetach(&pendingSize);
  int pendingRefused = zksBufferTakeRefusal();

  newStringFunc = setup ? setup->newString : NULL;
  if (setup && setup->declare) setup->declare(machine, setup->data);

  int compiled = 0;
  if (pendingRefused) {
    zksErrorf(0, ZKS_NO_ROOM "a source text of more than %d bytes", ZKS_FILE_LIMIT);
  } else if (path) {
    addPendingCode(pending, pendingSize);
    nuLine = 1 - zksBufferNumLines();
    FILE *file = openRegularFileWithin(path, ZKS_FILE_LIMIT, "script");
    /* Only a regular file opens (a folder or a FIFO is refused); a read
       error counts as not opened. */
    if (file) zksBufferAddFile(file, ZKS_FILE_LIMIT);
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
  newStringFunc = NULL;
  return result;
}
