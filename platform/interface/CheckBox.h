// BCheckBox: a box with a check mark and a label to its right. A click
// inside (press and release) or Space while it is the focus view flips the
// value between B_CONTROL_OFF and B_CONTROL_ON and invokes.
#pragma once

#include <Control.h>

class BCheckBox : public BControl {
 public:
  // Takes the message.
  BCheckBox(BRect frame, const char* name, const char* label, BMessage* message,
            uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
            uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
  ~BCheckBox() override;

  void Draw(BRect updateRect) override;
  void MouseDown(BPoint where) override;
  void MouseUp(BPoint where) override;
  void KeyDown(const char* bytes, int32 numBytes) override;
  void GetPreferredSize(float* width, float* height) override;

 private:
  bool fTracking = false;
};
