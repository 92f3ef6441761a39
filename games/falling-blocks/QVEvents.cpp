// The key and mouse event queue of the porting layer.
#include "QVEvents.h"

#include "QVBenaphore.h"

#include <atomic>
#include <deque>
#include <memory>

namespace {

// Holds key and mouse events in one queue, oldest first, between the calls that report input and
// QV_RemoveFromEventList. The queue calls go through locked(), which gives -1 unless the handler
// runs and "Event Ben" is granted. The last mouse position and buttons are kept beside the queue,
// so a key record also tells where the mouse was; value is the key, and 0 in mouse records.
struct Event {
  int32 kind, value, x, y, buttons;
};

std::unique_ptr<QV_Benaphore> gEventBen;
std::deque<Event> gEvents;
std::atomic<bool> qv_runEvent{false};
int32 qv_lmx = 0, qv_lmy = 0, qv_lmb = 0;

// Runs `work` under "Event Ben"; -1 when the queue is not running or the
// lock refuses.
template <typename Work>
int locked(Work work) {
  if (!qv_runEvent.load() || !gEventBen->Acquire()) return -1;
  int result = work();
  gEventBen->Release();
  return result;
}

}  // namespace

void QV_StartEventHandler() {
  if (gEventBen) return;
  gEventBen.reset(new QV_Benaphore("Event Ben"));
  qv_runEvent = true;
}

void QV_StopEventHandler() {
  if (!gEventBen) return;
  qv_runEvent = false;
  // Once the flag is down, taking the lock waits for a call that holds it to finish before the
  // lock is deleted.
  if (gEventBen->Acquire()) gEventBen->Release();
  gEventBen.reset();
  gEvents.clear();
}

int QV_KeyEvent(bool pressed, int32 key) {
  return locked([&] {
    gEvents.push_back(
        Event{pressed ? QV_KEY_PRESSED : QV_KEY_RELEASED, key, qv_lmx, qv_lmy, qv_lmb});
    return 0;
  });
}

int QV_MouseDownEvent(int32 buttons) {
  return locked([&] {
    qv_lmb = buttons;
    gEvents.push_back(Event{QV_MOUSE_DOWN, 0, qv_lmx, qv_lmy, buttons});
    return 0;
  });
}

int QV_MouseUpEvent(int32 buttons) {
  return locked([&] {
    gEvents.push_back(Event{QV_MOUSE_UP, 0, qv_lmx, qv_lmy, buttons});
    // The record names the released buttons, and only then do they leave the held mask: 3 held and
    // 1 released leaves 2.
    qv_lmb &= ~buttons;
    return 0;
  });
}

int QV_MouseMoveEvent(int32 x, int32 y) {
  return locked([&] {
    qv_lmx = x;
    qv_lmy = y;
    // An updated record keeps its place, even ahead of later key records, so at most one move per
    // button mask waits.
    for (auto it = gEvents.rbegin(); it != gEvents.rend(); ++it) {
      if (it->kind == QV_MOUSE_MOVED && it->buttons == qv_lmb) {
        it->x = x;
        it->y = y;
        return 0;
      }
    }
    gEvents.push_back(Event{QV_MOUSE_MOVED, 0, x, y, qv_lmb});
    return 0;
  });
}

int QV_RemoveFromEventList(int32* kind, int32* value, int32* x, int32* y, int32* buttons) {
  return locked([&] {
    // On -1 the caller's variables are left untouched.
    if (gEvents.empty()) return -1;
    const Event event = gEvents.front();
    gEvents.pop_front();
    *kind = event.kind;
    *value = event.value;
    *x = event.x;
    *y = event.y;
    *buttons = event.buttons;
    return 0;
  });
}

bool QV_EventPending() {
  return locked([] { return gEvents.empty() ? -1 : 0; }) == 0;
}

int32 QV_GetLastMouse(int32* x, int32* y, int32* buttons) {
  *x = qv_lmx;
  *y = qv_lmy;
  *buttons = qv_lmb;
  return qv_lmb;
}
