// The safe writer's replace with a backup: the old file becomes the backup,
// the new one takes its place, and nothing else is left in the folder.
#include "safefile.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tempdir.h"

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

std::vector<std::string> listing(const std::string& folder) {
  std::vector<std::string> names;
  DIR* d = opendir(folder.c_str());
  if (!d) return names;
  while (dirent* e = readdir(d))
    if (e->d_name[0] != '.') names.push_back(e->d_name);
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

int save(const std::string& path, const std::string& text, const std::string& backup) {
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
