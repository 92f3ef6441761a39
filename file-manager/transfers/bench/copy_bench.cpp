// The copy engine through the entry operations (no window) beside `cp -a`,
// both followed by a sync of the destination volume, interleaved: 10,000
// small files (1-4 KiB, two attributes each, in 100 folders), four 256 MiB
// files on the disk and on tmpfs, and deep trees (8 chains of 64 folders,
// 8 small files in each), each from a cold and from a warm cache; our side
// copies as a caller that syncs afterwards asks (its data written as it
// goes, set_copy_writeback_from). And ten 200 MB files copied from a warm
// cache with no sync, as a user's plain copy, where the data is left for
// the kernel to write as `cp -a` leaves it. Cold:
// the source files' cached pages dropped before the copy. Warm: every
// source byte and attribute read just before. tmpfs has no cold side (its pages are the
// files). And one sparse file copied by a whole process, `copyone` beside
// `cp -a`, which weighs a copy's start-up; the peak memory of each child
// is reported as the counter "maxrss_KiB". Each pair reports a row of the
// summary table (see bench_rows.h).
//
// The processor time of a copy is the counter "cpu_ms", taken from this
// process and the children it waited for alike: the CPU column counts
// this process alone, which holds our copy but not `cp`'s. On a virtual
// machine that hands free memory back to its host, a copy that fills the
// page cache with pages freed seconds before pays the host's first touch
// of each, as system time several times the copy's own; either side pays
// it, whichever runs then.
#include "CopyFile.h"
#include "CopyProgress.h"

#include <HalvrenEntry.h>

#include <Entry.h>
#include <PathMap.h>
#include <bench_rows.h>
#include <peer.h>
#include <tempdir.h>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

const int kSmallFolders = 100;
const int kSmallPerFolder = 100;
const int kLargeFiles = 4;
const size_t kLargeSize = (size_t)256 << 20;
const int kPlainFiles = 10;
const size_t kPlainSize = (size_t)200 * 1000 * 1000;
const int kChains = 8;
const int kChainDepth = 64;
const int kDeepPerFolder = 8;

// The sparse file: 2 GiB long, four 1 MiB extents of data spread over it.
const off_t kSparseSize = (off_t)2 << 30;
const int kSparseExtents = 4;
const size_t kExtentSize = (size_t)1 << 20;

// Where the sparse file's extent `i` begins: the first at 0, the last
// ending the file, on MiB boundaries.
off_t ExtentAt(int i) {
  return (kSparseSize - (off_t)kExtentSize) / (kSparseExtents - 1) * i & ~(off_t)0xfffff;
}

enum Source { kSmall, kLargeDisk, kLargeTmpfs, kDeep, kSparse, kPlain, kSources };
enum Cache { kCold, kWarm };

const char* const kWork[kSources] = {
    "copy 10,000 files of 1-4 KiB with 2 attributes each",
    "copy four 256 MiB files on the disk",
    "copy four 256 MiB files on tmpfs",
    "copy a deep tree (8 chains of 64 folders, 4,096 files of 1-4 KiB)",
    "copy one 2 GB sparse file holding 4 MB, whole process",
    "copy 10 files of 200 MB, no sync",
};

// Whether the copies of `which` are followed by a sync of their volume.
bool Synced(int which) { return which != kPlain; }

// Writes `size` bytes of `block` over and over, from `start` on.
void WriteBytes(const std::string& path, size_t size, const std::string& block, size_t start) {
  int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) abort();
  for (size_t done = 0; done < size;) {
    size_t at = (start + done) % block.size();
    size_t piece = std::min(size - done, block.size() - at);
    if (write(fd, block.data() + at, piece) != (ssize_t)piece) abort();
    done += piece;
  }
  close(fd);
}

// A small file of 1-4 KiB with two attributes, its size and contents
// chosen by `seed`.
void WriteSmall(const std::string& path, const std::string& block, int seed) {
  WriteBytes(path, 1024 + (size_t)(seed * 104729) % 3073, block, (size_t)seed * 997);
  std::string kind = "text/x-sample-" + std::to_string(seed % 7);
  std::string note(16 + seed % 48, (char)('a' + seed % 26));
  if (lsetxattr(path.c_str(), "user.kind", kind.data(), kind.size(), 0) != 0 ||
      lsetxattr(path.c_str(), "user.note", note.data(), note.size(), 0) != 0)
    abort();
}

// Flushes the volume holding `path` to its device.
void SyncVolume(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 || syncfs(fd) != 0) abort();
  close(fd);
}

// The sources, each made when first used, on the volume the copies go to:
// the disk (the temporary folder) or tmpfs.
struct Fixture {
  Fixture() : block(1 << 20, '\0') {
    sandbox = std::make_unique<platform::ScopedStorageSandbox>(disk.path());
    std::mt19937 random(1);
    for (char& c : block) c = (char)(random() & 0xff);
  }
  const testsupport::TempDir& RootOf(int which) {
    if (which != kLargeTmpfs) return disk;
    if (!shm) shm = std::make_unique<testsupport::TempDir>("/dev/shm");
    return *shm;
  }
  const std::string& Source(int which) {
    if (!sources[which].empty()) return sources[which];
    const testsupport::TempDir& root = RootOf(which);
    std::string tree = root.file("source" + std::to_string(which));
    mkdir(tree.c_str(), 0755);
    if (which == kSmall) {
      for (int f = 0; f < kSmallFolders; f++) {
        std::string folder = tree + "/folder" + std::to_string(f);
        mkdir(folder.c_str(), 0755);
        for (int i = 0; i < kSmallPerFolder; i++)
          WriteSmall(folder + "/file" + std::to_string(i), block, f * kSmallPerFolder + i);
      }
    } else if (which == kDeep) {
      for (int c = 0; c < kChains; c++) {
        std::string folder = tree + "/chain" + std::to_string(c);
        for (int level = 0; level < kChainDepth; level++) {
          mkdir(folder.c_str(), 0755);
          for (int i = 0; i < kDeepPerFolder; i++)
            WriteSmall(folder + "/file" + std::to_string(i), block,
                       (c * kChainDepth + level) * kDeepPerFolder + i);
          folder += "/level" + std::to_string(level + 1);
        }
      }
    } else if (which == kSparse) {
      const std::string file = tree + "/sparse.bin";
      int fd = open(file.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0644);
      if (fd < 0 || ftruncate(fd, kSparseSize) != 0) abort();
      for (int i = 0; i < kSparseExtents; i++)
        if (pwrite(fd, block.data(), kExtentSize, ExtentAt(i)) != (ssize_t)kExtentSize) abort();
      close(fd);
    } else if (which == kPlain) {
      for (int i = 0; i < kPlainFiles; i++)
        WriteBytes(tree + "/file" + std::to_string(i) + ".bin", kPlainSize, block,
                   (size_t)i * 4099);
    } else {
      for (int i = 0; i < kLargeFiles; i++)
        WriteBytes(tree + "/large" + std::to_string(i) + ".bin", kLargeSize, block,
                   (size_t)i * 4099);
    }
    SyncVolume(tree);
    return sources[which] = tree;
  }
  // An empty destination folder beside the source. The last copy is put
  // aside rather than removed (removing 10,000 files takes longer than
  // copying them on a busy disk) and goes with the fixture; a copy of
  // large files, quick to remove and large to keep, is removed, whichever
  // copy comes next: kept, each would hold a gigabyte of the disk and of
  // the page cache to the end.
  // Names are taken beneath the root's descriptor, and the removal
  // unlinks a link rather than following it.
  std::string Fresh(int which) {
    const testsupport::TempDir& root = RootOf(which);
    const std::string out = root.file("out");
    const std::string aside = "old" + std::to_string(++copies);
    int folder = open(root.path().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) abort();
    bool& large = largeOut[&root == &disk ? 0 : 1];
    if (large || renameat(folder, "out", folder, aside.c_str()) != 0) {
      std::error_code ignored;
      std::filesystem::remove_all(out, ignored);
    }
    large = which == kLargeDisk || which == kLargeTmpfs || which == kSparse || which == kPlain;
    if (mkdirat(folder, "out", 0755) != 0) abort();
    close(folder);
    // The last copy's data written too, so no copy pays for another's.
    SyncVolume(out);
    return out;
  }

  testsupport::TempDir disk;
  std::unique_ptr<testsupport::TempDir> shm;
  std::unique_ptr<platform::ScopedStorageSandbox> sandbox;
  std::string block;  // random bytes the files repeat
  std::string sources[kSources];
  int copies = 0;
  bool largeOut[2] = {};  // whether the disk's and tmpfs's "out" hold a large copy
};

// Destroyed at exit, so the sources (gigabytes) go with the program.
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

// Drops the cached pages of the file `path` (written back first).
int Evict(const char* path, const struct stat*, int type, struct FTW*) {
  if (type != FTW_F) return 0;
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) abort();
  if (fdatasync(fd) != 0 || posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) != 0) abort();
  close(fd);
  return 0;
}

// Before a copy: a cold cache drops the source's pages, its files' alone
// (the machine's other caches stay, and no right is needed; the folders'
// and nodes' entries stay cached); a warm one reads every byte and
// attribute of the source.
void Prepare(const std::string& source, int cache) {
  if (cache == kWarm) {
    testsupport::run("find " + testsupport::shellQuote(source) +
                     " -type f -exec cat {} + >/dev/null && getfattr -R -d " +
                     testsupport::shellQuote(source) + " >/dev/null 2>&1");
    return;
  }
  if (nftw(source.c_str(), Evict, 64, FTW_PHYS) != 0) abort();
}

// Processor time in milliseconds spent so far by this process and the
// children it waited for.
double ProcessorMs() {
  double ms = 0;
  for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
    struct rusage usage;
    if (getrusage(who, &usage) != 0) abort();
    for (const struct timeval& t : {usage.ru_utime, usage.ru_stime})
      ms += (double)t.tv_sec * 1e3 + (double)t.tv_usec / 1e3;
  }
  return ms;
}

// Reports the processor time `ms` of the copies of `state` per copy.
void ReportProcessor(benchmark::State& state, double ms) {
  state.counters["cpu_ms"] = benchmark::Counter(ms, benchmark::Counter::kAvgIterations);
}

std::string Work(int which, int cache) {
  if (which == kLargeTmpfs) return kWork[which];
  return std::string(kWork[which]) + (cache == kCold ? ", cold cache" : ", warm cache");
}

void BM_CopyTo(benchmark::State& state) {
  const int which = (int)state.range(0), cache = (int)state.range(1);
  const std::string& source = fixture().Source(which);
  double processor = 0;
  entry_ref ref;
  if (get_ref_for_path(source.c_str(), &ref) != B_OK) abort();
  // A caller that syncs has the data written as the copy goes.
  set_copy_writeback_from(Synced(which) ? 0 : -1);
  for (auto _ : state) {
    state.PauseTiming();
    std::string out = fixture().Fresh(which);
    Prepare(source, cache);
    const double started = ProcessorMs();
    state.ResumeTiming();
    HalvrenEntry entry(&ref);
    Counting progress;
    if (entry.CopyTo(out.c_str(), &progress, nullptr) != CopyOutcome::Copied) abort();
    if (Synced(which)) SyncVolume(out);
    processor += ProcessorMs() - started;
    state.SetBytesProcessed(state.bytes_processed() + progress.bytes);
  }
  ReportProcessor(state, processor);
  bench_rows::Ours(state, Work(which, cache));
}

void BM_CpA(benchmark::State& state) {
  const int which = (int)state.range(0), cache = (int)state.range(1);
  const std::string& source = fixture().Source(which);
  double processor = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::string out = fixture().Fresh(which);
    Prepare(source, cache);
    const double started = ProcessorMs();
    state.ResumeTiming();
    if (testsupport::run("cp -a " + testsupport::shellQuote(source) + " " +
                         testsupport::shellQuote(out)) != 0)
      abort();
    if (Synced(which)) SyncVolume(out);
    processor += ProcessorMs() - started;
  }
  ReportProcessor(state, processor);
  bench_rows::Peer(state, Work(which, cache), "cp -a");
}

// Runs `argv` as a child process and waits for it; aborts unless it ends
// with status 0.
void RunChild(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t child;
  if (posix_spawnp(&child, args[0], nullptr, nullptr, args.data(), environ) != 0) abort();
  int status;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    abort();
}

// The peak resident memory in KiB of `argv` run as a process. Measured by
// GNU time, a small process of its own: the kernel counts in a child's
// peak the memory it had before its exec, which for a child of this
// program would be this program's.
long PeakOf(const std::vector<std::string>& argv) {
  const std::string report = fixture().disk.file("peak");
  std::vector<std::string> timed = {"/usr/bin/time", "-f", "%M", "-o", report, "--"};
  timed.insert(timed.end(), argv.begin(), argv.end());
  RunChild(timed);
  return atol(testsupport::readFile(report).c_str());
}

// Reads the sparse file's data, so its pages are cached (its holes have
// none).
void WarmExtents(const std::string& path, std::string* buffer) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) abort();
  for (int i = 0; i < kSparseExtents; i++)
    if (pread(fd, &(*buffer)[0], kExtentSize, ExtentAt(i)) != (ssize_t)kExtentSize) abort();
  close(fd);
}

// One copy of the sparse file by a whole process (`program` ... SOURCE
// FOLDER) per repetition, from a warm cache.
void CopyOneProcess(benchmark::State& state, const std::vector<std::string>& program) {
  const std::string source = fixture().Source(kSparse) + "/sparse.bin";
  std::string buffer(kExtentSize, '\0');
  long peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<std::string> argv = program;
    argv.push_back(source);
    argv.push_back(fixture().Fresh(kSparse));
    WarmExtents(source, &buffer);
    state.ResumeTiming();
    RunChild(argv);
    state.PauseTiming();
    argv.back() = fixture().Fresh(kSparse);
    peak = std::max(peak, PeakOf(argv));
    state.ResumeTiming();
  }
  state.counters["maxrss_KiB"] = (double)peak;
}

void BM_CopyOne(benchmark::State& state) {
  CopyOneProcess(state, {testsupport::besideProgram("copyone")});
  bench_rows::Ours(state, kWork[kSparse]);
}

void BM_CpAOne(benchmark::State& state) {
  CopyOneProcess(state, {"cp", "-a"});
  bench_rows::Peer(state, kWork[kSparse], "cp -a");
}

void Cases(benchmark::internal::Benchmark* bench) {
  for (int which : {kSmall, kLargeDisk, kDeep})
    for (int cache : {kCold, kWarm}) bench->Args({which, cache});
  bench->Args({kLargeTmpfs, kWarm});
  bench->Args({kPlain, kWarm});
}

// One copy per repetition, the sides interleaved at random (main below),
// so a change in the machine's load falls on both.
BENCHMARK(BM_CopyTo)->Apply(Cases)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CpA)->Apply(Cases)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
// A whole process copying one file takes milliseconds and spreads widely
// with the machine's other work: its rows take many repetitions, so that
// their medians hold still.
const int kProcessRepetitions = 31;
BENCHMARK(BM_CopyOne)
    ->Iterations(1)
    ->Repetitions(kProcessRepetitions)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_CpAOne)
    ->Iterations(1)
    ->Repetitions(kProcessRepetitions)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

// Seven repetitions of the other rows unless the command line asks for
// others (a copy of gigabytes on a busy disk takes seconds).
int main(int argc, char** argv) {
  static char repetitions[] = "--benchmark_repetitions=7";
  std::vector<char*> args(argv, argv + argc);
  args.insert(args.begin() + 1, repetitions);
  return bench_rows::InterleavedMain((int)args.size(), args.data());
}
