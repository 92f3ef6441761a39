// The pane list on a folder of 100,000 files and 1,000 folders: a full
// listing (rows, texts, icons, sort) beside `LC_ALL=C ls -l` of the same
// folder, a sort by each column, and 1,000 files removed or created by rm
// and touch until the list has settled.
#include "DirListItem.h"
#include "DirPane.h"
#include "DirView.h"

#include <PathMap.h>
#include <TestKit.h>
#include <Window.h>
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

// Each benchmark takes the one shared fixture before its timed loop, so building the folder and
// the first listing are not measured. The list is changed only with the window locked, and state
// carries over: the sort and the files one benchmark leaves are what the next one finds. That is
// why the last benchmark sets its own sort and recreates what it removes.
const int kFiles = 100000;
const int kFolders = 1000;

// The folder, its sandbox and a window with one pane on it, made once.
struct Fixture {
  // The folder is filled before the pane exists, so the pane meets it as one listing and not as a
  // stream of change notices.
  Fixture() {
    sandbox = std::make_unique<platform::ScopedStorageSandbox>(root.path());
    folder = root.file("big");
    mkdir(folder.c_str(), 0755);
    for (int i = 0; i < kFiles; i++) {
      // 7919 shares no factor with 100,000, so each number from 0 to 99,999 comes up once but
      // scattered: i = 1 gives file7919, i = 13 gives file2947.
      const std::string name = folder + "/file" + std::to_string(i * 7919 % kFiles);
      int fd = open(name.c_str(), O_CREAT | O_WRONLY, 0644);
      if (fd >= 0) {
        // Sizes run from 0 to 3000 bytes and repeat, so a sort by size meets many ties; i = 82
        // gives 3034 % 3001 = 33.
        if (ftruncate(fd, (i * 37) % 3001) != 0) abort();
        close(fd);
      }
    }
    for (int i = 0; i < kFolders; i++) mkdir((folder + "/dir" + std::to_string(i)).c_str(), 0755);
    window = new BWindow(BRect(0, 0, 799, 599), "Bench", B_TITLED_WINDOW, 0);
    pane = new DirPane(BRect(0, 0, 799, 599), folder.c_str(), "pane1", "1");
    window->AddChild(pane);
    window->Show();
    test_kit::WaitUntilIdle(600000000);
  }
  ~Fixture() {
    if (window->Lock()) window->Quit();
    test_kit::WaitUntilIdle();
  }
  DirView* List() { return pane->list; }

  testsupport::TempDir root;
  std::unique_ptr<platform::ScopedStorageSandbox> sandbox;
  std::string folder;
  BWindow* window;
  DirPane* pane;
};

Fixture& Shared() {
  static Fixture* fixture = new Fixture;
  return *fixture;
}

void BM_ListFolder(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) {
    f.window->Lock();
    f.List()->Refresh();
    benchmark::DoNotOptimize(f.List()->CountItems());
    f.window->Unlock();
  }
  state.counters["rows"] = f.List()->CountItems();
}
BENCHMARK(BM_ListFolder)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LsLong(benchmark::State& state) {
  Fixture& f = Shared();
  const std::string command =
      "LC_ALL=C ls -l " + testsupport::shellQuote(f.folder) + " > /dev/null";
  for (auto _ : state) benchmark::DoNotOptimize(testsupport::run(command));
}
BENCHMARK(BM_LsLong)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SortColumn(benchmark::State& state) {
  Fixture& f = Shared();
  const int32 column = (int32)state.range(0);
  bool descending = false;
  for (auto _ : state) {
    f.window->Lock();
    f.List()->SetSortKey(column);
    // The direction flips each time, so no pass finds the rows already in the order it asks for.
    f.List()->SetSortMode(column, descending ? Descending : Ascending);
    f.window->Unlock();
    descending = !descending;
  }
}
BENCHMARK(BM_SortColumn)->DenseRange(1, 4)->Unit(benchmark::kMillisecond)->Iterations(6);

// rm of 1,000 files, then touch of them again, each timed until the list
// has taken every notice.
void BM_RemoveAndCreate1000(benchmark::State& state) {
  Fixture& f = Shared();
  f.window->Lock();
  // The column sorts end on column 4, descending; a fixed order keeps this result independent of
  // them.
  f.List()->SetSortKey(1);
  f.List()->SetSortMode(1, Ascending);
  f.window->Unlock();
  const std::string cd = "cd " + testsupport::shellQuote(f.folder) + " && ";
  double removing = 0, creating = 0;
  for (auto _ : state) {
    bigtime_t start = system_time();
    // The pattern matches file1000 to file1999, exactly 1,000 names.
    testsupport::run(cd + "rm file1[0-9][0-9][0-9]");
    test_kit::WaitUntilIdle(60000000);
    const bigtime_t removed = system_time();
    f.window->Lock();
    const int32 rows = f.List()->CountItems();
    f.window->Unlock();
    // The extra row is "..", so 100,001 rows must remain. An error does not leave the loop body:
    // touch still puts the files back.
    if (rows != kFiles + kFolders + 1 - 1000) state.SkipWithError("rows not removed");
    // A fresh start time keeps the row check out of both sums.
    const bigtime_t middle = system_time();
    testsupport::run(cd + "printf 'file1%03d\\n' $(seq 0 999) | xargs touch");
    test_kit::WaitUntilIdle(60000000);
    removing += (double)(removed - start) / 1000;
    creating += (double)(system_time() - middle) / 1000;
  }
  state.counters["rm_ms"] = benchmark::Counter(removing, benchmark::Counter::kAvgIterations);
  state.counters["touch_ms"] = benchmark::Counter(creating, benchmark::Counter::kAvgIterations);
  f.window->Lock();
  state.counters["rows"] = f.List()->CountItems();
  f.window->Unlock();
}
BENCHMARK(BM_RemoveAndCreate1000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
