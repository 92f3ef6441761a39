// Child processes and the virtual X server for tests on a real display.
#include "xdisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "deadline.h"
#include "peer.h"

// Starts programs as children, runs a private X server as one of them, and looks at the windows
// shown there. spawn fills in a Child, whose pid stays set until the process has been reaped and
// is -1 otherwise. VirtualDisplay starts its server through spawn and learns the display's name
// from a pipe; findWindow and waitForPicture then repeat shell commands until the wanted state
// shows or time runs out.
extern char** environ;

namespace testsupport {

// waitpid gives 0 while the child runs. Once it has ended, the call reaps it and fills `status`;
// forgetting the pid then matters, as the system may give that number to another process.
bool Child::running() {
  if (pid < 0) return false;
  if (waitpid(pid, &status, WNOHANG) == pid) pid = -1;
  return pid >= 0;
}

bool Child::waitExit(int seconds) {
  if (pid < 0) return true;
  int fd = (int)syscall(SYS_pidfd_open, pid, 0);
  if (fd >= 0) {
    // A pidfd turns readable when its process ends, so poll sleeps until then or the time limit.
    // Its result is not needed: running() below both decides and reaps.
    pollfd ended = {fd, POLLIN, 0};
    poll(&ended, 1, seconds * 1000);
    close(fd);
  }
  return !running();
}

// The wait has no time limit, so `signal` must be one that ends the child. After a child was
// reaped this does nothing and `status` keeps its value.
void Child::stop(int signal) {
  if (pid < 0) return;
  kill(pid, signal);
  waitpid(pid, &status, 0);
  pid = -1;
}

bool spawn(Child* child, const std::vector<std::string>& argv, const std::vector<std::string>& env,
           const std::string& folder, const std::string& log) {
  std::vector<std::string> environment;
  for (char** e = environ; *e; e++) {
    std::string entry = *e;
    bool replaced = false;
    // The comparison includes the '=', so "PATH=/x" replaces PATH but leaves a variable named
    // PATHS alone. Each entry of `env` must therefore contain one.
    for (const std::string& mine : env)
      replaced |= entry.compare(0, mine.find('=') + 1, mine, 0, mine.find('=') + 1) == 0;
    if (!replaced) environment.push_back(entry);
  }
  environment.insert(environment.end(), env.begin(), env.end());
  // These point into the strings of `argv` and `environment`, so they are gathered only after the
  // last insertion, which could move the strings.
  std::vector<char*> args, envp;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The actions run in this order in the child: errors join the output in the log, and a relative
  // log path is resolved before the change of folder.
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  int failed = posix_spawnp(&child->pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (failed) child->pid = -1;
  return failed == 0;
}

bool VirtualDisplay::start(const std::string& folder, std::string* error, int width, int height) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    *error = "no pipe";
    return false;
  }
  // The write end must reach the server: it is the one descriptor it keeps.
  fcntl(fds[1], F_SETFD, 0);
  const std::string log = folder + "/xvfb.log";
  const bool started =
      spawn(&fServer,
            {"/usr/bin/Xvfb", "-displayfd", std::to_string(fds[1]), "-noreset", "-nolisten", "tcp",
             "-screen", "0", std::to_string(width) + "x" + std::to_string(height) + "x24"},
            {}, folder, log);
  // With this copy closed, the server holds the write end, so the read below meets the end of the
  // file if the server dies early, without waiting out the 20 seconds.
  close(fds[1]);
  // Xvfb writes the display number once it accepts clients.
  std::string number;
  pollfd readable = {fds[0], POLLIN, 0};
  char c;
  while (started && poll(&readable, 1, 20000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
    number += c;
  close(fds[0]);
  if (number.empty()) {
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    *error = "Xvfb did not start: " + text.str();
    return false;
  }
  // A server that wrote "99" and a newline is named ":99".
  fName = ":" + number;
  return true;
}

bool VirtualDisplay::findWindow(const std::string& pattern, int seconds, XWindow* window) const {
  const std::string search = command("xdotool search --onlyvisible --name " + shellQuote(pattern) +
                                     " getwindowgeometry --shell 2>/dev/null");
  return waitUntil(seconds, [&] {
    // The first window's lines: WINDOW=, X=, Y=, WIDTH=, HEIGHT= and SCREEN=.
    std::istringstream found(runOutput(search));
    XWindow shown;
    int fields = 0;
    // Stopping at SCREEN= keeps a second window's lines from being counted or overwriting the
    // first's. An answer lacking one of the five fields is tried again, and `*window` stays
    // untouched until all are there.
    for (std::string line; std::getline(found, line) && line.compare(0, 7, "SCREEN=") != 0;) {
      const size_t equals = line.find('=');
      if (equals == std::string::npos) continue;
      const std::string key = line.substr(0, equals), value = line.substr(equals + 1);
      if (key == "WINDOW") shown.id = value;
      int* number = key == "X"        ? &shown.x
                    : key == "Y"      ? &shown.y
                    : key == "WIDTH"  ? &shown.width
                    : key == "HEIGHT" ? &shown.height
                                      : nullptr;
      if (number != nullptr) *number = atoi(value.c_str());
      fields += number != nullptr || key == "WINDOW";
    }
    if (fields != 5 || shown.id.empty()) return false;
    *window = shown;
    return true;
  });
}

// Each try takes a new picture into `shown` and counts the pixels that differ from `expected`;
// only a count of exactly "0" succeeds. compare prints the count on standard error, hence the
// redirection. After a timeout `*differing` tells what the last try found.
bool VirtualDisplay::waitForPicture(const std::string& id, const std::string& shown,
                                    const std::string& expected, int seconds,
                                    std::string* differing) const {
  return waitUntil(seconds, [&] {
    if (run(command("import -window " + id + " " + shellQuote(shown) + " 2>/dev/null")) != 0) {
      *differing = "no picture of window " + id;
      return false;
    }
    *differing = runOutput("compare -metric AE " + shellQuote(shown) + " " + shellQuote(expected) +
                           " null: 2>&1");
    return *differing == "0";
  });
}

}  // namespace testsupport
