// The per-user registry of running suite programs: every BApplication
// enters its process id and signature, BRoster and the host's process
// table read and watch it.
//
// The folder is "$XDG_RUNTIME_DIR/suite-apps" (an absolute XDG_RUNTIME_DIR),
// else "<TMPDIR or /tmp>/suite-apps-<uid>"; it is made with mode 0700 and
// refused when it is a link, not a directory, not this user's, or open to
// others. Each program has one entry file named by its decimal process id
// holding "<start time>\n<signature>\n" (the start time is the kernel's, in
// clock ticks since boot), written to a hidden temporary file and renamed,
// so readers never see half an entry. An entry counts only while a process
// with that id and start time lives: entries of dead (or reused) ids are
// ignored and never deleted by readers.
//
// The desktop's own file browser counts as the Tracker running: a process
// of this user whose command name is the base name of SUITE_FILE_BROWSER,
// or without that variable one of the browsers of kFileBrowsers
// (AppRegistry.cpp). It is never a team the registry lets anyone kill.
//
// Failures are quiet for programs (a program whose entry cannot be written
// simply is not listed); the functions report them by status.
// Thread-safe.
#pragma once

#include <OS.h>

#include <functional>
#include <string>
#include <vector>

class BMessenger;

namespace platform {

struct RunningApp {
  team_id team;
  std::string signature;
  bool fileBrowser;  // the desktop's file browser standing in for the Tracker
};

// The registry folder, made if missing; empty when it cannot be used.
std::string app_registry_folder();

// Enters (or replaces) this process's entry. B_BAD_VALUE for a signature
// that is not "application/..." of at most 255 printable characters,
// B_NOT_ALLOWED for an unusable folder, B_IO_ERROR when writing fails.
status_t app_registry_add(const char* signature);
// Removes this process's entry (nothing when there is none).
void app_registry_remove();

// Parses one entry file. False for anything but a start time in decimal, a
// newline, a valid signature and a newline.
bool parse_app_entry(const char* data, size_t size, uint64* startTime, std::string* signature);

// The live programs of the registry ordered by team, then the desktop's
// file browser as the Tracker when it runs.
std::vector<RunningApp> running_apps();
// The team running `signature` (case-insensitive; the first listed), or -1.
team_id running_team(const char* signature);
// True when `team` is a live program of the registry (not the file browser).
bool registry_knows_team(team_id team);

// Watching. A target gets B_SOME_APP_LAUNCHED and B_SOME_APP_QUIT (with
// "be:signature" and "be:team") for the kinds its mask asks (1: launched,
// 2: quit, 4: activated — programs of other processes send no activation
// notices). Starting again replaces the mask; a target that can no longer
// be reached is dropped. B_BAD_VALUE for an invalid target or an empty
// mask, B_NOT_ALLOWED for an unusable folder, B_ERROR when the watch
// cannot be set up.
status_t app_registry_start_watching(const BMessenger& target, uint32 mask);
status_t app_registry_stop_watching(const BMessenger& target);

// In-process listeners (the host's process table): called on the watching
// thread for every program launched or quit. Returns B_OK or the watch's
// failure as above.
using AppRegistryListener =
    std::function<void(uint32 what, team_id team, const std::string& signature)>;
status_t app_registry_listen(AppRegistryListener listener);

}  // namespace platform
