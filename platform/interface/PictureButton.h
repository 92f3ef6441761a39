// BPictureButton: a button that shows pictures instead of a label.
//
// A one-state button shows its "off" picture, and its "on" picture while
// it is pressed with the pointer inside; a click (press and release
// inside) or Space or Enter while it is the focus view invokes it, and its
// value stays 0. A two-state button flips its value (0 off, 1 on) at each
// click and then invokes; it shows the picture of its value. A disabled
// button shows its disabled pictures (the enabled ones when none are set)
// and takes no input. The button keeps copies of the pictures it is given.
// Hooks run on the window's thread; setters need the window locked once
// attached.
#pragma once

#include <Control.h>
#include <Picture.h>

enum {
  B_ONE_STATE_BUTTON = 0,
  B_TWO_STATE_BUTTON = 1,
};

class BPictureButton : public BControl {
 public:
  // Takes the message; copies the pictures (null: none).
  BPictureButton(BRect frame, const char* name, BPicture* off, BPicture* on, BMessage* message,
                 uint32 behavior = B_ONE_STATE_BUTTON,
                 uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
                 uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
  ~BPictureButton() override;

  void Draw(BRect updateRect) override;
  void MouseDown(BPoint where) override;
  void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
  void MouseUp(BPoint where) override;
  void KeyDown(const char* bytes, int32 numBytes) override;

  void SetDisabledOff(BPicture* picture);
  BPicture* EnabledOff() const;
  BPicture* DisabledOff() const;

  // The picture shown now.
  const BPicture* ShownPicture() const;

 private:
  void _Click();

  std::unique_ptr<BPicture> fEnabledOff, fEnabledOn, fDisabledOff, fDisabledOn;
  uint32 fBehavior;
  bool fTracking = false;
  bool fPressed = false;  // pressed with the pointer inside
};
