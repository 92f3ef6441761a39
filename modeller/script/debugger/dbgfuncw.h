/* The "Function Call" window: prepares a call of a script function with
   typed-in arguments, which the source debug window then runs or steps. */
#ifndef DBGFUNCW_H
#define DBGFUNCW_H

#include "zkscript.h"

/* Opens the window modally on the machine and returns when it is closed.
   "Call" (or Enter in an argument field) empties the stack, pushes the
   arguments converted by their types (bool, char, int, float), the return
   address 0, and puts the program counter on the function without running
   it. A parameter of another type gives a "Call Error" box and no call is
   prepared; a function of more than eight parameters cannot be called. */
void zksFuncWinOpen(scriptMachineDef *m);

#endif
