// Rendering music: one stretch of 1024 frames (23 ms of sound), and a
// whole module, to set beside `xmp -o` of the same module.
#include <MADLibrary.h>

#include "ModuleFixture.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// Times DirectSave on a module built in memory, written to a temporary file and loaded from there.
// The Player constructor does this setup and starts the driver before the timed loop begins, and
// its destructor releases the handles and removes the file. Both benchmarks render into the
// driver's own buffer and rewind with MADReset, so they time music, not silence.
struct Player {
  Player() {
    char name[] = "/tmp/mad_bench.XXXXXX";
    int fd = mkstemp(name);
    const std::string module = media_test::MakeModule(4, 6);
    if (fd >= 0) {
      if (write(fd, module.data(), module.size()) != static_cast<ssize_t>(module.size()))
        fprintf(stderr, "cannot write the module\n");
      close(fd);
    }
    path = name;
    MADDriverSettings settings;
    memset(&settings, 0, sizeof settings);
    settings.outputBits = 16;
    // 16.16 fixed point: the whole part 0xAC44 is 44100 and the fraction is 0, giving 44100 Hz.
    settings.outputRate = 0xAC440000;
    MADInitLibrary("add-ons", 0, &library);
    MADCreateDriver(&settings, library, &driver);
    MADLoadMusicFileCString(library, &music, "MOD ", path.c_str());
    MADAttachDriverToMusic(driver, music);
    MADStartDriver(driver);
    MADPlayMusic(driver);
  }
  ~Player() {
    MADDisposeMusic(&music);
    MADDisposeDriver(driver);
    MADDisposeLibrary(library);
    unlink(path.c_str());
  }
  std::string path;
  MADLibrary* library = nullptr;
  MADDriverRec* driver = nullptr;
  MADMusic* music = nullptr;
};

void BM_RenderOneStretch(benchmark::State& state) {
  Player p;
  for (auto _ : state) {
    // An ended music renders as silence, so without the rewind later iterations would time that
    // instead of mixing.
    if (p.driver->musicEnded) MADReset(p.driver);
    DirectSave(p.driver->renderBuffer, p.driver, p.driver);
    benchmark::DoNotOptimize(p.driver->renderBuffer);
  }
}
BENCHMARK(BM_RenderOneStretch);

// 4 patterns at speed 6: 30.72 s of music.
void BM_RenderWholeModule(benchmark::State& state) {
  Player p;
  for (auto _ : state) {
    // The flag is still 1 from the previous iteration; unless it is cleared, the loop below
    // renders nothing.
    MADReset(p.driver);
    while (!p.driver->musicEnded) DirectSave(p.driver->renderBuffer, p.driver, p.driver);
  }
  state.SetLabel(p.path);
}
BENCHMARK(BM_RenderWholeModule)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
