// The driver's hot paths on the simulated device: building the mode list
// with the divisor search for every base timing, and one vertical blank
// (acknowledge, deferred display start and cursor, wake-up check).
#include <SimMachine.h>

#include "i810.h"

#include <benchmark/benchmark.h>

namespace {

devinfo* open_device() {
  simkernel::SimOptions options;
  options.haveSettings = true;
  options.settings = "gfxmemsize 4M";
  simkernel::sim_reset(options);
  void* cookie = nullptr;
  if (init_driver() != B_OK || graphics_device_hooks.open(publish_devices()[0], 0, &cookie) != B_OK)
    return nullptr;
  simkernel::sim_set_logging(0, false);
  return static_cast<devinfo*>(cookie);
}

void close_device(devinfo* di) {
  graphics_device_hooks.free(di);
  uninit_driver();
  simkernel::sim_take_output();
}

void BM_ModeListAndClocks(benchmark::State& state) {
  devinfo* di = open_device();
  for (auto _ : state) {
    free(di->di_DispModes);
    di->di_DispModes = nullptr;
    calcmodes(di);
    for (const display_mode& m : mode_list) {
      float actual;
      int32 mm, n, p;
      benchmark::DoNotOptimize(
          ClockSelect(24000.0f, (float)m.timing.pixel_clock, &actual, &mm, &n, &p));
    }
    simkernel::sim_take_output();
  }
  close_device(di);
}
BENCHMARK(BM_ModeListAndClocks)->Unit(benchmark::kMicrosecond);

void BM_VerticalBlank(benchmark::State& state) {
  devinfo* di = open_device();
  const int line = simkernel::sim_interrupt_line(0);
  for (auto _ : state) {
    di->di_gfxcardctl->cc_IRQFlags = IRQF_SETFBBASE | IRQF_MOVECURSOR;
    simkernel::sim_set_reg32(0, 0x20A4, 0x80);
    benchmark::DoNotOptimize(simkernel::sim_raise_interrupt(line));
  }
  close_device(di);
}
BENCHMARK(BM_VerticalBlank);

}  // namespace

BENCHMARK_MAIN();
