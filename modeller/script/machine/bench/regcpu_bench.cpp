// The register machine alone on hand-assembled code: recursive fib(24) and a
// loop of integer, float and comparison instructions on registers and frame
// words, each run plainly (decoded instructions) and under the debugger's
// stepping (a breakpoint that is never reached). Each benchmark checks its
// result.
#include <benchmark/benchmark.h>

#include "rmasm.h"

namespace {

// sum of i * 3 - (i & 7) over i < n in R1, with a float accumulator in a frame
// word and a count of the i that are >= half of n in R3.
void rmMixedLoop(RmAsm &a) {
  const int F = RM_DST_IDX, S = RM_SRC_IDX;
  a.label("loop").entry(2);
  a.ins(RM_MOV, RM_DST_REG, 5, S, 14, 3).ins(RM_MOV, RM_DST_REG, 6, RM_SRC_REG, 5);
  a.ri(RM_RSHIFT, 6, 1).ri(RM_MOV, 1, 0).ri(RM_MOV, 2, 0).ri(RM_MOV, 3, 0);
  a.ins(RM_MOV, F, 14, RM_SRC_IMM, 0, 0, 0);
  a.label("top").rr(RM_ISL, 2, 5).jump(RM_JF, "done");
  a.rr(RM_MOV, 4, 2).ri(RM_MULT, 4, 3).rr(RM_MOV, 7, 2).ri(RM_AND, 7, 7).rr(RM_SUB, 4, 7);
  a.rr(RM_ADD, 1, 4);
  a.ins(RM_ADDF, F, 14, RM_SRC_IMM, 0, 0, 0x3f800000);
  a.rr(RM_ISGE, 2, 6).jump(RM_JF, "low").r(RM_INC, 3).label("low");
  a.r(RM_INC, 2).jump(RM_JMP, "top");
  a.label("done").rr(RM_MOV, 0, 1).exit(2);
}

int64_t mixedLoopSum(int32_t n) {
  int64_t sum = 0;
  for (int32_t i = 0; i < n; i++) sum += i * 3 - (i & 7);
  return sum;
}

// Runs the program's function on one argument, plainly or stepped.
int32_t callOnce(regMachineDef *m, int32_t start, int32_t arg, bool stepped) {
  regMachineLayoutData(m, 0);
  m->data[m->r[15]--] = arg;
  m->data[m->r[15]--] = 0;
  m->pc = start;
  m->steps = 0;
  if (stepped)
    regMachineRun(m);
  else
    regMachineRunNoBreak(m);
  return m->r[0];
}

void runBench(benchmark::State &state, void (*program)(RmAsm &), const char *label, int32_t arg, int32_t expected,
              bool stepped) {
  regMachineDef m;
  initRegMachine(&m, 4096, 4096);
  RmAsm a;
  program(a);
  int32_t start = a.load(&m, label);
  if (stepped) regMachineAddBreakpoint(&m, -1);
  for (auto _ : state) {
    int32_t r = callOnce(&m, start, arg, stepped);
    if (m.stopReason != RM_STOP_HALT || r != expected) state.SkipWithError("wrong result");
  }
  state.counters["instructions"] =
      benchmark::Counter((double)m.steps * (double)state.iterations(), benchmark::Counter::kIsRate);
  freeRegMachine(&m);
}

void BM_FibPlain(benchmark::State &state) { runBench(state, rmFib, "fib", 24, 46368, false); }
void BM_FibStepped(benchmark::State &state) { runBench(state, rmFib, "fib", 24, 46368, true); }
void BM_MixedLoopPlain(benchmark::State &state) {
  runBench(state, rmMixedLoop, "loop", 200000, (int32_t)mixedLoopSum(200000), false);
}
void BM_MixedLoopStepped(benchmark::State &state) {
  runBench(state, rmMixedLoop, "loop", 200000, (int32_t)mixedLoopSum(200000), true);
}

}  // namespace

BENCHMARK(BM_FibPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FibStepped)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixedLoopPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixedLoopStepped)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
