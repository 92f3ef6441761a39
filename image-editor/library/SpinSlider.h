// SpinSlider: a slider with a SpinControl beside its bar showing and
// editing the same value (optionally scaled), for settings panels. While
// the user drags, a repeat thread re-notifies the target whenever the value
// changed since its last look, every SnoozeAmount() microseconds. The bar
// can be painted by a function the panel supplies.
//
// The repeat thread takes the window lock to read the value and invoke; it
// is stopped and joined (never killed) on release, and by the destructor.
#pragma once

#include <Slider.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "SpinControl.h"

enum { SPIN_SLIDER_CHANGED = 'spCh' };

class SpinSlider : public BSlider {
 public:
  // The spin control covers the part right of the divider (two thirds of
  // the frame's width to start with). Takes the message.
  SpinSlider(BRect frame, const char* name, const char* label, BMessage* message, int32 minimum,
             int32 maximum, thumb_style thumbType, uint32 resizingMode, uint32 flags);
  ~SpinSlider() override;

  void MessageReceived(BMessage* message) override;
  void AttachedToWindow() override;
  void MouseDown(BPoint where) override;
  void MouseUp(BPoint where) override;
  void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
  void SetValue(int32 value) override;
  void SetEnabled(bool enabled) override;
  void DrawBar() override;
  BRect BarFrame() const override;

  // Stored; null draws the slider's own bar. Called with OffscreenView()
  // and BarFrame().
  virtual void SetFillFunc(void (*fill)(BView*, BRect));
  virtual void SetDivider(float divider);
  virtual float Divider() const;

  float ScaledValue() const;
  float Scale() const;
  void SetScale(float scale);

  static int32 invoker_thread(void* data);

 private:
  void _StopRepeat();

  std::atomic<thread_id> fRepeatThread{-1};
  SpinControl* fSpin;
  void (*fFill)(BView*, BRect) = nullptr;
  float fDivider;
  bool fTracking = false;

  // Wakes and ends the repeat thread.
  std::mutex fStopMutex;
  std::condition_variable fStopCondition;
  bool fStop = false;
  int32 fRepeatFrom = 0;  // the value when the thread started
};
