// A std::thread a test starts and then waits for, the wait bounded by time.
// Header only.
#pragma once

#include "deadline.h"

#include <stdio.h>
#include <stdlib.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <utility>

namespace testsupport {

// A std::thread running `body`, joined through joinWithin. A thread still
// running when this goes (a test that failed before joining it, or left
// the join to this, gets ten more seconds: a body near its end can take
// that long on a busy machine) cannot be left behind safely, its body using
// the test's locals, so the destructor then ends the process with the name
// of what hung, after the test's own message; the test never hangs
// silently.
// One owner; joinWithin is called from the thread that made it.
class BoundedThread {
 public:
  BoundedThread(std::string what, std::function<void()> body)
      : fWhat(std::move(what)), fThread([this, body = std::move(body)] {
          body();
          fEnded = true;
        }) {}
  BoundedThread(const BoundedThread&) = delete;
  BoundedThread& operator=(const BoundedThread&) = delete;
  ~BoundedThread() {
    if (fThread.joinable() && !joinWithin(10)) {
      fprintf(stderr, "%s: still running at the end of the test\n", fWhat.c_str());
      fflush(nullptr);
      abort();
    }
  }

  // Waits at most `seconds` for the body to end and joins it; false (and
  // nothing joined) when it had not ended by then.
  bool joinWithin(double seconds) {
    if (!fThread.joinable()) return true;
    if (!waitUntil(
            seconds, [this] { return fEnded.load(); }, std::chrono::milliseconds(2)))
      return false;
    fThread.join();
    return true;
  }

 private:
  std::string fWhat;
  std::atomic<bool> fEnded{false};  // before fThread: set by the body's thread
  std::thread fThread;
};

}  // namespace testsupport
