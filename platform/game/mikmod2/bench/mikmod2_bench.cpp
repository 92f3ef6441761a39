// The falling-block game's sound path for one 8192-frame stream buffer
// (186 ms of sound): the software mixer's 32768 bytes of a four-channel
// module with two effect voices, and the stream handing 8192 frames of
// 16-bit stereo to the shared output.
#include <mikmod2.h>

#include <SharedAudio.h>
#include <StreamingGameSound.h>

#include "ModuleFixture.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

void BM_MixerWritesOneStreamBuffer(benchmark::State& state) {
  ML_RegisterLoader(&load_uni);
  // With no driver given, just the silent one is registered, so device 1 below is it and MD_Update
  // never waits for a ring buffer.
  MD_RegisterDriver(nullptr);
  md_device = 1;
  md_mixfreq = 44100;
  md_mode = DMODE_16BITS | DMODE_STEREO;
  md_numchn = 2;
  MD_Init();
  MD_PlayStart();
  char name[] = "/tmp/mikmod2_bench.XXXXXX";
  int fd = mkstemp(name);
  const std::string module = media_test::MakeModule(4, 6);
  if (write(fd, module.data(), module.size()) != static_cast<ssize_t>(module.size())) return;
  lseek(fd, 0, SEEK_SET);
  FILE* file = fdopen(fd, "rb");
  UNIMOD* mod = ML_LoadFP(file);
  fclose(file);
  unlink(name);
  MP_Init(mod);
  // Raises the total from 2 to 4 + 2 = 6 voices; MD_Update then hands the new split to the library
  // before timing starts.
  md_numchn = static_cast<UBYTE>(mod->numchn + 2);
  MD_Update();
  std::vector<SBYTE> buffer(32768);
  for (auto _ : state) {
    // Calls the mixer directly, so neither a driver nor the ring is part of the measured time.
    VC_WriteBytes(buffer.data(), static_cast<ULONG>(buffer.size()));
    benchmark::DoNotOptimize(buffer.data());
  }
  // Stops the player before freeing, as this module is the one MP_Init started.
  ML_Free(mod);
  MD_PlayStop();
  MD_Exit();
}
BENCHMARK(BM_MixerWritesOneStreamBuffer);

// The cookie must hold at least `bytes` bytes; here 8192 frames x 2 channels x 2 bytes = 32768.
void Copy(void* cookie, void* buffer, size_t bytes, BStreamingGameSound*) {
  memcpy(buffer, cookie, bytes);
}

void BM_StreamReachesTheOutput(benchmark::State& state) {
  media_kit::SetAudioSink(media_kit::SinkKind::kPull);
  // Declared before the sound, so it outlives the hook reading it.
  std::vector<int16> source(8192 * 2);
  for (size_t i = 0; i < source.size(); i++) source[i] = static_cast<int16>(i * 13);
  gs_audio_format format = {44100.f, 2, gs_audio_format::B_GS_S16, B_MEDIA_HOST_ENDIAN, 0};
  BStreamingGameSound sound(8192, &format, 2);
  sound.SetStreamHook(Copy, source.data());
  sound.StartPlaying();
  std::vector<float> out(8192 * 2);
  for (auto _ : state) {
    // Pulls one stream buffer's worth of frames per iteration.
    media_kit::PullOutput(out.data(), 8192);
    benchmark::DoNotOptimize(out.data());
  }
  sound.StopPlaying();
}
BENCHMARK(BM_StreamReachesTheOutput);

}  // namespace

BENCHMARK_MAIN();
