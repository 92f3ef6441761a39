/* The position rule shared by the colour and monochrome palette lookups. */
#ifndef PALRAMP_H
#define PALRAMP_H

#include <math.h>

/* A lookup position brought into 0 to 255 by whole turns of 256; a position
   that lands between 255 and 256 counts as 0, as does a position that is
   not a number. */
static inline float wrapPalettePosition(float x) {
  if (!isfinite(x)) return 0.0f;
  if (x < 0.0f || x > 255.0f) {
    x = fmodf(x, 256.0f);
    if (x < 0.0f) x += 256.0f;
    if (x > 255.0f) x -= 256.0f;
    if (x < 0.0f) x = 0.0f;
  }
  return x;
}

#endif
