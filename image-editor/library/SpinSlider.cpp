// SpinSlider: the slider, its spin control, the bar layout and the repeat
// thread that re-notifies while dragging.
#include "SpinSlider.h"

#include <Message.h>
#include <OS.h>
#include <Window.h>

#include <chrono>

SpinSlider::SpinSlider(BRect frame, const char* name, const char* label, BMessage* message,
                       int32 minimum, int32 maximum, thumb_style thumbType, uint32 resizingMode,
                       uint32 flags)
    : BSlider(frame, name, label, message, minimum, maximum, thumbType, resizingMode, flags),
      fDivider(frame.Width() * 2 / 3) {
  fSpin = new SpinControl(Bounds(), "SpinControl", nullptr, new BMessage(SPIN_SLIDER_CHANGED),
                          minimum, maximum, Value(), 1, B_FOLLOW_LEFT | B_FOLLOW_TOP,
                          B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE);
  AddChild(fSpin);
  SetBarColor(make_color(192, 192, 0, 0));
  const rgb_color fill = make_color(0, 0, 216, 0);
  UseFillColor(true, &fill);
}

// The repeat thread uses this object's members, so it must have ended before they are destroyed.
SpinSlider::~SpinSlider() { _StopRepeat(); }

void SpinSlider::AttachedToWindow() {
  BSlider::AttachedToWindow();
  // SetDivider only stores its number while there is no window, so the stored one is applied here
  // to place the spin control.
  SetDivider(fDivider);
  fSpin->SetEnabled(IsEnabled());
  fSpin->SetTarget(this);
  Invalidate();
}

void SpinSlider::SetFillFunc(void (*fill)(BView*, BRect)) { fFill = fill; }

void SpinSlider::SetDivider(float divider) {
  fDivider = divider;
  if (Window() == nullptr) return;
  const BRect bar = BarFrame(), bounds = Bounds();
  // The spin control starts 8 pixels above the middle of the bar: a bar from 20 to 26 gives a top
  // of 15.
  const float top = (bar.top + bar.bottom) / 2 - 8;
  fSpin->MoveTo(divider + 1, top);
  fSpin->ResizeTo(bounds.right - (divider + 1), bounds.bottom - top);
  Invalidate();
}

float SpinSlider::Divider() const { return fDivider; }

BRect SpinSlider::BarFrame() const {
  BRect bar = BSlider::BarFrame();
  // The bar ends 5 pixels before the divider, so it stays clear of the spin control; the mouse
  // methods test against this shortened bar too.
  bar.right = fDivider - 5;
  return bar;
}

void SpinSlider::DrawBar() {
  if (fFill != nullptr)
    fFill(OffscreenView(), BarFrame());
  else
    BSlider::DrawBar();
}

float SpinSlider::ScaledValue() const { return Value() / fSpin->Scale(); }

float SpinSlider::Scale() const { return fSpin->Scale(); }

void SpinSlider::SetScale(float scale) { fSpin->SetScale(scale); }

void SpinSlider::SetValue(int32 value) {
  // Skipped when the spin control already has the value, as when the change came from it. Its
  // SetValue sends no message, so the two cannot call each other in a loop.
  if (fSpin->Value() != value) fSpin->SetValue(value);
  BSlider::SetValue(value);
}

void SpinSlider::SetEnabled(bool enabled) {
  fSpin->SetEnabled(enabled);
  BSlider::SetEnabled(enabled);
}

// The spin control's own message is handled here and goes no further (it
// would otherwise climb to the window as an unknown message).
void SpinSlider::MessageReceived(BMessage* message) {
  if (message->what == SPIN_SLIDER_CHANGED) {
    // Only the slider's side still needs updating; the slider's own message then tells the target.
    SetValue(fSpin->Value());
    Invoke();
    return;
  }
  BSlider::MessageReceived(message);
}

void SpinSlider::MouseDown(BPoint where) {
  if (!IsEnabled()) return;
  SetMouseEventMask(B_POINTER_EVENTS, B_NO_POINTER_HISTORY);
  const BRect bar = BarFrame();
  // A press beside the bar neither sets the value nor starts tracking, so later moves are ignored.
  if (where.x < bar.left || where.x > bar.right) return;
  SetValue(ValueForPoint(where));
  Invoke();
  fTracking = true;
}

void SpinSlider::MouseMoved(BPoint where, uint32, const BMessage*) {
  if (!IsEnabled() || !fTracking) return;
  // The thread starts with the first move of a drag, so a plain click never creates one.
  if (fRepeatThread.load() < 0) {
    {
      std::lock_guard<std::mutex> lock(fStopMutex);
      // The previous drag left this true; without the reset the new thread would end at once.
      fStop = false;
    }
    // Must be set before the thread is resumed, as the thread reads it first.
    fRepeatFrom = Value();
    const thread_id thread =
        spawn_thread(invoker_thread, "...the whites in their eyes...", 10, this);
    // The id is stored only for a running thread. After a failure it stays -1, the next move tries
    // again, and the drag still invokes directly below.
    if (thread >= 0 && resume_thread(thread) == B_OK) fRepeatThread = thread;
  }
  const BRect bar = BarFrame();
  where.x = where.x < bar.left ? bar.left : where.x > bar.right ? bar.right : where.x;
  const int32 value = ValueForPoint(where);
  // Moves that stay on the same value send nothing.
  if (value == Value()) return;
  SetValue(value);
  Invoke();
}

void SpinSlider::MouseUp(BPoint where) {
  if (!IsEnabled() || !fTracking) return;
  // Stopped before the last value is set, so the final notification comes from here and no repeat
  // can follow it.
  _StopRepeat();
  const BRect bar = BarFrame();
  // A release beyond the bar keeps the value of the last move.
  if (where.x >= bar.left && where.x <= bar.right) {
    SetValue(ValueForPoint(where));
    Invoke();
  }
  fTracking = false;
}

// Called with the window locked (or by the destructor): the thread gives up
// waiting for the lock once it sees the stop.
void SpinSlider::_StopRepeat() {
  // Taking the id out atomically makes a second call, such as the destructor's after a release,
  // return at once.
  const thread_id thread = fRepeatThread.exchange(-1);
  if (thread < 0) return;
  {
    // Set under the mutex, so the thread cannot miss it between testing the flag and going to
    // sleep.
    std::lock_guard<std::mutex> lock(fStopMutex);
    fStop = true;
  }
  fStopCondition.notify_all();
  status_t ignored;
  // Joins the thread; after this nothing else uses the slider's members.
  wait_for_thread(thread, &ignored);
}

int32 SpinSlider::invoker_thread(void* data) {
  SpinSlider* slider = static_cast<SpinSlider*>(data);
  int32 remembered = slider->fRepeatFrom;
  auto stopped = [slider] {
    std::lock_guard<std::mutex> lock(slider->fStopMutex);
    return slider->fStop;
  };
  for (;;) {
    bool locked = false;
    while (!stopped()) {
      // Waits 10 ms at a time. A plain lock would deadlock when the caller of _StopRepeat holds
      // the window and waits for this thread.
      if (slider->LockLooperWithTimeout(10000) == B_OK) {
        locked = true;
        break;
      }
    }
    if (!locked) return 0;
    // The stop may have come after the last test but before the lock was obtained, so it is tested
    // again before invoking.
    if (stopped()) {
      slider->UnlockLooper();
      return 0;
    }
    const int32 value = slider->Value();
    // Compares with the previous look: a move from 10 to 14 invokes once, and staying at 14
    // invokes no more.
    if (value != remembered) slider->Invoke();
    const int32 snooze = slider->SnoozeAmount();
    // Released before sleeping, so the window can handle the mouse moves that change the value.
    slider->UnlockLooper();
    remembered = value;
    std::unique_lock<std::mutex> lock(slider->fStopMutex);
    // A stop wakes the thread at once and ends it; running out of time returns false and starts
    // the next look.
    if (slider->fStopCondition.wait_for(lock, std::chrono::microseconds(snooze),
                                        [slider] { return slider->fStop; }))
      return 0;
  }
}
