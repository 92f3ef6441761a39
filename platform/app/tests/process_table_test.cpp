// The process table seam: the host's table never touches a process it did
// not start and ends only the one it is asked to, runs shell commands with
// their exit status, and watchers hear of every start and end the fake
// table sees.
#include <AppDefs.h>
#include <Errors.h>
#include <Looper.h>
#include <Message.h>
#include <Messenger.h>
#include <ProcessTable.h>

#include <gtest/gtest.h>

#include <stdlib.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

TEST(HostProcessTable, RefusesToKillWhatItDidNotStart) {
  platform::ProcessTable* host = platform::process_table();
  for (team_id team : {(team_id)getpid(), (team_id)getppid(), (team_id)1, (team_id)-1})
    EXPECT_EQ(host->KillTeam(team), B_NOT_ALLOWED) << team;
  // Servers of the platform are no programs of the suite.
  EXPECT_NE(host->Launch("application/x-vnd.Be-DBSV"), B_OK);
  EXPECT_FALSE(host->IsRunning("application/x-vnd.Be-DBSV"));
  EXPECT_EQ(host->TeamFor("application/x-vnd.Be-DBSV"), -1);
}

namespace {

// Sets an environment variable for the life of the object.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : fName(name) {
    const char* old = getenv(name);
    fHad = old != nullptr;
    if (fHad) fOld = old;
    setenv(name, value, 1);
  }
  ~ScopedVariable() { fHad ? setenv(fName.c_str(), fOld.c_str(), 1) : unsetenv(fName.c_str()); }

 private:
  std::string fName, fOld;
  bool fHad = false;
};

}  // namespace

// Two programs the table launched: ending one by its team leaves the other
// known under its own signature.
TEST(HostProcessTable, KillsOnlyTheProgramOfTheTeamItIsGiven) {
  const ScopedVariable browser("SUITE_FILE_BROWSER", "/bin/sleep");
  const ScopedVariable editor("SUITE_TEXT_EDITOR", "/bin/sleep");
  platform::ProcessTable* host = platform::process_table();
  const char* const seconds[] = {"60"};
  const char kEditor[] = "application/x-vnd.Be-STEE", kBrowser[] = "application/x-vnd.Be-TRAK";
  ASSERT_EQ(host->Launch(kEditor, 1, seconds), B_OK);
  ASSERT_EQ(host->Launch(kBrowser, 1, seconds), B_OK);
  const team_id editorTeam = host->TeamFor(kEditor);
  ASSERT_GT(editorTeam, 0);
  EXPECT_EQ(host->KillTeam(host->TeamFor(kBrowser)), B_OK);
  EXPECT_EQ(host->TeamFor(kEditor), editorTeam);
  EXPECT_EQ(host->KillTeam(editorTeam), B_OK);
  EXPECT_EQ(host->TeamFor(kEditor), -1);
}

TEST(HostProcessTable, RunsShellCommandsAndGivesTheirStatus) {
  platform::ProcessTable* host = platform::process_table();
  EXPECT_EQ(host->RunShell("/bin/sh", "exit 3"), 3);
  EXPECT_EQ(host->RunShell("/bin/sh", "true"), 0);
  EXPECT_EQ(host->RunShell("/nonexistent/shell", "true"), -1);
}

namespace {

class NoticeLooper : public BLooper {
 public:
  void MessageReceived(BMessage* message) override {
    const char* signature = "";
    message->FindString("be:signature", &signature);
    std::lock_guard<std::mutex> hold(fLock);
    fNotices.push_back(std::string(message->what == B_SOME_APP_LAUNCHED ? "+" : "-") + signature);
    fChanged.notify_all();
  }
  std::vector<std::string> WaitFor(size_t count) {
    std::unique_lock<std::mutex> hold(fLock);
    EXPECT_TRUE(
        fChanged.wait_for(hold, std::chrono::seconds(10), [&] { return fNotices.size() >= count; }))
        << "waited 10 s for " << count << " launch notices; " << fNotices.size() << " came";
    return fNotices;
  }

 private:
  std::mutex fLock;
  std::condition_variable fChanged;
  std::vector<std::string> fNotices;
};

}  // namespace

TEST(FakeProcessTable, WatchersHearEveryStartAndEndUntilTheyStop) {
  platform::FakeProcessTable table;
  NoticeLooper* looper = new NoticeLooper();
  looper->Run();
  const BMessenger target(looper);
  table.StartWatching(target);
  table.StartWatching(target);  // once only
  table.Start("a");
  table.Launch("b", 0, nullptr);
  table.KillTeam(table.TeamFor("a"));
  EXPECT_EQ(table.KillTeam(12345), B_BAD_VALUE);
  EXPECT_EQ(looper->WaitFor(3), (std::vector<std::string>{"+a", "+b", "-a"}));
  EXPECT_EQ(table.CountRunning(), 1);
  table.StopWatching(target);
  table.Start("c");
  looper->Lock();
  looper->Quit();
  EXPECT_EQ(table.Log(), (std::vector<std::string>{"launch b", "kill a"}));
}
