// The query window's content scan over a tree of files beside `grep -rlF`
// looking for the same text in the same tree.
#include "QueryWindow.h"

#include <peer.h>
#include <tempdir.h>

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <sys/stat.h>

#include <random>
#include <string>
#include <vector>

namespace {

const char kNeedle[] = "needle in the haystack";

// 40 folders of 50 files of 0-32 KiB; one file in a hundred holds the text
// somewhere in its middle.
struct Tree {
  testsupport::TempDir dir;
  std::vector<std::string> files;
  Tree() {
    std::mt19937 random(7);
    for (int d = 0; d < 40; d++) {
      const std::string folder = dir.file("d" + std::to_string(d));
      mkdir(folder.c_str(), 0755);
      for (int f = 0; f < 50; f++) {
        std::string data(random() % 32768, '\0');
        for (char& c : data) c = (char)('a' + random() % 26);
        if ((d * 50 + f) % 100 == 0 && data.size() > sizeof kNeedle)
          data.replace(data.size() / 2, sizeof kNeedle - 1, kNeedle);
        files.push_back(folder + "/f" + std::to_string(f));
        testsupport::writeFile(files.back(), data);
      }
    }
  }
};

Tree& tree() {
  static Tree* made = new Tree;
  return *made;
}

void BM_QueryContentScan(benchmark::State& state) {
  Tree& t = tree();
  for (auto _ : state) {
    int found = 0;
    for (const std::string& file : t.files)
      found += QueryWindow::FileHoldsText(file.c_str(), kNeedle) == 1;
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_QueryContentScan)->Unit(benchmark::kMillisecond);

void BM_GrepRecursiveFixed(benchmark::State& state) {
  Tree& t = tree();
  const std::string command = "grep -rlF " + testsupport::shellQuote(kNeedle) + " " +
                              testsupport::shellQuote(t.dir.path()) + " > /dev/null";
  for (auto _ : state) benchmark::DoNotOptimize(testsupport::run(command));
}
BENCHMARK(BM_GrepRecursiveFixed)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
