// Waiting for a kernel thread to end, bounded by time, for the tests of
// programs on the platform's kits. Header only; the test links the kernel.
#pragma once

#include <OS.h>
#include <gtest/gtest.h>

#include "deadline.h"

namespace testsupport {

// Waits at most `seconds` for a started (resumed) kernel thread to end and
// gives its exit value like wait_for_thread. A failure says what the thread
// still was: a thread nobody resumed never ends by itself.
inline ::testing::AssertionResult kernelThreadEnds(thread_id thread, double seconds,
                                                   status_t* exitValue = nullptr) {
  thread_info info;
  if (waitUntil(
          seconds, [&] { return get_thread_info(thread, &info) == B_BAD_THREAD_ID; },
          std::chrono::milliseconds(2)))
    return wait_for_thread(thread, exitValue) == B_OK
               ? ::testing::AssertionSuccess()
               : ::testing::AssertionFailure() << "thread " << thread << " is unknown";
  return ::testing::AssertionFailure()
         << "waited " << seconds << " s for thread " << thread << " (\"" << info.name
         << "\") to end; it was still "
         << (info.state == B_THREAD_SUSPENDED ? "suspended" : "running");
}

}  // namespace testsupport
