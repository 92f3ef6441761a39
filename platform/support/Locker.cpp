// BLocker on the shared recursive lock.
#include <Locker.h>

#include <ClockSource.h>

#include "LockCore.h"

BLocker::BLocker() : BLocker("some BLocker", true) {}

BLocker::BLocker(const char* name) : BLocker(name, true) {}

BLocker::BLocker(bool benaphoreStyle) : BLocker("some BLocker", benaphoreStyle) {}

BLocker::BLocker(const char* name, bool /*benaphoreStyle*/)
    : fCore(std::make_shared<platform::LockCore>()), fName(name != nullptr ? name : "") {}

BLocker::~BLocker() { fCore->Kill(); }

status_t BLocker::InitCheck() const { return B_OK; }

// The waiting thread holds its own reference to the lock, so that it fails
// cleanly when the locker is destroyed meanwhile.
bool BLocker::Lock() {
  std::shared_ptr<platform::LockCore> core = fCore;
  return core->Acquire() == B_OK;
}

status_t BLocker::LockWithTimeout(bigtime_t timeout) {
  std::shared_ptr<platform::LockCore> core = fCore;
  if (timeout <= 0) return core->Acquire(B_INFINITE_TIMEOUT, true);
  return core->Acquire(platform::deadline_after(timeout));
}

void BLocker::Unlock() { fCore->Release(); }

thread_id BLocker::LockingThread() const { return fCore->Owner(); }

bool BLocker::IsLocked() const { return fCore->HeldByCaller(); }

int32 BLocker::CountLocks() const { return fCore->Count(); }

int32 BLocker::CountLockRequests() const { return fCore->Requests(); }

const char* BLocker::Name() const { return fName.c_str(); }
