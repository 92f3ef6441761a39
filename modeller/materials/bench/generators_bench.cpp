// The generators' costs at 1024 x 1024: a plasma, a clouded sky, one fire step, and an explosion frame (its 8-bit size
// caps real frames at 275 x 275, so the 1024 x 1024 figure draws five particles of the same density scaled to that
// frame and blurs and colours it as a frame is).
#include <benchmark/benchmark.h>

#include "cloud.h"
#include "explode.h"
#include "fire.h"
#include "fixed.h"
#include "fxrand.h"
#include "plasma.h"
#include "rasterfilter.h"

// The port layer's program entry, which this program never starts.
int mainApp(int, char **) { return 0; }

namespace {

const int kSize = 1024;

void BM_plasma(benchmark::State &state) {
  int table[256];
  for (int i = 0; i < 256; i++) table[i] = i * 0x010101;
  for (auto _ : state) freeRaster(makePlasma(kSize, kSize, table));
}

void BM_clouds(benchmark::State &state) {
  for (auto _ : state) freeRaster(makeCloudedSky(kSize, kSize, 127, 22, 0x0000FF, 0x0000FF));
}

void BM_fireStep(benchmark::State &state) {
  fireDef f = fireDef();
  f.width = f.height = kSize;
  f.decay = 10;
  f.smooth = 1;
  f.moreFire = 3;
  f.fireIncrement = 3;
  freeRaster(initFire(&f));
  for (int i = 0; i < 100; i++) freeRaster(nextFire(&f));
  for (auto _ : state) freeRaster(nextFire(&f));
  freeFire(&f);
}

void BM_explosionFrameLargest(benchmark::State &state) {
  explodeDef s = explodeDef();
  s.nbParticles = 5;
  s.density = 65;
  s.nbBlur = 3;
  s.size = 255;
  s.nbFrames = 8;
  freeRaster(initExplode(&s));
  for (auto _ : state) freeRaster(nextExplode(&s));
  freeExplode(&s);
}

void BM_explosionFrame1024(benchmark::State &state) {
  static const int blur[10] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 9};
  fxRandDef g;
  fxSrand(&g, 1);
  particleDef particles[5];
  for (int i = 0; i < 5; i++) {
    particles[i] = particleDef();
    particles[i].x = (int16_t)(kSize / 2 + 150 * (i % 3 - 1));
    particles[i].y = (int16_t)(kSize / 2 + 150 * (i / 3 - 1));
    particles[i].radius = (uint16_t)(i ? 200 : 400);
    particles[i].density = 30;
  }
  for (auto _ : state) {
    rasterDef *r = newRaster(kSize, kSize, 0);
    for (const particleDef &p : particles) drawParticle(r, &p, &g);
    for (int pass = 0; pass < 3; pass++) {
      rasterDef *b = filter3x3Raster(r, blur);
      freeRaster(r);
      r = b;
    }
    explodeConvertRaster(r);
    freeRaster(r);
  }
}

}  // namespace

BENCHMARK(BM_plasma)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_clouds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_fireStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_explosionFrameLargest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_explosionFrame1024)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
  initFixed();
  fxSetSeedSource([] { return 1; });
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
