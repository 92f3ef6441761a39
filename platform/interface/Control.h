// BControl: a view with a label, an integer value, an enabled state and an
// invoker: the base of buttons, check boxes, radio buttons and text
// controls.
//
// Invoke() posts a copy of the control's message with "when" (int64,
// system_time), "source" (pointer to the control) and "be:value" (int32)
// added; the kept message is not changed. A control without a target when
// it is attached targets its window. Hooks run on the window's thread; the
// setters need the window locked once the control is attached. The control
// takes the panel colour of its parent as its own view colour and draws a
// focus mark while it is the focus view.
//
// Input is tracked by events (the window's pointer capture), never by
// polling GetMouse, whatever B_ASYNCHRONOUS_CONTROLS says.
#pragma once

#include <Invoker.h>
#include <View.h>

#include <string>

enum {
  B_CONTROL_OFF = 0,
  B_CONTROL_ON = 1,
};

class BControl : public BView, public BInvoker {
 public:
  // Takes the message.
  BControl(BRect frame, const char* name, const char* label, BMessage* message, uint32 resizingMode,
           uint32 flags);
  ~BControl() override;

  void AttachedToWindow() override;
  void MakeFocus(bool focus = true) override;

  virtual void SetLabel(const char* label);
  const char* Label() const;
  // Redraws when the value changes.
  virtual void SetValue(int32 value);
  int32 Value() const;
  virtual void SetEnabled(bool enabled);
  bool IsEnabled() const;

  // The smallest frame that shows the label; the default keeps the size.
  virtual void GetPreferredSize(float* width, float* height);
  virtual void ResizeToPreferred();

  status_t Invoke(BMessage* message = nullptr) override;

 private:
  std::string fLabel;
  bool fHasLabel;
  int32 fValue = B_CONTROL_OFF;
  bool fEnabled = true;
};
