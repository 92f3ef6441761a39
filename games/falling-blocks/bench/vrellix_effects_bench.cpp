// A typical game frame's drawing pass: explosion dots restored, moved and drawn, a piece moved, the
// changed blocks sent and drawn into a doubled 32-bit window.
#include <benchmark/benchmark.h>

#include "Effects.h"
#include "GameCore.h"
#include "QVDisplay.h"
#include "QVDraw.h"
#include "doubled_target.h"

#include <vector>

namespace {

const int kW = kPictureWidth, kH = kPictureHeight;

// The game picture, a 640 x 480 32-bit target, and the dots of two
// exploded rows on their way out.
void setUp(std::vector<uint8>& screen, std::vector<uint32>& target) {
  screen.assign(kPictureBytes, 0);
  for (int i = 0; i < kPictureBytes; i++) screen[i] = (uint8)(i * 7 + i / kW);
  virtual_screen = screen.data();
  QV_SetBaseDimensions(kW, kH, 8);
  useDoubledTarget(target, kW, kH);
  for (int i = 0; i < kDotTableBytes; i++) color_lookups[i] = (uint8)i;
  for (int i = 0; i < kBlockBytes; i++) block_graphics[i] = (uint8)(i | 1);
  init_sinwave(0);
  init_dots();
  clear_block_array();
  level = 0;
  explode_line(18);
  explode_line(19);
}

void BM_TypicalFramePass(benchmark::State& state) {
  std::vector<uint8> screen;
  std::vector<uint32> target;
  setUp(screen, target);
  int step = 0;
  for (auto _ : state) {
    if (number_of_dots < 1000) {  // keep an explosion going
      state.PauseTiming();
      clear_points();
      init_dots();
      explode_line(18);
      explode_line(19);
      state.ResumeTiming();
    }
    clear_points();
    move_dots();
    const int x = kWellX + 8 * (step % 7), y = kWellY + 8 * (step % 15);
    erase_block_2(x, y);
    draw_block_2(x, y + 8, step % 7);
    draw_dots();
    qv_numur = 0;
    blit_blocks();
    QV_Draw();
    step++;
    benchmark::DoNotOptimize(target.data());
  }
  state.counters["dots"] = number_of_dots;
}
BENCHMARK(BM_TypicalFramePass)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
