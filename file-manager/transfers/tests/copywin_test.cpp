// The operation window driven live: F5 and a drop copy a tree equal to
// `cp -a`; Pause is honoured only where the work thread holds nothing
// (never inside the prompt's wait) and a second press resumes; Stop inside
// a large file leaves the old target; moves within and across volumes,
// links and their failures; deletes into the Trash and for good inside it.
#include "twofolders.h"
#include "CopyFile.h"
#include "CopyProgress.h"
#include "CopyWin.h"
#include "OverWin.h"
#include "ftp_peers.h"

#include <DirListItem.h>
#include <DirPane.h>
#include <DirView.h>
#include <FtpLink.h>
#include <Messages.h>
#include <Operations.h>

#include <AppDefs.h>
#include <Entry.h>
#include <FindDirectory.h>
#include <FolderWalk.h>
#include <HalvrenEntry.h>
#include <KernelPrivate.h>
#include <Message.h>
#include <Path.h>
#include <PathMap.h>
#include <PictureButton.h>
#include <SafeSave.h>
#include <StatusBar.h>
#include <StringView.h>
#include <TestKit.h>
#include <Trash.h>
#include <Volume.h>
#include <Window.h>
#include <peer.h>
#include <tempdir.h>
#include "descriptors.h"
#include "smallstack.h"
#include "kernelthreads.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using testsupport::run;
using testsupport::runOutput;
using testsupport::shellQuote;

namespace {

void Shell(const std::string& command) { ASSERT_EQ(run(command), 0) << command; }

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

std::string Read(const std::string& path) { return runOutput("cat " + shellQuote(path)); }

// Modes, kinds and link texts of a tree, sorted.
std::string Shape(const std::string& root) {
  return runOutput("cd " + shellQuote(root) + " && find . -printf '%m %y %P -> %l\\n' | sort");
}

std::string UserAttributes(const std::string& root) {
  return runOutput("cd " + shellQuote(root) + " && getfattr -R -h -d -m '^user\\.' . 2>/dev/null");
}

// The main window's part in a keyboard command: what the focused pane
// sends goes to the other one, synchronously.
class TwoPanes : public BWindow {
 public:
  TwoPanes(const std::string& left, const std::string& right)
      : BWindow(BRect(40, 40, 839, 519), "Panes", B_TITLED_WINDOW, 0) {
    panes[0] = new DirPane(BRect(0, 0, 399, 479), left.c_str(), "pane1", "1");
    panes[1] = new DirPane(BRect(400, 0, 799, 479), right.c_str(), "pane2", "2");
    AddChild(panes[0]);
    AddChild(panes[1]);
  }
  void MessageReceived(BMessage* message) override {
    const char* dragging = nullptr;
    if (message->FindString("Dragging", &dragging) == B_OK) {
      DirView* next = CurrentFocus() == panes[0]->list ? panes[1]->list : panes[0]->list;
      next->MessageReceived(message);
      return;
    }
    BWindow::MessageReceived(message);
  }
  DirPane* panes[2];
};

class CopyWinTest : public TwoFolders {
 protected:
  void SetUp() override {
    TwoFolders::SetUp();
    InstallCopyWin();
  }
  void TearDown() override {
    WaitForOperations();
    SetOperationStarter(nullptr);
    if (panes != nullptr && panes->Lock()) panes->Quit();
    EXPECT_TRUE(test_kit::WaitUntilIdle());
    EXPECT_TRUE(test_kit::TakeAlertLog().empty());
    TwoFolders::TearDown();
  }

  // Waits until no work thread runs and every window is idle.
  void WaitForOperations() {
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    for (thread_id t; (t = find_thread("Work Thread")) > 0;)
      ASSERT_TRUE(testsupport::kernelThreadEnds(t, 20));
    ASSERT_TRUE(test_kit::WaitUntilIdle());
  }

  // As a pane starts an operation window.
  void Start(const char* title, const std::string& destination, const BMessage& message) {
    ASSERT_TRUE(
        StartOperation(BRect(100, 100, 739, 579), title, destination.c_str(), &message, nullptr));
  }

  static BMessage Refs(uint32 what, const std::vector<std::string>& paths,
                       const char* kind = nullptr) {
    BMessage message(what);
    for (const std::string& path : paths) {
      entry_ref ref;
      EXPECT_EQ(get_ref_for_path(path.c_str(), &ref), B_OK) << path;
      message.AddRef("refs", &ref);
    }
    if (kind != nullptr) message.AddString("TypeOfCopy", kind);
    return message;
  }

  // Blocks until the operation's prompt waits for an answer.
  OverWin* WaitForPrompt() {
    // The prompt is made on the work thread: until it shows it may still be
    // under construction, so only the display is asked about it.
    BWindow* shown = nullptr;
    const int32 id = test_kit::AddIdlePredicate([&] {
      shown = test_kit::FindWindow("Item Exists");
      return shown != nullptr && test_kit::IsShown(shown);
    });
    EXPECT_TRUE(test_kit::WaitUntilIdle());
    test_kit::RemoveIdlePredicate(id);
    return shown != nullptr ? static_cast<OverWin*>(shown) : nullptr;
  }

  // The copy of one large file over an existing old one, its prompt
  // answered Overwrite after Pause was pressed during the prompt's wait:
  // returns once the work thread sleeps at its next check point.
  CopyWin* PausedOverwrite() {
    Shell("head -c 8388608 /dev/urandom > " + shellQuote(from + "/big"));
    testsupport::writeFile(to + "/big", "old");
    Start("Copy", to, Refs(B_SIMPLE_DATA, {from + "/big"}));
    OverWin* prompt = WaitForPrompt();
    CopyWin* window = dynamic_cast<CopyWin*>(test_kit::FindWindow("Copy"));
    EXPECT_NE(prompt, nullptr);
    EXPECT_NE(window, nullptr);
    if (prompt == nullptr || window == nullptr) return nullptr;
    const thread_id worker = find_thread("Work Thread");
    window->PostMessage(MSG_COPY_PAUSE);
    EXPECT_TRUE(test_kit::WaitUntilIdle());
    // Reported at once, honoured only once the prompt let the thread go.
    thread_info info;
    EXPECT_EQ(get_thread_info(worker, &info), B_OK);
    EXPECT_EQ(info.state, B_THREAD_SUSPENDED);
    prompt->PostMessage(OW_OVERWRITE);
    EXPECT_EQ(platform::wait_until_parked(worker), B_OK);
    EXPECT_TRUE(test_kit::WaitUntilIdle());
    return window;
  }

  TwoPanes* panes = nullptr;
  test_kit::ScopedRecording recording;
};

TEST_F(CopyWinTest, F5AndADropCopyATreeEqualToCpA) {
  REQUIRE_TOOL("getfattr", "attr");
  const std::string tree = from + "/tree";
  Shell("mkdir -p " + shellQuote(tree + "/sub/deeper") + " " + shellQuote(tree + "/empty") +
        " && printf 'text' > " + shellQuote(tree + "/a") + " && chmod 600 " +
        shellQuote(tree + "/a") + " && printf '#!/bin/sh\\n' > " + shellQuote(tree + "/run") +
        " && chmod 755 " + shellQuote(tree + "/run") + " && head -c 1500000 /dev/urandom > " +
        shellQuote(tree + "/sub/deeper/blob") + " && ln -s a " + shellQuote(tree + "/link") +
        " && ln -s missing " + shellQuote(tree + "/broken") +
        " && setfattr -n user.note -v 0x4353545268690000 " + shellQuote(tree + "/sub/deeper/blob"));
  ASSERT_EQ(mkdir((to + "/in").c_str(), 0755), 0);
  const std::string reference = root.file("reference");
  Shell("mkdir " + shellQuote(reference) + " && cp -a " + shellQuote(tree) + " " +
        shellQuote(reference));

  panes = new TwoPanes(from, to);
  panes->Show();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  ASSERT_TRUE(panes->Lock());
  DirView* left = panes->panes[0]->list;
  left->Select(left->FindItem("tree"));
  left->MakeFocus(true);
  panes->Unlock();
  test_kit::Focus(panes);
  test_kit::PressFunctionKey(panes, 5);
  WaitForOperations();

  // A drop of the same row onto the other pane's folder "in".
  BPoint source, target;
  ASSERT_TRUE(panes->Lock());
  DirView* right = panes->panes[1]->list;
  auto centre = [&](DirView* list, const char* name) {
    BRect frame = list->ItemFrame(list->FindItem(name));
    BPoint point = list->ConvertToScreen(BPoint(60, (frame.top + frame.bottom) / 2));
    return point - panes->Frame().LeftTop();
  };
  source = centre(left, "tree");
  target = centre(right, "in");
  panes->Unlock();
  test_kit::Drag(panes, source, panes, target);
  WaitForOperations();

  for (const std::string& copy : {to + "/tree", to + "/in/tree"}) {
    EXPECT_EQ(
        run("diff -r --no-dereference " + shellQuote(reference + "/tree") + " " + shellQuote(copy)),
        0)
        << copy;
    EXPECT_EQ(Shape(copy), Shape(reference + "/tree")) << copy;
    EXPECT_EQ(UserAttributes(copy), UserAttributes(reference + "/tree")) << copy;
  }
  EXPECT_EQ(Shape(tree), Shape(reference + "/tree")) << "the source stays as it was";
}

TEST_F(CopyWinTest, F6MovesF9LinksAndDeleteTrashesFromThePanes) {
  for (const char* name : {"moved", "linked", "trashed"})
    testsupport::writeFile(from + "/" + name, name);
  panes = new TwoPanes(from, to);
  panes->Show();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  test_kit::Focus(panes);
  const struct {
    const char* name;
    int32 key;  // 0: the Delete key
  } steps[] = {{"moved", 6}, {"linked", 9}, {"trashed", 0}};
  for (const auto& step : steps) {
    ASSERT_TRUE(panes->Lock());
    DirView* left = panes->panes[0]->list;
    left->Select(left->FindItem(step.name));
    left->MakeFocus(true);
    panes->Unlock();
    if (step.key != 0) {
      test_kit::PressFunctionKey(panes, step.key);
    } else {
      test_kit::AnswerAlert(1);  // "Delete"
      test_kit::TypeKey(panes, 0x34, 0, "\x7f");
    }
    WaitForOperations();
  }
  EXPECT_FALSE(Exists(from + "/moved"));
  EXPECT_EQ(Read(to + "/moved"), "moved");
  char text[4096] = "";
  ASSERT_GT(readlink((to + "/linked").c_str(), text, sizeof text - 1), 0);
  EXPECT_EQ(std::string(text), from + "/linked");
  EXPECT_FALSE(Exists(from + "/trashed"));
  EXPECT_EQ(Read(platform::native_folders().trash + "/trashed"), "trashed");
  auto alerts = test_kit::TakeAlertLog();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].title, "Sir?");
}

TEST_F(CopyWinTest, PauseIsHonouredAfterThePromptAndASecondPressResumes) {
  CopyWin* window = PausedOverwrite();
  ASSERT_NE(window, nullptr);
  BPoint pause;
  ASSERT_TRUE(window->Lock());
  // One file: no total bar (32 lower); threaded: Pause and Stop in view.
  EXPECT_EQ(window->Frame().Width(), 330);
  EXPECT_EQ(window->Frame().Height(), 64);
  EXPECT_EQ(window->pauseButton->Value(), 1) << "the play picture while paused";
  pause = window->pauseButton->ConvertToScreen(BPoint(10, 10)) - window->Frame().LeftTop();
  window->Unlock();
  EXPECT_EQ(test_kit::SavePng(window, testsupport::besideProgram("copywin_paused.png").c_str()),
            B_OK);
  EXPECT_EQ(Read(to + "/big"), "old") << "the target is replaced only at the end";

  test_kit::Click(window, pause);
  WaitForOperations();
  EXPECT_EQ(run("cmp " + shellQuote(from + "/big") + " " + shellQuote(to + "/big")), 0);
  EXPECT_EQ(runOutput("ls -A " + shellQuote(to)), "big\n");
}

TEST_F(CopyWinTest, StopWhilePausedInsideALargeFileLeavesTheOldTarget) {
  CopyWin* window = PausedOverwrite();
  ASSERT_NE(window, nullptr);
  BPoint stop;
  ASSERT_TRUE(window->Lock());
  stop = window->stopButton->ConvertToScreen(BPoint(10, 10)) - window->Frame().LeftTop();
  window->Unlock();
  test_kit::Click(window, stop);
  WaitForOperations();
  EXPECT_EQ(Read(to + "/big"), "old");
  EXPECT_EQ(runOutput("ls -A " + shellQuote(to)), "big\n") << "no temporary is left";
  EXPECT_TRUE(Exists(from + "/big"));
}

// Closing the window from elsewhere while its work thread runs stops the
// operation, and the window is gone only once the thread has ended.
TEST_F(CopyWinTest, ClosingTheWindowMidOperationStopsItFirst) {
  struct {
    const char* when;
    bool paused;
  } cases[] = {{"paused inside a large file", true}, {"while the prompt waits", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.when);
    testsupport::writeFile(to + "/big", "old");
    CopyWin* window = nullptr;
    if (c.paused) {
      window = PausedOverwrite();
    } else {
      Shell("head -c 65536 /dev/urandom > " + shellQuote(from + "/big"));
      Start("Copy", to, Refs(B_SIMPLE_DATA, {from + "/big"}));
      ASSERT_NE(WaitForPrompt(), nullptr);
      window = dynamic_cast<CopyWin*>(test_kit::FindWindow("Copy"));
    }
    ASSERT_NE(window, nullptr);
    const thread_id worker = find_thread("Work Thread");
    ASSERT_GT(worker, 0);
    ASSERT_TRUE(window->Lock());
    window->Quit();
    thread_info info;
    EXPECT_NE(get_thread_info(worker, &info), B_OK) << "the work thread ended first";
    EXPECT_FALSE(window->Lock()) << "the window is gone";
    WaitForOperations();
    EXPECT_EQ(Read(to + "/big"), "old");
    EXPECT_EQ(runOutput("ls -A " + shellQuote(to)), "big\n") << "no temporary is left";
  }
}

// A copy whose process is killed as its first bytes land leaves its
// temporary in the target folder.
class KilledMidway : public CopyProgress {
 public:
  void FileStarted(const char*, const char*, int64) override {}
  void BytesCopied(const char*, int64, int64) override { kill(getpid(), SIGKILL); }
  bool CheckStop() override { return false; }
  void PromptShown() override {}
  void PromptHidden() override {}
};

void KillACopy(const std::string& source, const std::string& target) {
  const pid_t child = fork();
  if (child == 0) {
    entry_ref ref;
    if (get_ref_for_path(source.c_str(), &ref) != B_OK) _exit(1);
    HalvrenEntry entry(&ref);
    KilledMidway progress;
    CopyFile(&entry, target.c_str(), &progress, nullptr, false);
    _exit(2);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the copy was to be killed, it ended " << status;
}

// The next copy into a folder removes the temporaries of killed copies
// there - in the destination and in a folder it merges into - and leaves
// those of running ones.
TEST_F(CopyWinTest, TheNextCopyIntoAFolderRemovesTheTemporariesOfKilledCopies) {
  Shell("head -c 4194304 /dev/urandom > " + shellQuote(from + "/big") + " && mkdir " +
        shellQuote(from + "/tree") + " " + shellQuote(to + "/tree") + " && printf s > " +
        shellQuote(from + "/small") + " && printf t > " + shellQuote(from + "/tree/t"));
  KillACopy(from + "/big", to + "/big");
  KillACopy(from + "/big", to + "/tree/big");
  const std::string running = safe_save_temporary_name("busy", getpid(), 999);
  ASSERT_TRUE(testsupport::writeFile(to + "/" + running, "still being written"));
  EXPECT_EQ(runOutput("ls -A " + shellQuote(to) + " " + shellQuote(to + "/tree") +
                      " | grep -c '^\\.big\\..*\\.part$'"),
            "2\n");
  Start("Copy", to, Refs(B_SIMPLE_DATA, {from + "/small", from + "/tree"}));
  WaitForOperations();
  EXPECT_EQ(runOutput("ls -A " + shellQuote(to)), running + "\nsmall\ntree\n");
  EXPECT_EQ(runOutput("ls -A " + shellQuote(to + "/tree")), "t\n");
}

// A download from a server that greets a byte at a time without end: the
// operation window still takes Stop, which ends the wait at once (the
// client's time-out is a minute), with no failure to report.
TEST_F(CopyWinTest, StopEndsADownloadWaitingForADribblingServer) {
  ftptest::DribblingServer server;
  ASSERT_NE(server.port(), 0u);
  BMessage download(MSG_FTP_ITEMS);
  download.AddString("Host", "127.0.0.1");
  download.AddString("User", "u");
  download.AddString("Password", StoreCredential("p").c_str());
  download.AddString("FtpPath", "/");
  download.AddInt32("Port", (int32)server.port());
  download.AddString("FtpFile", "never");
  const auto start = std::chrono::steady_clock::now();
  Start("Download", to, download);
  ASSERT_TRUE(server.WaitConnected()) << "no client connected to the dribbling server within 10 s";
  BWindow* window = test_kit::FindWindow("Download", 30000000);
  ASSERT_NE(window, nullptr);
  window->PostMessage(MSG_COPY_STOP);
  WaitForOperations();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  EXPECT_EQ(runOutput("ls -A " + shellQuote(to)), "");
}

TEST_F(CopyWinTest, MovesAndLinks) {
  const std::string shm = runOutput("mktemp -d /dev/shm/copywin-XXXXXX");
  ASSERT_FALSE(shm.empty());
  const std::string other = shm.substr(0, shm.size() - 1);
  struct stat a, b;
  ASSERT_EQ(stat(from.c_str(), &a), 0);
  ASSERT_EQ(stat(other.c_str(), &b), 0);
  const bool twoDevices = a.st_dev != b.st_dev;
  const struct {
    const char* kind;
    const char* name;
    std::string destination;
    bool sourceStays;
  } cases[] = {
      {"Move", "within", to, false},
      {"Move", "across", other, false},
      {"Link", "linked", to, true},
  };
  for (const auto& c : cases) {
    const std::string source = from + "/" + c.name;
    Shell("printf '%s' " + shellQuote(c.name) + " > " + shellQuote(source));
    Start("Copy", c.destination, Refs(B_SIMPLE_DATA, {source}, c.kind));
    WaitForOperations();
    const std::string made = c.destination + "/" + c.name;
    EXPECT_EQ(Read(made), c.name) << c.kind << " " << c.name;
    EXPECT_EQ(Exists(source), c.sourceStays) << c.name;
  }
  char text[4096] = "";
  ASSERT_GT(readlink((to + "/linked").c_str(), text, sizeof text - 1), 0);
  EXPECT_EQ(std::string(text), from + "/linked") << "a link holds the absolute path";
  if (!twoDevices) ADD_FAILURE() << "/tmp and /dev/shm are one device here";
  Shell("rm -rf " + shellQuote(other));
}

TEST_F(CopyWinTest, AMoveOntoATakenNameAsksAndSkipKeepsBoth) {
  testsupport::writeFile(from + "/same", "new");
  testsupport::writeFile(to + "/same", "old");
  Start("Copy", to, Refs(B_SIMPLE_DATA, {from + "/same"}, "Move"));
  OverWin* prompt = WaitForPrompt();
  ASSERT_NE(prompt, nullptr);
  prompt->PostMessage(OW_SKIP);
  WaitForOperations();
  EXPECT_EQ(Read(from + "/same"), "new");
  EXPECT_EQ(Read(to + "/same"), "old");
  // Overwrite replaces the target and the source goes.
  Start("Copy", to, Refs(B_SIMPLE_DATA, {from + "/same"}, "Move"));
  prompt = WaitForPrompt();
  ASSERT_NE(prompt, nullptr);
  prompt->PostMessage(OW_OVERWRITE);
  WaitForOperations();
  EXPECT_FALSE(Exists(from + "/same"));
  EXPECT_EQ(Read(to + "/same"), "new");
}

TEST_F(CopyWinTest, AMoveOfThreeShowsItsTotalAndCancelEndsIt) {
  for (const char* name : {"first", "second", "third"})
    testsupport::writeFile(from + "/" + name, name);
  // 524799 bytes in all: 512 K whole, 513 of 1023 bytes, 511 of 1025.
  testsupport::writeFile(from + "/third", std::string(524788, '3'));
  testsupport::writeFile(to + "/first", "taken");
  Start("Copy", to,
        Refs(B_SIMPLE_DATA, {from + "/first", from + "/second", from + "/third"}, "Move"));
  OverWin* prompt = WaitForPrompt();
  ASSERT_NE(prompt, nullptr);
  CopyWin* window = dynamic_cast<CopyWin*>(test_kit::FindWindow("Copy"));
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(window->Lock());
  EXPECT_STREQ(window->totalBar->Text(), "Moving 3 files or directories");
  EXPECT_EQ(window->totalBar->MaxValue(), 524799);
  EXPECT_STREQ(window->totalBar->TrailingText(), "512 K");
  EXPECT_EQ(window->Frame().Width(), 330) << "Pause and Stop in view";
  EXPECT_EQ(window->Frame().Height(), 96) << "the total bar stays for several entries";
  window->Unlock();
  prompt->PostMessage(OW_CANCEL);
  WaitForOperations();
  EXPECT_EQ(Read(to + "/first"), "taken");
  for (const char* name : {"first", "second", "third"})
    EXPECT_TRUE(Exists(from + "/" + name)) << name << ": nothing after Cancel";
}

TEST_F(CopyWinTest, FailuresEndInOneAlert) {
  for (const char* name : {"one", "two"}) {
    testsupport::writeFile(from + "/" + name, name);
    testsupport::writeFile(to + "/" + name, "taken");
  }
  ASSERT_EQ(mkdir((from + "/folder").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((from + "/folder/inside").c_str(), 0755), 0);
  const struct {
    const char* kind;
    std::vector<std::string> sources;
    std::string destination;
    std::string text;
  } cases[] = {
      {"Link", {from + "/one", from + "/two"}, to, "2 items failed:\n" + to + "/one: "},
      {"Copy",
       {from + "/folder"},
       from + "/folder/inside",
       "1 item failed:\n" + from + "/folder: not copied completely"},
  };
  for (const auto& c : cases) {
    test_kit::AnswerAlert(0);
    Start("Copy", c.destination, Refs(B_SIMPLE_DATA, c.sources, c.kind));
    WaitForOperations();
    auto alerts = test_kit::TakeAlertLog();
    ASSERT_EQ(alerts.size(), 1u) << c.kind;
    EXPECT_EQ(alerts[0].title, "Err");
    EXPECT_EQ(alerts[0].text.rfind(c.text, 0), 0u) << alerts[0].text;
  }
  EXPECT_EQ(Read(to + "/one"), "taken");
  EXPECT_EQ(runOutput("ls -A " + shellQuote(from + "/folder/inside")), "") << "nothing nested";
}

// The engine's own alert comes up during the operation, before the one
// that sums up the failures.
TEST_F(CopyWinTest, AFullVolumeShowsTheSpaceAlertThenTheFailure) {
  platform::FakeVolume full;
  full.folder = to;
  full.name = "Full";
  full.blockSize = 1024;
  full.capacity = 1 << 30;
  full.freeBytes = 0;
  const int32 device = platform::add_fake_volume(full);
  ASSERT_GE(device, 0);
  testsupport::writeFile(from + "/file", "data");
  test_kit::AnswerAlert(0);
  test_kit::AnswerAlert(0);
  Start("Copy", to, Refs(B_SIMPLE_DATA, {from + "/file"}));
  WaitForOperations();
  platform::remove_fake_volume(device);
  auto alerts = test_kit::TakeAlertLog();
  ASSERT_EQ(alerts.size(), 2u);
  EXPECT_EQ(alerts[0].text, "Cannot Copy file.\nInsufficient space on destination.");
  EXPECT_EQ(alerts[0].type, B_INFO_ALERT);
  EXPECT_EQ(alerts[1].title, "Err");
  EXPECT_EQ(runOutput("ls -A " + shellQuote(to)), "");
}

// A file whose attribute the destination cannot hold (5,000 bytes from
// tmpfs onto a volume that keeps less per file): the file arrives with its
// data and its other attributes, the alert names the attribute, and a move
// keeps its source.
TEST_F(CopyWinTest, AnAttributeTooLargeForTheDestinationIsNamedAndTheFileKept) {
  const std::string probe = to + "/probe";
  testsupport::writeFile(probe, "");
  const std::string large(5000, 'v');
  if (setxattr(probe.c_str(), "user.large", large.data(), large.size(), 0) == 0)
    GTEST_SKIP() << to << " keeps a user attribute of 5,000 bytes: nothing is refused here";
  unlink(probe.c_str());
  testsupport::TempDir shm(testsupport::tmpfsFolder());
  const struct {
    const char* kind;
    const char* name;
    bool sourceStays;
  } cases[] = {
      {"Copy", "copied", true},
      {"Move", "moved", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    const std::string source = shm.file(c.name), made = to + "/" + c.name;
    testsupport::writeFile(source, "the data");
    ASSERT_EQ(setxattr(source.c_str(), "user.large", large.data(), large.size(), 0), 0)
        << "/dev/shm keeps no 5,000-byte attribute: " << strerror(errno);
    ASSERT_EQ(setxattr(source.c_str(), "user.small", "s", 1, 0), 0);
    test_kit::AnswerAlert(0);
    Start("Copy", to, Refs(B_SIMPLE_DATA, {source}, c.kind));
    WaitForOperations();
    auto alerts = test_kit::TakeAlertLog();
    ASSERT_EQ(alerts.size(), 1u);
    // One file, one line: the attribute's, not again the file's.
    EXPECT_EQ(alerts[0].text, "1 item failed:\n" + made +
                                  ": attribute \"large\" not copied: too large for the "
                                  "destination");
    EXPECT_EQ(Read(made), "the data");
    char value[8] = "";
    EXPECT_EQ(getxattr(made.c_str(), "user.small", value, sizeof value), 1);
    EXPECT_EQ(value[0], 's');
    EXPECT_EQ(Exists(source), c.sourceStays);
    EXPECT_EQ(runOutput("ls -A " + shellQuote(to) + " | grep -c part; true"), "0\n")
        << "no temporary stays";
  }
}

TEST_F(CopyWinTest, DeleteMovesIntoTheTrashAndDeletesForGoodInsideIt) {
  REQUIRE_TOOL("trash-list", "trash-cli");
  for (int i = 0; i < 3; i++) {
    testsupport::writeFile(from + "/a", "a" + std::to_string(i));
    Start("Delete", from, Refs(MSG_DELETE_ITEMS, {from + "/a"}));
    WaitForOperations();
    EXPECT_FALSE(Exists(from + "/a"));
  }
  const std::string trash = platform::native_folders().trash;
  EXPECT_EQ(runOutput("ls -A " + shellQuote(trash)), "a\na copy\na copy2\n");
  const std::string data = platform::native_folders().data;
  const std::string listed = runOutput("XDG_DATA_HOME=" + shellQuote(data) +
                                       " trash-list | sed 's/^[^ ]* [^ ]* //' | sort");
  EXPECT_EQ(listed, from + "/a\n" + from + "/a\n" + from + "/a\n");
  // Inside the Trash an entry goes for good, with its record.
  Start("Delete", trash, Refs(MSG_DELETE_ITEMS, {trash + "/a copy"}));
  WaitForOperations();
  EXPECT_EQ(runOutput("ls -A " + shellQuote(trash)), "a\na copy2\n");
  EXPECT_EQ(runOutput("ls -A " + shellQuote(platform::trash_info_folder())),
            "a copy2.trashinfo\na.trashinfo\n");
}

// A folder tree served by pyftpdlib: uploads and downloads through the
// window's own client, judged by diff against the local tree.
class CopyWinFtpTest : public CopyWinTest {
 protected:
  void SetUp() override {
    CopyWinTest::SetUp();
    REQUIRE_TOOL(ftptest::PyFtpServer::kPython, "python3-pyftpdlib");
    served = root.file("served");
    ASSERT_EQ(mkdir(served.c_str(), 0755), 0);
    server = std::make_unique<ftptest::PyFtpServer>(served);
    ASSERT_NE(server->port(), 0u);
  }
  void TearDown() override {
    CopyWinTest::TearDown();
    server.reset();
  }

  // The session fields an FTP pane puts into its messages.
  void AddSession(BMessage* message, const char* password) {
    message->AddString("Host", "127.0.0.1");
    message->AddString("User", ftptest::PyFtpServer::kUser);
    message->AddString("Password", StoreCredential(password).c_str());
    message->AddString("FtpPath", "/");
    message->AddInt32("Port", (int32)server->port());
  }

  // Downloads the served folder into `to`, the alert at its end answered.
  void DownloadFolder(const char* folder) {
    BMessage download(MSG_FTP_ITEMS);
    AddSession(&download, ftptest::PyFtpServer::kPassword);
    download.AddString("FtpDir", folder);
    test_kit::AnswerAlert(0);
    Start("Download", to, download);
    WaitForOperations();
  }

  std::string served;
  std::unique_ptr<ftptest::PyFtpServer> server;
};

// The total bar stays for one folder, as for several entries, and for an
// upload of one folder; an upload of several entries goes without it, as a
// single file does. The size is read on the work thread as it opens the
// inner folder.
TEST_F(CopyWinFtpTest, TheTotalBarStaysForAFolderAndGoesForAnUploadOfSeveral) {
  Shell("mkdir -p " + shellQuote(from + "/d/in") + " && printf x > " +
        shellQuote(from + "/d/in/x") + " && printf y > " + shellQuote(from + "/y"));
  struct Case {
    const char* title;
    std::vector<std::string> paths;
    bool session;
    BPoint size;  // width, height
  } cases[] = {{"Copy", {from + "/d"}, false, BPoint(330, 96)},
               {"Upload", {from + "/d"}, true, BPoint(300, 96)},
               {"Upload", {from + "/d", from + "/y"}, true, BPoint(300, 64)}};
  for (const Case& c : cases) {
    BPoint size(-1, -1);
    platform::ScopedFolderWalkHook watch([&](int, const char* name) {
      BWindow* window = test_kit::FindWindow(c.title, 0);
      if (strcmp(name, "in") != 0 || size.x >= 0 || window == nullptr || !window->Lock()) return;
      size = BPoint(window->Frame().Width(), window->Frame().Height());
      window->Unlock();
    });
    BMessage message = Refs(B_SIMPLE_DATA, c.paths);
    if (c.session) {
      message.AddString("Session", "test session");
      AddSession(&message, ftptest::PyFtpServer::kPassword);
    }
    Start(c.title, c.session ? "/" : to, message);
    WaitForOperations();
    EXPECT_EQ(size, c.size) << c.title << " of " << c.paths.size();
    if (c.session) Shell("rm -rf " + shellQuote(served + "/d") + " " + shellQuote(served + "/y"));
  }
}

TEST_F(CopyWinFtpTest, UploadAndDownloadFilesAndFoldersWhole) {
  Shell("mkdir -p " + shellQuote(from + "/up/inner") + " && head -c 300000 /dev/urandom > " +
        shellQuote(from + "/one") + " && printf 'x' > " + shellQuote(from + "/up/inner/x") +
        " && printf 'y' > " + shellQuote(from + "/up/y"));
  BMessage upload = Refs(B_SIMPLE_DATA, {from + "/one", from + "/up"});
  upload.AddString("Session", "test session");
  AddSession(&upload, ftptest::PyFtpServer::kPassword);
  Start("Upload", "/", upload);
  WaitForOperations();
  EXPECT_EQ(run("diff -r " + shellQuote(from) + " " + shellQuote(served)), 0);

  BMessage download(MSG_FTP_ITEMS);
  AddSession(&download, ftptest::PyFtpServer::kPassword);
  download.AddString("FtpFile", "one");
  download.AddString("FtpDir", "up");
  Start("Download", to, download);
  WaitForOperations();
  EXPECT_EQ(run("diff -r " + shellQuote(served) + " " + shellQuote(to)), 0);
}

// A file of a downloaded folder that exists here already is named in the
// overwrite prompt by its own server path, in its subfolder.
TEST_F(CopyWinFtpTest, TheOverwritePromptOfADownloadNamesTheServerFileInItsFolder) {
  Shell("mkdir -p " + shellQuote(served + "/dl/sub") + " " + shellQuote(to + "/dl/sub") +
        " && printf 'new' > " + shellQuote(served + "/dl/sub/x") + " && printf 'old' > " +
        shellQuote(to + "/dl/sub/x"));
  BMessage download(MSG_FTP_ITEMS);
  AddSession(&download, ftptest::PyFtpServer::kPassword);
  download.AddString("FtpDir", "dl");
  Start("Download", to, download);
  OverWin* prompt = WaitForPrompt();
  ASSERT_NE(prompt, nullptr);
  std::string lines[2];
  if (prompt->Lock()) {
    for (int i = 0; i < 2; i++)
      lines[i] = static_cast<BStringView*>(prompt->ChildAt(0)->ChildAt(i))->Text();
    prompt->Unlock();
  }
  EXPECT_EQ(lines[0], "Overwrite: " + to + "/dl/sub/x");
  EXPECT_EQ(lines[1], "With file: /dl/sub/x");
  CopyWin* window = dynamic_cast<CopyWin*>(test_kit::FindWindow("Download"));
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(window->Lock());
  EXPECT_EQ(window->Frame().Width(), 300) << "no Pause and Stop on the window's own thread";
  EXPECT_EQ(window->Frame().Height(), 64) << "a download shows no total bar";
  window->Unlock();
  prompt->PostMessage(OW_SKIP);
  WaitForOperations();
  EXPECT_EQ(Read(to + "/dl/sub/x"), "old");
}

// A folder of an uploaded tree swapped for a link out of it at the moment
// the upload opens it is never followed: the server gets nothing of what
// the link reaches, and the folder is reported.
TEST_F(CopyWinFtpTest, AnUploadNeverFollowsAFolderSwappedForALink) {
  const std::string outside = root.file("outside");
  Shell("mkdir -p " + shellQuote(from + "/up/inner") + " " + shellQuote(outside) +
        " && printf 'x' > " + shellQuote(from + "/up/inner/x") + " && printf 'z' > " +
        shellQuote(from + "/up/z") + " && printf 'secret' > " + shellQuote(outside + "/secret"));
  // The size walk of the totals opens the folder first, the upload next.
  int opened = 0;
  platform::ScopedFolderWalkHook swap([&](int, const char* name) {
    if (strcmp(name, "inner") != 0 || ++opened != 2) return;
    Shell("mv " + shellQuote(from + "/up/inner") + " " + shellQuote(from + "/up/inner.moved") +
          " && ln -s " + shellQuote(outside) + " " + shellQuote(from + "/up/inner"));
  });
  BMessage upload = Refs(B_SIMPLE_DATA, {from + "/up"});
  upload.AddString("Session", "test session");
  AddSession(&upload, ftptest::PyFtpServer::kPassword);
  test_kit::AnswerAlert(0);
  Start("Upload", "/", upload);
  WaitForOperations();
  EXPECT_EQ(runOutput("cd " + shellQuote(served) + " && find . | sort"),
            ".\n./up\n./up/inner\n./up/z\n");
  auto alerts = test_kit::TakeAlertLog();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].text,
            "The directory, " + from + "/up/inner, is not valid.\nThe volume may not be mounted.");
}

// The folders of a tree and the text of its files named "bottom".
std::string ChainShape(const std::string& path) {
  return runOutput("find " + shellQuote(path) + " -type d -printf . | wc -c; find " +
                   shellQuote(path) + " -name bottom -exec cat {} +");
}

// A chain of 300 folders uploads whole from a work thread of 128 KiB of
// stack, too small for a frame per level (the server takes some 15 ms a
// level, so the chain is short and the stack small). Deeper than the descriptors the
// process may hold (a chain of 100 with 40 to spare), the upload says so
// rather than sending a short tree without a word.
TEST_F(CopyWinFtpTest, ADeepChainUploadsOnASmallStackAndPastTheDescriptorsSaysSo) {
  const int levels = 300;
  ASSERT_TRUE(testsupport::makeChain(from + "/chain", levels, "d"));
  const std::string shape = std::to_string(levels + 1) + "\nten bytes!";
  ASSERT_EQ(ChainShape(from + "/chain"), shape);
  BMessage upload = Refs(B_SIMPLE_DATA, {from + "/chain"});
  upload.AddString("Session", "test session");
  AddSession(&upload, ftptest::PyFtpServer::kPassword);
  {
    testsupport::ScopedThreadStack stack(128 << 10);
    ASSERT_TRUE(stack.Set());
    Start("Upload", "/", upload);
    WaitForOperations();
  }
  EXPECT_EQ(ChainShape(served + "/chain"), shape);
  EXPECT_TRUE(test_kit::TakeAlertLog().empty());
  Shell("rm -rf " + shellQuote(served + "/chain") + " " + shellQuote(from + "/chain"));

  ASSERT_TRUE(testsupport::makeChain(from + "/chain", 100, "d"));
  test_kit::AnswerAlert(0);
  {
    testsupport::ScopedFileLimit limit(40);
    ASSERT_TRUE(limit.Lowered());
    Start("Upload", "/", upload);
    WaitForOperations();
  }
  auto alerts = test_kit::TakeAlertLog();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].text,
            "Cannot upload the whole folder.\nIt is deeper than the folders this program may open "
            "at once.");
  EXPECT_EQ(runOutput("find " + shellQuote(served) + " -name bottom"), "") << "short, and said so";
}

// The total of a copy of a tree deeper than the descriptors the program may
// hold (a chain of 100 with 40 to spare) is shown as counted short, in the
// words the Get Info uses, and the copy fails with its alert.
TEST_F(CopyWinTest, ATotalCountedShortSaysSo) {
  ASSERT_TRUE(testsupport::makeChain(from + "/chain", 100, "d"));
  std::string trailing;
  platform::ScopedFolderWalkHook watch([&](int, const char* name) {
    BWindow* window = test_kit::FindWindow("Copy", 0);
    if (strcmp(name, "chain") == 0 || !trailing.empty() || window == nullptr || !window->Lock())
      return;
    const char* text = static_cast<CopyWin*>(window)->totalBar->TrailingText();
    trailing = text != nullptr ? text : "";
    window->Unlock();
  });
  test_kit::AnswerAlert(0);
  test_kit::AnswerAlert(0);
  {
    testsupport::ScopedFileLimit limit(40);
    ASSERT_TRUE(limit.Lowered());
    Start("Copy", to, Refs(B_SIMPLE_DATA, {from + "/chain"}));
    WaitForOperations();
  }
  EXPECT_EQ(trailing, "0 K, the deepest folders not counted");
  auto alerts = test_kit::TakeAlertLog();
  ASSERT_EQ(alerts.size(), 2u);
  EXPECT_EQ(alerts[0].text,
            "Cannot copy the whole folder.\nIt is deeper than the folders this program may open at "
            "once.");
  EXPECT_EQ(alerts[1].text.substr(0, 14), "1 item failed:");
  Shell("rm -rf " + shellQuote(to + "/chain"));
}

// A local folder of a download swapped for a link out of the tree while
// the download runs - after it was entered, as the server is asked for a
// file of it, or just before it is entered - never has a file written or
// replaced where the link leads: the file lands in the folder that was
// made, or fails and is reported.
TEST_F(CopyWinFtpTest, ADownloadNeverWritesThroughAFolderSwappedForALink) {
  const std::string outside = root.file("outside");
  Shell("mkdir -p " + shellQuote(served + "/dl/sub") + " " + shellQuote(outside) +
        " && printf a > " + shellQuote(served + "/dl/a") + " && printf new > " +
        shellQuote(served + "/dl/sub/x") + " && printf secret > " + shellQuote(outside + "/x"));
  const std::string sub = to + "/dl/sub";
  const auto swapSub = [&] {
    Shell("mv " + shellQuote(sub) + " " + shellQuote(sub + ".moved") + " && ln -s " +
          shellQuote(outside) + " " + shellQuote(sub));
  };
  const struct {
    const char* when;
    bool asEntered;
    const char* landed;  // what the moved folder holds
    const char* failed;  // the alert's text after the target folder, "" for none
  } cases[] = {
      {"while its file is fetched", false, "x\n", ""},
      {"as it is entered", true, "", "2 items failed:\n<sub>: Not a directory\n<sub>/x: 7 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.when);
    Shell("rm -rf " + shellQuote(to + "/dl"));
    std::unique_ptr<platform::ScopedFolderWalkHook> hook;
    if (c.asEntered)
      hook = std::make_unique<platform::ScopedFolderWalkHook>([&](int, const char* name) {
        if (strcmp(name, "sub") == 0) swapSub();
      });
    else
      ASSERT_TRUE(server->SwapAtRetr("x", sub, outside));
    DownloadFolder("dl");
    hook.reset();
    ASSERT_TRUE(Exists(sub + ".moved")) << "the folder was not swapped";
    EXPECT_EQ(runOutput("ls -A " + shellQuote(outside)), "x\n");
    EXPECT_EQ(Read(outside + "/x"), "secret");
    EXPECT_EQ(Read(to + "/dl/a"), "a");
    EXPECT_EQ(runOutput("ls -A " + shellQuote(sub + ".moved")), c.landed);
    std::string expected = c.failed;
    for (size_t at; (at = expected.find("<sub>")) != std::string::npos;)
      expected.replace(at, 5, sub);
    auto alerts = test_kit::TakeAlertLog();
    if (expected.empty()) {
      EXPECT_TRUE(alerts.empty());
    } else {
      ASSERT_EQ(alerts.size(), 1u);
      EXPECT_EQ(alerts[0].text.rfind(expected, 0), 0u) << alerts[0].text;
    }
  }
}

TEST_F(CopyWinFtpTest, ARefusedLoginEndsInOneAlertWithTheReplyOnItsLine) {
  BMessage download(MSG_FTP_ITEMS);
  AddSession(&download, "wrong password");
  download.AddString("FtpFile", "one");
  test_kit::AnswerAlert(0);
  Start("Download", to, download);
  WaitForOperations();
  auto alerts = test_kit::TakeAlertLog();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_NE(alerts[0].text.find("530"), std::string::npos) << alerts[0].text;
  EXPECT_EQ(alerts[0].text.find("wrong password"), std::string::npos);
  // The reply's line break is not shown (as a box and an empty line).
  EXPECT_EQ(alerts[0].text.find('\r'), std::string::npos) << alerts[0].text;
  EXPECT_NE(alerts[0].text.back(), '\n') << alerts[0].text;
  EXPECT_EQ(runOutput("ls -A " + shellQuote(to)), "");
}

// A name of 5,000 bytes in two-byte characters, unknown to the server: the
// alert shows the failure in a line people can read, and no character of
// the name or of the server's reply is cut in two.
// The rows of every level down to the folder being downloaded stay in
// memory: a folder whose rows would take more than the limit beside those
// above it fails, though it fits alone, and its files are not fetched.
TEST_F(CopyWinFtpTest, ADownloadedTreeKeepsTheRowsOfAllItsLevelsWithinTheMemoryLimit) {
  const int kFiles = 20;
  std::vector<std::unique_ptr<DirListItem>> level;
  Shell("mkdir -p " + shellQuote(served + "/dl/sub"));
  for (int i = 0; i < kFiles; i++) {
    const std::string name = std::to_string(i) + std::string(200, 'n');
    for (const char* folder : {"/dl/", "/dl/sub/"})
      ASSERT_TRUE(testsupport::writeFile(served + folder + name, "x"));
    level.emplace_back(new DirListItem(name.c_str(), "1", "Jan 01 00:00", "-rw-r--r--", rgb_color{},
                                       rgb_color{}, rgb_color{}, rgb_color{}));
  }
  // Each level fits alone; both together do not.
  struct ScopedLimit {
    size_t old;
    ~ScopedLimit() { SetFtpMemoryLimit(old); }
  } limit{SetFtpMemoryLimit(DirListItem::MemoryBytes(level) * 3 / 2)};
  DownloadFolder("dl");
  const auto alerts = test_kit::TakeAlertLog();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_NE(alerts[0].text.find(to + "/dl/sub: its listing with those of the folders above is more "
                                     "than the client keeps in memory"),
            std::string::npos)
      << alerts[0].text;
  EXPECT_EQ(runOutput("ls " + shellQuote(to + "/dl") + " | wc -l"),
            std::to_string(kFiles + 1) + "\n");
  EXPECT_EQ(runOutput("ls -A " + shellQuote(to + "/dl/sub")), "");
}

TEST_F(CopyWinFtpTest, AnOverlongNameFailsInAnAlertOfWholeCharacters) {
  std::string name;
  for (int i = 0; i < 2500; i++) name += "\xC3\xA9";
  BMessage download(MSG_FTP_ITEMS);
  AddSession(&download, ftptest::PyFtpServer::kPassword);
  download.AddString("FtpFile", ("x" + name).c_str());
  test_kit::AnswerAlert(0);
  Start("Download", to, download);
  WaitForOperations();
  auto alerts = test_kit::TakeAlertLog();
  ASSERT_EQ(alerts.size(), 1u);
  const std::string& text = alerts[0].text;
  EXPECT_LT(text.size(), 1000u);
  EXPECT_EQ(text.rfind("1 item failed:\n", 0), 0u) << text;
  // Whole characters only: every lead byte has its continuation bytes.
  for (size_t at = 0; at < text.size();) {
    const unsigned char lead = (unsigned char)text[at];
    const size_t length = lead < 0x80    ? 1
                          : lead >= 0xF0 ? 4
                          : lead >= 0xE0 ? 3
                          : lead >= 0xC0 ? 2
                                         : 0;
    ASSERT_NE(length, 0u) << "a stray byte at " << at;
    ASSERT_LE(at + length, text.size()) << "a character cut at the end";
    for (size_t k = 1; k < length; k++)
      ASSERT_EQ((unsigned char)text[at + k] & 0xC0, 0x80) << "a character cut at " << at;
    at += length;
  }
  EXPECT_EQ(runOutput("ls -A " + shellQuote(to)), "");
}

TEST(CopyRate, NamesBytesAndKilobytesPerSecond) {
  const struct {
    int64 bytes;
    int64 seconds;
    const char* text;
  } cases[] = {{1536000, 5, "1536000 Bytes @ 250.0 kB/s"},
               {0, 0, "0 Bytes @ 0.0 kB/s"},
               {3221225472LL, 0, "3221225472 Bytes @ 3145728.0 kB/s"}};
  for (const auto& c : cases) EXPECT_EQ(CopyRateText(c.bytes, c.seconds), c.text);
}

}  // namespace
