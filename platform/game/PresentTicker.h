// The presenting thread of direct windows and window screens: the tick that
// copies a frame buffer into its window about 60 times a second.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace game_kit {

// Calls its work every tick while AutoPresent holds, on a thread of its own
// and outside its lock. The owner stops it before anything the work touches
// goes away; the destructor stops it too.
class PresentTicker {
 public:
  PresentTicker() = default;
  PresentTicker(const PresentTicker&) = delete;
  PresentTicker& operator=(const PresentTicker&) = delete;
  ~PresentTicker();

  // Starts the thread; called once.
  void Start(std::function<void()> work);
  // Ends the thread and waits for it; later calls do nothing.
  void Stop();

 private:
  std::mutex fLock;
  std::condition_variable fWake;
  bool fQuit = false;
  std::thread fThread;
};

}  // namespace game_kit
