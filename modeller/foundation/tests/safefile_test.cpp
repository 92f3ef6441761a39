// The safe writer: the replace with a backup (the old file becomes the
// backup, the new one takes its place, nothing else is left in the folder),
// targets of the longest legal names, writes past a file-size limit, and the
// temporary of a killed save removed by the next save.
#include "safefile.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <signal.h>
#include <string.h>
#include <sys/resource.h>

#include <algorithm>
#include <string>
#include <vector>

#include "child_process.h"
#include "tempdir.h"

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

std::vector<std::string> listing(const std::string &folder) {
  std::vector<std::string> names;
  DIR *d = opendir(folder.c_str());
  if (!d) return names;
  while (dirent *e = readdir(d))
    if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

int save(const std::string &path, const std::string &text, const std::string &backup) {
  safeFileDef sf;
  if (!safeFileOpen(&sf, path.c_str(), "w")) return 0;
  safeFileWrite(&sf, text.data(), text.size());
  return safeFileCloseWithBackup(&sf, backup.c_str());
}

}  // namespace

TEST(SafeFileBackup, OldFileBecomesTheBackup) {
  TempDir dir;
  std::string path = dir.file("a.txt"), bak = dir.file("a.bak");
  // No old file yet: no backup either.
  ASSERT_EQ(save(path, "one", bak), 1);
  EXPECT_EQ(listing(dir.path()), std::vector<std::string>{"a.txt"});
  ASSERT_EQ(save(path, "two", bak), 1);
  EXPECT_EQ(readFile(path), "two");
  EXPECT_EQ(readFile(bak), "one");
  // A backup named as the target itself: the file is simply replaced.
  ASSERT_EQ(save(path, "three", path), 1);
  EXPECT_EQ(readFile(path), "three");
  EXPECT_EQ(readFile(bak), "one");
  EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{"a.bak", "a.txt"}));
}

TEST(SafeFileBackup, FailedWriteTouchesNeitherFile) {
  TempDir dir;
  std::string path = dir.file("a.txt"), bak = dir.file("a.bak");
  ASSERT_TRUE(writeFile(path, "old"));
  ASSERT_TRUE(writeFile(bak, "older"));
  safeFileDef sf;
  ASSERT_NE(safeFileOpen(&sf, path.c_str(), "w"), nullptr);
  safeFileWrite(&sf, "new", 3);
  safeFileFail(&sf);
  EXPECT_EQ(safeFileCloseWithBackup(&sf, bak.c_str()), 0);
  EXPECT_EQ(readFile(path), "old");
  EXPECT_EQ(readFile(bak), "older");
  EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{"a.bak", "a.txt"}));
}

TEST(SafeFile, NamesOfEveryLegalLengthSave) {
  // The temporary must fit the folder's name limit (255) even when the
  // target's own name leaves no room for a suffix.
  TempDir dir;
  for (size_t length : {1, 200, 248, 249, 250, 254, 255}) {
    SCOPED_TRACE(length);
    const std::string name(length, 'n');
    const std::string path = dir.file(name);
    ASSERT_EQ(save(path, "first", path), 1);
    ASSERT_EQ(save(path, "second", path), 1);  // replacing an existing file too
    EXPECT_EQ(readFile(path), "second");
    EXPECT_EQ(listing(dir.path()), std::vector<std::string>{name});
    ASSERT_EQ(unlink(path.c_str()), 0);
  }
  const std::string tooLong = dir.file(std::string(NAME_MAX + 1, 'n'));
  EXPECT_EQ(save(tooLong, "x", tooLong), 0);  // no file can have that name
  EXPECT_TRUE(listing(dir.path()).empty());
}

TEST(SafeFile, AWritePastTheFileSizeLimitFailsAndIsCleanedUp) {
  // In a child: the limit and the signal's handling belong to the process.
  // Without ignoring SIGXFSZ the write past the limit would end the child.
  TempDir dir;
  const std::string path = dir.file("big.txt");
  ASSERT_TRUE(writeFile(path, "old"));
  int status = runInChild([&] {
    rlimit limit;
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 4096;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(90);
    safeFileIgnoreSizeSignal();
    exit(save(path, std::string(100000, 'x'), path) == 0 ? 0 : 1);
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(readFile(path), "old");
  EXPECT_EQ(listing(dir.path()), std::vector<std::string>{"big.txt"});
}

TEST(SafeFile, TheTemporaryOfAKilledSaveIsRemovedByTheNextSave) {
  TempDir dir;
  const std::string path = dir.file("scene.3de");
  ASSERT_TRUE(writeFile(path, "old"));
  int status = runInChild([&] {
    safeFileDef sf;
    if (!safeFileOpen(&sf, path.c_str(), "wb")) exit(1);
    safeFileWrite(&sf, "half", 4);
    fflush(sf.file);
    raise(SIGKILL);
  });
  ASSERT_EQ(status, 128 + SIGKILL);
  std::vector<std::string> left = listing(dir.path());
  ASSERT_EQ(left.size(), 2u) << "the killed save left its temporary";
  EXPECT_EQ(left[0].rfind(".scene.3de.", 0), 0u) << left[0];
  EXPECT_EQ(readFile(path), "old");
  ASSERT_EQ(save(path, "new", path), 1);
  EXPECT_EQ(readFile(path), "new");
  EXPECT_EQ(listing(dir.path()), std::vector<std::string>{"scene.3de"});
}
