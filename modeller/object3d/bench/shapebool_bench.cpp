// Boolean operations on shapes of 1,000 and 10,000 curve points: union,
// intersection and difference, and all five results at once, beside GEOS
// computing the same three operations on the flattened outlines (already
// made into GEOS polygons, so GEOS is timed on its operation alone). Two
// kinds of operands: wavy discs whose outlines cross a few dozen times, and
// stars turned against each other whose outlines cross at nearly every tip.
// The unions of 10,000 points are rows of the summary table, their
// repetitions interleaved with GEOS's so that both share the machine's load.
// Two more rows: the union of two outlines of 176 and of 384 points
// zigzagging back and forth over one line, each side crossing nearly every
// side of both, whose crossings meet in groups of thousands. And three rows
// of long outlines that cross only six times, where the time should follow
// the points and not what little lies near: union, intersection and
// difference of two 10,000-point wavy discs.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cmath>
#include <string>

#include "2dcurcsg.h"
#include "bench_rows.h"
#include "fixed.h"
#include "geos_peer.h"

namespace {

// A closed curve of n straight points around (x, y): radius r wobbling by
// `wave` with `waves` periods (none: a star, the radius alternating between
// r + wave and r - wave), turned by `phase` radians.
curve2dDef *wavyCurve(int n, float x, float y, float r, float wave, int waves, double phase) {
  curve2dDef *c = newCurve2d(n);
  for (int i = 0; i < n; i++) {
    double a = phase + 2 * M_PI * i / n;
    double rr = waves ? r + wave * sin(waves * a) : r + (i % 2 ? -wave : wave);
    c->points[i].x = float(x + rr * cos(a));
    c->points[i].y = float(y + rr * sin(a));
    c->points[i].onCurve = c->points[i].visible = 1;
  }
  c->closed = 1;
  return curve2dUpdate(c);
}

// The summary row of a run, or "" when it has none: unions of 10,000 points.
std::string row(const benchmark::State &state, int code) {
  if (code != SHAPE2D_UNION || state.range(0) != 10000) return "";
  return state.range(1) ? "union of two 10,000-point stars crossing at every tip"
                        : "union of two 10,000-point wavy discs crossing a few times";
}

struct Operands {
  shape2dDef *a, *b;
  Operands(int n, bool stars) {
    initFixed();
    a = newShape2d();
    b = newShape2d();
    if (stars) {  // a tip every two points, the second star turned by half a tip
      shape2dAdd(a, wavyCurve(n, 0, 0, 100, 20, 0, 0));
      shape2dAdd(b, wavyCurve(n, 3, 2, 100, 20, 0, M_PI / n));
    } else {
      shape2dAdd(a, wavyCurve(n, 0, 0, 100, 3, 40, 0));
      shape2dAdd(b, wavyCurve(n, 60, 20, 90, 3, 37, 0.3));
    }
  }
  ~Operands() {
    freeShape2d(a);
    freeShape2d(b);
  }
};

void ours(benchmark::State &state, int code) {
  Operands o((int)state.range(0), state.range(1) != 0);
  for (auto _ : state) {
    shape2dDef *r = shape2dBooleanOp(o.a, o.b, code);
    benchmark::DoNotOptimize(r);
    freeShape2d(r);
  }
  if (!row(state, code).empty()) bench_rows::Ours(state, row(state, code));
}

void oursAllFive(benchmark::State &state) {
  Operands o((int)state.range(0), state.range(1) != 0);
  for (auto _ : state) {
    shape2dSetDef *r = shape2dBooleanAllOp(o.a, o.b);
    benchmark::DoNotOptimize(r);
    freeShape2dSet(r);
  }
}

void geos(benchmark::State &state, int code) {
  Operands o((int)state.range(0), state.range(1) != 0);
  geospeer::Peer peer;
  geospeer::Geometry a = peer.region(o.a), b = peer.region(o.b);
  for (auto _ : state) {
    geospeer::Geometry r = peer.op(a, b, code);
    benchmark::DoNotOptimize(r.get());
  }
  if (!row(state, code).empty()) bench_rows::Peer(state, row(state, code), "GEOS");
}

// An outline of n straight points zigzagging over the line y = 0 from x = 0
// to 100 and back, every other point a thousandth above it.
curve2dDef *zigzagCurve(int n, float shift) {
  curve2dDef *c = newCurve2d(n);
  for (int i = 0; i < n; i++) {
    float along = 0.125f * (float)i;
    c->points[i].x = shift + (i % 2 ? 100 - along : along);
    c->points[i].y = i % 2 ? 1e-3f : 0.0f;
    c->points[i].onCurve = c->points[i].visible = 1;
  }
  c->closed = 1;
  return curve2dUpdate(c);
}

struct Zigzags {
  shape2dDef *a, *b;
  explicit Zigzags(int n) {
    initFixed();
    a = newShape2d();
    b = newShape2d();
    shape2dAdd(a, zigzagCurve(n, 0));
    shape2dAdd(b, zigzagCurve(n, 0.0625f));
  }
  ~Zigzags() {
    freeShape2d(a);
    freeShape2d(b);
  }
};

// The summary row of a zigzag run: "union of two <n>-point zigzags over one line".
std::string zigzagRow(const benchmark::State &state) {
  return "union of two " + std::to_string(state.range(0)) + "-point zigzags over one line";
}

void BM_OursZigzagUnion(benchmark::State &state) {
  Zigzags o((int)state.range(0));
  for (auto _ : state) {
    shape2dDef *r = shape2dBooleanOp(o.a, o.b, SHAPE2D_UNION);
    benchmark::DoNotOptimize(r);
    freeShape2d(r);
  }
  bench_rows::Ours(state, zigzagRow(state));
}

void BM_GeosZigzagUnion(benchmark::State &state) {
  Zigzags o((int)state.range(0));
  geospeer::Peer peer;
  geospeer::Geometry a = peer.evenOdd(o.a), b = peer.evenOdd(o.b);
  for (auto _ : state) {
    geospeer::Geometry r = peer.op(a, b, SHAPE2D_UNION);
    benchmark::DoNotOptimize(r.get());
  }
  bench_rows::Peer(state, zigzagRow(state), "GEOS");
}

// Two discs of n points about one centre: one wobbling slightly with 40
// waves, the other bulging in and out three times, far more steeply than
// the first wobbles, so that the outlines cross once beside each of the six
// places where the bulges pass the mean radius.
struct SixCrossings {
  shape2dDef *a, *b;
  explicit SixCrossings(int n) {
    initFixed();
    a = newShape2d();
    b = newShape2d();
    shape2dAdd(a, wavyCurve(n, 0, 0, 100, 1, 40, 0));
    shape2dAdd(b, wavyCurve(n, 0, 0, 100, 20, 3, 0.1));
  }
  ~SixCrossings() {
    freeShape2d(a);
    freeShape2d(b);
  }
};

const char *const sixCrossingsRows[3] = {"union of two 10,000-point wavy discs crossing 6 times",
                                         "intersection of two 10,000-point wavy discs crossing 6 times",
                                         "difference of two 10,000-point wavy discs crossing 6 times"};

void BM_OursSixCrossings(benchmark::State &state) {
  const int code = (int)state.range(0);
  SixCrossings o(10000);
  for (auto _ : state) {
    shape2dDef *r = shape2dBooleanOp(o.a, o.b, code);
    benchmark::DoNotOptimize(r);
    freeShape2d(r);
  }
  bench_rows::Ours(state, sixCrossingsRows[code]);
}

void BM_GeosSixCrossings(benchmark::State &state) {
  const int code = (int)state.range(0);
  SixCrossings o(10000);
  geospeer::Peer peer;
  geospeer::Geometry a = peer.region(o.a), b = peer.region(o.b);
  for (auto _ : state) {
    geospeer::Geometry r = peer.op(a, b, code);
    benchmark::DoNotOptimize(r.get());
  }
  bench_rows::Peer(state, sixCrossingsRows[code], "GEOS");
}

void BM_OursUnion(benchmark::State &s) { ours(s, SHAPE2D_UNION); }
void BM_OursIntersection(benchmark::State &s) { ours(s, SHAPE2D_INTERSECTION); }
void BM_OursDifference(benchmark::State &s) { ours(s, SHAPE2D_DIFFERENCE); }
void BM_OursAllFive(benchmark::State &s) { oursAllFive(s); }
void BM_GeosUnion(benchmark::State &s) { geos(s, 0); }
void BM_GeosIntersection(benchmark::State &s) { geos(s, 1); }
void BM_GeosDifference(benchmark::State &s) { geos(s, 2); }

// Arguments: curve points per operand, stars (1) or wavy discs (0).
#define OPERANDS ArgsProduct({{1000, 10000}, {0, 1}})->ArgNames({"points", "stars"})->Unit(benchmark::kMillisecond)
BENCHMARK(BM_OursUnion)->OPERANDS->Repetitions(3);
BENCHMARK(BM_GeosUnion)->OPERANDS->Repetitions(3);
BENCHMARK(BM_OursIntersection)->OPERANDS;
BENCHMARK(BM_GeosIntersection)->OPERANDS;
BENCHMARK(BM_OursDifference)->OPERANDS;
BENCHMARK(BM_GeosDifference)->OPERANDS;
BENCHMARK(BM_OursAllFive)->OPERANDS;
BENCHMARK(BM_OursZigzagUnion)->Arg(176)->Arg(384)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_GeosZigzagUnion)->Arg(176)->Arg(384)->Unit(benchmark::kMillisecond)->Repetitions(3);
#define SIX_CROSSINGS             \
  Arg(SHAPE2D_UNION)              \
      ->Arg(SHAPE2D_INTERSECTION) \
      ->Arg(SHAPE2D_DIFFERENCE)   \
      ->ArgName("operation")      \
      ->Unit(benchmark::kMillisecond)
BENCHMARK(BM_OursSixCrossings)->SIX_CROSSINGS->Repetitions(5);
BENCHMARK(BM_GeosSixCrossings)->SIX_CROSSINGS->Repetitions(5);

}  // namespace

// The system allocator hands blocks above a threshold back to the system at
// once, and raises that threshold when the process first frees such a block:
// GEOS's union of two 10,000-point outlines ran many times slower in a
// process where nothing had yet, faulting its blocks in afresh every time.
// Both sides are timed with the thresholds where that rule leaves a process
// which has, so the table compares the work and not the allocator's history.
int main(int argc, char **argv) {
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  return bench_rows::InterleavedMain(argc, argv);
}
