/* The random generator of the raster effects: every effect draws from a record of its own, seeded through one seam (the
 * clock unless a test fixed it), so the shared generators are never reseeded. */
#ifndef FXRAND_H
#define FXRAND_H

typedef struct fxRandDef {
  unsigned int state;
} fxRandDef;

/* Where effects take their seeds from; null restores the clock. */
typedef int (*fxSeedFn)(void);
void fxSetSeedSource(fxSeedFn source);
/* The seed a new effect starts from: the clock in seconds, or the
   source set above. */
int fxSeed(void);

void fxSrand(fxRandDef *generator, int seed);
/* The next value, 0 to 0x7FFFFFFF, like the C library's rand(). */
int fxRand(fxRandDef *generator);

#endif
