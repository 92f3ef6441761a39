// Inflating a 64 MiB stream of shared-library bytes (zlib level 6, made by
// Python) from a package record into a file, with a progress answer per
// 16 KiB chunk, as an install restores a file.
#include "SPackData.h"

#include <File.h>
#include <peer.h>
#include <tempdir.h>

#include <benchmark/benchmark.h>

#include <stdlib.h>

namespace {

class Sink : public ProgressSink {
 public:
  bool Answer(BMessage*) override { return false; }
};

void BM_Inflate64MiB(benchmark::State& state) {
  static testsupport::TempDir dir;
  static std::string node = [] {
    std::string path = dir.file("node");
    std::string script =
        "import glob, sys\n"
        "sys.path.insert(0, '" +
        std::string(INSTALLER_TOOLS) +
        "')\n"
        "import pkgrecords as R\n"
        "data = bytearray()\n"
        "for name in sorted(glob.glob('/usr/lib/x86_64-linux-gnu/*.so*')):\n"
        "    if len(data) >= 64 << 20: break\n"
        "    try: data += open(name, 'rb').read()\n"
        "    except OSError: pass\n"
        "data = bytes(data[:64 << 20]).ljust(64 << 20, b'x')\n"
        "open('" +
        path + "', 'wb').write(R.container('FiDa', R.binary('FiMF', data, 6)))\n";
    if (testsupport::run("python3 -c " + testsupport::shellQuote(script)) != 0) abort();
    return path;
  }();
  Sink sink;
  for (auto _ : state) {
    BFile in(node.c_str(), B_READ_ONLY);
    FileIO stream(&in);
    BFile out(dir.file("out").c_str(), B_READ_WRITE | B_CREATE_FILE | B_ERASE_FILE);
    SPackData pack(&sink);
    if (pack.ExtractNode(&stream, &out) != 0) state.SkipWithError("the restore failed");
  }
  state.SetBytesProcessed(state.iterations() * (int64_t)(64 << 20));
}
BENCHMARK(BM_Inflate64MiB)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
