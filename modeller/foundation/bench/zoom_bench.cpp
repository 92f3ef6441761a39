// Mitchell scaling beside ImageMagick's Mitchell resize on one thread, and
// the palette reduction of the PCX writer on a photograph-like image.
// ImageMagick runs as a command, so its figures include starting, reading
// the PPM and discarding the result; "ImageMagick/read" times that overhead
// alone.
#include <benchmark/benchmark.h>

#include <string>

#include "peer.h"
#include "pnm.h"
#include "raster.h"
#include "tempdir.h"
#include "zoom.h"

namespace {

struct Case {
  int sw, sh, dw, dh;
};
const Case kCases[] = {{2048, 1536, 1024, 768}, {512, 512, 2048, 2048}};

rasterDef *testRaster(int w, int h) {
  testsupport::Image image = testsupport::makeTestImage(w, h, 9);
  rasterDef *r = newRaster(w, h, 0);
  for (size_t i = 0; i < image.pixels.size(); i++) r->pixels[i] = (int)image.pixels[i];
  return r;
}

void label(benchmark::State &state, const Case &c) {
  state.SetLabel(std::to_string(c.sw) + "x" + std::to_string(c.sh) + " -> " + std::to_string(c.dw) + "x" +
                 std::to_string(c.dh));
}

void BM_zoomRaster(benchmark::State &state) {
  const Case &c = kCases[state.range(0)];
  rasterDef *r = testRaster(c.sw, c.sh);
  for (auto _ : state) {
    rasterDef *z = zoomRaster(r, c.dw, c.dh);
    benchmark::DoNotOptimize(z->pixels);
    freeRaster(z);
  }
  freeRaster(r);
  label(state, c);
}

void runPeer(benchmark::State &state, bool resize) {
  const Case &c = kCases[state.range(0)];
  testsupport::TempDir dir;
  std::string source = dir.file("source.ppm");
  testsupport::writePpm(source, testsupport::makeTestImage(c.sw, c.sh, 9));
  std::string command = "MAGICK_THREAD_LIMIT=1 " + testsupport::imageMagick() + " " + source +
                        (resize ? " -filter Mitchell -resize " + std::to_string(c.dw) + "x" + std::to_string(c.dh) + "!"
                                : std::string()) +
                        " null:";
  for (auto _ : state) {
    if (testsupport::run(command) != 0) {
      state.SkipWithError("ImageMagick failed");
      break;
    }
  }
  label(state, c);
}

void BM_ImageMagick(benchmark::State &state) { runPeer(state, true); }
void BM_ImageMagick_read(benchmark::State &state) { runPeer(state, false); }

// 1024 x 768 of a smooth picture with noise: tens of thousands of colours
// reduced to 256, as the PCX writer does.
void BM_makePalette(benchmark::State &state) {
  rasterDef *r = testRaster(1024, 768);
  for (auto _ : state) {
    colorCountDef *palette = makePalette(r, 256);
    benchmark::DoNotOptimize(palette->colors);
    freeColorCount(palette);
  }
  colorCountDef *counted = countColor(r);
  state.SetLabel(std::to_string(counted->count) + " colours");
  freeColorCount(counted);
  freeRaster(r);
}

// ImageMagick's own reduction of the same picture to 256 colours.
void BM_ImageMagick_colors(benchmark::State &state) {
  testsupport::TempDir dir;
  std::string source = dir.file("photo.ppm");
  testsupport::writePpm(source, testsupport::makeTestImage(1024, 768, 9));
  std::string command = "MAGICK_THREAD_LIMIT=1 " + testsupport::imageMagick() + " " + source + " -colors 256 null:";
  for (auto _ : state) {
    if (testsupport::run(command) != 0) {
      state.SkipWithError("ImageMagick failed");
      break;
    }
  }
}

}  // namespace

BENCHMARK(BM_zoomRaster)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImageMagick)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImageMagick_read)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_makePalette)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImageMagick_colors)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
