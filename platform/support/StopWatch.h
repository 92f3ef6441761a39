// BStopWatch: measures the time of a scope on the kits' clock and, unless
// silent, prints it to standard output when it is destroyed.
//
// Time is system_time(), so a test's virtual clock drives it. A suspended
// watch does not count the time until Resume. No locking: one thread uses
// a watch.
#pragma once

#include <OS.h>

#include <string>

class BStopWatch {
 public:
  explicit BStopWatch(const char* name, bool silent = false);
  virtual ~BStopWatch();

  void Suspend();
  void Resume();
  bigtime_t ElapsedTime() const;
  // Starts again from zero, running.
  void Reset();
  const char* Name() const;

  BStopWatch(const BStopWatch&) = delete;
  BStopWatch& operator=(const BStopWatch&) = delete;

 private:
  std::string fName;
  bigtime_t fStart;       // when the running stretch began
  bigtime_t fBanked = 0;  // time of the stretches before it
  bool fSuspended = false;
  bool fSilent;
};
