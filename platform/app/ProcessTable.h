// The process table the service tools work through: which programs run
// (by signature), launching by signature, killing a team, the shell, and
// the tools' waits. The host's table touches only what this process
// started; tests install a fake table that records every request.
//
// Host table: a signature runs while a team this process launched for it
// is alive or the registry of the suite's programs lists it (AppRegistry.h;
// the desktop's file browser counts as the Tracker); programs outside the
// suite are never reported running. Its watchers also hear of the
// registry's programs. Launch goes through BRoster; a failure is written to
// standard error as "<signature>: cannot launch (error N)". KillTeam
// refuses (B_NOT_ALLOWED) any team this process did not start and the
// registry does not list (so never the desktop's file browser). RunShell
// starts `shell -c command` with an argument vector and waits for it
// (returns its exit status, -1 when it could not run). Wait snoozes; Beep
// writes the bell character to standard error.
//
// Thread-safe. The installed table is not owned.
#pragma once

#include <Messenger.h>
#include <OS.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

class ProcessTable {
 public:
  virtual ~ProcessTable() = default;

  // Watchers get B_SOME_APP_LAUNCHED and B_SOME_APP_QUIT (with the
  // "be:signature" string) for every program the table starts, learns of
  // or ends. Watching twice adds nothing; a watcher that is gone is dropped.
  void StartWatching(const BMessenger& target);
  void StopWatching(const BMessenger& target);
  // The number of programs the table knows running.
  virtual int32 CountRunning() = 0;

  virtual bool IsRunning(const char* signature) = 0;
  // The team running `signature`, or -1.
  virtual team_id TeamFor(const char* signature) = 0;
  virtual status_t Launch(const char* signature, int argc = 0,
                          const char* const* args = nullptr) = 0;
  virtual status_t KillTeam(team_id team) = 0;
  virtual int RunShell(const char* shell, const char* command) = 0;
  virtual void Wait(bigtime_t microseconds) = 0;
  // The system beep.
  virtual void Beep() = 0;

 protected:
  void Notify(uint32 what, const std::string& signature);
  // Called once, when the first watcher comes.
  virtual void FirstWatcher() {}

 private:
  std::mutex fWatchLock;
  std::vector<BMessenger> fWatchers;
  bool fWatchedBefore = false;
};

// The installed table, else the host's. Setting returns the previous one
// (null: the host's); null removes.
ProcessTable* process_table();
ProcessTable* set_process_table(ProcessTable* table);

// A table of pretend teams. Every request is appended to Log() as one line:
// "launch SIG", "kill SIG" (only when a running team was killed),
// "shell COMMAND", "wait US", "beep". A launch starts a pretend team for the
// signature unless it is listed as failing; a shell command runs nothing.
class FakeProcessTable : public ProcessTable {
 public:
  // Makes `signature` run as a new team (as if started outside).
  team_id Start(const char* signature);
  std::vector<std::string> Log();
  void ClearLog();

  bool IsRunning(const char* signature) override;
  team_id TeamFor(const char* signature) override;
  status_t Launch(const char* signature, int argc, const char* const* args) override;
  status_t KillTeam(team_id team) override;
  int RunShell(const char* shell, const char* command) override;
  void Wait(bigtime_t microseconds) override;
  void Beep() override;
  int32 CountRunning() override;

 private:
  std::mutex fLock;
  std::map<std::string, team_id> fTeams;
  std::vector<std::string> fLog;
  team_id fNextTeam = 100;
};

// Installs a table for the life of the object.
class ScopedProcessTable {
 public:
  explicit ScopedProcessTable(ProcessTable* table) : fPrevious(set_process_table(table)) {}
  ~ScopedProcessTable() { set_process_table(fPrevious); }
  ScopedProcessTable(const ScopedProcessTable&) = delete;
  ScopedProcessTable& operator=(const ScopedProcessTable&) = delete;

 private:
  ProcessTable* fPrevious;
};

}  // namespace platform
