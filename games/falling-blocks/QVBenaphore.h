// The porting layer's benaphore: an atomic counter in front of a semaphore,
// with a quit operation that wakes every waiter with a refusal.
//
// Acquire returns false once the lock has been quit (the caller then skips
// the guarded work and does not release). The destructor releases every
// waiter and deletes the semaphore. Safe from any thread.
#pragma once

#include <OS.h>

#include <atomic>

class QV_Benaphore {
 public:
  explicit QV_Benaphore(const char* name, int32 count = 1);
  ~QV_Benaphore();
  QV_Benaphore(const QV_Benaphore&) = delete;
  QV_Benaphore& operator=(const QV_Benaphore&) = delete;

  bool Acquire();
  void Release();
  int32 Count() const { return fCount.load(); }
  void Quit();
  // Lets a quit lock be taken again, with its first count: no thread may
  // hold it or be about to (a refused Acquire after Quit leaves its claim
  // on the count).
  void Reopen();

 private:
  std::atomic<int32> fCount;
  const int32 fInitialCount;
  sem_id fSem;
  std::atomic<bool> fRunning;
};

// The sound output driver's counting form: the same lock with an initial
// count.
class Benaphore : public QV_Benaphore {
 public:
  Benaphore(const char* name, int32 count) : QV_Benaphore(name, count) {}
};
