/* The maths library of scripts and its registration. */
#include "zksmath.h"

#include <math.h>

/* A double converted to int by truncation, saturated at the int range. */
static int32_t toInt(double v) {
  // Only NaN differs from itself. It has to be caught first, because both range tests below are
  // false for NaN and it would reach the cast, which is undefined for it.
  if (v != v) return 0;
  // Casting a double outside the int range is undefined, so both ends are cut off before the cast:
  // 3e9 gives 2147483647 and -3e9 gives -2147483648. Infinities end here too.
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return (int32_t)v;
}

// The negation is done in unsigned arithmetic, where it wraps instead of overflowing. The smallest
// int has no positive counterpart and comes back unchanged.
int32_t zksAbs(scriptMachineDef *, int32_t a) { return a < 0 ? (int32_t)(0u - (uint32_t)a) : a; }
float zksFabs(scriptMachineDef *, float a) { return (float)fabs((double)a); }
// A negative argument gives NaN, which goes back to the script as a float.
float zksSqrt(scriptMachineDef *, float a) { return (float)sqrt((double)a); }
// A whole number is its own ceiling: 1.2 gives 2, 2.0 gives 2 and -1.8 gives -1.
int32_t zksCeil(scriptMachineDef *, float a) { return toInt(ceil((double)a)); }
int32_t zksFloor(scriptMachineDef *, float a) { return toInt(floor((double)a)); }
int32_t zksRound(scriptMachineDef *, float a) {
  // Each sign is pushed half a unit away from zero and then cut back: 2.5 becomes 3.0 and gives 3,
  // -2.5 becomes -3.0 and gives -3. Adding in double matters: in float, the value just below 0.5
  // would round up to 1.0. Zero and NaN take the second branch and both give 0.
  return a > 0 ? toInt(floor((double)a + 0.5)) : toInt(ceil((double)a - 0.5));
}
// A float holds 24 significant bits, so large ints are rounded: 16777217 becomes 16777216.
float zksToFloat(scriptMachineDef *, int32_t a) { return (float)a; }
float zksPi(scriptMachineDef *) { return (float)M_PI; }
float zksCos(scriptMachineDef *, float a) { return (float)cos((double)a); }
float zksSin(scriptMachineDef *, float a) { return (float)sin((double)a); }
float zksTan(scriptMachineDef *, float a) { return (float)tan((double)a); }
float zksAcos(scriptMachineDef *, float a) { return (float)acos((double)a); }
float zksAsin(scriptMachineDef *, float a) { return (float)asin((double)a); }
float zksAtan(scriptMachineDef *, float a) { return (float)atan((double)a); }
// y comes first, as in the C library; the signs of both arguments choose the quadrant.
float zksAtan2(scriptMachineDef *, float y, float x) { return (float)atan2((double)y, (double)x); }
float zksExp(scriptMachineDef *, float a) { return (float)exp((double)a); }
// Zero gives minus infinity and a negative argument NaN; log10 behaves the same way.
float zksLog(scriptMachineDef *, float a) { return (float)log((double)a); }
float zksLog10(scriptMachineDef *, float a) { return (float)log10((double)a); }
float zksPow(scriptMachineDef *, float a, float b) { return (float)pow((double)a, (double)b); }

// Each declaration lists the parameters in the order of the host function, without the leading
// machine pointer.
static const struct {
  const char *declaration;
  regHostFunc f;
  const char *doc;
} mathFuncs[] = {
    {"extern funcdef int abs(int a);", ZKS_HOST(zksAbs), "Returns the absolute value af the integer a ('a = abs(a)')"},
    {"extern funcdef float fabs(float a);", ZKS_HOST(zksFabs),
     "Returns the absolute value af the float a ('a = fabs(a)')"},
    {"extern funcdef float sqrt(float a);", ZKS_HOST(zksSqrt),
     "Returns the square root of the float a ('b = sqrt(a)')"},
    {"extern funcdef int ceil(float a);", ZKS_HOST(zksCeil),
     "Returns the integer part + 1 of the float a ('b = ceil(1.8)'"},
    {"extern funcdef int floor(float a);", ZKS_HOST(zksFloor),
     "Returns the greatest integer not above the float a ('b = floor(1.8)')"},
    {"extern funcdef int round(float a);", ZKS_HOST(zksRound),
     "Returns the nearest integer to the float a, halves away from zero ('b = round(2.5)')"},
    {"extern funcdef float toFloat(int a);", ZKS_HOST(zksToFloat), "Converts int to float."},
    {"extern funcdef float pi(void);", ZKS_HOST(zksPi), "Returns the pi Constant"},
    {"extern funcdef float cos(float a);", ZKS_HOST(zksCos), "Returns the cosine of the float a ('b = cos(pi())')"},
    {"extern funcdef float sin(float a);", ZKS_HOST(zksSin), "Returns the sine of the float a ('b = sin(pi())')"},
    {"extern funcdef float tan(float a);", ZKS_HOST(zksTan), "Returns the tangent of the float a ('b = tan(pi())')"},
    {"extern funcdef float acos(float a);", ZKS_HOST(zksAcos), "Returns the arccosine of the float a ('b = acos(a)')"},
    {"extern funcdef float asin(float a);", ZKS_HOST(zksAsin), "Returns the arcsine of the float a ('b = asin(a)')"},
    {"extern funcdef float atan(float a);", ZKS_HOST(zksAtan), "Returns the arctangent of the float a ('b = atan(a)')"},
    {"extern funcdef float atan2(float y, float x);", ZKS_HOST(zksAtan2),
     "Returns the arctangent of the float y/x ('b = atan2(y, x)')"},
    {"extern funcdef float exp(float a);", ZKS_HOST(zksExp),
     "Returns the exponentiation of the float a ('b = exp(a)')"},
    {"extern funcdef float log(float a);", ZKS_HOST(zksLog),
     "Returns the neperian logarithm of the float a ('b = log(a)')"},
    {"extern funcdef float log10(float a);", ZKS_HOST(zksLog10),
     "Returns the decimal logarithm of the float a ('b = log10(a)')"},
    {"extern funcdef float pow(float a, float b);", ZKS_HOST(zksPow),
     "Returns a raised at the power b ('c = pow(a, b)')"},
};

// The heading and the close bracket the registrations, so the functions are documented in one
// section. The result is that of the last registration; an earlier failure does not show in it.
int zkscriptSetMathLib(scriptMachineDef *m) {
  zksDocHeading(m, 1, "math", "Math functions");
  int result = 1;
  for (const auto &f : mathFuncs) result = zkScriptRegisterFunc(m, f.f, f.declaration, f.doc);
  zksDocClose(m);
  return result;
}
