// The sound manager's two sound-thread jobs: mixing one effects buffer
// (8192 bytes, 2048 frames at 22.05 kHz = 92.9 ms of sound) and rendering
// one music stretch (1024 frames at 44.1 kHz = 23.2 ms); each should take
// well under 5 % of that.
#include "PelkSounds.h"

#include <SharedAudio.h>
#include <benchmark/benchmark.h>

#include <vector>

namespace {

struct Manager {
  Manager() {
    media_kit::SetAudioSink(media_kit::SinkKind::kPull);
    DefaultPrefs(&prefs);
    prefs.soundsInGame = 1;
    sounds = std::make_unique<PelkSounds>(MAZE_DATA, &prefs);
  }
  GamePrefs prefs;
  std::unique_ptr<PelkSounds> sounds;
};

const media_raw_audio_format kEffects = {22050.f, 1, media_raw_audio_format::B_AUDIO_FLOAT,
                                         B_MEDIA_LITTLE_ENDIAN, 8192};

void BM_EffectBufferWithTwoChannels(benchmark::State& state) {
  Manager m;
  std::vector<float> buffer(2048);
  for (auto _ : state) {
    m.sounds->PlayChannelSound(0, 1);
    m.sounds->PlayChannelSound(1, 2);
    PelkSounds::SoundStreamer(m.sounds.get(), buffer.data(), 8192, kEffects);
    benchmark::DoNotOptimize(buffer.data());
  }
}
BENCHMARK(BM_EffectBufferWithTwoChannels);

void BM_MusicStretch(benchmark::State& state) {
  Manager m;
  m.sounds->PlayIndexedMusic(m.sounds->MusicFileIndex("'dlaczego?'"), true);
  MADDriverClass* driver = m.sounds->Driver();
  const media_raw_audio_format format = driver->Player()->Format();
  std::vector<float> buffer(format.buffer_size / 4);
  for (auto _ : state) {
    if (driver->MusicEnd()) MADReset(driver->Driver());
    MADDriverClass::trackerStreamPlay(driver, buffer.data(), format.buffer_size, format);
    benchmark::DoNotOptimize(buffer.data());
  }
}
BENCHMARK(BM_MusicStretch);

}  // namespace

BENCHMARK_MAIN();
