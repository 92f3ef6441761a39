// QV_Draw of the whole 320 x 240 8-bit picture into 640 x 480 32-bit pixels,
// beside SDL2's own scaled blit of the same 8-bit picture, and a typical
// frame's pass over a few changed 16 x 16 blocks. (SDL converts through the
// palette, then scales.)
#include <benchmark/benchmark.h>

#include "QVDisplay.h"
#include "QVDraw.h"
#include "doubled_target.h"

#include <SDL.h>

#include <vector>

namespace {

const int kW = 320, kH = 240;

void setUp(std::vector<uint32>& pixels) {
  QV_SetBaseDimensions(kW, kH, 8);
  for (int i = 0; i < kW * kH; i++) qv_bits[i] = (uint8)(i * 7 + i / kW);
  useDoubledTarget(pixels, kW, kH);
}

void BM_QVDrawWholePictureDoubled(benchmark::State& state) {
  std::vector<uint32> pixels;
  setUp(pixels);
  for (auto _ : state) {
    qv_numur = 0;
    QV_UpdateDisplayPartial(0, 0, kW - 1, kH - 1, nullptr);
    QV_Draw();
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(BM_QVDrawWholePictureDoubled)->Unit(benchmark::kMicrosecond);

void BM_QVDrawTypicalFrame(benchmark::State& state) {
  std::vector<uint32> pixels;
  setUp(pixels);
  for (auto _ : state) {
    qv_numur = 0;
    // A falling piece, the explosion dots of a line and the score: 24 blocks.
    for (int i = 0; i < 24; i++) {
      int x = (i * 48) % kW, y = (i * 16) % kH;
      QV_UpdateDisplayPartial(x, y, x + 15, y + 15, nullptr);
    }
    QV_Draw();
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(BM_QVDrawTypicalFrame)->Unit(benchmark::kMicrosecond);

void BM_SdlBlitScaledFrom8Bit(benchmark::State& state) {
  SDL_Surface* source = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 8, SDL_PIXELFORMAT_INDEX8);
  SDL_Surface* target =
      SDL_CreateRGBSurfaceWithFormat(0, 2 * kW, 2 * kH, 32, SDL_PIXELFORMAT_XRGB8888);
  SDL_Color colours[256];
  for (int i = 0; i < 256; i++)
    colours[i] = SDL_Color{(Uint8)i, (Uint8)(2 * i), (Uint8)(3 * i), 255};
  SDL_SetPaletteColors(source->format->palette, colours, 0, 256);
  for (int y = 0; y < kH; y++)
    for (int x = 0; x < kW; x++)
      ((Uint8*)source->pixels)[y * source->pitch + x] = (Uint8)(y * kW * 7 + x * 8 + y);
  // SDL scales only within one format: the palette conversion first.
  SDL_Surface* converted = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_XRGB8888);
  SDL_Rect whole = {0, 0, 2 * kW, 2 * kH};
  for (auto _ : state) {
    if (SDL_BlitSurface(source, nullptr, converted, nullptr) != 0 ||
        SDL_BlitScaled(converted, nullptr, target, &whole) != 0) {
      state.SkipWithError(SDL_GetError());
      break;
    }
    benchmark::DoNotOptimize(target->pixels);
  }
  SDL_FreeSurface(source);
  SDL_FreeSurface(converted);
  SDL_FreeSurface(target);
}
BENCHMARK(BM_SdlBlitScaledFrom8Bit)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
