// Mixing one 8192-frame output buffer (186 ms of sound) of a float stereo
// 44.1 kHz music player and a float mono 22.05 kHz effects player, as the
// maze game plays them.
#include <SharedAudio.h>
#include <SoundPlayer.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// Measures how fast the shared output mixes two players, one stereo at the output rate and one
// mono at half of it. The benchmark selects the pull sink, so mixing runs on its own thread inside
// PullOutput, and starts both players before the timed loop. Tone fills their buffers by repeating
// a sine table computed beforehand, which keeps the sine itself out of the measurement.
void Tone(void* cookie, void* buffer, size_t size, const media_raw_audio_format&) {
  const std::vector<float>* table = static_cast<const std::vector<float>*>(cookie);
  float* f = static_cast<float*>(buffer);
  for (size_t i = 0; i < size / 4; i++) f[i] = (*table)[i % table->size()];
}

void BM_MixMusicAndEffects(benchmark::State& state) {
  media_kit::SetAudioSink(media_kit::SinkKind::kPull);
  // Declared before the players, so it outlives them; Tone reads it through the cookie.
  std::vector<float> table(1000);
  for (size_t i = 0; i < table.size(); i++) table[i] = 0.3f * std::sin(i * 0.05f);
  media_raw_audio_format music = {44100.f, 2, media_raw_audio_format::B_AUDIO_FLOAT,
                                  B_MEDIA_HOST_ENDIAN, 1024 * 8};
  media_raw_audio_format effects = {22050.f, 1, media_raw_audio_format::B_AUDIO_FLOAT,
                                    B_MEDIA_HOST_ENDIAN, 8192};
  BSoundPlayer musicPlayer(&music, "music", Tone, nullptr, &table);
  BSoundPlayer effectsPlayer(&effects, "effects", Tone, nullptr, &table);
  musicPlayer.SetHasData(true);
  effectsPlayer.SetHasData(true);
  musicPlayer.Start();
  effectsPlayer.Start();
  std::vector<float> out(8192 * 2);
  for (auto _ : state) {
    media_kit::PullOutput(out.data(), 8192);
    benchmark::DoNotOptimize(out.data());
  }
  // A rate counter is divided by the elapsed time, giving output frames per second.
  state.counters["frames"] =
      benchmark::Counter(8192.0 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MixMusicAndEffects);

}  // namespace

BENCHMARK_MAIN();
