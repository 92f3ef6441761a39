// Curve speed: flattening 2D curves (points per second, beside a direct
// Bernstein evaluation of the same samples), the nearest-point insertion
// of the curve editor, Catmull-Rom smoothing and Bezier patch meshes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "2dcurve.h"
#include "3dbezier.h"
#include "fixed.h"

namespace {

// A closed smooth curve through n points of a wavy ring.
curve2dDef *ring(int n) {
  polygon2dDef *p = newPolygon2d(n);
  for (int i = 0; i < n; i++) {
    float a = 6.2831853f * i / n, r = 10 + std::sin(a * 7);
    p->points[i] = {r * std::cos(a), r * std::sin(a)};
  }
  curve2dDef *c = curve2dFromPolygon2d(p, 1, 1);
  freePolygon2d(p);
  return c;
}

void BM_FlattenCurve(benchmark::State &state) {
  curve2dDef *c = ring(1000);
  int steps = (int)state.range(0);
  for (auto _ : state) {
    polygon2dDef *p = curve2dToPolygon2d(c, steps);
    benchmark::DoNotOptimize(p->points);
    freePolygon2d(p);
  }
  state.SetItemsProcessed(state.iterations() * 1000 * steps);
  freeCurve2d(c);
}
BENCHMARK(BM_FlattenCurve)->Arg(4)->Arg(24);

// The same samples, each evaluated from the Bernstein form.
void BM_FlattenCurveByBernstein(benchmark::State &state) {
  curve2dDef *c = ring(1000);
  int steps = (int)state.range(0);
  std::vector<point2dDef> out((size_t)1000 * steps);
  for (auto _ : state) {
    point2dDef *o = out.data();
    for (int i = 0; i < c->nbPoints; i += 3) {
      const curve2dPtDef *p = &c->points[i];
      const curve2dPtDef *q = &c->points[(i + 3) % c->nbPoints];
      for (int k = 0; k < steps; k++) {
        float t = float(k) / steps, u = 1 - t;
        float b0 = u * u * u, b1 = 3 * u * u * t, b2 = 3 * u * t * t, b3 = t * t * t;
        o->x = b0 * p[0].x + b1 * p[1].x + b2 * p[2].x + b3 * q->x;
        o->y = b0 * p[0].y + b1 * p[1].y + b2 * p[2].y + b3 * q->y;
        o++;
      }
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * 1000 * steps);
  freeCurve2d(c);
}
BENCHMARK(BM_FlattenCurveByBernstein)->Arg(4)->Arg(24);

// The editor's "Add Point": flatten, nearest segment, split, on a copy.
void BM_AddPointNearest(benchmark::State &state) {
  curve2dDef *c = ring((int)state.range(0));
  for (auto _ : state) {
    curve2dDef *copy = curve2dDup(c);
    benchmark::DoNotOptimize(curve2dAddPt(copy, 3, 11));
    freeCurve2d(copy);
  }
  freeCurve2d(c);
}
BENCHMARK(BM_AddPointNearest)->Arg(50)->Arg(1000);

void BM_CatmullRom(benchmark::State &state) {
  polygon2dDef *p = newPolygon2d(1000);
  for (int i = 0; i < 1000; i++) p->points[i] = {float(i), std::sin(i * 0.1f)};
  for (auto _ : state) {
    polygon2dDef *s = catmulSplineToPolygon2d(p, 8, 0);
    benchmark::DoNotOptimize(s->points);
    freePolygon2d(s);
  }
  state.SetItemsProcessed(state.iterations() * 999 * 8);
  freePolygon2d(p);
}
BENCHMARK(BM_CatmullRom);

void BM_BezierPatch(benchmark::State &state) {
  point3dDef ctrl[16] = {};
  for (int i = 0; i < 16; i++) ctrl[i].local = {float(i % 4), float(i / 4), float((i * 5) % 3)};
  int n = (int)state.range(0);
  for (auto _ : state) {
    obj3dDef *mesh = build3dPatch(ctrl, n, n);
    benchmark::DoNotOptimize(mesh->points);
    freeObj3d(mesh);
  }
  state.SetItemsProcessed(state.iterations() * n * n);
}
BENCHMARK(BM_BezierPatch)->Arg(8)->Arg(32);

}  // namespace

int main(int argc, char **argv) {
  initFixed();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
