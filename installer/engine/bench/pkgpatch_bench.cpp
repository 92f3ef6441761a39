// Applying difference files: a 64-edit patch of a 64 MiB file, and the
// worst case of 262 144 copies of 63 bytes between 1-byte inserts. The
// patches are made once by mkpatch.py.
#include "Alerts.h"
#include "ArcCatalog.h"

#include <peer.h>
#include <tempdir.h>

#include <benchmark/benchmark.h>

#include <stdlib.h>

namespace {

std::string Tool(const char* name) { return std::string(INSTALLER_TOOLS) + "/" + name; }

int32 Quiet(AlertKind, const char*) { return 1; }

struct Fixture {
  testsupport::TempDir dir;
  std::string old;
  int64_t bytes;

  // An old file of `megabytes` MiB and a patch made from the commands that
  // the Python snippet `ops` computes (a list named ops).
  Fixture(int megabytes, const std::string& ops) : bytes((int64_t)megabytes << 20) {
    old = dir.file("old");
    std::string script =
        "import json, os\n"
        "size = " +
        std::to_string(megabytes) +
        " << 20\n"
        "open('" +
        old + "', 'wb').write(os.urandom(size))\n" + ops + "json.dump(ops, open('" +
        dir.file("ops.json") + "', 'w'))\n";
    if (testsupport::run("python3 -c " + testsupport::shellQuote(script)) != 0 ||
        testsupport::run("python3 " + Tool("mkpatch.py") + " --ops " + dir.file("ops.json") + " " +
                         old + " " + dir.file("patch")) != 0)
      abort();
  }

  void Apply(benchmark::State& state) {
    SetAlertSink(Quiet);
    for (auto _ : state) {
      ArchivePatchItem item;
      if (item.ApplyPatch(old.c_str(), dir.file("new").c_str(), dir.file("patch").c_str(), 0) != 0)
        state.SkipWithError("the patch failed");
    }
    state.SetBytesProcessed(state.iterations() * bytes);
  }
};

void BM_Patch64Edits(benchmark::State& state) {
  static Fixture fixture(64,
                         "step = size // 64\n"
                         "ops = []\n"
                         "for i in range(64):\n"
                         "    ops += [['copy', i * step, step - 100], ['insert', 'ab' * 100]]\n");
  fixture.Apply(state);
}
BENCHMARK(BM_Patch64Edits)->Unit(benchmark::kMillisecond);

void BM_Patch262kCopies(benchmark::State& state) {
  static Fixture fixture(16,
                         "ops = []\n"
                         "for i in range(size // 64):\n"
                         "    ops += [['copy', i * 64, 63], ['insert', '5a']]\n");
  fixture.Apply(state);
}
BENCHMARK(BM_Patch262kCopies)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
