// BAutolock: locks a BLocker or a BLooper for the length of a scope.
// IsLocked() tells whether the lock was taken (a looper that has quit
// cannot be locked).
#pragma once

#include <Locker.h>

class BLooper;

class BAutolock {
 public:
  explicit BAutolock(BLocker* locker)
      : fObject(locker), fUnlock(&UnlockLocker), fLocked(locker != nullptr && locker->Lock()) {}
  explicit BAutolock(BLocker& locker) : BAutolock(&locker) {}
  // Defined with BLooper in the application kit.
  explicit BAutolock(BLooper* looper);
  explicit BAutolock(BLooper& looper);
  ~BAutolock() { Unlock(); }

  BAutolock(const BAutolock&) = delete;
  BAutolock& operator=(const BAutolock&) = delete;

  bool IsLocked() const { return fLocked; }
  void Unlock() {
    if (fLocked) {
      fLocked = false;
      fUnlock(fObject);
    }
  }

 private:
  static void UnlockLocker(void* object) { static_cast<BLocker*>(object)->Unlock(); }

  void* fObject;
  void (*fUnlock)(void*);
  bool fLocked;
};
