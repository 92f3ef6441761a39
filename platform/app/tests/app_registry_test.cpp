// The registry of running suite programs, judged with real child programs:
// the roster lists them while they live (without a BApplication here),
// forgets them when they quit or die, watchers hear both by their mask,
// hostile entries count for nothing, and only listed programs may be killed.
#include <AppDefs.h>
#include <AppRegistry.h>
#include <Errors.h>
#include <Looper.h>
#include <Message.h>
#include <Messenger.h>
#include <ProcessTable.h>
#include <Roster.h>

#include <gtest/gtest.h>

#include "deadline.h"
#include "descriptors.h"
#include "tempdir.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

// Runs real child processes against a private registry folder and checks what the roster, its
// watchers and the process table report about them. RegistryEnvironment sets the environment first
// and the children inherit it, so parent and children use one folder. Child starts a process and
// holds its id and input pipe; NoticeLooper turns messages into strings that a test thread can
// wait for. The tests share the folder and compare whole lists, so a test must end its children
// and its own registration before the next begins.
extern char** environ;

namespace {

const char kAlpha[] = "application/x-vnd.test-alpha";
const char kBeta[] = "application/x-vnd.test-beta";
const char kTracker[] = "application/x-vnd.Be-TRAK";

std::string gFolderBase;
std::string gBrowser;  // a copy of sleep under a name nothing else runs

// One private registry folder and file browser name for the whole program,
// set before any thread starts and removed at the end.
class RegistryEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so base holds the real folder name afterwards.
    std::string base = testsupport::tempFolder() + "/app-registry-XXXXXX";
    ASSERT_NE(mkdtemp(base.data()), nullptr);
    gFolderBase = base;
    setenv("XDG_RUNTIME_DIR", base.c_str(), 1);
    // Kept short because Linux cuts a process name to 15 characters: "fbrowse" and at most five
    // digits make 12, so the whole name shows in /proc.
    gBrowser = gFolderBase + "/fbrowse" + std::to_string(getpid() % 100000);
    std::ifstream in("/bin/sleep", std::ios::binary);
    // The temporary stream closes at the end of this statement; Linux refuses to run a file that
    // is still open for writing.
    std::ofstream(gBrowser, std::ios::binary) << in.rdbuf();
    chmod(gBrowser.c_str(), 0700);
    setenv("SUITE_FILE_BROWSER", gBrowser.c_str(), 1);
  }
  void TearDown() override {
    const std::string command = "rm -rf '" + gFolderBase + "'";
    EXPECT_EQ(system(command.c_str()), 0);
  }
};
// Registered during static initialisation, so SetUp runs before the first test. GoogleTest owns
// and deletes the object.
const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new RegistryEnvironment);

// A running child: the registry's test program of a signature, or any
// program. Closing its input lets the test program quit.
struct Child {
  // Stays -1 when the start failed, which the tests check with ASSERT_GT.
  pid_t pid = -1;
  int input = -1;

  static Child Start(const std::vector<std::string>& argv, bool waitForEntry) {
    Child child;
    int in[2], out[2];
    // Close-on-exec keeps these ends out of other children. If a second child inherited in[1],
    // closing it here would not give the first one its end of input.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return child;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies made by dup2 lose the close-on-exec flag, so the child keeps just these two pipe
    // ends, as its standard input and output.
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<char*> args;
    // The pointers lead into the strings of argv, which must stay unchanged until the spawn has
    // returned.
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    if (posix_spawn(&child.pid, args[0], &actions, nullptr, args.data(), environ) != 0)
      child.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    // With this copy left open, the read below would wait forever for a child that died without
    // writing.
    close(out[1]);
    child.input = in[1];
    char ready = 0;
    // Blocks until the child writes a byte or closes its output; end of file counts as a failed
    // start.
    if (waitForEntry && child.pid > 0 && read(out[0], &ready, 1) != 1) child.pid = -1;
    close(out[0]);
    return child;
  }
  static Child Program(const char* signature) { return Start({REGISTRY_CHILD, signature}, true); }

  // Lets it quit by itself; its exit status.
  int Quit() {
    close(input);
    return Reap();
  }
  // Ends it with `signal`; the signal it died of.
  int Kill(int signal) {
    // The pid must be that of a started child, since kill takes -1 to mean every process it may
    // signal.
    kill(pid, signal);
    close(input);
    return Reap();
  }
  // Returns the raw wait status: 0 for a plain exit with code 0, while a signal's number has to be
  // taken out with WTERMSIG. Until this has run, a dead child remains as a zombie and its id is
  // still taken.
  int Reap() {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
  }
};

std::vector<team_id> app_list(const char* signature = nullptr) {
  std::vector<team_id> teams;
  if (signature != nullptr) {
    be_roster->GetAppList(signature, &teams);
  } else {
    be_roster->GetAppList(&teams);
  }
  return teams;
}

class NoticeLooper : public BLooper {
 public:
  // Runs on the looper's thread, hence the lock. A field missing from the message keeps its
  // default, so a notice without "be:team" is recorded as "+application/x-vnd.test-alpha -1".
  void MessageReceived(BMessage* message) override {
    const char* signature = "";
    int32 team = -1;
    message->FindString("be:signature", &signature);
    message->FindInt32("be:team", &team);
    std::lock_guard<std::mutex> hold(fLock);
    fNotices.push_back(std::string(message->what == B_SOME_APP_LAUNCHED ? "+" : "-") + signature +
                       " " + std::to_string(team));
    fChanged.notify_all();
  }
  // Gives up after 10 seconds and returns what has arrived, so a lost notice shows as a failed
  // comparison instead of a hang. The result can also hold more than count notices.
  std::vector<std::string> WaitFor(size_t count) {
    std::unique_lock<std::mutex> hold(fLock);
    fChanged.wait_for(hold, std::chrono::seconds(10), [&] { return fNotices.size() >= count; });
    return fNotices;
  }
  // BLooper::Quit must be called with the looper locked and deletes it, so the pointer must not be
  // used after Stop.
  void Stop() {
    Lock();
    Quit();
  }

 private:
  std::mutex fLock;
  std::condition_variable fChanged;
  std::vector<std::string> fNotices;
};

std::string notice(char kind, const char* signature, pid_t team) {
  return std::string(1, kind) + signature + " " + std::to_string(team);
}

}  // namespace

TEST(AppRegistry, ListsRunningProgramsUntilTheyQuitOrDie) {
  Child alpha = Child::Program(kAlpha);
  Child beta = Child::Program(kBeta);
  ASSERT_GT(alpha.pid, 0);
  ASSERT_GT(beta.pid, 0);
  EXPECT_TRUE(be_roster->IsRunning(kAlpha));
  // The same signature in capitals: matching ignores case.
  EXPECT_TRUE(be_roster->IsRunning("APPLICATION/X-VND.TEST-BETA"));
  EXPECT_EQ(be_roster->TeamFor(kBeta), beta.pid);
  // The list is ascending by process id, and beta's id can be the lower one when ids wrap around,
  // so the expected order is computed.
  EXPECT_EQ(app_list(),
            (std::vector<team_id>{std::min(alpha.pid, beta.pid), std::max(alpha.pid, beta.pid)}));
  EXPECT_EQ(app_list(kAlpha), std::vector<team_id>{alpha.pid});
  EXPECT_EQ(platform::process_table()->TeamFor(kAlpha), alpha.pid);

  // Quitting removes the entry; dying leaves it, and it counts for nothing.
  EXPECT_EQ(alpha.Quit(), 0);
  // An entry is a file named by the process id.
  const std::string betaEntry = gFolderBase + "/suite-apps/" + std::to_string(beta.pid);
  EXPECT_EQ(WTERMSIG(beta.Kill(SIGKILL)), SIGKILL);
  EXPECT_EQ(access(betaEntry.c_str(), F_OK), 0);
  EXPECT_FALSE(be_roster->IsRunning(kAlpha));
  EXPECT_FALSE(be_roster->IsRunning(kBeta));
  EXPECT_EQ(app_list(), std::vector<team_id>{});
  EXPECT_EQ(platform::process_table()->CountRunning(), 0);
  // The next program to start takes away what the dead one left, and keeps
  // no descriptor of the folder it looked through.
  const int descriptors = testsupport::openDescriptors();
  // This process plays the next program: adding its own entry is what sweeps out beta's.
  ASSERT_EQ(platform::app_registry_add(kAlpha), B_OK);
  EXPECT_NE(access(betaEntry.c_str(), F_OK), 0) << "the killed program's entry stays for good";
  platform::app_registry_remove();
  EXPECT_EQ(testsupport::openDescriptors(), descriptors) << "registering left descriptors open";
}

TEST(AppRegistry, WatchersHearLaunchesAndQuitsOfTheirMask) {
  NoticeLooper* everything = new NoticeLooper();
  NoticeLooper* quits = new NoticeLooper();
  everything->Run();
  quits->Run();
  // 7 is 1 + 2 + 4, the launch, quit and activation kinds together.
  ASSERT_EQ(be_roster->StartWatching(BMessenger(everything), 7), B_OK);
  ASSERT_EQ(be_roster->StartWatching(BMessenger(quits), B_REQUEST_QUIT), B_OK);
  // The refused mask leaves the registration above in force: this looper still hears both quits
  // below.
  EXPECT_EQ(be_roster->StartWatching(BMessenger(quits), 0), B_BAD_VALUE);
  EXPECT_EQ(be_roster->StartWatching(BMessenger(), 7), B_BAD_VALUE);

  Child alpha = Child::Program(kAlpha);
  // Waiting after each step fixes the order of the notices; two launches in quick succession could
  // otherwise be reported in either order.
  everything->WaitFor(1);
  Child beta = Child::Program(kBeta);
  everything->WaitFor(2);
  alpha.Quit();
  everything->WaitFor(3);
  beta.Kill(SIGKILL);  // no entry removal: its end is what is heard
  EXPECT_EQ(
      everything->WaitFor(4),
      (std::vector<std::string>{notice('+', kAlpha, alpha.pid), notice('+', kBeta, beta.pid),
                                notice('-', kAlpha, alpha.pid), notice('-', kBeta, beta.pid)}));
  // Of the four events this watcher gets the two quits, since its mask holds no launch bit.
  EXPECT_EQ(quits->WaitFor(2), (std::vector<std::string>{notice('-', kAlpha, alpha.pid),
                                                         notice('-', kBeta, beta.pid)}));
  EXPECT_EQ(be_roster->StopWatching(BMessenger(everything)), B_OK);
  // The first call ended the watch, so there is nothing left to stop.
  EXPECT_EQ(be_roster->StopWatching(BMessenger(everything)), B_BAD_VALUE);
  everything->Stop();
  quits->Stop();
}

TEST(AppRegistry, HostTableKillsOnlyListedProgramsAndForwardsTheirNotices) {
  NoticeLooper* looper = new NoticeLooper();
  looper->Run();
  platform::process_table()->StartWatching(BMessenger(looper));
  Child alpha = Child::Program(kAlpha);
  // Notices forwarded by the process table carry no team, so the looper records its default of -1.
  EXPECT_EQ(looper->WaitFor(1), std::vector<std::string>{std::string("+") + kAlpha + " -1"});
  platform::ProcessTable* host = platform::process_table();
  EXPECT_TRUE(host->IsRunning(kAlpha));
  EXPECT_EQ(host->KillTeam(alpha.pid), B_OK);
  // Shows that KillTeam ends a program with SIGTERM. Reaping here also makes sure the child is
  // fully gone before its id is tried again below.
  EXPECT_EQ(WTERMSIG(alpha.Reap()), SIGTERM);
  // Reap alone leaves the pipe open, unlike Quit and Kill.
  close(alpha.input);
  EXPECT_EQ(looper->WaitFor(2).back(), std::string("-") + kAlpha + " -1");
  // Outside programs, this one and the dead child are refused.
  for (team_id team : {(team_id)getpid(), (team_id)1, (team_id)alpha.pid})
    EXPECT_EQ(host->KillTeam(team), B_NOT_ALLOWED) << team;
  platform::process_table()->StopWatching(BMessenger(looper));
  looper->Stop();
}

TEST(AppRegistry, TheDesktopFileBrowserCountsAsTrackerButIsNeverKilled) {
  EXPECT_FALSE(be_roster->IsRunning(kTracker));
  // Not waited for, as sleep writes nothing to its output. The 60 seconds bound its life should
  // the test stop early.
  Child browser = Child::Start({gBrowser, "60"}, false);
  ASSERT_GT(browser.pid, 0);
  // The kernel renames a process late in its exec, after the spawn returns:
  // wait until the new name shows.
  const std::string comm = "/proc/" + std::to_string(browser.pid) + "/comm";
  // The comm file ends in a newline, so the last path component gets one too, as in "fbrowse1234"
  // and a newline.
  const std::string name = gBrowser.substr(gBrowser.rfind('/') + 1) + "\n";
  std::string shown;
  EXPECT_TRUE(testsupport::waitUntil(
      30,
      [&] {
        std::ifstream in(comm);
        shown.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return shown == name;
      },
      std::chrono::milliseconds(1)))
      << "waited 30 s for the process to be named " << name << "; it was named " << shown;
  EXPECT_EQ(be_roster->TeamFor(kTracker), browser.pid);
  EXPECT_EQ(app_list(kTracker), std::vector<team_id>{browser.pid});
  // Being listed as the Tracker is not enough: this program has no registry entry of its own, so
  // killing it is refused.
  EXPECT_EQ(platform::process_table()->KillTeam(browser.pid), B_NOT_ALLOWED);
  browser.Kill(SIGKILL);
  EXPECT_FALSE(be_roster->IsRunning(kTracker));
}

TEST(AppRegistry, HostileEntriesCountForNothing) {
  const std::string folder = platform::app_registry_folder();
  ASSERT_FALSE(folder.empty());
  const std::string self = std::to_string(getpid());
  struct Entry {
    std::string name;
    std::string content;
  };
  // Each content is well formed, so it is the name, or for the first entry the start time, that
  // must rule it out. 99999999999 does not fit a 32-bit process id, whose largest value is
  // 2147483647.
  const Entry entries[] = {
      {self, "1\napplication/x-vnd.test-wrong-start\n"},  // a live id, another start time
      {"0", "1\napplication/x-vnd.test-zero\n"},
      {"-5", "1\napplication/x-vnd.test-negative\n"},
      {"99999999999", "1\napplication/x-vnd.test-huge\n"},
      {"x12", "1\napplication/x-vnd.test-name\n"},
  };
  for (const Entry& entry : entries) std::ofstream(folder + "/" + entry.name) << entry.content;
  EXPECT_EQ(app_list(), std::vector<team_id>{});
  // A link in place of an entry is not followed.
  ASSERT_EQ(platform::app_registry_add(kAlpha), B_OK);
  const std::string own = folder + "/" + self;
  // The real entry stays intact under a name that is no number, so only the link stands where the
  // registry looks.
  ASSERT_EQ(rename(own.c_str(), (own + ".real").c_str()), 0);
  ASSERT_EQ(symlink((own + ".real").c_str(), own.c_str()), 0);
  EXPECT_EQ(app_list(), std::vector<team_id>{});
  unlink(own.c_str());
  ASSERT_EQ(rename((own + ".real").c_str(), own.c_str()), 0);
  // With the file back in place the program is listed again, which shows that the link alone had
  // hidden it.
  EXPECT_EQ(app_list(), std::vector<team_id>{(team_id)getpid()});
  platform::app_registry_remove();
  for (const Entry& entry : entries) unlink((folder + "/" + entry.name).c_str());

  struct Parse {
    std::string text;
    bool valid;
  };
  // The length limit lies between two of these: "application/" has 12 characters, so 243 more make
  // 255, which is accepted, and 244 make 256, which is not. The number with 21 digits is too long
  // for a uint64, whose largest value has 20.
  const Parse parses[] = {
      {"123\napplication/x-vnd.ok\n", true},
      {"123\napplication/x-vnd.ok", false},
      {"123\napplication/x-vnd.ok\nmore\n", false},
      {"\napplication/x-vnd.ok\n", false},
      {"12a\napplication/x-vnd.ok\n", false},
      {"123456789012345678901\napplication/x-vnd.ok\n", false},
      {"123\napplication/\n", false},
      {"123\ntext/plain\n", false},
      {"123\napplication/with space\n", false},
      {"123\napplication/" + std::string(243, 'x') + "\n", true},
      {"123\napplication/" + std::string(244, 'x') + "\n", false},
      {std::string("123\napplication/a\0b\n", 21), false},
  };
  for (const Parse& parse : parses) {
    uint64 start = 0;
    std::string signature;
    EXPECT_EQ(platform::parse_app_entry(parse.text.data(), parse.text.size(), &start, &signature),
              parse.valid)
        << parse.text;
  }
  // A signature must be an application type, and a null one is refused in the same way.
  EXPECT_EQ(platform::app_registry_add("text/plain"), B_BAD_VALUE);
  EXPECT_EQ(platform::app_registry_add(nullptr), B_BAD_VALUE);
}

TEST(AppRegistry, AFifoAmongTheEntriesIsNeverWaitedOn) {
  const std::string folder = platform::app_registry_folder();
  ASSERT_FALSE(folder.empty());
  const std::string entry = folder + "/" + std::to_string(getpid());
  // Named by this live process's id, so the name gives no reason to skip it; the kind of file has
  // to.
  ASSERT_EQ(mkfifo(entry.c_str(), 0600), 0);
  // A writer that holds it open and never writes: even a read would wait.
  const int writer = open(entry.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  // Listing happens in a child process with a time limit, so a blocked read fails this test
  // instead of hanging the whole run. The child returns 0 for an empty list.
  const int listed = testsupport::runInChildWithin(testsupport::kHangSeconds,
                                                   [] { return app_list().empty() ? 0 : 1; });
  // Tidied up before the check, so that a failure leaves no FIFO behind for later tests.
  close(writer);
  unlink(entry.c_str());
  EXPECT_EQ(listed, 0) << "the FIFO counts for nothing, at once";
}

TEST(AppRegistry, AFolderOpenToOthersIsRefused) {
  const std::string folder = gFolderBase + "/suite-apps";
  ASSERT_EQ(platform::app_registry_folder(), folder);  // made on first use
  // 0755 lets others read and search the folder but not write to it, and that is already enough
  // for a refusal.
  ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
  EXPECT_EQ(platform::app_registry_folder(), "");
  EXPECT_EQ(platform::app_registry_add(kAlpha), B_NOT_ALLOWED);
  // Puts the private mode back, which makes the same folder usable again for this check and for
  // other tests in this process.
  ASSERT_EQ(chmod(folder.c_str(), 0700), 0);
  EXPECT_EQ(platform::app_registry_folder(), folder);
}
