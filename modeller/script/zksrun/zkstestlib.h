/* The test library of script hosts: print functions, the host type tObj with
   the property x and the method bump, its subtype tSub, callBack, which runs
   a script function through the embedding interface again while the script
   waits in it, and intsOf, an iterator over a script's intDArray. */
#ifndef ZKSTESTLIB_H
#define ZKSTESTLIB_H

#include <stdio.h>

#include "zkscript.h"

/* Where the print functions and zksTestLibError write (stdout at first). */
void zksTestLibSetOutput(FILE *out);

/* Registration callback of zksCompile. */
void zksTestLibRegister(scriptMachineDef *m);

/* An error function for zkScriptRegisterErrorFunc: "error: text" and a line
   end on the output. */
void zksTestLibError(const char *text, void *data);

/* Frees the tObj records made so far; their handles on m (when given) go
   stale. */
void zksTestLibReset(scriptMachineDef *m);

#endif
