/* The last step of a compilation: the optimised abstract code becomes words
   of the script machine's code memory. Every variable gets its place
   (globals at data words from 0, parameters, locals and temporaries around
   the frame pointer R14, the result in R0); the machine's tables of
   globals, functions and source lines are filled. */
#ifndef ZKABSREG_H
#define ZKABSREG_H

#include "zkabscod.h"
#include "zksprog.h"

/* The most data words the globals of a script may take. */
#define ZKS_MAX_GLOBAL_WORDS (1 << 24)

/* Translates the list into the machine, whose code, data memory and tables
   it fills (the machine owns what it receives). Reports an error only when
   the globals do not fit the data memory; instructions lacking what their
   form needs produce no code. */
void absInstrToRegMachineProg(absInstrDef *list, scriptMachineDef *machine);

#endif
