/* The particle explosion: a core and particles of random white dots flying out from the centre, frame by frame blurred
 * and coloured through a fire palette; and its window "Create Explosions" (explwin.cpp). */
#ifndef EXPLODE_H
#define EXPLODE_H

#include <stdint.h>

#include "fxrand.h"
#include "raster.h"

typedef struct particleDef {
  int16_t x, y; /* the centre in frame pixels */
  uint16_t radius;
  int16_t radiusStep;  /* added at each step */
  uint16_t density;    /* dots per 100 pixels of the disc */
  int16_t densityStep; /* subtracted at each step */
  int16_t xStep, yStep;
} particleDef;

/* The explosion's state. It owns its particles (none before the first
   initExplode); release them with freeExplode. */
typedef struct explodeDef {
  uint8_t nbParticles;
  particleDef **particles;
  uint8_t nbFrames; /* the particles move over this many steps */
  uint8_t curFrame; /* steps made since initExplode; stays at 255 */
  uint8_t size;     /* frames are (size + 20) x (size + 20) */
  uint8_t nbBlur;
  uint8_t density; /* dots in percent of a disc's area */
  fxRandDef generator;
} explodeDef;

/* 256 colours from black through red, orange and yellow to near white,
   indexed by a grey level. */
extern const int *const explodePal;

/* Whether an explosion can be made of these values (after the 8-bit
   wrap): at least one frame, a density of 2 or more, a size of 10 or
   more. Returns null when it can, else the message telling why not. */
const char *explodeCheck(int nbFrames, int density, int size);

/* Frees the previous particles, makes new ones (index 0 the core) and
   returns the first frame, the caller's; the current frame becomes 0.
   Values explodeCheck refuses are raised to its minimums first. Null
   when memory runs out. Seeds the explosion's generator by fxSeed. */
rasterDef *initExplode(explodeDef *state);
/* Moves the particles one step while the current frame is below the
   frame count, returns the next frame (black before any initExplode) and
   counts the frame. */
rasterDef *nextExplode(explodeDef *state);
void freeExplode(explodeDef *state);

particleDef *createParticle(explodeDef *state, int index);
void drawParticle(rasterDef *raster, const particleDef *particle, fxRandDef *generator);
void updateParticle(particleDef *particle);
/* In place: every pixel becomes explodePal at its blue byte. */
void explodeConvertRaster(rasterDef *raster);

/* Opens "Create Explosions" beside the image editor (built at the first
   call, its texts kept) and returns at once; its buttons keep the
   editor's loop running. */
void explWinOpen(void);
void explWinClose(void);

#endif
