// BRadioButton: one choice of a group. The radio buttons with the same
// parent view form one group: turning one on (a click inside, Space while
// it is the focus view, or SetValue(B_CONTROL_ON)) turns the others off.
// A click or Space invokes; clicking the one already on invokes again.
#pragma once

#include <Control.h>

class BRadioButton : public BControl {
 public:
  // Takes the message.
  BRadioButton(BRect frame, const char* name, const char* label, BMessage* message,
               uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
               uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
  ~BRadioButton() override;

  void Draw(BRect updateRect) override;
  void MouseDown(BPoint where) override;
  void MouseUp(BPoint where) override;
  void KeyDown(const char* bytes, int32 numBytes) override;
  void SetValue(int32 value) override;
  void GetPreferredSize(float* width, float* height) override;

 private:
  bool fTracking = false;
};
