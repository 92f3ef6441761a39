/* The fire animation: a heat map fed from a glowing source line below the picture, propagated upward with random jitter
 * and cooling, coloured through a fire palette; replayable from its seed; and its window "Fire Create". */
#ifndef FIRE_H
#define FIRE_H

#include "fxrand.h"
#include "raster.h"

/* The fire's state. It owns its heat map (null before the first
   initFire); release it with freeFire. */
typedef struct fireDef {
  int width, height;
  int decay;             /* the largest cooling per row plus one; at least 1 */
  int smooth;            /* the source line's moving-average half-width; 0 or more */
  int moreFire;          /* bound of the random heating of warm source cells; at least 1 */
  int fireIncrement;     /* added to hot source cells at each step */
  unsigned char *heat;   /* width x (height + 1): the picture, then the source line */
  unsigned char *source; /* the last row of heat */
  int seed;
  int size; /* width x height */
  fxRandDef generator;
} fireDef;

extern const int *const firePal; /* 256 colours indexed by heat */

/* Null when a fire can be made of these values, else the message telling
   why not: decay and more fire at least 1, width at least 6, height at
   least 1, smooth 0 or more, and the size within the editor's limit. */
const char *fireCheck(int width, int height, int decay, int smooth, int moreFire);

/* Frees the previous heat map, makes a new one for the fire's size and
   parameters, seeds the fire's generator by fxSeed (kept as the seed),
   lights the source line and returns the first frame, the caller's. Null
   (and no heat map) for values fireCheck refuses or when memory runs
   out. The fire increment counts within -255 .. 255. */
rasterDef *initFire(fireDef *fire);
/* Starts the same fire again from its seed: the frames that follow are
   those after initFire. Null before any initFire. */
rasterDef *rewindFire(fireDef *fire);
/* One step; a new width x height raster. Null before any initFire. */
rasterDef *nextFire(fireDef *fire);
void freeFire(fireDef *fire);

/* -a .. a and 0 .. a - 1 from the fire's generator. */
int fireSRand(fireDef *fire, int a);
int fireRand(fireDef *fire, int a);

/* Opens "Fire Create" beside the image editor (built at the first call,
   its texts kept) and returns at once; its buttons keep the editor's
   loop running. */
void fireWinOpen(void);
void fireWinClose(void);

#endif
