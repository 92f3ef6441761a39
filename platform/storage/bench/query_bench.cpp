// A query by name and size over a fake volume of 200,000 entries (1,000
// folders of 199 files, sizes 0 to 2,999 bytes), beside find -xdev doing
// the same tests over the same tree.
#include <Query.h>
#include <Volume.h>

#include <peer.h>
#include <tempdir.h>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

// 1,000 folders plus 1,000 * 199 files make 200,000 entries.
const int kFolders = 1000;
const int kFilesPerFolder = 199;

struct Tree {
  testsupport::TempDir temp;
  std::string root;
  int32 device = -1;
};

// The fixture tree and its fake volume, made once per run.
const Tree& tree() {
  static Tree* made = nullptr;
  if (made != nullptr) return *made;
  made = new Tree;
  made->root = made->temp.file("vol");
  mkdir(made->root.c_str(), 0755);
  char name[64];
  // Counts on across folders, so file names are unique in the whole tree, up to file198999.dat.
  int n = 0;
  for (int f = 0; f < kFolders; f++) {
    snprintf(name, sizeof(name), "%s/dir%04d", made->root.c_str(), f);
    mkdir(name, 0755);
    // Files are created relative to this descriptor, which saves resolving the folder's path for
    // each one.
    int dir = open(name, O_RDONLY | O_DIRECTORY);
    for (int i = 0; i < kFilesPerFolder; i++, n++) {
      snprintf(name, sizeof(name), "file%06d.dat", n);
      int fd = openat(dir, name, O_WRONLY | O_CREAT, 0644);
      if (fd >= 0) {
        // Sets the size without writing data: file 3001 gets 1 byte.
        if (ftruncate(fd, n % 3000) != 0) perror("ftruncate");
        close(fd);
      }
    }
    close(dir);
  }
  platform::FakeVolume fake;
  fake.folder = made->root;
  fake.name = "vol";
  // FakeVolume's default flags do not include queries, so the bit is added.
  fake.flags |= B_FS_HAS_QUERY;
  made->device = platform::add_fake_volume(fake);
  return *made;
}

void BM_QueryNameAndSize(benchmark::State& state) {
  const Tree& t = tree();
  BVolume volume(t.device);
  int32 hits = 0;
  for (auto _ : state) {
    BQuery query;
    // The predicate is pushed in postfix order: both comparisons first, then the operator that
    // joins them, giving name contains "77" and size <= 1024.
    query.PushAttr("name");
    query.PushString("77");
    query.PushOp(B_CONTAINS);
    query.PushAttr("size");
    query.PushInt32(1024);
    query.PushOp(B_LE);
    query.PushOp(B_AND);
    query.SetVolume(&volume);
    query.Fetch();
    hits = query.CountEntries();
  }
  // Both benchmarks report their hits, so the two counts can be compared.
  state.counters["hits"] = hits;
}
BENCHMARK(BM_QueryNameAndSize)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_FindXdevNameAndSize(benchmark::State& state) {
  const Tree& t = tree();
  // "-size -1025c" means fewer than 1,025 bytes, the same limit as the query's 1024 with B_LE.
  // "-mindepth 1" leaves out the volume's root folder itself.
  std::string command = "find " + testsupport::shellQuote(t.root) +
                        " -xdev -mindepth 1 -name '*77*' -size -1025c | wc -l";
  std::string hits;
  for (auto _ : state) hits = testsupport::runOutput(command);
  state.counters["hits"] = atof(hits.c_str());
}
BENCHMARK(BM_FindXdevNameAndSize)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

BENCHMARK_MAIN();
