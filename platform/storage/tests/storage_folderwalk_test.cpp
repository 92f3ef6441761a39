// FolderWalk: the steps of a walk through one descriptor chain, and the
// removal of a folder's contents that walks with it.
#include <FolderWalk.h>

#include <Entry.h>
#include <StoragePrivate.h>
#include <descriptors.h>
#include <peakmemory.h>
#include <sanitizers.h>
#include <peer.h>
#include <tempdir.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

using testsupport::run;
using testsupport::shellQuote;

namespace {

// A folder of the temporary folder with the given paths made in it (a
// name ending in "/" is a folder), and open.
class Tree {
 public:
  explicit Tree(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
      const std::string full = temp.file(path);
      if (path.back() == '/')
        EXPECT_EQ(mkdir(full.c_str(), 0755), 0) << path;
      else
        EXPECT_TRUE(testsupport::writeFile(full, path)) << path;
    }
    fd = open(temp.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  ~Tree() { close(fd); }

  testsupport::TempDir temp;
  int fd = -1;
};

// Every step of a walk as "name" for an entry and "<name" for the end of
// a folder, each behind its depth; folders are entered.
std::vector<std::string> Steps(int root) {
  platform::FolderWalk walk(root, [](int, std::vector<platform::FolderItem>* items) {
    std::sort(items->begin(), items->end(),
              [](const platform::FolderItem& a, const platform::FolderItem& b) {
                return a.name < b.name;
              });
  });
  std::vector<std::string> steps;
  while (walk.Next()) {
    steps.push_back(std::to_string(walk.Depth()) + (walk.Leaving() ? " <" : " ") +
                    walk.Item().name);
    struct stat st;
    if (!walk.Leaving() &&
        fstatat(walk.Folder(), walk.Item().name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISDIR(st.st_mode)) {
      EXPECT_TRUE(walk.Enter(st)) << walk.Item().name;
    }
  }
  EXPECT_TRUE(walk.Complete());
  EXPECT_FALSE(walk.TooDeep());
  return steps;
}

}  // namespace

// Entries come in the arranged order, a folder's own right after it, then
// the step that leaves it, at the depth of its parent; a link to a folder
// is never entered.
TEST(FolderWalk, StepsGoThroughEachFolderAndLeaveItAtItsParentsDepth) {
  Tree tree({"a/", "a/x", "a/deeper/", "a/deeper/w", "b/", "c"});
  ASSERT_EQ(symlink("a", tree.temp.file("link").c_str()), 0);
  ASSERT_GE(tree.fd, 0);
  EXPECT_EQ(Steps(tree.fd), (std::vector<std::string>{"0 a", "1 deeper", "2 w", "1 <deeper", "1 x",
                                                      "0 <a", "0 b", "0 <b", "0 c", "0 link"}));
}

// A subfolder replaced by another folder after it was looked at is left
// alone, and the removal says something stayed; the rest goes.
TEST(FolderWalk, RemovingContentsLeavesAFolderReplacedMeanwhileAndSaysSo) {
  Tree tree({"a/", "a/x", "b/", "b/y", "c"});
  ASSERT_GE(tree.fd, 0);
  {
    platform::ScopedFolderWalkHook swap([&](int parent, const char* name) {
      if (strcmp(name, "a") != 0) return;
      renameat(parent, "a", parent, "a.moved");
      mkdirat(parent, "a", 0755);
    });
    EXPECT_FALSE(platform::remove_folder_contents(tree.fd));
  }
  EXPECT_EQ(testsupport::runOutput("cd " + shellQuote(tree.temp.path()) + " && find . | sort"),
            ".\n./a\n./a.moved\n./a.moved/x\n");
  EXPECT_TRUE(platform::remove_folder_contents(tree.fd));
  EXPECT_EQ(testsupport::runOutput("ls -A " + shellQuote(tree.temp.path())), "");
}

// A walk gives back every descriptor it opened, whether it ends or is
// left half way, and a step that leaves a folder is not one to enter.
TEST(FolderWalk, AWalkGivesBackItsDescriptorsAndEntersNoFolderItLeft) {
  Tree tree({"a/", "a/deeper/", "a/deeper/w", "b/"});
  ASSERT_GE(tree.fd, 0);
  const int before = testsupport::openDescriptors();
  EXPECT_EQ(Steps(tree.fd).size(), 7u);
  EXPECT_EQ(testsupport::openDescriptors(), before) << "after a whole walk";
  {
    platform::FolderWalk walk(tree.fd);
    struct stat st;
    for (int level = 0; level < 2; level++) {
      while (walk.Next() && walk.Item().name != "a" && walk.Item().name != "deeper") {
      }
      ASSERT_EQ(fstatat(walk.Folder(), walk.Item().name.c_str(), &st, AT_SYMLINK_NOFOLLOW), 0);
      ASSERT_TRUE(walk.Enter(st));
    }
    EXPECT_EQ(walk.Depth(), 2u);
    ASSERT_TRUE(walk.Next());
    ASSERT_TRUE(walk.Next());
    ASSERT_TRUE(walk.Leaving());
    EXPECT_EQ(walk.Item().name, "deeper");
    ASSERT_EQ(fstatat(walk.Folder(), "deeper", &st, AT_SYMLINK_NOFOLLOW), 0);
    EXPECT_FALSE(walk.Enter(st)) << "the folder just left";
  }
  EXPECT_EQ(testsupport::openDescriptors(), before) << "after a walk left half way";
}

// Deeper than the descriptors the process may hold, a walk says so, whether
// opening a folder or listing it meets the limit first (10 or 11 to spare
// for a chain of 30, or none when a folder is to be entered).
TEST(FolderWalk, AWalkDeeperThanTheOpenFileLimitSaysSo) {
  Tree tree({});
  std::string path = tree.temp.path();
  for (int i = 0; i < 30; i++) path += "/d";
  ASSERT_EQ(run("mkdir -p " + shellQuote(path)), 0);
  // A folder entered but not listed says why.
  int listErrors = 0;
  for (const int spare : {10, 11}) {
    SCOPED_TRACE(spare);
    testsupport::ScopedFileLimit limit(spare);
    ASSERT_TRUE(limit.Lowered());
    platform::FolderWalk walk(tree.fd);
    while (walk.Next()) {
      struct stat st;
      if (!walk.Leaving() &&
          fstatat(walk.Folder(), walk.Item().name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
          walk.Enter(st) && walk.ListError() != 0) {
        EXPECT_EQ(walk.ListError(), EMFILE);
        listErrors++;
      }
    }
    EXPECT_TRUE(walk.TooDeep());
  }
  EXPECT_GE(listErrors, 1) << "the limit met in listing a folder entered";
  // Every descriptor taken when a folder is to be entered.
  platform::FolderWalk walk(tree.fd);
  ASSERT_TRUE(walk.Next());
  struct stat st;
  ASSERT_EQ(fstatat(walk.Folder(), "d", &st, AT_SYMLINK_NOFOLLOW), 0);
  std::vector<int> taken;
  {
    testsupport::ScopedFileLimit limit(10);
    for (int fd; (fd = dup(tree.fd)) >= 0;) taken.push_back(fd);
    EXPECT_FALSE(walk.Enter(st));
  }
  for (int fd : taken) close(fd);
  EXPECT_TRUE(walk.TooDeep());
}

// A walk that names each folder it enters through the kit (as the panes'
// tree does) leaves no folder known once it is closed: on a chain of 1,500
// folders of 200-byte names, a path kept per folder ever opened would take
// some 226 MB, the sum of the paths. A folder a ref was made in stays
// known after its folder object closes, so that the ref resolves.
TEST(FolderWalk, FoldersOpenedThroughTheKitAreKnownOnlyWhileOpen) {
  testsupport::TempDir temp(testsupport::tmpfsFolder());
  const int top = open(temp.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(top, 0);
  const int bottom = testsupport::makeDeepFolders(top, 1500, 0755);
  ASSERT_GE(bottom, 0);
  close(bottom);
  const size_t before = platform::known_folders();
  const bool measured = !testsupport::kSanitized && testsupport::resetPeakMemory();
  const long base = testsupport::statusKib("VmRSS");
  {
    std::string path = temp.path();
    platform::FolderWalk walk(top);
    while (walk.Next()) {
      const std::string& name = walk.Item().name;
      if (walk.Leaving()) {
        path.resize(path.size() - name.size() - 1);
        continue;
      }
      struct stat st;
      if (fstatat(walk.Folder(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !walk.Enter(st))
        continue;
      path += "/" + name;
      platform::OpenedFolder named(fcntl(walk.Folder(), F_DUPFD_CLOEXEC, 0), path);
      ASSERT_EQ(named.InitCheck(), B_OK);
    }
  }
  if (measured) {
    EXPECT_LT(testsupport::peakGrowthKib(base), 32 << 10) << "KiB at the peak";
  }
  EXPECT_EQ(platform::known_folders(), before);
  close(top);

  ASSERT_EQ(mkdir(temp.file("kept").c_str(), 0755), 0);
  entry_ref ref;
  {
    BDirectory kept(temp.file("kept").c_str());
    BEntry inside(&kept, "x");
    ASSERT_EQ(inside.GetRef(&ref), B_OK);
  }
  std::string path;
  ASSERT_EQ(ref_to_path(&ref, &path), B_OK);
  EXPECT_EQ(path, temp.file("kept") + "/x");
  run("rm -rf " + shellQuote(temp.path()) + "/*");
}
