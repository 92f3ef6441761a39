// The "Uprg" round trip of an install's progress: the engine's sink sends
// the progress to the status view of a shown status window and waits for
// its "canceled" answer, once per 16 KiB chunk.
#include "StatusWindow.h"

#include "InstallMessages.h"

#include <Message.h>

#include <benchmark/benchmark.h>

namespace {

void BM_ProgressRoundTrip(benchmark::State& state) {
  StatusWindow* window = new StatusWindow(BRect(0, 0, 260, 90), "Install");
  StatusSink sink(window);
  BMessage start(kInstallExtract);
  start.AddInt32("item count", 1000);
  start.AddInt64("bytes", (int64)1 << 40);
  sink.Answer(&start);
  BMessage progress(kInstallBytes);
  progress.AddInt32("bytes", 16384);
  for (auto _ : state) benchmark::DoNotOptimize(sink.Answer(&progress));
  if (window->Lock()) window->Quit();
}
BENCHMARK(BM_ProgressRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
