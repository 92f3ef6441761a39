// The program on a real display: Trelliant started with the sdl backend on
// a virtual X server shows its window, a screenshot of that window is not
// blank, and Command+Q (Alt on an X keyboard) ends it cleanly. The
// screenshot is left beside the test program as trelliant_xvfb.png.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "peer.h"
#include "pnm.h"
#include "tempdir.h"

extern char **environ;

namespace {

using testsupport::runOutput;
using testsupport::shellQuote;

// A descriptor that becomes readable when the process ends; -1 on failure.
int pidfdOf(pid_t pid) { return (int)syscall(SYS_pidfd_open, pid, 0); }

// A child process that is killed and reaped if the test leaves it running.
struct Child {
  pid_t pid = -1;
  int status = 0;
  ~Child() { stop(SIGKILL); }
  bool running() {
    if (pid < 0) return false;
    if (waitpid(pid, &status, WNOHANG) == pid) pid = -1;
    return pid >= 0;
  }
  // Waits at most `seconds` for it to end: its pidfd becomes readable then.
  bool waitExit(int seconds) {
    if (pid < 0) return true;
    int fd = pidfdOf(pid);
    if (fd >= 0) {
      pollfd ended = {fd, POLLIN, 0};
      poll(&ended, 1, seconds * 1000);
      close(fd);
    }
    return !running();
  }
  void stop(int signal) {
    if (pid < 0) return;
    kill(pid, signal);
    waitpid(pid, &status, 0);
    pid = -1;
  }
};

// Starts argv in `folder` with the given extra environment (replacing
// variables of the same names), its output going to `log`. Descriptors made
// without close-on-exec are inherited.
bool spawn(Child *child, const std::vector<std::string> &argv, const std::vector<std::string> &env,
           const std::string &folder, const std::string &log) {
  std::vector<std::string> environment;
  for (char **e = environ; *e; e++) {
    std::string entry = *e;
    bool replaced = false;
    for (const std::string &mine : env)
      replaced |= entry.compare(0, mine.find('=') + 1, mine, 0, mine.find('=') + 1) == 0;
    if (!replaced) environment.push_back(entry);
  }
  environment.insert(environment.end(), env.begin(), env.end());
  std::vector<char *> args, envp;
  for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
  args.push_back(nullptr);
  for (const std::string &e : environment) envp.push_back(const_cast<char *>(e.c_str()));
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  int failed = posix_spawn(&child->pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (failed) child->pid = -1;
  return failed == 0;
}

// The program that takes screenshots: ImageMagick's import.
std::string importTool() {
  if (access("/usr/bin/import-im6.q16", X_OK) == 0) return "/usr/bin/import-im6.q16";
  return testsupport::haveTool("import") ? "import" : "";
}

struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
};

Geometry parseGeometry(const std::string &shell) {
  Geometry g;
  std::istringstream in(shell);
  std::string line;
  while (std::getline(in, line)) {
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = line.substr(0, eq);
    int value = atoi(line.c_str() + eq + 1);
    if (key == "X") g.x = value;
    if (key == "Y") g.y = value;
    if (key == "WIDTH") g.width = value;
    if (key == "HEIGHT") g.height = value;
  }
  return g;
}

// The distinct colours of the window's area of a screenshot.
std::set<uint32_t> coloursIn(const testsupport::Image &shot, const Geometry &g) {
  std::set<uint32_t> colours;
  for (int y = g.y; y < g.y + g.height && y < shot.height; y++)
    for (int x = g.x; x < g.x + g.width && x < shot.width; x++)
      if (x >= 0 && y >= 0) colours.insert(shot.at(x, y));
  return colours;
}

}  // namespace

TEST(TrelliantOnX, ShowsItsWindowAndQuitsOnCommandQ) {
  REQUIRE_TOOL("/usr/bin/Xvfb", "xvfb");
  std::string import = importTool();
  if (import.empty()) FAIL() << "import is missing: install the Debian package imagemagick";
  REQUIRE_TOOL("xdotool", "xdotool");

  testsupport::TempDir dir;
  // The server picks a free display and writes its number to the pipe. It
  // must not reset when its last client leaves: the program's connection
  // would then be refused if a search of ours had just ended.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  Child xvfb;
  ASSERT_TRUE(spawn(&xvfb,
                    {"/usr/bin/Xvfb", "-displayfd", std::to_string(fds[1]), "-noreset", "-nolisten",
                     "tcp", "-screen", "0", "1024x768x24"},
                    {}, dir.path(), dir.file("xvfb.log")));
  close(fds[1]);
  std::string number;
  pollfd readable = {fds[0], POLLIN, 0};
  char c;
  while (poll(&readable, 1, 20000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  ASSERT_FALSE(number.empty()) << "Xvfb did not start: "
                               << testsupport::readFile(dir.file("xvfb.log"));
  std::string display = ":" + number;
  // Every tool run on the display is bounded in time.
  std::string x = "DISPLAY=" + display + " timeout 20 ";

  // The sanitizer build would report the display libraries' own leftovers
  // at exit; the program's leaks are the allocator's report's business.
  const char *asan = getenv("ASAN_OPTIONS");
  std::string asanOptions = std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0";
  Child program;
  ASSERT_TRUE(spawn(&program, {TRELLIANT_PROGRAM},
                    {"DISPLAY=" + display, "SUITE_BACKEND=sdl", asanOptions}, dir.path(),
                    dir.file("trelliant.log")));
  auto log = [&] { return testsupport::readFile(dir.file("trelliant.log")); };

  // xdotool waits until the window is there (at most the 20 s of x).
  std::string found =
      runOutput(x + "xdotool search --sync --onlyvisible --name '^Trelliant$' 2>/dev/null");
  std::string window = found.substr(0, found.find('\n'));
  ASSERT_FALSE(window.empty()) << "no Trelliant window appeared (the program "
                               << (program.running() ? "runs" : "ended") << ", status "
                               << program.status << "); windows on the display:\n"
                               << runOutput(x + "xwininfo -root -tree 2>&1") << "program output:\n"
                               << log();
  Geometry g = parseGeometry(runOutput(x + "xdotool getwindowgeometry --shell " + window));
  EXPECT_EQ(g.width, 322);  // 320 x 200 inside, the view's inclusive frame
  EXPECT_EQ(g.height, 202);

  // Shots of the whole screen until the window's area shows the stand-in's
  // picture: the light grey window colour, the white panel and more.
  std::set<uint32_t> colours;
  std::string shot = dir.file("screen.ppm");
  for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
       std::chrono::steady_clock::now() < end;) {
    testsupport::Image image;
    if (testsupport::run(x + import + " -window root " + shellQuote(shot) + " 2>/dev/null") == 0 &&
        testsupport::readPnm(shot, image)) {
      colours = coloursIn(image, g);
      if (colours.count(0xCCCCCC) && colours.count(0xFFFFFF) && colours.size() >= 3) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  EXPECT_TRUE(colours.count(0xCCCCCC)) << "the window's grey is not on the screen";
  EXPECT_TRUE(colours.count(0xFFFFFF)) << "the white panel is not on the screen";
  EXPECT_GE(colours.size(), 3u) << "the window is blank";
  testsupport::run(testsupport::imageMagick() + " " + shellQuote(shot) + " -crop " +
                   std::to_string(g.width) + "x" + std::to_string(g.height) + "+" +
                   std::to_string(g.x) + "+" + std::to_string(g.y) +
                   " +repage " + shellQuote(testsupport::besideProgram("trelliant_xvfb.png")) +
                   " 2>/dev/null");

  // Command+Q with the pointer in the window ends the stand-in's loop and
  // the program.
  testsupport::run(x + "xdotool mousemove --sync " + std::to_string(g.x + g.width / 2) + " " +
                   std::to_string(g.y + g.height / 2));
  testsupport::run(x + "xdotool key alt+q");
  ASSERT_TRUE(program.waitExit(20)) << "the program did not quit; output:\n" << log();
  EXPECT_TRUE(WIFEXITED(program.status) && WEXITSTATUS(program.status) == 0)
      << "status " << program.status << "; output:\n"
      << log();
  xvfb.stop(SIGTERM);
}
