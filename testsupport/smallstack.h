// Threads with a small stack, for tests that a walk keeps no stack frame
// per level: one run on its own small stack, or every thread made while a
// scope lasts (a program's own worker threads). Header only.
#pragma once

#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include <functional>

namespace testsupport {

// Runs `body` on a thread with a stack of `bytes` and waits for it; when it
// has not ended within two minutes the program ends, naming `what` (the
// body uses the caller's locals, so it cannot be left behind). False when
// the thread could not be made.
inline bool runOnSmallStack(size_t bytes, const char* what, std::function<void()> body) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  if (pthread_attr_setstacksize(&attributes, bytes) != 0) {
    pthread_attr_destroy(&attributes);
    return false;
  }
  pthread_t thread;
  auto run = [](void* argument) -> void* {
    (*static_cast<std::function<void()>*>(argument))();
    return nullptr;
  };
  const int made = pthread_create(&thread, &attributes, run, &body);
  pthread_attr_destroy(&attributes);
  if (made != 0) return false;
  struct timespec deadline;
  clock_gettime(CLOCK_REALTIME, &deadline);
  deadline.tv_sec += 120;
  if (pthread_timedjoin_np(thread, nullptr, &deadline) != 0) {
    fprintf(stderr, "%s: still running after two minutes\n", what);
    abort();
  }
  return true;
}

// While one lives, threads made without a stack size of their own get
// `bytes` of stack. Make one only while the test's own threads are idle.
class ScopedThreadStack {
 public:
  explicit ScopedThreadStack(size_t bytes) {
    pthread_getattr_default_np(&fSaved);
    pthread_attr_t small;
    pthread_getattr_default_np(&small);
    pthread_attr_setstacksize(&small, bytes);
    fSet = pthread_setattr_default_np(&small) == 0;
    pthread_attr_destroy(&small);
  }
  ~ScopedThreadStack() {
    pthread_setattr_default_np(&fSaved);
    pthread_attr_destroy(&fSaved);
  }
  ScopedThreadStack(const ScopedThreadStack&) = delete;
  ScopedThreadStack& operator=(const ScopedThreadStack&) = delete;
  bool Set() const { return fSet; }

 private:
  pthread_attr_t fSaved;
  bool fSet = false;
};

}  // namespace testsupport
