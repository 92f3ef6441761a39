// The game's sound path for one 8192-frame stream buffer (about 186 ms of
// sound): an archive module and two effects restarted every buffer, mixed
// on a timer thread through the glue into the output driver's ring and
// pulled by the stream. The counter play_time_pct is the share of the
// buffer's play time this takes (the target is under 5).
#include "QVSound.h"
#include "VrlxFiles.h"

#include <SharedAudio.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

constexpr size_t kFrames = 8192;

void BM_MixOneStreamBufferOfMusicAndEffects(benchmark::State& state) {
  media_kit::SetAudioSink(media_kit::SinkKind::kPull);
  if (vrlx_init(VRELLIX_DATA "/vrlx.dat") != 0 || !init_sound(2, 44100, 1, 1, 1)) {
    state.SkipWithError("no archive or no sound");
    return;
  }
  for (int32 k = 0; k < kSampleCount; k++) load_sound_fp(k, vrlx_open_fp(sample_entry(k)));
  play_uni_fp(vrlx_open_fp(kFirstMusicEntry));
  set_music_volume(100);
  std::atomic<bool> running{true};
  std::thread timer([&running] {
    while (running) single_timer_handler();
  });
  std::vector<float> out(kFrames * 2);
  int32 effect = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    play_sound(effect % kSampleCount, 0, 90, 64);
    play_sound((effect + 5) % kSampleCount, 1, 90, 192);
    effect++;
    media_kit::PullOutput(out.data(), kFrames);
    benchmark::DoNotOptimize(out.data());
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  state.counters["play_time_pct"] =
      100.0 * seconds / double(state.iterations()) / (double(kFrames) / 44100.0);
  // The timer thread's last update waits for a free buffer: one more pull.
  running = false;
  media_kit::PullOutput(out.data(), kFrames);
  timer.join();
  sound_shut_down();
  vrlx_close();
}
BENCHMARK(BM_MixOneStreamBufferOfMusicAndEffects)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
