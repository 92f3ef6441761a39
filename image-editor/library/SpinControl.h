// A number field for settings panels: SpinControl, a text field taking a
// signed number beside a SpinButton whose halves, arrow and page keys,
// Home and End, Enter and space, the mouse wheel and vertical dragging
// step the value within its limits. A display scale shows the integer
// value divided by the scale, with decimals. Both controls invoke their
// message whenever the user changes the value.
#pragma once

#include <Control.h>
#include <TextControl.h>

enum { SPIN_TEXT_CHANGED = 'spTx', SPIN_BUTTON_CHANGED = 'spBt' };

class SpinButton : public BControl {
 public:
  // Resized to its preferred size, 14 x 17 (bounds 0-14 by 0-17).
  SpinButton(BRect frame, const char* name, BMessage* message, int32 minimum, int32 maximum,
             int32 value, int32 step, uint32 resizingMode, uint32 flags);
  ~SpinButton() override;

  void MessageReceived(BMessage* message) override;
  void Draw(BRect updateRect) override;
  void MouseDown(BPoint where) override;
  void MouseUp(BPoint where) override;
  void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
  void KeyDown(const char* bytes, int32 numBytes) override;
  void GetPreferredSize(float* width, float* height) override;
  // Clamped to the limits.
  void SetValue(int32 value) override;

  // part 0 the whole button, 1 the upper half, 2 the lower half.
  void DrawButton(BRect frame, int32 part);
  int32 ButtonAt(BPoint where) const;
  // Sets and invokes when the value changes; redraws a pressed half.
  void UpdateValue(int32 value);
  BRect ButtonFrame(int32 part) const;
  // Stored only: the value is clamped at its next change.
  void SetLimitValues(int32 minimum, int32 maximum);
  void GetLimitValues(int32* minimum, int32* maximum) const;

 private:
  int32 fMinimum;
  int32 fMaximum;
  int32 fDefault;
  int32 fStep;
  int32 fPressed;  // 0 none, 1 up, 2 down, 3 dragging
  float fLastX;
  float fLastY;
};

class SpinControl : public BControl {
 public:
  SpinControl(BRect frame, const char* name, const char* label, BMessage* message, int32 minimum,
              int32 maximum, int32 value, int32 step, uint32 resizingMode, uint32 flags);
  ~SpinControl() override;

  void MessageReceived(BMessage* message) override;
  void AttachedToWindow() override;
  void FrameResized(float width, float height) override;
  void GetPreferredSize(float* width, float* height) override;
  void SetLabel(const char* label) override;
  // Sets the button (which clamps) and the text; no notification.
  void SetValue(int32 value) override;
  void SetEnabled(bool enabled) override;

  void SetDivider(float divider);
  float Divider() const;
  void SetLimitValues(int32 minimum, int32 maximum);
  void GetLimitValues(int32* minimum, int32* maximum) const;
  float Scale() const { return fScale; }
  void SetScale(float scale);

  BTextControl* TextControl() const { return fTextControl; }
  SpinButton* Button() const { return fSpinButton; }

 private:
  BTextControl* fTextControl;
  SpinButton* fSpinButton;
  float fScale;
};
