// Rows of the summary table that scripts/run-benchmarks prints at its end:
// a benchmark that times our work and a peer's side by side labels both
// runs with the same work, and the script pairs them.
//
// How to add a row: in the benchmark timing ours call
//   bench_rows::Ours(state, "read a 1M-triangle OBJ");
// and in the one timing the peer
//   bench_rows::Peer(state, "read a 1M-triangle OBJ", "assimp");
// (after the timing loop; the label is the whole mechanism, so nothing else
// is registered anywhere). The script runs every *_bench program with JSON
// output and prints `| work | ours | peer | ratio |`, ratio = peer time /
// ours, from the median of the repetitions when there are any, else the
// reported time. Pass Measure::kCpu to both sides to compare CPU time
// instead of real time (a peer that idles while it starts). A benchmark
// whose sides should share the machine's changing load runs one iteration
// per repetition and uses InterleavedMain for BENCHMARK_MAIN.
//
// Header only, for benchmark programs; no threads of its own.
#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace bench_rows {

enum class Measure { kReal, kCpu };

inline std::string Label(const std::string& work, const std::string& side, Measure measure) {
  return "row: " + work + " | " + side + (measure == Measure::kCpu ? " | cpu" : "");
}

// Labels the run of `state` as our side of `work`.
inline void Ours(benchmark::State& state, const std::string& work,
                 Measure measure = Measure::kReal) {
  state.SetLabel(Label(work, "ours", measure));
}

// Labels the run of `state` as the peer `peer` doing `work`.
inline void Peer(benchmark::State& state, const std::string& work, const std::string& peer,
                 Measure measure = Measure::kReal) {
  state.SetLabel(Label(work, "peer " + peer, measure));
}

// BENCHMARK_MAIN with the repetitions of all benchmarks interleaved at
// random (a flag on the command line still overrides it).
inline int InterleavedMain(int argc, char** argv) {
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  std::vector<char*> args(argv, argv + argc);
  args.insert(args.begin() + 1, interleave);
  int count = (int)args.size();
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench_rows
