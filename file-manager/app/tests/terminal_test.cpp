// The Terminal commands in a sandbox home: the profile gets the 112-byte
// snippet once whatever it held (after a line feed when it lacks one, a
// link stays a link); the Terminal is found only under its exact
// signature; the new team gets FOLDER_PATH in place of an inherited one;
// and the real Terminal program, with a recording terminal emulator in
// PATH, runs "/bin/sh -l", which reads the profile we wrote and lands in
// folders named with blanks, quotes and "$".
#include <AppDefs.h>
#include <PathMap.h>
#include <TestKit.h>

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "DirListItem.h"
#include "DirPane.h"
#include "DirView.h"
#include "HalvrenApplication.h"
#include "HalvrenWindow.h"
#include "Terminal.h"
#include "deadline.h"
#include "peer.h"
#include "tempdir.h"
#include "boundedthread.h"

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// An environment variable set (or, with null, removed) for the object's life.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : fName(name) {
    if (const char* old = getenv(name)) fOld = old;
    if (value != nullptr)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedVariable() {
    if (fOld)
      setenv(fName.c_str(), fOld->c_str(), 1);
    else
      unsetenv(fName.c_str());
  }

 private:
  std::string fName;
  std::optional<std::string> fOld;
};

// The stand-in for the desktop's terminal emulator: checks "-e", runs the
// command with a last command that prints the folder the shell is in, and
// reports its arguments, how many FOLDER_PATH entries it got and that
// folder in one line on the record pipe.
const char kFakeEmulator[] =
    "#!/bin/sh\n"
    "args=$(printf '%s|' \"$@\")\n"
    "[ \"$1\" = -e ] && shift\n"
    "count=$(env | grep -c '^FOLDER_PATH=')\n"
    "cd /\n"
    "where=$(\"$@\" -c pwd 2>/dev/null < /dev/null | tail -n 1)\n"
    "printf '%s%s|%s\\n' \"$args\" \"$count\" \"$where\" > \"$TERMINAL_RECORD\"\n";

class TerminalTest : public ::testing::Test {
 protected:
  TerminalTest()
      : sandbox(tmp.path()),
        home(platform::native_folders().home),
        profile(home + "/.profile"),
        homeVariable("HOME", home.c_str()),
        folderVariable("FOLDER_PATH", nullptr),
        terminal(platform::map_path("/boot/beos/apps/Terminal")) {}
  // The Terminal program where the file manager looks for it.
  void InstallTerminal() {
    fs::create_directories(fs::path(terminal).parent_path());
    fs::copy_file(TERMINAL_LAUNCHER, terminal, fs::copy_options::overwrite_existing);
  }

  testsupport::TempDir tmp;
  platform::ScopedStorageSandbox sandbox;
  std::string home, profile;
  ScopedVariable homeVariable, folderVariable;
  std::string terminal;
};

TEST_F(TerminalTest, SnippetHoldsTheSixLinesOf112BytesInsideAGuard) {
  const std::string lines = kUnguardedProfileSnippet;
  EXPECT_EQ(lines.size(), 112u);
  size_t count = 0;
  for (size_t at = lines.find('\n'); at != std::string::npos; at = lines.find('\n', at + 1)) {
    EXPECT_EQ(lines[at - 1], ' ');
    count++;
  }
  EXPECT_EQ(count, 6u);
  const std::string snippet = kProfileSnippet;
  EXPECT_EQ(snippet.find(lines), snippet.find('\n') + 1) << "the six lines follow the guard";
}

// A login shell the file manager did not start (no FOLDER_PATH at all)
// stays in its folder; one it started with an empty FOLDER_PATH goes home.
TEST_F(TerminalTest, OnlyShellsGivenFolderPathChangeFolder) {
  ASSERT_TRUE(SetupTerminal());
  const std::string work = tmp.file("work");
  fs::create_directory(work);
  const std::string shell = "cd '" + work + "' && HOME='" + home + "' ";
  EXPECT_EQ(testsupport::runOutput(shell + "env -u FOLDER_PATH /bin/sh -l -c pwd"), work + "\n");
  EXPECT_EQ(testsupport::runOutput(shell + "FOLDER_PATH= /bin/sh -l -c pwd"), home + "\n");
}

TEST_F(TerminalTest, ProfileHoldsTheSnippetOnceAfterTwoStarts) {
  const std::string snippet = kProfileSnippet;
  std::string unblanked = snippet;
  for (size_t at; (at = unblanked.find(" \n")) != std::string::npos;) unblanked.erase(at, 1);
  const size_t firstLine = snippet.find('\n') + 1;
  const struct {
    const char* name;
    bool exists;
    std::string before, after;
  } cases[] = {
      {"missing", false, "", snippet},
      {"empty", true, "", snippet},
      {"no final line feed", true, "export A=1", "export A=1\n" + snippet},
      {"final line feed", true, "export A=1\n", "export A=1\n" + snippet},
      {"holds it already", true, "x\n" + snippet + "y\n", "x\n" + snippet + "y\n"},
      {"a variant only", true, unblanked, unblanked + snippet},
      {"the unguarded lines", true, std::string("a\n") + kUnguardedProfileSnippet + "b\n",
       "a\n" + snippet + "b\n"},
      {"a write cut short", true, "a\n" + snippet.substr(0, 60), "a\n" + snippet},
      // A piece is known from the snippet's whole first line on.
      {"a write cut after the first line", true, "a\n" + snippet.substr(0, firstLine),
       "a\n" + snippet},
      {"a write cut inside the first line", true, "a\n" + snippet.substr(0, firstLine - 1),
       "a\n" + snippet.substr(0, firstLine - 1) + "\n" + snippet},
      {"an unguarded write one byte short", true,
       std::string("a\n") + std::string(kUnguardedProfileSnippet).substr(0, 111), "a\n" + snippet},
      {"only a write cut short", true, snippet.substr(0, 60), snippet},
      {"a cut write's lines inside another line", true, "x" + snippet.substr(0, 60),
       "x" + snippet.substr(0, 60) + "\n" + snippet},
      {"an unguarded write cut short", true,
       std::string("a\n") + std::string(kUnguardedProfileSnippet).substr(0, 50), "a\n" + snippet},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(profile);
    if (c.exists) {
      ASSERT_TRUE(writeFile(profile, c.before));
    }
    EXPECT_TRUE(SetupTerminal());
    EXPECT_TRUE(SetupTerminal());
    EXPECT_EQ(readFile(profile), c.after);
  }
}

TEST_F(TerminalTest, LinkedProfileStaysALinkAndItsTargetGetsTheSnippet) {
  const std::string target = tmp.file("dotfiles-profile");
  ASSERT_TRUE(writeFile(target, "umask 022\n"));
  fs::create_symlink(target, profile);
  EXPECT_TRUE(SetupTerminal());
  EXPECT_TRUE(fs::is_symlink(profile));
  EXPECT_EQ(readFile(target), std::string("umask 022\n") + kProfileSnippet);
}

TEST_F(TerminalTest, FullDiskKeepsTheOldProfileWhole) {
  const std::string before = "export A=1\n" + std::string(4000, '#') + "\n";
  ASSERT_TRUE(writeFile(profile, before));
  const int status = testsupport::runInChildWithin(testsupport::kHangSeconds, [] {
    const rlimit limit = {4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    return SetupTerminal() ? 1 : 0;
  });
  EXPECT_EQ(status, 0) << "the save fails past the size limit";
  EXPECT_EQ(readFile(profile), before);
  EXPECT_TRUE(SetupTerminal());
  EXPECT_EQ(readFile(profile), before + kProfileSnippet) << "the next start adds it whole";
}

TEST_F(TerminalTest, NewEnvironmentReplacesAnEntryOfTheSameNameOnly) {
  const char* inherited[] = {"HOME=/h", "FOLDER_PATH=/old", "FOLDER_PATHS=x", "B=2", nullptr};
  const char* empty[] = {nullptr};
  EXPECT_EQ(my_putenv(inherited, "FOLDER_PATH=/new dir"),
            (std::vector<std::string>{"HOME=/h", "FOLDER_PATHS=x", "B=2", "FOLDER_PATH=/new dir"}));
  EXPECT_EQ(my_putenv(empty, "FOLDER_PATH="), (std::vector<std::string>{"FOLDER_PATH="}));
}

TEST_F(TerminalTest, TerminalIsFoundOnlyUnderItsExactSignature) {
  std::string path;
  EXPECT_EQ(get_app_from_sig(kTerminalSignature, &path), B_ENTRY_NOT_FOUND);
  InstallTerminal();
  const struct {
    const char* signature;
    status_t expected;
  } cases[] = {
      {kTerminalSignature, B_OK},
      {"Application/X-Vnd.Be-Shel", B_BAD_VALUE},
      {"application/x-vnd.other-app", B_ENTRY_NOT_FOUND},
      {"no type", B_BAD_VALUE},
      {nullptr, B_BAD_VALUE},
  };
  for (const auto& c : cases) {
    path.clear();
    EXPECT_EQ(get_app_from_sig(c.signature, &path), c.expected)
        << (c.signature != nullptr ? c.signature : "null");
    if (c.expected == B_OK) {
      EXPECT_EQ(path, terminal);
    }
  }
  EXPECT_TRUE(valid_file(terminal.c_str()));
  EXPECT_FALSE(valid_file(home.c_str()));
  EXPECT_FALSE(valid_file((home + "/missing").c_str()));
}

TEST_F(TerminalTest, MissingOrUnstartableTerminalIsReportedInAnAlert) {
  test_kit::ScopedRecording recording;
  std::string argv[3];
  test_kit::AnswerAlert(0);
  EXPECT_FALSE(configure_argv(argv));
  InstallTerminal();
  ASSERT_TRUE(configure_argv(argv));
  EXPECT_EQ(argv[0], terminal);
  EXPECT_EQ(argv[1], "/bin/sh");
  EXPECT_EQ(argv[2], "-l");
  chmod(terminal.c_str(), 0644);
  const char* arguments[] = {argv[0].c_str(), argv[1].c_str(), argv[2].c_str()};
  test_kit::AnswerAlert(0);
  EXPECT_EQ(LaunchTerminal(3, arguments, home.c_str()), -1);
  const std::vector<test_kit::Offered> alerts = test_kit::TakeAlertLog();
  ASSERT_EQ(alerts.size(), 2u);
  const char* texts[] = {"Couldn't locate the terminal", "Couldn't launch the terminal"};
  for (size_t i = 0; i < 2; i++) {
    EXPECT_EQ(alerts[i].title, "Hey");
    EXPECT_EQ(alerts[i].text, texts[i]);
    EXPECT_EQ(alerts[i].labels, std::vector<std::string>{"Damn!"});
  }
}

// The real Terminal program with the recording emulator first in PATH
// and the profile written: each start reports one line on the pipe.
class TerminalRun : public TerminalTest {
 protected:
  TerminalRun()
      : bin(tmp.file("bin")),
        record(tmp.file("record")),
        pathVariable("PATH",
                     (bin + ":" + (getenv("PATH") != nullptr ? getenv("PATH") : "/bin")).c_str()),
        recordVariable("TERMINAL_RECORD", record.c_str()) {
    InstallTerminal();
    fs::create_directory(bin);
    writeFile(bin + "/x-terminal-emulator", kFakeEmulator);
    chmod((bin + "/x-terminal-emulator").c_str(), 0755);
    mkfifo(record.c_str(), 0600);
    // Held open for reading and writing, the pipe never reports an end.
    pipe = open(record.c_str(), O_RDWR | O_NONBLOCK);
    SetupTerminal();
  }
  ~TerminalRun() override {
    if (pipe >= 0) close(pipe);
  }
  // The next line the emulator reported ("" when none came in 30 s).
  std::string NextRecord() {
    pollfd ready = {pipe, POLLIN, 0};
    if (poll(&ready, 1, 30000) != 1) return "";
    char line[4096];
    const ssize_t length = read(pipe, line, sizeof line);
    return length > 0 ? std::string(line, length) : "";
  }

  std::string bin, record;
  ScopedVariable pathVariable, recordVariable;
  int pipe = -1;
};

TEST_F(TerminalRun, LoginShellLandsInTheFolderWhateverItsName) {
  ASSERT_GE(pipe, 0);
  std::string argv[3];
  ASSERT_TRUE(configure_argv(argv));
  const char* arguments[] = {argv[0].c_str(), argv[1].c_str(), argv[2].c_str()};
  const struct {
    const char* folder;         // below home; null for none (FOLDER_PATH empty)
    const char* inheritedPath;  // FOLDER_PATH of the file manager itself
  } cases[] = {
      {"with  blanks ", nullptr},
      {"it's \"quoted\"", nullptr},
      {"$HOME and $(touch pwned) `touch pwned`", nullptr},
      {"plain", "/"},
      {nullptr, nullptr},
  };
  for (const auto& c : cases) {
    const std::string folder = c.folder != nullptr ? home + "/" + c.folder : "";
    SCOPED_TRACE(folder);
    if (c.folder != nullptr) fs::create_directories(folder);
    ScopedVariable inherited("FOLDER_PATH", c.inheritedPath);
    ASSERT_EQ(LaunchTerminal(3, arguments, folder.c_str()), 1);
    EXPECT_EQ(NextRecord(), "-e|/bin/sh|-l|1|" + (c.folder != nullptr ? folder : home) + "\n");
  }
  EXPECT_FALSE(fs::exists(home + "/pwned"));
  EXPECT_FALSE(fs::exists("/pwned"));
}

TEST_F(TerminalRun, CommandsOpenInThePaneFolderOrTheFirstMarkedRow) {
  ASSERT_GE(pipe, 0);
  for (const char* name : {"one", "two", "three"}) fs::create_directory(home + "/" + name);
  fs::create_directories(platform::native_folders().settings + "/Zubrant");
  writeFile(platform::native_folders().settings + "/Zubrant/Zubrant.pref",
            "NumPanes=1\nPane0=" + home + "\n");
  HalvrenApplication* app = new HalvrenApplication;
  testsupport::BoundedThread runner("the application's Run", [app] { app->Run(); });
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  HalvrenWindow* window = app->mainWindow;
  const struct {
    std::vector<std::string> marked;
    const char* selected;
    bool atItem;
    std::string expected;
  } cases[] = {
      {{}, "one", false, home},
      {{}, "one", true, home + "/one"},
      {{"three", "two"}, "one", true, home + "/three"},
      {{}, nullptr, true, home},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(window->Lock());
    DirView* list = window->panes[0]->list;
    list->MakeFocus(true);
    list->DeselectAll();
    list->Unmark(0, list->CountItems() - 1);
    // Marked in the order given: the list keeps them in row order.
    for (int32 i = 0; i < list->CountItems(); i++) {
      const std::string& name = list->RowAt(i)->name;
      for (const std::string& mark : c.marked)
        if (name == mark) list->Mark(i, i);
      if (c.selected != nullptr && name == c.selected) list->Select(i);
    }
    OpenTerminal(window->GetFocusedPane()->list, c.atItem);
    window->Unlock();
    EXPECT_EQ(NextRecord(), "-e|/bin/sh|-l|1|" + c.expected + "\n");
  }
  OpenTerminal(nullptr, false);
  window->PostMessage(B_QUIT_REQUESTED);
  ASSERT_TRUE(runner.joinWithin(30))
      << "the application's Run had not ended 30 s after it was asked to quit";
  delete app;
}

}  // namespace
