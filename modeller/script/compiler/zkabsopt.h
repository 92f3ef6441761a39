/* The peephole optimiser of the abstract code: removes redundant labels and
   jumps, shortens jump chains, turns a conditional jump over a jump into the
   opposite conditional jump, warns about declared locals never used and
   drops them, and lets temporaries whose lifetimes do not overlap share one
   frame word. Works in place on the list of a whole program; every pass is
   linear or n log n in the size of the list. */
#ifndef ZKABSOPT_H
#define ZKABSOPT_H

#include "zkabscod.h"

/* Runs the passes in order on the list, whose first instruction (a
   function's entry label) never changes; numbers the list from 0. Removed
   variables are freed; removed instructions stay in the pool. */
void windowOptimisation(absInstrDef *list);

/* The passes, in the order windowOptimisation runs them. */
void mergeJumpTargets(absInstrDef *list);
void threadJumps(absInstrDef *list);
void removeUselessJumps(absInstrDef *list);
void invertConditionalJumps(absInstrDef *list);
void computeLiveRanges(absInstrDef *list);
void coalesceTemporaries(absInstrDef *list);

#endif
