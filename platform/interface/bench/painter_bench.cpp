// The modeller issues thousands of tiny drawing calls per redraw: what one
// costs on a window-sized 32-bit surface.
#include <benchmark/benchmark.h>

#include <Bitmap.h>
#include <Font.h>
#include <Painter.h>
#include <Region.h>

namespace {

// Gives each benchmark its own target, built before the timed loop so that setup isn't measured.
// The painter is handed a pointer to surface, so surface is declared first: it is constructed
// before the painter and destroyed after it.
struct Window {
  BBitmap surface{BRect(0, 0, 1023, 767), B_RGB32};
  Painter painter;
  Window() {
    painter.SetTarget(&surface);
    painter.SetHighColor(make_color(10, 20, 30));
  }
};

void BM_FillPixel(benchmark::State& state) {
  Window w;
  int i = 0;
  for (auto _ : state) {
    // The mask wraps x to 0..511 (i = 512 gives 0 again), so the pixel moves on every pass yet
    // stays on the 1024-wide surface.
    const float x = (float)(i++ & 511);
    w.painter.FillRect(BRect(x, 100, x, 100));
  }
}
BENCHMARK(BM_FillPixel);

void BM_FillRect16(benchmark::State& state) {
  Window w;
  // Edges are inclusive: 100 to 115 is 16 pixels each way.
  for (auto _ : state) w.painter.FillRect(BRect(100, 100, 115, 115));
}
BENCHMARK(BM_FillRect16);

void BM_ShortLine(benchmark::State& state) {
  Window w;
  for (auto _ : state) w.painter.StrokeLine(BPoint(100, 100), BPoint(120, 107));
}
BENCHMARK(BM_ShortLine);

void BM_ShortLineClippedToFourRects(benchmark::State& state) {
  Window w;
  BRegion clip(BRect(0, 0, 1023, 767));
  // A hole inside the surface leaves four rectangles: above, below, left and right of it. The line
  // runs from x = 100 to 120 and crosses the hole at 105 to 110, so it is drawn in two pieces.
  clip.Exclude(BRect(105, 90, 110, 120));
  w.painter.SetClipping(&clip);
  for (auto _ : state) w.painter.StrokeLine(BPoint(100, 100), BPoint(120, 107));
}
BENCHMARK(BM_ShortLineClippedToFourRects);

void BM_XorLine(benchmark::State& state) {
  Window w;
  w.painter.SetDrawingMode(B_OP_INVERT);
  for (auto _ : state) w.painter.StrokeLine(BPoint(0, 0), BPoint(300, 200));
}
BENCHMARK(BM_XorLine);

void BM_Char(benchmark::State& state) {
  Window w;
  w.painter.SetDrawingMode(B_OP_OVER);
  BFont font(be_fixed_font);
  for (auto _ : state) w.painter.DrawString("W", 1, BPoint(100, 100), font);
}
BENCHMARK(BM_Char);

void BM_SmallEllipse(benchmark::State& state) {
  Window w;
  for (auto _ : state) w.painter.StrokeEllipse(BRect(100, 100, 110, 110));
}
BENCHMARK(BM_SmallEllipse);

void BM_Bitmap32Over(benchmark::State& state) {
  Window w;
  BBitmap icon(BRect(0, 0, 31, 31), B_RGB32);
  w.painter.SetDrawingMode(B_OP_OVER);
  // Source and destination are both 32 x 32 (50 to 81 inclusive), so no scaling is timed.
  for (auto _ : state) w.painter.DrawBitmap(&icon, icon.Bounds(), BRect(50, 50, 81, 81));
}
BENCHMARK(BM_Bitmap32Over);

void BM_Bitmap256Copy(benchmark::State& state) {
  Window w;
  BBitmap image(BRect(0, 0, 255, 255), B_RGB32);
  for (auto _ : state) w.painter.DrawBitmap(&image, image.Bounds(), BRect(50, 50, 305, 305));
}
BENCHMARK(BM_Bitmap256Copy);

}  // namespace
BENCHMARK_MAIN();
