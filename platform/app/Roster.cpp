// BRoster: refs resolved to paths, executables started and documents
// opened by argument vector, and the launch recorder for tests.
#include <Roster.h>

#include <AppHooks.h>

#include <errno.h>
#include <pwd.h>
#include <spawn.h>
#include <stdlib.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <mutex>
#include <thread>

extern char** environ;

namespace platform {
namespace {

std::mutex gMutex;
RefPathResolver gResolver = nullptr;
LaunchRecorder* gRecorder = nullptr;

}  // namespace

RefPathResolver set_ref_path_resolver(RefPathResolver resolver) {
  std::lock_guard<std::mutex> lock(gMutex);
  RefPathResolver previous = gResolver;
  gResolver = resolver;
  return previous;
}

void set_launch_recorder(LaunchRecorder recorder) {
  std::lock_guard<std::mutex> lock(gMutex);
  delete gRecorder;
  gRecorder = recorder ? new LaunchRecorder(std::move(recorder)) : nullptr;
}

}  // namespace platform

namespace {

const BRoster gRoster;

status_t path_of(const entry_ref* ref, std::string* path) {
  platform::RefPathResolver resolver;
  {
    std::lock_guard<std::mutex> lock(platform::gMutex);
    resolver = platform::gResolver;
  }
  if (resolver == nullptr) return B_NO_INIT;
  status_t status = resolver(ref, path);
  if (status != B_OK) return status;
  if (path->empty()) return B_ENTRY_NOT_FOUND;
  // Relative paths could read as options of the program they are handed
  // to; a resolver gives absolute ones, but make sure.
  if ((*path)[0] != '/') *path = "./" + *path;
  return B_OK;
}

// Starts argv[0] (looked up in PATH when it has no "/") with the
// arguments; never through a shell.
status_t spawn(const std::vector<std::string>& argv, team_id* team) {
  platform::LaunchRecorder recorder;
  {
    std::lock_guard<std::mutex> lock(platform::gMutex);
    if (platform::gRecorder != nullptr) recorder = *platform::gRecorder;
  }
  if (recorder) {
    const status_t status = recorder(argv);
    if (team != nullptr) *team = status == B_OK ? 1 : -1;
    return status;
  }
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid;
  const int error = posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
  if (error != 0) return B_LAUNCH_FAILED_APP_NOT_FOUND;
  // Reaped when it ends, so that no zombie stays behind.
  std::thread([pid] {
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  if (team != nullptr) *team = (team_id)pid;
  return B_OK;
}

bool is_executable_file(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

const char kDesktopOpener[] = "xdg-open";

bool names_a_program(const char* variable) {
  const char* name = getenv(variable);
  return name != nullptr && name[0] != 0;
}

std::string program_from(const char* variable) {
  return names_a_program(variable) ? getenv(variable) : kDesktopOpener;
}

std::string opener() { return program_from("SUITE_OPENER"); }

// The platform's programs and the desktop programs that stand in for them.
// The opener needs something to open: a program started with nothing is
// given its default document, or, having none, cannot be started by the
// opener.
enum DefaultDocument { kNoDocument, kHomeFolder };
struct StandIn {
  const char* signature;
  const char* launcher;  // below the launcher folder
  const char* variable;  // names the desktop program; "xdg-open" without
  DefaultDocument document;
};
const StandIn kStandIns[] = {
    {"application/x-vnd.Be-TRAK", "/beos/system/Tracker", "SUITE_FILE_BROWSER", kHomeFolder},
    {"application/x-vnd.Be-STEE", "/apps/StyledEdit", "SUITE_TEXT_EDITOR", kNoDocument},
};

// The user's home folder: HOME, else the password entry's; empty when
// neither names one.
std::string home_folder() {
  const char* home = getenv("HOME");
  if (home != nullptr && home[0] == '/') return home;
  struct passwd entry;
  struct passwd* found = nullptr;
  char buffer[4096];
  if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && found->pw_dir[0] == '/')
    return found->pw_dir;
  return std::string();
}
// Where the storage kit puts the platform's literal program folders.
const char kLauncherFolder[] = "/suite/launchers";

const StandIn* stand_in_for_path(const std::string& path) {
  for (const StandIn& program : kStandIns) {
    const std::string tail = std::string(kLauncherFolder) + program.launcher;
    if (path.size() >= tail.size() &&
        path.compare(path.size() - tail.size(), tail.size(), tail) == 0)
      return &program;
  }
  return nullptr;
}

const StandIn* stand_in_for_signature(const char* signature) {
  for (const StandIn& program : kStandIns)
    if (strcasecmp(program.signature, signature) == 0) return &program;
  return nullptr;
}

status_t launch_stand_in(const StandIn& program, int argc, const char* const* args, team_id* team) {
  if (argc < 0 || (argc > 0 && args == nullptr)) return B_BAD_VALUE;
  std::vector<std::string> argv{program_from(program.variable)};
  for (int i = 0; i < argc; i++) argv.push_back(args[i] != nullptr ? args[i] : "");
  if (argc == 0 && program.document == kHomeFolder) {
    const std::string home = home_folder();
    if (home.empty()) return B_ENTRY_NOT_FOUND;
    argv.push_back(home);
  }
  // The opener alone only prints its usage, and ends as if it had opened
  // something.
  if (argv.size() == 1 && !names_a_program(program.variable)) return B_LAUNCH_FAILED_APP_NOT_FOUND;
  return spawn(argv, team);
}

}  // namespace

const BRoster* be_roster = &gRoster;

BRoster::BRoster() {}

status_t BRoster::Launch(const entry_ref* ref, const BMessage*, team_id* team) const {
  return Launch(ref, 0, nullptr, team);
}

status_t BRoster::Launch(const entry_ref* ref, int argc, const char* const* args,
                         team_id* team) const {
  if (ref == nullptr || argc < 0 || (argc > 0 && args == nullptr)) return B_BAD_VALUE;
  std::string path;
  status_t status = path_of(ref, &path);
  if (status != B_OK) return status;
  std::vector<std::string> argv;
  const StandIn* standIn = is_executable_file(path) ? nullptr : stand_in_for_path(path);
  if (standIn != nullptr) return launch_stand_in(*standIn, argc, args, team);
  if (is_executable_file(path)) {
    argv.push_back(path);
    for (int i = 0; i < argc; i++) argv.push_back(args[i] != nullptr ? args[i] : "");
  } else {
    argv.push_back(opener());
    argv.push_back(path);
  }
  return spawn(argv, team);
}

status_t BRoster::Launch(const char* mimeType, BMessage*, team_id* team) const {
  return Launch(mimeType, 0, nullptr, team);
}

status_t BRoster::Launch(const char* mimeType, int argc, const char* const* args,
                         team_id* team) const {
  if (mimeType == nullptr) return B_BAD_VALUE;
  const StandIn* standIn = stand_in_for_signature(mimeType);
  if (standIn == nullptr) return B_LAUNCH_FAILED_APP_NOT_FOUND;
  return launch_stand_in(*standIn, argc, args, team);
}
