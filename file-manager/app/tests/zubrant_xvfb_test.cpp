// The program on a real display: Zubrant started with the sdl backend on a
// virtual X server in a sandbox home, on a folder given on its command
// line, shows its two panes; xdotool opens File and clicks Quit, and the
// program ends having written its settings with the folders it showed. A
// screenshot of each stage is left beside the test program
// (zubrant_xvfb_*.png).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "peer.h"
#include "tempdir.h"

extern char** environ;

namespace {

using testsupport::besideProgram;
using testsupport::run;
using testsupport::runOutput;
using testsupport::shellQuote;

// A process that is killed and reaped if the test leaves it running.
struct Child {
  pid_t pid = -1;
  ~Child() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  // Waits at most `seconds` for it to end; true when it did.
  bool WaitExit(int seconds) {
    int fd = (int)syscall(SYS_pidfd_open, pid, 0);
    if (fd >= 0) {
      pollfd ended = {fd, POLLIN, 0};
      poll(&ended, 1, seconds * 1000);
      close(fd);
    }
    if (waitpid(pid, nullptr, WNOHANG) != pid) return false;
    pid = -1;
    return true;
  }
};

// Starts argv with the extra environment (replacing variables of the same
// names), its output going to `log`. Descriptors made without close-on-exec
// are inherited.
bool Spawn(Child* child, const std::vector<std::string>& argv, const std::vector<std::string>& env,
           const std::string& log) {
  std::vector<std::string> environment(env);
  for (char** e = environ; *e; e++) {
    std::string entry = *e;
    bool replaced = false;
    for (const std::string& mine : env)
      replaced |= entry.compare(0, mine.find('=') + 1, mine, 0, mine.find('=') + 1) == 0;
    if (!replaced) environment.push_back(entry);
  }
  std::vector<char*> args, envp;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  int failed = posix_spawnp(&child->pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (failed) child->pid = -1;
  return failed == 0;
}

TEST(ZubrantOnXvfb, StartsOnTheGivenFolderAndQuitsFromTheMenuSavingItsPanes) {
  REQUIRE_TOOL("Xvfb", "xvfb");
  REQUIRE_TOOL("xdotool", "xdotool");
  REQUIRE_TOOL("import", "imagemagick");
  testsupport::TempDir tmp;
  std::string home = tmp.file("home"), config = tmp.file("config");
  mkdir(home.c_str(), 0755);
  mkdir((home + "/docs").c_str(), 0755);
  mkdir(config.c_str(), 0755);
  ASSERT_TRUE(testsupport::writeFile(home + "/hello.txt", "hi\n"));

  // The server tells the display it took through a pipe.
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  Child server;
  ASSERT_TRUE(Spawn(&server,
                    {"Xvfb", "-displayfd", std::to_string(pipeFds[1]), "-screen", "0",
                     "1024x768x24", "-nolisten", "tcp"},
                    {}, tmp.file("xvfb.log")));
  close(pipeFds[1]);
  char number[16] = {0};
  pollfd ready = {pipeFds[0], POLLIN, 0};
  ASSERT_EQ(poll(&ready, 1, 20000), 1) << "Xvfb did not start";
  ASSERT_GT(read(pipeFds[0], number, sizeof number - 1), 0);
  close(pipeFds[0]);
  std::string display = ":" + std::to_string(atoi(number));
  std::string x = "DISPLAY=" + display + " ";

  Child program;
  ASSERT_TRUE(Spawn(&program, {ZUBRANT, home + "/docs"},
                    {"DISPLAY=" + display, "SUITE_BACKEND=sdl", "HOME=" + home,
                     "XDG_CONFIG_HOME=" + config, "XDG_DATA_HOME=" + tmp.file("data")},
                    tmp.file("zubrant.log")));
  // A search dies of an X error when a window goes while it looks (the
  // program's start-up windows): it is run again until it finds the window.
  const std::string search = "xdotool search --sync --onlyvisible --name " +
                             shellQuote("^Zubrant v0\\.7\\.2$") + " 2>/dev/null | head -n 1";
  std::string id = runOutput(x + "timeout 30 sh -c " +
                             shellQuote("until found=$(" + search + ") && [ -n \"$found\" ]; do :; done; "
                                        "echo \"$found\""));
  ASSERT_FALSE(id.empty()) << "no window";
  id.pop_back();
  std::string geometry = runOutput(x + "xdotool getwindowgeometry --shell " + id);
  int left = 0, top = 0;
  sscanf(geometry.c_str() + geometry.find("X="), "X=%d\nY=%d", &left, &top);
  std::string shot1 = besideProgram("zubrant_xvfb_01_started.png");
  ASSERT_EQ(run(x + "import -window root " + shellQuote(shot1)), 0);

  // File > Quit, as a person clicks them.
  run(x + "xdotool mousemove " + std::to_string(left + 16) + " " + std::to_string(top + 8) +
      " click 1");
  std::string shot2 = besideProgram("zubrant_xvfb_02_file_menu.png");
  run(x + "import -window root " + shellQuote(shot2));
  run(x + "xdotool mousemove " + std::to_string(left + 30) + " " + std::to_string(top + 29) +
      " click 1");
  ASSERT_TRUE(program.WaitExit(30)) << "the program did not quit";

  // The first pane showed the folder of the command line, the second home.
  std::string pref = config + "/Zubrant/Zubrant.pref";
  EXPECT_EQ(runOutput(std::string("python3 ") + PREFREAD + " " + pref + " NumPanes Pane0 Pane1"),
            "NumPanes=2\nPane0=" + home + "/docs\nPane1=" + home + "\n");
}

}  // namespace
