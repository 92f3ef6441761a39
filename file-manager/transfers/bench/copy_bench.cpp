// A tree copy through the entry operations (no window) beside `cp -a` of
// the same tree, both followed by sync: 4,000 files of 0-16 KiB in 80
// folders plus two 64 MiB files.
#include "CopyProgress.h"

#include <HalvrenEntry.h>

#include <Entry.h>
#include <PathMap.h>
#include <peer.h>
#include <tempdir.h>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

namespace {

const int kFolders = 80;
const int kFilesPerFolder = 50;
const int kLargeFiles = 2;
const off_t kLargeSize = 64 << 20;

void WriteBytes(const std::string& path, size_t size, char fill) {
  int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
  if (fd < 0) abort();
  std::string block(64 * 1024, fill);
  for (size_t done = 0; done < size;) {
    size_t piece = size - done < block.size() ? size - done : block.size();
    if (write(fd, block.data(), piece) != (ssize_t)piece) abort();
    done += piece;
  }
  close(fd);
}

// The tree, made once.
struct Fixture {
  Fixture() {
    sandbox = std::make_unique<platform::ScopedStorageSandbox>(root.path());
    tree = root.file("tree");
    mkdir(tree.c_str(), 0755);
    for (int f = 0; f < kFolders; f++) {
      std::string folder = tree + "/folder" + std::to_string(f);
      mkdir(folder.c_str(), 0755);
      for (int i = 0; i < kFilesPerFolder; i++)
        WriteBytes(folder + "/file" + std::to_string(i), (size_t)((f * 7919 + i * 104729) % 16385),
                   (char)('a' + i % 26));
    }
    for (int i = 0; i < kLargeFiles; i++)
      WriteBytes(tree + "/large" + std::to_string(i), (size_t)kLargeSize, 'L');
  }
  std::string Fresh() {
    std::string out = root.file("out");
    testsupport::run("rm -rf " + testsupport::shellQuote(out));
    mkdir(out.c_str(), 0755);
    return out;
  }

  testsupport::TempDir root;
  std::unique_ptr<platform::ScopedStorageSandbox> sandbox;
  std::string tree;
};

Fixture& fixture() {
  static Fixture* instance = new Fixture;
  return *instance;
}

// Progress that a window would show, minus the window.
class Counting : public CopyProgress {
 public:
  void FileStarted(const char*, const char*, int64) override {}
  void BytesCopied(const char*, int64, int64 added) override { bytes += added; }
  bool CheckStop() override { return false; }
  void PromptShown() override {}
  void PromptHidden() override {}
  int64 bytes = 0;
};

void BM_CopyTo(benchmark::State& state) {
  Fixture& f = fixture();
  entry_ref ref;
  if (get_ref_for_path(f.tree.c_str(), &ref) != B_OK) abort();
  for (auto _ : state) {
    state.PauseTiming();
    std::string out = f.Fresh();
    sync();
    state.ResumeTiming();
    HalvrenEntry entry(&ref);
    Counting progress;
    if (entry.CopyTo(out.c_str(), &progress, nullptr) != CopyOutcome::Copied) abort();
    sync();
    state.SetBytesProcessed(state.bytes_processed() + progress.bytes);
  }
}
BENCHMARK(BM_CopyTo)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_CpA(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    state.PauseTiming();
    std::string out = f.Fresh();
    sync();
    state.ResumeTiming();
    if (testsupport::run("cp -a " + testsupport::shellQuote(f.tree) + " " +
                         testsupport::shellQuote(out) + " && sync") != 0)
      abort();
  }
}
BENCHMARK(BM_CpA)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
