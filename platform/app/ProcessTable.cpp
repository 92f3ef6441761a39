// The process table seam: the host's table (only this process's own
// launches) and the recording fake table for tests.
#include "ProcessTable.h"

#include "AppDefs.h"
#include "AppRegistry.h"
#include "Message.h"
#include "Roster.h"

#include <Errors.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

// Answers which programs run, starts and ends them, and tells watchers about it. Callers get a
// table from process_table(): the installed one, or else the host's, which combines its own
// launches with the registry of running programs. The fake table keeps pretend teams and a log
// instead. Both report changes through Notify in the base class, which posts to the watchers and
// drops those that cannot be reached. Where fLock and fWatchLock are both held, fLock is taken
// first.
extern char** environ;

namespace platform {
namespace {

// fTeams holds only what this process launched. Ended programs are not noticed at once: an entry
// goes when OwnTeamFor next probes it or KillTeam removes it.
class HostProcessTable : public ProcessTable {
 public:
  bool IsRunning(const char* signature) override { return TeamFor(signature) >= 0; }

  team_id TeamFor(const char* signature) override {
    const team_id own = OwnTeamFor(signature);
    return own >= 0 ? own : running_team(signature);
  }

  int32 CountRunning() override {
    // The signatures are copied out first because OwnTeamFor takes fLock itself and may erase
    // entries; calling it inside this loop's lock would deadlock.
    std::vector<std::string> signatures;
    {
      std::lock_guard<std::mutex> hold(fLock);
      for (const auto& entry : fTeams) signatures.push_back(entry.first);
    }
    std::vector<team_id> teams;
    for (const RunningApp& app : running_apps()) teams.push_back(app.team);
    for (const std::string& signature : signatures) {
      const team_id own = OwnTeamFor(signature.c_str());
      // A program launched here may also be in the registry, so teams are compared: registry teams
      // 50 and 51 with own teams 51 and 60 count as 3.
      if (own >= 0 && std::find(teams.begin(), teams.end(), own) == teams.end())
        teams.push_back(own);
    }
    return (int32)teams.size();
  }

  status_t Launch(const char* signature, int argc, const char* const* args) override {
    team_id team = -1;
    const status_t status = be_roster->Launch(signature, argc, args, &team);
    if (status != B_OK) {
      std::fprintf(stderr, "%s: cannot launch (error %d)\n", signature ? signature : "",
                   (int)status);
      return status;
    }
    {
      std::lock_guard<std::mutex> hold(fLock);
      // One team is kept per signature, so a second launch replaces the first. Only positive ids
      // are stored, because KillTeam hands them to kill, where 0 and negative numbers address
      // groups of processes.
      if (team > 0) fTeams[signature] = team;
    }
    Notify(B_SOME_APP_LAUNCHED, signature);
    return B_OK;
  }

  status_t KillTeam(team_id team) override {
    std::string signature;
    {
      // The entry is removed before the signal is sent, so a later OwnTeamFor does not announce
      // the same quit again. The lock is released before Notify.
      std::lock_guard<std::mutex> hold(fLock);
      auto it = fTeams.begin();
      while (it != fTeams.end() && it->second != team) ++it;
      if (it != fTeams.end()) {
        signature = it->first;
        fTeams.erase(it);
      }
    }
    // No own launch matched. The team <= 0 test has to stay ahead of kill, which would signal this
    // process's whole group for 0.
    if (signature.empty()) {
      // A suite program of this user the registry lists; its quit notice
      // comes from the registry.
      if (team <= 0 || !registry_knows_team(team)) return B_NOT_ALLOWED;
      return ::kill(team, SIGTERM) == 0 ? B_OK : B_ERROR;
    }
    const status_t status = ::kill(team, SIGTERM) == 0 ? B_OK : B_ERROR;
    Notify(B_SOME_APP_QUIT, signature);
    return status;
  }

  int RunShell(const char* shell, const char* command) override {
    char* argv[] = {const_cast<char*>(shell), const_cast<char*>("-c"), const_cast<char*>(command),
                    nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, shell, nullptr, nullptr, argv, environ) != 0) return -1;
    int status = 0;
    // A signal can interrupt the wait while the child still runs, so only EINTR is retried.
    while (waitpid(pid, &status, 0) < 0) {
      if (errno != EINTR) return -1;
    }
    // A shell ending with "exit 3" gives 3; one ended by a signal has no exit status and gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  void Wait(bigtime_t microseconds) override { snooze(microseconds); }
  void Beep() override { std::fputc('\a', stderr); }

 protected:
  void FirstWatcher() override {
    // The callback keeps this pointer and is not withdrawn here, so the table must live as long as
    // callbacks can come.
    app_registry_listen(
        [this](uint32 what, team_id, const std::string& signature) { Notify(what, signature); });
  }

 private:
  // The live team this process launched for `signature`, or -1.
  team_id OwnTeamFor(const char* signature) {
    std::lock_guard<std::mutex> hold(fLock);
    auto found = fTeams.find(signature ? signature : "");
    if (found == fTeams.end()) return -1;
    // Signal 0 delivers nothing and only probes. A finished child still answers until it is
    // reaped, which BRoster does on a separate thread after spawning.
    if (::kill(found->second, 0) != 0) {
      // Copied because erase destroys the key. Notify runs with fLock held here, so it must never
      // take that lock.
      const std::string ended = found->first;
      fTeams.erase(found);
      Notify(B_SOME_APP_QUIT, ended);
      return -1;
    }
    return found->second;
  }

  std::mutex fLock;
  std::map<std::string, team_id> fTeams;
};

std::atomic<ProcessTable*> gInstalled{nullptr};

}  // namespace

void ProcessTable::StartWatching(const BMessenger& target) {
  {
    std::lock_guard<std::mutex> hold(fWatchLock);
    for (const BMessenger& watcher : fWatchers) {
      if (watcher == target) return;
    }
    fWatchers.push_back(target);
    if (fWatchedBefore) return;
    // Set under the lock, so two first watchers arriving together cause one call. It is never
    // cleared, even when the last watcher leaves.
    fWatchedBefore = true;
  }
  // Called after fWatchLock is released, since Notify needs that lock and may be reached from what
  // an override sets up.
  FirstWatcher();
}

void ProcessTable::StopWatching(const BMessenger& target) {
  std::lock_guard<std::mutex> hold(fWatchLock);
  for (auto it = fWatchers.begin(); it != fWatchers.end(); ++it) {
    if (*it == target) {
      fWatchers.erase(it);
      return;
    }
  }
}

void ProcessTable::Notify(uint32 what, const std::string& signature) {
  BMessage notice(what);
  notice.AddString("be:signature", signature.c_str());
  std::lock_guard<std::mutex> hold(fWatchLock);
  for (auto it = fWatchers.begin(); it != fWatchers.end();) {
    // This overload only queues the notice, so holding fWatchLock does not wait for watchers to
    // handle it.
    if (it->SendMessage(&notice) == B_OK) {
      ++it;
    } else {
      it = fWatchers.erase(it);
    }
  }
}

ProcessTable* process_table() {
  // Never destroyed: the registry's watching thread may still tell it of
  // programs while the process exits.
  static HostProcessTable* host = new HostProcessTable;
  ProcessTable* installed = gInstalled.load();
  return installed != nullptr ? installed : host;
}

ProcessTable* set_process_table(ProcessTable* table) { return gInstalled.exchange(table); }

// Unlike Launch, this leaves no line in the log. Teams count up from 100, and starting a signature
// again gives it a new number.
team_id FakeProcessTable::Start(const char* signature) {
  team_id team;
  {
    std::lock_guard<std::mutex> hold(fLock);
    team = fNextTeam++;
    fTeams[signature] = team;
  }
  Notify(B_SOME_APP_LAUNCHED, signature);
  return team;
}

int32 FakeProcessTable::CountRunning() {
  std::lock_guard<std::mutex> hold(fLock);
  return (int32)fTeams.size();
}

std::vector<std::string> FakeProcessTable::Log() {
  std::lock_guard<std::mutex> hold(fLock);
  return fLog;
}

void FakeProcessTable::ClearLog() {
  std::lock_guard<std::mutex> hold(fLock);
  fLog.clear();
}

bool FakeProcessTable::IsRunning(const char* signature) { return TeamFor(signature) >= 0; }

team_id FakeProcessTable::TeamFor(const char* signature) {
  std::lock_guard<std::mutex> hold(fLock);
  auto found = fTeams.find(signature ? signature : "");
  return found == fTeams.end() ? -1 : found->second;
}

status_t FakeProcessTable::Launch(const char* signature, int argc, const char* const* args) {
  {
    std::lock_guard<std::mutex> hold(fLock);
    // Launching SIG with arguments "a" and "b" logs "launch SIG a b".
    std::string line = std::string("launch ") + signature;
    for (int i = 0; i < argc && args != nullptr; i++) line += std::string(" ") + args[i];
    fLog.push_back(line);
    fTeams[signature] = fNextTeam++;
  }
  Notify(B_SOME_APP_LAUNCHED, signature);
  return B_OK;
}

status_t FakeProcessTable::KillTeam(team_id team) {
  std::string signature;
  {
    std::lock_guard<std::mutex> hold(fLock);
    auto it = fTeams.begin();
    while (it != fTeams.end() && it->second != team) ++it;
    // An unknown team is refused before anything is logged, with B_BAD_VALUE where the host's
    // table answers B_NOT_ALLOWED.
    if (it == fTeams.end()) return B_BAD_VALUE;
    signature = it->first;
    fLog.push_back("kill " + signature);
    fTeams.erase(it);
  }
  Notify(B_SOME_APP_QUIT, signature);
  return B_OK;
}

// Reports success for every command; the shell's path is not recorded.
int FakeProcessTable::RunShell(const char*, const char* command) {
  std::lock_guard<std::mutex> hold(fLock);
  fLog.push_back(std::string("shell ") + command);
  return 0;
}

void FakeProcessTable::Wait(bigtime_t microseconds) {
  std::lock_guard<std::mutex> hold(fLock);
  // Returns at once: a half-second wait only logs "wait 500000".
  fLog.push_back("wait " + std::to_string(microseconds));
}

void FakeProcessTable::Beep() {
  std::lock_guard<std::mutex> hold(fLock);
  fLog.push_back("beep");
}

}  // namespace platform
