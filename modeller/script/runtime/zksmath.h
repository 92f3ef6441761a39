/* The maths library of scripts: nineteen numeric functions over int and
   float, computed in double precision by the C library and narrowed to
   float. */
#ifndef ZKSMATH_H
#define ZKSMATH_H

#include <stdint.h>

#include "zkscript.h"

int32_t zksAbs(scriptMachineDef *m, int32_t a);
float zksFabs(scriptMachineDef *m, float a);
float zksSqrt(scriptMachineDef *m, float a);
/* ceil, floor and round give int: values beyond the int range saturate,
   not-a-number gives 0. round takes halves away from zero. */
int32_t zksCeil(scriptMachineDef *m, float a);
int32_t zksFloor(scriptMachineDef *m, float a);
int32_t zksRound(scriptMachineDef *m, float a);
float zksToFloat(scriptMachineDef *m, int32_t a);
float zksPi(scriptMachineDef *m);
float zksCos(scriptMachineDef *m, float a);
float zksSin(scriptMachineDef *m, float a);
float zksTan(scriptMachineDef *m, float a);
float zksAcos(scriptMachineDef *m, float a);
float zksAsin(scriptMachineDef *m, float a);
float zksAtan(scriptMachineDef *m, float a);
float zksAtan2(scriptMachineDef *m, float y, float x);
float zksExp(scriptMachineDef *m, float a);
float zksLog(scriptMachineDef *m, float a);
float zksLog10(scriptMachineDef *m, float a);
float zksPow(scriptMachineDef *m, float a, float b);

/* Registers the nineteen functions. */
int zkscriptSetMathLib(scriptMachineDef *m);

#endif
