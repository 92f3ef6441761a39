// The 3x3 and 5x5 convolutions of a 4096 x 4096 layer on one and on two
// threads.
#include <benchmark/benchmark.h>

#include <memory>

#include "BitmapTools.h"

namespace {

// Times whole-layer convolutions in wall-clock terms. Each benchmark sets the CPU count from its
// argument, makes a synthetic layer the global painting context, then loops over the filter alone.
class Layer {
 public:
  Layer() : bitmap(BRect(0, 0, 4095, 4095), B_RGBA32) {
    uint8* bits = static_cast<uint8*>(bitmap.Bits());
    // The i / 4096 term shifts the 256-byte pattern, so rows of 16384 bytes differ by 4.
    for (int32 i = 0; i < bitmap.BitsLength(); i++) bits[i] = uint8(i * 7 + i / 4096);
    info = {1, 15, &bitmap};
    BitmapToolsInit(nullptr, &info, nullptr);
  }
  BBitmap bitmap;
  bitmap_layer_info info;
};

void Filter3x3Box(benchmark::State& state) {
  ScopedCpuCount cpus(int32(state.range(0)));
  Layer layer;
  // Must follow cpus, so BTsystem is read under this run's count.
  get_system_info(&BTsystem);
  for (auto _ : state)
    Filter3x3(BRect(0, 0, 4095, 4095), 1, 1, 1, 1, 1, 1, 1, 1, 1, 9, 0, 0, 100, false);
}

void Filter5x5Gauss(benchmark::State& state) {
  ScopedCpuCount cpus(int32(state.range(0)));
  Layer layer;
  get_system_info(&BTsystem);
  // The weights sum to the divisor, 16 * 16 = 256, so flat areas keep their value.
  for (auto _ : state)
    Filter5x5(BRect(0, 0, 4095, 4095), 1, 4, 6, 4, 1, 4, 16, 24, 16, 4, 6, 24, 36, 24, 6, 4, 16, 24,
              16, 4, 1, 4, 6, 4, 1, 256, 0, 0, 100, false);
}

}  // namespace

// Real time, because the main thread's CPU time would leave out work done on other threads.
BENCHMARK(Filter3x3Box)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Filter5x5Gauss)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
