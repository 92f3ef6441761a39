// Compile time of scripts: a small one after the standard libraries, and
// generated functions of growing length, whose optimisation (label merging,
// jump threading, live ranges, sharing of temporaries) must grow no faster
// than the code.
#include <benchmark/benchmark.h>

#include <string>

#include "zkslib.h"
#include "zkscript.h"

namespace {

int compile(const std::string &source) {
  scriptMachineDef *m = zkScriptNewMachine(0);
  zkScriptAddStringCode(m, source.c_str());
  int result = zksCompile(nullptr, m, nullptr);
  zkScriptFreeMachine(m);
  return result;
}

void BM_CompileFib(benchmark::State &state) {
  const std::string source =
      "funcdef int fib(int n)\n"
      "{\n"
      "  if (n < 2) return n;\n"
      "  return fib(n - 1) + fib(n - 2);\n"
      "}\n";
  for (auto _ : state)
    if (!compile(source)) state.SkipWithError("compile failed");
}
BENCHMARK(BM_CompileFib)->Unit(benchmark::kMillisecond);

// A function of n statements, each with temporaries, a loop, a condition
// and a chain of jumps.
void BM_CompileLongFunction(benchmark::State &state) {
  std::string source = "funcdef int f(int a, int b) {\n  vardef int i, s;\n  s = 0;\n";
  for (int64_t n = 0; n < state.range(0); n++)
    source += "  for (i = 0; i < a; i++) { if (i > b) s = s + (a - i) * (b + i); else continue; }\n";
  source += "  return s;\n}\n";
  for (auto _ : state)
    if (!compile(source)) state.SkipWithError("compile failed");
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CompileLongFunction)->RangeMultiplier(4)->Range(256, 16384)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

BENCHMARK_MAIN();
