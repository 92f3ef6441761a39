// Loading one 4000 x 3000 picture stored as PCX (24-bit), TGA, BMP and GIF:
// our readers against ImageMagick's convert (one thread) and giftopnm
// decoding the same files to PPM.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bmp.h"
#include "gif.h"
#include "pcx.h"
#include "peer.h"
#include "pnm.h"
#include "raster.h"
#include "tempdir.h"
#include "tga.h"

namespace {

using testsupport::shellQuote;

// The same picture in every format, made once by netpbm.
struct Files {
  testsupport::TempDir dir;
  std::string pcx, tga, bmp, gif;
  Files() {
    const std::string ppm = dir.file("photo.ppm"), few = dir.file("few.ppm");
    testsupport::Image image = testsupport::makeTestImage(4000, 3000);
    testsupport::writePpm(ppm, image);
    // The mask keeps three, three and two top bits of the three colour bytes, so at most 8 * 8 * 4
    // = 256 colours are left; a byte 0xB7 under 0xE0 becomes 0xA0. The full-colour PPM must be
    // written before this loop, because PCX, TGA and BMP are made from it.
    for (auto &p : image.pixels) p &= 0xE0E0C0;  // at most 256 colours for GIF
    testsupport::writePpm(few, image);
    pcx = dir.file("photo.pcx");
    tga = dir.file("photo.tga");
    bmp = dir.file("photo.bmp");
    gif = dir.file("photo.gif");
    make("ppmtopcx -24bit " + shellQuote(ppm) + " > " + shellQuote(pcx));
    // With -norle the TGA holds plain pixels, so its timings contain no run-length decoding.
    make("ppmtotga -rgb -norle " + shellQuote(ppm) + " > " + shellQuote(tga));
    make("ppmtobmp -bpp 24 " + shellQuote(ppm) + " > " + shellQuote(bmp));
    make("pamtogif " + shellQuote(few) + " > " + shellQuote(gif));
  }
  // A failed conversion ends the whole program, since the benchmarks would otherwise run on a
  // missing or partial file. The tool's own messages are dropped; the printed command can be run
  // by hand to see them.
  static void make(const std::string &command) {
    if (testsupport::run(command + " 2>/dev/null") != 0) {
      std::fprintf(stderr, "failed: %s\n", command.c_str());
      std::exit(1);
    }
  }
};

// The pictures are made on the first call. The benchmarks call this while preparing their
// arguments, before the timed loop starts, so the conversions are not measured.
const Files &files() {
  static Files f;
  return f;
}

void ours(benchmark::State &state, rasterDef *(*reader)(const char *), const std::string &path) {
  for (auto _ : state) {
    rasterDef *raster = reader(path.c_str());
    if (!raster) {
      // Leaving the loop is required after SkipWithError, and here it also keeps the null raster
      // from being dereferenced below.
      state.SkipWithError("the reader failed");
      break;
    }
    benchmark::DoNotOptimize(raster->pixels);
    // Freeing is inside the loop, so its cost is part of each measured load.
    freeRaster(raster);
  }
}

void peer(benchmark::State &state, const std::string &command) {
  for (auto _ : state) {
    if (testsupport::run(command + " > /dev/null") != 0) {
      state.SkipWithError("the peer failed");
      break;
    }
  }
}

std::string convert(const std::string &path) {
  // The variable set in front applies to this one command; the PPM goes to standard output, which
  // peer discards.
  return "MAGICK_THREAD_LIMIT=1 " + testsupport::imageMagick() + " " + shellQuote(path) + " ppm:-";
}

void BM_PcxOurs(benchmark::State &s) { ours(s, readPcxFile, files().pcx); }
void BM_PcxConvert(benchmark::State &s) { peer(s, convert(files().pcx)); }
void BM_TgaOurs(benchmark::State &s) { ours(s, readTgaFile, files().tga); }
void BM_TgaConvert(benchmark::State &s) { peer(s, convert(files().tga)); }
void BM_BmpOurs(benchmark::State &s) { ours(s, readBmpFile, files().bmp); }
void BM_BmpConvert(benchmark::State &s) { peer(s, convert(files().bmp)); }
void BM_GifOurs(benchmark::State &s) { ours(s, readGifFile, files().gif); }
void BM_GifGiftopnm(benchmark::State &s) { peer(s, "giftopnm " + shellQuote(files().gif)); }

}  // namespace

// Wall-clock time is needed because a peer works in a child process, whose processor time is not
// counted as this program's own.
BENCHMARK(BM_PcxOurs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PcxConvert)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TgaOurs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TgaConvert)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BmpOurs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BmpConvert)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GifOurs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GifGiftopnm)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
