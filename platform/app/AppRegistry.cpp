// The per-user registry of running suite programs: entry files, the live
// list, and the watching thread (inotify on the folder, a pidfd per program).
#include "AppRegistry.h"

#include <AppDefs.h>
#include <Errors.h>
#include <Message.h>
#include <Messenger.h>
#include <RegularFile.h>
#include <Roster.h>
#include <SafeSave.h>

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <thread>

namespace platform {
namespace {

// Tracks which suite programs run by keeping one small file per program in a private folder and
// checking each file against /proc. Queries such as running_apps and running_team read the folder
// afresh on each call. Watching adds one detached thread, started by the first Watch::Ensure that
// gets its descriptors, which compares new scans with a remembered list and reports the
// differences. An entry written by app_registry_add counts only while parse_app_entry accepts it
// and alive_since finds the same start time. Scan state and receivers sit under separate locks, so
// notices go out after the scan lock is released.
const char kTrackerSignature[] = "application/x-vnd.Be-TRAK";
// Desktop file browsers by command name (as the kernel keeps it: at most
// 15 characters).
const char* const kFileBrowsers[] = {"nautilus",   "nemo",    "caja",    "thunar",   "pcmanfm",
                                     "pcmanfm-qt", "dolphin", "spacefm", "konqueror"};
const size_t kMaxSignature = 255;
// Fits the largest entry parse_app_entry takes: 20 digits, two newlines and 255 characters make
// 277 bytes, within the 287 allowed here.
const size_t kMaxEntry = 32 + kMaxSignature;
const size_t kCommLength = 15;

// The length test comes first, so the prefix comparison has its 12 bytes even in a buffer without
// a terminator. Refusing control characters also keeps out the newline, which separates the fields
// of an entry.
bool valid_signature(const char* text, size_t length) {
  if (length <= 12 || length > kMaxSignature || strncasecmp(text, "application/", 12) != 0)
    return false;
  for (size_t i = 0; i < length; i++) {
    if ((unsigned char)text[i] <= ' ' || (unsigned char)text[i] >= 0x7F) return false;
  }
  return true;
}

// Reads a small regular file whole; false when it cannot be opened, is no
// regular file (a FIFO planted among the entries is never waited on) or is
// larger than `limit`.
bool read_small(const char* path, size_t limit, std::string* text, int flags = 0) {
  // Asking for one byte more than the limit is what tells a file that is too large from one that
  // just fits.
  return read_regular_file(path, limit + 1, text, flags) == B_OK && text->size() <= limit;
}

// The state letter and start time of a process; false when it is gone.
bool process_stat(pid_t pid, char* state, uint64* startTime) {
  char path[64];
  snprintf(path, sizeof(path), "/proc/%d/stat", (int)pid);
  std::string text;
  if (!read_small(path, 4096, &text)) return false;
  // The command name stands in parentheses and may itself hold spaces or ')', so the search is for
  // the last one: after "12 (a) b) S 1" the state is S.
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return false;
  // After the command name: state is the first field, start time the 20th.
  const char* cursor = text.c_str() + close + 1;
  for (int field = 0; field < 20; field++) {
    while (*cursor == ' ') cursor++;
    if (*cursor == 0) return false;
    // Already written if a later field turns out to be missing, so callers may use it only when
    // the result is true.
    if (field == 0) *state = *cursor;
    if (field == 19) {
      char* end = nullptr;
      *startTime = strtoull(cursor, &end, 10);
      return end != cursor;
    }
    while (*cursor != ' ' && *cursor != 0) cursor++;
  }
  return false;
}

// The start time tells a program from a later one given the same id: an entry for 500 started at
// 1000 does not match a process 500 started at 9000. A zombie still has its stat file but counts
// as ended.
bool alive_since(pid_t pid, uint64 startTime) {
  char state = 0;
  uint64 started = 0;
  return process_stat(pid, &state, &started) && started == startTime && state != 'Z' &&
         state != 'X';
}

bool parse_pid(const char* name, pid_t* pid) {
  size_t length = strlen(name);
  // Nine digits give at most 999999999, which fits a 32-bit pid_t, so the sum below needs no
  // overflow check.
  if (length == 0 || length > 9) return false;
  long value = 0;
  for (size_t i = 0; i < length; i++) {
    if (name[i] < '0' || name[i] > '9') return false;
    value = value * 10 + (name[i] - '0');
  }
  if (value <= 0) return false;
  *pid = (pid_t)value;
  return true;
}

std::string entry_path(const std::string& folder, pid_t pid) {
  return folder + "/" + std::to_string((long)pid);
}

// The command names that count as the desktop's file browser.
std::vector<std::string> file_browser_names() {
  std::vector<std::string> names;
  const char* chosen = getenv("SUITE_FILE_BROWSER");
  // The variable replaces the built-in list rather than adding to it. A value ending in '/' leaves
  // no name at all, and then no browser is found.
  if (chosen != nullptr && chosen[0] != 0) {
    const char* slash = strrchr(chosen, '/');
    std::string base = slash != nullptr ? slash + 1 : chosen;
    // Cut as the kernel cuts command names, or a long name would never match:
    // "my-very-long-browser" is compared as "my-very-long-br".
    if (!base.empty()) names.push_back(base.substr(0, kCommLength));
    return names;
  }
  for (const char* name : kFileBrowsers) names.push_back(name);
  return names;
}

// The lowest process id of this user running the desktop's file browser,
// or -1.
team_id file_browser_team() {
  const std::vector<std::string> names = file_browser_names();
  if (names.empty()) return -1;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return -1;
  team_id found = -1;
  const uid_t self = getuid();
  while (struct dirent* entry = readdir(proc)) {
    pid_t pid;
    if (!parse_pid(entry->d_name, &pid)) continue;
    // Only a lower id can still win, so with 812 found, 900 is passed over without reading its
    // files.
    if (found >= 0 && pid >= found) continue;
    struct stat st;
    // The owner of the /proc directory stands for the process's user. A process that ends during
    // the walk fails here or in a later read and is skipped.
    if (fstatat(dirfd(proc), entry->d_name, &st, 0) != 0 || st.st_uid != self) continue;
    char path[64];
    snprintf(path, sizeof(path), "/proc/%d/comm", (int)pid);
    std::string comm;
    if (!read_small(path, 64, &comm)) continue;
    while (!comm.empty() && comm.back() == '\n') comm.pop_back();
    char state = 0;
    uint64 started = 0;
    // The name is compared first, so the stat file is read only for processes whose name matches.
    if (std::find(names.begin(), names.end(), comm) == names.end() ||
        !process_stat(pid, &state, &started) || state == 'Z' || state == 'X')
      continue;
    found = pid;
  }
  closedir(proc);
  return found;
}

// Returns live entries only, sorted because readdir promises no order. A folder that is
// empty-named or cannot be opened gives an empty list, the same answer as no programs running.
std::vector<RunningApp> registry_entries(const std::string& folder) {
  std::vector<RunningApp> apps;
  if (folder.empty()) return apps;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return apps;
  while (struct dirent* entry = readdir(dir)) {
    pid_t pid;
    if (!parse_pid(entry->d_name, &pid)) continue;
    std::string text;
    uint64 startTime = 0;
    RunningApp app{(team_id)pid, std::string(), false};
    // O_NOFOLLOW keeps a symbolic link named like a process id from being read as an entry.
    if (!read_small((folder + "/" + entry->d_name).c_str(), kMaxEntry, &text, O_NOFOLLOW) ||
        !parse_app_entry(text.data(), text.size(), &startTime, &app.signature) ||
        !alive_since(pid, startTime))
      continue;
    apps.push_back(std::move(app));
  }
  closedir(dir);
  std::sort(apps.begin(), apps.end(),
            [](const RunningApp& a, const RunningApp& b) { return a.team < b.team; });
  return apps;
}

// The browser goes after the sorted entries, so the whole list need not be in team order.
std::vector<RunningApp> running_apps_in(const std::string& folder) {
  std::vector<RunningApp> apps = registry_entries(folder);
  const team_id browser = file_browser_team();
  if (browser >= 0) apps.push_back(RunningApp{browser, kTrackerSignature, true});
  return apps;
}

// The watching thread. fScanLock guards the folder, the inotify watch,
// the known programs and their pidfds; fLock guards the targets.
class Watch {
 public:
  // The object is never deleted because the detached thread keeps using it, even while the process
  // is exiting.
  static Watch& Get() {
    static Watch* watch = new Watch;  // lives as long as the process
    return *watch;
  }

  // Makes the descriptors and the thread once and then only follows changes of folder, so each
  // AddTarget and AddListener can call it. The scan lock is held from the first test to the end,
  // so Rescan cannot see the folder and fKnown half changed.
  status_t Ensure() {
    const std::string folder = app_registry_folder();
    if (folder.empty()) return B_NOT_ALLOWED;
    std::lock_guard<std::mutex> scan(fScanLock);
    if (fInotify < 0) {
      // Both descriptors are stored only when both exist, so after a failure fInotify is still
      // negative and the next call starts over. They must be non-blocking, as Loop reads each
      // until nothing is left.
      const int inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
      const int wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
      if (inotify < 0 || wake < 0) {
        CloseFd(inotify);
        CloseFd(wake);
        return B_ERROR;
      }
      fInotify = inotify;
      fWake = wake;
      // fInotify and fWake are set before the thread starts and do not change afterwards, which
      // lets Loop read them without the lock.
      std::thread([this] { Loop(); }).detach();
    }
    if (folder == fFolder) return B_OK;
    // Another folder (the environment changed): watch it from now on,
    // starting from what runs there.
    if (fWatchDescriptor >= 0) inotify_rm_watch(fInotify, fWatchDescriptor);
    // A save that renames its temporary file into place shows as IN_MOVED_TO, and an unlinked
    // entry as IN_DELETE. The events only wake the loop; the scan finds out what changed.
    fWatchDescriptor = inotify_add_watch(fInotify, folder.c_str(),
                                         IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_CLOSE_WRITE);
    if (fWatchDescriptor < 0) {
      // With no folder Rescan does nothing, and the next Ensure tries again instead of returning
      // early for an unchanged folder.
      fFolder.clear();
      return B_ERROR;
    }
    fFolder = folder;
    // The old folder's programs are dropped without quit notices, and those found in the new one
    // are taken in without launch notices.
    for (auto& known : fKnown) CloseFd(known.second.pidfd);
    fKnown.clear();
    for (RunningApp& app : running_apps_in(folder)) Remember(app);
    // The loop may be waiting on the old set of pidfds; waking it makes it gather the new one.
    WakeLoop();
    return B_OK;
  }

  status_t AddTarget(const BMessenger& target, uint32 mask) {
    // A mask of 8 is refused, while 4 alone is accepted although Tell sends nothing for it.
    if (!target.IsValid() || (mask & 7) == 0) return B_BAD_VALUE;
    // Called before fLock is taken, so the two locks are not held together.
    const status_t status = Ensure();
    if (status != B_OK) return status;
    std::lock_guard<std::mutex> hold(fLock);
    for (auto& watcher : fTargets) {
      if (watcher.first == target) {
        watcher.second = mask;
        return B_OK;
      }
    }
    fTargets.emplace_back(target, mask);
    return B_OK;
  }

  // Stops notices to this target only; the thread and the inotify watch go on even when no target
  // is left.
  status_t RemoveTarget(const BMessenger& target) {
    std::lock_guard<std::mutex> hold(fLock);
    for (auto it = fTargets.begin(); it != fTargets.end(); ++it) {
      if (it->first == target) {
        fTargets.erase(it);
        return B_OK;
      }
    }
    return B_BAD_VALUE;
  }

  // There is no way to take a listener out again, so whatever the function refers to must last as
  // long as the process.
  status_t AddListener(AppRegistryListener listener) {
    const status_t status = Ensure();
    if (status != B_OK) return status;
    std::lock_guard<std::mutex> hold(fLock);
    fListeners.push_back(std::move(listener));
    return B_OK;
  }

 private:
  // The map entry owns the pidfd, but nothing closes it by itself: close it before erasing the
  // entry. It is negative when none could be opened.
  struct Known {
    std::string signature;
    int pidfd;
  };

  static void CloseFd(int fd) {
    if (fd >= 0) close(fd);
  }

  void WakeLoop() {
    const uint64_t one = 1;
    if (write(fWake, &one, sizeof(one)) < 0) {
      // Already due to wake: the counter is full.
    }
  }

  // Called with fScanLock held. The file browser gets a pidfd here like any other program, so its
  // end can wake the loop, while its start waits for the timed scan.
  void Remember(const RunningApp& app) {
    // A pidfd turns readable when the program ends; without pidfds the
    // loop's periodic scan notices it.
    const int pidfd = (int)syscall(SYS_pidfd_open, (pid_t)app.team, 0);
    fKnown[app.team] = Known{app.signature, pidfd};
  }

  // The poll set is rebuilt each round because the known programs change. The lock is held only
  // while the pidfds are copied, so Ensure can run during the wait. Which descriptor woke the poll
  // is not looked at, since Rescan works out the changes itself.
  void Loop() {
    std::vector<pollfd> fds;
    for (;;) {
      fds.clear();
      fds.push_back({fWake, POLLIN, 0});
      fds.push_back({fInotify, POLLIN, 0});
      {
        std::lock_guard<std::mutex> scan(fScanLock);
        for (const auto& known : fKnown) {
          if (known.second.pidfd >= 0) fds.push_back({known.second.pidfd, POLLIN, 0});
        }
      }
      // The file browser has neither entry nor pidfd: scan each second.
      poll(fds.data(), fds.size(), 1000);
      uint64_t count;
      // The first read returns the counter and resets it to zero; the next finds nothing and ends
      // the loop.
      while (read(fWake, &count, sizeof(count)) > 0) {
      }
      char buffer[4096];
      // Emptied before the scan, so a change that comes during the scan leaves a new event and
      // brings another round.
      while (read(fInotify, buffer, sizeof(buffer)) > 0) {
      }
      Rescan();
    }
  }

  // Updates fKnown under the scan lock but sends the notices after releasing it. A listener that
  // calls app_registry_listen, and through it Ensure, would otherwise wait for a lock its own
  // thread holds.
  void Rescan() {
    std::vector<std::pair<uint32, RunningApp>> notices;
    {
      std::lock_guard<std::mutex> scan(fScanLock);
      if (fFolder.empty()) return;
      const std::vector<RunningApp> now = running_apps_in(fFolder);
      for (auto it = fKnown.begin(); it != fKnown.end();) {
        // Team and signature must both match, so a program that enters itself again under another
        // signature is reported as quit and then as launched.
        auto same = std::find_if(now.begin(), now.end(), [&](const RunningApp& app) {
          return app.team == it->first && app.signature == it->second.signature;
        });
        if (same != now.end()) {
          ++it;
          continue;
        }
        // Known does not keep the browser flag; false will do here, as Tell uses only the team and
        // the signature.
        notices.push_back({B_SOME_APP_QUIT, RunningApp{it->first, it->second.signature, false}});
        CloseFd(it->second.pidfd);
        it = fKnown.erase(it);
      }
      for (const RunningApp& app : now) {
        if (fKnown.count(app.team) != 0) continue;
        Remember(app);
        notices.push_back({B_SOME_APP_LAUNCHED, app});
      }
    }
    for (const auto& notice : notices) Tell(notice.first, notice.second);
  }

  void Tell(uint32 what, const RunningApp& app) {
    std::vector<AppRegistryListener> listeners;
    {
      BMessage message(what);
      message.AddString("be:signature", app.signature.c_str());
      message.AddInt32("be:team", app.team);
      const uint32 bit = what == B_SOME_APP_LAUNCHED ? 1 : 2;
      std::lock_guard<std::mutex> hold(fLock);
      for (auto it = fTargets.begin(); it != fTargets.end();) {
        // A target that did not ask for this kind is kept without being tried; one that asked and
        // cannot be sent to is dropped.
        if ((it->second & bit) == 0 || it->first.SendMessage(&message) == B_OK) {
          ++it;
        } else {
          it = fTargets.erase(it);
        }
      }
      // Copied so that the listeners run without fLock and may add targets or listeners
      // themselves. One added meanwhile is called from the next notice on.
      listeners = fListeners;
    }
    for (const AppRegistryListener& listener : listeners) listener(what, app.team, app.signature);
  }

  std::mutex fScanLock;
  std::string fFolder;
  int fInotify = -1;
  int fWake = -1;
  int fWatchDescriptor = -1;
  // The programs as last reported or first found, which is what the next scan is compared with.
  std::map<team_id, Known> fKnown;

  std::mutex fLock;
  // Holds each messenger once, as AddTarget replaces the mask of one already listed.
  std::vector<std::pair<BMessenger, uint32>> fTargets;
  std::vector<AppRegistryListener> fListeners;
};

}  // namespace

// Reads the environment on each call, which is how Ensure notices that the folder is another one.
std::string app_registry_folder() {
  std::string folder;
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') {
    folder = std::string(runtime) + "/suite-apps";
  } else {
    const char* temp = getenv("TMPDIR");
    folder = std::string(temp != nullptr && temp[0] == '/' ? temp : "/tmp") + "/suite-apps-" +
             std::to_string((unsigned long)getuid());
  }
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::string();
  struct stat st;
  // A folder that already existed keeps its own mode and owner, so both are checked after mkdir.
  // lstat looks at a link itself, so even a link to a good directory is refused. Mode 0750 leaves
  // 050 under the mask and fails; 0700 leaves 0.
  if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() ||
      (st.st_mode & 077) != 0)
    return std::string();
  return folder;
}

// Leaves both results untouched unless the whole entry is good. In "4711\napplication/x-a\n" the
// digits end at 4, the signature runs from 5 to 20, and 20 + 1 equals the size of 21.
bool parse_app_entry(const char* data, size_t size, uint64* startTime, std::string* signature) {
  size_t at = 0;
  uint64 value = 0;
  while (at < size && data[at] >= '0' && data[at] <= '9') {
    if (at >= 20) return false;
    value = value * 10 + (uint64)(data[at] - '0');
    at++;
  }
  if (at == 0 || at >= size || data[at] != '\n') return false;
  const size_t begin = at + 1;
  const void* newline = memchr(data + begin, '\n', size - begin);
  if (newline == nullptr) return false;
  const size_t end = (size_t)((const char*)newline - data);
  // The second newline must be the last byte, so a further line or a stray byte after it refuses
  // the entry.
  if (end + 1 != size || !valid_signature(data + begin, end - begin)) return false;
  *startTime = value;
  signature->assign(data + begin, end - begin);
  return true;
}

// Takes away the entries of programs that ended without taking their own
// (a crash, a kill), so that the folder holds no more than the programs
// running. What cannot be read as an entry is left as it is.
static void remove_ended_entries(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  while (struct dirent* entry = readdir(dir)) {
    pid_t pid;
    if (!parse_pid(entry->d_name, &pid)) continue;
    const std::string path = folder + "/" + entry->d_name;
    std::string text, signature;
    uint64 startTime = 0;
    // An entry whose id now belongs to another process goes too, since the start times differ.
    if (read_small(path.c_str(), kMaxEntry, &text, O_NOFOLLOW) &&
        parse_app_entry(text.data(), text.size(), &startTime, &signature) &&
        !alive_since(pid, startTime))
      unlink(path.c_str());
  }
  closedir(dir);
}

status_t app_registry_add(const char* signature) {
  if (signature == nullptr || !valid_signature(signature, strlen(signature))) return B_BAD_VALUE;
  const std::string folder = app_registry_folder();
  if (folder.empty()) return B_NOT_ALLOWED;
  remove_ended_entries(folder);
  char state = 0;
  uint64 started = 0;
  // Taken from the same /proc field that alive_since reads later, so the two numbers can be
  // compared exactly.
  if (!process_stat(getpid(), &state, &started)) return B_IO_ERROR;
  const std::string text = std::to_string((unsigned long long)started) + "\n" + signature + "\n";
  // Watchers see the entry appear whole; its temporary's name is no entry.
  const std::string entry = entry_path(folder, getpid());
  const status_t saved = safe_save_file(entry.c_str(), text.data(), text.size(), 0600);
  return saved == B_OK ? B_OK : B_IO_ERROR;
}

void app_registry_remove() {
  const std::string folder = app_registry_folder();
  if (!folder.empty()) unlink(entry_path(folder, getpid()).c_str());
}

// An unusable folder arrives as an empty name and counts as no entries, so the file browser may
// still be listed.
std::vector<RunningApp> running_apps() { return running_apps_in(app_registry_folder()); }

team_id running_team(const char* signature) {
  if (signature == nullptr) return -1;
  // Entries come before the browser and in team order: when 300 and 450 share a signature, the
  // answer is 300.
  for (const RunningApp& app : registry_entries(app_registry_folder())) {
    if (strcasecmp(app.signature.c_str(), signature) == 0) return app.team;
  }
  // Only the Tracker's question needs the scan of every process.
  return strcasecmp(signature, kTrackerSignature) == 0 ? file_browser_team() : -1;
}

bool registry_knows_team(team_id team) {
  // Uses registry_entries and not running_apps, which would let the file browser's id count as
  // known.
  for (const RunningApp& app : registry_entries(app_registry_folder())) {
    if (app.team == team) return true;
  }
  return false;
}

status_t app_registry_start_watching(const BMessenger& target, uint32 mask) {
  return Watch::Get().AddTarget(target, mask);
}

status_t app_registry_stop_watching(const BMessenger& target) {
  return Watch::Get().RemoveTarget(target);
}

status_t app_registry_listen(AppRegistryListener listener) {
  return Watch::Get().AddListener(std::move(listener));
}

}  // namespace platform

// BRoster's questions about running programs, answered by the registry.

bool BRoster::IsRunning(const char* signature) const { return TeamFor(signature) >= 0; }

team_id BRoster::TeamFor(const char* signature) const { return platform::running_team(signature); }

// Appends to the caller's list and sorts only the new part: {90} with 7 and 3 running becomes {90,
// 3, 7}. The sort is needed because the browser comes last whatever its id.
void BRoster::GetAppList(std::vector<team_id>* teams) const {
  if (teams == nullptr) return;
  const size_t first = teams->size();
  for (const platform::RunningApp& app : platform::running_apps()) teams->push_back(app.team);
  std::sort(teams->begin() + (long)first, teams->end());
}

// Asked for the Tracker's signature, this includes the file browser's team as well.
void BRoster::GetAppList(const char* signature, std::vector<team_id>* teams) const {
  if (teams == nullptr || signature == nullptr) return;
  const size_t first = teams->size();
  for (const platform::RunningApp& app : platform::running_apps()) {
    if (strcasecmp(app.signature.c_str(), signature) == 0) teams->push_back(app.team);
  }
  std::sort(teams->begin() + (long)first, teams->end());
}

status_t BRoster::StartWatching(const BMessenger& target, uint32 eventMask) const {
  return platform::app_registry_start_watching(target, eventMask);
}

status_t BRoster::StopWatching(const BMessenger& target) const {
  return platform::app_registry_stop_watching(target);
}
