// BButton: a bevelled push button. A click (press and release inside) or
// Enter or Space while it is the focus view invokes it; a press shows it
// pushed in while the pointer stays inside. The window's default button
// (MakeDefault) also takes Enter typed anywhere in its window and wears a
// heavier frame. Value() is 1 only while it is pushed in.
#pragma once

#include <Control.h>

class BButton : public BControl {
 public:
  // Takes the message.
  BButton(BRect frame, const char* name, const char* label, BMessage* message,
          uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
          uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
  ~BButton() override;

  void Draw(BRect updateRect) override;
  void MouseDown(BPoint where) override;
  void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
  void MouseUp(BPoint where) override;
  void KeyDown(const char* bytes, int32 numBytes) override;
  void AttachedToWindow() override;
  void DetachedFromWindow() override;

  // Makes this the window's default button (false: stops being it); before
  // the button is attached, it becomes the default when it is.
  virtual void MakeDefault(bool isDefault);
  bool IsDefault() const;

  void GetPreferredSize(float* width, float* height) override;

 private:
  bool fTracking = false;
  bool fDefaultWanted = false;
};
