// The recursive lock behind BLocker and BLooper::Lock. It lives in shared
// ownership so that a thread waiting for it survives the object that owned
// it being destroyed: Kill() wakes every waiter, which then fails.
#pragma once

#include <OS.h>

#include <condition_variable>
#include <mutex>

namespace platform {

class LockCore {
 public:
  // Takes the lock for the calling thread (recursively for its owner),
  // waiting until `deadline` (system_time() base). B_OK; B_TIMED_OUT after
  // the deadline; with `tryOnly`, B_WOULD_BLOCK at once when another thread
  // holds it; B_BAD_SEM_ID once killed.
  status_t Acquire(bigtime_t deadline = B_INFINITE_TIMEOUT, bool tryOnly = false);
  // Gives one level back; false when the caller does not hold the lock.
  bool Release();
  // Gives back every level the caller holds and returns how many it held.
  int32 ReleaseAll();
  // Frees the lock when `owner` holds exactly one level (a looper's
  // constructor lock, given up by Run() on another thread). True if freed.
  bool ReleaseSingleLevelOf(thread_id owner);
  // Fails every current and later Acquire. The owner's levels are dropped.
  void Kill();
  // From now on only `thread` may take the lock; every other caller waits
  // (a try fails with B_WOULD_BLOCK) until Kill() fails it. A looper quit
  // from another thread is handed to its own thread this way, so that no
  // waiter slips in between the quit and the looper's end.
  void ReserveFor(thread_id thread);

  thread_id Owner() const;
  int32 Count() const;     // levels held by the owner
  int32 Requests() const;  // threads holding or waiting for the lock
  bool HeldByCaller() const;

 private:
  mutable std::mutex fMutex;
  std::condition_variable fCv;
  thread_id fOwner = -1;
  int32 fCount = 0;
  int32 fRequests = 0;
  thread_id fReservedFor = -1;
  bool fDead = false;

  // Held by another thread, or reserved for one (fMutex held).
  bool BlockedFor(thread_id self) const {
    return fOwner >= 0 || (fReservedFor >= 0 && fReservedFor != self);
  }
};

}  // namespace platform
