// The folder listing: one pass, "." and ".." first among the folders, the
// rest in byte order whatever order the file system gives.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "memreport.h"
#include "tempdir.h"
#include "zkmem.h"
#include "zksys.h"

namespace {

std::vector<std::string> take(char **names) {
  std::vector<std::string> out;
  for (char **at = names; *at; at++) out.push_back(*at);
  // The caller's release: the buffer through the first pointer, then the array.
  if (names[0]) gFree(names[0]);
  gFree(names);
  return out;
}

struct Listing {
  std::vector<std::string> folders, files;
};

Listing listIn(const std::string &path) {
  char start[PATH_MAX];
  EXPECT_NE(getcwd(start, sizeof start), nullptr);
  EXPECT_EQ(changeDir(path.c_str()), 0);
  char **folders = nullptr, **files = nullptr;
  getDirContent(&folders, &files);
  EXPECT_EQ(changeDir(start), 0);
  return Listing{take(folders), take(files)};
}

// For its scope, room for only `room` more open files in this process.
class OpenFileRoom {
 public:
  explicit OpenFileRoom(int room) {
    getrlimit(RLIMIT_NOFILE, &saved_);
    int lowestFree = open("/dev/null", O_RDONLY);
    close(lowestFree);
    rlimit lowered = saved_;
    lowered.rlim_cur = (rlim_t)(lowestFree + room);
    setrlimit(RLIMIT_NOFILE, &lowered);
  }
  ~OpenFileRoom() { setrlimit(RLIMIT_NOFILE, &saved_); }

 private:
  rlimit saved_;
};

}  // namespace

TEST(DirContent, EmptyFolderHasOnlyTheDotEntries) {
  testsupport::TempDir dir;
  Listing l = listIn(dir.path());
  EXPECT_EQ(l.folders, (std::vector<std::string>{".", ".."}));
  EXPECT_TRUE(l.files.empty());
}

TEST(DirContent, SortsFoldersAndFilesApart) {
  testsupport::TempDir dir;
  for (const char *name : {"zeta", "Alpha", "-dash", "mid"}) ASSERT_EQ(mkdir(dir.file(name).c_str(), 0755), 0);
  for (const char *name : {"b.txt", "a.txt", "!bang", "C", ".hidden"})
    ASSERT_TRUE(testsupport::writeFile(dir.file(name), "x"));
  // A link to a folder counts as a folder; a dangling link as a file.
  ASSERT_EQ(symlink("mid", dir.file("link-to-mid").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", dir.file("dangling").c_str()), 0);

  Listing l = listIn(dir.path());
  EXPECT_EQ(l.folders, (std::vector<std::string>{".", "..", "-dash", "Alpha", "link-to-mid", "mid", "zeta"}));
  EXPECT_EQ(l.files, (std::vector<std::string>{"!bang", ".hidden", "C", "a.txt", "b.txt", "dangling"}));
}

TEST(DirContent, ManyEntriesAllListed) {
  testsupport::TempDir dir;
  for (int i = 0; i < 300; i++) ASSERT_TRUE(testsupport::writeFile(dir.file("f" + std::to_string(1000 + i)), ""));
  Listing l = listIn(dir.path());
  ASSERT_EQ(l.files.size(), 300u);
  EXPECT_EQ(l.files.front(), "f1000");
  EXPECT_EQ(l.files.back(), "f1299");
}

// Few names: none, one, and two in either order of making (a file system
// that gives names in the order made, or the reverse, puts one pair out of
// order); each listing gives its tracked blocks back whole.
TEST(DirContent, FewNamesAreSortedAndTheirBlocksGivenBack) {
  const std::vector<std::vector<std::string>> cases = {{}, {"only"}, {"a", "b"}, {"b", "a"}};
  for (const auto &made : cases) {
    SCOPED_TRACE(made.size());
    testsupport::TempDir dir(testsupport::tmpfsFolder());
    for (const std::string &name : made) ASSERT_TRUE(testsupport::writeFile(dir.file(name), ""));
    std::vector<std::string> sorted = made;
    std::sort(sorted.begin(), sorted.end());
    Listing l;
    std::string report = trackedReportDuring([&] { l = listIn(dir.path()); });
    EXPECT_EQ(l.files, sorted);
    EXPECT_EQ(l.folders, (std::vector<std::string>{".", ".."}));
    EXPECT_NE(report.find("=> 0 blocks"), std::string::npos) << report;
    EXPECT_EQ(report.find("#"), report.find("###### End")) << report;
  }
}

// A folder that cannot be opened (here: no file may be opened) lists as
// empty; a listing closes its folder, so with room for one open file two
// listings in a row both see it.
TEST(DirContent, ListingNeedsOneOpenFileAndGivesItBack) {
  testsupport::TempDir dir;
  ASSERT_TRUE(testsupport::writeFile(dir.file("x"), ""));
  const struct {
    int room;
    std::vector<std::string> folders, files;
  } cases[] = {{0, {}, {}}, {1, {".", ".."}, {"x"}}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.room);
    Listing twice[2];
    {
      OpenFileRoom room(c.room);
      for (Listing &l : twice) l = listIn(dir.path());
    }
    for (const Listing &l : twice) {
      EXPECT_EQ(l.folders, c.folders);
      EXPECT_EQ(l.files, c.files);
    }
  }
}

TEST(DirContent, UnreadableFolderGivesEmptyLists) {
  testsupport::TempDir dir;
  char start[PATH_MAX];
  ASSERT_NE(getcwd(start, sizeof start), nullptr);
  ASSERT_EQ(mkdir(dir.file("gone").c_str(), 0755), 0);
  ASSERT_EQ(changeDir(dir.file("gone").c_str()), 0);
  ASSERT_EQ(rmdir(dir.file("gone").c_str()), 0);
  char **folders = nullptr, **files = nullptr;
  getDirContent(&folders, &files);
  ASSERT_EQ(changeDir(start), 0);
  EXPECT_TRUE(take(folders).empty());
  EXPECT_TRUE(take(files).empty());
}
