// Runs the port layer as the program runs it, for tests: the program's entry
// (zkguiMain) on a thread that stands for the main thread, the test's own
// function as the modeller's logic (mainApp) on the logic thread, and
// optionally a function on the test's thread meanwhile (once the logic has
// begun). Include it in one file per test program: it defines mainApp.
#pragma once

#include <stdio.h>
#include <stdlib.h>

#include <functional>
#include <future>
#include <thread>

#include "mainapp.h"
#include "boundedthread.h"
#include "zkbe_app.h"

namespace porttest {

struct Run {
  std::function<void()> logic;
  std::promise<void> started;
};

inline Run *&current() {
  static Run *run = nullptr;
  return run;
}

// Returns once the program has ended (the logic function returned and the
// application quit). A program whose logic never began ends the process
// with a message saying what it saw instead: what the test checks after it
// would otherwise pass without anything having run.
inline void runPort(std::function<void()> logic, std::function<void()> outside = {}) {
  Run run;
  run.logic = std::move(logic);
  std::future<void> started = run.started.get_future();
  current() = &run;
  testsupport::BoundedThread mainThread("the program's main thread", [] { zkguiMain(); });
  if (started.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
    // Benchmarks use this too, without the test framework: the message
    // goes to the error output and the process ends, failing the test.
    fprintf(stderr, "waited 30 s for the program's logic (mainApp) to begin; %s\n",
            mainThread.joinWithin(0) ? "the program's entry had returned without starting it"
                                     : "the program's main thread was still starting");
    fflush(nullptr);
    abort();
  }
  if (outside) outside();
  // A hang is told here, and the thread's guard then ends the process
  // naming it.
  if (!mainThread.joinWithin(60))
    fprintf(stderr, "the program had not ended 60 s after it started (logic, then quit)\n");
  current() = nullptr;
}

}  // namespace porttest

int mainApp(int, char **) {
  porttest::Run *run = porttest::current();
  run->started.set_value();
  if (run->logic) run->logic();
  return 0;
}
