// Runs part of a test in a forked child process: for what changes the whole
// process (signal handling, limits, the allocator's report) and for what
// could hang, which the child's alarm then ends.
#pragma once

#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

// Runs body in a child that an alarm ends after the given seconds. Returns the
// child's exit status (0 when body returns), 128 + the number of the signal
// that ended it, or -1 when there was no child.
template <typename Body>
int runInChild(Body body, unsigned seconds = 60) {
  fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    alarm(seconds);
    body();
    exit(0);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// In a child: runs this test program again, fresh, for the one test named
// (a disabled one, "Suite.DISABLED_Name", that only this asks for). Returns
// only when the program could not be started.
inline void execThisTest(const char* test) {
  const std::string filter = std::string("--gtest_filter=") + test;
  execl("/proc/self/exe", "test", filter.c_str(), "--gtest_also_run_disabled_tests",
        (char*)nullptr);
}
