// Fuzz target: the same code words run plainly, under the debugger and in single steps must
// leave the same registers, flag, memory words, heap and messages. The first byte gives the
// stack limit (bits 0-5); the rest are code words from address 1, whose opcodes that name no
// instruction are folded onto the opcode table unless their top bit is set.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "regcpu.h"
#include "rmtwin.h"

namespace {

// Host functions the words may call: one computes, one takes heap blocks, one frees what a
// word names.
int32_t mix(regMachineDef *, const int32_t *args) { return (int32_t)((uint32_t)args[0] * 3u + (uint32_t)args[1]); }

int32_t takeObject(regMachineDef *m, const int32_t *args) {
  uint32_t h = 0;
  regMachineNewObject(m, args[0] & 0xfff, 1 + (args[1] & 7), nullptr, &h);
  return (int32_t)h;
}

int32_t freeObject(regMachineDef *m, const int32_t *args) {
  return regMachineFreeObject(m, (uint32_t)args[0], args[1] & 15);
}

bool isOpcode(int32_t op) {
  for (const regOpcodeDef *row = regOpcodeTable; row->name[0]; row++)
    if (row->opcode == op) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 5) return 0;
  int nbOps = 0;
  while (regOpcodeTable[nbOps].name[0]) nbOps++;
  std::string difference = rmCompareWays([&](regMachineDef *m) {
    regMachineAddHostFunc(m, mix);
    regMachineAddHostFunc(m, takeObject);
    regMachineAddHostFunc(m, freeObject);
    m->budget = RM_CHECK_STEPS;
    // A small heap, as large as the largest block takeObject asks for: a
    // script that fills it fails its allocations soon instead of copying and
    // comparing hundreds of megabytes, and one that takes and frees the
    // largest block in a loop clears 4 KiB a step. (With 1 MiB such a loop
    // of its 65536 steps took minutes of page faults under the sanitizers.)
    m->heapLimit = 1 << 12;
    m->stackLimit = data[0] & 63;
    size_t words = (size - 1) / 4;
    if (words > (size_t)m->codeSize - 1) words = (size_t)m->codeSize - 1;
    for (size_t i = 0; i < words; i++) {
      uint32_t w;
      memcpy(&w, data + 1 + 4 * i, 4);
      int32_t op = (int32_t)w >> 16;
      if (op >= 0 && !isOpcode(op)) w = (uint32_t)regOpcodeTable[op % nbOps].opcode << 16 | (w & 0xffff);
      m->code[1 + i] = w;
    }
    m->data[m->r[15]--] = 0;
    m->pc = 1;
  });
  if (!difference.empty()) {
    fprintf(stderr, "the ways of running differ: %s\n", difference.c_str());
    abort();
  }
  return 0;
}
