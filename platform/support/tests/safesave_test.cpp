// A safe save replaces its file whole or leaves it as it was: on a write
// past the file-size limit, a caller's failure or a discard; modes, links and
// the temporaries of dead writers are handled as the header says.
#include <Errors.h>
#include <SafeSave.h>

#include <gtest/gtest.h>

#include "child_process.h"
#include "deadline.h"
#include "descriptors.h"
#include "peer.h"
#include "tempdir.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  while (struct dirent* entry = readdir(dir))
    if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
      names.push_back(entry->d_name);
  closedir(dir);
  return names;
}

mode_t ModeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// A process that ran and has ended, so its id names no running process.
pid_t EndedProcess() {
  pid_t pid = fork();
  if (pid == 0) _exit(0);
  waitpid(pid, nullptr, 0);
  return pid;
}

TEST(SafeSave, ReplacesTheFileWholeAndKeepsItsMode) {
  TempDir dir;
  std::string target = dir.file("settings");
  ASSERT_TRUE(writeFile(target, "old"));
  chmod(target.c_str(), 0600);
  EXPECT_EQ(safe_save_file(target.c_str(), "new contents", 12), B_OK);
  EXPECT_EQ(readFile(target), "new contents");
  EXPECT_EQ(ModeOf(target), 0600u);
  EXPECT_EQ(Entries(dir.path()).size(), 1u) << "no temporary is left";
}

// Saved into an open folder, the file lands in that folder even when its
// path leads elsewhere by the time of the save, and replaces a file there
// keeping its mode; a name that is not a plain name is refused.
TEST(SafeSave, IntoAnOpenFolderWritesThereWhateverItsPathLeadsTo) {
  TempDir dir;
  const std::string kept = dir.file("kept"), outside = dir.file("outside");
  ASSERT_EQ(mkdir(kept.c_str(), 0755), 0);
  ASSERT_EQ(mkdir(outside.c_str(), 0755), 0);
  ASSERT_TRUE(writeFile(kept + "/doc", "old"));
  ASSERT_TRUE(writeFile(outside + "/doc", "outside"));
  chmod((kept + "/doc").c_str(), 0640);
  const int folder = open(kept.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  ASSERT_EQ(rename(kept.c_str(), dir.file("moved").c_str()), 0);
  ASSERT_EQ(symlink(outside.c_str(), kept.c_str()), 0);
  {
    SafeSave save(folder, "doc");
    ASSERT_EQ(save.InitCheck(), B_OK);
    EXPECT_EQ(save.Write("new", 3), B_OK);
    EXPECT_EQ(save.Commit(), B_OK);
  }
  EXPECT_EQ(readFile(dir.file("moved/doc")), "new");
  EXPECT_EQ(ModeOf(dir.file("moved/doc")), 0640u);
  EXPECT_EQ(readFile(outside + "/doc"), "outside");
  EXPECT_EQ(Entries(dir.file("moved")).size(), 1u) << "no temporary is left";
  for (const char* name : {"", ".", "..", "sub/doc", "/doc"}) {
    SafeSave save(folder, name);
    EXPECT_EQ(save.InitCheck(), B_BAD_VALUE) << name;
  }
  close(folder);
  EXPECT_EQ(Entries(outside).size(), 1u);
}

TEST(SafeSave, KeepsTheReplacedFilesAttributesUnlessTheCallerSetsItsOwn) {
  REQUIRE_TOOL("getfattr", "attr");
  TempDir dir;
  const std::string target = dir.file("document");
  ASSERT_TRUE(writeFile(target, "old"));
  const std::string large(3000, 'v');
  ASSERT_EQ(setxattr(target.c_str(), "user.note", "kept", 4, 0), 0);
  ASSERT_EQ(setxattr(target.c_str(), "user.large", large.data(), large.size(), 0), 0);
  ASSERT_EQ(setxattr(target.c_str(), "user.type", "old/type", 8, 0), 0);
  const std::string dump = "getfattr -d -m - --absolute-names " + testsupport::shellQuote(target);
  const std::string before = testsupport::runOutput(dump);
  ASSERT_NE(before.find("user.large"), std::string::npos) << before;

  EXPECT_EQ(safe_save_file(target.c_str(), "new", 3), B_OK);
  EXPECT_EQ(testsupport::runOutput(dump), before);

  SafeSave save(target.c_str());
  ASSERT_EQ(fsetxattr(save.FD(), "user.type", "new/type", 8, 0), 0);
  ASSERT_EQ(fremovexattr(save.FD(), "user.note"), 0);
  ASSERT_EQ(save.Write("newer", 5), B_OK);
  ASSERT_EQ(save.Commit(), B_OK);
  EXPECT_EQ(testsupport::runOutput("getfattr --only-values -n user.type --absolute-names " +
                                   testsupport::shellQuote(target)),
            "new/type");
  EXPECT_EQ(getxattr(target.c_str(), "user.note", nullptr, 0), -1) << "removed by the caller";
  EXPECT_EQ(getxattr(target.c_str(), "user.large", nullptr, 0), (ssize_t)large.size());
}

TEST(SafeSave, GivesANewFileTheModeUnderTheUmask) {
  TempDir dir;
  mode_t old = umask(027);
  EXPECT_EQ(safe_save_file(dir.file("new").c_str(), "x", 1, 0666), B_OK);
  // Without a mode given, a file is as open as the umask lets it be.
  EXPECT_EQ(safe_save_file(dir.file("default").c_str(), "x", 1), B_OK);
  {
    SafeSave save(dir.file("by the writer").c_str());
    ASSERT_EQ(save.Write("x", 1), B_OK);
    EXPECT_EQ(save.Commit(), B_OK);
  }
  umask(old);
  for (const char* name : {"new", "default", "by the writer"})
    EXPECT_EQ(ModeOf(dir.file(name)), 0640u) << name;
}

TEST(SafeSave, LeavesTheOldFileOnEveryFailure) {
  struct Case {
    const char* what;
    void (*act)(SafeSave&);
    status_t expected;
  };
  const Case cases[] = {
      {"a caller's failure",
       [](SafeSave& s) {
         s.Write("new", 3);
         s.Fail(B_IO_ERROR);
       },
       B_IO_ERROR},
      {"a discard",
       [](SafeSave& s) {
         s.Write("new", 3);
         s.Discard();
       },
       B_CANCELED},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::string target = dir.file("file");
    ASSERT_TRUE(writeFile(target, "old"));
    SafeSave save(target.c_str());
    ASSERT_EQ(save.InitCheck(), B_OK);
    c.act(save);
    EXPECT_EQ(save.Commit(), c.expected) << c.what;
    EXPECT_EQ(readFile(target), "old") << c.what;
    EXPECT_EQ(Entries(dir.path()).size(), 1u) << c.what;
  }
}

TEST(SafeSave, KeepsTheOldFileAsTheBackupAndLeavesNoDescriptorOpen) {
  TempDir dir;
  std::string target = dir.file("doc"), backup = dir.file("doc~");
  ASSERT_TRUE(writeFile(target, "old"));
  const int before = testsupport::openDescriptors();
  {
    SafeSave save(target.c_str());
    save.Write("new", 3);
    ASSERT_EQ(save.Commit(backup.c_str()), B_OK);
  }
  EXPECT_EQ(readFile(target), "new");
  EXPECT_EQ(readFile(backup), "old");
  EXPECT_EQ(testsupport::openDescriptors(), before);
}

// Giving a file away needs the right to: only root may.
TEST(SafeSave, GivesTheReplacingFileTheOldOwnerAndGroup) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  TempDir dir;
  std::string target = dir.file("shared");
  ASSERT_TRUE(writeFile(target, "old"));
  ASSERT_EQ(chown(target.c_str(), 4321, 4322), 0);
  ASSERT_EQ(safe_save_file(target.c_str(), "new", 3), B_OK);
  struct stat st;
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 4321u);
  EXPECT_EQ(st.st_gid, 4322u);
}

// A file the saver may write but not read (another user's 0622 file in an
// open folder, or its own 0222 one): its attributes cannot be carried over,
// so the save is refused while it has some and goes ahead when it has none.
TEST(SafeSave, RefusesToDropTheAttributesOfAFileItMayNotRead) {
  TempDir dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
  const bool root = geteuid() == 0;
  struct Case {
    const char* name;
    bool commented;
    status_t expected;
    const char* after;
  } const cases[] = {
      {"commented", true, B_PERMISSION_DENIED, "old"},
      {"plain", false, B_OK, "new"},
  };
  for (const Case& c : cases) {
    const std::string target = dir.file(c.name);
    ASSERT_TRUE(writeFile(target, "old"));
    if (c.commented) {
      ASSERT_EQ(setxattr(target.c_str(), "user.Comment", "keep me", 7, 0), 0);
    }
    ASSERT_EQ(chmod(target.c_str(), root ? 0622 : 0222), 0);
    const int result = testsupport::runInChildWithin(testsupport::kHangSeconds, [&] {
      // Root reads every file: the save runs as nobody then.
      if (root && (setgid(65534) != 0 || setuid(65534) != 0)) return 100;
      SafeSave save(target.c_str());
      save.Write("new", 3);
      const status_t status = save.Commit();
      return status == c.expected ? 0 : 1;
    });
    EXPECT_EQ(result, 0) << c.name;
    ASSERT_EQ(chmod(target.c_str(), 0644), 0);
    EXPECT_EQ(readFile(target), c.after) << c.name;
  }
  char comment[16] = {};
  EXPECT_EQ(getxattr(dir.file("commented").c_str(), "user.Comment", comment, sizeof comment), 7);
  EXPECT_STREQ(comment, "keep me");
  EXPECT_EQ(Entries(dir.path()).size(), 2u) << "no temporary is left";
}

// A file and a link right under "/", in a child shut in the folder.
TEST(SafeSave, SavesAFileAndALinkAtTheTopOfTheFileSystem) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may change its root folder";
  TempDir dir;
  const int status = runInChild([&] {
    if (chroot(dir.path().c_str()) != 0 || chdir("/") != 0) _exit(2);
    if (safe_save_file("/top", "x", 1) != B_OK) _exit(3);
    if (safe_save_link("/link", "top") != B_OK) _exit(4);
    // Shut in the folder, the leak check that runs at exit cannot read /proc.
    _exit(0);
  });
  EXPECT_EQ(status, 0) << "2: no root change, 3: the file, 4: the link";
  EXPECT_EQ(readFile(dir.file("top")), "x");
  EXPECT_EQ(readFile(dir.file("link")), "x");
}

TEST(SafeSave, ALinkReplacesTheEntryWholeOrNotAtAll) {
  TempDir dir;
  std::string link = dir.file("link");
  ASSERT_TRUE(writeFile(link, "a file before"));
  ASSERT_EQ(safe_save_link(link.c_str(), "somewhere"), B_OK);
  char text[64] = {};
  ASSERT_EQ(readlink(link.c_str(), text, sizeof text - 1), 9);
  EXPECT_STREQ(text, "somewhere");
  EXPECT_EQ(Entries(dir.path()).size(), 1u) << "no temporary is left";
  EXPECT_EQ(safe_save_link(dir.file("missing/link").c_str(), "x"), B_ENTRY_NOT_FOUND);
  EXPECT_EQ(Entries(dir.path()).size(), 1u);
}

// The first save stops the size signal from ending the process only where
// the program has not chosen what it does: a handler of its own stays. The
// check needs a process that has not saved yet, so it runs in a fresh one.
TEST(SafeSave, KeepsTheProgramsOwnHandlerOfTheSizeSignal) {
  if (getenv("SAFESAVE_SIGNAL_CHILD") != nullptr) {
    struct sigaction handler = {};
    handler.sa_handler = [](int) {};
    ASSERT_EQ(sigaction(SIGXFSZ, &handler, nullptr), 0);
    safe_save_ignore_size_signal();
    struct sigaction now;
    ASSERT_EQ(sigaction(SIGXFSZ, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, handler.sa_handler);
    return;
  }
  const int status = runInChild(
      [] {
        setenv("SAFESAVE_SIGNAL_CHILD", "1", 1);
        execl("/proc/self/exe", "safesave_test",
              "--gtest_filter=SafeSave.KeepsTheProgramsOwnHandlerOfTheSizeSignal", nullptr);
        _exit(127);
      },
      30);
  EXPECT_EQ(status, 0) << "the fresh process's check failed (127: it could not start)";
}

TEST(SafeSave, AWritePastTheFileSizeLimitIsReportedAndKeepsTheOldFile) {
  TempDir dir;
  std::string target = dir.file("big");
  ASSERT_TRUE(writeFile(target, "old"));
  pid_t child = fork();
  if (child == 0) {
    struct rlimit limit = {4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::string data(100000, 'x');
    status_t status = safe_save_file(target.c_str(), data.data(), data.size());
    _exit(status == errno_to_status(EFBIG) ? 0 : 1);
  }
  int wstatus = 0;
  waitpid(child, &wstatus, 0);
  ASSERT_TRUE(WIFEXITED(wstatus)) << "the signal must not end the process";
  EXPECT_EQ(WEXITSTATUS(wstatus), 0);
  EXPECT_EQ(readFile(target), "old");
  EXPECT_EQ(Entries(dir.path()).size(), 1u);
}

TEST(SafeSave, ReplacesALinkOrWhatItNamesAsAsked) {
  TempDir dir;
  std::string real = dir.file("real"), link = dir.file("link");
  ASSERT_TRUE(writeFile(real, "old"));
  ASSERT_EQ(symlink("real", link.c_str()), 0);
  {
    SafeSave save(link.c_str(), 0666, kSafeSaveThroughLink);
    save.Write("through", 7);
    ASSERT_EQ(save.Commit(), B_OK);
  }
  struct stat st;
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(readFile(real), "through");

  ASSERT_EQ(safe_save_file(link.c_str(), "plain", 5), B_OK);
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(readFile(real), "through") << "the linked file is left alone";
}

TEST(SafeSave, RemovesOnlyTheTemporariesOfEndedWriters) {
  TempDir dir;
  pid_t ended = EndedProcess();
  std::string deadMine = safe_save_temporary_name("doc", ended, 1);
  std::string deadOther = safe_save_temporary_name("other", ended, 1);
  std::string deadShorter = safe_save_temporary_name("do", ended, 1);
  std::string live = safe_save_temporary_name("doc", getppid(), 1);
  // Names like a temporary's but with no target name before the writer.
  std::string noTarget = "." + std::to_string(ended) + "-1.part";
  std::string emptyTarget = safe_save_temporary_name("", ended, 1);
  for (const std::string& name : {deadMine, deadOther, deadShorter, live, noTarget, emptyTarget})
    ASSERT_TRUE(writeFile(dir.file(name), "half"));
  ASSERT_EQ(safe_save_file(dir.file("doc").c_str(), "whole", 5), B_OK);
  EXPECT_EQ(access(dir.file(deadMine).c_str(), F_OK), -1);
  EXPECT_EQ(access(dir.file(deadOther).c_str(), F_OK), 0) << "another target's";
  EXPECT_EQ(access(dir.file(deadShorter).c_str(), F_OK), 0) << "a target named by a prefix";
  EXPECT_EQ(access(dir.file(live).c_str(), F_OK), 0) << "a running writer's";
  remove_stale_save_temporaries(dir.path().c_str());
  EXPECT_EQ(access(dir.file(deadOther).c_str(), F_OK), -1);
  EXPECT_EQ(access(dir.file(deadShorter).c_str(), F_OK), -1);
  EXPECT_EQ(access(dir.file(noTarget).c_str(), F_OK), 0) << "no temporary's name";
  EXPECT_EQ(access(dir.file(emptyTarget).c_str(), F_OK), 0) << "no temporary's name";
}

TEST(SafeSave, AForkedWriterNamesItsTemporariesAfterItself) {
  // The parent names one first, so a remembered id would be its own: a
  // child's temporary under the parent's id would outlive the child, and
  // the parent's could be taken for a dead writer's once the child ended.
  TempDir dir;
  int folder = open(dir.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  std::string mine;
  int fd = open_save_temporary_at(folder, "doc", 0600, &mine);
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_NE(mine.find("." + std::to_string(getpid()) + "-"), std::string::npos) << mine;
  pid_t child = fork();
  if (child == 0) {
    std::string its;
    int made = open_save_temporary_at(folder, "doc", 0600, &its);
    _exit(made >= 0 && its.find("." + std::to_string(getpid()) + "-") != std::string::npos ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the child's temporary carried another id";
  close(folder);
}

TEST(SafeSave, RemovesTheStaleTemporaryOfALongTargetCutToFit) {
  TempDir dir;
  std::string name(255, 'n');
  std::string stale = safe_save_temporary_name(name, EndedProcess(), 7);
  ASSERT_TRUE(writeFile(dir.file(stale), "half"));
  ASSERT_EQ(safe_save_file(dir.file(name).c_str(), "x", 1), B_OK);
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{name});
}

TEST(SafeSave, ShortensTheTemporaryNameOfALongTarget) {
  TempDir dir;
  std::string name(255, 'n');
  EXPECT_LE(safe_save_temporary_name(name, 1234567, 99).size(), 255u);
  EXPECT_EQ(safe_save_file(dir.file(name).c_str(), "x", 1), B_OK);
  EXPECT_EQ(readFile(dir.file(name)), "x");
}

TEST(SafeSave, RefusesAFolderAsTarget) {
  TempDir dir;
  EXPECT_EQ(safe_save_file(dir.path().c_str(), "x", 1), B_IS_A_DIRECTORY);
  EXPECT_EQ(safe_save_file("", "x", 1), B_BAD_VALUE);
}

}  // namespace
