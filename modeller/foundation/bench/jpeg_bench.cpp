// JPEG load and save of a 4000 x 3000 picture, against libjpeg-turbo's own
// djpeg and cjpeg on the same files (run as commands, so their times include
// starting the program and writing their output).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "jpeg.h"
#include "peer.h"
#include "pnm.h"
#include "raster.h"
#include "tempdir.h"

using namespace testsupport;

namespace {

struct Files {
  TempDir dir;
  // Members are initialised in the order of declaration, so dir has to stay above the two paths
  // that are built from it.
  std::string ppm = dir.file("picture.ppm");
  std::string jpeg = dir.file("picture.jpg");
  rasterDef *raster = nullptr;
  Files() {
    Image image = makeTestImage(4000, 3000);
    if (!writePpm(ppm, image)) std::abort();
    // The raster takes the same pixels as the PPM, so writeJpegFile and cjpeg compress the same
    // picture.
    raster = newRaster(image.width, image.height, 0);
    for (size_t i = 0; i < image.pixels.size(); i++) raster->pixels[i] = int(image.pixels[i]);
    // Both decoders are timed on this one file, made by cjpeg with its default settings.
    if (run("cjpeg -outfile " + shellQuote(jpeg) + " " + shellQuote(ppm)) != 0) std::abort();
  }
  ~Files() { freeRaster(raster); }
};

Files &files() {
  static Files f;
  return f;
}

void BM_ReadJpeg(benchmark::State &state) {
  // Fetching the path before the loop keeps the making of the test files out of the measurement.
  const std::string &jpeg = files().jpeg;
  for (auto _ : state) {
    rasterDef *raster = readJpegFile(jpeg.c_str());
    if (!raster) state.SkipWithError("read failed");
    freeRaster(raster);
  }
}

void BM_Djpeg(benchmark::State &state) {
  std::string command = "djpeg -outfile /dev/null " + shellQuote(files().jpeg);
  for (auto _ : state) {
    if (run(command) != 0) state.SkipWithError("djpeg failed");
  }
}

void BM_WriteJpeg(benchmark::State &state) {
  Files &f = files();
  // Each pass writes to the same path again, so the time covers compressing and writing the file.
  std::string out = f.dir.file("ours.jpg");
  for (auto _ : state) {
    if (!writeJpegFile(f.raster, out.c_str())) state.SkipWithError("write failed");
  }
}

void BM_Cjpeg(benchmark::State &state) {
  Files &f = files();
  // The output has a name of its own, so the JPEG that the read benchmarks use stays untouched.
  // Unlike writeJpegFile, which starts from a raster in memory, cjpeg also reads the PPM on each
  // pass.
  std::string command = "cjpeg -outfile " + shellQuote(f.dir.file("theirs.jpg")) + " " + shellQuote(f.ppm);
  for (auto _ : state) {
    if (run(command) != 0) state.SkipWithError("cjpeg failed");
  }
}

}  // namespace

// Real time is used for all four, as the commands' work happens outside this process.
BENCHMARK(BM_ReadJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Djpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WriteJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Cjpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
