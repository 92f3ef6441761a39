// One byte typed in the middle of a 16 MiB item: the editor's copy and the
// host item both change (the view is not drawn here).
#include <HexDumpFullEditor.h>

#include <benchmark/benchmark.h>

#include <string>

static void BM_InsertInTheMiddleOf16MiB(benchmark::State& state) {
  BResourceCollection collection;
  const std::string data((size_t)16 << 20, 'z');
  BResourceHandle item = collection.Load('BITS', 1, "", data.data(), data.size());
  HexDumpFullEditor editor(BResourceAddonArgs(&collection), item);
  for (auto _ : state) {
    editor.Insert(editor.Size() / 2, "A", 1, "typing", false);
    state.PauseTiming();
    editor.DeleteRange(editor.Size() / 2, editor.Size() / 2 + 1, "delete", false);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_InsertInTheMiddleOf16MiB)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
