/* zksrun: compiles a script file with the standard libraries and the test
   library, and runs its function main. */
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "safefile.h"
#include "zkslib.h"
#include "zksrunargs.h"
#include "zkstestlib.h"

static volatile sig_atomic_t interrupted;

static void onInterrupt(int) { interrupted = 1; }

/* The machine's stop function: Ctrl-C stops the script, not the host. */
static int stopRequested(void *) { return interrupted; }

static int usage(void) {
  fprintf(stderr, "usage: zksrun [-budget instructions] [-doc reference.html] script.zks\n");
  return 2;
}

int main(int argc, char **argv) {
  zksRunOptions options;
  if (!zksRunParseArguments(argc, argv, &options)) return usage();
  /* Scripts write files: a write past the file-size limit fails as any
     refused write rather than ending the run. */
  safeFileIgnoreSizeSignal();
  const long long budget = options.budget;
  const char *doc = options.doc, *path = options.path;

  zkScriptKeepDoc(doc != NULL);
  scriptMachineDef *m = zkScriptNewMachine(0);
  if (!m) return 2;
  int compiled = zksCompile(path, m, zksTestLibRegister);
  if (doc && !zkScriptSaveDoc(m, doc)) fprintf(stderr, "zksrun: cannot write %s\n", doc);
  int32_t adr = zkScriptGetFuncAdr(m, "main");
  if (!compiled || !adr) {
    if (compiled) fprintf(stderr, "zksrun: %s has no function main\n", path);
    zkScriptFreeMachine(m);
    return 2;
  }

  zkScriptRegisterErrorFunc(m, zksTestLibError, NULL);
  if (budget >= 0) zkScriptSetBudget(m, budget);
  signal(SIGINT, onInterrupt);
  zkScriptSetStopFunc(m, stopRequested, NULL);
  int returned = zkScriptRunFunc(m, adr);
  zkScriptUnstack(m, 0);
  fflush(stdout);
  if (!returned) fprintf(stderr, "zksrun: the run of main was stopped\n");
  zksTestLibReset(m);
  zkScriptFreeMachine(m);
  return returned ? 0 : 3;
}
