/* 12-bit fixed point: the per-degree cosine and sine tables, square root
   and arc cosine. */
#include "fixed.h"

#include <stdint.h>

int fixedCosTable[360];
int fixedSinTable[360];
float floatCosTable[360];
float floatSinTable[360];

// Must run before any table lookup, fixedArcCos included; until then the tables hold zeros.
void initFixed(void) {
  for (int i = 0; i < 360; i++) {
    double angle = i * 3.141592653589793 / 180.0;
    floatCosTable[i] = (float)cos(angle);
    floatSinTable[i] = (float)sin(angle);
    fixedCosTable[i] = floatToFixed(floatCosTable[i]);
    fixedSinTable[i] = floatToFixed(floatSinTable[i]);
  }
}

// Newton's iteration averaging x and a / x: for 16384 (4.0) x goes 10240, 8384, 8192 (2.0).
int fixedSqrt(int a) {
  if (a <= 0) return 0;
  int x = a;
  int next = x;
  for (int step = 0; step < 17; step++) {
    // 64-bit, since a large x plus the quotient can overflow an int.
    next = (int)(((int64_t)x + fixedDiv(a, x)) >> 1);
    int diff = next - x;
    if (diff > -6 && diff < 6) break;
    x = next;
  }
  return next;
}

int fixedArcCos(int a) {
  if (a > FIXED_ONE) return 0;
  if (a < -FIXED_ONE) return 180 * FIXED_ONE;
  int i = a > 0 ? 45 : 135;
  // Cosine falls from 0 to 180 degrees, so stepping by whole degrees reaches the interval holding
  // a: 2048 stops at i = 59.
  while (i > 0 && i < 179 && !(fixedCosTable[i + 1] <= a && a <= fixedCosTable[i])) {
    if (fixedCosTable[i] < a)
      i--;
    else
      i++;
  }
  int span = fixedCosTable[i + 1] - fixedCosTable[i];
  return i * FIXED_ONE + (span ? fixedDiv(a - fixedCosTable[i], span) : 0);
}

// No clamping here, unlike fixedArcCos: x outside -1 to 1 gives NaN.
float floatArcCos(float x) { return (float)(acos(x) * 180.0 / 3.141592653589793); }
