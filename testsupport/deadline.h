// Deadlines for tests: waiting for a condition bounded by time, and running
// part of a test in a forked child with a deadline, for what could hang (an
// open() on a FIFO, a read that never ends) and for what changes the whole
// process (file-size limits, signal handling). Header only.
#pragma once

#include "xdisplay.h"

#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace testsupport {

// Asks `look` (returning bool) until it answers true or `seconds` have
// passed, pausing `pause` between looks; it looks once at least, however
// short the time. True when it answered true. A wait is bounded by time,
// never by a count of looks, which a busy machine makes arbitrarily long or
// short: the caller keeps what the last look saw to say in its message.
template <typename Look>
bool waitUntil(double seconds, Look look,
               std::chrono::milliseconds pause = std::chrono::milliseconds(20)) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    if (look()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(pause);
  }
}

// What runInChildWithin returns when the child had not ended in time (it is
// then killed) or could not be started.
constexpr int kChildHung = -1;

// The time a child that should end at once gets before it counts as hung:
// what takes a fraction of a second on a quiet machine can take many
// seconds when every core is busy and the disk is flushing, while a real
// hang (an open() on a FIFO) never ends at all.
constexpr int kHangSeconds = 30;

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
