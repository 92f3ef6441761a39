// ExpandRawText + ContractRawText over 64 MiB of random bytes (compare
// with `xxd -p | xxd -r -p` on the same bytes).
#include <RawText.h>

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

static void BM_ExpandAndContract64MiB(benchmark::State& state) {
  std::vector<char> bytes((size_t)64 << 20);
  std::mt19937 random(1);
  for (char& c : bytes) c = (char)random();
  for (auto _ : state) {
    const int32 count = ExpandRawText(nullptr, bytes.data(), (uint32)bytes.size(), true);
    std::vector<char> text((size_t)count + 1);
    ExpandRawText(text.data(), bytes.data(), (uint32)bytes.size(), true);
    text[(size_t)count] = 0;
    std::vector<char> back((size_t)ContractRawText(nullptr, text.data()));
    ContractRawText(back.data(), text.data());
    benchmark::DoNotOptimize(back.data());
  }
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)bytes.size());
}
BENCHMARK(BM_ExpandAndContract64MiB)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
