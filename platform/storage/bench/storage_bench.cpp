// Listing a folder of 101,000 entries (100,000 files, 1,000 folders) with
// stat data, through the kit and through plain readdir + lstat; and the
// node monitor telling 1,000 removals from that folder.
#include <AppDefs.h>
#include <Directory.h>
#include <Idle.h>
#include <Looper.h>
#include <Message.h>
#include <NodeMonitor.h>

#include <tempdir.h>

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>

namespace {

const int kFiles = 100000;
const int kFolders = 1000;

// The fixture folder, made once per run.
const std::string& big_folder() {
  // Static, so the folder lasts for the whole run and all benchmarks share it.
  static testsupport::TempDir temp;
  static std::string path;
  if (path.empty()) {
    path = temp.file("big");
    mkdir(path.c_str(), 0755);
    int dir = open(path.c_str(), O_RDONLY | O_DIRECTORY);
    char name[32];
    for (int i = 0; i < kFiles; i++) {
      snprintf(name, sizeof(name), "file%06d", i);
      int fd = openat(dir, name, O_WRONLY | O_CREAT, 0644);
      // Writes 0 to 10 bytes, never more than the 10 characters of "file000000": file 3005 gets 5
      // bytes.
      if (fd >= 0 && write(fd, name, (size_t)(i % 3000) % 11) >= 0) close(fd);
    }
    for (int i = 0; i < kFolders; i++) {
      snprintf(name, sizeof(name), "folder%04d", i);
      mkdirat(dir, name, 0755);
    }
    close(dir);
  }
  return path;
}

void BM_ListWithKit(benchmark::State& state) {
  const std::string& path = big_folder();
  for (auto _ : state) {
    BDirectory dir(path.c_str());
    BEntry entry;
    int64 total = 0;
    int32 count = 0;
    // Stat and name are both fetched for each entry, as a file list would need them.
    while (dir.GetNextEntry(&entry) == B_OK) {
      struct stat st;
      char name[B_FILE_NAME_LENGTH];
      entry.GetStat(&st);
      entry.GetName(name);
      total += st.st_size;
      count++;
    }
    // Keeps the compiler from dropping the sum and with it the work being measured.
    benchmark::DoNotOptimize(total);
    // The kit's listing must give exactly 101,000 entries, so "." and ".." may not be among them.
    if (count != kFiles + kFolders) state.SkipWithError("entries missing");
  }
}
BENCHMARK(BM_ListWithKit)->Unit(benchmark::kMillisecond);

void BM_ListWithReaddirAndLstat(benchmark::State& state) {
  const std::string& path = big_folder();
  for (auto _ : state) {
    DIR* dir = opendir(path.c_str());
    int64 total = 0;
    while (struct dirent* item = readdir(dir)) {
      struct stat st;
      // Works relative to the open folder and does not follow links, which makes it an lstat
      // without building a path.
      if (fstatat(dirfd(dir), item->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) total += st.st_size;
    }
    closedir(dir);
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_ListWithReaddirAndLstat)->Unit(benchmark::kMillisecond);

class Counter : public BLooper {
 public:
  Counter() : BLooper("counter") {}
  void MessageReceived(BMessage* message) override {
    if (message->what == B_NODE_MONITOR) count++;
  }
  // Atomic because the looper's thread raises it while the benchmark's thread reads and resets it.
  std::atomic<int> count{0};
};

void BM_ThousandRemovalsTold(benchmark::State& state) {
  const std::string& path = big_folder();
  // On the heap because a running looper deletes itself in Quit.
  Counter* counter = new Counter;
  counter->Run();
  node_ref folder;
  BEntry(path.c_str()).GetNodeRef(&folder);
  BDirectory(path.c_str());
  watch_node(&folder, B_WATCH_DIRECTORY, counter);
  int round = 0;
  char name[64];
  for (auto _ : state) {
    // Only the removals and the delivery of their notices are timed, not the creation of the
    // files.
    state.PauseTiming();
    for (int i = 0; i < 1000; i++) {
      snprintf(name, sizeof(name), "%s/extra%d_%d", path.c_str(), round, i);
      close(open(name, O_WRONLY | O_CREAT, 0644));
    }
    // The creations are watched too. Their notices must have arrived before the counter is reset,
    // or late ones would be counted as removals.
    platform::wait_until_idle();
    counter->count = 0;
    state.ResumeTiming();
    for (int i = 0; i < 1000; i++) {
      snprintf(name, sizeof(name), "%s/extra%d_%d", path.c_str(), round, i);
      unlink(name);
    }
    // Inside the timed part: the round ends when the notices have been handled, not when the last
    // unlink returns.
    platform::wait_until_idle();
    // One notice per removed file is expected; a lost or doubled one ends the benchmark with an
    // error.
    if (counter->count != 1000) state.SkipWithError("notices missing");
    // Gives each round file names that were not used before.
    round++;
  }
  stop_watching(counter);
  // Quit requires the looper to be locked, and the pointer is invalid afterwards.
  if (counter->Lock()) counter->Quit();
}
BENCHMARK(BM_ThousandRemovalsTold)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
