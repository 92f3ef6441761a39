/* 12-bit fixed point (4096 is 1.0) and per-degree cosine and sine tables.
   The products and quotients avoid 64-bit arithmetic: outside the
   small-operand case both operands lose their 6 lowest bits first. */
#ifndef FIXED_H
#define FIXED_H

#include <math.h>

#define FIXED_ONE 4096

/* Filled once by initFixed, indexed by whole degrees 0 to 359. */
extern int fixedCosTable[360];
extern int fixedSinTable[360];
extern float floatCosTable[360];
extern float floatSinTable[360];

void initFixed(void);

static inline int floatToFixed(float x) { return (int)floor((double)x * 4096.0 + 0.5); }
static inline int doubleToFixed(double x) { return (int)floor(x * 4096.0 + 0.5); }
static inline float fixedToFloat(int a) { return (float)a / 4096.0f; }
static inline double fixedToDouble(int a) { return (double)a / 4096.0; }

static inline int fixedMul(int a, int b) {
  if ((a >> 6) == 0 || (b >> 6) == 0) return (int)(((unsigned)a * (unsigned)b)) >> 12;
  return (int)((unsigned)(a >> 6) * (unsigned)(b >> 6));
}
/* b must not be 0. */
static inline int fixedDiv(int a, int b) {
  if ((b >> 6) == 0) return (int)((unsigned)(a / b) << 12);
  return (int)((unsigned)(a / (b >> 6)) << 6);
}
static inline int fixedSquare(int a) { return fixedMul(a, a); }
/* Square root; 0 for a <= 0. */
int fixedSqrt(int a);

static inline int fixedCos(int degree) { return fixedCosTable[degree]; }
static inline int fixedSin(int degree) { return fixedSinTable[degree]; }
static inline float floatCos(int degree) { return floatCosTable[degree]; }
static inline float floatSin(int degree) { return floatSinTable[degree]; }

/* Arc cosine in degrees, fixed point. */
int fixedArcCos(int a);
float floatArcCos(float x);
static inline float floatSquare(float x) { return x * x; }

#endif
