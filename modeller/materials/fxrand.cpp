/* The effects' random generator (a permuted congruential step) and its seed seam. */
#include "fxrand.h"

#include <time.h>

static fxSeedFn seedSource;

void fxSetSeedSource(fxSeedFn source) { seedSource = source; }

int fxSeed(void) { return seedSource ? seedSource() : (int)time(NULL); }

void fxSrand(fxRandDef *generator, int seed) { generator->state = (unsigned int)seed * 2654435761u + 1u; }

int fxRand(fxRandDef *generator) {
  unsigned int s = generator->state = generator->state * 747796405u + 2891336453u;
  unsigned int word = ((s >> ((s >> 28) + 4u)) ^ s) * 277803737u;
  return (int)(((word >> 22) ^ word) >> 1);
}
