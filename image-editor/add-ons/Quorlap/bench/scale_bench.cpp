// The Mitchell resampler on a 4096 x 4096 image, to 1024 x 1024 and to the
// converter's 125 x 70, beside ImageMagick on one thread doing the same
// from its memory-mapped cache (so that its time is the resize's), and the
// converter's whole page.
#include <benchmark/benchmark.h>
#include <peer.h>
#include <pnm.h>
#include <tempdir.h>

#include <string.h>

#include <string>
#include <vector>

#include <Bitmap.h>

#include "BitmapScale.h"
#include "Quorlap.h"

namespace {

// Times the resampler alone, the resampler with the character and page steps, and an ImageMagick
// command doing the same resize. The first two share one generated image, built once and kept for
// the life of the process; the third writes the same test image to disk and converts it once,
// before its timed loop. Sizes come as width and height arguments, except for the page, whose size
// is fixed.
const int kSide = 4096;

// Built on the first call and returned by reference afterwards. The alpha byte is set to 255 in
// each pixel, since the resampler filters that byte like the others.
const std::vector<uint32>& Source() {
  static const std::vector<uint32> pixels = [] {
    testsupport::Image image = testsupport::makeTestImage(kSide, kSide);
    std::vector<uint32> out(image.pixels.begin(), image.pixels.end());
    for (uint32& p : out) p |= 0xff000000u;
    return out;
  }();
  return pixels;
}

void BM_Mitchell(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  std::vector<uint32> dst(size_t(w) * h);
  for (auto _ : state) {
    damn::Scale(Source().data(), kSide, kSide, kSide, dst.data(), w, h, w, damn::filter_mitchell);
    benchmark::DoNotOptimize(dst.data());
  }
}
BENCHMARK(BM_Mitchell)->Args({1024, 1024})->Args({125, 70})->Unit(benchmark::kMillisecond);

// The converter's work from a 4096 x 4096 image up to the finished page.
void BM_QuorlapPage(benchmark::State& state) {
  // Bitmap rows may be padded, so the copy goes row by row with the bitmap's own stride. BRect
  // bounds are inclusive, hence kSide - 1.
  BBitmap big(BRect(0, 0, kSide - 1, kSide - 1), B_RGB32);
  for (int y = 0; y < kSide; y++)
    memcpy(static_cast<uint8*>(big.Bits()) + size_t(y) * big.BytesPerRow(),
           Source().data() + size_t(y) * kSide, size_t(kSide) * 4);
  for (auto _ : state) {
    // Created inside the loop, so its allocation is timed as part of the conversion; writing the
    // file and launching the editor are not measured.
    BBitmap small(BRect(0, 0, 124, 69), B_RGB32);
    damn::Scale(&big, &small, damn::filter_mitchell);
    std::string page = damn::Page(damn::Quorlap(&small));
    benchmark::DoNotOptimize(page.data());
  }
}
BENCHMARK(BM_QuorlapPage)->Unit(benchmark::kMillisecond);

void BM_ImageMagickMitchell(benchmark::State& state) {
  static testsupport::TempDir dir;
  static const std::string cache = [] {
    testsupport::Image image = testsupport::makeTestImage(kSide, kSide);
    testsupport::writePpm(dir.file("in.ppm"), image);
    const std::string mpc = dir.file("in.mpc");
    testsupport::run(testsupport::imageMagick() + " " +
                     testsupport::shellQuote(dir.file("in.ppm")) + " " +
                     testsupport::shellQuote(mpc));
    return mpc;
  }();
  // The "!" makes ImageMagick ignore the aspect ratio, as the resampler does when it fills the
  // whole destination.
  const std::string size =
      std::to_string(state.range(0)) + "x" + std::to_string(state.range(1)) + "!";
  // The "null:" output discards the result, so no image encoding is timed.
  const std::string command = "MAGICK_THREAD_LIMIT=1 " + testsupport::imageMagick() + " " +
                              testsupport::shellQuote(cache) + " -filter Mitchell -resize " + size +
                              " null:";
  for (auto _ : state) {
    if (testsupport::run(command) != 0) state.SkipWithError("ImageMagick failed");
  }
}
BENCHMARK(BM_ImageMagickMitchell)
    ->Args({1024, 1024})
    ->Args({125, 70})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
