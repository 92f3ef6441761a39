// The 5 x 5 lowSoften convolution of a 2048 x 2048 picture beside
// ImageMagick's -morphology Convolve of the same kernel on one thread.
// ImageMagick runs as a command, so its figures include starting, reading
// the PPM and discarding the result; "ImageMagick/read" times that overhead
// alone.
#include <benchmark/benchmark.h>
#include <stdio.h>

#include <string>

#include "peer.h"
#include "pnm.h"
#include "raster.h"
#include "rasterfilter.h"
#include "tempdir.h"

namespace {

const int kSize = 2048;

rasterDef *testRaster() {
  testsupport::Image image = testsupport::makeTestImage(kSize, kSize, 9);
  rasterDef *r = newRaster(kSize, kSize, 0);
  for (size_t i = 0; i < image.pixels.size(); i++) r->pixels[i] = (int)image.pixels[i];
  return r;
}

void BM_filter5x5Raster(benchmark::State &state) {
  rasterDef *r = testRaster();
  for (auto _ : state) {
    rasterDef *out = filter5x5Raster(r, lowSoften);
    benchmark::DoNotOptimize(out->pixels);
    freeRaster(out);
  }
  freeRaster(r);
}

void BM_filter3x3Raster(benchmark::State &state) {
  rasterDef *r = testRaster();
  for (auto _ : state) {
    rasterDef *out = filter3x3Raster(r, mediumSoften);
    benchmark::DoNotOptimize(out->pixels);
    freeRaster(out);
  }
  freeRaster(r);
}

void runPeer(benchmark::State &state, bool convolve) {
  testsupport::TempDir dir;
  std::string source = dir.file("source.ppm");
  testsupport::writePpm(source, testsupport::makeTestImage(kSize, kSize, 9));
  // The peer convolves (the kernel turned half a turn): the weights reversed.
  std::string weights;
  for (int i = 24; i >= 0; i--) weights += std::to_string(lowSoften[i]) + (i ? "," : "");
  char scale[32];
  snprintf(scale, sizeof scale, "%.17g", 1.0 / lowSoften[25]);
  std::string command = "MAGICK_THREAD_LIMIT=1 " + testsupport::imageMagick() + " " + source +
                        (convolve ? std::string(" -virtual-pixel Edge -define convolve:scale=") + scale +
                                        " -morphology Convolve '5x5: " + weights + "'"
                                  : std::string()) +
                        " null:";
  for (auto _ : state) {
    if (testsupport::run(command) != 0) {
      state.SkipWithError("ImageMagick failed");
      break;
    }
  }
}

void BM_ImageMagick(benchmark::State &state) { runPeer(state, true); }
void BM_ImageMagick_read(benchmark::State &state) { runPeer(state, false); }

}  // namespace

BENCHMARK(BM_filter5x5Raster)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_filter3x3Raster)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImageMagick)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImageMagick_read)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
