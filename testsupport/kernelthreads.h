// Waiting for a kernel thread to end, bounded by time, for the tests of
// programs on the platform's kits. Header only; the test links the kernel.
#pragma once

#include <OS.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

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

// wait_for_thread itself, bounded by `seconds`: for a thread that may never
// have been resumed (the wait starts it) and for tests of the wait. The
// wait runs on a helper thread holding nothing of the caller's, so one that
// never returns is left behind and the failure says so. Succeeds when the
// wait returned B_OK; the exit value is stored then.
inline ::testing::AssertionResult waitForThreadWithin(thread_id thread, double seconds,
                                                      status_t* exitValue = nullptr) {
  struct Wait {
    status_t result = B_ERROR;
    status_t value = 0;
    std::atomic<bool> done{false};
  };
  auto wait = std::make_shared<Wait>();
  std::thread([wait, thread] {
    wait->result = wait_for_thread(thread, &wait->value);
    wait->done = true;
  }).detach();
  if (!waitUntil(
          seconds, [&] { return wait->done.load(); }, std::chrono::milliseconds(2)))
    return ::testing::AssertionFailure()
           << "wait_for_thread(" << thread << ") had not returned in " << seconds << " s";
  if (wait->result != B_OK)
    return ::testing::AssertionFailure()
           << "wait_for_thread(" << thread << ") gave " << wait->result;
  if (exitValue != nullptr) *exitValue = wait->value;
  return ::testing::AssertionSuccess();
}

}  // namespace testsupport
