// The game's 70 Hz logic step (dots, pieces, face) beside its 14,285 us
// budget: a game in play with keys changing, and a step with a four-row
// clear's 2,560 dots alive.
#include <benchmark/benchmark.h>

#include "Effects.h"
#include "GameCore.h"
#include "QVKeys.h"
#include "VrlxFiles.h"

#include <cstring>
#include <vector>

namespace {

uint8 gKeys[256];

void setUp(std::vector<uint8>& picture) {
  picture.assign(kPictureBytes, 0);
  virtual_screen = picture.data();
  keys = gKeys;
  const uint8 codes[5] = {208, 203, 205, 200, 57};
  memcpy(key_struct, codes, sizeof codes);
  init_sinwave(0);
  init_dots();
  vrt_counter = 1000;
  start_new();
}

// One logic step as the main loop runs it, without the menu and volume
// keys.
void logicStep() {
  move_dots();
  move_pieces(0);
  draw_all_faces(0);
}

void BM_LogicStepWhilePlaying(benchmark::State& state) {
  std::vector<uint8> picture;
  setUp(picture);
  int32 step = 0;
  for (auto _ : state) {
    // Move and turn now and then; a game that ends starts again.
    gKeys[key_struct[step % 5]] = (step / 7) % 2;
    if (explode_line_on == -2) start_new();
    logicStep();
    ++step;
    ++vrt_counter;
  }
  virtual_screen = nullptr;
}
BENCHMARK(BM_LogicStepWhilePlaying);

void BM_LogicStepWithAFourRowClearsDots(benchmark::State& state) {
  std::vector<uint8> picture;
  setUp(picture);
  for (int32 i = 0; i < kPictureBytes; ++i) picture[i] = uint8(i);
  for (auto _ : state) {
    state.PauseTiming();
    clear_dots();
    level = 0;
    for (int32 row = 16; row < 20; ++row) explode_line(row);
    state.ResumeTiming();
    logicStep();
  }
  virtual_screen = nullptr;
}
BENCHMARK(BM_LogicStepWithAFourRowClearsDots);

}  // namespace

BENCHMARK_MAIN();
