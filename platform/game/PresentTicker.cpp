// The presenting thread's loop and its stop.
#include "PresentTicker.h"

#include <DirectWindow.h>

#include <chrono>
#include <utility>

namespace game_kit {

namespace {
// Runs the given work on one thread, with a wait of up to 16667 microseconds (a sixtieth of a
// second) before each call, until Stop.
constexpr auto kTick = std::chrono::microseconds(16667);
}  // namespace

PresentTicker::~PresentTicker() { Stop(); }

void PresentTicker::Start(std::function<void()> work) {
  fThread = std::thread([this, work = std::move(work)] {
    std::unique_lock<std::mutex> hold(fLock);
    while (!fQuit) {
      fWake.wait_for(hold, kTick);
      if (fQuit) break;
      if (!AutoPresent()) continue;
      // Released so that Stop can set fQuit during the work; its join then waits for that call to
      // return.
      hold.unlock();
      work();
      hold.lock();
    }
  });
}

void PresentTicker::Stop() {
  {
    std::lock_guard<std::mutex> hold(fLock);
    fQuit = true;
  }
  fWake.notify_all();
  if (fThread.joinable()) fThread.join();
}

}  // namespace game_kit
