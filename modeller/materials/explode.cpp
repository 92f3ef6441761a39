/* The particle explosion: its palette, particles and frames. */
#include "explode.h"

#include <math.h>
#include <stdlib.h>

#include "rasterdraw.h"
#include "rasterfilter.h"
#include "zkmem.h"

// Produces the frames of an explosion: initExplode builds the particles from the parameters and
// nextExplode advances them, and both scatter the particles' white dots on a fresh black raster.
// finishFrame then blurs that raster into greys and only afterwards maps the greys through
// explodePal. Particles, generator and frame count live in the caller's explodeDef. createParticle
// computes its steps for the nbFrames it finds there, so that value has to stay the same until the
// next initExplode.
#define EXPLODE_PI 3.141592653589793

/* red = i with its two low bits cleared; green from index 87 and blue
   from 182 rise by steps of 4 to 252 at index 254. */
static constexpr int explodeEntry(int i) {
  int red = i & ~3;
  int green = i <= 86 ? 0 : ((i - 86) * 3 / 2 + 3) & ~3;
  int blue = i <= 181 ? 0 : (((i - 181) * 31 + 8) / 9) & ~3;
  // At 255 the green formula gives 253 + 3 = 256, a ninth bit that would spill into the red byte;
  // the cap holds it at 252.
  if (green > 252) green = 252;
  if (blue > 252) blue = 252;
  return red << 16 | green << 8 | blue;
}

struct explodePalTable {
  int colors[256];
};
static constexpr explodePalTable makeExplodePal() {
  explodePalTable t{};
  for (int i = 0; i < 256; i++) t.colors[i] = explodeEntry(i);
  return t;
}
static constexpr explodePalTable explodePalFilled = makeExplodePal();
const int *const explodePal = explodePalFilled.colors;

static const int blurFilter[10] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 9};

// Masks the values the way storing them in the uint8_t fields cuts them: 256 frames count as 0 and
// are refused, a size of 300 passes as 44.
const char *explodeCheck(int nbFrames, int density, int size) {
  if ((nbFrames & 255) < 1) return "The number of frames must be at least 1 (and at most 255).";
  if ((density & 255) < 2) return "The density must be at least 2 (and at most 255).";
  if ((size & 255) < 10) return "The size must be at least 10 (and at most 255).";
  return NULL;
}

static int r(fxRandDef *g) { return fxRand(g) >> 4; }

particleDef *createParticle(explodeDef *state, int index) {
  particleDef *p = (particleDef *)gMalloc((int)sizeof(particleDef));
  int s = state->size, f = state->nbFrames, d = state->density;
  p->x = p->y = (int16_t)((s + 20) / 2);
  // h, from 0 to 29/40, is the share of the spread that goes into growing and l the share that
  // goes into flying, so a fast particle swells little.
  float h = (float)(r(&state->generator) % 30) / 40.0f, l = 1.0f - h;
  // Size 100 over 8 frames gives 90 / 16 = 5. A small size with many frames gives 0, and
  // drawParticle then draws nothing.
  p->radius = (uint16_t)((s - 10) / (2 * f));
  if (index == 0) {
    p->xStep = p->yStep = 0;
    p->radiusStep = (int16_t)((s * 0.5 - p->radius) / f);
    // d / 2 is the modulus here, which is why a density below 2 can't be used. 65 gives 32 to 63.
    p->density = (uint16_t)(d / 2 + r(&state->generator) % (d / 2));
  } else {
    int angle = r(&state->generator) % 360;
    float speed = ((float)(s / 2) * l) / (float)f;
    double radians = angle * EXPLODE_PI / 180;
    p->xStep = (int16_t)((float)cos(radians) * speed);
    p->yStep = (int16_t)((float)sin(radians) * speed);
    p->radiusStep = (int16_t)((float)(s / 2 - p->radius) * h / (float)f);
    // A low density can come out negative, as 2 + 0 - 15 = -13; abs keeps it from wrapping in the
    // unsigned field.
    p->density = (uint16_t)abs(d + r(&state->generator) % 30 - 15);
  }
  // Rounded down, so nbFrames steps can't take the density below zero: 63 over 8 frames loses 7 a
  // step and ends at 7.
  p->densityStep = (int16_t)(p->density / f);
  return p;
}

void drawParticle(rasterDef *raster, const particleDef *p, fxRandDef *g) {
  int radius = p->radius;
  // A zero radius would make the % below divide by zero.
  if (radius == 0) return;
  // Counts tries, not dots: radius 5 at density 60 makes 47, and those landing in the corners of
  // the square around the disc are dropped.
  long long n = (long long)((double)radius * radius * EXPLODE_PI * p->density / 100);
  for (long long i = 0; i < n; i++) {
    int dx = r(g) % (2 * radius) - radius, dy = r(g) % (2 * radius) - radius;
    if (dx * dx + dy * dy <= radius * radius) plotRaster(raster, p->x + dx, p->y + dy, 0x00FFFFFF);
  }
}

void updateParticle(particleDef *p) {
  p->radius = (uint16_t)(p->radius + p->radiusStep);
  p->x = (int16_t)(p->x + p->xStep);
  p->y = (int16_t)(p->y + p->yStep);
  p->density = (uint16_t)(p->density - p->densityStep);
}

void explodeConvertRaster(rasterDef *raster) {
  size_t n = (size_t)raster->width * raster->height;
  // Run once per frame, after the blur: a second pass would take the blue byte of a palette colour
  // for a grey level.
  for (size_t i = 0; i < n; i++) raster->pixels[i] = explodePal[raster->pixels[i] & 255];
}

void freeExplode(explodeDef *state) {
  if (state->particles) {
    for (int i = 0; i < state->nbParticles; i++) gFree(state->particles[i]);
    gFree(state->particles);
  }
  // Makes a second call harmless and lets nextExplode see that there are no particles.
  state->particles = NULL;
}

/* The blur passes and the palette; the raster given is freed. */
static rasterDef *finishFrame(rasterDef *raster, int nbBlur) {
  for (int i = 0; i < nbBlur && raster; i++) {
    rasterDef *blurred = filter3x3Raster(raster, blurFilter);
    // Freed even when the filter returned null; the loop then ends and the caller gets null.
    freeRaster(raster);
    raster = blurred;
  }
  if (raster) explodeConvertRaster(raster);
  return raster;
}

rasterDef *initExplode(explodeDef *state) {
  freeExplode(state);
  if (state->nbFrames < 1) state->nbFrames = 1;
  if (state->density < 2) state->density = 2;
  if (state->size < 10) state->size = 10;
  rasterDef *raster = newRaster(state->size + 20, state->size + 20, 0);
  if (!raster) return NULL;
  // Has to come before the particles, since createParticle and drawParticle both draw from this
  // generator.
  fxSrand(&state->generator, fxSeed());
  if (state->nbParticles > 0) {
    state->particles = (particleDef **)gMallocArray(state->nbParticles, sizeof(particleDef *));
    for (int i = 0; i < state->nbParticles; i++) {
      state->particles[i] = createParticle(state, i);
      drawParticle(raster, state->particles[i], &state->generator);
    }
  }
  state->curFrame = 0;
  return finishFrame(raster, state->nbBlur);
}

rasterDef *nextExplode(explodeDef *state) {
  rasterDef *raster = newRaster(state->size + 20, state->size + 20, 0);
  if (!raster) return NULL;
  // With 8 frames the first 8 calls move the particles; later ones scatter new dots over the same
  // discs.
  int moving = state->curFrame < state->nbFrames;
  for (int i = 0; state->particles && i < state->nbParticles; i++) {
    if (moving) updateParticle(state->particles[i]);
    drawParticle(raster, state->particles[i], &state->generator);
  }
  /* Held at 255 instead of wrapping to 0: a wrapped count would set the
     stopped particles moving again, their density run below zero. */
  if (state->curFrame < 255) state->curFrame++;
  return finishFrame(raster, state->nbBlur);
}
