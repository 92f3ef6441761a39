// BLocker: a recursive lock. The thread that holds it may lock it again;
// it is free after as many Unlocks as Locks. Lock fails (false) once the
// locker is being destroyed.
#pragma once

#include <OS.h>

#include <memory>
#include <string>

namespace platform {
class LockCore;
}

class BLocker {
 public:
  BLocker();
  explicit BLocker(const char* name);
  explicit BLocker(bool benaphoreStyle);
  BLocker(const char* name, bool benaphoreStyle);
  virtual ~BLocker();

  BLocker(const BLocker&) = delete;
  BLocker& operator=(const BLocker&) = delete;

  status_t InitCheck() const;
  bool Lock();
  // A relative timeout: B_OK, B_TIMED_OUT, or B_WOULD_BLOCK for a timeout
  // of 0 when another thread holds the lock.
  status_t LockWithTimeout(bigtime_t timeout);
  void Unlock();

  thread_id LockingThread() const;
  // True when the calling thread holds the lock.
  bool IsLocked() const;
  int32 CountLocks() const;
  int32 CountLockRequests() const;
  const char* Name() const;

 private:
  std::shared_ptr<platform::LockCore> fCore;
  std::string fName;
};
