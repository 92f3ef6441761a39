// Fuzz target: random code words run on a register machine under a small
// instruction budget, then listed by the disassembler. No crash, no leak, no
// access outside the machine's memories, whatever the words.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "regcpu.h"

namespace {

// Host functions the words may call: one takes objects from the heap, one
// frees what a word names, one reads a handle back.
int32_t takeObject(regMachineDef *m, const int32_t *args) {
  uint32_t h = 0;
  regMachineNewObject(m, args[0] & 0xfff, 1 + (args[1] & 7), nullptr, &h);
  return (int32_t)h;
}

int32_t freeObject(regMachineDef *m, const int32_t *args) {
  return regMachineFreeObject(m, (uint32_t)args[0], args[1] & 15);
}

int32_t readObject(regMachineDef *m, const int32_t *args) {
  int32_t *p = (int32_t *)regMachineResolve(m, (uint32_t)args[0], regMachineHandleKind(m, (uint32_t)args[0]));
  return p ? p[0] : -1;
}

void ignore(const char *, void *) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 4) return 0;
  regMachineDef m;
  initRegMachine(&m, 4096, 4096);
  m.errorFunc = ignore;
  m.budget = 4 * RM_CHECK_STEPS;
  // A heap as large as the largest block takeObject asks for: a script that
  // takes and frees the largest block in a loop clears 4 KiB a step. (Under
  // the default limit of 256 MiB a step of such a loop could clear that much,
  // and an input of five words outran the per-input time-out by minutes.)
  m.heapLimit = 1 << 12;
  regMachineLayoutData(&m, data[0] & 63);
  regMachineAddHostFunc(&m, takeObject);
  regMachineAddHostFunc(&m, freeObject);
  regMachineAddHostFunc(&m, readObject);
  size_t words = (size - 1) / 4;
  if (words > (size_t)m.codeSize - 1) words = (size_t)m.codeSize - 1;
  memcpy(m.code + 1, data + 1, words * 4);
  if (data[0] & 64) regMachineAddBreakpoint(&m, 1 + (data[0] >> 7));
  m.data[m.r[15]--] = 0;
  m.pc = 1;
  regMachineRun(&m);
  if (m.stopReason == RM_STOP_BREAKPOINT) regMachineRunNoBreak(&m);
  for (int i = 0; i < 32; i++) regMachineSingleStep(&m);
  FILE *out = fopen("/dev/null", "w");
  if (out) {
    regMachineDesassemble(&m, out);
    fclose(out);
  }
  freeRegMachine(&m);
  return 0;
}
