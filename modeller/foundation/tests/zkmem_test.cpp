// The tracked allocator: blocks, guards and the developer report "mem.dbg".
// Everything that opens the report runs in a forked child, since the report
// is opened once per process.
#include <limits.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "tempdir.h"
#include "zkmem.h"

#if !defined(__has_feature)
#define __has_feature(x) 0
#endif

using testsupport::TempDir;

namespace {

std::vector<std::string> lines(const std::string &text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Runs body in a child process inside dir with ZKDEV set to dev (unset when
// null); returns the child's exit status.
template <typename Body>
int inChild(const std::string &dir, const char *dev, Body body) {
  return runInChild([&] {
    if (chdir(dir.c_str()) != 0) _exit(90);
    if (dev)
      setenv("ZKDEV", dev, 1);
    else
      unsetenv("ZKDEV");
    body();
  });
}

// Runs the named child test in a child process inside dir, kept from
// getting a block near 2 GB (the sanitizer by its options, returning null
// rather than stopping; a plain build by the address space limit the child
// test sets); returns the child's exit status.
int inChildRefusingLargeBlocks(const std::string &dir, const char *test) {
  return inChild(dir, "TRUE", [test] {
    const char *old = getenv("ASAN_OPTIONS");
    std::string options = std::string(old ? old : "") + ":allocator_may_return_null=1:max_allocation_size_mb=1024";
    setenv("ASAN_OPTIONS", options.c_str(), 1);
    execThisTest(test);
    _exit(91);
  });
}

std::string hex(const void *p) {
  char buffer[32];
  snprintf(buffer, sizeof buffer, "0x%lx", (unsigned long)(uintptr_t)p);
  return buffer;
}

// The mapping that holds p, as /proc/self/smaps tells it: where it ends and
// whether it is advised for huge pages; an end of 0 when no mapping holds p.
struct Mapping {
  uintptr_t end = 0;
  bool hugePages = false;
};
Mapping mappingOf(const void *p) {
  Mapping found;
  FILE *smaps = fopen("/proc/self/smaps", "r");
  if (!smaps) return found;
  const uintptr_t at = (uintptr_t)p;
  bool holds = false;
  char line[512];
  while (fgets(line, sizeof line, smaps)) {
    unsigned long start = 0, end = 0;
    if (strncmp(line, "VmFlags:", 8) == 0) {
      if (holds) {
        found.hugePages = strstr(line, " hg") != nullptr;
        break;
      }
    } else if (sscanf(line, "%lx-%lx ", &start, &end) == 2) {
      holds = at >= start && at < end;
      if (holds) found.end = end;
    }
  }
  fclose(smaps);
  return found;
}

}  // namespace

TEST(ZkMem, SizesNullsAndContents) {
  EXPECT_EQ(gMalloc(0), nullptr);
  EXPECT_EQ(gStrdup(nullptr), nullptr);
  EXPECT_EQ(gStdMalloc(0), nullptr);
  EXPECT_EQ(gStdStrdup(nullptr), nullptr);

  char *text = gStrdup("hello");
  EXPECT_STREQ(text, "hello");
  text = (char *)gRealloc(text, 3);  // keeps the first min(old, new) bytes
  EXPECT_EQ(memcmp(text, "hel", 3), 0);
  text = (char *)gRealloc(text, 100);
  EXPECT_EQ(memcmp(text, "hel", 3), 0);
  gFree(text);

  char *plain = (char *)gStdMalloc(4);
  memcpy(plain, "abc", 4);
  char *kept = (char *)gStdRealloc(plain, 0);  // size 0: null, old block untouched
  EXPECT_EQ(kept, nullptr);
  plain = (char *)gStdRealloc(plain, 5000);  // grown, the contents kept
  ASSERT_NE(plain, nullptr);
  EXPECT_STREQ(plain, "abc");
  gStdFree(plain);
  gStdFree(nullptr);
}

TEST(ZkMem, BlocksAreSixteenByteAligned) {
  std::vector<void *> blocks;
  for (int size = 1; size <= 70; size++) {
    void *p = gMalloc(size);
    EXPECT_EQ((uintptr_t)p % 16, 0u) << size;
    memset(p, 0xAB, size);  // the whole block is usable
    blocks.push_back(p);
  }
  for (void *p : blocks) gFree(p);
}

TEST(ZkMem, BlocksOfMegabytesThatHugePagesFitCloselyAreMappingsOfTheirOwn) {
  // A block of 4 MiB or more, or one of a few megabytes that whole huge
  // pages fit closely (wasting no more than half of it: from 4/3 to 2 MiB
  // and from 8/3 MiB on), is a mapping of its own of whole huge pages,
  // advised as such, so that the system can back it with huge pages (a few
  // faults for a table of megabytes, not hundreds); its user bytes follow
  // the 16-byte front of the mapping. The others are the system
  // allocator's. A block takes its size rounded up to 8, and 20 bytes more.
#if defined(__SANITIZE_ADDRESS__) || __has_feature(address_sanitizer)
  GTEST_SKIP() << "under the address sanitizer every block is the system's";
#endif
  const uintptr_t hugePage = (uintptr_t)2 << 20;
  const struct {
    int size;
    bool own;
  } cases[] = {{1 << 20, false}, {1398080, false}, {1398088, true}, {3 << 19, true}, {2000000, true}, {5 << 19, false},
               {2796176, false}, {2796184, true},  {3 << 20, true}, {4 << 20, true}, {12 << 20, true}};
  for (const auto &c : cases) {
    unsigned char *p = (unsigned char *)gMalloc(c.size);
    memset(p, 0x5A, (size_t)c.size);
    const Mapping mapping = mappingOf(p);
    EXPECT_EQ(mapping.hugePages, c.own) << c.size;
    if (c.own) {
      const uintptr_t start = (uintptr_t)p - 16;
      EXPECT_EQ(start % hugePage, 0u) << c.size;
      EXPECT_EQ((mapping.end - start) % hugePage, 0u) << c.size << ": whole huge pages";
    }
    gFree(p);
  }
}

TEST(ZkMem, SmallBlocksKeepTheirBytesThroughChurn) {
  // Tens of thousands of small blocks of every size up to past the largest
  // slot, each filled with its own byte; half released in a scattered order
  // and made again, so that slots are reused and slabs emptied and refilled.
  const int count = 40000;
  std::vector<unsigned char *> blocks(count);
  std::vector<int> sizes(count);
  auto make = [&](int i) {
    sizes[i] = 1 + (i * 7) % 260;
    blocks[i] = (unsigned char *)gMalloc(sizes[i]);
    ASSERT_EQ((uintptr_t)blocks[i] % 16, 0u);
    memset(blocks[i], i & 0xFF, sizes[i]);
  };
  auto intact = [&](int i) {
    for (int k = 0; k < sizes[i]; k++)
      if (blocks[i][k] != (i & 0xFF)) return false;
    return true;
  };
  for (int i = 0; i < count; i++) make(i);
  for (int i = 0; i < count; i += 2) gFree(blocks[(i * 9973) % count]);
  for (int i = 0; i < count; i += 2) make((i * 9973) % count);
  for (int i = 0; i < count; i++) ASSERT_TRUE(intact(i)) << i;
  for (int i = count - 1; i >= 0; i--) gFree(blocks[i]);
}

TEST(ZkMem, NoReportUnlessZkdevIsTrue) {
  for (const char *dev : {(const char *)nullptr, "true", "1", "TRUE "}) {
    TempDir dir;
    int status = inChild(dir.path(), dev, [] {
      gMemInit();
      char *p = (char *)gMalloc(4);
      p[4] = 1;  // damaged, but silent without a report
      gFree(p);
      gFree(nullptr);
    });
    EXPECT_EQ(status, 0);
    EXPECT_NE(access(dir.file("mem.dbg").c_str(), F_OK), 0) << (dev ? dev : "unset");
  }
}

TEST(ZkMem, AReportAskedForAfterAStartWithoutOneIsWritten) {
  // Each start after a close counts from nothing: a block still live from
  // before is listed, but adds nothing to the largest total.
  TempDir dir;
  int status = inChild(dir.path(), nullptr, [] {
    gMemInit();  // as a first compile does, without a report
    gDebugMalloc(100, "early.cpp", 1);
    gMemClose();
    setenv("ZKDEV", "TRUE", 1);
    gMemInit();
    gMemClose();
    if (rename("mem.dbg", "idle.dbg") != 0) _exit(3);
    gMemInit();
    gDebugMalloc(3, "late.cpp", 7);
    gMemClose();
  });
  EXPECT_EQ(status, 0);
  std::vector<std::string> idle = lines(testsupport::readFile(dir.file("idle.dbg")));
  ASSERT_GE(idle.size(), 4u);
  EXPECT_EQ(idle[3], "max allocated : 0 bytes");
  std::string late = testsupport::readFile(dir.file("mem.dbg"));
  EXPECT_NE(late.find("max allocated : 3 bytes"), std::string::npos) << late;
  EXPECT_NE(late.find("file: late.cpp; line 7; size 3"), std::string::npos) << late;
  EXPECT_NE(late.find("file: early.cpp; line 1; size 100"), std::string::npos) << late;
}

TEST(ZkMem, ReportListsFaultsAsTheyHappenAndLeaksAtExit) {
  TempDir dir;
  int status = inChild(dir.path(), "TRUE", [&] {
    gMemInit();
    FILE *side = fopen("pointers", "w");
    void *leaked = gDebugMalloc(10, "leak.cpp", 11);
    char *tail = (char *)gDebugMalloc(5, "tail.cpp", 22);
    tail[5] = 'x';  // one byte past the end
    gDebugFree(tail, "free.cpp", 1);
    // A second call changes nothing: the report keeps its line, the totals
    // go on from 15 live bytes.
    gMemInit();
    char *head = (char *)gDebugMalloc(8, "head.cpp", 33);
    head[-1] = 0;
    gDebugFree(head, "free.cpp", 2);
    void *twice = gDebugMalloc(7, "twice.cpp", 44);
    gDebugFree(twice, "free.cpp", 3);
    gDebugFree(twice, "free.cpp", 4);
    gDebugFree(nullptr, "free.cpp", 5);
    void *untracked = gStdMalloc(8);
    gDebugFree(untracked, "free.cpp", 6);
    gStdFree(untracked);
    gDebugWrite("a note");
    gDebugWrite(nullptr);
    fprintf(side, "%s\n%s\n", hex(twice).c_str(), hex(untracked).c_str());
    fclose(side);
    (void)leaked;
  });
  ASSERT_EQ(status, 0);
  std::vector<std::string> pointers = lines(testsupport::readFile(dir.file("pointers")));
  ASSERT_EQ(pointers.size(), 2u);
  std::vector<std::string> report = lines(testsupport::readFile(dir.file("mem.dbg")));
  ASSERT_EQ(report.size(), 15u) << testsupport::readFile(dir.file("mem.dbg"));

  std::vector<std::string> faults(report.begin(), report.begin() + 6);
  std::vector<std::string> expected = {
      "#block footer change. file: tail.cpp, line 22; size 5",
      "#block header change. file: head.cpp, line 33; size 8",
      "#free unknow pointer " + pointers[0] + ", file: free.cpp, line 4",
      "#free NULL pointer. file: free.cpp, line 5;",
      "#free unknow pointer " + pointers[1] + ", file: free.cpp, line 6",
      "a note",
  };
  EXPECT_EQ(faults, expected);
  EXPECT_EQ(report[6], "");
  EXPECT_EQ(report[7], "");
  EXPECT_EQ(report[8], "###### End, not free memory block #######");
  EXPECT_EQ(report[9], "max allocated : 30 bytes");  // 10 + 5 + 8 + 7 before the free

  // The child's four tracked blocks were the last ones made: serials n-4 to n-1.
  int n = 0;
  ASSERT_EQ(sscanf(report[14].c_str(), "num allocations = %d", &n), 1);
  EXPECT_EQ(report[13], "=> 3 blocks");
  // Leaks come in address order; check the numbering, then the set of lines.
  std::vector<std::string> leaks;
  for (int i = 0; i < 3; i++) {
    char number[8];
    snprintf(number, sizeof number, "%03d; ", i + 1);
    EXPECT_EQ(report[10 + i].substr(0, 5), number);
    leaks.push_back(report[10 + i].substr(5));
  }
  std::sort(leaks.begin(), leaks.end());
  std::vector<std::string> expectedLeaks = {
      "block " + std::to_string(n - 4) + "; file: leak.cpp; line 11; size 10",
      "block " + std::to_string(n - 3) + "; file: tail.cpp; line 22; size 5",
      "block " + std::to_string(n - 2) + "; file: head.cpp; line 33; size 8",
  };
  std::sort(expectedLeaks.begin(), expectedLeaks.end());
  EXPECT_EQ(leaks, expectedLeaks);
}

TEST(ZkMem, ACacheGivesItsBlocksBackBeforeEveryReportListsWhatIsLeft) {
  // A cache kept from call to call (the booleans' work area) is not lost:
  // each close, the one at exit too, takes it back before listing.
  TempDir dir;
  int status = inChild(dir.path(), "TRUE", [] {
    static void *cache;
    gMemInit();
    if (!gMemOnClose([] {
          gFreeAny(cache);
          cache = nullptr;
        }))
      _exit(3);
    cache = gDebugMalloc(64, "cache.cpp", 5);
    gDebugMalloc(9, "lost.cpp", 6);
    gMemClose();
    if (rename("mem.dbg", "closed.dbg") != 0) _exit(4);
    gMemInit();
    cache = gDebugMalloc(64, "cache.cpp", 5);
  });
  ASSERT_EQ(status, 0);
  for (const char *name : {"closed.dbg", "mem.dbg"}) {
    std::string report = testsupport::readFile(dir.file(name));
    EXPECT_NE(report.find("=> 1 blocks"), std::string::npos) << name << "\n" << report;
    EXPECT_NE(report.find("file: lost.cpp; line 6"), std::string::npos) << name << "\n" << report;
    EXPECT_EQ(report.find("cache.cpp"), std::string::npos) << name << "\n" << report;
  }
}

TEST(ZkMem, AResizedBlockKeepsItsBytesAndIsRecordedAsANewOne) {
  // However a block is resized (grown far, shrunk, moved between small and
  // large), its bytes stay and the report sees a new block from the resizing
  // call made before the old one was released; a damaged block is copied
  // but kept.
  TempDir dir;
  int status = inChild(dir.path(), "TRUE", [] {
    gMemInit();
    auto holds = [](const unsigned char *p, int size) {
      for (int i = 0; i < size; i++)
        if (p[i] != (unsigned char)(i * 7)) _exit(3);
    };
    unsigned char *p = (unsigned char *)gDebugMalloc(1000, "grow.cpp", 1);
    for (int i = 0; i < 1000; i++) p[i] = (unsigned char)(i * 7);
    // into a mapping of its own, grown there, and back into the heap
    p = (unsigned char *)gDebugRealloc(p, 3000000, "grow.cpp", 2);
    holds(p, 1000);
    for (int i = 1000; i < 3000000; i++) p[i] = (unsigned char)(i * 7);
    p = (unsigned char *)gDebugRealloc(p, 9000000, "grow.cpp", 2);
    holds(p, 3000000);
    for (int i = 3000000; i < 9000000; i++) p[i] = (unsigned char)(i * 7);
    p = (unsigned char *)gDebugRealloc(p, 30000000, "grow.cpp", 2);
    holds(p, 9000000);
    p = (unsigned char *)gDebugRealloc(p, 100000, "grow.cpp", 3);
    holds(p, 100000);
    p = (unsigned char *)gDebugRealloc(p, 100, "grow.cpp", 4);  // into a small slot
    holds(p, 100);
    p = (unsigned char *)gDebugRealloc(p, 300, "grow.cpp", 5);  // and out of it
    holds(p, 100);
    p = (unsigned char *)gDebugRealloc(p, 5000, "grow.cpp", 6);
    holds(p, 100);
    unsigned char *damaged = (unsigned char *)gDebugMalloc(400, "grow.cpp", 7);
    for (int i = 0; i < 400; i++) damaged[i] = (unsigned char)(i * 7);
    damaged[400] = 'x';
    unsigned char *copy = (unsigned char *)gDebugRealloc(damaged, 800, "grow.cpp", 8);
    holds(copy, 400);
  });
  ASSERT_EQ(status, 0);
  std::vector<std::string> report = lines(testsupport::readFile(dir.file("mem.dbg")));
  ASSERT_EQ(report.size(), 10u) << testsupport::readFile(dir.file("mem.dbg"));
  EXPECT_EQ(report[0], "#block footer change. file: grow.cpp, line 7; size 400");
  EXPECT_EQ(report[4], "max allocated : 39000000 bytes");  // the largest block beside the one it grew from
  int n = 0;
  ASSERT_EQ(sscanf(report[9].c_str(), "num allocations = %d", &n), 1);
  std::vector<std::string> leaks;
  for (int i = 5; i < 8; i++) leaks.push_back(report[i].substr(5));
  std::sort(leaks.begin(), leaks.end());
  std::vector<std::string> expected = {
      "block " + std::to_string(n - 3) + "; file: grow.cpp; line 6; size 5000",
      "block " + std::to_string(n - 2) + "; file: grow.cpp; line 7; size 400",
      "block " + std::to_string(n - 1) + "; file: grow.cpp; line 8; size 800",
  };
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(leaks, expected);
}

TEST(ZkMem, PoolBlocksAreBlocksLikeAnyOtherAndTheirChunksGoWithTheLast) {
  // Enough pool blocks for several chunks, each holding its own bytes, then
  // resized or released in a scattered order; one released twice, one
  // damaged. The faults are reported as for any block, and the damaged one
  // is kept as any is: only its chunk stays, listed as the pool's opening
  // call.
  TempDir dir;
  int status = inChild(dir.path(), "TRUE", [] {
    gMemInit();
    memPoolDef *pool = gDebugPoolOpen("pool.cpp", 3);
    if (gPoolMalloc(pool, 0) != nullptr) _exit(3);
    const int count = 60000;
    std::vector<unsigned char *> blocks(count);
    std::vector<int> sizes(count);
    for (int i = 0; i < count; i++) {
      sizes[i] = 1 + (i * 13) % 70;
      blocks[i] = (unsigned char *)gPoolMalloc(pool, sizes[i]);
      if ((uintptr_t)blocks[i] % 8 != 0) _exit(4);
      memset(blocks[i], i & 0xFF, sizes[i]);
    }
    unsigned char *large = (unsigned char *)gPoolMalloc(pool, 100000);  // an ordinary block
    memset(large, 1, 100000);
    gPoolClose(pool);
    auto intact = [&](int i, int size) {
      for (int k = 0; k < size; k++)
        if (blocks[i][k] != (i & 0xFF)) return false;
      return true;
    };
    for (int i = 0; i < count; i++)
      if (!intact(i, sizes[i])) _exit(5);
    for (int i = 0; i < count; i += 3) {
      int at = (i * 9973) % count;
      int keep = sizes[at];
      blocks[at] = (unsigned char *)gDebugRealloc(blocks[at], keep + 100, "grow.cpp", 4);
      if (!intact(at, keep)) _exit(6);
    }
    gDebugFree(blocks[7], "free.cpp", 5);
    gDebugFree(blocks[7], "free.cpp", 6);
    blocks[8][sizes[8]] = 'x';  // one byte past the end
    gDebugFree(blocks[8], "free.cpp", 7);
    for (int i = count - 1; i > 20; i--) gDebugFree(blocks[i], "free.cpp", 8);
    for (int i = 9; i <= 20; i++) gDebugFree(blocks[i], "free.cpp", 8);
    for (int i = 0; i < 7; i++) gDebugFree(blocks[i], "free.cpp", 8);
    gDebugFree(large, "free.cpp", 9);
    FILE *side = fopen("pointers", "w");
    fprintf(side, "%s\n", hex(blocks[7]).c_str());
    fclose(side);
  });
  ASSERT_EQ(status, 0);
  std::vector<std::string> pointers = lines(testsupport::readFile(dir.file("pointers")));
  ASSERT_EQ(pointers.size(), 1u);
  std::string text = testsupport::readFile(dir.file("mem.dbg"));
  std::vector<std::string> report = lines(text);
  ASSERT_EQ(report.size(), 9u) << text;
  EXPECT_EQ(report[0], "#free unknow pointer " + pointers[0] + ", file: free.cpp, line 6") << text;
  EXPECT_EQ(report[1], "#block footer change. file: pool.cpp, line 3; size " + std::to_string(1 + (8 * 13) % 70));
  EXPECT_EQ(report[6].substr(0, 5), "001; ");
  EXPECT_NE(report[6].find("; file: pool.cpp; line 3; size 2097152"), std::string::npos) << report[6];
  EXPECT_EQ(report[7], "=> 1 blocks");
}

TEST(ZkMem, PoolsOpenedOneAfterAnotherTakeNoFreshPagesEach) {
  // A reader of one small file after another opens a pool, carves a block,
  // and lets both go: the chunk is kept for the next pool, not a huge page
  // mapped, cleared and unmapped for each file.
#if defined(__SANITIZE_ADDRESS__) || __has_feature(address_sanitizer)
  GTEST_SKIP() << "under the address sanitizer every small block is the system's, held back when freed";
#endif
  auto pageFaults = [] {
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
  };
  const int files = 500;
  const long before = pageFaults();
  for (int i = 0; i < files; i++) {
    memPoolDef *pool = gPoolOpen();
    unsigned char *block = (unsigned char *)gPoolMalloc(pool, 100);
    memset(block, i & 0xFF, 100);
    gPoolClose(pool);
    EXPECT_EQ(block[99], i & 0xFF);
    gFree(block);
  }
  EXPECT_LT(pageFaults() - before, files / 10) << "page faults for " << files << " pools in turn";
}

TEST(ZkMem, PoolsLetGoTogetherKeepOneChunkAsideAndGiveTheOthersBack) {
  // Two files read side by side let two chunks go at once: one is kept for
  // the next pool, the other goes back to the system, round after round.
#if defined(__SANITIZE_ADDRESS__) || __has_feature(address_sanitizer)
  GTEST_SKIP() << "under the address sanitizer the system allocator's counts are its own";
#endif
  auto bytesInUse = [] {
    struct mallinfo2 info = mallinfo2();
    return (long long)(info.uordblks + info.hblkhd);
  };
  auto twoPoolsAtOnce = [] {
    memPoolDef *first = gPoolOpen(), *second = gPoolOpen();
    void *a = gPoolMalloc(first, 100), *b = gPoolMalloc(second, 100);
    gPoolClose(first);
    gPoolClose(second);
    gFree(a);
    gFree(b);
  };
  twoPoolsAtOnce();
  const long long before = bytesInUse();
  const int rounds = 100;
  for (int i = 0; i < rounds; i++) twoPoolsAtOnce();
  EXPECT_LT(bytesInUse() - before, 2 << 20) << "bytes still held after " << rounds << " rounds of two pools";
}

TEST(ZkMem, CountsLiveBlocksBeyondTwoGigabytes) {
  // Two blocks of 1.5 GB live at once: more bytes than an int counts (the
  // memory is reserved, and only touched at the guards).
  TempDir dir;
  int status = inChild(dir.path(), "TRUE", [] {
    gMemInit();
    void *a = gDebugMalloc(1500000000, "big.cpp", 1);
    void *b = gDebugMalloc(1500000000, "big.cpp", 2);
    gDebugFree(b, "big.cpp", 3);
    gDebugFree(a, "big.cpp", 4);
    gDebugMalloc(3, "small.cpp", 5);
  });
  ASSERT_EQ(status, 0);
  std::vector<std::string> report = lines(testsupport::readFile(dir.file("mem.dbg")));
  ASSERT_GE(report.size(), 4u);
  EXPECT_NE(std::find(report.begin(), report.end(), "max allocated : 3000000000 bytes"), report.end());
  // Only the last block is still live.
  EXPECT_EQ(report[report.size() - 2], "=> 1 blocks");
}

TEST(ZkMem, FirstBlockOfAFreshProcessHasSerialZero) {
  // A fresh process: the test program itself re-run in a child that only
  // makes one block (gtest makes none of its own).
  TempDir dir;
  int status = inChild(dir.path(), "TRUE", [] {
    execThisTest("ZkMemChild.DISABLED_OneLeak");
    _exit(91);
  });
  ASSERT_EQ(status, 0);
  std::vector<std::string> report = lines(testsupport::readFile(dir.file("mem.dbg")));
  ASSERT_GE(report.size(), 4u);
  EXPECT_EQ(report[report.size() - 3], "001; block 0; file: one.cpp; line 7; size 3");
  EXPECT_EQ(report[report.size() - 2], "=> 1 blocks");
  EXPECT_EQ(report[report.size() - 1], "num allocations = 1");
}

TEST(ZkMem, RefusedBlockIsReportedAndEndsTheProcess) {
  // Callers never test for null, so a refused block ends the process with
  // status 2 after its report line. The child is kept from getting a block
  // that large (the sanitizer by its options, a plain build by an address
  // space limit), and the sanitizer is told to return null rather than stop.
  TempDir dir;
  int status = inChildRefusingLargeBlocks(dir.path(), "ZkMemChild.DISABLED_RefusedBlock");
  EXPECT_EQ(status, 2);
  std::vector<std::string> report = lines(testsupport::readFile(dir.file("mem.dbg")));
  ASSERT_GE(report.size(), 2u);
  EXPECT_EQ(report[0], "started");
  EXPECT_EQ(report[1], "#block allocation failed. file: big.cpp, line 9; size 2000000000");
}

TEST(ZkMem, ATryResizeThatCannotBeHadGivesNullAndKeepsTheBlock) {
  // in this process: sizes that overran an int, from a mapped block and a
  // slab slot, then a size that can be had, which keeps the bytes
  for (int size : {3000000, 100}) {
    unsigned char *p = (unsigned char *)gMalloc(size);
    for (int i = 0; i < size; i++) p[i] = (unsigned char)(i * 7);
    EXPECT_EQ(gTryRealloc(p, -8), nullptr) << size;
    EXPECT_EQ(gTryRealloc(p, (int)(sizeof(double) * (1u << 28))), nullptr) << size;
    unsigned char *grown = (unsigned char *)gTryRealloc(p, 2 * size);
    ASSERT_NE(grown, nullptr) << size;
    int same = 0;
    for (int i = 0; i < size; i++) same += grown[i] == (unsigned char)(i * 7);
    EXPECT_EQ(same, size);
    gFree(grown);
  }
  // in a child whose address space the system will not widen: the report
  // says so, and the process goes on with its block whole
  TempDir dir;
  int status = inChildRefusingLargeBlocks(dir.path(), "ZkMemChild.DISABLED_RefusedTryResize");
  EXPECT_EQ(status, 0);
  std::vector<std::string> report = lines(testsupport::readFile(dir.file("mem.dbg")));
  ASSERT_GE(report.size(), 2u);
  EXPECT_EQ(report[0], "started");
  EXPECT_EQ(report[1], "#block allocation failed. file: big.cpp, line 10; size 2000000000");
}

TEST(ZkMem, APoolBlockTheSystemRefusesGivesNullToACallerThatCanDoWithout) {
#if defined(__SANITIZE_ADDRESS__) || __has_feature(address_sanitizer)
  GTEST_SKIP() << "the sanitizer's allocator does not heed an address space limit";
#endif
  // a piece that needs a fresh chunk, and a block past what pools carve
  TempDir dir;
  int status = inChild(dir.path(), "TRUE", [] {
    execThisTest("ZkMemChild.DISABLED_RefusedPoolBlocks");
    _exit(91);
  });
  EXPECT_EQ(status, 0) << "3, 4: a block was handed out";
  std::vector<std::string> report = lines(testsupport::readFile(dir.file("mem.dbg")));
  ASSERT_GE(report.size(), 3u);
  EXPECT_EQ(report[0], "started");
  EXPECT_EQ(report[1], "#block allocation failed. file: pool.cpp, line 12; size 24");
  EXPECT_EQ(report[2], "#block allocation failed. file: pool.cpp, line 12; size 100000");
}

TEST(ZkMem, ASizeThatOverranIntIsRefusedNotHandedBackAsNull) {
  // Growing by count times record size past 2 GiB makes the int size
  // negative; a null block (or a small one) would be written through by its
  // caller. Tracked requests say so in the report first.
  const int overrun = (int)(sizeof(double) * (1u << 28));
  const struct {
    const char *what;
    void (*request)(int size);
    int size;
    const char *line;  // the report's first line; null: no fault line
  } cases[] = {
      {"a tracked block grown past 2 GiB",
       [](int size) { gDebugRealloc(gDebugMalloc(16, "grow.cpp", 4), size, "grow.cpp", 5); }, overrun,
       "#block allocation failed. file: grow.cpp, line 5; size -2147483648"},
      {"a small negative tracked block", [](int size) { gDebugMalloc(size, "count.cpp", 6); }, -8,
       "#block allocation failed. file: count.cpp, line 6; size -8"},
      {"a negative untracked block", [](int size) { gStdMalloc(size); }, -8, nullptr},
      {"a negative untracked resize", [](int size) { gStdRealloc(gStdMalloc(16), size); }, -8, nullptr},
  };
  for (const auto &c : cases) {
    TempDir dir;
    int status = inChild(dir.path(), "TRUE", [&] {
      gMemInit();
      c.request(c.size);
      _exit(0);
    });
    EXPECT_EQ(status, 2) << c.what;
    std::vector<std::string> report = lines(testsupport::readFile(dir.file("mem.dbg")));
    if (c.line) {
      ASSERT_GE(report.size(), 1u) << c.what;
      EXPECT_EQ(report[0], c.line) << c.what;
    } else {
      for (const std::string &line : report) EXPECT_EQ(line.find("allocation failed"), std::string::npos) << c.what;
    }
  }
}

TEST(ZkMem, ArraysAreCountedInSixtyFourBitsAndTheTryFormsRefuseWhatNoBlockHolds) {
  // counts whose product with 40 bytes wraps an int to a small positive size
  // (107,374,183 x 40 = 2^32 + 24) or to a negative one, and one just past
  // the most a block takes
  const long long wrapsSmall = 107374183, wrapsNegative = 53687092, justPast = INT_MAX / 40 + 1;
  for (long long count : {wrapsSmall, wrapsNegative, justPast, -1LL}) {
    EXPECT_FALSE(gArrayFits(count, 40)) << count;
    EXPECT_EQ(gTryMallocArray(count, 40), nullptr) << count;
    unsigned char *kept = (unsigned char *)gMallocArray(3, 40);
    kept[119] = 7;
    EXPECT_EQ(gTryReallocArray(kept, count, 40), nullptr) << count;
    EXPECT_EQ(kept[119], 7) << "the block stays the caller's, whole";
    gFree(kept);
  }
  EXPECT_TRUE(gArrayFits(INT_MAX / 40, 40));
  EXPECT_EQ(gTryMallocArray(0, 40), nullptr) << "no records, no block";
  // within the limit the forms give blocks of count times size bytes
  int *ints = (int *)gMallocArray(1000, sizeof(int));
  for (int i = 0; i < 1000; i++) ints[i] = i;
  ints = (int *)gReallocArray(ints, 3000, sizeof(int));
  for (int i = 1000; i < 3000; i++) ints[i] = i;
  long long sum = 0;
  for (int i = 0; i < 3000; i++) sum += ints[i];
  EXPECT_EQ(sum, 2999LL * 3000 / 2);
  gFree(ints);
  // a lowered limit moves the refusal's boundary to a small array
  long long before = gBlockLimit(400);
  void *fits = gTryMallocArray(10, 40);
  EXPECT_NE(fits, nullptr);
  EXPECT_EQ(gTryMallocArray(11, 40), nullptr);
  void *internal = gMallocArray(11, 40);
  EXPECT_NE(internal, nullptr) << "the ending form, for counts the program bounds, heeds no lowered limit";
  gBlockLimit(before);
  gFree(fits);
  gFree(internal);
  // no records, or records of no bytes, make no block in either form
  EXPECT_EQ(gMallocArray(0, 40), nullptr);
  EXPECT_EQ(gMallocArray(5, 0), nullptr);
  // the limit itself: 0 refuses every byte; out of range is the whole int
  const struct {
    long long set, most;
  } limits[] = {{0, 0}, {1, 1}, {-5, INT_MAX}, {1LL << 40, INT_MAX}, {INT_MAX, INT_MAX}};
  for (const auto &l : limits) {
    before = gBlockLimit(l.set);
    EXPECT_EQ(gBlockBytes(), l.most) << l.set;
    EXPECT_EQ(gArrayFits(1, 1), l.most >= 1) << l.set;
    gBlockLimit(before);
  }
}

TEST(ZkMem, AnArrayPastTheLimitFromTheEndingFormIsReportedAndEndsTheProcess) {
  TempDir dir;
  int status = inChild(dir.path(), "TRUE", [] {
    gMemInit();
    gDebugArrayMalloc(107374183, 40, 0, "array.cpp", 7);
    _exit(0);
  });
  EXPECT_EQ(status, 2) << "a wrapped product must not be handed back as a small block";
  std::vector<std::string> report = lines(testsupport::readFile(dir.file("mem.dbg")));
  ASSERT_GE(report.size(), 1u);
  EXPECT_EQ(report[0], "#block allocation failed. file: array.cpp, line 7; size -1");
}

// Without the sanitizer (whose options refuse large blocks instead): an
// address space only a little larger than this process takes now.
void limitAddressSpaceNearNow() {
#if !defined(__SANITIZE_ADDRESS__) && !__has_feature(address_sanitizer)
  long pages = 0;
  FILE *statm = fopen("/proc/self/statm", "r");
  ASSERT_TRUE(statm && fscanf(statm, "%ld", &pages) == 1);
  fclose(statm);
  rlimit limit;
  getrlimit(RLIMIT_AS, &limit);
  limit.rlim_cur = (rlim_t)pages * (rlim_t)sysconf(_SC_PAGESIZE) + (256u << 20);
  setrlimit(RLIMIT_AS, &limit);
#endif
}

// Run only by the tests above, each in a fresh process.
TEST(ZkMemChild, DISABLED_OneLeak) {
  gMemInit();
  gDebugMalloc(3, "one.cpp", 7);
}

TEST(ZkMemChild, DISABLED_RefusedBlock) {
  gMemInit();
  gDebugWrite("started");
  limitAddressSpaceNearNow();
  gDebugMalloc(2000000000, "big.cpp", 9);
  _exit(0);  // not reached
}

TEST(ZkMemChild, DISABLED_RefusedPoolBlocks) {
  gMemInit();
  gDebugWrite("started");
  memPoolDef *pool = gDebugPoolOpen("pool.cpp", 12);
  limitAddressSpaceNearNow();
  // every mapping left under the limit taken: no chunk nor large block more
  for (size_t size = 256u << 20; size >= 4096; size /= 2)
    while (mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0) != MAP_FAILED) {
    }
  if (gPoolTryMalloc(pool, 24)) _exit(3);
  if (gPoolTryMalloc(pool, 100000)) _exit(4);
  gPoolClose(pool);
  _exit(0);
}

TEST(ZkMemChild, DISABLED_RefusedTryResize) {
  gMemInit();
  gDebugWrite("started");
  unsigned char *block = (unsigned char *)gDebugMalloc(3000000, "big.cpp", 8);
  memset(block, 0x5a, 3000000);
  limitAddressSpaceNearNow();
  if (gDebugTryRealloc(block, 2000000000, "big.cpp", 10)) _exit(3);
  for (int i = 0; i < 3000000; i++)
    if (block[i] != 0x5a) _exit(4);
  gDebugFree(block, "big.cpp", 11);
  _exit(0);
}
