// The FTP client against a real server (pyftpdlib on 127.0.0.1) with curl as
// the second judge: login, folder commands, the TYPE cache, listings and
// transfers both ways in active and passive mode, the overwrite question,
// and transfers that fail or are stopped.
#include "CopyProgress.h"
#include "DirListItem.h"
#include "FtpOverwinAsk.h"
#include "GetEntries.h"
#include "OverWin.h"
#include "clsFTP.h"

#include <TestKit.h>

#include "ftp_peers.h"
#include "deadline.h"
#include "descriptors.h"
#include "peer.h"
#include "tempdir.h"
#include "boundedthread.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <set>

namespace {

using ftptest::Log;
using ftptest::PyFtpServer;
using testsupport::readFile;
using testsupport::shellQuote;
using testsupport::TempDir;
using testsupport::writeFile;

const rgb_color kColor = {0, 0, 0, 255};

std::string RandomBytes(size_t length, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(length, '\0');
  for (char& c : bytes) c = (char)(random() & 0xff);
  return bytes;
}

bool Exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  while (dirent* entry = dir != nullptr ? readdir(dir) : nullptr) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  if (dir != nullptr) closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

// A served folder, a local folder, and a client logged in (or not); the
// server is the suite's, serving each test's own folder.
class FtpFixture : public ::testing::Test {
 protected:
  static void TearDownTestSuite() { sharedServer.Stop(); }
  void SetUp() override {
    REQUIRE_TOOL(PyFtpServer::kPython, "python3-pyftpdlib");
    server = sharedServer.For(served.path());
    ASSERT_NE(server, nullptr) << "pyftpdlib did not start: install python3-pyftpdlib";
    client.reset(new clsFTP("127.0.0.1", server->port(), nullptr, 0, 20000, Log::Callback, &log));
  }
  void TearDown() override {
    if (client) client->Disconnect();
  }
  void Login() {
    ASSERT_EQ(client->Connect(PyFtpServer::kUser, PyFtpServer::kPassword, nullptr), 0);
  }

  TempDir served;
  TempDir local;
  static ftptest::SharedFtpServer sharedServer;
  PyFtpServer* server = nullptr;
  Log log;
  std::unique_ptr<clsFTP> client;
};

ftptest::SharedFtpServer FtpFixture::sharedServer;

TEST_F(FtpFixture, LoginAnswersAsTheServerDoesAndNeverLogsThePassword) {
  struct Case {
    const char* user;
    const char* password;
    int result;
    bool connected;
  } cases[] = {
      {PyFtpServer::kUser, PyFtpServer::kPassword, 0, true},
      {PyFtpServer::kUser, "wrong-password", 530, false},
      {PyFtpServer::kUser, nullptr, 331, true},
      {nullptr, nullptr, 220, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.password != nullptr ? c.password : "(none)");
    log.lines.clear();
    EXPECT_EQ(client->Connect(c.user, c.password, nullptr), c.result);
    EXPECT_EQ(client->IsConnected(), c.connected);
    EXPECT_EQ(log.Count("PASS ******\r\n"), c.password != nullptr ? 1 : 0);
    EXPECT_FALSE(log.Mentions(PyFtpServer::kPassword));
    EXPECT_FALSE(log.Mentions("wrong-password"));
    EXPECT_EQ(log.Mentions("Exception: 530 - Error connecting to server."), c.result == 530);
    client->Disconnect();
    EXPECT_FALSE(client->IsConnected());
  }
}

TEST_F(FtpFixture, FolderCommandsChangeTheServedFolder) {
  Login();
  ASSERT_TRUE(writeFile(served.file("old.txt"), "x"));
  std::string dir;
  EXPECT_EQ(client->MakeDir("sub"), 0);
  EXPECT_TRUE(Exists(served.file("sub")));
  EXPECT_EQ(client->ChangeDir("sub"), 0);
  EXPECT_EQ(client->PrintDir(&dir), 0);
  EXPECT_EQ(dir, "/sub");
  EXPECT_EQ(client->ChangeDir(".."), 0);
  EXPECT_EQ(log.Count("CDUP\r\n"), 1);
  EXPECT_EQ(client->PrintDir(&dir), 0);
  EXPECT_EQ(dir, "/");
  EXPECT_EQ(client->ChangeDir(""), 0);
  EXPECT_EQ(client->ChangeDir(nullptr), 0);
  EXPECT_EQ(log.Count("CWD"), 1) << "an empty folder name sends nothing";
  EXPECT_EQ(client->RenameFile("old.txt", "new.txt"), 0);
  EXPECT_TRUE(Exists(served.file("new.txt")));
  EXPECT_FALSE(Exists(served.file("old.txt")));
  EXPECT_EQ(client->RenameFile("missing", "other"), 550);
  EXPECT_EQ(client->DeleteFile("new.txt"), 0);
  EXPECT_FALSE(Exists(served.file("new.txt")));
  EXPECT_EQ(client->RemoveDir("sub"), 0);
  EXPECT_FALSE(Exists(served.file("sub")));
  EXPECT_EQ(client->ChangeDir("missing"), 550);
  EXPECT_EQ(client->DeleteFile("missing"), 550);
  // A name with a line break is refused before anything is sent.
  const size_t sent = log.lines.size();
  EXPECT_EQ(client->DeleteFile("a\r\nDELE b"), FTP_BAD_ARGUMENT);
  EXPECT_EQ(client->MakeDir("x\ny"), FTP_BAD_ARGUMENT);
  EXPECT_EQ(client->ChangeDir("sub\r\nDELE b"), FTP_BAD_ARGUMENT);
  EXPECT_EQ(log.Count("DELE a"), 0);
  EXPECT_EQ(log.lines.size(), sent + 3);
  EXPECT_EQ(FolderNames(served.path()), std::vector<std::string>{});
}

TEST_F(FtpFixture, TypeIsSentOnlyWhenTheNeededTypeChanges) {
  Login();
  ASSERT_TRUE(writeFile(served.file("a.bin"), "abc"));
  std::string listing;
  EXPECT_EQ(client->Download("a.bin", local.path().c_str(), "one", true, false), 0);
  EXPECT_EQ(client->Download("a.bin", local.path().c_str(), "two", true, false), 0);
  EXPECT_EQ(log.Count("TYPE I"), 1);
  EXPECT_EQ(client->List(nullptr, &listing, false), 0);
  EXPECT_EQ(log.Count("TYPE A"), 1);
  EXPECT_EQ(client->Download("a.bin", local.path().c_str(), "three", true, true), 0);
  EXPECT_EQ(log.Count("TYPE I"), 2);
}

// A pane's session ending just after a copy opened its own: the order a
// busy machine may give them. The copy must still be answered and fetch the
// whole file (the server must not lose it with the ended session's
// connections).
TEST_F(FtpFixture, AClientConnectedBeforeAnotherQuitsIsStillServed) {
  const std::string content = RandomBytes(70000, 7);
  ASSERT_TRUE(writeFile(served.file("down.bin"), content));
  Login();
  std::string listing;
  ASSERT_EQ(client->List(nullptr, &listing, false), 0);
  Log copyLog;
  clsFTP copy("127.0.0.1", server->port(), nullptr, 0, 5000, Log::Callback, &copyLog);
  ASSERT_EQ(copy.Connect(nullptr, nullptr, nullptr), 220) << "the copy was not greeted";
  EXPECT_EQ(client->Disconnect(), 0);
  ASSERT_EQ(copy.SendUser(PyFtpServer::kUser), 331)
      << "the copy's USER was answered " << copy.GetReply();
  ASSERT_EQ(copy.SendPass(PyFtpServer::kPassword), 0) << copy.GetReply();
  ASSERT_EQ(copy.Download("down.bin", local.path().c_str(), "down.bin", true, false), 0)
      << copy.GetReply();
  EXPECT_TRUE(readFile(local.file("down.bin")) == content) << "the downloaded bytes differ";
  EXPECT_EQ(copy.Disconnect(), 0);
}

TEST_F(FtpFixture, EveryListedEntryBecomesARowNamedAsCurlSeesIt) {
  REQUIRE_TOOL("curl", "curl");
  const char* files[] = {"alpha", "with blank", "  lead", "tail ", "ünïcödé", "x.tar.gz"};
  for (const char* name : files) ASSERT_TRUE(writeFile(served.file(name), name));
  ASSERT_EQ(mkdir(served.file("folder").c_str(), 0755), 0);
  ASSERT_EQ(symlink("alpha", served.file("link").c_str()), 0);
  ASSERT_TRUE(writeFile(served.file(std::string(250, 'b')), "big"));
  Login();
  int status = 0;
  const std::string curlNames =
      testsupport::runOutput("curl -s --list-only " + shellQuote(server->url()), &status);
  ASSERT_EQ(status, 0);
  std::vector<std::string> judged;
  for (size_t at = 0; at < curlNames.size();) {
    size_t end = curlNames.find('\n', at);
    if (end == std::string::npos) end = curlNames.size();
    std::string name = curlNames.substr(at, end - at);
    if (!name.empty() && name.back() == '\r') name.pop_back();
    judged.push_back(name);
    at = end + 1;
  }
  std::sort(judged.begin(), judged.end());
  ASSERT_EQ(judged.size(), 9u);
  for (bool passive : {false, true}) {
    SCOPED_TRACE(passive ? "passive" : "active");
    std::string listing;
    ASSERT_EQ(client->List(nullptr, &listing, passive), 0);
    EXPECT_TRUE(log.Mentions("Read " + std::to_string(listing.size()) + " bytes from server."));
    // The rows made as the listing arrives, as the panes take them.
    FtpListRows arriving(kColor, kColor, kColor, kColor);
    ASSERT_EQ(client->List(nullptr, &arriving, passive), 0);
    std::vector<std::unique_ptr<DirListItem>> rows = arriving.TakeRows();
    EXPECT_EQ(rows.size(), GetEntries(listing, kColor, kColor, kColor, kColor).size());
    std::vector<std::string> names;
    std::set<std::string> folders;
    for (const auto& row : rows) {
      names.push_back(row->name);
      if (row->isDir) folders.insert(row->name);
    }
    std::sort(names.begin(), names.end());
    // Every name whole: leading blanks kept, a link's target not in it.
    EXPECT_EQ(names, judged);
    EXPECT_EQ(folders, std::set<std::string>{"folder"});
  }
  // An empty folder lists as no text and no rows.
  std::string listing = "stale";
  ASSERT_EQ(client->List("folder", &listing, false), 0);
  EXPECT_EQ(listing, "");
}

TEST_F(FtpFixture, TransfersBothWaysAreEqualByCmpAndThroughCurl) {
  REQUIRE_TOOL("curl", "curl");
  REQUIRE_TOOL("cmp", "diffutils");
  Login();
  const std::string original = local.file("original.bin");
  // Over a megabyte, sent in 64 KiB blocks, with a last one not full.
  const int64 size = 1024 * 1024 + 17;
  ASSERT_TRUE(writeFile(original, RandomBytes((size_t)size, 7)));
  for (bool passive : {false, true}) {
    SCOPED_TRACE(passive ? "passive" : "active");
    log.progress.clear();
    ASSERT_EQ(client->Upload(original.c_str(), "up.bin", true, passive), 0);
    EXPECT_EQ(testsupport::run("cmp -s " + shellQuote(original) + " " +
                               shellQuote(served.file("up.bin"))),
              0);
    // Progress comes at most every 64 KiB and ends at the whole size.
    ASSERT_FALSE(log.progress.empty());
    EXPECT_LE(log.progress.size(), (size_t)(size / (64 * 1024) + 1));
    EXPECT_EQ(log.progress.back(), std::make_pair(100, (long long)size));
    const std::string down = passive ? "down-passive" : "down-active";
    ASSERT_EQ(client->Download("up.bin", local.path().c_str(), down.c_str(), true, passive), 0);
    EXPECT_EQ(
        testsupport::run("cmp -s " + shellQuote(original) + " " + shellQuote(local.file(down))), 0);
  }
  // curl reads what we wrote, and we read what curl wrote.
  const std::string byCurl = local.file("by-curl.bin");
  EXPECT_EQ(testsupport::run("curl -s -o " + shellQuote(byCurl) + " " +
                             shellQuote(server->url("up.bin"))),
            0);
  EXPECT_EQ(testsupport::run("cmp -s " + shellQuote(original) + " " + shellQuote(byCurl)), 0);
  ASSERT_TRUE(writeFile(local.file("small.txt"), "line one\nline two\n"));
  EXPECT_EQ(testsupport::run("curl -s -T " + shellQuote(local.file("small.txt")) + " " +
                             shellQuote(server->url("curled.txt"))),
            0);
  ASSERT_EQ(client->Download("curled.txt", (local.path() + "/").c_str(), "back.txt", true, false),
            0);
  EXPECT_EQ(readFile(local.file("back.txt")), "line one\nline two\n");
  // Memory transfers.
  const std::string block = RandomBytes(300000, 9);
  ASSERT_EQ(client->UploadBuffer(block.data(), (int64)block.size(), "block.bin", true, true), 0);
  std::string fetched;
  ASSERT_EQ(client->DownloadBuffer(&fetched, "block.bin", true, false), 0);
  EXPECT_TRUE(fetched == block);
  // Nothing but the finished files is left beside them.
  EXPECT_EQ(FolderNames(local.path()),
            (std::vector<std::string>{"back.txt", "by-curl.bin", "down-active", "down-passive",
                                      "original.bin", "small.txt"}));
}

// Answers the download's question from a script and counts the questions.
class ScriptedAsk : public FtpOverwriteAsk {
 public:
  explicit ScriptedAsk(Answer answer) : fAnswer(answer) {}
  Answer Ask(const char* localPath, const char*) override {
    asked.push_back(localPath);
    return fAnswer;
  }
  std::vector<std::string> asked;

 private:
  Answer fAnswer;
};

TEST_F(FtpFixture, DownloadsAskBeforeReplacingAFileAndKeepItUnlessTold) {
  Login();
  ASSERT_TRUE(writeFile(served.file("remote.txt"), "new contents"));
  struct Case {
    FtpOverwriteAsk::Answer answer;
    int result;
    const char* after;
  } cases[] = {
      {FtpOverwriteAsk::kSkip, FTP_SKIPPED, "old"},
      {FtpOverwriteAsk::kCancel, FTP_CANCELLED, "old"},
      {FtpOverwriteAsk::kReplace, 0, "new contents"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(writeFile(local.file("here.txt"), "old"));
    ScriptedAsk ask(c.answer);
    client->SetOverwriteAsk(&ask);
    const int retrs = log.Count("RETR");
    EXPECT_EQ(client->Download("remote.txt", local.path().c_str(), "here.txt", true, false),
              c.result);
    EXPECT_EQ(ask.asked, std::vector<std::string>{local.file("here.txt")});
    EXPECT_EQ(readFile(local.file("here.txt")), c.after);
    EXPECT_EQ(log.Count("RETR"), retrs + (c.result == 0 ? 1 : 0));
  }
  // A new file is not asked about.
  ScriptedAsk ask(FtpOverwriteAsk::kSkip);
  client->SetOverwriteAsk(&ask);
  EXPECT_EQ(client->Download("remote.txt", local.path().c_str(), "fresh.txt", true, false), 0);
  EXPECT_TRUE(ask.asked.empty());
  EXPECT_EQ(FolderNames(local.path()), (std::vector<std::string>{"fresh.txt", "here.txt"}));
}

TEST_F(FtpFixture, FailedOrStoppedTransfersLeaveTheOldFileAndReportFailure) {
  Login();
  const std::string big = RandomBytes(2 * 1024 * 1024, 3);
  ASSERT_TRUE(writeFile(served.file("big.bin"), big));
  ASSERT_TRUE(writeFile(local.file("big.bin"), "old"));
  // A download stopped by the callback: the old file stays, no temporary.
  log.stopAfter = 256 * 1024;
  EXPECT_EQ(client->Download("big.bin", local.path().c_str(), "big.bin", true, false),
            FTP_CANCELLED);
  EXPECT_EQ(readFile(local.file("big.bin")), "old");
  EXPECT_EQ(log.Count("ABOR"), 1);
  // An upload stopped early is aborted and fails, not reported as done.
  ASSERT_TRUE(writeFile(local.file("up.bin"), big));
  EXPECT_EQ(client->Upload(local.file("up.bin").c_str(), "partial.bin", true, true), FTP_CANCELLED);
  EXPECT_EQ(log.Count("ABOR"), 2);
  EXPECT_TRUE(log.Mentions("Exception: 9 - Error uploading file."));
  log.stopAfter = -1;
  // The connection still answers in step after the aborts.
  std::string dir;
  EXPECT_EQ(client->PrintDir(&dir), 0);
  EXPECT_EQ(dir, "/");
  // A local file that cannot be read is never announced to the server.
  const int stors = log.Count("STOR");
  EXPECT_EQ(client->Upload(local.file("missing").c_str(), "x.bin", true, false), FTP_LOCAL_FILE);
  EXPECT_EQ(log.Count("STOR"), stors);
  // A folder that cannot be written (missing, so root cannot either):
  // ABOR, the texts, result 7.
  const int abors = log.Count("ABOR");
  EXPECT_EQ(client->Download("big.bin", local.file("missing").c_str(), "big.bin", true, false),
            FTP_LOCAL_FILE);
  EXPECT_EQ(log.Count("ABOR"), abors + 1);
  EXPECT_TRUE(log.Mentions("Error creating file: " + local.file("missing") + "/big.bin"));
  EXPECT_TRUE(log.Mentions("Error opening local file."));
  EXPECT_TRUE(log.Mentions("Exception: 7 - Error downloading file."));
  EXPECT_EQ(client->PrintDir(&dir), 0);
  // A local name that is not a plain name is refused before anything is sent.
  for (const char* name : {"../escape", "", ".", "..", "a/b"}) {
    EXPECT_EQ(client->Download("big.bin", local.path().c_str(), name, true, false),
              FTP_BAD_ARGUMENT);
  }
  EXPECT_FALSE(Exists(local.path() + "/../escape"));
}

// In passive mode the data connection is made before the command is sent,
// so a command the server refuses must still close it: each refusal would
// otherwise keep one socket open for the life of the pane.
TEST_F(FtpFixture, ARefusedPassiveTransferClosesItsDataConnection) {
  Login();
  ASSERT_TRUE(writeFile(local.file("up.bin"), "data"));
  const int before = testsupport::openDescriptors("socket:");
  std::string text;
  EXPECT_EQ(client->List("missing", &text, true), 550);
  EXPECT_EQ(client->Download("missing", local.path().c_str(), "got", true, true), 550);
  EXPECT_EQ(client->DownloadBuffer(&text, "missing", true, true), 550);
  EXPECT_EQ(client->Upload(local.file("up.bin").c_str(), "missing/up.bin", true, true), 550);
  EXPECT_EQ(log.Count("PASV"), 4) << "each refusal came after a data connection was made";
  EXPECT_EQ(testsupport::openDescriptors("socket:"), before)
      << "sockets left open by the refused transfers";
}

// A download that meets the file-size limit (as a full disk would stop it):
// the old file stays whole, no temporary is left, the process lives on.
TEST_F(FtpFixture, ADownloadPastTheFileSizeLimitKeepsTheOldFile) {
  ASSERT_TRUE(writeFile(served.file("big.bin"), RandomBytes(1024 * 1024, 5)));
  ASSERT_TRUE(writeFile(local.file("big.bin"), "old"));
  const int result = testsupport::runInChildWithin(60, [&] {
    rlimit limit = {64 * 1024, 64 * 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    clsFTP child("127.0.0.1", server->port(), nullptr, 0, 20000, nullptr, nullptr);
    if (child.Connect(PyFtpServer::kUser, PyFtpServer::kPassword, nullptr) != 0) return 100;
    const int got = child.Download("big.bin", local.path().c_str(), "big.bin", true, true);
    child.Disconnect();
    return got;
  });
  EXPECT_EQ(result, FTP_LOCAL_FILE);
  EXPECT_EQ(readFile(local.file("big.bin")), "old");
  EXPECT_EQ(FolderNames(local.path()), std::vector<std::string>{"big.bin"});
}

// Counts the prompts the downloads raise.
class PromptCount : public CopyProgress {
 public:
  void FileStarted(const char*, const char*, int64) override {}
  void BytesCopied(const char*, int64, int64) override {}
  bool CheckStop() override { return false; }
  void PromptShown() override { shown++; }
  void PromptHidden() override {}
  std::atomic<int> shown{0};
};

TEST_F(FtpFixture, DownloadsThroughThePromptKeepItsAnswersForTheOperation) {
  Login();
  const time_t remoteTime = 1700000000;
  ASSERT_TRUE(writeFile(served.file("a.txt"), "remote a"));
  ASSERT_TRUE(writeFile(served.file("b.txt"), "remote b"));
  struct Case {
    const char* name;
    std::vector<uint32> answers;
    int results[2];
    const char* after[2];
  } cases[] = {
      {"overwrite all", {OW_OVERWRITE_ALL}, {0, 0}, {"remote a", "remote b"}},
      {"skip then overwrite", {OW_SKIP, OW_OVERWRITE}, {FTP_SKIPPED, 0}, {"old a", "remote b"}},
      {"skip all", {OW_SKIP_ALL}, {FTP_SKIPPED, FTP_SKIPPED}, {"old a", "old b"}},
      // a is older than the remote file, b newer.
      {"overwrite older", {OW_OVERWRITE_OLDER}, {0, FTP_SKIPPED}, {"remote a", "old b"}},
      {"cancel", {OW_CANCEL}, {FTP_CANCELLED, FTP_CANCELLED}, {"old a", "old b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const char* names[2] = {"a.txt", "b.txt"};
    const time_t times[2] = {remoteTime - 100, remoteTime + 100};
    for (int i = 0; i < 2; i++) {
      ASSERT_TRUE(writeFile(local.file(names[i]), i == 0 ? "old a" : "old b"));
      struct timespec when[2] = {{times[i], 0}, {times[i], 0}};
      ASSERT_EQ(utimensat(AT_FDCWD, local.file(names[i]).c_str(), when, 0), 0);
    }
    OverWin* prompt = new OverWin(BRect(100, 100, 600, 400), "Item Exists", nullptr);
    PromptCount count;
    FtpOverwinAsk ask(prompt, &count);
    client->SetOverwriteAsk(&ask);
    std::atomic<bool> done(false);
    int results[2] = {-1, -1};
    testsupport::BoundedThread worker("the two downloads", [&] {
      for (int i = 0; i < 2; i++) {
        ask.SetIncoming(8, remoteTime);
        results[i] = client->Download(names[i], local.path().c_str(), names[i], true, false);
      }
      done = true;
    });
    std::atomic<int> handled{0};
    for (;;) {
      const int32 id = test_kit::AddIdlePredicate(
          [&] { return done.load() || (count.shown > handled && prompt->IsShown()); });
      const bool idle = test_kit::WaitUntilIdle();
      test_kit::RemoveIdlePredicate(id);
      if (done || !idle) break;
      if (handled.load() >= (int)c.answers.size()) {
        ADD_FAILURE() << "an unexpected prompt";
        prompt->PostMessage(OW_CANCEL);
        handled++;
        continue;
      }
      prompt->PostMessage(c.answers[handled++]);
    }
    ASSERT_TRUE(worker.joinWithin(30))
        << "the downloads had not ended 30 s after " << handled.load() << " prompts were answered";
    client->SetOverwriteAsk(nullptr);
    if (prompt->Lock()) prompt->Quit();
    EXPECT_EQ(handled.load(), (int)c.answers.size());
    for (int i = 0; i < 2; i++) {
      EXPECT_EQ(results[i], c.results[i]) << names[i];
      EXPECT_EQ(readFile(local.file(names[i])), c.after[i]) << names[i];
    }
  }
}

// An upload slower than the time-out but keeping its pace: the server
// reads 8 MB a second, so 32 MB take twice the time-out of 2 s, and the
// last block leaves only the socket buffers (a few MB) to drain. The end
// reply is then awaited one time-out from the last block, not from the
// start of the call, and the upload succeeds.
TEST(FtpPacedUpload, TheEndReplyIsAwaitedOneTimeOutFromTheLastBlock) {
  REQUIRE_TOOL(PyFtpServer::kPython, "python3-pyftpdlib");
  TempDir served;
  PyFtpServer server("ftpserve.py", {served.path(), PyFtpServer::kUser, PyFtpServer::kPassword,
                                     std::to_string(8 * 1000 * 1000)});
  ASSERT_NE(server.port(), 0u) << "pyftpdlib did not start: install python3-pyftpdlib";
  const std::string data(32 * 1000 * 1000, 'u');
  const int timeoutMs = 2000;
  Log log;
  // The login gets as long as a busy machine may need; the upload has the
  // time-out under test.
  clsFTP client("127.0.0.1", server.port(), nullptr, 0, 20000, Log::Callback, &log);
  ASSERT_EQ(client.Connect(PyFtpServer::kUser, PyFtpServer::kPassword, nullptr), 0);
  client.SetTimeout(timeoutMs);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(client.UploadBuffer(data.data(), (int64)data.size(), "up.bin", true, true), FTP_OK)
      << client.GetReply();
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GT(took, std::chrono::milliseconds(timeoutMs)) << "the upload outlasted its time-out";
  struct stat info;
  ASSERT_EQ(stat(served.file("up.bin").c_str(), &info), 0);
  EXPECT_EQ(info.st_size, (off_t)data.size()) << "the served file holds all that was sent";
  EXPECT_EQ(client.Disconnect(), 0);
}

// An upload to a server that stops reading: once the socket buffers are
// full nothing moves, and the upload must end with a time-out after the
// first span of one time-out that moved too little, not wait on the server
// for ever. The server reads its first 64 KiB and then sleeps over a minute
// (it reads 1000 bytes a second, far below the least pace).
TEST(FtpPacedUpload, AServerReadingBelowThePaceEndsTheUploadWithATimeOut) {
  REQUIRE_TOOL(PyFtpServer::kPython, "python3-pyftpdlib");
  TempDir served;
  PyFtpServer server("ftpserve.py",
                     {served.path(), PyFtpServer::kUser, PyFtpServer::kPassword, "1000"});
  ASSERT_NE(server.port(), 0u) << "pyftpdlib did not start: install python3-pyftpdlib";
  const std::string data(32 * 1000 * 1000, 'u');
  const int timeoutMs = 1500;
  const int limitSeconds = 20;
  // In a child, so that an upload that never ends is killed at the limit.
  const int result = testsupport::runInChildWithin(limitSeconds, [&] {
    Log log;
    clsFTP client("127.0.0.1", server.port(), nullptr, 0, 10000, Log::Callback, &log);
    if (client.Connect(PyFtpServer::kUser, PyFtpServer::kPassword, nullptr) != 0) return 100;
    client.SetTimeout(timeoutMs);
    const int got = client.UploadBuffer(data.data(), (int64)data.size(), "up.bin", true, true);
    if (!log.Mentions("Exception: 2 - Error uploading file.")) return 101;
    return got;
  });
  EXPECT_NE(result, testsupport::kChildHung)
      << "the upload to a stalled server had not ended " << limitSeconds << " s after it began";
  EXPECT_EQ(result, FTP_TIMEOUT) << "(100: no login, 101: no failure logged)";
}

}  // namespace
