// The image editor's costs: a 200-point plot drag in the drawing widget on a small and a huge raster at zoom 1 and 6
// (the cost must not grow with the raster), and a 33 degree rotation of a 2048 x 2048 picture beside ImageMagick's on
// one thread (a command: its figures include starting and reading the PPM, which "ImageMagick/read" times alone).
#include <benchmark/benchmark.h>

#include <string>

#include "draw_rst.h"
#include "fixed.h"
#include "graphobj.h"
#include "peer.h"
#include "pnm.h"
#include "porttest.h"
#include "raster.h"
#include "rasterrotate.h"
#include "tempdir.h"
#include "zkbe_main.h"

namespace {

const int kSize = 2048;

grUserDef *widget;

rasterDef *testRaster(int size) {
  testsupport::Image image = testsupport::makeTestImage(size, size, 9);
  rasterDef *r = newRaster(size, size, 0);
  for (size_t i = 0; i < image.pixels.size(); i++) r->pixels[i] = (int)image.pixels[i];
  return r;
}

// Arguments: the raster's side and the zoom.
void BM_plotDrag(benchmark::State &state) {
  drawRasterChange(widget, newRaster((int)state.range(0), (int)state.range(0), 0));
  drawRasterSetZoom(widget, (int)state.range(1));
  drawRasterSetAction(widget, DRAW_RST_PLOT);
  drawRasterDraw(widget);  // the cached image the plots write into
  int x = widget->x + 2, y = widget->y + 2;
  for (auto _ : state) {
    drawRasterEvent(grEvButtonDown, x, y, 0, widget);
    for (int i = 1; i < 199; i++) drawRasterEvent(grEvDrag, x + i, y + i / 2, 0, widget);
    drawRasterEvent(grEvButtonUp, x + 199, y + 99, 0, widget);
  }
  drawRasterSetZoom(widget, 1);
}

void BM_rotateRaster33(benchmark::State &state) {
  rasterDef *r = testRaster(kSize);
  for (auto _ : state) {
    rasterDef *out = rotateRaster(r, 33, -1);
    benchmark::DoNotOptimize(out->pixels);
    freeRaster(out);
  }
  freeRaster(r);
}

void runPeer(benchmark::State &state, bool rotate) {
  testsupport::TempDir dir;
  std::string source = dir.file("source.ppm");
  testsupport::writePpm(source, testsupport::makeTestImage(kSize, kSize, 9));
  std::string command = "MAGICK_THREAD_LIMIT=1 " + testsupport::imageMagick() + " " + source +
                        (rotate ? " -background black -rotate -33" : "") + " null:";
  for (auto _ : state)
    if (testsupport::run(command) != 0) {
      state.SkipWithError("ImageMagick failed");
      return;
    }
}

void BM_ImageMagick_rotate33(benchmark::State &state) { runPeer(state, true); }
void BM_ImageMagick_read(benchmark::State &state) { runPeer(state, false); }

}  // namespace

BENCHMARK(BM_plotDrag)->Args({512, 1})->Args({4096, 1})->Args({512, 6})->Args({4096, 6})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_rotateRaster33)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImageMagick_rotate33)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImageMagick_read)->Unit(benchmark::kMillisecond)->UseRealTime();

// The widget needs the port layer: the benchmarks run as the program's
// logic, on a window of the editor's drawing size.
int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  porttest::runPort([] {
    initFixed();
    grWindowDef window = grWindowDef();
    grObjDef head = grObjDef();
    placeObject(&head, &window, grUser, 10, 10, 680, 450);
    widget = drawRasterMake(&head, nullptr, nullptr);
    addObject(&window, widget);
    if (addWindow(&window, CENTERED, CENTERED, "Drawing", 700, 470)) {
      benchmark::RunSpecifiedBenchmarks();
      rmWindow(window.id);
    }
    cleanWindow(&window);
    freeDrawRaster(widget);
  });
  benchmark::Shutdown();
  return 0;
}
