// Scripted menu choices and alert answers, their logs, and the wait of a
// thread for the user's answer.
#include "Scripts.h"

#include <Looper.h>
#include <Window.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>

namespace interface_kit {
namespace {

// Hands scripted answers to the code that shows a menu or an alert, and collects what was shown or
// drawn until someone takes it. The queues and logs share gMutex; answers leave in the order they
// were pushed, and a pop from an empty queue returns false with its outputs untouched. UserWait
// uses none of this state: it has its own mutex and tells the looper when the wait begins and
// ends.
struct MenuChoice {
  std::string label;
  // Tells a null label from an empty one, as both are stored as an empty string.
  bool none;
};

std::mutex gMutex;
std::deque<MenuChoice> gMenuChoices;
std::deque<int32> gAlertAnswers;
std::vector<ChoiceRecord> gMenuLog;
std::vector<ChoiceRecord> gAlertLog;
std::atomic<bool> gDrawLogOn{false};
std::vector<DrawRecord> gDrawLog;

}  // namespace

void PushMenuChoice(const char* label) {
  std::lock_guard<std::mutex> lock(gMutex);
  gMenuChoices.push_back(MenuChoice{label != nullptr ? label : "", label == nullptr});
}

bool PopMenuChoice(std::string* label, bool* none) {
  std::lock_guard<std::mutex> lock(gMutex);
  if (gMenuChoices.empty()) return false;
  *label = gMenuChoices.front().label;
  *none = gMenuChoices.front().none;
  gMenuChoices.pop_front();
  return true;
}

void PushAlertAnswer(int32 index) {
  std::lock_guard<std::mutex> lock(gMutex);
  gAlertAnswers.push_back(index);
}

bool PopAlertAnswer(int32* index) {
  std::lock_guard<std::mutex> lock(gMutex);
  if (gAlertAnswers.empty()) return false;
  *index = gAlertAnswers.front();
  gAlertAnswers.pop_front();
  return true;
}

void ClearScripts() {
  std::lock_guard<std::mutex> lock(gMutex);
  gMenuChoices.clear();
  gAlertAnswers.clear();
}

void RecordMenu(const ChoiceRecord& record) {
  std::lock_guard<std::mutex> lock(gMutex);
  gMenuLog.push_back(record);
}

void RecordAlert(const ChoiceRecord& record) {
  std::lock_guard<std::mutex> lock(gMutex);
  gAlertLog.push_back(record);
}

std::vector<ChoiceRecord> TakeMenuLog() {
  std::lock_guard<std::mutex> lock(gMutex);
  std::vector<ChoiceRecord> log;
  log.swap(gMenuLog);
  return log;
}

std::vector<ChoiceRecord> TakeAlertLog() {
  std::lock_guard<std::mutex> lock(gMutex);
  std::vector<ChoiceRecord> log;
  log.swap(gAlertLog);
  return log;
}

void EnableDrawLog(bool on) {
  std::lock_guard<std::mutex> lock(gMutex);
  gDrawLogOn = on;
  // Records not taken yet are dropped here, so take the log before turning it off.
  if (!on) gDrawLog.clear();
}

bool DrawLogEnabled() { return gDrawLogOn.load(std::memory_order_relaxed); }

void RecordDraw(const DrawRecord& record) {
  std::lock_guard<std::mutex> lock(gMutex);
  // Checked again under the lock: the log may have been turned off since the caller asked
  // DrawLogEnabled, which reads the flag without it.
  if (gDrawLogOn) gDrawLog.push_back(record);
}

std::vector<DrawRecord> TakeDrawLog() {
  std::lock_guard<std::mutex> lock(gMutex);
  std::vector<DrawRecord> log;
  log.swap(gDrawLog);
  return log;
}

UserWait::UserWait() : fLooper(BLooper::LooperForThread(find_thread(nullptr))) {
  if (fLooper != nullptr) fLooper->_BeginUserWait();
}

UserWait::~UserWait() {
  // Ends a wait that got no answer; after an answer this is the second call for the same wait.
  if (fLooper != nullptr) fLooper->_EndUserWait();
}

bool UserWait::Answer(int32 value) {
  std::lock_guard<std::mutex> lock(fMutex);
  if (fDone) return false;
  fDone = true;
  fValue = value;
  // Busy again from now on, before the waiting thread has woken.
  if (fLooper != nullptr) fLooper->_EndUserWait();
  // Notified with fMutex held, so the waiter cannot return from Wait and destroy the condition
  // variable during this call.
  fAnswered.notify_all();
  return true;
}

int32 UserWait::Wait() {
  // Real time: the answer comes from a person or a test thread, never
  // from the test clock.
  BWindow* window = dynamic_cast<BWindow*>(fLooper);
  std::unique_lock<std::mutex> lock(fMutex);
  while (!fDone) {
    if (fAnswered.wait_for(lock, std::chrono::milliseconds(20)) == std::cv_status::timeout &&
        window != nullptr && !fDone) {
      // Unlocked while the window draws, so that Answer need not wait for it; the loop then tests
      // fDone again and catches an answer given meanwhile.
      lock.unlock();
      window->UpdateIfNeeded();
      lock.lock();
    }
  }
  return fValue;
}

}  // namespace interface_kit
