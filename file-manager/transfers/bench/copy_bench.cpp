// The copy engine through the entry operations (no window) beside `cp -a`,
// both followed by sync, interleaved: a tree of 2,000 small files (0-16 KiB
// in 20 folders), one 1 GiB file, and a tree of 20,000 small files (0-4 KiB
// in 500 folders) with two attributes each, copied from a cold cache (the
// kernel's caches dropped before each copy where we may, as root). Each
// pair reports a row of the summary table (see bench_rows.h).
#include "CopyProgress.h"

#include <HalvrenEntry.h>

#include <Entry.h>
#include <PathMap.h>
#include <bench_rows.h>
#include <peer.h>
#include <tempdir.h>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>

namespace {

const int kFolders = 20;
const int kFilesPerFolder = 100;
const off_t kLargeSize = (off_t)1 << 30;
const int kTaggedFolders = 500;
const int kTaggedPerFolder = 40;

const char* const kWork[] = {
    "copy 2,000 small files, then sync", "copy one 1 GiB file, then sync",
    "copy 20,000 small files with 2 attributes each, cold cache, then sync"};
enum Source { kSmall, kLarge, kTagged };

// Writes `size` bytes of `block` over and over, from `start` on.
void WriteBytes(const std::string& path, size_t size, const std::string& block, size_t start) {
  int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
  if (fd < 0) abort();
  for (size_t done = 0; done < size;) {
    size_t at = (start + done) % block.size();
    size_t piece = std::min(size - done, block.size() - at);
    if (write(fd, block.data() + at, piece) != (ssize_t)piece) abort();
    done += piece;
  }
  close(fd);
}

// The two sources, each made when first used, on the disk the copies go
// to.
struct Fixture {
  Fixture() : block(1 << 20, '\0') {
    sandbox = std::make_unique<platform::ScopedStorageSandbox>(root.path());
    std::mt19937 random(1);
    for (char& c : block) c = (char)(random() & 0xff);
  }
  const std::string& Small() {
    if (!small.empty()) return small;
    std::string tree = root.file("small");
    mkdir(tree.c_str(), 0755);
    for (int f = 0; f < kFolders; f++) {
      std::string folder = tree + "/folder" + std::to_string(f);
      mkdir(folder.c_str(), 0755);
      for (int i = 0; i < kFilesPerFolder; i++)
        WriteBytes(folder + "/file" + std::to_string(i), (size_t)((f * 7919 + i * 104729) % 16385),
                   block, (size_t)(f * 997 + i));
    }
    sync();
    return small = tree;
  }
  const std::string& Tagged() {
    if (!tagged.empty()) return tagged;
    std::string tree = root.file("tagged");
    mkdir(tree.c_str(), 0755);
    for (int f = 0; f < kTaggedFolders; f++) {
      std::string folder = tree + "/folder" + std::to_string(f);
      mkdir(folder.c_str(), 0755);
      for (int i = 0; i < kTaggedPerFolder; i++) {
        std::string file = folder + "/file" + std::to_string(i);
        WriteBytes(file, (size_t)((f * 7919 + i * 104729) % 4097), block, (size_t)(f * 997 + i));
        std::string kind = "text/x-sample-" + std::to_string(i % 7);
        std::string note(16 + (f + i) % 48, (char)('a' + i % 26));
        if (lsetxattr(file.c_str(), "user.kind", kind.data(), kind.size(), 0) != 0 ||
            lsetxattr(file.c_str(), "user.note", note.data(), note.size(), 0) != 0)
          abort();
      }
    }
    sync();
    return tagged = tree;
  }
  const std::string& Large() {
    if (!large.empty()) return large;
    std::string folder = root.file("large");
    mkdir(folder.c_str(), 0755);
    WriteBytes(folder + "/one.bin", (size_t)kLargeSize, block, 0);
    sync();
    return large = folder;
  }
  // An empty destination folder, the last copy gone and on disk.
  std::string Fresh() {
    std::string out = root.file("out");
    testsupport::run("rm -rf " + testsupport::shellQuote(out));
    mkdir(out.c_str(), 0755);
    sync();
    return out;
  }

  testsupport::TempDir root;
  std::unique_ptr<platform::ScopedStorageSandbox> sandbox;
  std::string block;  // random bytes the files repeat
  std::string small;
  std::string large;
  std::string tagged;
};

// Destroyed at exit, so the sources (over 1 GiB) go with the program.
Fixture& fixture() {
  static Fixture instance;
  return instance;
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

const std::string& SourceOf(int which) {
  return which == kSmall   ? fixture().Small()
         : which == kLarge ? fixture().Large()
                           : fixture().Tagged();
}

// Before a cold copy: the kernel's caches emptied, which needs root (the
// copy is then timed warm, and its row says nothing more).
void Prepare(int which) {
  if (which != kTagged) return;
  sync();
  int fd = open("/proc/sys/vm/drop_caches", O_WRONLY | O_CLOEXEC);
  if (fd < 0) return;
  bool dropped = write(fd, "3", 1) == 1;
  close(fd);
  if (!dropped) fprintf(stderr, "the caches were not dropped\n");
}

void BM_CopyTo(benchmark::State& state) {
  const int which = (int)state.range(0);
  const std::string& source = SourceOf(which);
  entry_ref ref;
  if (get_ref_for_path(source.c_str(), &ref) != B_OK) abort();
  for (auto _ : state) {
    state.PauseTiming();
    std::string out = fixture().Fresh();
    Prepare(which);
    state.ResumeTiming();
    HalvrenEntry entry(&ref);
    Counting progress;
    if (entry.CopyTo(out.c_str(), &progress, nullptr) != CopyOutcome::Copied) abort();
    sync();
    state.SetBytesProcessed(state.bytes_processed() + progress.bytes);
  }
  bench_rows::Ours(state, kWork[which]);
}

void BM_CpA(benchmark::State& state) {
  const int which = (int)state.range(0);
  const std::string& source = SourceOf(which);
  for (auto _ : state) {
    state.PauseTiming();
    std::string out = fixture().Fresh();
    Prepare(which);
    state.ResumeTiming();
    if (testsupport::run("cp -a " + testsupport::shellQuote(source) + " " +
                         testsupport::shellQuote(out) + " && sync") != 0)
      abort();
  }
  bench_rows::Peer(state, kWork[which], "cp -a");
}

// One copy per repetition, the sides interleaved at random (main below),
// so a change in the machine's load falls on both.
BENCHMARK(BM_CopyTo)
    ->Arg(kSmall)
    ->Arg(kLarge)
    ->Arg(kTagged)
    ->Iterations(1)
    ->Repetitions(7)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_CpA)
    ->Arg(kSmall)
    ->Arg(kLarge)
    ->Arg(kTagged)
    ->Iterations(1)
    ->Repetitions(7)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return bench_rows::InterleavedMain(argc, argv); }
