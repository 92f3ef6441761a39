// Running part of a test in a forked child with a deadline: for what could
// hang (an open() on a FIFO, a read that never ends) and for what changes the
// whole process (file-size limits, signal handling). Header only.
#pragma once

#include "xdisplay.h"

#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

// What runInChildWithin returns when the child had not ended in time (it is
// then killed) or could not be started.
constexpr int kChildHung = -1;

// Runs `body` (returning an int) in a forked child and waits at most
// `seconds` for it. Returns body's result as the child's exit status (0..255),
// 128 + the signal that ended the child, or kChildHung.
template <typename Body>
int runInChildWithin(int seconds, Body body) {
  fflush(nullptr);
  Child child;
  child.pid = fork();
  if (child.pid < 0) return kChildHung;
  if (child.pid == 0) _exit(body());
  if (!child.waitExit(seconds)) return kChildHung;
  if (WIFSIGNALED(child.status)) return 128 + WTERMSIG(child.status);
  return WIFEXITED(child.status) ? WEXITSTATUS(child.status) : kChildHung;
}

}  // namespace testsupport
