// The benaphore lock of the porting layer.
#include "QVBenaphore.h"

QV_Benaphore::QV_Benaphore(const char* name, int32 count)
    : fCount(count), fInitialCount(count), fSem(create_sem(0, name)), fRunning(true) {}

QV_Benaphore::~QV_Benaphore() {
  while (fCount.load() <= 0) Release();
  delete_sem(fSem);
}

bool QV_Benaphore::Acquire() {
  // The old count decides: 1 or more means the lock was free and the semaphore is left alone,
  // otherwise the caller queues. A count of -2 means two waiters.
  if (fCount.fetch_sub(1) >= 1) return fRunning.load();
  if (!fRunning.load()) {
    fCount.fetch_add(1);  // never queued: undo the claim
    return false;
  }
  acquire_sem(fSem);
  return fRunning.load();
}

void QV_Benaphore::Release() {
  if (fCount.fetch_add(1) < 0) release_sem(fSem);
}

void QV_Benaphore::Reopen() {
  fCount.store(fInitialCount);
  fRunning.store(true);
}

void QV_Benaphore::Quit() {
  // Cleared before the wake-ups, so a woken waiter reads false.
  fRunning.store(false);
  while (fCount.load() < 0) Release();
}
