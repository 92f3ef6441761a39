// A host object holding a vector of words, and the two host functions that
// read and write one of its words, for the machine's tests of declared vector
// forms: what a run does in place of the calls must agree with these.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "regcpu.h"

/* Laid out unlike the script library's arrays, so that only the declared
   offsets can find its count and words. */
struct WordVector {
  int32_t spare;
  int32_t *words;
  int32_t count;
};
const regWordVectorDef kWordVector = {RM_KIND_ARRAY, (int32_t)offsetof(WordVector, count),
                                      (int32_t)offsetof(WordVector, words)};

/* How many times the host functions below ran. Tests only; one thread. */
inline int wordVectorCalls = 0;

/* The word args[1] of the vector of handle args[0]; none past its ends or
   for a handle of anything else. */
inline int32_t *wordOf(regMachineDef *m, const int32_t *args) {
  wordVectorCalls++;
  auto *v = static_cast<WordVector *>(regMachineResolve(m, (uint32_t)args[0], RM_KIND_ARRAY));
  return v && args[1] >= 0 && args[1] < v->count ? &v->words[args[1]] : nullptr;
}
inline int32_t vectorGet(regMachineDef *m, const int32_t *args) {
  int32_t *w = wordOf(m, args);
  return w ? *w : 0;
}
inline int32_t vectorSet(regMachineDef *m, const int32_t *args) {
  if (int32_t *w = wordOf(m, args)) *w = args[2];
  return 0;
}
