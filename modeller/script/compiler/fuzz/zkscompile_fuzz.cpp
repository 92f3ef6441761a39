// Compiles arbitrary text as a script, after the standard libraries, into a
// fresh machine that is then freed; nothing is run. The compile messages
// that the driver writes to the standard error stream go nowhere, so that
// the fuzzer's own reports stay readable.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include "zksbuf.h"
#include "zkscomp.h"
#include "zkscript.h"

static FILE *nowhere;

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  nowhere = fopen("/dev/null", "w");
  if (!nowhere) abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > (1 << 20)) return 0;
  scriptMachineDef *machine = zkScriptNewMachine(1);
  if (!machine) return 0;
  /* The text given before the compilation is the script itself. */
  zksBufferAddBytes((const char *)data, (int)size);
  FILE *real = stderr;
  stderr = nowhere;
  zksCompile(NULL, machine, NULL);
  stderr = real;
  zkScriptFreeMachine(machine);
  return 0;
}
