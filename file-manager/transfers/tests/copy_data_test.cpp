// The copy engine's ways of moving data: in the kernel on one file system,
// through user space from another (tmpfs), for empty files and for files
// past one in-kernel step; every way gives the same bytes, mode and
// progress, and leaves no temporary; a large copy past the machine's
// dirty-memory mark has its data on the way to the device when it returns,
// and one below it leaves the writing to the kernel.
#include "twofolders.h"
#include "CopyFile.h"
#include "CopyProgress.h"

#include <HalvrenEntry.h>

#include <Entry.h>
#include <tempdir.h>

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <stdint.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <string>

namespace {

#ifndef __NR_cachestat
#define __NR_cachestat 451  // the same on every architecture
#endif
#ifndef TMPFS_MAGIC
#define TMPFS_MAGIC 0x01021994
#endif

// What the kernel's page cache holds of a file (the cachestat call).
struct CacheState {
  uint64_t cached, dirty, writeback, evicted, recentlyEvicted;
};

// The pages of `path` still waiting to be handed to the device, or -1
// when the kernel cannot tell.
long DirtyPages(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct {
    uint64_t offset, length;
  } whole = {0, 0};  // a length of 0 is to the end
  CacheState state;
  const long result = syscall(__NR_cachestat, fd, &whole, &state, 0);
  close(fd);
  return result == 0 ? (long)state.dirty : -1;
}

class Progress : public CopyProgress {
 public:
  void FileStarted(const char*, const char*, int64) override { files++; }
  void BytesCopied(const char*, int64, int64 added) override { bytes += added; }
  bool CheckStop() override { return false; }
  void PromptShown() override {}
  void PromptHidden() override {}

  int files = 0;
  int64 bytes = 0;
};

// Bytes that differ at every position, so a misplaced block shows.
std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  uint32_t state = 12345;
  for (char& c : bytes) {
    state = state * 1103515245u + 12345u;
    c = (char)(state >> 24);
  }
  return bytes;
}

// The names in `folder`, temporaries included.
int EntriesIn(const std::string& folder) {
  int count = 0;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return -1;
  while (dirent* entry = readdir(dir))
    if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) count++;
  closedir(dir);
  return count;
}

class CopyDataTest : public TwoFolders {};

TEST_F(CopyDataTest, EveryWayOfMovingDataGivesTheSameFile) {
  // tmpfs is another file system than the test folder's in most setups:
  // there the data goes through user space.
  testsupport::TempDir onTmpfs(testsupport::tmpfsFolder());
  std::string shm;
  struct stat shmStat, toStat;
  if (stat(onTmpfs.path().c_str(), &shmStat) == 0 && stat(to.c_str(), &toStat) == 0 &&
      shmStat.st_dev != toStat.st_dev)
    shm = onTmpfs.path();
  struct Case {
    const char* name;
    size_t size;
    mode_t mode;
    bool fromTmpfs;
  } cases[] = {
      {"empty", 0, 0644, false},
      {"one byte", 1, 0600, false},
      {"past one in-kernel step", (17u << 20) + 3, 0755, false},
      {"empty, from tmpfs", 0, 0644, true},
      {"from tmpfs", (1u << 20) + 7, 0640, true},
      {"from tmpfs again (the fallback remembered)", 70000, 0444, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.fromTmpfs && shm.empty()) continue;
    const std::string name = std::string("file-") + std::to_string(c.size) + "-" +
                             std::to_string(c.mode) + (c.fromTmpfs ? "-shm" : "");
    const std::string source = (c.fromTmpfs ? shm : from) + "/" + name;
    const std::string bytes = Pattern(c.size);
    ASSERT_TRUE(testsupport::writeFile(source, bytes));
    ASSERT_EQ(chmod(source.c_str(), c.mode), 0);
    entry_ref ref;
    ASSERT_EQ(get_ref_for_path(source.c_str(), &ref), B_OK);
    HalvrenEntry entry(&ref);
    Progress progress;
    CopyOutcome outcome;
    const std::string target = to + "/" + name;
    const int before = EntriesIn(to);
    EXPECT_EQ(CopyFile(&entry, target.c_str(), &progress, nullptr, true, &outcome), B_OK);
    EXPECT_EQ(outcome, CopyOutcome::Copied);
    EXPECT_TRUE(testsupport::readFile(target) == bytes) << "the bytes differ";
    struct stat copied;
    ASSERT_EQ(stat(target.c_str(), &copied), 0);
    EXPECT_EQ(copied.st_mode & 07777, c.mode);
    EXPECT_EQ(progress.files, 1);
    EXPECT_EQ(progress.bytes, (int64)c.size);
    EXPECT_EQ(EntriesIn(to), before + 1) << "a temporary was left";
    unlink(source.c_str());
  }
}

// Sets the dirty memory past which large copies write as they go, for
// one scope.
struct WritebackFrom {
  explicit WritebackFrom(int64 bytes) { set_copy_writeback_from(bytes); }
  ~WritebackFrom() { set_copy_writeback_from(-1); }
};

// A copy of many steps made past the machine's dirty-memory mark (0: a
// caller that syncs afterwards) hands each step to the device as it goes,
// in the kernel and through user space (from tmpfs) alike: when it
// returns, at most the last step's pages may wait, not the file. Below
// the mark it leaves its pages to the kernel, as a plain copy does: it
// hands nothing to the device (what the kernel's own flusher writes
// meanwhile depends on the rest of the machine, so it is not judged).
TEST_F(CopyDataTest, ALargeCopyWritesAsItGoesOnlyPastTheDirtyMark) {
  struct statfs volume;
  ASSERT_EQ(statfs(to.c_str(), &volume), 0);
  if (volume.f_type == TMPFS_MAGIC) GTEST_SKIP() << "tmpfs pages are never written to a device";
  testsupport::TempDir shm(testsupport::tmpfsFolder());
  const size_t size = (size_t)48 << 20;
  const long step = 16L << 20;
  const std::string bytes = Pattern(size);
  for (bool past : {true, false}) {
    WritebackFrom mark(past ? 0 : INT64_MAX);
    for (const std::string& folder : {from, shm.path()}) {
      SCOPED_TRACE(std::string(past ? "past" : "below") + " the mark, from " + folder);
      const std::string source = folder + "/large", target = to + "/large";
      ASSERT_TRUE(testsupport::writeFile(source, bytes));
      if (DirtyPages(source) < 0) GTEST_SKIP() << "the kernel cannot tell a file's dirty pages";
      entry_ref ref;
      ASSERT_EQ(get_ref_for_path(source.c_str(), &ref), B_OK);
      HalvrenEntry entry(&ref);
      CopyOutcome outcome;
      const int64 handedBefore = copy_bytes_handed_to_device();
      ASSERT_EQ(CopyFile(&entry, target.c_str(), nullptr, nullptr, true, &outcome), B_OK);
      ASSERT_EQ(outcome, CopyOutcome::Copied);
      const int64 handed = copy_bytes_handed_to_device() - handedBefore;
      const long waiting = DirtyPages(target) * sysconf(_SC_PAGESIZE);
      if (past) {
        EXPECT_LE(waiting, step) << waiting << " bytes of " << size << " were still to be written";
        EXPECT_GE(handed, (int64)size - step) << "handed to the device as it went";
      } else {
        EXPECT_EQ(handed, 0) << "a copy below the mark hands nothing to the device";
      }
      EXPECT_EQ(testsupport::readFile(target), bytes);
      unlink(source.c_str());
      unlink(target.c_str());
    }
  }
}

}  // namespace
