// The recursive lock of BLocker and BLooper.
#include "LockCore.h"

#include <ClockSource.h>

namespace platform {

status_t LockCore::Acquire(bigtime_t deadline, bool tryOnly) {
  thread_id self = find_thread(nullptr);
  std::unique_lock<std::mutex> lock(fMutex);
  if (fDead) return B_BAD_SEM_ID;
  // Tested before BlockedFor, which is true for the owner too; otherwise a nested call would wait
  // for itself. It also lets the owner nest after ReserveFor names another thread.
  if (fOwner == self) {
    fCount++;
    return B_OK;
  }
  if (BlockedFor(self) && tryOnly) return B_WOULD_BLOCK;
  // Counts threads, not levels: an owner three levels deep with two waiters makes 3.
  fRequests++;
  while (BlockedFor(self) && !fDead) {
    // A timeout fails only if the lock is still blocked; one freed right at the deadline is taken.
    if (clock_wait_until(fCv, lock, deadline) && BlockedFor(self) && !fDead) {
      fRequests--;
      return B_TIMED_OUT;
    }
  }
  if (fDead) {
    fRequests--;
    return B_BAD_SEM_ID;
  }
  fOwner = self;
  fCount = 1;
  return B_OK;
}

bool LockCore::Release() {
  thread_id self = find_thread(nullptr);
  std::lock_guard<std::mutex> lock(fMutex);
  if (fOwner != self || fCount <= 0) return false;
  if (--fCount == 0) {
    fOwner = -1;
    fRequests--;
    notify_waiters(fCv);
  }
  return true;
}

int32 LockCore::ReleaseAll() {
  thread_id self = find_thread(nullptr);
  std::lock_guard<std::mutex> lock(fMutex);
  if (fOwner != self) return 0;
  int32 levels = fCount;
  fCount = 0;
  fOwner = -1;
  // One request, however many levels were held.
  fRequests--;
  notify_waiters(fCv);
  return levels;
}

bool LockCore::ReleaseSingleLevelOf(thread_id owner) {
  std::lock_guard<std::mutex> lock(fMutex);
  // The caller need not be the owner here; nested levels make it refuse and change nothing.
  if (fOwner != owner || fCount != 1) return false;
  fCount = 0;
  fOwner = -1;
  fRequests--;
  notify_waiters(fCv);
  return true;
}

void LockCore::Kill() {
  std::lock_guard<std::mutex> lock(fMutex);
  // Drops only the owner's request; each woken waiter subtracts its own in Acquire.
  if (fOwner >= 0) fRequests--;
  fDead = true;
  fOwner = -1;
  fCount = 0;
  notify_waiters(fCv);
}

void LockCore::ReserveFor(thread_id thread) {
  std::lock_guard<std::mutex> lock(fMutex);
  // The present owner keeps its levels until it releases them.
  fReservedFor = thread;
  notify_waiters(fCv);
}

thread_id LockCore::Owner() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fOwner;
}

int32 LockCore::Count() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fCount;
}

int32 LockCore::Requests() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fRequests;
}

bool LockCore::HeldByCaller() const {
  thread_id self = find_thread(nullptr);
  std::lock_guard<std::mutex> lock(fMutex);
  return fOwner == self;
}

}  // namespace platform
