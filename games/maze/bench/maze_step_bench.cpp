// One animation step at 800 x 600 with its dirty copies (the squares each
// object left and entered, turned into 32-bit screen pixels), against one
// full-frame 8-bit to 32-bit conversion of the same image.
#include "Fatal.h"
#include "Levels.h"
#include "MazeGame.h"

#include <GraphicsDefs.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// Times two ways of bringing a 32-bit screen copy up to date: a game step followed by copies of
// the squares its objects touched, and a conversion of everything. Both use one World, which loads
// the game's data and draws the maze once, and both convert pixels through copyRegion. The game
// takes sNow as its clock, so time passes by adding to it and not by waiting.
bigtime_t sNow = 100000000;

// Converts a region of the 8-bit image into the 32-bit screen copy.
void copyRegion(const PelkBitmap& image, const uint32* palette, uint32* screen, int x, int y, int w,
                int h) {
  const int width = image.PixelWidth(), height = image.PixelHeight();
  // The size shrinks before the corner moves: x = -5 with w = 28 becomes x = 0 with w = 23. A
  // region wholly outside ends with a size of zero or less, and the loops copy nothing.
  if (x < 0) w += x, x = 0;
  if (y < 0) h += y, y = 0;
  if (x + w > width) w = width - x;
  if (y + h > height) h = height - y;
  const uint8* bits = (const uint8*)image.Bits();
  for (int row = y; row < y + h; row++) {
    const uint8* from = bits + (size_t)row * image.BytesPerRow() + x;
    uint32* to = screen + (size_t)row * width + x;
    for (int col = 0; col < w; col++) to[col] = palette[from[col]];
  }
}

struct World {
  World() {
    // Installed before anything is loaded, so that a fatal error during loading ends the run with
    // its text.
    SetFatalHandler([](const char* text) {
      fprintf(stderr, "%s\n", text);
      abort();
    });
    SetAppFolder(MAZE_DATA);
    gLayout = LayoutForScreen(1024);
    BitmapGrabber grabber("Pelk Graphics Big", true);
    grabber.CreateBitmap(true);
    LoadFrames(grabber, gLayout.sprSide, &gFrames);
    LoadXSheets("PelkWindow", gXSheets);
    LoadLevels("PelkWindow", "Pelk Levels", 0);
    SetCurrentLevel(0, 0);
    SetGameClock([] { return sNow; });
    image = std::make_unique<PelkBitmap>(BRect(0, 0, 799, 599), B_CMAP8, false, false);
    screen.resize(800 * 600);
    const color_map* map = system_colors();
    for (int i = 0; i < 256; i++) {
      const rgb_color& c = map->color_list[i];
      // Red 1, green 2 and blue 3 pack to 0xff010203, with the alpha byte full.
      palette[i] = (uint32)c.red << 16 | (uint32)c.green << 8 | c.blue | 0xff000000u;
    }
    NewScore(&gScore, 0, 30000);
    InitObjects(records);
    DrawMaze(image.get());
    reqDir = kLeft;
  }
  std::unique_ptr<PelkBitmap> image;
  std::vector<uint32> screen;
  uint32 palette[256];
  Blit records[6];
};

World& shared() {
  static World world;
  return world;
}

void BM_DoAnimStepWithDirtyCopies(benchmark::State& state) {
  World& world = shared();
  const int side = gLayout.sprSide;
  for (auto _ : state) {
    // In microseconds, so 30 steps make up one second of game time.
    sNow += 33333;
    // A step that ends the play starts the level afresh, so the iterations go on measuring a
    // running game.
    if (GameStep(world.image.get(), world.records) != kStepGoing) {
      SetCurrentLevel(0, 0);
      InitObjects(world.records);
      DrawMaze(world.image.get());
    }
    for (Blit* b : blits) {
      copyRegion(*world.image, world.palette, world.screen.data(), b->prevX, b->prevY, side, side);
      copyRegion(*world.image, world.palette, world.screen.data(), b->x, b->y, side, side);
    }
    benchmark::DoNotOptimize(world.screen.data());
  }
}
BENCHMARK(BM_DoAnimStepWithDirtyCopies);

void BM_FullFrame8To32(benchmark::State& state) {
  World& world = shared();
  for (auto _ : state) {
    copyRegion(*world.image, world.palette, world.screen.data(), 0, 0, 800, 600);
    benchmark::DoNotOptimize(world.screen.data());
  }
}
BENCHMARK(BM_FullFrame8To32);

}  // namespace

BENCHMARK_MAIN();
