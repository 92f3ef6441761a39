// Merging coplanar faces of a box subdivided n x n on each side (6 n^2
// quadrangles), at n = 32 and 64: the mesh built outside the timing, then
// merged down to its six sides. The time per face should grow no faster
// than n log n in the face count.
#include <benchmark/benchmark.h>

#include "3dmdtool.h"
#include "3dprim.h"

// The tool library links the views and so the port layer, whose logic
// entry is the program's; the benchmark never starts the port.
int mainApp(int, char **) { return 0; }

namespace {

void mergeCoplanarBox(benchmark::State &state) {
  const int n = (int)state.range(0);
  const vector3d size = {10, 10, 10};
  for (auto _ : state) {
    state.PauseTiming();
    obj3dDef *box = build3dCube(&size, n, n, n);
    state.ResumeTiming();
    obj3dMergeCoplanar(box, NULL);
    state.PauseTiming();
    if (box->nbFaces != 6) state.SkipWithError("the box did not merge down to its six sides");
    freeObj3d(box);
    state.ResumeTiming();
  }
  state.SetComplexityN(6LL * n * n);
  state.counters["faces"] = 6.0 * n * n;
}

}  // namespace

BENCHMARK(mergeCoplanarBox)->Arg(32)->Arg(64)->Arg(128)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);

BENCHMARK_MAIN();
