// Compiles arbitrary text as a script into a fresh machine that is then
// freed; nothing is run. Declaring the standard libraries takes most of a
// compilation, so most runs go without: a first byte from 0x80 up picks the
// libraries declared before the script (its low six bits, ZKS_LIB_...) and
// is not in it; otherwise the whole input is the script, alone. The
// compile messages that the driver writes to the standard error stream go
// nowhere, so that the fuzzer's own reports stay readable.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include "zksbuf.h"
#include "zkslib.h"
#include "zkscript.h"

static FILE *nowhere;

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  nowhere = fopen("/dev/null", "w");
  if (!nowhere) abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0 || size > (1 << 20)) return 0;
  scriptMachineDef *machine = zkScriptNewMachine(1);
  if (!machine) return 0;
  const int picks = data[0] >= 0x80;
  /* The text given before the compilation is the script itself. */
  zksBufferAddBytes((const char *)data + picks, (int)size - picks);
  FILE *real = stderr;
  stderr = nowhere;
  zksCompileWith(NULL, machine, NULL, picks ? data[0] & ZKS_LIB_ALL : 0);
  stderr = real;
  zkScriptFreeMachine(machine);
  return 0;
}
